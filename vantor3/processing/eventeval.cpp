// Per-frame evaluation: zone sequences, single tracking events, occurrences and outputs. The
// combinations, input events and the global pass are in combeval.cpp.
#include "vantor3/processing/eventeval.h"

#include "norvclient/norvclient.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/analysisstep.h"
#include "vantor3/processing/ledtracker.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <unordered_set>

namespace {

class ClientWordSink : public QVX_EventWordSink {
public:
    void SendEventWord(int word, int timeLow, int timeHigh) override
    {
        QK_SendTimestampedUserEventWord(word, timeLow, timeHigh);
    }
};

ClientWordSink g_clientSink;
std::atomic<QVX_EventWordSink*> g_wordSink{nullptr};
std::atomic<QVX_EventOutputLines*> g_outputLines{nullptr};

double WrapAngle(double a)
{
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    a = std::fmod(a + std::numbers::pi, kTwoPi);
    if (a < 0.0)
        a += kTwoPi;
    return a - std::numbers::pi;
}

// Angle of the vector (dx, dy) of image coordinates (y down) with y pointing up: 0 is to the
// right, positive counter-clockwise, -pi .. pi.
double ImageAngle(double dx, double dy)
{
    return std::atan2(-dy, dx);
}

} // namespace

void SetEventWordSink(QVX_EventWordSink* sink)
{
    g_wordSink = sink;
}

void SetEventOutputLines(QVX_EventOutputLines* lines)
{
    g_outputLines = lines;
}

static QVX_EventWordSink& WordSink()
{
    QVX_EventWordSink* s = g_wordSink.load();
    return s != nullptr ? *s : g_clientSink;
}

static void SetLine(int line, bool on)
{
    QVX_EventOutputLines* lines = g_outputLines.load();
    if (lines != nullptr && line >= 0)
        lines->SetOutputLevel(line, on);
}

int MakeEventWord(int kind, int view, int index)
{
    return ((kind & 0x3) << 12) | ((view & 0xF) << 8) | (index & 0xFF);
}

void SplitEventTime(double seconds, int& timeLow, int& timeHigh)
{
    if (!(seconds > 0.0))
        seconds = 0.0;
    auto ticks = static_cast<std::uint64_t>(std::llround(seconds * 40000.0));
    ticks &= 0xFFFFFFFFFFull;  // 40 bits
    timeLow = static_cast<int>(static_cast<std::uint32_t>(ticks & 0xFFFFFFFFu));
    timeHigh = static_cast<int>((ticks >> 32) & 0xFFu);
}

// ---- the evaluator ------------------------------------------------------------------------------

void QVX_EventEvaluator::Forget(const void* element)
{
    const auto it = m_states.find(element);
    if (it == m_states.end())
        return;
    if (it->second.lineOn)
        SetLine(it->second.line, false);
    m_states.erase(it);
}

void QVX_EventEvaluator::ForgetAll()
{
    for (auto& [element, s] : m_states) {
        if (s.lineOn)
            SetLine(s.line, false);
    }
    m_states.clear();
}

void QVX_EventEvaluator::DriveLine(int line, bool on)
{
    SetLine(line, on);
}

void QVX_EventEvaluator::SendWord(int word) const
{
    WordSink().SendEventWord(word, m_info.timeLow, m_info.timeHigh);
}

QVX_EventEvaluator::State& QVX_EventEvaluator::StateIn(std::unordered_map<const void*, State>& states,
                                                       const QVX_TrackEventBasic* e)
{
    State& s = states[e];
    // The evaluator is the only writer of these fields between frames: when they differ from
    // what it wrote, the element was reset (an edit, a restart) and starts afresh.
    if (s.seenActive != e->active || s.seenCount != e->count || s.seenCum != e->cumDuration) {
        if (s.lineOn)
            SetLine(s.line, false);
        s = State{};
        s.seenActive = e->active;
        s.seenCount = e->count;
        s.seenCum = e->cumDuration;
    }
    return s;
}

void QVX_EventEvaluator::Prune()
{
    // Deletes forget their element's state themselves; what is left over is cleared here, when
    // there can be any.
    const std::size_t count = m_owner.m_events.size() + m_owner.m_combinations.size() + m_owner.m_sequences.size();
    if (m_states.size() <= count)
        return;
    std::unordered_set<const void*> live;
    for (const auto& e : m_owner.m_events)
        live.insert(e.get());
    for (const auto& c : m_owner.m_combinations)
        live.insert(c.get());
    for (const auto& q : m_owner.m_sequences)
        live.insert(q.get());
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (live.count(it->first) == 0) {
            if (it->second.lineOn)
                SetLine(it->second.line, false);
            it = m_states.erase(it);
        } else {
            ++it;
        }
    }
}

void QVX_EventEvaluator::EvaluateFrame(const QVX_FrameData& frame)
{
    const int rate = m_owner.m_frameRate > 0 ? m_owner.m_frameRate : 30;
    m_info.period = 1.0 / rate;
    m_info.seconds = static_cast<double>(frame.frameNumber) / rate;
    SplitEventTime(m_info.seconds, m_info.timeLow, m_info.timeHigh);
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::lock_guard<std::recursive_mutex> g(lists.GetLock());
        m_info.maxWait = lists.eventOptions.maxWaitTime;
        m_info.interrupt = lists.eventOptions.interruptOnDisappear != 0;
    }

    Prune();
    FollowDynamicZones();
    AdvanceSequences();

    const int view = m_owner.m_view;
    for (std::size_t i = 0; i < m_owner.m_events.size(); ++i) {
        QVX_TrackEvent& e = *m_owner.m_events[i];
        State& s = StateOf(&e);
        bool decided = true;
        bool condition = SingleCondition(e, s, decided);
        if (!decided && (e.target == QVX_EventHeadDirObject || e.target == QVX_EventConnectionAngle ||
                         e.target == QVX_EventHeadDirZone)) {
            // The objects the angle needs are missing: as for a lost object.
            ++s.lostFrames;
            condition = (m_info.interrupt && s.lostFrames * m_info.period > m_info.maxWait) ? false : s.condition;
        } else if (decided && e.target != QVX_EventZone && e.target != QVX_EventSpeed) {
            s.lostFrames = 0;
        }
        bool active = false;
        if (e.target == QVX_EventZoneSequence) {
            // A completed sequence is an instant: active in the frame of completion.
            active = condition;
            s.held = condition ? 1 : 0;
        } else {
            s.held = condition ? s.held + 1 : 0;
            active = s.held >= std::max(1, e.timeThreshold);
        }
        s.condition = condition;
        // Track length of the followed point while the event is active.
        const Point p = ObjectPoint(e, s);
        const float moved = QVX_MovedSinceLast(s, p.found, p.x, p.y);
        Apply(e, s, active, moved, QVX_WordSingleEvent, static_cast<int>(i), kNoticeEventOccurred, view);
        PublishActive(view, false, static_cast<int>(i), e.active != 0);
    }

    std::unordered_map<int, bool> memo;
    bool globalLocked = false;
    for (const auto& c : m_owner.m_combinations) {
        for (const auto& op : c->operands) {
            if (op.kind == QVX_EventRefGlobalComb || op.kind == QVX_EventRefInput)
                globalLocked = true;
        }
    }
    {
        std::unique_lock<std::recursive_mutex> g(GlobalEventLists().GetLock(), std::defer_lock);
        if (globalLocked)
            g.lock();
        for (std::size_t i = 0; i < m_owner.m_combinations.size(); ++i) {
            QVX_EventComb& c = *m_owner.m_combinations[i];
            State& s = StateOf(&c);
            const bool active = SourceCombActive(static_cast<int>(i), 0, memo, globalLocked);
            c.wasActive = c.active;
            Apply(c, s, active, 0.0f, QVX_WordSourceComb, static_cast<int>(i), kNoticeCombinationOccurred, view);
            PublishActive(view, true, static_cast<int>(i), c.active != 0);
        }
    }
    // Entries of elements deleted since the last frame read as inactive.
    const int events = static_cast<int>(m_owner.m_events.size());
    const int combs = static_cast<int>(m_owner.m_combinations.size());
    for (int i = events; i < m_publishedEvents; ++i)
        PublishActive(view, false, i, false);
    for (int i = combs; i < m_publishedCombs; ++i)
        PublishActive(view, true, i, false);
    m_publishedEvents = events;
    m_publishedCombs = combs;

    if (ShouldEvaluateGlobals())
        EvaluateGlobals();
}

