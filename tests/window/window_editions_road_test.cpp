// The main road of each edition family as its user walks it from the first start, the program
// started as main() starts it with an "edition.ini" beside it: the configuration that plays
// video files (the toolbar's combo when the start is elsewhere), the demo behaviour video opened
// with the Source pane's open button, the file retracked (the toolbar's data combo), an arena
// circle drawn with the mouse over the video's floor with the Scene pane's tools, contour
// tracking switched on with the view's button and the Tracking pane's sliders, the file played
// with the Play button: the contour and the track are drawn in the display tile over the animal
// where the scene that made the video puts it. The coordinates the file carries are then written
// by the File menu's Extractor (its rows dragged into "Data to Extract", "Extract Data") into a
// CSV file whose rows hold the scene's positions frame by frame.
//
// The photometry editions play a file only as a session of an experiment that has recorded
// sessions (their coordinates are exported per session from the Sessions pane): there the open
// button of a first start says what to do and opens nothing.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "platform/rig/scene_arena.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/editiontable.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "window_app.h"
#include "window_case.h"
#include "window_decode.h"
#include "window_editions_common.h"
#include "window_live.h"
#include "window_widgets.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

constexpr UINT kContourButton = 32820, kAddArena = 32996, kDrawCircle = 32844, kDrawEllipse = 32845,
               kDrawRectangle = 32846, kDrawPolygon = 32848, kAddZoneOrFiber = 32920;
constexpr int kScenePaneOfSource1 = 905;
constexpr UINT kFile1 = 33041;

// ---- the widgets --------------------------------------------------------------------------------

// The toolbar button of command `id` in source 1's Scene pane.
QToolButton* SceneButton(UINT id)
{
    auto* pane = WindowApp::Window()->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kScenePaneOfSource1));
    if (!pane)
        return nullptr;
    for (QToolBar* bar : pane->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (ui::CFrameWnd::CommandIdOf(a) == id)
                return qobject_cast<QToolButton*>(bar->widgetForAction(a));
    return nullptr;
}

// The main window's combo that holds an item with this text, shown.
QComboBox* ComboWith(const QString& text)
{
    for (QComboBox* c : WindowApp::Window()->findChildren<QComboBox*>())
        if (c->isVisible() && c->findText(text) >= 0)
            return c;
    return nullptr;
}

// A menu path chosen again, every menu closed, when a busy X server dropped a popup.
bool ChooseMenuPath(WindowApp& app, const std::vector<std::string>& path, std::string* why)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (app.ChooseMenu(path, why))
            return true;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<QMenu*>(top); open && open->isVisible())
                open->hide();
        WaitUntil([] { return false; }, 1);
    }
    return false;
}

// A row of one list of the extractor dragged with the mouse onto the other list.
bool DragRow(QTableWidget* from, QTableWidget* to, const QString& text)
{
    auto holds = [](QTableWidget* list, const QString& t) {
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->item(r, 0) && list->item(r, 0)->text() == t)
                return list->item(r, 0);
        return static_cast<QTableWidgetItem*>(nullptr);
    };
    // A dialog that a busy X server has not shown yet takes no drag: wait for it, and drag again
    // when the row did not arrive.
    if (!QTest::qWaitForWindowExposed(from->window(), 30000))
        return false;
    for (int attempt = 0; attempt < 5 && !holds(to, text); ++attempt) {
        QTableWidgetItem* item = holds(from, text);
        if (!item)
            return false;
        from->scrollToItem(item);
        Pump();
        const QPoint start = from->visualItemRect(item).center();
        const QPoint target = to->viewport()->mapToGlobal(to->viewport()->rect().center());
        RaiseUntilListsShown(from, from->viewport()->mapToGlobal(start), to, target);
        const QPoint end = from->viewport()->mapFromGlobal(target);
        QTest::mousePress(from->viewport(), Qt::LeftButton, {}, start);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(from->viewport(), start + (end - start) * i / 8);
        QTest::mouseRelease(from->viewport(), Qt::LeftButton, {}, end);
        Pump();
        // A loaded machine may hand the drop on later than the release.
        WaitUntil([&] { return holds(to, text) != nullptr; }, 2);
    }
    return holds(to, text) != nullptr;
}

std::vector<std::string> ListTexts(QTableWidget* list)
{
    std::vector<std::string> texts;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0))
            texts.push_back(list->item(r, 0)->text().toStdString());
    return texts;
}

// ---- what the display and the files show ----------------------------------------------------------

// The scene the demo video was made from.
rig::ArenaScene DemoScene(int framesPerSecond)
{
    rig::ArenaSceneOptions o;
    o.width = demovideo::kBehaviourWidth;
    o.height = demovideo::kBehaviourHeight;
    o.seed = 1;
    o.framesPerSecond = framesPerSecond;
    return rig::ArenaScene(o);
}

// The drawn texels of a layer in view 0's tile counted by their distance from a frame point.
struct NearFar {
    int near = 0, far = 0;
};

NearFar DrawnAround(CMainFrame& frame, DisplayLayer layer, double x, double y, double nearReach, double farReach)
{
    NearFar n;
    CND3DWnd* wnd = frame.GetDisplayWindow();
    if (!wnd || !wnd->SystemTexture(layer))
        return n;
    const display::Texture& t = *wnd->SystemTexture(layer);
    const display::Rect tile = wnd->TileRect(0);
    const float scale = frame.GetDisplayScale(0);
    for (int ty = tile.top; ty < tile.bottom; ++ty)
        for (int tx = tile.left; tx < tile.right; ++tx) {
            DWORD v;
            std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
            if ((v & 0x00FFFFFFu) == 0)
                continue;
            const double d = std::hypot((tx - tile.left) * scale - x, (ty - tile.top) * scale - y);
            n.near += d <= nearReach ? 1 : 0;
            n.far += d > farReach ? 1 : 0;
        }
    return n;
}

// A comma-separated file, CR LF at each line's end.
std::vector<std::vector<std::string>> ReadCsv(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(s, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::stringstream cs(line);
        std::string cell;
        while (std::getline(cs, cell, ','))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// What File > Extractor wrote: the rows dragged into "Data to Extract" and the data file.
struct Extracted {
    std::vector<std::string> chosen;
    fs::path file;
    bool finished = false;  // the export ran to its end
};

// File > Extractor on the open file: for each of `wanted`, the first row of "Available Data"
// whose text begins with it dragged into "Data to Extract", then "Extract Data" and Close.
Extracted RunTheExtractor(WindowApp& app, const std::vector<std::string>& wanted)
{
    Extracted out;
    app.Dialogs().Expect("Extractor", [&](QDialog& dialog) {
        auto* available = dialog.findChild<QTableWidget*>("1476");
        auto* extract = dialog.findChild<QTableWidget*>("1478");
        auto* run = dialog.findChild<QPushButton*>("1481");
        auto* stop = dialog.findChild<QPushButton*>("1483");
        auto* close = dialog.findChild<QPushButton*>("1");
        auto* name = dialog.findChild<QLineEdit*>("1474");
        if (!available || !extract || !run || !stop || !close || !name)
            return;
        for (const std::string& w : wanted)
            for (const std::string& text : ListTexts(available))
                if (text.rfind(w, 0) == 0) {
                    DragRow(available, extract, QString::fromStdString(text));
                    break;
                }
        out.chosen = ListTexts(extract);
        out.file = name->text().toStdString();
        if (!run->isEnabled())
            return;
        QTest::mouseClick(run, Qt::LeftButton);
        Pump();
        out.finished = WaitUntil([&] { return !stop->isEnabled() && close->isEnabled() && run->isEnabled(); }, 60);
        QTest::mouseClick(close, Qt::LeftButton);
        Pump();
    });
    std::string why;
    EXPECT_TRUE(ChooseMenuPath(app, {"File", "Extractor..."}, &why)) << why;
    EXPECT_TRUE(WaitUntil([&] { return app.Dialogs().Pending().empty(); }, 30)) << "no Extractor came" << app.Log().Tail();
    EXPECT_TRUE(app.Dialogs().unexpected.empty()) << Joined(app.Dialogs().unexpected);
    return out;
}

// ---- the road -------------------------------------------------------------------------------------

// The demo video opened in view `view` from its Source pane.
void OpenInView(WindowApp& app, int view, const fs::path& file)
{
    ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, view, file));
    ASSERT_TRUE(WaitUntil([&] {
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        return p && p->IsVideoFileOpen() && p->GetFrameWidth() == demovideo::kBehaviourWidth;
    }, 20)) << "view " << view + 1 << app.Log().Tail() << BoxTexts(app.Prompts());
}


// Contour tracking from the view's button; the threshold that takes the dark animal and a
// minimum size from the Tracking pane's sliders.
void ContourOnTheDarkAnimal(WindowApp& app, QVX_SourceProcessor& p)
{
    std::string why;
    ASSERT_TRUE(ClickCommand(kContourButton, &why)) << why;
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetMode() == 1; }, 10)) << app.Log().Tail();
    CPropWndTracker* tracker = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return IsPaneWndOpen(tracker = PaneWndAt(PropWndTrackerTable, 0)); }, 20))
        << "the Tracking pane";
    auto* trackerTree = tracker->GetWidget() ? tracker->GetWidget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(trackerTree, nullptr);
    ASSERT_NE(ClickGridRow(*WindowApp::Window(), *trackerTree, QStringLiteral("Threshold")), nullptr);
    ASSERT_TRUE(SlideTo(*trackerTree, 170));
    ASSERT_NE(ClickGridRow(*WindowApp::Window(), *trackerTree, QStringLiteral("Min Object Size")), nullptr);
    ASSERT_TRUE(SlideTo(*trackerTree, 201));
    ASSERT_TRUE(WaitUntil([&] {
        QVX_ProcessorLock lock(p);
        return p.GetBodyThreshold() == 170 && p.GetBodyMinArea() == 201;
    }, 30)) << app.Log().Tail();
}

class WindowEditionRoadsTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    void Walk(const char* letters);
    void StartRetrackedWithArena(WindowApp& app, const rig::ArenaScene& scene);
    // Writes the demo behaviour video of `frames` frames into the test's folder; video_ names it.
    void WriteDemoVideo(int frames, int framesPerSecond);
    // The rig BCD's user starts on the first time.
    static const char* BcdFirstStartRig();

    norv::test::TempDir dir_;
    fs::path video_;
    std::string greyedTip_;
};

void WindowEditionRoadsTest::WriteDemoVideo(int frames, int framesPerSecond)
{
    demovideo::Options demo;
    demo.folder = dir_.path();
    demo.frames = frames;
    demo.framesPerSecond = framesPerSecond;
    const demovideo::Result written = demovideo::Write(demo);
    ASSERT_TRUE(written.ok) << written.problem;
    video_ = written.behaviourFile;
}

const char* WindowEditionRoadsTest::BcdFirstStartRig()
{
    for (const EditionRow& r : EditionTable())
        if (std::string(r.letters) == "BCD")
            return FirstStartRig(r);
    ADD_FAILURE() << "the edition table has no BCD";
    return "none";
}

// BCD started on the demo video: the first start, Files, the other file views closed, the video
// opened in view 1 and retracked, and an arena circle drawn over its floor with the Scene pane.
void WindowEditionRoadsTest::StartRetrackedWithArena(WindowApp& app, const rig::ArenaScene& scene)
{
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    FitToScreen(WindowApp::Window());
    if (!TheVideoConfig().IsFiles()) {
        QComboBox* configs = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (configs = ComboWith("Files")) != nullptr; }, 20)) << app.Log().Tail();
        ASSERT_TRUE(ChooseInCombo(configs, "Files", &why)) << why;
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30)) << app.Log().Tail();
    }
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0) != nullptr; }, 30)) << app.Log().Tail();
    for (int k = 1; k < kMaxVideoSources; ++k)
        if (TheVideoConfig().fileOn[static_cast<std::size_t>(k)]) {
            ASSERT_TRUE(ClickCommand(kFile1 + static_cast<UINT>(k), &why)) << why;
            ASSERT_TRUE(WaitUntil([&] { return !TheVideoConfig().fileOn[static_cast<std::size_t>(k)]; }, 20));
        }
    ASSERT_NO_FATAL_FAILURE(OpenInView(app, 0, video_));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    QMainWindow* window = WindowApp::Window();
    if (!window->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kScenePaneOfSource1))) {
        ASSERT_TRUE(ChooseMenuPath(app, {"View", "Source 1", "Scene"}, &why)) << why;
    }
    // Before the retrack Add arena is greyed; its tooltip is kept for the caller.
    QToolButton* addArena = nullptr;
    WaitUntil([&] {
        addArena = SceneButton(kAddArena);
        return addArena && !addArena->isEnabled() && !addArena->toolTip().isEmpty();
    }, 10);
    greyedTip_ = addArena && !addArena->isEnabled() ? addArena->toolTip().toStdString() : std::string("(enabled)");
    QComboBox* dataMode = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        dataMode = ComboWith("Retrack AVI");
        return dataMode && dataMode->isEnabled();
    }, 20)) << app.Log().Tail();
    ASSERT_TRUE(ChooseInCombo(dataMode, "Retrack AVI", &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return p->IsRetrackMode(); }, 10)) << app.Log().Tail();
    ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(*window, kScenePaneOfSource1, kAddArena); }, 10));
    ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(*window, kScenePaneOfSource1, kDrawCircle); }, 10));
    const double floorX = scene.ArenaCenterX() - 0.5, floorY = scene.ArenaCenterY() - 0.5;
    const double r = scene.ArenaRadius() - 6.0;
    ASSERT_TRUE(DragOnView(*window, 0, QPointF(floorX - r, floorY - r), QPointF(floorX + r, floorY + r)));
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena() && p->GetArena()->GetShapeCount() == 1; }, 10))
        << "the arena circle" << app.Log().Tail();
}

