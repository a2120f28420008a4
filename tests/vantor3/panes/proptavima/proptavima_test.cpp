// The 3D Properties pane through its grid in a 3D edition: the items built for the engines and
// the video configuration, the refresh and the enabling around runs, the calibration controls
// (pattern, camera sides, Start/Stop, load and save of calibration files) and the reconstruction
// and connection controls (options, refusals, adding, removing, naming, colouring, markers).
#include "support/fake_calibrationhost.h"
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/fake_reconstructionhost.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/packedid.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "support/fake_panehost.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptavima/proppanetavima.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"
#include "vantor3/shell/shellres.h"

namespace {

using namespace tavima;

// The main frame as the pane sees it: records the calls and can start a run.
class FakeHost : public FakePaneHost {
public:
    // Counts the request, then plays the frame's decision: with startRuns set the engine is marked
    // as running, without it the engine stays idle. The pane tests tell an accepted start from a
    // refused one by that flag.
    void Start3DCalibration() override
    {
        ++starts;
        // Some tests set g_pTavima to null, so the engine is checked before it is touched, here
        // and in the stop call.
        if (startRuns && g_pTavima)
            g_pTavima->SetCalibrationRunning(true);
    }
    // Clears the running flag whatever startRuns says, so a run begun by a test through the engine
    // could be stopped this way as well.
    void Stop3DCalibration() override
    {
        ++stops;
        if (g_pTavima)
            g_pTavima->SetCalibrationRunning(false);
    }
    // Keeps the last pointer it was given. The tests expect the pane's window after opening and
    // null after closing, so a pane that failed to unregister would leave a stale pointer here.
    void Set3DPropertiesWindow(CPropWndTavima* wnd) override { registered = wnd; }
    std::string GetDataRootFolder() override { return root; }
    bool AreAllFileSourcesOpen() override { return filesOpen; }
    void SeekFileSources() override { ++seeks; }
    // Codes are appended without a separator, so comparing captured with a single code also proves
    // that no second code was logged.
    void PrintCaptureLog(const char* code, const char*) override { captured += code; }
    void MessageBeep() override { ++beeps; }

    int starts = 0, stops = 0, seeks = 0, beeps = 0;
    // Set to false to model a frame that refuses the run: the call is still counted, but the
    // engine never starts running.
    bool startRuns = true;
    bool filesOpen = false;
    std::string root;
    std::string captured;
    CPropWndTavima* registered = nullptr;
};

// Stands in for the 3D view and records what the pane pushes to it. Open() hands it to the pane's
// window, and since open is true, the pane treats it as a view worth redrawing.
class FakeView : public ITavima3DView {
public:
    bool IsOpen() const override { return open; }
    void SetDataReady(bool ready) override { dataReady = ready; }
    void RebuildScene() override { ++rebuilds; }
    void SetPointRadius(float r) override { radius = r; }
    void SetConnectionWidth(float w) override { width = w; }
    void Redraw() override { ++redraws; }
    bool open = true;
    // Starts as true so that a call with false leaves a trace. A cancelled load must leave it
    // true, while a finished reconstruction is expected to turn it false.
    bool dataReady = true;
    int rebuilds = 0, redraws = 0;
    float radius = 0, width = 0;
};

// The recorded files as the reconstruction sees them: every file view usable, no frames.
class FakeRecordedFiles : public FakeReconstructionHost {
public:
    int GetTrackingMode() const override { return 3; }
    // Every index is usable, so a refusal to reconstruct in these tests has to come from another
    // condition: files not open, no calibration or too little tracking data.
    bool IsFileViewUsable(int) const override { return true; }
    int GetFirstOpenFileSource() const override { return 0; }
};

// Counts the log entries whose message contains a given text. It subscribes in the constructor and
// unsubscribes in the destructor, so it must be created before the action whose entries are to be
// counted, and it stops listening at the end of its scope.
class LineCounter : public NorvLogSubscriber {
public:
    explicit LineCounter(const char* text) : text_(text) { TheNorvLog().AddSubscriber(this); }
    ~LineCounter() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        if (message && std::strstr(message, text_))
            ++count;
    }
    // Atomic, so an entry delivered on another thread is counted without a data race against the
    // test that reads it.
    std::atomic<int> count{0};

private:
    // The pointer is kept and the text is not copied, so the text must outlive the counter. A
    // string literal does.
    const char* text_;
};

class TavimaPaneTest : public ::testing::Test {
protected:
    // The default edition has the 3D features. A test that needs another edition calls TearDown()
    // and then Prepare() itself, since by then this setup has already run.
    void SetUp() override { Prepare("BCGK"); }

