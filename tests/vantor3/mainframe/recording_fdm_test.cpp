// The frame-drop measure pane (50151) of the main frame on a real X display: the trigger-box
// photometry edition over a rig of two behaviour cameras paced by the box. Timer 100 writes one
// value per active camera, the frames due at the source's rate for each frame that came.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

    // Where a camera's stream stands on its own clock: the frames its recorder has counted and
    // the camera time of the last of them (read on both sides of the count, so that a frame
    // coming in between cannot make the time too short or too long).
    struct StreamMark {
        double before = 0, after = 0;
        std::uint32_t frames = 0;
    };
    static StreamMark Mark(int i)
    {
        const CVideoRecorder* r = GetSourceProcessor(i)->GetVideoRecorder();
        StreamMark m;
        m.before = r->GetFrameTime();
        m.frames = r->GetFrameNumber();
        m.after = r->GetFrameTime();
        return m;
    }
    // Frames of a camera at `rate` lost between two marks: the camera's periods over the frame
    // times that passed, less the frames that came (one more for a frame between the reads).
    static int LostBetween(const StreamMark& from, const StreamMark& to, double rate)
    {
        const double due = (to.after - from.before) * rate;
        return std::max(0, static_cast<int>(std::lround(due)) - static_cast<int>(to.frames - from.frames)) + 1;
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

// A camera whose frames all come shows 1 (a frame due for each one that came), one expected at
// twice its rate 2. The pane's value covers its recorder's last window of 30 frames, counted on
// the camera's own clock: each frame lost in it (a busy machine) makes it one thirtieth larger.
// The frames lost are counted over a stretch of the stream that holds that window, the camera's
// periods against the frames that came, so the bound follows what the stream really lost.
TEST_F(FrameDropMeasureTest, the_pane_shows_each_cameras_frames_due_per_frame_delivered)
{
    ui::CStatusBar* bar = frame_->GetStatusBar();
    ASSERT_TRUE(bar->HasPane(kFdmPane)) << "the editions other than the wavelength ones have the pane";
    auto within = [&](double value, double expected, int lost, int camera) {
        EXPECT_GE(value, expected - 0.05) << "camera " << camera << ": " << bar->GetPaneText(kFdmPane);
        EXPECT_LE(value, expected * (30.0 + lost) / 30.0 + 0.05)
            << "camera " << camera << ", " << lost << " frames lost: " << bar->GetPaneText(kFdmPane);
    };
    ASSERT_TRUE(WaitUntil([] {
        return GetSourceProcessor(0) && GetSourceProcessor(1) && GetSourceProcessor(0)->GetVideoRecorder() &&
               GetSourceProcessor(1)->GetVideoRecorder();
    }));
    std::array<StreamMark, 2> from{Mark(0), Mark(1)};
    std::array<int, 2> processed{GetSourceProcessor(0)->GetFramesProcessed(), GetSourceProcessor(1)->GetFramesProcessed()};
    // Two windows and more of each camera after the marks: the window shown lies after them.
    auto measuredSince = [&processed] {
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            if (p->GetFramesProcessed() < processed[static_cast<std::size_t>(i)] + 65 ||
                p->GetVideoRecorder()->GetMeasuredFrameRate() <= 0.0)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(WaitUntil(measuredSince)) << "the cameras deliver and their rates are measured";
    std::vector<double> v = Values();
    ASSERT_EQ(v.size(), 2u) << bar->GetPaneText(kFdmPane);
    EXPECT_EQ(bar->GetPaneText(kFdmPane).find('/'), 9u) << "\"%3.2f\" then \"/%3.2f\": " << bar->GetPaneText(kFdmPane);
    for (int i = 0; i < 2; ++i)
        within(v[static_cast<std::size_t>(i)], 1.0, LostBetween(from[static_cast<std::size_t>(i)], Mark(i), 30.0), i);

    // The second source expects twice the frames the box gives it: every other one missing.
    QVX_SourceProcessor* second = GetSourceProcessor(1);
    ASSERT_TRUE(second->SetWorkingFrameRate(60));
    from = {Mark(0), Mark(1)};
    processed = {GetSourceProcessor(0)->GetFramesProcessed(), second->GetFramesProcessed()};
    ASSERT_TRUE(WaitUntil(measuredSince));
    v = Values();
    ASSERT_EQ(v.size(), 2u);
    within(v[0], 1.0, LostBetween(from[0], Mark(0), 30.0), 0);
    within(v[1], 2.0, LostBetween(from[1], Mark(1), 30.0), 1);
    second->SetWorkingFrameRate(30);
}

} // namespace
