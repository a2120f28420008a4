#include "vantor3/mainframe/mainfrm_sources.h"

#include "vantor3/devices/camera.h"

#include <algorithm>
#include "vantor3/devices/trigbox.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/display/renderthread.h"
#include "vantor3/mainframe/mainfrm_triglines.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/recorderadapter.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/settings/settingsrecordbuilder.h"

struct CVideoSourceSet::Install {
    QVX_ProcessorTrackers trackers;
    std::unique_ptr<QVX_Camera> camera;
    std::unique_ptr<QVX_CameraFrameThread> cameraThread;
};

CVideoSourceSet::CVideoSourceSet() = default;

CVideoSourceSet::~CVideoSourceSet() { Shutdown(); }

void CVideoSourceSet::CreateSources(HWND notifyWnd, const std::array<int, kSources>& widths,
                                    const std::array<int, kSources>& heights)
{
    for (int i = 0; i < kSources; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        QVX_Source* source = CreateSource(i);
        if (!source)
            continue;
        QVX_SourceProcessor* p = source->CreateProcessor(notifyWnd, nullptr, widths[k], heights[k], i);
        if (!p)
            continue;
        auto install = std::make_unique<Install>();
        install->trackers.drawing.SetViewIndex(i);
        install->trackers.drawing.display = m_display.GetWindow();
        p->SetTrackerHooks(&install->trackers);
        install->trackers.AttachTo(*p);
        p->CreateRecorder(notifyWnd, &TheRecordingSettingsBuilder());
        p->SetDisplay(&m_display);
        if (m_lines)
            p->SetOutputPort(m_lines.get());
        m_display.SetViewSize(i, widths[k], heights[k]);
        m_installs[k] = std::move(install);
    }
    QVX_SetCameraHost(&m_host);
    m_created = true;
}

void CVideoSourceSet::InstallEventLines(QVX_TrigBox* box)
{
    if (!box || !box->IsOpen() || m_lines)
        return;
    m_lines = std::make_unique<CTrigBoxEventLines>(*box);
    for (int i = 0; i < kSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            p->SetOutputPort(m_lines.get());
        }
    {
        std::scoped_lock lock(GlobalEventLists().GetLock());
        GlobalEventLists().SetOutputPort(m_lines.get());
    }
    SetEventOutputLines(m_lines.get());
    SetInputLineReader(m_lines.get());
}

bool CVideoSourceSet::StartThreads()
{
    bool ok = true;
    if (!m_playback) {
        auto playback = std::make_unique<QVX_FilePlaybackThreads>();
        ok = playback->Start() && ok;
        std::scoped_lock lock(m_playbackLock);
        m_playback = std::move(playback);
    }
    if (!m_render) {
        m_render = std::make_unique<CRenderThread>(m_display);
        ok = m_render->Start() && ok;
    }
    return ok;
}

void CVideoSourceSet::StopThreads()
{
    for (int i = 0; i < kSources; ++i)
        if (m_installs[static_cast<std::size_t>(i)])
            ReleaseCamera(i);
    std::unique_ptr<QVX_FilePlaybackThreads> playback;
    {
        std::scoped_lock lock(m_playbackLock);
        playback = std::move(m_playback);
    }
    if (playback)
        playback->Stop();
    if (m_render) {
        m_render->Stop();
        m_render.reset();
    }
}

bool CVideoSourceSet::ActivateCamera(int view, bool virtualCamera)
{
    if (view < 0 || view >= kSources || !m_installs[static_cast<std::size_t>(view)])
        return false;
    Install& in = *m_installs[static_cast<std::size_t>(view)];
    ReleaseCamera(view);
    auto camera = std::make_unique<QVX_Camera>();
    camera->SetCameraIndex(view);
    camera->SetSystemType(SourceEdition().GetSystemType());
    const bool connected = virtualCamera ? camera->ConnectVirtual() : camera->Connect();
    if (!connected)
        return false;
    in.camera = std::move(camera);
    m_host.SetCamera(view, in.camera.get());
    m_host.SetViewSuspended(view, false);
    if (!virtualCamera) {
        // Only a photometry edition has the trigger box that paces its cameras (it refuses to
        // start cameras without one); every other edition's cameras run on their own clock.
        if (SourceEdition().IsPhotometrySystem())
            in.camera->ConfigureTrigger();
        else
            in.camera->ConfigureFreeRun();
        in.camera->ApplyStartSettings();
        if (const std::size_t k = static_cast<std::size_t>(view); m_hasFiberWindow[k])
            in.camera->SetRoiOffset(m_fiberWindow[k][0], m_fiberWindow[k][1]);
        in.camera->ConfigureVideoMode();
    }
    if (const int fps = StartFrameRateOf(view); fps > 0)
        SetCameraFrameRate(view, fps);
    else if (virtualCamera)
        RetimeSplitChannelView();
    in.cameraThread = std::make_unique<QVX_CameraFrameThread>(view);
    in.cameraThread->Start();
    if (!virtualCamera)
        in.camera->StartCapture();
    return true;
}

void CVideoSourceSet::SetFiberWindowOffset(int view, int x, int y)
{
    if (view < 0 || view >= kSources)
        return;
    const std::size_t k = static_cast<std::size_t>(view);
    m_hasFiberWindow[k] = true;
    m_fiberWindow[k] = {x, y};
}

int CVideoSourceSet::StartFrameRateOf(int view)
{
    const CVantorEdition& ed = SourceEdition();
    if (IsBehavioralSource(view) || ed.IsTriggerBoxPhotometry())
        return 30;
    if (ed.IsThreeWavelengthPhotometry() && (view == View465Index() || view == View560Index()))
        return 15;
    if (ed.IsTwoWavelengthPhotometry() && view == View465Index())
        return 15;
    return 0;
}

bool CVideoSourceSet::SetCameraFrameRate(int view, int fps)
{
    QVX_Camera* camera = GetCamera(view);
    QVX_Source* source = GetSource(view);
    QVX_SourceProcessor* p = source ? source->GetProcessor() : nullptr;
    if (!camera || !p || fps < 1 || p->IsRecordStarted())
        return false;
    // The split-channel (410 nm) view has no rate of its own: whatever rate a settings file or
    // the Global Config pane gives it, it follows the 465 nm camera whose frames it shows.
    if (view == View410Index() && GetCamera(View465Index())) {
        RetimeSplitChannelView();
        return true;
    }
    // A settings file's header and the Global Config pane give every source the behaviour rate;
    // the fiber cameras that the box paces at 15 frames per second keep 15 for a rate of 30, as
    // a store's view record does, so that their recorders and AVIs keep the real rate.
    if (fps == 30 && StartFrameRateOf(view) == 15)
        fps = 15;
    if (camera->GetMaxFrameRate() > 0)
        fps = std::min(fps, camera->GetMaxFrameRate());
    camera->SetFrameRate(fps);
    RetimeProcessor(*p, fps);
    if (view == View465Index())
        RetimeSplitChannelView();
    return true;
}

void CVideoSourceSet::RetimeProcessor(QVX_SourceProcessor& p, int fps)
{
    p.SetFrameRate(fps);
    // The recorder expects a frame every 1/fps seconds: at another rate it would count each
    // frame of a slower camera as one missed, and its AVI would play at the wrong speed.
    p.SetRecordingFrameRate(fps);
    if (CVideoRecorder* r = p.GetVideoRecorder())
        r->SetWriterFrameRate(fps);
}

void CVideoSourceSet::RetimeSplitChannelView()
{
    // The split-channel (410 nm) view is given every other frame of the 465 nm camera, so it
    // runs at that camera's rate; its virtual camera has no rate of its own.
    const int split = View410Index();
    QVX_Source* fiber = GetSource(View465Index());
    QVX_Source* source = GetSource(split);
    if (split < 0 || !fiber || !source || !GetCamera(View465Index()) || !GetCamera(split))
        return;
    QVX_SourceProcessor* from = fiber->GetProcessor();
    QVX_SourceProcessor* p = source->GetProcessor();
    if (!from || !p || p->IsRecordStarted() || from->GetCameraFrameRate() < 1)
        return;
    RetimeProcessor(*p, from->GetCameraFrameRate());
}

bool CVideoSourceSet::IsCameraConnected(int view) const
{
    QVX_Camera* c = GetCamera(view);
    return c != nullptr && (c->HasSdkCamera() || c->IsVirtualGrasshopper3());
}

void CVideoSourceSet::StartCamera(int view)
{
    if (QVX_Camera* c = GetCamera(view); c && c->HasSdkCamera())
        c->StartCapture();
}

void CVideoSourceSet::StopCamera(int view)
{
    if (QVX_Camera* c = GetCamera(view); c && c->HasSdkCamera())
        c->StopCapture();
}

