// Bounded fuzz loops over mutated inputs of the appliers (run clean under AddressSanitizer with
// -DNORV_SANITIZE=ON): recorded record sets with a full scene and 3D records applied to a view
// and to a calibration engine, and mutated stores loaded and then updated record by record.
#include "fake_frame_steps.h"
#include "support/temp_dir.h"
#include "vantor3/settings/processorstore.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/loadbinary.h"
#include "vantor3/settings/loadedsettings.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/settings/settingsrecordbuilder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace settings;

namespace {

// A small repeatable generator: the same seed gives the same mutations on every run, so a failing
// round can be run again.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : s_(seed) {}
    uint32_t Next()
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The lowest bits of such a sequence
        // repeat after very few steps (bit 0 merely alternates), so the low eight are dropped and
        // the result lies in 0 to 2^24 - 1.
        s_ = s_ * 1103515245u + 12345u;
        return s_ >> 8;
    }

private:
    uint32_t s_;
};

// Works on its own copy, so the caller's bytes stay intact and damage does not pile up from round
// to round. Kind 0 writes random bytes, 1 writes 0xFF, 2 writes 0x7F and 3 cuts the data; with 8
// bytes or fewer, kind 3 writes 0x7F instead. In the top byte of an int32 holding 2, 0x7F gives
// 2130706434 and 0xFF gives -16777214.
std::vector<uint8_t> Mutate(std::vector<uint8_t> v, Lcg& r)
{
    const int kind = static_cast<int>(r.Next() % 4);
    if (kind == 3 && v.size() > 8) {
        // The new length is 0 to size - 1, so something is always lost and the result may be
        // empty.
        v.resize(r.Next() % v.size());  // cut short anywhere
        return v;
    }
    const int n = 1 + static_cast<int>(r.Next() % 4);
    // The emptiness test also keeps the modulo below from dividing by zero. Two passes may hit the
    // same byte.
    for (int k = 0; k < n && !v.empty(); ++k) {
        const size_t at = r.Next() % v.size();
        // Counts and ids live in little-endian int32 fields: large and negative values matter.
        v[at] = kind == 0 ? static_cast<uint8_t>(r.Next()) : kind == 1 ? 0xFF : 0x7F;
    }
    return v;
}

class SettingsFuzz : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(CVantorEdition::BuiltIn());
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* q = CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
            ASSERT_NE(q, nullptr);
            q->SetSourceType(kSourceTypeFile);
        }
        p = GetSourceProcessor(0);
        QVX_ProcessorLock lock(*p);
        p->AddArenaCircle(320, 240, 200, 200, 0, QVX_OpUnion);
        QVX_FreehandShape* f = p->AddArenaFreehand(0, QVX_OpDifference);
        // The points run from (10, 10) to (38, 22) on one straight line, so this freehand shape
        // encloses no area.
        for (int k = 0; k < 5; ++k)
            f->AddPoint(10 + 7 * k, 10 + 3 * k);
        f->BuildContour();
        p->AddStaticZone();
        p->AddZoneRectangle(0, 200, 100, 10, 20, 0, QVX_OpUnion);
        p->AddDynamicZone();
        p->AddZoneCircle(1, 300, 300, 25, 25, 45, QVX_OpUnion);
        p->RebuildScene();
        p->AddZoneSequence();
        p->AddSequenceZone(0);
        for (int e = 0; e < 3; ++e) {
            p->AddEvent();
            p->SetEventTarget(e, e);
        }
        p->AddEventCombination();
        p->SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0);
        p->AddEventCombination();
        p->SetCombinationOperand(1, 0, QVX_EventRefSourceComb, 0, 0);
    }
    void TearDown() override
    {
        // The global lists do not belong to a source, so they are emptied separately; otherwise
        // their entries would reach the next test.
        DeleteAllGlobalEventCombs();
        DeleteAllInputEvents();
        DestroyAllSources();
    }
    // Borrowed from source 0 and invalid once TearDown has destroyed the sources.
    QVX_SourceProcessor* p = nullptr;
};

}  // namespace

