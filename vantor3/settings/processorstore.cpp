/*
 * Answers for and applies the numbered store records whose values live in the source processors
 * and in the drawing settings of each view. For writing, Payload reads three types from the first
 * processor through StoreWide and the rest through OfSource. For reading, Apply spreads the
 * store-wide types over the sources below m_storeSources and gives the rest to ApplyToSource for
 * one processor. What is not answered or recognised here goes on to Values() when writing and to
 * Target() when reading. SetStoreSourceCount has to come before the store-wide records, and
 * calibration record 10010 before 10011 and 10012.
 */
#include "vantor3/settings/processorstore.h"
#include "vantor3/settings/store3downers.h"

#include "vantor3/core/plausible.h"

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/recordingmarks.h"
#include "vantor3/processing/photodisplay.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/formats/recordcodec.h"
#include "vantor3/formats/storerecords.h"
#include "vantor3/formats/storerecordsb.h"

#include <stdexcept>
#include <algorithm>

using namespace settings;

namespace {

Rgb ToRgb(const QVX_Rgb& c) { return Rgb{c.r, c.g, c.b}; }
// Red sits in the lowest byte of a COLORREF and blue in the third, so 0x00FF0000 comes out as pure
// blue.
Rgb BarColor(COLORREF c)
{
    return Rgb{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF), static_cast<uint8_t>((c >> 16) & 0xFF)};
}
// Clamping comes before the cast, so 256 is stored as 255 instead of wrapping round to 0.
uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
// The drawing settings keep colours as blue, green, red.
Rgb FromBgr(const std::array<uint8_t, 4>& c) { return Rgb{c[2], c[1], c[0]}; }

// The guard for indexing g_VisualizStruct. A source can have a processor and still lie outside the
// view slots, so the tracking display code needs this test as well as the processor lookup.
bool IsViewSlot(int source) { return source >= 0 && source < kVisualizViewCount; }

// The store-wide records describe every source; they are read from the first one.
QVX_SourceProcessor* FirstProcessor()
{
    // Slots may be empty, so the search takes the lowest one that has a processor, which need not
    // be slot 0.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            return p;
    return nullptr;
}

// The processors of the sources below count, each under its lock.
template <class F> void ForEachProcessor(int count, F f)
{
    // The second bound keeps the loop inside the source slots even if count is larger. Empty slots
    // are skipped.
    for (int i = 0; i < count && i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            // Taken and released once per processor, so the loop holds one processor's lock at a
            // time. The function passed in runs with that lock already held.
            QVX_ProcessorLock lock(*p);
            f(*p);
        }
}

std::optional<std::vector<uint8_t>> StoreWide(uint16_t type)
{
    QVX_SourceProcessor* p = FirstProcessor();
    // With no processor at all there is nothing to describe; Payload then turns to Values().
    if (!p)
        return std::nullopt;
    QVX_ProcessorLock lock(*p);
    switch (type) {
    case 10095: {
        Store10095 r;
        r.mpegQuality = p->GetMpegQuality();
        return EncodeRecord(r);
    }
    case 10037: {
        Store10037 r;
        r.speedWindow = p->GetSpeedWindow();
        return EncodeRecord(r);
    }
    case 10003: {
        Store10003 r;
        r.sendingCoordsMode = p->GetSendCoordsMode();
        r.multipleAnimals = p->IsMultipleAnimals() ? 1 : 0;
        return EncodeRecord(r);
    }
    default: return std::nullopt;
    }
}

// The fields every tracking display layout shares, from the source and its view's drawing
// settings. The centre-of-gravity shape is written only when it is one of the five shapes.
template <class R> void FillTrackDisplay(R& r, int source, QVX_SourceProcessor& p)
{
    // A reference into the shared drawing settings, not a copy. The index must already have passed
    // IsViewSlot, and the caller holds the processor's lock.
    const QVX_VisualizStruct& v = g_VisualizStruct[source];
    r.source = source;
    r.trackPointCount = v.trackPointCount;
    // A shape outside 0 to 4, such as 7, leaves the field at the record's initial value.
    if (v.cgShape >= 0 && v.cgShape <= 4)
        r.cgShape = v.cgShape;
    r.cgSize = v.cgSize;
    r.averagedCGColor = ToRgb(p.GetAvCGColor());
    // The record wants red first while the drawing settings keep blue first, so the bytes are
    // swapped. The averaged colour above comes from the processor and needs no swap.
    r.trackingWindowColor = FromBgr(v.trackingWindowColor);
    r.fillAllColor = FromBgr(v.fillAllColor);
    r.contourTransparency = v.contourTransparency;
    r.trackTransparency = v.trackTransparency;
    // The flags have two origins: the processor for the track and the averaged centre of gravity,
    // the view's drawing settings for the others.
    r.flags.showTrack = p.IsTrackShown() ? 1 : 0;
    r.flags.showWholeTrack = v.showWholeTrack;
    r.flags.showTrackPoints = v.showTrackPoints;
    r.flags.showConnections = v.showConnections;
    r.flags.showCG = v.showCenterOfGravity;
    r.flags.showAveragedCG = p.IsAvCGShown() ? 1 : 0;
    r.flags.showTrackingWindow = v.showTrackingWindow;
    r.flags.showContour = v.showContour;
    r.flags.fillContour = v.fillContour;
    r.flags.fillAllContours = v.fillAllContours;
}

