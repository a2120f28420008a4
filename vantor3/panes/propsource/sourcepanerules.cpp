/*
 * Decides what a video source pane shows and accepts: its categories, LED limits, calibration bar
 * geometry and whether a video file may be opened. The functions work on the facts passed in and
 * hand back values or message text, leaving the display to the caller. Apart from one cached "C"
 * locale they keep no state of their own. A mouse position goes through ClientToFramePoint to
 * frame pixels, then PickBarPart finds what was hit and DragBar gives the moved bar. A file check
 * gives an enum value first, and separate functions supply the wording.
 */
#include "vantor3/panes/propsource/sourcepanerules.h"

#include "vantor3/processing/sourceglobals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace propsource {

// ---- categories ------------------------------------------------------------------------------------

bool IsWavelengthEdition(const CVantorEdition& e)
{
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

bool IsRecordingSystemEdition(const CVantorEdition& e) { return e.HasEditionFlagDOrJ() || e.IsOrbinLinked(); }

bool IsOverlayStoreEdition(const CVantorEdition& e) { return e.IsPhotometrySystem() || e.HasEditionFlagIOnly(); }

bool HasCameraItems(const CVantorEdition& e, const SourceSlotFacts& slot)
{
    // Orbin-linked editions get camera items whatever the slot holds; the tests below depend on a
    // camera in the slot.
    if (e.IsOrbinLinked())
        return true;
    // The 3D and recording-system editions run their own behaviour cameras (no trigger box):
    // their user sets them up here.
    if (e.TakesBehaviourCameras())
        return slot.knownCamera;
    return e.IsPhotometrySystem() && (slot.knownCamera || slot.virtualGrasshopper3);
}

// Builds the list in three steps, camera or device, then file, then outputs, so the push order is
// the order in the result. In a wavelength edition the slot's role picks the category, and
// behavioural wins if both roles are set. A slot there with neither role gets no camera, device or
// file category.
std::vector<SourcePaneCategory> PlanSourcePaneCategories(const CVantorEdition& e, const SourceSlotFacts& slot)
{
    using C = SourcePaneCategory;
    std::vector<C> plan;
    const bool wavelength = IsWavelengthEdition(e);

    // Camera or device.
    if (e.IsOrbinLinked()) {
        plan.push_back(C::Camera);
    } else if (e.IsPhotometrySystem()) {
        if (slot.knownCamera) {
            if (!wavelength)
                plan.push_back(C::Camera);
            else if (slot.behavioural)
                plan.push_back(C::Camera);
            else if (slot.photometry)
                plan.push_back(C::PhotometryDevice);
        } else if (slot.virtualGrasshopper3) {
            if (!wavelength)
                plan.push_back(C::Camera);
            else if (slot.photometry)
                plan.push_back(C::PhotometryDevice);
        }
    } else if (e.TakesBehaviourCameras() && slot.knownCamera) {
        plan.push_back(C::Camera);
    }

    // File.
    if (wavelength) {
        if (slot.behavioural)
            plan.push_back(C::File);
        else if (slot.photometry)
            plan.push_back(C::PhotometryFile);
    } else {
        plan.push_back(C::File);
    }

    // Outputs.
    if (IsRecordingSystemEdition(e)) {
        plan.push_back(C::RecorderDvr);
        plan.push_back(C::Calibration);
    } else if (e.IsTriggerBoxPhotometry()) {
        // A trigger box edition shows outputs only for an existing behavioural source, and
        // SyncOutputs also needs source type 1. A photometry source gets none here, unlike in the
        // wavelength branch below, where it still gets PhotometryDvr.
        if (slot.sourceExists && slot.behavioural) {
            if (slot.sourceType == 1)
                plan.push_back(C::SyncOutputs);
            plan.push_back(C::PhotometryDvr);
            plan.push_back(C::Calibration);
        }
    } else if (wavelength && slot.sourceExists) {
        if (slot.behavioural) {
            plan.push_back(C::PhotometryDvr);
            plan.push_back(C::Calibration);
        } else if (slot.photometry) {
            plan.push_back(C::PhotometryDvr);
        }
    }
    return plan;
}

// ---- LEDs --------------------------------------------------------------------------------------------

int LedChannelOfView(int view)
{
    // Rejected first so that a negative view can't match a view index that is itself negative.
    if (view < 0)
        return -1;
    if (view == View465Index())
        return 0;
    if (view == View410Index())
        return 1;
    if (view == View560Index())
        return 2;
    return -1;
}

const char* DefaultWavelengthText(int channel)
{
    switch (channel) {
    case 0: return "465";
    case 1: return "410";
    case 2: return "560";
    default: return "";
    }
}

// Maximum in mA for a live device. It differs from the file maximum only on channel 1, 1000
// against 500. A channel outside 0 to 2 gives 0, which ClampLedCurrent turns into a range of just
// 0.
double DefaultDeviceMaxCurrent(int channel)
{
    static constexpr double kMax[3] = {300.0, 1000.0, 500.0};
    return channel >= 0 && channel < 3 ? kMax[channel] : 0.0;
}

double DefaultFileMaxCurrent(int channel)
{
    static constexpr double kMax[3] = {300.0, 500.0, 500.0};
    return channel >= 0 && channel < 3 ? kMax[channel] : 0.0;
}

// Each value is half the file maximum of the same channel, for example 150 of 300 on channel 0, so
// a changed maximum calls for a look here too.
double DefaultFileCurrent(int channel)
{
    static constexpr double kCurrent[3] = {150.0, 250.0, 250.0};
    return channel >= 0 && channel < 3 ? kCurrent[channel] : 0.0;
}

std::string LedCurrentDescription(const std::string& wavelength, double maximum)
{
    return "Amplitude of current for " + wavelength + "nm LED (range: 0 - " + FormatNumber("%.0f", maximum) + " mA)";
}

double ClampLedCurrent(double mA, double maximum)
{
    // Infinity also ends up at 0, not at the maximum, so a bad value never drives the LED at full
    // current.
    if (!std::isfinite(mA) || mA < 0.0)
        return 0.0;
    // The inner max treats a negative maximum as 0, so the result can't drop below 0.
    return std::min(mA, std::max(0.0, maximum));
}

float ClampLedTime(double seconds)
{
    // NaN must be caught before the clamp, which would pass it through. Infinity gives the
    // shortest time, 0.1, not the longest.
    if (!std::isfinite(seconds))
        return 0.1f;
    return static_cast<float>(std::clamp(seconds, 0.1, 9999.9));
}

// ---- numbers -----------------------------------------------------------------------------------------

namespace {

locale_t CLocale()
{
    // Created once on first use and kept for the life of the process, so callers must not free it.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Formats under the "C" locale on this thread only, whatever the process locale.
template <class T>
std::string FormatC(const char* format, T value)
{
    // uselocale changes only the calling thread and returns the previous locale, which has to be
    // put back before returning. Without the switch, a process locale with a decimal comma would
    // print 0.5 as "0,5". Output beyond 127 characters is cut.
    locale_t old = uselocale(CLocale());
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    uselocale(old);
    return text;
}

} // namespace

// The format must take exactly one double here, and exactly one int in FormatInt, because the
// value goes straight to snprintf.
std::string FormatNumber(const char* format, double value) { return FormatC(format, value); }
std::string FormatInt(const char* format, int value) { return FormatC(format, value); }

// Reads the number at the start of the text and ignores what follows, so " +12.5 mA" gives 12.5.
// Empty, non-numeric, out-of-range or infinite input gives 0, which a caller can't tell from a
// typed 0.
double LeadingNumber(const std::string& text)
{
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    // from_chars accepts a minus sign but no leading plus, so the plus is skipped by hand.
    if (b < e && *b == '+')
        ++b;
    double v = 0.0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0.0;
    return v;
}

// ---- calibration bars -----------------------------------------------------------------------------

namespace {

// Ends are stored as x, y of the first end, then x, y of the second.
double BarPixels(const BarEnds& e)
{
    const double dx = static_cast<double>(e[2]) - e[0], dy = static_cast<double>(e[3]) - e[1];
    return std::sqrt(dx * dx + dy * dy);
}

// Grab distance in pixels, inclusive: a point 4 away hits, one 5 away misses.
constexpr int kGrab = 4;

} // namespace

// Scale of the calibration bar. A bar from (0,0) to (30,40) is 50 pixels long, so 10 units give
// 0.2 per pixel. A zero-length bar or a length that isn't positive gives 0, meaning no scale.
double BarUnitsPerPixel(const BarEnds& ends, double units)
{
    const double pixels = BarPixels(ends);
    return pixels > 0.0 && units > 0.0 ? units / pixels : 0.0;
}

// Drops the fraction instead of rounding, so a length of 7.9 gives 7.
int BarPixelLength(const BarEnds& ends) { return static_cast<int>(BarPixels(ends)); }

bool IsNearBarLine(int x, int y, const BarEnds& ends)
{
    const double dx = static_cast<double>(ends[2]) - ends[0], dy = static_cast<double>(ends[3]) - ends[1];
    const double length = std::sqrt(dx * dx + dy * dy);
    // Guards the divisions below; a bar with both ends on one point has no line to be near.
    if (!(length > 0.0))
        return false;
    const double px = static_cast<double>(x) - ends[0], py = static_cast<double>(y) - ends[1];
    // The dot product gives the distance along the bar from its first end, the cross product the
    // distance away from it. For a bar from (0,0) to (100,0), the point (30,3) has along 30 and
    // across 3 and hits; (103,0) lies past the end and misses.
    const double along = (px * dx + py * dy) / length;
    const double across = std::fabs(px * dy - py * dx) / length;
    return across <= kGrab && along >= 0.0 && along <= length;
}

BarPart PickBarPart(int x, int y, const BarEnds& ends)
{
    // Ends are tested before the line because their grab squares overlap it; the other order would
    // make an end on the line drag the whole bar. Where both squares overlap, the first end wins.
    if (std::abs(x - ends[0]) <= kGrab && std::abs(y - ends[1]) <= kGrab)
        return BarPart::First;
    if (std::abs(x - ends[2]) <= kGrab && std::abs(y - ends[3]) <= kGrab)
        return BarPart::Second;
    if (IsNearBarLine(x, y, ends))
        return BarPart::Whole;
    return BarPart::None;
}

BarEnds DragBar(const BarEnds& ends, BarKind kind, BarPart part, int x, int y, int lastX, int lastY,
                int frameWidth, int frameHeight)
{
    BarEnds r = ends;
    // i is the index of the end's x, 0 or 2, with y right after it. A horizontal bar keeps its y
    // and a vertical one its x, so it stays straight. The end jumps to the given point, which
    // isn't limited to the frame here.
    auto moveEnd = [&](int i) {
        if (kind != BarKind::Vertical)
            r[i] = x;
        if (kind != BarKind::Horizontal)
            r[i + 1] = y;
    };
    switch (part) {
    case BarPart::First: moveEnd(0); break;
    case BarPart::Second: moveEnd(2); break;
    case BarPart::Whole: {
        const int maxX = std::max(0, frameWidth - 1), maxY = std::max(0, frameHeight - 1);
        // The offset that keeps both ends inside 0..max in each direction.
        int ox = x - lastX, oy = y - lastY;
        // Min and max make this work whichever end is further left. With ends at x 10 and 50 in a
        // 640 wide frame, the offset is held to -10 to 589, so the bar stops at the edge and keeps
        // its length.
        ox = std::clamp(ox, -std::min(r[0], r[2]), maxX - std::max(r[0], r[2]));
        oy = std::clamp(oy, -std::min(r[1], r[3]), maxY - std::max(r[1], r[3]));
        r[0] += ox;
        r[2] += ox;
        r[1] += oy;
        r[3] += oy;
        break;
    }
    case BarPart::None: break;
    }
    return r;
}

bool ClientToFramePoint(const VideoRect& rect, int frameWidth, int frameHeight, int cx, int cy, int* fx, int* fy)
{
    // Returns false before fx and fy are written, so callers must check the result before using
    // them.
    if (rect.width <= 0 || rect.height <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return false;
    // A pointer outside the picture is pulled to its nearest edge pixel, so a drag that leaves the
    // picture still yields a point. With a 400 wide picture at left 100 and an 800 wide frame, cx
    // 299 becomes 199 * 800 / 400 = 398. The product is formed in long long so it can't overflow
    // int.
    cx = std::clamp(cx, rect.left, rect.left + rect.width - 1);
    cy = std::clamp(cy, rect.top, rect.top + rect.height - 1);
    *fx = static_cast<int>(static_cast<long long>(cx - rect.left) * frameWidth / rect.width);
    *fy = static_cast<int>(static_cast<long long>(cy - rect.top) * frameHeight / rect.height);
    return *fx >= 0 && *fx < frameWidth && *fy >= 0 && *fy < frameHeight;
}

// ---- video files ------------------------------------------------------------------------------------

namespace {

// A rate of 0 or less counts as unknown and never differs. The tolerance absorbs rounding noise
// but still separates 29.97 from 30.
bool RatesDiffer(double a, double b) { return a > 0.0 && b > 0.0 && std::fabs(a - b) > 1e-3; }

} // namespace

FileCheck CheckFileAgainstOpenFiles(const VideoFileFacts& file, const std::vector<VideoFileFacts>& others)
{
    // Mixing is checked against all open files before anything else, so it is reported even when
    // an earlier entry would fail another test. An entry for the file's own view is left out of
    // the comparison.
    for (const VideoFileFacts& o : others)
        if (o.loaded && o.view != file.view && o.systemGenerated != file.systemGenerated)
            return file.systemGenerated ? FileCheck::MixedOwnWithForeign : FileCheck::MixedForeignWithOwn;
    // Applies only to files not generated by the system: a width of 800 passes, 1000 leaves 8 and
    // fails.
    const bool widthOff = !file.systemGenerated && file.width % 16 != 0;
    for (const VideoFileFacts& o : others) {
        if (!o.loaded || o.view == file.view)
            continue;
        // The order sets which problem is reported when several apply: rate, same path, width,
        // then resolution, for one open file at a time.
        if (RatesDiffer(file.frameRate, o.frameRate))
            return FileCheck::DifferentFrameRate;
        if (file.path == o.path)
            return FileCheck::SameFileTwice;
        if (widthOff)
            return FileCheck::WidthNotMultipleOf16;
        if (file.width != o.width || file.height != o.height)
            return FileCheck::DifferentResolution;
    }
    // Catches a bad width when no other view has a file loaded, since the loop then never tests
    // it.
    return widthOff ? FileCheck::WidthNotMultipleOf16 : FileCheck::Accepted;
}

std::string FileCheckMessage(FileCheck check)
{
    switch (check) {
    case FileCheck::Accepted: return {};
    case FileCheck::MixedOwnWithForeign:
        return "C814 Cannot open TaviscanVantor-generated video file together with non-TaviscanVantor video.";
    case FileCheck::MixedForeignWithOwn:
        return "C815 Cannot open non-TaviscanVantor video file together with TaviscanVantor-generated video.";
    case FileCheck::DifferentFrameRate:
        return "C956 Files opened have different frame rate. Record, Play, Pause and Stop will be disabled.";
    case FileCheck::SameFileTwice: return "C957 Can not open the same file twice.";
    case FileCheck::WidthNotMultipleOf16:
        return "C977 Video frame width must be a multiple of 16. Record, Play, Pause and Stop will be disabled.";
    case FileCheck::DifferentResolution:
        return "C974 Files opened have different frame resolution. Record, Play, Pause and Stop will be disabled.";
    }
    return {};
}

// Only the two mixing messages carry a title; the others get an empty one.
std::string FileCheckTitle(FileCheck check)
{
    return check == FileCheck::MixedOwnWithForeign || check == FileCheck::MixedForeignWithOwn ? "TaviscanVantor" : "";
}

ExperimentFileCheck CheckFileAgainstExperimentFrame(const VideoFileFacts& file, const ExperimentFrameFacts& x)
{
    // Recorded sessions fix both frame size and rate. The background size counts only when there
    // are no sessions and the check is asked for; otherwise any file is accepted.
    if (x.hasRecordedSessions) {
        if (file.width != x.width || file.height != x.height)
            return ExperimentFileCheck::FrameSizeDiffers;
        // The file's rate is rounded to a whole number first, so 29.97 matches an experiment at
        // 30.
        if (static_cast<int>(std::lround(file.frameRate)) != x.frameRate)
            return ExperimentFileCheck::FrameRateDiffers;
    } else if (x.hasNoSessions && x.checksBackground) {
        if (file.width != x.backgroundWidth || file.height != x.backgroundHeight)
            return ExperimentFileCheck::BackgroundSizeDiffers;
    }
    return ExperimentFileCheck::Accepted;
}

const char* const kMsgSelectExperiment = "To open video file please select an experiment and switch to\nAdd New Sessions mode.";
const char* const kMsgOldFormatExperiment = "Cannot add photometry to an old format experiment.\nPlease create a new experiment.";
const char* const kMsgSwitchToAddSessions = "To open video file please switch to Add New Sessions mode.";
const char* const kMsgCannotReadFile = "Cannot read selected file.\nPlease contact Norvek technical support.";
const char* const kMsgBackgroundSize =
    "Cannot load this video file. The Master overlay of this experiment has background image defined, and its frame "
    "parameters don't match frame size for this video file.";
const char* const kMsgCloseOnlyInAddMode = "Video files can only be closed manually in \"Add New Sessions\" mode";
const char* const kVideoFileFilter =
    "All Video (*.avi;*.mpg;*.mp4;*.wmv;*.mpeg;)|*.avi;*.mpg;*.mp4;*.wmv;*.mpeg;|";

// Shares the code C814 with a mixing message in FileCheckMessage, so the code alone doesn't tell
// which check failed.
std::string FormatC814Resolution(int width, int height)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "C814 Only resolution 800x600 is supported in Norvek Photometry system. This file has resolution "
                  "%dx%d and thus cannot be opened in as Photometry Video.",
                  width, height);
    return text;
}

std::string FormatC802Message()
{
    return "C802 Cannot load this video file, since its frame parameters don't match frame size for the selected "
           "experiment.";
}

std::string FormatC803Message(int fileRate, int experimentRate)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "C803 Cannot load this video file, since its frame rate (%d fps) doesn't match frame rate for the "
                  "selected experiment (%d fps).",
                  fileRate, experimentRate);
    return text;
}

} // namespace propsource
