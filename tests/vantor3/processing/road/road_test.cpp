// The processor's roads end to end: the live road (simulated cameras of the default rig -> image
// callbacks through the camera host -> frame slots -> camera-frame threads -> processors -> real
// recorders -> AVI files read back with their per-frame data), the file road (a demo recording
// played through ProcessCurrentFileFrame) and the run-state object driving both recorders.
#include "road_fixture.h"

#include "platform/rig/scene_arena.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/processing/avifilesource.h"
#include "vantor3/processing/camerahost.h"
#include "vantor3/processing/framethreads.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/formats/dynheader.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"

#include <atomic>
#include <cmath>
#include <span>
#include <thread>

namespace {

using road_test::RoadFixture;

// The view index doubles as the slot in the source table, the camera index and the number in the
// file name, so these two recordings end up in view0.AVI and view1.AVI.
constexpr int kBehaviourView = 0;
constexpr int kFiberView = 1;

// Reads every frame's per-frame data of a recorded file back through its own description.
struct ReadBack {
    // The number of frames the AVI reports. numbers and times get one entry for each of them, but
    // led0 and eventStates grow only when the header yields a value, so a caller has to check
    // their sizes before indexing them by frame.
    int frames = 0;
    std::vector<int32_t> numbers;
    std::vector<double> times;
    std::vector<std::pair<float, float>> led0;
    std::vector<int> eventStates;
};

// Opens the file, decodes the description stored in it into a DynHeader and then loads each
// frame's data block through that one header. The checks are EXPECTs because gtest's fatal ASSERTs
// need a void function; a failure here is reported and the reading goes on. eventId selects the
// event entry whose state is collected, 2004 for the behaviour file and 2009 for the fiber file.
ReadBack ReadRecording(const std::filesystem::path& path, int32_t eventId)
{
    ReadBack out;
    CAviReader reader;
    reader.Open(path.string());
    EXPECT_TRUE(reader.IsOpenedOk()) << path << ": " << reader.GetLastProblem();
    EXPECT_TRUE(reader.IsOwnRecording()) << path;
    DynHeader header;
    // The size is clamped at 0 before the cast, since a negative int turned into size_t would give
    // the span an enormous length.
    EXPECT_TRUE(header.DecodeDynHeader(
        std::span<const uint8_t>(reader.GetDescriptionData(), size_t(std::max(0, reader.GetDescriptionSize())))));
    // Comes after the decoding, which supplies the layout, and before the first LoadValues in the
    // loop below.
    header.MakeBuffers4DynValues();
    EXPECT_EQ(header.GetEventCount(eventId), 1) << path;
    out.frames = reader.GetFrameCount();
    // The 16 spare bytes leave room beyond one block, so the comparison of size with BlockSize()
    // tests what the file holds and is not satisfied merely because the buffer ends there.
    std::vector<uint8_t> data(header.BlockSize() + 16);
    for (int i = 0; i < out.frames; ++i) {
        int32_t size = 0;
        EXPECT_EQ(reader.ReadFrameData(data.data(), int32_t(data.size()), &size, i), CAviReader::kReadOk) << i;
        EXPECT_EQ(size_t(size), header.BlockSize()) << i;
        EXPECT_TRUE(header.LoadValues(std::span<const uint8_t>(data.data(), size_t(size))));
        out.numbers.push_back(header.GetFrameNumber());
        out.times.push_back(header.GetTime());
        // The header is reused for every frame and its values change with the next LoadValues, so
        // the coordinates are copied out here. A header without a position 0 adds nothing to led0.
        if (auto p = header.GetPosition(0))
            out.led0.emplace_back(p->x, p->y);
        if (auto e = header.GetEventValue(eventId, 0))
            out.eventStates.push_back(e->state);
    }
    return out;
}

// The test runs in lockstep with the rig: sources, events and headers are prepared first, then
// host, cameras and frame threads are started, and recording is requested before the first tick.
// That makes the frame of tick 0 the first recorded one, which is what lets the read-back expect
// number 1 and time 0 at index 0.
TEST_F(RoadFixture, LiveRoadRecordsBothCamerasAndTheFramesReadBackWithTheirHeaderValues)
{
    // The default rig and edition: a behaviour camera and a fiber camera, three wavelengths.
    std::string error;
    auto description = rig::ParseRigDescription(rig::kDefaultRigText, &error);
    ASSERT_TRUE(description) << error;
    auto rig = rig::Rig::Create(*description);
    // The rig has to be in place before the cameras are enumerated and connected below, as it
    // supplies the simulated ones. TearDown uninstalls it, also when an ASSERT ends the test
    // early.
    rig::InstallRig(rig);
    TheCameraList.SetEdition(CVantorEdition::BuiltIn());
    TheCameraList.EnumerateCameras();
    VideoConfigState& config = TheVideoConfig();
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn[kBehaviourView] = config.cameraOn[kFiberView] = true;

    // The sizes given here have to be those the rig's cameras deliver: the size-mismatch counters
    // of both recorder adapters are expected to be 0 at the end.
    QVX_SourceProcessor* beh = MakeRecordingSource(kBehaviourView, 640, 480, kSourceTypeCamera);
    QVX_SourceProcessor* fib = MakeRecordingSource(kFiberView, 800, 600, kSourceTypeCamera);
    ASSERT_TRUE(beh->IsBehaviourView());
    ASSERT_TRUE(fib->IsPhotometryView());
    road_test::MarkingHooks hooks;
    beh->SetTrackerHooks(&hooks);
    fib->SetTrackerHooks(&hooks);
    beh->SetTrackingMode(2);
    ASSERT_NE(beh->AddEvent(), nullptr);
    ASSERT_TRUE(beh->SetEventTarget(0, QVX_EventZone));  // a zone event: one 2004 entry
    QVX_TrackEvent* photoEvent = fib->AddEvent();
    ASSERT_NE(photoEvent, nullptr);
    ASSERT_TRUE(fib->SetEventTarget(0, QVX_EventPhotometry));  // one 2009 entry
    // Built only after the events have been added and given their targets, because the recorded
    // description is later expected to hold exactly one entry for each file's event id.
    ASSERT_TRUE(beh->BuildFrameHeader());
    ASSERT_TRUE(fib->BuildFrameHeader());

    QVX_SourceCameraHost host;
    QVX_SetCameraHost(&host);
    QVX_Camera cameras[2];
    const int viewOf[2] = {kBehaviourView, kFiberView};
    for (int k = 0; k < 2; ++k) {
        QVX_Camera& c = cameras[k];
        c.SetCameraIndex(viewOf[k]);
        c.SetSystemType(SourceEdition().GetSystemType());
        ASSERT_TRUE(c.Connect()) << k;
        // The host learns of the camera before StartCapture, since the images that capture
        // produces are routed through the host.
        host.SetCamera(viewOf[k], &c);
        c.ConfigureTrigger();
        c.ApplyStartSettings();
        c.ConfigureVideoMode();
        c.StartCapture();
    }
    QVX_CameraFrameThread behThread(kBehaviourView), fibThread(kFiberView);
    ASSERT_TRUE(behThread.Start());
    ASSERT_TRUE(fibThread.Start());

    road_test::CamerasEnvironment env;
    CTrackModeController controller(SourceEdition(), &env);
    controller.SetSource(kBehaviourView, beh);
    controller.SetSource(kFiberView, fib);
    // A constant clock gives the start and the stop the same stamp; the frame times checked below
    // therefore cannot come from it.
    controller.SetStampClock([] { return LONGLONG(777000); });
    controller.StartRecordingAll();
    ASSERT_TRUE(beh->GetRecorderAdapter()->DidLastStartSucceed());
    ASSERT_TRUE(fib->GetRecorderAdapter()->DidLastStartSucceed());

    // One tick at a time: every tick gives the behaviour view a frame, every second one (the
    // 465 nm phase) the fiber view.
    constexpr int kTicks = 12;
    // Waiting for the hooks after each step keeps ticks from piling up, so no frame can overtake
    // another on its way through the threads. At t = 0 the waits ask for 1 behaviour and 0 / 2 + 1
    // = 1 fiber frame, at t = 1 for 2 and 1, at t = 2 for 3 and 2. On odd ticks the fiber count is
    // already reached and its wait returns at once.
    for (int t = 0; t < kTicks; ++t) {
        rig->Step(1);
        ASSERT_TRUE(hooks.WaitFor(kBehaviourView, t + 1)) << t;
        ASSERT_TRUE(hooks.WaitFor(kFiberView, t / 2 + 1)) << t;
    }
    controller.StopRecordingAll();
    // A stop takes effect with the next frame of each view, so both views need one more. This is
    // the thirteenth tick (t = 12), an even one, on which the fiber camera delivers too. With an
    // odd kTicks the extra tick would bring no fiber frame and the wait for it would time out.
    rig->Step(1);  // the frame that ends both recordings
    ASSERT_TRUE(hooks.WaitFor(kBehaviourView, kTicks + 1));
    ASSERT_TRUE(hooks.WaitFor(kFiberView, kTicks / 2 + 1));
    // The recorders report their end by window message, so this wait pumps the test thread's
    // queue. The AVI files are read back only after both notices have arrived.
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {kBehaviourView, kFiberView}));
    behThread.Stop();
    fibThread.Stop();
    for (QVX_Camera& c : cameras)
        c.StopCapture();
    // The host is a local object, so the global pointer to it is cleared here. TearDown clears it
    // as well, but runs only after the locals of the test body are gone.
    QVX_SetCameraHost(nullptr);

    EXPECT_EQ(beh->GetVideoRecorder()->GetRingDroppedFrames(), 0);
    EXPECT_EQ(beh->GetRecorderAdapter()->GetSizeMismatchedFrames(), 0);
    EXPECT_EQ(fib->GetRecorderAdapter()->GetSizeMismatchedFrames(), 0);

    const ReadBack b = ReadRecording(dir_ / "view0.AVI", 2004);
    // The hooks saw 13 behaviour frames, yet only 12 are in the file: the one that carried out the
    // stop is left out.
    ASSERT_EQ(b.frames, kTicks);
    ASSERT_EQ(b.led0.size(), size_t(kTicks));
    ASSERT_EQ(b.eventStates.size(), size_t(kTicks));
    // Holds 13 counters, the last belonging to the stop frame. The first 12 line up index by index
    // with the recorded frames, because recording began before the first tick.
    const std::vector<uint32_t> counters = hooks.Counters(kBehaviourView);
    for (int i = 0; i < kTicks; ++i) {
        EXPECT_EQ(b.numbers[size_t(i)], i + 1) << i;
        // Times count from the first recorded frame in steps of one tick: index 0 is 0 s, index 11
        // is 11 * 0.033333 = 0.366663 s.
        EXPECT_NEAR(b.times[size_t(i)], i * 0.033333, 1e-9) << i;
        // LED 0 as the processor held it for that frame: its camera counter.
        EXPECT_EQ(b.led0[size_t(i)].first, float(counters[size_t(i)])) << i;
        EXPECT_EQ(b.eventStates[size_t(i)], 0) << i;
    }
    const ReadBack f = ReadRecording(dir_ / "view1.AVI", 2009);
    ASSERT_EQ(f.frames, kTicks / 2);
    ASSERT_EQ(f.eventStates.size(), size_t(kTicks / 2));
    for (int i = 0; i < f.frames; ++i) {
        EXPECT_EQ(f.numbers[size_t(i)], i + 1) << i;
        // The fiber view gets every second tick, so its step is twice as long: index 5 is 5 *
        // 0.066666 = 0.33333 s, the time of behaviour frame 10.
        EXPECT_NEAR(f.times[size_t(i)], i * 0.066666, 1e-9) << i;
        EXPECT_EQ(f.eventStates[size_t(i)], 0) << i;
    }
}