void QVX_EventEvaluator::Apply(QVX_TrackEventBasic& e, State& s, bool active, float moved, int wordKind,
                               int index, UINT notice, int noticeSource)
{
    const bool onset = active && e.active == 0;
    const double period = m_info.period;
    if (onset) {
        ++e.count;
        e.lastDuration = 0.0;
        e.lastTrackLength = 0.0;
    }
    if (active) {
        e.lastDuration += period;
        e.cumDuration += period;
        e.lastTrackLength += moved;
        e.cumTrackLength += moved;
    }
    e.active = active ? 1 : 0;

    // Output line: a line changed by an edit is let go first.
    if (s.lineOn && s.line != e.outputLine) {
        SetLine(s.line, false);
        s.lineOn = false;
        s.pulseLeft = 0;
    }
    s.line = e.outputLine;
    if (e.outputLine >= 0) {
        if (e.signalType == 1) {
            if (active != s.lineOn) {
                SetLine(e.outputLine, active);
                s.lineOn = active;
            }
        } else {
            if (onset) {
                s.pulseLeft = std::max(1, static_cast<int>(std::lround(e.pulseDuration / period)));
                if (!s.lineOn)
                    SetLine(e.outputLine, true);
                s.lineOn = true;
            }
            if (s.lineOn) {
                // The frame of the onset is the pulse's first frame.
                if (s.pulseLeft <= 0) {
                    SetLine(e.outputLine, false);
                    s.lineOn = false;
                }
                --s.pulseLeft;
            }
        }
    }

    if (onset) {
        const int view = wordKind == QVX_WordGlobalComb || wordKind == QVX_WordInputEvent ? 0 : m_owner.m_view;
        SendWord(MakeEventWord(wordKind, view, index));
        if (notice != 0 && m_owner.m_notifyWnd != nullptr)
            PostMessageA(m_owner.m_notifyWnd, notice, static_cast<WPARAM>(index), static_cast<LPARAM>(noticeSource));
    }

    s.seenActive = e.active;
    s.seenCount = e.count;
    s.seenCum = e.cumDuration;
}

// ---- followed points ----------------------------------------------------------------------------

QVX_EventEvaluator::Point QVX_EventEvaluator::TrackedPoint(int index) const
{
    Point p;
    const QVX_OneRat& rat = m_owner.m_animal;
    const QVX_TrackObject* o = nullptr;
    const int mode = m_owner.m_trackingMode.load();
    if (mode == 2 && index >= 0 && index < static_cast<int>(rat.leds.size()))
        o = &rat.leds[static_cast<std::size_t>(index)];
    else if ((mode == 3 || mode == 4) && index >= 0 && index < static_cast<int>(rat.markers.size()))
        o = &rat.markers[static_cast<std::size_t>(index)];
    if (o == nullptr)
        return p;
    p.found = o->found != 0;
    p.x = o->Full().x;
    p.y = o->Full().y;
    p.speed = o->speed;
    p.speedX = o->speedX;
    p.speedY = o->speedY;
    return p;
}

QVX_EventEvaluator::Point QVX_EventEvaluator::DefaultPoint() const
{
    Point p;
    const QVX_OneRat& rat = m_owner.m_animal;
    if (m_owner.m_trackingMode.load() == 1) {
        p.found = rat.body.found != 0;
        p.x = rat.body.Full().x;
        p.y = rat.body.Full().y;
        p.speed = rat.body.speed;
        p.speedX = rat.body.speedX;
        p.speedY = rat.body.speedY;
    } else {
        p.found = rat.avcg.found != 0;
        p.x = rat.avcg.x;
        p.y = rat.avcg.y;
    }
    return p;
}

QVX_EventEvaluator::Point QVX_EventEvaluator::ObjectPoint(const QVX_TrackEvent& e, State& s) const
{
    Point p;
    const int mode = m_owner.m_trackingMode.load();
    if (!e.useAveragedCG && mode == 2 && e.activeLed >= 0)
        p = TrackedPoint(e.activeLed);
    else if (!e.useAveragedCG && (mode == 3 || mode == 4) && e.activeMarker >= 0)
        p = TrackedPoint(e.activeMarker);
    else
        p = DefaultPoint();
    // The averaged centre of gravity has no speed of its own: distance since the last frame.
    if (p.found && p.speed < 0.0 && s.hasLast) {
        p.speedX = std::fabs(p.x - s.lastX) / m_info.period;
        p.speedY = std::fabs(p.y - s.lastY) / m_info.period;
        p.speed = std::hypot(p.speedX, p.speedY);
    }
    return p;
}

// ---- dynamic zones -------------------------------------------------------------------------------

void QVX_EventEvaluator::FollowDynamicZones()
{
    // The trackers move a dynamic zone with its LED or marker as they track; a frame that was
    // not tracked (stored results shown, no tracker) leaves it behind, so it is caught up here
    // before the zones are tested.
    QVX_Arena* arena = m_owner.m_arena.get();
    const int mode = m_owner.m_trackingMode.load();
    if (arena == nullptr || (mode != 2 && mode != 3 && mode != 4))
        return;
    const bool led = mode == 2;
    for (const auto& zone : arena->zones) {
        if (zone->kind != QVX_ZoneDynamic || zone->GetShapeCount() == 0)
            continue;
        const auto* dyn = dynamic_cast<const QVX_DynamicZOI*>(zone.get());
        const int index = dyn == nullptr ? -1 : (led ? dyn->ledNumber : dyn->markerNumber);
        const Point p = TrackedPoint(index);
        if (!p.found)
            continue;
        const QVX_Shape* shape = dyn->GetShape(0);
        if (std::fabs(shape->centerX - p.x) > 0.5f || std::fabs(shape->centerY - p.y) > 0.5f)
            MoveDynamicZonesTo(arena, led, index, p.x, p.y, &m_owner.m_frame);
    }
}

// ---- zone sequences -----------------------------------------------------------------------------

void QVX_EventEvaluator::AdvanceSequences()
{
    const QVX_Arena* arena = m_owner.m_arena.get();
    const Point p = DefaultPoint();
    for (const auto& q : m_owner.m_sequences) {
        QVX_ZoneSeq& seq = *q;
        State& s = m_states[&seq];
        s.completed = false;
        const int n = seq.GetZoneCount();
        if (arena == nullptr || n == 0 || !p.found)
            continue;
        if (seq.position < 0 || seq.position >= n) {
            seq.position = 0;
            seq.started = 0;
        }
        const int expected = seq.GetZone(seq.position);
        const int zone =
            QVX_SequenceZoneAt(seq, n, expected, [arena](int id) { return arena->GetZone(id); }, p.x, p.y);
        if (zone == s.lastZone)
            continue;
        s.lastZone = zone;
        if (zone < 0)
            continue;  // left a zone for none: the sequence waits
        if (zone == expected) {
            ++seq.position;
            seq.started = 1;
        } else if (zone == seq.GetZone(0)) {
            seq.position = 1;  // out of order, but the first zone starts it again
            seq.started = 1;
        } else {
            seq.position = 0;
            seq.started = 0;
        }
        if (seq.position >= n) {
            s.completed = true;
            seq.position = 0;
            seq.started = 0;
        }
    }
}

// ---- single event conditions ------------------------------------------------------------------

bool QVX_EventEvaluator::SingleCondition(QVX_TrackEvent& e, State& s, bool& decided)
{
    decided = true;
    const QVX_Arena* arena = m_owner.m_arena.get();
    switch (e.target) {
    case QVX_EventZone: {
        const QVX_BasicZOI* zone = arena != nullptr ? arena->GetZone(e.zone) : nullptr;
        if (zone == nullptr) {
            if (e.zone >= 0)
                e.zone = -1;  // the zone is gone: the reference becomes none
            return false;
        }
        const Point p = ObjectPoint(e, s);
        if (!p.found) {
            ++s.lostFrames;
            if (m_info.interrupt && s.lostFrames * m_info.period > m_info.maxWait)
                return false;
            return s.condition;
        }
        s.lostFrames = 0;
        const bool inside = zone->ContainsPoint(p.x, p.y);
        if (!s.zoneKnown) {
            s.zoneKnown = true;
            s.zoneInside = inside;
            s.zoneCount = 0;
        } else if (inside != s.zoneInside) {
            if (++s.zoneCount >= std::max(1, zone->threshold)) {
                s.zoneInside = inside;
                s.zoneCount = 0;
            }
        } else {
            s.zoneCount = 0;
        }
        return e.condition == QVX_CondAbsentFrom ? !s.zoneInside : s.zoneInside;
    }
    case QVX_EventZoneSequence: {
        const QVX_ZoneSeq* seq =
            e.zone >= 0 && e.zone < static_cast<int>(m_owner.m_sequences.size()) ? m_owner.m_sequences[static_cast<std::size_t>(e.zone)].get() : nullptr;
        if (seq == nullptr) {
            if (e.zone >= 0)
                e.zone = -1;
            e.sequenceStarted = 0;
            return false;
        }
        const auto it = m_states.find(seq);
        e.sequenceStarted = seq->started;
        return it != m_states.end() && it->second.completed;
    }
    case QVX_EventSpeed: {
        const Point p = ObjectPoint(e, s);
        if (!p.found || p.speed < 0.0) {
            ++s.lostFrames;
            if (m_info.interrupt && s.lostFrames * m_info.period > m_info.maxWait)
                return false;
            return s.condition;
        }
        s.lostFrames = 0;
        e.value = p.speed;
        // A bar of zero length gives units per pixel without bound: a threshold times it is
        // infinite (or not a number), so any movement at all would pass "at least" and every
        // speed "at most". Such a calibration measures nothing: the speed is compared in pixels,
        // as without one.
        const double unitsPerPixel = m_owner.IsScaleCalibrationUsed() ? m_owner.GetMeanUnitsPerPixel() : 0.0;
        if (!m_owner.IsScaleCalibrationUsed() || !std::isfinite(unitsPerPixel)) {
            e.scaledValue = -1.0;
            return e.condition == QVX_CondAtMost ? p.speed <= e.threshold : p.speed >= e.threshold;
        }
        // Calibrated: the speed in real units, x and y each by its own factor (two bars may
        // differ), against the threshold in those units (the pixel threshold times the units
        // per pixel, as the pane shows and stores it).
        const double real = m_owner.ScaledDistance(p.speedX, p.speedY);
        const double threshold = e.threshold * unitsPerPixel;
        e.scaledValue = real;
        return e.condition == QVX_CondAtMost ? real <= threshold : real >= threshold;
    }
    case QVX_EventHeadDirObject:
        return HeadDirectionToObject(e, decided);
    case QVX_EventConnectionAngle:
        return ConnectionAngle(e, decided);
    case QVX_EventHeadDirZone:
        return HeadDirectionToZone(e, decided);
    case QVX_EventPhotometry:
        return PhotometryCondition(e, decided);
    default:
        return false;
    }
}

bool QVX_EventEvaluator::HeadDirectionToObject(QVX_TrackEvent& e, bool& decided)
{
    const int mode = m_owner.m_trackingMode.load();
    const int* ends = mode == 2 ? e.ledVectorPoints : e.markerVectorPoints;
    const Point a = TrackedPoint(ends[0]);
    const Point b = TrackedPoint(ends[1]);
    if (!a.found || !b.found || ends[0] == ends[1]) {
        decided = false;
        return false;
    }
    const double head = ImageAngle(b.x - a.x, b.y - a.y);
    e.value = head;
    double wanted = e.threshold;  // the fixed angle
    const int chosen = mode == 2 ? e.activeLed : e.activeMarker;
    if (e.useAveragedCG || chosen >= 0) {
        const Point t = e.useAveragedCG ? Point{m_owner.m_animal.avcg.found != 0, m_owner.m_animal.avcg.x,
                                                m_owner.m_animal.avcg.y, -1.0}
                                        : TrackedPoint(chosen);
        if (!t.found) {
            decided = false;
            return false;
        }
        wanted = ImageAngle(t.x - a.x, t.y - a.y);
    }
    return std::fabs(WrapAngle(head - wanted)) <= e.angleTolerance;
}

bool QVX_EventEvaluator::ConnectionAngle(QVX_TrackEvent& e, bool& decided)
{
    const int mode = m_owner.m_trackingMode.load();
    const CMrkConnect* list = mode == 2 ? m_ledConnections : m_markerConnections;
    const int* conns = mode == 2 ? e.ledConnections : e.markerConnections;
    decided = false;
    if (list == nullptr)
        return false;
    double v[2][2] = {};
    for (int k = 0; k < 2; ++k) {
        if (conns[k] < 0 || conns[k] >= list->GetCount())
            return false;
        const Point p1 = TrackedPoint(list->GetConnectionMarker1(conns[k]));
        const Point p2 = TrackedPoint(list->GetConnectionMarker2(conns[k]));
        if (!p1.found || !p2.found)
            return false;
        v[k][0] = p2.x - p1.x;
        v[k][1] = p2.y - p1.y;
    }
    const double n0 = std::hypot(v[0][0], v[0][1]);
    const double n1 = std::hypot(v[1][0], v[1][1]);
    if (n0 <= 0.0 || n1 <= 0.0)
        return false;
    decided = true;
    const double c = std::clamp((v[0][0] * v[1][0] + v[0][1] * v[1][1]) / (n0 * n1), -1.0, 1.0);
    const double angle = std::acos(c);
    e.value = angle;
    return e.condition == QVX_CondAtLeast ? angle >= e.threshold : angle <= e.threshold;
}

bool QVX_EventEvaluator::HeadDirectionToZone(QVX_TrackEvent& e, bool& decided)
{
    decided = false;
    const QVX_Arena* arena = m_owner.m_arena.get();
    // The LED variant of the head fields in the LED mode, the marker variant otherwise.
    const int mode = m_owner.m_trackingMode.load();
    const bool markers = mode != 2;
    const int headZone = e.HeadZone(markers);
    const int zoneIndex = headZone >= 0 ? headZone : e.zone;
    const QVX_BasicZOI* zone = arena != nullptr ? arena->GetZone(zoneIndex) : nullptr;
    if (zone == nullptr)
        return false;
    const int* head = markers ? e.headMarkers : e.headLeds;  // left, right, nose, neck
    double ox = 0.0, oy = 0.0, dx = 0.0, dy = 0.0;
    if (e.HeadZoneType(markers) == 0) {
        const Point l = TrackedPoint(head[0]);
        const Point r = TrackedPoint(head[1]);
        if (!l.found || !r.found)
            return false;
        // Facing forward: the left-to-right vector turned a quarter clockwise on screen.
        ox = (l.x + r.x) / 2.0;
        oy = (l.y + r.y) / 2.0;
        dx = r.y - l.y;
        dy = -(r.x - l.x);
    } else {
        const Point nose = TrackedPoint(head[2]);
        const Point neck = TrackedPoint(head[3]);
        if (!nose.found || !neck.found)
            return false;
        ox = nose.x;
        oy = nose.y;
        dx = nose.x - neck.x;
        dy = nose.y - neck.y;
    }
    const double len = std::hypot(dx, dy);
    if (len <= 0.0)
        return false;
    decided = true;
    // The correction (degrees) turns the direction counter-clockwise as seen on screen.
    const double angle = ImageAngle(dx, dy) + e.HeadZoneCorrection(markers) * std::numbers::pi / 180.0;
    e.value = WrapAngle(angle);
    const double ux = std::cos(angle), uy = -std::sin(angle);
    const double reach = std::hypot(m_owner.m_frame.width, m_owner.m_frame.height);
    const bool bounded = zone->left >= 0 && zone->right > zone->left && zone->bottom > zone->top;
    for (double t = 0.0; t <= reach; t += 1.0) {
        const double x = ox + ux * t, y = oy + uy * t;
        if (bounded && (x < zone->left - 1 || x > zone->right + 1 || y < zone->top - 1 || y > zone->bottom + 1))
            continue;
        if (zone->ContainsPoint(static_cast<float>(x), static_cast<float>(y)))
            return true;
    }
    return false;
}

bool QVX_EventEvaluator::PhotometryCondition(QVX_TrackEvent& e, bool& decided)
{
    decided = false;
    const auto& fibers = m_owner.m_fibers;
    const QVX_PhotoFiberChain* measured =
        m_owner.m_hooks != nullptr && e.zone >= 0 ? m_owner.m_hooks->GetMeasuredFiber(e.zone) : nullptr;
    if (measured == nullptr && e.zone >= 0 && e.zone < static_cast<int>(fibers.size()))
        measured = fibers[static_cast<std::size_t>(e.zone)].get();
    if (measured == nullptr) {
        e.value = -2.0;
        return false;
    }
    const QVX_PhotoFiberChain& chain = *measured;
    double v = 0.0;
    double threshold = 0.0;
    if (e.thresholdKind == 1) {
        // (F - F0)/F0 exists once the fiber's stages are ready (live: the F0 window has filled;
        // a shown recorded frame: its stored values); before that there is no value to compare.
        if (!chain.IsReady()) {
            e.value = -2.0;
            return false;
        }
        v = chain.GetDff();
        threshold = e.dffThreshold;
    } else {
        v = chain.F;
        threshold = e.rawThreshold;
    }
    decided = true;
    e.value = v;
    return e.condition == QVX_CondAtMost ? v <= threshold : v >= threshold;
}
