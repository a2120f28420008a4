// NorvPhoto's bare main frame offscreen: its default layout, the main layout written when the
// window goes and read when it is made again, and the log line for a damaged main layout.
#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "norvui/messagespane.h"
#include "norvui/norvapppaths.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/mainframe/mainfrm_base.h"

namespace {

// Creates a CMainFrame, destroys it and creates another over the same user folders, to see what
// the layout file carries from one to the next. The results are read from the pane ids and from
// the shared log, which outlives the frames. CountLogged looks at no more than the newest 1000
// entries, from m_lastIndex - 999 up to m_lastIndex, and at none while the index is -1.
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
    // beforeCreate runs between construction and Create: the frame can already name its layout
    // file, but has not read it yet. A test that plants a layout file has to do it there.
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

// Takes a copy, so that two frames with the same panes in a different order compare equal.
std::vector<int> Sorted(std::vector<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(AppMainFrameTest, main_layout_is_written_at_the_end_and_read_at_the_next_start)
{
    std::string layoutFile;
    std::vector<int> saved;
    {
        auto f = MakeFrame();
        // The user folders are new, so the first frame finds no layout and logs C812 once. The
        // count is still 1 after the second frame, which shows that this one found the file.
        EXPECT_EQ(CountLogged("C812"), 1);
        const std::vector<int> defaults = PaneIds(*f);
        ASSERT_FALSE(defaults.empty());
        layoutFile = f->GetMainLayoutFile();
        EXPECT_EQ(StripPath(layoutFile), "norvui_test_gui.xml");
        EXPECT_EQ(StripPath(f->GetShrinkedLayoutFile()), "norvui_test_Shrinked_gui.xml");
        EXPECT_EQ(StripPath(f->GetRestoredLayoutFile()), "norvui_test_Restored_gui.xml");
        // The message pane (shown through its command when the default layout has none) goes
        // before the end: the saved layout lacks it.
        const bool inDefaults = f->FindPane(ID_VIEW_MESSAGES) != nullptr;
        // Makes sure there is a message pane to remove, whatever the default layout holds.
        if (!inDefaults)
            f->ExecuteCommand(static_cast<UINT>(ID_VIEW_MESSAGES));
        auto* messages = static_cast<CMessagesPane*>(f->FindPane(ID_VIEW_MESSAGES));
        ASSERT_TRUE(messages && messages->GetList());
        if (inDefaults) {
            EXPECT_TRUE(messages->ShowsCodeColumn());
        }
        f->RemovePane(messages);
        // Taken after the removal and before DestroyWindow, because that is the state the layout
        // file receives.
        saved = PaneIds(*f);
        f->DestroyWindow();
    }
    // DestroyWindow wrote the file. Without it the second frame would only show the default layout
    // again.
    ASSERT_TRUE(IsExistingFile(layoutFile));
    auto f = MakeFrame();
    EXPECT_FALSE(f->IsObsoleteLayout());
    EXPECT_EQ(CountLogged("C812"), 1);
    EXPECT_EQ(CountLogged("C811"), 0);
    EXPECT_EQ(Sorted(PaneIds(*f)), Sorted(saved));
    // The menu command brings the message pane back, floating.
    f->ExecuteCommand(static_cast<UINT>(ID_VIEW_MESSAGES));
    ASSERT_NE(f->FindPane(ID_VIEW_MESSAGES), nullptr);
    EXPECT_TRUE(f->FindPane(ID_VIEW_MESSAGES)->GetDockingPane()->IsFloating());
}

TEST_F(AppMainFrameTest, damaged_main_layout_gives_the_default_layout_with_the_obsolete_message)
{
    std::vector<int> defaults;
    {
        // These folders are for this block only, so the layout written by the frame that supplies
        // the defaults stays apart from the damaged one below.
        norv::test::ScopedUserFolders fresh;
        auto f = MakeFrame();
        defaults = PaneIds(*f);
        f->DestroyWindow();
    }
    auto f = MakeFrame([](CMainFrame& frame) {
        // The text is well-formed XML, so the frame turns it down for its content and not for its
        // syntax.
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
    // Two empty lists would also compare equal, so the defaults must hold at least one pane.
    EXPECT_FALSE(defaults.empty());
    EXPECT_EQ(Sorted(PaneIds(*f)), Sorted(defaults));
}

} // namespace
