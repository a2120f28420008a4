// The Source pane's refresh: which rows are shown for the kind of source in the slot, and the
// values read from the slot's processor, camera and the trigger box's LED table.
#include "vantor3/panes/propsource/propwndrec.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propsource/propwndrec_internal.h"
#include "vantor3/processing/sourceglobals.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace propsource;
using shell::CQVXCustom3ButtonBoxItem;
using shell::CQVXCustomCheckBoxItem;
using shell::CQVXCustomColorCheckBoxItem;
using shell::CQVXCustomEnumItem;
using shell::CQVXCustomShutterSliderItem;
using shell::CQVXCustomSliderItem;

namespace {

// Holds the window's own-refresh counter for a scope.
class OwnRefresh {
public:
    // A counter and not a flag, because the scopes nest: UpdateItems raises it to 1,
    // UpdateDvrItems to 2 and SetCheck to 3. Edits are handled again only when the outermost scope
    // has ended and the counter is back at 0.
    explicit OwnRefresh(int& counter) : counter_(counter) { ++counter_; }
    ~OwnRefresh() { --counter_; }
    // A copy would lower the counter a second time on destruction, so copying is ruled out.
    OwnRefresh(const OwnRefresh&) = delete;
    OwnRefresh& operator=(const OwnRefresh&) = delete;

private:
    int& counter_;
};

void SetColor(CQVXCustomColorCheckBoxItem* item, const QVX_Rgb& c) { item->SetColor(c.r, c.g, c.b); }

} // namespace

// ---- item helpers ---------------------------------------------------------------------------------------

void CPropWndRec::SetHidden(UINT id, bool hidden)
{
    // A row that Item does not find is passed over without an error, so callers can name rows
    // without testing for them first. The other helpers that take an id work the same way.
    if (ui::CPropertyGridItem* item = Item(id))
        item->SetHidden(hidden);
}

void CPropWndRec::SetItemEnabled(UINT id, bool enabled)
{
    ui::CPropertyGridItem* item = Item(id);
    if (!item)
        return;
    // The first cast that fits decides how the row is disabled: custom items and custom
    // enumerations have their own Enable, and other rows are made read-only instead.
    if (auto* custom = As<shell::CQVXCustomGridItem>(item))
        custom->Enable(enabled);
    else if (auto* e = As<CQVXCustomEnumItem>(item))
        e->Enable(enabled);
    else
        item->SetReadOnly(!enabled);
}

void CPropWndRec::SetItemReadOnly(UINT id, bool readOnly)
{
    if (ui::CPropertyGridItem* item = Item(id))
        item->SetReadOnly(readOnly);
}

void CPropWndRec::SetItemValue(UINT id, const std::string& text)
{
    if (ui::CPropertyGridItem* item = Item(id))
        item->SetValue(text);
}

void CPropWndRec::SetCheck(UINT id, bool check)
{
    // Raises the counter itself, because handlers in other panes call this through
    // CopyToOtherSources, when no refresh of this pane is running.
    OwnRefresh own(m_refreshing);
    if (auto* item = As<CQVXCustomCheckBoxItem>(Item(id)))
        item->SetCheck(check);
}

void CPropWndRec::SetEnumValue(UINT id, int data)
{
    if (auto* item = As<ui::CPropertyGridItemEnum>(Item(id)))
        item->SetEnum(data);
}

bool CPropWndRec::GetCheck(ui::CPropertyGridItem* item) const
{
    // A null item or one that is not a check box reads as unchecked.
    auto* check = As<CQVXCustomCheckBoxItem>(item);
    return check && check->GetCheck();
}

int CPropWndRec::GetEnumData(ui::CPropertyGridItem* item) const
{
    // Returns 0 for a null item or one that is not an enumeration, so a caller cannot tell that
    // case from a choice whose data is 0.
    auto* e = As<ui::CPropertyGridItemEnum>(item);
    return e ? e->GetEnum() : 0;
}

// ---- UpdateItems ----------------------------------------------------------------------------------------

