// A main frame of test panes for the pane and main-frame tests: panes 2001..2009 can be made
// from their ids (2005 has a toolbar with options), every pane records the actions it is told.
#pragma once

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "norvui/norvmainframe.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"

namespace norvui_test {

// Supplies a main frame whose panes are plain labels, so that docking and layout can be tested
// without real pane contents. MakeFrame creates and shows the frame at a fixed size and lets Qt
// work off its events before a test looks at it. Panes come in through Add, CreateDefaultLayout or
// CreatePane; the last two keep a record of their calls, from which a test can tell a default
// layout from panes made again by id.
constexpr int kToolbarPaneId = 2005;
constexpr UINT kPaneCommand = 47001; // a command of the toolbar pane's client

// A pane without behaviour of its own: it shows its title and stores the actions it receives in
// the order they arrive.
class CTestPane : public CNorvPane {
public:
    CTestPane(int id, std::string title) : CNorvPane(id), title_(std::move(title))
    {
        // Only pane 2005 gets a toolbar, with id 30000 + 2005 = 32005; the others do without
        // toolbar and options.
        if (id == kToolbarPaneId) {
            SetToolbar(30000 + static_cast<UINT>(id), "Test Bar");
            SetOptions(std::make_unique<Options>());
        }
    }
    std::string GetTitle() const override { return title_; }
    QSize GetDefaultSize() const override { return QSize(240, 160); }
    QWidget* CreateClient(QWidget* parent) override
    {
        // The label belongs to its Qt parent, which deletes it. SetClient only tells the pane
        // which widget it shows.
        auto* label = new QLabel(QString::fromStdString(title_), parent);
        SetClient(label);
        return label;
    }
    void OnPaneAction(CNorvPane* sender, int code, LPARAM param) override { actions.emplace_back(sender, code, param); }

    std::vector<std::tuple<CNorvPane*, int, LPARAM>> actions;

protected:
    // Ignores the requested toolbar id and adds the same single button each time.
    bool LoadToolbar(QToolBar*, UINT) override
    {
        AddToolButton(kPaneCommand, "Go");
        return true;
    }

private:
    std::string title_;
};

// Pane 2003 is called "Pane 3".
inline std::string TitleOf(int id)
{
    return "Pane " + std::to_string(id - 2000);
}

class CTestFrame : public CNorvMainFrame {
public:
    CTestFrame() : CNorvMainFrame(128)
    {
        // Both are off so that no layout file influences a test. A test about layout files has to
        // switch them on itself, loading before Create.
        SetLoadLayoutOnCreate(false);
        SetSaveLayoutOnDestroy(false);
    }
    // Returns nullptr when the frame does not accept the pane, so a test should check the result
    // before using it.
    CTestPane* Add(int id, int direction, ui::DockingPane* neighbour = nullptr)
    {
        auto* pane = new CTestPane(id, TitleOf(id));
        return AddDockingPane(pane, direction, neighbour) ? pane : nullptr;
    }
    // The unchecked cast holds because Add and CreatePane make nothing but CTestPane. A pane of
    // another class added to this frame would break it. An id that is not found stays nullptr.
    CTestPane* Pane(int id) const { return static_cast<CTestPane*>(FindPane(id)); }

    int defaultLayouts = 0;
    std::vector<int> recreated;

protected:
    void CreateDefaultLayout() override
    {
        ++defaultLayouts;
        Add(2001, 0);
        Add(2002, 3);
    }
    CNorvPane* CreatePane(int paneId, int /*dockingId*/) override
    {
        // An id outside the range, such as 2010, stands for a pane the program does not know. It
        // gets nullptr and is not entered in recreated.
        if (paneId < 2001 || paneId > 2009)
            return nullptr;
        recreated.push_back(paneId);
        return new CTestPane(paneId, TitleOf(paneId));
    }
};

class FrameTest : public ::testing::Test {
protected:
    FrameTest() { app_.SetPrompts(&prompts_); }
    ~FrameTest() override { app_.SetPrompts(nullptr); }

    std::unique_ptr<CTestFrame> MakeFrame()
    {
        auto f = std::make_unique<CTestFrame>();
        EXPECT_TRUE(f->Create("Frame Test"));
        // A fixed size before showing gives the docking layout the same room in each run.
        f->GetMainWindow()->resize(1000, 700);
        f->ShowWindow(SW_SHOW);
        Settle();
        return f;
    }
    static void Settle()
    {
        // Events handled in one pass may post new ones, such as layout requests, so a single pass
        // may not be enough.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    static std::vector<int> PaneIds(const CNorvMainFrame& f)
    {
        std::vector<int> ids;
        for (CNorvPane* p : f.GetPanes())
            ids.push_back(p->GetPaneId());
        return ids;
    }

    norv::test::ScopedUserFolders users_;
    ui::CWinApp app_{"Frame Test"};
    // Destroyed before app_, so the fixture's destructor first takes the pointer back from the
    // application.
    ui::ScriptedPrompts prompts_;
    norv::test::TempDir dir_;
};

} // namespace norvui_test
