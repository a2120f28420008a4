/*
 * Turns live settings into tagged binary records and appends them to a byte buffer. Build is the
 * centre: it fills the record for a type from a source processor, the global event lists, the
 * display settings or the value provider values_, and returns its bytes, or nothing when the item
 * does not exist. The Write methods walk the lists and hand each payload to Emit, which frames it
 * and, while indexing_ is on, notes its place in index_. Counts are read under a lock that is
 * released before Build takes it again, so an item can vanish in between and its record is then
 * left out. values_ may be null, which leaves out what only the provider knows.
 */
#include "vantor3/settings/storewriter.h"

#include "vantor3/model/eventlists.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/vissettings.h"

#include <mutex>

using namespace settings;

namespace {

Rgb ZoneRgb(const QVX_ZoneColor& c) { return {c.r, c.g, c.b}; }
// A COLORREF holds red in its lowest byte: 0x00FF8040 gives r 0x40, g 0x80, b 0xFF.
Rgb RefRgb(COLORREF c)
{
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF), static_cast<uint8_t>((c >> 16) & 0xFF)};
}
Rgb RgbOf(const QVX_Rgb& c) { return {c.r, c.g, c.b}; }

// Serves the record structs that have a Write(ByteWriter&) method; the colour and marker tables in
// Build do the same steps by hand.
template <class T> std::vector<uint8_t> Bytes(const T& record)
{
    ByteWriter w;
    record.Write(w);
    return w.Take();
}

// A negative zone means the arena itself, otherwise zone is a position in the arena's zone list.
// The result points into the live arena, so the caller must hold the processor's lock for as long
// as it uses the shape.
const QVX_Shape* ShapeOf(const QVX_SourceProcessor& p, int zone, int shape)
{
    const QVX_Arena* arena = p.GetArena();
    if (!arena)
        return nullptr;
    const QVX_BasicZOI* owner = zone < 0 ? arena : arena->GetZone(zone);
    return owner ? owner->GetShape(shape) : nullptr;
}

// The layout follows the shape's own kind, not the type the caller asked Build for. A caller that
// frames the bytes must therefore use the matching type, as EmitShape does by looking the kind up
// first. Expects the processor's lock to be held.
std::optional<std::vector<uint8_t>> ShapePayload(const QVX_SourceProcessor& p, int source, int zone, int index,
                                                 bool rewrite)
{
    const QVX_Shape* s = ShapeOf(p, zone, index);
    if (!s)
        return std::nullopt;
    uint16_t type = StoreShapeType(s->kind);
    if (type == 10028) {
        const auto* f = dynamic_cast<const QVX_FreehandShape*>(s);
        Store10028 r;
        r.source = source;
        r.zone = zone;
        r.shapeIndex = index;
        r.operation = s->operation;
        r.angle = s->angle;
        // The point list carries its own copy of the three keys, so they are set twice.
        r.points.source = source;
        r.points.zone = zone;
        r.points.shapeIndex = index;
        // If the cast fails the record is still written, with an empty point list.
        if (f)
            for (const QVX_PolyPoint& pt : f->points)
                r.points.points.push_back({static_cast<float>(pt.x), static_cast<float>(pt.y)});
        ByteWriter w;
        r.Write(w);
        return w.Take();
    }
    // StoreShapeType gives 0 for a kind without a record, and then there is nothing to write.
    if (type == 0)
        return std::nullopt;
    Store10025 r;
    r.source = source;
    r.zone = zone;
    r.shapeIndex = index;
    r.operation = s->operation;
    r.centerX = s->centerX;
    r.centerY = s->centerY;
    r.halfWidth = s->halfWidth;
    r.halfHeight = s->halfHeight;
    r.angle = s->angle;
    // An in-place rewrite of a circle that belongs to a zone other than a static one keeps its
    // sizes only: the zone places it.
    if (rewrite && type == 10025 && zone >= 0) {
        // GetArena() cannot be null here: the shape was found through it above, under the same
        // lock.
        const QVX_BasicZOI* z = p.GetArena()->GetZone(zone);
        // Half width and half height stay as they are. A record built for appending (rewrite
        // false) keeps the position and angle too.
        if (z && z->kind != QVX_ZoneStatic)
            r.centerX = r.centerY = r.angle = 0;
    }
    return Bytes(r); // the three kinds share the layout
}

