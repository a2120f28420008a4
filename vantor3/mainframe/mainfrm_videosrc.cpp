// CMainFrame, video block: the start checks of the wavelength editions, the view grid, the first
// activation and the creation of the sources, switching between cameras and files with the
// per-source steps and the Cameras/Files combo's rule, the source commands with their routing and
// update rules, frame-size changes and suspension, the media timer's tick and the display window
// the video views share.
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/mainframe/mainfrm_cmdbars.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <cstdio>

#include "norvui/norvapppaths.h"
#include "platform/ui/statusbar.h"
#include "platform/win/kernel.h"
#include "platform/win/window.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/devices/listusbdev.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/mainfrm_exper_host.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/syncqueue.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/panes/proptavima/propwndtavima.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/devices/metr3d.h"

namespace {

const CVantorEdition& Edition() { return CurrentEdition(); }

bool WavelengthEdition()
{
    return Edition().IsThreeWavelengthPhotometry() || Edition().IsTwoWavelengthPhotometry();
}

bool NoFlagsDFIJ()
{
    const CVantorEdition& e = Edition();
    return !e.HasEditionFlagD() && !e.HasEditionFlagF() && !e.HasEditionFlagI() && !e.HasEditionFlagJ();
}

// The cameras of the source's view stop and start with suspension in these editions.
bool CamerasFollowSuspension(int view)
{
    const CVantorEdition& e = Edition();
    return NoFlagsDFIJ() && (e.IsOrbinLinked() || (e.IsPhotometrySystem() && TheCameraList.IsKnownModel(view)));
}

// The display mode's size (the primary screen; 1920 x 1080 without one).
void DisplaySize(int& width, int& height)
{
    width = 1920;
    height = 1080;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        width = screen->geometry().width();
        height = screen->geometry().height();
    }
}

constexpr const char* kBehaviouralCameraBox =
    "Cannot switch to Camera mode, Behavioral camera is not connected. \nThe software will stay in File mode.\nTo be "
    "able to switch to Camera mode, please connect behavioral camera for Norvek Photometry system and restart the "
    "software.";
constexpr const char* kBehaviouralPlacementBox =
    "Cannot switch to Camera mode, Behavioral camera needs to be connected to the additional USB3 controller on the "
    "back of the computer. \nThe software will stay in File mode.\nTo be able to switch to  Camera mode, please "
    "connect behavioral camera to the correct controller and restart the software.";
constexpr const char* kTriggerBoxMissing =
    "Cannot switch to Camera mode, Trigger Box (part number starting from \"Norvek 41-93-K-00\") is not detected. "
    "Please exit the software, connect correct Trigger Box, turn it on and restart the software.";

} // namespace

// ---- start checks of the wavelength editions --------------------------------------------------------

namespace {

void DefaultWavelengthSizes(MainFrameVideoState& v)
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const PhotometryViewAssignment& r = v.roles;
        if (i == r.behaviour || i > r.view410) {
            v.frameWidth[k] = v.defaultWidth[k] = 640;
            v.frameHeight[k] = v.defaultHeight[k] = 480;
        } else if (i == r.view465 || i == r.view560 || i == r.view410) {
            v.frameWidth[k] = v.defaultWidth[k] = 800;
            v.frameHeight[k] = v.defaultHeight[k] = 600;
        }
    }
}

} // namespace

const char* BoxMismatchText(const CVantorEdition& edition)
{
    if (edition.IsTwoWavelengthPhotometry())
        return "Cannot start in Camera mode, since Norvek commutator-based Multi-Wavelength Photometry Box "
               "(part number starting from \"63-58-P-05\") is not detected. The software will switch to "
               "File mode now. Please exit the software, connect correct Photometry Box and restart the "
               "software.";
    return "Cannot start in Camera mode, since Norvek Multi-Wavelength Photometry Box (part number "
           "\"63-25-P-07-C\") is not detected. The software will switch to File mode now. Please exit "
           "the software, connect correct Photometry Box and restart the software.";
}

bool BoxFitsEdition(const QVX_TrigBox& box, const CVantorEdition& edition)
{
    if (edition.IsThreeWavelengthPhotometry())
        return box.IsMultiWavelengthBox();
    if (edition.IsTwoWavelengthPhotometry())
        return box.IsTwoWavelengthBox();
    return true;
}

void CMainFrame::CheckThreeWavelengthCameraStart(int source)
{
    VideoConfigState& c = TheVideoConfig();
    QVX_TrigBox* box = g_pTrigBox;
    const bool boxOpen = box && box->IsOpen();
    if (c.IsCameras() && (TheCameraList.GetCount() > 0 || boxOpen)) {
        auto toFiles = [&](const std::string& text) {
            ShowWarning(text);
            c.configuration = VideoConfiguration::Files;
        };
        const int state = box ? box->m_identState : 0;
        if (state != 1) {
            const char* text = "Cannot switch to Camera mode, Trigger Box (part number starting from \"Norvek 41-93-K-00\") "
                               "is not detected. The software will switch to File mode now. Please exit the software, "
                               "connect correct Trigger Box, turn it on and restart the software.";
            LogVideo(__LINE__, "C828", "%s", text);
            toFiles(std::string("C828, ") + text);
        } else if (!box->IsMultiWavelengthBox()) {
            const char* text = BoxMismatchText(Edition());
            LogVideo(__LINE__, "C829", "%s", text);
            toFiles(std::string("C829 ") + text);
            m_video->boxMismatchShown = true;
        } else if (TheCameraList.grasshopper3Count == 1) {
            toFiles("One of Norvek Photometry cameras is not connected (or connected to a non-functional USB3 port).\nThe "
                    "software will switch to File mode now. Camera mode is disabled.\nTo enable Camera mode, please "
                    "connect both Norvek Photometry cameras and restart the software.");
        } else if (TheCameraList.grasshopper3Count == 0) {
            toFiles("Norvek Photometry cameras are not connected (or connected to non-functional USB3 ports).\nThe "
                    "software will switch to File mode now. Camera mode is disabled.\nTo enable Camera mode, please "
                    "connect both Norvek Photometry cameras and restart the software.");
        } else if (!TheCameraList.HasFireflyCamera()) {
            toFiles("Behavioral camera is not connected (or connected to a non-functional USB3 port). \nThe software "
                    "will switch to File mode now. Camera mode is disabled.\nTo enable Camera mode, please connect "
                    "behavioral camera for Norvek Photometry system and restart the software.");
        } else {
            QVX_ListUsbDev usb(source);
            if (usb.behaviourCameraCount != 1)
                toFiles("Behavioral camera needs to be connected to the additional USB3 controller on the back of the "
                        "computer. \nThe software will switch to File mode now. Camera mode is disabled.\nTo enable "
                        "Camera mode, please connect behavioral camera to the correct controller and restart the "
                        "software.");
            if (usb.photometryCameraCount == 0)
                toFiles("Both photometry cameras need to be connected to the additional USB3 controller on the back of "
                        "the computer. \nThe software will switch to File mode now. Camera mode is disabled.\nTo enable "
                        "Camera mode, please connect photometry cameras to the correct controller and restart the "
                        "software.");
            else if (usb.photometryCameraCount == 1)
                toFiles("Both photometry cameras need to be connected to the additional USB3 controller on the back of "
                        "the computer. \nOnly one of photometry cameras is currently connected to this controller.\nThe "
                        "software will switch to File mode now. Camera mode is disabled.\nTo enable Camera mode, please "
                        "connect both photometry cameras to the correct controller and restart the software.");
            else if (usb.photometryCameraCount > 2)
                c.configuration = VideoConfiguration::Files;
        }
    }
    DefaultWavelengthSizes(*m_video);
}

