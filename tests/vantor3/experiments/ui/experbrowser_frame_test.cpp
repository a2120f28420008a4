// The experiment browser in the real main frame on the simulated three-wavelength rig, driven
// the way the window is: the pane's toolbar commands, the new-experiment dialog filled through
// the modal runner, grid clicks and name edits, the folder picker and questions answered by the
// prompts' script. What is checked is what the user sees (grid cells, the mode label, commands'
// states, the session-mode combo) and what is on disk.
#include <QApplication>
#include <QComboBox>
#include <QDialog>

#include <gtest/gtest.h>

#include <vector>

#include <iterator>

#include <filesystem>
#include <fstream>
#include <memory>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

class ExperBrowserFrameTest : public norv::test::RigFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::SetUp());
        UseEdition("BCL");
        winApp_.SetPrompts(&boxes_);
        // The new-experiment dialog is filled as a user would; every other dialog is confirmed.
        SetModalDialogRunner([this](QDialog&) {
            if (CAddNewExperDlg* d = g_pAddNewExperDlg) {
                d->SetName(newName_);
                d->OnAddTextDescriptor();
                d->SetDescriptorName("Strain", 0);
                d->SetDescriptorValue("C57", 0);
                d->OnAddNumericDescriptor();
                d->SetDescriptorName("Weight", 1);
                d->SetDescriptorValue("21.5", 1);
                d->OnAddTextVariable();
                d->SetVariableName("Dose", 0);
                d->SetComment("road test");
                return d->OnBnClickedOk() ? IDOK : IDCANCEL;
            }
            return IDOK;
        });
    }

    void TearDown() override
    {
        CloseFrame();
        SetModalDialogRunner({});
        MainExperimentList().m_rootFolder.clear();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    // The experiment browser, presented from the View menu.
    CExperPane* PresentBrowser()
    {
        EXPECT_TRUE(frame_->OnCmdMsg(kExperPaneId, ui::CmdCode::Execute, nullptr));
        Pump();
        auto* pane = dynamic_cast<CExperPane*>(frame_->FindPane(kExperPaneId));
        EXPECT_NE(pane, nullptr);
        EXPECT_TRUE(IsExperimentsPaneOpen());
        return pane;
    }

    bool Enabled(UINT id)
    {
        ui::CCmdUI cmdUI(id);
        frame_->OnCmdMsg(id, ui::CmdCode::Update, &cmdUI);
        return cmdUI.enabled.value_or(false);
    }

    // Every message shown so far, for a failure's report.
    std::string Said() const
    {
        std::string all = "experiments " + std::to_string(MainExperimentList().GetExperimentCount()) + ";";
        for (const auto& t : boxes_.Texts())
            all += " [" + t + "]";
        for (const auto& s : prompts_.shown)
            all += " {" + s.text + "}";
        return all;
    }

    bool Shown(const std::string& text) const
    {
        for (const auto& t : boxes_.Texts())
            if (t == text)
                return true;
        return false;
    }

    std::string root_ = (dir_.path() / "experiments").string() + "/";
    std::string newName_ = "Mice";
    ui::ScriptedPrompts boxes_{"NorvPhoto"};
};

constexpr UINT kRecordAll = 32813;

