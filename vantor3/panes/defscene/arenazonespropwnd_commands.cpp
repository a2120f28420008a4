// The Scene window's toolbar: adding arenas, zones, fibers and dynamic zones (repeated on the
// like sources in the overlay editions), the shape kinds and combine operations of the video
// view's next shape, and the update handlers of every button.
#include "vantor3/panes/defscene/arenazonespropwnd.h"

#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/defscene/scenehost.h"
#include "vantor3/panes/defscene/sceneitems.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/defscene/scenepanes.h"
#include "vantor3/panes/defscene/scenetexts.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <QSlider>

using namespace sceneitems;

namespace {

// The arena the source's video view edits: the source's own arena, looked up now.
QVX_Arena* ViewArena(int src) { return HasSceneVideoView(src) ? ArenaOf(src) : nullptr; }

// The view's current zone: the zone at the target's index in the source's arena, looked up now.
QVX_BasicZOI* ViewZone(int src) { return ZoneOf(src, SceneEditTarget(src).currentZoneIndex); }

// A null zone counts as one without a shape, so the result of ZoneOf can be passed straight in,
// even for an index that has no zone.
bool HasShape(const QVX_BasicZOI* z) { return z && z->GetShapeCount() > 0; }

// Falls back to 0 when View465Index() is negative. AllFiberSourcesLike465 then holds only if no
// fiber source with an arena has a zone.
int FiberCount465()
{
    const int v = View465Index();
    return v >= 0 ? ZoneCountOf(v) : 0;
}

// Fiber sources without an arena are passed over rather than counted as different. With a
// reference count of 2, sources holding 2 zones or no arena give true, and one source holding 1
// zone gives false. If no source qualifies for the comparison the answer is true.
bool AllFiberSourcesLike465()
{
    const int n = FiberCount465();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsFiberSource(i) && ArenaOf(i) && ZoneCountOf(i) != n)
            return false;
    return true;
}

} // namespace

// ---- creation of a fiber's default circle -----------------------------------------------------------

void AddDefaultFiberCircle(int source, int fiber)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p || fiber < 0 || fiber >= kMaxFibers)
        return;
    // The lock lasts to the end of the function, so the overlay, pane row and graph updates below
    // run under it as well. Nothing called from here may open a message box or a colour dialog.
    QVX_ProcessorLock lock(*p);
    QVX_Arena* arena = p->GetArena();
    QVX_BasicZOI* z = arena ? arena->GetZone(fiber) : nullptr;
    if (!z)
        return;
    // Centred between the heat-map legends (the canvas extent high) at the left edge.
    const QVX_PolyPoint c =
        DefaultFiberCircleCentre(fiber, p->GetFrameWidth(), p->GetFrameHeight(), p->GetCanvasExtent());
    p->AddZoneCircle(fiber, static_cast<float>(c.x), static_cast<float>(c.y), 45.0f, 45.0f, 0.0f, QVX_OpUnion);
    // The pane shows the circle's pixel count now, not the one the frame thread finds later.
    p->CountFiberMaskPixels();
    if (HasSceneVideoView(source)) {
        CSceneEditTarget& t = SceneEditTarget(source);
        t.currentZoneIndex = fiber;
        t.zoneSelected = true;
        UpdateSceneOverlay(source, arena);
    }
    // The old selection is cleared before the new fiber is marked, so that the mark set on the
    // next line is not lost and the fiber ends up as the selected zone.
    arena->ClearSelection();
    z->selectedWhole = 1;
    if (IsPhotometrySource(source)) {
        p->InitPhotometryFunction();
        p->SetPhotometryArena(fiber);
        // Only the one row is rewritten, and only if it already exists. AddNewFiber therefore
        // inserts the fiber's category before it calls this function.
        if (CArenaZonesPropWnd* w = OpenSceneWnd(source))
            w->UpdateFiberPixelCountItem(fiber);
        // Read once while the lock is held and captured by value, so each graph view is given the
        // same answer.
        const bool anyShape = arena->HasAnyShape();
        ForEachOpenGraphView(source, [anyShape](CPhotoGraphView& v) {
            v.InvalidateGraph(anyShape);
            v.SetDffReady(false);
            if (v.IsAutoYScale())
                v.ResetPlot();
        });
    }
}

// ---- add commands ------------------------------------------------------------------------------------

