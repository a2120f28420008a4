// What the user sees of the window while it goes from one arrangement of its panes to another: a
// configuration switch chosen on the toolbar and Window > Layout > Reset to Default Layout. The
// window showed squashed stages first (the Experiments pane over half of it, the video views as
// thin strips, the status bar pushed off the screen) for seconds before the new layout settled.
//
// A recorder takes the rectangles of every pane in front, of every video view shown and of the
// status bar: every 100 ms, and at every paint of the window. What the screen shows is what was
// painted last (a stage the window never painted, because it was laid out again before its next
// paint, nobody saw); so a stage lasts from the paint that first showed it to the paint that
// first showed an arrangement without it, however long the window was busy in between. A stage
// in which a video view is lower than 64 px, or the status bar is cut or off the screen, may last
// no longer than 200 ms. The 100 ms samples of the arrangement as it stood (painted or not) are
// kept for the failure's message.
//
// Driven through the widgets only: the toolbar's configuration combo, the toolbar's file-view
// buttons and the Window menu.
#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/docking.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/panes/videoview.h"
#include "window_app.h"
#include "window_case.h"
#include "window_editions_common.h"

namespace {

using namespace norv::window;

constexpr int kLeastViewHeight = 64;
constexpr double kLongestStageMs = 200.0;
constexpr const char* kVideoSourceCombo = "32992";

// One look at the window: the rectangles of what is in front, in the window's coordinates, and
// the squashed parts it shows (empty when none).
struct Look {
    double ms = 0;  // since the recorder started
    bool painted = false;
    std::map<std::string, QRect> rects;
    std::vector<std::string> squashed;

    bool SameRects(const Look& o) const { return rects == o.rects; }
};

std::string RectText(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

// What the window shows now.
Look LookNow(QMainWindow* window)
{
    Look look;
    if (!window || !window->isVisible())
        return look;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        if (IsShown(dock) && !dock->isFloating())
            look.rects["pane " + Plain(dock->windowTitle())] = QRect(dock->mapTo(window, QPoint(0, 0)), dock->size());
    for (int i = 0; i < kMaxVideoSources; ++i) {
        CVideoView* view = IsVideoPaneOpen(i) ? GetVideoView(i) : nullptr;
        QWidget* w = view ? view->GetWidget() : nullptr;
        if (!w || !w->isVisible() || w->window() != window)
            continue;
        QDockWidget* dock = DockOf(w);
        if (dock && !IsShown(dock))
            continue;  // behind another pane's tab
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        const std::string name = "view " + std::to_string(i + 1);
        look.rects[name] = r;
        if (r.height() < kLeastViewHeight)
            look.squashed.push_back(name + " " + std::to_string(r.height()) + " px high");
    }
    if (QStatusBar* bar = window->statusBar(); bar && bar->isVisible()) {
        const QRect r(bar->mapTo(window, QPoint(0, 0)), bar->size());
        look.rects["status bar"] = r;
        // The part of the bar that the screen shows: inside the window and inside the screen.
        QRect onScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        onScreen &= QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
        if (QScreen* screen = window->screen())
            onScreen &= screen->geometry();
        const int needed = std::min(kLeastViewHeight, bar->sizeHint().height());
        if (onScreen.height() < needed)
            look.squashed.push_back("status bar " + std::to_string(std::max(0, onScreen.height())) + " of " +
                                    std::to_string(needed) + " px on the screen");
    }
    return look;
}

// Records the window's looks: at every paint of a widget of the window (one look per change of
// the rectangles) and every 100 ms.
class LookRecorder : public QObject {
public:
    explicit LookRecorder(QMainWindow* window) : window_(window)
    {
        clock_.start();
        qApp->installEventFilter(this);
        connect(&tick_, &QTimer::timeout, this, [this] {
            Look look = LookNow(window_);
            look.ms = Ms();
            samples_.push_back(std::move(look));
        });
        tick_.start(100);
    }
    ~LookRecorder() override { qApp->removeEventFilter(this); }
    LookRecorder(const LookRecorder&) = delete;
    LookRecorder& operator=(const LookRecorder&) = delete;

    double Ms() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }
    // A mark in the record (a transition begins), kept with the time.
    void Mark(const std::string& what) { marks_.push_back({Ms(), what}); }
    void Stop()
    {
        tick_.stop();
        qApp->removeEventFilter(this);
        end_ = Ms();
    }

    const std::vector<Look>& Painted() const { return painted_; }

    // The squashed stages the screen showed for longer than `longest` ms, described; empty when
    // none.
    std::string LongStages(double longest) const
    {
        std::string out;
        for (std::size_t i = 0; i < painted_.size();) {
            if (painted_[i].squashed.empty()) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < painted_.size() && !painted_[j].squashed.empty())
                ++j;
            const double until = j < painted_.size() ? painted_[j].ms : end_;
            if (until - painted_[i].ms > longest) {
                out += "\n  a squashed stage shown from " + Time(painted_[i].ms) + " to " + Time(until) + " (" +
                       std::to_string(static_cast<int>(until - painted_[i].ms)) + " ms, " + std::to_string(j - i) +
                       " paints" + (j < painted_.size() ? "" : ", still at the end") + "), after " +
                       MarkBefore(painted_[i].ms) + ":";
                for (const std::string& s : painted_[i].squashed)
                    out += " " + s + ";";
                out += Rects(painted_[i]);
            }
            i = j;
        }
        return out;
    }

