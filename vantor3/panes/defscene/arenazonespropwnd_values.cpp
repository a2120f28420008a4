// The Scene window's notifications: selections that set the video view's editing target, and
// the edits of arena and zone rows.
#include "vantor3/panes/defscene/arenazonespropwnd.h"

#include "platform/ui/winapp.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/defscene/scenehost.h"
#include "vantor3/panes/defscene/sceneitems.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/defscene/scenepanes.h"
#include "vantor3/panes/defscene/scenetexts.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customslideritems.h"

#include <QSlider>

#include <cstdlib>

using namespace sceneitems;
using shell::CQVXCustomCheckBoxItem;
using shell::CQVXCustomColorCheckBoxItem;
using shell::CQVXCustomSliderItem;

namespace {

// Turns the grid's notifications into changes of the scene: selecting a row sets the editing
// target and the selection flags, and editing a row changes the arena or a zone. OnGridNotify
// filters first, then item ids route each edit by kind, zone, shape and row. An edit is stored
// under the processor lock, which is released before overlays, records and other panes are
// updated. Blank or duplicate names are refused by putting the stored name back. Thresholds and
// fiber outline colours are also copied to sources whose zone count matches.
std::optional<COLORREF> AskColor(QVX_ZoneColor initial)
{
    return ui::CurrentPrompts().PickColor(ui::ColorRequest{RGB(initial.r, initial.g, initial.b)});
}

// An item of another type, or null, counts as unchecked.
bool GetCheck(ui::CPropertyGridItem* item)
{
    auto* box = dynamic_cast<CQVXCustomCheckBoxItem*>(item);
    return box && box->GetCheck();
}

} // namespace

// The zone's kind picks the record number, so callers must pass the kind the zone really has.
void CArenaZonesPropWnd::WriteZoneRecord(int zone, bool dynamic)
{
    UpdateOverlayRecord(dynamic ? 10077 : 10076, GetSourceIndex(), zone, -1);
}

LRESULT CArenaZonesPropWnd::OnGridNotify(WPARAM code, LPARAM lParam)
{
    // While m_silent is above zero the pane is changing its own rows, and reacting would treat
    // those changes as user edits. Sources without a scene video view are ignored too.
    if (m_silent > 0)
        return 0;
    const int src = GetSourceIndex();
    if (!HasSceneVideoView(src))
        return 0;
    return CDefGridWnd::OnGridNotify(code, lParam);
}

void CArenaZonesPropWnd::OnEditChanged(ui::CPropertyGridInplaceEdit* edit)
{
    const ui::CPropertyGridItem* item = edit ? edit->GetItem() : nullptr;
    // Tests the row and not the kind, so the 50-character limit covers arena and zone names alike.
    if (item && SceneIdRow(item->GetID()) == kSceneRowName)
        LimitInplaceEditText(edit, 50);
}

void CArenaZonesPropWnd::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    if (!item)
        return;
    const UINT id = item->GetID();
    // A zone row whose index is no longer below the zone count is ignored, so a leftover row can't
    // reach past the zones.
    if (SceneIdKind(id) == kSceneKindArena)
        OnArenaValueChanged(item);
    else if (SceneIdKind(id) == kSceneKindZone && SceneIdZone(id) < ZoneCountOf(GetSourceIndex()))
        OnZoneValueChanged(item);
}

