// "Copy Zone" of the video view's context menu: the current zone of a behaviour source is copied
// into its own arena, centred in the frame, and into every other behaviour-tracking source that
// holds fewer zones. Each source's arena is changed under that source's processor lock, one
// source at a time; message boxes are shown with no lock held. UI thread only.
#include "vantor3/panes/videoview.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

constexpr int kMaxZones = 100;

std::string Printf(const char* format, int a, int b = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The copy's colour from the colour source: full opacity, and black stands for "erase", so a
// black colour becomes the darkest blue.
QVX_ZoneColor Opaque(QVX_ZoneColor c)
{
    if (c.r == 0 && c.g == 0 && c.b == 0)
        c.b = 1;
    c.a = 255;
    return c;
}

// The copy steps of `templ` into source k; colours from `colors` (none: a random colour). The
// new zone's index, -1 when none was made.
int CopyZoneInto(int k, const QVX_BasicZOI& templ, const QVX_BasicZOI* colors)
{
    QVX_SourceProcessor* p = GetSourceProcessor(k);
    QVX_Arena* arena = p ? p->EnsureArena() : nullptr;
    if (!arena)
        return -1;
    const int w = p->GetFrameWidth();
    const int h = p->GetFrameHeight();
    int index = -1;
    {
        QVX_ProcessorLock lock(*p);
        const int number = arena->GetZoneCount() > 0 ? arena->GetZone(arena->GetZoneCount() - 1)->index + 1 : 0;
        QVX_BasicZOI* zone = p->AddStaticZone();
        if (!zone)
            return -1;
        index = arena->GetZoneCount() - 1;
        zone->index = number;
        zone->SetName(Printf("Zone %d.%d", k + 1, number + 1));
        zone->SetCode(Printf("ZS%d.%d", k + 1, number + 1));
        zone->SetLabel(Printf("Zone %d", number + 1));
        zone->outline = templ.outline;
        zone->fill = templ.fill;
        zone->grouped = templ.grouped;
        zone->hidden = templ.hidden;
        zone->transparency = templ.transparency;
        zone->threshold = templ.threshold;
        if (colors) {
            zone->outlineColor = Opaque(colors->outlineColor);
            zone->fillColor = Opaque(colors->fillColor);
        } else {
            arena->PickRandomZoneColor(zone, 0);
        }
        for (const auto& s : templ.shapes) {
            QVX_Shape* copy = nullptr;
            if (s->kind == QVX_ShapeCircle)
                copy = p->AddZoneCircle(index, s->centerX, s->centerY, s->halfWidth, s->halfHeight, s->angle, s->operation);
            else if (s->kind == QVX_ShapeEllipse)
                copy = p->AddZoneEllipse(index, s->centerX, s->centerY, s->halfWidth, s->halfHeight, s->angle, s->operation);
            else if (s->kind == QVX_ShapeRectangle)
                copy = p->AddZoneRectangle(index, s->centerX, s->centerY, s->halfWidth, s->halfHeight, s->angle,
                                           s->operation);
            else if (const auto* poly = dynamic_cast<const QVX_FreehandShape*>(s.get())) {
                QVX_FreehandShape* f = p->AddZoneFreehand(index, s->angle, s->operation);
                if (f) {
                    for (const QVX_PolyPoint& q : poly->points)
                        f->AddPoint(q.x, q.y);
                    f->BuildContour();
                }
                copy = f;
            }
            if (copy) {
                copy->Rasterize();
                copy->selected = 0;
            }
        }
        if (templ.GetShapeCount() > 1)
            zone->grouped = 1;
        zone->BuildPolygon();
        zone->UpdateBoundingRect(w, h);
        // Centred in the frame when the zone stays inside it.
        if (!templ.shapes.empty()) {
            const int cx = static_cast<int>(templ.centerX);
            const int cy = static_cast<int>(templ.centerY);
            if (zone->CanMoveBy(w / 2, h / 2, cx, cy, w, h))
                zone->MoveBy(static_cast<float>(w / 2 - cx), static_cast<float>(h / 2 - cy), w, h);
        }
        arena->ClearSelection();
        zone->selectedWhole = 1;
        if (CurrentEdition().IsPhotometrySystem() || CurrentEdition().HasEditionFlagIOnly()) {
            p->AddAnalysisEvent();
            const int e = p->GetAnalysisEventCount() - 1;
            p->SetAnalysisEventTarget(e, 0);
            p->SetAnalysisEventZone(e, index);
            p->SetAnalysisEventUseAvCG(e, true);
        }
    }
    if (CVideoView* v = IsVideoPaneOpen(k) ? GetVideoView(k) : nullptr) {
        v->SetArena(arena);
        v->SetCurrentZone(index);
        v->SetZoneCurrent(true);
        v->SetArenaCurrent(false);
        v->SetSelectedZoneShape(-1);
        v->UpdateOverlay(arena);
    }
    VideoEditLink().RefreshScene(k, index);
    TheNorvLog().LogCode("C225", "Zone #%d copied for View #%d", templ.index + 1, k + 1);
    return index;
}

// The fiber copy steps of `templ` into photometry source k. The new fiber comes from the Scene
// pane's own insertion (lowest free number at its place, the later fibers' events following
// them, its photometry chain, a series in every open graph); here it takes the template's flags,
// the colours of `colors` (none: a random colour) and the template's circles, placed by its
// position around the centre of the picture (right of the 60-pixel legend). The new fiber's
// index, -1 when none was made.
int CopyFiberInto(int k, const QVX_BasicZOI& templ, const QVX_BasicZOI* colors)
{
    QVX_SourceProcessor* p = GetSourceProcessor(k);
    QVX_Arena* arena = p ? p->EnsureArena() : nullptr;
    if (!arena)
        return -1;
    const int position = VideoEditLink().InsertFiber(
        k, [&templ, colors](QVX_SourceProcessor& proc, QVX_Arena& fibers, QVX_BasicZOI& zone, int at) {
            const int w = proc.GetFrameWidth(), h = proc.GetFrameHeight();
            zone.outline = templ.outline;
            zone.fill = templ.fill;
            zone.hidden = templ.hidden;
            zone.transparency = templ.transparency;
            zone.threshold = templ.threshold;
            if (colors) {
                zone.outlineColor = Opaque(colors->outlineColor);
                zone.fillColor = Opaque(colors->fillColor);
            } else {
                fibers.PickRandomZoneColor(&zone, 1);
            }
            // Centred right of the legends' 60-pixel column and between the legend boxes, each
            // the canvas extent E high: the centre row is E + (h - 2E) / 2.
            const int extent = proc.GetCanvasExtent();
            const int cx = (w - 60) / 2 + 60, cy = extent + (h - 2 * extent) / 2;
            const float sx = at == 0 || at == 2 ? -1.5f : 1.5f;
            const float sy = at < 2 ? -1.5f : 1.5f;
            for (const auto& s : templ.shapes) {
                QVX_Shape* copy = proc.AddZoneCircle(at, cx + sx * s->halfWidth, cy + sy * s->halfHeight, s->halfWidth,
                                                     s->halfHeight, s->angle, s->operation);
                if (copy) {
                    copy->Rasterize();
                    copy->selected = 0;
                }
            }
            zone.BuildPolygon();
            zone.UpdateBoundingRect(w, h);
            fibers.ClearSelection();
            zone.selectedWhole = 1;
            proc.CountFiberMaskPixels();
            proc.SetArenaChanged(true);
        });
    if (position < 0)
        return -1;
    if (CVideoView* v = IsVideoPaneOpen(k) ? GetVideoView(k) : nullptr) {
        v->SetArena(arena);
        v->SetCurrentZone(position);
        v->SetZoneCurrent(true);
        v->SetArenaCurrent(false);
        v->SetSelectedZoneShape(-1);
        v->UpdateOverlay(arena);
    }
    VideoEditLink().RefreshScene(k, position);
    TheNorvLog().LogCode("C225", "Fiber #%d copied for Photometry view", templ.index + 1);
    VideoEditLink().PrintCaptureLog("C225", Printf("Fiber #%d copied for Photometry View", templ.index + 1).c_str());
    // The graphs show the new fiber's trace from the next point on, and its (F - F0)/F0 waits
    // for a new baseline.
    CVideoView::RefreshPhotoGraphs(k, false);
    return position;
}

} // namespace

