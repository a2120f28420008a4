// Shape drawing and editing on the video: the view's mouse handlers turn presses, moves and
// releases into changes of the arena's and the zones' shapes. The view keeps only the editing
// state; the shapes belong to the source processor's arena. UI thread only; zone bounds are
// rebuilt under the processor lock, shape geometry is changed without it (the processor reads
// the zones through the polygons rebuilt after each gesture).
#include "vantor3/panes/videoview.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

// Limit for the arena and for each zone on its own; CreateShape and PolygonPress refuse the next
// shape once it is reached.
constexpr int kMaxShapes = 100;
// In frame pixels. Half-sizes are held at 4 or more while drawing and by the handles, so a drawn
// shape spans at least 8 pixels.
constexpr int kMinHalfSize = 4;

// Only the pointer is kept, so whoever installs a link must keep it alive until another one or
// null is set.
IVideoEditLink* g_link = nullptr;

bool Warn(const std::string& text)
{
    ui::AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return false;
}

// Gives null for a null shape as well as for any other kind, so callers can pass the result of
// GetShape straight in and test once.
QVX_FreehandShape* AsPolygon(QVX_Shape* s)
{
    return s && s->kind == QVX_ShapePolygon ? dynamic_cast<QVX_FreehandShape*>(s) : nullptr;
}

// A copy by value: the resize and creation steps are worked out on it and checked, and the shape
// itself changes only if the step is accepted.
videoshapes::Geometry GeometryOf(const QVX_Shape& s)
{
    return {s.kind, s.centerX, s.centerY, s.halfWidth, s.halfHeight, s.aspect};
}

// Does no checks of its own; the mouse handlers test the frame and the fiber corners first.
void ApplyGeometry(QVX_Shape& s, const videoshapes::Geometry& g)
{
    s.centerX = g.cx;
    s.centerY = g.cy;
    s.halfWidth = g.hw;
    s.halfHeight = g.hh;
    // An ellipse's corner handles keep the proportions it has now: its stored aspect follows every
    // step that changes one half-size alone (drawing it, its edge handles).
    if (s.kind == QVX_ShapeCircle)
        s.aspect = g.aspect;
    else if (s.kind == QVX_ShapeEllipse && g.hw > 0)
        s.aspect = g.hh / g.hw;
    // Comes last because it works from the centre and half-sizes set above.
    s.Rasterize();
}

} // namespace

void SetVideoEditLink(IVideoEditLink* link) { g_link = link; }
IVideoEditLink* InstalledVideoEditLink() { return g_link; }
// For callers that can't do without the link: it throws when none is installed, where
// InstalledVideoEditLink returns null.
IVideoEditLink& VideoEditLink()
{
    if (!g_link)
        throw std::logic_error("A video view was edited before its edit link was installed");
    return *g_link;
}

// ---- pure steps --------------------------------------------------------------------------------

namespace videoshapes {

// The left and top limits belong to the frame, the right and bottom ones do not. In a frame 640
// wide, a centre at 630 fits with a half-width of 9 (right edge 639) but not with 10 (640).
bool FitsFrame(const Geometry& g, int width, int height)
{
    return g.cx - g.hw >= 0 && g.cx + g.hw < width && g.cy - g.hh >= 0 && g.cy + g.hh < height;
}

// Handles count clockwise from the top left corner: 0, 2, 4, 6 are corners, 1 top, 3 right, 5
// bottom, 7 left. Half of the mouse step goes to the centre and half to the half-size, which keeps
// the opposite side in place. The result is a proposal; the caller checks it against the frame.
Geometry ResizeStep(Geometry g, int h, int dxi, int dyi)
{
    const float dx = static_cast<float>(dxi);
    const float dy = static_cast<float>(dyi);
    const bool circle = g.kind == QVX_ShapeCircle;
    const bool ellipse = g.kind == QVX_ShapeEllipse;
    // Circles and ellipses keep their stored aspect; rectangles and polygons the one they have.
    const float a = circle || ellipse ? g.aspect : (g.hw > 0 ? g.hh / g.hw : 1.0f);
    const float minHalf = static_cast<float>(kMinHalfSize);
    switch (h) {
    case 0:
    case 2:
    case 4:
    case 6:
        // Corners follow the horizontal step alone and derive the height from the aspect. Handle
        // 4, half-sizes 20 x 10 (aspect 0.5), dx = 4: the centre moves by (2, 1) and the
        // half-sizes become 22 x 11, so the left and top edges stay.
        g.cx += dx / 2;
        if (h == 0) {
            g.hw -= dx / 2;
            g.cy += a * dx / 2;
        } else if (h == 2) {
            g.hw += dx / 2;
            g.cy -= a * dx / 2;
        } else if (h == 4) {
            g.hw += dx / 2;
            g.cy += a * dx / 2;
        } else {
            g.hw -= dx / 2;
            g.cy -= a * dx / 2;
        }
        // The minimum is applied to the half-width before the height is derived, so the
        // proportions survive it. With an aspect of 0.5 the half-height can therefore go down to
        // 2.
        g.hw = std::max(minHalf, g.hw);
        g.hh = g.hw * a;
        break;
    case 3:
    case 7:
        // A circle grows in both directions even from a side handle, so its centre also moves
        // vertically: the top edge stays as well as the opposite side.
        if (circle) {
            g.hw += h == 3 ? dx / 2 : -dx / 2;
            g.cx += dx / 2;
            g.cy += h == 3 ? a * dx / 2 : -a * dx / 2;
            g.hw = std::max(minHalf, g.hw);
            g.hh = g.hw * a;
        } else {
            // Other kinds change their width alone; the opposite side stays, as half the step went
            // to the centre.
            g.hw = std::max(minHalf, g.hw + (h == 3 ? dx / 2 : -dx / 2));
            g.cx += dx / 2;
        }
        break;
    case 1:
    case 5:
        // The same for the top and bottom handles, driven by dy. Radius 10, aspect 1, handle 5, dy
        // = 6: both half-sizes become 13 and the centre moves by (3, 3), so the left and top edges
        // stay.
        if (circle) {
            g.hh += h == 5 ? dy / 2 : -dy / 2;
            g.cy += dy / 2;
            g.cx += h == 5 ? a * dy / 2 : -a * dy / 2;
            g.hh = std::max(minHalf, g.hh);
            // The width follows from the height here, so an aspect of 0 has to be kept out of the
            // division.
            g.hw = a > 0 ? g.hh / a : g.hh;
        } else {
            g.hh = std::max(minHalf, g.hh + (h == 5 ? dy / 2 : -dy / 2));
            g.cy += dy / 2;
        }
        break;
    default:
        break;
    }
    return g;
}

// The centre moves by half the mouse step and the half-sizes reach from it to the mouse, so the
// corner where the press began stays. Pressed at (100, 100) and moved to (120, 110): centre (110,
// 105), half-sizes 10 x 5.
Geometry CreationStep(Geometry g, int x, int y, int x0, int y0)
{
    g.cx += static_cast<float>(x - x0) / 2;
    g.cy += static_cast<float>(y - y0) / 2;
    g.hw = std::max(static_cast<float>(kMinHalfSize), std::fabs(g.cx - static_cast<float>(x)));
    // The radius follows the horizontal distance only; a purely vertical move shifts the circle
    // without making it larger.
    if (g.kind == QVX_ShapeCircle)
        g.hh = g.hw;
    else
        g.hh = std::max(static_cast<float>(kMinHalfSize), std::fabs(g.cy - static_cast<float>(y)));
    return g;
}

// Tests the square around the circle, not its arc. It has to reach into the left or right strip
// and, at the same time, into the top or bottom one; touching a limit exactly does not count.
bool EntersFiberCorner(float cx, float cy, float r, int width, int height, int extent)
{
    const float left = cx - r, right = cx + r, top = cy - r, bottom = cy + r;
    const float w = static_cast<float>(width), h = static_cast<float>(height), e = static_cast<float>(extent);
    const float c = static_cast<float>(kFiberCornerWidth);
    const bool atLeft = left < c, atRight = right > w - c;
    const bool atTop = top < e, atBottom = bottom > h - e;
    return (atLeft || atRight) && (atTop || atBottom);
}

// Only the left strip restricts the mouse: from kFiberCornerWidth on every y passes. Inside the
// strip, with a height of 480 and an extent of 100, y from 100 to 379 passes.
bool InFiberMouseRegion(int x, int y, int height, int extent)
{
    return x >= kFiberCornerWidth || (y >= extent && y <= height - extent - 1);
}

namespace {
// Both values are passed whatever the format uses; snprintf ignores the surplus one, so a format
// with one number works too. Longer results are cut at 95 characters.
std::string Format(const char* format, double a, double b = 0)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
} // namespace

// Units 0 are centimetres, any other value inches. A diameter of 50 pixels at 0.1 units per pixel
// gives "D = 5.0 cm"; without a calibration the scale is not used and pixels are shown.
std::string CircleSizeText(double diameter, bool calibrated, int units, double unitsPerPixel)
{
    if (!calibrated)
        return Format("D = %.0f pixel", diameter);
    return Format(units == 0 ? "D = %.1f cm" : "D = %.1f in", diameter * unitsPerPixel);
}

// Each axis has its own scale, so pixels need not be square: 200 x 100 pixels at 0.05 and 0.1 give
// "10.0 x 10.0 cm".
std::string BoxSizeText(double width, double height, bool calibrated, int units, double ux, double uy)
{
    if (!calibrated)
        return Format("%.0f x %.0f pixel", width, height);
    return Format(units == 0 ? "%.1f x %.1f cm" : "%.1f x %.1f in.", width * ux, height * uy);
}

// Takes whole pixels, as a polygon's bounds are integers; the calibrated text has the same form as
// that of a box.
std::string PolygonSizeText(int width, int height, bool calibrated, int units, double ux, double uy)
{
    if (!calibrated) {
        char text[64];
        std::snprintf(text, sizeof text, "%d x %d pixel", width, height);
        return text;
    }
    return Format(units == 0 ? "%.1f x %.1f cm" : "%.1f x %.1f in.", width * ux, height * uy);
}

} // namespace videoshapes

