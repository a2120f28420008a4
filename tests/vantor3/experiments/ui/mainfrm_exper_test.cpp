// The main frame's experiment operations on a frame in the Files configuration (no rig):
// selecting, refusing and clearing an experiment, the session and AVI data modes, an export and
// a session update with their end messages, and a session record update of the current
// experiment.
#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "experiment_fixture.h"
#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "support/track_file.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/experiments/ui/sessionrecordwrite.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_experstate.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/panes/sessions/trialsgrid.h"
#include "vantor3/panes/sessions/trialsview.h"
#include "platform/ui/cmdui.h"

#include <optional>
#include <vector>

namespace fs = std::filesystem;
using experui_test::MakeExperiment;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

// Counts the log lines of one text.
class LineCounter : public NorvLogSubscriber {
public:
    // The log keeps a pointer to this object until the destructor takes it out again, so a counter
    // must live in the scope it measures. Lines logged before its construction are not counted.
    explicit LineCounter(std::string text) : text_(std::move(text)) { TheNorvLog().AddSubscriber(this); }
    ~LineCounter() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        // The whole message must equal the text; a longer line that merely contains it does not
        // count, and a null message is passed over.
        if (message && text_ == message)
            ++count;
    }
    int count = 0;

private:
    std::string text_;
};

class FrameExperimentTest : public ::testing::Test {
protected:
    // The application core, its prompts and the window application's prompts are in place before
    // the frame is created. A failed ASSERT here skips the test body, but TearDown still runs,
    // possibly without a frame.
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCL").value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        // Two recorders are in use: texts raised through the core land in prompts_, message boxes
        // of the window application in boxes_. A test has to look in the right one.
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        winApp_.SetPrompts(&boxes_);
        rig::UninstallRig();
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->RestoreWindowPlacement(SW_SHOW);
        // The activation is posted, not sent, so it takes effect in the Pump that follows.
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
    }

    // Teardown runs against the order of setup: the frame closes while the core and the experiment
    // list still exist, and the core is unregistered before it is destroyed, so the global pointer
    // is not left dangling.
    void TearDown() override
    {
        if (frame_)
            norv::test::RunWatched("the main frame's close", [&] {
                frame_->SendMessage(WM_CLOSE);
                Pump();
                frame_.reset();
            });
        // The main list is global and outlives the fixture. Left filled, it would shift the
        // experiment indexes the next test counts on.
        MainExperimentList().Clear();
        MainExperimentList().m_rootFolder.clear();
        winApp_.SetPrompts(nullptr);
        SetVantorApp(nullptr);
        core_.reset();
    }

    // Writes an experiment with its overlay settings file and adds it to the main list.
    void AddExperiment(std::unique_ptr<QVX_Experiment> e, bool withSettings = true)
    {
        // The experiment passed in is used just to write the files and is destroyed on return.
        // Tests must work on the object that ReadBack puts in the main list. An ASSERT failing in
        // here leaves this helper, not the calling test.
        const std::string name = e->m_name;
        std::string error;
        ASSERT_TRUE(WriteExperimentFiles(root_, *e, &error)) << error;
        if (withSettings) {
            // From 4.1.2 on the settings belong to overlay folder 0; older versions keep them
            // beside the experiment file.
            const fs::path settings = e->IsVersionAtLeast_4_1_2()
                                          ? dir_.path() / name / "Overlays" / "0" / (name + ".ktst")
                                          : dir_.path() / name / (name + ".ktst");
            // A single line break is enough for the 4.1.2 experiments of these tests to be
            // selected; what matters to them is that the file exists.
            std::ofstream(settings) << "\r\n";
        }
        QVX_ExperimentList& list = MainExperimentList();
        list.m_rootFolder = root_;
        // Reading adds to the list, so the order of the calls gives the indexes: the first
        // experiment added is 0, the second 1.
        ASSERT_TRUE(experui_test::ReadBack(list, root_, name));
    }

    bool Shown(const std::string& text) const
    {
        // Searches all that was recorded since the start of the test or the last clear of
        // prompts_.shown, and compares whole texts.
        for (const auto& s : prompts_.shown)
            if (s.text == text)
                return true;
        return false;
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    // Built from dir_, so it must stay declared after it. The order of the members also sets their
    // destruction: the frame goes before the core, and both go before the folder.
    std::string root_ = dir_.path().string() + "/";
    ui::CWinApp winApp_{"NorvPhoto"};
    ui::ScriptedPrompts boxes_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FrameExperimentTest, selecting_the_current_experiment_again_clears_it_and_once_more_selects_it)
{
    AddExperiment(MakeExperiment("ExpA", 4, 1, 2, 1, 2));
    QVX_ExperimentList& list = MainExperimentList();
    // The application state starts in mode 1 when nothing is stored; this test starts in 0.
    list.SetStartupSessionMode(0);

    // The first selection goes through the posted message, with the experiment index as its first
    // parameter; the later ones call SelectExperiment directly.
    frame_->PostMessage(CMainFrame::WM_SELECT_EXPERIMENT, 0, 0);
    Pump();
    ASSERT_EQ(list.GetCurrentExperimentIndex(), 0);
    EXPECT_EQ(list.GetExperiment(0)->m_mark, 1);
    EXPECT_EQ(list.GetCurrentOverlayIndex(), 0);
    EXPECT_EQ(list.GetCurrentSessionIndex(), 0);  // the first recorded session
    // The flag that marks a selection in progress must be down again once the message has been
    // handled.
    EXPECT_FALSE(list.IsSelectingExperiment());
    // Start-up mode 0 in the Files configuration: the sessions are viewed as recorded.
    EXPECT_EQ(list.GetSessionMode(), 0);
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            EXPECT_TRUE(p->IsRetrackMode()) << i;
        }
    }

    // A source still told a session of it plays none once the selection is cleared.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetTrialIndex(0);
    // Index 0 is already current, so this call acts as a toggle and clears the selection. A test
    // that wants to keep an experiment must not select it twice.
    frame_->SelectExperiment(0);
    EXPECT_EQ(list.GetCurrentExperimentIndex(), -1);
    EXPECT_EQ(list.GetCurrentOverlayIndex(), -1);
    EXPECT_EQ(list.GetExperiment(0)->m_mark, 0);
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            EXPECT_EQ(p->GetTrialIndex(), -1) << i;
        }
    }

    frame_->SelectExperiment(0);
    EXPECT_EQ(list.GetCurrentExperimentIndex(), 0);
    // Unlike a repeated index, -1 asks for no experiment outright.
    frame_->SelectExperiment(-1);
    EXPECT_EQ(list.GetCurrentExperimentIndex(), -1);
}

