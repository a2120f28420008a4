/*
 * Gives the global window tables their storage, with each entry null at start: eight slots for a
 * per-source kind and one pointer for a single kind. The pointers are plain references that delete
 * nothing when the tables go.
 */
#include "vantor3/panes/propbase/panetables.h"

PaneWndTable<CPropWndRec> PropWndRecTable{};
PaneWndTable<CPropWndTracker> PropWndTrackerTable{};
PaneWndTable<CPropWndPhotoVisual> PropWndPhotoVisualTable{};
CPropWndGlobal* PropWndGlobalPtr = nullptr;
CPropWndTavima* PropWndTavimaPtr = nullptr;

PaneWndTable<CArenaZonesPropWnd> SceneWndTable{};
PaneWndTable<CZoneSeqPropWnd> ZoneSeqWndTable{};
PaneWndTable<CTrackEventsPropWnd> TrackEventsWndTable{};
PaneWndTable<CEventCombLitePropWnd> EventCombLiteWndTable{};
CEventCombPropWnd* EventCombWndPtr = nullptr;
CInputEventPropWnd* InputEventWndPtr = nullptr;
CAnalParamPropWnd* AnalParamWndPtr = nullptr;
CBehavOccPropWnd* BehavOccWndPtr = nullptr;
CAnalysisGraphView* AnalysisGraphViewPtr = nullptr;
CBehavPropView* BehavPropViewPtr = nullptr;
