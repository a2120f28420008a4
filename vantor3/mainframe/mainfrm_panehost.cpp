/*
 * Forwards the panes' requests on sources, count-downs and overlay records to the frame, and keeps
 * the one installed host. gFrameHost owns that host, while the panes get a bare pointer to it.
 * Removal therefore withdraws the pointer before destroying the object.
 */
#include "vantor3/mainframe/mainfrm_panehost.h"

#include <QApplication>

#include <memory>

#include "vantor3/mainframe/mainfrm_base.h"

namespace {

std::unique_ptr<CMainFramePaneHost> gFrameHost;

} // namespace

void CMainFramePaneHost::SuspendSources() { m_frame.SuspendSources(); }

void CMainFramePaneHost::ResumeSources() { m_frame.ResumeSources(); }

void CMainFramePaneHost::UpdateOverlaySettingsRecord(uint16_t type, int32_t key1, int32_t key2, int32_t key3)
{
    m_frame.UpdateOverlaySettingsRecord(type, key1, key2, key3);
}

bool CMainFramePaneHost::SaveOverlaySettings() { return m_frame.SaveOverlaySettings(); }

bool CMainFramePaneHost::IsAnySourceCountingDown() { return m_frame.IsAnySourceCountingDown(); }
bool CMainFramePaneHost::IsStartCountdownRunning() { return m_frame.IsStartCountdownRunning(); }

void CMainFramePaneHost::MessageBeep() { QApplication::beep(); }

void InstallMainFramePaneHost(CMainFrame& frame)
{
    gFrameHost = std::make_unique<CMainFramePaneHost>(frame);
    SetPaneHost(gFrameHost.get());
    InstallVisualPaneGraphHost(&frame);
}

void UninstallMainFramePaneHost(CMainFrame& frame)
{
    if (!gFrameHost || &gFrameHost->Frame() != &frame)
        return;
    // If another host has been installed since, it stays; this frame's graph host and own object
    // are still removed.
    if (InstalledPaneHost() == gFrameHost.get())
        SetPaneHost(nullptr);
    InstallVisualPaneGraphHost(nullptr);
    gFrameHost.reset();
}
