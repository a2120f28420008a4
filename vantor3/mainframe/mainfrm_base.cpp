#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/panes/wizard/wizardview.h"

#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

#include "norvui/messagespane.h"
#include "norvui/norvapppaths.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_exper_host.h"
#include "vantor3/mainframe/mainfrm_sessions_host.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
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
#include "vantor3/shell/aboutdlg.h"

namespace {

void LogCoded(int line, const char* code, const char* text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.LogCode(code, "%s", text);
}

} // namespace

CMainFrame::CMainFrame(int frameResourceId) : CNorvMainFrame(frameResourceId)
{
    SetMenuButtonTogglesToolbar(true);
    const std::string base = ProgramBaseName();
    m_shrinkedLayoutFile = JoinPath(GetConfigFolder(), base + "_Shrinked_gui.xml");
    m_restoredLayoutFile = JoinPath(GetConfigFolder(), base + "_Restored_gui.xml");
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
}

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
    if (!IsFactoryPaneId(paneId))
        return nullptr;
    switch (paneId) {
    case ID_VIEW_MESSAGES:
        return new CMessagesPane(true);
    case 903: case 904: case 922: case 923: case 924: case 925: case 926: case 927:
        return new CVideoPane(paneId);
    case 901: case 902: case 916: case 917: case 918: case 919: case 920: case 921:
        return new CPropPaneTracker(paneId);
    case 907: case 908: case 934: case 935: case 936: case 937: case 938: case 939:
        return new CPropPaneRec(paneId);
    case 1040: case 1041: case 1042: case 1043:
        return new CPhotoGraphPane(paneId);
    case 909: case 910: case 940: case 941: case 942: case 943: case 944: case 945:
        return new CTrackEventsPropPane(paneId);
    case 1015:
        return new CInputEventPropPane;
    case 913:
        return new CEventStatPane;
    case 1010:
        return new CExperPane;
    case 1011:
        return new CTrialsPane;
    case 1020: case 1021: case 1022: case 1023: case 1024: case 1025: case 1026: case 1027:
        return new CEventCombLitePropPane(paneId);
    case 915:
        return new CEventCombPropPane;
    case 1016:
        return new CAnalParamPropPane;
    case 1014:
        return new CAnalysisGraphPane;
    case 1017:
        return new CReportPane;
    case 33260:
        return new CBehavOccPropPane;
    case 33249:
        return new CBehavPropPane;
    case 33253:  // video edit
        return new CVideoEditPane;
    case kWizardPaneId:
        return new CWizardPane;
    case 905: case 906: case 928: case 929: case 930: case 931: case 932: case 933:
        return new CArenaZonesPropPane(paneId);
    case 911: case 912: case 1003: case 1004: case 1005: case 1006: case 1007: case 1008:
        return new CZoneSeqPropPane(paneId);
    case 1044: case 1045: {
        // The 560 nm graphs exist only with three wavelengths.
        CVantorApp* app = GetVantorApp();
        return app && app->GetEdition().IsThreeWavelengthPhotometry() ? new CPhotoGraphPane(paneId) : nullptr;
    }
    // ---- the track views: one frame of source 0 per cell ----
    case 1012:
    case 1013: {
        const TrackPaneGeometry g = GetTrackPaneGeometry();
        if (paneId == 1012)
            return new CSingleTrackPane(g.bufferSize, g.width, g.height);
        return new CGroupTrackPane(g.bufferSize, g.width, g.height);
    }
    // ---- end of the track views ----
    case 33244: {
        CVantorApp* app = GetVantorApp();
        return app && app->GetEdition().Has3DFeatures() ? new CGLPane : nullptr;
    }
    case 914:
        return new CPropPaneGlobal;
    case 1050: case 1051: case 1052: case 1053: case 1054: case 1055: case 1056: case 1057:
        return new CPropPanePhotoVisual(paneId);
    case 33242: {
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
    if (OnWindowCommandsUpdate(id, code, cmdUI))
        return true;
    if (OnVideoCommand(id, code, cmdUI))
        return true;
    if (OnRecordingCommand(id, code, cmdUI))
        return true;
    if (OnConditionsCommand(id, code, cmdUI))
        return true;
    if (OnTestModeCommand(id, code, cmdUI))
        return true;
    if (OnShrinkCommand(id, code, cmdUI))
        return true;
    if (OnSettingsCommand(id, code, cmdUI))
        return true;
    if (OnCalib3DCommand(id, code, cmdUI))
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