    // The 100 ms samples, with the squashed parts they saw, for a failure's message.
    std::string SampleText() const
    {
        std::string out;
        for (const Look& s : samples_)
            if (!s.squashed.empty()) {
                out += "\n  sample " + Time(s.ms) + ":";
                for (const std::string& q : s.squashed)
                    out += " " + q + ";";
            }
        return out.empty() ? "\n  (no 100 ms sample saw a squashed arrangement)" : out;
    }

    std::size_t SampleCount() const { return samples_.size(); }
    std::size_t PaintCount() const { return paints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && watched->isWidgetType() && window_ &&
            static_cast<QWidget*>(watched)->window() == window_) {
            ++paints_;
            Look look = LookNow(window_);
            if (painted_.empty() || !look.SameRects(painted_.back())) {
                look.ms = Ms();
                look.painted = true;
                painted_.push_back(std::move(look));
            }
        }
        return false;
    }

private:
    std::string Time(double ms) const { return std::to_string(static_cast<int>(ms)) + " ms"; }
    std::string MarkBefore(double ms) const
    {
        std::string what = "the start";
        for (const auto& [at, text] : marks_)
            if (at <= ms)
                what = text + " (" + Time(at) + ")";
        return what;
    }
    static std::string Rects(const Look& look)
    {
        std::string out;
        for (const auto& [name, r] : look.rects)
            out += "\n    " + name + " " + RectText(r);
        return out;
    }

    QPointer<QMainWindow> window_;
    QElapsedTimer clock_;
    QTimer tick_;
    std::vector<Look> painted_;
    std::vector<Look> samples_;
    std::vector<std::pair<double, std::string>> marks_;
    double end_ = 0;
    std::size_t paints_ = 0;
};

// The layout has settled: nothing waits for the window to settle, and two looks a paint apart
// show the same rectangles.
bool Settled(QMainWindow* window, CMainFrame& frame, int seconds = 60)
{
    ui::DockingPaneManager* manager = frame.GetDockingPaneManager();
    Look before;
    return WaitUntil([&] {
        if (!manager || manager->SettlePending())
            return false;
        Look now = LookNow(window);
        const bool same = !now.rects.empty() && now.SameRects(before);
        before = std::move(now);
        if (!same)
            WaitUntil([] { return false; }, 1);
        return same;
    }, seconds);
}

// No squashed stage reached the screen for longer than the bound, and the window ends without
// one.
void ExpectNoLongStage(const LookRecorder& recorder, QMainWindow* window)
{
    EXPECT_GT(recorder.PaintCount(), 0u) << "the recorder saw no paints";
    const std::string stages = recorder.LongStages(kLongestStageMs);
    EXPECT_TRUE(stages.empty()) << stages << "\nthe 100 ms samples (" << recorder.SampleCount()
                                << "):" << recorder.SampleText();
    EXPECT_TRUE(LookNow(window).squashed.empty()) << "squashed at the end:" << Joined(LookNow(window).squashed);
}

class WindowLayoutStagesTest : public WindowCase {};