void CArenaZonesPropWnd::OnSelectionChanged(ui::CPropertyGridItem* item)
{
    // The editing target stays as it is while recording is under way.
    if (!item || SceneAllActiveRecording())
        return;
    const int src = GetSourceIndex();
    const UINT id = item->GetID();
    if (SceneIdKind(id) == kSceneKindZone) {
        if (SceneIdZone(id) < ZoneCountOf(src))
            OnZoneItemSelected(item);
        return;
    }
    QVX_Arena* arena = ArenaOf(src);
    CSceneEditTarget& t = SceneEditTarget(src);
    // Arena and zone targets exclude each other, so the zone side is cleared before the arena side
    // is set. Rows of any kind other than zone end up here.
    t.arenaSelected = true;
    t.zoneSelected = false;
    t.selectedZoneShape = -1;
    t.ClearCurrentZone();
    if (arena) {
        QVX_ProcessorLock lock(*Processor());
        arena->ClearSelection();
        // Row ids count shapes from 1: id 3 selects shape index 2, and 0 is a row of the arena
        // itself, which leaves no single shape selected.
        const int shape = SceneIdShape(id);
        if (shape != 0 && arena->GetShape(shape - 1)) {
            t.selectedArenaShape = shape - 1;
            // In a grouped arena the shape is remembered as the target but not marked selected;
            // the whole arena is marked below.
            if (!arena->grouped)
                arena->GetShape(shape - 1)->selected = 1;
            // The combine operation follows the selected shape, so the editing target agrees with
            // what that shape stores.
            t.combineOperation = arena->GetShape(shape - 1)->operation;
        } else {
            t.selectedArenaShape = -1;
        }
        if (arena->grouped)
            arena->selectedWhole = 1;
    }
    UpdateSceneOverlay(src, arena);
}

void CArenaZonesPropWnd::OnZoneItemSelected(ui::CPropertyGridItem* item)
{
    const int src = GetSourceIndex();
    if (!HasSceneVideoView(src) || !item)
        return;
    const int zone = SceneIdZone(item->GetID());
    QVX_Arena* arena = ArenaOf(src);
    QVX_BasicZOI* z = ZoneOf(src, zone);
    if (!arena || !z)
        return;
    CSceneEditTarget& t = SceneEditTarget(src);
    t.arenaSelected = false;
    t.selectedArenaShape = -1;
    t.currentZoneIndex = zone;
    // A dynamic zone becomes the current zone but is not opened for shape editing. The return
    // comes before the arena's selection flags are cleared and before the overlay is updated.
    if (z->kind == QVX_ZoneDynamic) {
        t.zoneSelected = false;
        return;
    }
    t.zoneSelected = true;
    {
        QVX_ProcessorLock lock(*Processor());
        // Clears the marks left by the previous selection, so the flags set below are the ones
        // that remain.
        arena->ClearSelection();
        const int shape = SceneIdShape(item->GetID());
        const bool fiber = IsPhotometrySource(src);
        if (fiber) {
            if (z->GetShapeCount() > 0) {
                // On a photometry source the zone's own row also selects a shape, the first one.
                // Elsewhere that row selects none and stores -1.
                t.selectedZoneShape = shape != 0 ? shape - 1 : 0;
                if (QVX_Shape* s = z->GetShape(t.selectedZoneShape)) {
                    if (!z->grouped)
                        s->selected = 1;
                    t.combineOperation = s->operation;
                }
            }
        } else if (shape != 0 && z->GetShape(shape - 1)) {
            t.selectedZoneShape = shape - 1;
            if (!z->grouped)
                z->GetShape(shape - 1)->selected = 1;
            t.combineOperation = z->GetShape(shape - 1)->operation;
        } else {
            t.selectedZoneShape = -1;
        }
        // Photometry zones are not marked as a whole, even when grouped.
        if (!fiber && z->grouped)
            z->selectedWhole = 1;
    }
    UpdateSceneOverlay(src, arena);
}

