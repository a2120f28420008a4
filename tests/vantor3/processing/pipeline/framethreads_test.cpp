// One behaviour source fed by a synthetic camera and one photometry source played from a
// synthetic file, each on its own frame thread: every frame reaches the trackers, the recorder
// and the display in order, the notices reach a test window, and a source whose settings are
// being loaded skips its frames.
#include "pipeline_fakes.h"

#include "support/tracked_animal.h"
#include "platform/win/kernel.h"
#include "platform/win/window.h"
#include "vantor3/processing/framethreads.h"
#include "vantor3/processing/resultthread.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/syncqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace pipeline_test;

namespace {

constexpr int kBehaviourView = 0;
constexpr int kFiberView = 1;

// Counts the tracker calls by kind and writes each fiber's F from the frame's first sample.
class CountingTrackers : public QVX_TrackerHooks {
public:
    void ProcessPhotometryFrame(QVX_SourceProcessor& p, const QVX_FrameData& f) override
    {
        ++photometry;
        for (int i = 0; i < p.GetFiberCount(); ++i)
            p.GetFiber(i)->F = static_cast<float>(f.data[0] | (f.data[1] << 8));
    }
    void ProcessBodyFrame(QVX_SourceProcessor&, const QVX_FrameData&) override { ++body; }
    void ProcessLedFrame(QVX_SourceProcessor& p, const QVX_FrameData& f) override
    {
        ++leds;
        QVX_LED& led = norv::test::TrackedAnimal(p).leds[0];
        led.active = 1;
        led.found = 1;
        led.Full().x = static_cast<float>(f.frameNumber);
    }
    void ProcessMarkerFrame(QVX_SourceProcessor&, const QVX_FrameData&) override { ++markers; }
    std::atomic<int> photometry{0}, body{0}, leds{0}, markers{0};
};

// A 16-bit fiber file whose frame k has every sample 1000 + k.
class SyntheticFiberFile : public IVideoFileSource {
public:
    SyntheticFiberFile(int frames, int w, int h) : m_frames(frames), m_w(w), m_h(h), m_buf(std::size_t(w * h * 2)) {}
    int GetFrameCount() const override { return m_frames; }
    bool ReadFrame(int index, QVX_FrameData& f) override
    {
        if (index < 0 || index >= m_frames)
            return false;
        const int v = 1000 + index;
        for (std::size_t i = 0; i < m_buf.size(); i += 2) {
            m_buf[i] = static_cast<std::uint8_t>(v & 0xFF);
            m_buf[i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        f.data = m_buf.data();
        f.width = m_w;
        f.height = m_h;
        f.bytesPerPixel = 2;
        f.stride = m_w * 2;
        f.timeStamp = index;
        return true;
    }
    bool GetStoredPositions(std::vector<std::pair<float, float>>& positions) const override
    {
        positions.clear();
        return false;
    }

private:
    int m_frames, m_w, m_h;
    std::vector<std::uint8_t> m_buf;
};

// A window of the test thread that counts the notices it gets.
class NoticeWindow {
public:
    NoticeWindow()
    {
        hwnd = win::RegisterWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == kNoticeResultsReady)
                ++results;
            else if (msg == kNoticePhotometryGraph) {
                ++graph;
                graphView = QVX_SourceProcessor::GraphNoticeView(l);
                graphKind = static_cast<int>(w);
            }
            return 0;
        });
        SetTimer(hwnd, 1, 10, nullptr);  // wakes GetMessageA so the wait can end
    }
    ~NoticeWindow() { DestroyWindow(hwnd); }

    // Pumps the queue until done() holds; false after the time-out.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            MSG msg;
            if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
                return false;
            DispatchMessageA(&msg);
        }
        return true;
    }

    HWND hwnd = nullptr;
    int results = 0;
    int graph = 0;
    int graphView = -1;
    int graphKind = -1;
};