    // Builds everything the pane looks up when it opens. The global engine pointers are published
    // near the end, after the engine and the reconstruction have been connected to their host, to
    // the configuration and to each other. Tests change config or the engine after this and before
    // Open() when the first build of the grid must already see the change.
    void Prepare(const char* edition)
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(edition).value());
        SetVantorApp(core_.get());
        winApp_ = std::make_unique<ui::CWinApp>("Pane Test");
        winApp_->SetPrompts(&prompts);
        SetPaneHost(&host);
        config.configuration = VideoConfiguration::Cameras;
        // Cameras 0 and 2 are on, with a gap between them. Rows are numbered by camera index and
        // not by position, so the expected rows are "Camera 1" and "Camera 3", and none for index
        // 1.
        config.cameraOn = {true, false, true, false, false, false, false, false};
        config.fileOn = {true, true, false, false, false, false, false, false};
        engine = std::make_unique<CTavima>(640, 480, 50);
        engine->SetHost(&calibrationHost);
        // Engine and reconstruction get the address of the same config, so a test can edit it in
        // place, also after Open(), and the next refresh or rebuild works from the new values.
        engine->SetVideoConfig(&config);
        metr = std::make_unique<CMetr3D>();
        metr->SetVideoConfig(&config);
        engine->SetReconstruction(metr.get());
        g_pTavima = engine.get();
        g_pMetr3D = metr.get();
        // The drawing settings are a global that outlives the fixture. Without this reset, a
        // radius or a switch set by one test would carry over into the next.
        g_VisualizStruct3D = QVX_VisualizStruct3D();
    }

    // Takes things down in dependency order. The pane goes first, while the engine, the host and
    // the application it works with still exist. The globals are set to null before the objects
    // behind them are freed. Running it twice is harmless, because resetting an empty pointer does
    // nothing, and the test of the edition without 3D relies on that.
    void TearDown() override
    {
        pane_.reset();
        parent_.reset();
        g_pTavima = nullptr;
        g_pMetr3D = nullptr;
        metr.reset();
        engine.reset();
        // The host is a member of the fixture and dies with it, so the shared default is put back
        // before the global could point to a destroyed object.
        SetPaneHost(&DefaultFakePaneHost());
        winApp_.reset();
        SetVantorApp(nullptr);
        core_.reset();
    }

    // Makes the pane's window as the main frame does and shows it, painted.
    CPropWndTavima& Open()
    {
        parent_ = std::make_unique<QWidget>();
        parent_->resize(420, 1400);
        pane_ = std::make_unique<CPropPaneTavima>(CPropPaneTavima::kPaneId);
        QWidget* client = pane_->CreateClient(parent_.get());
        client->setGeometry(0, 0, 420, 1400);
        parent_->show();
        CPropWndTavima& wnd = pane_->GetWnd();
        // The view can be attached only now, because the window is reached through the pane. Calls
        // to the view are therefore counted from here on, and tests that need an exact number of
        // redraws set the counter to zero first.
        wnd.Set3DView(&view);
        Paint();
        return wnd;
    }
    CPropWndTavima& Wnd() { return pane_->GetWnd(); }
    // Destroys only the pane; the engine, host and parent widget stay, so their state can be
    // checked afterwards. Wnd() and the row helpers go through the pane and must not be used after
    // this.
    void ClosePane() { pane_.reset(); }
    // Draws the grid at once instead of waiting for paint events. Tests need this before they read
    // a swatch rectangle or press an in-place button, both of which depend on where the rows were
    // laid out.
    void Paint()
    {
        QApplication::processEvents();
        Wnd().GetGrid().RedrawNow();
        Wnd().GetGrid().RedrawNow();
    }
    // Finds a row by its packed id: number names the kind of row and index tells the camera or
    // connection, counted from 0. Rows can be removed and rebuilt, so tests look them up again
    // after such a step instead of keeping the pointer. The result is null when there is no such
    // row.
    ui::CPropertyGridItem* Item(std::uint32_t number, std::uint32_t index = 0)
    {
        return Wnd().FindItem(MakePackedId16x16(index, number));
    }
    template <class T>
    T* ItemAs(std::uint32_t number, std::uint32_t index = 0)
    {
        // Gives null both for a missing row and for a row of another type, since a dynamic_cast of
        // a null pointer is null.
        return dynamic_cast<T*>(Item(number, index));
    }
    // Reads the row's own hidden flag, so a row under a hidden parent can still count as shown. A
    // missing row counts as not shown, so a negative check passes for it too; where the row has to
    // exist, test that separately.
    bool Shown(std::uint32_t number, std::uint32_t index = 0)
    {
        ui::CPropertyGridItem* item = Item(number, index);
        return item && !item->IsHidden();
    }
    // As with Shown(), a missing row gives false, so a negative check alone does not prove that
    // the row exists and is locked.
    bool Editable(std::uint32_t number, std::uint32_t index = 0)
    {
        ui::CPropertyGridItem* item = Item(number, index);
        return item && !item->GetReadOnly();
    }
    // A push button's press: its swatch clicked.
    void Press(std::uint32_t number)
    {
        auto* button = ItemAs<shell::CQVXCustomColorCheckBoxItem>(number);
        // A fatal assertion leaves only this helper, not the test that called it. The test goes
        // on, and later failures in it may just be a consequence of this one. The same holds for
        // the other helpers below.
        ASSERT_NE(button, nullptr);
        // Two steps make one press: the swatch is marked as clicked, then the row reports a change
        // with its value as it was. The click mark is what carries the press, since the value
        // itself does not change.
        button->SetColorClicked(true);
        button->OnValueChanged(button->GetValue());
    }
    // An in-place button of a button row, clicked as the user does.
    void Click(std::uint32_t number, int button)
    {
        auto* row = ItemAs<shell::CQVXCustom3ButtonBoxItem>(number);
        ASSERT_NE(row, nullptr);
        // The row is selected and painted before its button is pressed, as a user would reach it.
        // This moves the grid's selection to the button row, so an action that works on a
        // previously selected row must have remembered that choice. Buttons are counted from 1:
        // for connections, 1 adds and 2 removes.
        row->Select();
        Paint();
        ASSERT_TRUE(row->GetButton(button)->Click()) << number;
    }
    void Choose(std::uint32_t number, const std::string& text, std::uint32_t index = 0)
    {
        ASSERT_TRUE(Wnd().GetGrid().ChooseConstraint(Item(number, index), text)) << number << " " << text;
    }
    void Check(std::uint32_t number, bool on)
    {
        auto* box = ItemAs<shell::CQVXCustomCheckBoxItem>(number);
        ASSERT_NE(box, nullptr);
        // Setting the check is enough to reach the engine, without a separate change report as in
        // Press().
        box->SetCheck(on);
    }
    // Gives views 0 to 2 placeholder data of the right shape: an identity camera matrix, zero
    // distortion, and zero poses and errors sized by PoseRowCount(). That covers the sources that
    // are on by default, and it is enough to save a file and load it back. The flag is set last,
    // once the data is there.
    void MakeCalibrated()
    {
        for (int v : {0, 1, 2}) {
            const auto k = static_cast<std::size_t>(v);
            engine->cameraMatrix[k] = cv::Mat::eye(3, 3, CV_64F);
            engine->distortion[k] = cv::Mat::zeros(1, 4, CV_64F);
            engine->poseRows[k] = cv::Mat::zeros(engine->PoseRowCount(v), 6, CV_64F);
            engine->errorRow[k] = cv::Mat::zeros(1, engine->PoseRowCount(v), CV_64F);
        }
        engine->SetCalibrated(true);
    }

    norv::test::ScopedUserFolders folders_;
    ui::ScriptedPrompts prompts{"Pane Test"};
    FakeHost host;
    FakeView view;
    // Declared before the engine and the reconstruction, which hold its address. Members are
    // destroyed in reverse order, so it outlives both.
    VideoConfigState config;
    FakeCalibrationHost calibrationHost;  // before the engine: destroyed after it
    std::unique_ptr<CTavima> engine;
    std::unique_ptr<CMetr3D> metr;

private:
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<ui::CWinApp> winApp_;
    std::unique_ptr<QWidget> parent_;
    std::unique_ptr<CPropPaneTavima> pane_;
};

// ---- items ------------------------------------------------------------------------------------

