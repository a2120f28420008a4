// The main frame's shell rules through the real frame over the demo sources: the start banner,
// the date check of the status timer with a clock the test gives, the External Equipment
// dialog's preselection (OK on a stored name it does not offer keeps the processors' mode), the
// Cameras/Files combo of the editions without a switch, and the status text's width in the
// reduced window.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "norvui/modaldlg.h"
#include "platform/rig/rig.h"
#include "platform/ui/statusbar.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

// Keeps the logger's lines.
class LogLines : public NorvLogSubscriber {
public:
    LogLines() { TheNorvLog().AddSubscriber(this); }
    ~LogLines() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        lines.emplace_back(message ? message : "");
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines;
};

class FrameShellTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        SetModalDialogRunner(nullptr);
        RigFrameTest::TearDown();
    }

    // The edition of `letters` over the demo sources (no rig).
    void Start(const char* letters)
    {
        UseEdition(letters);
        rig::UninstallRig();
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
        ASSERT_NE(GetSourceProcessor(0), nullptr);
    }

    static SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second)
    {
        SYSTEMTIME t{};
        t.wYear = static_cast<WORD>(year);
        t.wMonth = static_cast<WORD>(month);
        t.wDay = static_cast<WORD>(day);
        t.wHour = static_cast<WORD>(hour);
        t.wMinute = static_cast<WORD>(minute);
        t.wSecond = static_cast<WORD>(second);
        return t;
    }
};

TEST_F(FrameShellTest, the_frame_logs_its_start_banner_with_the_program_version)
{
    LogLines log;
    ASSERT_NO_FATAL_FAILURE(Start("BCF"));
    int banners = 0;
    for (const std::string& l : log.lines)
        if (l.find(" version ") != std::string::npos && l.size() > 11 && l.compare(l.size() - 11, 11, "Starting...") == 0)
            ++banners;
    EXPECT_EQ(banners, 1);
}

// The status timer looks at the date only in the minutes round midnight: the change is logged
// within the first second of the new day when the run was in the window before it.
TEST_F(FrameShellTest, the_date_change_at_midnight_is_logged_once_by_the_status_timer)
{
    ASSERT_NO_FATAL_FAILURE(Start("BCF"));
    MainFrameRecordingState& st = frame_->GetRecordingState();
    SYSTEMTIME now = At(2026, 12, 31, 23, 59, 58);
    st.localClock = [&now](SYSTEMTIME* t) { *t = now; };
    frame_->StartWindowTimers();
    EXPECT_TRUE(st.hourArmed && st.minuteArmed) << "23:59 opens both windows";
    LogLines log;
    frame_->OnWindowTimer(100);
    EXPECT_EQ(log.Count("Date changed"), 0) << "still the old day";
    now = At(2027, 1, 1, 0, 0, 0);
    frame_->OnWindowTimer(100);
    frame_->OnWindowTimer(100);
    EXPECT_EQ(log.Count("Date changed. Current date: 1.1.2027"), 1);

    // At noon the windows close: a date set by hand then is not looked at.
    now = At(2027, 1, 1, 12, 0, 0);
    frame_->OnWindowTimer(101);
    frame_->OnWindowTimer(102);
    EXPECT_FALSE(st.hourArmed || st.minuteArmed);
    now = At(2027, 3, 5, 12, 0, 1);
    frame_->OnWindowTimer(100);
    EXPECT_EQ(log.Count("Date changed"), 1);
    st.localClock = nullptr;
}

TEST(EquipmentDialog, a_stored_name_preselects_the_item_it_begins)
{
    const std::pair<const char*, int> cases[] = {
        {"", 1},                       // an empty name: the search starts at item 1
        {"Norvek VAQ", 0},
        {"norvek vaq", 0},             // case is ignored
        {"Norvek", 0},
        {"external EQUIPMENT", 1},
        {"Norvek Recorder 2.3 or later + DRIX", -1},  // a name the dialog does not offer
        {"Norvek VAQ 2", -1},          // longer than every item
    };
    for (const auto& [name, item] : cases)
        EXPECT_EQ(EquipmentPreselection(name), item) << '"' << name << '"';
}

TEST_F(FrameShellTest, ok_in_the_equipment_dialog_keeps_a_stored_name_it_does_not_offer)
{
    ASSERT_NO_FATAL_FAILURE(Start("BCE"));
    const std::string drix = "Norvek Recorder 2.3 or later + DRIX";
    frame_->ApplyEquipment(drix);
    ASSERT_EQ(GetSourceProcessor(0)->GetEquipmentMode(), 3);
    int shownIndex = -2;
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("1423"));
        shownIndex = combo ? combo->currentIndex() : -3;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    ASSERT_TRUE(frame_->OnCmdMsg(32830, ui::CmdCode::Execute, nullptr));
    EXPECT_EQ(shownIndex, -1) << "no item selected";
    EXPECT_EQ(frame_->GetRecordingState().equipmentName, drix);
    EXPECT_EQ(GetSourceProcessor(0)->GetEquipmentMode(), 3) << "the processors keep their mode";

    // Choosing the first item with the keyboard switches the processors to the external system.
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("1423"));
        shownIndex = combo ? combo->currentIndex() : -3;
        if (combo) {
            // The user's key in the list: Home picks its first item.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QApplication::sendEvent(combo, &press);
        }
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    ASSERT_TRUE(frame_->OnCmdMsg(32830, ui::CmdCode::Execute, nullptr));
    EXPECT_EQ(frame_->GetRecordingState().equipmentName, "Norvek VAQ");
    EXPECT_EQ(GetSourceProcessor(0)->GetEquipmentMode(), 0);
}

// The 3D tracking edition has no rule that allows a switch: the combo stays disabled, so that
// it can never stop a recording.
TEST_F(FrameShellTest, the_video_source_combo_is_always_disabled_in_an_edition_without_a_switch_rule)
{
    ASSERT_NO_FATAL_FAILURE(Start("BC"));
    EXPECT_FALSE(frame_->IsVideoSourceChangeAllowed());
    frame_->OnUpdateVideoSource();
    if (QComboBox* combo = frame_->GetVideoSourceCombo()) {
        EXPECT_FALSE(combo->isEnabled());
    }
}

// In the reduced window the maker, frame-size and FDM panes are hidden: the status text takes
// their room, less 41 pixels.
TEST_F(FrameShellTest, the_status_text_of_the_reduced_window_takes_the_room_of_the_hidden_panes)
{
    ASSERT_NO_FATAL_FAILURE(Start("BCF"));
    frame_->GetMainWindow()->resize(1900, 800);
    Pump();
    ASSERT_TRUE(frame_->OnCmdMsg(32897, ui::CmdCode::Execute, nullptr));  // Shrink
    ASSERT_TRUE(frame_->IsShrunk());
    frame_->GetMainWindow()->resize(1900, frame_->GetMainWindow()->height());
    Pump();
    frame_->LayoutStatusBarPanes(false);
    ui::CStatusBar* bar = frame_->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    int used = 0;
    for (UINT id : {50146u, 50147u, 50152u, 50153u, 50154u, 50155u, 50156u})
        used += bar->CommandToIndex(id) >= 0 ? bar->GetPaneWidth(id) : 0;
    const int expected = frame_->GetMainWindow()->width() - used - 41;
    // The bar's own spacing may leave the text a few pixels less, never more.
    EXPECT_LE(bar->GetPaneWidth(50158), expected);
    EXPECT_GE(bar->GetPaneWidth(50158), expected - 40);
    ASSERT_TRUE(frame_->OnCmdMsg(32897, ui::CmdCode::Execute, nullptr));  // back to the normal window
    EXPECT_FALSE(frame_->IsShrunk());
}

} // namespace