// The zone's kind chooses between the two record forms, so asking for 10076 at the position of a
// dynamic zone yields a 10077 payload. A zone of another kind has no record. The processor's lock
// must be held.
std::optional<std::vector<uint8_t>> ZonePayload(const QVX_SourceProcessor& p, int source, int position)
{
    const QVX_Arena* arena = p.GetArena();
    const QVX_BasicZOI* z = arena ? arena->GetZone(position) : nullptr;
    if (!z)
        return std::nullopt;
    if (z->kind == QVX_ZoneStatic) {
        Store10076 r;
        r.source = source;
        r.position = position;
        // position is the place in the list and serves as the key; index is the number the zone
        // itself carries. The two can differ.
        r.index = z->index;
        r.name = z->name;
        r.threshold = z->threshold;
        r.numShapes = z->GetShapeCount();
        r.outlineColor = ZoneRgb(z->outlineColor);
        r.fillColor = ZoneRgb(z->fillColor);
        r.outline = z->outline;
        r.fill = z->fill;
        r.grouped = z->grouped;
        r.hidden = z->hidden;
        return Bytes(r);
    }
    if (z->kind == QVX_ZoneDynamic) {
        const auto* d = dynamic_cast<const QVX_DynamicZOI*>(z);
        Store10077 r;
        r.source = source;
        r.position = position;
        r.index = z->index;
        r.name = z->name;
        r.threshold = z->threshold;
        // Without the dynamic part, both the LED and the marker number are written as -1.
        r.led = d ? d->ledNumber : -1;
        r.marker = d ? d->markerNumber : -1;
        r.numShapes = z->GetShapeCount();
        r.outlineColor = ZoneRgb(z->outlineColor);
        r.fillColor = ZoneRgb(z->fillColor);
        r.outline = z->outline;
        r.fill = z->fill;
        return Bytes(r);
    }
    return std::nullopt;
}

// One body for two record types with the same fields: 10100 for the combinations of a source and
// 10101 for the global ones, which pass source -1. The caller holds the lock that guards c.
template <class R> R CombinationRecord(const QVX_EventComb& c, int source, int position)
{
    R r;
    r.source = source;
    r.position = position;
    r.index = c.number;
    r.name = c.name;
    r.operation = c.operation;
    r.event1Number = c.operands[0].index;
    r.event1View = c.operands[0].source;
    r.event1Type = c.operands[0].kind;
    r.event2Number = c.operands[1].index;
    r.event2View = c.operands[1].source;
    r.event2Type = c.operands[1].kind;
    r.bitNumber = c.outputLine;
    r.signalType = c.signalType;
    r.pulseDuration = static_cast<float>(c.pulseDuration);
    r.color = RefRgb(c.color);
    r.animated = c.animated;
    return r;
}

} // namespace

// Maps a shape kind to its record type. The result 0 means that the kind has no record, and
// callers skip the shape.
uint16_t StoreShapeType(int kind)
{
    switch (kind) {
    case QVX_ShapeCircle: return 10025;
    case QVX_ShapeEllipse: return 10026;
    case QVX_ShapeRectangle: return 10027;
    case QVX_ShapePolygon: return 10028;
    default: return 0;
    }
}

// Stores a value as whole tenths in one byte, cutting and not rounding: 1.29 becomes 12.9 and is
// stored as 12. Values from 25.5 up are held at 255.
uint8_t StoreTenthsByte(float value)
{
    float tenths = value * 10.0f; // single precision, as the store has always been written
    // Written as a negated comparison so that NaN also ends here, since the cast to int below is
    // undefined for it.
    if (!(tenths > 0))
        return 0;
    return tenths >= 255.0f ? 255 : static_cast<uint8_t>(static_cast<int>(tenths));
}

// Frames one record: four tag bytes, the type in two bytes, then the payload, with no length field
// added here.
void SettingsStoreWriter::Emit(ByteWriter& out, uint16_t type, const std::vector<uint8_t>& payload)
{
    out.WriteBytes(kStoreRecordTag, 4);
    out.U16(type);
    // Taken after the tag and the type, so the index points at the payload: for a record whose tag
    // starts at offset 100 it is 106. It is an offset in out, and so equals the file offset only
    // when out holds the store from its first byte.
    int64_t position = static_cast<int64_t>(out.Size());
    out.WriteBytes(payload.data(), payload.size());
    // The keys are read back from the payload, so the index agrees with what was written. A type
    // that FindStoreType does not know is written without an index entry.
    if (const StoreTypeInfo* info = FindStoreType(type)) {
        auto keys = StoreRecordKeys(*info, payload);
        if (indexing_)
            index_.Add({type, keys[0], keys[1], keys[2], position});
    }
}

std::optional<std::vector<uint8_t>> SettingsStoreWriter::BuildPayload(uint16_t type, int32_t key1, int32_t key2,
                                                                      int32_t key3)
{
    return Build(type, key1, key2, key3, false);
}

