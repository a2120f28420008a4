// CMainFrame: the three LED test modes and the fiber-window positioning mode of the photometry
// editions ("&PHT Tools"). A test mode puts the trigger box into the steady setting of one
// excitation LED and switches the other cameras off; positioning lets the user move a rectangle
// over the whole picture of each photometry camera to choose where its fiber window lies. While
// a mode runs the property panes are locked and the frame-rate pane names the mode in green.
//
// UI thread only. Box requests go to the trigger-box worker through its request flags; the
// positioning arena of a source is made and destroyed under its processor lock while the
// sources are suspended, so no frame is processed meanwhile.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"

#include "platform/ui/statusbar.h"
#include "vantor3/core/corelog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/ledcurrentdlg.h"

using namespace recside;

namespace {

constexpr UINT kIdTest465 = 33493, kIdTest410 = 33494, kIdTest560 = 33495, kIdFiberPositioning = 33505;
// A COLORREF keeps red in its lowest byte and green in the next, so 255 (0x0000FF) is full red and
// 65280 (0x00FF00) is full green. Red is the colour both kinds of mode put back when they end.
constexpr COLORREF kFpsRed = 255, kFpsGreen = 65280;

// Ties a menu command to its test mode and to the two prompts OnUpdateLedTestMode swaps between.
// Modes count from 1 because ledTestMode 0 means that no test runs.
struct TestModeCommand {
    UINT id;
    int mode;
    const char* promptOff;
    const char* promptOn;
};
constexpr TestModeCommand kTestCommands[] = {
    {kIdTest465, 1, "\nStart 465 nm LED Test Mode\nStart Test", "\nStop 465 nm LED Test Mode\nStop Test"},
    {kIdTest410, 2, "\nStart 410 nm LED Test Mode\nStart Test", "\nStop 410 nm LED Test Mode\nStop Test"},
    {kIdTest560, 3, "\nStart 560 nm LED Test Mode\nStart Test", "\nStop 560 nm LED Test Mode\nStop Test"},
};
constexpr const char* kPositioningPromptOff = "\nStart Fiber Window Positioning Mode\nStart Positioning Mode";
constexpr const char* kPositioningPromptOn = "\nStop Fiber Window Positioning Mode\nStop Positioning Mode";

bool ThreeWavelength() { return Edition().IsThreeWavelengthPhotometry(); }
bool TwoWavelength() { return Edition().IsTwoWavelengthPhotometry(); }

// The view a test mode works on, and the trigger box's LED entry of its wavelength.
int ViewOfTestMode(int mode)
{
    // An unknown mode gives -1, which StartLedTestMode turns down before it changes any state.
    switch (mode) {
    case 1: return View465Index();
    case 2: return View410Index();
    case 3: return View560Index();
    default: return -1;
    }
}
// Modes 1 to 3 become entries 0 to 2. The same number also indexes savedLedCurrent and
// savedLedScheduled, so start and stop must both derive it here.
int LedEntryOfTestMode(int mode) { return mode - 1; }

// The photometry views of the edition: 465 and 410 nm, and 560 nm with three wavelengths.
std::vector<int> PhotometryViews()
{
    std::vector<int> views{View465Index(), View410Index()};
    if (ThreeWavelength())
        views.push_back(View560Index());
    return views;
}

// Reads the current under the box's lock, since the worker shares the box information. An entry
// outside the list gives 0.0 instead of an out-of-range read.
double LedCurrent(const QVX_TrigBox& box, int entry)
{
    EnterCriticalSection(&box.m_lock);
    const double power = entry >= 0 && entry < box.m_boxInfo.GetCount() ? box.m_boxInfo.At(entry).first : 0.0;
    LeaveCriticalSection(&box.m_lock);
    return power;
}

// Gives null for a closed pane, so callers can test the pointer alone and skip the pane update.
CPropWndRec* OpenSourcePane(int view) { return IsSourcePaneOpen(view) ? GetSourcePaneWindow(view) : nullptr; }

} // namespace

