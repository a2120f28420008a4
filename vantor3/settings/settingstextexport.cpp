/*
 * Turns the live settings into a text of tagged blocks and can save that text to a file. A block
 * opens with a "QVX_" line carrying its record id, and its values follow in a fixed order, mostly
 * one to a line with a trailing remark. BuildText sets the order of the blocks: common settings,
 * then WriteSource for each source, then the global event lists, frame size, 3D and event options.
 * WriteSource holds the source's processor lock while the writers below it read the scene, so
 * those writers take no lock themselves. WriteFile builds the complete text first and then writes
 * it out in one go.
 */
#include "vantor3/settings/settingstextexport.h"

#include "vantor3/model/eventlists.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/crlfline.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Pi as single precision holds it, widened to double. WholeDegrees rounds to whole degrees, so the
// small difference from the double value does not show there.
constexpr double kPi = 3.1415927410125732;

using settings::PutLine;

// Red, green and blue share one line, separated by tabs, with the remark last.
void PutZoneColor(std::string& out, const QVX_ZoneColor& c, const std::string& comment)
{
    PutLine(out, "%d\t%d\t%d\t%s\n", c.r, c.g, c.b, comment.c_str());
}

// A COLORREF keeps red in its lowest byte, so the bytes are taken from the bottom up to give the
// same red, green, blue order as PutZoneColor. For example, 0x00FF8040 is written as 64, 128, 255.
void PutRefColor(std::string& out, COLORREF c, const std::string& comment)
{
    PutLine(out, "%d\t%d\t%d\t%s\n", static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
        static_cast<int>((c >> 16) & 0xFF), comment.c_str());
}

// Adding 0.5 before the floor rounds to the nearest whole degree, with halves going up, also for
// negative angles: -90.5 becomes -90. An angle of 1.5708 radians comes to about 90.0002 and gives
// 90.
double WholeDegrees(double radians) { return std::floor(radians * 180.0 / kPi + 0.5); }

// Writes the lines that the 1097 and 1098 blocks have in common. The caller must write the tag
// first, and for 1097 the view number too, because nothing here tells the two blocks apart. Both
// operands are written as index, source and kind, in that order.
void PutComb(std::string& out, const QVX_EventComb& c)
{
    const std::string m = "//Comb " + c.label;
    const std::string e = "//Event " + c.label;
    PutLine(out, "%d\t%s index\n", c.number, m.c_str());
    PutLine(out, "%s\t%s name\n", c.name.c_str(), m.c_str());
    PutRefColor(out, c.color, m + " color");
    PutLine(out, "%d\t%s animation\n", c.animated, m.c_str());
    PutLine(out, "%d\t%s operation\n", c.operation, m.c_str());
    PutLine(out, "%d\t%s Ev1 N\n", c.operands[0].index, m.c_str());
    PutLine(out, "%d\t%s Ev1 View N\n", c.operands[0].source, m.c_str());
    PutLine(out, "%d\t%s Ev1 Type\n", c.operands[0].kind, m.c_str());
    PutLine(out, "%d\t%s Ev2 N\n", c.operands[1].index, m.c_str());
    PutLine(out, "%d\t%s Ev2 View N\n", c.operands[1].source, m.c_str());
    PutLine(out, "%d\t%s Ev2 Type\n", c.operands[1].kind, m.c_str());
    PutLine(out, "%d\t%s bit number\n", c.outputLine, m.c_str());
    PutLine(out, "%d\t%s signal type\n", c.signalType, e.c_str());
    PutLine(out, "%f\t%s pulse duration\n", c.pulseDuration, e.c_str());
}

}  // namespace

