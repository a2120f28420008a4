// One grid holding every custom row kind, each edited through the seam as a user would
// (typing, choosing, clicking a swatch, a check box, an in-place button, the send button,
// moving a trackbar); every change reaches the owner with code 3, the row's id and its value.
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "platform/ui/propgrid_owner.h"
#include "vantor3/core/packedid.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using norv::test::GridFixture;
using norv::test::GridOwner;
using namespace shell;

// Puts one row of each kind into a single grid and edits them in turn, checking after each edit
// what the owner was told. The rows are added with their own ids, given start values and painted
// once, since they lay themselves out while painting. Each edit is followed by a shared check that
// compares the recorded notifications with the expected item, id and value and then clears them,
// so the order of edit and check matters. At the end some rows are disabled to see their edits
// refused, and a screenshot is searched for a swatch.
TEST(CustomGrid, Every_row_kind_edited_through_the_seam)
{
    GridOwner owner;
    GridFixture fx(owner, 520, 600);
    auto* cat = fx.grid.AddCategory("Tracking");
    cat->SetID(PackId4x8x20(1, 0, 1));
    // The category takes over the item; the returned pointer keeps the row's own type, so its
    // special methods can be called later.
    auto add = [&](auto item, UINT number) {
        auto* raw = cat->AddChildItem(std::move(item));
        raw->SetID(PackId4x8x20(2, 3, number));
        return raw;
    };
    auto* text = add(std::make_unique<CQVXCustomGridItem>("Comment"), 1);
    auto* check = add(std::make_unique<CQVXCustomCheckBoxItem>("Use Background"), 2);
    auto* color = add(std::make_unique<CQVXCustomColorCheckBoxItem>("LED 1"), 3);
    color->SetColor(0, 255, 0);
    auto* send = add(std::make_unique<CQVXCustomColorCheckBoxButtonItem>("Marker 1"), 4);
    send->SetColor(255, 0, 255);
    send->SetSendButton(true);
    send->ShowSendButton(true);
    auto* three = add(std::make_unique<CQVXCustom3ButtonBoxItem>("Zones"), 5);
    auto* flt = add(std::make_unique<CQVXCustomEditFloatGridItem>("Threshold", 0, 10, 6, 2), 6);
    auto* txt = add(std::make_unique<CQVXCustomEditTextGridItem>("Name", 20), 7);
    auto* en = add(std::make_unique<CQVXCustomEnumItem>("Contour Treatment", 1), 8);
    en->GetConstraints()->AddConstraint("None", 1);
    // The numbers 1 and 3 leave a gap, so GetEnum giving 3 shows that the constraint's number is
    // returned and not its position.
    en->GetConstraints()->AddConstraint("Detail Filter", 3);
    auto* slider = add(std::make_unique<CQVXCustomSliderItem>("Radius", 10, 200, false), 9);
    slider->SetRange(10, 200);
    auto* shutter = add(std::make_unique<CQVXCustomShutterSliderItem>("Shutter", 1), 10);
    auto* tol = add(std::make_unique<CQVXCustomFloatValueSliderItem>("Tolerance"), 11);
    slider->SetValue(20);
    shutter->SetValue(10);
    tol->SetValue(0.5f);
    QApplication::processEvents();
    fx.grid.RedrawNow();

    // Clears the notes only after a full check. A wrong count leaves the lambda early, with the
    // notes kept and the test running on, so later checks may then fail as well.
    auto expectOne = [&](ui::CPropertyGridItem* item, const std::string& value, size_t count = 1) {
        auto changed = owner.Of(ui::PGN_VALUE_CHANGED);
        ASSERT_EQ(changed.size(), count) << item->GetCaption();
        for (const auto& n : changed) {
            EXPECT_EQ(n.item, item);
            EXPECT_EQ(n.id, item->GetID());
            EXPECT_EQ(n.value, value);
        }
        owner.notes.clear();
    };
    // Drops whatever the setup above has reported.
    owner.notes.clear();

    ASSERT_TRUE(fx.grid.TypeText(text, "hello"));
    expectOne(text, "hello");
    ASSERT_TRUE(fx.grid.TypeText(flt, "3.14159"));
    // The row allows six characters and two decimals: 3.14159 is cut to 3.1415 and rounded to
    // 3.14.
    expectOne(flt, "3.14");
    ASSERT_TRUE(fx.grid.TypeText(txt, "Arena"));
    expectOne(txt, "Arena");
    ASSERT_TRUE(fx.grid.ChooseConstraint(en, "Detail Filter"));
    expectOne(en, "Detail Filter");
    EXPECT_EQ(en->GetEnum(), 3);

    // The key goes to the selected row, so the check box has to be selected first.
    check->Select();
    fx.grid.PressKey(Qt::Key_Space);
    // Rows without a value text report an empty value; what happened is read from the row itself.
    expectOne(check, "");
    EXPECT_TRUE(check->GetCheck());

    fx.grid.LButtonDown(color->GetSwatchRect().center());
    expectOne(color, "");
    EXPECT_TRUE(color->IsColorClicked());

    ASSERT_TRUE(send->GetSendButton().HasWindow());
    fx.grid.RedrawNow(); // the second paint shows the button
    ASSERT_TRUE(send->GetSendButton().Click());
    expectOne(send, "");
    EXPECT_TRUE(send->IsSendClicked());
    // The button latches: the first click turns it on and a second would turn it off.
    EXPECT_TRUE(send->IsSendActive());

    ASSERT_TRUE(three->GetButton(3)->Click());
    expectOne(three, "");
    EXPECT_EQ(three->GetClickedButton(), 3);

    slider->Select();
    // Selecting comes before the clear, so that only notes from the trackbar are counted.
    owner.notes.clear();
    ASSERT_TRUE(slider->MoveTrackbar(150));
    // One move reports twice, both times with the final value.
    expectOne(slider, "150", 2);
    shutter->Select();
    owner.notes.clear();
    ASSERT_TRUE(shutter->MoveTrackbar(10));
    // The argument is a trackbar position and not the value: position 10 gives 20 here, and
    // position 0 gives 0.05 in the tolerance row.
    expectOne(shutter, "20", 2);
    tol->Select();
    owner.notes.clear();
    ASSERT_TRUE(tol->MoveTrackbar(0));
    expectOne(tol, "0.05", 2);

    // Disabled rows refuse their edits.
    for (CQVXCustomGridItem* item : {static_cast<CQVXCustomGridItem*>(flt), static_cast<CQVXCustomGridItem*>(txt)})
        item->Enable(false);
    en->Enable(false);
    three->Enable(false);
    EXPECT_FALSE(fx.grid.TypeText(flt, "1"));
    EXPECT_FALSE(fx.grid.TypeText(txt, "x"));
    EXPECT_FALSE(fx.grid.ChooseConstraint(en, "None"));
    EXPECT_FALSE(three->GetButton(1)->Click());
    // Covers the disabling too, as the notes were last cleared before it.
    EXPECT_TRUE(owner.Of(ui::PGN_VALUE_CHANGED).empty());

    // The grid is drawn (a screenshot shows the swatches).
    QImage shot = fx.grid.GetWidget()->grab().toImage();
    // Looks for the colour of the LED row, which was left enabled because a read-only row of that
    // kind draws its swatch grey.
    bool green = false;
    for (int y = 0; y < shot.height() && !green; ++y)
        for (int x = 0; x < shot.width() && !green; ++x)
            green = shot.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_TRUE(green);
}

} // namespace
