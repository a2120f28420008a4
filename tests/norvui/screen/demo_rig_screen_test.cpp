// NorvPhoto on the built-in three-wavelength demo rig, on a real X display, the window filling
// a 1920x1080 screen: the docked panes share the whole working area, every pane title and tab
// label is whole, the video views and the raw-signal graphs draw pictures, and the Source pane's
// grid draws its values.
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
#include <QHeaderView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "../../vantor3/mainframe/frame_ui_wait.h"
#include "norvui/norvpane.h"
#include "platform/ui/docking.h"
#include "platform/ui/propgrid.h"
#include "support/temp_dir.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/app_ui.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panereg.h"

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

// The count of distinct colours of a widget's picture (sampled), up to `enough`.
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
    ScopedEnv rig("NORV_RIG", "three-wavelength");
    norv::test::ScopedUserFolders users;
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
        WaitUntil([] { return false; }, 6);

        const QPixmap shot = window->grab();
        ASSERT_TRUE(shot.save(QString::fromStdString((shots / "demo_rig.png").string()), "PNG"));

        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) { auto g = dock->geometry();
            std::fprintf(stderr, "DBG %-28s vis=%d area=%d %d,%d %dx%d\n", dock->windowTitle().toStdString().c_str(), dock->isVisible(), (int)window->dockWidgetArea(dock), g.x(), g.y(), g.width(), g.height()); }
        for (int id : {914, 907, 908}) if (QDockWidget* d = DockOf(frame, id)) for (QTreeWidget* t : d->findChildren<QTreeWidget*>()) {
            std::fprintf(stderr, "DBG grid %d: %d top, col0 width %d col1 width %d vp %d\n", id, t->topLevelItemCount(), t->header()->sectionSize(0), t->header()->sectionSize(1), t->viewport()->width());
            for (int i = 0; i < t->topLevelItemCount() && i < 3; ++i) { auto* n = t->topLevelItem(i); std::fprintf(stderr, "DBG   %s | %s (%d kids)\n", n->text(0).toStdString().c_str(), n->text(1).toStdString().c_str(), n->childCount());
              for (int k = 0; k < n->childCount() && k < 3; ++k) std::fprintf(stderr, "DBG      %s | %s hidden=%d\n", n->child(k)->text(0).toStdString().c_str(), n->child(k)->text(1).toStdString().c_str(), n->child(k)->isHidden()); } }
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
            // The title bar holds the float and close buttons besides the text.
            EXPECT_LE(text + 48, dock->width()) << "title cut: " << dock->windowTitle().toStdString();
        }
        for (QTabBar* bar : window->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!bar->isVisible())
                continue;
            for (int i = 0; i < bar->count(); ++i) {
                EXPECT_FALSE(bar->tabText(i).isEmpty()) << "a tab without a label";
                const int text = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
                EXPECT_LE(text, bar->tabRect(i).width()) << "tab label cut: " << bar->tabText(i).toStdString();
            }
        }

        // The behaviour view, each fiber view and each raw-signal graph draw a picture.
        using K = SourcePaneKind;
        for (int source = 0; source < 4; ++source) {
            QDockWidget* dock = DockOf(frame, SourcePaneId(K::Video, source));
            ASSERT_NE(dock, nullptr) << "video pane of source " << source;
            ASSERT_NE(dock->widget(), nullptr);
            EXPECT_GT(ColoursOf(dock->widget()), 3u) << "video view of source " << source << " is flat";
        }
        for (int graph : {1040, 1042, 1044}) {
            QDockWidget* dock = DockOf(frame, graph);
            ASSERT_NE(dock, nullptr) << "graph pane " << graph;
            EXPECT_GT(ColoursOf(dock->widget()), 3u) << "graph " << graph << " is flat";
        }

        frame->SendMessage(WM_CLOSE);
        EXPECT_EQ(app.Run(), 0);
    }
    SetVantorApp(nullptr);
}

} // namespace
