// The tracking events pane and window: captions, the grid build, the notification filter, the
// Delete key, the whole-grid operations other subsystems call and the mirroring procedure.
#include "vantor3/panes/defevents/trackeventspropwnd.h"

#include <QSlider>  // propgriditems.h uses QSlider through a QPointer

#include <cmath>

#include "vantor3/core/coreutils.h"
#include "vantor3/core/packedid.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

using namespace defevents;

bool IsTrackEventsPaneOpen(int source) { return IsPaneWndOpen(PaneWndAt(TrackEventsWndTable, source)); }

int TrackEventsPaneId(int slot)
{
    // A slot outside the table gives -1, so callers have to test the result before using it as a
    // pane id.
    const auto ids = PaneIdsOf(PaneKind::TrackEvents);
    return slot >= 0 && slot < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(slot)] : -1;
}

int TrackEventsSlotOf(int paneId) { return PaneSlotOf(PaneKind::TrackEvents, paneId); }

std::string TrackEventsPaneCaption(int slot) { return PaneCaptionOf(PaneKind::TrackEvents, slot); }

// ---- pane ------------------------------------------------------------------------------------------

CTrackEventsPropPane::CTrackEventsPropPane(int paneId)
    : CPropPaneFrame<CTrackEventsPropWnd>(PaneKind::TrackEvents, paneId, TrackEventsWndTable)
{
}

std::string CTrackEventsPropPane::GetToolButtonText(UINT id) const
{
    switch (id) {
    case ID_ADD_TRACK_EVENT:
        return "Add Event";
    case ID_DELETE_TRACK_EVENT:
        return "Delete Event";
    default:
        return CPropPaneFrame<CTrackEventsPropWnd>::GetToolButtonText(id);
    }
}

// ---- window --------------------------------------------------------------------------------------------

CTrackEventsPropWnd::CTrackEventsPropWnd() { SetSourceIndex(0); }

CTrackEventsPropWnd::~CTrackEventsPropWnd()
{
    const int s = GetSourceIndex();
    // The entry is cleared only while it still names this window, so a window registered later in
    // the same slot keeps its place.
    if (s >= 0 && s < kPaneSlotCount && TrackEventsWndTable[static_cast<std::size_t>(s)] == this)
        TrackEventsWndTable[static_cast<std::size_t>(s)] = nullptr;
}

QVX_SourceProcessor* CTrackEventsPropWnd::Proc() const
{
    // Null when the source itself does not exist, without asking for its processor; BuildGrid
    // treats that as a source with no events.
    return GetSource(GetSourceIndex()) ? GetSourceProcessor(GetSourceIndex()) : nullptr;
}

QVX_TrackEvent* CTrackEventsPropWnd::Ev(int i) const
{
    QVX_SourceProcessor* p = Proc();
    return p ? p->GetEvent(i) : nullptr;
}

ui::CPropertyGridItem* CTrackEventsPropWnd::Row(int i, int code) const
{
    return FindItem(MakePackedId16x16(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(code)));
}

shell::CQVXCustomEnumItem* CTrackEventsPropWnd::ListRow(int i, int code) const
{
    return dynamic_cast<shell::CQVXCustomEnumItem*>(Row(i, code));
}

void CTrackEventsPropWnd::ShowRow(int i, int code, bool show)
{
    if (ui::CPropertyGridItem* row = Row(i, code))
        row->SetHidden(!show);
}

void CTrackEventsPropWnd::SetRowValue(int i, int code, int value)
{
    if (shell::CQVXCustomEnumItem* row = ListRow(i, code))
        row->SetEnum(value);
}

void CTrackEventsPropWnd::SetRowColor(ui::CPropertyGridItem* row, bool red)
{
    if (row == nullptr)
        return;
    row->SetValueTextColor(red ? RGB(255, 0, 0) : RGB(0, 0, 0));
    row->Redraw();
}

void CTrackEventsPropWnd::ShowWarnings()
{
    std::vector<std::string> warnings;
    // The list is emptied by the swap before the first message opens, so a warning added meanwhile
    // neither disturbs the loop nor gets lost; it waits for the next call.
    warnings.swap(m_warnings);
    for (const std::string& text : warnings)
        ShowMessage(text);
}

void CTrackEventsPropWnd::BuildGrid()
{
    if (!GetGrid().IsCreated())
        return;
    RefreshGuard guard(IsOverlayEdition());
    BeginRebuild();
    const int s = GetSourceIndex();
    QVX_SourceProcessor* p = Proc();
    // Without a processor the grid is rebuilt empty. The source's kind is read once and decides
    // the rows of all its events.
    const int count = p ? p->GetEventCount() : 0;
    const bool photometry = IsPhotometrySource(s);
    for (int i = 0; i < count; ++i) {
        if (photometry)
            AddPhotometryEventRows(i);
        else
            AddTrackingEventRows(i);
    }
    EndRebuild();
    // Any index from before the rebuild is dropped after EndRebuild has restored the selection, so
    // the Delete key needs a new selection first.
    m_selected = -1;
    if (IsSourceSettingsLocked(s))
        SetItemsEditable(false);
    else
        InvalidateGrid();
    guard.Release();
    if (::IsSourceHeldByRecording(s))
        SetItemsEditable(false);
}