// Source 0 supplies the common frame rate, tracking mode and frame size. Without a processor for
// it the text still has these lines, filled with 30, 0 and 640 by 480, so the fixed line order of
// the blocks holds.
std::string SettingsTextExporter::BuildText(int sourceCount, const CVantorEdition& edition) const
{
    // The clamped count is both written to the text and used as the loop bound, so a negative
    // request gives 0 and no source blocks.
    sourceCount = std::clamp(sourceCount, 0, kMaxVideoSources);
    std::string out;
    QVX_SourceProcessor* p0 = GetSourceProcessor(0);
    PutLine(out, "//Kortana Application Settings\n");
    PutLine(out, "QVX_%d\t%s\n", 1000, "//Common settings");
    PutLine(out, "%d\t%s\n", 40, "//Version number");
    PutLine(out, "%d\t%s\n", sourceCount, "//Number of sources");
    PutLine(out, "%d\t%s\n", p0 ? p0->GetCameraFrameRate() : 30, "//Camera framerate");
    PutLine(out, "%d\t%s\n", 0, "// File play speed");
    PutLine(out, "%d\t%s\n", p0 ? p0->GetTrackingMode() : 0, "//Tracking mode");
    PutLine(out, "%d\t%s\n", 0, "//Independent 3D");
    WriteCommonOptions(out);
    WriteRecordingBlocks(out);

    // Sources go out in ascending order, and WriteSource skips an index that has no processor.
    for (int i = 0; i < sourceCount; ++i)
        WriteSource(out, i, edition);

    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        // The pointers returned by the lists are used until their lines are written, so the lock
        // has to cover both loops. It is taken after the source loop, when WriteSource has already
        // let go of its processor lock.
        std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
        for (int k = 0; k < lists.GetGlobalCombCount(); ++k)
            if (const QVX_EventComb* c = lists.GetGlobalComb(k)) {
                PutLine(out, "QVX_%d\t%s\n", 1098, "//Event combination");
                PutComb(out, *c);
            }
        // Input events appear only for a photometry system or an edition with flag I. The same
        // test decides on the source's own combinations in WriteSource and on block 10091 below,
        // so a change to it belongs in all three places.
        if (edition.IsPhotometrySystem() || edition.HasEditionFlagIOnly())
            for (int k = 0; k < lists.GetInputEventCount(); ++k)
                if (const QVX_InputEvent* e = lists.GetInputEvent(k)) {
                    const std::string c = "//Input event " + e->label;
                    PutLine(out, "QVX_%d\t%s\n", 1086, "//Input Event");
                    PutLine(out, "%d\t%s index\n", e->number, c.c_str());
                    PutLine(out, "%s\t%s name\n", e->name.c_str(), c.c_str());
                    PutRefColor(out, e->color, c + " color");
                    PutLine(out, "%d\t%s animation\n", e->animated, c.c_str());
                    PutLine(out, "%d\t%s bit number\n", e->inputLine, c.c_str());
                }
    }

    WriteSpeedWindow(out);
    PutLine(out, "QVX_%d\t%s\n", 1039, "//Frame size size common settings");
    PutLine(out, "%d\t%s\n", p0 ? p0->GetFrameWidth() : 640, "//Frame W");
    PutLine(out, "%d\t%s\n", p0 ? p0->GetFrameHeight() : 480, "//Frame H");

    Write3DBlocks(out, edition);
    WriteExtDataSender(out, edition);
    QVX_EventGlobal options;
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
        // The options are copied under the lock, so the lines below can be formatted after it has
        // been released.
        options = lists.GetEventOptions();
    }
    PutLine(out, "QVX_%d\t%s\n", 1092, "//Common settings for events");
    PutLine(out, "%d\t%s\n", options.computeWhenArmed, "// Compute events when armed for remote recording");
    PutLine(out, "%d\t%s\n", options.interruptOnDisappear, "//Interrupt events if object disappears");
    PutLine(out, "%d\t%s\n", static_cast<int>(options.maxWaitTime), "//Max wait time before interrupting");
    if (edition.IsPhotometrySystem() || edition.HasEditionFlagIOnly()) {
        const QVX_ExperVisualiz& v = TheExperVisualiz();
        PutLine(out, "QVX_%d\t%s\n", 10091, "//Exper visualiz settings");
        // The 1 or 0 is part of the format string, and the remark is the only argument. Both
        // conditions must test the same setting, or the value and its remark would contradict each
        // other.
        PutLine(out, v.IsGroupNameBottomLeft() ? "1\t%s\n" : "0\t%s\n",
                v.IsGroupNameBottomLeft() ? "// Group name - bottom left position" : "// Group name - top left position");
        PutLine(out, v.IsWhiteBackground() ? "1\t%s\n" : "0\t%s\n",
                v.IsWhiteBackground() ? "// Group bgr color - white" : "// Group bgr color - black");
    }
    return out;
}

