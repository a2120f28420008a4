// The video view's tools on the program as main() starts it (default edition, three-wavelength
// demo rig): Copy Fiber chosen from the fiber view's context menu. Only the widgets are driven
// (the Scene pane's button and rows, clicks and the Delete key on the video view, the popup menu);
// the model, the graphs and the log are read back.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/videoview.h"

namespace {

using namespace norv::road;

constexpr UINT kExperRecordingFolder = 33364, kExperAdd = 33289, kAddZoneOrFiber = 32920;
constexpr int kScene465PaneId = 906;
constexpr int kFiberView = 1;  // the 465 nm view

QMainWindow* MainWindow(CMainFrame& frame) { return frame.GetMainWindow(); }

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

// Clicks the grid row of a pane whose caption is `caption`.
bool ClickRow(CMainFrame& frame, QWidget* pane, const std::string& caption)
{
    QTreeWidget* tree = pane ? pane->findChild<QTreeWidget*>() : nullptr;
    if (!tree)
        return false;
    ClickTabOf(frame, tree);
    const QList<QTreeWidgetItem*> found =
        tree->findItems(QString::fromStdString(caption), Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    QTreeWidgetItem* item = found.front();
    tree->scrollToItem(item);
    Pump();
    const QRect r = tree->visualItemRect(item);
    if (r.isEmpty())
        return false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
    Pump();
    return true;
}

// The fiber numbers (0-based) of a source in list order.
std::vector<int> FiberNumbers(int view)
{
    std::vector<int> numbers;
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return numbers;
    QVX_ProcessorLock lock(*p);
    if (const QVX_Arena* arena = p->GetArena())
        for (int z = 0; z < arena->GetZoneCount(); ++z)
            numbers.push_back(arena->GetZone(z)->index);
    return numbers;
}

class VideoViewWindowTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    void TearDown() override { SetModalDialogRunner(nullptr); }

    // The program on the demo rig with live views and a current experiment made in the
    // Experiments pane.
    void StartWithExperiment()
    {
        ASSERT_TRUE(program_->Start());
        frame_ = program_->Frame();
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; }))
            << "live views: " << LiveViews().size();
        Pump();
        const std::filesystem::path recordings = dir_.path() / "rec";
        std::filesystem::create_directories(recordings);
        program_->prompts.AnswerFolder(recordings.string());
        ASSERT_TRUE(Click(*frame_, ButtonOf(MainWindow(*frame_), kExperRecordingFolder)));
        SetModalDialogRunner([](QDialog& dialog) {
            if (QLineEdit* edit = dialog.findChild<QLineEdit*>("1106")) {
                QTest::keyClicks(edit, "Mouse A");
                for (QPushButton* b : dialog.findChildren<QPushButton*>())
                    if (b->text() == "OK") {
                        QTest::mouseClick(b, Qt::LeftButton);
                        break;
                    }
            }
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        ASSERT_TRUE(Click(*frame_, ButtonOf(MainWindow(*frame_), kExperAdd)));
        SetModalDialogRunner(nullptr);
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20))
            << LastLogLines();
        Pump();
    }

    // The video target of a view, brought to the front.
    QWidget* ViewTarget(int view)
    {
        QWidget* target = nullptr;
        for (QWidget* w : MainWindow(*frame_)->findChildren<QWidget*>("video-target"))
            if (GetVideoView(view) && GetVideoView(view)->GetWidget()->isAncestorOf(w))
                target = w;
        if (target)
            ClickTabOf(*frame_, target);
        return target;
    }

    // The window point of a frame point of a view.
    QPoint WindowPoint(QWidget* target, int view, QPointF frame) const
    {
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        const double sx = static_cast<double>(target->width()) / p->GetFrameWidth();
        const double sy = static_cast<double>(target->height()) / p->GetFrameHeight();
        return QPoint(static_cast<int>(std::lround(frame.x() * sx)), static_cast<int>(std::lround(frame.y() * sy)));
    }

    // The centre of fiber index `fiber`'s first circle (frame pixels).
    static QPointF FiberCentre(int view, int fiber)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        QVX_ProcessorLock lock(*p);
        const QVX_BasicZOI* z = p->GetArena() ? p->GetArena()->GetZone(fiber) : nullptr;
        const QVX_Shape* s = z ? z->GetShape(0) : nullptr;
        return s ? QPointF(s->centerX, s->centerY) : QPointF(-1, -1);
    }

    // A right-click on the view at a frame point, and the context menu's entry `entry` chosen
    // with a click once the menu shows. False when no menu showed or the entry was not there
    // enabled (the menu is then closed with Escape).
    bool ChooseFromContextMenu(int view, QPointF at, const QString& entry, std::string* why)
    {
        QWidget* target = ViewTarget(view);
        if (!target) {
            *why = "no video target";
            return false;
        }
        bool chosen = false;
        int tries = 0;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                if (++tries > 200)
                    poll.stop();
                return;
            }
            poll.stop();
            for (QAction* a : menu->actions())
                if (a->text() == entry) {
                    if (!a->isEnabled()) {
                        *why = entry.toStdString() + " is disabled";
                        break;
                    }
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    chosen = true;
                    return;
                }
            if (why->empty())
                *why = "no " + entry.toStdString() + " in the menu";
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        poll.start();
        const QPoint wp = WindowPoint(target, view, at);
        QTest::mouseMove(target, wp);
        QTest::mouseClick(target, Qt::RightButton, {}, wp);
        Pump();
        poll.stop();
        if (!chosen && why->empty())
            *why = "no context menu showed";
        return chosen;
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    std::unique_ptr<Program> program_ = std::make_unique<Program>("three-wavelength");
    CMainFrame* frame_ = nullptr;
};

