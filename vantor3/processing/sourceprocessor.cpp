// QVX_SourceProcessor: construction, hand-offs, geometry and rates, run state, scene building,
// photometry fibers and the run-state queries.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"
#include "vantor3/core/plausible.h"

#include "vantor3/processing/analysiseval.h"
#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/scalebars.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/recording/videorecorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using win::Held;

// Sets up a processor that is usable before any frame arrives: the frame is 640 x 480 with the
// calibration bars at their default places for that size, which SetFrameGeometry later recognises
// as bars nobody has moved. The colour generator is seeded with 0x5EED plus the view number, so
// views start from different seeds and a given view starts from the same one each time. Both
// evaluators receive a reference to this object and must not outlive it.
QVX_SourceProcessor::QVX_SourceProcessor(int view, const CVantorEdition& edition)
    : m_view(view), m_edition(edition), m_systemType(edition.GetSystemType()),
      m_colorRandom(static_cast<std::uint32_t>(0x5EEDu + static_cast<unsigned>(view)))
{
    m_frame.width = 640;
    m_frame.height = 480;
    m_frame.ComputeSizes();
    m_calibration = DefaultScaleCalibration(m_frame.width, m_frame.height);
    m_eval = std::make_unique<QVX_EventEvaluator>(*this);
    // Connection-angle events measure the source's own LED and marker connections.
    m_eval->SetConnectionLists(&m_ledConnections, &m_markerConnections);
    m_analysisEval = std::make_unique<QVX_AnalysisEvaluator>(*this);
    m_syncEvent = CreateEventA(nullptr, FALSE, FALSE, SyncDataEventName(view).c_str());
    // Both events are auto-reset, so one signal releases one waiting thread. This name does not
    // contain the view number: processors alive at the same time hold handles to one shared kernel
    // event, while the sync event above gets its name from the view.
    m_resultEvent = CreateEventA(nullptr, FALSE, FALSE, "ResultReadyEvent");
    ApplySettingsColorsToObjects();
    ApplySpeedWindowToObjects();
}

// The evaluator is told to forget its state while the members it refers to through its processor
// reference still exist. The handles are tested because CreateEventA returns null on failure.
// Closing them drops only this processor's handles; a named event lives on while another handle to
// it is open.
QVX_SourceProcessor::~QVX_SourceProcessor()
{
    m_eval->ForgetAll();
    ClearPublished(m_view);
    if (m_syncEvent != nullptr)
        CloseHandle(m_syncEvent);
    if (m_resultEvent != nullptr)
        CloseHandle(m_resultEvent);
}

// ---- identity and kind ------------------------------------------------------------------------

void QVX_SourceProcessor::SetSystemType(int type)
{
    Held h(m_lock);
    m_systemType = type;
}

// Reads an atomic without the processor lock, so it can be asked from any thread without waiting
// for a frame in progress.
int QVX_SourceProcessor::GetViewType() const
{
    return m_viewType.load();
}

// A value other than the two known view types is ignored and the previous type stays; the caller
// gets no sign of it.
void QVX_SourceProcessor::SetViewType(int type)
{
    if (type != kViewTypeBehaviour && type != kViewTypePhotometry)
        return;
    m_viewType = type;
}

bool QVX_SourceProcessor::IsMultiWavelengthFiberView() const
{
    return (m_systemType == 7 || m_systemType == 8) && IsPhotometryView();
}

// Accepts the closed range from kSourceTypeNone to kSourceTypeCamera; anything outside it leaves
// the old type in place.
void QVX_SourceProcessor::SetSourceType(int type)
{
    if (type < kSourceTypeNone || type > kSourceTypeCamera)
        return;
    m_sourceType = type;
}

// ---- hand-offs ----------------------------------------------------------------------------------

void QVX_SourceProcessor::SetNotifyWindow(HWND wnd)
{
    Held h(m_lock);
    m_notifyWnd = wnd;
}

HWND QVX_SourceProcessor::GetNotifyWindow() const
{
    Held h(m_lock);
    return m_notifyWnd;
}

// The processor keeps a plain pointer and does not own the hooks: they must outlive it or be
// replaced by null first. The hooks are called with the lock held, so when this returns no other
// thread is still inside a call to the previous ones. The recorder, display, video file and output
// port are handed over by the same rule.
void QVX_SourceProcessor::SetTrackerHooks(QVX_TrackerHooks* hooks)
{
    Held h(m_lock);
    m_hooks = hooks;
}

