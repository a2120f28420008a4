// "Enter Variable Values for Session", the dialog the recording shows before a session of an
// experiment with session variables: typed into with QTest the way a user fills it. The first
// value is being edited when the dialog shows; Tab finishes a value and edits the next one, and
// on the last one it stays there; a click on a row's side heading selects the row; what OK
// leaves in the session's record is read back.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/exper/experdialogs.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

// The value cell's editor that is open now (a closed one is hidden until it is deleted).
QLineEdit* OpenEditor(QTableWidget* table)
{
    for (QLineEdit* e : table->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

TEST(SessionValuesDialog, tab_goes_from_value_to_value_and_ok_keeps_what_was_typed)
{
    NORV_REQUIRE_DISPLAY();
    QVX_Experiment experiment;
    const std::pair<int, const char*> vars[] = {
        {QVX_BasicDescr::kInt, "Age"}, {QVX_BasicDescr::kFloat, "Dose"}, {QVX_BasicDescr::kString, "Group"}};
    for (const auto& [type, name] : vars) {
        auto d = CreateDescriptor(type);
        d->SetName(name);
        experiment.m_sessionVars.push_back(std::move(d));
    }

    std::string why;
    std::string typeCell;
    int selectedOfRow0 = 0;
    SetModalDialogRunner([&](QDialog& dialog) {
        dialog.show();
        auto* table = dialog.findChild<QTableWidget*>();
        if (!table || !QTest::qWaitForWindowExposed(&dialog)) {
            why = "no grid or no dialog on screen";
            return IDCANCEL;
        }
        // The table's column 0 is the side heading: the value is column 2, the type column 3.
        const auto valueEditedAt = [&](int row) {
            return WaitUntil([&] { return OpenEditor(table) && table->currentRow() == row + 1 &&
                                          table->currentColumn() == 2; }, 10);
        };
        const char* typed[] = {"1x2", "2.5.1", "WT"};
        for (int row = 0; row < 3; ++row) {
            if (!valueEditedAt(row)) {
                why = "the value of row " + std::to_string(row + 1) + " is not being edited (current " +
                      std::to_string(table->currentRow()) + ", " + std::to_string(table->currentColumn()) + ")";
                return IDCANCEL;
            }
            QLineEdit* editor = OpenEditor(table);
            QTest::keyClicks(editor, typed[row]);
            QTest::keyClick(editor, Qt::Key_Tab);
            Pump();
        }
        // Tab on the last variable: its value stays the current cell, no other cell is edited.
        if (WaitUntil([&] { return OpenEditor(table) != nullptr; }, 1))
            why = "an editor opened after Tab on the last variable";
        if (table->currentRow() != 3 || table->currentColumn() != 2)
            why = "Tab on the last variable moved to " + std::to_string(table->currentRow()) + ", " +
                  std::to_string(table->currentColumn());
        typeCell = table->item(1, 3) ? table->item(1, 3)->text().toStdString() : "";
        // The side heading of row 1 selects that row.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 0)).center());
        Pump();
        for (QTableWidgetItem* item : table->selectedItems())
            selectedOfRow0 += item->row() == 1 ? 1 : 0;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK")
                QTest::mouseClick(b, Qt::LeftButton);
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    QVX_Trial entered;
    const bool ok = RunSessionValuesPrompt("Enter Variable Values for Session 1", experiment, entered);
    SetModalDialogRunner(nullptr);
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(ok);
    EXPECT_EQ(typeCell, "Integer") << "the Type cell is never typed into";
    EXPECT_EQ(selectedOfRow0, 3) << "the whole row is selected";
    ASSERT_EQ(entered.m_values.size(), 3u);
    EXPECT_EQ(entered.m_values[0]->GetIntValue(), 12) << "an integer takes digits only";
    EXPECT_FLOAT_EQ(entered.m_values[1]->GetFloat(), 2.51f) << "a number takes one decimal point";
    EXPECT_EQ(entered.m_values[2]->GetText(), "WT");
}

}  // namespace
