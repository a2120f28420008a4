// CMainFrame, 3D calibration block: the frame paces a live multi-camera calibration of the
// calibration engine (CTavima). The start prepares the camera sources and arms window timer
// 104; every tick turns the engine's pending requests into snapshot requests on the processors
// of the cameras the engine names (their next frame goes to the engine's workers), shows the
// current step, and at the end restores the tracking mode and the overlays the start changed.
// The engine's workers reach the frame only through the host's queue and posted messages.
#include "vantor3/mainframe/mainfrm_calib3d.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdio>

#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/syncqueue.h"

// ---- the host: worker threads ----------------------------------------------------------------------

void CFrameCalibrationHost::Queue(Calib3DHostEvent event)
{
    const HWND window = window_.load();
    if (!window)
        return;
    bool post = false;
    {
        std::scoped_lock lock(mutex_);
        events_.push_back(std::move(event));
        post = !posted_;
        posted_ = true;
    }
    // One message carries every event queued until the frame drains the queue. A failed post
    // (the window is gone) leaves the flag set: nobody will drain this queue any more.
    if (post)
        PostMessageA(window, WM_CALIB3D_HOST, 0, 0);
}

std::deque<Calib3DHostEvent> CFrameCalibrationHost::TakeEvents()
{
    std::scoped_lock lock(mutex_);
    posted_ = false;
    return std::exchange(events_, {});
}

void CFrameCalibrationHost::PlaySoundFile(const std::string& path)
{
    Calib3DHostEvent e;
    e.kind = Calib3DHostEvent::Sound;
    e.text = path;
    Queue(std::move(e));
}

void CFrameCalibrationHost::Beep(int hz, int ms, int repeats, int pauseMs)
{
    Calib3DHostEvent e;
    e.kind = Calib3DHostEvent::Beep;
    e.values[0] = hz;
    e.values[1] = ms;
    e.values[2] = repeats;
    e.values[3] = pauseMs;
    Queue(std::move(e));
}

void CFrameCalibrationHost::ShowBoardQuality(int view, bool found, int cornersSeen, BoardBrightness brightness)
{
    Calib3DHostEvent e;
    e.kind = Calib3DHostEvent::BoardQuality;
    e.view = view;
    e.values[0] = found ? 1 : 0;
    e.values[1] = cornersSeen;
    e.values[2] = static_cast<int>(brightness);
    Queue(std::move(e));
}

void CFrameCalibrationHost::ShowLowAccuracy(int view)
{
    Calib3DHostEvent e;
    e.kind = Calib3DHostEvent::LowAccuracy;
    e.view = view;
    Queue(std::move(e));
}

void CFrameCalibrationHost::SetPromptFlags(int view, bool found, bool shown)
{
    Calib3DHostEvent e;
    e.kind = Calib3DHostEvent::PromptFlags;
    e.view = view;
    e.values[0] = found ? 1 : 0;
    e.values[1] = shown ? 1 : 0;
    Queue(std::move(e));
}

void CFrameCalibrationHost::ClearPromptShown(int view)
{
    Calib3DHostEvent e;
    e.kind = Calib3DHostEvent::PromptCleared;
    e.view = view;
    Queue(std::move(e));
}

void CFrameCalibrationHost::DrawChessboardCorners(int view, const std::vector<CalibPoint2f>& corners)
{
    Calib3DHostEvent e;
    e.kind = Calib3DHostEvent::Corners;
    e.view = view;
    e.corners = corners;
    Queue(std::move(e));
}

void CFrameCalibrationHost::RearmCalibrationTimer(int seconds)
{
    Calib3DHostEvent e;
    e.kind = Calib3DHostEvent::RearmTimer;
    e.values[0] = seconds;
    Queue(std::move(e));
}

void CFrameCalibrationHost::ShowWarning(const std::string& text)
{
    Calib3DHostEvent e;
    e.kind = Calib3DHostEvent::Warning;
    e.text = text;
    Queue(std::move(e));
}

// ---- helpers -------------------------------------------------------------------------------------------

namespace {

// The letter of a camera in the step texts: 'A' for view 0.
std::string CameraLetter(int view) { return std::string(1, static_cast<char>('A' + std::clamp(view, 0, 25))); }

bool IsCameraOn(int view)
{
    return view >= 0 && view < kMaxVideoSources && TheVideoConfig().cameraOn[static_cast<std::size_t>(view)];
}

int FirstCameraView()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsCameraOn(i))
            return i;
    return -1;
}