std::optional<std::vector<uint8_t>> OfSource(uint16_t type, int source, QVX_SourceProcessor& p)
{
    // One hold for the whole record, including the drawing settings that FillTrackDisplay reads.
    QVX_ProcessorLock lock(p);
    switch (type) {
    case 10032:
    case 10033: {
        // The LEDs' and markers' centres of gravity sent to the recording server: the first
        // source's only.
        if (source != 0)
            return std::nullopt;
        // Three LEDs or twelve markers; ApplyToSource uses the same two limits when it reads the
        // record back.
        const int n = type == 10032 ? 3 : 12;
        ByteArray a(static_cast<uint32_t>(n));
        a.key = source;
        for (int k = 0; k < n; ++k)
            a.values[static_cast<size_t>(k)] = (type == 10032 ? p.IsLedCGSentToMmf(k) : p.IsMarkerCGSentToMmf(k)) ? 1 : 0;
        return EncodeRecord(a);
    }
    case 10111: {
        const QVX_DvrOptions d = p.GetDvrOptions();
        Store10111 r;
        r.source = source;
        r.timeCodeVisible = d.timecodeVisible;
        r.timeCodeLocation = d.timecodeLocation;
        r.timeCodeFormat = d.timecodeFormat;
        r.timeCodeColour = ToRgb(d.timecodeColor);
        r.coordinateFileForMvz = d.coordinateFileForAnalysis;
        // Any kind other than 0 is written as 1, so 2 becomes 1. The reading side accepts just
        // these two values and would ignore a 2.
        r.coordinateFileKind = d.coordinateFileKind != 0 ? 1 : 0;
        r.frameNumberVisible = d.frameNumberVisible;
        r.fileNameVisible = d.filenameVisible;
        r.fileNameLocation = d.filenameLocation;
        r.fileNameColour = ToRgb(d.filenameColor);
        r.nthFrameVisible = d.nthFrameVisible;
        r.nthFrameLocation = d.nthFrameLocation;
        r.nthFrameColour = ToRgb(d.nthFrameColor);
        return EncodeRecord(r);
    }
    case 10041: {
        Store10041 r;
        r.source = source;
        r.framesBetweenPulses = p.GetSyncPulseInterval();
        return EncodeRecord(r);
    }
    case 10010: {
        Store10010 r;
        r.source = source;
        r.units = p.GetCalibrationUnits();
        r.type = p.GetCalibrationType();
        r.barColor = BarColor(p.GetCalibrationBarColor());
        r.useCalibration = p.IsScaleCalibrationUsed() ? 1 : 0;
        return EncodeRecord(r);
    }
    case 10011: {
        // The calibration is fetched as one structure, so the ends and the length written below
        // belong together.
        const SessionScaleCalibration c = p.GetScaleCalibration();
        Store10011 r;
        r.barEnds = c.oneBarEnds;
        r.length = c.oneBarLength;
        r.source = source;
        return EncodeRecord(r);
    }
    case 10012: {
        const SessionScaleCalibration c = p.GetScaleCalibration();
        Store10012 r;
        r.horizontalEnds = c.horizBarEnds;
        r.verticalEnds = c.vertBarEnds;
        r.horizontalLength = c.horizBarLength;
        r.verticalLength = c.vertBarLength;
        r.source = source;
        return EncodeRecord(r);
    }
    case 10072: {
        Store10072 r;
        r.source = source;
        r.backgroundType = p.GetObjectBackgroundType();
        r.contourTreatment = p.GetContourTreatment();
        r.detailFilter = p.GetBodyDetailFilter();
        r.minArea = p.GetBodyMinArea();
        r.maxArea = p.GetBodyMaxArea();
        r.trackColor = ToRgb(p.GetBodyTrackColor());
        r.cgColor = ToRgb(p.GetBodyCGColor());
        r.contourColor = ToRgb(p.GetBodyContourColor());
        r.contourFillColor = ToRgb(p.GetBodyFillContourColor());
        // The two body levels are wider in the processor than in the record, so Byte limits them
        // to 0 to 255.
        r.threshold = Byte(p.GetBodyThreshold());
        r.closeContourLevel = Byte(p.GetBodyCloseContourLevel());
        r.motionMeasure = p.IsMotionMeasureOn() ? 1 : 0;
        r.useBackground = p.GetBackgroundUse() ? 1 : 0;
        return EncodeRecord(r);
    }
    case 10087: {
        Store10087 r;
        r.source = source;
        r.useJitterDetection = p.IsJitterDetectionOn() ? 1 : 0;
        return EncodeRecord(r);
    }
    case 10034: {
        Store10034 r;
        r.source = source;
        r.sendCG = p.IsBodyCGSentToMmf() ? 1 : 0;
        r.sendMotion = p.IsMotionMeasureSentToMmf() ? 1 : 0;
        return EncodeRecord(r);
    }
    case 10073: {
        Store10073 r;
        r.source = source;
        r.minArea = p.GetLedMinArea();
        r.maxArea = p.GetLedMaxArea();
        // The record has a single threshold; LED 0 supplies it, and reading sets it on LED 0
        // again.
        r.threshold = Byte(p.GetLedThreshold(0));
        r.autoColors = p.IsAutoLedColors() ? 1 : 0;
        r.detailFilter = p.IsLedDetailFilterOn() ? 1 : 0;
        return EncodeRecord(r);
    }
    case 10092: {
        Store10092 r;
        r.source = source;
        r.autoColors = p.IsAutoMarkerColors() ? 1 : 0;
        r.detailFilterLevel = p.GetMarkerDetailFilter();
        return EncodeRecord(r);
    }
    case 10113: {
        Store10113 r;
        r.source = source;
        r.scheduled = p.GetLedMode();
        r.timeOn = p.GetLedTimeOn();
        r.timeOff = p.GetLedTimeOff();
        return EncodeRecord(r);
    }
    case 10104: {
        const QVX_VisualizPhotoStruct v = p.GetPhotoVisualiz();
        Store10104 r;
        r.source = source;
        r.showHeatMaps = v.showHeatMaps;
        r.heatMapSource = v.heatMapsSource;
        r.showBaseline = v.showBaseline;
        r.imageBrightness = v.brightnessCoef;
        r.imageContrast = v.contrastCoef;
        r.autoYRaw = v.rawAutoY;
        r.minYRaw = v.rawYMin;
        r.maxYRaw = v.rawYMax;
        r.autoYComputed = v.computedAutoY;
        r.minYComputed = v.computedYMin;
        r.maxYComputed = v.computedYMax;
        return EncodeRecord(r);
    }
    case 10102: {
        // A source beyond the view slots has no drawing settings to read. The nullopt makes
        // Payload ask Values() instead.
        if (!IsViewSlot(source))
            return std::nullopt;
        Store10102 r;
        FillTrackDisplay(r, source, p);
        // Set after the shared part, because the zone colouring belongs to this layout and not to
        // 10089, which carries the nose and tail points instead.
        r.colorTrackByZone = g_VisualizStruct[source].colorTrackByZone;
        return EncodeRecord(r);
    }
    case 10089: {
        // The layout with the nose and tail points; the transparency edits of the Global pane
        // rewrite it in the overlay's store.
        if (!IsViewSlot(source))
            return std::nullopt;
        Store10089 r;
        FillTrackDisplay(r, source, p);
        r.noseTailSize = p.GetNoseTailPointSize();
        r.noseColor = ToRgb(p.GetNoseColor());
        r.tailColor = ToRgb(p.GetTailColor());
        r.showNose = p.IsNoseShown() ? 1 : 0;
        r.showTail = p.IsTailShown() ? 1 : 0;
        return EncodeRecord(r);
    }
    default: return std::nullopt;
    }
}

