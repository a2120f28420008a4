// The colour markers are found with the HSV ranges of the settings store loaded last, through the
// real main frame of the 3D photometry edition on the paced rig of three colour cameras that see
// the marked animal: the user sets marker 1's range to the red ball's colours in the Tracking
// pane and saves a store, moves the hue to one of no ball and saves another; loading the stores
// in turn makes the tracker find the red ball, lose it and find it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calib3d_fixture.h"
#include "frame_ui_wait.h"
#include "platform/rig/rig.h"
#include "platform/rig/scene_markers.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/proptracker/trackerids.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace {

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

constexpr int kViews = 3;
constexpr UINT kExtendedMarkers = 33272;
constexpr UINT ID_FILE_SAVE_SETTINGS_AS = 32774;
constexpr UINT ID_FILE_LOAD_SETTINGS = 32775;

class MarkerHsvRoadTest : public norv::test::Calib3DFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SetUpRig(norv::test::ChessboardRigText(kViews, /*colour=*/true, 4)));
        winApp_.SetPrompts(&ui_);
    }

    void TearDown() override
    {
        Calib3DFrameTest::TearDown();
        winApp_.SetPrompts(nullptr);
    }

    bool Command(UINT id) { return frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr); }

    CPropWndTracker* TrackingPane()
    {
        if (!PaneWndAt(PropWndTrackerTable, 0))
            Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Tracking, 0)));
        WaitUntil([&] { return PaneWndAt(PropWndTrackerTable, 0) != nullptr; }, 10);
        return PaneWndAt(PropWndTrackerTable, 0);
    }

    // Marker 1 ticked in the Tracking pane, its hue slid to `hue` and its saturation and value
    // ranges to the balls' colours.
    void SetMarkerOne(int hue)
    {
        using namespace trk;
        CPropWndTracker* w = TrackingPane();
        ASSERT_NE(w, nullptr);
        auto* box = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(w->Item(MarkerGroup(0), 0, kMarker));
        ASSERT_NE(box, nullptr);
        if (!box->GetCheck())
            box->SetCheck(true);
        const std::pair<int, float> sliders[] = {{kMarkerHue, static_cast<float>(hue)},
                                                 {kMarkerHueTolerance, 20.0f},
                                                 {kMarkerSaturation, 80.0f},
                                                 {kMarkerSaturationTolerance, 30.0f},
                                                 {kMarkerValue, 80.0f},
                                                 {kMarkerValueTolerance, 30.0f}};
        for (const auto& [number, value] : sliders) {
            auto* slider = dynamic_cast<shell::CQVXCustomSliderItem*>(w->Item(MarkerGroup(0), 0, number));
            ASSERT_NE(slider, nullptr) << "row " << number;
            slider->SetValue(value);
        }
        Pump();
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        QVX_ProcessorLock lock(*p);
        ASSERT_TRUE(p->IsMarkerActive(0));
        ASSERT_EQ(p->GetMarkerHue(0), hue);
    }

    fs::path SaveStore(const std::string& name)
    {
        const fs::path path = dir_.path() / name;
        ui_.AnswerFile(path.string());
        EXPECT_TRUE(Command(ID_FILE_SAVE_SETTINGS_AS));
        Pump();
        EXPECT_TRUE(fs::exists(path)) << path;
        return path;
    }

    void LoadStore(const fs::path& path)
    {
        ui_.AnswerFile(path.string());
        EXPECT_TRUE(Command(ID_FILE_LOAD_SETTINGS));
        Pump();
    }

    static bool MarkerOneFound()
    {
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        QVX_ProcessorLock lock(*p);
        return p->GetAnimal().markers[0].found != 0;
    }

    // After the load, view 1 tracks frames until marker 1 is found (or lost) as `expected`, and
    // it stays so over the next frames.
    static void ExpectMarkerOne(bool expected, const char* what)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        ASSERT_TRUE(WaitUntil([&] { return MarkerOneFound() == expected; }, 60)) << what;
        const int until = p->GetFramesProcessed() + 10;
        bool held = true;
        ASSERT_TRUE(WaitUntil([&] {
            held = held && MarkerOneFound() == expected;
            return p->GetFramesProcessed() >= until;
        }, 60)) << "view 1 tracked no frames";
        EXPECT_TRUE(held) << what << " over ten frames";
    }

    ui::ScriptedPrompts ui_{"NorvPhoto"};
};

TEST_F(MarkerHsvRoadTest, markers_are_found_with_the_hsv_ranges_of_the_store_loaded_last)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    // The board taken away: the cameras see the coloured balls.
    ASSERT_EQ(rig_->TakeBoardAway(), kViews);
    AddCurrentExperiment("Mouse A");
    ASSERT_TRUE(Command(kExtendedMarkers));
    Pump();
    ASSERT_EQ(GetTrackModeController()->GetMode(), CTrackModeController::kModeExtendedMarkers);

    const int red = rig::MarkerScene::Hue(0);
    ASSERT_NO_FATAL_FAILURE(SetMarkerOne(red));
    ASSERT_NO_FATAL_FAILURE(ExpectMarkerOne(true, "the red ball with the pane's range"));
    const fs::path matching = SaveStore("red.ktst");
    // The hue across the wheel from red: no ball has it.
    ASSERT_NO_FATAL_FAILURE(SetMarkerOne((red + 180) % 360));
    ASSERT_NO_FATAL_FAILURE(ExpectMarkerOne(false, "no ball with the pane's range"));
    const fs::path missing = SaveStore("none.ktst");

    LoadStore(matching);
    EXPECT_EQ(GetSourceProcessor(0)->GetMarkerHue(0), red);
    ASSERT_NO_FATAL_FAILURE(ExpectMarkerOne(true, "the red ball with the loaded range"));
    LoadStore(missing);
    EXPECT_EQ(GetSourceProcessor(0)->GetMarkerHue(0), (red + 180) % 360);
    ASSERT_NO_FATAL_FAILURE(ExpectMarkerOne(false, "no ball with the loaded range"));
    LoadStore(matching);
    ASSERT_NO_FATAL_FAILURE(ExpectMarkerOne(true, "the red ball again with the range loaded again"));
}

}  // namespace
