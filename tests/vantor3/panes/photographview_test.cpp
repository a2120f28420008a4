// The graph view and pane fed from a photometry processor: frames of a synthetic fiber camera
// run through the processor, its graph notices reach a stand-in of the main frame's handler, and
// the view's plot takes the measured fiber values.
#include "support/fake_photographhost.h"
#include "plot_fixture.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/settings/settingsrecordbuilder.h"

#include <QAction>
#include <QCheckBox>
#include <QToolBar>
#include <QMainWindow>
#include <QWidget>

#include <gtest/gtest.h>
#include <algorithm>
#include <numeric>
#include <deque>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using namespace plot_test;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFiberView = 1;  // the 465 nm view: graphs 1040 (raw) and 1041 (computed)

// The main frame's side of the graph notices: WM_USER+23 to FeedPhotometryGraphs.
class NoticeWindow : public ui::CWnd {
public:
    NoticeWindow() { CreateWnd(new QWidget); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == kNoticePhotometryGraph) {
            ++notices;
            FeedPhotometryGraphs(static_cast<int>(wParam), QVX_SourceProcessor::GraphNoticeView(lParam));
            return 0;
        }
        return CWnd::OnMessage(msg, wParam, lParam);
    }
    int notices = 0;
};

// The recording clock: one frame period per frame.
class ClockHost : public FakePhotoGraphHost {
public:
    double GetElapsedSeconds(QVX_SourceProcessor&) override { return seconds; }
    bool GetDigitalInputState(int line) override { return line == 2 && inputOn; }
    double seconds = 0.0;
    bool inputOn = false;
};

class GraphViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        SetSourceEdition(CVantorEdition::BuiltIn());  // three wavelengths
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        TheVideoConfig().cameraOn[0] = TheVideoConfig().cameraOn[kFiberView] = true;
        QVX_ExperimentList& list = MainExperimentList();
        list.m_experiments.push_back(std::make_unique<QVX_Experiment>());
        list.SetCurrentExperimentIndex(0);
        list.SetCurrentOverlayIndex(0);
        SetPhotoGraphHost(&host_);

        CreateSource(0)->CreateProcessor(notices_.GetSafeHwnd(), nullptr, kWidth, kHeight, 0);
        QVX_Source* s = CreateSource(kFiberView);
        processor_ = s->CreateProcessor(notices_.GetSafeHwnd(), nullptr, kWidth, kHeight, kFiberView);
        s->SetSourceType(kSourceTypeCamera);
        s->graphViews = {1040, 1041};
        ASSERT_TRUE(processor_->IsMultiWavelengthFiberView());
        processor_->SetTrackerHooks(&trackers_);
        // Two fibers: a red one on the left, a green one (hidden) on the right.
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(processor_->AddStaticZone(), nullptr);
        ASSERT_NE(processor_->AddZoneCircle(0, 16, 24, 6, 6, 0, 3), nullptr);
        ASSERT_NE(processor_->AddZoneCircle(1, 48, 24, 6, 6, 0, 3), nullptr);
        processor_->GetZone(0)->outlineColor = {0, 0, 255, 255};
        processor_->GetZone(1)->outlineColor = {0, 255, 0, 255};
        processor_->GetZone(1)->hidden = 1;
        processor_->RebuildScene();
        processor_->InitPhotometryFunction();
        // Initialising posts a restart notice; the tests count the frames' notices only.
        win::PumpMessages();
        notices_.notices = 0;
        QVX_TrackEvent* e = processor_->AddEvent();
        ASSERT_NE(e, nullptr);
        e->rawThreshold = 1500.0;
        e->thresholdKind = 1;  // a (F - F0)/F0 threshold: hidden on the raw graph
        QVX_InputEvent* input = GlobalEventLists().AddInputEvent();
        input->inputLine = 2;
    }
    void TearDown() override
    {
        panes_.clear();
        frames_.clear();
        Clean();
    }
    static void Clean()
    {
        SetPhotoGraphHost(nullptr);
        DestroyAllSources();
        GlobalEventLists().DeleteAllInputEvents();
        MainExperimentList().Clear();
        TheVideoConfig() = VideoConfigState{};
        SetSourceEdition(CVantorEdition::BuiltIn());
        for (int v = 0; v < kMaxVideoSources; ++v)
            SetSourceLoading(v, false);
    }

    // Opens the pane of a graph as the main frame does: its frame, then the view attached.
    CPhotoGraphPane& OpenPane(int paneId)
    {
        auto frame = std::make_unique<QMainWindow>();
        frame->resize(440, 300);
        auto pane = std::make_unique<CPhotoGraphPane>(paneId);
        QWidget* view = pane->CreateViewFrame(frame.get());
        EXPECT_NE(view, nullptr);
        pane->AttachView(pane->GetClientWnd());
        pane->GetFrameWidget()->resize(440, 300);
        frames_.push_back(std::move(frame));
        panes_.push_back(std::move(pane));
        return *panes_.back();
    }

    // One 16-bit frame: fiber 0 at `left`, fiber 1 at `right`, dark elsewhere.
    static QVX_FrameData MakeFrame(std::vector<std::uint16_t>& pixels, std::uint16_t left, std::uint16_t right)
    {
        pixels.assign(kWidth * kHeight, 10);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if ((x - 16) * (x - 16) + (y - 24) * (y - 24) <= 36)
                    pixels[static_cast<std::size_t>(y * kWidth + x)] = left;
                if ((x - 48) * (x - 48) + (y - 24) * (y - 24) <= 36)
                    pixels[static_cast<std::size_t>(y * kWidth + x)] = right;
            }
        QVX_FrameData f;
        f.data = reinterpret_cast<const std::uint8_t*>(pixels.data());
        f.width = kWidth;
        f.height = kHeight;
        f.bytesPerPixel = 2;
        f.stride = kWidth * 2;
        return f;
    }

    void Feed(std::uint16_t left, std::uint16_t right)
    {
        std::vector<std::uint16_t> pixels;
        const QVX_FrameData f = MakeFrame(pixels, left, right);
        ASSERT_TRUE(processor_->ProcessFrame(f));
        win::PumpMessages();  // the UI thread takes the notice
        host_.seconds += 1.0 / 30.0;
    }

    NoticeWindow notices_;
    ClockHost host_;
    QVX_ProcessorTrackers trackers_;
    QVX_SourceProcessor* processor_ = nullptr;
    std::vector<std::unique_ptr<QMainWindow>> frames_;
    std::vector<std::unique_ptr<CPhotoGraphPane>> panes_;
};

