// A binary settings store is loaded 100 times while frames stream through the camera-frame
// threads of a behaviour source (LED tracking) and a photometry source (fibers): each load blocks
// the sources' frames, clears and rebuilds their scenes and the global lists, and unblocks them.
// Built with ThreadSanitizer (NORV_TSAN) it must report no race; in every build every load must
// give the stored scene back and every frame fed must be taken.
#include "fake_frame_steps.h"
#include "support/temp_dir.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/framethreads.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/settings/loadbinary.h"
#include "vantor3/settings/settingscmds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kBehaviourView = 0;
constexpr int kFiberView = 1;
constexpr int kLoads = 100;

class NoWords : public QVX_EventWordSink {
public:
    void SendEventWord(int, int, int) override {}
};

class NoLines : public QVX_EventOutputLines {
public:
    void SetOutputLevel(int, bool) override {}
};

class StoreLoadWhileStreaming : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        // OpenMP is not built with ThreadSanitizer: the primitives run on one worker, and what
        // is checked is the processors' threads, locks and the loader.
        savedWorkers_ = GetParallelWorkerCount();
        SetParallelWorkerCount(1);
        SetEventWordSink(&words_);
        SetEventOutputLines(&lines_);
        SetSourceEdition(CVantorEdition::BuiltIn());
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        TheVideoConfig().cameraOn[kBehaviourView] = true;
        TheVideoConfig().cameraOn[kFiberView] = true;

        QVX_Source* b = CreateSource(kBehaviourView);
        behaviour_ = b->CreateProcessor(nullptr, nullptr, 64, 48, kBehaviourView);
        b->SetSourceType(kSourceTypeCamera);
        behaviour_->SetTrackingMode(2);
        behaviour_->SetLedActive(0, true);
        behaviour_->SetTrackerHooks(&behaviourTrackers_);
        QVX_Source* f = CreateSource(kFiberView);
        fiber_ = f->CreateProcessor(nullptr, nullptr, 64, 48, kFiberView);
        f->SetSourceType(kSourceTypeCamera);
        f->SetViewType(kViewTypePhotometry);
        fiber_->SetTrackerHooks(&fiberTrackers_);

        // The scene the store keeps: zones, an event and a combination on the behaviour source,
        // two fibers on the photometry source, a global combination.
        {
            QVX_ProcessorLock lock(*behaviour_);
            behaviour_->AddArenaCircle(32, 24, 20, 20, 0, QVX_OpUnion);
            for (int i = 0; i < 2; ++i) {
                behaviour_->AddStaticZone();
                behaviour_->AddZoneCircle(i, 16.0f + 24 * i, 24, 6, 6, 0, QVX_OpUnion);
            }
            behaviour_->RebuildScene();
            behaviour_->AddEvent();
            behaviour_->SetEventTarget(0, QVX_EventZone);
            behaviour_->SetEventZone(0, 1);
            behaviour_->AddEventCombination();
            behaviour_->SetCombinationOperand(0, 0, QVX_EventRefSource, kBehaviourView, 0);
        }
        {
            QVX_ProcessorLock lock(*fiber_);
            for (int i = 0; i < 2; ++i) {
                fiber_->AddStaticZone();
                fiber_->AddZoneCircle(i, 16.0f + 24 * i, 24, 5, 5, 0, QVX_OpUnion);
            }
            fiber_->RebuildScene();
            fiber_->InitPhotometryFunction();
        }
        AddGlobalEventComb();

        SettingsIndex index;
        SettingsCommands commands(index);
        SettingsCommandContext c;
        c.edition = CVantorEdition::BuiltIn();
        c.sourceCount = 2;
        c.overlay.hasExperiment = false;
        store_ = (dir_ / "s.ktst").string();
        std::string error;
        ASSERT_TRUE(commands.WriteBinarySettings(store_, c, &error)) << error;
    }
    void TearDown() override
    {
        cameras_[0].Stop();
        cameras_[1].Stop();
        SetEventWordSink(nullptr);
        SetEventOutputLines(nullptr);
        Clean();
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
        std::vector<uint8_t> colour(64 * 48 * 4, uint8_t(k));
        std::vector<uint8_t> fiber(64 * 48 * 2, uint8_t(k * 7));
        for (int v : {kBehaviourView, kFiberView}) {
            QVX_Source* s = GetSource(v);
            QVX_ProcessorLock lock(*s->GetProcessor());
            if (v == kBehaviourView)
                s->GetFrameSlot().Store(colour.data(), 64, 48, 4, 64 * 4, 1000 + 33333LL * k, uint32_t(k));
            else
                s->GetFrameSlot().Store(fiber.data(), 64, 48, 2, 64 * 2, 1000 + 33333LL * k, uint32_t(k),
                                        (k & 1) ? (1u << 28) : 0u);
            SetEvent(s->GetFrameReadyEvent());
        }
    }
    // Frames a view's thread has taken: processed, or skipped while a load blocked the source.
    static int Taken(QVX_SourceProcessor* p) { return p->GetFramesProcessed() + p->GetFramesSkipped(); }

    int savedWorkers_ = 1;
    NoWords words_;
    NoLines lines_;
    norv::test::ScopedUserFolders folders_;
    norv::test::TempDir dir_;
    // One set of trackers per view: each holds its view's working state.
    QVX_ProcessorTrackers behaviourTrackers_;
    QVX_ProcessorTrackers fiberTrackers_;
    QVX_SourceProcessor* behaviour_ = nullptr;
    QVX_SourceProcessor* fiber_ = nullptr;
    std::string store_;
    QVX_CameraFrameThread cameras_[2] = {QVX_CameraFrameThread(kBehaviourView), QVX_CameraFrameThread(kFiberView)};
};

}  // namespace

