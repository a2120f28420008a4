// Contour tracking switched on from the window, as a new user does on the demo rig: the
// configuration changed with the toolbar's combo, an experiment made in the Experiments pane
// (its folder and Add buttons, the name typed into the dialog), the behaviour view's "Contour"
// button, the Tracking pane's sliders. The cameras keep capturing without a complaint on the
// console, the pane's items keep what was set, and the marks the tracker draws are found in the
// display tiles in the colours the pane shows. With an arena circle drawn with the mouse over the
// rig's floor, the contour and the track are found over the animal where the rig puts it; after
// a recording the greyed tracker buttons say why.
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QScreen>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <map>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>
#include <sstream>
#include <string>
#include <tuple>

#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/scene_arena.h"
#include "platform/rig/simcamera.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"
#include "window_widgets.h"

namespace {

using namespace norv::road;
using namespace norv::window;
using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kContourButton = 32820;
constexpr UINT kExperRecordingFolder = 33364, kExperAdd = 33289;
constexpr UINT kAddArena = 32996, kDrawCircle = 32844;
constexpr int kSceneBehaviourPaneId = 905;
constexpr std::uint32_t kBehaviourCameraSerial = 15230001;

// Clicks the experiment's row in the Experiments grid.
bool ClickExperimentRow(CMainFrame& frame, const char* name)
{
    QTableWidget* grid = nullptr;
    for (QTableWidget* t : frame.GetMainWindow()->findChildren<QTableWidget*>())
        if (!t->findItems(name, Qt::MatchExactly).isEmpty())
            grid = t;
    if (!grid)
        return false;
    ClickTabOf(frame, grid);
    const QRect cell = grid->visualItemRect(grid->findItems(name, Qt::MatchExactly).front());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    Pump();
    return true;
}

// What the program writes to its console (standard error) while the object lives.
class ConsoleCapture {
public:
    explicit ConsoleCapture(std::filesystem::path file) : file_(std::move(file))
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (std::FILE* f = std::fopen(file_.c_str(), "w")) {
            dup2(fileno(f), STDERR_FILENO);
            std::fclose(f);
        }
    }
    ~ConsoleCapture() { Restore(); }
    std::string Text()
    {
        Restore();
        std::ifstream in(file_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::filesystem::path file_;
    int saved_ = -1;
};

// Picks an item of the toolbar's video-source combo with the keyboard, as a user steps through
// it; true when the configuration switched to it.
bool ChooseVideoSource(CMainFrame& frame, VideoConfiguration wanted)
{
    QComboBox* combo = frame.GetVideoSourceCombo();
    const int index = IndexOf(frame.GetVideoState(), wanted);
    if (!combo || index < 0 || !WaitUntil([&] { return combo->isVisible() && combo->isEnabled(); }, 20))
        return false;
    combo->setFocus();
    for (int guard = 0; combo->currentIndex() != index && guard < 8; ++guard)
        QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    Pump();
    return WaitUntil([&] { return TheVideoConfig().configuration == wanted; }, 30);
}

struct SceneTruth;

// Contour tracking switched on with the view's button, and the Tracking pane's sliders set to the
// threshold that takes the dark animal and a minimum size; `tree` is the pane's grid.
void StartContourOnTheDarkAnimal(CMainFrame& frame, QTreeWidget** tree)
{
    ASSERT_TRUE(ClickToolButton(kContourButton)) << "the behaviour view's Contour button";
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << LastLogLines();
    CPropWndTracker* tracker = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        tracker = PaneWndAt(PropWndTrackerTable, 0);
        return IsPaneWndOpen(tracker);
    }, 20));
    *tree = tracker->GetWidget() ? tracker->GetWidget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(*tree, nullptr);
    ClickTabOf(frame, *tree);
    ASSERT_NE(ClickGridRow(frame, **tree, QStringLiteral("Threshold")), nullptr);
    ASSERT_TRUE(SlideTo(**tree, 170));
    ASSERT_NE(ClickGridRow(frame, **tree, QStringLiteral("Min Object Size")), nullptr);
    ASSERT_TRUE(SlideTo(**tree, 201));
}

// Record on the toolbar until every view records and has moved on `frames` frames, then Stop until
// no view records (the recording's dialogs are answered by the caller).
void RecordAndStop(const std::vector<int>& views, int frames)
{
    ASSERT_TRUE(ClickToolButton(kRecord)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] {
        for (int v : views)
            if (!GetSourceProcessor(v)->IsRecordStarted())
                return false;
        return true;
    }, 30)) << LastLogLines();
    ASSERT_TRUE(EveryViewMovesOn(views, frames));
    ASSERT_TRUE(ClickToolButton(kStop)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] {
        for (int v : views)
            if (CVideoRecorder* rec = GetSourceProcessor(v)->GetVideoRecorder(); rec && rec->IsRecording())
                return false;
        return true;
    }, 60)) << LastLogLines();
}

class WindowTrackingTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    void TearDown() override { SetModalDialogRunner(nullptr); }

    // The experiment "Mouse" made in the Experiments pane: its recording folder chosen with the
    // folder button, then Add with the name typed into the dialog.
    void MakeExperiment(Program& program)
    {
        const std::filesystem::path root = dir_.path() / "rec";
        std::filesystem::create_directories(root);
        program.prompts.AnswerFolder(root.string());
        ASSERT_TRUE(ClickToolButton(kExperRecordingFolder)) << "the Experiments pane's folder button";
        SetModalDialogRunner([](QDialog& dialog) {
            if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("1106")))
                QTest::keyClicks(name, QStringLiteral("Mouse"));
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == "OK")
                    b->click();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        ASSERT_TRUE(ClickToolButton(kExperAdd)) << "the Experiments pane's Add button";
        SetModalDialogRunner(nullptr);
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() >= 0; }, 20))
            << LastLogLines();
    }

    void StartWithArenaOverTheFloor(Program& program, QVX_SourceProcessor*& p, SceneTruth& scene);

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
};

// How many texels of a layer inside view 0's tile differ from black, and their centre in frame
// pixels; also how many of them are near-black (no channel above 8).
struct Marks {
    int count = 0, dark = 0;
    double x = 0, y = 0;
};

// Calls `f(x, y, texel)` for every texel of a layer inside view 0's tile that differs from
// black, with its place in frame pixels.
template <typename F>
void ForEachDrawnTexel(CMainFrame& frame, DisplayLayer layer, F f)
{
    CND3DWnd* wnd = frame.GetDisplayWindow();
    if (!wnd || !wnd->SystemTexture(layer))
        return;
    const display::Texture& t = *wnd->SystemTexture(layer);
    const display::Rect tile = wnd->TileRect(0);
    const float scale = frame.GetDisplayScale(0);
    for (int ty = tile.top; ty < tile.bottom; ++ty)
        for (int tx = tile.left; tx < tile.right; ++tx) {
            DWORD v;
            std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
            if ((v & 0x00FFFFFFu) != 0)
                f((tx - tile.left) * scale, (ty - tile.top) * scale, v);
        }
}

Marks MarksIn(CMainFrame& frame, DisplayLayer layer)
{
    Marks m;
    ForEachDrawnTexel(frame, layer, [&](double x, double y, DWORD v) {
        ++m.count;
        if ((v & 0xFF) <= 8 && ((v >> 8) & 0xFF) <= 8 && ((v >> 16) & 0xFF) <= 8)
            ++m.dark;
        m.x += x;
        m.y += y;
    });
    if (m.count > 0) {
        m.x /= m.count;
        m.y /= m.count;
    }
    return m;
}

TEST_F(WindowTrackingTest, contour_tracking_from_the_views_button_draws_visible_marks_at_the_tracked_body)
{
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; })) << LastLogLines();

    // A configuration change (Files and back to Cameras from the toolbar's combo) and the
    // tracking switch suspend and resume the cameras around the panes they rebuild, and the
    // Tracking pane suspends them again inside: afterwards every camera captures, and none
    // complains that its capture was started twice.
    {
        ConsoleCapture console(dir_.path() / "console.txt");
        ASSERT_TRUE(ChooseVideoSource(frame, VideoConfiguration::Files));
        ASSERT_TRUE(ChooseVideoSource(frame, VideoConfiguration::Cameras));
        ASSERT_TRUE(WaitUntil([] { return LiveViews().size() >= 3; })) << LastLogLines();
        // The change leaves no experiment selected: one is made for the tracker commands.
        ASSERT_NO_FATAL_FAILURE(MakeExperiment(program));
        ASSERT_TRUE(ClickToolButton(kContourButton)) << "the behaviour view's Contour button";
        ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << LastLogLines();
        ASSERT_TRUE(ClickToolButton(kContourButton));
        ASSERT_EQ(GetTrackModeController()->GetMode(), 0) << LastLogLines();
        ASSERT_TRUE(ClickToolButton(kContourButton));
        ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << LastLogLines();
        const std::vector<int> views = LiveViews();
        EXPECT_GE(views.size(), 3u);
        EXPECT_TRUE(EveryViewMovesOn(views, 5)) << LastLogLines();
        const std::string said = console.Text();
        EXPECT_EQ(said.find("could not be started"), std::string::npos) << said;
    }

    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(p && p->IsBehaviourView());

    // The Tracking pane of the behaviour view: the threshold that takes the dark animal, and a
    // minimum size, set with its sliders.
    CPropWndTracker* tracker = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        tracker = PaneWndAt(PropWndTrackerTable, 0);
        return IsPaneWndOpen(tracker);
    }, 20));
    auto* tree = tracker->GetWidget() ? tracker->GetWidget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(ClickGridRow(frame, *tree, QStringLiteral("Threshold")), nullptr);
    ASSERT_TRUE(SlideTo(*tree, 170));
    ASSERT_NE(ClickGridRow(frame, *tree, QStringLiteral("Min Object Size")), nullptr);
    ASSERT_TRUE(SlideTo(*tree, 200));
    EXPECT_EQ(p->GetBodyThreshold(), 170);
    EXPECT_EQ(p->GetBodyMinArea(), 200);
    // The items keep what was set when the pane is rebuilt (tracking off and on again).
    ASSERT_TRUE(ClickToolButton(kContourButton));
    ASSERT_TRUE(ClickToolButton(kContourButton));
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1);
    EXPECT_EQ(p->GetBodyThreshold(), 170);
    EXPECT_EQ(p->GetBodyMinArea(), 200);
    ASSERT_TRUE(WaitUntil([&] {
        tracker = PaneWndAt(PropWndTrackerTable, 0);
        return IsPaneWndOpen(tracker);
    }, 20));
    tree = tracker->GetWidget()->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    for (const auto& [caption, value] : {std::pair{"Threshold", "170"}, std::pair{"Min Object Size", "200"}}) {
        const QList<QTreeWidgetItem*> rows =
            tree->findItems(QString::fromUtf8(caption), Qt::MatchExactly | Qt::MatchRecursive, 0);
        ASSERT_FALSE(rows.isEmpty()) << caption;
        EXPECT_EQ(rows.front()->text(1).trimmed().toStdString(), value) << caption;
    }

    // The tracker finds a body; its centre-of-gravity mark and its track are drawn in the
    // colours of the pane (red by default), not in the near-black of an object without colours.
    ASSERT_TRUE(WaitUntil([&] {
        QVX_ProcessorLock lock(*p);
        return p->GetAnimal().body.found;
    })) << "no body found";
    const QVX_Rgb cg = p->GetBodyCGColor();
    EXPECT_GT(int{cg.r} + cg.g + cg.b, 24);
    Marks contour, track;
    ASSERT_TRUE(WaitUntil([&] {
        contour = MarksIn(frame, DisplayLayer::Contour);
        track = MarksIn(frame, DisplayLayer::Track);
        return contour.count > 0 && track.count > 0;
    })) << "contour texels " << contour.count << ", track texels " << track.count;
    EXPECT_EQ(contour.dark, 0) << "of " << contour.count << " centre-of-gravity texels";
    EXPECT_EQ(track.dark, 0) << "of " << track.count << " track texels";
}


