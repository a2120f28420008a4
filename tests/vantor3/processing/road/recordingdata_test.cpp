// What a recording stores beside its video, and the recording commands that take the processor's
// own stamp: per-fiber F with the LED value in the photometry data file, the active objects'
// positions in the behaviour data file and the PVT file, re-arming, and discarding recordings
// (which waits for the writer before the files go).
#include "road_fixture.h"

#include "support/tracked_animal.h"
#include "vantor3/recording/avireader.h"

#include <cstring>
#include <limits>
#include <fstream>
#include <iterator>

namespace {

using road_test::RoadFixture;

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::filesystem::path& path)
{
    const std::vector<uint8_t> b = ReadAll(path);
    return std::string(b.begin(), b.end());
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Little-endian bytes of a record as the recorder writes it: uint32 index, double time, floats.
// Times are given as the recorder computes them from camera stamps (microseconds x 1e-6).
std::vector<uint8_t> RecordBytes(uint32_t index, double time, std::initializer_list<float> values)
{
    std::vector<uint8_t> b;
    for (int k = 0; k < 4; ++k)
        b.push_back(uint8_t(index >> (8 * k)));
    uint64_t t;
    std::memcpy(&t, &time, 8);
    for (int k = 0; k < 8; ++k)
        b.push_back(uint8_t(t >> (8 * k)));
    for (float v : values) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int k = 0; k < 4; ++k)
            b.push_back(uint8_t(u >> (8 * k)));
    }
    return b;
}

// Sets each fiber's F from the frame counter: fiber i of frame n reads 100 n + i. From frame 2
// on fiber 0's stages are ready with F0 = 50 n and (F - F0)/F0 = n / 2; fiber 1's never are.
class FiberHooks : public QVX_TrackerHooks {
public:
    void ProcessPhotometryFrame(QVX_SourceProcessor& p, const QVX_FrameData& f) override
    {
        for (int i = 0; i < p.GetFiberCount(); ++i)
            p.GetFiber(i)->F = float(100 * f.frameCounter + uint32_t(i));
        if (f.frameCounter >= 2) {
            QVX_PhotoFiberChain& c = *p.GetFiber(0);
            c.averaging.ready = c.f0.ready = c.ratio.ready = 1;
            c.f0.value = 50.0 * f.frameCounter;
            c.ratio.value = 0.5 * f.frameCounter;
        }
    }
};

class RecordingDataTest : public RoadFixture {
protected:
    // One camera frame of w x h at 10 frames per second.
    void Frame(QVX_SourceProcessor* p, int bytesPerPixel, uint32_t gpio = 0, LONGLONG hostStamp = 0)
    {
        const int w = 64, h = 48;
        pixels_.assign(size_t(w * h * bytesPerPixel), 50);
        QVX_FrameData f;
        f.data = pixels_.data();
        f.width = w;
        f.height = h;
        f.bytesPerPixel = bytesPerPixel;
        f.stride = w * bytesPerPixel;
        f.timeStamp = LONGLONG(frames_) * 100000;
        f.frameCounter = uint32_t(++frames_);
        f.gpioPinState = gpio;
        f.hostStamp = hostStamp;
        f.fromCamera = true;
        ASSERT_TRUE(p->ProcessFrame(f));
    }
    // A recording of two 32-bit frames started and stopped at once, its stop noticed.
    void RecordTwoFrames(QVX_SourceProcessor* p)
    {
        p->StartRecordingNow();
        Frame(p, 4);
        Frame(p, 4);
        p->StopRecordingNow();
        Frame(p, 4);
        ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {p->GetViewIndex()}));
    }
    std::vector<uint8_t> pixels_;
    int frames_ = 0;
};

