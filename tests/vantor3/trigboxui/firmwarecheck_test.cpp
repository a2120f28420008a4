// The start-up firmware check and its wait dialog on the simulated trigger-box board: the
// question, the update on the stand-in image with reload, the failure texts, and no board.
#include "tests/support/temp_dir.h"
#include "tests/vantor3/devices/trigbox_fixture.h"
#include "vantor3/shell/updatingfmwdlg.h"

#include "norvui/modaldlg.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/vantorapp.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>

using namespace frontpanel::sim;
using norv::test::FastTiming;
using norv::test::SimRig;

namespace {

constexpr const char* kOldFirmware = "41-93-K-02-P09";

// A rig with one board, a trigger box (not yet identified), the application of an edition and
// scripted prompts; the message pump delivers the update thread's IDOK to the dialog.
struct CheckRig : SimRig {
    std::shared_ptr<SimXem7001> board;
    std::unique_ptr<QVX_TrigBox> box = std::make_unique<QVX_TrigBox>(FastTiming());
    CVantorApp app;
    ui::ScriptedPrompts prompts{"NorvPhoto"};
    ui::MessagePump pump;
    std::vector<int> shownResults;

    explicit CheckRig(const char* edition = "BCL") : app(*CVantorEdition::Parse(edition), "NorvPhoto") {}
    ~CheckRig()
    {
        SetModalDialogRunner(nullptr);
        box.reset();
    }

    void AddBoard(BoardConfig config) { board = backend->AddBoard(std::move(config)); }
    bool Run(const std::string& folder = NORV_FRONTPANEL_DIR)
    {
        ReleaseFrontPanelDeviceList();
        BuildFrontPanelDeviceList();
        return CheckTriggerBoxFirmware(app, *box, prompts, folder);
    }
};

BoardConfig OldBox()
{
    BoardConfig c = ThreeWavelengthBox("1733000ABC");
    c.firmware = kOldFirmware;
    return c;
}

} // namespace

TEST(FirmwareCheck, current_firmware_asks_nothing_and_sets_the_system_type_by_edition)
{
    struct Case {
        const char* edition;
        int systemType;
        int ledCount;
    };
    for (const Case& c : {Case{"BCL", 7, 3}, Case{"BCM", 8, 2}, Case{"BCK", 6, -1}}) {
        SCOPED_TRACE(c.edition);
        CheckRig rig(c.edition);
        rig.AddBoard(ThreeWavelengthBox("1733000ABC"));
        ASSERT_TRUE(rig.Run());
        EXPECT_TRUE(rig.prompts.messageBoxes.empty());
        EXPECT_TRUE(rig.box->IsOpen());
        EXPECT_EQ(c.systemType, rig.box->m_systemType);
        if (c.ledCount > 0) {
            EXPECT_EQ(c.ledCount, rig.box->m_boxInfo.GetCount());
            EXPECT_EQ("63-25-P-07", rig.box->m_boxInfo.name);
        }
        EXPECT_EQ(0, rig.board->BlockWriteCount());
        EXPECT_EQ(0, rig.board->ReloadCount());
    }
}

TEST(FirmwareCheck, old_firmware_asks_and_yes_flashes_the_image_and_reloads)
{
    CheckRig rig;
    rig.AddBoard(OldBox());
    rig.prompts.AnswerMessageBox(IDYES);
    std::string title;
    QImage painted;
    int modal = 0;
    SetModalDialogRunner([&](QDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        painted = dialog.grab().toImage();
        // Escape and the close box cannot end the dialog while the update runs.
        QMetaObject::invokeMethod(&dialog, [&dialog] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &escape);
            dialog.close();
            dialog.reject();
        }, Qt::QueuedConnection);
        const int r = dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
        modal = r;
        return r;
    });

    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(1u, rig.prompts.messageBoxes.size());
    const ui::MessageBoxRequest& question = rig.prompts.messageBoxes[0];
    EXPECT_EQ(FormatFirmwareQuestion("1733000ABC", kOldFirmware, "NorvPhoto"), question.text);
    EXPECT_NE(std::string::npos, question.text.find("1733000ABC"));
    EXPECT_NE(std::string::npos, question.text.find(kOldFirmware));
    EXPECT_EQ(MB_YESNO, question.flags & MB_TYPEMASK);

    EXPECT_EQ(IDOK, modal);
    EXPECT_EQ(AppDisplayName(), title);
    ASSERT_FALSE(painted.isNull());
    EXPECT_EQ(QColor(0, 255, 0), painted.pixelColor(2, 2));

    EXPECT_EQ(1490, rig.board->BlockWriteCount());
    EXPECT_EQ(1, rig.board->ReloadCount());
    EXPECT_EQ("41-93-K-02-P12", rig.box->m_firmware);
    EXPECT_EQ(7, rig.box->m_systemType);
    const std::vector<unsigned char>& image = TrigBoxConfigurationImage();
    const std::vector<unsigned char> flash = rig.board->Flash(0, 1024);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), image.begin() + 174));
}

