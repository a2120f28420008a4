// The photometry LED control through the simulated trigger box, and opening video files from the
// "File Name" row with demo recordings.
#include "source_fixture.h"

#include "tools/make-demo-video/demovideo.h"

namespace source_test {

namespace {

class ThreeWavelengthLeds : public SourcePaneTest {
protected:
    void SetUp() override
    {
        UseEdition("BCL");
        // The index is looked up after the edition is chosen, because which view carries a
        // wavelength, if one does, depends on the edition. The model is then set before the source
        // of that slot is made.
        view410 = View410Index();
        SetModel(view410, kModelVirtualGrasshopper3);
        MakeSource(0, kSourceTypeCamera, kViewTypeBehaviour);
        MakeSource(view410, kSourceTypeCamera, kViewTypePhotometry);
        AddExperiment();
    }
    shell::CQVXCustom3ButtonBoxItem* StartStop(CPropWndRec& w)
    {
        return ItemAs<shell::CQVXCustom3ButtonBoxItem>(w, kLedStartStop);
    }
    int view410 = -1;
};

} // namespace

TEST_F(ThreeWavelengthLeds, StartAndStopSwitchOnlyTheViewsChannel)
{
    QVX_TrigBox& tb = OpenTrigBox(7);
    CPropWndRec& w = Open(view410);
    ASSERT_NE(StartStop(w), nullptr);
    EXPECT_EQ(StartStop(w)->GetValue(), "Off");
    EXPECT_EQ(StartStop(w)->GetCustomValueTextColor(), std::optional<COLORREF>(RGB(255, 0, 0)));

    // The row changes as soon as the click returns, while the box carries out the request later.
    // Its flags are therefore read after WaitUntilIdle.
    ASSERT_TRUE(StartStop(w)->GetButton(1)->Click());
    EXPECT_EQ(StartStop(w)->GetValue(), "Started");
    EXPECT_EQ(StartStop(w)->GetButton(1)->GetCaption(), "Stop");
    EXPECT_EQ(GetSourceProcessor(view410)->GetLedOnFlag(), 1);
    ASSERT_TRUE(tb.WaitUntilIdle(20000));
    EXPECT_EQ(tb.m_boxInfo.At(1).flag, 1);  // 410 nm
    // The neighbouring entries are checked as well, so a start that switched on more than entry 1
    // would fail here.
    EXPECT_EQ(tb.m_boxInfo.At(0).flag, 0);
    EXPECT_EQ(tb.m_boxInfo.At(2).flag, 0);
    // A refresh works out the row's text afresh, and it must agree with the running LED and not
    // fall back to "Off".
    w.UpdateLedStartStopItem();
    EXPECT_EQ(StartStop(w)->GetValue(), "Started");

    // The same button starts and stops; its caption and effect follow the current state.
    ASSERT_TRUE(StartStop(w)->GetButton(1)->Click());
    EXPECT_EQ(StartStop(w)->GetValue(), "Off");
    ASSERT_TRUE(tb.WaitUntilIdle(20000));
    EXPECT_EQ(tb.m_boxInfo.At(1).flag, 0);
    EXPECT_EQ(GetSourceProcessor(view410)->GetLedOnFlag(), 0);
}

TEST_F(ThreeWavelengthLeds, Start_with_no_open_box_shows_the_led_off)
{
    // The request cannot be served: the row does not claim a running LED.
    CPropWndRec& w = Open(view410);
    // The click itself is accepted even though no box is open. The failure shows in the row, which
    // returns to "Off" in red, and in the processor's flag.
    ASSERT_TRUE(StartStop(w)->GetButton(1)->Click());
    EXPECT_EQ(StartStop(w)->GetValue(), "Off");
    EXPECT_EQ(StartStop(w)->GetCustomValueTextColor(), std::optional<COLORREF>(RGB(255, 0, 0)));
    EXPECT_EQ(GetSourceProcessor(view410)->GetLedOnFlag(), 0);
}

TEST_F(ThreeWavelengthLeds, ScheduledDuringRecordingStopsARunningLed)
{
    QVX_TrigBox& tb = OpenTrigBox(7);
    CPropWndRec& w = Open(view410);
    ASSERT_TRUE(StartStop(w)->GetButton(1)->Click());
    ASSERT_TRUE(tb.WaitUntilIdle(20000));
    // The LED has to be running at this point, or the flag of 0 expected after the change of
    // schedule would prove nothing.
    ASSERT_EQ(tb.m_boxInfo.At(1).flag, 1);
    UserChoose(w, kLedSchedule, "Scheduled during Recording");
    EXPECT_FALSE(GetSourceProcessor(view410)->IsManualLedMode());
    EXPECT_TRUE(w.FindItem(kLedStartStop)->IsHidden());
    EXPECT_FALSE(w.FindItem(kLedTimeOn)->IsHidden());
    // The row is hidden by now but still has to read "Off", since the test mode further down shows
    // it again.
    EXPECT_EQ(StartStop(w)->GetValue(), "Off");
    ASSERT_TRUE(tb.WaitUntilIdle(20000));
    EXPECT_EQ(tb.m_boxInfo.At(1).flag, 0);
    EXPECT_TRUE(host.Has(kRecLedSchedule, view410));
    // An LED test mode forces "Manual" and disables the schedule row.
    w.EnterLedTestMode();
    // Value 1 is the row's "Manual" entry. It must not be mixed up with the processor's LED mode,
    // where 1 means scheduled during recording.
    EXPECT_EQ(dynamic_cast<ui::CPropertyGridItemEnum*>(w.FindItem(kLedSchedule))->GetEnum(), 1);
    EXPECT_FALSE(IsEditable(w, kLedSchedule));
    EXPECT_FALSE(w.FindItem(kLedStartStop)->IsHidden());
}

TEST_F(ThreeWavelengthLeds, TypedCurrentAndTimesAreLimitedToTheModule)
{
    QVX_TrigBox& tb = OpenTrigBox(7);
    CPropWndRec& w = Open(view410);
    const double max = tb.m_boxInfo.At(1).second;
    // With a limit of 0 the checks below could pass without a current having been limited, so a
    // real limit is required first.
    ASSERT_GT(max, 0.0);
    UserType(w, kLedCurrent, "99999");
    EXPECT_EQ(w.FindItem(kLedCurrent)->GetValue(), FormatNumber("%.1f", max));
    ASSERT_TRUE(tb.WaitUntilIdle(20000));
    // The limited value has to reach the box too. Limiting the text in the row alone would leave
    // 99999 as the requested power.
    EXPECT_DOUBLE_EQ(tb.m_requestedLedPower[1], max);
    EXPECT_TRUE(host.Has(kRecLedCurrent, -1, 1, -1));
    UserType(w, kLedTimeOn, "0");
    // The time has a lower limit: a typed 0 is raised to 0.1 and is not stored as it stands.
    EXPECT_FLOAT_EQ(GetSourceProcessor(view410)->GetLedTimeOn(), 0.1f);
    EXPECT_TRUE(host.Has(kRecLedSchedule, view410));
}

TEST_F(ThreeWavelengthLeds, StoppingTheBehaviourViewsLedTouchesNoChannel)
{
    QVX_TrigBox& tb = OpenTrigBox(7);
    CPropWndRec& w = Open(view410);
    ASSERT_TRUE(StartStop(w)->GetButton(1)->Click());
    ASSERT_TRUE(tb.WaitUntilIdle(20000));
    // Slot 0 has no LED channel of its own. The call must do nothing there and not fall back to
    // another channel, so the LED started above keeps running.
    UpdatePhotoLedStartStop(0);
    ASSERT_TRUE(tb.WaitUntilIdle(20000));
    EXPECT_EQ(tb.m_boxInfo.At(1).flag, 1);
    EXPECT_EQ(StartStop(w)->GetValue(), "Started");
    UpdatePhotoLedStartStop(view410);
    EXPECT_EQ(StartStop(w)->GetValue(), "Off");
}

// ---- video files ---------------------------------------------------------------------------------------

namespace {

class VideoFiles : public SourcePaneTest {
protected:
    // A failed ASSERT leaves just this helper, not the test that called it, so the test carries on
    // after the failure is reported.
    void WriteDemo()
    {
        demovideo::Options o;
        o.folder = dir.path();
        o.frames = 4;
        demo = demovideo::Write(o);
        ASSERT_TRUE(demo.ok) << demo.problem;
    }
    // Button 1 of the row opens a file and button 2 closes it. An answer for the file dialog has
    // to be queued before this call if the steps before the dialog are expected to succeed.
    void Open531(CPropWndRec& w)
    {
        auto* name = ItemAs<shell::CQVXCustom3ButtonBoxItem>(w, kFileName);
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(name->GetButton(1)->Click());
    }
    norv::test::TempDir dir;
    demovideo::Result demo;
};

} // namespace

TEST_F(VideoFiles, ThreeWavelengthBehaviourFileIsRefusedInAFiberView)
{
    UseEdition("BCL");
    WriteDemo();
    MakeSource(0, kSourceTypeFile, kViewTypeBehaviour);
    MakeSource(1, kSourceTypeFile, kViewTypePhotometry);
    AddExperiment();
    CPropWndRec& w1 = Open(1);
    prompts.AnswerFile(demo.behaviourFile.string());
    Open531(w1);
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0], FormatC814Resolution(640, 480));
    EXPECT_TRUE(GetSourceProcessor(1)->GetVideoFilePath().empty());
    EXPECT_EQ(w1.FindItem(kFileName)->GetValue(), "");
    EXPECT_FALSE(ItemAs<shell::CQVXCustom3ButtonBoxItem>(w1, kFileName)->GetButton(2)->IsEnabled());
    EXPECT_TRUE(log.Saw("closed for View 2"));
    EXPECT_EQ(host.clearedTiles, std::vector<int>{1});

    CPropWndRec& w0 = Open(0);
    prompts.AnswerFile(demo.behaviourFile.string());
    Open531(w0);
    // The count is still 1 from the refusal in the fiber view, so opening the same file in the
    // behaviour view raised no message.
    EXPECT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(GetSourceProcessor(0)->GetVideoFilePath(), demo.behaviourFile.string());
    EXPECT_EQ(w0.FindItem(kFileName)->GetValue(), demo.behaviourFile.string());
    EXPECT_TRUE(ItemAs<shell::CQVXCustom3ButtonBoxItem>(w0, kFileName)->GetButton(2)->IsEnabled());
    EXPECT_TRUE(log.Saw("opened for View 1"));
    EXPECT_EQ(host.rewinds, std::vector<int>{0});
    // Slot 1 is listed although its file was refused: the host hears of an opening that fails on
    // the file's resolution. An unreadable file does not get that far.
    EXPECT_EQ(host.opened, (std::vector<int>{1, 0}));
    EXPECT_EQ(CPropWndRec::RememberedFolder(), dir.path().string());
}