TEST_F(ExperBrowserFrameTest, create_select_record_rename_reopen_and_delete_an_experiment)
{
    fs::create_directories(root_);
    std::ofstream(dir_.path() / "experiments" / "notes.txt") << "not an experiment";
    InstallThreeWavelengthRig();
    MakeFrame();
    ASSERT_TRUE(TheVideoConfig().IsCameras());
    QVX_ExperimentList& list = MainExperimentList();
    // The trackers' object check is what else Record waits for; here every camera source has
    // reasonable objects, so the experiment is what makes the difference.
    for (int i = 0; i < 4; ++i)
        GetSourceProcessor(i)->SetReasonableObjects(true);
    EXPECT_FALSE(Enabled(kRecordAll)) << "no experiment: Record stays disabled";

    CExperPane* pane = PresentBrowser();
    ASSERT_NE(pane, nullptr);
    CExperView* view = pane->GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 1), "N/A");

    // The experiments root from the toolbar's folder picker.
    boxes_.AnswerFolder(root_);
    pane->ExecuteCommand(ID_EXPER_REC_FOLDER);
    Pump();
    ASSERT_EQ(fs::path(NativePath(list.m_rootFolder)), fs::path(root_));
    EXPECT_EQ(view->GetExperGrid().GetNumberRows(), 0);

    // A new experiment with two descriptors: listed, then selected by the posted message.
    pane->ExecuteCommand(ID_EXPER_ADD);
    ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 20)) << Said();
    const fs::path folder = dir_.path() / "experiments" / "Mice";
    for (const char* f : {"Mice.ktxf", "Mice.ktif", "Mice.ktov", "Overlays/0/Mice.ktst", "Overlays/0/Mice.ktes",
                          "Overlays/0/Mice.ktap"})
        EXPECT_TRUE(fs::exists(folder / f)) << f;
    ASSERT_EQ(view->GetExperGrid().GetNumberRows(), 1);
    EXPECT_EQ(view->GetExperGrid().QuickGetText(0, 0), "Mice");
    EXPECT_EQ(view->GetExperGrid().QuickGetText(1, 0), "0");
    EXPECT_EQ(view->GetExperGrid().GetCellTextColor(0, 0).value_or(1), RGB(255, 0, 0));
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 1), "Mice");
    EXPECT_EQ(view->GetConfigGrid().GetCellTextColor(1, 1).value_or(1), RGB(255, 0, 0));
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 2), "Master");
    ASSERT_EQ(view->GetInfoGrid().GetNumberRows(), 2);
    EXPECT_EQ(view->GetInfoGrid().QuickGetText(0, 0), "Strain");
    EXPECT_EQ(view->GetInfoGrid().QuickGetText(1, 1), "21.50");
    EXPECT_EQ(view->GetInfoGrid().QuickGetText(2, 1), "Numeric");
    const QVX_Experiment* e = list.GetCurrentExperiment();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_comments.front()->GetText(), "road test");
    EXPECT_EQ(e->m_sessionVars.front()->GetName(), "Dose");

    // Cameras: with the experiment current, Record is enabled.
    EXPECT_TRUE(WaitUntil([&] { return Enabled(kRecordAll); }, 10)) << "Record stays disabled with an experiment";

    // Files: the experiment selected again, the mode follows (no sessions: Add New Sessions).
    frame_->OnVideoSourceChanged(1);
    Pump();
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    // The switch laid the panes out anew: the browser is a new pane.
    pane = PresentBrowser();
    ASSERT_NE(pane, nullptr);
    view = pane->GetView();
    ASSERT_NE(view, nullptr);
    if (list.GetCurrentExperimentIndex() != 0) {
        view->GetExperGrid().ClickCell(0, 0);
        ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 10));
    }
    EXPECT_TRUE(list.IsAddingSessions());
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(0, 1), "Adding Sessions to");
    if (QComboBox* combo = frame_->GetSessionModeCombo()) {
        EXPECT_EQ(combo->currentIndex(), 2);
    }

    // The Source pane of the behaviour view takes a demo video now (one that names its
    // photometry channel, as the photometry system's own recordings do).
    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 10;
    options.viewRoles = true;
    const demovideo::Result demo = demovideo::Write(options);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OnCmdMsg(907, ui::CmdCode::Execute, nullptr));
    Pump();
    CPropWndRec* source = PaneWndAt(PropWndRecTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(source));
    boxes_.AnswerFile(demo.behaviourFile.string());
    source->OpenVideoFile();
    Pump();
    EXPECT_FALSE(Shown("Please select an experiment"));
    EXPECT_TRUE(GetSourceProcessor(0)->IsVideoFileOpen())
        << "boxes: " << (boxes_.Texts().empty() ? "" : boxes_.Texts().back());

    // Rename in the grid: the folder and its files follow; the cell shows the new name.
    view->GetExperGrid().DoubleClickCell(0, 0);
    ASSERT_TRUE(view->GetExperGrid().TypeIntoEditor("Rats"));
    Pump();
    EXPECT_EQ(list.GetCurrentExperiment()->m_name, "Rats");
    EXPECT_FALSE(fs::exists(folder));
    const fs::path renamed = dir_.path() / "experiments" / "Rats";
    EXPECT_TRUE(fs::exists(renamed / "Rats.ktxf"));
    EXPECT_TRUE(fs::exists(renamed / "Overlays" / "0" / "Rats.ktst"));
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 1), "Rats");

    // Reopen: the next run lists the experiment from the stored root and a click selects it.
    CloseFrame();
    list.Clear();
    MakeFrame();
    pane = PresentBrowser();
    ASSERT_NE(pane, nullptr);
    view = pane->GetView();
    ASSERT_EQ(view->GetExperGrid().GetNumberRows(), 1);
    EXPECT_EQ(view->GetExperGrid().QuickGetText(0, 0), "Rats");
    view->GetExperGrid().ClickCell(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 10));
    EXPECT_EQ(list.GetCurrentExperiment()->m_descriptors[0]->GetText(), "C57");

    // Delete behind the question: the folder goes, nothing beside it is touched.
    boxes_.AnswerMessageBox(IDYES);
    pane->ExecuteCommand(ID_EXPER_DELETE);
    Pump();
    EXPECT_TRUE(Shown("Selected experiment with all files and subfolders will be deleted. Proceed?"));
    EXPECT_FALSE(fs::exists(renamed));
    EXPECT_TRUE(fs::exists(dir_.path() / "experiments" / "notes.txt"));
    EXPECT_TRUE(fs::exists(demo.behaviourFile));
    EXPECT_EQ(list.GetExperimentCount(), 0);
    EXPECT_EQ(list.GetCurrentExperimentIndex(), -1);
    EXPECT_EQ(view->GetExperGrid().GetNumberRows(), 0);
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 1), "N/A");
}