// Writes nothing for an index without a source or processor. The order is view information,
// options and tracking, the arena with its contents, then events and the source's own
// combinations.
void SettingsTextExporter::WriteSource(std::string& out, int i, const CVantorEdition& edition) const
{
    QVX_Source* s = GetSource(i);
    QVX_SourceProcessor* p = s ? s->GetProcessor() : nullptr;
    if (!p)
        return;
    // Held to the end of the method: the arena, zones, events and combinations are reached through
    // pointers into the processor's scene.
    QVX_ProcessorLock hold(*p);
    QVX_Arena* arena = p->GetArena();
    PutLine(out, "QVX_%d\t%s\n", 1101, "//View info");
    PutLine(out, "%d\t%s\n", i, "//View num");
    PutLine(out, "%d\t%s\n", s->GetSourceType(), "//Src type");
    PutLine(out, "%d\t%s\n", p->GetCameraFrameRate(), "//Camera framerate");
    PutLine(out, "%d\t%s\n", arena ? 1 : 0, "//Num arenas");
    // A view without an arena carries the display's arena layer transparency: a reader gives
    // the block's value to every view, so a 0 here would clear the layer for all of them.
    const double transparency = arena ? arena->transparency
                                      : (i >= 0 && i < kVisualizViewCount ? g_VisualizStruct[i].arenaTransparency : 0.5);
    PutLine(out, "%.2f\t%s\n", transparency, "//Arena transpar");
    PutLine(out, "%d\t%s\n", p->GetSequenceCount(), "//Num zone sequences");
    PutLine(out, "%d\t%s\n", p->GetEventCount(), "//Num tracking events");
    WriteCameraBlock(out, i);
    WriteSourceOptions(out, *p);
    if (IsBehavioralSource(i))
        WriteBehaviourTracking(out, i, *p, edition);

    if (IsPhotometrySource(i))
        WritePhotoSchedule(out, i);
    // Without an arena there are no shape, zone, fiber or sequence blocks. Events and combinations
    // come after this part and do not depend on it.
    if (arena) {
        PutLine(out, "QVX_%d\t%s\n", 1022, "//Arena");
        PutLine(out, "%d\t%s\n", arena->index, "//Arena index");
        PutLine(out, "%s\t%s\n", arena->name.c_str(), "//Arena name");
        PutLine(out, "%d\t%s\n", arena->outline, "//Arena outline");
        PutLine(out, "%d\t%s\n", arena->fill, "//Arena fill");
        PutZoneColor(out, arena->outlineColor, "//Arena outline color");
        PutZoneColor(out, arena->fillColor, "//Arena fill color");
        PutLine(out, "%d\t%s\n", arena->grouped, "//Arena grouped");
        PutLine(out, "%d\t%s\n", arena->GetShapeCount(), "//Num shapes in arena");
        PutLine(out, "%d\t%s\n", arena->GetZoneCount(), "//Num zones in arena");
        // The two counts just written come before the blocks they count: shapes first, then zones,
        // each zone followed by its own shapes.
        for (int k = 0; k < arena->GetShapeCount(); ++k)
            WriteShape(out, *arena->GetShape(k), false, false);
        for (int z = 0; z < arena->GetZoneCount(); ++z)
            WriteZone(out, *arena->GetZone(z));
        // Fibers are matched to zones by position: zone j of the arena names fiber j, and the same
        // j selects the three time constants. The number written starts at 0.
        if (IsPhotometrySource(i))
            for (int j = 0; j < arena->GetZoneCount(); ++j) {
                const std::string l = "//Fiber " + arena->GetZone(j)->code;
                // Each fiber's lines carry the block tag the text reader takes them by; without
                // it a loaded file would lose the fibers' time constants.
                PutLine(out, "QVX_%d\t%s\n", 1096, "//Fiber");
                PutLine(out, "%d\t%s number\n", j, l.c_str());
                PutLine(out, "%.2f\t%s Tau0\n", p->GetFiberRatioTimeConstant(j), l.c_str());
                PutLine(out, "%.2f\t%s Tau1\n", p->GetFiberAveragingWindow(j), l.c_str());
                PutLine(out, "%.2f\t%s Tau2\n", p->GetFiberF0Window(j), l.c_str());
            }
        WriteSequences(out, *p);
    }
    if (IsPhotometrySource(i))
        WritePhotoVisualiz(out, i, *p);
    WriteEvents(out, *p);
    // Unlike the global 1098 block, the 1097 block has the view number between its tag and the
    // common lines of PutComb.
    if (edition.IsPhotometrySystem() || edition.HasEditionFlagIOnly())
        for (int k = 0; k < p->GetCombinationCount(); ++k)
            if (const QVX_EventComb* c = p->GetCombination(k)) {
                PutLine(out, "QVX_%d\t%s\n", 1097, "//Event combination for one camera");
                PutLine(out, "%d\t//Comb %s View N\n", i, c->label.c_str());
                PutComb(out, *c);
            }
}

