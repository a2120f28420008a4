// The grid kit: a two-row spanned heading, cell text, alignment, colours, number cells, the
// edit hooks and the key hook.
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "platform/ui/gridctrl.h"

namespace {

using namespace ui;

// The shape of an event statistics table: 11 columns, two heading rows, one side column.
class StatsGrid : public CGridCtrl {
public:
    void OnSetup() override
    {
        SetNumberCols(11);
        SetHeadingRowCount(2);
        SetSideHeadingCount(1);
        const char* single[] = {"Event Name", "Type", "Object", "Condition", "Value", "Signal", "Count"};
        for (int c = 0; c < 7; ++c) {
            JoinCells(c, -2, c, -1);
            QuickSetText(c, -2, single[c]);
        }
        JoinCells(7, -2, 8, -2);
        QuickSetText(7, -2, "Time, s");
        JoinCells(9, -2, 10, -2);
        QuickSetText(9, -2, "Track Length, pix");
        for (int c = 7; c < 11; c += 2) {
            QuickSetText(c, -1, "Last");
            QuickSetText(c + 1, -1, "Cumulative");
        }
        JoinCells(-1, -2, -1, -1);
        QuickSetText(-1, -2, "No.");
        ++setups;
    }
    void OnLClicked(int col, int row) override { clicks.emplace_back(col, row); }
    bool OnEditStart(int col, int) override { return col != 0; }
    bool OnEditVerify(int, int, unsigned ch, const std::string& text) override
    {
        if (ch == 8 || ch == 127)
            return true;
        return ch >= '0' && ch <= '9' && text.size() < 4;
    }
    bool OnEditFinish(int, int, const std::string& text, bool cancelled) override
    {
        return !cancelled && !text.empty();
    }
    bool OnKeyDown(int key) override
    {
        keys.push_back(key);
        return key == GK_DOWN && takeDown;
    }
    int setups = 0;
    std::vector<std::pair<int, int>> clicks;
    std::vector<int> keys;
    bool takeDown = false;
};

TEST(GridCtrl, Two_row_heading_with_spans)
{
    StatsGrid g;
    ASSERT_TRUE(g.Create(nullptr));
    EXPECT_EQ(g.setups, 1);
    g.SetNumberRows(3);
    QTableWidget* t = g.GetWidget();
    EXPECT_EQ(t->rowCount(), 2 + 3);
    EXPECT_EQ(t->columnCount(), 1 + 11);
    // Column 5 spans both heading rows; "Time, s" spans columns 7 and 8 of the upper row.
    EXPECT_EQ(t->rowSpan(0, 1 + 5), 2);
    EXPECT_EQ(t->columnSpan(0, 1 + 7), 2);
    EXPECT_TRUE(g.IsCovered(5, -1));
    EXPECT_TRUE(g.IsCovered(8, -2));
    EXPECT_FALSE(g.IsCovered(8, -1));
    EXPECT_EQ(g.QuickGetText(9, -2), "Track Length, pix");
    EXPECT_EQ(g.QuickGetText(10, -1), "Cumulative");
    EXPECT_EQ(g.QuickGetText(-1, -2), "No.");
    // Headings are drawn in the heading colour and never selected.
    EXPECT_EQ(g.GetCellBackColor(3, -2), RGB(182, 207, 242));
    EXPECT_FALSE(t->item(0, 3)->flags() & Qt::ItemIsSelectable);
    // A later heading change keeps the data where it is.
    g.QuickSetText(0, 0, "first");
    g.QuickSetText(9, -2, "Track Length, cm");
    EXPECT_EQ(g.QuickGetText(0, 0), "first");
    // Out of range addresses do nothing.
    EXPECT_FALSE(g.QuickSetText(11, 0, "x"));
    EXPECT_FALSE(g.QuickSetText(0, 3, "x"));
    EXPECT_FALSE(g.QuickSetText(-2, 0, "x"));
    EXPECT_EQ(g.QuickGetText(0, -3), "");
}

TEST(GridCtrl, Cells_text_alignment_colour_and_numbers)
{
    StatsGrid g;
    g.Create(nullptr);
    g.SetNumberRows(2);
    EXPECT_TRUE(g.SetCellAlignment(1, 0, GA_RIGHT | GA_VCENTER));
    EXPECT_EQ(g.GetCellAlignment(1, 0), GA_RIGHT | GA_VCENTER);
    EXPECT_TRUE(g.SetCellTextColor(1, 0, RGB(1, 2, 3)));
    EXPECT_EQ(g.GetCellTextColor(1, 0), RGB(1, 2, 3));
    EXPECT_TRUE(g.SetCellBackColor(1, 1, RGB(4, 5, 6)));
    EXPECT_EQ(g.GetCellBackColor(1, 1), RGB(4, 5, 6));

    EXPECT_FALSE(g.IsNumberCell(4, 0));
    ASSERT_TRUE(g.SetNumberCell(4, 0, 3));
    EXPECT_TRUE(g.IsNumberCell(4, 0));
    g.SetCellNumber(4, 0, 0);
    EXPECT_EQ(g.QuickGetText(4, 0), "0.000");
    g.SetCellNumber(4, 0, 3.1415927);
    EXPECT_EQ(g.QuickGetText(4, 0), "3.142");
    EXPECT_DOUBLE_EQ(*g.GetCellNumber(4, 0), 3.1415927);
    g.SetNumberCell(5, 0, 0);
    g.SetCellNumber(5, 0, 2.5);
    EXPECT_EQ(g.QuickGetText(5, 0), "2");

    EXPECT_TRUE(g.SetColWidth(0, 240));
    EXPECT_EQ(g.GetColWidth(0), 240);
    EXPECT_TRUE(g.SetColWidth(-1, 10));
    EXPECT_EQ(g.GetColWidth(-1), 10);
    EXPECT_TRUE(g.SetRowHeight(-1, 20));
    EXPECT_EQ(g.GetRowHeight(-1), 20);

    g.ClickCell(2, 1);
    ASSERT_EQ(g.clicks.size(), 1u);
    EXPECT_EQ(g.clicks[0], std::make_pair(2, 1));
}

TEST(GridCtrl, Edits_pass_through_the_hooks)
{
    StatsGrid g;
    QWidget window;
    window.resize(600, 300);
    g.Create(&window);
    g.GetWidget()->resize(600, 300);
    window.show();
    g.SetNumberRows(2);
    g.QuickSetText(4, 0, "7");
    EXPECT_FALSE(g.StartEdit(0, 0)); // refused by OnEditStart
    EXPECT_FALSE(g.StartEdit(4, -1)); // headings are not edited
    ASSERT_TRUE(g.StartEdit(4, 0));
    ASSERT_TRUE(g.TypeIntoEditor("1a2-3456"));
    QApplication::processEvents();
    EXPECT_EQ(g.QuickGetText(4, 0), "1234"); // non-digits dropped, at most 4 characters
    ASSERT_TRUE(g.StartEdit(4, 0));
    ASSERT_TRUE(g.TypeIntoEditor(""));
    QApplication::processEvents();
    EXPECT_EQ(g.QuickGetText(4, 0), "1234"); // an empty text is refused by OnEditFinish
}

// The arrow keys reach the hook; a key the hook takes leaves the table's current cell where it
// is, one it leaves moves it as in any table; an editor's keys are the editor's own.
TEST(GridCtrl, Arrow_keys_reach_the_key_hook)
{
    StatsGrid g;
    QWidget window;
    window.resize(600, 300);
    g.Create(&window);
    g.GetWidget()->resize(600, 300);
    window.show();
    g.SetNumberRows(3);
    QTableWidget* t = g.GetWidget();
    const int first = g.GetHeadingRowCount();
    t->setCurrentCell(first, 4);
    g.PressKey(GK_DOWN);
    EXPECT_EQ(t->currentRow(), first + 1) << "a key the hook leaves moves the table";
    g.takeDown = true;
    g.PressKey(GK_DOWN);
    EXPECT_EQ(t->currentRow(), first + 1) << "a key the hook takes does not";
    g.PressKey(GK_UP);
    EXPECT_EQ(t->currentRow(), first);
    EXPECT_EQ(g.keys, (std::vector<int>{GK_DOWN, GK_DOWN, GK_UP}));
    ASSERT_TRUE(g.StartEdit(4, 0));
    ASSERT_TRUE(g.TypeIntoEditor("12"));
    EXPECT_EQ(g.keys.size(), 3u);
}

} // namespace

