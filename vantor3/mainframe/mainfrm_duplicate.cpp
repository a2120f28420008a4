// "Duplicate All Settings from": every per-source setting of one source copied to all other
// sources of the configuration: the Source-pane settings, the trackers, the arena and zones, the
// zone sequences, the tracking events and, in the experiment editions, the event combinations.
// The targets lose their own scene first; copies are renamed with the target's view number.
// UI thread; the camera sources are suspended (or file playback stopped) meanwhile, and each
// target is changed under its processor lock.
#include "vantor3/mainframe/mainfrm_layout.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"

#include <cstdio>
#include <mutex>

#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

// Copies one source's setup onto the other active sources. OnDuplicateCommand turns a menu id into
// a source index and starts the camera or the file path; both empty the targets first and then run
// the same copy steps. The order of those steps matters: the scale calibration goes over before
// the speed thresholds that use it, zones before the sequences that refer to them, and events
// before the combinations that name them by index. The steps reach their targets through
// ForEachTarget, which leaves out the source itself, or through ForEachTargetOf, which also locks
// both processors. Source indexes count from 0 in the code and from 1 in names and log texts.
const CVantorEdition& Edition() { return CurrentEdition(); }

bool IsExperimentEdition() { return ::IsExperimentEdition(Edition()); }

// The format must take exactly two ints, the view first and then the item. Numbered("Zone %d.%d",
// 2, 3) gives "Zone 2.3"; a result longer than 63 characters would be cut by snprintf.
std::string Numbered(const char* format, int v, int k)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v, k);
    return text;
}

// Zone colours arrive opaque; an all-black colour becomes (0, 0, 1).
QVX_ZoneColor CopiedColor(const QVX_ZoneColor& c)
{
    QVX_ZoneColor out{c.b, c.g, c.r, 255};
    if (out.r == 0 && out.g == 0 && out.b == 0)
        out.b = 1;
    return out;
}

// The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
// __LINE__ expands here, so every entry written through this helper carries the same location,
// whichever step called it.
void LogCopy(const char* code, const std::string& text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("mainfrm", __LINE__, 0);
    log.LogCode(code, "%s", text.c_str());
}

// Step text by edition: "... parameters ..." in the experiment editions, "... settings ..." else.
std::string StepText(const char* what, int view)
{
    // The view is the number the user sees, so callers pass n + 1. For source index 0 and "Scene"
    // the text begins "Scene settings for Source 1", or "Scene parameters for Source 1" in the
    // experiment editions.
    char text[160];
    std::snprintf(text, sizeof text, "%s %s for Source %d have been applied to all available sources", what,
                  IsExperimentEdition() ? "parameters" : "settings", view);
    return text;
}

// Calls f with the index and processor of each active source except n, passing over indexes that
// have no processor. With three active sources and n = 1 it visits 0 and 2. No lock is taken here,
// so f must lock whatever it changes.
template <class F> void ForEachTarget(int n, F&& f)
{
    const int count = GetActiveSourceCount();
    for (int t = 0; t < count && t < kMaxVideoSources; ++t) {
        if (t == n)
            continue;
        QVX_SourceProcessor* target = GetSourceProcessor(t);
        if (target)
            f(t, *target);
    }
}

// For every target: the source and the target, both locked (source first).
template <class F> void ForEachTargetOf(int n, F&& f)
{
    // Without a source processor there is nothing to copy from, and f is not called at all.
    QVX_SourceProcessor* s = GetSourceProcessor(n);
    if (!s)
        return;
    ForEachTarget(n, [&](int t, QVX_SourceProcessor& target) {
        // Both locks last for one target only and are released before the next, so the source is
        // not held for the whole step. ForEachTarget leaves out n, so the pair is never the same
        // index twice. Keep the order source, then target, as CopyEventCombination does too.
        QVX_ProcessorLock hs(*s);
        QVX_ProcessorLock ht(target);
        f(t, s, target);
    });
}

