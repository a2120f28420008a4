// The Files configuration's panes as a user meets them after a recording on the
// three-wavelength demo rig: the experiment is clicked in Files first (which brings up the
// computed graphs), then the Sessions pane is opened from the View menu. The Sessions grid shows
// its rows, every graph pane has room, and while the session's files play the video views show
// the recorded pictures; after a restart, which starts in Files, the session plays again. Only
// the window's widgets are used: the Experiments pane's "+", the
// Source panes' Start, the Fibers pane's add button, the toolbar's Record and Stop, the
// configuration combo, the View menu, the session row and the Video Edit pane's Play.
#include <QCheckBox>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "window_app.h"
#include "window_widgets.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

constexpr UINT kRecordCommand = 32813;
constexpr UINT kStopCommand = 32815;
constexpr UINT kAddExperimentCommand = 33289;
constexpr UINT kAddFiberCommand = 32920;
constexpr const char* kVideoSourceCombo = "32992";
// A graph pane's plot and caption need this much height to show a curve and its axis labels.
constexpr int kUsableGraphHeight = 100;

std::vector<int> LiveViews()
{
    std::vector<int> views;
    for (int v = 0; v < kMaxVideoSources; ++v)
        if (QVX_SourceProcessor* p = GetSourceProcessor(v); p && p->IsCameraSource() && p->IsAcquiring())
            views.push_back(v);
    return views;
}

// The shown dock that holds the pane frame of pane id `paneId`.
QDockWidget* PaneOfId(int paneId)
{
    QMainWindow* main = WindowApp::Window();
    if (!main)
        return nullptr;
    const QString name = QString("pane-frame-%1").arg(paneId);
    for (QDockWidget* d : main->findChildren<QDockWidget*>())
        if (d->isVisible() && !d->findChildren<QWidget*>(name).isEmpty())
            return d;
    return nullptr;
}

// The graph panes in view: the docks with the graphs' "Auto Y Scale" check box.
std::vector<QDockWidget*> GraphPanes()
{
    std::vector<QDockWidget*> out;
    if (QMainWindow* main = WindowApp::Window())
        for (QDockWidget* d : main->findChildren<QDockWidget*>())
            if (IsShown(d) && d->findChild<QCheckBox*>("auto-y-scale"))
                out.push_back(d);
    return out;
}

// Which views are on in Files and which of them have their file open, for a failure's message.
std::string FileViews()
{
    std::string text = "\n  file views:";
    for (int v = 0; v < kMaxVideoSources; ++v) {
        if (!TheVideoConfig().fileOn[static_cast<std::size_t>(v)])
            continue;
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        text += " " + std::to_string(v) + (p ? (p->IsVideoFileOpen() ? ":open" : ":closed") : ":no source");
    }
    return text;
}

std::string Geometry(const QWidget* w)
{
    const QRect r = w->geometry();
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Every shown pane with its place, for a failure's message.
std::string Panes()
{
    std::string text;
    if (QMainWindow* main = WindowApp::Window())
        for (QDockWidget* d : main->findChildren<QDockWidget*>())
            if (d->isVisible())
                text += "\n  \"" + Plain(d->windowTitle()) + "\" " + Geometry(d);
    return text;
}

bool FindCell(QTableWidget* t, const std::string& text, int* row, int* col)
{
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
            if (QTableWidgetItem* i = t->item(r, c); i && Plain(i->text()) == text) {
                *row = r;
                *col = c;
                return true;
            }
    return false;
}

QTableWidget* TableWithCell(QWidget* pane, const std::string& text, int* row, int* col)
{
    if (!pane)
        return nullptr;
    for (QTableWidget* t : pane->findChildren<QTableWidget*>())
        if (t->isVisible() && FindCell(t, text, row, col))
            return t;
    return nullptr;
}

class WindowFilesLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    norv::test::TempDir dir_;
};

