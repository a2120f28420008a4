// CMainFrame: the Window menu's layout commands. Reset, Apply Layout 1 and 2 and Load Layout From
// File rebuild every pane, so the camera sources are suspended from before the panes go until the
// new layout stands; a saved layout that is missing changes nothing (C912), and one that cannot
// be applied leaves the default layout in its place (C913). The panes' own toolbars follow the
// Window menu's text-below-icons command (46005). UI thread only.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/shell/aboutdlg.h"

namespace {

constexpr const char* kLayoutFilter = "XML Layout Files (*.xml)|*.xml|All Files (*.*)|*.*||";

// A path that names an existing regular file (not a folder, not a missing or empty name).
bool IsLayoutFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The Window menu's commands that share one enabling rule: text below icons, the layouts, the
// themes, hiding the title bars and the customise sheet.
bool IsWindowCommand(UINT id)
{
    switch (id) {
    case ID_TEXT_BELOW_TOOLBAR_ICONS:
    case ID_LAYOUT_RESET:
    case ID_LAYOUT_APPLY_1:
    case ID_LAYOUT_APPLY_2:
    case ID_LAYOUT_LOAD_FROM_FILE:
    case ID_LAYOUT_SAVE_AS_1:
    case ID_LAYOUT_SAVE_AS_2:
    case ID_LAYOUT_SAVE_TO_FILE:
    case ID_THEME_NORVEK_BLUE:
    case ID_THEME_NORVEK_BLUE_VISTA:
    case ID_THEME_ICY_GRAY:
    case ID_HIDE_WINDOW_TITLE_BARS:
    case ID_NORV_CUSTOMIZE_FRAME:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CMainFrame::AreWindowCommandsEnabled()
{
    CVantorApp* app = GetVantorApp();
    if (!app)
        return false;
    const CVantorEdition& e = app->GetEdition();
    CTrackModeController* run = GetTrackModeController();
    // Rebuilding panes or switching themes while the sources record would hold their frames up.
    if (e.HasEditionFlagDOrJ() || e.IsOrbinLinked()) {
        const bool armed = GetRecordingState().armed || (run && run->IsArmed());
        return !(run && run->AreAllActiveSourcesRecording()) && !armed;
    }
    // The behaviour and photometry editions, and the 3D tracking edition with them: its user
    // clears and arranges the panes of its cameras as every other edition's user does.
    if (e.HasEditionFlagFOrI() || e.IsPhotometrySystem() || e.Has3DFeatures())
        return !(run && (run->IsAnyLiveSourceRecordStarted() || run->IsAnyActiveSourceRecording())) &&
               !IsLedTestModeOn() && !IsFiberWindowPositioningOn();
    return false;
}

bool CMainFrame::OnWindowCommandsUpdate(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (code != ui::CmdCode::Update || !cmdUI)
        return false;
    if (id == ID_APP_ABOUT) {
        cmdUI->SetText("About " + AppDisplayName() + " ...");
    } else if (IsWindowCommand(id)) {
        // The base frame's check marks (themes, text below icons, hidden title bars) stand.
        CNorvMainFrame::OnCmdMsg(id, code, cmdUI);
    } else {
        return false;
    }
    const bool enabled = AreWindowCommandsEnabled();
    cmdUI->Enable(enabled ? TRUE : FALSE);
    if (!enabled)
        ExplainWindowCommand(cmdUI);
    return true;
}

void CMainFrame::ExplainWindowCommand(ui::CCmdUI* cmdUI)
{
    CVantorApp* app = GetVantorApp();
    if (!app)
        return;
    const CVantorEdition& e = app->GetEdition();
    // The editions outside the rule's groups keep the layout and the look they start with.
    if (!e.HasEditionFlagDOrJ() && !e.IsOrbinLinked() && !e.HasEditionFlagFOrI() && !e.IsPhotometrySystem() &&
        !e.Has3DFeatures()) {
        cmdUI->SetDisabledReason("this edition keeps its own window layout and look");
        return;
    }
    if (IsLedTestModeOn())
        cmdUI->SetDisabledReason("not while an LED test mode is on");
    else if (IsFiberWindowPositioningOn())
        cmdUI->SetDisabledReason("not while the fiber windows are being positioned");
    else if (GetRecordingState().armed || (GetTrackModeController() && GetTrackModeController()->IsArmed()))
        cmdUI->SetDisabledReason("not while recording is armed");
    else
        cmdUI->SetDisabledReason("not while recording");
}

bool CMainFrame::OnLayoutCommand(UINT id, ui::CmdCode code, ui::CCmdUI* /*cmdUI*/)
{
    if (id != ID_LAYOUT_RESET && id != ID_LAYOUT_APPLY_1 && id != ID_LAYOUT_APPLY_2 && id != ID_LAYOUT_LOAD_FROM_FILE)
        return false;
    // Their update is the Window menu's rule (OnWindowCommandsUpdate).
    if (code == ui::CmdCode::Update)
        return false;
    if (code == ui::CmdCode::Execute) {
        if (id == ID_LAYOUT_RESET)
            OnResetLayout();
        else if (id == ID_LAYOUT_LOAD_FROM_FILE)
            OnLoadLayoutFromFile();
        else
            OnApplyLayout(id == ID_LAYOUT_APPLY_1 ? 0 : 1);
    }
    return true;
}

void CMainFrame::OnResetLayout()
{
    SetLayoutRebuilding(true);
    SuspendSources();
    const bool timerRan = m_video && m_video->playbackTimer.IsRunning();
    KeepDisplayWhile([this] { ResetLayout(); });
    // File playback goes on across the rebuild.
    if (timerRan && !m_video->playbackTimer.IsRunning())
        m_video->playbackTimer.Start();
    if (TheVideoConfig().IsCameras())
        ResumeSources();
    SetLayoutRebuilding(false);
}

void CMainFrame::OnApplyLayout(int slot)
{
    if (!HasSavedLayout(slot)) {
        LogPresentation(__FILE__, __LINE__, "C912", "Saved layout does not exist", "Saved layout does not exist");
        ShowWarning("C912 Saved layout does not exist!");
        return;
    }
    SuspendSources();
    DestroyAllPanes();
    if (!LoadSavedLayout(slot)) {
        LogPresentation(__FILE__, __LINE__, "C913", "Unable to load the requested layout! The default layout applied",
                        "Unable to load the requested layout! The default layout applied");
        ShowWarning("C913 Unable to load the requested layout! The default layout applied.");
    }
    ApplyDockingLayout();
    if (QWidget* w = GetWidget())
        w->update();
    ResumeSources();
}

void CMainFrame::OnLoadLayoutFromFile()
{
    ui::FileRequest request;
    request.open = true;
    request.defaultExt = "xml";
    request.filter = kLayoutFilter;
    request.flags = OFN_HIDEREADONLY;
    const std::optional<std::string> chosen = ui::CurrentPrompts().FileDialog(request);
    if (!chosen)
        return;
    if (!IsLayoutFile(*chosen)) {
        LogPresentation(__FILE__, __LINE__, "C912", "Saved layout does not exist", "Saved layout does not exist");
        ShowWarning("C912 Saved layout does not exist!");
        return;
    }
    SuspendSources();
    DestroyAllPanes();
    // The file's window placement comes with it.
    if (!ApplyLayoutFile(*chosen)) {
        LogPresentation(__FILE__, __LINE__, "C913", "Unable to load the requested layout! The default layout applied",
                        "Unable to load the requested layout! The default layout applied");
        ShowWarning("C913 Unable to load the requested layout!");
    }
    ApplyDockingLayout();
    if (QWidget* w = GetWidget())
        w->update();
    ResumeSources();
}

void CMainFrame::SyncPaneToolbarOptions()
{
    for (CNorvPane* pane : GetPanes()) {
        if (!pane || !pane->GetFrameWidget())
            continue;
        if (auto* scene = dynamic_cast<CArenaZonesPropPane*>(pane))
            scene->SyncToolbarOptions();
    }
    for (int id : PanesSyncingTextBelowIcons())
        if (CNorvPane* pane = FindPane(id); pane && pane->GetFrameWidget())
            pane->SyncTextBelowIcons();
}