// Writes one shape of an arena or a zone. The forZone line tells a reader which of the two owns
// it, and dynamicZone matters only for circles.
void SettingsTextExporter::WriteShape(std::string& out, const QVX_Shape& s, bool forZone, bool dynamicZone) const
{
    static const int ids[] = {1025, 1026, 1027, 1028};
    static const char* titles[] = {"//Circle shape", "//Ellipse shape", "//Rect shape", "//Freehand shape"};
    // The kind is the index into both tables, so any other value has to leave before they are
    // read.
    if (s.kind < 0 || s.kind > 3)
        return;
    PutLine(out, "QVX_%d\t%s\n", ids[s.kind], titles[s.kind]);
    PutLine(out, forZone ? "1\t%s\n" : "0\t%s\n", forZone ? "//for zone" : "//for arena");
    PutLine(out, "%d\t%s\n", s.operation, "//Operation");
    if (s.kind == QVX_ShapePolygon) {
        // The cast is unchecked: a shape with the polygon kind must really be a QVX_FreehandShape.
        const auto& f = static_cast<const QVX_FreehandShape&>(s);
        PutLine(out, "%f\t%s\n", static_cast<double>(s.angle), "//Angle");
        // The points form a block of their own inside the shape: tag, count, then one x and y pair
        // per line without a remark. The return keeps the centre and size line, which belongs to
        // the other kinds, out of the polygon.
        PutLine(out, "QVX_%d\t%s\n", 1029, "//Points in freehand shape");
        PutLine(out, "%d\t%s\n", f.GetPointCount(), "//Num point in freehand shape");
        for (const QVX_PolyPoint& pt : f.points)
            PutLine(out, "%f\t%f\n", pt.x, pt.y);
        return;
    }
    // A circle in a dynamic zone keeps its half sizes but loses its position and angle. With
    // centre 120, 80 and half sizes of 15 the values become 0, 0, 15, 15, 0. Other kinds in such a
    // zone keep their stored centre.
    const bool zeroCentre = dynamicZone && s.kind == QVX_ShapeCircle;
    PutLine(out, "%f\t%f\t%f\t%f\t%f\n", zeroCentre ? 0.0 : s.centerX, zeroCentre ? 0.0 : s.centerY,
        static_cast<double>(s.halfWidth), static_cast<double>(s.halfHeight), zeroCentre ? 0.0 : s.angle);
}

// Zones that are neither static nor dynamic write nothing at all.
void SettingsTextExporter::WriteZone(std::string& out, const QVX_BasicZOI& z) const
{
    const bool dynamic = z.kind == QVX_ZoneDynamic;
    if (z.kind != QVX_ZoneStatic && !dynamic)
        return;
    const std::string l = "//Zone " + z.code;
    if (dynamic)
        PutLine(out, "QVX_%d\tZone %s\n", 1077, z.code.c_str());
    else
        PutLine(out, "QVX_%d\t%s\n", 1076, l.c_str());
    PutLine(out, "%d\t%s index\n", z.index, l.c_str());
    PutLine(out, "%s\t%s name\n", z.name.c_str(), l.c_str());
    PutLine(out, "%d\t%s outline\n", z.outline, l.c_str());
    PutLine(out, "%d\t%s fill\n", z.fill, l.c_str());
    PutZoneColor(out, z.outlineColor, l + " outline color");
    PutZoneColor(out, z.fillColor, l + " fill color");
    // Static and dynamic zones both have ten lines after the tag, but not the same ones. The
    // threshold is the ninth line of a static zone, after grouped and hidden, and the seventh of a
    // dynamic one, where the LED and marker numbers follow it. Only the tag tells a reader which
    // layout applies.
    if (!dynamic) {
        PutLine(out, "%d\t%s grouped\n", z.grouped, l.c_str());
        PutLine(out, "%d\t%s hidden\n", z.hidden, l.c_str());
    }
    PutLine(out, "%d\t%s threshold\n", z.threshold, l.c_str());
    if (dynamic) {
        const auto& d = static_cast<const QVX_DynamicZOI&>(z);
        PutLine(out, "%d\t%s LED num\n", d.ledNumber, l.c_str());
        PutLine(out, "%d\t%s Marker num\n", d.markerNumber, l.c_str());
    }
    PutLine(out, "%d\t//Num shapes in zone %s\n", z.GetShapeCount(), z.code.c_str());
    // Passing the dynamic flag on is what makes WriteShape write a circle of this zone without its
    // position.
    for (int k = 0; k < z.GetShapeCount(); ++k)
        WriteShape(out, *z.GetShape(k), true, dynamic);
}