// A negative zone adds the shape to the target's arena; any other value is the position of a zone
// in the target's own list. The shape is made anew through the target's Add methods, so the target
// gets its own object and the source shape is only read. The caller holds both processor locks.
void CopyShape(QVX_SourceProcessor& t, const QVX_Shape& s, int zone)
{
    QVX_Shape* added = nullptr;
    const float x = s.centerX, y = s.centerY, s1 = s.halfWidth, s2 = s.halfHeight, a = s.angle;
    switch (s.kind) {
    case QVX_ShapeCircle:
        added = zone < 0 ? t.AddArenaCircle(x, y, s1, s2, a, s.operation) : t.AddZoneCircle(zone, x, y, s1, s2, a, s.operation);
        break;
    case QVX_ShapeEllipse:
        added = zone < 0 ? t.AddArenaEllipse(x, y, s1, s2, a, s.operation) : t.AddZoneEllipse(zone, x, y, s1, s2, a, s.operation);
        break;
    case QVX_ShapeRectangle:
        added = zone < 0 ? t.AddArenaRectangle(x, y, s1, s2, a, s.operation)
                         : t.AddZoneRectangle(zone, x, y, s1, s2, a, s.operation);
        break;
    case QVX_ShapePolygon: {
        const auto* f = dynamic_cast<const QVX_FreehandShape*>(&s);
        QVX_FreehandShape* copy = zone < 0 ? t.AddArenaFreehand(a, s.operation) : t.AddZoneFreehand(zone, a, s.operation);
        if (!f || !copy)
            return;
        // The points are copied one by one into the new shape. The contour and the raster follow
        // from the points, so they are made only after the last one is in.
        for (const QVX_PolyPoint& p : f->points)
            copy->AddPoint(p.x, p.y);
        copy->BuildContour();
        copy->Rasterize();
        added = copy;
        break;
    }
    // A shape of any other kind is left out of the copy.
    default:
        return;
    }
    // The copy starts unselected, even when the source shape is selected at this moment.
    if (added)
        added->selected = 0;
}

} // namespace

void CMainFrame::ClearDuplicationTargets(int n)
{
    {
        // The lists' lock covers both the count and the deletion, so the log entry matches what is
        // removed. The block ends before the first processor is locked, so this lock and a
        // processor lock are never held together here.
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
        // Logged only when there is something to remove; the deletion itself is harmless on an
        // empty list.
        if (lists.GetGlobalCombCount() > 0)
            LogCopy("C205", "All combination events are removed when copying settings");
        lists.DeleteAllGlobalEventCombs();
    }
    // Only the targets are emptied; the source keeps its scene, events and combinations, since
    // they are what the copy steps read afterwards. The later steps append to the targets' lists,
    // so without this a second duplication would add the same connections, sequences and events
    // again.
    ForEachTarget(n, [](int, QVX_SourceProcessor& t) {
        QVX_ProcessorLock hold(t);
        t.DeleteArena();
        t.GetLedConnections().RemoveAll();
        t.GetMarkerConnections().RemoveAll();
        t.DeleteAllSequences();
        t.DeleteAllEvents();
        t.DeleteAllCombinations();
    });
}

