/*
 * Turns requests for message boxes, files, folders and colours into answers. The public Prompts
 * calls prepare a request and pass it to a virtual Do method, which either runs a Qt dialog or
 * takes the next answer from a script. Filter texts are split by ParseFileFilter, whose result
 * feeds both the Qt name filters and the choice of default extension. One button table serves the
 * real message boxes and the scripted default answers, so both agree on what the default button
 * means. Qt dialogs get their parent from ModalOwner.
 */
#include "platform/ui/prompts.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/ui/winapp.h"

namespace ui {

namespace {

// Text made up of spaces alone gives an empty string: the first loop moves b up to e and the
// second then has nothing to do. The casts matter because isspace is undefined for negative char
// values.
std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Empty parts are kept, so "a||" gives "a", "" and "", and an empty text gives one empty part.
// ParseFileFilter needs them to keep descriptions and patterns paired.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos)
            return parts;
        start = p + 1;
    }
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "*.xml" -> "xml"; patterns without a concrete extension ("*.*", "*", "data?") give "".
std::string PatternExtension(const std::string& pattern)
{
    // Three characters are the shortest useful pattern: "*." and one letter.
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
        return {};
    std::string ext = pattern.substr(2);
    if (ext.find_first_of("*?[") != std::string::npos)
        return {};
    return ext;
}

// The buttons of each style, in order, with their answers.
std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(UINT flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    // Plain OK and unknown styles end here, so the list is never empty and its first entry can be
    // used as a fallback.
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

// A default button the style does not have falls back to the first: MB_DEFBUTTON3 on a Yes/No box
// gives index 2 of 2 buttons, so 0 is returned.
std::size_t DefaultButtonIndex(UINT flags, std::size_t count)
{
    std::size_t i = (flags & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : (flags & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : 0;
    return i < count ? i : 0;
}

// The answer when a box is closed without choosing: Cancel when there is one, else the only
// button of an OK box, else No (Windows refuses to close such a box; Qt cannot refuse).
int EscapeAnswer(UINT flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    // This style has no Cancel button; closing it counts as Abort.
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

} // namespace

std::vector<FileFilter> ParseFileFilter(const std::string& filter)
{
    std::vector<FileFilter> out;
    std::vector<std::string> parts = Split(filter, '|');
    // Takes the parts in pairs. "XML|*.xml|All|*.*||" splits into six parts: two filters, then an
    // empty pair that stops the loop. A description left without a partner at the end is ignored.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            break; // the "||" that ends the list
        FileFilter f;
        f.description = parts[i];
        for (const std::string& p : Split(parts[i + 1], ';')) {
            std::string t = Trim(p);
            if (!t.empty())
                f.patterns.push_back(t);
        }
        // An entry is kept even when it has no patterns; ToQtNameFilters then shows it as matching
        // all files.
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<std::string> ToQtNameFilters(const std::string& filter)
{
    std::vector<std::string> out;
    for (const FileFilter& f : ParseFileFilter(filter)) {
        // Qt reads the patterns from the last parentheses of the text: replace the
        // description's own list (which may be separated by ';') with the real patterns.
        std::string desc = Trim(f.description);
        // "Video (*.avi;*.mpg)" is cut to "Video" and ends up as "Video (*.avi *.mpg)". Just the
        // last parentheses go, so "Layouts (old) (*.xml)" keeps its "(old)".
        if (!desc.empty() && desc.back() == ')') {
            std::size_t open = desc.rfind('(');
            if (open != std::string::npos)
                desc = Trim(desc.substr(0, open));
        }
        std::string entry = desc.empty() ? std::string("(") : desc + " (";
        // Without patterns the entry reads "(*)", which lets all files through.
        if (f.patterns.empty())
            entry.push_back('*');
        for (std::size_t i = 0; i < f.patterns.size(); ++i) {
            if (i)
                entry.push_back(' ');
            entry.append(f.patterns[i]);
        }
        entry.push_back(')');
        out.push_back(std::move(entry));
    }
    return out;
}

// Works on its own copy, so the caller's request stays as it was.
FileRequest NormalizeFileRequest(FileRequest request)
{
    if (!request.open)
        request.flags &= ~OFN_FILEMUSTEXIST;
    std::string ext = request.defaultExt;
    // Callers may write ".xml" or "xml"; the dot goes because ApplyDefaultExtension adds one
    // itself.
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    std::vector<FileFilter> filters = ParseFileFilter(request.filter);
    std::string first;
    bool matches = false;
    for (const FileFilter& f : filters)
        for (const std::string& p : f.patterns) {
            std::string e = PatternExtension(p);
            if (e.empty())
                continue;
            if (first.empty())
                first = e;
            // Compared without regard to case, so "XML" fits "*.xml" and keeps the caller's
            // spelling.
            if (Lower(e) == Lower(ext))
                matches = true;
        }
    // With the filter "*.xml;*.lay" the extension "txt" becomes "xml", while "lay" stays. An empty
    // extension stays empty, and a filter of "*.*" alone changes nothing.
    if (!first.empty() && !ext.empty() && !matches)
        ext = first;
    request.defaultExt = ext;
    return request;
}

std::string ApplyDefaultExtension(const std::string& path, const std::string& ext)
{
    if (ext.empty() || path.empty())
        return path;
    // The test looks at the file name alone: "dir.x/name" with "xml" becomes "dir.x/name.xml",
    // though the folder has a dot. A name such as "plan.v2" counts as having an extension and is
    // returned unchanged.
    std::filesystem::path p(path);
    if (p.has_filename() && p.filename().has_extension())
        return path;
    return path + "." + ext;
}

// Uses the same table and index rule as the Qt box, so an unscripted answer equals pressing Enter
// on the real one.
int DefaultButtonAnswer(UINT flags)
{
    auto buttons = ButtonsOf(flags);
    return buttons[DefaultButtonIndex(flags, buttons.size())].second;
}

int Prompts::MessageBox(const std::string& text, UINT flags)
{
    return MessageBoxWithTitle(displayName_, text, flags);
}

int Prompts::MessageBoxWithTitle(const std::string& title, const std::string& text, UINT flags)
{
    // The icon is added before the request is handed on, so implementations and recorded requests
    // see the final flags.
    if ((flags & MB_ICONMASK) == 0)
        flags |= MB_ICONWARNING;
    return DoMessageBox(MessageBoxRequest{title, text, flags});
}

std::optional<std::string> Prompts::FileDialog(const FileRequest& request)
{
    FileRequest r = NormalizeFileRequest(request);
    std::optional<std::string> chosen = DoFileDialog(r);
    // Applies to save dialogs alone; a path picked for opening must stay exactly as chosen. It
    // also covers implementations that do not add an extension themselves, such as the scripted
    // one.
    if (chosen && !r.open)
        chosen = ApplyDefaultExtension(*chosen, r.defaultExt);
    return chosen;
}

// Folder and colour requests need no preparation and go to the implementation as they are.
std::optional<std::string> Prompts::PickFolder(const FolderRequest& request)
{
    return DoPickFolder(request);
}

std::optional<COLORREF> Prompts::PickColor(const ColorRequest& request)
{
    return DoPickColor(request);
}

// ---- Qt dialogs ----

// A box or dialog stands over the window the user works in: a floating pane or an open dialog
// when that is the active one (a box parented to the main window could open behind a floating
// pane and block every tab unseen), else the main frame's widget.
QWidget* ModalOwner()
{
    // Asked first because a modal dialog blocks the program's other windows; a box placed over one
    // of those could end up behind the dialog.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // May be null, in which case the dialog opens without a parent.
    return CurrentPrompts().GetParentWidget();
}

void StandOverOwner(QDialog& dialog)
{
    if (QWidget* parent = dialog.parentWidget(); parent && parent->window()->isVisible())
        return;
    QWidget* owner = ModalOwner();
    // A dialog cannot be its own parent or the child of a widget inside it, as that would close a
    // loop in Qt's object tree.
    if (!owner || owner == &dialog || dialog.isAncestorOf(owner))
        return;
    // setParent resets the window flags: the dialog's own are given back with it.
    dialog.setParent(owner, dialog.windowFlags() | Qt::Dialog);
}

int QtPrompts::DoMessageBox(const MessageBoxRequest& request)
{
    QMessageBox box(ModalOwner());
    box.setWindowTitle(QString::fromStdString(request.title));
    box.setText(QString::fromStdString(request.text));
    switch (request.flags & MB_ICONMASK) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    auto buttons = ButtonsOf(request.flags);
    // Kept in the same order as the button table, so an index in one fits the other. The box owns
    // the buttons.
    std::vector<QPushButton*> made;
    for (auto& b : buttons)
        made.push_back(box.addButton(b.first));
    box.setDefaultButton(made[DefaultButtonIndex(request.flags, made.size())]);
    box.exec();
    // The click is matched by pointer and mapped to its answer. No match, which includes a null
    // pointer when no button was clicked, falls through to EscapeAnswer.
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (clicked == made[i])
            return buttons[i].second;
    return EscapeAnswer(request.flags);
}

std::optional<std::string> QtPrompts::DoFileDialog(const FileRequest& request)
{
    QFileDialog dlg(ModalOwner(), QString::fromStdString(request.title));
    dlg.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Without OFN_FILEMUSTEXIST an open dialog can return a name that does not exist, so such a
    // caller has to expect that.
    if (request.open)
        dlg.setFileMode((request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    else
        dlg.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless told otherwise, so the question is switched off when the
    // caller did not request it.
    if (!request.open && !(request.flags & OFN_OVERWRITEPROMPT))
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setOption(QFileDialog::ReadOnly, false);
    QStringList filters;
    for (const std::string& f : ToQtNameFilters(request.filter))
        filters << QString::fromStdString(f);
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);
    // Qt adds this suffix to a name typed without one, so its overwrite question is about the
    // final name.
    if (!request.defaultExt.empty())
        dlg.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    if (!request.initialFolder.empty())
        dlg.setDirectory(QString::fromStdString(request.initialFolder));
    // Comes after the folder because fileName may be a full path; its own folder then takes
    // precedence over initialFolder.
    if (!request.fileName.empty())
        dlg.selectFile(QString::fromStdString(request.fileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().front().toStdString();
}

std::optional<std::string> QtPrompts::DoPickFolder(const FolderRequest& request)
{
    QString dir = QFileDialog::getExistingDirectory(ModalOwner(), QString::fromStdString(request.title),
                                                    QString::fromStdString(request.initialFolder));
    // An empty string is how Qt reports a cancelled folder dialog.
    if (dir.isEmpty())
        return std::nullopt;
    return dir.toStdString();
}

std::optional<COLORREF> QtPrompts::DoPickColor(const ColorRequest& request)
{
    // COLORREF keeps red in its low byte, unlike Qt's packed colours, so the channels are passed
    // one by one.
    QColor initial(GetRValue(request.initial), GetGValue(request.initial), GetBValue(request.initial));
    QColor c = QColorDialog::getColor(initial, ModalOwner());
    // A cancelled colour dialog returns an invalid colour. That is distinct from black, which is a
    // valid choice.
    if (!c.isValid())
        return std::nullopt;
    return RGB(c.red(), c.green(), c.blue());
}

// ---- scripted answers ----

std::vector<std::string> ScriptedPrompts::Texts() const
{
    std::vector<std::string> out;
    for (const MessageBoxRequest& m : messageBoxes)
        out.push_back(m.text);
    return out;
}

// The request is recorded before the queue is looked at, so unscripted boxes appear in
// messageBoxes too. A scripted answer is returned as given, with no check that the style has such
// a button.
int ScriptedPrompts::DoMessageBox(const MessageBoxRequest& request)
{
    messageBoxes.push_back(request);
    if (boxAnswers_.empty()) {
        ++unscripted;
        return DefaultButtonAnswer(request.flags);
    }
    int a = boxAnswers_.front();
    boxAnswers_.pop_front();
    return a;
}

// A queued empty answer is a scripted cancel and does not raise the unscripted count. For a save
// request FileDialog still completes the name: the answer "out" with the extension "xml" reaches
// the caller as "out.xml".
std::optional<std::string> ScriptedPrompts::DoFileDialog(const FileRequest& request)
{
    fileDialogs.push_back(request);
    if (fileAnswers_.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    auto a = fileAnswers_.front();
    fileAnswers_.pop_front();
    return a;
}

// Answers are used up in the order they were queued, from a queue of their own, so file and folder
// answers can be scripted independently.
std::optional<std::string> ScriptedPrompts::DoPickFolder(const FolderRequest& request)
{
    folderDialogs.push_back(request);
    if (folderAnswers_.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    auto a = folderAnswers_.front();
    folderAnswers_.pop_front();
    return a;
}

std::optional<COLORREF> ScriptedPrompts::DoPickColor(const ColorRequest& request)
{
    colorDialogs.push_back(request);
    if (colorAnswers_.empty()) {
        ++unscripted;
        // An empty queue counts as a cancel, so the caller gets no colour and not the initial one.
        return std::nullopt;
    }
    auto a = colorAnswers_.front();
    colorAnswers_.pop_front();
    return a;
}

} // namespace ui
