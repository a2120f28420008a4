/*
 * Runs the grid of settings shared by the video sources, along with the recording folder and the
 * link to external equipment. FillClient creates the rows for the edition, UpdateItems fills them
 * from the processors, global settings and sender, and BuildGrid(mode) then decides what the
 * tracking mode shows. Edits pass through OnGridNotify, which blocks them during recording, to
 * OnItemValueChanged, which stores the value under the lock that guards it and then updates views,
 * devices and overlay records. Slot 0 stands for the sources when shared values are read, while
 * edits are written to each processor. Sender results are copied out under its lock and logged
 * after release.
 */
#include "vantor3/panes/propglobal/propglobal.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "platform/win/kernel.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/extsender.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using namespace globalitem;

constexpr const char* kNorvekVaq = "Norvek VAQ";
// A NetBIOS name takes 16 bytes, the last of which is reserved for a service suffix, so 15
// characters are left to type.
constexpr int kNetBiosChars = 15;

bool IsMultiWavelength(const CVantorEdition& e)
{
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

// Writes the same code and text to the log and to the host's capture log. The caller passes its
// own __LINE__, so the entry points to the event and not to this helper. The text goes through
// "%s", so a percent sign in a folder name is not read as a format.
void Log(int line, const char* code, const std::string& text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.LogCode(code, "%s", text.c_str());
    PaneHost().PrintCaptureLog(code, text.c_str());
}

// The processor of each existing source, in slot order.
template <class F>
void ForEachProcessor(F&& f)
{
    // A source without a processor is passed over, which lets the callbacks take the processor by
    // reference with no null test.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (GetSource(i))
            if (QVX_SourceProcessor* p = GetSourceProcessor(i))
                f(i, *p);
}

// Returns a slot that is known to have a processor, so callers use GetSourceProcessor on the
// result after testing just for -1.
int FirstCameraSource()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSource(i) ? GetSourceProcessor(i) : nullptr; p && p->IsCameraSource())
            return i;
    return -1;
}

// Ownership moves to the parent. The typed pointer that comes back stays usable for further set-up
// while the grid holds the item.
template <class T>
T* Add(ui::CPropertyGridItem* parent, unsigned id, const std::string& description, std::unique_ptr<T> item)
{
    T* raw = parent->AddChildItem(std::move(item));
    raw->SetID(id);
    raw->SetDescription(description);
    return raw;
}

ui::CPropertyGridItemCategory* AddCategory(ui::CPropertyGrid& grid, unsigned id, const char* caption,
                                           const char* description)
{
    auto* c = grid.AddCategory(caption);
    c->SetID(id);
    c->SetDescription(description);
    return c;
}

// The values low to high are spread over the positions minPos to maxPos. Transparency uses 0.0 to
// 1.0 over 0 to 10, or 0.1 a step, and the speed interval uses 0 to 10 s over 0 to 100, or 0.1 s a
// step. The quality slider has 1 to 10 on both sides, so its steps are whole numbers.
shell::CQVXCustomSliderItem* AddSlider(ui::CPropertyGridItem* parent, unsigned id, const std::string& caption,
                                       const std::string& description, float low, float high, int minPos, int maxPos,
                                       int page, bool wholeNumbers)
{
    auto* s = Add(parent, id, description, std::make_unique<shell::CQVXCustomSliderItem>(caption, low, high, false));
    s->SetRange(minPos, maxPos);
    s->SetPageSize(page);
    s->SetOptionFlag(wholeNumbers);
    return s;
}

shell::CQVXCustomEnumItem* AddChoice(ui::CPropertyGridItem* parent, unsigned id, const char* caption,
                                     const std::string& description)
{
    return Add(parent, id, description, std::make_unique<shell::CQVXCustomEnumItem>(caption, 0));
}

// Colours the descendants at every depth but not the category row passed in. It reaches just the
// children that exist at the time of the call.
void Tint(ui::CPropertyGridItem* category)
{
    for (int i = 0; i < category->GetChildCount(); ++i) {
        ui::CPropertyGridItem* item = category->GetChild(i);
        item->SetValueBackColor(RGB(238, 255, 238));
        item->SetCaptionBackColor(RGB(221, 255, 221));
        item->SetValueTextColor(RGB(0, 0, 0));
        Tint(item);
    }
}

// Choice rows are tested separately because they are switched by their own Enable. Plain rows
// become read-only, and a null item is ignored, since some rows exist in certain editions only.
void EnableItem(ui::CPropertyGridItem* item, bool enable)
{
    if (auto* custom = dynamic_cast<shell::CQVXCustomGridItem*>(item))
        custom->Enable(enable);
    else if (auto* choice = dynamic_cast<shell::CQVXCustomEnumItem*>(item))
        choice->Enable(enable);
    else if (item)
        item->SetReadOnly(!enable);
}

// A missing row, or one that is not a check box, reads as not ticked.
bool CheckOf(ui::CPropertyGridItem* item)
{
    auto* check = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(item);
    return check && check->GetCheck();
}

// Leaves a tick alone when it already has the wanted state. It does not silence notifications
// itself; UpdateItems holds a SilentScope around its calls.
void SetCheckOf(ui::CPropertyGridItem* item, bool on)
{
    if (auto* check = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(item); check && check->GetCheck() != on)
        check->SetCheck(on);
}

void SetSliderOf(ui::CPropertyGridItem* item, double v)
{
    if (auto* s = dynamic_cast<shell::CQVXCustomSliderItem*>(item))
        s->SetValue(static_cast<float>(v));
}

double SliderOf(ui::CPropertyGridItem* item)
{
    auto* s = dynamic_cast<shell::CQVXCustomSliderItem*>(item);
    return s ? s->GetValue() : 0.0;
}

// Returns 0 for a missing row. The fixed choice lists built in CreateItems number from 1, so 0
// matches none of their entries.
int ChoiceOf(ui::CPropertyGridItem* item)
{
    auto* e = dynamic_cast<ui::CPropertyGridItemEnum*>(item);
    return e ? e->GetEnum() : 0;
}

void SetChoiceOf(ui::CPropertyGridItem* item, int value)
{
    if (auto* e = dynamic_cast<ui::CPropertyGridItemEnum*>(item))
        e->SetEnum(value);
}

// Goes through the slots without testing whether a source exists in them.
void WriteEverySourceRecord(uint16_t type)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        UpdateOverlayRecord(type, i, -1, -1);
}

