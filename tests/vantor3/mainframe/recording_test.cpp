// The main frame's recording side on a real X display: the Record command names a file source's
// recording through the file-name dialog and records the played frames until Stop, leaving the
// final AVI with its frames; the refusal without outputs; the end of a remote recording renames
// its temporary file to the server's name, and a rename that fails keeps it; session naming in an
// experiment.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "support/log_lines.h"
#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "platform/rig/rig.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "platform/win/wintime.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/filenamedlg.h"
#include "vantor3/mainframe/startstopdlg.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/shell/qvxstatuspanes.h"

namespace {

// These numbers go to OnCmdMsg in place of real menu or toolbar clicks, so the tests run through
// the frame's own command routing.
constexpr UINT kRecord = 32813, kStop = 32815;

using norv::test::Pump;
using norv::test::WaitUntil;

// Answers every file-name dialog: the edit gets `name` (empty: the proposal stays) and OK is
// pressed, or, by the list of answers in order, OK (true) or Cancel (false); counts the dialogs.
struct FileNameDialogScript {
    // A single answer is stored as a one-element list. Because the lookup stops at the last
    // element, that one answer then serves every dialog, however many open.
    explicit FileNameDialogScript(std::string name = {}, bool press = true) : FileNameDialogScript(std::move(name), std::vector<bool>{press}) {}
    FileNameDialogScript(std::string name, std::vector<bool> presses) : name_(std::move(name)), presses_(std::move(presses))
    {
        // The runner is global and captures `this`, so the script must stay where it was built for
        // as long as dialogs can open. A second script replaces the first one's runner, and its
        // destructor clears the runner without putting the earlier one back. Tests that need
        // several scripts therefore give each one its own block, one after another.
        SetModalDialogRunner([this](QDialog& dialog) {
            // The index is the count of dialogs before this one, held at the last answer. With
            // {true, false, true} the second dialog is cancelled, and a fourth would get the third
            // answer again. The count must be raised only after this lookup.
            const bool press = presses_.empty() ? true : presses_[std::min<std::size_t>(shown, presses_.size() - 1)];
            ++shown;
            // The proposed text is stored before it is overwritten, and for dialogs that are about
            // to be cancelled too, so `proposals` shows what the program offered and not what the
            // script typed.
            if (auto* edit = dialog.findChild<QLineEdit*>()) {
                proposals.push_back(edit->text().toStdString());
                if (!name_.empty())
                    edit->setText(QString::fromStdString(name_));
            }
            // Cancelling presses no button: the runner just returns the cancel code, after the
            // name has already been typed into the edit.
            if (!press)
                return IDCANCEL;
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == "OK")
                    b->click();
            // OK can be refused by the dialog's own checks, for instance when the user declines to
            // overwrite a file. The result is therefore read back from the dialog after the click,
            // and an OK that did not close it counts as a cancel.
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }
    // The installed runner points into this object, so it has to be removed before the members go.
    ~FileNameDialogScript() { SetModalDialogRunner(nullptr); }
    int shown = 0;
    std::vector<std::string> proposals;

private:
    std::string name_;
    std::vector<bool> presses_;
};

// The fixture holds one application core and one frame over a temporary home and folder. Much of
// the state the tests touch is global (video configuration, experiment list, source processors),
// so a test that changes the video configuration puts it back itself, while TearDown clears the
// experiments and the application pointer.
class FrameRecordingTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    void TearDown() override
    {
        // The frame is closed and destroyed first, while the application core is still registered.
        // Messages are pumped between the close and the reset, so that whatever the close posted
        // is handled while the frame object still exists.
        if (frame_) {
            frame_->SendMessage(WM_CLOSE);
            Pump();
            frame_.reset();
        }
        // The experiment list outlives the test. UseMouseAExperiment selects index 0 after
        // appending, which is its own experiment only if the list was empty before.
        MainExperimentList().Clear();
        // The global pointer is cleared before the core is destroyed, so it does not point at a
        // dead object.
        SetVantorApp(nullptr);
        core_.reset();
    }

    // An edition without device detection, in Files with view 1's file.
    void MakeFilesFrame(const char* letters)
    {
        rig::UninstallRig();
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(letters).value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        // Messages shown through the core are collected in `prompts_`, which Shown() searches.
        // Questions asked through `winApp_` take another way, and tests that expect those install
        // a ScriptedPrompts there.
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        // The configuration has to be in the profile before the frame is created, since the frame
        // starts from the stored values, and the registry key must be set before anything is
        // written. The check for Files further down confirms that the stored choice was taken.
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", "10000000");
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1000, 700);
        frame_->RestoreWindowPlacement(SW_SHOW);
        // The activation message is only posted, so it takes effect in the Pump that follows. The
        // configuration is checked after that.
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
        // The folder is created before the frame is told of it. The trailing slash matters because
        // the tests build expected paths by adding a file name directly to GetRecordingFolder().
        recFolder_ = dir_.path() / "rec";
        std::filesystem::create_directories(recFolder_);
        frame_->SetRecordingFolder(recFolder_.string() + "/");
    }

    // The demo files go into the temporary folder itself and not into its "rec" subfolder, so a
    // test that lists the recording folder finds only recordings there. The demo plays at 30
    // frames per second, so 300 frames last ten seconds.
    demovideo::Result MakeVideo(int frames)
    {
        demovideo::Options options;
        options.folder = dir_.path();
        options.frames = frames;
        return demovideo::Write(options);
    }

    // The experiment "Mouse A" made the current one, its last session number `lastSession`.
    static QVX_ExperimentList& UseMouseAExperiment(int lastSession)
    {
        QVX_ExperimentList& list = MainExperimentList();
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Mouse A";
        e->m_lastSessionNumber = lastSession;
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        return list;
    }

