// CPropPaneTavima: the "3D Properties" docking pane (pane id 33242), one per main window. It
// embeds the 3D Properties window (CPropWndTavima), which its CreateClient makes, stores in
// PropWndTavimaPtr and fills: the grid is reset and shows its help panel, and the calibration
// and reconstruction items are built and refreshed only while the calibration engine and the
// reconstruction exist and the edition has 3D features. The main frame creates the pane only in
// editions with 3D features.
//
// UI thread only.
#pragma once

#include "vantor3/panes/propbase/proppaneframe.h"
#include "vantor3/panes/proptavima/propwndtavima.h"

class CPropPaneTavima : public CPropPaneFrame<CPropWndTavima> {
public:
    static constexpr int kPaneId = 33242;

    CPropPaneTavima();
    // The pane factory's form; the id must be kPaneId.
    explicit CPropPaneTavima(int paneId);

protected:
    void FillClient() override;
};

// True while the 3D Properties window exists and has its handle.
bool Is3DPropertiesPaneOpen();