void CPropWndRec::UpdateItems()
{
    const CVantorEdition& e = Edition();
    const int slot = GetSlot();
    // Held to the end of the function, so the rows written by the helpers below are not handled as
    // user edits.
    OwnRefresh own(m_refreshing);
    // The handlers the refresh runs write no overlay record while the guard is up.
    std::optional<PaneRefreshGuard> guard(std::in_place);
    const SourceSlotFacts facts = SlotFacts();
    const bool cameraItems = HasCameraItems(e, facts);
    const bool recordingSystem = IsRecordingSystemEdition(e);
    const bool fOrI = e.HasEditionFlagFOrI();
    QVX_Source* source = Source();
    QVX_SourceProcessor* p = Processor();

    // Without a source the groups are hidden and no values are read. Trigger-box photometry keeps
    // the recording rows under the timecode group and other editions under the DVR category, the
    // same choice that ShowDvrItems makes.
    if (!source) {
        if (cameraItems)
            ShowCameraItems(false);
        ShowFileItems(false);
        if (e.IsTriggerBoxPhotometry())
            SetHidden(kTimecodeGroup, true);
        else
            SetHidden(kDvrCategory, true);
        if (recordingSystem)
            ShowCalibrationCategory(false);
        if (fOrI) {
            ShowCalibrationCategory(false);
            ShowSyncOutputsCategory(false);
        } else if (e.IsPhotometrySystem()) {
            ShowCalibrationCategory(false);
        }
    } else if (p) {
        // A source without a processor takes neither branch: the rows keep their last state, and
        // only the locking or redraw below is done.
        switch (source->GetSourceType()) {
        case kSourceTypeCamera:
            // Showing comes before filling in. ShowCameraItems reveals the brightness row
            // regardless of mode, and UpdateCameraValues hides it again when automatic brightness
            // is on.
            if (cameraItems)
                ShowCameraItems(true);
            ShowFileItems(false);
            ShowDvrItems(true);
            if (recordingSystem) {
                ShowCalibrationCategory(true);
                ShowSyncOutputsCategory(false);
            } else if (fOrI) {
                ShowSyncOutputsCategory(true);
                ShowCalibrationCategory(true);
            } else if (e.IsPhotometrySystem()) {
                ShowCalibrationCategory(true);
            }
            // One set of rows is filled, by the first test that fits. In a photometry system a
            // behavioural camera fills the camera rows and a photometry camera the LED rows; a
            // camera that is neither known nor the virtual one fills none.
            if (e.IsOrbinLinked())
                UpdateCameraValues();
            else if (e.IsPhotometrySystem()) {
                if (facts.behavioural && facts.knownCamera)
                    UpdateCameraValues();
                else if (facts.photometry && (facts.knownCamera || facts.virtualGrasshopper3))
                    UpdatePhotometryDeviceValues();
            } else if (e.TakesBehaviourCameras() && facts.knownCamera) {
                // The 3D and recording-system editions show their own cameras' rows (see
                // HasCameraItems).
                UpdateCameraValues();
            }
            break;
        case kSourceTypeFile:
            if (cameraItems)
                ShowCameraItems(false);
            ShowFileItems(true);
            ShowDvrItems(true);
            if (recordingSystem || fOrI || e.IsPhotometrySystem())
                ShowCalibrationCategory(true);
            // Must follow ShowFileItems, which disables the close button in the overlay-store
            // editions; UpdateFileItems enables it again if a file is loaded.
            UpdateFileItems();
            break;
        // Any other source type is treated much like an empty slot: its groups are hidden, though
        // the values below are still read.
        default:
            if (cameraItems)
                ShowCameraItems(false);
            ShowFileItems(false);
            ShowDvrItems(false);
            ShowSyncOutputsCategory(false);
            if (recordingSystem || fOrI || e.IsPhotometrySystem())
                ShowCalibrationCategory(false);
            if (fOrI)
                ShowSyncOutputsCategory(false);
            break;
        }
        // Runs after the groups have been shown or hidden, because it sets the visibility of
        // single rows inside them, such as the coordinate file type.
        UpdateDvrItems();
        if (facts.behavioural && e.IsPhotometrySystem())
            UpdateSyncItems();
        // Besides filling rows, this runs the calibration change handlers, which is one reason the
        // refresh guard must still be up here.
        if (recordingSystem || fOrI || e.IsPhotometrySystem())
            UpdateCalibrationItems();
    }

    CTrackModeController* mode = GetTrackModeController();
    // Without a track mode controller the settings do not count as locked.
    const bool locked = mode && mode->AreSourceSettingsLocked(slot);
    // A recording that holds the source (its own; in the shared-overlay editions any) keeps
    // its rows read-only, as the frame's run lock made them.
    const bool held = IsSourceHeldByRecording(slot);
    if (locked || held)
        LockItems();
    else
        Redraw();

    if (IsOverlayStoreEdition(e)) {
        // The refresh guard ends here, so locking and unlocking below run without it.
        guard.reset();
        // Example: locked by the run state but not held, the rows were locked above and both tests
        // here fail, so they stay locked. Neither locked nor held, they are unlocked if the
        // current experiment has recorded sessions.
        if (held)
            LockItems();
        else if (!locked && MainExperimentList().CurrentExperimentHasRecordedSessions())
            // Rows that the run state locked above stay locked.
            UnlockItems();
    }
}

