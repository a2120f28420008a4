/*
 * Builds two settings pages: an editor for the tools of the Run menu, and check boxes for how
 * menus and toolbars are shown. The tools page works on its own copy, m_records, whose indices
 * match the rows of m_list, and writes it to GetToolsList() only in OnClosePage, when
 * m_storeOnClose is set. Changes the code itself makes to the list run with m_updating set, so the
 * list's signals are not taken for user edits. The options page instead writes a clicked option
 * straight into GetCommandBarOptions(), and the two toolbar options also go to the frame at once.
 */
#include "norvui/customizepages.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "norvui/norvmainframe.h"
#include "platform/ui/commandicons.h"
#include "platform/ui/winapp.h"

namespace {

// The string is a set of characters, not a sequence: a single comma or parenthesis anywhere is
// enough, so "a,b" and "f(" both give true. An empty text gives false.
bool HasToolDelimiter(const std::string& text)
{
    return text.find_first_of("(,)") != std::string::npos;
}

// The result is UTF-8, which QString::fromStdString turns back into the same text when a record is
// shown again.
std::string TextOf(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

// The decimal control id serves as a widget's object name, so a widget can be found by the same
// number as its resource id.
QString Id(UINT id)
{
    return QString::number(id);
}

} // namespace

// One object for the whole process, created on the first call. Callers get a reference, so a value
// written by the options page is seen by the next caller.
CCommandBarOptions& GetCommandBarOptions()
{
    static CCommandBarOptions options;
    return options;
}

// ---- CCustomizeToolsPage ----

CCustomizeToolsPage::CCustomizeToolsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(Id(IDD_CUSTOMIZE_TOOLS));
    setWindowTitle("Run Menu");
    auto* layout = new QGridLayout(this);

    auto* listTitle = new QLabel(" &Menu contents:", this);
    m_list = new QListWidget(this);
    m_list->setObjectName(Id(IDC_TOOLS_LIST));
    listTitle->setBuddy(m_list);
    auto* newButton = new QToolButton(this);
    newButton->setText("New");
    auto* deleteButton = new QToolButton(this);
    deleteButton->setText("Delete");
    auto* upButton = new QToolButton(this);
    upButton->setText("Move Up");
    auto* downButton = new QToolButton(this);
    downButton->setText("Move Down");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(listTitle, 1);
    for (QToolButton* b : {newButton, deleteButton, upButton, downButton})
        buttons->addWidget(b);
    layout->addLayout(buttons, 0, 0, 1, 3);
    layout->addWidget(m_list, 1, 0, 1, 3);

    // Builds one label, field and button line of the grid and hands the widgets back through the
    // reference parameters, so the members are set only once their row call has run. The
    // connections further down need them.
    auto row = [&](int r, UINT labelId, const char* labelText, UINT editId, QLabel*& label, QLineEdit*& edit,
                   QToolButton*& browse) {
        label = new QLabel(labelText, this);
        label->setObjectName(Id(labelId));
        edit = new QLineEdit(this);
        edit->setObjectName(Id(editId));
        label->setBuddy(edit);
        browse = new QToolButton(this);
        browse->setText("...");
        layout->addWidget(label, r, 0);
        layout->addWidget(edit, r, 1);
        layout->addWidget(browse, r, 2);
        // textEdited fires for the user's typing but not for setText, so ShowSelection can fill
        // the three fields one by one. With textChanged, setting the first field would store the
        // previous tool's other two values in the newly selected record.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this] { OnEditChanged(); });
    };
    row(2, IDC_TOOLS_COMMAND_LABEL, "&Command:", IDC_TOOLS_COMMAND, m_commandLabel, m_command, m_commandBrowse);
    row(3, IDC_TOOLS_ARGUMENTS_LABEL, "&Arguments:", IDC_TOOLS_ARGUMENTS, m_argumentsLabel, m_arguments,
        m_argumentsBrowse);
    row(4, IDC_TOOLS_FOLDER_LABEL, "&Initial Directory:", IDC_TOOLS_FOLDER, m_folderLabel, m_folder, m_folderBrowse);

    auto* arguments = new QMenu("Arguments", this);
    arguments->setObjectName(Id(IDR_TOOLS_ARGUMENTS_MENU));
    QObject::connect(arguments->addAction("Active File Path (%1)"), &QAction::triggered, this,
                     [this] { InsertArgumentPlaceholder(ID_TOOLS_ARGUMENT_FILE); });
    QObject::connect(arguments->addAction("Active File Folder (%2)"), &QAction::triggered, this,
                     [this] { InsertArgumentPlaceholder(ID_TOOLS_ARGUMENT_FOLDER); });
    m_argumentsBrowse->setMenu(arguments);
    // With InstantPopup a press opens the menu directly, so this button needs no clicked handler
    // as the other two browse buttons do.
    m_argumentsBrowse->setPopupMode(QToolButton::InstantPopup);
    QObject::connect(m_commandBrowse, &QToolButton::clicked, this, [this] { OnBrowseCommand(); });
    QObject::connect(m_folderBrowse, &QToolButton::clicked, this, [this] { OnBrowseFolder(); });

    QObject::connect(newButton, &QToolButton::clicked, this, [this] {
        // The new row is the last one. Its in-place editor opens at once, and the typed name
        // arrives through itemChanged and OnItemRenamed.
        if (NewItem({}))
            m_list->editItem(m_list->item(m_list->count() - 1));
    });
    // GetSelection gives -1 when nothing is selected. DeleteItem and MoveItem check the index
    // themselves, so the buttons can stay enabled.
    QObject::connect(deleteButton, &QToolButton::clicked, this, [this] { DeleteItem(GetSelection()); });
    QObject::connect(upButton, &QToolButton::clicked, this, [this] { MoveItem(GetSelection(), true); });
    QObject::connect(downButton, &QToolButton::clicked, this, [this] { MoveItem(GetSelection(), false); });
    QObject::connect(m_list, &QListWidget::currentRowChanged, this, [this](int) {
        if (!m_updating)
            ShowSelection();
    });
    QObject::connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged also fires when code sets an item's text or flags, not only after an edit by
        // the user; the flag keeps those changes out of the rename path.
        if (!m_updating)
            OnItemRenamed(item);
    });
}

CCustomizeToolsPage::~CCustomizeToolsPage() = default;

void CCustomizeToolsPage::OnInitPage()
{
    m_updating = true;
    m_list->clear();
    // This is a copy: edits and deletions on the page leave the shared list as it was until
    // OnClosePage stores them.
    m_records = GetToolsList();
    for (const CToolRec& tool : m_records) {
        auto* item = new QListWidgetItem(QString::fromStdString(tool.m_strTitle), m_list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_updating = false;
    // With an empty list, row 0 is out of range, so SelectItem selects nothing and the fields end
    // up cleared and disabled.
    SelectItem(0);
}

void CCustomizeToolsPage::OnClosePage()
{
    if (!m_storeOnClose)
        return;
    // Cleared before storing, so that a repeated close returns early. Otherwise it would write the
    // emptied m_records over the list just stored.
    m_storeOnClose = false;
    GetToolsList() = m_records;
    m_updating = true;
    m_list->clear();
    m_records.clear();
    m_updating = false;
    AssignToolIcons();
}

// Gives a row only if it is also a valid index into m_records, else -1, so callers can index the
// records after testing for a negative value.
int CCustomizeToolsPage::GetSelection() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < static_cast<int>(m_records.size()) ? row : -1;
}

// An index out of range, such as -1, clears the selection. The function ends by setting m_updating
// to false, so a caller must finish its own guarded changes before calling it.
void CCustomizeToolsPage::SelectItem(int index)
{
    m_updating = true;
    m_list->setCurrentRow(index >= 0 && index < m_list->count() ? index : -1);
    m_updating = false;
    // Called directly because the row-change handler is held off here, and because no signal comes
    // when the row number stays the same while another record now occupies it, as after a
    // deletion.
    ShowSelection();
}

void CCustomizeToolsPage::EnableFields(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_commandLabel, m_argumentsLabel, m_folderLabel, m_command,
                                                       m_arguments, m_folder, m_commandBrowse, m_argumentsBrowse,
                                                       m_folderBrowse})
        w->setEnabled(on);
}

