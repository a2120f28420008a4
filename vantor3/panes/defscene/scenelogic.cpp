/*
 * Creates zones and fibers in a source's arena and answers the state and name questions the scene
 * panes ask before a change. Static and dynamic zones share one append path, while fibers go
 * through an insertion that fills gaps in the numbering. Both take the processor lock, make the
 * arena if needed, name and dress the zone, point the open video view's edit target at it and
 * refresh the events' zone count. Other panes are told only after the lock is released. Run state
 * comes from the track mode controller, and every query copes with its absence.
 */
#include "vantor3/panes/defscene/scenelogic.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/defscene/scenehost.h"
#include "vantor3/panes/defscene/scenepanes.h"
#include "vantor3/panes/defscene/scenetexts.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

// ---- edition and run state ------------------------------------------------------------------------

bool IsWavelengthEdition()
{
    const CVantorEdition& e = PaneEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

int SceneTrackingMode()
{
    const CTrackModeController* c = GetTrackModeController();
    return c ? c->GetMode() : 0;
}

bool SceneIsArmed()
{
    const CTrackModeController* c = GetTrackModeController();
    return c != nullptr && c->IsArmed();
}

bool SceneAllActiveRecording()
{
    const CTrackModeController* c = GetTrackModeController();
    return c != nullptr && c->AreAllActiveSourcesRecording();
}

bool SceneHeldByRecording(int source) { return IsSourceHeldByRecording(source); }

bool SceneSourceSettingsLocked(int source)
{
    const CTrackModeController* c = GetTrackModeController();
    return c != nullptr && c->IsSourceSettingsLocked(source);
}

bool SceneIsFilesConfiguration() { return TheVideoConfig().IsFiles(); }

bool PlaybackOrAnalyzeLock() { return SceneIsFilesConfiguration() && MainExperimentList().IsViewingOrAnalyzing(); }

bool JobLock() { return MainExperimentList().IsSessionUpdateJobRunning(); }

ScenePaneRefreshGuard::ScenePaneRefreshGuard(bool raise)
{
    if (!raise || !IsOverlayEdition())
        return;
    // The earlier state is remembered rather than assumed false, so guards can nest: an inner
    // guard that finds the flag already up puts it back up, and only the outer one takes it down.
    previous_ = MainExperimentList().IsRefreshingPanes();
    MainExperimentList().SetRefreshingPanes(true);
    raised_ = true;
}

ScenePaneRefreshGuard::~ScenePaneRefreshGuard() { Lower(); }

void ScenePaneRefreshGuard::Lower()
{
    if (!raised_)
        return;
    // Cleared before the flag is restored, so that the destructor does nothing after an explicit
    // Lower() and cannot overwrite a state set in between.
    raised_ = false;
    MainExperimentList().SetRefreshingPanes(previous_);
}

// ---- colours ------------------------------------------------------------------------------------------

namespace {

QVX_ZoneColor StoredColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Only exact black is altered: (0, 0, 0) is stored as blue 0, green 0, red 1, opacity 255.
    // Note the member order of the initialiser, blue first.
    if (red == 0 && green == 0 && blue == 0)
        red = 1;
    return QVX_ZoneColor{blue, green, red, 255};
}

} // namespace

void SetZoneOutlineColor(QVX_BasicZOI& zone, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    zone.outlineColor = StoredColor(red, green, blue);
}

void SetZoneFillColor(QVX_BasicZOI& zone, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    zone.fillColor = StoredColor(red, green, blue);
}

// ---- creation -----------------------------------------------------------------------------------------

FiberPlace PlaceNewFiber(const QVX_Arena* arena)
{
    FiberPlace place;
    const int n = arena ? arena->GetZoneCount() : 0;
    if (n == 0)
        return place;
    // The default place is number 0 at position 0, which suits both an empty arena and one whose
    // first fiber has a higher number.
    if (arena->GetZone(0)->index >= 1)
        return place;  // number 0 in front
    // Relies on the numbers rising along the list. With fibers numbered 0, 1, 3 the loop stops at
    // k = 2, since 3 > 1 + 1, and gives number 2 at position 2, in front of fiber 3.
    for (int k = 1; k < n; ++k) {
        const int before = arena->GetZone(k - 1)->index;
        if (arena->GetZone(k)->index > before + 1) {
            place.number = before + 1;
            place.position = k;
            return place;
        }
    }
    // No gap was found, so the fiber goes to the end: after 0, 1, 2 it gets number 3 at position
    // 3.
    place.number = arena->GetZone(n - 1)->index + 1;
    place.position = n;
    return place;
}