// The behaviour camera's newest frame in view 0's slot, and whether the view's frame thread has
// taken it; then, with the processor lock held, it is the frame the processor tracked last. Called
// with the processor lock held: the slot's lock is taken inside it, as the frame thread takes them.
struct CameraFrame {
    std::uint32_t counter = 0;
    bool taken = false;
};

CameraFrame NewestCameraFrame()
{
    QVX_CameraFrameSlot& slot = g_CameraFrameSlots[0];
    std::scoped_lock held(slot.lock);
    return {slot.frameCounter, !slot.filled};
}

// The behaviour camera's scene as the rig renders it: the floor disc and the animal's true centre
// for the newest frame the behaviour view has processed, in frame pixel indices.
struct SceneTruth {
    double floorX = 0, floorY = 0, floorRadius = 0;
    double bodyX = 0, bodyY = 0, bodyLength = 0;
    bool known = false;
};

SceneTruth TruthNow(QVX_SourceProcessor& p)
{
    SceneTruth t;
    std::shared_ptr<rig::Rig> rig = rig::ActiveRig();
    std::shared_ptr<rig::SimCamera> camera = rig ? rig->CameraBySerial(kBehaviourCameraSerial) : nullptr;
    if (!camera || !camera->Arena())
        return t;
    const flycap::DeviceControls controls = camera->GetControls();
    const double ox = controls.format7.offsetX + 0.5, oy = controls.format7.offsetY + 0.5;
    const rig::ArenaScene& scene = *camera->Arena();
    t.floorX = scene.ArenaCenterX() - ox;
    t.floorY = scene.ArenaCenterY() - oy;
    t.floorRadius = scene.ArenaRadius();
    std::uint32_t counter = 0;
    {
        QVX_ProcessorLock lock(p);
        counter = NewestCameraFrame().counter;
    }
    const auto record = camera->FrameRecordFor(counter);
    if (!record)
        return t;
    const rig::ArenaTruth truth = scene.Truth(record->sceneFrame);
    t.bodyX = truth.bodyX - ox;
    t.bodyY = truth.bodyY - oy;
    t.bodyLength = truth.bodyLength;
    t.known = true;
    return t;
}

// The drawn texels of a layer in view 0's tile counted by their distance from a frame point.
struct NearFar {
    int near = 0, far = 0;
};

NearFar DrawnAround(CMainFrame& frame, DisplayLayer layer, double x, double y, double nearReach, double farReach)
{
    NearFar n;
    ForEachDrawnTexel(frame, layer, [&](double tx, double ty, DWORD) {
        const double d = std::hypot(tx - x, ty - y);
        n.near += d <= nearReach ? 1 : 0;
        n.far += d > farReach ? 1 : 0;
    });
    return n;
}

// The value the behaviour view's Tracking pane shows in the row with this caption.
std::string RowText(const char* caption)
{
    CPropWndTracker* tracker = PaneWndAt(PropWndTrackerTable, 0);
    if (!IsPaneWndOpen(tracker) || !tracker->GetWidget())
        return "(no tracker pane)";
    auto* tree = tracker->GetWidget()->findChild<QTreeWidget*>();
    const QList<QTreeWidgetItem*> rows =
        tree ? tree->findItems(QString::fromUtf8(caption), Qt::MatchExactly | Qt::MatchRecursive, 0) : QList<QTreeWidgetItem*>{};
    return rows.isEmpty() ? "(no row)" : rows.front()->text(1).trimmed().toStdString();
}

// The program started on the demo rig with the experiment "Mouse", and an arena circle drawn with
// the mouse over the floor of the rig's arena, 6 pixels inside its edge: the Scene pane's "Add
// arena", its Circle tool, a drag across the floor disc. `p` is the behaviour view's processor and
// `scene` the rig's truth when the drawing began.
void WindowTrackingTest::StartWithArenaOverTheFloor(Program& program, QVX_SourceProcessor*& p, SceneTruth& scene)
{
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; })) << LastLogLines();
    frame.GetMainWindow()->resize(1900, 1040);
    Pump();
    ASSERT_NO_FATAL_FAILURE(MakeExperiment(program));
    p = GetSourceProcessor(0);
    ASSERT_TRUE(p && p->IsBehaviourView() && p->GetFrameWidth() > 0);
    ASSERT_TRUE(WaitUntil([&] { return (scene = TruthNow(*p)).known; }, 20)) << "the rig's behaviour camera";
    ASSERT_TRUE(ClickPaneButton(frame, kSceneBehaviourPaneId, kAddArena));
    ASSERT_TRUE(ClickPaneButton(frame, kSceneBehaviourPaneId, kDrawCircle));
    const double r = scene.floorRadius - 6.0;
    ASSERT_TRUE(DragOnView(frame, 0, QPointF(scene.floorX - r, scene.floorY - r), QPointF(scene.floorX + r, scene.floorY + r)));
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena() && p->GetArena()->GetShapeCount() == 1; }, 10))
        << "the arena circle" << LastLogLines();
}

