#include "platform/display/viewwindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/ui/wnd.h"

namespace display {

// Keeps the newest frame of one window.
class PresentTarget {
public:
    void Store(const std::uint8_t* pixels, int pitch, int width, int height)
    {
        std::scoped_lock lock(mutex_);
        frame_.width = width;
        frame_.height = height;
        frame_.pixels.resize(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            std::memcpy(frame_.pixels.data() + static_cast<std::size_t>(y) * width * 4,
                        pixels + static_cast<std::ptrdiff_t>(y) * pitch, static_cast<std::size_t>(width) * 4);
        ++frame_.count;
    }

    PresentedFrame Frame()
    {
        std::scoped_lock lock(mutex_);
        return frame_;
    }

    // The newest frame as an image (null when none was presented).
    QImage Image()
    {
        std::scoped_lock lock(mutex_);
        if (frame_.count == 0)
            return {};
        // Bytes B, G, R, A are Qt's (A)RGB32 on a little-endian machine.
        return QImage(frame_.pixels.data(), frame_.width, frame_.height, frame_.width * 4, QImage::Format_RGB32)
            .copy();
    }

private:
    std::mutex mutex_;
    PresentedFrame frame_;
};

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
        const QImage image = target_->Image();
        if (image.isNull())
            return false;
        QPainter painter(widget_);
        painter.drawImage(0, 0, image);
        return true;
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

QWidget* WidgetOf(HWND hwnd)
{
    ui::CWnd* wnd = ui::CWnd::FromHandle(hwnd);
    return wnd ? wnd->GetWidget() : nullptr;
}

} // namespace

std::shared_ptr<PresentTarget> PresentTargetFor(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::scoped_lock lock(g_targetsMutex);
    auto& slot = Targets()[hwnd];
    if (!slot)
        slot = std::make_shared<PresentTarget>();
    return slot;
}

void PresentToWindow(HWND hwnd, const std::uint8_t* pixels, int pitch, int width, int height)
{
    auto target = PresentTargetFor(hwnd);
    if (!target)
        return;
    target->Store(pixels, pitch, width, height);
    // The widget is looked up on the UI thread, which owns it (it may be gone by then).
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [hwnd] { if (QWidget* w = WidgetOf(hwnd)) w->update(); }, Qt::QueuedConnection);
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
