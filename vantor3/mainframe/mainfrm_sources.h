// CVideoSourceSet: what the main frame installs around its eight video sources and the threads
// that move their frames.
//
// Per source (slot = view number): the QVX_Source with its processor (notify and recorder notify
// window = the frame), the processor's trackers (QVX_ProcessorTrackers behind its tracker
// hooks), its recorder (a CVideoRecorder in its adapter, made by the processor), the display
// hand-off onto the view's tiles, the events' output port (the trigger box's lines, when a box is
// open) and, for a camera source, its camera wrapper and camera-frame thread. A file source's
// video file is the processor's own (QVX_SourceProcessor::OpenVideoFile).
//
// Threads: the camera layer's image threads (through the camera host), one camera-frame thread
// per running camera ("cam<n>-frames"), the file-playback threads ("file<n>-play", lock-step),
// the render thread ("display-rend") and the recorders' writer threads. Shutdown stops them in
// this order: cameras' capture, camera-frame threads, playback threads, render thread; then the
// display goes from every processor and the sources are destroyed (their recorders with them).
//
// Everything here runs on the user-interface thread except PlaybackTick (the media timer's
// thread, under the media-timer lock; it takes no processor lock, only sets the shown frame,
// which the processor guards itself).
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "platform/win/window.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/mainfrm_display.h"
#include "vantor3/processing/camerahost.h"
#include "vantor3/processing/framethreads.h"

class CND3DWnd;
class CRenderThread;
class CTrigBoxEventLines;
class QVX_Camera;
class QVX_ProcessorTrackers;
class QVX_SourceProcessor;
class QVX_TrigBox;

class CVideoSourceSet {
public:
    static constexpr int kSources = kMaxVideoSources;

    CVideoSourceSet();
    ~CVideoSourceSet();
    CVideoSourceSet(const CVideoSourceSet&) = delete;
    CVideoSourceSet& operator=(const CVideoSourceSet&) = delete;

    // Makes the eight sources with their processors at the given frame sizes and installs the
    // per-source parts (trackers, recorder, display hand-off) and the camera host.
    void CreateSources(HWND notifyWnd, const std::array<int, kSources>& widths,
                       const std::array<int, kSources>& heights);
    bool HasSources() const { return m_created; }

    // The events' lines over an open trigger box (null or closed: none).
    void InstallEventLines(QVX_TrigBox* box);
    bool HasEventLines() const { return m_lines != nullptr; }

    // ---- threads ----
    // The file-playback threads and the render thread; false when one could not be started.
    bool StartThreads();
    // Stops every thread this set started (cameras first). Safe to call more than once.
    void StopThreads();

    // ---- cameras (view = camera list index) ----
    // Connects the view's camera (or the virtual split-channel camera), configures it, starts
    // its capture and its camera-frame thread. False when it does not connect.
    bool ActivateCamera(int view, bool virtualCamera);
    bool IsCameraConnected(int view) const;
    // The view's camera takes `fps`, held to the camera's maximum, and the processor and its
    // recorder are re-timed to it. False without a camera or while the view records.
    bool SetCameraFrameRate(int view, int fps);
    // The rate a view's camera starts with: 30 for the behaviour view and in the trigger-box
    // photometry edition, 15 for the 465 nm and 560 nm views of the three-wavelength edition and
    // the 465 nm view of the two-wavelength edition; 0 where the camera keeps its own rate.
    static int StartFrameRateOf(int view);
    // Capture of a connected camera; the camera-frame thread keeps running meanwhile.
    void StartCamera(int view);
    void StopCamera(int view);
    // Stops the capture and the thread and releases the camera.
    void ReleaseCamera(int view);
    QVX_Camera* GetCamera(int view) const;
    // The fiber window a photometry camera of view takes when it connects (the offsets kept
    // with the application state); without one the camera keeps its own.
    void SetFiberWindowOffset(int view, int x, int y);
    QVX_SourceCameraHost& CameraHost() { return m_host; }

