// The Extractor's two lists as the user works them with the mouse: a row clicked (selected) and
// then dragged goes with the drag; a double-click moves a row to the other list and back; and a
// finished "Extract Data" says where its rows went.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "window_case.h"
#include "window_editions_common.h"

namespace {

using namespace norv::window;

std::vector<std::string> Rows(QTableWidget* list)
{
    std::vector<std::string> texts;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0))
            texts.push_back(list->item(r, 0)->text().toStdString());
    return texts;
}

// The centre of the row whose text is `text`, scrolled into view; a null point when none.
QPoint RowCentre(QTableWidget* list, const std::string& text)
{
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0) && list->item(r, 0)->text().toStdString() == text) {
            list->scrollToItem(list->item(r, 0));
            Pump();
            return list->visualItemRect(list->item(r, 0)).center();
        }
    return {};
}

// A pause longer than the double-click interval, so that the next press is a press of its own.
void PastDoubleClick()
{
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
}

class WindowExtractorListsTest : public WindowCase {};

TEST_F(WindowExtractorListsTest, a_selected_row_goes_with_its_drag_a_double_click_moves_a_row_and_an_export_says_it_is_done)
{
    std::filesystem::path video;
    ASSERT_NO_FATAL_FAILURE(WriteShortDemoVideo(dir_.path(), &video));
    WindowApp app(dir_.path() / "root", "none");
    ASSERT_NO_FATAL_FAILURE(StartInFiles(app, "BCD"));
    std::string why;
    ASSERT_NO_FATAL_FAILURE(SwitchOffFileViewsFrom(app, 1));
    ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, video));
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsOwnRecordingOpen(); }, 20))
        << app.Log().Tail() << BoxTexts(app.Prompts());

    std::vector<std::string> afterDrag, afterDoubleClick, afterBack;
    bool finished = false;
    std::size_t boxesBefore = 0;
    app.Dialogs().Expect("Extractor", [&](QDialog& dialog) {
        auto* available = dialog.findChild<QTableWidget*>("1476");
        auto* extract = dialog.findChild<QTableWidget*>("1478");
        auto* run = dialog.findChild<QPushButton*>("1481");
        auto* close = dialog.findChild<QPushButton*>("1");
        ASSERT_TRUE(available && extract && run && close);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
        // "Timestamp" clicked (selected), then pressed again and dragged onto the other list.
        const QPoint start = RowCentre(available, "Timestamp");
        ASSERT_FALSE(start.isNull()) << "no Timestamp row";
        const QPoint target = extract->viewport()->mapToGlobal(extract->viewport()->rect().center());
        RaiseUntilListsShown(available, available->viewport()->mapToGlobal(start), extract, target);
        QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, start);
        ASSERT_TRUE(available->item(available->currentRow() >= 0 ? available->currentRow() : 0, 0)->isSelected())
            << "the click selects the row";
        PastDoubleClick();
        const QPoint end = available->viewport()->mapFromGlobal(target);
        QTest::mousePress(available->viewport(), Qt::LeftButton, {}, start);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(available->viewport(), start + (end - start) * i / 8);
        QTest::mouseRelease(available->viewport(), Qt::LeftButton, {}, end);
        Pump();
        afterDrag = Rows(extract);

        // A double-click on "Frame Number" takes it; one on "Timestamp" in the other list gives it back.
        PastDoubleClick();
        const QPoint frame = RowCentre(available, "Frame Number");
        QTest::mouseDClick(available->viewport(), Qt::LeftButton, {}, frame);
        Pump();
        afterDoubleClick = Rows(extract);
        PastDoubleClick();
        QTest::mouseDClick(extract->viewport(), Qt::LeftButton, {}, RowCentre(extract, "Timestamp"));
        Pump();
        afterBack = Rows(extract);

        boxesBefore = app.Prompts().messageBoxes.size();
        QTest::mouseClick(run, Qt::LeftButton);
        finished = WaitUntil([&] { return app.Prompts().messageBoxes.size() > boxesBefore; }, 60);
        QTest::mouseClick(close, Qt::LeftButton);
        Pump();
    });
    ASSERT_TRUE(app.ChooseMenu({"File", "Extractor..."}, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return app.Dialogs().Pending().empty(); }, 30)) << "no Extractor came" << app.Log().Tail();
    EXPECT_EQ(afterDrag, std::vector<std::string>{"Timestamp"}) << "the row under the mouse is dragged";
    EXPECT_EQ(afterDoubleClick, (std::vector<std::string>{"Timestamp", "Frame Number"}));
    EXPECT_EQ(afterBack, std::vector<std::string>{"Frame Number"});
    ASSERT_TRUE(finished) << "no message after Extract Data" << app.Log().Tail();
    const std::string told = app.Prompts().messageBoxes[boxesBefore].text;
    EXPECT_EQ(told.rfind("Data extraction finished: 30 frames written to \"", 0), 0u) << told;
    EXPECT_TRUE(app.Dialogs().behind.empty()) << Joined(app.Dialogs().behind);
    EXPECT_TRUE(app.Prompts().boxesBehind.empty()) << Joined(app.Prompts().boxesBehind);
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace
