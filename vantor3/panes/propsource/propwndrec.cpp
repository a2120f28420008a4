// The Source pane's pane and window, the window table, and the build of its grid: which
// categories a slot gets and every row with its id, caption, editor and description.
#include "vantor3/panes/propsource/propwndrec.h"

#include "platform/ui/winapp.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/panes/propbase/panekinds.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec_internal.h"
#include "vantor3/processing/sourceglobals.h"

#include <memory>

using namespace propsource;
using shell::CQVXCustom3ButtonBoxItem;
using shell::CQVXCustomCheckBoxItem;
using shell::CQVXCustomColorCheckBoxItem;
using shell::CQVXCustomEditFloatGridItem;
using shell::CQVXCustomEnumItem;
using shell::CQVXCustomShutterSliderItem;
using shell::CQVXCustomSliderItem;

namespace propsource {

const CVantorEdition& Edition() { return PaneEdition(); }

// Callers must check the result for null. A non-null box isn't necessarily open either, so code
// that needs a live device uses IsTrigBoxOpen, which tests both.
QVX_TrigBox* TrigBox() { return g_pTrigBox; }
bool IsTrigBoxOpen() { return g_pTrigBox && g_pTrigBox->IsOpen(); }

} // namespace propsource

namespace {

// Rows added to a parent, each with its id and description.
template <class T>
T* AddRow(ui::CPropertyGridItem* parent, std::unique_ptr<T> item, UINT id, const std::string& description)
{
    // The id and description are set while the item is still held here, so the row enters the grid
    // already identifiable. Ownership then moves to the parent, and the returned pointer only
    // refers to the row: callers may configure it further but must not delete it.
    item->SetID(id);
    item->SetDescription(description);
    return parent->AddChildItem(std::move(item));
}

// A display group: a plain row with no in-place editing.
ui::CPropertyGridItem* AddDisplay(ui::CPropertyGridItem* parent, const std::string& caption, UINT id,
                                  const std::string& description, bool expanded = false)
{
    auto item = std::make_unique<ui::CPropertyGridItem>(caption);
    item->SetFlags(0);
    ui::CPropertyGridItem* row = AddRow(parent, std::move(item), id, description);
    // Expansion is done on the row after it has been added to its parent, and before the caller
    // has attached any children to it.
    if (expanded)
        row->Expand();
    return row;
}

CQVXCustomCheckBoxItem* AddCheck(ui::CPropertyGridItem* parent, const std::string& caption, UINT id,
                                 const std::string& description, bool initial = false)
{
    auto item = std::make_unique<CQVXCustomCheckBoxItem>(caption);
    CQVXCustomCheckBoxItem* row = AddRow(parent, std::move(item), id, description);
    // The check is set only after AddRow, when the row already has its id and its place in the
    // grid. BuildGrid raises m_refreshing for the whole build, so these starting values are not
    // taken for user changes.
    if (initial)
        row->SetCheck(true); // during the build: the window does not act on the notification
    return row;
}

CQVXCustomColorCheckBoxItem* AddColorCheck(ui::CPropertyGridItem* parent, const std::string& caption, UINT id,
                                           const std::string& description, bool showCheck = true)
{
    auto item = std::make_unique<CQVXCustomColorCheckBoxItem>(caption);
    // With showCheck false the row carries only a colour or button part and no check box. The
    // calibration rows use it that way.
    item->ShowCheckBox(showCheck);
    return AddRow(parent, std::move(item), id, description);
}

CQVXCustomEnumItem* AddEnum(ui::CPropertyGridItem* parent, const std::string& caption, UINT id,
                            const std::string& description, std::initializer_list<std::pair<const char*, int>> choices)
{
    // Each choice pairs its text with an integer, and that integer identifies the selection, not
    // the list position. The choices must be in the constraint list before SetEnum(1) selects one,
    // so every list passed here has to contain an entry with data 1, which becomes the starting
    // value.
    auto item = std::make_unique<CQVXCustomEnumItem>(caption, 1);
    CQVXCustomEnumItem* row = AddRow(parent, std::move(item), id, description);
    for (const auto& [text, data] : choices)
        row->GetConstraints()->AddConstraint(text, data);
    row->SetEnum(1);
    return row;
}

// maxLength counts characters including the decimal point, so it has to match the maximum and the
// decimals. For example, 9999.9 with one decimal needs 6, and 1000.00 with two decimals needs 7.
CQVXCustomEditFloatGridItem* AddFloat(ui::CPropertyGridItem* parent, const std::string& caption, UINT id,
                                      const std::string& description, double minimum, double maximum, int maxLength,
                                      int decimals)
{
    auto item = std::make_unique<CQVXCustomEditFloatGridItem>(caption, minimum, maximum, maxLength, decimals);
    return AddRow(parent, std::move(item), id, description);
}

// low and high bound the value, while minPos and maxPos bound the slider's positions. Whole-number
// sliders pass the same range twice, such as 0 to 12 for the gain. The file brightness maps 0.1 to
// 5.0 onto positions 1 to 50, which is 49 steps of 0.1, and passes wholeNumbers as false.
CQVXCustomSliderItem* AddSlider(ui::CPropertyGridItem* parent, const std::string& caption, UINT id,
                                const std::string& description, float low, float high, int minPos, int maxPos,
                                int page, bool wholeNumbers)
{
    auto item = std::make_unique<CQVXCustomSliderItem>(caption, low, high, false);
    item->SetRange(minPos, maxPos);
    item->SetPageSize(page);
    item->SetOptionFlag(wholeNumbers);
    return AddRow(parent, std::move(item), id, description);
}

// The corners run clockwise from the upper left, numbered from 1. The filename, timecode and Nth
// frame location rows share this table, so changing a number here changes the meaning of all
// three.
const std::array<std::pair<const char*, int>, 4> kLocations{
    {{"Upper Left", 1}, {"Upper Right", 2}, {"Lower Right", 3}, {"Lower Left", 4}}};

CQVXCustomEnumItem* AddLocation(ui::CPropertyGridItem* parent, const std::string& caption, UINT id,
                                const std::string& description)
{
    // The entries are listed one by one because AddEnum takes an initializer list, which can't be
    // made from an array. A fifth location would have to be added here as well as in the table.
    return AddEnum(parent, caption, id, description,
                   {kLocations[0], kLocations[1], kLocations[2], kLocations[3]});
}

CQVXCustom3ButtonBoxItem* AddFileNameRow(ui::CPropertyGridItem* parent, const CVantorEdition& e)
{
    auto item = std::make_unique<CQVXCustom3ButtonBoxItem>("File Name");
    // Buttons are numbered from 1: button 1 opens a file and button 2 closes it. The handler of
    // this row has to tell them apart by these numbers.
    item->SetButtonCount(2);
    item->SetIconSize(15, 11);
    item->SetButtonIcon(1, 255);
    item->SetButtonText(1, "Open video file");
    item->SetButtonIcon(2, 286);
    item->SetButtonText(2, "Close video file");
    // The longer description explains how to leave the modes that view or analyse existing
    // sessions. It is chosen only for the photometry system or the edition flag tested here; the
    // other editions get the first sentence alone.
    const bool longText = e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
    const std::string description =
        longText ? "Open/close file for the current view. Switch from \"View Existing Sessions\" or \"Analyze Existing "
                   "Session Data\" to \"Add New Sessions\" to open new files."
                 : "Open/close file for the current view.";
    CQVXCustom3ButtonBoxItem* row = AddRow(parent, std::move(item), kFileName, description);
    row->Enable(true);
    return row;
}

} // namespace

