// The property grid: every item kind edited through the real in-place widgets, the
// notifications with code, id and value, read-only and hidden rows, find, expand, select and
// the update context.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/ui/prompts.h"
#include "platform/ui/propgrid.h"
#include "platform/ui/propgriditems.h"
#include "platform/ui/propgrid_owner.h"
#include "vantor3/core/packedid.h"

namespace {

using norv::test::GridFixture;
using norv::test::GridOwner;
using namespace ui;

// Ids packed as the panes pack them (group in the high half, number in the low half).
constexpr UINT kText = MakePackedId16x16(2, 801);
constexpr UINT kNumber = MakePackedId16x16(2, 802);
constexpr UINT kDouble = MakePackedId16x16(2, 803);
constexpr UINT kBool = MakePackedId16x16(2, 804);
constexpr UINT kEnum = MakePackedId16x16(2, 805);
constexpr UINT kColor = MakePackedId16x16(3, 806);
constexpr UINT kDots = MakePackedId16x16(3, 807);
constexpr UINT kButtons = MakePackedId16x16(3, 808);
constexpr UINT kSlider = MakePackedId16x16(3, 809);
constexpr UINT kReadOnly = MakePackedId16x16(3, 810);
constexpr UINT kHidden = MakePackedId16x16(3, 811);

template <class T>
T* Add(CPropertyGridItem* parent, UINT id, std::unique_ptr<T> item)
{
    T* raw = parent->AddChildItem(std::move(item));
    raw->SetID(id);
    return raw;
}

class PropertyGridTest : public ::testing::Test {
protected:
    PropertyGridTest() : fx(owner)
    {
        fx.grid.SetPrompts(&prompts);
        auto* a = fx.grid.AddCategory("Values");
        a->SetID(1);
        text = Add(a, kText, std::make_unique<CPropertyGridItem>("Name", "first"));
        number = Add(a, kNumber, std::make_unique<CPropertyGridItemNumber>("Count", 5));
        dbl = Add(a, kDouble, std::make_unique<CPropertyGridItemDouble>("Gain", 1.5, 2));
        boolean = Add(a, kBool, std::make_unique<CPropertyGridItemBool>("On", false));
        enumItem = Add(a, kEnum, std::make_unique<CPropertyGridItemEnum>("Mode", 1));
        enumItem->GetConstraints()->AddConstraint("One", 1);
        enumItem->GetConstraints()->AddConstraint("Two", 2);
        auto* b = fx.grid.AddCategory("Tools");
        b->SetID(2);
        color = Add(b, kColor, std::make_unique<CPropertyGridItemColor>("Colour", RGB(10, 20, 30)));
        dots = Add(b, kDots, std::make_unique<CPropertyGridItem>("File", "a.txt"));
        dots->SetFlags(PGF_HAS_EDIT | PGF_HAS_EXPAND_BUTTON);
        buttons = Add(b, kButtons, std::make_unique<CPropertyGridItem>("Actions"));
        buttons->SetFlags(0);
        buttons->AddInplaceButton(501, "Go");
        buttons->AddInplaceButton(502, "Stop");
        slider = Add(b, kSlider, std::make_unique<CPropertyGridItemSlider>("Level", 3, 0, 10));
        readOnly = Add(b, kReadOnly, std::make_unique<CPropertyGridItem>("Locked", "fixed"));
        readOnly->SetReadOnly(true);
        hidden = Add(b, kHidden, std::make_unique<CPropertyGridItem>("Secret", "x"));
        hidden->SetHidden(true);
        QApplication::processEvents();
    }