TEST(FirmwareCheck, no_to_the_question_ends_the_program_without_touching_the_flash)
{
    CheckRig rig;
    rig.AddBoard(OldBox());
    rig.prompts.AnswerMessageBox(IDNO);
    bool dialogShown = false;
    SetModalDialogRunner([&](QDialog&) {
        dialogShown = true;
        return IDCANCEL;
    });
    EXPECT_FALSE(rig.Run());
    EXPECT_EQ(1u, rig.prompts.messageBoxes.size());
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(0, rig.board->BlockWriteCount());
    EXPECT_EQ(0, rig.board->ReloadCount());
}

TEST(FirmwareCheck, failed_update_shows_the_failure_text_and_ends_the_program)
{
    struct Case {
        const char* name;
        void (*fault)(SimXem7001&);
    };
    const Case cases[] = {
        {"block write never completes", [](SimXem7001& b) { b.SetWriteStuck(true); }},
        {"board ignores the reload", [](SimXem7001& b) { b.SetReloadIgnored(true); }},
        {"reload brings another firmware", [](SimXem7001& b) { b.SetReloadFirmware("41-93-K-02-P10"); }},
        {"board unplugged", [](SimXem7001& b) { b.Unplug(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRig rig;
        rig.AddBoard(OldBox());
        rig.prompts.AnswerMessageBox(IDYES);
        SetModalDialogRunner([&](QDialog& dialog) {
            // The fault strikes once the box has been found and asked about.
            c.fault(*rig.board);
            return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        EXPECT_FALSE(rig.Run());
        ASSERT_EQ(2u, rig.prompts.messageBoxes.size());
        EXPECT_EQ(FormatFirmwareFailedMessage("1733000ABC", "NorvPhoto"), rig.prompts.messageBoxes[1].text);
        EXPECT_NE("41-93-K-02-P12", rig.box->m_firmware);
    }
}

TEST(FirmwareCheck, stuck_erase_still_goes_on_to_write_after_51_equal_progress_readings)
{
    CheckRig rig;
    rig.AddBoard(OldBox());
    rig.board->SetEraseStuck(true);
    rig.prompts.AnswerMessageBox(IDYES);
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(1u, rig.prompts.messageBoxes.size());
    EXPECT_EQ(1490, rig.board->BlockWriteCount());
    EXPECT_EQ("41-93-K-02-P12", rig.box->m_firmware);
}

TEST(FirmwareCheck, without_library_or_box_the_program_goes_on_without_a_box)
{
    {
        SCOPED_TRACE("no board attached");
        CheckRig rig;
        EXPECT_TRUE(rig.Run());
        EXPECT_TRUE(rig.prompts.messageBoxes.empty());
        EXPECT_FALSE(rig.box->IsOpen());
        EXPECT_EQ(0, rig.box->m_systemType);
    }
    {
        SCOPED_TRACE("board library missing");
        CheckRig rig;
        rig.AddBoard(OldBox());
        norv::test::TempDir empty;
        EXPECT_TRUE(rig.Run(empty.path().string()));
        EXPECT_TRUE(rig.prompts.messageBoxes.empty());
        EXPECT_FALSE(rig.box->IsOpen());
        EXPECT_EQ(0, rig.board->BlockWriteCount());
    }
    {
        SCOPED_TRACE("only a rack-mount box");
        CheckRig rig;
        BoardConfig rack = OldBox();
        rack.deviceID = "Norvek 41-93-K-20 1010";
        rig.AddBoard(rack);
        EXPECT_TRUE(rig.Run());
        EXPECT_TRUE(rig.prompts.messageBoxes.empty());
        EXPECT_FALSE(rig.box->IsOpen());
        EXPECT_EQ(2, rig.box->m_identState);
    }
}

TEST(UpdatingFmwDlg, ends_even_when_the_update_finished_before_the_dialog_was_shown)
{
    SimRig sim;
    auto board = sim.backend->AddBoard(OldBox());
    ASSERT_TRUE(sim.Load());
    QVX_TrigBox box(FastTiming());
    ASSERT_TRUE(box.IdentifyBox());
    ui::MessagePump pump;

    CUpdatingFmwDlg dlg(nullptr, &box);
    SetModalDialogRunner([&](QDialog& dialog) {
        // The thread's IDOK arriving before the modal loop runs.
        ::SendMessageA(dlg.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    SetModalDialogRunner(nullptr);
    // DoModal returned only after the thread ended: its result is there.
    EXPECT_TRUE(dlg.GetUpdateResult());
    EXPECT_EQ(1, board->ReloadCount());
    EXPECT_EQ("Segoe UI", dlg.Font().family().toStdString());
    EXPECT_EQ(20, dlg.Font().pixelSize());
}
