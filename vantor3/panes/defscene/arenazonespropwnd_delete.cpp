// Deleting from the Scene pane: zones, fibers and the arena (repeated on the like sources in the
// overlay editions), the Delete command and key, the re-keying of the grid after a zone went,
// and the shape rows that follow the video view's shape deletions.
#include "vantor3/panes/defscene/arenazonespropwnd.h"

#include "platform/ui/winapp.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/defscene/scenehost.h"
#include "vantor3/panes/defscene/sceneitems.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/defscene/scenepanes.h"
#include "vantor3/panes/defscene/scenetexts.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <QSlider>

#include <vector>

using namespace sceneitems;

namespace {

// OnDelete and OnDeleteKey test for use themselves, and MayDeleteZone tests again inside
// DeleteSceneZone, so these texts are shared to keep every path's wording the same.
const char* kZoneUsedByEvents =
    "C921 Can't delete selected zone since it is used for generation of tracking event(s). Modify the event(s) first.";
const char* kFiberUsedByEvents =
    "C921 Can't delete selected fiber since it is used for generation of photometry event(s). Modify the event(s) first.";
const char* kZoneInSequences = "C922 Can't delete selected zone since it is used in sequence(s). Modify sequence(s) first.";

// Walks the item and its whole subtree, swapping only the zone part of each ID; kind, shape and
// row stay, so later FindItem lookups match the shifted zone index. A null item is ignored, which
// lets callers pass a FindItem result straight in.
void ReKeyZone(ui::CPropertyGridItem* item, int zone)
{
    if (!item)
        return;
    const UINT id = item->GetID();
    item->SetID(SceneItemId(SceneIdKind(id), zone, SceneIdShape(id), SceneIdRow(id)));
    for (int i = 0; i < item->GetChildCount(); ++i)
        ReKeyZone(item->GetChild(i), zone);
}

// Deletes zone z of the processor's arena (lock held by the caller). The processor moves the
// zone references of events and sequences; the zones keep their own numbers, which their
// names and labels carry and the settings store.
void DeleteZoneKeepingNumbers(QVX_SourceProcessor& p, int z)
{
    QVX_Arena* arena = p.GetArena();
    if (!arena)
        return;
    // Survivors' numbers are taken in list order before the deletion. With numbers 0, 1, 2, 3 and
    // z = 1 this holds 0, 2, 3, and the zones then at positions 0, 1, 2 get exactly those back.
    std::vector<int> numbers;
    for (int k = 0; k < arena->GetZoneCount(); ++k)
        if (k != z)
            numbers.push_back(arena->GetZone(k)->index);
    // When the processor refuses, the list is unchanged and one longer than `numbers`, so writing
    // back would put numbers on the wrong zones.
    if (!p.DeleteZone(z))
        return;
    for (int k = 0; k < arena->GetZoneCount() && k < static_cast<int>(numbers.size()); ++k)
        arena->GetZone(k)->index = numbers[static_cast<std::size_t>(k)];
}

// Makes shapeNumber equal the list position again after a shape left the middle: shapes 0, 1, 2
// without 1 leave 0, 2, which become 0, 1. Callers hold the processor lock.
void RenumberShapes(QVX_BasicZOI& owner)
{
    for (int k = 0; k < owner.GetShapeCount(); ++k)
        owner.GetShape(k)->shapeNumber = k;
}

// Whether any shape is left is worked out once and passed to every open graph; a null arena counts
// as no shape. Only views on automatic Y scale get their plot reset, so a range set by hand is not
// touched here.
void RefreshGraphsAfterFiberChange(int source, const QVX_Arena* arena)
{
    const bool anyShape = arena && arena->HasAnyShape();
    ForEachOpenGraphView(source, [anyShape](CPhotoGraphView& v) {
        v.InvalidateGraph(anyShape);
        v.SetDffReady(false);
        if (v.IsAutoYScale())
            v.ResetPlot();
    });
}

// True when every behaviour-tracking source from 1 on that has an arena holds as many zones as
// source 0.
bool TrackingZoneCountsAgree()
{
    const int reference = ZoneCountOf(0);
    for (int i = 1; i < kMaxVideoSources; ++i)
        if (IsTrackingSource(i) && ArenaOf(i) && ZoneCountOf(i) != reference)
            return false;
    return true;
}

// The reference is the source View465Index() gives, not source 0. Without such a source or its
// arena the answer is false, and callers then skip saving the overlay settings.
bool FiberCountsAgree()
{
    const int v = View465Index();
    if (v < 0 || !ArenaOf(v))
        return false;
    const int reference = ZoneCountOf(v);
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsFiberSource(i) && ArenaOf(i) && ZoneCountOf(i) != reference)
            return false;
    return true;
}