class FrameThreadsTest : public SourceStateTest {
protected:
    void SetUp() override
    {
        SourceStateTest::SetUp();
        SetSourceEdition(Edition("BCL"));
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        TheVideoConfig().cameraOn[kBehaviourView] = true;
        TheVideoConfig().fileOn[kFiberView] = true;

        QVX_Source* behaviour = CreateSource(kBehaviourView);
        behaviourP = behaviour->CreateProcessor(window.hwnd, nullptr, 64, 48, kBehaviourView);
        behaviour->SetSourceType(kSourceTypeCamera);
        behaviourP->SetTrackingMode(2);

        QVX_Source* fiber = CreateSource(kFiberView);
        fiberP = fiber->CreateProcessor(window.hwnd, nullptr, 32, 32, kFiberView);
        fiber->SetSourceType(kSourceTypeFile);
        fiberP->AddStaticZone();
        fiberP->AddZoneCircle(0, 16, 16, 6, 6, 0, QVX_OpUnion);
        fiberP->InitPhotometryFunction();
        fiberP->SetVideoFile(&file);

        for (QVX_SourceProcessor* p : {behaviourP, fiberP}) {
            p->SetTrackerHooks(&trackers);
            p->SetRecorder(&recorder);
            p->SetDisplay(&display);
        }
    }
    void TearDown() override
    {
        sync.Stop();
        files.Stop();
        camera.Stop();
        results.Stop();
        SourceStateTest::TearDown();
    }

    // A second camera view (2) beside the behaviour view, both feeding their sync rings, and the
    // synchronisation thread started over the two, its packets collected in `packets`; null when
    // the thread did not start.
    QVX_SourceProcessor* StartSyncOfTwoCameraViews()
    {
        QVX_Source* second = CreateSource(2);
        QVX_SourceProcessor* p2 = second->CreateProcessor(window.hwnd, nullptr, 64, 48, 2);
        second->SetSourceType(kSourceTypeCamera);
        p2->SetTrackingMode(2);
        p2->SetTrackerHooks(&trackers);
        for (QVX_SourceProcessor* p : {behaviourP, p2}) {
            p->GetSyncQueue().Init(p->GetTrackingMode());
            p->SetSyncEnabled(true);
        }
        const bool started =
            sync.Start({kBehaviourView, 2}, [](int v) { return &GetSourceProcessor(v)->GetSyncQueue(); },
                       [this](const QVX_SyncPacket& p) {
                           std::lock_guard<std::mutex> g(packetLock);
                           packets.push_back(p);
                           packetAdded.notify_all();
                       });
        return started ? p2 : nullptr;
    }

    // The camera callback: stores frame k (first byte k) in the slot under the processor lock
    // and sets the frame-ready event.
    void FeedCameraFrame(int k)
    {
        QVX_Source* s = GetSource(kBehaviourView);
        std::vector<std::uint8_t> image(64 * 48 * 4, static_cast<std::uint8_t>(k));
        QVX_ProcessorLock lock(*s->GetProcessor());
        s->GetFrameSlot().Store(image.data(), 64, 48, 4, 64 * 4, 1000 + k, static_cast<std::uint32_t>(k));
        SetEvent(s->GetFrameReadyEvent());
    }

    // The playback tick: gates the threads, sets the shown frame and releases the view.
    void TickFile(int k)
    {
        ResetEvent(files.GetFrameEvent());
        fiberP->SetShownFrameIndex(k);
        SetEvent(files.GetViewEvent(kFiberView));
        SetEvent(files.GetFrameEvent());
    }

    NoticeWindow window;
    CountingTrackers trackers;
    FakeRecorder recorder;
    FakeDisplay display;
    SyntheticFiberFile file{1000, 32, 32};
    QVX_SourceProcessor* behaviourP = nullptr;
    QVX_SourceProcessor* fiberP = nullptr;
    QVX_CameraFrameThread camera{kBehaviourView};
    QVX_FilePlaybackThreads files;
    QVX_ResultThread results;
    std::mutex packetLock;
    std::condition_variable packetAdded;
    std::vector<QVX_SyncPacket> packets;
    QVX_SyncThread sync;
};

