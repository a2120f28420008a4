// The frame-drop measure pane (50151) of the main frame on a real X display: the trigger-box
// photometry edition over a rig of two behaviour cameras paced by the box. Timer 100 writes one
// value per active camera, the frames due at the source's rate for each frame that came.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/statusbar.h"
#include "platform/win/window.h"
#include "rig_frame_fixture.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kFdmPane = 50151;

class FrameDropMeasureTest : public norv::test::RigFrameTest {
protected:
    void SetUp() override
    {
        RigFrameTest::SetUp();
        UseEdition("BCK");
        std::string text = "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n";
        for (int c = 0; c < 2; ++c)
            text += "camera model=\"Firefly MV FMVU-03MTM\" serial=" + std::to_string(15230101 + c) + " scene=arena seed=" +
                    std::to_string(c + 1) + "\n";
        ASSERT_NO_FATAL_FAILURE(InstallRig(text, 6));
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 800));
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        frame_->KillTimer(100);  // the test ticks it
    }

    // Both recorders measured a window of frames since `after` (frames processed).
    static bool Measured(int after)
    {
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            CVideoRecorder* r = p ? p->GetVideoRecorder() : nullptr;
            if (!r || p->GetFramesProcessed() < after + 65 || r->GetMeasuredFrameRate() <= 0.0)
                return false;
        }
        return true;
    }

    // The pane's values after one tick of timer 100.
    std::vector<double> Values()
    {
        frame_->SendMessage(WM_TIMER, 100);
        Pump();
        const std::string text = frame_->GetStatusBar()->GetPaneText(kFdmPane);
        EXPECT_EQ(text.rfind("FDM: ", 0), 0u) << text;
        std::vector<double> values;
        const char* s = text.c_str() + std::min<std::size_t>(5, text.size());
        double v = 0;
        int used = 0;
        while (std::sscanf(s, "%lf%n", &v, &used) == 1) {
            values.push_back(v);
            s += used;
            if (*s != '/')
                break;
            ++s;
        }
        return values;
    }

};

TEST_F(FrameDropMeasureTest, the_pane_shows_each_cameras_frames_due_per_frame_delivered)
{
    ui::CStatusBar* bar = frame_->GetStatusBar();
    ASSERT_TRUE(bar->HasPane(kFdmPane)) << "the editions other than the wavelength ones have the pane";
    ASSERT_TRUE(WaitUntil([] { return Measured(0); })) << "the cameras deliver and their rates are measured";
    std::vector<double> v = Values();
    ASSERT_EQ(v.size(), 2u) << bar->GetPaneText(kFdmPane);
    EXPECT_EQ(bar->GetPaneText(kFdmPane).find('/'), 9u) << "\"%3.2f\" then \"/%3.2f\": " << bar->GetPaneText(kFdmPane);
    for (double x : v)
        EXPECT_NEAR(x, 1.0, 0.15) << "every frame due comes";

    // The second source expects twice the frames the box gives it: every other one missing.
    QVX_SourceProcessor* second = GetSourceProcessor(1);
    ASSERT_TRUE(second->SetWorkingFrameRate(60));
    const int now = second->GetFramesProcessed();
    ASSERT_TRUE(WaitUntil([&] { return Measured(now); }));
    v = Values();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], 1.0, 0.15);
    EXPECT_NEAR(v[1], 2.0, 0.3) << bar->GetPaneText(kFdmPane);
    second->SetWorkingFrameRate(30);
}

} // namespace
