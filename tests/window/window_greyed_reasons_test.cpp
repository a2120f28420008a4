// What a greyed control says as the user opens a video file: the toolbar's data combo follows the
// file at once (no frame step needed) and says why it is greyed for another program's video, and
// the Global Configuration rows that a file's own settings hold say, in their tooltip, how to free
// them; once the file is retracked they are free and say nothing more.
#include <QComboBox>
#include <QDockWidget>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "window_case.h"
#include "window_editions_common.h"

namespace {

using namespace norv::window;

// The toolbar's data combo ("Data from AVI", "Retrack AVI"), shown; null when none is.
QComboBox* DataCombo()
{
    for (QComboBox* c : WindowApp::Window()->findChildren<QComboBox*>())
        if (c->isVisible() && c->findText("Retrack AVI") >= 0)
            return c;
    return nullptr;
}

// What the pointer resting on the row `caption` of the grid shows: the tooltip text, or "" when
// none shows.
std::string RowToolTip(QTreeWidget* tree, const QString& caption)
{
    const QList<QTreeWidgetItem*> rows = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (rows.isEmpty())
        return "(no row " + caption.toStdString() + ")";
    tree->scrollToItem(rows.front());
    Pump();
    const QRect cell = tree->visualItemRect(rows.front());
    const QPoint at = cell.center();
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &help);
    Pump();
    return QToolTip::isVisible() ? Plain(QToolTip::text()) : std::string();
}

class WindowGreyedReasonsTest : public WindowCase {};

// The behaviour-recording edition: the demo recording opened in view 1 shows its own data; the
// data combo waits for view 2, on without a file, and is enabled as soon as that view is
// switched off, without a frame step; the Equipment row, held by the file's settings,
// names the combo's "Retrack AVI" in its tooltip; after choosing it the row is free.
TEST_F(WindowGreyedReasonsTest, a_files_own_settings_hold_the_global_rows_and_their_tooltip_names_retrack)
{
    std::filesystem::path video;
    ASSERT_NO_FATAL_FAILURE(WriteShortDemoVideo(dir_.path(), &video));
    WindowApp app(dir_.path() / "root", "none");
    ASSERT_NO_FATAL_FAILURE(StartInFiles(app, "BCF"));
    // The first start's other views are on without their files: the combo waits for them and
    // says so.
    std::string why;
    ASSERT_NO_FATAL_FAILURE(SwitchOffFileViewsFrom(app, 2));
    ASSERT_TRUE(TheVideoConfig().fileOn[1]) << "view 2 is on";
    ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, video));
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsOwnRecordingOpen(); }, 20))
        << app.Log().Tail() << BoxTexts(app.Prompts());
    QComboBox* combo = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        return (combo = DataCombo()) && !combo->isEnabled() && Plain(combo->toolTip()).find("File 2") != std::string::npos;
    }, 20)) << "the data combo shows " << (combo ? Plain(combo->toolTip()) : std::string("none"));

    // View 2 switched off too: the combo follows at once, with no frame step.
    ASSERT_TRUE(ClickCommand(kFileViewButton1 + 1, &why)) << why;
    EXPECT_TRUE(WaitUntil([&] { return (combo = DataCombo()) && combo->isEnabled(); }, 20))
        << "the data combo stays greyed: " << (combo ? Plain(combo->toolTip()) : std::string("none"));
    ASSERT_NE(combo, nullptr);

    ASSERT_TRUE(app.ChooseMenu({"View", "Global Configuration"}, &why)) << why;
    QTreeWidget* grid = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        QDockWidget* pane = Pane("Global Config");
        grid = pane ? pane->findChild<QTreeWidget*>() : nullptr;
        return grid && IsShown(grid);
    }, 20)) << PaneTitles();
    std::string tip;
    EXPECT_TRUE(WaitUntil([&] { return (tip = RowToolTip(grid, "Equipment")).find("\"Retrack AVI\"") != std::string::npos; }, 10))
        << "the Equipment row shows \"" << tip << "\"";

    ASSERT_TRUE(ChooseInCombo(combo, "Retrack AVI", &why)) << why;
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsRetrackMode(); }, 10)) << app.Log().Tail();
    EXPECT_TRUE(WaitUntil([&] { return (tip = RowToolTip(grid, "Equipment")).find("Retrack") == std::string::npos; }, 10))
        << "the Equipment row still shows \"" << tip << "\"";
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// The external-system edition with another program's video (MJPEG written by ffmpeg): the file
// is tracked again as it plays, and the data combo, greyed, says so.
TEST_F(WindowGreyedReasonsTest, the_data_combo_says_why_it_is_greyed_for_another_programs_video)
{
    const std::filesystem::path foreign = dir_.path() / "foreign.avi";
    const std::string make = "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=640x480:rate=10 -frames:v 20 -c:v mjpeg \"" +
                             foreign.string() + "\"";
    ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg (Debian package ffmpeg) is needed";
    WindowApp app(dir_.path() / "root", "none");
    ASSERT_NO_FATAL_FAILURE(StartInFiles(app, "BCD"));
    ASSERT_NO_FATAL_FAILURE(SwitchOffFileViewsFrom(app, 1));
    ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, foreign));
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsVideoFileOpen(); }, 20))
        << app.Log().Tail() << BoxTexts(app.Prompts());
    QComboBox* combo = nullptr;
    std::string tip;
    EXPECT_TRUE(WaitUntil([&] {
        combo = DataCombo();
        tip = combo ? Plain(combo->toolTip()) : std::string();
        return combo && !combo->isEnabled() && tip.find("another program") != std::string::npos;
    }, 20)) << "the data combo shows \"" << tip << "\"";
    EXPECT_TRUE(combo && combo->currentText() == "Retrack AVI");
    std::string why;
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace
