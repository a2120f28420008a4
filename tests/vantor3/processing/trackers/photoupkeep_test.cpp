// Upkeep of a fiber view's photometry function through its source processor: the reset back to
// the default windows with chains rebuilt from the arena, the arena taken after fibers load
// (constants kept, the working rate applied), one zone taken after an edit, the signal range
// started over by the window setters, and the raw and baseline ready queries.
#include <gtest/gtest.h>

#include "vantor3/core/edition.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/photometryfunction.h"
#include "vantor3/processing/photostages.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"

namespace {

class PhotoUpkeepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.SetTrackerHooks(&trackers);
        trackers.AttachTo(p);
        p.SetViewType(kViewTypePhotometry);
        ASSERT_TRUE(p.SetFrameRate(20));
    }
    void TearDown() override { p.SetTrackerHooks(nullptr); }

    static CVantorEdition ThreeWavelength() { return CVantorEdition::Parse("BCL").value_or(CVantorEdition()); }
    void AddFibers(int n)
    {
        for (int i = 0; i < n; ++i) {
            const int z = p.GetZoneCount();
            p.AddStaticZone();
            p.AddZoneCircle(z, 100.0f + 120.0f * i, 200.0f, 40.0f, 40.0f, 0.0f, QVX_OpUnion);
        }
        p.RebuildScene();
        p.InitPhotometryFunction();
    }
    // A range the function widened while measuring.
    void WidenRange()
    {
        trackers.photometry.computedMin = -0.5f;
        trackers.photometry.computedMax = 0.7f;
    }
    bool RangeIsEmpty() const
    {
        return trackers.photometry.computedMin == QVX_TrackingFunctionPhoto::kComputedRangeMin &&
               trackers.photometry.computedMax == QVX_TrackingFunctionPhoto::kComputedRangeMax;
    }
    // Fills every chain's stages until all of them are ready.
    void FeedUntilReady()
    {
        for (int k = 0; k < 200; ++k)
            for (int i = 0; i < p.GetFiberCount(); ++i)
                p.GetFiber(i)->AddSample(1000.0f + static_cast<float>(k % 7));
    }

    QVX_SourceProcessor p{1, ThreeWavelength()};
    QVX_ProcessorTrackers trackers;
};

TEST_F(PhotoUpkeepTest, reset_puts_the_default_windows_back_and_rebuilds_one_chain_per_zone)
{
    AddFibers(3);
    ASSERT_TRUE(p.SetFiberRatioTimeConstant(0, 1.5));
    ASSERT_TRUE(p.SetFiberAveragingWindow(1, 2.0));
    ASSERT_TRUE(p.SetFiberF0Window(2, 9.0));
    FeedUntilReady();
    WidenRange();
    const QVX_PhotoFiberChain* before = p.GetFiber(0);

    p.ResetPhotometryFunction();
    ASSERT_EQ(p.GetFiberCount(), 3);
    EXPECT_NE(p.GetFiber(0), before) << "the chains are built again";
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(p.GetFiberRatioTimeConstant(i), 0.2f) << i;
        EXPECT_DOUBLE_EQ(p.GetFiberAveragingWindow(i), 0.75f) << i;
        EXPECT_DOUBLE_EQ(p.GetFiberF0Window(i), 3.0f) << i;
        // At the working rate of 20 frames per second: ceil(0.75 × 20) and ceil(3 × 20) samples.
        EXPECT_EQ(p.GetFiber(i)->averaging.GetSize(), 15) << i;
        EXPECT_EQ(p.GetFiber(i)->f0.GetSize(), 60) << i;
        EXPECT_FALSE(p.GetFiber(i)->IsReady()) << i;
    }
    EXPECT_TRUE(RangeIsEmpty());

    // An empty arena leaves the function without fibers.
    p.ResetArena();
    p.ResetPhotometryFunction();
    EXPECT_EQ(p.GetFiberCount(), 0);
}