namespace {

// A shown column keeps its own heading whole, whatever narrower width it is given; a hidden
// column stays hidden, a heading joined over several columns leaves them their widths, and a
// longer heading set later widens its column.
TEST(GridCtrlHeadings, Shown_columns_are_at_least_as_wide_as_their_own_headings)
{
    StatsGrid g;
    ASSERT_TRUE(g.Create(nullptr));
    QTableWidget* t = g.GetWidget();
    const QFontMetrics fm(t->item(0, 1 + 5)->font());
    struct Case {
        int col;
        int given;
        const char* widest; // the heading text the column must hold; null: the given width stays
    };
    const Case cases[] = {
        {5, 20, "Signal"},        // spans both heading rows
        {6, 0, nullptr},          // hidden
        {8, 20, "Cumulative"},    // under "Time, s", which spans 7 and 8
        {0, 400, nullptr},        // wide enough already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        ASSERT_TRUE(g.SetColWidth(c.col, c.given));
        if (c.widest)
            EXPECT_GE(g.GetColWidth(c.col), fm.horizontalAdvance(c.widest)) << "heading cut";
        else
            EXPECT_EQ(g.GetColWidth(c.col), c.given);
    }
    g.SetColWidth(7, 20);
    EXPECT_GE(g.GetColWidth(7), fm.horizontalAdvance("Last"));
    EXPECT_LT(g.GetColWidth(7), fm.horizontalAdvance("Time, s")) << "a joined heading does not widen one column";
    g.SetColWidth(9, fm.horizontalAdvance("Last") + 10);
    g.QuickSetText(9, -1, "Last position");
    EXPECT_GE(g.GetColWidth(9), fm.horizontalAdvance("Last position"));
}

} // namespace
