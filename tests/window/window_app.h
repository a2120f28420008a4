// The application for the window road tests: started as main() starts it (the start-up objects
// through the static initialisers, the application core with the installed edition, the rig
// named by NORV_RIG, the user interface over the test's QApplication and its start), with its
// per-user folders and working directory below the test's own temp folder, and closed as the
// user closes it (File > Exit through the menu, then the core's end and the finalisers).
//
// What a user sees is recorded as it happens: every message box (answered with its default
// button unless the test scripted an answer), every modal dialog (answered by the handler the
// test queued for it, otherwise cancelled and counted as unexpected) and every log line. The
// widget helpers find the real controls by command id, object name, tooltip or text and act on
// them with QTest: mouse clicks, double-clicks and keys, never a call of the frame.
//
// UI thread only.
#pragma once

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "norvui/modaldlg.h"
#include "platform/rig/rig.h"
#include "platform/ui/frame.h"
#include "platform/ui/prompts.h"
#include "platform/win/diag.h"
#include "platform/win/shell.h"
#include "support/temp_dir.h"
#include "vantor3/core/cpuinfo.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/staticinit.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/app_ui.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/model/experiment.h"

namespace norv::window {

using norv::test::Pump;
using norv::test::WaitUntil;

// ---- what the user is told --------------------------------------------------------------------

// True when the window `w` stands in front of the shown main window: it is the main window, or
// its window is a transient (parent, then the parent's parent) of the main window, which keeps
// it in front of that window on the screen.
inline bool StandsOverMainWindow(const QWidget* w)
{
    const QWidget* main = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible())
            main = top;
    for (const QWidget* at = w ? w->window() : nullptr; at; at = at->parentWidget() ? at->parentWidget()->window() : nullptr)
        if (at == main)
            return true;
    return false;
}

// Message boxes and file, folder and colour dialogs as the user meets them: every request is
// kept; a message box is answered with a scripted answer or its default button (Enter); a save
// dialog with a scripted path or the name it proposes (Save pressed on the proposal); an open
// dialog, a folder or colour picker with a scripted answer or Cancel.
class UserPrompts : public ui::Prompts {
public:
    using ui::Prompts::Prompts;

    void AnswerMessageBox(int answer) { boxAnswers_.push_back(answer); }
    void AnswerFile(std::optional<std::string> path) { fileAnswers_.push_back(std::move(path)); }
    void AnswerFolder(std::optional<std::string> path) { folderAnswers_.push_back(std::move(path)); }

    std::vector<ui::MessageBoxRequest> messageBoxes;
    std::vector<std::string> boxesBehind;  // texts of boxes whose owner does not stand over the main window
    std::vector<ui::FileRequest> fileDialogs;
    std::vector<std::string> chosenFiles;  // what each file dialog answered ("" for Cancel)
    std::vector<ui::FolderRequest> folderDialogs;

protected:
    int DoMessageBox(const ui::MessageBoxRequest& request) override
    {
        messageBoxes.push_back(request);
        // The window the program's box would stand over (the one the Qt box is made on).
        if (!StandsOverMainWindow(ui::ModalOwner()))
            boxesBehind.push_back(request.text);
        if (boxAnswers_.empty())
            return ui::DefaultButtonAnswer(request.flags);
        const int a = boxAnswers_.front();
        boxAnswers_.pop_front();
        return a;
    }
    std::optional<std::string> DoFileDialog(const ui::FileRequest& request) override
    {
        fileDialogs.push_back(request);
        std::optional<std::string> answer;
        if (!fileAnswers_.empty()) {
            answer = fileAnswers_.front();
            fileAnswers_.pop_front();
        } else if (!request.open && !request.fileName.empty()) {
            std::filesystem::path p(request.fileName);
            if (p.is_relative() && !request.initialFolder.empty())
                p = std::filesystem::path(request.initialFolder) / p;
            answer = ui::ApplyDefaultExtension(p.string(), request.defaultExt);
        }
        chosenFiles.push_back(answer.value_or(""));
        return answer;
    }
    std::optional<std::string> DoPickFolder(const ui::FolderRequest& request) override
    {
        folderDialogs.push_back(request);
        if (folderAnswers_.empty())
            return std::nullopt;
        auto a = folderAnswers_.front();
        folderAnswers_.pop_front();
        return a;
    }
    std::optional<COLORREF> DoPickColor(const ui::ColorRequest&) override { return std::nullopt; }

private:
    std::deque<int> boxAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::deque<std::optional<std::string>> folderAnswers_;
};