void WindowEditionRoadsTest::Walk(const char* letters)
{
    const EditionRow* row = nullptr;
    for (const EditionRow& r : EditionTable())
        if (std::string(r.letters) == letters)
            row = &r;
    ASSERT_NE(row, nullptr) << letters << " is no edition of the table";
    constexpr int kFramesPerSecond = 10;
    demovideo::Options demo;
    demo.folder = dir_.path();
    demo.frames = 300;
    demo.framesPerSecond = kFramesPerSecond;
    const demovideo::Result written = demovideo::Write(demo);
    ASSERT_TRUE(written.ok) << written.problem;
    const rig::ArenaScene scene = DemoScene(kFramesPerSecond);

    WindowApp app(dir_.path() / "program-root", FirstStartRig(*row));
    app.InstallEdition(std::string("Flags=") + letters + "\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    ASSERT_EQ(GetVantorApp()->GetEdition().Letters(), letters) << app.Log().Tail();
    QMainWindow* window = WindowApp::Window();
    FitToScreen(window);
    CMainFrame& frame = *app.Frame();

    // The configuration that plays files, chosen in the toolbar's combo when the start is elsewhere.
    if (!TheVideoConfig().IsFiles()) {
        QComboBox* configs = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (configs = ComboWith("Files")) != nullptr; }, 20))
            << "no combo offers Files" << app.Log().Tail();
        ASSERT_TRUE(ChooseInCombo(configs, "Files", &why)) << why;
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30)) << app.Log().Tail();
    }
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0) != nullptr; }, 30)) << "no file view 1" << app.Log().Tail();
    const bool experimentEdition = row->purpose == EditionPurpose::Photometry;
    if (!experimentEdition) {
        // A file view waits for its file: the views this road leaves empty are closed with
        // their toolbar buttons (File 2 to File 8), so that the one file can be retracked.
        for (int k = 1; k < kMaxVideoSources; ++k)
            if (TheVideoConfig().fileOn[static_cast<std::size_t>(k)]) {
                ASSERT_TRUE(ClickCommand(kFile1 + static_cast<UINT>(k), &why)) << why;
                ASSERT_TRUE(WaitUntil([&] { return !TheVideoConfig().fileOn[static_cast<std::size_t>(k)]; }, 20))
                    << "File " << k + 1 << " stays on" << app.Log().Tail();
            }
    }

    // The demo video opened with the Source pane's open button.
    if (experimentEdition) {
        // A file is played as a session of an experiment: the open button says what to do.
        const std::size_t boxes = app.Prompts().messageBoxes.size();
        ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, written.behaviourFile));
        ASSERT_TRUE(WaitUntil([&] { return app.Prompts().messageBoxes.size() > boxes; }, 10)) << app.Log().Tail();
        EXPECT_EQ(app.Prompts().messageBoxes.back().text,
                  "To open video file please select an experiment and switch to\nAdd New Sessions mode.");
        EXPECT_FALSE(GetSourceProcessor(0)->IsVideoFileOpen());
        EXPECT_TRUE(app.Exit(&why)) << why;
        return;
    }
    ASSERT_NO_FATAL_FAILURE(OpenInView(app, 0, written.behaviourFile));
    QVX_SourceProcessor* p = GetSourceProcessor(0);

    // Retracked: the toolbar's data combo.
    QComboBox* dataMode = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        dataMode = ComboWith("Retrack AVI");
        return dataMode && dataMode->isEnabled();
    }, 20)) << "the toolbar's data combo" << app.Log().Tail();
    ASSERT_TRUE(ChooseInCombo(dataMode, "Retrack AVI", &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return p->IsRetrackMode(); }, 10)) << app.Log().Tail();

    // The arena circle over the floor, drawn with the Scene pane's tools.
    if (!frame.GetMainWindow()->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kScenePaneOfSource1))) {
        ASSERT_TRUE(ChooseMenuPath(app, {"View", "Source 1", "Scene"}, &why)) << why;
    }
    ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(*WindowApp::Window(), kScenePaneOfSource1, kAddArena); }, 10)) << "the Scene pane's Add arena";
    if (auto* scenePane = window->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kScenePaneOfSource1)))
        if (auto* sceneTree = scenePane->findChild<QTreeWidget*>())
            ClickGridRow(*WindowApp::Window(), *sceneTree, QStringLiteral("Arena"));
    ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(*WindowApp::Window(), kScenePaneOfSource1, kDrawCircle); }, 10)) << "the Scene pane's Circle";
    const double floorX = scene.ArenaCenterX() - 0.5, floorY = scene.ArenaCenterY() - 0.5;
    const double r = scene.ArenaRadius() - 6.0;
    ASSERT_TRUE(DragOnView(*WindowApp::Window(), 0, QPointF(floorX - r, floorY - r), QPointF(floorX + r, floorY + r)));
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena() && p->GetArena()->GetShapeCount() == 1; }, 10))
        << "the arena circle" << app.Log().Tail();

    ASSERT_NO_FATAL_FAILURE(ContourOnTheDarkAnimal(app, *p));

    // Played: the contour mark and the track are drawn over the animal where the scene puts it
    // in the frame on show (the display may show a frame or two older), nothing far from it.
    if (frame.GetFilePlayback().state.load() != kFilePlaybackPlaying) {
        ASSERT_TRUE(ClickCommand(ID_FILE_PLAYBACK, &why)) << why;
    }
    const int from = p->GetShownFrameIndex();
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() >= from + 5; }, 60)) << "the file plays" << app.Log().Tail();
    NearFar contour, track;
    double bodyX = 0, bodyY = 0;
    EXPECT_TRUE(WaitUntil([&] {
        const int shown = p->GetShownFrameIndex();
        const rig::ArenaTruth truth = scene.Truth(static_cast<std::uint64_t>(std::max(0, shown)));
        bodyX = truth.bodyX - 0.5;
        bodyY = truth.bodyY - 0.5;
        contour = DrawnAround(frame, DisplayLayer::Contour, bodyX, bodyY, 0.5 * truth.bodyLength, 1.5 * truth.bodyLength);
        track = DrawnAround(frame, DisplayLayer::Track, bodyX, bodyY, 0.5 * truth.bodyLength, 1e9);
        return contour.near > 0 && contour.far == 0 && track.near > 0;
    }, 60)) << "animal at (" << bodyX << ", " << bodyY << "): contour texels near " << contour.near << ", far "
            << contour.far << "; track texels near " << track.near << app.Log().Tail();


    // Paused, the file's own data again, and its coordinates written by the Extractor.
    ASSERT_TRUE(ChooseMenuPath(app, {"DVR", "Pause"}, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return dataMode->isEnabled(); }, 20)) << "the data combo stays greyed" << app.Log().Tail();
    ASSERT_TRUE(ChooseInCombo(dataMode, "Data from AVI", &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return !p->IsRetrackMode(); }, 10)) << app.Log().Tail();

    const Extracted extracted = RunTheExtractor(app, {"Frame Number", "LED 1 Coords"});
    ASSERT_EQ(extracted.chosen, (std::vector<std::string>{"Frame Number", "LED 1 Coords"})) << "the dragged rows";
    ASSERT_TRUE(extracted.finished) << "the export did not end" << BoxTexts(app.Prompts());
    const fs::path dataFile = extracted.file;

    const auto rows = ReadCsv(dataFile);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(demo.frames) + 1) << dataFile << ": a header and a row per frame";
    EXPECT_EQ(rows[0], (std::vector<std::string>{"#", "Frame_Number", "X1.1_pix", "Y1.1_pix"}));
    int near = 0;
    std::string far;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 4u) << "row " << i;
        const int number = std::stoi(rows[i][1]);
        const rig::ArenaTruth truth = scene.Truth(static_cast<std::uint64_t>(number - 1));
        ASSERT_FALSE(truth.leds.empty());
        const double dx = std::stod(rows[i][2]) - truth.leds[0].x, dy = std::stod(rows[i][3]) - truth.leds[0].y;
        if (std::hypot(dx, dy) <= 1.0)
            ++near;
        else if (far.size() < 200)
            far += " frame " + rows[i][1] + " (" + rows[i][2] + ", " + rows[i][3] + ")";
    }
    EXPECT_EQ(near, demo.frames) << "rows away from the scene's LED:" << far;
    EXPECT_TRUE(app.Exit(&why)) << why;
}

TEST_F(WindowEditionRoadsTest, photometry_says_how_a_video_file_is_opened)
{
    Walk("BCL");
}

TEST_F(WindowEditionRoadsTest, behaviour_recording_opens_tracks_plays_and_exports_a_video_files_coordinates)
{
    Walk("BCF");
}

TEST_F(WindowEditionRoadsTest, external_system_recording_opens_tracks_plays_and_exports_a_video_files_coordinates)
{
    Walk("BCD");
}

// The 3D editions, with and without recording: both start with every file view on, and the
// views the one file leaves empty are closed with their File buttons.
TEST_F(WindowEditionRoadsTest, three_d_opens_tracks_plays_and_exports_a_video_files_coordinates)
{
    Walk("BCG");
}

