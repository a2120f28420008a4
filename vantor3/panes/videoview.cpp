/*
 * Shows one video source per pane and draws its zones or calibration bars over the picture. A pane
 * turns its id into a view number and hands it to the view on attachment; the first update then
 * ties the view's target window to the display window lent by the host. Overlays are drawn into a
 * tile in memory, copied into the arena layer and presented by a render. Views find each other
 * through a global array, because resizing one redraws the others' overlays. The view number must
 * be set before the first update, and the layer lock is released before rendering.
 */
#include "vantor3/panes/videoview.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/win/window.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/model/overlayraster.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/vissettings.h"

namespace {

// Not owned, and null until SetVideoViewHost is called, so its users here test for null.
IVideoViewHost* g_videoViewHost = nullptr;
// One slot per source, not owning. CVideoPane::AttachView fills a slot and the view's destructor
// empties it.
std::array<CVideoView*, kMaxVideoSources> g_videoViews{};

bool ValidView(int i) { return i >= 0 && i < kMaxVideoSources; }

bool WavelengthEdition()
{
    const CVantorEdition& e = CurrentEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

// The view's form: tells the view about its size changes.
class ViewWidget : public QWidget {
public:
    ViewWidget(CVideoView& view, QWidget* parent) : QWidget(parent), view_(view)
    {
        // The dark grey shows wherever the black target, which keeps the frame's proportions, does
        // not fill the form.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(32, 32, 32));
        setPalette(p);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        view_.OnSize(e->size().width(), e->size().height());
    }

private:
    // Held by reference, so no event may reach this widget once the view has gone.
    CVideoView& view_;
};

// The render target: the mouse and the Delete key go to the view's editing handlers.
class TargetWidget : public QWidget {
public:
    TargetWidget(CVideoView& view, QWidget* parent) : QWidget(parent), view_(view)
    {
        // Tracking reports moves with no button held, and click focus gives the target the
        // keyboard, without which the Delete key would not arrive here.
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            view_.OnLButtonDown(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) {
            view_.OnLButtonUp(e->position().toPoint());
        } else if (e->button() == Qt::RightButton) {
            // The view handles the release first, in target coordinates, and the menu follows with
            // a global position.
            view_.OnRButtonUp(e->position().toPoint());
            view_.OnContextMenu(e->globalPosition().toPoint());
        }
    }
    // Qt's base handler passes the event on to mousePressEvent, which is how the second click
    // still counts as a press.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // A double-click while a polygon is drawn closes it; otherwise it is one more press.
        if (e->button() == Qt::LeftButton && view_.IsPolygonInProgress())
            view_.OnLButtonDblClk(e->position().toPoint());
        else
            QWidget::mouseDoubleClickEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override { view_.OnMouseMove(e->position().toPoint()); }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        // Releases made by auto-repeat are skipped, so holding the key down deletes once, when it
        // is let go.
        if (e->key() == Qt::Key_Delete && !e->isAutoRepeat())
            view_.OnDeleteKeyUp();
        QWidget::keyReleaseEvent(e);
    }

private:
    CVideoView& view_;
};

} // namespace

void SetVideoViewHost(IVideoViewHost* host) { g_videoViewHost = host; }
IVideoViewHost* GetVideoViewHost() { return g_videoViewHost; }

// Gives -1 for an id that belongs to no video pane.
int VideoPaneViewNumber(int paneId)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (kVideoPaneIds[i] == paneId)
            return i;
    return -1;
}

// An index out of range gives null, so callers may pass a number they have not checked.
CVideoView* GetVideoView(int i) { return ValidView(i) ? g_videoViews[static_cast<std::size_t>(i)] : nullptr; }

bool IsVideoPaneOpen(int i)
{
    CVideoView* v = GetVideoView(i);
    // A view can stand in the array without a window; such a pane counts as closed.
    return v != nullptr && v->GetSafeHwnd() != nullptr;
}

// ---- CVideoView --------------------------------------------------------------------------------

