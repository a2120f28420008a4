// CPropWndTavima: the window of the 3D Properties pane. Its property grid shows and edits the
// multi-camera calibration engine (g_pTavima), the 3D reconstruction (g_pMetr3D) with its list of
// marker connections, and the 3D drawing settings (g_VisualizStruct3D).
//
// Item ids are MakePackedId16x16(index, number): the item numbers of tavimaitems.h in the low
// half, the camera source of a camera side row or the list position of a connection row in the
// high half, 0 for every other row.
//
// The grid is built only while both engine objects exist and the edition has 3D features;
// otherwise it stays empty and FindItem finds nothing. Refreshes rewrite every item from the
// engines; the pane's own handlers ignore the grid's notifications while a build or refresh runs,
// so writing an item never writes the engines back.
//
// The window is reachable as PropWndTavimaPtr (panetables.h) while its pane's client exists.
//
// UI thread only: the handlers run inside the grid's notification, the main frame calls the
// public operations from its own handlers and timer. The pane takes no application lock; the
// calibration file loader holds the engine's calibration locks while it changes the engine.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/propgrid.h"
#include "vantor3/panes/propbase/propgridwnd.h"
#include "vantor3/panes/proptavima/tavimaitems.h"

class CTavima;
class CMetr3D;
class CMrkConnect;

namespace shell {
class CQVXCustomColorCheckBoxItem;
}

// What the pane does to the 3D view: the default acts on the open 3D view (GetGLView), tests put
// their own.
class ITavima3DView {
public:
    virtual ~ITavima3DView() = default;
    // The 3D view's window exists.
    virtual bool IsOpen() const;
    virtual void SetDataReady(bool ready);
    virtual void RebuildScene();
    virtual void SetPointRadius(float radius);
    virtual void SetConnectionWidth(float width);
    // Invalidate, erase and update now.
    virtual void Redraw();
};

class CPropWndTavima : public CPropGridWnd {
public:
    CPropWndTavima();
    ~CPropWndTavima() override;

    // ---- grid ----
    // Resets the grid, sets the built flag, shows the help panel and, with both engines and 3D
    // features, builds, refreshes and applies the visibility rules.
    void RebuildGrid();
    // Resets the grid, sets the built flag and shows the help panel; builds nothing.
    void ResetGrid();
    // The name the settings loader uses for ResetGrid.
    void ResetGridState() { ResetGrid(); }
    // The item with that id (index in the high half), null when the grid holds none.
    using CPropGridWnd::FindItem;
    ui::CPropertyGridItem* FindItem(std::uint32_t index, std::uint32_t number) const;
    void BuildCalibrationItems();
    void BuildReconstructionItems();
    void AddConnectionItems(int index);
    // Drops every camera side row and adds one per active camera again.
    void RebuildCameraSideItems();
    void ApplyVisibility();

    // ---- refresh and enabling ----
    void RefreshAll();
    void RefreshCalibrationItems();
    void RefreshReconstructionItems();
    // runControls: disable Start/Stop and the two Next Pair buttons too.
    void DisableItems(bool runControls);
    void EnableItems();
    void DisableCalibrationItems(bool runControls);
    void DisableReconstructionItems();
    void EnableCalibrationItems();

    // ---- the calibration status line (the main frame's calibration steps write it) ----
    std::string GetCalibrationStatus() const;
    void SetCalibrationStatus(const std::string& text);

    // ---- controls ----
    // The grid's notifications: selection (connection names), value changes, in-place edits.
    void OnSelectionChanged(ui::CPropertyGridItem* item) override;
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;
    void OnEditChanged(ui::CPropertyGridInplaceEdit* edit) override;
    void OnLoadCalibrationFile();
    void OnSaveCalibrationFile();
    void DiscardCalibration();
    void OnStartReconstruction();
    void OnLoadDv3File();
    void AddConnection();
    void RemoveSelectedConnection();

    int GetSelectedConnection() const { return m_selectedConnection; }
    bool IsBuilt() const { return m_built; }

    // The 3D view the pane drives (not owned; null: the open 3D view).
    void Set3DView(ITavima3DView* view) { m_view = view ? view : &m_defaultView; }

protected:
    // WM_CREATE: the frame's grid set-up, then the window registers with the main frame's
    // calibration steps; WM_DESTROY unregisters it.
    int OnCreate() override;
    void OnDestroy() override;

private:
    bool CanBuild() const;
    void BuildAndRefresh();
    void OnCalibrationSettingChanged(std::uint32_t index, std::uint32_t number, ui::CPropertyGridItem* item);
    void OnReconstructionItemChanged(std::uint32_t index, std::uint32_t number, ui::CPropertyGridItem* item);
    void OnStartStopCalibration();
    void OnCameraSideChanged(int source, int data);
    void OnConnectionRenamed(int index, ui::CPropertyGridItem* item);
    void OnConnectionColor(int index, shell::CQVXCustomColorCheckBoxItem* item);
    void AddCameraSideItem(ui::CPropertyGridItem* group, int source);
    void SetStatus(std::uint32_t number, const std::string& text, bool good);
    void SetPushButtonText(std::uint32_t number, const std::string& text);
    void Show(std::uint32_t index, std::uint32_t number, bool shown);
    void Enable(std::uint32_t index, std::uint32_t number, bool enable);
    void ShowMessage(const char* text);
    void InvalidateGrid();

    int m_selectedConnection = -1;
    bool m_built = false;
    int m_quiet = 0;  // > 0 while a build or refresh writes items
    ITavima3DView m_defaultView;
    ITavima3DView* m_view = &m_defaultView;
};