TEST_F(GraphViewTest, panes_by_id_give_mode_source_and_title)
{
    struct Case {
        int paneId, mode, source;
        const char* title;
    };
    for (const Case& c : {Case{1040, 0, 1, "Raw Signal 465nm"}, Case{1041, 1, 1, "(F - F0)/F0 465nm"}, Case{1042, 2, 3, "Raw Signal 410nm"},
                          Case{1043, 3, 3, "(F - F0)/F0 410nm"}, Case{1044, 4, 2, "Raw Signal 560nm"}}) {
        CPhotoGraphPane pane(c.paneId);
        EXPECT_EQ(pane.GetMode(), c.mode);
        EXPECT_EQ(pane.GetSourceIndex(), c.source);
        EXPECT_EQ(pane.GetTitle(), c.title);
    }
    EXPECT_EQ(CPhotoGraphPane(1040).GetDefaultSize(), QSize(440, 300));

    // Two wavelengths: the UV graphs belong to source 2, and there are no Lime graphs.
    SetSourceEdition(*CVantorEdition::Parse("BCM"));
    CPhotoGraphPane uv(1042);
    EXPECT_EQ(uv.GetSourceIndex(), 2);
    EXPECT_EQ(uv.GetTitle(), "Raw Signal 410nm");
    EXPECT_EQ(PhotoGraphSourceOfMode(4), -1);
    CPhotoGraphPane lime(1044);
    EXPECT_EQ(lime.GetMode(), -1);
    EXPECT_EQ(lime.GetTitle(), "");
    // Editions without wavelength graphs: no source and no title.
    SetSourceEdition(*CVantorEdition::Parse("BC"));
    CPhotoGraphPane none(1040);
    EXPECT_EQ(none.GetMode(), -1);
    EXPECT_EQ(none.GetSourceIndex(), -1);
    EXPECT_EQ(none.GetTitle(), "");
}