// ---- editing state -----------------------------------------------------------------------------

int CVideoView::FiberRuleExtent(const EditObject& o) const
{
    // The answer -1 means that no corner rule applies. A rule exists only for zones, in the two-
    // and three-wavelength editions, on a photometry view; the extent is then the height of the
    // corner boxes.
    if (o.arena || !o.zone)
        return -1;
    const CVantorEdition& e = CurrentEdition();
    if (!(e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry()))
        return -1;
    const QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    return p && p->IsPhotometryView() ? p->GetCanvasExtent() : -1;
}

bool CVideoView::BreaksFiberCorner(const EditObject& o, const QVX_Shape& s, const videoshapes::Geometry& g) const
{
    // Only circles are held to the rule; any other shape gets -1 and passes.
    const int extent = s.kind == QVX_ShapeCircle ? FiberRuleExtent(o) : -1;
    return extent >= 0 && videoshapes::EntersFiberCorner(g.cx, g.cy, g.hw, m_frameRight, m_frameBottom, extent);
}

bool CVideoView::InFiberRegion(const EditObject& o, int x, int y) const
{
    // Without a rule every position counts as allowed, so callers need not ask for the edition or
    // the kind of view.
    const int extent = FiberRuleExtent(o);
    return extent < 0 || videoshapes::InFiberMouseRegion(x, y, m_frameBottom, extent);
}

// Bundles the object with pointers to the view's own fields, so the gesture code is written once
// for arena and zones and its writes through the bundle change the view. The object may be null:
// test o.zone before using it.
CVideoView::EditObject CVideoView::ArenaObject()
{
    return {m_arena, &m_selArenaShape, &m_arenaChanged, &m_arenaMarked, true};
}

// The zone's index is not part of the bundle; the gesture code reads m_zoneIndex from the view.
CVideoView::EditObject CVideoView::ZoneObject()
{
    return {m_currentZone, &m_selZoneShape, &m_zoneChanged, &m_zoneMarked, false};
}

QVX_Arena* CVideoView::GetArena() const
{
    // The view always shows its source's arena: after a reset of the editing state (a selected
    // experiment, a loaded overlay) the arena the settings brought is the one to redraw.
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    return p ? p->GetArena() : nullptr;
}

QVX_BasicZOI* CVideoView::GetCurrentZone() const
{
    // The held pointer only tells that a zone is chosen. The zone returned is looked up again by
    // its index and may be another object than the held one.
    if (!m_currentZone)
        return nullptr;
    QVX_Arena* arena = GetArena();
    return arena && m_zoneIndex >= 0 ? arena->GetZone(m_zoneIndex) : nullptr;
}

// Run it before following m_arena or m_currentZone in a handler: the arena can be replaced between
// two events.
void CVideoView::RevalidateScene()
{
    // Only the pointers' values are compared: the held objects may be gone.
    QVX_BasicZOI* zone = GetCurrentZone();
    // The zone was looked up above, while m_currentZone still told whether one was chosen. If the
    // lookup found nothing, the pointer becomes null while the index stays.
    m_arena = GetArena();
    m_currentZone = zone;
}

// Pointer and index are set together: an index that gives no zone leaves null and -1.
void CVideoView::SetCurrentZone(int index)
{
    RevalidateScene();
    QVX_BasicZOI* zone = m_arena && index >= 0 ? m_arena->GetZone(index) : nullptr;
    m_currentZone = zone;
    m_zoneIndex = zone ? index : -1;
}

// Divides by the display scale and drops the fraction: at scale 2, widget x = 101 is frame x = 50.
// A scale that is not set yet (0 or less) counts as 1, which also keeps the division valid.
QPoint CVideoView::ToFrame(QPoint w) const
{
    const float sx = m_scaleX > 0 ? m_scaleX : 1.0f;
    const float sy = m_scaleY > 0 ? m_scaleY : 1.0f;
    return {static_cast<int>(static_cast<float>(w.x()) / sx), static_cast<int>(static_cast<float>(w.y()) / sy)};
}