// Gives the list inside the processor itself, so the pointer is to be used while the processor's
// lock is held. Other types give a null pointer, so callers that dereference the result first make
// sure the type is 10063 or 10062.
CMrkConnect* Connections(QVX_SourceProcessor& p, uint16_t type)
{
    if (type == 10063)
        return &p.GetLedConnections();
    if (type == 10062)
        return &p.GetMarkerConnections();
    return nullptr;
}

template <uint16_t Type> void ApplyConnection(QVX_SourceProcessor& p, const StoreConnection<Type>& r)
{
    // A position outside 0 to 255 is dropped silently. The limit also bounds the growth loop
    // below, which can therefore build at most 256 connections.
    if (r.position < 0 || r.position > 255)
        return;
    // A number no list reaches comes from a damaged record; the next number would overflow.
    if (!plausible::Index(r.id))
        throw std::runtime_error("the connection number " + std::to_string(r.id) + " is out of range");
    // The lock is taken after both checks, so a refused record leaves the list as it was.
    QVX_ProcessorLock lock(p);
    CMrkConnect& list = *Connections(p, Type);
    // The first connection of a store starts the list again.
    if (r.position == 0)
        list.RemoveAll();
    // Fills the gap up to the wanted position: with one connection present and position 3, three
    // are added and the count becomes 4. Positions 1 and 2 hold new entries until their own
    // records arrive. Since position 0 empties the list, it has to be applied before the others.
    while (list.GetCount() <= r.position)
        list.AddConnection();
    list.SetConnectionId(r.position, r.id);
    list.SetConnectionName(r.position, r.name);
    list.SetConnectionMarker1(r.position, r.first);
    list.SetConnectionMarker2(r.position, r.second);
    list.SetConnectionColor(r.position, r.color.r, r.color.g, r.color.b);
}

