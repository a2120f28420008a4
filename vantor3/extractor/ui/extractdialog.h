// The extractor dialog ("Extractor") over the video file one file source plays: "Available Data"
// lists the values the file carries with every frame; the user moves the wanted ones into "Data
// to Extract" (dragging rows between and within the lists, Delete removing rows of "Data to
// Extract", Ctrl+A selecting a list's rows) and writes them, one line per frame, into a CSV
// file ("Extract Data"), writes the tracked coordinates as DVT 2.0 text ("Make DVT 2.0"), or
// writes the settings recorded in the file as text ("Extract Settings", at once).
//
// The two file exports run on a worker thread with a reader of their own (the played source is
// left alone), report their progress every 100 frames and their end to the dialog's thread, and
// stop after the current row on "Stop". While one runs, the buttons that could change the lists,
// the names or the source are disabled and the dialog does not close.
//
// The dialog's widgets carry their control ids as object names ("1476", "1481", ...). It runs
// modally through the maker's modal seam, so a test answers it; g_pExtractDialog is the open one.
//
// UI thread only (the worker talks to the dialog by queued calls).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/uidef.h"
#include "vantor3/extractor/extractdata.h"
#include "vantor3/extractor/ui/listexportdialog.h"
#include "vantor3/extractor/ui/listrows.h"
#include "vantor3/shell/qvxlistctrlex.h"

class QComboBox;
class QLineEdit;
class QVX_SourceProcessor;
class TessivLog;

class CExtractDialog : public ListExportDialog {
public:
    static constexpr UINT kAvailableList = 1476, kExtractList = 1478, kSourceEdit = 1469, kSettingsEdit = 1471,
                          kDataEdit = 1474, kExtractSettings = 1480, kExtractData = 1481, kMakeDvt = 1484,
                          kStop = 1483, kClose = 1, kPrecision = 1485, kProgress = 1482, kProgressLabel = 1473;

    // `captureLog` gets the C995 line as well (may be null).
    explicit CExtractDialog(QWidget* parent = nullptr, TessivLog* captureLog = nullptr);
    ~CExtractDialog() override;
    CExtractDialog(const CExtractDialog&) = delete;
    CExtractDialog& operator=(const CExtractDialog&) = delete;

    // Takes the first file source whose video file is open, fills the lists; IDOK at the end.
    void OnInitDialog();
    int DoModal();

    // ---- the lists ----
    shell::QVXListCtrlEx& ToExtract() { return m_chosen; }
    void DropRows(shell::QVXListCtrlEx& from, shell::QVXListCtrlEx& to, int dropRow) override;
    void OnDeleteKey() override;
    // A double click on a row moves that row to the other list (an available row is taken at
    // the end of "Data to Extract", a row to extract is given back), the other selected rows
    // left as they were; then "Available Data" is the active list.
    void OnListDoubleClicked(shell::QVXListCtrlEx& list, int row) override;
    // The item of a row (null when none).
    const extract::ExtractItem* ItemOf(const shell::QVXListCtrlEx& list, int row) const;

    // ---- the exports ----
    void OnExtractData();
    void OnMakeDvt();
    void OnExtractSettings();
    void OnStop();
    void OnClose();
    // The worker's notices: 1 progress, 2 finished.
    void OnExportProgress(int code) override;

    int GetSource() const { return m_source; }
    std::string GetDataFileName() const { return m_dataFile; }
    std::string GetDvtFileName() const { return m_dvtFile; }
    std::string GetSettingsFileName() const { return m_settingsFile; }
    void SetDataFileName(const std::string& name);
    void SetSettingsFileName(const std::string& name);
    void SetPrecision(int decimals);

private:
    struct Row : shell::QVXListRowOwner {
        extract::ExtractItem item;
        Row* origin = nullptr;  // a row of "Data to Extract": its row in "Available Data"
    };

    void BuildWidgets();
    void SelectSource(int source);
    void FillAvailableData();
    void ClearLists();
    int AddRow(shell::QVXListCtrlEx& list, int index, std::unique_ptr<Row> row);
    void DeleteRow(shell::QVXListCtrlEx& list, int row);
    Row* RowAt(const shell::QVXListCtrlEx& list, int row) const;
    int FindAvailable(const Row* origin) const;
    void UpdateExtractButton();
    bool CheckTarget(const std::string& name);
    void StartExport(bool dvt);
    void SetIdleButtons();

    OwnedListRows<Row> m_rows;
    QLineEdit* m_sourceEdit = nullptr;
    QLineEdit* m_settingsEdit = nullptr;
    QLineEdit* m_dataEdit = nullptr;
    QComboBox* m_precision = nullptr;

    int m_source = -1;
    std::string m_videoFile;
    std::string m_settingsFile, m_dataFile, m_dvtFile;
    // The export under way: the file it writes, and whether the user stopped it (a finished
    // export says so in a box; a stopped one says nothing more).
    std::string m_exportFile;
    bool m_stopRequested = false;
    extract::ExtractFacts m_facts;
};

// The dialog that runs now (null when none).
extern CExtractDialog* g_pExtractDialog;