TEST_F(RoadFixture, DemoRecordingPlaysThroughProcessCurrentFileFrameInOrder)
{
    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 20;
    // The same seed goes into the ArenaScene further down, which recomputes where the LEDs were
    // drawn; with different seeds the positions could not be compared.
    options.seed = 3;
    const demovideo::Result written = demovideo::Write(options);
    ASSERT_TRUE(written.ok) << written.problem;

    QVX_Source* s = CreateSource(kBehaviourView);
    QVX_SourceProcessor* p = s->CreateProcessor(notices_.hwnd, nullptr, 640, 480, kBehaviourView);
    s->SetSourceType(kSourceTypeFile);
    road_test::MarkingHooks hooks;
    p->SetTrackerHooks(&hooks);
    p->SetTrackingMode(2);

    ASSERT_TRUE(p->OpenVideoFile(written.behaviourFile.string()));
    // A settings load that imposed another size gives way to the open file's geometry again.
    const int fileWidth = p->GetFrameWidth(), fileHeight = p->GetFrameHeight();
    // Halving the size puts the processor at odds with the open file, so the checks that follow
    // can pass only if ApplyVideoFileGeometry really restores the file's size.
    p->SetFrameGeometry(fileWidth / 2, fileHeight / 2);
    ASSERT_TRUE(p->ApplyVideoFileGeometry());
    EXPECT_EQ(p->GetFrameWidth(), fileWidth);
    EXPECT_EQ(p->GetFrameHeight(), fileHeight);
    EXPECT_TRUE(p->IsOwnRecordingOpen());
    EXPECT_EQ(p->GetFileFrameCount(), options.frames);
    EXPECT_DOUBLE_EQ(p->GetFileFrameRate(), 30.0);
    EXPECT_EQ(p->GetFrameRate(), 30);
    uint32_t version[4];
    p->GetFileFormatVersion(version);
    EXPECT_EQ(version[0], 4u);
    const SettingsRecordSet* settings = p->GetFileSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->GetRecordCount(1004), 1);
    EXPECT_EQ(settings->GetRecord(1004, 0)->As<settings::Rec1004>()->viewNum, 0);
    // The loop below reads through this one pointer: ProcessCurrentFileFrame loads the values of
    // the frame just played into the same header. The test no longer uses it once the fiber file
    // is opened.
    DynHeader* header = p->GetFileDynHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->PositionCount(), demovideo::kLedObjects);

    rig::ArenaSceneOptions ao;
    ao.width = demovideo::kBehaviourWidth;
    ao.height = demovideo::kBehaviourHeight;
    ao.seed = options.seed;
    // Rebuilds the scene from the size and seed the demo file was written with, so Truth(i) gives
    // the expected positions without reading them from the file.
    const rig::ArenaScene scene(ao);
    for (int i = 0; i < options.frames; ++i) {
        p->SetShownFrameIndex(i);
        ASSERT_TRUE(p->ProcessCurrentFileFrame()) << i;
        ASSERT_TRUE(hooks.WaitFor(kBehaviourView, i + 1));
        // The playback counter starts at 0 while the recorded frame number starts at 1. For i = 4
        // the hook sees counter 4, and the header holds number 5 and time 4 / 30 = 0.1333 s.
        EXPECT_EQ(hooks.Counters(kBehaviourView).back(), uint32_t(i));
        EXPECT_EQ(header->GetFrameNumber(), i + 1);
        EXPECT_NEAR(header->GetTime(), i / 30.0, 1e-9);
        const rig::ArenaTruth truth = scene.Truth(uint64_t(i));
        auto led = header->GetPosition(0);
        ASSERT_TRUE(led.has_value());
        // The scene's coordinates are narrowed to float before the comparison, since the header
        // returns its positions as floats.
        EXPECT_FLOAT_EQ(led->x, float(truth.leds[0].x)) << i;
        EXPECT_FLOAT_EQ(led->y, float(truth.leds[0].y)) << i;
    }
    EXPECT_EQ(p->GetFramesProcessed(), options.frames);
    // Past the end there is no frame.
    p->SetShownFrameIndex(options.frames);
    EXPECT_FALSE(p->ProcessCurrentFileFrame());

    // A settings load of the same size gives the processor the file's frame size again.
    p->SetFrameGeometry(320, 240);
    ASSERT_TRUE(p->ApplyVideoFileGeometry());
    EXPECT_EQ(p->GetFrameWidth(), demovideo::kBehaviourWidth);
    EXPECT_EQ(p->GetFrameHeight(), demovideo::kBehaviourHeight);

    // The fiber file of the same recording carries its own view record.
    ASSERT_TRUE(p->OpenVideoFile(written.fiberFile.string()));
    EXPECT_EQ(p->GetFrameWidth(), demovideo::kFiberWidth);
    ASSERT_NE(p->GetFileSettings(), nullptr);
    EXPECT_EQ(p->GetFileSettings()->GetRecord(1004, 0)->As<settings::Rec1004>()->viewNum, 1);
    // The shown index was last set to 20, one past the end of the behaviour file, so it is put
    // back to the first frame before the fiber file is played.
    p->SetShownFrameIndex(0);
    EXPECT_TRUE(p->ProcessCurrentFileFrame());
}

