// The overlay dialogs. COverlayDlg ("Overlays", the experiment browser's Overlays command) lists
// the overlays of the current experiment (UGOverlaysGrid), makes one current, renames it or
// edits its comment in the grid, deletes it, and adds a new overlay as a copy of an overlay of
// any experiment found in a chosen folder (UGExperOverlaysGrid). COverlaysForSettingsDlg
// ("Select Overlay", the new-experiment dialog's Browse) picks the overlay whose settings a new
// experiment starts from.
//
// Both list the experiments of a folder through the picker experiment list; every row of their
// experiment grids carries a packed id (4/16/12): kind 0 with the experiment index for an
// experiment row, kind 1 with the experiment index and the overlay index for an overlay row.
// Rows of the overlays grid name overlay indexes (an overlay whose folder is missing has no row,
// so rows and overlay indexes may differ).
//
// Each builds its Qt dialog in DoModal and runs it through RunModalDialog (norvui/modaldlg.h);
// the open dialog is named by a process-wide pointer so a test's modal runner can drive it. The
// frame's side (loading a settings store, applying an overlay, reopening the current session) is
// IOverlayHost (overlayhost.h). The file work is in vantor3/experiments/ui/overlayedits.h.
//
// UI thread only.
#pragma once

#include "platform/ui/gridctrl.h"
#include "vantor3/core/packedid.h"

#include <string>
#include <vector>

class QDialog;
class QLabel;
class QPushButton;
class QVX_Experiment;
class QVX_ExperimentList;
class COverlayDlg;

// ---- grids ------------------------------------------------------------------------------------------

// The experiments of a folder (of the picker list) that the running edition can use, each
// followed by its overlays whose folders exist. Shared by the source grid of the overlay manager
// and the grid of the overlay picker.
class UGExperOverlaysGrid : public ui::CGridCtrl {
public:
    static constexpr COLORREF kHeadingColor = RGB(182, 207, 242);
    static constexpr COLORREF kBackColor = RGB(230, 230, 255);
    static constexpr COLORREF kOverlayTextColor = RGB(30, 88, 168);

    // The upper heading by edition.
    static std::string HeadingText();
    // Whether an experiment of the list is one the running edition lists.
    static bool IsListed(const QVX_Experiment& e);

    void SetManager(COverlayDlg* dialog) { m_manager = dialog; }
    void UnjoinAllRows();
    // Rebuilds the rows from the picker list for the experiments in `folder` (ends with a separator).
    void FillExperiments(const std::string& folder);
    // The packed id of a row (0 outside the rows).
    PackedId GetRowId(int row) const;
    // The row last clicked (-1 after a fill).
    int GetCurrentRow() const { return m_currentRow; }
    int FindOverlayRow(int experiment, int overlay) const;
    // Rewrites the name or comment of the overlay row of (experiment, overlay) from the list.
    void UpdateOverlayRow(int experiment, int overlay);
    // The chosen entry (kind 1 with that experiment and overlay) in red, or black again.
    void HighlightEntry(int experiment, int overlay, bool chosen);
    void FitCommentColumn(int width);

    void OnSetup() override;
    void OnLClicked(int col, int row) override;

private:
    void AppendExperimentRow(int experiment);
    void AppendOverlayRow(int experiment, int overlay);
    COverlayDlg* m_manager = nullptr;
    std::vector<PackedId> m_ids;
    int m_currentRow = -1;
};

// The overlays of the current experiment: name and comment, the current overlay in red. Names and
// comments are edited in place (not the master overlay's).
class UGOverlaysGrid : public ui::CGridCtrl {
public:
    static constexpr COLORREF kHeadingColor = RGB(182, 207, 242);
    static constexpr COLORREF kBackColor = RGB(230, 230, 255);

    void SetDialog(COverlayDlg* dialog) { m_dialog = dialog; }
    // One row per overlay of the current experiment whose folder exists.
    void Fill();
    // The overlay index of a row (-1 outside the rows) and the row of an overlay index (-1).
    int OverlayOfRow(int row) const;
    int RowOfOverlay(int overlay) const;
    void SelectOverlay(int overlay);
    void FitCommentColumn(int width);