// The caller must hold the processor's lock. Empty entries are skipped.
void SettingsTextExporter::WriteSequences(std::string& out, QVX_SourceProcessor& p) const
{
    for (int k = 0; k < p.GetSequenceCount(); ++k) {
        const QVX_ZoneSeq* q = p.GetSequence(k);
        if (!q)
            continue;
        const std::string s = "//Seq " + q->label;
        PutLine(out, "QVX_%d\t%s\n", 1030, "//Zone sequence");
        PutLine(out, "%d\t%s number of zones\n", q->GetZoneCount(), s.c_str());
        PutLine(out, "%d\t%s index\n", q->number, s.c_str());
        PutLine(out, "%s\t%s name\n", q->name.c_str(), s.c_str());
        PutLine(out, "%d\t%s outline\n", q->outlined, s.c_str());
        PutLine(out, "%d\t%s fill\n", q->filled, s.c_str());
        PutLine(out, "%d\t%d\t%d\t%s outline color\n", q->outlineColor[0], q->outlineColor[1], q->outlineColor[2], s.c_str());
        PutLine(out, "%d\t%d\t%d\t%s fill color\n", q->fillColor[0], q->fillColor[1], q->fillColor[2], s.c_str());
        // The zone lines close the block, and their number was given in its first line. The value
        // is the stored zone number, while the remark counts positions from 1: the third zone of
        // sequence B reads "//Zone 3 of sequence B".
        for (int z = 0; z < q->GetZoneCount(); ++z)
            PutLine(out, "%d\t%s%d%s%s\n", q->GetZone(z), "//Zone ", z + 1, " of sequence ", q->label.c_str());
    }
}

