/*
 * Moves values between numbered settings records and the live processor of a source, in both
 * directions. For writing, Payload finds the processor and lets Build fill and encode the record,
 * while connection lists go through ListCount and ListPayload. For reading, Apply decodes a record
 * and calls the processor's setters, with range checks on some values. A source without a
 * processor, and an id not handled here, go to the next link of the chain. Order matters for the
 * scale calibration: record 1010 sets the type that 1011 and 1012 then test.
 */
#include "vantor3/settings/processorrecords.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/core/plausible.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/recordingmarks.h"
#include "vantor3/processing/photodisplay.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/formats/recordcodec.h"
#include "vantor3/formats/records.h"

#include <algorithm>

using namespace settings;

namespace {

Rgb ToRgb(const QVX_Rgb& c) { return Rgb{c.r, c.g, c.b}; }
// A COLORREF keeps red in its lowest byte, then green, then blue, hence the shifts of 0, 8 and 16.
// For 0x000080FF the result is red 255, green 128, blue 0.
Rgb BarColor(COLORREF c)
{
    return Rgb{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF), static_cast<uint8_t>((c >> 16) & 0xFF)};
}
std::array<int32_t, 4> Ends(const std::array<int, 4>& e) { return {e[0], e[1], e[2], e[3]}; }

// A damaged record's bar ends are not applied; the log names the record.
void RefuseBarEnds(int view, int id)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, __LINE__, 0);
    log.Log("Settings of view %d damaged: record %d holds bar ends out of range; the calibration is not applied", view,
            id);
}