// The arena circle drawn with the mouse over the floor of the demo rig's arena keeps the darker
// surround out of the tracker: with contour tracking switched on from the view's button, the
// contour and the track are drawn over the animal where the rig puts it, and nothing far from it.
// The threshold and minimum size set in the Tracking pane survive selecting the experiment again,
// a switch to Files and back, and Save Settings.
TEST_F(WindowTrackingTest, contour_and_track_are_drawn_over_the_animal_inside_the_drawn_arena)
{
    Program program("three-wavelength");
    QVX_SourceProcessor* p = nullptr;
    SceneTruth scene;
    ASSERT_NO_FATAL_FAILURE(StartWithArenaOverTheFloor(program, p, scene));
    CMainFrame& frame = *program.Frame();
    {
        const QVX_Shape& circle = *p->GetArena()->GetShape(0);
        EXPECT_NEAR(circle.centerX, scene.floorX, 4.0);
        EXPECT_NEAR(circle.centerY, scene.floorY, 4.0);
        EXPECT_LT(circle.halfWidth, scene.floorRadius) << "the circle stays on the floor";
    }

    // Contour tracking on, and the threshold that takes the dark animal with a minimum size.
    QTreeWidget* tree = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartContourOnTheDarkAnimal(frame, &tree));

    // The centre-of-gravity mark (contour tile) and the newest track step (track tile) lie at the
    // animal's true centre; no contour is drawn in the surround or elsewhere on the floor.
    SceneTruth now;
    NearFar contour, track;
    const bool drawn = WaitUntil([&] {
        now = TruthNow(*p);
        if (!now.known)
            return false;
        // The display may show a frame or two older than the newest one taken.
        const double reach = 0.3 * now.bodyLength, far = 1.2 * now.bodyLength;
        contour = DrawnAround(frame, DisplayLayer::Contour, now.bodyX, now.bodyY, reach, far);
        track = DrawnAround(frame, DisplayLayer::Track, now.bodyX, now.bodyY, reach, 1e9);
        return contour.near > 0 && contour.far == 0 && track.near > 0;
    });
    EXPECT_TRUE(drawn) << "animal at (" << now.bodyX << ", " << now.bodyY << "): contour texels near " << contour.near
                       << ", far " << contour.far << "; track texels near " << track.near << LastLogLines();

    // What the user set stays set on the roads that keep it.
    auto expectKept = [&](const char* road) {
        EXPECT_TRUE(WaitUntil([&] { return RowText("Threshold") == "170" && RowText("Min Object Size") == "201"; }, 10))
            << road << ": the pane shows threshold " << RowText("Threshold") << ", min size "
            << RowText("Min Object Size");
        QVX_SourceProcessor* q = GetSourceProcessor(0);
        ASSERT_NE(q, nullptr) << road;
        EXPECT_EQ(q->GetBodyThreshold(), 170) << road;
        EXPECT_EQ(q->GetBodyMinArea(), 201) << road;
    };
    {
        PressOkOnDialogs dialogs;
        ASSERT_TRUE(ClickExperimentRow(frame, "Mouse"));
        Pump();
        expectKept("the experiment selected again");
        ASSERT_TRUE(ChooseMenu(frame, "File", "Save Settings")) << LastLogLines();
        expectKept("Save Settings");
        ASSERT_TRUE(ClickExperimentRow(frame, "Mouse"));
        Pump();
        expectKept("the experiment selected after Save Settings");
        SetModalDialogRunner(nullptr);
    }
    // Another experiment made (it starts from its own settings), then this one selected again.
    {
        SetModalDialogRunner([](QDialog& dialog) {
            if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("1106")))
                QTest::keyClicks(name, QStringLiteral("Other"));
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == "OK")
                    b->click();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        ASSERT_TRUE(ClickToolButton(kExperAdd));
        SetModalDialogRunner(nullptr);
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 1; }, 20)) << LastLogLines();
        Pump();
        PressOkOnDialogs dialogs;
        ASSERT_TRUE(ClickExperimentRow(frame, "Mouse"));
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();
        Pump();
        expectKept("another experiment added, then this one selected");
    }
    // A configuration switch loads the factory settings and may leave no experiment selected;
    // selecting the experiment brings back its own values and tracking mode.
    ASSERT_TRUE(ChooseVideoSource(frame, VideoConfiguration::Files));
    ASSERT_TRUE(ChooseVideoSource(frame, VideoConfiguration::Cameras));
    ASSERT_TRUE(WaitUntil([] { return LiveViews().size() >= 3; })) << LastLogLines();
    {
        PressOkOnDialogs dialogs;
        if (MainExperimentList().GetCurrentExperimentIndex() < 0) {
            ASSERT_TRUE(ClickExperimentRow(frame, "Mouse"));
        }
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20));
        ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << "the experiment keeps its tracking mode";
        expectKept("Files and back to Cameras");
    }

    // After a recording the experiment has a recorded session: the tracker buttons are greyed,
    // and their tooltips say why and what to do.
    {
        PressOkOnDialogs dialogs;
        ASSERT_NO_FATAL_FAILURE(RecordAndStop(LiveViews(), 10));
    }
    ASSERT_TRUE(WaitUntil([] { return MainExperimentList().CurrentExperimentHasRecordedSessions(); }, 20)) << LastLogLines();
    QToolButton* contourButton = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        contourButton = ToolButtonFor(kContourButton);
        return contourButton && !contourButton->isEnabled() && contourButton->toolTip().contains("new experiment");
    }, 10)) << (contourButton ? contourButton->toolTip().toStdString() : std::string("no Contour button"));
    EXPECT_TRUE(contourButton && contourButton->toolTip().startsWith("Start object contour tracking"));
}

// The tracked body and the rig's truth of the frame it was tracked in. The truth is known only
// while the camera's newest frame is the one tracked last: on a loaded machine the camera may
// have published a newer one that the view has not taken yet, and then the frame tracked is not
// known.
struct TrackedFrame {
    std::uint32_t counter = 0;
    bool found = false;
    double x = 0, y = 0;
    SceneTruth truth;            // of the frame tracked, when known
    double bodyDistance = 1e9;   // from that truth
};

TrackedFrame TrackedNow(QVX_SourceProcessor& p)
{
    TrackedFrame t;
    bool taken = false;
    {
        QVX_ProcessorLock lock(p);
        const CameraFrame newest = NewestCameraFrame();
        t.counter = newest.counter;
        taken = newest.taken;
        const QVX_WholeBody& body = p.GetAnimal().body;
        t.found = body.found != 0;
        t.x = body.Full().x;
        t.y = body.Full().y;
    }
    std::shared_ptr<rig::Rig> rig = rig::ActiveRig();
    std::shared_ptr<rig::SimCamera> camera = rig ? rig->CameraBySerial(kBehaviourCameraSerial) : nullptr;
    const auto record = taken && camera && camera->Arena() ? camera->FrameRecordFor(t.counter) : std::nullopt;
    if (!record)
        return t;
    const flycap::DeviceControls controls = camera->GetControls();
    const rig::ArenaTruth truth = camera->Arena()->Truth(record->sceneFrame);
    t.truth.bodyX = truth.bodyX - (controls.format7.offsetX + 0.5);
    t.truth.bodyY = truth.bodyY - (controls.format7.offsetY + 0.5);
    t.truth.bodyLength = truth.bodyLength;
    t.truth.known = true;
    t.bodyDistance = std::hypot(t.x - t.truth.bodyX, t.y - t.truth.bodyY);
    return t;
}

