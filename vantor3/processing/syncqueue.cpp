/*
 * Each ring keeps its latest 100 processed frames, and one worker thread turns the rings of
 * several views into packets. Processors call Push and then signal; Run wakes when the events of
 * its views are all set, MatchAndHandOver looks the same frame number up in each ring with
 * GetCurrent and Find, and the consumer gets the result, which FillTdtFrame can turn into a sender
 * frame. Start has to create the named events before ResetSyncDataEvents can find them, and Stop
 * has to end the thread before the handles are closed.
 */
#include "vantor3/processing/syncqueue.h"

#include "platform/win/kernel.h"
#include "vantor3/model/extsender.h"

#include <algorithm>
#include <cstdio>

// ---- QVX_SyncDataQueue ----------------------------------------------------------------------

QVX_SyncDataQueue::QVX_SyncDataQueue()
{
    // Sixteen entries cover the largest mode (12 markers), so Push can fill these two vectors
    // under the lock without allocating.
    for (auto& s : m_slots) {
        s.positions.reserve(16);
        s.found.reserve(16);
    }
}

void QVX_SyncDataQueue::Init(int payloadType)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& s : m_slots) {
        s.frameNumber = -1;
        s.sourceFrame = 0;
        s.frameTime = 0.0;
        s.positions.clear();
        s.found.clear();
        s.events.clear();
        s.trackingMode = payloadType;
    }
    m_next = 0;
    m_count = 0;
    m_overwritten = 0;
    m_payloadType = payloadType;
}

int QVX_SyncDataQueue::GetPayloadType() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_payloadType;
}

void QVX_SyncDataQueue::Push(const QVX_SyncSlot& slot)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The overwritten count carries on through a mode switch; only Init sets it back to 0. Old
    // positions stay in the slots but are out of reach, as readers go by m_count.
    if (slot.trackingMode != m_payloadType) {
        for (auto& s : m_slots)
            s.frameNumber = -1;
        m_next = 0;
        m_count = 0;
        m_payloadType = slot.trackingMode;
    }
    QVX_SyncSlot& dst = m_slots[static_cast<std::size_t>(m_next)];
    dst.frameNumber = slot.frameNumber;
    dst.sourceFrame = slot.sourceFrame;
    dst.frameTime = slot.frameTime;
    dst.positions.assign(slot.positions.begin(), slot.positions.end());
    dst.found.assign(slot.found.begin(), slot.found.end());
    dst.trackingMode = slot.trackingMode;
    dst.events.assign(slot.events.begin(), slot.events.end());
    // After slot 99 the index returns to 0. From then on m_count stays at 100 and each push
    // replaces the oldest slot.
    m_next = (m_next + 1) % kSlots;
    if (m_count < kSlots)
        ++m_count;
    else
        ++m_overwritten;
}

bool QVX_SyncDataQueue::GetCurrent(QVX_SyncSlot& out) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_count == 0)
        return false;
    // Adding kSlots keeps the index positive: with m_next at 0 this gives 99, where a plain -1 %
    // 100 would be -1 in C++.
    out = m_slots[static_cast<std::size_t>((m_next - 1 + kSlots) % kSlots)];
    return true;
}

bool QVX_SyncDataQueue::Find(int frameNumber, QVX_SyncSlot& out) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Searches from newest to oldest, so a frame number held twice gives the later slot. Stopping
    // at m_count keeps unfilled slots out, and on a miss out is left untouched.
    for (int k = 1; k <= m_count; ++k) {
        const QVX_SyncSlot& s = m_slots[static_cast<std::size_t>((m_next - k + kSlots) % kSlots)];
        if (s.frameNumber == frameNumber) {
            out = s;
            return true;
        }
    }
    return false;
}

int QVX_SyncDataQueue::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}

int QVX_SyncDataQueue::GetOverwrittenCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_overwritten;
}

// ---- events -----------------------------------------------------------------------------------

std::string SyncDataEventName(int view)
{
    char name[48];
    std::snprintf(name, sizeof name, "SynDataReadyEvent%d", view);
    return name;
}

void ResetSyncDataEvents()
{
    const VideoConfigState config = TheVideoConfig();
    for (int v = 0; v < kMaxVideoSources; ++v) {
        // Opening by name reaches the same event object the thread waits on. A view whose event
        // does not exist yet is skipped, and closing this handle leaves the event's state as set
        // here.
        HANDLE ev = OpenEventA(EVENT_ALL_ACCESS, FALSE, SyncDataEventName(v).c_str());
        if (ev == nullptr)
            continue;
        ResetEvent(ev);
        if (config.IsCameras() && !config.cameraOn[static_cast<std::size_t>(v)])
            SetEvent(ev);
        CloseHandle(ev);
    }
}

// ---- the sender's frame packet ----------------------------------------------------------------

void FillTdtFrame(const QVX_SyncPacket& packet, TdtFrame& frame)
{
    // A first view that missed the frame has slot number -1 and no usable source frame, so the
    // packet's own number stands in, with a negative one sent as 0.
    if (!packet.slots.empty() && packet.slots.front().frameNumber >= 0)
        frame.frameNumber = packet.slots.front().sourceFrame;
    else
        frame.frameNumber = packet.frameNumber < 0 ? 0u : static_cast<std::uint32_t>(packet.frameNumber);
    frame.timeSeconds = packet.slots.empty() ? 0.0 : packet.slots.front().frameTime;
    frame.trackingMode = packet.slots.empty() ? 0 : packet.slots.front().trackingMode;
    frame.cameraPoints.resize(packet.slots.size());
    frame.markers3D.clear();
    frame.eventStates.clear();
    for (std::size_t c = 0; c < packet.slots.size(); ++c) {
        const QVX_SyncSlot& slot = packet.slots[c];
        auto& points = frame.cameraPoints[c];
        points.clear();
        points.reserve(slot.found.size());
        std::size_t next = 0;  // the next found object's position
        for (std::uint8_t found : slot.found) {
            // With flags 1, 0, 1 and positions (10,20), (30,40) the points become (10,20),
            // missing, (30,40). The size check covers more set flags than positions. A view that
            // missed the frame has no flags and so gets an empty point list.
            if (found && next < slot.positions.size()) {
                const auto& [x, y] = slot.positions[next++];
                points.push_back(TdtPoint2D{x, y});
            } else {
                points.push_back(TdtPoint2D{kTdtMissingCoordinate, kTdtMissingCoordinate});
            }
        }
        frame.eventStates.insert(frame.eventStates.end(), slot.events.begin(), slot.events.end());
    }
}

// ---- QVX_SyncThread ---------------------------------------------------------------------------

QVX_SyncThread::QVX_SyncThread() = default;

QVX_SyncThread::~QVX_SyncThread()
{
    Stop();
}

bool QVX_SyncThread::Start(const std::vector<int>& views, QueueOf queueOf, Consumer consumer)
{
    if (m_thread != nullptr)
        return false;
    for (int v = 0; v < kMaxVideoSources; ++v) {
        // Handles left from a start whose thread could not be made are used again. Views that do
        // not take part get an event too.
        if (m_events[static_cast<std::size_t>(v)] == nullptr)
            m_events[static_cast<std::size_t>(v)] = CreateEventA(nullptr, FALSE, FALSE, SyncDataEventName(v).c_str());
    }
    m_views.clear();
    for (int v : views) {
        // The number indexes m_events, so it must be in range, and a wait for multiple objects
        // fails when the same handle is listed twice.
        if (v >= 0 && v < kMaxVideoSources && std::find(m_views.begin(), m_views.end(), v) == m_views.end())
            m_views.push_back(v);
    }
    m_queueOf = std::move(queueOf);
    m_consumer = std::move(consumer);
    // With -1 the first round hands over just the newest common frame, not the backlog in the
    // rings. No lock is needed here because the thread does not run yet.
    m_lastHandedOver = -1;
    m_stop = false;
    if (m_stopEvent == nullptr)
        m_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(m_stopEvent);
    m_thread = CreateThread(nullptr, 0, &QVX_SyncThread::ThreadMain, this, 0, nullptr);
    return m_thread != nullptr;
}

// Must not be called from the consumer: that runs on the thread being waited for and would wait
// for itself. A second call does nothing.
void QVX_SyncThread::Stop()
{
    if (m_thread != nullptr) {
        m_stop = true;
        SetEvent(m_stopEvent);
        // The thread may still be waiting on the view events, so they are closed only after it has
        // ended.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    for (auto& ev : m_events) {
        if (ev != nullptr) {
            CloseHandle(ev);
            ev = nullptr;
        }
    }
    if (m_stopEvent != nullptr) {
        CloseHandle(m_stopEvent);
        m_stopEvent = nullptr;
    }
}

DWORD QVX_SyncThread::ThreadMain(LPVOID self)
{
    win::SetCurrentThreadName("sync-data");
    static_cast<QVX_SyncThread*>(self)->Run();
    return 0;
}

void QVX_SyncThread::Run()
{
    std::vector<HANDLE> waitFor;
    for (int v : m_views)
        waitFor.push_back(m_events[static_cast<std::size_t>(v)]);
    while (!m_stop) {
        // A wait for multiple objects does not accept an empty list, so without views the thread
        // just sleeps until Stop.
        if (waitFor.empty()) {
            WaitForSingleObject(m_stopEvent, INFINITE);
            break;
        }
        // A wait for all cannot include the stop event: the time-out is cut into short steps
        // so a stop is seen soon.
        DWORD waited = 0;
        DWORD result = WAIT_TIMEOUT;
        while (!m_stop && waited < m_timeoutMs) {
            // A time-out of 120 ms is waited as 50, 50 and 20.
            const DWORD step = std::min<DWORD>(50, m_timeoutMs - waited);
            // Waiting for all resets the auto-reset events only once they are all set together, so
            // a step that times out loses no view's signal.
            result = WaitForMultipleObjects(static_cast<DWORD>(waitFor.size()), waitFor.data(), TRUE, step);
            if (result != WAIT_TIMEOUT)
                break;
            waited += step;
        }
        if (m_stop)
            break;
        if (result == WAIT_TIMEOUT) {
            ++m_timeouts;
            continue;
        }
        if (result >= WAIT_OBJECT_0 + waitFor.size())
            break;  // a handle went bad: nothing more to wait for
        MatchAndHandOver();
    }
}

// Packets are gathered under the lock and delivered after it is released, so a slow consumer does
// not hold it.
void QVX_SyncThread::MatchAndHandOver()
{
    std::vector<QVX_SyncPacket> packets;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The newest frame that every view can have: the lowest of the current frame numbers.
        int target = -1;
        for (int v : m_views) {
            QVX_SyncDataQueue* q = m_queueOf ? m_queueOf(v) : nullptr;
            QVX_SyncSlot current;
            // Leaving here keeps m_lastHandedOver as it was, so a later round still picks these
            // frames up.
            if (q == nullptr || !q->GetCurrent(current))
                return;
            // With current frames 12, 10 and 11 the target is 10; the views ahead still have it in
            // their rings unless it was overwritten.
            target = target < 0 ? current.frameNumber : std::min(target, current.frameNumber);
        }
        // A view signals after it pushed its frame; when that push lands between this thread's
        // wake-up and its read of the rings, the frame goes with the round it woke for, and the
        // signal left set wakes a round that finds the same frame again. It went already: a
        // second hand-over would reconstruct, record and send it twice.
        if (target == m_lastHandedOver)
            return;
        // The frames since the last round, as far as the rings hold them; after the counters
        // started again (a lower number) only the newest.
        int first = target;
        // Last 7 and target 10 give frames 8 to 10. Last 7 and target 250 start at 151, as a ring
        // holds 100 frames. Last 500 and target 3 give frame 3 alone.
        if (m_lastHandedOver >= 0 && m_lastHandedOver < target)
            first = std::max(m_lastHandedOver + 1, target - QVX_SyncDataQueue::kSlots + 1);
        m_lastHandedOver = target;
        for (int f = first; f <= target; ++f) {
            QVX_SyncPacket packet;
            packet.frameNumber = f;
            packet.matched = true;
            for (int v : m_views) {
                QVX_SyncSlot slot;
                // Processors can push between GetCurrent and Find, since each call takes the
                // ring's lock anew, so even the target may be gone. On a miss the slot keeps its
                // empty defaults. queueOf must still return the ring checked above.
                if (!m_queueOf(v)->Find(f, slot)) {
                    packet.matched = false;
                    slot.frameNumber = -1;
                }
                packet.views.push_back(v);
                packet.slots.push_back(std::move(slot));
            }
            // An older frame that some view lacks is dropped for good, since the next round starts
            // after target.
            if (packet.matched || f == target)
                packets.push_back(std::move(packet));
        }
    }
    for (const QVX_SyncPacket& packet : packets) {
        ++m_packets;
        if (m_consumer)
            m_consumer(packet);
    }
}
