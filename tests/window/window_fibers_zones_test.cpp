// Fibers and zones set up with the mouse, on the program as main() starts it (default edition,
// three-wavelength demo rig): the fibers added with the Fibers pane's button land on the image
// with the pixel counts of their circles; a rectangle zone and a circle zone drawn with drags on
// the behaviour view are listed in the Scenes pane and drawn in the view's arena tile. Only the
// widgets are driven (buttons, tabs, grid rows, the video view); the display's tiles are read back.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "platform/rig/rig.h"
#include "platform/rig/simcamera.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/videoview.h"
#include "window_app.h"
#include "window_own_screen.h"
#include "window_widgets.h"

namespace {

using namespace norv::road;

constexpr UINT kExperRecordingFolder = 33364, kExperAdd = 33289;
constexpr UINT kAddArena = 32996, kAddZoneOrFiber = 32920, kDrawCircle = 32844, kDrawRectangle = 32846,
               kDrawPolygon = 32848;
constexpr int kScene465PaneId = 906, kSceneBehaviourPaneId = 905;
constexpr std::uint32_t kFiberCameraSerial = 17420001;  // the demo rig's 465/410 nm camera
constexpr UINT kContourButton = 32820;

QMainWindow* MainWindow(CMainFrame& frame) { return frame.GetMainWindow(); }

// The pane frame (a QMainWindow inside the pane's dock) of a pane id.
QMainWindow* PaneFrame(CMainFrame& frame, int paneId)
{
    return MainWindow(frame)->findChild<QMainWindow*>(QString("pane-frame-%1").arg(paneId));
}

// Brings the dock that holds `w` to the front the way a user does: a click on its tab.
void ClickTabOf(CMainFrame& frame, QWidget* w)
{
    QDockWidget* dock = nullptr;
    for (QWidget* p = w; p && !dock; p = p->parentWidget())
        dock = qobject_cast<QDockWidget*>(p);
    if (!dock || !w->visibleRegion().isEmpty())
        return;
    for (QTabBar* bar : MainWindow(frame)->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == dock->windowTitle() && bar->isVisible()) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                Pump();
                return;
            }
}

// The toolbar button of command `id` inside `within`.
QToolButton* ButtonOf(QWidget* within, UINT id)
{
    if (!within)
        return nullptr;
    for (QToolBar* bar : within->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->property("norvCommandId").toUInt() == id)
                return qobject_cast<QToolButton*>(bar->widgetForAction(a));
    return nullptr;
}

QToolButton* AnyButtonOf(CMainFrame& frame, UINT id) { return ButtonOf(MainWindow(frame), id); }

// Clicks the button once it is shown and enabled (the toolbars follow their update handlers).
bool Click(CMainFrame& frame, QToolButton* button)
{
    if (!button)
        return false;
    ClickTabOf(frame, button);
    if (!WaitUntil([&] { return button->isVisible() && button->isEnabled(); }, 10))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    Pump();
    return true;
}

// Every row of a pane's grid as (caption, value).
std::vector<std::pair<std::string, std::string>> GridRows(QWidget* pane)
{
    std::vector<std::pair<std::string, std::string>> rows;
    QTreeWidget* tree = pane ? pane->findChild<QTreeWidget*>() : nullptr;
    if (!tree)
        return rows;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        rows.emplace_back(item->text(0).toStdString(), item->text(1).toStdString());
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return rows;
}

std::vector<std::string> ValuesOf(QWidget* pane, const std::string& caption)
{
    std::vector<std::string> values;
    for (const auto& [c, v] : GridRows(pane))
        if (c == caption)
            values.push_back(v);
    return values;
}

// Clicks the last grid row whose caption starts with `caption`.
bool ClickRow(CMainFrame& frame, QWidget* pane, const std::string& caption)
{
    QTreeWidget* tree = pane ? pane->findChild<QTreeWidget*>() : nullptr;
    if (!tree)
        return false;
    ClickTabOf(frame, tree);
    const QList<QTreeWidgetItem*> found =
        tree->findItems(QString::fromStdString(caption), Qt::MatchStartsWith | Qt::MatchRecursive);
    if (!found.isEmpty()) {
        QTreeWidgetItem* item = found.back();
        tree->scrollToItem(item);
        Pump();
        const QRect r = tree->visualItemRect(item);
        if (r.isEmpty())
            return false;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
        Pump();
        return true;
    }
    return false;
}

// Answers the "Add New Experiment" dialog as its user does with a descriptor: a click on the
// descriptors' "Add Text", the name and the value typed into the new row, then the name and OK.
ModalDialogRunner NewExperimentWithDescriptorAnswer(const char* name, const char* descriptor, const char* value)
{
    return [name, descriptor, value](QDialog& dialog) {
        // The runner gets the dialog before it is shown: it is shown, as exec would, so that its
        // cells take clicks and open their editors.
        dialog.show();
        Pump();
        QPushButton* addText = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->toolTip() == "Add text descriptor to the experiment")
                addText = b;
        QTableWidget* grid = dialog.findChildren<QTableWidget*>().value(0);
        if (addText && grid) {
            QTest::mouseClick(addText, Qt::LeftButton);
            Pump();
            int nameCol = -1; // the column under the "Descriptor" heading
            for (int r = 0; r < grid->rowCount() && nameCol < 0; ++r)
                for (int c = 0; c < grid->columnCount() && nameCol < 0; ++c)
                    if (QTableWidgetItem* i = grid->item(r, c); i && norv::window::Plain(i->text()) == "Descriptor")
                        nameCol = c;
            std::string why;
            if (nameCol >= 0 && norv::window::TypeIntoCell(grid, grid->rowCount() - 1, nameCol, descriptor, &why))
                norv::window::TypeIntoCell(grid, grid->rowCount() - 1, nameCol + 1, value, &why);
        }
        return norv::window::NewExperimentAnswer(name)(dialog);
    };
}

class FibersZonesWindowTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    void TearDown() override { SetModalDialogRunner(nullptr); }

    // The program on the demo rig with live views and a current experiment made in the
    // Experiments pane: its recording folder chosen, a new experiment added with its dialog.
    // With `descriptor`, the dialog gives the experiment that text descriptor (its value "M12").
    void StartWithExperiment(const char* descriptor = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        const std::filesystem::path recordings = dir_.path() / "rec";
        std::filesystem::create_directories(recordings);
        program_->prompts.AnswerFolder(recordings.string());
        ASSERT_TRUE(Click(*frame_, AnyButtonOf(*frame_, kExperRecordingFolder)));
        ASSERT_NO_FATAL_FAILURE(AddExperiment("Mouse A", 0, descriptor));
    }

    void StartProgram()
    {
        ASSERT_TRUE(program_->Start());
        frame_ = program_->Frame();
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; }))
            << "live views: " << LiveViews().size();
        Pump();
    }

    // The program closed (File > Exit's close) and started again in the same home.
    void Restart()
    {
        frame_ = nullptr;
        program_.reset();
        program_ = std::make_unique<Program>("three-wavelength");
        ASSERT_NO_FATAL_FAILURE(StartProgram());
    }

    // Clicks the experiment's row in the Experiments grid.
    void ClickExperimentRow(const char* name)
    {
        QTableWidget* grid = nullptr;
        for (QTableWidget* t : MainWindow(*frame_)->findChildren<QTableWidget*>())
            if (!t->findItems(name, Qt::MatchExactly).isEmpty())
                grid = t;
        ASSERT_NE(grid, nullptr) << name;
        ClickTabOf(*frame_, grid);
        const QRect cell = grid->visualItemRect(grid->findItems(name, Qt::MatchExactly).front());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        Pump();
    }

    // A new experiment added with the Experiments pane's button and its dialog; it becomes the
    // current one (index `index`).
    void AddExperiment(const char* name, int index, const char* descriptor = nullptr)
    {
        SetModalDialogRunner(descriptor ? NewExperimentWithDescriptorAnswer(name, descriptor, "M12")
                                        : norv::window::NewExperimentAnswer(name));
        ASSERT_TRUE(Click(*frame_, AnyButtonOf(*frame_, kExperAdd)));
        SetModalDialogRunner(nullptr);
        ASSERT_TRUE(WaitUntil([&] { return MainExperimentList().GetCurrentExperimentIndex() == index; }, 20))
            << LastLogLines();
        if (descriptor) {
            const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
            ASSERT_TRUE(e && e->m_descriptors.size() == 1 && e->m_descriptors.front()->GetName() == descriptor)
                << "the dialog did not give the experiment its descriptor \"" << descriptor << "\"";
        }
        Pump();
    }

    // The four fibers of the 465 nm view added with its Scene pane's "Add Fiber" button.
    void AddFourFibers(QMainWindow* pane)
    {
        QToolButton* add = ButtonOf(pane, kAddZoneOrFiber);
        ASSERT_NE(add, nullptr);
        ClickTabOf(*frame_, add);
        ASSERT_TRUE(WaitUntil([&] { return add->defaultAction()->text() == "Add Fiber"; }, 10))
            << add->defaultAction()->text().toStdString();
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(Click(*frame_, add)) << "fiber " << i + 1 << LastLogLines();
    }

    // The 465 nm LED switched on with the Start button of its Source pane.
    void StartLed465()
    {
        QTreeWidget* source = nullptr;
        for (QTreeWidget* t : MainWindow(*frame_)->findChildren<QTreeWidget*>())
            if (!t->findItems("Value for 465nm LED, mA", Qt::MatchExactly | Qt::MatchRecursive).isEmpty())
                source = t;
        ASSERT_NE(source, nullptr);
        ClickTabOf(*frame_, source);
        const QList<QTreeWidgetItem*> startStop = source->findItems("Start/Stop", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(startStop.isEmpty());
        source->scrollToItem(startStop.front());
        Pump();
        QToolButton* start = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (QToolButton* b : source->findChildren<QToolButton*>())
                    if (b->text() == "Start" && b->isVisible() && b->isEnabled())
                        start = b;
                return start != nullptr;
            },
            10));
        QTest::mouseClick(start, Qt::LeftButton);
        Pump();
        ASSERT_TRUE(WaitUntil([&] { return startStop.front()->text(1) == "Started"; }, 10))
            << "LED state " << startStop.front()->text(1).toStdString();
    }

    // Whether the 465 nm LED's Start/Stop row says "Started".
    bool Led465Started()
    {
        for (QTreeWidget* t : MainWindow(*frame_)->findChildren<QTreeWidget*>())
            if (!t->findItems("Value for 465nm LED, mA", Qt::MatchExactly | Qt::MatchRecursive).isEmpty())
                for (QTreeWidgetItem* row : t->findItems("Start/Stop", Qt::MatchExactly | Qt::MatchRecursive))
                    return row->text(1) == "Started";
        return false;
    }

    // Whether the raw graphs (465, 410 and 560 nm), as the window holds them now, show four
    // traces that take new points inside the graph's Y range and time window, with Y labels:
    // each trace gains `points` points while it is watched and its newest point lies between the
    // axis' ends and inside the page shown (a point before the window's start is stored but not
    // drawn). Every graph view on the screen is one the points go to, and the 465 nm graph's
    // picture on the screen moves with its traces.
    bool RawTracesMove(int points, std::string* why)
    {
        for (int mode : {0, 2, 4}) {
            const std::string name = mode == 0 ? "465" : mode == 2 ? "410" : "560";
            std::vector<int> from;
            const bool fourTraces = WaitUntil([&] {
                CPhotoGraphView* graph = GetPhotoGraphView(mode);
                if (!graph || graph->GetPlot().GetSignalCount() != 4)
                    return false;
                from.clear();
                for (int f = 0; f < 4; ++f)
                    from.push_back(graph->GetPlot().GetSignal(f)->DrawnCount());
                return true;
            }, 20);
            if (!fourTraces) {
                CPhotoGraphView* graph = GetPhotoGraphView(mode);
                *why = graph ? std::to_string(graph->GetPlot().GetSignalCount()) + " traces in the " + name + " nm graph"
                             : "no " + name + " nm graph";
                return false;
            }
            int least = 0;
            double newest = 0, lo = 0, hi = 0, newestTime = 0, start = 0, end = 0;
            int ticks = 0;
            bool drawn = true;
            const bool grew = WaitUntil([&] {
                CPhotoGraphView* graph = GetPhotoGraphView(mode);
                if (!graph || graph->GetPlot().GetSignalCount() != 4)
                    return false;
                const QVX_PhotoPlot& plot = graph->GetPlot();
                const QVX_YAxis& y = plot.GetYAxis();
                lo = y.min;
                hi = y.max;
                ticks = y.tickCount;
                start = plot.GetXAxis().start;
                end = plot.GetXAxis().end;
                least = 1 << 30;
                bool inside = ticks >= 2;
                drawn = true;
                for (int f = 0; f < 4; ++f) {
                    const QVX_Series& trace = *plot.GetSignal(f);
                    least = std::min(least, trace.DrawnCount() - from[static_cast<std::size_t>(f)]);
                    if (trace.DrawnCount() > 0) {
                        newest = trace.Drawn(trace.DrawnCount() - 1).value;
                        newestTime = trace.Drawn(trace.DrawnCount() - 1).time;
                        inside = inside && newest >= lo && newest <= hi;
                        drawn = drawn && newestTime >= start && newestTime <= end;
                    }
                }
                return least >= points && inside && drawn;
            }, 20);
            if (!grew) {
                *why = "the " + name + " nm traces took " + std::to_string(least) + " new point(s) (wanted " +
                       std::to_string(points) + "), newest " + std::to_string(newest) + " on an axis from " +
                       std::to_string(lo) + " to " + std::to_string(hi) + " with " + std::to_string(ticks) + " label(s)" +
                       (drawn ? std::string()
                              : ", the newest at " + std::to_string(newestTime) + " ms outside the page shown, " +
                                    std::to_string(start) + " to " + std::to_string(end) + " ms");
                return false;
            }
        }
        // Every graph the window shows is one the points go to: no view of an earlier pane stays
        // on the screen beside (or instead of) the one fed.
        for (QWidget* w : MainWindow(*frame_)->findChildren<QWidget*>("photo-graph-view")) {
            bool fed = false;
            for (int mode = 0; mode < kPhotoGraphModeCount; ++mode)
                fed = fed || (GetPhotoGraphView(mode) && GetPhotoGraphView(mode)->GetWidget() == w);
            if (w->isVisible() && !fed) {
                const QDockWidget* dock = norv::window::DockOf(w);
                *why = "a graph shown in \"" + (dock ? dock->windowTitle().toStdString() : std::string("?")) +
                       "\" takes no points";
                return false;
            }
        }
        // What the screen shows of the graph changes as the traces move.
        CPhotoGraphView* graph = GetPhotoGraphView(0);
        QWidget* shown = graph ? graph->GetWidget() : nullptr;
        if (!shown || !shown->isVisible() || shown->width() < 32 || shown->height() < 32) {
            *why = "the 465 nm graph is not shown";
            return false;
        }
        ClickTabOf(*frame_, shown);
        const QImage first = norv::window::ScreenPicture(shown);
        if (!WaitUntil([&] { return norv::window::ScreenPicture(shown) != first; }, 20)) {
            *why = "the 465 nm graph's picture on the screen stands still";
            return false;
        }
        return true;
    }

    // The texels of view `view`'s arena tile that are drawn, inside the frame rectangle r.
    int DrawnArenaTexels(int view, QRect r) const
    {
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        if (!wnd || !p || !wnd->SystemTexture(DisplayLayer::Arena) || p->GetFrameWidth() <= 0)
            return 0;
        const display::Texture& t = *wnd->SystemTexture(DisplayLayer::Arena);
        const display::Rect tile = wnd->TileRect(view);
        const double scale = static_cast<double>(p->GetFrameWidth()) / (tile.right - tile.left);
        int drawn = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const int tx = tile.left + static_cast<int>(x / scale), ty = tile.top + static_cast<int>(y / scale);
                if (tx < tile.left || ty < tile.top || tx >= tile.right || ty >= tile.bottom)
                    continue;
                DWORD v;
                std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
                drawn += (v & 0x00FFFFFFu) != 0 ? 1 : 0;
            }
        return drawn;
    }

    // The video target of a view, brought to the front, and its scale from frame points.
    QWidget* ViewTarget(int view, double* sx, double* sy)
    {
        QWidget* target = nullptr;
        for (QWidget* w : MainWindow(*frame_)->findChildren<QWidget*>("video-target"))
            if (GetVideoView(view) && GetVideoView(view)->GetWidget()->isAncestorOf(w))
                target = w;
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        if (!target || !p || p->GetFrameWidth() <= 0)
            return nullptr;
        ClickTabOf(*frame_, target);
        *sx = static_cast<double>(target->width()) / p->GetFrameWidth();
        *sy = static_cast<double>(target->height()) / p->GetFrameHeight();
        return target;
    }

    // A click of `button` on the view at a frame point.
    void ClickOnView(int view, QPoint at, Qt::MouseButton button)
    {
        double sx = 1, sy = 1;
        QWidget* target = ViewTarget(view, &sx, &sy);
        ASSERT_NE(target, nullptr);
        const QPoint wp(static_cast<int>(std::lround(at.x() * sx)), static_cast<int>(std::lround(at.y() * sy)));
        QTest::mouseMove(target, wp);
        QTest::mouseClick(target, button, {}, wp);
        Pump();
    }

    // A drag with the left button on the behaviour view from one frame point to another.
    void DragOnView(int view, QPoint from, QPoint to)
    {
        QWidget* target = nullptr;
        for (QWidget* w : MainWindow(*frame_)->findChildren<QWidget*>("video-target"))
            if (GetVideoView(view) && GetVideoView(view)->GetWidget()->isAncestorOf(w))
                target = w;
        ASSERT_NE(target, nullptr);
        ClickTabOf(*frame_, target);
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        ASSERT_TRUE(p && p->GetFrameWidth() > 0);
        const double sx = static_cast<double>(target->width()) / p->GetFrameWidth();
        const double sy = static_cast<double>(target->height()) / p->GetFrameHeight();
        auto at = [&](QPoint f) { return QPoint(static_cast<int>(std::lround(f.x() * sx)), static_cast<int>(std::lround(f.y() * sy))); };
        QTest::mousePress(target, Qt::LeftButton, {}, at(from));
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(target, at(from + (to - from) * i / 8));
        QTest::mouseRelease(target, Qt::LeftButton, {}, at(to));
        Pump();
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    std::unique_ptr<Program> program_ = std::make_unique<Program>("three-wavelength");
    CMainFrame* frame_ = nullptr;
};

