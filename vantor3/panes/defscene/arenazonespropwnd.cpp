// The Scene pane and the grid of its window: ids, categories, rows, the rebuild, lookups and
// the editability switch.
#include "vantor3/panes/defscene/arenazonespropwnd.h"

#include "platform/ui/winapp.h"
#include "vantor3/core/packedid.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/defscene/sceneitems.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/defscene/scenepanes.h"
#include "vantor3/panes/defscene/scenetexts.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customslideritems.h"

#include <QAction>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

using shell::CQVXCustomCheckBoxItem;
using shell::CQVXCustomColorCheckBoxItem;
using shell::CQVXCustomEnumItem;
using shell::CQVXCustomGridItem;
using shell::CQVXCustomSliderItem;

// Packs the place of a row into one id: kind in the top 8 bits, zone in bits 14 to 23, shape in
// bits 4 to 13, row in the low 4. Kind 1, zone 2, shape 3, row 5 gives 16777216 + 32768 + 48 + 5 =
// 16810037. Zone and shape must stay below 1024 and row below 16. Arena rows use kind 0, zone and
// fiber rows kind 1.
UINT SceneItemId(int kind, int zone, int shape, int row)
{
    return MakePackedId8x10x10x4(static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(zone),
                                 static_cast<std::uint32_t>(shape), static_cast<std::uint32_t>(row));
}
int SceneIdKind(UINT id) { return static_cast<int>(PackedIdHigh8(id)); }
int SceneIdZone(UINT id) { return static_cast<int>(PackedIdBits14To23(id)); }
// The shape number in an id counts from 1, because 0 marks a row that belongs to no single shape.
// Subtract 1 to get the index in the model.
int SceneIdShape(UINT id) { return static_cast<int>(PackedIdBits4To13(id)); }
int SceneIdRow(UINT id) { return static_cast<int>(PackedIdLow4(id)); }

// ---- shared helpers ------------------------------------------------------------------------------

namespace sceneitems {

// Colors a row for photometry systems only; elsewhere the grid's own colors stay. The text colors
// are set together with the pale backgrounds, so that black text stands on them whatever the
// grid's defaults are.
void ApplyTint(ui::CPropertyGridItem& item)
{
    if (!PaneEdition().IsPhotometrySystem())
        return;
    item.SetCaptionTextColor(RGB(0, 0, 0));
    item.SetValueTextColor(RGB(0, 0, 0));
    item.SetCaptionBackColor(RGB(204, 204, 255));
    item.SetValueBackColor(RGB(238, 221, 255));
}

void Warn(const std::string& text) { ui::AfxMessageBox(text, MB_OK | MB_ICONWARNING); }

QVX_Arena* ArenaOf(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    return p ? p->GetArena() : nullptr;
}

// Gives null when the source or its arena is missing, so callers can go from a source number to a
// zone with one test.
QVX_BasicZOI* ZoneOf(int source, int zone)
{
    QVX_Arena* a = ArenaOf(source);
    return a ? a->GetZone(zone) : nullptr;
}

bool IsTrackingSource(int source) { return GetSourceProcessor(source) != nullptr && IsBehaviorTrackingSource(source); }
bool IsFiberSource(int source) { return GetSourceProcessor(source) != nullptr && IsPhotometryFiberSource(source); }

// A missing source or arena counts as 0 zones, so loops over the zones simply do not run.
int ZoneCountOf(int source)
{
    QVX_Arena* a = ArenaOf(source);
    return a ? a->GetZoneCount() : 0;
}

CThresholdItem::CThresholdItem(std::string caption) : CQVXCustomGridItem(std::move(caption))
{
    SetFlags(ui::PGF_HAS_EDIT);
}

// Accepts one to three digits, that is 0 to 999, and ignores the blanks and underscores of an edit
// mask. "0_7" becomes "07" and is written back as "7"; "-5" and "1a" are refused. The text is
// rewritten only on success.
bool CThresholdItem::CheckThresholdText(std::string& text)
{
    std::string digits;
    for (char c : text) {
        if (c == '_' || c == ' ')
            continue;
        if (c < '0' || c > '9')
            return false;
        digits += c;
    }
    // Both limits protect the conversion below: std::stoi throws on an empty string and on a
    // number too large for int, and three digits can cause neither.
    if (digits.empty() || digits.size() > 3)
        return false;
    text = FormatText("%d", std::stoi(digits));
    return true;
}

bool CThresholdItem::OnAfterEdit(std::string& text) { return CheckThresholdText(text); }

} // namespace sceneitems

using namespace sceneitems;