// The caller must hold the processor's lock. The length of a block depends on the event's target,
// so a reader has to take the target line before it can place the lines after it.
void SettingsTextExporter::WriteEvents(std::string& out, QVX_SourceProcessor& p) const
{
    for (int k = 0; k < p.GetEventCount(); ++k) {
        const QVX_TrackEvent* e = p.GetEvent(k);
        if (!e)
            continue;
        const std::string c = "//Event " + e->label;
        const char* cs = c.c_str();
        PutLine(out, "QVX_%d\t%s\n", 1107, "//Tracking event");
        PutLine(out, "%d\t%s index\n", e->number, cs);
        PutLine(out, "%s\t%s name\n", e->name.c_str(), cs);
        PutRefColor(out, e->color, c + " color");
        PutLine(out, "%d\t%s animation\n", e->animated, cs);
        PutLine(out, "%d\t%s target\n", e->target, cs);
        // Targets 0 and 1 share the zone field, which holds a zone number for the first and a
        // sequence number for the second. Target 6 writes two thresholds, and a target not listed
        // writes no line here.
        switch (e->target) {
        case 0: PutLine(out, "%d\t%s zone number\n", e->zone, cs); break;
        case 1: PutLine(out, "%d\t%s zone sequence\n", e->zone, cs); break;
        case 2: PutLine(out, "%f\t%s speed threshold\n", e->threshold, cs); break;
        case 3:
        // The stored threshold is in radians and the text holds whole degrees: 0.7854 is written
        // as 45.000000. Fractions of a degree do not survive the export.
        case 4: PutLine(out, "%f\t%s angle threshold\n", WholeDegrees(e->threshold), cs); break;
        case 6:
            PutLine(out, "%f\t%s photometry threshold for raw data\n", e->rawThreshold, cs);
            PutLine(out, "%f\t%s photometry threshold for computed data\n", e->dffThreshold, cs);
            break;
        default: break;
        }
        PutLine(out, "%f\t%s angle tolerance\n", WholeDegrees(e->angleTolerance), cs);
        PutLine(out, "%d\t%s time threshold in frames\n", e->timeThreshold, cs);
        PutLine(out, "%d\t%s condition\n", e->condition, cs);
        PutLine(out, "%d\t%s use averaged cent.grav.\n", e->useAveragedCG, cs);
        PutLine(out, "%d\t%s active LED\n", e->activeLed, cs);
        PutLine(out, "%d\t%s active marker\n", e->activeMarker, cs);
        // The reader of this block reads the data source here, so the line is always written.
        PutLine(out, "%d\t%s%d\n", e->thresholdKind, "//Photo event data source source for View ", p.GetViewIndex() + 1);
        PutLine(out, "%d\t%d\t%s vector points for LED\n", e->ledVectorPoints[0], e->ledVectorPoints[1], cs);
        PutLine(out, "%d\t%d\t%s vector points for markers\n", e->markerVectorPoints[0], e->markerVectorPoints[1], cs);
        PutLine(out, "%d\t%d\t%s LED connections\n", e->ledConnections[0], e->ledConnections[1], cs);
        PutLine(out, "%d\t%d\t%s Markers connections\n", e->markerConnections[0], e->markerConnections[1], cs);
        // Any type other than 0 is written as 1, so a stored 2 also appears as 1.
        PutLine(out, "%d\t%s Head direction to zone - type\n", e->headDirectionType != 0 ? 1 : 0, cs);
        PutLine(out, "%d\t%s Head direction zone\n", e->headDirectionZone, cs);
        // This angle is written as stored, with one decimal, and does not go through WholeDegrees
        // like the threshold and tolerance above.
        PutLine(out, "%.1f\t%s Head direction zone - correction angle\n", static_cast<double>(e->headZoneCorrection), cs);
        PutLine(out, "%d\t%s Head direction Left LED\n", e->headLeds[0], cs);
        PutLine(out, "%d\t%s Head direction Right LED\n", e->headLeds[1], cs);
        // The text order is left, right, neck, nose, while the array holds nose at 2 and neck at
        // 3. The indices therefore run 0, 1, 3, 2 here and for the markers below; putting them in
        // numeric order would swap neck and nose.
        PutLine(out, "%d\t%s Head direction Neck LED\n", e->headLeds[3], cs);
        PutLine(out, "%d\t%s Head direction Nose LED\n", e->headLeds[2], cs);
        PutLine(out, "%d\t%s Head direction Left Mrk\n", e->headMarkers[0], cs);
        PutLine(out, "%d\t%s Head direction Right Mrk\n", e->headMarkers[1], cs);
        PutLine(out, "%d\t%s Head direction Neck Mrk\n", e->headMarkers[3], cs);
        PutLine(out, "%d\t%s Head direction Nose Mrk\n", e->headMarkers[2], cs);
        PutLine(out, "%d\t%s bit number\n", e->outputLine, cs);
        PutLine(out, "%d\t%s signal type\n", e->signalType, cs);
        PutLine(out, "%f\t%s pulse duration\n", e->pulseDuration, cs);
    }
}

// Returns true only when every byte was written and the file closed without an error. The error
// text is optional and is set only on failure.
bool SettingsTextExporter::WriteFile(const std::string& path, int sourceCount, const CVantorEdition& edition,
                                     std::string* error) const
{
    const std::string text = BuildText(sourceCount, edition);
    // Binary mode keeps the line ends exactly as BuildText made them, where text mode on Windows
    // would translate each newline again. An existing file of that name is replaced.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error)
            *error = "cannot create " + path;
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write. Buffered data may reach the disk only at this
    // point, so a full disk can show up here first, and the result of the close counts as much as
    // that of the write.
    const bool closed = std::fclose(f) == 0;
    if ((!ok || !closed) && error)
        *error = "cannot write " + path;
    return ok && closed;
}
