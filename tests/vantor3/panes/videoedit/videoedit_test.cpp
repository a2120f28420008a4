// The video edit pane: the slider's range and the frame count for the open files, the layout,
// and the view's buttons over a fake main-frame host (the playback commands, seeks and timer
// calls it asks for, the refusals, repeat, the play button's face and the enabling).
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "support/fake_panehost.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using namespace videoedit;

// The table pins down how a zero-based shown frame becomes a one-based slider position. Frame 1199
// of 1200 gives 1200, and frame 40 of 12 is held at 12. With no file open, or with an open file
// that counts 0 frames, the range falls back to 1 to 100 at position 1, and only the text tells
// the two cases apart.
TEST(VideoEditRules, frame_range_follows_the_open_files)
{
    struct Case {
        bool anyOpen;
        int maxCount;
        int shown;
        int max, pos;
        const char* text;
    } cases[] = {
        {false, 0, 0, 100, 1, "No Video Loaded"},
        {false, 500, 7, 100, 1, "No Video Loaded"},
        {true, 0, 3, 100, 1, "N/A"},
        {true, 1200, 0, 1200, 1, "1200"},
        {true, 1200, 1199, 1200, 1200, "1200"},
        {true, 12, 40, 12, 12, "12"},  // a shown frame past the end stays on the slider
    };
    for (const Case& c : cases) {
        const FrameRangeDisplay d = DescribeFrameRange(c.anyOpen, c.maxCount, c.shown);
        // The minimum is 1 in every row, so it has no column in the table.
        EXPECT_EQ(d.minimum, 1);
        EXPECT_EQ(d.maximum, c.max) << c.maxCount;
        EXPECT_EQ(d.position, c.pos) << c.maxCount << " " << c.shown;
        EXPECT_EQ(d.countText, c.text);
    }
}

// Three rows of height 32 share a height of 200, which leaves 104 to split into four equal gaps of
// 26. The slider therefore starts at y 26, the buttons at 84 and the edits at 142, with 26 left
// below them.
TEST(VideoEditRules, layout_centres_the_button_row_and_the_edits)
{
    const VideoEditLayout l = ComputeVideoEditLayout(250, 200, 32, 32);
    const int t = (200 - 96) / 4;  // 26
    EXPECT_EQ(l.slider, QRect(0, t, 250, 32));
    // Four buttons of 32 with three one-pixel gaps take 131 of the 250, so the row starts at 119 /
    // 2 = 59. The later buttons follow in steps of 33.
    const int x = (250 - 128 - 3) / 2;
    EXPECT_EQ(l.back, QRect(x, 32 + 2 * t, 32, 32));
    EXPECT_EQ(l.forward.x(), x + 33);
    EXPECT_EQ(l.play.x(), x + 66);
    EXPECT_EQ(l.repeat.x(), x + 99);
    // Each edit is 81 wide, from 163 / 2. The two touch without a gap, so the pair starts at (250
    // - 162) / 2 = 44 and the frame count at 125.
    const int ew = (5 * 32 + 3) / 2;
    EXPECT_EQ(l.currentFrame, QRect((250 - 2 * ew) / 2, 64 + 3 * t, ew, 32));
    EXPECT_EQ(l.frameCount.x(), l.currentFrame.x() + ew);
    // Too small a view: no negative margins or offsets.
    const VideoEditLayout s = ComputeVideoEditLayout(50, 40, 32, 32);
    // Here the gap would be (40 - 96) / 4 = -14 and the row's start would also be negative; both
    // are held at 0.
    EXPECT_EQ(s.slider.y(), 0);
    EXPECT_EQ(s.back.x(), 0);
}

// The main frame as the view sees it: every request is recorded; seeks move the shown frame.
class FakePlaybackHost : public FakePaneHost {
public:
    int GetFilePlaybackState() override { return state; }
    int GetCurrentFileFrame() override { return frame; }
    bool AreAllOpenFilesAtEnd() override { return atEnd; }
    bool AreAllFileSourcesOpen() override { return allOpen; }
    // Only the request is recorded. The state stays as the test set it, so a press on play does
    // not make this host report that it plays.
    void RunFilePlayCommand() override { calls.push_back("play"); }
    // Unlike play, pause also changes the state, because the view reads the state again after a
    // step to choose the play button's face.
    void RunFilePauseCommand() override
    {
        calls.push_back("pause");
        state = 2;
    }
    void SeekFilesTo(int f) override
    {
        calls.push_back("seek " + std::to_string(f));
        frame = f;
    }
    // This moves the frame just as SeekFilesTo does. The different word in the record is what lets
    // a test tell a plain seek from one that also processes the frame.
    void SeekAndProcessFilesTo(int f) override
    {
        calls.push_back("process " + std::to_string(f));
        frame = f;
    }
    void StopFilePlaybackTimer() override { calls.push_back("stop timer"); }
    void RestartFilePlaybackTimer() override { calls.push_back("start timer"); }
    // Repeat is kept as a flag and left out of calls, so toggling it does not disturb the tests
    // that compare the whole list.
    void SetFileRepeat(bool on) override { repeat = on; }

    // The tests use 0 for playing and 2 for paused. The starting value 1 is neither, and the view
    // then offers Play.
    int state = 1;
    int frame = 0;
    bool atEnd = false;
    bool allOpen = true;
    bool repeat = false;
    // Requests in the order they came. Tests compare the whole list, so an extra or misplaced
    // timer call fails them too.
    std::vector<std::string> calls;
};

class VideoEditViewTest : public ::testing::Test {
protected:
    // The view reads the app, the video configuration and the pane host through globals, so all of
    // them are set before a test can call MakeView. Source 0 is the only file source switched on.
    void SetUp() override
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCF").value());
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        SetSourceEdition(core_->GetEdition());
        TheVideoConfig().configuration = VideoConfiguration::Files;
        TheVideoConfig().fileOn = {};
        TheVideoConfig().fileOn[0] = true;
        SetPaneHost(&host_);
    }
    // The pane goes first, while the host and the sources its view works with still exist. The
    // globals that point at host_ and core_ are then redirected or cleared before those members
    // are destroyed.
    void TearDown() override
    {
        pane_.reset();
        SetPaneHost(&DefaultFakePaneHost());
        DestroyAllSources();
        TheVideoConfig().fileOn = {};
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        SetVantorApp(nullptr);
    }

    // Source 0 with a demo video of `frames` frames open.
    void OpenDemo(int frames)
    {
        // The ASSERT macros return from the function they stand in, so this helper must return
        // void, and a failure here ends the helper but not the calling test.
        demovideo::Options options;
        options.folder = dir_.path();
        options.frames = frames;
        const demovideo::Result demo = demovideo::Write(options);
        ASSERT_TRUE(demo.ok) << demo.problem;
        QVX_Source* s = CreateSource(0);
        ASSERT_NE(s, nullptr);
        // The processor has to exist before the file is opened, since OpenVideoFile is called on
        // it. The demo's own width and height are passed so that the processor matches the video.
        ASSERT_NE(s->CreateProcessor(nullptr, nullptr, demovideo::kBehaviourWidth, demovideo::kBehaviourHeight, 0), nullptr);
        s->SetSourceType(kSourceTypeFile);
        ASSERT_TRUE(s->GetProcessor()->OpenVideoFile(demo.behaviourFile.string()));
        // The repeat button is expected to be enabled for the program's own recordings, so the
        // demo must be recognised as one.
        ASSERT_TRUE(s->GetProcessor()->IsOwnRecordingOpen());
    }

    // Call this after OpenDemo and after setting the host's starting state, because the initial
    // update fills the controls from them. The reference is good only until pane_ is reset.
    CVideoEditView& MakeView()
    {
        pane_ = std::make_unique<CVideoEditPane>();
        parent_.resize(300, 220);
        // As the main frame makes a pane with a view: the frame, the view, the first update.
        pane_->CreateViewFrame(&parent_);
        pane_->AttachView(pane_->GetClientWnd());
        CVideoEditView* view = GetVideoEditView();
        EXPECT_NE(view, nullptr);
        view->SendMessage(WM_INITIALUPDATE);
        return *view;
    }

    // Looks for an exact text among all the prompts recorded so far, whatever their order.
    bool Shown(const std::string& text) const
    {
        for (const auto& s : prompts_.shown)
            if (s.text == text)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the folder outlives whatever uses the demo file
    // in it, and pane_ goes before the parent_ widget that its frame was made under.
    norv::test::TempDir dir_;
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    FakePlaybackHost host_;
    QWidget parent_;
    std::unique_ptr<CVideoEditPane> pane_;
};

