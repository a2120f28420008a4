// What the photometry graphs read of a fiber view's processor: the graph notices of the frame
// path and of a re-initialised photometry function, the stored values of a session's photometry
// data file, (F - F0)/F0 readiness and the range resets; and the refusal of a combination
// operand that would close a loop across sources.
#include "pipeline_fakes.h"

#include "platform/win/window.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/trackerworkers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace pipeline_test;

namespace {

constexpr int kFiberView = 1;
constexpr int kSize = 32;
constexpr UINT kSentinel = WM_USER + 200;

// A window of the test thread that records the kinds of the graph notices it gets.
class GraphNoticeWindow {
public:
    GraphNoticeWindow()
    {
        hwnd = win::RegisterWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == kNoticePhotometryGraph) {
                kinds.push_back(static_cast<int>(w));
                views.push_back(QVX_SourceProcessor::GraphNoticeView(l));
            }
            return 0;
        });
    }
    ~GraphNoticeWindow() { DestroyWindow(hwnd); }
    // Everything posted so far by this thread is in the queue: dispatch it all.
    std::vector<int> Drain()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::vector<int> out;
        out.swap(kinds);
        return out;
    }

    HWND hwnd = nullptr;
    std::vector<int> kinds;
    std::vector<int> views;
};

class PhotoGraphTest : public SourceStateTest {
protected:
    void SetUp() override
    {
        SourceStateTest::SetUp();
        MainExperimentList().Clear();
        SetSourceEdition(Edition("BCL"));
        m_pixels.assign(std::size_t(kSize * kSize * 2), 0);
    }
    void TearDown() override
    {
        MainExperimentList().Clear();
        SourceStateTest::TearDown();
    }

    // A fiber view with one zone; with an outline circle when `outlined`.
    QVX_SourceProcessor* MakeFiberView(bool outlined = true, int sourceType = kSourceTypeCamera)
    {
        QVX_Source* s = CreateSource(kFiberView);
        QVX_SourceProcessor* p = s->CreateProcessor(m_window.hwnd, nullptr, kSize, kSize, kFiberView);
        s->SetSourceType(sourceType);
        p->AddStaticZone();
        if (outlined)
            p->AddZoneCircle(0, 16, 16, 6, 6, 0, QVX_OpUnion);
        p->InitPhotometryFunction();
        return p;
    }
    void RunFrames(QVX_SourceProcessor& p, int n)
    {
        for (int i = 0; i < n; ++i) {
            QVX_FrameData f;
            f.data = m_pixels.data();
            f.width = f.height = kSize;
            f.bytesPerPixel = 2;
            f.stride = kSize * 2;
            ASSERT_TRUE(p.ProcessFrame(f));
        }
    }
    static void MakeCurrentExperiment(bool photometryV2)
    {
        QVX_ExperimentList& list = MainExperimentList();
        auto e = std::make_unique<QVX_Experiment>();
        if (photometryV2) {
            e->m_programVersion = {2, 0, 0, 0};
            e->m_photometryKind = 1;
        }
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
    }

    GraphNoticeWindow m_window;
    std::vector<std::uint8_t> m_pixels;
};