void CVideoView::SetCursor(VideoCursor cursor)
{
    // Remembered even when there is no widget to show it on.
    m_cursor = cursor;
    QWidget* target = m_target.GetWidget();
    if (!target)
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursor) {
    case VideoCursor::Arrow: shape = Qt::ArrowCursor; break;
    case VideoCursor::Cross: shape = Qt::CrossCursor; break;
    case VideoCursor::No: shape = Qt::ForbiddenCursor; break;
    case VideoCursor::SizeAll: shape = Qt::SizeAllCursor; break;
    case VideoCursor::SizeNWSE: shape = Qt::SizeFDiagCursor; break;
    case VideoCursor::SizeNS: shape = Qt::SizeVerCursor; break;
    case VideoCursor::SizeNESW: shape = Qt::SizeBDiagCursor; break;
    case VideoCursor::SizeWE: shape = Qt::SizeHorCursor; break;
    }
    target->setCursor(shape);
}

// Opposite handles share a cursor, as they stretch along the same line; 3 and 7 fall to the
// default.
VideoCursor CVideoView::HandleCursor(int h)
{
    switch (h) {
    case 0:
    case 4: return VideoCursor::SizeNWSE;
    case 1:
    case 5: return VideoCursor::SizeNS;
    case 2:
    case 6: return VideoCursor::SizeNESW;
    default: return VideoCursor::SizeWE;
    }
}

void CVideoView::Redraw()
{
    if (m_arena)
        UpdateOverlay(m_arena);
}

// Forgets the editing state of the view alone; the shapes and their selected flags are not
// touched. For the indices and the pending point -1 means none, as 0 is a valid index and
// coordinate.
void CVideoView::ResetSelection()
{
    m_arena = nullptr;
    m_currentZone = nullptr;
    m_zoneIndex = -1;
    m_combineOp = 3;
    m_drag = m_moving = m_resizing = 0;
    m_arenaChanged = m_zoneChanged = m_arenaMarked = m_zoneMarked = 0;
    m_polygonInProgress = m_skipContextMenu = m_arenaCurrent = m_zoneCurrent = 0;
    m_tool = 0;
    m_selArenaShape = m_selZoneShape = -1;
    m_heldHandle = m_heldVertex = -1;
    m_lastX = m_lastY = 0;
    m_pendingX = m_pendingY = -1;
    m_oneBar = m_horizontalBar = m_verticalBar = 0;
    m_contextMenuShown = 0;
}

void CVideoView::ClearShapeSelection()
{
    RevalidateScene();
    if (!m_arena || m_selArenaShape < 0)
        return;
    // The shape's own flag has to be cleared while the index still tells which shape it is.
    if (QVX_Shape* s = m_arena->GetShape(m_selArenaShape))
        s->selected = 0;
    m_heldHandle = -1;
    m_selArenaShape = -1;
    UpdateOverlay(m_arena);
}

void CVideoView::ClearZoneShapeSelection()
{
    RevalidateScene();
    if (!m_currentZone || m_selZoneShape < 0)
        return;
    // Same order as for the arena: first the shape's flag, then the index.
    if (QVX_Shape* s = m_currentZone->GetShape(m_selZoneShape))
        s->selected = 0;
    m_heldHandle = -1;
    m_selZoneShape = -1;
    UpdateOverlay(m_arena);
}

namespace {
// The bounds only grow here. They start as the single first point in PolygonPress, and each new or
// passing point can push them outwards. False means the shape is no polygon.
bool Widen(QVX_Shape* s, int x, int y)
{
    QVX_FreehandShape* f = AsPolygon(s);
    if (!f)
        return false;
    f->minX = std::min(f->minX, x);
    f->maxX = std::max(f->maxX, x);
    f->minY = std::min(f->minY, y);
    f->maxY = std::max(f->maxY, y);
    return true;
}
} // namespace

void CVideoView::ExtendShapeBounds(int shape, int x, int y)
{
    RevalidateScene();
    // The size is shown only if the bounds could be widened and the Scene pane is there to show
    // it.
    if (m_arena && Widen(m_arena->GetShape(shape), x, y) && VideoEditLink().IsScenePaneOpen(m_viewNumber))
        ShowShapeSize(shape);
}

void CVideoView::ExtendZoneShapeBounds(int zone, int shape, int x, int y)
{
    RevalidateScene();
    QVX_BasicZOI* z = m_arena ? m_arena->GetZone(zone) : nullptr;
    if (z && Widen(z->GetShape(shape), x, y) && VideoEditLink().IsScenePaneOpen(m_viewNumber))
        ShowZoneShapeSize(zone, shape);
}

// ---- gates ---------------------------------------------------------------------------------------

namespace {
// Matters only in the editions tested below. Arming, starting and recording block presses and
// releases alike.
bool RunStateBlocks(bool press)
{
    IVideoEditLink& link = VideoEditLink();
    const CVantorEdition& e = CurrentEdition();
    if (!(e.IsPhotometrySystem() || e.HasEditionFlagIOnly()))
        return false;
    CTrackModeController* c = GetTrackModeController();
    if (c && (c->IsArmed() || c->IsAnyLiveSourceRecordStarted() || c->IsAnyActiveSourceRecording()))
        return true;
    // A background job blocks presses only, so a gesture begun before the job can still be
    // finished.
    return press && link.IsBackgroundJobRunning();
}
} // namespace

namespace {
// Presses on zones are ignored only in the Files configuration of the editions that play
// experiment sessions: while the sessions are played as recorded, and on photometry sources
// while they are analysed. The session mode stays set in Cameras, where every zone takes
// presses, and the other editions have no sessions: there the mode means nothing and their
// zones always take presses in a retracked file.
bool ZonePressesBlocked(IVideoEditLink& link, const QVX_SourceProcessor* p)
{
    const CVantorEdition& e = CurrentEdition();
    if (!TheVideoConfig().IsFiles() || !(e.IsPhotometrySystem() || e.HasEditionFlagIOnly()))
        return false;
    return link.AreSessionsViewedAsRecorded() || (p && p->IsPhotometryView() && link.AreSessionsAnalyzed());
}
} // namespace

// In the Files configuration a view takes presses only while its source is retracked; a missing
// processor counts as not retracked.
bool CVideoView::IsPressGated() const
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (TheVideoConfig().IsFiles() && (!p || !p->IsRetrackMode()))
        return true;
    if (VideoEditLink().IsSessionUpdateJobRunning())
        return true;
    return RunStateBlocks(true);
}

// The retrack mode is not asked for here, unlike in IsPressGated.
bool CVideoView::IsReleaseGated() const
{
    return VideoEditLink().IsSessionUpdateJobRunning() || RunStateBlocks(false);
}

// Leaves the selection, the chosen tool and the changed flags alone. m_heldHandle may keep its
// value, since a drag uses it only together with m_resizing.
void CVideoView::ClearGestureFlags()
{
    m_drag = m_moving = m_resizing = 0;
    m_arenaMarked = m_zoneMarked = 0;
    m_heldVertex = -1;
}

void CVideoView::SelectRowOf(EditObject o)
{
    IVideoEditLink& link = VideoEditLink();
    if (!link.IsScenePaneOpen(m_viewNumber))
        return;
    if (o.arena) {
        // An index below 0 means the whole object, which has its own row above those of its
        // shapes.
        if (*o.selected >= 0)
            link.SelectArenaShapeRow(m_viewNumber, *o.selected);
        else
            link.SelectArenaRow(m_viewNumber);
    } else {
        const CVantorEdition& e = CurrentEdition();
        QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
        // On a photometry view of these editions the zone's row is selected whichever shape was
        // hit.
        if ((e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry()) && p && p->IsPhotometryView())
            link.SelectZoneRow(m_viewNumber, m_zoneIndex, true);
        else if (*o.selected >= 0)
            link.SelectZoneShapeRow(m_viewNumber, m_zoneIndex, *o.selected);
        else
            link.SelectZoneRow(m_viewNumber, m_zoneIndex, false);
    }
}

