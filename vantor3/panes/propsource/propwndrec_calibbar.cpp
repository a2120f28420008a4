// The interactive adjustment of a calibration bar: after a click on the "Video (pixel)" swatch of
// the one bar, the horizontal or the vertical bar, the user drags the bar's ends (or the whole
// bar) on the source's video with the left button; the right button ends the adjustment.
//
// The adjustment is modal: it runs its own event loop over the view's video window until the
// right button is released, Escape is pressed, the window goes or hides, or the application
// quits, so the program never stays in it without a way out. Points are mapped into frame pixels
// through the video window's rectangle, which works for views smaller than the frame as well.
// Every store of bar ends is made under the processor's lock (the frame thread reads the
// factors). UI thread only.
#include "vantor3/panes/propsource/propwndrec.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "vantor3/core/videoconfig.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propsource/propwndrec_internal.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"

using namespace propsource;
using shell::CQVXCustomColorCheckBoxItem;

namespace {

QPointer<QWidget> g_calibrationTarget;

// The video window of a view: the view's target control, else the view itself.
QWidget* VideoWindowOf(int view)
{
    if (g_calibrationTarget)
        return g_calibrationTarget.data();
    CVideoView* v = GetVideoView(view);
    if (!v)
        return nullptr;
    if (ui::CWnd* target = ui::CWnd::FromHandle(v->GetTargetWindow()); target && target->GetWidget())
        return target->GetWidget();
    return v->GetWidget();
}

BarEnds EndsOf(const SessionScaleCalibration& c, BarKind kind)
{
    switch (kind) {
    case BarKind::One: return c.oneBarEnds;
    case BarKind::Horizontal: return c.horizBarEnds;
    case BarKind::Vertical: return c.vertBarEnds;
    }
    return c.oneBarEnds;
}

void StoreEnds(QVX_SourceProcessor& p, BarKind kind, const BarEnds& e)
{
    QVX_ProcessorLock lock(p);
    switch (kind) {
    case BarKind::One: p.SetOneBarEnds(e[0], e[1], e[2], e[3]); break;
    case BarKind::Horizontal: p.SetHorizontalBarEnds(e[0], e[1], e[2], e[3]); break;
    case BarKind::Vertical: p.SetVerticalBarEnds(e[0], e[1], e[2], e[3]); break;
    }
    p.UpdateScaledSpeedThresholds();
}

// The loop's event filter on the video window.
class BarAdjustment : public QObject {
public:
    BarAdjustment(CPropWndRec& wnd, QVX_SourceProcessor& p, BarKind kind, QWidget* window, QEventLoop& loop)
        : wnd_(wnd), p_(p), kind_(kind), window_(window), loop_(loop)
    {
        connect(window, &QObject::destroyed, this, [this] { Finish(); });
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == window_.data()) {
            switch (e->type()) {
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(e);
                if (m->button() == Qt::LeftButton)
                    Press(m->position().toPoint());
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(e);
                if (m->button() == Qt::LeftButton)
                    part_ = BarPart::None;
                else if (m->button() == Qt::RightButton)
                    Finish();
                return true;
            }
            case QEvent::MouseMove: Move(static_cast<QMouseEvent*>(e)->position().toPoint()); return true;
            case QEvent::Move: return true;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                    Finish();
                    return true;
                }
                break;
            case QEvent::Hide: Finish(); break;
            default: break;
            }
        }
        if (e->type() == QEvent::Quit)
            Finish();
        return false;
    }

    bool IsFinished() const { return finished_; }