// In Files, deleting the current experiment enters the start-up session mode again: the mode
// and the browser's label are no longer those of the deleted experiment (a new experiment
// without sessions is shown in "Add New Sessions").
TEST_F(ExperBrowserFrameTest, deleting_the_experiment_in_files_enters_the_startup_session_mode)
{
    fs::create_directories(root_);
    InstallThreeWavelengthRig();
    MakeFrame();
    QVX_ExperimentList& list = MainExperimentList();
    CExperPane* pane = PresentBrowser();
    ASSERT_NE(pane, nullptr);
    boxes_.AnswerFolder(root_);
    pane->ExecuteCommand(ID_EXPER_REC_FOLDER);
    Pump();
    frame_->OnVideoSourceChanged(1);
    Pump();
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    const struct {
        int startupMode;
        int mode;
        const char* label;
    } cases[] = {{0, QVX_ExperimentList::kViewAsRecorded, "Showing Sessions in"},
                 {1, QVX_ExperimentList::kAnalyze, "Showing Sessions in"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startupMode);
        list.SetStartupSessionMode(c.startupMode);
        newName_ = "Mice" + std::to_string(c.startupMode);
        pane = PresentBrowser();
        ASSERT_NE(pane, nullptr);
        CExperView* view = pane->GetView();
        pane->ExecuteCommand(ID_EXPER_ADD);
        ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 20)) << Said();
        ASSERT_TRUE(list.IsAddingSessions());
        ASSERT_EQ(view->GetConfigGrid().QuickGetText(0, 1), "Adding Sessions to");

        boxes_.AnswerMessageBox(IDYES);
        pane->ExecuteCommand(ID_EXPER_DELETE);
        Pump();
        ASSERT_EQ(list.GetExperimentCount(), 0) << Said();
        EXPECT_EQ(list.GetSessionMode(), c.mode);
        EXPECT_EQ(view->GetConfigGrid().QuickGetText(0, 1), c.label);
        EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 1), "N/A");
    }
}

// "Add Exper" without a usable recording folder (none chosen, or a relative one as a stored
// setting may carry) says so in a box, shows no dialog and writes no folder anywhere.
TEST_F(ExperBrowserFrameTest, add_exper_without_a_usable_recording_folder_shows_the_box_and_writes_nothing)
{
    rig::UninstallRig();
    MakeFrame();
    QVX_ExperimentList& list = MainExperimentList();
    CExperPane* pane = PresentBrowser();
    ASSERT_NE(pane, nullptr);
    int dialogs = 0;
    SetModalDialogRunner([&](QDialog&) {
        ++dialogs;
        return IDCANCEL;
    });
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_.path());
    const struct {
        const char* root;
        const char* box;
    } cases[] = {
        {"", "No recording folder is chosen. Please choose one with \"Change Recording Folder\" before adding an "
             "experiment."},
        {"relative/experiments/", "Recording folder \"relative/experiments/\" doesn't exist. Please choose another "
                                  "one with \"Change Recording Folder\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        list.m_rootFolder = c.root;
        pane->ExecuteCommand(ID_EXPER_ADD);
        Pump();
        EXPECT_TRUE(Shown(c.box)) << Said();
        EXPECT_EQ(dialogs, 0) << "no new-experiment dialog";
        EXPECT_EQ(list.GetExperimentCount(), 0);
    }
    EXPECT_TRUE(fs::is_empty(dir_.path())) << "nothing written beside the program";
    fs::current_path(cwd);
}