// Circles of radius 4 around each corner, drawn into the view's arena tile where its video tile
// shows that corner of the frame.
void DrawCornersOnTile(CND3DWnd& wnd, int view, const std::vector<CalibPoint2f>& corners)
{
    std::vector<std::array<float, 2>> points;
    points.reserve(corners.size());
    for (const CalibPoint2f& c : corners)
        points.push_back({c.x, c.y});
    constexpr DWORD kCornerColour = 0xFF00FF00;  // opaque green
    wnd.DrawSourceMarks(view, points, 4, kCornerColour);
}

// The prompt band: the top rows of the view's arena tile, where the prompt text goes.
constexpr int kPromptBandRows = 28;

// The prompt band of the view's arena tile is cleared and the text (if any) written centred
// near its top in opaque yellow (black would count as nothing drawn). Under the view's
// processor lock, as the corners are.
void DrawPromptOnTile(CND3DWnd* wnd, int view, const std::string& text)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!wnd || !wnd->IsReady() || !p)
        return;
    const int tw = wnd->GetTileWidth(), th = wnd->GetTileHeight();
    if (tw <= 0 || th <= 0)
        return;
    QVX_ProcessorLock lock(*p);
    BYTE* bits = nullptr;
    int pitch = 0;
    if (wnd->LockArenaTile(view, &bits, &pitch) != 0 || !bits)
        return;
    const int rows = std::min(kPromptBandRows, th);
    {
        QImage band(bits, tw, rows, pitch, QImage::Format_ARGB32);
        band.fill(Qt::transparent);
        if (!text.empty()) {
            QPainter painter(&band);
            QFont font = painter.font();
            font.setPixelSize(std::max(10, rows - 10));
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(QColor(255, 255, 0));
            painter.drawText(QRect(0, 2, tw, rows - 2), Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(text));
        }
    }
    wnd->UnlockArenaTile();
}

} // namespace

std::string BoardQualityPromptText(bool found, int cornersSeen, BoardBrightness brightness)
{
    if (found)
        return "Good";
    if (brightness == BoardBrightness::TooBright)
        return "Too bright";
    if (brightness == BoardBrightness::TooDark)
        return "Too dark";
    return cornersSeen > 0 ? "Cannot find all corners" : "Wrong or part board";
}

// ---- state and wiring ---------------------------------------------------------------------------------

MainFrameCalib3DState& CMainFrame::GetCalib3DState()
{
    if (!m_calib3d)
        m_calib3d = std::make_shared<MainFrameCalib3DState>();
    return *m_calib3d;
}

void CMainFrame::Set3DCalibrationPane(I3DCalibrationPane* pane) { GetCalib3DState().pane = pane; }

// A view's arena layer drawn anew (after a resize or a zone edit) has lost the calibration prompt
// written on its top band; the prompt the view still shows is written back.
void CMainFrame::ArenaLayerDrawn(int view)
{
    if (view < 0 || view >= CTavima::kViews)
        return;
    const std::string& text = GetCalib3DState().views[static_cast<std::size_t>(view)].promptText;
    if (!text.empty())
        DrawPromptOnTile(GetDisplayWindow(), view, text);
}

void CMainFrame::InstallCalib3DEngine()
{
    CTavima* engine = m_video ? m_video->tavima.get() : nullptr;
    if (!engine)
        return;
    // The host lives in this frame's state, which outlives the engine (ShutdownVideoSide).
    engine->SetHost(&GetCalib3DState().host);
}

void CMainFrame::AttachCalib3DSources()
{
    CTavima* engine = m_video ? m_video->tavima.get() : nullptr;
    if (!engine)
        return;
    GetCalib3DState().host.SetWindow(GetSafeHwnd());
    engine->SetNotifyWindow(GetSafeHwnd());
    if (m_video->metr3d)
        m_video->metr3d->notifyWindow = GetSafeHwnd();  // WM_USER+0x15 when its data are ready
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetCalibrationSnapshotSink(engine);
}

