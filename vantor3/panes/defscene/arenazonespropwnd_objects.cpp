// The Scene window's dynamic-zone object choices and shape geometry texts.
#include "vantor3/panes/defscene/arenazonespropwnd.h"

#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/defscene/sceneitems.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/defscene/scenepanes.h"
#include "vantor3/panes/defscene/scenehost.h"
#include "vantor3/panes/defscene/scenetexts.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customslideritems.h"

#include <QSlider>
#include <vector>

using namespace sceneitems;

namespace {

// Offers each dynamic zone the LED or marker it can follow, applies a new pick to the zone, its
// events and matching sources, and rewrites shape and radius texts from the stored geometry. The
// tracking mode decides which association counts: mode 2 uses ledNumber, modes 3 and 4 use
// markerNumber. Both hold zero-based numbers with -1 for none, while the labels count from 1.
// Writes to a zone are made under its processor's lock, and rows are looked up by id each time
// because a row may be absent.
constexpr COLORREF kUnassignedColor = RGB(255, 0, 0);
constexpr int kLedCount = 3;
constexpr int kMarkerCount = 12;

bool IsMarkerMode(int mode) { return mode == 3 || mode == 4; }

// The cast gives null both for a zone that is absent and for one that is not dynamic, so callers
// need a single null test.
QVX_DynamicZOI* DynamicZoneOf(int source, int zone) { return dynamic_cast<QVX_DynamicZOI*>(ZoneOf(source, zone)); }

} // namespace

// ---- object choices ---------------------------------------------------------------------------------

void CArenaZonesPropWnd::UpdateObjectChoiceItem(int zone)
{
    QVX_SourceProcessor* p = Processor();
    if (!p || !p->GetArena())
        return;
    ui::CPropertyGridItem* row = FindItem(SceneItemId(1, zone, 0, kSceneRowObjects));
    if (!row)
        return;
    const int mode = SceneTrackingMode();
    // Modes 0 and 1 have no object to follow. The row is hidden before the zone's kind is tested,
    // so this applies to whatever zone the row belongs to.
    if (mode == 0 || mode == 1) {
        row->SetHidden(true);
        return;
    }
    if (!DynamicZoneOf(GetSourceIndex(), zone))
        return;
    row->SetHidden(false);
    if (mode == 2)
        FillLedChoices(zone);
    else
        FillMarkerChoices(zone);
}

// Goes through UpdateObjectChoiceItem, so rows are shown or hidden as well as refilled.
// RefreshObjectChoices refills the lists and leaves visibility as it is.
void CArenaZonesPropWnd::ForEachDynamicZone()
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    {
        // Keeps the zone list steady during the walk. FillObjectChoices locks the same processor
        // again further down, so this nesting relies on a lock that one thread can take twice.
        QVX_ProcessorLock lock(*p);
        const int n = ZoneCountOf(GetSourceIndex());
        for (int k = 0; k < n; ++k)
            if (DynamicZoneOf(GetSourceIndex(), k))
                UpdateObjectChoiceItem(k);
    }
    Redraw();
}

void CArenaZonesPropWnd::RefreshObjectChoices()
{
    QVX_SourceProcessor* p = Processor();
    if (!p || !p->GetArena())
        return;
    const int mode = SceneTrackingMode();
    {
        QVX_ProcessorLock lock(*p);
        const int n = ZoneCountOf(GetSourceIndex());
        for (int k = 0; k < n; ++k) {
            if (!DynamicZoneOf(GetSourceIndex(), k))
                continue;
            // In modes 0 and 1 neither branch runs: the lists keep their entries and the zones
            // keep their associations.
            if (mode == 2)
                FillLedChoices(k);
            else if (IsMarkerMode(mode))
                FillMarkerChoices(k);
        }
    }
    Redraw();
}

void CArenaZonesPropWnd::FillLedChoices(int zone) { FillObjectChoices(zone, false); }
void CArenaZonesPropWnd::FillMarkerChoices(int zone) { FillObjectChoices(zone, true); }