TEST_F(FrameThreadsTest, camera_and_file_frames_flow_in_order_to_recorder_display_and_notices)
{
    constexpr int kFrames = 40;
    SetResultSource(kBehaviourView);
    // The results notice is posted while the event statistics view is open.
    behaviourP->SetEventStatViewOpen(true);
    ASSERT_TRUE(results.Start());
    ASSERT_TRUE(camera.Start());
    ASSERT_TRUE(files.Start());

    std::thread cameraFeed([&] {
        for (int k = 0; k < kFrames; ++k) {
            FeedCameraFrame(k);
            if (!recorder.frames.WaitFor(kBehaviourView, k + 1))
                return;
        }
    });
    std::thread fileTick([&] {
        for (int k = 0; k < kFrames; ++k) {
            TickFile(k);
            if (!recorder.frames.WaitFor(kFiberView, k + 1))
                return;
        }
    });
    ASSERT_TRUE(recorder.frames.WaitFor(kBehaviourView, kFrames));
    ASSERT_TRUE(recorder.frames.WaitFor(kFiberView, kFrames));
    cameraFeed.join();
    fileTick.join();
    // The display takes each frame after the recorder: the last ones may still be on their way.
    ASSERT_TRUE(display.frames.WaitFor(kBehaviourView, kFrames));
    ASSERT_TRUE(display.frames.WaitFor(kFiberView, kFrames));

    for (int view : {kBehaviourView, kFiberView}) {
        const auto rec = recorder.frames.Of(view);
        const auto shown = display.frames.Of(view);
        ASSERT_EQ(rec.size(), std::size_t(kFrames)) << view;
        ASSERT_EQ(shown.size(), std::size_t(kFrames)) << view;
        for (int k = 0; k < kFrames; ++k) {
            EXPECT_EQ(rec[std::size_t(k)].frameNumber, k) << view;
            EXPECT_EQ(rec[std::size_t(k)].frameCounter, std::uint32_t(k)) << view;
            EXPECT_EQ(shown[std::size_t(k)].frameNumber, k) << view;
        }
    }
    // The camera frames carry their own first byte; the fiber frames their sample value.
    EXPECT_EQ(recorder.frames.Of(kBehaviourView)[7].firstByte, 7);
    EXPECT_EQ(recorder.frames.Of(kFiberView)[7].firstByte, std::uint8_t((1000 + 7) & 0xFF));
    // The camera frames reach the display in the processor's buffers, which the display takes
    // (leaving others of another size): every later frame still arrives whole.
    EXPECT_EQ(display.buffersTaken.load(), kFrames);
    for (int k = 0; k < kFrames; ++k)
        EXPECT_EQ(display.frames.Of(kBehaviourView)[std::size_t(k)].firstByte, std::uint8_t(k)) << k;
    EXPECT_EQ(trackers.leds.load(), kFrames);
    EXPECT_EQ(trackers.photometry.load(), kFrames);
    EXPECT_EQ(trackers.body.load(), 0);
    EXPECT_EQ(fiberP->GetFiber(0)->F, 1000.0f + kFrames - 1);

    // Notices: the photometry graph notice per fiber frame (the fiber view's index; at 30 frames
    // per second every frame is drawn, kind 1) and at least one results notice for the current
    // (behaviour) source.
    ASSERT_TRUE(window.PumpUntil([&] { return window.graph >= kFrames && window.results >= 1; }));
    EXPECT_EQ(window.graphView, kFiberView);
    EXPECT_EQ(window.graphKind, 1);
    // The counters move after the hand-offs: the processor lock and the done event of the
    // fiber view tell when the last frame has been finished.
    {
        QVX_ProcessorLock lock(*behaviourP);
        EXPECT_EQ(behaviourP->GetFramesProcessed(), kFrames);
    }
    {
        QVX_ProcessorLock lock(*fiberP);
        EXPECT_EQ(fiberP->GetFramesProcessed(), kFrames);
    }
    ASSERT_EQ(WaitForSingleObject(files.GetDoneEvent(kFiberView), 20000), WAIT_OBJECT_0);
    EXPECT_EQ(files.GetFramesProcessed(), kFrames);
}