// Two record streams are joined into one buffer, and each round applies a freshly damaged copy to
// the same view and 3D objects. What one round leaves behind is the next one's starting state.
TEST_F(SettingsFuzz, MutatedRecordSetsApplyWithinTheirBounds)
{
    AddGlobalEventComb();
    AddInputEvent();
    CTavima source(640, 480, 50);
    CMetr3D sourceMetr;
    for (int c = 0; c < 2; ++c) {
        source.cameraMatrix[c] = cv::Mat::eye(3, 3, CV_64F);
        source.distortion[c] = cv::Mat::zeros(1, 4, CV_64F);
        source.poseRows[c] = cv::Mat::ones(11, 6, CV_64F);
        source.errorRow[c] = cv::Mat::ones(1, 11, CV_64F);
    }
    source.pairs[0].present = 1;
    source.pairs[0].fundamentalMatrix = cv::Mat::eye(3, 3, CV_64F);
    sourceMetr.markerConnections.AddConnection();
    SettingsRecordBuilder b;
    b.SetCalibration(&source, &sourceMetr);
    RecordingSettingsOptions ro;
    ro.edition = CVantorEdition::BuiltIn();
    std::vector<uint8_t> chunk = BuildRecordingSettings(b, 0, ro);
    MemoryStream extra;
    for (int16_t id : {1070, 1071, 1067, 1068, 1069, 1064})
        b.AddRecord(extra, id, 0);
    for (int c = 0; c < 2; ++c)
        for (int16_t id : {1056, 1057, 1058})
            b.AddRecord(extra, id, c);
    b.AddCameraPairMatrices(extra);
    b.Add3DConnections(extra);
    // The calibration records go last, so a cut removes them before it reaches the recorded
    // settings.
    chunk.insert(chunk.end(), extra.Contents().begin(), extra.Contents().end());

    // Separate from the objects the records were built from, so the checks below look at what
    // applying the records did.
    CTavima target(640, 480, 50);
    CMetr3D metr;
    SettingsRecordApplier applier;
    SettingsRecordApplier::Options o;
    o.edition = CVantorEdition::BuiltIn();
    o.trigBoxOpen = false;
    applier.SetOptions(o);
    FakeLoadedSteps steps;
    LoadedSettingsHooks h(steps);
    h.useGlobal3D = false;
    h.tavima = &target;
    h.metr = &metr;
    RecordingPrompts prompts;
    h.prompts = &prompts;
    // Rounds draw different amounts of numbers: a cut takes two, random bytes up to ten. Skipping
    // a round therefore changes the later ones.
    Lcg r(20261226);
    for (int round = 0; round < 300; ++round) {
        const std::vector<uint8_t> m = Mutate(chunk, r);
        MemoryStream in(m);
        SettingsRecordSet set;
        set.ReadAll(in);
        ApplyLoadedSettingsToView(applier, 0, &set, {4, 0, 0, 0}, h);
        // Whatever the counts said, the scene holds no more than the records could give.
        EXPECT_LE(p->GetZoneCount(), static_cast<int>(set.Size())) << round;
        // A set cut before its first 1107 record has a count of 0 and must leave no events, not
        // even those of the previous round.
        EXPECT_LE(p->GetEventCount(), set.GetRecordCount(1107)) << round;
        EXPECT_LE(metr.markerConnections.GetCount(), static_cast<int>(set.Size())) << round;
        // Frames are skipped while a source is marked as loading, so the mark must be gone even
        // after a damaged set.
        EXPECT_FALSE(IsSourceLoading(0)) << round;
        for (int c = 0; c < CTavima::kViews; ++c)
            EXPECT_LE(target.poseRows[c].rows, CTavima::kMaxSnapshots + 2) << round;
    }
}

TEST_F(SettingsFuzz, MutatedStoresLoadAndUpdateWithoutFault)
{
    norv::test::TempDir dir;
    // Used by the commands only; each load below fills an index of its own.
    SettingsIndex index;
    SettingsCommands commands(index);
    SettingsCommandContext c;
    c.edition = CVantorEdition::BuiltIn();
    c.sourceCount = 2;
    c.overlay.hasExperiment = true;
    c.overlay.experimentName = "E";
    c.overlay.root = dir.path().string();
    c.overlay.hasOverlay = true;
    // The processors' values go through their real owners in both directions.
    ProcessorStoreOwners owners;
    c.values = &owners;
    ASSERT_TRUE(commands.SaveOverlaySettings(c));
    const std::string path = OverlayStorePath(c.overlay, true);
    std::vector<uint8_t> store;
    {
        std::ifstream f(path, std::ios::binary);
        store.assign(std::istreambuf_iterator<char>(f), {});
    }
    // Mutate needs more than 8 bytes to make its cuts, and a nearly empty store would exercise
    // little.
    ASSERT_GT(store.size(), 100u);

    Lcg r(77);
    for (int round = 0; round < 150; ++round) {
        const std::vector<uint8_t> m = Mutate(store, r);
        // Saves and updates leave the store read-only. Without write permission the stream below
        // would fail to open without a word, and the round would test the previous round's file.
        std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        {
            // The inner scope closes the stream, so all bytes are on file before the reader opens
            // it.
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
        }
        SettingsIndex loadIndex;
        SettingsBinaryReader reader(loadIndex, BinaryReaderOptions{});
        BinarySettingsLoadOptions o;
        o.edition = c.edition;
        o.sourceCount = 2;
        o.configuration = VideoConfiguration::Files;
        RecordingPrompts prompts;
        o.prompts = &prompts;
        FakeLoadSteps steps;
        o.steps = &steps;
        o.target = &owners;
        std::string current;
        // The result is ignored because a damaged store may load or be refused; either way the
        // call must return and clear the loading mark.
        LoadBinarySettingsFile(reader, path, o, current);
        EXPECT_FALSE(IsSourceLoading(0)) << round;
        // An update of a damaged store fails or changes only what it names; it never grows the
        // file by more than the records it appends.
        commands.SetIndexedStore("");
        // The size of the bytes written this round, not of the original store: after a cut to 50
        // bytes the file may reach 4146 at most.
        const size_t before = m.size();
        commands.UpdateOverlaySettingsRecord(c, 10022, 0, -1, -1);
        // This form of file_size throws when the file is missing, so a failed update must also
        // leave the store in place.
        EXPECT_LE(std::filesystem::file_size(path), before + 4096) << round;
    }
}
