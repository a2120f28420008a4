// The Sessions pane's commands on a fake frame host: the refusals and their order, the default
// file names in the Results folder, the per-wavelength question, and which commands the update
// handlers show and enable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/cmdui.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "tests/support/temp_dir.h"
#include "tests/support/track_file.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/trackformat.h"
#include "vantor3/panes/sessions/sessionshost.h"
#include "vantor3/panes/sessions/trialsview.h"
#include "vantor3/processing/sourceglobals.h"

namespace {

// Drives the Sessions pane's command handler without windows or video: commands go in through
// OnCmdMsg, and the results are read back from what the fake host, the scripted prompts and the
// returned command state recorded. The fixture registers the host and prompts and fills the main
// experiment list with one experiment holding one session. The list, the edition and the host
// pointer outlive a test, so TearDown resets them for the next one. Export calls are logged as
// short strings whose prefixes carry the flags. A test sets up a situation by changing the host's
// public fields before it sends a command.
class FakeSessionsHost : public ISessionsPaneHost {
public:
    // Both configuration queries read the same flag, so the fake is in exactly one of the two at a
    // time.
    bool IsFilesConfiguration() const override { return files; }
    bool IsCamerasConfiguration() const override { return !files; }
    bool IsFilePlaybackRunning() const override { return playing; }
    bool AreSourcesReady() const override { return true; }
    bool IsArmed() const override { return false; }
    bool AreAllActiveSourcesRecording() const override { return false; }
    bool AreAllLiveSourcesRecordStarted() const override { return false; }
    bool IsWizardRunning() const override { return false; }
    bool IsCameraLinkSet() const override { return false; }
    bool IsLedTestModeOn() const override { return false; }
    // One field feeds both the mode and the coordinates query, so clearing it removes tracking as
    // a whole.
    int GetTrackingMode() const override { return tracking ? 1 : 0; }
    bool HasTrackingCoordinates() const override { return tracking; }
    bool IsBehaviourVideoOpen() const override { return behaviourOpen; }
    void OpenSession(int n) override { opened.push_back(n); }
    void LoadSessionVideos() override {}
    void ShowSingleTrackView() override {}
    void CloseAllVideoFiles() override {}
    // Counts the call but leaves playing as the test set it.
    void StopFilePlayback() override { ++stops; }
    void AfterSessionDeleted(bool) override {}
    void OnIncludedSessionsChanged() override {}
    void StartTrackExport(const std::string& path) override { started.push_back("track " + path); }
    void StartPhotometryExport(const std::string& path, bool perWavelength, bool withTrack) override
    {
        // The flags become prefixes in a fixed order: per wavelength without track logs "photo W
        // path", with track alone "photo T path".
        started.push_back(std::string("photo ") + (perWavelength ? "W " : "") + (withTrack ? "T " : "") + path);
    }
    void RunRecordedEventsExport(const std::array<int, 8>& s, const std::string&, const std::string& base) override
    {
        // The first four of the eight sources are joined without separators, so {0, 1, 3, -1, ...}
        // logs "events 013-1 base". The folder argument is not logged.
        started.push_back("events " + std::to_string(s[0]) + std::to_string(s[1]) + std::to_string(s[2]) +
                          std::to_string(s[3]) + " " + base);
    }

    bool files = true, playing = false, tracking = true, behaviourOpen = true;
    int stops = 0;
    std::vector<int> opened;
    std::vector<std::string> started;
};

class TrialsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSessionsPaneHost(&host_);
        winApp_.SetPrompts(&boxes_);
        QVX_ExperimentList& list = MainExperimentList();
        // The slash at the end matches the form in which Results() builds its expected paths.
        list.m_rootFolder = dir_.path().string() + "/";
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Mice";
        auto s = std::make_unique<QVX_Trial>();
        s->m_sessionNumber = 2;  // file names say Session3
        // Counted from zero like the session number: index 1 appears as "_2" in the names of
        // editions that include the camera.
        s->m_cameraIndex = 1;
        s->m_recordedFileCount = 1;
        s->m_view465 = 1;
        s->m_view410 = 3;
        s->m_view560 = -1;  // no 560 nm video
        e->m_sessions.push_back(std::move(s));
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        list.SetCurrentSessionIndex(0);
        // Mode 0 is the one in which exports are allowed; tests that need a refusal switch to 1 or
        // 2.
        list.SetSessionMode(0);
        UseEdition("BCL");
    }
    void TearDown() override
    {
        // The host and prompts are members of this fixture, so the pointers to them are cleared
        // before those members are destroyed.
        SetSessionsPaneHost(nullptr);
        winApp_.SetPrompts(nullptr);
        MainExperimentList().Clear();
        MainExperimentList().m_rootFolder.clear();
        UseEdition("BCL");
    }
    static void UseEdition(const char* letters) { SetSourceEdition(CVantorEdition::Parse(letters).value()); }

    // A true result means the command was handled, not that it did its work: a refused export
    // returns true as well.
    void Run(UINT id) { EXPECT_TRUE(view_.OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id; }
    // Keeps returning an older text when the latest command showed no box, so it cannot prove that
    // a command stayed silent.
    std::string LastBox() const { return boxes_.Texts().empty() ? std::string() : boxes_.Texts().back(); }
    // The state's fields are optionals: one without a value means the handler did not set it,
    // which differs from setting it to false.
    ui::CCmdUI Update(UINT id)
    {
        ui::CCmdUI cmdUI(id);
        view_.OnCmdMsg(id, ui::CmdCode::Update, &cmdUI);
        return cmdUI;
    }
    std::string Results() const { return (dir_.path() / "Mice" / "Results").string() + "/"; }

    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    ui::ScriptedPrompts boxes_{"NorvPhoto"};
    FakeSessionsHost host_;
    // Declared last and so destroyed first, while the host, the prompts and the temporary folder
    // still exist.
    CTrialsView view_;
};

