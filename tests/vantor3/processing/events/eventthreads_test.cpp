// Two sources evaluate their events on their own threads, with a combination of one source that
// names the other's event and a global combination over both, while the UI thread adds, edits
// and deletes events and global combinations under the locks.
#include "support/tracked_animal.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The one sink serves both streaming threads, so the counter is atomic and two words sent at the
// same moment are both counted.
class CountingWords : public QVX_EventWordSink {
public:
    void SendEventWord(int, int, int) override { ++count; }
    std::atomic<int> count{0};
};

class EventThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override
    {
        // The sink is taken out first because it is a local of the test body and is already
        // destroyed when TearDown runs.
        SetEventWordSink(nullptr);
        Clean();
    }
    static void Clean()
    {
        // Sources, configuration, event lists and published states are process-wide. They are
        // cleared before and after each test so that nothing carries over.
        DestroyAllSources();
        TheVideoConfig() = VideoConfigState{};
        DeleteAllGlobalEventCombs();
        DeleteAllInputEvents();
        for (int v = 0; v < kMaxVideoSources; ++v)
            ClearPublished(v);
    }
};

QVX_SourceProcessor* MakeSource(int view)
{
    QVX_Source* s = CreateSource(view);
    QVX_SourceProcessor* p = s->CreateProcessor(nullptr, nullptr, 640, 480, view);
    QVX_ProcessorLock lock(*p);
    p->AddStaticZone();
    // The circle lies around (100, 100), so Stream's x of 100 falls inside it and 400 far outside.
    p->AddZoneCircle(0, 100, 100, 30, 30, 0, QVX_OpUnion);
    p->RebuildScene();
    p->GetArena()->GetZone(0)->threshold = 1;
    QVX_TrackEvent* e = p->AddEvent();
    e->SetTarget(QVX_EventZone);
    e->zone = 0;
    e->timeThreshold = 1;
    return p;
}

void Stream(QVX_SourceProcessor* p, int frames)
{
    std::uint8_t pixels[16] = {};
    for (int i = 0; i < frames; ++i) {
        QVX_FrameData f;
        f.data = pixels;
        f.width = 640;
        f.height = 480;
        f.bytesPerPixel = 4;
        f.stride = 2560;
        // The lock is taken anew for each frame. It keeps the position and the frame evaluated
        // with it together, and lets the UI thread in between two frames.
        QVX_ProcessorLock lock(*p);
        QVX_AvCG& cg = norv::test::TrackedAnimal(*p).avcg;
        cg.found = 1;
        cg.x = (i / 3) % 2 == 0 ? 100.0f : 400.0f;  // in and out of the zone every 3 frames
        cg.y = 100.0f;
        p->ProcessFrame(f);
    }
}

TEST_F(EventThreadsTest, two_sources_evaluate_while_the_ui_edits_events_and_global_combinations)
{
    CountingWords words;
    SetEventWordSink(&words);
    QVX_SourceProcessor* p0 = MakeSource(0);
    QVX_SourceProcessor* p1 = MakeSource(1);
    {
        QVX_ProcessorLock lock(*p1);
        p1->AddEventCombination();
        // Evaluating source 1 now needs the event of source 0, which runs on another thread. The
        // fatal asserts stand before the threads start, because returning from the test with a
        // joinable std::thread would terminate the process.
        ASSERT_TRUE(p1->SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0));  // source 0's event
        ASSERT_TRUE(p1->SetCombinationOperand(0, 1, QVX_EventRefSource, 1, 0));
        p1->SetCombinationOperation(0, QVX_CombOr);
    }

    constexpr int kFrames = 400;
    std::thread t0(Stream, p0, kFrames);
    std::thread t1(Stream, p1, kFrames);

    // The UI thread: events added, edited (restart) and deleted on source 0, global
    // combinations added and deleted (all processor locks in slot order, then the lists).
    for (int round = 0; round < 100; ++round) {
        {
            // The new event is the last one only while this lock is held, so the add and the edits
            // by index GetEventCount() - 1 share one lock. The threshold cycles through 0 to 3.
            QVX_ProcessorLock lock(*p0);
            QVX_TrackEvent* e = p0->AddEvent();
            e->SetTarget(QVX_EventZone);
            e->zone = 0;
            p0->SetEventTimeThreshold(p0->GetEventCount() - 1, round % 4);
            p0->ResetEventState(p0->GetEventCount() - 1);
        }
        {
            QVX_ProcessorLock l0(*p0);
            QVX_ProcessorLock l1(*p1);
            // Both processor locks are already held, so neither frame thread can evaluate the
            // combination while its operands are still being filled in.
            QVX_EventComb* g = AddGlobalEventComb();
            std::lock_guard<std::recursive_mutex> lists(GlobalEventLists().GetLock());
            g->operation = QVX_CombAnd;
            g->operands[0].kind = QVX_EventRefSource;
            g->operands[0].source = 0;
            g->operands[0].index = 0;
            g->operands[1].kind = QVX_EventRefSourceComb;
            g->operands[1].source = 1;
            g->operands[1].index = 0;
        }
        // Rounds 2, 5, up to 98 delete, 33 times in all, so source 0 ends with 1 + 100 - 33 = 68
        // events. The last event goes each time, which keeps event 0, the one the combinations
        // name, in place.
        if (round % 3 == 2) {
            QVX_ProcessorLock l0(*p0);
            QVX_ProcessorLock l1(*p1);
            p0->DeleteEvent(p0->GetEventCount() - 1);
            DeleteGlobalEventComb(0);
        }
    }
    t0.join();
    t1.join();

    QVX_ProcessorLock l0(*p0);
    QVX_ProcessorLock l1(*p1);
    EXPECT_GT(p0->GetEvent(0)->count, 0);
    EXPECT_GT(p1->GetCombination(0)->count, 0);
    EXPECT_GT(words.count.load(), 0);
    // The exact count shows that no frame was dropped, however often the edits held the lock.
    EXPECT_EQ(p0->GetFramesProcessed(), kFrames);
    EXPECT_EQ(p1->GetFramesProcessed(), kFrames);
}

} // namespace