// Types that need no processor for key1 are served first, then those read from the processor, and
// what remains goes to the provider. Build takes the locks itself, so callers release theirs
// before they call it. rewrite marks a payload that replaces a record in place. An empty result
// means that there is nothing to write.
std::optional<std::vector<uint8_t>> SettingsStoreWriter::Build(uint16_t type, int32_t key1, int32_t key2, int32_t key3,
                                                               bool rewrite)
{
    if (type == 10000) {
        Store10000 r;
        // Without a provider the store counts one source and a play speed of 0.
        r.numberOfSources = values_ ? values_->SourceCount() : 1;
        r.filePlaySpeed = values_ ? values_->FilePlaySpeed() : 0;
        // Without a first source the record is still built; frame rate and tracking mode then keep
        // the record's defaults.
        if (QVX_SourceProcessor* first = GetSourceProcessor(0)) {
            QVX_ProcessorLock lock(*first);
            r.cameraFrameRate = first->GetCameraFrameRate();
            r.trackingMode = first->GetTrackingMode();
        }
        return Bytes(r);
    }
    if (type == 10086) {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        // Held until the payload is built, because e points into the shared list. key2 is the
        // place in that list; key1 plays no part.
        std::scoped_lock lock(lists.GetLock());
        const QVX_InputEvent* e = lists.GetInputEvent(key2);
        if (!e)
            return std::nullopt;
        Store10086 r;
        r.position = key2;
        r.index = e->number;
        r.name = e->name;
        r.bitNumber = e->inputLine;
        r.color = RefRgb(e->color);
        r.animated = e->animated;
        return Bytes(r);
    }
    if (type == 10091) {
        Store10091 r;
        r.groupNamePosition = TheExperVisualiz().IsGroupNameBottomLeft() ? 1 : 0;
        r.groupBackground = TheExperVisualiz().IsWhiteBackground() ? 1 : 0;
        return Bytes(r);
    }
    if (type == 10101) {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::scoped_lock lock(lists.GetLock());
        const QVX_EventComb* c = lists.GetGlobalComb(key2);
        if (!c)
            return std::nullopt;
        // Global combinations belong to no source, hence the fixed source -1.
        return Bytes(CombinationRecord<Store10101>(*c, -1, key2));
    }

    if (type == 10039) {
        // The frame size of the first source.
        QVX_SourceProcessor* first = GetSourceProcessor(0);
        if (!first)
            return std::nullopt;
        QVX_ProcessorLock lock(*first);
        Store10039 r;
        r.width = first->GetFrameWidth();
        r.height = first->GetFrameHeight();
        return Bytes(r);
    }
    if (type == 10075 || type == 10094) {
        // One copy of the options serves both record types, so no lock on the lists is taken here.
        QVX_EventGlobal options = GlobalEventLists().GetEventOptions();
        if (type == 10075) {
            Store10075 r;
            r.computeEventsWhenArmed = options.computeWhenArmed;
            return Bytes(r);
        }
        Store10094 r;
        r.interruptIfObjectDisappears = options.interruptOnDisappear;
        r.maxWaitTime = static_cast<int32_t>(options.maxWaitTime); // the whole part
        return Bytes(r);
    }
    if (type == 10060) {
        std::optional<StoreLiveValues::ExternalSender> sender =
            values_ ? values_->ExternalDataSender() : std::nullopt;
        if (!sender)
            return std::nullopt;
        Store10060 r;
        // The field tells only -1 from the rest: a system number of 3 is stored as 0.
        r.externalSystem = sender->system == -1 ? -1 : 0;
        // An empty receiver name is replaced, so the stored name is not empty.
        r.netBiosName = sender->receiverName.empty() ? "NoName" : sender->receiverName;
        return Bytes(r);
    }
    if (type == 10008) {
        // Served before the processor lookup, so the adjustment of a source without a processor
        // can still be written if the provider has one.
        std::optional<StoreLiveValues::ImageAdjust> adjust = values_ ? values_->ImageAdjustment(key1) : std::nullopt;
        if (!adjust)
            return std::nullopt;
        Store10008 r;
        r.source = key1;
        r.brightness = StoreTenthsByte(adjust->brightness);
        r.contrast = StoreTenthsByte(adjust->contrast);
        return Bytes(r);
    }

    QVX_SourceProcessor* p = GetSourceProcessor(key1);
    // The provider is asked by type and source alone; key2 and key3 do not reach it.
    auto fromProvider = [&]() -> std::optional<std::vector<uint8_t>> {
        if (!values_)
            return std::nullopt;
        return values_->Payload(type, key1);
    };
    // Without a processor the provider is asked for the types of the switch below too, not just
    // for those the switch does not know.
    if (!p)
        return fromProvider();
    // Stays locked up to the return, since the cases read arena, sequences and events through
    // pointers into the processor.
    QVX_ProcessorLock lock(*p);
    const int source = key1;
    switch (type) {
    case 10112: {
        Store10112 r;
        r.source = source;
        r.sourceType = p->GetSourceType();
        r.cameraFrameRate = p->GetCameraFrameRate();
        r.frameWidth = p->GetFrameWidth();
        r.frameHeight = p->GetFrameHeight();
        r.hasArena = p->GetArena() ? 1 : 0;
        // The display settings form a fixed array with one entry per view, so a source outside it
        // must not index it and gets 0.
        r.arenaTransparency = source >= 0 && source < kVisualizViewCount ? g_VisualizStruct[source].arenaTransparency : 0;
        r.numZoneSequences = p->GetSequenceCount();
        r.numTrackingEvents = p->GetEventCount();
        return Bytes(r);
    }
    // The tracker tables are written from the processor's settings, as the panes show them.
    case 10016: {
        // The first index of colours is the role, in the order target, track, CG, contour and
        // contour fill; the second is the LED. Inactive LEDs are written too, with their colours,
        // and are told apart by the active flag.
        LedColorTable t(3);
        t.key = source;
        for (int k = 0; k < 3; ++k) {
            t.colours[0][k] = RgbOf(p->GetLedTargetColor(k));
            t.colours[1][k] = RgbOf(p->GetLedTrackColor(k));
            t.colours[2][k] = RgbOf(p->GetLedCGColor(k));
            t.colours[3][k] = RgbOf(p->GetLedContourColor(k));
            t.colours[4][k] = RgbOf(p->GetLedContourFillColor(k));
            t.active[k] = p->IsLedActive(k) ? 1 : 0;
        }
        ByteWriter w;
        t.Write(w);
        return w.Take();
    }
    case 10018: {
        // The same five colour rows as for the LEDs, for 12 markers, plus one threshold per
        // marker. The threshold is narrowed to a byte, so the record can carry 0 to 255.
        MarkerColorTable t(12);
        t.key = source;
        for (int k = 0; k < 12; ++k) {
            t.colours[0][k] = RgbOf(p->GetMarkerTargetColor(k));
            t.colours[1][k] = RgbOf(p->GetMarkerTrackColor(k));
            t.colours[2][k] = RgbOf(p->GetMarkerCGColor(k));
            t.colours[3][k] = RgbOf(p->GetMarkerContourColor(k));
            t.colours[4][k] = RgbOf(p->GetMarkerContourFillColor(k));
            t.active[k] = p->IsMarkerActive(k) ? 1 : 0;
            t.thresholds[k] = static_cast<uint8_t>(p->GetMarkerThreshold(k));
        }
        ByteWriter w;
        t.Write(w);
        return w.Take();
    }
    case 10020:
    case 10021:
    case 10043: {
        // Three types share one layout, a byte array under the source's key. 10020 has 3 entries,
        // one per LED; 10021 and 10043 have 12, one per marker. The first two hold 0 or 1, the
        // last a sensitivity.
        const int n = type == 10020 ? 3 : 12;
        ByteArray a(static_cast<uint32_t>(n));
        a.key = source;
        for (int k = 0; k < n; ++k)
            a.values[static_cast<size_t>(k)] = type == 10020   ? uint8_t{p->IsLedInAvCG(k)}
                                               : type == 10021 ? uint8_t{p->IsMarkerInAvCG(k)}
                                                               : static_cast<uint8_t>(p->GetMarkerSensitivity(k));
        ByteWriter w;
        a.Write(w);
        return w.Take();
    }
    case 10065: {
        // Hue gets 16 bits, the other values a byte each. The rows of bytes are hue tolerance,
        // saturation, saturation tolerance and value; the value tolerance has an array of its own.
        MarkerHsvTable t(12);
        t.key = source;
        for (int k = 0; k < 12; ++k) {
            t.hue[k] = static_cast<uint16_t>(p->GetMarkerHue(k));
            t.bytes[0][k] = static_cast<uint8_t>(p->GetMarkerHueTolerance(k));
            t.bytes[1][k] = static_cast<uint8_t>(p->GetMarkerSaturation(k));
            t.bytes[2][k] = static_cast<uint8_t>(p->GetMarkerSaturationTolerance(k));
            t.bytes[3][k] = static_cast<uint8_t>(p->GetMarkerValue(k));
            t.valueTolerance[k] = static_cast<uint8_t>(p->GetMarkerValueTolerance(k));
        }
        ByteWriter w;
        t.Write(w);
        return w.Take();
    }
    case 10093: {
        MarkerAreaTable t(12);
        t.key = source;
        for (int k = 0; k < 12; ++k) {
            t.minArea[k] = p->GetMarkerMinArea(k);
            t.maxArea[k] = p->GetMarkerMaxArea(k);
        }
        ByteWriter w;
        t.Write(w);
        return w.Take();
    }
    case 10022: {
        const QVX_Arena* a = p->GetArena();
        // A source without an arena has no such record. The shapes and zones counted below are
        // written as records of their own, by WriteArenaShapes and WriteZones.
        if (!a)
            return std::nullopt;
        Store10022 r;
        r.source = source;
        r.index = a->index;
        r.name = a->name;
        r.numShapes = a->GetShapeCount();
        r.numZones = a->GetZoneCount();
        r.outlineColor = ZoneRgb(a->outlineColor);
        r.fillColor = ZoneRgb(a->fillColor);
        r.outline = a->outline;
        r.fill = a->fill;
        r.grouped = a->grouped;
        return Bytes(r);
    }
    case 10025:
    case 10026:
    case 10027:
    case 10028:
        // key2 is the zone, or negative for the arena, and key3 the shape in it. This is the one
        // case where rewrite changes the payload.
        return ShapePayload(*p, source, key2, key3, rewrite);
    case 10076:
    case 10077:
        // The requested type is not passed on; ZonePayload goes by the kind of the zone found at
        // key2.
        return ZonePayload(*p, source, key2);
    case 10030: {
        const QVX_ZoneSeq* s = p->GetSequence(key2);
        if (!s)
            return std::nullopt;
        Store10030 r;
        r.source = source;
        r.position = key2;
        r.index = s->number;
        r.name = s->name;
        r.outlineColor = {s->outlineColor[0], s->outlineColor[1], s->outlineColor[2]};
        r.fillColor = {s->fillColor[0], s->fillColor[1], s->fillColor[2]};
        r.outlined = s->outlined;
        r.filled = s->filled;
        return Bytes(r);
    }
    case 10090: {
        const QVX_ZoneSeq* s = p->GetSequence(key2);
        // key3 counts the members from 0, so a sequence of three zones takes 0 to 2 and yields
        // nothing for 3.
        if (!s || key3 < 0 || key3 >= s->GetZoneCount())
            return std::nullopt;
        Store10090 r;
        r.source = source;
        r.sequence = key2;
        r.member = key3;
        // The record holds one member of the sequence; the same zone may thus appear in several
        // records with different key3.
        r.zone = s->GetZone(key3);
        return Bytes(r);
    }
    case 10107: {
        const QVX_TrackEvent* e = p->GetEvent(key2);
        if (!e)
            return std::nullopt;
        Store10107 r;
        r.source = source;
        r.position = key2;
        // What the threshold means depends on the target. A speed is stored as it is, the two
        // angle targets go through StoreDegrees, and for other targets the field keeps the
        // record's default.
        if (e->target == QVX_EventSpeed)
            r.threshold = e->threshold;
        else if (e->target == QVX_EventHeadDirObject || e->target == QVX_EventConnectionAngle)
            r.threshold = StoreDegrees(e->threshold);
        // Converted whatever the target is, unlike the threshold.
        r.angleTolerance = StoreDegrees(e->angleTolerance);
        r.index = e->number;
        r.name = e->name;
        r.target = e->target;
        // The zone is stored just for the three targets that refer to one; otherwise the record's
        // default stays, even if the event still holds a number.
        if (e->target == QVX_EventZone || e->target == QVX_EventZoneSequence || e->target == QVX_EventPhotometry)
            r.zone = e->zone;
        r.timeThreshold = e->timeThreshold;
        r.condition = e->condition;
        r.activeLed = e->activeLed;
        r.activeMarker = e->activeMarker;
        // Both photometry thresholds are stored, the raw and the computed one, and photoDataSource
        // tells as 0 or 1 which kind applies.
        if (e->target == QVX_EventPhotometry) {
            r.photoDataSource = e->thresholdKind ? 1 : 0;
            r.photoThresholdRaw = e->rawThreshold;
            r.photoThresholdComputed = e->dffThreshold;
        }
        r.ledVector = {e->ledVectorPoints[0], e->ledVectorPoints[1]};
        r.markerVector = {e->markerVectorPoints[0], e->markerVectorPoints[1]};
        r.ledConnection = {e->ledConnections[0], e->ledConnections[1]};
        r.markerConnection = {e->markerConnections[0], e->markerConnections[1]};
        r.headDirectionType = e->headDirectionType;
        r.headDirectionZone = e->headDirectionZone;
        r.headZoneCorrection = e->headZoneCorrection;
        // Four LEDs and four markers are written, whatever the target and the head direction type.
        for (int k = 0; k < 4; ++k) {
            r.headLeds[k] = e->headLeds[k];
            r.headMarkers[k] = e->headMarkers[k];
        }
        r.bitNumber = e->outputLine;
        r.signalType = e->signalType;
        r.pulseDuration = static_cast<float>(e->pulseDuration);
        r.color = RefRgb(e->color);
        r.animated = e->animated;
        r.useAveragedCG = e->useAveragedCG;
        return Bytes(r);
    }
    case 10098: {
        // WriteZones passes zone positions as fiber numbers, so a view with more zones than fibers
        // reaches this test; the surplus zones get no fiber record.
        if (key2 < 0 || key2 >= p->GetFiberCount())
            return std::nullopt;
        Store10098 r;
        r.source = source;
        r.fiber = key2;
        r.tau0 = p->GetFiberRatioTimeConstant(key2);
        r.tau1 = p->GetFiberAveragingWindow(key2);
        r.tau2 = p->GetFiberF0Window(key2);
        return Bytes(r);
    }
    case 10100: {
        const QVX_EventComb* c = p->GetCombination(key2);
        if (!c)
            return std::nullopt;
        return Bytes(CombinationRecord<Store10100>(*c, source, key2));
    }
    default:
        // Types unknown to the switch come from the provider, which is called here while the
        // processor's lock is held.
        return fromProvider();
    }
}

