/*
 * Runs the dialog in which items of an open recording are picked and exported as CSV, as DVT rows
 * or as a settings text. SelectSource gathers the facts, file names and available items of one
 * source; drops and double-clicks then build a chosen list whose rows point back to the available
 * rows they came from. StartExport copies what the worker thread needs, and the worker reports
 * back through posted codes that OnExportProgress handles. While m_runningExport is set, drops,
 * deletions and further exports are refused.
 */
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

CExtractDialog::CExtractDialog(QWidget* parent, TessivLog* captureLog)
    : ListExportDialog(parent, "Extractor", captureLog)
{
    BuildWidgets();
}

CExtractDialog::~CExtractDialog()
{
    // The worker's lambda holds this and uses m_run and m_workerProblem, so it has to end before
    // those members are destroyed.
    StopWorker();
    if (g_pExtractDialog == this)
        g_pExtractDialog = nullptr;
    ClearLists();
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
    // textEdited fires for typing and not for setText, so the texts SelectSource puts in do not
    // come back through these handlers; it sets the stored names itself.
    QObject::connect(m_settingsEdit, &QLineEdit::textEdited, m_dialog, [this](const QString& t) { SetSettingsFileName(t.toStdString()); });
    QObject::connect(m_dataEdit, &QLineEdit::textEdited, m_dialog, [this](const QString& t) { SetDataFileName(t.toStdString()); });
    top->addLayout(names);

    AddLists(top, kAvailableList, kExtractList);

    auto* buttons = new QHBoxLayout;
    auto button = [&](UINT id, const char* text) { return AddButton(buttons, id, text); };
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

    AddProgressRow(top, "Data extraction started ...", kProgressLabel, kProgress);
    m_dialog->resize(660, 480);
}

void CExtractDialog::OnInitDialog()
{
    g_pExtractDialog = this;
    m_precision->setCurrentIndex(0);
    // Set explicitly, as setCurrentIndex sends no signal when the index is 0 already.
    m_run.decimals = 2;
    InitLists("Available Data", "Data to Extract");
    // The first source with an open video file is taken. Without one m_source is not touched here,
    // and the buttons below follow its sign.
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
    ShowProgress(false);
}