void CMainFrame::CopySourceSettings(int n)
{
    ForEachTargetOf(n, [&](int, QVX_SourceProcessor* s, QVX_SourceProcessor& t) {
        // Brightness and contrast go over only in a file configuration, and only to a target with
        // an open video file. Camera targets keep their own values.
        if (TheVideoConfig().IsFiles() && t.IsVideoFileOpen()) {
            t.SetBrightness(s->GetBrightness());
            t.SetContrast(s->GetContrast());
        }
        t.SetAviOutput(s->IsAviOutputOn());
        t.SetCoordinateFileForAnalysis(s->IsCoordinateFileForAnalysis());
        t.SetFilenameVisible(s->IsFilenameVisible());
        t.SetFilenameLocation(s->GetFilenameLocation());
        const QVX_Rgb fc = s->GetFilenameColor();
        t.SetFilenameColor(fc.r, fc.g, fc.b);
        t.SetTimecodeVisible(s->IsTimecodeVisible());
        t.SetTimecodeLocation(s->GetTimecodeLocation());
        t.SetTimecodeFormat(s->GetTimecodeFormat());
        const QVX_Rgb tc = s->GetTimecodeColor();
        t.SetTimecodeColor(tc.r, tc.g, tc.b);
        t.SetFrameNumberVisible(s->IsFrameNumberVisible());
        t.SetNthFrameInterval(s->GetSyncPulseInterval());
        // The changed flag is lowered while the calibration is written and raised afterwards, so
        // it ends set on each target, whatever it was before. CopyTrackingEventSettings relies on
        // the calibration already being here when it scales speed thresholds.
        t.SetCalibrationChanged(false);
        t.SetScaleCalibration(s->GetScaleCalibration());
        t.SetCalibrationChanged(true);
    });
    LogCopy("C232", StepText("Source", n + 1));
}