// The tracking display of every store layout (10055, 10097, 10102, 10089) onto the source and
// its view's drawing settings; the fields a layout lacks keep their values.
template <class R> void ApplyTrackDisplay(QVX_SourceProcessor& p, int source, const R& r)
{
    // The record type as a compile-time constant, so that branches for fields a layout lacks are
    // discarded instead of failing to compile.
    constexpr uint16_t type = R::kType;
    QVX_ProcessorLock lock(p);
    // The caller must have checked the source with IsViewSlot. Settings without a setter on the
    // processor are written through this reference, under the same lock.
    QVX_VisualizStruct& v = g_VisualizStruct[source];
    p.SetTrackConnected(r.flags.showTrack != 0);
    p.SetWholeTrackShown(r.flags.showWholeTrack != 0);
    // A count below 1 is ignored and the present number of track points stays.
    if (r.trackPointCount >= 1)
        p.SetTrackPointCount(r.trackPointCount);
    // 10055 is the layout without this flag; loading it leaves the track points shown or hidden as
    // before.
    if constexpr (type != 10055)
        p.SetTrackPointsShown(r.flags.showTrackPoints != 0);
    p.SetCGShown(r.flags.showCG != 0);
    p.SetConnectionsShown(r.flags.showConnections != 0);
    p.SetCGShape(r.cgShape);  // refuses a shape outside 0 to 4
    p.SetCGSize(r.cgSize);
    p.SetAvCGShown(r.flags.showAveragedCG != 0);
    p.SetAvCGColor(r.averagedCGColor.r, r.averagedCGColor.g, r.averagedCGColor.b);
    p.SetTrackingWindowShown(r.flags.showTrackingWindow != 0);
    // The setter takes red, green, blue in that order, although the structure keeps the bytes the
    // other way round.
    v.SetTrackingWindowColor(r.trackingWindowColor.r, r.trackingWindowColor.g, r.trackingWindowColor.b);
    p.SetContourShown(r.flags.showContour != 0);
    p.SetContourFilled(r.flags.fillContour != 0);
    p.SetAllContoursFilled(r.flags.fillAllContours != 0);
    v.SetFillAllColor(r.fillAllColor.r, r.fillAllColor.g, r.fillAllColor.b);
    // Transparencies are limited to the range 0 to 1: a stored 1.5 becomes 1.0 and -0.2 becomes
    // 0.0.
    v.contourTransparency = std::clamp(r.contourTransparency, 0.0f, 1.0f);
    v.trackTransparency = std::clamp(r.trackTransparency, 0.0f, 1.0f);
    // The nose and tail settings change with this layout alone; the other three leave them
    // untouched.
    if constexpr (type == 10089) {
        p.SetNoseShown(r.showNose != 0);
        p.SetNoseColor(r.noseColor.r, r.noseColor.g, r.noseColor.b);
        p.SetTailShown(r.showTail != 0);
        p.SetTailColor(r.tailColor.r, r.tailColor.g, r.tailColor.b);
        p.SetNoseTailPointSize(r.noseTailSize);
    }
    if constexpr (type == 10102)
        p.SetTrackColoredByZone(r.colorTrackByZone != 0);
}

