// A recording of the three-wavelength demo rig made as a user makes it in the window: an
// experiment added in the Experiments pane, the LED of each fiber view switched on with its
// Source pane's Start button, a fiber added in the 465 nm view's Scene pane, Record and Stop
// pressed in the DVR toolbar. Each view's AVI carries its camera's rate in its header and holds
// about as many frames as that rate gives over the recorded time, less the frames counted as lost
// (recorder, status bar and the stop line of the log), which are only those missing from the
// file; the session's Duration in the
// Sessions pane is the length of the recording. The recording folder is picked as the folder
// dialog gives it (no trailing separator) and with one, with one fiber and with four.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSlider>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "session_frame_fixture.h"
#include "norvui/modaldlg.h"
#include "platform/ui/gridctrl.h"
#include "platform/ui/prompts.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/experiments/photofile.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/propsource/sourcepanerules.h"
#include "vantor3/panes/sessions/trialsgrid.h"
#include "vantor3/panes/sessions/trialsview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/recorderadapter.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/shell/customgriditems.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

constexpr UINT kRecord = 32813, kStop = 32815;
constexpr int kSourcePane[4] = {907, 908, 934, 935};
constexpr int kScenePane[4] = {905, 906, 928, 929};

struct RatesRoad {
    const char* name;
    const char* folderEnd;  // what the picked recording folder ends with
    int fibers;
};

class RecordingRatesTest : public norv::test::SessionFrameTest, public ::testing::WithParamInterface<RatesRoad> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpSessionFrame(NameNewExperiment("Rates"))); }

    // The DVR toolbar's button of command `id`, pressed.
    void Press(UINT id)
    {
        QToolBar* bar = frame_->FindToolBar("DVR");
        ASSERT_NE(bar, nullptr);
        for (QAction* a : bar->actions())
            if (ui::CFrameWnd::CommandIdOf(a) == id) {
                frame_->UpdateCommandUI();
                ASSERT_TRUE(a->isEnabled()) << "DVR button " << id << " is disabled" << Said();
                auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(a));
                ASSERT_NE(button, nullptr) << id;
                button->click();
                Pump();
                return;
            }
        FAIL() << "no DVR button " << id;
    }

    // The experiment made in the Experiments pane with its recording folder in the test folder.
    void MakeExperiment()
    {
        const fs::path root = dir_.path() / "experiments";
        ASSERT_NO_FATAL_FAILURE(SessionFrameTest::MakeExperiment(false, root.string() + GetParam().folderEnd));
        // Selected in the browser, as a user picks it.
        CExperView* browser = ExperViewWndPtr;
        ASSERT_NE(browser, nullptr);
        browser->GetExperGrid().ClickCell(0, 0);
        Pump();
        ASSERT_EQ(MainExperimentList().GetCurrentExperimentIndex(), 0);
    }

    // The LED of each fiber view started with the Start button of its Source pane.
    void SwitchLedsOn()
    {
        for (int view = 1; view <= 3; ++view) {
            ASSERT_NE(frame_->PresentPane(kSourcePane[view]), nullptr) << view;
            Pump();
            CPropWndRec* w = PaneWndAt(PropWndRecTable, view);
            ASSERT_TRUE(IsPaneWndOpen(w)) << view;
            auto* item = dynamic_cast<shell::CQVXCustom3ButtonBoxItem*>(w->FindItem(propsource::kLedStartStop));
            ASSERT_NE(item, nullptr) << view;
            ASSERT_EQ(item->GetValue(), "Off") << view;
            ASSERT_TRUE(item->GetButton(1)->Click()) << view;
            EXPECT_EQ(item->GetValue(), "Started") << view;
        }
        ASSERT_TRUE(g_pTrigBox->WaitUntilIdle(20000));
    }

    // Fibers added in the 465 nm view's Scene pane (the other fiber views take them too).
    void AddFibers(int n)
    {
        ASSERT_NE(frame_->PresentPane(kScenePane[1]), nullptr);
        Pump();
        CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, 1);
        ASSERT_TRUE(IsPaneWndOpen(w));
        for (int k = 0; k < n; ++k) {
            w->OnCmdMsg(ID_SCENE_ADD_ZONE, ui::CmdCode::Execute, nullptr);
            Pump();
        }
        ASSERT_GE(GetSourceProcessor(1)->GetZoneCount(), n) << Said();
    }
};

TEST_P(RecordingRatesTest, each_avi_carries_its_cameras_rate_no_frame_counts_as_lost_and_the_duration_is_the_recordings)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    ASSERT_NO_FATAL_FAILURE(SwitchLedsOn());
    ASSERT_NO_FATAL_FAILURE(AddFibers(GetParam().fibers));
    ASSERT_TRUE(SourcesProcessed(4, 10)) << "the cameras deliver frames";
    // Some time passes before the recording, as it does while a user sets up: the recorded
    // times must not count it.
    const auto before = GetSourceProcessor(0)->GetFramesProcessed();
    ASSERT_TRUE(WaitUntil([before] { return GetSourceProcessor(0)->GetFramesProcessed() >= before + 60; }, 30))
        << "two seconds of the first camera's frames before Record";

    const std::array<int, 4> rate{30, 15, 15, 15};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(Press(kRecord));
    ASSERT_TRUE(WaitUntil([] {
        for (int i = 0; i < 4; ++i)
            if (!GetSourceProcessor(i)->IsRecordStarted())
                return false;
        return true;
    }, 10)) << Said();
    // Four seconds of every view's own frames (on its camera's clock): a view a busy machine
    // serves late records as long as the others.
    ASSERT_TRUE(WaitUntil([] {
        for (int i = 0; i < 4; ++i)
            if (GetSourceProcessor(i)->GetVideoRecorder()->GetRecordingFrameTime() < 4.0)
                return false;
        return true;
    }, 120)) << Said();
    // The status bar's refresh during the recording.
    frame_->SendMessage(WM_TIMER, 100);
    Pump();
    const std::string drops = frame_->GetStatusBar()->GetPaneText(50152);
    ASSERT_EQ(drops.rfind("Drops: ", 0), 0u) << drops;
    const int barDrops = std::stoi(drops.substr(7));
    const int logBefore = TheNorvLog().m_lastIndex.load();
    ASSERT_NO_FATAL_FAILURE(Press(kStop));
    ASSERT_TRUE(WaitUntil([] { return !GetTrackModeController()->IsAnyActiveSourceRecording(); }));
    // No recording lasted longer than from the Record press to its end, which a busy machine's
    // processors reach some frames after Stop; a frame's stamp may lie up to a second before
    // the press (the rig's clock delivers ticks it was late for with their own times).
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (int i = 0; i < 4; ++i) {
        CVideoRecorder* r = GetSourceProcessor(i)->GetVideoRecorder();
        ASSERT_NE(r, nullptr) << i;
        ASSERT_TRUE(r->WaitForPendingStop()) << i;
    }
    Pump();

    // The stop line of the log: one per view, with the frames its recorder counts as missed.
    constexpr std::array<const char*, 4> kFileEnd{"_Beh.", "_465nm.", "_560nm.", "_410nm."};
    std::array<int, 4> stopLines{}, logged{};
    NorvLog& log = TheNorvLog();
    for (int k = logBefore + 1; k <= log.m_lastIndex.load(); ++k) {
        const std::string text = log.GetEntryMessage(k);
        if (text.find("\" stopped (") == std::string::npos)
            continue;
        for (std::size_t v = 0; v < 4; ++v)
            if (text.find(kFileEnd[v]) != std::string::npos) {
                ++stopLines[v];
                logged[v] = std::atoi(text.c_str() + text.find("\" stopped (") + 11);
            }
    }

    // A frame counted as lost is one missing from the file: the frames written and those
    // counted as lost together span the recording at the camera's rate, never more. (A count
    // judged at another rate than the camera's counts every written frame: twice the span.) A
    // healthy run loses none; a loaded machine may lose some, and they count.
    double recorded = 0;
    int lostAll = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("view " + std::to_string(i));
        CVideoRecorder* r = GetSourceProcessor(i)->GetVideoRecorder();
        const int missed = r->GetDroppedFrames();
        const CVideoRecorder::StopCounts counts = r->GetLastStopCounts();
        EXPECT_EQ(stopLines[static_cast<std::size_t>(i)], 1);
        EXPECT_EQ(logged[static_cast<std::size_t>(i)], missed);
        EXPECT_EQ(counts.written + counts.dropped, counts.captured);
        // The file a user finds.
        const std::string avi = r->GetAviPath();
        CAviReader reader;
        reader.Open(avi);
        ASSERT_TRUE(reader.IsOpenedOk()) << avi;
        const int want = rate[static_cast<std::size_t>(i)];
        EXPECT_DOUBLE_EQ(reader.GetFrameRate(), want);
        EXPECT_EQ(reader.GetFrameCount(), counts.written);
        const int lost = missed + counts.dropped;
        lostAll += lost;
        const double span = double(reader.GetFrameCount() + lost) / want;
        // At least 3 of the 4 s or more each view recorded.
        EXPECT_GE(span, 3.0) << reader.GetFrameCount() << " frames, " << lost << " lost";
        EXPECT_LE(span, wall + 1.0) << reader.GetFrameCount() << " frames, " << lost << " lost";
        if (i == 0)
            recorded = span;
    }
    EXPECT_LE(barDrops, lostAll) << drops;

    // The session's Duration in the Sessions pane: the recording's length, not the time since
    // the cameras started.
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->m_sessions.size(), 1u);
    const double duration = e->ReadSessionTrackLength(0, MainExperimentList().GetCurrentExperimentFolder());
    EXPECT_NEAR(duration, recorded, 0.5);
    ASSERT_TRUE(frame_->OnCmdMsg(kSessionsPaneId, ui::CmdCode::Execute, nullptr));
    Pump();
    auto* pane = dynamic_cast<CTrialsPane*>(frame_->FindPane(kSessionsPaneId));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GetView(), nullptr);
    ASSERT_EQ(pane->GetView()->GetGrid().GetNumberRows(), 1);
    EXPECT_EQ(pane->GetView()->GetGrid().QuickGetText(trialsgrid::kDurationCol, 0), SessionDurationText(duration));
    EXPECT_LE(duration, wall + 1.0);
}

