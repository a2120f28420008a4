// CPropWndTracker: adding, removing, naming, colouring and joining the LED and marker
// connections. The two lists are twins; each operation takes `leds` to choose one. A
// connection's list index is its identity for rows and events, so a removal shifts the rows and
// the event references of the later connections down by one.
//
// The pane's source lock is held while a connection is added or removed, including the work on
// the other behaviour sources, whose locks are taken one at a time inside it (only the UI thread
// holds two processor locks at once).
#include "vantor3/panes/proptracker/proptracker_internal.h"

#include "platform/ui/prompts.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/proptracker/trackerlogic.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace shell;
using namespace trk;

namespace {

// An event of the source lost a connection: the open event statistics view resets it and its
// object label.
void ResetEventStatistics(int source, int event)
{
    // With the view closed there is nothing to refresh, so callers can report each affected event
    // without asking first.
    if (!PaneHost().IsEventStatPaneOpen())
        return;
    PaneHost().UpdateEventStatView(static_cast<int>(defevents::EventStatUpdate::ResetEvent), source, event);
    PaneHost().UpdateEventStatView(static_cast<int>(defevents::EventStatUpdate::RefreshObjectCell), source, event);
}

// Returns a reference to the processor's own list, not a copy, so changes made through it need
// that processor's lock.
CMrkConnect& ListOf(QVX_SourceProcessor& p, bool leds) { return leds ? p.GetLedConnections() : p.GetMarkerConnections(); }

// Row numbers and record kind differ between the LED and the marker twin. Collecting them here
// lets the shared methods compare against one set of names instead of branching on leds at each
// row.
struct ConnectionIds {
    int group, addRemove, row, color, end1, end2;
    std::uint16_t record;
};
// The initialisers are matched by position, and six of them are plain ints, so two swapped entries
// would still compile. Keep both lists in the order of the struct's fields.
ConnectionIds IdsOf(bool leds)
{
    if (leds)
        return {kGroupLedConnections, kLedAddRemove, kLedConnection, kLedConnectionColor, kLedConnectionEnd1,
                kLedConnectionEnd2, kRecordLedConnections};
    return {kGroupMarkerConnections, kMarkerAddRemove, kMarkerConnection, kMarkerConnectionColor, kMarkerConnectionEnd1,
            kMarkerConnectionEnd2, kRecordMarkerConnections};
}

// Every behaviour source holds as many connections as source slot 0.
bool CountsAgree(bool leds)
{
    // Without slot 0 there is nothing to compare with, and the answer is false, so callers do not
    // save the overlay settings.
    QVX_SourceProcessor* first = GetSourceProcessor(0);
    if (first == nullptr)
        return false;
    const int n = ListOf(*first, leds).GetCount();
    for (int s : BehaviourSources())
        if (ListOf(*GetSourceProcessor(s), leds).GetCount() != n)
            return false;
    return true;
}

} // namespace

// These pairs only fix the leds argument. Behaviour belongs in the Common methods, so that the two
// lists can not drift apart.
void CPropWndTracker::OnLedConnectionItemChanged(ui::CPropertyGridItem* item) { OnConnectionItemChangedCommon(item, true); }
void CPropWndTracker::OnMarkerConnectionItemChanged(ui::CPropertyGridItem* item) { OnConnectionItemChangedCommon(item, false); }
void CPropWndTracker::AddLedConnection() { AddConnectionCommon(true); }
void CPropWndTracker::AddMarkerConnection() { AddConnectionCommon(false); }
void CPropWndTracker::RemoveLedConnection() { RemoveConnectionCommon(true); }
void CPropWndTracker::RemoveMarkerConnection() { RemoveConnectionCommon(false); }
void CPropWndTracker::RemoveLedConnectionItems() { RemoveConnectionItemsCommon(true); }
void CPropWndTracker::RemoveMarkerConnectionItems() { RemoveConnectionItemsCommon(false); }