    // The whole text must match. A test that knows only how a message begins has to compare
    // prefixes itself, as the watchdog test does.
    bool Shown(const std::string& text) const
    {
        for (const auto& s : prompts_.shown)
            if (s.text == text)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the frame goes before the core, the core before
    // the prompts it points to, and the temporary folders last. Keep that order when adding
    // members.
    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CMainFrame> frame_;
    std::filesystem::path recFolder_;
};

// The whole path of one recording is followed here: play, Record, name dialog, queued frames,
// Stop, and the finished file read back. The demo is long enough that playback does not run out
// before Stop is sent.
TEST_F(FrameRecordingTest, record_command_records_a_played_file_into_its_named_avi_until_stop)
{
    MakeFilesFrame("BCF");
    const demovideo::Result demo = MakeVideo(300);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));  // the file plays
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);

    FileNameDialogScript dialog("road");
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_EQ(dialog.shown, 1);
    const std::string title = demo.behaviourFile.stem().string();
    // The proposal is built from the played file's own name plus a two-digit sequence number, not
    // from the date as in the dated naming.
    EXPECT_EQ(dialog.proposals.front(), title + "-01.AVI") << "the file-sequence proposal";
    // "road" was typed without an extension, so the dialog has to add ".AVI" before the recorder
    // gets the path.
    const std::string avi = (recFolder_ / "road.AVI").string();
    EXPECT_EQ(recorder->GetAviPath(), avi);
    ASSERT_TRUE(p->IsRecordStarted()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);

    // Fifteen queued frames are half a second of video at 30 frames per second. The same number is
    // the lower bound for the written frames below, since everything queued before Stop must reach
    // the file.
    ASSERT_TRUE(WaitUntil([&] { return recorder->GetFramesQueued() >= 15; }))
        << "queued " << recorder->GetFramesQueued() << ", shown " << p->GetShownFrameIndex();
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    EXPECT_FALSE(p->IsRecordStarted());
    // The next played frame ends the recording; the writer thread finishes the file.
    ASSERT_TRUE(WaitUntil([&] { return !recorder->IsRecording(); })) << "the recording did not end";
    // The recording state ends before the writer has finished the file. Only after this wait are
    // the stop counts final and the AVI complete enough to open.
    ASSERT_TRUE(recorder->WaitForPendingStop());
    Pump();

    ASSERT_TRUE(std::filesystem::exists(avi));
    const CVideoRecorder::StopCounts counts = recorder->GetLastStopCounts();
    EXPECT_GE(counts.written, 15);
    EXPECT_EQ(counts.dropped, 0);
    CAviReader reader;
    reader.Open(avi);
    ASSERT_TRUE(reader.IsOpenedOk());
    // The frame count in the file is compared with the recorder's own count and not with a fixed
    // number, as the exact moment of Stop varies from run to run.
    EXPECT_EQ(reader.GetFrameCount(), counts.written);
    // The streamed part runs only when the check fails, that is when the list has an entry, so
    // front() is not called on an empty list.
    EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown.front().text;
}

// While a file is recorded the frame-rate pane shows the rate the recording really keeps, on a
// plain face while it keeps the source's working rate; once the working rate is set above what
// the recording keeps, the pane shows the measured rate blinking yellow every other second.
TEST_F(FrameRecordingTest, a_recording_from_files_shows_its_measured_rate_and_blinks_out_of_pace)
{
    MakeFilesFrame("BCF");
    // 1800 frames are a minute of video at 30 frames per second, which leaves room for the several
    // waits below while the file is still playing.
    const demovideo::Result demo = MakeVideo(1800);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ui::CStatusBar* bar = frame_->GetStatusBar();
    // The cast gives access to the pane's face and background colour, which its text alone does
    // not show. A pane of another type gives null and ends the test here.
    auto* fps = dynamic_cast<shell::QVXStatusTextPane*>(bar->GetPaneWidget(50156));
    ASSERT_NE(fps, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return bar->GetPaneText(50156) == "30.0 fps"; }, 10)) << bar->GetPaneText(50156);
    EXPECT_TRUE(fps->IsPlain()) << "playing at the file's rate";

    FileNameDialogScript dialog("paced");
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_RECORD, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(p->IsRecordStarted());
    // No playback command was sent before Record in this test. The state shows that Record alone
    // brought the file into its recording mode.
    ASSERT_EQ(frame_->GetFilePlayback().state.load(), kFilePlaybackRecording);
    // The measured rate, once a second has been measured: the recording keeps the file's pace.
    auto measured = [&] {
        // The pane's text is turned into a number only if it ends in " fps": "29.9 fps" gives
        // 29.9, as atof stops at the space. Anything else, such as "N/A", gives 0, which the waits
        // below read as not yet measured.
        const std::string text = bar->GetPaneText(50156);
        const bool rate = text.size() > 4 && text.compare(text.size() - 4, 4, " fps") == 0;
        return rate ? std::atof(text.c_str()) : 0.0;
    };
    const int working = p->GetFrameRate();
    ASSERT_TRUE(WaitUntil([&] { return measured() > 0; }, 20)) << bar->GetPaneText(50156);
    // The plain face is required only if the measured rate is within a tenth of the working rate,
    // 27 to 33 for a rate of 30. A slow machine may fall outside that band, and the pane is then
    // right to look different.
    if (measured() >= 0.9 * working && measured() <= 1.1 * working) {
        EXPECT_TRUE(fps->IsPlain()) << bar->GetPaneText(50156);
    }

    // A working rate of twice the file's: the recording falls behind it.
    GetSource(0)->ApplyFrameRate(2 * working);
    ASSERT_EQ(p->GetFrameRate(), 2 * working);
    // The pane blinks, so no single look can find it both yellow and plain. Each flag keeps what
    // was seen once, and the wait ends when both have been seen.
    bool sawYellow = false, sawPlain = false;
    EXPECT_TRUE(WaitUntil([&] {
        sawYellow = sawYellow || (!fps->IsPlain() && fps->GetBackgroundColor() == RGB(255, 255, 0));
        sawPlain = sawPlain || fps->IsPlain();
        return sawYellow && sawPlain;
    }, 20)) << "yellow " << sawYellow << ", plain " << sawPlain << ": " << bar->GetPaneText(50156);
    // A second in which a loaded machine recorded nothing shows "N/A": the next measured one.
    EXPECT_TRUE(WaitUntil([&] { return measured() > 0; }, 20))
        << "the measured rate, not the file's: " << bar->GetPaneText(50156);
    // With a working rate of 60 the limit is 54. A pane that merely repeated the new working rate
    // would fail, while a recording that still runs at about 30 passes.
    EXPECT_LT(measured(), 1.8 * working) << bar->GetPaneText(50156);

    // The recording is stopped and its writer waited for before the test ends, so that TearDown
    // does not close the frame and remove the folder under a running recording.
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_STOP, ui::CmdCode::Execute, nullptr));
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_TRUE(WaitUntil([&] { return !recorder->IsRecording(); }));
    ASSERT_TRUE(recorder->WaitForPendingStop());
    Pump();
}

// Two ways in which Record must start nothing are checked in turn: refused because nothing is
// selected to record, and given up in the name dialog. The outputs are switched on the recorder
// directly.
TEST_F(FrameRecordingTest, record_without_outputs_is_refused_and_a_cancelled_name_starts_nothing)
{
    MakeFilesFrame("BCF");
    const demovideo::Result demo = MakeVideo(20);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    CVideoRecorder* recorder = GetSourceProcessor(0)->GetVideoRecorder();
    recorder->SetOutputAvi(false);
    recorder->SetOutputDvt(false);
    frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr);
    EXPECT_TRUE(Shown("Can not start recording, since no AVI and DVT files are selected to record."));
    EXPECT_FALSE(GetSourceProcessor(0)->IsRecordStarted());

    // One output is enough to get past the refusal. DVT stays off, and the command now goes on to
    // the name dialog.
    recorder->SetOutputAvi(true);
    // The empty name leaves the proposal untouched, and `false` makes every dialog answer Cancel.
    FileNameDialogScript cancel({}, false);
    frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr);
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_FALSE(GetSourceProcessor(0)->IsRecordStarted());
    EXPECT_FALSE(frame_->GetRecordingState().namesReady);
    // The recorder must end without a path, so that a later start cannot pick up a name the user
    // has declined.
    EXPECT_EQ(recorder->GetAviPath(), "") << "a cancelled file-sequence name clears the source's names";
}

