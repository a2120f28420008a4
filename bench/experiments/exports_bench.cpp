// The exports of a one-hour session of four sources (the behaviour camera at 30 frames a second,
// three photometry wavelengths at 15 each, two fibers each) as the program's writers make them
// from the session's stored files: the photometry export with the track's coordinates (one row a
// behaviour frame) and the coordinates export of the track (body centre and motion). Each runs
// beside its anchor: the same table, the same bytes, formatted by fprintf into a plain buffered
// file from values in memory. The times are the writing thread's processor time (wall_ms the
// wall time); ratio_to_anchor (in the program's runs) is the program's time over the anchor's
// time of the last anchor run; same_bytes is 1 when the two files are identical.
//
// The job notices the writers post are taken by a window pumped outside the timed part (as the
// main frame's UI thread takes them while the job runs).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/window.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/experiments/jobenv.h"
#include "vantor3/experiments/photofile.h"
#include "vantor3/experiments/trackfile.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/sourceprocessor.h"

namespace fs = std::filesystem;

namespace {

constexpr int kViews = 4;
constexpr int kSeconds = 3600;
constexpr int kPhotoRate = 15;
constexpr int kTrackRate = 30;
constexpr int kFibers = 2;
constexpr const char* kNm[3] = {"465", "410", "560"};

using PhotoRecord = QVX_PhotometryDataFile::Record;

std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The session: an experiment folder below a temp folder, the photometry files open as the
// processors hold them, the track file, and the job environment.
struct Session {
    Session()
    {
        char templ[] = "/tmp/norv-exports-bench-XXXXXX";
        root = mkdtemp(templ);
        fs::create_directories(root / "Exp");
        list.m_rootFolder = (root / "").string();
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Exp";
        e->m_versionMajor = 4;
        e->m_versionMinor = 1;
        e->m_programVersion = {2, 0, 0, 0};
        e->m_photometryKind = 1;
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        for (int v = 0; v < kViews; ++v)
            processors.push_back(std::make_unique<QVX_SourceProcessor>(v, CVantorEdition()));
        env.videoSources = kViews;
        env.threeWavelength = true;
        env.view465 = 1;
        env.view410 = 2;
        env.view560 = 3;
        env.processor = [this](int v) { return v >= 0 && v < kViews ? processors[v].get() : nullptr; };
        env.photometryFile = [this](int v) -> QVX_PhotometryDataFile* {
            return v >= 0 && v < kViews && photo[v].IsOpen() ? &photo[v] : nullptr;
        };
        env.isPhotometrySource = [](int v) { return v >= 1 && v <= 3; };
        env.isBehavioralSource = [](int v) { return v == 0; };
        env.displayName = "NorvPhoto";
        list.SetJobEnvironment(&env);
        window = win::RegisterWindow([this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
            ++notices;
            return 0;
        });
        list.m_jobWindow = window;

        auto s = std::make_unique<QVX_Trial>();
        s->m_cameraIndex = 0;
        s->m_recordedFileCount = 1;
        s->m_trackFile = "S.kttk";
        s->m_view465 = 1;
        s->m_view410 = 2;
        s->m_view560 = 3;
        list.m_experiments[0]->m_sessions.push_back(std::move(s));
        list.SetCurrentSessionIndex(0);

        int pixels = 50;
        for (int v = 1; v <= 3; ++v) {
            QVX_ProcessorLock lock(*processors[v]);
            for (int f = 0; f < kFibers; ++f) {
                QVX_BasicZOI* z = processors[v]->AddStaticZone();
                z->code = "F" + std::to_string(f + 1);
                z->pixelCount = pixels;
                pixels += 10;
            }
        }
        const int photoRows = kSeconds * kPhotoRate;
        for (int v = 1; v <= 3; ++v) {
            std::vector<PhotoRecord>& r = records[v];
            for (int i = 0; i < photoRows; ++i) {
                PhotoRecord rec;
                rec.frame = i;
                rec.time = i / static_cast<double>(kPhotoRate);
                rec.fibers = {1000.0f + static_cast<float>(i % 977) * 0.37f + v, 800.0f + static_cast<float>(i % 313) * 1.13f};
                rec.led = v == 2 ? 0.0f : 1.0f;
                r.push_back(std::move(rec));
            }
            const std::string path = (root / "Exp" / ("P" + std::to_string(v) + ".ktpt")).string();
            WriteFileReplacing(path, EncodePhotometryDataFile(kFibers, r), nullptr);
            photo[v].Open(path);
        }
        QVX_TrackFileHeader h;
        h.kind = 3;
        h.points = 1;
        h.motion = 1;
        for (int i = 0; i < kSeconds * kTrackRate; ++i) {
            QVX_TrackRecord r;
            r.frame = i;
            r.time = i / static_cast<double>(kTrackRate);
            // A few frames without the animal.
            r.xy = i % 211 == 0 ? std::vector<float>{-1.0f, -1.0f}
                                : std::vector<float>{100.0f + static_cast<float>(i % 401) * 0.75f,
                                                     60.0f + static_cast<float>(i % 263) * 1.25f};
            r.motion = static_cast<float>(i % 50);
            track.push_back(std::move(r));
        }
        WriteTrackFile((root / "Exp" / "S.kttk").string(), h, track);
        list.SetExportJobRunning(true);
    }
    ~Session()
    {
        for (QVX_PhotometryDataFile& p : photo)
            p.Close();
        win::UnregisterWindow(window);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Pump() { win::PumpMessages(); }

    fs::path root;
    QVX_ExperimentList list;
    std::vector<std::unique_ptr<QVX_SourceProcessor>> processors;
    QVX_PhotometryDataFile photo[kViews];
    std::vector<PhotoRecord> records[kViews];
    std::vector<QVX_TrackRecord> track;
    QVX_JobEnvironment env;
    HWND window = nullptr;
    long long notices = 0;
};

Session& TheSession()
{
    static Session* s = new Session;  // kept until the process ends
    return *s;
}

// The cells of one track point as the exports write them: y turned upward (the frame height
// less y), a missing point as -10000.
struct Point {
    bool present;
    double x, y;
};
Point Converted(const QVX_TrackRecord& r, float height)
{
    const float x = r.xy[0], y = r.xy[1];
    if (!(x >= 0.0f && y >= 0.0f))
        return {false, 0, 0};
    return {true, static_cast<double>(x), static_cast<double>(height - y)};
}

// A file with a plain 64 KiB buffer.
std::FILE* OpenPlain(const fs::path& p, std::vector<char>& buffer)
{
    std::FILE* f = std::fopen(p.c_str(), "wb");
    buffer.resize(1 << 16);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    return f;
}

void WriteAnchorPhotometry(Session& s, const fs::path& out)
{
    std::vector<char> buffer;
    std::FILE* f = OpenPlain(out, buffer);
    std::fputs("Frame,timestamp", f);
    int pixels = 50;
    for (int v = 1; v <= 3; ++v)
        for (int k = 0; k < kFibers; ++k, pixels += 10)
            std::fprintf(f, ",RawF_%snm_F%d_%dpix", kNm[v - 1], k + 1, pixels);
    for (int v = 1; v <= 3; ++v)
        std::fprintf(f, ",LED_%snm", kNm[v - 1]);
    std::fputs(",X,Y,MotionMeasure\r\n", f);
    const float height = static_cast<float>(s.processors[0]->GetFrameHeight());
    const std::size_t rows = s.records[1].size();
    for (std::size_t r = 0; r < rows; ++r) {
        for (int k = 0; k < 2; ++k) {
            const PhotoRecord& label = s.records[1][r];
            std::fprintf(f, "%d,%.5f", 2 * label.frame + k + 1, label.time + k / 30.0);
            for (int v = 1; v <= 3; ++v)
                for (float fiber : s.records[v][r].fibers)
                    std::fprintf(f, ",%.5f", RoundToDecimals(static_cast<double>(fiber), 5));
            for (int v = 1; v <= 3; ++v)
                std::fprintf(f, ",%.0f", static_cast<double>(s.records[v][r].led));
            const std::size_t t = 2 * r + static_cast<std::size_t>(k);
            if (t < s.track.size()) {
                const Point p = Converted(s.track[t], height);
                if (p.present)
                    std::fprintf(f, ",%.3f,%.3f,%.0f\r\n", p.x, p.y, static_cast<double>(s.track[t].motion));
                else
                    std::fputs(",-10000,-10000,-10000\r\n", f);
            } else {
                std::fputs(",,,\r\n", f);
            }
        }
    }
    std::fclose(f);
}

void WriteAnchorCoordinates(Session& s, const fs::path& out)
{
    std::vector<char> buffer;
    std::FILE* f = OpenPlain(out, buffer);
    std::fputs("Frame,Time,X,Y,MotionMeasure\r\n", f);
    const float height = static_cast<float>(s.processors[0]->GetFrameHeight());
    for (std::size_t i = 0; i < s.track.size(); ++i) {
        const QVX_TrackRecord& r = s.track[i];
        std::fprintf(f, "%d,%.5f", static_cast<int>(i) + 1, r.time);
        const Point p = Converted(r, height);
        if (p.present)
            std::fprintf(f, ",%.3f,%.3f,%.0f\r\n", p.x, p.y, static_cast<double>(r.motion));
        else
            std::fputs(",-10000,-10000,-10000\r\n", f);
    }
    std::fclose(f);
}

double g_anchorSeconds[2] = {0.0, 0.0};  // the last anchor run of each export

// The processor time of the calling thread (the writers run on it, their file writes included):
// a loaded machine changes it far less than the wall time.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Write>
void RunTimed(benchmark::State& state, Session& s, Write&& write, const fs::path& out, double* seconds)
{
    double total = 0.0, wall = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = ThreadCpuSeconds();
        write();
        const double took = ThreadCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += took;
        state.SetIterationTime(took);
        s.Pump();
    }
    *seconds = total / static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
    state.counters["ms"] = *seconds * 1e3;
    state.counters["wall_ms"] = wall / static_cast<double>(state.iterations()) * 1e3;
}

void BM_PhotometryAnchor(benchmark::State& state)
{
    Session& s = TheSession();
    const fs::path out = s.root / "anchor_photometry.csv";
    RunTimed(state, s, [&] { WriteAnchorPhotometry(s, out); }, out, &g_anchorSeconds[0]);
}

void BM_PhotometryExport(benchmark::State& state)
{
    Session& s = TheSession();
    const fs::path out = s.root / "photometry.csv";
    double seconds = 0.0;
    RunTimed(state, s, [&] {
        s.list.SetExportJobRunning(true);
        s.list.ExportPhotometry(0, 1, out.string());
    }, out, &seconds);
    if (g_anchorSeconds[0] > 0.0)
        state.counters["ratio_to_anchor"] = seconds / g_anchorSeconds[0];
    state.counters["same_bytes"] = ReadText(out) == ReadText(s.root / "anchor_photometry.csv") ? 1 : 0;
}

void BM_CoordinatesAnchor(benchmark::State& state)
{
    Session& s = TheSession();
    const fs::path out = s.root / "anchor_coordinates.csv";
    RunTimed(state, s, [&] { WriteAnchorCoordinates(s, out); }, out, &g_anchorSeconds[1]);
}

void BM_CoordinatesExport(benchmark::State& state)
{
    Session& s = TheSession();
    const fs::path out = s.root / "coordinates.csv";
    double seconds = 0.0;
    RunTimed(state, s, [&] {
        s.list.SetExportJobRunning(true);
        s.list.ExportTrack(out.string());
    }, out, &seconds);
    if (g_anchorSeconds[1] > 0.0)
        state.counters["ratio_to_anchor"] = seconds / g_anchorSeconds[1];
    state.counters["same_bytes"] = ReadText(out) == ReadText(s.root / "anchor_coordinates.csv") ? 1 : 0;
}

} // namespace

// Each anchor runs right before its export, so that the ratio compares runs under the same load.
BENCHMARK(BM_PhotometryAnchor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhotometryExport)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CoordinatesAnchor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CoordinatesExport)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
