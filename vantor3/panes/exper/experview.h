// The experiment browser: the docking pane "Experiments" (1010) with its toolbar (Rec Folder,
// Add Exper, Delete Exper, Overlays, Original Overlay, Options, Comment, Convert) and its view
// with three grids: configuration (recording folder, session mode label and current
// experiment, current overlay), experiments (one row per experiment of the main list, the
// current one red) and descriptors (the current experiment's, editable).
//
// The view mirrors the main experiment list; the current experiment, session, overlay and mode
// live there. A row pick posts the selection message to the main frame, which makes the
// experiment current and calls the view back (IExperimentBrowserView).
//
// UI thread only.
#pragma once

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"
#include "vantor3/experiments/ui/experviews.h"
#include "vantor3/panes/exper/expergrids.h"

#include <memory>
#include <string>

class QVX_Experiment;

constexpr int kExperPaneId = 1010;
constexpr UINT IDR_EXPER_TOOLBAR = 365;
// The commands of the pane's toolbar.
constexpr UINT ID_EXPER_REC_FOLDER = 33364;
constexpr UINT ID_EXPER_ADD = 33289;
constexpr UINT ID_EXPER_DELETE = 33290;
constexpr UINT ID_EXPER_OVERLAYS = 33363;
constexpr UINT ID_EXPER_ORIGINAL_OVERLAY = 33359;
constexpr UINT ID_EXPER_OPTIONS = 33354;
constexpr UINT ID_EXPER_COMMENT = 1144;
constexpr UINT ID_EXPER_CONVERT = 33360;

class CExperView : public ui::CWnd, public CNorvCmdTarget, public IExperimentBrowserView {
public:
    CExperView();
    ~CExperView() override;
    static std::unique_ptr<ui::CWnd> CreateView(QWidget* parent);

    UGExperConfigGrid& GetConfigGrid() { return m_config; }
    UGExperGrid& GetExperGrid() { return m_exper; }
    UGExperInfoGrid& GetInfoGrid() { return m_info; }

    // ---- display operations ----
    void RefillExperimentGrid();
    void AddExperimentRow(int i);
    void ShowCurrentExperimentName();
    void ShowCurrentOverlayName();
    void HighlightExperimentRow(int i);
    void FillDescriptorGrid();
    void ClearExperimentDisplay();
    void ShowSessionModeLabel();
    void ShowRecordingFolder(const std::string& folder);
    void UpdateSessionCount();
    bool IsEditingExperimentName() const { return m_exper.IsNameEditing(); }
    // Current experiment -1, session -1, the camera sources' count; descriptor rows gone.
    void ClearCurrentExperiment();
    // The grids' edits: false keeps the editor open.
    bool RenameExperiment(int index, const std::string& name);
    bool RenameDescriptor(int index, const std::string& name);
    bool SetDescriptorValue(int index, const std::string& text);
    // Lays the grids out in a client area of that size.
    void LayoutGrids(int width, int height);

    // ---- IExperimentBrowserView ----
    void ShowNoExperiment() override;
    void ShowCurrentOverlay() override { ShowCurrentOverlayName(); }
    void ShowCurrentExperiment() override { ShowCurrentExperimentName(); }
    void SelectExperimentRow(int index) override { HighlightExperimentRow(index); }
    void ShowModeCaption() override { ShowSessionModeLabel(); }

    // ---- commands ----
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;
    void OnRecordingFolder();
    void OnAddExperiment();
    void OnDeleteExperiment();
    void OnExperimentOptions();
    void OnEditComment();
    void OnOverlays();
    void OnRestoreOriginalOverlay();
    void OnConvertExperiment();
    void OnUpdateRecordingFolder(ui::CCmdUI* cmdUI);
    void OnUpdateAddExperiment(ui::CCmdUI* cmdUI);
    void OnUpdateDeleteExperiment(ui::CCmdUI* cmdUI);
    void OnUpdateExperimentOptions(ui::CCmdUI* cmdUI);
    void OnUpdateEditComment(ui::CCmdUI* cmdUI);
    void OnUpdateOverlays(ui::CCmdUI* cmdUI);
    void OnUpdateRestoreOriginalOverlay(ui::CCmdUI* cmdUI);
    void OnUpdateConvertExperiment(ui::CCmdUI* cmdUI);

protected:
    int OnCreate() override;
    void OnDestroy() override;

private:
    void SetConfigValue(int row, const std::string& text, bool warning);

    UGExperConfigGrid m_config;
    UGExperGrid m_exper;
    UGExperInfoGrid m_info;
};

class CExperPane : public CNorvPane {
public:
    CExperPane();
    ~CExperPane() override;
    std::string GetTitle() const override { return "Experiments"; }
    QSize GetDefaultSize() const override { return QSize(400, 300); }
    void AttachView(ui::CWnd* view) override;
    CExperView* GetView() const { return m_view; }

protected:
    int OnCreate() override;
    bool LoadToolbar(QToolBar* toolbar, UINT toolbarResourceId) override;

private:
    CExperView* m_view = nullptr;
};

// The one experiment view, null while none (set by the pane, cleared when pane or view go).
extern CExperView* ExperViewWndPtr;
bool IsExperimentsPaneOpen();

// The experiments root of the main list (ends with a separator).
std::string ExperimentsRoot();