CVideoView::CVideoView(QWidget* parent)
{
    auto* form = new ViewWidget(*this, parent);
    auto* target = new TargetWidget(*this, form);
    target->setObjectName("video-target");
    target->setAutoFillBackground(true);
    QPalette p = target->palette();
    p.setColor(QPalette::Window, Qt::black);
    target->setPalette(p);
    // A starting size; ResizeToSource replaces it once there is a source or a first update.
    target->setGeometry(0, 0, 320, 240);
    m_target.CreateWnd(target);
    CreateWnd(form);
}

// Takes the view out of the display window, then out of the array, and last gives its display view
// back to the host. A view that never attached has nothing to detach or give back.
CVideoView::~CVideoView()
{
    const int i = m_viewNumber;
    if (ValidView(i) && m_attached) {
        if (IVideoViewHost* host = GetVideoViewHost()) {
            if (CND3DWnd* wnd = host->AcquireDisplayWindow()) {
                QVX_SourceProcessor* p = GetSourceProcessor(i);
                // The source's lock is held while its window is taken away, which keeps out work
                // that runs under the same lock.
                if (p)
                    p->Lock();
                wnd->SetViewWindow(i, nullptr);
                wnd->SetViewShown(i, false);
                if (p)
                    p->Unlock();
            }
        }
    }
    // A newer view may hold the slot by now, and it must not be removed with this one.
    if (ValidView(i) && g_videoViews[static_cast<std::size_t>(i)] == this)
        g_videoViews[static_cast<std::size_t>(i)] = nullptr;
    if (m_attached)
        if (IVideoViewHost* host = GetVideoViewHost())
            host->ReleaseDisplayView(i);
}

HWND CVideoView::GetTargetWindow() const { return m_target.GetSafeHwnd(); }

LRESULT CVideoView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    return CWnd::OnMessage(msg, wParam, lParam);
}

// Without a source there is no frame shape to fit, and the target keeps its size.
void CVideoView::OnSize(int cx, int cy)
{
    if (GetSource(m_viewNumber))
        ResizeToSource(cx, cy);
}

// Needs the number given by CVideoPane::AttachView. Without a host or a display window it returns
// early and the view stays unattached, which turns the later drawing calls into no-ops.
void CVideoView::OnInitialUpdate()
{
    IVideoViewHost* host = GetVideoViewHost();
    CND3DWnd* wnd = host ? host->AcquireDisplayWindow() : nullptr;
    if (!wnd || !ValidView(m_viewNumber))
        return;
    const int i = m_viewNumber;
    // The target gets its size before the device is made for it.
    QWidget* form = GetWidget();
    // A form not laid out yet reports a width or height of 1 or less, and 440 x 330 takes its
    // place. The view is not attached at this point, so the call sets the geometry without
    // touching the display.
    ResizeToSource(form && form->width() > 1 ? form->width() : 440, form && form->height() > 1 ? form->height() : 330);
    if (HWND target = m_target.GetSafeHwnd()) {
        // A slot that already has a window is left alone, and m_attached then stays false, so the
        // destructor will not release a slot this view did not take.
        if (!wnd->HasViewWindow(i)) {
            wnd->SetViewWindow(i, target);
            wnd->SetViewShown(i, true);
            m_attached = true;
            // A ready device just gets the tile's size. Otherwise the device is made now, and a
            // negative result ends the application's message loop with exit code 1.
            if (wnd->IsReady()) {
                wnd->MoveViewWindow(i, 0, 0, m_clientWidth, m_clientHeight);
            } else if (wnd->RecreateDevice(i) < 0) {
                PostQuitMessage(1);
                return;
            }
        }
    }
    ApplyLayerTransparencies();
    if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
        {
            // The inner block ends the lock before UpdateOverlay, since DrawOverlay takes the same
            // lock itself.
            QVX_ProcessorLock lock(*p);
            p->SetFrameHoldFlag(true);
        }
        UpdateOverlay(p->GetArena());
    }
}

