// The main frame's command bars, menu arrangement, pane factory, pane-group removal, default
// layout and View commands on a real frame (X display), before its first activation.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QListWidget>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "norvui/modaldlg.h"
#include "gl_environment.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_cmdbars.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"

namespace {

// A pane with nothing but an id and a title, for tests that care only about which ids the frame
// keeps. It is created with new and handed to the frame; the tests never delete it.
class StubPane : public CNorvPane {
public:
    explicit StubPane(int id) : CNorvPane(id) {}
    std::string GetTitle() const override { return "Stub " + std::to_string(GetPaneId()); }
};

// Keeps the logger's coded lines.
class CodeLines : public NorvLogSubscriber {
public:
    // Listens from construction to destruction, so a test decides what is counted by where it
    // declares the object. The logger is given this object's address, which must stay the same
    // until the destructor has removed it.
    CodeLines() { TheNorvLog().AddSubscriber(this); }
    ~CodeLines() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char* file, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        // A null file or message is stored as empty text, because a std::string must not be built
        // from a null pointer.
        lines.push_back({file ? file : "", message ? message : ""});
    }
    // Counts the lines that contain the text, not its occurrences: a line with the text twice adds
    // one.
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& l : lines)
            n += l.second.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Each entry holds the source file first and the message second.
    std::vector<std::pair<std::string, std::string>> lines;
};

// Every test picks its edition by calling Make, so SetUp makes no frame. A test that needs several
// editions calls TearDown itself and then Make again.
class LayoutFrameTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    // May run twice for one test, once by hand and once by the framework; the second run finds no
    // frame and only repeats harmless resets. The frame goes first because it was made on top of
    // the application object.
    void TearDown() override
    {
        if (frame_) {
            norv::test::RunWatched("the main frame's close", [&] {
                // The close message is sent and its events are handled while the frame object
                // still exists; only then is it destroyed.
                frame_->SendMessage(WM_CLOSE);
                norv::test::Pump();
                frame_.reset();
            });
        }
        // This state is global and would otherwise carry one test's configuration into the next
        // frame.
        TheVideoConfig() = VideoConfigState{};
        // The global pointer is cleared before the object it points to is destroyed.
        SetVantorApp(nullptr);
        core_.reset();
    }

    // Builds the application for the edition and publishes it before the frame is constructed,
    // since the frame's resource id comes from it. A resource of zero or more replaces the
    // edition's own choice.
    void Make(const char* letters, int resource = -1)
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(letters).value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        frame_ = std::make_unique<CMainFrame>(resource < 0 ? core_->GetMainFrameResourceId() : resource);
        // Closing the frame must not save a layout, or one test's panes could show up in the next.
        frame_->SetSaveLayoutOnDestroy(false);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1200, 800);
    }

    // Counts only the entries that have a menu, hidden ones included, so an index stays valid
    // after a menu is hidden. Returns null past the last one.
    QMenu* Top(int index) const
    {
        int k = 0;
        for (QAction* a : frame_->GetMenuBar()->actions())
            if (a->menu() && k++ == index)
                return a->menu();
        return nullptr;
    }
    // The caption must match in full, with the ampersand and any tab and shortcut text, as in
    // "&Save Settings\tCtrl + S".
    static QAction* Entry(QMenu* menu, const std::string& caption)
    {
        for (QAction* a : menu->actions())
            if (a->text().toStdString() == caption)
                return a;
        return nullptr;
    }
    // False for a hidden entry and equally for one that is not there at all.
    static bool Visible(QMenu* menu, const std::string& caption)
    {
        QAction* a = Entry(menu, caption);
        return a && a->isVisible();
    }

    // Members are destroyed in reverse order, so the frame and the application go before the
    // prompts the application points to, and the user folders go last.
    norv::test::ScopedUserFolders users_;
    ui::CWinApp winApp_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(LayoutFrameTest, Menu128HasTheEntriesAndIdsOfItsResource)
{
    Make("BCL");
    ASSERT_EQ(frame_->GetResourceId(), 128);
    std::vector<std::string> tops;
    for (QAction* a : frame_->GetMenuBar()->actions())
        tops.push_back(a->text().toStdString());
    // The user's Tools menu follows PHT Tools.
    EXPECT_EQ(tops, (std::vector<std::string>{"&File", "&View", "&DVR", "T&racker", "&PHT Tools", "Tools", "&Window",
                                              "&Help", "&Shrink"}));
    QMenu* file = Top(0);
    ASSERT_TRUE(Entry(file, "&Save Settings\tCtrl + S"));
    EXPECT_EQ(ui::CFrameWnd::CommandIdOf(Entry(file, "Save Settings &As...\tCtrl + A")), 32774u);
    QMenu* view = Top(1);
    QAction* source3 = Entry(view, "Source &3");
    ASSERT_TRUE(source3 && source3->menu());
    std::vector<UINT> ids;
    for (QAction* a : source3->menu()->actions())
        ids.push_back(ui::CFrameWnd::CommandIdOf(a));
    // The comparison covers the order of the entries as well as their ids.
    EXPECT_EQ(ids, (std::vector<UINT>{922, 934, 916, 928, 1003, 940, 1022, 1052, 1044, 1045, 33051}));
    QAction* behavioural = Entry(view, "&Behavioral Source");
    ASSERT_TRUE(behavioural && behavioural->menu());
    // The behavioural popup starts with 903, the same Video pane that belongs to source 1, so both
    // menus lead to one pane.
    EXPECT_EQ(ui::CFrameWnd::CommandIdOf(behavioural->menu()->actions().front()), 903u);
    QAction* w560 = Entry(view, "Source 560nm");
    ASSERT_TRUE(w560 && w560->menu());
    EXPECT_EQ(ui::CFrameWnd::CommandIdOf(w560->menu()->actions().back()), 33490u);
    EXPECT_TRUE(Top(1)->isTearOffEnabled());
    EXPECT_TRUE(Top(4)->isTearOffEnabled());  // "PHT Tools" with three wavelengths

    // Toolbars: File, Tracker right of it, DVR; the base's Standard is gone.
    EXPECT_TRUE(frame_->FindToolBar("File"));
    EXPECT_TRUE(frame_->FindToolBar("Tracker"));
    EXPECT_TRUE(frame_->FindToolBar("DVR"));
    EXPECT_FALSE(frame_->FindToolBar("Standard"));
    ASSERT_TRUE(frame_->GetFileDataCombo());
    EXPECT_EQ(frame_->GetFileDataCombo()->count(), 2);
    ASSERT_TRUE(frame_->GetSessionModeCombo());
    // Index 2 is the third mode in the list.
    EXPECT_EQ(frame_->GetSessionModeCombo()->itemText(2).toStdString(), "Add New Sessions");
    // 160 pixels, or as wide as its longest entry needs, so that the chosen mode reads whole.
    EXPECT_EQ(frame_->GetSessionModeCombo()->width(), std::max(160, frame_->GetSessionModeCombo()->sizeHint().width()));
    EXPECT_GE(frame_->GetFileDataCombo()->width(), frame_->GetFileDataCombo()->sizeHint().width());
}

TEST_F(LayoutFrameTest, ThreeWavelengthViewMenuHidesTheNumberedSourcePopups)
{
    Make("BCL");
    // The arrangement is called directly, as these tests look at the frame before its first
    // activation.
    frame_->ArrangeViewMenu();
    QMenu* view = Top(1);
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(Visible(view, "Source &" + std::to_string(n))) << n;
    for (const char* caption : {"Source 465nm", "Source 410nm", "Source 560nm", "&Behavioral Source",
                                "&Global Configuration", "&Messages"})
        EXPECT_TRUE(Visible(view, caption)) << caption;
    // Cameras in the wavelength editions: no DVR source popups, no duplication, and the File
    // toolbar's session-mode combo and equipment button are hidden.
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    // The configuration has to be set before this call, which reads it to decide about the DVR
    // popups and the toolbar.
    frame_->ArrangeMenusByEdition();
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(Visible(Top(2), "Source &" + std::to_string(n))) << n;
    EXPECT_FALSE(Visible(Top(0), "Duplicate All Settings from"));
    QToolBar* file = frame_->FindToolBar("File");
    for (QAction* a : file->actions()) {
        // A widget in a toolbar is shown and hidden through the action that wraps it, so the combo
        // is looked up by its action and the action's visibility is checked.
        if (file->widgetForAction(a) == frame_->GetSessionModeCombo() ||
            ui::CFrameWnd::CommandIdOf(a) == ID_EXTERNAL_EQUIPMENT) {
            EXPECT_FALSE(a->isVisible());
        }
        // A control case: this button stays, so the hiding does not take the whole toolbar with
        // it.
        if (ui::CFrameWnd::CommandIdOf(a) == 32775) {
            EXPECT_TRUE(a->isVisible());
        }
    }
}

TEST_F(LayoutFrameTest, TwoWavelengthViewMenuHidesThe560nmPopup)
{
    Make("BCM");
    frame_->ArrangeViewMenu();
    EXPECT_FALSE(Visible(Top(1), "Source 560nm"));
    EXPECT_TRUE(Visible(Top(1), "Source 410nm"));
}

// The numbered source popups remain here, unlike in the three-wavelength edition, where the
// wavelength popups replace them.
TEST_F(LayoutFrameTest, TriggerBoxViewMenuHasNoWavelengthPopups)
{
    Make("BCK");
    frame_->ArrangeViewMenu();
    for (const char* caption : {"Source 465nm", "Source 410nm", "Source 560nm"})
        EXPECT_FALSE(Visible(Top(1), caption)) << caption;
    EXPECT_TRUE(Visible(Top(1), "Source &1"));
}

TEST_F(LayoutFrameTest, FiveSourcesShowFivePopupsAndDorJHidesEveryDvrPopup)
{
    struct Case {
        const char* letters;
        // Holds the expected state of the DVR popups for sources 1 to 8; the View popups depend
        // only on the count of 5 and need no column.
        bool dvrShown[8];
    } cases[] = {
        {"BCF", {true, true, true, true, true, false, false, false}},
        {"BCDF", {false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        Make(c.letters);
        // Count and configuration are both set before the menus are arranged. With five sources,
        // popups 1 to 5 are expected in the View menu and 6 to 8 are not.
        frame_->GetVideoState().sourceCount = 5;
        TheVideoConfig().configuration = VideoConfiguration::Files;
        frame_->ArrangeMenusByEdition();
        for (int n = 1; n <= 8; ++n) {
            const std::string caption = "Source &" + std::to_string(n);
            EXPECT_EQ(Visible(Top(1), caption), n <= 5) << c.letters << " " << caption;
            EXPECT_EQ(Visible(Top(2), caption), c.dvrShown[n - 1]) << c.letters << " " << caption;
        }
        // Closes this edition's frame so that the next Make starts from a clean state.
        TearDown();
    }
}

TEST_F(LayoutFrameTest, EditionWithoutTrackingHasNoTrackerToolbar)
{
    Make("F");
    ASSERT_EQ(frame_->GetResourceId(), 200);
    EXPECT_FALSE(frame_->FindToolBar("Tracker"));
    QMainWindow* w = frame_->GetMainWindow();
    // With no Tracker toolbar to place between them, the DVR toolbar shares the area of the File
    // toolbar.
    EXPECT_EQ(w->toolBarArea(frame_->FindToolBar("DVR")), w->toolBarArea(frame_->FindToolBar("File")));
    EXPECT_FALSE(Top(3)->isTearOffEnabled());
    frame_->HideTrackerMenu();
    // Hiding the menu does not shift the indices, so Top(3) is still the same menu.
    EXPECT_FALSE(Top(3)->menuAction()->isVisible());
    // Menu 200: "Duplicate All Settings from" is under "&Tools", which the hiding leaves alone.
    frame_->HideDuplicateSettingsMenu();
    QMenu* tools = Top(5);
    // Confirms that index 5 is the intended menu before its entries are judged.
    ASSERT_EQ(tools->title().toStdString(), "&Tools");
    EXPECT_TRUE(Visible(tools, "Duplicate All Settings from"));
    QMenu* source1 = Entry(Top(1), "Source &1")->menu();
    EXPECT_EQ(source1->actions().size(), 3);
}

TEST_F(LayoutFrameTest, Menu201SourcePopupsHaveTrackingAndScene)
{
    Make("B");
    ASSERT_EQ(frame_->GetResourceId(), 201);
    std::vector<std::string> texts;
    for (QAction* a : Entry(Top(1), "Source &2")->menu()->actions())
        texts.push_back(a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"&Video", "&Source", "&Tracking", "Sce&ne", "All &Windows"}));
}

