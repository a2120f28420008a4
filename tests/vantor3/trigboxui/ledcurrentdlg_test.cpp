// The LED-current question at the end of an LED test mode: its texts and choice, Escape, and
// the restore on the simulated trigger box with the refusal of a power outside 0..maximum.
#include "tests/vantor3/devices/trigbox_fixture.h"
#include "vantor3/shell/ledcurrentdlg.h"

#include "norvui/modaldlg.h"
#include "vantor3/core/vantorapp.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>

using Dlg = CLEDCurrentAfterTestModeDialog;
using namespace frontpanel::sim;
using norv::test::CodeCatcher;
using norv::test::OpenBox;

namespace {

// Runs each dialog through `script` once its modal loop has started.
struct ScriptedDialog {
    // The runner captures this object and a copy of the script, so the object must be alive
    // whenever a dialog runs. Each test creates it before the call that may open the dialog and
    // keeps it until that call has returned.
    explicit ScriptedDialog(std::function<void(QDialog&)> script)
    {
        SetModalDialogRunner([this, script](QDialog& dialog) {
            // Counted when a dialog is asked for, before its loop starts, so a test that expects
            // no question can check for 0.
            ++shown;
            // Queued, because exec() blocks: the call is posted first and delivered by the
            // dialog's own event loop. Run directly, a script's accept() would come before exec(),
            // which would then show the dialog with nothing left to close it.
            QMetaObject::invokeMethod(&dialog, [&dialog, script] { script(dialog); }, Qt::QueuedConnection);
            return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }
    // Takes the runner away before the members it refers to are gone.
    ~ScriptedDialog() { SetModalDialogRunner(nullptr); }
    int shown = 0;
};

// Finds the first button whose text matches exactly, or null. The scripts click the result
// unchecked, so the text they pass has to be the button's full label.
QAbstractButton* Button(QDialog& dialog, const char* text)
{
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    return nullptr;
}

// Sends the key straight to the dialog, so it needs no keyboard focus and has been handled when
// the function returns. QDialog answers Escape with reject(), which the runner reports as
// IDCANCEL.
void PressEscape(QDialog& dialog)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &press);
}

} // namespace

