// The two-wavelength edition started on the three-wavelength rig, whose trigger box belongs to the
// other photometry system: one message, over the shown main window, names the box the edition
// needs; the program starts in Files with no camera running, and the window answers the user.
#include <QDockWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "window_app.h"
#include "window_widgets.h"

namespace {

using namespace norv::window;

class WindowBoxMismatchTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    norv::test::TempDir dir_;
};

TEST_F(WindowBoxMismatchTest, the_two_wavelength_edition_on_the_three_wavelength_box_says_so_once_over_the_window)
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
    for (std::size_t i = 0; i < prompts.messageBoxes.size(); ++i)
        EXPECT_TRUE(prompts.overMainWindow[i]) << "box without the shown main window behind it: "
                                               << prompts.messageBoxes[i].text;
    EXPECT_TRUE(Logged(app, "is not the photometry box of this edition")) << app.Log().Tail();
    EXPECT_TRUE(app.Exit(&why)) << why;
}

} // namespace
