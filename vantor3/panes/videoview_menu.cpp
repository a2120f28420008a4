// The video view's context menu (shape deletion, zone copy, track clearing), the Delete key and
// the shape deletions the Scene pane calls. UI thread only; every change of a source's arena is
// made under that source's processor lock, one source at a time.
#include "vantor3/panes/videoview.h"

#include <QMenu>

#include <cstdio>

#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"

namespace {

// While this holds no function, OnContextMenu shows the QMenu of TrackWithQMenu. An installed
// function gets the items and the screen position instead and returns the chosen id, or 0 for no
// choice.
VideoMenuTracker g_tracker;

// In these editions IsCommandEnabled allows the shape deletions and the track clearing only while
// a test mode is on, and the copy commands only while none is.
bool WavelengthEdition()
{
    const CVantorEdition& e = CurrentEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

// Decides whether the copy commands run at all, and whether a deletion on one tracking source is
// repeated on the others, saved to the overlay settings and handed to a session update job.
bool RecordEdition()
{
    const CVantorEdition& e = CurrentEdition();
    return e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
}

void Warn(const std::string& text) { ui::AfxMessageBox(text, MB_OK | MB_ICONWARNING); }

// Each command's id travels as the data of its action, so the choice is read back without
// comparing texts. The call returns only when the menu has closed.
unsigned TrackWithQMenu(const std::vector<VideoMenuItem>& items, QPoint screen, QWidget* owner)
{
    QMenu menu(owner);
    for (const VideoMenuItem& item : items) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        // QMenu reads an ampersand in the text as the mark of a shortcut letter: "Copy &Fiber"
        // shows Copy Fiber with F as its key.
        QAction* a = menu.addAction(QString::fromStdString(item.text));
        a->setData(item.id);
        a->setEnabled(item.enabled);
    }
    // A dismissed menu gives a null action, which becomes 0. That is also the id of separators, so
    // 0 can stand for "nothing chosen".
    QAction* chosen = menu.exec(screen);
    return chosen ? chosen->data().toUInt() : 0u;
}

// Every live source has its recording started and every active source records (some source
// records: with no source at all nothing does).
bool EverySourceRecords()
{
    // Without a controller the answer is false, so the commands that test it are not switched off
    // on this account.
    CTrackModeController* c = GetTrackModeController();
    return c && c->IsAnyActiveSourceRecording() && c->AreAllLiveSourcesRecordStarted() &&
           c->AreAllActiveSourcesRecording();
}

// The tracker of the current mode runs again on the current frame (lock held by the caller).
void RerunTracker(QVX_SourceProcessor& p)
{
    // RemoveArenaShape and ClearArena call this in the same locked block that changed the arena,
    // so another holder of the lock does not meet the new arena with the old tracking result. A
    // mode outside 1 to 4 has nothing to run again.
    switch (p.GetTrackingMode()) {
    case 3:
    case 4: p.RetrackMarkersOnCurrentFrame(); break;
    case 2: p.RetrackLedsOnCurrentFrame(); break;
    case 1: p.RetrackBodyOnCurrentFrame(); break;
    default: break;
    }
}

// A missing object counts as 0 shapes. In DeleteArenaShape a source without an arena can therefore
// not hold more shapes than are left, and is passed over.
int ShapeCount(const QVX_BasicZOI* z) { return z ? z->GetShapeCount() : 0; }

} // namespace

// Installing an empty function brings the QMenu back.
void SetVideoMenuTracker(VideoMenuTracker tracker) { g_tracker = std::move(tracker); }

// ---- context menu ------------------------------------------------------------------------------

std::vector<VideoMenuItem> CVideoView::BuildContextMenu()
{
    // The list stays empty without a processor and for a view that is neither behaviour nor
    // photometry; OnContextMenu then shows nothing. Each enabled state is worked out here, once,
    // before the menu opens.
    std::vector<VideoMenuItem> items;
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (!p)
        return items;
    if (p->IsBehaviourView()) {
        items.push_back({ID_DELETE_SHAPE_FROM_ARENA, "Delete Shape from Arena", IsCommandEnabled(ID_DELETE_SHAPE_FROM_ARENA)});
        items.push_back({ID_DELETE_SHAPE_FROM_ZONE, "Delete Shape from Zone", IsCommandEnabled(ID_DELETE_SHAPE_FROM_ZONE)});
        items.push_back({ID_COPY_ZONE, "Copy Zone", IsCommandEnabled(ID_COPY_ZONE)});
        // Id 0 makes this a separator; OnContextMenu refuses id 0, so it can't run as a command
        // although it is marked enabled.
        items.push_back({0, {}, true});
        items.push_back({ID_CLEAR_TRACK, "Clear Track", IsCommandEnabled(ID_CLEAR_TRACK)});
    } else if (p->IsPhotometryView()) {
        items.push_back({ID_COPY_FIBER, "Copy &Fiber", IsCommandEnabled(ID_COPY_FIBER)});
    }
    return items;
}