void QVX_SourceProcessor::SetRecorder(IRecorderControl* recorder)
{
    Held h(m_lock);
    m_recorder = recorder;
}

// The lock covers only the reading of the pointer. The caller uses the recorder after the lock is
// released, so it must know by other means that the recorder still exists.
IRecorderControl* QVX_SourceProcessor::GetRecorder() const
{
    Held h(m_lock);
    return m_recorder;
}

void QVX_SourceProcessor::SetDisplay(IFrameDisplay* display)
{
    Held h(m_lock);
    m_display = display;
}

// Null means that no file is open, which is what IsVideoFileOpen tests. The shown frame returns to
// 0 in the same locked step, so an index into the previous file is never applied to the new one.
void QVX_SourceProcessor::SetVideoFile(IVideoFileSource* file)
{
    Held h(m_lock);
    m_file = file;
    m_shownFrame = 0;
}

bool QVX_SourceProcessor::IsVideoFileOpen() const
{
    Held h(m_lock);
    return m_file != nullptr;
}

void QVX_SourceProcessor::SetOutputPort(QVX_CombOutputPort* port)
{
    Held h(m_lock);
    m_outputPort = port;
}

// ---- geometry and rates --------------------------------------------------------------------------

void QVX_SourceProcessor::SetFrameGeometry(int width, int height)
{
    // A size that is not positive is refused and the old geometry stays whole.
    if (width <= 0 || height <= 0)
        return;
    Held h(m_lock);
    // Bars nobody placed yet sit at the quarter positions of whatever frame the source has.
    const bool defaultBars = m_calibration == DefaultScaleCalibration(m_frame.width, m_frame.height);
    // The bars had to be compared with the defaults of the old size before this point; after the
    // assignment that size is gone. Default bars of a 640 x 480 frame become the default bars of a
    // 1280 x 960 one, while bars moved by hand keep their pixel positions here.
    m_frame.width = width;
    m_frame.height = height;
    m_frame.ComputeSizes();
    if (defaultBars)
        m_calibration = DefaultScaleCalibration(width, height);
    if (m_arena)
        m_arena->RebuildAll(width, height);
    // Runs without an arena too, and after the rebuild, so whatever reacts to the edit meets masks
    // of the new size. The tracking region is applied last for the same reason.
    ArenaEdited();
    ApplyTrackingRegion();
}

int QVX_SourceProcessor::GetFrameWidth() const
{
    Held h(m_lock);
    return m_frame.width;
}

int QVX_SourceProcessor::GetFrameHeight() const
{
    Held h(m_lock);
    return m_frame.height;
}

// Size in bytes at 4 bytes per pixel, whatever format the source delivers: 640 x 480 gives
// 1,228,800.
int QVX_SourceProcessor::GetFrameBufferSize() const
{
    Held h(m_lock);
    return m_frame.width * m_frame.height * 4;
}

int QVX_SourceProcessor::GetCanvasExtent() const { return LegendCanvasExtent(); }

void QVX_SourceProcessor::SetReferenceFrameWidth(int width)
{
    Held h(m_lock);
    m_refWidth = width;
}

void QVX_SourceProcessor::SetReferenceFrameHeight(int height)
{
    Held h(m_lock);
    m_refHeight = height;
}

int QVX_SourceProcessor::GetReferenceFrameWidth() const
{
    Held h(m_lock);
    return m_refWidth;
}

int QVX_SourceProcessor::GetReferenceFrameHeight() const
{
    Held h(m_lock);
    return m_refHeight;
}