void CVideoView::ShowSizeOf(EditObject o)
{
    // A whole object (-1) has no single size to show.
    if (!VideoEditLink().IsScenePaneOpen(m_viewNumber) || *o.selected < 0)
        return;
    if (o.arena)
        ShowShapeSize(*o.selected);
    else
        ShowZoneShapeSize(m_zoneIndex, *o.selected);
}

// ---- left press --------------------------------------------------------------------------------

void CVideoView::OnLButtonDown(QPoint point)
{
    if (IsPressGated())
        return;
    // The fiber window takes the press before the scene's state is loaded or changed.
    if (FiberWindowActive()) {
        const QPoint f = ToFrame(point);
        FiberWindowPress(f.x(), f.y());
        return;
    }
    IVideoEditLink& link = VideoEditLink();
    link.LoadEditTarget(*this);
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (!m_arena && p)
        m_arena = p->GetArena();
    // LoadEditTarget and the lines above may leave pointers that are out of date, and everything
    // below follows them.
    RevalidateScene();
    const QPoint f = ToFrame(point);
    // The first move measures its step from here, and CreationStep relies on it: a new shape's
    // centre starts at the same point.
    m_pressX = m_lastX = f.x();
    m_pressY = m_lastY = f.y();
    // A press goes to the current object, arena or zone; with neither current it looks for one
    // under the mouse. With both flags set nothing happens.
    if (m_arenaCurrent && !m_zoneCurrent) {
        // Cleared at the start so that at the release the flag tells about this gesture alone.
        m_arenaChanged = 0;
        if (m_arena)
            PressOnObject(ArenaObject(), f.x(), f.y());
    } else if (m_zoneCurrent && !m_arenaCurrent) {
        m_zoneChanged = 0;
        if (m_currentZone && !ZonePressesBlocked(link, p))
            PressOnObject(ZoneObject(), f.x(), f.y());
        else if (m_currentZone && m_tool != 0)
            TheNorvLog().Log("No shape drawn in zone #%d: zones are not edited while the sessions are %s", m_zoneIndex + 1,
                             link.AreSessionsViewedAsRecorded() ? "viewed as recorded" : "analyzed");
    } else if (!m_arenaCurrent && !m_zoneCurrent) {
        PickObject(f.x(), f.y());
    }
    link.StoreEditTarget(*this);
}

// Makes the first static zone under the mouse current and starts moving it; where zones overlap,
// the lowest index wins. The parameter skip names a zone the caller has already tested, -1 for
// none.
bool CVideoView::PickZone(int x, int y, int skip)
{
    if (!m_arena)
        return false;
    for (int z = 0; z < m_arena->GetZoneCount(); ++z) {
        QVX_BasicZOI* zone = m_arena->GetZone(z);
        int first = -1, count = 0;
        if (z == skip || !zone || zone->kind != QVX_ZoneStatic || zone->shapes.empty() ||
            !zone->HitInside(static_cast<float>(x), static_cast<float>(y), first, count))
            continue;
        m_zoneCurrent = 1;
        m_arenaCurrent = 0;
        m_zoneIndex = z;
        m_currentZone = zone;
        // A selection left from the previous zone would be an index into other shapes; with -1
        // InsidePress picks the shape that was hit.
        m_selZoneShape = -1;
        m_zoneChanged = 0;
        InsidePress(ZoneObject(), x, y);
        // InsidePress has just selected the row of the shape, so coming after it this leaves the
        // zone's own row selected.
        if (VideoEditLink().IsScenePaneOpen(m_viewNumber))
            VideoEditLink().SelectZoneRow(m_viewNumber, z, false);
        return true;
    }
    return false;
}

void CVideoView::PickObject(int x, int y)
{
    IVideoEditLink& link = VideoEditLink();
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (!m_arena || ZonePressesBlocked(link, p))
        return;
    // Zones are tried before the arena: one lying inside an arena shape could not be picked
    // otherwise.
    if (PickZone(x, y, -1))
        return;
    int first = -1, count = 0;
    if (!m_arena->shapes.empty() && m_arena->HitInside(static_cast<float>(x), static_cast<float>(y), first, count)) {
        m_arenaChanged = 0;
        InsidePress(ArenaObject(), x, y);
        return;
    }
    // Nothing was hit, so both the zone and every selected shape are given up.
    m_currentZone = nullptr;
    m_zoneIndex = -1;
    m_arena->ClearSelection();
    m_selArenaShape = m_selZoneShape = -1;
    Redraw();
}

void CVideoView::InsidePress(EditObject o, int x, int y)
{
    int first = -1, count = 0;
    if (!o.zone || !o.zone->HitInside(static_cast<float>(x), static_cast<float>(y), first, count))
        return;
    // A single shape under the mouse is taken. Where several overlap, an existing selection is
    // kept and only without one does the first shape win, so repeated presses do not jump between
    // them.
    if (count == 1 || (count > 1 && *o.selected < 0))
        *o.selected = first;
    // The press already starts a move; if the mouse stays where it is, MoveWithDrag changes
    // nothing.
    m_drag = m_moving = 1;
    m_resizing = 0;
    if (o.arena) {
        m_arenaCurrent = 1;
        m_zoneCurrent = 0;
    } else {
        m_zoneCurrent = 1;
        m_arenaCurrent = 0;
    }
    o.zone->UnselectShapes();
    o.zone->selectedWhole = 0;
    // Still below 0 means the hit named no single shape: the whole object is selected, and
    // MoveWithDrag then moves a grouped object as one.
    if (*o.selected < 0) {
        o.zone->selectedWhole = 1;
    } else if (QVX_Shape* s = o.zone->GetShape(*o.selected)) {
        s->selected = 1;
    }
    SelectRowOf(o);
    Redraw();
}