// Begins a store: the header goes in front of the first record, so this belongs before the other
// Write calls on an empty buffer. AppendRecord writes record 10000 without the header.
void SettingsStoreWriter::WriteCommonSettings(ByteWriter& out)
{
    AppendStoreHeader(out);
    if (auto payload = Build(10000, -1, -1, -1, false))
        Emit(out, 10000, *payload);
}

void SettingsStoreWriter::WriteRecord(ByteWriter& out, uint16_t type, int source)
{
    // The types that a source number alone identifies. Others are ignored without a message, even
    // ones that Build can make: 10107 needs an event position and is written by
    // WriteTrackingEvents.
    static constexpr uint16_t kServed[] = {
        10003, 10008, 10010, 10060, 10011, 10012, 10016, 10018, 10020, 10021, 10022, 10032, 10033, 10034,
        10037, 10039, 10041, 10043, 10065, 10071, 10072, 10073, 10075, 10079, 10081, 10085, 10087, 10091,
        10092, 10093, 10094, 10095, 10102, 10104, 10108, 10111, 10112, 10113,
    };
    // Tested ahead of the list because this type brings the store header with it.
    if (type == 10000) {
        WriteCommonSettings(out);
        return;
    }
    bool served = false;
    for (uint16_t t : kServed)
        served = served || t == type;
    if (!served)
        return;
    if (auto payload = Build(type, source, -1, -1, false))
        Emit(out, type, *payload);
}

