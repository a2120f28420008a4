// The photometry LED of a fiber view's Source pane: start and stop requests to the trigger box,
// the schedule item, the state shown in "Start/Stop", and the LED test-mode preparation.
//
// The requests are posted through the trigger box's request calls, which take the trigger-box
// lock, set the request byte and the worker event, and refuse while no box is open; this code
// holds no other lock meanwhile. The LED's running state is the box's "on" byte of the channel,
// read under the trigger-box lock (the box's worker rewrites it when the box's configuration is
// reset).
#include "vantor3/panes/propsource/propwndrec.h"

#include <QTreeWidget>

#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propsource/propwndrec_internal.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace propsource;
using shell::CQVXCustom3ButtonBoxItem;

namespace {

bool IsLedRunning(int channel)
{
    QVX_TrigBox* box = TrigBox();
    if (!box)
        return false;
    QVX_TrigBoxLock lock(*box);
    return channel >= 0 && channel < box->m_boxInfo.GetCount() && box->m_boxInfo.At(channel).flag != 0;
}

// The two photometry graph views of a source that are open.
template <class F>
void ForEachOpenGraph(int view, F&& f)
{
    QVX_Source* s = GetSource(view);
    if (!s)
        return;
    for (int g : s->graphViews)
        if (g >= 0 && IsPhotoGraphPaneOpen(g))
            if (CPhotoGraphView* graph = GetPhotoGraphView(g))
                f(*graph);
}

bool ArenaHasShape(int view)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return false;
    QVX_ProcessorLock lock(*p);
    const QVX_Arena* arena = p->GetArena();
    return arena && arena->HasAnyShape();
}

} // namespace

void UpdatePhotoLedStartStop(int view)
{
    const int channel = LedChannelOfView(view);
    if (channel < 0)
        return;
    if (QVX_TrigBox* box = TrigBox())
        box->RequestLed(channel, false);
    if (CPropWndRec* w = GetSourcePaneWindow(view); IsPaneWndOpen(w) && w->FindItem(kLedStartStop))
        w->ShowLedState(false);
    const bool shapes = ArenaHasShape(view);
    ForEachOpenGraph(view, [&](CPhotoGraphView& g) { g.ResetGraph(shapes, false, false); });
}

std::optional<int> CPropWndRec::StartStopRowLack() const
{
    const ui::CPropertyGridItem* item = FindItem(kLedStartStop);
    const QTreeWidget* tree = GetGrid().GetTree();
    if (!item || !tree || !tree->isVisible())
        return std::nullopt;
    const QRect row = item->GetItemRect();
    if (row.isEmpty())
        return std::nullopt;
    // The row's place from the grid's start, wherever the grid is scrolled to.
    const int fromStart = row.bottom() + 1 - tree->visualItemRect(tree->topLevelItem(0)).top();
    return fromStart - tree->viewport()->height();
}

void CPropWndRec::ShowLedState(bool running)
{
    auto* item = As<CQVXCustom3ButtonBoxItem>(Item(kLedStartStop));
    if (!item)
        return;
    item->SetValue(running ? "Started" : "Off");
    item->SetButtonText(1, running ? "Stop" : "Start");
    item->SetButtonTooltip(1, running ? "Stop" : "Start");
    item->Redraw();
    ColorLedStateItem(kLedStartStop);
}

void CPropWndRec::OnLedStartStop(ui::CPropertyGridItem* changed)
{
    auto* item = As<CQVXCustom3ButtonBoxItem>(changed);
    const int channel = LedChannel();
    if (!item || item->GetPressedButton() != 1 || channel < 0)
        return;
    QVX_TrigBox* box = TrigBox();
    bool running = IsLedRunning(channel);
    if (!running) {
        // Without an open box nothing is switched: the row keeps showing "Off".
        running = box && box->RequestLed(channel, true);
    } else {
        if (box)
            box->RequestLed(channel, false);
        running = false;
    }
    ShowLedState(running);
    if (QVX_SourceProcessor* p = Processor()) {
        QVX_ProcessorLock lock(*p);
        p->SetLedOnFlag(running ? 1 : 0);
    }
    const bool shapes = ArenaHasShape(GetSlot());
    ForEachOpenGraph(GetSlot(), [&](CPhotoGraphView& g) {
        // The light changes the signal's level: an automatic scale ranges again on it.
        if (g.IsAutoYScale())
            g.StartAutoRange();
        g.InvalidateGraph(shapes);
        g.SetDffReady(false);
    });
}

void CPropWndRec::OnLedScheduleChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    // Mode and schedule clock change together under the processor lock: the frame thread never
    // runs the new mode on the old clock.
    if (GetEnumData(item) == 2) {
        {
            QVX_ProcessorLock lock(*p);
            p->SetLedMode(1);
            p->ResetLedScheduleClock();
        }
        SetHidden(kLedStartStop, true);
        SetHidden(kLedTimeOn, false);
        SetHidden(kLedTimeOff, false);
        SetItemValue(kLedTimeOn, FormatNumber("%.1f", p->GetLedTimeOn()));
        SetItemValue(kLedTimeOff, FormatNumber("%.1f", p->GetLedTimeOff()));
        UpdatePhotoLedStartStop(GetSlot());
    } else {
        {
            QVX_ProcessorLock lock(*p);
            p->SetLedMode(0);
            p->ResetLedScheduleClock();
        }
        SetHidden(kLedStartStop, false);
        SetHidden(kLedTimeOn, true);
        SetHidden(kLedTimeOff, true);
    }
    if (IsWavelengthEdition(Edition()))
        StoreUpdate(kRecLedSchedule, GetSlot());
}

void CPropWndRec::UpdateLedStartStopItem()
{
    const int channel = LedChannel();
    if (channel < 0)
        return;
    ShowLedState(IsLedRunning(channel));
}

void CPropWndRec::ColorLedStateItem(UINT id)
{
    ui::CPropertyGridItem* item = Item(id);
    if (!item)
        return;
    // The rows of the device category have black text in the photometry editions.
    item->SetValueTextColor(item->GetValue() == "Off" ? kLedOffColor : RGB(0, 0, 0));
    item->Redraw();
}

void CPropWndRec::EnterLedTestMode()
{
    SetHidden(Edition().IsTriggerBoxPhotometry() ? kTimecodeGroup : kDvrCategory, true);
    SetHidden(kSyncCategory, true);
    SetHidden(kLedCurrent, false);
    SetHidden(kLedSchedule, false);
    SetHidden(kDeviceShutter, true);
    SetItemEnabled(kLedCurrent, true);
    if (Item(kLedSchedule) && GetEnumData(Item(kLedSchedule)) == 2) {
        SetEnumValue(kLedSchedule, 1);
        SetHidden(kLedStartStop, false);
        SetHidden(kLedTimeOn, true);
        SetHidden(kLedTimeOff, true);
        UpdatePhotoLedStartStop(GetSlot());
    }
    SetItemEnabled(kLedSchedule, false);
    SetItemEnabled(kLedStartStop, true);
}
