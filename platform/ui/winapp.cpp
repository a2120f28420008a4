#include "platform/ui/winapp.h"

#include <QApplication>
#include <QEvent>

#include <clocale>

namespace ui {

namespace {

QEvent::Type PumpEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CWinApp* gApp = nullptr;

} // namespace

MessagePump::MessagePump()
{
    // Runs on whichever thread queued work: posting an event is thread-safe and never blocks.
    win::SetWakeupCallback([this] { QCoreApplication::postEvent(this, new QEvent(PumpEventType())); });
}

MessagePump::~MessagePump()
{
    // Waits for a callback under way, so none posts to this object once it is gone; events
    // already posted are dropped by Qt with their receiver.
    win::SetWakeupCallback(nullptr);
}

win::PumpResult MessagePump::Pump()
{
    win::PumpResult r = win::PumpMessages();
    if (r.quit) {
        quitPending_ = true;
        quitCode_ = r.exitCode;
        QCoreApplication::exit(r.exitCode);
    }
    return r;
}

bool MessagePump::event(QEvent* e)
{
    if (e->type() == PumpEventType()) {
        Pump();
        return true;
    }
    return QObject::event(e);
}

CWinApp::CWinApp(int& argc, char** argv, std::string displayName) : displayName_(std::move(displayName))
{
    if (!QApplication::instance())
        ownApp_ = std::make_unique<QApplication>(argc, argv);
    Init();
}

CWinApp::CWinApp(std::string displayName) : displayName_(std::move(displayName))
{
    Init();
}

void CWinApp::Init()
{
    // The Qt application object applies the user's locale to the C library; numbers in files
    // and in texts that are parsed back are written and read with the "C" format whatever the
    // user's language is, so the C library's number format goes back to "C".
    std::setlocale(LC_NUMERIC, "C");
    qtPrompts_.SetDisplayName(displayName_);
    QApplication::setApplicationDisplayName(QString::fromStdString(displayName_));
    pump_ = std::make_unique<MessagePump>();
    gApp = this;
}

CWinApp::~CWinApp()
{
    if (gApp == this)
        gApp = nullptr;
    pump_.reset(); // clears the wake-up before the QApplication goes
}

CWinApp* CWinApp::Current()
{
    return gApp;
}

int CWinApp::Run()
{
    // A WM_QUIT drained before the loop started (by a nested loop of InitInstance) ends the
    // program at once instead of leaving an event loop that nothing will end.
    int code = pump_->QuitPending() ? pump_->QuitCode() : QApplication::exec();
    exitCode_ = pump_->QuitPending() ? pump_->QuitCode() : code;
    pump_->ClearQuit();
    return ExitInstance();
}

void CWinApp::SetDisplayName(std::string name)
{
    displayName_ = std::move(name);
    qtPrompts_.SetDisplayName(displayName_);
    if (prompts_)
        prompts_->SetDisplayName(displayName_);
    QApplication::setApplicationDisplayName(QString::fromStdString(displayName_));
}

Prompts& CWinApp::GetPrompts()
{
    return prompts_ ? *prompts_ : qtPrompts_;
}

void CWinApp::SetPrompts(Prompts* prompts)
{
    prompts_ = prompts;
    if (prompts_)
        prompts_->SetDisplayName(displayName_);
}

int RunApplication(CWinApp& app)
{
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}

Prompts& CurrentPrompts()
{
    if (CWinApp* app = CWinApp::Current())
        return app->GetPrompts();
    static QtPrompts fallback;
    return fallback;
}

int AfxMessageBox(const std::string& text, UINT flags)
{
    return CurrentPrompts().MessageBox(text, flags);
}

} // namespace ui
