// The Source pane's value changes: the dispatch of the grid's notification by item id, the camera,
// photometry-device, file, recording-output and sync-output handlers, the copies to the other
// sources, the overlay store updates and the "Copy Settings to All Sources" command.
#include "vantor3/panes/propsource/propwndrec.h"

#include <QCursor>
#include <QMenu>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propsource/propwndrec_internal.h"
#include "vantor3/processing/sourceglobals.h"

#include <cmath>
#include <functional>

using namespace propsource;
using shell::CQVXCustom3ButtonBoxItem;
using shell::CQVXCustomCheckBoxItem;
using shell::CQVXCustomColorCheckBoxItem;
using shell::CQVXCustomSliderItem;

namespace {

// The views that have a source, in view order.
template <class F>
void ForEachSourceView(F&& f)
{
    // Views whose processor is null are skipped, so the callback gets a valid reference, and `v`
    // stays the view number rather than a running count.
    for (int v = 0; v < kMaxVideoSources; ++v)
        if (QVX_SourceProcessor* p = GetSourceProcessor(v))
            f(v, *p);
}

// After a copy: every behaviour-tracking view from view 1 upwards holds view 0's value.
bool BehaviourViewsAgree(const std::function<int(QVX_SourceProcessor&)>& value)
{
    // View 0 is the reference, so without a processor there the answer is false. Views without a
    // processor take no part: values 1, none, 1 agree, while 1, 0, 1 do not if view 1 tracks
    // behaviour. With no other behaviour-tracking view to compare, the answer is true.
    QVX_SourceProcessor* first = GetSourceProcessor(0);
    if (!first)
        return false;
    const int v0 = value(*first);
    bool agree = true;
    ForEachSourceView([&](int v, QVX_SourceProcessor& p) {
        if (v > 0 && IsBehaviorTrackingSource(v) && value(p) != v0)
            agree = false;
    });
    return agree;
}

// Turns a check box state into the 0 or 1 that the integer getters of Copy and BehaviourViewsAgree
// compare.
int Flag(bool on) { return on ? 1 : 0; }

} // namespace

// Gives null when the view's pane is not open, so callers must test the result before touching
// rows. It is also handed to CopyToOtherSources as a plain function pointer, so its signature has
// to match the parameter there.
CPropWndRec* CPropWndRec::OtherPane(int v)
{
    CPropWndRec* w = GetSourcePaneWindow(v);
    return IsPaneWndOpen(w) ? w : nullptr;
}

void CPropWndRec::StoreUpdate(std::uint16_t record, int key1, int key2, int key3)
{
    PaneHost().UpdateOverlaySettingsRecord(record, key1, key2, key3);
}

// Returns false when the user cancels the picker; `chosen` and the item's colour are then
// unchanged. On success the item already shows the new colour, but the processor does not have it
// yet: storing it is the caller's job.
bool CPropWndRec::ChooseColour(CQVXCustomColorCheckBoxItem* item, const QVX_Rgb& current, QVX_Rgb* chosen)
{
    // The click flag is cleared before the dialog opens, whatever its outcome. Left set, the next
    // toggle of the check box would be taken for another colour click, because the handlers test
    // this flag first.
    item->SetColorClicked(false);
    ui::ColorRequest request;
    request.initial = RGB(current.r, current.g, current.b);
    const std::optional<COLORREF> c = PanePrompts().PickColor(request);
    if (!c)
        return false;
    *chosen = RgbOf(*c);
    item->SetColor(chosen->r, chosen->g, chosen->b);
    GetGrid().RedrawNow();
    return true;
}

// ---- dispatch ------------------------------------------------------------------------------------------