// The texts of message boxes from index `from` on, one per line, for a failure's message.
inline std::string BoxTexts(const UserPrompts& prompts, std::size_t from = 0)
{
    std::string text;
    for (std::size_t i = from; i < prompts.messageBoxes.size(); ++i)
        text += "\n  box: " + prompts.messageBoxes[i].text;
    return text;
}

// Every modal dialog the program runs. A handler queued for a dialog's title gets the dialog,
// shown on the screen, and works its widgets; the dialog's answer is what the widgets did
// (OK pressed: accepted). A dialog without a handler is cancelled and kept as unexpected, and
// a dialog that a handler left open is rejected and kept as left open.
class ModalDialogs {
public:
    using Handler = std::function<void(QDialog&)>;

    ModalDialogs()
    {
        SetModalDialogRunner([this](QDialog& dialog) { return Run(dialog); });
    }
    ~ModalDialogs() { SetModalDialogRunner(nullptr); }
    ModalDialogs(const ModalDialogs&) = delete;
    ModalDialogs& operator=(const ModalDialogs&) = delete;

    // The handler for the next dialog whose title contains `title`.
    void Expect(std::string title, Handler handler) { handlers_.push_back({std::move(title), std::move(handler)}); }
    // Drops the handlers whose dialogs did not come.
    void ClearPending() { handlers_.clear(); }
    // Handlers queued and not used yet (their dialog never came).
    std::vector<std::string> Pending() const
    {
        std::vector<std::string> out;
        for (const auto& h : handlers_)
            out.push_back(h.title);
        return out;
    }

    std::vector<std::string> shown;       // titles, in order
    std::vector<std::string> behind;      // titles of dialogs that do not stand over the main window
    std::vector<std::string> unexpected;  // titles of dialogs no handler was queued for
    std::vector<std::string> leftOpen;    // titles of dialogs a handler did not close

private:
    struct Entry {
        std::string title;
        Handler handler;
    };

    int Run(QDialog& dialog)
    {
        const std::string title = dialog.windowTitle().toStdString();
        shown.push_back(title);
        if (!StandsOverMainWindow(&dialog))
            behind.push_back(title);
        const auto it = std::find_if(handlers_.begin(), handlers_.end(),
                                     [&](const Entry& e) { return title.find(e.title) != std::string::npos; });
        if (it == handlers_.end()) {
            unexpected.push_back(title);
            return IDCANCEL;
        }
        Handler handler = std::move(it->handler);
        handlers_.erase(it);
        dialog.setResult(0);
        dialog.show();
        (void)QTest::qWaitForWindowExposed(&dialog, 5000);
        Pump();
        handler(dialog);
        Pump();
        if (dialog.isVisible()) {
            leftOpen.push_back(title);
            dialog.reject();
        }
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }

    std::deque<Entry> handlers_;
};

// Every log line as it is written, with its code when the entry was stored.
class LogLines : public NorvLogSubscriber {
public:
    LogLines() { TheNorvLog().AddSubscriber(this); }
    ~LogLines() override { TheNorvLog().RemoveSubscriber(this); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int lastIndex) override
    {
        std::string code;
        NorvLog& log = TheNorvLog();
        if (lastIndex >= 0 && log.GetEntryMessage(lastIndex) == message)
            code = log.GetEntryCode(lastIndex);
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(code.empty() ? std::string(message) : code + " " + message);
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_.size();
    }
    // True when a line from `from` on holds `text`.
    bool Has(const std::string& text, std::size_t from = 0) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = from; i < lines_.size(); ++i)
            if (lines_[i].find(text) != std::string::npos)
                return true;
        return false;
    }
    // The lines from `from` on that report a fault: a word of failure. The platform's notes on
    // what this system leaves to the machine ("this program does not ...") are no faults.
    std::vector<std::string> Errors(std::size_t from = 0) const
    {
        const std::vector<std::string> lines = Lines();
        std::vector<std::string> out;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (IsError(lines[i]))
                out.push_back(lines[i]);
        return out;
    }
    // The last lines, for a failure's message.
    std::string Tail(std::size_t count = 12) const
    {
        const std::vector<std::string> lines = Lines();
        std::string text;
        for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
            text += "\n  log: " + lines[i];
        return text;
    }

    static bool IsError(const std::string& line)
    {
        std::string lower;
        for (char c : line)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("this program does not") != std::string::npos)
            return false;
        for (const char* word : {"error", "fail", "cannot", "can not", "can't", "refused", "corrupt", "exception",
                                 "not saved", "doesn't exist", "does not exist", "not found", "missing"})
            if (lower.find(word) != std::string::npos)
                return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// ---- the program --------------------------------------------------------------------------------