void CMainFrame::DetachCalib3DSources()
{
    if (!m_video || !m_video->tavima)
        return;
    if (GetSafeHwnd())
        KillTimer(kCalib3DTimerId);
    GetCalib3DState().timerArmed = false;
    GetCalib3DState().host.SetWindow(nullptr);
    m_video->tavima->SetNotifyWindow(nullptr);
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            p->SetCalibrationSnapshotSink(nullptr);
            p->ClearCalibrationSnapshotRequests();
        }
}

// ---- messages ---------------------------------------------------------------------------

bool CMainFrame::OnCalib3DMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (msg) {
    case WM_TIMER:
        if (wParam != kCalib3DTimerId)
            return false;
        Step3DCalibration();
        return true;
    case WM_CALIB3D_FINISHED:
        result = On3DCalibrationFinished(wParam, lParam);
        return true;
    case WM_CALIB3D_RECONSTRUCTION_READY:
        result = On3DReconstructionReady(wParam, lParam);
        return true;
    case WM_CALIB3D_HOST:
        break;
    default:
        return false;
    }
    // The host's queue: prompts, corners, sounds and timer changes the workers asked for.
    MainFrameCalib3DState& s = GetCalib3DState();
    CTavima* engine = m_video ? m_video->tavima.get() : nullptr;
    for (Calib3DHostEvent& e : s.host.TakeEvents()) {
        const bool hasView = e.view >= 0 && e.view < CTavima::kViews;
        Calib3DViewPrompt* view = hasView ? &s.views[static_cast<std::size_t>(e.view)] : nullptr;
        switch (e.kind) {
        case Calib3DHostEvent::Sound:
            s.host.PlayQueuedSound(e.text);
            ++s.soundsPlayed;
            break;
        case Calib3DHostEvent::Beep:
            s.host.PlayQueuedBeep(e.values[0], e.values[1], e.values[2], e.values[3]);
            ++s.soundsPlayed;
            break;
        case Calib3DHostEvent::BoardQuality:
            if (view) {
                view->quality = e.values[0];
                view->promptText =
                    BoardQualityPromptText(e.values[0] != 0, e.values[1], static_cast<BoardBrightness>(e.values[2]));
                DrawPromptOnTile(GetDisplayWindow(), e.view, view->promptText);
            }
            break;
        case Calib3DHostEvent::LowAccuracy:
            if (view) {
                view->lowAccuracy = true;
                view->promptText = "Low accuracy";
                DrawPromptOnTile(GetDisplayWindow(), e.view, view->promptText);
            }
            break;
        case Calib3DHostEvent::PromptFlags:
            if (view) {
                view->boardFound = e.values[0] != 0;
                view->promptShown = e.values[1] != 0;
            }
            break;
        case Calib3DHostEvent::PromptCleared:
            if (view) {
                view->promptShown = false;
                view->quality = -1;
                view->lowAccuracy = false;
                if (!view->promptText.empty()) {
                    view->promptText.clear();
                    DrawPromptOnTile(GetDisplayWindow(), e.view, std::string());
                }
            }
            break;
        case Calib3DHostEvent::Corners:
            if (view) {
                view->corners = std::move(e.corners);
                CND3DWnd* wnd = GetDisplayWindow();
                QVX_SourceProcessor* p = GetSourceProcessor(e.view);
                if (wnd && wnd->IsReady() && p) {
                    QVX_ProcessorLock lock(*p);
                    DrawCornersOnTile(*wnd, e.view, view->corners);
                }
            }
            break;
        case Calib3DHostEvent::RearmTimer:
            // Only a running calibration paces itself; a late request after the end is dropped.
            if (engine && engine->IsCalibrationRunning() && GetSafeHwnd()) {
                s.timerMs = static_cast<UINT>(std::max(e.values[0], 0)) * 1000u;
                s.timerArmed = SetTimer(kCalib3DTimerId, s.timerMs) != 0;
            }
            break;
        case Calib3DHostEvent::Warning:
            ShowWarning(e.text);
            break;
        }
    }
    return true;
}

// ---- start, steps and end ------------------------------------------------------------------------------

void CMainFrame::Start3DCalibration() { On3DCalibrationStarted(); }