LRESULT CPropWndRec::OnGridNotify(WPARAM code, LPARAM lParam)
{
    auto* item = reinterpret_cast<ui::CPropertyGridItem*>(lParam);
    // Changes are handled only while m_refreshing is 0. The refresh code raises that counter while
    // it writes rows, so values the program puts into the grid do not come back here as user
    // edits.
    if (code == ui::PGN_VALUE_CHANGED && item && Source() && m_refreshing == 0) {
        ++m_handledChanges;
        const UINT id = item->GetID();
        const CVantorEdition& e = Edition();
        // The ranges are tested from top to bottom and the first match wins. Ids 500 to 511 are
        // taken out first and do nothing; the file branch further down takes ids below 500 as well
        // as 526 to 599. A new row id must fall in the range of the handler that knows it.
        if (id >= 500 && id <= 511) {
            // nothing
        } else if (id >= kCameraCategory && id <= kWhiteBalanceBlue) {
            if (Processor())
                OnCameraItemChanged(item);
        } else if (id >= kLedCurrent && id <= 525) {
            OnPhotometryDeviceItemChanged(item);
        } else if (id < 500 || (id >= 526 && id <= 599)) {
            OnFileItemChanged(item);
        } else if (id >= kDvrCategory && id <= 649) {
            OnRecordingOutputChanged(item);
        } else if (id >= kPulseEveryNth && id <= kNthFrameLocation) {
            // Sync-output rows act in photometry systems only. The interval and mark handlers
            // write their own overlay records; the location row is simple enough to be stored
            // here.
            if (e.IsPhotometrySystem()) {
                if (id == kPulseEveryNth)
                    OnSyncPulseIntervalChanged(item);
                else if (id == kNthFrameInVideo)
                    OnNthFrameInVideoChanged(item);
                else if (QVX_SourceProcessor* p = Processor()) {
                    {
                        // The inner block ends the lock before the overlay record is written, so
                        // the store update runs without this processor's lock held.
                        QVX_ProcessorLock lock(*p);
                        p->SetNthFrameLocation(GetEnumData(item));
                    }
                    if (IsOverlayStoreEdition(e))
                        StoreUpdate(kRecDvr, GetSlot());
                }
            }
        } else if (id >= kUseCalibration && id <= kVerticalActual) {
            // The actual lengths are typed values and go to one handler for the three bars; the
            // pixel rows go to AdjustCalibrationBar instead. Both get the item itself, from which
            // the bar concerned can be told.
            switch (id) {
            case kUseCalibration: OnUseCalibrationChanged(item); break;
            case kCalibUnits: OnCalibrationUnitsChanged(item); break;
            case kCalibType: OnCalibrationTypeChanged(item); break;
            case kCalibColor: OnCalibrationColorChanged(item); break;
            case kOneBarActual:
            case kHorizontalActual:
            case kVerticalActual: OnCalibrationLengthChanged(item); break;
            case kOneBarPixels:
            case kHorizontalPixels:
            case kVerticalPixels: AdjustCalibrationBar(item); break;
            default: break; // the display rows
            }
        }
    }
    // Runs for every notification, including those ignored above because of the code, a missing
    // source or a refresh in progress.
    Redraw();
    return 0;
}

// ---- camera ---------------------------------------------------------------------------------------------

void CPropWndRec::OnCameraItemChanged(ui::CPropertyGridItem* changed)
{
    // The row is looked up again by its id, and nothing happens if either the camera or the row is
    // absent. The switch below works on the row found, not on the pointer passed in.
    QVX_Camera* cam = Camera();
    ui::CPropertyGridItem* item = Item(changed->GetID());
    if (!cam || !item)
        return;
    // Reads the number from a slider row directly; for another kind of row it takes the number at
    // the start of the row's text.
    auto sliderValue = [&]() {
        if (auto* s = As<CQVXCustomSliderItem>(item))
            return s->GetValue();
        return LeadingNumber(item->GetValue());
    };
    switch (item->GetID()) {
    case kShutter:
        if (auto* s = As<shell::CQVXCustomShutterSliderItem>(item))
            cam->SetShutter(s->GetValue());
        // The photometry device rows show this exposure: here and, for the 465 nm camera,
        // in the 410 nm view whose frames it takes too.
        if (Photometry())
            UpdatePhotometryDeviceValues();
        if (const int v410 = View410Index(); v410 >= 0 && GetSlot() == View465Index())
            if (CPropWndRec* w = OtherPane(v410))
                w->UpdatePhotometryDeviceValues();
        break;
    // The gain is cut to a whole number toward zero, so 12.7 is sent as 12. UpdateCameraValues
    // cuts the value it shows in the same way, which keeps row and camera in step.
    case kGain: cam->SetGain(static_cast<float>(std::trunc(sliderValue()))); break;
    case kAutoBrightness: {
        const bool on = GetCheck(item);
        cam->SetBrightnessAuto(on);
        // The manual brightness row is hidden while the camera controls brightness itself. The
        // kBrightness case tests the same state on the camera, so a manual value is not sent while
        // automatic control is on.
        SetHidden(kBrightness, on);
        break;
    }
    case kBrightness:
        if (!cam->GetBrightnessAuto())
            cam->SetBrightness(static_cast<int>(sliderValue()));
        break;
    case kWhiteBalanceRed: cam->SetWhiteBalanceRed(static_cast<int>(sliderValue())); break;
    case kWhiteBalanceBlue: cam->SetWhiteBalanceBlue(static_cast<int>(sliderValue())); break;
    default: break;
    }
    // Both camera records are rewritten after any camera row change, whichever row it was, and
    // after the switch, so the camera already has the new setting.
    if (IsOverlayStoreEdition(Edition())) {
        StoreUpdate(kRecCamera1, GetSlot());
        StoreUpdate(kRecCamera2, GetSlot());
    }
}