QVX_PolyPoint DefaultFiberCircleCentre(int fiber, int width, int height, int extent)
{
    // Integer arithmetic. A 640 x 480 frame with extent 60 gives x0 = 290 + 60 = 350 and y0 = 180
    // + 60 = 240, so fiber 0 is centred at (404, 186). The four centres are 108 pixels apart along
    // each axis, which keeps circles of radius 45 from touching. Any number other than 0 to 2
    // takes the upper left place.
    const int x0 = (width - 60) / 2 + 60;
    const int y0 = (height - 2 * extent) / 2 + extent;
    switch (fiber) {
    case 0: return {static_cast<double>(x0 + 54), static_cast<double>(y0 - 54)};
    case 1: return {static_cast<double>(x0 + 54), static_cast<double>(y0 + 54)};
    case 2: return {static_cast<double>(x0 - 54), static_cast<double>(y0 + 54)};
    default: return {static_cast<double>(x0 - 54), static_cast<double>(y0 - 54)};
    }
}

namespace {

// Colours, outline width and transparency of a new zone, before it joins the arena.
void DressNewZone(QVX_Arena& arena, QVX_BasicZOI& zone, bool copyColors, const QVX_BasicZOI* templ, int generator)
{
    zone.SetOutlineWidth(arena.outlineWidth);
    // Asking for copied colours without a template falls back to a picked colour. Copies go
    // through the setters, so a black template colour is stored as red 1 as well.
    if (copyColors && templ) {
        SetZoneOutlineColor(zone, templ->outlineColor.r, templ->outlineColor.g, templ->outlineColor.b);
        SetZoneFillColor(zone, templ->fillColor.r, templ->fillColor.g, templ->fillColor.b);
    } else {
        arena.PickRandomZoneColor(&zone, generator);
    }
    zone.transparency = arena.transparency;
}

int NextZoneNumber(const QVX_Arena& arena)
{
    // Taken from the last zone's number, not from the zone count: numbers 0, 2 give 3, where a
    // count would give 2 again. Unlike for fibers, gaps left by deleted zones are not filled.
    const int n = arena.GetZoneCount();
    return n == 0 ? 0 : arena.GetZone(n - 1)->index + 1;
}

// The analysis event and element of a new zone (overlay editions).
void AddZoneAnalysis(QVX_SourceProcessor& p, int zoneIndex)
{
    p.AddAnalysisEvent();
    // The event just added is addressed as the last one, so no other event may be added between
    // these two calls.
    const int e = p.GetAnalysisEventCount() - 1;
    p.SetAnalysisEventTarget(e, 0);
    p.SetAnalysisEventZone(e, zoneIndex);
    p.SetAnalysisEventUseAvCG(e, true);
    QVX_AnalElemList& list = GlobalAnalElemList();
    // The element list is global and keyed by zone index, so a second source adding a zone with
    // the same index finds the element present, and the other panes are not notified again.
    if (!list.HasZoneElement(zoneIndex)) {
        list.InsertZoneElement(zoneIndex);
        scenehost::AnalysisElementsChanged(true);
    }
}

int AppendZone(int source, std::unique_ptr<QVX_BasicZOI> zone, bool copyColors, const QVX_BasicZOI* templ,
               const char* codeFormat, bool dynamic)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return -1;
    int index = -1;
    {
        QVX_ProcessorLock lock(*p);
        QVX_Arena* arena = p->EnsureArena();
        const int number = NextZoneNumber(*arena);
        zone->sourceIndex = source;
        // Numbers are stored from 0 and shown from 1: number 2 of source 0 becomes "Zone 1.3",
        // with the code "ZS1.3" for a static zone.
        zone->index = number;
        zone->SetName(FormatText("Zone %d.%d", source + 1, number + 1));
        zone->SetCode(FormatText(codeFormat, source + 1, number + 1));
        zone->SetLabel(FormatText("Zone %d", number + 1));
        // Has to come before the move into the arena, because the local pointer is empty
        // afterwards; from there on the zone is reached by its index.
        DressNewZone(*arena, *zone, copyColors, templ, 0);
        arena->AddZone(std::move(zone));
        index = arena->GetZoneCount() - 1;
        if (dynamic) {
            // Its circle, drawn around the followed object.
            p->AddZoneCircle(index, 1.0f, 1.0f, 100.0f, 100.0f, 0.0f, QVX_OpUnion);
        }
        if (HasSceneVideoView(source)) {
            CSceneEditTarget& t = SceneEditTarget(source);
            t.currentZoneIndex = index;
        }
        p->SetEventsZoneCount();
    }
    // Runs after the lock's scope has closed, so the panes that refill their choices are not
    // called with the processor locked.
    scenehost::FillTrackEventZoneChoices(source);
    RefreshZoneSeqZoneChoices(source);
    if (IsOverlayEdition())
        AddZoneAnalysis(*p, index);
    return index;
}

} // namespace

int AddStaticZone(int source, bool copyColors, const QVX_BasicZOI* templ)
{
    return AppendZone(source, std::make_unique<QVX_BasicZOI>(source), copyColors, templ, "ZS%d.%d", false);
}

