// A session recorded on the three-wavelength rig (the fiber cameras at 15 frames a second, the
// behaviour camera at 30) played back in Files through the real main frame of the default
// edition, viewed as recorded: the graphs show the values the session stored for the frame at
// the playback time (read here from the photometry data files by their published layout), every
// view and every graph cursor stands at that one time, the session plays in its recorded time
// with every behaviour frame processed, and a seek with the video edit pane's slider puts every
// view at the frame of the instant sought.
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "session_frame_fixture.h"
#include "support/tracked_animal.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/processing/avifilesource.h"
#include "vantor3/processing/photostages.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

constexpr UINT kWholeBody = 32820;

// One wavelength's photometry data file as its layout reads: per record the time and each
// fiber's F, F0 and (F - F0)/F0 (NaN while not ready).
struct StoredPhotometry {
    struct Record {
        double time = 0.0;
        std::vector<float> f, f0, dff;
    };
    std::vector<Record> records;

    bool Read(const fs::path& path, std::string* why)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto u32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            std::memcpy(&v, b.data() + at, 4);
            return v;
        };
        if (b.size() < 12 || b[0] != 5 || (b[1] & 1) == 0) {
            *why = path.string() + ": not a photometry data file with computed values";
            return false;
        }
        const std::uint32_t n = u32(4), zones = u32(8);
        const std::size_t bytes = 16 + 12 * static_cast<std::size_t>(zones);
        if (n == 0 || b.size() < 12 + n * bytes) {
            *why = path.string() + ": " + std::to_string(n) + " records do not fit";
            return false;
        }
        const std::size_t first = b.size() - n * bytes;
        auto f32 = [&](std::size_t at) {
            float v = 0;
            std::memcpy(&v, b.data() + at, 4);
            return v;
        };
        for (std::uint32_t r = 0; r < n; ++r) {
            const std::size_t at = first + r * bytes;
            Record rec;
            std::memcpy(&rec.time, b.data() + at + 4, 8);
            for (std::uint32_t z = 0; z < zones; ++z) {
                rec.f.push_back(f32(at + 12 + 4 * z));
                rec.f0.push_back(f32(at + 16 + 4 * (zones + z)));
                rec.dff.push_back(f32(at + 16 + 4 * (2 * zones + z)));
            }
            records.push_back(std::move(rec));
        }
        return true;
    }

    // The record stored at `ms` milliseconds; null when none is.
    const Record* At(double ms) const
    {
        for (const Record& r : records)
            if (std::fabs(r.time * 1000.0 - ms) < 0.01)
                return &r;
        return nullptr;
    }
};

bool Same(double shown, float stored) { return std::fabs(shown - stored) <= 1e-4 * std::max(1.0, std::fabs(shown)); }

