// What follows a shape edit on the video: the zone's polygon and bounds are rebuilt, the tracker
// re-runs on the current frame, the Scene pane shows the selection and the sizes, and the
// current overlay's settings records of the changed shapes are written. UI thread only; every
// change of a source's scene is made under that source's processor lock.
#include "vantor3/panes/videoview.h"

#include <cmath>
#include <cstdlib>

#include "vantor3/core/packedid.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

// Gates more than the settings records: when it is false, PropagateNewShape returns before copying
// anything and WriteShapeRecords before telling the link that shapes were edited.
bool RecordEdition()
{
    const CVantorEdition& e = CurrentEdition();
    return e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
}

// Shape indices start at 0 but are packed one higher, so arena shape 0 goes in as 1. The id has to
// name an existing row of the Scene pane, because SetSceneItemText finds the row by it.
std::uint32_t ArenaShapeItemId(int shape)
{
    return MakePackedId8x10x10x4(0, 0, static_cast<std::uint32_t>(shape + 1), 6);
}

// The zone goes in as it is and only the shape is shifted by one: shape 2 of zone 1 packs the
// fields 1, 1, 3, 7. The first and last fields keep it apart from an arena shape's id.
std::uint32_t ZoneShapeItemId(int zone, int shape)
{
    return MakePackedId8x10x10x4(1, static_cast<std::uint32_t>(zone), static_cast<std::uint32_t>(shape + 1), 7);
}

// The readout of one shape with the source's calibration: a circle's diameter by the mean units
// per pixel (a circle has one size), widths by the x factor and heights by the y factor.
std::string SizeText(const QVX_SourceProcessor& p, const QVX_Shape& s)
{
    const bool calibrated = p.IsScaleCalibrationUsed();
    const int units = p.GetCalibrationUnits();
    const double upp = p.GetMeanUnitsPerPixel();
    if (s.kind == QVX_ShapeCircle)
        return videoshapes::CircleSizeText(2.0 * s.halfWidth, calibrated, units, upp);
    // The kind is what makes the static_cast valid. A polygon is measured by the extent of its
    // outline, from minimum to maximum on each axis, and not by the half sizes the other kinds
    // use.
    if (s.kind == QVX_ShapePolygon) {
        const auto& poly = static_cast<const QVX_FreehandShape&>(s);
        return videoshapes::PolygonSizeText(std::abs(poly.maxX - poly.minX), std::abs(poly.maxY - poly.minY), calibrated,
                                            units, p.GetUnitsPerPixelX(), p.GetUnitsPerPixelY());
    }
    // Half sizes are doubled to full sides: half width 20 and half height 10 are passed on as 40
    // and 20 pixels, together with the factors for the conversion.
    return videoshapes::BoxSizeText(2.0 * s.halfWidth, 2.0 * s.halfHeight, calibrated, units, p.GetUnitsPerPixelX(),
                                    p.GetUnitsPerPixelY());
}

// A copy of a newly drawn shape for source k: appended to its arena (zone -1) or to its zone, its
// view redrawn and its pane's row added. False when k has no such zone.
bool CopyNewShapeTo(int k, int zone, const QVX_Shape& s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(k);
    // A negative zone means the arena itself, here and in the callers. The target is checked
    // before the lock is taken, so nothing is added to a source that lacks it.
    if (!p || (zone < 0 ? !p->GetArena() : !p->GetZone(zone)))
        return false;
    QVX_Shape* copy = nullptr;
    {
        // Adding the shape and rebuilding its owner share one lock, so another holder of the lock
        // never finds the new shape beside an outdated polygon.
        QVX_ProcessorLock lock(*p);
        switch (s.kind) {
        case QVX_ShapeCircle:
            copy = zone < 0 ? p->AddArenaCircle(s.centerX, s.centerY, s.halfWidth, s.halfHeight, s.angle, s.operation)
                            : p->AddZoneCircle(zone, s.centerX, s.centerY, s.halfWidth, s.halfHeight, s.angle, s.operation);
            break;
        case QVX_ShapeEllipse:
            copy = zone < 0 ? p->AddArenaEllipse(s.centerX, s.centerY, s.halfWidth, s.halfHeight, s.angle, s.operation)
                            : p->AddZoneEllipse(zone, s.centerX, s.centerY, s.halfWidth, s.halfHeight, s.angle, s.operation);
            break;
        case QVX_ShapeRectangle:
            copy = zone < 0 ? p->AddArenaRectangle(s.centerX, s.centerY, s.halfWidth, s.halfHeight, s.angle, s.operation)
                            : p->AddZoneRectangle(zone, s.centerX, s.centerY, s.halfWidth, s.halfHeight, s.angle,
                                                  s.operation);
            break;
        // Any remaining kind has to be a freehand shape. If the cast fails, copy stays null and
        // the function returns false without touching the view or the pane.
        default:
            if (const auto* poly = dynamic_cast<const QVX_FreehandShape*>(&s)) {
                QVX_FreehandShape* f =
                    zone < 0 ? p->AddArenaFreehand(s.angle, s.operation) : p->AddZoneFreehand(zone, s.angle, s.operation);
                if (f) {
                    for (const QVX_PolyPoint& q : poly->points)
                        f->AddPoint(q.x, q.y);
                    // The contour is built once, after the last point is in, and rasterising
                    // follows it.
                    f->BuildContour();
                    f->Rasterize();
                }
                copy = f;
            }
            break;
        }
        if (copy) {
            // The selection belongs to the view the user drew in, so the copy starts unselected.
            copy->selected = 0;
            QVX_BasicZOI* owner = zone < 0 ? static_cast<QVX_BasicZOI*>(p->GetArena()) : p->GetZone(zone);
            owner->BuildPolygon();
            owner->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
        }
    }
    if (!copy)
        return false;
    // View and pane are updated after the lock's block has closed, and only when a copy was made.
    if (CVideoView* v = IsVideoPaneOpen(k) ? GetVideoView(k) : nullptr)
        v->UpdateOverlay(v->GetArena());
    VideoEditLink().AddLastShapeRow(k, zone);
    return true;
}

} // namespace

