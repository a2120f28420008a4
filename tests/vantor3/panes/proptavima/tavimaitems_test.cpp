// The 3D Properties pane's item rules without a grid: patterns and the entry a square size
// shows, tolerance ranges, which rows each configuration shows, marker entries, connection
// names, the reconstruction's refusals and the file dialogs.
#include <gtest/gtest.h>

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/panes/proptavima/tavimaitems.h"

namespace {

using namespace tavima;

// Calls the pane's rule functions straight with plain values, so no window, grid or running device
// is involved. Each test builds its own engine, visibility state or connection list, and no state
// passes from one test to the next. Most tests walk a table or a number range whose cases sit on
// the edges of a rule, with the failing case named in the trace or message. Positions, entries and
// item numbers are counted differently, so several tests convert there and back to pin the offset
// between them.
TEST(TavimaItems, every_pattern_round_trips_through_its_entry)
{
    // One engine serves all passes, so each applied pattern has to overwrite what the one before
    // it left.
    CTavima engine(640, 480, 50);
    for (int p = 0; p < kPatternCount; ++p) {
        SCOPED_TRACE(kPatterns[p].text);
        EXPECT_EQ(PatternPositionOfText(kPatterns[p].text), p);
        // A wrong value is put in first: the 7 expected below can then only come from
        // ApplyCalibrationPattern, not from the previous pass.
        engine.cornersPerRow = 9;
        ASSERT_TRUE(ApplyCalibrationPattern(engine, p));
        EXPECT_EQ(engine.cornersPerRow, 7);
        EXPECT_EQ(engine.cornersPerColumn, 4);
        EXPECT_FLOAT_EQ(engine.squareSize, kPatterns[p].squareSize);
        // Positions count from 0 and entries from 1. Pattern 0 has 5 mm squares, which lies below
        // the first threshold of 7 and so gives entry 1.
        EXPECT_EQ(PatternEntryForSquareSize(engine.squareSize), p + 1);
    }
    EXPECT_FLOAT_EQ(kPatterns[0].squareSize, 5.0f);
    EXPECT_FLOAT_EQ(kPatterns[3].squareSize, 19.99f);
    // Text that matches no pattern gives -1, a position that ApplyCalibrationPattern refuses
    // below, so a failed lookup cannot set a pattern.
    EXPECT_EQ(PatternPositionOfText("8 x 5 (7 mm)"), -1);
    // Positions past either end are refused with false rather than moved to the nearest pattern.
    EXPECT_FALSE(ApplyCalibrationPattern(engine, 7));
    EXPECT_FALSE(ApplyCalibrationPattern(engine, -1));
}

TEST(TavimaItems, square_size_thresholds_choose_the_entry)
{
    // Every size gets an entry, even one that no pattern has. The lower bounds 7, 11, 15, 20, 40
    // and 100 belong to the higher entry: 6.99 still gives 1 while 7.0 gives 2. The 19.99 of
    // pattern 3 stays just under 20 and so keeps entry 4.
    const struct {
        float size;
        int entry;
    } cases[] = {{1.0f, 1}, {6.99f, 1}, {7.0f, 2}, {10.99f, 2}, {11.0f, 3}, {14.99f, 3}, {15.0f, 4},
                 {19.99f, 4}, {20.0f, 5}, {39.9f, 5}, {40.0f, 6}, {99.9f, 6}, {100.0f, 7}, {500.0f, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(PatternEntryForSquareSize(c.size), c.entry) << c.size;
}

TEST(TavimaItems, tolerance_range_follows_the_square_size)
{
    // The bounds here belong to the lower range, unlike those of the entries: exactly 100 gives a
    // maximum of 40 and exactly 40 gives 15. In the two lower ranges a tolerance above the maximum
    // is cut to it, so 60 at size 50.63 becomes 40. In the top range it is left alone, so 95 stays
    // 95 although the maximum is 80.
    const struct {
        float size;
        double tolerance;
        int maximum;
        double kept;
    } cases[] = {
        {101.63f, 60.0, 80, 60.0}, {101.63f, 95.0, 80, 95.0}, {50.63f, 60.0, 40, 40.0}, {50.63f, 12.5, 40, 12.5},
        {100.0f, 60.0, 40, 40.0},  {40.0f, 20.0, 15, 15.0},   {24.88f, 60.0, 15, 15.0}, {5.0f, 3.5, 15, 3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ToleranceRange r = ToleranceRangeFor(c.size, c.tolerance);
        EXPECT_EQ(r.maximum, c.maximum);
        EXPECT_DOUBLE_EQ(r.tolerance, c.kept);
    }
}

TEST(TavimaItems, cameras_and_files_show_their_rows)
{
    // The two states differ in their first value only, so a row with different columns in the
    // table differs because of cameras against files and nothing else.
    VisibilityState cameras{true, 0, 1, true, false};
    VisibilityState files{false, 0, 1, true, false};
    const struct {
        std::uint32_t item;
        bool inCameras;
        bool inFiles;
    } cases[] = {
        {kCalibrationCategory, true, true}, {kLoadNcf, true, true},          {kCalibrationStatus, true, true},
        {kGridVertical, true, true},        {kPairwiseCalibration, true, true}, {kCalibrationType, true, false},
        {kCalibrationStart, true, false},   {kSnapshotsRequired, true, false}, {kCalibrationTypeText, false, true},
        {kSaveNcf, false, true},            {kPairwiseMaxTrials, true, false}, {kPairwiseNextPair, false, false},
        {kCameraSideGroup, true, false},    {kReferenceSwitch, false, false},  {kReferenceMaxTrials, false, false},
        {kDataSource2D, false, true},       {kReconstructionStart, false, true}, {kLoadDv3, false, true},
        {kReconstructionStatus, false, true}, {kRecordDv3, true, false},     {kTolerance, true, true},
        {kPairwiseTolerance, false, false}, {kConnectionName, true, true},   {kConnectMarkers, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // ItemShown returns an optional. Comparing it with a bool also fails when it is empty, so
        // each row in the table must have a rule and not just happen to be hidden.
        EXPECT_EQ(ItemShown(c.item, cameras), c.inCameras);
        EXPECT_EQ(ItemShown(c.item, files), c.inFiles);
    }
    // Rows the rules leave alone.
    for (std::uint32_t n : {1515u, 1523u, 1527u, 1543u, 1499u, 1546u})
        EXPECT_FALSE(ItemShown(n, cameras).has_value()) << n;
}

TEST(TavimaItems, switch_modes_and_calibration_type_choose_rows_in_cameras)
{
    VisibilityState s{true, 1, 0, false, true};  // multi-reference, both switches by user
    EXPECT_EQ(ItemShown(kCameraSideGroup, s), false);
    EXPECT_EQ(ItemShown(kReferenceSwitch, s), true);
    EXPECT_EQ(ItemShown(kReferenceMaxTrials, s), false);
    EXPECT_EQ(ItemShown(kReferenceNextPair, s), true);
    EXPECT_EQ(ItemShown(kPairwiseMaxTrials, s), false);
    EXPECT_EQ(ItemShown(kPairwiseNextPair, s), true);
    EXPECT_EQ(ItemShown(kTolerance, s), false);
    EXPECT_EQ(ItemShown(kPairwiseTolerance, s), true);
    // Maximum trials and next pair exclude each other: switching by trials needs the count,
    // switching by the user needs the button row.
    s.referenceSwitchByTrials = true;
    EXPECT_EQ(ItemShown(kReferenceMaxTrials, s), true);
    EXPECT_EQ(ItemShown(kReferenceNextPair, s), false);
    // The switch by trials is still on here, so the calibration type takes precedence over the
    // switch mode.
    s.calibrationType = 0;  // single-reference: no reference pair rows at all
    EXPECT_EQ(ItemShown(kReferenceMaxTrials, s), false);
    EXPECT_EQ(ItemShown(kReferenceNextPair, s), false);
    EXPECT_EQ(ItemShown(kCameraSideGroup, s), true);
}

TEST(TavimaItems, rows_hidden_without_3D_features)
{
    // Both ends of the range are included, so of the 46 numbers 42 are hidden and the four named
    // ones stay.
    for (std::uint32_t n = 1500; n <= 1545; ++n) {
        const bool kept = n == 1515 || n == 1523 || n == 1527 || n == 1543;
        EXPECT_EQ(HiddenWithout3D(n), !kept) << n;
    }
    // The neighbours of the range must not be hidden, otherwise rows outside this block of numbers
    // would vanish with it.
    EXPECT_FALSE(HiddenWithout3D(1499));
    EXPECT_FALSE(HiddenWithout3D(1546));
}

TEST(TavimaItems, marker_entries_map_to_markers)
{
    // Entry data is the marker number plus 2, so -1 has an entry of its own with data 1, and
    // marker 0 starts at 2.
    EXPECT_EQ(MarkerEntryData(-1), 1);
    EXPECT_EQ(MarkerEntryData(0), 2);
    EXPECT_EQ(MarkerEntryData(11), 13);
    EXPECT_EQ(MarkerOfEntryData(1), -1);
    EXPECT_EQ(MarkerOfEntryData(13), 11);
    for (int m = -1; m < kMarkerEntries; ++m)
        EXPECT_EQ(MarkerOfEntryData(MarkerEntryData(m)), m);
}

TEST(TavimaItems, connection_names_must_be_set_and_unique)
{
    CMrkConnect list;
    list.AddConnection();
    list.AddConnection();
    list.SetConnectionName(0, "Head");
    list.SetConnectionName(1, "Tail");
    EXPECT_EQ(CheckConnectionName(list, 0, ""), NameCheck::Blank);
    // The candidate is for connection 0 while "Tail" belongs to connection 1, so the comparison
    // has to leave out the connection being named and look at the others.
    EXPECT_EQ(CheckConnectionName(list, 0, "Tail"), NameCheck::Duplicate);
    EXPECT_EQ(CheckConnectionName(list, 0, "Head"), NameCheck::Accepted);  // its own name
    EXPECT_EQ(CheckConnectionName(list, 0, "tail"), NameCheck::Accepted);  // case counts
    EXPECT_EQ(CheckConnectionName(list, 0, "Neck"), NameCheck::Accepted);
}

TEST(TavimaItems, reconstruction_refusals_in_order)
{
    // The arguments are tested in turn and the first one that is false decides. With all three
    // false the answer is still FilesNotOpen, so the user is told of the earliest obstacle first.
    EXPECT_EQ(CheckReconstruction(false, false, false), ReconstructionRefusal::FilesNotOpen);
    EXPECT_EQ(CheckReconstruction(true, false, false), ReconstructionRefusal::NotCalibrated);
    EXPECT_EQ(CheckReconstruction(true, true, false), ReconstructionRefusal::TrackingDataMissing);
    EXPECT_EQ(CheckReconstruction(true, true, true), ReconstructionRefusal::None);
    EXPECT_STREQ(RefusalText(ReconstructionRefusal::TrackingDataMissing),
                 "Not all tracking data are available. Cannot start reconstruction.");
    EXPECT_STREQ(RefusalText(ReconstructionRefusal::None), "");
}

TEST(TavimaItems, file_dialogs_ask_for_their_kinds)
{
    // The flags looked at below are those left after NormalizeFileRequest, whereas the open
    // requests are checked as they are returned.
    ui::FileRequest save = ui::NormalizeFileRequest(NcfSaveRequest("/data"));
    EXPECT_FALSE(save.open);
    EXPECT_EQ(save.defaultExt, "ncf");
    EXPECT_EQ(save.filter, "Norvek 3D Calib Files (*.ncf)|*.ncf||");
    EXPECT_EQ(save.initialFolder, "/data");
    EXPECT_EQ(save.flags & OFN_FILEMUSTEXIST, 0u);  // a save dialog creates its file
    ui::FileRequest open = NcfOpenRequest();
    EXPECT_TRUE(open.open);
    EXPECT_EQ(open.flags, OFN_FILEMUSTEXIST);
    // The save and open filters for the same extension differ in their wording, so one text cannot
    // be shared between the two requests.
    EXPECT_EQ(Dv3SaveRequest("").filter, "3D Reconstruction Data Files (*.dv3)|*.dv3||");
    EXPECT_EQ(Dv3OpenRequest().filter, "3D Reconstruction Files (*.dv3)|*.dv3||");
    EXPECT_EQ(Dv3OpenRequest().defaultExt, "dv3");
}

} // namespace