int SourcePaneSlotOfId(int paneId) { return PaneSlotOf(PaneKind::Source, paneId); }

// The table is indexed by source slot, not by pane id. A caller that has only a pane id converts
// it with SourcePaneSlotOfId first.
CPropWndRec* GetSourcePaneWindow(int slot) { return PaneWndAt(PropWndRecTable, slot); }

bool IsSourcePaneOpen(int slot) { return IsPaneWndOpen(GetSourcePaneWindow(slot)); }

// ---- window ------------------------------------------------------------------------------------------

CPropWndRec::CPropWndRec()
{
    SetBuildOnCreate(true);
    SetInvalidateOnSize(true);
}

CPropWndRec::~CPropWndRec()
{
    // The window removes itself from the table, otherwise GetSourcePaneWindow would go on
    // returning a pointer to a destroyed object. The whole table is searched by address, so this
    // doesn't depend on the slot still being known at this point.
    for (auto& w : PropWndRecTable)
        if (w == this)
            w = nullptr;
}

// The source is looked up again on each call and never cached, so a source that is replaced or
// removed is noticed at once. The result is null when the slot has no source, and callers have to
// test for that.
QVX_Source* CPropWndRec::Source() const { return GetSource(GetSlot()); }

QVX_SourceProcessor* CPropWndRec::Processor() const
{
    QVX_Source* s = Source();
    return s ? s->GetProcessor() : nullptr;
}