// The on-video marks of a store overlay layout (10009 has no Nth-frame mark).
template <class R> QVX_DvrOptions MarksOf(const R& r)
{
    QVX_DvrOptions m;
    m.timecodeVisible = r.timeCodeVisible;
    m.frameNumberVisible = r.frameNumberVisible;
    m.timecodeLocation = r.timeCodeLocation;
    m.timecodeFormat = r.timeCodeFormat;
    m.timecodeColor = QVX_Rgb{r.timeCodeColour.r, r.timeCodeColour.g, r.timeCodeColour.b};
    m.filenameVisible = r.fileNameVisible;
    m.filenameLocation = r.fileNameLocation;
    m.filenameColor = QVX_Rgb{r.fileNameColour.r, r.fileNameColour.g, r.fileNameColour.b};
    // For 10009 the three Nth-frame fields stay at their initial values. The callers tell
    // ApplyRecordingMarks so through its last argument.
    if constexpr (R::kType != 10009) {
        m.nthFrameVisible = r.nthFrameVisible;
        m.nthFrameLocation = r.nthFrameLocation;
        m.nthFrameColor = QVX_Rgb{r.nthFrameColour.r, r.nthFrameColour.g, r.nthFrameColour.b};
    }
    return m;
}

// The recording overlays of the older store layouts (10009, 10109, 10110). The AVI file is always
// recorded; the coordinate file follows the layout and the edition.
template <class R> void ApplyOlderOverlay(QVX_SourceProcessor& p, const R& r)
{
    constexpr uint16_t type = R::kType;
    const CVantorEdition& ed = SourceEdition();
    const bool multiWavelength = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
    // Stays false for 10109, which neither branch below covers. 10009 and 10110 follow the
    // recorded flag, except in the two- and three-wavelength editions: there a 10110 record with
    // the flag set still gives false.
    bool dvt = false;
    if constexpr (type == 10009)
        dvt = !multiWavelength && r.dvtOutput != 0;
    else if constexpr (type == 10110)
        dvt = !multiWavelength && r.dvtOutput != 0;
    bool avi = true;
    // For 10009 the photometry and I-only editions force the AVI file on; elsewhere the record
    // decides, so a stored 0 turns it off. 10109 and 10110 keep the true set above.
    if constexpr (type == 10009)
        avi = ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly() || r.aviOutput != 0;
    QVX_ProcessorLock lock(p);
    p.SetAviOutput(avi);
    p.SetDvtOutput(dvt);
    // False for 10009, matching the fields that MarksOf leaves unfilled for it.
    ApplyRecordingMarks(p, MarksOf(r), type != 10009);
}

