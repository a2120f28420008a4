// The main frame's external data sender and synchronisation thread: which editions make them,
// synchronised frames of a played demo video reaching a loopback UDP receiver as frame packets,
// and the close that stops the thread without a hang.
#include <QApplication>
#include <QMainWindow>
#include <QSlider>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "gl_environment.h"
#include "rig_frame_fixture.h"
#include "platform/rig/rig.h"
#include "platform/rig/scene_arena.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/tdt_listener.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/model/extsender.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/syncqueue.h"

namespace {

using norv::test::DecodeTdtPacket;
using norv::test::Pump;
using norv::test::TdtListener;
using norv::test::TdtPacket;
using norv::test::TdtU16;
using norv::test::TdtU32;
using norv::test::WaitUntil;

class FrameSyncTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        CMainFrame::SetExtSenderPort(CTDTSender::kDefaultPort);
        RigFrameTest::TearDown();
    }

    // The edition of `letters` without a rig.
    void UseEditionWithoutRig(const char* letters)
    {
        UseEdition(letters);
        rig::UninstallRig();
    }

    void CloseAndJoin() { CloseFrame(); }

    // The behaviour-recording edition playing files, its TDT link connected to `receiver` on the
    // loopback; the frame's sender in sender_.
    void StartFilesLinkedTo(TdtListener& receiver)
    {
        CMainFrame::SetExtSenderPort(receiver.port());
        UseEditionWithoutRig("BCF");
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", "10000000");
        MakeFrame();
        ASSERT_TRUE(WaitUntil([&] { return GetSourceProcessor(0) != nullptr; }));
        sender_ = frame_->GetExtSender();
        ASSERT_NE(sender_, nullptr);
        CTDTSender& tdt = sender_->GetTDTSender();
        tdt.SetNetBiosName("127.0.0.1");
        ASSERT_EQ(tdt.Connect(), CTDTSender::kConnected);
    }

    // A demo video of `frames` frames at `rate` frames a second (20 unless given), opened in
    // view 0.
    void OpenDemoVideo(int frames, int rate = kDemoRate)
    {
        demovideo::Options options;
        options.folder = dir_.path();
        options.frames = frames;
        options.framesPerSecond = rate;
        const demovideo::Result demo = demovideo::Write(options);
        ASSERT_TRUE(demo.ok) << demo.problem;
        ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    }

    // The frame packets received, decoded, until the one of the newest frame the processor
    // processed has come and the sender is idle (read again each round: the file's last frame
    // may still be in the processor).
    // With `mode` given, the last packet is also one in that tracking mode (a frame sent again
    // after a tracker switch follows the packet it went out in while the file played).
    bool ReceiveFramePacketsToTheLast(TdtListener& receiver, QVX_SourceProcessor& processor,
                                      std::vector<TdtPacket>& frames, int mode = -1)
    {
        std::vector<std::vector<std::uint8_t>> packets;
        return WaitUntil([&] {
            receiver.Drain(packets);
            frames.clear();
            for (const auto& p : packets)
                if (p.size() >= 8 && TdtU16(p, 6) == kTdtPacketFrame)
                    frames.push_back(DecodeTdtPacket(p));
            // The last packet names the file's frame shown last.
            const auto shown = static_cast<std::uint32_t>(processor.GetShownFrameIndex());
            return !frames.empty() && frames.back().frameNumber == shown && (mode < 0 || frames.back().mode == mode) &&
                   sender_->WaitUntilIdle(0);
        });
    }

    static constexpr int kDemoRate = 20;
    CExtSender* sender_ = nullptr;
};

TEST_F(FrameSyncTest, the_edition_decides_on_the_sender_and_the_synchronisation_thread)
{
    const struct {
        const char* edition;
        bool sender;
        bool thread;
    } cases[] = {
        {"BC", false, false},   // neither flag F, I nor 3D features
        {"BCG", false, true},   // 3D features: the thread alone
        {"BCF", true, true},    // flag F: the sender and the thread
        {"BCI", true, true},    // flag I
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        UseEditionWithoutRig(c.edition);
        MakeFrame();
        ASSERT_TRUE(frame_);
        CExtSender* sender = frame_->GetExtSender();
        EXPECT_EQ(sender != nullptr, c.sender);
        EXPECT_EQ(frame_->GetRecordingState().extSender, sender);
        if (sender) {
            EXPECT_FALSE(sender->IsConnected());
        }
        QVX_SyncThread* thread = frame_->GetSyncThread();
        EXPECT_EQ(thread != nullptr && thread->IsRunning(), c.thread);
        CloseAndJoin();
        SetVantorApp(nullptr);
        core_.reset();
    }
}

