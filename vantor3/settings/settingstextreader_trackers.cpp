// The text block readers of the trackers, the LED and marker connections, the tracking and
// photometry visualisation, the cameras' stored settings, the recording options, the scale
// calibration and the per-source common options.
//
// Every reader reads all lines of its block first and applies them only when the block applies
// (a valid current source, no check pass, the edition's feature), under the processor's lock.
// Reading never depends on whether the block applies, so the dispatcher never keys a value line
// as a block line.
#include "vantor3/settings/settingstextreader.h"

#include "vantor3/core/linereaders.h"
#include "vantor3/core/plausible.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/recordingmarks.h"
#include "vantor3/processing/photodisplay.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/processorrecords.h"
#include "vantor3/settings/reconstruction.h"
#include "vantor3/formats/records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Limits for the tracker's arrays. A file may list more elements than this; the readers below
// consume the surplus lines but store nothing from them.
constexpr int kLeds = QVX_LedTrackerSettings::kLeds;
constexpr int kMarkers = QVX_MarkerTrackerSettings::kMarkers;

// Reads one colour line. The readers call it once for each colour line of a block, in file order.
QVX_Rgb ReadRgb(std::FILE* f)
{
    QVX_Rgb c;
    ReadThreeIntsLine(f, c.r, c.g, c.b);
    return c;
}

// A count line: negative counts are 0, and no count reads more lines than a file can hold.
int ReadCount(std::FILE* f) { return std::clamp(ReadIntLine(f), 0, kMaxTextBlockCount); }

// One-based element number of a connection, stored zero-based; an element that is not one of
// the tracker's objects is none.
int ElementFromFile(int oneBased, int count) { return oneBased >= 1 && oneBased <= count ? oneBased - 1 : -1; }

// Reads n lines through the given line reader and returns exactly n elements, so callers may index
// up to n - 1 without a further check. The element type is named at the call, for example
// ReadList<bool>.
template <class T> std::vector<T> ReadList(std::FILE* f, int n, T (*read)(std::FILE*))
{
    std::vector<T> v;
    // The end-of-file test stops a large count from looping on after the data has run out. With a
    // count of 12 and a file that ends early, the loop breaks off and the resize below fills up
    // the rest.
    for (int i = 0; i < n && !std::feof(f); ++i)
        v.push_back(read(f));
    v.resize(static_cast<std::size_t>(n));  // lines missing at the end read as 0
    return v;
}

// ReadInt and ReadFlag give ReadList a plain function of exactly the pointer type it expects.
int ReadInt(std::FILE* f) { return ReadIntLine(f); }
bool ReadFlag(std::FILE* f) { return ReadPositiveIntLine(f); }

}  // namespace

// The one gate for settings of the current source: null in a check pass, otherwise whatever
// CurrentProcessor gives. Callers read their whole block first and then test the result, since
// null is an ordinary answer here.
QVX_SourceProcessor* SettingsTextReader::ApplyingProcessor() const { return checkPass ? nullptr : CurrentProcessor(); }

// Decides whether connection blocks and the 1065 block apply, and whether the marker active flags
// are taken for the full marker list.
bool SettingsTextReader::HasConnectionEditions() const
{
    return m_edition.HasEditionFlagDOrJ() || m_edition.HasEditionFlagFOrI() || m_edition.IsPhotometrySystem();
}

// ---- common options --------------------------------------------------------------------------------

