/*
 * Thin free functions through which the scene panes reach the main frame and other panes; nearly
 * all pass their arguments straight to the object PaneHost() returns and keep no state here. Two
 * do more: the session-update request is first stored in the main experiment list, and a track
 * view repaint is dropped while an active source records.
 */
#include "vantor3/panes/defscene/scenehost.h"

#include "vantor3/core/trackmode.h"

#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panehost.h"

namespace scenehost {

void UpdateOverlaySettingsRecord(std::uint16_t type, std::int32_t key1, std::int32_t key2, std::int32_t key3)
{
    PaneHost().UpdateOverlaySettingsRecord(type, key1, key2, key3);
}

void SaveOverlaySettings() { PaneHost().SaveOverlaySettings(); }

void UpdateOverlayArenaRecords() { PaneHost().UpdateOverlayArenaRecords(); }

void UpdateOverlayLastZoneRecords(bool dynamicZone, bool behaviour)
{
    PaneHost().UpdateOverlayLastZoneRecords(dynamicZone, behaviour);
}

void StartSessionUpdateJob(int kind, int zone, int shape)
{
    QVX_ExperimentList& list = MainExperimentList();
    // The host's start call takes no arguments, so kind, zone and shape travel through the
    // experiment list and have to be in place before the job is started.
    list.m_updateKind = kind;
    list.m_updateZone = zone;
    list.m_updateShape = shape;
    PaneHost().StartSessionUpdateJob();
}

bool IsStartCountdownRunning() { return PaneHost().IsStartCountdownRunning(); }
bool IsAnySourceCountingDown() { return PaneHost().IsAnySourceCountingDown(); }

void FillTrackEventZoneChoices(int source) { PaneHost().FillTrackEventZoneChoices(source); }
void FillTrackEventSequenceChoices(int source) { PaneHost().FillTrackEventSequenceChoices(source); }
void AnalysisElementsChanged(bool added) { PaneHost().AnalysisElementsChanged(added); }
void ShowTrackerStaticZoneColor(int source, bool shown) { PaneHost().ShowTrackerStaticZoneColor(source, shown); }
void ResetSequenceEventStats(int source, int sequence) { PaneHost().ResetSequenceEventStats(source, sequence); }
void ResetEventStats(int source, int event) { PaneHost().ResetEventStats(source, event); }
void UpdateZoneEventTexts(int source, int zone) { PaneHost().UpdateZoneEventTexts(source, zone); }
void UpdateSequenceEventTexts(int source, int sequence) { PaneHost().UpdateSequenceEventTexts(source, sequence); }
void DynamicZoneRadiusChangedWhileAnalyzing(int source) { PaneHost().DynamicZoneRadiusChangedWhileAnalyzing(source); }
void InvalidateTrackViews(bool singleToo)
{
    // While a source records its views show the live track; they are repainted at its end.
    const CTrackModeController* c = GetTrackModeController();
    // Without a controller nothing can be recording, so the repaint goes ahead. One recording
    // source is enough to hold back the repaint for all of them.
    if (c && c->IsAnyActiveSourceRecording())
        return;
    PaneHost().RepaintTrackViews(singleToo);
}

} // namespace scenehost
