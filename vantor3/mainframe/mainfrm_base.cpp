// CMainFrame: construction and destruction (the panes' hosts installed and removed), the window's
// creation, the pane factory by pane id, and the routing of the commands and window messages to
// the blocks that handle them (each block's router names its ids; unhandled ones go to the base).
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/panes/wizard/wizardview.h"

#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

#include "norvui/messagespane.h"
#include "norvui/norvapppaths.h"
#include "norvui/toolsmenu.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_exper_host.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"
#include "vantor3/mainframe/mainfrm_sessions_host.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_loadviews.h"
#include "vantor3/mainframe/mainfrm_trackviews.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/panes/defanalysis/defanalysispanes.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/report/reportview.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/sessions/trialsview.h"
#include "vantor3/panes/defevents/inputeventpropwnd.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propglobal/photovisual.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/proptavima/proppanetavima.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/shell/aboutdlg.h"

namespace {

void LogCoded(int line, const char* code, const char* text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.LogCode(code, "%s", text);
}

} // namespace

CMainFrame::CMainFrame(int frameResourceId)
    : CNorvMainFrame(frameResourceId),
      m_settings(std::make_unique<FrameSettingsState>()),
      m_recordOwners(std::make_unique<FrameRecordOwnerChains>()),
      m_filePlayback(std::make_unique<FilePlaybackGlobals>())
{
    // The recording side, the settings commands and the text reader hand the records of the
    // values outside the processors to the frame's owners.
    SetRecordingValuesProvider(&m_recordOwners->frame);
    m_settings->storeValues = &m_recordOwners->frame;
    m_settings->reader.SetRecordTarget(&m_recordOwners->frame);
    SetMenuButtonTogglesToolbar(true);
    const std::string base = ProgramBaseName();
    m_layout.shrinkedLayoutFile = JoinPath(GetConfigFolder(), base + "_Shrinked_gui.xml");
    m_layout.restoredLayoutFile = JoinPath(GetConfigFolder(), base + "_Restored_gui.xml");
    InitVideoSide();
    // The panes reach the frame's services through their host while the frame lives.
    InstallMainFramePaneHost(*this);
    InstallTrackViewHost(*this);
    InstallClearSceneSteps(*this);
    InstallMainFrameVideoEditLink(true, this);  // video views' shape editing
    InstallMainFrameExperHost(*this);     // the experiment browser
    InstallMainFrameSessionsHost(*this);  // the sessions pane
}

CMainFrame::~CMainFrame()
{
    // The panes still reach the frame's services while they go.
    DestroyAllPanes();
    InstallMainFrameVideoEditLink(false);  // video views' shape editing
    UninstallMainFrameExperHost(*this);
    UninstallMainFrameSessionsHost(*this);
    UninstallMainFramePaneHost(*this);
    UninstallTrackViewHost(*this);
    UninstallClearSceneSteps(*this);
    ShutdownVideoSide();
    if (GetRecordingValuesProvider() == &m_recordOwners->frame)
        SetRecordingValuesProvider(nullptr);
}

FrameSettingsState& CMainFrame::GetSettingsState() const { return *m_settings; }
CMainFrameRecordOwners& CMainFrame::GetRecordOwners() const { return m_recordOwners->frame; }
RecordApplyTarget* CMainFrame::GetRecordApplyTarget() const { return m_recordOwners->ApplyTarget(); }
FilePlaybackGlobals& CMainFrame::GetFilePlayback() const { return *m_filePlayback; }

int CMainFrame::OnCreate()
{
    if (CNorvMainFrame::OnCreate() == -1)
        return -1;
    if (!IsExistingFile(GetMainLayoutFile()))
        LogCoded(__LINE__, "C812", "No layout found. Default layout is created.");
    else if (IsObsoleteLayout())
        LogCoded(__LINE__, "C811", "Obsolete layout format. Default layout format added instead.");
    RaiseProcessPriority();
    SetUpMediaTimers();
    return 0;
}

// CreateCommandBars is in mainfrm_cmdbars.cpp, CreateDefaultLayout in mainfrm_layout_frame.cpp.

