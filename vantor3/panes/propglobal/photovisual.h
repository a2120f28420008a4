// The photometry Visualizations pane of a fiber view (465, 410 or 560 nm): the heat maps drawn
// over the fibers with their brightness and contrast, and the Y axis of the raw-data graph,
// whose range is also the heat maps' colour scale. The values live in the view's photometry
// visualisation record (g_VisualizPhotoStruct[view]), written under the view's processor lock
// because the frame thread reads it while drawing.
//
// Pane ids 1050 to 1057 (slot 0 to 7), caption "Visualizations <wavelength>nm", 300 x 500. The
// window's table is PropWndPhotoVisualTable.
//
// UI thread only.
#pragma once

#include "vantor3/panes/propbase/proppaneframe.h"

namespace shell {
class CQVXCustomCheckBoxItem;
}

class CPropWndPhotoVisual : public CPropGridWnd {
public:
    CPropWndPhotoVisual();

    // Items 11 to 22 inside one grid update.
    void BuildGrid() override;
    void BuildRawDataGraphItems();
    // The record's values into the items, the lock rules; writes no record.
    void UpdateItems();
    // Items 13, 15, 16, 20, 21, 22 editable / read-only; the grid is invalidated.
    void EnableItems();
    void DisableItems();
    // The graph view switched its automatic Y scale: the tick of item 20 (or of item 25, which
    // this grid does not hold) follows, with no other effect.
    void SetAutoYScaleTick(bool state);
    void SetSecondAutoYScaleTick(bool state);

    LRESULT OnGridNotify(WPARAM code, LPARAM lParam) override;
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;

private:
    void SetItemsEnabled(bool enable);
    void SetTick(unsigned id, bool state);
    void ShowYLimits(bool show);
    // Item 21 / 22: the typed limit, refused unless it keeps minimum below maximum.
    void ChangeYLimit(ui::CPropertyGridItem* item, bool minimum);
};

class CPropPanePhotoVisual : public CPropPaneFrame<CPropWndPhotoVisual> {
public:
    explicit CPropPanePhotoVisual(int paneId);

protected:
    // Reset, help panel and build; then the values when the view's source exists.
    void FillClient() override;
};

// The window of the slot exists and has its handle.
bool IsPhotoVisualPaneOpen(int slot);
// The window of the slot, null when it is not open.
CPropWndPhotoVisual* GetPhotoVisualWnd(int slot);