// The order of the tests decides what a press means: an unfinished gesture, a drawing tool, the
// press after a menu, then a polygon vertex, a handle, an outline, the inside, and last the other
// objects. The caller makes sure that o.zone is not null.
void CVideoView::PressOnObject(EditObject o, int x, int y)
{
    if (m_moving || m_resizing) {
        // A gesture whose release was lost ends here.
        if (o.arena)
            FinishArenaGesture(x, y);
        else
            FinishZoneGesture(x, y);
        ClearGestureFlags();
        return;
    }
    // Tools 1 to 3 draw circle, rectangle and ellipse, 4 draws a polygon, and 0 selects and edits.
    if (m_tool >= 1 && m_tool <= 3) {
        CreateShape(o, x, y);
        return;
    }
    if (m_tool == 4) {
        PolygonPress(o, x, y);
        return;
    }
    if (m_tool != 0)
        return;
    // The first press after the context menu only clears the flag.
    if (m_contextMenuShown) {
        m_contextMenuShown = 0;
        return;
    }
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    QVX_BasicZOI& zone = *o.zone;
    // Vertex of the selected polygon.
    if (QVX_FreehandShape* poly = AsPolygon(zone.GetShape(*o.selected)); poly && !m_drag) {
        // Vertices come before the handles and the outline, since they lie on the polygon's edge
        // and the outline test would take the press.
        const int v = zone.HitPolygonVertex(fx, fy, *o.selected);
        if (v >= 0 && v < poly->GetPointCount()) {
            m_heldVertex = v;
            // ReleaseOnObject compares the final place with this one to tell whether the vertex
            // was really moved.
            m_vertexX = static_cast<float>(poly->points[static_cast<std::size_t>(v)].x);
            m_vertexY = static_cast<float>(poly->points[static_cast<std::size_t>(v)].y);
            m_drag = 1;
            *o.marked = 1;
            // A vertex drag is known by the marked flag and m_heldVertex, not by these two.
            m_moving = m_resizing = 0;
            SelectRowOf(o);
            zone.UnselectShapes();
            poly->selected = 1;
            poly->Rasterize();
            Redraw();
            return;
        }
    }
    // A handle of the selected shape. Tested before the outlines: the edge handles lie on the
    // outline, and would otherwise never be grabbed.
    if (*o.selected >= 0) {
        const int h = zone.HitHandle(fx, fy, *o.selected);
        if (h >= 0) {
            m_heldHandle = h;
            // From here on MoveWithDrag resizes the shape by the handle held, and the release ends
            // the gesture through the m_resizing branch.
            m_resizing = 1;
            SelectRowOf(o);
            m_drag = 1;
            SetCursor(HandleCursor(h));
            return;
        }
    }
    // An outline edge.
    int hit = -1;
    if (zone.HitOutline(fx, fy, hit)) {
        *o.selected = hit;
        // A press on an outline only selects: with neither moving nor resizing set, MoveWithDrag
        // leaves the shape where it is.
        m_drag = 1;
        m_moving = m_resizing = 0;
        zone.UnselectShapes();
        zone.selectedWhole = 0;
        if (QVX_Shape* s = zone.GetShape(hit))
            s->selected = 1;
        else
            zone.selectedWhole = 1;
        SelectRowOf(o);
        // A selected zone outline takes the selection away from the arena, so that shapes of both
        // are not marked at once.
        if (!o.arena && m_arena) {
            m_arena->UnselectShapes();
            m_arena->selectedWhole = 0;
            m_selArenaShape = -1;
            Redraw();
        }
        return;
    }
    int first = -1, count = 0;
    if (zone.HitInside(fx, fy, first, count)) {
        InsidePress(o, x, y);
        return;
    }
    // The press missed everything of the arena: a zone under the mouse takes over, otherwise the
    // arena stays current with nothing selected.
    if (o.arena) {
        m_selArenaShape = -1;
        m_arenaMarked = 0;
        zone.selectedWhole = 0;
        m_arena->ClearSelection();
        if (!PickZone(x, y, -1)) {
            m_currentZone = nullptr;
            m_zoneIndex = -1;
            Redraw();
        }
        return;
    }
    // The current zone is skipped, as its inside has just been tested.
    if (PickZone(x, y, m_zoneIndex))
        return;
    // No other zone was hit either: the zone is given up, and then the arena gets its turn.
    m_zoneCurrent = 0;
    m_currentZone = nullptr;
    m_zoneIndex = -1;
    m_selZoneShape = -1;
    if (m_arena && !m_arena->shapes.empty() &&
        m_arena->HitInside(fx, fy, first, count)) {
        m_arenaChanged = 0;
        InsidePress(ArenaObject(), x, y);
        return;
    }
    if (m_arena)
        m_arena->ClearSelection();
    m_selArenaShape = -1;
    Redraw();
}

// Adds a shape of the smallest size at the press point and leaves m_drag set, so the following
// moves draw it larger through CreationStep. The tool stays chosen until the release.
void CVideoView::CreateShape(EditObject o, int x, int y)
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (!p)
        return;
    if (o.zone->GetShapeCount() >= kMaxShapes) {
        TheNorvLog().Log("No shape drawn: the %s holds %d shapes, the most it can hold", o.arena ? "arena" : "zone",
                         kMaxShapes);
        return;
    }
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    QVX_Shape* s = nullptr;
    {
        // Adding changes the list of shapes, which the processor may be reading.
        QVX_ProcessorLock lock(*p);
        if (o.arena) {
            // The half-sizes of 4 match kMinHalfSize, so a click without a move leaves a shape 8
            // pixels across. Tool 3, the ellipse, falls to the last branch.
            if (m_tool == 1)
                s = p->AddArenaCircle(fx, fy, 4, 4, 0, m_combineOp);
            else if (m_tool == 2)
                s = p->AddArenaRectangle(fx, fy, 4, 4, 0, m_combineOp);
            else
                s = p->AddArenaEllipse(fx, fy, 4, 4, 0, m_combineOp);
        } else {
            if (m_tool == 1)
                s = p->AddZoneCircle(m_zoneIndex, fx, fy, 4, 4, 0, m_combineOp);
            else if (m_tool == 2)
                s = p->AddZoneRectangle(m_zoneIndex, fx, fy, 4, 4, 0, m_combineOp);
            else
                s = p->AddZoneEllipse(m_zoneIndex, fx, fy, 4, 4, 0, m_combineOp);
        }
    }
    // Nothing was added, so selection and drag stay as they were. Otherwise the new shape is the
    // last one, and its index is the count less one.
    if (!s)
        return;
    *o.selected = o.zone->GetShapeCount() - 1;
    m_drag = 1;
    VideoEditLink().AddLastShapeRow(m_viewNumber, o.arena ? -1 : m_zoneIndex);
    if (o.arena)
        TheNorvLog().LogCode("C172", "New shape added to arena");
    else
        TheNorvLog().LogCode("C173", "New shape added to Zone #%d", m_zoneIndex + 1);
}