    // ---- file playback ----
    // The next shown frame of view from the start of its file.
    void RewindFile(int view);
    // What one playback tick saw of the open, active file sources.
    struct PlaybackTickResult {
        int openSources = 0;   // open file sources with frames
        int sourcesAtEnd = 0;  // of those: the last frame shown and taken
        int shownFrame = -1;   // the highest frame index handed out by this tick (-1 none)
    };
    // Media timer thread: while advance is set every open, active file source advances by
    // `framesPerTick` (1, or the files' rate / 20 for files above 20 frames per second on the 50 ms
    // timer, the fractions carried to the next tick; the last frame stays shown at the end) and
    // the playback threads process the frame in lock-step; without it only a frame marked stale
    // by a retrack is processed again. With `tickSeconds` above 0 (files of different rates) the
    // files follow one playback time instead: it moves on by `tickSeconds` each tick, and each
    // file shows its frame recorded at that time (a file whose next frame lies later waits).
    // Either way the frames a step moves a file over are processed before the shown one, so
    // that every frame is tracked and synchronised.
    PlaybackTickResult PlaybackTick(bool advance = true, double framesPerTick = 1.0, double tickSeconds = 0.0);
    // The whole frames one tick moves on by (at least 1), the rest kept in `fraction`.
    static int PlaybackStepFrames(double& fraction, double framesPerTick);
    // The frame view shows next (UI thread, playback timer stopped), and the frame it will show.
    void SeekFile(int view, int frame);
    int GetNextFrame(int view) const;
    // Marks the view done so that lock-step does not wait for it.
    void MarkPlaybackDone(int view);
    int GetPlaybackFramesProcessed() const;
    bool IsPlaybackRunning() const { return m_playback && m_playback->IsRunning(); }

    // ---- display ----
    CFrameDisplayHandOff& Display() { return m_display; }
    // The display window (not owned): every processor's lock is held while it changes, the
    // render thread is bound to the first source's lock.
    // Takes every processor's lock in rising view index, the one order of the processor locks
    // (sourceprocessor.h).
    void SetDisplayWindow(CND3DWnd* window);
    CRenderThread* GetRenderThread() const { return m_render.get(); }

    QVX_ProcessorTrackers* GetTrackers(int view) const;

    // Everything down: threads, cameras, display, event lines, sources, camera host.
    void Shutdown();

private:
    // The processor, its recorder's frame timing and its AVI writer at fps.
    static void RetimeProcessor(QVX_SourceProcessor& p, int fps);
    // The split-channel view at the rate of the camera whose frames it shows (when both are on).
    // Called with the split view's lock held (a camera activated under it) or the camera
    // view's (a rate set under it): it reads the camera view's rate without its lock and takes
    // only the split view's, so the locks keep their order by view index.
    void RetimeSplitChannelView();

    struct Install;
    std::array<std::unique_ptr<Install>, kSources> m_installs;
    QVX_SourceCameraHost m_host;
    CFrameDisplayHandOff m_display;
    // The playback threads. The user-interface thread is the only one that replaces them, under
    // m_playbackLock, and reads them without it; the media timer thread's tick holds the lock
    // for the whole tick. The lock is taken before any processor lock and never while the
    // user-interface thread holds one.
    std::unique_ptr<QVX_FilePlaybackThreads> m_playback;
    std::mutex m_playbackLock;
    std::unique_ptr<CRenderThread> m_render;
    std::unique_ptr<CTrigBoxEventLines> m_lines;
    std::array<std::atomic<int>, kSources> m_nextFrame{};
    // Per view: the fiber window offset is set, and its x and y (UI thread).
    std::array<bool, kSources> m_hasFiberWindow{};
    std::array<std::array<int, 2>, kSources> m_fiberWindow{};
    // The fraction of a frame each view's position carries from one tick to the next (media
    // timer thread).
    std::array<double, kSources> m_fraction{};
    // Per view: the first frame not yet handed to the playback threads (a seek or a rewind sets
    // it to the frame sought, so that only moves of the playback catch up).
    std::array<std::atomic<int>, kSources> m_unhanded{};
    // The playback time of files of different rates (seconds of the recording): set from the
    // reference file's next frame at the first timed tick after a seek, then moved on by each
    // tick (media timer thread; a seek clears m_timeKnown while the timer is stopped).
    double m_playTime = 0.0;
    std::atomic<bool> m_timeKnown{false};
    // Media timer thread only (RewindFile runs while the playback timer is stopped).
    struct PlaybackStep {
        bool pending = false;    // a frame was signalled and not yet seen taken
        int handledAtSignal = 0; // the processor's processed + skipped frames then
        int frames = 1;          // the frames signalled: the shown one and those moved over
        int waitedTicks = 0;
    };
    static constexpr int kStuckTicks = 40;
    std::array<PlaybackStep, kSources> m_steps{};
    bool m_created = false;
};