// Fits the target into cx x cy with the frame's proportions, moves the display tile with it,
// redraws the overlays and works out the scale from frame to target. Without a processor the frame
// counts as 640 x 480.
void CVideoView::ResizeToSource(int cx, int cy)
{
    const int i = m_viewNumber;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    m_frame = p ? &p->GetFrame() : nullptr;
    const int fw = p ? p->GetFrameWidth() : 640;
    const int fh = p ? p->GetFrameHeight() : 480;
    if (QWidget* target = m_target.GetWidget(); target && fw > 0 && fh > 0 && cx > 0 && cy > 0) {
        int w = 0, h = 0;
        if (fw == fh) {
            w = h = std::min(cx, cy);
        } else {
            // g is the height that goes with the full width. A 640 x 480 frame in 440 x 450 gives
            // g = 330, which fits, so the target is 440 x 330. In 440 x 300 it does not fit, so
            // the height rules and the target is 400 x 300.
            const double g = static_cast<double>(fh) / fw * cx;
            if (cy > g) {
                w = cx;
                h = static_cast<int>(g);
            } else {
                w = static_cast<int>(static_cast<double>(fw) / fh * cy);
                h = cy;
            }
        }
        // Truncation can give 0 in a very thin view; 1 keeps the window and the tile from being
        // empty.
        m_clientWidth = std::max(1, w);
        m_clientHeight = std::max(1, h);
        target->setGeometry(0, 0, m_clientWidth, m_clientHeight);
        target->update();
        IVideoViewHost* host = GetVideoViewHost();
        CND3DWnd* wnd = host && m_attached ? host->AcquireDisplayWindow() : nullptr;
        if (wnd && p) {
            // One lock spans moving, clearing and redrawing, and it ends before DrawOverlay, which
            // locks the processor again.
            QVX_ProcessorLock lock(*p);
            if (wnd->IsReady())
                wnd->MoveViewWindow(i, 0, 0, m_clientWidth, m_clientHeight);
            // The video tile keeps its picture: it holds the last frame handed over, fitted to
            // the tile whatever the view's size, and a paused or stopped file sends no frame to
            // fill it again (a cleared tile would leave the view black until Play). A source
            // that changes clears its layers itself; the next frame replaces the picture.
            wnd->ClearArenaLayer(i);
            // The tracks and the drawing layers follow the new geometry.
            p->RedrawTracks();
            p->RedrawLayers();
        }
        if (wnd && p) {
            bool drawn = DrawOverlay(p->GetArena());
            // The arena layers of the other shown sources are drawn again over the moved tiles;
            // one render shows them all.
            for (int k = 0; k < kMaxVideoSources; ++k) {
                CVideoView* other = GetVideoView(k);
                QVX_SourceProcessor* q = GetSourceProcessor(k);
                // This view is already drawn, and a source that is not loaded or has no view has
                // no overlay to repeat.
                if (k == i || !other || !q || !IsSourceLoaded(k))
                    continue;
                wnd->ClearArenaLayer(k);
                // The call stands before the || on purpose: the other way round, a true drawn
                // would skip drawing the remaining views.
                drawn = other->DrawOverlay(q->GetArena()) || drawn;
            }
            if (drawn)
                wnd->RenderAndPresent(1);
        }
    }
    // Runs even when the target could not be fitted, using the last client size. A client width of
    // 440 over a 640 wide frame gives a scale of 0.6875; a client size of 0 gives 1.
    m_frameRight = fw > 0 ? fw : 640;
    m_frameBottom = fh > 0 ? fh : 480;
    m_scaleX = m_clientWidth > 0 ? static_cast<float>(m_clientWidth) / m_frameRight : 1.0f;
    m_scaleY = m_clientHeight > 0 ? static_cast<float>(m_clientHeight) / m_frameBottom : 1.0f;
}

