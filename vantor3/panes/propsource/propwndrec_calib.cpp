// The Source pane's scale calibration: whether it is used, its units and type, the bar colour and
// the bars' real lengths. The factors the frame thread reads are recomputed under the processor's
// lock with every change.
#include "vantor3/panes/propsource/propwndrec.h"

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propsource/propwndrec_internal.h"
#include "vantor3/processing/sourceglobals.h"

#include <vector>

using namespace propsource;
using shell::CQVXCustomColorCheckBoxItem;

namespace {

// The scale-dependent values of the processor follow its calibration (speed thresholds).
void Recompute(QVX_SourceProcessor& p) { p.UpdateScaledSpeedThresholds(); }

// Numbers handed to the pane host's session update job: 9 after the use of calibration changed, 10
// after a change of units. Neither is started while the panes are refreshing.
constexpr int kJobCalibrationUsed = 9;
constexpr int kJobCalibrationUnits = 10;

} // namespace

// Does nothing outside the overlay store editions, so callers need not test the edition first.
void CPropWndRec::CalibrationStoreUpdate(std::uint16_t record)
{
    if (!IsOverlayStoreEdition(Edition()))
        return;
    StoreUpdate(record, GetSlot());
    if (TheVideoConfig().IsFiles())
        PaneHost().SaveSessionCalibration(GetSlot());
}

// Switching calibration on or off applies to this slot and to every other behavioral source with a
// processor. The processors are changed first; other panes, store records and the session job
// follow only in an overlay store edition and for a behavior tracking slot.
void CPropWndRec::OnUseCalibrationChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    const bool on = GetCheck(item);
    // Written from the processor's present state, before the early return below, so the caption is
    // right even when the check box brings no change.
    if (ui::CPropertyGridItem* category = Item(kCalibCategory))
        category->SetCaption(p->IsScaleCalibrationUsed() ? "Calibrated" : "Calibration");
    if (on == p->IsScaleCalibrationUsed())
        return;
    const int slot = GetSlot();
    {
        // The block ends this lock before the loop takes the next one, so the method holds one
        // processor lock at a time.
        QVX_ProcessorLock lock(*p);
        p->SetScaleCalibrationUsed(on);
        Recompute(*p);
    }
    // Each other source's state before the change: 1 used, 0 not used, -1 for a slot the loop
    // leaves alone, this one included.
    std::vector<int> previous(kMaxVideoSources, -1);
    for (int v = 0; v < kMaxVideoSources; ++v) {
        QVX_SourceProcessor* q = GetSourceProcessor(v);
        if (v == slot || !q || !IsBehavioralSource(v))
            continue;
        QVX_ProcessorLock lock(*q);
        previous[static_cast<std::size_t>(v)] = q->IsScaleCalibrationUsed() ? 1 : 0;
        q->SetScaleCalibrationUsed(on);
        Recompute(*q);
    }
    RefreshAfterCalibrationChange();
    if (ui::CPropertyGridItem* category = Item(kCalibCategory))
        category->SetCaption(on ? "Calibrated" : "Calibration");
    if (!IsOverlayStoreEdition(Edition()) || !IsBehaviorTrackingSource(slot))
        return;
    bool agree = true;
    for (int v = 0; v < kMaxVideoSources; ++v) {
        QVX_SourceProcessor* q = GetSourceProcessor(v);
        if (!q || !IsBehaviorTrackingSource(v))
            continue;
        // Only panes whose source really flipped are rewritten. Switching on from slot 0 with
        // previous[1] = 0 and previous[2] = 1 updates pane 1 and leaves pane 2 as it is.
        if (v != slot && previous[static_cast<std::size_t>(v)] >= 0 && previous[static_cast<std::size_t>(v)] != (on ? 1 : 0))
            if (CPropWndRec* w = OtherPane(v)) {
                w->SetCheck(kUseCalibration, on);
                if (ui::CPropertyGridItem* category = w->Item(kCalibCategory))
                    category->SetCaption(on ? "Calibrated" : "Calibration");
                w->RefreshAfterCalibrationChange();
            }
        if (q->IsScaleCalibrationUsed() != on)
            agree = false;
    }
    // The records are written only when all behavior tracking sources hold the new state; a single
    // one that differs holds back every record, but not the job below.
    if (agree)
        for (int v = 0; v < kMaxVideoSources; ++v)
            if (GetSourceProcessor(v) && IsBehaviorTrackingSource(v))
                StoreUpdate(kRecCalibration, v);
    if (!IsRefreshingPanes())
        PaneHost().StartSessionUpdateJob(kJobCalibrationUsed);
}

void CPropWndRec::OnCalibrationUnitsChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    // The row's enum data is 2 for inches and otherwise centimetres, while the processor stores 1
    // and 0. Writing to another pane's row maps back the other way, 1 to 2 and 0 to 1.
    const int units = GetEnumData(item) == 2 ? 1 : 0;
    const int slot = GetSlot();
    std::vector<int> before(kMaxVideoSources, 0);
    bool changed = false;
    for (int v = 0; v < kMaxVideoSources; ++v) {
        QVX_SourceProcessor* q = GetSourceProcessor(v);
        before[static_cast<std::size_t>(v)] = q ? q->GetCalibrationUnits() : 0;
        // This slot takes the units even when it is not a behavioral source; other slots must be
        // one.
        if (!q || (!IsBehavioralSource(v) && v != slot))
            continue;
        QVX_ProcessorLock lock(*q);
        if (q->GetCalibrationUnits() != units) {
            q->SetCalibrationUnits(units);
            Recompute(*q);
            changed = true;
        }
    }
    // The pane's own rows are rewritten even when no processor changed, so they match the units
    // chosen.
    if (units == 1)
        ShowCalibrationInInches();
    else
        ShowCalibrationInCentimetres();
    RefreshAfterCalibrationChange(changed);
    if (!IsOverlayStoreEdition(Edition()) || !IsBehaviorTrackingSource(slot))
        return;
    for (int v = 0; v < kMaxVideoSources; ++v) {
        // Sources that already had these units are passed over, so their events are not refreshed
        // as if something had changed.
        if (v == slot || !GetSourceProcessor(v) || !IsBehaviorTrackingSource(v) || before[static_cast<std::size_t>(v)] == units)
            continue;
        if (CPropWndRec* w = OtherPane(v)) {
            w->SetEnumValue(kCalibUnits, units == 1 ? 2 : 1);
            if (units == 1)
                w->ShowCalibrationInInches();
            else
                w->ShowCalibrationInCentimetres();
            w->RefreshAfterCalibrationChange();
        }
    }
    if (changed) {
        for (int v = 0; v < kMaxVideoSources; ++v)
            if (GetSourceProcessor(v) && IsBehaviorTrackingSource(v))
                StoreUpdate(kRecCalibration, v);
        // A refresh that brings the rows in line with the processors starts no job.
        if (!IsRefreshingPanes())
            PaneHost().StartSessionUpdateJob(kJobCalibrationUnits);
    }
}

void CPropWndRec::OnCalibrationTypeChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    // Type 0 is the single bar, type 1 the separate horizontal and vertical bars.
    const int type = GetEnumData(item) == 2 ? 1 : 0;
    bool changed = false;
    {
        QVX_ProcessorLock lock(*p);
        // Compared before the setter runs; afterwards the old type is gone.
        changed = p->GetCalibrationType() != type;
        p->SetCalibrationType(type);
        Recompute(*p);
    }
    const bool oneBar = type == 0;
    for (UINT id : {kGlobalFactor, kOneBarReference, kOneBarPixels, kOneBarActual})
        SetHidden(id, !oneBar);
    // Walks the ids as a range, so everything numbered from kHorizontalFactor to kVerticalActual
    // must belong to the two-bar rows.
    for (UINT id = kHorizontalFactor; id <= kVerticalActual; ++id)
        SetHidden(id, oneBar);
    ShowCalibrationFactors();
    RefreshAfterCalibrationChange(changed);
    if (changed)
        CalibrationStoreUpdate(kRecCalibration);
}

void CPropWndRec::OnCalibrationColorChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    auto* box = As<CQVXCustomColorCheckBoxItem>(item);
    if (!p || !box)
        return;
    if (box->IsColorClicked()) {
        // The lock is taken only once a colour has been chosen, so it is not held while the user
        // is choosing.
        const COLORREF c = p->GetCalibrationBarColor();
        QVX_Rgb chosen;
        if (ChooseColour(box, RgbOf(c), &chosen)) {
            QVX_ProcessorLock lock(*p);
            p->SetCalibrationBarColor(chosen.r, chosen.g, chosen.b);
        }
    } else {
        p->SetScaleCalibrationUsed(box->GetCheck());
    }
    CalibrationStoreUpdate(kRecCalibration);
}

void CPropWndRec::OnCalibrationLengthChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    const double length = LeadingNumber(item->GetValue());
    const UINT id = item->GetID();
    {
        QVX_ProcessorLock lock(*p);
        if (id == kOneBarActual)
            p->SetOneBarLength(length);
        else if (id == kHorizontalActual)
            p->SetHorizontalBarLength(length);
        else
            p->SetVerticalBarLength(length);
        Recompute(*p);
    }
    // Read back after the change, so the factor text comes from the length and units the processor
    // holds, not from the typed text.
    const SessionScaleCalibration c = p->GetScaleCalibration();
    // Two decimals are shown, so a factor of 0.127 in centimetres reads "0.13 cm/pixel".
    const char* format = c.units == 1 ? "%.2f in./pixel" : "%.2f cm/pixel";
    if (id == kOneBarActual)
        SetItemValue(kGlobalFactor, FormatNumber(format, BarUnitsPerPixel(c.oneBarEnds, c.oneBarLength)));
    else if (id == kHorizontalActual)
        SetItemValue(kHorizontalFactor, FormatNumber(format, BarUnitsPerPixel(c.horizBarEnds, c.horizBarLength)));
    else
        SetItemValue(kVerticalFactor, FormatNumber(format, BarUnitsPerPixel(c.vertBarEnds, c.vertBarLength)));
    RefreshAfterCalibrationChange();
    CalibrationStoreUpdate(id == kOneBarActual ? kRecOneBar : kRecTwoBars);
}