// The byte fields of the tracker records hold 0 to 255.
uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The payload of a record the processor owns (owned true; none: it has no value yet, as the
// background image before it is taken); owned false for every other record.
std::optional<std::vector<uint8_t>> Build(int32_t id, int source, QVX_SourceProcessor& p, bool& owned)
{
    // Held for the whole switch, so that the fields of one record come from the same state of the
    // processor.
    QVX_ProcessorLock hold(p);
    // Set before the switch so that an owned record without a value can return nullopt with owned
    // still true. Payload then stops there and does not ask the next provider.
    owned = true;
    switch (id) {
    case 1036: {
        // The whole-body tracker's background image, once it has been taken.
        Rec1036 r;
        if (!p.GetBackgroundRecord(r.header, r.pixels))
            return std::nullopt;
        // The count is taken from the pixels just fetched, so the two agree in the encoded record.
        r.count = static_cast<int32_t>(r.pixels.size());
        return EncodeRecord(r);
    }
    case 1093: {
        Rec1093 r;
        r.mpegQuality = p.GetMpegQuality();
        return EncodeRecord(r);
    }
    case 1003: {
        Rec1003 r;
        r.sendingCoordsToNRV = p.GetSendCoordsMode();
        r.singleOrMultipleAnimals = p.IsMultipleAnimals() ? 1 : 0;
        return EncodeRecord(r);
    }
    case 1110: {
        const QVX_DvrOptions d = p.GetDvrOptions();
        Rec1110 r;
        r.outputAvi = d.aviOutput;
        r.outputDvt = d.dvtOutput;
        r.outputDvtOrPvtForMvz = d.coordinateFileForAnalysis;
        r.coordinatesFileKind = d.coordinateFileKind;
        r.timecodeVisible = d.timecodeVisible;
        r.timecodeLocation = d.timecodeLocation;
        r.timecodeFormat = d.timecodeFormat;
        r.timecodeColor = ToRgb(d.timecodeColor);
        r.frameNumberVisible = d.frameNumberVisible;
        r.filenameVisible = d.filenameVisible;
        r.filenameLocation = d.filenameLocation;
        r.filenameColor = ToRgb(d.filenameColor);
        r.nthFrameVisible = d.nthFrameVisible;
        r.nthFrameLocation = d.nthFrameLocation;
        r.nthFrameColor = ToRgb(d.nthFrameColor);
        return EncodeRecord(r);
    }
    case 1041: {
        Rec1041 r;
        // Both output switches are written as 1 whatever the processor's state; the pulse interval
        // is the one live value in this record.
        r.outputSyncPulse = 1;
        r.nFramesBetweenSyncOutputPulses = p.GetSyncPulseInterval();
        r.outputRecordLevel = 1;
        return EncodeRecord(r);
    }
    case 1010: {
        Rec1010 r;
        r.useCalib = p.IsScaleCalibrationUsed() ? 1 : 0;
        r.calibUnits = p.GetCalibrationUnits();
        r.calibType = p.GetCalibrationType();
        r.calibBarsColor = BarColor(p.GetCalibrationBarColor());
        return EncodeRecord(r);
    }
    case 1011: {
        Rec1011 r;
        r.barEnds = Ends(p.GetOneBarEnds());
        r.numUnits = p.GetOneBarLength();
        return EncodeRecord(r);
    }
    case 1012: {
        Rec1012 r;
        r.horizBarEnds = Ends(p.GetHorizontalBarEnds());
        r.numHorizUnits = p.GetHorizontalBarLength();
        r.vertBarEnds = Ends(p.GetVerticalBarEnds());
        r.numVertUnits = p.GetVerticalBarLength();
        return EncodeRecord(r);
    }
    case 1087: {
        Rec1087 r;
        r.useJitterDetection = p.IsJitterDetectionOn() ? 1 : 0;
        return EncodeRecord(r);
    }
    case 1072: {
        Rec1072 r;
        r.objectBackgroundType = p.GetObjectBackgroundType();
        // Byte limits the threshold to the field's range: 300 is written as 255 and -5 as 0, where
        // a bare cast would give 44 and 251.
        r.bodyThreshold = Byte(p.GetBodyThreshold());
        r.contTreatment = p.GetContourTreatment();
        r.detailFilter = p.GetBodyDetailFilter();
        r.closeContourLevel = Byte(p.GetBodyCloseContourLevel());
        r.bodyMinArea = p.GetBodyMinArea();
        r.bodyMaxArea = p.GetBodyMaxArea();
        r.motionMeasure = p.IsMotionMeasureOn() ? 1 : 0;
        r.useBackground = p.GetBackgroundUse() ? 1 : 0;
        r.bodyTrackColor = ToRgb(p.GetBodyTrackColor());
        r.bodyCentGravColor = ToRgb(p.GetBodyCGColor());
        r.bodyContourColor = ToRgb(p.GetBodyContourColor());
        r.bodyFillContourColor = ToRgb(p.GetBodyFillContourColor());
        return EncodeRecord(r);
    }
    case 1034: {
        Rec1034 r;
        r.sendBodyCentGravToMMF = p.IsBodyCGSentToMmf() ? 1 : 0;
        r.sendMotionMeasureToMMF = p.IsMotionMeasureSentToMmf() ? 1 : 0;
        return EncodeRecord(r);
    }
    case 1073: {
        Rec1073 r;
        // The same count as the three flags of record 1032 below; the two have to change together.
        r.maxNumLED = 3;
        r.useAutoColorsLED = p.IsAutoLedColors() ? 1 : 0;
        r.useDetailFilterLED = p.IsLedDetailFilterOn() ? 1 : 0;
        r.ledMinArea = p.GetLedMinArea();
        r.ledMaxArea = p.GetLedMaxArea();
        // The value of LED 0 goes into the record's single threshold field.
        r.ledThreshold = Byte(p.GetLedThreshold(0));
        return EncodeRecord(r);
    }
    case 1032: {
        Rec1032 r(3);
        for (int i = 0; i < 3; ++i)
            r.values[static_cast<std::size_t>(i)] = p.IsLedCGSentToMmf(i) ? 1 : 0;
        return EncodeRecord(r);
    }
    case 1088: {
        Rec1088 r;
        // The same count as the twelve flags of record 1033 below.
        r.maxNumMarkers = 12;
        r.useAutoColorsMarkers = p.IsAutoMarkerColors() ? 1 : 0;
        r.detailFilterLevelMarkers = p.GetMarkerDetailFilter();
        return EncodeRecord(r);
    }
    case 1033: {
        Rec1033 r(12);
        for (int i = 0; i < 12; ++i)
            r.values[static_cast<std::size_t>(i)] = p.IsMarkerCGSentToMmf(i) ? 1 : 0;
        return EncodeRecord(r);
    }
    case 1111: {
        // The photometry LED schedule of the view.
        Rec1111 r;
        // Written as part of the record, but Apply goes by its own view argument and does not read
        // this field back.
        r.viewNum = source;
        r.ledSwitching = p.GetLedMode();
        r.ledTimeOn = p.GetLedTimeOn();
        r.ledTimeOff = p.GetLedTimeOff();
        return EncodeRecord(r);
    }
    default:
        // The one path that clears owned: Payload then passes the id to the next provider instead
        // of reporting a missing value.
        owned = false;
        return std::nullopt;
    }
}

// One body serves records 1009, 1109 and 1110, whose field names agree where their layouts
// overlap. The marks are gathered before the lock is taken; outputs and marks are then set under a
// single hold of it.
template <class R> void ApplyDvr(QVX_SourceProcessor& p, const R& r, const CVantorEdition& edition)
{
    constexpr int id = R::kId;
    QVX_DvrOptions marks;
    marks.timecodeVisible = r.timecodeVisible;
    marks.frameNumberVisible = r.frameNumberVisible;
    marks.timecodeLocation = r.timecodeLocation;
    marks.timecodeFormat = r.timecodeFormat;
    marks.timecodeColor = QVX_Rgb{r.timecodeColor.r, r.timecodeColor.g, r.timecodeColor.b};
    marks.filenameVisible = r.filenameVisible;
    marks.filenameLocation = r.filenameLocation;
    marks.filenameColor = QVX_Rgb{r.filenameColor.r, r.filenameColor.g, r.filenameColor.b};
    // Decided at compile time: for 1009 the branch is discarded, so that record type needs no
    // Nth-frame fields and the marks keep their initial values for them.
    if constexpr (id != 1009) {
        marks.nthFrameVisible = r.nthFrameVisible;
        marks.nthFrameLocation = r.nthFrameLocation;
        marks.nthFrameColor = QVX_Rgb{r.nthFrameColor.r, r.nthFrameColor.g, r.nthFrameColor.b};
    }
    QVX_ProcessorLock hold(p);
    p.SetAviOutput(r.outputAvi != 0);
    // The recorded choice is not applied directly, because the edition can override it in either
    // direction.
    p.SetDvtOutput(DvtOutputOfRecord(id, r.outputDvt != 0, edition));
    // The two settings for the analysis file come with 1110; the older layouts leave the
    // processor's values alone.
    if constexpr (id == 1110) {
        p.SetCoordinateFileForAnalysis(r.outputDvtOrPvtForMvz != 0);
        p.SetCoordinateFileKind(r.coordinatesFileKind);
    }
    // The last argument is false for 1009, whose marks carry no Nth-frame values from the record.
    ApplyRecordingMarks(p, marks, id != 1009);
}

}  // namespace