namespace {

// A custom text row without an in-place editor (its value is only shown).
std::unique_ptr<CQVXCustomGridItem> ShownRow(const std::string& caption)
{
    auto row = std::make_unique<CQVXCustomGridItem>(caption);
    row->SetFlags(0);
    return row;
}

// Gives a row its id, help and tint, then moves it into the parent, which owns it from then on.
// The returned pointer is only for further use of the row, for example as parent of child rows.
// The parent is not tested here, so callers check it first.
template <class T>
T* AddRow(ui::CPropertyGridItem* parent, std::unique_ptr<T> row, UINT id, const std::string& help, bool tint = true)
{
    row->SetID(id);
    row->SetDescription(help);
    if (tint)
        ApplyTint(*row);
    return parent->AddChildItem(std::move(row));
}

std::unique_ptr<CQVXCustomColorCheckBoxItem> ColorRow(const std::string& caption, QVX_ZoneColor color, bool checked)
{
    auto row = std::make_unique<CQVXCustomColorCheckBoxItem>(caption);
    row->SetColor(color.r, color.g, color.b);
    row->SetCheck(checked);  // not in a grid yet: no notification
    return row;
}

std::unique_ptr<CQVXCustomCheckBoxItem> CheckRow(const std::string& caption, bool checked)
{
    // As in ColorRow, the check is set before the row joins a grid, so it causes no notification.
    auto row = std::make_unique<CQVXCustomCheckBoxItem>(caption);
    row->SetCheck(checked);
    return row;
}

// Accepts null, so the result of FindItem can be passed straight in: both casts then give null and
// the last branch tests the item. The two custom kinds have their own Enable; any other item is
// switched through its read-only state.
void EnableItem(ui::CPropertyGridItem* item, bool enable)
{
    if (auto* c = dynamic_cast<CQVXCustomGridItem*>(item))
        c->Enable(enable);
    else if (auto* e = dynamic_cast<CQVXCustomEnumItem*>(item))
        e->Enable(enable);
    else if (item)
        item->SetReadOnly(!enable);
}

} // namespace

// ---- window table -----------------------------------------------------------------------------

CArenaZonesPropWnd* OpenSceneWnd(int source)
{
    CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, source);
    return IsPaneWndOpen(w) ? w : nullptr;
}

bool IsScenePaneOpen(int source) { return OpenSceneWnd(source) != nullptr; }

// A source can own more than one graph mode, so all six are tried and fn runs once for each open
// view that belongs to the source.
void ForEachOpenGraphView(int source, const std::function<void(CPhotoGraphView&)>& fn)
{
    for (int mode = 0; mode < 6; ++mode) {
        if (PhotoGraphSourceOfMode(mode) != source || !IsPhotoGraphPaneOpen(mode))
            continue;
        if (CPhotoGraphView* v = GetPhotoGraphView(mode))
            fn(*v);
    }
}

// ---- pane -----------------------------------------------------------------------------------------

CArenaZonesPropPane::CArenaZonesPropPane(int paneId)
    : CPropPaneFrame<CArenaZonesPropWnd>(PaneKind::Scene, paneId, SceneWndTable)
{
}

void CArenaZonesPropPane::FillClient() { GetWnd().Refresh(); }

int CArenaZonesPropPane::OnCreate()
{
    // The base class builds the window and toolbar that the steps below work on; its failure code
    // is handed on before any of them runs.
    if (CPropPaneFrame<CArenaZonesPropWnd>::OnCreate() == -1)
        return -1;
    StartToolbarUpdates();
    if (QToolBar* bar = GetToolbar()) {
        // The tooltips depend on state that changes outside this pane, such as the selection, the
        // video view and the file lock, so they are polled five times a second. The toolbar is the
        // parent of the timer, which therefore ends with it. The direct call below spares the
        // first 200 ms wait.
        auto* tips = new QTimer(bar);
        tips->setInterval(200);
        QObject::connect(tips, &QTimer::timeout, bar, [this] { UpdateShapeToolTips(); });
        tips->start();
        UpdateShapeToolTips();
    }
    return 0;
}

namespace {

// The tooltip and status text of a shape tool ("Draw Circle"): the tool alone while a drawing
// target is selected (or no video view is open), otherwise what the user has to do first. A
// played file takes shapes only while it is retracked.
std::string ShapeToolTip(const std::string& tool, bool hasView, bool hasArena, bool hasTarget, bool fileLocked)
{
    // In the form every greyed command's tooltip takes: its own text, then why in parentheses.
    if (hasView && fileLocked)
        return tool + " (" + kRetrackFirst + ")";
    // The file lock is tested first and so wins over a selected target: with a view open and the
    // file locked, the hint is to retrack even when a zone is selected. Without a view the tool
    // name stands alone, whatever the other flags say.
    if (!hasView || hasTarget)
        return tool;
    if (!hasArena)
        return tool + " (add an arena first with Add arena, then draw its outline)";
    return tool + " (select the arena or a zone in the list first)";
}

} // namespace

