// Every modal dialog stands over the window it is opened from: a dialog made without a parent, or
// on a widget whose window is not shown, runs as a transient of the main window (the prompts'
// parent widget) or of the modal dialog open at the time; one made on a shown window keeps it.
#include <QDialog>
#include <QMainWindow>
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "norvui/modaldlg.h"
#include "platform/ui/winapp.h"

namespace {

class ModalDialogOwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main_.show();
        app_.GetPrompts().SetParentWidget(&main_);
        SetModalDialogRunner([this](QDialog& d) {
            parents_.push_back(d.parentWidget());
            dialogFlags_ = d.windowFlags();
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetModalDialogRunner({});
        app_.GetPrompts().SetParentWidget(nullptr);
    }

    ui::CWinApp app_{"NorvPhoto"};
    QMainWindow main_;
    std::vector<QWidget*> parents_;
    Qt::WindowFlags dialogFlags_;
};

TEST_F(ModalDialogOwnerTest, a_dialog_without_a_shown_owner_stands_over_the_main_window_and_keeps_its_flags)
{
    QDialog orphan;
    orphan.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const Qt::WindowFlags own = orphan.windowFlags();
    EXPECT_EQ(RunModalDialog(orphan), IDOK);
    EXPECT_EQ(ui::ModalOwner(), &main_) << "the main window owns the boxes";

    QWidget hidden;  // a window never shown, as a pane's widget after its pane closed
    QDialog onHidden(&hidden);
    RunModalDialog(onHidden);

    QMainWindow other;
    other.show();
    QDialog onShown(&other);
    RunModalDialog(onShown);

    ASSERT_EQ(parents_.size(), 3u);
    EXPECT_EQ(parents_[0], &main_);
    EXPECT_EQ(parents_[1], &main_);
    EXPECT_EQ(parents_[2], &other) << "a dialog on a shown window keeps it";
    EXPECT_TRUE(orphan.isWindow()) << "still a window of its own, not a child widget";
    EXPECT_EQ(orphan.windowFlags() & ~Qt::Dialog, own & ~Qt::Dialog);
}

TEST_F(ModalDialogOwnerTest, a_dialog_opened_from_a_modal_dialog_stands_over_that_dialog)
{
    QDialog outer(&main_);
    outer.setModal(true);
    outer.show();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &outer);
    QDialog inner;
    RunModalDialog(inner);
    ASSERT_EQ(parents_.size(), 1u);
    EXPECT_EQ(parents_[0], &outer);
    outer.hide();
}

}  // namespace