// The tracks of an own recording, as the offline 3D reconstruction reads them: every frame's
// number, time and the positions of the objects asked for, without decoding the pictures;
// objects beyond the recorded ones stay (-1, -1). A file without per-frame data is refused.
TEST_F(RoadFixture, RecordedTrackOfADemoRecordingHoldsEveryFramesLedPositions)
{
    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 12;
    options.seed = 5;
    const demovideo::Result written = demovideo::Write(options);
    ASSERT_TRUE(written.ok) << written.problem;

    std::vector<QVX_RecordedTrackSample> frames;
    std::string problem;
    // Asks for one object more than the demo contains. The result must still have a slot for it in
    // every sample, filled with the (-1, -1) that marks a missing position.
    ASSERT_TRUE(ReadRecordedTrack(written.behaviourFile.string(), demovideo::kLedObjects + 1, frames, &problem))
        << problem;
    ASSERT_EQ(frames.size(), size_t(options.frames));
    rig::ArenaSceneOptions ao;
    ao.width = demovideo::kBehaviourWidth;
    ao.height = demovideo::kBehaviourHeight;
    ao.seed = options.seed;
    const rig::ArenaScene scene(ao);
    for (int i = 0; i < options.frames; ++i) {
        const QVX_RecordedTrackSample& f = frames[size_t(i)];
        EXPECT_EQ(f.frameNumber, i + 1);
        EXPECT_NEAR(f.time, i / 30.0, 1e-9);
        ASSERT_EQ(f.positions.size(), size_t(demovideo::kLedObjects + 1));
        const rig::ArenaTruth truth = scene.Truth(uint64_t(i));
        // The second bound keeps the loop inside truth.leds should the scene hold fewer LEDs than
        // the recording has objects.
        for (int k = 0; k < demovideo::kLedObjects && k < int(truth.leds.size()); ++k) {
            EXPECT_FLOAT_EQ(f.positions[size_t(k)].first, float(truth.leds[size_t(k)].x)) << i << " " << k;
            EXPECT_FLOAT_EQ(f.positions[size_t(k)].second, float(truth.leds[size_t(k)].y)) << i << " " << k;
        }
        EXPECT_EQ(f.positions.back(), std::make_pair(-1.0f, -1.0f)) << "an object the recording lacks";
    }

    const auto bad = dir_ / "notavideo.AVI";
    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Only the first four bytes fit an AVI file. Where a RIFF header has its size there is
        // "-but", and where the form type "AVI " belongs there is "-not", so a look at the first
        // tag alone would let this file through.
        std::fputs("RIFF-but-not-really", f);
        std::fclose(f);
    }
    // frames still holds the 12 samples of the successful read. It is emptied first so that the
    // last check shows the refused file added none.
    frames.clear();
    EXPECT_FALSE(ReadRecordedTrack(bad.string(), 3, frames, &problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_TRUE(frames.empty());
}

// "Results in Image" of a played file: the second overlay, into which the marker tracker draws
// the contours of the recorded frames, has the file's frame size while the file is open and is
// released when it closes.
TEST_F(RoadFixture, TheSecondOverlayFollowsTheOpenVideoFile)
{
    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 3;
    const demovideo::Result written = demovideo::Write(options);
    ASSERT_TRUE(written.ok) << written.problem;
    QVX_Source* s = CreateSource(kBehaviourView);
    QVX_SourceProcessor* p = s->CreateProcessor(notices_.hwnd, nullptr, 320, 240, kBehaviourView);
    s->SetSourceType(kSourceTypeFile);
    // Takes the place of the marking hooks here. Its drawing state owns the overlay under test,
    // which starts empty and is expected to get its size from OpenVideoFile alone, not from the
    // processor's initial 320 x 240.
    QVX_ProcessorTrackers trackers;
    p->SetTrackerHooks(&trackers);
    EXPECT_TRUE(trackers.drawing.secondOverlay.empty());
    ASSERT_TRUE(p->OpenVideoFile(written.behaviourFile.string()));
    EXPECT_EQ(trackers.drawing.secondOverlay.cols, demovideo::kBehaviourWidth);
    EXPECT_EQ(trackers.drawing.secondOverlay.rows, demovideo::kBehaviourHeight);
    p->CloseVideoFile();
    EXPECT_TRUE(trackers.drawing.secondOverlay.empty());
    EXPECT_FALSE(p->ApplyVideoFileGeometry()) << "no file, no geometry to take";
    // The trackers object is a local and dies at the end of the body, whereas the processor lives
    // until TearDown destroys the sources, so the hook is taken off first.
    p->SetTrackerHooks(nullptr);
}

// Covers two failures, a file with unusable content and a path that does not exist. After the
// first one the processor must act as if nothing had been opened: no geometry, no settings, and no
// frame to play.
TEST_F(RoadFixture, OpenVideoFileRefusesAFileThatIsNotAVideoAndKeepsNoFile)
{
    const auto bad = dir_ / "notavideo.AVI";
    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("RIFF-but-not-really", f);
        std::fclose(f);
    }
    QVX_Source* s = CreateSource(kBehaviourView);
    QVX_SourceProcessor* p = s->CreateProcessor(notices_.hwnd, nullptr, 640, 480, kBehaviourView);
    EXPECT_FALSE(p->OpenVideoFile(bad.string()));
    EXPECT_FALSE(p->ApplyVideoFileGeometry()) << "no file to take the size from";
    EXPECT_FALSE(p->IsVideoFileOpen());
    EXPECT_EQ(p->GetFileSettings(), nullptr);
    EXPECT_FALSE(p->ProcessCurrentFileFrame());
    EXPECT_FALSE(p->OpenVideoFile((dir_ / "missing.AVI").string()));
}

TEST_F(RoadFixture, StartPauseResumeStopThroughTheRunStateReachBothRecordersWithOneStamp)
{
    VideoConfigState& config = TheVideoConfig();
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn[0] = config.cameraOn[1] = true;
    QVX_SourceProcessor* p[2] = {MakeRecordingSource(0, 64, 48, kSourceTypeCamera),
                                 MakeRecordingSource(1, 64, 48, kSourceTypeCamera)};
    road_test::CamerasEnvironment env;
    CTrackModeController controller(SourceEdition(), &env);
    LONGLONG clock = 1000;
    // Each reading moves the clock on by 111, so the stamps reveal how often it is read: start
    // 1111, pause 1222, resume 1333, stop 1444. If the controller read it once per view, the
    // second recorder's start stamp would be 1222 and all later ones would shift.
    controller.SetStampClock([&clock] { return clock += 111; });
    for (int i = 0; i < 2; ++i) {
        controller.SetSource(i, p[i]);
        ASSERT_TRUE(p[i]->BuildFrameHeader());
    }

    std::vector<uint8_t> pixels(64 * 48 * 4, 90);
    int frameNo = 0;
    // Hands the same frame to both processors. The stamp uses frameNo before it is incremented and
    // the counter uses it afterwards, so the first frame has stamp 0 and counter 1. An ASSERT
    // failing in here leaves only the lambda, not the test.
    auto frame = [&] {
        QVX_FrameData f;
        f.data = pixels.data();
        f.width = 64;
        f.height = 48;
        f.bytesPerPixel = 4;
        f.stride = 64 * 4;
        f.timeStamp = LONGLONG(frameNo) * 33333;
        f.frameCounter = uint32_t(++frameNo);
        f.fromCamera = true;
        for (QVX_SourceProcessor* q : p)
            ASSERT_TRUE(q->ProcessFrame(f));
    };

    controller.StartRecordingAll();
    frame();
    controller.PauseAll();
    frame();
    controller.ResumeAll();
    frame();
    QVX_RecorderAdapter* a[2] = {p[0]->GetRecorderAdapter(), p[1]->GetRecorderAdapter()};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a[i]->GetStartStamp(), controller.GetStartStamp()) << i;
        // Compared with a literal because the controller keeps a single pause/resume stamp, and by
        // now the resume has replaced 1222 with 1333 in it.
        EXPECT_EQ(a[i]->GetPauseStamp(), 1222) << i;
        EXPECT_EQ(a[i]->GetResumeStamp(), controller.GetPauseResumeStamp()) << i;
        EXPECT_TRUE(p[i]->IsRecordStarted()) << i;
        EXPECT_TRUE(p[i]->GetVideoRecorder()->IsRecording()) << i;
        EXPECT_FALSE(p[i]->IsPaused()) << i;
    }
    EXPECT_EQ(controller.GetStartStamp(), 1111);
    EXPECT_EQ(controller.GetPauseResumeStamp(), 1333);
    controller.StopRecordingAll();
    frame();
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0, 1}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a[i]->GetStopStamp(), 1444) << i;
        EXPECT_FALSE(p[i]->IsRecordStarted()) << i;
        CAviReader reader;
        reader.Open((dir_ / ("view" + std::to_string(i) + ".AVI")).string());
        ASSERT_TRUE(reader.IsOpenedOk()) << i;
        // Four frames went in. Those after the start, the pause and the resume are all counted, so
        // the one passed in while paused is in the file too.
        EXPECT_EQ(reader.GetFrameCount(), 3) << i;  // the stop frame is not recorded
    }
}