// Four fibers added with the Fibers pane's "Add Fiber" button: each reads the pixel count of its
// circle of radius 45 (about 6360 pixels), not 0; the pane offers fiber buttons, no arena. Each
// circle lies on a fiber of the demo rig's bundle (the fiber camera's discs, read through the
// camera's window) and the fiber's trace in the 465 nm raw graph moves.
TEST_F(FibersZonesWindowTest, four_fibers_added_with_the_pane_button_sit_on_the_bundle_with_moving_traces)
{
    // Before any experiment the greyed "Add Fiber" says what to do first.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    {
        QMainWindow* pane = PaneFrame(*frame_, kScene465PaneId);
        ASSERT_NE(pane, nullptr);
        QToolButton* add = ButtonOf(pane, kAddZoneOrFiber);
        ASSERT_NE(add, nullptr);
        EXPECT_TRUE(WaitUntil([&] {
            return !add->isEnabled() && add->toolTip().contains("experiment") && add->toolTip().startsWith("Add Fiber");
        }, 10)) << add->toolTip().toStdString();
    }
    const std::filesystem::path recordings = dir_.path() / "rec";
    std::filesystem::create_directories(recordings);
    program_->prompts.AnswerFolder(recordings.string());
    ASSERT_TRUE(Click(*frame_, AnyButtonOf(*frame_, kExperRecordingFolder)));
    ASSERT_NO_FATAL_FAILURE(AddExperiment("Mouse A", 0));
    QMainWindow* pane = PaneFrame(*frame_, kScene465PaneId);
    ASSERT_NE(pane, nullptr);
    // The 465 nm (F - F0)/F0 pane waits with its title while no fiber has a value.
    ASSERT_TRUE(WaitUntil([] { return GetPhotoGraphView(1041) != nullptr; }, 10)) << "no (F - F0)/F0 pane";
    EXPECT_EQ(GetPhotoGraphView(1041)->GetPlot().GetTitle(), "Computing, please wait ...");
    QToolButton* arena = ButtonOf(pane, kAddArena);
    ASSERT_NE(arena, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddFourFibers(pane));
    EXPECT_FALSE(arena->isVisible()) << "no \"Add arena\" on a fiber source";
    ASSERT_TRUE(WaitUntil([&] { return ValuesOf(pane, "Number of Pixels").size() == 4; }, 10));
    const double expected = 3.14159265 * 45.0 * 45.0;
    for (const std::string& v : ValuesOf(pane, "Number of Pixels")) {
        const int pixels = std::atoi(v.c_str());
        EXPECT_NEAR(pixels, expected, expected * 0.03) << v;
    }
    // The circles are drawn in the fiber view's arena tile, around the frame centre.
    QVX_SourceProcessor* p = GetSourceProcessor(1);
    ASSERT_NE(p, nullptr);
    const int cx = p->GetFrameWidth() / 2, cy = p->GetFrameHeight() / 2;
    EXPECT_GT(DrawnArenaTexels(1, QRect(cx - 200, cy - 200, 400, 400)), 100);

    // Nearly every pixel of each circle shows a fiber of the bundle.
    std::shared_ptr<rig::Rig> rig = rig::ActiveRig();
    std::shared_ptr<rig::SimCamera> camera = rig ? rig->CameraBySerial(kFiberCameraSerial) : nullptr;
    ASSERT_TRUE(camera && camera->Fiber());
    const flycap::DeviceControls controls = camera->GetControls();
    ASSERT_EQ(controls.format7.mode, flycap::MODE_7);
    const auto onBundle = [&](int x, int y) {
        for (const rig::FiberDisc& d : camera->Fiber()->Fibers())
            if (std::hypot(x + controls.format7.offsetX + 0.5 - d.x, y + controls.format7.offsetY + 0.5 - d.y) <
                d.radius)
                return true;
        return false;
    };
    {
        QVX_ProcessorLock lock(*p);
        QVX_Arena* fibers = p->GetArena();
        ASSERT_TRUE(fibers && fibers->GetZoneCount() == 4);
        for (int f = 0; f < 4; ++f) {
            const QVX_Shape* circle = fibers->GetZone(f)->GetShape(0);
            ASSERT_NE(circle, nullptr) << "fiber " << f + 1;
            int inside = 0, lit = 0;
            for (int y = 0; y < p->GetFrameHeight(); ++y)
                for (int x = 0; x < p->GetFrameWidth(); ++x)
                    if (circle->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) {
                        ++inside;
                        lit += onBundle(x, y) ? 1 : 0;
                    }
            ASSERT_GT(inside, 0) << "fiber " << f + 1;
            EXPECT_GT(lit, inside * 95 / 100) << "fiber " << f + 1 << ": " << lit << " of " << inside
                                              << " pixels on the bundle";
        }
    }
    // The 465 nm LED switched on with its Source pane's Start button: each fiber's raw trace
    // in the 465 nm graph takes points and they change (with the LED off the fibers only glow,
    // evenly).
    ASSERT_NO_FATAL_FAILURE(StartLed465());
    CPhotoGraphView* graph = GetPhotoGraphView(0);
    ASSERT_NE(graph, nullptr);
    const QVX_PhotoPlot& plot = graph->GetPlot();
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (plot.GetSignalCount() != 4)
                return false;
            for (int f = 0; f < 4; ++f) {
                const QVX_Series& trace = *plot.GetSignal(f);
                const int n = trace.DrawnCount();
                if (n < 30)
                    return false;
                for (int k = n - 30; k < n; ++k)
                    if (trace.Drawn(k).value < 12000.0)
                        return false;
            }
            return true;
        },
        30))
        << "signals " << plot.GetSignalCount();
    for (int f = 0; f < 4; ++f) {
        // The newest 30 points, all lit.
        const QVX_Series& trace = *plot.GetSignal(f);
        const int n = trace.DrawnCount();
        double lo = trace.Drawn(n - 1).value, hi = lo;
        for (int k = n - 30; k < n; ++k) {
            lo = std::min(lo, trace.Drawn(k).value);
            hi = std::max(hi, trace.Drawn(k).value);
        }
        EXPECT_GT(hi - lo, 1.0) << "fiber " << f + 1 << " trace flat at " << lo;
    }
    // The (F - F0)/F0 pane: once the F0 window has filled its title says so and every fiber's
    // trace moves (the lit signal swings around its baseline).
    const QVX_PhotoPlot& dff = GetPhotoGraphView(1041)->GetPlot();
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (dff.GetTitle() != "(F - F0)/F0" || dff.GetSignalCount() != 4)
                return false;
            for (int f = 0; f < 4; ++f)
                if (dff.GetSignal(f)->DrawnCount() < 30)
                    return false;
            return true;
        },
        60))
        << "title \"" << dff.GetTitle() << "\", signals " << dff.GetSignalCount();
    for (int f = 0; f < 4; ++f) {
        const QVX_Series& trace = *dff.GetSignal(f);
        const int n = trace.DrawnCount();
        double lo = trace.Drawn(n - 1).value, hi = lo;
        for (int k = n - 30; k < n; ++k) {
            lo = std::min(lo, trace.Drawn(k).value);
            hi = std::max(hi, trace.Drawn(k).value);
        }
        EXPECT_GT(hi - lo, 1e-4) << "fiber " << f + 1 << " (F - F0)/F0 flat at " << lo;
        EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi)) << "fiber " << f + 1;
    }
}

