/*
 * Shows the calibration engine, the reconstruction and the 3D drawing settings as rows of a
 * property grid and writes edits of these rows back. A build creates the rows and gives them
 * packed ids, a refresh copies the current values into them, and ApplyVisibility then decides
 * which of them show. An edit arrives in OnItemValueChanged, which picks a handler by the low half
 * of the id and passes on the high half as camera or connection index. Builds and refreshes raise
 * a counter so that their own writes are not taken for user edits. Rows are found by id when
 * needed, so the ids must stay in step with the engine's lists.
 */
#include "vantor3/settings/reconstruction.h"
#include "vantor3/panes/proptavima/propwndtavima.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/ui/winapp.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/packedid.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panekinds.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"
#include "vantor3/shell/shellres.h"

using namespace tavima;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kStatusBad = RGB(255, 0, 0);
constexpr COLORREF kStatusGood = RGB(0, 255, 0);
constexpr COLORREF kPushButtonColor = RGB(220, 233, 255);
// Icons of the in-place buttons (15 x 11 pixels).
constexpr UINT kIconLoad = 255;
constexpr UINT kIconAdd = 345;
constexpr UINT kIconRemove = 347;
constexpr UINT kIconSave = 349;

// Packs a camera or connection index into the high 16 bits and the row number into the low 16
// bits. Index 2 gives 131072 plus the number. Index 0 gives the plain number, which is why rows
// created with a bare number are also found through Show(0, n, ...).
std::uint32_t Id(std::uint32_t index, std::uint32_t number) { return MakePackedId16x16(index, number); }

// The load (255) and save (349) button pictures, 15 x 11, unless the program has its own: an
// open folder and a disk.
void RegisterFileIcons()
{
    // A picture that is already there wins, so the drawing runs once and later calls from either
    // build routine skip it.
    if (shell::LoadResourceBitmap(kIconLoad).isNull()) {
        QPixmap pm(15, 11);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(90, 70, 20));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 2, 12, 8);
        p.drawLine(1, 2, 4, 0);
        p.drawLine(4, 0, 7, 2);
        shell::RegisterResourceBitmap(kIconLoad, pm);
    }
    if (shell::LoadResourceBitmap(kIconSave).isNull()) {
        QPixmap pm(15, 11);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(20, 30, 80));
        p.setBrush(QColor(60, 90, 200));
        p.drawRect(3, 0, 9, 10);
        p.fillRect(5, 1, 5, 3, Qt::white);
        shell::RegisterResourceBitmap(kIconSave, pm);
    }
}

std::string CannotCreateText(const std::string& path) { return "Cannot create calibration file \"" + path + "\"."; }