// The zone geometry records of every source, rewritten because the zones scale with the frame.
void UpdateZoneGeometryRecords()
{
    if (!IsOverlayEdition())
        return;
    // Ellipses, rectangles and polygons have a record type each; other kinds share 10025.
    auto shapeRecord = [](int kind) -> uint16_t {
        switch (kind) {
        case QVX_ShapeEllipse: return 10026;
        case QVX_ShapeRectangle: return 10027;
        case QVX_ShapePolygon: return 10028;
        default: return 10025;
        }
    };
    UpdateOverlayRecord(10039, -1, -1, -1);
    // The arguments after the type are source, zone and shape index, with -1 where one does not
    // apply. The third shape of source 1's arena is thus written as (type, 1, -1, 2), and the same
    // shape in its first zone as (type, 1, 0, 2).
    ForEachProcessor([&](int i, QVX_SourceProcessor& p) {
        QVX_Arena* arena = p.GetArena();
        // Without an arena the source is left out altogether, its zones and the two closing
        // records included.
        if (!arena)
            return;
        UpdateOverlayRecord(10022, i, -1, -1);
        for (int j = 0; j < arena->GetShapeCount(); ++j)
            if (const QVX_Shape* s = arena->GetShape(j))
                UpdateOverlayRecord(shapeRecord(s->kind), i, -1, j);
        for (int j = 0; j < p.GetZoneCount(); ++j) {
            const QVX_BasicZOI* z = p.GetZone(j);
            if (!z)
                continue;
            // A static zone gets one record for each of its shapes. Other zones get a single shape
            // record of type 10025 with shape index 0.
            if (z->kind == QVX_ZoneStatic) {
                UpdateOverlayRecord(10076, i, j, -1);
                for (int k = 0; k < z->GetShapeCount(); ++k)
                    if (const QVX_Shape* s = z->GetShape(k))
                        UpdateOverlayRecord(shapeRecord(s->kind), i, j, k);
            } else {
                UpdateOverlayRecord(10077, i, j, -1);
                UpdateOverlayRecord(10025, i, j, 0);
            }
        }
        UpdateOverlayRecord(10011, i, -1, -1);
        UpdateOverlayRecord(10012, i, -1, -1);
    });
}

// The NetBIOS name row: any text (host names and dotted addresses alike), cut to 15 characters.
class CNetBiosNameItem : public shell::CQVXCustomGridItem {
public:
    using shell::CQVXCustomGridItem::CQVXCustomGridItem;
    // Accepts every text: a name of 20 characters is cut to its first 15 instead of being refused.
    bool OnAfterEdit(std::string& text) override
    {
        if (text.size() > static_cast<std::size_t>(kNetBiosChars))
            text.resize(static_cast<std::size_t>(kNetBiosChars));
        return true;
    }
};

// The sender's lock for a scope.
class SenderLock {
public:
    // Holds the critical section until the end of the block, early returns included. Copying is
    // ruled out because a copy would leave the section a second time. The sender is held by
    // reference and has to outlive the scope.
    explicit SenderLock(CExtSender& s) : m_s(s) { EnterCriticalSection(&m_s.m_lock); }
    ~SenderLock() { LeaveCriticalSection(&m_s.m_lock); }
    SenderLock(const SenderLock&) = delete;
    SenderLock& operator=(const SenderLock&) = delete;

private:
    CExtSender& m_s;
};

// Disconnects the link (sender's lock held by the caller) and returns the C213 text, empty
// when it was not connected.
std::string DisconnectLocked(CExtSender& s)
{
    // The text is returned and not logged here, so that the caller can release the sender's lock
    // before logging.
    if (!s.IsConnected())
        return {};
    CTDTSender& tdt = s.GetTDTSender();
    tdt.Disconnect();
    return "Disconnected from " + tdt.GetNetBiosName() + " " + tdt.GetAddressText();
}

} // namespace

// ---- the window --------------------------------------------------------------------------------

CPropWndGlobal::CPropWndGlobal() { SetInvalidateOnSize(false); }

// IsHidden() == shown means that the row is in the wrong state, so SetHidden is called just for a
// real change: a hidden row asked to be shown gives true == true and is switched. Ids that the
// edition lacks are ignored.
void CPropWndGlobal::Show(unsigned id, bool shown)
{
    if (ui::CPropertyGridItem* item = FindItem(id); item && item->IsHidden() == shown)
        item->SetHidden(!shown);
}

void CPropWndGlobal::Enable(unsigned id, bool enable) { EnableItem(FindItem(id), enable); }

// With no controller the mode is 0, which hides the rows that belong to tracking.
void CPropWndGlobal::BuildGrid() { BuildGrid(GetTrackModeController() ? GetTrackModeController()->GetMode() : 0); }

