// A recording that ends with the process: a child process (this program, running only the child
// case below) starts the program on the three-wavelength rig and records every source; once
// every recorder has written some seconds of frames, the child is killed with SIGKILL. What it
// left is then read back: every video file is an own recording with its settings chunk, the
// photometry and track data files hold their records with a record count that fits them, within
// a second of the frames of their video, and the program opens the behaviour file as an own
// recording with its settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gl_environment.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/experiments/photofile.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/model/trackformat.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"

extern char** environ;

namespace {

using namespace norv::road;
using norv::test::WaitUntil;

// The folder the child records into and leaves its mark in; set only in the child's environment.
constexpr const char* kChildFolderVariable = "NORV_CRASH_CHILD_FOLDER";
constexpr const char* kChildCase = "RoadCrashChild.DISABLED_child_records_until_it_is_killed";
// Frames every recorder has written before the child says it is ready to be killed.
constexpr int kFramesBeforeKill = 150;

std::string FileText(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The child: records every source until it is killed (it never stops on its own within the
// run's time). Run only when the parent starts it.
TEST(RoadCrashChild, DISABLED_child_records_until_it_is_killed)
{
    const char* folderText = std::getenv(kChildFolderVariable);
    if (!folderText)
        GTEST_SKIP() << "started only by the interrupted-recording road";
    NORV_REQUIRE_DISPLAY();
    const std::filesystem::path folder(folderText);
    norv::test::ScopedUserFolders users;
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitUntil([] { return LiveViews().size() >= 4; })) << LastLogLines();
    const std::vector<int> views = LiveViews();
    UseRoadExperiment(*program.Frame(), folder / "rec");
    PressOkOnDialogs dialogs;
    ASSERT_TRUE(program.Command(kRecord));
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(views.begin(), views.end(), [](int v) { return GetSourceProcessor(v)->IsRecordStarted(); });
    })) << LastLogLines();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::all_of(views.begin(), views.end(), [](int v) {
                CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder();
                return r && r->GetFramesWritten() >= kFramesBeforeKill;
            });
        },
        240))
        << LastLogLines();
    std::ofstream(folder / "recording") << "ready\n";
    WaitUntil([] { return false; }, 280);
}

// One data file beside its video: the records a reader takes, and whether their frame numbers
// run from 0 without a gap (the count's records are exactly the ones that end the file).
struct DataRecords {
    bool opened = false;
    long records = 0;
    bool inOrder = false;
};

DataRecords ReadPhotometryFile(const std::filesystem::path& p)
{
    DataRecords out;
    QVX_PhotometryDataFile file;
    out.opened = file.Open(p.string());
    if (!out.opened)
        return out;
    out.records = file.GetRecordCount();
    out.inOrder = true;
    QVX_PhotometryDataFile::Record r;
    for (long i = 0; i < out.records && out.inOrder; ++i)
        out.inOrder = file.ReadRecord(r) && r.frame == i;
    return out;
}

DataRecords ReadTrackFile(const std::filesystem::path& p)
{
    DataRecords out;
    const std::string bytes = FileText(p);
    QVX_TrackHeader h;
    std::string error;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    out.opened = DecodeTrackHeader(std::span<const std::uint8_t>(b, bytes.size()), h, &error);
    if (!out.opened)
        return out;
    out.records = h.records;
    out.inOrder = bytes.size() == std::size_t(h.RecordOffset(h.records));
    QVX_TrackRecord r;
    for (long i = 0; i < out.records && out.inOrder; ++i) {
        DecodeTrackRecord(h, b + h.RecordOffset(i), r);
        out.inOrder = r.frame == i;
    }
    return out;
}

