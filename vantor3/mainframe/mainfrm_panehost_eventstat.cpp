// The pane host's services for the event statistics view: the tracking-event, combination,
// scene and Source panes reach the view's row operations here, and only while it is open.
#include "vantor3/mainframe/mainfrm_panehost.h"

#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/panes/defanalysis/defservices.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/eventstat/eventstatview.h"

// Turns requests from the panes into calls on the one event statistics view, and drops them when
// that view is closed, so callers need no open test of their own. Nothing is queued for a later
// opening. Rows are addressed by an owner, an index and mostly a reference kind. The two recording
// methods at the end stand apart: they read and write event indices in the frame's recording
// state, whether or not the view is open.
bool CMainFramePaneHost::IsEventStatPaneOpen() { return ::IsEventStatPaneOpen(); }

void CMainFramePaneHost::UpdateEventStatView(int what, int source, int event)
{
    if (!::IsEventStatPaneOpen())
        return;
    CEventStatView& v = *EventStatViewPtr;
    using U = defevents::EventStatUpdate;
    // There is no default case, so a code outside the enumeration changes nothing.
    switch (static_cast<U>(what)) {
    case U::AddRow: v.AddEventRow(source, event, QVX_EventRefSource); break;
    // Removing and clearing take 0 here instead of a reference kind; the combination switch below
    // passes 1 in the same two places.
    case U::RemoveRow: v.RemoveEventRow(source, event, 0); break;
    case U::RefreshTargetCells: v.RefreshDescriptionCells(source, event, QVX_EventRefSource); break;
    case U::RefreshObjectCell: v.RefreshObjectCell(source, event, QVX_EventRefSource); break;
    case U::RefreshEventRow: v.RefreshEventRow(source, event, QVX_EventRefSource); break;
    case U::FillEventRow: v.FillEventRow(source, event, QVX_EventRefSource); break;
    case U::ClearEventState: v.ClearEventState(source, event, 0); break;
    case U::ResetEvent: v.ResetEvent(source, event, QVX_EventRefSource); break;
    }
}

void CMainFramePaneHost::UpdateCombinationStatView(int what, int source, int index, int kind)
{
    if (!::IsEventStatPaneOpen())
        return;
    CEventStatView& v = *EventStatViewPtr;
    // A global combination belongs to no source, so its rows are kept under owner -1 whatever
    // source the caller passes: source 2 gives owner -1 for the global kind and 2 for another
    // kind.
    const int owner = kind == QVX_EventRefGlobalComb ? -1 : source;
    using U = defcomb::CombStatUpdate;
    switch (static_cast<U>(what)) {
    case U::AddRow: v.AddEventRow(owner, index, kind); break;
    // The 1 is the same for global and source combinations; the owner alone tells them apart in
    // this call.
    case U::RemoveRow: v.RemoveEventRow(owner, index, 1); break;
    case U::RefreshRow: v.RefreshEventRow(owner, index, kind); break;
    case U::FillRow: v.FillEventRow(owner, index, kind); break;
    case U::ClearState: v.ClearEventState(owner, index, 1); break;
    case U::ResetEvent: v.ResetEvent(owner, index, kind); break;
    case U::RefreshTargetCells: v.RefreshDescriptionCells(owner, index, kind); break;
    }
}

void CMainFramePaneHost::ResetSequenceEventStats(int source, int sequence)
{
    if (::IsEventStatPaneOpen())
        EventStatViewPtr->ResetSequenceEvents(source, sequence);
}

// Makes the same view call as UpdateEventStatView does for ResetEvent.
void CMainFramePaneHost::ResetEventStats(int source, int event)
{
    if (::IsEventStatPaneOpen())
        EventStatViewPtr->ResetEvent(source, event, QVX_EventRefSource);
}

void CMainFramePaneHost::UpdateZoneEventTexts(int source, int zone)
{
    if (::IsEventStatPaneOpen())
        EventStatViewPtr->RefreshZoneConditions(source, zone);
}

void CMainFramePaneHost::UpdateSequenceEventTexts(int source, int sequence)
{
    if (::IsEventStatPaneOpen())
        EventStatViewPtr->RefreshSequenceConditions(source, sequence);
}

void CMainFramePaneHost::RefreshEventStatistics(int view)
{
    if (!::IsEventStatPaneOpen())
        return;
    EventStatViewPtr->RefreshSourceDescriptions(view);
    EventStatViewPtr->UpdateTrackLengthHeading();
}

// The start and stop conditions of the recording name their input events by index. An index
// kept from an earlier choice names nothing while the start (or stop) is of another kind.
int CMainFramePaneHost::GetRecordingInputEventIndex(bool start)
{
    const RecordingConditions& c = Frame().GetRecordingState().conditions;
    // With startKind 2 and startEvent 3 the result is 3; with another kind it is -1, though the 3
    // stays stored.
    if (start)
        return c.startKind == 2 ? c.startEvent : -1;
    return c.stopKind == 2 ? c.stopEvent : -1;
}

void CMainFramePaneHost::SetRecordingInputEventIndex(bool start, int index)
{
    // Taken by reference, so the assignment reaches the frame's own record. The kind is left
    // alone: until it is 2, the getter goes on returning -1 for the index stored here.
    RecordingConditions& c = Frame().GetRecordingState().conditions;
    (start ? c.startEvent : c.stopEvent) = index;
}