// Waits until `frames` more frames of the behaviour camera were tracked after the call, then
// calls `check` with every further frame tracked until `frames` of them were seen; false when
// the frames stop coming.
template <typename F>
bool ForTrackedFrames(QVX_SourceProcessor& p, int warmUp, int frames, F check)
{
    const std::uint32_t start = TrackedNow(p).counter;
    if (!WaitUntil([&] { return TrackedNow(p).counter >= start + static_cast<std::uint32_t>(warmUp); }, 30))
        return false;
    std::uint32_t last = 0;
    int seen = 0;
    return WaitUntil([&] {
        const TrackedFrame t = TrackedNow(p);
        if (t.truth.known && t.counter != last) {
            last = t.counter;
            ++seen;
            check(t);
        }
        return seen >= frames;
    }, 60);
}

// On the demo rig of the default edition, an arena circle drawn with the mouse and the view's
// "C" alone find the animal: within a second of frames the tracked centre lies within 2 pixels
// of the rig's truth in every frame, the contour is drawn over the animal, and Record stays
// enabled. A handle drag that shrinks the arena across the animal's path bounds the tracker from
// the next frame: no body is tracked outside the new arena.
TEST_F(WindowTrackingTest, an_arena_drawn_with_the_mouse_bounds_contour_tracking_from_the_next_frame)
{
    Program program("three-wavelength");
    QVX_SourceProcessor* p = nullptr;
    SceneTruth scene;
    ASSERT_NO_FATAL_FAILURE(StartWithArenaOverTheFloor(program, p, scene));
    CMainFrame& frame = *program.Frame();

    ASSERT_TRUE(ClickToolButton(kContourButton)) << "the behaviour view's Contour button";
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << LastLogLines();
    int off = 0, lost = 0;
    double worst = 0;
    ASSERT_TRUE(ForTrackedFrames(*p, 30, 30, [&](const TrackedFrame& t) {
        if (!t.found) {
            ++lost;
            return;
        }
        const double d = t.bodyDistance;
        worst = std::max(worst, d);
        off += d > 2.0 ? 1 : 0;
    })) << LastLogLines();
    EXPECT_EQ(lost, 0) << "frames without a body";
    EXPECT_EQ(off, 0) << "frames farther than 2 pixels from the truth; the worst " << worst;
    NearFar contour;
    EXPECT_TRUE(WaitUntil([&] {
        const SceneTruth now = TruthNow(*p);
        contour = DrawnAround(frame, DisplayLayer::Contour, now.bodyX, now.bodyY, 0.3 * now.bodyLength,
                              1.2 * now.bodyLength);
        return now.known && contour.near > 0 && contour.far == 0;
    })) << "contour texels near " << contour.near << ", far " << contour.far;
    QToolButton* record = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (record = ToolButtonFor(kRecord)) && record->isEnabled(); }, 10))
        << (record ? record->toolTip().toStdString() : std::string("no Record button"));

    // A threshold that takes the floor too makes the whole arena the object: Record greys and
    // says why; the threshold set back enables it again.
    CPropWndTracker* tracker = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return IsPaneWndOpen(tracker = PaneWndAt(PropWndTrackerTable, 0)); }, 20));
    auto* tree = tracker->GetWidget() ? tracker->GetWidget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(tree, nullptr);
    ClickTabOf(frame, tree);
    ASSERT_NE(ClickGridRow(frame, *tree, QStringLiteral("Threshold")), nullptr);
    ASSERT_TRUE(SlideTo(*tree, 20));
    EXPECT_TRUE(WaitUntil([&] {
        record = ToolButtonFor(kRecord);
        return record && !record->isEnabled() && record->toolTip().contains("unreasonably large");
    }, 30)) << (record ? record->toolTip().toStdString() : std::string("no Record button"));
    // The threshold typed into the row: a word is refused with a message, the number is taken.
    ASSERT_NE(ClickGridRow(frame, *tree, QStringLiteral("Threshold")), nullptr);
    QLineEdit* typed = InplaceControl<QLineEdit>(*tree);
    ASSERT_NE(typed, nullptr) << "the Threshold row's number field";
    const std::size_t boxes = program.prompts.messageBoxes.size();
    QTest::mouseDClick(typed, Qt::LeftButton);
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("dark"));
    QTest::keyClick(typed, Qt::Key_Return);
    Pump();
    ASSERT_EQ(program.prompts.messageBoxes.size(), boxes + 1) << "no message for a word";
    EXPECT_NE(program.prompts.messageBoxes.back().text.find("is not a number"), std::string::npos)
        << program.prompts.messageBoxes.back().text;
    EXPECT_EQ(p->GetBodyThreshold(), 20);
    typed->selectAll();
    QTest::keyClicks(typed, QString::number(kDefaultBodyThreshold));
    QTest::keyClick(typed, Qt::Key_Return);
    Pump();
    EXPECT_EQ(p->GetBodyThreshold(), kDefaultBodyThreshold);
    EXPECT_TRUE(WaitUntil([&] { return (record = ToolButtonFor(kRecord)) && record->isEnabled(); }, 30))
        << (record ? record->toolTip().toStdString() : std::string("no Record button"));
    ASSERT_TRUE(WaitUntil([&] { return TrackedNow(*p).found; }, 20));

    // The circle's left handle dragged to the floor's centre: the arena keeps only the right half
    // of the floor, and the animal's path crosses its edge.
    const QVX_Shape* circle = p->GetArena()->GetShape(0);
    int handle = -1;
    for (int k = 0; k < QVX_HandleCount; ++k)
        if (handle < 0 || circle->handles[k].x < circle->handles[handle].x - 0.5 ||
            (std::fabs(circle->handles[k].x - circle->handles[handle].x) <= 0.5 &&
             std::fabs(circle->handles[k].y - circle->centerY) < std::fabs(circle->handles[handle].y - circle->centerY)))
            handle = k;
    const QPointF from(circle->handles[handle].x, circle->handles[handle].y);
    const float oldHalfWidth = circle->halfWidth;
    ASSERT_TRUE(DragOnView(frame, 0, from, QPointF(scene.floorX, from.y())));
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetShape(0)->halfWidth < 0.8f * oldHalfWidth; }, 10))
        << "the circle after the handle drag: half width " << p->GetArena()->GetShape(0)->halfWidth;
    const QVX_Arena* arena = p->GetArena();
    int outside = 0, inside = 0, insideLost = 0;
    ASSERT_TRUE(ForTrackedFrames(*p, 1, 150, [&](const TrackedFrame& t) {
        const bool truthInside = arena->ContainsPoint(static_cast<int>(t.truth.bodyX), static_cast<int>(t.truth.bodyY));
        if (t.found && !arena->ContainsPoint(static_cast<int>(t.x), static_cast<int>(t.y)))
            ++outside;
        if (truthInside && std::hypot(t.truth.bodyX - circle->centerX, t.truth.bodyY - circle->centerY) <
                               circle->halfWidth - t.truth.bodyLength) {
            ++inside;
            insideLost += t.found ? 0 : 1;
        }
    })) << LastLogLines();
    EXPECT_EQ(outside, 0) << "frames with a body tracked outside the shrunk arena";
    EXPECT_EQ(insideLost, 0) << "of " << inside << " frames with the animal well inside the arena";
}