void CMainFrame::CopyTrackingSettings(int n)
{
    ForEachTargetOf(n, [&](int ti, QVX_SourceProcessor* s, QVX_SourceProcessor& t) {
        // Whole body.
        t.SetObjectBackgroundType(s->GetObjectBackgroundType());
        t.SetBodyThreshold(s->GetBodyThreshold());
        t.SetBodyDetailFilter(s->GetBodyDetailFilter());
        t.SetBodyCloseContourLevel(s->GetBodyCloseContourLevel());
        t.SetBodyMinArea(s->GetBodyMinArea());
        t.SetBodyMaxArea(s->GetBodyMaxArea());
        t.SetMotionMeasureOn(s->IsMotionMeasureOn());
        t.SetBackgroundUse(s->GetBackgroundUse());
        QVX_Rgb c = s->GetBodyTrackColor();
        t.SetBodyTrackColor(c.r, c.g, c.b);
        // Redrawn after the new track colour is set, so that existing tracks are drawn with it.
        t.RedrawTracks();
        c = s->GetBodyCGColor();
        t.SetBodyCGColor(c.r, c.g, c.b);
        c = s->GetBodyContourColor();
        t.SetBodyContourColor(c.r, c.g, c.b);
        c = s->GetBodyFillContourColor();
        t.SetBodyFillContourColor(c.r, c.g, c.b);
        // LEDs.
        t.SetAutoLedColors(s->IsAutoLedColors());
        t.SetLedDetailFilterUsed(s->IsLedDetailFilterOn());
        t.SetLedMinArea(s->GetLedMinArea());
        t.SetLedMaxArea(s->GetLedMaxArea());
        for (int i = 0; i < 3; ++i) {
            t.SetLedThreshold(i, s->GetLedThreshold(i));
            t.SetLedActive(i, s->IsLedActive(i));
            // The flag is read back from the target, not from the source, so the device is told
            // what the target really holds. The device is optional, hence the null test.
            if (g_pMetr3D)
                g_pMetr3D->SetMarkerEnabled(ti, i, t.IsLedActive(i));
        }
        // Counted after the loop, when all three flags have their new values.
        t.CountActiveLeds();
        for (int i = 0; i < 3; ++i) {
            c = s->GetLedTargetColor(i);
            t.SetLedTargetColor(i, c.r, c.g, c.b);
            c = s->GetLedTrackColor(i);
            t.SetLedTrackColor(i, c.r, c.g, c.b);
            c = s->GetLedCGColor(i);
            t.SetLedCGColor(i, c.r, c.g, c.b);
            c = s->GetLedContourColor(i);
            t.SetLedContourColor(i, c.r, c.g, c.b);
            c = s->GetLedContourFillColor(i);
            t.SetLedContourFillColor(i, c.r, c.g, c.b);
            t.SetLedInAvCG(i, s->IsLedInAvCG(i));
        }
        t.RedrawTracks();
        // The colour vectors are refreshed only after the loop above has set the target colours.
        t.UpdateLedColorVectors();
        t.CountActiveLeds();
        // Retracking comes after the thresholds, area limits, colours and active flags, so the
        // current frame is tracked with the complete new set and not with a mixture of old and
        // new.
        t.RetrackLedsOnCurrentFrame();
        CopyConnections(s->GetLedConnections(), t.GetLedConnections(), ti + 1);
        // Colour markers.
        t.SetAutoMarkerColors(s->IsAutoMarkerColors());
        t.SetMarkerDetailFilter(s->GetMarkerDetailFilter());
        for (int i = 0; i < 12; ++i) {
            t.SetMarkerActive(i, s->IsMarkerActive(i));
            if (g_pMetr3D)
                g_pMetr3D->SetMarkerEnabled(ti, i, t.IsMarkerActive(i));
            t.SetMarkerMinArea(i, s->GetMarkerMinArea(i));
            t.SetMarkerMaxArea(i, s->GetMarkerMaxArea(i));
            c = s->GetMarkerTargetColor(i);
            t.SetMarkerTargetColor(i, c.r, c.g, c.b);
            t.SetMarkerThreshold(i, s->GetMarkerThreshold(i));
            t.SetMarkerSensitivity(i, s->GetMarkerSensitivity(i));
            t.SetMarkerHue(i, s->GetMarkerHue(i));
            t.SetMarkerHueTolerance(i, s->GetMarkerHueTolerance(i));
            t.SetMarkerSaturation(i, s->GetMarkerSaturation(i));
            t.SetMarkerSaturationTolerance(i, s->GetMarkerSaturationTolerance(i));
            t.SetMarkerValue(i, s->GetMarkerValue(i));
            t.SetMarkerValueTolerance(i, s->GetMarkerValueTolerance(i));
            c = s->GetMarkerTrackColor(i);
            t.SetMarkerTrackColor(i, c.r, c.g, c.b);
            c = s->GetMarkerCGColor(i);
            t.SetMarkerCGColor(i, c.r, c.g, c.b);
            c = s->GetMarkerContourColor(i);
            t.SetMarkerContourColor(i, c.r, c.g, c.b);
            c = s->GetMarkerContourFillColor(i);
            t.SetMarkerContourFillColor(i, c.r, c.g, c.b);
            // Runs inside the loop, once this marker's target colour, sensitivity and hue,
            // saturation and value ranges are in place. Moving it above those calls would leave it
            // working from the target's former values.
            t.UpdateMarkerColorVector(i);
            t.SetMarkerInAvCG(i, s->IsMarkerInAvCG(i));
        }
        t.CountActiveMarkers();
        // As with the LEDs, the current frame is tracked again only when all twelve markers are
        // set and counted.
        t.RetrackMarkersOnCurrentFrame();
        CopyConnections(s->GetMarkerConnections(), t.GetMarkerConnections(), ti + 1);
        // Visualisation.
        t.SetTrackConnected(s->IsTrackShown());
        t.SetWholeTrackShown(s->IsWholeTrackShown());
        t.SetTrackPointCount(s->GetTrackPointCount());
        t.SetCGShown(s->IsCGShown());
        t.SetCGShape(s->GetCGShape());
        t.SetCGSize(s->GetCGSize());
        t.SetAvCGShown(s->IsAvCGShown());
        c = s->GetAvCGColor();
        t.SetAvCGColor(c.r, c.g, c.b);
        t.SetTrackingWindowShown(s->IsTrackingWindowShown());
        c = s->GetTrackingWindowColor();
        t.SetTrackingWindowColor(c.r, c.g, c.b);
        t.SetContourShown(s->IsContourShown());
        t.SetContourFilled(s->IsContourFilled());
        t.SetAllContoursFilled(s->AreAllContoursFilled());
        c = s->GetFillAllContoursColor();
        t.SetFillAllContoursColor(c.r, c.g, c.b);
    });
    LogCopy("C233", StepText("Tracking", n + 1));
}