// Takes up the source's present frame and size and works out the scale again, leaving the target
// window and the display as they are.
void CVideoView::UpdateScale()
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    m_frame = p ? &p->GetFrame() : nullptr;
    m_frameRight = p && p->GetFrameWidth() > 0 ? p->GetFrameWidth() : 640;
    m_frameBottom = p && p->GetFrameHeight() > 0 ? p->GetFrameHeight() : 480;
    m_scaleX = m_clientWidth > 0 ? static_cast<float>(m_clientWidth) / m_frameRight : 1.0f;
    m_scaleY = m_clientHeight > 0 ? static_cast<float>(m_clientHeight) / m_frameBottom : 1.0f;
}

// The coefficients come from this view's source, but the calls that set them carry no view number.
// Nothing happens until the view is attached and has a processor.
void CVideoView::ApplyLayerTransparencies()
{
    IVideoViewHost* host = GetVideoViewHost();
    CND3DWnd* wnd = host && m_attached ? host->AcquireDisplayWindow() : nullptr;
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (!wnd || !p)
        return;
    if (p->GetArena())
        wnd->SetArenaCoeff(p->GetArenaTransparency());
    if (ValidView(m_viewNumber)) {
        const QVX_VisualizStruct& vis = g_VisualizStruct[static_cast<std::size_t>(m_viewNumber)];
        wnd->SetContourCoeff(vis.contourTransparency);
        wnd->SetTrackCoeff(vis.trackTransparency);
    }
    if (wnd->IsReady()) {
        QVX_ProcessorLock lock(*p);
        wnd->RenderAndPresent(1);
    }
}

// Renders only if the layer changed; a refused or failed drawing leaves the picture on screen as
// it is.
void CVideoView::UpdateOverlay(QVX_BasicZOI* root)
{
    if (!DrawOverlay(root))
        return;
    IVideoViewHost* host = GetVideoViewHost();
    if (CND3DWnd* wnd = host && m_attached ? host->AcquireDisplayWindow() : nullptr)
        wnd->RenderAndPresent(1);
}

// Fills the arena layer without rendering, so ResizeToSource can draw several views and present
// once. True means that the layer changed and a render is due.
bool CVideoView::DrawOverlay(QVX_BasicZOI* root)
{
    const int i = m_viewNumber;
    IVideoViewHost* host = GetVideoViewHost();
    CND3DWnd* wnd = host && m_attached ? host->AcquireDisplayWindow() : nullptr;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    // m_frame is null until ResizeToSource or UpdateScale has found a processor.
    if (!wnd || !p || !m_frame || !wnd->IsReady())
        return false;
    if (p->GetSourceType() == kSourceTypeNone || (p->IsFileSource() && !p->IsVideoFileOpen()))
        return false;
    // No root means an empty overlay: the layer is cleared, and that counts as a change so the old
    // zones leave the screen.
    if (!root) {
        wnd->ClearArenaLayer(i);
        host->ArenaLayerDrawn(i);
        return true;
    }
    const int tw = wnd->GetTileWidth();
    const int th = wnd->GetTileHeight();
    if (tw <= 0 || th <= 0)
        return false;
    // The zones draw into a packed tile; it is copied into the locked tile row by row, whatever
    // the texture's pitch.
    std::vector<std::uint32_t> tile(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th), 0u);
    QVX_ZoneDrawStyle style;
    style.scale = host->GetDisplayScale(i);
    {
        QVX_ProcessorLock lock(*p);
        // The object being edited shows the polygon being drawn, and the held vertex its marker.
        auto draw = [&](QVX_BasicZOI* zone, bool current, bool marked, int selected) {
            // Applies to the edited object alone; the other zones are drawn in the plain way even
            // while a polygon is open.
            if (current && m_tool == 4)
                zone->DrawWithOpenPolygon(tile.data(), tw, th, style, m_polygonInProgress != 0);
            else
                zone->Draw(tile.data(), tw, th, style);
            if (current && marked && m_heldVertex >= 0)
                zone->DrawVertexMarker(tile.data(), tw, th, style, selected, m_heldVertex);
        };
        // The root needs shapes and an outline or a fill to be drawn, but its zones are visited
        // below even when it is not drawn itself.
        if ((root->outline || root->fill) && !root->shapes.empty())
            draw(root, root == m_arena && m_arenaCurrent, m_arenaMarked != 0, m_selArenaShape);
        // Only an arena has zones; any other root is drawn alone. The zones come after the root,
        // and hidden ones or those not of the static kind are left out.
        if (auto* arena = dynamic_cast<QVX_Arena*>(root))
            for (int z = 0; z < arena->GetZoneCount(); ++z)
                if (QVX_BasicZOI* zone = arena->GetZone(z);
                    zone && zone->kind == QVX_ZoneStatic && !zone->hidden && (zone->outline || zone->fill) &&
                    !zone->shapes.empty())
                    draw(zone, zone == m_currentZone && m_zoneCurrent, m_zoneMarked != 0, m_selZoneShape);
    }
    // The processor's lock has ended by now, so it is not held while the layer lock is taken.
    if (UploadArenaTile(*wnd, tile, tw, th) != 0)
        return false;
    host->ArenaLayerDrawn(i);
    return true;
}