TEST_F(FrameSyncTest, the_synchronised_views_follow_the_file_sources_switched_on_and_off)
{
    UseEditionWithoutRig("BCF");
    core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
    core_->WriteProfileString("MainFrame", "FileViews", "10000000");
    MakeFrame();
    ASSERT_TRUE(WaitUntil([&] { return GetSourceProcessor(1) != nullptr; }));
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    EXPECT_EQ(frame_->GetSyncViews(), std::vector<int>{0});
    frame_->ActivateFileSource(2);
    EXPECT_EQ(frame_->GetSyncViews(), (std::vector<int>{0, 2}));
    frame_->ActivateFileSource(0);
    EXPECT_EQ(frame_->GetSyncViews(), std::vector<int>{2});
    ASSERT_NE(frame_->GetSyncThread(), nullptr);
    EXPECT_TRUE(frame_->GetSyncThread()->IsRunning());
}

TEST_F(FrameSyncTest, synchronised_frames_of_a_played_demo_video_reach_the_receiver_and_the_close_stops_the_thread)
{
    TdtListener receiver;
    CMainFrame::SetExtSenderPort(receiver.port());
    UseEditionWithoutRig("BCF");
    core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
    core_->WriteProfileString("MainFrame", "FileViews", "10000000");
    MakeFrame();
    ASSERT_TRUE(WaitUntil([&] { return GetSourceProcessor(0) != nullptr; }));
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    ASSERT_EQ(frame_->GetSyncViews(), std::vector<int>{0});
    CExtSender* sender = frame_->GetExtSender();
    ASSERT_NE(sender, nullptr);
    CTDTSender& tdt = sender->GetTDTSender();
    tdt.SetNetBiosName("127.0.0.1");
    ASSERT_EQ(tdt.Connect(), CTDTSender::kConnected);

    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 12;
    // At 20 frames per second every frame is played (faster files pass some over).
    options.framesPerSecond = 20;
    const demovideo::Result demo = demovideo::Write(options);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    // A file opened stands on its first frame; Play plays it.
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));

    // The file plays to its end first; then every frame packet the sender still holds goes out.
    // Every processed frame gets its packet, numbered by the file's frame, even when the view
    // processes several frames before the synchronisation thread wakes.
    QVX_SourceProcessor* processor = GetSourceProcessor(0);
    ASSERT_TRUE(WaitUntil([&] { return frame_->GetFilePlayback().atEnd[0].load(); }))
        << "processed " << processor->GetFramesProcessed() << ", skipped " << processor->GetFramesSkipped();
    // At 20 frames per second the files move on a frame a tick, and only a frame that stays
    // unread for two seconds is passed over: every frame is processed or skipped. On a busy
    // machine the last one may still be in the processor when the end is flagged.
    EXPECT_TRUE(WaitUntil([&] {
        return processor->GetFramesProcessed() + processor->GetFramesSkipped() == options.frames;
    })) << "processed " << processor->GetFramesProcessed() << ", skipped " << processor->GetFramesSkipped();
    const int processed = processor->GetFramesProcessed();
    ASSERT_GT(processed, 0);
    const std::uint32_t last = static_cast<std::uint32_t>(options.frames - 1);
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<std::uint32_t> frameNumbers;
    ASSERT_TRUE(WaitUntil([&] {
        receiver.Drain(packets);
        frameNumbers.clear();
        for (const auto& p : packets)
            if (p.size() >= 34 && TdtU16(p, 6) == kTdtPacketFrame)
                frameNumbers.push_back(TdtU32(p, 16));
        return frameNumbers.size() >= static_cast<std::size_t>(processed) && sender->WaitUntilIdle(0);
    })) << "frame packets " << frameNumbers.size() << " (last " << (frameNumbers.empty() ? -1 : static_cast<long>(frameNumbers.back()))
        << "), sync packets " << frame_->GetSyncThread()->GetPacketCount() << ", processed " << processed;
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(frameNumbers.size(), static_cast<std::size_t>(processed)) << "one packet per processed frame";
    EXPECT_EQ(frameNumbers.back(), last) << "the packets name the file's frames";
    EXPECT_EQ(std::set<std::uint32_t>(frameNumbers.begin(), frameNumbers.end()).size(),
              static_cast<std::size_t>(options.frames))
        << "every played frame is sent";
    EXPECT_EQ(TdtU16(packets.front(), 6), kTdtPacketGreeting);
    for (std::size_t k = 0; k < frameNumbers.size(); ++k) {
        EXPECT_LE(frameNumbers[k], last);
        // The frame standing before Play may be processed more than once; each time it is sent.
        if (k > 0) {
            EXPECT_GE(frameNumbers[k], frameNumbers[k - 1]) << "packet " << k;
        }
    }
    for (const auto& p : packets) {
        if (TdtU16(p, 6) != kTdtPacketFrame)
            continue;
        EXPECT_EQ(TdtU32(p, 12), p.size() - kTdtHeaderBytes);
        EXPECT_EQ(TdtU16(p, 32), 1u) << "one camera list per synchronised view";
    }
    EXPECT_EQ(sender->GetFramesDropped(), 0u);

    CloseAndJoin();
    EXPECT_EQ(frame_, nullptr);
}