void CMainFrame::On3DCalibrationStarted()
{
    CTavima* engine = m_video ? m_video->tavima.get() : nullptr;
    if (!engine || engine->IsCalibrationRunning())
        return;
    MainFrameCalib3DState& s = GetCalib3DState();
    // Without a camera the engine would wait for snapshots that never come; with a camera whose
    // frames do not have the calibration's size every snapshot would be refused.
    const int first = FirstCameraView();
    if (!TheVideoConfig().IsCameras() || first < 0) {
        LogVideo(__LINE__, nullptr, "3D calibration not started: no camera is active");
        ShowWarning("Cannot start 3D calibration: no camera is active.");
        return;
    }
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (IsCameraOn(i) && (m_video->frameWidth[k] != engine->imageWidth || m_video->frameHeight[k] != engine->imageHeight)) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "Cannot start 3D calibration: camera %d gives %d x %d frames, the calibration expects %d x %d.",
                          i + 1, m_video->frameWidth[k], m_video->frameHeight[k], engine->imageWidth, engine->imageHeight);
            LogVideo(__LINE__, nullptr, "%s", text);
            ShowWarning(text);
            return;
        }
    }

    LogVideo(__LINE__, "C202", "3D calibration started");
    if (s.pane)
        s.pane->DisableItems();
    // Tracking is off while the boards are shown; the mode comes back at the end. No mode
    // stores 0, so the end never restores the mode of an earlier calibration.
    engine->SetSavedTrackingMode(0);
    if (CTrackModeController* run = m_video->trackMode.get(); run && run->GetMode() != 0) {
        engine->SetSavedTrackingMode(run->GetMode());
        run->SetMode(0);
    }
    CND3DWnd* wnd = GetDisplayWindow();
    const bool display = wnd && wnd->IsReady();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p || !IsCameraOn(i))
            continue;
        if (CVideoView* view = GetVideoView(i))
            view->UpdateOverlay(p->GetArena());
        QVX_ProcessorLock lock(*p);
        if (display)
            wnd->ClearOverlayLayers(i);
        engine->SetSavedFileNameVisible(i, p->IsFilenameVisible());
        engine->SetSavedTimecodeVisible(i, p->IsTimecodeVisible());
        p->SetFilenameVisible(false);
        p->SetTimecodeVisible(false);
        p->ClearCalibrationSnapshotRequests();
    }
    if (display) {
        QVX_ProcessorLock lock(*GetSourceProcessor(first));
        wnd->RenderAndPresent(1);
    }
    s.views = {};
    s.stageCamera = -1;
    s.stageSnapshots = 0;
    s.status.clear();
    s.runHasOwnFile = engine->calibrationStream != nullptr;
    engine->StartCalibration();
    // The user gets ready before the first board is taken.
    if (s.startWaitMs > 0)
        Sleep(s.startWaitMs);
    s.timerMs = static_cast<UINT>(std::max(engine->GetReferenceFrameDelay(), 0)) * 1000u;
    s.timerArmed = SetTimer(kCalib3DTimerId, s.timerMs) != 0;
}

namespace {

// The step text of a request, with the counters the engine holds for it.
std::string StepText(const CTavima& engine, int kind, int cameraSnapshot)
{
    char text[64] = "";
    const int a = engine.GetCameraA(), b = engine.GetCameraB();
    switch (kind) {
    case kSnapshotReference:
        return "R00";
    case kSnapshotMainReference:
        return "Main reference";
    case kSnapshotPairReference:
        std::snprintf(text, sizeof text, "%s - %s", (CameraLetter(a) + "R").c_str(), (CameraLetter(b) + "R").c_str());
        break;
    case kSnapshotCamera:
        std::snprintf(text, sizeof text, "%s%02d", CameraLetter(engine.GetCurrentCamera()).c_str(), cameraSnapshot + 1);
        break;
    case kSnapshotPairwise: {
        const int n = engine.GetGoodCount(), t = engine.GetTrialCount();
        std::snprintf(text, sizeof text, "%s%02d - %s%02d (%02d)", CameraLetter(a).c_str(), n + 1, CameraLetter(b).c_str(),
                      n + 1, t + 1);
        break;
    }
    default:
        break;
    }
    return text;
}

} // namespace

