// The pages of the main frame's customise dialog: the tools page, on which the user edits the
// Tools menu's list (title, command, arguments with the "%1" / "%2" placeholders, initial
// folder), and the toolbar options page (full menus, large icons, texts below icons, resetting
// the usage data).
//
// The tools page edits copies of the records; when it is marked to store on close, closing it
// replaces the global tools list with its records (in list order) and reassigns the icons.
// Titles and fields holding '(', ',' or ')' are refused with a message, since the tools text
// in the layout file cannot hold them.
//
// UI thread only.
#pragma once

#include <QWidget>

#include <string>

#include "norvui/toolsmenu.h"

class CNorvMainFrame;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

constexpr UINT IDD_CUSTOMIZE_TOOLS = 14300;
constexpr UINT IDC_TOOLS_LIST = 14401;
constexpr UINT IDC_TOOLS_COMMAND_LABEL = 14402;
constexpr UINT IDC_TOOLS_ARGUMENTS_LABEL = 14403;
constexpr UINT IDC_TOOLS_FOLDER_LABEL = 14404;
constexpr UINT IDC_TOOLS_COMMAND = 14405;
constexpr UINT IDC_TOOLS_ARGUMENTS = 14406;
constexpr UINT IDC_TOOLS_FOLDER = 14407;
constexpr UINT IDR_TOOLS_ARGUMENTS_MENU = 14419;
constexpr UINT ID_TOOLS_ARGUMENT_FILE = 46104;
constexpr UINT ID_TOOLS_ARGUMENT_FOLDER = 46105;

constexpr UINT IDD_CUSTOMIZE_TOOLBAR_OPTIONS = 46082;
constexpr UINT IDC_OPTIONS_TOOLBARS_TITLE = 46083;
constexpr UINT IDC_OPTIONS_MENUS_TITLE = 46084;
constexpr UINT IDC_OPTIONS_TEXT_BELOW_ICONS = 46068;
constexpr UINT IDC_OPTIONS_FULL_MENUS = 46078;
constexpr UINT IDC_OPTIONS_FULL_AFTER_DELAY = 46079;
constexpr UINT IDC_OPTIONS_RESET_USAGE = 46080;
constexpr UINT IDC_OPTIONS_LARGE_ICONS = 46081;

// The command-bar options the options page sets ("AlwaysShowFullMenus", "ShowFullAfterDelay",
// "LargeIcons", "ShowTextBelowIcons"). One set for the process.
struct CCommandBarOptions {
    int alwaysShowFullMenus = 1;
    int showFullAfterDelay = 1;
    int largeIcons = 0;
    int showTextBelowIcons = 0;
};
CCommandBarOptions& GetCommandBarOptions();

class CCustomizeToolsPage : public QWidget {
public:
    explicit CCustomizeToolsPage(QWidget* parent = nullptr);
    ~CCustomizeToolsPage() override;

    // Copies of the global tools into the list, item 0 selected and shown.
    void OnInitPage();
    void MarkStoreOnClose() { m_storeOnClose = true; }
    // When marked: the records replace the global list (once), the list is emptied and the
    // icons reassigned.
    void OnClosePage();

    int GetSelection() const;
    void SelectItem(int index);
    // The kit list's actions. False when the title was refused.
    bool NewItem(const std::string& title);
    bool RenameItem(int index, const std::string& title);
    void DeleteItem(int index);
    void MoveItem(int index, bool up);
    // Reads the three edits into the selected record (refused with a message when a text
    // holds '(', ',' or ')').
    void OnEditChanged();
    // 46104 inserts "%1", 46105 "%2" at the caret of the arguments edit (a selection's end).
    void InsertArgumentPlaceholder(UINT id);
    // The browse buttons: a file dialog for the command, a folder dialog for the folder.
    void OnBrowseCommand();
    void OnBrowseFolder();

    const CToolsList& GetRecords() const { return m_records; }
    QListWidget* GetList() const { return m_list; }
    QLineEdit* GetCommandEdit() const { return m_command; }
    QLineEdit* GetArgumentsEdit() const { return m_arguments; }
    QLineEdit* GetFolderEdit() const { return m_folder; }

private:
    void ShowSelection();
    void OnItemRenamed(QListWidgetItem* item);
    void EnableFields(bool on);

    QListWidget* m_list = nullptr;
    QLabel* m_commandLabel = nullptr;
    QLabel* m_argumentsLabel = nullptr;
    QLabel* m_folderLabel = nullptr;
    QLineEdit* m_command = nullptr;
    QLineEdit* m_arguments = nullptr;
    QLineEdit* m_folder = nullptr;
    QToolButton* m_commandBrowse = nullptr;
    QToolButton* m_argumentsBrowse = nullptr;
    QToolButton* m_folderBrowse = nullptr;
    CToolsList m_records; // parallel to the list's items
    bool m_storeOnClose = false;
    bool m_updating = false;
};

class CCustomizeToolbarsOptionsPage : public QWidget {
public:
    // The flags are copied from the command-bar options; `frame` (may be null) gets the
    // toolbar changes.
    explicit CCustomizeToolbarsOptionsPage(CNorvMainFrame* frame, QWidget* parent = nullptr);

    void OnInitPage();
    // The check boxes' handlers: read the boxes and store their flags.
    void OnAlwaysShowFullMenus();
    void OnShowFullAfterDelay();
    void OnLargeIcons();
    void OnTextBelowIcons();
    // "Are you sure you want to reset the data?" (Yes / No, No default). True on Yes.
    bool OnResetUsageData();

    QCheckBox* GetBox(UINT id) const;

private:
    void ReadBoxes();
    void LayOutBars();

    CNorvMainFrame* m_frame;
    int m_alwaysShowFullMenus;
    int m_showFullAfterDelay;
    int m_largeIcons;
    int m_showTextBelowIcons;
    QCheckBox* m_fullMenus = nullptr;
    QCheckBox* m_fullAfterDelay = nullptr;
    QCheckBox* m_large = nullptr;
    QCheckBox* m_textBelow = nullptr;
    QPushButton* m_reset = nullptr;
};