private:
    bool ToFrame(const QPoint& client, int* x, int* y) const
    {
        if (!window_)
            return false;
        const VideoRect rect{0, 0, window_->width(), window_->height()};
        return ClientToFramePoint(rect, p_.GetFrameWidth(), p_.GetFrameHeight(), client.x(), client.y(), x, y);
    }
    void Press(const QPoint& client)
    {
        int x = 0, y = 0;
        if (!ToFrame(client, &x, &y))
            return;
        part_ = PickBarPart(x, y, EndsOf(p_.GetScaleCalibration(), kind_));
        lastX_ = x;
        lastY_ = y;
    }
    void Move(const QPoint& client)
    {
        int x = 0, y = 0;
        if (part_ == BarPart::None || !ToFrame(client, &x, &y))
            return;
        const BarEnds ends = DragBar(EndsOf(p_.GetScaleCalibration(), kind_), kind_, part_, x, y, lastX_, lastY_,
                                     p_.GetFrameWidth(), p_.GetFrameHeight());
        StoreEnds(p_, kind_, ends);
        wnd_.ShowCalibrationFactors();
        const UINT pixels = kind_ == BarKind::One ? kOneBarPixels : kind_ == BarKind::Horizontal ? kHorizontalPixels : kVerticalPixels;
        if (ui::CPropertyGridItem* item = wnd_.FindItem(pixels)) {
            item->SetValue(FormatInt("%d", BarPixelLength(ends)));
            item->Redraw();
        }
        wnd_.RefreshAfterCalibrationChange();
        // The bar follows the mouse on the video.
        if (CVideoView* view = GetVideoView(p_.GetViewIndex()))
            view->DrawCalibrationBars();
        lastX_ = x;
        lastY_ = y;
    }
    void Finish()
    {
        if (finished_)
            return;
        finished_ = true;
        loop_.quit();
    }

    CPropWndRec& wnd_;
    QVX_SourceProcessor& p_;
    BarKind kind_;
    QPointer<QWidget> window_;
    QEventLoop& loop_;
    BarPart part_ = BarPart::None;
    int lastX_ = 0, lastY_ = 0;
    bool finished_ = false;
};

} // namespace

void CPropWndRec::SetCalibrationVideoWindow(QWidget* window) { g_calibrationTarget = window; }

void CPropWndRec::AdjustCalibrationBar(ui::CPropertyGridItem* item)
{
    auto* swatch = As<CQVXCustomColorCheckBoxItem>(item);
    QVX_SourceProcessor* p = Processor();
    if (!swatch || !p || !swatch->IsColorClicked())
        return;
    swatch->SetColorClicked(false);
    const VideoConfigState& config = TheVideoConfig();
    if (!config.IsCameras() && !(config.IsFiles() && p->IsVideoFileOpen()))
        return;
    QWidget* window = VideoWindowOf(GetSlot());
    if (!window)
        return;
    const BarKind kind = item->GetID() == kOneBarPixels ? BarKind::One
                         : item->GetID() == kHorizontalPixels ? BarKind::Horizontal
                                                              : BarKind::Vertical;
    const UINT id = item->GetID();

    // The tracking results give way to the bars: trackers reset, overlay layers cleared.
    CVideoView* view = GetVideoView(GetSlot());
    if (view && GetVideoViewHost())
        if (CND3DWnd* display = GetVideoViewHost()->AcquireDisplayWindow()) {
            QVX_ProcessorLock lock(*p);
            p->ResetTracking(false);
            p->RedrawOverlay(false);
            display->ClearOverlayLayers(GetSlot());
            display->RenderAndPresent(1);
        }
    if (view) {
        view->SetCalibrationBarFlags(kind == BarKind::One, kind == BarKind::Horizontal, kind == BarKind::Vertical);
        view->DrawCalibrationBars();
    }

    // The swatch shows the bar colour while the bar is adjusted.
    const BYTE red = swatch->GetRed(), green = swatch->GetGreen(), blue = swatch->GetBlue();
    const QVX_Rgb bar = RgbOf(p->GetCalibrationBarColor());
    swatch->SetColor(bar.r, bar.g, bar.b);
    swatch->Redraw();
    {
        // The bars are adjusted over a still picture.
        QVX_ProcessorLock lock(*p);
        p->SetMagnifierVisible(false);
        p->SetFreezeFrame(true);
    }

    QPointer<QWidget> self(GetWidget());
    QEventLoop loop;
    BarAdjustment adjustment(*this, *p, kind, window, loop);
    // An application-wide filter: it sees the video window's events and the quit request.
    QCoreApplication::instance()->installEventFilter(&adjustment);
    window->grabMouse();
    loop.exec();
    window = nullptr; // may be gone
    QCoreApplication::instance()->removeEventFilter(&adjustment);
    {
        QVX_ProcessorLock lock(*p);
        p->SetFreezeFrame(false);
    }
    if (QWidget* w = QWidget::mouseGrabber())
        w->releaseMouse();
    if (!self)
        return; // the pane went while the adjustment ran

    if (auto* again = As<CQVXCustomColorCheckBoxItem>(Item(id))) {
        again->SetColorClicked(false);
        again->SetColor(red, green, blue);
        again->Redraw();
    }
    Redraw();
    if (CVideoView* view = GetVideoView(GetSlot())) {
        view->SetCalibrationBarFlags(false, false, false);
        view->UpdateOverlay(p->GetArena());
    }
    if (IsOverlayStoreEdition(Edition())) {
        PaneHost().SaveOverlaySettings();
        if (config.IsFiles())
            PaneHost().SaveSessionCalibration(GetSlot());
    }
}