// Scales the calibration bars and the arena from the frame size they were stored for to the
// current one, with a separate factor for each axis. A stored width of 640 and a current one of
// 800 give fx = 1.25, so a bar end at x = 101 moves to 126.25 and is cut to 126. A size that is
// not positive leaves everything as it was, which also keeps the divisions defined.
void QVX_SourceProcessor::RescaleScene(int currentWidth, int currentHeight, int storedWidth, int storedHeight)
{
    if (storedWidth <= 0 || storedHeight <= 0 || currentWidth <= 0 || currentHeight <= 0)
        return;
    Held h(m_lock);
    const float fx = static_cast<float>(currentWidth) / static_cast<float>(storedWidth);
    const float fy = static_cast<float>(currentHeight) / static_cast<float>(storedHeight);
    // The calibration bars follow the frame: their ends are scaled per axis (truncated). The
    // bars lie on the same marks of the same scene, so their real lengths stay and the units
    // per pixel follow the new pixel lengths. Scaling the real lengths with the frame as well
    // would keep the old units per pixel on pixels that now cover less of the scene: every
    // calibrated distance and speed would grow by the size ratio.
    SessionScaleCalibration& c = m_calibration;
    auto ends = [&](std::array<std::int32_t, 4>& e) {
        // Through the coordinate bound: a stored end far outside any frame stays a defined int.
        e = {plausible::ToCoordinateInt(static_cast<float>(e[0]) * fx), plausible::ToCoordinateInt(static_cast<float>(e[1]) * fy),
             plausible::ToCoordinateInt(static_cast<float>(e[2]) * fx), plausible::ToCoordinateInt(static_cast<float>(e[3]) * fy)};
    };
    ends(c.oneBarEnds);
    ends(c.horizBarEnds);
    ends(c.vertBarEnds);
    // Shrinking can make a short bar collapse: with a factor of 0.25, ends at 100 and 103 become
    // 25 and 25.75, both cut to 25. The check stands before the arena test because the bars exist
    // without an arena.
    scalebars::ReportBarWithoutLength(m_view, c);
    if (!m_arena)
        return;
    // The factors come from the arguments but the target size from m_frame, so currentWidth and
    // currentHeight are expected to be the geometry already set in this processor.
    m_arena->Rescale(fx, fy, m_frame.width, m_frame.height);
    ArenaEdited();
}

int QVX_SourceProcessor::GetFrameRate() const
{
    Held h(m_lock);
    return m_frameRate;
}

int QVX_SourceProcessor::GetCameraFrameRate() const
{
    return m_cameraFrameRate.load();
}

// Sets the camera rate and the working rate together and restarts the recorder's counters. The
// fiber chains and the speed window are told as well, because their lengths in time depend on the
// number of frames per second. A rate below 1 changes nothing and returns false.
bool QVX_SourceProcessor::SetFrameRate(int fps)
{
    if (fps < 1)
        return false;
    Held h(m_lock);
    m_cameraFrameRate = fps;
    m_frameRate = fps;
    for (auto& chain : m_fibers)
        chain->SetFrameRate(fps);
    ApplySpeedWindowToObjects();
    if (m_recorder != nullptr)
        m_recorder->ResetCounters(fps);
    return true;
}

// Changes only the rate the processing works with. After SetFrameRate(30) and
// SetWorkingFrameRate(15), GetCameraFrameRate still answers 30 and GetFrameRate answers 15; the
// recorder's counters are not restarted.
bool QVX_SourceProcessor::SetWorkingFrameRate(int fps)
{
    if (fps < 1)
        return false;
    Held h(m_lock);
    m_frameRate = fps;
    for (auto& chain : m_fibers)
        chain->SetFrameRate(fps);
    ApplySpeedWindowToObjects();
    return true;
}

bool QVX_SourceProcessor::SetRecordingFrameRate(int fps)
{
    // 30 / rate - 1 would be -1 above 30 frames per second and divide by zero at 0.
    if (fps < 1)
        return false;
    Held h(m_lock);
    m_recordingFrameRate = fps;
    // Integer division from a base of 30: a rate of 10 skips 2 frames between recorded ones, 15
    // skips 1 and 30 skips none. At 60 the quotient is 0 and the result -1, which max raises to 0.
    m_recordingSkip = std::max(0, 30 / fps - 1);
    if (m_recorder != nullptr)
        m_recorder->SetRecordingFrameRate(fps, m_recordingSkip);
    return true;
}

int QVX_SourceProcessor::GetRecordingFrameRate() const
{
    Held h(m_lock);
    return m_recordingFrameRate;
}

int QVX_SourceProcessor::GetRecordingFramesToSkip() const
{
    Held h(m_lock);
    return m_recordingSkip;
}

// ---- run state --------------------------------------------------------------------------------------

void QVX_SourceProcessor::SetTrackingMode(int mode)
{
    // Modes run from 0 to 4; any other value keeps the mode in force.
    if (mode < 0 || mode > 4)
        return;
    m_trackingMode = mode;
}

// ---- arena and zones ----------------------------------------------------------------------------------