// The program started, its window fitted to the screen and its first layout settled, not
// squashed.
void StartSettled(WindowApp& app, QMainWindow** window)
{
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    *window = WindowApp::Window();
    ASSERT_NE(*window, nullptr);
    FitToScreen(*window);
    ASSERT_TRUE(Settled(*window, *app.Frame())) << "the first layout never settled";
    ASSERT_TRUE(LookNow(*window).squashed.empty()) << "squashed at the start:" << Joined(LookNow(*window).squashed);
}

// The caption's close button of the pane in front titled `title`, clicked.
bool ClosePane(const std::string& title)
{
    QDockWidget* dock = Pane(title);
    QAbstractButton* close = dock ? dock->findChild<QAbstractButton*>("qt_dockwidget_closebutton") : nullptr;
    if (!close || !close->isVisible())
        return false;
    Click(close);
    return WaitUntil([&] { return Pane(title) == nullptr; }, 20);
}

TEST_F(WindowLayoutStagesTest, a_configuration_switch_and_a_layout_reset_show_no_squashed_stage)
{
    WindowApp app(dir_.path(), "three-wavelength");
    QMainWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartSettled(app, &window));
    std::string why;

    LookRecorder recorder(window);
    auto* combo = ByObjectName<QComboBox>(kVideoSourceCombo);
    ASSERT_NE(combo, nullptr);
    recorder.Mark("Files chosen");
    ASSERT_TRUE(ChooseInCombo(combo, "Files", &why)) << why;
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30));
    ASSERT_TRUE(Settled(window, *app.Frame())) << "the Files layout never settled";

    recorder.Mark("Cameras chosen");
    combo = ByObjectName<QComboBox>(kVideoSourceCombo);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(ChooseInCombo(combo, "Cameras", &why)) << why;
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras(); }, 30));
    ASSERT_TRUE(Settled(window, *app.Frame())) << "the Cameras layout never settled";

    // The user closes the Experiments pane (the views take its room); the reset brings it back.
    recorder.Mark("Experiments closed");
    ASSERT_TRUE(ClosePane("Experiments")) << "the Experiments pane has no close button" << PaneTitles();
    ASSERT_TRUE(Settled(window, *app.Frame()));
    recorder.Mark("Reset to Default Layout chosen");
    ASSERT_TRUE(app.ChooseMenu({"Window", "Layout", "Reset to Default Layout"}, &why)) << why;
    ASSERT_TRUE(WaitUntil([] { return Pane("Experiments") != nullptr; }, 30)) << PaneTitles();
    ASSERT_TRUE(Settled(window, *app.Frame())) << "the reset layout never settled";
    recorder.Stop();
    ExpectNoLongStage(recorder, window);
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// The behaviour-recording edition on a machine without cameras: a file view switched off and on
// again with its toolbar button, then the layout reset.
TEST_F(WindowLayoutStagesTest, file_views_switched_and_a_layout_reset_in_bcf_show_no_squashed_stage)
{
    WindowApp app(dir_.path(), "none");
    app.InstallEdition("Flags=BCF\n");
    QMainWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartSettled(app, &window));
    std::string why;
    ASSERT_TRUE(TheVideoConfig().IsFiles() && TheVideoConfig().fileOn[1]) << "file view 2 is not on at the start";

    LookRecorder recorder(window);
    recorder.Mark("File 2 switched off");
    ASSERT_TRUE(ClickCommand(kFileViewButton1 + 1, &why)) << why;
    ASSERT_TRUE(WaitUntil([] { return !TheVideoConfig().fileOn[1]; }, 30));
    ASSERT_TRUE(Settled(window, *app.Frame()));
    recorder.Mark("File 2 switched on");
    ASSERT_TRUE(ClickCommand(kFileViewButton1 + 1, &why)) << why;
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().fileOn[1]; }, 30));
    ASSERT_TRUE(Settled(window, *app.Frame()));

    recorder.Mark("Reset to Default Layout chosen");
    ASSERT_TRUE(app.ChooseMenu({"Window", "Layout", "Reset to Default Layout"}, &why)) << why;
    ASSERT_TRUE(Settled(window, *app.Frame())) << "the reset layout never settled";
    recorder.Stop();
    ExpectNoLongStage(recorder, window);
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace
