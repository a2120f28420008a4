// A small experiment in a temp folder with processors of its own, an environment for the jobs,
// a window that collects the job notices and helpers for track and CSV files.
#pragma once

#include "vantor3/experiments/csvfile.h"
#include "vantor3/experiments/jobenv.h"
#include "vantor3/experiments/photofile.h"
#include "vantor3/experiments/trackfile.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceprocessor.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace exports_test {

namespace fs = std::filesystem;

// Lines joined with CR LF, as the exports write them.
inline std::string Crlf(std::initializer_list<const char*> lines)
{
    std::string s;
    for (const char* l : lines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

// Opened in binary so that CR LF pairs reach the comparison as stored. A file that cannot be
// opened also gives an empty string, so a test that must tell a missing file from an empty one
// checks fs::exists as well.
inline std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// xy holds one x, y pair per tracked point, in pixels. The tests give a missing point an x of -1,
// which the exports turn into -10000.
inline QVX_TrackRecord Rec(std::int32_t frame, double t, std::vector<float> xy, float motion = 0.0f)
{
    QVX_TrackRecord r;
    r.frame = frame;
    r.time = t;
    r.xy = std::move(xy);
    r.motion = motion;
    return r;
}

// The record count stays unset here, because the encoder takes it from the number of records it is
// given.
inline QVX_TrackFileHeader Header(int kind, int points, bool motion = false)
{
    QVX_TrackFileHeader h;
    h.kind = kind;
    h.points = points;
    h.motion = motion ? 1 : 0;
    return h;
}

// The environment's functions and the window callback capture this object, so they are valid only
// while the fixture lives. TearDown unregisters the window before the members it writes to are
// destroyed.
class ExportsFixture : public ::testing::Test {
protected:
    static constexpr int kViews = 4;

    void SetUp() override
    {
        list.m_rootFolder = (dir.path() / "").string();
        fs::create_directories(dir.path() / "Exp" / "Results");
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Exp";
        e->m_versionMajor = 4;
        e->m_versionMinor = 1;
        // Build 0 is the default; the overlay test raises it to 2 so that a session's scene and
        // calibration are looked up in the overlay's folder.
        e->m_versionBuild = 0;
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        for (int v = 0; v < kViews; ++v)
            processors.push_back(std::make_unique<QVX_SourceProcessor>(v, CVantorEdition()));
        env.videoSources = kViews;
        // A view outside 0 to 3 gives null, which is what a session on camera 7 runs into.
        env.processor = [this](int v) { return v >= 0 && v < kViews ? processors[v].get() : nullptr; };
        env.photometryFile = [this](int v) -> QVX_PhotometryDataFile* {
            return v >= 0 && v < kViews && photo[v].IsOpen() ? &photo[v] : nullptr;
        };
        env.isPhotometrySource = [](int v) { return v >= 1 && v <= 3; };
        env.isBehavioralSource = [](int v) { return v == 0; };
        env.prompts = &prompts;
        env.displayName = "NorvPhoto";
        list.SetJobEnvironment(&env);
        window = win::RegisterWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == kExportProgressMessage) {
                // Only the code in w is kept: the tests see 0 for a speed cell, 3 for a track row
                // and 1 for the end of a job.
                EXPECT_EQ(l, 0);
                notices.push_back(static_cast<int>(w));
            }
            return 0;
        });
        list.m_jobWindow = window;
        GlobalAnalElemList().Clear();
    }
    void TearDown() override { win::UnregisterWindow(window); }

    QVX_Experiment& Exp() { return *list.m_experiments[0]; }
    QVX_Trial& AddSession(int number, int camera, const std::string& track)
    {
        // Numbers count from 0 while the CSV headers count from 1, so number 2 appears as
        // "Session3". The session sits behind a unique_ptr, so the returned reference stays valid
        // when later sessions make the vector grow.
        auto s = std::make_unique<QVX_Trial>();
        s->m_sessionNumber = number;
        s->m_indexEntryNumber = number;
        s->m_cameraIndex = static_cast<std::uint16_t>(camera);
        s->m_recordedFileCount = 1;
        s->m_trackFile = track;
        Exp().m_sessions.push_back(std::move(s));
        return *Exp().m_sessions.back();
    }
    void WriteTrack(const std::string& name, const QVX_TrackFileHeader& h, const std::vector<QVX_TrackRecord>& r)
    {
        ASSERT_TRUE(WriteTrackFile((dir.path() / "Exp" / name).string(), h, r));
    }
    // The notices posted so far (the window is pumped on this thread).
    std::vector<int> Pump()
    {
        win::PumpMessages();
        return notices;
    }
    // The bar runs from (0, 0) to (100, 0), so a length of 10 means 0.1 unit per pixel. The tests
    // use units 0 for centimetres and 1 for inches.
    static SessionScaleCalibration OneBar(int units, double unitsPer100Pixels)
    {
        SessionScaleCalibration c;
        c.used = 1;
        c.units = units;
        c.type = 0;
        c.oneBarEnds = {0, 0, 100, 0};
        c.oneBarLength = unitsPer100Pixels;
        return c;
    }
    fs::path Out(const std::string& name) const { return dir.path() / name; }

    norv::test::ScopedUserFolders user;
    norv::test::TempDir dir;
    QVX_ExperimentList list;
    std::vector<std::unique_ptr<QVX_SourceProcessor>> processors;
    QVX_PhotometryDataFile photo[kViews];
    QVX_JobEnvironment env;
    RecordingPrompts prompts;
    HWND window = nullptr;
    std::vector<int> notices;
};

} // namespace exports_test