// CheckConditions works on the dialog's fields alone, so this test opens no window and needs no
// display. It returns the warning text, or an empty string if the conditions can be accepted.
TEST(StartStopDialog, ok_refuses_zero_times_and_missing_events_and_keeps_the_dialog_open)
{
    // Mode 1 needs a time above zero and mode 2 an input event. Input -1 means that none is
    // chosen, while 0 is a valid first event, as the fifth row shows. Fields that belong to a mode
    // not selected are not checked: the rows with mode 0 leave their time at zero without a
    // warning for it.
    struct Case {
        int startMode, startSeconds, startInput, stopMode, stopSeconds, stopInput;
        const char* warning;
    } cases[] = {
        {1, 0, -1, 0, 0, -1, "Start recording after 00:00:00 is selected. Please set a valid time."},
        {0, 0, -1, 1, 0, -1, "Stop recording after 00:00:00 is selected. Please set a valid time."},
        {2, 0, -1, 0, 0, -1, "Start recording at input event selected. Please set a valid input event."},
        {0, 0, -1, 2, 0, -1, "Stop recording at input event selected. Please set a valid input event."},
        {1, 1, -1, 2, 0, 0, ""},
        {3, 0, -1, 0, 0, -1, ""},
    };
    for (const Case& c : cases) {
        CStartStopDialog d;
        d.m_conditions.startMode = c.startMode;
        // Hours and minutes stay at zero, so the seconds in the table alone decide whether the
        // time is 00:00:00.
        d.m_conditions.startHours = d.m_conditions.startMinutes = 0;
        d.m_conditions.startSeconds = c.startSeconds;
        d.m_conditions.startInput = c.startInput;
        d.m_conditions.stopMode = c.stopMode;
        d.m_conditions.stopHours = d.m_conditions.stopMinutes = 0;
        d.m_conditions.stopSeconds = c.stopSeconds;
        d.m_conditions.stopInput = c.stopInput;
        EXPECT_EQ(d.CheckConditions(), c.warning) << c.startMode << "/" << c.stopMode;
    }
    // The flag lifts the upper limit of 59, so 75 becomes 59 without it and stays 75 with it. The
    // lower limit holds with the flag too: -2 becomes 0.
    EXPECT_EQ(CStartStopDialog::ClampTimeField(75, false), 59);
    EXPECT_EQ(CStartStopDialog::ClampTimeField(75, true), 75);
    EXPECT_EQ(CStartStopDialog::ClampTimeField(-2, true), 0);
}

// The real dialog is driven from inside the modal runner: first a time that is refused, then one
// that is corrected while typing and accepted, all within a single DoModal call.
TEST(StartStopDialog, typed_times_are_held_to_their_range_and_ok_gives_the_seconds)
{
    NORV_REQUIRE_DISPLAY();
    ui::CWinApp app{"NorvPhoto"};
    ui::ScriptedPrompts prompts("NorvPhoto");
    app.SetPrompts(&prompts);
    // One answer is queued for the one warning box that the first OK brings up.
    prompts.AnswerMessageBox(IDOK);
    CStartStopDialog d;
    d.m_inputEvents = {"Lever", "Door"};
    d.m_conditions.startMode = 1;
    d.m_conditions.startSeconds = 0;
    int presses = 0;
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* minutes = dialog.findChild<QLineEdit*>(QString::number(CStartStopDialog::IDC_START_MM));
        auto* seconds = dialog.findChild<QLineEdit*>(QString::number(CStartStopDialog::IDC_START_SS));
        auto* ok = [&]() -> QPushButton* {
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == "OK")
                    return b;
            return nullptr;
        }();
        // If a widget is not found the dialog is cancelled and no null pointer is used. The press
        // count then stays at 0 and the check after DoModal reports the failure.
        if (!minutes || !seconds || !ok)
            return IDCANCEL;
        seconds->setText("00");
        minutes->setText("00");
        ok->click();  // 00:00:00 is refused; the dialog stays
        ++presses;
        // The limit is applied as soon as the text changes, so the edit already shows 59 before OK
        // is pressed.
        minutes->setText("75");
        EXPECT_EQ(minutes->text().toStdString(), "59");
        seconds->setText("5");
        ok->click();
        ++presses;
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    const int answer = d.DoModal();
    SetModalDialogRunner(nullptr);
    EXPECT_EQ(presses, 2);
    ASSERT_EQ(answer, IDOK);
    // Exactly one warning is expected, from the first OK. The second one must close the dialog
    // without a further question.
    EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Start recording after 00:00:00 is selected. Please set a valid time."}));
    EXPECT_EQ(d.m_conditions.startMinutes, 59);
    EXPECT_EQ(d.m_conditions.startSeconds, 5);
    // 59 minutes and 5 seconds make 3545 seconds. The total is filled in by the accepted OK; the
    // test itself sets only the separate fields.
    EXPECT_DOUBLE_EQ(d.m_conditions.startTotalSeconds, 59 * 60 + 5);
}

// The options are set on the source processor and read back from the recorder, which shows that
// the two share them. The recording that follows shows that the options also decide which files
// are written.
TEST_F(FrameRecordingTest, the_output_boxes_reach_the_recorder_and_a_dvt_only_recording_writes_no_avi)
{
    MakeFilesFrame("BCF");
    const demovideo::Result demo = MakeVideo(300);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));  // the file plays
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    CVideoRecorder* recorder = p->GetVideoRecorder();
    // The Source pane's boxes and the MPEG quality set the processor's options; the recorder
    // records by the same options.
    p->SetAviOutput(false);
    p->SetDvtOutput(true);
    p->SetMpegQuality(4);
    EXPECT_FALSE(recorder->GetOutputAvi());
    EXPECT_TRUE(recorder->GetOutputDvt());
    // Quality 4 gives 2,000,000 and quality 10 gives 5,000,000, so at both points the bit rate is
    // 500,000 times the quality.
    EXPECT_EQ(recorder->GetEncoderSettings().bitRate, 2000000);
    p->SetMpegQuality(10);
    EXPECT_EQ(recorder->GetEncoderSettings().bitRate, 5000000);

    FileNameDialogScript dialog("dvtonly");
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(p->IsRecordStarted()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() >= 20; }));
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !recorder->IsRecording(); }));
    ASSERT_TRUE(recorder->WaitForPendingStop());
    Pump();
    bool avi = false, dvt = false;
    // The folder is searched instead of testing for one AVI path, so an AVI under any name would
    // be noticed. The DVT must also have content, since an empty file would not show that
    // coordinates were written.
    for (const auto& entry : std::filesystem::directory_iterator(recFolder_)) {
        const std::string ext = entry.path().extension().string();
        avi = avi || ext == ".AVI";
        dvt = dvt || (ext == ".DVT" && std::filesystem::file_size(entry.path()) > 0);
    }
    EXPECT_TRUE(dvt) << "the coordinates file is written";
    EXPECT_FALSE(avi) << "no AVI with Output Avi off";
}