void CTrackEventsPropWnd::RefreshAllEvents(int /*unused*/)
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    {
        // The lock covers the whole pass over the events; the grid is redrawn after its release.
        QVX_ProcessorLock lock(*p);
        for (int i = 0; i < p->GetEventCount(); ++i)
            RefreshEventTarget(i);
    }
    InvalidateGrid();
}

void CTrackEventsPropWnd::SelectEvent(int i)
{
    QVX_SourceProcessor* p = Proc();
    const int count = p ? p->GetEventCount() : 0;
    // Walks all events to leave one category open: an i that matches none, such as -1, collapses
    // them all.
    for (int k = 0; k < count; ++k) {
        ui::CPropertyGridItem* cat = Row(k, kCategory);
        if (cat == nullptr)
            continue;
        if (k == i) {
            cat->Select();
            cat->Expand();
        } else {
            cat->Collapse();
        }
    }
}

void CTrackEventsPropWnd::SetSliderRow(ui::CPropertyGridItem* row, double value)
{
    auto* slider = dynamic_cast<shell::CQVXCustomSliderItem*>(row);
    if (slider == nullptr)
        return;
    // A value-changed notice raised during SetValue is dropped by OnGridNotify while m_quiet is
    // above zero, so a value shown by the program is not handled as a user's edit. A counter
    // instead of a flag keeps nested calls quiet until the outermost one ends.
    ++m_quiet;
    slider->SetValue(static_cast<float>(value));
    --m_quiet;
    slider->InvalidateItem();
}

LRESULT CTrackEventsPropWnd::OnGridNotify(WPARAM code, LPARAM lParam)
{
    // Without a processor there is nothing to store the edit in, so the change is dropped as well;
    // other notices go on to the base class.
    if (code == ui::PGN_VALUE_CHANGED && (Proc() == nullptr || m_quiet > 0)) {
        Redraw();
        return 0;
    }
    return CDefEventsWnd::OnGridNotify(code, lParam);
}

void CTrackEventsPropWnd::OnSelectionChanged(ui::CPropertyGridItem* item)
{
    if (item == nullptr || AreAllActiveSourcesRecording())
        return;
    // Each row carries its event's index in the high half of its id, so selecting any row selects
    // the event. The index is kept unchanged while all active sources record.
    m_selected = static_cast<int>(PackedIdHigh16(item->GetID()));
}

void CTrackEventsPropWnd::OnDeleteKey()
{
    const ui::CPropertyGridItem* selected = GetGrid().GetSelectedItem();
    if (m_selected < 0)
        return;
    // With the raw threshold row selected on such a source, the key does not delete the event.
    if (IsWavelengthSystem() && IsPhotometrySource(GetSourceIndex()) && selected != nullptr &&
        PackedIdLow16(selected->GetID()) == kRawThreshold)
        return;
    if (IsArmed())
        return;
    if (QVX_SourceProcessor* p0 = GetSourceProcessor(0); p0 != nullptr && p0->IsRecording())
        return;
    if (AreAllActiveSourcesRecording())
        return;
    if (IsFilesConfiguration() && IsViewingAsRecorded())
        return;
    DeleteSelectedEvent();
}

void CTrackEventsPropWnd::SetItemsEditable(bool enable)
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    const int count = p->GetEventCount();
    for (int i = 0; i < count; ++i) {
        ui::CPropertyGridItem* cat = Row(i, kCategory);
        if (cat == nullptr)
            continue;
        for (int c = 0; c < cat->GetChildCount(); ++c) {
            ui::CPropertyGridItem* row = cat->GetChild(c);
            // The row is recognised by its caption, not by its id, so changing the caption would
            // make the Color row read-only along with the others.
            if (row->GetCaption() != "Color")
                row->SetReadOnly(!enable);
        }
    }
    GetGrid().RefreshInplaceControls();
}

void CTrackEventsPropWnd::UpdateSpeedItems()
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    const int count = p->GetEventCount();
    for (int i = 0; i < count; ++i) {
        if (p->GetEventTarget(i) != QVX_EventSpeed)
            continue;
        auto* row = dynamic_cast<shell::CQVXCustomSliderItem*>(Row(i, kSpeedValue));
        if (row == nullptr)
            continue;
        const double thr = p->GetEventThreshold(i);
        if (p->IsScaleCalibrationUsed()) {
            // Thresholds are kept in pixels per second and shown in calibrated units. With u =
            // 0.25 a threshold of 100 is shown as 25.0, the range ends at 0.25 * 1000 = 250, and
            // the integer range at 2500, ten steps per unit.
            const double u = p->GetMeanUnitsPerPixel();
            const double value = RoundToDecimals(thr * u, 1);
            SetSliderRow(row, value);
            row->SetFloatRange(0.0f, static_cast<float>(u * 1000.0));
            row->SetRange(0, static_cast<int>(u * 1000.0 * 10.0));
            // The rounded value shown is also stored as the scaled threshold; the pixel threshold
            // is not written here.
            p->SetEventScaledSpeedThreshold(i, value);
            SetGridItemText(row, CalibratedSpeedCaption(p->GetCalibrationUnits()));
        } else {
            SetGridItemText(row, "     Value, pixel/s");
            SetSliderRow(row, thr);
            row->SetFloatRange(0.0f, 1000.0f);
            row->SetRange(0, 10000);
            p->SetEventScaledSpeedThreshold(i, thr);
        }
    }
}

void CTrackEventsPropWnd::OnZoneKeyChanged(int z)
{
    QVX_SourceProcessor* p = Proc();
    if (p == nullptr)
        return;
    const int count = p->GetEventCount();
    for (int i = 0; i < count; ++i) {
        const int target = p->GetEventTarget(i);
        const int zone = p->GetEventZone(i);
        bool watches = target == QVX_EventZone && zone == z;
        // For a sequence event the zone number is the index of a sequence, so each zone of that
        // sequence is compared with z: if sequence 1 holds zones 0 and 3, a change of zone 3
        // resets the event. A negative index is skipped.
        if (target == QVX_EventZoneSequence && zone >= 0) {
            for (int k = 0; k < p->GetSequenceZoneCount(zone); ++k)
                watches = watches || p->GetSequenceZone(zone, k) == z;
        }
        if (!watches)
            continue;
        {
            QVX_ProcessorLock lock(*p);
            p->ResetEventState(i);
        }
        UpdateEventStat(EventStatUpdate::ResetEvent, GetSourceIndex(), i);
    }
}

// ---- mirroring ------------------------------------------------------------------------------------

void CTrackEventsPropWnd::Mirror(int i, const EventTest& differs, const std::function<void(int j)>& copy,
                                 const EventTest& same)
{
    // Carries a change to event i over to the other behaviour-tracking sources. An empty differs
    // copies to each of them that has the event; an empty same lets the records be written without
    // comparing.
    const int s = GetSourceIndex();
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(s))
        return;
    QVX_SourceProcessor* own = Proc();
    if (own == nullptr)
        return;
    for (int j = 0; j < SourceCount(); ++j) {
        if (j == s || !IsBehaviorTrackingSource(j))
            continue;
        QVX_SourceProcessor* other = GetSourceProcessor(j);
        if (other == nullptr)
            continue;
        // Held while copy(j) runs, and released at the end of each pass, so this loop locks one
        // other processor at a time.
        QVX_ProcessorLock lock(*other);
        const QVX_TrackEvent* a = own->GetEvent(i);
        const QVX_TrackEvent* b = other->GetEvent(i);
        if (a == nullptr || b == nullptr)
            continue;
        if (!differs || differs(*a, *b))
            copy(j);
    }
    // Write the records only when every behaviour-tracking source agrees with source 0.
    if (same) {
        QVX_SourceProcessor* p0 = GetSourceProcessor(0);
        // One difference from this reference ends the call with no record written, though the
        // copies already made stay. A source that lacks event i does not count as different.
        const QVX_TrackEvent* e0 = p0 ? p0->GetEvent(i) : nullptr;
        for (int k = 1; k < SourceCount() && e0 != nullptr; ++k) {
            if (!IsBehaviorTrackingSource(k))
                continue;
            QVX_SourceProcessor* pk = GetSourceProcessor(k);
            const QVX_TrackEvent* ek = pk ? pk->GetEvent(i) : nullptr;
            if (ek != nullptr && !same(*e0, *ek))
                return;
        }
    }
    for (int k = 0; k < SourceCount(); ++k) {
        if (IsBehavioralSource(k))
            UpdateOverlaySettingsRecord(kRecordTrackEvent, k, i, -1);
    }
}

void CTrackEventsPropWnd::RecordOrMirror(int i, const EventTest& differs, const std::function<void(int j)>& copy,
                                         const EventTest& same)
{
    if (!IsOverlayEdition())
        return;
    const int s = GetSourceIndex();
    // For a source that is not behaviour-tracking, its own record is written and none of the three
    // callbacks is called.
    if (!IsBehaviorTrackingSource(s)) {
        UpdateOverlaySettingsRecord(kRecordTrackEvent, s, i, -1);
        return;
    }
    Mirror(i, differs, copy, same);
}

// ---- commands -----------------------------------------------------------------------------------------

bool CTrackEventsPropWnd::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    // The map is built once and shared by all windows of the class; Route gets *this, so a command
    // acts on the events of the window that received it.
    static const ui::CommandMap<CTrackEventsPropWnd> kCommands{
        {ID_ADD_TRACK_EVENT, ID_ADD_TRACK_EVENT, &CTrackEventsPropWnd::OnAddEvent, nullptr,
         &CTrackEventsPropWnd::OnUpdateAddEvent},
        {ID_DELETE_TRACK_EVENT, ID_DELETE_TRACK_EVENT, &CTrackEventsPropWnd::OnDeleteEvent, nullptr,
         &CTrackEventsPropWnd::OnUpdateDeleteEvent},
    };
    return kCommands.Route(*this, id, code, cmdUI);
}