TEST_F(WindowEditionRoadsTest, three_d_recording_opens_tracks_plays_and_exports_a_video_files_coordinates)
{
    Walk("BCFG");
}

// In the external-system recording edition a played file takes an arena only once it is
// retracked, and Add arena and the shape tools say so while it is not. Retracked, zones are drawn
// with every shape tool of the Scene pane: circle, ellipse and rectangle drags and polygon clicks.
// The Video Edit pane's frame box then takes a typed frame number.
TEST_F(WindowEditionRoadsTest, external_system_recording_draws_zones_with_every_shape_tool_in_a_retracked_file)
{
    ASSERT_NO_FATAL_FAILURE(WriteDemoVideo(60, 10));
    const rig::ArenaScene scene = DemoScene(10);
    WindowApp app(dir_.path() / "program-root", BcdFirstStartRig());
    app.InstallEdition("Flags=BCD\n");
    ASSERT_NO_FATAL_FAILURE(StartRetrackedWithArena(app, scene));
    EXPECT_TRUE(greyedTip_.find("Retrack AVI") != std::string::npos)
        << "Add arena before the file was retracked: '" << greyedTip_ << "'";

    QVX_SourceProcessor* p = GetSourceProcessor(0);
    QMainWindow* window = WindowApp::Window();
    const double cx = scene.ArenaCenterX(), cy = scene.ArenaCenterY();
    const struct {
        UINT tool;
        int kind;
    } tools[] = {{kDrawCircle, QVX_ShapeCircle}, {kDrawEllipse, QVX_ShapeEllipse}, {kDrawRectangle, QVX_ShapeRectangle}};
    int n = 0;
    for (const auto& t : tools) {
        ASSERT_TRUE(ClickPaneButton(*window, kScenePaneOfSource1, kAddZoneOrFiber)) << "Add static zone " << n + 1;
        ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetZoneCount() == n + 1; }, 10)) << app.Log().Tail();
        ASSERT_TRUE(ClickPaneButton(*window, kScenePaneOfSource1, t.tool)) << "the tool " << t.tool;
        const double x = cx - 120 + 70 * n;
        ASSERT_TRUE(DragOnView(*window, 0, QPointF(x, cy - 20), QPointF(x + 40, cy + 20)));
        ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetZone(n)->GetShapeCount() == 1; }, 10))
            << "no shape in zone " << n + 1 << " from the tool " << t.tool << app.Log().Tail();
        EXPECT_EQ(p->GetArena()->GetZone(n)->GetShape(0)->kind, t.kind);
        ++n;
    }
    ASSERT_TRUE(ClickPaneButton(*window, kScenePaneOfSource1, kAddZoneOrFiber));
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetZoneCount() == n + 1; }, 10)) << app.Log().Tail();
    ASSERT_TRUE(ClickPaneButton(*window, kScenePaneOfSource1, kDrawPolygon));
    QWidget* target = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>("video-target"))
        if (GetVideoView(0) && GetVideoView(0)->GetWidget()->isAncestorOf(w))
            target = w;
    ASSERT_NE(target, nullptr);
    const double sx = static_cast<double>(target->width()) / p->GetFrameWidth();
    const double sy = static_cast<double>(target->height()) / p->GetFrameHeight();
    const std::vector<QPointF> corners{{cx - 40, cy + 60}, {cx + 10, cy + 60}, {cx - 15, cy + 100}};
    auto at = [&](QPointF f) { return QPoint(static_cast<int>(std::lround(f.x() * sx)), static_cast<int>(std::lround(f.y() * sy))); };
    for (const QPointF& c : corners)
        QTest::mouseClick(target, Qt::LeftButton, {}, at(c));
    QTest::mouseClick(target, Qt::RightButton, {}, at(corners.back()));
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetZone(n)->GetShapeCount() == 1; }, 10))
        << "no polygon in zone " << n + 1 << app.Log().Tail();
    EXPECT_EQ(p->GetArena()->GetZone(n)->GetShape(0)->kind, QVX_ShapePolygon);

    // A frame number typed into the Video Edit pane's current-frame box shows that frame; a word
    // is refused with a message.
    QLineEdit* box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = window->findChild<QLineEdit*>("videoedit-1090");
        return box && box->isVisible();
    }, 20)) << "the Video Edit pane's current-frame box";
    const std::size_t boxes = app.Prompts().messageBoxes.size();
    QTest::mouseDClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("twenty"));
    QTest::keyClick(box, Qt::Key_Return);
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return app.Prompts().messageBoxes.size() > boxes; }, 10)) << "no message for a word";
    EXPECT_NE(app.Prompts().messageBoxes.back().text.find("type a frame number from 1 to 60"), std::string::npos)
        << app.Prompts().messageBoxes.back().text;
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("20"));
    QTest::keyClick(box, Qt::Key_Return);
    Pump();
    EXPECT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() == 19; }, 20))
        << "the view shows frame index " << p->GetShownFrameIndex();
    std::string why;
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// The external-system recording edition's road to its events: the demo video retracked with an
// arena, contour tracking on, a circular zone drawn on the animal's path, an event of the Tracking
// Events pane that is on while the animal is present in that zone, the file recorded with the DVR
// toolbar's Record (the tracking and the event of each frame go into the new recording), the
// recording opened, and its centre of gravity and event written by File > Extractor. The CSV has
// one row per frame; its position is the animal's true centre and its event is on exactly on the
// frames where the animal's true centre lies in the zone (a frame or two either way where the
// animal crosses the zone's edge).
TEST_F(WindowEditionRoadsTest, external_system_recording_exports_a_present_in_zone_event_that_follows_the_animal)
{
    constexpr int kFrames = 120, kFramesPerSecond = 10;
    constexpr UINT kFileRecord = 32938, kAddEvent = 32916;
    constexpr int kEventsPaneOfSource1 = 909;
    ASSERT_NO_FATAL_FAILURE(WriteDemoVideo(kFrames, kFramesPerSecond));
    const rig::ArenaScene scene = DemoScene(kFramesPerSecond);
    auto trueCentre = [&](int frame) {
        const rig::ArenaTruth t = scene.Truth(static_cast<std::uint64_t>(frame));
        return QPointF(t.bodyX - 0.5, t.bodyY - 0.5);
    };

    WindowApp app(dir_.path() / "program-root", "none");
    app.InstallEdition("Flags=BCD\n");
    ASSERT_NO_FATAL_FAILURE(StartRetrackedWithArena(app, scene));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    QMainWindow* window = WindowApp::Window();
    ASSERT_NO_FATAL_FAILURE(ContourOnTheDarkAnimal(app, *p));

    // A circular zone on the animal's path: round where the animal is half-way through the file.
    const QPointF middle = trueCentre(kFrames / 2);
    constexpr double kZoneRadius = 45.0;
    ASSERT_TRUE(ClickPaneButton(*window, kScenePaneOfSource1, kAddZoneOrFiber)) << "Add static zone";
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetZoneCount() == 1; }, 10)) << app.Log().Tail();
    ASSERT_TRUE(ClickPaneButton(*window, kScenePaneOfSource1, kDrawCircle));
    ASSERT_TRUE(DragOnView(*window, 0, middle - QPointF(kZoneRadius, kZoneRadius), middle + QPointF(kZoneRadius, kZoneRadius)));
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetZone(0)->GetShapeCount() == 1; }, 10)) << app.Log().Tail();
    const QVX_BasicZOI* zone = p->GetArena()->GetZone(0);
    // The zone's entry and exit count from the first frame on the other side of its edge: its
    // time threshold typed into its row of the Scene pane.
    {
        auto* scenePane = window->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kScenePaneOfSource1));
        auto* sceneTree = scenePane ? scenePane->findChild<QTreeWidget*>() : nullptr;
        ASSERT_NE(sceneTree, nullptr);
        ASSERT_NE(ClickGridRow(*window, *sceneTree, QStringLiteral("Time Threshold (frames)")), nullptr);
        QLineEdit* field = InplaceControl<QLineEdit>(*sceneTree);
        ASSERT_NE(field, nullptr) << "the zone's time threshold field";
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        for (int i = field->text().size(); i > 0; --i)
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("1"));
        QTest::keyClick(field, Qt::Key_Return);
        Pump();
        ASSERT_TRUE(WaitUntil([&] { return zone->threshold == 1; }, 10))
            << "the zone's threshold " << zone->threshold << app.Log().Tail();
    }
    std::vector<bool> inZone(kFrames);
    int framesIn = 0;
    for (int f = 0; f < kFrames; ++f) {
        const QPointF c = trueCentre(f);
        inZone[static_cast<std::size_t>(f)] = zone->ContainsPoint(static_cast<float>(c.x()), static_cast<float>(c.y()));
        framesIn += inZone[static_cast<std::size_t>(f)] ? 1 : 0;
    }
    ASSERT_GE(framesIn, 5) << "the zone lies on the animal's path";
    ASSERT_LE(framesIn, kFrames - 20) << "the animal leaves the zone";

    // The event: Add in the Tracking Events pane, the zone and "Present in Zone" chosen in its rows.
    if (!window->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kEventsPaneOfSource1))) {
        std::string why;
        ASSERT_TRUE(ChooseMenuPath(app, {"View", "Source 1", "Tracking Events"}, &why)) << why;
    }
    ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(*window, kEventsPaneOfSource1, kAddEvent); }, 10))
        << "the Tracking Events pane's Add" << app.Log().Tail();
    ASSERT_TRUE(WaitUntil([&] { return p->GetEventCount() == 1; }, 10)) << app.Log().Tail();
    CTrackEventsPropWnd* events = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return IsPaneWndOpen(events = PaneWndAt(TrackEventsWndTable, 0)); }, 20));
    auto* eventTree = events->GetWidget() ? events->GetWidget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(eventTree, nullptr);
    auto choose = [&](const QString& caption, const std::function<int(QComboBox*)>& entry) {
        ASSERT_NE(ClickGridRow(*window, *eventTree, caption), nullptr) << caption.toStdString();
        QComboBox* list = InplaceControl<QComboBox>(*eventTree);
        ASSERT_NE(list, nullptr) << "the list of " << caption.toStdString();
        const int k = entry(list);
        ASSERT_GE(k, 0) << caption.toStdString();
        std::string why;
        ASSERT_TRUE(ChooseInCombo(list, list->itemText(k).toStdString(), &why)) << why;
    };
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Target"), [](QComboBox* c) { return c->findText("Zone"); }));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("     Zone"), [](QComboBox* c) { return c->count() > 1 ? 1 : -1; }));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("     Condition"), [](QComboBox* c) { return c->findText("Present in Zone"); }));
    ASSERT_TRUE(WaitUntil([&] {
        const QVX_TrackEvent* e = p->GetEvent(0);
        return e && e->target == QVX_EventZone && e->zone == 0 && e->condition == QVX_CondPresentIn;
    }, 10)) << "the event's zone " << (p->GetEvent(0) ? p->GetEvent(0)->zone : -9) << app.Log().Tail();

    // Played for a moment: Record waits for a run of frames whose tracked objects are of a
    // reasonable size. Then back to the first frame with the Video Edit pane's frame box.
    ASSERT_TRUE(ClickToolButton(ID_FILE_PLAYBACK)) << "the Play button" << app.Log().Tail();
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() >= 10; }, 60)) << "the file plays" << app.Log().Tail();
    QLineEdit* frameBox = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        frameBox = window->findChild<QLineEdit*>("videoedit-1090");
        return frameBox && frameBox->isVisible();
    }, 20)) << "the Video Edit pane's current-frame box";
    QTest::mouseDClick(frameBox, Qt::LeftButton);
    frameBox->selectAll();
    QTest::keyClicks(frameBox, QStringLiteral("1"));
    QTest::keyClick(frameBox, Qt::Key_Return);
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() == 0; }, 20))
        << "the view shows frame index " << p->GetShownFrameIndex() << app.Log().Tail();

    // Recorded from the file's first frame to its end with the DVR toolbar's Record; the name
    // dialog's proposal taken.
    app.Dialogs().Expect("File Name Options", [](QDialog& dialog) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK")
                QTest::mouseClick(b, Qt::LeftButton);
    });
    const std::size_t boxes = app.Prompts().messageBoxes.size();
    ASSERT_TRUE(ClickToolButton(kFileRecord)) << "the DVR toolbar's Record: " << [&] {
        QToolButton* b = ToolButtonFor(kFileRecord);
        return (!b ? std::string("not shown") : (b->isEnabled() ? "enabled " : "greyed ") + b->toolTip().toStdString()) +
               (GetTrackModeController()->HasReasonableObjects() ? "" : "; objects not yet of a reasonable size");
    }() << app.Log().Tail();
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return recorder->IsRecording(); }, 20))
        << "no recording" << BoxTexts(app.Prompts(), boxes) << Joined(app.Dialogs().unexpected) << app.Log().Tail();
    const fs::path recorded = recorder->GetAviPath();
    ASSERT_TRUE(WaitUntil([&] { return !recorder->IsRecording(); }, 120)) << "the recording did not end" << app.Log().Tail();
    ASSERT_TRUE(WaitUntil([&] { return Logged(app, "stopped"); }, 30)) << app.Log().Tail();
    // The end of the file stopped it, not the external system.
    for (const std::string& l : app.Log().Lines())
        if (l.find(" stopped") != std::string::npos) {
            EXPECT_EQ(l.find("Norvek Orbin system"), std::string::npos) << l;
        }

    // The recording opened from the Source pane: its own data; the Extractor writes them.
    ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, recorded));
    ASSERT_TRUE(WaitUntil([&] { return p->IsVideoFileOpen() && fs::path(p->GetVideoFilePath()) == recorded; }, 20))
        << recorded << app.Log().Tail() << BoxTexts(app.Prompts(), boxes);
    const Extracted extracted = RunTheExtractor(app, {"Frame Number", "Center of Gravity", "EV1.1"});
    ASSERT_EQ(extracted.chosen.size(), 3u) << Joined(extracted.chosen);
    ASSERT_TRUE(extracted.finished) << "the export did not end" << BoxTexts(app.Prompts(), boxes);

    const auto rows = ReadCsv(extracted.file);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFrames) + 1) << extracted.file << ": a header and a row per frame";
    auto column = [&](const std::string& name) {
        const auto at = std::find(rows[0].begin(), rows[0].end(), name);
        return at == rows[0].end() ? -1 : static_cast<int>(at - rows[0].begin());
    };
    const int number = column("Frame_Number"), x = column("X_pix"), y = column("Y_pix"), event = column("EV1.1");
    ASSERT_TRUE(number > 0 && x > 0 && y > 0 && event > 0) << Joined(rows[0]);
    int far = 0, wrong = 0;
    std::string farText, wrongText;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_GT(rows[i].size(), static_cast<std::size_t>(event)) << "row " << i;
        // The recording began on the file's first frame and holds each of its frames once, in
        // order; its frame numbers count on from the frames the source processed before.
        const int f = static_cast<int>(i) - 1;
        if (i > 1) {
            ASSERT_EQ(std::stoi(rows[i][static_cast<std::size_t>(number)]),
                      std::stoi(rows[i - 1][static_cast<std::size_t>(number)]) + 1) << "row " << i;
        }
        const QPointF truth = trueCentre(f);
        if (std::hypot(std::stod(rows[i][static_cast<std::size_t>(x)]) - truth.x(),
                       std::stod(rows[i][static_cast<std::size_t>(y)]) - truth.y()) > 2.0) {
            ++far;
            if (farText.size() < 300)
                farText += " frame " + std::to_string(f + 1) + " (" + rows[i][static_cast<std::size_t>(x)] + ", " +
                           rows[i][static_cast<std::size_t>(y)] + ")";
        }
        const bool on = rows[i][static_cast<std::size_t>(event)] == "1";
        // At the zone's edge the tracked centre may lie on the other side of it for a frame or two.
        bool border = false;
        for (int d = -2; d <= 2; ++d)
            if (f + d >= 0 && f + d < kFrames && inZone[static_cast<std::size_t>(f + d)] != inZone[static_cast<std::size_t>(f)])
                border = true;
        if (on != inZone[static_cast<std::size_t>(f)] && !border) {
            ++wrong;
            if (wrongText.size() < 300)
                wrongText += " frame " + std::to_string(f + 1) + (on ? " on" : " off");
        }
    }
    EXPECT_EQ(far, 0) << "rows away from the animal's true centre:" << farText;
    EXPECT_EQ(wrong, 0) << framesIn << " frames in the zone; the event disagrees on:" << wrongText;
    std::string why;
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace

namespace {

// The view's picture on the screen once it has stopped changing (the same pixels twice, a
// quarter of a second apart).
QImage SettledPicture(QWidget* target)
{
    QImage last;
    WaitUntil([&] {
        const auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(250))
            Pump();
        const QImage now = ScreenPicture(target);
        const bool same = !now.isNull() && now == last;
        last = now;
        return same;
    }, 20);
    return last;
}

// A drag that draws a zone rectangle on a paused, retracked file leaves on the screen only the
// rectangle it made: the larger rectangles it showed on the way (the mouse went far out and came
// back) are gone, and every pixel away from the new rectangle is as before the drag.
TEST_F(WindowEditionRoadsTest, external_system_recording_a_zone_drag_leaves_only_its_rectangle_on_the_view)
{
    ASSERT_NO_FATAL_FAILURE(WriteDemoVideo(30, 10));
    const rig::ArenaScene scene = DemoScene(10);
    WindowApp app(dir_.path() / "program-root", BcdFirstStartRig());
    app.InstallEdition("Flags=BCD\n");
    ASSERT_NO_FATAL_FAILURE(StartRetrackedWithArena(app, scene));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    QMainWindow* window = WindowApp::Window();
    QWidget* target = VideoTarget(0);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(ClickPaneButton(*window, kScenePaneOfSource1, kAddZoneOrFiber));
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetZoneCount() == 1; }, 10)) << app.Log().Tail();
    ASSERT_TRUE(ClickPaneButton(*window, kScenePaneOfSource1, kDrawRectangle));
    ClickTabOf(*window, target);
    const QImage before = SettledPicture(target);
    ASSERT_FALSE(before.isNull());

    const double sx = static_cast<double>(target->width()) / p->GetFrameWidth();
    const double sy = static_cast<double>(target->height()) / p->GetFrameHeight();
    auto at = [&](QPointF f) {
        return QPoint(static_cast<int>(std::lround(f.x() * sx)), static_cast<int>(std::lround(f.y() * sy)));
    };
    const QPointF start(scene.ArenaCenterX() - 80, scene.ArenaCenterY() - 80);
    const QPointF far = start + QPointF(200, 200), end = start + QPointF(50, 40);
    QTest::mousePress(target, Qt::LeftButton, {}, at(start));
    for (int i = 1; i <= 12; ++i) {
        QTest::mouseMove(target, at(start + (far - start) * i / 12.0));
        Pump();
    }
    for (int i = 1; i <= 12; ++i) {
        QTest::mouseMove(target, at(far + (end - far) * i / 12.0));
        Pump();
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, at(end));
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetZone(0)->GetShapeCount() == 1; }, 10)) << app.Log().Tail();
    const QVX_Shape& made = *p->GetArena()->GetZone(0)->GetShape(0);
    EXPECT_LT(made.halfWidth, 40.0f) << "the rectangle ends where the mouse was let go";
    const QImage after = SettledPicture(target);
    ASSERT_EQ(after.size(), before.size());

    // The new rectangle with its handles, and a margin for the display's smoothing.
    const QRect kept = QRect(at(QPointF(made.centerX - made.halfWidth, made.centerY - made.halfHeight)),
                             at(QPointF(made.centerX + made.halfWidth, made.centerY + made.halfHeight)))
                           .adjusted(-8, -8, 8, 8);
    int changed = 0, changedOnTheWay = 0;
    const QRect way(at(start), at(far));
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (kept.contains(x, y))
                continue;
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            if (d > 24) {
                ++changed;
                changedOnTheWay += way.contains(x, y) ? 1 : 0;
            }
        }
    EXPECT_EQ(changed, 0) << "pixels changed away from the new rectangle, " << changedOnTheWay
                          << " of them where the drag passed";
    std::string why;
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// In an edition without experiment sessions a retracked file's zone sequences are edited as in
// Cameras: the Zone Sequences pane's Add makes a sequence and the Delete key on its row deletes it
// (the session mode, left at "view as recorded" there, locks nothing).
TEST_F(WindowEditionRoadsTest, external_system_recording_deletes_a_zone_sequence_of_a_retracked_file_with_the_key)
{
    constexpr UINT kAddSequence = 32929;
    constexpr int kSequencesPaneOfSource1 = 911;
    ASSERT_NO_FATAL_FAILURE(WriteDemoVideo(30, 10));
    const rig::ArenaScene scene = DemoScene(10);
    WindowApp app(dir_.path() / "program-root", BcdFirstStartRig());
    app.InstallEdition("Flags=BCD\n");
    ASSERT_NO_FATAL_FAILURE(StartRetrackedWithArena(app, scene));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    QMainWindow* window = WindowApp::Window();
    std::string why;
    if (!window->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kSequencesPaneOfSource1))) {
        ASSERT_TRUE(ChooseMenuPath(app, {"View", "Source 1", "Zone Sequences"}, &why)) << why;
    }
    ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(*window, kSequencesPaneOfSource1, kAddSequence); }, 10))
        << "the Zone Sequences pane's Add is greyed" << app.Log().Tail();
    ASSERT_TRUE(WaitUntil([&] { return p->GetSequenceCount() == 1; }, 10)) << app.Log().Tail();
    auto* pane = window->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kSequencesPaneOfSource1));
    ASSERT_NE(pane, nullptr);
    auto* tree = pane->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem*> rows = tree->findItems(QStringLiteral("Sequence"), Qt::MatchStartsWith, 0);
    ASSERT_FALSE(rows.isEmpty()) << "no sequence row";
    ASSERT_NE(ClickGridRow(*window, *tree, rows.front()->text(0)), nullptr);
    QTest::keyClick(tree, Qt::Key_Delete);
    Pump();
    EXPECT_TRUE(WaitUntil([&] { return p->GetSequenceCount() == 0; }, 10))
        << "the Delete key left " << p->GetSequenceCount() << " sequence(s)" << app.Log().Tail();
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// ---- each edition on its built-in rig --------------------------------------------------------------

