// The settings record set builder: which records a source's live state gives, their values as the
// layouts hold them, and a built set applied back to a cleared view.
#include "support/fake_settingsowners.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/loadrecordset.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/settings/settingsrecordbuilder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace settings;

namespace {

// The builder writes records into a memory stream, ReadSet parses those bytes back, and the tests
// check the typed records or hand a set to the applier. What is compared has therefore passed
// through the stored form. The fixture gives view 0 a camera source and view 1 a file source, and
// BuildScene fills view 0 by index, so its calls depend on their order. Sources, the global event
// lists and the 3D visualisation struct are shared between tests and have to be put back.
std::unique_ptr<SettingsRecordSet> ReadSet(const MemoryStream& s)
{
    std::vector<uint8_t> bytes(s.Contents().begin(), s.Contents().end());
    MemoryStream in(bytes);
    auto set = std::make_unique<SettingsRecordSet>();
    const SettingsRecordSet::ReadOutcome o = set->ReadAll(in);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The set is returned even when the read reports damage.
    EXPECT_FALSE(o.damaged) << o.id;
    return set;
}

// A provider that knows a colour camera for source 0 only.
class CameraValues : public FakeRecordBuilderValues {
public:
    // Zero stands for no camera record, which is the answer for view 1.
    int32_t CameraRecordId(int source) override { return source == 0 ? 1079 : 0; }
    std::optional<std::vector<uint8_t>> Payload(int32_t id, int) override
    {
        if (id != 1079)
            return std::nullopt;
        // The payload is written by the layout itself, so it has the exact form the reader
        // expects. The frame rate of 60 is the mark the test looks for afterwards.
        Rec1079 r;
        r.framerate = 60;
        ByteWriter w;
        r.Write(w);
        return w.Take();
    }
};

class RecordBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(CVantorEdition());
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* q = CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
            // A fatal failure in SetUp keeps the test body from running, so p is not used while
            // null. TearDown still runs.
            ASSERT_NE(q, nullptr);
            q->SetSourceType(i == 0 ? kSourceTypeCamera : kSourceTypeFile);
        }
        p = GetSourceProcessor(0);
    }
    void TearDown() override
    {
        // The global lists do not belong to a source, so destroying the sources is not relied on
        // to empty them.
        GlobalEventLists().DeleteAllGlobalEventCombs();
        GlobalEventLists().DeleteAllInputEvents();
        DestroyAllSources();
    }
    // The scene of view 0: an arena with a circle and a freehand triangle, a static zone with a
    // rectangle, a dynamic zone following LED 1 with a circle, a sequence of both zones, a zone
    // event, an angle event and a speed event, a combination of the first two.
    void BuildScene()
    {
        // Held until the function returns, so the whole scene is edited under one lock.
        QVX_ProcessorLock lock(*p);
        p->AddArenaCircle(320, 240, 200, 200, 0, QVX_OpUnion);
        QVX_FreehandShape* f = p->AddArenaFreehand(0, QVX_OpDifference);
        f->AddPoint(10, 10);
        f->AddPoint(50, 10);
        f->AddPoint(30, 40);
        // The contour is made from the points, so it comes after the last AddPoint.
        f->BuildContour();
        QVX_BasicZOI* z = p->AddStaticZone();
        z->SetName("Left");
        z->threshold = 12;
        // The first argument is the zone's index in order of creation: the static zone is 0, the
        // dynamic zone added next is 1.
        p->AddZoneRectangle(0, 200, 100, 10, 20, 0, QVX_OpUnion);
        QVX_DynamicZOI* d = p->AddDynamicZone();
        d->ledNumber = 1;
        p->AddZoneCircle(1, 300, 300, 25, 25, 45, QVX_OpUnion);
        p->RebuildScene();
        p->AddZoneSequence();
        // Each AddSequenceZone call adds one place to sequence 0. SetSequenceZone then takes
        // sequence, place and zone, so place 0 holds zone 0 and place 1 holds zone 1.
        p->AddSequenceZone(0);
        p->AddSequenceZone(0);
        p->SetSequenceZone(0, 0, 0);
        p->SetSequenceZone(0, 1, 1);
        p->AddEvent();
        p->SetEventTarget(0, QVX_EventZone);
        p->SetEventZone(0, 1);
        p->SetEventName(0, "In zone");
        p->AddEvent();
        p->SetEventTarget(1, QVX_EventHeadDirObject);
        // Live angle thresholds are in radians, their records in degrees. This is a quarter turn,
        // and the speed threshold below is stored unchanged as 25.
        p->SetEventThreshold(1, 1.5707964);
        p->AddEvent();
        p->SetEventTarget(2, QVX_EventSpeed);
        p->SetEventThreshold(2, 25.0);
        p->AddEventCombination();
        // Operands name an event by source and index, so events 0 and 1 are added before the
        // combination refers to them.
        p->SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0);
        p->SetCombinationOperand(0, 1, QVX_EventRefSource, 0, 1);
        p->SetLedActive(1, true);
        p->SetMarkerThreshold(4, 77);
    }

    // Owned by source 0, so it is valid only until TearDown destroys the sources.
    QVX_SourceProcessor* p = nullptr;
};

}  // namespace