void CCustomizeToolsPage::ShowSelection()
{
    const int sel = GetSelection();
    if (sel < 0) {
        m_command->clear();
        m_arguments->clear();
        m_folder->clear();
        EnableFields(false);
        return;
    }
    const CToolRec& tool = m_records[static_cast<std::size_t>(sel)];
    m_command->setText(QString::fromStdString(tool.m_strCommand));
    m_arguments->setText(QString::fromStdString(tool.m_strArguments));
    m_folder->setText(QString::fromStdString(tool.m_strInitialDirectory));
    EnableFields(true);
}

// Runs on each edit of any of the three fields and stores them together. A delimiter in one
// refuses all three, and the record keeps its last accepted values: after typing "a" and then a
// comma, the stored command is still "a".
void CCustomizeToolsPage::OnEditChanged()
{
    const std::string command = TextOf(m_command);
    const std::string arguments = TextOf(m_arguments);
    const std::string folder = TextOf(m_folder);
    const int sel = GetSelection();
    if (sel < 0)
        return;
    if (HasToolDelimiter(command) || HasToolDelimiter(arguments) || HasToolDelimiter(folder)) {
        ui::AfxMessageBox("The tool parameters may not contain commas or parentheses", MB_OK);
        return;
    }
    CToolRec& tool = m_records[static_cast<std::size_t>(sel)];
    tool.m_strCommand = command;
    tool.m_strArguments = arguments;
    tool.m_strInitialDirectory = folder;
}

void CCustomizeToolsPage::OnItemRenamed(QListWidgetItem* item)
{
    const int row = m_list->row(item);
    if (row < 0 || row >= static_cast<int>(m_records.size()))
        return;
    RenameItem(row, item->text().toStdString());
}

// Returns whether the title was stored. In both cases the row is rewritten from the record, so a
// refused name disappears from the list: changing "Scope" to "Scope(2)" shows the message and puts
// "Scope" back.
bool CCustomizeToolsPage::RenameItem(int index, const std::string& title)
{
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return false;
    CToolRec& tool = m_records[static_cast<std::size_t>(index)];
    bool stored = true;
    if (HasToolDelimiter(title)) {
        ui::AfxMessageBox("The tool name may not contain commas or parentheses", MB_OK);
        stored = false;
    } else {
        tool.m_strTitle = title;
    }
    // Without the guard, setText would raise itemChanged and enter this function again through
    // OnItemRenamed.
    m_updating = true;
    m_list->item(index)->setText(QString::fromStdString(tool.m_strTitle));
    m_updating = false;
    SelectItem(index);
    return stored;
}

// Appends a tool with an empty command and selects it; false means the title was refused and
// nothing was added. An empty title is accepted, which the New button relies on.
bool CCustomizeToolsPage::NewItem(const std::string& title)
{
    if (HasToolDelimiter(title)) {
        ui::AfxMessageBox("The tool name may not contain commas or parentheses", MB_OK);
        return false;
    }
    // The record and the list item must both go at the end, so that the new row number is also the
    // record's index.
    m_records.emplace_back(title, std::string());
    m_updating = true;
    auto* item = new QListWidgetItem(QString::fromStdString(title), m_list);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_list->setCurrentRow(m_list->count() - 1);
    m_updating = false;
    m_command->clear();
    m_arguments->clear();
    m_folder->clear();
    EnableFields(true);
    return true;
}

void CCustomizeToolsPage::DeleteItem(int index)
{
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return;
    m_records.erase(m_records.begin() + index);
    m_updating = true;
    // takeItem removes the item from the list and passes ownership to the caller, so it has to be
    // deleted here.
    delete m_list->takeItem(index);
    m_updating = false;
    // The selection stays at the same position, or moves to the new last row. Deleting row 2 of
    // three leaves two rows and selects min(2, 1) = 1; deleting the only row gives min(0, -1) =
    // -1, which clears the fields.
    SelectItem(std::min(index, m_list->count() - 1));
}

// Swaps a tool with its neighbour in both the records and the list. A move up from the first row
// or down from the last does nothing, and the moved tool stays selected, so repeated clicks carry
// it further.
void CCustomizeToolsPage::MoveItem(int index, bool up)
{
    const int to = up ? index - 1 : index + 1;
    if (index < 0 || index >= static_cast<int>(m_records.size()) || to < 0 || to >= static_cast<int>(m_records.size()))
        return;
    std::swap(m_records[static_cast<std::size_t>(index)], m_records[static_cast<std::size_t>(to)]);
    m_updating = true;
    QListWidgetItem* item = m_list->takeItem(index);
    m_list->insertItem(to, item);
    m_updating = false;
    SelectItem(to);
}

void CCustomizeToolsPage::InsertArgumentPlaceholder(UINT id)
{
    if (id != ID_TOOLS_ARGUMENT_FILE && id != ID_TOOLS_ARGUMENT_FOLDER)
        return;
    // insert would replace selected text, so the selection is dropped first and the cursor put at
    // its end. With "b" selected in "abc", the end is 2 and the result is "ab%1c".
    if (m_arguments->hasSelectedText()) {
        const int end = m_arguments->selectionEnd();
        m_arguments->deselect();
        m_arguments->setCursorPosition(end);
    }
    m_arguments->insert(id == ID_TOOLS_ARGUMENT_FILE ? "%1" : "%2");
    OnEditChanged();
}

void CCustomizeToolsPage::OnBrowseCommand()
{
    ui::FileRequest request;
    request.open = true;
    request.title = "Browse";
    request.fileName = TextOf(m_command);
    request.filter = "Executable (*.exe)|*.exe|Command (*.com)|*.com|Information (*.pif)|*.pif|"
                     "Batch (*.bat;*.cmd)|*.bat; *.cmd|All Files (*.*)|*.*||";
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    // Without a chosen path the field and record stay unchanged. After setText the store must be
    // called by hand, since setText does not emit textEdited; the path then passes the same
    // delimiter check as typed text.
    if (const auto path = ui::CurrentPrompts().FileDialog(request)) {
        m_command->setText(QString::fromStdString(*path));
        OnEditChanged();
    }
}

void CCustomizeToolsPage::OnBrowseFolder()
{
    ui::FolderRequest request;
    request.initialFolder = TextOf(m_folder);
    if (const auto path = ui::CurrentPrompts().PickFolder(request)) {
        m_folder->setText(QString::fromStdString(*path));
        OnEditChanged();
    }
}

// ---- CCustomizeToolbarsOptionsPage ----

CCustomizeToolbarsOptionsPage::CCustomizeToolbarsOptionsPage(CNorvMainFrame* frame, QWidget* parent)
    : QWidget(parent), m_frame(frame)
{
    CCommandBarOptions& options = GetCommandBarOptions();
    // The frame's current setting replaces the stored option before the boxes are built, so the
    // box shows what the toolbars really do. Without a frame the stored option is used.
    if (frame)
        options.showTextBelowIcons = frame->GetTextBelowToolbarIcons() ? 1 : 0;
    m_alwaysShowFullMenus = options.alwaysShowFullMenus;
    m_showFullAfterDelay = options.showFullAfterDelay;
    m_largeIcons = options.largeIcons;
    m_showTextBelowIcons = options.showTextBelowIcons;

    setObjectName(Id(IDD_CUSTOMIZE_TOOLBAR_OPTIONS));
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    auto title = [&](UINT id, const char* text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(Id(id));
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        layout->addWidget(label);
    };
    auto box = [&](UINT id, const char* text, int value) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(Id(id));
        b->setChecked(value != 0);
        layout->addWidget(b);
        return b;
    };
    title(IDC_OPTIONS_MENUS_TITLE, "Personalized Menus and Toolbars");
    m_fullMenus = box(IDC_OPTIONS_FULL_MENUS, "Always show full me&nus", m_alwaysShowFullMenus);
    m_fullAfterDelay = box(IDC_OPTIONS_FULL_AFTER_DELAY, "Show full menus after a short &delay", m_showFullAfterDelay);
    m_reset = new QPushButton("&Reset menu and toolbar usage data", this);
    m_reset->setObjectName(Id(IDC_OPTIONS_RESET_USAGE));
    layout->addWidget(m_reset);
    title(IDC_OPTIONS_TOOLBARS_TITLE, "Tool Bars");
    m_large = box(IDC_OPTIONS_LARGE_ICONS, "&Large icons", m_largeIcons);
    m_textBelow = box(IDC_OPTIONS_TEXT_BELOW_ICONS, "Show Text Under Icons", m_showTextBelowIcons);
    layout->addStretch(1);

    // clicked comes only from the user's action, not from setChecked, so setting the initial state
    // of a box never writes an option.
    QObject::connect(m_fullMenus, &QCheckBox::clicked, this, [this] { OnAlwaysShowFullMenus(); });
    QObject::connect(m_fullAfterDelay, &QCheckBox::clicked, this, [this] { OnShowFullAfterDelay(); });
    QObject::connect(m_large, &QCheckBox::clicked, this, [this] { OnLargeIcons(); });
    QObject::connect(m_textBelow, &QCheckBox::clicked, this, [this] { OnTextBelowIcons(); });
    QObject::connect(m_reset, &QPushButton::clicked, this, [this] { OnResetUsageData(); });
}

