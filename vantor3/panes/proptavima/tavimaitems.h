// The 3D Properties pane's items without the grid: their numbers, the calibration patterns of
// "Grid in Use", the tolerance ranges that follow the pattern, the rules that decide which rows
// are shown, the marker entries of the connection rows, the connection-name check, the refusals
// of the offline reconstruction and the four file dialogs. The window (propwndtavima) applies
// them to its grid; everything here is plain data and pure functions, tested without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/prompts.h"

class CMrkConnect;
class CTavima;

namespace tavima {

// Item numbers: the low half of every item id (MakePackedId16x16). The camera side rows carry
// the source in the high half, the connection rows the connection's list position.
enum ItemNumber : std::uint32_t {
    kCalibrationCategory = 1500,
    kCalibrationType = 1501,
    kCalibrationTypeText = 1502,
    kGridInUse = 1503,
    kQualityPrompts = 1504,
    kLoadNcf = 1505,
    kSaveNcf = 1506,
    kCalibrationStart = 1507,
    kCalibrationStatus = 1508,
    kReferenceGroup = 1509,
    kReferenceDelay = 1510,
    kGridVertical = 1511,
    kReferenceSwitch = 1512,
    kReferenceMaxTrials = 1513,
    kReferenceNextPair = 1514,
    kCameraGroup = 1515,
    kSnapshotInterval = 1516,
    kSnapshotsRequired = 1517,
    kPairwiseCalibration = 1518,
    kPairwiseSwitch = 1519,
    kPairwiseMaxTrials = 1520,
    kPairwiseNextPair = 1521,
    kCameraSideGroup = 1522,
    kCameraSide = 1523,
    kSettingsCategory = 1524,
    kReconstructionGroup = 1525,
    kDataSource2D = 1526,
    kUsePairwise = 1528,
    kTolerance = 1529,
    kPairwiseTolerance = 1530,
    kReconstructionStart = 1531,
    kLoadDv3 = 1532,
    kRecordDv3 = 1533,
    kReconstructionStatus = 1534,
    kVisualizationGroup = 1535,
    kTrajectory = 1536,
    kPointRadius = 1537,
    kConnectionWidth = 1538,
    kConnectionsGroup = 1539,
    kConnectMarkers = 1540,
    kAddRemoveConnection = 1541,
    kConnectionName = 1542,
    kConnectionColor = 1543,
    kConnectionMarker1 = 1544,
    kConnectionMarker2 = 1545,
};

// The message boxes' texts (their title is the application's display name).
inline constexpr const char* kBlankNameText = "Connection name can not be blank.";
inline constexpr const char* kDuplicateNameText = "Connection name must be unique.";
inline constexpr const char* kNothingToSaveText = "System is uncalibrated. No calibration data to save.";
inline constexpr const char* kFilesNotOpenText =
    "Not all active video sources have files opened. Cannot start reconstruction.";
inline constexpr const char* kNotCalibratedText = "Calibration data are not available. Cannot start reconstruction.";
inline constexpr const char* kTrackingDataText = "Not all tracking data are available. Cannot start reconstruction.";
inline constexpr const char* kFewerCamerasCode = "C988";
inline constexpr const char* kFewerCamerasText =
    "Cannot apply calibration: Number of cameras in the calibration file is less than number of active cameras. "
    "Please try different calibration file or deactivate cameras.";

// Longest connection name; typing beyond it is cut with a beep.
inline constexpr int kMaxConnectionName = 50;
// Marker entries of the connection rows: "N/A" then "Mrk 1" .. "Mrk 12".
inline constexpr int kMarkerEntries = 12;

// ---- calibration patterns ("Grid in Use") ----
inline constexpr int kPatternCount = 7;
struct CalibrationPattern {
    const char* text;  // the entry text
    float squareSize;  // mm; every pattern has 7 x 4 inner corners
};
extern const CalibrationPattern kPatterns[kPatternCount];

// The list position (0 to 6) of an entry text, -1 when none matches.
int PatternPositionOfText(const std::string& text);
// Sets the engine's pattern to list position 0 to 6 (7 x 4 inner corners and the square size);
// false, and nothing changed, for another position.
bool ApplyCalibrationPattern(CTavima& engine, int position);
// The entry (data value 1 to 7) that shows a square size in mm.
int PatternEntryForSquareSize(float squareSize);
// True when the engine's board is one of the listed patterns' 7 x 4 inner corners.
bool HasListedCornerCount(const CTavima& engine);
// The entry (1 to 7) that is the engine's board, 0 when none is: another corner count, or a
// square size no entry has (a board a calibration file brought).
int PatternEntryOfBoard(const CTavima& engine);
// The engine's board as the entries write theirs: squares each way and the square size,
// "10 x 7 (1.00 mm)".
std::string BoardText(const CTavima& engine);

// ---- the tolerance range of "Tolerance, mm" ----
struct ToleranceRange {
    int maximum = 15;        // the slider runs from 1 to maximum
    double tolerance = 0.0;  // the stored tolerance, lowered to the maximum when above it
};
// Above 100 mm: 1 to 80, the tolerance unchanged; above 40 mm: 1 to 40; otherwise 1 to 15.
ToleranceRange ToleranceRangeFor(float squareSize, double tolerance);

// ---- which rows are shown ----
struct VisibilityState {
    bool cameras = false;               // the video configuration is Cameras (else Files/none)
    int calibrationType = 0;            // 0 single-reference, 1 multi-reference
    int pairwiseSwitchMode = 0;         // 1 by trials number, 0 by user
    bool referenceSwitchByTrials = false;
    bool usePairwise = false;           // the reconstruction uses the pairwise calibration
};
// Shown (true), hidden (false) or left as it is (nothing) for an item number, with 3D features
// on and both engine objects present.
std::optional<bool> ItemShown(std::uint32_t number, const VisibilityState& state);
// True for the item numbers that are hidden while 3D features are off.
bool HiddenWithout3D(std::uint32_t number);

// ---- connection rows ----
// Data value of the entry that shows marker m (0 to 11); "N/A" (1) for a marker below 0.
inline int MarkerEntryData(int marker) { return marker < 0 ? 1 : marker + 2; }
// The marker of an entry's data value: "N/A" gives -1, "Mrk k" (data value k + 1) marker k - 1.
inline int MarkerOfEntryData(int data) { return data - 2; }

enum class NameCheck { Accepted, Blank, Duplicate };
// Whether connection `index` may take `name`: not blank, and no other connection of the list
// carries it (exact, case-sensitive). Its own current name is accepted.
NameCheck CheckConnectionName(const CMrkConnect& list, int index, const std::string& name);

// ---- offline reconstruction ----
enum class ReconstructionRefusal { None, FilesNotOpen, NotCalibrated, TrackingDataMissing };
ReconstructionRefusal CheckReconstruction(bool allFilesOpen, bool calibrated, bool trackingDataAvailable);
// The message of a refusal (empty for None).
const char* RefusalText(ReconstructionRefusal refusal);

// ---- file dialogs ----
inline constexpr const char* kNcfFilter = "Norvek 3D Calib Files (*.ncf)|*.ncf||";
inline constexpr const char* kDv3SaveFilter = "3D Reconstruction Data Files (*.dv3)|*.dv3||";
inline constexpr const char* kDv3OpenFilter = "3D Reconstruction Files (*.dv3)|*.dv3||";
// Where a new calibration is written (calibration Start and Save).
ui::FileRequest NcfSaveRequest(const std::string& initialFolder);
// A calibration file to load.
ui::FileRequest NcfOpenRequest();
// Where the offline reconstruction writes its 3D data.
ui::FileRequest Dv3SaveRequest(const std::string& initialFolder);
// A 3D data file to load.
ui::FileRequest Dv3OpenRequest();

} // namespace tavima