// The first stream gets many requests whose conditions are not met and one that is. The second
// gets the records of the live scene.
TEST_F(RecordBuilderTest, RecordsFollowTheLiveObjectsAndTheirConditions)
{
    BuildScene();
    CameraValues values;
    SettingsRecordBuilder b(&values);
    b.SetCalibration(nullptr, nullptr);  // no calibration engine, no reconstruction
    MemoryStream s;
    for (int16_t id : {1079, 1081, 1108})
        b.AddRecord(s, id, 1);  // a file source: no camera record
    b.AddRecord(s, 1079, 0);
    b.AddRecord(s, 1081, 0);    // not the camera's kind
    b.AddRecord(s, 1009, 0);    // not built
    // These depend on the calibration objects set to null above, so each request must leave the
    // stream unchanged.
    for (int16_t id : {1056, 1057, 1058, 1059, 1064, 1067, 1068, 1069, 1070, 1071})
        b.AddRecord(s, id, 0);
    b.Add3DConnections(s);
    b.AddCameraPairMatrices(s);
    b.AddTrackingEvents(s, 1);  // no events: no 1107
    std::unique_ptr<SettingsRecordSet> set = ReadSet(s);
    // A skipped request leaves no trace, not even an empty record: of everything asked for so far,
    // only view 0's camera record was written.
    ASSERT_EQ(set->Size(), 1u);
    EXPECT_EQ(set->GetRecordCount(1079), 1);
    EXPECT_EQ(set->GetRecord(1079, 0)->As<Rec1079>()->framerate, 60);

    MemoryStream t;
    b.AddTrackingEvents(t, 0);
    b.AddRecord(t, 1101, 0);
    b.AddRecord(t, 1018, 0);
    set = ReadSet(t);
    ASSERT_EQ(set->GetRecordCount(1107), 3);
    EXPECT_EQ(set->GetRecord(1107, 0)->As<Rec1107>()->zoneNumber, 1);
    // 1.5707964 lies slightly above pi/2, and a plain double conversion would give about
    // 90.000004. The exact comparison holds only because the value is rounded on its way into the
    // record.
    EXPECT_EQ(set->GetRecord(1107, 1)->As<Rec1107>()->threshold, 90.0);  // 1.5707964 rad
    EXPECT_EQ(set->GetRecord(1107, 2)->As<Rec1107>()->threshold, 25.0);
    const Rec1101 info = *set->GetRecord(1101, 0)->As<Rec1101>();
    EXPECT_EQ(info.viewNum, 0);
    EXPECT_EQ(info.srcType, kSourceTypeCamera);
    EXPECT_EQ(info.numArenas, 1);
    EXPECT_EQ(info.numZoneSequences, 1);
    EXPECT_EQ(info.numTrackingEvents, 3);
    EXPECT_EQ(set->GetRecord(1018, 0)->As<Rec1018>()->threshold[4], 77);
}

// Only camera 1 and pair slot 3 are filled, with different values at the positions checked, so a
// wrong index or a transposed copy of the distortion row would show.
TEST_F(RecordBuilderTest, CalibrationRecordsCopyTheEngineElementByElement)
{
    CTavima tavima(640, 480, 50);
    CMetr3D metr;
    tavima.cameraMatrix[1] = cv::Mat::eye(3, 3, CV_64F);
    tavima.cameraMatrix[1].at<double>(1, 1) = 800.5;
    tavima.distortion[1] = (cv::Mat_<double>(1, 4) << 0.1, 0.2, 0.3, 0.4);
    // Two rows of six values, which the record reports as a count of 12.
    tavima.poseRows[1] = cv::Mat::ones(2, 6, CV_64F);
    // Marks the slot as used. The other pairs stay unmarked and must give no record.
    tavima.pairs[3].present = 1;
    tavima.pairs[3].fundamentalMatrix = cv::Mat::eye(3, 3, CV_64F) * 2.0;
    metr.markerConnections.AddConnection();
    metr.markerConnections.SetConnectionName(0, "Head");
    metr.markerConnections.SetConnectionMarker2(0, 3);
    g_VisualizStruct3D.connectionsWidth = 3.0f;

    SettingsRecordBuilder b;
    b.SetCalibration(&tavima, &metr);
    MemoryStream s;
    b.AddRecord(s, 1056, 1);
    b.AddRecord(s, 1057, 1);
    b.AddRecord(s, 1071, 0);
    b.AddCameraPairMatrices(s);
    b.Add3DConnections(s);
    std::unique_ptr<SettingsRecordSet> set = ReadSet(s);
    const Rec1056 k = *set->GetRecord(1056, 0)->As<Rec1056>();
    EXPECT_EQ(k.cameraIndex, 1);
    EXPECT_EQ(k.firstTable[4], 800.5);  // element (1, 1): the fifth of nine, row by row
    EXPECT_EQ(k.secondTable[3], 0.4);
    EXPECT_EQ(set->GetRecord(1057, 0)->As<Rec1057>()->count, 12);
    ASSERT_EQ(set->GetRecordCount(1059), 1);  // only the used slot
    // The record keeps the slot number 3 although it is the first one written, so the matrix can
    // go back to its own pair.
    EXPECT_EQ(set->GetRecord(1059, 0)->As<Rec1059>()->entryIndex, 3);
    // Element (2, 2) of the doubled identity, at 2 * 3 + 2 = 8.
    EXPECT_EQ(set->GetRecord(1059, 0)->As<Rec1059>()->matrix[8], 2.0);
    EXPECT_EQ(set->GetRecord(1061, 0)->As<Rec1061>()->name, "Head");
    EXPECT_EQ(set->GetRecord(1061, 0)->As<Rec1061>()->second, 3);
    EXPECT_EQ(set->GetRecord(1071, 0)->As<Rec1071>()->connectionsWidth3D, 3);
    // The struct is global and the fixture does not reset it, so the width of 3 is undone here.
    g_VisualizStruct3D = QVX_VisualizStruct3D();
}