TEST_F(LayoutFrameTest, ExperimentAndAnalysisEntriesFollowTheEdition)
{
    Make("BC");
    frame_->UpdateExperimentMenus();
    frame_->UpdateAnalysisParametersMenu();
    EXPECT_FALSE(Visible(Top(1), "E&xperiments"));
    EXPECT_FALSE(Visible(Top(1), "&Sessions"));
    EXPECT_FALSE(Visible(Top(1), "&Analysis Parameters"));
    TearDown();
    Make("BCI");
    frame_->UpdateExperimentMenus();
    frame_->UpdateAnalysisParametersMenu();
    EXPECT_TRUE(Visible(Top(1), "E&xperiments"));
    EXPECT_TRUE(Visible(Top(1), "&Analysis Parameters"));
}

TEST_F(LayoutFrameTest, VideoSourceComboListsTheAllowedConfigurations)
{
    Make("BCF");
    MainFrameVideoState& v = frame_->GetVideoState();
    // Nothing to choose from: the one entry names the configuration that runs.
    v.allowed.clear();
    // With an empty list of choices the combo must still show one entry, and its text has to
    // follow the configuration in force, including the case of none.
    for (VideoConfiguration c : {VideoConfiguration::Files, VideoConfiguration::Cameras, VideoConfiguration::None}) {
        TheVideoConfig().configuration = c;
        frame_->FillVideoSourceCombo();
        ASSERT_EQ(frame_->GetVideoSourceCombo()->count(), 1);
        EXPECT_EQ(frame_->GetVideoSourceCombo()->currentText().toStdString(), c == VideoConfiguration::Files ? "Files"
                                                                              : c == VideoConfiguration::Cameras
                                                                                  ? "Cameras"
                                                                                  : "No Video Config");
    }
    // None is a permitted value but gives no entry. Three allowed values therefore make two
    // entries, and Files, third in the list, is found at index 1.
    v.allowed = {VideoConfiguration::Cameras, VideoConfiguration::None, VideoConfiguration::Files};
    frame_->FillVideoSourceCombo();
    ASSERT_EQ(frame_->GetVideoSourceCombo()->count(), 2);
    EXPECT_EQ(frame_->GetVideoSourceCombo()->itemText(1).toStdString(), "Files");
}

TEST_F(LayoutFrameTest, FactoryKnowsOnlyTheRegistryIds)
{
    Make("BCL");
    for (int id : {0, 33250, 46901, 46902})
        EXPECT_EQ(frame_->MakePane(id), nullptr) << id;
    // The factory hands the new pane to the caller. It is never docked here, so the unique_ptr is
    // what deletes it.
    std::unique_ptr<CNorvPane> messages(frame_->MakePane(46063));
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->GetPaneId(), 46063);
    std::unique_ptr<CNorvPane> video(frame_->MakePane(927));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetPaneId(), 927);
    // Before any source exists the track panes get a 640 x 480 frame.
    const TrackPaneGeometry g = GetTrackPaneGeometry();
    // 640 times 480 pixels at 4 bytes each make 1228800 bytes.
    EXPECT_EQ(g.bufferSize, 1228800);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
}

