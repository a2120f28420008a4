// A live recording carries its source's settings: a short AVI recorded from synthetic frames of a
// view with a scene holds the source's record set in its "NVST" chunk, and opening the file
// again rebuilds the scene in a cleared view, with the refusal for a view that did not record it.
#include "vantor3/processing/road/road_fixture.h"

#include "vantor3/model/eventlists.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/settings/loadrecordset.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"

#include <gtest/gtest.h>

namespace {

using road_test::RoadFixture;

constexpr int kW = 64;
constexpr int kH = 48;

class RecordedSettings : public RoadFixture {
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        SetSourceEdition(CVantorEdition::BuiltIn());
        VideoConfigState& config = TheVideoConfig();
        config.configuration = VideoConfiguration::Cameras;
        config.cameraOn[0] = true;
    }
    void TearDown() override
    {
        GlobalEventLists().DeleteAllGlobalEventCombs();
        GlobalEventLists().DeleteAllInputEvents();
        RoadFixture::TearDown();
    }

    // View 0's scene: an arena circle, a static zone with a rectangle, a dynamic zone with a
    // circle, a sequence of both, a zone event and an angle event, a combination of the two.
    static void BuildScene(QVX_SourceProcessor& p)
    {
        QVX_ProcessorLock lock(p);
        p.AddArenaCircle(32, 24, 20, 20, 0, QVX_OpUnion);
        QVX_BasicZOI* z = p.AddStaticZone();
        z->SetName("Nest");
        p.AddZoneRectangle(0, 10, 10, 4, 6, 0, QVX_OpUnion);
        p.AddDynamicZone();
        p.AddZoneCircle(1, 40, 30, 5, 5, 0, QVX_OpUnion);
        p.RebuildScene();
        p.AddZoneSequence();
        p.AddSequenceZone(0);
        p.SetSequenceZone(0, 0, 1);
        p.AddEvent();
        p.SetEventTarget(0, QVX_EventZone);
        p.SetEventZone(0, 0);
        p.SetEventName(0, "Nest entry");
        p.AddEvent();
        p.SetEventTarget(1, QVX_EventHeadDirObject);
        p.SetEventThreshold(1, 1.5707964);
        p.AddEventCombination();
        p.SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0);
        p.SetCombinationOperand(0, 1, QVX_EventRefSource, 0, 1);
    }

    // Records three synthetic frames of view 0 through the run-state object.
    void Record(QVX_SourceProcessor& p)
    {
        road_test::CamerasEnvironment env;
        CTrackModeController controller(SourceEdition(), &env);
        controller.SetSource(0, &p);
        ASSERT_TRUE(p.BuildFrameHeader());
        std::vector<uint8_t> pixels(kW * kH * 4, 70);
        int n = 0;
        auto frame = [&] {
            QVX_FrameData f;
            f.data = pixels.data();
            f.width = kW;
            f.height = kH;
            f.bytesPerPixel = 4;
            f.stride = kW * 4;
            f.timeStamp = LONGLONG(n) * 33333;
            f.frameCounter = uint32_t(++n);
            f.fromCamera = true;
            ASSERT_TRUE(p.ProcessFrame(f));
        };
        controller.StartRecordingAll();
        ASSERT_TRUE(p.GetRecorderAdapter()->DidLastStartSucceed());
        frame();
        frame();
        frame();
        controller.StopRecordingAll();
        frame();
        ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0}));
    }

    // The settings chunk of the recording of view 0 as the reader finds it in the file.
    std::vector<uint8_t> RecordedChunk()
    {
        CAviReader reader;
        reader.Open((dir_ / "view0.AVI").string());
        EXPECT_TRUE(reader.IsOpenedOk());
        if (!reader.IsOpenedOk() || reader.GetSettingsSize() <= 0)
            return {};
        return {reader.GetSettingsData(), reader.GetSettingsData() + reader.GetSettingsSize()};
    }

    // A file source of view v that opens the recording.
    QVX_SourceProcessor* OpenInView(int v)
    {
        QVX_Source* s = GetSource(v) ? GetSource(v) : CreateSource(v);
        QVX_SourceProcessor* q = s->GetProcessor() ? s->GetProcessor() : s->CreateProcessor(nullptr, nullptr, kW, kH, v);
        s->SetSourceType(kSourceTypeFile);
        EXPECT_TRUE(q->OpenVideoFile((dir_ / "view0.AVI").string()));
        return q;
    }
};

}  // namespace