// A round trip: the scene is built, written as a recording's chunk, read back and loaded into the
// same view, then compared with what was there before.
TEST_F(RecordBuilderTest, RecordingListAppliedToAClearedViewRebuildsTheScene)
{
    BuildScene();
    AddGlobalEventComb();
    AddInputEvent()->inputLine = 3;
    SettingsRecordBuilder b;
    b.SetCalibration(nullptr, nullptr);
    RecordingSettingsOptions o;
    o.edition = CVantorEdition::BuiltIn();  // photometry: the source's combinations are recorded
    const std::vector<uint8_t> chunk = BuildRecordingSettings(b, 0, o);
    ASSERT_FALSE(chunk.empty());
    // RIFF chunks are aligned to two bytes, so an even length needs no pad byte in the file.
    EXPECT_EQ(chunk.size() % 2, 0u);
    EXPECT_TRUE(BuildRecordingSettings(b, 5, o).empty());  // no such source

    // Read before the load, which replaces the arena and the zones. Afterwards the original shapes
    // are no longer there to compare with.
    const int arenaShapes = p->GetArena()->GetShapeCount();
    const float rectHalfHeight = p->GetZone(0)->GetShape(0)->halfHeight;
    MemoryStream in(chunk);
    SettingsRecordSet set;
    ASSERT_FALSE(set.ReadAll(in).damaged);
    // Emptied so that the single combination and the input event found at the end can only have
    // come from the set.
    GlobalEventLists().DeleteAllGlobalEventCombs();
    GlobalEventLists().DeleteAllInputEvents();

    SettingsRecordApplier applier;
    SettingsRecordApplier::Options ao;
    ao.trigBoxOpen = true;
    applier.SetOptions(ao);
    int mode = 0;
    // View 0 still holds its scene here, so the counts below also show that loading replaces and
    // does not append: appending would give four zones and six events. A result of 0 means the set
    // was accepted.
    ASSERT_EQ(ApplyLoadedRecordSet(applier, 0, &set, {4, 0, 0, 0}, mode), 0);
    ASSERT_NE(p->GetArena(), nullptr);
    EXPECT_EQ(p->GetArena()->GetShapeCount(), arenaShapes);
    ASSERT_EQ(p->GetZoneCount(), 2);
    EXPECT_EQ(p->GetZone(0)->name, "Left");
    EXPECT_EQ(p->GetZone(0)->threshold, 12);
    EXPECT_EQ(p->GetZone(0)->GetShape(0)->halfHeight, rectHalfHeight);
    EXPECT_EQ(p->GetZone(1)->kind, QVX_ZoneDynamic);
    EXPECT_EQ(dynamic_cast<QVX_DynamicZOI*>(p->GetZone(1))->ledNumber, 1);
    ASSERT_EQ(p->GetSequenceCount(), 1);
    EXPECT_EQ(p->GetSequenceZone(0, 1), 1);
    ASSERT_EQ(p->GetEventCount(), 3);
    EXPECT_EQ(p->GetEventName(0), "In zone");
    EXPECT_EQ(p->GetEventZone(0), 1);
    // The threshold went through degrees and back. 90 degrees is 1.5707963, about 0.0000001 from
    // the original, hence the tolerance.
    EXPECT_NEAR(p->GetEventThreshold(1), 1.5707964, 1e-6);
    ASSERT_EQ(p->GetCombinationCount(), 1);
    // The record holds only numbers. The pointer must lead to the event object that exists after
    // the load, not to the one replaced by it.
    EXPECT_EQ(p->GetCombination(0)->operands[1].event, p->GetEvent(1));  // resolved again
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
    ASSERT_EQ(GlobalEventLists().GetInputEventCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetInputEvent(0)->inputLine, 3);
}
