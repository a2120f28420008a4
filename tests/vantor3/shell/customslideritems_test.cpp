// The trackbar rows: value and position mappings, the shutter limit, the logarithmic zero,
// the double notification of a move, the arrow keys and the trackbar's life with selection.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/ui/prompts.h"
#include "platform/ui/propgrid_owner.h"
#include "vantor3/core/packedid.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using norv::test::GridFixture;
using norv::test::GridOwner;
using namespace shell;

class SliderItemsTest : public ::testing::Test {
protected:
    SliderItemsTest() : fx(owner) { cat = fx.grid.AddCategory("Tracking"); }

    template <class T>
    T* Add(UINT id, std::unique_ptr<T> item)
    {
        T* raw = cat->AddChildItem(std::move(item));
        raw->SetID(id);
        QApplication::processEvents();
        return raw;
    }
    size_t Changes() const { return owner.Of(ui::PGN_VALUE_CHANGED).size(); }

    GridOwner owner;
    GridFixture fx;
    ui::CPropertyGridItemCategory* cat;
};

TEST_F(SliderItemsTest, Linear_slider_maps_positions_proportionally_and_notifies_twice_per_move)
{
    // A radius of 10 to 200 pixels on positions 10 to 200.
    auto* s = Add(MakePackedId16x16(2, 807), std::make_unique<CQVXCustomSliderItem>("Radius", 10, 200, false));
    s->SetRange(10, 200);
    s->SetValue(50);
    EXPECT_EQ(s->GetValueText(), "50");
    EXPECT_EQ(s->GetSlider(), nullptr); // only while selected

    s->Select();
    ASSERT_NE(s->GetSlider(), nullptr);
    // position = rangeSpan / span x value = 190 / 190 x 50
    EXPECT_EQ(s->GetSlider()->value(), 50);
    owner.notes.clear();
    ASSERT_TRUE(s->MoveTrackbar(120));
    EXPECT_DOUBLE_EQ(s->GetValue(), 120.0);
    EXPECT_EQ(Changes(), 2u); // the value setter, then the trackbar
    for (const auto& n : owner.Of(ui::PGN_VALUE_CHANGED)) {
        EXPECT_EQ(n.id, MakePackedId16x16(2, 807));
        EXPECT_EQ(n.value, "120");
    }
    s->SetOptionFlag(false);
    s->SetValue(12.25f);
    EXPECT_EQ(s->GetValueText(), "12.2"); // one decimal ("%.1f" of 12.25 rounds to even)

    // Deselected, the trackbar goes; the value stays.
    cat->Select();
    EXPECT_EQ(s->GetSlider(), nullptr);
    EXPECT_FLOAT_EQ(s->GetStoredValue(), 12.25f);
}

TEST_F(SliderItemsTest, Typed_numbers_are_taken_within_the_range_and_anything_else_is_refused)
{
    auto enter = [](QLineEdit* e) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(e, &key);
    };
    ui::ScriptedPrompts prompts{"NorvPhoto"};
    fx.grid.SetPrompts(&prompts);
    auto* s = Add(MakePackedId16x16(2, 804), std::make_unique<CQVXCustomSliderItem>("Threshold", 0, 255, false));
    s->SetRange(0, 255);
    s->SetValue(100);
    s->Select();
    QLineEdit* edit = s->GetNumberEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "100");
    const struct {
        const char* typed;
        bool taken;
        const char* shown;
    } cases[] = {
        {"150", true, "150"}, {" 42 ", true, "42"}, {"77.9", true, "77"}, {"300", true, "255"},
        {"-5", true, "0"},    {"abc", false, "0"},  {"12x", false, "0"},  {"", false, "0"},
    };
    for (const auto& c : cases) {
        owner.notes.clear();
        const std::size_t boxes = prompts.messageBoxes.size();
        edit->setText(QString::fromUtf8(c.typed));
        enter(edit);
        EXPECT_EQ(s->GetValueText(), c.shown) << c.typed;
        EXPECT_EQ(Changes(), c.taken ? 1u : 0u) << c.typed;
        EXPECT_EQ(s->GetSlider()->value(), std::stoi(c.shown)) << c.typed;
        ASSERT_EQ(prompts.messageBoxes.size(), boxes + (c.taken ? 0 : 1)) << c.typed;
        EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed << ": the field shows the value the row holds";
        if (!c.taken) {
            EXPECT_NE(prompts.messageBoxes.back().text.find("is not a number"), std::string::npos);
        }
    }
    // The typed value is what the owner reads, as after a trackbar move.
    edit->setText("200");
    enter(edit);
    EXPECT_DOUBLE_EQ(s->GetValue(), 200.0);
    // A trackbar move shows in the field.
    ASSERT_TRUE(s->MoveTrackbar(120));
    EXPECT_EQ(edit->text(), "120");
    // The point-radius row shows a radius, not its value: it takes no typed numbers.
    auto* radius = Add(CQVXCustomSliderItem::kPointRadiusId, std::make_unique<CQVXCustomSliderItem>("Radius", 1, 20, false));
    radius->Select();
    EXPECT_EQ(radius->GetNumberEdit(), nullptr);
}