// Formats one int, so the format must hold exactly one int conversion. The buffer takes 63
// characters and a longer result is cut off. The longest text used here, the point radius
// description with 20 filled in, has 54.
std::string Format(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool Has3D() { return PaneEdition().Has3DFeatures(); }

// Without an engine the program-wide video configuration is used, so callers get a valid reference
// in both cases.
const VideoConfigState& ConfigOf(const CTavima* engine) { return engine ? engine->VideoConfig() : TheVideoConfig(); }

// The camera of source i is active in the Cameras configuration.
bool CameraActive(const CTavima& engine, int i)
{
    // The range test comes first because the index goes straight into a fixed-size array.
    return i >= 0 && i < kMaxVideoSources && engine.VideoConfig().cameraOn[static_cast<std::size_t>(i)];
}

// A row made display-only: no edit box, no "..." button, no drop-down.
std::unique_ptr<ui::CPropertyGridItem> DisplayOnly(const std::string& caption)
{
    auto item = std::make_unique<ui::CPropertyGridItem>(caption);
    item->SetFlags(0);
    return item;
}

// Adds `item` under `parent` with its description and id, as every row is made.
template <class T>
T* Add(ui::CPropertyGridItem* parent, std::unique_ptr<T> item, std::uint32_t id, const char* description)
{
    // The parent takes ownership of the row. The returned pointer is a borrowed one, valid until
    // the row is removed or the grid is reset, so this class looks rows up by id later instead of
    // keeping pointers.
    T* raw = parent->AddChildItem(std::move(item));
    if (description)
        raw->SetDescription(description);
    raw->SetID(id);
    return raw;
}

shell::CQVXCustomEnumItem* AddEnum(ui::CPropertyGridItem* parent, const char* caption, std::uint32_t id,
                                   const char* description, std::initializer_list<const char*> entries)
{
    // The entries get the data values 1, 2, 3 and so on in list order. Handlers and refreshes rely
    // on this: for the camera side "Side A" is 1 and "Side B" is 2. Reordering a list changes the
    // meaning of its values, and 0 stays free for "no entry".
    auto* item = Add(parent, std::make_unique<shell::CQVXCustomEnumItem>(caption, 1), id, description);
    int data = 1;
    for (const char* e : entries)
        item->GetConstraints()->AddConstraint(e, data++);
    return item;
}

shell::CQVXCustomCheckBoxItem* AddCheck(ui::CPropertyGridItem* parent, const char* caption, std::uint32_t id,
                                        const char* description)
{
    return Add(parent, std::make_unique<shell::CQVXCustomCheckBoxItem>(caption), id, description);
}

shell::CQVXCustomSliderItem* AddSlider(ui::CPropertyGridItem* parent, const char* caption, std::uint32_t id,
                                       const char* description, int low, int high, bool wholeNumbers)
{
    auto* item = Add(parent,
                     std::make_unique<shell::CQVXCustomSliderItem>(caption, static_cast<float>(low),
                                                                   static_cast<float>(high), false),
                     id, description);
    item->SetRange(low, high);
    item->SetPageSize(1);
    item->SetOptionFlag(wholeNumbers);
    return item;
}

// A push button: a colour swatch that carries the button's text; only the swatch reacts.
shell::CQVXCustomColorCheckBoxItem* AddPushButton(ui::CPropertyGridItem* parent, const char* caption,
                                                  std::uint32_t id, const char* description, const char* text)
{
    auto* item = Add(parent, std::make_unique<shell::CQVXCustomColorCheckBoxItem>(caption), id, description);
    item->ShowCheckBox(false);
    item->SetCheckEnabled(false);
    item->SetText(text);
    item->SetColor(GetRValue(kPushButtonColor), GetGValue(kPushButtonColor), GetBValue(kPushButtonColor));
    return item;
}

// One in-place button. Its place in the list given to AddButtons becomes its number, counted from
// 1.
struct ButtonSpec {
    UINT icon;
    const char* tooltip;
};

shell::CQVXCustom3ButtonBoxItem* AddButtons(ui::CPropertyGridItem* parent, const char* caption, std::uint32_t id,
                                            const char* description, std::initializer_list<ButtonSpec> buttons)
{
    auto* item = Add(parent, std::make_unique<shell::CQVXCustom3ButtonBoxItem>(caption), id, description);
    item->SetButtonCount(static_cast<int>(buttons.size()));
    item->SetIconSize(15, 11);
    item->Enable(true);
    int i = 1;
    // GetPressedButton is later compared with these numbers, so in the connection row the first
    // button (1) adds and the second (2) removes. Swapping the list entries would swap the
    // actions.
    for (const ButtonSpec& b : buttons) {
        item->SetButtonTooltip(i, b.tooltip);
        item->SetButtonIcon(i, b.icon);
        ++i;
    }
    return item;
}

ui::CPropertyGridItem* AddStatus(ui::CPropertyGridItem* parent, const char* caption, std::uint32_t id,
                                 const char* description)
{
    auto* item = Add(parent, DisplayOnly(caption), id, description);
    // A status row starts red, which is also the colour for "Uncalibrated" and "Not ready". The
    // first refresh sets the real text and colour.
    item->SetValueTextColor(kBlack);
    item->SetValueBackColor(kStatusBad);
    return item;
}

ui::CPropertyGridItem* AddGroup(ui::CPropertyGridItem* parent, const char* caption, std::uint32_t id,
                                const char* description)
{
    return Add(parent, DisplayOnly(caption), id, description);
}

// Narrows a row to the class a caller needs. A null row, as well as a row of another class, gives
// null, so the helpers below can be fed directly from FindItem and do nothing when the row is
// absent.
template <class T>
T* As(ui::CPropertyGridItem* item)
{
    return dynamic_cast<T*>(item);
}

void SetEnumData(ui::CPropertyGridItem* item, int data)
{
    if (auto* e = As<ui::CPropertyGridItemEnum>(item))
        e->SetEnum(data);
}

void SetCheck(ui::CPropertyGridItem* item, bool check)
{
    if (auto* c = As<shell::CQVXCustomCheckBoxItem>(item))
        c->SetCheck(check);
}

void EnableItem(ui::CPropertyGridItem* item, bool enable)
{
    // The row kinds share no common enable call, so the class decides: custom rows and custom
    // drop-downs have Enable, and a plain row is switched through its read-only flag, which has
    // the opposite sense. A missing row is ignored, which lets callers loop over ids that may not
    // exist.
    if (!item)
        return;
    if (auto* c = As<shell::CQVXCustomGridItem>(item))
        c->Enable(enable);
    else if (auto* e = As<shell::CQVXCustomEnumItem>(item))
        e->Enable(enable);
    else
        item->SetReadOnly(!enable);
}

// Counts the calls into the grid's notifications that a build or refresh makes itself.
class QuietScope {
public:
    // A counter and not a flag, because scopes nest: BuildAndRefresh raises it to 1,
    // BuildCalibrationItems to 2, and leaving the inner one returns it to 1, so notifications stay
    // muted until the outermost scope ends. Copying is forbidden because a copy would lower the
    // counter twice.
    explicit QuietScope(int& counter) : counter_(counter) { ++counter_; }
    ~QuietScope() { --counter_; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    int& counter_;
};

} // namespace

// ---- the 3D view ----------------------------------------------------------------------------------

bool ITavima3DView::IsOpen() const
{
    // A view object without a window handle counts as closed. The forwarding methods below test
    // only the object, so handlers that want a visible result ask IsOpen first.
    CGLView* view = GetGLView();
    return view && view->GetSafeHwnd();
}

void ITavima3DView::SetDataReady(bool ready)
{
    if (CGLView* view = GetGLView())
        view->SetDataReady(ready);
}

void ITavima3DView::RebuildScene()
{
    if (CGLView* view = GetGLView())
        view->RebuildScene();
}

void ITavima3DView::SetPointRadius(float radius)
{
    if (CGLView* view = GetGLView())
        view->SetPointRadius(radius);
}

void ITavima3DView::SetConnectionWidth(float width)
{
    if (CGLView* view = GetGLView())
        view->SetConnectionWidth(width);
}

void ITavima3DView::Redraw()
{
    if (CGLView* view = GetGLView())
        view->RedrawNow();
}

// ---- window -------------------------------------------------------------------------------------

CPropWndTavima::CPropWndTavima() = default;

CPropWndTavima::~CPropWndTavima() = default;

int CPropWndTavima::OnCreate()
{
    // The host learns of the window only after the base class has created it, so a failed creation
    // leaves no pointer to an unusable window behind.
    if (CPropGridWnd::OnCreate() == -1)
        return -1;
    PaneHost().Set3DPropertiesWindow(this);
    return 0;
}

void CPropWndTavima::OnDestroy()
{
    // The host's pointer is cleared before the base class tears the window down, so nothing can
    // reach a half-destroyed window through the host.
    PaneHost().Set3DPropertiesWindow(nullptr);
    CPropGridWnd::OnDestroy();
}

ui::CPropertyGridItem* CPropWndTavima::FindItem(std::uint32_t index, std::uint32_t number) const
{
    return FindItem(Id(index, number));
}

// The precondition of both build routines. They dereference g_pTavima and g_pMetr3D without
// testing them, so they must not run unless this holds.
bool CPropWndTavima::CanBuild() const { return g_pTavima && g_pMetr3D && Has3D(); }

void CPropWndTavima::ResetGrid()
{
    CPropGridWnd::ResetGrid();
    m_built = true;
    GetGrid().ShowHelp(true);
}

void CPropWndTavima::BuildAndRefresh()
{
    // Without engine, reconstruction or 3D edition the grid simply stays empty after a reset.
    if (!CanBuild())
        return;
    {
        // The block ends both scopes before the refreshes start. The refreshes mute notifications
        // themselves, so nothing is lost by closing the outer scope here.
        QuietScope quiet(m_quiet);
        GridUpdateScope update(*this);
        BuildCalibrationItems();
        BuildReconstructionItems();
    }
    RefreshCalibrationItems();
    RefreshReconstructionItems();
    // Comes after both refreshes on purpose. They show and hide some rows from fewer facts, for
    // example they show the pairwise switch without asking whether the sources are cameras, and
    // this call has the final word.
    ApplyVisibility();
    InvalidateGrid();
}

void CPropWndTavima::RebuildGrid()
{
    // The reset comes first because the build appends its categories: building into a filled grid
    // would leave two rows with the same id, and a lookup by id could then find the wrong one.
    ResetGrid();
    BuildAndRefresh();
    InvalidateGrid();
}

void CPropWndTavima::InvalidateGrid() { Redraw(); }

void CPropWndTavima::ShowMessage(const char* text)
{
    ui::CurrentPrompts().MessageBox(text, MB_OK | MB_ICONWARNING);
}

// ---- building -----------------------------------------------------------------------------------

void CPropWndTavima::AddCameraSideItem(ui::CPropertyGridItem* group, int source)
{
    // The caption counts from 1 and the id from 0, so source 0 is shown as "Camera 1".
    AddEnum(group, Format("Camera %d", source + 1).c_str(), Id(static_cast<std::uint32_t>(source), kCameraSide),
            "Sets where the camera is located relative to the plane of the calibration board)", {"Side A", "Side B"});
}

void CPropWndTavima::BuildCalibrationItems()
{
    QuietScope quiet(m_quiet);
    RegisterFileIcons();
    ui::CPropertyGrid& grid = GetGrid();
    ui::CPropertyGridItem* cat = grid.AddCategory("3D Calibration");
    cat->SetDescription("3D calibration");
    cat->SetID(kCalibrationCategory);

    AddEnum(cat, "Type", kCalibrationType, "Type of 3D calibration (single-reference or multi-reference)",
            {"Single-Ref", "Multi-Ref (use Side A only)"});
    // A second row with the same caption, for display without a drop-down. RefreshCalibrationItems
    // gives both rows the current type, and the visibility rules work on each by its own number.
    Add(cat, DisplayOnly("Type"), kCalibrationTypeText, "Type of 3D calibration");
    auto* pattern = AddEnum(cat, "Grid in Use", kGridInUse,
                            "Number of squares and pattern size in 3D calibration grid)", {});
    // The data value is the position in kPatterns plus 1. That keeps 0 for a board that matches no
    // entry, which the refresh then shows by its own text.
    for (int p = 0; p < kPatternCount; ++p)
        pattern->GetConstraints()->AddConstraint(kPatterns[p].text, p + 1);
    AddCheck(cat, "Quality Prompts", kQualityPrompts,
             "If checked quality prompts and results will be shown for each camera.");
    AddButtons(cat, "Load from NCF File", kLoadNcf, "Load 3D calibration from NCF file",
               {{kIconLoad, "Load 3D calibration from NCF file"}});
    AddButtons(cat, "Save to NCF File", kSaveNcf, "Save 3D calibration to NCF file",
               {{kIconSave, "Save 3D calibration to NCF file"}});
    AddPushButton(cat, "Start", kCalibrationStart, "Start 3D calibration procedure from video cameras", "Start");
    AddStatus(cat, "Status", kCalibrationStatus, "Current 3D calibration status");

    ui::CPropertyGridItem* reference = AddGroup(cat, "Reference Frame", kReferenceGroup, "Reference frame properties");
    AddSlider(reference, "Snapshot Delay, s", kReferenceDelay,
              "Time delay between reference frame and set of single cameras calibration steps", 1, 30, true);
    AddEnum(reference, "Switch to Next Pair", kReferenceSwitch,
            "Switching between pairs of cameras at multi-reference calibration)", {"By Trials Number", "By User"});
    AddSlider(reference, "   Max N Trials", kReferenceMaxTrials,
              "Number of reference trials for each pair of cameras, unless successful or user selects the next pair",
              1, 20, true);
    AddPushButton(reference, "   Next Pair", kReferenceNextPair, "Switch to the next pair of video cameras if possible",
                  "Next");
    AddCheck(reference, "Grid is Vertical", kGridVertical,
             "Check to adjust axes during reconstruction - if reference frame was oriented vertically.");
    // Groups are expanded after their rows have been added, here and in the groups that follow.
    reference->Expand();

    ui::CPropertyGridItem* camera = AddGroup(cat, "Camera Calibration", kCameraGroup, "Camera calibration");
    AddSlider(camera, "Snapshot Delay, s", kSnapshotInterval, "Time delay between sequential grid positions (s)", 1, 30,
              true);
    AddSlider(camera, "Snapshots Required", kSnapshotsRequired,
              "Number of snapshots required for calibration of each camera", 3, 25, true);
    AddCheck(camera, "Pairwise Calibration", kPairwiseCalibration,
             "If checked pairwise calibration of cameras will be taken.");
    AddEnum(camera, "Switch to Next Pair", kPairwiseSwitch,
            "Switching between pairs of cameras at pairwise calibration)", {"By Trials Number", "By User"});
    AddSlider(camera, "   Max N Trials", kPairwiseMaxTrials,
              "Number of trials for each pair of cameras, unless successful or user selects the next pair", 1, 20, true);
    AddPushButton(camera, "   Next Pair", kPairwiseNextPair, "Switch to the next pair of video cameras if possible",
                  "Next");
    camera->Expand();

    ui::CPropertyGridItem* sides = AddGroup(cat, "Camera is on the", kCameraSideGroup, "3D reconstruction settings");
    // Inactive sources get no row, but the id keeps the source index and not a running count. With
    // sources 0 and 2 active the rows read "Camera 1" and "Camera 3" and carry the indexes 0 and
    // 2, so a handler can use the index directly on cameraSide.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CameraActive(*g_pTavima, i))
            AddCameraSideItem(sides, i);
    sides->Expand();
    cat->Expand();
}

void CPropWndTavima::BuildReconstructionItems()
{
    QuietScope quiet(m_quiet);
    RegisterFileIcons();
    ui::CPropertyGrid& grid = GetGrid();
    ui::CPropertyGridItem* cat = grid.AddCategory("3D Settings");
    cat->SetDescription("3D settings");
    cat->SetID(kSettingsCategory);

    ui::CPropertyGridItem* recon =
        AddGroup(cat, "3D Reconstruction", kReconstructionGroup, "3D reconstruction settings");
    AddEnum(recon, "2D Data Source", kDataSource2D, "Select source of 2-dimensional data for 3D reconstruction.",
            {"From AVI Files", "From DVT Files"});
    AddCheck(recon, "Use Pairwise Calibration", kUsePairwise,
             "If checked pairwise calibration data will be used in 3D reconstruction procedure.");
    // Both tolerance rows start hidden. They stand for two alternative checks, and the refresh
    // shows the one that fits useEpipolarCheck. The limits 1 to 15 are provisional too: the
    // refresh replaces the upper one by a value that depends on the board.
    AddSlider(recon, "Tolerance, mm", kTolerance, "Adjusts 3D reconstruction tolerance.", 1, 15, false)->SetHidden(true);
    Add(recon, std::make_unique<shell::CQVXCustomFloatValueSliderItem>("Pairwise Tolerance"), kPairwiseTolerance,
        "Adjusts 3D reconstruction tolerance.")
        ->SetHidden(true);
    AddPushButton(recon, "Start", kReconstructionStart, "Starts offline 3D reconstruction procedure", "Start");
    AddButtons(recon, "Load from DV3 File", kLoadDv3, "Load 3D reconstruction data from DV3 file",
               {{kIconLoad, "Load 3D reconstruction data from DV3 file"}});
    AddCheck(recon, "Record DV3 File", kRecordDv3,
             "If selected a DV3 file containing 3D reconstruction data will be recorded");
    AddStatus(recon, "Status", kReconstructionStatus, "Current 3D reconstruction status");
    recon->Expand();

    ui::CPropertyGridItem* visual = AddGroup(cat, "3D Visualizations", kVisualizationGroup, "3D visualization settings");
    AddCheck(visual, "Trajectory", kTrajectory,
             "If selected, 3D trajectory will be displayed in 3D View window during reconstruction.");
    AddSlider(visual, "Point Radius (arb. units)", kPointRadius,
              Format("Adjusts point radius between 1 and %d arbitrary units.", 20).c_str(), 1, 20, true);
    AddSlider(visual, "Connections Width", kConnectionWidth, "Adjusts connections width between 1 and 5.", 1, 5, true);
    visual->Expand();

    ui::CPropertyGridItem* connections =
        AddGroup(cat, "3D Marker Connections", kConnectionsGroup, "Connections between 3D markers");
    AddCheck(connections, "Connect markers", kConnectMarkers,
             "If checked markers will be connected in the view for 3D reconstruction.");
    AddButtons(connections, "Add/Remove Connection", kAddRemoveConnection, "Add or remove connection between 3D markers",
               {{kIconAdd, "Add new 3D connection"}, {kIconRemove, "Remove existing 3D connection"}});
    // The connections group and the Add/Remove row must already exist at this point, because
    // AddConnectionItems looks both up and returns without adding anything when one is missing.
    const CMrkConnect& list = g_pMetr3D->markerConnections;
    for (int i = 0; i < list.GetCount(); ++i)
        AddConnectionItems(i);
    connections->Expand();
    cat->Expand();
}

// Builds the rows of connection i: a name row with the colour and the two markers beneath it. It
// serves the full build, which calls it for every connection in turn, and AddConnection, which
// calls it for the new last one. The connection must already be in the list, since its name,
// colour and markers are read from there.
void CPropWndTavima::AddConnectionItems(int i)
{
    if (!g_pMetr3D || i < 0)
        return;
    ui::CPropertyGridItem* group = FindItem(kConnectionsGroup);
    ui::CPropertyGridItem* count = FindItem(kAddRemoveConnection);
    if (!group || !count)
        return;
    QuietScope quiet(m_quiet);
    const CMrkConnect& list = g_pMetr3D->markerConnections;
    const auto index = static_cast<std::uint32_t>(i);
    // The button row shows the number of connections. Writing i + 1 is right because i is the last
    // connection so far: a build with three connections writes 1, 2 and 3 and ends on the total. A
    // call for a connection in the middle would show too small a number.
    count->SetValue(Format("%d", i + 1));
    // The caption comes from the connection's id and the value from its name. The user edits the
    // value, while the caption stays as built.
    auto name = std::make_unique<shell::CQVXCustomGridItem>(Format("3D Connection %d", list.GetConnectionId(i) + 1));
    ui::CPropertyGridItem* row = Add(group, std::move(name), Id(index, kConnectionName), nullptr);
    row->SetValue(list.GetConnectionName(i));
    auto* color = Add(row, std::make_unique<shell::CQVXCustomColorCheckBoxItem>("Color"), Id(index, kConnectionColor),
                      "Connection color.");
    // The swatch works as the colour button here, so the check box is hidden and switched off. A
    // click on it is handled in OnConnectionColor.
    color->ShowCheckBox(false);
    color->SetCheckEnabled(false);
    std::uint8_t r = 0, g = 0, b = 0;
    list.GetConnectionColor(i, r, g, b);
    color->SetColor(r, g, b);
    for (std::uint32_t number : {kConnectionMarker1, kConnectionMarker2}) {
        auto* marker = Add(row,
                           std::make_unique<shell::CQVXCustomEnumItem>(
                               number == kConnectionMarker1 ? "Marker 1" : "Marker 2", 1),
                           Id(index, number), nullptr);
        // "N/A" takes data value 1, so marker k gets k + 1 and "Mrk 3" has the value 4.
        // MarkerEntryData and MarkerOfEntryData translate between this numbering and the marker
        // stored in the list, so list and helpers must change together.
        marker->GetConstraints()->AddConstraint("N/A", 1);
        for (int k = 1; k <= kMarkerEntries; ++k)
            marker->GetConstraints()->AddConstraint(Format("Mrk %d", k), k + 1);
        const int m = number == kConnectionMarker1 ? list.GetConnectionMarker1(i) : list.GetConnectionMarker2(i);
        marker->SetEnum(MarkerEntryData(m));
    }
    row->Expand();
}

void CPropWndTavima::RebuildCameraSideItems()
{
    // Goes through all possible sources and not just the active ones, because the camera
    // configuration may have changed since the rows were made and a source that is now off may
    // still have one. It also runs before the engine is tested, so old rows disappear even when no
    // new ones can be made.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ui::CPropertyGridItem* item = FindItem(static_cast<std::uint32_t>(i), kCameraSide))
            item->Remove();
    ui::CPropertyGridItem* group = FindItem(kCameraSideGroup);
    if (!group || !g_pTavima)
        return;
    QuietScope quiet(m_quiet);
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CameraActive(*g_pTavima, i)) {
            AddCameraSideItem(group, i);
            // A new row has no selection yet. A nonzero cameraSide means Side B, which is entry 2.
            SetEnumData(FindItem(static_cast<std::uint32_t>(i), kCameraSide),
                        g_pTavima->cameraSide[static_cast<std::size_t>(i)] ? 2 : 1);
        }
    group->Expand();
    InvalidateGrid();
}

