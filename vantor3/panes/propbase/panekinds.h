// The kinds of property and definition panes as data: their pane ids (one per source slot for
// the per-source kinds, one id for the single kinds), captions, default sizes and toolbars.
//
// Per-source kinds take their slot (0 to 7) from the position of their pane id in the kind's
// id row. Captions follow the edition and the source in the slot: the source's view type
// (behavioural or photometry) and the wavelength texts of the trigger box's LED table ("465",
// "560", "410" when the box reports none or no box is open).
//
// UI thread only (captions read the source table and the trigger box's LED table).
#pragma once

#include <QSize>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win/windef.h"

class CVantorEdition;

enum class PaneKind {
    // Property panes.
    Source,        // CPropPaneRec / CPropWndRec
    Tracking,      // CPropPaneTracker / CPropWndTracker
    PhotoVisual,   // CPropPanePhotoVisual / CPropWndPhotoVisual
    Global,        // CPropPaneGlobal / CPropWndGlobal
    Tavima,        // CPropPaneTavima / CPropWndTavima (3D Properties)
    // Definition panes.
    Scene,         // CArenaZonesPropPane / CArenaZonesPropWnd
    ZoneSeq,       // CZoneSeqPropPane / CZoneSeqPropWnd
    TrackEvents,   // CTrackEventsPropPane / CTrackEventsPropWnd
    EventCombLite, // CEventCombLitePropPane / CEventCombLitePropWnd
    EventComb,     // CEventCombPropPane / CEventCombPropWnd
    InputEvent,    // CInputEventPropPane / CInputEventPropWnd
    AnalParam,     // CAnalParamPropPane / CAnalParamPropWnd
    BehavOcc,      // CBehavOccPropPane / CBehavOccPropWnd
    BehavProp,     // CBehavPropPane / CBehavPropView (a view)
    AnalysisGraph, // CAnalysisGraphPane / CAnalysisGraphView (a form view)
};

constexpr int kPaneSlotCount = 8;
// The class library's first pane id: the control id of every pane's client window.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
// The source-pane caption of the behaviour camera in the three- and two-wavelength editions.
inline constexpr const char* kBehaviorCameraCaption = "Behavior Camera";

// The pane ids of a kind: eight for per-source kinds (slot order), one for single kinds.
std::span<const int> PaneIdsOf(PaneKind kind);
bool IsPerSourcePaneKind(PaneKind kind);
// The slot of a pane id in its kind's row (0 for a single kind's id); -1 when the id is not
// one of the kind's.
int PaneSlotOf(PaneKind kind, int paneId);
// The kind whose row holds the pane id.
std::optional<PaneKind> PaneKindOfId(int paneId);

// The caption of the pane of `slot` (ignored for single kinds), decided from the running
// edition, the source table and the trigger box.
std::string PaneCaptionOf(PaneKind kind, int slot);
// The same for an explicit edition (the source table and trigger box as they are).
std::string PaneCaptionOf(PaneKind kind, int slot, const CVantorEdition& edition);
// The wavelength text of a photometry slot ("465", "560", "410" or the box's own text), empty
// when the slot is none of the edition's wavelength views.
std::string PaneWavelengthText(int slot);

QSize PaneDefaultSizeOf(PaneKind kind);
QSize PaneDefaultSizeOf(PaneKind kind, const CVantorEdition& edition);

// The toolbar of a definition pane: resource id, buttons (0 a separator), icon bitmap, button
// size and the commands whose 24 x 24 pictures the bitmap supplies.
struct PaneToolbarInfo {
    UINT resourceId = 0;
    std::vector<UINT> buttons;
    UINT iconBitmap = 0;
    int buttonWidth = 16;
    int buttonHeight = 16;
    std::vector<UINT> pictureCommands;
};
// Null for kinds without a toolbar (the property panes and the chart).
const PaneToolbarInfo* PaneToolbarOf(PaneKind kind);
// The toolbar's caption: the pane caption, except "Tools" for the Scene pane.
std::string PaneToolbarCaptionOf(PaneKind kind, const std::string& paneCaption);

// The running edition of the panes: the application's when one is set, else the sources'.
const CVantorEdition& PaneEdition();
