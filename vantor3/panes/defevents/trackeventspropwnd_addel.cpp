// Adding and deleting the single events of a source, with the mirrored events of the other
// behaviour-tracking sources, the combination panes, the event statistics view and the
// photometry graphs; the update handlers of the two commands.
#include "vantor3/panes/defevents/trackeventspropwnd.h"

#include <QSlider>  // propgriditems.h uses QSlider through a QPointer

#include <mutex>

#include "vantor3/core/packedid.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/processing/sourceglobals.h"

using namespace defevents;

namespace {

// An add changes the processor first and lets the grid rows, graphs, statistics and combination
// choices follow; a delete takes the event out of the rows, statistics and graphs while the model
// still has the old numbering, and out of the model afterwards. In the overlay editions the step
// is then repeated on the other behaviour-tracking sources, and their records are written once the
// event counts agree. The event index ties the views together: rows, graph series, statistics rows
// and mirrored events are all addressed by it. During a delete m_selected carries that index, so
// it is cleared last.
CTrackEventsPropWnd* WindowOf(int s)
{
    CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s);
    return IsPaneWndOpen(w) ? w : nullptr;
}

// The event statistics view shows the source: always outside the overlay editions; in them a
// source of the running configuration.
bool ShownInStatistics(int source)
{
    if (!IsOverlayEdition())
        return true;
    // The bound comes from the experiment list in the files configuration and from the active
    // source count otherwise, so a slot at or past it gets no statistics row.
    if (IsFilesConfiguration())
        return source < MainExperimentList().GetSourceCount();
    return source < GetActiveSourceCount();
}

// A new event of a behaviour view watches a zone: the processor makes every new event of the
// three- and two-wavelength systems a photometry threshold event, which a behaviour view cannot
// evaluate.
void MakeTrackingEvent(QVX_SourceProcessor& p, int i)
{
    if (p.IsPhotometryView() || p.GetEventTarget(i) != QVX_EventPhotometry)
        return;
    p.SetEventTarget(i, QVX_EventZone);
    // Zone -1 means none chosen yet: the zone row is painted red until the user picks one.
    p.SetEventZone(i, -1);
    p.SetEventCondition(i, QVX_CondPresentIn);
}

int EventCount(int source)
{
    // A slot without a processor counts as 0 events.
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    return p ? p->GetEventCount() : 0;
}

// Every behaviour-tracking source from 1 up has as many events as source 0.
bool EventCountsAgree()
{
    const int n0 = EventCount(0);
    for (int k = 1; k < SourceCount(); ++k) {
        if (IsBehaviorTrackingSource(k) && GetSourceProcessor(k) != nullptr && EventCount(k) != n0)
            return false;
    }
    return true;
}

} // namespace

// Holds the checks for an add; AddEvent repeats neither the tracking-mode tests nor the limit, so
// a new caller has to make them itself. Each refusal comes before anything is changed.
void CTrackEventsPropWnd::OnAddEvent()
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    const int s = GetSourceIndex();
    if (IsBehavioralSource(s)) {
        const int mode = TrackingMode();
        if (mode == 0) {
            ShowMessage("C937 Can't add event since tracking mode is not selected.");
            return;
        }
        if (mode == 2 && p->CountActiveLeds() == 0) {
            ShowMessage("C938 Can't add event since no LEDs selected.");
            return;
        }
        // Modes 3 and 4 both track markers, mode 2 tracks LEDs; the choice rows make the same
        // split.
        if ((mode == 3 || mode == 4) && p->CountActiveMarkers() == 0) {
            ShowMessage("C939 Can't add event since no markers selected.");
            return;
        }
    }
    if (p->GetEventCount() >= kMaxEvents) {
        ShowMessage("C923 The number of events can't exceed 100.");
        return;
    }
    AddEvent();
}