// The tracking mode switched by its command after the link is up: every frame packet, decoded
// by the layout, says the new mode and holds one point per object of that mode (the whole body:
// one), found or marked missing; the events are 0 or 1, as many in every packet.
TEST_F(FrameSyncTest, frame_packets_follow_a_switch_of_the_tracking_mode_with_one_slot_per_object)
{
    TdtListener receiver;
    ASSERT_NO_FATAL_FAILURE(StartFilesLinkedTo(receiver));
    constexpr int kFrames = 12;
    ASSERT_NO_FATAL_FAILURE(OpenDemoVideo(kFrames));
    QVX_SourceProcessor* processor = GetSourceProcessor(0);
    ASSERT_NE(processor->GetTrackingMode(), 1) << "the command switches to the body, not off";
    frame_->OnCmdMsg(32820, ui::CmdCode::Execute, nullptr);  // Tracker > Object Contour
    ASSERT_EQ(processor->GetTrackingMode(), 1);
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return frame_->GetFilePlayback().atEnd[0].load(); }));
    // The switch processes the frame the file stands on once more in the new mode: every frame
    // of the file is processed or skipped, and the first one may be processed twice.
    ASSERT_TRUE(WaitUntil([&] {
        return processor->GetFramesProcessed() + processor->GetFramesSkipped() >= kFrames;
    })) << "processed " << processor->GetFramesProcessed() << ", skipped " << processor->GetFramesSkipped();
    // The newest frame processed goes last.
    std::vector<TdtPacket> frames;
    ASSERT_TRUE(ReceiveFramePacketsToTheLast(receiver, *processor, frames)) << "frame packets " << frames.size();
    const std::size_t events = static_cast<std::size_t>(processor->GetEventCount());
    // A frame the file stood on before the switch went out in the mode it was tracked in (LEDs,
    // three slots); from the switch on every packet says the body and holds its one slot.
    bool switched = false;
    for (const TdtPacket& f : frames) {
        SCOPED_TRACE(f.frameNumber);
        ASSERT_TRUE(f.ok) << "the packet follows the layout to its last byte";
        ASSERT_EQ(f.cameras.size(), 1u);
        switched = switched || f.mode == 1;
        if (!switched) {
            EXPECT_EQ(f.mode, 2) << "the mode before the switch";
            EXPECT_EQ(f.cameras[0].size(), 3u) << "a slot per LED";
            continue;
        }
        EXPECT_EQ(f.mode, 1) << "the mode switched to, and no way back";
        ASSERT_EQ(f.cameras[0].size(), 1u) << "one slot: the body";
        const auto [x, y] = f.cameras[0][0];
        const bool missing = x < 0 || y < 0;
        EXPECT_TRUE(missing || (x < demovideo::kBehaviourWidth && y < demovideo::kBehaviourHeight));
        EXPECT_EQ(f.events.size(), events);
        for (std::uint8_t e : f.events)
            EXPECT_LE(e, 1);
    }
    EXPECT_EQ(frames.back().mode, 1);
    for (std::size_t k = 1; k < frames.size(); ++k)
        EXPECT_EQ(frames[k].sequence, frames[k - 1].sequence + 1);
    CloseAndJoin();
}