// Works out the state once for the source and then puts a matching hint on each of the four
// drawing tools. Sources that are not behavioral are left alone.
void CArenaZonesPropPane::UpdateShapeToolTips()
{
    QToolBar* bar = GetToolbar();
    const int src = GetSourceIndex();
    if (!bar || !IsBehavioralSource(src))
        return;
    const CSceneEditTarget& t = SceneEditTarget(src);
    const bool hasView = HasSceneVideoView(src);
    const bool hasArena = sceneitems::ArenaOf(src) != nullptr;
    const bool hasTarget = t.arenaSelected || t.zoneSelected;
    // In the overlay edition a locked file does not hold back drawing, so the retrack hint never
    // appears there.
    const bool fileLocked = !IsOverlayEdition() && IsFileLocked(src);
    for (QAction* a : bar->actions()) {
        std::string tool;
        // The command number travels as a property of the action. An action without it reads as 0
        // and falls to the default, as do the buttons that draw no shape.
        switch (a->property("norvCommandId").toUInt()) {
        case ID_SCENE_DRAW_CIRCLE: tool = "Draw Circle"; break;
        case ID_SCENE_DRAW_ELLIPSE: tool = "Draw Ellipse"; break;
        case ID_SCENE_DRAW_RECTANGLE: tool = "Draw Rectangle"; break;
        case ID_SCENE_DRAW_POLYGON: tool = "Draw Polygon"; break;
        default: continue;
        }
        const QString tip = QString::fromStdString(ShapeToolTip(tool, hasView, hasArena, hasTarget, fileLocked));
        // This runs on every timer tick, so the action is touched only when the hint has changed.
        // Both texts are always set together, so comparing the status text is enough for the two
        // of them.
        if (a->statusTip() != tip) {
            a->setStatusTip(tip);
            a->setToolTip(tip);
        }
    }
}

void CArenaZonesPropPane::SyncToolbarOptions()
{
    if (GetToolbar())
        SyncTextBelowIcons();
}

// The same commands serve zones and fibers, so the add and delete buttons take their wording from
// the kind of source. Commands not listed go to the base class.
std::string CArenaZonesPropPane::GetToolButtonText(UINT id) const
{
    switch (id) {
    case ID_SCENE_ADD_ARENA: return "Add arena";
    case ID_SCENE_ADD_ZONE: return IsPhotometryFiberSource(GetSourceIndex()) ? "Add Fiber" : "Add static zone";
    case ID_SCENE_ADD_DYNAMIC_ZONE: return "Add dynamic zone";
    case ID_SCENE_DELETE: return IsPhotometryFiberSource(GetSourceIndex()) ? "Delete Fiber" : "Delete";
    case ID_SCENE_DRAW_CIRCLE: return "Circle";
    case ID_SCENE_DRAW_ELLIPSE: return "Ellipse";
    case ID_SCENE_DRAW_RECTANGLE: return "Rectangle";
    case ID_SCENE_DRAW_POLYGON: return "Polygon";
    case ID_SCENE_UNION: return "Union";
    case ID_SCENE_INTERSECT: return "Intersect";
    case ID_SCENE_SUBTRACT: return "Subtract";
    case ID_SCENE_XOR: return "XOR";
    default: return CPropPaneFrame<CArenaZonesPropWnd>::GetToolButtonText(id);
    }
}

// ---- window: building -------------------------------------------------------------------------------

CArenaZonesPropWnd::CArenaZonesPropWnd() { SetInvalidateOnSize(false); }

// Clears every table slot that still points to this window. Without this, OpenSceneWnd and the
// other users of the table would be given a pointer to a destroyed window.
CArenaZonesPropWnd::~CArenaZonesPropWnd()
{
    for (CArenaZonesPropWnd*& w : SceneWndTable)
        if (w == this)
            w = nullptr;
}

QVX_SourceProcessor* CArenaZonesPropWnd::Processor() const { return GetSourceProcessor(GetSourceIndex()); }

void CArenaZonesPropWnd::BeginUpdate() { ResetGrid(); }