// One recorder makes three recordings in turn: a.k.a. an armed one that is stopped normally, one
// discarded after a frame, and one discarded before any frame. The flags and file names left by
// one recording have to be dealt with before the next begins.
TEST_F(RoadFixture, FilesOpenedInAdvanceStartArmedAndADiscardKeepsFramesButLeavesNoEmptyFiles)
{
    VideoConfigState& config = TheVideoConfig();
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn[0] = true;
    QVX_SourceProcessor* p = MakeRecordingSource(0, 64, 48, kSourceTypeCamera);
    road_test::CamerasEnvironment env;
    CTrackModeController controller(SourceEdition(), &env);
    controller.SetSource(0, p);
    ASSERT_TRUE(p->BuildFrameHeader());
    std::vector<uint8_t> pixels(64 * 48 * 4, 40);
    int n = 0;
    auto frame = [&] {
        QVX_FrameData f;
        f.data = pixels.data();
        f.width = 64;
        f.height = 48;
        f.bytesPerPixel = 4;
        f.stride = 64 * 4;
        // n is not reset between the recordings, so the stamps keep rising: the first recording
        // uses 0, 33333 and 66666 (the stop frame), and the second begins at 99999.
        f.timeStamp = LONGLONG(n++) * 33333;
        f.fromCamera = true;
        ASSERT_TRUE(p->ProcessFrame(f));
    };

    // Armed: the files exist before the start; the armed stop needs its request.
    controller.OpenRecordingFilesAll();
    EXPECT_TRUE(p->AreRecordingFilesOpen());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "view0.AVI"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "view0.dat"));
    controller.StartRecordingAll();
    frame();
    frame();
    controller.StopRecordingAll();
    frame();
    // WaitFor removes the notice it matches, so the later wait for the same code and view can be
    // met only by the second recording's own notice.
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0}));
    {
        CAviReader reader;
        reader.Open((dir_ / "view0.AVI").string());
        ASSERT_TRUE(reader.IsOpenedOk());
        EXPECT_EQ(reader.GetFrameCount(), 2);
    }

    // A second recording, discarded while it runs: it has recorded a frame, so it is stopped
    // and kept. (The end of a recording clears files open and the arm, as the main frame does
    // after the stop notice.)
    p->GetVideoRecorder()->SetFilesOpen(false);
    p->GetVideoRecorder()->SetArmed(false);
    p->GetVideoRecorder()->FreeFileNames();
    p->GetVideoRecorder()->SetFileNamesWithData((dir_ / "b.AVI").c_str(), "b.AVI", (dir_ / "b.dat").c_str(), "data",
                                                (dir_ / "b.DVT").c_str(), "b.DVT", nullptr, nullptr, 0);
    controller.StartRecordingAll();
    frame();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "b.dat"));
    // No frame follows this call, unlike the stop above: the discard has to end the recording and
    // bring about the stopped notice by itself. The one frame already recorded is what keeps the
    // files.
    controller.DiscardRecordingAll();
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0}));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "b.dat"));
    {
        CAviReader reader;
        reader.Open((dir_ / "b.AVI").string());
        ASSERT_TRUE(reader.IsOpenedOk());
        EXPECT_EQ(reader.GetFrameCount(), 1);
    }
    EXPECT_TRUE(std::filesystem::exists(dir_ / "view0.AVI"));  // the earlier recording stays
    EXPECT_FALSE(p->IsRecordStarted());
    EXPECT_FALSE(p->AreRecordingFilesOpen());

    // A third, discarded before its first frame: its empty files go.
    p->GetVideoRecorder()->FreeFileNames();
    // Only the names are replaced this time. The discard has already cleared the files-open state,
    // as checked just above, so it needs no reset by hand.
    p->GetVideoRecorder()->SetFileNamesWithData((dir_ / "c.AVI").c_str(), "c.AVI", (dir_ / "c.dat").c_str(), "data",
                                                (dir_ / "c.DVT").c_str(), "c.DVT", nullptr, nullptr, 0);
    controller.StartRecordingAll();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "c.dat"));
    controller.DiscardRecordingAll();
    // Checked directly after the call, without waiting for a notice: the files must be gone by the
    // time DiscardRecordingAll returns.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "c.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "c.AVI"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "b.AVI"));
    EXPECT_FALSE(p->AreRecordingFilesOpen());
}