TEST_F(RecordingDataTest, photometry_data_file_holds_each_fibers_F_the_LED_value_F0_and_dff)
{
    QVX_SourceProcessor* p = MakeRecordingSource(1, 64, 48, kSourceTypeCamera);
    p->SetViewType(kViewTypePhotometry);
    p->GetVideoRecorder()->SetViewType(kViewTypePhotometry);
    FiberHooks hooks;
    p->SetTrackerHooks(&hooks);
    for (int i = 0; i < 2; ++i) {
        p->AddStaticZone();
        ASSERT_NE(p->AddZoneCircle(i, 10.0f + 20 * i, 20, 5, 5, 0, QVX_OpUnion), nullptr);
    }
    p->RebuildScene();
    p->InitPhotometryFunction();
    ASSERT_EQ(p->GetFiberCount(), 2);
    ASSERT_TRUE(p->BuildFrameHeader());

    p->StartRecordingNow();
    QVX_RecorderAdapter* a = p->GetRecorderAdapter();
    ASSERT_TRUE(a->DidLastStartSucceed());
    EXPECT_NE(a->GetStartStamp(), 0);
    Frame(p, 2, 1u << 28);
    p->PauseRecording();
    EXPECT_TRUE(p->IsPaused());
    p->ResumeRecording();
    EXPECT_FALSE(p->IsPaused());
    EXPECT_LE(a->GetStartStamp(), a->GetPauseStamp());
    EXPECT_LE(a->GetPauseStamp(), a->GetResumeStamp());
    Frame(p, 2, 0);
    Frame(p, 2, 1u << 28);
    p->StopRecordingNow();
    EXPECT_LE(a->GetResumeStamp(), a->GetStopStamp());
    Frame(p, 2);
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {1}));

    const std::vector<uint8_t> file = ReadAll(dir_ / "view1.dat");
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file[0], 5);  // version 5: the zone block follows
    EXPECT_EQ(file[1], 1);  // the records carry the computed values
    ASSERT_EQ(U32(file, 4), 3u);
    // F of each fiber, the LED value, then F0 of each fiber and (F - F0)/F0 of each fiber, NaN
    // while a fiber's stages are not ready.
    const float none = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> expected[] = {
        RecordBytes(0, 0.0, {100.0f, 101.0f, 1.0f, none, none, none, none}),
        RecordBytes(1, 100000 * 1e-6, {200.0f, 201.0f, 0.0f, 100.0f, none, 1.0f, none}),
        RecordBytes(2, 200000 * 1e-6, {300.0f, 301.0f, 1.0f, 150.0f, none, 1.5f, none}),
    };
    const size_t recordSize = expected[0].size();
    ASSERT_GE(file.size(), 8 + 3 * recordSize);
    const size_t first = file.size() - 3 * recordSize;
    for (size_t r = 0; r < 3; ++r)
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + long(first + r * recordSize),
                                       file.begin() + long(first + (r + 1) * recordSize)),
                  expected[r])
            << "record " << r;
}

// A recording started on a stamp takes its first camera frame at or after that stamp: a frame
// that reached the host before the start (its thread took it late) stays out of the files.
TEST_F(RecordingDataTest, the_first_recorded_frame_is_the_first_at_or_after_the_start_stamp)
{
    QVX_SourceProcessor* p = MakeRecordingSource(1, 64, 48, kSourceTypeCamera);
    p->SetViewType(kViewTypePhotometry);
    p->GetVideoRecorder()->SetViewType(kViewTypePhotometry);
    FiberHooks hooks;
    p->SetTrackerHooks(&hooks);
    p->AddStaticZone();
    ASSERT_NE(p->AddZoneCircle(0, 10.0f, 20, 5, 5, 0, QVX_OpUnion), nullptr);
    p->RebuildScene();
    p->InitPhotometryFunction();
    ASSERT_TRUE(p->BuildFrameHeader());

    p->PrepareRecordingFiles();
    ASSERT_TRUE(p->GetVideoRecorder()->AreFilesOpen());
    p->StartRecordingAt(5000);
    QVX_RecorderAdapter* a = p->GetRecorderAdapter();
    ASSERT_TRUE(a->DidLastStartSucceed());
    Frame(p, 2, 0, 4999);  // arrived before the start
    EXPECT_FALSE(p->GetVideoRecorder()->IsRecording());
    Frame(p, 2, 0, 5000);  // the first at the stamp
    EXPECT_TRUE(p->GetVideoRecorder()->IsRecording());
    EXPECT_EQ(a->GetFirstRecordedFrameStamp(), 5000);
    Frame(p, 2, 0, 5100);
    p->StopRecordingNow();
    Frame(p, 2, 0, 5200);
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {1}));

    const std::vector<uint8_t> file = ReadAll(dir_ / "view1.dat");
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(U32(file, 4), 2u);  // frames 2 and 3, not frame 1
    const size_t recordSize = 16 + 12;
    const size_t first = file.size() - 2 * recordSize;
    float f = 0;
    std::memcpy(&f, file.data() + first + 12, 4);
    EXPECT_EQ(f, 200.0f);
}