void CVideoView::OnContextMenu(QPoint screen)
{
    // A photometry view has no context menu while the sessions of the Files configuration are
    // analysed.
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (p && p->IsPhotometryView() && TheVideoConfig().IsFiles() && VideoEditLink().AreSessionsAnalyzed())
        return;
    // CloseValidPolygon sets this flag because the right click that closes a polygon would also
    // open the menu. It is used up here, so just one menu is held back and the next right click
    // works again.
    if (m_skipContextMenu) {
        m_skipContextMenu = 0;
        return;
    }
    // While a polygon is being drawn the right button closes it, in OnRButtonUp.
    if (m_polygonInProgress)
        return;
    // Must come before BuildContextMenu, whose enabled states depend on the view's current object
    // and selected shape.
    VideoEditLink().LoadEditTarget(*this);
    const std::vector<VideoMenuItem> items = BuildContextMenu();
    if (items.empty())
        return;
    // Makes the next left press that reaches PressOnObject with no tool chosen do nothing but
    // clear the flag, so the click that gets rid of the menu does not also change the selection.
    // The deletions and the track clearing reset it themselves.
    m_contextMenuShown = 1;
    const unsigned id = g_tracker ? g_tracker(items, screen) : TrackWithQMenu(items, screen, GetWidget());
    // The returned id is looked up in the list again, since an installed tracker may return any
    // number: 0, an unknown id or a disabled item runs nothing.
    for (const VideoMenuItem& item : items)
        if (id != 0 && item.id == id && item.enabled) {
            OnCommandId(id);
            break;
        }
    VideoEditLink().StoreEditTarget(*this);
}

// Each command starts from what it needs selected or shown, and the later tests can only switch it
// off, so their order does not matter. An unknown id is disabled.
bool CVideoView::IsCommandEnabled(unsigned id)
{
    // The held arena and zone pointers may be out of date, and the tests below follow them.
    RevalidateScene();
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    if (!p)
        return false;
    IVideoEditLink& link = VideoEditLink();
    const bool testModes = link.IsLedTestModeOn() || link.IsFiberWindowPositioningOn();
    // A file that is not being retracked allows neither deleting nor copying; clearing the track
    // does not depend on this.
    const bool filesWithoutRetrack = TheVideoConfig().IsFiles() && !p->IsRetrackMode();
    switch (id) {
    case ID_DELETE_SHAPE_FROM_ARENA:
    case ID_DELETE_SHAPE_FROM_ZONE: {
        // The arena deletion needs just a selected arena shape, the zone deletion also needs the
        // zone to be the view's current object.
        bool on = id == ID_DELETE_SHAPE_FROM_ARENA
                      ? m_arena && m_arena->GetShape(m_selArenaShape) != nullptr
                      : m_zoneCurrent && m_currentZone && m_currentZone->GetShape(m_selZoneShape) != nullptr;
        if (EverySourceRecords())
            on = false;
        if (WavelengthEdition() && !testModes)
            on = false;
        if (filesWithoutRetrack)
            on = false;
        return on;
    }
    case ID_COPY_ZONE:
    case ID_COPY_FIBER: {
        // Copying takes a static zone that has at least one shape and whose index is still valid
        // in the arena: with 3 zones, indices 0 to 2 pass.
        bool on = m_zoneCurrent && m_currentZone && m_currentZone->kind == QVX_ZoneStatic &&
                  !m_currentZone->shapes.empty() && m_arena && m_zoneIndex >= 0 && m_zoneIndex < m_arena->GetZoneCount();
        if (EverySourceRecords())
            on = false;
        // The countdown and the background job are tested for copying alone.
        if (link.IsStartCountdownRunning() || link.IsBackgroundJobRunning())
            on = false;
        if (WavelengthEdition() && testModes)
            on = false;
        if (filesWithoutRetrack)
            on = false;
        return on;
    }
    case ID_CLEAR_TRACK: {
        // The mask keeps the index within 0 to 7 whatever the view number is; view 8 would read
        // entry 0.
        const QVX_VisualizStruct& vis = g_VisualizStruct[static_cast<std::size_t>(m_viewNumber & 7)];
        // Needs a track that is shown, whole or as points, and a tracking mode, as OnClearTrack
        // has nothing to reset in mode 0.
        bool on = (vis.showWholeTrack || vis.showTrackPoints) && p->GetTrackingMode() != 0;
        if (WavelengthEdition() && !testModes)
            on = false;
        return on;
    }
    default:
        return false;
    }
}