class PlaybackRoadTest : public norv::test::SessionFrameTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpSessionFrame(NameNewExperiment("Play"))); }

    // A session of about `seconds` recorded with two fibers and the body tracked, then opened in
    // Files, viewed as recorded, with every graph and the video edit pane shown, right after the
    // recording.
    void RecordAndOpen(double seconds, int sessionMode = 0)
    {
        ASSERT_NO_FATAL_FAILURE(MakeExperiment());
        ASSERT_NO_FATAL_FAILURE(AddFibersWithPane(2));
        for (int i = 0; i < 4; ++i)
            GetSourceProcessor(i)->SetReasonableObjects(true);
        ASSERT_TRUE(Command(kWholeBody));
        ASSERT_NO_FATAL_FAILURE(RecordSession(seconds));
        ASSERT_NO_FATAL_FAILURE(SwitchToFiles(true));
        QVX_ExperimentList& list = MainExperimentList();
        if (list.GetSessionMode() != sessionMode) {
            ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(sessionMode));
        }
        CTrialsView* sessions = PresentSessions();
        ASSERT_NE(sessions, nullptr);
        for (int m = 0; m < kPhotoGraphModeCount; ++m)
            if (!IsPhotoGraphPaneOpen(m)) {
                ASSERT_TRUE(Command(static_cast<UINT>(kPhotoGraphFirstPaneId + m)));
                Pump();
            }
        if (!GetVideoEditView()) {
            ASSERT_TRUE(Command(kVideoEditPaneId));
            Pump();
        }
        ASSERT_EQ(sessions->GetGrid().GetNumberRows(), 1);
        sessions->GetGrid().ClickCell(2, 0);
        Pump();
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(GetSourceProcessor(i)->IsVideoFileOpen()) << "view " << i + 1 << Said();
        const QVX_Trial& s = *list.GetCurrentExperiment()->m_sessions[0];
        const fs::path folder = list.GetCurrentExperimentFolder();
        for (const auto& [view, file] : {std::pair{s.m_view465, s.m_photo465File}, std::pair{s.m_view410, s.m_photo410File},
                                         std::pair{s.m_view560, s.m_photo560File}}) {
            ASSERT_TRUE(view >= 1 && view <= 3) << view;
            std::string why;
            ASSERT_TRUE(stored_[static_cast<std::size_t>(view)].Read(folder / file, &why)) << why;
        }
    }

    // Every point of every open graph is the value the session stored at its time; the first
    // fault, or empty. `drawn` gets the most points any series of each graph holds.
    std::string GraphsShowStoredValues(std::array<int, kPhotoGraphModeCount>* drawn = nullptr)
    {
        for (int m = 0; m < kPhotoGraphModeCount; ++m) {
            CPhotoGraphView* g = GetPhotoGraphView(m);
            if (!g || !IsPhotoGraphPaneOpen(m))
                return "graph " + std::to_string(m) + " is not shown";
            const int source = g->GetSourceIndex();
            if (source < 1 || source > 3)
                return "graph " + std::to_string(m) + " shows source " + std::to_string(source);
            const StoredPhotometry& stored = stored_[static_cast<std::size_t>(source)];
            QVX_PhotoPlot& plot = g->GetPlot();
            QVX_PlotLock lock(plot);
            for (int i = 0; i < plot.GetSignalCount(); ++i) {
                const QVX_Series* series = plot.GetSignal(i);
                if (drawn && series)
                    (*drawn)[static_cast<std::size_t>(m)] = std::max((*drawn)[static_cast<std::size_t>(m)], series->DrawnCount());
                for (int k = 0; series && k < series->DrawnCount(); ++k) {
                    const QVX_PlotPoint& p = series->Drawn(k);
                    const StoredPhotometry::Record* r = stored.At(p.time);
                    const float want = !r ? 0.0f : g->IsRawMode() ? r->f[static_cast<std::size_t>(i)] : r->dff[static_cast<std::size_t>(i)];
                    // A value the session could not compute yet (no F0 before its window is
                    // full) is stored as NaN and drawn at zero.
                    const bool same = r && (std::isfinite(want) ? Same(p.value, want) : p.value == 0.0 || std::isnan(p.value));
                    if (!same)
                        return "graph " + std::to_string(m) + " fiber " + std::to_string(i + 1) + " shows " +
                               std::to_string(p.value) + " at " + std::to_string(p.time) + " ms, the session stored " +
                               (r ? std::to_string(want) : std::string("no frame then"));
                }
            }
        }
        return {};
    }

    // The time of the cursor of graph m, in seconds; -1 without one.
    static double CursorSeconds(int m)
    {
        CPhotoGraphView* g = GetPhotoGraphView(m);
        const QVX_Series* c = g ? g->GetPlot().GetCursor() : nullptr;
        return c && c->DrawnCount() > 0 ? c->Drawn(c->DrawnCount() - 1).time / 1000.0 : -1.0;
    }

    static double Median(std::vector<double> v)
    {
        if (v.empty())
            return std::numeric_limits<double>::infinity();
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }

    // The two fibers of view v show the stored F, F0 and (F - F0)/F0 of the frame the view shows
    // (F0 and (F - F0)/F0 where the session could compute them).
    void ExpectShownFrameStored(int v)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        const int shown = p->GetShownFrameIndex();
        ASSERT_LT(static_cast<std::size_t>(shown), stored_[static_cast<std::size_t>(v)].records.size());
        const StoredPhotometry::Record& r = stored_[static_cast<std::size_t>(v)].records[static_cast<std::size_t>(shown)];
        QVX_ProcessorLock lock(*p);
        for (int i = 0; i < 2; ++i) {
            const QVX_PhotoFiberChain* chain = p->GetFiber(i);
            ASSERT_NE(chain, nullptr);
            EXPECT_FLOAT_EQ(chain->F, r.f[static_cast<std::size_t>(i)]) << "fiber " << i + 1;
            if (std::isfinite(r.f0[static_cast<std::size_t>(i)])) {
                EXPECT_FLOAT_EQ(static_cast<float>(chain->GetF0()), r.f0[static_cast<std::size_t>(i)]) << "fiber " << i + 1;
                EXPECT_FLOAT_EQ(static_cast<float>(chain->GetDff()), r.dff[static_cast<std::size_t>(i)]) << "fiber " << i + 1;
            }
        }
    }

    std::array<StoredPhotometry, 4> stored_;
};

