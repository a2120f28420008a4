// The Source pane's enabling: its rows made read-only while the source's settings must not be
// changed (recording, armed, a background job, a 3D calibration, no current experiment) and
// editable again afterwards.
#include "vantor3/panes/propsource/propwndrec.h"

#include "vantor3/model/experiment.h"
#include "vantor3/panes/propsource/propwndrec_internal.h"
#include "vantor3/processing/sourceglobals.h"

using namespace propsource;

namespace {

// The two calibration lists are locked in different ways: these rows are enabled and disabled,
// those of kCalibReadOnly have their read-only state switched. LockItems and UnlockItems walk the
// same lists, so a row added to one of them is both locked and released.
constexpr UINT kCalibEnabled[] = {kUseCalibration, kCalibUnits,       kCalibType,         kCalibColor,
                                  kOneBarPixels,   kOneBarActual,     kHorizontalPixels,  kHorizontalActual,
                                  kVerticalPixels, kVerticalActual};
constexpr UINT kCalibReadOnly[] = {kGlobalFactor,     kOneBarReference, kHorizontalFactor,
                                   kHorizontalReference, kVerticalFactor, kVerticalReference};

} // namespace

// A photometry source has LED and device shutter rows in place of the camera's picture settings,
// so the slot decides which set is locked.
void CPropWndRec::DisableCameraItems()
{
    const int slot = GetSlot();
    if (IsPhotometrySource(slot)) {
        SetItemEnabled(kLedCurrent, false);
        SetItemEnabled(kLedStartStop, false);
        for (UINT id : {kLedSchedule, kLedTimeOn, kLedTimeOff, kDeviceShutter})
            SetItemReadOnly(id, true);
    } else {
        // Walks the ids as numbers, so the camera rows must stay one unbroken run from kShutter to
        // kWhiteBalanceBlue; an id inserted between them is locked and released along with the
        // rest.
        for (UINT id = kShutter; id <= kWhiteBalanceBlue; ++id)
            SetItemEnabled(id, false);
    }
}

// Undoes DisableCameraItems, but only while an experiment is current: with a negative index the
// rows keep the state they have, even when UnlockItems asks for their release.
void CPropWndRec::EnableCameraItems()
{
    if (MainExperimentList().GetCurrentExperimentIndex() < 0)
        return;
    const int slot = GetSlot();
    if (IsPhotometrySource(slot)) {
        SetItemEnabled(kLedCurrent, true);
        SetItemEnabled(kLedStartStop, true);
        for (UINT id : {kLedSchedule, kLedTimeOn, kLedTimeOff, kDeviceShutter})
            SetItemReadOnly(id, false);
        // The LED may have been switched while the row was locked, so its text and button are set
        // again from the trigger box's state.
        UpdateLedStartStopItem();
    } else {
        for (UINT id = kShutter; id <= kWhiteBalanceBlue; ++id)
            SetItemEnabled(id, true);
    }
}

// Nothing is locked in a pane without a source. Otherwise the source's type picks the first rows,
// and the file, timecode and calibration rows follow for either type.
void CPropWndRec::LockItems()
{
    QVX_Source* source = Source();
    if (!source)
        return;
    const CVantorEdition& e = Edition();
    const bool syncRows = e.IsTriggerBoxPhotometry() && IsBehavioralSource(GetSlot());
    if (QVX_SourceProcessor* p = Processor()) {
        if (p->GetSourceType() == kSourceTypeCamera) {
            if (Camera())
                DisableCameraItems();
            if (syncRows)
                for (UINT id : {kPulseEveryNth, kNthFrameInVideo, kNthFrameLocation})
                    SetItemEnabled(id, false);
        } else {
            SetItemEnabled(kFileContrast, false);
            SetItemEnabled(kFileBrightness, false);
            if (syncRows)
                for (UINT id : {kPulseEveryNth, kNthFrameInVideo, kNthFrameLocation})
                    SetItemEnabled(id, false);
            SetItemEnabled(kResultsInImage, false);
        }
    }
    for (UINT id : {kAviFile, kDvtFile, kTrackingCoords, kCoordFileType, kTimecodeInVideo, kTimecodeLocation,
                    kTimecodeFormat, kFrameNumber, kFileNameInVideo, kFileNameLocation})
        SetItemEnabled(id, false);
    // The presence of this one row stands for the whole calibration group; without it both lists
    // are skipped.
    if (Item(kUseCalibration)) {
        for (UINT id : kCalibEnabled)
            SetItemEnabled(id, false);
        for (UINT id : kCalibReadOnly)
            SetItemReadOnly(id, true);
    }
    Redraw();
}

// Unlike LockItems, this goes on without a source: only the rows that depend on the source's type
// are skipped then.
void CPropWndRec::UnlockItems()
{
    const CVantorEdition& e = Edition();
    const bool syncEdition = e.IsTriggerBoxPhotometry() || e.HasEditionFlagIOnly();
    QVX_SourceProcessor* p = Processor();
    if (Source() && p) {
        if (p->GetSourceType() == kSourceTypeCamera) {
            if (Camera())
                EnableCameraItems();
            if (syncEdition)
                for (UINT id : {kPulseEveryNth, kNthFrameInVideo, kNthFrameLocation})
                    SetItemEnabled(id, true);
        } else {
            for (UINT id : {kFileContrast, kFileBrightness, kResultsInImage})
                SetItemEnabled(id, true);
            // A file source sends no sync pulses.
            if (syncEdition)
                for (UINT id : {kPulseEveryNth, kNthFrameInVideo, kNthFrameLocation})
                    SetItemEnabled(id, false);
        }
    }
    for (UINT id : {kTimecodeInVideo, kTimecodeLocation, kTimecodeFormat})
        SetItemEnabled(id, true);
    // The frame number row is released only while the timecode is visible; otherwise it stays
    // disabled as LockItems left it.
    if (p && p->IsTimecodeVisible())
        SetItemEnabled(kFrameNumber, true);
    if (Item(kFileNameInVideo)) {
        SetItemEnabled(kFileNameInVideo, true);
        SetItemEnabled(kFileNameLocation, true);
    }
    for (UINT id : {kAviFile, kDvtFile, kTrackingCoords, kCoordFileType})
        SetItemEnabled(id, true);
    if (Item(kUseCalibration)) {
        for (UINT id : kCalibEnabled)
            SetItemEnabled(id, true);
        for (UINT id : kCalibReadOnly)
            SetItemReadOnly(id, false);
    }
    Redraw();
}

// Button 2 is the row's Close button, which OpenVideoFile enables again once a file has been
// accepted.
void CPropWndRec::DisableFileButton()
{
    if (auto* name = As<shell::CQVXCustom3ButtonBoxItem>(Item(kFileName)))
        name->EnableButton(2, false);
}