// Writes a list that only the provider knows. The count is asked once; an entry without a payload
// is skipped and the following ones are still written. Source -1 stands for a store-wide list.
void SettingsStoreWriter::WriteList(ByteWriter& out, uint16_t type, int32_t source)
{
    if (!values_)
        return;
    int count = values_->ListCount(type, source);
    for (int i = 0; i < count; ++i)
        if (auto payload = values_->ListPayload(type, source, i))
            Emit(out, type, *payload);
}

void SettingsStoreWriter::WritePhotometryLeds(ByteWriter& out) { WriteList(out, 10106, -1); }
void SettingsStoreWriter::WriteLedConnections(ByteWriter& out, int source) { WriteList(out, 10063, source); }
void SettingsStoreWriter::WriteMarkerConnections(ByteWriter& out, int source) { WriteList(out, 10062, source); }
void SettingsStoreWriter::Write3DConnections(ByteWriter& out) { WriteList(out, 10061, -1); }

// Writes one shape under the record type of its own kind; zone -1 means a shape of the arena.
// Writes nothing if the source or shape does not exist or the kind has no record.
void SettingsStoreWriter::EmitShape(ByteWriter& out, int source, int zone, int shapeIndex)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    uint16_t type = 0;
    {
        // The lock covers the look at the kind and ends with the block, because Build locks the
        // processor again.
        QVX_ProcessorLock lock(*p);
        if (const QVX_Shape* s = ShapeOf(*p, zone, shapeIndex))
            type = StoreShapeType(s->kind);
    }
    if (type == 0)
        return;
    if (auto payload = Build(type, source, zone, shapeIndex, false))
        Emit(out, type, *payload);
}

