// NorvPhoto's bare main frame offscreen: its default layout, the main layout written when the
// window goes and read when it is made again, and the log line for a damaged main layout.
#include <QApplication>

#include <gtest/gtest.h>

#include <fstream>

#include "norvui/messagespane.h"
#include "norvui/norvapppaths.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/mainframe/mainfrm_base.h"

namespace {

int CountLogged(const char* code)
{
    NorvLog& log = TheNorvLog();
    int n = 0;
    for (int i = std::max(0, log.m_lastIndex.load() - 999); i <= log.m_lastIndex.load(); ++i)
        n += log.GetEntryCode(i) == code ? 1 : 0;
    return n;
}

std::vector<int> PaneIds(const CNorvMainFrame& f)
{
    std::vector<int> ids;
    for (CNorvPane* p : f.GetPanes())
        ids.push_back(p->GetPaneId());
    return ids;
}

class AppMainFrameTest : public ::testing::Test {
protected:
    std::unique_ptr<CMainFrame> MakeFrame(const std::function<void(CMainFrame&)>& beforeCreate = {})
    {
        auto f = std::make_unique<CMainFrame>(128);
        if (beforeCreate)
            beforeCreate(*f);
        EXPECT_TRUE(f->Create("NorvPhoto"));
        f->RestoreWindowPlacement(SW_SHOW);
        QApplication::processEvents();
        return f;
    }

    norv::test::ScopedUserFolders users_;
    ui::CWinApp app_{"NorvPhoto"};
};

TEST_F(AppMainFrameTest, main_layout_is_written_at_the_end_and_read_at_the_next_start)
{
    std::string layoutFile;
    {
        auto f = MakeFrame();
        EXPECT_EQ(CountLogged("C812"), 1);
        EXPECT_EQ(PaneIds(*f), (std::vector<int>{ID_VIEW_START_PANE, ID_VIEW_LAYOUT_PANE, ID_VIEW_MESSAGES}));
        auto* messages = static_cast<CMessagesPane*>(f->FindPane(ID_VIEW_MESSAGES));
        ASSERT_TRUE(messages && messages->GetList());
        EXPECT_TRUE(messages->ShowsCodeColumn());
        layoutFile = f->GetMainLayoutFile();
        EXPECT_EQ(StripPath(layoutFile), "norvui_test_gui.xml");
        EXPECT_EQ(StripPath(f->GetShrinkedLayoutFile()), "norvui_test_Shrinked_gui.xml");
        EXPECT_EQ(StripPath(f->GetRestoredLayoutFile()), "norvui_test_Restored_gui.xml");
        // The message pane goes before the end: the saved layout lacks it.
        f->RemovePane(messages);
        f->DestroyWindow();
    }
    ASSERT_TRUE(IsExistingFile(layoutFile));
    auto f = MakeFrame();
    EXPECT_FALSE(f->IsObsoleteLayout());
    EXPECT_EQ(CountLogged("C812"), 1);
    EXPECT_EQ(CountLogged("C811"), 0);
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{ID_VIEW_START_PANE, ID_VIEW_LAYOUT_PANE}));
    // The menu command brings the message pane back, floating.
    f->ExecuteCommand(static_cast<UINT>(ID_VIEW_MESSAGES));
    ASSERT_NE(f->FindPane(ID_VIEW_MESSAGES), nullptr);
    EXPECT_TRUE(f->FindPane(ID_VIEW_MESSAGES)->GetDockingPane()->IsFloating());
}

TEST_F(AppMainFrameTest, damaged_main_layout_gives_the_default_layout_with_the_obsolete_message)
{
    auto f = MakeFrame([](CMainFrame& frame) {
        std::ofstream(frame.GetMainLayoutFile()) << "<Settings><DockingPane Version=\"1\" PaneCount=\"1\">"
                                                    "<Pane Id=\"101\" IconId=\"12345\" Title=\"Gone\" Side=\"Left\" "
                                                    "Group=\"0\" Tab=\"0\" Floating=\"0\" Visible=\"1\"/></DockingPane></Settings>";
    });
    EXPECT_TRUE(f->IsObsoleteLayout());
    EXPECT_EQ(CountLogged("C811"), 1);
    int found = 0;
    NorvLog& log = TheNorvLog();
    for (int i = 0; i <= log.m_lastIndex.load(); ++i)
        found += log.GetEntryMessage(i) == "Obsolete layout format. Default layout format added instead." ? 1 : 0;
    EXPECT_EQ(found, 1);
    EXPECT_EQ(PaneIds(*f), (std::vector<int>{ID_VIEW_START_PANE, ID_VIEW_LAYOUT_PANE, ID_VIEW_MESSAGES}));
}

} // namespace
