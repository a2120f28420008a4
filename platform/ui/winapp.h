// The application object and the pump that joins platform/win's message queue to Qt's event
// loop.
//
// MessagePump: made on the UI thread (the wake-up belongs to the thread that registers it), it registers a wake-up callback with platform/win. The
// callback (any thread, never blocks) posts a Qt event to the pump; its handler, on the UI
// thread, drains the queue with win::PumpMessages and, when WM_QUIT was taken, ends the Qt loop
// with its exit code. The destructor clears the callback (which waits for a call under way)
// before the object the callback posts to goes away.
//
// CWinApp: InitInstance / Run / ExitInstance on a QApplication (made here when none exists
// yet), the display name (title of every message box), the show command of the main window
// (m_nCmdShow), the main window and the prompts seam. One application object per process;
// UI thread only.
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "platform/ui/prompts.h"
#include "platform/ui/uidef.h"

class QApplication;

namespace ui {

class CWnd;

class MessagePump : public QObject {
public:
    MessagePump();
    ~MessagePump() override;

    // Drains the queue now (also what the posted event does). Returns what was dispatched.
    win::PumpResult Pump();
    // A WM_QUIT taken from the queue that no Run has ended on yet, and its exit code.
    bool QuitPending() const { return quitPending_; }
    int QuitCode() const { return quitCode_; }
    // Run takes the pending quit.
    void ClearQuit() { quitPending_ = false; }

    bool event(QEvent* e) override;

private:
    bool quitPending_ = false;
    int quitCode_ = 0;
};

class CWinApp {
public:
    // argc/argv are passed to the QApplication when this object makes it; they must outlive
    // the application object.
    CWinApp(int& argc, char** argv, std::string displayName);
    // Uses the QApplication that exists already (tests make one for the whole program).
    explicit CWinApp(std::string displayName);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The application object of the process, null when none lives.
    static CWinApp* Current();

    // FALSE stops the program (Run is then not called).
    virtual BOOL InitInstance() { return TRUE; }
    // Runs the event loop until WM_QUIT (or QApplication::quit), then ExitInstance; returns
    // what ExitInstance returns.
    virtual int Run();
    // Default: the exit code of the WM_QUIT that ended the loop (0 when none).
    virtual int ExitInstance() { return exitCode_; }

    const std::string& GetDisplayName() const { return displayName_; }
    void SetDisplayName(std::string name);

    // The prompts every dialog goes through: QtPrompts unless a test puts its own (not owned).
    Prompts& GetPrompts();
    void SetPrompts(Prompts* prompts);

    MessagePump& Pump() { return *pump_; }

    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;

protected:
    int exitCode_ = 0;

private:
    void Init();

    std::unique_ptr<QApplication> ownApp_;
    std::string displayName_;
    std::unique_ptr<MessagePump> pump_;
    QtPrompts qtPrompts_;
    Prompts* prompts_ = nullptr;
};

// The program's start: InitInstance, then Run when it succeeded, else ExitInstance.
int RunApplication(CWinApp& app);

// The prompts of the current application (a fallback QtPrompts when none lives).
Prompts& CurrentPrompts();
// A message box through the current application's prompts.
int AfxMessageBox(const std::string& text, UINT flags = MB_OK);

} // namespace ui