// Rebuilds the list from the objects active now and reselects the one the zone follows. This can
// also write to the zone: an association whose object is no longer offered is cleared.
void CArenaZonesPropWnd::FillObjectChoices(int zone, bool markers)
{
    auto* row = dynamic_cast<ui::CPropertyGridItemEnum*>(FindItem(SceneItemId(1, zone, 0, kSceneRowObjects)));
    QVX_SourceProcessor* p = Processor();
    QVX_DynamicZOI* z = DynamicZoneOf(GetSourceIndex(), zone);
    if (!row || !p || !z)
        return;
    // Selecting an entry below must not be taken for an edit by the user, which would run
    // OnObjectChoiceChanged.
    SilentItems silent(*this);
    ui::CPropertyGridConstraints* c = row->GetConstraints();
    c->RemoveAll();
    c->AddConstraint("Please Select", 1);
    // Values follow list order, not object numbers. With LEDs 1 and 3 active, "LED 1" gets 2 and
    // "LED 3" gets 3, so a value means nothing once the list is rebuilt; the label carries the
    // number.
    int value = 2;
    const int count = markers ? kMarkerCount : kLedCount;
    for (int k = 0; k < count; ++k) {
        const bool active = markers ? p->IsMarkerActive(k) : p->IsLedActive(k);
        if (active)
            c->AddConstraint(FormatText(markers ? "Marker %d" : "LED %d", k + 1), value++);
    }
    QVX_ProcessorLock lock(*p);
    // A reference, so that clearing it below changes the zone itself.
    int& association = markers ? z->markerNumber : z->ledNumber;
    int chosen = 1;
    if (association >= 0) {
        // Starts at 1 to pass over "Please Select". With LEDs 1 and 3 active, a stored 2 matches
        // "LED 3" and selects value 3, while a stored 1 finds no "LED 2" and falls back to value
        // 1.
        for (int i = 1; i < c->GetCount(); ++i) {
            if (ObjectChoiceNumber(c->GetAt(i), markers ? "Marker " : "LED ") == association + 1) {
                chosen = c->GetDataAt(i);
                break;
            }
        }
        if (chosen == 1)
            association = -1;  // the object is no longer active
    }
    row->SetEnum(chosen);
    UpdateObjectChoiceColor(zone);
}

void CArenaZonesPropWnd::UpdateObjectChoiceColor(int zone)
{
    ui::CPropertyGridItem* row = FindItem(SceneItemId(1, zone, 0, kSceneRowObjects));
    const QVX_DynamicZOI* z = DynamicZoneOf(GetSourceIndex(), zone);
    if (!row || !z)
        return;
    const int mode = SceneTrackingMode();
    bool unassigned = false;
    if (mode == 2)
        unassigned = z->ledNumber < 0;
    else if (IsMarkerMode(mode))
        unassigned = z->markerNumber < 0;
    else
        return;
    // The order matters: the reset drops an earlier red, the tint restores the row's usual look,
    // and red goes on last so that the tint can't cover it.
    row->ResetColors();
    ApplyTint(*row);
    if (unassigned)
        row->SetValueTextColor(kUnassignedColor);
    row->Redraw();
}