QVX_Camera* CPropWndRec::Camera() const
{
    QVX_CameraHost* host = QVX_GetCameraHost();
    // The slot must have a source as well as a camera host. Without a source the result is null,
    // even if the host could supply a camera for that slot number.
    return host && Source() ? host->GetCamera(GetSlot()) : nullptr;
}

QVX_Camera* CPropWndRec::ExposingCamera() const
{
    QVX_Camera* cam = Camera();
    // An ordinary camera, or none at all, is returned as it is. A virtual one is replaced by the
    // camera in the slot of the 465 view, so exposure settings go to that camera. If there is no
    // such view (a negative index), the result is null and not the virtual camera.
    if (!cam || !cam->IsVirtualGrasshopper3())
        return cam;
    QVX_CameraHost* host = QVX_GetCameraHost();
    const int view = View465Index();
    return host && view >= 0 ? host->GetCamera(view) : nullptr;
}

propsource::SourceSlotFacts CPropWndRec::SlotFacts() const
{
    // Collects what PlanSourcePaneCategories needs to know about the slot, so that the choice of
    // categories works on plain values and not on live devices. A slot without a source reports
    // type -1.
    SourceSlotFacts f;
    const int slot = GetSlot();
    QVX_Source* s = Source();
    f.sourceExists = s != nullptr;
    f.behavioural = IsBehavioralSource(slot);
    f.photometry = IsPhotometrySource(slot);
    f.sourceType = s ? s->GetSourceType() : -1;
    // The camera list is indexed by slot, so the range is tested first. For a slot outside the
    // list both camera facts keep the initial values of the structure.
    if (slot >= 0 && slot < kCameraListSize) {
        f.knownCamera = TheCameraList.IsKnownModel(slot);
        f.virtualGrasshopper3 = TheCameraList.IsVirtualGrasshopper3(slot);
    }
    return f;
}

// A negative result means that the slot's view has no LED. The photometry categories test for this
// before they build anything.
int CPropWndRec::LedChannel() const { return LedChannelOfView(GetSlot()); }

std::string CPropWndRec::WavelengthText() const
{
    const int channel = LedChannel();
    if (channel < 0)
        return {};
    // The box is asked for its text whenever the object exists, even if it isn't open; the default
    // text is used only without a box. Channel 0 is blue, 1 is UV and any other non-negative
    // channel is lime.
    if (QVX_TrigBox* box = TrigBox()) {
        switch (channel) {
        case 0: return box->GetBlueWavelengthText();
        case 1: return box->GetUvWavelengthText();
        default: return box->GetLimeWavelengthText();
        }
    }
    return DefaultWavelengthText(channel);
}

double CPropWndRec::LedMaximum(bool deviceCategory) const
{
    const int channel = LedChannel();
    // The limit comes from the open box's LED table when the channel has an entry there. With a
    // table of two entries, channel 2 falls through to the default. The lock is released when this
    // block ends, so the defaults are read without it. deviceCategory chooses between the default
    // for the live device and the one for a recorded file.
    if (QVX_TrigBox* box = TrigBox(); box && box->IsOpen()) {
        QVX_TrigBoxLock held(*box);  // the box's worker rewrites the LED table
        if (channel >= 0 && channel < box->m_boxInfo.GetCount())
            return box->m_boxInfo.At(channel).second;
    }
    return deviceCategory ? DefaultDeviceMaxCurrent(channel) : DefaultFileMaxCurrent(channel);
}

ui::Prompts& CPropWndRec::PanePrompts()
{
    // Prompts set on this grid take precedence; the application's current ones serve as the
    // fallback, so the returned reference always refers to an existing object.
    ui::Prompts* own = GetGrid().GetPrompts();
    return own ? *own : ui::CurrentPrompts();
}

bool CPropWndRec::Photometry() const { return Edition().IsPhotometrySystem(); }

void CPropWndRec::Colour(ui::CPropertyGridItem* item) const
{
    // Recolours the item and, by recursion, everything below it. Only rows that exist at the time
    // of the call are reached, which is why the create functions do their colouring last. A row
    // added afterwards would keep the standard colours.
    item->SetValueTextColor(RGB(0, 0, 0));
    item->SetCaptionTextColor(RGB(0, 0, 0));
    item->SetValueBackColor(kPhotometryValueBack);
    item->SetCaptionBackColor(kPhotometryCaptionBack);
    for (int i = 0; i < item->GetChildCount(); ++i)
        Colour(item->GetChild(i));
}

// ---- build ---------------------------------------------------------------------------------------------

void CPropWndRec::BuildGrid()
{
    // This return comes before m_refreshing is raised, so the counter stays balanced. Any further
    // early exit has to be placed here too, or it must undo both the counter and the grid update.
    if (!GetGrid().IsCreated())
        return;
    ++m_refreshing;
    BeginGridUpdate();
    // The plan decides from the edition and the slot's facts which categories appear, and its
    // order is their order in the grid. Each create function adds one category, or none if the
    // slot has no LED channel and the category needs one.
    for (SourcePaneCategory c : PlanSourcePaneCategories(Edition(), SlotFacts())) {
        switch (c) {
        case SourcePaneCategory::Camera: CreateCameraCategory(); break;
        case SourcePaneCategory::PhotometryDevice: CreatePhotometryDeviceCategory(); break;
        case SourcePaneCategory::File: CreateFileCategory(); break;
        case SourcePaneCategory::PhotometryFile: CreatePhotometryFileCategory(); break;
        case SourcePaneCategory::RecorderDvr: CreateRecorderDvrCategory(); break;
        case SourcePaneCategory::PhotometryDvr: CreatePhotometryDvrCategory(); break;
        case SourcePaneCategory::Calibration: CreateCalibrationCategory(); break;
        case SourcePaneCategory::SyncOutputs: CreateSyncOutputsCategory(); break;
        }
    }
    // The update ends before the counter drops, so notifications raised while the grid finishes
    // its update still count as part of the refresh. The counter, unlike a flag, allows this build
    // to run inside another refresh.
    EndGridUpdate();
    --m_refreshing;
}

namespace {

ui::CPropertyGridItemCategory* AddCategory(ui::CPropertyGrid& grid, const std::string& caption, UINT id,
                                          const std::string& description, bool expanded)
{
    ui::CPropertyGridItemCategory* c = grid.AddCategory(caption);
    c->SetID(id);
    c->SetDescription(description);
    if (expanded)
        c->Expand();
    else
        c->Collapse();
    return c;
}

} // namespace

void CPropWndRec::CreateCameraCategory()
{
    ui::CPropertyGridItemCategory* c = AddCategory(GetGrid(), "Camera", kCameraCategory, "Camera settings", true);
    AddSlider(c, "Gain", kGain, "Adjusts camera gain from 0 up to 12.", 0, 12, 0, 12, 1, true);
    // The row is created hidden. It still exists in the grid under its id, so code can find it,
    // write its value or show it later.
    AddCheck(c, "Auto Brightness", kAutoBrightness,
             "If selected, brightness is automatically adjusted by the camera, and the manual brightness control is "
             "disabled.")
        ->SetHidden(true);
    AddSlider(c, "Brightness", kBrightness, "Adjusts camera brightness from 1 up to 255.", 0, 255, 0, 255, 5, true);
    AddSlider(c, "W.B.(Red)", kWhiteBalanceRed, "Adjusts camera white balance red value from 0 up to 1023.", 0, 1023,
              0, 1023, 10, true);
    AddSlider(c, "W.B. (Blue)", kWhiteBalanceBlue, "Adjusts camera white balance blue value from 0 up to 1023.", 0,
              1023, 0, 1023, 10, true);
    AddRow(c, std::make_unique<CQVXCustomShutterSliderItem>("Shutter (ms)", 1), kShutter,
           "Adjusts camera shutter speed (milliseconds).");
    // In the photometry system the category's rows get the photometry colours. The loop starts at
    // the children, so the category's own header row is left alone.
    if (Photometry())
        for (int i = 0; i < c->GetChildCount(); ++i)
            Colour(c->GetChild(i));
}

void CPropWndRec::CreatePhotometryDeviceCategory()
{
    const int channel = LedChannel();
    // Without an LED channel there is no wavelength to name and no current limit, so no category
    // is added at all.
    if (channel < 0)
        return;
    const std::string wl = WavelengthText();
    // The wavelength text is built into the captions: a text of 465 gives a row named "Value for
    // 465nm LED, mA". The category has the same id as the Camera category, so code that looks it
    // up by id works with either, but a slot must not get both.
    ui::CPropertyGridItemCategory* c = AddCategory(GetGrid(), "Norvek " + wl + "nm Device", kCameraCategory,
                                                   "Setting properties for Norvek " + wl + "nm device", true);
    const double max = LedMaximum(true);
    // The description names the same limit that the editor enforces. With the box closed,
    // LedMaximum has already returned the default device current, and the text is built from that
    // same default.
    const std::string description = IsTrigBoxOpen()
                                        ? LedCurrentDescription(wl, max)
                                        : LedCurrentDescription(DefaultWavelengthText(channel), DefaultDeviceMaxCurrent(channel));
    AddFloat(c, "Value for " + wl + "nm LED, mA", kLedCurrent, description, 0.0, max, 5, 1);
    AddDisplay(c, "Shutter (ms)", kDeviceShutter, "Shutter speed(milliseconds).");
    CQVXCustomEnumItem* schedule = AddEnum(c, wl + "nm LED Schedule", kLedSchedule, "Schedule for " + wl + "nm LED",
                                           {{"Manual", 1}, {"Scheduled during Recording", 2}});
    // The schedule row is both a choice and a parent: the Start/Stop button and the two time rows
    // are its children, so it is expanded to keep them in view.
    schedule->Expand();
    auto startStop = std::make_unique<CQVXCustom3ButtonBoxItem>("Start/Stop");
    startStop->SetButtonCount(1);
    startStop->SetIconSize(27, 17);
    startStop->SetButtonText(1, "Start");
    CQVXCustom3ButtonBoxItem* row = AddRow(schedule, std::move(startStop), kLedStartStop, "Start or stop manually.");
    row->EnableButton(1, true);
    AddFloat(schedule, "LED Time ON (s)", kLedTimeOn, "Time period while LED is ON (range 0.1 - 9999.9 s).", 0.1,
             9999.9, 6, 1);
    AddFloat(schedule, "LED Time OFF (s)", kLedTimeOff, "Time period while LED is OFF (range 0.1 - 9999.9 s).", 0.1,
             9999.9, 6, 1);
    if (Photometry())
        for (int i = 0; i < c->GetChildCount(); ++i)
            Colour(c->GetChild(i));
}