// The per-user folders (home, configuration, runtime) and the working directory of the program,
// below the test's temp folder, for the life of the object.
class UserEnvironment {
public:
    explicit UserEnvironment(const std::filesystem::path& root) : root_(root)
    {
        for (const char* name : {"home", "config", "runtime", "work"})
            std::filesystem::create_directories(root / name);
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
        Set("HOME", root / "home");
        Set("XDG_CONFIG_HOME", root / "config");
        Set("XDG_RUNTIME_DIR", root / "runtime");
        oldWorking_ = std::filesystem::current_path();
        std::filesystem::current_path(root / "work");
    }
    ~UserEnvironment()
    {
        std::error_code ec;
        std::filesystem::current_path(oldWorking_, ec);
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->set)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }
    UserEnvironment(const UserEnvironment&) = delete;
    UserEnvironment& operator=(const UserEnvironment&) = delete;

    std::filesystem::path Home() const { return root_ / "home"; }
    std::filesystem::path WorkingDirectory() const { return root_ / "work"; }

    void Set(const char* name, const std::filesystem::path& value) { Set(name, value.string()); }
    void Set(const char* name, const std::string& value)
    {
        Saved s{name, false, {}};
        if (const char* v = std::getenv(name)) {
            s.set = true;
            s.value = v;
        }
        saved_.push_back(std::move(s));
        setenv(name, value.c_str(), 1);
    }

private:
    struct Saved {
        std::string name;
        bool set;
        std::string value;
    };
    std::filesystem::path root_;
    std::filesystem::path oldWorking_;
    std::vector<Saved> saved_;
};

// The application core that main() makes in its start-up objects (one at a time).
inline std::unique_ptr<CVantorApp>& StartedCore()
{
    static std::unique_ptr<CVantorApp> core;
    return core;
}

// The folder whose "edition.ini" the start reads: the program's own folder, unless the test
// installed an edition setting of its own (WindowApp::InstallEdition), which keeps the setting
// out of the folder that every test program shares.
inline std::filesystem::path& EditionSettingFolder()
{
    static std::filesystem::path folder;
    return folder;
}

// main()'s start-up objects, registered as main registers them: the logger, the application
// core with the installed edition, the rig, the processor's identity,
// and the devices' objects (front panel list, trigger box).
inline void RegisterProgramInitializers()
{
    RegisterStaticInitializer(StaticInitStage::Logger, "NorvLog", [] {
        g_pNorvLog = &TheNorvLog();
        win::SetDiagnosticSink([](const std::string& line) {
            NorvLog& log = TheNorvLog();
            log.SetLocation(__FILE__, __LINE__, 0);
            log.Log("%s", line.c_str());
        });
    });
    RegisterStaticInitializer(
        StaticInitStage::ApplicationObject, "CVantorApp",
        [] {
            StartedCore() = std::make_unique<CVantorApp>();
            const std::filesystem::path& own = EditionSettingFolder();
            StartedCore()->LoadInstalledEdition(own.empty() ? std::filesystem::path(win::GetProgramFolder()) : own);
            SetVantorApp(StartedCore().get());
            // main() installs its crash reports here; a test's crash is reported by the test run.
        },
        [] {
            SetVantorApp(nullptr);
            StartedCore().reset();
        });
    RegisterStaticInitializer(StaticInitStage::CameraModelList, "Rig",
                              [] { (void)rig::InstallRigFromSettings(); }, [] { rig::UninstallRig(); });
    RegisterStaticInitializer(StaticInitStage::ProcessorIdentification, "CCpuInfo", [] { (void)CCpuInfo::Current(); });
    RegisterDeviceInitializers();
}

// The running application, its user-visible records and its close.
class WindowApp {
public:
    // root: the test's temp folder; rig: the NORV_RIG setting.
    explicit WindowApp(const std::filesystem::path& root, const char* rig = "three-wavelength")
        : env_(root), root_(root), prompts_("NorvPhoto")
    {
        env_.Set("NORV_RIG", std::string(rig));
        // The experiment list is process-wide: a start that follows another in the same
        // process begins without the experiments of the one before, as a new process does.
        MainExperimentList().Clear();
        TheVideoConfig() = VideoConfigState{};
    }

