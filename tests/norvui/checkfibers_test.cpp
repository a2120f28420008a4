// The check-fibers warning: its title, its yellow face, its lines wrapped (not cut) in a narrow
// dialog, and its answers through the modal seam.
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "norvui/modaldlg.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/shell/checkfibersdlg.h"

namespace {

// Looks at CCheckFibersDlg in three ways: the pixels of a grabbed image, the line breaks that
// LaidOutLines gives for a chosen width, and the result of DoModal. For the last, a runner takes
// the user's place, ends the dialog and translates its QDialog result into IDOK or IDCANCEL.
class CheckFibersTest : public ::testing::Test {
protected:
    // The runner is set through a free function, not on a dialog, so it would stay in force for
    // later tests if it were not cleared.
    ~CheckFibersTest() override { SetModalDialogRunner({}); }
    ui::CWinApp app_{"NorvPhoto"};
};

TEST_F(CheckFibersTest, title_is_the_display_name_and_the_face_is_yellow)
{
    CCheckFibersDlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), AppDisplayName());
    EXPECT_EQ(dialog.GetTextFont().pixelSize(), 20);
    const QImage image = dialog.grab().toImage();
    // A null image has width 0, and the pixel loop below would then pass without checking
    // anything.
    ASSERT_FALSE(image.isNull());
    const QColor yellow(255, 255, 0);
    // The first line of the text is empty: the top rows are yellow from edge to edge.
    for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.pixelColor(x, 2), yellow) << x;
    EXPECT_EQ(image.pixelColor(0, image.height() - 1), yellow);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), yellow);
    // value() is the largest of the three colour channels. The yellow face has 255, so a limit of
    // 80 counts only nearly black pixels.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            dark += image.pixelColor(x, y).value() < 80 ? 1 : 0;
    EXPECT_GT(dark, 100); // the warning is drawn
}

TEST_F(CheckFibersTest, lines_wrap_at_words_in_a_narrow_dialog)
{
    CCheckFibersDlg dialog;
    // Uses the dialog's own font, so the widths measured here match those of the layout.
    const QFontMetrics metrics(dialog.GetTextFont());
    // At 2000 pixels nothing needs to wrap, so the four lines are the text's own.
    const QStringList wide = dialog.LaidOutLines(2000);
    ASSERT_EQ(wide.size(), 4);
    EXPECT_EQ(wide[0], "");
    EXPECT_EQ(wide[1], "Warning! Check fiber outlines.");
    const int narrow = 260;
    const QStringList lines = dialog.LaidOutLines(narrow);
    EXPECT_GT(lines.size(), 8);
    QStringList words;
    for (const QString& line : lines) {
        // The text may use the dialog width less 16 pixels: 244 of 260.
        EXPECT_LE(metrics.horizontalAdvance(line), narrow - 16) << line.toStdString();
        words += line.split(' ', Qt::SkipEmptyParts);
    }
    const QStringList all = CCheckFibersDlg::WarningText().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    // The words of all lines, put together in order, equal the words of the whole text, so
    // wrapping lost, split or repeated none.
    EXPECT_EQ(words, all);
}

TEST_F(CheckFibersTest, ok_and_escape_answer_through_the_modal_seam)
{
    SetModalDialogRunner([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QString::number(IDOK))->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    CCheckFibersDlg first;
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.windowTitle().toStdString(), AppDisplayName());
    SetModalDialogRunner([](QDialog& dialog) {
        // reject() is what QDialog calls for the Escape key.
        dialog.reject();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    CCheckFibersDlg second;
    EXPECT_EQ(second.DoModal(), IDCANCEL);
}

} // namespace