// The live graphs go on drawing after the window changes around them: with the 465 nm LED on,
// the raw traces take new points inside their Y range after Window > Layout > Reset to Default
// Layout (the graphs made anew range on the signal, not on the stored bounds) and after a switch
// to Files and back to Cameras with the configuration combo (the experiment clicked again, as
// the switch leaves none current, and the LED started again, as the switch leaves it off).
TEST_F(FibersZonesWindowTest, live_graphs_keep_drawing_after_a_layout_reset_and_a_configuration_switch)
{
    ASSERT_NO_FATAL_FAILURE(StartWithExperiment());
    ASSERT_NO_FATAL_FAILURE(AddFourFibers(PaneFrame(*frame_, kScene465PaneId)));
    ASSERT_NO_FATAL_FAILURE(StartLed465());
    std::string why;
    ASSERT_TRUE(RawTracesMove(10, &why)) << "before any change: " << why;

    ASSERT_TRUE(norv::window::ChooseMenu(*frame_, {"Window", "Layout", "Reset to Default Layout"})) << LastLogLines();
    EXPECT_TRUE(RawTracesMove(10, &why)) << "after Reset to Default Layout: " << why << LastLogLines();

    auto chooseConfiguration = [&](const char* text) {
        QComboBox* combo = nullptr;
        for (QComboBox* c : MainWindow(*frame_)->findChildren<QComboBox*>())
            if (c->isVisible() && c->findText(text) >= 0 && c->findText("Cameras") >= 0)
                combo = c;
        if (!combo)
            return false;
        // Picked with the keyboard, as a user steps through the combo's items.
        const int wanted = combo->findText(text);
        combo->setFocus();
        while (combo->currentIndex() != wanted) {
            const int was = combo->currentIndex();
            QTest::keyClick(combo, combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
            Pump();
            if (combo->currentIndex() == was)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(chooseConfiguration("Files")) << "no configuration combo offers Files";
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30)) << LastLogLines();
    ASSERT_TRUE(chooseConfiguration("Cameras")) << "no configuration combo offers Cameras";
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; }, 30)) << LastLogLines();
    if (MainExperimentList().GetCurrentExperimentIndex() != 0) {
        PressOkOnDialogs dialogs;
        ASSERT_NO_FATAL_FAILURE(ClickExperimentRow("Mouse A"));
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();
    }
    if (!Led465Started()) {
        ASSERT_NO_FATAL_FAILURE(StartLed465());
    }
    EXPECT_TRUE(RawTracesMove(10, &why)) << "after Files and back to Cameras: " << why << LastLogLines();
}

