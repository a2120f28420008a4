// The source commands and the window commands of the real main frame on the paced
// three-wavelength rig: which camera and file commands are shown, checked and enabled, how a LED
// test mode (which switches cameras through the same toggles) holds them and the Window menu,
// what a camera going off does to the 465 nm graphs, and the frame-size pane after a frame-size
// change.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "platform/ui/cmdui.h"
#include "platform/ui/statusbar.h"
#include "seams_fixture.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/photoplot.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kTest465 = 33493, kTest410 = 33494;

class SourceCommandsRoadTest : public SeamsRigTest {
protected:
    ui::CCmdUI Update(UINT id)
    {
        ui::CCmdUI cmd(id);
        frame_->OnCmdMsg(id, ui::CmdCode::Update, &cmd);
        return cmd;
    }

    void Run(UINT id)
    {
        ASSERT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr));
        Pump();
    }
};

// In the three-wavelength edition the numbered camera commands are hidden behind the named
// ones: behaviour, 465, 560 and 410 nm are shown, checked and enabled while the cameras run; the
// file commands are hidden in Cameras. A LED test mode keeps the named camera commands in sight
// but disabled, with the Window menu, and its end enables both again.
TEST_F(SourceCommandsRoadTest, the_named_camera_commands_follow_the_cameras_and_wait_for_a_test_mode)
{
    ASSERT_TRUE(TheVideoConfig().IsCameras());
    const struct {
        UINT id;
        bool shown;
    } cases[] = {{33033, false}, {33034, false}, {33407, true}, {33403, true}, {33406, true}, {33456, true},
                 {33041, false}, {33045, false}, {33460, false}, {33457, false}, {33459, false}, {33458, false}};
    for (const auto& c : cases) {
        const ui::CCmdUI cmd = Update(c.id);
        EXPECT_EQ(cmd.visible, std::optional<bool>(c.shown)) << c.id;
        if (c.shown) {
            EXPECT_EQ(cmd.checked, std::optional<bool>(true)) << c.id;
            EXPECT_EQ(cmd.enabled, std::optional<bool>(true)) << c.id;
        }
    }
    EXPECT_EQ(Update(46011).enabled, std::optional<bool>(true));

    Run(kTest465);
    ASSERT_EQ(frame_->GetLedTestMode(), 1);
    for (UINT id : {33407u, 33403u, 33406u, 33456u}) {
        const ui::CCmdUI cmd = Update(id);
        EXPECT_EQ(cmd.visible, std::optional<bool>(true)) << id;
        EXPECT_EQ(cmd.enabled, std::optional<bool>(false)) << id;
    }
    EXPECT_EQ(Update(33407).checked, std::optional<bool>(false)) << "the behaviour camera is off during the test";
    EXPECT_EQ(Update(33403).checked, std::optional<bool>(true));
    for (UINT id : {46011u, 46014u, 46013u, 46010u, 46004u})
        EXPECT_EQ(Update(id).enabled, std::optional<bool>(false)) << id;

    Run(kTest465);
    ASSERT_EQ(frame_->GetLedTestMode(), 0);
    EXPECT_EQ(Update(33407).enabled, std::optional<bool>(true));
    EXPECT_EQ(Update(33407).checked, std::optional<bool>(true));
    EXPECT_EQ(Update(46011).enabled, std::optional<bool>(true));
}

// The 410 nm test switches the 560 nm camera off through the camera toggle: the two 465 nm
// graphs lose their points and go back to their default range; the camera coming back at the
// test's end starts its own graphs again.
TEST_F(SourceCommandsRoadTest, a_photometry_camera_going_off_resets_the_465_nm_graphs)
{
    CPhotoGraphView* graph = GetPhotoGraphView(1040);
    ASSERT_NE(graph, nullptr) << "the 465 nm raw graph is not open";
    QVX_PhotoPlot& plot = graph->GetPlot();
    const double defaultMax = plot.GetYAxis().max;
    plot.SetYMax(defaultMax * 4 + 10);
    ASSERT_NE(plot.GetYAxis().max, defaultMax);
    if (plot.GetSignalCount() > 0)
        plot.AddSignalPoint(0, 0.5, 0.7);

    Run(kTest410);
    ASSERT_EQ(frame_->GetLedTestMode(), 2);
    ASSERT_FALSE(TheVideoConfig().cameraOn[2]) << "the 560 nm camera is off during the 410 nm test";
    EXPECT_EQ(plot.GetYAxis().max, defaultMax);
    for (int s = 0; s < plot.GetSignalCount(); ++s)
        EXPECT_EQ(plot.GetSignal(s)->DrawnCount(), 0) << "signal " << s;

    CPhotoGraphView* graph560 = GetPhotoGraphView(1044);
    ASSERT_NE(graph560, nullptr);
    QVX_PhotoPlot& plot560 = graph560->GetPlot();
    plot560.SetYMax(plot560.GetYAxis().max * 4 + 10);
    const double raised = plot560.GetYAxis().max;
    Run(kTest410);
    ASSERT_TRUE(TheVideoConfig().cameraOn[2]);
    EXPECT_NE(plot560.GetYAxis().max, raised) << "the 560 nm graph starts again in its default range";
}