constexpr UINT kRecord = 32813, kStop = 32815, kAddExperiment = 33289;

// An edition's user on the rig the README names for the edition: what the first start shows and
// what the edition records.
struct EditionOnItsRig {
    const char* letters;
    const char* rig;
    bool records;     // Record makes files (else it is greyed with its reason)
    bool experiments; // recordings are sessions of an experiment the user makes first
};

constexpr EditionOnItsRig kEditionsOnTheirRigs[] = {
    {"BCI", "behaviour", true, true},     {"BCF", "behaviour", true, false},   {"BCD", "behaviour", true, false},
    {"BCJ", "behaviour", true, false},    {"BCE", "behaviour", true, false},   {"BCG", "chessboard", false, false},
    {"BCFG", "chessboard", true, false},  {"BCGI", "chessboard", true, false},
};

// The first start shows every camera of the rig live in its view; the views are returned.
std::vector<int> FirstStartShowsTheRigLive(WindowApp& app, const EditionOnItsRig& e)
{
    std::vector<int> views;
    EXPECT_TRUE(WaitUntil([&] { return TheVideoConfig().IsCameras() && !(views = CameraViews()).empty(); }, 30))
        << "no camera view acquires" << app.Log().Tail();
    const std::size_t rigCameras = std::string(e.rig) == "chessboard" ? 3 : 1;
    EXPECT_TRUE(WaitUntil([&] { return (views = CameraViews()).size() == rigCameras; }, 30))
        << views.size() << " of the rig's " << rigCameras << " cameras acquire" << app.Log().Tail();
    std::string why;
    for (int v : views)
        EXPECT_TRUE(ShowsLiveFrames(*app.Frame(), v, &why)) << why << app.Log().Tail();
    EXPECT_FALSE(Logged(app, "no camera is connected")) << app.Log().Tail();
    return views;
}

