/*
 * Lets the user copy recorded events from a list of available ones into a list to export, then
 * writes the chosen ones to a CSV file on a worker thread. OnInitDialog fills the available list
 * from the open sources named in m_positions and notes their paths in m_files; StartExport later
 * opens its readers on those paths, so the filling has to come first. The worker gets copies of
 * the items and facts, but shares m_run, m_processed and m_workerProblem with the dialog. Its
 * notices come back through OnExportProgress, where code 3 joins the thread and restores the
 * buttons.
 */
#include "vantor3/extractor/ui/extracteventsdialog.h"

#include <QHBoxLayout>
#include <QLabel>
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
#include "vantor3/extractor/ui/listpairdrag.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

CExtractEventsLiteDialog* g_pExtractEventsDialog = nullptr;

CExtractEventsLiteDialog::CExtractEventsLiteDialog(QWidget* parent, TessivLog* captureLog)
    : ListExportDialog(parent, "Export Recorded Events for Current Session", captureLog)
{
    BuildWidgets();
}

CExtractEventsLiteDialog::~CExtractEventsLiteDialog()
{
    // Has to come first: the worker writes m_processed and m_workerProblem through this object, so
    // it must have ended before any member goes.
    StopWorker();
    if (g_pExtractEventsDialog == this)
        g_pExtractEventsDialog = nullptr;
    // The lists give up their rows before m_rows frees the Row objects behind them.
    m_available.DeleteRows();
    m_chosen.DeleteRows();
    m_rows.Clear();
}

void CExtractEventsLiteDialog::BuildWidgets()
{
    auto* top = new QVBoxLayout(m_dialog);
    AddLists(top, kAvailableList, kExportList);
    auto* buttons = new QHBoxLayout;
    auto button = [&](UINT id, const char* text) { return AddButton(buttons, id, text); };
    QObject::connect(button(kExportData, "Export Event Data per Frame"), &QPushButton::clicked, m_dialog,
                     [this] { OnExportEventData(); });
    QObject::connect(button(kExportIntervals, "Export Event Intervals"), &QPushButton::clicked, m_dialog,
                     [this] { OnExportEventIntervals(); });
    QObject::connect(button(kStop, "Stop"), &QPushButton::clicked, m_dialog, [this] { OnStop(); });
    top->addLayout(buttons);
    AddProgressRow(top, "Data export started ...", kProgressLabel, kProgress);
    m_dialog->resize(690, 400);
}

void CExtractEventsLiteDialog::OnInitDialog()
{
    g_pExtractEventsDialog = this;
    InitLists("Available Events", "Events to Export");
    // Position 0, the behaviour recording, always takes part with source 0.
    m_positions[0] = 0;
    QVX_SourceProcessor* behaviour = GetSourceProcessor(0);
    if (behaviour && behaviour->IsVideoFileOpen())
        FillEventLists();
    // Both lists start without a chosen row, so nothing can be exported yet. UpdateButtons enables
    // the two export buttons once a row is chosen, and StartExport enables Stop.
    for (UINT id : {kExportData, kExportIntervals, kStop})
        GetButton(id)->setEnabled(false);
    m_progress->setRange(0, 100);
    ShowProgress(false);
}

int CExtractEventsLiteDialog::DoModal()
{
    OnInitDialog();
    const int result = RunModalDialog(*m_dialog);
    // The window's guard sits in reject(); accept() or done() would end the dialog past it, so a
    // worker may still be running here.
    StopWorker();
    if (g_pExtractEventsDialog == this)
        g_pExtractEventsDialog = nullptr;
    return result;
}

