// The program's own property-grid rows: check boxes, colour swatches, the send button, the
// three-button row and the validated edits, driven with real clicks, keys and typing.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/ui/propgrid_owner.h"
#include "vantor3/core/packedid.h"
#include "vantor3/shell/customgriditems.h"

namespace {

using norv::test::GridFixture;
using norv::test::GridOwner;
using namespace shell;

// ---- the edit checks as plain functions ------------------------------------------------------

TEST(CustomEditChecks, Float_check_table)
{
    struct Case {
        const char* typed;
        double min, max;
        int maxLength, decimals;
        bool accepted;
        const char* result;
    };
    const Case cases[] = {
        {"1.25", -10, 10, 8, 1, true, "1.3"},      // rounded away from zero first
        {"1.5", -10, 10, 8, 1, true, "1.5"},
        {"-3", 0, 10, 8, 1, true, "0.0"},          // clamped to the minimum
        {"12", 0, 10, 8, 2, true, "10.00"},        // clamped to the maximum
        {"1-2", -10, 10, 8, 1, false, ""},         // a minus after the first character
        {"1.2.3", -10, 10, 8, 1, false, ""},       // two points
        {"", -10, 10, 8, 1, false, ""},
        {"1e5", -100, 100, 8, 1, false, ""},       // a letter
        {"123456", 0, 100000, 3, 1, true, "123.0"}, // cut to three characters before the checks
        {"12.3-", -100, 100, 4, 1, true, "12.3"},  // the bad tail is cut away first
        {"2.345", 0, 10, 8, 2, true, "2.35"},
        {"7", 0, 10, 8, 0, true, "7.0"},           // decimals are at least 1
        {"7", 0, 10, 8, 9, true, "7.00000"},       // and at most 5
        {"-", -10, 10, 8, 1, true, "0.0"},         // reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string t = c.typed;
        bool ok = CQVXCustomEditFloatGridItem::CheckFloatText(t, c.min, c.max, c.maxLength, c.decimals);
        EXPECT_EQ(ok, c.accepted);
        if (ok) {
            EXPECT_EQ(t, c.result);
        }
    }
}

TEST(CustomEditChecks, Text_check_table)
{
    struct Case {
        const char* typed;
        int maxLength;
        bool accepted;
        const char* result;
    };
    const Case cases[] = {
        {"Zone A", 10, true, "Zone A"},   {"-left", 10, true, "-left"}, {"a-b", 10, false, ""},
        {"a(b", 10, false, ""},           {"a)b", 10, false, ""},       {"a.b", 10, false, ""},
        {"", 10, false, ""},              {"abcdef.gh", 6, true, "abcdef"}, // cut before the checks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string t = c.typed;
        EXPECT_EQ(CQVXCustomEditTextGridItem::CheckText(t, c.maxLength), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(t, c.result);
        }
    }
}

// ---- items in a grid --------------------------------------------------------------------------

class CustomItemsTest : public ::testing::Test {
protected:
    CustomItemsTest() : fx(owner) { cat = fx.grid.AddCategory("Items"); }

    template <class T>
    T* Add(UINT number, std::unique_ptr<T> item)
    {
        T* raw = cat->AddChildItem(std::move(item));
        raw->SetID(MakePackedId16x16(4, number));
        return raw;
    }
    // Paints the rows at once (the items lay themselves out while painting).
    void Paint()
    {
        QApplication::processEvents();
        fx.grid.RedrawNow();
    }
    QImage Grab() { return fx.grid.GetGridWindow()->grab().toImage(); }