void CArenaZonesPropWnd::MakeNewArena()
{
    const int src = GetSourceIndex();
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    p->ResetArena();
    // The target has to follow the reset: the current zone is an index into the source's arena,
    // and an index kept from before would be looked up in the new one. Drawing goes to the arena
    // next.
    if (HasSceneVideoView(src)) {
        CSceneEditTarget& t = SceneEditTarget(src);
        t.arenaSelected = true;
        t.ClearCurrentZone();
    }
    // Removing and adding rows can make the grid send notifications. While this object lives they
    // count as the window's own updates and are not handled as user edits of the new arena.
    SilentItems silent(*this);
    // The old category goes first because the new one takes the same id. With both present, a
    // later FindItem for the arena category could return the outdated item, and zones would be
    // added under it.
    if (ui::CPropertyGridItem* old = FindItem(SceneItemId(0, 0, 0, 0)))
        old->Remove();
    ui::CPropertyGridItemCategory* cat = GetGrid().AddCategory("Arena");
    cat->SetID(SceneItemId(0, 0, 0, 0));
    cat->SetDescription("Arena");
    cat->Expand();
    AddArenaItems(cat);
}

// The arena is made on this source first. In the overlay editions, a behaviour tracking source
// then passes it on to the other tracking sources, and the records and the session update follow
// once every source has been visited.
void CArenaZonesPropWnd::OnAddArena()
{
    const int src = GetSourceIndex();
    if (!Processor())
        return;
    EndPolygonsInProgress();
    ScenePaneRefreshGuard guard;
    MakeNewArena();
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(src))
        return;
    // Sources that already have an arena are left alone, so their zones and shapes survive. An
    // open pane goes through its own MakeNewArena to get its rows too; without a pane just the
    // model and the view's target change. MakeNewArena does not repeat the loop, so nothing
    // recurses.
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* q = GetSourceProcessor(i);
        if (i == src || !IsTrackingSource(i) || q->GetArena())
            continue;
        if (CArenaZonesPropWnd* w = OpenSceneWnd(i)) {
            w->MakeNewArena();
        } else {
            q->ResetArena();
            if (HasSceneVideoView(i))
                SceneEditTarget(i).arenaSelected = true;
        }
    }
    // Lowered here instead of at the end of the scope, so that the guard no longer covers the
    // record update and the job. The records are updated before the job starts.
    guard.Lower();
    scenehost::UpdateOverlayArenaRecords();
    scenehost::StartSessionUpdateJob(0, -1, -1);
}

// One button serves two kinds of source: a behavioural one gets a static zone, a photometry fiber
// one gets a fiber, and other sources are left unchanged. The fiber branch starts no session job
// here; AddNewFiber saves the overlay settings itself.
void CArenaZonesPropWnd::OnAddZoneOrFiber()
{
    const int src = GetSourceIndex();
    QVX_Source* s = GetSource(src);
    if (!s || !Processor())
        return;
    EndPolygonsInProgress();
    if (s->IsBehavioral()) {
        ScenePaneRefreshGuard guard;
        int index = -1;
        // A refused zone must not reach the records or start a job. The early return leaves the
        // guard to its destructor.
        if (!AddNewStaticZone(false, nullptr, &index) || !IsOverlayEdition())
            return;
        guard.Lower();
        scenehost::UpdateOverlayLastZoneRecords(false, true);
        scenehost::StartSessionUpdateJob(2, -1, -1);
    } else if (IsPhotometryFiberSource(src)) {
        AddNewFiber(false, nullptr);
    }
}

void CArenaZonesPropWnd::OnAddDynamicZone()
{
    if (!Processor())
        return;
    EndPolygonsInProgress();
    // The inner block ends the guard before the records and the session job are touched, which
    // OnAddArena achieves with Lower(). The result is kept outside the block because the guard
    // must be gone before it is acted on.
    bool added = false;
    {
        ScenePaneRefreshGuard guard;
        added = AddNewDynamicZone(false, nullptr);
    }
    if (added && IsOverlayEdition()) {
        scenehost::UpdateOverlayLastZoneRecords(true, true);
        scenehost::StartSessionUpdateJob(2, -1, -1);
    }
}

// Adds one zone here, then one to each other tracking source that has fewer. Returns false with
// nothing added when a check fails; index may be null and is written only on success. With templ
// null and copyColors false it is the user's own command, while the mirrored calls pass the
// source's new zone and true.
bool CArenaZonesPropWnd::AddNewStaticZone(bool copyColors, const QVX_BasicZOI* templ, int* index)
{
    const int src = GetSourceIndex();
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return false;
    const int n = ZoneCountOf(src);
    // The first zone needs no checks. Later ones need room (the 100th is accepted with 99 present,
    // the next refused) and a last zone that has a shape, so undefined zones cannot pile up.
    if (n > 0) {
        if (n >= kMaxSceneZones) {
            Warn(FormatText("C916 Can not add new zone: number of zones of interest can not exceed %d.", kMaxSceneZones));
            return false;
        }
        if (!HasShape(ZoneOf(src, n - 1))) {
            Warn("C917 Can not add new zone: the boundary of the last added zone is not defined.");
            return false;
        }
        // Sources that lag behind are examined before anything is added, so this refusal leaves
        // every source as it was. With n = 3, another source with one or two zones stops the
        // command if its last zone has no shape; a source with no zones does not.
        if (IsOverlayEdition() && IsBehaviorTrackingSource(src)) {
            for (int i = 0; i < kMaxVideoSources; ++i) {
                if (i == src || !IsTrackingSource(i) || !ArenaOf(i))
                    continue;
                const int zc = ZoneCountOf(i);
                if (zc >= 1 && zc < n && !HasShape(ZoneOf(i, zc - 1))) {
                    Warn("Can not add a new zone: the boundary of the last existing zone for the View is not defined.");
                    return false;
                }
            }
        }
    }
    const int k = AddStaticZone(src, copyColors, templ);
    if (k < 0)
        return false;
    if (index)
        *index = k;
    ui::CPropertyGridItem* cat = FindItem(SceneItemId(0, 0, 0, 0));
    // With the arena category present only the new zone's rows are added, and the rest of the grid
    // keeps its state. Without it there is no parent to add to, so the grid is rebuilt from the
    // model.
    if (cat) {
        AddZoneCategory(k, cat);
        // Selecting the new category makes it the video view's drawing target.
        if (ui::CPropertyGridItem* added = FindItem(SceneItemId(1, k, 0, 0))) {
            added->Select();
            added->Expand();
        }
    } else {
        Refresh();
    }
    UpdateZoneCountItem();
    if (p->GetTrackingMode() != 0)
        scenehost::ShowTrackerStaticZoneColor(src, true);
    if (IsOverlayEdition() && IsBehaviorTrackingSource(src)) {
        // Points into this source's arena while the loop runs. It stays usable because the nested
        // calls skip this source: its zone count is never below theirs.
        const QVX_BasicZOI* last = ZoneOf(src, k);
        // The count test stops both the recursion and double additions. Say A goes from 2 to 3
        // zones while B and C have 2: A calls B, B reaches 3 and calls C, C reaches 3 and finds
        // nobody behind. Back in A's loop C has 3 and is skipped. Each lagging source gains one
        // zone per command, however far behind it is.
        for (int i = 0; i < kMaxVideoSources; ++i) {
            if (i == src || !IsTrackingSource(i) || !ArenaOf(i) || ZoneCountOf(i) >= ZoneCountOf(src))
                continue;
            if (CArenaZonesPropWnd* w = OpenSceneWnd(i))
                w->AddNewStaticZone(true, last, nullptr);
            else
                AddStaticZone(i, true, last);
        }
    }
    return true;
}

bool CArenaZonesPropWnd::AddNewFiber(bool copyColors, const QVX_BasicZOI* templ)
{
    const int src = GetSourceIndex();
    if (!Processor())
        return false;
    // Tested ahead of the count and shape checks: once sessions have been recorded the number of
    // fibers is fixed, whatever the state of the scene.
    if (MainExperimentList().CurrentExperimentHasRecordedSessions()) {
        Warn("Cannot add new fiber to the experiment with recorded sessions. Number of fibers can only be changed for an "
             "empty experiment in Camera mode or \"Add New Sessions\" submode in File mode.");
        return false;
    }
    const int n = ZoneCountOf(src);
    if (n > 0) {
        if (n >= kMaxFibers) {
            Warn(FormatText("C916 Can not add new fiber: number of fibers can not exceed %d.", kMaxFibers));
            return false;
        }
        if (!HasShape(ZoneOf(src, n - 1))) {
            Warn("C917 Can not add new photometry fiber: the boundary of the last added fiber is not defined.");
            return false;
        }
    }
    const int k = AddFiberZone(src, copyColors, templ);
    if (k < 0)
        return false;
    ui::CPropertyGridItem* cat = FindItem(SceneItemId(0, 0, 0, 0));
    if (cat)
        InsertFiberCategory(k, cat);
    else
        Refresh();
    UpdateZoneCountItem();
    // Comes after the category is inserted, because it writes the pixel count into the fiber's
    // row. The circle also gives the fiber a shape, so the next Add Fiber passes the boundary
    // check above without the user drawing anything.
    AddDefaultFiberCircle(src, k);
    if (ui::CPropertyGridItem* added = FindItem(SceneItemId(1, k, 0, 0))) {
        added->Select();
        added->Expand();
    }
    if (!IsOverlayEdition())
        return true;
    if (IsPhotometryFiberSource(src)) {
        const QVX_BasicZOI* fiber = ZoneOf(src, k);
        // The same count rule as for static zones keeps the nested calls from adding twice.
        // Without a pane the fiber and its circle are created separately, using the index returned
        // for that source: one that had 1 fiber gets index 1 even if k is 2.
        for (int i = 0; i < kMaxVideoSources; ++i) {
            if (i == src || !IsFiberSource(i) || !ArenaOf(i) || ZoneCountOf(i) >= ZoneCountOf(src))
                continue;
            if (CArenaZonesPropWnd* w = OpenSceneWnd(i)) {
                w->AddNewFiber(true, fiber);
            } else {
                const int m = AddFiberZone(i, true, fiber);
                AddDefaultFiberCircle(i, m >= 0 ? m : k);
            }
        }
    }
    // Saving waits until the fiber sources agree. While one fiber source with an arena has 2
    // fibers and another still has 1, the comparison fails and nothing is saved. A mirrored call
    // makes the same test, so it may already have saved.
    if (AllFiberSourcesLike465())
        scenehost::SaveOverlaySettings();
    return true;
}

bool CArenaZonesPropWnd::AddNewDynamicZone(bool copyColors, const QVX_BasicZOI* templ)
{
    const int src = GetSourceIndex();
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return false;
    const int n = ZoneCountOf(src);
    if (n > 0) {
        if (n >= kMaxSceneZones) {
            Warn(FormatText("C916 Can not add new zone: number of zones of interest can not exceed %d.", kMaxSceneZones));
            return false;
        }
        if (!HasShape(ZoneOf(src, n - 1))) {
            Warn("C917 Can not add new zone: the boundary of the last existing zone is not defined.");
            return false;
        }
    }
    // The mode decides what the zone could follow: 0 and 1 offer nothing, 2 needs an active LED, 3
    // and 4 an active marker. These tests precede AddDynamicZone, so a refusal leaves the arena
    // unchanged.
    const int mode = SceneTrackingMode();
    if (mode == 0 || mode == 1) {
        Warn("C926 Can not add dynamic zone in Whole Body tracking mode. Dynamic zone can be added only if LED or Marker "
             "tracking mode is selected.");
        return false;
    }
    if (mode == 2 && p->CountActiveLeds() == 0) {
        Warn("C927 Can not add event since no LEDs selected.");
        return false;
    }
    if ((mode == 3 || mode == 4) && p->CountActiveMarkers() == 0) {
        Warn("C928 Can not add event since no markers selected.");
        return false;
    }
    const int k = AddDynamicZone(src, copyColors, templ);
    if (k < 0)
        return false;
    ui::CPropertyGridItem* cat = FindItem(SceneItemId(0, 0, 0, 0));
    if (cat) {
        AddDynamicZoneCategory(k, cat);
        // Selecting the new category makes it the video view's drawing target.
        if (ui::CPropertyGridItem* added = FindItem(SceneItemId(1, k, 0, 0))) {
            added->Select();
            added->Expand();
        }
    } else {
        Refresh();
    }
    UpdateZoneCountItem();
    if (IsOverlayEdition() && IsBehaviorTrackingSource(src)) {
        const QVX_BasicZOI* last = ZoneOf(src, k);
        // Mirrors as AddNewStaticZone does, to tracking sources with an arena and fewer zones. A
        // source with an open pane runs the full method, including the LED and marker checks
        // against its own processor.
        for (int i = 0; i < kMaxVideoSources; ++i) {
            if (i == src || !IsTrackingSource(i) || !ArenaOf(i) || ZoneCountOf(i) >= ZoneCountOf(src))
                continue;
            if (CArenaZonesPropWnd* w = OpenSceneWnd(i))
                w->AddNewDynamicZone(true, last);
            else
                AddDynamicZone(i, true, last);
        }
    }
    return true;
}

// ---- shape kinds and combine operations ---------------------------------------------------------------