TEST_F(RoadFixture, CameraHostAnswersFromTheSourceTableAndItsFlags)
{
    QVX_SourceCameraHost host;
    QVX_Camera camera;
    // The camera is registered before view 0 has a source. GetCamera hides it until then and
    // returns it once the source exists, with no second SetCamera.
    host.SetCamera(0, &camera);
    // No source yet: no camera, no view type, and locking does nothing.
    EXPECT_EQ(host.GetCamera(0), nullptr);
    EXPECT_EQ(host.GetViewType(0), 0);
    host.LockProcessor(0);
    host.UnlockProcessor(0);

    QVX_Source* s = CreateSource(0);
    QVX_SourceProcessor* p = s->CreateProcessor(notices_.hwnd, nullptr, 64, 48, 0);
    QVX_Source* f = CreateSource(1);
    f->CreateProcessor(notices_.hwnd, nullptr, 64, 48, 1);
    EXPECT_EQ(host.GetCamera(0), &camera);
    EXPECT_EQ(host.GetCamera(1), nullptr);
    EXPECT_EQ(host.GetCamera(8), nullptr);
    EXPECT_EQ(host.GetViewType(0), kViewTypeBehaviour);
    EXPECT_EQ(host.GetViewType(1), kViewTypePhotometry);

    struct Case {
        const char* edition;
        int split;
    } editions[] = {{CVantorEdition::BuiltInLetters(), 3}, {"BCM", 2}};
    for (const Case& c : editions) {
        // The edition is process-wide, and the split-channel view has to follow it on each call.
        // Clean puts the built-in edition back after the test.
        SetSourceEdition(*CVantorEdition::Parse(c.edition));
        EXPECT_EQ(host.GetSplitChannelView(), c.split) << c.edition;
    }

    EXPECT_FALSE(host.IsCamerasConfiguration());
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    EXPECT_TRUE(host.IsCamerasConfiguration());

    EXPECT_FALSE(host.IsAnyViewSuspended());
    EXPECT_FALSE(host.IsViewBusy(0));
    // An index of -1 counts as busy although no flag is set for it, unlike view 0 in the line
    // above.
    EXPECT_TRUE(host.IsViewBusy(-1));
    // Each flag must be enough on its own to make its view busy, and must leave view 1 alone. It
    // is cleared again in the same pass, so the next flag is tested without help from the previous
    // one.
    for (int which = 0; which < QVX_SourceCameraHost::kBusyFlags; ++which) {
        host.SetViewBusy(0, which, true);
        EXPECT_TRUE(host.IsViewBusy(0)) << which;
        EXPECT_FALSE(host.IsViewBusy(1)) << which;
        host.SetViewBusy(0, which, false);
    }
    host.SetViewSuspended(1, true);
    EXPECT_TRUE(host.IsAnyViewSuspended());
    // Suspension counts as busy too, though none of the busy flags is set for view 1.
    EXPECT_TRUE(host.IsViewBusy(1));
    host.SetAllViewsSuspended(false);
    EXPECT_FALSE(host.IsAnyViewSuspended());

    // The host's lock is the processor's: held here, another thread cannot take it.
    host.LockProcessor(0);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        taken = TryEnterCriticalSection(&p->GetLock()) != FALSE;
        if (taken)
            p->Unlock();
    });
    other.join();
    EXPECT_FALSE(taken.load());
    host.UnlockProcessor(0);
}

} // namespace