void CMainFrame::CheckTwoWavelengthCameraStart(int source)
{
    VideoConfigState& c = TheVideoConfig();
    QVX_TrigBox* box = g_pTrigBox;
    const bool boxOpen = box && box->IsOpen();
    if (c.IsCameras() && (TheCameraList.GetCount() > 0 || boxOpen)) {
        auto toFiles = [&](const std::string& text) {
            ShowWarning(text);
            c.configuration = VideoConfiguration::Files;
        };
        const int state = box ? box->m_identState : 0;
        if (state != 1) {
            LogVideo(__LINE__, "C828", "%s",
                     "Cannot switch start in Camera mode, Trigger Box (part number starting from \"Norvek 41-93-K-00\") is "
                     "not detected. The software will switch to File mode now. . Please exit the software, connect "
                     "correct Trigger Box, turn it on and restart the software.");
            toFiles("C828, Cannot start in Camera mode, Trigger Box (part number starting from \"Norvek 41-93-K-00\") is "
                    "not detected. The software will switch to File mode now. Please exit the software, connect correct "
                    "Trigger Box, turn it on and restart the software.");
        } else if (!box->IsTwoWavelengthBox()) {
            const char* text = BoxMismatchText(Edition());
            LogVideo(__LINE__, "C829", "%s", text);
            toFiles(std::string("C829 ") + text);
            m_video->boxMismatchShown = true;
        } else if (TheCameraList.grasshopper3Count == 0) {
            toFiles("Norvek Photometry cameras is not connected (or connected to a non-functional USB3 port).\nThe "
                    "software will switch to File mode now. Camera mode is disabled.\nTo enable Camera mode, please "
                    "connect both Norvek Photometry cameras and restart the software.");
        } else if (!TheCameraList.HasFireflyCamera()) {
            toFiles("Behavioral camera is not connected (or connected to a non-functional USB3 port). \nThe software "
                    "will switch to File mode now. Camera mode is disabled.\nTo enable Camera mode, please connect "
                    "behavioral camera for Norvek Photometry system and restart the software.");
        } else {
            QVX_ListUsbDev usb(source);
            if (usb.behaviourCameraCount != 1)
                toFiles("Behavioral camera needs to be connected to the additional USB3 controller on the back of the "
                        "computer. \nThe software will switch to File mode now. Camera mode is disabled.\nTo enable "
                        "Camera mode, please connect behavioral camera to the correct controller and restart the "
                        "software.");
            if (usb.photometryCameraCount == 0)
                toFiles("Photometry camera need to be connected to the additional USB3 controller on the back of the "
                        "computer. \nThe software will switch to File mode now. Camera mode is disabled.\nTo enable "
                        "Camera mode, please connect photometry camera to the correct controller and restart the "
                        "software.");
            else if (usb.photometryCameraCount > 1)
                c.configuration = VideoConfiguration::Files;
        }
    }
    DefaultWavelengthSizes(*m_video);
}

// ---- view grid ---------------------------------------------------------------------------------------

void CMainFrame::ComputeViewScale()
{
    int w = 0, h = 0;
    DisplaySize(w, h);
    MainFrameVideoState& v = *m_video;
    v.grid = ComputeViewScaleFor(v.sourceCount, v.frameWidth, v.frameHeight, w, h, WavelengthEdition());
    PushDisplayScales();
}

void CMainFrame::PushDisplayScales()
{
    // The processors draw their tracks, windows and markers thicker on views shown reduced.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetDisplayScale(m_video->grid.scales[static_cast<std::size_t>(i)]);
}

void CMainFrame::ComputeSourceViewScale(int i)
{
    if (i < 0 || i >= kMaxVideoSources)
        return;
    MainFrameVideoState& v = *m_video;
    if (WavelengthEdition()) {
        v.grid.scales[static_cast<std::size_t>(i)] =
            v.grid.tileWidth > 0 ? static_cast<float>(static_cast<double>(v.frameWidth[static_cast<std::size_t>(i)]) / v.grid.tileWidth)
                                 : 1.0f;
        PushDisplayScales();
        return;
    }
    int sw = 0, sh = 0;
    DisplaySize(sw, sh);
    const ViewScaleResult r = ComputeViewScaleFor(v.sourceCount, v.frameWidth, v.frameHeight, sw, sh, false);
    v.grid.gridDimension = r.gridDimension;
    v.grid.scales[static_cast<std::size_t>(i)] = r.scales[0];
    PushDisplayScales();
}

float CMainFrame::GetDisplayScale(int view) const
{
    return view >= 0 && view < kMaxVideoSources ? m_video->grid.scales[static_cast<std::size_t>(view)] : 1.0f;
}

// ---- the display window the video views share ------------------------------------------------------

CND3DWnd* CMainFrame::AcquireDisplayWindow()
{
    MainFrameVideoState& v = *m_video;
    if (!v.display && v.sources && !v.closing) {
        auto wnd = std::make_unique<CND3DWnd>(v.sourceCount, std::max(1, v.grid.gridDimension));
        wnd->SetTileSize(v.grid.tileWidth, v.grid.tileHeight);
        wnd->SetScaleTable(v.grid.scales.data());
        v.display = std::move(wnd);
        v.sources->Display().SetScaleTable(v.grid.scales.data());
        v.sources->SetDisplayWindow(v.display.get());
    }
    return v.display.get();
}

void CMainFrame::ReleaseDisplayView(int /*view*/)
{
    MainFrameVideoState& v = *m_video;
    bool anyView = false;
    for (int i = 0; i < kMaxVideoSources; ++i)
        anyView = anyView || GetVideoView(i) != nullptr;
    // The last view took the display window's last target with it (unless new views of the
    // same sources come at once).
    if (!anyView && v.display && !v.keepDisplay) {
        if (v.sources)
            v.sources->SetDisplayWindow(nullptr);
        v.display.reset();
    }
}

void CMainFrame::KeepDisplayWhile(const std::function<void()>& rebuild)
{
    MainFrameVideoState& v = *m_video;
    const bool was = std::exchange(v.keepDisplay, true);
    rebuild();
    v.keepDisplay = was;
    // A rebuild that left no view lets the display window go as the last view's end does.
    if (!was)
        ReleaseDisplayView(-1);
}

CND3DWnd* CMainFrame::GetDisplayWindow() const { return m_video ? m_video->display.get() : nullptr; }
CVideoSourceSet* CMainFrame::GetVideoSources() const { return m_video ? m_video->sources.get() : nullptr; }

namespace {

// The panes a stored layout made before the sources existed found no processor: the event
// statistics view tells the behaviour sources that it is open, and the Scene and Events panes
// of those sources show their dynamic zones and their events' targets. (ApplyDockingLayout
// refreshes the Global, Source and Tracking panes.)
void RefreshBehaviourPanesAtStart()
{
    const bool eventStatOpen = EventStatViewPtr && EventStatViewPtr->GetSafeHwnd();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_Source* s = GetSource(i);
        if (!s || !s->IsBehavioral())
            continue;
        if (eventStatOpen)
            if (QVX_SourceProcessor* p = s->GetProcessor())
                p->SetEventStatViewOpen(true);
        if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, i); IsPaneWndOpen(w))
            w->ForEachDynamicZone();
        if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, i); IsPaneWndOpen(w))
            w->RefreshAllEvents();
    }
}

} // namespace

// ---- first activation -----------------------------------------------------------------------------------

void CMainFrame::OnActivate()
{
    MainFrameVideoState& v = *m_video;
    if (v.lateStartDone || v.closing)
        return;
    v.lateStartDone = true;
    v.inFirstActivation = true;
    // The layout messages of the window's creation, once more for the capture log's reader
    // only: the log and the Messages pane have them once, from the creation.
    if (!IsExistingFile(GetMainLayoutFile()))
        v.captureLog.Printf("C812", "%s", "No layout found. Default layout is created.");
    else if (IsObsoleteLayout())
        v.captureLog.Printf("C811", "%s", "Obsolete layout format. Default layout format added instead.");
    // The menus are arranged anew below, from the menu resource, with the sources known.
    ReloadMenuBar(GetMenuBar());
    RaiseProcessPriority();
    // The media timers' set-up again (the frame listens twice on each).
    SetUpMediaTimers();
    CreateVideoSources();
    // The stored equipment choice gives every processor its recording-input mode.
    ApplyEquipment(GetRecordingState().equipmentName);
    // The recorders made just now keep the recording folder read with the application state.
    if (!GetRecordingFolder().empty())
        SetRecordingFolder(GetRecordingFolder());
    if (TheVideoConfig().IsCameras()) {
        if (Edition().HasEditionFlagDFIOrJ()) {
            v.camerasInitialising = true;
            v.liveCommandLock = true;
            // The Source combo is greyed at once, not at the next idle pass: a choice made
            // before would be refused.
            OnUpdateVideoSource();
        }
    }
    ApplyVideoConfig();
    // The external data sender takes the equipment and the receiver's name the user left (the
    // factory settings of the configuration just switched to reset it); a settings file loaded
    // later still sets both.
    if (GetExtSender()) {
        GetRecordOwners().ApplyExternalSender(v.app.senderEquipment, v.app.senderName, true);
        if (IsPaneWndOpen(PropWndGlobalPtr))
            PropWndGlobalPtr->UpdateItems();
    }
    v.sources->StartThreads();
    PassDataRootToSources();
    // The program's start-up is over for every source.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_Source* s = GetSource(i))
            s->ClearStartUpFlag();
    // Publish the frame for the recording server, which finds it by this name.
    // The one table of what another process may send to the frame: the server's copied data
    // (file name 0x3C, time zero 0x3D, remote command 0x3E; OnCopyData checks each record's
    // kind and size) and its two notices WM_USER+14 and +15, whose parameters are not read.
    // Every other message the frame handles is this process's own (recorders, processors,
    // panes, engines), some carry pointers into it (the recorder and grid notices): the window
    // socket refuses them all from outside before the frame sees them.
    if (!v.published && GetSafeHwnd()) {
        win::DeclareRemoteMessages(GetSafeHwnd(), {WM_COPYDATA, WM_USER + 14, WM_USER + 15});
        v.published = win::PublishWindow(GetSafeHwnd(), CVantorApp::kAppName) != FALSE;
    }
    // The video panes of the sources that show (a hook until the default layouts place them).
    for (int i = 0; i < v.sourceCount; ++i) {
        const bool shows = WavelengthEdition() ? i <= std::max(v.roles.view410, v.roles.view560) : TheVideoConfig().IsSourceActive(i);
        if (!shows || FindPane(kVideoPaneIds[i]))
            continue;
        AddDockingPane(new CVideoPane(kVideoPaneIds[i]), i == 0 ? 0 : 1);
    }
    // The raw-signal graphs of the photometry views, as the default layouts dock them.
    if (WavelengthEdition()) {
        const bool three = Edition().IsThreeWavelengthPhotometry();
        for (const int id : {1040, 1042, 1044}) {
            if ((id == 1044 && !three) || FindPane(id))
                continue;
            AddDockingPane(new CPhotoGraphPane(id), 3);
        }
    }
    // Views a saved layout made before the sources existed attach to the display window now.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CVideoView* view = GetVideoView(i))
            view->OnInitialUpdate();
    // The pane groups and menus of the edition and configuration now known.
    ApplyDockingLayout();
    RefreshBehaviourPanesAtStart();
    ArrangeMenusAtFirstActivation();
    CreateStatusBarPanes();
    StartWindowTimers();
    // Remote requests that reached the first camera's recorder before start-up are not acted
    // on: each is dropped and reported.
    if (TheVideoConfig().IsCameras())
        if (const int first = FirstCameraSource(); first >= 0)
            if (QVX_SourceProcessor* p = GetSourceProcessor(first))
                p->DiscardEarlyRemoteCommands();
    // The experiments of the experiments root, shown by the experiment browser.
    LoadExperimentListAtStart(*this);
    v.inFirstActivation = false;
    // A trigger box of another photometry system is refused over the window that now stands.
    if (!v.boxMismatchWarning.empty())
        ShowWarning(std::exchange(v.boxMismatchWarning, std::string()));
    if (v.camerasInitialising)
        WatchCameraInitialisation();
}