void CArenaZonesPropWnd::OnArenaValueChanged(ui::CPropertyGridItem* item)
{
    const int src = GetSourceIndex();
    QVX_SourceProcessor* p = Processor();
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    if (!arena)
        return;
    const int row = SceneIdRow(item->GetID());
    const int shape = SceneIdShape(item->GetID());
    // Rows of single shapes carry no editable value here; what follows concerns the arena's own
    // rows.
    if (shape != 0)
        return;
    switch (row) {
    case kSceneRowName: {
        const std::string text = item->GetValue();
        if (text.empty()) {
            Warn("Arena name can not be blank.");
            // Putting the old name back changes the row's value again, so notifications are held
            // off to keep this from coming round as another edit.
            SilentItems silent(*this);
            item->SetValue(arena->name);
            return;
        }
        {
            QVX_ProcessorLock lock(*p);
            arena->SetName(text);
        }
        UpdateOverlayRecord(10022, src, -1, -1);
        return;
    }
    case kSceneRowOutline:
    case kSceneRowFill: {
        auto* box = dynamic_cast<CQVXCustomColorCheckBoxItem*>(item);
        if (!box)
            return;
        const bool outline = row == kSceneRowOutline;
        if (box->IsColorClicked()) {
            // The colour prompt runs before the lock is taken, so processing isn't held up while
            // the user chooses. No answer leaves the arena and the row unchanged.
            const std::optional<COLORREF> c = AskColor(outline ? arena->outlineColor : arena->fillColor);
            if (!c)
                return;
            {
                QVX_ProcessorLock lock(*p);
                if (outline)
                    SetZoneOutlineColor(*arena, GetRValue(*c), GetGValue(*c), GetBValue(*c));
                else
                    SetZoneFillColor(*arena, GetRValue(*c), GetGValue(*c), GetBValue(*c));
            }
            box->SetColor(GetRValue(*c), GetGValue(*c), GetBValue(*c));
            GetGrid().RedrawNow();
        } else {
            QVX_ProcessorLock lock(*p);
            (outline ? arena->outline : arena->fill) = box->GetCheck() ? 1 : 0;
            // The colour is copied when the box is checked; unchecking leaves the stored colour in
            // place.
            if (box->GetCheck()) {
                if (outline)
                    SetZoneOutlineColor(*arena, box->GetRed(), box->GetGreen(), box->GetBlue());
                else
                    SetZoneFillColor(*arena, box->GetRed(), box->GetGreen(), box->GetBlue());
            }
        }
        if (outline && IsOverlayEdition())
            scenehost::InvalidateTrackViews(false);
        UpdateOverlayRecord(10022, src, -1, -1);
        if (!outline)
            UpdateSceneOverlay(src, arena);
        return;
    }
    case kSceneRowGroup: {
        {
            QVX_ProcessorLock lock(*p);
            // Grouping also selects the arena as a whole, and ungrouping drops that selection, so
            // the two flags change together.
            arena->grouped = arena->selectedWhole = GetCheck(item) ? 1 : 0;
        }
        UpdateOverlayRecord(10022, src, -1, -1);
        if (IsOverlayEdition())
            scenehost::InvalidateTrackViews(true);
        return;
    }
    default:
        return;
    }
}