void CPropWndTavima::Show(std::uint32_t index, std::uint32_t number, bool shown)
{
    if (ui::CPropertyGridItem* item = FindItem(index, number))
        item->SetHidden(!shown);
}

void CPropWndTavima::Enable(std::uint32_t index, std::uint32_t number, bool enable)
{
    EnableItem(FindItem(index, number), enable);
}

void CPropWndTavima::ApplyVisibility()
{
    CTavima* engine = g_pTavima;
    CMetr3D* metr = g_pMetr3D;
    const int connections = metr ? metr->markerConnections.GetCount() : 0;
    // Without 3D features a fixed set of rows is hidden and the state rules below are not
    // consulted.
    if (!Has3D()) {
        if (!engine || !metr)
            return;
        // The numbers from kConnectionName on are left to the next loop. Those rows exist once per
        // connection, and this loop would reach just the ones with index 0.
        for (std::uint32_t n = kCalibrationCategory; n <= kConnectionMarker2; ++n)
            if (HiddenWithout3D(n) && n < kConnectionName)
                Show(0, n, false);
        for (int i = 0; i < connections; ++i)
            for (std::uint32_t n : {kConnectionName, kConnectionMarker1, kConnectionMarker2})
                Show(static_cast<std::uint32_t>(i), n, false);
        InvalidateGrid();
        return;
    }
    // Without an engine the defaults of VisibilityState stay in force for the calibration fields,
    // while the camera question is still answered from the program-wide configuration.
    VisibilityState state;
    state.cameras = ConfigOf(engine).IsCameras();
    if (engine) {
        state.calibrationType = engine->GetCalibrationType();
        state.pairwiseSwitchMode = engine->GetPairwiseSwitchMode();
        state.referenceSwitchByTrials = engine->referenceSwitchMode != 0;
    }
    state.usePairwise = metr && metr->useEpipolarCheck;
    // ItemShown may give no answer for a number. Such a row keeps the visibility it has, which is
    // different from being hidden, so the optional must not be collapsed to false.
    for (std::uint32_t n = kCalibrationCategory; n < kConnectionName; ++n)
        if (std::optional<bool> shown = ItemShown(n, state))
            Show(0, n, *shown);
    for (int i = 0; i < connections; ++i)
        for (std::uint32_t n : {kConnectionName, kConnectionMarker1, kConnectionMarker2})
            if (std::optional<bool> shown = ItemShown(n, state))
                Show(static_cast<std::uint32_t>(i), n, *shown);
    InvalidateGrid();
}

// ---- refresh --------------------------------------------------------------------------------------

void CPropWndTavima::SetStatus(std::uint32_t number, const std::string& text, bool good)
{
    ui::CPropertyGridItem* item = FindItem(number);
    if (!item)
        return;
    // Text and colour are set together, so the row cannot show a good text on red. The text colour
    // is written again each time as well.
    item->SetValue(text);
    item->SetValueTextColor(kBlack);
    item->SetValueBackColor(good ? kStatusGood : kStatusBad);
}

void CPropWndTavima::SetPushButtonText(std::uint32_t number, const std::string& text)
{
    if (auto* button = As<shell::CQVXCustomColorCheckBoxItem>(FindItem(number))) {
        button->SetText(text);
        // The button text is no grid value, so the row is asked to repaint itself.
        button->RedrawGrid();
    }
}

std::string CPropWndTavima::GetCalibrationStatus() const
{
    ui::CPropertyGridItem* item = FindItem(kCalibrationStatus);
    // The text shown in the row is itself the source here, and an empty string means that the row
    // does not exist.
    return item ? item->GetValue() : std::string();
}

void CPropWndTavima::SetCalibrationStatus(const std::string& text)
{
    // Changes the text and leaves the background as the last SetStatus call made it. Use SetStatus
    // when the new text also changes between good and bad.
    if (ui::CPropertyGridItem* item = FindItem(kCalibrationStatus))
        item->SetValue(text);
}

void CPropWndTavima::RefreshAll()
{
    RefreshCalibrationItems();
    RefreshReconstructionItems();
    ApplyVisibility();
    InvalidateGrid();
}

void CPropWndTavima::RefreshCalibrationItems()
{
    CTavima* engine = g_pTavima;
    if (!engine)
        return;
    // The writes below are ordinary value changes to the grid. Without the muting they could reach
    // OnItemValueChanged and be applied to the engine as edits, and an edit of the board or of a
    // camera side discards the calibration.
    QuietScope quiet(m_quiet);
    const bool multi = engine->GetCalibrationType() != 0;
    SetEnumData(FindItem(kCalibrationType), multi ? 2 : 1);
    if (ui::CPropertyGridItem* text = FindItem(kCalibrationTypeText))
        text->SetValue(multi ? "Multi-Ref" : "Single-Ref");
    // The board in force: its entry, or its own text when no entry is that board (a board a
    // calibration file brought), so the item never shows a board the engine does not use.
    if (ui::CPropertyGridItem* grid = FindItem(kGridInUse)) {
        const int entry = PatternEntryOfBoard(*engine);
        SetEnumData(grid, entry);
        if (entry == 0)
            grid->SetValue(BoardText(*engine));
    }
    SetCheck(FindItem(kQualityPrompts), engine->GetQualityPrompts());
    if (ui::CPropertyGridItem* load = FindItem(kLoadNcf))
        load->SetValue(engine->GetCalibrationName());
    const bool running = engine->IsCalibrationRunning();
    SetPushButtonText(kCalibrationStart, running ? "Stop" : "Start");
    // During a run the status row is left alone, so a refresh does not replace a text set through
    // SetCalibrationStatus by "Uncalibrated".
    if (!running) {
        if (engine->IsCalibrated())
            SetStatus(kCalibrationStatus, "Calibrated", true);
        else
            SetStatus(kCalibrationStatus, "Uncalibrated", false);
    }
    // Writes a whole number to a slider row and skips a row that is missing or of another kind.
    auto slider = [&](std::uint32_t number, int value) {
        if (auto* s = As<shell::CQVXCustomSliderItem>(FindItem(number)))
            s->SetValue(static_cast<float>(value));
    };
    slider(kReferenceDelay, engine->GetReferenceFrameDelay());
    slider(kSnapshotsRequired, engine->GetSnapshotsRequired());
    slider(kSnapshotInterval, engine->GetSnapshotInterval());
    slider(kPairwiseMaxTrials, engine->GetPairwiseMaxTrials());
    slider(kReferenceMaxTrials, engine->referenceMaxTrials);
    SetCheck(FindItem(kGridVertical), engine->IsGridVertical());
    SetCheck(FindItem(kPairwiseCalibration), engine->IsPairwiseCalibration());

    // Mode 1 switches pairs after a number of trials, and any other value leaves it to the user.
    // The trials slider and the "Next Pair" button exclude each other: the first is of use in one
    // mode, the second in the other.
    const bool byTrials = engine->GetPairwiseSwitchMode() == 1;
    Show(0, kPairwiseSwitch, true);
    Show(0, kPairwiseMaxTrials, byTrials);
    Show(0, kPairwiseNextPair, !byTrials);
    SetEnumData(FindItem(kPairwiseSwitch), byTrials ? 1 : 2);

    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CameraActive(*engine, i))
            SetEnumData(FindItem(static_cast<std::uint32_t>(i), kCameraSide),
                        engine->cameraSide[static_cast<std::size_t>(i)] ? 2 : 1);
    // Multi-reference calibration works with Side A alone, as its entry in the type list says, so
    // there is no side to choose.
    Show(0, kCameraSideGroup, !multi);

    const bool referenceByTrials = engine->referenceSwitchMode != 0;
    // The rows for switching the reference pair belong to multi-reference calibration. With a
    // single reference all three are hidden, whatever the stored mode is. The drop-down still
    // receives its value below, so it is right when it appears again.
    if (multi) {
        Show(0, kReferenceSwitch, true);
        Show(0, kReferenceMaxTrials, referenceByTrials);
        Show(0, kReferenceNextPair, !referenceByTrials);
    } else {
        Show(0, kReferenceSwitch, false);
        Show(0, kReferenceMaxTrials, false);
        Show(0, kReferenceNextPair, false);
    }
    SetEnumData(FindItem(kReferenceSwitch), referenceByTrials ? 1 : 2);
}