// Creates the rows once, on a grid that FillClient has just reset. After that the code hides and
// shows rows instead of rebuilding them. Which rows exist depends on the edition, so later lookups
// have to cope with null.
void CPropWndGlobal::CreateItems()
{
    SilentScope silent(*this);
    const CVantorEdition& e = PaneEdition();
    const bool photometry = e.IsPhotometrySystem();
    const bool multi = IsMultiWavelength(e);
    ui::CPropertyGrid& grid = GetGrid();

    auto* file = AddCategory(grid, kFile, "File", "File global parameters");
    const std::vector<FrameRateChoice> rates = BuildFrameRateChoices(e, PaneHost().GetMaxCameraFrameRate());
    if (e.HasEditionFlagDFIOrJ() || e.IsOrbinLinked() || photometry) {
        // The row stores the choice's value, not its text; ApplyCameraFrameRate turns that value
        // back into a rate with RateOfFrameRateValue.
        auto* rate = AddChoice(file, kFrameRate, "Frame Rate, fps", "Set camera frame rate.");
        for (const FrameRateChoice& c : rates)
            rate->GetConstraints()->AddConstraint(c.text, c.value);
    }
    auto* resolution = AddChoice(file, kFrameResolution, "Frame Resolution", "Frame Resolution");
    if (e.HasEditionFlagDFIOrJ() || e.IsOrbinLinked() || photometry) {
        char text[32];
        std::snprintf(text, sizeof text, "%dx%d", 752, 480);
        // The values 1 for 752x480 and 2 for 376x240 are also used by UpdateFileItems and
        // ApplyFrameResolution, so the three places have to change together.
        resolution->GetConstraints()->AddConstraint(text, 1);
        std::snprintf(text, sizeof text, "%dx%d", 376, 240);
        resolution->GetConstraints()->AddConstraint(text, 2);
    }
    resolution->SetHidden(multi);
    auto* folder = Add(file, kRecFolder, "Change recording folder.", std::make_unique<shell::CQVXCustom3ButtonBoxItem>("Rec Folder"));
    folder->SetButtonCount(1);
    folder->SetButtonTooltip(1, "Choose recording folder");
    folder->SetFlags(0);
    folder->SetHidden(photometry);
    auto* fileRate = Add(file, kFileFrameRate, "File frame rate", std::make_unique<shell::CQVXCustomGridItem>("Frame Rate, fps"));
    fileRate->SetReadOnly(true);
    // The two file rows start hidden; UpdateFileItems shows them in place of the camera rows when
    // the sources are files.
    fileRate->SetHidden(true);
    auto* fileSize = Add(file, kFileFrameResolution, "Frame resolution",
                         std::make_unique<shell::CQVXCustomGridItem>("Frame Resolution"));
    fileSize->SetReadOnly(true);
    fileSize->SetHidden(true);
    auto* recRate = AddChoice(file, kRecordingRate, "Recording Rate (fps)",
                              "Frame rate for recording .AVI and .DVT files and for sending coordinates to external "
                              "equipment.");
    // The choices are numbered in list order: "30" gets 1, "15" gets 2, and so on down to "1",
    // which gets 6. Inserting a rate would shift the numbers after it.
    int value = 1;
    for (const char* t : {"30", "15", "10", "5", "2", "1"})
        recRate->GetConstraints()->AddConstraint(t, value++);
    recRate->SetHidden(true);

    auto* compression = AddCategory(grid, kCompression, "Compression", "Video compression");
    AddSlider(compression, kMpegQuality, "MPEG4 Quality",
              multi ? "Adjusts the image quality in the recorded MPEG AVI file between 1 and 10 (bitrate/500000). "
                      "Experiment to find the lowest setting that is acceptable for your application. Applicable "
                      "for behavioral videos only. Photometry videos are recorded with the highest compression "
                      "quality."
                    : "Adjusts the image quality in the recorded MPEG AVI file between 1 and 10 (bitrate/500000). "
                      "Experiment to find the lowest setting that is acceptable for your application.",
              1.0f, 10.0f, 1, 10, 1, true);

    auto* layers = AddCategory(grid, kTransparency, "Layers Transparency",
                               "Global settings for visual transparency of video layers");
    AddSlider(layers, kScenes, multi ? "Scenes/Fiber Boundaries" : "Scenes",
              multi ? "Change transparency of all layers with arenas and zones of interest or fiber boundaries"
                    : "Change transparency of all layers with arenas and zones of interest",
              0.0f, 1.0f, 0, 10, 1, false);
    AddSlider(layers, kTrajectory, "Trajectory", "Change transparency of the trajectory layers", 0.0f, 1.0f, 0, 10, 1,
              false);
    AddSlider(layers, kObjects, multi ? "Objects/Fiber Heat Maps" : "Objects",
              multi ? "Adjust transparency of all object layers (center of gravity, tracking window, contour and body) "
                      "and fiber heat maps"
                    : "Adjust transparency of all object layers (center of gravity, tracking window, contour and body)",
              0.0f, 1.0f, 0, 10, 1, false);

    auto* experiment = AddCategory(grid, kExperiment, "Experiment", "Experiment settings.");
    AddSlider(experiment, kSpeedInterval, "Speed Averaging Interval (s)",
              "Size of sliding time window (in seconds) to average speed values. Instant speed values are used if "
              "the intervalue value is 0.",
              0.0f, 10.0f, 0, 100, 10, false);
    auto* animals = AddChoice(experiment, kAnimals, "Animals in Area",
                              "Choose if LEDs or markers are located on a single animal or different animals.");
    animals->GetConstraints()->AddConstraint("Single", 1);
    animals->GetConstraints()->AddConstraint("Multiple", 2);

    auto* events = AddCategory(grid, kEvents, "Events", "Global settings for events.");
    // Not created in other editions, which is why UpdateItems tests the same flag before it sets
    // the tick.
    if (e.HasEditionFlagDOrJ())
        Add(events, kComputeWhenArmed,
            "If checked, events will be computed and digital outputs sent when Taviscan is armed but not recording "
            "yet.",
            std::make_unique<shell::CQVXCustomCheckBoxItem>("Compute when Armed"));
    Add(events, kInterrupt, "If checked, events will be interrupted if tracked object cannot be found.",
        std::make_unique<shell::CQVXCustomCheckBoxItem>("Interrupt when object disappears"));
    AddSlider(events, kInterruptDelay, "     Interrupt Delay (s)",
              "With \"Interrupt when object disappears\" selected, the Interrupt Delay defines waiting time before "
              "events will be interrupted after tracking stops finding the object.",
              1.0f, 30.0f, 1, 30, 1, true);

    auto* coordinates = AddCategory(grid, kTrackingCoordinates, "Tracking Coordinates",
                                    "Global settings for tracking coordinates.");
    Add(coordinates, kSendWhenArmed,
        "If selected, tracking coordinates will be sent to VAQ when Taviscan is armed but not recording yet.",
        std::make_unique<shell::CQVXCustomCheckBoxItem>("Send when Armed"));
    if (e.HasEditionFlagDFIOrJ()) {
        coordinates->SetHidden(true);
        // Can be dereferenced without a test because the row was added just above.
        FindItem(kSendWhenArmed)->SetHidden(true);
    }

    if (e.HasEditionFlagFOrI()) {
        auto* equipment = AddCategory(grid, kEquipmentCategory, "Non-Norvek Equipment",
                                      "Settings to send data to external equipment.");
        auto* choice = AddChoice(equipment, kEquipment, "Equipment", "Select equipment to send data using UDP protocol.");
        choice->GetConstraints()->AddConstraint("Please Select", 1);
        choice->GetConstraints()->AddConstraint("TDT", 2);
        // Starts on "Please Select"; UpdateItems replaces this with the sender's actual equipment.
        choice->SetEnum(1);
        Add(equipment, kNetBiosName, "Enter Net BIOS name for TDT computer.",
            std::make_unique<CNetBiosNameItem>("NetBIOS Name"));
        equipment->Expand();
    }

    // Runs after the rows are added because Tint walks the existing children; a row added later
    // would keep its default colours.
    if (photometry)
        for (ui::CPropertyGridItem* c : {static_cast<ui::CPropertyGridItem*>(file), static_cast<ui::CPropertyGridItem*>(compression),
                                         static_cast<ui::CPropertyGridItem*>(layers),
                                         static_cast<ui::CPropertyGridItem*>(experiment),
                                         static_cast<ui::CPropertyGridItem*>(events)})
            Tint(c);
    for (auto* c : {static_cast<ui::CPropertyGridItem*>(file), static_cast<ui::CPropertyGridItem*>(compression),
                    static_cast<ui::CPropertyGridItem*>(layers), static_cast<ui::CPropertyGridItem*>(experiment),
                    static_cast<ui::CPropertyGridItem*>(events), static_cast<ui::CPropertyGridItem*>(coordinates)})
        c->Expand();
}

// Creates nothing in spite of its name: it just shows and hides rows made by CreateItems. Modes 1
// to 4 are the tracking modes, and mode 1 has no use for the animals choice. Mode 3, for example,
// shows the experiment category with that choice, while mode 0 hides the experiment, event and
// coordinate rows.
void CPropWndGlobal::BuildGrid(int mode)
{
    const CVantorEdition& e = PaneEdition();
    const VideoConfigState& config = TheVideoConfig();
    Show(kExperiment, false);
    const bool tracking = mode >= 1 && mode <= 4;
    if (tracking) {
        Show(kExperiment, true);
        Show(kAnimals, mode != 1);
        Show(kSpeedInterval, true);
        Show(kObjects, true);
        Show(kTrajectory, true);
        Show(kEvents, true);
        Show(kComputeWhenArmed, e.HasEditionFlagDOrJ() && config.IsCameras());
        Show(kInterrupt, true);
        Show(kInterruptDelay, GlobalEventSettings().interruptOnDisappear != 0);
        // The coordinate rows need three things at once: a linked edition, cameras as sources and
        // the matching equipment name.
        const bool coordinates =
            e.IsOrbinLinked() && config.IsCameras() && PaneHost().GetEquipmentName() == kNorvekVaq;
        Show(kTrackingCoordinates, coordinates);
        Show(kSendWhenArmed, coordinates);
    } else {
        for (unsigned id : {kObjects, kTrajectory, kTrackingCoordinates, kSendWhenArmed, kEvents, kComputeWhenArmed,
                            kInterrupt, kInterruptDelay})
            Show(id, false);
    }
    Redraw();
}

// Reads the current state into the rows, then applies the locks last, so they act on rows that are
// already filled. It can do more than display: through UpdateFileItems it may apply the shown
// frame rate to the sources again.
void CPropWndGlobal::UpdateItems()
{
    // Held for the whole method, so that filling the rows does not run the edit handlers.
    PaneRefreshGuard guard;
    SilentScope silent(*this);
    const VideoConfigState& config = TheVideoConfig();
    UpdateFileItems();

    // Compression.
    if (config.IsFiles()) {
        // A negative slot means that there is no open file to take the quality from, and the
        // category is then hidden with its slider.
        const int s = GetFirstOpenNamedFileSource();
        Show(kCompression, s >= 0);
        Show(kMpegQuality, s >= 0);
        if (s >= 0)
            SetSliderOf(FindItem(kMpegQuality), GetSourceProcessor(s)->GetMpegQuality());
    } else if (config.IsCameras()) {
        if (const int s = FirstCameraSource(); s >= 0) {
            Show(kCompression, true);
            Show(kMpegQuality, true);
            SetSliderOf(FindItem(kMpegQuality), GetSourceProcessor(s)->GetMpegQuality());
        }
    }

    // One processor can answer for the rest because the edit handlers write the speed window and
    // the animals choice to each of them. Without a processor in slot 0 the two rows keep their
    // values.
    if (QVX_SourceProcessor* p0 = GetSource(0) ? GetSourceProcessor(0) : nullptr) {
        SetSliderOf(FindItem(kSpeedInterval), p0->GetSpeedWindow());
        SetChoiceOf(FindItem(kAnimals), p0->IsMultipleAnimals() ? 2 : 1);
    }
    // Entry 0 stands for the whole table, since an edit of these sliders writes the same value to
    // each entry.
    SetSliderOf(FindItem(kScenes), g_VisualizStruct[0].arenaTransparency);
    SetSliderOf(FindItem(kTrajectory), g_VisualizStruct[0].trackTransparency);
    SetSliderOf(FindItem(kObjects), g_VisualizStruct[0].contourTransparency);

    QVX_EventGlobal options;
    {
        // The options are copied as a set under the event lock, and the rows are then filled from
        // the copy without holding it.
        std::scoped_lock lock(GlobalEventLists().GetLock());
        options = GlobalEventSettings();
    }
    if (PaneEdition().HasEditionFlagDOrJ())
        SetCheckOf(FindItem(kComputeWhenArmed), options.computeWhenArmed != 0);
    SetCheckOf(FindItem(kInterrupt), options.interruptOnDisappear != 0);
    // The delay has a meaning just while interruption is on, so its row is hidden, and its value
    // left alone, when it is off.
    Show(kInterruptDelay, options.interruptOnDisappear != 0);
    if (options.interruptOnDisappear != 0)
        SetSliderOf(FindItem(kInterruptDelay), options.maxWaitTime);

    UpdateTrackingCoordinateItems();

    if (CExtSender* sender = PaneHost().GetExtSender()) {
        int equipment = 0;
        std::string name;
        {
            // Equipment and name are read under one lock so that they belong together; the grid
            // work follows after its release.
            SenderLock lock(*sender);
            equipment = sender->GetEquipment();
            name = sender->GetTDTSender().GetNetBiosName();
        }
        SetChoiceOf(FindItem(kEquipment), equipment == CExtSender::kEquipmentTDT ? 2 : 1);
        if (ui::CPropertyGridItem* item = FindItem(kNetBiosName))
            item->SetValue(name);
        Show(kNetBiosName, equipment == CExtSender::kEquipmentTDT);
        if (equipment == CExtSender::kEquipmentTDT)
            OnNetBiosNameChanged(name);
    }

    // Locks.
    const CTrackModeController* c = GetTrackModeController();
    // The lock state of slot 0 decides for the whole pane, and it takes priority over the session
    // rules below.
    const bool locked = c && c->AreSourceSettingsLocked(0);
    if (locked) {
        DisableBusyItems();
    } else if (IsOverlayEdition()) {
        const QVX_ExperimentList& list = MainExperimentList();
        // There are three cases. Recorded sessions freeze resolution, frame rate and quality, and
        // an experiment without sessions frees them. If neither test holds, the three rows keep
        // their present state.
        if (list.CurrentExperimentHasRecordedSessions()) {
            for (unsigned id : {kFrameResolution, kFrameRate, kMpegQuality})
                Enable(id, false);
        } else if (list.CurrentExperimentHasNoSessions()) {
            for (unsigned id : {kFrameResolution, kFrameRate, kMpegQuality})
                Enable(id, true);
        }
    }
    Redraw();
}

void CPropWndGlobal::UpdateFileItems()
{
    const CVantorEdition& e = PaneEdition();
    const VideoConfigState& config = TheVideoConfig();
    if (ui::CPropertyGridItem* folder = FindItem(kRecFolder))
        folder->SetValue(PaneHost().GetRecordingFolder());
    // The camera's rate is selected before the branch on the source type, and in some editions
    // that selection is also applied to the sources.
    const int camera = FirstCameraSource();
    if (camera >= 0)
        SelectCameraFrameRateItem(GetSourceProcessor(camera)->GetCameraFrameRate());
    if (config.IsCameras()) {
        Show(kFrameRate, true);
        Show(kFrameResolution, !IsMultiWavelength(e));
        Show(kFileFrameRate, false);
        Show(kFileFrameResolution, false);
        const bool connected = camera >= 0 || PaneHost().GetCameraCount() > 0;
        // The choice is derived from the frame width alone: 752 selects 1 and 376 selects 2.
        // Another width leaves the selection as it is.
        if (!IsMultiWavelength(e) && camera >= 0 && (e.IsOrbinLinked() || (e.IsPhotometrySystem() && connected))) {
            const int width = GetSourceProcessor(camera)->GetFrameWidth();
            if (width == 752)
                SetChoiceOf(FindItem(kFrameResolution), 1);
            else if (width == 376)
                SetChoiceOf(FindItem(kFrameResolution), 2);
        }
    } else if (config.IsFiles()) {
        Show(kFrameRate, false);
        // The camera's resolution item would stand beside the file's.
        Show(kFrameResolution, false);
        Show(kFileFrameRate, true);
        Show(kFileFrameResolution, true);
        // Shown in both rows until a source has an open file.
        std::string rate = "Please Select";
        std::string size = "Please Select";
        if (const int s = GetFirstOpenFileSource(); s >= 0) {
            QVX_SourceProcessor* p = GetSourceProcessor(s);
            // The conversion to int drops the fraction, so a file at 29.97 fps is shown as 29.
            rate = FormatInt(static_cast<int>(p->GetFileFrameRate()));
            size = FormatInt(p->GetFrameWidth()) + " x " + FormatInt(p->GetFrameHeight());
        }
        if (ui::CPropertyGridItem* item = FindItem(kFileFrameRate))
            item->SetValue(rate);
        if (ui::CPropertyGridItem* item = FindItem(kFileFrameResolution))
            item->SetValue(size);
    }
}