TEST_F(VideoFiles, ExperimentEditionsNeedAnExperimentInAddSessionsMode)
{
    UseEdition("BCL");
    MakeSource(0, kSourceTypeFile, kViewTypeBehaviour);
    CPropWndRec& w = Open(0);
    Open531(w);
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0], kMsgSelectExperiment);
    AddExperiment();
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kAnalyze);
    Open531(w);
    EXPECT_EQ(prompts.Texts().back(), kMsgSwitchToAddSessions);
    // Both refusals come before the file dialog, which is why no answer was queued for it.
    EXPECT_TRUE(prompts.fileDialogs.empty());
}

TEST_F(VideoFiles, CancelledDialogChangesNothingButTheStepsBeforeIt)
{
    UseEdition("B");
    MakeSource(0, kSourceTypeFile);
    CPropWndRec& w = Open(0);
    prompts.AnswerFile(std::nullopt);
    Open531(w);
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(prompts.fileDialogs[0].filter, kVideoFileFilter);
    // The 3D reset comes before the dialog and so happens even when the user cancels. Stopping the
    // timer comes after it and does not happen.
    EXPECT_EQ(host.resets3d, 1);
    EXPECT_EQ(host.timerStops, 0);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(GetSourceProcessor(0)->GetVideoFilePath().empty());
}

TEST_F(VideoFiles, TheSameFileTwiceIsRefusedForTheSecondView)
{
    UseEdition("B");
    WriteDemo();
    MakeSource(0, kSourceTypeFile);
    MakeSource(1, kSourceTypeFile);
    CPropWndRec& w0 = Open(0);
    CPropWndRec& w1 = Open(1);
    prompts.AnswerFile(demo.behaviourFile.string());
    Open531(w0);
    EXPECT_TRUE(prompts.Texts().empty());
    EXPECT_EQ(host.lockSteps, 1);
    prompts.AnswerFile(demo.behaviourFile.string());
    Open531(w1);
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0], "C957 Can not open the same file twice.");
    EXPECT_TRUE(GetSourceProcessor(1)->GetVideoFilePath().empty());
    // The refusal must affect the second view alone; the first keeps the file it has open.
    EXPECT_EQ(GetSourceProcessor(0)->GetVideoFilePath(), demo.behaviourFile.string());
    // Another own file of another size is refused as well.
    prompts.AnswerFile(demo.fiberFile.string());
    Open531(w1);
    EXPECT_EQ(prompts.Texts().back(), FileCheckMessage(FileCheck::DifferentResolution));
    // Closing goes to the main frame.
    ASSERT_TRUE(ItemAs<shell::CQVXCustom3ButtonBoxItem>(w0, kFileName)->GetButton(2)->Click());
    EXPECT_EQ(host.closes, std::vector<int>{0});
}

