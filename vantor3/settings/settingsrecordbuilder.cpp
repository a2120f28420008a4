/*
 * Collects the live settings of one video source, together with the system-wide ones, and appends
 * them as numbered records to a memory stream. Values come from the source processors, the global
 * event lists, the 3D calibration objects and the visualisation tables, and a provider supplies
 * the records that these do not hold. BuildRecordingSettings fixes which records are written and
 * in what order, by the source's role and the edition. The order matters because shape records do
 * not say which arena or zone they belong to. Locks are taken inside the single methods and not
 * over the whole build. A missing processor, arena or calibration object leaves its records out.
 */
#include "vantor3/settings/settingsrecordbuilder.h"

#include "vantor3/core/coreutils.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/processorrecords.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/formats/records.h"
#include "vantor3/settings/storewriter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

using namespace settings;

namespace {

constexpr double kPi = 3.1415927;

// Radians as whole degrees, as every recorded angle is stored.
double Degrees(double radians) { return static_cast<double>(RoundToInt(radians * 180.0 / kPi)); }

Rgb ZoneRgb(const QVX_ZoneColor& c) { return {c.r, c.g, c.b}; }
// Event combinations and input events keep their colour with red in bits 0-7.
Rgb RefRgb(COLORREF c)
{
    // For example 0x00332211 gives r = 0x11, g = 0x22 and b = 0x33; the top byte is dropped.
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF), static_cast<uint8_t>((c >> 16) & 0xFF)};
}
Rgb SettingRgb(const QVX_Rgb& c) { return {c.r, c.g, c.b}; }

template <class T> void Put(MemoryStream& set, const T& record) { SettingsRecordSet::WriteRecord(set, record); }

// Writes the id as four bytes and then the payload unchanged. No length is added, so the
// provider's payload must already have the exact layout of that record.
void PutRaw(MemoryStream& set, int32_t id, const std::vector<uint8_t>& payload)
{
    // Id and payload are joined in one buffer first, so the record reaches the stream in a single
    // write.
    ByteWriter w;
    w.I32(id);
    w.WriteBytes(payload.data(), payload.size());
    WriteToStream(set, w.Bytes().data(), w.Size());
}

// The range test comes before the lookup, so -1 (used for records that belong to no source) or an
// index past the last source gives null. Callers take null as "nothing to write".
QVX_SourceProcessor* Processor(int source)
{
    return source >= 0 && source < kMaxVideoSources ? GetSourceProcessor(source) : nullptr;
}

// The sources of the current video configuration, or those that exist when none is set.
int DefaultSourceCount()
{
    // A positive count from the configuration wins; zero falls through to counting the processors.
    if (const int active = GetActiveSourceCount(); active > 0)
        return active;
    // Counts existing processors, not the highest index: with processors at 0 and 2 the result is
    // 2.
    int n = 0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        n += GetSourceProcessor(i) ? 1 : 0;
    return n;
}

// Fills the fields that the circle, ellipse and rectangle records share, so R must have all of
// them. The owner field tells only arena (0) from zone (1), not which zone; that follows from the
// record written before the shape.
template <class R> R ShapeRecord(const QVX_Shape& s, bool forZone)
{
    R r;
    r.owner = forZone ? 1 : 0;
    r.operation = s.operation;
    r.x = s.centerX;
    r.y = s.centerY;
    r.firstSize = s.halfWidth;
    r.secondSize = s.halfHeight;
    r.angle = s.angle;
    return r;
}

// Circles, ellipses and rectangles give one record each, a polygon gives two. A shape of an
// unknown kind writes nothing.
void PutShape(MemoryStream& set, const QVX_Shape& s, bool forZone, bool dynamicZone)
{
    switch (s.kind) {
    case QVX_ShapeCircle: {
        Rec1025 r = ShapeRecord<Rec1025>(s, forZone);
        // A dynamic zone places its circle on the tracked object: only the sizes are kept.
        if (dynamicZone) {
            r.x = 0;
            r.y = 0;
            r.angle = 0;
        }
        Put(set, r);
        break;
    }
    case QVX_ShapeEllipse:
        Put(set, ShapeRecord<Rec1026>(s, forZone));
        break;
    case QVX_ShapeRectangle:
        Put(set, ShapeRecord<Rec1027>(s, forZone));
        break;
    // The polygon's general values go into 1028 and its points into 1029, which follows directly.
    // Keep the two together and in this order, since 1029 does not say which polygon it belongs
    // to.
    case QVX_ShapePolygon: {
        Rec1028 f;
        f.owner = forZone ? 1 : 0;
        f.operation = s.operation;
        f.angle = s.angle;
        Put(set, f);
        Rec1029 points;
        // The cast gives null when the object is not a freehand shape; 1029 is then still written,
        // with no points, so that 1028 is never without its partner.
        if (const auto* poly = dynamic_cast<const QVX_FreehandShape*>(&s))
            for (const QVX_PolyPoint& pt : poly->points)
                points.points.push_back({static_cast<float>(pt.x), static_cast<float>(pt.y)});
        // Set after the loop so that the count matches the points really collected.
        points.count = static_cast<int32_t>(points.points.size());
        Put(set, points);
        break;
    }
    default:
        break;
    }
}

// Shared by the per-source record 1097 and the global record 1098. Only what both have is filled
// here; AddCameraCombinations adds the source number to 1097 afterwards.
template <class R> R CombinationRecord(const QVX_EventComb& c)
{
    R r;
    r.index = c.number;
    r.name = c.name;
    r.color = RefRgb(c.color);
    r.animation = c.animated;
    r.operation = c.operation;
    // Each operand is stored as three values: its index, its source and its kind.
    r.ev1N = c.operands[0].index;
    r.ev1ViewN = c.operands[0].source;
    r.ev1Type = c.operands[0].kind;
    r.ev2N = c.operands[1].index;
    r.ev2ViewN = c.operands[1].source;
    r.ev2Type = c.operands[1].kind;
    r.bitNumber = c.outputLine;
    r.signalType = c.signalType;
    r.pulseDuration = static_cast<float>(c.pulseDuration);
    return r;
}