// Each override names one record id, so at most one of the three tests can decide a call. With
// recorded true, 1110 gives false in a photometry edition but true in an edition that is neither
// photometry nor I-only. With recorded false, 1109 still gives true in a photometry edition.
bool DvtOutputOfRecord(int32_t id, bool recorded, const CVantorEdition& edition)
{
    const bool storeEditions = edition.HasEditionFlagIOnly() || edition.IsPhotometrySystem();
    // This test asks for the wavelength editions, not for storeEditions: an I-only edition with
    // neither two nor three wavelengths keeps the choice made in a 1009 record.
    if (id == 1009 && (edition.IsThreeWavelengthPhotometry() || edition.IsTwoWavelengthPhotometry()))
        return false;
    if (id == 1109 && storeEditions)
        return true;
    if (id == 1110 && storeEditions)
        return false;
    return recorded;
}

std::optional<std::vector<uint8_t>> ProcessorRecordValues::Payload(int32_t id, int source)
{
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        bool owned = false;
        std::optional<std::vector<uint8_t>> bytes = Build(id, source, *p, owned);
        if (owned)
            return bytes;
    }
    // Reached when the source has no processor or when Build does not know the id.
    return Next().Payload(id, source);
}

int ProcessorRecordValues::ListCount(int32_t id, int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    // 1063 stands for the LED list and 1062 for the marker list. Without a processor even these
    // two ids are answered by the next provider.
    if (p && (id == 1062 || id == 1063)) {
        QVX_ProcessorLock hold(*p);
        return id == 1063 ? p->GetLedConnections().GetCount() : p->GetMarkerConnections().GetCount();
    }
    return Next().ListCount(id, source);
}

