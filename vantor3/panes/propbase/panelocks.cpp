/*
 * Works out whether a pane's commands, rows and Delete key may act now, from the track-mode
 * controller, the experiment list, the pane host and the source processors. The small lock tests
 * each look at one condition and keep no state; the command handler and the Delete guard combine
 * them. The edition decides which locks count, because the overlay editions share one overlay's
 * settings among the sources.
 */
#include "vantor3/panes/propbase/panelocks.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panekinds.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

bool IsOverlayEdition()
{
    const CVantorEdition& e = PaneEdition();
    return e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
}

bool IsEditLocked()
{
    const CTrackModeController* c = GetTrackModeController();
    return c && (c->IsArmed() || c->AreAllActiveSourcesRecording());
}

bool IsWorkflowLocked(int source)
{
    // Tested before the controller, so a missing experiment or a running countdown locks even when
    // there is no controller.
    if (MainExperimentList().GetCurrentExperimentIndex() < 0)
        return true;
    if (PaneHost().IsStartCountdownRunning() || PaneHost().IsAnySourceCountingDown())
        return true;
    const CTrackModeController* c = GetTrackModeController();
    if (!c)
        return false;
    // A source's own recording does not count here. If source 2 alone records, the workflow is
    // locked for source 1 but not for source 2.
    return source >= 0 ? !c->IsNoOtherSourceRecording(source) : c->IsAnyActiveSourceRecording();
}

bool IsSourceHeldByRecording(int source)
{
    const CTrackModeController* c = GetTrackModeController();
    if (!c || !c->IsAnyActiveSourceRecording())
        return false;
    if (IsOverlayEdition())
        return true;
    // Outside the overlay editions a single window (-1) is never held, because it has no source of
    // its own.
    const ITrackModeSource* s = source >= 0 ? c->GetSource(source) : nullptr;
    return s && s->IsRecording();
}

bool AreSourceRowsEditable(int source)
{
    const CTrackModeController* c = GetTrackModeController();
    return !(c && c->IsSourceSettingsLocked(source)) && !IsSourceHeldByRecording(source);
}

// Only the overlay editions play experiment sessions and switch the session mode; the other
// editions keep the mode at its first value, "view as recorded", which means nothing there: their
// files are guarded by the file lock (a file not retracked) instead.
bool IsPlaybackLocked()
{
    return IsOverlayEdition() && TheVideoConfig().IsFiles() && MainExperimentList().IsViewingAsRecorded();
}

bool IsFileLocked(int source)
{
    if (!TheVideoConfig().IsFiles())
        return false;
    const QVX_SourceProcessor* p = GetSourceProcessor(source);
    // A source without a processor counts as locked.
    return !(p && p->IsRetrackMode());
}

bool IsDeleteKeyBlocked(bool keepsSelection, int selection, bool playbackGuard)
{
    if (keepsSelection && selection < 0)
        return true;
    const CTrackModeController* c = GetTrackModeController();
    if (c && c->IsArmed())
        return true;
    if (const QVX_SourceProcessor* p0 = GetSourceProcessor(0); p0 && p0->IsRecording())
        return true;
    if (c && c->AreAllActiveSourcesRecording())
        return true;
    return playbackGuard && IsPlaybackLocked();
}

void UpdateStandardCommand(ui::CCmdUI* cmdUI, int source, bool condition)
{
    if (!cmdUI)
        return;
    // Leaves before the first Enable call, so the command keeps the state it came with.
    if (source >= 0 && !(GetSource(source) && GetSourceProcessor(source)))
        return;
    // This is the one call that can enable. The tests after it only disable, so it has to stay
    // first or it would undo them.
    cmdUI->Enable(condition && !IsEditLocked());
    // A per-source window's commands change the source's settings: none while a recording
    // holds them (its own recording in every edition).
    if (source >= 0 && IsSourceHeldByRecording(source))
        cmdUI->Enable(FALSE);
    if (IsOverlayEdition()) {
        if (IsWorkflowLocked(source))
            cmdUI->Enable(FALSE);
        if (IsPlaybackLocked())
            cmdUI->Enable(FALSE);
    } else if (source >= 0 && IsFileLocked(source)) {
        cmdUI->Enable(FALSE);
    }
}

void UpdateOverlayRecord(uint16_t type, int32_t key1, int32_t key2, int32_t key3)
{
    if (IsOverlayEdition())
        PaneHost().UpdateOverlaySettingsRecord(type, key1, key2, key3);
}

PaneRefreshGuard::PaneRefreshGuard()
{
    if (!IsOverlayEdition())
        return;
    QVX_ExperimentList& list = MainExperimentList();
    m_before = list.IsRefreshingPanes();
    list.SetRefreshingPanes(true);
    // The destructor goes by this flag and does not ask the edition again, so it restores exactly
    // what was changed here.
    m_raised = true;
}

PaneRefreshGuard::~PaneRefreshGuard()
{
    if (m_raised)
        MainExperimentList().SetRefreshingPanes(m_before);
}

bool IsRefreshingPanes() { return MainExperimentList().IsRefreshingPanes(); }