void CPropWndRec::ResetSourceState()
{
    const CVantorEdition& e = Edition();
    // The guard is up while the output is changed, as it is during a refresh. Editions with flag B
    // keep their DVT output as it was, and a slot without a processor needs no reset.
    PaneRefreshGuard guard;
    if (!e.HasEditionFlagB())
        if (QVX_SourceProcessor* p = Processor())
            p->SetDvtOutput(false);
}

// ---- show and hide ---------------------------------------------------------------------------------------

void CPropWndRec::ShowCameraItems(bool show)
{
    for (UINT id : {kCameraCategory, kGain, kBrightness, kShutter})
        SetHidden(id, !show);
    const int slot = GetSlot();
    // The slot is checked against the list size before it is used as an index. For other camera
    // models the white balance rows are not touched here, whether showing or hiding.
    if (slot >= 0 && slot < kCameraListSize && TheCameraList.IsFireflyMV03MTC(slot)) {
        SetHidden(kWhiteBalanceRed, !show);
        SetHidden(kWhiteBalanceBlue, !show);
    }
    // Only the LED rows that do not depend on the mode are handled here.
    // UpdatePhotometryDeviceValues chooses between the start/stop row and the two time rows.
    if (IsPhotometrySource(slot))
        for (UINT id : {kLedCurrent, kLedSchedule, kDeviceShutter})
            SetHidden(id, !show);
}

void CPropWndRec::ShowFileItems(bool show)
{
    const CVantorEdition& e = Edition();
    QVX_SourceProcessor* p = Processor();
    if (ui::CPropertyGridItem* c = Item(kFileCategory)) {
        c->SetHidden(!show);
        c->Expand();
    }
    SetHidden(kFileName, !show);
    // Contrast and brightness are changed only when a file is loaded. With an empty path they keep
    // their state, even when the category is being shown.
    if (p && !p->GetVideoFilePath().empty()) {
        SetHidden(kFileContrast, !show);
        SetHidden(kFileBrightness, !show);
    }
    // The close button starts out disabled here and is enabled by UpdateFileItems once it has
    // found a path.
    if (IsOverlayStoreEdition(e))
        if (auto* name = As<CQVXCustom3ButtonBoxItem>(Item(kFileName)))
            name->EnableButton(2, false);
    if (IsPhotometrySource(GetSlot())) {
        // The LED rows of a recorded file are for viewing and analysis. The current is disabled
        // even then, since it reports a value and is not a setting; in other modes both rows are
        // hidden whatever `show` says.
        if (MainExperimentList().IsViewingOrAnalyzing()) {
            SetHidden(kFileLedCurrent, !show);
            SetHidden(kFileLedSchedule, !show);
            SetItemEnabled(kFileLedCurrent, false);
        } else {
            SetHidden(kFileLedCurrent, true);
            SetHidden(kFileLedSchedule, true);
        }
    }
}

void CPropWndRec::ShowDvrItems(bool show)
{
    SetHidden(Edition().IsTriggerBoxPhotometry() ? kTimecodeGroup : kDvrCategory, !show);
}

void CPropWndRec::ShowCalibrationCategory(bool show) { SetHidden(kCalibCategory, !show); }

void CPropWndRec::ShowSyncOutputsCategory(bool show) { SetHidden(kSyncCategory, !show); }

// ---- values -----------------------------------------------------------------------------------------------

