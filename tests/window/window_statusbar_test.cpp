// The status bar as a user of the three-wavelength demo rig sees it: the frame-rate pane shows
// the views' rates on a plain face; the 465 nm LED test chosen from the PHT Tools menu names
// itself there, blinking yellow every other second, and the rates come back plain when the test
// is chosen again. A recording started with the toolbar's Record shows the progress pane as a
// bar on the light-green track of a recording, with its text over it; after Stop the bar goes.
// Only the window's widgets are used: the menu, the Experiments pane's "+" and its dialog, the
// toolbar's Record and Stop; the panes are read as they paint.
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/shell/qvxstatuspanes.h"
#include "window_app.h"

namespace {

using namespace norv::window;

constexpr UINT kRecordCommand = 32813;
constexpr UINT kStopCommand = 32815;
constexpr UINT kAddExperimentCommand = 33289;
const QColor kYellow(255, 255, 0);
const QColor kLightGreen(128, 255, 128);
const QColor kBarGreen(0, 200, 0);

template <class T>
T* StatusPane(UINT id)
{
    QMainWindow* main = WindowApp::Window();
    return main ? main->findChild<T*>(QString("status-pane-%1").arg(id)) : nullptr;
}

// The share of a widget's pixels, as it paints now, of colour c.
double ShareOf(QWidget* w, const QColor& c)
{
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return 0;
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == c)
                ++n;
    return static_cast<double>(n) / (static_cast<double>(image.width()) * image.height());
}

// The condition holds at every look for `seconds` (events handled meanwhile): a negative
// property, such as a face that never turns yellow, needs a span of time to be seen.
bool HoldsFor(double seconds, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!condition())
            return false;
        QTest::qWait(20);
    }
    return condition();
}

std::vector<int> LiveViews()
{
    std::vector<int> views;
    for (int v = 0; v < kMaxVideoSources; ++v)
        if (QVX_SourceProcessor* p = GetSourceProcessor(v); p && p->IsCameraSource() && p->IsAcquiring())
            views.push_back(v);
    return views;
}

bool CellRow(QTableWidget* t, const std::string& text, int* row, int* col)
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

class WindowStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    norv::test::TempDir dir_;
};

TEST_F(WindowStatusBarTest, test_modes_blink_in_the_frame_rate_pane_and_a_recording_shows_its_progress_bar)
{
    WindowApp app(dir_.path());
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    ASSERT_TRUE(WaitUntil([] { return LiveViews().size() >= 4; }, 60)) << app.Log().Tail();

    auto* fps = StatusPane<shell::QVXStatusTextPane>(50156);
    ASSERT_NE(fps, nullptr) << "the frame-rate pane draws itself";
    ASSERT_TRUE(WaitUntil([&] { return fps->GetText().rfind("FPS: ", 0) == 0; }, 20)) << fps->GetText();
    // The rates on a plain face, second after second.
    EXPECT_TRUE(HoldsFor(3.0, [&] { return fps->IsPlain() && ShareOf(fps, kYellow) < 0.01; })) << fps->GetText();

    // The 465 nm LED test: the pane names it and blinks, yellow in one second, plain in the next.
    // (The item is enabled once the cameras are up.)
    ASSERT_TRUE(WaitUntil([&] { return app.ChooseMenu({"PHT Tools", "465 nm Test Mode"}, &why); }, 30)) << why;
    ASSERT_TRUE(WaitUntil([&] { return fps->GetText() == "465 nm Test Mode"; }, 10)) << fps->GetText();
    bool sawYellow = false, sawPlain = false;
    EXPECT_TRUE(WaitUntil([&] {
        const double yellow = ShareOf(fps, kYellow);
        sawYellow = sawYellow || (!fps->IsPlain() && yellow > 0.5);
        sawPlain = sawPlain || (fps->IsPlain() && yellow < 0.01);
        return sawYellow && sawPlain;
    }, 10)) << "yellow seen " << sawYellow << ", plain seen " << sawPlain;
    ASSERT_TRUE(WaitUntil([&] { return app.ChooseMenu({"PHT Tools", "465 nm Test Mode"}, &why); }, 30)) << why;
    ASSERT_TRUE(WaitUntil([&] { return fps->GetText().rfind("FPS: ", 0) == 0; }, 20)) << fps->GetText();
    ASSERT_TRUE(WaitUntil([&] { return fps->IsPlain(); }, 30));
    EXPECT_TRUE(HoldsFor(2.5, [&] { return fps->IsPlain(); })) << "the rates do not blink";

    // An experiment to record into: "+", its name, OK; its row clicked.
    QDockWidget* experiments = Pane("Experiments");
    ASSERT_NE(experiments, nullptr) << PaneTitles();
    const std::string experiment = "StatusBar";
    AnswerNewExperimentDialog(app, experiment);
    ASSERT_TRUE(ClickCommand(kAddExperimentCommand, &why, experiments)) << why;
    QTableWidget* grid = nullptr;
    int row = 0, col = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (QTableWidget* t : experiments->findChildren<QTableWidget*>())
            if (t->isVisible() && CellRow(t, experiment, &row, &col))
                grid = t;
        return grid != nullptr;
    }, 10)) << app.Log().Tail();
    ClickCell(grid, row, col);
    ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperiment() != nullptr; }, 10));

    auto* progress = StatusPane<shell::QVXRecordingProgressPane>(50150);
    ASSERT_NE(progress, nullptr) << "the progress pane is a bar";
    EXPECT_FALSE(progress->isVisible());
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
    // The bar with its text over the light-green track of a recording; no percent in the text.
    EXPECT_TRUE(WaitUntil([&] {
        return progress->isVisible() && progress->IsProgressShown() &&
               progress->GetText().find(" remaining") != std::string::npos && ShareOf(progress, kLightGreen) > 0.3;
    }, 10)) << "\"" << progress->GetText() << "\", shown " << progress->IsProgressShown() << ", light green "
            << ShareOf(progress, kLightGreen);
    EXPECT_EQ(progress->GetText().find('%'), std::string::npos) << progress->GetText();
    EXPECT_GE(progress->GetPercent(), 0);
    EXPECT_LE(progress->GetPercent(), 100);
    if (progress->GetPercent() > 0) {
        EXPECT_GT(ShareOf(progress, kBarGreen), 0.0);
    }
    EXPECT_TRUE(fps->IsPlain()) << "a recording's rates do not blink: " << fps->GetText();

    ASSERT_TRUE(ClickCommand(kStopCommand, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] {
        return std::none_of(views.begin(), views.end(), [](int v) {
            CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder();
            return r && r->IsRecording();
        });
    }, 60)) << app.Log().Tail();
    EXPECT_TRUE(WaitUntil([&] { return !progress->isVisible() && !progress->IsProgressShown(); }, 10))
        << "the bar goes with the recording";
    app.Dialogs().ClearPending();
}

} // namespace
