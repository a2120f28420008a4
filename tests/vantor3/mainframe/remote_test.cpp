// The remote recording commands of the recording server's window link on the real frame over the
// three-wavelength rig: a record that is not exactly one known command is refused without
// touching a recorder; a command to sources that are not armed moves the remote input and is
// reported as discarded.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rig_frame_fixture.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

std::vector<std::uint8_t> Record(std::uint32_t command)
{
    return {std::uint8_t(command), std::uint8_t(command >> 8), std::uint8_t(command >> 16), std::uint8_t(command >> 24)};
}

std::vector<std::string> CodesSince(int from)
{
    NorvLog& log = TheNorvLog();
    std::vector<std::string> codes;
    for (int i = from + 1; i <= log.m_lastIndex.load(); ++i)
        if (!log.GetEntryCode(i).empty())
            codes.push_back(log.GetEntryCode(i));
    return codes;
}

bool Has(const std::vector<std::string>& codes, const char* code)
{
    for (const std::string& c : codes)
        if (c == code)
            return true;
    return false;
}

class RemoteCommandTest : public norv::test::RigFrameTest {};

TEST_F(RemoteCommandTest, records_are_checked_and_drive_the_remote_inputs_of_the_sources)
{
    UseEdition("BCL");
    ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    const int first = frame_->FirstCameraSource();
    ASSERT_GE(first, 0);
    QVX_SourceProcessor* p = GetSourceProcessor(first);
    ASSERT_NE(p, nullptr);
    CVideoRecorder* r = p->GetVideoRecorder();
    ASSERT_NE(r, nullptr);

    // Not one known command: refused, nothing moves.
    struct Bad {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Bad bad[] = {{"three bytes", {0, 0, 0}}, {"five bytes", {0, 0, 0, 0, 0}}, {"command 4", Record(4)},
                       {"command 0x100", Record(0x100)}, {"no bytes", {}}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_FALSE(frame_->OnRemoteCommandRecord(b.bytes.empty() ? nullptr : b.bytes.data(),
                                                   static_cast<DWORD>(b.bytes.size())));
        EXPECT_FALSE(r->GetInputLevelB());
        EXPECT_FALSE(r->GetInputLevelA());
        EXPECT_FALSE(p->IsRecordStarted());
    }

    // Not armed: the input follows the command, the command is reported as discarded.
    const auto start = Record(0), pause = Record(1), stop = Record(2), resume = Record(3);
    int from = TheNorvLog().m_lastIndex.load();
    ASSERT_TRUE(frame_->OnRemoteCommandRecord(pause.data(), 4));
    Pump();
    EXPECT_TRUE(r->GetInputLevelA());
    EXPECT_TRUE(Has(CodesSince(from), "C129")) << "pause discarded";
    ASSERT_TRUE(frame_->OnRemoteCommandRecord(resume.data(), 4));
    Pump();
    EXPECT_FALSE(r->GetInputLevelA());
    from = TheNorvLog().m_lastIndex.load();
    ASSERT_TRUE(frame_->OnRemoteCommandRecord(start.data(), 4));
    Pump();
    EXPECT_TRUE(r->GetInputLevelB());
    EXPECT_FALSE(p->IsRecordStarted());
    EXPECT_TRUE(Has(CodesSince(from), "C127")) << "start discarded";
    from = TheNorvLog().m_lastIndex.load();
    ASSERT_TRUE(frame_->OnRemoteCommandRecord(stop.data(), 4));
    Pump();
    EXPECT_FALSE(r->GetInputLevelB());
    EXPECT_TRUE(Has(CodesSince(from), "C128")) << "stop discarded";

    Pump();
    CloseFrame();
}

// Each stop's line names who stopped the recording, once per recording: in the edition linked to
// the acquisition system a remote stop is that system's, a user's Stop is the user's and a stop
// after the recording's duration is its stop condition's, not that system's, and a lost camera
// signal is named as the cause.
TEST_F(RemoteCommandTest, each_stop_of_a_remote_recording_is_logged_as_who_stopped_it)
{
    UseEdition("BCE");
    ASSERT_NO_FATAL_FAILURE(InstallRig("clock period_us=33333\n"
                                       "camera model=\"Firefly MV FMVU-03MTC\" serial=15230101 scene=arena seed=1\n"
                                       "camera model=\"Firefly MV FMVU-03MTC\" serial=15230102 scene=arena seed=2\n",
                                       -1));
    ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 800));
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras(); }, 60)) << "the camera is found" << [] {
        std::string t;
        for (int i = std::max(0, TheNorvLog().m_lastIndex.load() - 15); i <= TheNorvLog().m_lastIndex.load(); ++i)
            t += "\n  " + TheNorvLog().GetEntryCode(i) + " " + TheNorvLog().GetEntryMessage(i);
        return t;
    }();
    AddCurrentExperiment("Mouse A");
    std::filesystem::create_directories(dir_.path() / "rec" / "Mouse A");
    frame_->SetRecordingFolder((dir_.path() / "rec").string() + "/");
    ASSERT_TRUE(SourcesProcessed(1, 3));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(frame_->OnCmdMsg(32812, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return p->IsArmed() && p->AreRecordingFilesOpen(); }, 60));

    auto linesSince = [](int from) {
        std::vector<std::string> lines;
        for (int i = from + 1; i <= TheNorvLog().m_lastIndex.load(); ++i)
            lines.push_back(TheNorvLog().GetEntryCode(i) + " " + TheNorvLog().GetEntryMessage(i));
        return lines;
    };
    auto stoppedLine = [&](int from, const char* code) {
        for (const std::string& l : linesSince(from))
            if (l.rfind(std::string(code) + " ", 0) == 0 && l.find("stopped") != std::string::npos)
                return l;
        return std::string();
    };
    auto all = [&](int from) {
        std::string text;
        for (const std::string& l : linesSince(from))
            text += "\n  " + l;
        return text;
    };
    const auto start = Record(0), stop = Record(2);
    const struct {
        const char* how;
        const char* code;
        const char* text;
    } stops[] = {
        {"remote stop", "C140", "stopped by Norvek Orbin system"},
        {"user's Stop", "C142", "stopped locally"},
        {"stop condition", "C142", "stopped by its stop condition"},
    };
    for (const auto& k : stops) {
        SCOPED_TRACE(k.how);
        const std::string how = k.how;
        // The stop condition (as a settings file of the experiment editions brings it): a
        // recording ends after one second.
        StartStopConditions conditions;
        conditions.stopMode = how == "stop condition" ? 1 : 0;
        conditions.stopHours = conditions.stopMinutes = 0;
        conditions.stopSeconds = 1;
        frame_->GetRecordOwners().SetConditions(conditions);
        const int startFrom = TheNorvLog().m_lastIndex.load();
        ASSERT_TRUE(frame_->OnRemoteCommandRecord(start.data(), 4));
        ASSERT_TRUE(WaitUntil([&] { return p->IsRecordStarted() && p->GetVideoRecorder()->IsRecording(); }, 60))
            << all(startFrom - 12);
        const int from = TheNorvLog().m_lastIndex.load();
        if (how == "remote stop") {
            ASSERT_TRUE(frame_->OnRemoteCommandRecord(stop.data(), 4));
        } else if (how == "user's Stop") {
            ASSERT_TRUE(frame_->OnCmdMsg(32815, ui::CmdCode::Execute, nullptr));
        }
        ASSERT_TRUE(WaitUntil([&] { return !stoppedLine(from, k.code).empty(); }, 60)) << all(from);
        EXPECT_NE(stoppedLine(from, k.code).find(k.text), std::string::npos) << all(from);
        ASSERT_TRUE(WaitUntil([&] { return p->IsArmed() && p->AreRecordingFilesOpen() && !p->IsRecordStarted(); }, 60))
            << "armed again" << all(from);
        Pump();
        // One stop line for each recording, and the acquisition system named only for its own stop.
        const std::string avi = stoppedLine(from, k.code).substr(0, stoppedLine(from, k.code).find(" stopped"));
        int lines = 0;
        for (const std::string& l : linesSince(from))
            lines += l.find(avi.substr(avi.find(' ') + 1)) != std::string::npos && l.find("stopped") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, 1) << all(from);
        if (how != "remote stop") {
            EXPECT_EQ(stoppedLine(from, "C140"), "") << all(from);
        }
        // Only the remote stop takes the remote input off; the next remote start needs it off,
        // and a frame that sees it off (the recorder starts on the input's rise between frames).
        ASSERT_TRUE(frame_->OnRemoteCommandRecord(stop.data(), 4));
        const int frames = p->GetFramesProcessed();
        ASSERT_TRUE(WaitUntil([&] { return p->GetFramesProcessed() >= frames + 2; }, 60));
        Pump();
    }

    // The camera's signal lost during a remote recording: the watchdog (timer 100's once a second)
    // stops it and the line says why; the acquisition system did not stop it.
    const int lastFrom = TheNorvLog().m_lastIndex.load();
    ASSERT_TRUE(frame_->OnRemoteCommandRecord(start.data(), 4));
    ASSERT_TRUE(WaitUntil([&] { return p->IsRecordStarted() && p->GetVideoRecorder()->IsRecording(); }, 60))
        << all(lastFrom - 12);
    const int lostFrom = TheNorvLog().m_lastIndex.load();
    for (const auto& camera : rig_->Cameras())
        camera->Unplug();
    CTrackModeController* tm = GetTrackModeController();
    ASSERT_TRUE(WaitUntil([&] {
        frame_->WatchClockAndVideoSignals();
        return tm->IsVideoLost();
    }, 60)) << all(lostFrom);
    ASSERT_TRUE(WaitUntil([&] { return !p->IsRecordStarted() && !p->GetVideoRecorder()->IsRecording(); }, 60)) << all(lostFrom);
    Pump();
    EXPECT_NE(stoppedLine(lostFrom, "C140").find("stopped: the video signal was lost"), std::string::npos) << all(lostFrom);
    for (const std::string& l : linesSince(lostFrom))
        if (l.find(" stopped") != std::string::npos) {
            EXPECT_EQ(l.find("Norvek Orbin system"), std::string::npos) << l;
            EXPECT_EQ(l.find("stopped locally"), std::string::npos) << l;
        }
}

} // namespace