// Builds the whole grid from the model: one top category, then the arena rows and a category for
// each zone, or for photometry just the fibers. Without an arena, or with a source of neither
// kind, no category is added. A source that is behavioral is never treated as photometry as well.
void CArenaZonesPropWnd::Refresh()
{
    const int src = GetSourceIndex();
    {
        // The guards live only in this inner block. They are released before the editability step
        // below, which is no longer part of the rebuild.
        ScenePaneRefreshGuard guard;
        SilentItems silent(*this);
        BeginGridUpdate();
        QVX_SourceProcessor* p = Processor();
        QVX_Arena* arena = p ? p->GetArena() : nullptr;
        const bool behavioural = IsBehavioralSource(src);
        const bool photometry = !behavioural && IsPhotometrySource(src);
        if (arena && (behavioural || photometry)) {
            ui::CPropertyGridItemCategory* top =
                GetGrid().AddCategory(behavioural ? std::string("Arena") : FibersCategoryCaption(src));
            top->SetID(SceneItemId(kSceneKindArena, 0, 0, kSceneRowCategory));
            top->SetDescription(top->GetCaption());
            top->Expand();
            if (behavioural)
                AddArenaItems(top);
            const bool calibrated = p->IsScaleCalibrationUsed();
            // Position 0 means all fibers. The top category has no children yet, since the arena
            // rows are added for behavioral sources only, so nothing is removed and the fibers are
            // appended in order.
            if (photometry)
                InsertFiberCategory(0, top);  // every fiber in order
            // Runs for behavioral sources only; the photometry categories have already been made
            // above, and a second pass would add them twice.
            for (int k = 0; behavioural && k < arena->GetZoneCount(); ++k) {
                if (arena->GetZone(k)->kind == QVX_ZoneDynamic) {
                    AddDynamicZoneCategory(k, top);
                    if (calibrated)
                        UpdateRadiusItem(k);
                } else {
                    AddZoneCategory(k, top);
                    if (calibrated)
                        UpdateZoneShapeTexts(k);
                }
            }
        }
        EndGridUpdate();
    }
    // The rebuild has made new items that know nothing of a lock in force, so the lock has to be
    // applied to them again each time.
    if (SceneSourceSettingsLocked(src) || SceneHeldByRecording(src))
        SetItemsEditable(false);
    else
        Redraw();
}

// Fills the top category of a behavioral source. The shape rows become children of the "Shapes"
// row, whose value is their count; the AddLastArenaShapeItem method later finds that row by its id
// to append to it.
void CArenaZonesPropWnd::AddArenaItems(ui::CPropertyGridItem* cat)
{
    QVX_SourceProcessor* p = Processor();
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    if (!cat || !arena)
        return;
    SilentItems silent(*this);
    auto name = std::make_unique<CQVXCustomGridItem>("Name");
    name->SetFlags(ui::PGF_HAS_EDIT);
    name->SetValue(arena->name);
    AddRow(cat, std::move(name), SceneItemId(0, 0, 0, kSceneRowName), "Arena Name");
    AddRow(cat, ColorRow("Outline", arena->outlineColor, arena->outline != 0), SceneItemId(0, 0, 0, kSceneRowOutline),
           "Arena Outline");
    AddRow(cat, ColorRow("Fill", arena->fillColor, arena->fill != 0), SceneItemId(0, 0, 0, kSceneRowFill), "Arena Fill");
    AddRow(cat, CheckRow("Group", arena->grouped != 0), SceneItemId(0, 0, 0, kSceneRowGroup),
           "Group/ungroup arena shapes");
    auto shapes = ShownRow("Shapes");
    shapes->SetValue(FormatText("%d", arena->GetShapeCount()));
    ui::CPropertyGridItem* shapesRow =
        AddRow(cat, std::move(shapes), SceneItemId(0, 0, 0, kSceneRowShapes), "Shapes included to the arena");
    const bool calibrated = p->IsScaleCalibrationUsed();
    for (int k = 0; k < arena->GetShapeCount(); ++k) {
        AddArenaShapeItem(k, shapesRow);
        if (calibrated)
            UpdateArenaShapeText(k);
    }
    auto zones = ShownRow("Number of Zones");
    zones->SetValue(FormatText("%d", arena->GetZoneCount()));
    ui::CPropertyGridItem* zonesRow = AddRow(cat, std::move(zones), SceneItemId(0, 0, 0, kSceneRowZoneCount),
                                             "Number of zones of interest for the arena");
    // The row is hidden and not left out, so UpdateZoneCountItem and SetItemsEditable still find
    // it by its id.
    if (PaneEdition().IsOrbinLinked())
        zonesRow->SetHidden(true);
    GetGrid().RedrawNow();
}

// Adds the row of one arena shape. The index k counts from 0, while caption, help and id count
// from 1: shape 0 is shown as "1: ..." and has shape number 1 in its id. Shape number 0 with the
// same row code is the "Shapes" row itself.
void CArenaZonesPropWnd::AddArenaShapeItem(int k, ui::CPropertyGridItem* parent)
{
    QVX_Arena* arena = sceneitems::ArenaOf(GetSourceIndex());
    const QVX_Shape* shape = arena ? arena->GetShape(k) : nullptr;
    if (!shape || !parent)
        return;
    auto item = ShownRow(FormatText("%d: %s", k + 1, shape->GetKindName()));
    ui::CPropertyGridItem* added =
        AddRow(parent, std::move(item), SceneItemId(0, 0, k + 1, kSceneRowShapes), FormatText("Shape %d of Arena", k + 1));
    SetShapeItemText(added, *shape, static_cast<int>(ShapeTextUse::ArenaCreated));
}

// Counterpart of AddArenaShapeItem for a zone or fiber. The ids are built the same way, with kind
// 1 and the zone index, so that shape 1 of two zones cannot be mixed up.
void CArenaZonesPropWnd::AddZoneShapeItem(int zone, int k, ui::CPropertyGridItem* parent)
{
    const QVX_BasicZOI* z = sceneitems::ZoneOf(GetSourceIndex(), zone);
    const QVX_Shape* shape = z ? z->GetShape(k) : nullptr;
    if (!shape || !parent)
        return;
    const bool behavioural = IsBehavioralSource(GetSourceIndex());
    auto item = ShownRow(FormatText("%d: %s", k + 1, shape->GetKindName()));
    ui::CPropertyGridItem* added =
        AddRow(parent, std::move(item), SceneItemId(1, zone, k + 1, kSceneRowZoneShapes),
               FormatText(behavioural ? "Shape %d of Zone %s" : "Shape %d of Fiber %s", k + 1, z->code.c_str()));
    SetShapeItemText(added, *shape, static_cast<int>(ShapeTextUse::ZoneCreated));
}

// Writes the geometry of a shape in the units of the current calibration. When ShapeGeometryText
// gives no text for this use, the row keeps its value. The use arrives as an int and is cast back,
// so callers must pass a ShapeTextUse value.
void CArenaZonesPropWnd::SetShapeItemText(ui::CPropertyGridItem* item, const QVX_Shape& shape, int use)
{
    QVX_SourceProcessor* p = Processor();
    if (!item || !p)
        return;
    if (std::optional<std::string> text = ShapeGeometryText(shape, ReadSceneCalibration(*p), static_cast<ShapeTextUse>(use)))
        item->SetValue(*text);
}

// Adds the category of a static zone with all its rows. The category's own id has shape 0 and row
// 0, and its rows differ from it only in the row number. The zone index is part of each id, so the
// ids are right only while the zones keep their order.
void CArenaZonesPropWnd::AddZoneCategory(int k, ui::CPropertyGridItem* parent)
{
    const int src = GetSourceIndex();
    const QVX_BasicZOI* z = sceneitems::ZoneOf(src, k);
    if (!z || !parent)
        return;
    SilentItems silent(*this);
    const char* code = z->code.c_str();
    const bool behavioural = IsBehavioralSource(src);
    auto cat = std::make_unique<ui::CPropertyGridItemCategory>(FormatText(behavioural ? "Zone %s" : "Fiber %s", code));
    ui::CPropertyGridItem* c = AddRow(parent, std::move(cat), SceneItemId(1, k, 0, 0), FormatText("Zone %s", code));
    auto name = std::make_unique<CQVXCustomGridItem>("Name");
    name->SetFlags(ui::PGF_HAS_EDIT);
    name->SetValue(z->name);
    AddRow(c, std::move(name), SceneItemId(1, k, 0, kSceneRowName), FormatText("Name of Zone %s", code));
    AddRow(c, ColorRow("Outline", z->outlineColor, z->outline != 0), SceneItemId(1, k, 0, kSceneRowOutline),
           FormatText("Zone %s outline", code));
    AddRow(c, ColorRow("Fill", z->fillColor, z->fill != 0), SceneItemId(1, k, 0, kSceneRowFill),
           FormatText("Zone %s fill", code));
    // The "Hidden" row is made with the zone's value but is itself never shown at this point;
    // SetItemsEditable still addresses it by id.
    ui::CPropertyGridItem* hidden = AddRow(c, CheckRow("Hidden", z->hidden != 0), SceneItemId(1, k, 0, kSceneRowHidden),
                                           FormatText("Define if Zone %s is hidden", code));
    hidden->SetHidden(true);
    AddRow(c, CheckRow("Group", z->grouped != 0), SceneItemId(1, k, 0, kSceneRowGroup),
           FormatText("Group/ungroup Zone %s shapes", code));
    auto threshold = std::make_unique<CThresholdItem>("Time Threshold (frames)");
    threshold->SetValue(FormatText("%d", z->threshold));
    AddRow(c, std::move(threshold), SceneItemId(1, k, 0, kSceneRowThreshold),
           FormatText("Time threshold (in frames) to determine enter/exit event for Zone %s", code));
    auto shapes = std::make_unique<ui::CPropertyGridItem>("Shapes");
    shapes->SetFlags(0);
    shapes->SetValue(FormatText("%d", z->GetShapeCount()));
    ui::CPropertyGridItem* shapesRow = AddRow(c, std::move(shapes), SceneItemId(1, k, 0, kSceneRowZoneShapes),
                                              FormatText("Shapes included to Zone %s", code));
    for (int s = 0; s < z->GetShapeCount(); ++s)
        AddZoneShapeItem(k, s, shapesRow);
    c->Expand();
}

