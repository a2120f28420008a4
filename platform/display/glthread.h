// The one thread that owns the device's OpenGL context. Every OpenGL call of a device runs on
// it: other threads hand it a task and wait for the task to finish (Invoke). A task runs with
// the context current. The thread holds none of the callers' locks, so a caller may hold its
// own locks across Invoke without any order to keep with this thread.
//
// A task may defer work until the OpenGL commands given so far are carried out (Defer: the
// read-back of a present, which would otherwise wait for the renderer). The thread runs
// deferred work, in the order it was deferred, as soon as its commands are done, and before
// any later task that touches what the work reads. Each task says what it touches: nothing
// deferred work reads (kTouchesNothing: an upload, a uniform, a draw into a surface nobody
// reads back), one object (a framebuffer name: a draw into a back buffer, its deletion), or
// anything (kTouchesAnything, the default). So the thread keeps working while the renderer
// finishes, and every result stays as if the tasks ran strictly in order.
//
// The context is made on the thread that builds this object (the UI thread: the offscreen
// surface must be created there) and is then moved to the owner thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QOpenGLContext;
class QOffscreenSurface;
class QThread;

namespace display {

class GlOwnerThread {
public:
    // What a task touches of what deferred work reads (else: the framebuffer name it touches).
    static constexpr unsigned kTouchesNothing = 0;
    static constexpr unsigned kTouchesAnything = ~0u;

    GlOwnerThread();
    // Runs the tasks still queued, releases the context on the owner thread and joins it.
    ~GlOwnerThread();
    GlOwnerThread(const GlOwnerThread&) = delete;
    GlOwnerThread& operator=(const GlOwnerThread&) = delete;

    // Makes an OpenGL 3.3 compatibility context (UI thread; needs a QGuiApplication on a
    // platform with OpenGL) and starts the owner thread. False with the reason in `error`.
    bool Start(std::string* error);
    bool IsRunning() const { return running_; }

    // Runs `task` on the owner thread with the context current and waits for it. Called on the
    // owner thread itself, runs it at once. `touches`: see above.
    void Invoke(const std::function<void()>& task, unsigned touches = kTouchesAnything);
    // Queues `task` and returns at once; tasks run in the order they were queued or invoked.
    // The task must own what it uses (captured by value) or use objects that outlive the next
    // Invoke.
    void Post(std::function<void()> task, unsigned touches = kTouchesAnything);
    bool OnOwnerThread() const;
    // Owner thread, inside a task: runs `work` once the OpenGL commands given so far are carried
    // out (at once when that cannot be told), on the owner thread. `reads`: the framebuffer
    // name the work reads.
    void Defer(std::function<void()> work, unsigned reads);

    QOpenGLContext* Context() const { return context_.get(); }

private:
    struct Task {
        std::function<void()> run;
        unsigned touches = kTouchesAnything;
    };
    struct Deferred {
        void* fence = nullptr;  // the OpenGL sync object
        std::function<void()> work;
        unsigned reads = 0;
    };
    void Run();
    // Owner thread: runs the oldest deferred work once its commands are done, waiting up to
    // `timeoutNs` for them (`flush`: handing the renderer the commands recorded so far, which
    // a look without waiting leaves alone); true when it ran.
    bool RunOldestDeferred(std::uint64_t timeoutNs, bool flush);
    // Owner thread: runs, in order, the deferred work up to the last that a task touching
    // `touches` must follow, waiting for it as long as it takes.
    void RunDeferredBefore(unsigned touches);

    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QThread> qthread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;          // guarded by mutex_
    std::deque<Deferred> deferred_;   // owner thread only
    bool stop_ = false;
    // Set by the thread as its last step, under mutex_ (see the destructor).
    bool finished_ = false;
    bool running_ = false;
};

// What the OpenGL context of this machine offers, probed once per process on the UI thread.
struct GlProbe {
    bool available = false;
    std::string error;      // why not, when not available
    std::string renderer;   // GL_RENDERER
    std::string vendor;     // GL_VENDOR
    std::string version;    // GL_VERSION
    int maxTextureSize = 0;
    int maxSamples = 0;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int desktopDepth = 24;
};
const GlProbe& ProbeOpenGL();

} // namespace display