std::optional<std::vector<uint8_t>> ProcessorRecordValues::ListPayload(int32_t id, int source, int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p && (id == 1062 || id == 1063)) {
        QVX_ProcessorLock hold(*p);
        const CMrkConnect& list = id == 1063 ? p->GetLedConnections() : p->GetMarkerConnections();
        // The lock is released between ListCount and this call, so the list may have become
        // shorter since it was counted. An index outside it gives no payload, and the next
        // provider is not asked.
        if (i < 0 || i >= list.GetCount())
            return std::nullopt;
        Rec1063 r;  // 1062 has the same layout
        r.index = list.GetConnectionId(i);
        r.name = list.GetConnectionName(i);
        r.first = list.GetConnectionMarker1(i);
        r.second = list.GetConnectionMarker2(i);
        list.GetConnectionColor(i, r.color.r, r.color.g, r.color.b);
        return EncodeRecord(r);
    }
    return Next().ListPayload(id, source, i);
}

RecordBuilderValues::FileSettings ProcessorRecordValues::FileSettingsOf(int source)
{
    // The next provider fills the whole structure first, then brightness and contrast are replaced
    // by the live values. Without a processor the provider's values stand.
    FileSettings f = Next().FileSettingsOf(source);
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        QVX_ProcessorLock hold(*p);
        f.brightness = p->GetBrightness();
        f.contrast = p->GetContrast();
    }
    return f;
}

