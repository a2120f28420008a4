// The objects warning of the status bar through the real main frame, refreshed by timer 100:
// in a remote-linked edition it follows the run state's objects flag that the processors'
// notices set; in an edition where the user starts the recording it names the sources whose
// processors report objects too large to record. The warning blinks red on yellow every other
// second; once the objects are reasonable again "Recording enabled" shows for five seconds.
#include <gtest/gtest.h>

#include <string>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "platform/rig/rig.h"
#include "platform/ui/statusbar.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/qvxstatuspanes.h"

namespace {

using norv::test::Pump;

constexpr UINT kObjectsPane = 50155;
constexpr UINT kObjectSizeNotice = WM_USER + 3;

class FrameStatusBarTest : public norv::test::RigFrameTest {
protected:
    void Tick()
    {
        frame_->SendMessage(WM_TIMER, 100);
        Pump();
    }
    shell::QVXStatusTextPane* Objects() const
    {
        return dynamic_cast<shell::QVXStatusTextPane*>(frame_->GetStatusBar()->GetPaneWidget(kObjectsPane));
    }
    // What the pane shows after the next refresh: its text, whether it is red on the highlight.
    struct Look {
        std::string text;
        bool warning = false;
    };
    Look Next()
    {
        Tick();
        shell::QVXStatusTextPane* p = Objects();
        Look look{p->GetText(), false};
        look.warning =
            !p->IsPlain() && p->GetBackgroundColor() == RGB(255, 255, 0) && p->GetTextColor() == RGB(255, 0, 0);
        return look;
    }
    // The warning blinks: shown in one refresh, an empty plain face in the next.
    void ExpectBlinkingWarning(const std::string& warning)
    {
        Look a = Next(), b = Next();
        if (a.text.empty())
            std::swap(a, b);
        EXPECT_EQ(a.text, warning);
        EXPECT_TRUE(a.warning) << "red on the yellow highlight";
        EXPECT_EQ(b.text, "");
        EXPECT_FALSE(b.warning);
        // The pane is wide enough for the whole warning.
        EXPECT_GE(Objects()->width(), Objects()->fontMetrics().horizontalAdvance(QString::fromStdString(warning)));
    }
    // A demo video opened in view 1 and paused: once the view shows its frame no frame is
    // processed any more, so the processor keeps the flag a test sets (each frame sets its
    // processor's flag from its tracker).
    void OpenDemoVideoPaused()
    {
        demovideo::Options options;
        options.folder = dir_.path();
        options.frames = 60;
        const demovideo::Result demo = demovideo::Write(options);
        ASSERT_TRUE(demo.ok) << demo.problem;
        ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
        ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PAUSE, ui::CmdCode::Execute, nullptr));
        ASSERT_TRUE(norv::test::WaitUntil([] { return GetSourceProcessor(0)->GetFramesProcessed() > 0; }, 10));
        int seen = -1;
        ASSERT_TRUE(norv::test::WaitUntil([&] {
            const int n = GetSourceProcessor(0)->GetFramesProcessed();
            const bool still = n == seen;
            seen = n;
            Pump();
            return still;
        }, 10));
    }
    // "Recording enabled" on a plain face for five refreshes, then nothing.
    void ExpectRecordingEnabledForFiveSeconds()
    {
        for (int k = 0; k < 5; ++k) {
            const Look look = Next();
            EXPECT_EQ(look.text, "Recording enabled") << "second " << k;
            EXPECT_FALSE(look.warning);
        }
        EXPECT_EQ(Next().text, "");
        EXPECT_EQ(Next().text, "");
    }
};

TEST_F(FrameStatusBarTest, a_remote_linked_edition_warns_while_the_run_state_holds_objects_too_large)
{
    UseEdition("BCD");
    rig::UninstallRig();
    ASSERT_NO_FATAL_FAILURE(MakeFrame(1600, 800));
    frame_->KillTimer(100);
    ASSERT_NE(Objects(), nullptr) << "the objects warning pane";
    // Nothing opened: nothing detected, no warning (a first start in Files shows none).
    const Look first = Next(), second = Next();
    EXPECT_FALSE(first.warning || second.warning) << first.text << " / " << second.text;
    EXPECT_EQ((first.text + second.text).find("Recording disabled"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(OpenDemoVideoPaused());

    // A processor's notice: its objects became unreasonably large.
    GetSourceProcessor(0)->SetReasonableObjects(false);
    frame_->SendMessage(kObjectSizeNotice, 0);
    ASSERT_FALSE(GetTrackModeController()->HasReasonableObjects());
    ExpectBlinkingWarning(
        "Recording disabled \u2013 the detected objects are unreasonably large. Adjust threshold setting.");

    GetSourceProcessor(0)->SetReasonableObjects(true);
    frame_->SendMessage(kObjectSizeNotice, 1);
    ASSERT_TRUE(GetTrackModeController()->HasReasonableObjects());
    ExpectRecordingEnabledForFiveSeconds();
}

TEST_F(FrameStatusBarTest, an_edition_the_user_records_in_names_the_sources_whose_objects_are_too_large)
{
    UseEdition("BCF");
    rig::UninstallRig();
    core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
    core_->WriteProfileString("MainFrame", "FileViews", "10000000");
    ASSERT_NO_FATAL_FAILURE(MakeFrame(1600, 800));
    frame_->KillTimer(100);
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    ASSERT_NE(Objects(), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenDemoVideoPaused());

    GetSourceProcessor(0)->SetReasonableObjects(false);
    ExpectBlinkingWarning("Recording disabled \u2013 the detected objects are unreasonably large for the source(s) 1. "
                          "Adjust threshold setting.");
    GetSourceProcessor(0)->SetReasonableObjects(true);
    ExpectRecordingEnabledForFiveSeconds();
}

} // namespace