    ~WindowApp()
    {
        if (app_ && !exited_)
            Exit(nullptr);
        dialogs_.reset();
        EditionSettingFolder().clear();
    }

    // Writes `settingText` as the "edition.ini" that the start reads (before Start), as an
    // installation beside the program holds it: "Flags=BCD\n".
    void InstallEdition(const std::string& settingText)
    {
        const std::filesystem::path folder = root_ / "program";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / kEditionSettingFileName, std::ios::binary) << settingText;
        EditionSettingFolder() = folder;
    }
    WindowApp(const WindowApp&) = delete;
    WindowApp& operator=(const WindowApp&) = delete;

    // The start as main() runs it; false with the reason in `why` when the window did not come.
    bool Start(std::string* why)
    {
        ResetStaticInitializersForTest();
        RegisterProgramInitializers();
        try {
            RunStaticInitializers();
        } catch (const std::exception& e) {
            *why = std::string("start-up failed: ") + e.what();
            return false;
        }
        initialised_ = true;
        dialogs_ = std::make_unique<ModalDialogs>();
        app_ = std::make_unique<CNorvPhotoApp>(*GetVantorApp());
        app_->SetPrompts(&prompts_);
        if (!app_->InitInstance()) {
            *why = "the application's start refused to run" + BoxTexts(prompts_) + log_.Tail();
            return false;
        }
        if (!WaitUntil([&] { return Window() != nullptr && Window()->isVisible(); }, 30)) {
            *why = "no main window is shown" + log_.Tail();
            return false;
        }
        Pump();
        return true;
    }

    // File > Exit through the menu bar, the loop's end (the window gone), the core's end and the
    // finalisers. False (with `why`) when the menu or the command was not there or the window
    // stayed; the program is ended either way.
    bool Exit(std::string* why)
    {
        if (exited_)
            return true;
        exited_ = true;
        bool ok = true;
        std::string reason;
        if (app_ && app_->GetMainFrame() && app_->GetMainFrame()->GetSafeHwnd()) {
            norv::test::RunWatched("File > Exit", [&] {
                ok = ChooseMenu({"File", "Exit"}, &reason);
                if (ok && !WaitUntil([&] { return !app_->GetMainFrame()->GetSafeHwnd(); }, 50)) {
                    ok = false;
                    reason = "the window stayed open after File > Exit" + BoxTexts(prompts_);
                }
            });
            if (!ok && app_->GetMainFrame()->GetSafeHwnd())
                norv::test::RunWatched("the close box", [&] {
                    app_->GetMainFrame()->SendMessage(WM_CLOSE);
                    Pump();
                });
        }
        if (app_) {
            app_->ExitInstance();
            app_.reset();
        }
        if (initialised_)
            RunStaticFinalizers();
        if (why)
            *why = reason;
        return ok;
    }

    // The main window (a top-level QMainWindow that is shown).
    static QMainWindow* Window()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible())
                return m;
        return nullptr;
    }

    // Opens the menus of `path` ("File", "Exit") with mouse clicks on the menu bar and on each
    // item, as the user does.
    bool ChooseMenu(const std::vector<std::string>& path, std::string* why);

    UserPrompts& Prompts() { return prompts_; }
    ModalDialogs& Dialogs() { return *dialogs_; }
    // The running main frame (null before the start and after the exit), for reading what the
    // window shows.
    CMainFrame* Frame() const { return app_ ? app_->GetMainFrame() : nullptr; }
    const LogLines& Log() const { return log_; }
    const UserEnvironment& Environment() const { return env_; }

private:
    UserEnvironment env_;
    std::filesystem::path root_;
    LogLines log_;
    UserPrompts prompts_;
    std::unique_ptr<ModalDialogs> dialogs_;
    std::unique_ptr<CNorvPhotoApp> app_;
    bool initialised_ = false;
    bool exited_ = false;
};

// True when the program logged a line holding `text` from its line `from` on.
inline bool Logged(const WindowApp& app, const std::string& text, std::size_t from = 0)
{
    return app.Log().Has(text, from);
}

// ---- finding widgets ------------------------------------------------------------------------------

inline std::string Plain(const QString& text)
{
    std::string out;
    for (QChar c : text)
        if (c != QLatin1Char('&'))
            out += QString(c).toStdString();
    return out;
}