// A recording that follows its pause (a remote pause) pauses and resumes on the stamps the
// controller gives every source: a frame that reached the host before the pause is recorded even
// when its thread hands it over after the pause, one from inside the pause is not even when it
// comes after the resume, and the next recording starts with no pause.
TEST_F(RecordingDataTest, a_followed_pause_keeps_out_the_frames_between_its_pause_and_resume_stamps)
{
    QVX_SourceProcessor* p = MakeRecordingSource(1, 64, 48, kSourceTypeCamera);
    p->SetViewType(kViewTypePhotometry);
    p->GetVideoRecorder()->SetViewType(kViewTypePhotometry);
    FiberHooks hooks;
    p->SetTrackerHooks(&hooks);
    p->AddStaticZone();
    ASSERT_NE(p->AddZoneCircle(0, 10.0f, 20, 5, 5, 0, QVX_OpUnion), nullptr);
    p->RebuildScene();
    p->InitPhotometryFunction();
    ASSERT_TRUE(p->BuildFrameHeader());

    p->PrepareRecordingFiles();
    p->StartRecordingAt(5000);
    p->GetVideoRecorder()->SetFollowPause(true);
    Frame(p, 2, 0, 5000);  // recorded (frame 1)
    p->PauseRecordingAt(5200);
    Frame(p, 2, 0, 5100);  // before the pause: recorded (frame 2)
    Frame(p, 2, 0, 5200);  // inside the pause (frame 3)
    p->ResumeRecordingAt(5400);
    Frame(p, 2, 0, 5300);  // inside the pause, handed over after the resume (frame 4)
    Frame(p, 2, 0, 5400);  // recorded (frame 5)
    p->StopRecordingNow();
    Frame(p, 2, 0, 5500);
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {1}));

    const std::vector<uint8_t> file = ReadAll(dir_ / "view1.dat");
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(U32(file, 4), 3u) << "frames 1, 2 and 5";
    const size_t recordSize = 16 + 12;
    const size_t first = file.size() - 3 * recordSize;
    const float expected[] = {100.0f, 200.0f, 500.0f};
    for (size_t r = 0; r < 3; ++r) {
        float f = 0;
        std::memcpy(&f, file.data() + first + r * recordSize + 12, 4);
        EXPECT_EQ(f, expected[r]) << "record " << r;
    }

    // The next recording has no pause left over from this one.
    QVX_RecorderAdapter* a = p->GetRecorderAdapter();
    a->PauseRecordingAt(6000);
    a->StartRecordingAt(7000);
    EXPECT_FALSE(a->InPauseAt(7100));
}