class RoadCrash : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    // Starts the child case of this program with its output in the folder; its temp folders
    // (user folders included) go below the folder too.
    pid_t StartChild()
    {
        std::filesystem::create_directories(dir_.path() / "tmp");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            // The child's own temp folder and case; no test-run options of the parent (an
            // output file of its own, a filter) reach it.
            if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind(std::string(kChildFolderVariable) + "=", 0) != 0 &&
                entry.rfind("GTEST_", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("TMPDIR=" + (dir_.path() / "tmp").string());
        env.push_back(std::string(kChildFolderVariable) + "=" + dir_.path().string());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = std::string("--gtest_filter=") + kChildCase;
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string output = (dir_.path() / "child.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    std::string ChildOutput() const
    {
        const std::string text = FileText(dir_.path() / "child.txt");
        return "\nthe child's output (end):\n" + text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    }

    norv::test::TempDir dir_;
};

TEST_F(RoadCrash, a_recording_killed_with_its_process_opens_as_own_recordings_with_their_data)
{
    const pid_t child = StartChild();
    ASSERT_GT(child, 0) << "the child cannot be started";
    int status = 0;
    bool exited = false;
    const bool ready = WaitUntil(
        [&] {
            if (waitpid(child, &status, WNOHANG) == child)
                exited = true;
            return exited || std::filesystem::exists(dir_.path() / "recording");
        },
        280);
    if (!exited) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ready && !exited) << "the child did not reach its recording" << ChildOutput();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const std::filesystem::path rec = dir_.path() / "rec";
    const std::vector<std::filesystem::path> avis = FilesIn(rec, ".AVI");
    ASSERT_GE(avis.size(), 4u) << "one video file per source" << ChildOutput();
    std::map<std::string, std::pair<int, double>> framesOf;  // file stem: frames, frame rate
    for (const std::filesystem::path& avi : avis) {
        CAviReader reader;
        reader.Open(avi.string());
        ASSERT_TRUE(reader.IsOpenedOk()) << avi << ": " << reader.GetLastProblem();
        EXPECT_TRUE(reader.IsOwnRecording()) << avi;
        EXPECT_TRUE(reader.IsRecoveredRecording()) << avi;
        EXPECT_GT(reader.GetSettingsSize(), 0) << avi << ": the settings chunk";
        EXPECT_GT(reader.GetDescriptionSize(), 0) << avi << ": the per-frame description";
        const int frames = reader.GetFrameCount();
        EXPECT_GE(frames, kFramesBeforeKill) << avi;
        // The last whole frame: its picture and its per-frame data.
        std::vector<uint8_t> bgr(std::size_t(reader.GetWidth()) * reader.GetHeight() * 3);
        std::vector<uint8_t> data(1 << 16);
        int32_t size = 0;
        EXPECT_EQ(reader.ReadFrame(bgr.data(), data.data(), int32_t(data.size()), &size, frames - 1), CAviReader::kReadOk)
            << avi << ": " << reader.GetLastProblem();
        EXPECT_GT(size, 0) << avi;
        framesOf[avi.stem().string()] = {frames, reader.GetFrameRate()};
    }

    // The data files: readable as they are, within a second of their video's frames.
    const auto within = [&](const std::string& videoStem, const std::filesystem::path& dataFile, const DataRecords& d) {
        ASSERT_TRUE(d.opened) << dataFile;
        EXPECT_TRUE(d.inOrder) << dataFile << ": the records the count names do not end the file in order";
        const auto it = framesOf.find(videoStem);
        ASSERT_NE(it, framesOf.end()) << dataFile << " has no video file " << videoStem;
        const int frames = it->second.first;
        const double oneSecond = std::ceil(it->second.second);
        EXPECT_LE(std::abs(d.records - frames), oneSecond)
            << dataFile << ": " << d.records << " records beside " << frames << " frames";
    };
    const std::vector<std::filesystem::path> photometry = FilesIn(rec, ".ktpt");
    EXPECT_GE(photometry.size(), 1u) << "the photometry data files";
    for (const std::filesystem::path& p : photometry)
        within(p.stem().string(), p, ReadPhotometryFile(p));
    const std::vector<std::filesystem::path> tracks = FilesIn(rec, ".kttk");
    for (const std::filesystem::path& p : tracks)
        within(p.stem().string() + "_Beh", p, ReadTrackFile(p));

    // The program opens the behaviour recording as an own recording, with its settings chunk.
    norv::test::ScopedUserFolders users;
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }));
    UseRoadExperiment(frame, rec);
    const int files = IndexOf(frame.GetVideoState(), VideoConfiguration::Files);
    ASSERT_GE(files, 0);
    frame.OnVideoSourceChanged(files);
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }));
    // The behaviour file view is on (its toolbar button).
    constexpr UINT kBehaviourFile = 33460;
    if (!TheVideoConfig().fileOn[0]) {
        ASSERT_TRUE(program.Command(kBehaviourFile));
    }
    ASSERT_TRUE(TheVideoConfig().fileOn[0]);
    const auto behaviour = std::find_if(avis.begin(), avis.end(), [](const std::filesystem::path& p) {
        return p.stem().string().find("_Beh") != std::string::npos;
    });
    ASSERT_NE(behaviour, avis.end());
    ASSERT_TRUE(frame.OpenVideoFileForView(0, behaviour->string())) << LastLogLines();
    QVX_SourceProcessor* played = GetSourceProcessor(0);
    ASSERT_TRUE(played->IsVideoFileOpen());
    EXPECT_TRUE(played->IsOwnRecordingOpen());
    EXPECT_NE(played->GetFileSettings(), nullptr) << "the settings chunk is used";
    EXPECT_EQ(played->GetFileFrameCount(), framesOf[behaviour->stem().string()].first);
    // The fiber recordings open in their views, which the switch to Files turned on: playback
    // waits for a file in every view that is on, and an experiment is current, so these views
    // cannot be turned off.
    const PhotometryViewAssignment& roles = frame.GetVideoState().roles;
    for (const auto& [suffix, view] : {std::pair{"_465nm", roles.view465}, std::pair{"_560nm", roles.view560},
                                       std::pair{"_410nm", roles.view410}}) {
        ASSERT_TRUE(TheVideoConfig().fileOn[static_cast<std::size_t>(view)]) << "view " << view + 1 << " is on in Files";
        const auto fiber = std::find_if(avis.begin(), avis.end(), [&](const std::filesystem::path& p) {
            return p.stem().string().find(suffix) != std::string::npos;
        });
        ASSERT_NE(fiber, avis.end()) << "no recording " << suffix;
        ASSERT_TRUE(frame.OpenVideoFileForView(view, fiber->string())) << *fiber << LastLogLines();
        EXPECT_TRUE(GetSourceProcessor(view)->IsOwnRecordingOpen()) << *fiber;
    }
    if (!IsFilePlaybackAdvancing(frame.GetFilePlayback().state)) {
        ASSERT_TRUE(program.Command(ID_FILE_PLAYBACK));
    }
    EXPECT_TRUE(WaitUntil([&] { return played->GetShownFrameIndex() >= 5; }, 30)) << LastLogLines();
    program.Close();
}

} // namespace
