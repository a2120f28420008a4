// NorvPhoto on the built-in three-wavelength demo rig, on a real X display, the window filling
// a 1920x1080 screen: the docked panes share the whole working area, every pane title and tab
// label is whole, the raw-signal graphs draw their plots, and the Source pane's grid draws its
// values.
#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QHeaderView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "../../vantor3/mainframe/frame_ui_wait.h"
#include "../../vantor3/mainframe/tab_rows_check.h"
#include "norvui/messagespane.h"
#include "norvui/norvpane.h"
#include "platform/rig/rig.h"
#include "platform/ui/docking.h"
#include "platform/ui/propgrid.h"
#include "support/temp_dir.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/app_ui.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

long long AreaOf(const QRegion& region)
{
    long long area = 0;
    for (const QRect& r : region)
        area += static_cast<long long>(r.width()) * r.height();
    return area;
}

// The count of distinct colours of what a widget shows (sampled), up to `enough`. The widget's
// own picture (with its children) holds the frames the video views present; a grab of the
// screen would see the windows of other tests that share the display.
std::size_t ColoursOf(QWidget* w, std::size_t enough = 8)
{
    const QImage image = w->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < enough; y += 3)
        for (int x = 0; x < image.width() && colours.size() < enough; x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// The dock widget a pane is hosted in, when the pane exists and is shown.
QDockWidget* DockOf(CMainFrame* frame, int paneId)
{
    CNorvPane* pane = frame->FindPane(paneId);
    if (!pane || !pane->GetDockingPane())
        return nullptr;
    return pane->GetDockingPane()->GetDockWidget();
}

TEST(NorvPhotoDemoRig, the_panes_fill_the_maximised_window_and_draw_their_content)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "no X display (DISPLAY is not set)";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (screen.width() < 1920 || screen.height() < 1080)
        GTEST_SKIP() << "the screen is smaller than 1920x1080";
    ScopedEnv rigSetting("NORV_RIG", "three-wavelength");
    norv::test::ScopedUserFolders users;
    // The program installs the rig its setting names before the application object starts.
    ASSERT_NE(rig::InstallRigFromSettings(), nullptr);
    // The trigger-box library the program loads from its own folder.
    SetDeviceLibraryFolder(NORV_FRONTPANEL_DIR);
    norv::test::TempDir shots;
    CVantorApp core;
    SetVantorApp(&core);
    {
        CNorvPhotoApp app(core);
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        QMainWindow* window = frame->GetMainWindow();
        // Without a window manager a maximise request is not carried out: the window takes
        // the screen's working area itself, as a maximised window has it.
        window->setGeometry(screen);
        window->showMaximized();
        ASSERT_TRUE(WaitUntil([&] { return window->width() >= 1900; }, 20));
        // The sources start, frames arrive, the layout settles.
        using K = SourcePaneKind;
        WaitUntil([] { return false; }, 3);

        const QPixmap shot = window->grab();
        ASSERT_TRUE(shot.save(QString::fromStdString((shots / "demo_rig.png").string()), "PNG"));

        // The working area: the window less its menu bar, toolbars and status bar.
        QRect work = window->rect();
        work.setTop(window->menuBar()->geometry().bottom() + 1);
        for (QToolBar* bar : window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->isVisible() && window->toolBarArea(bar) == Qt::TopToolBarArea)
                work.setTop(std::max(work.top(), bar->geometry().bottom() + 1));
        work.setBottom(window->statusBar()->geometry().top() - 1);
        QRegion empty(work);
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->isVisible() && !dock->isFloating())
                empty -= dock->geometry();
        const double emptyShare =
            static_cast<double>(AreaOf(empty)) / (static_cast<double>(work.width()) * work.height());
        EXPECT_LT(emptyShare, 0.10) << "share of the working area without a pane";

        // Every title bar and every tab label whole.
        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
            if (!dock->isVisible() || dock->isFloating() || dock->visibleRegion().isEmpty())
                continue;
            const int text = dock->fontMetrics().horizontalAdvance(dock->windowTitle());
            // The title bar holds the float and close buttons besides the text, and the menu
            // button of panes with a toolbar.
            const bool menuButton = dock->findChild<QAbstractButton*>("caption-menu-button") != nullptr;
            EXPECT_LE(text + ui::DockingPane::kCaptionButtonsRoom + (menuButton ? ui::DockingPane::kMenuButtonRoom : 0),
                      dock->width())
                << "title cut: " << dock->windowTitle().toStdString();
        }
        // Every tab row of a group shows all its tabs (none scrolled out of the bar, no scroll
        // arrows) and every label whole on the lines it is drawn on.
        norv::test::ExpectWholeTabRows(window);
        EXPECT_LE(window->frameGeometry().right(), screen.right()) << "the window runs off the screen";

        // The behaviour view and each fiber view show a picture (the fiber bundle is visible
        // also while the excitation LEDs are off, as they are at start).
        for (int source = 0; source < 4; ++source) {
            QDockWidget* dock = DockOf(frame, SourcePaneId(K::Video, source));
            ASSERT_NE(dock, nullptr) << "video pane of source " << source;
            WaitUntil([&] { return ColoursOf(dock->widget()) > 2u; }, 20);
            EXPECT_GT(ColoursOf(dock->widget()), 2u) << "the view of source " << source << " is flat";
        }

        // Each raw-signal graph draws its plot.
        for (int graph : {1040, 1042, 1044}) {
            QDockWidget* dock = DockOf(frame, graph);
            ASSERT_NE(dock, nullptr) << "graph pane " << graph;
            // A loaded machine paints the pane late: wait (bounded) for its first plot.
            WaitUntil([&] { return ColoursOf(dock->widget()) > 3u; }, 20);
            EXPECT_GT(ColoursOf(dock->widget()), 3u) << "graph " << graph << " is flat";
        }

        // The Source pane of the 465 nm source draws its values: the value cell of a row with
        // a value holds text pixels on its background.
        {
            QDockWidget* dock = DockOf(frame, SourcePaneId(K::Source, 1));
            ASSERT_NE(dock, nullptr);
            QTreeWidget* tree = dock->findChild<QTreeWidget*>();
            ASSERT_NE(tree, nullptr);
            QTreeWidgetItem* row = nullptr;
            for (QTreeWidgetItemIterator it(tree); *it && !row; ++it)
                if (!(*it)->isHidden() && (*it)->parent() && !(*it)->text(1).isEmpty() &&
                    tree->visualItemRect(*it).isValid())
                    row = *it;
            ASSERT_NE(row, nullptr) << "no row of the Source pane has a value";
            QRect cell = tree->visualItemRect(row);
            cell.setLeft(tree->header()->sectionPosition(1));
            cell.setWidth(tree->header()->sectionSize(1));
            const QImage image = tree->viewport()->grab(cell).toImage();
            const QRgb back = image.pixel(image.width() - 2, image.height() / 2);
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += qGray(image.pixel(x, y)) + 60 < qGray(back) ? 1 : 0;
            EXPECT_GT(ink, 10) << "the value \"" << row->text(1).toStdString() << "\" is not drawn";
        }

        frame->SendMessage(WM_CLOSE);
        EXPECT_EQ(app.Run(), 0);
    }
    SetVantorApp(nullptr);
    rig::UninstallRig();
    SetDeviceLibraryFolder({});
}

// The user moves a toolbar and changes a shortcut; after a restart both are as they left them.
TEST(NorvPhotoCommandBars, a_moved_toolbar_and_a_changed_shortcut_survive_a_restart)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "no X display (DISPLAY is not set)";
    norv::test::ScopedUserFolders users;
    const UINT command = static_cast<UINT>(ID_VIEW_MESSAGES);
    for (int run = 0; run < 2; ++run) {
        CVantorApp core;
        SetVantorApp(&core);
        {
            CNorvPhotoApp app(core);
            ASSERT_TRUE(app.InitInstance());
            CMainFrame* frame = app.GetMainFrame();
            ASSERT_NE(frame, nullptr);
            QMainWindow* window = frame->GetMainWindow();
            QToolBar* bar = frame->FindToolBar("File");
            ASSERT_NE(bar, nullptr);
            WaitUntil([] { return false; }, 1);
            if (run == 0) {
                window->addToolBar(Qt::LeftToolBarArea, bar);
                frame->SetCommandShortcut(command, QKeySequence("Ctrl+Alt+M"));
            } else {
                EXPECT_EQ(window->toolBarArea(bar), Qt::LeftToolBarArea);
                EXPECT_EQ(frame->GetCommandShortcut(command), QKeySequence("Ctrl+Alt+M"));
            }
            frame->SendMessage(WM_CLOSE);
            EXPECT_EQ(app.Run(), 0);
        }
        SetVantorApp(nullptr);
    }
}

} // namespace