void CPropWndTracker::OnConnectionItemChangedCommon(ui::CPropertyGridItem* item, bool leds)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    const ConnectionIds ids = IdsOf(leds);
    const int number = NumberOf(item->GetID());
    const int b = IndexOf(item->GetID());
    CMrkConnect& list = ListOf(*p, leds);

    // Handled before the index check below, because this row belongs to no connection: its index
    // is 0, and with an empty list 0 >= 0 would return and the first connection could never be
    // added.
    if (number == ids.addRemove) {
        auto* box = dynamic_cast<CQVXCustom3ButtonBoxItem*>(item);
        if (box == nullptr)
            return;
        // The add and remove methods take this same processor's lock again while it is held here,
        // so the nesting depends on a lock that its own thread can enter twice.
        QVX_ProcessorLock lock(*p);
        if (box->GetPressedButton() == 1)
            AddConnectionCommon(leds);
        else if (box->GetPressedButton() == 2)
            RemoveConnectionCommon(leds);
        return; // no record
    }
    // From here on b is used as a list index, so a row that no longer matches a connection is
    // ignored.
    if (b < 0 || b >= list.GetCount())
        return;

    if (number == ids.row) {
        // Copied before anything is changed, so that a rejected name can be put back into the row.
        const std::string old = list.GetConnectionName(b);
        const std::string typed = item->GetValue();
        const ConnectionNameCheck check = CheckConnectionName(list, b, typed);
        // A blank or duplicate name never reaches the list. The message is shown with no lock
        // held, and the old text is then restored quietly so that it is not checked as a new
        // entry.
        if (check != ConnectionNameCheck::Accepted) {
            Prompts().MessageBox(check == ConnectionNameCheck::Blank ? "Connection name can not be blank."
                                                                       : "Connection name must be unique.",
                                 MB_OK | MB_ICONWARNING);
            Quiet quiet(*this);
            item->SetValue(old);
            return;
        }
        {
            QVX_ProcessorLock lock(*p);
            list.SetConnectionName(b, typed);
        }
        // A name stays with its own source and is not propagated, and the same holds for the
        // colour below; only the end points are carried over to the other behaviour sources.
        WriteRecord(ids.record, b);
        return;
    }
    if (number == ids.color) {
        auto* color = dynamic_cast<CQVXCustomColorCheckBoxItem*>(item);
        if (color == nullptr || !color->IsColorClicked())
            return;
        std::uint8_t r = 0, g = 0, bl = 0;
        list.GetConnectionColor(b, r, g, bl);
        // The callback finds the list again through the processor it is given, and runs under the
        // lock that ChooseColor holds. False means the dialog was cancelled, so no record is
        // written.
        if (!ChooseColor(color, QVX_Rgb{r, g, bl},
                         [leds, b](QVX_SourceProcessor& q, QVX_Rgb c) { ListOf(q, leds).SetConnectionColor(b, c.r, c.g, c.b); }))
            return;
        WriteRecord(ids.record, b);
        return;
    }
    if (number == ids.end1 || number == ids.end2) {
        auto* choice = dynamic_cast<CQVXCustomEnumItem*>(item);
        if (choice == nullptr)
            return;
        const bool first = number == ids.end1;
        const int e = ChoiceEndpoint(choice->GetEnum());
        // The opposite end of the same connection, needed to refuse joining a point to itself.
        const int other = first ? list.GetConnectionMarker2(b) : list.GetConnectionMarker1(b);
        auto setEnd = [first, b](CMrkConnect& l, int v) {
            if (first)
                l.SetConnectionMarker1(b, v);
            else
                l.SetConnectionMarker2(b, v);
        };
        // An end of -1 is unset, and two unset ends may coexist. With the other end at 2, picking
        // 2 again is refused: the row goes back to its first choice and this end is stored as -1.
        if (other != -1 && other == e) {
            Prompts().MessageBox("C984 Connection points must be different.", MB_OK | MB_ICONWARNING);
            {
                Quiet quiet(*this);
                choice->SetEnum(1);
            }
            QVX_ProcessorLock lock(*p);
            setEnd(list, -1);
            return;
        }
        {
            QVX_ProcessorLock lock(*p);
            setEnd(list, e);
        }
        if (IsExperimentEdition() && IsBehaviorTrackingSource(GetSourceIndex())) {
            for (int s : BehaviourSources()) {
                if (s == GetSourceIndex())
                    continue;
                QVX_SourceProcessor* q = GetSourceProcessor(s);
                CMrkConnect& theirs = ListOf(*q, leds);
                // Only where the other source has connection b.
                if (b >= theirs.GetCount())
                    continue;
                // The same end of connection b is compared, so a source that already has this
                // value is neither locked nor redrawn.
                const int current = first ? theirs.GetConnectionMarker1(b) : theirs.GetConnectionMarker2(b);
                if (current == e)
                    continue;
                {
                    QVX_ProcessorLock lock(*q);
                    setEnd(theirs, e);
                }
                if (IsTrackerPaneOpen(s)) {
                    CPropWndTracker* w = GetTrackerWnd(s);
                    if (auto* row = w->ItemAs<CQVXCustomEnumItem>(ids.group, b, number)) {
                        Quiet quiet(*w);
                        // The choice number is copied straight into the other pane's row, under
                        // that pane's own Quiet, so the change does not start another round of
                        // propagation from there.
                        row->SetEnum(choice->GetEnum());
                    }
                }
            }
        }
        WriteRecord(ids.record, b);
    }
}

