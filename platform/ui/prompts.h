// The one seam through which the user interface asks the user something: message boxes, file
// open/save dialogs, the folder picker and the colour picker. The default (QtPrompts) shows Qt
// dialogs; ScriptedPrompts answers from a script and records every request, so tests can drive
// every dialog without a user.
//
// The public calls are the same for every implementation and do the common work once: message
// boxes get the application's display name as title and, when the caller names no icon, the
// warning icon; file requests are normalised (NormalizeFileRequest) before the implementation
// sees them, and a name chosen in a save dialog without an extension gets the default one.
//
// Threads: UI thread only (dialogs are modal and run a nested event loop).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/uidef.h"

class QDialog;
class QWidget;

namespace ui {

struct MessageBoxRequest {
    std::string title;
    std::string text;
    UINT flags = MB_OK;  // buttons | icon | default button
};

struct FileRequest {
    bool open = true;            // open dialog (true) or save dialog (false)
    std::string defaultExt;      // without the dot: "xml"
    std::string fileName;        // proposed name or full path; may be empty
    std::string filter;          // "XML Layout Files (*.xml)|*.xml|All Files (*.*)|*.*||"
    std::string initialFolder;   // may be empty
    std::string title;           // empty: the dialog's own title
    DWORD flags = 0;             // OFN_*
};

struct FolderRequest {
    std::string title;
    std::string initialFolder;
};

struct ColorRequest {
    COLORREF initial = 0;
};

// One filter entry of a "Description|patterns|..." text: the description as given and the
// patterns split at ';' ("*.avi", "*.mpg", ...). Empty patterns are dropped.
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};
std::vector<FileFilter> ParseFileFilter(const std::string& filter);
// The same filter as Qt name filters: "Description (*.a *.b)", one per entry.
std::vector<std::string> ToQtNameFilters(const std::string& filter);
// A save dialog creates files: OFN_FILEMUSTEXIST is dropped. The default extension always
// matches the filter: when it names no extension that a pattern of the filter has (patterns
// such as "*.*" are ignored), the first concrete extension of the filter takes its place, so a
// name typed without an extension is written with an extension the loaders look for.
FileRequest NormalizeFileRequest(FileRequest request);
// Appends "." + ext when the file name of `path` has no extension (and ext is not empty).
std::string ApplyDefaultExtension(const std::string& path, const std::string& ext);

class Prompts {
public:
    explicit Prompts(std::string displayName = {}) : displayName_(std::move(displayName)) {}
    virtual ~Prompts() = default;
    Prompts(const Prompts&) = delete;
    Prompts& operator=(const Prompts&) = delete;

    // The title of every message box.
    void SetDisplayName(std::string name) { displayName_ = std::move(name); }
    const std::string& GetDisplayName() const { return displayName_; }

    // Shows a message box titled with the display name; returns IDOK, IDCANCEL, IDYES, ...
    int MessageBox(const std::string& text, UINT flags = MB_OK);
    // The same with a title of the caller's (the application core's warnings carry one).
    int MessageBoxWithTitle(const std::string& title, const std::string& text, UINT flags);
    // The chosen path, or nothing when the user cancelled.
    std::optional<std::string> FileDialog(const FileRequest& request);
    std::optional<std::string> PickFolder(const FolderRequest& request);
    std::optional<COLORREF> PickColor(const ColorRequest& request);

    // The window the dialogs are centred on (the main frame's widget); may be null.
    void SetParentWidget(QWidget* parent) { parent_ = parent; }
    QWidget* GetParentWidget() const { return parent_; }

protected:
    virtual int DoMessageBox(const MessageBoxRequest& request) = 0;
    virtual std::optional<std::string> DoFileDialog(const FileRequest& request) = 0;
    virtual std::optional<std::string> DoPickFolder(const FolderRequest& request) = 0;
    virtual std::optional<COLORREF> DoPickColor(const ColorRequest& request) = 0;

private:
    std::string displayName_;
    QWidget* parent_ = nullptr;
};

// The window a modal box or dialog of this program stands over: the active modal dialog, else
// the active window of this program (a floating pane the user works in), else the main window
// (the current prompts' parent widget). Null before the main window exists.
QWidget* ModalOwner();

// A dialog about to run modally made a transient of its owner, so that the window manager keeps
// it in front of the main window: a dialog made without a parent, or whose parent's window is
// not shown, gets ModalOwner as its parent (its window flags kept). A dialog that stands over a
// shown window already is left as it is.
void StandOverOwner(QDialog& dialog);

// Qt's dialogs (QMessageBox, QFileDialog, QColorDialog).
class QtPrompts : public Prompts {
public:
    using Prompts::Prompts;

protected:
    int DoMessageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> DoFileDialog(const FileRequest& request) override;
    std::optional<std::string> DoPickFolder(const FolderRequest& request) override;
    std::optional<COLORREF> DoPickColor(const ColorRequest& request) override;

};

// Answers from a script and keeps every request. Each kind of request has its own queue of
// answers; when a queue is empty the request is answered as if the user pressed Enter on a
// message box (its default button) or cancelled a dialog, and `unscripted` counts it.
class ScriptedPrompts : public Prompts {
public:
    using Prompts::Prompts;

    void AnswerMessageBox(int answer) { boxAnswers_.push_back(answer); }
    void AnswerFile(std::optional<std::string> path) { fileAnswers_.push_back(std::move(path)); }
    void AnswerFolder(std::optional<std::string> path) { folderAnswers_.push_back(std::move(path)); }
    void AnswerColor(std::optional<COLORREF> color) { colorAnswers_.push_back(color); }

    std::vector<MessageBoxRequest> messageBoxes;
    std::vector<FileRequest> fileDialogs;   // as normalised
    std::vector<FolderRequest> folderDialogs;
    std::vector<ColorRequest> colorDialogs;
    int unscripted = 0;

    // The texts of the message boxes shown, in order.
    std::vector<std::string> Texts() const;

protected:
    int DoMessageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> DoFileDialog(const FileRequest& request) override;
    std::optional<std::string> DoPickFolder(const FolderRequest& request) override;
    std::optional<COLORREF> DoPickColor(const ColorRequest& request) override;

private:
    std::deque<int> boxAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::deque<std::optional<std::string>> folderAnswers_;
    std::deque<std::optional<COLORREF>> colorAnswers_;
};

// The answer of the default button of a message-box style (MB_DEFBUTTONn of its buttons).
int DefaultButtonAnswer(UINT flags);

} // namespace ui