// Four fibers added with the Scene pane's button, the third deleted with the Delete key on the
// video view (numbers 0, 1 and 3 stay), then Copy Fiber on the first from the view's context
// menu: the copy fills the gap (number 2, at place 2, below left of the centre), in the other
// fiber views too, the 465 nm graph gets its trace back at once, and the log says so.
TEST_F(VideoViewWindowTest, copy_fiber_from_the_context_menu_fills_the_numbering_gap_and_its_graph_trace)
{
    ASSERT_NO_FATAL_FAILURE(StartWithExperiment());
    QMainWindow* pane = PaneFrame(*frame_, kScene465PaneId);
    ASSERT_NE(pane, nullptr);
    QToolButton* add = ButtonOf(pane, kAddZoneOrFiber);
    ASSERT_NE(add, nullptr);
    ClickTabOf(*frame_, add);
    ASSERT_TRUE(WaitUntil([&] { return add->defaultAction()->text() == "Add Fiber"; }, 10));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Click(*frame_, add)) << "fiber " << i + 1 << LastLogLines();
    ASSERT_TRUE(WaitUntil([] { return FiberNumbers(kFiberView).size() == 4; }, 10)) << LastLogLines();
    CPhotoGraphView* graph = GetPhotoGraphView(0);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetSourceIndex(), kFiberView);
    ASSERT_TRUE(WaitUntil([&] { return graph->GetPlot().GetSignalCount() == 4; }, 10));
    std::vector<int> fiberViews;
    for (int k = 0; k < kMaxVideoSources; ++k)
        if (k != kFiberView && IsPhotometryFiberSource(k) && FiberNumbers(k).size() == 4)
            fiberViews.push_back(k);
    ASSERT_FALSE(fiberViews.empty()) << "the other fiber views follow the 465 nm view";

    // Fiber 3: its row, a click on its circle, the Delete key.
    ASSERT_TRUE(ClickRow(*frame_, pane, "Fiber F3"));
    QWidget* target = ViewTarget(kFiberView);
    ASSERT_NE(target, nullptr);
    const QPoint third = WindowPoint(target, kFiberView, FiberCentre(kFiberView, 2));
    QTest::mouseMove(target, third);
    QTest::mouseClick(target, Qt::LeftButton, {}, third);
    Pump();
    QTest::keyClick(target, Qt::Key_Delete);
    Pump();
    ASSERT_TRUE(WaitUntil([] { return FiberNumbers(kFiberView) == std::vector<int>{0, 1, 3}; }, 10))
        << ::testing::PrintToString(FiberNumbers(kFiberView)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return graph->GetPlot().GetSignalCount() == 3; }, 10));
    const QPointF fourth = FiberCentre(kFiberView, 2);

    // Copy Fiber on fiber 1.
    ASSERT_TRUE(ClickRow(*frame_, pane, "Fiber F1"));
    std::string why;
    ASSERT_TRUE(ChooseFromContextMenu(kFiberView, FiberCentre(kFiberView, 0), "Copy &Fiber", &why))
        << why << LastLogLines();
    ASSERT_TRUE(WaitUntil([] { return FiberNumbers(kFiberView).size() == 4; }, 10)) << LastLogLines();
    EXPECT_EQ(FiberNumbers(kFiberView), (std::vector<int>{0, 1, 2, 3}));
    for (int k : fiberViews)
        EXPECT_EQ(FiberNumbers(k), (std::vector<int>{0, 1, 2, 3})) << "view " << k + 1;
    // Place 2 is below left of the picture's centre (right of the 60-pixel legend).
    QVX_SourceProcessor* p = GetSourceProcessor(kFiberView);
    const QPointF copy = FiberCentre(kFiberView, 2);
    EXPECT_LT(copy.x(), (p->GetFrameWidth() - 60) / 2 + 60);
    EXPECT_GT(copy.y(), p->GetFrameHeight() / 2);
    // The old fiber 4 kept its circle and now sits at place 3.
    EXPECT_EQ(FiberCentre(kFiberView, 3), fourth);
    // The graph shows four traces again without waiting for a restart.
    EXPECT_EQ(graph->GetPlot().GetSignalCount(), 4);
    EXPECT_NE(LastLogLines(40).find("Fiber #1 copied for Photometry view"), std::string::npos) << LastLogLines(40);
}