TEST_F(WindowFilesLayoutTest, after_the_experiment_is_picked_in_files_sessions_graphs_and_videos_have_room)
{
    const std::string experiment = "FilesLayout";
    std::string why;
    {
    WindowApp app(dir_.path());
    ASSERT_TRUE(app.Start(&why)) << why;
    ASSERT_TRUE(WaitUntil([] { return LiveViews().size() >= 4; }, 60)) << app.Log().Tail();

    // An experiment: "+", its name, OK; its row clicked.
    QDockWidget* experiments = Pane("Experiments");
    ASSERT_NE(experiments, nullptr) << Panes();
    AnswerNewExperimentDialog(app, experiment);
    ASSERT_TRUE(ClickCommand(kAddExperimentCommand, &why, experiments)) << why;
    int row = 0, col = 0;
    QTableWidget* grid = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (grid = TableWithCell(experiments, experiment, &row, &col)) != nullptr; }, 10))
        << "no row \"" << experiment << "\" in the Experiments pane" << app.Log().Tail();
    ClickCell(grid, row, col);
    ASSERT_TRUE(WaitUntil([&] { return MainExperimentList().GetCurrentExperiment() != nullptr; }, 10));
    ASSERT_TRUE(fs::path(MainExperimentList().GetCurrentExperimentFolder()).is_absolute());

    // The LEDs on (each Source pane's Start) and two fibers on the 465 nm view.
    const std::vector<QPointer<QToolButton>> starts = SourcePaneStartButtons();
    ASSERT_FALSE(starts.empty()) << Panes();
    for (QToolButton* b : starts)
        if (b && WaitEnabled(b, 10))
            Click(b);
    QDockWidget* fibers = nullptr;
    for (QDockWidget* d : WindowApp::Window()->findChildren<QDockWidget*>())
        if (d->isVisible() && Plain(d->windowTitle()).rfind("Fibers", 0) == 0 &&
            (!fibers || Plain(d->windowTitle()).find("465") != std::string::npos))
            fibers = d;
    ASSERT_NE(fibers, nullptr) << Panes();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ClickCommand(kAddFiberCommand, &why, fibers)) << why;

    // Record about six seconds (90 frames of the 15 fps views), then Stop.
    const std::vector<int> views = LiveViews();
    for (int i = 0; i < 4; ++i)
        app.Dialogs().Expect("", [](QDialog& dialog) {
            if (QPushButton* ok = ByText<QPushButton>("OK", &dialog))
                Click(ok);
        });
    ASSERT_TRUE(ClickCommand(kRecordCommand, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(views.begin(), views.end(),
                           [](int v) { return GetSourceProcessor(v) && GetSourceProcessor(v)->IsRecordStarted(); });
    }, 30)) << app.Log().Tail();
    std::vector<long> first;
    for (int v : views)
        first.push_back(static_cast<long>(GetSourceProcessor(v)->GetFramesProcessed()));
    WaitUntil([&] {
        for (std::size_t i = 0; i < views.size(); ++i)
            if (static_cast<long>(GetSourceProcessor(views[i])->GetFramesProcessed()) < first[i] + 90)
                return false;
        return true;
    }, 60);
    ASSERT_TRUE(ClickCommand(kStopCommand, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] {
        return std::none_of(views.begin(), views.end(), [](int v) {
            CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder();
            return r && r->IsRecording();
        });
    }, 60)) << app.Log().Tail();
    app.Dialogs().ClearPending();

    // Files, through the configuration combo.
    auto* combo = ByObjectName<QComboBox>(kVideoSourceCombo);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(ChooseInCombo(combo, "Files", &why)) << why;
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30));

    // In Files the experiment is clicked first: the computed graphs come up.
    experiments = Pane("Experiments");
    ASSERT_NE(experiments, nullptr) << "no Experiments pane in Files" << Panes();
    ASSERT_TRUE(WaitUntil([&] { return (grid = TableWithCell(experiments, experiment, &row, &col)) != nullptr; }, 10));
    ClickCell(grid, row, col);
    ASSERT_TRUE(WaitUntil([&] {
        return MainExperimentList().GetCurrentExperiment() &&
               MainExperimentList().GetCurrentExperiment()->m_name == experiment;
    }, 10));
    ASSERT_TRUE(WaitUntil([] { return PaneOfId(1041) && PaneOfId(1043) && PaneOfId(1045); }, 10))
        << "the computed graphs did not come up" << Panes();

    // Then View > Sessions.
    ASSERT_TRUE(app.ChooseMenu({"View", "Sessions"}, &why)) << why;
    QDockWidget* sessionsPane = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (sessionsPane = Pane("Sessions")) != nullptr; }, 10)) << Panes();
    int head = 0, durationCol = 0;
    QTableWidget* sessions = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        return (sessions = TableWithCell(sessionsPane, "Duration", &head, &durationCol)) && sessions->rowCount() > head + 1;
    }, 10)) << "the Sessions pane lists no session";
    QTableWidgetItem* sessionCell = sessions->item(head + 1, durationCol);
    ASSERT_NE(sessionCell, nullptr);
    // The window may still be placing its panes (a held column is freed once it settles).
    auto rowShown = [&] { return IsShown(sessions) && sessions->viewport()->rect().contains(sessions->visualItemRect(sessionCell)); };
    WaitUntil(rowShown, 30);
    const QRect sessionRow = sessions->visualItemRect(sessionCell);
    EXPECT_TRUE(rowShown())
        << "the Sessions grid shows no row: grid " << sessions->viewport()->width() << "x"
        << sessions->viewport()->height() << ", session row at " << sessionRow.y() << "+" << sessionRow.height()
        << "; pane " << Geometry(sessionsPane) << Panes();

    // Every graph pane in view has room for its curve.
    const std::vector<QDockWidget*> graphs = GraphPanes();
    EXPECT_GE(graphs.size(), 3u) << Panes();
    for (QDockWidget* g : graphs)
        EXPECT_GE(g->height(), kUsableGraphHeight) << "graph pane \"" << Plain(g->windowTitle()) << "\" " << Geometry(g)
                                                   << Panes();

    // The session opened with a double-click and played: the video views show its pictures.
    ClickCell(sessions, head + 1, durationCol);
    const std::size_t boxes = app.Prompts().messageBoxes.size();
    DoubleClickCell(sessions, head + 1, durationCol);
    QLineEdit* frameCount = nullptr;
    QLineEdit* currentFrame = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        frameCount = ByObjectName<QLineEdit>("videoedit-1093");
        currentFrame = ByObjectName<QLineEdit>("videoedit-1090");
        return frameCount && currentFrame && frameCount->text().toInt() > 0;
    }, 30)) << "the session's files did not load" << BoxTexts(app.Prompts(), boxes) << Panes();
    auto* play = ByObjectName<QToolButton>("videoedit-1088");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(WaitEnabled(play, 10));
    const int before = currentFrame->text().toInt();
    Click(play);
    ASSERT_TRUE(WaitUntil([&] { return currentFrame->text().toInt() >= before + 10; }, 20))
        << "Play: the shown frame stays at " << currentFrame->text().toStdString() << " (button \""
        << play->toolTip().toStdString() << "\")" << FileViews() << BoxTexts(app.Prompts(), boxes) << app.Log().Tail();
    std::vector<QWidget*> targets;
    for (QWidget* t : WindowApp::Window()->findChildren<QWidget*>("video-target"))
        if (IsShown(t))
            targets.push_back(t);
    ASSERT_FALSE(targets.empty()) << "no video view is shown while the files play" << Panes();
    for (QWidget* t : targets) {
        EXPECT_GE(t->width(), 160) << Panes();
        EXPECT_GE(t->height(), 120) << Panes();
    }
    double best = 0;
    WaitUntil([&] {
        for (QWidget* t : targets)
            best = std::max(best, LitShare(t->grab().toImage()));
        return best > 0.05;
    }, 20);
    EXPECT_GT(best, 0.05) << "the video views stay black while the files play";
    if (play->toolTip() != "Play")
        Click(play);

    ASSERT_TRUE(app.Exit(&why)) << why;
    }

    // The next start is in Files: the session opens and plays again.
    WindowApp app(dir_.path());
    ASSERT_TRUE(app.Start(&why)) << why;
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30)) << "the stored Files configuration";
    QDockWidget* experiments = nullptr;
    QTableWidget* grid = nullptr;
    int row = 0, col = 0;
    ASSERT_TRUE(WaitUntil([&] {
        experiments = Pane("Experiments");
        return (grid = TableWithCell(experiments, experiment, &row, &col)) != nullptr;
    }, 20)) << "no row \"" << experiment << "\" in the Experiments pane" << Panes();
    ClickCell(grid, row, col);
    ASSERT_TRUE(WaitUntil([&] { return MainExperimentList().GetCurrentExperiment() != nullptr; }, 10));
    for (const char* title : {"Sessions", "Video Edit"})
        if (!Pane(title)) {
            ASSERT_TRUE(app.ChooseMenu({"View", title}, &why)) << why;
        }
    int head = 0, durationCol = 0;
    QTableWidget* sessions = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        return (sessions = TableWithCell(Pane("Sessions"), "Duration", &head, &durationCol)) &&
               sessions->rowCount() > head + 1;
    }, 10)) << "the Sessions pane lists no session" << Panes();
    const std::size_t boxes = app.Prompts().messageBoxes.size();
    ClickCell(sessions, head + 1, durationCol);
    DoubleClickCell(sessions, head + 1, durationCol);
    QLineEdit* currentFrame = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        QLineEdit* frameCount = ByObjectName<QLineEdit>("videoedit-1093");
        currentFrame = ByObjectName<QLineEdit>("videoedit-1090");
        return frameCount && currentFrame && frameCount->text().toInt() > 0;
    }, 30)) << "the session's files did not load after the restart" << BoxTexts(app.Prompts(), boxes) << Panes();
    auto* play = ByObjectName<QToolButton>("videoedit-1088");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(WaitEnabled(play, 10));
    const int before = currentFrame->text().toInt();
    Click(play);
    ASSERT_TRUE(WaitUntil([&] { return currentFrame->text().toInt() >= before + 10; }, 20))
        << "Play after the restart: the shown frame stays at " << currentFrame->text().toStdString() << FileViews()
        << BoxTexts(app.Prompts(), boxes) << app.Log().Tail();
    if (play->toolTip() != "Play")
        Click(play);
    ASSERT_TRUE(app.Exit(&why)) << why;
}

} // namespace