// The use tests of a zone about to be deleted; false (after its message) when it must stay.
bool MayDeleteZone(int source, int z)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p || !ZoneOf(source, z))
        return false;
    // Events are tested before sequences, so a zone used by both brings up one message, the one
    // about events.
    if (p->IsZoneUsedByEvents(z)) {
        Warn(IsPhotometrySource(source) ? kFiberUsedByEvents : kZoneUsedByEvents);
        return false;
    }
    if (p->IsZoneInSequences(z)) {
        Warn(kZoneInSequences);
        return false;
    }
    return true;
}

// Deletes on source s first and lets the other tracking sources follow only in overlay editions.
// The guard is null when the call comes through DeleteZoneEverywhere.
void DeleteZoneEverywhereImpl(int s, int z, ScenePaneRefreshGuard* guard)
{
    // A refusal on the source itself ends the command before any other source or the analysis list
    // is touched.
    if (!DeleteSceneZone(s, z))
        return;
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(s))
        return;
    // The analysis element list is shared by the sources, so the element is removed once here,
    // while the zone's analysis event is removed per source, here and in the loop below.
    GlobalAnalElemList().RemoveZoneElement(z);
    GetSourceProcessor(s)->RemoveZoneAnalysisEvent(z);
    scenehost::AnalysisElementsChanged(false);
    // Counted after the deletion, so it tells which sources still have the extra zone. If s went
    // from 4 to 3, a source with 4 loses zone z and one already at 3 is skipped.
    const int remaining = ZoneCountOf(s);
    for (int t = 0; t < kMaxVideoSources; ++t) {
        if (t == s || !IsTrackingSource(t) || !ArenaOf(t) || ZoneCountOf(t) <= remaining)
            continue;
        if (DeleteSceneZone(t, z))
            GetSourceProcessor(t)->RemoveZoneAnalysisEvent(z);
    }
    // DeleteSceneZone may refuse on another source whose events or sequences use the zone. The
    // counts then differ, and neither the settings nor the session update goes ahead with
    // mismatched sources.
    if (!TrackingZoneCountsAgree())
        return;
    if (guard)
        guard->Lower();
    scenehost::SaveOverlaySettings();
    scenehost::StartSessionUpdateJob(6, z, -1);
}

// Follows the same pattern as the zone version for fiber sources, but has no analysis elements to
// remove and starts no session update job.
void DeleteFiberEverywhereImpl(int s, int f, ScenePaneRefreshGuard* guard)
{
    if (!DeleteSceneZone(s, f))
        return;
    if (!IsOverlayEdition() || !IsFiberSource(s))
        return;
    const int remaining = ZoneCountOf(s);
    for (int t = 0; t < kMaxVideoSources; ++t)
        if (t != s && IsFiberSource(t) && ArenaOf(t) && ZoneCountOf(t) > remaining)
            DeleteSceneZone(t, f);
    // A fiber kept on one source because its events use it makes the counts differ, and the
    // settings are then not saved.
    if (!FiberCountsAgree())
        return;
    if (guard)
        guard->Lower();
    scenehost::SaveOverlaySettings();
}