TEST_F(VideoFiles, CloseButton_of_an_edition_without_experiments_ignores_the_session_mode)
{
    // The experiment list keeps its default mode ("View Sessions As Recorded") in an edition
    // without experiments; closing is still allowed there, and refused in the experiment editions.
    const char* editions[] = {"B", "BCL"};
    for (const char* letters : editions) {
        UseEdition(letters);
        WriteDemo();
        MakeSource(0, kSourceTypeFile, kViewTypeBehaviour);
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        // The file is opened on the processor directly, so the checks that the "File Name" row
        // makes before opening play no part.
        ASSERT_TRUE(p->OpenVideoFile(demo.behaviourFile.string()));
        MainExperimentList().SetSessionMode(QVX_ExperimentList::kViewAsRecorded);
        CPropWndRec& w = Open(0);
        auto* name = ItemAs<shell::CQVXCustom3ButtonBoxItem>(w, kFileName);
        // The button is enabled by hand so that the click reaches the handler whatever state the
        // pane gave it. The refusal then has to come from the handler.
        name->EnableButton(2, true);
        host.closes.clear();
        ASSERT_TRUE(name->GetButton(2)->Click());
        if (std::string(letters) == "B") {
            EXPECT_EQ(host.closes, std::vector<int>{0});
        } else {
            EXPECT_TRUE(host.closes.empty());
            EXPECT_EQ(prompts.Texts().back(), kMsgCloseOnlyInAddMode);
        }
        // Each round removes its panes before their sources, so the next edition starts with
        // neither.
        panes.clear();
        DestroyAllSources();
    }
}

TEST_F(VideoFiles, UnreadableFileIsRefusedAndLogged)
{
    UseEdition("B");
    MakeSource(0, kSourceTypeFile);
    CPropWndRec& w = Open(0);
    const std::string path = (dir.path() / "broken.avi").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The name ends in .avi but the content is plain text, so the refusal has to come from reading
    // the file and not from its extension.
    std::fputs("not a video", f);
    std::fclose(f);
    prompts.AnswerFile(path);
    Open531(w);
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0], kMsgCannotReadFile);
    // A refused file is logged as closed, and views are counted from 1 in the log, so slot 0
    // appears as View 1.
    EXPECT_TRUE(log.Saw("File " + path + " closed for View 1"));
    EXPECT_TRUE(host.opened.empty());
}

} // namespace source_test

namespace source_test {

TEST_F(VideoFiles, FileOfAnotherRateThanTheRecordedSessionsIsRefused)
{
    UseEdition("BCL");
    demovideo::Options o;
    o.folder = dir.path();
    o.frames = 4;
    o.framesPerSecond = 25;
    demo = demovideo::Write(o);
    ASSERT_TRUE(demo.ok) << demo.problem;
    QVX_SourceProcessor* p = MakeSource(0, kSourceTypeFile, kViewTypeBehaviour);
    // The source is set to 30 frames per second and the demo file has 25. The recorded session
    // added below makes the experiment's rate binding.
    p->SetRecordingFrameRate(30);
    AddExperiment();
    auto session = std::make_unique<QVX_Trial>();
    session->m_recordedFileCount = 1;
    MainExperimentList().GetCurrentExperiment()->m_sessions.push_back(std::move(session));
    CPropWndRec& w = Open(0);
    prompts.AnswerFile(demo.behaviourFile.string());
    Open531(w);
    ASSERT_EQ(prompts.Texts().size(), 1u);
    // The message takes the file's rate first and the experiment's second.
    EXPECT_EQ(prompts.Texts()[0], FormatC803Message(25, 30));
    EXPECT_TRUE(p->GetVideoFilePath().empty());
    EXPECT_TRUE(log.Saw("doesn't match frame rate for the selected experiment (30 fps)"));
    // The first file accepted in another test gives one lock step; a refused one must give none.
    EXPECT_EQ(host.lockSteps, 0);
}

} // namespace source_test
