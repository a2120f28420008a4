#include "platform/display/viewwindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/ui/wnd.h"

namespace display {

namespace {

QWidget* WidgetOf(HWND hwnd)
{
    ui::CWnd* wnd = ui::CWnd::FromHandle(hwnd);
    return wnd ? wnd->GetWidget() : nullptr;
}

} // namespace

void PresentTarget::Announce(int inFlight)
{
    std::unique_lock lock(mutex_);
    published_.wait(lock, [&] { return pending_ < inFlight; });
    ++pending_;
}

bool PresentTarget::IsBehind(int inFlight)
{
    std::scoped_lock lock(mutex_);
    return pending_ >= inFlight;
}

std::uint8_t* PresentTarget::Back(int width, int height)
{
    {
        // A frame that is neither the newest nor being read; with three there always is one.
        std::scoped_lock lock(mutex_);
        for (int i = 0; i < 3; ++i)
            if (i != newest_ && i != reading_)
                filling_ = i;
    }
    PresentedFrame& frame = frames_[filling_];
    frame.width = width;
    frame.height = height;
    // Once every frame has the window's size, nothing is allocated.
    frame.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    return frame.pixels.data();
}

void PresentTarget::Swap(bool announced)
{
    bool ask = false;
    {
        std::scoped_lock lock(mutex_);
        frames_[filling_].count = ++count_;
        newest_ = filling_;
        if (announced && pending_ > 0)
            --pending_;
        ask = !repaintAsked_;
        repaintAsked_ = true;
    }
    published_.notify_all();
    if (!ask)
        return;
    // The widget is looked up on the UI thread, which owns it (it may be gone by then). One
    // repaint is asked for at a time: frames presented before it runs are painted by it.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        std::scoped_lock lock(mutex_);
        repaintAsked_ = false;
        return;
    }
    // The request crosses to the UI thread through Qt's event queue; the one lock below is held
    // while the request is made and while it is taken, so the hand-off of its captured pointer
    // is ordered by a lock of ours too (the sanitizers cannot see inside Qt's queue).
    static std::mutex requests;
    std::scoped_lock posting(requests);
    QMetaObject::invokeMethod(
        app,
        [weak = weak_from_this()] {
            std::unique_lock taking(requests);
            auto target = weak.lock();
            taking.unlock();
            if (!target)
                return;
            HWND hwnd = nullptr;
            {
                std::scoped_lock lock(target->mutex_);
                target->repaintAsked_ = false;
                hwnd = target->hwnd_;
            }
            if (QWidget* w = WidgetOf(hwnd))
                w->update();
        },
        Qt::QueuedConnection);
}

PresentedFrame PresentTarget::Frame()
{
    std::unique_lock lock(mutex_);
    published_.wait_for(lock, std::chrono::seconds(5), [&] { return pending_ == 0; });
    if (count_ == 0)
        return {};
    return frames_[newest_];
}

const PresentedFrame& PresentTarget::StartReading()
{
    static const PresentedFrame kNone;
    std::scoped_lock lock(mutex_);
    if (count_ == 0)
        return kNone;
    reading_ = newest_;
    return frames_[reading_];
}

void PresentTarget::EndReading()
{
    std::scoped_lock lock(mutex_);
    reading_ = -1;
}

namespace {

// Paints a target's newest frame in place of the widget's own painting. Made on the UI thread,
// a child object of the widget, so it goes with it.
class PaintFilter : public QObject {
public:
    PaintFilter(QWidget* widget, std::shared_ptr<PresentTarget> target)
        : QObject(widget), widget_(widget), target_(std::move(target))
    {
    }
    const std::shared_ptr<PresentTarget>& Target() const { return target_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || watched != widget_)
            return false;
        // The window paints all of itself (it is opaque): whatever the frame does not cover is
        // black, so nothing drawn there before (a menu, a dialog, an older frame) stays.
        bool painted = false;
        target_->WithNewest([&](const PresentedFrame& frame) {
            if (frame.count == 0)
                return;
            // Bytes B, G, R, A are Qt's (A)RGB32 on a little-endian machine; the image only
            // wraps the frame, which is left alone while it is drawn.
            const QImage image(frame.pixels.data(), frame.width, frame.height, frame.width * 4,
                               QImage::Format_RGB32);
            QPainter painter(widget_);
            painter.drawImage(0, 0, image);
            const QRegion rest = QRegion(widget_->rect()).subtracted(QRect(0, 0, frame.width, frame.height));
            for (const QRect& r : rest)
                painter.fillRect(r, Qt::black);
            painted = true;
        });
        if (!painted) {
            // Nothing presented yet: black under what the window paints itself.
            QPainter painter(widget_);
            painter.fillRect(static_cast<QPaintEvent*>(event)->rect(), Qt::black);
        }
        return painted;
    }

private:
    QWidget* widget_;
    std::shared_ptr<PresentTarget> target_;
};

} // namespace

namespace {

std::mutex g_targetsMutex;
std::map<HWND, std::shared_ptr<PresentTarget>>& Targets()
{
    static std::map<HWND, std::shared_ptr<PresentTarget>> targets;
    return targets;
}

} // namespace

std::shared_ptr<PresentTarget> PresentTargetFor(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::scoped_lock lock(g_targetsMutex);
    auto& slot = Targets()[hwnd];
    if (!slot) {
        slot = std::make_shared<PresentTarget>();
        slot->SetWindow(hwnd);
    }
    return slot;
}

void PresentToWindow(HWND hwnd, const std::uint8_t* pixels, int pitch, int width, int height)
{
    auto target = PresentTargetFor(hwnd);
    if (!target)
        return;
    target->Publish(width, height, false, [&](std::uint8_t* out) {
        for (int y = 0; y < height; ++y)
            std::memcpy(out + static_cast<std::size_t>(y) * width * 4, pixels + static_cast<std::ptrdiff_t>(y) * pitch,
                        static_cast<std::size_t>(width) * 4);
    });
}

PresentedFrame LastPresentedFrame(HWND hwnd)
{
    if (auto target = PresentTargetFor(hwnd))
        return target->Frame();
    return {};
}

void AttachPresentTarget(HWND hwnd)
{
    QWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return;
    auto target = PresentTargetFor(hwnd);
    for (QObject* child : widget->children()) {
        if (auto* filter = dynamic_cast<PaintFilter*>(child); filter && filter->Target() == target)
            return;
    }
    widget->installEventFilter(new PaintFilter(widget, target));
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
}

void DropPresentTarget(HWND hwnd)
{
    std::scoped_lock lock(g_targetsMutex);
    Targets().erase(hwnd);
}

bool WindowRects(HWND hwnd, Rect* window, Rect* client)
{
    QWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return false;
    AttachPresentTarget(hwnd);
    const QRect g = widget->geometry();
    if (window)
        *window = Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    if (client)
        *client = Rect{0, 0, g.width(), g.height()};
    return true;
}

bool MoveWindowTo(HWND hwnd, int x, int y, int width, int height, bool repaint)
{
    QWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return false;
    AttachPresentTarget(hwnd);
    widget->setGeometry(x, y, width, height);
    if (repaint)
        widget->update();
    return true;
}

bool RestoreWindowRect(HWND hwnd, const Rect& window)
{
    QWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return false;
    widget->setGeometry(window.left, window.top, window.Width(), window.Height());
    widget->show();
    return true;
}

} // namespace display
