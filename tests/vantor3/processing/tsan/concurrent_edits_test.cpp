// Frames stream through the camera-frame threads of a behaviour source (LED tracking, recording
// through a real recorder) and a photometry source (fibers, photometry events) while this test's
// thread, as the UI thread does, adds, edits and deletes zones, events, combinations, zone
// sequences and analysis events, changes global combinations and starts, pauses, resumes and
// stops recordings. Built with ThreadSanitizer (NORV_TSAN) it must report no race; in every build
// every frame must be processed and the scene stay consistent.
#include "support/temp_dir.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/framethreads.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/recorderadapter.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/recording/videorecorder.h"

#include "../roomy_volume.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A feeder thread stores one numbered frame per view and signals it, each view's camera-frame
// thread takes it through the processor to counting trackers, and the feeder waits for both counts
// before storing the next. Meanwhile the test's thread loops over edits and recording commands
// until the feeder is finished. Both sides meet in the same two processors, and that overlap is
// what is being tested. The threads are stopped before the final checks and before the sources are
// destroyed.
constexpr int kBehaviourView = 0;
constexpr int kFiberView = 1;
constexpr int kFrames = 300;

// Accepts event words and drops them, so events may fire during the run with no output behind
// them.
class NoWords : public QVX_EventWordSink {
public:
    void SendEventWord(int, int, int) override {}
};

class NoLines : public QVX_EventOutputLines {
public:
    void SetOutputLevel(int, bool) override {}
};

// The real trackers, counting the frames they were given so the feed can wait for them.
class CountingTrackers : public QVX_ProcessorTrackers {
public:
    void ProcessLedFrame(QVX_SourceProcessor& p, const QVX_FrameData& f) override
    {
        // The base class does the real work first and the frame is counted after it returns, so a
        // count of k means that k frames have been tracked, not merely received.
        QVX_ProcessorTrackers::ProcessLedFrame(p, f);
        Count();
    }
    void ProcessPhotometryFrame(QVX_SourceProcessor& p, const QVX_FrameData& f) override
    {
        QVX_ProcessorTrackers::ProcessPhotometryFrame(p, f);
        Count();
    }
    bool WaitFor(int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate is tested under the lock before sleeping, so a frame counted before this
        // call is not missed. False means that 60 seconds passed with fewer than n frames.
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_frames >= n; });
    }
    int Frames()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }

private:
    void Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_frames;
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_frames = 0;
};

class ConcurrentEditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        // The OpenMP runtime is not built with ThreadSanitizer, so the hand-over at the end of a
        // parallel region is invisible to it; the image primitives run on one worker here, and
        // what is checked is the processors' own threads, locks and hand-offs.
        savedWorkers_ = GetParallelWorkerCount();
        SetParallelWorkerCount(1);
        SetEventWordSink(&words_);
        SetEventOutputLines(&lines_);
        // Set after Clean(), which puts the whole video configuration back to its defaults and
        // would undo these lines.
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        TheVideoConfig().cameraOn[kBehaviourView] = true;
        TheVideoConfig().cameraOn[kFiberView] = true;

        QVX_Source* b = CreateSource(kBehaviourView);
        behaviour_ = b->CreateProcessor(nullptr, nullptr, 64, 48, kBehaviourView);
        b->SetSourceType(kSourceTypeCamera);
        behaviour_->SetTrackingMode(2);
        behaviour_->SetLedActive(0, true);
        behaviour_->SetTrackerHooks(&behaviourTrackers_);
        CVideoRecorder::Services services;
        // The recorder gets a plain pointer to the fixture's volume, so volume_ has to outlive it.
        // The recorder itself is shared: the processor is handed the same shared_ptr that the
        // fixture keeps for DriveRecording().
        services.volume = &volume_;
        recorder_ = std::make_shared<CVideoRecorder>(kBehaviourView, 64, 48, behaviour_, std::move(services));
        recorder_->SetRecordingFolder(dir_.path().string());
        behaviour_->CreateRecorder(nullptr, &TheRecordingSettingsBuilder(), recorder_);

        QVX_Source* f = CreateSource(kFiberView);
        fiber_ = f->CreateProcessor(nullptr, nullptr, 32, 32, kFiberView);
        f->SetSourceType(kSourceTypeCamera);
        f->SetViewType(kViewTypePhotometry);
        for (int i = 0; i < 2; ++i) {
            // Each zone is added before its circle, because the circle names the zone by index.
            // The x values come to 8 and 24, one circle in each half of the 32 pixel wide frame.
            // The scene and the photometry set-up follow once both exist.
            fiber_->AddStaticZone();
            fiber_->AddZoneCircle(i, 8.0f + 16 * i, 16, 5, 5, 0, QVX_OpUnion);
        }
        fiber_->RebuildScene();
        fiber_->InitPhotometryFunction();
        fiber_->SetTrackerHooks(&fiberTrackers_);
    }
    void TearDown() override
    {
        // The threads stop first because Clean() destroys the sources they work on. This also
        // covers a test that left early on a failed assertion with a camera thread already
        // running.
        cameras_[0].Stop();
        cameras_[1].Stop();
        // The sinks are members of this fixture, while the registration is global. Without the
        // reset it would keep pointing at destroyed objects.
        SetEventWordSink(nullptr);
        SetEventOutputLines(nullptr);
        Clean();
        // The worker count is shared by the whole process, so later tests get back the value found
        // in SetUp().
        SetParallelWorkerCount(savedWorkers_);
    }
    static void Clean()
    {
        DestroyAllSources();
        for (auto& slot : g_CameraFrameSlots)
            slot.Free();
        for (int v = 0; v < kMaxVideoSources; ++v) {
            SetSourceLoading(v, false);
            ClearPublished(v);
        }
        TheVideoConfig() = VideoConfigState{};
        DeleteAllGlobalEventCombs();
        DeleteAllInputEvents();
    }

    // The camera callback's part: frame k into each view's slot under its processor's lock.
    void Feed(int k)
    {
        // The fill changes with the frame number and wraps at 256: frame 300 fills the colour
        // image with 44, and frame 37 fills the fiber image with 3 (259 - 256).
        std::vector<uint8_t> colour(64 * 48 * 4, uint8_t(k));
        std::vector<uint8_t> fiber(32 * 32 * 2, uint8_t(k * 7));
        for (int v : {kBehaviourView, kFiberView}) {
            QVX_Source* s = GetSource(v);
            // The lock lasts for one pass of the loop, so the two processors' locks are not held
            // together here. The event is set while the slot is still locked, after the frame is
            // complete.
            QVX_ProcessorLock lock(*s->GetProcessor());
            if (v == kBehaviourView)
                s->GetFrameSlot().Store(colour.data(), 64, 48, 4, 64 * 4, 1000 + 33333LL * k, uint32_t(k));
            else
                s->GetFrameSlot().Store(fiber.data(), 32, 32, 2, 32 * 2, 1000 + 33333LL * k, uint32_t(k),
                                        (k & 1) ? (1u << 28) : 0u);
            SetEvent(s->GetFrameReadyEvent());
        }
    }

    void EditBehaviour(int round)
    {
        QVX_SourceProcessor& p = *behaviour_;
        p.AddStaticZone();
        // The new element is taken to be the last one. Count minus one stays right between the two
        // calls because this thread alone adds and deletes; the same holds for the events,
        // sequences and combinations below.
        const int zone = p.GetZoneCount() - 1;
        p.AddZoneCircle(zone, float(10 + round % 40), 20, 8, 8, 0, QVX_OpUnion);
        p.RebuildScene();

        p.AddEvent();
        const int event = p.GetEventCount() - 1;
        p.SetEventTarget(event, round % 3 == 0 ? QVX_EventSpeed : QVX_EventZone);
        p.SetEventZone(event, zone);
        p.SetEventThreshold(event, 5.0);
        p.SetEventTimeThreshold(event, round % 3);
        p.SetEventCondition(event, round % 2 == 0 ? QVX_CondPresentIn : QVX_CondAtLeast);

        p.AddZoneSequence();
        const int sequence = p.GetSequenceCount() - 1;
        p.AddSequenceZone(sequence);
        p.SetSequenceZone(sequence, 0, zone);
        p.AddEvent();
        const int seqEvent = p.GetEventCount() - 1;
        p.SetEventTarget(seqEvent, QVX_EventZoneSequence);
        // For a sequence event the zone field holds a sequence index, which is why the final check
        // compares it with the sequence count.
        p.SetEventZone(seqEvent, sequence);

        p.AddEventCombination();
        const int comb = p.GetCombinationCount() - 1;
        // Each combination after the first also refers to the one before it, so deleting
        // combination 0 later hits an element that others depend on.
        p.SetCombinationOperand(comb, 0, QVX_EventRefSource, kBehaviourView, event);
        if (comb > 0)
            p.SetCombinationOperand(comb, 1, QVX_EventRefSourceComb, kBehaviourView, comb - 1);
        else
            p.SetCombinationOperand(comb, 1, QVX_EventRefSource, kBehaviourView, seqEvent);
        p.SetCombinationOperation(comb, round % 4);

        p.AddAnalysisEvent();
        const int analysis = p.GetAnalysisEventCount() - 1;
        p.SetAnalysisEventTarget(analysis, round % 2);
        p.SetAnalysisEventZone(analysis, round % 2 == 0 ? zone : sequence);
        p.SetAnalysisEventUseAvCG(analysis, round % 3 != 0);
        p.SetAnalysisEventActiveLed(analysis, 0);

        if (round % 4 == 0) {
            QVX_EventComb* global = AddGlobalEventComb();
            (void)global;
        } else if (round % 4 == 2) {
            QVX_GlobalEventLists& lists = GlobalEventLists();
            // The count is read under the lists' lock, which is released before the delete. The
            // answer still holds then, since global combinations are added and deleted from this
            // thread only.
            std::unique_lock<std::recursive_mutex> g(lists.GetLock());
            const bool any = lists.GetGlobalCombCount() > 0;
            g.unlock();
            if (any)
                DeleteGlobalEventComb(0);
        }

        // Reads the panes and the status bar make.
        (void)p.GetEventName(0);
        (void)p.GetFramesProcessed();
        (void)p.IsRecording();
        (void)p.GetRecordedTime();
        (void)p.GetAnalysisEvent(0);

        // With one zone added per round, the seventh is the first to pass the limit, and from then
        // on each round removes one again. Deleting at index 0 is the hard case: all later
        // elements move down, so the references to them must follow.
        if (p.GetZoneCount() > 6) {
            p.DeleteEvent(0);
            p.DeleteCombination(0);
            p.DeleteSequenceAnalysisEvent(0);
            p.DeleteZoneSequence(0);
            p.RemoveZoneAnalysisEvent(0);
            p.DeleteZone(0);
            p.ResetAllEventStates(true);
        }
        // Rounds 24, 49, 74 and so on empty the lists altogether. The zones stay, so the next
        // round builds on existing ones.
        if (round % 25 == 24) {
            p.DeleteAllCombinations();
            p.DeleteAllEvents();
            p.DeleteAllSequences();
            p.ResetAnalysisEvents();
        }
    }

    void EditFiber(int round)
    {
        QVX_SourceProcessor& p = *fiber_;
        // Alternates between fibers 0 and 1 with windows of 0.5, 0.75 and 1.0, so a window can
        // change while frames are being averaged.
        p.SetFiberAveragingWindow(round % 2, 0.5 + 0.25 * (round % 3));
        p.AddEvent();
        const int event = p.GetEventCount() - 1;
        p.SetEventTarget(event, QVX_EventPhotometry);
        p.SetEventZone(event, round % 2);
        p.SetEventRawPhotoThreshold(event, 100.0 * (round % 5));
        // The fifth event pushes out the oldest, so deletes run alongside the photometry frames.
        if (p.GetEventCount() > 4)
            p.DeleteEvent(0);
        if (round % 10 == 9)
            p.ResetPhotometryFiber(0);
    }

    // Start, pause, resume and stop in turn; every start records into new names.
    void DriveRecording(int round)
    {
        QVX_SourceProcessor& p = *behaviour_;
        // Each step lasts five rounds: 0 to 4 start, 5 to 9 pause, 10 to 14 resume, 15 to 19 stop,
        // and round 20 starts again. Commands are therefore also repeated when they have already
        // taken effect.
        switch ((round / 5) % 4) {
        case 0:
            // A start needs the previous recording to be over and its pending stop finished,
            // because the file names are freed and replaced next. If either is not so, the round
            // is skipped and the next one tries again.
            if (!p.IsRecordStarted() && recorder_->WaitForPendingStop()) {
                const std::string base = (dir_ / ("rec" + std::to_string(round))).string();
                recorder_->FreeFileNames();
                recorder_->SetFileNamesWithData((base + ".AVI").c_str(), "r.AVI", (base + ".dat").c_str(), "d",
                                                (base + ".DVT").c_str(), "r.DVT", nullptr, nullptr, 0);
                recorder_->SetFilesOpen(false);
                p.BuildFrameHeader();
                p.StartRecordingNow();
            }
            break;
        case 1:
            p.PauseRecording();
            break;
        case 2:
            p.ResumeRecording();
            break;
        default:
            p.StopRecordingNow();
            break;
        }
    }

    int savedWorkers_ = 1;
    NoWords words_;
    NoLines lines_;
    norv::test::ScopedUserFolders folders_;
    norv::test::TempDir dir_;
    RoomyVolume volume_;
    std::shared_ptr<CVideoRecorder> recorder_;
    CountingTrackers behaviourTrackers_;
    CountingTrackers fiberTrackers_;
    QVX_SourceProcessor* behaviour_ = nullptr;
    QVX_SourceProcessor* fiber_ = nullptr;
    // Declared last and so destroyed first, before the trackers, recorder and folders that the
    // frame threads' work relies on.
    QVX_CameraFrameThread cameras_[2] = {QVX_CameraFrameThread(kBehaviourView), QVX_CameraFrameThread(kFiberView)};
};