// Rebuilds the available list from m_positions and corrects that array on the way: a position
// whose source cannot take part becomes -1, which StartExport later skips. Both lists are emptied,
// so earlier choices are lost.
void CExtractEventsLiteDialog::FillEventLists()
{
    m_facts = extract::ExtractFacts{};
    if (QVX_SourceProcessor* p = GetSourceProcessor(0)) {
        std::uint32_t words[4] = {};
        p->GetFileFormatVersion(words);
        for (int i = 0; i < 4; ++i)
            m_facts.version[i] = static_cast<std::int32_t>(words[i]);
    }
    m_available.DeleteRows();
    m_chosen.DeleteRows();
    m_rows.Clear();
    // The per-frame rows follow the behaviour recording; each other recording keeps its own
    // frames (a source at another rate must not cut the behaviour rows short).
    std::uint32_t frames = 0;
    QTableWidget* t = m_available.GetWidget();
    t->setUpdatesEnabled(false);
    for (int pos = 0; pos < extract::kViewPositions; ++pos) {
        const int source = m_positions[static_cast<std::size_t>(pos)];
        // A position other than the behaviour one takes part only with a source above 0.
        if (source < 0 || (pos > 0 && source <= 0)) {
            m_positions[static_cast<std::size_t>(pos)] = pos == 0 ? 0 : -1;
            continue;
        }
        QVX_SourceProcessor* p = GetSourceProcessor(source);
        if (!p || !p->IsVideoFileOpen()) {
            m_positions[static_cast<std::size_t>(pos)] = -1;
            continue;
        }
        m_files[static_cast<std::size_t>(pos)] = p->GetVideoFilePath();
        if (pos == 0)
            frames = static_cast<std::uint32_t>(std::max(0, p->GetFileFrameCount()));
        std::vector<extract::EventExportItem> items;
        {
            // The header and settings are read under the processor's lock, as the source may be
            // playing. The lock ends with this block, before the slower work of adding rows.
            QVX_ProcessorLock lock(*p);
            if (const DynHeader* h = p->GetFileDynHeader())
                items = extract::RecordingEventItems(pos, *h, p->GetFileSettings());
        }
        for (extract::EventExportItem& it : items) {
            auto row = std::make_unique<Row>();
            row->item = std::move(it);
            AddRow(m_available, m_available.GetItemCount(), std::move(row));
        }
    }
    t->setUpdatesEnabled(true);
    // This is the divisor of the per-frame progress. It stays 0 when the behaviour recording has
    // no frames, and ShowFrameProgress then leaves the bar alone.
    m_run.frameCount = frames;
}

int CExtractEventsLiteDialog::AddRow(shell::QVXListCtrlEx& list, int index, std::unique_ptr<Row> row)
{
    return m_rows.Add(list, index, std::move(row));
}

CExtractEventsLiteDialog::Row* CExtractEventsLiteDialog::RowAt(const shell::QVXListCtrlEx& list, int row) const { return m_rows.At(list, row); }

// The pointer refers into the Row itself, so it is valid only until that row is deleted.
// StartExport copies the items for this reason.
const extract::EventExportItem* CExtractEventsLiteDialog::ItemOf(const shell::QVXListCtrlEx& list, int row) const
{
    const Row* r = RowAt(list, row);
    return r ? &r->item : nullptr;
}

void CExtractEventsLiteDialog::DeleteRow(shell::QVXListCtrlEx& list, int row) { m_rows.Delete(list, row); }

bool CExtractEventsLiteDialog::HasText(const shell::QVXListCtrlEx& list, const std::string& text) const
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0) == text)
            return true;
    return false;
}

void CExtractEventsLiteDialog::UpdateButtons()
{
    // StartExport has disabled both buttons; a change of the lists must not enable them before the
    // export has ended.
    if (m_runningExport)
        return;
    const bool rows = m_chosen.GetItemCount() > 0;
    GetButton(kExportData)->setEnabled(rows);
    GetButton(kExportIntervals)->setEnabled(rows);
}