// Returns false when the record is not one of these owners'.
bool ApplyToSource(uint16_t type, int source, QVX_SourceProcessor& p, std::span<const uint8_t> payload)
{
    // True means the type belongs here, not that something was set: a payload that does not
    // decode, or one ignored for its source, still returns true. Apply then does not forward it.
    switch (type) {
    case 10032:
    case 10033:
        // Only the first source sends to the recording server; another source's record is kept
        // in the index and not applied. A record shorter than the LEDs or markers sets the
        // entries it holds.
        if (auto r = DecodeRecord<ByteArray>(payload); r && source == 0) {
            QVX_ProcessorLock lock(p);
            // The smaller of the two sizes protects both sides: twenty stored values set twelve
            // markers and ignore eight, and two stored values set the first two and leave the
            // other entries alone.
            const size_t n = std::min(r->values.size(), size_t{type == 10032 ? 3u : 12u});
            for (size_t k = 0; k < n; ++k) {
                if (type == 10032)
                    p.SetLedCGSentToMmf(static_cast<int>(k), r->values[k] != 0);
                else
                    p.SetMarkerCGSentToMmf(static_cast<int>(k), r->values[k] != 0);
            }
        }
        return true;
    case 10111:
        if (auto r = DecodeRecord<Store10111>(payload)) {
            QVX_ProcessorLock lock(p);
            // The current layout always records the AVI file; the coordinate file of the older
            // layouts is no longer written beside it.
            p.SetAviOutput(true);
            p.SetDvtOutput(false);
            p.SetCoordinateFileForAnalysis(r->coordinateFileForMvz != 0);
            // Another kind keeps the processor's present one, while the rest of the record is
            // still applied.
            if (r->coordinateFileKind == 0 || r->coordinateFileKind == 1)
                p.SetCoordinateFileKind(r->coordinateFileKind);
            ApplyRecordingMarks(p, MarksOf(*r), true);
        }
        return true;
    case 10041:
        if (auto r = DecodeRecord<Store10041>(payload))
            p.SetNthFrameInterval(r->framesBetweenPulses);
        return true;
    case 10010:
        if (auto r = DecodeRecord<Store10010>(payload)) {
            QVX_ProcessorLock lock(p);
            // Cleared here and set again by the bar record that matches the type stored below. If
            // 10010 came after its bar record, it would clear the mark that record had just set,
            // and the bar record would have tested the old type.
            p.SetCalibrationChanged(false);
            p.SetScaleCalibrationUsed(r->useCalibration != 0);
            p.SetCalibrationUnits(r->units);
            p.SetCalibrationType(r->type);
            p.SetCalibrationBarColor(r->barColor.r, r->barColor.g, r->barColor.b);
        }
        return true;
    case 10011:
        if (auto r = DecodeRecord<Store10011>(payload)) {
            QVX_ProcessorLock lock(p);
            // The setter reports refused ends by returning false. The throw comes before the
            // length is set, so the old ends are never paired with a new length.
            if (!p.SetOneBarEnds(r->barEnds[0], r->barEnds[1], r->barEnds[2], r->barEnds[3]))
                throw std::runtime_error("the bar ends are out of range");
            p.SetOneBarLength(r->length);
            // Type 0 uses the single bar. The thresholds are recomputed once ends and length are
            // both in place; for another type the bar is stored without touching them.
            if (p.GetCalibrationType() == 0) {
                p.UpdateScaledSpeedThresholds();
                p.SetCalibrationChanged(true);
            }
        }
        return true;
    case 10012:
        if (auto r = DecodeRecord<Store10012>(payload)) {
            QVX_ProcessorLock lock(p);
            const auto& h = r->horizontalEnds;
            const auto& v = r->verticalEnds;
            // Tested for both bars ahead of the first setter, so the throw leaves horizontal and
            // vertical values as they were.
            if (!plausible::BarEnds(h[0], h[1], h[2], h[3]) || !plausible::BarEnds(v[0], v[1], v[2], v[3]))
                throw std::runtime_error("the bar ends are out of range");
            p.SetHorizontalBarEnds(h[0], h[1], h[2], h[3]);
            p.SetHorizontalBarLength(r->horizontalLength);
            p.SetVerticalBarEnds(v[0], v[1], v[2], v[3]);
            p.SetVerticalBarLength(r->verticalLength);
            // Type 1 uses the pair of bars, so this is the record that refreshes the thresholds
            // for it.
            if (p.GetCalibrationType() == 1) {
                p.UpdateScaledSpeedThresholds();
                p.SetCalibrationChanged(true);
            }
        }
        return true;
    case 10072:
        if (auto r = DecodeRecord<Store10072>(payload)) {
            QVX_ProcessorLock lock(p);
            p.SetObjectBackgroundType(r->backgroundType);
            p.SetContourTreatment(r->contourTreatment);
            p.SetBodyDetailFilter(r->detailFilter);
            p.SetBodyMinArea(r->minArea);
            p.SetBodyMaxArea(r->maxArea);
            p.SetBodyTrackColor(r->trackColor.r, r->trackColor.g, r->trackColor.b);
            p.SetBodyCGColor(r->cgColor.r, r->cgColor.g, r->cgColor.b);
            p.SetBodyContourColor(r->contourColor.r, r->contourColor.g, r->contourColor.b);
            p.SetBodyFillContourColor(r->contourFillColor.r, r->contourFillColor.g, r->contourFillColor.b);
            p.SetBodyThreshold(r->threshold);
            p.SetBodyCloseContourLevel(r->closeContourLevel);
            p.SetMotionMeasureOn(r->motionMeasure != 0);
            p.SetBackgroundUse(r->useBackground);
        }
        return true;
    case 10087:
        if (auto r = DecodeRecord<Store10087>(payload))
            p.SetJitterDetection(r->useJitterDetection != 0);
        return true;
    case 10034:
        if (auto r = DecodeRecord<Store10034>(payload)) {
            QVX_ProcessorLock lock(p);
            p.SetBodyCGSentToMmf(r->sendCG != 0);
            p.SetMotionMeasureSentToMmf(r->sendMotion != 0);
        }
        return true;
    case 10073:
        if (auto r = DecodeRecord<Store10073>(payload)) {
            QVX_ProcessorLock lock(p);
            p.SetLedMinArea(r->minArea);
            p.SetLedMaxArea(r->maxArea);
            // Goes to LED 0, the one OfSource reads the threshold from.
            p.SetLedThreshold(0, r->threshold);
            p.SetAutoLedColors(r->autoColors != 0);
            p.SetLedDetailFilterUsed(r->detailFilter != 0);
        }
        return true;
    case 10092:
        if (auto r = DecodeRecord<Store10092>(payload)) {
            QVX_ProcessorLock lock(p);
            p.SetAutoMarkerColors(r->autoColors != 0);
            p.SetMarkerDetailFilter(r->detailFilterLevel);
        }
        return true;
    case 10063:
        // The decoded type fixes the template argument of ApplyConnection, and through it the list
        // that is changed: LEDs for 10063, markers for 10062. An out-of-range connection number
        // throws out of this function.
        if (auto r = DecodeRecord<Store10063>(payload))
            ApplyConnection(p, *r);
        return true;
    case 10062:
        if (auto r = DecodeRecord<Store10062>(payload))
            ApplyConnection(p, *r);
        return true;
    case 10113:
        if (auto r = DecodeRecord<Store10113>(payload)) {
            QVX_ProcessorLock lock(p);
            p.SetLedMode(r->scheduled);
            p.SetLedTimeOn(r->timeOn);
            p.SetLedTimeOff(r->timeOff);
        }
        return true;
    case 10104:
        if (auto r = DecodeRecord<Store10104>(payload)) {
            QVX_VisualizPhotoStruct v;
            v.showHeatMaps = r->showHeatMaps;
            v.heatMapsSource = r->heatMapSource;
            v.showBaseline = r->showBaseline;
            v.brightnessCoef = r->imageBrightness;
            v.contrastCoef = r->imageContrast;
            v.rawAutoY = r->autoYRaw;
            v.rawYMin = r->minYRaw;
            v.rawYMax = r->maxYRaw;
            v.computedAutoY = r->autoYComputed;
            v.computedYMin = r->minYComputed;
            v.computedYMax = r->maxYComputed;
            ApplyPhotoDisplay(p, v);
        }
        return true;
    case 10102:
        // A source outside the view slots has its record consumed without effect, since there are
        // no drawing settings to change. The three other display layouts below do the same.
        if (auto r = DecodeRecord<Store10102>(payload); r && IsViewSlot(source))
            ApplyTrackDisplay(p, source, *r);
        return true;
    case 10097:
        if (auto r = DecodeRecord<Store10097>(payload); r && IsViewSlot(source))
            ApplyTrackDisplay(p, source, *r);
        return true;
    case 10055:
        if (auto r = DecodeRecord<Store10055>(payload); r && IsViewSlot(source))
            ApplyTrackDisplay(p, source, *r);
        return true;
    case 10089:
        if (auto r = DecodeRecord<Store10089>(payload); r && IsViewSlot(source))
            ApplyTrackDisplay(p, source, *r);
        return true;
    case 10099:
        // The oldest photometry display: heat maps and the computed data's automatic scale.
        if (auto r = DecodeRecord<Store10099>(payload)) {
            QVX_ProcessorLock lock(p);
            // Starts from the present display and changes two fields, so the axis limits and image
            // values this layout lacks are kept. The lock covers both the read and the write back,
            // so a change made in between cannot be lost.
            QVX_VisualizPhotoStruct v = p.GetPhotoVisualiz();
            v.showHeatMaps = r->showHeatMaps != 0 ? 1 : 0;
            v.computedAutoY = r->autoYComputed != 0 ? 1 : 0;
            p.SetPhotoVisualiz(v);
        }
        return true;
    case 10074:
        // The oldest marker tracker layout: one area range for every marker.
        if (auto r = DecodeRecord<Store10074>(payload)) {
            QVX_ProcessorLock lock(p);
            p.SetAutoMarkerColors(r->autoColors != 0);
            p.SetMarkerDetailFilter(r->detailFilterLevel);
            // The area recorded for the first marker is given to all of them. The later layout
            // 10092 carries no areas and leaves them as they are.
            p.SetAllMarkersMinArea(r->firstMinArea);
            p.SetAllMarkersMaxArea(r->firstMaxArea);
        }
        return true;
    case 10009:
        if (auto r = DecodeRecord<Store10009>(payload))
            ApplyOlderOverlay(p, *r);
        return true;
    case 10109:
        if (auto r = DecodeRecord<Store10109>(payload))
            ApplyOlderOverlay(p, *r);
        return true;
    case 10110:
        if (auto r = DecodeRecord<Store10110>(payload))
            ApplyOlderOverlay(p, *r);
        return true;
    // The only false result: it tells Apply to pass the record to Target().
    default: return false;
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> ProcessorStoreOwners::Payload(uint16_t type, int32_t source)
{
    // These three types describe all sources at once, so the source argument plays no part in
    // reading them here.
    if (type == 10095 || type == 10037 || type == 10003) {
        if (auto bytes = StoreWide(type))
            return bytes;
    } else if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        // An empty result can mean an unknown type or a value that does not exist for this source,
        // such as LED flags for source 1. Both cases fall through to Values().
        if (auto bytes = OfSource(type, source, *p))
            return bytes;
    }
    return Values().Payload(type, source);
}

int ProcessorStoreOwners::ListCount(uint16_t type, int32_t source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p && (type == 10063 || type == 10062)) {
        QVX_ProcessorLock lock(*p);
        // The type was tested above, so Connections cannot return null here.
        return Connections(*p, type)->GetCount();
    }
    return Values().ListCount(type, source);
}