TEST_F(GraphViewTest, without_a_current_experiment_a_raw_graph_has_no_baselines)
{
    MainExperimentList().Clear();
    TheVideoConfig().configuration = VideoConfiguration::Files;
    OpenPane(1040);
    QVX_PhotoPlot& plot = GetPhotoGraphView(1040)->GetPlot();
    EXPECT_EQ(plot.GetSignalCount(), 2);
    EXPECT_EQ(plot.GetBaselineCount(), 0);
    EXPECT_EQ(plot.GetTitle(), "Raw Signal");
}

TEST_F(GraphViewTest, view_initialises_series_from_the_arena_events_and_input_events)
{
    CPhotoGraphPane& pane = OpenPane(1040);
    CPhotoGraphView* view = GetPhotoGraphView(1040);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, GetPhotoGraphView(0));
    EXPECT_TRUE(IsPhotoGraphPaneOpen(1040));
    EXPECT_FALSE(IsPhotoGraphPaneOpen(1041));
    EXPECT_TRUE(view->IsRawMode());
    EXPECT_EQ(view->GetSourceIndex(), kFiberView);
    QVX_PhotoPlot& plot = view->GetPlot();
    ASSERT_NE(plot.GetSafeHwnd(), nullptr);
    ASSERT_EQ(plot.GetSignalCount(), 2);
    EXPECT_EQ(plot.GetSignal(0)->colour, QVX_PlotRgb(255, 0, 0));
    EXPECT_TRUE(plot.GetSignal(0)->visible);
    EXPECT_FALSE(plot.GetSignal(1)->visible);  // the hidden zone
    ASSERT_EQ(plot.GetBaselineCount(), 2);     // a current experiment that is not version 2
    EXPECT_EQ(plot.GetBaseline(0)->penStyle, PS_DASH);
    ASSERT_EQ(plot.GetThresholdCount(), 1);
    EXPECT_FALSE(plot.IsThresholdVisible(0));  // a computed threshold on the raw graph
    ASSERT_EQ(plot.GetStateCount(), 1);
    ASSERT_NE(pane.GetAutoYCheckBox(), nullptr);
    EXPECT_TRUE(pane.GetAutoYCheckBox()->isChecked());

    CPhotoGraphPane& computed = OpenPane(1041);
    (void)computed;
    CPhotoGraphView* dff = GetPhotoGraphView(1041);
    ASSERT_NE(dff, nullptr);
    EXPECT_TRUE(dff->GetPlot().IsDffPlot());
    EXPECT_EQ(dff->GetPlot().GetBaselineCount(), 0);
    EXPECT_TRUE(dff->GetPlot().IsThresholdVisible(0));

    panes_.clear();  // closing the panes takes the views out of the array
    EXPECT_EQ(GetPhotoGraphView(1040), nullptr);
    EXPECT_FALSE(IsPhotoGraphPaneOpen(1040));
}