void CArenaZonesPropWnd::DrawCommand(int mode, bool circle)
{
    const int src = GetSourceIndex();
    if (!HasSceneVideoView(src))
        return;
    CSceneEditTarget& t = SceneEditTarget(src);
    // A polygon still being drawn is finished before another tool (or none) is taken.
    const int before = t.drawingMode;
    EndPolygonsInProgress();
    // A second click on the active tool switches it off: with the circle active, Circle gives
    // kDrawNone and Ellipse gives the ellipse. If neither the arena nor a zone is selected, the
    // mode is not changed by this function.
    if ((t.arenaSelected || t.zoneSelected) && before == mode) {
        t.drawingMode = kDrawNone;
        return;
    }
    if (t.arenaSelected) {
        const QVX_Arena* arena = ArenaOf(src);
        // The limit applies to taking the tool: with 99 shapes it may be taken for the 100th, with
        // 100 it may not. The tool is dropped before the message appears, so none is active while
        // the user reads it.
        if (arena && arena->GetShapeCount() >= kMaxSceneShapes) {
            t.drawingMode = kDrawNone;
            Warn("C918 The number of shapes in arena can not exceed 100.");
        } else {
            t.drawingMode = mode;
        }
    } else if (t.zoneSelected) {
        const QVX_BasicZOI* z = ViewZone(src);
        if (z && z->GetShapeCount() >= kMaxSceneShapes) {
            t.drawingMode = kDrawNone;
            Warn(circle ? "C919 The number of shapes in zone can not exceed 100."
                        : "C919 The number of shapes zone can not exceed 100.");
        } else {
            t.drawingMode = mode;
        }
    }
}

void CArenaZonesPropWnd::OnDrawCircle() { DrawCommand(kDrawCircle, true); }
void CArenaZonesPropWnd::OnDrawEllipse() { DrawCommand(kDrawEllipse, false); }
void CArenaZonesPropWnd::OnDrawRectangle() { DrawCommand(kDrawRectangle, false); }
void CArenaZonesPropWnd::OnDrawPolygon() { DrawCommand(kDrawPolygon, false); }

namespace {

// Stores the choice for the next shape; existing shapes are not recombined. Without a video view
// there is no target to hold it and the click has no effect.
void SetCombine(int src, int operation)
{
    if (HasSceneVideoView(src))
        SceneEditTarget(src).combineOperation = operation;
}

} // namespace

// The codes 3, 1, 2 and 0 are repeated in the matching update handlers below. A code changed on
// one side alone would leave its button without a check mark, or check the wrong one.
void CArenaZonesPropWnd::OnUnionShapes() { SetCombine(GetSourceIndex(), 3); }
void CArenaZonesPropWnd::OnIntersectShapes() { SetCombine(GetSourceIndex(), 1); }
void CArenaZonesPropWnd::OnXorShapes() { SetCombine(GetSourceIndex(), 2); }
void CArenaZonesPropWnd::OnSubtractShapes() { SetCombine(GetSourceIndex(), 0); }

// ---- update handlers ------------------------------------------------------------------------------------

void CArenaZonesPropWnd::ApplyBehaviourLocks(ui::CCmdUI* cmdUI, bool playbackOrAnalyze)
{
    // Every test here can only grey the button, so callers first set their own Enable state and
    // then call this. Called earlier, a lock would be undone by the caller's Enable. The flag
    // matters in the overlay editions alone, where it chooses which playback lock applies.
    const int src = GetSourceIndex();
    if (IsOverlayEdition()) {
        if (IsWorkflowLocked(src))
            cmdUI->Enable(FALSE);
        if (playbackOrAnalyze ? PlaybackOrAnalyzeLock() : IsPlaybackLocked())
            cmdUI->Enable(FALSE);
    } else if (IsFileLocked(src)) {
        cmdUI->Enable(FALSE);
    }
    if (IsSourceHeldByRecording(src))
        cmdUI->Enable(FALSE);
    if (JobLock())
        cmdUI->Enable(FALSE);
}

namespace {

// Why an add command of the Scene pane cannot run now, in words the user can act on; empty when
// the reason is none of these.
std::string AddShapeReason(int src, bool needsArena, bool photometry)
{
    // The first match wins, so the order is the priority: a recording in progress is named even if
    // the arena is missing too. The arena and zone limit tests come last and only when needsArena
    // is set. The function explains a greyed button; it does not grey one.
    if (IsOverlayEdition() && MainExperimentList().GetCurrentExperimentIndex() < 0)
        return "add or select an experiment in the Experiments pane first";
    if (IsEditLocked())
        return "not while recording";
    if (JobLock())
        return "not while the sessions are being updated";
    if (IsOverlayEdition() && IsWorkflowLocked(src))
        return "not while a countdown or another source's recording runs";
    if (IsSourceHeldByRecording(src))
        return "not while the source records";
    if (!IsOverlayEdition() && IsFileLocked(src))
        return kRetrackFirst;
    if (IsOverlayEdition() && IsPlaybackLocked())
        return "not while sessions are viewed as recorded";
    if (needsArena && !ArenaOf(src))
        return photometry ? "the source has no fiber scene yet" : "add an arena first";
    if (needsArena && ZoneCountOf(src) >= kMaxSceneZones)
        return "at most " + std::to_string(kMaxSceneZones) + (photometry ? " fibers" : " zones");
    return {};
}

}  // namespace