// The in-place button of a Tracking pane row (1: the first from the left), as the grid shows it.
QToolButton* RowButton(QTreeWidget& tree, QTreeWidgetItem* row, int number)
{
    const QRect cell = tree.visualItemRect(row);
    std::vector<QToolButton*> buttons;
    for (QToolButton* b : tree.findChildren<QToolButton*>()) {
        if (!b->isVisible())
            continue;
        const QPoint centre = tree.viewport()->mapFrom(b->parentWidget(), b->geometry().center());
        if (centre.y() >= cell.top() && centre.y() <= cell.bottom())
            buttons.push_back(b);
    }
    std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    return number >= 1 && number <= static_cast<int>(buttons.size()) ? buttons[static_cast<std::size_t>(number - 1)] : nullptr;
}

// Runs a command line of our own temp paths and tools; its output goes to `out`.
int RunTool(const std::string& command, const std::filesystem::path& out)
{
    return std::system((command + " > '" + out.string() + "' 2>&1").c_str());
}

std::string FileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// After "Capture background" the behaviour recording's settings carry the background image
// (over 1 MB). Every AVI of the session is clean for other readers: ffprobe counts the frames
// the recorder wrote and ffmpeg decodes them all without an error line; our reader takes the
// settings back whole.
TEST_F(WindowTrackingTest, recordings_after_capturing_a_background_decode_in_ffmpeg_without_an_error)
{
    ASSERT_EQ(std::system("ffprobe -version > /dev/null 2>&1"), 0) << "ffprobe (Debian package ffmpeg) is needed";
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; })) << LastLogLines();
    frame.GetMainWindow()->resize(1900, 1040);
    Pump();
    ASSERT_NO_FATAL_FAILURE(MakeExperiment(program));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(p && p->IsBehaviourView() && p->GetFrameWidth() > 0);

    // The tracker set up as a user does before recording: the arena over the floor, contour
    // tracking with a threshold and size that find the animal.
    SceneTruth scene;
    ASSERT_TRUE(WaitUntil([&] { return (scene = TruthNow(*p)).known; }, 20)) << "the rig's behaviour camera";
    ASSERT_TRUE(ClickPaneButton(frame, kSceneBehaviourPaneId, kAddArena));
    ASSERT_TRUE(ClickPaneButton(frame, kSceneBehaviourPaneId, kDrawCircle));
    const double radius = scene.floorRadius - 6.0;
    ASSERT_TRUE(DragOnView(frame, 0, QPointF(scene.floorX - radius, scene.floorY - radius),
                           QPointF(scene.floorX + radius, scene.floorY + radius)));
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena() && p->GetArena()->GetShapeCount() == 1; }, 10)) << LastLogLines();
    QTreeWidget* tree = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartContourOnTheDarkAnimal(frame, &tree));
    QTreeWidgetItem* row = ClickGridRow(frame, *tree, QStringLiteral("Background Image"));
    ASSERT_NE(row, nullptr);
    QToolButton* capture = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (capture = RowButton(*tree, row, 1)) != nullptr && capture->isEnabled(); }, 10))
        << "no enabled capture button in the \"Background Image\" row";
    QTest::mouseClick(capture, Qt::LeftButton);
    Pump();
    ASSERT_TRUE(WaitUntil([] { return RowText("Background Image") == "Ready"; }, 20))
        << "the row reads \"" << RowText("Background Image") << "\"" << LastLogLines();

    std::vector<int> views;
    {
        PressOkOnDialogs dialogs;
        views = LiveViews();
        ASSERT_NO_FATAL_FAILURE(RecordAndStop(views, 40));
    }

    int checked = 0;
    bool sawBackground = false;
    for (int v : views) {
        CVideoRecorder* rec = GetSourceProcessor(v)->GetVideoRecorder();
        ASSERT_NE(rec, nullptr) << "view " << v;
        const std::filesystem::path avi = rec->GetAviPath();
        const int written = rec->GetFramesWritten();
        const std::string name = "view " + std::to_string(v + 1) + " (" + avi.filename().string() + ")";
        ASSERT_TRUE(std::filesystem::exists(avi)) << name;
        EXPECT_GT(written, 0) << name;
        const std::filesystem::path out = dir_.path() / "tool.txt";
        const std::string quoted = "'" + avi.string() + "'";
        EXPECT_EQ(RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
                          "-of default=noprint_wrappers=1:nokey=1 " + quoted, out), 0) << name;
        const std::string probed = FileText(out);
        EXPECT_EQ(probed, std::to_string(written) + "\n") << name << ": ffprobe says " << probed;
        EXPECT_EQ(RunTool("ffmpeg -nostdin -v error -i " + quoted + " -f null -", out), 0) << name;
        EXPECT_EQ(FileText(out), "") << name << ": ffmpeg reports errors";

        CAviReader reader;
        reader.Open(avi.string());
        ASSERT_TRUE(reader.IsOpenedOk()) << name << ": " << reader.GetLastProblem();
        EXPECT_TRUE(reader.IsOwnRecording()) << name;
        EXPECT_FALSE(reader.IsRecoveredRecording()) << name;
        EXPECT_EQ(reader.GetFrameCount(), written) << name;
        if (v == 0) {
            const std::int64_t image = std::int64_t(p->GetFrameWidth()) * p->GetFrameHeight();
            sawBackground = reader.GetSettingsSize() > image;
            EXPECT_TRUE(sawBackground) << name << ": settings of " << reader.GetSettingsSize() << " bytes";
        }
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

}  // namespace