TEST_F(FrameThreadsTest, a_source_with_its_loading_flag_set_skips_its_frames)
{
    ASSERT_TRUE(camera.Start());
    ASSERT_TRUE(files.Start());
    {
        QVX_ProcessorLock lock(*behaviourP);
        SetSourceLoading(kBehaviourView, true);
    }
    {
        QVX_ProcessorLock lock(*fiberP);
        SetSourceLoading(kFiberView, true);
    }
    // While loading, each frame is taken (the slot empties, the file thread finishes its turn)
    // and passed by.
    for (int k = 0; k < 5; ++k) {
        FeedCameraFrame(k);
        TickFile(k);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((behaviourP->GetFramesSkipped() < k + 1 || fiberP->GetFramesSkipped() < k + 1) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        ASSERT_EQ(behaviourP->GetFramesSkipped(), k + 1);
        ASSERT_EQ(fiberP->GetFramesSkipped(), k + 1);
    }
    EXPECT_TRUE(recorder.frames.Of(kBehaviourView).empty());
    EXPECT_TRUE(recorder.frames.Of(kFiberView).empty());
    EXPECT_EQ(trackers.leds.load(), 0);
    EXPECT_EQ(trackers.photometry.load(), 0);

    {
        QVX_ProcessorLock lock(*behaviourP);
        SetSourceLoading(kBehaviourView, false);
    }
    {
        QVX_ProcessorLock lock(*fiberP);
        SetSourceLoading(kFiberView, false);
    }
    FeedCameraFrame(5);
    TickFile(5);
    ASSERT_TRUE(recorder.frames.WaitFor(kBehaviourView, 1));
    ASSERT_TRUE(recorder.frames.WaitFor(kFiberView, 1));
    // The first frame after loading is frame number 0 of the source and carries counter 5.
    EXPECT_EQ(recorder.frames.Of(kBehaviourView)[0].frameNumber, 0);
    EXPECT_EQ(recorder.frames.Of(kBehaviourView)[0].frameCounter, 5u);
    EXPECT_EQ(recorder.frames.Of(kFiberView)[0].frameCounter, 5u);
}

TEST_F(FrameThreadsTest, direct_processing_skips_while_loading_and_dispatches_by_tracking_mode)
{
    std::vector<std::uint8_t> image(64 * 48 * 4, 9);
    QVX_FrameData f{image.data(), 64, 48, 4, 64 * 4, 0, 0, 0, true};
    SetSourceLoading(kBehaviourView, true);
    EXPECT_FALSE(behaviourP->ProcessFrame(f));
    SetSourceLoading(kBehaviourView, false);
    const int modes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}};
    for (const auto& m : modes) {
        behaviourP->SetTrackingMode(m[0]);
        ASSERT_TRUE(behaviourP->ProcessFrame(f));
    }
    EXPECT_EQ(trackers.body.load(), 1);
    EXPECT_EQ(trackers.leds.load(), 1);
    EXPECT_EQ(trackers.markers.load(), 2);
    EXPECT_EQ(behaviourP->GetFramesSkipped(), 1);
    EXPECT_EQ(recorder.frames.Of(kBehaviourView).size(), 5u);
    behaviourP->SetTrackingMode(7);  // refused
    EXPECT_EQ(behaviourP->GetTrackingMode(), 4);
}

TEST_F(FrameThreadsTest, file_lock_step_waits_for_every_playing_view)
{
    // A second file source (view 2) takes part: a cycle ends only when both are done.
    QVX_Source* second = CreateSource(2);
    QVX_SourceProcessor* p2 = second->CreateProcessor(window.hwnd, nullptr, 32, 32, 2);
    second->SetSourceType(kSourceTypeFile);
    SyntheticFiberFile file2{100, 32, 32};
    p2->SetVideoFile(&file2);
    p2->SetRecorder(&recorder);
    ASSERT_TRUE(files.Start());
    for (int k = 0; k < 10; ++k) {
        ResetEvent(files.GetFrameEvent());
        fiberP->SetShownFrameIndex(k);
        p2->SetShownFrameIndex(k);
        SetEvent(files.GetViewEvent(kFiberView));
        SetEvent(files.GetViewEvent(2));
        SetEvent(files.GetFrameEvent());
        ASSERT_TRUE(recorder.frames.WaitFor(kFiberView, k + 1));
        ASSERT_TRUE(recorder.frames.WaitFor(2, k + 1));
    }
    const auto a = recorder.frames.Of(kFiberView);
    const auto b = recorder.frames.Of(2);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(a[std::size_t(k)].frameCounter, std::uint32_t(k));
        EXPECT_EQ(b[std::size_t(k)].frameCounter, std::uint32_t(k));
    }
}