// Copies a tile of tw * th pixels into the display's arena tile of this view. Returns 0 on
// success, the display's own code if locking fails, or 2 if locking reports success but gives no
// memory.
int CVideoView::UploadArenaTile(CND3DWnd& wnd, const std::vector<std::uint32_t>& tile, int tw, int th)
{
    wnd.LockLayer(DisplayLayer::Arena);
    BYTE* bits = nullptr;
    int pitch = 0;
    const int locked = wnd.LockArenaTile(m_viewNumber, &bits, &pitch);
    if (locked != 0 || !bits) {
        // The layer lock has to be left on this path too, or the next user of the layer would wait
        // for it.
        wnd.UnlockLayer(DisplayLayer::Arena);
        return locked != 0 ? locked : 2;
    }
    // Rows in the texture may be longer than the tile's. With tw = 640 a row holds 2560 bytes, and
    // with a pitch of 2816 row 2 starts at byte 5632, so one single copy would shear the picture.
    for (int y = 0; y < th; ++y)
        std::memcpy(bits + static_cast<std::ptrdiff_t>(y) * pitch, tile.data() + static_cast<std::size_t>(y) * tw,
                    static_cast<std::size_t>(tw) * 4);
    wnd.UnlockArenaTile();
    // The render takes the display's window lock and then the layer locks: the arena layer is
    // left first, so the locks are never taken the other way round.
    wnd.UnlockLayer(DisplayLayer::Arena);
    return 0;
}

// Stores the choice without drawing. If several flags are set, DrawCalibrationBars takes the first
// in the order one bar, horizontal, vertical.
void CVideoView::SetCalibrationBarFlags(bool oneBar, bool horizontal, bool vertical)
{
    m_oneBar = oneBar ? 1 : 0;
    m_horizontalBar = horizontal ? 1 : 0;
    m_verticalBar = vertical ? 1 : 0;
}