TEST_F(GraphViewTest, processed_frames_feed_the_raw_graph_through_the_graph_notice)
{
    OpenPane(1040);
    OpenPane(1041);
    CPhotoGraphView* view = GetPhotoGraphView(1040);
    ASSERT_NE(view, nullptr);
    QVX_PhotoPlot& plot = view->GetPlot();
    for (int k = 0; k < 40; ++k)
        Feed(static_cast<std::uint16_t>(1000 + 10 * k), 3000);
    EXPECT_EQ(notices_.notices, 40);
    // The raw points begin once every fiber's averaging window (23 frames at 30 frames per
    // second) has filled: the processor's raw readiness.
    const int firstRaw = 22;
    const QVX_Series& fiber0 = *plot.GetSignal(0);
    ASSERT_EQ(fiber0.DrawnCount(), 40 - firstRaw);
    for (int k = firstRaw; k < 40; ++k) {
        EXPECT_NEAR(fiber0.Drawn(k - firstRaw).value, 1000 + 10 * k, 0.5) << k;
        EXPECT_NEAR(fiber0.Drawn(k - firstRaw).time, k * 1000.0 / 30.0, 1e-6) << k;
    }
    EXPECT_NEAR(plot.GetSignal(1)->Drawn(40 - firstRaw - 1).value, 3000, 0.5);
    // F0 and (F - F0)/F0 wait for the F0 window (90 frames): no baselines, no computed points.
    EXPECT_EQ(plot.GetBaseline(0)->DrawnCount(), 0);
    EXPECT_EQ(GetPhotoGraphView(1041)->GetPlot().GetSignal(0)->DrawnCount(), 0);
    // Input states: one point per frame, off.
    ASSERT_EQ(plot.GetState(0)->DrawnCount(), 40);
    EXPECT_EQ(plot.GetState(0)->Drawn(39).value, 0.0);
    host_.inputOn = true;
    Feed(1400, 3000);
    EXPECT_EQ(plot.GetState(0)->Drawn(40).value, 1.0);
    // Then both graphs take the computed values: the computed graph's title leaves its
    // waiting text and fiber 0's (F - F0)/F0 follows its rise above the F0 window's lowest mean.
    CPhotoGraphView* dff = GetPhotoGraphView(1041);
    EXPECT_FALSE(dff->GetPlot().IsDffReady());
    for (int k = 0; k < 60; ++k)
        Feed(static_cast<std::uint16_t>(1400 + 10 * k), 3000);
    EXPECT_TRUE(dff->GetPlot().IsDffReady());
    const QVX_Series& dff0 = *dff->GetPlot().GetSignal(0);
    ASSERT_GT(dff0.DrawnCount(), 5);
    EXPECT_GT(dff0.Drawn(dff0.DrawnCount() - 1).value, dff0.Drawn(0).value);
    EXPECT_GT(dff0.Drawn(0).value, 0.0);
    EXPECT_NEAR(dff->GetPlot().GetSignal(1)->Drawn(dff0.DrawnCount() - 1).value, 0.0, 1e-6);

    // The window turns its page once the clock passes 4 s.
    for (int k = 0; k < 100; ++k)
        Feed(1200, 3000);
    EXPECT_EQ(plot.GetXAxis().start, 4000.0);

    // The picture shows the red trace of fiber 0 where the plot maps its newest point.
    const QImage image = plot.RenderImage();
    const QVX_PlotPoint newest = fiber0.Drawn(fiber0.DrawnCount() - 1);
    QVX_PlotPixel at;
    ASSERT_TRUE(plot.MapPoint(fiber0, 0, {newest.value, newest.time - 100.0}, at));
    const QColor c = image.pixelColor(at.x, at.y);
    EXPECT_EQ(c, QColor(255, 0, 0)) << at.x << "," << at.y;
}

// A notice still queued when the view's processor is made again names the view, not the freed
// processor: the frame's handler feeds the graphs from the processor the view has then.
TEST_F(GraphViewTest, a_queued_notice_outlives_the_processor_it_came_from)
{
    OpenPane(1040);
    processor_->InitPhotometryFunction();  // queues a restart notice
    QVX_Source* s = GetSource(kFiberView);
    processor_ = s->CreateProcessor(notices_.GetSafeHwnd(), nullptr, kWidth, kHeight, kFiberView);
    ASSERT_NE(processor_, nullptr);
    win::PumpMessages();
    EXPECT_EQ(notices_.notices, 1);
    ASSERT_NE(GetPhotoGraphView(1040), nullptr);
}