// The arena's unused zones go, then its shapes; the arena itself when no zone stayed. With
// `elements` the analysis elements of the deleted zones go as well (once per command: the list
// is shared by the sources).
void DeleteArenaAndUnusedZonesImpl(int s, bool elements)
{
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    if (!p)
        return;
    CArenaZonesPropWnd* w = OpenSceneWnd(s);
    bool keptForEvents = false, keptForSequences = false;
    const bool analysis = IsOverlayEdition();
    if (QVX_Arena* arena = p->GetArena()) {
        int i = 0;
        // The index moves on only past a kept zone, because after a deletion the next zone slides
        // into position i. With A, B, C and B in use: A goes at 0, B is kept at 0, C goes at 1,
        // and one zone stays.
        while (i < arena->GetZoneCount()) {
            if (p->IsZoneUsedByEvents(i)) {
                keptForEvents = true;
                ++i;
                continue;
            }
            if (p->IsZoneInSequences(i)) {
                keptForSequences = true;
                ++i;
                continue;
            }
            // Taken anew for each deleted zone and released at the end of the pass, so the lock is
            // not held across the whole loop.
            QVX_ProcessorLock lock(*p);
            if (HasSceneVideoView(s))
                arena->GetZone(i)->UnselectShapes();
            // The grid rows go before the zone itself because RemoveZoneItems works from the zone
            // count that still includes it.
            RemoveZoneItems(s, i);
            DeleteZoneKeepingNumbers(*p, i);
            // The analysis events and elements follow the zone list, so the kept zones keep
            // their own results.
            if (analysis) {
                p->RemoveZoneAnalysisEvent(i);
                if (elements)
                    GlobalAnalElemList().RemoveZoneElement(i);
            }
        }
        {
            // The arena's own shapes go even when some zones had to stay; the bounding rectangle
            // is brought up to date under the same lock.
            QVX_ProcessorLock lock(*p);
            arena->RemoveAllShapes();
            arena->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
        }
        if (w)
            ResetArenaShapeRows(s);
    }
    // At most one message per source: the events text wins when zones were kept for both reasons.
    if (keptForEvents)
        Warn("Can't delete some zones, since they are used for generation of tracking event(s). Modify the event(s) "
             "first.");
    else if (keptForSequences)
        Warn("Can't delete some zones, since they are used in sequence(s). Modify sequence(s) first.");
    // A single kept zone keeps the arena, since the zone belongs to it. With no arena to begin
    // with, both flags are still false and this part runs as well.
    if (!keptForEvents && !keptForSequences) {
        if (w) {
            SilentItems silent(*w);
            if (ui::CPropertyGridItem* cat = w->FindItem(SceneItemId(0, 0, 0, 0)))
                cat->Remove();
        }
        p->DeleteArena();
        scenehost::ShowTrackerStaticZoneColor(s, false);
    }
    // Sent once after the loop instead of per zone, and only by the call that removed elements.
    if (analysis && elements)
        scenehost::AnalysisElementsChanged(false);
    scenehost::FillTrackEventZoneChoices(s);
    RefreshZoneSeqZoneChoices(s);
    if (HasSceneVideoView(s)) {
        // Zone indexes have shifted or the zones are gone, so a remembered selection could point
        // at a different zone. The arena is fetched again for the overlay because it may have been
        // deleted above.
        CSceneEditTarget& t = SceneEditTarget(s);
        t.ClearCurrentZone();
        t.zoneSelected = false;
        t.selectedZoneShape = -1;
        UpdateSceneOverlay(s, p->GetArena());
    }
}

} // namespace

// ---- deletion operations ------------------------------------------------------------------------------

bool DeleteSceneZone(int s, int z)
{
    // The single-zone deletion the other operations build on. False means the zone is missing or
    // in use and nothing was changed; a refusal for use has already shown its message.
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    if (!p || !ZoneOf(s, z))
        return false;
    if (!MayDeleteZone(s, z))
        return false;
    const bool photometry = IsPhotometrySource(s);
    {
        QVX_ProcessorLock lock(*p);
        QVX_Arena* arena = p->GetArena();
        // Must come before the deletion: afterwards position z holds the next zone, or none if z
        // was the last.
        if (HasSceneVideoView(s))
            arena->GetZone(z)->UnselectShapes();
        // Rows first, model second: RemoveZoneItems derives the shifted rows and the new count
        // from the list that still holds z.
        RemoveZoneItems(s, z);
        DeleteZoneKeepingNumbers(*p, z);
        p->SetEventsZoneCount();
        if (photometry) {
            p->InitPhotometryFunction();
            // Signal series are addressed by the fiber's index, so the series at z leaves each
            // open graph together with the fiber.
            ForEachOpenGraphView(s, [z](CPhotoGraphView& v) { v.RemoveSignalSeries(z); });
            RefreshGraphsAfterFiberChange(s, arena);
        }
    }
    // Only the loss of the last zone, with a tracking mode set, switches the static zone color
    // off.
    if (p->GetTrackingMode() != 0 && ZoneCountOf(s) == 0)
        scenehost::ShowTrackerStaticZoneColor(s, false);
    scenehost::FillTrackEventZoneChoices(s);
    RefreshZoneSeqZoneChoices(s);
    if (HasSceneVideoView(s)) {
        // Drops the selection, because z no longer exists and every zone after it has moved down
        // one index.
        CSceneEditTarget& t = SceneEditTarget(s);
        t.selectedZoneShape = -1;
        t.ClearCurrentZone();
        t.zoneSelected = false;
        UpdateSceneOverlay(s, p->GetArena());
    }
    return true;
}