// A restart is played by closing and destroying the frame and creating a new one over the same
// application core, whose profile carries the values across. Each kind of state is changed away
// from its default first, so that finding it again means it was really stored.
TEST_F(FrameRecordingTest, the_recording_folder_and_the_other_state_values_are_there_after_a_restart)
{
    MakeFilesFrame("BCL");
    const std::filesystem::path chosen = dir_.path() / "chosen";
    std::filesystem::create_directories(chosen);
    // The Global pane's folder choice reaches the frame through the pane host.
    CMainFramePaneHost(*frame_).SetRecordingFolder(chosen.string());
    frame_->GetRecordingState().sessionCommentDialog = true;
    frame_->GetVideoState().app.fiberWindow[1][0] = 123;
    frame_->GetVideoState().app.startupSessionMode = 2;
    // The renamed-experiment dialog's "do not offer again" answer.
    frame_->GetExperState().renamedExperimentCheck = false;
    // The close message comes before the frame is destroyed, as it does when a user closes the
    // window. Values set after it would come too late for this restart.
    frame_->SendMessage(WM_CLOSE);
    Pump();
    frame_.reset();

    // MakeFilesFrame is not used again here, because it would write the Files configuration anew
    // and the check for it below would then prove nothing.
    frame_ = std::make_unique<CMainFrame>(128);
    ASSERT_TRUE(frame_->Create("NorvPhoto"));
    EXPECT_EQ(frame_->GetRecordingFolder(), chosen.string() + "/");
    EXPECT_TRUE(frame_->GetRecordingState().sessionCommentDialog);
    EXPECT_EQ(frame_->GetVideoState().app.fiberWindow[1][0], 123);
    // This neighbour was not changed and still reads 300, so storing one coordinate has not
    // disturbed the other.
    EXPECT_EQ(frame_->GetVideoState().app.fiberWindow[1][1], 300);
    EXPECT_EQ(frame_->GetVideoState().app.startupSessionMode, 2);
    EXPECT_FALSE(frame_->GetExperState().renamedExperimentCheck) << "the offer came back after a restart";
    EXPECT_TRUE(TheVideoConfig().IsFiles());

    // A stored folder that is gone is not taken: the data folder of the home replaces it.
    frame_->SetRecordingFolder((dir_.path() / "gone").string());
    frame_->SendMessage(WM_CLOSE);
    Pump();
    frame_.reset();
    frame_ = std::make_unique<CMainFrame>(128);
    ASSERT_TRUE(frame_->Create("NorvPhoto"));
    EXPECT_EQ(frame_->GetRecordingFolder(), (users_.path() / "home" / "NorvekData").string() + "/");
    // The replacement folder must exist on disk and not just be named, since the next recording
    // would go there.
    EXPECT_TRUE(DirectoryExists(frame_->GetRecordingFolder()));
}

// The warning is expected through `winApp_`, so the scripted prompts are installed there before
// the command is sent.
TEST_F(FrameRecordingTest, user_manual_says_where_it_was_looked_for_when_it_is_not_installed)
{
    ui::ScriptedPrompts scripted("NorvPhoto");
    winApp_.SetPrompts(&scripted);
    MakeFilesFrame("BCL");
    scripted.AnswerMessageBox(IDOK);
    // The command counts as handled although the manual is missing. The failure is reported in a
    // message box, not through the return value.
    ASSERT_TRUE(frame_->OnCmdMsg(32891, ui::CmdCode::Execute, nullptr));
    const std::string path = CMainFrame::UserManualPath();
    EXPECT_NE(path.find("/Manual/PhotometryV1Manual.pdf"), std::string::npos) << path;
    EXPECT_EQ(scripted.Texts(), (std::vector<std::string>{"C907 Cannot find the manual at: " + path}));
    // `scripted` is a local and `winApp_` belongs to the fixture and lives longer, so the pointer
    // has to be taken back before the test returns.
    winApp_.SetPrompts(nullptr);
}

// All file views are switched off in the global configuration, and Play must then explain itself
// instead of starting. The earlier setting is put back at the end, because the configuration
// outlives the test.
TEST_F(FrameRecordingTest, play_is_refused_while_no_file_source_is_assigned)
{
    MakeFilesFrame("BCF");
    VideoConfigState& c = TheVideoConfig();
    const auto saved = c.fileOn;
    c.fileOn = {};
    ASSERT_TRUE(frame_->OnCmdMsg(32939, ui::CmdCode::Execute, nullptr));
    // With no view on the refusal says how to switch one on.
    EXPECT_TRUE(Shown("Cannot play until video files are loaded for all active sources.\n"
                      "No view is switched on: switch one on with its File button in the toolbar."));
    c.fileOn = saved;
}

// The recording itself is left out: the test writes the temporary file by hand, sets the names and
// the received flag, and calls the rename step directly. Each case sets the flag anew, so none
// depends on what the rename before it left behind.
TEST_F(FrameRecordingTest, remote_stop_renames_the_temporary_file_to_the_server_name_or_keeps_it)
{
    MakeFilesFrame("BCF");
    MainFrameRecordingState& st = frame_->GetRecordingState();
    st.renameWaits = RenameWaits{1, 5};
    CVideoRecorder* recorder = GetSourceProcessor(0)->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);
    const std::string folder = frame_->GetRecordingFolder();
    auto write = [](const std::string& path, const char* text) { std::ofstream(path, std::ios::binary) << text; };

    // The final names arrive; the temporary file is renamed to them at the end of the recording.
    const RecordingNameSet temp = DatedNames(folder, "20250307", 1, 0);
    // The order matters: setting the temporary names clears any final names of the source, so the
    // final names have to be set after them.
    SetSourceRecordingFileNames(0, temp);
    SetSourceFinalRecordingFileNames(0, ServerNames(folder, "Exp5", 0));
    // A file that cannot be opened reads as an empty string, so comparing the content also checks
    // that the file exists.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    write(temp.aviPath, "frames");
    // Both the flag and a final name are needed for a rename. The later cases leave out one of the
    // two and expect the temporary file to stay.
    st.serverNameReceived[0] = true;
    frame_->RenameTemporaryRecordingFiles(0);
    EXPECT_FALSE(std::filesystem::exists(temp.aviPath));
    EXPECT_EQ(read(folder + "Exp5.AVI"), "frames");
    EXPECT_EQ(GetSourceFinalAviFileName(0), "") << "the final names end with their recording";

    // A server name of bytes that are not UTF-8 (a name the server's own code page spelled) still
    // names the file; the rename's log line shows them escaped.
    {
        norv::test::LogLines log;
        // The earlier rename moved the temporary file away, so it is written again under the same
        // name. The new content tells the two recordings apart.
        write(temp.aviPath, "frames 1b");
        SetSourceFinalRecordingFileNames(0, ServerNames(folder, "Exp\xe4", 0));
        st.serverNameReceived[0] = true;
        frame_->RenameTemporaryRecordingFiles(0);
        EXPECT_EQ(read(folder + "Exp\xe4.AVI"), "frames 1b");
        // The file on disk carries the raw byte, while the log line must hold the four characters
        // \xe4 in its place. The loop below makes sure that no line contains the byte itself.
        EXPECT_EQ(log.Count("renamed to \"" + folder + "Exp\\xe4.AVI\""), 1);
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find('\xe4'), std::string::npos) << line;
    }

    // The next recording is told that the server named it, but no name came for it: its
    // temporary file stays and the previous recording's file is untouched.
    write(temp.aviPath, "frames 2");
    st.serverNameReceived[0] = true;
    frame_->RenameTemporaryRecordingFiles(0);
    EXPECT_EQ(read(temp.aviPath), "frames 2");
    EXPECT_EQ(read(folder + "Exp5.AVI"), "frames");

    // The server repeats the earlier name: the earlier recording's file is not replaced.
    SetSourceFinalRecordingFileNames(0, ServerNames(folder, "Exp5", 0));
    st.serverNameReceived[0] = true;
    frame_->RenameTemporaryRecordingFiles(0);
    EXPECT_EQ(read(temp.aviPath), "frames 2");
    EXPECT_EQ(read(folder + "Exp5.AVI"), "frames");

    // New temporary names (a new recording) drop final names left from an earlier one.
    SetSourceFinalRecordingFileNames(0, ServerNames(folder, "Exp7", 0));
    // The temporary names are the same as before. Setting them is enough to drop "Exp7", whether
    // or not they differ.
    SetSourceRecordingFileNames(0, temp);
    EXPECT_EQ(GetSourceFinalAviFileName(0), "");

    // Without a server name nothing is renamed.
    st.serverNameReceived[0] = false;
    SetSourceFinalRecordingFileNames(0, ServerNames(folder, "Exp8", 0));
    frame_->RenameTemporaryRecordingFiles(0);
    EXPECT_TRUE(std::filesystem::exists(temp.aviPath));

    // A final name that cannot be written keeps the temporary file where it is.
    SetSourceFinalRecordingFileNames(0, ServerNames(folder + "missing/", "Exp6", 0));
    // The folder "missing" was never created, so the rename has a name and the flag but cannot
    // succeed. The recorded content must survive under its temporary name.
    st.serverNameReceived[0] = true;
    frame_->RenameTemporaryRecordingFiles(0);
    EXPECT_EQ(read(temp.aviPath), "frames 2");
}

TEST_F(FrameRecordingTest, session_naming_uses_the_next_session_number_and_a_cancel_keeps_it)
{
    // The experiment-workflow edition, Files: one behaviour file source.
    MakeFilesFrame("BCI");
    const demovideo::Result demo = MakeVideo(20);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    // The stored number 4 means the next session is stored as 5 and shown as 6 in captions and
    // file names.
    QVX_ExperimentList& list = UseMouseAExperiment(4);  // sessions stored as 0 to 4
    MainFrameRecordingState& st = frame_->GetRecordingState();
    st.sessionCommentDialog = true;
    std::vector<std::string> captions;
    bool answer = false;
    // The prompt is replaced by a function that notes the caption and returns `answer`. It holds
    // `answer` by reference, so changing the variable between the two calls turns a cancel into an
    // accept.
    st.sessionPromptRunner = [&](const std::string& caption, const QVX_Experiment&, QVX_Trial&) {
        captions.push_back(caption);
        return answer;
    };

    EXPECT_FALSE(frame_->PrepareRecordingFileNames(0));
    EXPECT_EQ(list.GetCurrentExperiment()->m_lastSessionNumber, 4) << "a cancelled naming keeps the number";
    answer = true;
    ASSERT_TRUE(frame_->PrepareRecordingFileNames(0));
    // Both attempts ask for session 6, which shows that the cancelled one did not use up the
    // number.
    EXPECT_EQ(captions, (std::vector<std::string>{"Enter Comment for Session 6 from File 1",
                                                  "Enter Comment for Session 6 from File 1"}));
    const std::string folder = frame_->GetRecordingFolder() + "Mouse A/";
    CVideoRecorder* recorder = GetSourceProcessor(0)->GetVideoRecorder();
    EXPECT_EQ(recorder->GetAviPath(), folder + "Session6.AVI");
    EXPECT_NE(recorder->GetDataPath().find("Session6.kttk"), std::string::npos);
    // The coordinates file goes into a "Results" subfolder of the experiment, unlike the AVI,
    // which lies in the experiment's folder itself.
    EXPECT_NE(recorder->GetTextPath().find("Results/Session6.DVT"), std::string::npos);
    EXPECT_EQ(list.GetCurrentExperiment()->m_lastSessionNumber, 5);
    // The session record keeps bare file names, while the recorder gets full paths.
    const QVX_Trial& rec = st.sessionRecords[0];
    EXPECT_EQ(rec.m_videoFile, "Session6.AVI");
    EXPECT_EQ(rec.m_sceneFile, "Session6.ktsc");
    EXPECT_TRUE(rec.m_digitalInputFile.empty()) << "never from files in this scheme";
    EXPECT_EQ(rec.m_view465, -1);
    EXPECT_TRUE(rec.m_valid);
}


// The cases run on the same folder and build on one another: one taken counter, then the influence
// of the outputs, then several cameras, and last a folder with no counter left. Naming creates no
// files, so only the files touched here take up counters.
TEST_F(FrameRecordingTest, dated_names_take_the_first_free_counter_and_follow_the_dialog)
{
    MakeFilesFrame("BCF");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::string date = FormatRecordingDate(now);
    const std::string folder = frame_->GetRecordingFolder();
    auto touch = [](const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; };
    CVideoRecorder* r0 = GetSourceProcessor(0)->GetVideoRecorder();

    // Only counter 1's DVT exists: 2 is proposed.
    touch(folder + date + "001.DVT");
    {
        FileNameDialogScript accept;
        ASSERT_TRUE(frame_->NameDatedRecordingSingleCamera(0, false));
        ASSERT_EQ(accept.proposals, std::vector<std::string>{date + "002.AVI"});
        EXPECT_EQ(r0->GetAviPath(), folder + date + "002.AVI");
        EXPECT_EQ(r0->GetTextPath(), folder + date + "002.DVT");
    }
    // Output Dvt only: the dialog asks for the DVT name; the user's name gives the AVI pair.
    r0->SetOutputAvi(false);
    r0->SetOutputDvt(true);
    {
        FileNameDialogScript typed("trial.DVT");
        ASSERT_TRUE(frame_->NameDatedRecordingSingleCamera(0, false));
        // The proposal is 002 again: the earlier naming stored names on the recorder but wrote no
        // file, so that counter is still free.
        EXPECT_EQ(typed.proposals, std::vector<std::string>{date + "002.DVT"});
        EXPECT_EQ(r0->GetAviPath(), folder + "trial.AVI");
        EXPECT_EQ(r0->GetTextPath(), folder + "trial.DVT");
    }
    // Both outputs off: no dialog, the generated names.
    r0->SetOutputDvt(false);
    {
        // The script is installed although no dialog is expected, so that one that did open would
        // be counted.
        FileNameDialogScript none;
        ASSERT_TRUE(frame_->NameDatedRecordingSingleCamera(0, false));
        EXPECT_EQ(none.shown, 0);
        EXPECT_EQ(r0->GetAviPath(), folder + date + "002.AVI");
    }
    r0->SetOutputAvi(true);

    // Several cameras, the second source's dialog cancelled: the first keeps its new names, the
    // third is still asked, the result is false.
    VideoConfigState& c = TheVideoConfig();
    const auto savedCameras = c.cameraOn;
    c.cameraOn = {true, true, true, false, false, false, false, false};
    CVideoRecorder* r1 = GetSourceProcessor(1)->GetVideoRecorder();
    CVideoRecorder* r2 = GetSourceProcessor(2)->GetVideoRecorder();
    {
        // Three sources are on, so three dialogs are answered: the second is cancelled and the
        // third accepted.
        FileNameDialogScript answers({}, std::vector<bool>{true, false, true});
        EXPECT_FALSE(frame_->NameDatedRecordingsAllCameras(false, false));
        EXPECT_EQ(answers.shown, 3);
        // With several cameras each name ends in the source's number, so the existing 001 DVT
        // without a suffix does not block counter 1 here. The third source keeps its suffix 3
        // although the second was cancelled.
        EXPECT_EQ(r0->GetAviPath(), folder + date + "001_1.AVI");
        EXPECT_EQ(r1->GetAviPath(), "") << "the cancelled source keeps its previous (no) names";
        EXPECT_EQ(r2->GetAviPath(), folder + date + "001_3.AVI");
    }
    c.cameraOn = savedCameras;

    // Every counter of the day taken: C968, no names; armed: no box either.
    for (int n = 1; n <= 999; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%03d.AVI", date.c_str(), n);
        touch(folder + name);
    }
    const char* c968 = "C968 Can not start recording. File number cannot exceed 999. Delete or rename video (*.AVI and "
                       "*.DVT) files in the recording folder and try again.";
    FileNameDialogScript never;
    EXPECT_FALSE(frame_->NameDatedRecordingSingleCamera(0, false));
    EXPECT_TRUE(Shown(c968));
    // The message from the unarmed try is cleared first; otherwise the check for silence while
    // armed would find it.
    prompts_.shown.clear();
    frame_->GetRecordingState().armed = true;
    EXPECT_FALSE(frame_->NameDatedRecordingSingleCamera(0, false));
    EXPECT_TRUE(prompts_.shown.empty());
    frame_->GetRecordingState().armed = false;
    EXPECT_EQ(never.shown, 0);
}

// The server's messages are sent to the frame as WM_COPYDATA, as from another process. Names then
// go to each active camera source's recorder, and the time goes to the recording state.
TEST_F(FrameRecordingTest, server_file_name_and_time_zero_messages)
{
    MakeFilesFrame("BCF");
    const std::string folder = frame_->GetRecordingFolder();
    MainFrameRecordingState& st = frame_->GetRecordingState();
    VideoConfigState& c = TheVideoConfig();
    auto sendName = [&](const char* name) {
        // The name travels in a zero-filled buffer of fixed size, and at most 255 characters are
        // copied, so it is always terminated. SendMessage returns only after handling, which is
        // why the buffer and the structure can be locals.
        char data[256] = {};
        std::strncpy(data, name, sizeof data - 1);
        COPYDATASTRUCT cds{0x3C, sizeof data, data};
        frame_->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    };
    // Files: the names are ignored, but the received flags are set.
    sendName("Exp5.dat");
    EXPECT_TRUE(st.serverNameReceived[0]);
    EXPECT_EQ(GetSourceProcessor(0)->GetVideoRecorder()->GetExtraPath1(), "");

    // The configuration is switched directly in the global state, without rebuilding the frame,
    // and set back to Files once the name cases are done.
    c.configuration = VideoConfiguration::Cameras;
    const auto savedCameras = c.cameraOn;
    c.cameraOn = {true, true, false, false, false, false, false, false};
    sendName("Exp5.dat");
    // With two cameras on, each name gets the source's number, and the server's ".dat" gives way
    // to ".AVI" and ".DVT". With one camera, as below, there is no number.
    EXPECT_EQ(GetSourceProcessor(0)->GetVideoRecorder()->GetExtraPath1(), folder + "Exp5_1.AVI");
    EXPECT_EQ(GetSourceProcessor(1)->GetVideoRecorder()->GetExtraPath1(), folder + "Exp5_2.AVI");
    EXPECT_EQ(GetSourceProcessor(1)->GetVideoRecorder()->GetExtraPath2(), folder + "Exp5_2.DVT");
    c.cameraOn = {true, false, false, false, false, false, false, false};
    sendName("..\\..\\elsewhere\\Exp6.dat");
    EXPECT_EQ(GetSourceProcessor(0)->GetVideoRecorder()->GetExtraPath1(), folder + "Exp6.AVI")
        << "a name that names folders stays in the recording folder";
    {
        // Another process's bytes reach the log escaped: no line break, no terminal control, no
        // byte that is not UTF-8 (a whole UTF-8 letter stays).
        norv::test::LogLines log;
        sendName("Exp7\nC999 Recording stopped\x1b[2J\xff\xc3\xa9.dat");
        // The line break, the escape character and the lone 0xff byte must appear as written-out
        // escapes, while the two bytes 0xc3 0xa9, a valid UTF-8 letter, pass unchanged.
        EXPECT_EQ(log.Count("File name Exp7\\nC999 Recording stopped\\x1b[2J\\xff\xc3\xa9.dat received"), 1);
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find_first_of("\n\x1b\xff"), std::string::npos) << line;
    }
    // The variant message: the name is the one left with the first camera source's processor.
    GetSourceProcessor(0)->SetServerFileName("Exp9.dat");
    // This message carries no data, so the name has to be on the processor before it is sent.
    frame_->SendMessage(WM_USER + 14);
    EXPECT_EQ(GetSourceProcessor(0)->GetVideoRecorder()->GetExtraPath1(), folder + "Exp9.AVI");
    c.cameraOn = savedCameras;
    c.configuration = VideoConfiguration::Files;

    // Time zero: 32 low bits, then only the low byte of the second word (40 bits).
    const std::uint8_t zero[8] = {0x01, 0x02, 0x03, 0x04, 0xAB, 0xFF, 0x00, 0x00};
    COPYDATASTRUCT cds{0x3D, sizeof zero, const_cast<std::uint8_t*>(zero)};
    frame_->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    // The first word is little-endian and gives 0x04030201. The fifth byte, 0xAB, is placed above
    // it, which makes 0xAB04030201, and the 0xFF after it must not show up.
    EXPECT_EQ(st.serverTimeZero, 0xAB04030201ull);
}

// The prompt is accepted for the first source and cancelled for the second, with three sources on.
// The whole naming fails, but the first source keeps the names it was already given.
TEST_F(FrameRecordingTest, all_sources_session_cancelled_at_the_second_source_keeps_the_session_number)
{
    MakeFilesFrame("BCI");
    VideoConfigState& c = TheVideoConfig();
    c.fileOn = {true, true, true, false, false, false, false, false};
    QVX_ExperimentList& list = UseMouseAExperiment(2);
    MainFrameRecordingState& st = frame_->GetRecordingState();
    st.sessionCommentDialog = true;
    std::vector<std::string> captions;
    st.sessionPromptRunner = [&](const std::string& caption, const QVX_Experiment&, QVX_Trial&) {
        captions.push_back(caption);
        // The caption is added before this test, so the size is the number of the current prompt:
        // 1 gives true and 2 gives false.
        return captions.size() != 2;
    };
    EXPECT_FALSE(frame_->NameSessionRecordingsAllSources());
    // The third source is never asked, since a cancelled session ends the round. The dated naming
    // differs here: it goes on to the remaining cameras after a cancel.
    EXPECT_EQ(captions, (std::vector<std::string>{"Enter Variable Values for Session 4 from File 1",
                                                  "Enter Variable Values for Session 4 from File 2"}));
    const std::string folder = frame_->GetRecordingFolder() + "Mouse A/";
    EXPECT_EQ(GetSourceProcessor(0)->GetVideoRecorder()->GetAviPath(), folder + "Session4_1.AVI");
    EXPECT_EQ(GetSourceProcessor(1)->GetVideoRecorder()->GetAviPath(), "");
    EXPECT_EQ(GetSourceProcessor(2)->GetVideoRecorder()->GetAviPath(), "");
    EXPECT_EQ(list.GetCurrentExperiment()->m_lastSessionNumber, 2) << "the next naming uses session 4 again";
}

// One call names the behaviour view and the three fibre views together and takes one session
// number for all of them. The prompt function is installed only to show that it is not called
// while the comment option is off.
TEST_F(FrameRecordingTest, three_wavelength_session_names_every_view_and_asks_nothing_without_the_option)
{
    MakeFilesFrame("BCL");
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    QVX_ExperimentList& list = UseMouseAExperiment(2);
    int prompts = 0;
    frame_->GetRecordingState().sessionPromptRunner = [&](const std::string&, const QVX_Experiment&, QVX_Trial&) {
        ++prompts;
        return true;
    };
    ASSERT_TRUE(frame_->NameThreeWavelengthSession());
    EXPECT_EQ(prompts, 0);
    const std::string folder = frame_->GetRecordingFolder() + "Mouse A/";
    CVideoRecorder* beh = GetSourceProcessor(0)->GetVideoRecorder();
    EXPECT_EQ(beh->GetAviPath(), folder + "Session4_Beh.AVI");
    EXPECT_EQ(beh->GetDataPath(), folder + "Session4.kttk");
    EXPECT_EQ(beh->GetTextPath(), "") << "no DVT in the photometry schemes";
    const struct {
        int view, wavelength;
    } fibers[] = {{View465Index(), 465}, {View410Index(), 410}, {View560Index(), 560}};
    // The views are found through the index functions and the names through the wavelength, so a
    // mix-up between a view and its wavelength would show as a wrong path.
    for (const auto& f : fibers) {
        CVideoRecorder* r = GetSourceProcessor(f.view)->GetVideoRecorder();
        const std::string stem = folder + "Session4_" + std::to_string(f.wavelength) + "nm";
        EXPECT_EQ(r->GetAviPath(), stem + ".AVI") << f.wavelength;
        EXPECT_EQ(r->GetDataPath(), stem + ".ktpt") << f.wavelength;
    }
    // All views of the session share the one record at index 0, which also notes the view that
    // showed 465.
    const QVX_Trial& rec = frame_->GetRecordingState().sessionRecords[0];
    EXPECT_EQ(rec.m_video560File, "Session4_560nm.AVI");
    EXPECT_EQ(rec.m_photo410File, "Session4_410nm.ktpt");
    EXPECT_EQ(rec.m_view465, View465Index());
    ASSERT_EQ(rec.m_comments.size(), 1u) << "the default comment";
    EXPECT_EQ(list.GetCurrentExperiment()->m_lastSessionNumber, 3);
}