// While a polygon is drawn its last point is provisional and follows the mouse; the points before
// it are fixed. The first press creates the polygon, and each later one fixes a point, closes the
// polygon or is refused.
void CVideoView::PolygonPress(EditObject o, int x, int y)
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (!p)
        return;
    if (!m_polygonInProgress) {
        // A polygon can't begin outside the frame or in an object that is already full.
        if (!InsideFrame(x, y) || o.zone->GetShapeCount() >= kMaxShapes)
            return;
        QVX_FreehandShape* poly = nullptr;
        {
            QVX_ProcessorLock lock(*p);
            poly = o.arena ? p->AddArenaFreehand(0, m_combineOp) : p->AddZoneFreehand(m_zoneIndex, 0, m_combineOp);
        }
        if (!poly)
            return;
        // Added twice on purpose: the first copy is fixed, the second is the provisional point.
        // From here on the number of points is the fixed ones plus one.
        poly->AddPoint(x, y);
        poly->AddPoint(x, y);
        poly->minX = poly->maxX = x;
        poly->minY = poly->maxY = y;
        *o.selected = o.zone->GetShapeCount() - 1;
        m_polygonInProgress = 1;
        m_drag = 1;
        VideoEditLink().AddLastShapeRow(m_viewNumber, o.arena ? -1 : m_zoneIndex);
        if (o.arena)
            TheNorvLog().LogCode("C172", "New shape added to arena");
        else
            TheNorvLog().LogCode("C173", "New shape added to Zone #%d", m_zoneIndex + 1);
        Redraw();
        return;
    }
    QVX_FreehandShape* poly = AsPolygon(o.zone->GetShape(*o.selected));
    if (!poly || poly->points.empty())
        return;
    if (!InsideFrame(x, y)) {
        // Outside the frame the last inside point stands in, coordinate by coordinate.
        if (!o.arena)
            return;
        // OnMouseMove noted the pending values when the mouse left the frame. Frame 640 wide, last
        // inside point (630, 200), press at (650, 210): x becomes 630 and y stays 210.
        if (m_pendingX >= 0 && (x < 0 || x >= m_frameRight))
            x = m_pendingX;
        if (m_pendingY >= 0 && (y < 0 || y >= m_frameBottom))
            y = m_pendingY;
        // Used once; the next time the mouse leaves the frame it notes new values.
        m_pendingX = m_pendingY = -1;
        if (!InsideFrame(x, y))
            return;
    }
    // A press on the first point, with three points fixed, closes the polygon there (the edge
    // back to it would otherwise count as crossing the first edge).
    const QVX_PolyPoint& first = poly->points.front();
    // A count of 4 is three fixed points and the provisional one, the fewest that make a polygon.
    // Near means less than 4 pixels away on each axis.
    if (poly->GetPointCount() >= 4 && std::fabs(x - first.x) < 4 && std::fabs(y - first.y) < 4) {
        ClosePolygon(o, x, y);
        // Closing set the flag for the context menu, but a left press brings no menu; left set, it
        // would swallow the next one.
        m_skipContextMenu = 0;
        return;
    }
    // The refused point is not fixed: the polygon stays open and the provisional point goes on
    // following the mouse.
    if (poly->GetPointCount() >= 4 && poly->WouldNewPointCross(x, y)) {
        Warn("C910 Can not create self-intersecting polygons");
        return;
    }
    // The provisional point is fixed at the press and a new one starts on the same spot, so the
    // count grows by one.
    poly->points.back() = {static_cast<double>(x), static_cast<double>(y)};
    poly->AddPoint(x, y);
    m_drag = 1;
    if (o.arena)
        ExtendShapeBounds(*o.selected, x, y);
    else
        ExtendZoneShapeBounds(m_zoneIndex, *o.selected, x, y);
    Redraw();
}

// ---- moves -------------------------------------------------------------------------------------

void CVideoView::OnMouseMove(QPoint point)
{
    if (FiberWindowActive()) {
        const QPoint f = ToFrame(point);
        FiberWindowMove(f.x(), f.y());
        return;
    }
    // The arena may have been replaced since the last event, and the shapes are followed below.
    RevalidateScene();
    const QPoint f = ToFrame(point);
    const int x = f.x();
    const int y = f.y();
    const bool inside = InsideFrame(x, y);
    const bool arenaObject = m_arena && m_arenaCurrent && !m_arena->shapes.empty();
    const bool zoneObject = m_currentZone && m_zoneCurrent && !m_currentZone->shapes.empty();
    const bool toolChosen = m_tool != 0;
    // With no object current this gives the zone's bundle, whose object may be null; that is why
    // each branch tests o.zone.
    EditObject o = m_arenaCurrent && !m_zoneCurrent ? ArenaObject() : ZoneObject();
    if (m_drag && (m_tool == 0 || m_tool == 4) && (arenaObject || zoneObject) && o.zone) {
        MoveWithDrag(o, x, y);
    } else if (m_drag && m_tool >= 1 && m_tool <= 3 && o.zone && *o.selected >= 0) {
        // The shape being drawn follows the mouse.
        if (QVX_Shape* s = o.zone->GetShape(*o.selected); s && inside && (x != m_lastX || y != m_lastY)) {
            // The step is measured from the last position and tried on a copy.
            const videoshapes::Geometry g = videoshapes::CreationStep(GeometryOf(*s), x, y, m_lastX, m_lastY);
            // A step that would leave the frame or enter a fiber corner does not change the shape.
            if (!BreaksFiberCorner(o, *s, g) && videoshapes::FitsFrame(g, m_frameRight, m_frameBottom)) {
                ApplyGeometry(*s, g);
                ShowSizeOf(o);
            }
            m_lastX = x;
            m_lastY = y;
            Redraw();
        }
    } else if (!m_drag && o.zone) {
        // No button is held: the cursor shows what a press here would grab, and a polygon being
        // drawn follows the mouse. The release after each polygon press clears m_drag, so drawing
        // comes through here between the clicks.
        const int h = *o.selected >= 0 ? o.zone->HitHandle(static_cast<float>(x), static_cast<float>(y), *o.selected) : -1;
        if (h >= 0 && !toolChosen) {
            SetCursor(InFiberRegion(o, x, y) ? HandleCursor(h) : VideoCursor::No);
        } else if (m_polygonInProgress) {
            if (QVX_FreehandShape* poly = AsPolygon(o.zone->GetShape(*o.selected)); poly && !poly->points.empty()) {
                if (inside) {
                    // Only the provisional point moves; the fixed ones stay.
                    poly->points.back() = {static_cast<double>(x), static_cast<double>(y)};
                    if (o.arena)
                        ExtendShapeBounds(*o.selected, x, y);
                    else
                        ExtendZoneShapeBounds(m_zoneIndex, *o.selected, x, y);
                } else {
                    // Noted on the first move outside and then kept, so that PolygonPress can use
                    // the place where the mouse left the frame.
                    if (m_pendingX < 0)
                        m_pendingX = m_lastX;
                    if (m_pendingY < 0)
                        m_pendingY = m_lastY;
                }
                Redraw();
            }
        } else if (!toolChosen) {
            SetCursor(VideoCursor::Arrow);
        }
    }
    // With a tool chosen this replaces whatever cursor was set above.
    if (toolChosen && m_arena && (m_arenaCurrent || m_zoneCurrent || !m_arena->shapes.empty()))
        SetCursor(inside ? VideoCursor::Cross : VideoCursor::No);
    // During polygon drawing the last position must stay the last one inside the frame, since the
    // pending point is taken from it.
    if (inside || !m_polygonInProgress) {
        m_lastX = x;
        m_lastY = y;
    }
}

// Applies one mouse step to whatever the press grabbed: a vertex, a whole grouped object, one
// shape or a handle. Each change is tested first, and a step that does not pass leaves the shape
// as it is.
void CVideoView::MoveWithDrag(EditObject o, int x, int y)
{
    const bool inside = InsideFrame(x, y);
    QVX_BasicZOI& zone = *o.zone;
    QVX_Shape* s = zone.GetShape(*o.selected);
    // A vertex is put at the mouse itself rather than moved by the step, so no error adds up.
    // Crossing edges are allowed while dragging and tested at the release.
    if (*o.marked && s && m_heldVertex >= 0) {
        if (inside) {
            if (QVX_FreehandShape* poly = AsPolygon(s)) {
                poly->SetVertex(x, y, m_heldVertex);
                poly->Rasterize();
                if (o.arena)
                    m_pendingX = m_pendingY = -1;
                ShowSizeOf(o);
            }
            m_lastX = x;
            m_lastY = y;
            Redraw();
        }
        // Outside the frame the vertex stays where the mouse last was inside.
        return;
    }
    if (!inside) {
        if (m_moving)
            SetCursor(VideoCursor::No);
        return;
    }
    // Without a step there is nothing to change, and no redraw is needed.
    if (x == m_lastX && y == m_lastY)
        return;
    const int dx = x - m_lastX;
    const int dy = y - m_lastY;
    if (m_moving && !InFiberRegion(o, x, y)) {
        // Over a heat-map legend box a fiber does not follow the mouse.
        SetCursor(VideoCursor::No);
        return;
    }
    if (*o.selected < 0 && zone.grouped && m_moving) {
        SetCursor(VideoCursor::SizeAll);
        // A group moves as a whole or not at all, so every shape is tested before the first one
        // moves.
        bool cornerFree = true;
        for (const auto& shape : zone.shapes) {
            videoshapes::Geometry g = GeometryOf(*shape);
            g.cx += static_cast<float>(dx);
            g.cy += static_cast<float>(dy);
            // The corner test uses whole pixels, 10.5 counting as 10; only the copy is cut, the
            // shape keeps its size.
            g.hw = std::trunc(g.hw);
            cornerFree = cornerFree && !BreaksFiberCorner(o, *shape, g);
        }
        if (cornerFree && zone.CanMoveBy(x, y, m_lastX, m_lastY, m_frameRight, m_frameBottom)) {
            zone.MoveBy(static_cast<float>(dx), static_cast<float>(dy), m_frameRight, m_frameBottom);
            *o.changed = 1;
            // The contour has moved with the shapes, so its bounds must follow.
            zone.UpdateContourBounds();
            if (!o.arena)
                VideoEditLink().ZoneEventsChanged(m_viewNumber, m_zoneIndex);
        }
    } else if (s && m_moving) {
        SetCursor(VideoCursor::SizeAll);
        const float nx = s->centerX + static_cast<float>(dx);
        const float ny = s->centerY + static_cast<float>(dy);
        videoshapes::Geometry moved = GeometryOf(*s);
        moved.cx = nx;
        moved.cy = ny;
        // As for groups, the half-width is cut to whole pixels for the corner test alone.
        moved.hw = std::trunc(moved.hw);
        if (!BreaksFiberCorner(o, *s, moved) && s->CanMoveTo(nx, ny, m_frameRight, m_frameBottom)) {
            s->MoveTo(nx, ny);
            *o.changed = 1;
            if (!o.arena) {
                // Zones can be used by events, so each accepted move of one is reported; the arena
                // has no such report.
                VideoEditLink().ZoneEventsChanged(m_viewNumber, m_zoneIndex);
                if (s->kind == QVX_ShapeCircle)
                    MirrorFiberStep(m_zoneIndex, *o.selected, false);
            }
        }
    } else if (s && m_resizing && m_heldHandle >= 0) {
        SetCursor(InFiberRegion(o, x, y) ? HandleCursor(m_heldHandle) : VideoCursor::No);
        // Worked out on a copy, so a refused step leaves the shape untouched.
        const videoshapes::Geometry g = videoshapes::ResizeStep(GeometryOf(*s), m_heldHandle, dx, dy);
        if (!BreaksFiberCorner(o, *s, g) && videoshapes::FitsFrame(g, m_frameRight, m_frameBottom)) {
            ApplyGeometry(*s, g);
            if (dx != 0 || dy != 0) {
                *o.changed = 1;
                if (!o.arena)
                    VideoEditLink().ZoneEventsChanged(m_viewNumber, m_zoneIndex);
            }
            ShowSizeOf(o);
            if (!o.arena && s->kind == QVX_ShapeCircle)
                MirrorFiberStep(m_zoneIndex, *o.selected, dx != 0 || dy != 0);
        }
    } else {
        // The drag holds nothing that moves, as after a press on an outline.
        return;
    }
    m_lastX = x;
    m_lastY = y;
    Redraw();
}

// ---- releases ----------------------------------------------------------------------------------

void CVideoView::OnLButtonUp(QPoint point)
{
    if (FiberWindowActive()) {
        if (!IsReleaseGated()) {
            const QPoint f = ToFrame(point);
            FiberWindowRelease(f.x(), f.y());
        }
        return;
    }
    RevalidateScene();
    // A release ignored here leaves the gesture flags set; the next press that reaches
    // PressOnObject then finishes the gesture.
    if (IsReleaseGated())
        return;
    // No press in this view began a drag, so there is nothing to end.
    if (!m_drag)
        return;
    const QPoint f = ToFrame(point);
    EditObject o = m_arenaCurrent && !m_zoneCurrent ? ArenaObject() : ZoneObject();
    if (o.zone)
        ReleaseOnObject(o, f.x(), f.y());
    else
        ClearGestureFlags();
    VideoEditLink().StoreEditTarget(*this);
}

// Ends one of three gestures: a vertex drag, the drawing of a new shape, or a move or resize. Tool
// 4 matches none of them, so the release after a polygon click just clears the flags and the
// drawing goes on.
void CVideoView::ReleaseOnObject(EditObject o, int x, int y)
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    QVX_BasicZOI& zone = *o.zone;
    const CVantorEdition& e = CurrentEdition();
    const bool recordEdition = e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
    if (*o.marked && m_heldVertex >= 0) {
        QVX_FreehandShape* poly = AsPolygon(zone.GetShape(*o.selected));
        // The vertex may be gone by the time of the release; the index is tested before the points
        // are read with it.
        if (!poly || m_heldVertex >= poly->GetPointCount()) {
            ClearGestureFlags();
            return;
        }
        if (poly->DoesVertexCross(m_heldVertex)) {
            // The gesture stays: the vertex can be dragged on.
            Warn(o.arena ? "C910 Can not create self-intersecting polygons." : "Can not create self-intersecting polygons");
            return;
        }
        int vx = x, vy = y;
        if (!InsideFrame(x, y)) {
            // The vertex followed the mouse while it was inside: it stays at the last inside point.
            const QVX_PolyPoint& cur = poly->points[static_cast<std::size_t>(m_heldVertex)];
            vx = static_cast<int>(cur.x);
            vy = static_cast<int>(cur.y);
        }
        {
            // Moved by more than a pixel from where the drag started.
            const bool moved = std::fabs(static_cast<float>(vx) - m_vertexX) > 1 || std::fabs(static_cast<float>(vy) - m_vertexY) > 1;
            poly->SetVertex(vx, vy, m_heldVertex);
            // Exactly one pixel is not a change: from x = 50 to 51 nothing is reported, to 52 it
            // is.
            if (moved) {
                *o.changed = 1;
                if (!o.arena)
                    VideoEditLink().ZoneEventsChanged(m_viewNumber, m_zoneIndex);
            }
        }
        poly->Rasterize();
        // The shape has changed without the processor knowing; it reads polygons that are rebuilt
        // here.
        RebuildZone(m_viewNumber, &zone);
        ShowSizeOf(o);
        m_pendingX = m_pendingY = -1;
        *o.marked = 0;
        m_heldVertex = -1;
        Redraw();
        if (o.arena)
            RefreshProcessor();
        // Only a real change is recorded. For the arena the zone index passed is -1.
        if (recordEdition && *o.changed)
            VideoEditLink().UpdateOverlaySettingsRecord(videoshapes::RecordTypeOf(QVX_ShapePolygon), m_viewNumber,
                                                        o.arena ? -1 : m_zoneIndex, *o.selected);
    } else if (m_tool >= 1 && m_tool <= 3) {
        SetCursor(VideoCursor::Arrow);
        // Back to selecting: the next press edits instead of drawing another shape.
        m_tool = 0;
        if (o.arena) {
            FinishNewArenaShape();
            RefreshProcessor();
        } else {
            FinishNewZoneShape();
        }
    } else if (m_moving || m_resizing) {
        SetCursor(VideoCursor::Arrow);
        if (o.arena) {
            FinishArenaGesture(x, y);
            // A click that moved nothing does not make the processor refresh.
            if (m_arenaChanged)
                RefreshProcessor();
        } else {
            FinishZoneGesture(x, y);
        }
    }
    (void)p;
    // Comes after the branches above because they still read the changed flag and the held vertex.
    ClearGestureFlags();
    if (o.arena)
        m_arenaChanged = 0;
    else
        m_zoneChanged = 0;
}