TEST_F(LayoutFrameTest, ApplyDockingLayoutRemovesThe3DPanesOfPhotometryEditions)
{
    for (const char* letters : {"BCL", "BCFG"}) {
        Make(letters);
        for (int id : {33242, 33244, 905, 1020})
            frame_->AddDockingPane(new StubPane(id), 1);
        frame_->ApplyDockingLayout();
        // Only BCFG offers the group that 33242 and 33244 belong to. The other two stubs belong to
        // a kept group or to none and must survive in both editions.
        const bool kept = std::strcmp(letters, "BCFG") == 0;
        EXPECT_EQ(frame_->FindPane(33242) != nullptr, kept) << letters;
        EXPECT_EQ(frame_->FindPane(33244) != nullptr, kept) << letters;
        EXPECT_TRUE(frame_->FindPane(905)) << letters;
        EXPECT_TRUE(frame_->FindPane(1020)) << letters;
        TearDown();
    }
    // The Source pane of source 1 is registered (the test other parts call without a frame).
    Make("BCF");
    // The frame may already have these panes, so they are removed first; otherwise the checks
    // below would not start from an unregistered state.
    for (int id : {907, 908})
        if (CNorvPane* p = frame_->FindPane(id))
            frame_->RemovePane(p);
    EXPECT_FALSE(IsSourcePaneRegistered(0));
    frame_->AddDockingPane(new StubPane(907), 1);
    // The argument is a zero-based source index: pane 907 answers for index 0, while index 1 would
    // need 908.
    EXPECT_TRUE(IsSourcePaneRegistered(0));
    EXPECT_FALSE(IsSourcePaneRegistered(1));
    // The index after the last of the eight sources must give a plain false.
    EXPECT_FALSE(IsSourcePaneRegistered(8));
    TearDown();
    // No group offered: every group pane goes, the others stay.
    Make("BC");
    // The first eight ids belong to groups and the last two, 907 and 1020, to none, which is what
    // separates the two checks after the call.
    for (int id : {913, 915, 33249, 33260, 901, 905, 909, 911, 907, 1020})
        frame_->AddDockingPane(new StubPane(id), 1);
    frame_->ApplyDockingLayout();
    for (int id : {913, 915, 33249, 33260, 901, 905, 909, 911})
        EXPECT_FALSE(frame_->FindPane(id)) << id;
    EXPECT_TRUE(frame_->FindPane(907));
    EXPECT_TRUE(frame_->FindPane(1020));
}