TEST_F(SliderItemsTest, Up_arrow_increases_the_value)
{
    auto* s = Add(MakePackedId16x16(2, 808), std::make_unique<CQVXCustomSliderItem>("Size", 0, 1000, false));
    s->SetValue(500);
    s->Select();
    ASSERT_NE(s->GetSlider(), nullptr);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(s->GetSlider(), &up);
    s->GetSlider()->repaint();
    EXPECT_DOUBLE_EQ(s->GetValue(), 501.0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(s->GetSlider(), &down);
    QApplication::sendEvent(s->GetSlider(), &down);
    s->GetSlider()->repaint();
    EXPECT_DOUBLE_EQ(s->GetValue(), 499.0);
}

TEST_F(SliderItemsTest, Logarithmic_zero_reads_zero_at_the_minimum)
{
    auto* s = Add(MakePackedId16x16(2, 809), std::make_unique<CQVXCustomSliderItem>("Area", 1, 10000, true));
    EXPECT_FLOAT_EQ(s->GetLow(), 0.0f);
    EXPECT_NEAR(s->GetHigh(), std::log(10000.0f), 1e-5);
    s->SetValue(100);
    EXPECT_EQ(s->GetValueText(), "100");
    EXPECT_NEAR(s->GetValue(), 100.0, 1e-3);
    s->SetValue(0);
    EXPECT_EQ(s->GetValueText(), "0");
    EXPECT_EQ(s->GetValue(), 0.0);
    s->Select();
    ASSERT_NE(s->GetSlider(), nullptr);
    EXPECT_EQ(s->GetSlider()->value(), 0);
    // Moving to position 500 of 1000: half way on the logarithmic scale.
    s->MoveTrackbar(500);
    EXPECT_NEAR(s->GetValue(), 100.0, 0.01);
}

TEST_F(SliderItemsTest, Point_radius_item_reads_its_geometric_step)
{
    auto* s = Add(CQVXCustomSliderItem::kPointRadiusId, std::make_unique<CQVXCustomSliderItem>("Point Size", 1, 20, false));
    struct Case {
        float step;
        const char* text;
    };
    for (const Case& c : {Case{1, "1"}, Case{20, "100"}, Case{10, "9"}, Case{2, "1"}, Case{15, "30"}, Case{11, "11"}, Case{5, "3"}}) {
        s->SetValue(c.step);
        EXPECT_EQ(s->GetValueText(), c.text) << c.step;
    }
}

TEST_F(SliderItemsTest, Read_only_row_gets_its_trackbar_when_enabled_while_selected)
{
    auto* s = Add(MakePackedId16x16(2, 810), std::make_unique<CQVXCustomSliderItem>("Speed", 0, 100, false));
    s->Enable(false);
    s->Select();
    EXPECT_EQ(s->GetSlider(), nullptr);
    s->Enable(true);
    EXPECT_NE(s->GetSlider(), nullptr);
}

TEST_F(SliderItemsTest, Narrow_value_cell_leaves_the_row_without_trackbar)
{
    auto* s = Add(MakePackedId16x16(2, 811), std::make_unique<CQVXCustomSliderItem>("Narrow", 0, 100, false));
    fx.grid.GetTree()->header()->resizeSection(0, 480);
    QApplication::processEvents();
    s->Select();
    EXPECT_EQ(s->GetSlider(), nullptr);
}

TEST_F(SliderItemsTest, Shutter_limit_reaches_the_exact_maximum)
{
    auto* s = Add(MakePackedId16x16(1, 520), std::make_unique<CQVXCustomShutterSliderItem>("Shutter", 1));
    EXPECT_FLOAT_EQ(s->GetTableEntry(0), 0.031f);
    EXPECT_FLOAT_EQ(CQVXCustomShutterSliderItem("k0", 0).GetTableEntry(0), 0.032f);
    s->SetMaxShutter(33.3f);
    EXPECT_EQ(s->GetMaxPos(), 12); // the index of the entry 50
    EXPECT_FLOAT_EQ(s->GetTableEntry(12), 50.0f);

    s->SetValue(10);
    s->Select();
    ASSERT_NE(s->GetSlider(), nullptr);
    EXPECT_EQ(s->GetSlider()->maximum(), 12);
    s->MoveTrackbar(12);
    EXPECT_FLOAT_EQ(s->GetValue(), 33.3f);
    EXPECT_EQ(s->GetValueText(), "33");
    s->MoveTrackbar(11);
    EXPECT_FLOAT_EQ(s->GetValue(), 30.0f);
    EXPECT_EQ(s->GetValueText(), "30");

    // Texts by size.
    s->SetValue(0.031f);
    EXPECT_EQ(s->GetValueText(), "0.031");
    s->SetValue(0.5f);
    EXPECT_EQ(s->GetValueText(), "0.5");
}

// The table rows take typed numbers as the other rows do: a number within the row's range (the
// shutter's up to the camera's longest time) is taken as typed, even between two entries, and
// the thumb goes to its place; anything else is refused with a message naming the range in the
// row's own decimals, and the row keeps its value.
TEST_F(SliderItemsTest, Table_rows_take_typed_numbers_within_their_range)
{
    ui::ScriptedPrompts prompts{"NorvPhoto"};
    fx.grid.SetPrompts(&prompts);
    auto* shutter = Add(MakePackedId16x16(1, 521), std::make_unique<CQVXCustomShutterSliderItem>("Shutter (ms)", 1));
    shutter->SetMaxShutter(33.3f);
    shutter->SetValue(10);
    auto* tolerance = Add(MakePackedId16x16(3, 831), std::make_unique<CQVXCustomFloatValueSliderItem>("Pairwise Tolerance"));
    tolerance->SetValue(0.3f);
    const struct {
        CQVXSliderRowItem* row;
        const char* typed;
        bool taken;
        const char* shown;
        float value;
        int position;
    } cases[] = {
        {shutter, "20", true, "20", 20.0f, 10},
        {shutter, "7.5", true, "8", 7.5f, 9},        // between 5 and 10: the upper neighbour
        {shutter, "0.2", true, "0.2", 0.2f, 2},
        {shutter, "0.001", true, "0.031", 0.031f, 0}, // below the range: its low end
        {shutter, "100", true, "33", 33.3f, 12},      // above the camera's longest time: that time
        {shutter, "fast", false, "33", 33.3f, 12},
        {tolerance, "0.25", true, "0.25", 0.25f, 7},
        {tolerance, "5", true, "1.00", 1.0f, 14},
        {tolerance, "0", true, "0.05", 0.05f, 0},
        {tolerance, "0,5", false, "0.05", 0.05f, 0},
    };
    for (const auto& c : cases) {
        c.row->Select();
        QLineEdit* edit = c.row->GetNumberEdit();
        ASSERT_NE(edit, nullptr) << c.row->GetCaption();
        owner.notes.clear();
        const std::size_t boxes = prompts.messageBoxes.size();
        edit->setText(QString::fromUtf8(c.typed));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &key);
        const float value = c.row == shutter ? shutter->GetValue() : tolerance->GetValue();
        EXPECT_FLOAT_EQ(value, c.value) << c.typed;
        EXPECT_EQ(c.row->GetValueText(), c.shown) << c.typed;
        EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(c.row->GetSlider()->value(), c.position) << c.typed;
        EXPECT_EQ(Changes(), c.taken ? 1u : 0u) << c.typed;
        ASSERT_EQ(prompts.messageBoxes.size(), boxes + (c.taken ? 0 : 1)) << c.typed;
    }
    ASSERT_EQ(prompts.messageBoxes.size(), 2u);
    EXPECT_EQ(prompts.messageBoxes[0].text,
              "\"fast\" is not a number. Type a number from 0.031 to 33 for \"Shutter (ms)\".");
    EXPECT_EQ(prompts.messageBoxes[1].text,
              "\"0,5\" is not a number. Type a number from 0.05 to 1.00 for \"Pairwise Tolerance\".");
    // A trackbar move shows in the field again.
    ASSERT_TRUE(tolerance->MoveTrackbar(9));
    EXPECT_EQ(tolerance->GetNumberEdit()->text(), "0.50");
}