TEST_F(FrameExperimentTest, refused_experiment_reloads_the_previous_one)
{
    AddExperiment(MakeExperiment("ExpA", 4, 1, 2, 1, 2));
    // A 4.1.3 experiment without a settings store holds no frame-size record.
    AddExperiment(MakeExperiment("ExpB", 4, 1, 3, 1, 2), false);
    QVX_ExperimentList& list = MainExperimentList();
    frame_->SelectExperiment(0);
    ASSERT_EQ(list.GetCurrentExperimentIndex(), 0);

    // ExpB is refused and the frame goes back to ExpA. The marks must follow: 1 on the experiment
    // that is current again, 0 on the refused one.
    frame_->SelectExperiment(1);
    EXPECT_TRUE(Shown("Cannot load this experiment, since it doesn't contain information about frame resolution."));
    EXPECT_EQ(list.GetCurrentExperimentIndex(), 0);
    EXPECT_EQ(list.GetExperiment(0)->m_mark, 1);
    EXPECT_EQ(list.GetExperiment(1)->m_mark, 0);

    // With no experiment current the refusal clears the selection.
    frame_->SelectExperiment(0);
    // The second call with index 0 toggled ExpA off, which sets up the case with nothing to go
    // back to.
    ASSERT_EQ(list.GetCurrentExperimentIndex(), -1);
    frame_->SelectExperiment(1);
    EXPECT_EQ(list.GetCurrentExperimentIndex(), -1);
}

