// CMainFrame: the default layouts on the frame's docking panes, and the removal of the pane
// groups the edition does not offer after every layout application.
#include <QDockWidget>
#include <QMainWindow>

#include <algorithm>

#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"

namespace {

const CVantorEdition& LayoutEdition()
{
    if (CVantorApp* app = GetVantorApp())
        return app->GetEdition();
    return SourceEdition();
}

// The builders' operations on the frame's docking panes. Panes are made by the frame's pane
// factory; a pane id the factory makes nothing for is skipped.
class FrameLayoutKit : public ILayoutKit {
public:
    explicit FrameLayoutKit(CMainFrame& frame) : frame_(frame) {}

    bool HasPane(int paneId) override { return frame_.FindPane(paneId) != nullptr; }

    void Dock(int paneId, LayoutSide side, int neighbourId) override
    {
        if (paneId <= 0)
            return;
        ui::DockingPane* neighbour = neighbourId > 0 ? Docking(neighbourId) : nullptr;
        // A pane that is registered already is moved, never made twice.
        if (CNorvPane* pane = frame_.FindPane(paneId)) {
            if (ui::DockingPane* docking = pane->GetDockingPane(); docking && Manager()) {
                Manager()->DockPane(docking, static_cast<ui::DockSide>(side), neighbour);
                if (docking->IsClosed())
                    Manager()->ShowPane(docking, false);
            }
            return;
        }
        if (CNorvPane* pane = frame_.MakePane(paneId))
            frame_.AddDockingPane(pane, static_cast<int>(side), neighbour);
    }

    void Tab(int paneId, int targetId) override
    {
        Dock(paneId, LayoutSide::Right, 0);
        ui::DockingPane* pane = Docking(paneId);
        ui::DockingPane* target = Docking(targetId);
        if (pane && target && Manager())
            Manager()->AttachPane(pane, target);
    }

    void Hold(int paneId, int width) override
    {
        ui::DockingPane* docking = Docking(paneId);
        if (!docking)
            return;
        docking->SetMinTrackSize(QSize(width, 0));
        docking->SetMaxTrackSize(QSize(width, 32767));
        QMainWindow* w = frame_.GetMainWindow();
        if (QDockWidget* dock = docking->GetDockWidget(); w && dock && !dock->isFloating())
            w->resizeDocks({dock}, {width}, Qt::Horizontal);
    }

    void Free(int paneId) override
    {
        if (ui::DockingPane* docking = Docking(paneId)) {
            docking->SetMinTrackSize(QSize(32, 0));
            docking->SetMaxTrackSize(QSize(32767, 32767));
        }
    }

    // The main window's dock areas keep their splitters in proportion by themselves.
    void Normalise() override {}
    void RecalcLayout() override {}

    void Show(int paneId) override
    {
        if (ui::DockingPane* docking = Docking(paneId); docking && Manager())
            Manager()->ShowPane(docking, true);
    }

    int ClientWidth() override
    {
        QMainWindow* w = frame_.GetMainWindow();
        return w ? w->width() : 0;
    }

private:
    ui::DockingPaneManager* Manager() const { return frame_.GetDockingPaneManager(); }
    ui::DockingPane* Docking(int paneId) const
    {
        CNorvPane* pane = frame_.FindPane(paneId);
        return pane ? pane->GetDockingPane() : nullptr;
    }

    CMainFrame& frame_;
};

std::array<bool, kMaxVideoSources> ToFlags(const std::array<bool, 8>& flags)
{
    std::array<bool, kMaxVideoSources> out{};
    for (int i = 0; i < kMaxVideoSources && i < 8; ++i)
        out[static_cast<std::size_t>(i)] = flags[static_cast<std::size_t>(i)];
    return out;
}

}  // namespace

LayoutInputs CMainFrame::GetLayoutInputs() const
{
    LayoutInputs in;
    in.edition = LayoutEdition();
    const VideoConfigState& config = TheVideoConfig();
    in.config = config.configuration;
    if (config.IsCameras())
        in.flags = config.cameraOn;
    else if (config.IsFiles())
        in.flags = config.fileOn;
    if (m_video) {
        in.sourceCount = std::clamp(m_video->sourceCount, 0, kMaxVideoSources);
        in.roles = m_video->roles;
    }
    in.activeCount = 0;
    for (int i = 0; i < in.sourceCount; ++i)
        in.activeCount += in.flags[static_cast<std::size_t>(i)] ? 1 : 0;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_Source* source = GetSource(i);
        const auto k = static_cast<std::size_t>(i);
        in.exists[k] = source != nullptr;
        in.behavioural[k] = source && source->IsBehavioral();
        in.photometry[k] = source && source->IsPhotometry();
    }
    return in;
}

void CMainFrame::CreateDefaultLayout()
{
    FrameLayoutKit kit(*this);
    BuildDefaultLayout(kit, GetLayoutInputs());
}

void CMainFrame::CreateSingleSourceLayout(const std::array<bool, 8>& flags)
{
    FrameLayoutKit kit(*this);
    LayoutInputs in = GetLayoutInputs();
    in.flags = ToFlags(flags);
    BuildSingleSourceLayout(kit, in);
}

void CMainFrame::CreateFallbackLayout()
{
    FrameLayoutKit kit(*this);
    BuildFallbackLayout(kit, GetLayoutInputs());
}

void CMainFrame::CreatePhotometrySourceLayout(int source)
{
    FrameLayoutKit kit(*this);
    BuildPhotometrySourceLayout(kit, GetLayoutInputs(), source);
}

void CMainFrame::CreateBehaviorSourceLayout(int source)
{
    FrameLayoutKit kit(*this);
    BuildBehaviorSourceLayout(kit, GetLayoutInputs(), source);
}

void CMainFrame::CreateMultiSourceLayout(const std::array<bool, 8>& flags)
{
    FrameLayoutKit kit(*this);
    LayoutInputs in = GetLayoutInputs();
    in.flags = ToFlags(flags);
    BuildMultiSourceLayout(kit, in);
}

void CMainFrame::CreateTwoWavelengthLayout(const std::array<bool, 8>& /*flags*/)
{
    FrameLayoutKit kit(*this);
    BuildTwoWavelengthLayout(kit, GetLayoutInputs());
}

void CMainFrame::CreateThreeWavelengthLayout(const std::array<bool, 8>& /*flags*/)
{
    FrameLayoutKit kit(*this);
    BuildThreeWavelengthLayout(kit, GetLayoutInputs());
}

void CMainFrame::ApplyDockingLayout()
{
    for (int id : PanesOfMissingGroups(OfferedPaneGroups(LayoutEdition())))
        if (CNorvPane* pane = FindPane(id))
            RemovePane(pane);
    for (int id : PanesSyncingTextBelowIcons())
        if (CNorvPane* pane = FindPane(id); pane && pane->GetFrameWidget())
            pane->SyncTextBelowIcons();
}

void CMainFrame::LoadExtraState(const pugi::xml_node& /*root*/) { ApplyDockingLayout(); }