// The view role of record 1099: 0 for a behaviour source, 1, 2 or 3 for the source of the
// first, second or third photometry wavelength.
int ViewRole(int source)
{
    if (!IsPhotometrySource(source))
        return 0;
    if (source == View465Index())
        return 1;
    if (source == View560Index())
        return 2;
    if (source == View410Index())
        return 3;
    // A photometry source that matches none of the three wavelength indexes gets the same 0 as a
    // behaviour source.
    return 0;
}

// Atomic so that one thread may set the pointer while another reads it. It protects the pointer
// alone: the object is not owned here and must stay alive as long as a build may use it.
std::atomic<RecordBuilderValues*> g_recordingValues{nullptr};

}  // namespace

// The flag decides, not a null test: once calibration objects were set on the builder they are
// used even when null, and the calibration records are then left out instead of being taken from
// the global object.
CTavima* SettingsRecordBuilder::Tavima() const { return calibrationSet_ ? tavima_ : g_pTavima; }
// The same flag covers both objects, so they switch from the global pair to the builder's pair
// together.
CMetr3D* SettingsRecordBuilder::Metr() const { return calibrationSet_ ? metr_ : g_pMetr3D; }

// Without a provider, or when it has no value for this id and source, nothing is written, not even
// the id. A payload that is present but empty still writes its id.
void SettingsRecordBuilder::FromProvider(MemoryStream& set, int32_t id, int source)
{
    if (!values_)
        return;
    if (std::optional<std::vector<uint8_t>> payload = values_->Payload(id, source))
        PutRaw(set, id, *payload);
}

// Writes one record per list entry, all with the same id and without a leading count. An entry
// without a payload is skipped and the following ones are still written.
void SettingsRecordBuilder::ProviderList(MemoryStream& set, int32_t id, int source)
{
    if (!values_)
        return;
    const int n = values_->ListCount(id, source);
    for (int i = 0; i < n; ++i)
        if (std::optional<std::vector<uint8_t>> payload = values_->ListPayload(id, source, i))
            PutRaw(set, id, *payload);
}

void SettingsRecordBuilder::AddRecord(MemoryStream& set, int16_t id, int source)
{
    // The records whose values the processors and the global objects hold are the builder's
    // own; every other record is its owner's, asked along the provider chain.
    if (!AddOwnRecord(set, id, source))
        FromProvider(set, id, source);
}