// Shown and on screen: the widget and every parent are visible.
inline bool IsShown(const QWidget* w) { return w && w->isVisible() && !w->visibleRegion().isEmpty(); }

// The dock widget (pane) whose title is `title`, shown; null when none.
inline QDockWidget* Pane(const std::string& title)
{
    QMainWindow* main = WindowApp::Window();
    if (!main)
        return nullptr;
    for (QDockWidget* d : main->findChildren<QDockWidget*>())
        if (d->isVisible() && Plain(d->windowTitle()) == title)
            return d;
    return nullptr;
}

// The titles of the shown panes, for a failure's message.
inline std::string PaneTitles()
{
    std::string text;
    if (QMainWindow* main = WindowApp::Window())
        for (QDockWidget* d : main->findChildren<QDockWidget*>())
            if (d->isVisible())
                text += " \"" + Plain(d->windowTitle()) + "\"";
    return text;
}

// The shown "Start" buttons of the shown Source panes: each LED's switch.
inline std::vector<QPointer<QToolButton>> SourcePaneStartButtons()
{
    std::vector<QPointer<QToolButton>> starts;
    for (QDockWidget* d : WindowApp::Window()->findChildren<QDockWidget*>())
        if (d->isVisible() && Plain(d->windowTitle()).rfind("Source", 0) == 0)
            for (QToolButton* b : d->findChildren<QToolButton*>())
                if (b->isVisible() && Plain(b->text()) == "Start")
                    starts.push_back(b);
    return starts;
}

// The toolbar button of command `id` below `scope` (the main window when null): a shown
// QToolBar's action with that command id, and the widget the toolbar shows for it.
inline QWidget* CommandButton(UINT id, QWidget* scope = nullptr)
{
    if (!scope)
        scope = WindowApp::Window();
    if (!scope)
        return nullptr;
    for (QToolBar* bar : scope->findChildren<QToolBar*>()) {
        if (!bar->isVisible())
            continue;
        for (QAction* a : bar->actions())
            if (ui::CFrameWnd::CommandIdOf(a) == id && a->isVisible())
                if (QWidget* w = bar->widgetForAction(a); w && w->isVisible())
                    return w;
    }
    return nullptr;
}

// The button's action enabled (the idle pass of the window sets it); false after `seconds`.
inline bool WaitEnabled(QWidget* w, int seconds = 20)
{
    return WaitUntil([&] { return w && w->isEnabled(); }, seconds);
}

template <class T = QWidget>
T* ByObjectName(const QString& name, QWidget* scope = nullptr)
{
    if (!scope)
        scope = WindowApp::Window();
    if (!scope)
        return nullptr;
    for (T* w : scope->findChildren<T*>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

template <class T = QAbstractButton>
T* ByText(const std::string& text, QWidget* scope = nullptr)
{
    if (!scope)
        scope = WindowApp::Window();
    if (!scope)
        return nullptr;
    for (T* w : scope->findChildren<T*>())
        if (w->isVisible() && Plain(w->text()) == text)
            return w;
    return nullptr;
}

template <class T = QWidget>
T* ByToolTip(const std::string& tip, QWidget* scope = nullptr)
{
    if (!scope)
        scope = WindowApp::Window();
    if (!scope)
        return nullptr;
    for (T* w : scope->findChildren<T*>())
        if (w->isVisible() && Plain(w->toolTip()) == tip)
            return w;
    return nullptr;
}

// ---- acting on widgets -------------------------------------------------------------------------------

// A left click in the middle of the widget, and the events it posts handled.
inline void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    Pump();
}

// The next "Add New Experiment" dialog answered as its user does: the name typed into its name
// field, then OK.
inline void AnswerNewExperimentDialog(WindowApp& app, const std::string& name)
{
    app.Dialogs().Expect("Add New Experiment", [name](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>("1106");
        QPushButton* ok = ByText<QPushButton>("OK", &dialog);
        if (!field || !ok)
            return;
        Click(field);
        QTest::keyClicks(field, QString::fromStdString(name));
        Click(ok);
    });
}

// A click on the menu bar's "Shrink" entry (a command of its own, not a menu), which reads
// "Expand" on the reduced window and brings it back; false when the menu bar shows neither.
inline bool ClickShrink(QMainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    for (QAction* a : bar->actions())
        if (a->isVisible() && (Plain(a->text()) == "Shrink" || Plain(a->text()) == "Expand")) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
            Pump();
            return true;
        }
    return false;
}

// Clicks the toolbar button of command `id` once it is enabled; false with `why` when it is
// not there or stays disabled.
inline bool ClickCommand(UINT id, std::string* why, QWidget* scope = nullptr, int seconds = 20)
{
    QWidget* button = nullptr;
    WaitUntil([&] { return (button = CommandButton(id, scope)) != nullptr; }, seconds);
    if (!button) {
        *why = "no toolbar button for command " + std::to_string(id) + " is shown";
        return false;
    }
    if (!WaitEnabled(button, seconds)) {
        *why = "the toolbar button of command " + std::to_string(id) + " stays disabled";
        return false;
    }
    Click(button);
    return true;
}

// The table cell at table row and column, scrolled into view.
inline QPoint CellCentre(QTableWidget* table, int tableRow, int tableCol)
{
    QTableWidgetItem* item = table->item(tableRow, tableCol);
    if (!item)
        return {};
    table->scrollToItem(item);
    Pump();
    return table->visualItemRect(item).center();
}

// Before a drag from one list of a dialog onto another: the drop goes to the list the X server
// shows under the pointer, and the tests share one screen, so another test's window may lie
// over the dialog. The dialog is raised until both ends of the drag (global points) show its
// own lists, for up to `seconds`.
inline bool RaiseUntilListsShown(QTableWidget* from, const QPoint& start, QTableWidget* to, const QPoint& end,
                                 int seconds = 10)
{
    auto shows = [](QTableWidget* list, const QPoint& global) {
        QWidget* at = QApplication::widgetAt(global);
        return at && (at == list || list->isAncestorOf(at));
    };
    return WaitUntil([&] {
        from->window()->raise();
        from->window()->activateWindow();
        Pump();
        return shows(from, start) && shows(to, end);
    }, seconds);
}

inline void ClickCell(QTableWidget* table, int tableRow, int tableCol)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(table, tableRow, tableCol));
    Pump();
}

inline void DoubleClickCell(QTableWidget* table, int tableRow, int tableCol)
{
    // A double-click as the system sends it: press, release, double-click, release.
    const QPoint at = CellCentre(table, tableRow, tableCol);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Pump();
}

// Double-clicks the cell to open its editor, types the text and presses Enter.
inline bool TypeIntoCell(QTableWidget* table, int tableRow, int tableCol, const std::string& text, std::string* why)
{
    DoubleClickCell(table, tableRow, tableCol);
    QLineEdit* editor = nullptr;
    WaitUntil([&] {
        for (QLineEdit* e : table->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        return editor != nullptr;
    }, 5);
    if (!editor) {
        *why = "no editor opened on cell (" + std::to_string(tableRow) + ", " + std::to_string(tableCol) + ")";
        return false;
    }
    // The old text removed from its end, key by key (the cell's key check sees each one).
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = editor->text().size(); i > 0; --i)
        QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QString::fromStdString(text));
    QTest::keyClick(editor, Qt::Key_Return);
    Pump();
    return true;
}

// Chooses the combo's entry `text` as the user does: a click opens the list, the arrow keys
// move to the entry and Enter takes it.
inline bool ChooseInCombo(QComboBox* combo, const std::string& text, std::string* why)
{
    const int target = combo->findText(QString::fromStdString(text));
    if (target < 0) {
        std::string items;
        for (int i = 0; i < combo->count(); ++i)
            items += " \"" + combo->itemText(i).toStdString() + "\"";
        *why = "the combo has no entry \"" + text + "\"; it has" + items;
        return false;
    }
    if (!WaitEnabled(combo, 20)) {
        *why = "the combo stays disabled";
        return false;
    }
    Click(combo);
    QAbstractItemView* list = combo->view();
    if (!WaitUntil([&] { return list->isVisible(); }, 30)) {
        *why = "the combo's list did not open";
        return false;
    }
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    Pump();
    if (!WaitUntil([&] { return !list->isVisible(); }, 20)) {
        *why = "the combo's list stays open after Enter";
        return false;
    }
    return true;
}

// The dialogs and message windows still shown on the screen (other than the main window).
inline std::vector<std::string> OpenDialogs()
{
    std::vector<std::string> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QDialog*>(w) || (w->isWindow() && w->isModal())))
            out.push_back(w->windowTitle().toStdString() + " (" + w->metaObject()->className() + ")");
    return out;
}