void ProcessorRecordTarget::Apply(int view, const SettingsRecord& record)
{
    // A view without a processor hands on every record, including the ids handled below. Once a
    // processor exists, a handled id ends here even when its payload does not decode; 1008 is the
    // exception and is forwarded.
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p) {
        Next().Apply(view, record);
        return;
    }
    switch (record.Id()) {
    case 1001:
        if (auto r = record.As<Rec1001>()) {
            // A value above 10 is scaled down by integer division: 3000000 becomes 6, and 400000
            // becomes 0. 6000000 becomes 12, which the next test drops, so the quality stays as it
            // was.
            const int q = r->mpegQuality > 10 ? r->mpegQuality / 500000 : r->mpegQuality;
            if (q >= 0 && q <= 10)
                p->SetMpegQuality(q);
        }
        return;
    case 1093:
        // No scaling here: a value above 10, which 1001 would divide, leaves the quality
        // unchanged.
        if (auto r = record.As<Rec1093>(); r && r->mpegQuality >= 0 && r->mpegQuality <= 10)
            p->SetMpegQuality(r->mpegQuality);
        return;
    case 1003:
        if (auto r = record.As<Rec1003>()) {
            QVX_ProcessorLock hold(*p);
            const int m = r->sendingCoordsToNRV;
            // Mode 3 is taken in the linked edition alone. A refused mode keeps the present one,
            // while the animal setting below is still applied.
            if ((m >= 0 && m <= 2) || (m == 3 && m_edition.IsOrbinLinked()))
                p->SetSendCoordsMode(m);
            p->SetMultipleAnimals(r->singleOrMultipleAnimals != 0);
            // One recorded flag drives two settings, the general one and the one for markers, so
            // they stay in step after a load.
            p->SetMarkerMultipleAnimals(r->singleOrMultipleAnimals != 0);
        }
        return;
    case 1008:
        // Brightness and contrast follow the recording version (the applier's step); the
        // played file's name is the file side's.
        Next().Apply(view, record);
        return;
    case 1009:
        if (auto r = record.As<Rec1009>())
            ApplyDvr(*p, *r, m_edition);
        return;
    case 1109:
        if (auto r = record.As<Rec1109>())
            ApplyDvr(*p, *r, m_edition);
        return;
    case 1110:
        if (auto r = record.As<Rec1110>())
            ApplyDvr(*p, *r, m_edition);
        return;
    case 1041:
        // In an edition without photometry the record is consumed without effect; it is not passed
        // on.
        if (auto r = record.As<Rec1041>(); r && m_edition.IsPhotometrySystem())
            p->SetNthFrameInterval(r->nFramesBetweenSyncOutputPulses);
        return;
    case 1010:
        if (auto r = record.As<Rec1010>()) {
            QVX_ProcessorLock hold(*p);
            // Cleared first, because the bar records set it again. The type set below decides
            // which one does: 1011 for type 0, 1012 for type 1. A file therefore needs 1010 ahead
            // of its bar records.
            p->SetCalibrationChanged(false);
            p->SetScaleCalibrationUsed(r->useCalib != 0);
            p->SetCalibrationUnits(r->calibUnits);
            p->SetCalibrationType(r->calibType);
            p->SetCalibrationBarColor(r->calibBarsColor.r, r->calibBarsColor.g, r->calibBarsColor.b);
        }
        return;
    case 1011:
        if (auto r = record.As<Rec1011>()) {
            // Checked before anything is set, so a refused record changes neither the ends nor the
            // length.
            if (!plausible::BarEnds(r->barEnds[0], r->barEnds[1], r->barEnds[2], r->barEnds[3])) {
                RefuseBarEnds(view, 1011);
                return;
            }
            QVX_ProcessorLock hold(*p);
            p->SetOneBarEnds(r->barEnds[0], r->barEnds[1], r->barEnds[2], r->barEnds[3]);
            p->SetOneBarLength(r->numUnits);
            // For type 0 the single bar is the scale in use, so the scaled speed thresholds are
            // recomputed from it. This must follow both setters, or the thresholds would rest on
            // the old bar. With another type the bar is just stored.
            if (p->GetCalibrationType() == 0) {
                p->UpdateScaledSpeedThresholds();
                p->SetCalibrationChanged(true);
            }
        }
        return;
    case 1012:
        if (auto r = record.As<Rec1012>()) {
            const auto& h = r->horizBarEnds;
            const auto& v = r->vertBarEnds;
            // Both bars are tested before either is set: a good horizontal bar beside a bad
            // vertical one is refused too, so the pair is never half replaced.
            if (!plausible::BarEnds(h[0], h[1], h[2], h[3]) || !plausible::BarEnds(v[0], v[1], v[2], v[3])) {
                RefuseBarEnds(view, 1012);
                return;
            }
            QVX_ProcessorLock hold(*p);
            p->SetHorizontalBarEnds(h[0], h[1], h[2], h[3]);
            p->SetHorizontalBarLength(r->numHorizUnits);
            p->SetVerticalBarEnds(v[0], v[1], v[2], v[3]);
            p->SetVerticalBarLength(r->numVertUnits);
            // The counterpart of type 0 in record 1011: thresholds follow this pair when the type
            // is 1, after all four values are in place.
            if (p->GetCalibrationType() == 1) {
                p->UpdateScaledSpeedThresholds();
                p->SetCalibrationChanged(true);
            }
        }
        return;
    case 1087:
        if (auto r = record.As<Rec1087>())
            p->SetJitterDetection(r->useJitterDetection != 0);
        return;
    case 1102:
        // The view's photometry display; the record's view number is not used.
        if (auto r = record.As<Rec1102>()) {
            // Every axis and image value is copied as recorded, with no range check at this point,
            // and handed over as one structure.
            QVX_VisualizPhotoStruct v;
            v.showHeatMaps = r->showHeatMaps;
            v.heatMapsSource = r->heatMapsSource;
            v.showBaseline = r->showBaseline;
            v.brightnessCoef = r->imageBrightnessCoefficient;
            v.contrastCoef = r->imageContrastCoefficient;
            v.rawAutoY = r->autoYAxisRaw;
            v.rawYMin = r->minYRaw;
            v.rawYMax = r->maxYRaw;
            v.computedAutoY = r->autoYAxisComputedF;
            v.computedYMin = r->minYComputedF;
            v.computedYMax = r->maxYComputedF;
            ApplyPhotoDisplay(*p, v);
        }
        return;
    case 1111:
        // The LED schedule: a switching value other than 0 or 1 keeps the mode, the times are taken.
        if (auto r = record.As<Rec1111>()) {
            QVX_ProcessorLock hold(*p);
            if (r->ledSwitching == 0 || r->ledSwitching == 1)
                p->SetLedMode(r->ledSwitching);
            p->SetLedTimeOn(r->ledTimeOn);
            p->SetLedTimeOff(r->ledTimeOff);
        }
        return;
    case 1037:
        if (auto r = record.As<Rec1037>())
            p->SetSpeedWindow(r->speedWindowSize);  // refuses a window that is not above 0
        return;
    default:
        // Ids without a case go on unchanged, so the owner further down the chain can decode them
        // itself.
        Next().Apply(view, record);
        return;
    }
}