void CPropWndTavima::RefreshReconstructionItems()
{
    CTavima* engine = g_pTavima;
    CMetr3D* metr = g_pMetr3D;
    if (!engine || !metr)
        return;
    QuietScope quiet(m_quiet);
    // A refresh forgets the selected connection. Pressing "Remove" afterwards does nothing until
    // the user selects a connection row again.
    m_selectedConnection = -1;
    SetCheck(FindItem(kRecordDv3), metr->writeLiveData);
    // Live 3D data can be recorded only with a calibration, so the check box is shown with its
    // value but locked until there is one.
    Enable(0, kRecordDv3, engine->IsCalibrated());
    if (metr->dataReady)
        SetStatus(kReconstructionStatus, "Ready", true);
    else
        SetStatus(kReconstructionStatus, "Not ready", false);

    SetCheck(FindItem(kUsePairwise), metr->useEpipolarCheck);
    Enable(0, kUsePairwise, engine->HasPairwiseCalibration());
    Show(0, kTolerance, !metr->useEpipolarCheck);
    Show(0, kPairwiseTolerance, metr->useEpipolarCheck);

    // The synchronisation thread reads these options while it reconstructs: every write here
    // takes the reconstruction lock, as the value-change handlers do.
    const ToleranceRange range = ToleranceRangeFor(engine->squareSize, metr->maxRayGap);
    {
        settings::ReconstructionLock lock(*metr);
        // The tolerance is written back before the slider is filled, so the value the
        // reconstruction uses and the value on the screen are the same.
        metr->maxRayGap = range.tolerance;
    }
    // The limits are set before the value, so that the value is not judged against an older range.
    // The slider position is a whole number while the value keeps its fraction: a tolerance of 4.7
    // is shown as 4.7 with the thumb at 4.
    if (auto* tolerance = As<shell::CQVXCustomSliderItem>(FindItem(kTolerance))) {
        tolerance->SetFloatRange(1.0f, static_cast<float>(range.maximum));
        tolerance->SetRange(1, range.maximum);
        tolerance->SetValue(static_cast<float>(range.tolerance));
        tolerance->SetSliderPos(static_cast<int>(range.tolerance));
        InvalidateGrid();
    }
    if (auto* pairwise = As<shell::CQVXCustomFloatValueSliderItem>(FindItem(kPairwiseTolerance)))
        pairwise->SetValue(static_cast<float>(metr->maxEpipolarResidual));

    // Must follow the lines that set the pairwise rows from the old flag, because it overrules
    // them. One active camera on Side B rules out the pairwise check: the flag is cleared, the
    // plain tolerance row comes back and the check box is locked, even if pairwise data exist.
    if (engine->IsAnySideBActive()) {
        {
            settings::ReconstructionLock lock(*metr);
            metr->useEpipolarCheck = false;
        }
        SetCheck(FindItem(kUsePairwise), false);
        Show(0, kTolerance, true);
        Show(0, kPairwiseTolerance, false);
        Enable(0, kUsePairwise, false);
    } else if (engine->HasPairwiseCalibration()) {
        Enable(0, kUsePairwise, true);
    }
    SetEnumData(FindItem(kDataSource2D), metr->useDvtFiles ? 2 : 1);
    // The row does not keep the name of the loaded file, it is emptied on each refresh.
    if (ui::CPropertyGridItem* load = FindItem(kLoadDv3))
        load->SetValue({});

    SetCheck(FindItem(kTrajectory), g_VisualizStruct3D.show3DTrajectory != 0);
    if (auto* radius = As<shell::CQVXCustomSliderItem>(FindItem(kPointRadius)))
        radius->SetValue(static_cast<float>(g_VisualizStruct3D.GetPointSize()));
    // The width is a float in the drawing settings but the slider steps in whole numbers, so a
    // stored 2.6 is shown as 2.
    if (auto* width = As<shell::CQVXCustomSliderItem>(FindItem(kConnectionWidth)))
        width->SetValue(std::floor(g_VisualizStruct3D.connectionsWidth));
    SetCheck(FindItem(kConnectMarkers), g_VisualizStruct3D.connect3DPoints != 0);

    const CMrkConnect& list = metr->markerConnections;
    // Updates colour and markers of rows that already exist and creates none. Row index and list
    // index must therefore agree, which AddConnection and RemoveSelectedConnection take care of.
    // The name row is not rewritten here.
    for (int i = 0; i < list.GetCount(); ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        if (auto* color = As<shell::CQVXCustomColorCheckBoxItem>(FindItem(index, kConnectionColor))) {
            std::uint8_t r = 0, g = 0, b = 0;
            list.GetConnectionColor(i, r, g, b);
            color->SetColor(r, g, b);
        }
        SetEnumData(FindItem(index, kConnectionMarker1), MarkerEntryData(list.GetConnectionMarker1(i)));
        SetEnumData(FindItem(index, kConnectionMarker2), MarkerEntryData(list.GetConnectionMarker2(i)));
    }
}

// ---- enabling -------------------------------------------------------------------------------------

void CPropWndTavima::DisableItems(bool runControls)
{
    DisableCalibrationItems(runControls);
    DisableReconstructionItems();
}

// Locks the calibration settings. With runControls set, the start button and both "Next Pair"
// buttons are locked too. With it clear they are explicitly enabled, so a run can still be stopped
// or moved on to the next pair while its settings are fixed.
void CPropWndTavima::DisableCalibrationItems(bool runControls)
{
    for (std::uint32_t n : {kCalibrationType, kGridInUse, kLoadNcf, kSaveNcf, kReferenceDelay, kGridVertical,
                            kReferenceSwitch, kReferenceMaxTrials, kSnapshotInterval, kSnapshotsRequired,
                            kPairwiseCalibration, kPairwiseSwitch, kPairwiseMaxTrials})
        Enable(0, n, false);
    // Loops over all possible sources. A source without a row is skipped, because EnableItem
    // ignores a null row.
    for (int i = 0; i < kMaxVideoSources; ++i)
        Enable(static_cast<std::uint32_t>(i), kCameraSide, false);
    if (ui::CPropertyGridItem* text = FindItem(kCalibrationTypeText))
        text->SetReadOnly(true);
    for (std::uint32_t n : {kCalibrationStart, kReferenceNextPair, kPairwiseNextPair})
        Enable(0, n, !runControls);
    InvalidateGrid();
}

// Locks what feeds the reconstruction. The trajectory, point radius and connection width rows are
// not in the list, nor are a connection's name and colour, so these keep the state they have.
void CPropWndTavima::DisableReconstructionItems()
{
    for (std::uint32_t n : {kDataSource2D, kUsePairwise, kTolerance, kPairwiseTolerance, kReconstructionStart, kLoadDv3,
                            kRecordDv3, kConnectMarkers, kAddRemoveConnection})
        Enable(0, n, false);
    const int connections = g_pMetr3D ? g_pMetr3D->markerConnections.GetCount() : 0;
    // Marker rows exist once per connection and are addressed by the connection's index, so they
    // need a loop of their own.
    for (int i = 0; i < connections; ++i) {
        Enable(static_cast<std::uint32_t>(i), kConnectionMarker1, false);
        Enable(static_cast<std::uint32_t>(i), kConnectionMarker2, false);
    }
}

// The counterpart of DisableCalibrationItems. It also enables the three run buttons, whichever
// runControls value was used for locking.
void CPropWndTavima::EnableCalibrationItems()
{
    for (std::uint32_t n : {kCalibrationType, kGridInUse, kLoadNcf, kSaveNcf, kCalibrationStart, kReferenceDelay,
                            kGridVertical, kReferenceSwitch, kReferenceMaxTrials, kReferenceNextPair, kSnapshotInterval,
                            kSnapshotsRequired, kPairwiseCalibration, kPairwiseSwitch, kPairwiseMaxTrials,
                            kPairwiseNextPair})
        Enable(0, n, true);
    for (int i = 0; i < kMaxVideoSources; ++i)
        Enable(static_cast<std::uint32_t>(i), kCameraSide, true);
    if (ui::CPropertyGridItem* text = FindItem(kCalibrationTypeText))
        text->SetReadOnly(false);
    InvalidateGrid();
}

void CPropWndTavima::EnableItems()
{
    EnableCalibrationItems();
    // These two rows are not simply opened again. Recording needs a calibration and the pairwise
    // check needs pairwise data, so both follow the engine and stay locked when it is absent.
    Enable(0, kRecordDv3, g_pTavima && g_pTavima->IsCalibrated());
    Enable(0, kUsePairwise, g_pTavima && g_pTavima->HasPairwiseCalibration());
    for (std::uint32_t n : {kDataSource2D, kTolerance, kPairwiseTolerance, kReconstructionStart, kLoadDv3,
                            kConnectMarkers, kAddRemoveConnection})
        Enable(0, n, true);
    const int connections = g_pMetr3D ? g_pMetr3D->markerConnections.GetCount() : 0;
    for (int i = 0; i < connections; ++i) {
        Enable(static_cast<std::uint32_t>(i), kConnectionMarker1, true);
        Enable(static_cast<std::uint32_t>(i), kConnectionMarker2, true);
    }
}

// ---- notifications --------------------------------------------------------------------------------

void CPropWndTavima::OnSelectionChanged(ui::CPropertyGridItem* item)
{
    // Remembers the last connection whose name row was selected. Other rows do not clear it, and
    // "Remove" depends on that: pressing the button selects another row. Selecting the row with
    // index 2 and then pressing "Remove" still finds 2 here.
    if (item && PackedIdLow16(item->GetID()) == kConnectionName)
        m_selectedConnection = static_cast<int>(PackedIdHigh16(item->GetID()));
}

void CPropWndTavima::OnEditChanged(ui::CPropertyGridInplaceEdit* edit)
{
    // The length limit applies while the user types and concerns connection names only. Edits in
    // other rows pass without it.
    if (edit && edit->GetItem() && PackedIdLow16(edit->GetItem()->GetID()) == kConnectionName)
        LimitInplaceEditText(edit, kMaxConnectionName);
}

void CPropWndTavima::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    // A positive counter means that a build or a refresh is writing, so the change is already in
    // the engine and must not be applied again.
    if (!item || m_quiet > 0)
        return;
    // The id tells which row changed and for which camera or connection. An id of 131072 plus
    // kCameraSide gives index 2 and the number kCameraSide, so the third source is changed. For
    // rows without an index the high half is 0 and the handlers ignore it.
    const std::uint32_t index = PackedIdHigh16(item->GetID());
    const std::uint32_t number = PackedIdLow16(item->GetID());
    switch (number) {
    case kCalibrationType:
    case kGridInUse:
    case kQualityPrompts:
    case kReferenceDelay:
    case kGridVertical:
    case kReferenceSwitch:
    case kReferenceMaxTrials:
    case kReferenceNextPair:
    case kSnapshotInterval:
    case kSnapshotsRequired:
    case kPairwiseCalibration:
    case kPairwiseSwitch:
    case kPairwiseMaxTrials:
    case kPairwiseNextPair:
    case kCameraSide:
        OnCalibrationSettingChanged(index, number, item);
        break;
    case kLoadNcf:
        OnLoadCalibrationFile();
        break;
    case kSaveNcf:
        OnSaveCalibrationFile();
        break;
    case kCalibrationStart:
        OnStartStopCalibration();
        break;
    case kDataSource2D:
    case kUsePairwise:
    case kTolerance:
    case kPairwiseTolerance:
    case kReconstructionStart:
    case kLoadDv3:
    case kRecordDv3:
    case kTrajectory:
    case kPointRadius:
    case kConnectionWidth:
    case kConnectMarkers:
    case kAddRemoveConnection:
    case kConnectionName:
    case kConnectionColor:
    case kConnectionMarker1:
    case kConnectionMarker2:
        OnReconstructionItemChanged(index, number, item);
        break;
    default:
        break;
    }
    // Redraws even when no case matched or the handler returned early, because the handlers may
    // have changed other rows.
    InvalidateGrid();
}

// ---- calibration settings -------------------------------------------------------------------------

void CPropWndTavima::OnCalibrationSettingChanged(std::uint32_t index, std::uint32_t number,
                                                 ui::CPropertyGridItem* item)
{
    CTavima* engine = g_pTavima;
    // These three readers return 0 or false when the row is of another class. For drop-downs 0 is
    // never a valid entry, since the entries count from 1.
    auto enumData = [&] {
        auto* e = As<ui::CPropertyGridItemEnum>(item);
        return e ? e->GetEnum() : 0;
    };
    auto checked = [&] {
        auto* c = As<shell::CQVXCustomCheckBoxItem>(item);
        return c && c->GetCheck();
    };
    auto sliderValue = [&] {
        auto* s = As<shell::CQVXCustomSliderItem>(item);
        // The engine takes whole numbers, so a fraction is cut off and not rounded: 4.9 becomes 4.
        return s ? static_cast<int>(std::trunc(s->GetValue())) : 0;
    };
    if (!engine)
        return;
    switch (number) {
    case kCalibrationType: {
        const int data = enumData();
        // Anything but the two known entries is dropped, so an unset drop-down cannot switch the
        // engine to multi-reference.
        if (data != 1 && data != 2)
            return;
        engine->SetCalibrationType(data == 1 ? 0 : 1);
        ApplyVisibility();
        RefreshCalibrationItems();
        RefreshReconstructionItems();
        // Needed again after the refreshes, because they show some rows without looking at the
        // camera configuration.
        ApplyVisibility();
        InvalidateGrid();
        break;
    }
    case kGridInUse:
        // The board is found by the text of the row and not by its data value. A calibration was
        // measured with a particular board, so choosing one here discards the calibration in
        // force.
        ApplyCalibrationPattern(*engine, PatternPositionOfText(item->GetValue()));
        DiscardCalibration();
        break;
    case kQualityPrompts:
        engine->SetQualityPrompts(checked());
        break;
    case kGridVertical:
        engine->SetGridVertical(checked());
        break;
    case kPairwiseCalibration:
        engine->SetPairwiseCalibration(checked());
        break;
    case kReferenceDelay:
        engine->SetReferenceFrameDelay(sliderValue());
        break;
    case kSnapshotInterval:
        engine->SetSnapshotInterval(sliderValue());
        break;
    case kSnapshotsRequired:
        engine->SetSnapshotsRequired(sliderValue());
        break;
    case kPairwiseMaxTrials:
        engine->SetPairwiseMaxTrials(sliderValue());
        break;
    case kReferenceMaxTrials:
        engine->referenceMaxTrials = sliderValue();
        break;
    // The stored mode is 1 for trials and 0 for the user, while the entries are 1 and 2. The two
    // dependent rows are switched right here, so no full refresh is needed. The pairwise case
    // below works the same way.
    case kReferenceSwitch: {
        const bool byTrials = enumData() == 1;
        engine->referenceSwitchMode = byTrials ? 1 : 0;
        Show(0, kReferenceMaxTrials, byTrials);
        Show(0, kReferenceNextPair, !byTrials);
        break;
    }
    case kPairwiseSwitch: {
        const bool byTrials = enumData() == 1;
        engine->SetPairwiseSwitchMode(byTrials ? 1 : 0);
        Show(0, kPairwiseMaxTrials, byTrials);
        Show(0, kPairwiseNextPair, !byTrials);
        break;
    }
    // The button stores no setting. It leaves a request in the engine, and the pairwise button
    // does the same with a request of its own.
    case kReferenceNextPair:
        engine->SetNextPairRequest(true);
        break;
    case kPairwiseNextPair:
        engine->SetPairwiseNextPairRequest(true);
        break;
    case kCameraSide:
        OnCameraSideChanged(static_cast<int>(index), enumData());
        break;
    default:
        break;
    }
}

// Stores the side of one camera and keeps the pairwise check off as long as an active camera is on
// Side B. The calibration is discarded on every path, because it was made with the cameras on
// their former sides.
void CPropWndTavima::OnCameraSideChanged(int source, int data)
{
    CTavima* engine = g_pTavima;
    if (!engine || source < 0 || source >= CTavima::kViews) {
        DiscardCalibration();
        return;
    }
    auto& side = engine->cameraSide[static_cast<std::size_t>(source)];
    bool sideB = data == 2;
    // Moving one camera to Side A is not enough to lift the restriction. With sources 0 and 1 on
    // Side B, setting source 0 to "Side A" stores 0 but still takes the Side B branch because of
    // source 1. Setting source 1 as well leaves none on Side B, and the method ends here.
    if (data == 1) {
        side = 0;
        if (!engine->IsAnySideBActive()) {
            // The check box depends on pairwise data, and the discard that follows clears them for
            // a calibrated engine.
            if (engine->HasPairwiseCalibration())
                Enable(0, kUsePairwise, false);
            DiscardCalibration();
            return;
        }
        sideB = true;  // another active source is still on Side B
    }
    if (sideB) {
        if (data == 2)
            side = 1;
        // The synchronisation thread reads the flag under the reconstruction's lock.
        if (g_pMetr3D) {
            settings::ReconstructionLock lock(*g_pMetr3D);
            g_pMetr3D->useEpipolarCheck = false;
        }
        {
            // The check box is changed by the code here, so the change is muted. Otherwise it
            // could come back through OnItemValueChanged as a user edit.
            QuietScope quiet(m_quiet);
            SetCheck(FindItem(kUsePairwise), false);
        }
        Show(0, kTolerance, true);
        Show(0, kPairwiseTolerance, false);
        Enable(0, kUsePairwise, false);
    }
    DiscardCalibration();
}

void CPropWndTavima::DiscardCalibration()
{
    CTavima* engine = g_pTavima;
    // An uncalibrated engine has nothing to lose, so repeated changes of board or side return here
    // and leave the status and file rows as they are.
    if (!engine || !engine->IsCalibrated())
        return;
    SetStatus(kCalibrationStatus, "Uncalibrated", false);
    {
        // The flags, the data and the name change together under the calibration lock. A thread
        // that takes the same lock cannot find the engine marked as calibrated with its data
        // already cleared.
        CTavima::CalibrationLock lock(*engine);
        engine->SetCalibrated(false);
        engine->SetHasPairwiseCalibration(false);
        engine->ClearCalibrationData();
        engine->SetCalibrationName({});
    }
    if (ui::CPropertyGridItem* load = FindItem(kLoadNcf))
        load->SetValue({});
}

// One button both starts and stops, and the engine's running state decides which. Starting asks
// for the result file first, opens it, and only then hands over to the main frame.
void CPropWndTavima::OnStartStopCalibration()
{
    CTavima* engine = g_pTavima;
    if (!engine)
        return;
    // Stopping leaves no usable calibration, so the status goes back to red together with the
    // button text.
    if (engine->IsCalibrationRunning()) {
        SetPushButtonText(kCalibrationStart, "Start");
        PaneHost().Stop3DCalibration();
        SetStatus(kCalibrationStatus, "Uncalibrated", false);
        return;
    }
    // Cancelling the dialog ends the start before anything has changed, so the calibration in
    // force and its file name remain.
    std::optional<std::string> path = ui::CurrentPrompts().FileDialog(NcfSaveRequest(PaneHost().GetDataRootFolder()));
    if (!path)
        return;
    // The length passed on includes the terminating zero: "run.ncf" has 7 characters and gives 8.
    engine->OpenCalibrationFile(path->c_str(), static_cast<int>(path->size()) + 1);
    if (!engine->calibrationStream) {
        // A run whose result cannot be written is not started.
        ShowMessage(CannotCreateText(*path).c_str());
        return;
    }
    // From here on the old file name no longer describes what the engine is working on, so it is
    // removed from the engine and from the row.
    engine->SetCalibrationName({});
    if (ui::CPropertyGridItem* load = FindItem(kLoadNcf))
        load->SetValue({});
    // Button and status are set before the start call. Whether the run really began is then read
    // from the engine, because Start3DCalibration is not asked for a result.
    SetPushButtonText(kCalibrationStart, "Stop");
    SetStatus(kCalibrationStatus, "Uncalibrated", false);
    PaneHost().Start3DCalibration();
    if (!engine->IsCalibrationRunning()) {
        // The main frame refused to start (it said why): no run owns the new file, and the
        // button offers Start again. The calibration already on disk is kept.
        engine->DeleteCalibrationFile();
        SetPushButtonText(kCalibrationStart, "Start");
    }
}

void CPropWndTavima::OnLoadCalibrationFile()
{
    CTavima* engine = g_pTavima;
    if (!engine)
        return;
    // No calibration is needed to load one, and cancelling leaves everything as it is, without a
    // refresh.
    std::optional<std::string> path = ui::CurrentPrompts().FileDialog(NcfOpenRequest());
    if (!path)
        return;
    int result = 0;
    {
        // The file is read under the engine's locks into a copy that replaces the calibration
        // only when it loads, so a bad file never wipes a good one. The settings are not reset
        // before the read: the file's settings record replaces them, and a file without one (a
        // run of an earlier build) is read with the board and timing in force instead of the
        // factory 7 x 4 board.
        CTavima::CalibrationLock lock(*engine);
        result = engine->LoadCalibrationFile(path->c_str());
        if (result == 1) {
            // After a successful load the engine's frame size is taken from source 0. The locals
            // start with the engine's own size, so a value that the call does not change is
            // written back as it was.
            int width = engine->imageWidth, height = engine->imageHeight;
            PaneHost().GetSourceFrameSize(0, width, height);
            engine->imageWidth = width;
            engine->imageHeight = height;
        }
    }
    const VideoConfigState& config = engine->VideoConfig();
    if (result == 0) {
        // Not loaded (the engine said why): the item keeps the file in force.
    } else if (result == 2) {
        // Not loaded either: the calibration and the file in force stay.
        if (config.IsCameras() || config.IsFiles()) {
            // The warning goes to the program log and to the capture log, so the user sees it as
            // well. Without cameras or files configured there are no sources to compare with, and
            // nothing is reported.
            NorvLog& log = TheNorvLog();
            log.SetLocation("propwndtavima", __LINE__, 0);
            log.LogCode(kFewerCamerasCode, "%s", kFewerCamerasText);
            PaneHost().PrintCaptureLog(kFewerCamerasCode, kFewerCamerasText);
        }
    } else {
        // The name is stored only on this path. After the results 0 and 2 the engine and the row
        // go on naming the file that is really in force.
        engine->SetCalibrationName(*path);
        if (ui::CPropertyGridItem* load = FindItem(kLoadNcf))
            load->SetValue(*path);
    }
    // Runs after a failed load too. The rows are filled from the engine, so they are right for
    // either outcome.
    RefreshCalibrationItems();
    RefreshReconstructionItems();
    ApplyVisibility();
    InvalidateGrid();
}

void CPropWndTavima::OnSaveCalibrationFile()
{
    CTavima* engine = g_pTavima;
    if (!engine)
        return;
    // Tested before the dialog, so the user is not asked for a file name that could not be used.
    if (!engine->IsCalibrated()) {
        ShowMessage(kNothingToSaveText);
        return;
    }
    std::optional<std::string> path = ui::CurrentPrompts().FileDialog(NcfSaveRequest(PaneHost().GetDataRootFolder()));
    if (!path)
        return;
    // The file is written under the engine's calibration locks; a message waits until they are
    // released again.
    bool complete = false;
    {
        CTavima::CalibrationLock lock(*engine);
        engine->OpenCalibrationFile(path->c_str(), static_cast<int>(path->size()) + 1);
        // Without a stream nothing is written, complete stays false and the message at the end
        // reports the failure.
        if (engine->calibrationStream) {
            // The settings come first and the camera sides last. The optional records lie between
            // them: cameras that are active and have a matrix, the reference chain for
            // multi-reference calibration, and those pairs that are present.
            engine->WriteSettingsRecords();
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (CameraActive(*engine, i) && !engine->cameraMatrix[static_cast<std::size_t>(i)].empty())
                    engine->WriteCameraRecords(i);
            if (engine->GetCalibrationType() != 0)
                engine->WriteReferenceChainRecord();
            if (engine->HasPairwiseCalibration())
                for (int j = 0; j < CTavima::kPairs; ++j)
                    if (engine->pairs[static_cast<std::size_t>(j)].present)
                        engine->WritePairRecord(j);
            // The sides record completes the file: only then does it replace the old one.
            engine->WriteCameraSidesRecord();
            // Success is judged by what is on the disk. While the file is being written it carries
            // the extra ending ".tmp". If both rig.ncf and rig.ncf.tmp exist, the first is the old
            // file that was not replaced, and the save counts as incomplete.
            complete = std::filesystem::exists(*path) && !std::filesystem::exists(*path + ".tmp");
            // Nothing else is appended to the saved calibration; an incomplete file is dropped
            // and the calibration already on disk is kept.
            if (complete)
                engine->CloseCalibrationFile();
            else
                engine->DeleteCalibrationFile();
        }
    }
    if (!complete)
        ShowMessage(CannotCreateText(*path).c_str());
}

// ---- reconstruction, 3D drawing and connections ---------------------------------------------------