void CVideoView::OnRButtonUp(QPoint point)
{
    RevalidateScene();
    // The right button ends nothing but a polygon being drawn; everything else about it belongs to
    // the context menu.
    if (IsReleaseGated() || !m_polygonInProgress)
        return;
    const QPoint f = ToFrame(point);
    EditObject o = m_arenaCurrent && !m_zoneCurrent ? ArenaObject() : ZoneObject();
    if (o.zone)
        ClosePolygon(o, f.x(), f.y());
    VideoEditLink().StoreEditTarget(*this);
}

// The position is not used: the provisional point is dropped on closing, so the place of the
// closing click does not become a vertex. A refusal shows a warning and leaves the polygon open
// for more points.
void CVideoView::ClosePolygon(EditObject o, int /*x*/, int /*y*/)
{
    QVX_FreehandShape* poly = AsPolygon(o.zone->GetShape(*o.selected));
    if (!poly)
        return;
    switch (PolygonCloseRefusal(*poly)) {
    case 909:
        Warn(o.arena ? "C909 Polygon can not have less than 3 points." : "C909 Polygon can not have less than 3 points");
        return;
    case 910:
        Warn(o.arena ? "C910 Can not create self-intersecting polygons." : "C910 Can not create self-intersecting polygons");
        return;
    default:
        break;
    }
    CloseValidPolygon(o, *poly);
}

// Returns 0 when the polygon can be closed, otherwise the number of the warning that ClosePolygon
// shows. Counts include the provisional point, so fewer than 4 means fewer than three fixed
// points.
int CVideoView::PolygonCloseRefusal(const QVX_FreehandShape& poly)
{
    if (poly.GetPointCount() < 4)
        return 909;
    // With three fixed points the result is a triangle, whose edges can't cross; the test is
    // needed from four fixed points on.
    if (poly.GetPointCount() >= 5 && poly.DoesClosingEdgeCross())
        return 910;
    return 0;
}

// The polygon must have passed PolygonCloseRefusal: here the last point is removed without further
// tests.
void CVideoView::CloseValidPolygon(EditObject o, QVX_FreehandShape& poly)
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    m_polygonInProgress = 0;
    m_drag = 0;
    m_tool = 0;
    // The provisional point has to go before the contour is built, or it would become a corner of
    // the finished polygon.
    poly.points.pop_back();
    poly.BuildContour();
    poly.Rasterize();
    if (p) {
        // The processor reads the rebuilt polygons, so they are replaced under its lock; on a
        // photometry view the function is set up again within the same lock.
        QVX_ProcessorLock lock(*p);
        RebuildZone(m_viewNumber, o.zone);
        if (p->IsPhotometryView() && !o.arena)
            p->InitPhotometryFunction();
    } else {
        RebuildZone(m_viewNumber, o.zone);
    }
    m_heldHandle = -1;
    // The clearing must come before poly.selected is set, as for an arena polygon it would take
    // the mark away again.
    if (m_arena)
        m_arena->ClearSelection();
    o.zone->UnselectShapes();
    poly.selected = 1;
    m_pendingX = m_pendingY = -1;
    ShowSizeOf(o);
    Redraw();
    if (o.arena)
        RefreshProcessor();
    // Meant for the right button, whose click would go on to open the context menu. The callers
    // that close without it reset the flag right after.
    m_skipContextMenu = 1;
    // Left to the end, when points, contour and selection are final.
    PropagateNewShape(o.arena ? -1 : m_zoneIndex, *o.selected);
}

void CVideoView::OnLButtonDblClk(QPoint /*point*/)
{
    // The first click of the double-click fixed the last point: the double-click closes the
    // polygon as the right button does.
    if (IsPressGated() || !m_polygonInProgress)
        return;
    // The held pointers are brought up to date before the object is taken from them.
    RevalidateScene();
    EditObject o = m_arenaCurrent && !m_zoneCurrent ? ArenaObject() : ZoneObject();
    if (o.zone) {
        ClosePolygon(o, m_lastX, m_lastY);
        // No right button follows: nothing to keep the context menu from.
        m_skipContextMenu = 0;
    }
    VideoEditLink().StoreEditTarget(*this);
}

// Ends the drawing without ClosePolygon's warnings: a polygon that can be closed is kept, any
// other is deleted. The result tells that one was in progress, not that it was kept.
bool CVideoView::EndPolygonInProgress()
{
    if (!m_polygonInProgress)
        return false;
    RevalidateScene();
    EditObject o = m_arenaCurrent && !m_zoneCurrent ? ArenaObject() : ZoneObject();
    QVX_FreehandShape* poly = o.zone ? AsPolygon(o.zone->GetShape(*o.selected)) : nullptr;
    // Put together first, since the log line comes after the polygon is closed or deleted.
    const std::string object = o.arena ? std::string("the arena") : "zone #" + std::to_string(m_zoneIndex + 1);
    if (poly && PolygonCloseRefusal(*poly) == 0) {
        CloseValidPolygon(o, *poly);
        m_skipContextMenu = 0;
        TheNorvLog().Log("The polygon being drawn in %s of view %d was closed with its %d points", object.c_str(),
                         m_viewNumber + 1, poly->GetPointCount());
    } else {
        // Fewer than three points, or a closing edge that crosses: no polygon can be made of it.
        const int shape = o.selected ? *o.selected : -1;
        // The drawing state is cleared before the deletion, so that whatever the deletion redraws
        // no longer finds a polygon in progress. The index was copied above because deleting
        // resets the view's selection.
        m_polygonInProgress = 0;
        m_drag = 0;
        m_tool = 0;
        m_pendingX = m_pendingY = -1;
        // Without a polygon there is nothing to delete, and only the state is reset.
        if (o.zone && poly && shape >= 0) {
            if (o.arena)
                DeleteArenaShape(m_viewNumber, shape);
            else
                DeleteZoneShape(m_viewNumber, m_zoneIndex, shape);
        }
        TheNorvLog().Log("The polygon being drawn in %s of view %d was dropped: it has fewer than 3 points or its "
                         "closing edge crosses another edge",
                         object.c_str(), m_viewNumber + 1);
        Redraw();
    }
    VideoEditLink().StoreEditTarget(*this);
    return true;
}

void EndPolygonsInProgress()
{
    // Covers each open view; those without a polygon in progress return at once. A closed pane is
    // skipped before its view is asked for.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsVideoPaneOpen(i))
            GetVideoView(i)->EndPolygonInProgress();
}

// Only asks, and changes nothing; the first view found is enough.
bool IsAnyPolygonInProgress()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsVideoPaneOpen(i) && GetVideoView(i)->IsPolygonInProgress())
            return true;
    return false;
}