// Does not test whether the command is enabled: OnContextMenu passes on enabled items only, and
// another caller has to ask IsCommandEnabled first.
void CVideoView::OnCommandId(unsigned id)
{
    // Events were handled while the menu was open, so the scene may have changed since the items
    // were built.
    RevalidateScene();
    IVideoEditLink& link = VideoEditLink();
    switch (id) {
    case ID_DELETE_SHAPE_FROM_ARENA:
        DeleteArenaShape(m_viewNumber, m_selArenaShape);
        // With the arena's row selected in an open Scene pane the arena stays the current object,
        // and the next press goes to its shapes.
        if (link.IsScenePaneOpen(m_viewNumber) && link.IsArenaRowSelected(m_viewNumber)) {
            m_arenaCurrent = 1;
            m_zoneCurrent = 0;
        }
        TheNorvLog().LogCode("C174", "Shape deleted from arena");
        m_contextMenuShown = 0;
        break;
    case ID_DELETE_SHAPE_FROM_ZONE: {
        // Copied before the deletion so that the log names the zone the command was given for.
        // Indices count from 0, logged numbers from 1: index 0 is Zone #1.
        const int zone = m_zoneIndex;
        DeleteZoneShape(m_viewNumber, zone, m_selZoneShape);
        m_contextMenuShown = 0;
        TheNorvLog().LogCode("C175", "Shape deleted from Zone #%d", zone + 1);
        break;
    }
    case ID_CLEAR_TRACK:
        OnClearTrack();
        break;
    case ID_COPY_ZONE:
    case ID_COPY_FIBER:
        if (!RecordEdition())
            break;
        // The kind of view decides what is copied, not which of the two ids came in.
        if (QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber); p && p->IsBehaviourView())
            CopyZone();
        else if (p && p->IsPhotometryView())
            CopyFiber();
        break;
    default:
        break;
    }
}

void CVideoView::OnClearTrack()
{
    // Without a processor only the menu flag is reset. Mode 1 has no reset of its own here: the
    // body is tracked again on the current frame instead.
    if (QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber)) {
        // The tracked objects start afresh for the tracking region, which empties their tracks.
        QVX_ProcessorLock lock(*p);
        switch (p->GetTrackingMode()) {
        case 2: p->ResetLedTracking(); break;
        case 3:
        case 4: p->ResetMarkerTracking(); break;
        case 1: p->RetrackBodyOnCurrentFrame(); break;
        default: break;
        }
        // Follows the reset under the same lock, so what is drawn are the tracks after it.
        p->RedrawTracks();
    }
    m_contextMenuShown = 0;
}

// One key press deletes from one object: a selected arena shape goes first, and a zone shape is
// considered only when there is none.
void CVideoView::OnDeleteKeyUp()
{
    IVideoEditLink& link = VideoEditLink();
    link.LoadEditTarget(*this);
    QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
    // Analysed sessions protect the fibers from the key, and keep the arena from being made
    // current below.
    const bool analysing = p && p->IsPhotometryView() && TheVideoConfig().IsFiles() && link.AreSessionsAnalyzed();
    if (m_arena && m_arena->GetShape(m_selArenaShape)) {
        // A drag or a half-drawn polygon ends before the deletion, since it would go on working
        // with a shape that is gone.
        m_polygonInProgress = 0;
        m_drag = 0;
        m_tool = 0;
        DeleteArenaShape(m_viewNumber, m_selArenaShape);
    } else if (m_currentZone && m_currentZone->GetShape(m_selZoneShape) && !analysing) {
        // In a photometry view the key goes through the link and takes the selected fiber, not a
        // single shape of it.
        if (p && p->IsPhotometryView())
            link.DeleteSelectedFiber(m_viewNumber);
        else
            DeleteZoneShape(m_viewNumber, m_zoneIndex, m_selZoneShape);
    }
    if (!analysing && link.IsScenePaneOpen(m_viewNumber) && link.IsArenaRowSelected(m_viewNumber)) {
        m_arenaCurrent = 1;
        m_zoneCurrent = 0;
    }
    link.StoreEditTarget(*this);
}

// ---- deletions ---------------------------------------------------------------------------------