    GridOwner owner;
    GridFixture fx;
    ui::CPropertyGridItemCategory* cat;
};

TEST_F(CustomItemsTest, Check_box_toggles_by_click_double_click_and_space)
{
    auto* box = Add(1, std::make_unique<CQVXCustomCheckBoxItem>("Show"));
    Paint();
    QRect v = box->GetValueRect();
    ui::CPropertyGridItem* plain = box;
    EXPECT_EQ(plain->GetFlags(), 0u); // no edit box, no buttons

    // The plain check box shows no value text.
    QImage img(v.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        EXPECT_TRUE(box->OnDrawItemValue(p, QRect(QPoint(0, 0), v.size())));
    }

    owner.notes.clear();
    fx.grid.LButtonDown(QPoint(v.left() + 5, v.center().y())); // on the box
    EXPECT_TRUE(box->GetCheck());
    fx.grid.LButtonDown(QPoint(v.left() + 40, v.center().y())); // beside it: selects only
    EXPECT_TRUE(box->GetCheck());
    fx.grid.DoubleClick(QPoint(v.left() + 40, v.center().y()));
    EXPECT_FALSE(box->GetCheck());
    ASSERT_EQ(owner.Of(ui::PGN_VALUE_CHANGED).size(), 2u);

    owner.notes.clear();
    fx.grid.PressKey(Qt::Key_Space);
    EXPECT_TRUE(box->GetCheck());
    ASSERT_EQ(owner.Of(ui::PGN_VALUE_CHANGED).size(), 1u); // once
    EXPECT_EQ(owner.Of(ui::PGN_VALUE_CHANGED)[0].id, MakePackedId16x16(4, 1));

    // checkEnabled false: drawn disabled, still toggles while not read-only.
    box->SetCheckEnabled(false);
    fx.grid.PressKey(Qt::Key_Space);
    EXPECT_FALSE(box->GetCheck());
    fx.grid.LButtonDown(QPoint(v.left() + 5, v.center().y()));
    EXPECT_TRUE(box->GetCheck());

    // Read-only: nothing toggles.
    box->Enable(false);
    fx.grid.PressKey(Qt::Key_Space);
    fx.grid.LButtonDown(QPoint(v.left() + 5, v.center().y()));
    fx.grid.DoubleClick(QPoint(v.left() + 5, v.center().y()));
    EXPECT_TRUE(box->GetCheck());

    // SetCheck from the pane notifies as well.
    owner.notes.clear();
    box->SetCheck(false);
    EXPECT_EQ(owner.Of(ui::PGN_VALUE_CHANGED).size(), 1u);
}

TEST_F(CustomItemsTest, Colour_item_clicks_on_swatch_and_box)
{
    auto* item = Add(2, std::make_unique<CQVXCustomColorCheckBoxItem>("LED 1"));
    item->SetColor(255, 0, 0);
    Paint();
    QRect v = item->GetValueRect();
    QRect s = item->GetSwatchRect();
    EXPECT_EQ(s.left(), v.left() + 17);
    EXPECT_EQ(s.top(), v.top() + 2);
    EXPECT_EQ(s.width(), 50);
    EXPECT_EQ(Grab().pixelColor(s.center()), QColor(255, 0, 0));

    owner.notes.clear();
    fx.grid.LButtonDown(s.center());
    EXPECT_TRUE(item->IsColorClicked());
    EXPECT_FALSE(item->GetCheck()); // no toggle
    EXPECT_EQ(owner.Of(ui::PGN_VALUE_CHANGED).size(), 1u);

    fx.grid.LButtonDown(QPoint(v.left() + 5, v.center().y())); // on the box
    EXPECT_TRUE(item->GetCheck());
    EXPECT_FALSE(item->IsColorClicked());
    EXPECT_EQ(owner.Of(ui::PGN_VALUE_CHANGED).size(), 2u);

    // checkEnabled false, colour enabled: a click beside the swatch does nothing.
    item->SetCheckEnabled(false);
    owner.notes.clear();
    fx.grid.LButtonDown(QPoint(v.left() + 5, v.center().y()));
    fx.grid.LButtonDown(QPoint(s.right() + 10, v.center().y()));
    fx.grid.DoubleClick(QPoint(v.left() + 5, v.center().y()));
    EXPECT_TRUE(item->GetCheck());
    EXPECT_TRUE(owner.Of(ui::PGN_VALUE_CHANGED).empty());
    fx.grid.LButtonDown(s.center()); // the swatch still answers
    EXPECT_TRUE(item->IsColorClicked());

    // The owner resets the flag; SetCheck clears it too.
    item->SetColorClicked(false);
    EXPECT_FALSE(item->IsColorClicked());

    // Read-only: grey swatch, and no click is handled.
    item->Enable(false);
    Paint();
    EXPECT_EQ(Grab().pixelColor(item->GetSwatchRect().center()), QColor(202, 200, 187));
    owner.notes.clear();
    fx.grid.LButtonDown(item->GetSwatchRect().center());
    EXPECT_TRUE(owner.Of(ui::PGN_VALUE_CHANGED).empty());
}

TEST_F(CustomItemsTest, Swatch_is_limited_by_a_narrow_value_cell)
{
    auto* item = Add(3, std::make_unique<CQVXCustomColorCheckBoxItem>("Narrow"));
    item->ShowCheckBox(false);
    fx.grid.GetTree()->header()->resizeSection(0, 500 - 40);
    Paint();
    QRect v = item->GetValueRect();
    QRect s = item->GetSwatchRect();
    ASSERT_LT(v.width(), 2 + 50 + 3);
    EXPECT_EQ(s.left(), v.left() + 2);
    EXPECT_EQ(s.left() + s.width(), v.left() + v.width() - 3);
    // Indent without a check box moves the swatch 22 pixels right.
    item->SetIndent(true);
    fx.grid.GetTree()->header()->resizeSection(0, 150);
    Paint();
    EXPECT_EQ(item->GetSwatchRect().left(), item->GetValueRect().left() + 22);
}

TEST_F(CustomItemsTest, Send_button_latches_and_reports)
{
    auto* item = Add(4, std::make_unique<CQVXCustomColorCheckBoxButtonItem>("Marker 1"));
    item->SetColor(0, 0, 255);
    item->SetSendButton(true);
    item->SetSendTooltip("Send coordinates"); // before the button exists
    item->SetSendActive(true);
    EXPECT_FALSE(item->IsSendActive()); // no window yet
    Paint();
    ASSERT_TRUE(item->GetSendButton().HasWindow());
    QRect s = item->GetSwatchRect();
    EXPECT_EQ(item->GetSendRect(), QRect(s.left() + s.width() + 5, s.top(), 17, s.height()));
    item->ShowSendButton(true);
    Paint();
    QToolButton* b = item->GetSendButton().GetWindow();
    ASSERT_TRUE(b->isVisible());
    EXPECT_EQ(b->toolTip().toStdString(), "Send coordinates");
    EXPECT_TRUE(item->IsSendActive());
    EXPECT_TRUE(b->isChecked());

    owner.notes.clear();
    ASSERT_TRUE(item->GetSendButton().Click());
    EXPECT_FALSE(item->IsSendActive());
    EXPECT_TRUE(item->IsSendClicked());
    EXPECT_FALSE(item->IsColorClicked());
    ASSERT_EQ(owner.Of(ui::PGN_VALUE_CHANGED).size(), 1u);
    EXPECT_EQ(owner.Of(ui::PGN_VALUE_CHANGED)[0].id, MakePackedId16x16(4, 4));
    item->GetSendButton().Click();
    EXPECT_TRUE(item->IsSendActive());

    // A swatch click clears sendClicked.
    fx.grid.LButtonDown(item->GetSwatchRect().center());
    EXPECT_TRUE(item->IsColorClicked());
    EXPECT_FALSE(item->IsSendClicked());

    // Disabled: the button is disabled, the swatch keeps its colour.
    item->Enable(false);
    Paint();
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(Grab().pixelColor(item->GetSwatchRect().center()), QColor(0, 0, 255));

    // Hidden with the send button off; destroyed and made again at the next paint.
    item->ShowSendButton(false);
    Paint();
    EXPECT_FALSE(b->isVisible());
    item->DestroySendButton();
    EXPECT_FALSE(item->GetSendButton().HasWindow());
    EXPECT_FALSE(item->IsSendActive());
    Paint();
    EXPECT_TRUE(item->GetSendButton().HasWindow());
}

TEST_F(CustomItemsTest, Three_buttons_layout_and_clicks)
{
    auto* item = Add(5, std::make_unique<CQVXCustom3ButtonBoxItem>("Zones"));
    item->SetIconSize(20, 11);
    item->SetButtonIcon(1, 190);
    item->SetButtonTooltip(2, "Delete");
    EXPECT_EQ(item->GetClickedButton(), -1);
    Paint();
    QRect v = item->GetValueRect();
    int right = v.left() + v.width();
    for (int i = 1; i <= 3; ++i) {
        QToolButton* b = item->GetButton(i)->GetWindow();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->width(), 19);
        EXPECT_EQ(b->x(), right - 23 * 3 + 4 + (i - 1) * 23);
    }
    EXPECT_EQ(item->GetButton(2)->GetWindow()->toolTip().toStdString(), "Delete");