// The first group of editions just shows the rate. The second also applies it, and since
// ApplyCameraFrameRate reads the rate back from the row, the selection has to come first. A rate
// without a list value leaves the row unchanged, so the rate already selected is the one applied.
void CPropWndGlobal::SelectCameraFrameRateItem(int fps)
{
    const CVantorEdition& e = PaneEdition();
    ui::CPropertyGridItem* item = FindItem(kFrameRate);
    const int value = FrameRateValueOfRate(e, fps);
    if (e.HasEditionFlagDFIOrJ()) {
        if (value > 0)
            SetChoiceOf(item, value);
    } else if (e.IsOrbinLinked() || e.IsTriggerBoxPhotometry()) {
        if (value > 0)
            SetChoiceOf(item, value);
        if (item)
            ApplyCameraFrameRate();
    }
}

// Decides the visibility in three cases: no linked edition, a linked edition with the matching
// equipment, and a linked edition with something else. FillClient calls BuildGrid(mode)
// afterwards, and that result then replaces this one.
void CPropWndGlobal::UpdateTrackingCoordinateItems()
{
    const CVantorEdition& e = PaneEdition();
    const VideoConfigState& config = TheVideoConfig();
    bool shown = true;
    if (!e.IsOrbinLinked()) {
        shown = !(config.IsFiles() || e.HasEditionFlagDFIOrJ() || e.IsPhotometrySystem());
    } else if (PaneHost().GetEquipmentName() == kNorvekVaq) {
        shown = !config.IsFiles();
        QVX_SourceProcessor* p0 = GetSource(0) ? GetSourceProcessor(0) : nullptr;
        // Mode 3 means that sending while armed is off, so the tick is its inverse. With no
        // processor in slot 0 the box is ticked.
        SetCheckOf(FindItem(kSendWhenArmed), !(p0 && p0->GetSendCoordsMode() == 3));
    } else {
        shown = !(config.IsFiles() || e.HasEditionFlagDFIOrJ());
    }
    Show(kTrackingCoordinates, shown);
    Show(kSendWhenArmed, shown);
}

namespace {

// Why the rows that wait while the sources' settings are locked are greyed: the lock that holds.
std::string BusyRowsReason()
{
    // The first condition that holds supplies the text, so the order sets the priority: while a
    // recording runs, the user reads about the recording even if the controller is armed as well.
    const CTrackModeController* c = GetTrackModeController();
    if (c && (c->IsAnyActiveSourceRecording() || c->AreAllActiveSourcesRecording()))
        return "not while recording";
    if (c && c->IsArmed())
        return "not while recording is armed";
    if (IsOverlayEdition() && MainExperimentList().GetCurrentExperimentIndex() < 0)
        return "add or select an experiment in the Experiments pane first";
    // For file sources outside retrack mode the reason is the toolbar's data choice, judged by
    // slot 0.
    const QVX_SourceProcessor* p = GetSource(0) ? GetSourceProcessor(0) : nullptr;
    if (TheVideoConfig().IsFiles() && p && !p->IsRetrackMode())
        return "the file's own settings are shown: choose \"Retrack AVI\" in the toolbar's data combo first";
    // Used when none of the tests above explains the lock.
    return "not while recording";
}

}  // namespace

// Changes the rows together with the reason they give for being disabled. The list grows with the
// edition so that it names the optional rows too, and enabling clears the old reason.
void CPropWndGlobal::SetBusyItemsEnabled(bool enable)
{
    const CVantorEdition& e = PaneEdition();
    std::vector<unsigned> ids = {kFrameRate, kFrameResolution, kRecordingRate, kRecFolder, kMpegQuality,
                                 kAnimals,   kSpeedInterval,   kInterrupt,     kInterruptDelay};
    if (e.HasEditionFlagFOrI()) {
        ids.push_back(kEquipment);
        ids.push_back(kNetBiosName);
    }
    if (e.IsOrbinLinked() || e.HasEditionFlagDOrJ())
        ids.push_back(kSendWhenArmed);
    const std::string why = enable ? std::string() : BusyRowsReason();
    for (unsigned id : ids) {
        Enable(id, enable);
        if (ui::CPropertyGridItem* item = FindItem(id))
            item->SetDisabledReason(why);
    }
}

void CPropWndGlobal::DisableBusyItems()
{
    SetBusyItemsEnabled(false);
    Redraw();
}

void CPropWndGlobal::EnableBusyItems()
{
    const CVantorEdition& e = PaneEdition();
    SetBusyItemsEnabled(true);
    if (e.HasEditionFlagDOrJ())
        Enable(kComputeWhenArmed, true);
    Redraw();
}

// ---- changes -------------------------------------------------------------------------------------

LRESULT CPropWndGlobal::OnGridNotify(WPARAM code, LPARAM lParam)
{
    // Once recording has started, notifications are dropped before they reach a handler, whatever
    // state the rows are in.
    const CTrackModeController* c = GetTrackModeController();
    if ((c && c->AreAllActiveSourcesRecording()) || PaneHost().IsLiveRecordingStarted())
        return 0;
    // Text being typed is handled even without a source, while finished values need a source in
    // slot 0.
    if (code == ui::PGN_EDIT_CHANGED) {
        CPropGridWnd::OnGridNotify(code, lParam);
    } else if (code == ui::PGN_VALUE_CHANGED && GetSource(0)) {
        CPropGridWnd::OnGridNotify(code, lParam);
        Redraw();
    }
    return 0;
}

// Limits the name while it is being typed; CNetBiosNameItem::OnAfterEdit cuts the finished text to
// the same length.
void CPropWndGlobal::OnEditChanged(ui::CPropertyGridInplaceEdit* edit)
{
    if (edit && edit->GetItem() && edit->GetItem()->GetID() == kNetBiosName)
        LimitInplaceEditText(edit, kNetBiosChars);
}

// Takes the row's text from the host, which holds the folder that was actually set. The update is
// silent because a value change of this row is what opens the folder picker. If the user cancels,
// the row is not touched.
void CPropWndGlobal::ChooseFolder()
{
    if (ChooseRecordingFolder())
        if (ui::CPropertyGridItem* item = FindItem(kRecFolder)) {
            SilentScope silent(*this);
            item->SetValue(PaneHost().GetRecordingFolder());
        }
}

// The cases share a pattern: read the row, store the value under the lock of its owner, then
// update views and overlay records. Two of them, the frame rate and the resolution, hand over to
// methods that read the row again themselves.
void CPropWndGlobal::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    if (!item)
        return;
    const CVantorEdition& e = PaneEdition();
    const bool appliesCameraChanges = !e.HasEditionFlagDFIOrJ() && (e.IsOrbinLinked() || e.IsPhotometrySystem());
    switch (item->GetID()) {
    case kFrameRate: {
        if (appliesCameraChanges)
            ApplyCameraFrameRate();
        // Open photometry graphs start their time axis again after the change of rate. This loop
        // visits each graph mode, not just the raw-data ones.
        if (IsMultiWavelength(e))
            for (int mode = 0; mode < kPhotoGraphModeCount; ++mode)
                if (IsPhotometrySource(PhotoGraphSourceOfMode(mode)) && IsPhotoGraphPaneOpen(mode)) {
                    CPhotoGraphView* v = GetPhotoGraphView(mode);
                    v->RestartTimeAxis();
                    v->Redraw();
                }
        UpdateOverlayRecord(10000, -1, -1, -1);
        WriteEverySourceRecord(10103);
        QVX_SourceProcessor* p0 = GetSourceProcessor(0);
        char text[64];
        // Logs the rate that the processor reports after the change, which need not be the one
        // picked; 0 stands for no processor in slot 0.
        std::snprintf(text, sizeof text, "Camera framerate changed to %d fps", p0 ? p0->GetCameraFrameRate() : 0);
        Log(__LINE__, "C162", text);
        break;
    }
    case kFrameResolution:
        if (appliesCameraChanges)
            ApplyFrameResolution();
        break;
    case kRecFolder:
        ChooseFolder();
        break;
    case kMpegQuality: {
        // Ends the case before the processors are touched when the row changes as part of a
        // refresh.
        if (m_refreshing)
            break;
        const int quality = static_cast<int>(SliderOf(item));
        ForEachProcessor([&](int i, QVX_SourceProcessor& p) {
            QVX_ProcessorLock lock(p);
            // Just the behavioral sources take the quality, in line with the slider's description,
            // but the shown frame index is reset for the photometry sources as well.
            if (IsBehavioralSource(i))
                p.SetMpegQuality(quality);
            p.SetShownFrameIndex(-1);
        });
        if (IsOverlayEdition())
            PaneHost().OnMpegQualityChanged();
        break;
    }
    case kScenes:
    case kTrajectory:
    case kObjects: {
        const float v = static_cast<float>(SliderOf(item));
        const unsigned id = item->GetID();
        if (id == kScenes)
            PaneHost().SetDisplayArenaCoeff(v);
        else if (id == kTrajectory)
            PaneHost().SetDisplayTrackCoeff(v);
        else
            PaneHost().SetDisplayContourCoeff(v);
        // One slider governs the whole table, so each entry gets the value; UpdateItems relies on
        // this when it reads entry 0.
        for (QVX_VisualizStruct& vis : g_VisualizStruct)
            (id == kScenes ? vis.arenaTransparency : id == kTrajectory ? vis.trackTransparency : vis.contourTransparency) = v;
        if (id == kScenes) {
            // The video view is tried first. Where that call reports false, the value goes
            // straight to the source's processor, if there is one.
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (!PaneHost().ApplyVideoViewArenaTransparency(i, v))
                    if (QVX_SourceProcessor* p = GetSource(i) ? GetSourceProcessor(i) : nullptr)
                        p->SetArenaTransparency(v);
            WriteEverySourceRecord(10103);
        } else {
            WriteEverySourceRecord(10089);
        }
        break;
    }
    case kSpeedInterval: {
        const double v = SliderOf(item);
        ForEachProcessor([&](int, QVX_SourceProcessor& p) {
            QVX_ProcessorLock lock(p);
            p.SetSpeedWindow(v);
        });
        UpdateOverlayRecord(10037, -1, -1, -1);
        break;
    }
    case kAnimals: {
        const bool multiple = ChoiceOf(item) == 2;
        ForEachProcessor([&](int, QVX_SourceProcessor& p) {
            QVX_ProcessorLock lock(p);
            // The general and the marker setting are changed under the same lock, so a thread that
            // takes this lock does not see them differ.
            p.SetMultipleAnimals(multiple);
            p.SetMarkerMultipleAnimals(multiple);
        });
        UpdateOverlayRecord(10003, -1, -1, -1);
        break;
    }
    case kComputeWhenArmed: {
        // The same lock under which UpdateItems copies the event options.
        std::scoped_lock lock(GlobalEventLists().GetLock());
        GlobalEventSettings().computeWhenArmed = CheckOf(item) ? 1 : 0;
        break;
    }
    case kInterrupt: {
        const bool on = CheckOf(item);
        double delay = 0.0;
        {
            // The stored delay is fetched along with the write, so the slider can be filled after
            // the lock is released. Its row was hidden, and not refreshed, while interruption was
            // off.
            std::scoped_lock lock(GlobalEventLists().GetLock());
            GlobalEventSettings().interruptOnDisappear = on ? 1 : 0;
            delay = GlobalEventSettings().maxWaitTime;
        }
        Show(kInterruptDelay, on);
        if (on) {
            SilentScope silent(*this);
            SetSliderOf(FindItem(kInterruptDelay), delay);
        }
        // Events are reset after a user's change but not while the pane is being refilled.
        if (!m_refreshing)
            PaneHost().ResetAllEvents();
        UpdateOverlayRecord(10094, -1, -1, -1);
        break;
    }
    case kInterruptDelay: {
        {
            std::scoped_lock lock(GlobalEventLists().GetLock());
            GlobalEventSettings().maxWaitTime = SliderOf(item);
        }
        if (!m_refreshing)
            PaneHost().ResetAllEvents();
        UpdateOverlayRecord(10094, -1, -1, -1);
        break;
    }
    case kEquipment:
        OnEquipmentChanged(ChoiceOf(item));
        UpdateOverlayRecord(10060, -1, -1, -1);
        break;
    case kNetBiosName: {
        CExtSender* sender = PaneHost().GetExtSender();
        if (!sender)
            break;
        std::string current;
        {
            SenderLock lock(*sender);
            current = sender->GetTDTSender().GetNetBiosName();
        }
        // Leaving the row without a new name neither disturbs the link nor writes the overlay
        // record.
        if (item->GetValue() != current) {
            OnNetBiosNameChanged(item->GetValue());
            UpdateOverlayRecord(10060, -1, -1, -1);
        }
        break;
    }
    case kSendWhenArmed: {
        // A tick gives mode 1 and no tick gives mode 3, the value that
        // UpdateTrackingCoordinateItems tests for.
        const int mode = CheckOf(item) ? 1 : 3;
        ForEachProcessor([&](int, QVX_SourceProcessor& p) {
            QVX_ProcessorLock lock(p);
            p.SetSendCoordsMode(mode);
        });
        break;
    }
    default:
        break;
    }
}

// Choice 2 selects TDT; another value drops the link, clears the equipment and hides the name row.
// An existing connection is kept when TDT is chosen again.
void CPropWndGlobal::OnEquipmentChanged(int choice)
{
    CExtSender* sender = PaneHost().GetExtSender();
    if (!sender)
        return;
    if (choice != 2) {
        std::string text;
        {
            // Equipment and link are cleared under one lock, so a thread that takes it does not
            // find the equipment unset with the link still up. The log entry waits until the
            // release.
            SenderLock lock(*sender);
            sender->SetEquipment(CExtSender::kEquipmentNone);
            text = DisconnectLocked(*sender);
        }
        if (!text.empty())
            Log(__LINE__, "C213", text);
        Show(kNetBiosName, false);
        return;
    }
    if (!sender->IsConnected()) {
        std::string name;
        {
            SenderLock lock(*sender);
            name = sender->GetTDTSender().GetNetBiosName();
        }
        if (ui::CPropertyGridItem* item = FindItem(kNetBiosName)) {
            SilentScope silent(*this);
            item->SetValue(name);
        }
        // With no name there is nothing to connect to, so the row is just shown for the user to
        // fill in.
        if (!name.empty()) {
            int result = 0;
            {
                SenderLock lock(*sender);
                result = sender->GetTDTSender().Connect();
            }
            ReportExternalSenderConnection(result);
        }
    }
    {
        // TDT becomes the equipment whether or not the connection succeeded, so a name entered
        // later or ReconnectExternalSender can still bring the link up.
        SenderLock lock(*sender);
        sender->SetEquipment(CExtSender::kEquipmentTDT);
    }
    Show(kNetBiosName, true);
}

// Replaces the node in one locked step: compare, disconnect, rename, connect. An empty name ends
// the old link without starting a new one.
void CPropWndGlobal::OnNetBiosNameChanged(const std::string& name)
{
    CExtSender* sender = PaneHost().GetExtSender();
    if (!sender)
        return;
    std::string disconnected;
    // Keeps the value -1 when no connection is tried.
    int result = -1;
    {
        SenderLock lock(*sender);
        if (sender->GetTDTSender().GetNetBiosName() == name)
            return; // unchanged: the link stays as it is
        // Comes before SetNetBiosName so that the message names the old node: a change from A to B
        // reports the disconnection from A.
        disconnected = DisconnectLocked(*sender);
        sender->GetTDTSender().SetNetBiosName(name);
        if (!name.empty())
            result = sender->GetTDTSender().Connect();
    }
    if (!disconnected.empty())
        Log(__LINE__, "C213", disconnected);
    ReportExternalSenderConnection(result);
}

// Works in a fixed order: set the rate on the sources, stop the cameras that depend on the trigger
// box, ask the box for the new rate, then recreate those cameras. A missing row or an unusable
// choice gives no positive rate and ends the method at once.
void CPropWndGlobal::ApplyCameraFrameRate()
{
    const int fps = RateOfFrameRateValue(ChoiceOf(FindItem(kFrameRate)));
    if (fps <= 0)
        return;
    QVX_TrigBox* box = g_pTrigBox;
    const bool boxOpen = box && box->IsOpen();
    std::vector<int> fireflies;
    ForEachProcessor([&](int i, QVX_SourceProcessor& p) {
        // A camera that runs at the rate already keeps running: the pane's refresh applies the
        // rate it shows again, and a stopped behaviour camera stays dark until it is recreated.
        bool changes = false;
        {
            QVX_ProcessorLock lock(p);
            // Has to be read before ApplyFrameRate, since afterwards the processor may already
            // report the new rate and the camera would look unchanged.
            changes = p.GetCameraFrameRate() != fps;
            GetSource(i)->ApplyFrameRate(fps);
        }
        PaneHost().UpdateSourcePaneShutterRange(i);
        {
            QVX_ProcessorLock lock(p);
            // The recording rate is taken from what the camera now reports and not from the
            // requested number. The lock is released in between for the call that updates the
            // shutter range.
            p.SetRecordingFrameRate(p.GetCameraFrameRate());
        }
        // A camera is stopped just when four things hold: its rate changes, it is behavioral, it
        // is of this camera type and the trigger box is open. Its slot is noted so that exactly
        // the stopped cameras are recreated below.
        if (changes && IsBehavioralSource(i) && PaneHost().IsFireflyMV03Source(i) && boxOpen) {
            PaneHost().StopCamera(i);
            fireflies.push_back(i);
        }
    });
    if (boxOpen) {
        QVX_SourceProcessor* p0 = GetSourceProcessor(0);
        // The box follows the rate reported by slot 0, or the chosen rate when that slot has no
        // processor.
        box->RequestFrameRate(p0 ? p0->GetCameraFrameRate() : fps);
    }
    // Waits until the box has been asked for the new rate, so the cameras do not start again ahead
    // of that request.
    for (int i : fireflies)
        PaneHost().RecreateCamera(i);
}

// The cameras are stopped as a group, the size is changed, and the same group is started again.
// The slots are collected beforehand so that both loops cover the same cameras. A choice other
// than 1 or 2 leaves the size alone, but the cameras still restart.
void CPropWndGlobal::ApplyFrameResolution()
{
    const int choice = ChoiceOf(FindItem(kFrameResolution));
    std::vector<int> cameras;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_Source* s = GetSource(i); s && s->GetSourceType() == kSourceTypeCamera)
            cameras.push_back(i);
    for (int i : cameras)
        PaneHost().StopCamera(i);
    if (PaneHost().GetCameraCount() > 0) {
        if (choice == 1)
            SetFrameResolutionAll(752, 480);
        else if (choice == 2)
            SetFrameResolutionAll(376, 240);
    }
    for (int i : cameras)
        PaneHost().StartCamera(i);
}

// ---- the pane -------------------------------------------------------------------------------------

CPropPaneGlobal::CPropPaneGlobal() : CPropPaneFrame(PaneKind::Global, PropWndGlobalPtr) {}

// UpdateItems runs before BuildGrid because both set the visibility of the delay and coordinate
// rows, and the tracking mode must have the last word. With no source in slot 0 the rows stay as
// CreateItems left them. The refreshing flag spans the whole sequence and keeps handlers from
// resetting events.
void CPropPaneGlobal::FillClient()
{
    CPropWndGlobal& wnd = GetWnd();
    wnd.SetRefreshing(true);
    wnd.ResetGrid();
    {
        CPropGridWnd::GridUpdateScope update(wnd);
        wnd.CreateItems();
    }
    if (GetSource(0)) {
        wnd.UpdateItems();
        wnd.BuildGrid(GetTrackModeController() ? GetTrackModeController()->GetMode() : 0);
    }
    wnd.SetRefreshing(false);
}