// A 30 frames-a-second file on the 50 ms playback timer: the ticks move it on by one or two
// frames, and every frame goes out once in order, stamped with its recorded time, the frames a
// tick moves over as well as the shown ones. A seek back with the video edit pane's slider sends
// the frame sought with its own time; the tracker switched while the file plays sends the new
// mode in the very next packet.
TEST_F(FrameSyncTest, every_frame_of_a_fast_file_goes_out_with_its_recorded_time_after_a_seek_and_a_tracker_switch)
{
    TdtListener receiver;
    ASSERT_NO_FATAL_FAILURE(StartFilesLinkedTo(receiver));
    constexpr int kFrames = 45;
    ASSERT_NO_FATAL_FAILURE(OpenDemoVideo(kFrames, 30));
    QVX_SourceProcessor* processor = GetSourceProcessor(0);
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return frame_->GetFilePlayback().atEnd[0].load(); }));
    std::vector<TdtPacket> frames;
    ASSERT_TRUE(ReceiveFramePacketsToTheLast(receiver, *processor, frames)) << "frame packets " << frames.size();
    std::vector<std::uint32_t> numbers;
    for (const TdtPacket& f : frames) {
        ASSERT_TRUE(f.ok);
        EXPECT_NEAR(f.time, processor->GetFileFrameTime(static_cast<int>(f.frameNumber)), 1e-9) << f.frameNumber;
        // The frame standing before Play may go out more than once.
        if (numbers.empty() || numbers.back() != f.frameNumber)
            numbers.push_back(f.frameNumber);
    }
    std::vector<std::uint32_t> all(kFrames);
    for (int i = 0; i < kFrames; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    EXPECT_EQ(numbers, all) << "every frame of the file, once and in order";
    EXPECT_GT(processor->GetFileFrameTime(kFrames - 1), 1.0) << "the file's times are its frames' own";

    ASSERT_TRUE(frame_->OnCmdMsg(kVideoEditPaneId, ui::CmdCode::Execute, nullptr));
    Pump();
    CVideoEditView* edit = GetVideoEditView();
    ASSERT_TRUE(edit && edit->GetSlider());
    edit->GetSlider()->setValue(2);  // the slider counts frames from 1: frame 1
    Pump();
    ASSERT_TRUE(ReceiveFramePacketsToTheLast(receiver, *processor, frames));
    EXPECT_EQ(frames.back().frameNumber, 1u);
    EXPECT_NEAR(frames.back().time, processor->GetFileFrameTime(1), 1e-9) << "the frame's recorded time";
    EXPECT_LT(frames.back().time, 0.1);

    // Played again from the start, the tracker switched on while the file plays.
    edit->GetSlider()->setValue(1);
    Pump();
    ASSERT_TRUE(ReceiveFramePacketsToTheLast(receiver, *processor, frames));
    const std::int32_t oldMode = frames.back().mode;
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return processor->GetShownFrameIndex() >= 3; }));
    frame_->OnCmdMsg(oldMode == 1 ? 32821 : 32820, ui::CmdCode::Execute, nullptr);  // Tracker > LEDs or Object Contour
    const int newMode = processor->GetTrackingMode();
    ASSERT_NE(newMode, oldMode);
    // The packets since the rewind: the old mode while the file played, then only the new one.
    ASSERT_TRUE(ReceiveFramePacketsToTheLast(receiver, *processor, frames, newMode)) << "no packet in the new mode";
    std::size_t k = 0;
    while (k < frames.size() && frames[k].mode == oldMode)
        ++k;
    ASSERT_LT(k, frames.size()) << "no packet in the new mode";
    for (; k < frames.size(); ++k)
        EXPECT_EQ(frames[k].mode, newMode) << "packet " << k << ", frame " << frames[k].frameNumber;
    EXPECT_EQ(frames.back().frameNumber, static_cast<std::uint32_t>(processor->GetShownFrameIndex()))
        << "the frame the switch stopped on goes out in the new mode";
    CloseAndJoin();
}

