#include "platform/display/glthread.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QSurfaceFormat>
#include <QThread>

#include <pthread.h>

namespace display {

namespace {

QSurfaceFormat WantedFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(0);
    return format;
}

bool MakeContext(std::unique_ptr<QOffscreenSurface>& surface, std::unique_ptr<QOpenGLContext>& context,
                 std::string* error)
{
    if (!qGuiApp) {
        *error = "no application object";
        return false;
    }
    if (!QOpenGLContext::supportsThreadedOpenGL()) {
        // Still usable: the context only ever lives on the owner thread.
    }
    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(WantedFormat());
    surface->create();
    if (!surface->isValid()) {
        *error = "cannot create an offscreen surface on platform " + QGuiApplication::platformName().toStdString();
        surface.reset();
        return false;
    }
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(WantedFormat());
    if (!context->create()) {
        *error = "cannot create an OpenGL context on platform " + QGuiApplication::platformName().toStdString();
        context.reset();
        surface.reset();
        return false;
    }
    const QSurfaceFormat got = context->format();
    if (got.version() < qMakePair(3, 3)) {
        *error = "OpenGL " + std::to_string(got.majorVersion()) + "." + std::to_string(got.minorVersion()) +
                 " is older than 3.3";
        context.reset();
        surface.reset();
        return false;
    }
    return true;
}

// The owner thread's QThread: runs the task loop of its GlOwnerThread.
class OwnerQThread : public QThread {
public:
    explicit OwnerQThread(std::function<void()> body) : body_(std::move(body)) {}

protected:
    void run() override { body_(); }

private:
    std::function<void()> body_;
};

} // namespace

GlOwnerThread::GlOwnerThread() = default;

GlOwnerThread::~GlOwnerThread()
{
    if (!running_)
        return;
    {
        std::scoped_lock lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    qthread_->wait();
    {
        // The thread set finished_ under the lock as its last step: taking the lock here orders
        // all it did before the context and the surface go.
        std::scoped_lock lock(mutex_);
        (void)finished_;
    }
    qthread_.reset();
    context_.reset();
    surface_.reset();
}

bool GlOwnerThread::Start(std::string* error)
{
    std::string reason;
    if (!MakeContext(surface_, context_, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    qthread_ = std::make_unique<OwnerQThread>([this] { Run(); });
    qthread_->setObjectName("display-gl");
    context_->moveToThread(qthread_.get());
    running_ = true;
    qthread_->start();
    return true;
}

bool GlOwnerThread::OnOwnerThread() const
{
    return qthread_ && QThread::currentThread() == qthread_.get();
}

void GlOwnerThread::Invoke(const std::function<void()>& task, unsigned touches)
{
    if (!running_ || OnOwnerThread()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    {
        std::scoped_lock lock(mutex_);
        tasks_.push_back(Task{[&] {
                                  task();
                                  std::scoped_lock doneLock(doneMutex);
                                  done = true;
                                  doneCv.notify_one();
                              },
                              touches});
    }
    wake_.notify_one();
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

void GlOwnerThread::Post(std::function<void()> task, unsigned touches)
{
    if (!running_ || OnOwnerThread()) {
        task();
        return;
    }
    {
        std::scoped_lock lock(mutex_);
        tasks_.push_back(Task{std::move(task), touches});
    }
    wake_.notify_one();
}

void GlOwnerThread::Defer(std::function<void()> work, unsigned reads)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    GLsync fence = current && running_ ? current->extraFunctions()->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)
                                       : nullptr;
    if (!fence) {
        work();
        return;
    }
    deferred_.push_back(Deferred{fence, std::move(work), reads});
}

bool GlOwnerThread::RunOldestDeferred(std::uint64_t timeoutNs, bool flush)
{
    if (deferred_.empty())
        return false;
    QOpenGLExtraFunctions* f = context_->extraFunctions();
    GLsync fence = static_cast<GLsync>(deferred_.front().fence);
    if (f->glClientWaitSync(fence, flush ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, timeoutNs) == GL_TIMEOUT_EXPIRED)
        return false;
    // Done, or the wait failed, when the work may as well run now: it then waits by itself.
    f->glDeleteSync(fence);
    std::function<void()> work = std::move(deferred_.front().work);
    deferred_.pop_front();
    work();
    return true;
}

void GlOwnerThread::RunDeferredBefore(unsigned touches)
{
    if (touches == kTouchesNothing || deferred_.empty())
        return;
    std::size_t count = deferred_.size();
    if (touches != kTouchesAnything) {
        count = 0;
        for (std::size_t i = 0; i < deferred_.size(); ++i)
            if (deferred_[i].reads == touches)
                count = i + 1;
    }
    for (; count > 0; --count)
        RunOldestDeferred(GL_TIMEOUT_IGNORED, true);
}

void GlOwnerThread::Run()
{
    pthread_setname_np(pthread_self(), "display-gl");
    context_->makeCurrent(surface_.get());
    // While deferred work waits for the renderer, the thread looks for new tasks this often.
    constexpr std::uint64_t kDeferredPollNs = 200'000;
    for (;;) {
        Task task;
        bool have = false;
        {
            std::unique_lock lock(mutex_);
            if (deferred_.empty())
                wake_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
                have = true;
            } else if (stop_ && deferred_.empty()) {
                break;
            }
        }
        if (have) {
            // Deferred work already done runs first, even while tasks keep coming (a look,
            // without handing the renderer what is still being recorded).
            while (RunOldestDeferred(0, false)) {
            }
            RunDeferredBefore(task.touches);
            task.run();
            continue;
        }
        // Nothing queued: finish deferred work as its commands get done.
        while (RunOldestDeferred(kDeferredPollNs, true)) {
        }
    }
    context_->doneCurrent();
    // The context is deleted by the destructor on the thread that made it.
    context_->moveToThread(qGuiApp ? qGuiApp->thread() : nullptr);
    // The destructor takes the lock after the thread ended: what this thread did last is
    // ordered before the context and the surface go by a lock of ours, not only by Qt's wait.
    std::scoped_lock lock(mutex_);
    finished_ = true;
}

const GlProbe& ProbeOpenGL()
{
    static const GlProbe probe = [] {
        GlProbe p;
        std::unique_ptr<QOffscreenSurface> surface;
        std::unique_ptr<QOpenGLContext> context;
        if (!MakeContext(surface, context, &p.error))
            return p;
        if (!context->makeCurrent(surface.get())) {
            p.error = "cannot make the OpenGL context current";
            return p;
        }
        QOpenGLFunctions* f = context->functions();
        auto text = [&](GLenum name) {
            const GLubyte* s = f->glGetString(name);
            return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
        };
        p.renderer = text(GL_RENDERER);
        p.vendor = text(GL_VENDOR);
        p.version = text(GL_VERSION);
        f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &p.maxTextureSize);
        GLint samples = 0;
        f->glGetIntegerv(0x8D57 /* GL_MAX_SAMPLES */, &samples);
        p.maxSamples = samples;
        context->doneCurrent();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            p.desktopWidth = screen->size().width();
            p.desktopHeight = screen->size().height();
            p.desktopDepth = screen->depth();
        }
        p.available = true;
        return p;
    }();
    return probe;
}

} // namespace display
