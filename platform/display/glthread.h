// The one thread that owns the device's OpenGL context. Every OpenGL call of a device runs on
// it: other threads hand it a task and wait for the task to finish (Invoke). A task runs with
// the context current. The thread holds none of the callers' locks, so a caller may hold its
// own locks across Invoke without any order to keep with this thread.
//
// The context is made on the thread that builds this object (the UI thread: the offscreen
// surface must be created there) and is then moved to the owner thread.
#pragma once

#include <condition_variable>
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
    // owner thread itself, runs it at once.
    void Invoke(const std::function<void()>& task);
    // Queues `task` and returns at once; tasks run in the order they were queued or invoked.
    // The task must own what it uses (captured by value) or use objects that outlive the next
    // Invoke.
    void Post(std::function<void()> task);
    bool OnOwnerThread() const;

    QOpenGLContext* Context() const { return context_.get(); }

private:
    void Run();

    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QThread> qthread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stop_ = false;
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