TEST_F(StoreLoadWhileStreaming, store_loads_100_times_while_frames_stream_on_two_sources)
{
    ASSERT_TRUE(cameras_[0].Start());
    ASSERT_TRUE(cameras_[1].Start());
    behaviour_->ResetFrameCounters();
    fiber_->ResetFrameCounters();

    std::atomic<bool> done{false};
    std::atomic<bool> lost{false};
    std::atomic<int> fed{0};
    std::thread feed([&] {
        for (int k = 1; !done.load(); ++k) {
            const int before[2] = {Taken(behaviour_), Taken(fiber_)};
            Feed(k);
            // Each frame is taken before the next is stored (the thread may find the slot
            // refilled; the taken counts only have to move on). Bounded: a stuck thread fails.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while ((Taken(behaviour_) == before[0] || Taken(fiber_) == before[1]) && !done.load()) {
                if (std::chrono::steady_clock::now() > deadline) {
                    lost = true;
                    return;
                }
                std::this_thread::yield();
            }
            fed = k;
        }
    });

    SettingsIndex index;
    SettingsBinaryReader reader(index, BinaryReaderOptions{});
    BinarySettingsLoadOptions o = CurrentBinaryLoadOptions(false);
    o.edition = CVantorEdition::BuiltIn();
    o.sourceCount = 2;
    o.configuration = VideoConfiguration::Cameras;
    RecordingPrompts prompts;
    o.prompts = &prompts;
    FakeLoadSteps steps;
    o.steps = &steps;
    std::string current;
    int failures = 0;
    for (int i = 0; i < kLoads; ++i) {
        if (!LoadBinarySettingsFile(reader, store_, o, current))
            ++failures;
        // The UI thread reads what the panes show between loads.
        QVX_ProcessorLock lock(*behaviour_);
        if (behaviour_->GetZoneCount() != 2 || behaviour_->GetEventCount() != 1)
            ++failures;
    }
    // Frames keep flowing after the last load.
    const int last = fed.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fed.load() < last + 5 && !lost.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    done = true;
    feed.join();

    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(lost.load());
    EXPECT_GE(fed.load(), last + 5);
    EXPECT_TRUE(prompts.shown.empty());
    for (int v : {kBehaviourView, kFiberView})
        EXPECT_FALSE(IsSourceLoading(v)) << v;
    EXPECT_EQ(fiber_->GetFiberCount(), 2);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
}