void CPropWndTavima::OnReconstructionItemChanged(std::uint32_t index, std::uint32_t number,
                                                 ui::CPropertyGridItem* item)
{
    CMetr3D* metr = g_pMetr3D;
    auto checked = [&] {
        auto* c = As<shell::CQVXCustomCheckBoxItem>(item);
        return c && c->GetCheck();
    };
    auto sliderValue = [&] {
        auto* s = As<shell::CQVXCustomSliderItem>(item);
        return s ? s->GetValue() : 0.0;
    };
    // Drawing options take effect in the view at once, and a closed view is left alone.
    auto redrawView = [&] {
        if (m_view->IsOpen())
            m_view->Redraw();
    };
    // The synchronisation thread reads the options under the reconstruction lock.
    auto locked = [&](auto&& write) {
        // Dereferences the reconstruction, so callers must test metr first. The lock is held just
        // for the write and is free again before rows are shown or hidden.
        settings::ReconstructionLock lock(*metr);
        write();
    };
    switch (number) {
    case kDataSource2D:
        // Entry 1 stands for AVI files and entry 2 for DVT files, so every value other than 1
        // selects DVT.
        if (metr)
            if (auto* e = As<ui::CPropertyGridItemEnum>(item))
                locked([&] { metr->useDvtFiles = e->GetEnum() != 1; });
        break;
    case kUsePairwise:
        if (metr) {
            locked([&] { metr->useEpipolarCheck = checked(); });
            // The two checks have separate tolerances, so the rows change places together with the
            // flag.
            Show(0, kTolerance, !metr->useEpipolarCheck);
            Show(0, kPairwiseTolerance, metr->useEpipolarCheck);
        }
        break;
    case kTolerance:
        if (metr)
            locked([&] { metr->maxRayGap = sliderValue(); });
        break;
    case kPairwiseTolerance:
        if (metr)
            if (auto* s = As<shell::CQVXCustomFloatValueSliderItem>(item))
                locked([&] { metr->maxEpipolarResidual = static_cast<double>(s->GetValue()); });
        break;
    case kRecordDv3:
        if (metr)
            locked([&] { metr->writeLiveData = checked(); });
        break;
    case kTrajectory:
        g_VisualizStruct3D.show3DTrajectory = checked() ? 1 : 0;
        redrawView();
        break;
    case kPointRadius:
        // The size is cut to a whole number first, so 7.8 becomes 7. The view then receives
        // pointRadius from the drawing settings and not the slider value, so SetPointSize must
        // come before it.
        g_VisualizStruct3D.SetPointSize(static_cast<int>(std::trunc(sliderValue())));
        if (m_view->IsOpen()) {
            m_view->SetPointRadius(g_VisualizStruct3D.pointRadius);
            m_view->Redraw();
        }
        break;
    case kConnectionWidth:
        // Cut to a whole number like the point size, which matches the rounding down in the
        // refresh, so the slider shows the same width later.
        g_VisualizStruct3D.connectionsWidth = static_cast<float>(std::trunc(sliderValue()));
        if (m_view->IsOpen()) {
            m_view->SetConnectionWidth(g_VisualizStruct3D.connectionsWidth);
            m_view->Redraw();
        }
        break;
    case kConnectMarkers:
        g_VisualizStruct3D.connect3DPoints = checked() ? 1 : 0;
        redrawView();
        break;
    case kAddRemoveConnection:
        if (auto* buttons = As<shell::CQVXCustom3ButtonBoxItem>(item)) {
            const int pressed = buttons->GetPressedButton();
            // Other values, such as no button at all, change nothing. The view is redrawn only
            // while connections are drawn, because otherwise the change would not be visible.
            if (pressed == 1)
                AddConnection();
            else if (pressed == 2)
                RemoveSelectedConnection();
            if (g_VisualizStruct3D.connect3DPoints)
                redrawView();
        }
        break;
    case kConnectionName:
        OnConnectionRenamed(static_cast<int>(index), item);
        break;
    case kConnectionColor:
        OnConnectionColor(static_cast<int>(index), As<shell::CQVXCustomColorCheckBoxItem>(item));
        break;
    case kConnectionMarker1:
    case kConnectionMarker2:
        // The row may carry an index that the list no longer has, so it is compared with the
        // current count. The drop-down value is converted before the lock is taken, and which
        // marker is set depends on the row number.
        if (metr && static_cast<int>(index) < metr->markerConnections.GetCount())
            if (auto* e = As<ui::CPropertyGridItemEnum>(item)) {
                const int marker = MarkerOfEntryData(e->GetEnum());
                locked([&] {
                    if (number == kConnectionMarker1)
                        metr->markerConnections.SetConnectionMarker1(static_cast<int>(index), marker);
                    else
                        metr->markerConnections.SetConnectionMarker2(static_cast<int>(index), marker);
                });
            }
        break;
    case kReconstructionStart:
        OnStartReconstruction();
        break;
    case kLoadDv3:
        OnLoadDv3File();
        break;
    default:
        break;
    }
}

void CPropWndTavima::OnConnectionRenamed(int index, ui::CPropertyGridItem* item)
{
    CMetr3D* metr = g_pMetr3D;
    if (!metr || index < 0 || index >= metr->markerConnections.GetCount())
        return;
    CMrkConnect& list = metr->markerConnections;
    // The old name is read before the check because the row already shows the new one. A blank or
    // duplicate name is refused with a message and the row is put back. The list changes only when
    // the name is accepted.
    const std::string old = list.GetConnectionName(index);
    const std::string name = item->GetValue();
    switch (CheckConnectionName(list, index, name)) {
    case NameCheck::Blank:
        ShowMessage(kBlankNameText);
        item->SetValue(old);
        break;
    case NameCheck::Duplicate:
        ShowMessage(kDuplicateNameText);
        item->SetValue(old);
        break;
    case NameCheck::Accepted:
        list.SetConnectionName(index, name);
        break;
    }
}

void CPropWndTavima::OnConnectionColor(int index, shell::CQVXCustomColorCheckBoxItem* item)
{
    CMetr3D* metr = g_pMetr3D;
    // A change notice does not by itself mean that the swatch was clicked, so the colour dialog
    // opens only after a real click.
    if (!metr || !item || !item->IsColorClicked() || index < 0 || index >= metr->markerConnections.GetCount())
        return;
    CMrkConnect& list = metr->markerConnections;
    std::uint8_t r = 0, g = 0, b = 0;
    list.GetConnectionColor(index, r, g, b);
    ui::ColorRequest request;
    // The dialog starts with the present colour. Cancelling it leaves the list and the swatch
    // unchanged.
    request.initial = RGB(r, g, b);
    if (std::optional<COLORREF> color = ui::CurrentPrompts().PickColor(request)) {
        list.SetConnectionColor(index, GetRValue(*color), GetGValue(*color), GetBValue(*color));
        item->SetColor(GetRValue(*color), GetGValue(*color), GetBValue(*color));
        item->RedrawGrid();
    }
    if (m_view->IsOpen())
        m_view->Redraw();
}

void CPropWndTavima::AddConnection()
{
    CMetr3D* metr = g_pMetr3D;
    if (!metr)
        return;
    CMrkConnect& list = metr->markerConnections;
    // The connection is added to the list first, because AddConnectionItems reads from there. With
    // two connections present the count becomes 3, the name "3D Connection 3" and the row index 2.
    list.AddConnection();
    const int n = list.GetCount();
    list.SetConnectionName(n - 1, Format("3D Connection %d", n));
    AddConnectionItems(n - 1);
}

void CPropWndTavima::RemoveSelectedConnection()
{
    CMetr3D* metr = g_pMetr3D;
    const int s = m_selectedConnection;
    if (!metr || s < 0)
        return;
    CMrkConnect& list = metr->markerConnections;
    const int n = list.GetCount();
    // The list may have become shorter since the row was selected. Such an index points at
    // nothing, so it is forgotten.
    if (s >= n) {
        m_selectedConnection = -1;
        return;
    }
    // The colour and marker rows are children of the name row and go with it.
    if (ui::CPropertyGridItem* row = FindItem(static_cast<std::uint32_t>(s), kConnectionName))
        row->Remove();
    // The rows behind the removed one move down by one index, as the list entries will. With four
    // connections and index 1 removed, the rows 2 and 3 become 1 and 2. Going upwards matters:
    // each target id has just been freed, so two rows never share an id.
    for (int j = s + 1; j < n; ++j)
        for (std::uint32_t number : {kConnectionName, kConnectionColor, kConnectionMarker1, kConnectionMarker2})
            if (ui::CPropertyGridItem* item = FindItem(static_cast<std::uint32_t>(j), number))
                item->SetID(Id(static_cast<std::uint32_t>(j - 1), number));
    list.RemoveConnection(s);
    if (ui::CPropertyGridItem* count = FindItem(kAddRemoveConnection))
        count->SetValue(Format("%d", list.GetCount()));
    // The old index now belongs to the next connection. Clearing it stops a second press from
    // removing that one without a new selection.
    m_selectedConnection = -1;
}

void CPropWndTavima::OnStartReconstruction()
{
    CTavima* engine = g_pTavima;
    CMetr3D* metr = g_pMetr3D;
    if (!engine || !metr)
        return;
    // All conditions are checked before the file dialog opens, and the first message shown comes
    // from the refusal found. A refused or cancelled start leaves the view and the loaded data
    // untouched.
    const ReconstructionRefusal refusal =
        CheckReconstruction(PaneHost().AreAllFileSourcesOpen(), engine->IsCalibrated(), metr->AreTrackingDataAvailable());
    if (refusal != ReconstructionRefusal::None) {
        ShowMessage(RefusalText(refusal));
        return;
    }
    std::optional<std::string> path = ui::CurrentPrompts().FileDialog(Dv3SaveRequest(PaneHost().GetDataRootFolder()));
    if (!path)
        return;
    // The view is told that its data are not ready before the reconstruction replaces them, and
    // its scene is rebuilt afterwards, so it does not draw data that are being changed.
    if (m_view->IsOpen())
        m_view->SetDataReady(false);
    metr->ReconstructToFile(*path);
    PaneHost().SeekFileSources();
    if (m_view->IsOpen())
        m_view->RebuildScene();
    // A full refresh, because the reconstruction status and the rows that depend on it may have
    // changed.
    RefreshAll();
}

void CPropWndTavima::OnLoadDv3File()
{
    CTavima* engine = g_pTavima;
    CMetr3D* metr = g_pMetr3D;
    if (!engine || !metr)
        return;
    // Loading replaces the reconstructed data, so the view is blocked first as in
    // OnStartReconstruction. The refresh and the scene rebuild below also run when the dialog is
    // cancelled, and then simply show the present state again.
    if (std::optional<std::string> path = ui::CurrentPrompts().FileDialog(Dv3OpenRequest())) {
        if (m_view->IsOpen())
            m_view->SetDataReady(false);
        metr->LoadDv3File(*path);
    }
    RefreshCalibrationItems();
    RefreshReconstructionItems();
    ApplyVisibility();
    InvalidateGrid();
    if (m_view->IsOpen())
        m_view->RebuildScene();
}