TEST_F(TrialsViewTest, export_refusals_come_in_their_order)
{
    struct Case {
        const char* what;
        UINT command;
        int mode;
        bool playing, tracking;
        const char* message;
    };
    // Several rows meet two refusals at once to fix which one wins. The second row is playing and
    // has no tracking, and expects the tracking message; the fifth is playing and lacks the 560 nm
    // video, and expects the data message; the fourth lacks that video too, but the session mode
    // is reported first.
    const Case cases[] = {
        {"coords, analysing", ID_SESSION_EXPORT_COORDS, 1, false, true,
         "To export coordinates for the selected session please switch to \"View Sessions As Recorded\" mode."},
        {"coords, no tracking", ID_SESSION_EXPORT_COORDS, 0, true, false,
         "This session doesn't have any tracking data, so tracking coordinates cannot be exported."},
        {"coords, playing", ID_SESSION_EXPORT_COORDS, 0, true, true,
         "Please stop file playing first to be able to export coordinates."},
        {"photo, analysing", ID_SESSION_EXPORT_PHOTO_COORDS, 2, false, true,
         "To export photometry and coordinate data for the selected session please switch to \"View Sessions As "
         "Recorded\" mode."},
        {"photo, no 560 nm video", ID_SESSION_EXPORT_PHOTO, 0, true, true,
         "This session doesn't have all photometry data to export."},
        {"events, playing", ID_SESSION_EXPORT_EVENTS, 0, true, true,
         "Please stop file playing first to be able to export coordinates."},
    };
    for (const Case& c : cases) {
        // Each row sets all three conditions, so nothing carries over from the row before.
        MainExperimentList().SetSessionMode(c.mode);
        host_.playing = c.playing;
        host_.tracking = c.tracking;
        Run(c.command);
        EXPECT_EQ(LastBox(), c.message) << c.what;
    }
    EXPECT_TRUE(host_.started.empty());
    // The refusals come before the save dialog, so the user is not asked for a name that would go
    // unused.
    EXPECT_TRUE(boxes_.fileDialogs.empty());
}

