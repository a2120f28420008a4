/*
 * Ties the docking pane to the shared window pointer and fills a new window by rebuilding its
 * grid.
 */
#include "vantor3/panes/proptavima/proppanetavima.h"

CPropPaneTavima::CPropPaneTavima() : CPropPaneFrame<CPropWndTavima>(PaneKind::Tavima, PropWndTavimaPtr) {}

CPropPaneTavima::CPropPaneTavima(int /*paneId*/) : CPropPaneTavima() {}

void CPropPaneTavima::FillClient() { GetWnd().RebuildGrid(); }

bool Is3DPropertiesPaneOpen() { return IsPaneWndOpen(PropWndTavimaPtr); }