// The forms without a guard, for callers that hold none; the Delete command passes its own guard
// to the Impl functions instead.
void DeleteZoneEverywhere(int source, int zone) { DeleteZoneEverywhereImpl(source, zone, nullptr); }

void DeleteFiberEverywhere(int source, int fiber) { DeleteFiberEverywhereImpl(source, fiber, nullptr); }

void DeleteArenaAndUnusedZones(int source) { DeleteArenaAndUnusedZonesImpl(source, true); }

// Deletes the fibers that no event uses, with the same index rule as the zone loop: i advances
// only past a kept fiber. Unlike the zone version it leaves the arena and its shapes in place.
void DeleteUnusedFibers(int s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    if (!p)
        return;
    const bool photometry = IsPhotometrySource(s);
    bool kept = false;
    if (QVX_Arena* arena = p->GetArena()) {
        int i = 0;
        while (i < arena->GetZoneCount()) {
            if (p->IsZoneUsedByEvents(i)) {
                kept = true;
                ++i;
                continue;
            }
            QVX_ProcessorLock lock(*p);
            if (HasSceneVideoView(s))
                arena->GetZone(i)->UnselectShapes();
            RemoveZoneItems(s, i);
            DeleteZoneKeepingNumbers(*p, i);
            if (photometry) {
                p->InitPhotometryFunction();
                ForEachOpenGraphView(s, [i](CPhotoGraphView& v) { v.RemoveSignalSeries(i); });
            }
        }
    }
    if (kept)
        Warn("Can't delete some fibers, since they are used for generation of photometry event(s). Modify the event(s) "
             "first.");
    scenehost::FillTrackEventZoneChoices(s);
    if (HasSceneVideoView(s)) {
        CSceneEditTarget& t = SceneEditTarget(s);
        t.ClearCurrentZone();
        t.zoneSelected = false;
        UpdateSceneOverlay(s, p->GetArena());
    }
    // The graphs are refreshed once here after all deletions, not per fiber, and also when nothing
    // was deleted.
    if (photometry) {
        QVX_ProcessorLock lock(*p);
        p->InitPhotometryFunction();
        RefreshGraphsAfterFiberChange(s, p->GetArena());
    }
}

// Call this before the zone leaves the model, since the count read here must still include z. With
// 4 zones and z = 1, the rows of zone 1 go, zones 2 and 3 are re-keyed to 1 and 2, and the count
// row shows 3. Without an open window there is nothing to do.
void RemoveZoneItems(int s, int z)
{
    CArenaZonesPropWnd* w = OpenSceneWnd(s);
    if (!w)
        return;
    SilentItems silent(*w);
    if (ui::CPropertyGridItem* cat = w->FindItem(SceneItemId(1, z, 0, 0)))
        cat->Remove();
    // Going upwards matters: ID e - 1 has just been freed by the removal or by the previous step,
    // so two zones never share an ID. Labels stay as they are because zones keep their numbers.
    const int n = ZoneCountOf(s);
    for (int e = z + 1; e < n; ++e)
        ReKeyZone(w->FindItem(SceneItemId(1, e, 0, 0)), e - 1);
    if (ui::CPropertyGridItem* row = w->FindItem(SceneItemId(0, 0, 0, kSceneRowZoneCount)))
        row->SetValue(FormatText("%d", n - 1));
}