TEST_F(RecordingDataTest, behaviour_data_and_pvt_files_hold_the_active_leds)
{
    QVX_SourceProcessor* p = MakeRecordingSource(0, 64, 48, kSourceTypeCamera);
    CVideoRecorder* rec = p->GetVideoRecorder();
    rec->SetSystemType(5);  // a system with the coordinates file
    rec->SetCoordinateFileOn(true);
    rec->SetCoordinateFileKind(0);
    p->SetTrackingMode(2);
    p->SetLedActive(0, true);
    p->SetLedActive(2, true);
    QVX_OneRat& rat = norv::test::TrackedAnimal(*p);
    ASSERT_TRUE(p->BuildFrameHeader());

    p->StartRecordingNow();
    rat.leds[0].found = 1;
    rat.leds[0].Full().x = 10.0f;
    rat.leds[0].Full().y = 20.0f;
    rat.leds[2].found = 0;
    Frame(p, 4);
    rat.leds[2].found = 1;
    rat.leds[2].Full().x = 30.5f;
    rat.leds[2].Full().y = 40.25f;
    Frame(p, 4);
    p->StopRecordingNow();
    Frame(p, 4);
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0}));

    const std::vector<uint8_t> file = ReadAll(dir_ / "view0.dat");
    // 8-byte header (version 4, two records), the 24-byte descriptor: LEDs, two active (1 and 3).
    const std::vector<uint8_t> head = {4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 1};
    ASSERT_GE(file.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + long(head.size())), head);
    std::vector<uint8_t> records = RecordBytes(0, 0.0, {10.0f, 20.0f, -1.0f, -1.0f});
    const std::vector<uint8_t> second = RecordBytes(1, 100000 * 1e-6, {10.0f, 20.0f, 30.5f, 40.25f});
    records.insert(records.end(), second.begin(), second.end());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 32, file.end()), records);

    EXPECT_EQ(ReadText(dir_ / "view0.PVT"),
              "Frame,Time,LED1_X,LED1_Y,LED3_X,LED3_Y\r\n"
              "1, 0.00000,10.000,20.000,-10000,-10000\r\n"
              "2, 0.10000,10.000,20.000,30.500,40.250\r\n");
}

// The live graphs' clock (the recorder's elapsed time outside a recording) when a new frame rate
// restarts the stream after a recording: 0 at once, before the stream's next frame, and then
// counting from that frame; not the old stream's time, nor below 0 by the time the recording had
// started at (the graphs would leave every new point before their window).
TEST_F(RecordingDataTest, a_stream_restarted_after_a_recording_counts_its_time_from_0_at_once)
{
    QVX_SourceProcessor* p = MakeRecordingSource(0, 64, 48, kSourceTypeCamera);
    ASSERT_TRUE(p->BuildFrameHeader());
    for (int k = 0; k < 30; ++k)
        Frame(p, 4);  // three seconds of stream before the recording
    ASSERT_NO_FATAL_FAILURE(RecordTwoFrames(p));
    EXPECT_GT(p->GetRecordedTime(), 0.0);

    ASSERT_TRUE(p->SetFrameRate(10));
    EXPECT_EQ(p->GetRecordedTime(), 0.0);
    for (int k = 0; k < 10; ++k)
        Frame(p, 4);
    EXPECT_NEAR(p->GetRecordedTime(), 0.9, 1e-9);
}

TEST_F(RecordingDataTest, rearm_opens_the_next_files_cancels_an_arm_or_clears_files_open_on_failure)
{
    QVX_SourceProcessor* p = MakeRecordingSource(0, 64, 48, kSourceTypeCamera);
    CVideoRecorder* rec = p->GetVideoRecorder();

    // Files open and not armed: the files of the next recording open now.
    rec->SetFilesOpen(true);
    p->RearmRecorder();
    EXPECT_TRUE(rec->IsAviWriterOpen());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "view0.AVI"));
    p->DiscardRecording();
    EXPECT_FALSE(rec->IsAviWriterOpen());

    // Armed: the arm is cancelled.
    rec->SetArmed(true);
    rec->SetFilesOpen(true);
    p->RearmRecorder();
    EXPECT_FALSE(rec->IsArmed());
    EXPECT_FALSE(rec->AreFilesOpen());

    // Files that cannot open (no AVI name): files open is cleared, so a start opens them again.
    rec->FreeFileNames();
    rec->SetFilesOpen(true);
    p->RearmRecorder();
    EXPECT_FALSE(rec->AreFilesOpen());
}

