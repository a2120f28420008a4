// The 3D pass of a recorded file's record set: the engine's calibration built into records and
// applied to another engine, the reconstruction's options and connections, and the messages of
// poses that do not fit or are missing.
#include "vantor3/core/norvlog.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/recordapplier.h"
#include "vantor3/settings/settingsrecordbuilder.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace settings;

namespace {

// Builds 3D calibration and reconstruction records in memory, reads them back as a record set and
// applies that set to a second engine, then checks the engine, the reconstruction and the log. The
// first test takes its records from a filled engine through the record builder; the others write
// theirs by hand to reach refused or partial input. The subscriber below gathers log texts for as
// long as it lives, so counts run over every pass of one test. The 3D view settings are one global
// shared by the building and the applying side, so they are reset around each test and between the
// two halves of the round trip.
class Messages : public NorvLogSubscriber {
public:
    Messages() { TheNorvLog().AddSubscriber(this); }
    ~Messages() override { TheNorvLog().RemoveSubscriber(this); }
    // The mutex lets an entry arrive on another thread while Count walks the texts.
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        std::scoped_lock lock(m);
        texts.emplace_back(message);
    }
    // Matches only at the start of a text, so a short prefix also counts longer messages that
    // begin with it.
    int Count(const std::string& prefix)
    {
        std::scoped_lock lock(m);
        return static_cast<int>(
            std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
    }
    std::mutex m;
    std::vector<std::string> texts;
};

// Damage is a non-fatal expectation: the test is marked failed, but the caller still gets a set it
// can dereference.
std::unique_ptr<SettingsRecordSet> ReadSet(const MemoryStream& s)
{
    std::vector<uint8_t> bytes(s.Contents().begin(), s.Contents().end());
    MemoryStream in(bytes);
    auto set = std::make_unique<SettingsRecordSet>();
    EXPECT_FALSE(set->ReadAll(in).damaged);
    return set;
}

template <class T> void Add(MemoryStream& s, const T& r) { SettingsRecordSet::WriteRecord(s, r); }

// The applier and the message list are new for each test, while the sources and the 3D view
// settings are global and have to be undone in TearDown.
class Apply3D : public ::testing::Test {
protected:
    void SetUp() override { g_VisualizStruct3D = QVX_VisualizStruct3D(); }
    void TearDown() override
    {
        g_VisualizStruct3D = QVX_VisualizStruct3D();
        DestroyAllSources();
    }
    SettingsRecordApplier applier;
    Messages messages;
};

}  // namespace