std::optional<std::vector<uint8_t>> ProcessorStoreOwners::ListPayload(uint16_t type, int32_t source, int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p && (type == 10063 || type == 10062)) {
        QVX_ProcessorLock lock(*p);
        const CMrkConnect& list = *Connections(*p, type);
        // The count may have changed since ListCount released the lock. An index outside the list
        // gives no payload, and Values() is not asked.
        if (i < 0 || i >= list.GetCount())
            return std::nullopt;
        Store10063 r;  // 10062 has the same layout
        r.source = source;
        r.position = i;
        r.id = list.GetConnectionId(i);
        r.name = list.GetConnectionName(i);
        r.first = list.GetConnectionMarker1(i);
        r.second = list.GetConnectionMarker2(i);
        list.GetConnectionColor(i, r.color.r, r.color.g, r.color.b);
        return EncodeRecord(r);
    }
    return Values().ListPayload(type, source, i);
}

std::optional<StoreLiveValues::ImageAdjust> ProcessorStoreOwners::ImageAdjustment(int source)
{
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        QVX_ProcessorLock lock(*p);
        // Both values are read under one lock, so they form a matching pair.
        return ImageAdjust{p->GetBrightness(), p->GetContrast()};
    }
    return Values().ImageAdjustment(source);
}

void ProcessorStoreOwners::SetStoreSourceCount(int count)
{
    // Kept for ForEachProcessor: with a count of 2, later store-wide records reach slots 0 and 1
    // and leave the other sources alone. The limited number is kept here, while the next target
    // receives the count as given.
    m_storeSources = std::clamp(count, 0, kMaxVideoSources);
    Target().SetStoreSourceCount(count);
}