// The photometry and session editions lay the panes out anew for the configuration switched to,
// with no experiment selected. At the first activation the stored layout stands: it was made for
// the stored configuration, and it carries the panes' own options.
void CMainFrame::RebuildLayoutForConfiguration(bool resumeSources)
{
    const CVantorEdition& ed = Edition();
    if (!(ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()) || m_video->inFirstActivation)
        return;
    QVX_ExperimentList& list = MainExperimentList();
    list.ClearExperimentMarks();
    SelectExperiment(-1);
    list.SetCurrentOverlayIndex(-1);
    SetLayoutRebuilding(true);
    SuspendSources();
    ResetLayout();
    if (resumeSources)
        ResumeSources();
    SetLayoutRebuilding(false);
}

void CMainFrame::ShowPhtToolsMenu(bool show)
{
    if (QMenuBar* bar = GetMenuBar())
        for (QAction* a : bar->actions())
            if (a->menu() && a->text() == QStringLiteral("&PHT Tools"))
                a->setVisible(show);
}

// The frames and their processing get the processor's time before other programs' work.
void CMainFrame::RaiseProcessPriority()
{
    SetPriorityClass(GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);
}

// The editions that start their cameras at the first activation hold the source commands until
// every camera that is on delivers frames (or has none to deliver after 20 s: the watchdogs
// report a camera that never starts), then the commands and the status text are free again.
void CMainFrame::WatchCameraInitialisation()
{
    MainFrameVideoState& v = *m_video;
    LogVideo(__LINE__, "C211", "Initializing cameras at start");
    if (ui::CStatusBar* bar = GetStatusBar(); bar && bar->HasPane(StatusPaneId::StatusText)) {
        bar->SetPaneText(StatusPaneId::StatusText, "Initializing cameras. Please wait ...");
        bar->SetPaneTextColor(StatusPaneId::StatusText, RGB(255, 255, 0));
        bar->SetPaneBold(StatusPaneId::StatusText, false);
    }
    QMainWindow* window = GetMainWindow();
    if (!window) {
        v.camerasInitialising = false;
        return;
    }
    auto* poll = new QTimer(window);
    poll->setInterval(200);
    auto started = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, started] {
        MainFrameVideoState& state = *m_video;
        bool ready = !state.closing;
        const VideoConfigState& c = TheVideoConfig();
        for (int i = 0; i < kMaxVideoSources && ready; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && c.cameraOn[static_cast<std::size_t>(i)])
                ready = !p->IsAcquiring() || p->GetFramesProcessed() > 0;
        const bool late = std::chrono::steady_clock::now() - *started > std::chrono::seconds(20);
        if (!ready && !late && !state.closing)
            return;
        poll->stop();
        poll->deleteLater();
        state.camerasInitialising = false;
        if (ui::CStatusBar* bar = GetStatusBar(); bar && bar->HasPane(StatusPaneId::StatusText) &&
            bar->GetPaneText(StatusPaneId::StatusText) == "Initializing cameras. Please wait ...")
            bar->SetPaneText(StatusPaneId::StatusText, "");
    });
    poll->start();
}

void CMainFrame::CreateVideoSources()
{
    MainFrameVideoState& v = *m_video;
    if (v.sources && v.sources->HasSources())
        return;
    v.sources = std::make_unique<CVideoSourceSet>();
    v.sources->CreateSources(GetSafeHwnd(), v.frameWidth, v.frameHeight);
    // The photometry cameras open their fiber windows where positioning last put them.
    if (WavelengthEdition()) {
        if (v.app.fiberWindowStored[0])
            for (int view : {View465Index(), View410Index()})
                v.sources->SetFiberWindowOffset(view, v.app.fiberWindow[0][0], v.app.fiberWindow[0][1]);
        if (View560Index() >= 0 && v.app.fiberWindowStored[1])
            v.sources->SetFiberWindowOffset(View560Index(), v.app.fiberWindow[1][0], v.app.fiberWindow[1][1]);
    }
    v.sources->Display().SetScaleTable(v.grid.scales.data());
    PushDisplayScales();
    const VideoConfigState& c = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_Source* s = GetSource(i);
        if (!s)
            continue;
        if (c.IsCameras())
            s->SetSourceType(c.cameraOn[static_cast<std::size_t>(i)] ? kSourceTypeCamera : kSourceTypeNone);
        else if (c.IsFiles())
            s->SetSourceType(c.fileOn[static_cast<std::size_t>(i)] ? kSourceTypeFile : kSourceTypeNone);
        if (v.trackMode)
            v.trackMode->SetSource(i, s->GetProcessor());
        // A rate from a settings file or a pane reaches the view's camera.
        s->SetCameraRateHook(
            [sources = v.sources.get()](int view, int fps) { return sources->SetCameraFrameRate(view, fps); });
    }
    if (c.IsCameras() && (v.tavima || Edition().HasEditionFlagFOrI()))
        ResetSyncDataEvents();
    if (g_pTrigBox && g_pTrigBox->IsOpen())
        v.sources->InstallEventLines(g_pTrigBox);
    if (v.tavima)
        v.tavima->SetNotifyWindow(GetSafeHwnd());
    AttachCalib3DSources();
}

// ---- switching between cameras and files --------------------------------------------------------------

LRESULT CMainFrame::OnVideoSourceChanged(int a)
{
    MainFrameVideoState& v = *m_video;
    if (a < 0 || a == v.selectedIndex || a >= static_cast<int>(v.allowed.size()))
        return 1;
    // A switch stops the cameras or closes the files: never while they record.
    if (!IsVideoSourceChangeAllowed()) {
        const std::string why = BusyReason();
        LogVideo(__LINE__, nullptr, "The video configuration is not switched: %s",
                 why.empty() ? "this edition keeps the configuration it started in" : why.c_str());
        return 1;
    }
    const CVantorEdition& ed = Edition();
    auto doSwitch = [&] {
        v.switchingFromFiles = TheVideoConfig().IsFiles();
        TheVideoConfig().configuration = v.allowed[static_cast<std::size_t>(a)];
        v.selectedIndex = a;
        ApplyVideoConfig();
        v.switchingFromFiles = false;
    };
    if (ed.IsThreeWavelengthPhotometry())
        return SelectThreeWavelengthConfig(a) ? 1 : 0;
    if (ed.IsTwoWavelengthPhotometry())
        return SelectTwoWavelengthConfig(a) ? 1 : 0;
    if (ed.IsTriggerBoxPhotometry()) {
        QVX_TrigBox* box = g_pTrigBox;
        if (TheCameraList.HasFireflyCamera() && v.cameraStartRefused &&
            v.allowed[static_cast<std::size_t>(a)] == VideoConfiguration::Cameras) {
            if (box && (box->IsMultiWavelengthBox() || box->IsTwoWavelengthBox())) {
                if (box->m_identState == 2) {
                    LogVideo(__LINE__, "C828", "Cannot switch to Camera mode, since Rack Mount Trigger Box (part number \"Norvek 41-93-K-20\") detected at the software start is not supported. Please exit the software, connect correct Trigger Box (part number starting from \"Norvek 41-93-K-00\"), turn it on and restart the software.");
                    ShowWarning("C828 Cannot switch to Camera mode, since Rack Mount Trigger Box (part number \"Norvek 41-93-K-20\") detected at the software start is not supported. Please exit the software, connect correct Trigger Box (part number starting from \"Norvek 41-93-K-00\"), turn it on and restart the software.");
                    return 0;
                }
                return 1;
            }
            LogVideo(__LINE__, "C829", "Cannot switch to Camera mode, since neither Norvek Multi-Wavelength Photometry Box (part number starting from \"63-25-P-07\") not Commutator-based Photometry Box (part number starting from \"63-58-P-05\") is detected.");
            ShowWarning("C829 Cannot switch to Camera mode, since neither Norvek Multi-Wavelength Photometry Box(part number starting from \"63-25-P-07\") nor Commutator-based Photometry Box (part number starting from \"63-58-P-05\") is detected.");
            return 0;
        }
        doSwitch();
        return 1;
    }
    if (ed.TakesBehaviourCameras()) {
        // These editions switch at once: their behaviour cameras need no device check. A
        // configuration whose views were all off takes the views the other one had on (one at
        // least; in Cameras no more than the cameras listed).
        VideoConfigState& c = TheVideoConfig();
        const VideoConfiguration to = v.allowed[static_cast<std::size_t>(a)];
        auto& flags = to == VideoConfiguration::Cameras ? c.cameraOn : c.fileOn;
        if (std::none_of(flags.begin(), flags.end(), [](bool on) { return on; })) {
            int n = std::max(1, to == VideoConfiguration::Cameras ? c.FileCount() : c.CameraCount());
            if (to == VideoConfiguration::Cameras)
                n = std::min(n, v.detectedCameraCount);
            for (int i = 0; i < n && i < kMaxVideoSources; ++i)
                flags[static_cast<std::size_t>(i)] = true;
        }
        doSwitch();
        return 1;
    }
    return 1;
}