TEST_F(TavimaPaneTest, builds_both_categories_with_camera_sides_of_active_cameras)
{
    CPropWndTavima& wnd = Open();
    EXPECT_EQ(PropWndTavimaPtr, &wnd);
    EXPECT_TRUE(Is3DPropertiesPaneOpen());
    EXPECT_EQ(host.registered, &wnd);
    EXPECT_EQ(wnd.GetGrid().GetCategoryCount(), 2);
    EXPECT_EQ(Item(kCalibrationCategory)->GetCaption(), "3D Calibration");
    EXPECT_EQ(Item(kSettingsCategory)->GetDescription(), "3D settings");
    EXPECT_EQ(Item(kReferenceMaxTrials)->GetCaption(), "   Max N Trials");
    // The three leading blanks in the caption are only an indent for the eye; the real nesting is
    // the parent link checked here.
    EXPECT_EQ(Item(kReferenceMaxTrials)->GetParentItem(), Item(kReferenceGroup));
    EXPECT_EQ(Item(kGridInUse)->GetConstraints()->GetCount(), 7);
    ASSERT_NE(Item(kCameraSide, 0), nullptr);
    ASSERT_NE(Item(kCameraSide, 2), nullptr);
    // A camera that is off has no row at all, which differs from having a hidden one. Camera 2
    // keeps index 2 although it is only the second active camera.
    EXPECT_EQ(Item(kCameraSide, 1), nullptr);
    EXPECT_EQ(Item(kCameraSide, 2)->GetCaption(), "Camera 3");
    // A freshly built grid shows an empty text for no connections. After the last one is removed
    // by button the same row shows "0", so the two cases are not interchangeable.
    EXPECT_EQ(Item(kAddRemoveConnection)->GetValue(), "");  // no connections
    EXPECT_EQ(Item(kPointRadius)->GetDescription(), "Adjusts point radius between 1 and 20 arbitrary units.");
    EXPECT_EQ(Item(kCalibrationStatus)->GetValue(), "Uncalibrated");
    EXPECT_EQ(Item(kCalibrationStatus)->GetCustomValueBackColor(), RGB(255, 0, 0));
    EXPECT_EQ(Item(kReconstructionStatus)->GetValue(), "Not ready");
    EXPECT_EQ(Item(1527), nullptr);
    auto* addRemove = ItemAs<shell::CQVXCustom3ButtonBoxItem>(kAddRemoveConnection);
    ASSERT_NE(addRemove, nullptr);
    EXPECT_EQ(addRemove->GetButtonCount(), 2);
    EXPECT_EQ(addRemove->GetButton(1)->GetTooltipText(), "Add new 3D connection");
    EXPECT_EQ(addRemove->GetButton(2)->GetTooltipText(), "Remove existing 3D connection");
    EXPECT_EQ(ItemAs<shell::CQVXCustom3ButtonBoxItem>(kLoadNcf)->GetButtonCount(), 1);
    for (UINT icon : {255u, 345u, 347u, 349u})
        EXPECT_FALSE(shell::LoadResourceBitmap(icon).isNull()) << icon;
    // Cameras: the run controls, no Files-only rows.
    EXPECT_TRUE(Shown(kCalibrationStart));
    EXPECT_TRUE(Shown(kCalibrationType));
    EXPECT_FALSE(Shown(kCalibrationTypeText));
    EXPECT_FALSE(Shown(kSaveNcf));
    EXPECT_FALSE(Shown(kReconstructionStart));
    EXPECT_TRUE(Shown(kRecordDv3));
    // The two tolerance rows take turns: this one is shown while pairwise data is not in use, the
    // other one while it is.
    EXPECT_TRUE(Shown(kTolerance));
    EXPECT_FALSE(Shown(kPairwiseTolerance));
    // Closing must clear both the global window pointer and the frame's registration. The
    // reference wnd is dangling from here on, so only the pointers are checked.
    ClosePane();
    EXPECT_EQ(PropWndTavimaPtr, nullptr);
    EXPECT_EQ(host.registered, nullptr);
}

TEST_F(TavimaPaneTest, files_configuration_shows_the_type_text_instead_of_start)
{
    // Set before opening, so the first build already has to choose the rows for recorded files:
    // saving and reconstructing appear, starting a run and recording live data do not.
    config.configuration = VideoConfiguration::Files;
    Open();
    EXPECT_FALSE(Shown(kCalibrationStart));
    EXPECT_FALSE(Shown(kCalibrationType));
    EXPECT_TRUE(Shown(kCalibrationTypeText));
    EXPECT_EQ(Item(kCalibrationTypeText)->GetValue(), "Single-Ref");
    EXPECT_TRUE(Shown(kSaveNcf));
    EXPECT_FALSE(Shown(kCameraSideGroup));
    EXPECT_TRUE(Shown(kReconstructionStart));
    EXPECT_TRUE(Shown(kLoadDv3));
    EXPECT_FALSE(Shown(kRecordDv3));
}

TEST_F(TavimaPaneTest, empty_grid_without_an_engine_and_rebuilt_when_it_comes)
{
    // With no engine the pane still opens and has a window, but its grid holds no categories.
    g_pTavima = nullptr;
    CPropWndTavima& wnd = Open();
    EXPECT_EQ(wnd.GetGrid().GetCategoryCount(), 0);
    EXPECT_EQ(Item(kCalibrationStatus), nullptr);
    // Every operation tolerates the empty grid.
    wnd.RefreshAll();
    // These calls find no rows to work on. The test passes if none of them dereferences a missing
    // row.
    wnd.DisableItems(true);
    wnd.EnableItems();
    wnd.ApplyVisibility();
    wnd.RebuildCameraSideItems();
    // The engine's arrival alone changes nothing in the grid; the rows come with the explicit
    // rebuild.
    g_pTavima = engine.get();
    wnd.RebuildGrid();
    EXPECT_EQ(wnd.GetGrid().GetCategoryCount(), 2);
    wnd.ResetGrid();
    EXPECT_EQ(wnd.GetGrid().GetCategoryCount(), 0);
    // IsBuilt() stays true after the rows are gone, so it does not tell whether the grid has any
    // rows. Use the category count or look up a row for that.
    EXPECT_TRUE(wnd.IsBuilt());
}

TEST_F(TavimaPaneTest, empty_grid_in_an_edition_without_3D)
{
    // The fixture has already been set up for the 3D edition, so it is taken down by hand and
    // prepared anew. The engine exists here, which leaves the edition as the only reason for the
    // empty grid.
    TearDown();
    Prepare("BCK");
    CPropWndTavima& wnd = Open();
    EXPECT_EQ(wnd.GetGrid().GetCategoryCount(), 0);
    EXPECT_EQ(Item(kLoadNcf), nullptr);
}

TEST_F(TavimaPaneTest, edition_without_3D_hides_the_rows_of_a_built_grid)
{
    // The connection is added before the pane opens so that its rows are part of the grid when the
    // edition changes.
    metr->markerConnections.AddConnection();
    CPropWndTavima& wnd = Open();
    // Changing the edition does not remove rows that were already built. ApplyVisibility() has to
    // hide them, and they must still be found afterwards.
    GetVantorApp()->SetEditionForTest(CVantorEdition::Parse("BCK").value());
    wnd.ApplyVisibility();
    for (std::uint32_t n : {kCalibrationCategory, kCalibrationStart, kCameraSideGroup, kSettingsCategory, kTolerance,
                            kAddRemoveConnection})
        EXPECT_TRUE(Item(n)->IsHidden()) << n;
    EXPECT_TRUE(Item(kConnectionName, 0)->IsHidden());
    EXPECT_FALSE(Item(kCameraGroup)->IsHidden());  // hidden with its category only
    EXPECT_FALSE(Item(kConnectionColor, 0)->IsVisible());
}

TEST_F(TavimaPaneTest, camera_side_rows_follow_the_active_cameras)
{
    config.cameraOn = {false, false, false, false, false, false, false, false};
    CPropWndTavima& wnd = Open();
    // With every camera off the group itself stays and only its children are missing, so later
    // rows have a parent to go under.
    EXPECT_EQ(Item(kCameraSideGroup)->GetChildCount(), 0);
    config.cameraOn[3] = true;
    // Side 0 is "Side A" and side 1 is "Side B". The value is set before the rebuild, so the new
    // row must take its text from the engine.
    engine->cameraSide[3] = 1;
    wnd.RebuildCameraSideItems();
    ASSERT_NE(Item(kCameraSide, 3), nullptr);
    EXPECT_EQ(Item(kCameraSide, 3)->GetCaption(), "Camera 4");
    EXPECT_EQ(Item(kCameraSide, 3)->GetValue(), "Side B");
    config.cameraOn[3] = false;
    wnd.RebuildCameraSideItems();
    EXPECT_EQ(Item(kCameraSide, 3), nullptr);
}