TEST_F(RecordedSettings, LiveRecordingCarriesTheSceneAndAnotherViewRebuildsItOnlyWhenAllowed)
{
    QVX_SourceProcessor* p = MakeRecordingSource(0, kW, kH, kSourceTypeCamera);
    BuildScene(*p);
    AddGlobalEventComb();
    Record(*p);

    // The chunk as the reader finds it in the file.
    {
        CAviReader reader;
        reader.Open((dir_ / "view0.AVI").string());
        ASSERT_TRUE(reader.IsOpenedOk());
        ASSERT_GT(reader.GetSettingsSize(), 0);
        settings::MemoryStream in(
            std::span<const uint8_t>(reader.GetSettingsData(), size_t(reader.GetSettingsSize())));
        SettingsRecordSet set;
        ASSERT_FALSE(set.ReadAll(in).damaged);
        EXPECT_EQ(set.GetRecordCount(1000), 1);
        ASSERT_EQ(set.GetRecordCount(1101), 1);
        EXPECT_EQ(set.GetRecord(1101, 0)->As<settings::Rec1101>()->viewNum, 0);
        ASSERT_EQ(set.GetRecordCount(1107), 2);
        EXPECT_EQ(set.GetRecord(1107, 1)->As<settings::Rec1107>()->threshold, 90.0);
        EXPECT_EQ(set.GetRecordCount(1097), 1);
        EXPECT_EQ(set.GetRecordCount(1098), 1);
        // The processor's own tracker and option records come with it.
        EXPECT_EQ(set.GetRecordCount(1016), 1);
        EXPECT_EQ(set.GetRecordCount(1072), 1);
        EXPECT_EQ(set.GetRecordCount(1110), 1);
    }

    // A view that did not record the file refuses it and keeps its own scene.
    QVX_SourceProcessor* other = OpenInView(2);
    ASSERT_NE(other->GetFileSettings(), nullptr);
    other->AddEvent();
    const QVX_Arena* ownArena = other->GetArena();
    SettingsRecordApplier applier;
    SettingsRecordApplier::Options o;
    o.edition = SourceEdition();
    o.configuration = VideoConfiguration::Files;
    o.trigBoxOpen = false;
    applier.SetOptions(o);
    int mode = 0;
    EXPECT_EQ(ApplyLoadedRecordSet(applier, 2, other->GetFileSettings(), {4, 0, 0, 0}, mode), 1);
    EXPECT_EQ(other->GetEventCount(), 1);
    EXPECT_EQ(other->GetArena(), ownArena);

    // The same view number, after the scene was lost, gets it back from the file.
    DestroySource(0);
    GlobalEventLists().DeleteAllGlobalEventCombs();
    QVX_SourceProcessor* back = OpenInView(0);
    ASSERT_NE(back->GetFileSettings(), nullptr);
    ASSERT_EQ(ApplyLoadedRecordSet(applier, 0, back->GetFileSettings(), {4, 0, 0, 0}, mode), 0);
    ASSERT_NE(back->GetArena(), nullptr);
    EXPECT_EQ(back->GetArena()->GetShapeCount(), 1);
    ASSERT_EQ(back->GetZoneCount(), 2);
    EXPECT_EQ(back->GetZone(0)->name, "Nest");
    EXPECT_EQ(back->GetZone(1)->kind, QVX_ZoneDynamic);
    EXPECT_EQ(back->GetSequenceZone(0, 0), 1);
    ASSERT_EQ(back->GetEventCount(), 2);
    EXPECT_EQ(back->GetEventName(0), "Nest entry");
    EXPECT_NEAR(back->GetEventThreshold(1), 1.5707964, 1e-6);
    EXPECT_EQ(back->GetEventBitNumber(0), -1);  // no trigger box: no output line
    ASSERT_EQ(back->GetCombinationCount(), 1);
    EXPECT_EQ(back->GetCombination(0)->operands[0].event, back->GetEvent(0));
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);

    // Viewing sessions as recorded in this edition, any view takes the file's scene.
    o.viewingAsRecorded = true;
    applier.SetOptions(o);
    EXPECT_EQ(ApplyLoadedRecordSet(applier, 2, other->GetFileSettings(), {4, 0, 0, 0}, mode), 0);
    EXPECT_EQ(other->GetEventCount(), 2);
    EXPECT_EQ(other->GetZoneCount(), 2);
}

// A builder that hands fixed bytes and counts its calls.
class FixedChunkBuilder : public IRecordingSettingsBuilder {
public:
    std::vector<uint8_t> BuildRecordingSettingsChunk(int source) override
    {
        sources.push_back(source);
        return bytes;
    }
    std::vector<uint8_t> bytes{0xE8, 0x03, 0x02, 0x00, 0x07, 0x00};
    std::vector<int> sources;
};

TEST_F(RecordedSettings, TheChunkIsBuiltAboveTheProcessorAndRecordedAsItWasHandedDown)
{
    // The running system's builder: the recording holds exactly the chunk the settings layer
    // builds for the source (the bytes of every recording before the builder was handed down).
    QVX_SourceProcessor* p = MakeRecordingSource(0, kW, kH, kSourceTypeCamera);
    BuildScene(*p);
    AddGlobalEventComb();
    Record(*p);
    const std::vector<uint8_t> recorded = RecordedChunk();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded, BuildSourceRecordingSettings(0));
    EXPECT_EQ(recorded, TheRecordingSettingsBuilder().BuildRecordingSettingsChunk(0));

    // Another builder: its bytes, asked for this source, are what the file carries.
    DestroySource(0);
    FixedChunkBuilder fixed;
    QVX_SourceProcessor* q = MakeRecordingSource(0, kW, kH, kSourceTypeCamera, &fixed);
    Record(*q);
    EXPECT_EQ(RecordedChunk(), fixed.bytes);
    ASSERT_FALSE(fixed.sources.empty());
    EXPECT_EQ(fixed.sources.front(), 0);
}

TEST_F(RecordedSettings, AProcessorGetsNoRecorderWithoutABuilderOfTheChunk)
{
    QVX_Source* s = CreateSource(0);
    QVX_SourceProcessor* p = s->CreateProcessor(nullptr, nullptr, kW, kH, 0);
    EXPECT_EQ(p->CreateRecorder(nullptr, nullptr), nullptr);
    EXPECT_EQ(p->GetRecorderAdapter(), nullptr);
    EXPECT_EQ(p->GetVideoRecorder(), nullptr);
    // With one it records.
    EXPECT_NE(p->CreateRecorder(nullptr, &TheRecordingSettingsBuilder()), nullptr);
    EXPECT_NE(p->GetRecorderAdapter(), nullptr);
}