void CPropWndRec::UpdateFileItems()
{
    OwnRefresh own(m_refreshing);
    QVX_SourceProcessor* p = Processor();
    // Without a processor the path is empty, so the name is cleared and the close button disabled
    // before the function returns. A slot that has lost its file therefore does not go on showing
    // the old name.
    const std::string path = p ? p->GetVideoFilePath() : std::string();
    if (auto* name = As<CQVXCustom3ButtonBoxItem>(Item(kFileName))) {
        name->SetValue(path);
        name->EnableButton(2, !path.empty());
    }
    if (!p)
        return;
    if (IsBehavioralSource(GetSlot())) {
        if (auto* contrast = As<CQVXCustomSliderItem>(Item(kFileContrast)))
            contrast->SetValue(p->GetContrast());
        if (auto* brightness = As<CQVXCustomSliderItem>(Item(kFileBrightness)))
            brightness->SetValue(p->GetBrightness());
    }
    if (IsPhotometrySource(GetSlot()))
        UpdatePhotometryFileValues();
}

void CPropWndRec::UpdateCameraValues()
{
    QVX_Camera* cam = Camera();
    // Needs both a source and its camera; otherwise the rows keep their last values.
    if (!Source() || !cam)
        return;
    OwnRefresh own(m_refreshing);
    if (ui::CPropertyGridItem* c = Item(kCameraCategory)) {
        char sn[64];
        std::snprintf(sn, sizeof sn, "%s%d%s", " (SN ", static_cast<int>(cam->GetSerialNumber()), ")");
        c->SetCaption(cam->GetModelName() + sn);
    }
    char text[160];
    if (auto* gain = As<CQVXCustomSliderItem>(Item(kGain))) {
        // The limits are cut to whole numbers to match the whole-number gain, so a range of 0.5 to
        // 24.9 is shown as 0 to 24. They are set before the value, so the slider has this camera's
        // range when the value arrives.
        const int lo = static_cast<int>(cam->GetGainMin()), hi = static_cast<int>(cam->GetGainMax());
        gain->SetRange(lo, hi);
        gain->SetFloatRange(static_cast<float>(lo), static_cast<float>(hi));
        gain->SetValue(std::trunc(cam->GetGain()));
        std::snprintf(text, sizeof text, "Adjusts camera gain from %d up to %d.", lo, hi);
        gain->SetDescription(text);
    }
    const bool autoBrightness = cam->GetBrightnessAuto();
    if (auto* ab = As<CQVXCustomCheckBoxItem>(Item(kAutoBrightness)))
        ab->SetCheck(autoBrightness);
    // Applies the same rule as the automatic brightness handler, this time from the camera's
    // state, so the row is right after a refresh too.
    SetHidden(kBrightness, autoBrightness);
    if (auto* b = As<CQVXCustomSliderItem>(Item(kBrightness))) {
        const int lo = cam->GetBrightnessMin(), hi = cam->GetBrightnessMax();
        b->SetRange(lo, hi);
        b->SetFloatRange(static_cast<float>(lo), static_cast<float>(hi));
        b->SetValue(static_cast<float>(cam->GetBrightness()));
        std::snprintf(text, sizeof text, "Adjusts camera brightness from %d up to %d.", lo, hi);
        b->SetDescription(text);
    }
    const int slot = GetSlot();
    if (TheCameraList.IsFireflyMV03MTC(slot)) {
        const int lo = cam->GetWhiteBalanceMin(), hi = cam->GetWhiteBalanceMax();
        // Both rows share one pair of limits. The text beside each id is used as a format string,
        // so it must keep exactly two %d fields, for the lower and upper limit.
        const std::pair<UINT, const char*> rows[2] = {
            {kWhiteBalanceRed, "Adjusts camera white balance red value from %d up to %d."},
            {kWhiteBalanceBlue, "Adjusts camera white balance blue value from %d up to %d."}};
        for (const auto& [id, format] : rows) {
            if (auto* wb = As<CQVXCustomSliderItem>(Item(id))) {
                wb->SetRange(lo, hi);
                wb->SetFloatRange(static_cast<float>(lo), static_cast<float>(hi));
                wb->SetValue(static_cast<float>(id == kWhiteBalanceRed ? cam->GetWhiteBalanceRed()
                                                                        : cam->GetWhiteBalanceBlue()));
                std::snprintf(text, sizeof text, format, lo, hi);
                wb->SetDescription(text);
            }
        }
    } else if (TheCameraList.IsFireflyMV03MTM(slot)) {
        // This model has its white balance rows hidden; models that match neither test keep the
        // rows as they are.
        SetHidden(kWhiteBalanceRed, true);
        SetHidden(kWhiteBalanceBlue, true);
    }
    UpdateShutterRange();
}

void CPropWndRec::UpdateShutterRange()
{
    QVX_Camera* cam = Camera();
    auto* shutter = As<CQVXCustomShutterSliderItem>(Item(kShutter));
    if (!cam || !shutter)
        return;
    OwnRefresh own(m_refreshing);
    const float max = cam->GetMaxShutter();
    shutter->SetMaxShutter(max);
    char text[160];
    std::snprintf(text, sizeof text, "Adjusts camera shutter speed from %.3f up to %.0f milliseconds.",
                  static_cast<double>(cam->GetShutterMin()), static_cast<double>(max));
    shutter->SetDescription(text);
    // This writes to the camera, not just to the row: an exposure above the present maximum is
    // lowered to it. With a maximum of 33 ms and a shutter of 40 ms the camera is set to 33 ms.
    if (max < cam->GetShutter())
        cam->SetShutter(max);
    // Read back from the camera after the possible correction, so the slider shows the exposure in
    // force.
    shutter->SetValue(cam->GetShutter());
    Redraw();
}

void CPropWndRec::UpdatePhotometryDeviceValues()
{
    const int channel = LedChannel();
    QVX_SourceProcessor* p = Processor();
    // Without an LED channel or a processor the rows are left alone.
    if (channel < 0 || !p)
        return;
    OwnRefresh own(m_refreshing);
    QVX_TrigBox* box = TrigBox();
    // The row shows 0.0 when there is no box or when its table has no entry for the channel. The
    // table's lock is held just for the lookup and released before the rows are written.
    double current = 0.0;
    if (box) {
        // The box's worker rewrites the LED table when it configures the box.
        QVX_TrigBoxLock held(*box);
        if (channel < box->m_boxInfo.GetCount())
            current = box->m_boxInfo.At(channel).first;
    }
    SetItemValue(kLedCurrent, FormatNumber("%.1f", current));
    // If no exposing camera is found, the exposure row keeps its previous text.
    if (QVX_Camera* cam = ExposingCamera())
        SetItemValue(kDeviceShutter, FormatNumber("%.1f", cam->GetShutter()));
    const bool manual = p->IsManualLedMode();
    // Choice 1 is manual and 2 is scheduled. Manual mode shows the start/stop row and scheduled
    // mode the two times, so the two sets do not appear together.
    SetEnumValue(kLedSchedule, manual ? 1 : 2);
    SetHidden(kLedStartStop, !manual);
    SetHidden(kLedTimeOn, manual);
    SetHidden(kLedTimeOff, manual);
    // The times are filled in even while hidden, so they are already right when the rows are
    // shown.
    SetItemValue(kLedTimeOn, FormatNumber("%.1f", p->GetLedTimeOn()));
    SetItemValue(kLedTimeOff, FormatNumber("%.1f", p->GetLedTimeOff()));
    UpdateLedStartStopItem();
}

void CPropWndRec::UpdatePhotometryFileValues()
{
    const int channel = LedChannel();
    QVX_SourceProcessor* p = Processor();
    if (channel < 0 || !p)
        return;
    QVX_TrigBox* box = TrigBox();
    // A file need not have a box behind it, so the channel's default current is the starting
    // value. It is replaced only if the box is open and its table has an entry for the channel.
    double current = DefaultFileCurrent(channel);
    if (box && box->IsOpen()) {
        QVX_TrigBoxLock held(*box);
        if (channel < box->m_boxInfo.GetCount())
            current = box->m_boxInfo.At(channel).first;
    }
    SetItemValue(kFileLedCurrent, FormatNumber("%.1f", current));
    // The file rows report the mode as text and not as a choice. UpdateFileItems, which calls
    // this, already holds the refresh counter.
    if (p->IsManualLedMode()) {
        SetItemValue(kFileLedSchedule, "Manual");
        SetHidden(kFileLedTimeOn, true);
        SetHidden(kFileLedTimeOff, true);
    } else {
        SetItemValue(kFileLedSchedule, "Scheduled during Recording");
        SetHidden(kFileLedTimeOn, false);
        SetItemValue(kFileLedTimeOn, FormatNumber("%.1f", p->GetLedTimeOn()));
        SetHidden(kFileLedTimeOff, false);
        SetItemValue(kFileLedTimeOff, FormatNumber("%.1f", p->GetLedTimeOff()));
    }
}

void CPropWndRec::UpdateDvrItems()
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    OwnRefresh own(m_refreshing);
    const CVantorEdition& e = Edition();
    const bool wavelength = IsWavelengthEdition(e);
    // The editions have different recording rows: the AVI and DVT check boxes belong to those that
    // are neither this group nor wavelength editions, and the coordinate file rows belong to this
    // group.
    const bool kOrI = e.IsTriggerBoxPhotometry() || e.HasEditionFlagIOnly();
    const bool aviOn = p->IsAviOutputOn();
    if (!kOrI && !wavelength) {
        SetCheck(kAviFile, aviOn);
        SetHidden(kFileNameGroup, !aviOn);
        SetCheck(kDvtFile, p->IsDvtOutputOn());
    }
    if (kOrI) {
        const bool coords = p->IsCoordinateFileForAnalysis();
        SetCheck(kTrackingCoords, coords);
        if (ui::CPropertyGridItem* type = Item(kCoordFileType)) {
            // Kind 0 is choice 1 (PVT) and any other kind is choice 2 (DVT), the reverse of the
            // mapping in OnCoordinateFileTypeChanged. The description repeats the texts of
            // CoordKindDescription, so a change of wording must be made in both places.
            const bool pvt = p->GetCoordinateFileKind() == 0;
            SetEnumValue(kCoordFileType, pvt ? 1 : 2);
            type->SetDescription(pvt ? "If selected a PVT file containing pixel values of tracking coordinates in "
                                       "text format will be saved while recording."
                                     : "If selected a DVT file containing normalized values of tracking coordinates "
                                       "in text format will be saved while recording.");
            type->SetHidden(!coords);
        }
    }
    // Below 640 pixels the choice of overlay location is withdrawn: a 639-pixel frame hides the
    // location rows and a 640-pixel frame shows them. The stored location is not changed.
    const bool narrow = p->GetFrameWidth() < 640;
    if (auto* tc = As<CQVXCustomColorCheckBoxItem>(Item(kTimecodeInVideo))) {
        tc->SetCheck(p->IsTimecodeVisible());
        SetColor(tc, p->GetTimecodeColor());
    }
    SetEnumValue(kTimecodeLocation, p->GetTimecodeLocation());
    SetHidden(kTimecodeLocation, narrow);
    SetEnumValue(kTimecodeFormat, p->GetTimecodeFormat());
    SetCheck(kFrameNumber, p->IsFrameNumberVisible());
    if (!IsOverlayStoreEdition(e)) {
        // In these editions the timecode format row is shown only while AVI output is on; in the
        // overlay-store editions its visibility is not touched here.
        SetHidden(kTimecodeFormat, !aviOn);
        if (auto* fn = As<CQVXCustomColorCheckBoxItem>(Item(kFileNameInVideo))) {
            fn->SetCheck(p->IsFilenameVisible());
            SetColor(fn, p->GetFilenameColor());
        }
        SetEnumValue(kFileNameLocation, p->GetFilenameLocation());
        SetHidden(kFileNameLocation, narrow);
    }
    if (kOrI || wavelength) {
        if (auto* nth = As<CQVXCustomColorCheckBoxItem>(Item(kNthFrameInVideo))) {
            nth->SetCheck(p->IsNthFrameMarkVisible());
            SetColor(nth, p->GetNthFrameColor());
        }
        SetEnumValue(kNthFrameLocation, p->GetNthFrameLocation());
    }
}