TEST_F(Apply3D, CalibrationBuiltFromOneEngineReachesAnotherAndTheReconstruction)
{
    CTavima source(640, 480, 50);
    CMetr3D sourceMetr;
    // The engine holds one pose row more than the snapshot count, so 1 gives the 2 by 6 matrices
    // filled below.
    source.SetSnapshotsRequired(1);  // two pose rows per camera
    for (int c = 0; c < 2; ++c) {
        // The values differ by camera (800 and 801 here, poses all 1 and all 2), so records
        // applied to the wrong camera would fail the comparison.
        source.cameraMatrix[c] = (cv::Mat_<double>(3, 3) << 800 + c, 0, 320, 0, 800.5, 240, 0, 0, 1);
        source.distortion[c] = (cv::Mat_<double>(1, 4) << 0.01 * c, 0, 0, 0);
        source.poseRows[c] = cv::Mat::ones(2, 6, CV_64F) * (c + 1);
        source.errorRow[c] = (cv::Mat_<double>(1, 2) << 0.25, 0.5);
        source.cameraToReference[c] = 0;
        source.referenceToCamera[c] = c;
    }
    for (int c = 2; c < CTavima::kViews; ++c)
        source.referenceToCamera[c] = -1;
    source.cameraActive = {1, 1};
    source.pairs[0].present = 1;
    source.pairs[0].fundamentalMatrix = cv::Mat::eye(3, 3, CV_64F);
    source.SetHasPairwiseCalibration(true);
    source.referenceMaxTrials = 7;
    sourceMetr.useEpipolarCheck = true;
    sourceMetr.maxRayGap = 3.5;
    sourceMetr.markerConnections.AddConnection();
    sourceMetr.markerConnections.SetConnectionName(0, "Spine");
    sourceMetr.markerConnections.SetConnectionMarker1(0, 2);
    g_VisualizStruct3D.connectionsWidth = 3.0f;
    g_VisualizStruct3D.SetPointSize(7);

    for (int i = 0; i < 2; ++i)
        CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    SettingsRecordBuilder b;
    b.SetCalibration(&source, &sourceMetr);
    MemoryStream s;
    for (int16_t id : {1070, 1071, 1067, 1068, 1069})
        b.AddRecord(s, id, 0);
    b.Add3DConnections(s);
    for (int c = 0; c < 2; ++c)
        for (int16_t id : {1056, 1057, 1058})
            b.AddRecord(s, id, c);
    b.AddCameraPairMatrices(s);
    b.AddRecord(s, 1064, 0);
    std::unique_ptr<SettingsRecordSet> set = ReadSet(s);
    // Without this reset the width 3 and point size 7 would still be in the global, and the last
    // two checks would pass even if the applier never wrote them.
    g_VisualizStruct3D = QVX_VisualizStruct3D();

    CTavima target(640, 480, 50);
    CMetr3D metr;
    SettingsRecordApplier::Options o;
    o.systemSources = 2;
    applier.SetOptions(o);
    applier.Apply3DRecordSet(*set, &target, &metr);
    EXPECT_EQ(applier.LastPoseResult(), 0);
    EXPECT_EQ(messages.Count("3D settings ignored"), 0);
    EXPECT_TRUE(target.IsCalibrated());
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(cv::norm(target.cameraMatrix[c], source.cameraMatrix[c], cv::NORM_INF), 0.0) << c;
        EXPECT_EQ(cv::norm(target.poseRows[c], source.poseRows[c], cv::NORM_INF), 0.0) << c;
        EXPECT_EQ(cv::norm(target.errorRow[c], source.errorRow[c], cv::NORM_INF), 0.0) << c;
    }
    EXPECT_EQ(target.pairs[0].present, 1);
    EXPECT_TRUE(target.HasPairwiseCalibration());
    EXPECT_EQ(target.referenceMaxTrials, 7);
    EXPECT_EQ(target.cameraActive[1], 1);
    // The reconstruction: options, connections and the 3D view settings. The pairwise option
    // waits for an engine that had pairwise data before the load.
    EXPECT_FALSE(metr.useEpipolarCheck);
    EXPECT_EQ(metr.maxRayGap, 3.5);
    ASSERT_EQ(metr.markerConnections.GetCount(), 1);
    EXPECT_EQ(metr.markerConnections.GetConnectionName(0), "Spine");
    EXPECT_EQ(metr.markerConnections.GetConnectionMarker1(0), 2);
    EXPECT_EQ(g_VisualizStruct3D.connectionsWidth, 3.0f);
    EXPECT_EQ(g_VisualizStruct3D.GetPointSize(), 7);
}