namespace {

// The fiber category of zone k as its parent's last child.
void AppendFiberCategory(int src, int k, ui::CPropertyGridItem* parent)
{
    const QVX_BasicZOI* z = sceneitems::ZoneOf(src, k);
    if (!z)
        return;
    const char* code = z->code.c_str();
    auto cat = std::make_unique<ui::CPropertyGridItemCategory>(FormatText("Fiber %s", code));
    ui::CPropertyGridItem* c = AddRow(parent, std::move(cat), SceneItemId(1, k, 0, 0), FormatText("Fiber %s", code));
    auto name = std::make_unique<CQVXCustomGridItem>("Name");
    name->SetFlags(ui::PGF_HAS_EDIT);
    name->SetValue(z->name);
    AddRow(c, std::move(name), SceneItemId(1, k, 0, kSceneRowName), FormatText("Name of Fiber %s", code));
    AddRow(c, ColorRow("Outline and Graphs", z->outlineColor, z->outline != 0), SceneItemId(1, k, 0, kSceneRowOutline),
           FormatText("When checked, Fiber %s outline, heatmaps and raw data will be shown in video graphs for %s", code,
                       GetSourceDisplayName(src).c_str()));
    // The pixel count is offered only in a photometry V2 experiment. In others the row does not
    // exist, which UpdateFiberPixelCountItem allows for.
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (e && e->IsPhotometryV2()) {
        auto pixels = std::make_unique<ui::CPropertyGridItem>("Number of Pixels");
        pixels->SetFlags(0);
        pixels->SetValue(FormatText("%d pixel", z->pixelCount));
        AddRow(c, std::move(pixels), SceneItemId(1, k, 0, kSceneRowPixels),
               FormatText("Number of pixels in the image of Fiber %s", code));
    }
    c->Expand();
}

} // namespace

// Makes the fiber categories from position i on again. With four categories, five fibers in the
// model and i = 2, the last two categories are removed and those of fibers 2, 3 and 4 are added.
// Removal goes from the end, so the positions still to be removed do not shift.
void CArenaZonesPropWnd::InsertFiberCategory(int i, ui::CPropertyGridItem* parent)
{
    const int src = GetSourceIndex();
    if (!parent || i < 0)
        return;
    SilentItems silent(*this);
    // The grid keeps no insertion point: the categories from position i on are made again from
    // the model, in order, so every category carries the index of its fiber.
    while (parent->GetChildCount() > i)
        parent->GetChild(parent->GetChildCount() - 1)->Remove();
    const int n = sceneitems::ZoneCountOf(src);
    // The number of children left is used as the index of the next fiber. That holds only while
    // the parent contains nothing but one category for each fiber, in model order. If i lies
    // beyond the last child nothing is removed, and only the missing categories are added.
    for (int k = parent->GetChildCount(); k < n; ++k) {
        const QVX_BasicZOI* z = sceneitems::ZoneOf(src, k);
        if (z && z->kind == QVX_ZoneDynamic)
            AddDynamicZoneCategory(k, parent);
        else
            AppendFiberCategory(src, k, parent);
    }
}

// Adds the category of a dynamic zone, a circle whose center follows a tracked object. In place of
// the fill, group and shape rows of a static zone it offers the object to follow and the radius.
void CArenaZonesPropWnd::AddDynamicZoneCategory(int k, ui::CPropertyGridItem* parent)
{
    const int src = GetSourceIndex();
    const QVX_BasicZOI* z = sceneitems::ZoneOf(src, k);
    if (!z || !parent)
        return;
    SilentItems silent(*this);
    const char* code = z->code.c_str();
    auto cat = std::make_unique<ui::CPropertyGridItemCategory>(FormatText("Zone %s", code));
    ui::CPropertyGridItem* c = AddRow(parent, std::move(cat), SceneItemId(1, k, 0, 0), FormatText("Dynamic Zone %s", code));
    auto name = std::make_unique<CQVXCustomGridItem>("Name");
    name->SetFlags(ui::PGF_HAS_EDIT);
    name->SetValue(z->name);
    AddRow(c, std::move(name), SceneItemId(1, k, 0, kSceneRowName), FormatText("Name of dynamic Zone %s", code));
    AddRow(c, ColorRow("Outline", z->outlineColor, z->outline != 0), SceneItemId(1, k, 0, kSceneRowOutline),
           FormatText("Dynamic Zone %s outline", code));
    auto threshold = std::make_unique<CThresholdItem>("Time Threshold (frames)");
    threshold->SetValue(FormatText("%d", z->threshold));
    AddRow(c, std::move(threshold), SceneItemId(1, k, 0, kSceneRowThreshold),
           FormatText("Time threshold (in frames) to determine enter/exit event for Zone %s", code));
    AddRow(c, std::make_unique<CQVXCustomEnumItem>("Available Objects", 1), SceneItemId(1, k, 0, kSceneRowObjects),
           FormatText("Select one of the available objects to use its position as center of circular dynamic Zone %s",
                       code));
    // Takes only the zone index and not the row, so the list row must already be in the grid when
    // it is called.
    UpdateObjectChoiceItem(k);
    // Caption and range are only starting values; SetRadiusRow replaces them with those that fit
    // the calibration.
    auto radius = std::make_unique<CQVXCustomSliderItem>("Radius (pixel)", 10.0f, 200.0f, false);
    radius->SetPageSize(10);
    ui::CPropertyGridItem* r = AddRow(c, std::move(radius), SceneItemId(1, k, 0, kSceneRowRadius),
                                      FormatText("Radius for dynamic Zone %s", code));
    // The radius is the half width of the zone's first shape. A zone that has no shape yet shows a
    // radius of 0.
    const QVX_Shape* circle = z->GetShape(0);
    SetRadiusRow(r, circle ? static_cast<double>(circle->halfWidth) : 0.0);
    c->Expand();
}