TEST_F(PhotoUpkeepTest, arena_taken_after_a_load_keeps_the_loaded_windows_at_the_working_rate)
{
    AddFibers(2);
    ASSERT_TRUE(p.SetFiberAveragingWindow(1, 2.0));  // the loaded constant
    FeedUntilReady();
    WidenRange();
    ASSERT_TRUE(p.SetWorkingFrameRate(10));  // a file's rate
    // A third zone came with the load; its chain is made with the defaults.
    p.AddStaticZone();
    p.AddZoneCircle(2, 400.0f, 300.0f, 40.0f, 40.0f, 0.0f, QVX_OpUnion);
    p.RebuildScene();

    p.RefreshPhotometryArena();
    ASSERT_EQ(p.GetFiberCount(), 3);
    EXPECT_DOUBLE_EQ(p.GetFiberAveragingWindow(1), 2.0);
    EXPECT_EQ(p.GetFiber(1)->averaging.GetSize(), 20) << "2 s at 10 frames per second";
    EXPECT_EQ(p.GetFiber(2)->averaging.GetSize(), 8) << "0.75 s at 10 frames per second";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(p.GetFiber(i)->IsReady()) << "measured again from the start: " << i;
    EXPECT_TRUE(RangeIsEmpty());

    // A zone fewer: its chain goes.
    ASSERT_TRUE(p.DeleteZone(2));
    p.RefreshPhotometryArena();
    EXPECT_EQ(p.GetFiberCount(), 2);
}

TEST_F(PhotoUpkeepTest, one_zone_taken_after_an_edit_restarts_its_chain_and_the_range)
{
    AddFibers(2);
    FeedUntilReady();
    WidenRange();
    EXPECT_FALSE(p.SetPhotometryArena(2)) << "no such zone";
    EXPECT_FALSE(RangeIsEmpty());
    ASSERT_TRUE(p.SetPhotometryArena(1));
    EXPECT_FALSE(p.GetFiber(1)->IsReady());
    EXPECT_TRUE(p.GetFiber(0)->IsReady()) << "the other fiber keeps measuring";
    EXPECT_TRUE(RangeIsEmpty());
    // Chains missing for the zones are made.
    p.RemoveAllFibers();
    ASSERT_TRUE(p.SetPhotometryArena(0));
    EXPECT_EQ(p.GetFiberCount(), 2);
}

TEST_F(PhotoUpkeepTest, each_window_setter_starts_the_signal_range_over)
{
    AddFibers(1);
    using Setter = bool (QVX_SourceProcessor::*)(int, double);
    for (Setter set : {&QVX_SourceProcessor::SetFiberRatioTimeConstant, &QVX_SourceProcessor::SetFiberAveragingWindow,
                       &QVX_SourceProcessor::SetFiberF0Window}) {
        WidenRange();
        EXPECT_FALSE((p.*set)(0, -1.0));
        EXPECT_FALSE(RangeIsEmpty()) << "a refused value changes nothing";
        EXPECT_TRUE((p.*set)(0, 1.25));
        EXPECT_TRUE(RangeIsEmpty());
    }
}

TEST_F(PhotoUpkeepTest, raw_and_baseline_ready_need_every_fiber_of_the_arena)
{
    EXPECT_FALSE(p.IsPhotometryRawReady()) << "no arena";
    AddFibers(2);
    EXPECT_FALSE(p.IsPhotometryRawReady());
    EXPECT_FALSE(p.IsPhotometryF0Ready());
    // The averaging window (15 samples) fills before the baseline's (60).
    for (int k = 0; k < 20; ++k)
        for (int i = 0; i < 2; ++i)
            p.GetFiber(i)->AddSample(500.0f);
    EXPECT_TRUE(p.IsPhotometryRawReady());
    EXPECT_FALSE(p.IsPhotometryF0Ready());
    FeedUntilReady();
    EXPECT_TRUE(p.IsPhotometryF0Ready());
    p.GetFiber(1)->ResetStages();
    EXPECT_FALSE(p.IsPhotometryRawReady()) << "one fiber not ready";
    // The function's queries on a chain count that differs from the zones.
    FeedUntilReady();
    ASSERT_TRUE(p.RemoveFiber(1));
    EXPECT_FALSE(trackers.photometry.IsRawReady(p.GetArena()));
    EXPECT_FALSE(trackers.photometry.IsF0Ready(p.GetArena()));
    EXPECT_FALSE(trackers.photometry.IsRawReady(nullptr));
}

} // namespace