// A playback step that moves a file over frames: each of them is processed and recorded in
// order before the shown one, and only the shown one reaches the display. A single shown frame
// after it (or a first frame past the last) processes that frame alone.
TEST_F(FrameThreadsTest, a_playback_step_over_several_frames_processes_each_and_shows_the_last)
{
    ASSERT_TRUE(files.Start());
    const int processed = fiberP->GetFramesProcessed();
    ResetEvent(files.GetFrameEvent());
    fiberP->SetShownFrameRange(3, 6);
    SetEvent(files.GetViewEvent(kFiberView));
    SetEvent(files.GetFrameEvent());
    // The frame is counted once it has been displayed: the count is waited for.
    auto processedReach = [&](int n) {
        for (int i = 0; i < 2000 && fiberP->GetFramesProcessed() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fiberP->GetFramesProcessed() == n;
    };
    ASSERT_TRUE(display.frames.WaitFor(kFiberView, 1));
    ASSERT_TRUE(recorder.frames.WaitFor(kFiberView, 4));
    EXPECT_TRUE(processedReach(processed + 4)) << fiberP->GetFramesProcessed();
    std::vector<std::uint32_t> recorded;
    for (const SeenFrame& f : recorder.frames.Of(kFiberView))
        recorded.push_back(f.frameCounter);
    EXPECT_EQ(recorded, (std::vector<std::uint32_t>{3, 4, 5, 6}));
    ASSERT_EQ(display.frames.Of(kFiberView).size(), 1u);
    EXPECT_EQ(display.frames.Of(kFiberView)[0].frameCounter, 6u);
    EXPECT_EQ(fiberP->GetShownFrameIndex(), 6);

    ResetEvent(files.GetFrameEvent());
    fiberP->SetShownFrameRange(9, 7);
    SetEvent(files.GetViewEvent(kFiberView));
    SetEvent(files.GetFrameEvent());
    ASSERT_TRUE(recorder.frames.WaitFor(kFiberView, 5));
    EXPECT_EQ(recorder.frames.Of(kFiberView).back().frameCounter, 7u);
    EXPECT_TRUE(processedReach(processed + 5)) << fiberP->GetFramesProcessed();
}

TEST_F(FrameThreadsTest, sync_thread_matches_frame_numbers_of_the_camera_views)
{
    // Two camera views feed their rings; the synchronisation thread hands over matched packets.
    QVX_SourceProcessor* p2 = StartSyncOfTwoCameraViews();
    ASSERT_NE(p2, nullptr);
    std::mutex& m = packetLock;
    std::condition_variable& cv = packetAdded;
    std::vector<std::uint8_t> image(64 * 48 * 4, 1);
    for (int k = 0; k < 5; ++k) {
        QVX_FrameData f{image.data(), 64, 48, 4, 64 * 4, k, std::uint32_t(k), 0, true};
        ASSERT_TRUE(behaviourP->ProcessFrame(f));
        ASSERT_TRUE(p2->ProcessFrame(f));
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return packets.size() >= std::size_t(k + 1); }));
    }
    sync.Stop();
    ASSERT_GE(packets.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        const QVX_SyncPacket& p = packets[std::size_t(k)];
        EXPECT_TRUE(p.matched);
        EXPECT_EQ(p.frameNumber, k);
        ASSERT_EQ(p.slots.size(), 2u);
        ASSERT_EQ(p.slots[0].positions.size(), 1u);
        EXPECT_EQ(p.slots[0].positions[0].first, float(k));  // the LED fake puts x at the frame number
    }
    EXPECT_EQ(behaviourP->GetSyncQueue().GetCount(), 5);
}