// ---- refresh and enabling ---------------------------------------------------------------------

TEST_F(TavimaPaneTest, tolerance_range_follows_the_pattern)
{
    ApplyCalibrationPattern(*engine, 6);  // 101.63 mm
    // The value 60 lies within the range this pattern allows, whose top is 80, so opening the pane
    // leaves it alone. With the 24.88 mm pattern the top is 15, and the refresh brings 60 down to
    // 15 in both the reconstruction and the slider.
    metr->maxRayGap = 60;
    Open();
    auto* tolerance = ItemAs<shell::CQVXCustomSliderItem>(kTolerance);
    ASSERT_NE(tolerance, nullptr);
    EXPECT_EQ(tolerance->GetMaxPos(), 80);
    EXPECT_DOUBLE_EQ(metr->maxRayGap, 60.0);
    EXPECT_EQ(Item(kGridInUse)->GetValue(), "8 x 5 (101.63 mm)");
    Choose(kGridInUse, "8 x 5 (24.88 mm)");
    EXPECT_FLOAT_EQ(engine->squareSize, 24.88f);
    Wnd().RefreshAll();
    EXPECT_EQ(tolerance->GetMinPos(), 1);
    EXPECT_EQ(tolerance->GetMaxPos(), 15);
    EXPECT_DOUBLE_EQ(metr->maxRayGap, 15.0);
    EXPECT_EQ(tolerance->GetValue(), 15.0);
}

TEST_F(TavimaPaneTest, refresh_during_a_run_keeps_the_step_text_and_shows_stop)
{
    CPropWndTavima& wnd = Open();
    // While the run flag is set, a refresh must leave the status text alone, because it holds the
    // current step. Once the flag is cleared, the refresh writes the text again from the
    // calibrated flag, which is why "Calibrated" replaces "Main reference" below.
    engine->SetCalibrationRunning(true);
    wnd.SetCalibrationStatus("Main reference");
    wnd.RefreshAll();
    EXPECT_EQ(wnd.GetCalibrationStatus(), "Main reference");
    EXPECT_EQ(ItemAs<shell::CQVXCustomColorCheckBoxItem>(kCalibrationStart)->GetText(), "Stop");
    engine->SetCalibrationRunning(false);
    MakeCalibrated();
    wnd.RefreshAll();
    EXPECT_EQ(wnd.GetCalibrationStatus(), "Calibrated");
    EXPECT_EQ(Item(kCalibrationStatus)->GetCustomValueBackColor(), RGB(0, 255, 0));
    EXPECT_EQ(ItemAs<shell::CQVXCustomColorCheckBoxItem>(kCalibrationStart)->GetText(), "Start");
}

TEST_F(TavimaPaneTest, side_B_camera_disables_pairwise_use_even_with_pairwise_data)
{
    // Pairwise data is present and in use, and camera 2, which is active, is on side B. Opening
    // the pane is enough to switch the use off, without a click: the side takes precedence over
    // the available data.
    engine->SetHasPairwiseCalibration(true);
    metr->useEpipolarCheck = true;
    engine->cameraSide[2] = 1;
    Open();
    EXPECT_FALSE(metr->useEpipolarCheck);
    EXPECT_FALSE(ItemAs<shell::CQVXCustomCheckBoxItem>(kUsePairwise)->GetCheck());
    EXPECT_FALSE(Editable(kUsePairwise));
    EXPECT_TRUE(Shown(kTolerance));
    EXPECT_FALSE(Shown(kPairwiseTolerance));
    EXPECT_EQ(Item(kCameraSide, 2)->GetValue(), "Side B");
}

TEST_F(TavimaPaneTest, disabling_keeps_prompts_drawing_and_connection_names_editable)
{
    metr->markerConnections.AddConnection();
    CPropWndTavima& wnd = Open();
    // With true, everything that could disturb the work is locked, including Start and the
    // next-pair buttons. With false, further down, those stay usable so that a run can be stopped
    // and moved on. Drawing settings and the names and colours of connections stay editable.
    wnd.DisableItems(true);
    for (std::uint32_t n : {kCalibrationType, kGridInUse, kLoadNcf, kReferenceDelay, kSnapshotsRequired,
                            kCalibrationStart, kReferenceNextPair, kPairwiseNextPair, kDataSource2D, kTolerance,
                            kReconstructionStart, kLoadDv3, kRecordDv3, kConnectMarkers, kAddRemoveConnection,
                            kCalibrationTypeText})
        EXPECT_FALSE(Editable(n)) << n;
    EXPECT_FALSE(Editable(kCameraSide, 0));
    EXPECT_FALSE(Editable(kConnectionMarker1, 0));
    for (std::uint32_t n : {kQualityPrompts, kTrajectory, kPointRadius, kConnectionWidth})
        EXPECT_TRUE(Editable(n)) << n;
    EXPECT_TRUE(Editable(kConnectionName, 0));
    EXPECT_TRUE(Editable(kConnectionColor, 0));
    // A run keeps its own controls.
    wnd.EnableItems();
    // The rows were enabled again just before, so the checks that follow show what false alone
    // locks and not what remained from the stricter call.
    wnd.DisableItems(false);
    EXPECT_TRUE(Editable(kCalibrationStart));
    EXPECT_TRUE(Editable(kPairwiseNextPair));
    EXPECT_FALSE(Editable(kCalibrationType));
    // Enabling does not simply unlock every row. Rows with a condition of their own stay locked
    // until it is met, as the last two checks show.
    wnd.EnableItems();
    EXPECT_TRUE(Editable(kCalibrationType));
    EXPECT_TRUE(Editable(kCalibrationTypeText));
    EXPECT_TRUE(Editable(kConnectionMarker2, 0));
    EXPECT_FALSE(Editable(kRecordDv3));    // only when calibrated
    EXPECT_FALSE(Editable(kUsePairwise));  // only with pairwise data
}

// ---- calibration control ----------------------------------------------------------------------

TEST_F(TavimaPaneTest, calibration_settings_reach_the_engine)
{
    Open();
    // The type that uses only side A becomes type 1 in the engine and hides the camera sides,
    // while the choice of how to switch references appears.
    Choose(kCalibrationType, "Multi-Ref (use Side A only)");
    EXPECT_EQ(engine->GetCalibrationType(), 1);
    EXPECT_FALSE(Shown(kCameraSideGroup));
    EXPECT_TRUE(Shown(kReferenceSwitch));
    // Mode 1 switches after a number of trials, mode 0 when the user asks. The trial limit is
    // shown only in the first and the next-pair button only in the second, so exactly one of the
    // two rows is visible. The pairwise rows follow the same scheme.
    Choose(kReferenceSwitch, "By Trials Number");
    EXPECT_EQ(engine->referenceSwitchMode, 1);
    EXPECT_TRUE(Shown(kReferenceMaxTrials));
    EXPECT_FALSE(Shown(kReferenceNextPair));
    Choose(kPairwiseSwitch, "By User");
    EXPECT_EQ(engine->GetPairwiseSwitchMode(), 0);
    EXPECT_FALSE(Shown(kPairwiseMaxTrials));
    EXPECT_TRUE(Shown(kPairwiseNextPair));
    // The slider works in fractions and the engine in whole snapshots. The value is cut and not
    // rounded: 17.6 gives 17.
    ItemAs<shell::CQVXCustomSliderItem>(kSnapshotsRequired)->SetValue(17.6f);
    EXPECT_EQ(engine->GetSnapshotsRequired(), 17);
    ItemAs<shell::CQVXCustomSliderItem>(kReferenceMaxTrials)->SetValue(4.0f);
    EXPECT_EQ(engine->referenceMaxTrials, 4);
    Check(kGridVertical, true);
    EXPECT_TRUE(engine->IsGridVertical());
    Check(kQualityPrompts, false);
    EXPECT_FALSE(engine->GetQualityPrompts());
    Press(kPairwiseNextPair);
    // The button only raises a request flag in the engine. No run is active here to take it, so it
    // can still be read as set.
    EXPECT_TRUE(engine->pairwiseNextPairRequest.load());
    Press(kReferenceNextPair);
    EXPECT_TRUE(engine->nextPairRequest.load());
}