namespace {

// The arena of view i loses shape s under its processor lock; false when there is none to lose.
bool RemoveArenaShape(int i, int s)
{
    // Deletes on source i alone; DeleteArenaShape repeats it for the other sources and sees to the
    // views.
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    if (!arena || !arena->GetShape(s))
        return false;
    // In the calls to the link a zone index of -1 stands for the arena.
    VideoEditLink().RemoveShapeRows(i, -1, s);
    {
        QVX_ProcessorLock lock(*p);
        arena->DeleteShape(s);
        // The bounds are rebuilt before the lock is released, so they always match the shapes for
        // the next holder.
        arena->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
        if (p->IsPhotometryView()) {
            p->InitPhotometryFunction();
            p->ResetPhotometryFiber(s);
        }
        RerunTracker(*p);
    }
    TheNorvLog().LogCode("C174", "Shape #%d deleted from Arena of View %d", s + 1, i + 1);
    return true;
}

// The open view of source i after its arena lost shapes.
void AfterArenaChange(int i)
{
    // A source whose video pane is closed has no view to bring up to date.
    CVideoView* v = IsVideoPaneOpen(i) ? GetVideoView(i) : nullptr;
    if (!v)
        return;
    if (v->GetArena() && v->GetArena()->shapes.empty())
        v->SetCombineOperation(3);
    // Deleting a shape can shift the indices behind it, so a kept index could name another shape
    // or none.
    v->SetSelectedArenaShape(-1);
    v->UpdateOverlay(v->GetArena());
}

// A zone that no longer exists is treated like an empty one, and the combine operation goes back
// to 3, the value ResetSelection uses too.
void AfterZoneChange(int i, int z)
{
    CVideoView* v = IsVideoPaneOpen(i) ? GetVideoView(i) : nullptr;
    if (!v)
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_BasicZOI* zone = p ? p->GetZone(z) : nullptr;
    if (!zone || zone->shapes.empty())
        v->SetCombineOperation(3);
    v->SetSelectedZoneShape(-1);
    v->UpdateOverlay(v->GetArena());
}

bool RemoveZoneShape(int i, int z, int s)
{
    // Returns false and changes nothing when the zone or the shape does not exist, so the callers
    // skip the view update, the saving and the session job.
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_BasicZOI* zone = p ? p->GetZone(z) : nullptr;
    if (!zone || !zone->GetShape(s))
        return false;
    {
        QVX_ProcessorLock lock(*p);
        zone->DeleteShape(s);
        zone->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
        if (p->IsPhotometryView()) {
            p->InitPhotometryFunction();
            p->ResetPhotometryFiber(z);
        }
    }
    // The graphs are refreshed after the block above has given the lock back.
    if (p->IsPhotometryView())
        CVideoView::RefreshPhotoGraphs(i, true);
    VideoEditLink().RemoveShapeRows(i, z, s);
    TheNorvLog().LogCode("C175", "Shape #%d deleted from Zone #%d of Arena in View %d", s + 1, z + 1, i + 1);
    return true;
}

// The behaviour-tracking sources other than i.
template <class F> void ForOtherTrackingSources(int i, F f)
{
    // Skips sources without a processor, which lets the functions passed in use
    // GetSourceProcessor(k) without a test of their own.
    for (int k = 0; k < kMaxVideoSources; ++k)
        if (k != i && GetSourceProcessor(k) && IsBehaviorTrackingSource(k))
            f(k);
}

} // namespace

// Deletes the shape on source i and then on each other tracking source that still has more shapes
// than i has left. If i goes from 3 shapes to 2, a source with 3 loses its shape s as well, while
// one that already has 2 is left alone.
void CVideoView::DeleteArenaShape(int i, int s)
{
    CVideoView* v = IsVideoPaneOpen(i) ? GetVideoView(i) : nullptr;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    // Ends the gesture of the open view before its shape disappears.
    if (v && arena && !arena->shapes.empty() && v->m_selArenaShape >= 0) {
        v->m_polygonInProgress = 0;
        v->m_drag = 0;
        v->m_tool = 0;
        v->m_selArenaShape = s;
    }
    if (!RemoveArenaShape(i, s))
        return;
    AfterArenaChange(i);
    if (RecordEdition() && IsBehaviorTrackingSource(i) && s >= 0) {
        // Counted after the deletion on source i; the arena itself stays, so the pointer is still
        // good.
        const int left = ShapeCount(arena);
        ForOtherTrackingSources(i, [&](int k) {
            if (ShapeCount(GetSourceProcessor(k)->GetArena()) > left && RemoveArenaShape(k, s))
                AfterArenaChange(k);
        });
        VideoEditLink().SaveOverlaySettings();
        // The first argument tells what was deleted: 4 one arena shape, 5 all arena shapes, 7 one
        // zone shape, 8 all shapes of a zone. An index of -1 fills the place of a zone or shape
        // that does not apply.
        VideoEditLink().StartSessionUpdateJob(4, -1, s);
    }
}