// Checks the pick against the zone's events first, then resets those events, stores the
// association and copies it to matching sources. A refused pick leaves zone and events untouched.
void CArenaZonesPropWnd::OnObjectChoiceChanged(ui::CPropertyGridItem* item)
{
    auto* row = dynamic_cast<ui::CPropertyGridItemEnum*>(item);
    const int src = GetSourceIndex();
    QVX_SourceProcessor* p = Processor();
    const int zone = item ? SceneIdZone(item->GetID()) : -1;
    QVX_DynamicZOI* z = DynamicZoneOf(src, zone);
    const int mode = SceneTrackingMode();
    if (!row || !p || !z || (mode != 2 && !IsMarkerMode(mode)))
        return;
    const bool markers = IsMarkerMode(mode);
    const char* prefix = markers ? "Marker " : "LED ";
    const ui::CPropertyGridConstraints* c = row->GetConstraints();
    const int current = c->FindConstraintByData(row->GetEnum());
    // The number is read from the label because list values shift with the active objects. "LED 2"
    // gives n = 2 and association 1; no current entry gives n = 0 and association -1.
    const int n = current >= 0 ? ObjectChoiceNumber(c->GetAt(current), prefix) : 0;
    const int association = n - 1;
    int previous = 0;
    {
        QVX_ProcessorLock lock(*p);
        previous = markers ? z->markerNumber : z->ledNumber;
    }
    // Nothing to do when the pick equals the stored number. An unassigned zone has previous = -1,
    // which matches n = 0.
    if (n == previous + 1)
        return;
    // Clearing the association skips both the conflict check and the event reset.
    if (association >= 0) {
        int user = -1;
        {
            QVX_ProcessorLock lock(*p);
            user = FindEventUsingZoneObject(*p, zone, association, markers);
        }
        if (user >= 0) {
            Warn(markers ? "C972 Can't associate dynamic zone with selected Marker since this Marker is used for "
                           "generation of event associated with this zone. Select another Marker."
                         : "C971 Can't associate dynamic zone with selected LED since this LED is used for generation "
                           "of event associated with this zone. Select another LED.");
            SilentItems silent(*this);
            // Finds the earlier object by its label and takes its present list value; 1 is the
            // "Please Select" entry, used when the zone had no object.
            const int back = previous < 0 ? 1 : c->GetDataAt(c->FindConstraint(FormatText("%s%d", prefix, previous + 1)));
            row->SetEnum(back > 0 ? back : 1);
            UpdateObjectChoiceColor(zone);
            return;
        }
        // Indexes are gathered under the lock and their statistics reset after it is released.
        std::vector<int> reset;
        {
            QVX_ProcessorLock lock(*p);
            for (int i = 0; i < p->GetEventCount(); ++i) {
                const QVX_TrackEvent* e = p->GetEvent(i);
                // ResetEventState stands last so that events aimed at other zones or other targets
                // are not reset.
                if (e->target == QVX_EventZone && e->zone == zone && p->ResetEventState(i))
                    reset.push_back(i);
            }
        }
        for (int i : reset)
            scenehost::ResetEventStats(src, i);
    }
    {
        // The render thread composes the arena layer again only on the flag: without it the
        // zone would stay drawn round the object it followed before.
        QVX_ProcessorLock lock(*p);
        (markers ? z->markerNumber : z->ledNumber) = association;
        p->SetArenaChanged(true);
    }
    UpdateObjectChoiceColor(zone);
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(src))
        return;
    const int zones = ZoneCountOf(src);
    std::vector<int> changed;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        // Zones are paired across sources by index, so a source with a different zone count is
        // passed over.
        if (i == src || !IsTrackingSource(i) || ZoneCountOf(i) != zones)
            continue;
        QVX_SourceProcessor* q = GetSourceProcessor(i);
        QVX_DynamicZOI* other = DynamicZoneOf(i, zone);
        if (!other)
            continue;
        QVX_ProcessorLock lock(*q);
        int& a = markers ? other->markerNumber : other->ledNumber;
        // Sources that already agree stay out of the list, so their arenas and panes are not
        // refreshed for nothing.
        if (a == association)
            continue;
        a = association;
        q->SetArenaChanged(true);
        changed.push_back(i);
    }
    if (changed.empty())
        return;
    // The followed LED or marker may not be active on the other sources yet: it is switched on
    // there first, so that their choice lists offer it and keep the new association.
    scenehost::ZoneObjectsCopiedToOtherSources(src);
    for (int i : changed) {
        // The other pane shows what its zone now holds.
        if (CArenaZonesPropWnd* w = OpenSceneWnd(i)) {
            if (markers)
                w->FillMarkerChoices(zone);
            else
                w->FillLedChoices(zone);
        }
    }
}

// ---- geometry texts -------------------------------------------------------------------------------

void CArenaZonesPropWnd::UpdateArenaShapeText(int shape)
{
    // Shape indexes are zero-based but row ids hold shape + 1, since 0 in that place means the
    // arena or zone itself.
    QVX_Arena* arena = ArenaOf(GetSourceIndex());
    ui::CPropertyGridItem* item = FindItem(SceneItemId(0, 0, shape + 1, kSceneRowShapes));
    if (!arena || !item || !arena->GetShape(shape))
        return;
    SetShapeItemText(item, *arena->GetShape(shape), static_cast<int>(ShapeTextUse::ArenaRecompute));
}

void CArenaZonesPropWnd::UpdateZoneShapeTexts(int zone)
{
    const QVX_BasicZOI* z = ZoneOf(GetSourceIndex(), zone);
    if (!z)
        return;
    for (int k = 0; k < z->GetShapeCount(); ++k)
        if (ui::CPropertyGridItem* item = FindItem(SceneItemId(1, zone, k + 1, kSceneRowZoneShapes)))
            SetShapeItemText(item, *z->GetShape(k), static_cast<int>(ShapeTextUse::ZoneRecompute));
}

void CArenaZonesPropWnd::UpdateRadiusItem(int zone)
{
    const QVX_BasicZOI* z = ZoneOf(GetSourceIndex(), zone);
    ui::CPropertyGridItem* row = FindItem(SceneItemId(1, zone, 0, kSceneRowRadius));
    if (!z || !row)
        return;
    // A dynamic zone's circle is its shape 0, and halfWidth serves as the radius. A zone without a
    // shape shows 0.
    const QVX_Shape* circle = z->GetShape(0);
    SetRadiusRow(row, circle ? static_cast<double>(circle->halfWidth) : 0.0);
}

void CArenaZonesPropWnd::UpdateArenaShapeTexts()
{
    QVX_Arena* arena = ArenaOf(GetSourceIndex());
    if (!arena)
        return;
    for (int k = 0; k < arena->GetShapeCount(); ++k)
        if (ui::CPropertyGridItem* item = FindItem(SceneItemId(0, 0, k + 1, kSceneRowShapes)))
            SetShapeItemText(item, *arena->GetShape(k), static_cast<int>(ShapeTextUse::BulkRecompute));
}

// Needs a scene video view, unlike UpdateAllShapeTexts. Dynamic zones have their radius row
// updated in place of shape texts.
void CArenaZonesPropWnd::RefreshGeometryTexts()
{
    const int src = GetSourceIndex();
    QVX_Arena* arena = ArenaOf(src);
    if (!HasSceneVideoView(src) || !arena)
        return;
    for (int k = 0; k < arena->GetShapeCount(); ++k)
        UpdateArenaShapeText(k);
    for (int z = 0; z < arena->GetZoneCount(); ++z) {
        if (arena->GetZone(z)->kind == QVX_ZoneDynamic)
            UpdateRadiusItem(z);
        else
            UpdateZoneShapeTexts(z);
    }
}

// Rewrites arena and fixed-zone texts with the bulk setting and leaves the radius rows of dynamic
// zones alone.
void CArenaZonesPropWnd::UpdateAllShapeTexts()
{
    UpdateArenaShapeTexts();
    QVX_Arena* arena = ArenaOf(GetSourceIndex());
    if (!arena)
        return;
    for (int z = 0; z < arena->GetZoneCount(); ++z) {
        const QVX_BasicZOI* zone = arena->GetZone(z);
        if (zone->kind == QVX_ZoneDynamic)
            continue;
        for (int k = 0; k < zone->GetShapeCount(); ++k)
            if (ui::CPropertyGridItem* item = FindItem(SceneItemId(1, z, k + 1, kSceneRowZoneShapes)))
                SetShapeItemText(item, *zone->GetShape(k), static_cast<int>(ShapeTextUse::BulkRecompute));
    }
}