TEST_F(TavimaPaneTest, pattern_change_discards_only_a_calibration)
{
    Open();
    Choose(kGridInUse, "8 x 5 (5.0 mm)");
    // The caption counts squares and the engine counts inner corners, one less in each direction:
    // 8 x 5 squares give 7 x 4 corners.
    EXPECT_EQ(engine->cornersPerRow, 7);
    EXPECT_EQ(engine->cornersPerColumn, 4);
    EXPECT_FLOAT_EQ(engine->squareSize, 5.0f);
    Wnd().RefreshAll();
    EXPECT_EQ(Item(kGridInUse)->GetValue(), "8 x 5 (5.0 mm)");

    MakeCalibrated();
    // The path is only a name here and no such file is opened. It gives the change of pattern
    // something to clear, along with the poses and the calibrated flag, because the old
    // calibration does not hold for another board.
    engine->SetCalibrationName("/data/old.ncf");
    Wnd().RefreshAll();
    EXPECT_EQ(Item(kLoadNcf)->GetValue(), "/data/old.ncf");
    Choose(kGridInUse, "8 x 5 (50.63 mm)");
    EXPECT_FALSE(engine->IsCalibrated());
    EXPECT_TRUE(engine->poseRows[0].empty());
    EXPECT_EQ(engine->GetCalibrationName(), "");
    EXPECT_EQ(Item(kLoadNcf)->GetValue(), "");
    EXPECT_EQ(Item(kCalibrationStatus)->GetValue(), "Uncalibrated");
}

TEST_F(TavimaPaneTest, side_B_clears_pairwise_use_and_shows_the_tolerance)
{
    engine->SetHasPairwiseCalibration(true);
    metr->useEpipolarCheck = true;
    Open();
    EXPECT_TRUE(Shown(kPairwiseTolerance));
    MakeCalibrated();
    // The last argument is the camera index, so this is the row "Camera 3". Moving it to side B
    // ends pairwise use, swaps the tolerance rows and discards the calibration.
    Choose(kCameraSide, "Side B", 2);
    EXPECT_EQ(engine->cameraSide[2], 1);
    EXPECT_FALSE(metr->useEpipolarCheck);
    EXPECT_TRUE(Shown(kTolerance));
    EXPECT_FALSE(Shown(kPairwiseTolerance));
    EXPECT_FALSE(Editable(kUsePairwise));
    EXPECT_FALSE(engine->IsCalibrated());
    Choose(kCameraSide, "Side A", 2);
    EXPECT_EQ(engine->cameraSide[2], 0);
}

TEST_F(TavimaPaneTest, start_asks_for_a_file_and_stop_ends_the_run)
{
    norv::test::TempDir dir;
    host.root = dir.path().string();
    Open();
    // No value stands for a cancelled dialog. Answers are scripted before the press because the
    // dialog is answered while the press is being handled.
    prompts.AnswerFile(std::nullopt);
    // The button's face is its swatch: a click there presses it.
    auto* start = ItemAs<shell::CQVXCustomColorCheckBoxItem>(kCalibrationStart);
    ASSERT_FALSE(start->GetSwatchRect().isEmpty());
    Wnd().GetGrid().LButtonDown(start->GetSwatchRect().center());
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(prompts.fileDialogs[0].filter, kNcfFilter);
    EXPECT_EQ(prompts.fileDialogs[0].initialFolder, host.root);
    EXPECT_FALSE(prompts.fileDialogs[0].open);
    // Cancelling the dialog ends the press before the frame is asked, so nothing was started and
    // nothing needs undoing.
    EXPECT_EQ(host.starts, 0);
    EXPECT_EQ(ItemAs<shell::CQVXCustomColorCheckBoxItem>(kCalibrationStart)->GetText(), "Start");

    const std::string path = (dir / "run.ncf").string();
    prompts.AnswerFile(path);
    Press(kCalibrationStart);
    EXPECT_EQ(host.starts, 1);
    EXPECT_TRUE(engine->IsCalibrationRunning());
    EXPECT_EQ(engine->calibrationPath, path);
    EXPECT_EQ(ItemAs<shell::CQVXCustomColorCheckBoxItem>(kCalibrationStart)->GetText(), "Stop");
    // The pane does not write a step text when a run starts. That is left to the frame, and the
    // fake host sends none, so the old status remains.
    EXPECT_EQ(Item(kCalibrationStatus)->GetValue(), "Uncalibrated");

    // The same button now stops the run, because the engine reports one. No file answer is
    // scripted for this press, as stopping does not ask for a file.
    Press(kCalibrationStart);
    EXPECT_EQ(host.stops, 1);
    EXPECT_FALSE(engine->IsCalibrationRunning());
    EXPECT_EQ(ItemAs<shell::CQVXCustomColorCheckBoxItem>(kCalibrationStart)->GetText(), "Start");
}

TEST_F(TavimaPaneTest, refused_start_leaves_start_and_drops_the_new_file)
{
    norv::test::TempDir dir;
    host.startRuns = false;  // the frame found no camera and said so
    Open();
    const std::string path = (dir / "run.ncf").string();
    prompts.AnswerFile(path);
    Press(kCalibrationStart);
    // The frame was asked, so the file had been chosen by then and the refusal came after it. The
    // pane must then drop the stream and leave neither the temporary file nor one under the final
    // name.
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(ItemAs<shell::CQVXCustomColorCheckBoxItem>(kCalibrationStart)->GetText(), "Start");
    EXPECT_EQ(engine->calibrationStream, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(TavimaPaneTest, start_refuses_a_calibration_file_that_cannot_be_created)
{
    norv::test::TempDir dir;
    Open();
    // The folder "missing" is never created, so opening a file in it fails. The pane must report
    // this and must not ask the frame for a run that would have nowhere to write.
    const std::string path = (dir / "missing" / "run.ncf").string();
    prompts.AnswerFile(path);
    Press(kCalibrationStart);
    EXPECT_EQ(host.starts, 0);
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0], "Cannot create calibration file \"" + path + "\".");
    EXPECT_EQ(prompts.messageBoxes[0].title, "Pane Test");
    EXPECT_EQ(ItemAs<shell::CQVXCustomColorCheckBoxItem>(kCalibrationStart)->GetText(), "Start");
}