// ---- photometry device ------------------------------------------------------------------------------------

void CPropWndRec::OnPhotometryDeviceItemChanged(ui::CPropertyGridItem* item)
{
    const CVantorEdition& e = Edition();
    QVX_SourceProcessor* p = Processor();
    // A negative channel means there is no LED to address: the current is still limited and shown,
    // but no request goes to the box.
    const int channel = LedChannel();
    switch (item->GetID()) {
    case kLedCurrent: {
        // The editor limits what is typed; the value sent to the box is limited to the
        // module's range as well.
        const double mA = ClampLedCurrent(LeadingNumber(item->GetValue()), LedMaximum(true));
        // The limited value is written back, so the row shows what is requested and not what was
        // typed. The row is rounded to one decimal, while the box request gets the number before
        // that rounding.
        item->SetValue(FormatNumber("%.1f", mA));
        if (channel >= 0)
            if (QVX_TrigBox* box = TrigBox())
                box->RequestLedPower(channel, mA);
        // This record is identified by the LED channel in the second key, unlike the schedule
        // record below, which uses the view's slot as the first key.
        if (IsWavelengthEdition(e))
            StoreUpdate(kRecLedCurrent, -1, channel, -1);
        break;
    }
    case kLedSchedule: OnLedScheduleChanged(item); break;
    case kLedStartStop: OnLedStartStop(item); break;
    case kLedTimeOn:
    case kLedTimeOff: {
        if (!p)
            break;
        const float seconds = ClampLedTime(LeadingNumber(item->GetValue()));
        item->SetValue(FormatNumber("%.1f", seconds));
        {
            // The new duration and the restart of the schedule clock happen under one lock, so
            // other code that takes this lock cannot see a new duration with the old clock.
            QVX_ProcessorLock lock(*p);
            if (item->GetID() == kLedTimeOn)
                p->SetLedTimeOn(seconds);
            else
                p->SetLedTimeOff(seconds);
            p->ResetLedScheduleClock();
        }
        if (IsWavelengthEdition(e))
            StoreUpdate(kRecLedSchedule, GetSlot());
        break;
    }
    default: break; // 524 and 525
    }
}

// ---- video file -------------------------------------------------------------------------------------------

void CPropWndRec::OnFileItemChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    switch (item->GetID()) {
    case kFileName: {
        auto* name = As<CQVXCustom3ButtonBoxItem>(item);
        // The row reports which of its buttons was clicked: 1 opens a video file, 2 closes the
        // current one. Other button numbers do nothing.
        if (!name)
            break;
        if (name->GetClickedButton() == 1) {
            OpenVideoFile();
        } else if (name->GetClickedButton() == 2) {
            // The session modes exist in the editions with experiments only; elsewhere the
            // list's mode means nothing and must not keep files from being closed.
            if (IsOverlayStoreEdition(Edition()) && TheVideoConfig().IsFiles() &&
                MainExperimentList().IsViewingOrAnalyzing())
                PanePrompts().MessageBox(kMsgCloseOnlyInAddMode, MB_OK | MB_ICONWARNING);
            else {
                // The file is closed before the rows are refreshed, because UpdateFileItems reads
                // the path from the processor to fill the name and to decide whether the close
                // button stays enabled.
                PaneHost().CloseFileForView(GetSlot());
                UpdateFileItems();
            }
        }
        break;
    }
    case kFileBrightness:
    case kFileContrast: {
        auto* slider = As<CQVXCustomSliderItem>(item);
        if (!p || !slider)
            break;
        {
            // The lock covers just the setter and is released before the overlay record is
            // written.
            QVX_ProcessorLock lock(*p);
            if (item->GetID() == kFileBrightness)
                p->SetBrightness(static_cast<float>(slider->GetValue()));
            else
                p->SetContrast(static_cast<float>(slider->GetValue()));
        }
        if (IsOverlayStoreEdition(Edition()))
            StoreUpdate(kRecFileImage, GetSlot());
        break;
    }
    default: break;
    }
}

// ---- recording outputs ------------------------------------------------------------------------------------

void CPropWndRec::OnRecordingOutputChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    const CVantorEdition& e = Edition();
    // This is the one null test of the processor for the whole switch. The tracking-coordinate,
    // file-type, file-name, timecode and frame-number handlers called from it use Processor()
    // without testing it, so they need the same test if they are called from elsewhere.
    if (p) {
        switch (item->GetID()) {
        case kAviFile: p->SetAviOutput(GetCheck(item)); break;
        case kDvtFile: p->SetDvtOutput(GetCheck(item)); break;
        case kTrackingCoords: OnTrackingCoordsChanged(item); break;
        case kCoordFileType: OnCoordinateFileTypeChanged(item); break;
        case kFileNameInVideo: OnFilenameInVideoChanged(item); break;
        case kFileNameLocation: {
            // The overlay is rendered again under the same lock as the change of place, so
            // location and rendered overlay change together for code that takes the lock.
            QVX_ProcessorLock lock(*p);
            p->SetFilenameLocation(GetEnumData(item));
            p->RenderFilenameOverlay();
            break;
        }
        case kTimecodeInVideo: OnTimecodeInVideoChanged(item); break;
        case kTimecodeLocation: p->SetTimecodeLocation(GetEnumData(item)); break;
        case kTimecodeFormat: OnTimecodeFormatChanged(item); break;
        case kFrameNumber: OnFrameNumberChanged(item); break;
        case kResultsInImage: {
            QVX_ProcessorLock lock(*p);
            p->SetResultsInImage(GetCheck(item));
            break;
        }
        default: break;
        }
    }
    // Writes the record of the changed view itself, after the handler has stored the value.
    // CopyToOtherSources relies on this and leaves out the view it copies from.
    if (IsOverlayStoreEdition(e))
        StoreUpdate(kRecDvr, GetSlot());
}

namespace {

// The copies of the overlay-store editions. Behaviour copy: only from a behaviour-tracking
// view, to the other behaviour-tracking views whose value differs. Unfiltered copy: to every
// other view. `get` and `set` read and write a view's value; `pane` updates an open pane.
struct Copy {
    // Values travel as integers so that flags and enumerations share one copy routine; flags are 0
    // or 1 by way of Flag.
    std::function<int(QVX_SourceProcessor&)> get;
    // Called with the target view's processor lock held, and only when its value differs.
    std::function<void(QVX_SourceProcessor&, int)> set;
    // Called without the processor lock, for a view whose pane is open.
    std::function<void(CPropWndRec&, int)> pane;
};

} // namespace

