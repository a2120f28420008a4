// CMainFrame, event statistics block: the event statistics grid's notices (a picked row opens
// its event's pane with the event selected; the resets of one event and of all events) and the
// reset of every event shared with the Global Config pane.
#include "vantor3/mainframe/mainfrm_base.h"

#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/panes/defanalysis/eventcomb.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/eventstat/eventstatgrid.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

// The row number a grid notice points to; -1 without one.
int NoticeRow(LPARAM lParam) { return lParam != 0 ? *reinterpret_cast<const int*>(lParam) : -1; }

// The outputs are set to -1 before the view fills them, so a row that it leaves unfilled fails the
// index test and counts as no event. With a negative row or a closed pane the outputs stay as the
// caller set them, which is why the callers start them at -1.
bool RowInfo(int row, int& source, int& index, int& kind)
{
    if (row < 0 || !IsEventStatPaneOpen())
        return false;
    source = -1;
    index = -1;
    kind = -1;
    EventStatViewPtr->GetRowInfo(row, source, index, kind);
    return index >= 0;
}

} // namespace

// Returns false for a foreign message and leaves result alone. The three notices handled here set
// result to 0, even when the row turns out to hold no event.
bool CMainFrame::OnEventStatMessage(UINT msg, WPARAM /*wParam*/, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case kNoticeEventStatRowSelected: OnEventStatRowSelected(NoticeRow(lParam)); break;
    case kNoticeEventStatResetSelected: OnEventStatResetSelected(NoticeRow(lParam)); break;
    case kNoticeEventStatResetAll: ResetAllEvents(); break;
    default: return false;
    }
    result = 0;
    return true;
}

void CMainFrame::OnEventStatRowSelected(int row)
{
    int source = -1, index = -1, kind = -1;
    if (!RowInfo(row, source, index, kind))
        return;
    if (source < 0) {
        // A global combination: the "Global Combo" pane.
        PresentPane(PaneId::GlobalCombo);
        LogPresentation(__FILE__, __LINE__, "C228", "Global combo view presented", "Global combo view presented");
        // The pointer is used only after the pane is found open, since asking for a pane doesn't
        // prove that its window exists.
        if (IsEventCombPaneOpen())
            EventCombWndPtr->SelectCombination(index);
        return;
    }
    // From here on source indexes the per-source pane tables, so it must lie in
    // 0..kMaxVideoSources-1.
    if (source >= kMaxVideoSources)
        return;
    // With a valid source, each kind other than a plain source event is shown as a combination of
    // that source.
    if (kind != QVX_EventRefSource) {
        ShowCombEventsPane(source, SourcePaneId(SourcePaneKind::Combo, source));
        if (IsCombEventsViewShown(source))
            if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, source))
                w->SelectCombination(index);
        return;
    }
    ShowTrackEventsPane(source, SourcePaneId(SourcePaneKind::Events, source));
    if (IsTrackEventsPaneOpen(source))
        if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, source))
            w->SelectEvent(index);
}

// Resets the event where it is kept first and its row in the statistics view second. A source
// without a processor, or a kind that matches no branch, changes nothing.
void CMainFrame::ResetEventCounters(int source, int index, int kind)
{
    if (kind == QVX_EventRefSource) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
            p->ResetEventState(index, true);  // takes the processor's lock
            if (IsEventStatPaneOpen())
                EventStatViewPtr->ResetEvent(source, index, kind);
        }
    } else if (kind == QVX_EventRefSourceComb) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
            p->ResetCombinationState(index, true);  // its output line goes off too
            if (IsEventStatPaneOpen())
                EventStatViewPtr->ResetEvent(source, index, kind);
        }
    } else if (kind == QVX_EventRefGlobalComb && source < 0) {
        // A global combination belongs to no source, so its output is handled by the frame, and
        // the view gets -1 as the source.
        ApplyGlobalCombOutput(index, true);
        if (IsEventStatViewShown() && IsEventStatPaneOpen())
            EventStatViewPtr->ResetEvent(-1, index, kind);
    }
}

void CMainFrame::OnEventStatResetSelected(int row)
{
    int source = -1, index = -1, kind = -1;
    if (RowInfo(row, source, index, kind))
        ResetEventCounters(source, index, kind);
}

void CMainFrame::ResetAllEvents()
{
    // The sources are reset before the global combinations, and the counters of the view come
    // last, after the states and outputs behind them.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->ResetAllEventStates(true);
    const int globals = GlobalEventLists().GetGlobalCombCount();
    for (int i = 0; i < globals; ++i)
        ApplyGlobalCombOutput(i, true);
    ResetGlobalCombStates(false);
    // The box is optional: without one, or with a closed one, the rest of the reset still runs.
    if (g_pTrigBox && g_pTrigBox->IsOpen())
        g_pTrigBox->SwitchOffAllChannelOutputs();
    if (IsEventStatPaneOpen())
        EventStatViewPtr->ResetCounters();
}