void CMainFrame::Step3DCalibration()
{
    CTavima* engine = m_video ? m_video->tavima.get() : nullptr;
    if (!engine)
        return;
    MainFrameCalib3DState& s = GetCalib3DState();
    auto show = [&](const std::string& text) {
        s.status = text;
        if (s.pane && s.pane->GetCalibrationStatus() != text)
            s.pane->SetCalibrationStatus(text);
    };
    if (engine->IsCalibrationRunning()) {
        CalibSnapshotRequest request;
        while (engine->TakeSnapshotRequest(request)) {
            switch (request.kind) {
            case kSnapshotPairReference:
                // The views are cleared once, when the first pair of the chain is asked for.
                if (engine->GetTrialCount() == 0 && engine->stageStart.exchange(false))
                    if (CND3DWnd* wnd = GetDisplayWindow(); wnd && wnd->IsReady()) {
                        QVX_SourceProcessor* p0 = GetSourceProcessor(0);
                        for (int i = 0; i < kMaxVideoSources; ++i)
                            wnd->ClearAllLayers(i);
                        if (p0) {
                            QVX_ProcessorLock lock(*p0);
                            wnd->RenderAndPresent(1);
                        }
                    }
                break;
            case kSnapshotCamera: {
                // Snapshots of the single-camera stage are numbered per camera from 0.
                const int c = engine->GetCurrentCamera();
                if (c != s.stageCamera) {
                    s.stageCamera = c;
                    s.stageSnapshots = 0;
                } else {
                    ++s.stageSnapshots;
                }
                if (s.stageSnapshots == 0) {
                    if (c == FirstCameraView()) {
                        s.timerMs = static_cast<UINT>(std::max(engine->GetSnapshotInterval(), 0)) * 1000u;
                        s.timerArmed = SetTimer(kCalib3DTimerId, s.timerMs) != 0;
                    }
                    engine->stageStart = false;
                }
                break;
            }
            case kSnapshotPairwise:
                if (engine->GetGoodCount() == 0)
                    engine->stageStart = false;
                break;
            default:
                break;
            }
            show(StepText(*engine, request.kind, s.stageSnapshots));
            // A camera that is off gets no request, whatever the engine names.
            for (int v : request.views)
                if (IsCameraOn(v))
                    if (QVX_SourceProcessor* p = GetSourceProcessor(v))
                        p->RequestCalibrationSnapshot(request.kind);
        }
    }
    // Every camera is calibrated: the views show their overlays again unless the pairwise
    // stage follows on one side only, and the first camera's processor gets the compute request.
    if (engine->cameraStageDone.exchange(false)) {
        if (!(engine->IsPairwiseCalibration() && !engine->HasOppositeSideCamera()))
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && IsCameraOn(i))
                    if (CVideoView* view = GetVideoView(i))
                        view->UpdateOverlay(p->GetArena());
        if (QVX_SourceProcessor* p = GetSourceProcessor(FirstCameraView()))
            p->RequestCalibrationSnapshot(kSnapshotCompute);
    }
    if (engine->IsCalibrationRunning())
        return;
    if (engine->finished.exchange(false)) {
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && IsCameraOn(i))
                if (CVideoView* view = GetVideoView(i))
                    view->UpdateOverlay(p->GetArena());
        End3DCalibration();
    } else if (engine->interruptRequest.exchange(false)) {
        Discard3DCalibrationFile();
        if (s.pane) {
            s.pane->EnableItems();
            s.pane->RefreshAll();
        }
        End3DCalibration();
        LogVideo(__LINE__, "C205", "3D calibration interrupted and not ready");
    }
    // Otherwise the engine is between its run flag and its finished flag: the next tick ends
    // the run. The timer stops only in End3DCalibration.
}

void CMainFrame::Stop3DCalibration()
{
    CTavima* engine = m_video ? m_video->tavima.get() : nullptr;
    if (!engine || !engine->IsCalibrationRunning())
        return;
    {
        // Under the engine's locks no worker is inside a work: none raises a request again.
        CTavima::CalibrationLock lock(*engine);
        engine->SetCalibrationRunning(false);
        engine->interruptRequest = true;
    }
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->ClearCalibrationSnapshotRequests();
    // The interruption is handled now, not on the next tick: the pane shows the end at once.
    Step3DCalibration();
}