void SettingsTextReader::ReadVideoCompression(std::FILE* f, bool v2)
{
    if (!v2)
        SkipLines(f, 2);  // compression and MJPEG quality: not used
    // Both versions end up on a scale of 0 to 10. In the older one 3000000 becomes 6 by the
    // division and 8 is kept as it is, while 6000000 becomes 12 and is dropped by the range test
    // below.
    int q = ReadIntLine(f);
    if (!v2 && q > 10)
        q /= 500000;  // older files stored the bit rate
    if (checkPass || q < 0 || q > 10)
        return;
    // Quality is a common option, so it goes to each source that has a processor and not just to
    // the current one.
    for (int i = 0; i < sourceCount; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetMpegQuality(q);
}

// Applies the coordinate sending mode and the multiple-animals flags to each existing source.
// Because it does not go through ApplyingProcessor, it tests checkPass itself.
void SettingsTextReader::ReadExperimentSettings(std::FILE* f)
{
    const int mode = ReadIntLine(f);
    const bool multiple = ReadPositiveIntLine(f);
    if (checkPass)
        return;
    // Modes 0 to 2 are open to all editions, 3 only to the linked one. Another mode leaves the old
    // one in place, but the multiple-animals flag is still applied.
    const bool modeOk = (mode >= 0 && mode <= 2) || (mode == 3 && m_edition.IsOrbinLinked());
    for (int i = 0; i < sourceCount; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        // Taken anew in each round and released at its end, so no two processors are locked at
        // once by this loop.
        QVX_ProcessorLock hold(*p);
        if (modeOk)
            p->SetSendCoordsMode(mode);
        p->SetMultipleAnimals(multiple);
        p->SetMarkerMultipleAnimals(multiple);
    }
}

// Picture brightness and contrast of the current source. The file name line has to be consumed
// although its text is dropped, or the name would be read as the brightness.
void SettingsTextReader::ReadFileSettings(std::FILE* f)
{
    (void)ReadStringLine(f);  // file name: not used
    const float brightness = ReadFloatLine(f);
    const float contrast = ReadFloatLine(f);
    // Not in check passes: a file that is examined and then refused changes nothing.
    if (QVX_SourceProcessor* p = ApplyingProcessor()) {
        QVX_ProcessorLock hold(*p);
        p->SetBrightness(brightness);
        p->SetContrast(contrast);
    }
}

// Serves several versions of the recording options block. 1110 has two extra lines after the
// output flags, and 1009 lacks the three lines of the nth-frame mark at the end; the other ids
// have the nth-frame lines but not the extra two.
void SettingsTextReader::ReadDvrSettings(std::FILE* f, int id)
{
    const bool avi = ReadPositiveIntLine(f);
    bool dvt = ReadPositiveIntLine(f);
    bool forAnalysis = false;
    // Stays -1 for ids without this line; it is passed on for 1110 only.
    int kind = -1;
    if (id == 1110) {
        forAnalysis = ReadPositiveIntLine(f);
        kind = ReadIntLine(f);
    }
    QVX_DvrOptions o;
    o.timecodeVisible = ReadPositiveIntLine(f) ? 1 : 0;
    o.frameNumberVisible = ReadPositiveIntLine(f) ? 1 : 0;
    o.timecodeLocation = ReadIntLine(f);
    o.timecodeFormat = ReadIntLine(f);
    o.timecodeColor = ReadRgb(f);
    o.filenameVisible = ReadPositiveIntLine(f) ? 1 : 0;
    o.filenameLocation = ReadIntLine(f);
    o.filenameColor = ReadRgb(f);
    if (id != 1009) {
        o.nthFrameVisible = ReadPositiveIntLine(f) ? 1 : 0;
        o.nthFrameLocation = ReadIntLine(f);
        o.nthFrameColor = ReadRgb(f);
    }
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    QVX_ProcessorLock hold(*p);
    p->SetAviOutput(avi);
    // The flag from the file is not stored as read: DvtOutputOfRecord settles it from the block id
    // and the edition.
    p->SetDvtOutput(DvtOutputOfRecord(id, dvt, m_edition));
    if (id == 1110) {
        p->SetCoordinateFileForAnalysis(forAnalysis);
        p->SetCoordinateFileKind(kind);  // 0 or 1; others are refused
    }
    // The last argument tells whether the nth-frame fields of o came from the file; for 1009 they
    // still hold their defaults.
    ApplyRecordingMarks(*p, o, id != 1009);
}

// ---- scale calibration -----------------------------------------------------------------------------------

void SettingsTextReader::ReadCalibSettings(std::FILE* f)
{
    // These four values come before the test for a processor, so the block is consumed even when
    // nothing is applied.
    const bool used = ReadPositiveIntLine(f);
    const int units = ReadIntLine(f);
    const int type = ReadIntLine(f);
    const QVX_Rgb color = ReadRgb(f);
    if (QVX_SourceProcessor* p = ApplyingProcessor()) {
        QVX_ProcessorLock hold(*p);
        // Cleared here and set again by UpdateSpeedThresholds, once a bar block that matches the
        // calibration type has been applied.
        p->SetCalibrationChanged(false);
        p->SetScaleCalibrationUsed(used);
        p->SetCalibrationUnits(units);  // 0 or 1
        p->SetCalibrationType(type);    // 0 to 2
        p->SetCalibrationBarColor(color.r, color.g, color.b);
    }
}

// Recomputes the scaled speed thresholds and then marks the calibration as changed. Both callers
// hold the processor's lock and call it after the new bar ends and lengths are stored, so that the
// thresholds are worked out from the new scale.
void SettingsTextReader::UpdateSpeedThresholds(QVX_SourceProcessor& p)
{
    p.UpdateScaledSpeedThresholds();
    p.SetCalibrationChanged(true);
}

void SettingsTextReader::ReadOneBarCalib(std::FILE* f)
{
    int e[4] = {};
    ReadFourIntsLine(f, e[0], e[1], e[2], e[3]);
    const double units = ReadDoubleLine(f);
    // Tested before the processor is asked for, so a check pass reports bad bar ends too. Neither
    // the ends nor the length of a refused bar is stored.
    if (!plausible::BarEnds(e[0], e[1], e[2], e[3])) {
        Refuse(1011, "bar ends");
        return;
    }
    if (QVX_SourceProcessor* p = ApplyingProcessor()) {
        QVX_ProcessorLock hold(*p);
        p->SetOneBarEnds(e[0], e[1], e[2], e[3]);
        p->SetOneBarLength(units);
        // Type 0 uses the single bar. With another type the bar is stored but the thresholds are
        // left alone. The type is the one in force at this moment, so a type that is read later
        // does not count here.
        if (p->GetCalibrationType() == 0)
            UpdateSpeedThresholds(*p);
    }
}

// Reads the horizontal bar with its length, then the vertical bar with its length. It works like
// ReadOneBarCalib, but for calibration type 1.
void SettingsTextReader::ReadTwoBarCalib(std::FILE* f)
{
    int h[4] = {}, v[4] = {};
    ReadFourIntsLine(f, h[0], h[1], h[2], h[3]);
    const double hu = ReadDoubleLine(f);
    ReadFourIntsLine(f, v[0], v[1], v[2], v[3]);
    const double vu = ReadDoubleLine(f);
    // Both bars are checked before either is stored: one bad bar refuses the whole block, so a new
    // horizontal scale is not paired with an old vertical one.
    if (!plausible::BarEnds(h[0], h[1], h[2], h[3]) || !plausible::BarEnds(v[0], v[1], v[2], v[3])) {
        Refuse(1012, "bar ends");
        return;
    }
    if (QVX_SourceProcessor* p = ApplyingProcessor()) {
        QVX_ProcessorLock hold(*p);
        p->SetHorizontalBarEnds(h[0], h[1], h[2], h[3]);
        p->SetHorizontalBarLength(hu);
        p->SetVerticalBarEnds(v[0], v[1], v[2], v[3]);
        p->SetVerticalBarLength(vu);
        if (p->GetCalibrationType() == 1)
            UpdateSpeedThresholds(*p);
    }
}

// ---- cameras, speed window, sync outputs, jitter ----------------------------------------------------------

void SettingsTextReader::ReadCamera(std::FILE* f, int id)
{
    QVX_StoredCameraSettings c;
    c.frameRate = ReadIntLine(f);
    c.frameWidth = ReadIntLine(f);
    c.frameHeight = ReadIntLine(f);
    c.gain = ReadIntLine(f);
    c.autoBrightness = ReadPositiveIntLine(f) ? 1 : 0;
    c.brightness = ReadIntLine(f);
    int red = 0, blue = 0;
    // Only 1079 carries the two white balance lines, and they stand before the shutter line.
    // Reading them for another id would take the shutter value as a colour gain.
    if (id == 1079) {
        red = ReadIntLine(f);
        blue = ReadIntLine(f);
    }
    c.shutter = ReadFloatLine(f);
    // A connected camera takes its settings when its capture starts, from the stored ones; the
    // stored settings are filled only for a source that keeps them.
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    QVX_ProcessorLock hold(*p);
    QVX_StoredCameraSettings old;
    // Fetches the present settings for two reasons: a false result shows that this source keeps
    // none, and the old white balance is needed for blocks that don't hold one.
    if (!p->GetStoredCameraSettings(old))
        return;
    // c replaces the stored settings as a whole, so the fields that the file lacks must be carried
    // over from old first.
    c.whiteBalanceRed = id == 1079 ? red : old.whiteBalanceRed;
    c.whiteBalanceBlue = id == 1079 ? blue : old.whiteBalanceBlue;
    p->SetStoredCameraSettings(c);
}

void SettingsTextReader::ReadSpeedWindow(std::FILE* f)
{
    const double seconds = ReadDoubleLine(f);
    if (checkPass)
        return;
    // The speed window is shared by the whole experiment: each source with a processor gets the
    // same value, under its own lock.
    for (int i = 0; i < sourceCount; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock hold(*p);
            p->SetSpeedWindow(seconds);  // refuses a window that is not above 0
        }
}

// Of the three lines only the middle one is used, and only by the photometry systems; the other
// two are read to stay in step with the file.
void SettingsTextReader::ReadSyncOutputs(std::FILE* f)
{
    (void)ReadIntLine(f);  // output sync pulse: always on
    const int n = ReadIntLine(f);
    (void)ReadIntLine(f);  // output record level: always on
    if (!m_edition.IsPhotometrySystem())
        return;
    if (QVX_SourceProcessor* p = ApplyingProcessor())
        p->SetNthFrameInterval(n);  // 0 to 10
}

void SettingsTextReader::ReadJitterDetection(std::FILE* f)
{
    const bool on = ReadPositiveIntLine(f);
    if (QVX_SourceProcessor* p = ApplyingProcessor())
        p->SetJitterDetection(on);
}

// ---- whole-body tracker ------------------------------------------------------------------------------------

void SettingsTextReader::ReadBodyTracker(std::FILE* f, int id)
{
    // Three layouts share this code. 1014 has no treatment line and only 1072 has a maximum area;
    // leaving out a line that is present, or reading one that is not, would shift all values after
    // it.
    const int background = ReadIntLine(f);
    const int threshold = ReadIntLine(f);
    const int treatment = id == 1014 ? -1 : ReadIntLine(f);
    const int detail = ReadIntLine(f);
    const int close = ReadIntLine(f);
    const int minArea = ReadIntLine(f);
    const int maxArea = id == 1072 ? ReadIntLine(f) : 0;
    bool motion = ReadIntLine(f) != 0;
    const bool useBackground = ReadPositiveIntLine(f);
    // The four declarators are initialised from left to right, so the colours are read in file
    // order. As arguments of a single call their order would not be fixed.
    const QVX_Rgb track = ReadRgb(f), cg = ReadRgb(f), contour = ReadRgb(f), fill = ReadRgb(f);
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    // In these editions the motion measure is switched on whatever a 1014 block says; for 1045 and
    // 1072 the file decides.
    if (id == 1014 && (m_edition.HasEditionFlagIOnly() || m_edition.IsPhotometrySystem()))
        motion = true;
    QVX_ProcessorLock hold(*p);
    // Background type 0 is accepted from each version, type 1 only from 1072. Another value keeps
    // the current type.
    if (background == 0 || (id == 1072 && background == 1))
        p->SetObjectBackgroundType(background);
    p->SetBodyThreshold(threshold);
    // 1045 knows treatments 0 to 2 and is filtered here, while a 1072 value goes to the setter
    // unfiltered. 1014 brings no treatment, so the current one stays.
    if (id == 1072 || (id == 1045 && treatment >= 0 && treatment <= 2))
        p->SetContourTreatment(treatment);  // 1072: 0 to 3
    p->SetBodyDetailFilter(detail);
    p->SetBodyCloseContourLevel(close);
    p->SetBodyMinArea(minArea);
    if (id == 1072)
        p->SetBodyMaxArea(maxArea);
    p->SetMotionMeasureOn(motion);
    p->SetBackgroundUse(useBackground ? 1 : 0);
    p->SetBodyTrackColor(track.r, track.g, track.b);
    p->RedrawTracks();  // the track drawn so far takes the new colour
    p->SetBodyCGColor(cg.r, cg.g, cg.b);
    p->SetBodyContourColor(contour.r, contour.g, contour.b);
    p->SetBodyFillContourColor(fill.r, fill.g, fill.b);
}

void SettingsTextReader::ReadBodyMmf(std::FILE* f)
{
    const bool cg = ReadPositiveIntLine(f);
    const bool motion = ReadPositiveIntLine(f);
    // Only the first source sends these values to the MMF. The test stands after both reads, so
    // the block of another source is still consumed.
    if (currentSource != 0)
        return;
    if (QVX_SourceProcessor* p = ApplyingProcessor()) {
        QVX_ProcessorLock hold(*p);
        p->SetBodyCGSentToMmf(cg);
        p->SetMotionMeasureSentToMmf(motion);
    }
}

// ---- LED tracker ---------------------------------------------------------------------------------------------

void SettingsTextReader::ReadLedGeneral(std::FILE* f, bool v2)
{
    const int n = ReadIntLine(f);
    const bool autoColors = ReadPositiveIntLine(f);
    const bool detail = ReadPositiveIntLine(f);
    const int minArea = ReadIntLine(f);
    // Only the newer version has a maximum area line, between the minimum area and the threshold.
    // For the older one the 0 is a filler and is not applied.
    const int maxArea = v2 ? ReadIntLine(f) : 0;
    const int threshold = ReadIntLine(f);
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    // The count is kept in the reader, not in the processor: 5 becomes 3 and -1 becomes 0. It is
    // set only if the block applies.
    ledCount = std::clamp(n, 0, kLeds);
    QVX_ProcessorLock hold(*p);
    p->SetAutoLedColors(autoColors);
    p->SetLedDetailFilterUsed(detail);
    p->SetLedMinArea(minArea);
    if (v2)
        p->SetLedMaxArea(maxArea);
    // The block holds one threshold for the tracker, so each LED gets the same one, including
    // those beyond ledCount.
    for (int i = 0; i < kLeds; ++i)
        p->SetLedThreshold(i, threshold);  // 0 to 255; others are refused
}

void SettingsTextReader::ReadLedSingle(std::FILE* f)
{
    // The count, the active flags, then five lists of colours of the count's length each. A
    // count above 3 is read in full, so the lists stay in step; only LEDs 0 to 2 take values.
    const int n = ReadCount(f);
    const std::vector<bool> active = ReadList<bool>(f, n, ReadFlag);
    std::array<std::vector<QVX_Rgb>, 5> colors;
    // The five lists follow each other in the file as target, track, centre-of-gravity, contour
    // and contour-fill colours; the indices 0 to 4 below rely on that order.
    for (auto& list : colors)
        list = ReadList<QVX_Rgb>(f, n, ReadRgb);
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    ledCount = std::min(n, kLeds);
    bool ledMode = false;
    {
        QVX_ProcessorLock hold(*p);
        for (int i = 0; i < ledCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            p->SetLedActive(i, active[k]);
            p->SetLedTargetColor(i, colors[0][k].r, colors[0][k].g, colors[0][k].b);
            p->SetLedTrackColor(i, colors[1][k].r, colors[1][k].g, colors[1][k].b);
            p->SetLedCGColor(i, colors[2][k].r, colors[2][k].g, colors[2][k].b);
            p->SetLedContourColor(i, colors[3][k].r, colors[3][k].g, colors[3][k].b);
            p->SetLedContourFillColor(i, colors[4][k].r, colors[4][k].g, colors[4][k].b);
        }
        // These steps need the values just set: the drawn track is renewed, the colour vectors and
        // the active count are brought up to date, and only then is the current frame tracked
        // again with them.
        p->RedrawTracks();
        p->UpdateLedColorVectors();
        p->CountActiveLeds();
        p->RetrackLedsOnCurrentFrame();
        // Read while the lock is held and used after it is released, because the reconstruction
        // step below is to start without the processor's lock.
        ledMode = p->GetTrackingMode() == 2;
    }
    if (ledMode)
        EnableReconstructionObjects(*p, ledCount, true);
}

void SettingsTextReader::ReadLedMmf(std::FILE* f)
{
    const int n = ReadCount(f);
    const std::vector<bool> flags = ReadList<bool>(f, n, ReadFlag);
    if (currentSource != 0)
        return;
    if (QVX_SourceProcessor* p = ApplyingProcessor()) {
        QVX_ProcessorLock hold(*p);
        // flags has n elements, and n may be smaller or larger than the number of LEDs, so the
        // loop must stop at the lesser of the two.
        for (int i = 0; i < std::min(n, kLeds); ++i)
            p->SetLedCGSentToMmf(i, flags[static_cast<std::size_t>(i)]);
    }
}

// ---- connections -----------------------------------------------------------------------------------------------

void SettingsTextReader::ReadConnection(std::FILE* f, int id)
{
    const bool leds = id == 1050 || id == 1053 || id == 1063;
    const bool hasIndex = id != 1049 && id != 1050;
    const bool hasName = id == 1062 || id == 1063;
    const int index = hasIndex ? ReadIntLine(f) : 0;
    bool indexRefused = false;
    // Checked before the edition and the processor, so that a check pass reports a bad number as
    // well. Reading goes on afterwards, because the remaining lines of the block must still be
    // consumed.
    if (!plausible::Index(index)) {
        Refuse(id, "connection number " + std::to_string(index));
        indexRefused = true;
    }
    const std::string name = hasName ? ReadNameLine(f) : std::string();
    const int e1 = ReadIntLine(f);
    const int e2 = ReadIntLine(f);
    const QVX_Rgb color = ReadRgb(f);
    if (!HasConnectionEditions())
        return;
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    const int count = leds ? kLeds : kMarkers;
    QVX_ProcessorLock hold(*p);
    CMrkConnect& list = leds ? p->GetLedConnections() : p->GetMarkerConnections();
    list.AddConnection();
    const int c = list.GetCount() - 1;
    // A refused number is replaced by the connection's own position: if two connections are in the
    // list already, the new one gets the number 2. Blocks without a number don't set one here.
    if (hasIndex)
        list.SetConnectionId(c, indexRefused ? c : index);
    // The name is taken only if the scene is to be applied too; the markers and the colour don't
    // depend on that.
    if (hasName && applyScene)
        list.SetConnectionName(c, name);
    // With 3 LEDs, element 3 of the file is stored as 2, and both 0 and 4 are stored as -1.
    list.SetConnectionMarker1(c, ElementFromFile(e1, count));
    list.SetConnectionMarker2(c, ElementFromFile(e2, count));
    list.SetConnectionColor(c, color.r, color.g, color.b);
}

// ---- colour-marker tracker -----------------------------------------------------------------------------------------

void SettingsTextReader::ReadMarkerGeneral(std::FILE* f, int id)
{
    const int n = ReadIntLine(f);
    const bool autoColors = ReadPositiveIntLine(f);
    // 1017 holds a flag, the others a level.
    const int detail = id == 1017 ? (ReadPositiveIntLine(f) ? 1 : 0) : ReadIntLine(f);
    // 1088 has no area lines, 1074 has both, and the other ids have the minimum only. The fillers
    // of 0 are kept from the setters by the same id tests further down.
    const int minArea = id != 1088 ? ReadIntLine(f) : 0;
    const int maxArea = id == 1074 ? ReadIntLine(f) : 0;
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    markerCount = std::clamp(n, 0, kMarkers);
    QVX_ProcessorLock hold(*p);
    p->SetAutoMarkerColors(autoColors);
    p->SetMarkerDetailFilter(detail);
    if (id != 1088)
        p->SetAllMarkersMinArea(minArea);
    if (id == 1074)
        p->SetAllMarkersMaxArea(maxArea);
}

void SettingsTextReader::ReadMarkerPerMarker(std::FILE* f, int id)
{
    // Values per marker: six for 1065 (hue, saturation and value, each followed by its tolerance),
    // two for 1089 (minimum and maximum area) and one for the other ids.
    const int per = id == 1065 ? 6 : id == 1089 ? 2 : 1;
    const int n = ReadCount(f);
    std::vector<int> v;
    // The values go into one flat list, marker after marker. The product is formed in long long,
    // so the loop bound can't overflow an int.
    for (long long i = 0; i < static_cast<long long>(n) * per && !std::feof(f); ++i)
        v.push_back(id == 1033 ? (ReadPositiveIntLine(f) ? 1 : 0) : ReadIntLine(f));
    // Fills up with zeros if the file ended early, so that each of the n markers has its full set
    // of values for the pointer arithmetic below.
    v.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(per));
    // Comes after the reading but before markerCount is set, so a block that does not apply leaves
    // the count alone too.
    if ((id == 1033 && currentSource != 0) || (id == 1065 && !HasConnectionEditions()))
        return;
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    markerCount = std::min(n, kMarkers);
    QVX_ProcessorLock hold(*p);
    for (int i = 0; i < markerCount; ++i) {
        // Start of marker i's values: for 1065, marker 2 begins at element 12, and its hue
        // tolerance is element 13.
        const int* m = v.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(per);
        switch (id) {
        case 1033: p->SetMarkerCGSentToMmf(i, m[0] != 0); break;
        case 1043: p->SetMarkerSensitivity(i, m[0]); break;
        case 1065:
            // Each setter refuses a value outside its range and keeps the old one.
            p->SetMarkerHue(i, m[0]);
            p->SetMarkerHueTolerance(i, m[1]);
            p->SetMarkerSaturation(i, m[2]);
            p->SetMarkerSaturationTolerance(i, m[3]);
            p->SetMarkerValue(i, m[4]);
            p->SetMarkerValueTolerance(i, m[5]);
            break;
        case 1089:
            p->SetMarkerMinArea(i, m[0]);
            p->SetMarkerMaxArea(i, m[1]);
            break;
        default: break;
        }
    }
    // These ids change what the tracker finds, so the current frame is tracked again. 1033 only
    // chooses what is sent out and needs no new tracking.
    if (id == 1043 || id == 1065 || id == 1089)
        p->RetrackMarkersOnCurrentFrame();
}

