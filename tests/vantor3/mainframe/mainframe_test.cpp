// The main frame on a real X display: the sources it makes for the edition over the simulated
// rig, camera frames reaching the processors and the display tiles, the Files configuration
// without a rig, a demo video played in a file source, and the close that stops and joins every
// thread of the video side.
#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "gl_environment.h"
#include "platform/display/viewwindow.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/core/trackmode.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

class FrameVideoTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        if (frame_)
            CloseAndJoin();
        RigFrameTest::TearDown();
    }

    // Closes the frame; every source goes with it.
    void CloseAndJoin()
    {
        EXPECT_TRUE(CloseFrame());
        for (int i = 0; i < kMaxVideoSources; ++i)
            EXPECT_EQ(GetSource(i), nullptr) << "source " << i << " outlived the frame";
    }

    bool Shown(const std::string& text) const
    {
        for (const auto& s : prompts_.shown)
            if (s.text == text)
                return true;
        return false;
    }
};

TEST_F(FrameVideoTest, three_wavelength_rig_gives_four_camera_sources_whose_frames_reach_the_tiles)
{
    UseEdition("BCL");
    InstallThreeWavelengthRig();
    MakeFrame();
    MainFrameVideoState& v = frame_->GetVideoState();
    const VideoConfigState& c = TheVideoConfig();
    ASSERT_TRUE(c.IsCameras());
    EXPECT_EQ(v.allowed, (std::vector<VideoConfiguration>{VideoConfiguration::Cameras, VideoConfiguration::Files}));
    EXPECT_EQ(v.selectedIndex, 0);
    EXPECT_FALSE(v.cameraStartRefused);
    for (int i = 0; i < kMaxVideoSources; ++i) {
        ASSERT_NE(GetSource(i), nullptr) << i;
        EXPECT_EQ(c.cameraOn[static_cast<std::size_t>(i)], i < 4) << i;
    }
    EXPECT_TRUE(GetSourceProcessor(0)->IsBehaviourView());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(GetSourceProcessor(i)->IsPhotometryView()) << i;
    EXPECT_EQ(GetSourceProcessor(1)->GetFrameWidth(), 800);
    CVideoSourceSet* sources = frame_->GetVideoSources();
    ASSERT_NE(sources, nullptr);
    EXPECT_TRUE(sources->HasEventLines()) << "the trigger box's lines serve the events";
    EXPECT_NE(win::FindPublishedWindow("NorvPhoto"), nullptr) << "the recording server finds the frame";

    // Frames: camera -> frame slot -> camera-frame thread -> processor -> display tile -> present.
    ASSERT_TRUE(WaitUntil([&] {
        return GetSourceProcessor(0)->GetFramesProcessed() >= 5 && GetSourceProcessor(1)->GetFramesProcessed() >= 3 &&
               sources->Display().GetTilesCopied(0) >= 3 && sources->Display().GetTilesCopied(1) >= 2;
    })) << "frames processed " << GetSourceProcessor(0)->GetFramesProcessed() << "/"
        << GetSourceProcessor(1)->GetFramesProcessed() << ", tiles " << sources->Display().GetTilesCopied(0) << "/"
        << sources->Display().GetTilesCopied(1) << ", dropped " << sources->Display().GetFramesDropped(0) << ", window "
        << frame_->GetDisplayWindow() << " ready " << (frame_->GetDisplayWindow() && frame_->GetDisplayWindow()->IsReady())
        << ", view " << GetVideoView(0) << ", prompts " << prompts_.shown.size();
    CVideoView* view = GetVideoView(0);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(frame_->GetDisplayWindow(), nullptr);
    EXPECT_TRUE(frame_->GetDisplayWindow()->IsReady());
    EXPECT_TRUE(WaitUntil([&] { return display::LastPresentedFrame(view->GetTargetWindow()).count > 2; }));

    // The first fiber view's tile, made from its 800x600 16-bit frames at the tile's size:
    // opaque grey pixels, of more than one level (the bundle's cores glow above the background).
    {
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        wnd->LockLayer(DisplayLayer::Video);
        const display::Texture& t = *wnd->SystemTexture(DisplayLayer::Video);
        const display::Rect r = wnd->TileRect(1);
        int notGrey = 0, lowest = 255, highest = 0;
        for (int y = r.top; y < r.top + wnd->GetTileHeight(); ++y)
            for (int x = r.left; x < r.left + wnd->GetTileWidth(); ++x) {
                const std::uint8_t* p = t.Bits() + static_cast<std::ptrdiff_t>(y) * t.Pitch() + x * 4;
                notGrey += !(p[0] == p[1] && p[1] == p[2] && p[3] == 255);
                lowest = std::min<int>(lowest, p[0]);
                highest = std::max<int>(highest, p[0]);
            }
        wnd->UnlockLayer(DisplayLayer::Video);
        EXPECT_EQ(notGrey, 0);
        EXPECT_LT(lowest, highest) << "the fiber view's tile is one level only";
    }

    // Recording: the live frames reach the recorders; their stop notices come back to the frame,
    // which clears each recorder's files-open flag and arm.
    for (int i = 0; i < 4; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        CVideoRecorder* rec = p->GetVideoRecorder();
        ASSERT_NE(rec, nullptr) << i;
        const std::string base = "view" + std::to_string(i);
        rec->SetRecordingFolder(dir_.path().string());
        rec->SetFileNamesWithData((dir_ / (base + ".AVI")).c_str(), (base + ".AVI").c_str(), (dir_ / (base + ".dat")).c_str(),
                                  "data", (dir_ / (base + ".DVT")).c_str(), (base + ".DVT").c_str(),
                                  (dir_ / (base + ".evt")).c_str(), "events", 0);
        ASSERT_TRUE(p->BuildFrameHeader()) << i;
    }
    CTrackModeController* run = GetTrackModeController();
    ASSERT_NE(run, nullptr);
    run->StartRecordingAll();
    const int recordedFrom = GetSourceProcessor(0)->GetFramesProcessed();
    ASSERT_TRUE(WaitUntil([&] { return GetSourceProcessor(0)->GetFramesProcessed() >= recordedFrom + 10; }));
    run->StopRecordingAll();
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (GetSourceProcessor(i)->GetVideoRecorder()->AreFilesOpen())
                return false;
        return !run->IsAnyActiveSourceRecording();
    }));
    {
        CAviReader reader;
        reader.Open((dir_ / "view0.AVI").string());
        ASSERT_TRUE(reader.IsOpenedOk()) << reader.GetLastProblem();
        EXPECT_GE(reader.GetFrameCount(), 5);
    }

    // To Files and back: the cameras stop and are released, then run again.
    EXPECT_EQ(frame_->OnVideoSourceChanged(1), 1);
    ASSERT_TRUE(c.IsFiles());
    EXPECT_EQ(v.selectedIndex, 1);
    EXPECT_EQ(sources->GetCamera(0), nullptr);
    EXPECT_FALSE(GetSourceProcessor(0)->IsCameraSource());
    EXPECT_EQ(frame_->OnVideoSourceChanged(1), 1) << "the current item changes nothing";
    EXPECT_EQ(frame_->OnVideoSourceChanged(0), 1);
    ASSERT_TRUE(c.IsCameras());
    ASSERT_NE(sources->GetCamera(0), nullptr);
    const int before = GetSourceProcessor(0)->GetFramesProcessed();
    EXPECT_TRUE(WaitUntil([&] { return GetSourceProcessor(0)->GetFramesProcessed() >= before + 5; }));

    // The next start: the stored Cameras configuration passes the start checks of the edition
    // (box, both photometry cameras, the behaviour camera, their USB 3 controllers).
    CloseAndJoin();
    MakeFrame();
    ASSERT_TRUE(TheVideoConfig().IsCameras());
    EXPECT_TRUE(WaitUntil([&] { return GetSourceProcessor(1) && GetSourceProcessor(1)->GetFramesProcessed() >= 3; }));
    EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown.front().text;
}

