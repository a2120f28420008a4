// The status-bar panes drawn into images, the edit controls typed into, and the report list.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStatusBar>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/statusbar.h"
#include "vantor3/shell/qvxeditchecks.h"
#include "vantor3/shell/qvxlistctrlex.h"
#include "vantor3/shell/qvxstatuspanes.h"
#include "vantor3/shell/shellres.h"

namespace {

using namespace shell;

// Checks the shell's small controls by what can be observed from outside: the pixels of painted
// panes, the text an edit holds after typing, and the report list's rows, selection and styles.
// The pane tests hand a paint callback to one helper, which runs it on an image prefilled with a
// marker colour, so that untouched pixels can be recognised; a second helper searches a whole
// image for a colour. The edit tests create their controls with a null parent. The list tests
// share a fixture that puts a three-column list into a shown window.
QImage PaintPane(const QWidget& pane, int w, int h, const std::function<void(QPainter&, const QRect&)>& paint)
{
    (void)pane;
    QImage img(w, h, QImage::Format_RGB32);
    // Near black but not black, so untouched pixels differ from black text as well as from the
    // backgrounds set in the tests.
    img.fill(QColor(1, 2, 3));
    QPainter p(&img);
    // The rectangle starts at 0, 0 and covers the image, so pane coordinates and image coordinates
    // are the same in the checks.
    paint(p, QRect(0, 0, w, h));
    return img;
}

// Matches the exact colour only: a blended shade at the edge of a glyph does not count.
bool HasColor(const QImage& img, const QColor& c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

// ---- status-bar panes ---------------------------------------------------------------------

TEST(StatusPanes, Text_pane_draws_its_text_and_its_highlight)
{
    QVXStatusTextPane pane;
    EXPECT_EQ(pane.GetTextColor(), RGB(0, 0, 0));
    EXPECT_TRUE(pane.GetStyle() & SBPS_POPOUT);
    EXPECT_EQ(pane.GetTextAlignment(), DT_CENTER);
    pane.SetText("READY");
    // Captures the pane by reference, so the same callback paints whatever the setters have
    // changed since.
    auto draw = [&](QPainter& p, const QRect& r) { pane.Paint(p, r); };
    QImage plain = PaintPane(pane, 120, 20, draw);
    EXPECT_EQ(plain.pixelColor(1, 1), QColor(1, 2, 3)); // a plain pane leaves its face alone
    EXPECT_TRUE(HasColor(plain, QColor(0, 0, 0)));       // the text

    pane.SetBackgroundColor(RGB(255, 255, 0));
    // False does not switch the background off: the yellow is still expected below.
    pane.SetHighlight(false);
    QImage lit = PaintPane(pane, 120, 20, draw);
    EXPECT_EQ(lit.pixelColor(0, 0), QColor(1, 2, 3));     // the one-pixel border stays
    EXPECT_EQ(lit.pixelColor(1, 1), QColor(255, 255, 0));
    // In a 120 x 20 image the last pixel is (119, 19), so (118, 18) is the last one inside the
    // border.
    EXPECT_EQ(lit.pixelColor(118, 18), QColor(255, 255, 0));
    EXPECT_EQ(lit.pixelColor(2, 10), QColor(255, 255, 0));

    // As a widget in a window, grab() shows it.
    pane.resize(120, 20);
    // Same size as the image above, so the point lies inside the border again and left of the
    // centred text.
    EXPECT_EQ(pane.grab().toImage().pixelColor(3, 3), QColor(255, 255, 0));
}

TEST(StatusPanes, Progress_bar_fills_percent_of_its_width)
{
    QVXRecordingProgressPane pane;
    pane.SetBackgroundColor(RGB(240, 240, 240));
    pane.SetText("REC");
    auto draw = [&](QPainter& p, const QRect& r) { pane.Paint(p, r); };

    // Not shown: an empty face even with a text.
    QImage hidden = PaintPane(pane, 101, 20, draw);
    // Row 10 is mid-height, where the text would show; columns 0 and 100 belong to the border and
    // are left out.
    for (int x = 1; x < 100; ++x)
        EXPECT_EQ(hidden.pixelColor(x, 10), QColor(240, 240, 240));

    pane.ShowProgress(true);
    pane.SetPercent(50);
    // The odd width of 101 makes the bar 100 columns wide, so one percent is exactly one column.
    QImage half = PaintPane(pane, 101, 20, draw);
    const QColor green(0, 200, 0), silver(192, 192, 192);
    // w = 100: columns 0..49 are filled (column 0 carries the frame), 50.. are the track.
    EXPECT_EQ(half.pixelColor(49, 4), green);
    EXPECT_EQ(half.pixelColor(50, 4), silver);
    EXPECT_EQ(half.pixelColor(1, 4), green);
    // The frame wins over the fill: column 0 is within the filled half and still shows the edge's
    // grey.
    EXPECT_EQ(half.pixelColor(0, 4), QColor(108, 108, 108));  // left edge
    EXPECT_EQ(half.pixelColor(99, 4), QColor(172, 172, 172)); // right edge
    EXPECT_EQ(half.pixelColor(100, 4), QColor(1, 2, 3));      // outside the bar

    pane.SetPercent(0);
    pane.SetTrackYellow();
    QImage none = PaintPane(pane, 101, 20, draw);
    // At 0 percent not even a first column may be filled, so the whole image is searched.
    EXPECT_FALSE(HasColor(none, green));
    EXPECT_EQ(none.pixelColor(50, 4), QColor(255, 255, 0));
    pane.SetTrackLightGreen();
    EXPECT_EQ(pane.GetTrackColor(), RGB(128, 255, 128));
}

// The status bar's text, colour and bold setters reach a pane that draws itself, as they reach
// a label pane.
TEST(StatusPanes, Status_bar_setters_reach_a_drawn_pane)
{
    QStatusBar qbar;
    ui::CStatusBar bar(&qbar);
    // The pointer is kept so that each value set through the bar can be read from the pane itself.
    auto* pane = new QVXRecordingProgressPane;
    ASSERT_TRUE(bar.AddPaneWidget(50150, pane));
    // No label stands behind this pane, so the texts and colours below can only have reached the
    // pane itself.
    EXPECT_EQ(bar.GetPaneLabel(50150), nullptr);
    EXPECT_TRUE(bar.SetPaneText(50150, "00:00:05 recorded"));
    EXPECT_EQ(pane->GetText(), "00:00:05 recorded");
    EXPECT_EQ(bar.GetPaneText(50150), "00:00:05 recorded");
    EXPECT_TRUE(bar.SetPaneTextColor(50150, RGB(255, 0, 0)));
    EXPECT_EQ(pane->GetTextColor(), RGB(255, 0, 0));
    EXPECT_TRUE(bar.SetPaneBackgroundColor(50150, RGB(10, 20, 30)));
    EXPECT_EQ(pane->GetBackgroundColor(), RGB(10, 20, 30));
    EXPECT_TRUE(bar.SetPaneBold(50150, true));
    EXPECT_TRUE(pane->font().bold());
    // A plain widget pane still has no text.
    ASSERT_TRUE(bar.AddPaneWidget(50147, new QVXStatusBitmapPane));
    // The refusal shows only in the return value of the setter; the getter answers with an empty
    // text, as it would for an empty pane.
    EXPECT_FALSE(bar.SetPaneText(50147, "x"));
    EXPECT_EQ(bar.GetPaneText(50147), "");
}

TEST(StatusPanes, Bitmap_pane_keeps_only_the_last_bitmap)
{
    // The sizes differ so that the width alone tells which bitmap the pane holds.
    QPixmap red(8, 6), blue(4, 4);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    RegisterResourceBitmap(60001, red);
    RegisterResourceBitmap(60002, blue);
    QVXStatusBitmapPane pane;
    auto draw = [&](QPainter& p, const QRect& r) { pane.Paint(p, r); };
    QImage empty = PaintPane(pane, 20, 20, draw);
    EXPECT_FALSE(HasColor(empty, Qt::red)); // nothing without a bitmap
    EXPECT_EQ(empty.pixelColor(10, 10), QColor(1, 2, 3));

    pane.SetBitmap(60001);
    pane.SetBitmap(60002);
    EXPECT_EQ(pane.GetBitmapWidth(), 4);
    QImage img = PaintPane(pane, 20, 20, draw);
    EXPECT_FALSE(HasColor(img, Qt::red));
    // (20 - 4) / 2 = 8, so (8, 8) is the bitmap's corner and column 7 is still untouched.
    EXPECT_EQ(img.pixelColor(8, 8), QColor(Qt::blue)); // centred: x, y = 8..11
    EXPECT_EQ(img.pixelColor(7, 8), QColor(1, 2, 3));

    pane.SetBitmap(59999); // unknown: the old one is gone all the same
    EXPECT_FALSE(pane.HasBitmap());
}

TEST(StatusPanes, The_indicator_pictures_are_built_in_and_each_state_looks_different)
{
    // The I/O plate (unknown, box open, box closed) and the recording cassette (recording, idle,
    // dim phase of the armed blink).
    const UINT ids[] = {412, 415, 416, 139, 141, 142};
    std::vector<QImage> pictures;
    for (UINT id : ids) {
        const QPixmap pm = LoadResourceBitmap(id);
        ASSERT_FALSE(pm.isNull()) << id;
        // Equal sizes matter for the comparison below: images of different sizes are unequal
        // whatever they show.
        EXPECT_EQ(pm.size(), QSize(27, 15)) << id;
        pictures.push_back(pm.toImage());
    }
    // Compares each pair once, 15 pairs for the six ids, and no picture with itself.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << ids[i] << " and " << ids[j];
}

// ---- edit controls ------------------------------------------------------------------------

TEST(EditControls, Digits_only)
{
    CQVXEditCheck edit;
    ASSERT_TRUE(edit.Create(nullptr));
    // The check works per character: the letter is dropped and the digits around it still go in.
    edit.TypeText("12a3");
    EXPECT_EQ(edit.GetWindowText(), "123");
    edit.TypeText("-.");
    EXPECT_EQ(edit.GetWindowText(), "123");
    // Backspace is not a digit but has to pass the check, or typed digits could not be taken back.
    edit.TypeText("\b");
    EXPECT_EQ(edit.GetWindowText(), "12");
    edit.SetWindowText("x-1"); // set by the program: not checked
    EXPECT_EQ(edit.GetWindowText(), "x-1");
}

TEST(EditControls, Experiment_name_drops_the_characters_names_cannot_hold)
{
    CQVXExperNameEditCheck edit;
    ASSERT_TRUE(edit.Create(nullptr));
    edit.TypeText("Day 1: test?");
    EXPECT_EQ(edit.GetWindowText(), "Day 1 test");
    // Typing adds to the text already there, so the field is emptied first.
    edit.SetWindowText("");
    // Space, minus, underscore and point are the only characters here besides the letters that
    // stay.
    edit.TypeText("a~#%&*{}/:<>?\\|\"b -_.");
    EXPECT_EQ(edit.GetWindowText(), "ab -_.");
}

TEST(EditControls, Comment_edit_colour)
{
    CQVXCommentEdit edit;
    ASSERT_TRUE(edit.Create(nullptr));
    EXPECT_FALSE(edit.CtlColor().has_value()); // the parent's colours until one is set
    edit.SetBackgroundColor(RGB(255, 255, 240));
    // A second colour checks that the latest one replaces the earlier one.
    edit.SetBackgroundColor(RGB(238, 255, 238));
    EXPECT_EQ(edit.CtlColor(), RGB(238, 255, 238));
    EXPECT_EQ(edit.GetWidget()->palette().color(QPalette::Base), QColor(238, 255, 238));
    // Gives the field a known size, so that (40, 12) is its middle; it is empty, so no text covers
    // that pixel.
    edit.GetWidget()->resize(80, 24);
    EXPECT_EQ(edit.GetWidget()->grab().toImage().pixelColor(40, 12), QColor(238, 255, 238));
}

// ---- report list --------------------------------------------------------------------------

class ReportListTest : public ::testing::Test {
protected:
    ReportListTest()
    {
        window.resize(400, 300);
        list.Create(&window);
        // The three columns take 300 of the 400 pixels, which leaves room for the header test to
        // see them stretched.
        list.GetWidget()->setGeometry(0, 0, 400, 300);
        list.InsertColumn(0, "Column", ui::LVCFMT_CENTER, 100);
        list.InsertColumn(1, "Source", ui::LVCFMT_CENTER, 100);
        list.InsertColumn(2, "Kind", ui::LVCFMT_CENTER, 100);
        window.show();
    }
    // Declared before the list so that it is built first and destroyed last; the list's widget is
    // created inside it.
    QWidget window;
    QVXListCtrlEx list;
};

TEST_F(ReportListTest, Rows_keep_records_of_their_texts)
{
    // A null text is stored as an empty one.
    EXPECT_EQ(list.AddRow(0, "X", nullptr, "pix"), 0);
    EXPECT_EQ(list.AddRow(5, "Y", "1", "cm"), 1); // index clamped to the end
    // Used only until the next row is added; the later checks fetch the record again.
    const auto* rec = list.GetRowRecord(0);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->texts, (std::vector<std::string>{"X", "", "pix"}));
    EXPECT_EQ(list.GetItemText(0, 1), "");
    EXPECT_EQ(rec->owner, nullptr);
    // Fewer texts than columns leave empty cells; more are ignored.
    EXPECT_EQ(list.AddRow(2, "Z"), 2);
    EXPECT_EQ(list.GetRowRecord(2)->texts, (std::vector<std::string>{"Z", "", ""}));

    // A new column also widens the records of the existing rows, from three texts to four.
    list.InsertColumn(3, "Extra");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(list.GetRowRecord(r)->texts.size(), 4u);
    EXPECT_EQ(list.GetRowRecord(1)->texts[3], "");

    QVXListRowOwner owner;
    EXPECT_TRUE(list.SetRowData(1, &owner));
    EXPECT_EQ(list.GetRowData(1), &owner);
    // With three rows index 7 is refused, not clamped as in AddRow.
    EXPECT_FALSE(list.SetRowData(7, &owner));
    EXPECT_FALSE(list.GetRowTextColor(1).has_value());
    // The colour follows the owner's flag at the time of asking, so the row data need not be set
    // again.
    owner.inUse = true;
    EXPECT_EQ(list.GetRowTextColor(1), RGB(128, 128, 128));
}

TEST_F(ReportListTest, Deleting_rows)
{
    for (const char* t : {"a", "b", "c", "d"})
        list.AddRow(list.GetItemCount(), t, "", "");
    EXPECT_FALSE(list.DeleteRow(4)); // == count
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_TRUE(list.DeleteRow(3, true)); // the last row: the new last row is selected
    EXPECT_TRUE(list.IsItemSelected(2));
    EXPECT_EQ(list.GetRecordCount(), 3);

    QVXListRowOwner busy;
    busy.inUse = true;
    list.SetRowData(0, &busy);
    // Rows without an owner may be deleted; only row 0 has one that refuses.
    auto notInUse = [](QVXListRowOwner* o, LPARAM) { return !o || !o->inUse; };
    EXPECT_FALSE(list.DeleteRow(0, false, notInUse, 0));
    // Row 0 refuses, so rows 1 and 2 stay too, although they have no owner.
    EXPECT_EQ(list.DeleteRows(notInUse, 0), 0); // stops at the first refusal
    // Without a check the busy owner does not hold its row back.
    EXPECT_EQ(list.DeleteRows(), 3);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetRecordCount(), 0);
}