// Handles three moves. Available to chosen copies the events, chosen to available deletes the
// copies, and chosen to chosen reorders them. The available list therefore keeps its full set
// throughout, and a drop within it changes nothing but the selection.
void CExtractEventsLiteDialog::DropRows(shell::QVXListCtrlEx& from, shell::QVXListCtrlEx& to, int dropRow)
{
    if (m_runningExport)
        return;
    const std::vector<Row*> selected = m_rows.Selected(from);
    int drop = OwnedListRows<Row>::DropIndex(to, dropRow);
    if (&from == &m_available && &to == &m_chosen) {
        for (Row* r : selected) {
            // The label identifies an event here: one already chosen is passed over, so dropping
            // the same row twice adds it once.
            if (!r || HasText(m_chosen, r->item.label))
                continue;
            auto copy = std::make_unique<Row>();
            copy->item = r->item;
            // The index advances after a successful add, so the copies keep their order: three
            // events dropped at row 2 land at rows 2, 3 and 4.
            if (AddRow(m_chosen, drop, std::move(copy)) >= 0)
                ++drop;
        }
    } else if (&from == &m_chosen && &to == &m_available) {
        for (Row* r : selected)
            for (int i = 0; r && i < m_chosen.GetItemCount(); ++i)
                if (RowAt(m_chosen, i) == r && HasText(m_available, r->item.label)) {
                    DeleteRow(m_chosen, i);
                    break;
                }
    } else if (&from == &m_chosen && &to == &m_chosen) {
        m_rows.MoveWithin(m_chosen, selected, drop);
    }
    from.DeselectAll();
    to.Invalidate();
    UpdateButtons();
}

void CExtractEventsLiteDialog::OnDeleteKey()
{
    if (m_runningExport || m_active != &m_chosen)
        return;
    // Runs from the bottom up so that a deletion does not shift rows still to be checked: with
    // rows 1 and 3 selected, 3 goes first and 1 keeps its index.
    for (int i = m_chosen.GetItemCount() - 1; i >= 0; --i)
        if (m_chosen.IsItemSelected(i))
            DeleteRow(m_chosen, i);
    m_available.Invalidate();
    m_chosen.Invalidate();
    UpdateButtons();
}

// Returns false, with *path untouched, when the user cancels the file dialog or declines to
// replace an existing file. The suggested name is the base name plus the suffix, such as
// "_EventData".
bool CExtractEventsLiteDialog::ChooseFile(const char* suffix, std::string* path)
{
    ui::FileRequest r;
    r.open = false;
    r.defaultExt = "csv";
    r.filter = "Result Files (*.csv)|*.csv||";
    r.initialFolder = m_initialFolder;
    r.fileName = m_baseName + suffix;
    const std::optional<std::string> chosen = ui::CurrentPrompts().FileDialog(r);
    if (!chosen)
        return false;
    if (!ConfirmReplace(*chosen))
        return false;
    *path = *chosen;
    return true;
}

void CExtractEventsLiteDialog::OnExportEventData()
{
    std::string path;
    // The checks run left to right, so the file dialog does not appear while an export runs or
    // when no event is chosen.
    if (m_runningExport || m_chosen.GetItemCount() == 0 || !ChooseFile("_EventData", &path))
        return;
    StartExport(false, path);
}

void CExtractEventsLiteDialog::OnExportEventIntervals()
{
    if (m_runningExport || m_chosen.GetItemCount() == 0)
        return;
    // The Nth frame event is refused only when it is the sole row. Chosen together with others, it
    // is passed on to the export with them.
    if (m_chosen.GetItemCount() == 1 && RowAt(m_chosen, 0) && RowAt(m_chosen, 0)->item.kind == extract::kNthFrame) {
        ui::CurrentPrompts().MessageBox("Intervals are not applicable to the Nth frame event.", MB_OK | MB_ICONWARNING);
        return;
    }
    std::string path;
    if (!ChooseFile("_EventIntervals", &path))
        return;
    StartExport(true, path);
}

// Opens the output and the readers, collects what the worker needs, and sets the shared state
// before starting the thread. The early returns come before m_runningExport is set, so after a
// failure the dialog is still idle and the user can try again.
void CExtractEventsLiteDialog::StartExport(bool intervals, const std::string& path)
{
    // Shared ownership keeps the file alive for the worker after this method returns, and lets the
    // catch branch below still reach it if the thread does not start.
    auto out = std::make_shared<QVX_CsvFile>();
    if (!out->Open(path)) {
        ReportCannotWrite("extracteventsdlg");
        return;
    }
    // Readers of their own over every taking-part recording.
    auto readers = std::make_shared<std::vector<std::unique_ptr<extract::ExtractFrameReader>>>(extract::kViewPositions);
    for (int pos = 0; pos < extract::kViewPositions; ++pos) {
        // A skipped position keeps a null reader in its slot, so that an item's position can still
        // serve as the index into the vector.
        if (m_positions[static_cast<std::size_t>(pos)] < 0 || m_files[static_cast<std::size_t>(pos)].empty())
            continue;
        auto r = std::make_unique<extract::ExtractFrameReader>();
        std::string why;
        if (!r->Open(m_files[static_cast<std::size_t>(pos)], &why)) {
            out->Abandon();
            ui::CurrentPrompts().MessageBox(why, MB_OK | MB_ICONWARNING);
            return;
        }
        (*readers)[static_cast<std::size_t>(pos)] = std::move(r);
    }
    std::vector<extract::EventExportItem> items;
    for (int i = 0; i < m_chosen.GetItemCount(); ++i)
        if (const extract::EventExportItem* it = ItemOf(m_chosen, i))
            items.push_back(*it);
    // The behaviour source's calibration when the export starts.
    if (QVX_SourceProcessor* p = GetSourceProcessor(0)) {
        m_facts.calibrated = p->IsScaleCalibrationUsed();
        m_facts.calibrationUnits = p->GetCalibrationUnits();
        m_facts.unitsPerPixel = p->GetMeanUnitsPerPixel();
        m_facts.unitsPerPixelX = p->GetUnitsPerPixelX();
        m_facts.unitsPerPixelY = p->GetUnitsPerPixelY();
    }
    m_intervals = intervals;
    m_processed = 0;
    m_intervalTotal = 0;
    // Every chosen event adds the whole frame count of its recording: two events from one
    // recording of 18000 frames give 36000, and an m_processed of 9000 then shows as 25 percent.
    for (const extract::EventExportItem& it : items)
        if (it.position >= 0 && it.position < extract::kViewPositions && (*readers)[static_cast<std::size_t>(it.position)])
            m_intervalTotal += static_cast<std::uint64_t>(std::max(0, (*readers)[static_cast<std::size_t>(it.position)]->FrameCount()));
    if (intervals)
        out->Write("Event,\"Start Time (s)\",\"End Time (s)\"\n");
    else
        out->Write(extract::EventDataHeader(items, m_facts));
    m_run.current = 0;
    // Must be set before the thread starts. Set afterwards, it could overwrite a Stop or meet a
    // worker that had already seen false.
    m_run.running = true;
    m_runningExport = true;
    m_workerProblem.clear();
    GetButton(kStop)->setEnabled(true);
    GetButton(kExportData)->setEnabled(false);
    GetButton(kExportIntervals)->setEnabled(false);
    ShowProgress(true);

    auto post = ProgressPoster();
    const extract::ExtractFacts facts = m_facts;
    try {
        m_worker = std::thread([this, out, readers, items, facts, intervals, post] {
            std::vector<extract::ExtractFrameReader*> byPosition;
            for (auto& r : *readers)
                byPosition.push_back(r.get());
            std::string problem;
            const bool ok = intervals ? extract::WriteEventIntervals(byPosition, *out, items, m_run, m_processed, post, &problem)
                                      : extract::WriteEventData(byPosition, *out, items, facts, m_run, post, &problem);
            // Written before the finish notice is posted and read by EndExport after the join, so
            // the string needs no lock.
            if (!ok)
                m_workerProblem = problem;
            post(3);
        });
    } catch (const std::system_error&) {
        out->Abandon();
        m_workerProblem = "The export could not be started.";
        // Called directly, as this is already the dialog's thread. No thread is there to join, so
        // EndExport just restores the dialog and shows the message.
        OnExportProgress(3);
    }
}

void CExtractEventsLiteDialog::OnExportProgress(int code)
{
    if (code == 1) {
        ShowFrameProgress();
        return;
    }
    if (code == 2) {
        // Without any frames to process the total is 0, and the division is skipped.
        if (m_intervalTotal > 0)
            m_progress->setValue(static_cast<int>(static_cast<double>(m_processed.load()) * 100.0 / static_cast<double>(m_intervalTotal)));
        return;
    }
    if (code == 3)
        EndExport([this] {
            GetButton(kStop)->setEnabled(false);
            UpdateButtons();
        });
}
