#include "vantor3/mainframe/mainfrm_trackviews.h"

#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/panes/trackviews/trackviews.h"

namespace {

// The group view's options are saved into the current overlay's settings through the frame; the
// frame keeps and restores the live scenes around drawing session scenes.
class CMainFrameTrackViewHost : public ITrackViewHost {
public:
    explicit CMainFrameTrackViewHost(CMainFrame& frame) : m_frame(frame) {}
    void ReloadSceneIntoProcessors() override { m_frame.ReloadSceneIntoProcessors(); }
    void RestoreProcessorScenes() override { m_frame.RestoreProcessorScenes(); }
    void UpdateOverlaySettingsRecord(std::uint16_t type, int key1, int key2, int key3) override
    {
        m_frame.UpdateOverlaySettingsRecord(type, key1, key2, key3);
    }
    CMainFrame& Frame() const { return m_frame; }

private:
    CMainFrame& m_frame;
};

CMainFrameTrackViewHost* g_host = nullptr;

} // namespace

void InstallTrackViewHost(CMainFrame& frame)
{
    delete g_host;
    g_host = new CMainFrameTrackViewHost(frame);
    SetTrackViewHost(g_host);
}

void UninstallTrackViewHost(CMainFrame& frame)
{
    if (!g_host || &g_host->Frame() != &frame)
        return;
    SetTrackViewHost(nullptr);
    delete g_host;
    g_host = nullptr;
}