TEST_F(LayoutFrameTest, DefaultLayoutOfOneFileSourceFreesTheHeldWidths)
{
    Make("BCFG");
    TheVideoConfig().configuration = VideoConfiguration::Files;
    // Files run with every view on by default, so all are cleared and one is set again to reach
    // the single-source layout.
    TheVideoConfig().fileOn = {};
    TheVideoConfig().fileOn[0] = true;
    frame_->ResetLayout();
    CNorvPane* messages = frame_->FindPane(46063);
    ASSERT_TRUE(messages);
    ASSERT_TRUE(frame_->FindPane(903));
    QDockWidget* dock = messages->GetDockingPane()->GetDockWidget();
    // Held at its width until the frame was laid out at the size it is shown at, then free
    // (its minimum width is then only the room of its title).
    EXPECT_EQ(dock->maximumWidth(), 400);
    frame_->GetMainWindow()->show();
    // The release happens while events are handled after the window is shown, so it has to be
    // waited for and cannot be read at once.
    ASSERT_TRUE(norv::test::WaitUntil([&] { return dock->maximumWidth() == 32767; }, 10));
    EXPECT_EQ(dock->maximumSize(), QSize(32767, 32767));
    EXPECT_LT(dock->minimumWidth(), 400);
    EXPECT_EQ(dock->minimumHeight(), 0);
    EXPECT_EQ(frame_->GetMainWindow()->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    // A second build reuses the registered panes instead of making them twice.
    frame_->CreateBehaviorSourceLayout(0);
    int videos = 0;
    for (CNorvPane* p : frame_->GetPanes())
        videos += p->GetPaneId() == 903 ? 1 : 0;
    EXPECT_EQ(videos, 1);
}

TEST_F(LayoutFrameTest, ViewCommandPresentsOnceLogsTwiceAndChecksItsItem)
{
    Make("BCFG");
    TheVideoConfig().configuration = VideoConfiguration::Files;
    TheVideoConfig().fileOn = {};
    TheVideoConfig().fileOn[0] = true;
    frame_->ResetLayout();
    ASSERT_TRUE(frame_->FindPane(903));
    // The layout was built for source 1 alone, so the first command has to create this pane and
    // the second finds it already there.
    ASSERT_FALSE(frame_->FindPane(904));
    // Declared after the layout is built, so lines logged by the build do not enter the counts.
    CodeLines log;
    frame_->ExecuteCommand(904);
    CNorvPane* pane = frame_->FindPane(904);
    ASSERT_TRUE(pane);
    frame_->ExecuteCommand(904);
    // The same address means the pane was presented again and not replaced by a new one.
    EXPECT_EQ(frame_->FindPane(904), pane);
    int count = 0;
    for (CNorvPane* p : frame_->GetPanes())
        count += p->GetPaneId() == 904 ? 1 : 0;
    EXPECT_EQ(count, 1);
    // Each command logs its line, even when the pane was already open.
    EXPECT_EQ(log.Count("Video view for source 2 presented"), 2);
    for (const auto& l : log.lines)
        if (l.second == "Video view for source 2 presented") {
            EXPECT_NE(l.first.find("qvxviewsupd"), std::string::npos);
        }

    ui::CCmdUI update(904);
    ASSERT_TRUE(frame_->OnCmdMsg(904, ui::CmdCode::Update, &update));
    // The fields start unset and are filled in by the frame's handler, so a true here is an answer
    // and not a default.
    EXPECT_EQ(update.visible, true);
    EXPECT_EQ(update.checked, true);
    // "All Windows" and source 8's items beyond the configured count are hidden.
    frame_->GetVideoState().sourceCount = 3;
    ui::CCmdUI all(33050);
    ASSERT_TRUE(frame_->OnCmdMsg(33050, ui::CmdCode::Update, &all));
    EXPECT_EQ(all.visible, false);
    ui::CCmdUI eighth(927);
    ASSERT_TRUE(frame_->OnCmdMsg(927, ui::CmdCode::Update, &eighth));
    EXPECT_EQ(eighth.visible, false);
}

TEST_F(LayoutFrameTest, WavelengthCommandsLogTheirTextsAndThe560nmOnesDoNothingWithTwoWavelengths)
{
    Make("BCL");
    {
        // The inner scope ends this subscription before the frame is closed, so the closing is not
        // recorded.
        CodeLines log;
        frame_->ExecuteCommand(33465);  // "&Events" of the 465 nm source (source 2)
        frame_->ExecuteCommand(33482);  // "Video" of the 560 nm source
        frame_->ExecuteCommand(33488);  // 560 nm raw graph
        // Count searches for the exact text, so the strings here must keep the very spelling the
        // frame logs.
        EXPECT_EQ(log.Count("Events properties for 465nm LED source 2 presented"), 1);
        EXPECT_EQ(log.Count("Video view for 5600nm LED source presented"), 1);
        EXPECT_EQ(log.Count("View with raw phtotometry signal and computed baseline for 560nm LED presented"), 1);
        EXPECT_TRUE(frame_->FindPane(1044));
        EXPECT_TRUE(frame_->FindPane(922));  // the 560 nm source is source 3
    }
    TearDown();
    Make("BCM");
    CodeLines log;
    // The number of panes is taken before the commands because the frame may already have some of
    // its own.
    const std::size_t panes = frame_->GetPanes().size();
    // Covers all nine commands of the 560 nm popup, from its video at 33482 to its last entry at
    // 33490. None of them may log a line or add a pane.
    for (UINT id = 33482; id <= 33490; ++id)
        frame_->ExecuteCommand(id);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(frame_->GetPanes().size(), panes);
}

// The single View commands through the frame: each presentation logs its line, and the
// update follows the run state (Global Configuration of a photometry edition waits while armed).
TEST_F(LayoutFrameTest, SingleViewCommandsLogThePresentationAndGreyOutWhileArmed)
{
    Make("BCL");
    {
        CodeLines log;
        frame_->ExecuteCommand(914);
        frame_->ExecuteCommand(46063);
        frame_->ExecuteCommand(33242);
        EXPECT_EQ(log.Count("Video properties view presented"), 1);
        EXPECT_EQ(log.Count("Messages view presented"), 1);
        // The command is sent like the others, but this edition does not offer the 3D group and so
        // nothing is presented.
        EXPECT_EQ(log.Count("View with 3D calibration settings presented"), 0) << "not in a photometry edition";
        EXPECT_TRUE(frame_->FindPane(914));
        EXPECT_TRUE(frame_->FindPane(46063));
    }
    CTrackModeController* run = GetTrackModeController();
    ASSERT_NE(run, nullptr);
    ui::CCmdUI idle(914);
    ASSERT_TRUE(frame_->OnCmdMsg(914, ui::CmdCode::Update, &idle));
    EXPECT_EQ(idle.enabled, true);
    EXPECT_EQ(idle.checked, true);
    run->SetArmed(true);
    // Each query uses a new object, so no answer from the idle state is left in it.
    ui::CCmdUI armed(914);
    ASSERT_TRUE(frame_->OnCmdMsg(914, ui::CmdCode::Update, &armed));
    EXPECT_EQ(armed.enabled, false);
    ui::CCmdUI experiments(1010);
    ASSERT_TRUE(frame_->OnCmdMsg(1010, ui::CmdCode::Update, &experiments));
    // The check is for "not false" because the value is optional: a handler that leaves it unset
    // does not disable the entry either.
    EXPECT_NE(experiments.enabled, false) << "R1 holds while armed";
    // The run state is put back so that the frame closes while idle.
    run->SetArmed(false);
}

TEST(CustomizeSheet, CategoriesLoseTheCommandsTheEditionDoesNotUse)
{
    // Returns a pointer into the list it is given, or null when no category has the name. The list
    // must outlive the pointer, so the results are kept in named variables.
    auto find = [](const std::vector<CustomizeCategory>& list, const std::string& name) -> const CustomizeCategory* {
        for (const CustomizeCategory& c : list)
            if (c.name == name)
                return &c;
        return nullptr;
    };
    std::array<bool, 8> photometry{};
    // The array is zero-based: element 1 marks source 2 as the photometry source.
    photometry[1] = true;
    const auto three = CustomizeCategories(128, CVantorEdition::Parse("BCL").value(), photometry);
    const CustomizeCategory* source2 = find(three, "Source 2");
    ASSERT_TRUE(source2);
    // A photometry source loses these three commands and keeps its video, source, scene and events
    // ones below.
    for (UINT id : {1021u, 912u, 902u})
        EXPECT_FALSE(source2->Has(id)) << id;
    for (UINT id : {904u, 908u, 906u, 910u})
        EXPECT_TRUE(source2->Has(id)) << id;
    const CustomizeCategory* source1 = find(three, "Source 1");
    ASSERT_TRUE(source1);
    // Source 1 is not marked as photometry, so it loses 1020 but keeps 911, the reverse of what
    // happens to source 2.
    EXPECT_FALSE(source1->Has(1020));
    EXPECT_TRUE(source1->Has(911));
    EXPECT_TRUE(source1->Has(33147));  // the DVR popup "Source &1" shares the category
    EXPECT_TRUE(find(three, "View")->Has(1010));
    // Makes sure the three fixed categories at the end can be indexed from the back.
    ASSERT_GE(three.size(), 3u);
    EXPECT_EQ(three[three.size() - 3].name, "All Commands");
    EXPECT_EQ(three[three.size() - 2].name, "Built-in Menus");
    EXPECT_EQ(three.back().name, "New Menu");
    EXPECT_TRUE(three[three.size() - 3].Has(33490));

    // An edition without experiments loses their commands from the View category, while source 3
    // keeps 1022 because no wavelength role applies.
    const auto plain = CustomizeCategories(128, CVantorEdition::Parse("BCF").value(), {});
    const CustomizeCategory* view = find(plain, "View");
    ASSERT_TRUE(view);
    for (UINT id : {1010u, 1011u, 1015u, 1016u})
        EXPECT_FALSE(view->Has(id)) << id;
    EXPECT_TRUE(view->Has(914));
    EXPECT_TRUE(find(plain, "Source 3")->Has(1022));

    const auto r201 = CustomizeCategories(201, CVantorEdition::Parse("B").value(), {});
    EXPECT_TRUE(find(r201, "View")->Has(33242));
    EXPECT_TRUE(find(r201, "Source 1")->Has(901));
    EXPECT_TRUE(find(r201, "Tools"));
}

TEST_F(LayoutFrameTest, CustomizeCommandOpensTheSheetWithItsPages)
{
    Make("BCF");
    std::vector<std::string> pages;
    // Stays at -1 if the list is never found, which fails the last check instead of passing as an
    // empty list.
    int commandsInFirstCategory = -1;
    // The runner receives the sheet in place of the usual modal loop, so the test can inspect it
    // without a user. The value it returns is the result of the dialog.
    SetModalDialogRunner([&](QDialog& dialog) {
        if (auto* tabs = dialog.findChild<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i)
                pages.push_back(tabs->tabText(i).toStdString());
            if (auto* commands = tabs->widget(0)->findChild<QListWidget*>("commands"))
                commandsInFirstCategory = commands->count();
        }
        return IDCANCEL;
    });
    frame_->ExecuteCommand(ID_NORV_CUSTOMIZE_FRAME);
    // The runner refers to local variables of this test and has to be removed before they go out
    // of scope.
    SetModalDialogRunner({});
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(pages[0], "Commands");
    EXPECT_EQ(pages[1], "Keyboard");
    // The commands page opens on its first category, so the list already has entries without a
    // selection being made.
    EXPECT_GT(commandsInFirstCategory, 5);  // "File"
}