// True means that the id is handled here, even when nothing was written. A missing processor
// therefore returns true, which keeps AddRecord from asking the provider for a record that the
// processors own. False is returned only for ids without a case.
bool SettingsRecordBuilder::AddOwnRecord(MemoryStream& set, int16_t id, int source)
{
    // Processor 0 supplies the system-wide values of 1000, 1037 and 1039, whatever source was
    // asked for; p belongs to the requested source and is null when that is out of range.
    QVX_SourceProcessor* first = GetSourceProcessor(0);
    QVX_SourceProcessor* p = Processor(source);
    CTavima* t = Tavima();
    CMetr3D* m = Metr();

    switch (id) {
    case 1000: {
        Rec1000 r;
        r.versionNumber = 30;
        // A negative count means that the provider does not know it, and DefaultSourceCount steps
        // in. A count of 0 is a real answer and is stored as 0.
        const int count = values_ ? values_->SourceCount() : -1;
        r.numberOfSources = count >= 0 ? count : DefaultSourceCount();
        r.filePlaySpeed = values_ ? values_->FilePlaySpeed() : 0;
        // Without a first source the frame rate and the tracking mode keep the record's defaults;
        // the record itself is still written.
        if (first) {
            QVX_ProcessorLock lock(*first);
            r.cameraFramerate = first->GetCameraFrameRate();
            r.trackingMode = first->GetTrackingMode();
        }
        r.independent3D = 0;
        Put(set, r);
        return true;
    }
    case 1008: {
        if (!p)
            return true;
        Rec1008 r;
        // Without a provider the record is still written, from default-constructed file settings.
        const RecordBuilderValues::FileSettings f = values_ ? values_->FileSettingsOf(source) : RecordBuilderValues::FileSettings{};
        r.fileName = f.fileName;
        r.brightness = StoreTenthsByte(f.brightness);
        r.contrast = StoreTenthsByte(f.contrast);
        Put(set, r);
        return true;
    }
    case 1016: {
        if (!p)
            return true;
        // rat refers to data inside the processor, so the lock has to be held until the last value
        // is copied.
        QVX_ProcessorLock lock(*p);
        const QVX_OneRat& rat = p->GetAnimal();
        Rec1016 r(3);
        for (int k = 0; k < 3; ++k) {
            const QVX_LED& led = rat.leds[k];
            r.active[k] = led.active;
            r.targetColor[k] = {led.targetColor[0], led.targetColor[1], led.targetColor[2]};
            // The colours as the tracker settings hold them (what the panes show and the text
            // export writes); the tracked object's copies follow them only once set.
            r.trackColor[k] = SettingRgb(p->GetLedTrackColor(k));
            r.centGravColor[k] = SettingRgb(p->GetLedCGColor(k));
            r.contourColor[k] = SettingRgb(p->GetLedContourColor(k));
            r.contourFillColor[k] = SettingRgb(p->GetLedContourFillColor(k));
        }
        Put(set, r);
        return true;
    }
    case 1018: {
        if (!p)
            return true;
        QVX_ProcessorLock lock(*p);
        const QVX_OneRat& rat = p->GetAnimal();
        Rec1018 r(12);
        for (int k = 0; k < 12; ++k) {
            const QVX_Marker& mk = rat.markers[k];
            r.active[k] = mk.active;
            r.targetColor[k] = {mk.targetColor[0], mk.targetColor[1], mk.targetColor[2]};
            // The threshold is stored in one byte. Clamping turns 300 into 255 and -5 into 0; a
            // plain cast would turn 300 into 44.
            r.threshold[k] = static_cast<uint8_t>(std::clamp(mk.markerThreshold, 0, 255));
            r.trackColor[k] = SettingRgb(p->GetMarkerTrackColor(k));
            r.centGravColor[k] = SettingRgb(p->GetMarkerCGColor(k));
            r.contourColor[k] = SettingRgb(p->GetMarkerContourColor(k));
            r.contourFillColor[k] = SettingRgb(p->GetMarkerContourFillColor(k));
        }
        Put(set, r);
        return true;
    }
    // These three ids share one layout, written by hand: the id, the entry count and one byte per
    // entry. 1020 covers the 3 LEDs and takes 4 + 4 + 3 = 11 bytes; 1021 and 1043 cover the 12
    // markers and take 20.
    case 1020:
    case 1021:
    case 1043: {
        if (!p)
            return true;
        QVX_ProcessorLock lock(*p);
        const QVX_OneRat& rat = p->GetAnimal();
        const int n = id == 1020 ? 3 : 12;
        ByteWriter w;
        w.I32(id);
        w.I32(n);
        for (int k = 0; k < n; ++k)
            w.U8(id == 1020   ? rat.avcg.ledSelected[k]
                 : id == 1021 ? rat.avcg.markerSelected[k]
                              : static_cast<uint8_t>(std::clamp(rat.markers[k].sensitivityThreshold, 0, 255)));
        WriteToStream(set, w.Bytes().data(), w.Size());
        return true;
    }
    case 1022: {
        if (!p)
            return true;
        QVX_ProcessorLock lock(*p);
        const QVX_Arena* a = p->GetArena();
        // A source without an arena gets no 1022 at all, rather than an empty one.
        if (!a)
            return true;
        Rec1022 r;
        r.arenaIndex = a->index;
        r.arenaName = a->name;
        r.arenaOutline = a->outline;
        r.arenaFill = a->fill;
        r.arenaOutlineColor = ZoneRgb(a->outlineColor);
        r.arenaFillColor = ZoneRgb(a->fillColor);
        r.arenaGrouped = a->grouped;
        // The two counts announce the shape and zone records that AddArena writes after this one.
        r.numShapesInArena = a->GetShapeCount();
        r.numZonesInArena = a->GetZoneCount();
        Put(set, r);
        return true;
    }
    case 1037: {
        if (!first)
            return true;
        Rec1037 r;
        r.speedWindowSize = first->GetSpeedWindow();  // seconds
        Put(set, r);
        return true;
    }
    case 1039: {
        if (!first)
            return true;
        // One lock covers both reads, so width and height belong to the same frame size.
        QVX_ProcessorLock lock(*first);
        Rec1039 r;
        r.frameW = first->GetFrameWidth();
        r.frameH = first->GetFrameHeight();
        Put(set, r);
        return true;
    }
    case 1065: {
        if (!p)
            return true;
        QVX_ProcessorLock lock(*p);
        const QVX_OneRat& rat = p->GetAnimal();
        Rec1065 r(12);
        for (int k = 0; k < 12; ++k) {
            const QVX_Marker& mk = rat.markers[k];
            r.hThreshold[k] = static_cast<int16_t>(mk.hue);
            r.dhThreshold[k] = mk.hueTolerance;
            r.sThreshold[k] = mk.saturation;
            r.dsThreshold[k] = mk.saturationTolerance;
            r.vThreshold[k] = mk.value;
            r.dvThreshold[k] = mk.valueTolerance;
        }
        Put(set, r);
        return true;
    }
    case 1089: {
        if (!p)
            return true;
        QVX_ProcessorLock lock(*p);
        Rec1089 r(12);
        for (int k = 0; k < 12; ++k) {
            // The sizes as the settings hold them; the trackers take them with every frame.
            r.minSize[k] = p->GetMarkerMinArea(k);
            r.maxSize[k] = p->GetMarkerMaxArea(k);
        }
        Put(set, r);
        return true;
    }
    case 1092: {
        // The options are copied inside the inner block, which releases the list lock before the
        // record is filled and written. No processor is needed, so the record is written for any
        // source number.
        QVX_EventGlobal o;
        {
            QVX_GlobalEventLists& lists = GlobalEventLists();
            std::scoped_lock lock(lists.GetLock());
            o = lists.GetEventOptions();
        }
        Rec1092 r;
        r.computeEventsWhenArmed = o.computeWhenArmed ? 1 : 0;
        r.interruptEventsIfObjectDisappears = o.interruptOnDisappear ? 1 : 0;
        r.maxWaitTimeBeforeInterrupting = static_cast<int32_t>(o.maxWaitTime);
        Put(set, r);
        return true;
    }
    // The processor is tested only for existence. The role is worked out from the source's index
    // alone.
    case 1099: {
        if (!p)
            return true;
        Rec1099 r;
        r.viewNumber = source;
        r.viewRole = ViewRole(source);
        Put(set, r);
        return true;
    }
    case 1100: {
        // The table has its own size, so the index is checked against that. A missing processor
        // does not stop this record: the two values of the averaged centre of gravity then keep
        // their defaults.
        if (source < 0 || source >= kVisualizViewCount)
            return true;
        const QVX_VisualizStruct& v = g_VisualizStruct[source];
        Rec1100 r;
        r.showTrack = v.connectTrackPoints;
        r.showWholeTrack = v.showWholeTrack;
        r.numberOfTrackPointsToShow = v.trackPointCount;
        r.showPointsOfTrack = v.showTrackPoints;
        r.showLedAndMarkerConnections = v.showConnections;
        r.showCentGrav = v.showCenterOfGravity;
        // A shape outside 0-4 leaves the record's default.
        if (v.cgShape >= 0 && v.cgShape <= 4)
            r.centGravShape = v.cgShape;
        r.centGravSize = v.cgSize;
        // Only these two values live in the processor, so the lock is limited to them.
        if (p) {
            QVX_ProcessorLock lock(*p);
            r.showAverageCentGrav = p->GetAnimal().avcg.show;
            r.colorOfAveragedCentGrav = SettingRgb(p->GetAvCGColor());
        }
        r.showTrackingWnd = v.showTrackingWindow;
        // The table keeps this colour with blue first, so the elements are taken in reverse: {10,
        // 20, 30} becomes r = 30, g = 20, b = 10. The fill colour for all contours below is kept
        // the same way.
        r.colorOfTrackingWnd = {v.trackingWindowColor[2], v.trackingWindowColor[1], v.trackingWindowColor[0]};
        r.showContour = v.showContour;
        r.fillContour = v.fillContour;
        r.fillAllContours = v.fillAllContours;
        r.colorToFillAllFoundContours = {v.fillAllColor[2], v.fillAllColor[1], v.fillAllColor[0]};
        r.colorTrackByZone = v.colorTrackByZone;
        r.contourTranspar = v.contourTransparency;
        r.trackTranspar = v.trackTransparency;
        Put(set, r);
        return true;
    }
    case 1101: {
        if (!p)
            return true;
        QVX_ProcessorLock lock(*p);
        Rec1101 r;
        r.viewNum = source;
        r.srcType = p->GetSourceType();
        r.cameraFramerate = p->GetCameraFrameRate();
        // A processor holds at most one arena, so the number is 0 or 1.
        r.numArenas = p->GetArena() ? 1 : 0;
        // A non-null p already proves that source is not negative; only the upper end of the
        // visualisation table is left to check. A source beyond it gets a transparency of 0.
        r.arenaTranspar = source < kVisualizViewCount ? g_VisualizStruct[source].arenaTransparency : 0.0f;
        r.numZoneSequences = p->GetSequenceCount();
        r.numTrackingEvents = p->GetEventCount();
        Put(set, r);
        return true;
    }
    // The record list of a behaviour source asks for all three ids in turn. If the source's camera
    // record is 1081, the calls for 1079 and 1108 write nothing, so at most one of them ends up in
    // the stream.
    case 1079:
    case 1081:
    case 1108:
        // Only the record of the source's own camera kind; a file source has none.
        if (!p || !values_ || values_->CameraRecordId(source) != id)
            return true;
        FromProvider(set, id, source);
        return true;

    // ---- 3D calibration and reconstruction ----
    case 1056: {
        // The calibration arrays hold kViews entries, which is the limit here, not the number of
        // video sources.
        if (!t || source < 0 || source >= CTavima::kViews)
            return true;
        Rec1056 r;
        r.cameraIndex = source;
        const cv::Mat& k = t->cameraMatrix[source];
        // Size and element type are checked first because at<double> reads wrongly from a matrix
        // of another type. When the check fails, as for an empty matrix, the table keeps its
        // defaults and the record is still written. Values go row by row: e = 5 is row 1, column
        // 2.
        if (k.rows == 3 && k.cols == 3 && k.type() == CV_64F)
            for (int e = 0; e < 9; ++e)
                r.firstTable[e] = k.at<double>(e / 3, e % 3);
        const cv::Mat& d = t->distortion[source];
        // Only the first four coefficients are recorded, even when the matrix holds more; with
        // fewer than four the table keeps its defaults.
        if (d.total() >= 4 && d.type() == CV_64F)
            for (int e = 0; e < 4; ++e)
                r.secondTable[e] = d.at<double>(e);
        Put(set, r);
        return true;
    }
    case 1057: {
        if (!t || source < 0 || source >= CTavima::kViews)
            return true;
        const cv::Mat& rows = t->poseRows[source];
        Rec1057 r;
        r.cameraIndex = source;
        // The matrix is flattened row by row, so 10 rows of 6 columns give 60 values. The record
        // does not keep the row length, only the total. A matrix of another type, or an empty one,
        // gives a count of 0.
        if (rows.type() == CV_64F)
            for (int i = 0; i < rows.rows; ++i)
                for (int j = 0; j < rows.cols; ++j)
                    r.values.push_back(rows.at<double>(i, j));
        r.count = static_cast<int32_t>(r.values.size());
        Put(set, r);
        return true;
    }
    case 1058: {
        if (!t || source < 0 || source >= CTavima::kViews)
            return true;
        const cv::Mat& row = t->errorRow[source];
        Rec1058 r;
        r.cameraIndex = source;
        // The single index runs through all elements, whether the matrix is one row or one column.
        if (row.type() == CV_64F)
            for (size_t i = 0; i < row.total(); ++i)
                r.values.push_back(row.at<double>(static_cast<int>(i)));
        r.count = static_cast<int32_t>(r.values.size());
        r.offset1 = static_cast<float>(t->overallError[source]);
        Put(set, r);
        return true;
    }
    case 1064: {
        if (!t)
            return true;
        // Takes the provider's count when it knows one and the default count otherwise. The upper
        // limit keeps the loop below inside the calibration's per-view data.
        const int count = std::clamp(values_ && values_->SourceCount() >= 0 ? values_->SourceCount() : DefaultSourceCount(),
                                     0, CTavima::kViews);
        Rec1064 r(count);
        for (int i = 0; i < count; ++i)
            r.values[i] = t->cameraActive[i];
        Put(set, r);
        return true;
    }
    case 1067: {
        if (!t)
            return true;
        Rec1067 r;
        r.multiReference = t->GetCalibrationType() != 0 ? 1 : 0;
        Put(set, r);
        return true;
    }
    case 1068: {
        if (!t)
            return true;
        Rec1068 r;
        // The reference chain's switch mode and trial count (the pairwise ones are in 1070).
        r.stateFlag = t->referenceSwitchMode;
        r.stateValue = t->referenceMaxTrials;
        Put(set, r);
        return true;
    }
    case 1069: {
        if (!t)
            return true;
        // Both directions are written for all kViews views, whether or not a view is active; 1064
        // in contrast covers only the current number of sources.
        Rec1069 r(CTavima::kViews);
        for (int i = 0; i < CTavima::kViews; ++i) {
            r.first[i] = t->cameraToReference[i];
            r.second[i] = t->referenceToCamera[i];
        }
        Put(set, r);
        return true;
    }
    case 1070: {
        if (!t)
            return true;
        Rec1070 r;
        r.boardWidth = t->cornersPerRow;
        r.boardHeight = t->cornersPerColumn;
        r.squareSize = t->squareSize;
        r.nCalibFrames = t->GetSnapshotsRequired();
        r.timeDelayBetweenCalibrationFrames = t->GetSnapshotInterval();
        r.timeDelayAfterReferenceFrame = t->GetReferenceFrameDelay();
        r.measureSnapshotsQuality = t->GetQualityPrompts() ? 1 : 0;
        r.verticalReference = t->IsGridVertical() ? 1 : 0;
        r.doAdvancedCalib = t->IsPairwiseCalibration() ? 1 : 0;
        r.useAllTrialsForPairwise = static_cast<uint8_t>(t->GetPairwiseSwitchMode());
        r.nPairwiseTrials = t->GetPairwiseMaxTrials();
        Put(set, r);
        return true;
    }
    case 1071: {
        // The record mixes values of the reconstruction object with global 3D display values.
        // Without the object the whole record is left out, the display values included.
        if (!m)
            return true;
        Rec1071 r;
        r.useAdvancedCalib = m->useEpipolarCheck ? 1 : 0;
        r.record3DReconstructionOnline = m->writeLiveData ? 1 : 0;
        r.dataSource2D = m->useDvtFiles ? 1 : 0;
        r.reconstructionThreshold = m->maxRayGap;
        r.reconstructionPreciseThreshold = m->maxEpipolarResidual;
        r.connect3DPoints = g_VisualizStruct3D.connect3DPoints;
        r.show3DTrajectory = g_VisualizStruct3D.show3DTrajectory;
        r.pointSize3D = g_VisualizStruct3D.GetPointSize();
        // The width is cut down to a whole number: 2.7 is stored as 2.
        r.connectionsWidth3D = static_cast<int32_t>(std::floor(g_VisualizStruct3D.connectionsWidth));
        Put(set, r);
        return true;
    }

    default:
        // An id without a case belongs to another owner, and false makes AddRecord ask the
        // provider. A case added above therefore takes that id away from the provider.
        return false;
    }
}