// The reverse order from RemoveZoneItems: it reads the shape count as it now stands, so the shapes
// must already be gone from the model. A missing arena shows as 0.
void ResetArenaShapeRows(int s)
{
    CArenaZonesPropWnd* w = OpenSceneWnd(s);
    ui::CPropertyGridItem* row = w ? w->FindItem(SceneItemId(0, 0, 0, kSceneRowShapes)) : nullptr;
    if (!row)
        return;
    SilentItems silent(*w);
    while (row->GetChildCount() > 0)
        row->GetChild(row->GetChildCount() - 1)->Remove();
    const QVX_Arena* arena = ArenaOf(s);
    row->SetValue(FormatText("%d", arena ? arena->GetShapeCount() : 0));
}

// Counterpart of ResetArenaShapeRows for one zone of this window's source; it too runs after the
// model change.
void CArenaZonesPropWnd::ResetZoneShapeRows(int z)
{
    ui::CPropertyGridItem* row = FindItem(SceneItemId(1, z, 0, kSceneRowZoneShapes));
    if (!row)
        return;
    SilentItems silent(*this);
    while (row->GetChildCount() > 0)
        row->GetChild(row->GetChildCount() - 1)->Remove();
    const QVX_BasicZOI* zone = ZoneOf(GetSourceIndex(), z);
    row->SetValue(FormatText("%d", zone ? zone->GetShapeCount() : 0));
}

namespace {

// Removes shape item k of an owner's rows and moves the later items one number down.
void RemoveShapeItem(CArenaZonesPropWnd& w, const QVX_BasicZOI* owner, int kind, int zone, int row, int k)
{
    if (!owner)
        return;
    SilentItems silent(w);
    // Shape IDs are one higher than the list index, because shape part 0 is the parent row that
    // holds the count.
    if (ui::CPropertyGridItem* item = w.FindItem(SceneItemId(kind, zone, k + 1, row)))
        item->Remove();
    // Runs while the owner still has all its shapes, so c finds the old name and the old ID. With
    // 4 shapes and k = 1, item 2 is removed, items 3 and 4 become 2 and 3 in ID and text, and the
    // parent shows 3.
    for (int c = k + 1; c < owner->GetShapeCount(); ++c) {
        ui::CPropertyGridItem* item = w.FindItem(SceneItemId(kind, zone, c + 1, row));
        if (!item)
            continue;
        item->SetID(SceneItemId(kind, zone, c, row));
        SetGridItemText(item, FormatText("%d: %s", c, owner->GetShape(c)->GetKindName()));
    }
    if (ui::CPropertyGridItem* shapes = w.FindItem(SceneItemId(kind, zone, 0, row)))
        shapes->SetValue(FormatText("%d", owner->GetShapeCount() - 1));
}

} // namespace

// Arena rows are keyed with kind 0 and zone 0, zone rows with kind 1 and the zone's index; the
// rest of the work is shared.
void CArenaZonesPropWnd::RemoveArenaShapeItem(int k)
{
    RemoveShapeItem(*this, ArenaOf(GetSourceIndex()), 0, 0, kSceneRowShapes, k);
}

void CArenaZonesPropWnd::RemoveZoneShapeItem(int zone, int k)
{
    RemoveShapeItem(*this, ZoneOf(GetSourceIndex(), zone), 1, zone, kSceneRowZoneShapes, k);
}

// ---- the video view's shape deletions -----------------------------------------------------------------

void DeleteAllArenaShapes(int s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    if (!arena)
        return;
    {
        QVX_ProcessorLock lock(*p);
        arena->RemoveAllShapes();
        arena->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
    }
    // After the model change, since the row's value comes from the arena's current shape count.
    ResetArenaShapeRows(s);
    SceneEditTarget(s).selectedArenaShape = -1;
    UpdateSceneOverlay(s, arena);
}

// Empties the zone of shapes but keeps the zone itself, with its index and its rows; only the
// shape rows are reset.
void DeleteAllZoneShapes(int s, int zone)
{
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    QVX_BasicZOI* z = ZoneOf(s, zone);
    if (!p || !z)
        return;
    {
        QVX_ProcessorLock lock(*p);
        z->RemoveAllShapes();
        z->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
    }
    if (CArenaZonesPropWnd* w = OpenSceneWnd(s))
        w->ResetZoneShapeRows(zone);
    SceneEditTarget(s).selectedZoneShape = -1;
    UpdateSceneOverlay(s, p->GetArena());
}