TEST_F(TavimaPaneTest, save_refuses_without_calibration_and_writes_a_loadable_file)
{
    norv::test::TempDir dir;
    config.configuration = VideoConfiguration::Files;
    config.cameraOn = {true, true, false, false, false, false, false, false};
    config.fileOn = {true, true, false, false, false, false, false, false};
    Open();
    Click(kSaveNcf, 1);
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{kNothingToSaveText});
    EXPECT_EQ(prompts.messageBoxes[0].title, "Pane Test");
    // The check for a calibration comes before the dialog, so the user is not asked for a name
    // when there is nothing to save.
    EXPECT_TRUE(prompts.fileDialogs.empty());

    MakeCalibrated();
    const std::string path = (dir / "saved.ncf").string();
    prompts.AnswerFile(path);
    Click(kSaveNcf, 1);
    ASSERT_TRUE(std::filesystem::exists(path));
    // A finished save leaves only the file under its final name. The temporary one is gone and the
    // engine no longer holds a stream.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(engine->calibrationStream, nullptr);
    std::ifstream in(path, std::ios::binary);
    // The header text is exactly 26 bytes and is read without a terminating zero, so the string
    // below is built with an explicit length.
    char header[26] = {};
    in.read(header, sizeof header);
    EXPECT_EQ(std::string(header, sizeof header), "Norvek calibration file 3D");

    // Loading it back: the path is shown and the engine is calibrated again.
    engine->SetCalibrated(false);
    // The calibrated flag was cleared first, so it can be true again only if the load really
    // succeeded.
    prompts.AnswerFile(path);
    Click(kLoadNcf, 1);
    EXPECT_TRUE(engine->IsCalibrated()) << engine->GetLastFileError();
    EXPECT_EQ(Item(kLoadNcf)->GetValue(), path);
    EXPECT_EQ(engine->GetCalibrationName(), path);
    EXPECT_EQ(Item(kCalibrationStatus)->GetValue(), "Calibrated");

    // With a third active source the file holds too few cameras: C988, and the calibration
    // and the file in force stay.
    LineCounter c988("Number of cameras in the calibration file is less than number of active cameras");
    // Sources 0, 1 and 4 are now on, which makes three, while the file was saved with two on.
    config.fileOn[4] = true;
    prompts.AnswerFile(path);
    Click(kLoadNcf, 1);
    EXPECT_EQ(c988.count.load(), 1);
    // The refusal is reported in two places, a log line and the code passed to the frame. The user
    // gets no message box, so the count of texts below is still the 1 from the first refused save.
    EXPECT_EQ(host.captured, "C988");
    EXPECT_TRUE(engine->IsCalibrated());
    EXPECT_EQ(Item(kCalibrationStatus)->GetValue(), "Calibrated");
    EXPECT_EQ(Item(kLoadNcf)->GetValue(), path);
    EXPECT_EQ(prompts.Texts().size(), 1u);  // no message box for it

    // A save into a folder that does not exist says so and leaves the saved file as it was.
    MakeCalibrated();
    // The size is taken before the failing save and compared after it, to show that the earlier
    // file was not truncated.
    const auto size = std::filesystem::file_size(path);
    const std::string missing = (dir / "missing" / "saved.ncf").string();
    prompts.AnswerFile(missing);
    Click(kSaveNcf, 1);
    ASSERT_EQ(prompts.Texts().size(), 2u);
    EXPECT_EQ(prompts.Texts()[1], "Cannot create calibration file \"" + missing + "\".");
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(engine->calibrationStream, nullptr);

    // A file that is no calibration, and one that is gone, load nothing: the calibration and
    // the file in force stay.
    config.fileOn[4] = false;
    // With source 4 off again the file fits and is loaded once more. Matrices, name and status
    // then all come from this file, which gives the refused loads below a known state to preserve.
    prompts.AnswerFile(path);
    Click(kLoadNcf, 1);
    ASSERT_TRUE(engine->IsCalibrated());
    // A plain cv::Mat copy shares its data with the original, so a load that overwrote the matrix
    // in place would change both and the comparison would notice nothing. The clone has its own
    // data.
    const cv::Mat camera = engine->cameraMatrix[0].clone();
    ASSERT_FALSE(camera.empty());
    const std::string bad = (dir / "bad.ncf").string();
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the pane tries to load it.
    std::ofstream(bad) << "not a calibration\n";
    const std::string empty = (dir / "empty.ncf").string();
    // The braces matter: with round brackets this line would declare a new stream variable named
    // empty instead of creating the file.
    std::ofstream{empty};
    // Three ways to fail: wrong content, no content and no file. Each must leave the flag, the
    // matrices, the name and both texts untouched.
    for (const std::string& file : {bad, empty, (dir / "gone.ncf").string()}) {
        prompts.AnswerFile(file);
        Click(kLoadNcf, 1);
        EXPECT_TRUE(engine->IsCalibrated()) << file;
        EXPECT_EQ(cv::norm(engine->cameraMatrix[0], camera), 0.0) << file;
        EXPECT_EQ(engine->GetCalibrationName(), path) << file;
        EXPECT_EQ(Item(kLoadNcf)->GetValue(), path) << file;
        EXPECT_EQ(Item(kCalibrationStatus)->GetValue(), "Calibrated") << file;
    }
}