namespace {

// Where every docked pane in front stands in the main window, by its name in the window, and the
// behaviour view's video target.
std::map<std::string, QRect> DockedPlaces(CMainFrame& frame)
{
    std::map<std::string, QRect> out;
    QMainWindow* main = frame.GetMainWindow();
    for (QDockWidget* d : main->findChildren<QDockWidget*>())
        if (d->isVisible() && !d->isFloating() && main->dockWidgetArea(d) != Qt::NoDockWidgetArea &&
            d->geometry().intersects(main->rect()))
            out[d->objectName().toStdString() + " \"" + d->windowTitle().toStdString() + "\""] = d->geometry();
    if (QWidget* target = VideoTarget(0))
        out["behaviour video"] = QRect(target->mapTo(main, QPoint(0, 0)), target->size());
    return out;
}

// The places alone, whichever tab of a group is in front.
std::vector<std::tuple<int, int, int, int>> PlacesOnly(const std::map<std::string, QRect>& places)
{
    std::vector<std::tuple<int, int, int, int>> out;
    for (const auto& [name, r] : places)
        out.emplace_back(r.x(), r.y(), r.width(), r.height());
    std::sort(out.begin(), out.end());
    return out;
}

std::string Describe(const std::map<std::string, QRect>& places)
{
    std::ostringstream s;
    for (const auto& [name, r] : places)
        s << "\n  " << name << " " << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
    return s.str();
}

// The places once nothing has moved for a second and a half.
std::map<std::string, QRect> SettledPlaces(CMainFrame& frame)
{
    std::map<std::string, QRect> last;
    auto since = std::chrono::steady_clock::now();
    WaitUntil([&] {
        const auto now = DockedPlaces(frame);
        const auto at = std::chrono::steady_clock::now();
        if (now != last || now.empty()) {
            last = now;
            since = at;
            return false;
        }
        return at - since >= std::chrono::milliseconds(1500);
    }, 60);
    return last;
}

// Switching contour tracking on with the view's button brings the Tracking pane to the front of
// its tab group and keeps the window as it is: every pane in front keeps its place and size, and
// so does the behaviour view's video; switching it off again too.
TEST_F(WindowTrackingTest, the_contour_button_keeps_every_pane_in_its_place)
{
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; })) << LastLogLines();
    frame.GetMainWindow()->resize(1900, 1040);
    Pump();
    ASSERT_NO_FATAL_FAILURE(MakeExperiment(program));
    const auto before = SettledPlaces(frame);
    ASSERT_TRUE(ClickToolButton(kContourButton)) << "the behaviour view's Contour button";
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << LastLogLines();
    const auto on = SettledPlaces(frame);
    EXPECT_EQ(PlacesOnly(on), PlacesOnly(before)) << "before:" << Describe(before) << "\nafter C:" << Describe(on);
    CPropWndTracker* tracker = PaneWndAt(PropWndTrackerTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(tracker));
    EXPECT_TRUE(tracker->GetWidget() && !tracker->GetWidget()->visibleRegion().isEmpty()) << "the Tracking pane in front";
    // It opens at its group's height, which still shows at least 64 x 64 of its grid's rows.
    if (auto* grid = tracker->GetWidget() ? tracker->GetWidget()->findChild<QTreeWidget*>() : nullptr) {
        EXPECT_TRUE(grid->viewport()->width() >= 64 && grid->viewport()->height() >= 64)
            << "the Tracking grid shows " << grid->viewport()->width() << "x" << grid->viewport()->height();
    } else {
        ADD_FAILURE() << "no grid in the Tracking pane";
    }
    ASSERT_TRUE(ClickToolButton(kContourButton));
    ASSERT_EQ(GetTrackModeController()->GetMode(), 0) << LastLogLines();
    const auto off = SettledPlaces(frame);
    EXPECT_EQ(PlacesOnly(off), PlacesOnly(before)) << "before:" << Describe(before) << "\nafter C twice:" << Describe(off);
}

// The behaviour camera's shutter time as the camera has it, in milliseconds.
float BehaviourCameraShutter()
{
    std::shared_ptr<rig::Rig> rig = rig::ActiveRig();
    std::shared_ptr<rig::SimCamera> camera = rig ? rig->CameraBySerial(kBehaviourCameraSerial) : nullptr;
    flycap::Property shutter(flycap::SHUTTER);
    if (!camera || camera->GetProperty(&shutter) != flycap::ErrorType::Ok)
        return -1.0f;
    return shutter.absValue;
}