TEST_F(VideoEditViewTest, without_a_file_the_view_reads_no_video_loaded)
{
    CVideoEditView& view = MakeView();
    EXPECT_TRUE(IsVideoEditViewOpen());
    // The parent window is never shown, so isVisible would be false for every control. isVisibleTo
    // tells whether the text would appear if the view were shown.
    EXPECT_FALSE(view.GetStaticText()->isVisibleTo(view.GetWidget()));
    EXPECT_EQ(view.GetFrameCountEdit()->text().toStdString(), "No Video Loaded");
    EXPECT_EQ(view.GetSlider()->minimum(), 1);
    EXPECT_EQ(view.GetSlider()->maximum(), 100);
    EXPECT_EQ(view.GetCurrentFrameEdit()->text().toStdString(), "1");
    EXPECT_EQ(view.GetToolTip(kBackButton), "One frame backward");
    EXPECT_EQ(view.GetToolTip(kForwardButton), "One frame forward");
    EXPECT_EQ(view.GetToolTip(kRepeatButton), "Turn repeat on");
    EXPECT_EQ(view.GetToolTip(kPlayButton), "Play");
    // Destroying the pane must also end the registration of its view, or the rest of the program
    // would go on using a view that is gone.
    pane_.reset();
    EXPECT_FALSE(IsVideoEditViewOpen());
}

TEST_F(VideoEditViewTest, an_open_file_sets_the_range_and_the_position)
{
    OpenDemo(30);
    host_.frame = 0;
    CVideoEditView& view = MakeView();
    EXPECT_EQ(view.GetFrameCountEdit()->text().toStdString(), "30");
    EXPECT_EQ(view.GetSlider()->maximum(), 30);
    EXPECT_EQ(view.GetSlider()->value(), 1);
    EXPECT_TRUE(view.GetButton(kRepeatButton)->isEnabled()) << "own recordings allow repeat";
    // SetPosition takes a zero-based frame, while the box and the slider count from 1, so 9 is
    // shown as 10.
    view.SetPosition(9);
    EXPECT_EQ(view.GetCurrentFrameEdit()->text().toStdString(), "10");
    EXPECT_EQ(view.GetSlider()->value(), 10);
    EXPECT_TRUE(host_.calls.empty()) << "moving the slider from the program seeks nothing";

    // Moving the slider by hand seeks to its position - 1; while playing the timer stops first
    // and starts again at the end of the scroll.
    host_.state = 0;
    // setValue emits valueChanged just as a drag does, so the view treats it as a move by the
    // user. The release that follows stands for the end of the scroll, which restarts the timer.
    view.GetSlider()->setValue(20);
    view.OnSliderReleased();
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"stop timer", "seek 19", "start timer"}));

    // Paused, no tick comes to show the frame sought: it is read and shown at once.
    host_.calls.clear();
    host_.state = 2;
    // No timer calls are expected here, since a paused host has no running timer to hold off.
    view.GetSlider()->setValue(25);
    view.OnSliderReleased();
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"process 24"}));
}

TEST_F(VideoEditViewTest, stepping_moves_one_frame_and_stops_at_the_ends)
{
    OpenDemo(12);
    host_.state = 0;
    host_.frame = 5;
    CVideoEditView& view = MakeView();
    EXPECT_EQ(view.GetPlayFace(), PlayFace::Pause) << "playing, outside the workflow editions";

    view.OnForwardButton();
    // The timer stops before the pause and the seek, so no tick can move the frame in between.
    // Frame 5 steps to 6, which the box shows as 7.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"stop timer", "pause", "process 6", "start timer"}));
    EXPECT_EQ(view.GetPlayFace(), PlayFace::Play);
    EXPECT_EQ(view.GetCurrentFrameEdit()->text().toStdString(), "7");

    host_.calls.clear();
    view.OnBackButton();
    // The host is already paused by the first step, yet the pause is asked for again; stepping
    // does not look at the state first.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"stop timer", "pause", "process 5", "start timer"}));

    // At the last frame forward does nothing but stop and restart the timer; at 0 back neither.
    for (auto [frame, forward] : {std::pair{11, true}, std::pair{0, false}}) {
        // Twelve frames are numbered 0 to 11, so 11 is the last one. The list is cleared on each
        // pass to keep the two ends apart.
        host_.calls.clear();
        host_.frame = frame;
        forward ? view.OnForwardButton() : view.OnBackButton();
        EXPECT_EQ(host_.calls, (std::vector<std::string>{"stop timer", "start timer"})) << frame;
        EXPECT_EQ(host_.frame, frame);
    }
}

// A frame number typed into the current-frame box and Enter show that frame, paused as after a
// step; a word or a number outside the files is refused with a message and the box shows the
// current frame again.
TEST_F(VideoEditViewTest, a_typed_frame_number_is_shown_and_anything_else_is_refused)
{
    OpenDemo(12);
    host_.state = 0;
    host_.frame = 5;
    CVideoEditView& view = MakeView();
    QLineEdit* box = view.GetCurrentFrameEdit();
    ASSERT_FALSE(box->isReadOnly());
    // sendEvent delivers the key straight to the box and returns when it has been handled, so the
    // box needs no focus and the results can be checked at once.
    auto enter = [box] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &key);
    };
    box->setText("9");
    enter();
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"stop timer", "pause", "process 8", "start timer"}));
    EXPECT_EQ(view.GetPlayFace(), PlayFace::Play);
    EXPECT_EQ(box->text().toStdString(), "9");
    // One entry for each kind of bad input: a word, a number below 1, a number above the 12
    // frames, and nothing at all.
    for (const char* typed : {"nine", "0", "13", ""}) {
        host_.calls.clear();
        const std::size_t shown = prompts_.shown.size();
        box->setText(QString::fromUtf8(typed));
        enter();
        EXPECT_TRUE(host_.calls.empty()) << typed;
        // This has to be an ASSERT, because the next check calls back() on the list. Counting from
        // the earlier size shows that each entry brings exactly one message.
        ASSERT_EQ(prompts_.shown.size(), shown + 1) << typed;
        EXPECT_NE(prompts_.shown.back().text.find("type a frame number from 1 to 12"), std::string::npos)
            << prompts_.shown.back().text;
        EXPECT_EQ(box->text().toStdString(), "9") << typed;
    }
}

TEST_F(VideoEditViewTest, stepping_before_all_files_are_loaded_is_refused)
{
    OpenDemo(12);
    host_.allOpen = false;
    CVideoEditView& view = MakeView();
    view.OnForwardButton();
    view.OnBackButton();
    EXPECT_TRUE(Shown("Cannot step forward until video files are loaded for all active sources."));
    EXPECT_TRUE(Shown("Cannot step backward until video files are loaded for all active sources."));
    // The refusal comes before anything else, so not even the timer is touched, unlike a step at
    // either end of the file.
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(VideoEditViewTest, repeat_toggles_the_flag_and_its_tooltip_and_play_runs_the_frame_command)
{
    OpenDemo(12);
    CVideoEditView& view = MakeView();
    view.OnRepeatButton();
    EXPECT_TRUE(host_.repeat);
    EXPECT_TRUE(view.IsRepeatOn());
    EXPECT_EQ(view.GetToolTip(kRepeatButton), "Turn repeat off");
    view.OnRepeatButton();
    EXPECT_FALSE(host_.repeat);
    EXPECT_EQ(view.GetToolTip(kRepeatButton), "Turn repeat on");

    // click() goes through the button's own signal, so this also checks that the button is
    // connected to the command.
    view.GetButton(kPlayButton)->click();
    EXPECT_EQ(host_.calls, std::vector<std::string>{"play"});
}

TEST_F(VideoEditViewTest, enabling_follows_the_configuration_and_the_file_end)
{
    OpenDemo(12);
    CVideoEditView& view = MakeView();
    // At the end of the file only play stays enabled, so that the user can start again.
    view.EnableForFileEnd(true);
    EXPECT_FALSE(view.GetButton(kBackButton)->isEnabled());
    EXPECT_FALSE(view.GetButton(kForwardButton)->isEnabled());
    EXPECT_FALSE(view.GetButton(kRepeatButton)->isEnabled());
    EXPECT_FALSE(view.GetSlider()->isEnabled());
    EXPECT_TRUE(view.GetButton(kPlayButton)->isEnabled());
    view.EnableControls(true);
    for (int id : {kBackButton, kForwardButton, kRepeatButton, kPlayButton})
        EXPECT_TRUE(view.GetButton(id)->isEnabled()) << id;

    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    // The initial update is run again on the same view to make it read the changed configuration.
    // With cameras even play is disabled, which the file end leaves on.
    view.OnInitialUpdate();
    for (int id : {kBackButton, kForwardButton, kRepeatButton, kPlayButton})
        EXPECT_FALSE(view.GetButton(id)->isEnabled()) << id;
    EXPECT_FALSE(view.GetSlider()->isEnabled());
}

TEST_F(VideoEditViewTest, the_workflow_editions_show_stop_while_playing)
{
    // The assignment frees the app made in SetUp, so the global pointer must be set to the new one
    // before a view is made. No source is opened here.
    core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCI").value());
    core_->SetPrompts(&prompts_);
    SetVantorApp(core_.get());
    host_.state = 0;
    CVideoEditView& view = MakeView();
    EXPECT_EQ(view.GetPlayFace(), PlayFace::Stop);
    EXPECT_EQ(view.GetToolTip(kPlayButton), "Stop");
    host_.state = 2;
    // The view does not notice a change in the host by itself, so the test asks it to read the
    // state again.
    view.UpdateControls();
    EXPECT_EQ(view.GetPlayFace(), PlayFace::Play);
}

} // namespace