// Appends to whatever `to` already holds; the caller has emptied it through
// ClearDuplicationTargets. Names follow the position in the target: the second connection of view
// 3 becomes "Connection 3.2". No lock is taken here, so the caller must hold both processors.
void CMainFrame::CopyConnections(const CMrkConnect& from, CMrkConnect& to, int view)
{
    for (int k = 0; k < from.GetCount(); ++k) {
        to.AddConnection();
        // AddConnection puts the new entry last, so its index is the count less one. It equals k
        // only while the target list started empty.
        const int j = to.GetCount() - 1;
        to.SetConnectionName(j, Numbered("Connection %d.%d", view, j + 1));
        std::uint8_t r = 0, g = 0, b = 0;
        from.GetConnectionColor(k, r, g, b);
        to.SetConnectionColor(j, r, g, b);
        to.SetConnectionMarker1(j, from.GetConnectionMarker1(k));
        to.SetConnectionMarker2(j, from.GetConnectionMarker2(k));
    }
}

void CMainFrame::CopySceneSettings(int n)
{
    ForEachTargetOf(n, [&](int ti, QVX_SourceProcessor* s, QVX_SourceProcessor& t) {
        const QVX_Arena* from = s->GetArena();
        // Leaves only the lambda, so the target stays without the arena that was deleted before.
        if (!from)
            return;
        // The target starts from a fresh arena, and its fields are then filled one by one. Shapes
        // and zones are not assigned across, because they have to be created through the target.
        QVX_Arena* arena = t.ResetArena();
        t.SetArenaTransparency(from->transparency);
        arena->name = from->name;
        arena->code = from->code;
        arena->label = from->label;
        arena->index = from->index;
        arena->grouped = from->grouped;
        arena->hidden = from->hidden;
        arena->outline = from->outline;
        arena->fill = from->fill;
        arena->outlineWidth = from->outlineWidth;
        arena->threshold = from->threshold;
        arena->option = from->option;
        arena->outlineColor = CopiedColor(from->outlineColor);
        arena->fillColor = CopiedColor(from->fillColor);
        // The zone argument -1 makes CopyShape add to the arena.
        for (int i = 0; i < from->GetShapeCount(); ++i)
            if (const QVX_Shape* shape = from->GetShape(i))
                CopyShape(t, *shape, -1);
        const int view = ti + 1;
        for (int z = 0; z < from->GetZoneCount(); ++z) {
            const QVX_BasicZOI* zone = from->GetZone(z);
            // Empty slots and zones that are neither static nor dynamic are passed over, so a
            // zone's position in the target can differ from its position in the source.
            if (!zone || (zone->kind != QVX_ZoneStatic && zone->kind != QVX_ZoneDynamic))
                continue;
            const bool dynamic = zone->kind == QVX_ZoneDynamic;
            QVX_BasicZOI* copy = dynamic ? static_cast<QVX_BasicZOI*>(t.AddDynamicZone()) : t.AddStaticZone();
            if (!copy)
                continue;
            // Names come from the zone's own index and not from its place in the list, so gaps in
            // the numbering survive. Static zones with indexes 0 and 2, copied to view 4, become
            // "Zone 4.1" and "Zone 4.3", with codes ZS4.1 and ZS4.3.
            const int k = zone->index + 1;
            copy->index = zone->index;
            copy->name = Numbered("Zone %d.%d", view, k);
            copy->label = copy->name;
            copy->code = Numbered(dynamic ? "ZD%d.%d" : "ZS%d.%d", view, k);
            copy->grouped = zone->grouped;
            copy->hidden = zone->hidden;
            copy->outline = zone->outline;
            copy->fill = zone->fill;
            copy->outlineWidth = zone->outlineWidth;
            copy->threshold = zone->threshold;
            copy->option = zone->option;
            copy->transparency = zone->transparency;
            copy->outlineColor = CopiedColor(zone->outlineColor);
            copy->fillColor = CopiedColor(zone->fillColor);
            if (dynamic) {
                // Both casts hold because the kind was tested above and the copy came from
                // AddDynamicZone.
                auto* d = static_cast<QVX_DynamicZOI*>(copy);
                const auto* src = static_cast<const QVX_DynamicZOI*>(zone);
                d->ledNumber = src->ledNumber;
                d->markerNumber = src->markerNumber;
            }
            // Taken from the target's count, since z cannot be used once a zone was passed over:
            // if the source's zone 0 is skipped, its zone 1 lands at position 0.
            const int position = t.GetZoneCount() - 1;
            for (int i = 0; i < zone->GetShapeCount(); ++i) {
                const QVX_Shape* shape = zone->GetShape(i);
                // A dynamic zone follows its object with circles only.
                if (shape && (!dynamic || shape->kind == QVX_ShapeCircle))
                    CopyShape(t, *shape, position);
            }
        }
        // Rebuilt once per target, after the arena and all its zones are complete.
        t.RebuildScene();
    });
    LogCopy("C234", StepText("Scene", n + 1));
}

void CMainFrame::CopySequenceSettings(int n)
{
    ForEachTargetOf(n, [&](int ti, QVX_SourceProcessor* s, QVX_SourceProcessor& t) {
        for (int j = 0; j < s->GetSequenceCount(); ++j) {
            const QVX_ZoneSeq* from = s->GetSequence(j);
            QVX_ZoneSeq* copy = from ? t.AddZoneSequence() : nullptr;
            if (!copy)
                continue;
            // The number is carried over and shown from 1: number 0 copied to target index 1 gives
            // "Sequence 2.1" and "SQ2.1".
            const int k = from->number + 1;
            copy->number = from->number;
            copy->name = Numbered("Sequence %d.%d", ti + 1, k);
            copy->label = Numbered("SQ%d.%d", ti + 1, k);
            copy->outlined = from->outlined;
            copy->filled = from->filled;
            for (int c = 0; c < 3; ++c) {
                copy->outlineColor[c] = from->outlineColor[c];
                copy->fillColor[c] = from->fillColor[c];
            }
            // The new sequence is the last one in the target; j would be wrong after a skipped
            // entry.
            const int i = t.GetSequenceCount() - 1;
            for (int z = 0; z < from->GetZoneCount(); ++z) {
                // Each slot is added first and filled next. The zone value is passed on unchanged,
                // which counts on CopySceneSettings having already made the target's zones with
                // the source's numbering.
                t.AddSequenceZone(i);
                t.SetSequenceZone(i, z, from->GetZone(z));
            }
        }
    });
    LogCopy("C235", StepText("Sequences", n + 1));
}