// An event of the played source goes out in every frame packet as the processor evaluated it: a
// zone around the arena's centre with "present in" at once is 1 in the packets whose body slot
// lies well inside the zone and 0 in those well outside, and the animal's walk gives both.
TEST_F(FrameSyncTest, frame_packets_carry_the_state_of_a_zone_event_as_the_body_enters_and_leaves_it)
{
    TdtListener receiver;
    ASSERT_NO_FATAL_FAILURE(StartFilesLinkedTo(receiver));
    ASSERT_NO_FATAL_FAILURE(OpenDemoVideo(120));
    QVX_SourceProcessor* processor = GetSourceProcessor(0);
    frame_->OnCmdMsg(32820, ui::CmdCode::Execute, nullptr);  // Tracker > Object Contour
    ASSERT_EQ(processor->GetTrackingMode(), 1);

    rig::ArenaSceneOptions sceneOptions;
    sceneOptions.width = demovideo::kBehaviourWidth;
    sceneOptions.height = demovideo::kBehaviourHeight;
    sceneOptions.framesPerSecond = kDemoRate;
    const rig::ArenaScene scene(sceneOptions);
    const float cx = static_cast<float>(scene.ArenaCenterX() - 0.5);
    const float cy = static_cast<float>(scene.ArenaCenterY() - 0.5);
    const float arena = static_cast<float>(scene.ArenaRadius());
    const float zoneRadius = arena * 0.45f;
    {
        QVX_ProcessorLock lock(*processor);
        processor->SetRetrackMode(true);  // tracked again, not the file's recorded data
        ASSERT_NE(processor->AddArenaCircle(cx, cy, arena - 6.0f, arena - 6.0f, 0, QVX_OpUnion), nullptr);
        processor->SetBodyThreshold(170);
        processor->SetBodyMinArea(201);
        QVX_BasicZOI* zone = processor->AddStaticZone();
        zone->threshold = 1;
        const int zoneIndex = processor->GetZoneCount() - 1;
        ASSERT_NE(processor->AddZoneCircle(zoneIndex, cx, cy, zoneRadius, zoneRadius, 0, QVX_OpUnion), nullptr);
        processor->RebuildScene();
        QVX_TrackEvent* e = processor->AddEvent();
        e->SetTarget(QVX_EventZone);
        e->zone = zoneIndex;
        e->condition = QVX_CondPresentIn;
        e->timeThreshold = 0;
    }
    const std::size_t events = static_cast<std::size_t>(processor->GetEventCount());
    ASSERT_GE(events, 1u);

    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return frame_->GetFilePlayback().atEnd[0].load(); }, 60));
    std::vector<TdtPacket> frames;
    ASSERT_TRUE(ReceiveFramePacketsToTheLast(receiver, *processor, frames)) << "frame packets " << frames.size();

    int inside = 0, outside = 0;
    std::string wrong;
    for (const TdtPacket& f : frames) {
        SCOPED_TRACE(f.frameNumber);
        ASSERT_TRUE(f.ok);
        if (f.mode != 1 || f.cameras.size() != 1 || f.cameras[0].size() != 1 || f.events.size() != events)
            continue;
        const auto [x, y] = f.cameras[0][0];
        if (x < 0 || y < 0)
            continue;
        const float d = std::hypot(x - cx, y - cy);
        const std::uint8_t state = f.events.back();
        if (d < zoneRadius - 4.0f) {
            ++inside;
            if (state != 1 && wrong.size() < 300)
                wrong += " 0 at distance " + std::to_string(d) + ";";
        } else if (d > zoneRadius + 4.0f) {
            ++outside;
            if (state != 0 && wrong.size() < 300)
                wrong += " 1 at distance " + std::to_string(d) + ";";
        }
    }
    std::string seen;
    for (std::size_t k = 0; k < frames.size() && k < 8; ++k) {
        const TdtPacket& f = frames[k * frames.size() / 8];
        seen += " mode " + std::to_string(f.mode) + " events " + std::to_string(f.events.size());
        if (f.cameras.size() == 1 && !f.cameras[0].empty())
            seen += " (" + std::to_string(f.cameras[0][0].first) + ", " + std::to_string(f.cameras[0][0].second) + ")";
        seen += ";";
    }
    EXPECT_GT(inside, 0) << "packets with the body inside the zone, of " << frames.size() << ":" << seen;
    EXPECT_GT(outside, 0) << "packets with the body outside the zone, of " << frames.size();
    EXPECT_TRUE(wrong.empty()) << "the event state is the body's place:" << wrong;
    CloseAndJoin();
}

} // namespace