// A recording of files opened in advance for an external start, once it has ended, is re-armed
// with the next recording's files, not cancelled: the next external start records into them.
TEST_F(RecordingDataTest, rearm_after_an_armed_recording_ended_opens_the_next_files_and_stays_armed)
{
    QVX_SourceProcessor* p = MakeRecordingSource(0, 64, 48, kSourceTypeCamera);
    CVideoRecorder* rec = p->GetVideoRecorder();
    ASSERT_TRUE(p->BuildFrameHeader());
    p->OpenRecordingFilesInAdvance();
    ASSERT_TRUE(rec->IsArmed() && rec->IsAviWriterOpen());
    ASSERT_NO_FATAL_FAILURE(RecordTwoFrames(p));
    ASSERT_TRUE(rec->WaitForPendingStop());

    // The next recording's names, as the main frame prepares them before the re-arm.
    rec->FreeFileNames();
    rec->SetFileNamesWithData((dir_ / "next.AVI").c_str(), "next.AVI", (dir_ / "next.dat").c_str(), "data",
                              (dir_ / "next.DVT").c_str(), "next.DVT", nullptr, nullptr, 0);
    p->RearmRecorder();
    EXPECT_TRUE(rec->IsArmed());
    EXPECT_TRUE(rec->AreFilesOpen());
    EXPECT_TRUE(rec->IsAviWriterOpen());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "next.AVI"));

    // The next external start records into them; the first recording stays whole.
    p->StartRecordingNow();
    Frame(p, 4);
    p->StopRecordingNow();
    Frame(p, 4);
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0}));
    ASSERT_TRUE(rec->WaitForPendingStop());
    const std::pair<const char*, int> files[] = {{"view0.AVI", 2}, {"next.AVI", 1}};
    for (const auto& [name, frames] : files) {
        CAviReader reader;
        reader.Open((dir_ / name).string());
        ASSERT_TRUE(reader.IsOpenedOk()) << name << ": " << reader.GetLastProblem();
        EXPECT_EQ(reader.GetFrameCount(), frames) << name;
    }
}

TEST_F(RecordingDataTest, DiscardRecording_of_files_opened_in_advance_closes_the_writer_and_removes_them)
{
    QVX_SourceProcessor* p = MakeRecordingSource(0, 64, 48, kSourceTypeCamera);
    CVideoRecorder* rec = p->GetVideoRecorder();
    ASSERT_TRUE(p->BuildFrameHeader());
    p->OpenRecordingFilesInAdvance();
    ASSERT_TRUE(rec->IsAviWriterOpen());
    ASSERT_TRUE(std::filesystem::exists(dir_ / "view0.dat"));
    EXPECT_FALSE(AreBehaviourDataFilesClosed()) << "the behaviour source's data file is open";

    p->DiscardRecording();  // nothing was recorded
    EXPECT_FALSE(rec->IsAviWriterOpen());
    EXPECT_FALSE(rec->IsDataFileOpen());
    EXPECT_TRUE(AreBehaviourDataFilesClosed());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "view0.AVI"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "view0.dat"));

    // The same names serve the next recording, which records normally.
    p->StartRecordingNow();
    ASSERT_TRUE(p->GetRecorderAdapter()->DidLastStartSucceed());
    Frame(p, 4);
    Frame(p, 4);
    p->StopRecordingNow();
    Frame(p, 4);
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0}));
    CAviReader reader;
    reader.Open((dir_ / "view0.AVI").string());
    ASSERT_TRUE(reader.IsOpenedOk());
    EXPECT_EQ(reader.GetFrameCount(), 2);
}