// The experiment's row in the Experiments pane clicked: the experiment is loaded and current.
void SelectExperimentInThePane(WindowApp& app, const std::string& name)
{
    QDockWidget* pane = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (pane = Pane("Experiments")) != nullptr; }, 20)) << PaneTitles();
    QTableWidget* grid = nullptr;
    QTableWidgetItem* row = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QTableWidget* t : pane->findChildren<QTableWidget*>())
            if (t->isVisible())
                for (QTableWidgetItem* item : t->findItems(QString::fromStdString(name), Qt::MatchExactly))
                    grid = t, row = item;
        return row != nullptr;
    }, 10)) << "no row \"" << name << "\" in the Experiments pane";
    ClickCell(grid, row->row(), row->column());
    ASSERT_TRUE(WaitUntil([&] {
        const QVX_Experiment* current = MainExperimentList().GetCurrentExperiment();
        return current && current->m_name == name;
    }, 10)) << "the clicked experiment did not become current" << BoxTexts(app.Prompts()) << app.Log().Tail();
}

// The Experiments pane's "+": the new experiment's name typed into the dialog, OK, and its row
// clicked to make it current.
void AddExperimentInThePane(WindowApp& app, const std::string& name)
{
    QDockWidget* pane = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (pane = Pane("Experiments")) != nullptr; }, 20)) << PaneTitles();
    AnswerNewExperimentDialog(app, name);
    std::string why;
    ASSERT_TRUE(ClickCommand(kAddExperiment, &why, pane)) << why;
    ASSERT_TRUE(WaitUntil([&] { return app.Dialogs().Pending().empty(); }, 20)) << "no Add New Experiment dialog";
    ASSERT_TRUE(app.Dialogs().leftOpen.empty()) << "OK left the dialog open";
    ASSERT_NO_FATAL_FAILURE(SelectExperimentInThePane(app, name));
}

// On the behaviour rig's arena camera: an arena circle drawn with the Scene pane over the floor
// the rig's scene puts in the frame, and contour tracking on the dark animal; the tracker then
// finds objects of a reasonable size.
void TrackTheDarkAnimalLive(WindowApp& app, QVX_SourceProcessor& p)
{
    const rig::ArenaScene scene{rig::ArenaSceneOptions{}};
    QMainWindow* window = WindowApp::Window();
    std::string why;
    if (!window->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kScenePaneOfSource1))) {
        ASSERT_TRUE(ChooseMenuPath(app, {"View", "Source 1", "Scene"}, &why)) << why;
    }
    ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(*window, kScenePaneOfSource1, kAddArena); }, 20)) << "Add arena";
    ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(*window, kScenePaneOfSource1, kDrawCircle); }, 10)) << "Circle";
    const double floorX = scene.ArenaCenterX() - 0.5, floorY = scene.ArenaCenterY() - 0.5;
    const double r = scene.ArenaRadius() - 6.0;
    ASSERT_TRUE(DragOnView(*window, 0, QPointF(floorX - r, floorY - r), QPointF(floorX + r, floorY + r)));
    ASSERT_TRUE(WaitUntil([&] { return p.GetArena() && p.GetArena()->GetShapeCount() == 1; }, 10))
        << "the arena circle" << app.Log().Tail();
    ASSERT_NO_FATAL_FAILURE(ContourOnTheDarkAnimal(app, p));
    EXPECT_TRUE(WaitUntil([&] { return p.HasReasonableObjects(); }, 20)) << "the tracker finds no animal-sized object";
}

// The toolbar's Record, a few seconds of the rig's cameras, then Stop: the recorded video file of
// each view, which ffmpeg decodes without an error.
std::vector<fs::path> RecordAFewSeconds(WindowApp& app, const std::vector<int>& views)
{
    std::vector<fs::path> files;
    // The name dialog comes once per camera in some editions: its proposal is taken each time.
    for (std::size_t i = 0; i < views.size(); ++i)
        app.Dialogs().Expect("File Name Options", [](QDialog& dialog) {
            if (QPushButton* ok = ByText<QPushButton>("OK", &dialog))
                QTest::mouseClick(ok, Qt::LeftButton);
        });
    std::string why;
    const std::size_t boxes = app.Prompts().messageBoxes.size();
    EXPECT_TRUE(ClickCommand(kRecord, &why, nullptr, 30))
        << why << " (" << (CommandButton(kRecord) ? Plain(CommandButton(kRecord)->toolTip()) : std::string()) << ")"
        << app.Log().Tail();
    auto recording = [&] {
        for (int v : views)
            if (!GetSourceProcessor(v)->IsRecordStarted())
                return false;
        return true;
    };
    if (!WaitUntil(recording, 30)) {
        ADD_FAILURE() << "Record started no recording" << BoxTexts(app.Prompts(), boxes) << Joined(app.Dialogs().unexpected)
                      << app.Log().Tail();
        return files;
    }
    QVX_SourceProcessor* first = GetSourceProcessor(views.front());
    const int from = first->GetFramesProcessed();
    EXPECT_TRUE(WaitUntil([&] { return first->GetFramesProcessed() >= from + 45; }, 60)) << app.Log().Tail();
    for (int v : views)
        files.emplace_back(GetSourceProcessor(v)->GetVideoRecorder()->GetAviPath());
    EXPECT_TRUE(ClickCommand(kStop, &why, nullptr, 30)) << why << app.Log().Tail();
    EXPECT_TRUE(WaitUntil([&] {
        for (int v : views)
            if (GetSourceProcessor(v)->IsRecording())
                return false;
        return true;
    }, 30)) << "Stop left files open" << app.Log().Tail();
    for (const fs::path& f : files) {
        EXPECT_TRUE(fs::is_regular_file(f)) << f;
        EXPECT_GT(DecodedFrames(f.string()), 30) << f;
    }
    return files;
}