TEST_F(ExperBrowserFrameTest, the_browser_refuses_bad_names_and_keeps_a_damaged_experiment_out)
{
    fs::create_directories(root_);
    rig::UninstallRig();
    MakeFrame();
    CExperPane* pane = PresentBrowser();
    ASSERT_NE(pane, nullptr);
    boxes_.AnswerFolder(root_);
    pane->ExecuteCommand(ID_EXPER_REC_FOLDER);
    Pump();
    QVX_ExperimentList& list = MainExperimentList();

    // Names that could leave the experiments root are refused in the dialog; nothing is written.
    for (const char* bad : {"..", "../up", "a/b", "a\\b", "C:x"}) {
        newName_ = bad;
        pane->ExecuteCommand(ID_EXPER_ADD);
        Pump();
        EXPECT_EQ(list.GetExperimentCount(), 0) << bad;
    }
    EXPECT_TRUE(fs::is_empty(root_));
    EXPECT_FALSE(fs::exists(dir_.path() / "up"));

    // A damaged experiment file beside a good one: the good one is listed, the damaged one not.
    newName_ = "Good";
    pane->ExecuteCommand(ID_EXPER_ADD);
    ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 20));
    fs::create_directories(fs::path(root_) / "Bad");
    std::ofstream(fs::path(root_) / "Bad" / "Bad.ktxf", std::ios::binary) << std::string("\x05\x00\x00\x00", 4);
    std::ofstream(fs::path(root_) / "Bad" / "Bad.ktif", std::ios::binary) << std::string(4, '\0');
    boxes_.AnswerFolder(root_);
    pane->ExecuteCommand(ID_EXPER_REC_FOLDER);
    Pump();
    ASSERT_EQ(list.GetExperimentCount(), 1);
    EXPECT_EQ(list.GetExperiment(0)->m_name, "Good");
    EXPECT_EQ(pane->GetView()->GetExperGrid().GetNumberRows(), 1);

    // Descriptor edits in the grid reach the file; a duplicate name is refused with its message.
    pane->GetView()->GetExperGrid().ClickCell(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 10));
    UGExperInfoGrid& info = pane->GetView()->GetInfoGrid();
    info.DoubleClickCell(0, 1);
    ASSERT_TRUE(info.TypeIntoEditor("Strain"));
    Pump();
    EXPECT_TRUE(Shown("Descriptor with such name already exists for this experiment. Please pick up a different "
                      "descriptor name"));
    info.DoubleClickCell(1, 0);
    ASSERT_TRUE(info.TypeIntoEditor("BALB"));
    Pump();
    QVX_ExperimentList back;
    ASSERT_EQ(LoadExperimentList(back, root_, 2), 1);
    EXPECT_EQ(back.GetExperiment(0)->m_descriptors[0]->GetText(), "BALB");

    // An edit the file refuses (it went away) is told and leaves the experiment as its file was,
    // so no later rewrite of the file stores it.
    const fs::path file = fs::path(root_) / "Good" / "Good.ktxf";
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    fs::remove(file);
    const std::size_t said = boxes_.Texts().size();
    info.DoubleClickCell(1, 0);
    ASSERT_TRUE(info.TypeIntoEditor("C3H"));
    Pump();
    ASSERT_GT(boxes_.Texts().size(), said) << "the failed write was not told";
    EXPECT_EQ(boxes_.Texts().back().rfind("The descriptor value could not be written to the experiment file", 0), 0u)
        << boxes_.Texts().back();
    EXPECT_EQ(list.GetExperiment(0)->m_descriptors[0]->GetText(), "BALB") << "memory took the refused value";
}