// Writes the zone's record and, with withShapes, its shapes behind it in list order. If the zone
// record cannot be built, the shapes are left out too, so no shape is written without its zone.
void SettingsStoreWriter::EmitZone(ByteWriter& out, int source, int zone, bool withShapes)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    // Copied out under the lock, because the zone pointer must not be used once the lock is
    // released.
    int kind = 0, shapes = 0;
    {
        QVX_ProcessorLock lock(*p);
        const QVX_BasicZOI* z = p->GetArena() ? p->GetArena()->GetZone(zone) : nullptr;
        if (!z)
            return;
        kind = z->kind;
        shapes = z->GetShapeCount();
    }
    // A zone that is neither static nor dynamic has no record type, so it is skipped together with
    // its shapes.
    uint16_t type = kind == QVX_ZoneStatic ? 10076 : kind == QVX_ZoneDynamic ? 10077 : 0;
    if (type == 0)
        return;
    auto payload = Build(type, source, zone, -1, false);
    if (!payload)
        return;
    Emit(out, type, *payload);
    if (withShapes)
        for (int s = 0; s < shapes; ++s)
            EmitShape(out, source, zone, s);
}

// Writes the arena's own shapes, not its 10022 record, which comes from WriteRecord.
void SettingsStoreWriter::WriteArenaShapes(ByteWriter& out, int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    int shapes = 0;
    {
        QVX_ProcessorLock lock(*p);
        shapes = p->GetArena() ? p->GetArena()->GetShapeCount() : 0;
    }
    // The -1 tells EmitShape that the shape belongs to the arena and not to a zone.
    for (int s = 0; s < shapes; ++s)
        EmitShape(out, source, -1, s);
}