namespace {

// The common checks of SelectThreeWavelengthConfig and SelectTwoWavelengthConfig; 1 switch,
// 0 refused with a message, -1 dropped silently.
int CheckCamerasChoice(CMainFrame& frame, MainFrameVideoState& v, bool three,
                       const std::function<void(int, const char*, const std::string&)>& log,
                       const std::function<void(const std::string&)>& show)
{
    QVX_TrigBox* box = g_pTrigBox;
    const int state = box ? box->m_identState : 0;
    const bool rightKind = box && (three ? box->IsMultiWavelengthBox() : box->IsTwoWavelengthBox());
    const std::string kindLog = three ? "Cannot switch to Camera mode, Norvek Multi-Wavelength Photometry Box (part number starting from \"63-25-P-07\") is not detected."
                                      : "Cannot switch to Camera mode, Norvek Commutator-based Photometry Box (part number starting from \"63-58-P-05\") is not detected.";
    auto c828 = [&] {
        log(__LINE__, "C828", kTriggerBoxMissing);
        show(std::string("C828, ") + kTriggerBoxMissing);
        return 0;
    };
    auto c829 = [&] {
        log(__LINE__, "C829", kindLog);
        show("C829 " + kindLog);
        return 0;
    };
    (void)frame;
    if (v.cameraStartRefused) {
        if (state != 1)
            return c828();
        if (rightKind)
            return -1;
        return c829();
    }
    if (!box || !box->IsOpen())
        return -1;
    if (state != 1)
        return c828();
    if (!rightKind)
        return c829();
    const int photometry = TheCameraList.grasshopper3Count;
    if (three && photometry == 1) {
        show("Cannot switch to Camera mode, one of Norvek Photometry cameras is not connected.\nThe software will stay in File mode. \nTo be able to switch to Camera mode, please connect both Norvek Photometry cameras and restart the software.");
        return 0;
    }
    if (photometry == 0) {
        show(three ? "Cannot switch to Camera mode, Norvek Photometry cameras are not connected.\nThe software will stay in File mode. \nTo be able to switch to Camera mode, please connect both Norvek Photometry cameras and restart the software."
                   : "Cannot switch to Camera mode, Norvek Photometry camera is not connected.\nThe software will stay in File mode. \nTo be able to switch to Camera mode, please connect Norvek Photometry camera and restart the software.");
        return 0;
    }
    if (!TheCameraList.HasFireflyCamera()) {
        show(kBehaviouralCameraBox);
        return 0;
    }
    QVX_ListUsbDev usb(-1);
    if (usb.behaviourCameraCount != 1) {
        show(kBehaviouralPlacementBox);
        return 0;
    }
    const std::uint32_t wanted = three ? 2u : 1u;
    if (usb.photometryCameraCount == wanted)
        return 1;
    if (usb.photometryCameraCount == 0) {
        show(three ? "Cannot switch to Camera mode, both photometry cameras need to be connected to the additional USB3 controller on the back of the computer. \nThe software will stay in File mode. \nTo be able to switch to Camera mode, please connect photometry cameras to the correct controller and restart the software."
                   : "Cannot switch to Camera mode, photometry camera need to be connected to the additional USB3 controller on the back of the computer. \nThe software will stay in File mode. \nTo be able to switch to Camera mode, please connect photometry camera to the correct controller and restart the software.");
        return 0;
    }
    if (three && usb.photometryCameraCount == 1) {
        show("Cannot switch to Camera mode, both photometry cameras need to be connected to the additional USB3 controller on the back of the computer. \nOnly one of photometry cameras is currently connected to this controller.\nThe software will stay in File mode. \nTo be able to switch to Camera mode, please connect both photometry cameras to the correct controller and restart the software.");
        return 0;
    }
    return 0;  // more cameras on the controller than the system has: refused without a message
}

} // namespace

// Switches to the configuration of combo item `a`: files, and cameras when the three-wavelength
// system lacks either camera model, at once; cameras otherwise once the cameras' check allows
// it. false when the check refused the choice.
bool CMainFrame::SelectWavelengthConfig(int a, bool threeWavelength)
{
    MainFrameVideoState& v = *m_video;
    auto doSwitch = [&] {
        VideoConfigState& c = TheVideoConfig();
        v.switchingFromFiles = c.IsFiles();
        c.configuration = v.allowed[static_cast<std::size_t>(a)];
        v.selectedIndex = a;
        // A session plays its videos in the views of the edition's roles, and these editions
        // refuse to switch a fiber's file view on while an experiment is current: the switch
        // turns them on and the others off, as a start in Files does, whatever was stored.
        if (c.IsFiles())
            SetRoleFileViews(v.roles, v.sourceCount, c.fileOn);
        ApplyVideoConfig();
        v.switchingFromFiles = false;
    };
    if (v.allowed[static_cast<std::size_t>(a)] == VideoConfiguration::Files ||
        (threeWavelength && !TheCameraList.HasFireflyAndGrasshopper3())) {
        doSwitch();
        return true;
    }
    const int r = CheckCamerasChoice(
        *this, v, threeWavelength,
        [this](int line, const char* code, const std::string& t) { LogVideo(line, code, "%s", t.c_str()); },
        [this](const std::string& t) { ShowWarning(t); });
    if (r == 1)
        doSwitch();
    return r != 0;
}

bool CMainFrame::SelectThreeWavelengthConfig(int a) { return SelectWavelengthConfig(a, true); }

bool CMainFrame::SelectTwoWavelengthConfig(int a) { return SelectWavelengthConfig(a, false); }

namespace {

void FirstAndLastActive(MainFrameVideoState& v, const std::array<bool, kMaxVideoSources>& flags)
{
    int first = -1, last = -1;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (flags[static_cast<std::size_t>(i)]) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first >= 0) {
        v.firstActiveView = first;
        v.lastActiveView = last;
    }
}

} // namespace