TEST(ExperGridFilters, name_and_value_editors_take_what_their_cells_hold)
{
    EXPECT_TRUE(ExperNameEditAccepts('a', 0));
    EXPECT_TRUE(ExperNameEditAccepts(' ', 5));
    for (char c : std::string("~#%&*{}/:<>?\\|\""))
        EXPECT_FALSE(ExperNameEditAccepts(static_cast<unsigned char>(c), 3)) << c;
    // Characters a folder name holds well pass: spaces, hyphens, underscores, points and the rest.
    for (char c : std::string(" -_.!$'+=@`()[],;"))
        EXPECT_TRUE(ExperNameEditAccepts(static_cast<unsigned char>(c), 3)) << c;
    EXPECT_FALSE(ExperNameEditAccepts('a', 40));
    EXPECT_TRUE(ExperNameEditAccepts(8, 40));
    const struct {
        int kind;
        unsigned ch;
        std::string text;
        bool accepted;
    } cases[] = {
        {expergrid::kInteger, '7', "123", true},   {expergrid::kInteger, '-', "", false},
        {expergrid::kInteger, '1', "1234567890", false}, {expergrid::kFloat, '.', "12", true},
        {expergrid::kFloat, '.', "1.2", false},     {expergrid::kFloat, '5', "123.45", false},
        {expergrid::kFloat, 8, "123.45", true},     {expergrid::kText, 'x', std::string(29, 'a'), true},
        {expergrid::kText, 'x', std::string(30, 'a'), false}, {expergrid::kName, 'x', std::string(40, 'a'), false},
        {expergrid::kComment, 'x', std::string(199, 'a'), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescriptorEditAccepts(c.kind, c.ch, c.text), c.accepted) << c.kind << " '" << char(c.ch) << "' " << c.text;
}

class ExperDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        winApp_.SetPrompts(&boxes_);
    }
    void TearDown() override
    {
        SetModalDialogRunner({});
        MainExperimentList().Clear();
        winApp_.SetPrompts(nullptr);
    }
    ui::CWinApp winApp_{"NorvPhoto"};
    ui::ScriptedPrompts boxes_{"NorvPhoto"};
};

TEST_F(ExperDialogsTest, new_experiment_dialog_limits_and_checks)
{
    norv::test::TempDir dir;
    MainExperimentList().m_rootFolder = dir.path().string() + "/";
    CAddNewExperDlg d;
    for (int i = 0; i < 20; ++i) {
        d.OnAddNumericDescriptor();  // a numeric descriptor never edited has the value 0
        d.SetDescriptorName("D" + std::to_string(i), i);
    }
    EXPECT_TRUE(boxes_.Texts().empty());
    d.OnAddTextDescriptor();
    EXPECT_EQ(d.m_descriptors.size(), 20u);
    EXPECT_EQ(boxes_.Texts().back(), "Experiment cannot have more than 20 descriptors.");
    EXPECT_TRUE(d.IsDescriptorNameTaken("D3", 0));
    EXPECT_FALSE(d.IsDescriptorNameTaken("D3", 3));
    // Names are compared as stored (40 characters): a longer name equal in its first 40 is taken.
    d.SetDescriptorName(std::string(45, 'a'), 5);
    EXPECT_TRUE(d.IsDescriptorNameTaken(std::string(41, 'a'), 0));

    CAddNewExperDlg t;
    t.OnAddTextDescriptor();
    t.OnAddTextDescriptor();
    EXPECT_EQ(boxes_.Texts().back(), "Cannot add new experiment descriptor since the last added one doesn't have name.");
    t.SetDescriptorName("Strain", 0);
    t.OnAddTextDescriptor();
    EXPECT_EQ(boxes_.Texts().back(), "Cannot add new experiment descriptor since the last added one doesn't have value.");
    t.SetName("Exp");
    EXPECT_FALSE(t.OnBnClickedOk());
    EXPECT_EQ(boxes_.Texts().back(), "Cannot add new experiment, since one of its descriptors has undefined value");
    t.SetDescriptorValue("C57 with a long text value of more than thirty", 0);
    EXPECT_EQ(t.m_descriptors[0]->GetText().size(), 30u);
    t.OnAddTextVariable();
    EXPECT_FALSE(t.OnBnClickedOk());
    EXPECT_EQ(boxes_.Texts().back(), "Cannot add new experiment, since one of the session descriptors has blank name");
    t.SetVariableName("Dose", 0);
    t.SetName("  Exp  ");
    ASSERT_TRUE(t.OnBnClickedOk());
    ASSERT_TRUE(t.OnBnClickedOk());  // pressed again: still one comment of each kind
    EXPECT_EQ(t.m_name, "Exp");
    ASSERT_EQ(t.m_comments.size(), 1u);
    EXPECT_EQ(t.m_comments[0]->GetName(), "Experiment Comment 1");
    ASSERT_EQ(t.m_sessionComments.size(), 1u);
    EXPECT_EQ(t.m_sessionComments[0]->GetName(), "Session Comment 1");
    t.OnBasedOnChanged(1);
    EXPECT_FALSE(t.OnBnClickedOk());
    EXPECT_EQ(boxes_.Texts().back(), "The new experiment was defined to be based on an existing overlay, but the overlay "
                                     "has not been selected. Please select an overlay.");
}