void SettingsStoreWriter::WriteZones(ByteWriter& out, int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    int zones = 0;
    bool photometry = false;
    {
        QVX_ProcessorLock lock(*p);
        zones = p->GetArena() ? p->GetArena()->GetZoneCount() : 0;
        photometry = p->IsPhotometryView();
    }
    // In a photometry view with two zones of one shape each, the order is zone 0, its shape, fiber
    // 0, zone 1, its shape, fiber 1.
    for (int z = 0; z < zones; ++z) {
        EmitZone(out, source, z, true);
        // A photometry view's zone is a fiber: its signal settings follow it.
        if (photometry)
            if (auto fiber = Build(10098, source, z, -1, false))
                Emit(out, 10098, *fiber);
    }
}

// Writes each sequence directly followed by its members. Sequence 0 with three zones gives one
// 10030 record and then 10090 records with the keys (0, 0), (0, 1) and (0, 2).
void SettingsStoreWriter::WriteZoneSequences(ByteWriter& out, int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    int count = 0;
    {
        QVX_ProcessorLock lock(*p);
        count = p->GetSequenceCount();
    }
    for (int s = 0; s < count; ++s) {
        auto payload = Build(10030, source, s, -1, false);
        // Skipping the sequence skips its members too, so no member record stands without its
        // sequence.
        if (!payload)
            continue;
        Emit(out, 10030, *payload);
        int members = 0;
        {
            // Locked afresh for each sequence, as Build has taken and released the lock in the
            // meantime.
            QVX_ProcessorLock lock(*p);
            members = p->GetSequenceZoneCount(s);
        }
        for (int m = 0; m < members; ++m)
            if (auto member = Build(10090, source, s, m, false))
                Emit(out, 10090, *member);
    }
}

void SettingsStoreWriter::WriteTrackingEvents(ByteWriter& out, int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    int count = 0;
    {
        QVX_ProcessorLock lock(*p);
        count = p->GetEventCount();
    }
    // e is the position in the source's event list and becomes the record's second key; the
    // event's own number is stored inside the payload.
    for (int e = 0; e < count; ++e)
        if (auto payload = Build(10107, source, e, -1, false))
            Emit(out, 10107, *payload);
}

// Covers the combinations that belong to one source; those of the global list are written by
// WriteGlobalEventCombinations.
void SettingsStoreWriter::WriteEventCombinations(ByteWriter& out, int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    int count = 0;
    {
        QVX_ProcessorLock lock(*p);
        count = p->GetCombinationCount();
    }
    for (int c = 0; c < count; ++c)
        if (auto payload = Build(10100, source, c, -1, false))
            Emit(out, 10100, *payload);
}

void SettingsStoreWriter::WriteGlobalEventCombinations(ByteWriter& out)
{
    int count = 0;
    {
        // Build locks the same lists for each record. The block ends this lock first; otherwise
        // the thread would lock them twice, which a plain std::mutex does not allow.
        std::scoped_lock lock(GlobalEventLists().GetLock());
        count = GlobalEventLists().GetGlobalCombCount();
    }
    for (int c = 0; c < count; ++c)
        if (auto payload = Build(10101, -1, c, -1, false))
            Emit(out, 10101, *payload);
}

