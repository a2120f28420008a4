// Record from files in the 3D recording edition follows the frame the Video Edit pane shows: a
// file that stands is judged by the frame on show, whether it was just opened or stepped to in
// either direction, and a step back to a good frame after a bad one frees Record at once.
#include <QMainWindow>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "window_case.h"
#include "window_editions_common.h"

namespace {

using namespace norv::window;

constexpr UINT kContour = 32820, kLed = 32821;

class WindowFrameStepRecordTest : public WindowCase {};

// What the DVR toolbar's Record shows, for a failure message.
std::string RecordLook()
{
    QToolButton* b = ToolButtonFor(ID_FILE_RECORD);
    if (!b)
        return "Record not shown";
    const QVX_SourceProcessor* p = GetSourceProcessor(0);
    return std::string(b->isEnabled() ? "enabled" : "greyed") + " \"" + Plain(b->toolTip()) + "\" at frame index " +
           std::to_string(p ? p->GetShownFrameIndex() : -1);
}

bool RecordEnabled()
{
    QToolButton* b = ToolButtonFor(ID_FILE_RECORD);
    return b && b->isEnabled();
}

bool RecordGreyedFor(const char* words)
{
    QToolButton* b = ToolButtonFor(ID_FILE_RECORD);
    return b && !b->isEnabled() && Plain(b->toolTip()).find(words) != std::string::npos;
}

// Clicks the Video Edit pane's button (1087 back, 1089 forward) and waits for the frame shown.
void Step(int button, int expectedIndex)
{
    QToolButton* b = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        b = WindowApp::Window()->findChild<QToolButton*>(QString("videoedit-%1").arg(button));
        return b && b->isVisible() && b->isEnabled();
    }, 20)) << "the Video Edit pane's button " << button;
    QTest::mouseClick(b, Qt::LeftButton);
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return GetSourceProcessor(0)->GetShownFrameIndex() == expectedIndex; }, 20))
        << "shown frame index " << GetSourceProcessor(0)->GetShownFrameIndex();
}

TEST_F(WindowFrameStepRecordTest, record_from_files_follows_the_frame_shown_after_each_step)
{
    std::filesystem::path video;
    ASSERT_NO_FATAL_FAILURE(WriteShortDemoVideo(dir_.path(), &video));
    WindowApp app(dir_.path() / "root", "none");
    ASSERT_NO_FATAL_FAILURE(StartInFiles(app, "BCFG"));
    ASSERT_NO_FATAL_FAILURE(RetrackTheDemoVideo(app, video));
    QVX_SourceProcessor* p = GetSourceProcessor(0);

    // Opened, the first frame's LEDs are of a reasonable size: Record needs no step, and a step
    // back from the first frame (which shows nothing new) leaves it so.
    EXPECT_TRUE(WaitUntil(RecordEnabled, 20)) << RecordLook() << app.Log().Tail();
    ASSERT_NO_FATAL_FAILURE(Step(1087, 0));
    EXPECT_TRUE(WaitUntil(RecordEnabled, 20)) << RecordLook();

    // Contour tracking without an arena takes the whole frame for the animal: the next frame
    // shown greys Record and sends the user to the arena.
    ASSERT_TRUE(ClickToolButton(kContour)) << app.Log().Tail();
    ASSERT_TRUE(WaitUntil([&] { return p->GetTrackingMode() == 1; }, 10)) << app.Log().Tail();
    ASSERT_NO_FATAL_FAILURE(Step(1089, 1));
    EXPECT_TRUE(WaitUntil([] { return RecordGreyedFor("draw the arena"); }, 20)) << RecordLook();

    // The LEDs tracked again: one step back shows a good frame and Record follows it at once,
    // and so does a step forward.
    ASSERT_TRUE(ClickToolButton(kLed)) << app.Log().Tail();
    ASSERT_TRUE(WaitUntil([&] { return p->GetTrackingMode() == 2; }, 10)) << app.Log().Tail();
    ASSERT_NO_FATAL_FAILURE(Step(1087, 0));
    EXPECT_TRUE(WaitUntil(RecordEnabled, 20)) << RecordLook();
    ASSERT_NO_FATAL_FAILURE(Step(1089, 1));
    EXPECT_TRUE(WaitUntil(RecordEnabled, 20)) << RecordLook();
    std::string why;
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace
