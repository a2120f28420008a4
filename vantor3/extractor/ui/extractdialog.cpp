#include "vantor3/extractor/ui/extractdialog.h"
#include "vantor3/extractor/ui/listpairdrag.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "norvui/modaldlg.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/tessivlog.h"
#include "vantor3/experiments/csvfile.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/settingstextwriter.h"

CExtractDialog* g_pExtractDialog = nullptr;

namespace {

constexpr const char* kCannotWrite =
    "Cannot write to the file. The file might be opened by other application. Please close the file first.";

// The dialog window: Escape and the close box end it only while no export runs.
class ExtractWindow : public QDialog {
public:
    ExtractWindow(CExtractDialog& owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void reject() override
    {
        if (!m_owner.IsRunning())
            QDialog::reject();
    }

private:
    CExtractDialog& m_owner;
};

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

} // namespace

CExtractDialog::CExtractDialog(QWidget* parent, TessivLog* captureLog) : m_captureLog(captureLog)
{
    m_dialog = new ExtractWindow(*this, parent);
    m_dialog->setWindowTitle("Extractor");
    BuildWidgets();
}

CExtractDialog::~CExtractDialog()
{
    m_run.running = false;
    if (m_worker.joinable())
        m_worker.join();
    if (g_pExtractDialog == this)
        g_pExtractDialog = nullptr;
    ClearLists();
    delete m_dialog.data();
}

void CExtractDialog::BuildWidgets()
{
    auto* top = new QVBoxLayout(m_dialog);
    auto* names = new QGridLayout;
    auto edit = [&](int row, const char* label, UINT id) {
        names->addWidget(new QLabel(label, m_dialog), row, 0);
        auto* e = new QLineEdit(m_dialog);
        e->setObjectName(QString::number(id));
        names->addWidget(e, row, 1);
        return e;
    };
    m_sourceEdit = edit(0, "Source Video File:", kSourceEdit);
    m_sourceEdit->setReadOnly(true);
    m_settingsEdit = edit(1, "Settings File:", kSettingsEdit);
    m_dataEdit = edit(2, "Data File:", kDataEdit);
    QObject::connect(m_settingsEdit, &QLineEdit::textEdited, m_dialog, [this](const QString& t) { SetSettingsFileName(t.toStdString()); });
    QObject::connect(m_dataEdit, &QLineEdit::textEdited, m_dialog, [this](const QString& t) { SetDataFileName(t.toStdString()); });
    top->addLayout(names);

    auto* lists = new QHBoxLayout;
    m_available.Create(m_dialog);
    m_extract.Create(m_dialog);
    m_available.GetWidget()->setObjectName(QString::number(kAvailableList));
    m_extract.GetWidget()->setObjectName(QString::number(kExtractList));
    lists->addWidget(m_available.GetWidget());
    lists->addWidget(m_extract.GetWidget());
    top->addLayout(lists);

    auto* buttons = new QHBoxLayout;
    auto button = [&](UINT id, const char* text) {
        auto* b = new QPushButton(text, m_dialog);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QObject::connect(button(kExtractSettings, "Extract Settings"), &QPushButton::clicked, m_dialog, [this] { OnExtractSettings(); });
    QObject::connect(button(kExtractData, "Extract Data"), &QPushButton::clicked, m_dialog, [this] { OnExtractData(); });
    QObject::connect(button(kMakeDvt, "Make DVT 2.0"), &QPushButton::clicked, m_dialog, [this] { OnMakeDvt(); });
    QObject::connect(button(kStop, "Stop"), &QPushButton::clicked, m_dialog, [this] { OnStop(); });
    buttons->addWidget(new QLabel("Precision:", m_dialog));
    m_precision = new QComboBox(m_dialog);
    m_precision->setObjectName(QString::number(kPrecision));
    m_precision->addItems({"2", "3"});
    QObject::connect(m_precision, &QComboBox::currentIndexChanged, m_dialog,
                     [this](int index) { m_run.decimals = index == 1 ? 3 : 2; });
    buttons->addWidget(m_precision);
    QObject::connect(button(kClose, "Close"), &QPushButton::clicked, m_dialog, [this] { OnClose(); });
    top->addLayout(buttons);

    auto* progress = new QHBoxLayout;
    m_progressLabel = new QLabel("Data extraction started ...", m_dialog);
    m_progressLabel->setObjectName(QString::number(kProgressLabel));
    m_progress = new QProgressBar(m_dialog);
    m_progress->setObjectName(QString::number(kProgress));
    progress->addWidget(m_progressLabel);
    progress->addWidget(m_progress);
    top->addLayout(progress);
    m_dialog->resize(660, 480);
}

QPushButton* CExtractDialog::GetButton(UINT id) const
{
    return m_dialog ? m_dialog->findChild<QPushButton*>(QString::number(id)) : nullptr;
}

void CExtractDialog::OnInitDialog()
{
    g_pExtractDialog = this;
    m_precision->setCurrentIndex(0);
    m_run.decimals = 2;
    const int width = std::max(60, m_available.GetWidget()->viewport()->width() - 15);
    m_available.InsertColumn(0, "Available Data", ui::LVCFMT_CENTER, width);
    m_extract.InsertColumn(0, "Data to Extract", ui::LVCFMT_CENTER, width);
    for (shell::QVXListCtrlEx* l : {&m_available, &m_extract}) {
        l->SetGridLines(true);
        l->SetFullRowSelect(false);
        l->InitHeader();
    }
    ListPairDrag::Hooks hooks;
    hooks.activated = [this](shell::QVXListCtrlEx& l) { OnListActivated(l); };
    hooks.doubleClicked = [this] { OnListDoubleClicked(); };
    hooks.drop = [this](shell::QVXListCtrlEx& from, shell::QVXListCtrlEx& to, int row) { DropRows(from, to, row); };
    hooks.deleteKey = [this] { OnDeleteKey(); };
    hooks.selectAllKey = [this] { OnSelectAllKey(); };
    m_drag = new ListPairDrag(*m_dialog, m_available, m_extract, std::move(hooks));
    m_active = &m_available;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && p->IsVideoFileOpen()) {
            SelectSource(i);
            break;
        }
    GetButton(kExtractData)->setEnabled(false);
    GetButton(kExtractSettings)->setEnabled(m_source >= 0);
    GetButton(kMakeDvt)->setEnabled(m_source >= 0);
    GetButton(kStop)->setEnabled(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->hide();
    m_progressLabel->hide();
}

int CExtractDialog::DoModal()
{
    OnInitDialog();
    const int result = RunModalDialog(*m_dialog);
    // A runner that answers without the close button leaves no export behind.
    m_run.running = false;
    if (m_worker.joinable())
        m_worker.join();
    if (g_pExtractDialog == this)
        g_pExtractDialog = nullptr;
    return result;
}

void CExtractDialog::SelectSource(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    m_source = source;
    m_videoFile = p->GetVideoFilePath();
    m_facts = extract::ExtractFacts{};
    m_facts.trackingMode = p->GetTrackingMode();
    m_facts.calibrated = p->IsScaleCalibrationUsed();
    m_facts.calibrationUnits = p->GetCalibrationUnits();
    m_facts.unitsPerPixel = p->GetMeanUnitsPerPixel();
    m_facts.unitsPerPixelX = p->GetUnitsPerPixelX();
    m_facts.unitsPerPixelY = p->GetUnitsPerPixelY();
    m_facts.frameWidth = p->GetFrameWidth();
    std::uint32_t words[4] = {};
    p->GetFileFormatVersion(words);
    for (int i = 0; i < 4; ++i)
        m_facts.version[i] = static_cast<std::int32_t>(words[i]);
    extract::ReadFileFacts(p->GetFileSettings(), m_facts);
    m_run.frameCount = static_cast<std::uint32_t>(std::max(0, p->GetFileFrameCount()));

    m_sourceEdit->setText(QString::fromStdString(m_videoFile));
    const std::string base = m_videoFile.size() > 4 ? m_videoFile.substr(0, m_videoFile.size() - 4) : m_videoFile;
    SetSettingsFileName(base + "Set.txt");
    SetDataFileName(base + "Dat.csv");
    m_settingsEdit->setText(QString::fromStdString(m_settingsFile));
    m_dataEdit->setText(QString::fromStdString(m_dataFile));
    ClearLists();
    FillAvailableData();
}

void CExtractDialog::SetDataFileName(const std::string& name)
{
    m_dataFile = name;
    // The DVT file sits beside the data file: its last three characters become "dvt".
    m_dvtFile = name.size() >= 3 ? name.substr(0, name.size() - 3) + "dvt" : name + ".dvt";
}

void CExtractDialog::SetSettingsFileName(const std::string& name) { m_settingsFile = name; }

void CExtractDialog::SetPrecision(int decimals) { m_precision->setCurrentIndex(decimals == 3 ? 1 : 0); }

void CExtractDialog::FillAvailableData()
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_source);
    if (!p)
        return;
    std::vector<extract::ExtractItem> items;
    {
        QVX_ProcessorLock lock(*p);
        if (const DynHeader* h = p->GetFileDynHeader())
            items = extract::AvailableItems(*h, p->GetFileSettings(), m_facts, m_source);
    }
    QTableWidget* t = m_available.GetWidget();
    t->setUpdatesEnabled(false);
    for (extract::ExtractItem& it : items) {
        auto row = std::make_unique<Row>();
        row->item = std::move(it);
        AddRow(m_available, m_available.GetItemCount(), std::move(row));
    }
    t->setUpdatesEnabled(true);
}

int CExtractDialog::AddRow(shell::QVXListCtrlEx& list, int index, std::unique_ptr<Row> row)
{
    return m_rows.Add(list, index, std::move(row));
}

CExtractDialog::Row* CExtractDialog::RowAt(const shell::QVXListCtrlEx& list, int row) const { return m_rows.At(list, row); }

const extract::ExtractItem* CExtractDialog::ItemOf(const shell::QVXListCtrlEx& list, int row) const
{
    const Row* r = RowAt(list, row);
    return r ? &r->item : nullptr;
}

void CExtractDialog::DeleteRow(shell::QVXListCtrlEx& list, int row) { m_rows.Delete(list, row); }

void CExtractDialog::ClearLists()
{
    m_available.DeleteRows();
    m_extract.DeleteRows();
    m_rows.Clear();
}

int CExtractDialog::FindAvailable(const Row* origin) const
{
    for (int i = 0; i < m_available.GetItemCount(); ++i)
        if (RowAt(m_available, i) == origin)
            return i;
    return -1;
}

void CExtractDialog::UpdateExtractButton()
{
    if (!m_runningExport)
        GetButton(kExtractData)->setEnabled(m_extract.GetItemCount() > 0);
}

void CExtractDialog::DropRows(shell::QVXListCtrlEx& from, shell::QVXListCtrlEx& to, int dropRow)
{
    if (m_runningExport)
        return;
    std::vector<Row*> selected;
    for (int i = 0; i < from.GetItemCount(); ++i)
        if (from.IsItemSelected(i))
            selected.push_back(RowAt(from, i));
    int drop = dropRow < 0 || dropRow > to.GetItemCount() ? to.GetItemCount() : dropRow;
    if (&from == &m_available && &to == &m_extract) {
        for (Row* r : selected) {
            if (!r)
                continue;
            bool present = false;
            for (int i = 0; i < m_extract.GetItemCount() && !present; ++i)
                present = RowAt(m_extract, i) && RowAt(m_extract, i)->origin == r;
            if (present)
                continue;
            auto copy = std::make_unique<Row>();
            copy->item = r->item;
            copy->origin = r;
            if (AddRow(m_extract, drop, std::move(copy)) >= 0) {
                r->inUse = true;
                ++drop;
            }
        }
    } else if (&from == &m_extract && &to == &m_available) {
        for (Row* r : selected) {
            for (int i = 0; i < m_extract.GetItemCount(); ++i)
                if (RowAt(m_extract, i) == r) {
                    if (r->origin)
                        r->origin->inUse = false;
                    DeleteRow(m_extract, i);
                    break;
                }
        }
    } else if (&from == &m_extract && &to == &m_extract) {
        for (Row* r : selected) {
            int at = -1;
            for (int i = 0; i < m_extract.GetItemCount(); ++i)
                if (RowAt(m_extract, i) == r)
                    at = i;
            if (at < 0)
                continue;
            if (at == drop) {
                ++drop;
                continue;
            }
            m_extract.DeleteRow(at);
            const int target = at < drop ? drop - 1 : drop;
            const int row = m_extract.AddRow(target, r->item.label.c_str());
            m_extract.SetRowData(row, r);
            drop = row + 1;
        }
    }
    from.DeselectAll();
    m_available.Invalidate();
    m_extract.Invalidate();
    UpdateExtractButton();
}

void CExtractDialog::OnDeleteKey()
{
    if (m_runningExport || m_active != &m_extract)
        return;
    for (int i = m_extract.GetItemCount() - 1; i >= 0; --i)
        if (m_extract.IsItemSelected(i)) {
            if (Row* r = RowAt(m_extract, i); r && r->origin)
                r->origin->inUse = false;
            DeleteRow(m_extract, i);
        }
    m_available.Invalidate();
    m_extract.Invalidate();
    UpdateExtractButton();
}

void CExtractDialog::OnSelectAllKey()
{
    if (m_active)
        m_active->SelectAll();
}

// ---- the exports ------------------------------------------------------------------------------

bool CExtractDialog::CheckTarget(const std::string& name)
{
    if (name.empty()) {
        ui::CurrentPrompts().MessageBox("Bad file name.", MB_OK | MB_ICONWARNING);
        return false;
    }
    if (FileExists(name) &&
        ui::CurrentPrompts().MessageBox("File exists already. Replace?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    return true;
}

bool CExtractDialog::ReportCannotWrite()
{
    ui::CurrentPrompts().MessageBox(std::string("C995 ") + kCannotWrite, MB_OK | MB_ICONWARNING);
    NorvLog& log = TheNorvLog();
    log.SetLocation("extractdlg", __LINE__, 0);
    log.LogCode("C995", "%s", kCannotWrite);
    if (m_captureLog)
        m_captureLog->Printf("C995", "%s", kCannotWrite);
    return false;
}

void CExtractDialog::OnExtractData()
{
    if (m_runningExport || m_extract.GetItemCount() == 0 || !CheckTarget(m_dataFile))
        return;
    StartExport(false);
}

void CExtractDialog::OnMakeDvt()
{
    if (m_runningExport || m_source < 0 || !CheckTarget(m_dvtFile))
        return;
    StartExport(true);
}

void CExtractDialog::StartExport(bool dvt)
{
    auto out = std::make_shared<QVX_CsvFile>();
    if (!out->Open(dvt ? m_dvtFile : m_dataFile)) {
        ReportCannotWrite();
        return;
    }
    auto reader = std::make_shared<extract::ExtractFrameReader>();
    std::string why;
    if (!reader->Open(m_videoFile, &why)) {
        out->Abandon();
        ui::CurrentPrompts().MessageBox(why, MB_OK | MB_ICONWARNING);
        return;
    }
    std::vector<extract::ExtractItem> items;
    for (int i = 0; i < m_extract.GetItemCount(); ++i)
        if (const extract::ExtractItem* it = ItemOf(m_extract, i))
            items.push_back(*it);
    if (!dvt)
        out->Write(extract::CsvHeader(items, m_facts));
    m_run.frameCount = static_cast<std::uint32_t>(std::max(0, reader->FrameCount()));
    m_run.current = 0;
    m_run.running = true;
    m_runningExport = true;
    m_workerProblem.clear();
    for (UINT id : {kClose, kExtractData, kMakeDvt, kExtractSettings})
        GetButton(id)->setEnabled(false);
    GetButton(kStop)->setEnabled(true);
    m_progress->setValue(0);
    m_progress->show();
    m_progressLabel->show();

    QPointer<QDialog> window = m_dialog;
    auto post = [this, window](int code) {
        if (window)
            QMetaObject::invokeMethod(window, [this, code] { OnExportProgress(code); }, Qt::QueuedConnection);
    };
    const extract::ExtractFacts facts = m_facts;
    try {
        m_worker = std::thread([this, out, reader, items, facts, dvt, post] {
            std::string problem;
            const bool ok = dvt ? extract::WriteDvtRows(*reader, *out, facts, m_run, post, &problem)
                                : extract::WriteDataRows(*reader, *out, items, facts, m_run, post, &problem);
            if (!ok)
                m_workerProblem = problem;
            post(2);
        });
    } catch (const std::system_error&) {
        // No worker: the file is dropped and the dialog is idle again.
        out->Abandon();
        m_workerProblem = "The extraction could not be started.";
        OnExportProgress(2);
    }
}

void CExtractDialog::OnExportProgress(int code)
{
    if (code == 1) {
        if (m_run.frameCount > 0)
            m_progress->setValue(static_cast<int>(static_cast<std::uint64_t>(m_run.current.load()) * 100 / m_run.frameCount));
        return;
    }
    if (code != 2)
        return;
    if (m_worker.joinable())
        m_worker.join();
    m_run.running = false;
    m_runningExport = false;
    SetIdleButtons();
    m_progress->setValue(0);
    m_progress->hide();
    m_progressLabel->hide();
    if (!m_workerProblem.empty())
        ui::CurrentPrompts().MessageBox(m_workerProblem, MB_OK | MB_ICONWARNING);
}

void CExtractDialog::SetIdleButtons()
{
    GetButton(kClose)->setEnabled(true);
    GetButton(kStop)->setEnabled(false);
    GetButton(kExtractSettings)->setEnabled(m_source >= 0);
    GetButton(kExtractData)->setEnabled(m_extract.GetItemCount() > 0);
    GetButton(kMakeDvt)->setEnabled(m_source >= 0);
}

int CExtractDialog::GetProgressPercent() const { return m_progress->isVisible() ? m_progress->value() : 0; }

void CExtractDialog::OnStop() { m_run.running = false; }

void CExtractDialog::OnClose()
{
    if (!m_runningExport)
        m_dialog->accept();
}

void CExtractDialog::OnExtractSettings()
{
    if (m_runningExport || m_source < 0)
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(m_source);
    const SettingsRecordSet* set = p ? p->GetFileSettings() : nullptr;
    if (!set) {
        ui::CurrentPrompts().MessageBox("The video file carries no settings.", MB_OK | MB_ICONWARNING);
        return;
    }
    if (!CheckTarget(m_settingsFile))
        return;
    SettingsTextWriter writer(*set);
    writer.SetViewNumber(m_facts.recordingView);
    writer.SetFileVersion({m_facts.version[0], m_facts.version[1], m_facts.version[2], m_facts.version[3]});
    std::string error;
    if (!writer.WriteFile(std::filesystem::path(m_settingsFile), &error))
        ReportCannotWrite();
}
