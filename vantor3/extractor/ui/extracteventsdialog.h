// The recorded-events export dialog ("Export Recorded Events for Current Session"), opened for
// the session whose recordings the video sources play: "Available Events" lists every event the
// recordings carry per frame; the user drags the events to export into "Events to Export" and
// writes either the state of every chosen event in every frame ("<base>_EventData") or the
// intervals during which each one was on ("<base>_EventIntervals"), both CSV files.
//
// The export runs on a worker thread that reads the recordings with readers of its own (the
// played sources are left alone), reports progress every 100 frames and its end to the dialog's
// thread, and stops after the current frame on "Stop"; the dialog does not close meanwhile.
//
// The widgets carry their control ids as object names; the dialog runs through the maker's
// modal seam (g_pExtractEventsDialog is the open one).
//
// UI thread only.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/uidef.h"
#include "vantor3/extractor/eventexport.h"
#include "vantor3/extractor/ui/listexportdialog.h"
#include "vantor3/extractor/ui/listrows.h"
#include "vantor3/shell/qvxlistctrlex.h"

class TessivLog;

class CExtractEventsLiteDialog : public ListExportDialog {
public:
    static constexpr UINT kAvailableList = 1476, kExportList = 1478, kExportData = 1481, kExportIntervals = 1484,
                          kStop = 1483, kProgress = 1482, kProgressLabel = 1473;

    explicit CExtractEventsLiteDialog(QWidget* parent = nullptr, TessivLog* captureLog = nullptr);
    ~CExtractEventsLiteDialog() override;
    CExtractEventsLiteDialog(const CExtractEventsLiteDialog&) = delete;
    CExtractEventsLiteDialog& operator=(const CExtractEventsLiteDialog&) = delete;

    // Set before DoModal: the source index of every view position (-1: takes no part; position
    // 0 is the behaviour recording), the folder the save dialogs open in and the base name.
    std::array<int, extract::kViewPositions> m_positions{-1, -1, -1, -1, -1, -1, -1, -1};
    std::string m_initialFolder;
    std::string m_baseName;

    void OnInitDialog();
    int DoModal();

    shell::QVXListCtrlEx& ToExport() { return m_chosen; }
    void DropRows(shell::QVXListCtrlEx& from, shell::QVXListCtrlEx& to, int dropRow) override;
    void OnDeleteKey() override;
    // A double click makes its list the active one, as a click does; rows move by drag and drop.
    void OnListDoubleClicked(shell::QVXListCtrlEx& list, int /*row*/) override { OnListActivated(list); }
    const extract::EventExportItem* ItemOf(const shell::QVXListCtrlEx& list, int row) const;

    void OnExportEventData();
    void OnExportEventIntervals();
    void OnStop() { m_run.running = false; }
    // 1 per-frame progress, 2 interval progress, 3 finished.
    void OnExportProgress(int code) override;

private:
    struct Row : shell::QVXListRowOwner {
        extract::EventExportItem item;
    };

    void BuildWidgets();
    void FillEventLists();
    int AddRow(shell::QVXListCtrlEx& list, int index, std::unique_ptr<Row> row);
    void DeleteRow(shell::QVXListCtrlEx& list, int row);
    Row* RowAt(const shell::QVXListCtrlEx& list, int row) const;
    bool HasText(const shell::QVXListCtrlEx& list, const std::string& text) const;
    void UpdateButtons();
    bool ChooseFile(const char* suffix, std::string* path);
    void StartExport(bool intervals, const std::string& path);

    OwnedListRows<Row> m_rows;

    extract::ExtractFacts m_facts;  // of the behaviour source
    std::array<std::string, extract::kViewPositions> m_files{};
    bool m_intervals = false;
    std::atomic<std::uint64_t> m_processed{0};
    std::uint64_t m_intervalTotal = 0;
};

extern CExtractEventsLiteDialog* g_pExtractEventsDialog;