// The sources' event display flags follow the source switches: on for a camera or file switched
// on, off for a view switched off (a LED test mode turns the 560 nm camera off and on again);
// the first activation has ended every source's start-up.
TEST_F(SourceCommandsRoadTest, switching_sources_on_and_off_sets_their_event_display_flags)
{
    auto flagsFollow = [](const std::array<bool, kMaxVideoSources>& on) {
        for (int i = 0; i < kMaxVideoSources; ++i) {
            QVX_Source* s = GetSource(i);
            if (!s || !s->GetProcessor())
                continue;
            EXPECT_FALSE(s->IsStartingUp()) << "source " << i;
            EXPECT_EQ(s->GetProcessor()->GetEventDisplayFlag(), on[static_cast<std::size_t>(i)]) << "source " << i;
        }
    };
    ASSERT_TRUE(TheVideoConfig().cameraOn[2]);
    flagsFollow(TheVideoConfig().cameraOn);
    Run(kTest410);
    ASSERT_FALSE(TheVideoConfig().cameraOn[2]);
    flagsFollow(TheVideoConfig().cameraOn);
    Run(kTest410);
    ASSERT_TRUE(TheVideoConfig().cameraOn[2]);
    flagsFollow(TheVideoConfig().cameraOn);

    ASSERT_EQ(frame_->OnVideoSourceChanged(1), 1);
    Pump();
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    flagsFollow(TheVideoConfig().fileOn);
}

// A frame-size change of one view shows the new size in the frame-size pane and moves the overlay
// texts of a frame narrower than 640 pixels to their own places.
TEST_F(SourceCommandsRoadTest, a_frame_size_change_shows_in_the_frame_size_pane)
{
    ui::CStatusBar* bar = frame_->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    frame_->OnFrameResolutionChanged(0, 320, 240, true);
    Pump();
    EXPECT_EQ(bar->GetPaneText(50157), " 320x240 ");
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    EXPECT_EQ(p->GetFrameWidth(), 320);
    EXPECT_EQ(p->GetTimecodeLocation(), 1);
    EXPECT_EQ(p->GetFilenameLocation(), 4);
    frame_->OnFrameResolutionChanged(0, 640, 480, true);
    Pump();
    EXPECT_EQ(bar->GetPaneText(50157), " 640x480 ");
}

// The Cameras/Files combo: the "&PHT Tools" menu is there only in Cameras; a switch lays the
// panes out anew for the configuration with no experiment selected.
TEST_F(SourceCommandsRoadTest, switching_to_files_hides_the_pht_tools_and_lays_the_panes_out_anew)
{
    auto phtTools = [&]() -> QAction* {
        for (QAction* a : frame_->GetMenuBar()->actions())
            if (a->menu() && a->text() == QStringLiteral("&PHT Tools"))
                return a;
        return nullptr;
    };
    ASSERT_NE(phtTools(), nullptr);
    EXPECT_TRUE(phtTools()->isVisible());
    MakeExperimentCurrent("Mouse A");
    CNorvPane* before = frame_->FindPane(1040);
    ASSERT_NE(before, nullptr);

    ASSERT_EQ(frame_->OnVideoSourceChanged(1), 1);
    Pump();
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    EXPECT_FALSE(phtTools()->isVisible());
    EXPECT_EQ(MainExperimentList().GetCurrentExperiment(), nullptr) << "the switch leaves no experiment selected";
    EXPECT_FALSE(frame_->GetPanes().empty());

    ASSERT_EQ(frame_->OnVideoSourceChanged(0), 1);
    Pump();
    ASSERT_TRUE(TheVideoConfig().IsCameras());
    EXPECT_TRUE(phtTools()->isVisible());
    EXPECT_NE(frame_->FindPane(1040), nullptr) << "the Cameras layout has the 465 nm graph again";
    const int from = GetSourceProcessor(1)->GetFramesProcessed();
    EXPECT_TRUE(WaitUntil([&] { return GetSourceProcessor(1)->GetFramesProcessed() >= from + 3; }))
        << "the cameras run again after the rebuild";
}

} // namespace