QVX_Arena* QVX_SourceProcessor::EnsureArena()
{
    // Creates the arena on first use and afterwards returns the same one. Callers such as
    // AddArenaCircle already hold m_lock here, so the lock has to be re-entrant. The returned
    // pointer is not owned by the caller and ends with DeleteArena.
    Held h(m_lock);
    if (!m_arena) {
        m_arena = std::make_unique<QVX_Arena>(m_view);
        // A new arena is drawn in the display's arena layer, at its transparency.
        if (m_view >= 0 && m_view < kVisualizViewCount)
            m_arena->transparency = g_VisualizStruct[m_view].arenaTransparency;
        // The animal holds a second, plain pointer to the arena. It must change together with
        // m_arena; DeleteArena clears it before the arena is freed.
        m_animal.avcg.arena = m_arena.get();
        ArenaEdited();
    }
    return m_arena.get();
}

void QVX_SourceProcessor::DeleteArena()
{
    Held h(m_lock);
    m_animal.avcg.arena = nullptr;
    // Fiber i belongs to zone i, so the fibers have no meaning once the zones go with the arena.
    m_fibers.clear();
    m_arena.reset();
    ArenaEdited();
}

// Completes the owner's geometry after a shape was added: polygon, then bounding rectangle for the
// current frame, and only then the edit notice, so that it refers to finished geometry. It reads
// m_frame without locking, so the caller must hold the lock.
void QVX_SourceProcessor::AfterShapeAdded(QVX_BasicZOI& owner)
{
    owner.BuildPolygon();
    owner.UpdateBoundingRect(m_frame.width, m_frame.height);
    ArenaEdited();
}

// The number is the shape count before the insertion, so the third shape gets 2. It must be
// assigned before the move, after which `shape` is empty. The owner keeps the shape; the result is
// a borrowed pointer.
QVX_Shape* QVX_SourceProcessor::AddShapeTo(QVX_BasicZOI& owner, std::unique_ptr<QVX_Shape> shape)
{
    shape->shapeNumber = owner.GetShapeCount();
    shape->Rasterize();
    QVX_Shape* added = owner.AddShape(std::move(shape));
    AfterShapeAdded(owner);
    return added;
}

// The last constructor argument, -1, says that the shape belongs to the arena itself; the zone
// variants pass their zone index there. The arena is created when there is none.
QVX_Shape* QVX_SourceProcessor::AddArenaCircle(float x, float y, float s1, float s2, float angle, int operation)
{
    Held h(m_lock);
    QVX_Arena* arena = EnsureArena();
    return AddShapeTo(*arena, std::make_unique<QVX_CircleShape>(m_view, x, y, s1, s2, angle, operation, -1));
}

QVX_Shape* QVX_SourceProcessor::AddArenaEllipse(float x, float y, float s1, float s2, float angle, int operation)
{
    Held h(m_lock);
    QVX_Arena* arena = EnsureArena();
    return AddShapeTo(*arena, std::make_unique<QVX_EllipseShape>(m_view, x, y, s1, s2, angle, operation, -1));
}

QVX_Shape* QVX_SourceProcessor::AddArenaRectangle(float x, float y, float s1, float s2, float angle, int operation)
{
    Held h(m_lock);
    QVX_Arena* arena = EnsureArena();
    return AddShapeTo(*arena, std::make_unique<QVX_RectangleShape>(m_view, x, y, s1, s2, angle, operation, -1));
}

// Unlike the other shapes this one does not go through AddShapeTo, since it has no outline yet: it
// is neither rasterized nor followed by a polygon build or an edit notice. ExtendArenaShapeBounds
// can then widen its bounds point by point, and RebuildScene brings the scene up to date.
QVX_FreehandShape* QVX_SourceProcessor::AddArenaFreehand(float angle, int operation)
{
    Held h(m_lock);
    QVX_Arena* arena = EnsureArena();
    auto shape = std::make_unique<QVX_FreehandShape>(m_view, angle, operation, -1);
    shape->shapeNumber = arena->GetShapeCount();
    return static_cast<QVX_FreehandShape*>(arena->AddShape(std::move(shape)));
}