TEST_F(FrameVideoTest, without_a_rig_the_frame_is_in_files_and_refuses_a_video_of_no_photometry_system)
{
    UseEdition("BCL");
    rig::UninstallRig();
    MakeFrame();
    MainFrameVideoState& v = frame_->GetVideoState();
    const VideoConfigState& c = TheVideoConfig();
    EXPECT_TRUE(c.IsFiles());
    EXPECT_EQ(v.allowed, (std::vector<VideoConfiguration>{VideoConfiguration::Files}));
    EXPECT_EQ(v.selectedIndex, 0);
    EXPECT_TRUE(v.cameraStartRefused);
    // The file views of the edition's roles (behaviour, 465, 560 and 410 nm) are on, the others
    // off: a session's four videos are all that playback waits for.
    for (int i = 0; i < kMaxVideoSources; ++i) {
        EXPECT_EQ(c.fileOn[static_cast<std::size_t>(i)], i < 4) << i;
        EXPECT_EQ(GetSourceProcessor(i)->IsFileSource(), i < 4) << i;
    }
    EXPECT_EQ(v.frameWidth[1], 800);
    EXPECT_EQ(v.frameWidth[4], 640);

    // The photometry devices of this edition cannot be switched off; the refusals change nothing.
    const struct {
        UINT id;
        const char* text;
    } refusals[] = {
        {33403, "465nm Photometry device cannot be deactivated in this version of Norvek Photometry system."},
        {33406, "560nm Photometry device cannot be deactivated in this version of Norvek Photometry system."},
        {33456, "410nm Photometry device cannot be deactivated in this version of Norvek Photometry system."},
    };
    for (const auto& r : refusals) {
        EXPECT_TRUE(frame_->OnCmdMsg(r.id, ui::CmdCode::Execute, nullptr)) << r.id;
        EXPECT_TRUE(Shown(r.text)) << r.id;
    }
    EXPECT_EQ(c.cameraOn, (std::array<bool, kMaxVideoSources>{}));

    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 10;
    const demovideo::Result demo = demovideo::Write(options);
    ASSERT_TRUE(demo.ok) << demo.problem;
    EXPECT_FALSE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    EXPECT_TRUE(Shown("Cannot load this video, since it has not been recorded using Norvek Photometry System."));
    EXPECT_FALSE(GetSourceProcessor(0)->IsVideoFileOpen());

    // The recorder's stop notice: its files are no longer open and its arm is gone.
    CVideoRecorder* recorder = GetSourceProcessor(2)->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);
    recorder->SetFilesOpen(true);
    recorder->SetArmed(true);
    const std::int32_t source = 2;
    frame_->SendMessage(CVideoRecorder::kNoticeMessage, CVideoRecorder::kNoticeStopped, CVideoRecorder::NoticeParam(source));
    EXPECT_FALSE(recorder->AreFilesOpen());
    EXPECT_FALSE(recorder->IsArmed());
}

TEST_F(FrameVideoTest, Close_with_no_source_active_is_not_deferred_for_ever)
{
    // The 3D edition without a rig starts in Files with no file open: nothing is active, and no
    // recorder will ever report a stop, so the close must not wait for one. The 3D edition also
    // has the calibration engine with its worker threads.
    UseEdition("BCG");
    rig::UninstallRig();
    MakeFrame();
    ASSERT_FALSE(TheVideoConfig().IsCameras());
    ASSERT_NE(g_pTavima, nullptr);
    // While a 3D calibration runs the close is refused and the window stays.
    g_pTavima->SetCalibrationRunning(true);
    frame_->SendMessage(WM_CLOSE);
    EXPECT_NE(frame_->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(Shown("Cannot exit. Stop calibration first."));
    g_pTavima->SetCalibrationRunning(false);
    CloseAndJoin();
    EXPECT_EQ(g_pTavima, nullptr);
    EXPECT_EQ(frame_, nullptr);
}

TEST_F(FrameVideoTest, a_demo_video_in_a_file_source_plays_its_frames_to_the_tile)
{
    UseEdition("BC");
    rig::UninstallRig();
    // The stored configuration of an edition without detection: Files with view 1's file.
    core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
    core_->WriteProfileString("MainFrame", "FileViews", "10000000");
    MakeFrame();
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    ASSERT_TRUE(TheVideoConfig().fileOn[0]);

    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 12;
    // At 20 frames per second every tick shows the next frame (faster files pass some over).
    options.framesPerSecond = 20;
    const demovideo::Result demo = demovideo::Write(options);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    // A file opened stands on its first frame; Play plays it.
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    CVideoSourceSet* sources = frame_->GetVideoSources();
    ASSERT_TRUE(WaitUntil([&] { return p->GetShownFrameIndex() == options.frames - 1 && sources->Display().GetTilesCopied(0) >= options.frames; }))
        << "shown " << p->GetShownFrameIndex() << ", processed " << p->GetFramesProcessed() << ", tiles "
        << sources->Display().GetTilesCopied(0);
    // The last frame stays shown: playback does not run past the file's end.
    EXPECT_EQ(p->GetFramesProcessed(), options.frames);
    frame_->CloseFileOfSource(0);
    EXPECT_FALSE(p->IsVideoFileOpen());

    // The next start: the saved layout makes the video pane before the sources exist; its view
    // still gets the display window and the file's frames.
    CloseAndJoin();
    MakeFrame();
    ASSERT_NE(GetVideoView(0), nullptr);
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));
    sources = frame_->GetVideoSources();
    EXPECT_TRUE(WaitUntil([&] { return sources->Display().GetTilesCopied(0) >= options.frames; }))
        << "tiles " << sources->Display().GetTilesCopied(0);
}

TEST_F(FrameVideoTest, tracker_commands_toggle_their_mode_and_switch_directly_between_modes)
{
    UseEdition("BCF");  // no experiment needed to track
    rig::UninstallRig();
    MakeFrame();
    CTrackModeController* run = GetTrackModeController();
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->GetMode(), 0);
    auto mode = [&](UINT id) {
        EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id;
        return run->GetMode();
    };
    EXPECT_EQ(mode(32821), 2);
    ui::CCmdUI led(32821), contour(32820);
    frame_->OnCmdMsg(32821, ui::CmdCode::Update, &led);
    frame_->OnCmdMsg(32820, ui::CmdCode::Update, &contour);
    EXPECT_TRUE(led.checked.value_or(false));
    EXPECT_FALSE(contour.checked.value_or(true));
    EXPECT_EQ(mode(32820), 1);  // straight to the other mode
    EXPECT_EQ(mode(33272), 4);
    EXPECT_EQ(mode(32822), 3);
    EXPECT_EQ(mode(32822), 0);  // the running mode's command stops tracking
    EXPECT_FALSE(MainExperimentList().IsSwitchingTrackingMode());
}

TEST_F(FrameVideoTest, tracker_commands_need_an_experiment_in_the_experiment_editions)
{
    UseEdition("BCL");
    rig::UninstallRig();
    MakeFrame();
    ASSERT_LT(MainExperimentList().GetCurrentExperimentIndex(), 0);
    EXPECT_TRUE(frame_->OnCmdMsg(32821, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(Shown("Can not switch to LED mode, since experiment is not selected"));
    EXPECT_EQ(GetTrackModeController()->GetMode(), 0);
    EXPECT_FALSE(MainExperimentList().IsSwitchingTrackingMode());
}

TEST_F(FrameVideoTest, duplicating_a_file_source_copies_its_scene_and_events_under_the_targets_names)
{
    UseEdition("BCF");
    rig::UninstallRig();
    MakeFrame();
    ASSERT_GT(TheVideoConfig().FileCount(), 2);
    QVX_SourceProcessor* from = GetSourceProcessor(1);
    ASSERT_NE(from, nullptr);
    {
        QVX_ProcessorLock hold(*from);
        from->ResetArena();
        from->AddArenaRectangle(320, 240, 300, 200, 0, 3);
        QVX_BasicZOI* zone = from->AddStaticZone();
        zone->index = 1;
        zone->outlineColor = QVX_ZoneColor{0, 0, 0, 255};  // black
        from->AddZoneCircle(0, 100, 100, 20, 20, 0, 3);
        QVX_DynamicZOI* dyn = from->AddDynamicZone();
        dyn->ledNumber = 2;
        from->AddZoneCircle(1, 200, 200, 10, 10, 0, 3);
        from->AddZoneRectangle(1, 200, 200, 10, 10, 0, 3);  // not a circle: not copied
        from->AddZoneSequence();
        from->AddSequenceZone(0);
        from->SetSequenceZone(0, 0, 0);
        QVX_TrackEvent* speed = from->AddEvent();
        speed->SetTarget(QVX_EventSpeed);
        speed->threshold = 12.0;
        from->SetLedActive(1, true);
        from->GetLedConnections().AddConnection();
    }
    GlobalEventLists().AddGlobalEventComb();
    ASSERT_TRUE(frame_->OnCmdMsg(33232, ui::CmdCode::Execute, nullptr));  // from file source 2

    for (int t : {0, 2}) {
        QVX_SourceProcessor* p = GetSourceProcessor(t);
        QVX_ProcessorLock hold(*p);
        ASSERT_NE(p->GetArena(), nullptr) << t;
        EXPECT_EQ(p->GetArena()->GetShapeCount(), 1);
        ASSERT_EQ(p->GetZoneCount(), 2) << t;
        const std::string v = std::to_string(t + 1);
        EXPECT_EQ(p->GetZone(0)->name, "Zone " + v + ".2");
        EXPECT_EQ(p->GetZone(0)->code, "ZS" + v + ".2");
        EXPECT_EQ(p->GetZone(0)->outlineColor.b, 1);  // black arrives as (0, 0, 1)
        // A copy keeps the source zone's own number.
        EXPECT_EQ(p->GetZone(1)->code, "ZD" + v + "." + std::to_string(from->GetZone(1)->index + 1));
        EXPECT_EQ(p->GetZone(1)->GetShapeCount(), 1);
        EXPECT_EQ(static_cast<QVX_DynamicZOI*>(p->GetZone(1))->ledNumber, 2);
        ASSERT_EQ(p->GetSequenceCount(), 1);
        EXPECT_EQ(p->GetSequence(0)->label, "SQ" + v + ".1");
        EXPECT_EQ(p->GetSequenceZone(0, 0), 0);
        ASSERT_EQ(p->GetEventCount(), 1);
        EXPECT_EQ(p->GetEvent(0)->label, "EV" + v + ".1");
        EXPECT_DOUBLE_EQ(p->GetEvent(0)->threshold, 12.0);
        EXPECT_TRUE(p->IsLedActive(1));
        ASSERT_EQ(p->GetLedConnections().GetCount(), 1);
        EXPECT_EQ(p->GetLedConnections().GetConnectionName(0), "Connection " + v + ".1");
        EXPECT_TRUE(p->IsRetrackMode());
    }
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 0);
    {
        QVX_ProcessorLock hold(*from);
        EXPECT_EQ(from->GetZoneCount(), 2);  // the source keeps its own scene
        EXPECT_EQ(from->GetEventCount(), 1);
    }
}

} // namespace