// A reference of the fiber stages written from the recorded F alone: the moving mean over the
// averaging window, the lowest mean over the F0 window, the ratios (F - F0)/F0 weighted by
// exp(-age x period / tau) over the weighting window; window sizes ceil(t x rate) of the float
// times 0.75 s, 3 s and 0.2 s.
struct StageReference {
    explicit StageReference(int rate)
        : nA(static_cast<std::size_t>(std::ceil(static_cast<double>(0.75f) * rate))),
          nF0(static_cast<std::size_t>(std::ceil(static_cast<double>(3.0f) * rate))),
          nR(static_cast<std::size_t>(std::ceil(static_cast<double>(0.2f) * rate))), period(1.0 / rate)
    {
    }
    // Records from this one on depend on recorded F alone.
    std::size_t Warm() const { return nA + nF0 + nR; }
    void Add(double f)
    {
        fs.push_back(f);
        if (fs.size() > nA)
            fs.pop_front();
        double sum = 0;
        for (double v : fs)
            sum += v;
        means.push_back(static_cast<float>(sum / static_cast<double>(fs.size())));
        if (means.size() > nF0)
            means.pop_front();
        f0 = *std::min_element(means.begin(), means.end());
        ratios.push_back(static_cast<float>((f - f0) / f0));
        if (ratios.size() > nR)
            ratios.pop_front();
        double num = 0, den = 0;
        for (std::size_t k = 0; k < ratios.size(); ++k) {
            const double w = std::exp(-static_cast<double>(ratios.size() - 1 - k) * period / static_cast<double>(0.2f));
            num += w * ratios[k];
            den += w;
        }
        dff = num / den;
    }
    std::size_t nA, nF0, nR;
    double period;
    std::deque<double> fs, means, ratios;
    double f0 = 0, dff = 0;
};

