// The rules of the Source pane that need no window: the item ids, which categories a slot gets
// in an edition, the LED channel and current limits of the photometry views, number texts in
// the "C" locale, the calibration-bar geometry of the bar adjustment, and the checks a video
// file must pass before a view keeps it. The window classes (propwndrec.h) apply them to the
// grid; tests check them directly. Pure functions, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/windef.h"
#include "vantor3/core/edition.h"

namespace propsource {

// ---- item ids ---------------------------------------------------------------------------------
// 512-538 source (camera, device, file), 600-614 DVR, 650-653 sync outputs, 700-716 calibration.
// 512 is the camera or the device category, 530/531 the file or the photometry file category:
// the categories never coexist.
enum ItemId : UINT {
    kCameraCategory = 512,
    kShutter = 513,
    kGain = 514,
    kAutoBrightness = 515,
    kBrightness = 516,
    kWhiteBalanceRed = 517,
    kWhiteBalanceBlue = 518,
    kLedCurrent = 519,
    kLedSchedule = 520,
    kLedStartStop = 521,
    kLedTimeOn = 522,
    kLedTimeOff = 523,
    kDeviceShutter = 524,
    kFileCategory = 530,
    kFileName = 531,
    kFileBrightness = 533,
    kFileContrast = 534,
    kFileLedCurrent = 535,
    kFileLedSchedule = 536,
    kFileLedTimeOn = 537,
    kFileLedTimeOff = 538,
    kDvrCategory = 600,
    kDvrOutput = 601,
    kAviFile = 602,
    kDvtFile = 603,
    kTrackingCoords = 604,
    kCoordFileType = 605,
    kFileNameGroup = 606,
    kFileNameInVideo = 607,
    kFileNameLocation = 608,
    kTimecodeGroup = 609,
    kTimecodeInVideo = 610,
    kTimecodeLocation = 611,
    kTimecodeFormat = 612,
    kFrameNumber = 613,
    kResultsInImage = 614,
    kSyncCategory = 650,
    kPulseEveryNth = 651,
    kNthFrameInVideo = 652,
    kNthFrameLocation = 653,
    kCalibCategory = 700,
    kUseCalibration = 701,
    kCalibUnits = 702,
    kCalibType = 703,
    kCalibColor = 704,
    kGlobalFactor = 705,
    kOneBarReference = 706,
    kOneBarPixels = 707,
    kOneBarActual = 708,
    kHorizontalFactor = 709,
    kHorizontalReference = 710,
    kHorizontalPixels = 711,
    kHorizontalActual = 712,
    kVerticalFactor = 713,
    kVerticalReference = 714,
    kVerticalPixels = 715,
    kVerticalActual = 716,
};

// Overlay settings-store records the pane rewrites after a change.
enum StoreRecord : std::uint16_t {
    kRecFileImage = 10008,
    kRecCalibration = 10010,
    kRecOneBar = 10011,
    kRecTwoBars = 10012,
    kRecSyncInterval = 10041,
    kRecCamera1 = 10079,
    kRecCamera2 = 10081,
    kRecLedCurrent = 10106,
    kRecDvr = 10111,
    kRecLedSchedule = 10113,
};

// The "Copy Settings to All Sources" command and its menu.
constexpr UINT ID_COPY_SETTINGS_TO_ALL_SOURCES = 33143;
constexpr UINT IDR_SOURCE_PANE_MENU = 326;

// ---- categories per slot ------------------------------------------------------------------------
enum class SourcePaneCategory {
    Camera,
    PhotometryDevice,
    File,
    PhotometryFile,
    RecorderDvr,
    PhotometryDvr,
    Calibration,
    SyncOutputs,
};

// What the build needs to know of the slot.
struct SourceSlotFacts {
    bool sourceExists = false;
    bool behavioural = false;   // the source exists and its processor has view type 1
    bool photometry = false;    // wavelength edition and the processor has view type 2
    int sourceType = -1;        // -1 none, 0 file, 1 camera
    bool knownCamera = false;   // the slot's camera is a known model
    bool virtualGrasshopper3 = false;
};

bool IsWavelengthEdition(const CVantorEdition& e);
// The categories of a build, in grid order (camera or device, file, sync outputs, DVR,
// calibration). A photometry category appears even for a slot without LED channel: its
// builder adds nothing then.
std::vector<SourcePaneCategory> PlanSourcePaneCategories(const CVantorEdition& e, const SourceSlotFacts& slot);
// "A camera with items": the camera rows exist for this slot's build.
bool HasCameraItems(const CVantorEdition& e, const SourceSlotFacts& slot);
// The recording-system editions: flag D or J, or the Orbin-linked one.
bool IsRecordingSystemEdition(const CVantorEdition& e);
// Editions whose changes are written back into the current overlay's settings store.
bool IsOverlayStoreEdition(const CVantorEdition& e);

// ---- photometry LEDs ----------------------------------------------------------------------------
// The LED channel of a view: 0 for the 465 nm view, 1 for 410 nm, 2 for 560 nm, -1 otherwise.
int LedChannelOfView(int view);
// The fixed wavelength text of a channel ("465", "410", "560"); empty for -1.
const char* DefaultWavelengthText(int channel);
// The maximum current of a channel when the trigger box is closed: in the device category
// 300 / 1000 / 500 mA, in the photometry file category 300 / 500 / 500 mA.
double DefaultDeviceMaxCurrent(int channel);
double DefaultFileMaxCurrent(int channel);
// The current the photometry file category shows with the box closed: 150 / 250 / 250 mA.
double DefaultFileCurrent(int channel);
// "Amplitude of current for <wl>nm LED (range: 0 - <max> mA)".
std::string LedCurrentDescription(const std::string& wavelength, double maximum);
// A typed current, limited to what the module allows (0 to maximum); a schedule time limited
// to 0.1 to 9999.9 s.
double ClampLedCurrent(double mA, double maximum);
float ClampLedTime(double seconds);

// ---- numbers as text ------------------------------------------------------------------------------
// printf-style formatting of one number in the "C" locale ("%.1f", "%d", "%.5f cm/pixel").
std::string FormatNumber(const char* format, double value);
std::string FormatInt(const char* format, int value);
// Decimal text as the pane reads it: leading blanks skipped, then the longest number at the
// start; text that does not begin with a number gives 0.
double LeadingNumber(const std::string& text);

// ---- calibration bars ----------------------------------------------------------------------------
// The ends of a bar in frame pixels: x1, y1, x2, y2.
using BarEnds = std::array<int, 4>;
enum class BarKind { One, Horizontal, Vertical };
enum class BarPart { None, First, Second, Whole };

// Units per pixel of a bar (length in units over its length in pixels); 0 without a length.
double BarUnitsPerPixel(const BarEnds& ends, double units);
// The bar's length in pixels, truncated.
int BarPixelLength(const BarEnds& ends);
// Distance from the line through the ends at most 4 pixels and the projection within the bar.
bool IsNearBarLine(int x, int y, const BarEnds& ends);
// The part a press at (x, y) grabs: within 4 pixels of the first end in both directions, else
// of the second end, else the whole bar when near its line.
BarPart PickBarPart(int x, int y, const BarEnds& ends);
// One drag step to (x, y) from the last point: an end moves to the point (the horizontal bar
// changes only x, the vertical bar only y); the whole bar moves by the offset, limited so that
// both ends stay inside the frame.
BarEnds DragBar(const BarEnds& ends, BarKind kind, BarPart part, int x, int y, int lastX, int lastY,
                int frameWidth, int frameHeight);
// A point of the view window (client pixels) in frame pixels, through the video rectangle of
// the view: the point is clamped into the rectangle and scaled by frame size over rectangle
// size. False for an empty rectangle or frame.
struct VideoRect {
    int left = 0, top = 0, width = 0, height = 0;
};
bool ClientToFramePoint(const VideoRect& rect, int frameWidth, int frameHeight, int cx, int cy, int* fx, int* fy);

// ---- video files -------------------------------------------------------------------------------
// One view's loaded file, as the checks see it.
struct VideoFileFacts {
    int view = -1;
    bool loaded = false;
    bool systemGenerated = false;
    double frameRate = 0.0;
    int width = 0;
    int height = 0;
    std::string path;
};

enum class FileCheck {
    Accepted,
    MixedOwnWithForeign,   // C814: own file while a foreign file is open elsewhere
    MixedForeignWithOwn,   // C815
    DifferentFrameRate,    // C956
    SameFileTwice,         // C957
    WidthNotMultipleOf16,  // C977: the file is closed, no log line, button 2 unchanged
    DifferentResolution,   // C974
};
// The checks against the other views' loaded files (in view order), the first failure wins.
FileCheck CheckFileAgainstOpenFiles(const VideoFileFacts& file, const std::vector<VideoFileFacts>& others);
// The message box text of a refusal (empty for Accepted).
std::string FileCheckMessage(FileCheck check);
// The title of the refusal's box; empty for the application's display name.
std::string FileCheckTitle(FileCheck check);

enum class ExperimentFileCheck {
    Accepted,
    FrameSizeDiffers,        // C802
    FrameRateDiffers,        // C803
    BackgroundSizeDiffers,   // the master overlay's background image
};
struct ExperimentFrameFacts {
    bool hasRecordedSessions = false;
    bool hasNoSessions = false;
    int width = 0, height = 0, frameRate = 0;
    // Whole-body tracking with a background image whose tracker is set up.
    bool checksBackground = false;
    int backgroundWidth = 0, backgroundHeight = 0;
};
ExperimentFileCheck CheckFileAgainstExperimentFrame(const VideoFileFacts& file, const ExperimentFrameFacts& experiment);

// Message texts of the video-file checks.
extern const char* const kMsgSelectExperiment;
extern const char* const kMsgOldFormatExperiment;
extern const char* const kMsgSwitchToAddSessions;
extern const char* const kMsgCannotReadFile;
extern const char* const kMsgBackgroundSize;
extern const char* const kMsgCloseOnlyInAddMode;
extern const char* const kVideoFileFilter;
std::string FormatC814Resolution(int width, int height);
std::string FormatC802Message();
std::string FormatC803Message(int fileRate, int experimentRate);

} // namespace propsource