// After File > Restore Factory Settings and the experiment clicked again, the live graphs draw
// again once the 465 nm LED is started: inside their Y range, with labels, although the range
// was first taken on the fibers' even glow with the LED off.
TEST_F(FibersZonesWindowTest, live_graphs_keep_drawing_after_a_factory_restore)
{
    ASSERT_NO_FATAL_FAILURE(StartWithExperiment());
    ASSERT_NO_FATAL_FAILURE(AddFourFibers(PaneFrame(*frame_, kScene465PaneId)));
    ASSERT_NO_FATAL_FAILURE(StartLed465());
    std::string why;
    ASSERT_TRUE(RawTracesMove(10, &why)) << "before any change: " << why;
    {
        PressOkOnDialogs dialogs;
        ASSERT_TRUE(norv::window::ChooseMenu(*frame_, {"File", "Restore Factory Settings"})) << LastLogLines();
        ASSERT_TRUE(WaitUntil([] { return LastLogLines().find("C107") != std::string::npos; }, 20)) << LastLogLines();
        ASSERT_NO_FATAL_FAILURE(ClickExperimentRow("Mouse A"));
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();
    }
    // The restore switched the LED off; the graphs range on the dark fibers first, as when the
    // user takes a while, and follow the light once the LED is started again.
    ASSERT_FALSE(Led465Started());
    ASSERT_TRUE(WaitUntil([] {
        CPhotoGraphView* graph = GetPhotoGraphView(0);
        return graph && graph->GetPlot().GetSignalCount() == 4 && !graph->GetPlot().GetYAxis().autoPending;
    }, 30));
    ASSERT_NO_FATAL_FAILURE(StartLed465());
    EXPECT_TRUE(RawTracesMove(10, &why)) << "after Restore Factory Settings: " << why << LastLogLines();
}

// A title without its mnemonic marks.
std::string Plain(QString text) { return text.remove('&').toStdString(); }

// The panes in front that show less than 64 x 64 pixels of their content, as "title WxH".
std::string PaneStrips(CMainFrame& frame) { return norv::window::PaneStrips(*MainWindow(frame)); }

// A user's session of window changes, one after another, with the 465 nm LED on from the start:
// after each one every raw graph's traces move inside a labelled axis and no pane in front is a
// strip. The chain: Save Settings As and Load Settings (their keys, the file dialog answered),
// another experiment selected in the Experiments pane and the first one again (the selection
// switches the LEDs off, so the LED is started again), Shrink and Expand (the window comes back
// at its size, not grown past the screen), contour tracking switched on and off with the view's
// button, the Messages pane opened from the View menu, and the window made smaller and given its
// size back.
TEST_F(FibersZonesWindowTest, live_graphs_and_panes_hold_through_a_session_of_window_changes)
{
    ASSERT_NO_FATAL_FAILURE(StartWithExperiment());
    ASSERT_NO_FATAL_FAILURE(AddFourFibers(PaneFrame(*frame_, kScene465PaneId)));
    ASSERT_NO_FATAL_FAILURE(StartLed465());
    QMainWindow* window = MainWindow(*frame_);
    std::string why, strips;
    auto holds = [&](const std::string& after, bool ledStaysOn = true) {
        EXPECT_TRUE(!ledStaysOn || Led465Started()) << "the 465 nm LED went off after " << after;
        if (!Led465Started()) {
            ASSERT_NO_FATAL_FAILURE(StartLed465());
        }
        EXPECT_TRUE(RawTracesMove(10, &why)) << "after " << after << ": " << why << LastLogLines();
        EXPECT_TRUE(WaitUntil([&] { return (strips = PaneStrips(*frame_)).empty(); }, 20))
            << "panes shown as strips after " << after << ":" << strips;
    };
    ASSERT_NO_FATAL_FAILURE(holds("the start"));

    // The keys go to the window the user works in: it is made the active one first.
    auto keys = [&](Qt::Key key) {
        ASSERT_TRUE(WaitUntil([&] {
            window->raise();
            window->activateWindow();
            return QTest::qWaitForWindowActive(window, 1000);
        }, 60));
        QTest::keyClick(window, key, Qt::ControlModifier);
        Pump();
    };
    const std::filesystem::path settings = dir_.path() / "rec" / "Mouse A" / "chain.ktst";
    program_->prompts.AnswerFile(settings.string());
    ASSERT_NO_FATAL_FAILURE(keys(Qt::Key_A));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(settings); }, 20)) << LastLogLines();
    program_->prompts.AnswerFile(settings.string());
    ASSERT_NO_FATAL_FAILURE(keys(Qt::Key_L));
    ASSERT_TRUE(WaitUntil([&] { return LastLogLines().find("Settings loaded from") != std::string::npos; }, 20))
        << LastLogLines();
    ASSERT_NO_FATAL_FAILURE(holds("Save Settings As and Load Settings"));

    ASSERT_NO_FATAL_FAILURE(AddExperiment("Mouse B", 1));
    {
        PressOkOnDialogs dialogs;
        ASSERT_NO_FATAL_FAILURE(ClickExperimentRow("Mouse A"));
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();
    }
    ASSERT_NO_FATAL_FAILURE(holds("another experiment and the first one again", false));

    const QSize size = window->size();
    auto clickShrink = [&] { return norv::window::ClickShrink(window); };
    ASSERT_TRUE(clickShrink()) << "no Shrink on the menu bar";
    ASSERT_TRUE(WaitUntil([&] { return window->width() < size.width() / 2; }, 20)) << window->width();
    ASSERT_TRUE(clickShrink()) << "no Expand on the reduced window";
    EXPECT_TRUE(WaitUntil([&] { return window->size() == size; }, 20))
        << window->width() << "x" << window->height() << ", was " << size.width() << "x" << size.height() << " least "
        << window->minimumSizeHint().width() << "x" << window->minimumSizeHint().height() << " min " << window->minimumWidth();
    ASSERT_NO_FATAL_FAILURE(holds("Shrink and Expand"));

    ASSERT_TRUE(norv::window::ClickToolButton(kContourButton)) << "the behaviour view's Contour button";
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetMode() == 1; }, 20)) << LastLogLines();
    ASSERT_NO_FATAL_FAILURE(holds("contour tracking switched on"));
    ASSERT_TRUE(norv::window::ClickToolButton(kContourButton));
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetMode() == 0; }, 20)) << LastLogLines();
    ASSERT_NO_FATAL_FAILURE(holds("contour tracking switched off"));

    ASSERT_TRUE(norv::window::ChooseMenu(*frame_, {"View", "Messages"})) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] {
        for (QDockWidget* d : window->findChildren<QDockWidget*>())
            if (d->isVisible() && Plain(d->windowTitle()) == "Messages")
                return true;
        return false;
    }, 20)) << "no Messages pane";
    ASSERT_NO_FATAL_FAILURE(holds("the Messages pane opened from the View menu"));

    // The window's border dragged in (as far as its panes let it) and out again.
    const QSize smaller(std::max(size.width() - 400, window->minimumSizeHint().width()), size.height() - 240);
    ASSERT_LT(smaller.width(), size.width()) << "the window cannot be made narrower";
    for (const QSize to : {smaller, size}) {
        window->resize(to);
        Pump();
        ASSERT_TRUE(WaitUntil([&] { return window->size() == to; }, 20)) << window->width() << "x" << window->height();
        ASSERT_NO_FATAL_FAILURE(holds("the window resized to " + std::to_string(to.width()) + "x" +
                                      std::to_string(to.height())));
    }
}

// The fibers of an experiment selected again (after another one), and after a restart, are drawn
// at once.
TEST_F(FibersZonesWindowTest, fibers_of_an_experiment_selected_again_are_drawn)
{
    ASSERT_NO_FATAL_FAILURE(StartWithExperiment());
    ASSERT_NO_FATAL_FAILURE(AddFourFibers(PaneFrame(*frame_, kScene465PaneId)));
    QVX_SourceProcessor* p = GetSourceProcessor(1);
    ASSERT_NE(p, nullptr);
    const int cx = p->GetFrameWidth() / 2, cy = p->GetFrameHeight() / 2;
    const QRect around(cx - 200, cy - 200, 400, 400);
    ASSERT_TRUE(WaitUntil([&] { return DrawnArenaTexels(1, around) > 100; }, 10));

    ASSERT_NO_FATAL_FAILURE(AddExperiment("Mouse B", 1));
    ASSERT_TRUE(WaitUntil([&] { return DrawnArenaTexels(1, around) == 0; }, 10)) << "the new experiment has no fibers";
    {
        // Selecting an experiment with fibers asks to check them (a dialog with OK).
        PressOkOnDialogs dialogs;
        ASSERT_NO_FATAL_FAILURE(ClickExperimentRow("Mouse A"));
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();
        ASSERT_TRUE(WaitUntil([&] { return p->GetArena() && p->GetArena()->GetZoneCount() == 4; }, 20)) << LastLogLines();
        EXPECT_TRUE(WaitUntil([&] { return DrawnArenaTexels(1, around) > 100; }, 10)) << "the fibers are drawn again";
    }

    // After a restart the experiment comes back with its fibers drawn.
    PressOkOnDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(Restart());
    if (MainExperimentList().GetCurrentExperimentIndex() != 0) {
        ASSERT_NO_FATAL_FAILURE(ClickExperimentRow("Mouse A"));
    }
    p = GetSourceProcessor(1);
    ASSERT_TRUE(WaitUntil([&] { return p && p->GetArena() && p->GetArena()->GetZoneCount() == 4; }, 20)) << LastLogLines();
    EXPECT_TRUE(WaitUntil([&] { return DrawnArenaTexels(1, around) > 100; }, 10)) << "the fibers are drawn after a restart";
}

// A rectangle zone and a circle zone drawn with drags on the behaviour view, and a polygon zone
// with clicks: the arena first (after "Add arena" the next shape outlines it), then each zone
// after "Add static zone"; the pane lists the zones' shapes and the arena tile shows them.
TEST_F(FibersZonesWindowTest, rectangle_circle_and_polygon_zones_drawn_with_the_mouse_are_listed_and_drawn)
{
    ASSERT_NO_FATAL_FAILURE(StartWithExperiment());
    QMainWindow* pane = PaneFrame(*frame_, kSceneBehaviourPaneId);
    ASSERT_NE(pane, nullptr);
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(p && p->GetFrameWidth() > 0);
    const int w = p->GetFrameWidth(), h = p->GetFrameHeight();

    // Nothing selected: the shape tools say what to select first.
    QToolButton* circle = ButtonOf(pane, kDrawCircle);
    QToolButton* rectangle = ButtonOf(pane, kDrawRectangle);
    ASSERT_TRUE(circle && rectangle);
    ClickTabOf(*frame_, circle);
    EXPECT_TRUE(WaitUntil([&] { return circle->statusTip().contains("first"); }, 10))
        << circle->statusTip().toStdString();

    // The arena: Add arena, Circle, a drag over most of the frame.
    ASSERT_TRUE(Click(*frame_, ButtonOf(pane, kAddArena)));
    ASSERT_TRUE(Click(*frame_, circle));
    DragOnView(0, QPoint(w / 2 - 150, h / 2 - 150), QPoint(w / 2 + 150, h / 2 + 150));
    ASSERT_TRUE(WaitUntil([&] { return p->GetArena() && p->GetArena()->GetShapeCount() == 1; }, 10))
        << "the arena circle" << LastLogLines();

    // A rectangle zone.
    ASSERT_TRUE(Click(*frame_, ButtonOf(pane, kAddZoneOrFiber)));
    ASSERT_TRUE(Click(*frame_, rectangle));
    const QRect rect(w / 2 - 100, h / 2 - 60, 60, 40);
    DragOnView(0, rect.topLeft(), rect.bottomRight());
    // A circle zone; a click on its row first keeps the chosen tool.
    ASSERT_TRUE(Click(*frame_, ButtonOf(pane, kAddZoneOrFiber)));
    ASSERT_TRUE(Click(*frame_, circle));
    ASSERT_TRUE(ClickRow(*frame_, pane, "Zone "));
    EXPECT_TRUE(circle->isChecked()) << "a row click keeps the chosen tool";
    const QRect disc(w / 2 + 30, h / 2 + 20, 50, 50);
    DragOnView(0, disc.topLeft(), disc.bottomRight());

    // A polygon zone: three clicks and a right-click that closes it.
    ASSERT_TRUE(Click(*frame_, ButtonOf(pane, kAddZoneOrFiber)));
    ASSERT_TRUE(Click(*frame_, ButtonOf(pane, kDrawPolygon)));
    const std::vector<QPoint> corners{{w / 2 - 40, h / 2 + 60}, {w / 2 + 10, h / 2 + 60}, {w / 2 - 15, h / 2 + 100}};
    for (const QPoint& c : corners)
        ClickOnView(0, c, Qt::LeftButton);
    ClickOnView(0, corners.back(), Qt::RightButton);

    ASSERT_TRUE(WaitUntil([&] { return p->GetArena()->GetZoneCount() == 3; }, 10)) << LastLogLines();
    EXPECT_EQ(p->GetArena()->GetZone(0)->GetShapeCount(), 1) << LastLogLines();
    EXPECT_EQ(p->GetArena()->GetZone(1)->GetShapeCount(), 1) << LastLogLines();
    ASSERT_EQ(p->GetArena()->GetZone(2)->GetShapeCount(), 1) << LastLogLines();
    EXPECT_EQ(p->GetArena()->GetZone(2)->GetShape(0)->kind, QVX_ShapePolygon);
    // The pane lists one shape under each zone: a rectangle's and a circle's size text.
    std::vector<std::string> texts;
    for (const auto& [c, v] : GridRows(pane))
        if (v.find("pixel") != std::string::npos)
            texts.push_back(c + " = " + v);
    bool box = false, round = false;
    for (const std::string& t : texts) {
        box = box || t.find(" x ") != std::string::npos;
        round = round || t.find("D = ") != std::string::npos;
    }
    EXPECT_TRUE(box && round) << ::testing::PrintToString(texts);
    // Both zones are drawn in the view's arena tile, inside their rectangles.
    EXPECT_GT(DrawnArenaTexels(0, rect), 20) << "rectangle zone";
    EXPECT_GT(DrawnArenaTexels(0, disc), 20) << "circle zone";
}

// ---- the arrangements of a sitting, on a screen of each size, with and without a window manager ----

// The program case of the WindowArrangements cases below, run on an X server of a given size,
// with the window manager on it or not (NORV_ARRANGEMENT_SCREEN says which: "managed" or "bare").
// A user's sitting in the default edition on the demo rig with the 465 nm LED on and four fibers:
// Shrink then Expand, twice; Window > Layout > Reset to Default Layout; Files on the toolbar's
// configuration combo, Shrink and Expand there, then Cameras and the experiment clicked again.
// After each, the window as the user sees it (arrangement rules below). With
// NORV_ARRANGEMENT_SHOTS set to a folder, a picture of the whole screen is kept there after each
// step.
class WindowArrangementsProgram : public FibersZonesWindowTest {
protected:
    void SetUp() override
    {
        FibersZonesWindowTest::SetUp();
        const char* screen = std::getenv("NORV_ARRANGEMENT_SCREEN");
        if (!screen)
            GTEST_SKIP() << "run on a screen of its own by the WindowArrangements cases";
        managed_ = std::string(screen) == "managed";
        if (const char* shots = std::getenv("NORV_ARRANGEMENT_SHOTS"))
            shots_ = shots;
    }