TEST_F(Apply3D, PosesThatDoNotFitOrAreMissingAreLoggedAndPairsStillApply)
{
    // Three cameras' matrices and poses while the table counts four: C221, no poses.
    MemoryStream s;
    Rec1069 table(4);
    table.first = {0, 0, 0, 0};
    table.second = {0, 1, 2, 3};
    Add(s, table);
    for (int c = 0; c < 3; ++c) {
        Rec1056 m;
        m.cameraIndex = c;
        Add(s, m);
        Rec1057 pose(12);
        pose.cameraIndex = c;
        Add(s, pose);
    }
    // The pair and the active flags do not depend on the poses: both must arrive although the pose
    // step ends with result 2.
    Rec1059 pair;
    pair.entryIndex = 2;
    Add(s, pair);
    Rec1064 flags(2);
    flags.values = {0, 1};
    Add(s, flags);
    Rec1047 recon;
    recon.useAdvancedCalib = 1;  // stored on, but this engine has no pairwise data yet
    // The reconstruction's gap stays at the 5.0 it had before the pass.
    recon.reconstructionThreshold = -1;
    Add(s, recon);
    std::unique_ptr<SettingsRecordSet> set = ReadSet(s);

    CTavima t(640, 480, 50);
    CMetr3D metr;
    // Starts true so that the false checked later proves the pass cleared the option and did not
    // merely leave it alone.
    metr.useEpipolarCheck = true;
    // The reconstruction settings come before the pairs: the pairwise option follows what the
    // engine held when the pass began.
    SettingsRecordApplier::Options o;
    o.systemSources = 8;
    applier.SetOptions(o);
    applier.Apply3DRecordSet(*set, &t, &metr);
    EXPECT_EQ(applier.LastPoseResult(), 2);
    EXPECT_EQ(messages.Count("3D settings ignored due to mismatch"), 1);
    EXPECT_TRUE(t.poseRows[0].empty());
    EXPECT_FALSE(t.IsCalibrated());
    EXPECT_EQ(t.pairs[2].present, 1);
    EXPECT_EQ(t.cameraActive[1], 1);
    EXPECT_EQ(metr.maxRayGap, 5.0);  // a threshold that is not positive is not taken
    EXPECT_FALSE(metr.useEpipolarCheck);

    // Matrices without poses: C222, the earlier poses stay.
    MemoryStream u;
    Rec1056 m;
    Add(u, m);
    // A single planted row shows whether the pass touches the poses: resizing for the default 10
    // snapshots would leave 11 rows.
    t.poseRows[0] = cv::Mat::ones(1, 6, CV_64F);
    applier.Apply3DRecordSet(*ReadSet(u), &t, &metr);
    EXPECT_EQ(messages.Count("No calibration data present"), 1);
    EXPECT_EQ(t.poseRows[0].rows, 1);

    // Without the engine nothing runs.
    applier.Apply3DRecordSet(*set, nullptr, &metr);
    // The shorter prefix also matches the mismatch message of the first pass, so a total of 1
    // means that the call without an engine logged no such message.
    EXPECT_EQ(messages.Count("3D settings ignored"), 1);
}

// Applies the same record twice to the same objects; only the engine's pairwise flag changes in
// between, so that flag alone decides whether the stored option is taken.
TEST_F(Apply3D, PairwiseOptionNeedsPairwiseDataOfTheEngine)
{
    MemoryStream s;
    Rec1047 recon;
    recon.useAdvancedCalib = 1;
    recon.record3DReconstructionOnline = 0;
    Add(s, recon);
    std::unique_ptr<SettingsRecordSet> set = ReadSet(s);
    CTavima t(640, 480, 50);
    CMetr3D metr;
    metr.useEpipolarCheck = true;
    applier.Apply3DReconstructSettings(*set, &t, metr);
    EXPECT_FALSE(metr.useEpipolarCheck);
    EXPECT_FALSE(metr.writeLiveData);
    t.SetHasPairwiseCalibration(true);
    applier.Apply3DReconstructSettings(*set, &t, metr);
    EXPECT_TRUE(metr.useEpipolarCheck);
}

TEST_F(Apply3D, SnapshotCountFaultOfUnboundedPoseAllocationIsRefused)
{
    // A damaged 1070 names two thousand million snapshots: every pose matrix would be sized by it.
    MemoryStream s;
    Rec1070 settings;
    // Still a positive number in a signed 32-bit integer (the limit is 2147483647), so a check for
    // negative counts would not stop it.
    settings.nCalibFrames = 2000000000;
    Add(s, settings);
    Rec1056 m;
    Add(s, m);
    Rec1057 pose(6);
    Add(s, pose);
    CTavima t(640, 480, 50);
    // A null reconstruction is allowed: the engine's calibration is still applied, whereas a null
    // engine stops the whole pass.
    applier.Apply3DRecordSet(*ReadSet(s), &t, nullptr);
    EXPECT_EQ(t.GetSnapshotsRequired(), 10);  // kept
    // The pose record carries only one row of six values; the 11 rows come from the kept count, 10
    // + 1.
    EXPECT_EQ(t.poseRows[0].rows, 11);
}