void CArenaZonesPropWnd::OnZoneValueChanged(ui::CPropertyGridItem* item)
{
    const int src = GetSourceIndex();
    QVX_SourceProcessor* p = Processor();
    const int zone = SceneIdZone(item->GetID());
    QVX_BasicZOI* z = ZoneOf(src, zone);
    if (!p || !z || SceneIdShape(item->GetID()) != 0)
        return;
    const bool dynamic = z->kind == QVX_ZoneDynamic;
    switch (SceneIdRow(item->GetID())) {
    case kSceneRowName: {
        const std::string text = item->GetValue();
        if (text.empty()) {
            Warn("Zone name can not be blank.");
            SilentItems silent(*this);
            item->SetValue(z->name);
            return;
        }
        // Behavioral sources need unique zone names and go through OnZoneNameChanged. It has no
        // blank test of its own and relies on the one above.
        if (IsBehavioralSource(src)) {
            OnZoneNameChanged(item);
            return;
        }
        {
            QVX_ProcessorLock lock(*p);
            z->SetName(text);
        }
        // Event choices and texts show zone names, so they are refreshed after SetName has stored
        // the new one.
        scenehost::FillTrackEventZoneChoices(src);
        scenehost::UpdateZoneEventTexts(src, zone);
        WriteZoneRecord(zone, dynamic);
        return;
    }
    case kSceneRowOutline:
        OnZoneOutlineChanged(item);
        return;
    case kSceneRowFill: {
        auto* box = dynamic_cast<CQVXCustomColorCheckBoxItem*>(item);
        if (!box)
            return;
        if (box->IsColorClicked()) {
            const std::optional<COLORREF> c = AskColor(z->fillColor);
            if (!c)
                return;
            {
                QVX_ProcessorLock lock(*p);
                SetZoneFillColor(*z, GetRValue(*c), GetGValue(*c), GetBValue(*c));
            }
            box->SetColor(GetRValue(*c), GetGValue(*c), GetBValue(*c));
            GetGrid().RedrawNow();
        } else {
            QVX_ProcessorLock lock(*p);
            z->fill = box->GetCheck() ? 1 : 0;
            // As with the arena, unchecking keeps the zone's stored fill colour.
            if (box->GetCheck())
                SetZoneFillColor(*z, box->GetRed(), box->GetGreen(), box->GetBlue());
        }
        // Both locks above end with their blocks, so the overlay is updated with the processor
        // free.
        UpdateSceneOverlay(src, p->GetArena());
        WriteZoneRecord(zone, dynamic);
        return;
    }
    case kSceneRowHidden: {
        {
            QVX_ProcessorLock lock(*p);
            z->hidden = GetCheck(item) ? 1 : 0;
        }
        WriteZoneRecord(zone, dynamic);
        return;
    }
    case kSceneRowGroup: {
        const bool on = GetCheck(item);
        {
            QVX_ProcessorLock lock(*p);
            z->grouped = on ? 1 : 0;
            // The whole-zone mark is changed just for the zone being edited. Grouping another zone
            // must not make it look selected.
            if (HasSceneVideoView(src) && SceneEditTarget(src).currentZoneIndex == zone)
                z->selectedWhole = on ? 1 : 0;
        }
        UpdateSceneOverlay(src, p->GetArena());
        WriteZoneRecord(zone, dynamic);
        if (IsOverlayEdition())
            scenehost::InvalidateTrackViews(true);
        return;
    }
    case kSceneRowThreshold: {
        // atoi gives 0 for text that doesn't start with a number, and no range is applied here.
        const int value = std::atoi(item->GetValue().c_str());
        {
            QVX_ProcessorLock lock(*p);
            z->threshold = value;
        }
        if (!IsOverlayEdition())
            return;
        if (IsBehaviorTrackingSource(src)) {
            const int zones = ZoneCountOf(src);
            for (int i = 0; i < kMaxVideoSources; ++i) {
                // The same zone index is taken to mean the same zone, which holds only if both
                // sources have equally many zones.
                if (i == src || !IsTrackingSource(i) || ZoneCountOf(i) != zones)
                    continue;
                QVX_BasicZOI* other = ZoneOf(i, zone);
                if (!other || other->threshold == value)
                    continue;
                {
                    QVX_ProcessorLock lock(*GetSourceProcessor(i));
                    other->threshold = value;
                }
                if (CArenaZonesPropWnd* w = OpenSceneWnd(i)) {
                    if (ui::CPropertyGridItem* row = w->FindItem(SceneItemId(1, zone, 0, kSceneRowThreshold))) {
                        // The other pane must not handle this value as its own edit, or it would
                        // start copying it in turn.
                        SilentItems silent(*w);
                        row->SetValue(FormatText("%d", value));
                        row->Redraw();
                    }
                }
            }
        }
        // Records are written once the tracking sources agree, with source 0 as the reference. If
        // source 0 holds 40 and source 1 holds 50, agree turns false and nothing is written; when
        // both hold 40, each behavioral source gets its record.
        const QVX_BasicZOI* first = ZoneOf(0, zone);
        bool agree = first != nullptr;
        for (int i = 1; agree && i < kMaxVideoSources; ++i) {
            // Sources that are not tracking, or lack this zone, don't count against agreement.
            const QVX_BasicZOI* other = IsTrackingSource(i) ? ZoneOf(i, zone) : nullptr;
            if (other && other->threshold != first->threshold)
                agree = false;
        }
        if (!agree)
            return;
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (IsBehavioralSource(i))
                UpdateOverlayRecord(dynamic ? 10077 : 10076, i, zone, -1);
        return;
    }
    case kSceneRowRadius: {
        auto* slider = dynamic_cast<CQVXCustomSliderItem*>(item);
        if (!slider || !dynamic)
            return;
        {
            QVX_ProcessorLock lock(*p);
            double r = slider->GetValue();
            // The slider shows calibrated units while the circle is stored in pixels. At 2.5 units
            // per pixel, 50 becomes a radius of 20. A mean of zero or less is not divided by, and
            // the value is then stored as it is.
            if (p->IsScaleCalibrationUsed()) {
                const double m = p->GetMeanUnitsPerPixel();
                if (m > 0.0)
                    r /= m;
            }
            if (QVX_Shape* circle = z->GetShape(0)) {
                // Both half sizes are set together to keep the shape a circle. The raster, polygon
                // and bounding rectangle derive from the geometry and must be rebuilt after it
                // changes, within the same lock so that no reader sees them out of step.
                circle->halfWidth = circle->halfHeight = static_cast<float>(r);
                circle->Rasterize();
                z->BuildPolygon();
                z->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
            }
            // The video shows the new circle at once.
            p->SetArenaChanged(true);
        }
        UpdateOverlayRecord(10077, src, zone, -1);
        // The radius belongs to the zone's circle, so shape 0 gets a record besides the zone's
        // own.
        UpdateOverlayRecord(10025, src, zone, 0);
        if (IsOverlayEdition() && SceneIsFilesConfiguration() && MainExperimentList().IsAnalyzing())
            scenehost::DynamicZoneRadiusChangedWhileAnalyzing(src);
        return;
    }
    case kSceneRowObjects:
        OnObjectChoiceChanged(item);
        // Written whether or not the handler changed the association, since it returns nothing to
        // tell the cases apart.
        UpdateOverlayRecord(10077, src, zone, -1);
        return;
    default:
        return;
    }
}

// Expects text already known not to be blank. The unique-name test comes before the lock and
// before any change, so a refused name leaves the zone as it was.
void CArenaZonesPropWnd::OnZoneNameChanged(ui::CPropertyGridItem* item)
{
    const int src = GetSourceIndex();
    const int zone = SceneIdZone(item->GetID());
    QVX_BasicZOI* z = ZoneOf(src, zone);
    QVX_SourceProcessor* p = Processor();
    if (!z || !p)
        return;
    const std::string text = item->GetValue();
    if (IsZoneNameTaken(src, zone, text)) {
        Warn("Zone name must be unique.");
        SilentItems silent(*this);
        item->SetValue(z->name);
        return;
    }
    {
        QVX_ProcessorLock lock(*p);
        z->SetName(text);
    }
    scenehost::FillTrackEventZoneChoices(src);
    // The zone sequence pane lists zones by name as well, so its choices are refilled along with
    // the event choices.
    RefreshZoneSeqZoneChoices(src);
    scenehost::UpdateZoneEventTexts(src, zone);
    WriteZoneRecord(zone, z->kind == QVX_ZoneDynamic);
}

// A colour click and a check change take separate paths. The colour path can go on to graphs and
// other fiber sources; the check path affects this source's outline and graph visibility.
void CArenaZonesPropWnd::OnZoneOutlineChanged(ui::CPropertyGridItem* item)
{
    const int src = GetSourceIndex();
    const int zone = SceneIdZone(item->GetID());
    QVX_BasicZOI* z = ZoneOf(src, zone);
    QVX_SourceProcessor* p = Processor();
    auto* box = dynamic_cast<CQVXCustomColorCheckBoxItem*>(item);
    if (!z || !p || !box)
        return;
    const bool dynamic = z->kind == QVX_ZoneDynamic;
    const bool photometry = IsPhotometrySource(src);
    if (box->IsColorClicked()) {
        const std::optional<COLORREF> c = AskColor(z->outlineColor);
        if (!c)
            return;
        {
            QVX_ProcessorLock lock(*p);
            SetZoneOutlineColor(*z, GetRValue(*c), GetGValue(*c), GetBValue(*c));
        }
        box->SetColor(GetRValue(*c), GetGValue(*c), GetBValue(*c));
        GetGrid().RedrawNow();
        UpdateSceneOverlay(src, p->GetArena());
        // Outside the overlay edition a colour click ends here, with the zone and the view already
        // updated.
        if (!IsOverlayEdition())
            return;
        scenehost::InvalidateTrackViews(false);
        if (dynamic) {
            WriteZoneRecord(zone, true);
            return;
        }
        if (!photometry) {
            WriteZoneRecord(zone, false);
            return;
        }
        // Read back from the zone, so the graph series and the copies on other sources get the
        // colour actually stored.
        const QVX_ZoneColor color = z->outlineColor;
        const COLORREF series = RGB(color.r, color.g, color.b);
        ForEachOpenGraphView(src, [zone, series](CPhotoGraphView& v) { v.SetSignalColour(zone, series); });
        if (!IsFiberSource(src))
            return;
        const int zones = ZoneCountOf(src);
        for (int i = 0; i < kMaxVideoSources; ++i) {
            if (i == src || !IsFiberSource(i) || ZoneCountOf(i) != zones)
                continue;
            QVX_BasicZOI* other = ZoneOf(i, zone);
            if (!other)
                continue;
            // Sources that already have the colour need no write or repaint, but the agreement
            // check below still runs for them.
            if (!(other->outlineColor == color)) {
                {
                    QVX_ProcessorLock lock(*GetSourceProcessor(i));
                    SetZoneOutlineColor(*other, color.r, color.g, color.b);
                }
                UpdateSceneOverlay(i, ArenaOf(i));
                ForEachOpenGraphView(i, [zone, series](CPhotoGraphView& v) { v.SetSignalColour(zone, series); });
                if (CArenaZonesPropWnd* w = OpenSceneWnd(i)) {
                    if (auto* row = dynamic_cast<CQVXCustomColorCheckBoxItem*>(
                            w->FindItem(SceneItemId(1, zone, 0, kSceneRowOutline)))) {
                        row->SetColor(color.r, color.g, color.b);
                        row->Redraw();
                    }
                }
            }
            // Checked after each source, so records wait until the last fiber source has the
            // colour. With fiber sources 0, 1 and 2 and equal zone counts, an edit on 0 finds 2
            // still different after updating 1, and writes the records after updating 2.
            bool agree = true;
            for (int k = 0; agree && k < kMaxVideoSources; ++k) {
                if (!IsFiberSource(k))
                    continue;
                const QVX_BasicZOI* f = ZoneOf(k, zone);
                // A fiber source without this zone counts as disagreement and holds the records
                // back.
                agree = f && f->outlineColor == color;
            }
            if (agree)
                for (int k = 0; k < kMaxVideoSources; ++k)
                    if (GetSourceProcessor(k) && IsPhotometrySource(k))
                        UpdateOverlayRecord(10076, k, zone, -1);
        }
        return;
    }
    const bool on = box->GetCheck();
    {
        QVX_ProcessorLock lock(*p);
        z->outline = on ? 1 : 0;
        // The box's colour is stored when the outline is turned on; turning it off keeps the
        // previous one for later.
        if (on)
            SetZoneOutlineColor(*z, box->GetRed(), box->GetGreen(), box->GetBlue());
    }
    if (photometry) {
        // Event series appear in raw mode when the outline is on and showBaseline is set. The
        // signal itself follows the check box in either mode.
        const bool rawEvents = p->GetPhotoVisualiz().showBaseline != 0;
        ForEachOpenGraphView(src, [zone, on, rawEvents](CPhotoGraphView& v) {
            if (v.IsRawMode())
                v.SetEventSeriesVisible(zone, on && rawEvents);
            v.SetSignalVisible(zone, on);
        });
    }
    UpdateSceneOverlay(src, p->GetArena());
    if (IsOverlayEdition() && IsBehavioralSource(src))
        scenehost::InvalidateTrackViews(false);
    // Unlike a colour click, a check change writes the record in every edition.
    WriteZoneRecord(zone, dynamic);
}