void CPropWndTracker::AddConnectionCommon(bool leds)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr)
        return;
    const int s = GetSourceIndex();
    QVX_ProcessorLock lock(*p);
    CMrkConnect& list = ListOf(*p, leds);
    list.AddConnection();
    const int n = list.GetCount();
    // The new connection sits at index n - 1, while its default name is made from the count n: the
    // second connection has index 1 and is named with number 2. The source is part of the name
    // too, so the others get names of their own.
    list.SetConnectionName(n - 1, DefaultConnectionName(s, n));
    AddConnectionItemsCommon(leds, n - 1);

    if (!IsExperimentEdition() || !IsBehaviorTrackingSource(s))
        return;
    for (int other : BehaviourSources()) {
        if (other == s)
            continue;
        QVX_SourceProcessor* q = GetSourceProcessor(other);
        CMrkConnect& theirs = ListOf(*q, leds);
        // A source that already has n connections is taken to be in step. If this list grew from 2
        // to 3, a source with 2 gets one more and a source with 3 is skipped.
        if (theirs.GetCount() == n)
            continue;
        int count = 0;
        {
            QVX_ProcessorLock theirLock(*q);
            theirs.AddConnection();
            count = theirs.GetCount();
            theirs.SetConnectionName(count - 1, DefaultConnectionName(other, count));
        }
        // The other pane adds the row for the index its own list has just received, which need not
        // be n - 1 when the counts differed before.
        if (IsTrackerPaneOpen(other))
            GetTrackerWnd(other)->AddConnectionItemsCommon(leds, count - 1);
    }
    // Each source gains at most one connection per call, so one that was further behind still
    // differs here, and the settings are then not saved.
    if (CountsAgree(leds))
        PaneHost().SaveOverlaySettings();
}