TEST(SliderTables, Table_position_of_values_entry_not_one_step_too_high)
{
    CQVXCustomShutterSliderItem s("Shutter", 1);
    float table[CQVXCustomShutterSliderItem::kCount];
    for (int i = 0; i < CQVXCustomShutterSliderItem::kCount; ++i)
        table[i] = s.GetTableEntry(i);
    struct Case {
        float value;
        int maxPos;
        int position;
    };
    const Case cases[] = {
        {7.0f, 22, 9},        // between 5 and 10: the upper neighbour
        {0.031f, 22, 0},      // the first entry
        {20000.0f, 22, 22},   // the highest entry
        {50.000005f, 12, 22}, // within 0.00001 of the highest reachable entry: the top
        {33.3f, 12, 12},      // between 30 and 50
        {25000.0f, 22, 0},    // above the table: none found
        {30.0f, 22, 11},      // on an entry: that entry
        {0.5f, 12, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TablePosition(table, CQVXCustomShutterSliderItem::kCount, c.maxPos, c.value), c.position) << c.value;
}

TEST_F(SliderItemsTest, Float_value_item_steps_one_to_one_over_its_table)
{
    auto* s = Add(MakePackedId16x16(3, 830), std::make_unique<CQVXCustomFloatValueSliderItem>("Tolerance"));
    s->SetValue(0.05f);
    EXPECT_EQ(s->GetValueText(), "0.05");
    s->Select();
    ASSERT_NE(s->GetSlider(), nullptr);
    EXPECT_EQ(s->GetSlider()->maximum(), 14);
    for (int p = 0; p < CQVXCustomFloatValueSliderItem::kCount; ++p) {
        s->MoveTrackbar(p);
        EXPECT_FLOAT_EQ(s->GetValue(), CQVXCustomFloatValueSliderItem::kTable[p]) << p;
    }
    EXPECT_EQ(s->GetValueText(), "1.00");
    s->SetValue(0.3f);
    cat->Select();
    s->Select();
    EXPECT_EQ(s->GetSlider()->value(), 7);
}

TEST_F(SliderItemsTest, Owner_closing_the_row_on_the_first_notice_is_safe)
{
    auto* s = Add(MakePackedId16x16(2, 812), std::make_unique<CQVXCustomSliderItem>("Gone", 0, 1000, false));
    s->Select();
    ASSERT_NE(s->GetSlider(), nullptr);
    owner.onNote = [this](const GridOwner::Note& n) {
        if (n.code == ui::PGN_VALUE_CHANGED)
            fx.grid.ResetContent();
    };
    s->MoveTrackbar(300);
    QApplication::processEvents();
    EXPECT_EQ(fx.grid.GetCategoryCount(), 0);
    EXPECT_EQ(Changes(), 1u);
}

} // namespace