TEST_F(FrameExperimentTest, experiment_without_sessions_has_no_current_session)
{
    // The last argument is the number of sessions, here 0.
    AddExperiment(MakeExperiment("Empty", 4, 1, 2, 1, 2, 0));
    frame_->SelectExperiment(0);
    QVX_ExperimentList& list = MainExperimentList();
    EXPECT_EQ(list.GetCurrentExperimentIndex(), 0);
    EXPECT_EQ(list.GetCurrentSessionIndex(), -1);
    // No session: "Add New Sessions" for a photometry-V2 experiment.
    EXPECT_EQ(list.GetSessionMode(), 2);
    EXPECT_EQ(list.m_endTotal, 0.0);
}

TEST_F(FrameExperimentTest, session_mode_combo_refuses_adding_sessions_outside_the_master_overlay)
{
    auto e = MakeExperiment("ExpA", 4, 1, 2, 1, 2);
    QVX_Overlay second;
    second.SetId(4);
    e->m_overlays.push_back(second);
    AddExperiment(std::move(e));
    QVX_ExperimentList& list = MainExperimentList();
    frame_->SelectExperiment(0);
    // The result says whether the choice was accepted, not which mode is set: 1 here happens to
    // match the mode, while choosing mode 0 at the end also returns 1.
    ASSERT_EQ(frame_->OnSessionModeChanged(1), 1);
    ASSERT_EQ(list.GetSessionMode(), 1);

    // The current mode again changes nothing and logs nothing.
    LineCounter c239("Switched to 'Data from Sessions' mode");
    // The counter was created after the real switch to mode 1, so a count of 0 shows that choosing
    // the current mode stops before the log line.
    EXPECT_EQ(frame_->OnSessionModeChanged(1), 1);
    EXPECT_EQ(c239.count, 0);
    EXPECT_EQ(list.GetSessionMode(), 1);

    list.SetCurrentOverlayIndex(1);
    // Index 1 is the second overlay, so mode 2 is refused with 0, and mode 1 must survive the
    // refusal.
    EXPECT_EQ(frame_->OnSessionModeChanged(2), 0);
    // Must be an ASSERT: back() on an empty list is undefined.
    ASSERT_FALSE(boxes_.messageBoxes.empty());
    EXPECT_EQ(boxes_.messageBoxes.back().text,
              "Adding new sessions is possible only with Master Overlay. Please apply Master Overlay first.");
    EXPECT_EQ(list.GetSessionMode(), 1);

    // The same request passes once overlay 0 is current, which shows that the overlay alone caused
    // the refusal.
    list.SetCurrentOverlayIndex(0);
    EXPECT_EQ(frame_->OnSessionModeChanged(2), 1);
    EXPECT_EQ(list.GetSessionMode(), 2);
    EXPECT_EQ(frame_->OnSessionModeChanged(0), 1);
    EXPECT_EQ(list.GetSessionMode(), 0);
}