TEST_F(PhotoGraphTest, live_frames_are_drawn_at_the_display_rate_after_a_restart)
{
    // 100 frames per second: every 4th frame (40 ms) is drawn; 30 and 15 draw every frame.
    EXPECT_EQ(QVX_SourceProcessor::GraphDrawInterval(100), 4);
    EXPECT_EQ(QVX_SourceProcessor::GraphDrawInterval(30), 1);
    EXPECT_EQ(QVX_SourceProcessor::GraphDrawInterval(15), 1);
    EXPECT_EQ(QVX_SourceProcessor::GraphDrawInterval(0), 1);

    QVX_SourceProcessor* p = MakeFiberView();
    EXPECT_EQ(m_window.Drain(), (std::vector<int>{3}));  // the fresh photometry function
    ASSERT_TRUE(p->SetFrameRate(100));
    RunFrames(*p, 9);
    EXPECT_EQ(m_window.Drain(), (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(m_window.views.back(), kFiberView);

    ASSERT_TRUE(p->SetFrameRate(30));
    RunFrames(*p, 3);
    EXPECT_EQ(m_window.Drain(), (std::vector<int>{1, 1, 1}));

    p->ResetPhotometryFunction();
    EXPECT_EQ(m_window.Drain(), (std::vector<int>{3}));
}

TEST_F(PhotoGraphTest, a_played_file_showing_stored_values_makes_the_graphs_follow_the_time)
{
    QVX_SourceProcessor* p = MakeFiberView(true, kSourceTypeFile);
    m_window.Drain();
    p->SetShowStoredData(true);
    RunFrames(*p, 2);
    EXPECT_EQ(m_window.Drain(), (std::vector<int>{2, 2}));
    // Measured again: live values, drawn.
    p->SetShowStoredData(false);
    RunFrames(*p, 1);
    EXPECT_EQ(m_window.Drain(), (std::vector<int>{1}));
}

TEST_F(PhotoGraphTest, no_graph_notice_without_fiber_outlines_or_outside_the_wavelength_editions)
{
    QVX_SourceProcessor* p = MakeFiberView(false);
    RunFrames(*p, 3);
    p->ResetPhotometryFunction();
    EXPECT_TRUE(m_window.Drain().empty());

    DestroyAllSources();
    SetSourceEdition(Edition("BCK"));  // trigger-box photometry: no wavelength graphs
    p = MakeFiberView(true);
    RunFrames(*p, 3);
    EXPECT_TRUE(m_window.Drain().empty());
}

TEST_F(PhotoGraphTest, dff_readiness_follows_the_experiment_and_the_fiber_stages)
{
    QVX_SourceProcessor* p = MakeFiberView();
    p->AddStaticZone();  // zone 1 without a shape: not a fiber the test needs
    p->InitPhotometryFunction();
    EXPECT_FALSE(p->IsDffReady(0));  // no current experiment
    EXPECT_FALSE(p->IsDffReadyForAll());

    MakeCurrentExperiment(false);
    EXPECT_FALSE(p->IsDffReady(0));
    QVX_PhotoFiberChain* chain = p->GetFiber(0);
    ASSERT_NE(chain, nullptr);
    chain->averaging.ready = chain->f0.ready = 1;
    EXPECT_FALSE(p->IsDffReady(0));  // the weighting stage is not ready yet
    chain->ratio.ready = 1;
    EXPECT_TRUE(p->IsDffReady(0));
    EXPECT_FALSE(p->IsDffReady(1));
    EXPECT_FALSE(p->IsDffReady(2));  // no such fiber
    EXPECT_TRUE(p->IsDffReadyForAll());
    ASSERT_TRUE(p->RemoveFiber(1));  // fewer records than zones
    EXPECT_FALSE(p->IsDffReadyForAll());

    // A version-2 photometry experiment needs the record only.
    MainExperimentList().Clear();
    MakeCurrentExperiment(true);
    chain->ResetStages();
    EXPECT_TRUE(p->IsDffReady(0));
    EXPECT_FALSE(p->IsDffReady(1));
}

// Two records of one fiber, version 5, hand-built from the layout: header, zone count, one zeroed
// 88-byte zone record, then frame, time stamp, F and LED value of each record.
std::vector<std::uint8_t> GoldenPhotometryFile()
{
    std::vector<std::uint8_t> b = {0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    b.resize(b.size() + 88, 0);
    const std::uint8_t records[] = {
        0x00, 0x00, 0x00, 0x00,                          // frame 0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // 0.5 s
        0x00, 0x00, 0x7A, 0x44,                          // F 1000
        0x00, 0x00, 0x80, 0x3F,                          // LED on
        0x01, 0x00, 0x00, 0x00,                          // frame 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x3F,  // 1.25 s
        0x00, 0x00, 0x20, 0x40,                          // F 2.5
        0x00, 0x00, 0x00, 0x00,                          // LED off
    };
    b.insert(b.end(), std::begin(records), std::end(records));
    return b;
}

std::string WriteFile(const norv::test::TempDir& dir, const char* name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = (dir.path() / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST_F(PhotoGraphTest, stored_frames_load_from_the_photometry_data_file)
{
    norv::test::TempDir dir;
    QVX_SourceProcessor* p = MakeFiberView();
    const std::string path = WriteFile(dir, "Session1_465nm.ktpt", GoldenPhotometryFile());
    ASSERT_TRUE(p->OpenPhotometryDataFile(path));
    EXPECT_EQ(p->GetStoredFrameCount(), 2);
    EXPECT_DOUBLE_EQ(p->GetLastStoredFrameTime(), 1.25);

    EXPECT_EQ(p->LoadStoredPhotometryFrame(1), 0.0);  // no current experiment
    MakeCurrentExperiment(false);
    QVX_PhotoFiberChain* chain = p->GetFiber(0);
    chain->averaging.ready = chain->f0.ready = chain->ratio.ready = 1;
    {
        QVX_ProcessorLock lock(*p);
        EXPECT_DOUBLE_EQ(p->LoadStoredPhotometryFrame(1), 1.25);
    }
    EXPECT_EQ(chain->F, 2.5f);
    EXPECT_FALSE(chain->IsReady());  // the file keeps F alone
    EXPECT_DOUBLE_EQ(p->LoadStoredPhotometryFrame(0), 0.5);
    EXPECT_EQ(chain->F, 1000.0f);
    for (int bad : {2, -1, 1 << 30}) {
        EXPECT_EQ(p->LoadStoredPhotometryFrame(bad), 0.0) << bad;
        EXPECT_EQ(chain->F, 1000.0f) << bad;
    }

    p->ClosePhotometryDataFile();
    EXPECT_FALSE(p->IsPhotometryDataFileOpen());
    EXPECT_EQ(p->GetStoredFrameCount(), 0);
    EXPECT_EQ(p->GetLastStoredFrameTime(), 0.0);
    EXPECT_EQ(p->LoadStoredPhotometryFrame(0), 0.0);
}

// The same two frames with the computed-values flag (header byte 1): each record adds F0 and
// (F - F0)/F0 after the LED value; frame 0 was recorded before the stages were ready (NaN).
std::vector<std::uint8_t> GoldenComputedPhotometryFile()
{
    std::vector<std::uint8_t> b = {0x05, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    b.resize(b.size() + 88, 0);
    const std::uint8_t records[] = {
        0x00, 0x00, 0x00, 0x00,                          // frame 0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // 0.5 s
        0x00, 0x00, 0x7A, 0x44,                          // F 1000
        0x00, 0x00, 0x80, 0x3F,                          // LED on
        0x00, 0x00, 0xC0, 0x7F,                          // F0 not ready (NaN)
        0x00, 0x00, 0xC0, 0x7F,                          // (F - F0)/F0 not ready (NaN)
        0x01, 0x00, 0x00, 0x00,                          // frame 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x3F,  // 1.25 s
        0x00, 0x00, 0x96, 0x44,                          // F 1200
        0x00, 0x00, 0x00, 0x00,                          // LED off
        0x00, 0x00, 0x7A, 0x44,                          // F0 1000
        0x00, 0x00, 0x80, 0x3E,                          // (F - F0)/F0 0.25
    };
    b.insert(b.end(), std::begin(records), std::end(records));
    return b;
}

TEST_F(PhotoGraphTest, stored_F0_and_dff_come_back_with_their_ready_flags)
{
    norv::test::TempDir dir;
    QVX_SourceProcessor* p = MakeFiberView();
    ASSERT_TRUE(p->OpenPhotometryDataFile(WriteFile(dir, "Session1_465nm.ktpt", GoldenComputedPhotometryFile())));
    EXPECT_EQ(p->GetStoredFrameCount(), 2);
    EXPECT_DOUBLE_EQ(p->GetLastStoredFrameTime(), 1.25);
    MakeCurrentExperiment(false);
    QVX_PhotoFiberChain* chain = p->GetFiber(0);
    ASSERT_NE(chain, nullptr);

    EXPECT_DOUBLE_EQ(p->LoadStoredPhotometryFrame(1), 1.25);
    EXPECT_EQ(chain->F, 1200.0f);
    EXPECT_TRUE(chain->IsReady());
    EXPECT_EQ(chain->GetF0(), 1000.0);
    EXPECT_EQ(chain->GetDff(), 0.25);
    EXPECT_TRUE(p->IsDffReady(0));

    // A frame stored before the stages were ready: F alone, nothing ready, nothing shown.
    EXPECT_DOUBLE_EQ(p->LoadStoredPhotometryFrame(0), 0.5);
    EXPECT_EQ(chain->F, 1000.0f);
    EXPECT_FALSE(chain->averaging.IsReady() || chain->f0.IsReady() || chain->ratio.IsReady());
    EXPECT_EQ(chain->GetDff(), 0.0);
    EXPECT_FALSE(p->IsDffReady(0));

}

TEST_F(PhotoGraphTest, damaged_photometry_data_files_are_refused)
{
    norv::test::TempDir dir;
    QVX_SourceProcessor* p = MakeFiberView();
    std::vector<std::uint8_t> truncated = GoldenPhotometryFile();
    truncated.pop_back();  // the records no longer fit behind the zone block
    std::vector<std::uint8_t> badVersion = GoldenPhotometryFile();
    badVersion[0] = 3;
    std::vector<std::uint8_t> tooMany = GoldenPhotometryFile();
    tooMany[4] = 0xFF;  // 255 records claimed
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"truncated", truncated}, {"version", badVersion}, {"count", tooMany}, {"empty", {}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(p->OpenPhotometryDataFile(WriteFile(dir, "good.ktpt", GoldenPhotometryFile())));
        EXPECT_FALSE(p->OpenPhotometryDataFile(WriteFile(dir, c.name, c.bytes))) << c.name;
        EXPECT_FALSE(p->IsPhotometryDataFileOpen()) << c.name;
        EXPECT_EQ(p->GetStoredFrameCount(), 0) << c.name;
    }
    EXPECT_FALSE(p->OpenPhotometryDataFile((dir.path() / "missing.ktpt").string()));

    // Version 4: a 24-byte block after the header, the fiber count taken from the arena.
    std::vector<std::uint8_t> v4 = {0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    v4.resize(32, 0);
    const std::vector<std::uint8_t> record = GoldenPhotometryFile();
    v4.insert(v4.end(), record.end() - 20, record.end());
    ASSERT_TRUE(p->OpenPhotometryDataFile(WriteFile(dir, "v4.ktpt", v4)));
    EXPECT_EQ(p->GetStoredFrameCount(), 1);
    EXPECT_DOUBLE_EQ(p->GetLastStoredFrameTime(), 1.25);
}

TEST_F(PhotoGraphTest, range_resets_reach_the_photometry_function)
{
    QVX_SourceProcessor* p = MakeFiberView();
    QVX_ProcessorTrackers trackers;
    p->SetTrackerHooks(&trackers);
    QVX_TrackingFunctionPhoto& f = trackers.photometry;
    f.SetArena(p->GetArena(), 30);
    const auto spoil = [&] {
        f.rawMin = 5.0f;
        f.rawMax = 9.0f;
        f.computedMin = -0.5f;
        f.computedMax = 0.5f;
    };
    spoil();
    p->ResetPhotometryRange();
    EXPECT_EQ(f.computedMin, 10000.0f);
    EXPECT_EQ(f.computedMax, -10000.0f);
    EXPECT_EQ(f.rawMin, 5.0f);  // the raw range stays
    spoil();
    p->ResetPhotometryOffsetGain();
    EXPECT_EQ(f.rawMin, 0.0f);
    EXPECT_EQ(f.rawMax, 1.0f);
    EXPECT_EQ(f.computedMin, -0.5f);

    // A stored frame goes into the chain the photometry step measures into as well.
    norv::test::TempDir dir;
    MakeCurrentExperiment(false);
    ASSERT_TRUE(p->OpenPhotometryDataFile(WriteFile(dir, "s.ktpt", GoldenPhotometryFile())));
    EXPECT_DOUBLE_EQ(p->LoadStoredPhotometryFrame(1), 1.25);
    EXPECT_EQ(p->GetFiberSignal(0), 2.5f);
    ASSERT_NE(f.GetFiber(0), nullptr);
    f.GetFiber(0)->ratio.ready = 1;
    spoil();
    p->ResetPhotometryFunction();
    EXPECT_EQ(f.rawMax, 1.0f);
    EXPECT_EQ(f.computedMin, 10000.0f);
    EXPECT_FALSE(f.GetFiber(0)->ratio.IsReady());
    p->SetTrackerHooks(nullptr);
}

// Combination a of source i names combination b of source j; the one that would lead back to
// where the chain started is refused and the operand keeps what it held.
TEST_F(PhotoGraphTest, combination_operand_closing_a_cycle_across_sources_is_refused)
{
    SetSourceEdition(Edition("BC"));
    QVX_SourceProcessor* p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = CreateSource(i)->CreateProcessor(nullptr, nullptr, 64, 48, i);
        ASSERT_NE(p[i]->AddEventCombination(), nullptr);
    }
    // Two sources: 0 -> 1 is fine, then 1 -> 0 would close the loop.
    ASSERT_TRUE(p[0]->SetCombinationOperand(0, 0, QVX_EventRefSourceComb, 1, 0));
    EXPECT_FALSE(p[1]->SetCombinationOperand(0, 1, QVX_EventRefSourceComb, 0, 0));
    EXPECT_EQ(p[1]->GetCombination(0)->operands[1].kind, QVX_EventRefNone);
    EXPECT_EQ(p[1]->GetCombination(0)->operands[1].event, nullptr);

    // Three sources: 1 -> 2 is fine, 2 -> 0 closes 0 -> 1 -> 2 -> 0.
    ASSERT_TRUE(p[1]->SetCombinationOperand(0, 0, QVX_EventRefSourceComb, 2, 0));
    EXPECT_FALSE(p[2]->SetCombinationOperand(0, 0, QVX_EventRefSourceComb, 0, 0));
    // A source naming its own combination through its view number is the same loop.
    EXPECT_FALSE(p[2]->SetCombinationOperand(0, 0, QVX_EventRefSourceComb, 2, 0));
    // Another combination of source 0 that nothing leads back from may name the chain.
    ASSERT_NE(p[0]->AddEventCombination(), nullptr);
    EXPECT_TRUE(p[0]->SetCombinationOperand(1, 0, QVX_EventRefSourceComb, 2, 0));
    // Breaking the first link lets the former closing reference through.
    ASSERT_TRUE(p[0]->SetCombinationOperand(0, 0, QVX_EventRefNone, -1, -1));
    EXPECT_TRUE(p[2]->SetCombinationOperand(0, 0, QVX_EventRefSourceComb, 0, 0));
}

} // namespace

// A played file frame of a fiber view that shows its stored values takes them from the session's
// data file by its frame index: record i for frame i, whatever the picture holds; with the flag
// clear the frame step reads nothing stored.
TEST_F(PhotoGraphTest, a_played_frame_shown_as_stored_takes_the_values_of_its_own_record)
{
    norv::test::TempDir dir;
    QVX_SourceProcessor* p = MakeFiberView(true, kSourceTypeFile);
    ASSERT_TRUE(p->OpenPhotometryDataFile(WriteFile(dir, "Session1_465nm.ktpt", GoldenComputedPhotometryFile())));
    MakeCurrentExperiment(false);
    QVX_PhotoFiberChain* chain = p->GetFiber(0);
    ASSERT_NE(chain, nullptr);
    auto play = [&](std::uint32_t index) {
        QVX_FrameData f;
        f.data = m_pixels.data();
        f.width = f.height = kSize;
        f.bytesPerPixel = 2;
        f.stride = kSize * 2;
        f.frameCounter = index;
        ASSERT_TRUE(p->ProcessFrame(f));
    };
    p->SetShowStoredData(true);
    play(1);
    EXPECT_EQ(chain->F, 1200.0f);
    EXPECT_EQ(chain->GetF0(), 1000.0);
    EXPECT_EQ(chain->GetDff(), 0.25);
    play(0);
    EXPECT_EQ(chain->F, 1000.0f);
    EXPECT_FALSE(chain->f0.IsReady());
    p->SetShowStoredData(false);
    play(1);
    EXPECT_EQ(chain->F, 1000.0f) << "measured frames read no stored record";
}
