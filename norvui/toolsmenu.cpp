/*
 * Keeps the process-wide list of user tools, converts it to and from its one-line text, and turns
 * it into buttons of the Tools menu. Loading a text replaces the list and then assigns icons,
 * which the menu later looks up by id. Each opening of the menu discards the old buttons and
 * builds new ones from the current list, so changes to the list appear at the next opening. The
 * list, the icons, the icon provider and the starter are function-local statics shared by all
 * callers, without locking.
 */
#include "norvui/toolsmenu.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "norvui/norvapppaths.h"
#include "norvui/norvmainframe.h"

namespace {

constexpr const char* kDelimiters = "(,)";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// The next token at `pos`: leading delimiters are skipped, the token runs up to the next
// delimiter, and `pos` moves past that delimiter. No token left: empty, pos = npos.
std::string NextToken(const std::string& text, std::size_t& pos)
{
    if (pos == std::string::npos || pos >= text.size()) {
        pos = std::string::npos;
        return {};
    }
    const std::size_t start = text.find_first_not_of(kDelimiters, pos);
    if (start == std::string::npos) {
        pos = std::string::npos;
        return {};
    }
    std::size_t end = text.find_first_of(kDelimiters, start);
    if (end == std::string::npos)
        end = text.size();
    // When the token runs to the end of the text this lands one past its size; the check at the
    // top and CharAt both accept such a position.
    pos = end + 1;
    return text.substr(start, end - start);
}

char CharAt(const std::string& text, std::size_t pos)
{
    return pos < text.size() ? text[pos] : '\0';
}

// The integer the text starts with (leading blanks, a sign, digits), 0 when none; clamped to
// the range of long long.
long long LeadingInteger(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::map<int, QIcon>& ImageList()
{
    static std::map<int, QIcon> icons;
    return icons;
}

ToolIconProvider& IconProvider()
{
    static ToolIconProvider provider;
    return provider;
}

ToolStarter& Starter()
{
    static ToolStarter starter;
    return starter;
}

QIcon ThemeIcon(const std::string& programPath)
{
    // The theme is asked for the bare program name, so "/usr/bin/gedit" looks up "gedit".
    const std::string name = RemoveExtension(StripPath(programPath));
    if (name.empty())
        return {};
    return QIcon::fromTheme(QString::fromStdString(name));
}

} // namespace

CToolsList& GetToolsList()
{
    static CToolsList list;
    return list;
}

std::string FormatTools(const CToolsList& list)
{
    // One tool titled Edit with the command vi gives "1 : (Edit,,vi,) ". Fields are written
    // without escaping, so a comma or parenthesis inside one would shift the fields when read
    // back.
    std::string text = std::to_string(list.size()) + " : ";
    for (const CToolRec& tool : list)
        text += "(" + tool.m_strTitle + "," + tool.m_strArguments + "," + tool.m_strCommand + "," +
                tool.m_strInitialDirectory + ") ";
    return text;
}

bool ParseTools(CToolsList& list, const std::string& text)
{
    list.clear();
    // In "1 : (Edit,,vi,) " the colon is at index 2. The character before it is taken to be the
    // blank FormatTools writes, so the count is read from the first colon - 1 characters, here
    // "1".
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2)
        return false;
    long long count = LeadingInteger(text.substr(0, colon - 1));
    std::string rest = text.substr(colon + 1);
    // Every item ends with ')': a count beyond the items present is a damaged text.
    const auto present = static_cast<long long>(std::count(rest.begin(), rest.end(), ')'));
    count = std::min(count, present);
    for (long long n = 0; n < count; ++n) {
        const std::size_t close = rest.find(')');
        const std::string item = Trim(close == std::string::npos ? std::string() : rest.substr(0, close + 1));
        CToolRec tool;
        std::size_t pos = 0;
        tool.m_strTitle = NextToken(item, pos);
        // NextToken skips leading delimiters, so an empty field must be noticed before calling it,
        // or the next field would be taken in its place. In "(Edit,,vi,)" the title leaves pos at
        // 6, the second comma: the arguments stay empty and pos moves to 7. The command is then
        // "vi" and pos is 10, the closing parenthesis, so the folder stays empty too.
        if (CharAt(item, pos) == ',')
            ++pos;
        else
            tool.m_strArguments = NextToken(item, pos);
        if (CharAt(item, pos) == ',')
            ++pos;
        else
            tool.m_strCommand = NextToken(item, pos);
        if (CharAt(item, pos) != ')')
            tool.m_strInitialDirectory = NextToken(item, pos);
        list.push_back(std::move(tool));
        rest = close == std::string::npos ? std::string() : rest.substr(close + 1);
    }
    return true;
}

bool SetToolsFromText(const std::string& text)
{
    // A text that is refused still empties the list, so the icons are assigned again whatever the
    // result.
    const bool ok = ParseTools(GetToolsList(), text);
    AssignToolIcons();
    return ok;
}

std::string GetToolsText()
{
    return FormatTools(GetToolsList());
}

void SetToolIconProvider(ToolIconProvider provider)
{
    IconProvider() = std::move(provider);
}

QIcon GetToolIcon(int iconId)
{
    const auto it = ImageList().find(iconId);
    return it == ImageList().end() ? QIcon() : it->second;
}