TEST_F(ReportListTest, Selection_header_and_drag_image)
{
    for (const char* t : {"a", "b", "c"})
        list.AddRow(list.GetItemCount(), t, "1", "2");
    EXPECT_TRUE(list.CreateSelectionDragImage().isNull());
    // The second argument decides about an index past the end: false selects nothing, true selects
    // the last row.
    list.SelectRow(9, false);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    list.SelectRow(9, true);
    EXPECT_TRUE(list.IsItemSelected(2));
    list.SelectRow(0, false);
    EXPECT_EQ(list.GetSelectedCount(), 2); // the others stay selected
    EXPECT_TRUE(list.SelectAll());
    EXPECT_EQ(list.GetSelectedCount(), 3);
    QPoint at;
    QPixmap drag = list.CreateSelectionDragImage(&at);
    ASSERT_FALSE(drag.isNull());
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1.
    EXPECT_EQ(drag.height(), list.GetItemRect(2).bottom() - list.GetItemRect(0).top() + 1);
    EXPECT_TRUE(list.DeselectAll());
    EXPECT_EQ(list.GetSelectedCount(), 0);

    list.ClickHeader(1);
    list.ClickHeader(1);
    EXPECT_EQ(list.GetSortColumn(), 1);
    // The second click on the same header turns the direction to descending.
    EXPECT_FALSE(list.IsSortAscending());
    EXPECT_EQ(list.GetItemText(0, 0), "a"); // the rows keep their order
    EXPECT_EQ(list.GetItemText(2, 0), "c");

    list.SetGridLines(true);
    list.SetFullRowSelect(false);
    // Compares the whole style value, so the full-row bit must be gone and no other may be set.
    EXPECT_EQ(list.GetExtendedStyle(), ui::LVS_EX_GRIDLINES);
    list.InitHeader();
    EXPECT_TRUE(list.HasHeaderBitmap(0));
    EXPECT_TRUE(list.HasHeaderBitmap(2));
    int total = list.GetColumnWidth(0) + list.GetColumnWidth(1) + list.GetColumnWidth(2);
    // The widths must fill the viewport to the pixel, with no remainder lost in dividing it by
    // three.
    EXPECT_EQ(total, list.GetWidget()->viewport()->width());
}

TEST_F(ReportListTest, Rows_in_use_are_drawn_grey)
{
    list.AddRow(0, "XXXXXXXX", "", "");
    QVXListRowOwner owner;
    owner.inUse = true;
    list.SetRowData(0, &owner);
    // Lets the pending show and layout events run before the row's rectangle is used.
    QApplication::processEvents();
    // The darkest pixel of the row's text: grey (128) for a row in use, near black otherwise.
    auto darkest = [&]() {
        QImage img = list.GetWidget()->viewport()->grab(list.GetItemRect(0)).toImage();
        int d = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                QColor c = img.pixelColor(x, y);
                // Takes the lowest channel, so a coloured pixel counts by its darkest component.
                d = std::min(d, std::min({c.red(), c.green(), c.blue()}));
            }
        return d;
    };
    int grey = darkest();
    // The range leaves room around 128 for how the font is smoothed, while black text would still
    // fall below it.
    EXPECT_GE(grey, 100);
    EXPECT_LE(grey, 200);
    // Only the owner's flag changes; the list has to read it again when it paints.
    owner.inUse = false;
    list.Invalidate();
    EXPECT_LT(darkest(), 90);
}

} // namespace