TEST_F(TrialsViewTest, default_names_and_the_per_wavelength_question)
{
    // Three-wavelength edition: no camera number; the save dialog starts in the Results folder.
    boxes_.AnswerFile(Results() + "c.csv");
    Run(ID_SESSION_EXPORT_COORDS);
    ASSERT_EQ(boxes_.fileDialogs.size(), 1u);
    // The proposed name has no extension; that is passed separately as defaultExt.
    EXPECT_EQ(boxes_.fileDialogs[0].fileName, Results() + "Mice_Session3_Coords");
    EXPECT_EQ(boxes_.fileDialogs[0].defaultExt, "csv");
    // SetUp does not make this folder, so the export command has created it by now.
    EXPECT_TRUE(std::filesystem::is_directory(Results()));
    // Other editions name the camera; a cancelled dialog starts nothing.
    UseEdition("BCF");
    boxes_.AnswerFile(std::nullopt);
    Run(ID_SESSION_EXPORT_COORDS);
    EXPECT_EQ(boxes_.fileDialogs.back().fileName, Results() + "Mice_Session3_2_Coords");
    // Comparing the whole list shows that the cancelled export added nothing after the first one.
    EXPECT_EQ(host_.started, (std::vector<std::string>{"track " + Results() + "c.csv"}));

    // The two-wavelength edition exports a session without a 560 nm video; the question names
    // the two files it writes, 465 then 410.
    UseEdition("BCM");
    boxes_.AnswerMessageBox(IDYES);
    Run(ID_SESSION_EXPORT_WAVELENGTHS);
    const std::string base = Results() + "Mice_Session3";
    EXPECT_EQ(LastBox(), "Export photometry data per wavelength to files " + base + "_465nm.csv and " + base +
                             "_410nm.csv.");
    // The host gets the base name without wavelength or extension, although the question spelled
    // out both full file names.
    EXPECT_EQ(host_.started.back(), "photo W " + base);
    boxes_.AnswerFile(Results() + "p.csv");
    Run(ID_SESSION_EXPORT_PHOTO_COORDS);
    EXPECT_EQ(boxes_.fileDialogs.back().fileName, Results() + "Mice_Session3_Photo_Coords");
    EXPECT_EQ(host_.started.back(), "photo T " + Results() + "p.csv");

    // Events: playback stopped first; without the behaviour video the dialog is not shown.
    host_.behaviourOpen = false;
    Run(ID_SESSION_EXPORT_EVENTS);
    // One stop although playing is false here: the events export asks for it without playback
    // running, and the four exports before it in this test asked for none.
    EXPECT_EQ(host_.stops, 1);
    // rfind with position 0 is a prefix test, so text after the first sentence is left open.
    EXPECT_EQ(LastBox().rfind("Problem loading video file the selected trial.", 0), 0u) << LastBox();
    host_.behaviourOpen = true;
    Run(ID_SESSION_EXPORT_EVENTS);
    // Views: behaviour 0, 465 nm (view 1) source 1, 410 nm (view 2 in this edition) source 3.
    EXPECT_EQ(host_.started.back(), "events 013-1 " + base);
}

TEST_F(TrialsViewTest, update_handlers_follow_the_configuration_the_session_and_the_jobs)
{
    ui::CCmdUI coords = Update(ID_SESSION_EXPORT_COORDS);
    EXPECT_EQ(coords.visible, std::optional<bool>(true));
    EXPECT_EQ(coords.enabled, std::optional<bool>(true));
    EXPECT_EQ(Update(ID_SESSION_VIDEO).visible, std::optional<bool>(false));
    // A running export job blocks both a second export and the deletion of the session.
    MainExperimentList().SetExportJobRunning(true);
    EXPECT_EQ(Update(ID_SESSION_EXPORT_PHOTO).enabled, std::optional<bool>(false));
    EXPECT_EQ(Update(ID_SESSION_DELETE).enabled, std::optional<bool>(false));
    // Cleared before the Cameras checks, since Delete is expected to be enabled there.
    MainExperimentList().SetExportJobRunning(false);
    host_.files = false;  // Cameras: the exports hidden, their enabled state left alone
    EXPECT_EQ(Update(ID_SESSION_EXPORT_COORDS).visible, std::optional<bool>(false));
    EXPECT_FALSE(Update(ID_SESSION_EXPORT_PHOTO).enabled.has_value());
    EXPECT_EQ(Update(ID_SESSION_DELETE).enabled, std::optional<bool>(true));
    // In Files the exports wait for the sessions shown as recorded, and the photometry exports
    // for an edition with photometry views.
    host_.files = true;
    MainExperimentList().SetSessionMode(1);
    for (UINT id : {ID_SESSION_EXPORT_COORDS, ID_SESSION_EXPORT_PHOTO, ID_SESSION_EXPORT_PHOTO_COORDS,
                    ID_SESSION_EXPORT_WAVELENGTHS, ID_SESSION_EXPORT_EVENTS}) {
        const ui::CCmdUI state = Update(id);
        EXPECT_EQ(state.enabled, std::optional<bool>(false)) << id;
        // A missing reason becomes an empty string, in which find returns npos, so a disabled
        // command without an explanation fails here.
        EXPECT_NE(state.disabledReason.value_or("").find("View Sessions As Recorded"), std::string::npos) << id;
    }
    MainExperimentList().SetSessionMode(0);
    // Enabled although the session has no 560 nm video and the edition is BCL: a missing video
    // does not grey this item.
    EXPECT_EQ(Update(ID_SESSION_EXPORT_WAVELENGTHS).enabled, std::optional<bool>(true));
    // This edition turns off the photometry export while the coordinates export stays available.
    UseEdition("BCK");
    EXPECT_EQ(Update(ID_SESSION_EXPORT_PHOTO).enabled, std::optional<bool>(false));
    EXPECT_EQ(Update(ID_SESSION_EXPORT_COORDS).enabled, std::optional<bool>(true));
    // Index -1 means that no session is selected, which leaves the commands that act on a session
    // with nothing to work on.
    MainExperimentList().SetCurrentSessionIndex(-1);
    EXPECT_EQ(Update(ID_SESSION_DELETE).enabled, std::optional<bool>(false));
    EXPECT_EQ(Update(ID_SESSION_COMMENT).enabled, std::optional<bool>(false));
    EXPECT_EQ(Update(ID_SESSION_TRAJECTORY).enabled, std::optional<bool>(false));
}