// Writes one 1061 per marker connection and no total, so an empty list leaves no trace in the
// stream. The index field is the connection's own id, not its position in the list.
void SettingsRecordBuilder::Add3DConnections(MemoryStream& set)
{
    CMetr3D* m = Metr();
    if (!m)
        return;
    const CMrkConnect& c = m->markerConnections;
    for (int i = 0; i < c.GetCount(); ++i) {
        Rec1061 r;
        r.index = c.GetConnectionId(i);
        r.name = c.GetConnectionName(i);
        r.first = c.GetConnectionMarker1(i);
        r.second = c.GetConnectionMarker2(i);
        c.GetConnectionColor(i, r.color.r, r.color.g, r.color.b);
        Put(set, r);
    }
}

// Only pairs marked present are written, and entryIndex keeps the pair's place in the table: with
// pairs 0 and 2 present there are two records, numbered 0 and 2.
void SettingsRecordBuilder::AddCameraPairMatrices(MemoryStream& set)
{
    CTavima* t = Tavima();
    if (!t)
        return;
    for (int pair = 0; pair < CTavima::kPairs; ++pair) {
        const CalibPairRecord& pr = t->pairs[pair];
        if (!pr.present)
            continue;
        Rec1059 r;
        r.entryIndex = pair;
        // A present pair whose matrix has another size or type is still recorded, with the matrix
        // left at the record's defaults.
        if (pr.fundamentalMatrix.rows == 3 && pr.fundamentalMatrix.cols == 3 && pr.fundamentalMatrix.type() == CV_64F)
            for (int e = 0; e < 9; ++e)
                r.matrix[e] = pr.fundamentalMatrix.at<double>(e / 3, e % 3);
        Put(set, r);
    }
}