CNorvPane* CMainFrame::CreatePane(int paneId, int /*dockingId*/)
{
    // Only the ids of the pane registry name panes (mainfrm_panereg.h).
    const std::optional<PaneIdMatch> match = MatchPaneId(paneId);
    if (!match)
        return nullptr;
    if (!match->single) {
        switch (match->kind) {
        case SourcePaneKind::Source: return new CPropPaneRec(paneId);
        case SourcePaneKind::Tracking: return new CPropPaneTracker(paneId);
        case SourcePaneKind::Video: return new CVideoPane(paneId);
        case SourcePaneKind::Scene: return new CArenaZonesPropPane(paneId);
        case SourcePaneKind::Events: return new CTrackEventsPropPane(paneId);
        case SourcePaneKind::Combo: return new CEventCombLitePropPane(paneId);
        case SourcePaneKind::Sequences: return new CZoneSeqPropPane(paneId);
        case SourcePaneKind::Visualizations: return new CPropPanePhotoVisual(paneId);
        }
        return nullptr;
    }
    if (paneId >= PaneId::PhotoGraphFirst && paneId <= PaneId::PhotoGraphLast) {
        // The 560 nm graphs (the last two) exist only with three wavelengths.
        if (paneId >= PaneId::PhotoGraphLast - 1) {
            CVantorApp* app = GetVantorApp();
            if (!app || !app->GetEdition().IsThreeWavelengthPhotometry())
                return nullptr;
        }
        return new CPhotoGraphPane(paneId);
    }
    switch (paneId) {
    case PaneId::Messages:
        return new CMessagesPane(true);
    case PaneId::InputEvents:
        return new CInputEventPropPane;
    case PaneId::EventStatistics:
        return new CEventStatPane;
    case PaneId::Experiments:
        return new CExperPane;
    case PaneId::Sessions:
        return new CTrialsPane;
    case PaneId::GlobalCombo:
        return new CEventCombPropPane;
    case PaneId::AnalysisParameters:
        return new CAnalParamPropPane;
    case PaneId::Chart:
        return new CAnalysisGraphPane;
    case PaneId::Table:
        return new CReportPane;
    case PaneId::BehaviorOccurrences:
        return new CBehavOccPropPane;
    case PaneId::BehaviorDefinitions:
        return new CBehavPropPane;
    case PaneId::VideoEdit:
        return new CVideoEditPane;
    case PaneId::Wizard:
        return new CWizardPane;
    // ---- the track views: one frame of source 0 per cell ----
    case PaneId::SingleTrack:
    case PaneId::GroupTrack: {
        const TrackPaneGeometry g = GetTrackPaneGeometry();
        if (paneId == PaneId::SingleTrack)
            return new CSingleTrackPane(g.bufferSize, g.width, g.height);
        return new CGroupTrackPane(g.bufferSize, g.width, g.height);
    }
    // ---- end of the track views ----
    case PaneId::View3D: {
        CVantorApp* app = GetVantorApp();
        return app && app->GetEdition().Has3DFeatures() ? new CGLPane : nullptr;
    }
    case PaneId::GlobalConfig:
        return new CPropPaneGlobal;
    case PaneId::Properties3D: {
        // The 3D Properties pane exists only with 3D features.
        CVantorApp* app = GetVantorApp();
        return app && app->GetEdition().Has3DFeatures() ? new CPropPaneTavima(paneId) : nullptr;
    }
    default:
        return nullptr;
    }
}

bool CMainFrame::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (code != ui::CmdCode::Update || !cmdUI)
        return RouteCommand(id, code, cmdUI);
    const bool handled = RouteCommand(id, code, cmdUI);
    // A command greyed by its update handler without a word gets the reason read from the
    // frame's state (mainfrm_reasons.cpp).
    // The empty tools list's entry sends the user to Customize..., which these rules may grey.
    if (handled && id == ID_TOOLS_PLACEHOLDER && cmdUI->disabledReason && !cmdUI->disabledReason->empty() &&
        !AreWindowCommandsEnabled())
        cmdUI->SetDisabledReason("no tools yet, and Customize..., where tools are added, is greyed now");
    // An enabled command is given no reason, so that an earlier one leaves its tooltip.
    if (handled && (!cmdUI->disabledReason || cmdUI->disabledReason->empty())) {
        const bool greyed = cmdUI->enabled && !*cmdUI->enabled && cmdUI->visible.value_or(true);
        cmdUI->SetDisabledReason(greyed ? DisabledReasonOf(id) : std::string());
    }
    return handled;
}