// A photometry event on (F - F0)/F0 over live frames: silent until the F0 window has filled,
// then active from the frame on which the reference computation (moving mean over 23 frames,
// lowest mean over 90, ratios weighted by exp(-age / 30 / 0.2) over 7) reaches the threshold.
TEST_F(GraphViewTest, a_dff_threshold_event_fires_on_the_frames_a_reference_computation_says)
{
    QVX_TrackEvent* e = processor_->GetEvent(0);
    ASSERT_NE(e, nullptr);
    e->zone = 0;
    e->condition = QVX_CondAtLeast;
    e->dffThreshold = 0.05;
    e->timeThreshold = 1;
    std::deque<double> f, means, ratios;
    const auto reference = [&](double sample) {
        f.push_back(sample);
        if (f.size() > 23)
            f.pop_front();
        means.push_back(std::accumulate(f.begin(), f.end(), 0.0) / static_cast<double>(f.size()));
        if (means.size() > 90)
            means.pop_front();
        const double f0 = *std::min_element(means.begin(), means.end());
        ratios.push_back((sample - f0) / f0);
        if (ratios.size() > 7)
            ratios.pop_front();
        double num = 0, den = 0;
        for (std::size_t k = 0; k < ratios.size(); ++k) {
            const double w = std::exp(-static_cast<double>(ratios.size() - 1 - k) / 30.0 / 0.2);
            num += w * ratios[k];
            den += w;
        }
        return std::pair<bool, double>{means.size() == 90, num / den};
    };
    int fired = 0, expectedFired = 0;
    for (int k = 0; k < 160; ++k) {
        // Flat, then a step up at frame 120 and a slow fall back.
        const int level = k < 120 ? 1000 : std::max(1000, 1200 - 8 * (k - 120));
        Feed(static_cast<std::uint16_t>(level), 3000);
        const auto [ready, dff] = reference(level);
        const bool expected = ready && dff >= 0.05;
        EXPECT_EQ(e->active != 0, expected) << "frame " << k << " reference " << dff;
        if (ready) {
            EXPECT_NEAR(e->value, dff, 1e-5) << "frame " << k;
        }
        fired += e->active != 0;
        expectedFired += expected;
    }
    EXPECT_GT(expectedFired, 5);
    EXPECT_EQ(fired, expectedFired);
}

TEST_F(GraphViewTest, notices_are_dropped_without_a_current_experiment_or_open_pane)
{
    Feed(1000, 1000);  // no pane open: nothing to feed, nothing breaks
    OpenPane(1040);
    MainExperimentList().SetCurrentOverlayIndex(-1);
    Feed(1000, 1000);
    EXPECT_EQ(GetPhotoGraphView(1040)->GetPlot().GetSignal(0)->DrawnCount(), 0);
    MainExperimentList().SetCurrentOverlayIndex(0);
    // The raw points begin with the frame that fills the averaging window (23 frames, the two
    // above included: the stages take every frame whether a graph shows it or not).
    for (int k = 0; k < 20; ++k)
        Feed(1000, 1000);
    EXPECT_EQ(GetPhotoGraphView(1040)->GetPlot().GetSignal(0)->DrawnCount(), 0);
    Feed(1000, 1000);
    EXPECT_EQ(GetPhotoGraphView(1040)->GetPlot().GetSignal(0)->DrawnCount(), 1);
}

TEST_F(GraphViewTest, auto_y_check_box_writes_the_setting_of_its_graph_kind_only)
{
    CPhotoGraphPane& raw = OpenPane(1040);
    OpenPane(1041);
    CPhotoGraphView* view = GetPhotoGraphView(1040);
    ASSERT_NE(raw.GetAutoYCheckBox(), nullptr);
    raw.GetAutoYCheckBox()->click();  // off
    EXPECT_EQ(g_VisualizPhotoStruct[kFiberView].rawAutoY, 0);
    EXPECT_EQ(g_VisualizPhotoStruct[kFiberView].computedAutoY, 1);
    EXPECT_FALSE(view->IsAutoYScale());
    EXPECT_TRUE(GetPhotoGraphView(1041)->IsAutoYScale());
    ui::CCmdUI reset(ID_RESET_Y_RANGE);
    view->OnCmdMsg(ID_RESET_Y_RANGE, ui::CmdCode::Update, &reset);
    EXPECT_EQ(reset.enabled, std::optional<bool>(false));  // Reset Y needs Auto Y Scale
    raw.GetAutoYCheckBox()->click();  // on again
    EXPECT_EQ(g_VisualizPhotoStruct[kFiberView].rawAutoY, 1);
    EXPECT_TRUE(view->IsAutoYScale());

    // X-range commands: Decrease X is disabled at the 1000 ms span.
    view->GetPlot().SetTimeWindow(0, 1000, false);
    ui::CCmdUI decrease(ID_DECREASE_X_RANGE);
    view->OnCmdMsg(ID_DECREASE_X_RANGE, ui::CmdCode::Update, &decrease);
    EXPECT_EQ(decrease.enabled, std::optional<bool>(false));
    EXPECT_EQ(decrease.visible, std::optional<bool>(true));
    raw.ExecuteCommand(ID_INCREASE_X_RANGE);  // routed from the pane to its view
    EXPECT_EQ(view->GetPlot().GetXAxis().span, 2000.0);

    // The toolbar's update pass: with video files both X buttons are hidden and do nothing.
    auto buttonVisible = [&](UINT id) {
        for (QAction* a : raw.GetToolbar()->actions())
            if (a->property("norvCommandId").toUInt() == id)
                return a->isVisible();
        ADD_FAILURE() << "no button " << id;
        return false;
    };
    raw.UpdateToolbarState();
    EXPECT_TRUE(buttonVisible(ID_INCREASE_X_RANGE));
    TheVideoConfig().configuration = VideoConfiguration::Files;
    raw.UpdateToolbarState();
    EXPECT_FALSE(buttonVisible(ID_INCREASE_X_RANGE));
    EXPECT_FALSE(buttonVisible(ID_DECREASE_X_RANGE));
    EXPECT_TRUE(buttonVisible(ID_RESET_Y_RANGE));
    raw.ExecuteCommand(ID_INCREASE_X_RANGE);
    EXPECT_EQ(view->GetPlot().GetXAxis().span, 2000.0);
}

} // namespace