void SettingsTextReader::ReadMarkerSingle(std::FILE* f)
{
    // The count, then seven lists of the count's length: active, target colour, threshold,
    // track, centre-of-gravity, contour and contour-fill colours. Read in full whatever the
    // count, so that a count above 12 keeps the lists in step.
    const int n = ReadCount(f);
    // Read as numbers, and each value other than 0 counts as active further down. The LED lists
    // use ReadFlag instead.
    const std::vector<int> active = ReadList<int>(f, n, ReadInt);
    const std::vector<QVX_Rgb> target = ReadList<QVX_Rgb>(f, n, ReadRgb);
    const std::vector<int> threshold = ReadList<int>(f, n, ReadInt);
    std::array<std::vector<QVX_Rgb>, 4> colors;
    for (auto& list : colors)
        list = ReadList<QVX_Rgb>(f, n, ReadRgb);
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    markerCount = std::min(n, kMarkers);
    bool markerMode = false;
    {
        QVX_ProcessorLock hold(*p);
        for (int i = 0; i < markerCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // In the linked edition only the first five markers, 0 to 4, take the active flag from
            // the file. Where the flag is not taken, the marker keeps its state, but its colours
            // and threshold are still set.
            if (HasConnectionEditions() || (m_edition.IsOrbinLinked() && i <= 4))
                p->SetMarkerActive(i, active[k] != 0);
            p->SetMarkerTargetColor(i, target[k].r, target[k].g, target[k].b);
            p->SetMarkerThreshold(i, threshold[k]);  // 0 to 255
            p->SetMarkerTrackColor(i, colors[0][k].r, colors[0][k].g, colors[0][k].b);
            p->SetMarkerCGColor(i, colors[1][k].r, colors[1][k].g, colors[1][k].b);
            p->SetMarkerContourColor(i, colors[2][k].r, colors[2][k].g, colors[2][k].b);
            p->SetMarkerContourFillColor(i, colors[3][k].r, colors[3][k].g, colors[3][k].b);
        }
        p->RedrawTracks();
        // Runs over the full set of markers, not just the markerCount ones read from this block.
        // It stands before the retracking, which is to work with the renewed vectors.
        for (int i = 0; i < kMarkers; ++i)
            p->UpdateMarkerColorVector(i);
        p->CountActiveMarkers();
        p->RetrackMarkersOnCurrentFrame();
        // Tracking modes 3 and 4 both use colour markers; mode 2 is the one ReadLedSingle tests
        // for.
        markerMode = p->GetTrackingMode() == 3 || p->GetTrackingMode() == 4;
    }
    if (markerMode)
        EnableReconstructionObjects(*p, markerCount, false);
}