TEST_F(ExperDialogsTest, small_dialogs_show_and_return_their_values)
{
    QVX_ExperimentList& list = MainExperimentList();
    EXPECT_EQ(CExperOptionsDialog::VersionLabel(), "Experiment Database Version: N/A, since experiment is not selected");
    list.m_experiments.push_back(std::make_unique<QVX_Experiment>());
    QVX_Experiment& e = *list.m_experiments.back();
    for (const char* v : {"Dose", "Group", "Line"}) {
        auto d = CreateDescriptor(QVX_BasicDescr::kString);
        d->SetName(v);
        e.m_sessionVars.push_back(std::move(d));
    }
    list.SetCurrentExperimentIndex(0);
    EXPECT_EQ(CExperOptionsDialog::VersionLabel(), "Experiment Database Version: 5.0.0");

    // Grouping: index 2 preselects the third variable; Cancel keeps the caller's index.
    int seen = -2;
    SetModalDialogRunner([&](QDialog&) {
        seen = g_pSelectDescrForGroupDlg->m_selectedEntry;
        g_pSelectDescrForGroupDlg->m_selectedEntry = 0;
        return IDOK;
    });
    int index = 2;
    ASSERT_TRUE(ChooseGroupingDescriptor(index));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(index, -1);
    SetModalDialogRunner([](QDialog&) { return IDCANCEL; });
    index = 1;
    EXPECT_FALSE(ChooseGroupingDescriptor(index));
    EXPECT_EQ(index, 1);

    // Name repair: a taken stored name disables its option and the preset falls back.
    CRenameExperDialog r;
    r.m_folderName = "Renamed";
    r.m_storedName = "Original";
    r.m_storedNameFree = false;
    r.m_choice = 1;
    r.OnInitDialog();
    EXPECT_EQ(r.m_choice, 0);
    EXPECT_FALSE(r.m_storedOptionEnabled);
    EXPECT_EQ(r.m_storedOptionText,
              "Rename using original name (\"Original\") - not posible, since Experiment with such name already exists.");
    EXPECT_EQ(r.m_folderOptionText, "Rename properly using current folder name (\"Renamed\")");

    // Session values: text values trimmed and cut, an empty one refused, the comment kept.
    auto comment = CreateDescriptor(QVX_BasicDescr::kComment);
    comment->SetName("Session Comment 1");
    e.m_sessionComments.push_back(std::move(comment));
    CEnterTrialDescrValuesDialog v;
    v.FillValues(e);
    ASSERT_EQ(v.m_values.m_values.size(), 3u);
    v.SetValue("high   ", 0);
    v.SetValue(std::string(40, 'g'), 1);
    v.m_commentText = "note";
    EXPECT_FALSE(v.OnOK());
    EXPECT_EQ(boxes_.Texts().back(), "There are descriptors with undefined value. Please enter the vaule(s).");
    v.SetValue("WT", 2);
    EXPECT_TRUE(v.OnOK());
    EXPECT_EQ(v.m_values.m_values[0]->GetText(), "high");
    EXPECT_EQ(v.m_values.m_values[1]->GetText(), std::string(30, 'g'));
    EXPECT_EQ(v.m_values.m_comments[0]->GetText(), "note");

    // The recording code's prompt copies what the dialog holds.
    SetModalDialogRunner([](QDialog&) {
        g_pEnterTrialDescrValuesDlg->SetValue("a", 0);
        g_pEnterTrialDescrValuesDlg->SetValue("b", 1);
        g_pEnterTrialDescrValuesDlg->SetValue("c", 2);
        return g_pEnterTrialDescrValuesDlg->OnOK() ? IDOK : IDCANCEL;
    });
    QVX_Trial entered;
    ASSERT_TRUE(RunSessionValuesPrompt("Enter Variable Values for Session 1 from File 1", e, entered));
    ASSERT_EQ(entered.m_values.size(), 3u);
    EXPECT_EQ(entered.m_values[2]->GetText(), "c");
}

}  // namespace