namespace {

// Stored session data: 300 frames at 30 per second, the last at 5 s.
class StoredHost : public ClockHost {
public:
    int GetStoredFrameCount(QVX_SourceProcessor&) override { return 300; }
    double GetLastStoredFrameTime(QVX_SourceProcessor&) override { return 5.0; }
    double LoadStoredPhotometryFrame(QVX_SourceProcessor&, int frame) override
    {
        loaded.push_back(frame);
        return frame / 30.0;
    }
    int GetFilePlaybackState() override { return state; }
    void SetFilePlaybackState(int s) override
    {
        state = s;
        statesSeen.push_back(s);
    }
    std::vector<int> loaded;
    std::vector<int> statesSeen;
    int state = 0;
};

TEST_F(GraphViewTest, rebuild_loads_the_window_frames_and_the_cursor_stops_at_the_last_stored_frame)
{
    TheVideoConfig().configuration = VideoConfiguration::Files;
    StoredHost stored;
    SetPhotoGraphHost(&stored);
    OpenPane(1040);
    CPhotoGraphView* view = GetPhotoGraphView(1040);
    ASSERT_NE(view, nullptr);
    stored.loaded.clear();
    const int drawn = view->GetPlot().GetSignal(0)->DrawnCount();
    view->RebuildFromSession();  // window [0, 4000]: frames 0 .. 121
    ASSERT_FALSE(stored.loaded.empty());
    EXPECT_EQ(stored.loaded.front(), 0);
    EXPECT_EQ(stored.loaded.back(), 121);
    // Frames without F0 and (F - F0)/F0 still show their F on the raw graph.
    EXPECT_FALSE(processor_->IsDffReadyForAll());
    EXPECT_EQ(view->GetPlot().GetSignal(0)->DrawnCount() - drawn, 122);

    stored.loaded.clear();
    stored.seconds = 9.0;  // past the last stored frame
    view->ShowPlaybackPosition();
    EXPECT_EQ(view->GetPlot().GetXAxis().start, 4000.0);
    ASSERT_FALSE(stored.loaded.empty());
    EXPECT_EQ(stored.loaded.front(), 121);  // one frame after the window's first frame (120)
    EXPECT_EQ(stored.loaded.back(), 241);
    EXPECT_EQ(stored.statesSeen, (std::vector<int>{1, 0}));  // stopped while rebuilding, then restored
    const QVX_Series* cursor = view->GetPlot().GetCursor();
    ASSERT_NE(cursor, nullptr);
    ASSERT_GE(cursor->DrawnCount(), 1);
    EXPECT_EQ(cursor->Drawn(cursor->DrawnCount() - 1).time, 5000.0);
    SetPhotoGraphHost(&host_);
}

} // namespace