// Copies `value` of view `from` as the edition asks; then, when the behaviour-tracking views
// agree, the record is rewritten for every behaviour-tracking view.
static void CopyToOtherSources(int from, int value, bool unfiltered, const Copy& copy, std::uint16_t record,
                               CPropWndRec* (*otherPane)(int))
{
    // Other editions keep the setting in the view where it was changed: nothing is copied and no
    // further records are written.
    if (!IsOverlayStoreEdition(PaneEdition()))
        return;
    // A behaviour copy started from a view that does not track behaviour ends here. An unfiltered
    // copy may start from any view.
    if (!unfiltered && !IsBehaviorTrackingSource(from))
        return;
    ForEachSourceView([&](int v, QVX_SourceProcessor& p) {
        if (v == from || (!unfiltered && !IsBehaviorTrackingSource(v)))
            return;
        // One processor lock is held at a time and released before the pane is touched. An open
        // pane is updated even when its processor already had the value, so its rows match in
        // either case.
        if (copy.get(p) != value) {
            QVX_ProcessorLock lock(p);
            copy.set(p, value);
        }
        if (CPropWndRec* w = otherPane(v))
            copy.pane(*w, value);
    });
    // The records come after all the copies, so they are written once the views hold their final
    // values. Example: views 0, 1 and 2 track behaviour and view 0 changes from 0 to 1; views 1
    // and 2 are set to 1, the three agree, and records are written for 1 and 2.
    if (BehaviourViewsAgree(copy.get))
        ForEachSourceView([&](int v, QVX_SourceProcessor&) {
            if (v != from && IsBehaviorTrackingSource(v))
                PaneHost().UpdateOverlaySettingsRecord(record, v, -1, -1);
        });
}

void CPropWndRec::OnTrackingCoordsChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    const bool on = GetCheck(item);
    p->SetCoordinateFileForAnalysis(on);
    // The file type row has a meaning only while a coordinate file is wanted, so it follows the
    // check box here and, through the pane function below, in the other open panes.
    SetHidden(kCoordFileType, !on);
    Copy copy{[](QVX_SourceProcessor& q) { return Flag(q.IsCoordinateFileForAnalysis()); },
              [](QVX_SourceProcessor& q, int v) { q.SetCoordinateFileForAnalysis(v != 0); },
              [](CPropWndRec& w, int v) {
                  // SetCheck raises the other pane's own refresh counter, so this change is not
                  // handled there as a user edit, which would start a copy back.
                  w.SetCheck(kTrackingCoords, v != 0);
                  w.SetHidden(kCoordFileType, v == 0);
              }};
    CopyToOtherSources(GetSlot(), Flag(on), true, copy, kRecDvr, &CPropWndRec::OtherPane);
}

namespace {

const char* CoordKindDescription(int kind)
{
    // Kind 0 is the PVT file with pixel values; any other kind gets the DVT text.
    return kind == 0 ? "If selected a PVT file containing pixel values of tracking coordinates in text format will be "
                       "saved while recording."
                     : "If selected a DVT file containing normalized values of tracking coordinates in text format "
                       "will be saved while recording.";
}

} // namespace

void CPropWndRec::OnCoordinateFileTypeChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    // The row's choices are numbered 1 and 2, the processor's kinds 0 and 1. Choice 2 becomes kind
    // 1 (DVT); anything else becomes kind 0 (PVT), including the 0 that GetEnumData returns for a
    // row that is no enumeration. The pane function below maps the other way.
    const int kind = GetEnumData(item) == 2 ? 1 : 0;
    p->SetCoordinateFileKind(kind);
    item->SetDescription(CoordKindDescription(kind));
    Copy copy{[](QVX_SourceProcessor& q) { return q.GetCoordinateFileKind(); },
              [](QVX_SourceProcessor& q, int v) { q.SetCoordinateFileKind(v); },
              [](CPropWndRec& w, int v) {
                  w.SetEnumValue(kCoordFileType, v == 0 ? 1 : 2);
                  if (ui::CPropertyGridItem* other = w.FindItem(kCoordFileType))
                      other->SetDescription(CoordKindDescription(v));
              }};
    CopyToOtherSources(GetSlot(), kind, false, copy, kRecDvr, &CPropWndRec::OtherPane);
}