// In the photometry and experiment-workflow editions a shape drawn on a behaviour-tracking source
// is drawn on every other one that holds fewer shapes there (so that like sources stay alike),
// then the shape records of every source are written and the session-update job starts.
void CVideoView::PropagateNewShape(int zone, int shape)
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    QVX_BasicZOI* owner = !p ? nullptr : zone < 0 ? static_cast<QVX_BasicZOI*>(p->GetArena()) : p->GetZone(zone);
    const QVX_Shape* s = owner ? owner->GetShape(shape) : nullptr;
    if (!s || !RecordEdition())
        return;
    IVideoEditLink& link = VideoEditLink();
    // Records the last shape of the given owner, not the index passed to the method, because the
    // same shape can sit at a different index in each source.
    const auto record = [&](int k, const QVX_BasicZOI* o) {
        const int last = o->GetShapeCount() - 1;
        link.UpdateOverlaySettingsRecord(videoshapes::RecordTypeOf(o->GetShape(last)->kind), k, zone, last);
    };
    // A source that does not track behaviour has no like sources to keep in step: its own record
    // is written, with no copying and no session-update job.
    if (!IsBehaviorTrackingSource(m_viewNumber)) {
        record(m_viewNumber, owner);
        return;
    }
    // The count already includes the new shape. With 3 shapes here, a source holding 2 gets a copy
    // and one holding 3 is left alone; a source holding none gets just this one shape, not all
    // three.
    const int count = owner->GetShapeCount();
    for (int k = 0; k < kMaxVideoSources; ++k) {
        QVX_SourceProcessor* other = k == m_viewNumber ? nullptr : GetSourceProcessor(k);
        if (!other || !IsBehaviorTrackingSource(k))
            continue;
        const QVX_BasicZOI* o = zone < 0 ? static_cast<QVX_BasicZOI*>(other->GetArena()) : other->GetZone(zone);
        if (o && o->GetShapeCount() < count)
            CopyNewShapeTo(k, zone, *s);
    }
    // The second pass runs after all the copying and includes the drawing source itself. Sources
    // that needed no copy get a record too, while empty owners are skipped because they have no
    // last shape.
    for (int k = 0; k < kMaxVideoSources; ++k) {
        QVX_SourceProcessor* q = GetSourceProcessor(k);
        if (!q || !IsBehaviorTrackingSource(k))
            continue;
        const QVX_BasicZOI* o = zone < 0 ? static_cast<QVX_BasicZOI*>(q->GetArena()) : q->GetZone(zone);
        if (o && o->GetShapeCount() > 0)
            record(k, o);
    }
    link.StartSessionUpdateJob(zone < 0 ? 1 : 3, zone, -1);
}