TEST_F(LayoutFrameTest, KeyboardPageAssignsAndRemovesTheKeysOfTheSelectedCommand)
{
    Make("BCF");
    // Stays 0 if the sheet lacks one of the expected controls, and the assertion after the call
    // then reports it.
    UINT chosen = 0;
    QKeySequence shown;
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* tabs = dialog.findChild<QTabWidget*>();
        QWidget* page = tabs ? tabs->widget(1) : nullptr;
        if (!page)
            return IDCANCEL;
        auto* commands = page->findChild<QListWidget*>("commands");
        auto* keys = page->findChild<QKeySequenceEdit*>("new-keys");
        auto* assign = page->findChild<QPushButton*>("assign");
        if (!commands || !keys || !assign || commands->count() == 0)
            return IDCANCEL;
        commands->setCurrentRow(0);
        // The list item carries the command id as its user data; the visible text is not needed to
        // identify the command.
        chosen = commands->currentItem()->data(Qt::UserRole).toUInt();
        keys->setKeySequence(QKeySequence("Ctrl+Alt+K"));
        assign->click();
        // The label shows the keys in the platform's own notation, so it is parsed with the same
        // format before comparing.
        shown = QKeySequence::fromString(page->findChild<QLabel*>("current-keys")->text(), QKeySequence::NativeText);
        return IDCANCEL;
    });
    frame_->ExecuteCommand(ID_NORV_CUSTOMIZE_FRAME);
    SetModalDialogRunner({});
    ASSERT_NE(chosen, 0u);
    // The sheet was left with Cancel, yet the shortcut is in place: Assign takes effect at the
    // click and does not wait for the sheet to be accepted.
    EXPECT_EQ(frame_->GetCommandShortcut(chosen), QKeySequence("Ctrl+Alt+K"));
    EXPECT_EQ(shown, QKeySequence("Ctrl+Alt+K"));
    SetModalDialogRunner([&](QDialog& dialog) {
        QWidget* page = dialog.findChild<QTabWidget*>()->widget(1);
        // The sheet opens anew, and row 0 is again the command that was given the keys, so Remove
        // acts on the same one.
        page->findChild<QListWidget*>("commands")->setCurrentRow(0);
        page->findChild<QPushButton*>("remove")->click();
        return IDCANCEL;
    });
    frame_->ExecuteCommand(ID_NORV_CUSTOMIZE_FRAME);
    SetModalDialogRunner({});
    EXPECT_TRUE(frame_->GetCommandShortcut(chosen).isEmpty());
}

TEST_F(LayoutFrameTest, FirstActivationHidesTheTrackerMenuOfWavelengthEditionsWithActiveSources)
{
    Make("BCL");
    // The frame arranged its menus when it was made; without a rig the Files configuration
    // runs with every file view on.
    ASSERT_GT(TheVideoConfig().GetActiveSourceCount(), 0);
    EXPECT_FALSE(Top(3)->menuAction()->isVisible());
    // The main window has not been shown, so plain isVisible would be false in any case.
    // isVisibleTo asks whether the toolbar would appear together with its window.
    EXPECT_FALSE(frame_->FindToolBar("Tracker")->isVisibleTo(frame_->GetMainWindow()));
    TearDown();
    Make("BCFG");
    // The contrast: an edition without wavelengths keeps the menu although its file sources are
    // active too.
    EXPECT_TRUE(Top(3)->menuAction()->isVisible());
}

} // namespace