    // The screen's picture after step `name`, kept when pictures are asked for.
    void Shot(const std::string& name) { norv::window::KeepScreenPicture(shots_, "", managed_, ++shotCount_, name); }

    bool managed_ = false;
    std::string shots_;
    int shotCount_ = 0;
};

using norv::window::VideoRowsHeight;

// The live views in front whose picture on the screen is (nearly) black: a view that shows only
// its overlays, not its camera's picture.
std::string BlackViews()
{
    std::string black;
    for (int i : LiveViews()) {
        QWidget* target = norv::window::VideoTarget(i);
        if (!target || !target->isVisible() || target->visibleRegion().isEmpty())
            continue;
        const double lit = norv::window::LitShare(norv::window::ScreenPicture(target));
        if (lit < 0.02)
            black += " view " + std::to_string(i + 1) + " (" + std::to_string(static_cast<int>(lit * 1000)) + " per mille lit)";
    }
    return black;
}

// The Source panes in front whose LED's Start/Stop row lies below their grid's room with the
// grid at its top (the user has to scroll to reach Start), as "title: N px short".
std::string StartStopRowsCut(QMainWindow* window)
{
    std::string cut;
    for (QTreeWidget* tree : window->findChildren<QTreeWidget*>()) {
        const QList<QTreeWidgetItem*> rows = tree->findItems("Start/Stop", Qt::MatchExactly | Qt::MatchRecursive);
        if (rows.isEmpty() || !tree->isVisible() || tree->visibleRegion().isEmpty() || !tree->topLevelItem(0))
            continue;
        const int fromTop =
            tree->visualItemRect(rows.front()).bottom() + 1 - tree->visualItemRect(tree->topLevelItem(0)).top();
        if (fromTop > tree->viewport()->height()) {
            const QDockWidget* dock = norv::window::DockOf(tree);
            cut += " \"" + Plain(dock ? dock->windowTitle() : QString()) + "\": " + std::to_string(fromTop - tree->viewport()->height()) + " px short";
        }
    }
    return cut;
}

// What is wrong with the window's arrangement now; empty when nothing is. The window lies within
// the screen, its frame too; every pane in front shows at least 64 x 64 of its content; the video
// views' row takes at least a quarter of the window's height (of the panes' room in the Shrink
// box, `reduced`); and, unless reduced, the three (F - F0)/F0 panes are there (in front or behind
// a tab) and the live views show their cameras' pictures.
std::string ArrangementFaults(CMainFrame& frame, bool reduced)
{
    QMainWindow* window = MainWindow(frame);
    std::string faults;
    const QRect screen = window->screen()->geometry();
    const QRect outer = window->frameGeometry();
    if (!screen.contains(outer))
        faults += " the window's frame " + std::to_string(outer.width()) + "x" + std::to_string(outer.height()) + "+" +
                  std::to_string(outer.x()) + "+" + std::to_string(outer.y()) + " runs off the screen;";
    if (const std::string strips = PaneStrips(frame); !strips.empty())
        faults += " panes under 64 x 64:" + strips + ";";
    // The Shrink box keeps its fixed height (460 px) whatever it holds, so there the views have a
    // quarter of the room its panes share, under the menu bar and toolbars and over the status
    // bar; a window of the user's size has a quarter of its height.
    int height = window->height();
    if (reduced) {
        int top = height, bottom = 0;
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->isVisible() && !dock->isFloating() && !dock->visibleRegion().isEmpty()) {
                top = std::min(top, dock->y());
                bottom = std::max(bottom, dock->geometry().bottom() + 1);
            }
        height = std::max(0, bottom - top);
    }
    std::string views;
    const int rows = VideoRowsHeight(window, &views);
    if (rows * 4 < height)
        faults += " the video views take " + std::to_string(rows) + " of " + (reduced ? "the panes' " : "the window's ") +
                  std::to_string(height) + " px:" + views + ";";
    if (reduced)
        return faults;
    for (int id : {1041, 1043, 1045}) {
        CNorvPane* pane = frame.FindPane(id);
        ui::DockingPane* docking = pane ? pane->GetDockingPane() : nullptr;
        QDockWidget* dock = docking ? docking->GetDockWidget() : nullptr;
        if (!dock || docking->IsClosed() || !dock->isVisible())
            faults += " the (F - F0)/F0 pane " + std::to_string(id) + " is gone;";
        else if (Plain(dock->windowTitle()).empty())
            faults += " the (F - F0)/F0 pane " + std::to_string(id) + " has no title;";
    }
    if (TheVideoConfig().IsCameras())
        if (const std::string black = BlackViews(); !black.empty())
            faults += " black views:" + black + ";";
    // The current experiment's descriptor is listed in the Experiments pane, where that is in
    // front (a layout reset and Expand had left the list blank).
    const QVX_Experiment* current = MainExperimentList().GetCurrentExperiment();
    QDockWidget* experiments = norv::window::Pane("Experiments");
    auto* descriptors = experiments ? experiments->findChild<QTableWidget*>("1106") : nullptr;
    if (current && !current->m_descriptors.empty() && descriptors && descriptors->isVisible() &&
        !descriptors->visibleRegion().isEmpty()) {
        const QString name = QString::fromStdString(current->m_descriptors.front()->GetName());
        if (descriptors->findItems(name, Qt::MatchExactly).isEmpty())
            faults += " the Experiments pane does not list the descriptor \"" + name.toStdString() + "\";";
    }
    return faults;
}