// Must be called right after record 1022 was written, because the shape records are tied to the
// arena only by their position and an owner of 0.
void SettingsRecordBuilder::AddArenaShapes(MemoryStream& set, int source)
{
    QVX_SourceProcessor* p = Processor(source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    const QVX_Arena* a = p->GetArena();
    if (!a)
        return;
    for (int s = 0; s < a->GetShapeCount(); ++s)
        if (const QVX_Shape* shape = a->GetShape(s))
            PutShape(set, *shape, false, false);
}

// Writes each static or dynamic zone followed at once by its own shapes. Zones are taken in list
// order, and a null entry is skipped.
void SettingsRecordBuilder::AddArenaZones(MemoryStream& set, int source)
{
    QVX_SourceProcessor* p = Processor(source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    const QVX_Arena* a = p->GetArena();
    if (!a)
        return;
    for (int z = 0; z < a->GetZoneCount(); ++z) {
        const QVX_BasicZOI* zone = a->GetZone(z);
        if (!zone)
            continue;
        if (zone->kind == QVX_ZoneStatic) {
            Rec1076 r;
            r.index = zone->index;
            r.name = zone->name;
            r.outline = zone->outline;
            r.fill = zone->fill;
            r.outlineColor = ZoneRgb(zone->outlineColor);
            r.fillColor = ZoneRgb(zone->fillColor);
            r.grouped = zone->grouped;
            r.hidden = zone->hidden;
            r.threshold = zone->threshold;
            r.numShapesInZone = zone->GetShapeCount();
            Put(set, r);
        } else if (zone->kind == QVX_ZoneDynamic) {
            // Should the zone not be of the dynamic class in spite of its kind, the cast gives
            // null and both the LED and the marker number are stored as -1.
            const auto* d = dynamic_cast<const QVX_DynamicZOI*>(zone);
            Rec1077 r;
            r.index = zone->index;
            r.name = zone->name;
            r.outline = zone->outline;
            r.fill = zone->fill;
            r.outlineColor = ZoneRgb(zone->outlineColor);
            r.fillColor = ZoneRgb(zone->fillColor);
            r.threshold = zone->threshold;
            r.ledNum = d ? d->ledNumber : -1;
            r.markerNum = d ? d->markerNumber : -1;
            r.numShapesInZone = zone->GetShapeCount();
            Put(set, r);
        } else {
            // Leaving the pass here also skips the zone's shapes, which would otherwise follow the
            // previous zone's record and be taken for its own.
            continue;  // zones of other kinds are not recorded
        }
        // These records have to stay directly behind their zone's record, as they carry no zone
        // number.
        for (int s = 0; s < zone->GetShapeCount(); ++s)
            if (const QVX_Shape* shape = zone->GetShape(s))
                PutShape(set, *shape, true, zone->kind == QVX_ZoneDynamic);
    }
}

void SettingsRecordBuilder::AddFiberParameters(MemoryStream& set, int source)
{
    QVX_SourceProcessor* p = Processor(source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    const int zones = p->GetZoneCount();
    // Fibers are matched to zones by position, so the smaller of the two counts ends the loop: 3
    // zones and 5 fibers give three records, numbered 0 to 2.
    for (int i = 0; i < zones && i < p->GetFiberCount(); ++i) {
        Rec1096 r;
        r.fiberIndex = i;
        r.ratioTimeConstant = p->GetFiberRatioTimeConstant(i);
        r.averagingWindow = p->GetFiberAveragingWindow(i);
        r.f0Window = p->GetFiberF0Window(i);
        Put(set, r);
    }
}

void SettingsRecordBuilder::AddZoneSequences(MemoryStream& set, int source)
{
    QVX_SourceProcessor* p = Processor(source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    for (int i = 0; i < p->GetSequenceCount(); ++i) {
        const QVX_ZoneSeq* s = p->GetSequence(i);
        if (!s)
            continue;
        // The record is created with room for the sequence's zones, which the loop below then
        // fills by index. A sequence without zones still gets its record, with an empty list.
        Rec1030 r(s->GetZoneCount());
        r.index = s->number;
        r.name = s->name;
        r.outline = s->outlined;
        r.fill = s->filled;
        r.outlineColor = {s->outlineColor[0], s->outlineColor[1], s->outlineColor[2]};
        r.fillColor = {s->fillColor[0], s->fillColor[1], s->fillColor[2]};
        for (int k = 0; k < s->GetZoneCount(); ++k)
            r.zoneNumbers[k] = s->GetZone(k);
        Put(set, r);
    }
}

// Writes one record per event. The fields common to all events are filled for every target; the
// zone and threshold fields are filled only where the target uses them and otherwise keep the
// record's defaults.
void SettingsRecordBuilder::AddTrackingEvents(MemoryStream& set, int source)
{
    QVX_SourceProcessor* p = Processor(source);
    if (!p)
        return;
    // The lock is held over the whole loop because the event pointers refer to objects inside the
    // processor.
    QVX_ProcessorLock lock(*p);
    const int n = p->GetEventCount();
    for (int i = 0; i < n; ++i) {
        const QVX_TrackEvent* e = p->GetEvent(i);
        if (!e)
            continue;
        Rec1107 r;
        r.index = e->number;
        r.name = e->name;
        r.color = RefRgb(e->color);
        r.animation = e->animated;
        r.target = e->target;
        // The same member e->threshold has a different unit for each target: a speed is stored as
        // it is, while an angle is converted to degrees. A new target that uses a threshold needs
        // its own case here.
        switch (e->target) {
        case QVX_EventZone:
        case QVX_EventZoneSequence:
            r.zoneNumber = e->zone;
            break;
        case QVX_EventSpeed:
            r.threshold = e->threshold;
            break;
        case QVX_EventHeadDirObject:
        case QVX_EventConnectionAngle:
            // For these two targets the threshold is an angle in radians: 0.7854 is stored as 45.
            r.threshold = Degrees(e->threshold);
            break;
        case QVX_EventPhotometry:
            r.zoneNumber = e->zone;
            // Both photometry thresholds are stored whatever thresholdKind says, so the one not in
            // use is kept too.
            r.photometryThresholdRaw = e->rawThreshold;
            r.photometryThresholdComputed = e->dffThreshold;
            r.photometryDataSource = e->thresholdKind ? 1 : 0;
            break;
        default:
            break;
        }
        // Converted and rounded for every target, so small tolerances change visibly: 0.1 radians
        // is 5.73 degrees and is stored as 6.
        r.angleTolerance = Degrees(e->angleTolerance);
        r.timeThresholdInFrames = e->timeThreshold;
        r.condition = e->condition;
        r.useAveragedCentGrav = e->useAveragedCG;
        r.activeLED = e->activeLed;
        r.activeMarker = e->activeMarker;
        r.vectorPointsForLED = {e->ledVectorPoints[0], e->ledVectorPoints[1]};
        r.vectorPointsForMarkers = {e->markerVectorPoints[0], e->markerVectorPoints[1]};
        r.ledConnections = {e->ledConnections[0], e->ledConnections[1]};
        r.markerConnections = {e->markerConnections[0], e->markerConnections[1]};
        r.headDirectionToZoneType = e->headDirectionType;
        r.headDirectionZone = e->headDirectionZone;
        r.headDirectionZoneCorrectionAngle = e->headZoneCorrection;
        for (int k = 0; k < 4; ++k) {
            r.headDirectionLed[k] = e->headLeds[k];
            r.headDirectionMrk[k] = e->headMarkers[k];
        }
        r.bitNumber = e->outputLine;
        r.signalType = e->signalType;
        r.pulseDuration = static_cast<float>(e->pulseDuration);
        Put(set, r);
    }
}

void SettingsRecordBuilder::AddCameraCombinations(MemoryStream& set, int source)
{
    QVX_SourceProcessor* p = Processor(source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    for (int i = 0; i < p->GetCombinationCount(); ++i)
        if (const QVX_EventComb* c = p->GetCombination(i)) {
            Rec1097 r = CombinationRecord<Rec1097>(*c);
            // The shared helper does not know the source, so it is added here; the global record
            // 1098 has no such step.
            r.viewN = source;
            Put(set, r);
        }
}

void SettingsRecordBuilder::AddEventCombinations(MemoryStream& set)
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // GetGlobalComb returns pointers into the shared lists, so the lock is held until the last
    // combination is written.
    std::scoped_lock lock(lists.GetLock());
    for (int i = 0; i < lists.GetGlobalCombCount(); ++i)
        if (const QVX_EventComb* c = lists.GetGlobalComb(i))
            Put(set, CombinationRecord<Rec1098>(*c));
}

void SettingsRecordBuilder::AddInputEvents(MemoryStream& set)
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // Input events sit in the same global object as the combinations and use the same lock, which
    // AddEventCombinations has released by the time AddGlobals calls this method.
    std::scoped_lock lock(lists.GetLock());
    for (int i = 0; i < lists.GetInputEventCount(); ++i)
        if (const QVX_InputEvent* e = lists.GetInputEvent(i)) {
            Rec1086 r;
            r.index = e->number;
            r.name = e->name;
            r.color = RefRgb(e->color);
            r.animation = e->animated;
            r.bitNumber = e->inputLine;
            Put(set, r);
        }
}

// The connections come from the provider as a list, so without a provider or without entries
// nothing is written.
void SettingsRecordBuilder::AddLedConnections(MemoryStream& set, int source) { ProviderList(set, 1063, source); }
void SettingsRecordBuilder::AddMarkerConnections(MemoryStream& set, int source) { ProviderList(set, 1062, source); }
// The source -1 says that the record belongs to no single source. It goes straight to the
// provider, without passing through AddRecord; the LED list below does the same.
void SettingsRecordBuilder::AddExternalSender(MemoryStream& set) { FromProvider(set, 1060, -1); }
void SettingsRecordBuilder::AddPhotoLedInfo(MemoryStream& set) { ProviderList(set, 1106, -1); }
void SettingsRecordBuilder::AddPhotoSchedule(MemoryStream& set, int source) { FromProvider(set, 1111, source); }

void SettingsRecordBuilder::AddPhotoVisualisation(MemoryStream& set, int source)
{
    // The index is checked before the table is read. The processor is only tested for existence,
    // since all the values below come from the visualisation table.
    if (source < 0 || source >= kVisualizViewCount || !Processor(source))
        return;
    const QVX_VisualizPhotoStruct& v = g_VisualizPhotoStruct[source];
    Rec1102 r;
    r.viewNum = source;
    r.showHeatMaps = v.showHeatMaps;
    r.heatMapsSource = v.heatMapsSource;
    r.showBaseline = v.showBaseline;
    r.imageBrightnessCoefficient = v.brightnessCoef;
    r.imageContrastCoefficient = v.contrastCoef;
    r.autoYAxisRaw = v.rawAutoY;
    r.minYRaw = v.rawYMin;
    r.maxYRaw = v.rawYMax;
    r.autoYAxisComputedF = v.computedAutoY;
    r.minYComputedF = v.computedYMin;
    r.maxYComputedF = v.computedYMax;
    Put(set, r);
}

// ---- the record lists of a recording -------------------------------------------------------------------

namespace {

// The arena's records: 1022, its shapes, its zones with their shapes.
void AddArena(SettingsRecordBuilder& b, MemoryStream& s, int i, bool fibers)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    // The arena test takes the lock in a block of its own and releases it before the calls below,
    // because each of them takes the same processor's lock itself.
    bool hasArena = false;
    if (p) {
        QVX_ProcessorLock lock(*p);
        hasArena = p->GetArena() != nullptr;
    }
    // Without an arena the fiber parameters are left out as well; AddFiberParameters does not test
    // for an arena itself.
    if (!hasArena)
        return;
    // The arena record comes first and its shapes directly after it. Once the zones follow, a
    // shape record would be read as part of a zone.
    b.AddRecord(s, 1022, i);
    b.AddArenaShapes(s, i);
    b.AddArenaZones(s, i);
    if (fibers)
        b.AddFiberParameters(s, i);
}

void AddCommonHead(SettingsRecordBuilder& b, MemoryStream& s)
{
    // Opens the settings of both kinds of source. The builder fills 1000 itself; the other five
    // come from the provider and are missing when there is none.
    for (int16_t id : {1000, 1093, 1003, 1080, 1085, 1104})
        b.AddRecord(s, id, 0);
}

void AddGlobals(SettingsRecordBuilder& b, MemoryStream& s)
{
    b.AddEventCombinations(s);
    b.AddInputEvents(s);
}

}  // namespace

// Builds the complete settings block of source i. The result is empty when the source has no
// processor or is neither a behaviour nor a photometry source; otherwise it starts with the common
// head. The order of the calls is the order of the records in the block.
std::vector<uint8_t> BuildRecordingSettings(SettingsRecordBuilder& b, int i, const RecordingSettingsOptions& o)
{
    std::vector<uint8_t> bytes;
    if (!Processor(i))
        return bytes;
    const CVantorEdition& ed = o.edition;
    const bool multiWavelength = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
    // The editions that keep combinations per source; the global combinations are written in every
    // edition through AddGlobals.
    const bool storeEdition = ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly();
    MemoryStream s;
    if (IsBehavioralSource(i)) {
        AddCommonHead(b, s);
        b.AddRecord(s, 1101, i);
        b.AddRecord(s, 1099, i);
        // All three camera ids are tried; AddOwnRecord lets through only the one that fits the
        // source's camera.
        for (int16_t id : {1079, 1081, 1108})
            b.AddRecord(s, id, i);
        b.AddRecord(s, 1008, i);
        b.AddRecord(s, 1110, i);
        if (ed.IsPhotometrySystem() || ed.HasEditionFlagFOrI())
            b.AddRecord(s, 1041, i);
        if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked() || ed.HasEditionFlagFOrI())
            for (int16_t id : {1010, 1011, 1012})
                b.AddRecord(s, id, i);
        b.AddRecord(s, 1087, i);
        b.AddRecord(s, 1072, i);
        b.AddRecord(s, 1036, i);
        // Like 1032 and 1033 further down, this record goes into the settings of source 0 alone;
        // those of the other sources lack it.
        if (i == 0)
            b.AddRecord(s, 1034, 0);
        b.AddRecord(s, 1073, i);
        b.AddRecord(s, 1016, i);
        if (i == 0)
            b.AddRecord(s, 1032, 0);
        b.AddLedConnections(s, i);
        b.AddRecord(s, 1088, i);
        b.AddRecord(s, 1018, i);
        if (i == 0)
            b.AddRecord(s, 1033, 0);
        b.AddMarkerConnections(s, i);
        b.AddRecord(s, 1100, i);
        b.AddRecord(s, 1020, i);
        b.AddRecord(s, 1021, i);
        // Fiber parameters are never written for a behaviour source, hence the false.
        AddArena(b, s, i, false);
        b.AddZoneSequences(s, i);
        b.AddTrackingEvents(s, i);
        if (storeEdition)
            b.AddCameraCombinations(s, i);
        AddGlobals(b, s);
        b.AddRecord(s, 1037, 0);
        b.AddRecord(s, 1039, 0);
        b.AddRecord(s, 1043, i);
        b.AddRecord(s, 1065, i);
        b.AddRecord(s, 1089, i);
        // The 3D settings are written whether or not a calibration exists; the matrices that
        // result from a calibration have their own conditions below.
        if (ed.Has3DFeatures()) {
            for (int16_t id : {1070, 1071, 1067, 1068, 1069})
                b.AddRecord(s, id, 0);
            b.Add3DConnections(s);
            CTavima* t = g_pTavima;
            if (t && t->IsCalibrated()) {
                const VideoConfigState& vc = TheVideoConfig();
                // The calibration of every active source is written, not just that of source i.
                // With sources 0 and 2 active, the three records for 0 are followed by the three
                // for 2.
                for (int k = 0; k < kMaxVideoSources; ++k)
                    if (vc.IsSourceActive(k))
                        for (int16_t id : {1056, 1057, 1058})
                            b.AddRecord(s, id, k);
            }
            // Tested separately from IsCalibrated, so pair matrices can be written without the
            // per-camera records and the other way round.
            if (t && t->HasPairwiseCalibration())
                b.AddCameraPairMatrices(s);
            b.AddRecord(s, 1064, 0);
        }
        if (ed.HasEditionFlagFOrI())
            b.AddExternalSender(s);
        b.AddRecord(s, 1092, 0);
    } else if (IsPhotometrySource(i)) {
        AddCommonHead(b, s);
        // The trigger box and LED records need all three conditions: an edition with two or three
        // wavelengths, live cameras and an open trigger box. Recordings made from files do not get
        // them.
        if (multiWavelength && o.configuration == VideoConfiguration::Cameras && o.trigBoxOpen) {
            b.AddRecord(s, 1105, 0);
            b.AddPhotoLedInfo(s);
        }
        b.AddRecord(s, 1101, i);
        b.AddRecord(s, 1099, i);
        for (int16_t id : {1079, 1081})
            b.AddRecord(s, id, i);
        b.AddRecord(s, 1008, i);
        if (ed.IsPhotometrySystem() || ed.HasEditionFlagFOrI())
            b.AddRecord(s, 1041, i);
        b.AddPhotoSchedule(s, i);
        // Fiber parameters are added only in the editions with two or three wavelengths.
        AddArena(b, s, i, multiWavelength);
        b.AddPhotoVisualisation(s, i);
        b.AddTrackingEvents(s, i);
        if (storeEdition)
            b.AddCameraCombinations(s, i);
        AddGlobals(b, s);
        b.AddRecord(s, 1037, 0);
        b.AddRecord(s, 1039, 0);
        b.AddRecord(s, 1092, 0);
    } else {
        // Nothing has been put into the stream at this point, so a source without a role gives an
        // empty block and not one with only the common head.
        return bytes;
    }
    const size_t even = GetEvenStreamLength(s);
    bytes.assign(s.Contents().begin(), s.Contents().end());
    // Brings the block to the length given by GetEvenStreamLength. Bytes added at the end are zero
    // and belong to no record.
    bytes.resize(even, 0);
    return bytes;
}

// Takes the edition, the configuration and the trigger box state once, so that they stay the same
// for the whole of a build.
RecordingSettingsOptions CurrentRecordingSettingsOptions()
{
    RecordingSettingsOptions o;
    o.edition = SourceEdition();
    o.configuration = TheVideoConfig().configuration;
    // The null test has to come first, because a system without a trigger box has no object to
    // ask.
    o.trigBoxOpen = g_pTrigBox != nullptr && g_pTrigBox->IsOpen();
    return o;
}

// Keeps the bare pointer without taking ownership. Passing null removes the provider, and a
// provider must be removed before it is destroyed.
void SetRecordingValuesProvider(RecordBuilderValues* values) { g_recordingValues.store(values); }
RecordBuilderValues* GetRecordingValuesProvider() { return g_recordingValues.load(); }

std::vector<uint8_t> BuildSourceRecordingSettings(int source)
{
    // The processors' own option and tracker records first, then the owners the main frame set.
    ProcessorRecordValues values(GetRecordingValuesProvider());
    // The builder keeps the address of values, so values is declared first and outlives it. Both
    // are made anew for each call, and the provider pointer is read once, so a provider set during
    // the build takes effect with the next one.
    SettingsRecordBuilder builder(&values);
    return BuildRecordingSettings(builder, source, CurrentRecordingSettingsOptions());
}

// Connects the recording interface to the free function; it holds no state, so calls for different
// sources do not depend on each other.
std::vector<uint8_t> SourceRecordingSettingsBuilder::BuildRecordingSettingsChunk(int source)
{
    return BuildSourceRecordingSettings(source);
}

IRecordingSettingsBuilder& TheRecordingSettingsBuilder()
{
    // Created on the first call, which the language makes safe even when several threads arrive
    // together. Every caller gets the same object and must not delete it.
    static SourceRecordingSettingsBuilder builder;
    return builder;
}