void CPropWndTracker::RemoveConnectionCommon(bool leds)
{
    QVX_SourceProcessor* p = Processor();
    int& selected = leds ? m_selectedLedConnection : m_selectedMarkerConnection;
    // Kept as a copy, because selected is a reference to the member and is set to -1 below, while
    // k is still needed for the other sources.
    const int k = selected;
    if (p == nullptr || k < 0)
        return;
    const ConnectionIds ids = IdsOf(leds);
    const int s = GetSourceIndex();
    QVX_ProcessorLock lock(*p);
    CMrkConnect& list = ListOf(*p, leds);
    // A remembered index can outlive its connection. It is dropped here, before any row or event
    // is touched.
    if (k >= list.GetCount()) {
        selected = -1;
        return;
    }
    // The rows go before the list entry, because RemoveConnectionItemsCommon reads the list's
    // count to know how far to renumber. With 4 connections and k = 1 it moves rows 2 and 3 down;
    // with the entry already gone it would stop at row 2 and leave row 3 with its old ID.
    RemoveConnectionItemsCommon(leds);
    list.RemoveConnection(k);
    const int remaining = list.GetCount();
    if (ui::CPropertyGridItem* box = Item(ids.group, 0, ids.addRemove)) {
        Quiet quiet(*this);
        box->SetValue(std::to_string(remaining));
    }
    // The repair returns the events that lost this connection, and only those have their
    // statistics reset. It needs the index k as it was before the removal.
    for (int e : RepairEventsForRemovedConnection(*p, leds, k))
        ResetEventStatistics(s, e);
    RefreshEventConnectionChoices(leds);
    selected = -1;
    if (IsVideoOpen())
        p->RedrawTracks();

    if (!IsExperimentEdition() || !IsBehaviorTrackingSource(s))
        return;
    for (int other : BehaviourSources()) {
        if (other == s)
            continue;
        QVX_SourceProcessor* q = GetSourceProcessor(other);
        CMrkConnect& theirs = ListOf(*q, leds);
        // Only sources that still hold connection k lose it.
        if (theirs.GetCount() == remaining || k >= theirs.GetCount())
            continue;
        // Null when the other source's pane is closed. Its list and events are still updated then;
        // only the work on rows is left out.
        CPropWndTracker* w = IsTrackerPaneOpen(other) ? GetTrackerWnd(other) : nullptr;
        if (w != nullptr) {
            (leds ? w->m_selectedLedConnection : w->m_selectedMarkerConnection) = k;
            // This method takes the index from the pane's own selection, so k is placed there just
            // before the call and cleared again afterwards. As above, it has to run while the
            // other list still holds connection k.
            w->RemoveConnectionItemsCommon(leds);
        }
        {
            QVX_ProcessorLock theirLock(*q);
            theirs.RemoveConnection(k);
        }
        if (w != nullptr) {
            if (ui::CPropertyGridItem* box = w->Item(ids.group, 0, ids.addRemove)) {
                Quiet quiet(*w);
                box->SetValue(std::to_string(remaining));
            }
            (leds ? w->m_selectedLedConnection : w->m_selectedMarkerConnection) = -1;
        }
        if (IsVideoPaneOpen(other))
            q->RedrawTracks();
        for (int e : RepairEventsForRemovedConnection(*q, leds, k))
            ResetEventStatistics(other, e);
        // The choices of the other source are refreshed through the pane host, as
        // RefreshEventConnectionChoices above serves only this pane.
        PaneHost().RefreshTrackEventConnectionChoices(other, leds);
    }
    if (CountsAgree(leds))
        PaneHost().SaveOverlaySettings();
}

// Works on rows alone and leaves the list untouched. It expects the index in the selection member
// and the connection still in the list; with nothing selected it does nothing.
void CPropWndTracker::RemoveConnectionItemsCommon(bool leds)
{
    QVX_SourceProcessor* p = Processor();
    const int k = leds ? m_selectedLedConnection : m_selectedMarkerConnection;
    if (p == nullptr || k < 0)
        return;
    const ConnectionIds ids = IdsOf(leds);
    const int n = ListOf(*p, leds).GetCount();
    Quiet quiet(*this);
    // Row k has to leave first, because the loop gives its ID to row k + 1. Going upwards, each
    // row then moves into an ID that has just become free, so no two rows share one.
    if (ui::CPropertyGridItem* row = Item(ids.group, k, ids.row))
        row->Remove();
    // Row ids stay equal to list indexes; captions keep the text they were made with.
    for (int j = k + 1; j < n; ++j)
        for (int number : {ids.row, ids.color, ids.end1, ids.end2})
            if (ui::CPropertyGridItem* row = Item(ids.group, j, number))
                row->SetID(ItemId(ids.group, j - 1, number));
}