void CVideoSourceSet::ReleaseCamera(int view)
{
    if (view < 0 || view >= kSources || !m_installs[static_cast<std::size_t>(view)])
        return;
    Install& in = *m_installs[static_cast<std::size_t>(view)];
    if (in.camera)
        in.camera->StopCapture();
    // No image callback reaches the view once it has no camera in the host.
    m_host.SetCamera(view, nullptr);
    if (in.cameraThread) {
        in.cameraThread->Stop();
        in.cameraThread.reset();
    }
    if (in.camera) {
        in.camera->Release();
        in.camera.reset();
    }
}

QVX_Camera* CVideoSourceSet::GetCamera(int view) const
{
    if (view < 0 || view >= kSources || !m_installs[static_cast<std::size_t>(view)])
        return nullptr;
    return m_installs[static_cast<std::size_t>(view)]->camera.get();
}

QVX_ProcessorTrackers* CVideoSourceSet::GetTrackers(int view) const
{
    if (view < 0 || view >= kSources || !m_installs[static_cast<std::size_t>(view)])
        return nullptr;
    return &m_installs[static_cast<std::size_t>(view)]->trackers;
}

void CVideoSourceSet::RewindFile(int view) { SeekFile(view, 0); }

void CVideoSourceSet::MarkPlaybackDone(int view)
{
    if (m_playback && m_playback->IsRunning())
        m_playback->MarkViewDone(view);
}

void CVideoSourceSet::SeekFile(int view, int frame)
{
    if (view >= 0 && view < kSources) {
        m_nextFrame[static_cast<std::size_t>(view)] = std::max(0, frame);
        m_unhanded[static_cast<std::size_t>(view)] = std::max(0, frame);
        m_fraction[static_cast<std::size_t>(view)] = 0.0;
        m_steps[static_cast<std::size_t>(view)] = PlaybackStep{};
        m_timeKnown = false;
    }
}

int CVideoSourceSet::GetNextFrame(int view) const
{
    return view >= 0 && view < kSources ? m_nextFrame[static_cast<std::size_t>(view)].load() : 0;
}

int CVideoSourceSet::PlaybackStepFrames(double& fraction, double framesPerTick)
{
    const double ahead = std::max(1.0, framesPerTick) + fraction;
    const int whole = std::max(1, static_cast<int>(ahead));
    fraction = ahead - whole;
    return whole;
}

CVideoSourceSet::PlaybackTickResult CVideoSourceSet::PlaybackTick(bool advance, double framesPerTick, double tickSeconds)
{
    framesPerTick = std::max(1.0, framesPerTick);
    const bool timed = tickSeconds > 0.0;
    PlaybackTickResult result;
    std::scoped_lock lock(m_playbackLock);
    if (!m_playback || !m_playback->IsRunning())
        return result;
    const VideoConfigState& config = TheVideoConfig();
    if (!config.IsFiles())
        return result;
    std::array<QVX_SourceProcessor*, kSources> open{};
    for (int v = 0; v < kSources; ++v) {
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        if (p && config.fileOn[static_cast<std::size_t>(v)] && p->IsFileSource() && p->IsVideoFileOpen() &&
            p->GetFileFrameCount() > 0)
            open[static_cast<std::size_t>(v)] = p;
    }
    if (timed && advance && !m_timeKnown.load()) {
        // After a seek the playback time is that of the next frame of the file of the highest
        // rate (the one whose frame numbers the position counts); the others stand at their
        // frame of that time.
        int reference = -1;
        double rate = 0.0;
        for (int v = 0; v < kSources; ++v)
            if (QVX_SourceProcessor* p = open[static_cast<std::size_t>(v)];
                p && m_nextFrame[static_cast<std::size_t>(v)].load() < p->GetFileFrameCount() && p->GetFileFrameRate() > rate) {
                reference = v;
                rate = p->GetFileFrameRate();
            }
        if (reference >= 0) {
            m_playTime = open[static_cast<std::size_t>(reference)]->GetFileFrameTime(
                m_nextFrame[static_cast<std::size_t>(reference)].load());
            m_timeKnown = true;
        }
    }
    HANDLE global = m_playback->GetFrameEvent();
    ResetEvent(global);
    for (int v = 0; v < kSources; ++v) {
        QVX_SourceProcessor* p = open[static_cast<std::size_t>(v)];
        if (!p)
            continue;
        const int count = p->GetFileFrameCount();
        ++result.openSources;
        std::atomic<int>& next = m_nextFrame[static_cast<std::size_t>(v)];
        // A retrack after a tracker setting changed asks for the frame on show to be processed
        // again. Only while the files stand still: while they play, the next frame carries the
        // new settings, and taking a frame twice would record it and send it twice.
        const bool stale = p->TakeShownFrameStale();
        const bool again = stale && !advance && next.load() > 0;
        int shown = std::min(again ? next.load() - 1 : next.load(), count - 1);
        // A view moves on only when the frames of its last step have been taken (each processed,
        // or skipped by the processor), so no frame of a file is passed over; a frame that cannot
        // be read holds the view for at most kStuckTicks ticks.
        const int handled = p->GetFramesProcessed() + p->GetFramesSkipped();
        PlaybackStep& step = m_steps[static_cast<std::size_t>(v)];
        if (next.load() >= count && !again) {
            // The last frame stays shown; the view is at its end once that frame was taken.
            if (step.pending && handled < step.handledAtSignal + step.frames && ++step.waitedTicks < kStuckTicks)
                continue;
            step.pending = false;
            ++result.sourcesAtEnd;
            continue;
        }
        if (!advance && !again)
            continue;
        if (step.pending && handled < step.handledAtSignal + step.frames && ++step.waitedTicks < kStuckTicks)
            continue;
        if (timed && !again) {
            // The frame recorded at the playback time; a file whose next frame lies later waits
            // for its time.
            const int at = std::min(p->GetFileFrameIndexAt(m_playTime), count - 1);
            if (at < next.load())
                continue;
            shown = at;
        }
        std::atomic<int>& unhanded = m_unhanded[static_cast<std::size_t>(v)];
        const int first = again ? shown : std::min(unhanded.load(), shown);
        if (again)
            p->SetShownFrameIndex(shown);
        else
            p->SetShownFrameRange(first, shown);
        // A step past the end lands on the last frame, which is shown before the end counts.
        if (!again) {
            unhanded = shown + 1;
            if (timed) {
                next = shown + 1;
            } else {
                const int frames = PlaybackStepFrames(m_fraction[static_cast<std::size_t>(v)], framesPerTick);
                next = shown >= count - 1 ? count : std::min(shown + frames, count - 1);
            }
        }
        step.pending = true;
        step.handledAtSignal = handled;
        step.frames = shown - first + 1;
        step.waitedTicks = 0;
        result.shownFrame = std::max(result.shownFrame, shown);
        SetEvent(m_playback->GetViewEvent(v));
    }
    if (timed && advance && m_timeKnown.load())
        m_playTime += tickSeconds;
    SetEvent(global);
    return result;
}