// A fiber added with the Scene pane's button and chosen by its row, then dragged with the mouse
// into the heat-map legend box at the top left of the 465 nm view: while the mouse is over the
// box the cursor says "not allowed", and after the release the fiber is where it was.
TEST_F(VideoViewWindowTest, a_fiber_dragged_into_the_top_left_legend_box_stays_put)
{
    ASSERT_NO_FATAL_FAILURE(StartWithExperiment());
    QMainWindow* pane = PaneFrame(*frame_, kScene465PaneId);
    ASSERT_NE(pane, nullptr);
    QToolButton* add = ButtonOf(pane, kAddZoneOrFiber);
    ASSERT_NE(add, nullptr);
    ClickTabOf(*frame_, add);
    ASSERT_TRUE(WaitUntil([&] { return add->defaultAction()->text() == "Add Fiber"; }, 10));
    ASSERT_TRUE(Click(*frame_, add)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([] { return FiberNumbers(kFiberView).size() == 1; }, 10)) << LastLogLines();
    ASSERT_TRUE(ClickRow(*frame_, pane, "Fiber F1"));
    QWidget* target = ViewTarget(kFiberView);
    ASSERT_NE(target, nullptr);
    const QPointF before = FiberCentre(kFiberView, 0);
    const int extent = GetSourceProcessor(kFiberView)->GetCanvasExtent();
    const QPoint from = WindowPoint(target, kFiberView, before);
    const QPoint into = WindowPoint(target, kFiberView, QPointF(30, extent / 2.0));
    QTest::mouseMove(target, from);
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    // The screen's own pointer events may come late and move the view's cursor elsewhere: the
    // mouse is put over the box again until the view shows what it shows there.
    const bool refused = WaitUntil([&] {
        QTest::mouseMove(target, into);
        Pump();
        return target->cursor().shape() == Qt::ForbiddenCursor;
    }, 10);
    EXPECT_TRUE(refused) << "cursor " << target->cursor().shape();
    QTest::mouseRelease(target, Qt::LeftButton, {}, into);
    Pump();
    EXPECT_EQ(FiberCentre(kFiberView, 0), before);
}

}  // namespace