void CMainFrame::End3DCalibration()
{
    CTavima* engine = m_video ? m_video->tavima.get() : nullptr;
    if (!engine)
        return;
    MainFrameCalib3DState& s = GetCalib3DState();
    {
        CTavima::CalibrationLock lock(*engine);
        engine->running = false;
        engine->stageStart = false;
        for (std::atomic<bool>* flag :
             {&engine->referenceStage, &engine->referenceRequest, &engine->chainStage, &engine->pairRequest,
              &engine->chainFirstRequest, &engine->nextPairRequest, &engine->cameraStage, &engine->cameraRequest,
              &engine->pairwiseStage, &engine->pairwiseRequest, &engine->pairwiseNextPairRequest, &engine->finished,
              &engine->cameraStageDone})
            flag->store(false);
    }
    if (GetSafeHwnd())
        KillTimer(kCalib3DTimerId);
    s.timerArmed = false;
    if (s.pane)
        s.pane->EnableItems();
    if (CTrackModeController* run = m_video->trackMode.get(); run && engine->GetSavedTrackingMode() != 0)
        run->SetMode(engine->GetSavedTrackingMode());
    CND3DWnd* wnd = GetDisplayWindow();
    const bool display = wnd && wnd->IsReady();
    QVX_SourceProcessor* presenter = nullptr;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        p->ClearCalibrationSnapshotRequests();
        if (!IsCameraOn(i))
            continue;
        presenter = presenter ? presenter : p;
        if (CVideoView* view = GetVideoView(i))
            view->UpdateOverlay(p->GetArena());
        QVX_ProcessorLock lock(*p);
        if (display) {
            wnd->ClearTrackLayers(i);
            wnd->RenderAndPresent(1);
        }
        p->SetFilenameVisible(engine->GetSavedFileNameVisible(i));
        p->SetTimecodeVisible(engine->GetSavedTimecodeVisible(i));
    }
    if (display && presenter) {
        QVX_ProcessorLock lock(*presenter);
        wnd->RenderAndPresent(1);
    }
    ResetSyncDataEvents();
}

// ---- results -------------------------------------------------------------------------------------------

LRESULT CMainFrame::On3DCalibrationFinished(WPARAM wParam, LPARAM /*lParam*/)
{
    CTavima* engine = m_video ? m_video->tavima.get() : nullptr;
    MainFrameCalib3DState& s = GetCalib3DState();
    if (engine && wParam == 1) {
        engine->SetCalibrated(true);
        if (engine->IsPairwiseCalibration())
            engine->SetHasPairwiseCalibration(engine->HasAnyPairMatrix());
        if (s.pane) {
            s.pane->EnableItems();
            s.pane->RefreshAll();
        }
        LogVideo(__LINE__, "C203", "3D calibration finished successfully");
    } else if (engine && wParam == 2) {
        // The logger's text and the capture log's differ by a typo of the capture log.
        NorvLog& log = TheNorvLog();
        log.SetLocation("mainfrm", __LINE__, 0);
        log.LogCode("C218", "%s", "3D calibration failed: there are cameras without reference frame");
        m_video->captureLog.Printf("C218", "%s", "3D calibration falied: there are cameras without reference frame");
        const std::string text = "C218 3D calibration failed: there are cameras without reference frame";
        if (CVantorApp* app = GetVantorApp())
            app->Prompts().ShowWarning(app->GetMessageTitle(), text);
        else
            StderrPrompts().ShowWarning(AppDisplayName(), text);
        Cleanup3DCalibrationFailure();
    }
    ResetSyncDataEvents();
    return 0;
}

LRESULT CMainFrame::On3DReconstructionReady(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (CGLView* view = GetGLView(); view && view->GetSafeHwnd()) {
        view->SetLiveSceneValid(true);
        view->RebuildScene();
    }
    return 0;
}

void CMainFrame::Cleanup3DCalibrationFailure()
{
    Discard3DCalibrationFile();
    MainFrameCalib3DState& s = GetCalib3DState();
    if (s.pane) {
        s.pane->EnableItems();
        s.pane->RefreshAll();
    }
}

void CMainFrame::Discard3DCalibrationFile()
{
    CTavima* engine = m_video ? m_video->tavima.get() : nullptr;
    if (!engine)
        return;
    // The workers write the file under the engine's locks. An unfinished file is only its
    // temporary one: deleting it keeps the calibration already on disk.
    CTavima::CalibrationLock lock(*engine);
    engine->CloseCalibrationFile();
    if (std::exchange(GetCalib3DState().runHasOwnFile, false))
        engine->DeleteCalibrationFile();
}
