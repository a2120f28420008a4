// The photometry editions' starts with a trigger box that does not fit them or with none, and the
// trigger-box edition's per-source recording buttons:
// - the two-wavelength edition on the three-wavelength rig, whose trigger box belongs to the
//   other photometry system: one message, over the shown main window, names the box the edition
//   needs; the program starts in Files with no camera running, and the window answers the user;
// - the trigger-box edition on its cameras without a box: Files with its file views, not the
//   layout of a configuration without any;
// - the trigger-box edition on its rig: Video 1's Record button records source 1 alone, its Stop
//   ends that recording.
#include <QDialog>
#include <QDockWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/recording/videorecorder.h"
#include "window_app.h"
#include "window_widgets.h"

namespace {

using namespace norv::window;

class WindowPhotometryBoxesTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    norv::test::TempDir dir_;
};

TEST_F(WindowPhotometryBoxesTest, the_two_wavelength_edition_on_the_three_wavelength_box_says_so_once_over_the_window)
{
    WindowApp app(dir_.path(), "three-wavelength");
    app.InstallEdition("Flags=BCM\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    const UserPrompts& prompts = app.Prompts();
    auto mismatches = [&] {
        return std::count_if(prompts.messageBoxes.begin(), prompts.messageBoxes.end(), [](const ui::MessageBoxRequest& b) {
            return b.text.find("commutator-based Multi-Wavelength Photometry Box") != std::string::npos;
        });
    };
    ASSERT_TRUE(WaitUntil([&] { return mismatches() > 0; }, 30)) << BoxTexts(prompts) << app.Log().Tail();
    EXPECT_TRUE(TheVideoConfig().IsFiles());

    // The window answers: a pane opened from the View menu shows.
    if (!Pane("Sessions")) {
        ASSERT_TRUE(app.ChooseMenu({"View", "Sessions"}, &why)) << why;
        EXPECT_TRUE(WaitUntil([] { return Pane("Sessions") != nullptr; }, 10)) << PaneTitles();
    }
    for (int v = 0; v < kMaxVideoSources; ++v) {
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        EXPECT_FALSE(p && p->IsCameraSource() && p->IsAcquiring()) << "view " << v + 1 << " runs a camera on the wrong box";
    }

    EXPECT_EQ(mismatches(), 1) << BoxTexts(prompts);
    EXPECT_EQ(prompts.messageBoxes.size(), 1u) << "one message and no other:" << BoxTexts(prompts);
    EXPECT_TRUE(prompts.boxesBehind.empty()) << "box without the shown main window behind it:" << BoxTexts(prompts);
    EXPECT_TRUE(Logged(app, "is not the photometry box of this edition")) << app.Log().Tail();
    EXPECT_TRUE(app.Exit(&why)) << why;
}

TEST_F(WindowPhotometryBoxesTest, the_trigger_box_edition_without_its_box_starts_in_files_with_its_file_views)
{
    // The trigger-box edition's rig without the box.
    const std::filesystem::path rigFile = dir_.path() / "no-box.rig";
    std::ofstream(rigFile) << "clock period_us=33333\n"
                              "camera model=\"Firefly MV FMVU-03MTC\" serial=15230001 scene=arena seed=1 usb_bus=3\n"
                              "camera model=\"Firefly MV FMVU-03MTC\" serial=15230002 scene=arena seed=2 usb_bus=3\n"
                              "usb_controller bus=3\n";
    WindowApp app(dir_.path(), rigFile.c_str());
    app.InstallEdition("Flags=BCK\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30)) << app.Log().Tail();
    EXPECT_TRUE(WaitUntil([] {
        for (int v = 0; v < 2; ++v)
            if (!IsVideoPaneOpen(v) || !IsShown(Pane("Video " + std::to_string(v + 1))))
                return false;
        return Pane("Sessions") != nullptr;
    }, 30)) << "panes:" << PaneTitles();
    EXPECT_TRUE(app.Exit(&why)) << why;
}

TEST_F(WindowPhotometryBoxesTest, the_trigger_box_editions_video_1_record_button_records_source_1_alone)
{
    WindowApp app(dir_.path(), "trigger-box");
    app.InstallEdition("Flags=BCK\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    auto acquiring = [](int v) {
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        return p && p->IsCameraSource() && p->IsAcquiring();
    };
    ASSERT_TRUE(WaitUntil([&] { return acquiring(0) && acquiring(1) && acquiring(2); }, 60)) << app.Log().Tail();

    ASSERT_TRUE(AddCurrentExperiment(app, "SourceOne", &why)) << why;

    QDockWidget* video1 = Pane("Video 1");
    ASSERT_NE(video1, nullptr) << PaneTitles();
    for (int i = 0; i < 2; ++i)
        app.Dialogs().Expect("", [](QDialog& dialog) {
            if (QPushButton* ok = ByText<QPushButton>("OK", &dialog))
                Click(ok);
        });
    ASSERT_TRUE(ClickCommand(CVideoPane::kRecord, &why, video1)) << why;
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsRecordStarted(); }, 30))
        << "Video 1's Record started nothing" << BoxTexts(app.Prompts()) << app.Log().Tail();
    EXPECT_FALSE(GetSourceProcessor(1)->IsRecordStarted());
    EXPECT_FALSE(GetSourceProcessor(2)->IsRecordStarted());
    const auto first = GetSourceProcessor(0)->GetFramesProcessed();
    ASSERT_TRUE(WaitUntil([&] { return GetSourceProcessor(0)->GetFramesProcessed() > first + 30; }, 30));
    ASSERT_TRUE(ClickCommand(CVideoPane::kStop, &why, video1)) << why;
    EXPECT_TRUE(WaitUntil([] {
        CVideoRecorder* r = GetSourceProcessor(0)->GetVideoRecorder();
        return r && !r->IsRecording() && !GetSourceProcessor(0)->IsRecordStarted();
    }, 30)) << app.Log().Tail();
    app.Dialogs().ClearPending();
    EXPECT_TRUE(app.Exit(&why)) << why;
}

} // namespace