void CPropWndRec::OnFilenameInVideoChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    auto* box = As<CQVXCustomColorCheckBoxItem>(item);
    if (!box)
        return;
    // A click on the colour patch and a toggle of the check box arrive as the same notification,
    // so the click is tested first and the branch returns. A colour stays with this view; only the
    // visibility is copied to others.
    if (box->IsColorClicked()) {
        QVX_Rgb c;
        if (ChooseColour(box, p->GetFilenameColor(), &c)) {
            {
                // The overlay is rendered again with the new colour inside the lock. The shown
                // frame is marked stale after the lock is released, so that the picture on screen
                // is drawn anew.
                QVX_ProcessorLock lock(*p);
                p->SetFilenameColor(c.r, c.g, c.b);
                p->RenderFilenameOverlay();
            }
            p->MarkShownFrameStale();
        }
        return;
    }
    const bool on = box->GetCheck();
    p->SetFilenameVisible(on);
    p->MarkShownFrameStale();
    Copy copy{[](QVX_SourceProcessor& q) { return Flag(q.IsFilenameVisible()); },
              [](QVX_SourceProcessor& q, int v) {
                  q.SetFilenameVisible(v != 0);
                  q.MarkShownFrameStale();
              },
              [](CPropWndRec& w, int v) { w.SetCheck(kFileNameInVideo, v != 0); }};
    // A behaviour copy: photometry views keep their own choice, whereas the timecode and frame
    // number check boxes go to all views.
    CopyToOtherSources(GetSlot(), Flag(on), false, copy, kRecDvr, &CPropWndRec::OtherPane);
}

void CPropWndRec::OnTimecodeInVideoChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    auto* box = As<CQVXCustomColorCheckBoxItem>(item);
    if (!box)
        return;
    if (box->IsColorClicked()) {
        QVX_Rgb c;
        if (ChooseColour(box, p->GetTimecodeColor(), &c)) {
            {
                QVX_ProcessorLock lock(*p);
                p->SetTimecodeColor(c.r, c.g, c.b);
            }
            p->MarkShownFrameStale();
        }
        return;
    }
    const bool on = box->GetCheck();
    p->SetTimecodeVisible(on);
    p->MarkShownFrameStale();
    // The frame number row can be used only while the timecode is shown. The pane function below
    // applies the same rule in the other panes, so both places must change together.
    SetItemEnabled(kFrameNumber, on);
    Copy copy{[](QVX_SourceProcessor& q) { return Flag(q.IsTimecodeVisible()); },
              [](QVX_SourceProcessor& q, int v) {
                  q.SetTimecodeVisible(v != 0);
                  q.MarkShownFrameStale();
              },
              [](CPropWndRec& w, int v) {
                  w.SetCheck(kTimecodeInVideo, v != 0);
                  w.SetItemEnabled(kFrameNumber, v != 0);
              }};
    CopyToOtherSources(GetSlot(), Flag(on), true, copy, kRecDvr, &CPropWndRec::OtherPane);
}

void CPropWndRec::OnTimecodeFormatChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    // The row's data is passed to the processor as it is, without the shift by one that the
    // coordinate file type needs.
    const int format = GetEnumData(item);
    p->SetTimecodeFormat(format);
    p->MarkShownFrameStale();
    Copy copy{[](QVX_SourceProcessor& q) { return q.GetTimecodeFormat(); },
              [](QVX_SourceProcessor& q, int v) {
                  q.SetTimecodeFormat(v);
                  q.MarkShownFrameStale();
              },
              [](CPropWndRec& w, int v) { w.SetEnumValue(kTimecodeFormat, v); }};
    CopyToOtherSources(GetSlot(), format, false, copy, kRecDvr, &CPropWndRec::OtherPane);
}

void CPropWndRec::OnFrameNumberChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    const bool on = GetCheck(item);
    p->SetFrameNumberVisible(on);
    p->MarkShownFrameStale();
    Copy copy{[](QVX_SourceProcessor& q) { return Flag(q.IsFrameNumberVisible()); },
              [](QVX_SourceProcessor& q, int v) {
                  q.SetFrameNumberVisible(v != 0);
                  q.MarkShownFrameStale();
              },
              [](CPropWndRec& w, int v) { w.SetCheck(kFrameNumber, v != 0); }};
    CopyToOtherSources(GetSlot(), Flag(on), true, copy, kRecDvr, &CPropWndRec::OtherPane);
}

// ---- sync outputs -------------------------------------------------------------------------------------------