namespace {

// Bounds only grow. Bounds of 10 to 20 on both axes with the point (25, 5) become left 10, top 5,
// right 25, bottom 20; a point already inside changes nothing.
bool ExtendShapeBounds(QVX_Shape* s, int x, int y)
{
    if (s == nullptr)
        return false;
    s->left = std::min(s->left, x);
    s->top = std::min(s->top, y);
    s->right = std::max(s->right, x);
    s->bottom = std::max(s->bottom, y);
    return true;
}

} // namespace

// Touches the bounds alone: no mask is rebuilt and no edit is announced, which keeps repeated
// calls cheap while an outline grows. False when there is no arena or no such shape.
bool QVX_SourceProcessor::ExtendArenaShapeBounds(int i, int x, int y)
{
    Held h(m_lock);
    return m_arena && ExtendShapeBounds(m_arena->GetShape(i), x, y);
}

// Takes ownership of the zone and gives it its place: with two zones present the new one gets
// index 2. A null zone is refused before EnsureArena, so it does not leave an empty arena behind.
// No fiber is added here; AddPhotometryFiber and InitPhotometryFunction do that.
QVX_BasicZOI* QVX_SourceProcessor::AddZone(std::unique_ptr<QVX_BasicZOI> zone)
{
    if (!zone)
        return nullptr;
    Held h(m_lock);
    QVX_Arena* arena = EnsureArena();
    zone->sourceIndex = m_view;
    zone->index = arena->GetZoneCount();
    ArenaEdited();
    return arena->AddZone(std::move(zone));
}

QVX_BasicZOI* QVX_SourceProcessor::AddStaticZone()
{
    return AddZone(std::make_unique<QVX_BasicZOI>(m_view));
}

QVX_DynamicZOI* QVX_SourceProcessor::AddDynamicZone()
{
    return static_cast<QVX_DynamicZOI*>(AddZone(std::make_unique<QVX_DynamicZOI>(m_view)));
}

int QVX_SourceProcessor::GetZoneCount() const
{
    Held h(m_lock);
    return m_arena ? m_arena->GetZoneCount() : 0;
}

// The zone stays owned by the arena, and the pointer is used after the lock is released. Do not
// keep it across DeleteZone or DeleteArena.
QVX_BasicZOI* QVX_SourceProcessor::GetZone(int i) const
{
    Held h(m_lock);
    return m_arena ? m_arena->GetZone(i) : nullptr;
}

namespace {

// A zone reference after zone `deleted` is removed: none for it, one less for later ones.
int RenumberAfterDelete(int ref, int deleted)
{
    // With zone 2 deleted, references 1, 2 and 3 become 1, -1 and 2. A reference that is already
    // -1 stays so, as it is neither equal to nor greater than a valid index.
    if (ref == deleted)
        return -1;
    return ref > deleted ? ref - 1 : ref;
}

} // namespace

// Fits each event's per-zone states to the present number of zones, 0 without an arena. AddZone
// and DeleteZone do not call it directly, so it is a step of its own after the count changes.
void QVX_SourceProcessor::SetEventsZoneCount()
{
    Held h(m_lock);
    const int zones = m_arena ? m_arena->GetZoneCount() : 0;
    for (auto& e : m_events)
        e->SizeZoneStates(zones);
}

// Removes zone i and closes the gap wherever zones are referred to by number. Deleting zone 1 of
// four turns zones 2 and 3 into 1 and 2, and event references to them follow. Events that pointed
// to the deleted zone are kept with -1. The whole change happens under one lock, so no other
// thread that takes the lock sees old numbers with new zones.
bool QVX_SourceProcessor::DeleteZone(int i)
{
    Held h(m_lock);
    if (!m_arena || i < 0 || i >= m_arena->GetZoneCount())
        return false;
    m_arena->DeleteZone(i);
    for (int k = 0; k < m_arena->GetZoneCount(); ++k)
        m_arena->GetZone(k)->index = k;
    for (auto& e : m_events) {
        // The zone field is adjusted only for the two targets listed here; for other targets it is
        // left alone. The two head references are adjusted for every event.
        if (e->target == QVX_EventZone || e->target == QVX_EventPhotometry)
            e->zone = RenumberAfterDelete(e->zone, i);
        e->headDirectionZone = RenumberAfterDelete(e->headDirectionZone, i);
        e->headMarkerZone = RenumberAfterDelete(e->headMarkerZone, i);
    }
    // The analysis events follow through RemoveZoneAnalysisEvent, which the caller runs after
    // the deletion; renumbering them here as well would move them twice.
    for (auto& s : m_sequences) {
        // A deleted zone leaves -1 in its place, so the sequence keeps its length and the order of
        // its steps.
        for (int& z : s->zones)
            z = RenumberAfterDelete(z, i);
    }
    // Erasing fiber i moves the later ones down just as the zones moved, which keeps fiber and
    // zone numbers equal. There may be fewer fibers than zones, hence the size test.
    if (IsPhotometryView() && i < static_cast<int>(m_fibers.size()))
        m_fibers.erase(m_fibers.begin() + i);
    ArenaEdited();
    return true;
}