void DeleteArenaShape(int s, int k)
{
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    if (!arena || k < 0 || k >= arena->GetShapeCount())
        return;
    // The row must go while shape k is still in the arena, because the later items are relabelled
    // from the old list.
    if (CArenaZonesPropWnd* w = OpenSceneWnd(s))
        w->RemoveArenaShapeItem(k);
    {
        // Deletion, renumbering and the new bounding rectangle share one lock, so other code that
        // takes it does not meet half-updated shapes.
        QVX_ProcessorLock lock(*p);
        arena->DeleteShape(k);
        RenumberShapes(*arena);
        arena->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
    }
    SceneEditTarget(s).selectedArenaShape = -1;
    UpdateSceneOverlay(s, arena);
}

void DeleteZoneShape(int s, int zone, int k)
{
    QVX_SourceProcessor* p = GetSourceProcessor(s);
    QVX_BasicZOI* z = ZoneOf(s, zone);
    // A shape index out of range, such as one from a stale row, is dropped before rows or model
    // change.
    if (!p || !z || k < 0 || k >= z->GetShapeCount())
        return;
    if (CArenaZonesPropWnd* w = OpenSceneWnd(s))
        w->RemoveZoneShapeItem(zone, k);
    {
        QVX_ProcessorLock lock(*p);
        z->DeleteShape(k);
        RenumberShapes(*z);
        z->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
    }
    SceneEditTarget(s).selectedZoneShape = -1;
    UpdateSceneOverlay(s, p->GetArena());
}

// ---- the Delete command and key ------------------------------------------------------------------------

