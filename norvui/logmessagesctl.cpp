/*
 * Presents the logger's ring of entries as rows in a tree view and carries out the pause, erase,
 * copy, save and mail commands on it. A logging thread enters at OnLogEntry, which posts a
 * message; the UI thread receives it in OnMessage and OnNewEntry, and ShowUpTo moves the model's
 * newest index, from which the rows are computed. Copying, saving and mailing bypass the model and
 * build their text from the logger, so a pause doesn't hold them back. The atomic m_created and
 * m_hwnd tell the logging thread whether there is a window to post to.
 */
#include "norvui/logmessagesctl.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "norvui/norvapppaths.h"
#include "platform/ui/winapp.h"
#include "platform/win/files.h"

namespace {

constexpr const char* kSupportAddress = "support@norvek.com";
constexpr const char* kLogFilter = "Norvek log (*.log)|*.log|All Files (*.*)|*.*||";
constexpr const char* kDefaultLogName = "Norvek.log";

} // namespace

// The rows as the list shows them: the newest entries up to the one the list caught up with.
class CLogMessagesCtl::Model : public QAbstractTableModel {
public:
    Model(NorvLog& log, bool showCode) : log_(log), showCode_(showCode) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : Count();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : (showCode_ ? 3 : 2);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QString::fromStdString(Cell(index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        if (section == 0)
            return QStringLiteral("Time");
        if (showCode_ && section == 1)
            return QStringLiteral("Code");
        return QStringLiteral("Message");
    }

    // With a ring of 1000 and shownLast_ 1204, Count is 1000, row 0 is entry 205 and row 999 is
    // entry 1204. With shownLast_ 2 there are three rows, entries 0 to 2; -1 stands for an empty
    // list.
    int Count() const { return shownLast_ < 0 ? 0 : std::min(shownLast_ + 1, log_.m_ringSize); }
    int EntryOfRow(int row) const { return shownLast_ - Count() + 1 + row; }
    int ShownLast() const { return shownLast_; }

    std::string Cell(int row, int column) const
    {
        // A row outside the current count gives an empty text. A column that is neither the time
        // nor the code falls through to the message.
        if (row < 0 || row >= Count())
            return {};
        const int entry = EntryOfRow(row);
        if (column == 0)
            return log_.GetEntryTime(entry);
        if (showCode_ && column == 1)
            return log_.GetEntryCode(entry);
        std::string message = log_.GetEntryMessage(entry);
        return log_.GetEntryLevel(entry) == 1 ? "*DEBUG* " + message : message;
    }

    // The model is reset rather than extended: once the ring is full the count stays the same
    // while each row moves on to another entry. A reset also clears the view's selection, so an
    // unchanged index returns early.
    void SetShownLast(int last)
    {
        last = std::max(last, -1);
        if (last == shownLast_)
            return;
        beginResetModel();
        shownLast_ = last;
        endResetModel();
    }

private:
    NorvLog& log_;
    bool showCode_;
    int shownLast_ = -1;
};

// The list window: the space bar pauses and resumes, the right button opens the context menu.
class CLogMessagesCtl::View : public QTreeView {
public:
    View(CLogMessagesCtl* owner, QWidget* parent) : QTreeView(parent), owner_(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Ignoring auto-repeat makes a held space bar toggle once. The key still goes on to the
        // base class.
        if (e->key() == Qt::Key_Space && !e->isAutoRepeat())
            owner_->TogglePause();
        QTreeView::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        ui::CWinApp* app = ui::CWinApp::Current();
        if (!app || !app->m_pMainWnd)
            return;
        QMenu* menu = owner_->CreateContextMenu(this);
        // exec returns after the chosen action has run its command, so the menu can be deleted
        // straight away.
        menu->exec(e->globalPos());
        delete menu;
    }

private:
    CLogMessagesCtl* owner_;
};

CLogMessagesCtl::CLogMessagesCtl(NorvLog& log, bool showCodeColumn)
    : m_log(log), m_showCodeColumn(showCodeColumn), m_model(std::make_unique<Model>(log, showCodeColumn))
{
    // Subscribing comes last because a callback may arrive from another thread at once. Until
    // CreateList sets m_created, OnLogEntry returns without posting.
    m_log.AddSubscriber(this);
}

CLogMessagesCtl::~CLogMessagesCtl()
{
    // Removing takes the logger's mutex: no callback runs once this returns.
    m_log.RemoveSubscriber(this);
    m_created = false;
    m_hwnd = nullptr;
    // m_model is destroyed with the members, before the CWnd base, so the view is detached from it
    // first.
    if (QTreeView* view = GetView())
        view->setModel(nullptr);
}

QTreeView* CLogMessagesCtl::GetView() const
{
    return static_cast<QTreeView*>(GetWidget());
}

bool CLogMessagesCtl::CreateList(QWidget* parent, int existingId)
{
    // Creating a second window for the same object is refused. With an id above 0 nothing is
    // created: the widget already attached is set up, and without one the call fails.
    if (existingId <= 0) {
        if (GetSafeHwnd())
            return false;
        auto* view = new View(this, parent);
        view->setObjectName(QString("control-%1").arg(kLogListControlId));
        if (!CreateWnd(view))
            return false;
    }
    QTreeView* view = GetView();
    if (!view)
        return false;
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The header has no sections until the model is set, so the widths below must follow this
    // call.
    view->setModel(m_model.get());
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->resizeSection(0, 80);
    if (m_showCodeColumn)
        header->resizeSection(1, 40);
    header->resizeSection(m_showCodeColumn ? 2 : 1, 1000);
    // m_created is set last because OnLogEntry tests it first: when it reads true, the rows and
    // the handle are in place. An entry logged in between posts nothing, but a later notice
    // carries the newest index and brings its row too.
    ShowUpTo(m_log.m_lastIndex.load());
    m_hwnd = GetSafeHwnd();
    m_created = true;
    return true;
}

void CLogMessagesCtl::OnDestroy()
{
    m_created = false;
    m_hwnd = nullptr;
}

void CLogMessagesCtl::OnLogEntry(int level, const char* /*sourceFile*/, int /*line*/, const SYSTEMTIME& /*localTime*/,
                                 const char* /*message*/, int slot, int lastIndex)
{
    // Logging thread, under the logger's mutex: read flags, post, nothing else.
    if (!m_created)
        return;
    HWND hwnd = m_hwnd.load();
    // With a maximum level of 0, an entry of level 1 posts no notice.
    if (!hwnd || level > m_log.m_maxLevel.load())
        return;
    ::PostMessageA(hwnd, WM_NORV_LOG_NEW_ENTRY, static_cast<WPARAM>(slot), static_cast<LPARAM>(lastIndex));
}

LRESULT CLogMessagesCtl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NORV_LOG_NEW_ENTRY) {
        OnNewEntry(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    return CWnd::OnMessage(msg, wParam, lParam);
}

void CLogMessagesCtl::ShowUpTo(int lastIndex)
{
    m_model->SetShownLast(lastIndex);
    if (QTreeView* view = GetView(); view && m_model->Count() > 0)
        view->scrollTo(m_model->index(m_model->Count() - 1, 0));
}

// m_paused changes only here, when a notice is handled, not in TogglePause. A resume is served
// before the rows are updated and a pause after, so the notice that carries either change is still
// shown. Paused at entry 50, the list ignores notices 51 to 57; if a resume is then requested and
// notice 58 comes, it catches up to 58 in one step.
void CLogMessagesCtl::OnNewEntry(int /*slot*/, int lastIndex)
{
    if (m_resumeRequested) {
        m_resumeRequested = false;
        m_paused = false;
    } else if (m_paused) {
        return;
    }
    // A notice queued before an erase names entries the logger no longer holds.
    ShowUpTo(std::min(lastIndex, m_log.m_lastIndex.load()));
    if (m_pauseRequested) {
        m_paused = true;
        m_pauseRequested = false;
    }
}

// Only leaves a request and logs a line; the notice posted for a logged entry makes OnNewEntry
// apply it.
void CLogMessagesCtl::TogglePause()
{
    m_log.SetLocation(__FILE__, __LINE__, 0);
    if (m_paused) {
        m_resumeRequested = true;
        m_log.Log("****** Log Resuming");
    } else {
        m_pauseRequested = true;
        m_log.Log("****** Log is Paused, press space bar to resume");
    }
}

int CLogMessagesCtl::GetRowCount() const
{
    return m_model->Count();
}

int CLogMessagesCtl::GetColumnCount() const
{
    return m_model->columnCount();
}

std::string CLogMessagesCtl::GetCellText(int row, int column) const
{
    return m_model->Cell(row, column);
}

std::string CLogMessagesCtl::BuildLogText() const
{
    const int last = m_log.m_lastIndex.load();
    std::string text;
    // With a newest index of 1204 and a ring of 1000 this runs from 205 to 1204. With -1 it starts
    // at 0 and the loop doesn't run, which gives the empty text.
    for (int i = std::max(0, last - (m_log.m_ringSize - 1)); i <= last; ++i) {
        const bool debug = m_log.GetEntryLevel(i) == 1;
        text += m_log.GetEntryTime(i);
        text += ' ';
        if (m_showCodeColumn) {
            text += m_log.GetEntryCode(i);
            text += ' ';
        }
        if (debug)
            text += "*DEBUG* ";
        text += m_log.GetEntryMessage(i);
        text += '\n';
    }
    return text;
}

bool CLogMessagesCtl::SaveLogText(const std::filesystem::path& path) const
{
    // The text goes to a temporary file that replaces the target only after a complete write, so a
    // failure leaves an existing target as it was.
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const std::string text = BuildLogText();
    bool ok = true;
    for (char c : text) {
        // The file is opened in binary mode, so the CR is added here: "a\nb\n" is written as
        // "a\r\nb\r\n". After the first failed write, ok stays false and nothing more is written.
        if (c == '\n')
            ok = ok && std::fputc('\r', f) != EOF;
        ok = ok && std::fputc(c, f) != EOF;
    }
    // fclose stands first so that the file is closed even after a failed write; it also reports
    // errors from flushing the buffer.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

void CLogMessagesCtl::SaveToFile()
{
    ui::FileRequest request;
    request.open = false;
    request.defaultExt = "log";
    request.fileName = kDefaultLogName;
    request.filter = kLogFilter;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    auto chosen = ui::CurrentPrompts().FileDialog(request);
    if (!chosen)
        return;
    if (!SaveLogText(*chosen))
        ui::CurrentPrompts().MessageBox("Cannot open output file!", MB_OK);
}

void CLogMessagesCtl::MailLog()
{
    // The mail program gets the path of a copy of the log, written to the per-user folder.
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // GetModuleFileNameA returns 0 on failure and the buffer size when the path was cut off; both
    // cases take the fixed name.
    const std::string base = n > 0 && n < MAX_PATH ? RemoveExtension(StripPath(buffer)) : std::string("NorvPhoto");
    // The names are joined as plain text, so the folder must end with a separator.
    const std::filesystem::path file = GetUserConfigFolder(base) + kDefaultLogName;
    if (!SaveLogText(file)) {
        ui::CurrentPrompts().MessageBox("Cannot open output file!", MB_OK);
        return;
    }
    SendMailToSupport("Log Output", "Please attach the log file: " + file.string());
}

QMenu* CLogMessagesCtl::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    struct Item {
        UINT id;
        const char* text;
    };
    const Item items[] = {{ID_LOG_ERASE, "Erase"},
                          {ID_LOG_PAUSE, "Pause"},
                          {ID_LOG_SHOW_DEBUG, "Show Debug Messages"},
                          {0, nullptr},
                          {ID_LOG_COPY_ALL, "Select and Copy All"},
                          {ID_LOG_SAVE_TO_FILE, "Save Log To File..."},
                          {ID_LOG_MAIL, "Mail Log to Norvek..."}};
    for (const Item& item : items) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromUtf8(item.text));
        a->setProperty("norvCommandId", static_cast<uint>(item.id));
        // Each item asks OnCmdMsg for its state. Only commands that call SetCheck, pause and show
        // debug, become checkable; the others stay plain.
        ui::CCmdUI state(item.id);
        OnCmdMsg(item.id, ui::CmdCode::Update, &state);
        if (state.checked) {
            a->setCheckable(true);
            a->setChecked(*state.checked);
        }
        // The handler runs after this loop has ended, so it captures a copy of the id, not the
        // item.
        const UINT id = item.id;
        QObject::connect(a, &QAction::triggered, a, [this, id] { OnCmdMsg(id, ui::CmdCode::Execute, nullptr); });
    }
    return menu;
}

// Returns true for the list's own commands, even for an update without a cmdUI, and false for
// other ids.
bool CLogMessagesCtl::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const bool run = code == ui::CmdCode::Execute;
    const bool update = code == ui::CmdCode::Update && cmdUI;
    switch (id) {
    case ID_LOG_ERASE:
        if (run) {
            m_log.Clear();
            m_model->SetShownLast(-1);
        }
        break;
    case ID_LOG_PAUSE:
        if (run)
            TogglePause();
        if (update)
            cmdUI->SetCheck(m_paused ? 1 : 0);
        break;
    case ID_LOG_SHOW_DEBUG:
        // This is the level OnLogEntry compares with, so the switch affects notices for entries
        // logged from now on; rows already shown stay.
        if (run)
            m_log.m_maxLevel = m_log.m_maxLevel.load() == 1 ? 0 : 1;
        if (update)
            cmdUI->SetCheck(m_log.m_maxLevel.load() == 1 ? 1 : 0);
        break;
    case ID_LOG_COPY_ALL:
        if (run) {
            // The selection is only visual: the clipboard gets the text of the logger's entries,
            // which may be newer than the rows of a paused list.
            if (QTreeView* view = GetView())
                view->selectAll();
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(QString::fromStdString(BuildLogText()));
        }
        break;
    case ID_LOG_SAVE_TO_FILE:
        if (run)
            SaveToFile();
        break;
    case ID_LOG_MAIL:
        if (run)
            MailLog();
        break;
    default:
        return false;
    }
    if (update)
        cmdUI->Enable(TRUE);
    return true;
}

std::string SupportMailUrl(const std::string& subject, const std::string& body)
{
    QUrl url;
    url.setScheme("mailto");
    url.setPath(QString::fromUtf8(kSupportAddress));
    // Encoding each value separately keeps its characters from being read as separators: "A & B"
    // becomes "A%20%26%20B".
    const QByteArray query = "subject=" + QUrl::toPercentEncoding(QString::fromStdString(subject)) +
                             "&body=" + QUrl::toPercentEncoding(QString::fromStdString(body));
    // The query is already encoded; DecodedMode would encode each percent sign again, as %25.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool SendMailToSupport(const std::string& subject, const std::string& body)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(SupportMailUrl(subject, body)), QUrl::StrictMode));
}
