// The "CommandBars" section of a layout file: toolbar places and keyboard shortcuts written at
// close and restored by the next frame; a damaged section refuses the layout and leaves the
// toolbars and shortcuts as they were.
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/ui/frame.h"
#include "support/temp_dir.h"

namespace {

constexpr UINT kOpen = 40100;
constexpr UINT kSave = 40101;

// A frame with the toolbars "File" and "Tools" at the top and a shortcut for Open.
std::unique_ptr<ui::CFrameWnd> MakeFrame()
{
    auto frame = std::make_unique<ui::CFrameWnd>();
    EXPECT_TRUE(frame->Create("Command bars"));
    QToolBar* file = frame->AddToolBar("File");
    frame->AddToolButton(file, kOpen, "Open");
    frame->AddToolButton(frame->AddToolBar("Tools"), kSave, "Save");
    frame->AddAccelerator(kOpen, QKeySequence("Ctrl+O"));
    frame->GetMainWindow()->resize(800, 600);
    frame->GetMainWindow()->show();
    QApplication::processEvents();
    return frame;
}

TEST(CommandBars, toolbar_places_and_shortcuts_come_back_with_the_layout)
{
    norv::test::TempDir dir;
    const auto file = dir / "layout.xml";
    {
        auto frame = MakeFrame();
        QMainWindow* w = frame->GetMainWindow();
        // The user drags "Tools" to the left side and gives Open and Save other keys.
        w->addToolBar(Qt::LeftToolBarArea, frame->FindToolBar("Tools"));
        frame->SetCommandShortcut(kOpen, QKeySequence("Ctrl+Shift+O"));
        frame->SetCommandShortcut(kSave, QKeySequence("F2"));
        QApplication::processEvents();
        ASSERT_TRUE(frame->SaveLayoutFile(file));
        frame->DestroyWindow();
    }
    auto frame = MakeFrame();
    ASSERT_TRUE(frame->LoadLayoutFile(file)) << frame->GetLayoutError();
    QMainWindow* w = frame->GetMainWindow();
    EXPECT_EQ(w->toolBarArea(frame->FindToolBar("Tools")), Qt::LeftToolBarArea);
    EXPECT_EQ(w->toolBarArea(frame->FindToolBar("File")), Qt::TopToolBarArea);
    EXPECT_EQ(frame->GetCommandShortcut(kOpen), QKeySequence("Ctrl+Shift+O"));
    EXPECT_EQ(frame->GetCommandShortcut(kSave), QKeySequence("F2"));
    // One action carries a command's keys, or Qt would find them ambiguous.
    int carriers = 0;
    for (QAction* a : frame->FindCommandActions(kOpen))
        carriers += a->shortcut().isEmpty() ? 0 : 1;
    EXPECT_EQ(carriers, 1);
    frame->DestroyWindow();
}

TEST(CommandBars, a_damaged_section_refuses_the_layout_and_changes_nothing)
{
    const char* const kDocking = R"(<DockingPane Version="1" PaneCount="0"/>)";
    struct Case {
        const char* name;
        const char* section;
    };
    const Case cases[] = {
        {"unknown version", R"(<CommandBars Version="2" ToolBarCount="0" ShortcutCount="0"/>)"},
        {"unknown area", R"(<CommandBars Version="1" ToolBarCount="1" ShortcutCount="0">
                              <ToolBar Name="Tools" Area="Middle" Line="0" Index="0" Visible="1"/></CommandBars>)"},
        {"count differs", R"(<CommandBars Version="1" ToolBarCount="2" ShortcutCount="0">
                               <ToolBar Name="Tools" Area="Left" Line="0" Index="0" Visible="1"/></CommandBars>)"},
        {"not a number", R"(<CommandBars Version="1" ToolBarCount="1" ShortcutCount="0">
                              <ToolBar Name="Tools" Area="Left" Line="x" Index="0" Visible="1"/></CommandBars>)"},
        {"keys that do not read", R"(<CommandBars Version="1" ToolBarCount="1" ShortcutCount="1">
                              <ToolBar Name="Tools" Area="Left" Line="0" Index="0" Visible="1"/>
                              <Shortcut Id="40100" Keys="Ctrl+Nonsense+Key"/></CommandBars>)"},
    };
    norv::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "damaged.xml";
        std::ofstream(file) << "<Settings>" << c.section << kDocking << "</Settings>";
        auto frame = MakeFrame();
        EXPECT_FALSE(frame->LoadLayoutFile(file));
        EXPECT_TRUE(frame->LayoutRefused());
        EXPECT_NE(frame->GetLayoutError().find("command bars"), std::string::npos) << frame->GetLayoutError();
        EXPECT_EQ(frame->GetMainWindow()->toolBarArea(frame->FindToolBar("Tools")), Qt::TopToolBarArea);
        EXPECT_EQ(frame->GetCommandShortcut(kOpen), QKeySequence("Ctrl+O"));
        frame->DestroyWindow();
    }
}

} // namespace
