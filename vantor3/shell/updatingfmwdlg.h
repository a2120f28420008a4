// The trigger-box firmware update at start-up: the wait dialog CUpdatingFmwDlg, whose thread
// writes the program's configuration image into the box's flash while the dialog shows, and
// CheckTriggerBoxFirmware, the start-up check of the photometry editions that finds the box,
// compares its firmware and offers the update.
//
// Threads: the dialog and the check belong to the UI thread. UpdateFirmwareThread runs the
// update on its own thread and ends the dialog with a WM_COMMAND IDOK posted to its window;
// DoModal returns only after that thread has ended, so the caller reads the result and the box
// without a race. No request is posted to the trigger-box worker before the check has ended,
// and the update holds the trigger-box lock throughout.
#pragma once

#include <QFont>

#include <atomic>
#include <string>

#include "platform/ui/prompts.h"
#include "platform/ui/wnd.h"

class CVantorApp;
class QVX_TrigBox;

class CUpdatingFmwDlg : public ui::CWnd {
public:
    static constexpr int IDD = 146;
    // The size of the dialog resource in dialog units.
    static constexpr int kWidthDlu = 303;
    static constexpr int kHeightDlu = 108;
    static constexpr const char* kWaitText = "\n\nFirmware loading will take several seconds.\nPlease wait...";

    // parent may be null (at start-up there is none). box: the trigger box to update; null
    // takes the process's one (TheTrigBox).
    explicit CUpdatingFmwDlg(ui::CWnd* parent = nullptr, QVX_TrigBox* box = nullptr);
    // Waits for the update thread if it still runs, closes its handle and releases the font.
    ~CUpdatingFmwDlg() override;

    // Starts the update thread, shows the dialog modally until the thread ends it, waits for
    // the thread and returns the modal result (IDOK).
    int DoModal();

    // The update's result: false until the thread has stored it.
    bool GetUpdateResult() const { return m_updateResult.load(); }

    QVX_TrigBox& Box() const { return *box_; }
    // The dialog's font (Segoe UI, 20 pixels high).
    const QFont& Font() const { return font_; }

    std::atomic<bool> m_updateResult{false};

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The dialog ends itself when the update is over; closing it meanwhile is refused.
    void OnClose() override {}

private:
    friend DWORD UpdateFirmwareThread(LPVOID dialog);
    void OnInitDialog();
    void EndDialog(int result);
    class Widget;

    ui::CWnd* parent_;
    QVX_TrigBox* box_;
    QFont font_;
    HANDLE thread_ = nullptr;
    int modalResult_ = 0;
    bool endPending_ = false; // IDOK arrived before the dialog was shown
};

// The update thread: lets the dialog appear (100 ms), runs the update on the dialog's box,
// stores the result in the dialog and ends the dialog with IDOK.
DWORD UpdateFirmwareThread(LPVOID dialog);

// ---- the start-up firmware check ----------------------------------------------------------

// The message texts of the check (serial number, firmware text, display name as given).
std::string FormatFirmwareQuestion(const std::string& serial, const std::string& firmware, const std::string& displayName);
std::string FormatFirmwareFailedMessage(const std::string& serial, const std::string& displayName);

// The trigger-box check of the photometry editions, before the main frame exists: loads the
// board library from programFolder and identifies the box (no library or no box: the program
// goes on without it, and the main frame's device detection reports it); reads the firmware
// and, when it is not the required one, asks the user. On consent the wait dialog runs the
// update and the firmware is read and compared once more. Then the system type is set by
// edition (7 with three LEDs, 8 with two, each followed by the box information; else 6).
// False when the program must end: the user refused the update, or it failed (both shown).
bool CheckTriggerBoxFirmware(CVantorApp& app, QVX_TrigBox& box, ui::Prompts& prompts, const std::string& programFolder);