void AssignToolIcons()
{
    const NorvAppPaths paths;
    int runningId = kFirstToolIconId;
    for (CToolRec& tool : GetToolsList()) {
        // Cleared first, so a tool whose program no longer has an icon does not keep an id from an
        // earlier run.
        tool.m_nIconId = 0;
        std::string path = tool.m_strCommand;
        // The command is searched as it stands (no ending added).
        if (std::string found = paths.FindProgram(tool.m_strCommand); !found.empty())
            path = found;
        const QIcon icon = IconProvider() ? IconProvider()(path) : ThemeIcon(path);
        if (!icon.isNull()) {
            ImageList()[runningId] = icon;
            tool.m_nIconId = runningId;
        } else {
            // Drops the icon an earlier list may have stored under this id. The id is used up even
            // without an icon: if the second of three tools has none, the ids are 8000, 0 and
            // 8002.
            ImageList().erase(runningId);
        }
        ++runningId;
    }
}

std::string ExpandToolArguments(const std::string& arguments, const std::string& activePath)
{
    // With no active document the placeholders vanish and the ends are trimmed, so "-o %1" becomes
    // "-o".
    if (activePath.empty()) {
        std::string text;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i] == '%' && i + 1 < arguments.size() && (arguments[i + 1] == '1' || arguments[i + 1] == '2')) {
                ++i;
                continue;
            }
            text += arguments[i];
        }
        return Trim(text);
    }
    std::string file;
    std::string folder;
    if (IsExistingFolder(activePath)) {
        folder = activePath;
    } else {
        file = activePath;
        folder = RemoveFileName(activePath);
    }
    std::string text;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const char c = arguments[i];
        // A percent sign at the very end has no partner and is copied as it is.
        if (c != '%' || i + 1 >= arguments.size()) {
            text += c;
            continue;
        }
        // Advancing here consumes the pair in one step, so "%%1" gives the literal text "%1" and
        // not the file. Inserted paths are not scanned again, so a percent sign in a file name is
        // kept.
        const char next = arguments[++i];
        if (next == '%')
            text += '%';
        else if (next == '1')
            text += file;
        else if (next == '2')
            text += folder;
        else {
            // An unknown pair such as "%x" is kept unchanged.
            text += '%';
            text += next;
        }
    }
    return text;
}

void SetToolStarter(ToolStarter starter)
{
    Starter() = std::move(starter);
}

const ToolStarter& GetToolStarter()
{
    return Starter();
}

// ---- CCustomToolsMenu ----

CCustomToolsMenu::CCustomToolsMenu(CNorvMainFrame* frame, QMenu* menu, QAction* placeholder)
    : m_frame(frame), m_menu(menu), m_placeholder(placeholder)
{
    if (menu) {
        // The menu is the connection's context, so the connection ends with the menu. The lambda
        // also holds this object, which is why the destructor has to disconnect.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this] { Expand(); });
        menu->setProperty(ui::CFrameWnd::kFilledOnOpenProperty, true);
    }
}

CCustomToolsMenu::~CCustomToolsMenu()
{
    // The menu may be gone already, in which case the guarded pointer is null. The null slot
    // matches every aboutToShow connection that has the menu as its receiver, not just the one
    // made here.
    if (m_menu)
        QObject::disconnect(m_menu, &QMenu::aboutToShow, m_menu, nullptr);
    RemoveButtons();
}

void CCustomToolsMenu::RemoveButtons()
{
    // Deleting an action also takes it out of the menu. Actions the menu has already destroyed
    // read as null here, and deleting null does nothing.
    for (Button& b : m_buttons)
        delete b.action.data();
    m_buttons.clear();
}

void CCustomToolsMenu::Expand()
{
    RemoveButtons();
    if (!m_menu || !m_placeholder)
        return;
    if (m_customizeMode) {
        m_placeholder->setVisible(true);
        m_placeholder->setEnabled(true);
        return;
    }
    const CToolsList& tools = GetToolsList();
    if (tools.empty()) {
        m_placeholder->setVisible(true);
        m_placeholder->setEnabled(false);
        return;
    }
    m_placeholder->setVisible(false);
    // Insert after the placeholder, in list order.
    const QList<QAction*> actions = m_menu->actions();
    const qsizetype at = actions.indexOf(m_placeholder.data());
    // Every button is inserted before this same action, which keeps the list order. A null value,
    // when the placeholder is last or not in the menu, makes insertAction append.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    for (const CToolRec& tool : tools) {
        // The button holds its own copy of the tool, so a click runs the tool as it was when the
        // menu opened, even if the global list has changed or moved its elements since.
        auto record = std::make_shared<CToolRec>(tool);
        auto* action = new QAction(QString::fromStdString(tool.m_strTitle), m_menu);
        action->setProperty("norvCommandId", ID_TOOLS_EXECUTE);
        if (tool.m_nIconId != 0)
            action->setIcon(GetToolIcon(tool.m_nIconId));
        action->setEnabled(true);
        // Copied so that the lambda does not reach through this object. It is a plain pointer, so
        // the frame must outlive the button.
        CNorvMainFrame* frame = m_frame;
        QObject::connect(action, &QAction::triggered, action, [frame, record] {
            if (frame)
                frame->OnExecuteTool(record.get());
        });
        m_menu->insertAction(before, action);
        m_buttons.push_back({action, std::move(record)});
    }
}

std::vector<QAction*> CCustomToolsMenu::GetToolButtons() const
{
    std::vector<QAction*> out;
    for (const Button& b : m_buttons)
        if (b.action)
            out.push_back(b.action.data());
    return out;
}

const CToolRec* CCustomToolsMenu::ToolOf(const QAction* button) const
{
    for (const Button& b : m_buttons)
        if (b.action.data() == button)
            return b.tool.get();
    return nullptr;
}