bool CMainFrame::RouteCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (OnWindowCommandsUpdate(id, code, cmdUI))
        return true;
    if (OnVideoCommand(id, code, cmdUI))
        return true;
    if (OnRecordingCommand(id, code, cmdUI))
        return true;
    if (OnConditionsCommand(id, code, cmdUI))
        return true;
    if (OnEquipmentCommand(id, code, cmdUI))
        return true;
    if (OnHelpCommand(id, code, cmdUI))
        return true;
    if (OnTestModeCommand(id, code, cmdUI))
        return true;
    if (OnShrinkCommand(id, code, cmdUI))
        return true;
    if (OnSettingsCommand(id, code, cmdUI))
        return true;
    if (OnWizardEndCommand(id, code, cmdUI))
        return true;
    if (OnWizardCommand(id, code, cmdUI))
        return true;
    if (OnTrackerCommand(id, code, cmdUI))
        return true;
    if (OnFilePlayCommand(id, code, cmdUI))
        return true;
    if (OnDuplicateCommand(id, code))
        return true;
    if (OnLayoutCommand(id, code, cmdUI))
        return true;
    if (OnViewCommand(id, code, cmdUI))
        return true;
    // The session-mode and AVI data combos and the Extractor command (mainfrm_expermodes.cpp).
    if (OnExperimentCommand(id, code, cmdUI))
        return true;
    if (id == ID_TEXT_BELOW_TOOLBAR_ICONS && code == ui::CmdCode::Execute) {
        const bool handled = CNorvMainFrame::OnCmdMsg(id, code, cmdUI);
        SyncPaneToolbarOptions();
        return handled;
    }
    switch (id) {
    case ID_APP_EXIT:
        if (code == ui::CmdCode::Execute)
            PostMessage(WM_CLOSE);
        return code != ui::CmdCode::Update;
    case ID_APP_ABOUT:
        if (code == ui::CmdCode::Execute) {
            CQVXAboutDlg about(GetWidget());
            about.SetBuildDate(__DATE__);
            about.SetAgreementPath(NorvAppPaths().GetModulePath());
            about.DoModal();
        }
        return code != ui::CmdCode::Update;
    case static_cast<UINT>(ID_VIEW_MESSAGES):
        if (code == ui::CmdCode::Execute) {
            CNorvPane* pane = FindPane(ID_VIEW_MESSAGES);
            ShowPane(pane ? pane : new CMessagesPane());
        }
        return code != ui::CmdCode::Update;
    default:
        return CNorvMainFrame::OnCmdMsg(id, code, cmdUI);
    }
}

LRESULT CMainFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ACTIVATE_FRAME:
        CNorvMainFrame::OnMessage(msg, wParam, lParam);
        if (wParam != 0)
            OnActivate();
        return 0;
    case CVideoRecorder::kNoticeMessage:
        return OnRecordingNotice(wParam, lParam);
    case WM_TIMER:
        if (OnWindowTimer(static_cast<UINT_PTR>(wParam)))
            return 0;
        if (LRESULT result = 0; OnCalib3DMessage(msg, wParam, lParam, result))
            return result;
        return CNorvMainFrame::OnMessage(msg, wParam, lParam);
    case WM_USER + 16:
        return OnDioBoardError(wParam, lParam);
    case kNoticeBackgroundImageReady:
        return OnBackgroundImageReady(wParam, lParam);
    case kNoticeTrackerReady:
        return OnSourceTrackerReady(static_cast<int>(wParam));
    case kNoticePhotometryGraph:
        // The notice carries no values: the graph views copy them under the processor lock.
        if (lParam != 0)
            FeedPhotometryGraphs(static_cast<int>(wParam), QVX_SourceProcessor::GraphNoticeView(lParam));
        return 0;
    default:
        if (LRESULT result = 0; OnRecordingMessage(msg, wParam, lParam, result))
            return result;
        if (LRESULT result = 0; OnCalib3DMessage(msg, wParam, lParam, result))
            return result;
        if (OnWizardMessage(msg))
            return 0;
        // Experiment selection and the background jobs' progress (mainfrm_exper*.cpp).
        if (LRESULT result = 0; OnExperimentMessage(msg, wParam, lParam, result))
            return result;
        if (LRESULT result = 0; OnFilePlayMessage(msg, wParam, lParam, result))
            return result;
        // The event statistics grid's row pick and resets.
        if (LRESULT result = 0; OnEventStatMessage(msg, wParam, lParam, result))
            return result;
        // The result thread's notices refresh the event statistics view.
        if (DispatchEventStatNotice(msg, wParam, lParam))
            return 0;
        return CNorvMainFrame::OnMessage(msg, wParam, lParam);
    }
}