// Both cameras are triggered together; a frame of the second is lost on its way (a busy
// machine: the slot kept only the newest image). Its frames after the loss still pair with the
// first view's frames of the same trigger, not with the next ones: every matched packet holds one
// camera frame counter, and the lost trigger's packet is not matched.
TEST_F(FrameThreadsTest, sync_thread_pairs_the_frames_of_one_trigger_after_a_view_lost_a_frame)
{
    QVX_SourceProcessor* p2 = StartSyncOfTwoCameraViews();
    ASSERT_NE(p2, nullptr);
    std::mutex& m = packetLock;
    std::condition_variable& cv = packetAdded;
    std::vector<std::uint8_t> image(64 * 48 * 4, 1);
    constexpr std::uint32_t kLost = 3;
    for (std::uint32_t counter = 1; counter <= 7; ++counter) {
        QVX_FrameData f{image.data(), 64, 48, 4, 64 * 4, 1000 + counter, counter, 0, 0, 0, true};
        ASSERT_TRUE(behaviourP->ProcessFrame(f));
        if (counter == kLost)
            continue;
        std::size_t before = 0;
        {
            std::lock_guard<std::mutex> g(m);
            before = packets.size();
        }
        ASSERT_TRUE(p2->ProcessFrame(f));
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return packets.size() > before; }))
            << "counter " << counter;
    }
    sync.Stop();
    std::vector<std::uint32_t> paired;
    for (const QVX_SyncPacket& p : packets) {
        ASSERT_EQ(p.slots.size(), 2u);
        if (!p.matched)
            continue;
        EXPECT_EQ(p.slots[0].sourceFrame, p.slots[1].sourceFrame) << "packet " << p.frameNumber;
        EXPECT_EQ(p.slots[0].frameTime, p.slots[1].frameTime) << "packet " << p.frameNumber;
        paired.push_back(p.slots[0].sourceFrame);
    }
    EXPECT_EQ(paired, (std::vector<std::uint32_t>{1, 2, 4, 5, 6, 7}));
}

TEST(SyncDataQueue, keeps_the_last_100_slots_and_counts_the_overwritten)
{
    QVX_SyncDataQueue q;
    q.Init(2);
    QVX_SyncSlot s;
    EXPECT_FALSE(q.GetCurrent(s));
    for (int k = 0; k < 130; ++k) {
        s.frameNumber = k;
        s.trackingMode = 2;  // the slots of the ring's own mode
        s.positions = {{float(k), 0.0f}};
        q.Push(s);
    }
    EXPECT_EQ(q.GetCount(), QVX_SyncDataQueue::kSlots);
    EXPECT_EQ(q.GetOverwrittenCount(), 30);
    QVX_SyncSlot out;
    ASSERT_TRUE(q.GetCurrent(out));
    EXPECT_EQ(out.frameNumber, 129);
    EXPECT_TRUE(q.Find(30, out));
    EXPECT_FALSE(q.Find(29, out));
    EXPECT_EQ(q.GetPayloadType(), 2);
    q.Init(3);
    EXPECT_EQ(q.GetCount(), 0);
    EXPECT_FALSE(q.Find(129, out));
}

TEST(SyncThread, a_frame_goes_once_however_often_its_view_signals)
{
    // A processor pushes its frame, then signals. When the push lands after the thread woke for
    // the frame before but before it read the ring, the new frame goes with that round and the
    // signal stays set: the round it wakes finds the same frame, which must not go again.
    QVX_SyncDataQueue queue;
    queue.Init(1);
    std::mutex m;
    std::vector<int> sent;
    QVX_SyncThread sync;
    sync.SetTimeout(20);
    ASSERT_TRUE(sync.Start({0}, [&](int) { return &queue; }, [&](const QVX_SyncPacket& p) {
        std::lock_guard<std::mutex> g(m);
        sent.push_back(p.frameNumber);
    }));
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, SyncDataEventName(0).c_str());
    ASSERT_NE(ready, nullptr);
    // Signals and waits until the thread served the round and timed out waiting for the next
    // one: the second time-out counted after the signal follows the round.
    auto signalAndSettle = [&] {
        const int before = sync.GetTimeoutCount();
        SetEvent(ready);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sync.GetTimeoutCount() < before + 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> g(m);
        return sent;
    };
    QVX_SyncSlot slot;
    slot.frameNumber = 0;
    queue.Push(slot);
    EXPECT_EQ(signalAndSettle(), std::vector<int>{0});
    EXPECT_EQ(signalAndSettle(), std::vector<int>{0}) << "a signal that finds no new frame sends nothing";
    slot.frameNumber = 1;
    queue.Push(slot);
    EXPECT_EQ(signalAndSettle(), (std::vector<int>{0, 1}));
    sync.Stop();
    CloseHandle(ready);
}