// Passes the number of LEDs or markers of the current source on to the 3D reconstruction. Both
// callers have released the processor's lock before. The target is chosen as in Read3DBlock, and
// without one nothing is done.
void SettingsTextReader::EnableReconstructionObjects(QVX_SourceProcessor& p, int count, bool leds)
{
    CMetr3D* m = m_3dTargetsSet ? m_metr : g_pMetr3D;
    if (!m)
        return;
    settings::EnableInReconstruction(*m, p, currentSource, count, leds);
}

// ---- visualisation ---------------------------------------------------------------------------------------------------

void SettingsTextReader::ReadTrackingVisualiz(std::FILE* f, int id)
{
    // The flags describe which optional lines an id has. 1091, 1095 and 1100 have the track points
    // line and the connections line, 1055 only the latter. The nose and tail lines belong to 1091,
    // and colouring by zone to 1100.
    const bool pointsLine = id == 1095 || id == 1100 || id == 1091;
    const bool connectionsLine = pointsLine || id == 1055;
    const bool noseTail = id == 1091;
    const bool byZone = id == 1100;
    const bool track = ReadPositiveIntLine(f);
    const bool whole = ReadPositiveIntLine(f);
    const int points = ReadIntLine(f);
    // The layout flag must stay on the left of &&: if it is false, the right side is not run and
    // no line is consumed. The same holds for the connections line and the zone line.
    const bool showPoints = pointsLine && ReadPositiveIntLine(f);
    const bool connections = connectionsLine && ReadPositiveIntLine(f);
    const bool cg = ReadPositiveIntLine(f);
    const int cgShape = ReadIntLine(f);
    const int cgSize = ReadIntLine(f);
    const bool avcg = ReadPositiveIntLine(f);
    const QVX_Rgb avcgColor = ReadRgb(f);
    const bool window = ReadPositiveIntLine(f);
    const QVX_Rgb windowColor = ReadRgb(f);
    // Values for ids without nose and tail lines; the setters are skipped for those ids, so the
    // current nose and tail display stays.
    bool nose = false, tail = false;
    QVX_Rgb noseColor, tailColor;
    int noseTailSize = 0;
    if (noseTail) {
        nose = ReadPositiveIntLine(f);
        noseColor = ReadRgb(f);
        tail = ReadPositiveIntLine(f);
        tailColor = ReadRgb(f);
        noseTailSize = ReadIntLine(f);
    }
    const bool contour = ReadPositiveIntLine(f);
    const bool fill = ReadPositiveIntLine(f);
    const bool fillAll = ReadPositiveIntLine(f);
    const QVX_Rgb fillAllColor = ReadRgb(f);
    const bool colorByZone = byZone && ReadPositiveIntLine(f);
    const float contourTransparency = ReadFloatLine(f);
    const float trackTransparency = ReadFloatLine(f);
    // Not in check passes: a refused file leaves the drawing as it was.
    QVX_SourceProcessor* p = ApplyingProcessor();
    if (!p)
        return;
    QVX_ProcessorLock hold(*p);
    p->SetTrackConnected(track);
    p->SetWholeTrackShown(whole);
    p->SetTrackPointCount(points);  // 1 or more
    // Options that the block does not contain are left as they are, instead of being switched off
    // by the false that stands for the missing line.
    if (pointsLine)
        p->SetTrackPointsShown(showPoints);
    if (connectionsLine)
        p->SetConnectionsShown(connections);
    p->SetCGShown(cg);
    p->SetCGShape(cgShape);  // 0 to 4
    p->SetCGSize(cgSize);
    p->SetAvCGShown(avcg);
    p->SetAvCGColor(avcgColor.r, avcgColor.g, avcgColor.b);
    p->SetTrackingWindowShown(window);
    p->SetTrackingWindowColor(windowColor.r, windowColor.g, windowColor.b);
    if (noseTail) {
        p->SetNoseShown(nose);
        p->SetNoseColor(noseColor.r, noseColor.g, noseColor.b);
        p->SetTailShown(tail);
        p->SetTailColor(tailColor.r, tailColor.g, tailColor.b);
        p->SetNoseTailPointSize(noseTailSize);
    }
    p->SetContourShown(contour);
    p->SetContourFilled(fill);
    p->SetAllContoursFilled(fillAll);
    p->SetFillAllContoursColor(fillAllColor.r, fillAllColor.g, fillAllColor.b);
    if (byZone)
        p->SetTrackColoredByZone(colorByZone);
    // The two transparencies are static settings shared by the views of all sources. If a file
    // holds this block for several sources, the last one applied decides.
    QVX_SourceProcessor::SetContourTransparencyOfAllViews(contourTransparency);
    QVX_SourceProcessor::SetTrackTransparencyOfAllViews(trackTransparency);
}