    owner.notes.clear();
    ASSERT_TRUE(item->GetButton(2)->Click());
    EXPECT_EQ(item->GetClickedButton(), 2);
    ASSERT_EQ(owner.Of(ui::PGN_VALUE_CHANGED).size(), 1u);
    EXPECT_EQ(owner.Of(ui::PGN_VALUE_CHANGED)[0].id, MakePackedId16x16(4, 5));

    item->EnableButton(3, false);
    EXPECT_FALSE(item->GetButton(3)->GetWindow()->isEnabled());
    EXPECT_FALSE(item->GetButton(3)->Click());
    item->Enable(false);
    EXPECT_TRUE(item->GetReadOnly());
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(item->GetButton(i)->GetWindow()->isEnabled());
    item->Enable(true);
    EXPECT_TRUE(item->GetButton(3)->GetWindow()->isEnabled());

    // Two buttons: exactly two shown.
    item->SetButtonCount(2);
    Paint();
    EXPECT_TRUE(item->GetButton(1)->GetWindow()->isVisible());
    EXPECT_TRUE(item->GetButton(2)->GetWindow()->isVisible());
    EXPECT_FALSE(item->GetButton(3)->GetWindow()->isVisible());

    // Collapsing the category hides the buttons and drops their tooltips.
    cat->Collapse();
    EXPECT_FALSE(item->GetButton(1)->GetWindow()->isVisible());
    EXPECT_FALSE(item->GetButton(2)->HasTooltip());
}