void CMainFrame::ApplyVideoConfig()
{
    MainFrameVideoState& v = *m_video;
    VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    QVX_TrigBox* box = g_pTrigBox;
    const bool boxOpen = box && box->IsOpen();
    v.playbackTimer.Stop();
    // Every source is held off its frames while the sources are switched.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            SetSourceLoading(i, true);
        }
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            ReleaseCameraOf(i);
            QVX_ProcessorLock lock(*p);
            StopSource(i);
        }
    if (c.IsCameras()) {
        if (ed.HasEditionFlagIOnly() || ed.IsTriggerBoxPhotometry() || WavelengthEdition()) {
            for (int i = 0; i < v.detectedCameraCount && i < kMaxVideoSources; ++i)
                c.cameraOn[static_cast<std::size_t>(i)] = true;
            if (boxOpen) {
                std::uint8_t flags[kMaxVideoSources];
                for (int i = 0; i < kMaxVideoSources; ++i)
                    flags[i] = c.cameraOn[static_cast<std::size_t>(i)] ? 1 : 0;
                box->RequestApplyConfiguration(v.detectedCameraCount, flags);
                // The LED enables, then the pulse channels that trigger the cameras.
                box->PostRequest(WavelengthEdition() ? QVX_TrigBox::ReqPhotometryOutputsOn : QVX_TrigBox::ReqPairFirstOutputsOn);
                box->PostRequest(QVX_TrigBox::ReqStartAllPairs);
            }
        }
        AssignViewTypes();
        for (int i = 0; i < kMaxVideoSources; ++i) {
            QVX_Source* s = GetSource(i);
            if (!s)
                continue;
            if (c.cameraOn[static_cast<std::size_t>(i)]) {
                QVX_ProcessorLock lock(*s->GetProcessor());
                s->SetSourceType(kSourceTypeCamera);
                s->GetProcessor()->SetEventDisplayFlag(true);
            } else {
                s->GetProcessor()->SetEventDisplayFlag(false);
                DeactivateSource(i);
            }
        }
        if (v.switchingFromFiles)
            RestoreCameraFrameSizes();
        v.liveCamera = true;
        if (v.tavima || ed.HasEditionFlagFOrI())
            ResetSyncDataEvents();
        LogVideo(__LINE__, "C195", "Switched to Camera mode");
        // The LED test modes and positioning work on live cameras only.
        if (WavelengthEdition())
            ShowPhtToolsMenu(true);
        // Live cameras are not played: the playback controls rest.
        if (CVideoEditView* view = GetVideoEditView(); view && IsVideoEditViewOpen())
            view->EnableControls(false);
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (c.cameraOn[static_cast<std::size_t>(i)])
                if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                    QVX_ProcessorLock lock(*p);
                    StartCameraSource(i);
                }
        LoadFactoryDefaults(true);
        RebuildLayoutForConfiguration(true);
        FirstAndLastActive(v, c.cameraOn);
    } else if (c.IsFiles()) {
        AssignViewTypes();
        for (int i = 0; i < kMaxVideoSources; ++i) {
            QVX_Source* s = GetSource(i);
            if (!s)
                continue;
            if (c.fileOn[static_cast<std::size_t>(i)]) {
                QVX_ProcessorLock lock(*s->GetProcessor());
                s->SetSourceType(kSourceTypeFile);
                s->GetProcessor()->SetEventDisplayFlag(true);
                StartFileSource(i);
            } else {
                s->GetProcessor()->SetEventDisplayFlag(false);
                DeactivateSource(i);
            }
        }
        v.liveCamera = false;
        if (boxOpen) {
            box->PostRequest(QVX_TrigBox::ReqStopAllPairs);
            box->PostRequest(QVX_TrigBox::ReqAllLedsOff);
        }
        LogVideo(__LINE__, "C198", "Switched to File mode");
        ShowPhtToolsMenu(false);
        LoadFactoryDefaults(true);
        RebuildLayoutForConfiguration(false);
        if (IsVideoEditViewOpen())
            EnablePlaybackControlsForFiles();
        GetExperState().settingsApplied = false;
        FirstAndLastActive(v, c.fileOn);
    }
    UpdateSyncFeed();
    v.playbackTimer.Start();
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->UpdateItems();
    // The 3D reconstruction forgets the frames of the sources that went; its pane shows the
    // configuration's items.
    if (v.metr3d) {
        v.metr3d->ResetFrameData();
        if (CGLView* view = GetGLView(); view && view->GetSafeHwnd())
            view->RebuildScene();
    }
    if (ed.Has3DFeatures() && IsPaneWndOpen(PropWndTavimaPtr))
        PropWndTavimaPtr->RebuildGrid();
    PassDataRootToSources();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            SetSourceLoading(i, false);
        }
    // The toolbar's session-mode and AVI data combos follow the configuration switched to.
    UpdateExperimentCombos();
}

void CMainFrame::Refresh3DSetup()
{
    CTavima* tavima = m_video->tavima ? m_video->tavima.get() : g_pTavima;
    if (!tavima)
        return;
    int w = 640, h = 480;
    if (QVX_SourceProcessor* p = GetSourceProcessor(0)) {
        w = p->GetFrameWidth();
        h = p->GetFrameHeight();
    }
    tavima->ClearCalibrationData();
    tavima->ResetSettings(w, h);
    if (CMetr3D* metr = m_video->metr3d ? m_video->metr3d.get() : g_pMetr3D) {
        metr->ResetToDefaults();
        if (CGLView* view = GetGLView(); view && view->GetSafeHwnd()) {
            view->SetSceneValid(false);
            view->RebuildScene();
        }
    }
    if (IsPaneWndOpen(PropWndTavimaPtr))
        PropWndTavimaPtr->RebuildGrid();
}

void CMainFrame::AssignViewTypes()
{
    const CVantorEdition& ed = Edition();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_Source* s = GetSource(i);
        if (!s || !s->GetProcessor())
            continue;
        QVX_ProcessorLock lock(*s->GetProcessor());
        if (i > 0 && WavelengthEdition()) {
            s->SetViewType(kViewTypePhotometry);
            const PhotometryViewAssignment& r = m_video->roles;
            if (i == r.view465)
                s->graphViews = {1040, 1041};
            else if (i == r.view410)
                s->graphViews = {1042, 1043};
            else if (ed.IsThreeWavelengthPhotometry() && i == r.view560)
                s->graphViews = {1044, 1045};
        } else {
            s->SetViewType(kViewTypeBehaviour);
            s->graphViews = {-1, -1};
        }
    }
}

void CMainFrame::StopSource(int i)
{
    QVX_Source* s = GetSource(i);
    QVX_SourceProcessor* p = s ? s->GetProcessor() : nullptr;
    if (!p)
        return;
    if (p->IsFileSource()) {
        p->CloseVideoFile();
    } else if (p->IsCameraSource()) {
        // The camera itself was released before the lock was taken (ReleaseCameraOf); no image
        // reaches the view any more.
        if (m_video->sources)
            m_video->sources->CameraHost().SetCamera(i, nullptr);
        p->SetAcquiring(false);
        s->SetSourceType(kSourceTypeNone);
    }
    if (m_video->sources)
        m_video->sources->MarkPlaybackDone(i);
}

// A camera's capture and its frame thread stop without the processor lock: both may be waiting
// for that lock (the image callback fills the frame slot under it), so stopping them under it
// could wait for ever.
void CMainFrame::ReleaseCameraOf(int i)
{
    if (m_video->sources)
        m_video->sources->ReleaseCamera(i);
}

// A camera source's new frame rate: its camera takes it (within the camera list's maximum once
// the cameras were enumerated) and its processor counts with it. The caller holds the
// processor's lock.
void CMainFrame::StartCameraSource(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p || !m_video->sources)
        return;
    const CVantorEdition& ed = Edition();
    bool started = false;
    if (ed.IsPhotometrySystem() && NoFlagsDFIJ()) {
        if (TheCameraList.IsKnownModel(i))
            started = m_video->sources->ActivateCamera(i, false);
        else if (WavelengthEdition() && TheCameraList.IsVirtualGrasshopper3(i))
            started = m_video->sources->ActivateCamera(i, true);
    } else if (TheCameraList.IsKnownModel(i)) {
        started = m_video->sources->ActivateCamera(i, false);
    }
    if (started) {
        // The frames the camera delivers decide the view's frame size.
        if (QVX_Camera* cam = m_video->sources->GetCamera(i);
            cam && cam->GetFrameWidth() > 0 && cam->GetFrameHeight() > 0 &&
            (cam->GetFrameWidth() != p->GetFrameWidth() || cam->GetFrameHeight() != p->GetFrameHeight())) {
            p->SetFrameGeometry(cam->GetFrameWidth(), cam->GetFrameHeight());
            m_video->sources->Display().SetViewSize(i, cam->GetFrameWidth(), cam->GetFrameHeight());
        }
    }
    p->SetAcquiring(started);
    if (m_video->sources)
        m_video->sources->MarkPlaybackDone(i);
}

void CMainFrame::StartFileSource(int i)
{
    QVX_Source* s = GetSource(i);
    if (!s || !s->GetProcessor())
        return;
    s->SetSourceType(kSourceTypeFile);
    s->GetProcessor()->SetAcquiring(false);
    // A file source waits, loaded and stopped, for its file.
    GetFilePlayback().state = kFilePlaybackStopped;
    s->GetProcessor()->SetPlayState(kFilePlaybackStopped);
    if (m_video->sources) {
        m_video->sources->MarkPlaybackDone(i);
        m_video->sources->RewindFile(i);
    }
    // The file itself is chosen in the view's Source pane (OpenVideoFileForView).
}

void CMainFrame::DeactivateSource(int i)
{
    QVX_Source* s = GetSource(i);
    if (!s || !s->GetProcessor())
        return;
    {
        QVX_ProcessorLock lock(*s->GetProcessor());
        s->SetSourceType(kSourceTypeNone);
    }
    if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
        w->UpdateItems();
    if (IsVideoPaneOpen(i))
        if (CND3DWnd* wnd = GetDisplayWindow(); wnd && wnd->IsReady()) {
            QVX_ProcessorLock lock(*s->GetProcessor());
            wnd->ClearAllLayers(i);
            wnd->RenderAndPresent(1);
        }
}

// ---- the Cameras/Files combo -------------------------------------------------------------------------

bool CMainFrame::IsVideoSourceChangeAllowed()
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return false;
    const CVantorEdition& ed = Edition();
    const bool calibrating = g_pTavima && g_pTavima->IsCalibrationRunning();
    const bool counting = IsStartCountdownRunning() || IsAnySourceCountingDown();
    if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked())
        return !(tm->AreAllLiveSourcesRecordStarted() || tm->AreAllActiveSourcesRecording() ||
                 m_video->camerasInitialising || calibrating);
    if (ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()) {
        const QVX_ExperimentList& list = MainExperimentList();
        return !(tm->IsArmed() || tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording() ||
                 m_video->camerasInitialising || calibrating || counting || list.IsExportJobRunning() ||
                 list.IsSessionUpdateJobRunning());
    }
    if (ed.HasEditionFlagF() || (ed.HasEditionFlagI() && ed.Has3DFeatures()))
        return !(tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording() || m_video->camerasInitialising ||
                 calibrating || counting);
    // The 3D edition without recording switches while its cameras are free.
    if (ed.TakesBehaviourCameras())
        return !(tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording() || m_video->camerasInitialising ||
                 calibrating || counting);
    // The other editions keep the configuration they started in: a switch would stop the
    // sources, and with them a recording.
    return false;
}

void CMainFrame::OnUpdateVideoSource()
{
    QComboBox* combo = GetVideoSourceCombo();
    if (!combo || !m_video)
        return;
    // The reduced window has no room for the combo box.
    if (auto* bar = qobject_cast<QToolBar*>(combo->parentWidget()))
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == combo)
                a->setVisible(!IsShrunk());
    if (IsShrunk())
        return;
    // Left alone while the user chooses in its open list.
    if (!combo->view()->isVisible() && !NameFixedVideoConfig() && m_video->selectedIndex >= 0 &&
        m_video->selectedIndex < combo->count())
        combo->setCurrentIndex(m_video->selectedIndex);
    const bool allowed = IsVideoSourceChangeAllowed();
    combo->setEnabled(allowed);
    // Greyed, the combo says what keeps it so.
    const std::string reason = allowed ? std::string() : BusyReason();
    const QString tip = reason.empty() ? QStringLiteral("Source") : QStringLiteral("Source (%1)").arg(QString::fromStdString(reason));
    if (combo->toolTip() != tip)
        combo->setToolTip(tip);
}

// ---- source commands -----------------------------------------------------------------------------------

void CMainFrame::OnVideoCamera(int i)
{
    const VideoConfigState& c = TheVideoConfig();
    if (i < 0 || i >= kMaxVideoSources)
        return;
    if (c.GetActiveSourceCount() <= 1 && c.cameraOn[static_cast<std::size_t>(i)]) {
        ShowWarning("The only active Camera source cannot be deactivated.");
        return;
    }
    ToggleCameraSource(i);
}

void CMainFrame::OnVideoFile(int i)
{
    const VideoConfigState& c = TheVideoConfig();
    if (i < 0 || i >= kMaxVideoSources)
        return;
    if (c.GetActiveSourceCount() <= 1 && c.fileOn[static_cast<std::size_t>(i)]) {
        ShowWarning("The only active File source cannot be deactivated.");
        return;
    }
    ActivateFileSource(i);
}

void CMainFrame::ToggleCameraSource(int i)
{
    MainFrameVideoState& v = *m_video;
    VideoConfigState& c = TheVideoConfig();
    QVX_Source* s = GetSource(i);
    if (i < 0 || i >= kMaxVideoSources)
        return;
    // A view without a camera of its own is not turned on: it would be stored as on and
    // reported as started without ever delivering a frame.
    const bool hasCamera =
        TheCameraList.IsKnownModel(i) || (WavelengthEdition() && TheCameraList.IsVirtualGrasshopper3(i));
    if (!c.cameraOn[static_cast<std::size_t>(i)] && !hasCamera) {
        LogVideo(__LINE__, nullptr, "Camera %d not started: no camera is connected for view %d", i + 1, i + 1);
        return;
    }
    v.playbackTimer.Stop();
    if (s) {
        QVX_ProcessorLock lock(*s->GetProcessor());
        SetSourceLoading(i, true);
    }
    if (s) {
        ReleaseCameraOf(i);
        QVX_ProcessorLock lock(*s->GetProcessor());
        StopSource(i);
    }
    const bool wasOn = c.cameraOn[static_cast<std::size_t>(i)];
    int firstOn = -1;
    for (int k = 0; k < kMaxVideoSources && firstOn < 0; ++k)
        if (c.cameraOn[static_cast<std::size_t>(k)])
            firstOn = k;
    c.cameraOn[static_cast<std::size_t>(i)] = !wasOn;
    QVX_TrigBox* box = g_pTrigBox;
    const bool boxPulses = Edition().IsTriggerBoxPhotometry() && box && box->IsOpen() && i < 4;
    if (wasOn) {
        if (s)
            s->GetProcessor()->SetEventDisplayFlag(false);
        DeactivateSource(i);
        LogVideo(__LINE__, "C197", "Camera %d stopped", i + 1);
        ResetSyncDataEvents();
        // The camera's pulse channel pair stops triggering it.
        if (boxPulses)
            for (auto r : {QVX_TrigBox::PairFirstOffLower, QVX_TrigBox::PairFirstOffUpper, QVX_TrigBox::PairSecondOffLower,
                           QVX_TrigBox::PairSecondOffUpper})
                box->PostPairRequest(i, r);
        // A photometry camera going off leaves the 465 nm graphs without their signal: they
        // start again empty, in their default range.
        if (WavelengthEdition() && IsPhotometrySource(i))
            for (int graph : {0, 1})
                if (CPhotoGraphView* view = GetPhotoGraphView(graph)) {
                    view->ResetPlot();
                    view->ResetYDefaults();
                    view->InvalidateGraph(true);
                }
    } else if (s) {
        {
            QVX_ProcessorLock lock(*s->GetProcessor());
            s->SetSourceType(kSourceTypeCamera);
            s->GetProcessor()->SetEventDisplayFlag(true);
            StartCameraSource(i);
            // Outside the wavelength editions a new camera takes the first camera's rate and size.
            if (!WavelengthEdition() && firstOn >= 0 && TheCameraList.fireflyMTCCount > 0)
                if (QVX_SourceProcessor* first = GetSourceProcessor(firstOn)) {
                    if (first->GetCameraFrameRate() != s->GetProcessor()->GetCameraFrameRate())
                        s->ApplyFrameRate(first->GetCameraFrameRate());
                    if (first->GetFrameWidth() != s->GetProcessor()->GetFrameWidth() ||
                        first->GetFrameHeight() != s->GetProcessor()->GetFrameHeight()) {
                        v.frameWidth[static_cast<std::size_t>(i)] = first->GetFrameWidth();
                        v.frameHeight[static_cast<std::size_t>(i)] = first->GetFrameHeight();
                        ComputeSourceViewScale(i);
                        s->SetFrameGeometry(first->GetFrameWidth(), first->GetFrameHeight(), v.grid.tileWidth,
                                            v.grid.tileHeight, false);
                        if (v.sources)
                            v.sources->Display().SetViewSize(i, first->GetFrameWidth(), first->GetFrameHeight());
                    }
                }
        }
        if (boxPulses) {
            box->PostPairRequest(i, QVX_TrigBox::PairFirstOnLower);
            box->PostPairRequest(i, QVX_TrigBox::PairFirstOnUpper);
            if (s->GetProcessor()->GetSyncPulseInterval() >= 1) {
                box->PostPairRequest(i, QVX_TrigBox::PairSecondOnLower);
                box->PostPairRequest(i, QVX_TrigBox::PairSecondOnUpper);
            }
        }
        // The view's own graphs start again for the camera's new signal.
        if (WavelengthEdition())
            for (int pane : s->graphViews)
                if (pane >= 0)
                    if (CPhotoGraphView* view = GetPhotoGraphView(pane)) {
                        const QVX_Arena* arena = s->GetProcessor()->GetArena();
                        view->ResetGraph(arena && arena->GetZoneCount() > 0, true, true);
                    }
        LogVideo(__LINE__, "C196", "Camera %d started", i + 1);
    }
    FirstAndLastActive(v, c.cameraOn);
    UpdateSyncFeed();
    Refresh3DSetup();
    if (CND3DWnd* wnd = GetDisplayWindow(); wnd && wnd->IsReady() && s) {
        {
            QVX_ProcessorLock lock(*s->GetProcessor());
            wnd->ClearAllLayers(i);
        }
        if (IsVideoPaneOpen(i))
            if (CVideoView* view = GetVideoView(i))
                view->UpdateOverlay(view->GetArena());
        QVX_ProcessorLock lock(*s->GetProcessor());
        wnd->RenderAndPresent(1);
    }
    // The 3D properties pane lists the cameras that now run.
    if (Edition().Has3DFeatures() && IsPaneWndOpen(PropWndTavimaPtr))
        PropWndTavimaPtr->RebuildGrid();
    v.playbackTimer.Start();
    if (s) {
        QVX_ProcessorLock lock(*s->GetProcessor());
        SetSourceLoading(i, false);
    }
}

void CMainFrame::ActivateFileSource(int i)
{
    MainFrameVideoState& v = *m_video;
    VideoConfigState& c = TheVideoConfig();
    QVX_Source* s = GetSource(i);
    if (i < 0 || i >= kMaxVideoSources)
        return;
    v.playbackTimer.Stop();
    if (s) {
        QVX_ProcessorLock lock(*s->GetProcessor());
        SetSourceLoading(i, true);
        StopSource(i);
    }
    const bool wasOn = c.fileOn[static_cast<std::size_t>(i)];
    c.fileOn[static_cast<std::size_t>(i)] = !wasOn;
    if (wasOn) {
        if (s)
            s->GetProcessor()->SetEventDisplayFlag(false);
        DeactivateSource(i);
        LogVideo(__LINE__, "C189", "File %d closed", i + 1);
    } else if (s) {
        {
            QVX_ProcessorLock lock(*s->GetProcessor());
            s->SetSourceType(kSourceTypeFile);
            s->GetProcessor()->SetEventDisplayFlag(true);
            StartFileSource(i);
            if (!Edition().IsThreeWavelengthPhotometry())
                s->SetViewType(kViewTypeBehaviour);
        }
        LogVideo(__LINE__, "C188", "File %d activated", i + 1);
    }
    // Each keeps its value when no view qualifies.
    if (const int first = GetFirstOpenFileSourceInRange(v.sourceCount); first >= 0)
        v.firstActiveView = first;
    if (const int last = GetLastOpenFileSource(); last >= 0)
        v.lastActiveView = last;
    UpdateSyncFeed();
    if (CND3DWnd* wnd = GetDisplayWindow(); wnd && wnd->IsReady() && s) {
        QVX_ProcessorLock lock(*s->GetProcessor());
        wnd->ClearAllLayers(i);
        wnd->RenderAndPresent(1);
    }
    v.playbackTimer.Start();
    // The view's Source pane shows the source as it is now; the global pane the sources.
    if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
        w->UpdateItems();
    if (IsPaneWndOpen(PropWndGlobalPtr))
        PropWndGlobalPtr->UpdateItems();
    if (s) {
        QVX_ProcessorLock lock(*s->GetProcessor());
        SetSourceLoading(i, false);
    }
}

namespace {

constexpr UINT kIdVideoCamera1 = 33033;  // 33033-33040 "Video Camera 1" .. "Video Camera 8"
constexpr UINT kIdVideoFile1 = 33041;    // 33041-33048 "Video File 1" .. "Video File 8"
constexpr UINT kIdCloseAllVideoFiles = 33499;

} // namespace

bool CMainFrame::OnVideoCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    const bool wavelength = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
    const bool three = ed.IsThreeWavelengthPhotometry();
    const bool update = code == ui::CmdCode::Update && cmdUI;
    if (id >= kIdVideoCamera1 && id < kIdVideoCamera1 + kMaxVideoSources) {
        const int i = static_cast<int>(id - kIdVideoCamera1);
        if (code == ui::CmdCode::Execute)
            OnVideoCamera(i);
        else if (update && wavelength)
            cmdUI->Show(FALSE);  // the named photometry commands stand for them
        else if (update && (ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()))
            UpdateCameraSourceCommand(cmdUI, i);
        return true;
    }
    if (id >= kIdVideoFile1 && id < kIdVideoFile1 + kMaxVideoSources) {
        const int i = static_cast<int>(id - kIdVideoFile1);
        if (code == ui::CmdCode::Execute)
            OnVideoFile(i);
        else if (update && wavelength && i < 4)
            cmdUI->Show(FALSE);
        else if (update)
            UpdateFileSourceCommand(cmdUI, i);
        return true;
    }
    // The named photometry commands of the wavelength editions.
    const PhotometryViewAssignment& r = m_video->roles;
    const bool experimentCurrent = MainExperimentList().GetCurrentExperiment() != nullptr;
    auto execute = [&](const std::function<void()>& run) {
        if (code == ui::CmdCode::Execute)
            run();
        return true;
    };
    // The update of a named command: the camera or file rule of view `view`, hidden when -1.
    auto camera = [&](int view) {
        if (view < 0)
            cmdUI->Show(FALSE);
        else
            UpdateCameraSourceCommand(cmdUI, view);
        return true;
    };
    auto file = [&](int view) {
        if (view < 0)
            cmdUI->Show(FALSE);
        else
            UpdateFileSourceCommand(cmdUI, view);
        return true;
    };
    constexpr const char* k465 = "465nm Photometry device cannot be deactivated in this version of Norvek Photometry system.";
    constexpr const char* k560 = "560nm Photometry device cannot be deactivated in this version of Norvek Photometry system.";
    constexpr const char* k410 = "410nm Photometry device cannot be deactivated in this version of Norvek Photometry system.";
    switch (id) {
    case 33407:  // "Behavioral Camera"
        if (update)
            return camera(wavelength ? 0 : -1);
        return execute([&] {
            if (wavelength && IsBehavioralSource(0) && c.cameraOn[0])
                ShowWarning("Behavioral video camera cannot be deactivated.");
            else
                ToggleCameraSource(0);
        });
    case 33403:  // "Photo Device for 465nm LED"
        if (update)
            return camera(wavelength ? 1 : -1);
        return execute([&] {
            if (wavelength)
                ShowWarning(k465);
            else
                ToggleCameraSource(1);
        });
    case 33406:  // "Photo Device for 560nm LED"
        if (update)
            return camera(three ? 2 : -1);
        return execute([&] {
            if (three)
                ShowWarning(k560);
            else
                ToggleCameraSource(2);
        });
    case 33456:  // "Photo Device for 410nm LED"
        if (update)
            return camera(three ? 3 : wavelength ? 2 : -1);
        return execute([&] { ShowWarning(k410); });
    case 33460:  // "Behavioral File"
        if (update)
            return file(wavelength ? 0 : -1);
        return execute([&] {
            if (wavelength && IsBehavioralSource(r.behaviour) && c.fileOn[static_cast<std::size_t>(r.behaviour)])
                ShowWarning("Behavioral video file source cannot be deactivated.");
            else
                ActivateFileSource(0);
        });
    case 33457:  // "Video file for 465nm LED"
        if (update)
            return file(wavelength ? 1 : -1);
        return execute([&] {
            if (!(ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()))
                return;
            if (wavelength && experimentCurrent)
                ShowWarning(k465);
            else
                ActivateFileSource(1);
        });
    case 33459:  // the 560 nm file
        if (update)
            return file(three ? 2 : -1);
        return execute([&] {
            if (three && experimentCurrent)
                ShowWarning(k560);
            else
                ActivateFileSource(2);
        });
    case 33458:  // "Video file for 410nm LED"
        if (update)
            return file(three ? 3 : wavelength ? 2 : -1);
        return execute([&] {
            if (experimentCurrent)
                ShowWarning(k410);
            else if (three)
                ActivateFileSource(3);
            else if (wavelength)
                ActivateFileSource(2);
        });
    default:
        break;
    }
    if (id == kIdCloseAllVideoFiles) {
        if (code == ui::CmdCode::Execute)
            OnCloseAllVideoFiles();
        else if (code == ui::CmdCode::Update && cmdUI)
            OnUpdateCloseAllVideoFiles(cmdUI);
        return true;
    }
    return false;
}

// ---- the update rules of the source commands ----------------------------------------------------

void CMainFrame::UpdateCameraSourceCommand(ui::CCmdUI* cmdUI, int i)
{
    const VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    const PhotometryViewAssignment& r = m_video->roles;
    const bool modeRuns = IsLedTestModeOn() || IsFiberWindowPositioningOn();
    bool shown = false;
    if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()) {
        // A test mode or positioning switches cameras off: their commands stay in sight.
        const bool named = i == r.behaviour || i == r.view465 || i == r.view410 || i == r.view560;
        shown = (modeRuns && named) || (c.IsCameras() && i <= GetLastCameraSource());
    } else {
        shown = c.IsCameras() && i < m_video->detectedCameraCount;
    }
    cmdUI->Show(shown ? TRUE : FALSE);
    if (!shown)
        return;
    cmdUI->SetCheck(c.cameraOn[static_cast<std::size_t>(i)] ? 1 : 0);
    CTrackModeController* tm = m_video->trackMode.get();
    const bool calibrating = m_video->tavima && m_video->tavima->IsCalibrationRunning();
    const bool counting = GetRecordingState().countdownRunning || IsAnySourceCountingDown();
    const bool initialising = m_video->camerasInitialising;
    bool enabled = false;
    if (!tm) {
        enabled = false;
    } else if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked()) {
        enabled = !(tm->AreAllLiveSourcesRecordStarted() || tm->AreAllActiveSourcesRecording() || initialising ||
                    calibrating);
    } else if (ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()) {
        enabled = !(tm->IsArmed() || tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording() ||
                    initialising || modeRuns || calibrating || counting);
    } else if (ed.HasEditionFlagF() || (ed.HasEditionFlagI() && ed.Has3DFeatures())) {
        enabled = !(tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording() || initialising ||
                    calibrating || counting);
    }
    cmdUI->Enable(enabled ? TRUE : FALSE);
}

void CMainFrame::UpdateFileSourceCommand(ui::CCmdUI* cmdUI, int i)
{
    const VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    bool shown = false;
    if (ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()) {
        // Only the views the current experiment recorded sessions for.
        const QVX_ExperimentList& list = MainExperimentList();
        shown = c.IsFiles() && i < list.GetSourceCount() && list.GetSourceSessionCount(i) > 0;
    } else {
        shown = c.IsFiles() && i < m_video->sourceCount;
    }
    cmdUI->Show(shown ? TRUE : FALSE);
    if (!shown)
        return;
    cmdUI->SetCheck(c.fileOn[static_cast<std::size_t>(i)] ? 1 : 0);
    CTrackModeController* tm = m_video->trackMode.get();
    bool enabled = false;
    if (!tm)
        enabled = false;
    else if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked())
        enabled = !(tm->AreAllLiveSourcesRecordStarted() || tm->AreAllActiveSourcesRecording());
    // The 3D editions too: their first start turns every file view on, and a file plays only
    // when every view that is on has its file, so a view without one must be closable.
    else if (ed.HasEditionFlagFOrI() || ed.IsPhotometrySystem() || ed.Has3DFeatures())
        enabled = !(tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording());
    cmdUI->Enable(enabled ? TRUE : FALSE);
}

// ---- frame sizes and suspension ------------------------------------------------------------------

void CMainFrame::OnFrameResolutionChanged(int n, int w, int h, bool flag)
{
    MainFrameVideoState& v = *m_video;
    if (n >= 0)
        LogVideo(__LINE__, "C111", "Frame resolution for View %d changed to %dx%d", n + 1, w, h);
    else
        LogVideo(__LINE__, "C111", "Frame resolution changed to %dx%d", w, h);
    ShowFrameSizeInStatusBar(w, h);
    CVantorApp* app = GetVantorApp();
    if (n >= 0 && n < kMaxVideoSources) {
        v.frameWidth[static_cast<std::size_t>(n)] = w;
        v.frameHeight[static_cast<std::size_t>(n)] = h;
        if (app)
            app->SetFrameSize(n, w, h);
    } else if (n == -1) {
        v.frameWidth.fill(w);
        v.frameHeight.fill(h);
        if (app)
            for (int i = 0; i < kMaxVideoSources; ++i)
                app->SetFrameSize(i, w, h);
    }
    const int oldTileWidth = v.grid.tileWidth;
    const int oldTileHeight = v.grid.tileHeight;
    ComputeViewScale();
    // Tiles of another size: the display window is made again for the new grid (no frame is
    // handed to it meanwhile: the hand-off changes windows under every processor's lock) and
    // the views attach their targets to the new one.
    const bool newWindow = v.display && (v.grid.tileWidth != oldTileWidth || v.grid.tileHeight != oldTileHeight);
    if (newWindow) {
        if (v.sources)
            v.sources->SetDisplayWindow(nullptr);
        v.display.reset();
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (CVideoView* view = GetVideoView(i))
                view->DetachDisplay();
    }
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_Source* s = GetSource(i);
        if (!s || !s->GetProcessor())
            continue;
        QVX_ProcessorLock lock(*s->GetProcessor());
        if (n < 0 || i == n) {
            s->SetFrameGeometry(w, h, v.grid.tileWidth, v.grid.tileHeight, flag);
            if (v.sources)
                v.sources->Display().SetViewSize(i, w, h);
        }
        // The shown-frame index is not set back to none: a played or paused file goes on from
        // the frame it shows.
    }
    if (n >= 0)
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                p->SetReferenceFrameWidth(p->GetFrameWidth());
                p->SetReferenceFrameHeight(p->GetFrameHeight());
            }
    if (newWindow)
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (CVideoView* view = GetVideoView(i))
                view->OnInitialUpdate();
    for (int i = kMaxVideoSources - 1; i >= 0; --i)
        if (CVideoView* view = GetVideoView(i); view && view->GetWidget())
            view->ResizeToSource(view->GetWidget()->width(), view->GetWidget()->height());
    FitOverlayTextsToFrames();
}

void CMainFrame::ShowFrameSizeInStatusBar(int w, int h)
{
    char text[48];
    std::snprintf(text, sizeof text, " %dx%d ", w, h);
    if (ui::CStatusBar* bar = GetStatusBar(); bar && bar->GetCount() > 1)
        bar->SetPaneText(StatusPaneId::FrameSize, text);
}

// A frame narrower than 640 pixels has no room for the timecode and the file name side by side:
// they move to places of their own, and the Source panes show the new places.
void CMainFrame::FitOverlayTextsToFrames()
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        {
            QVX_ProcessorLock lock(*p);
            if (p->GetFrameWidth() < 640) {
                p->SetTimecodeLocation(1);
                p->SetFilenameLocation(4);
            }
        }
        if (CPropWndRec* w = PaneWndAt(PropWndRecTable, i); IsPaneWndOpen(w))
            w->UpdateItems();
    }
}

void CMainFrame::RestoreCameraFrameSizes()
{
    MainFrameVideoState& v = *m_video;
    CVantorApp* app = GetVantorApp();
    v.frameWidth = v.defaultWidth;
    v.frameHeight = v.defaultHeight;
    if (app)
        for (int i = 0; i < kMaxVideoSources; ++i)
            app->SetFrameSize(i, v.frameWidth[static_cast<std::size_t>(i)], v.frameHeight[static_cast<std::size_t>(i)]);
    ComputeViewScale();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_Source* s = GetSource(i); s && s->GetProcessor()) {
            QVX_ProcessorLock lock(*s->GetProcessor());
            s->SetFrameGeometry(v.frameWidth[static_cast<std::size_t>(i)], v.frameHeight[static_cast<std::size_t>(i)],
                                v.grid.tileWidth, v.grid.tileHeight, false);
            if (v.sources)
                v.sources->Display().SetViewSize(i, v.frameWidth[static_cast<std::size_t>(i)],
                                                 v.frameHeight[static_cast<std::size_t>(i)]);
        }
    FitOverlayTextsToFrames();
}

void CMainFrame::SuspendSources()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        SuspendSource(i);
}

void CMainFrame::ResumeSources()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        ResumeSource(i);
}

void CMainFrame::SuspendSource(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p || !p->IsCameraSource() || !m_video->sources)
        return;
    // Suspensions nest (a pane rebuilt inside the frame's own suspension suspends again): only
    // the outermost one stops the capture.
    bool outermost = false;
    {
        QVX_ProcessorLock lock(*p);
        outermost = m_video->sources->CameraHost().SuspendView(i);
    }
    // The capture stops outside the lock (see ReleaseCameraOf).
    if (outermost && CamerasFollowSuspension(i))
        m_video->sources->StopCamera(i);
}

void CMainFrame::ResumeSource(int i)
{
    const VideoConfigState& c = TheVideoConfig();
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p || !p->IsCameraSource() || !m_video->sources)
        return;
    QVX_SourceCameraHost& host = m_video->sources->CameraHost();
    if (!c.cameraOn[static_cast<std::size_t>(i)]) {
        host.ResumeView(i);
        return;
    }
    QVX_ProcessorLock lock(*p);
    // Only the end of the outermost suspension starts the capture again.
    if (host.ResumeView(i) && CamerasFollowSuspension(i))
        m_video->sources->StartCamera(i);
}

LRESULT CMainFrame::OnDioBoardError(WPARAM kind, LPARAM)
{
    switch (kind) {
    case 0:
        LogVideo(__LINE__, "C984", "Error in handling IRQ by AccesIO board driver. Please stop Taviscan and restart the computer");
        ShowWarning("C984 Error in handling IRQ by AccesIO board driver. Please stop Taviscan and restart the computer.");
        break;
    case 1:
        LogVideo(__LINE__, "C985", "Pending IRQ error in AccesIO board driver. Please stop Taviscan and restart the computer");
        ShowWarning("C985 Pending IRQ error in AccesIO board driver. Please stop Taviscan and restart the computer.");
        break;
    case 2: {
        const char* text = "Some AccesIO driver error. Please stop Taviscan and restart the computer";
        NorvLog& log = TheNorvLog();
        log.SetLocation("mainfrm", __LINE__, 0);
        log.LogCode("C986", "%s", text);
        m_video->captureLog.Printf("C985", "%s", text);
        ShowWarning("C985 Some AccesIO driver error. Please stop Taviscan and restart the computer.");
        break;
    }
    default:
        break;
    }
    return 0;
}

// ---- media timers ---------------------------------------------------------------------------------

void CMainFrame::OnMediaTimerTick(CMediaTimer* timer)
{
    // The service timer's ticks are not the frame's business; the playback timer paces files.
    if (!m_video || timer != &m_video->playbackTimer || m_video->closing)
        return;
    // The frame listens twice on the timer: one tick moves playback on by one frame only.
    const UINT tick = timer->GetTickCount();
    if (m_video->lastPlaybackTick.exchange(tick) == tick)
        return;
    if (CVideoSourceSet* sources = m_video->sources.get())
        OnFilePlaybackTick(*sources);  // mainfrm_fileplay.cpp: the playback state decides
}