// A discard never removes a file that holds recorded frames: a recording running at the discard
// is stopped and kept, and so is one armed, recorded and stopped whose files are still named.
TEST_F(RecordingDataTest, DiscardRecording_keeps_the_files_of_a_recording_that_recorded_frames)
{
    QVX_SourceProcessor* p = MakeRecordingSource(0, 64, 48, kSourceTypeCamera);
    CVideoRecorder* rec = p->GetVideoRecorder();
    ASSERT_TRUE(p->BuildFrameHeader());
    auto framesIn = [&](const char* name) {
        CAviReader reader;
        reader.Open((dir_ / name).string());
        return reader.IsOpenedOk() ? reader.GetFrameCount() : -1;
    };

    // Running: the discard stops it, and returns after the writer let the file go.
    p->StartRecordingNow();
    for (int i = 0; i < 20; ++i)
        Frame(p, 4);
    p->DiscardRecording();
    EXPECT_FALSE(rec->IsAviWriterOpen());
    EXPECT_TRUE(rec->WaitForPendingStop(0));
    EXPECT_FALSE(p->AreRecordingFilesOpen());
    EXPECT_EQ(framesIn("view0.AVI"), 20);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "view0.dat"));

    // Armed, started, recorded and stopped; the files are not renamed or replaced yet when the
    // discard comes (a close while the frame is still armed).
    rec->FreeFileNames();
    rec->SetFileNamesWithData((dir_ / "armed.AVI").c_str(), "armed.AVI", (dir_ / "armed.dat").c_str(), "data",
                              (dir_ / "armed.DVT").c_str(), "armed.DVT", nullptr, nullptr, 0);
    p->OpenRecordingFilesInAdvance();
    ASSERT_TRUE(rec->IsAviWriterOpen());
    p->StartRecordingNow();
    for (int i = 0; i < 5; ++i)
        Frame(p, 4);
    p->StopRecordingNow();
    Frame(p, 4);
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0}));
    ASSERT_TRUE(rec->WaitForPendingStop());
    EXPECT_FALSE(rec->HoldsUnrecordedFiles());
    p->DiscardRecording();
    EXPECT_EQ(framesIn("armed.AVI"), 5);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "armed.dat"));
    EXPECT_EQ(framesIn("view0.AVI"), 20);
}

} // namespace

namespace {

TEST_F(RecordingDataTest, StartRecordingNow_before_the_stop_frame_finishes_the_old_file_first)
{
    QVX_SourceProcessor* p = MakeRecordingSource(0, 64, 48, kSourceTypeCamera);
    CVideoRecorder* rec = p->GetVideoRecorder();
    ASSERT_TRUE(p->BuildFrameHeader());
    p->StartRecordingNow();
    for (int i = 0; i < 3; ++i)
        Frame(p, 4);
    p->StopRecordingNow();
    // A new start before any frame carried the stop out (a paused file, a quick second click).
    rec->SetFilesOpen(false);
    rec->FreeFileNames();
    rec->SetFileNamesWithData((dir_ / "next.AVI").c_str(), "next.AVI", (dir_ / "next.dat").c_str(), "data",
                              (dir_ / "next.DVT").c_str(), "next.DVT", nullptr, nullptr, 0);
    p->StartRecordingNow();
    ASSERT_TRUE(p->GetRecorderAdapter()->DidLastStartSucceed());
    Frame(p, 4);
    Frame(p, 4);
    p->StopRecordingNow();
    Frame(p, 4);
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0}));
    ASSERT_TRUE(notices_.WaitFor(CVideoRecorder::kNoticeStopped, {0}));
    const std::pair<const char*, int> files[] = {{"view0.AVI", 3}, {"next.AVI", 2}};
    for (const auto& [name, frames] : files) {
        CAviReader reader;
        reader.Open((dir_ / name).string());
        ASSERT_TRUE(reader.IsOpenedOk()) << name << ": " << reader.GetLastProblem();
        EXPECT_EQ(reader.GetFrameCount(), frames) << name;
    }
}

} // namespace