    GridOwner owner;
    GridFixture fx;
    ScriptedPrompts prompts{"NorvPhoto"};
    CPropertyGridItem* text;
    CPropertyGridItemNumber* number;
    CPropertyGridItemDouble* dbl;
    CPropertyGridItemBool* boolean;
    CPropertyGridItemEnum* enumItem;
    CPropertyGridItemColor* color;
    CPropertyGridItem* dots;
    CPropertyGridItem* buttons;
    CPropertyGridItemSlider* slider;
    CPropertyGridItem* readOnly;
    CPropertyGridItem* hidden;
};

TEST_F(PropertyGridTest, Typed_values_notify_the_owner_with_code_id_and_value)
{
    struct Case {
        CPropertyGridItem* item;
        std::string typed;
        bool notifies;
        std::string value; // value text afterwards
    };
    const Case cases[] = {
        {text, "second", true, "second"},
        {number, "42", true, "42"},
        {number, "4x2", false, "42"},     // not a number: refused, value kept
        {dbl, "2.345", true, "2.35"},     // rewritten with the item's decimals
        {dbl, "abc", false, "2.35"},
        {color, "1; 2; 3", true, "1; 2; 3"},
        {color, "1; 2; 300", false, "1; 2; 3"},
        {dots, "b.txt", true, "b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->GetCaption() + " <- " + c.typed);
        owner.notes.clear();
        ASSERT_TRUE(fx.grid.TypeText(c.item, c.typed));
        auto changed = owner.Of(PGN_VALUE_CHANGED);
        if (c.notifies) {
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_EQ(changed[0].id, c.item->GetID());
            EXPECT_EQ(changed[0].item, c.item);
            EXPECT_EQ(changed[0].value, c.value);
        } else {
            EXPECT_TRUE(changed.empty());
        }
        EXPECT_EQ(c.item->GetValue(), c.value);
    }
    EXPECT_EQ(number->GetNumber(), 42);
    EXPECT_DOUBLE_EQ(dbl->GetDouble(), 2.35); // the value is what the text shows
    EXPECT_EQ(color->GetColor(), RGB(1, 2, 3));
}

TEST_F(PropertyGridTest, Typing_sends_edit_changed_for_the_edit_of_the_item)
{
    ASSERT_TRUE(fx.grid.TypeText(text, "abc"));
    auto edits = owner.Of(PGN_EDIT_CHANGED);
    ASSERT_EQ(edits.size(), 4u); // clearing the old text, then one per character
    EXPECT_EQ(edits.back().id, kText);
}

TEST_F(PropertyGridTest, Choosing_from_the_drop_down_notifies_and_sets_the_data_value)
{
    EXPECT_EQ(enumItem->GetValue(), "One"); // the initial number got its text when its entry came
    ASSERT_TRUE(fx.grid.ChooseConstraint(enumItem, "Two"));
    auto changed = owner.Of(PGN_VALUE_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].id, kEnum);
    EXPECT_EQ(changed[0].value, "Two");
    EXPECT_EQ(enumItem->GetEnum(), 2);

    ASSERT_TRUE(fx.grid.ChooseConstraint(boolean, "True"));
    EXPECT_TRUE(boolean->GetBool());
    EXPECT_EQ(owner.Of(PGN_VALUE_CHANGED).back().id, kBool);
    EXPECT_FALSE(fx.grid.ChooseConstraint(boolean, "Maybe"));
}

TEST_F(PropertyGridTest, Buttons_and_trackbar_notify)
{
    // "..." of a colour asks the colour dialog; the answer is the new value.
    prompts.AnswerColor(RGB(255, 0, 128));
    ASSERT_TRUE(fx.grid.ClickExpandButton(color));
    ASSERT_EQ(prompts.colorDialogs.size(), 1u);
    EXPECT_EQ(prompts.colorDialogs[0].initial, RGB(10, 20, 30));
    EXPECT_EQ(owner.Of(PGN_VALUE_CHANGED).back().value, "255; 0; 128");
    // A cancelled dialog changes nothing.
    owner.notes.clear();
    ASSERT_TRUE(fx.grid.ClickExpandButton(color));
    EXPECT_TRUE(owner.Of(PGN_VALUE_CHANGED).empty());

    // "..." of a plain item and in-place buttons tell the owner.
    owner.notes.clear();
    ASSERT_TRUE(fx.grid.ClickExpandButton(dots));
    ASSERT_EQ(owner.Of(PGN_INPLACE_BUTTON_DOWN).size(), 1u);
    EXPECT_EQ(owner.Of(PGN_INPLACE_BUTTON_DOWN)[0].id, kDots);
    ASSERT_TRUE(fx.grid.ClickInplaceButton(buttons, 1));
    EXPECT_EQ(owner.Of(PGN_INPLACE_BUTTON_DOWN).back().id, kButtons);
    EXPECT_EQ(buttons->GetClickedInplaceButton(), 502u);

    // The trackbar appears while selected; moving it runs the value-changed path.
    owner.notes.clear();
    slider->Select();
    ASSERT_NE(slider->GetSlider(), nullptr);
    EXPECT_EQ(slider->GetSlider()->value(), 3);
    ASSERT_TRUE(slider->MoveTrackbar(7));
    ASSERT_EQ(owner.Of(PGN_VALUE_CHANGED).size(), 1u);
    EXPECT_EQ(owner.Of(PGN_VALUE_CHANGED)[0].value, "7");
    EXPECT_EQ(slider->GetPos(), 7);
    text->Select();
    EXPECT_EQ(slider->GetSlider(), nullptr);
}

TEST_F(PropertyGridTest, Read_only_and_hidden_items_refuse_edits)
{
    EXPECT_FALSE(fx.grid.TypeText(readOnly, "changed"));
    EXPECT_EQ(readOnly->GetValue(), "fixed");
    enumItem->SetReadOnly(true);
    EXPECT_FALSE(fx.grid.ChooseConstraint(enumItem, "Two"));
    color->SetReadOnly(true);
    EXPECT_FALSE(fx.grid.ClickExpandButton(color));
    EXPECT_FALSE(fx.grid.TypeText(hidden, "y"));
    EXPECT_TRUE(owner.Of(PGN_VALUE_CHANGED).empty());

    // Made editable while selected, the item gets its edit box at once.
    readOnly->Select();
    EXPECT_EQ(fx.grid.GetInplaceEdit(), nullptr);
    readOnly->SetReadOnly(false);
    EXPECT_NE(fx.grid.GetInplaceEdit(), nullptr);
    EXPECT_TRUE(fx.grid.TypeText(readOnly, "changed"));
    EXPECT_EQ(owner.Of(PGN_VALUE_CHANGED).back().id, kReadOnly);
}

TEST_F(PropertyGridTest, Find_select_expand_and_hide)
{
    EXPECT_EQ(fx.grid.FindItem(kEnum), enumItem);
    EXPECT_EQ(fx.grid.FindItem(kHidden), hidden); // hidden rows are still found
    EXPECT_EQ(fx.grid.FindItem(MakePackedId16x16(9, 9)), nullptr);
    EXPECT_EQ(fx.grid.FindItem("Colour"), color);

    EXPECT_TRUE(owner.Of(PGN_SELECTION_CHANGED).empty()); // showing the grid selects nothing
    number->Select();
    ASSERT_EQ(owner.Of(PGN_SELECTION_CHANGED).size(), 1u);
    EXPECT_EQ(owner.Of(PGN_SELECTION_CHANGED)[0].id, kNumber);
    EXPECT_TRUE(number->IsSelected());
    EXPECT_EQ(fx.grid.GetSelectedItem(), number);

    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_TRUE(hidden->GetValueRect().isEmpty());
    hidden->SetHidden(false);
    EXPECT_TRUE(hidden->IsVisible());
    EXPECT_FALSE(hidden->GetValueRect().isEmpty());

    // Collapsing a category hides its rows; hiding the selected row drops the selection.
    fx.grid.GetCategory(0)->Collapse();
    EXPECT_FALSE(text->IsVisible());
    fx.grid.GetCategory(0)->Expand();
    EXPECT_TRUE(text->IsVisible());
    number->SetHidden(true);
    EXPECT_EQ(fx.grid.GetSelectedItem(), nullptr);
}

// The help line under the rows names the selected row in bold and adds its description where
// it says more than the caption (a fiber's row repeats its caption: it showed the name twice);
// a caption is shown as text, not as markup.
TEST(PropertyGridHelp, The_help_line_names_the_row_once_and_adds_a_description_that_says_more)
{
    const struct {
        const char* caption;
        const char* description;
        const char* help;
    } cases[] = {
        {"Fiber F1", "Fiber F1", "<b>Fiber F1</b>"},
        {"Gain", "", "<b>Gain</b>"},
        {"Shutter (ms)", "Exposure time\nof each frame", "<b>Shutter (ms)</b><br>Exposure time<br>of each frame"},
        {"<i>Zone</i> & more", "a < b", "<b>&lt;i&gt;Zone&lt;/i&gt; &amp; more</b><br>a &lt; b"},
    };
    for (const auto& c : cases) {
        CPropertyGridItem item(c.caption, "value");
        item.SetDescription(c.description);
        EXPECT_EQ(CPropertyGrid::HelpText(&item).toStdString(), c.help) << c.caption;
    }
    EXPECT_TRUE(CPropertyGrid::HelpText(nullptr).isEmpty());
}

TEST_F(PropertyGridTest, Update_with_reset_keeps_expanded_state_and_selection)
{
    fx.grid.GetCategory(1)->Collapse();
    number->Select();
    CPropertyGridUpdateContext ctx;
    fx.grid.BeginUpdate(ctx, true);
    EXPECT_EQ(fx.grid.GetCategoryCount(), 0);
    EXPECT_EQ(fx.grid.FindItem(kNumber), nullptr);
    auto* a = fx.grid.AddCategory("Values");
    Add(a, kNumber, std::make_unique<CPropertyGridItemNumber>("Count", 9));
    auto* b = fx.grid.AddCategory("Tools");
    Add(b, kText, std::make_unique<CPropertyGridItem>("Name", "x"));
    fx.grid.EndUpdate(ctx);
    EXPECT_TRUE(fx.grid.GetCategory(0)->IsExpanded());
    EXPECT_FALSE(fx.grid.GetCategory(1)->IsExpanded());
    ASSERT_NE(fx.grid.GetSelectedItem(), nullptr);
    EXPECT_EQ(fx.grid.GetSelectedItem()->GetID(), kNumber);
}

TEST_F(PropertyGridTest, Owner_may_rebuild_the_grid_from_the_notification)
{
    owner.onNote = [this](const GridOwner::Note& n) {
        if (n.code == PGN_VALUE_CHANGED)
            fx.grid.ResetContent();
    };
    ASSERT_TRUE(fx.grid.TypeText(text, "gone"));
    EXPECT_EQ(fx.grid.GetCategoryCount(), 0);
    QApplication::processEvents();
    EXPECT_EQ(owner.Of(PGN_VALUE_CHANGED).size(), 1u);
}

TEST_F(PropertyGridTest, Removed_item_leaves_the_grid)
{
    dots->Select();
    dots->Remove();
    EXPECT_EQ(fx.grid.FindItem(kDots), nullptr);
    EXPECT_EQ(fx.grid.GetSelectedItem(), nullptr);
    EXPECT_EQ(fx.grid.GetExpandButton(), nullptr);
}

TEST_F(PropertyGridTest, Item_colours_are_drawn)
{
    text->SetValueBackColor(RGB(198, 238, 255));
    text->SetCaptionBackColor(RGB(138, 221, 255));
    QRect v = text->GetValueRect();
    QImage img = fx.grid.GetGridWindow()->grab().toImage();
    // Right part of the value cell (past the text), and the caption cell's right end.
    EXPECT_EQ(img.pixelColor(v.right() - 4, v.center().y()), QColor(198, 238, 255));
    EXPECT_EQ(img.pixelColor(v.left() - 4, v.center().y()), QColor(138, 221, 255));
}

TEST(PropertyGridLife, Widget_gone_before_the_grid_object)
{
    GridOwner owner;
    auto window = std::make_unique<QWidget>();
    CPropertyGrid grid;
    grid.Create(window.get(), owner.GetSafeHwnd());
    window->show();
    auto* cat = grid.AddCategory("A");
    auto* item = cat->AddChildItem(std::make_unique<CPropertyGridItem>("Name", "v"));
    item->SetID(7);
    item->Select();
    window.reset(); // deletes the grid's widget with it
    EXPECT_EQ(grid.GetGridWindow(), nullptr);
    EXPECT_EQ(grid.FindItem(7), item);
    EXPECT_TRUE(item->GetValueRect().isEmpty());
    item->SetValue("w");
    item->SetHidden(true);
    EXPECT_FALSE(grid.TypeText(item, "x"));
}

} // namespace

