/*
 * Holds what the two-list export dialogs share: the window, the pair of lists, the progress row
 * and the life of the worker thread. A derived dialog builds its widgets with the Add methods,
 * then calls InitLists, whose hooks lead mouse and key actions to its virtual handlers. While an
 * export runs, the worker sends codes through ProgressPoster, which queues them to
 * OnExportProgress on the window's thread. StopWorker and EndExport bring the thread to its end.
 */
#include "vantor3/extractor/ui/listexportdialog.h"
#include "vantor3/extractor/ui/listpairdrag.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/tessivlog.h"

namespace {

constexpr const char* kCannotWrite =
    "Cannot write to the file. The file might be opened by other application. Please close the file first.";

// The dialog window: Escape and the close box end it only while no export runs.
class ExportWindow : public QDialog {
public:
    ExportWindow(const ListExportDialog& owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    // QDialog sends both Escape and the close box through reject(), so this one override holds the
    // window open for either.
    void reject() override
    {
        if (!m_owner.IsRunning())
            QDialog::reject();
    }

private:
    const ListExportDialog& m_owner;
};

} // namespace

ListExportDialog::ListExportDialog(QWidget* parent, const char* title, TessivLog* captureLog)
    : m_captureLog(captureLog)
{
    m_dialog = new ExportWindow(*this, parent);
    m_dialog->setWindowTitle(title);
}

// A derived destructor must have called StopWorker by now: destroying a std::thread that is still
// joinable terminates the program. If a Qt parent has already deleted the window, the pointer is
// null and the delete does nothing.
ListExportDialog::~ListExportDialog() { delete m_dialog.data(); }

void ListExportDialog::AddLists(QBoxLayout* top, UINT availableId, UINT chosenId)
{
    auto* lists = new QHBoxLayout;
    m_available.Create(m_dialog);
    m_chosen.Create(m_dialog);
    m_available.GetWidget()->setObjectName(QString::number(availableId));
    m_chosen.GetWidget()->setObjectName(QString::number(chosenId));
    lists->addWidget(m_available.GetWidget());
    lists->addWidget(m_chosen.GetWidget());
    top->addLayout(lists);
}

QPushButton* ListExportDialog::AddButton(QBoxLayout* row, UINT id, const char* text)
{
    auto* b = new QPushButton(text, m_dialog);
    b->setObjectName(QString::number(id));
    // Buttons in a QDialog are auto-default otherwise, and Enter could then start an export by
    // accident.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

void ListExportDialog::AddProgressRow(QBoxLayout* top, const char* text, UINT labelId, UINT barId)
{
    auto* progress = new QHBoxLayout;
    m_progressLabel = new QLabel(text, m_dialog);
    m_progressLabel->setObjectName(QString::number(labelId));
    m_progress = new QProgressBar(m_dialog);
    m_progress->setObjectName(QString::number(barId));
    progress->addWidget(m_progressLabel);
    progress->addWidget(m_progress);
    top->addLayout(progress);
}

void ListExportDialog::InitLists(const char* availableTitle, const char* chosenTitle)
{
    // Leaves 15 pixels of the viewport free but never goes below 60: a width of 300 gives 285, a
    // width of 70 gives 60.
    const int width = std::max(60, m_available.GetWidget()->viewport()->width() - 15);
    m_available.InsertColumn(0, availableTitle, ui::LVCFMT_CENTER, width);
    m_chosen.InsertColumn(0, chosenTitle, ui::LVCFMT_CENTER, width);
    for (shell::QVXListCtrlEx* l : {&m_available, &m_chosen}) {
        l->SetGridLines(true);
        l->SetFullRowSelect(false);
        l->InitHeader();
    }
    ListPairDrag::Hooks hooks;
    hooks.activated = [this](shell::QVXListCtrlEx& l) { OnListActivated(l); };
    hooks.doubleClicked = [this](shell::QVXListCtrlEx& list, int row) { OnListDoubleClicked(list, row); };
    hooks.drop = [this](shell::QVXListCtrlEx& from, shell::QVXListCtrlEx& to, int row) { DropRows(from, to, row); };
    hooks.deleteKey = [this] { OnDeleteKey(); };
    hooks.selectAllKey = [this] { OnSelectAllKey(); };
    m_drag = new ListPairDrag(*m_dialog, m_available, m_chosen, std::move(hooks));
    // Ctrl+A thus works on the available list until the user activates the other one.
    m_active = &m_available;
}

// Finds the button by its id written as decimal text, the object name AddButton gave it. The
// result is null for an id that was never added.
QPushButton* ListExportDialog::GetButton(UINT id) const
{
    return m_dialog ? m_dialog->findChild<QPushButton*>(QString::number(id)) : nullptr;
}

int ListExportDialog::GetProgressPercent() const { return m_progress->isVisible() ? m_progress->value() : 0; }

void ListExportDialog::OnSelectAllKey()
{
    if (m_active)
        m_active->SelectAll();
}

void ListExportDialog::ShowProgress(bool shown)
{
    m_progress->setValue(0);
    m_progress->setVisible(shown);
    m_progressLabel->setVisible(shown);
}

void ListExportDialog::ShowFrameProgress()
{
    // The product is widened to 64 bits, as a 32-bit one would wrap from frame 42949673 on. Frame
    // 4500 of 18000 gives 25.
    if (m_run.frameCount > 0)
        m_progress->setValue(static_cast<int>(static_cast<std::uint64_t>(m_run.current.load()) * 100 / m_run.frameCount));
}

// The returned function is called on the worker thread and does not wait for the dialog. With the
// window as context object, Qt discards calls still queued when the window is destroyed.
std::function<void(int)> ListExportDialog::ProgressPoster()
{
    QPointer<QDialog> window = m_dialog;
    return [this, window](int code) {
        if (window)
            QMetaObject::invokeMethod(window, [this, code] { OnExportProgress(code); }, Qt::QueuedConnection);
    };
}

// Asks the worker to stop and blocks until it has. The wait cannot deadlock on a progress notice,
// since those are queued. A second call finds nothing to join and is harmless.
void ListExportDialog::StopWorker()
{
    m_run.running = false;
    if (m_worker.joinable())
        m_worker.join();
}

void ListExportDialog::EndExport(const std::function<void()>& setIdleButtons)
{
    StopWorker();
    // Cleared before the callback runs, because a callback such as UpdateButtons returns early
    // while an export is marked as running.
    m_runningExport = false;
    setIdleButtons();
    ShowProgress(false);
    // The box comes last: it may process events while open, and by then the dialog is idle again.
    if (!m_workerProblem.empty())
        ui::CurrentPrompts().MessageBox(m_workerProblem, MB_OK | MB_ICONWARNING);
}

bool ListExportDialog::ConfirmReplace(const std::string& path)
{
    std::error_code ec;
    // If the existence check itself fails, exists() returns false and no question is asked;
    // opening the file then shows whether it can be written.
    return !std::filesystem::exists(std::filesystem::path(path), ec) ||
           ui::CurrentPrompts().MessageBox("File exists already. Replace?", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Tells the user in a box first, then writes the same text to the log and, if there is one, to the
// capture log. The code C995 is part of the box text but a separate argument for the logs.
void ListExportDialog::ReportCannotWrite(const char* where)
{
    ui::CurrentPrompts().MessageBox(std::string("C995 ") + kCannotWrite, MB_OK | MB_ICONWARNING);
    NorvLog& log = TheNorvLog();
    log.SetLocation(where, __LINE__, 0);
    log.LogCode("C995", "%s", kCannotWrite);
    if (m_captureLog)
        m_captureLog->Printf("C995", "%s", kCannotWrite);
}