// Takes the processor lock itself, so callers change the shapes first, let go of their own lock
// and then call this. Without a processor there is nothing to lock, and a 640 by 480 frame stands
// in for the bounds.
void CVideoView::RebuildZone(int view, QVX_BasicZOI* zone)
{
    if (!zone)
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    const int w = p ? p->GetFrameWidth() : 640;
    const int h = p ? p->GetFrameHeight() : 480;
    if (p) {
        QVX_ProcessorLock lock(*p);
        zone->BuildPolygon();
        zone->UpdateBoundingRect(w, h);
    } else {
        zone->BuildPolygon();
        zone->UpdateBoundingRect(w, h);
    }
}

void CVideoView::RefreshProcessor()
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    // A photometry view has no tracking to repeat, so setting up its function again is the whole
    // refresh.
    if (p->IsPhotometryView()) {
        p->InitPhotometryFunction();
        return;
    }
    switch (p->GetTrackingMode()) {
    case 3:
    case 4: p->RetrackMarkersOnCurrentFrame(); break;
    case 2: p->RetrackLedsOnCurrentFrame(); break;
    case 1: p->RetrackBodyOnCurrentFrame(); break;
    // Other modes re-run no tracker, yet the tracks are still redrawn below when the pane is open.
    default: break;
    }
    if (IsVideoPaneOpen(m_viewNumber))
        p->RedrawTracks();
}

void CVideoView::ShowShapeSize(int shape)
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    IVideoEditLink& link = VideoEditLink();
    if (!p || !m_arena || !link.IsScenePaneOpen(m_viewNumber))
        return;
    if (const QVX_Shape* s = m_arena->GetShape(shape))
        link.SetSceneItemText(m_viewNumber, ArenaShapeItemId(shape), SizeText(*p, *s));
}

void CVideoView::ShowZoneShapeSize(int zone, int shape)
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    IVideoEditLink& link = VideoEditLink();
    if (!p || !m_arena || !link.IsScenePaneOpen(m_viewNumber))
        return;
    const QVX_BasicZOI* z = m_arena->GetZone(zone);
    if (!z)
        return;
    if (const QVX_Shape* s = z->GetShape(shape)) {
        // A fiber's circle is reported by its pixel count and not by its diameter, so this branch
        // returns before the size text is written.
        if (p->IsPhotometryView() && s->kind == QVX_ShapeCircle) {
            {
                // The photometry function measures the circle as it is now.
                QVX_ProcessorLock lock(*p);
                p->SetPhotometryArena(zone);
            }
            ShowFiberPixelCount(zone);
            return;
        }
        link.SetSceneItemText(m_viewNumber, ZoneShapeItemId(zone, shape), SizeText(*p, *s));
    }
}

void CVideoView::ShowFiberPixelCount(int zone)
{
    IVideoEditLink& link = VideoEditLink();
    const QVX_BasicZOI* z = m_arena ? m_arena->GetZone(zone) : nullptr;
    if (!z || !link.IsScenePaneOpen(m_viewNumber))
        return;
    // The count of the circle as it is now drawn (the frame thread counts only on its next frame).
    if (QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber))
        p->CountFiberMaskPixels();
    // The shape field is 0, which no shape id uses since those start at 1. The text is built after
    // the recount above, as pixelCount would otherwise still describe the circle before the edit.
    link.SetSceneItemText(m_viewNumber, MakePackedId8x10x10x4(1, static_cast<std::uint32_t>(zone), 0, 14),
                          std::to_string(z->pixelCount) + " pixel");
}

// Writes one record for a selected shape, or one for each shape when none is selected and the
// object is grouped. With neither, no record is written, but the link is still told of the edit.
void CVideoView::WriteShapeRecords(EditObject o)
{
    if (!o.zone || !RecordEdition())
        return;
    IVideoEditLink& link = VideoEditLink();
    // The records use the same convention as the copying: -1 for the arena, otherwise the zone's
    // index.
    const int zone = o.arena ? -1 : m_zoneIndex;
    if (const QVX_Shape* s = o.zone->GetShape(*o.selected)) {
        link.UpdateOverlaySettingsRecord(videoshapes::RecordTypeOf(s->kind), m_viewNumber, zone, *o.selected);
    } else if (o.zone->grouped) {
        for (int i = 0; i < o.zone->GetShapeCount(); ++i)
            link.UpdateOverlaySettingsRecord(videoshapes::RecordTypeOf(o.zone->GetShape(i)->kind), m_viewNumber, zone, i);
    }
    link.ShapesEditedWhileAnalyzing(m_viewNumber);
}