int CVideoSourceSet::GetPlaybackFramesProcessed() const { return m_playback ? m_playback->GetFramesProcessed() : 0; }

void CVideoSourceSet::SetDisplayWindow(CND3DWnd* window)
{
    // The render thread reads the window before it takes its processor lock: it is stopped while
    // the window changes and started again afterwards.
    const bool rendering = m_render != nullptr;
    if (rendering) {
        m_render->Stop();
        m_render.reset();
    }
    // Every processor's lock in view order: no frame thread is inside a hand-off or a tile copy
    // while the window changes.
    std::array<QVX_SourceProcessor*, kSources> locked{};
    for (int i = 0; i < kSources; ++i)
        if ((locked[static_cast<std::size_t>(i)] = GetSourceProcessor(i)))
            locked[static_cast<std::size_t>(i)]->Lock();
    m_display.SetWindow(window);
    for (int i = 0; i < kSources; ++i)
        if (auto& in = m_installs[static_cast<std::size_t>(i)])
            in->trackers.drawing.display = window;
    QVX_SourceProcessor* first = GetSourceProcessor(0);
    m_display.SetRenderLock(window && first ? &first->GetLock() : nullptr);
    for (int i = kSources - 1; i >= 0; --i)
        if (locked[static_cast<std::size_t>(i)])
            locked[static_cast<std::size_t>(i)]->Unlock();
    if (rendering) {
        m_render = std::make_unique<CRenderThread>(m_display);
        m_render->Start();
    }
}

void CVideoSourceSet::Shutdown()
{
    StopThreads();
    if (m_created) {
        SetDisplayWindow(nullptr);
        QVX_SetCameraHost(nullptr);
    }
    if (m_lines) {
        SetEventOutputLines(nullptr);
        SetInputLineReader(nullptr);
        {
            std::scoped_lock lock(GlobalEventLists().GetLock());
            GlobalEventLists().SetOutputPort(nullptr);
        }
    }
    if (m_created) {
        for (int i = 0; i < kSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                QVX_ProcessorLock lock(*p);
                p->SetDisplay(nullptr);
                p->SetTrackerHooks(nullptr);
                p->SetOutputPort(nullptr);
            }
        DestroyAllSources();
        m_created = false;
    }
    for (auto& in : m_installs)
        in.reset();
    m_lines.reset();
}
