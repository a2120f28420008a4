// The LED and marker tables of a settings store (active flags, colours, thresholds, HSV ranges,
// sizes) reach what the program works with, through the real main frame of the three-wavelength
// edition on the simulated rig: after the store is loaded the settings the panes read, the copies
// the trackers draw and match with, and a later save all hold the loaded values, also once the
// behaviour view has tracked frames (each tracked frame hands the settings to the trackers).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/formats/storeformat.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackobject.h"

namespace {

using norv::test::Pump;

// Run hands these ids to the frame's OnCmdMsg and expects it to return true, so an id the frame
// does not handle fails the test there.
constexpr UINT ID_FILE_SAVE_SETTINGS_AS = 32774;
constexpr UINT ID_FILE_LOAD_SETTINGS = 32775;
constexpr UINT ID_FILE_RESTORE_FACTORY_SETTINGS = 32776;

// The payload of every record of the tracker tables of source 0, by type.
std::map<uint16_t, std::vector<uint8_t>> TrackerTables(const std::filesystem::path& path)
{
    // Binary mode matters: the record positions below are byte offsets into the file, and a
    // text-mode translation would shift them.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const settings::StoreScan scan = settings::ScanStore(file);
    EXPECT_FALSE(scan.damaged) << path;
    std::map<uint16_t, std::vector<uint8_t>> out;
    // Records of other types or with another key1 are passed over. A later record of a type
    // replaces an earlier one, so the map holds at most four entries, and a size of four means
    // that every type was found.
    for (const auto& r : scan.records)
        if ((r.type == 10016 || r.type == 10018 || r.type == 10065 || r.type == 10093) && r.key1 == 0) {
            // Only the payload is copied, so two stores compare equal even if their records lie at
            // different offsets.
            const auto begin = file.begin() + static_cast<std::ptrdiff_t>(r.position);
            out[r.type] = std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(r.payloadSize));
        }
    return out;
}

// Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, the form of the trackers'
// trackColor. kLedTrack {11, 22, 33} gives 720896 + 5632 + 33 = 726561.
int32_t Packed(const QVX_Rgb& c) { return (int32_t{c.r} << 16) | (int32_t{c.g} << 8) | int32_t{c.b}; }

class TrackerTablesRoadTest : public norv::test::RigFrameTest {
protected:
    // The order counts: the frame closes while the scripted prompts are still in place, then the
    // application lets go of ui_, which is destroyed before the base fixture's own members.
    void TearDown() override
    {
        CloseFrame();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    // Hides the base MakeFrame and calls it once the edition, prompts and rig are in place. Call
    // it inside ASSERT_NO_FATAL_FAILURE, because a failed ASSERT here only leaves this function,
    // not the test.
    void MakeFrame()
    {
        UseEdition("BCL");
        winApp_.SetPrompts(&ui_);
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::MakeFrame());
        ASSERT_TRUE(GetSourceProcessor(0) && GetSourceProcessor(0)->IsBehaviourView());
    }

    void Run(UINT id) { EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id; }

    // The file name is queued before the command runs, ready for when the command asks for it. The
    // checks here are EXPECTs because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    std::filesystem::path SaveStore(const std::string& name)
    {
        const std::filesystem::path path = dir_ / name;
        ui_.AnswerFile(path.string());
        Run(ID_FILE_SAVE_SETTINGS_AS);
        Pump();
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        return path;
    }

    // The behaviour view tracks `frames` more frames.
    static void TrackFrames(int frames)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        // The goal counts from the frames already processed: at 40 frames, a call with 3 waits for
        // 43.
        const auto until = p->GetFramesProcessed() + frames;
        ASSERT_TRUE(norv::test::WaitUntil([&] { return p->GetFramesProcessed() >= until; }, 60))
            << "the behaviour view tracked no frames";
    }

    ui::ScriptedPrompts ui_{"NorvPhoto"};
};

// The values set in the tables, away from the factory values.
constexpr QVX_Rgb kLedTrack{11, 22, 33}, kLedCG{44, 55, 66}, kLedContour{77, 88, 99}, kLedFill{12, 34, 56};
// The two target colours differ by swapped red and green, so a mix-up of LED and marker tables or
// of channels shows in the comparisons.
constexpr QVX_Rgb kLedTarget{10, 200, 30};
constexpr QVX_Rgb kMarkerTrack{200, 100, 50}, kMarkerCG{5, 6, 7}, kMarkerTarget{200, 10, 30};

