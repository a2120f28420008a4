// The global window tables: how the main frame and other panes reach a pane's window. A pane's
// CreateClient sets its entry (per-source kinds: the entry of its slot) and its destruction
// clears it; an entry is null while the window does not exist. Callers test the entry for null
// and, before calling a window operation, whether the window has a handle (IsPaneWndOpen; the
// IsXxxPaneOpen functions of the pane folders are this test).
//
// UI thread only: the tables are read and written there.
#pragma once

#include <array>

#include "vantor3/panes/propbase/panekinds.h"

template <class Wnd>
using PaneWndTable = std::array<Wnd*, kPaneSlotCount>;

// True when the window exists and has its handle.
template <class Wnd>
bool IsPaneWndOpen(const Wnd* wnd)
{
    return wnd != nullptr && wnd->GetSafeHwnd() != nullptr;
}

// Property panes.
class CPropWndRec;
class CPropWndTracker;
class CPropWndPhotoVisual;
class CPropWndGlobal;
class CPropWndTavima;
extern PaneWndTable<CPropWndRec> PropWndRecTable;
extern PaneWndTable<CPropWndTracker> PropWndTrackerTable;
extern PaneWndTable<CPropWndPhotoVisual> PropWndPhotoVisualTable;
extern CPropWndGlobal* PropWndGlobalPtr;
extern CPropWndTavima* PropWndTavimaPtr;

// Definition panes.
class CArenaZonesPropWnd;
class CZoneSeqPropWnd;
class CTrackEventsPropWnd;
class CEventCombLitePropWnd;
class CEventCombPropWnd;
class CInputEventPropWnd;
class CAnalParamPropWnd;
class CBehavOccPropWnd;
class CAnalysisGraphView;
class CBehavPropView;
extern PaneWndTable<CArenaZonesPropWnd> SceneWndTable;
extern PaneWndTable<CZoneSeqPropWnd> ZoneSeqWndTable;
extern PaneWndTable<CTrackEventsPropWnd> TrackEventsWndTable;
extern PaneWndTable<CEventCombLitePropWnd> EventCombLiteWndTable;
extern CEventCombPropWnd* EventCombWndPtr;
extern CInputEventPropWnd* InputEventWndPtr;
extern CAnalParamPropWnd* AnalParamWndPtr;
extern CBehavOccPropWnd* BehavOccWndPtr;
extern CAnalysisGraphView* AnalysisGraphViewPtr;
extern CBehavPropView* BehavPropViewPtr;

// The window of a slot in a table, null for a slot outside 0 to 7.
template <class Wnd>
Wnd* PaneWndAt(const PaneWndTable<Wnd>& table, int slot)
{
    return slot >= 0 && slot < kPaneSlotCount ? table[static_cast<std::size_t>(slot)] : nullptr;
}