// Appends one event and shows it in every view of this source, then in the overlay editions
// mirrors it. The model comes first because the row builders and the selection work on event n,
// which has to exist by then.
void CTrackEventsPropWnd::AddEvent()
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    const int s = GetSourceIndex();
    // Each record write below comes after guard.Release(), on both the single-source and the
    // mirrored path.
    RefreshGuard guard(IsOverlayEdition());
    int n = 0;
    {
        QVX_ProcessorLock lock(*p);
        // The count is read under the same lock as the append, so n is the index of the new event:
        // with 3 events before, n is 3.
        n = p->GetEventCount();
        p->AddEvent();
        MakeTrackingEvent(*p, n);
    }
    const QVX_Source* src = GetSource(s);
    if (src != nullptr && src->IsPhotometry()) {
        AddPhotometryEventRows(n);
        for (int number : src->graphViews) {
            if (number < 0 || !IsPhotoGraphPaneOpen(number))
                continue;
            if (CPhotoGraphView* view = GetPhotoGraphView(number)) {
                view->AddEventSeriesAt(n);
                // Graph view 0 gets the series too, but hidden, so that series n stands for event
                // n in each open view and a later RemoveEventSeries hits the right one.
                view->SetEventSeriesVisible(n, number != 0);
                view->Redraw();
            }
        }
    } else {
        AddTrackingEventRows(n);
    }
    SelectEvent(n);
    if (ShownInStatistics(s))
        UpdateEventStat(EventStatUpdate::AddRow, s, n);
    RefreshCombinationEventChoices(s);
    // Taken here so that the mirrored events can be given the same colour as this one.
    const COLORREF color = p->GetEventColor(n);
    if (!IsOverlayEdition())
        return;
    if (!IsBehaviorTrackingSource(s)) {
        guard.Release();
        UpdateOverlaySettingsRecord(kRecordTrackEvent, s, n, -1);
        return;
    }
    // Mirror the new event to the behaviour-tracking sources that are one event short.
    for (int k = 0; k < SourceCount(); ++k) {
        if (k == s || !IsBehaviorTrackingSource(k))
            continue;
        QVX_SourceProcessor* pk = GetSourceProcessor(k);
        // Equal indices must mean equal events, so a source takes part just when its new event
        // would also land at n. With n = 3, a source holding 3 events gets its fourth; one holding
        // 2 or 5 is left alone, and the count test further down then holds the records back.
        if (pk == nullptr || pk->GetEventCount() != n)
            continue;
        {
            QVX_ProcessorLock lock(*pk);
            pk->AddEvent();
            MakeTrackingEvent(*pk, n);
            pk->SetEventColor(pk->GetEventCount() - 1, GetRValue(color), GetGValue(color), GetBValue(color));
        }
        if (CTrackEventsPropWnd* w = WindowOf(k)) {
            w->AddTrackingEventRows(n);
            w->SelectEvent(n);
        }
        if (ShownInStatistics(k))
            UpdateEventStat(EventStatUpdate::AddRow, k, n);
        RefreshCombinationEventChoices(k);
    }
    guard.Release();
    // The records are written once every behaviour-tracking source has the same events.
    if (!EventCountsAgree())
        return;
    for (int k = 0; k < SourceCount(); ++k) {
        if (!IsBehavioralSource(k))
            continue;
        UpdateOverlaySettingsRecord(kRecordTrackEvent, k, n, -1);
        UpdateOverlaySettingsRecord(kRecordEventList, k, -1, -1);
    }
}

void CTrackEventsPropWnd::OnDeleteEvent() { DeleteSelectedEvent(); }

// Must run before the model's DeleteEvent, with the count from before it. For d = 1 and count = 4,
// category 1 goes, and events 2 and 3 become 1 and 2.
void CTrackEventsPropWnd::RemoveEventRows(int d, int count)
{
    if (ui::CPropertyGridItem* cat = Row(d, kCategory))
        cat->Remove();
    // Upward order matters: id j - 1 has just been freed when category j takes it. Going down, two
    // categories would share an id for a while and Row could find the wrong one.
    for (int j = d + 1; j < count; ++j) {
        ui::CPropertyGridItem* cat = Row(j, kCategory);
        if (cat == nullptr)
            continue;
        cat->SetID(MakePackedId16x16(static_cast<std::uint32_t>(j - 1), kCategory));
        for (int c = 0; c < cat->GetChildCount(); ++c) {
            ui::CPropertyGridItem* row = cat->GetChild(c);
            // The low half of the id, the item code, is kept and the event index alone moves down,
            // so row 13 of event 3 becomes row 13 of event 2.
            row->SetID(MakePackedId16x16(static_cast<std::uint32_t>(j - 1), PackedIdLow16(row->GetID())));
        }
    }
}

void CTrackEventsPropWnd::RenumberCombinationReferences(int s)
{
    // The model's DeleteEvent clears the references to the deleted event and renumbers the later
    // ones in the global and the source's own combinations, whether or not a pane is open; the
    // combination panes then show what the model holds.
    RefreshCombinationEventChoices(s);
}