TEST_F(PlaybackRoadTest, a_session_plays_its_stored_values_at_one_instant_in_every_view_and_at_its_recorded_pace)
{
    ASSERT_NO_FATAL_FAILURE(RecordAndOpen(4.0));
    QVX_SourceProcessor* behaviour = GetSourceProcessor(0);
    const int frames = behaviour->GetFileFrameCount();
    ASSERT_GT(frames, 20);
    for (int v = 1; v <= 3; ++v)
        EXPECT_NEAR(GetSourceProcessor(v)->GetFileFrameRate() * 2.0, behaviour->GetFileFrameRate(), 0.5) << "view " << v + 1;
    const int processedBefore = behaviour->GetFramesProcessed();

    // Played to the end. At every look while every file is inside its frames: each view's
    // frame is the one recorded at the playback time (the latest frame processed of any view),
    // within a frame; each graph's cursor stands at its view's frame; every point drawn is a
    // stored value. The looks follow a busy machine's pace, so the frames and cursors are judged
    // by their median and the values at every look.
    double lastFrame = 0.0, firstEnd = std::numeric_limits<double>::infinity();
    for (int v = 0; v <= 3; ++v) {
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        lastFrame = std::max(lastFrame, p->GetFileFrameTime(p->GetFileFrameCount() - 1));
        firstEnd = std::min(firstEnd, p->GetFileFrameTime(p->GetFileFrameCount() - 1));
    }
    ASSERT_TRUE(Command(ID_FILE_PLAYBACK));
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> framesApart, cursorsApart;
    std::array<int, kPhotoGraphModeCount> drawn{};
    std::string fault;
    const bool ended = WaitUntil([&] {
        std::array<double, 4> t{};
        double now = 0.0;
        for (int v = 0; v <= 3; ++v)
            now = std::max(now, t[static_cast<std::size_t>(v)] = GetSourceProcessor(v)->GetProcessedFileFrameTime());
        const bool playing = frame_->GetFilePlayback().state.load() == kFilePlaybackPlaying;
        if (playing && now < firstEnd) {
            double apart = 0.0;
            for (int v = 0; v <= 3; ++v) {
                QVX_SourceProcessor* p = GetSourceProcessor(v);
                apart = std::max(apart, static_cast<double>(p->GetFileFrameIndexAt(now) -
                                                            p->GetFileFrameIndexAt(t[static_cast<std::size_t>(v)])));
            }
            framesApart.push_back(apart);
            for (int m = 0; m < kPhotoGraphModeCount; ++m)
                if (const double c = CursorSeconds(m); c >= 0.0)
                    cursorsApart.push_back(std::fabs(c - t[static_cast<std::size_t>(GetPhotoGraphView(m)->GetSourceIndex())]));
        }
        if (fault.empty())
            fault = GraphsShowStoredValues(&drawn);
        return !playing;
    }, 60);
    const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(ended) << "still playing after a minute";
    EXPECT_TRUE(fault.empty()) << fault;
    ASSERT_FALSE(framesApart.empty());
    EXPECT_LE(Median(framesApart), 1.0) << "frames between a view's frame and the playback time, in " << framesApart.size() << " looks";
    EXPECT_LE(Median(cursorsApart), 1.0 / 15.0) << "seconds between a graph's cursor and its view's frame";
    EXPECT_NEAR(played, lastFrame, 0.1 * lastFrame) << "played in " << played << " s a session of " << lastFrame << " s";
    // Every behaviour frame after the first, which stood before Play, was processed (tracked
    // or redisplayed from its data, and sent), none passed over.
    EXPECT_TRUE(WaitUntil([&] { return behaviour->GetFramesProcessed() - processedBefore >= frames - 1; }, 10))
        << behaviour->GetFramesProcessed() - processedBefore << " of " << frames - 1 << " frames processed";
    // Every wavelength's graph drew on this, the session's first playback.
    for (int m = 0; m < kPhotoGraphModeCount; m += 2)
        EXPECT_GT(drawn[static_cast<std::size_t>(m)], 0) << "graph " << m << " drew nothing on the first playback";

    // A seek with the slider: every view at its frame of the instant sought, the fibers with the
    // session's stored F, F0 and (F - F0)/F0 of that frame, every graph at that time.
    CVideoEditView* edit = GetVideoEditView();
    ASSERT_TRUE(edit && edit->GetSlider());
    const int sought = frames / 2 + 1;
    edit->GetSlider()->setValue(sought + 1);
    Pump();
    ASSERT_EQ(behaviour->GetShownFrameIndex(), sought);
    const double t = behaviour->GetFileFrameTime(sought);
    EXPECT_NEAR(behaviour->GetProcessedFileFrameTime(), t, 1e-9);
    // The behaviour view shows the body where the recording stored it for that frame.
    {
        std::vector<QVX_RecordedTrackSample> track;
        std::string why;
        ASSERT_TRUE(ReadRecordedTrack(behaviour->GetVideoFilePath(), 1, track, &why)) << why;
        ASSERT_LT(static_cast<std::size_t>(sought), track.size());
        const auto [x, y] = track[static_cast<std::size_t>(sought)].positions[0];
        QVX_ProcessorLock lock(*behaviour);
        const QVX_WholeBody& body = norv::test::TrackedAnimal(*behaviour).body;
        EXPECT_EQ(body.found != 0, x >= 0.0f && y >= 0.0f) << "recorded at " << x << ", " << y;
        if (body.found) {
            EXPECT_FLOAT_EQ(body.Full().x, x);
            EXPECT_FLOAT_EQ(body.Full().y, y);
        }
    }
    for (int v = 1; v <= 3; ++v) {
        SCOPED_TRACE("view " + std::to_string(v + 1));
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        const int shown = p->GetShownFrameIndex();
        EXPECT_EQ(shown, p->GetFileFrameIndexAt(t));
        EXPECT_LE(t - p->GetFileFrameTime(shown), 1.0 / 15.0 + 1e-6);
        ExpectShownFrameStored(v);
    }
    Pump();
    const std::string afterSeek = GraphsShowStoredValues();
    EXPECT_TRUE(afterSeek.empty()) << afterSeek;
    for (int m = 0; m < kPhotoGraphModeCount; ++m) {
        QVX_SourceProcessor* p = GetSourceProcessor(GetPhotoGraphView(m)->GetSourceIndex());
        EXPECT_NEAR(CursorSeconds(m), p->GetFileFrameTime(p->GetShownFrameIndex()), 1e-3) << "graph " << m;
    }
}

// "Analyze Session Data" tracks the behaviour video again, but a fiber's values stay those the
// session recorded: the 8-bit video cannot give the camera's measurement back.
TEST_F(PlaybackRoadTest, a_session_analysed_again_shows_the_photometry_it_recorded)
{
    ASSERT_NO_FATAL_FAILURE(RecordAndOpen(3.0, 1));
    ASSERT_EQ(MainExperimentList().GetSessionMode(), 1);
    QVX_SourceProcessor* behaviour = GetSourceProcessor(0);
    const int frames = behaviour->GetFileFrameCount();
    ASSERT_GT(frames, 10);
    CVideoEditView* edit = GetVideoEditView();
    ASSERT_TRUE(edit && edit->GetSlider());
    for (const int sought : {frames / 2, frames - 2}) {
        edit->GetSlider()->setValue(sought + 1);
        Pump();
        for (int v = 1; v <= 3; ++v) {
            SCOPED_TRACE("frame " + std::to_string(sought) + ", view " + std::to_string(v + 1));
            ExpectShownFrameStored(v);
        }
    }
}

}  // namespace