void SettingsStoreWriter::WriteInputEvents(ByteWriter& out)
{
    int count = 0;
    {
        std::scoped_lock lock(GlobalEventLists().GetLock());
        count = GlobalEventLists().GetInputEventCount();
    }
    // Input events belong to no source, so key1 is -1 and the list position goes in key2.
    for (int i = 0; i < count; ++i)
        if (auto payload = Build(10086, -1, i, -1, false))
            Emit(out, 10086, *payload);
}

// Appends the record for a type and its keys, and replaces the keys that the type does not use
// with -1. A type outside the cases, or an item that does not exist, leaves out unchanged.
void SettingsStoreWriter::AppendRecord(ByteWriter& out, uint16_t type, int32_t key1, int32_t key2, int32_t key3)
{
    switch (type) {
    case 10000:
        if (auto payload = Build(10000, -1, -1, -1, false))
            Emit(out, 10000, *payload);
        return;
    case 10037: case 10039: case 10085: case 10091: case 10094: case 10095:
        // Store-wide types: the caller's keys are dropped.
        if (auto payload = Build(type, -1, -1, -1, false))
            Emit(out, type, *payload);
        return;
    case 10008: case 10010: case 10011: case 10012: case 10016: case 10018: case 10022: case 10041:
    case 10065: case 10072: case 10073: case 10079: case 10081: case 10089: case 10092: case 10093:
    case 10102: case 10104: case 10111: case 10113: case 10112:
        if (auto payload = Build(type, key1, -1, -1, false))
            Emit(out, type, *payload);
        return;
    case 10103: // the current form of the view information
        // A request for the older type 10103 is answered with a 10112 record, so the type written
        // differs from the type asked for.
        if (auto payload = Build(10112, key1, -1, -1, false))
            Emit(out, 10112, *payload);
        return;
    case 10025: case 10026: case 10027: case 10028: // the record of the shape's own kind
        // The requested type serves only to reach this case: asking for 10025 where the shape is a
        // rectangle writes a 10027 record.
        EmitShape(out, key1, key2, key3);
        return;
    case 10076: case 10077:
        // Brings the zone's shapes along, so one request can append several records.
        EmitZone(out, key1, key2, true);
        return;
    case 10030: case 10090: case 10107: case 10100:
        if (auto payload = Build(type, key1, key2, key3, false))
            Emit(out, type, *payload);
        return;
    case 10101: case 10086:
        // These lists are global: key2 alone selects the entry, whatever source the caller gave.
        if (auto payload = Build(type, -1, key2, -1, false))
            Emit(out, type, *payload);
        return;
    case 10098:
        if (auto payload = Build(type, key1, key2, -1, false))
            Emit(out, type, *payload);
        return;
    default:
        return; // among them 10060, 10062, 10063: nothing
    }
}

// Gives the live payload for a record that already stands in the store. It differs from
// BuildPayload in passing rewrite, so a circle of a dynamic zone comes back with centre and angle
// 0.
std::optional<std::vector<uint8_t>> SettingsStoreWriter::CurrentPayload(uint16_t type, int32_t key1, int32_t key2,
                                                                        int32_t key3)
{
    if (type == 10004)
        return std::nullopt;
    if (type == 10101)
        key1 = -1;
    // Build would answer 10103 or 10001 from the provider as well, but only after looking up and
    // possibly locking the processor; here the provider is asked without that lock.
    if (type == 10001 || type == 10103) // the older layouts come from the owner of the values
        return values_ ? values_->Payload(type, key1) : std::nullopt;
    return Build(type, key1, key2, key3, true);
}

// Returns framed records, tag and type included, ready to be put behind an existing store. The
// result is empty when there is nothing to append, and can hold more than one record for a zone.
std::vector<uint8_t> SettingsStoreWriter::RecordsToAppend(uint16_t type, int32_t key1, int32_t key2, int32_t key3)
{
    // The index enters the appended records itself.
    ByteWriter out;
    // Emit would note offsets counted from the start of this temporary buffer, which are not the
    // places where the records end up in the file. The earlier setting is put back, not simply
    // true, so indexing that was already off stays off.
    bool was = indexing_;
    indexing_ = false;
    AppendRecord(out, type, key1, key2, key3);
    indexing_ = was;
    return out.Take();
}

// Writes the buffer as it stands and adds nothing, so it must already hold the complete store.
bool SettingsStoreWriter::WriteStoreFile(const std::filesystem::path& path, const ByteWriter& out, std::string* error)
{
    return WriteFileReplacing(path, out.Bytes(), error);
}