void CPropWndRec::UpdateSyncItems()
{
    OwnRefresh own(m_refreshing);
    QVX_SourceProcessor* p = Processor();
    if (p) {
        // The sync outputs can be edited for a live camera only; for a file the rows still show
        // their values but are read-only.
        const bool camera = p->GetSourceType() == kSourceTypeCamera;
        for (UINT id : {kPulseEveryNth, kNthFrameInVideo, kNthFrameLocation})
            SetItemReadOnly(id, !camera);
    } else {
        SetHidden(kSyncCategory, true);
        SetHidden(kPulseEveryNth, true);
        SetItemReadOnly(kNthFrameInVideo, true);
        SetItemReadOnly(kNthFrameLocation, true);
        return;
    }
    const int interval = p->GetSyncPulseInterval();
    if (auto* slider = As<CQVXCustomSliderItem>(Item(kPulseEveryNth))) {
        slider->SetValue(static_cast<float>(interval));
        // The position is worked out from the value just set, so this must come after SetValue.
        slider->SetSliderPos(slider->PositionFromValue());
    }
    const CVantorEdition& e = Edition();
    // In these editions a refresh also sends the interval to the box, so the box is brought in
    // line with the source without the user changing the row.
    if (e.IsTriggerBoxPhotometry() || e.HasEditionFlagIOnly())
        SendSyncPulseInterval(interval);
}

void CPropWndRec::SendSyncPulseInterval(int interval)
{
    QVX_TrigBox* box = TrigBox();
    QVX_SourceProcessor* p = Processor();
    // Nothing is sent, and nothing is kept for later, when the box is missing or closed.
    if (!box || !box->IsOpen() || !p)
        return;
    // `interval` decides whether the output is switched on or off, while the number sent is the
    // processor's own. With 10 and 10 the box gets On with 10; with 0 and 0 it gets Off with 0;
    // with 10 and a stored -1 nothing is sent.
    const int own = p->GetSyncPulseInterval();
    if (interval > 0 && own < 0)
        return;
    // The box keeps one argument for both requests: the pulse interval of this source.
    box->RequestMultiplier(interval <= 0 ? QVX_TrigBox::ReqMultiplierOff : QVX_TrigBox::ReqMultiplierOn, own);
}

void CPropWndRec::UpdateCalibrationItems()
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    OwnRefresh own(m_refreshing);
    // The values are read together under the lock; the handlers below take each processor's
    // lock themselves (the units handler reaches every behavioural source), so that no two
    // processor locks are ever held at once.
    SessionScaleCalibration cal;
    bool used = false;
    int units = 0, type = 0;
    COLORREF colour = 0;
    {
        QVX_ProcessorLock lock(*p);
        cal = p->GetScaleCalibration();
        used = p->IsScaleCalibrationUsed();
        units = p->GetCalibrationUnits();
        type = p->GetCalibrationType();
        colour = p->GetCalibrationBarColor();
    }
    if (ui::CPropertyGridItem* use = Item(kUseCalibration)) {
        // The refresh counter is up, so setting the row does not reach the dispatcher. The handler
        // is called directly to bring the dependent rows in line; units and type below follow the
        // same pattern.
        SetCheck(kUseCalibration, used);
        OnUseCalibrationChanged(use);
    }
    if (ui::CPropertyGridItem* unitsItem = Item(kCalibUnits)) {
        // Stored 0 is choice 1 and any other value is choice 2, for the units here and the type
        // below.
        SetEnumValue(kCalibUnits, units == 0 ? 1 : 2);
        OnCalibrationUnitsChanged(unitsItem);
    }
    if (ui::CPropertyGridItem* typeItem = Item(kCalibType)) {
        SetEnumValue(kCalibType, type == 0 ? 1 : 2);
        OnCalibrationTypeChanged(typeItem);
    }
    if (auto* c = As<CQVXCustomColorCheckBoxItem>(Item(kCalibColor))) {
        c->SetColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
        Redraw();
    }
    // The pixel lengths come from the copy taken under the lock above, and are written last, after
    // the handlers have run.
    SetItemValue(kOneBarPixels, FormatInt("%d", BarPixelLength(cal.oneBarEnds)));
    SetItemValue(kHorizontalPixels, FormatInt("%d", BarPixelLength(cal.horizBarEnds)));
    SetItemValue(kVerticalPixels, FormatInt("%d", BarPixelLength(cal.vertBarEnds)));
}

namespace {

// The scale in real units per pixel along the two axes, in whichever unit the calibration is
// stored.
struct Factors {
    double x = 0.0, y = 0.0;
};

Factors FactorsOf(const SessionScaleCalibration& c)
{
    // Type 0 has a single bar, whose scale holds for both directions: a result of 0.05 gives
    // {0.05, 0.05}. Other types take x from the horizontal bar and y from the vertical one.
    if (c.type == 0) {
        const double k = BarUnitsPerPixel(c.oneBarEnds, c.oneBarLength);
        return {k, k};
    }
    return {BarUnitsPerPixel(c.horizBarEnds, c.horizBarLength), BarUnitsPerPixel(c.vertBarEnds, c.vertBarLength)};
}

} // namespace

void CPropWndRec::ShowCalibrationInCentimetres()
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    // Nothing is converted here: the stored lengths are labelled as centimetres as they are. The
    // calibration must therefore already be in that unit when this is called; the same holds for
    // the inch version below.
    const SessionScaleCalibration c = p->GetScaleCalibration();
    const Factors f = FactorsOf(c);
    // The rows of both calibration types are filled whatever the current type. The one-bar row and
    // the horizontal row both take the x factor.
    SetItemValue(kGlobalFactor, FormatNumber("%.5f cm/pixel", f.x));
    SetItemValue(kHorizontalFactor, FormatNumber("%.5f cm/pixel", f.x));
    SetItemValue(kVerticalFactor, FormatNumber("%.5f cm/pixel", f.y));
    const std::pair<UINT, double> lengths[3] = {
        {kOneBarActual, c.oneBarLength}, {kHorizontalActual, c.horizBarLength}, {kVerticalActual, c.vertBarLength}};
    for (const auto& [id, length] : lengths) {
        if (ui::CPropertyGridItem* item = Item(id)) {
            item->SetValue(FormatNumber("%.2f", length));
            item->SetCaption("Actual (cm)");
        }
    }
}

void CPropWndRec::ShowCalibrationInInches()
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    const SessionScaleCalibration c = p->GetScaleCalibration();
    const Factors f = FactorsOf(c);
    // Inch factors are shown with two decimals and centimetre factors above with five, so 0.123
    // reads as 0.12 here. Only the text is rounded.
    SetItemValue(kGlobalFactor, FormatNumber("%.2f in./pixel", f.x));
    SetItemValue(kHorizontalFactor, FormatNumber("%.2f in./pixel", f.x));
    SetItemValue(kVerticalFactor, FormatNumber("%.2f in./pixel", f.y));
    const std::pair<UINT, double> lengths[3] = {
        {kOneBarActual, c.oneBarLength}, {kHorizontalActual, c.horizBarLength}, {kVerticalActual, c.vertBarLength}};
    for (const auto& [id, length] : lengths) {
        if (ui::CPropertyGridItem* item = Item(id)) {
            item->SetValue(FormatNumber("%.2f", length));
            item->SetCaption("Actual (in.)");
        }
    }
}

void CPropWndRec::ShowCalibrationFactors()
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    const SessionScaleCalibration c = p->GetScaleCalibration();
    const Factors f = FactorsOf(c);
    // Units 1 are inches and any other value is shown as centimetres. Only the factor rows of the
    // current type are rewritten, and the actual lengths and their captions are left alone.
    const char* format = c.units == 1 ? "%.2f in./pixel" : "%.2f cm/pixel";
    SetItemValue(c.type == 0 ? kGlobalFactor : kHorizontalFactor, FormatNumber(format, f.x));
    if (c.type != 0)
        SetItemValue(kVerticalFactor, FormatNumber(format, f.y));
}

void CPropWndRec::RefreshAfterCalibrationChange(bool changed)
{
    const int slot = GetSlot();
    IPaneHost& host = PaneHost();
    host.RefreshSceneZoneItems(slot);
    host.UpdateTrackEventsSpeedUnits(slot);
    // The events' state restarts under a new calibration only: rewriting the rows with the
    // values in force (every pane refresh, the one at Stop among them) keeps the counts, times
    // and lengths the Event Statistics pane shows.
    if (QVX_SourceProcessor* p = Processor(); p && changed)
        p->ResetAllEventStates(false);
    // Comes last, so that after a reset the statistics show the restarted states and not the
    // earlier ones.
    host.RefreshEventStatistics(slot);
}