namespace {

// The duration notice of a recording names its view by value: it is read correctly even when
// the processor that posted it is gone before the notify window takes it off its queue.
TEST_F(RoadFixture, TheDurationNoticeNamesItsViewByValueAndOutlivesTheProcessor)
{
    VideoConfigState& config = TheVideoConfig();
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn[0] = config.cameraOn[1] = true;
    QVX_SourceProcessor* p[2] = {MakeRecordingSource(0, 64, 48, kSourceTypeCamera),
                                 MakeRecordingSource(1, 64, 48, kSourceTypeCamera)};
    road_test::CamerasEnvironment env;
    CTrackModeController controller(SourceEdition(), &env);
    for (int i = 0; i < 2; ++i) {
        controller.SetSource(i, p[i]);
        ASSERT_TRUE(p[i]->BuildFrameHeader());
    }
    QVX_SourceProcessor::RecordingTriggers triggers;
    // The limit is short enough to be passed within the 30 frames fed below, so that both views
    // post their duration notice.
    triggers.stopAfterSeconds = 0.01;
    QVX_SourceProcessor::SetRecordingTriggers(triggers);

    std::vector<uint8_t> pixels(64 * 48 * 4, 90);
    int frameNo = 0;
    auto frame = [&] {
        QVX_FrameData f;
        f.data = pixels.data();
        f.width = 64;
        f.height = 48;
        f.bytesPerPixel = 4;
        f.stride = 64 * 4;
        f.timeStamp = LONGLONG(frameNo) * 33333;
        f.frameCounter = uint32_t(++frameNo);
        f.fromCamera = true;
        for (QVX_SourceProcessor* q : p)
            ASSERT_TRUE(q->ProcessFrame(f));
    };
    controller.StartRecordingAll();
    for (int n = 0; n < 30; ++n)
        frame();
    controller.StopRecordingAll();
    frame();  // the stop takes effect with the next frame
    // This wait takes only stopped notices out of the list. Duration notices pumped in the
    // meantime stay stored in the window, where the later wait finds them.
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0, 1}));
    // The duration notices are still queued, or already collected, when the processors go.
    DestroyAllSources();
    // The triggers are static and shared by all processors, and the fixture's Clean does not touch
    // them, so the test resets them itself.
    QVX_SourceProcessor::SetRecordingTriggers({});
    EXPECT_TRUE(notices_.WaitFor(QVX_SourceProcessor::kNoticeStopDurationElapsed, {0, 1}));
    // Goes over the notices that neither wait has taken, such as repeated ones; these too must
    // carry a view index.
    for (const auto& n : notices_.notices)
        EXPECT_NE(n.source, -1) << "notice " << n.code << " names no view";
}

}  // namespace