void CVideoView::CopyFiber()
{
    const int i = m_viewNumber;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    QVX_BasicZOI* templ = arena ? arena->GetZone(m_zoneIndex) : nullptr;
    if (!templ)
        return;
    m_contextMenuShown = 0;
    if (templ->shapes.empty()) {
        const std::string name = templ->name.empty() ? templ->label : templ->name;
        char text[512];
        std::snprintf(text, sizeof text, "C231 Cannot copy fiber %s, since its boundary is not defined in View %d.",
                      name.c_str(), i + 1);
        ui::AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    const int count = arena->GetZoneCount();
    if (count > 0 && arena->GetZone(count - 1)->shapes.empty()) {
        ui::AfxMessageBox("C917 Can not copy fiber, since the boundary of the last added fiber is not defined.",
                          MB_OK | MB_ICONWARNING);
        return;
    }
    constexpr int kMaxFibers = 4;
    if (count >= kMaxFibers) {
        ui::AfxMessageBox(Printf("C916 Can not add new fiber: number of fibers can not exceed %d.", kMaxFibers),
                          MB_OK | MB_ICONWARNING);
        return;
    }
    const int z = m_zoneIndex;
    const int made = CopyFiberInto(i, *templ, nullptr);
    if (made < 0)
        return;
    const QVX_BasicZOI* newest = arena->GetZone(made);
    for (int k = 0; k < kMaxVideoSources; ++k) {
        QVX_SourceProcessor* other = k == i ? nullptr : GetSourceProcessor(k);
        if (!other || !IsPhotometryFiberSource(k) || other->GetZoneCount() >= arena->GetZoneCount())
            continue;
        if (const QVX_BasicZOI* own = other->GetZone(z))
            CopyFiberInto(k, *own, newest);
    }
    VideoEditLink().SaveOverlaySettings();
}

void CVideoView::CopyZone()
{
    const int i = m_viewNumber;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    QVX_BasicZOI* templ = arena ? arena->GetZone(m_zoneIndex) : nullptr;
    if (!templ)
        return;
    if (templ->shapes.empty()) {
        const std::string name = templ->name.empty() ? templ->label : templ->name;
        char text[512];
        std::snprintf(text, sizeof text, "C231 Cannot copy zone %s, since its boundary is not defined in View %d.",
                      name.c_str(), i + 1);
        ui::AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    for (int k = 0; k < kMaxVideoSources; ++k) {
        QVX_SourceProcessor* other = k == i ? nullptr : GetSourceProcessor(k);
        if (!other || !TheVideoConfig().IsSourceActive(k) || !IsBehaviorTrackingSource(k))
            continue;
        const int n = other->GetZoneCount();
        if (n > 0 && other->GetZone(n - 1)->shapes.empty()) {
            ui::AfxMessageBox(Printf("C917 Can not copy zone, since the boundary of the last added zone in view %d is "
                                     "not defined.",
                                     k + 1),
                              MB_OK | MB_ICONWARNING);
            return;
        }
    }
    if (arena->GetZoneCount() >= kMaxZones) {
        ui::AfxMessageBox(Printf("C916 Can not add new zone: number of zones of interest can not exceed %d.", kMaxZones),
                          MB_OK | MB_ICONWARNING);
        return;
    }
    if (templ->GetShapeCount() > 1)
        templ->grouped = 1;
    const int made = CopyZoneInto(i, *templ, nullptr);
    m_contextMenuShown = 0;
    if (made < 0)
        return;
    const QVX_BasicZOI* newest = arena->GetZone(made);
    if (IsBehaviorTrackingSource(i)) {
        const int count = arena->GetZoneCount();
        for (int k = 0; k < kMaxVideoSources; ++k) {
            QVX_SourceProcessor* other = k == i ? nullptr : GetSourceProcessor(k);
            if (other && IsBehaviorTrackingSource(k) && other->GetZoneCount() < count)
                CopyZoneInto(k, *templ, newest);
        }
    }
    VideoEditLink().SaveOverlaySettings();
    VideoEditLink().StartSessionUpdateJob(2, -1, -1);
}