void CArenaZonesPropWnd::OnUpdateAddArena(ui::CCmdUI* cmdUI)
{
    const int src = GetSourceIndex();
    if (IsPhotometrySource(src)) {
        cmdUI->Show(FALSE);
        return;
    }
    // For a source of neither kind the button keeps the state it came with.
    if (!IsBehavioralSource(src))
        return;
    cmdUI->Enable(!ArenaOf(src) && !IsEditLocked());
    ApplyBehaviourLocks(cmdUI, false);
    // An unset enabled value means that no handler has decided, which counts as enabled. An
    // existing arena is named ahead of the locks, since lifting a lock would not bring the button
    // back.
    if (!cmdUI->enabled.value_or(true))
        cmdUI->SetDisabledReason(ArenaOf(src) ? std::string("the source has its arena") : AddShapeReason(src, false, false));
}

void CArenaZonesPropWnd::OnUpdateAddZoneOrFiber(ui::CCmdUI* cmdUI)
{
    const int src = GetSourceIndex();
    if (!PaneEdition().HasBehaviorFeatures()) {
        cmdUI->Show(FALSE);
        return;
    }
    // Shown again explicitly, because the same button may have been hidden on an earlier update.
    // The caption is likewise set on each update, so it follows the kind of source.
    cmdUI->Show(TRUE);
    const bool photometry = IsPhotometrySource(src);
    cmdUI->Enable(ArenaOf(src) && ZoneCountOf(src) < kMaxSceneZones && !IsEditLocked());
    ApplyBehaviourLocks(cmdUI, photometry);
    cmdUI->SetText(photometry ? "Add Fiber" : "Add static zone");
    if (!cmdUI->enabled.value_or(true))
        cmdUI->SetDisabledReason(AddShapeReason(src, true, photometry));
}

void CArenaZonesPropWnd::OnUpdateAddDynamicZone(ui::CCmdUI* cmdUI)
{
    const int src = GetSourceIndex();
    if (IsPhotometrySource(src)) {
        cmdUI->Show(FALSE);
        return;
    }
    if (!IsBehavioralSource(src))
        return;
    if (!PaneEdition().HasBehaviorFeatures()) {
        cmdUI->Show(FALSE);
        return;
    }
    cmdUI->Show(TRUE);
    cmdUI->Enable(ArenaOf(src) && ZoneCountOf(src) < kMaxSceneZones && !IsEditLocked());
    if (IsOverlayEdition()) {
        if (IsWorkflowLocked(src))
            cmdUI->Enable(FALSE);
        if (IsPlaybackLocked())
            cmdUI->Enable(FALSE);
    } else {
        if (IsFileLocked(src))
            cmdUI->Enable(FALSE);
        // Mode 1 greys the button outside the overlay editions; in those, AddNewDynamicZone
        // refuses the mode with a message instead. This handler sets no reason, so OnCmdMsg
        // supplies one.
        if (QVX_SourceProcessor* p = Processor(); p && p->GetTrackingMode() == 1)
            cmdUI->Enable(FALSE);
    }
    if (IsSourceHeldByRecording(src))
        cmdUI->Enable(FALSE);
    if (JobLock())
        cmdUI->Enable(FALSE);
}

void CArenaZonesPropWnd::UpdateShapeKindCommand(ui::CCmdUI* cmdUI, int mode, int kind)
{
    const int src = GetSourceIndex();
    const bool photometry = IsPhotometrySource(src);
    if (photometry) {
        cmdUI->Show(FALSE);
        if (kind == kDrawCircle)
            ApplyBehaviourLocks(cmdUI, false);
        return;
    }
    if (!IsBehavioralSource(src))
        return;
    // Without a video view there is nothing to draw in. The circle button disappears while the
    // other shapes stay visible but greyed, which is why the circle alone is shown again below.
    if (!HasSceneVideoView(src)) {
        if (kind == kDrawCircle)
            cmdUI->Show(FALSE);
        else
            cmdUI->Enable(FALSE);
        return;
    }
    if (kind == kDrawCircle)
        cmdUI->Show(TRUE);
    // The check mark mirrors the target's drawing mode on each update, so it also clears when the
    // mode is reset elsewhere, for example by the shape limit in DrawCommand.
    const CSceneEditTarget& t = SceneEditTarget(src);
    cmdUI->Enable(ViewArena(src) && (t.arenaSelected || t.zoneSelected));
    // Sessions played as recorded take no new rectangles or polygons; only the editions with
    // experiment sessions play them (elsewhere the session mode means nothing).
    if ((kind == kDrawRectangle || kind == kDrawPolygon) && IsOverlayEdition() && IsPlaybackLocked())
        cmdUI->Enable(FALSE);
    cmdUI->SetCheck(t.drawingMode == mode ? 1 : 0);
    ApplyBehaviourLocks(cmdUI, false);
}