void ProcessorStoreOwners::Apply(uint16_t type, int32_t source, std::span<const uint8_t> payload)
{
    switch (type) {
    case 10095:
    case 10001: {
        // A quality above 10 is a bit rate of an older store. The current layout keeps the
        // photometry views at the best quality; the older one gives every source the same.
        std::optional<int> q;
        if (type == 10095) {
            if (auto r = DecodeRecord<Store10095>(payload))
                q = r->mpegQuality;
        } else if (auto r = DecodeRecord<Store10001>(payload)) {
            q = r->mpegQuality;
        }
        // A payload that does not decode ends here; it changes no source and is not forwarded.
        if (!q)
            return;
        const bool bitRate = *q > 10;
        // Integer division turns a bit rate into a quality: 4000000 gives 8. A value up to 10 is
        // used as it stands.
        const int quality = bitRate ? *q / 500000 : *q;
        // For a stored quality of 7 in 10095, a photometry view gets 10 and the other sources 7;
        // in 10001 every source gets 7. A bit rate is converted for photometry views too, without
        // the raise to 10.
        ForEachProcessor(m_storeSources, [&](QVX_SourceProcessor& p) {
            p.SetMpegQuality(type == 10095 && !bitRate && p.IsPhotometryView() ? 10 : quality);
        });
        return;
    }
    case 10037:
        // The same window goes to each source below the store's count; the source argument is not
        // used.
        if (auto r = DecodeRecord<Store10037>(payload))
            ForEachProcessor(m_storeSources, [&](QVX_SourceProcessor& p) { p.SetSpeedWindow(r->speedWindow); });
        return;
    case 10003:
        if (auto r = DecodeRecord<Store10003>(payload))
            ForEachProcessor(m_storeSources, [&](QVX_SourceProcessor& p) {
                // Mode 3 sends to the linked tracking program, which only its edition has.
                const int m = r->sendingCoordsMode;
                // A mode that is refused, such as 5, leaves each processor's present mode, while
                // the animal settings below are still applied.
                if ((m >= 0 && m <= 2) || (m == 3 && SourceEdition().IsOrbinLinked()))
                    p.SetSendCoordsMode(m);
                // One stored flag sets both the general and the marker setting, so the two agree
                // after loading.
                p.SetMultipleAnimals(r->multipleAnimals != 0);
                p.SetMarkerMultipleAnimals(r->multipleAnimals != 0);
            });
        return;
    default:
        break;
    }
    // The lock is not taken here because the cases of ApplyToSource take it themselves where they
    // group several setters. A missing processor and a false result both lead to the forwarding
    // below.
    if (QVX_SourceProcessor* p = GetSourceProcessor(source))
        if (ApplyToSource(type, source, *p, payload))
            return;
    Target().Apply(type, source, payload);
}

bool ProcessorStoreOwners::IsMotionMeasureOn(int source)
{
    // The live processor has the first say; a source without one is answered by the next target.
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        QVX_ProcessorLock lock(*p);
        return p->IsMotionMeasureOn();
    }
    return Target().IsMotionMeasureOn(source);
}
