// Editing keys inside a property grid's edit field, on the program as main() starts it (default
// edition, three-wavelength demo rig): an event added with the Tracking Events pane's Add button;
// in its Name cell Ctrl+A selects the typed text and Backspace and Delete erase it, as in any
// edit field, and Ctrl+L and Ctrl+S load and save nothing. No settings file is written (Ctrl+A
// is also the window's "Save Settings As") and the event stays (Delete is also the pane's key
// for deleting it).
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "window_widgets.h"

namespace {

using namespace norv::road;
using norv::window::ClickGridRow;
using norv::window::ClickPaneButton;
using norv::window::ClickTabOf;
using norv::window::InplaceControl;

constexpr UINT kExperRecordingFolder = 33364, kExperAdd = 33289, kAddTrackEvent = 32916, kObjectContour = 32820;
constexpr int kExperPaneId = 1010, kEventsPaneId = 909;

// Every file below `root`.
std::set<std::string> FilesBelow(const std::filesystem::path& root)
{
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            files.insert(it->path().string());
    return files;
}

class EditKeysWindowTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    void TearDown() override { SetModalDialogRunner(nullptr); }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
};

TEST_F(EditKeysWindowTest, ctrl_a_backspace_and_delete_in_a_grid_cell_edit_the_cell_only)
{
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    QMainWindow& window = *frame.GetMainWindow();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; }));
    Pump();

    // A current experiment: the recording folder chosen and one added with its dialog.
    const std::filesystem::path recordings = dir_.path() / "rec";
    std::filesystem::create_directories(recordings);
    program.prompts.AnswerFolder(recordings.string());
    ASSERT_TRUE(ClickPaneButton(window, kExperPaneId, kExperRecordingFolder));
    SetModalDialogRunner(norv::window::NewExperimentAnswer("Keys"));
    ASSERT_TRUE(ClickPaneButton(window, kExperPaneId, kExperAdd));
    SetModalDialogRunner(nullptr);
    ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();

    // Whole-body tracking from its toolbar button, then the event, and its threshold cell in edit.
    ASSERT_TRUE(norv::window::ClickToolButton(kObjectContour)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetMode() == 1; }, 10)) << LastLogLines();
    ASSERT_TRUE(ClickPaneButton(window, kEventsPaneId, kAddTrackEvent)) << LastLogLines();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(WaitUntil([&] { return p->GetEventCount() == 1; }, 10));
    auto* pane = window.findChild<QMainWindow*>(QString("pane-frame-%1").arg(kEventsPaneId));
    ASSERT_NE(pane, nullptr);
    QTreeWidget* tree = pane->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    // The keys go to the window the user works in: it is the active one (asked again each
    // second, as a busy X server may lose a request).
    ASSERT_TRUE(WaitUntil([&] {
        window.raise();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, 1000);
    }, 60));
    // A click on the Name row's value cell.
    QTreeWidgetItem* nameRow = ClickGridRow(window, *tree, "Name");
    ASSERT_NE(nameRow, nullptr);
    const QRect r = tree->visualItemRect(nameRow);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(tree->header()->sectionPosition(1) + 10, r.center().y()));
    Pump();
    QLineEdit* edit = InplaceControl<QLineEdit>(*tree);
    ASSERT_NE(edit, nullptr) << "the name cell opens its edit field";
    // The keys go where the user's keyboard sends them: the window's focus widget (the grid,
    // after the click on its row).
    auto focusOf = [] { return QApplication::focusWidget(); };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QWidget* focus = focusOf();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, m);
        Pump();
    };
    auto type = [&](const char* text) {
        QWidget* focus = focusOf();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, text);
        Pump();
    };

    const std::set<std::string> before = FilesBelow(dir_.path());
    const std::size_t fileDialogs = program.prompts.fileDialogs.size();
    ASSERT_NE(focusOf(), nullptr);
    EXPECT_TRUE(focusOf() == tree || focusOf() == edit) << focusOf()->metaObject()->className();
    type(" A");
    // Load Settings and Save Settings keys stay the field's too.
    key(Qt::Key_L, Qt::ControlModifier);
    key(Qt::Key_S, Qt::ControlModifier);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText().toStdString(), edit->text().toStdString()) << "Ctrl+A selects the field's text";
    key(Qt::Key_Backspace);
    EXPECT_TRUE(edit->text().isEmpty()) << edit->text().toStdString();
    type("xy");
    key(Qt::Key_Left);
    key(Qt::Key_Delete);
    key(Qt::Key_Backspace);
    EXPECT_TRUE(edit->text().isEmpty()) << edit->text().toStdString();
    type("Entry");
    key(Qt::Key_Return);

    EXPECT_EQ(p->GetEventCount(), 1) << "the event stays";
    EXPECT_EQ(program.prompts.fileDialogs.size(), fileDialogs) << "no Save Settings As";
    EXPECT_EQ(FilesBelow(dir_.path()), before) << "no file written";
    ASSERT_TRUE(WaitUntil([&] {
        QVX_ProcessorLock lock(*p);
        return p->GetEvent(0) && p->GetEvent(0)->GetName() == "Entry";
    }, 10)) << "the typed name";
}

}  // namespace