void CArenaZonesPropWnd::OnUpdateDrawCircle(ui::CCmdUI* cmdUI) { UpdateShapeKindCommand(cmdUI, kDrawCircle, kDrawCircle); }
void CArenaZonesPropWnd::OnUpdateDrawEllipse(ui::CCmdUI* cmdUI) { UpdateShapeKindCommand(cmdUI, kDrawEllipse, kDrawEllipse); }
void CArenaZonesPropWnd::OnUpdateDrawRectangle(ui::CCmdUI* cmdUI)
{
    UpdateShapeKindCommand(cmdUI, kDrawRectangle, kDrawRectangle);
}
void CArenaZonesPropWnd::OnUpdateDrawPolygon(ui::CCmdUI* cmdUI) { UpdateShapeKindCommand(cmdUI, kDrawPolygon, kDrawPolygon); }

void CArenaZonesPropWnd::UpdateCombineCommand(ui::CCmdUI* cmdUI, int operation)
{
    const int src = GetSourceIndex();
    if (IsPhotometrySource(src)) {
        cmdUI->Show(FALSE);
        return;
    }
    if (!IsBehavioralSource(src))
        return;
    if (!HasSceneVideoView(src)) {
        cmdUI->Enable(FALSE);
        return;
    }
    const CSceneEditTarget& t = SceneEditTarget(src);
    const QVX_Arena* arena = ViewArena(src);
    const QVX_BasicZOI* zone = ViewZone(src);
    const bool arenaEmpty = t.arenaSelected && arena && arena->GetShapeCount() == 0;
    // A first shape has nothing to combine with, so Union is shown checked for an empty target
    // while the stored operation stays. With Intersect stored, an empty arena selected and no
    // current zone, Union is checked and Intersect is not; once the arena has a shape, Intersect
    // is checked again. A zone selection without a zone counts as empty.
    if (operation == 3) {
        cmdUI->Enable(arena && (t.arenaSelected || t.zoneSelected));
        const bool zoneEmpty = t.zoneSelected && !HasShape(zone);
        cmdUI->SetCheck(t.combineOperation == 3 || arenaEmpty || zoneEmpty ? 1 : 0);
    } else {
        // The other operations need a shape already there to work on. A zone selection whose zone
        // cannot be found still leaves them enabled.
        const bool enabled = arena && ((t.arenaSelected && arena->GetShapeCount() > 0) ||
                                       (t.zoneSelected && (zone == nullptr || HasShape(zone))));
        cmdUI->Enable(enabled);
        const bool blank = arenaEmpty || (zone != nullptr && !HasShape(zone));
        cmdUI->SetCheck(t.combineOperation == operation && !blank ? 1 : 0);
    }
    ApplyBehaviourLocks(cmdUI, false);
}

void CArenaZonesPropWnd::OnUpdateUnionShapes(ui::CCmdUI* cmdUI) { UpdateCombineCommand(cmdUI, 3); }
void CArenaZonesPropWnd::OnUpdateIntersectShapes(ui::CCmdUI* cmdUI) { UpdateCombineCommand(cmdUI, 1); }
void CArenaZonesPropWnd::OnUpdateSubtractShapes(ui::CCmdUI* cmdUI) { UpdateCombineCommand(cmdUI, 0); }
void CArenaZonesPropWnd::OnUpdateXorShapes(ui::CCmdUI* cmdUI) { UpdateCombineCommand(cmdUI, 2); }