TEST_F(FrameExperimentTest, avi_data_mode_sets_every_file_sources_retrack_flag)
{
    // Starts with the retrack flags set, so that item 0 below is a real change. Item 0 clears the
    // flag and item 1 sets it.
    frame_->SwitchToRetrackAviMode();
    int fileSources = 0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        fileSources += GetSourceProcessor(i) && TheVideoConfig().fileOn[static_cast<std::size_t>(i)] ? 1 : 0;
    // Without a file source the loops would check nothing and the count comparison would hold as 0
    // == 0.
    ASSERT_GT(fileSources, 0);
    LineCounter c206("Switched to 'Data from AVI' mode");
    EXPECT_EQ(frame_->OnAviDataModeChanged(0), 1);
    EXPECT_EQ(c206.count, fileSources);  // once per file source
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && TheVideoConfig().fileOn[static_cast<std::size_t>(i)]) {
            EXPECT_FALSE(p->IsRetrackMode()) << i;
        }
    }
    // The item of the current mode and -1 change nothing.
    EXPECT_EQ(frame_->OnAviDataModeChanged(0), 1);
    EXPECT_EQ(frame_->OnAviDataModeChanged(-1), 1);
    EXPECT_EQ(c206.count, fileSources);  // nothing logged for the current item
    EXPECT_EQ(frame_->OnAviDataModeChanged(1), 1);
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && TheVideoConfig().fileOn[static_cast<std::size_t>(i)]) {
            EXPECT_TRUE(p->IsRetrackMode()) << i;
        }
    }
}

TEST_F(FrameExperimentTest, export_job_shows_progress_and_its_end_message_restores_the_panes)
{
    AddExperiment(MakeExperiment("ExpA", 4, 1, 2, 1, 2));
    QVX_ExperimentList& list = MainExperimentList();
    frame_->SelectExperiment(0);
    MainFrameExperState& s = frame_->GetExperState();
    s.trackPath = (dir_.path() / "track.csv").string();
    frame_->StartTrackExportJob();
    // Both states last from the start of the job to its end message, so they are checked before
    // waiting for it.
    EXPECT_TRUE(s.progressShown);
    EXPECT_FALSE(s.sessionModeComboEnabled);
    // The worker ends the job (the session's track file does not exist) with its end message.
    ASSERT_TRUE(WaitUntil([&] { return !list.IsExportJobRunning(); }, 30));
    // The job failed for want of a track file, and the panes must be restored all the same.
    EXPECT_FALSE(s.progressShown);
    EXPECT_TRUE(s.sessionModeComboEnabled);
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            EXPECT_FALSE(p->GetEventEvaluationGate()) << i;
        }
    }

    // Progress 7 of 9 rows shows 77 percent.
    list.m_rowIndex = 7;
    // Code 3 takes its figures from the row pair: 7 * 100 / 9, cut to 77.
    list.m_rowTotal = 9;
    frame_->SendMessage(CMainFrame::WM_EXPORT_PROGRESS, 3);
    EXPECT_EQ(s.progressText, "77 %");
    list.m_jobCounter = 5;
    // Code 0 reads the job pair instead. The row pair still holds 7 of 9, so "0 %" shows that the
    // right pair was used, and that a total of 0 does not divide by zero.
    list.m_jobTotal = 0;
    frame_->SendMessage(CMainFrame::WM_EXPORT_PROGRESS, 0);
    EXPECT_EQ(s.progressText, "0 %");

    // New analysis results: the job ends and the chart pane is presented.
    list.SetParameterJobRunning(true);
    // No worker runs here: the flag was raised by hand, and it is the handling of code 2 that
    // takes it down.
    frame_->SendMessage(CMainFrame::WM_EXPORT_PROGRESS, 2);
    EXPECT_FALSE(list.IsParameterJobRunning());
    EXPECT_NE(frame_->FindPane(1014), nullptr);
    // Other codes are ignored.
    s.progressText = "x";
    // The text "x" is one that no progress code writes, so finding it unchanged shows that code 9
    // did not touch the display.
    frame_->SendMessage(CMainFrame::WM_EXPORT_PROGRESS, 9);
    EXPECT_EQ(s.progressText, "x");
}

TEST_F(FrameExperimentTest, session_update_job_ends_with_its_message_and_leaves_the_session_mode_combo_alone)
{
    AddExperiment(MakeExperiment("ExpA", 4, 1, 2, 1, 2));
    QVX_ExperimentList& list = MainExperimentList();
    MainFrameExperState& s = frame_->GetExperState();
    EXPECT_FALSE(frame_->StartSessionUpdateJob());  // no current experiment
    frame_->SelectExperiment(0);

    list.SetLoadingSettings(true);
    // A true result does not prove that a job runs: while settings load, the call reports success
    // without starting one. Callers that need to know must ask IsSessionUpdateJobRunning.
    EXPECT_TRUE(frame_->StartSessionUpdateJob());
    EXPECT_FALSE(list.IsSessionUpdateJobRunning());  // nothing started while settings load
    list.SetLoadingSettings(false);

    list.m_updateKind = 11;
    // Kind 11 is turned down with false, although an experiment is current and no settings are
    // loading.
    EXPECT_FALSE(frame_->StartSessionUpdateJob());
    EXPECT_FALSE(list.IsSessionUpdateJobRunning());

    list.m_updateKind = 0;
    // The combo is disabled beforehand because the end of an export enables it. If the session
    // update took the same path, the flag would be true at the end.
    s.sessionModeComboEnabled = false;
    ASSERT_TRUE(frame_->StartSessionUpdateJob());
    EXPECT_TRUE(s.progressShown);
    ASSERT_TRUE(WaitUntil([&] { return !list.IsSessionUpdateJobRunning(); }, 30));
    EXPECT_FALSE(s.progressShown);
    EXPECT_FALSE(s.sessionModeComboEnabled);  // the session update does not touch it
}

TEST_F(FrameExperimentTest, session_record_update_of_the_current_experiment_is_written_in_place)
{
    AddExperiment(MakeExperiment("ExpA", 4, 1, 2, 1, 2));
    frame_->SelectExperiment(0);
    QVX_ExperimentList& list = MainExperimentList();
    // Sets value 2 of session 1 through the main list, whose current experiment names the files to
    // update.
    ASSERT_TRUE(SetSessionDescriptorValue(list, 1, 2, "Treated"));
    QVX_ExperimentList back;
    // A separate list reads the files afresh, so the check sees what reached the disk and not the
    // object changed in memory.
    ASSERT_TRUE(experui_test::ReadBack(back, root_, "ExpA"));
    EXPECT_EQ(back.GetExperiment(0)->m_sessions[1]->m_values[2]->GetText(), "Treated");
}

TEST_F(FrameExperimentTest, experiment_of_4_1_3_with_a_settings_store_is_selected_and_reads_its_overlay_files)
{
    auto e = MakeExperiment("ExpC", 4, 1, 3, 1, 2);
    // The name is copied first because the experiment is moved away on the next line.
    const std::string name = e->m_name;
    AddExperiment(std::move(e), false);
    const fs::path store = dir_.path() / name / "Overlays" / "0" / (name + ".ktst");
    // The frame writes its own settings as a binary store at the path where the selection looks
    // for them. This is what ExpB lacks in the refusal test, where the same version is turned
    // down.
    ASSERT_TRUE(frame_->WriteBinarySettings(store.string()));
    QVX_ExperimentList& list = MainExperimentList();
    // The overlay's included-sessions file leaves session 0 out.
    list.GetExperiment(0)->m_sessions[0]->m_include = 1;
    const fs::path included = dir_.path() / name / "Overlays" / "0" / (name + ".ktes");
    fs::remove(included);
    // The file lists the included sessions by number: 1 is in, 0 is left out.
    const std::vector<std::uint8_t> bytes = EncodeIncludedSessions({1});
    ASSERT_TRUE(WriteFileReplacing(included.string(), bytes, nullptr));

    frame_->SelectExperiment(0);
    EXPECT_FALSE(Shown("Cannot load this experiment, since it doesn't contain information about frame resolution."));
    ASSERT_EQ(list.GetCurrentExperimentIndex(), 0);
    EXPECT_EQ(list.GetCurrentOverlayIndex(), 0);
    EXPECT_EQ(list.GetExperiment(0)->m_sessions[0]->m_include, 0);
    EXPECT_EQ(list.GetExperiment(0)->m_sceneSession, -1);
}

TEST_F(FrameExperimentTest, applied_settings_file_warns_about_missing_session_scenes_and_keeps_the_avi_combo_disabled)
{
    AddExperiment(MakeExperiment("ExpA", 4, 1, 2, 1, 2));
    QVX_ExperimentList& list = MainExperimentList();
    frame_->SelectExperiment(0);
    ASSERT_EQ(list.GetCurrentExperimentIndex(), 0);
    const std::string master = (dir_.path() / "ExpA" / "Overlays" / "0" / "ExpA.ktst").string();
    // Selecting the experiment may already have shown messages; they are dropped so that the check
    // below sees those of this call.
    prompts_.shown.clear();
    // Session 0 is recorded and its scene file "S.ktsc" does not exist.
    frame_->ApplyExperimentSettingsFile(master, true);
    EXPECT_TRUE(list.HasMissingSessionScenes());
    EXPECT_TRUE(Shown("Problem finding arena and zones information for some individual sessions.\nThese sessions will "
                      "be marked by dark gray in the Sessions View."));
    EXPECT_TRUE(frame_->GetExperState().settingsApplied);
    for (int i = 0; i < kMaxVideoSources; ++i)
        EXPECT_FALSE(IsSourceLoading(i)) << i;
    ui::CCmdUI avi(33014);
    frame_->OnUpdateAviDataMode(&avi);
    // The handler fills in the optional. Unset would mean it gave no answer, which must not be
    // read as disabled, hence the ASSERT before the value is used.
    ASSERT_TRUE(avi.enabled.has_value());
    EXPECT_FALSE(*avi.enabled);

    // Without the warning request nothing is shown.
    prompts_.shown.clear();
    frame_->ApplyExperimentSettingsFile(master, false);
    EXPECT_FALSE(Shown("Problem finding arena and zones information for some individual sessions.\nThese sessions "
                       "will be marked by dark gray in the Sessions View."));
}

// An experiment of 4.1.2 keeps its settings in a text file whose sessions block (written by
// older programs) lists the sessions included in analysis. Five recorded sessions, of which 1, 3
// and 4 are excluded (their videos are missing); the block lists 3 and 4. Analyzing the
// experiment's sessions applies its settings: sessions 3 and 4 are included again, session 1
// stays excluded, and the Sessions grid's Analyze boxes show it.
TEST_F(FrameExperimentTest, older_settings_file_includes_the_sessions_its_sessions_block_lists)
{
    // The files are laid out by hand instead of through AddExperiment, since the videos must be in
    // place before the experiment is read back and the settings need real content.
    auto e = MakeExperiment("Older", 4, 1, 2, 1, 2, 5);
    const std::string name = e->m_name;
    for (auto& t : e->m_sessions)
        t->m_recordedFileCount = 3;
    std::string error;
    ASSERT_TRUE(WriteExperimentFiles(root_, *e, &error)) << error;
    const fs::path folder = dir_.path() / name;
    fs::create_directories(folder / "Results");
    for (int n = 0; n < 5; ++n) {
        // Sessions 0 and 2 get a video, while a track file is written for all five. The missing
        // videos are what excludes 1, 3 and 4 when the experiment is read.
        if (n == 0 || n == 2)
            std::ofstream(folder / "Results" / ("S" + std::to_string(n) + ".avi")) << "";
        norv::test::WriteTrackFile(folder / "Results" / ("S" + std::to_string(n) + ".kttk"));
    }
    fs::create_directories(folder / "Overlays" / "0");
    // Binary mode keeps the line ends as written. In the sessions block the first number is the
    // count, 2, and the two lines after it are session numbers counted from 0; count and lines
    // must agree if the block is changed.
    std::ofstream(folder / "Overlays" / "0" / (name + ".ktst"), std::ios::binary)
        << "//Kortana Application Settings\n//Q 1000 Version\n40\t//Version\n1\t//Num sources\n25\t//Camera framerate\n"
           "0\t//File play speed\n1\t//Tracking mode\n0\t//Independent 3D\n"
           "//Q 5000 Sessions included in analysis\n2\t//Num sessions\n3\n4\n"
           "//Q 1039 Frame size\n640\t//Frame W\n480\t//Frame H\n";
    QVX_ExperimentList& list = MainExperimentList();
    list.m_rootFolder = root_;
    ASSERT_TRUE(experui_test::ReadBack(list, root_, name));
    // Reads the flags from the list at each call, so the same helper serves before and after the
    // settings are applied.
    auto included = [&] {
        std::vector<int> flags;
        for (const auto& t : list.GetExperiment(0)->m_sessions)
            flags.push_back(t->m_include);
        return flags;
    };
    // The state before any settings are applied. It has to be checked here, or the later result
    // would not show that the block changed anything.
    ASSERT_EQ(included(), (std::vector<int>{1, 0, 1, 0, 0}));

    frame_->SelectExperiment(0);
    ASSERT_EQ(list.GetCurrentExperimentIndex(), 0);
    // The command is sent just when the pane is not open yet, and the pane is looked up again
    // afterwards.
    if (!frame_->FindPane(PaneId::Sessions)) {
        ASSERT_TRUE(frame_->OnCmdMsg(PaneId::Sessions, ui::CmdCode::Execute, nullptr));
        Pump();
    }
    auto* pane = dynamic_cast<CTrialsPane*>(frame_->FindPane(PaneId::Sessions));
    ASSERT_NE(pane, nullptr);
    CTrialsView* view = pane->GetView();
    ASSERT_NE(view, nullptr);
    // The settings are applied when the sessions are analyzed: the session mode is chosen
    // afresh in its combo box.
    for (int mode : {QVX_ExperimentList::kViewAsRecorded, QVX_ExperimentList::kAnalyze}) {
        QComboBox* combo = frame_->GetSessionModeCombo();
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(mode);
        // Qt sends activated for a choice made by the user, not for setCurrentIndex, so the test
        // emits it itself.
        Q_EMIT combo->activated(mode);
        Pump();
        ASSERT_EQ(list.GetSessionMode(), mode);
    }
    // The block adds to the flags and does not replace them: 0 and 2 are not listed and stay
    // included, 3 and 4 go from 0 to 1, and 1 keeps its 0.
    EXPECT_EQ(included(), (std::vector<int>{1, 0, 1, 1, 1}));
    UGTrialsGrid& grid = view->GetGrid();
    ASSERT_EQ(grid.GetNumberRows(), 5);
    // Rows are looked up by session number, so the check does not depend on the order in which the
    // grid shows them. Comparing with an optional also fails for a cell that has no check state.
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(grid.GetCellCheck(trialsgrid::kAnalyzeCol, grid.RowOfSession(n)), std::optional<bool>(n != 1))
            << "session " << n;
}

TEST_F(FrameExperimentTest, refusal_whose_reload_of_the_previous_experiment_fails_clears_the_selection_without_endless_retries)
{
    AddExperiment(MakeExperiment("ExpA", 4, 1, 2, 1, 2));
    AddExperiment(MakeExperiment("ExpB", 4, 1, 3, 1, 2), false);
    QVX_ExperimentList& list = MainExperimentList();
    frame_->SelectExperiment(0);
    ASSERT_EQ(list.GetCurrentExperimentIndex(), 0);
    // ExpA's overlay settings file goes away: reloading it after ExpB's refusal fails as well.
    fs::remove(dir_.path() / "ExpA" / "Overlays" / "0" / "ExpA.ktst");
    // ExpB is refused, ExpA is tried again and fails too. Going back once more would bounce
    // between the two, so the selection must end at -1 with neither experiment marked.
    frame_->SelectExperiment(1);
    EXPECT_EQ(list.GetCurrentExperimentIndex(), -1);
    EXPECT_EQ(list.GetExperiment(0)->m_mark, 0);
    EXPECT_EQ(list.GetExperiment(1)->m_mark, 0);
}

}  // namespace