void SettingsTextReader::ReadPhotoVisualiz(std::FILE* f)
{
    (void)ReadIntLine(f);  // view number: the current source decides
    // Filled from the file in full before the edition is tested, so that systems without two or
    // three wavelengths skip the block cleanly.
    QVX_VisualizPhotoStruct v;
    v.showHeatMaps = ReadPositiveIntLine(f) ? 1 : 0;
    v.heatMapsSource = ReadIntLine(f);
    v.showBaseline = ReadPositiveIntLine(f) ? 1 : 0;
    v.brightnessCoef = ReadFloatLine(f);
    v.contrastCoef = ReadFloatLine(f);
    v.rawAutoY = ReadPositiveIntLine(f) ? 1 : 0;
    v.rawYMin = ReadFloatLine(f);
    v.rawYMax = ReadFloatLine(f);
    v.computedAutoY = ReadPositiveIntLine(f) ? 1 : 0;
    v.computedYMin = ReadFloatLine(f);
    v.computedYMax = ReadFloatLine(f);
    if (!(m_edition.IsThreeWavelengthPhotometry() || m_edition.IsTwoWavelengthPhotometry()))
        return;
    if (QVX_SourceProcessor* p = ApplyingProcessor())
        ApplyPhotoDisplay(*p, v);
}

// Reads one LED of the trigger box and hands it on as a 1106 record. It asks for no processor,
// since the LED does not belong to a video source; HandToOwner does the check pass test and also
// drops the record if there is no target.
void SettingsTextReader::ReadPhotoLedInfo(std::FILE* f)
{
    settings::Rec1106 r;
    r.ledNumber = ReadIntLine(f);
    r.ledName = ReadStringLine(f);  // not used
    r.ledCurrent = ReadDoubleLine(f);
    r.ledMaximumCurrent = ReadDoubleLine(f);  // not used: the box keeps its own
    // A number other than 0 counts as enabled, negative ones included, and is stored as 1.
    r.ledEnabled = ReadIntLine(f) != 0 ? 1 : 0;
    if (!(m_edition.IsThreeWavelengthPhotometry() || m_edition.IsTwoWavelengthPhotometry()))
        return;
    // The name is cut to 35 characters before the record is written.
    if (r.ledName.size() > 35)
        r.ledName.resize(35);
    // The trigger box's owner applies the current by the configuration and refuses one outside
    // 0 to the LED's maximum (settingstextreader_owners.cpp).
    settings::ByteWriter w;
    r.Write(w);
    HandToOwner(1106, w.Take());
}