bool CArenaZonesPropWnd::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    using W = CArenaZonesPropWnd;
    // Built on the first call and shared by all windows of this class; the entries hold member
    // pointers, and Route applies them to the window passed in. A new toolbar command needs both
    // entries, one to run it and one to update its button.
    static const ui::CommandMap<W> kCommands{
        ui::CommandEntry(ID_SCENE_ADD_ARENA, &W::OnAddArena),
        ui::UpdateEntry(ID_SCENE_ADD_ARENA, &W::OnUpdateAddArena),
        ui::CommandEntry(ID_SCENE_ADD_ZONE, &W::OnAddZoneOrFiber),
        ui::UpdateEntry(ID_SCENE_ADD_ZONE, &W::OnUpdateAddZoneOrFiber),
        ui::CommandEntry(ID_SCENE_ADD_DYNAMIC_ZONE, &W::OnAddDynamicZone),
        ui::UpdateEntry(ID_SCENE_ADD_DYNAMIC_ZONE, &W::OnUpdateAddDynamicZone),
        ui::CommandEntry(ID_SCENE_DELETE, &W::OnDelete),
        ui::UpdateEntry(ID_SCENE_DELETE, &W::OnUpdateDelete),
        ui::CommandEntry(ID_SCENE_DRAW_CIRCLE, &W::OnDrawCircle),
        ui::UpdateEntry(ID_SCENE_DRAW_CIRCLE, &W::OnUpdateDrawCircle),
        ui::CommandEntry(ID_SCENE_DRAW_ELLIPSE, &W::OnDrawEllipse),
        ui::UpdateEntry(ID_SCENE_DRAW_ELLIPSE, &W::OnUpdateDrawEllipse),
        ui::CommandEntry(ID_SCENE_DRAW_RECTANGLE, &W::OnDrawRectangle),
        ui::UpdateEntry(ID_SCENE_DRAW_RECTANGLE, &W::OnUpdateDrawRectangle),
        ui::CommandEntry(ID_SCENE_DRAW_POLYGON, &W::OnDrawPolygon),
        ui::UpdateEntry(ID_SCENE_DRAW_POLYGON, &W::OnUpdateDrawPolygon),
        ui::CommandEntry(ID_SCENE_UNION, &W::OnUnionShapes),
        ui::UpdateEntry(ID_SCENE_UNION, &W::OnUpdateUnionShapes),
        ui::CommandEntry(ID_SCENE_INTERSECT, &W::OnIntersectShapes),
        ui::UpdateEntry(ID_SCENE_INTERSECT, &W::OnUpdateIntersectShapes),
        ui::CommandEntry(ID_SCENE_SUBTRACT, &W::OnSubtractShapes),
        ui::UpdateEntry(ID_SCENE_SUBTRACT, &W::OnUpdateSubtractShapes),
        ui::CommandEntry(ID_SCENE_XOR, &W::OnXorShapes),
        ui::UpdateEntry(ID_SCENE_XOR, &W::OnUpdateXorShapes)};
    const bool handled = kCommands.Route(*this, id, code, cmdUI);
    // A button greyed without a reason by its update handler gets the first lock that holds,
    // or what it needs selected; an enabled one loses the reason it had.
    if (handled && code == ui::CmdCode::Update && cmdUI && (!cmdUI->disabledReason || cmdUI->disabledReason->empty())) {
        std::string why;
        if (cmdUI->enabled && !*cmdUI->enabled) {
            const int src = GetSourceIndex();
            // Asked without the arena requirement first, so that a missing arena does not hide the
            // more specific hints below. Locks still come first: while recording, Delete reports
            // the recording and not the missing selection.
            why = AddShapeReason(src, false, IsPhotometrySource(src));
            if (why.empty() && id == ID_SCENE_DELETE)
                why = "select the arena or a zone in the list first";
            else if (why.empty() && (id == ID_SCENE_UNION || id == ID_SCENE_INTERSECT || id == ID_SCENE_SUBTRACT ||
                                     id == ID_SCENE_XOR))
                why = HasSceneVideoView(src) ? "select the arena or a zone with a shape in the list first"
                                             : "the source's video view is not open";
            else if (why.empty() && id == ID_SCENE_ADD_DYNAMIC_ZONE) {
                // Asked again with the arena required: without an arena the first call found
                // nothing, and this one gives "add an arena first". The tracking mode is blamed
                // only if that is empty too, because choosing LED tracking would not help while
                // the arena is missing.
                why = AddShapeReason(src, true, false);
                // A dynamic zone moves with an LED or a colour marker, which contour tracking has none of.
                if (QVX_SourceProcessor* p = Processor(); why.empty() && p && p->GetTrackingMode() == 1)
                    why = "a dynamic zone follows an LED or a colour marker: choose LED or Color markers tracking "
                          "in the Tracker toolbar first";
            }
        }
        // For a button that is not greyed, why is still empty here, and the empty text replaces
        // the reason. A reason set by the update handler itself never gets this far, because the
        // outer test skips the block.
        cmdUI->SetDisabledReason(why);
    }
    return handled;
}