TEST_F(WindowArrangementsProgram, DISABLED_shrink_expand_reset_and_a_configuration_round_trip_keep_a_usable_window)
{
    ASSERT_NO_FATAL_FAILURE(StartWithExperiment("Animal"));
    QMainWindow* window = MainWindow(*frame_);
    ui::DockingPaneManager* docking = frame_->GetDockingPaneManager();
    ASSERT_NE(docking, nullptr);
    if (managed_) {
        // The window manager holds the window: a frame around it, maximised on the screen.
        EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry().height() > window->height(); }, 20))
            << "no window manager's frame around the window";
        EXPECT_TRUE(window->isMaximized());
    }
    ASSERT_NO_FATAL_FAILURE(AddFourFibers(PaneFrame(*frame_, kScene465PaneId)));
    ASSERT_NO_FATAL_FAILURE(StartLed465());
    std::string why, faults;
    // After a step: the layout settled, the arrangement sound, and (unless reduced) every raw
    // graph gaining points with the LED on.
    auto holds = [&](const std::string& after, bool reduced) {
        WaitUntil([&] { return !docking->SettlePending(); }, 30);
        const bool sound =
            WaitUntil([&] { return (faults = ArrangementFaults(*frame_, reduced)).empty(); }, 20);
        Shot(after);
        EXPECT_TRUE(sound) << "after " << after << ":" << faults << "\npanes:" << norv::window::PaneTitles();
        if (reduced)
            return;
        if (!Led465Started()) {
            ASSERT_NO_FATAL_FAILURE(StartLed465());
        }
        EXPECT_TRUE(RawTracesMove(10, &why)) << "after " << after << ": " << why << LastLogLines();
    };
    ASSERT_NO_FATAL_FAILURE(holds("start", false));

    // The panes in front and their rectangles in the window.
    auto paneRects = [&] {
        std::map<std::string, QRect> rects;
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->isVisible() && !dock->visibleRegion().isEmpty() && !dock->isFloating())
                // A video view's pane and its Source pane share the source's title.
                rects[Plain(dock->windowTitle()) + (dock->findChild<QWidget*>("video-target") ? " view" : "")] =
                    QRect(dock->mapTo(window, QPoint(0, 0)), dock->size());
        return rects;
    };
    auto rectsText = [](const std::map<std::string, QRect>& rects) {
        std::string t;
        for (const auto& [title, r] : rects)
            t += "\n  " + title + " " + std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
                 std::to_string(r.x()) + "+" + std::to_string(r.y());
        return t;
    };
    for (int round = 1; round <= 2; ++round) {
        const std::string nth = round == 1 ? "" : " again";
        const std::map<std::string, QRect> before = paneRects();
        const QSize normal = window->size();
        ASSERT_TRUE(norv::window::ClickShrink(window)) << "no Shrink on the menu bar";
        // The reduced box (445 x 460, or the least the menu bar and toolbars take).
        ASSERT_TRUE(WaitUntil([&] {
            return frame_->IsShrunk() && !window->isMaximized() && window->width() < normal.width() &&
                   window->height() < normal.height() / 2 + 100;
        }, 20)) << "the window stays " << window->width() << "x" << window->height()
                << (window->isMaximized() ? " maximised" : "") << ", was " << normal.width() << "x" << normal.height();
        // The reduced window's entry offers to expand it again.
        bool expandShown = false;
        for (QAction* a : window->menuBar()->actions())
            expandShown = expandShown || (a->isVisible() && Plain(a->text()) == "Expand");
        WaitUntil([&] {
            for (QAction* a : window->menuBar()->actions())
                expandShown = expandShown || (a->isVisible() && Plain(a->text()) == "Expand");
            return expandShown;
        }, 5);
        EXPECT_TRUE(expandShown) << "the reduced window's menu bar shows no \"Expand\"";
        ASSERT_NO_FATAL_FAILURE(holds("shrink" + nth, true));
        ASSERT_TRUE(norv::window::ClickShrink(window)) << "no Expand on the reduced window";
        ASSERT_TRUE(WaitUntil([&] { return !frame_->IsShrunk(); }, 20));
        ASSERT_NO_FATAL_FAILURE(holds("expand" + nth, false));
        // Expand gives back the arrangement Shrink found: the window at its size, the same panes
        // in front, each where it was and as large (a few pixels of the frame's rounding aside;
        // a row of views once came back lopsided, 590 against 180 px, and the Experiments column
        // 630 px wide against 416), and every Source pane in front shows its LED's Start/Stop
        // row without scrolling.
        constexpr int kSlack = 8;
        std::map<std::string, QRect> after;
        std::string lacking;
        EXPECT_TRUE(WaitUntil([&] {
            after = paneRects();
            bool same = after.size() == before.size() && window->size() == normal;
            for (const auto& [title, r] : before) {
                const auto it = after.find(title);
                same = same && it != after.end() && std::abs(it->second.left() - r.left()) <= kSlack &&
                       std::abs(it->second.top() - r.top()) <= kSlack &&
                       std::abs(it->second.right() - r.right()) <= kSlack &&
                       std::abs(it->second.bottom() - r.bottom()) <= kSlack;
            }
            lacking = StartStopRowsCut(window);
            return same && lacking.empty();
        }, 20)) << "expand" << nth << ": window " << window->width() << "x" << window->height()
                << (window->isMaximized() ? " maximised" : "") << ", least " << window->minimumSizeHint().width() << "x"
                << window->minimumSizeHint().height() << " (set " << window->minimumSize().width() << "), was "
                << normal.width() << "x" << normal.height() << "\nbefore Shrink:" << rectsText(before)
                << "\nafter Expand:" << rectsText(after) << "\nStart/Stop rows cut:" << lacking;
    }

    ASSERT_TRUE(norv::window::ChooseMenu(*frame_, {"Window", "Layout", "Reset to Default Layout"})) << LastLogLines();
    ASSERT_NO_FATAL_FAILURE(holds("reset", false));

    auto chooseConfiguration = [&](const char* text) {
        for (QComboBox* c : window->findChildren<QComboBox*>())
            if (c->isVisible() && c->findText(text) >= 0 && c->findText("Cameras") >= 0)
                return norv::window::ChooseInCombo(c, text, &why);
        why = "no configuration combo offers " + std::string(text);
        return false;
    };
    ASSERT_TRUE(chooseConfiguration("Files")) << why;
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30)) << LastLogLines();
    // In Files: no strips, the views' row a quarter of the height, the window on the screen.
    auto holdsInFiles = [&](const std::string& after) {
        WaitUntil([&] { return !docking->SettlePending(); }, 30);
        std::string views;
        const bool room = WaitUntil([&] {
            views.clear();
            faults = PaneStrips(*frame_);
            return faults.empty() && VideoRowsHeight(window, &views) * 4 >= window->height() &&
                   window->screen()->geometry().contains(window->frameGeometry());
        }, 20);
        Shot(after);
        EXPECT_TRUE(room) << after << ": strips" << faults << "; views" << views << " in a window "
                          << window->height() << " px high";
    };
    holdsInFiles("files");
    // Shrink in Files: the Video Edit pane keeps the graphs' row tall there, and the views keep
    // their quarter of the box (they had been left about 75 px of 508); Expand brings Files back.
    ASSERT_TRUE(norv::window::ClickShrink(window)) << "no Shrink on the menu bar in Files";
    ASSERT_TRUE(WaitUntil([&] { return frame_->IsShrunk() && !window->isMaximized(); }, 20));
    ASSERT_NO_FATAL_FAILURE(holds("shrink in files", true));
    ASSERT_TRUE(norv::window::ClickShrink(window)) << "no Expand on the reduced window in Files";
    ASSERT_TRUE(WaitUntil([&] { return !frame_->IsShrunk(); }, 20));
    holdsInFiles("expand in files");
    ASSERT_TRUE(chooseConfiguration("Cameras")) << why;
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; }, 30)) << LastLogLines();
    if (MainExperimentList().GetCurrentExperimentIndex() != 0) {
        PressOkOnDialogs dialogs;
        ASSERT_NO_FATAL_FAILURE(ClickExperimentRow("Mouse A"));
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();
    }
    ASSERT_NO_FATAL_FAILURE(holds("cameras", false));
}

// The cases: the program case on an X server of each size, bare and with the window manager.
using ArrangementScreen = norv::window::CaseScreen;

class WindowArrangements : public norv::window::OwnScreenCase<::testing::TestWithParam<ArrangementScreen>> {};

TEST_P(WindowArrangements, a_sitting_of_window_changes_keeps_a_usable_arrangement)
{
    const ArrangementScreen screen = GetParam();
    std::string why;
    ASSERT_TRUE(StartServer(screen.size, &why, screen.managed)) << why;
    std::vector<std::string> env{"DISPLAY=" + display_, "QT_SCALE_FACTOR=1",
                                 std::string("NORV_ARRANGEMENT_SCREEN=") + (screen.managed ? "managed" : "bare")};
    const norv::window::ProgramRun run = norv::window::RunThisProgramAgain(
        "WindowArrangementsProgram.DISABLED_*", env, dir_.path() / "program.log", 280);
    norv::window::ExpectProgramCasePassed(run, "WindowArrangementsProgram", display_);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowArrangements, ::testing::ValuesIn(norv::window::kArrangementScreens),
                         norv::window::CaseScreenName);

}  // namespace