// Unlike the arena variants this never creates anything to hold the shape: without an arena or the
// zone it returns null, and the shape is not made.
QVX_Shape* QVX_SourceProcessor::AddZoneCircle(int zone, float x, float y, float s1, float s2, float angle, int operation)
{
    Held h(m_lock);
    QVX_BasicZOI* z = m_arena ? m_arena->GetZone(zone) : nullptr;
    if (z == nullptr)
        return nullptr;
    return AddShapeTo(*z, std::make_unique<QVX_CircleShape>(m_view, x, y, s1, s2, angle, operation, zone));
}

QVX_Shape* QVX_SourceProcessor::AddZoneEllipse(int zone, float x, float y, float s1, float s2, float angle, int operation)
{
    Held h(m_lock);
    QVX_BasicZOI* z = m_arena ? m_arena->GetZone(zone) : nullptr;
    if (z == nullptr)
        return nullptr;
    return AddShapeTo(*z, std::make_unique<QVX_EllipseShape>(m_view, x, y, s1, s2, angle, operation, zone));
}

QVX_Shape* QVX_SourceProcessor::AddZoneRectangle(int zone, float x, float y, float s1, float s2, float angle,
                                                 int operation)
{
    Held h(m_lock);
    QVX_BasicZOI* z = m_arena ? m_arena->GetZone(zone) : nullptr;
    if (z == nullptr)
        return nullptr;
    return AddShapeTo(*z, std::make_unique<QVX_RectangleShape>(m_view, x, y, s1, s2, angle, operation, zone));
}

// Left unfinished like the arena's freehand shape, with ExtendArenaZoneShapeBounds to widen it.
// The cast relies on AddShape returning the shape it was given.
QVX_FreehandShape* QVX_SourceProcessor::AddZoneFreehand(int zone, float angle, int operation)
{
    Held h(m_lock);
    QVX_BasicZOI* z = m_arena ? m_arena->GetZone(zone) : nullptr;
    if (z == nullptr)
        return nullptr;
    auto shape = std::make_unique<QVX_FreehandShape>(m_view, angle, operation, zone);
    shape->shapeNumber = z->GetShapeCount();
    return static_cast<QVX_FreehandShape*>(z->AddShape(std::move(shape)));
}

bool QVX_SourceProcessor::ExtendArenaZoneShapeBounds(int zone, int shape, int x, int y)
{
    Held h(m_lock);
    QVX_BasicZOI* z = m_arena ? m_arena->GetZone(zone) : nullptr;
    return z != nullptr && ExtendShapeBounds(z->GetShape(shape), x, y);
}

// Rebuilds arena and zones for the current frame size, for changes that did not announce
// themselves, such as widened freehand bounds.
void QVX_SourceProcessor::RebuildScene()
{
    Held h(m_lock);
    if (m_arena)
        m_arena->RebuildAll(m_frame.width, m_frame.height);
    ArenaEdited();
}

// ---- photometry fibers ------------------------------------------------------------------------------

bool QVX_SourceProcessor::AddPhotometryFiber(int i)
{
    // Inserts rather than replaces: with three fibers, 0 to 3 are accepted, 3 appends, and an
    // insertion at 1 moves the old fibers 1 and 2 up. The new chain gets the working frame rate
    // before it joins the list.
    Held h(m_lock);
    if (i < 0 || i > static_cast<int>(m_fibers.size()))
        return false;
    auto chain = std::make_unique<QVX_PhotoFiberChain>();
    chain->SetFrameRate(m_frameRate);
    m_fibers.insert(m_fibers.begin() + i, std::move(chain));
    return true;
}

bool QVX_SourceProcessor::RemoveFiber(int i)
{
    Held h(m_lock);
    if (i < 0 || i >= static_cast<int>(m_fibers.size()))
        return false;
    m_fibers.erase(m_fibers.begin() + i);
    return true;
}

void QVX_SourceProcessor::RemoveAllFibers()
{
    Held h(m_lock);
    while (!m_fibers.empty())
        m_fibers.pop_back();
}

int QVX_SourceProcessor::GetFiberCount() const
{
    Held h(m_lock);
    return static_cast<int>(m_fibers.size());
}

// The chain remains owned by the list. The pointer is void once the fiber is removed, which
// includes InitPhotometryFunction replacing all of them.
QVX_PhotoFiberChain* QVX_SourceProcessor::GetFiber(int i) const
{
    Held h(m_lock);
    if (i < 0 || i >= static_cast<int>(m_fibers.size()))
        return nullptr;
    return m_fibers[static_cast<std::size_t>(i)].get();
}

// Replaces all fibers by fresh ones, one for each zone; settings made on the old chains are not
// carried over. Without an arena the list ends up empty.
void QVX_SourceProcessor::InitPhotometryFunction()
{
    {
        // The inner block gives up this hold on the lock before the graph notice is posted.
        Held h(m_lock);
        RemoveAllFibers();
        const int zones = m_arena ? m_arena->GetZoneCount() : 0;
        for (int i = 0; i < zones; ++i)
            AddPhotometryFiber(i);
    }
    // The graphs of the view start again with the fresh fibers.
    PostGraphNotice(kGraphRestart);
}

bool QVX_SourceProcessor::ResetPhotometryFiber(int i)
{
    Held h(m_lock);
    QVX_PhotoFiberChain* chain = GetFiber(i);
    if (chain == nullptr)
        return false;
    chain->ResetStages();
    return true;
}

// A new window changes the signal's scale: the (F - F0)/F0 range starts over.
void QVX_SourceProcessor::ResetFiberSignalRange()
{
    Held h(m_lock);
    // The call names no fiber: the range is shared by the whole photometry function, so a new
    // window on one fiber restarts it for all.
    if (m_hooks != nullptr)
        m_hooks->ResetPhotometryComputedRange();
}

// The chain gets the time in seconds together with the working frame rate and decides whether it
// accepts it. On a refusal or a missing fiber the result is false and the display range stays. The
// averaging and F0 windows follow the same path.
bool QVX_SourceProcessor::SetFiberRatioTimeConstant(int i, double seconds)
{
    Held h(m_lock);
    QVX_PhotoFiberChain* chain = GetFiber(i);
    if (chain == nullptr || !chain->SetRatioTimeConstant(seconds, m_frameRate))
        return false;
    ResetFiberSignalRange();
    return true;
}

bool QVX_SourceProcessor::SetFiberAveragingWindow(int i, double seconds)
{
    Held h(m_lock);
    QVX_PhotoFiberChain* chain = GetFiber(i);
    if (chain == nullptr || !chain->SetAveragingWindow(seconds, m_frameRate))
        return false;
    ResetFiberSignalRange();
    return true;
}

bool QVX_SourceProcessor::SetFiberF0Window(int i, double seconds)
{
    Held h(m_lock);
    QVX_PhotoFiberChain* chain = GetFiber(i);
    if (chain == nullptr || !chain->SetF0Window(seconds, m_frameRate))
        return false;
    ResetFiberSignalRange();
    return true;
}

// 0.0 stands for a missing fiber here and in the two getters below.
double QVX_SourceProcessor::GetFiberRatioTimeConstant(int i) const
{
    Held h(m_lock);
    QVX_PhotoFiberChain* chain = GetFiber(i);
    return chain != nullptr ? chain->tau : 0.0;
}

double QVX_SourceProcessor::GetFiberAveragingWindow(int i) const
{
    Held h(m_lock);
    QVX_PhotoFiberChain* chain = GetFiber(i);
    return chain != nullptr ? chain->averagingWindow : 0.0;
}

double QVX_SourceProcessor::GetFiberF0Window(int i) const
{
    Held h(m_lock);
    QVX_PhotoFiberChain* chain = GetFiber(i);
    return chain != nullptr ? chain->f0Window : 0.0;
}

// ---- ITrackModeSource: the recorder's state and commands -------------------------------------------

bool QVX_SourceProcessor::IsRecording() const
{
    Held h(m_lock);
    // The lock is held across both the null test and the call, so SetRecorder cannot exchange the
    // recorder in between. Without a recorder the state queries answer false, 0.0 or an empty
    // string, which a caller cannot tell from an idle recorder.
    return m_recorder != nullptr && m_recorder->IsRecording();
}

bool QVX_SourceProcessor::IsRecordStarted() const
{
    Held h(m_lock);
    return m_recorder != nullptr && m_recorder->IsRecordStarted();
}

bool QVX_SourceProcessor::IsPaused() const
{
    Held h(m_lock);
    return m_recorder != nullptr && m_recorder->IsPaused();
}

bool QVX_SourceProcessor::AreRecordingFilesOpen() const
{
    Held h(m_lock);
    return m_recorder != nullptr && m_recorder->AreRecordingFilesOpen();
}

bool QVX_SourceProcessor::IsRemoteInputBHigh() const
{
    Held h(m_lock);
    return m_recorder != nullptr && m_recorder->IsRemoteInputBHigh();
}

double QVX_SourceProcessor::GetDataBytesWritten() const
{
    Held h(m_lock);
    return m_recorder != nullptr ? m_recorder->GetDataBytesWritten() : 0.0;
}

double QVX_SourceProcessor::GetRecordedTime() const
{
    Held h(m_lock);
    return m_recorder != nullptr ? m_recorder->GetRecordedTime() : 0.0;
}

double QVX_SourceProcessor::GetRemainingSpace() const
{
    Held h(m_lock);
    return m_recorder != nullptr ? m_recorder->GetRemainingSpace() : 0.0;
}

double QVX_SourceProcessor::EstimateSecondsRemaining()
{
    Held h(m_lock);
    return m_recorder != nullptr ? m_recorder->EstimateSecondsRemaining() : 0.0;
}

std::string QVX_SourceProcessor::GetRecordingFolder() const
{
    Held h(m_lock);
    return m_recorder != nullptr ? m_recorder->GetRecordingFolder() : std::string();
}

void QVX_SourceProcessor::StartRecordingAt(LONGLONG stamp)
{
    Held h(m_lock);
    // Only a remote start follows the pause (ApplyRemoteCommand); this start keeps the
    // recorder's rule for a pause.
    if (m_videoRecorder)
        m_videoRecorder->SetFollowPause(false);
    // The pause rule is set before the start, so the recorder begins with the rule already in
    // force.
    if (m_recorder != nullptr)
        m_recorder->StartRecordingAt(stamp);
}

// The stamp goes through unchanged and is compared with a frame's hostStamp, so it must be a
// performance-counter value, not a camera time stamp. Without a recorder this and the commands
// below do nothing and report nothing.
void QVX_SourceProcessor::StopRecordingAt(LONGLONG stamp)
{
    Held h(m_lock);
    if (m_recorder != nullptr)
        m_recorder->StopRecordingAt(stamp);
}

void QVX_SourceProcessor::PauseRecordingAt(LONGLONG stamp)
{
    Held h(m_lock);
    if (m_recorder != nullptr)
        m_recorder->PauseRecordingAt(stamp);
}

void QVX_SourceProcessor::ResumeRecordingAt(LONGLONG stamp)
{
    Held h(m_lock);
    if (m_recorder != nullptr)
        m_recorder->ResumeRecordingAt(stamp);
}

void QVX_SourceProcessor::DiscardRecording()
{
    Held h(m_lock);
    if (m_recorder != nullptr)
        m_recorder->DiscardRecording();
}

void QVX_SourceProcessor::OpenRecordingFilesInAdvance()
{
    Held h(m_lock);
    if (m_recorder != nullptr)
        m_recorder->OpenRecordingFilesInAdvance();
}

// For a recording about to start; opening files ahead of an armed recording goes through
// OpenRecordingFilesInAdvance instead.
void QVX_SourceProcessor::PrepareRecordingFiles()
{
    Held h(m_lock);
    if (m_recorder != nullptr)
        m_recorder->PrepareRecordingFiles();
}

void QVX_SourceProcessor::RefreshRemainingSpace()
{
    Held h(m_lock);
    if (m_recorder != nullptr)
        m_recorder->RefreshRemainingSpace();
}

// The processor stores no flag of its own; IsRecordStarted asks the same recorder, so the state
// has one home.
void QVX_SourceProcessor::MarkRecordingStarted()
{
    Held h(m_lock);
    if (m_recorder != nullptr)
        m_recorder->MarkRecordingStarted();
}
