// The services of the main frame and of other panes that the Scene and zone-sequence panes use,
// in one place: each forwards to the pane host (vantor3/panes/propbase/panehost.h), whose
// built-in answers do nothing, so the panes work without a main frame (tests install their own
// host). UI thread only.
#pragma once

#include <cstdint>

namespace scenehost {

// ---- overlay settings of the current experiment ----
void UpdateOverlaySettingsRecord(std::uint16_t type, std::int32_t key1, std::int32_t key2, std::int32_t key3);
void SaveOverlaySettings();
// The arena records of every behavioural source (after an arena was added).
void UpdateOverlayArenaRecords();
// The records of the last zone of every source of that kind (after a zone was added).
void UpdateOverlayLastZoneRecords(bool dynamicZone, bool behaviour);
// Sets the experiment list's session-update request and starts the job.
void StartSessionUpdateJob(int kind, int zone, int shape);

// ---- run state of the main frame ----
bool IsStartCountdownRunning();
bool IsAnySourceCountingDown();

// ---- other panes and views ----
// The tracking events pane of the source refills its zone or sequence choices (when open).
void FillTrackEventZoneChoices(int source);
void FillTrackEventSequenceChoices(int source);
// The analysis element list changed: the analysis parameter pane rebuilds and applies (added)
// or clears (removed) its chart selection, and the chart follows, when they are open.
void AnalysisElementsChanged(bool added);
// The Tracking window's item "Static Zone Color" of the source shown or hidden (when open).
void ShowTrackerStaticZoneColor(int source, bool shown);
// The event statistics view: counters of the events of the source that target sequence s, of
// event i, and the texts of the events that name zone z or sequence s (when the view is open).
void ResetSequenceEventStats(int source, int sequence);
void ResetEventStats(int source, int event);
void UpdateZoneEventTexts(int source, int zone);
void UpdateSequenceEventTexts(int source, int sequence);
// A dynamic zone's radius changed while sessions are analysed from files: the overlay folder of
// the source's session is copied and the session selected in the sessions pane.
void DynamicZoneRadiusChangedWhileAnalyzing(int source);
// A scene change the track views draw: the group-track view and, with `singleToo`, the
// single-track view repainted when open, unless a source records.
void InvalidateTrackViews(bool singleToo);

} // namespace scenehost
