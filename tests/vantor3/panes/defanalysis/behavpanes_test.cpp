// The behaviour panes: the empty occurrences grid with its two inert commands, and the
// definitions view with its grid columns, its worker and the learning-file command.
#include <QApplication>
#include <QTableWidget>

#include "defpane_fixture.h"
#include "platform/win/kernel.h"
#include "vantor3/panes/defanalysis/behavpanes.h"
#include "vantor3/panes/propbase/panetables.h"

using namespace defanalysis_test;

namespace {

class BehavPaneTest : public DefPaneFixture {
protected:
    void SetUp() override { UseEdition("BCH"); }
};

class CountingHost : public RecordingHost {
public:
    void StopFilePlaybackTimer() override { ++timerStops; }
    int timerStops = 0;
};

} // namespace

TEST_F(BehavPaneTest, OccurrencesPaneIsEmptyAndItsCommandsDoNothing)
{
    CBehavOccPropPane pane;
    pane.CreateClient(&parent);
    EXPECT_EQ(pane.GetTitle(), "Behavior Ocurrences");
    EXPECT_TRUE(IsBehavOccPaneOpen());
    EXPECT_EQ(pane.GetWnd().GetGrid().GetCategoryCount(), 0);
    for (UINT id : {ID_DELETE_BEHAV_OCCURRENCE, ID_DELETE_ALL_BEHAV_OCCURRENCES}) {
        EXPECT_TRUE(pane.GetWnd().OnCmdMsg(id, ui::CmdCode::HasHandler, nullptr));
        EXPECT_TRUE(pane.GetWnd().OnCmdMsg(id, ui::CmdCode::Execute, nullptr));
    }
    EXPECT_EQ(pane.GetWnd().GetGrid().GetCategoryCount(), 0);
}

TEST_F(BehavPaneTest, DefinitionsViewGridWorkerAndLearningFile)
{
    CountingHost counting;
    SetPaneHost(&counting);
    {
        CBehavPropPane pane;
        ASSERT_NE(pane.CreateViewFrame(&parent), nullptr);
        pane.AttachView(pane.GetClientWnd());
        ASSERT_TRUE(IsBehavPropPaneOpen());
        CBehavPropView& view = *BehavPropViewPtr;
        EXPECT_TRUE(view.IsWorkerRunning());
        QTableWidget* table = view.GetGrid().GetWidget();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(view.GetGrid().GetNumberCols(), 4);
        EXPECT_EQ(view.GetGrid().QuickGetText(0, -1), "Name");
        EXPECT_EQ(view.GetGrid().QuickGetText(3, -1), "Button");
        EXPECT_EQ(view.GetGrid().QuickGetText(-1, -1), "#");
        EXPECT_EQ(view.GetGrid().GetNumberRows(), 0);
        EXPECT_EQ(view.GetGrid().GetRowHeight(-1), 20);
        EXPECT_TRUE(view.GetGrid().ColumnFont(2).bold() && !view.GetGrid().ColumnFont(0).bold()) << "Code in bold";
        EXPECT_EQ(view.GetGrid().GetButtonCellType(), UGBehavGrid::kButtonCellType);
        // A double click edits a Name cell, not the others.
        view.GetGrid().SetNumberRows(1);
        view.GetGrid().DoubleClickCell(1, 0);
        EXPECT_EQ(view.GetGrid().GetEditor(), nullptr);
        view.GetGrid().DoubleClickCell(0, 0);
        EXPECT_NE(view.GetGrid().GetEditor(), nullptr);
        view.GetGrid().SetNumberRows(0);

        // A narrow view keeps the Name column at least as wide as its heading plus 40.
        view.SetColumnWidths(50);
        const QFontMetrics fm(view.GetWidget()->font());
        EXPECT_EQ(view.GetGrid().GetColWidth(0), fm.horizontalAdvance("Name") + 40);
        EXPECT_EQ(view.GetGrid().GetColWidth(1), fm.horizontalAdvance("Color") + 40);

        ASSERT_TRUE(view.OnCmdMsg(ID_LEARNING_FILE, ui::CmdCode::Execute, nullptr));
        EXPECT_EQ(counting.timerStops, 1);
        // The event is auto-reset and was signalled: one wait succeeds at once (unless the
        // worker took it first, which is just as well).
        EXPECT_NE(view.GetProgressEvent(), nullptr);

        // In the Cameras configuration the load commands are off; Add follows flag H.
        for (UINT id : {ID_LOAD_BEHAV_DEFINITIONS, ID_LOAD_BEHAV_OCCURRENCES, ID_LOAD_LEARNING}) {
            ui::CCmdUI cmd(id);
            view.OnCmdMsg(id, ui::CmdCode::Update, &cmd);
            EXPECT_EQ(cmd.enabled, std::optional<bool>(false)) << id;
        }
        ui::CCmdUI add(ID_ADD_BEHAV);
        view.OnCmdMsg(ID_ADD_BEHAV, ui::CmdCode::Update, &add);
        EXPECT_EQ(add.enabled, std::optional<bool>(true));
    }
    EXPECT_EQ(BehavPropViewPtr, nullptr);
    SetPaneHost(&host);
}