// Sets up the slider for a radius given as stored in the shape. Caption, limits, positions and
// value come from one RadiusSliderSetup, so they always describe the same unit. A row that is no
// slider is ignored.
void CArenaZonesPropWnd::SetRadiusRow(ui::CPropertyGridItem* row, double radius)
{
    auto* slider = dynamic_cast<CQVXCustomSliderItem*>(row);
    QVX_SourceProcessor* p = Processor();
    if (!slider || !p)
        return;
    SilentItems silent(*this);
    const RadiusSliderSetup s = MakeRadiusSlider(radius, ReadSceneCalibration(*p));
    SetGridItemText(slider, s.caption);
    // The ranges are set before value and position, which are meant for the new scale.
    slider->SetFloatRange(s.low, s.high);
    slider->SetRange(s.minPos, s.maxPos);
    slider->SetOptionFlag(s.optionFlag);
    slider->SetValue(s.value);
    slider->SetSliderPos(s.position);
}

// Call this once after a shape has been appended to the arena. It adds a row for the last shape
// only and relies on the rows of the earlier ones being there already; a second call for the same
// shape would add its row twice.
void CArenaZonesPropWnd::AddLastArenaShapeItem()
{
    const int src = GetSourceIndex();
    QVX_Arena* arena = sceneitems::ArenaOf(src);
    ui::CPropertyGridItem* row = FindItem(SceneItemId(0, 0, 0, kSceneRowShapes));
    if (!arena || !row)
        return;
    const int n = arena->GetShapeCount();
    {
        SilentItems silent(*this);
        row->SetValue(HasSceneVideoView(src) ? FormatText("%d", n) : "0");
        if (n == 0)
            return;
        AddArenaShapeItem(n - 1, row);
        row->Expand();
    }
    // The last shape has index n - 1 and so shape number n in its id. The selection is made after
    // the silent block has ended, unlike the changes to the rows above.
    if (ui::CPropertyGridItem* item = FindItem(SceneItemId(0, 0, n, kSceneRowShapes)))
        item->Select();
}

// Does for a zone what AddLastArenaShapeItem does for the arena, under the same condition of one
// call for each appended shape. A negative zone stands for no zone and does nothing.
void CArenaZonesPropWnd::AddLastZoneShapeItem(int zone)
{
    if (zone < 0)
        return;
    const int src = GetSourceIndex();
    const QVX_BasicZOI* z = sceneitems::ZoneOf(src, zone);
    ui::CPropertyGridItem* row = FindItem(SceneItemId(1, zone, 0, kSceneRowZoneShapes));
    if (!z || !row)
        return;
    const int n = z->GetShapeCount();
    {
        SilentItems silent(*this);
        row->SetValue(HasSceneVideoView(src) ? FormatText("%d", n) : "0");
        if (n == 0)
            return;
        AddZoneShapeItem(zone, n - 1, row);
        row->Expand();
    }
    if (ui::CPropertyGridItem* item = FindItem(SceneItemId(1, zone, n, kSceneRowZoneShapes)))
        item->Select();
}

void CArenaZonesPropWnd::UpdateZoneCountItem()
{
    if (ui::CPropertyGridItem* row = FindItem(SceneItemId(0, 0, 0, kSceneRowZoneCount)))
        row->SetValue(FormatText("%d", sceneitems::ZoneCountOf(GetSourceIndex())));
}

// Does nothing when the fiber or its row is missing, so it may be called for any experiment,
// including those without pixel rows.
void CArenaZonesPropWnd::UpdateFiberPixelCountItem(int fiber)
{
    const QVX_BasicZOI* z = sceneitems::ZoneOf(GetSourceIndex(), fiber);
    if (ui::CPropertyGridItem* row = FindItem(SceneItemId(1, fiber, 0, kSceneRowPixels)); row && z)
        row->SetValue(FormatText("%d pixel", z->pixelCount));
}

void CArenaZonesPropWnd::UpdateFiberPixelCounts()
{
    const int n = sceneitems::ZoneCountOf(GetSourceIndex());
    for (int k = 0; k < n; ++k)
        UpdateFiberPixelCountItem(k);
}

// Drops the grid selection only when a video view exists and neither the arena nor a zone is the
// target of editing. As long as there is a target, the selected row stays.
void CArenaZonesPropWnd::ClearGridSelection()
{
    const int src = GetSourceIndex();
    if (!HasSceneVideoView(src))
        return;
    const CSceneEditTarget& t = SceneEditTarget(src);
    if (!t.arenaSelected && !t.zoneSelected)
        GetGrid().ClearSelection();
}

// True for any row whose id has the arena kind, so the shape rows of the arena count as well as
// its name or outline. The top category of a fiber source has that kind too.
bool CArenaZonesPropWnd::IsArenaItemSelected() const
{
    const ui::CPropertyGridItem* item = GetGrid().GetSelectedItem();
    return item && SceneIdKind(item->GetID()) == kSceneKindArena;
}

// Switches only the radius and object rows of the dynamic zones. The argument is a wish: a
// settings lock or a running recording overrules it, so enable = true still leaves the rows locked
// then.
void CArenaZonesPropWnd::UpdateDynamicZoneItems(bool enable)
{
    if (QVX_Arena* arena = sceneitems::ArenaOf(GetSourceIndex())) {
        const bool editable =
            enable && !SceneSourceSettingsLocked(GetSourceIndex()) && !SceneHeldByRecording(GetSourceIndex());
        SilentItems silent(*this);
        for (int k = 0; k < arena->GetZoneCount(); ++k)
            if (arena->GetZone(k)->kind == QVX_ZoneDynamic) {
                EnableItem(FindItem(SceneItemId(1, k, 0, kSceneRowRadius)), editable);
                EnableItem(FindItem(SceneItemId(1, k, 0, kSceneRowObjects)), editable);
            }
    }
    Redraw();
}

// Switches the rows of the whole grid, for instance after Refresh has rebuilt it for a locked
// source. The outline rows, the threshold rows and the arena's fill row are not touched and keep
// their state. Rows that a source does not have are simply not found, which EnableItem accepts.
void CArenaZonesPropWnd::SetItemsEditable(bool editable)
{
    QVX_Arena* arena = sceneitems::ArenaOf(GetSourceIndex());
    if (!arena)
        return;
    SilentItems silent(*this);
    // The name row tells whether the arena rows exist at all; the grid of a fiber source has none
    // of them.
    if (FindItem(SceneItemId(0, 0, 0, kSceneRowName))) {
        EnableItem(FindItem(SceneItemId(0, 0, 0, kSceneRowName)), editable);
        EnableItem(FindItem(SceneItemId(0, 0, 0, kSceneRowGroup)), editable);
        if (ui::CPropertyGridItem* shapes = FindItem(SceneItemId(0, 0, 0, kSceneRowShapes)))
            for (int i = 0; i < shapes->GetChildCount(); ++i)
                EnableItem(shapes->GetChild(i), editable);
        EnableItem(FindItem(SceneItemId(0, 0, 0, kSceneRowZoneCount)), editable);
    }
    for (int k = 0; k < arena->GetZoneCount(); ++k) {
        EnableItem(FindItem(SceneItemId(1, k, 0, kSceneRowName)), editable);
        // A dynamic zone has no fill, hidden, group or shape rows, so the rest of the loop is
        // skipped for it.
        if (arena->GetZone(k)->kind == QVX_ZoneDynamic) {
            EnableItem(FindItem(SceneItemId(1, k, 0, kSceneRowRadius)), editable);
            EnableItem(FindItem(SceneItemId(1, k, 0, kSceneRowObjects)), editable);
            continue;
        }
        // Only the color of the fill is switched; its check box is not part of this call.
        if (auto* fill = dynamic_cast<CQVXCustomColorCheckBoxItem*>(FindItem(SceneItemId(1, k, 0, kSceneRowFill))))
            fill->EnableColor(editable);
        EnableItem(FindItem(SceneItemId(1, k, 0, kSceneRowHidden)), editable);
        EnableItem(FindItem(SceneItemId(1, k, 0, kSceneRowGroup)), editable);
        if (ui::CPropertyGridItem* shapes = FindItem(SceneItemId(1, k, 0, kSceneRowZoneShapes)))
            for (int i = 0; i < shapes->GetChildCount(); ++i)
                EnableItem(shapes->GetChild(i), editable);
    }
    Redraw();
}