// A view that processes several frames before the thread wakes (a playback tick that moves the
// file on by two frames) still gets one packet per frame, in order; a view that lacks a frame
// leaves that frame out, and the newest frame goes in any case.
TEST(SyncThread, frames_processed_between_two_rounds_each_get_their_packet)
{
    QVX_SyncDataQueue a, b;
    a.Init(1);
    b.Init(1);
    std::mutex m;
    std::vector<std::pair<int, bool>> sent;
    QVX_SyncThread sync;
    sync.SetTimeout(20);
    ASSERT_TRUE(sync.Start({0, 1}, [&](int v) { return v == 0 ? &a : &b; }, [&](const QVX_SyncPacket& p) {
        std::lock_guard<std::mutex> g(m);
        sent.emplace_back(p.frameNumber, p.matched);
    }));
    HANDLE ready[2] = {CreateEventA(nullptr, FALSE, FALSE, SyncDataEventName(0).c_str()),
                       CreateEventA(nullptr, FALSE, FALSE, SyncDataEventName(1).c_str())};
    auto push = [](QVX_SyncDataQueue& q, int frame) {
        QVX_SyncSlot slot;
        slot.frameNumber = frame;
        slot.trackingMode = 1;
        q.Push(slot);
    };
    auto round = [&](std::size_t expected) {
        SetEvent(ready[0]);
        SetEvent(ready[1]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            {
                std::lock_guard<std::mutex> g(m);
                if (sent.size() >= expected || std::chrono::steady_clock::now() > deadline)
                    return sent;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    push(a, 0);
    push(b, 0);
    EXPECT_EQ(round(1), (std::vector<std::pair<int, bool>>{{0, true}}));
    for (int f = 1; f <= 4; ++f)
        push(a, f);
    for (int f : {1, 3, 4})  // view 1 lacks frame 2
        push(b, f);
    EXPECT_EQ(round(4), (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {3, true}, {4, true}}));
    push(a, 5);
    push(a, 6);
    push(b, 6);
    EXPECT_EQ(round(5).back(), (std::pair<int, bool>{6, true}));
    sync.Stop();
    CloseHandle(ready[0]);
    CloseHandle(ready[1]);
}

TEST(SyncDataEvents, reset_sets_the_views_without_a_camera)
{
    TheVideoConfig() = VideoConfigState{};
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    TheVideoConfig().cameraOn[0] = true;
    std::vector<HANDLE> events;
    for (int v = 0; v < kMaxVideoSources; ++v)
        events.push_back(CreateEventA(nullptr, FALSE, TRUE, SyncDataEventName(v).c_str()));
    ResetSyncDataEvents();
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_TIMEOUT);
    for (int v = 1; v < kMaxVideoSources; ++v)
        EXPECT_EQ(WaitForSingleObject(events[std::size_t(v)], 0), WAIT_OBJECT_0) << v;
    for (HANDLE h : events)
        CloseHandle(h);
    TheVideoConfig() = VideoConfigState{};
}

TEST_F(FrameThreadsTest, a_played_file_is_tracked_only_while_tracking_is_enabled)
{
    std::vector<std::uint8_t> image(64 * 48 * 4, 1);
    QVX_FrameData f;
    f.data = image.data();
    f.width = 64;
    f.height = 48;
    f.bytesPerPixel = 4;
    f.stride = 64 * 4;
    behaviourP->SetTrackingEnabled(false);
    ASSERT_TRUE(behaviourP->ProcessFrame(f));
    EXPECT_EQ(trackers.leds, 1) << "a camera's frames are tracked whatever the flag";
    GetSource(kBehaviourView)->SetSourceType(kSourceTypeFile);
    ASSERT_TRUE(behaviourP->ProcessFrame(f));
    EXPECT_EQ(trackers.leds, 1) << "a played file is not tracked with tracking off";
    EXPECT_EQ(recorder.frames.Of(kBehaviourView).size(), 2u) << "its frames still go on";
    behaviourP->SetTrackingEnabled(true);
    ASSERT_TRUE(behaviourP->ProcessFrame(f));
    EXPECT_EQ(trackers.leds, 2);
}

} // namespace
