// The user's tools: external programs the user adds to the Tools menu. Each tool has a title
// (the menu text), a command (a full path or a name that the program search finds), an argument
// text that may hold "%1" (the active document's file) and "%2" (its folder), and an initial
// folder. The list is one list for the whole process, kept in the layout file as one text
// (key "Tools" of the "NorvGUI" section):
//
//     "%d : " followed by "(%s,%s,%s,%s) " per tool: title, arguments, command, folder
//
// which is why no field may hold a comma or a parenthesis (the customise page refuses them).
//
// The Tools menu holds the placeholder "Tools..." (46003), which expands into one button per
// tool (command id 14301) every time the menu opens, a separator and "Customize..." (46004).
// Tool icons come from the desktop's icon theme (the program's name) and are kept in a global
// image list under the ids 8000, 8001, ... (one id per tool in list order).
//
// UI thread only.
#pragma once

#include <QIcon>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/uidef.h"

class CNorvMainFrame;
class QAction;
class QMenu;

constexpr UINT ID_TOOLS_MENU = 14003;
constexpr UINT ID_TOOLS_PLACEHOLDER = 46003;
constexpr UINT ID_TOOLS_CUSTOMIZE = 46004;
constexpr UINT ID_TOOLS_EXECUTE = 14301;
constexpr int kFirstToolIconId = 8000;

class CToolRec {
public:
    CToolRec() = default;
    CToolRec(std::string title, std::string command) : m_strTitle(std::move(title)), m_strCommand(std::move(command)) {}

    int m_nIconId = 0;
    std::string m_strTitle;
    std::string m_strArguments;
    std::string m_strCommand;
    std::string m_strInitialDirectory;
};

// The tools in menu order.
using CToolsList = std::vector<CToolRec>;

// The one tools list of the process.
CToolsList& GetToolsList();

// "%d : " and "(%s,%s,%s,%s) " per tool.
std::string FormatTools(const CToolsList& list);
// Empties the list and reads the text into it. False when the text has no ':' or the ':' is its
// first or second character. The announced count is bounded by the items the text holds (an
// item ends with ')'), so a damaged count can never make the reader loop or grow the list
// without limit; a negative count reads no item.
bool ParseTools(CToolsList& list, const std::string& text);
// ParseTools into the global list, then AssignToolIcons; the result of ParseTools.
bool SetToolsFromText(const std::string& text);
// The tools text of the global list.
std::string GetToolsText();

// Gives every tool of the global list its icon: the running id starts at 8000 and grows by one
// per tool; a tool whose program has an icon gets the running id (the icon goes into the image
// list under it), any other gets 0.
void AssignToolIcons();
// The icon a program path has; null when it has none. The default asks the icon theme for the
// program's file name without extension. Tests put their own; an empty function restores it.
using ToolIconProvider = std::function<QIcon(const std::string& programPath)>;
void SetToolIconProvider(ToolIconProvider provider);
// The icon of the global image list under an id (null when none).
QIcon GetToolIcon(int iconId);

// The argument text of a tool for the active document path: with a path, "%1" is the file,
// "%2" its folder with a final separator ("%1" empty and "%2" the path when the path is a
// folder), "%%" a percent sign; with no path, "%1" and "%2" are removed and white space is
// trimmed at both ends.
std::string ExpandToolArguments(const std::string& arguments, const std::string& activePath);

// Tools are started through the program search (NorvAppPaths::RunProgram). Tests put a
// recorder here (program path and command line); an empty function starts processes.
using ToolStarter = std::function<bool(const std::string& program, const std::string& commandLine)>;
void SetToolStarter(ToolStarter starter);
const ToolStarter& GetToolStarter();

// The Tools menu's placeholder control: rebuilds the tool buttons after the placeholder every
// time the menu is about to show. A button's click runs its tool through the frame.
class CCustomToolsMenu {
public:
    // `placeholder` is the action of command 46003 in `menu`.
    CCustomToolsMenu(CNorvMainFrame* frame, QMenu* menu, QAction* placeholder);
    ~CCustomToolsMenu();
    CCustomToolsMenu(const CCustomToolsMenu&) = delete;
    CCustomToolsMenu& operator=(const CCustomToolsMenu&) = delete;

    // The expansion (what showing the menu does).
    void Expand();
    // While the frame's customise dialog is open the placeholder stays visible and enabled.
    void SetCustomizeMode(bool on) { m_customizeMode = on; }
    bool IsCustomizeMode() const { return m_customizeMode; }

    QMenu* GetMenu() const { return m_menu.data(); }
    QAction* GetPlaceholder() const { return m_placeholder.data(); }
    // The tool buttons of the last expansion, in list order.
    std::vector<QAction*> GetToolButtons() const;
    // The record a tool button carries (null for any other action).
    const CToolRec* ToolOf(const QAction* button) const;

private:
    struct Button {
        QPointer<QAction> action;
        std::shared_ptr<CToolRec> tool;
    };
    void RemoveButtons();

    CNorvMainFrame* m_frame;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_placeholder;
    std::vector<Button> m_buttons;
    bool m_customizeMode = false;
};