namespace {
// Step 1 of a gesture finish: the grouped object's shapes, or the selected shape, rasterised.
void RasterizeEdited(QVX_BasicZOI& zone, int selected)
{
    // A valid index wins over grouping, so picking one shape of a grouped object rasterises that
    // shape alone. An index of -1 finds no shape and leads to the grouped branch.
    if (QVX_Shape* s = zone.GetShape(selected)) {
        s->selected = 1;
        s->Rasterize();
    } else if (zone.grouped) {
        for (auto& s : zone.shapes)
            s->Rasterize();
    }
}
} // namespace

void CVideoView::FinishArenaGesture(int x, int y)
{
    // A release outside the frame ends here: nothing is rasterised or rebuilt, and no record is
    // written.
    if (!m_arena || !InsideFrame(x, y))
        return;
    RasterizeEdited(*m_arena, m_selArenaShape);
    RebuildZone(m_viewNumber, m_arena);
    m_heldHandle = -1;
    UpdateOverlay(m_arena);
    // A plain click leaves m_arenaChanged unset and writes nothing. The fiber window is positioned
    // through the same gestures, but its rectangle is not an overlay shape to record.
    if (m_arenaChanged && !VideoEditLink().IsFiberWindowPositioningOn())
        WriteShapeRecords(ArenaObject());
}

void CVideoView::FinishZoneGesture(int x, int y)
{
    if (!m_currentZone || !InsideFrame(x, y))
        return;
    RasterizeEdited(*m_currentZone, m_selZoneShape);
    RebuildZone(m_viewNumber, m_currentZone);
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    // Only a real move restarts the fiber's measurement. Pressed and released at (100, 80), the
    // fiber keeps its data; released at (101, 80), it is reset and its graphs are invalidated.
    if (p && p->IsPhotometryView() && (x != m_pressX || y != m_pressY)) {
        {
            QVX_ProcessorLock lock(*p);
            p->InitPhotometryFunction();
            p->SetPhotometryArena(m_zoneIndex);
            p->ResetPhotometryFiber(m_zoneIndex);
        }
        ShowFiberPixelCount(m_zoneIndex);
        RefreshPhotoGraphs(m_viewNumber, false);
    }
    m_heldHandle = -1;
    UpdateOverlay(m_arena);
    if (m_zoneChanged)
        WriteShapeRecords(ZoneObject());
    // The partner is finished last, once this view's own zone is rebuilt. The call needs a
    // selected shape, as it passes on that shape's index.
    if (p && p->IsMultiWavelengthFiberView() && PartnerOf(m_viewNumber) >= 0 && m_selZoneShape >= 0)
        MirrorFiberToPartner(PartnerOf(m_viewNumber), m_zoneIndex, m_selZoneShape);
}

void CVideoView::FinishNewArenaShape()
{
    if (!m_arena)
        return;
    QVX_Shape* s = m_arena->GetShape(m_selArenaShape);
    // A polygon still being drawn is not yet rasterised or rebuilt; only the overlay work below
    // goes on for it.
    if (s && !m_polygonInProgress) {
        m_arena->ClearSelection();
        if (!VideoEditLink().IsFiberWindowPositioningOn())
            s->selected = 1;
        s->Rasterize();
        RebuildZone(m_viewNumber, m_arena);
        m_heldHandle = -1;
    }
    if (s && !VideoEditLink().IsFiberWindowPositioningOn() && IsBehaviorTrackingSource(m_viewNumber))
        PropagateNewShape(-1, m_selArenaShape);
    UpdateOverlay(m_arena);
}

void CVideoView::FinishNewZoneShape()
{
    if (!m_currentZone)
        return;
    QVX_Shape* s = m_currentZone->GetShape(m_selZoneShape);
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (s && !m_polygonInProgress) {
        // The old selection is cleared before the new shape is marked, since the opposite order
        // could unselect the new shape as well.
        if (m_arena)
            m_arena->ClearSelection();
        s->selected = 1;
        s->Rasterize();
        RebuildZone(m_viewNumber, m_currentZone);
        if (p && p->IsPhotometryView()) {
            {
                QVX_ProcessorLock lock(*p);
                // The photometry function is set up after RebuildZone, so it starts from the
                // finished zone. The lock is released before the graphs are refreshed.
                p->InitPhotometryFunction();
            }
            RefreshPhotoGraphs(m_viewNumber, false);
        }
        m_heldHandle = -1;
    }
    VideoEditLink().ZoneEventsChanged(m_viewNumber, m_zoneIndex);
    UpdateOverlay(m_arena);
    if (s)
        PropagateNewShape(m_zoneIndex, m_selZoneShape);
}