inline bool WindowApp::ChooseMenu(const std::vector<std::string>& path, std::string* why)
{
    QMainWindow* main = Window();
    QMenuBar* bar = main ? main->menuBar() : nullptr;
    if (!bar || path.empty()) {
        *why = "no menu bar";
        return false;
    }
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->isVisible() && Plain(a->text()) == path[0])
            top = a;
    if (!top || !top->menu()) {
        *why = "no \"" + path[0] + "\" menu in the menu bar";
        return false;
    }
    // The menu opens on the click, as it does for the user; a click that left it shut (the list
    // of another control still standing open, a press the bar did not take under load) is made
    // again, as the user would click once more, and the reason names what the bar saw.
    QMenu* menu = top->menu();
    int shows = 0;
    int hides = 0;
    const QMetaObject::Connection shown = QObject::connect(menu, &QMenu::aboutToShow, [&] { ++shows; });
    const QMetaObject::Connection hidden = QObject::connect(menu, &QMenu::aboutToHide, [&] { ++hides; });
    std::string stale;
    bool opened = false;
    for (int click = 0; click < 4 && !opened; ++click) {
        // A click outside an open list or menu closes it before it reaches the bar.
        if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != menu) {
            stale += std::string(stale.empty() ? "" : ", ") + popup->metaObject()->className();
            popup->close();
            Pump();
        }
        if (!menu->isVisible())
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
        opened = WaitUntil([&] { return menu->isVisible(); }, 7);
    }
    QObject::disconnect(shown);
    QObject::disconnect(hidden);
    if (!opened) {
        QWidget* modal = QApplication::activeModalWidget();
        *why = "the \"" + path[0] + "\" menu did not open in four clicks (shown " + std::to_string(shows) +
               " times, hidden " + std::to_string(hides) + " times; bar " + (bar->isEnabled() ? "enabled" : "disabled") +
               ", item " + (top->isEnabled() ? "enabled" : "disabled") + ", window " +
               (main->isEnabled() ? "enabled" : "disabled") + (stale.empty() ? "" : ", lists left open: " + stale) +
               (modal ? ", modal " + modal->windowTitle().toStdString() : std::string()) + ")";
        return false;
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (i > 1 && !WaitUntil([&] { return menu->isVisible(); }, 30)) {
            *why = "the \"" + path[i - 1] + "\" menu did not open";
            return false;
        }
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->isVisible() && Plain(a->text()).rfind(path[i], 0) == 0)
                item = a;
        if (!item) {
            std::string items;
            for (QAction* a : menu->actions())
                items += " \"" + Plain(a->text()) + "\"";
            menu->hide();
            *why = "no \"" + path[i] + "\" in the \"" + path[i - 1] + "\" menu; it has" + items;
            return false;
        }
        if (!item->isEnabled()) {
            menu->hide();
            *why = "\"" + path[i] + "\" is disabled";
            return false;
        }
        QMenu* next = item->menu();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
        if (next)
            menu = next;
    }
    Pump();
    return true;
}

// An experiment made as the user makes it: the Experiments pane's "+", the name typed into the
// dialog, OK, and the new row clicked; true when it is the current experiment (else the reason
// in `why`).
inline bool AddCurrentExperiment(WindowApp& app, const std::string& name, std::string* why)
{
    QDockWidget* experiments = Pane("Experiments");
    if (!experiments) {
        *why = "no Experiments pane; panes:" + PaneTitles();
        return false;
    }
    AnswerNewExperimentDialog(app, name);
    if (!ClickCommand(33289, why, experiments))
        return false;
    QTableWidget* grid = nullptr;
    QTableWidgetItem* row = nullptr;
    if (!WaitUntil([&] {
            for (QTableWidget* t : experiments->findChildren<QTableWidget*>())
                if (t->isVisible())
                    for (QTableWidgetItem* item : t->findItems(QString::fromStdString(name), Qt::MatchExactly))
                        grid = t, row = item;
            return row != nullptr;
        }, 10)) {
        *why = "no row \"" + name + "\" in the Experiments pane" + BoxTexts(app.Prompts());
        return false;
    }
    ClickCell(grid, row->row(), row->column());
    if (!WaitUntil([&] {
            const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
            return e && e->m_name == name;
        }, 10)) {
        *why = "the experiment's row was clicked and it did not become current" + BoxTexts(app.Prompts());
        return false;
    }
    return true;
}

} // namespace norv::window