// Routes both the execution and the state update of the four commands. An id of this group counts
// as handled even when neither applies, for example an update without a cmdUI; any other id
// returns false so that the caller can look elsewhere.
bool CMainFrame::OnTestModeCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const bool run = code == ui::CmdCode::Execute;
    const bool update = code == ui::CmdCode::Update && cmdUI;
    switch (id) {
    case kIdTest465:
        if (run) OnLedTestMode465(); else if (update) OnUpdateLedTestMode(cmdUI, 1);
        return true;
    case kIdTest410:
        if (run) OnLedTestMode410(); else if (update) OnUpdateLedTestMode(cmdUI, 2);
        return true;
    case kIdTest560:
        if (run) OnLedTestMode560(); else if (update) OnUpdateLedTestMode(cmdUI, 3);
        return true;
    case kIdFiberPositioning:
        if (run) OnFiberWindowPositioning(); else if (update) OnUpdateFiberWindowPositioning(cmdUI);
        return true;
    default:
        return false;
    }
}

// ---- the commands ----------------------------------------------------------------------------------

void CMainFrame::OnLedTestMode465()
{
    if (!ThreeWavelength() && !TwoWavelength())
        return;
    // The command is a switch: it stops its own test when that is running and otherwise starts it,
    // but only from the idle state. With the 410 nm test or positioning active it does nothing,
    // because the saved settings and the camera toggles assume one mode at a time.
    if (Is465TestModeOn())
        StopLedTestMode(1);
    else if (m_testModes.ledTestMode == 0 && !m_testModes.fiberPositioning)
        StartLedTestMode(1);
}

void CMainFrame::OnLedTestMode410()
{
    if (!ThreeWavelength() && !TwoWavelength())
        return;
    if (Is410TestModeOn())
        StopLedTestMode(2);
    else if (m_testModes.ledTestMode == 0 && !m_testModes.fiberPositioning)
        StartLedTestMode(2);
}

void CMainFrame::OnLedTestMode560()
{
    // Unlike the other two tests this one needs the three-wavelength edition, as PhotometryViews
    // has a 560 nm view only there.
    if (!ThreeWavelength())
        return;
    if (Is560TestModeOn())
        StopLedTestMode(3);
    else if (m_testModes.ledTestMode == 0 && !m_testModes.fiberPositioning)
        StartLedTestMode(3);
}

void CMainFrame::OnFiberWindowPositioning()
{
    if (!ThreeWavelength() && !TwoWavelength())
        return;
    // Same switch as the LED tests: ending is possible whenever positioning runs, starting only
    // while no LED test does.
    if (m_testModes.fiberPositioning)
        EndFiberPositioning();
    else if (m_testModes.ledTestMode == 0)
        StartFiberPositioning();
}

// ---- update handlers -------------------------------------------------------------------------------

namespace {

// What disables every one of the four commands: an armed or recording system, the cameras
// still initialising, a delayed start counting down.
bool TestModesBusy(CMainFrame& frame, const MainFrameVideoState& v)
{
    // Without a track mode controller the system counts as neither armed nor recording; the
    // initialising and countdown checks still apply.
    const CTrackModeController* tm = v.trackMode.get();
    const bool armed = tm && tm->IsArmed();
    const bool recording = tm && (tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording());
    return armed || recording || v.camerasInitialising || frame.IsStartCountdownRunning() ||
           frame.IsAnySourceCountingDown();
}

} // namespace

void CMainFrame::OnUpdateLedTestMode(ui::CCmdUI* cmdUI, int mode)
{
    // The conditional covers the whole expression: mode 3 needs three wavelengths, modes 1 and 2
    // accept either photometry edition.
    const bool edition = mode == 3 ? ThreeWavelength() : ThreeWavelength() || TwoWavelength();
    const bool shown = edition && TheVideoConfig().IsCameras();
    cmdUI->Show(shown);
    if (!shown)
        return;
    const bool on = m_testModes.ledTestMode == mode;
    cmdUI->SetCheck(on ? 1 : 0);
    for (const TestModeCommand& c : kTestCommands)
        if (c.mode == mode)
            ApplyViewPrompt(c.id, on ? c.promptOn : c.promptOff);
    // The running test is no conflict for its own command, which must stay enabled so that the
    // user can stop it. With mode 2 running, the 410 nm command stays available while the 465 and
    // 560 nm commands are disabled.
    const bool conflict = (m_testModes.ledTestMode != 0 && !on) || m_testModes.fiberPositioning;
    cmdUI->Enable(!TestModesBusy(*this, *m_video) && !conflict);
}