void CVideoView::DeleteZoneShape(int i, int z, int s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_BasicZOI* zone = p ? p->GetZone(z) : nullptr;
    if (!zone)
        return;
    // A zone that events use may lose shapes but not its last one: with 2 shapes the deletion goes
    // through, with 1 it ends in the warning.
    if (p->IsZoneUsedByEvents(z) && zone->GetShapeCount() == 1) {
        if (p->IsBehaviourView())
            Warn("C924 Can't delete the last remaining shape from selected zone, since this zone is used for generation "
                 "of tracking event(s). Modify the event(s) first.");
        else if (p->IsPhotometryView())
            Warn("C924 Can't delete the circle shape from selected fiber, since this fiber is used for generation of "
                 "photometry event(s). Modify the event(s) first.");
        return;
    }
    if (s < 0 || !RemoveZoneShape(i, z, s))
        return;
    AfterZoneChange(i, z);
    if (RecordEdition() && IsBehaviorTrackingSource(i)) {
        // Same rule as for the arena: only sources with more shapes in this zone than source i has
        // left lose one.
        const int left = zone->GetShapeCount();
        ForOtherTrackingSources(i, [&](int k) {
            QVX_BasicZOI* other = GetSourceProcessor(k)->GetZone(z);
            if (other && other->GetShapeCount() > left && RemoveZoneShape(k, z, s))
                AfterZoneChange(k, z);
        });
        VideoEditLink().SaveOverlaySettings();
        VideoEditLink().StartSessionUpdateJob(7, z, s);
    }
}

namespace {
// An arena that is already empty gives false, so DeleteAllArenaShapes neither saves nor starts a
// job for it.
bool ClearArena(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    if (!arena || arena->shapes.empty())
        return false;
    {
        QVX_ProcessorLock lock(*p);
        arena->RemoveAllShapes();
        arena->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
        RerunTracker(*p);
    }
    VideoEditLink().RefreshShapeRows(i, -1);
    AfterArenaChange(i);
    TheNorvLog().LogCode("C179", "All shapes deleted from Arena in View %d", i + 1);
    return true;
}

// Unlike ClearArena it also runs on an empty zone and reports true; DeleteAllZoneShapes tests the
// other sources' zones for shapes before it calls this.
bool ClearZone(int i, int z)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_BasicZOI* zone = p ? p->GetZone(z) : nullptr;
    if (!zone)
        return false;
    {
        QVX_ProcessorLock lock(*p);
        zone->RemoveAllShapes();
        zone->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
        if (p->IsPhotometryView())
            p->InitPhotometryFunction();
    }
    TheNorvLog().LogCode("C180", "All shapes deleted from Zone #%d of Arena in View #%d", z + 1, i + 1);
    VideoEditLink().RefreshShapeRows(i, z);
    AfterZoneChange(i, z);
    return true;
}
} // namespace

void CVideoView::DeleteAllArenaShapes(int i)
{
    if (!IsVideoPaneOpen(i) || !ClearArena(i))
        return;
    if (RecordEdition() && IsBehaviorTrackingSource(i)) {
        // No counts are compared here: every other tracking source loses all its arena shapes, and
        // empty arenas return at once.
        ForOtherTrackingSources(i, [](int k) { ClearArena(k); });
        VideoEditLink().SaveOverlaySettings();
        VideoEditLink().StartSessionUpdateJob(5, -1, -1);
    }
}

void CVideoView::DeleteAllZoneShapes(int i, int z)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    QVX_BasicZOI* zone = p ? p->GetZone(z) : nullptr;
    if (!zone)
        return;
    // The events protect a zone only while it has shapes; an empty one passes and just has its
    // rows and view refreshed.
    if (!zone->shapes.empty() && p->IsZoneUsedByEvents(z)) {
        Warn("C922 Can't delete all shapes from the selected zone since it is used for generation of tracking event(s). "
             "Modify the event(s) first.");
        return;
    }
    ClearZone(i, z);
    if (RecordEdition() && IsBehaviorTrackingSource(i)) {
        ForOtherTrackingSources(i, [z](int k) {
            QVX_BasicZOI* other = GetSourceProcessor(k)->GetZone(z);
            if (other && !other->shapes.empty())
                ClearZone(k, z);
        });
        VideoEditLink().SaveOverlaySettings();
        VideoEditLink().StartSessionUpdateJob(8, z, -1);
    }
}