// "Grid in Use" shows the board a loaded file brought, also one no entry offers, and keeps it
// when a later file is refused.
TEST_F(TavimaPaneTest, load_shows_the_board_of_the_file)
{
    norv::test::TempDir dir;
    config.configuration = VideoConfiguration::Files;
    config.cameraOn = {true, true, false, false, false, false, false, false};
    config.fileOn = config.cameraOn;
    Open();
    ASSERT_EQ(Item(kGridInUse)->GetValue(), "8 x 5 (24.88 mm)");
    // One board to save and load, with the text the grid must show for it. Corners become squares
    // by adding one, so 9 x 6 reads "10 x 7". A board that matches no entry gets a text made with
    // two decimals, as in "1.00 mm".
    struct Case {
        int cornersPerRow, cornersPerColumn;
        float squareSize;
        const char* shown;
    } cases[] = {
        {9, 6, 1.0f, "10 x 7 (1.00 mm)"},
        {7, 4, 1.0f, "8 x 5 (1.00 mm)"},  // the corners of the entries, a size none has
        {7, 4, 50.63f, "8 x 5 (50.63 mm)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        engine->cornersPerRow = c.cornersPerRow;
        engine->cornersPerColumn = c.cornersPerColumn;
        engine->squareSize = c.squareSize;
        MakeCalibrated();
        const std::string path = (dir / "board.ncf").string();
        prompts.AnswerFile(path);
        Click(kSaveNcf, 1);
        // The engine is set back to the default board between saving and loading, so the expected
        // corners and text can come only from the file.
        engine->cornersPerRow = 7;
        engine->cornersPerColumn = 4;
        engine->squareSize = 24.88f;
        prompts.AnswerFile(path);
        Click(kLoadNcf, 1);
        ASSERT_TRUE(engine->IsCalibrated()) << engine->GetLastFileError();
        EXPECT_EQ(engine->cornersPerRow, c.cornersPerRow);
        EXPECT_EQ(Item(kGridInUse)->GetValue(), c.shown);

        const std::string empty = (dir / "empty.ncf").string();
        std::ofstream{empty};
        prompts.AnswerFile(empty);
        Click(kLoadNcf, 1);
        // The empty file is refused, and the board of the previous load must survive in the engine
        // as well as in the row.
        EXPECT_EQ(engine->cornersPerRow, c.cornersPerRow);
        EXPECT_EQ(Item(kGridInUse)->GetValue(), c.shown);
        EXPECT_EQ(Item(kLoadNcf)->GetValue(), path);
    }
}

// ---- reconstruction and connections -----------------------------------------------------------

TEST_F(TavimaPaneTest, reconstruction_options_and_drawing_settings)
{
    // The pairwise check box is editable only with pairwise data, so the data has to be announced
    // before the pane opens.
    engine->SetHasPairwiseCalibration(true);
    config.configuration = VideoConfiguration::Files;
    Open();
    Choose(kDataSource2D, "From DVT Files");
    EXPECT_TRUE(metr->useDvtFiles);
    Choose(kDataSource2D, "From AVI Files");
    EXPECT_FALSE(metr->useDvtFiles);
    Check(kUsePairwise, true);
    EXPECT_TRUE(metr->useEpipolarCheck);
    EXPECT_FALSE(Shown(kTolerance));
    EXPECT_TRUE(Shown(kPairwiseTolerance));
    ItemAs<shell::CQVXCustomFloatValueSliderItem>(kPairwiseTolerance)->SetValue(0.3f);
    // The slider passes a float and the field is compared as a double. 0.3 has no exact binary
    // form, so a small difference is allowed; 7.5 further down is exact and is compared strictly.
    EXPECT_NEAR(metr->maxEpipolarResidual, 0.3, 1e-6);
    Check(kUsePairwise, false);
    ItemAs<shell::CQVXCustomSliderItem>(kTolerance)->SetValue(7.5f);
    EXPECT_DOUBLE_EQ(metr->maxRayGap, 7.5);
    Check(kRecordDv3, false);
    EXPECT_FALSE(metr->writeLiveData);

    // Opening and the earlier changes may have caused redraws. From zero, the four changes that
    // follow (radius, width, trajectory, connected markers) must give exactly one redraw each, 4
    // in all.
    view.redraws = 0;
    ItemAs<shell::CQVXCustomSliderItem>(kPointRadius)->SetValue(20.0f);
    // The slider position is not the radius: the top position 20 gives a radius of 0.1, and the
    // row shows "100".
    EXPECT_NEAR(g_VisualizStruct3D.pointRadius, 0.1f, 1e-5);
    EXPECT_NEAR(view.radius, 0.1f, 1e-5);
    EXPECT_EQ(Item(kPointRadius)->GetValue(), "100");
    ItemAs<shell::CQVXCustomSliderItem>(kConnectionWidth)->SetValue(3.0f);
    EXPECT_FLOAT_EQ(g_VisualizStruct3D.connectionsWidth, 3.0f);
    EXPECT_FLOAT_EQ(view.width, 3.0f);
    Check(kTrajectory, false);
    EXPECT_EQ(g_VisualizStruct3D.show3DTrajectory, 0);
    Check(kConnectMarkers, true);
    EXPECT_EQ(g_VisualizStruct3D.connect3DPoints, 1);
    EXPECT_EQ(view.redraws, 4);
}

TEST_F(TavimaPaneTest, start_reconstruction_refusals)
{
    FakeRecordedFiles files;
    metr->SetHost(&files);
    config.configuration = VideoConfiguration::Files;
    config.fileOn = {true, false, false, false, false, false, false, false};
    Open();
    // The three presses walk through the refusals in the order in which they are checked. Each
    // time the reason just reported is removed, so the next one comes up: files not open, then not
    // calibrated, then too little tracking data.
    host.filesOpen = false;
    Press(kReconstructionStart);
    host.filesOpen = true;
    Press(kReconstructionStart);
    MakeCalibrated();
    // One active file source: never enough tracking data.
    Press(kReconstructionStart);
    // Comparing the whole list also proves that each press gave exactly one message and stopped
    // there.
    EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{kFilesNotOpenText, kNotCalibratedText, kTrackingDataText}));
    for (const auto& box : prompts.messageBoxes) {
        EXPECT_EQ(box.title, "Pane Test");
        EXPECT_EQ(box.flags & MB_ICONWARNING, MB_ICONWARNING);
    }
    EXPECT_TRUE(prompts.fileDialogs.empty());
    EXPECT_EQ(host.seeks, 0);
}