void CPropWndRec::OnSyncPulseIntervalChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    auto* slider = As<CQVXCustomSliderItem>(item);
    if (!p || !slider)
        return;
    // The slider's fraction is dropped, so 10.9 gives an interval of 10.
    const int interval = static_cast<int>(std::trunc(slider->GetValue()));
    {
        QVX_ProcessorLock lock(*p);
        p->SetNthFrameInterval(interval);
    }
    const CVantorEdition& e = Edition();
    // In the remaining photometry editions the interval concerns this view alone: no copy, no
    // overlay record and no request to the box.
    if (!e.IsTriggerBoxPhotometry() && !e.HasEditionFlagIOnly())
        return;
    const int slot = GetSlot();
    if (IsBehaviorTrackingSource(slot)) {
        ForEachSourceView([&](int v, QVX_SourceProcessor& q) {
            // Views that already have the interval are left out completely, their panes included.
            // This differs from CopyToOtherSources, which updates open panes in either case.
            if (v == slot || !IsBehaviorTrackingSource(v) || q.GetSyncPulseInterval() == interval)
                return;
            {
                QVX_ProcessorLock lock(q);
                q.SetNthFrameInterval(interval);
            }
            if (CPropWndRec* w = OtherPane(v)) {
                // Raises the other pane's refresh counter while its slider is set. Without it the
                // change could be handled there as an edit and copied back.
                CPropWndRec::OwnRefreshScope own(*w);
                if (auto* other = As<CQVXCustomSliderItem>(w->FindItem(kPulseEveryNth)))
                    other->SetValue(static_cast<float>(slider->GetValue()));
                w->Redraw();
            }
        });
    }
    // The dispatcher writes no record for this row, so the changed view is included here, unlike
    // in CopyToOtherSources.
    if (BehaviourViewsAgree([](QVX_SourceProcessor& q) { return q.GetSyncPulseInterval(); }))
        ForEachSourceView([&](int v, QVX_SourceProcessor&) {
            if (IsBehaviorTrackingSource(v))
                StoreUpdate(kRecSyncInterval, v);
        });
    // Must come after the processor has the new interval, because SendSyncPulseInterval reads the
    // value for the box back from the processor.
    SendSyncPulseInterval(interval);
}

void CPropWndRec::OnNthFrameInVideoChanged(ui::CPropertyGridItem* item)
{
    QVX_SourceProcessor* p = Processor();
    auto* box = As<CQVXCustomColorCheckBoxItem>(item);
    if (!p || !box)
        return;
    const CVantorEdition& e = Edition();
    if (box->IsColorClicked()) {
        QVX_Rgb c;
        if (ChooseColour(box, p->GetNthFrameColor(), &c)) {
            {
                QVX_ProcessorLock lock(*p);
                p->SetNthFrameColor(c.r, c.g, c.b);
            }
            p->MarkShownFrameStale();
        }
        // This handler is not reached through OnRecordingOutputChanged, so it writes the record
        // itself, for the colour here and for the check box below. The colour branch does so even
        // when the picker was cancelled.
        if (e.IsTriggerBoxPhotometry() || e.HasEditionFlagIOnly())
            StoreUpdate(kRecDvr, GetSlot());
        return;
    }
    const bool on = box->GetCheck();
    p->SetNthFrameMarkVisible(on);
    if (IsOverlayStoreEdition(e))
        StoreUpdate(kRecDvr, GetSlot());
    Copy copy{[](QVX_SourceProcessor& q) { return Flag(q.IsNthFrameMarkVisible()); },
              [](QVX_SourceProcessor& q, int v) {
                  q.SetNthFrameMarkVisible(v != 0);
                  q.MarkShownFrameStale();
              },
              [](CPropWndRec& w, int v) { w.SetCheck(kNthFrameInVideo, v != 0); }};
    CopyToOtherSources(GetSlot(), Flag(on), false, copy, kRecDvr, &CPropWndRec::OtherPane);
}

// ---- context menu and "Copy Settings to All Sources" ---------------------------------------------------------

bool CPropWndRec::ShowsContextMenu()
{
    // With cameras, more than one active source and more than one listed camera are needed; with
    // video files, more than one active source is enough. In other configurations there is no
    // menu.
    const VideoConfigState& config = TheVideoConfig();
    const int sources = config.GetActiveSourceCount();
    if (config.IsCameras())
        return sources > 1 && TheCameraList.GetCount() > 1;
    return config.IsFiles() && sources > 1;
}