// The Analyze box of a 4.1.2 experiment: checked only when the session's scene and calibration
// files of the current overlay can be read; otherwise it is unchecked again with the message.
TEST_F(TrialsViewTest, the_analyze_box_includes_a_session_only_with_its_scene_and_calibration)
{
    namespace fs = std::filesystem;
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment& e = *list.GetCurrentExperiment();
    e.m_versionMajor = 4;
    e.m_versionMinor = 1;
    e.m_versionBuild = 2;
    QVX_Overlay master;
    // The overlay's id names its folder, so id 0 goes with "Overlays/0" below.
    master.SetId(0);
    master.SetName("Master");
    e.m_overlays.push_back(master);
    list.SetCurrentOverlayIndex(0);
    QVX_Trial& s = *e.m_sessions[0];
    s.m_include = 0;
    s.m_trackFile = "Session3.kttk";
    s.m_sceneFile = "Session3.ktsc";
    s.m_calibFile = "Session3.ktcb";
    const fs::path folder = dir_.path() / "Mice";
    // The overlay folder exists but is empty, so the first refusal comes from the absent file and
    // not from an absent folder.
    fs::create_directories(folder / "Overlays" / "0");
    norv::test::WriteTrackFile(folder / "Session3.kttk");

    host_.files = false;  // boxes are editable outside "View Sessions As Recorded" in Files
    UGTrialsGrid& grid = view_.GetGrid();
    // No parent window is needed, but the grid must exist before it is filled and clicked.
    ASSERT_TRUE(grid.Create(nullptr));
    view_.RefillGrid();
    ASSERT_EQ(grid.GetNumberRows(), 1);
    ASSERT_EQ(grid.GetCellCheck(trialsgrid::kAnalyzeCol, 0), std::optional<bool>(false));
    ASSERT_TRUE(grid.IsCellCheckEnabled(trialsgrid::kAnalyzeCol, 0));

    // Both files are absent at this point and the scene is the one reported, so it is checked
    // before the calibration.
    grid.ClickCell(trialsgrid::kAnalyzeCol, 0);
    EXPECT_EQ(LastBox(), "Cannot include this trial into analysis, since scenes information for this trial is either "
                         "damaged or cannot be found.");
    EXPECT_EQ(s.m_include, 0);
    EXPECT_EQ(grid.GetCellCheck(trialsgrid::kAnalyzeCol, 0), std::optional<bool>(false));

    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the click. Its content is a plain word, which is enough to pass this check.
    std::ofstream(folder / "Overlays" / "0" / "Session3.ktsc") << "scene";
    grid.ClickCell(trialsgrid::kAnalyzeCol, 0);
    EXPECT_EQ(LastBox(), "Cannot include this trial into analysis, since calibration information for this trial is "
                         "either damaged or cannot be found.");
    EXPECT_EQ(s.m_include, 0);

    std::ofstream(folder / "Overlays" / "0" / "Session3.ktcb") << "calibration";
    // Counts the boxes because LastBox() would still return the calibration message.
    const std::size_t shown = boxes_.Texts().size();
    grid.ClickCell(trialsgrid::kAnalyzeCol, 0);
    EXPECT_EQ(boxes_.Texts().size(), shown);
    EXPECT_EQ(s.m_include, 1);
    EXPECT_EQ(grid.GetCellCheck(trialsgrid::kAnalyzeCol, 0), std::optional<bool>(true));
    // Every click ends by opening the session; unchecking needs no files.
    EXPECT_EQ(host_.opened, (std::vector<int>{0, 0, 0}));
    grid.ClickCell(trialsgrid::kAnalyzeCol, 0);
    EXPECT_EQ(s.m_include, 0);

    // While an export runs the boxes are read-only: a click neither changes nor opens anything.
    view_.DisableSessionEditing();
    grid.ClickCell(trialsgrid::kAnalyzeCol, 0);
    // Both files are present now, so a click that got through would have set this to 1.
    EXPECT_EQ(s.m_include, 0);
    // Three clicks while checking and one while unchecking make four; the blocked click adds none.
    EXPECT_EQ(host_.opened.size(), 4u);
}

}  // namespace