// The behaviour camera's "Shutter (ms)" row takes a time typed into its field: a word is refused
// with a message naming the range and the camera keeps its time; a number is given to the camera
// and the row shows it.
TEST_F(WindowTrackingTest, the_shutter_row_takes_a_typed_time_and_refuses_a_word)
{
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; })) << LastLogLines();
    frame.GetMainWindow()->resize(1900, 1040);
    Pump();
    ASSERT_NO_FATAL_FAILURE(MakeExperiment(program));
    CPropWndRec* source = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return IsPaneWndOpen(source = PaneWndAt(PropWndRecTable, 0)); }, 20));
    auto* tree = source->GetWidget() ? source->GetWidget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(tree, nullptr);
    const float before = BehaviourCameraShutter();
    ASSERT_GT(before, 0.0f);
    const float typedTime = std::fabs(before - 5.0f) < 1.0f ? 3.0f : 5.0f;
    ASSERT_NE(ClickGridRow(frame, *tree, QStringLiteral("Shutter (ms)")), nullptr);
    QLineEdit* field = InplaceControl<QLineEdit>(*tree);
    ASSERT_NE(field, nullptr) << "the Shutter row's number field";
    const std::size_t boxes = program.prompts.messageBoxes.size();
    QTest::mouseDClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("slow"));
    QTest::keyClick(field, Qt::Key_Return);
    Pump();
    ASSERT_EQ(program.prompts.messageBoxes.size(), boxes + 1) << "no message for a word";
    const std::string said = program.prompts.messageBoxes.back().text;
    EXPECT_NE(said.find("\"slow\" is not a number. Type a number from 0.031 to "), std::string::npos) << said;
    EXPECT_FLOAT_EQ(BehaviourCameraShutter(), before);
    field->selectAll();
    QTest::keyClicks(field, QString::number(static_cast<int>(typedTime)));
    QTest::keyClick(field, Qt::Key_Return);
    Pump();
    EXPECT_TRUE(WaitUntil([&] { return std::fabs(BehaviourCameraShutter() - typedTime) < 0.01f; }, 10))
        << "the camera's shutter " << BehaviourCameraShutter() << " ms";
    const QList<QTreeWidgetItem*> rows = tree->findItems(QStringLiteral("Shutter (ms)"), Qt::MatchExactly | Qt::MatchRecursive, 0);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.front()->text(1).trimmed().toStdString(), std::to_string(static_cast<int>(typedTime)));
    EXPECT_EQ(program.prompts.messageBoxes.size(), boxes + 1);
}

// The pixels of the picture in the tracking window's colour (yellow by default): nothing else on
// the demo rig's view is yellow.
int YellowPixels(const QImage& picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            n += qRed(c) > 160 && qGreen(c) > 160 && qBlue(c) < 100 ? 1 : 0;
        }
    return n;
}

// Contour tracking switched off with the view's button takes its marks off the view at once: the
// tracking window, the centre of gravity and the track drawn while it ran are not left painted
// where the animal was.
TEST_F(WindowTrackingTest, switching_contour_tracking_off_takes_its_marks_off_the_view)
{
    Program program("three-wavelength");
    QVX_SourceProcessor* p = nullptr;
    SceneTruth scene;
    ASSERT_NO_FATAL_FAILURE(StartWithArenaOverTheFloor(program, p, scene));
    CMainFrame& frame = *program.Frame();
    QTreeWidget* tree = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartContourOnTheDarkAnimal(frame, &tree));
    int yellow = 0;
    ASSERT_TRUE(WaitUntil([&] { return (yellow = YellowPixels(ScreenPicture(VideoTarget(0)))) > 20; }, 30))
        << "the tracking window on the view while tracking: " << yellow << " yellow pixels";
    ASSERT_TRUE(WaitUntil([&] { return MarksIn(frame, DisplayLayer::Track).count > 0; }, 30)) << "no track drawn";
    ASSERT_TRUE(ClickToolButton(kContourButton));
    ASSERT_EQ(GetTrackModeController()->GetMode(), 0) << LastLogLines();
    Marks contour, track;
    EXPECT_TRUE(WaitUntil([&] {
        yellow = YellowPixels(ScreenPicture(VideoTarget(0)));
        contour = MarksIn(frame, DisplayLayer::Contour);
        track = MarksIn(frame, DisplayLayer::Track);
        return yellow == 0 && contour.count == 0 && track.count == 0;
    }, 10)) << yellow << " yellow pixels on the view, " << contour.count << " contour and " << track.count
            << " track texels after tracking was switched off";
    // The frames go on coming and nothing is drawn again.
    ASSERT_TRUE(EveryViewMovesOn({0}, 10));
    EXPECT_EQ(YellowPixels(ScreenPicture(VideoTarget(0))), 0);
    EXPECT_EQ(MarksIn(frame, DisplayLayer::Contour).count, 0);
}

// Not a test: the program held running on the demo rig for bench/live/live_cores.py, which starts
// it (--tracking) and reads its threads' times and the screen's damage from outside. The window as
// a user leaves it: an experiment, the arena circle drawn over the floor and, with
// NORV_LIVE_TRACKING=1, contour tracking switched on with the view's button. Then it prints
// "live: ready" and, once a second, the behaviour view's processed frame count, for
// NORV_LIVE_SECONDS (60 unless set). Never run by CTest (disabled).
TEST_F(WindowTrackingTest, DISABLED_held_on_the_demo_rig_for_the_live_measure)
{
    const char* tracking = std::getenv("NORV_LIVE_TRACKING");
    const char* seconds = std::getenv("NORV_LIVE_SECONDS");
    const int hold = seconds ? std::max(1, std::atoi(seconds)) : 60;
    Program program("three-wavelength");
    QVX_SourceProcessor* p = nullptr;
    SceneTruth scene;
    ASSERT_NO_FATAL_FAILURE(StartWithArenaOverTheFloor(program, p, scene));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        program.Frame()->GetMainWindow()->setGeometry(screen->availableGeometry());
    Pump();
    if (tracking && std::string(tracking) == "1") {
        ASSERT_TRUE(ClickToolButton(kContourButton)) << "the behaviour view's Contour button";
        ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << LastLogLines();
    }
    std::fprintf(stderr, "live: ready, tracking mode %d\n", GetTrackModeController()->GetMode());
    // The program's own event loop runs the window, as in main().
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        std::fprintf(stderr, "live: behaviour frames %d at %.3f\n", p->GetFramesProcessed(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    });
    tick.start(1000);
    QTimer::singleShot(hold * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace
