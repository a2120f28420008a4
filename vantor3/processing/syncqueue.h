// The synchronised-data ring of a source processor and the synchronisation thread that matches
// the frames of the camera sources.
//
// After each processed frame a processor (which then no longer holds its own lock) pushes the
// frame number, frame time and the positions of the found tracked objects into its ring and
// sets its auto-reset event "SynDataReadyEvent<view>". The synchronisation thread waits (5 s
// time-out) until the events of all participating views are set, matches the frame numbers
// under the synchronisation lock and hands the matched packet to its consumer (the 3D
// reconstruction and the external data sender).
//
// Lock order: the synchronisation lock is taken alone; a ring's lock is a leaf lock (it may be
// taken inside the synchronisation lock, nothing is taken inside it). Neither is taken while a
// processor lock is held. The consumer runs on the synchronisation thread with no lock held.
#pragma once

#include "platform/win/windef.h"
#include "vantor3/core/videoconfig.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// One frame's synchronised data.
struct QVX_SyncSlot {
    // The processor's count of the frames it processed: the number the views are matched by.
    int frameNumber = -1;
    // The frame as its source names it: the frame index in the file when a file plays, the
    // camera's frame counter live. The frame packet carries it.
    std::uint32_t sourceFrame = 0;
    double frameTime = 0.0;  // seconds
    std::vector<std::pair<float, float>> positions;  // found tracked objects, in object order
    // One flag per object of the tracking mode (the body; 3 LEDs; 12 markers), in object order:
    // positions holds the found ones only, so a reader pairs them up through these flags.
    std::vector<std::uint8_t> found;
    // The tracking mode the frame was processed in (0 none, 1 body, 2 LEDs, 3 and 4 markers).
    int trackingMode = 0;
    // One state per single tracking event of the source, in event order: 1 happening in this
    // frame, 0 not.
    std::vector<std::uint8_t> events;
};

class QVX_SyncDataQueue {
public:
    static constexpr int kSlots = 100;

    QVX_SyncDataQueue();
    QVX_SyncDataQueue(const QVX_SyncDataQueue&) = delete;
    QVX_SyncDataQueue& operator=(const QVX_SyncDataQueue&) = delete;

    // Clears the ring and stores the payload type (the tracking mode).
    void Init(int payloadType);
    int GetPayloadType() const;

    // Appends a slot; when the ring is full the oldest slot is overwritten (and counted). A slot
    // of another tracking mode than the payload type (the mode was switched) empties the ring
    // first and becomes the new payload type: slots of two modes never pair up.
    void Push(const QVX_SyncSlot& slot);
    // The newest slot; false when the ring is empty.
    bool GetCurrent(QVX_SyncSlot& out) const;
    // The slot with that frame number; false when the ring does not hold it.
    bool Find(int frameNumber, QVX_SyncSlot& out) const;
    int GetCount() const;
    int GetOverwrittenCount() const;

private:
    mutable std::mutex m_lock;
    std::array<QVX_SyncSlot, kSlots> m_slots;
    int m_next = 0;
    int m_count = 0;
    int m_overwritten = 0;
    int m_payloadType = 0;
};

// The event name of a view: "SynDataReadyEvent<view>".
std::string SyncDataEventName(int view);

// Resets the synchronisation events of all views; with cameras present (the Cameras
// configuration) sets those of the views without a camera, so a wait for all views is not held
// by them.
void ResetSyncDataEvents();

// A packet of matched frames: one slot per participating view.
struct QVX_SyncPacket {
    int frameNumber = -1;
    bool matched = false;  // every participating view holds this frame number
    std::vector<int> views;
    std::vector<QVX_SyncSlot> slots;
};

struct TdtFrame;

// The frame packet of the external data sender made from a matched set (without 3D markers):
// the source frame (the file's frame, or the camera's frame counter) and time of the first view, the mode the frames were tracked in, per camera
// one point per object of that mode in object order (a missing object is the point (-1, -1),
// so the receiver can tell the objects apart), and the events of every camera's source in
// camera order.
void FillTdtFrame(const QVX_SyncPacket& packet, TdtFrame& frame);

// The synchronisation thread.
class QVX_SyncThread {
public:
    using Consumer = std::function<void(const QVX_SyncPacket&)>;
    using QueueOf = std::function<QVX_SyncDataQueue*(int view)>;

    QVX_SyncThread();
    ~QVX_SyncThread();
    QVX_SyncThread(const QVX_SyncThread&) = delete;
    QVX_SyncThread& operator=(const QVX_SyncThread&) = delete;

    // Every round hands over each frame after the last one handed over up to the newest frame
    // that every view can have (a view may process several frames before the thread wakes), in
    // order: the frames that every view holds as matched packets, and the newest one in any
    // case.
    //
    // Creates the auto-reset events "SynDataReadyEvent<view>" of all eight views and starts the
    // thread for the given views; queueOf gives each view's ring. False when it runs already or
    // the thread cannot be made.
    bool Start(const std::vector<int>& views, QueueOf queueOf, Consumer consumer);
    void Stop();
    bool IsRunning() const { return m_thread != nullptr; }

    int GetTimeoutCount() const { return m_timeouts.load(); }
    int GetPacketCount() const { return m_packets.load(); }

    // The wait before a round is given up (5000 ms; tests shorten it).
    void SetTimeout(DWORD ms) { m_timeoutMs = ms; }

private:
    static DWORD ThreadMain(LPVOID self);
    void Run();
    void MatchAndHandOver();

    std::mutex m_lock;  // the synchronisation lock
    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent = nullptr;
    std::array<HANDLE, kMaxVideoSources> m_events{};
    std::vector<int> m_views;
    QueueOf m_queueOf;
    Consumer m_consumer;
    int m_lastHandedOver = -1;  // the frame number of the last packet (under the synchronisation lock)
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_timeouts{0};
    std::atomic<int> m_packets{0};
    DWORD m_timeoutMs = 5000;
};