void CMainFrame::CopyTrackingEventSettings(int n)
{
    // The edition decides which kinds of event are copied. The two flags sit in the loop
    // conditions below, so a false one means that its loop makes no pass.
    const CVantorEdition e = Edition();
    const bool events = e.HasEditionFlagFOrI() || e.HasEditionFlagDOrJ() || e.IsOrbinLinked() || e.IsPhotometrySystem();
    const bool analysis = e.IsPhotometrySystem() || (e.HasEditionFlagIOnly() && e.HasBehaviorFeatures());
    // Read once, so all targets are treated alike during the step.
    const bool boxOpen = g_pTrigBox && g_pTrigBox->IsOpen();
    ForEachTargetOf(n, [&](int ti, QVX_SourceProcessor* s, QVX_SourceProcessor& t) {
        for (int j = 0; events && j < s->GetEventCount(); ++j) {
            const QVX_TrackEvent* from = s->GetEvent(j);
            QVX_TrackEvent* copy = from ? t.AddEvent() : nullptr;
            if (!copy)
                continue;
            const int k = from->number + 1;
            const std::string name = Numbered("Event %d.%d", ti + 1, k), label = Numbered("EV%d.%d", ti + 1, k);
            // Saved before the whole event is assigned over it, which would otherwise bring along
            // the source's output line. The name and label are built beforehand and put back in
            // the same way.
            const int line = copy->outputLine;  // none: a new event holds no line
            *copy = *from;
            // The assignment also copied the source event's running state and row, which do not
            // belong to the target, so both are reset.
            copy->ResetState();
            copy->rowNumber = -1;
            copy->name = name;
            copy->label = label;
            copy->outputLine = line;
            const int i = t.GetEventCount() - 1;
            // The source's line is asked for through the target's setter and only while the box is
            // open; otherwise the copy keeps the line it was created with.
            if (boxOpen)
                t.SetEventBitNumber(i, from->outputLine);
            // A speed threshold is converted with the target's own calibration. With a threshold
            // of 40 and a mean of 0.25 units per pixel the setter gets 10; without a calibration
            // in use it gets 40.
            if (from->target == QVX_EventSpeed)
                t.SetEventScaledSpeedThreshold(
                    i, t.IsScaleCalibrationUsed() ? from->threshold * t.GetMeanUnitsPerPixel() : from->threshold);
        }
        for (int j = 0; analysis && j < s->GetAnalysisEventCount(); ++j) {
            const QVX_TrackEventAnal* from = s->GetAnalysisEvent(j);
            if (!from || !t.AddAnalysisEvent())
                continue;
            const int i = t.GetAnalysisEventCount() - 1;
            t.SetAnalysisEventTarget(i, from->target);
            // Only targets 0 and 1 carry a zone over; for other values the new event keeps its
            // initial zone.
            if (from->target == 0 || from->target == 1)
                t.SetAnalysisEventZone(i, from->zone);
            t.SetAnalysisEventActiveLed(i, from->activeLed);
            t.SetAnalysisEventActiveMarker(i, from->activeMarker);
            t.SetAnalysisEventUseAvCG(i, from->useAveragedCG != 0);
        }
    });
    LogCopy("C236", StepText("Tracking events", n + 1));
}

// Copies combination j of source n to the end of target ti's list. It takes both locks itself
// because it is called from ForEachTarget, which holds none. The events must have been copied
// first, as the operands refer to them.
void CMainFrame::CopyEventCombination(int ti, int n, int j, bool boxOpen)
{
    QVX_SourceProcessor* s = GetSourceProcessor(n);
    QVX_SourceProcessor* t = GetSourceProcessor(ti);
    if (!s || !t)
        return;
    QVX_ProcessorLock hs(*s);
    QVX_ProcessorLock ht(*t);
    const QVX_EventComb* from = s->GetCombination(j);
    QVX_EventComb* copy = from ? t->AddEventCombination() : nullptr;
    if (!copy)
        return;
    const int k = from->number + 1;
    const int i = t->GetCombinationCount() - 1;
    copy->number = from->number;
    copy->name = Numbered("Comb %d.%d", ti + 1, k);
    copy->label = Numbered("EC%d.%d", ti + 1, k);
    copy->color = from->color;
    copy->animated = from->animated;
    t->SetCombinationOperation(i, from->operation);
    // References resolved again in the target: its own event or combination of that index.
    for (int op = 0; op < 2; ++op) {
        const QVX_EventOperand& o = from->operands[op];
        // The operand keeps its kind and index, but its source becomes ti. An operand naming event
        // 2 of source 0 names event 2 of source 3 when ti is 3. Undefined operands are left as the
        // new combination has them.
        if (o.IsDefined())
            t->SetCombinationOperand(i, op, o.kind, ti, o.index);
    }
    if (boxOpen)
        t->SetCombinationBitNumber(i, from->outputLine);
    t->SetCombinationSignalType(i, from->signalType);
    t->SetCombinationPulseDuration(i, from->pulseDuration);
}