// Checks the references first, so a refused delete leaves model and views untouched.
void CTrackEventsPropWnd::DeleteSelectedEvent()
{
    const int d = m_selected;
    QVX_SourceProcessor* p = Proc();
    if (d < 0 || p == nullptr || p->GetEvent(d) == nullptr)
        return;
    const int s = GetSourceIndex();
    RefreshGuard guard(IsOverlayEdition());
    // Refused while a combination uses the event: the source's own list first.
    int global = -1;
    int own = -1;
    {
        QVX_ProcessorLock lock(*p);
        auto refers = [&](const QVX_EventComb& c) {
            for (const QVX_EventOperand& op : c.operands) {
                if (op.kind == QVX_EventRefSource && op.source == s && op.index == d)
                    return true;
            }
            return false;
        };
        {
            QVX_GlobalEventLists& lists = GlobalEventLists();
            // The lists' lock is taken inside the processor lock; code that needs both has to keep
            // this order, or two threads could block each other.
            std::lock_guard<std::recursive_mutex> listsLock(lists.GetLock());
            for (int k = 0; k < lists.GetGlobalCombCount() && global < 0; ++k) {
                if (refers(*lists.GetGlobalComb(k)))
                    global = k;
            }
        }
        for (int k = 0; k < p->GetCombinationCount() && own < 0; ++k) {
            if (refers(*p->GetCombination(k)))
                own = k;
        }
    }
    // The results were gathered under the locks, but the messages appear after these are released.
    // Indices count from 0 and the texts from 1, so index 0 is reported as number 1.
    if (own >= 0) {
        ShowMessage(FormatText("Cannot delete selected event, since it is included into the Combination Event #%d of "
                              "this video source.",
                              own + 1));
        return;
    }
    if (global >= 0) {
        ShowMessage(FormatText("Cannot delete selected event, since it is included into the Combination Event EC%d.",
                              global + 1));
        return;
    }
    const int count = p->GetEventCount();
    RemoveEventRows(d, count);
    UpdateEventStat(EventStatUpdate::RemoveRow, s, d);
    if (IsPhotometrySource(s)) {
        for (CPhotoGraphView* view : OpenGraphViewsOf(s)) {
            view->RemoveEventSeries(d);
            if (view->IsAutoYScale()) {
                for (int k = 0; k < count; ++k) {
                    // Event d is still in the model at this point, so it is skipped by hand;
                    // otherwise its threshold would keep stretching the axis.
                    if (k == d)
                        continue;
                    // The threshold follows the event's data source: the raw one for source 0, the
                    // computed one for others.
                    view->KeepInYRange(p->GetEventPhotoDataSource(k) != 0 ? p->GetEventComputedPhotoThreshold(k)
                                                                          : p->GetEventRawPhotoThreshold(k));
                }
            }
            view->Redraw();
        }
    }
    {
        QVX_ProcessorLock lock(*p);
        p->DeleteEvent(d);
    }
    RenumberCombinationReferences(s);
    if (IsOverlayEdition()) {
        if (IsBehaviorTrackingSource(s)) {
            const int remaining = p->GetEventCount();
            for (int k = 0; k < SourceCount(); ++k) {
                if (k == s || !IsBehaviorTrackingSource(k))
                    continue;
                QVX_SourceProcessor* pk = GetSourceProcessor(k);
                // More events than this source has left means that the twin of event d is still
                // there. If this source went from 4 to 3, a source with 4 loses its event d and
                // one with 3 is not touched.
                if (pk != nullptr && pk->GetEvent(d) != nullptr && pk->GetEventCount() > remaining)
                    DeleteMirroredEvent(k);
            }
            if (!EventCountsAgree()) {
                m_selected = -1;
                return;
            }
        }
        // Reached with equal counts, or for a source that is not mirrored; the settings are not
        // saved while the lists differ in length.
        guard.Release();
        SaveOverlaySettings();
    }
    m_selected = -1;
}

// Repeats the delete on source k in the same order: rows with the old count, statistics, model,
// combination choices. It reads the index from the m_selected of the edited window, not from that
// of k's window.
void CTrackEventsPropWnd::DeleteMirroredEvent(int k)
{
    const int d = m_selected;
    QVX_SourceProcessor* pk = GetSourceProcessor(k);
    if (pk == nullptr)
        return;
    CTrackEventsPropWnd* w = WindowOf(k);
    if (w != nullptr)
        w->RemoveEventRows(d, pk->GetEventCount());
    UpdateEventStat(EventStatUpdate::RemoveRow, k, d);
    {
        QVX_ProcessorLock lock(*pk);
        pk->DeleteEvent(d);
    }
    RenumberCombinationReferences(k);
    if (w != nullptr)
        w->m_selected = -1;
}

void CTrackEventsPropWnd::OnUpdateAddEvent(ui::CCmdUI* cmdUI)
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    UpdateStandardCommand(cmdUI, GetSourceIndex(), p->GetEventCount() < kMaxEvents);
}

// Enabled as soon as an event exists, even with none selected; DeleteSelectedEvent then returns
// without doing anything.
void CTrackEventsPropWnd::OnUpdateDeleteEvent(ui::CCmdUI* cmdUI)
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    UpdateStandardCommand(cmdUI, GetSourceIndex(), p->GetEventCount() > 0);
}
