/*
 * Answers the pane's questions about its rows from plain values and engine fields, so no grid is
 * needed here. Text picked in the pattern list becomes a position and then the engine's board; in
 * the other direction the board becomes an entry number, or a text of its own when no entry fits.
 * Other functions derive the tolerance limit from the square size and decide row visibility from a
 * state snapshot. The rest check connection names and reconstruction preconditions and fill in
 * file dialog requests. Only ApplyCalibrationPattern changes an engine.
 */
#include "vantor3/panes/proptavima/tavimaitems.h"

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/tavima.h"

#include <cmath>
#include <cstdio>

namespace tavima {

// Order matters: entry n shows element n - 1, and the limits in PatternEntryForSquareSize are
// chosen to fall between neighbouring sizes. A changed or added size needs both places adjusted.
const CalibrationPattern kPatterns[kPatternCount] = {
    {"8 x 5 (5.0 mm)", 5.0f},     {"8 x 5 (10.0 mm)", 10.0f},   {"8 x 5 (14.9 mm)", 14.9f},
    {"8 x 5 (19.9 mm)", 19.99f},  {"8 x 5 (24.88 mm)", 24.88f}, {"8 x 5 (50.63 mm)", 50.63f},
    {"8 x 5 (101.63 mm)", 101.63f},
};

// The match is exact, and the result is one less than the entry's data value: "8 x 5 (14.9 mm)"
// gives position 2, while its entry is 3.
int PatternPositionOfText(const std::string& text)
{
    for (int i = 0; i < kPatternCount; ++i)
        if (text == kPatterns[i].text)
            return i;
    return -1;
}

bool ApplyCalibrationPattern(CTavima& engine, int position)
{
    // Checked before the first write, so a refused position leaves the engine's board untouched.
    if (position < 0 || position >= kPatternCount)
        return false;
    engine.cornersPerRow = 7;
    engine.cornersPerColumn = 4;
    engine.squareSize = kPatterns[position].squareSize;
    return true;
}

// Picks the nearest bracket and never refuses: 12 mm falls below 15 and gives entry 3, although
// that entry sets 14.9 mm. PatternEntryOfBoard adds the check for a real match.
int PatternEntryForSquareSize(float s)
{
    if (s < 7)
        return 1;
    if (s < 11)
        return 2;
    if (s < 15)
        return 3;
    if (s < 20)
        return 4;
    if (s < 40)
        return 5;
    if (s < 100)
        return 6;
    return 7;
}

bool HasListedCornerCount(const CTavima& engine) { return engine.cornersPerRow == 7 && engine.cornersPerColumn == 4; }

int PatternEntryOfBoard(const CTavima& engine)
{
    // The size alone can't identify a board, since a board with other corner counts may have the
    // same squares.
    if (!HasListedCornerCount(engine))
        return 0;
    const int entry = PatternEntryForSquareSize(engine.squareSize);
    // The entries' sizes are the ones they set; a file's board of another size is not one of them.
    return std::fabs(kPatterns[entry - 1].squareSize - engine.squareSize) < 0.005f ? entry : 0;
}

// The engine counts inner corners, one fewer than the squares each way, hence the + 1: 9 and 6
// corners at 1 mm read "10 x 7 (1.00 mm)".
std::string BoardText(const CTavima& engine)
{
    char text[96];
    std::snprintf(text, sizeof text, "%d x %d (%.2f mm)", engine.cornersPerRow + 1, engine.cornersPerColumn + 1,
                  static_cast<double>(engine.squareSize));
    return text;
}

ToleranceRange ToleranceRangeFor(float squareSize, double tolerance)
{
    ToleranceRange r;
    r.tolerance = tolerance;
    // A square of exactly 100 mm belongs to the 40 mm range (no gap between the ranges).
    if (squareSize > 100.0f)
        r.maximum = 80;
    else if (squareSize > 40.0f)
        r.maximum = 40;
    else
        r.maximum = 15;
    // With 50.63 mm squares a stored tolerance of 60 comes back as 40. Above 100 mm nothing is
    // lowered, so the tolerance may then exceed the slider's maximum.
    if (squareSize <= 100.0f && r.tolerance > r.maximum)
        r.tolerance = r.maximum;
    return r;
}

// The trials row and the next-pair row of each switch have opposite conditions, so at most one of
// the two is visible.
std::optional<bool> ItemShown(std::uint32_t number, const VisibilityState& s)
{
    const bool c = s.cameras;
    const bool multi = s.calibrationType != 0;
    switch (number) {
    case kCalibrationCategory:
    case kLoadNcf:
    case kCalibrationStatus:
    case kReferenceGroup:
    case kGridVertical:
    case kPairwiseCalibration:
        return true;
    case kCalibrationType:
    case kGridInUse:
    case kQualityPrompts:
    case kCalibrationStart:
    case kReferenceDelay:
    case kSnapshotInterval:
    case kSnapshotsRequired:
    case kPairwiseSwitch:
        return c;
    case kCalibrationTypeText:
    case kSaveNcf:
        return !c;
    case kPairwiseMaxTrials:
        return c && s.pairwiseSwitchMode == 1;
    case kPairwiseNextPair:
        return c && s.pairwiseSwitchMode != 1;
    case kCameraSideGroup:
        return c && !multi;
    case kReferenceSwitch:
        return c && multi;
    case kReferenceMaxTrials:
        return c && multi && s.referenceSwitchByTrials;
    case kReferenceNextPair:
        return c && multi && !s.referenceSwitchByTrials;
    case kSettingsCategory:
    case kReconstructionGroup:
    case kUsePairwise:
    case kVisualizationGroup:
    case kTrajectory:
    case kPointRadius:
    case kConnectionWidth:
    case kConnectionsGroup:
    case kConnectMarkers:
    case kAddRemoveConnection:
    case kConnectionName:
    case kConnectionMarker1:
    case kConnectionMarker2:
        return true;
    case kDataSource2D:
    case kReconstructionStart:
    case kLoadDv3:
    case kReconstructionStatus:
        return !c;
    case kRecordDv3:
        return c;
    case kTolerance:
        return !s.usePairwise;
    case kPairwiseTolerance:
        return s.usePairwise;
    default:
        return std::nullopt;  // 1515, the camera side rows, the connection colours
    }
}

// Covers two number ranges with exceptions; kCameraSide (1523) lies between them and gives false,
// as do the camera group and the connection colours.
bool HiddenWithout3D(std::uint32_t n)
{
    if (n >= kCalibrationCategory && n <= kCameraSideGroup)
        return n != kCameraGroup;
    if (n >= kSettingsCategory && n <= kConnectionMarker2)
        return n != 1527 && n != kConnectionColor;
    return false;
}

NameCheck CheckConnectionName(const CMrkConnect& list, int index, const std::string& name)
{
    if (name.empty())
        return NameCheck::Blank;
    // Skipping the connection's own position lets it keep its name. An index of -1 skips nothing
    // and compares with the whole list.
    for (int j = 0; j < list.GetCount(); ++j)
        if (j != index && list.GetConnectionName(j) == name)
            return NameCheck::Duplicate;
    return NameCheck::Accepted;
}

// When several conditions fail, the first in this order decides the message: files, then
// calibration, then tracking data.
ReconstructionRefusal CheckReconstruction(bool allFilesOpen, bool calibrated, bool trackingDataAvailable)
{
    if (!allFilesOpen)
        return ReconstructionRefusal::FilesNotOpen;
    if (!calibrated)
        return ReconstructionRefusal::NotCalibrated;
    if (!trackingDataAvailable)
        return ReconstructionRefusal::TrackingDataMissing;
    return ReconstructionRefusal::None;
}

const char* RefusalText(ReconstructionRefusal refusal)
{
    switch (refusal) {
    case ReconstructionRefusal::FilesNotOpen:
        return kFilesNotOpenText;
    case ReconstructionRefusal::NotCalibrated:
        return kNotCalibratedText;
    case ReconstructionRefusal::TrackingDataMissing:
        return kTrackingDataText;
    case ReconstructionRefusal::None:
        break;
    }
    return "";
}

namespace {

ui::FileRequest MakeRequest(bool open, const char* ext, const char* filter, DWORD flags, const std::string& folder)
{
    ui::FileRequest r;
    r.open = open;
    r.defaultExt = ext;
    r.filter = filter;
    r.flags = flags;
    r.initialFolder = folder;
    return r;
}

} // namespace

ui::FileRequest NcfSaveRequest(const std::string& initialFolder)
{
    return MakeRequest(false, "ncf", kNcfFilter, OFN_EXPLORER | OFN_FILEMUSTEXIST, initialFolder);
}

// The empty folder leaves the request without a starting folder, unlike the save request.
ui::FileRequest NcfOpenRequest() { return MakeRequest(true, "ncf", kNcfFilter, OFN_FILEMUSTEXIST, {}); }

ui::FileRequest Dv3SaveRequest(const std::string& initialFolder)
{
    return MakeRequest(false, "dv3", kDv3SaveFilter, OFN_EXPLORER | OFN_FILEMUSTEXIST, initialFolder);
}

ui::FileRequest Dv3OpenRequest() { return MakeRequest(true, "dv3", kDv3OpenFilter, OFN_FILEMUSTEXIST, {}); }

} // namespace tavima