TEST(LedCurrentDialog, text_follows_the_test_mode_and_keep_it_is_preselected)
{
    struct Case {
        int mode;
        const char* text;
    };
    const Case cases[] = {
        {Dlg::kNoTestMode, "LED current is different from its value before the Test Mode. Would you like to:"},
        {Dlg::kTestMode465, "465 nm LED current is different from its value before the Test Mode and exceeds "
                            "half-maximum current value for this LED. Would you like to:"},
        {Dlg::kTestMode410, "410 nm LED current is different from its value before the Test Mode and exceeds "
                            "half-maximum current value for this LED. Would you like to:"},
        {Dlg::kTestMode560, "560 nm LED current is different from its value before the Test Mode and exceeds "
                            "half-maximum current value for this LED. Would you like to:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Dlg dlg(nullptr, c.mode);
        // The checks run inside the modal loop because isVisible() is true only while the dialog
        // is shown.
        ScriptedDialog run([&](QDialog& dialog) {
            EXPECT_EQ(AppDisplayName(), dialog.windowTitle().toStdString());
            EXPECT_EQ(c.text, dlg.GetDlgItemText(Dlg::IDC_LED_TEXT));
            EXPECT_EQ("Keep it", dlg.GetDlgItemText(Dlg::IDC_KEEP_IT));
            EXPECT_EQ("Restore to its previous value", dlg.GetDlgItemText(Dlg::IDC_RESTORE));
            EXPECT_EQ("OK", dlg.GetDlgItemText(Dlg::IDC_OK));
            EXPECT_TRUE(dlg.IsDlgButtonChecked(Dlg::IDC_KEEP_IT));
            EXPECT_FALSE(dlg.IsDlgButtonChecked(Dlg::IDC_RESTORE));
            EXPECT_FALSE(dlg.GetDlgItem(Dlg::IDC_DONT_OFFER)->isVisible());
            // Shows that the dialog really is on screen, so the hidden IDC_DONT_OFFER above is not
            // just an effect of nothing being visible yet.
            EXPECT_TRUE(dlg.GetDlgItem(Dlg::IDC_KEEP_IT)->isVisible());
            dialog.accept();
        });
        EXPECT_EQ(IDOK, dlg.DoModal());
        // The script accepted without touching a radio button, so 0 is the preselected choice.
        EXPECT_EQ(0, dlg.m_choice);
    }
}

TEST(LedCurrentDialog, radio_buttons_set_the_choice_and_escape_cancels)
{
    {
        Dlg dlg;
        ScriptedDialog run([&](QDialog& dialog) {
            Button(dialog, "Restore to its previous value")->click();
            EXPECT_EQ(1, dlg.m_choice);
            EXPECT_FALSE(dlg.IsDlgButtonChecked(Dlg::IDC_KEEP_IT));
            EXPECT_TRUE(dlg.IsDlgButtonChecked(Dlg::IDC_RESTORE));
            Button(dialog, "Keep it")->click();
            EXPECT_EQ(0, dlg.m_choice);
            EXPECT_TRUE(dlg.IsDlgButtonChecked(Dlg::IDC_KEEP_IT));
            // Leaves the choice at 1, which differs from the initial 0, so the check after
            // DoModal() proves that OK keeps what was clicked.
            Button(dialog, "Restore to its previous value")->click();
            Button(dialog, "OK")->click();
        });
        EXPECT_EQ(IDOK, dlg.DoModal());
        EXPECT_EQ(1, dlg.m_choice);
    }
    {
        Dlg dlg;
        ScriptedDialog run([&](QDialog& dialog) {
            Button(dialog, "Restore to its previous value")->click();
            PressEscape(dialog);
        });
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
    }
}

namespace {

// A three-wavelength box whose 465 nm entry (maximum 100) ran its test mode at `power`.
struct TestModeEnd : OpenBox {
    // The power is written with the box's lock held. EXPECT_TRUE rather than ASSERT_TRUE, since a
    // fatal assertion cannot return from a constructor; it also means the lock is released when
    // the write fails.
    explicit TestModeEnd(double power) : OpenBox(ThreeWavelengthBox("A1"), 7)
    {
        ReadLeds();
        EnterCriticalSection(&box->m_lock);
        EXPECT_TRUE(box->SetLedPower(0, power));
        LeaveCriticalSection(&box->m_lock);
    }
    double Power(int e) const { return box->m_boxInfo.At(e).first; }
};

} // namespace

TEST(LedCurrentDialog, restore_offered_only_for_a_changed_current_above_half_maximum)
{
    struct Case {
        // Both conditions must hold: 50 against 30 has changed but is not above half, 70 against
        // 70 is above half but unchanged, and 50.5 against 30 meets both. A saved 0 is a valid
        // value to restore.
        double power, saved;
        bool asked;
    };
    // Maximum 100: half is 50, not above it.
    for (const Case& c : {Case{40.0, 30.0, false}, Case{50.0, 30.0, false}, Case{70.0, 70.0, false},
                          Case{50.5, 30.0, true}, Case{100.0, 0.0, true}}) {
        SCOPED_TRACE(c.power);
        TestModeEnd rig(c.power);
        // Always picks the restore, so in the cases without a question the power stays put only
        // because no dialog ran.
        ScriptedDialog run([](QDialog& dialog) {
            Button(dialog, "Restore to its previous value")->click();
            Button(dialog, "OK")->click();
        });
        const bool restored = OfferLedCurrentRestore(*rig.box, 0, c.saved, Dlg::kTestMode465);
        EXPECT_EQ(c.asked ? 1 : 0, run.shown);
        EXPECT_EQ(c.asked, restored);
        // For example, 50.5 goes back to 30, while 50 stays 50.
        EXPECT_DOUBLE_EQ(c.asked ? c.saved : c.power, rig.Power(0));
    }
}

TEST(LedCurrentDialog, keep_escape_and_a_saved_current_outside_the_range_leave_the_new_current)
{
    {
        SCOPED_TRACE("keep it");
        TestModeEnd rig(80.0);
        ScriptedDialog run([](QDialog& dialog) { Button(dialog, "OK")->click(); });
        // 80 is above half of 100 and differs from 20, so the question is due; false here means
        // that nothing was restored.
        EXPECT_FALSE(OfferLedCurrentRestore(*rig.box, 0, 20.0, Dlg::kTestMode465));
        EXPECT_DOUBLE_EQ(80.0, rig.Power(0));
    }
    {
        SCOPED_TRACE("escape after choosing restore");
        TestModeEnd rig(80.0);
        ScriptedDialog run([](QDialog& dialog) {
            Button(dialog, "Restore to its previous value")->click();
            PressEscape(dialog);
        });
        // Cancelling outranks the radio button: the restore was selected, yet 80 stays.
        EXPECT_FALSE(OfferLedCurrentRestore(*rig.box, 0, 20.0, Dlg::kTestMode465));
        EXPECT_DOUBLE_EQ(80.0, rig.Power(0));
    }
    // One value just below 0 and one just above the maximum of 100.
    for (double saved : {-1.0, 100.5}) {
        SCOPED_TRACE(saved);
        TestModeEnd rig(80.0);
        CodeCatcher codes;
        ScriptedDialog run([](QDialog& dialog) {
            Button(dialog, "Restore to its previous value")->click();
            Button(dialog, "OK")->click();
        });
        EXPECT_FALSE(OfferLedCurrentRestore(*rig.box, 0, saved, Dlg::kTestMode465));
        // The question still comes with an unusable saved value; the refusal follows only after
        // the user picks the restore.
        EXPECT_EQ(1, run.shown);
        EXPECT_DOUBLE_EQ(80.0, rig.Power(0));
        EXPECT_TRUE(codes.Saw("refused"));
    }
    {
        SCOPED_TRACE("entry the table does not have");
        TestModeEnd rig(80.0);
        // Closes the dialog should one appear, so that a wrong question fails the count below
        // instead of blocking the test.
        ScriptedDialog run([](QDialog& dialog) { dialog.accept(); });
        EXPECT_FALSE(OfferLedCurrentRestore(*rig.box, 5, 20.0, Dlg::kTestMode560));
        EXPECT_EQ(0, run.shown);
    }
}
