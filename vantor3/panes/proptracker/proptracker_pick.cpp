// CPropWndTracker::PickColorFromVideo: the user picks an LED's or a marker's target colour on
// the source's video. Until a mouse button ends it, the video view's image holds the mouse, the
// cursor is a cross and kept on the image, and the row's swatch follows the frame pixel under
// it. The left button keeps the colour shown; the right button puts back the colour the row had.
// Escape, the view going away or the application quitting also end it (as the right button
// does), so the pane never stays in the picking state.
#include "vantor3/panes/proptracker/proptracker_internal.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace shell;
using namespace trk;

namespace {

// The private loop of one pick. Runs on the UI thread; every event of the application passes
// its filter while it runs.
class ColorPickLoop : public QObject {
public:
    ColorPickLoop(QWidget* target, std::function<void(const QPoint&)> move) : target_(target), move_(std::move(move)) {}

    // True when the colour shown is kept (left button), false when it is to be put back.
    bool Run()
    {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop_, [this] { End(false); });
        QObject::connect(target_, &QObject::destroyed, &loop_, [this] { End(false); });
        qApp->installEventFilter(this);
        target_->setCursor(Qt::CrossCursor);
        target_->grabMouse();
        loop_.exec();
        qApp->removeEventFilter(this);
        if (target_) {
            target_->releaseMouse();
            target_->unsetCursor();
        }
        return keep_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove:
            if (target_) {
                auto* m = static_cast<QMouseEvent*>(e);
                QPoint p = target_->mapFromGlobal(m->globalPosition().toPoint());
                const QRect r = target_->rect();
                const QPoint clamped(std::clamp(p.x(), r.left(), r.right()), std::clamp(p.y(), r.top(), r.bottom()));
                if (clamped != p)
                    QCursor::setPos(target_->mapToGlobal(clamped));
                move_(clamped);
            }
            return true;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                End(true);
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
                End(false);
            return true;
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                End(false);
                return true;
            }
            break;
        case QEvent::UngrabMouse:
            if (watched == target_.data())
                End(false);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void End(bool keep)
    {
        if (ended_)
            return;
        ended_ = true;
        keep_ = keep;
        loop_.quit();
    }

    QPointer<QWidget> target_;
    std::function<void(const QPoint&)> move_;
    QEventLoop loop_;
    bool keep_ = false;
    bool ended_ = false;
};

} // namespace

bool CPropWndTracker::PickColorFromVideo(CQVXCustomColorCheckBoxItem* item)
{
    QVX_SourceProcessor* p = Processor();
    const int s = GetSourceIndex();
    CVideoView* view = GetVideoView(s);
    ui::CWnd* targetWnd = view != nullptr ? ui::CWnd::FromHandle(view->GetTargetWindow()) : nullptr;
    QWidget* target = targetWnd != nullptr ? targetWnd->GetWidget() : nullptr;
    if (p == nullptr || item == nullptr || target == nullptr || !target->isVisible())
        return false;

    PaneHost().ClearOverlayForColorPick(s);
    {
        QVX_ProcessorLock lock(*p);
        p->SetColorPickPoint(-1, -1);
        p->SetColorPickFlag(true);
        p->SetColorPickMode(true);
    }
    const QVX_Rgb remembered = SwatchOf(item);
    QPointer<QWidget> guard(target);
    ColorPickLoop loop(target, [this, p, s, item, guard](const QPoint& at) {
        if (!guard)
            return;
        const int dw = guard->width();
        const int dh = guard->height();
        int fw = 0, fh = 0;
        {
            QVX_ProcessorLock lock(*p);
            fw = p->GetFrameWidth();
            fh = p->GetFrameHeight();
        }
        if (dw <= 0 || dh <= 0)
            return;
        const int x = static_cast<int>(static_cast<long long>(at.x()) * fw / dw);
        const int y = static_cast<int>(static_cast<long long>(at.y()) * fh / dh);
        if (x < 0 || y < 0 || x >= fw || y >= fh)
            return;
        std::uint8_t r = 0, g = 0, b = 0;
        bool read = false;
        {
            QVX_ProcessorLock lock(*p);
            p->SetColorPickPoint(x, y);
            read = PaneHost().ReadFramePixel(s, x, y, r, g, b);
        }
        if (read) {
            item->SetColor(r, g, b);
            item->RedrawGrid();
        }
    });
    const bool keep = loop.Run();
    {
        // Picking is over: the next frame is shown again.
        QVX_ProcessorLock lock(*p);
        p->SetColorPickMode(false);
        p->SetColorPickFlag(false);
        if (p->IsFileSource())
            p->MarkShownFrameStale();
    }
    if (!keep) {
        SetSwatch(item, remembered);
        item->RedrawGrid();
    }
    item->SetColorClicked(false);
    InvalidateGrid();
    if (IsVideoPaneOpen(s))
        if (CVideoView* v = GetVideoView(s))
            v->UpdateOverlay(p->GetArena());
    return keep;
}