int CVideoView::PartnerOf(int view)
{
    const CVantorEdition& e = CurrentEdition();
    if (!(e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry()))
        return -1;
    int partner = -1;
    if (view == View465Index())
        partner = View410Index();
    else if (view == View410Index())
        partner = View465Index();
    // A partner index below 1 is reported as -1, so view 0 is never returned as a partner. Callers
    // test for a result of 0 or more.
    return partner >= 1 ? partner : -1;
}

void CVideoView::MirrorFiberStep(int zone, int shape, bool sizeChanged)
{
    const int k = PartnerOf(m_viewNumber);
    QVX_SourceProcessor* mine = GetSourceProcessor(m_viewNumber);
    QVX_SourceProcessor* p = k >= 0 ? GetSourceProcessor(k) : nullptr;
    const QVX_BasicZOI* from = mine ? mine->GetZone(zone) : nullptr;
    QVX_BasicZOI* to = p ? p->GetZone(zone) : nullptr;
    const QVX_Shape* src = from ? from->GetShape(shape) : nullptr;
    QVX_Shape* dst = to ? to->GetShape(shape) : nullptr;
    // This also covers a view without a partner: k is then -1, p and dst are null, and the method
    // returns before k is used to look up a pane.
    if (!src || !dst)
        return;
    CVideoView* v = IsVideoPaneOpen(k) ? GetVideoView(k) : nullptr;
    if (v) {
        v->SetCurrentZone(zone);
        // FinishZoneGesture tests this flag before it writes records, so a size change here counts
        // as a change in the partner's view too.
        if (sizeChanged)
            v->m_zoneChanged = 1;
    }
    // Only size and centre are carried over. The partner's polygon, bounds and photometry stay as
    // they were until MirrorFiberToPartner rebuilds them at the end of the gesture.
    dst->halfWidth = src->halfWidth;
    dst->halfHeight = src->halfHeight;
    dst->centerX = src->centerX;
    dst->centerY = src->centerY;
    dst->Rasterize();
    if (sizeChanged)
        VideoEditLink().ZoneEventsChanged(k, zone);
    if (v)
        v->UpdateOverlay(v->GetArena());
}

// Copies no geometry itself: it expects the partner's shape to hold its final size and place, and
// brings everything derived from it up to date.
void CVideoView::MirrorFiberToPartner(int partner, int zone, int shape)
{
    QVX_SourceProcessor* p = GetSourceProcessor(partner);
    QVX_BasicZOI* z = p ? p->GetZone(zone) : nullptr;
    if (!z)
        return;
    {
        QVX_ProcessorLock lock(*p);
        z->BuildPolygon();
        z->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
        p->InitPhotometryFunction();
        p->SetPhotometryArena(zone);
        p->ResetPhotometryFiber(zone);
    }
    RefreshPhotoGraphs(partner, false);
    CVideoView* v = IsVideoPaneOpen(partner) ? GetVideoView(partner) : nullptr;
    if (v) {
        v->ShowFiberPixelCount(zone);
        v->UpdateOverlay(v->GetArena());
    }
    // The partner's record is written here because the caller's WriteShapeRecords covers only its
    // own view.
    if (const QVX_Shape* s = z->GetShape(shape); s && s->kind == QVX_ShapeCircle && RecordEdition())
        VideoEditLink().UpdateOverlaySettingsRecord(videoshapes::RecordTypeOf(QVX_ShapeCircle), partner, zone, shape);
}

void CVideoView::RefreshPhotoGraphs(int view, bool clearWhenEmpty)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    const QVX_Arena* arena = p ? p->GetArena() : nullptr;
    // True when the arena has shapes of its own or HasAnyShape reports one; a missing processor or
    // arena counts as no shape.
    const bool anyShape = arena && (!arena->shapes.empty() || arena->HasAnyShape());
    for (int mode = 0; mode < 6; ++mode) {
        CPhotoGraphView* g = IsPhotoGraphPaneOpen(mode) ? GetPhotoGraphView(mode) : nullptr;
        if (!g || g->GetSourceIndex() != view)
            continue;
        if (clearWhenEmpty) {
            // Data is dropped only once no shape is left, so deleting one of several fibers keeps
            // the traces. The plot is reset only under automatic Y scaling, which leaves a scale
            // set by hand alone.
            if (!anyShape)
                g->ClearData();
            if (g->IsAutoYScale())
                g->ResetPlot();
        } else {
            // Without clearing, the graph keeps its data and is told whether there is any shape to
            // show; the ready flag is withdrawn because the edit has outdated the earlier
            // baseline.
            g->InvalidateGraph(anyShape);
            g->SetDffReady(false);
        }
    }
}