// Uses the same arena layer as the zones and so replaces their picture until DrawOverlay runs
// again. Returns 0 both on success and when there is nothing to draw on; another value is the
// upload's error code.
int CVideoView::DrawCalibrationBars()
{
    const int i = m_viewNumber;
    IVideoViewHost* host = GetVideoViewHost();
    CND3DWnd* wnd = host && m_attached ? host->AcquireDisplayWindow() : nullptr;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!wnd || !p || !wnd->IsReady())
        return 0;
    const int tw = wnd->GetTileWidth(), th = wnd->GetTileHeight();
    if (tw <= 0 || th <= 0)
        return 0;
    std::vector<std::uint32_t> tile(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th), 0u);
    // The bars are drawn as the zones are: frame coordinates through the view's display scale,
    // with the zones' line rasteriser, so a bar sits where the same points of a zone would.
    const float scale = host->GetDisplayScale(i);
    {
        QVX_ProcessorLock lock(*p);
        const COLORREF c = p->GetCalibrationBarColor();  // 0x00BBGGRR
        // The tile's pixels are blue, green, red, alpha in memory.
        const std::uint32_t colour = 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
                                     (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
        std::array<int, 4> e{};
        bool any = true;
        if (m_oneBar)
            e = p->GetOneBarEnds();
        else if (m_horizontalBar)
            e = p->GetHorizontalBarEnds();
        else if (m_verticalBar)
            e = p->GetVerticalBarEnds();
        else
            any = false;
        if (any) {
            QVX_RasterizeLine(static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2]),
                              static_cast<float>(e[3]), tile.data(), tw, th, 2, colour, scale);
            // Marks both ends of the bar: k = 0 takes e[0] and e[1], k = 1 takes e[2] and e[3].
            for (int k = 0; k < 2; ++k)
                QVX_RasterizeRectangle(static_cast<float>(e[2 * k]), static_cast<float>(e[2 * k + 1]), 4.0f, 5.0f,
                                       tile.data(), tw, th, 1, colour, scale);
        }
    }
    const int locked = UploadArenaTile(*wnd, tile, tw, th);
    if (locked != 0)
        return locked;
    // The processor is locked again for the render; the first lock ended before the upload took
    // the layer lock.
    QVX_ProcessorLock lock(*p);
    wnd->RenderAndPresent(1);
    return 0;
}

// ---- CVideoPane --------------------------------------------------------------------------------

CVideoPane::CVideoPane(int paneId) : CNorvPane(paneId)
{
    // An unknown pane id gives -1, which becomes view 0, so the number can index the view array.
    m_viewNumber = std::max(0, VideoPaneViewNumber(paneId));
    const CVantorEdition& e = CurrentEdition();
    const int i = m_viewNumber;
    if (WavelengthEdition() && i > 0) {
        // The fiber views: 465 nm view 1; three wavelengths: 560 nm view 2 and 410 nm view 3;
        // two wavelengths: 410 nm view 2.
        std::string text;
        // The trigger box may be absent; its own wavelength texts are used when it is there, and
        // the fixed numbers otherwise.
        QVX_TrigBox* box = g_pTrigBox;
        if (i == 1)
            text = box ? box->GetBlueWavelengthText() : "465";
        else if (e.IsThreeWavelengthPhotometry() && i == 2)
            text = box ? box->GetLimeWavelengthText() : "560";
        else if ((e.IsThreeWavelengthPhotometry() && i == 3) || (e.IsTwoWavelengthPhotometry() && i == 2))
            text = box ? box->GetUvWavelengthText() : "410";
        // A view that no branch matched, such as view 3 with two wavelengths, keeps an empty
        // caption instead of "Source nm".
        m_caption = text.empty() ? std::string() : "Source " + text + "nm";
    } else if (WavelengthEdition()) {
        m_caption = "Behavioral Video";
    } else {
        m_caption = "Video " + std::to_string(i + 1);
    }
    // The factory makes the view without a number; AttachView supplies it.
    SetViewClass([](QWidget* parent) { return std::make_unique<CVideoView>(parent); });
    // The per-source toolbar (record, pause, stop, heat maps, tracking buttons), titled with
    // the caption.
    if (HasSourceToolbar(i))
        SetToolbar(kToolbarId, m_caption);
}

// The view, destroyed before the pane, has left the video-view array and the display window.
CVideoPane::~CVideoPane() = default;

QSize CVideoPane::GetDefaultSize() const { return QSize(440, WavelengthEdition() ? 300 : 450); }

// Must run before the view's first update, which does nothing without a valid number. The slot is
// overwritten even if an older view holds it, and that view's destructor then leaves the new entry
// alone.
void CVideoPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    if (auto* v = dynamic_cast<CVideoView*>(view)) {
        v->SetViewNumber(m_viewNumber);
        g_videoViews[static_cast<std::size_t>(m_viewNumber)] = v;
    }
}