namespace {

TEST_F(GraphViewTest, a_frame_thread_never_waits_for_the_graph_and_the_ui_reads_whole_values)
{
    OpenPane(1040);
    QVX_PhotoPlot& plot = GetPhotoGraphView(1040)->GetPlot();
    constexpr int kFrames = 60;
    auto run = [this](int first) {
        std::vector<std::uint16_t> pixels;
        for (int k = 0; k < kFrames; ++k)
            ASSERT_TRUE(processor_->ProcessFrame(MakeFrame(pixels, static_cast<std::uint16_t>(first + k), 3000)));
    };
    // The frame thread runs all its frames while the UI thread takes none of the notices.
    std::thread frames(run, 1000);
    frames.join();
    EXPECT_EQ(notices_.notices, 0);
    win::PumpMessages();
    ASSERT_EQ(notices_.notices, kFrames);
    // The notices carry no values: each point is the fiber value when the UI took the notice.
    const QVX_Series& fiber0 = *plot.GetSignal(0);
    ASSERT_EQ(fiber0.DrawnCount(), kFrames);
    for (int k = 0; k < kFrames; ++k)
        EXPECT_NEAR(fiber0.Drawn(k).value, 1000 + kFrames - 1, 0.5);

    // Frames and notices interleaved: the UI waits on its queue; every point is one frame's
    // whole value, never a mix, and they never go back.
    std::thread more(run, 2000);
    while (notices_.notices < 2 * kFrames) {
        MSG msg;
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
            break;
        DispatchMessageA(&msg);
    }
    more.join();
    ASSERT_EQ(fiber0.DrawnCount(), 2 * kFrames);
    double previous = 0.0;
    for (int k = kFrames; k < 2 * kFrames; ++k) {
        const double v = fiber0.Drawn(k).value;
        EXPECT_NEAR(v, std::round(v), 1e-3) << k;
        EXPECT_GE(v, 2000.0 - 0.5);
        EXPECT_LE(v, 2000.0 + kFrames - 1 + 0.5);
        EXPECT_GE(v, previous) << k;
        previous = v;
        EXPECT_NEAR(plot.GetSignal(1)->Drawn(k).value, 3000, 0.5);
    }
}

// The main frame's clock of the graphs: the processor's recorder.
class RecorderClockHost : public FakePhotoGraphHost {
public:
    double GetElapsedSeconds(QVX_SourceProcessor& p) override { return p.GetRecorder() ? p.GetRecordedTime() : 0.0; }
};

// A new frame rate restarts the camera's clock (a settings load, the Global Config pane's frame
// rate). A graph opened before the camera's next frame (the experiment's computed graphs, made
// while its settings are applied) reads the clock already restarted: it starts on its first page
// and draws the frames that follow, instead of taking the old clock's page and leaving every new
// point before its window until the clock has caught up.
TEST_F(GraphViewTest, a_graph_opened_after_the_camera_clock_restarted_draws_the_frames_that_follow)
{
    RecorderClockHost clock;
    SetPhotoGraphHost(&clock);
    processor_->CreateRecorder(notices_.GetSafeHwnd(), &TheRecordingSettingsBuilder());
    std::vector<std::uint16_t> pixels;
    LONGLONG stamp = 5000000;
    auto feed = [&](int frames) {
        for (int k = 0; k < frames; ++k) {
            QVX_FrameData f = MakeFrame(pixels, 1200, 3000);
            f.fromCamera = true;
            f.timeStamp = stamp;  // microseconds
            stamp += 33333;
            ASSERT_TRUE(processor_->ProcessFrame(f));
            win::PumpMessages();
        }
    };
    ASSERT_NO_FATAL_FAILURE(feed(200));
    ASSERT_NEAR(processor_->GetRecordedTime(), 199 * 0.033333, 1e-3);

    processor_->SetFrameRate(30);
    EXPECT_EQ(processor_->GetRecordedTime(), 0.0);
    OpenPane(1040);
    QVX_PhotoPlot& plot = GetPhotoGraphView(1040)->GetPlot();
    EXPECT_EQ(plot.GetXAxis().start, 0.0);
    ASSERT_NO_FATAL_FAILURE(feed(60));

    const QVX_Series& fiber0 = *plot.GetSignal(0);
    ASSERT_GT(fiber0.DrawnCount(), 0);
    const QVX_PlotPoint newest = fiber0.Drawn(fiber0.DrawnCount() - 1);
    EXPECT_NEAR(newest.time, 59 * 1000.0 / 30.0, 1.0);
    QVX_PlotPixel at;
    EXPECT_TRUE(plot.MapPoint(fiber0, 0, newest, at))
        << "the newest point at " << newest.time << " ms lies before the window's start " << plot.GetXAxis().start;
}

} // namespace