TEST_F(ConcurrentEditsTest, frames_stream_on_two_sources_while_the_ui_thread_edits_and_records)
{
    // Both starts are asserted before the feeder exists. A return while a std::thread is still
    // joinable would end the program, so no assertion that returns stands between its creation and
    // the join.
    ASSERT_TRUE(cameras_[0].Start());
    ASSERT_TRUE(cameras_[1].Start());

    std::atomic<bool> fed{false};
    std::atomic<bool> lost{false};
    std::thread feed([&] {
        for (int k = 1; k <= kFrames; ++k) {
            Feed(k);
            // One frame at a time on each view, so every frame is processed while edits go on.
            if (!behaviourTrackers_.WaitFor(k) || !fiberTrackers_.WaitFor(k)) {
                lost = true;
                break;
            }
        }
        // Also reached after a timeout, otherwise the editing loop below would never end. The
        // failure itself is carried by lost, which is read after the join.
        fed = true;
    });

    int round = 0;
    while (!fed.load()) {
        EditBehaviour(round);
        EditFiber(round);
        DriveRecording(round);
        ++round;
    }
    feed.join();
    cameras_[0].Stop();
    cameras_[1].Stop();
    // The editing loop can end in any recording step, so whatever is still under way is dropped
    // once no frame thread runs.
    behaviour_->DiscardRecording();

    ASSERT_FALSE(lost.load()) << "a frame was not processed in time";
    EXPECT_EQ(behaviourTrackers_.Frames(), kFrames);
    EXPECT_EQ(fiberTrackers_.Frames(), kFrames);
    EXPECT_EQ(behaviour_->GetFramesProcessed(), kFrames);
    EXPECT_EQ(fiber_->GetFramesProcessed(), kFrames);
    // Shows that at least one round of edits ran beside the stream; without one the frame counts
    // would prove nothing about concurrency.
    EXPECT_GT(round, 0);

    // What the edits left is consistent: every reference points at an element that exists.
    QVX_SourceProcessor& p = *behaviour_;
    QVX_ProcessorLock lock(p);
    for (int i = 0; i < p.GetEventCount(); ++i) {
        const int target = p.GetEventTarget(i);
        const int zone = p.GetEventZone(i);
        if (target == QVX_EventZone) {
            EXPECT_LT(zone, p.GetZoneCount()) << i;
        } else if (target == QVX_EventZoneSequence) {
            EXPECT_LT(zone, p.GetSequenceCount()) << i;
        }
    }
    for (int i = 0; i < p.GetAnalysisEventCount(); ++i) {
        const QVX_TrackEventAnal* a = p.GetAnalysisEvent(i);
        EXPECT_LT(a->zone, a->target == QVX_EventZone ? p.GetZoneCount() : p.GetSequenceCount()) << i;
    }
    for (int i = 0; i < p.GetCombinationCount(); ++i) {
        for (const QVX_EventOperand& op : p.GetCombination(i)->operands) {
            // Only operands that name an event are compared with the event count. A combination
            // operand holds an index into another list.
            if (op.kind == QVX_EventRefSource) {
                EXPECT_LT(op.index, p.GetEventCount()) << i;
            }
        }
    }
}

} // namespace