int CExtractDialog::DoModal()
{
    OnInitDialog();
    const int result = RunModalDialog(*m_dialog);
    // A runner that answers without the close button leaves no export behind.
    StopWorker();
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
    // Started from defaults so that facts of an earlier source, such as active LEDs, cannot
    // linger: ReadFileFacts leaves alone what the new file does not give.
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
    // The last four characters are cut as the extension: run1.avi gives run1Set.txt and
    // run1Dat.csv, and through SetDataFileName run1Dat.dvt. A name of four characters or fewer is
    // kept whole.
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

// Goes through the combo box, whose signal updates m_run, so the shown and the used precision
// agree.
void CExtractDialog::SetPrecision(int decimals) { m_precision->setCurrentIndex(decimals == 3 ? 1 : 0); }

void CExtractDialog::FillAvailableData()
{
    QVX_SourceProcessor* p = GetSourceProcessor(m_source);
    if (!p)
        return;
    std::vector<extract::ExtractItem> items;
    {
        // The lock is held while the processor's header and settings are read. The items are built
        // as separate objects, so the table can be filled after its release.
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
    // Both lists are emptied together because a chosen row's origin points at an available row;
    // clearing just the available ones would leave those pointers dangling.
    m_available.DeleteRows();
    m_chosen.DeleteRows();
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
        GetButton(kExtractData)->setEnabled(m_chosen.GetItemCount() > 0);
}

// Copies rows from available to chosen, gives chosen rows back, or reorders the chosen list,
// depending on the pair of lists. A drop of the available list on itself just clears the selection
// and repaints.
void CExtractDialog::DropRows(shell::QVXListCtrlEx& from, shell::QVXListCtrlEx& to, int dropRow)
{
    if (m_runningExport)
        return;
    // Rows are kept as pointers, since indexes would go stale as soon as a row is inserted or
    // removed.
    const std::vector<Row*> selected = m_rows.Selected(from);
    int drop = OwnedListRows<Row>::DropIndex(to, dropRow);
    if (&from == &m_available && &to == &m_chosen) {
        for (Row* r : selected) {
            if (!r)
                continue;
            // An available item can be chosen once: a chosen copy whose origin is this row makes
            // the drop skip it, so three selected rows with one already chosen add two.
            bool present = false;
            for (int i = 0; i < m_chosen.GetItemCount() && !present; ++i)
                present = RowAt(m_chosen, i) && RowAt(m_chosen, i)->origin == r;
            if (present)
                continue;
            auto copy = std::make_unique<Row>();
            copy->item = r->item;
            copy->origin = r;
            if (AddRow(m_chosen, drop, std::move(copy)) >= 0) {
                r->inUse = true;
                // Moves on so that several rows keep their order: three rows dropped at 2 land at
                // 2, 3 and 4.
                ++drop;
            }
        }
    } else if (&from == &m_chosen && &to == &m_available) {
        for (Row* r : selected) {
            // The index is searched anew for each row, because earlier deletions may have shifted
            // the rest.
            for (int i = 0; i < m_chosen.GetItemCount(); ++i)
                if (RowAt(m_chosen, i) == r) {
                    if (r->origin)
                        r->origin->inUse = false;
                    DeleteRow(m_chosen, i);
                    break;
                }
        }
    } else if (&from == &m_chosen && &to == &m_chosen) {
        m_rows.MoveWithin(m_chosen, selected, drop);
    }
    from.DeselectAll();
    m_available.Invalidate();
    m_chosen.Invalidate();
    UpdateExtractButton();
}

void CExtractDialog::OnListDoubleClicked(shell::QVXListCtrlEx& list, int row)
{
    if (!m_runningExport && row >= 0 && row < list.GetItemCount()) {
        // Only the row double-clicked moves: the list's other selected rows are kept aside.
        std::vector<int> others;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (i != row && list.IsItemSelected(i))
                others.push_back(i);
        const Row* moved = RowAt(list, row);
        list.DeselectAll();
        list.SetItemSelected(row, true);
        DropRows(list, &list == &m_available ? m_chosen : m_available, -1);
        // DropRows cleared the list's selection, so the others are selected again here. With row 1
        // given back and rows 0 and 3 selected before, rows 0 and 2 are selected now; a move out
        // of the available list shifts nothing.
        for (int i : others) {
            // A row given back from "Data to Extract" moves the rows after it up by one.
            const int at = &list == &m_chosen && moved && i > row ? i - 1 : i;
            list.SetItemSelected(at, true);
        }
    }
    m_active = &m_available;
}

void CExtractDialog::OnDeleteKey()
{
    if (m_runningExport || m_active != &m_chosen)
        return;
    // Runs from the end so that a deletion cannot shift rows still to be visited: with 1 and 3
    // selected, 3 goes first and 1 keeps its index.
    for (int i = m_chosen.GetItemCount() - 1; i >= 0; --i)
        if (m_chosen.IsItemSelected(i)) {
            if (Row* r = RowAt(m_chosen, i); r && r->origin)
                r->origin->inUse = false;
            DeleteRow(m_chosen, i);
        }
    m_available.Invalidate();
    m_chosen.Invalidate();
    UpdateExtractButton();
}

// ---- the exports ------------------------------------------------------------------------------

bool CExtractDialog::CheckTarget(const std::string& name)
{
    if (name.empty()) {
        ui::CurrentPrompts().MessageBox("Bad file name.", MB_OK | MB_ICONWARNING);
        return false;
    }
    return ConfirmReplace(name);
}

void CExtractDialog::OnExtractData()
{
    // CheckTarget comes last because it may ask to confirm a replacement, and a start refused for
    // another reason should ask nothing.
    if (m_runningExport || m_chosen.GetItemCount() == 0 || !CheckTarget(m_dataFile))
        return;
    StartExport(false);
}

void CExtractDialog::OnMakeDvt()
{
    // DVT rows are built from the tracking mode, so a source is enough and the chosen list may be
    // empty.
    if (m_runningExport || m_source < 0 || !CheckTarget(m_dvtFile))
        return;
    StartExport(true);
}

void CExtractDialog::StartExport(bool dvt)
{
    // Shared, so that the catch block below can still reach the file after the lambda has taken
    // its copy.
    auto out = std::make_shared<QVX_CsvFile>();
    if (!out->Open(dvt ? m_dvtFile : m_dataFile)) {
        ReportCannotWrite("extractdlg");
        return;
    }
    auto reader = std::make_shared<extract::ExtractFrameReader>();
    std::string why;
    if (!reader->Open(m_videoFile, &why)) {
        out->Abandon();
        ui::CurrentPrompts().MessageBox(why, MB_OK | MB_ICONWARNING);
        return;
    }
    // Copied out of the lists, so the worker needs no widget and no Row.
    std::vector<extract::ExtractItem> items;
    for (int i = 0; i < m_chosen.GetItemCount(); ++i)
        if (const extract::ExtractItem* it = ItemOf(m_chosen, i))
            items.push_back(*it);
    if (!dvt)
        out->Write(extract::CsvHeader(items, m_facts));
    // Taken from the reader that will supply the rows, replacing the processor's count set in
    // SelectSource. A negative count becomes 0 and gives no frame rows.
    m_run.frameCount = static_cast<std::uint32_t>(std::max(0, reader->FrameCount()));
    m_run.current = 0;
    // Set before the thread starts: WriteRows tests this flag ahead of its first frame and would
    // commit a file without frame rows if it were still false.
    m_run.running = true;
    m_runningExport = true;
    m_exportFile = dvt ? m_dvtFile : m_dataFile;
    m_stopRequested = false;
    m_workerProblem.clear();
    for (UINT id : {kClose, kExtractData, kMakeDvt, kExtractSettings})
        GetButton(id)->setEnabled(false);
    GetButton(kStop)->setEnabled(true);
    ShowProgress(true);

    auto post = ProgressPoster();
    const extract::ExtractFacts facts = m_facts;
    try {
        m_worker = std::thread([this, out, reader, items, facts, dvt, post] {
            std::string problem;
            const bool ok = dvt ? extract::WriteDvtRows(*reader, *out, facts, m_run, post, &problem)
                                : extract::WriteDataRows(*reader, *out, items, facts, m_run, post, &problem);
            // m_workerProblem is a plain string, so the worker writes it before post(2) and the
            // dialog reads it when handling that code.
            if (!ok)
                m_workerProblem = problem;
            post(2);
        });
    } catch (const std::system_error&) {
        // No worker: the file is dropped and the dialog is idle again.
        out->Abandon();
        m_workerProblem = "The extraction could not be started.";
        // Handles the end code by a direct call, so a failed start takes the same path back to the
        // idle buttons as a finished export.
        OnExportProgress(2);
    }
}

void CExtractDialog::OnExportProgress(int code)
{
    if (code == 1)
        ShowFrameProgress();
    else if (code == 2) {
        EndExport([this] { SetIdleButtons(); });
        // The user learns that the file is complete, with the rows it got.
        if (m_workerProblem.empty() && !m_stopRequested)
            ui::CurrentPrompts().MessageBox("Data extraction finished: " + std::to_string(m_run.frameCount) +
                                                " frames written to \"" + m_exportFile + "\".",
                                            MB_OK | MB_ICONINFORMATION);
    }
}

void CExtractDialog::SetIdleButtons()
{
    GetButton(kClose)->setEnabled(true);
    GetButton(kStop)->setEnabled(false);
    GetButton(kExtractSettings)->setEnabled(m_source >= 0);
    GetButton(kExtractData)->setEnabled(m_chosen.GetItemCount() > 0);
    GetButton(kMakeDvt)->setEnabled(m_source >= 0);
}

void CExtractDialog::OnStop()
{
    // OnExportProgress uses this mark to leave out the finished message, which would name the full
    // frame count.
    if (m_runningExport)
        m_stopRequested = true;
    // WriteRows sees this before its next frame. The dialog's buttons stay as they are until the
    // worker's code 2 is handled.
    m_run.running = false;
}

void CExtractDialog::OnClose()
{
    // The worker still uses this dialog, so a running export has to end before the button can
    // close it.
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
    // Asked once the settings are known to exist, so nobody has to confirm a replacement that
    // could not take place.
    if (!CheckTarget(m_settingsFile))
        return;
    SettingsTextWriter writer(*set);
    writer.SetViewNumber(m_facts.recordingView);
    writer.SetFileVersion({m_facts.version[0], m_facts.version[1], m_facts.version[2], m_facts.version[3]});
    std::string error;
    if (!writer.WriteFile(std::filesystem::path(m_settingsFile), &error))
        ReportCannotWrite("extractdlg");
}