void CMainFrame::DuplicateCameraSettings(int n)
{
    // With a single camera there is no target. The test comes before SuspendSources, so this
    // return leaves nothing to resume.
    if (TheVideoConfig().CameraCount() == 1) {
        if (CVantorApp* app = GetVantorApp())
            app->Prompts().ShowWarning("Taviscan Vantor", "Cannot copy file settings to themselves");
        return;
    }
    SuspendSources();
    OnFileStop();
    CTrackModeController* run = GetTrackModeController();
    // Without a controller the mode counts as 0 and the later mode calls are skipped.
    const int mode = run ? run->GetMode() : 0;
    // The targets are emptied in mode 0, and the former mode is set again before copying starts.
    if (run && mode >= 1 && mode <= 4)
        run->SetMode(0);
    ClearDuplicationTargets(n);
    if (run)
        run->SetMode(mode);
    CopySourceSettings(n);
    CopyTrackingSettings(n);
    CopySceneSettings(n);
    CopySequenceSettings(n);
    CopyTrackingEventSettings(n);
    if (IsExperimentEdition()) {
        const bool boxOpen = g_pTrigBox && g_pTrigBox->IsOpen();
        QVX_SourceProcessor* s = GetSourceProcessor(n);
        // Read once before the loop; only targets gain combinations, so the source's count does
        // not grow while copying.
        const int combinations = s ? s->GetCombinationCount() : 0;
        ForEachTarget(n, [&](int ti, QVX_SourceProcessor&) {
            for (int j = 0; j < combinations; ++j)
                CopyEventCombination(ti, n, j, boxOpen);
        });
        LogCopy("C238", StepText("Combination events", n + 1));
    }
    // The mode passes through 0 once more after the copying. Starting in mode 2, the calls are 0,
    // 2, 0, 2; a mode outside 1 to 4 ends at 0.
    if (run) {
        run->SetMode(0);
        if (mode >= 1 && mode <= 4) {
            run->SetMode(mode);
            GetFirstCameraCoordinateCount();
        }
    }
    // Pairs with SuspendSources above; a new early return between the two would leave the sources
    // suspended.
    ResumeSources();
}

void CMainFrame::DuplicateFileSettings(int n)
{
    if (TheVideoConfig().FileCount() == 1) {
        if (CVantorApp* app = GetVantorApp())
            app->Prompts().ShowWarning("Taviscan Vantor", "Cannot copy file settings to themselves");
        return;
    }
    // Playback is halted before any target is touched and started again as the last step. The
    // single-file return above comes earlier, so it leaves the timer alone.
    GetVideoState().playbackTimer.Stop();
    ClearDuplicationTargets(n);
    CopySourceSettings(n);
    CopyTrackingSettings(n);
    CopySceneSettings(n);
    CopySequenceSettings(n);
    CopyTrackingEventSettings(n);
    // Covers every possible source that has a processor, the copied one included, unlike the copy
    // steps, which leave it out.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetRetrackMode(true);
    // Only the log entry depends on the edition; the retrack mode is set in all of them.
    if (!IsExperimentEdition())
        LogCopy("C208", "Automatically switched to 'Retrack AVI' mode after copying settings");
    GetVideoState().playbackTimer.Start();
}

bool CMainFrame::OnDuplicateCommand(UINT id, ui::CmdCode code)
{
    // Each range holds eight ids, one per source, and the offset from its first id is the source
    // index: 33225 copies camera source 2, and 33231 copies file source 0.
    const bool camera = id >= 33223 && id <= 33230, file = id >= 33231 && id <= 33238;
    if (!camera && !file)
        return false;
    // Returning false leaves the command unhandled here, so other handlers can still answer for
    // its state.
    if (code != ui::CmdCode::Execute)
        return false;  // the update handlers are the View commands'
    if (camera)
        DuplicateCameraSettings(static_cast<int>(id) - 33223);
    else
        DuplicateFileSettings(static_cast<int>(id) - 33231);
    return true;
}