// Four fibers recorded with every LED started: each source's first recorded frame is its first
// frame at or after the one start stamp, so the 465 nm and 410 nm records of a row are one frame
// pair apart; every fiber view's data file holds, beside F, the F0 and (F - F0)/F0 that a reference
// computes from the recorded F.
TEST_P(RecordingRatesTest, sources_start_on_the_one_stamp_and_the_data_files_hold_F0_and_dff_of_the_recorded_F)
{
    if (GetParam().fibers != 4)
        GTEST_SKIP() << "the four-fiber road covers it";
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    ASSERT_NO_FATAL_FAILURE(SwitchLedsOn());
    ASSERT_NO_FATAL_FAILURE(AddFibers(4));
    ASSERT_TRUE(SourcesProcessed(4, 10)) << "the cameras deliver frames";
    ASSERT_NO_FATAL_FAILURE(Press(kRecord));
    ASSERT_TRUE(WaitUntil([] {
        for (int i = 0; i < 4; ++i)
            if (!GetSourceProcessor(i)->IsRecordStarted())
                return false;
        return true;
    }, 10)) << Said();
    // Twice the F0 window and more at 15 frames per second, in every fiber view's file: frames
    // written, as a busy machine may lose some on their way.
    ASSERT_TRUE(WaitUntil([this] {
        for (int view : {View465Index(), View560Index(), View410Index()})
            if (GetSourceProcessor(view)->GetVideoRecorder()->GetFramesWritten() < 120)
                return false;
        return true;
    }, 120)) << Said();
    ASSERT_NO_FATAL_FAILURE(Press(kStop));
    ASSERT_TRUE(WaitUntil([] { return !GetTrackModeController()->IsAnyActiveSourceRecording(); }));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(GetSourceProcessor(i)->GetVideoRecorder()->WaitForPendingStop()) << i;
    Pump();

    // The one start stamp, and each source's first recorded frame the first frame it handed in
    // at or after it: that frame reached the host at or after the stamp, the one before it
    // before the stamp (performance-counter units of 100 ns). A source that left out its first
    // frame after the start fails the second. The stamps are the host's, taken when a frame
    // reaches it, so no bound is put on how long after the stamp that is: a busy machine
    // delivers late.
    const LONGLONG start = GetTrackModeController()->GetStartStamp();
    ASSERT_NE(start, 0);
    std::array<LONGLONG, 4> firstOnCamera{};
    for (int i = 0; i < 4; ++i) {
        const QVX_RecorderAdapter* a = GetSourceProcessor(i)->GetRecorderAdapter();
        EXPECT_GE(a->GetFirstRecordedFrameStamp(), start) << "view " << i;
        EXPECT_LT(a->GetStampBeforeFirstRecordedFrame(), start) << "view " << i;
        firstOnCamera[static_cast<std::size_t>(i)] = a->GetFirstRecordedFrameCameraStamp();
        EXPECT_NE(firstOnCamera[static_cast<std::size_t>(i)], 0) << "view " << i;
    }
    // The 465 nm and 410 nm frames alternate on one camera: their first recorded frames are one
    // frame pair apart at most on that camera's clock (microseconds), so record r of each is the
    // same pair (the one-file export's row). A view that lost frames on their way (a busy
    // machine; the recorder counts them, and its stop line tells the user) begins with its
    // first frame that came: the pair is only checked when neither lost one.
    const LONGLONG pair = 2 * 1000000 / 30;
    const int lostPairs = GetSourceProcessor(View465Index())->GetVideoRecorder()->GetDroppedFrames() +
                          GetSourceProcessor(View410Index())->GetVideoRecorder()->GetDroppedFrames();
    if (lostPairs == 0)
        EXPECT_LE(std::llabs(firstOnCamera[static_cast<std::size_t>(View465Index())] -
                             firstOnCamera[static_cast<std::size_t>(View410Index())]),
                  pair);
    else
        std::printf("465 and 410 nm views: %d frames lost by a loaded machine; their first pair not compared\n",
                    lostPairs);

    // Each fiber view's data file against the reference of its recorded F.
    for (int view : {View465Index(), View560Index(), View410Index()}) {
        SCOPED_TRACE("view " + std::to_string(view));
        CVideoRecorder* r = GetSourceProcessor(view)->GetVideoRecorder();
        QVX_PhotometryDataFile file;
        ASSERT_TRUE(file.Open(r->GetDataPath())) << r->GetDataPath();
        ASSERT_TRUE(file.HasComputedValues());
        ASSERT_EQ(file.GetFiberCount(), 4);
        std::vector<QVX_PhotometryDataFile::Record> records;
        QVX_PhotometryDataFile::Record rec;
        while (file.ReadRecord(rec))
            records.push_back(rec);
        if (r->GetLastStopCounts().dropped != 0) {
            // A frame the recorder had no room for was still measured: the recorded F no longer
            // holds every sample the stages took.
            std::printf("view %d: %d frames dropped by a loaded machine; stage values not compared\n", view,
                        r->GetLastStopCounts().dropped);
            continue;
        }
        const StageReference warmup(15);
        ASSERT_GT(records.size(), warmup.Warm() + 30);
        for (int f = 0; f < 4; ++f) {
            StageReference ref(15);
            std::size_t compared = 0;
            double lo = 1e9, hi = -1e9;
            for (std::size_t k = 0; k < records.size(); ++k) {
                ref.Add(records[k].fibers[static_cast<std::size_t>(f)]);
                if (k < ref.Warm())
                    continue;
                ASSERT_NEAR(records[k].f0[static_cast<std::size_t>(f)], ref.f0, 1e-3 + 1e-6 * ref.f0)
                    << "fiber " << f << " record " << k;
                ASSERT_NEAR(records[k].dff[static_cast<std::size_t>(f)], ref.dff, 1e-5) << "fiber " << f << " record " << k;
                lo = std::min(lo, ref.dff);
                hi = std::max(hi, ref.dff);
                ++compared;
            }
            EXPECT_GT(compared, 30u);
            EXPECT_GT(hi - lo, 1e-4) << "fiber " << f << ": (F - F0)/F0 does not move";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, RecordingRatesTest,
                         ::testing::Values(RatesRoad{"picked_folder_one_fiber", "", 1},
                                           RatesRoad{"folder_with_separator_four_fibers", "/", 4}),
                         [](const ::testing::TestParamInfo<RatesRoad>& info) { return std::string(info.param.name); });

} // namespace