TEST_F(CustomItemsTest, One_wide_button_stands_one_and_a_half_widths_from_the_right)
{
    auto* item = Add(6, std::make_unique<CQVXCustom3ButtonBoxItem>("Run"));
    item->SetButtonCount(1);
    item->wideButtons = true;
    item->SetButtonText(1, "Start");
    Paint();
    QRect v = item->GetValueRect();
    QToolButton* b = item->GetButton(1)->GetWindow();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x(), v.left() + v.width() - 78);
    EXPECT_EQ(b->width(), 52);
    EXPECT_EQ(b->text().toStdString(), "Start");
    EXPECT_FALSE(item->GetButton(2)->HasWindow());
}

// In a value cell too narrow for both, a one-button row's state text ("Started") is cut to the
// room left of its "Start" button instead of running under it: the grid's own painting (the
// button left out) has no text between that room and the cell's right edge.
TEST_F(CustomItemsTest, A_button_rows_state_text_stops_short_of_its_button)
{
    auto* item = Add(7, std::make_unique<CQVXCustom3ButtonBoxItem>("Start/Stop"));
    item->SetButtonCount(1);
    item->SetButtonText(1, "Start");
    item->SetValue("Started");
    QWidget* view = fx.grid.GetGridWindow();
    const int textWidth = view->fontMetrics().horizontalAdvance("Started");
    // The grid made narrower until the text does not fit beside the button.
    for (int width = 500; width > 150; width -= 10) {
        fx.grid.GetWidget()->setGeometry(0, 0, width, 420);
        Paint();
        if (item->ValueTextRect(item->GetValueRect()).width() < textWidth)
            break;
    }
    const QRect v = item->GetValueRect();
    const QRect room = item->ValueTextRect(v);
    QToolButton* b = item->GetButton(1)->GetWindow();
    ASSERT_NE(b, nullptr);
    ASSERT_LT(room.width(), textWidth) << "the value cell stays " << v.width() << " px wide";
    EXPECT_EQ(room.left(), v.left());
    EXPECT_LT(room.right(), b->x());

    QImage painted(view->size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    view->render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    int dark = 0, inRoom = 0;
    for (int y = v.top() + 2; y < v.bottom() - 1; ++y)
        for (int x = v.left(); x <= v.right(); ++x)
            if (qGray(painted.pixel(x, y)) < 100)
                ++(x <= room.right() ? inRoom : dark);
    EXPECT_GT(inRoom, 0) << "no state text drawn";
    EXPECT_EQ(dark, 0) << "text pixels right of the text's room, under or beside the button";
}

TEST_F(CustomItemsTest, Validated_edits_in_the_grid)
{
    auto* f = Add(7, std::make_unique<CQVXCustomEditFloatGridItem>("Threshold", 0, 100, 6, 1));
    auto* t = Add(8, std::make_unique<CQVXCustomEditTextGridItem>("Name", 10));
    auto* e = Add(9, std::make_unique<CQVXCustomEnumItem>("Mode", 1));
    e->GetConstraints()->AddConstraint("None", 1);
    e->GetConstraints()->AddConstraint("Close Contour", 2);
    Paint();

    ASSERT_TRUE(fx.grid.TypeText(f, "1.25"));
    EXPECT_EQ(f->GetValueText(), "1.3");
    owner.notes.clear();
    ASSERT_TRUE(fx.grid.TypeText(f, "1-2"));
    EXPECT_EQ(f->GetValueText(), "1.3"); // refused: unchanged, owner not told
    EXPECT_TRUE(owner.Of(ui::PGN_VALUE_CHANGED).empty());

    ASSERT_TRUE(fx.grid.TypeText(t, "-zone"));
    EXPECT_EQ(t->GetValueText(), "-zone");
    ASSERT_TRUE(fx.grid.TypeText(t, "zone(1)"));
    EXPECT_EQ(t->GetValueText(), "-zone");

    ASSERT_TRUE(fx.grid.ChooseConstraint(e, "Close Contour"));
    EXPECT_EQ(e->GetEnum(), 2);
    EXPECT_EQ(owner.Of(ui::PGN_VALUE_CHANGED).back().id, MakePackedId16x16(4, 9));
    e->Enable(false);
    EXPECT_FALSE(fx.grid.ChooseConstraint(e, "None"));
    f->Enable(false);
    EXPECT_FALSE(fx.grid.TypeText(f, "5"));
}

} // namespace