// The caption column takes the width of the longest caption shown (with its indentation),
// leaving the values 30% of the grid and 90 pixels at least (the captions 150 at least): a
// caption longer than that stays cut, and the value column keeps the rest.
TEST(PropertyGridCaptions, Caption_column_fits_the_longest_shown_caption_within_its_cap)
{
    struct Case {
        const char* what;
        int gridWidth;
        std::string longCaption;
        bool hideLong;
        bool fits; // the long caption is whole
    };
    const Case cases[] = {
        {"short captions", 500, "Gain", false, true},
        {"a long nested caption", 500, "Value for 465nm LED, mA", false, true},
        {"a long nested caption in a narrow pane", 300, "Value for 465nm LED, mA", false, true},
        {"a hidden long caption counts not", 500, "Value for 465nm LED current in the first scheme, mA", true, true},
        {"beyond the cap", 260, "Value for 465nm LED current in the first scheme, mA", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridOwner owner;
        GridFixture fx(owner, c.gridWidth, 300);
        auto* cat = fx.grid.AddCategory("A device category with a caption wider than the rest");
        auto* scheme = cat->AddChildItem(std::make_unique<CPropertyGridItem>("Scheme", "Manual"));
        scheme->AddChildItem(std::make_unique<CPropertyGridItem>("Start", "Off"));
        auto* longItem = scheme->AddChildItem(std::make_unique<CPropertyGridItem>(c.longCaption, "50.0"));
        longItem->SetHidden(c.hideLong);
        scheme->Expand();
        QApplication::processEvents();
        QTreeWidget* tree = fx.grid.GetTree();
        const int caption = tree->header()->sectionSize(0);
        const int viewport = tree->viewport()->width();
        const QFontMetrics fm(tree->font());
        // Under a decorated root a caption of depth d starts d + 1 indentation steps in.
        const int step = tree->indentation();
        EXPECT_GE(caption - 2 * step, fm.horizontalAdvance("Scheme")) << "a shown caption is cut";
        if (!c.hideLong) {
            EXPECT_EQ(caption - 3 * step >= fm.horizontalAdvance(QString::fromStdString(c.longCaption)), c.fits);
        }
        EXPECT_LE(caption, std::max(150, viewport - std::max(90, viewport * 30 / 100)));
        if (c.hideLong || c.longCaption == "Gain") {
            EXPECT_LT(caption, 150) << "the column shrinks to short captions";
        }
        EXPECT_EQ(tree->header()->sectionSize(1), viewport - caption) << "the value column takes the rest";
        if (!c.fits) {
            // The cut caption shows whole in its tooltip.
            const QRect cell = tree->visualItemRect(tree->findItems(QString::fromStdString(c.longCaption),
                                                                    Qt::MatchExactly | Qt::MatchRecursive)
                                                        .front());
            const QPoint at(cell.left() + 3 * step + 5, cell.center().y());
            QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
            QApplication::sendEvent(tree->viewport(), &help);
            EXPECT_EQ(QToolTip::text().toStdString(), c.longCaption);
            QToolTip::hideText();
        }
    }
}

// The captions' widths are measured once per text and font: after the grid's font grows, the
// next fit measures them again in the new font.
TEST(PropertyGridCaptions, Caption_column_follows_a_font_change)
{
    GridOwner owner;
    GridFixture fx(owner, 900, 300);
    auto* cat = fx.grid.AddCategory("Category");
    auto* item = cat->AddChildItem(std::make_unique<CPropertyGridItem>("Value for 465nm LED, mA", "50.0"));
    cat->Expand();
    QApplication::processEvents();
    QTreeWidget* tree = fx.grid.GetTree();
    const int step = tree->indentation();
    const int before = tree->header()->sectionSize(0);
    QFont larger = tree->font();
    larger.setPointSizeF(larger.pointSizeF() * 2.0);
    tree->setFont(larger);
    item->SetCaption("Value for 465nm LED, mA");
    const int after = tree->header()->sectionSize(0);
    EXPECT_GT(after, before);
    EXPECT_GE(after - 2 * step, QFontMetrics(larger).horizontalAdvance("Value for 465nm LED, mA"));
}