TEST_F(TavimaPaneTest, reconstruction_writes_its_file_and_refreshes_the_view_and_pane)
{
    norv::test::TempDir dir;
    FakeRecordedFiles files;
    metr->SetHost(&files);
    // Files open, a calibration and two active file sources: every reason for a refusal in the
    // test above is out of the way, so the press gets as far as the dialog.
    host.filesOpen = true;
    host.root = dir.path().string();
    config.configuration = VideoConfiguration::Files;
    MakeCalibrated();
    Open();
    prompts.AnswerFile(std::nullopt);
    Press(kReconstructionStart);
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(prompts.fileDialogs[0].filter, kDv3SaveFilter);
    EXPECT_EQ(prompts.fileDialogs[0].initialFolder, host.root);
    EXPECT_FALSE(prompts.fileDialogs[0].open);
    EXPECT_EQ(host.seeks, 0);  // cancelled: nothing done

    const std::string path = (dir / "out.dv3").string();
    prompts.AnswerFile(path);
    Press(kReconstructionStart);
    EXPECT_TRUE(prompts.Texts().empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    // The view was told that its data is not ready, then rebuilt once, and the file sources were
    // moved once. The cancelled press before this contributed nothing to these counts.
    EXPECT_FALSE(view.dataReady);
    EXPECT_EQ(view.rebuilds, 1);
    EXPECT_EQ(host.seeks, 1);
    // The text is compared with the flag itself, because the point is that the pane shows the
    // state it finds, whatever a run over no frames leaves there.
    EXPECT_EQ(Item(kReconstructionStatus)->GetValue(), metr->dataReady ? "Ready" : "Not ready");
}

TEST_F(TavimaPaneTest, load_dv3_refreshes_even_when_cancelled)
{
    config.configuration = VideoConfiguration::Files;
    Open();
    // A text that matches nothing is put into the row. Only a refresh can remove it, so its
    // disappearance proves that the refresh also ran after the cancel.
    Item(kLoadDv3)->SetValue("stale");
    prompts.AnswerFile(std::nullopt);
    Click(kLoadDv3, 1);
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(prompts.fileDialogs[0].filter, kDv3OpenFilter);
    EXPECT_TRUE(prompts.fileDialogs[0].open);
    EXPECT_EQ(Item(kLoadDv3)->GetValue(), "");
    EXPECT_EQ(view.rebuilds, 1);
    EXPECT_TRUE(view.dataReady);  // nothing was loaded
}

TEST_F(TavimaPaneTest, add_and_remove_connections_renumber_the_rows)
{
    Open();
    for (int k = 0; k < 3; ++k)
        Click(kAddRemoveConnection, 1);
    CMrkConnect& list = metr->markerConnections;
    ASSERT_EQ(list.GetCount(), 3);
    // Indexes count from 0 and default names from 1, so the third connection has index 2 and is
    // called "3D Connection 3".
    EXPECT_EQ(list.GetConnectionName(2), "3D Connection 3");
    EXPECT_EQ(Item(kAddRemoveConnection)->GetValue(), "3");
    EXPECT_EQ(Item(kConnectionName, 2)->GetValue(), "3D Connection 3");

    // Remove without a selected name does nothing.
    Click(kAddRemoveConnection, 2);
    EXPECT_EQ(list.GetCount(), 3);

    // Selecting a name row makes its connection the one to be removed. The choice is remembered
    // apart from the grid's selection, as it has to be: Click() selects the button row before it
    // presses the button.
    Item(kConnectionName, 0)->Select();
    EXPECT_EQ(Wnd().GetSelectedConnection(), 0);
    Item(kConnectionColor, 1)->Select();  // another row leaves the choice
    EXPECT_EQ(Wnd().GetSelectedConnection(), 0);
    Click(kAddRemoveConnection, 2);
    ASSERT_EQ(list.GetCount(), 2);
    // The choice is dropped after a removal. Otherwise the old index 0 would now mean the next
    // connection, and a second press would delete it unasked.
    EXPECT_EQ(Wnd().GetSelectedConnection(), -1);
    EXPECT_EQ(Item(kAddRemoveConnection)->GetValue(), "2");
    ASSERT_NE(Item(kConnectionName, 1), nullptr);
    EXPECT_EQ(Item(kConnectionName, 1)->GetCaption(), "3D Connection 3");  // captions keep their numbers
    EXPECT_NE(Item(kConnectionMarker2, 1), nullptr);
    EXPECT_EQ(Item(kConnectionName, 2), nullptr);
    // The first entry is gone, so the former index 1 has moved to 0 with its name. The rows for
    // index 2 no longer exist.
    EXPECT_EQ(list.GetConnectionName(0), "3D Connection 2");
    // A second press does nothing until a name is chosen again.
    Click(kAddRemoveConnection, 2);
    EXPECT_EQ(list.GetCount(), 2);

    Item(kConnectionName, 1)->Select();
    Item(kConnectionName, 0)->Select();
    Click(kAddRemoveConnection, 2);
    // The button is pressed while the name row is still the grid's selection.
    Item(kConnectionName, 0)->Select();
    Paint();
    // Pressed directly and not through Click(), which would first select the button row. The
    // removal thus deletes the very row the grid has selected, and the grid must end up with no
    // selection instead of a pointer to a deleted row.
    ASSERT_TRUE(ItemAs<shell::CQVXCustom3ButtonBoxItem>(kAddRemoveConnection)->GetButton(2)->Click());
    EXPECT_EQ(Wnd().GetGrid().GetSelectedItem(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(Item(kAddRemoveConnection)->GetValue(), "0");
}

TEST_F(TavimaPaneTest, connection_names_are_checked_and_cut_at_50_characters)
{
    CMrkConnect& list = metr->markerConnections;
    list.AddConnection();
    list.AddConnection();
    list.SetConnectionName(0, "Head");
    list.SetConnectionName(1, "Tail");
    Open();
    ui::CPropertyGrid& grid = Wnd().GetGrid();
    // The name belongs to the other connection, so it is refused with a message and both the list
    // and the row keep "Head". An empty name is refused in the same way.
    ASSERT_TRUE(grid.TypeText(Item(kConnectionName, 0), "Tail"));
    EXPECT_EQ(list.GetConnectionName(0), "Head");
    EXPECT_EQ(Item(kConnectionName, 0)->GetValue(), "Head");
    ASSERT_TRUE(grid.TypeText(Item(kConnectionName, 0), ""));
    EXPECT_EQ(Item(kConnectionName, 0)->GetValue(), "Head");
    // Typing the name a connection already has must not count as a duplicate of itself. The list
    // of messages below holds just the two real refusals.
    ASSERT_TRUE(grid.TypeText(Item(kConnectionName, 0), "Head"));
    ASSERT_TRUE(grid.TypeText(Item(kConnectionName, 1), "Spine"));
    EXPECT_EQ(list.GetConnectionName(1), "Spine");
    EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{kDuplicateNameText, kBlankNameText}));

    // One character more than the limit: the pane beeps once and keeps the first 50 characters
    // instead of refusing the name.
    const std::string longName(51, 'x');
    ASSERT_TRUE(grid.TypeText(Item(kConnectionName, 1), longName));
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(list.GetConnectionName(1), std::string(50, 'x'));
}

TEST_F(TavimaPaneTest, markers_and_colours_of_a_connection)
{
    CMrkConnect& list = metr->markerConnections;
    list.AddConnection();
    // Markers are stored from 0 and shown from 1, with -1 for none. So -1 reads "N/A", 11 reads
    // "Mrk 12", and choosing "Mrk 3" stores 2.
    list.SetConnectionMarker1(0, -1);
    list.SetConnectionMarker2(0, 11);
    Open();
    EXPECT_EQ(Item(kConnectionMarker1, 0)->GetValue(), "N/A");
    EXPECT_EQ(Item(kConnectionMarker2, 0)->GetValue(), "Mrk 12");
    Choose(kConnectionMarker1, "Mrk 3", 0);
    EXPECT_EQ(list.GetConnectionMarker1(0), 2);
    Choose(kConnectionMarker2, "N/A", 0);
    EXPECT_EQ(list.GetConnectionMarker2(0), -1);
    Choose(kConnectionMarker1, "Mrk 12", 0);
    EXPECT_EQ(list.GetConnectionMarker1(0), 11);

    auto* color = ItemAs<shell::CQVXCustomColorCheckBoxItem>(kConnectionColor, 0);
    ASSERT_NE(color, nullptr);
    // The swatch must have been painted for its rectangle to be a valid target for the mouse click
    // below. The counter is then cleared, so painting and opening do not count as redraws.
    Paint();
    view.redraws = 0;
    prompts.AnswerColor(RGB(10, 20, 30));
    Wnd().GetGrid().LButtonDown(color->GetSwatchRect().center());
    ASSERT_EQ(prompts.colorDialogs.size(), 1u);
    std::uint8_t r = 0, g = 0, b = 0;
    list.GetConnectionColor(0, r, g, b);
    EXPECT_EQ(RGB(r, g, b), RGB(10, 20, 30));
    EXPECT_EQ(color->GetRed(), 10);
    EXPECT_EQ(view.redraws, 1);
    // Cancel keeps the colour and still redraws the open 3D view.
    prompts.AnswerColor(std::nullopt);
    color->SetColorClicked(true);
    color->OnValueChanged(color->GetValue());
    EXPECT_EQ(prompts.colorDialogs.size(), 2u);
    // The dialog opens with the connection's current colour, here the one chosen a moment ago,
    // which shows that the first choice was stored.
    EXPECT_EQ(prompts.colorDialogs[1].initial, RGB(10, 20, 30));
    list.GetConnectionColor(0, r, g, b);
    EXPECT_EQ(RGB(r, g, b), RGB(10, 20, 30));
    EXPECT_EQ(view.redraws, 2);
}

} // namespace