TEST_F(TrackerTablesRoadTest, a_loaded_store_sets_the_tracker_tables_the_trackers_use_and_a_later_save_keeps_them)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        // Frames keep arriving, so the settings are changed under the processor's lock. The block
        // ends before the save command runs, which releases it.
        QVX_ProcessorLock lock(*p);
        p->SetAutoLedColors(false);
        p->SetLedActive(1, true);
        p->SetLedActive(2, false);
        p->SetLedTargetColor(1, kLedTarget.r, kLedTarget.g, kLedTarget.b);
        p->SetLedTrackColor(1, kLedTrack.r, kLedTrack.g, kLedTrack.b);
        p->SetLedCGColor(1, kLedCG.r, kLedCG.g, kLedCG.b);
        p->SetLedContourColor(1, kLedContour.r, kLedContour.g, kLedContour.b);
        p->SetLedContourFillColor(1, kLedFill.r, kLedFill.g, kLedFill.b);
        // Marker 4 carries the colours and threshold, 6 the HSV values and 7 the areas. The checks
        // after the load read the same slots, so change both places together.
        p->SetMarkerActive(4, true);
        p->SetMarkerTargetColor(4, kMarkerTarget.r, kMarkerTarget.g, kMarkerTarget.b);
        p->SetMarkerThreshold(4, 99);
        p->SetMarkerTrackColor(4, kMarkerTrack.r, kMarkerTrack.g, kMarkerTrack.b);
        p->SetMarkerCGColor(4, kMarkerCG.r, kMarkerCG.g, kMarkerCG.b);
        p->SetMarkerHue(6, 120);
        p->SetMarkerHueTolerance(6, 15);
        p->SetMarkerSaturation(6, 60);
        p->SetMarkerSaturationTolerance(6, 25);
        p->SetMarkerValue(6, 70);
        p->SetMarkerValueTolerance(6, 33);
        p->SetMarkerMinArea(7, 21);
        p->SetMarkerMaxArea(7, 2100);
    }
    const std::filesystem::path saved = SaveStore("configured.ktst");
    const auto configured = TrackerTables(saved);
    // The loop at the end visits only what this map holds; with an empty map it would pass without
    // comparing anything.
    ASSERT_EQ(configured.size(), 4u) << "the store carries the four tracker tables of source 0";

    Run(ID_FILE_RESTORE_FACTORY_SETTINGS);
    Pump();
    // These two make sure the reset really replaced the configured values; otherwise the checks
    // after the load could pass on leftovers.
    ASSERT_NE(p->GetMarkerMinArea(7), 21);
    ASSERT_NE(p->GetLedTrackColor(1), kLedTrack);
    // Frames tracked now give the trackers the factory values, so matching values later must have
    // come from the load.
    ASSERT_NO_FATAL_FAILURE(TrackFrames(3));

    ui_.AnswerFile(saved.string());
    Run(ID_FILE_LOAD_SETTINGS);
    Pump();
    ASSERT_NO_FATAL_FAILURE(TrackFrames(5));

    // The settings the panes read and the writers write.
    EXPECT_TRUE(p->IsLedActive(1));
    EXPECT_FALSE(p->IsLedActive(2));
    EXPECT_EQ(p->GetLedTargetColor(1), kLedTarget);
    EXPECT_EQ(p->GetLedTrackColor(1), kLedTrack);
    EXPECT_EQ(p->GetLedCGColor(1), kLedCG);
    EXPECT_EQ(p->GetLedContourColor(1), kLedContour);
    EXPECT_EQ(p->GetLedContourFillColor(1), kLedFill);
    EXPECT_TRUE(p->IsMarkerActive(4));
    EXPECT_EQ(p->GetMarkerTargetColor(4), kMarkerTarget);
    EXPECT_EQ(p->GetMarkerThreshold(4), 99);
    EXPECT_EQ(p->GetMarkerTrackColor(4), kMarkerTrack);
    EXPECT_EQ(p->GetMarkerCGColor(4), kMarkerCG);
    EXPECT_EQ(p->GetMarkerHue(6), 120);
    EXPECT_EQ(p->GetMarkerValueTolerance(6), 33);
    EXPECT_EQ(p->GetMarkerMinArea(7), 21);
    EXPECT_EQ(p->GetMarkerMaxArea(7), 2100);

    // What the trackers draw and match with, after frames were tracked.
    {
        // The lock covers the whole block because rat, led and m refer to the processor's live
        // data, not to copies.
        QVX_ProcessorLock lock(*p);
        const QVX_OneRat& rat = p->GetAnimal();
        const QVX_LED& led = rat.leds[1];
        EXPECT_EQ(led.trackColor, Packed(kLedTrack)) << "the LED's track is drawn in the loaded colour";
        EXPECT_GT(led.targetLength, 0.0f) << "the LED is matched against the loaded target colour";
        // Green is 200 in kLedTarget. Dividing by the tracker's own length checks that its unit
        // vector and length agree, without fixing the length here.
        EXPECT_NEAR(led.targetUnit[1], 200.0f / led.targetLength, 1e-4f);
        EXPECT_EQ(rat.markers[4].trackColor, Packed(kMarkerTrack));
        // The expected ranges come from the marker's own update methods, so this checks that the
        // six loaded values arrived, not the range formulas themselves.
        QVX_Marker expected;
        expected.hue = 120;
        expected.hueTolerance = 15;
        expected.saturation = 60;
        expected.saturationTolerance = 25;
        expected.value = 70;
        expected.valueTolerance = 33;
        expected.UpdateHueRange();
        expected.UpdateSaturationRange();
        expected.UpdateValueRange();
        const QVX_Marker& m = rat.markers[6];
        EXPECT_EQ(std::make_pair(m.hueLow, m.hueHigh), std::make_pair(expected.hueLow, expected.hueHigh))
            << "the marker is matched within the loaded hue range";
        EXPECT_EQ(std::make_pair(m.saturationLow, m.saturationHigh),
                  std::make_pair(expected.saturationLow, expected.saturationHigh));
        EXPECT_EQ(std::make_pair(m.valueLow, m.valueHigh), std::make_pair(expected.valueLow, expected.valueHigh));
        EXPECT_EQ(rat.markers[7].Full().minArea, 21) << "the tracked frames keep the loaded sizes";
        EXPECT_EQ(rat.markers[7].Full().maxArea, 2100);
    }

    // This save follows the tracked frames, so a change they made to the tables would show as
    // differing bytes. A missing record type makes at() throw, which gtest reports as a failure.
    const auto again = TrackerTables(SaveStore("loaded.ktst"));
    for (const auto& [type, bytes] : configured)
        EXPECT_EQ(again.at(type), bytes) << "record " << type << " is saved as it was loaded";
}

}  // namespace
