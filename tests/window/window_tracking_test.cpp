// Contour tracking switched on from the window, as a new user does on the demo rig: the
// configuration changed with the toolbar's combo, an experiment made in the Experiments pane
// (its folder and Add buttons, the name typed into the dialog), the behaviour view's "Contour"
// button, the Tracking pane's sliders. The cameras keep capturing without a complaint on the
// console, the pane's items keep what was set, and the marks the tracker draws are found in the
// display tiles in the colours the pane shows.
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gl_environment.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using namespace norv::road;
using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kContourButton = 32820;
constexpr UINT kExperRecordingFolder = 33364, kExperAdd = 33289;

// The visible tool button of a command in any toolbar of the main window.
QToolButton* ToolButtonFor(UINT id)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QToolBar* bar : top->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->property("norvCommandId").toUInt() == id && a->isVisible())
                    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && b->isVisible())
                        return b;
    return nullptr;
}

// Clicks a command's tool button once it is shown and enabled.
bool ClickToolButton(UINT id)
{
    QToolButton* button = nullptr;
    if (!WaitUntil([&] {
            button = ToolButtonFor(id);
            return button && button->isEnabled();
        }, 20))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    Pump();
    return true;
}

// The row of a property grid whose caption is `caption`, selected with a click on it.
QTreeWidgetItem* ClickGridRow(QTreeWidget& tree, const QString& caption)
{
    const QList<QTreeWidgetItem*> rows = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (rows.isEmpty())
        return nullptr;
    QTreeWidgetItem* row = rows.front();
    for (QTreeWidgetItem* p = row->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree.scrollToItem(row);
    Pump();
    const QRect r = tree.visualItemRect(row);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    Pump();
    return row;
}

// Moves the in-place slider of the selected row with the keyboard to `value` (Home, then Right).
bool SlideTo(QTreeWidget& tree, int value)
{
    QSlider* slider = nullptr;
    if (!WaitUntil([&] {
            for (QSlider* s : tree.findChildren<QSlider*>())
                if (s->isVisible())
                    slider = s;
            return slider != nullptr;
        }, 10))
        return false;
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    for (int guard = 0; slider->value() < value && guard < 20000; ++guard)
        QTest::keyClick(slider, Qt::Key_Right);
    Pump();
    return slider->value() == value;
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

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
};

// How many texels of a layer inside view 0's tile differ from black, and their centre in frame
// pixels; also how many of them are near-black (no channel above 8).
struct Marks {
    int count = 0, dark = 0;
    double x = 0, y = 0;
};

Marks MarksIn(CMainFrame& frame, DisplayLayer layer)
{
    Marks m;
    CND3DWnd* wnd = frame.GetDisplayWindow();
    if (!wnd || !wnd->SystemTexture(layer))
        return m;
    const display::Texture& t = *wnd->SystemTexture(layer);
    const display::Rect tile = wnd->TileRect(0);
    const float scale = frame.GetDisplayScale(0);
    for (int ty = tile.top; ty < tile.bottom; ++ty)
        for (int tx = tile.left; tx < tile.right; ++tx) {
            DWORD v;
            std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
            if ((v & 0x00FFFFFFu) == 0)
                continue;
            ++m.count;
            if ((v & 0xFF) <= 8 && ((v >> 8) & 0xFF) <= 8 && ((v >> 16) & 0xFF) <= 8)
                ++m.dark;
            m.x += (tx - tile.left) * scale;
            m.y += (ty - tile.top) * scale;
        }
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
    ASSERT_NE(ClickGridRow(*tree, QStringLiteral("Threshold")), nullptr);
    ASSERT_TRUE(SlideTo(*tree, 170));
    ASSERT_NE(ClickGridRow(*tree, QStringLiteral("Min Object Size")), nullptr);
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

}  // namespace