// The global pointer is handed out just while its window is open, so callers need a single null
// test.
CPropWndGlobal* GetGlobalWnd() { return IsPaneWndOpen(PropWndGlobalPtr) ? PropWndGlobalPtr : nullptr; }

bool IsGlobalPaneOpen() { return GetGlobalWnd() != nullptr; }

// ---- free functions ---------------------------------------------------------------------------------

void SetFrameResolutionAll(int width, int height)
{
    // The size is changed first because the records written next describe zones that scale with
    // the frame. The -1 stands where a single source's index would go.
    PaneHost().OnFrameResolutionChanged(-1, width, height);
    UpdateZoneGeometryRecords();
}

namespace {

// Both texts name the same existing folder.
bool IsSameFolder(const std::string& a, const std::string& b)
{
    // Compares the folders on disk and not their spelling, so two different paths to one directory
    // match. The error code overload reports a missing folder through ec instead of throwing, and
    // the answer is then false; ec is tested last because equivalent fills it in.
    std::error_code ec;
    return !a.empty() && !b.empty() &&
           std::filesystem::equivalent(std::filesystem::path(NativePath(a)), std::filesystem::path(NativePath(b)), ec) &&
           !ec;
}

// The experiments of the folder that the list does not hold yet are added to it; those it holds
// (the current one among them) stay as they are.
void AddNewExperimentsOfFolder(QVX_ExperimentList& list, const std::string& folder, int selector)
{
    // The folder is read into a separate list before the lock is taken, so threads that walk the
    // main list wait just for the merge. Names decide: if the list holds A and B and the folder A,
    // B and C, only C is moved over. Additions go to the end, which leaves the positions of the
    // existing experiments unchanged.
    QVX_ExperimentList found;
    LoadExperimentList(found, folder, selector);
    // Export and analysis jobs walk the list from their threads.
    QVX_ExperimentListLock lock(list);
    for (auto& experiment : found.m_experiments)
        if (experiment && !list.HasExperimentNamed(experiment->m_name))
            list.m_experiments.push_back(std::move(experiment));
}

}  // namespace

// Returns true when the folder has been set, and false when the user cancels, the choice is empty
// or the question is answered with anything but Yes. In those cases nothing has been changed.
bool ChooseRecordingFolder()
{
    const CVantorEdition& e = PaneEdition();
    // The selector is not the number of wavelengths: three wavelengths give 2, two give 3 and
    // other editions give 1.
    const int selector = e.IsThreeWavelengthPhotometry() ? 2 : e.IsTwoWavelengthPhotometry() ? 3 : 1;
    ui::FolderRequest request;
    request.title = IsOverlayEdition() ? "Select folder with experiments:" : "Select Recording Folder:";
    request.initialFolder = PaneHost().GetRecordingFolder();
    std::optional<std::string> chosen = ui::CurrentPrompts().PickFolder(request);
    if (!chosen || chosen->empty())
        return false;
    const std::string folder = FolderPath(*chosen);
    QVX_ExperimentList& list = MainExperimentList();
    if (const QVX_Experiment* current = list.GetCurrentExperiment()) {
        // The current experiment lies in the chosen folder: it stays current with its set-up,
        // and experiments made in the folder since it was read join the list.
        if (IsSameFolder(folder, list.m_rootFolder)) {
            PaneHost().SetRecordingFolder(folder);
            // Experiment lists are read from the folder in photometry editions only, here and
            // further down.
            if (e.IsPhotometrySystem())
                AddNewExperimentsOfFolder(list, list.m_rootFolder, selector);
            Log(__LINE__, "C157", "Recording folder changed to " + folder);
            return true;
        }
        // Another folder closes the experiment and loads the factory settings: the user is asked
        // first, and the experiment's set-up is saved into it before it is closed.
        const std::string question = "The current experiment \"" + current->m_name + "\" is not in the folder \"" +
                                     folder +
                                     "\". Changing the recording folder closes it and loads the factory settings; "
                                     "its set-up is saved to the experiment first.\nChange the recording folder?";
        if (ui::CurrentPrompts().MessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // Has to come before the folder is switched and the factory settings are loaded, as the
        // set-up to be saved would be gone by then.
        PaneHost().SaveOverlaySettings();
    }
    PaneHost().SetRecordingFolder(folder);
    // Files of the old folder are closed before the new list is loaded; the views are refreshed
    // after that, from the new list.
    PaneHost().CloseAllVideoFiles();
    if (e.IsPhotometrySystem())
        LoadExperimentList(list, folder, selector);
    PaneHost().RefreshExperimentViews();
    PaneHost().RestoreFactorySettings();
    Log(__LINE__, "C157", "Recording folder changed to " + folder);
    return true;
}

// Drops the link but leaves the chosen equipment in place, which is what allows
// ReconnectExternalSender to restore it.
void DisconnectExternalSender()
{
    CExtSender* sender = PaneHost().GetExtSender();
    if (!sender)
        return;
    std::string text;
    {
        SenderLock lock(*sender);
        text = DisconnectLocked(*sender);
    }
    if (!text.empty())
        Log(__LINE__, "C213", text);
}

void ReconnectExternalSender()
{
    CExtSender* sender = PaneHost().GetExtSender();
    if (!sender)
        return;
    // Called before the lock below is taken, as it locks for itself and logs the disconnection.
    DisconnectExternalSender();
    int result = -1;
    {
        SenderLock lock(*sender);
        // With other equipment selected no connection is tried, and the result stays -1.
        if (sender->GetEquipment() == CExtSender::kEquipmentTDT)
            result = sender->GetTDTSender().Connect();
    }
    ReportExternalSenderConnection(result);
}

// Turns the result of a connection attempt into a log entry. It takes the sender's lock itself to
// read name and address, and releases it before logging; the callers in this code have released
// theirs by then.
void ReportExternalSenderConnection(int result)
{
    switch (result) {
    case CTDTSender::kConnected: {
        CExtSender* sender = PaneHost().GetExtSender();
        std::string name, address;
        if (sender) {
            SenderLock lock(*sender);
            name = sender->GetTDTSender().GetNetBiosName();
            address = sender->GetTDTSender().GetAddressText();
        }
        Log(__LINE__, "C214", "Connected to " + name + " " + address);
        break;
    }
    case CTDTSender::kSocketFailed:
        Log(__LINE__, "C985", "Open socket failed");
        break;
    case CTDTSender::kNoNetwork:
        Log(__LINE__, "C986", "No network connection found");
        break;
    case CTDTSender::kNodeNotReachable:
        Log(__LINE__, "C987", "Cannot connect to selected node.");
        break;
    // Results without a case above are not logged.
    default:
        break;
    }
}