void CArenaZonesPropWnd::OnDelete()
{
    const int s = GetSourceIndex();
    const ui::CPropertyGridItem* item = GetGrid().GetSelectedItem();
    if (!item || !Processor())
        return;
    const UINT id = item->GetID();
    // Only the category row of a zone or of the arena is accepted; shape rows and property rows
    // are left to the Delete key or ignored.
    if (SceneIdRow(id) != kSceneRowCategory || SceneIdShape(id) != 0)
        return;
    const int z = SceneIdZone(id);
    if (SceneIdKind(id) == kSceneKindZone) {
        if (ZoneCountOf(s) == 0 || !ZoneOf(s, z))
            return;
        QVX_SourceProcessor* p = Processor();
        const bool behavioural = IsBehavioralSource(s);
        // Tested before the guard is created, so a refusal ends the command with just its message.
        if (p->IsZoneUsedByEvents(z)) {
            Warn(behavioural ? kZoneUsedByEvents : kFiberUsedByEvents);
            return;
        }
        if (behavioural) {
            if (p->IsZoneInSequences(z)) {
                Warn(kZoneInSequences);
                return;
            }
            ScenePaneRefreshGuard guard;
            DeleteZoneEverywhereImpl(s, z, &guard);
        } else if (IsPhotometrySource(s)) {
            ScenePaneRefreshGuard guard;
            DeleteFiberEverywhereImpl(s, z, &guard);
        }
        return;
    }
    // The item is not a zone, so the arena's category is meant: tracking sources lose arena and
    // unused zones, photometry sources their unused fibers.
    if (IsBehavioralSource(s)) {
        ScenePaneRefreshGuard guard;
        // Only this first call removes analysis elements. The list is shared, so repeating that
        // for the other sources would take out elements of zones that were kept.
        DeleteArenaAndUnusedZonesImpl(s, true);
        if (!IsOverlayEdition())
            return;
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (i != s && IsTrackingSource(i) && ArenaOf(i))
                DeleteArenaAndUnusedZonesImpl(i, false);
        // One tracking source that kept its arena, because a zone is in use, is enough to skip the
        // save and the session update.
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (IsTrackingSource(i) && ArenaOf(i))
                return;
        guard.Lower();
        scenehost::SaveOverlaySettings();
        scenehost::StartSessionUpdateJob(0, -1, -1);
    } else if (IsPhotometrySource(s)) {
        // Asked once, before the other fiber sources are included; the tracking branch above does
        // not ask.
        if (ui::AfxMessageBox("OK to delete all fibers?", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        ScenePaneRefreshGuard guard;
        DeleteUnusedFibers(s);
        if (!IsOverlayEdition())
            return;
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (i != s && IsFiberSource(i) && ArenaOf(i))
                DeleteUnusedFibers(i);
        // Sources that kept different numbers of fibers fail this test, and the settings are then
        // left unsaved.
        if (!FiberCountsAgree())
            return;
        guard.Lower();
        scenehost::SaveOverlaySettings();
    }
}

void CArenaZonesPropWnd::OnDeleteKey()
{
    const int s = GetSourceIndex();
    const ui::CPropertyGridItem* item = GetGrid().GetSelectedItem();
    QVX_SourceProcessor* p = Processor();
    if (!item || !p)
        return;
    // Deleting while the system is Armed or every source records would move zone indexes under
    // a running recording: the key keeps the button's edit lock.
    if (IsEditLocked())
        return;
    // Outside the overlay editions a file that is not retracked keeps its scene, as the Delete
    // button does (there the session mode locks nothing).
    if (!IsOverlayEdition() && IsFileLocked(s))
        return;
    const UINT id = item->GetID();
    const int kind = SceneIdKind(id), z = SceneIdZone(id), shape = SceneIdShape(id), row = SceneIdRow(id);
    const bool photometry = IsPhotometrySource(s);
    // On a zone the key acts on two kinds of row: the shape rows, for tracking sources only, and
    // the zone's category row.
    if (kind == kSceneKindZone) {
        if (photometry ? PlaybackOrAnalyzeLock() : IsPlaybackLocked())
            return;
        if (row == kSceneRowZoneShapes && !photometry) {
            // Shape part 0 is the parent row and clears all shapes; otherwise the ID is one above
            // the index, so shape part 3 deletes shape 2.
            if (shape == 0)
                DeleteAllZoneShapes(s, z);
            else
                DeleteZoneShape(s, z, shape - 1);
        } else if (row == kSceneRowCategory && shape == 0) {
            if (!ZoneOf(s, z))
                return;
            if (p->IsZoneUsedByEvents(z)) {
                Warn(photometry ? kFiberUsedByEvents : kZoneUsedByEvents);
                return;
            }
            // The sequence message speaks of zones, so it is tested here for tracking sources
            // only; DeleteSceneZone still makes its own sequence test for fibers.
            if (!photometry && p->IsZoneInSequences(z)) {
                Warn(kZoneInSequences);
                return;
            }
            if (photometry)
                DeleteFiberEverywhere(s, z);
            else
                DeleteZoneEverywhere(s, z);
        }
        return;
    }
    // For the arena the key deletes shapes only; on its category row it does nothing, so removing
    // the whole arena takes the Delete command.
    if (kind == kSceneKindArena && row == kSceneRowShapes && !photometry) {
        if (IsPlaybackLocked())
            return;
        if (shape == 0)
            DeleteAllArenaShapes(s);
        else
            DeleteArenaShape(s, shape - 1);
    }
}

// Starts disabled, is enabled by a suitable selection, and after that each lock can only disable
// it again, so the order of the lock tests does not change the result.
void CArenaZonesPropWnd::OnUpdateDelete(ui::CCmdUI* cmdUI)
{
    const int s = GetSourceIndex();
    cmdUI->Enable(FALSE);
    const ui::CPropertyGridItem* item = GetGrid().GetSelectedItem();
    const bool behavioural = IsBehavioralSource(s);
    const bool photometry = IsPhotometrySource(s);
    if (item && SceneIdRow(item->GetID()) == kSceneRowCategory && SceneIdShape(item->GetID()) == 0) {
        if (behavioural)
            cmdUI->Enable(TRUE);
        else if (photometry)
            cmdUI->Enable(!(Processor() && PlaybackOrAnalyzeLock()));
    }
    if (IsEditLocked())
        cmdUI->Enable(FALSE);
    // Overlay editions look at the workflow and playback locks, the others at the file lock, in
    // line with the key's handling of files that are not retracked.
    if (IsOverlayEdition()) {
        if (IsWorkflowLocked(s))
            cmdUI->Enable(FALSE);
        if (IsPlaybackLocked())
            cmdUI->Enable(FALSE);
    } else if (IsFileLocked(s)) {
        cmdUI->Enable(FALSE);
    }
    // The caption follows the source type even while the command is disabled.
    cmdUI->SetText(photometry ? "Delete Fiber" : "Delete");
    if (JobLock())
        cmdUI->Enable(FALSE);
}