int AddDynamicZone(int source, bool copyColors, const QVX_BasicZOI* templ)
{
    return AppendZone(source, std::make_unique<QVX_DynamicZOI>(source), copyColors, templ, "ZD%d.%d", true);
}

int InsertFiberZone(int source, const FiberDress& dress)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return -1;
    int position = 0;
    {
        QVX_ProcessorLock lock(*p);
        QVX_Arena* arena = p->EnsureArena();
        const FiberPlace place = PlaceNewFiber(arena);
        position = place.position;
        auto made = std::make_unique<QVX_BasicZOI>(source);
        // This raw pointer stays valid after ownership moves into the arena's list, and dress
        // needs it then.
        QVX_BasicZOI* zone = made.get();
        zone->sourceIndex = source;
        zone->index = place.number;
        zone->SetName(FormatText("Fiber %d", place.number + 1));
        zone->SetCode(FormatText("F%d", place.number + 1));
        zone->SetLabel(FormatText("Fiber %d", place.number + 1));
        // Decided before the insertion changes the count. When the position equals the count the
        // fiber is appended, nothing moves and no event has to be adjusted.
        const bool inserted = position < arena->GetZoneCount();
        arena->zones.insert(arena->zones.begin() + position, std::move(made));
        if (inserted) {
            // The fibers behind the new one moved up a place: the events that name them by
            // position follow, so they keep measuring the same fiber.
            for (int i = 0; i < p->GetEventCount(); ++i) {
                QVX_TrackEvent* e = p->GetEvent(i);
                // The zone field is shifted only for events whose target is a zone or photometry;
                // the two head fields are shifted whatever the target. For a fiber inserted at
                // position 1, references to 1 become 2 and references to 0 or to a negative value
                // stay.
                if ((e->target == QVX_EventZone || e->target == QVX_EventPhotometry) && e->zone >= position)
                    ++e->zone;
                if (e->headDirectionZone >= position)
                    ++e->headDirectionZone;
                if (e->headMarkerZone >= position)
                    ++e->headMarkerZone;
            }
        }
        if (dress)
            dress(*p, *arena, *zone, position);
        // The fiber's chain joins the others at its place under the same lock, so the frame
        // thread never meets more fibers than chains.
        p->AddPhotometryFiber(position);
        if (HasSceneVideoView(source)) {
            CSceneEditTarget& t = SceneEditTarget(source);
            t.currentZoneIndex = position;
        }
        p->SetEventsZoneCount();
    }
    // Graph views get their series after the lock is released and after the fiber has its chain,
    // at the same position, so series and fibers stay in the same order.
    ForEachOpenGraphView(source, [position](CPhotoGraphView& v) { v.AddSignalSeriesAt(position); });
    scenehost::FillTrackEventZoneChoices(source);
    return position;
}

int AddFiberZone(int source, bool copyColors, const QVX_BasicZOI* templ)
{
    // Dressed like a static zone, except that the colour pick is given generator 1 instead of 0.
    return InsertFiberZone(source, [copyColors, templ](QVX_SourceProcessor&, QVX_Arena& arena, QVX_BasicZOI& fiber, int) {
        DressNewZone(arena, fiber, copyColors, templ, 1);
    });
}

// ---- checks ---------------------------------------------------------------------------------------------

bool IsZoneNameTaken(int source, int zone, const std::string& name)
{
    // Sources are locked one at a time, each lock being released before the next is taken. A zone
    // of -1 matches no index, so a name can also be checked against all zones.
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p || !IsBehavioralSource(i))
            continue;
        QVX_ProcessorLock lock(*p);
        const QVX_Arena* arena = p->GetArena();
        if (!arena)
            continue;
        for (int k = 0; k < arena->GetZoneCount(); ++k) {
            if (i == source && k == zone)
                continue;
            if (arena->GetZone(k)->name == name)
                return true;
        }
    }
    return false;
}

bool IsSequenceNameTaken(int source, int sequence, const std::string& name)
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        // The source itself is searched even when it is not behavioural; the others count only
        // when they are.
        if (!p || (i != source && !IsBehavioralSource(i)))
            continue;
        QVX_ProcessorLock lock(*p);
        for (int k = 0; k < p->GetSequenceCount(); ++k) {
            if (i == source && k == sequence)
                continue;
            if (p->GetSequence(k)->name == name)
                return true;
        }
    }
    return false;
}

int FindEventUsingZoneObject(const QVX_SourceProcessor& p, int zone, int object, bool markers)
{
    for (int i = 0; i < p.GetEventCount(); ++i) {
        const QVX_TrackEvent* e = p.GetEvent(i);
        // Events on the averaged centre are passed over because they do not depend on a single
        // object. Of several matching events the lowest index is returned.
        if (e->target != QVX_EventZone || e->zone != zone || e->useAveragedCG)
            continue;
        if ((markers ? e->activeMarker : e->activeLed) == object)
            return i;
    }
    return -1;
}