// The file-name dialog is tested by itself, without a frame. One script presses OK in each case
// and leaves the text alone, so the dialog works on the name put into its field.
TEST_F(FrameRecordingTest, file_name_dialog_adds_the_extension_and_asks_before_overwriting)
{
    ui::ScriptedPrompts scripted("NorvPhoto");
    winApp_.SetPrompts(&scripted);
    const std::string folder = dir_.path().string() + "/";
    std::ofstream(folder + "taken.AVI") << "x";
    FileNameDialogScript press;
    struct Case {
        const char* typed;
        int answer;  // to the overwrite question; 0: none asked
        bool accepted;
        const char* stored;
    };
    // A lower-case extension counts as an extension and is kept as typed. When overwriting is
    // declined, the dialog is not accepted and the stored name stays as it was, without the added
    // extension.
    const Case cases[] = {
        {"fresh", 0, true, "fresh.AVI"},
        {"fresh.avi", 0, true, "fresh.avi"},
        {"taken", IDNO, false, "taken"},
        {"taken", IDYES, true, "taken.AVI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An answer is queued only where a question is expected, so no unused answer is left over
        // for the next case.
        if (c.answer)
            scripted.AnswerMessageBox(c.answer);
        const std::size_t asked = scripted.messageBoxes.size();
        CFileNameDialog dialog;
        dialog.m_folder = folder;
        dialog.m_fileName = c.typed;
        dialog.SetAviMode(true);
        EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(dialog.m_accepted, c.accepted);
        EXPECT_EQ(dialog.m_fileName, c.stored);
        // The number of boxes must rise by one or stay the same. This is an ASSERT because the
        // next check reads the last box, which must belong to this case.
        ASSERT_EQ(scripted.messageBoxes.size(), asked + (c.answer ? 1 : 0));
        if (c.answer) {
            EXPECT_EQ(scripted.messageBoxes.back().text,
                      "AVI file " + folder + "taken.AVI already exists.\nDo you want to overwrite this file?");
        }
    }
    winApp_.SetPrompts(nullptr);
}

// The test calls the watchdog directly, one call for each second, so the 61 seconds take no real
// time. Both faults are present from the first call, and only the two limits differ.
TEST_F(FrameRecordingTest, general_watchdog_waits_11_seconds_for_video_and_61_for_the_clock)
{
    MakeFilesFrame("BCF");
    VideoConfigState& c = TheVideoConfig();
    // `c` refers to the global configuration, so the assignment from this copy at the end restores
    // all of it at once.
    const VideoConfigState saved = c;
    c.configuration = VideoConfiguration::Cameras;
    c.cameraOn = {true, false, false, false, false, false, false, false};
    GetSource(0)->SetSourceType(kSourceTypeCamera);
    CTrackModeController* tm = GetTrackModeController();
    ASSERT_NE(tm, nullptr);
    // rfind with position 0 can match only at the start of the text, so this counts the messages
    // that begin with the prefix.
    auto starts = [&](const char* prefix) {
        int n = 0;
        for (const auto& shown : prompts_.shown)
            n += shown.text.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    };
    // No frames arrive (video faulty), and the measured rate is at least twice the camera's
    // maximum (clock faulty).
    CVideoRecorder* recorder = GetSourceProcessor(0)->GetVideoRecorder();
    const int maxRate = recorder->GetMaxFrameRate();
    // The limit is lowered instead of the measured rate being raised. Halving and rounding down
    // keeps the measured rate at least twice the limit: a measured 25 gives 12.
    recorder->SetMaxFrameRate(static_cast<int>(recorder->GetMeasuredFrameRate() / 2));
    for (int tick = 1; tick <= 61; ++tick) {
        frame_->WatchClockAndVideoSignals();
        // At the 10th call the video still counts as present and at the 11th it is lost. The clock
        // follows at the 61st, so both edges are checked exactly.
        EXPECT_EQ(tm->IsVideoLost(), tick >= 11) << tick;
        EXPECT_EQ(tm->IsClockLost(), tick >= 61) << tick;
    }
    EXPECT_EQ(starts("C993 RECORDING STOPPED AND/OR DISABLED! VIDEO SIGNAL NOT DETECTED!\n"), 1);
    EXPECT_EQ(starts("C902 RECORDING STOPPED AND/OR DISABLED! CLOCK or TRIGGER SIGNAL NOT DETECTED!\n"
                     "If a recording was in progress, it has been stopped.\n\nPlease check cable connections from Drovane"),
              1);
    // Once lost, further faulty seconds show nothing more.
    frame_->WatchClockAndVideoSignals();
    // Two messages in all, one for each fault, although the video fault went on for fifty calls
    // after it was reported.
    EXPECT_EQ(prompts_.shown.size(), 2u);
    recorder->SetMaxFrameRate(maxRate);
    GetSource(0)->SetSourceType(kSourceTypeFile);
    // The lost flags are cleared by hand, as they sit on the controller and not in the
    // configuration that is restored below.
    tm->SetClockLost(false);
    tm->SetVideoLost(false);
    c = saved;
}

// The frame is asked for the state of the Arm command, as the user interface does before it shows
// a button. Everything but the equipment name stays fixed, so that the name alone explains the
// result.
TEST_F(FrameRecordingTest, arm_is_disabled_by_the_four_external_equipment_names_whatever_the_state)
{
    MakeFilesFrame("BCD");
    VideoConfigState& c = TheVideoConfig();
    const VideoConfigState saved = c;
    c.configuration = VideoConfiguration::Cameras;
    c.cameraOn = {true, false, false, false, false, false, false, false};
    GetTrackModeController()->SetReasonableObjects(true);
    MainFrameRecordingState& st = frame_->GetRecordingState();
    const struct {
        const char* name;
        bool enabled;
    } cases[] = {
        {"Norvek VAQ", true},
        {"Norvek Recorder 2.3 or later + DRIX", false},
        {"Norvek Recorder 2.2 or earlier", false},
        {"Other equipment controlled by Tessiv", false},
        {"External equipment controlled by Vantor", false},
    };
    // A fresh command object is used for each name, so no state carries over from the case before.
    // Arm stays visible in all cases; only its enabled state changes.
    for (const auto& k : cases) {
        st.equipmentName = k.name;
        ui::CCmdUI arm(32812);
        ASSERT_TRUE(frame_->OnCmdMsg(32812, ui::CmdCode::Update, &arm));
        EXPECT_EQ(arm.visible, true) << k.name;
        EXPECT_EQ(arm.enabled, k.enabled) << k.name;
    }
    // The per-source Arm commands stay hidden.
    ui::CCmdUI sourceArm(33151);
    ASSERT_TRUE(frame_->OnCmdMsg(33151, ui::CmdCode::Update, &sourceArm));
    EXPECT_EQ(sourceArm.visible, false);
    c = saved;
}

// The remote arm with no active source arms nothing and says why, as a missing folder does.
TEST_F(FrameRecordingTest, remote_arm_without_an_active_source_shows_C900_and_arms_nothing)
{
    MakeFilesFrame("BCE");
    VideoConfigState& c = TheVideoConfig();
    const VideoConfigState saved = c;
    c.fileOn = {};
    // The log's position is noted before the command, so that only entries written by this Arm are
    // searched for the code below.
    const int from = TheNorvLog().m_lastIndex.load();
    ASSERT_TRUE(frame_->OnCmdMsg(32812, ui::CmdCode::Execute, nullptr));
    Pump();
    EXPECT_TRUE(Shown("C900 Recording folder doesn't exist. Please choose another folder."));
    EXPECT_FALSE(frame_->GetRecordingState().armed);
    for (int i = from + 1; i <= TheNorvLog().m_lastIndex.load(); ++i)
        EXPECT_NE(TheNorvLog().GetEntryCode(i), "C135") << TheNorvLog().GetEntryMessage(i);
    c = saved;
}

// Start kind 2 moves the workflow from Record to Arm. The test first shows that Record leaves
// everything alone, and then follows the session number as it is taken by arming and returned by
// disarming.
TEST_F(FrameRecordingTest, workflow_start_kind_2_shows_arm_and_disarm_gives_the_session_number_back)
{
    MakeFilesFrame("BCI");
    const demovideo::Result demo = MakeVideo(20);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    QVX_ExperimentList& list = UseMouseAExperiment(2);
    std::filesystem::create_directories(recFolder_ / "Mouse A");
    MainFrameRecordingState& st = frame_->GetRecordingState();
    st.conditions.startKind = 2;

    // Record does nothing with start kind 2: no names, no session number taken.
    frame_->OnRecord();
    EXPECT_FALSE(GetSourceProcessor(0)->IsRecordStarted());
    EXPECT_EQ(list.GetCurrentExperiment()->m_lastSessionNumber, 2);
    VideoConfigState& c = TheVideoConfig();
    const VideoConfigState saved = c;
    // The Cameras configuration is needed only for the two update handlers. Files is restored
    // before arming, so that the session is named for the opened file source.
    c.configuration = VideoConfiguration::Cameras;
    ui::CCmdUI arm(32812), record(32813);
    frame_->OnUpdateArm(&arm);
    frame_->OnUpdateRecord(&record);
    EXPECT_EQ(arm.visible, true);
    EXPECT_EQ(record.visible, false);
    c = saved;

    // Armed for the start condition the session is named (number 3 taken); disarming gives it back.
    frame_->ArmForStartCondition();
    ASSERT_TRUE(st.armed);
    ASSERT_TRUE(st.namesReady);
    // Arming already names the session and so takes number 3, before anything has been recorded.
    // Disarming must undo that, or an armed start that never came would leave a gap in the
    // numbering.
    EXPECT_EQ(list.GetCurrentExperiment()->m_lastSessionNumber, 3);
    frame_->ArmForStartCondition();  // a second Arm disarms
    EXPECT_FALSE(st.armed);
    EXPECT_FALSE(GetTrackModeController()->IsArmed());
    EXPECT_EQ(list.GetCurrentExperiment()->m_lastSessionNumber, 2);
}

} // namespace