void CPropWndRec::OnContextMenu(const QPoint& screenPos)
{
    if (!ShowsContextMenu() || !GetWidget())
        return;
    QMenu menu(GetWidget());
    QAction* action = menu.addAction("Copy Settings to All Sources");
    ui::CCmdUI state(ID_COPY_SETTINGS_TO_ALL_SOURCES);
    // The menu asks the same update handler as OnCmdMsg, so both agree on when the command is
    // available. With video files the menu appears with the command disabled, since that handler
    // requires cameras. A state the handler leaves unset counts as enabled.
    OnUpdateCopySettingsToAllSources(&state);
    action->setEnabled(state.enabled.value_or(true));
    // The menu runs until it is closed; dismissed without a choice it returns null, which does not
    // match the action.
    if (menu.exec(screenPos) == action)
        OnCopySettingsToAllSources();
}

bool CPropWndRec::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    // Returning false leaves other command ids to other handlers. For this id the answer is true
    // for all three codes, so a HasHandler query learns that the pane handles it without anything
    // being run.
    if (id != ID_COPY_SETTINGS_TO_ALL_SOURCES)
        return false;
    switch (code) {
    case ui::CmdCode::Update:
        if (cmdUI)
            OnUpdateCopySettingsToAllSources(cmdUI);
        break;
    case ui::CmdCode::Execute: OnCopySettingsToAllSources(); break;
    case ui::CmdCode::HasHandler: break;
    }
    return true;
}

void CPropWndRec::OnUpdateCopySettingsToAllSources(ui::CCmdUI* cmdUI)
{
    const VideoConfigState& config = TheVideoConfig();
    CTrackModeController* mode = GetTrackModeController();
    // The command is off while recording has been started or is running on all live or active
    // sources, since copying stops and restarts cameras. Without a track mode controller nothing
    // counts as busy.
    const bool busy = mode && (mode->AreAllLiveSourcesRecordStarted() || mode->AreAllActiveSourcesRecording());
    cmdUI->Enable(config.IsCameras() && config.CameraCount() != 1 && !busy);
}

void CPropWndRec::OnCopySettingsToAllSources()
{
    QVX_Camera* cam = Camera();
    QVX_CameraHost* host = QVX_GetCameraHost();
    const int slot = GetSlot();
    if (!cam || !host)
        return;
    // Gain and shutter are the two settings copied; brightness and white balance stay as each
    // camera has them. They are read once, before the loop changes other cameras.
    const float gain = cam->GetGain();
    const float shutter = cam->GetShutter();
    for (int v = 0; v < kMaxVideoSources; ++v) {
        // This view and views without a source are passed over, as are views for which the host
        // has no camera.
        QVX_Camera* other = v == slot || !GetSource(v) ? nullptr : host->GetCamera(v);
        if (!other)
            continue;
        // Capture is stopped around the change and started again only for cameras that are
        // switched on, so a camera that was off stays off.
        const bool stop = TheVideoConfig().cameraOn[static_cast<std::size_t>(v)];
        if (stop)
            other->StopCapture();
        other->SetGain(gain);
        other->SetShutter(shutter);
        if (stop)
            other->StartCapture();
        // The other pane reads its camera again. If the copied shutter is above that camera's
        // maximum, UpdateShutterRange lowers it when the camera rows are refreshed: 40 ms with a
        // maximum of 33 ms ends at 33 ms.
        if (CPropWndRec* w = OtherPane(v))
            w->UpdateItems();
    }
    char text[160];
    // Slots count from 0 and the message from 1, so slot 0 is reported as camera 1. The same text
    // goes to the log and to the capture log below.
    std::snprintf(text, sizeof text, "Camera settings for camera %d have been applied to all available cameras", slot + 1);
    NorvLog& log = TheNorvLog();
    log.SetLocation("propwndrec", __LINE__, 0);
    log.LogCode("C199", "%s", text);
    PaneHost().PrintCaptureLog("C199", text);
}