// Gives nullptr for an id that is not one of the four boxes, including the reset button's.
QCheckBox* CCustomizeToolbarsOptionsPage::GetBox(UINT id) const
{
    switch (id) {
    case IDC_OPTIONS_FULL_MENUS:
        return m_fullMenus;
    case IDC_OPTIONS_FULL_AFTER_DELAY:
        return m_fullAfterDelay;
    case IDC_OPTIONS_LARGE_ICONS:
        return m_large;
    case IDC_OPTIONS_TEXT_BELOW_ICONS:
        return m_textBelow;
    default:
        return nullptr;
    }
}

// The delay choice is available only while full menus are not always shown. Disabling the box
// leaves its check mark, so the choice is still there when it is enabled again.
void CCustomizeToolbarsOptionsPage::OnInitPage()
{
    m_fullAfterDelay->setEnabled(m_alwaysShowFullMenus == 0);
}

// Refreshes all four members from the boxes; each click handler then writes only its own option to
// the shared object.
void CCustomizeToolbarsOptionsPage::ReadBoxes()
{
    m_alwaysShowFullMenus = m_fullMenus->isChecked() ? 1 : 0;
    m_showFullAfterDelay = m_fullAfterDelay->isChecked() ? 1 : 0;
    m_largeIcons = m_large->isChecked() ? 1 : 0;
    m_showTextBelowIcons = m_textBelow->isChecked() ? 1 : 0;
}

void CCustomizeToolbarsOptionsPage::OnAlwaysShowFullMenus()
{
    ReadBoxes();
    m_fullAfterDelay->setEnabled(m_alwaysShowFullMenus == 0);
    GetCommandBarOptions().alwaysShowFullMenus = m_alwaysShowFullMenus;
}

void CCustomizeToolbarsOptionsPage::OnShowFullAfterDelay()
{
    ReadBoxes();
    GetCommandBarOptions().showFullAfterDelay = m_showFullAfterDelay;
}

void CCustomizeToolbarsOptionsPage::OnLargeIcons()
{
    ReadBoxes();
    GetCommandBarOptions().largeIcons = m_largeIcons;
    LayOutBars();
}

void CCustomizeToolbarsOptionsPage::OnTextBelowIcons()
{
    ReadBoxes();
    GetCommandBarOptions().showTextBelowIcons = m_showTextBelowIcons;
    LayOutBars();
}

// Reads the members, so ReadBoxes must have run first. Without a frame the options are still
// stored by the callers, but no toolbar is changed.
void CCustomizeToolbarsOptionsPage::LayOutBars()
{
    if (!m_frame)
        return;
    m_frame->SetTextBelowToolbarIcons(m_showTextBelowIcons != 0);
    // The frame's own command bars; the panes' toolbars keep their own icon options.
    if (QMainWindow* w = m_frame->GetMainWindow()) {
        const int size = m_largeIcons ? ui::kToolbarIconSize : ui::kSmallIconSize;
        for (QToolBar* bar : w->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            bar->setIconSize(QSize(size, size));
    }
}

// True only when the user answers Yes. MB_DEFBUTTON2 makes No the default button, so pressing
// Enter at once does not confirm.
bool CCustomizeToolbarsOptionsPage::OnResetUsageData()
{
    const int answer =
        ui::AfxMessageBox("Are you sure you want to reset the data?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    // The command bars show every command at all times and keep no record of used ones, so
    // there is nothing further to forget.
    return answer == IDYES;
}