// A CSV table read strictly: a header of distinct names, every row as many fields as the header,
// every field a number in full (the "C" format), lines ended by CR LF.
std::string StrictCsvProblem(const fs::path& path, std::size_t* rowCount)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    if (all.empty())
        return "the file is empty";
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t end = all.find("\r\n", at);
        if (end == std::string::npos)
            return "line " + std::to_string(lines.size() + 1) + " does not end with CR LF";
        lines.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::stringstream ls(line);
        std::string f;
        while (std::getline(ls, f, ','))
            fields.push_back(f);
        if (!line.empty() && line.back() == ',')
            fields.emplace_back();
        return fields;
    };
    const std::vector<std::string> header = split(lines[0]);
    std::vector<std::string> sorted = header;
    std::sort(sorted.begin(), sorted.end());
    if (header.empty() || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return "the header \"" + lines[0] + "\" is empty or repeats a name";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = split(lines[i]);
        if (fields.size() != header.size())
            return "row " + std::to_string(i) + " has " + std::to_string(fields.size()) + " fields: \"" + lines[i] + "\"";
        for (const std::string& f : fields) {
            char* end = nullptr;
            std::strtod(f.c_str(), &end);
            if (f.empty() || end != f.c_str() + f.size())
                return "row " + std::to_string(i) + " holds \"" + f + "\", not a number";
        }
    }
    *rowCount = lines.size() - 1;
    return {};
}

class WindowEditionsOnTheirRigsTest : public WindowCase, public ::testing::WithParamInterface<EditionOnItsRig> {};

// The edition's user on its built-in rig: the first start shows the rig's cameras live; with the
// dark animal tracked, Record and Stop make a video file of each camera that ffmpeg decodes whole
// (an edition that records nothing greys Record and says why); the recording opened in Files
// gives its track to the Extractor, whose CSV holds one strict row per recorded frame. In the
// experiment editions the recording is a session of an experiment made in the window, and the
// experiment is there again at the next start.
TEST_P(WindowEditionsOnTheirRigsTest, records_the_rigs_camera_and_exports_its_track)
{
    const EditionOnItsRig& e = GetParam();
    const fs::path home = dir_.path() / "home";
    const std::string experiment = "RigRoad";
    {
        WindowApp app(home, e.rig);
        app.InstallEdition(std::string("Flags=") + e.letters + "\n");
        std::string why;
        ASSERT_TRUE(app.Start(&why)) << why;
        ASSERT_EQ(GetVantorApp()->GetEdition().Letters(), e.letters) << app.Log().Tail();
        FitToScreen(WindowApp::Window());
        const std::vector<int> views = FirstStartShowsTheRigLive(app, e);
        ASSERT_FALSE(views.empty());

        if (!e.records) {
            QWidget* record = nullptr;
            ASSERT_TRUE(WaitUntil([&] { return (record = CommandButton(kRecord)) && !record->isEnabled(); }, 20))
                << "Record " << (record ? "is enabled" : "is not shown");
            EXPECT_NE(Plain(record->toolTip()).find("records no video files"), std::string::npos)
                << "Record's tooltip: " << Plain(record->toolTip());
            EXPECT_TRUE(app.Exit(&why)) << why;
            return;
        }
        if (e.experiments) {
            ASSERT_NO_FATAL_FAILURE(AddExperimentInThePane(app, experiment));
        }
        const bool animal = std::string(e.rig) == "behaviour";
        if (animal) {
            ASSERT_NO_FATAL_FAILURE(TrackTheDarkAnimalLive(app, *GetSourceProcessor(views.front())));
        }
        const std::vector<fs::path> files = RecordAFewSeconds(app, views);
        ASSERT_EQ(files.size(), views.size());
        if (e.experiments) {
            const QVX_Experiment* current = MainExperimentList().GetCurrentExperiment();
            EXPECT_TRUE(WaitUntil([&] { return current && current->HasRecordedSessions(); }, 20))
                << "the recording is no session of the experiment" << app.Log().Tail();
        } else {
            // Files in the toolbar's combo, the other file views closed, the recording opened.
            QComboBox* configs = nullptr;
            ASSERT_TRUE(WaitUntil([&] { return (configs = ComboWith("Files")) && configs->isEnabled(); }, 20))
                << "no enabled combo offers Files" << app.Log().Tail();
            ASSERT_TRUE(ChooseInCombo(configs, "Files", &why)) << why;
            ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles() && GetSourceProcessor(0); }, 30)) << app.Log().Tail();
            for (int k = 1; k < kMaxVideoSources; ++k)
                if (TheVideoConfig().fileOn[static_cast<std::size_t>(k)]) {
                    ASSERT_TRUE(ClickCommand(kFile1 + static_cast<UINT>(k), &why)) << why;
                    ASSERT_TRUE(WaitUntil([&] { return !TheVideoConfig().fileOn[static_cast<std::size_t>(k)]; }, 20));
                }
            ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, files.front()));
            QVX_SourceProcessor* p = GetSourceProcessor(0);
            ASSERT_TRUE(WaitUntil([&] { return p->IsVideoFileOpen() && fs::path(p->GetVideoFilePath()) == files.front(); }, 20))
                << files.front() << app.Log().Tail();
            const Extracted extracted = RunTheExtractor(app, {"Frame Number", "Center of Gravity"});
            // The track of the animal where the rig has one; the 3D rig's chessboard cameras
            // give the frames only.
            EXPECT_EQ(extracted.chosen.size(), animal ? 2u : 1u) << "the rows taken:" << Joined(extracted.chosen);
            ASSERT_TRUE(extracted.finished) << "the export did not end" << BoxTexts(app.Prompts());
            std::size_t rows = 0;
            EXPECT_EQ(StrictCsvProblem(extracted.file, &rows), "") << extracted.file;
            EXPECT_EQ(static_cast<int>(rows), DecodedFrames(files.front().string())) << "one row per recorded frame";
            if (animal) {
                // The animal's track: on the arena's floor, and moving.
                const auto table = ReadCsv(extracted.file);
                ASSERT_FALSE(table.empty());
                const auto x = std::find(table[0].begin(), table[0].end(), "X_pix"), y = std::find(table[0].begin(), table[0].end(), "Y_pix");
                ASSERT_TRUE(x != table[0].end() && y != table[0].end()) << Joined(table[0]);
                const auto xi = static_cast<std::size_t>(x - table[0].begin()), yi = static_cast<std::size_t>(y - table[0].begin());
                const rig::ArenaScene scene{rig::ArenaSceneOptions{}};
                double minX = 1e9, maxX = -1e9;
                for (std::size_t i = 1; i < table.size(); ++i) {
                    const double px = std::stod(table[i][xi]), py = std::stod(table[i][yi]);
                    EXPECT_LT(std::hypot(px - scene.ArenaCenterX(), py - scene.ArenaCenterY()), scene.ArenaRadius())
                        << "row " << i << " (" << px << ", " << py << ") off the floor";
                    minX = std::min(minX, px), maxX = std::max(maxX, px);
                }
                EXPECT_GT(maxX - minX, 1.0) << "the track stands still";
            }
        }
        EXPECT_TRUE(app.Exit(&why)) << why;
    }
    if (e.experiments) {
        WindowApp again(home, e.rig);
        again.InstallEdition(std::string("Flags=") + e.letters + "\n");
        std::string why;
        ASSERT_TRUE(again.Start(&why)) << why;
        FitToScreen(WindowApp::Window());
        EXPECT_NO_FATAL_FAILURE(SelectExperimentInThePane(again, experiment));
        const QVX_Experiment* loaded = MainExperimentList().GetCurrentExperiment();
        EXPECT_TRUE(loaded && loaded->m_name == experiment && loaded->HasRecordedSessions())
            << "the experiment loaded at the next start has no recorded session" << again.Log().Tail();
        EXPECT_TRUE(again.Exit(&why)) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, WindowEditionsOnTheirRigsTest, ::testing::ValuesIn(kEditionsOnTheirRigs),
                         [](const ::testing::TestParamInfo<EditionOnItsRig>& info) { return std::string(info.param.letters); });

}  // namespace