void CMainFrame::OnUpdateFiberWindowPositioning(ui::CCmdUI* cmdUI)
{
    const bool shown = (ThreeWavelength() || TwoWavelength()) && TheVideoConfig().IsCameras();
    cmdUI->Show(shown);
    if (!shown)
        return;
    cmdUI->SetCheck(m_testModes.fiberPositioning ? 1 : 0);
    ApplyViewPrompt(kIdFiberPositioning, m_testModes.fiberPositioning ? kPositioningPromptOn : kPositioningPromptOff);
    // Only an LED test counts as a conflict here; positioning itself does not, so the command that
    // ends it stays reachable.
    cmdUI->Enable(!TestModesBusy(*this, *m_video) && m_testModes.ledTestMode == 0);
}

// ---- shared steps ----------------------------------------------------------------------------------

void CMainFrame::SwitchPhotometryLedsOff()
{
    for (int view : PhotometryViews())
        UpdatePhotoLedStartStop(view);
}

void CMainFrame::ResetPhotometryGraphs()
{
    for (int view : PhotometryViews()) {
        QVX_Source* s = GetSource(view);
        QVX_SourceProcessor* p = s ? s->GetProcessor() : nullptr;
        if (!p)
            continue;
        // Tells the graphs whether the view's arena has any shape. It is read in a short locked
        // scope, and the lock is released before the graph panes are touched.
        bool shapes = false;
        {
            QVX_ProcessorLock lock(*p);
            shapes = p->GetArena() && p->GetArena()->HasAnyShape();
        }
        // A source can feed several graphs; negative entries are unused and closed panes are
        // skipped.
        for (int g : s->graphViews)
            if (g >= 0 && IsPhotoGraphPaneOpen(g))
                if (CPhotoGraphView* graph = GetPhotoGraphView(g))
                    graph->ResetGraph(shapes, true, false);
    }
    if (IsEventStatPaneOpen() && EventStatViewPtr)
        EventStatViewPtr->ResetCounters();
}

namespace {

void SetFpsPaneColor(ui::CStatusBar* bar, COLORREF color)
{
    if (bar)
        bar->SetPaneTextColor(StatusPaneId::Fps, color);
}

// Clears one view and presents the result at once, holding the processor lock over both steps so
// that they stay together. It takes the lock itself, so callers below call it outside their own
// locked scopes.
void ClearAndPresent(CND3DWnd* wnd, int view)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!wnd || !wnd->IsReady() || !p)
        return;
    QVX_ProcessorLock lock(*p);
    wnd->ClearAllLayers(view);
    wnd->RenderAndPresent(1);
}

} // namespace

// ---- LED test modes --------------------------------------------------------------------------------

void CMainFrame::StartLedTestMode(int mode)
{
    // Starts a test in a fixed order: keep the settings to be restored, set the mode, prepare the
    // LEDs, lock the panes, clear the displays, then toggle the cameras that take no part.
    // StopLedTestMode relies on the values kept here.
    const int view = ViewOfTestMode(mode);
    const int entry = LedEntryOfTestMode(mode);
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (view < 0 || !p)
        return;
    QVX_TrigBox* box = g_pTrigBox;
    const std::size_t w = static_cast<std::size_t>(entry);
    // Must be read before the steady setting is requested below, because this is the value
    // StopLedTestMode offers to restore. Without a box 0.0 is kept, and the stop makes no offer
    // unless there is a box by then.
    m_testModes.savedLedCurrent[w] = box ? LedCurrent(*box, entry) : 0.0;
    m_testModes.ledTestMode = mode;
    {
        QVX_ProcessorLock lock(*p);
        // Kept before mode 1 sets the LED mode to 0 just below; read afterwards it would be false
        // for that test whatever the user had chosen.
        m_testModes.savedLedScheduled[w] = p->GetLedMode() != 0;
        // The 465 nm test runs its LED by hand; the other tests keep the view's LED mode.
        if (mode == 1)
            p->SetLedMode(0);
    }
    SwitchPhotometryLedsOff();
    // Comes after the pass over the photometry views, so that pass cannot act on top of the steady
    // setting. Only an open box gets the request.
    if (box && box->IsOpen())
        box->RequestLedContinuous(entry);
    SetFpsPaneColor(GetStatusBar(), kFpsGreen);
    ShowTestModeInFrameRatePane();
    ShowSourcePaneOf(view);
    DisablePropertyPanes();
    // Each view's layers are cleared under the lock of its own processor, one lock at a time. The
    // window is then presented once, under the lock of source 0, instead of once for each view.
    if (CND3DWnd* wnd = GetDisplayWindow(); wnd && wnd->IsReady())
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (GetSourceProcessor(i)) {
                QVX_ProcessorLock lock(*GetSourceProcessor(i));
                wnd->ClearAllLayers(i);
            }
    if (CND3DWnd* wnd = GetDisplayWindow(); wnd && wnd->IsReady() && GetSourceProcessor(0)) {
        QVX_ProcessorLock lock(*GetSourceProcessor(0));
        wnd->RenderAndPresent(1);
    }
    ResetPhotometryGraphs();

    const bool three = ThreeWavelength();
    if (CPropWndRec* pane = OpenSourcePane(view))
        pane->EnterLedTestMode();
    switch (mode) {
    // These calls are toggles, so StopLedTestMode must make the same calls for the same mode and
    // edition; a source added to one side only would stay switched over after the test. Mode 1
    // with three wavelengths toggles 0, 2 and 3 and leaves 1 alone.
    case 1:
        // Every other camera goes off: the behaviour view and the other wavelengths' views.
        ToggleCameraSource(0);
        ToggleCameraSource(2);
        if (three)
            ToggleCameraSource(3);
        break;
    case 2: {
        ToggleCameraSource(0);
        // The 465 nm view's camera carries the 410 nm frames: it stays on, showing its picture
        // only, and its camera rows stay fixed.
        if (QVX_SourceProcessor* p465 = GetSourceProcessor(View465Index()))
            p465->SetTestView(2);
        if (CPropWndRec* pane465 = OpenSourcePane(View465Index()))
            pane465->DisableCameraItems();
        // With three wavelengths this test toggles sources 0 and 2 and leaves 1 and 3 as they are;
        // with two wavelengths only source 0 is toggled.
        if (three)
            ToggleCameraSource(2);
        break;
    }
    case 3:
        if (QVX_Camera* cam = m_video->sources ? m_video->sources->GetCamera(view) : nullptr) {
            // The shutter is saved before it is raised to the camera's maximum, and
            // StopLedTestMode writes it back. Only this test changes the shutter.
            m_testModes.savedShutter = cam->GetShutter();
            cam->SetShutter(cam->GetMaxShutter());
        }
        ToggleCameraSource(0);
        ToggleCameraSource(1);
        ToggleCameraSource(3);
        break;
    default:
        break;
    }
    core::LogLine(__FILE__, __LINE__, "LED test mode %d started", mode);
}

// Undoes StartLedTestMode from the values kept in m_testModes. The LED and box steps come first,
// while ledTestMode still holds the mode; the toggles repeat those of the start, and the panes are
// unlocked last.
void CMainFrame::StopLedTestMode(int mode)
{
    const int view = ViewOfTestMode(mode);
    const int entry = LedEntryOfTestMode(mode);
    const std::size_t w = static_cast<std::size_t>(entry);
    QVX_TrigBox* box = g_pTrigBox;
    SwitchPhotometryLedsOff();
    if (box && box->IsOpen())
        box->PostRequest(QVX_TrigBox::ReqRestoreLedTiming);
    // The source pane is refreshed only when the offer reports true, and only if it is open.
    if (box && OfferLedCurrentRestore(*box, entry, m_testModes.savedLedCurrent[w], mode))
        if (CPropWndRec* pane = OpenSourcePane(view))
            pane->UpdatePhotometryDeviceValues();
    m_testModes.ledTestMode = 0;
    SetFpsPaneColor(GetStatusBar(), kFpsRed);

    const bool three = ThreeWavelength();
    CND3DWnd* wnd = GetDisplayWindow();
    // Brings the open video panes back to their normal arenas. Sources without a processor or an
    // open pane are left out.
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p || !IsVideoPaneOpen(i))
            continue;
        if (CVideoView* v = GetVideoView(i))
            v->UpdateOverlay(p->GetArena());
        if (wnd && wnd->IsReady()) {
            QVX_ProcessorLock lock(*p);
            // With two wavelengths, where only modes 1 and 2 can run, the layers are kept and the
            // window is just presented again.
            if (three || mode == 3)
                wnd->ClearAllLayers(i);
            wnd->RenderAndPresent(1);
        }
    }
    if (QVX_SourceProcessor* p = GetSourceProcessor(view)) {
        {
            QVX_ProcessorLock lock(*p);
            // Undoes the SetLedMode(0) of the 465 nm test: a nonzero mode at the start was kept as
            // true and comes back as 1, a zero mode comes back as 0.
            p->SetLedMode(m_testModes.savedLedScheduled[w] ? 1 : 0);
        }
        if (CPropWndRec* pane = OpenSourcePane(view))
            pane->UpdateItems();
    }
    switch (mode) {
    case 1:
        ToggleCameraSource(0);
        ToggleCameraSource(2);
        if (three)
            ToggleCameraSource(3);
        break;
    case 2:
        ToggleCameraSource(0);
        // Takes back the SetTestView(2) of the start, and the camera rows fixed there are enabled
        // again below.
        if (QVX_SourceProcessor* p465 = GetSourceProcessor(View465Index()))
            p465->SetTestView(0);
        if (CPropWndRec* pane465 = OpenSourcePane(View465Index()))
            pane465->EnableCameraItems();
        if (three)
            ToggleCameraSource(2);
        break;
    case 3:
        if (QVX_Camera* cam = m_video->sources ? m_video->sources->GetCamera(view) : nullptr)
            cam->SetShutter(m_testModes.savedShutter);
        // Follows SetShutter, so the pane is refreshed with the restored shutter already in place.
        if (CPropWndRec* pane = OpenSourcePane(view))
            pane->UpdatePhotometryDeviceValues();
        ToggleCameraSource(0);
        ToggleCameraSource(1);
        ToggleCameraSource(3);
        break;
    default:
        break;
    }
    EnablePropertyPanes();
    core::LogLine(__FILE__, __LINE__, "LED test mode %d stopped", mode);
}

// ---- fiber-window positioning ------------------------------------------------------------------------

void CMainFrame::StartFiberPositioning()
{
    // Set first, because the LED test commands refuse to start while this flag is set.
    m_testModes.fiberPositioning = true;
    SwitchPhotometryLedsOff();
    SetFpsPaneColor(GetStatusBar(), kFpsGreen);
    ShowTestModeInFrameRatePane();
    // All sources are suspended, not just the photometry ones, and resume only after every view
    // has its positioning arena and its camera is configured.
    for (int i = 0; i < kMaxVideoSources; ++i)
        SuspendSource(i);
    MainFrameAppValues& a = m_video->app;
    for (int view : PhotometryViews()) {
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        if (!p)
            continue;
        // The 465 and 410 nm views share one camera window; the 560 nm camera has its own.
        const int pair = view == View560Index() ? 1 : 0;
        // Held to the end of the loop body, so the positioning flag, the camera settings and the
        // new arena change as one step for the processor.
        QVX_ProcessorLock lock(*p);
        p->SetPositioning(true);
        int x = a.fiberWindow[pair][0], y = a.fiberWindow[pair][1];
        if (QVX_Camera* cam = m_video->sources ? m_video->sources->GetCamera(view) : nullptr) {
            // Without a kept window the rectangle starts where the camera's window lies now.
            if (!a.fiberWindowStored[pair]) {
                // Example: if pair 1 has no kept window and the 560 nm camera's window lies at
                // 120,80, the rectangle starts at 120,80. With a kept window the camera's present
                // offset is ignored.
                x = cam->GetRoiOffsetX();
                y = cam->GetRoiOffsetY();
            }
            // The flag has to be set before ConfigureVideoMode, which sets up the camera for the
            // whole picture.
            cam->SetPositioningMode(true);
            cam->ConfigureVideoMode();
        }
        p->CreateFiberPositionArena(x, y);
        p->GetFiberPositionArena()->ClearSelection();
    }
    DisablePropertyPanes();
    ResetPhotometryGraphs();
    for (int i = 0; i < kMaxVideoSources; ++i)
        ResumeSource(i);
    CND3DWnd* wnd = GetDisplayWindow();
    // The display part runs after the sources have resumed. A view whose video pane is closed is
    // skipped here, though its processor and camera are in positioning mode all the same.
    for (int view : PhotometryViews()) {
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        CVideoView* v = IsVideoPaneOpen(view) ? GetVideoView(view) : nullptr;
        if (!p || !v)
            continue;
        v->ResetSelection();
        ClearAndPresent(wnd, view);
        QVX_Arena* arena = nullptr;
        {
            QVX_ProcessorLock lock(*p);
            arena = p->GetFiberPositionArena();
            if (arena)
                arena->ClearSelection();
        }
        // From here the view works on the processor's positioning arena. The processor creates and
        // destroys that arena, so the target has to be taken back when positioning ends.
        v->SetFiberWindowTarget(arena);
        v->UpdateOverlay(arena);
    }
    core::LogLine(__FILE__, __LINE__, "Fiber window positioning started");
}

void CMainFrame::EndFiberPositioning()
{
    // No frame may be processed while the cameras change back and the positioning arenas are
    // destroyed.
    for (int i = 0; i < kMaxVideoSources; ++i)
        SuspendSource(i);
    m_testModes.fiberPositioning = false;
    MainFrameAppValues& a = m_video->app;
    for (int view : PhotometryViews()) {
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        if (!p)
            continue;
        QVX_ProcessorLock lock(*p);
        int x = 0, y = 0;
        // Must be asked before the arena that holds the rectangle is destroyed below. When it
        // returns false, the kept window and the camera's offset both stay as they were.
        const bool placed = p->GetFiberWindowOffset(x, y);
        p->SetPositioning(false);
        if (placed) {
            // The 410 nm view keeps its offset in its camera only; the pairs of the state are
            // the 465 nm camera's and the 560 nm camera's.
            if (view == View465Index()) {
                a.fiberWindow[0][0] = x;
                a.fiberWindow[0][1] = y;
                a.fiberWindowStored[0] = true;
            } else if (view == View560Index()) {
                a.fiberWindow[1][0] = x;
                a.fiberWindow[1][1] = y;
                a.fiberWindowStored[1] = true;
            }
        }
        if (QVX_Camera* cam = m_video->sources ? m_video->sources->GetCamera(view) : nullptr) {
            // The order matters: leave positioning, set the new offset, then configure. The last
            // step is needed even without a new offset, because the camera still has to give up
            // the whole picture.
            cam->SetPositioningMode(false);
            if (placed)
                cam->SetRoiOffset(x, y);
            cam->ConfigureVideoMode();
        }
        p->DestroyFiberPositionArena();
    }
    // Comes after the loop, when the offsets of all placed windows are in the application values.
    WriteAppState();
    EnablePropertyPanes();
    SetFpsPaneColor(GetStatusBar(), kFpsRed);
    CND3DWnd* wnd = GetDisplayWindow();
    for (int view : PhotometryViews()) {
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        CVideoView* v = IsVideoPaneOpen(view) ? GetVideoView(view) : nullptr;
        if (!p || !v)
            continue;
        v->ResetSelection();
        ClearAndPresent(wnd, view);
        // Detaches the view from the positioning arena; the overlay then goes back to the normal
        // arena, which may be null.
        v->SetFiberWindowTarget(nullptr);
        QVX_Arena* arena = nullptr;
        {
            QVX_ProcessorLock lock(*p);
            arena = p->GetArena();
            if (arena)
                arena->ClearSelection();
        }
        v->UpdateOverlay(arena);
    }
    // Here the sources resume only after the views show their normal arenas again, whereas
    // StartFiberPositioning resumes them before its display part.
    for (int i = 0; i < kMaxVideoSources; ++i)
        ResumeSource(i);
    // Logs both kept pairs whether or not they changed this time: the 465 nm window first, then
    // the 560 nm one.
    core::LogLine(__FILE__, __LINE__, "Fiber window positioning stopped: windows at %d,%d and %d,%d",
                  a.fiberWindow[0][0], a.fiberWindow[0][1], a.fiberWindow[1][0], a.fiberWindow[1][1]);
}
