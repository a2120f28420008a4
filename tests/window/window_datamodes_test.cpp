// The AVI data mode of a played recording as its user meets it on the toolbar: the demo
// behaviour video (one of the system's own recordings) opened with the Source pane's button in
// the edition that plays recorded files. The "Data from AVI" / "Retrack AVI" combo and the File
// menu's "Extractor..." follow the playback: greyed while the file plays, usable when it stands
// still; "Data from AVI" leaves the file stopped at the file's own frame rate and logs C206 once
// for the view; "Retrack AVI" greys "Extractor...".
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using namespace norv::road;
using norv::test::Pump;
using norv::test::WaitUntil;

constexpr const char* kBehaviourRig =
    "clock period_us=33333\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230001 scene=arena seed=1 usb_bus=3\n"
    "usb_controller bus=3\n";

QString Plain(QString t) { return t.remove('&').section('\t', 0, 0).trimmed(); }

// Opens the menu bar's menu `title` with the mouse, hands the shown menu to `look` and closes it.
template <class F>
bool WithMenu(CMainFrame& frame, const QString& title, F&& look)
{
    QMenuBar* bar = frame.GetMainWindow()->menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->isVisible() && Plain(a->text()) == title)
            top = a;
    if (!top || !top->menu())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    if (!WaitUntil([&] { return menu->isVisible(); }, 30))
        return false;
    const bool done = look(*menu);
    if (menu->isVisible())
        QTest::keyClick(menu, Qt::Key_Escape);
    Pump();
    return done;
}

// The item `item` of menu `title` chosen with the mouse; false when it is greyed or missing.
bool ChooseMenu(CMainFrame& frame, const QString& title, const QString& item)
{
    return WithMenu(frame, title, [&](QMenu& menu) {
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions())
            if (a->isVisible() && a->isEnabled() && Plain(a->text()) == item)
                chosen = a;
        if (!chosen)
            return false;
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(chosen).center());
        Pump();
        return true;
    });
}

// Whether the item `item` of menu `title` is shown enabled when the user opens the menu.
std::optional<bool> MenuItemEnabled(CMainFrame& frame, const QString& title, const QString& item)
{
    std::optional<bool> enabled;
    WithMenu(frame, title, [&](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (a->isVisible() && Plain(a->text()) == item)
                enabled = a->isEnabled();
        return true;
    });
    return enabled;
}

int CountLogLines(int from, const std::string& message)
{
    NorvLog& log = TheNorvLog();
    int n = 0;
    for (int i = std::max(0, from); i <= log.m_lastIndex.load(); ++i)
        if (log.GetEntryMessage(i) == message)
            ++n;
    return n;
}

class WindowDataModesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        rigFile_ = dir_.path() / "behaviour.rig";
        std::ofstream(rigFile_) << kBehaviourRig;
    }
    void TearDown() override { program_.reset(); }

    // The program of the edition that plays recorded files, started by a user who played one file
    // last time, with the demo video opened from the Source pane's "Open video file" button.
    void OpenTheDemoFile()
    {
        demovideo::Options demo;
        demo.folder = dir_.path();
        demo.frames = 400;
        demo.framesPerSecond = 10;
        const demovideo::Result written = demovideo::Write(demo);
        ASSERT_TRUE(written.ok) << written.problem;
        program_.emplace(rigFile_.c_str(), "BCF");
        GetVantorApp()->SetRegistryKey(CVantorApp::kRegistryKey);
        GetVantorApp()->WriteProfileString("MainFrame", "VideoConfig", "Files");
        GetVantorApp()->WriteProfileString("MainFrame", "FileViews", "10000000");
        ASSERT_TRUE(program_->Start());
        CMainFrame& frame = *program_->Frame();
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles() && GetSourceProcessor(0) != nullptr; }))
            << LastLogLines();
        frame.GetMainWindow()->resize(1900, 1040);
        Pump();
        CPropWndRec* source = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return IsPaneWndOpen(source = GetSourcePaneWindow(0)); }, 20)) << "the Source pane";
        auto* tree = source->GetWidget() ? source->GetWidget()->findChild<QTreeWidget*>() : nullptr;
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* row = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("File Name"))
                row = *it;
        ASSERT_NE(row, nullptr);
        tree->scrollToItem(row);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
        Pump();
        QToolButton* open = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (QToolButton* b : tree->viewport()->findChildren<QToolButton*>())
                if (b->isVisible() && b->isEnabled() && (b->toolTip() == "Open video file" || b->text() == "Open video file"))
                    open = b;
            return open != nullptr;
        }, 10)) << "the File Name row's open button";
        program_->prompts.AnswerFile(written.behaviourFile.string());
        QTest::mouseClick(open, Qt::LeftButton);
        Pump();
        ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->GetFrameWidth() == demovideo::kBehaviourWidth; }, 20))
            << LastLogLines();
        ASSERT_TRUE(GetSourceProcessor(0)->IsOwnRecordingOpen());
        ASSERT_TRUE(WaitUntil([&] {
            for (QComboBox* c : frame.GetMainWindow()->findChildren<QComboBox*>())
                if (c->isVisible() && c->findText("Retrack AVI") >= 0)
                    combo_ = c;
            return combo_ != nullptr;
        }, 20)) << "the toolbar's data combo" << LastLogLines();
    }

    // The user picks the combo's item above or below the shown one with the keyboard.
    void PickWithKey(Qt::Key key)
    {
        combo_->setFocus();
        QTest::keyClick(combo_, key);
        Pump();
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    std::filesystem::path rigFile_;
    std::optional<Program> program_;
    QComboBox* combo_ = nullptr;
};

TEST_F(WindowDataModesTest, the_data_combo_and_extractor_follow_playback_and_data_from_avi_takes_the_files_data)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheDemoFile());
    CMainFrame& frame = *program_->Frame();
    QVX_SourceProcessor* p = GetSourceProcessor(0);

    // The opened file stands still: the combo can be used.
    ASSERT_TRUE(WaitUntil([&] { return combo_->isEnabled(); }, 10)) << LastLogLines();
    if (combo_->currentText() != "Retrack AVI") {
        PickWithKey(Qt::Key_Down);
    }
    ASSERT_EQ(combo_->currentText().toStdString(), "Retrack AVI") << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return p->IsRetrackMode(); }, 10)) << LastLogLines();
    // Retracked, the file gives no recorded data to extract.
    EXPECT_EQ(MenuItemEnabled(frame, "File", "Extractor..."), std::optional<bool>(false));

    // Played: the combo is greyed, so the mode cannot change under the running playback.
    ASSERT_TRUE(ChooseMenu(frame, "DVR", "Playback")) << "Playback stays greyed" << LastLogLines();
    const int start = p->GetShownFrameIndex();
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() >= start + 3; }, 20)) << LastLogLines();
    EXPECT_TRUE(WaitUntil([&] { return !combo_->isEnabled(); }, 10)) << "the combo stays usable while the file plays";

    // Paused: usable again. "Data from AVI" chosen: the file's own data, rate and state.
    ASSERT_TRUE(ChooseMenu(frame, "DVR", "Pause")) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return combo_->isEnabled(); }, 10))
        << "the combo stays greyed while the file is paused" << LastLogLines();
    const int from = TheNorvLog().m_lastIndex.load() + 1;
    PickWithKey(Qt::Key_Up);
    ASSERT_EQ(combo_->currentText().toStdString(), "Data from AVI") << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return !p->IsRetrackMode(); }, 10)) << LastLogLines();
    EXPECT_EQ(CountLogLines(from, "Switched to 'Data from AVI' mode"), 1) << "one line for the one file view" << LastLogLines();
    EXPECT_EQ(p->GetFrameRate(), 10) << "the view works at the file's rate";
    EXPECT_EQ(p->GetRecordingFrameRate(), 10);
    EXPECT_EQ(frame.GetFilePlayback().state.load(), kFilePlaybackStopped);
    EXPECT_TRUE(p->IsVideoFileOpen()) << "the file's own settings were applied, not refused";
    // The stored data of a standing own recording can be extracted.
    EXPECT_EQ(MenuItemEnabled(frame, "File", "Extractor..."), std::optional<bool>(true)) << LastLogLines();
}

}  // namespace