    void OnSetup() override;
    void OnLClicked(int col, int row) override;
    void OnDClicked(int col, int row) override;
    bool OnEditStart(int col, int row) override;
    bool OnEditVerify(int col, int row, unsigned ch, const std::string& text) override;
    bool OnEditFinish(int col, int row, const std::string& text, bool cancelled) override;

private:
    COverlayDlg* m_dialog = nullptr;
    std::vector<int> m_overlayOfRow;
};

// Whether the overlay grid's editor takes ch with `text` typed: names hold 40 characters, comments
// 200; Backspace and Delete always pass.
bool OverlayEditAccepts(int col, unsigned ch, const std::string& text);

// ---- the overlay manager -------------------------------------------------------------------------------

class COverlayDlg {
public:
    static constexpr int kSetCurrent = 1147;
    static constexpr int kDelete = 1146;
    static constexpr int kAdd = 1144;
    static constexpr int kChangeFolder = 1157;

    COverlayDlg();
    ~COverlayDlg();
    int DoModal();

    // ---- commands ----
    void OnSetCurrent();
    void OnAddOverlay();
    void OnDeleteOverlay();
    void OnChangeFolder();

    // ---- what the grids call ----
    // The overlay index picked in the overlays grid (-1 none).
    void OnOverlayRowSelected(int overlay);
    // False (with its message) keeps the grid's editor open.
    bool RenameOverlay(int overlay, const std::string& text);
    void SetOverlayComment(int overlay, const std::string& text);
    // A row of the source grid picked.
    void OnSourceOverlaySelected(int row);

    // ---- state, read by tests and the window ----
    bool IsButtonEnabled(int id) const;
    const std::string& GetCurrentFolder() const { return m_currentFolder; }
    int GetSelectedOverlay() const { return m_selected; }
    std::string GetCaption() const { return m_caption; }
    UGOverlaysGrid& GetOverlaysGrid() { return m_overlays; }
    UGExperOverlaysGrid& GetSourceGrid() { return m_sources; }

private:
    void OnInitDialog();
    void SetBusy(const char* notice);
    void SetIdle();
    void EnableButton(int id, bool on);
    void UpdateButtons();
    void ApplyCurrentOverlayAgain();

    UGOverlaysGrid m_overlays;
    UGExperOverlaysGrid m_sources;
    std::string m_currentFolder;
    std::string m_caption;
    int m_selected = -1;
    bool m_enabled[3] = {false, false, false}; // set current, delete, add
    QDialog* m_dialog = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_folderLabel = nullptr;
    QPushButton* m_buttons[3] = {nullptr, nullptr, nullptr};
};
extern COverlayDlg* g_pOverlayDlg;

// ---- the overlay picker --------------------------------------------------------------------------------

class COverlaysForSettingsDlg {
public:
    static constexpr int kUseSelected = 1144;
    static constexpr int kChangeFolder = 1157;

    COverlaysForSettingsDlg() = default;
    // Empties the picker experiment list.
    ~COverlaysForSettingsDlg();
    int DoModal();

    // Command 1144 on the grid's current row; true when the dialog ends with OK.
    bool OnUseSelectedOverlay();
    void OnChangeFolder();

    // Read by the caller after OK.
    std::string m_selectedSettingsPath;
    std::string m_selectedAnalysisPath;

    const std::string& GetCurrentFolder() const { return m_currentFolder; }
    UGExperOverlaysGrid& GetGrid() { return m_grid; }

private:
    void OnInitDialog();
    UGExperOverlaysGrid m_grid;
    std::string m_currentFolder;
    QDialog* m_dialog = nullptr;
    QLabel* m_folderLabel = nullptr;
};
extern COverlaysForSettingsDlg* g_pOverlaysForSettingsDlg;

// The settings store of overlay `overlay` of experiment `experiment` of the picker list in
// folder (empty when the experiment is older than 4.1.3 or has no such overlay).
std::string PickerOverlaySettingsPath(const std::string& folder, int experiment, int overlay);
