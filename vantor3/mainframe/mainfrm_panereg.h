// The pane registry of the main window: the pane ids of the panes that exist once, the per-source
// pane-id tables (index = source number 0 to 7), the lookup the pane factory and the layouts use,
// and the rules that decide whether the per-source View commands are visible and enabled.
//
// The rules are pure functions of a ViewCommandInputs snapshot, so they can be checked without a
// window; the frame fills the snapshot from the edition, the video configuration, the run state
// and the sources on every update pass (UI thread).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/mainfrm_ids.h"

class CNorvPane;

// The per-source pane kinds, in the order the pane factory matches their tables.
enum class SourcePaneKind { Source, Tracking, Video, Scene, Events, Combo, Sequences, Visualizations };
constexpr int kSourcePaneKindCount = 8;

// The pane id of source i (0 to 7) in the table of `kind`; 0 for a source out of range.
int SourcePaneId(SourcePaneKind kind, int source);

// What a pane id names: a single pane, or a per-source pane of a kind and a source.
struct PaneIdMatch {
    bool single = false;
    SourcePaneKind kind = SourcePaneKind::Source;
    int source = -1;
};
// Matches the single panes first, then the per-source tables in factory order; nullopt for an id
// the program does not know (0, 33250, ...).
std::optional<PaneIdMatch> MatchPaneId(int paneId);
// True for every id the pane factory knows.
inline bool IsFactoryPaneId(int paneId) { return MatchPaneId(paneId).has_value(); }

// The frame geometry the track panes (1012, 1013) are made with: source 0's full-size frame when
// source 0 and its processor exist (four bytes per pixel), else a 640 x 480 frame.
struct TrackPaneGeometry {
    int bufferSize = 1228800;
    int width = 640;
    int height = 480;
};
TrackPaneGeometry GetTrackPaneGeometry();
// An open group track view takes the track pane geometry (its cells have source 0's frame size,
// which another experiment may have changed) and repaints; a closed one is left alone.
void LayoutOpenGroupTrackView();

// True when the pane is registered with the main window (reached without a frame pointer) under
// the Source pane id of source n.
bool IsSourcePaneRegistered(int n);
// True when the pane's window exists: its client window has a handle, or its client control
// exists.
bool IsPaneWindowOpen(const CNorvPane* pane);

// ---- the View commands' rules ------------------------------------------------------------------

// The inputs of the rules, taken once per update.
struct ViewCommandInputs {
    CVantorEdition edition;
    int frameResourceId = 128;
    VideoConfiguration config = VideoConfiguration::None;
    int sourceCount = kMaxVideoSources;
    // Run state.
    bool armed = false;
    bool allLiveRecordStarted = false;
    bool anyLiveRecordStarted = false;
    bool anyActiveRecording = false;
    bool allActiveRecording = false;
    // Sources.
    std::array<bool, kMaxVideoSources> hasProcessor{};
    std::array<bool, kMaxVideoSources> recording{};
    std::array<bool, kMaxVideoSources> photometrySource{};   // IsPhotometrySource
    std::array<bool, kMaxVideoSources> behaviouralSource{};  // IsBehavioralSource
    int behaviourIndex = 0;  // the behavioural source index of the photometry editions
    std::array<bool, kMaxVideoSources> cameraOn{};
    std::array<bool, kMaxVideoSources> fileOn{};
    // The main experiment list.
    int sessionMode = 1;
    int currentExperimentIndex = -1;
    bool currentExperimentIs415to7 = false;

    bool Running() const { return config == VideoConfiguration::Cameras || config == VideoConfiguration::Files; }
    bool Free(int n) const;
    bool R1() const { return !allLiveRecordStarted && !allActiveRecording; }
    bool R2(int n) const { return Free(n) && !allActiveRecording; }
    bool R3(int n) const { return R2(n) && !armed; }
    bool R4() const { return !anyLiveRecordStarted && !anyActiveRecording; }
    // In the Files configuration every source but the first needs a session mode other than
    // "View Sessions As Recorded".
    bool FilesRestriction(int n) const;
    // Source n is the behavioural source of a two- or three-wavelength edition.
    bool IsBehaviouralSourceOfEdition(int n) const;
};

// What an update handler sets on a command's controls.
struct ViewItemState {
    bool visible = false;
    bool enabled = false;
    std::optional<std::string> caption;  // replaces the control's caption
    std::optional<std::string> prompt;   // "description\ntooltip\nshort caption"
};

// The inputs with nothing recording or armed, every source present and an experiment current: a
// command the rules grey with these inputs too is one the edition does not offer here.
ViewCommandInputs IdleViewInputs(const ViewCommandInputs& in);
// Why the rules grey a command of source n (-1: of no source) with these inputs, in the words of
// its tooltip; empty when nothing the user can change greys it.
std::string ViewStateReason(int n, const ViewCommandInputs& in);

// The enable column of the View commands of the single panes (914, 915, 1015, 913, 33242,
// 33244, 33253, 33249, 33260, 1010, 1011, 1016, 46063); nullopt for any other pane id.
std::optional<bool> SingleViewEnabled(int paneId, const ViewCommandInputs& in);
// The log line of a single pane's presentation; nullopt when the pane logs none (3D
// Properties in the photometry and experiment-workflow editions, the photometry graphs).
struct PresentationLog {
    const char* code;
    const char* text;
};
std::optional<PresentationLog> SingleViewPresentationLog(int paneId, const CVantorEdition& e);

// The seven items of the numbered source popups (command id = pane id of source n).
enum class SourceViewItem { Video, Source, Tracking, Scene, ZoneSequences, TrackingEvents, Combinations };
ViewItemState EvaluateSourceViewItem(SourceViewItem item, int n, const ViewCommandInputs& in);
// The table kind of an item's pane.
SourcePaneKind PaneKindOfItem(SourceViewItem item);

// Rule V of the photometry visualisation items of source s.
bool PhotoVisualEnabled(int s, const ViewCommandInputs& in);

// The items of the wavelength popups "Source 465nm", "Source 410nm", "Source 560nm".
enum class Wavelength { nm465 = 0, nm410 = 1, nm560 = 2 };
enum class WavelengthViewItem { Video, Source, Fibers, Events, Combinations, Visualizations, RawGraph, ComputedGraph, AllWindows };
constexpr int kWavelengthItemCount = 9;
// The command id of an item (33462.. for 465 nm, 33472.. for 410 nm, 33482.. for 560 nm).
int WavelengthCommandId(Wavelength w, WavelengthViewItem item);
// The item a command id names; false when it is none of them.
bool MatchWavelengthCommand(int id, Wavelength* w, WavelengthViewItem* item);
// The pane an item presents for the wavelength's source index s (graphs: 1040/1041, 1042/1043,
// 1044/1045); 0 for "All Windows" or s < 0.
int WavelengthPaneId(Wavelength w, WavelengthViewItem item, int s);
// s is the wavelength's source index (-1: the edition has no such source, the item is hidden).
ViewItemState EvaluateWavelengthViewItem(Wavelength w, WavelengthViewItem item, int s, const ViewCommandInputs& in);

// "Duplicate All Settings from" "Camera &n" (33223 + n) and "File &n" (33231 + n).
ViewItemState EvaluateDuplicateItem(bool fileItem, int n, const ViewCommandInputs& in);