void CPropWndRec::CreateFileCategory()
{
    const CVantorEdition& e = Edition();
    const bool wavelength = IsWavelengthEdition(e);
    ui::CPropertyGridItemCategory* c =
        wavelength ? AddCategory(GetGrid(), "Bhavioral File", kFileCategory,
                                 "Settings for video file recorded from Norvek Behavioral video source", false)
                   : AddCategory(GetGrid(), "File", kFileCategory, "File settings", false);
    AddFileNameRow(c, e);
    // Brightness and contrast are built but hidden, so their ids stay valid for code that writes
    // to them.
    AddSlider(c, "Brightness", kFileBrightness, "Adjusts brightness of the frames in file.", 0.1f, 5.0f, 1, 50, 1, false)
        ->SetHidden(true);
    AddSlider(c, "Contrast", kFileContrast, "Adjusts contrast of the frames in file.", 0.1f, 5.0f, 1, 50, 1, false)
        ->SetHidden(true);
    if (Photometry())
        for (int i = 0; i < c->GetChildCount(); ++i)
            Colour(c->GetChild(i));
}

void CPropWndRec::CreatePhotometryFileCategory()
{
    const int channel = LedChannel();
    if (channel < 0)
        return;
    const std::string wl = WavelengthText();
    ui::CPropertyGridItemCategory* c = AddCategory(GetGrid(), "Norvek " + wl + "nm File", kFileCategory,
                                                   "Settings for video file recorded from Norvek " + wl + "nm device", false);
    AddFileNameRow(c, Edition());
    // Passing false selects the default limit for recorded files when the box can't supply one;
    // the device category passes true. The two defaults come from separate functions and need not
    // be equal.
    const double max = LedMaximum(false);
    const std::string description = IsTrigBoxOpen()
                                        ? LedCurrentDescription(wl, max)
                                        : LedCurrentDescription(DefaultWavelengthText(channel), DefaultFileMaxCurrent(channel));
    AddFloat(c, "Value for " + wl + "nm LED, mA", kFileLedCurrent, description, 0.0, max, 5, 1);
    // The schedule and its times are plain display rows here, because they belong to a recorded
    // file. In the device category the matching rows can be edited.
    ui::CPropertyGridItem* schedule = AddDisplay(c, wl + "nm LED Schedule", kFileLedSchedule, "Schedule for " + wl + "nm LED");
    AddDisplay(schedule, "Time ON", kFileLedTimeOn, "LED time on.");
    AddDisplay(schedule, "Time OFF", kFileLedTimeOff, "LED time off.");
    if (Photometry())
        for (int i = 0; i < c->GetChildCount(); ++i)
            Colour(c->GetChild(i));
}

namespace {

void AddTimecodeRows(ui::CPropertyGridItem* parent)
{
    // Both DVR categories call this function, so a row added here appears in the recorder's pane
    // and in the photometry pane under the same ids.
    ui::CPropertyGridItem* timecode = AddDisplay(parent, "Timecode", kTimecodeGroup, "Timecode string.", true);
    AddColorCheck(timecode, "In Video", kTimecodeInVideo,
                  "If selected, elapsed time - since the last recording started - is displayed in a corner of the "
                  "video using the color selected.");
    // Several rows in this grid are captioned "Location", so only the id tells them apart. Never
    // look up a row by its caption.
    AddLocation(timecode, "Location", kTimecodeLocation, "Choose a location for the timecode display within the video window.");
    AddEnum(timecode, "Format", kTimecodeFormat, "Choose timecode display format.",
            {{"SSSSS.SSSSSS", 1}, {"HH:MM:SS.SSS", 2}});
    AddCheck(timecode, "Frame Number", kFrameNumber,
             "If selected, current frame number is displayed together with the timecode.");
}

} // namespace

void CPropWndRec::CreateRecorderDvrCategory()
{
    ui::CPropertyGridItemCategory* c = AddCategory(GetGrid(), "DVR", kDvrCategory, "Digital video recording settings", true);
    ui::CPropertyGridItem* output = AddDisplay(c, "Output", kDvrOutput, "DVR output", true);
    // AVI output starts checked and DVT output unchecked. These are only the states of a fresh
    // build; FillClient calls UpdateItems afterwards when the slot has a source.
    AddCheck(output, "AVI File", kAviFile, "If selected an AVI file containing video data will be recorded.", true);
    AddCheck(output, "DVT File", kDvtFile, "If selected a DVT file containing tracking data will be recorded.");
    ui::CPropertyGridItem* name = AddDisplay(c, "File Name", kFileNameGroup, "File name string.", true);
    name->SetHidden(false);
    AddColorCheck(name, "In Video", kFileNameInVideo,
                  "If selected, AVI file name is displayed in a corner of the video using the color selected.");
    AddLocation(name, "Location", kFileNameLocation, "Choose a location for the filename display within the video window.");
    AddTimecodeRows(c);
    // This row is checked and hidden at the same time, so its initial state is on although the
    // user can't see it.
    AddCheck(c, "Results in Image", kResultsInImage,
             "If selected tracking results will be drawn in the each frame of recorded AVI file.", true)
        ->SetHidden(true);
}

void CPropWndRec::CreatePhotometryDvrCategory()
{
    ui::CPropertyGridItemCategory* c = AddCategory(GetGrid(), "DVR", kDvrCategory, "Digital video recording settings", true);
    // Only the behavioural source gets the output rows for tracking coordinates. The other
    // photometry slots have just the timecode rows, so code that looks up kTrackingCoords or
    // kCoordFileType has to expect that they are absent.
    if (IsBehavioralSource(GetSlot())) {
        ui::CPropertyGridItem* output = AddDisplay(c, "Output", kDvrOutput, "DVR output", true);
        AddCheck(output, "Tracking Coords", kTrackingCoords,
                 "If selected a PVT (pixel values) or DVT (nornalized pixel values) files containing tracking data in "
                 "text format will be saved while recording.");
        AddEnum(output, "File Type", kCoordFileType,
                "If selected a PVT file containing pixel values of tracking coordinates in text format will be saved "
                "while recording.",
                {{"PVT File", 1}, {"DVT File", 2}});
    }
    AddTimecodeRows(c);
    // There is no Photometry() test here, unlike in the other categories: this category is
    // coloured whenever it is built.
    for (int i = 0; i < c->GetChildCount(); ++i)
        Colour(c->GetChild(i));
}

void CPropWndRec::CreateCalibrationCategory()
{
    ui::CPropertyGridItemCategory* c = AddCategory(GetGrid(), "Calibration", kCalibCategory, "Calibration settings", true);
    AddCheck(c, "Use Calibration", kUseCalibration, "If selected current calibration factors will be used.");
    AddEnum(c, "Units", kCalibUnits, "Choose calibration units (centimeters or inches).", {{"cm", 1}, {"in.", 2}});
    AddEnum(c, "Type", kCalibType, "Choose calibration type (number of calibration bars).", {{"One-Bar", 1}, {"Two-Bar", 2}});
    AddColorCheck(c, "Color", kCalibColor, "Color for the reference bar(s).", false);

    // The three calibration groups have the same shape and differ only in ids and texts. The
    // entries below are matched to these members by position, and neighbouring members have the
    // same type, so swapping two ids or two texts would compile without complaint and mislabel the
    // rows.
    struct Group {
        UINT factor, reference, pixels, actual;
        const char *factorCaption, *factorText, *referenceText, *pixelsText, *actualText;
    };
    const Group groups[3] = {
        {kGlobalFactor, kOneBarReference, kOneBarPixels, kOneBarActual, "Global Factor", "Factor of global calibration.",
         "Size of the reference bar.",
         "Size of the reference bar in pixels. Use right mouse click to exit adjustment mode.",
         "Adjusts actual size of the reference bar in selected units (centimeters or inches)."},
        {kHorizontalFactor, kHorizontalReference, kHorizontalPixels, kHorizontalActual, "Horizontal Factor",
         "Horizontal calibration value.", "Size of the horizontal reference bar.",
         "Size of the horizontal reference bar in pixels. Use right mouse click to exit adjustment mode.",
         "Adjusts actual length of the horizontal reference bar in selected units (centimeters or inches)."},
        {kVerticalFactor, kVerticalReference, kVerticalPixels, kVerticalActual, "Vertical Factor",
         "Vertical calibration value.", "Size of the vertical reference bar.",
         "Size of the vertical reference bar in pixels. Use right mouse click to exit adjustment mode.",
         "Adjusts actual length of the vertical reference bar in selected units (centimeters or inches)."},
    };
    for (const Group& g : groups) {
        // Each pass builds one nested group: the factor holds the reference size, which holds the
        // size in pixels and the actual size. All three groups are created whatever calibration
        // type is selected.
        ui::CPropertyGridItem* factor = AddDisplay(c, g.factorCaption, g.factor, g.factorText, true);
        ui::CPropertyGridItem* reference = AddDisplay(factor, "Reference Size", g.reference, g.referenceText, true);
        CQVXCustomColorCheckBoxItem* pixels = AddColorCheck(reference, "Video (pixel)", g.pixels, g.pixelsText, false);
        // The row has no check box and serves as a button that starts the adjustment, so it gets a
        // text and a fixed colour. SetColor takes red, green and blue separately, hence the split
        // of the packed colour.
        pixels->SetText("Adjust");
        pixels->SetColor(GetRValue(kAdjustButtonColor), GetGValue(kAdjustButtonColor), GetBValue(kAdjustButtonColor));
        AddFloat(reference, "Actual (cm)", g.actual, g.actualText, 1.0, 1000.0, 7, 2);
    }
    if (Photometry())
        for (int i = 0; i < c->GetChildCount(); ++i)
            Colour(c->GetChild(i));
}

void CPropWndRec::CreateSyncOutputsCategory()
{
    ui::CPropertyGridItemCategory* c =
        AddCategory(GetGrid(), "Sync Outputs", kSyncCategory, "Settings for digital sync outputs.", true);
    // Value and position ranges are both 0 to 10, so a position is the number N itself. Zero is a
    // real setting that turns the pulses off, so code that divides by N must treat it separately.
    AddSlider(c, "Pulse every Nth Frame", kPulseEveryNth,
              "Output sync clock pulses will be sent out every Nth frame (during recording):  0 - no sync pulses; 1 - "
              "sync pulse coming out every frame, 2 - every second frame, etc.",
              0, 10, 0, 10, 1, true);
    AddColorCheck(c, "In Video", kNthFrameInVideo,
                  "If selected, Nth frame tag is displayed for every Nth frame in a corner of the video using the color "
                  "selected.");
    AddLocation(c, "Location", kNthFrameLocation, "Choose a location for the Nth frame tag display within the video window.");
    if (Photometry())
        for (int i = 0; i < c->GetChildCount(); ++i)
            Colour(c->GetChild(i));
}

// ---- pane ------------------------------------------------------------------------------------------

CPropPaneRec::CPropPaneRec(int paneId) : CPropPaneFrame<CPropWndRec>(PaneKind::Source, paneId, PropWndRecTable)
{
    // Gives the window a way back to its pane. The base class has already received the pane kind,
    // the id and the window table.
    GetWnd().SetPane(this);
}

CPropPaneRec::~CPropPaneRec() = default;

void CPropPaneRec::FillClient()
{
    // The base class fills the client first, so the values are written to a window that has been
    // set up. UpdateItems comes before ResetSourceState, and both need a source; for an empty slot
    // the rows keep the values they were built with.
    CPropPaneFrame<CPropWndRec>::FillClient();
    CPropWndRec& wnd = GetWnd();
    if (wnd.Source()) {
        wnd.UpdateItems();
        wnd.ResetSourceState();
    }
}
