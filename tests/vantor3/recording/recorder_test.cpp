// CVideoRecorder: ring back-pressure with a slow writer, start/pause/stop sequences and their
// notices, free-space and FAT-limit checks, write failures, and the data files' bytes.
#include "vantor3/recording/videorecorder.h"

#include "avi_test_support.h"
#include "recorder_notices.h"
#include "platform/win/files.h"
#include "platform/win/window.h"
#include "tests/support/temp_dir.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/recorderfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using avitest::ReadAll;
using recordertest::NoticeWindow;

constexpr int kW = 16, kH = 8;
constexpr uint64_t kGB = 1000000000ull;

// The volume of the free-space checks: a file-system name and free bytes the test sets; every
// free-space query is recorded with the number of frames the writer had written then.
class FakeVolume : public IRecordingVolume {
public:
    std::function<int()> framesWritten = [] { return 0; };

    bool GetFileSystemName(const std::string&, std::string& name) override
    {
        std::scoped_lock lock(m_);
        if (failName)
            return false;
        name = fsName;
        return true;
    }
    bool GetTotalFreeBytes(const std::string&, uint64_t& bytes) override
    {
        std::scoped_lock lock(m_);
        queries.push_back(framesWritten());
        bytes = freeBytes;
        return true;
    }
    void SetFree(uint64_t b)
    {
        std::scoped_lock lock(m_);
        freeBytes = b;
    }
    std::vector<int> Queries()
    {
        std::scoped_lock lock(m_);
        return queries;
    }

    std::mutex m_;
    std::string fsName = "ext4";
    bool failName = false;
    uint64_t freeBytes = 100 * kGB;
    std::vector<int> queries;
};

// A writer that records the content tag (first four bytes of the pixels and of the frame data)
// of every frame, can be held inside WriteFrame by a gate, checks that the slot it encodes does
// not change meanwhile, and can fail from a given frame on.
class FakeWriter : public IVideoFrameWriter {
public:
    int Open(const std::string& path, const AviEncoderSettings& s, int64_t, const uint8_t*, int64_t,
             const uint8_t*, int32_t frameDataSize) override
    {
        std::scoped_lock lock(m_);
        if (failOpen)
            return 1;
        opened.push_back(path);
        settings = s;
        dataSize = frameDataSize;
        open_ = true;
        return 0;
    }
    int WriteFrame(const uint8_t* pixels, const uint8_t* frameData) override
    {
        uint32_t tag, dataTag = 0;
        std::memcpy(&tag, pixels, 4);
        if (frameData && dataSize >= 4)
            std::memcpy(&dataTag, frameData, 4);
        std::unique_lock lock(m_);
        ++entered;
        cv_.notify_all();
        cv_.wait(lock, [&] { return gateOpen; });
        uint32_t after;
        std::memcpy(&after, pixels, 4);
        if (after != tag)
            ++overwritten;
        const int n = int(tags.size()) + 1;
        if (failFrom > 0 && n >= failFrom) {
            cv_.notify_all();
            ++failures;
            return -1;
        }
        tags.push_back(tag);
        dataTags.push_back(dataTag);
        bytes += bytesPerFrame;
        cv_.notify_all();
        return 0;
    }
    int Close() override
    {
        std::scoped_lock lock(m_);
        ++closes;
        open_ = false;
        cv_.notify_all();
        return 0;
    }
    bool IsOpen() const override
    {
        std::scoped_lock lock(m_);
        return open_ || closes > 0;
    }
    uint64_t GetDataBytesWritten() const override
    {
        std::scoped_lock lock(m_);
        return bytes;
    }
    void Release() override {}

    void SetGate(bool open)
    {
        std::scoped_lock lock(m_);
        gateOpen = open;
        cv_.notify_all();
    }
    int Written()
    {
        std::scoped_lock lock(m_);
        return int(tags.size());
    }
    // Waits (bounded) until the predicate over the writer holds.
    template <class P> bool WaitFor(P p)
    {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, 30s, [&] { return p(*this); });
    }

    mutable std::mutex m_;
    std::condition_variable cv_;
    bool gateOpen = true;
    bool failOpen = false;
    bool open_ = false;
    int failFrom = 0;
    int entered = 0, overwritten = 0, closes = 0, failures = 0;
    int32_t dataSize = 0;
    uint64_t bytesPerFrame = 1000;
    uint64_t bytes = 0;
    AviEncoderSettings settings;
    std::vector<std::string> opened;
    std::vector<uint32_t> tags, dataTags;
};

struct Rig {
    explicit Rig(int source = 0)
    {
        auto fake = std::make_unique<FakeWriter>();
        writer = fake.get();
        volume.framesWritten = [this] { return writer->Written(); };
        CVideoRecorder::Services s;
        s.writer = std::move(fake);
        s.volume = &volume;
        s.counter = [this] { return counter.load(); };
        s.counterFrequency = 1000;
        rec = std::make_unique<CVideoRecorder>(source, kW, kH, nullptr, std::move(s));
        rec->SetNotifyWindow(window.hwnd);
        rec->SetRecordingFolder(dir.path().string());
        rec->AllocFrameDataBuffers(8);
        Name("rec");
    }
    void Name(const std::string& base)
    {
        rec->SetFileNamesWithData((dir / (base + ".AVI")).c_str(), (base + ".AVI").c_str(),
                                  (dir / (base + ".dat")).c_str(), "data", (dir / (base + ".DVT")).c_str(),
                                  (base + ".DVT").c_str(), (dir / (base + ".evt")).c_str(), "events", 0);
    }
    // One frame on the processor's road; returns whether it was recorded. The tag goes into the
    // first four bytes of the slot and of its frame data.
    bool Frame(double t, uint32_t tag)
    {
        ++frameNumber;
        rec->UpdateRecordingState();
        rec->StopRecording();
        rec->UpdateFrameTime(t, frameNumber);
        if (!rec->GetWriteThisFrame())
            return false;
        std::memcpy(rec->GetCurrentSlotBuffer(), &tag, 4);
        std::memcpy(rec->GetCurrentFrameData(), &tag, 4);
        rec->QueueFrame();
        return true;
    }
    bool StopAndWait()
    {
        rec->ClearStartedAndPaused();
        Frame(next(), 0);
        return window.WaitFor(CVideoRecorder::kNoticeStopped);
    }
    double next() { return frameNumber / 30.0; }

    norv::test::TempDir dir;
    FakeVolume volume;
    FakeWriter* writer = nullptr;
    NoticeWindow window;
    std::atomic<int64_t> counter{0};
    std::unique_ptr<CVideoRecorder> rec;
    uint32_t frameNumber = 0;
};

// ---- back-pressure ------------------------------------------------------------------------------

TEST(VideoRecorder, FullRingDropsFramesCountsAndReportsThemAndNeverOverwritesASlot)
{
    avitest::LogCapture log;
    Rig rig;
    rig.rec->SetOutputDvt(true);
    rig.writer->SetGate(false);
    ASSERT_TRUE(rig.rec->Start());

    // The writer is held inside its first frame: 79 frames fit, the rest are dropped.
    std::vector<uint32_t> accepted;
    for (uint32_t i = 1; i <= 200; ++i) {
        if (rig.Frame(i / 30.0, 1000 + i)) {
            rig.rec->WriteDataLine();
            accepted.push_back(1000 + i);
        }
        if (i == 1) {
            ASSERT_TRUE(rig.writer->WaitFor([](FakeWriter& w) { return w.entered == 1; }));
        }
    }
    EXPECT_EQ(accepted.size(), 79u);
    EXPECT_EQ(rig.rec->GetRingDroppedFrames(), 121);
    EXPECT_EQ(rig.rec->GetHighestRingFill(), 79);
    EXPECT_EQ(rig.window.Count(CVideoRecorder::kNoticeFramesDropped), 1);
    EXPECT_TRUE(log.Contains("recording queue is full"));

    // Released, the writer catches up while recording goes on; every frame it writes carries
    // the tag of a frame that was accepted, in order.
    rig.writer->SetGate(true);
    for (uint32_t i = 201; i <= 400; ++i)
        if (rig.Frame(i / 30.0, 1000 + i)) {
            rig.rec->WriteDataLine();
            accepted.push_back(1000 + i);
        }
    ASSERT_TRUE(rig.StopAndWait());
    EXPECT_EQ(rig.writer->tags, accepted);
    EXPECT_EQ(rig.writer->dataTags, accepted);
    EXPECT_EQ(rig.writer->overwritten, 0);

    const CVideoRecorder::StopCounts c = rig.rec->GetLastStopCounts();
    EXPECT_EQ(c.captured, 400);
    EXPECT_EQ(c.written, int(accepted.size()));
    EXPECT_EQ(c.dropped, 400 - int(accepted.size()));
    EXPECT_TRUE(log.Contains("400 frame(s) captured")) << log.All();

    // The tracking text file holds exactly the recorded frames.
    const std::vector<uint8_t> text = ReadAll(rig.dir / "rec.DVT");
    EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), accepted.size());
}

TEST(VideoRecorder, WriteIndexWrapsAndFillCountsAcrossTheWrap)
{
    EXPECT_EQ(CVideoRecorder::RingFill(3, 75), 8);
    EXPECT_EQ(CVideoRecorder::RingFill(75, 3), 72);
    EXPECT_EQ(CVideoRecorder::RingFill(0, 0), 0);

    Rig rig;
    ASSERT_TRUE(rig.rec->Start());
    for (uint32_t i = 1; i <= 80; ++i) {
        ASSERT_TRUE(rig.Frame(i / 30.0, i));
        ASSERT_TRUE(rig.writer->WaitFor([&](FakeWriter& w) { return int(w.tags.size()) == int(i); }));
    }
    EXPECT_EQ(rig.rec->GetWriteIndex(), 0);  // 79 wrapped to 0
    EXPECT_FALSE(rig.rec->Resize(32, 16));   // not while recording
    ASSERT_TRUE(rig.StopAndWait());
    EXPECT_EQ(rig.writer->Written(), 80);
    ASSERT_TRUE(rig.rec->Resize(32, 16));
    EXPECT_EQ(rig.rec->GetSlotBytes(), 32u * 16u * 2u);
    EXPECT_EQ(rig.rec->GetWriteIndex(), 0);
}

// ---- sequences and notices ----------------------------------------------------------------------

// Eight recorders exist whatever the configuration uses: a recorder holds its frame ring only
// once a recording opened its files, and a resize before that makes none either.
TEST(VideoRecorder, TheFrameRingIsMadeByTheFirstRecordingOnly)
{
    Rig rig(0);
    EXPECT_FALSE(rig.rec->HasRing());
    ASSERT_TRUE(rig.rec->Resize(kW, kH));
    EXPECT_FALSE(rig.rec->HasRing());
    ASSERT_TRUE(rig.rec->Start());
    EXPECT_TRUE(rig.rec->HasRing());
    EXPECT_TRUE(rig.Frame(0.0, 1));
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeStarted));
    ASSERT_TRUE(rig.StopAndWait());
}

TEST(VideoRecorder, StartPauseResumeStopPostNoticesAndKeepRecordedTime)
{
    Rig rig(3);
    ASSERT_TRUE(rig.rec->Start());
    EXPECT_TRUE(rig.rec->IsStartedNotRecording());
    rig.Frame(0.0, 1);  // frame number 1: frame time 0
    int32_t source = -1;
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeStarted, &source));
    EXPECT_EQ(source, 3);
    EXPECT_TRUE(rig.rec->IsRecording());

    rig.Frame(2.0, 2);
    rig.rec->Pause();
    rig.Frame(3.0, 3);
    rig.rec->Pause();  // a second pause adds nothing
    EXPECT_DOUBLE_EQ(rig.rec->GetElapsedRecordingTime(), 2.0);
    rig.Frame(5.0, 4);
    rig.rec->Resume();
    rig.Frame(6.0, 5);
    rig.rec->Resume();  // resuming a running recording loses nothing
    rig.Frame(7.0, 6);
    EXPECT_DOUBLE_EQ(rig.rec->GetElapsedRecordingTime(), 4.0);

    ASSERT_TRUE(rig.StopAndWait());
    EXPECT_FALSE(rig.rec->IsRecording());
    EXPECT_EQ(rig.writer->closes, 1);
    EXPECT_EQ(rig.rec->GetFramesQueued(), 0);  // reset by the writer thread at the stop
    EXPECT_EQ(rig.window.Count(CVideoRecorder::kNoticeStarted), 0);
}

// The stream runs long before a recording starts (the cameras deliver from the program's
// start): the recorded time counts from the start, not from the stream's first frame, and a
// second recording counts from its own start again.
TEST(VideoRecorder, RecordedTimeCountsFromTheRecordingsStartNotFromTheStreamsFirstFrame)
{
    Rig rig(0);
    rig.Frame(0.0, 1);
    rig.Frame(12.0, 2);
    ASSERT_TRUE(rig.rec->Start());
    rig.Frame(13.0, 3);
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeStarted));
    rig.Frame(15.0, 4);
    EXPECT_DOUBLE_EQ(rig.rec->GetElapsedRecordingTime(), 3.0);
    ASSERT_TRUE(rig.StopAndWait());

    rig.Frame(40.0, 5);
    ASSERT_TRUE(rig.rec->Start());
    rig.Frame(41.0, 6);
    EXPECT_DOUBLE_EQ(rig.rec->GetElapsedRecordingTime(), 1.0);
    ASSERT_TRUE(rig.StopAndWait());
}

TEST(VideoRecorder, StopWithoutVideoNotifiesAtOnceAndBehaviourDataCloseIsNoticed)
{
    Rig rig;
    rig.rec->SetSystemType(5);
    rig.rec->SetOutputAvi(false);
    rig.rec->SetCoordinateFileOn(true);
    rig.rec->SetCoordinateFileKind(1);
    ASSERT_TRUE(rig.rec->Start());
    rig.Frame(0, 1);
    rig.rec->ClearStartedAndPaused();
    rig.Frame(0.1, 0);
    EXPECT_EQ(rig.window.Count(CVideoRecorder::kNoticeDataFilesClosed), 1);
    EXPECT_EQ(rig.window.Count(CVideoRecorder::kNoticeStopped), 1);
    EXPECT_TRUE(rig.writer->opened.empty());
}

TEST(VideoRecorder, StopBeforeTheFirstFrameCompletesTheFilesOfTheEmptyRecording)
{
    // Started, and stopped before the source's next frame (a slow camera, or one that stopped
    // delivering): the frames that follow find nothing recording, so the stop ends it at once.
    Rig rig;
    rig.rec->SetOutputDvt(true);
    rig.Frame(0.0, 1);
    ASSERT_TRUE(rig.rec->Start());
    rig.rec->ClearStartedAndPaused();
    rig.Frame(0.1, 2);
    EXPECT_EQ(rig.window.Count(CVideoRecorder::kNoticeStopped), 0) << "a frame alone never ends it";
    rig.rec->StopBeforeFirstFrame();
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeStopped));
    EXPECT_FALSE(rig.rec->IsRecording());
    EXPECT_FALSE(rig.rec->IsDataFileOpen());
    EXPECT_EQ(rig.writer->closes, 1) << "the video file is completed by the writer thread";
    EXPECT_TRUE(rig.writer->tags.empty());
    EXPECT_EQ(rig.rec->GetLastStopCounts().captured, 0);
    // Once only, and never for a recording that had its frame.
    rig.rec->StopBeforeFirstFrame();
    EXPECT_EQ(rig.window.Count(CVideoRecorder::kNoticeStopped), 0);
    rig.rec->SetFilesOpen(false);  // as the frame does at the notice
    ASSERT_TRUE(rig.rec->Start());
    rig.Frame(0.2, 3);
    rig.rec->ClearStartedAndPaused();
    rig.rec->StopBeforeFirstFrame();
    EXPECT_TRUE(rig.rec->IsRecording()) << "a recording with frames ends at its next frame";
    ASSERT_TRUE(rig.StopAndWait());
    EXPECT_EQ(rig.writer->closes, 2);
    EXPECT_EQ(rig.writer->tags, std::vector<uint32_t>{3});
}

TEST(VideoRecorder, ArmedStopNeedsAStopRequest)
{
    Rig rig;
    rig.rec->SetArmed(true);
    ASSERT_EQ(rig.rec->RequestOpenRecordingFiles(), 0);
    ASSERT_TRUE(rig.rec->AreFilesOpen());
    ASSERT_TRUE(rig.rec->Start());
    rig.Frame(0, 1);
    rig.rec->ClearStartedAndPaused();
    rig.Frame(0.1, 2);
    EXPECT_TRUE(rig.rec->IsRecording()) << "a stop while armed without a stop request leaves it running";
    rig.rec->SetStopRequest(true);
    rig.Frame(0.2, 3);
    EXPECT_FALSE(rig.rec->IsRecording());
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeStopped));

    // Re-arm: with the arm still set, OpenOrCancelArmed cancels it.
    EXPECT_EQ(rig.rec->OpenOrCancelArmed(), 0);
    EXPECT_FALSE(rig.rec->IsArmed());
    EXPECT_FALSE(rig.rec->AreFilesOpen());
    EXPECT_STREQ(rig.rec->GetDisplayName(), "filename");
    EXPECT_EQ(rig.rec->OpenOrCancelArmed(), -1);
}

TEST(VideoRecorder, OpenFailuresReturnTheirCodesAndNotices)
{
    struct Case {
        const char* what;
        std::function<void(Rig&)> setUp;
        int code;
        int notice;  // -1 none
    };
    const Case cases[] = {
        {"no AVI name", [](Rig& r) { r.rec->FreeFileNames(); }, CVideoRecorder::kOpenNoAviName,
         int(CVideoRecorder::kNoticeNoFileName)},
        {"nothing selected", [](Rig& r) { r.rec->SetOutputAvi(false); }, CVideoRecorder::kOpenNothingSelected, -1},
        {"volume unreadable", [](Rig& r) { r.volume.failName = true; }, CVideoRecorder::kOpenVolumeUnreadable,
         int(CVideoRecorder::kNoticeVolumeUnreadable)},
        {"no space", [](Rig& r) { r.volume.SetFree(CVideoRecorder::kReserveBytes); }, CVideoRecorder::kOpenNoSpace,
         int(CVideoRecorder::kNoticeNoSpaceAtStart)},
        {"writer", [](Rig& r) { r.writer->failOpen = true; }, CVideoRecorder::kOpenWriterFailed, -1},
        {"data file", [](Rig& r) { r.rec->SetSystemType(5); r.rec->FreeFileNames(); r.rec->SetFileNames((r.dir / "x.AVI").c_str(), "x", nullptr, nullptr, nullptr, nullptr, 0); },
         CVideoRecorder::kOpenDataFileFailed, -1},
        {"text file", [](Rig& r) { r.rec->SetOutputDvt(true); r.rec->SetFileNames((r.dir / "x.AVI").c_str(), "x", (r.dir / "no" / "x.DVT").c_str(), "x", nullptr, nullptr, 0); },
         CVideoRecorder::kOpenDataFileFailed, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        c.setUp(rig);
        EXPECT_EQ(rig.rec->RequestOpenRecordingFiles(), c.code);
        // A failed open does not leave files open set (a later Start would record into nothing).
        EXPECT_FALSE(rig.rec->AreFilesOpen());
        EXPECT_FALSE(rig.rec->Start());
        EXPECT_FALSE(rig.rec->IsStarted());
        if (c.notice >= 0) {
            EXPECT_EQ(rig.window.Count(uint32_t(c.notice)), 2);  // once per attempt
        }
        if (c.code == CVideoRecorder::kOpenDataFileFailed) {
            EXPECT_EQ(rig.writer->closes, 2);  // the video file is closed again, each attempt
        }
    }
}

// ---- space ----------------------------------------------------------------------------------------

TEST(VideoRecorder, FreeSpaceIsCheckedWithEvery102ndFrameWritten)
{
    Rig rig;
    ASSERT_TRUE(rig.rec->Start());
    for (uint32_t i = 1; i <= 210; ++i) {
        rig.Frame(i / 30.0, i);
        ASSERT_TRUE(rig.writer->WaitFor([&](FakeWriter& w) { return int(w.tags.size()) == int(i); }));
    }
    ASSERT_TRUE(rig.StopAndWait());
    // The first query is the space at the start (no frame yet).
    EXPECT_EQ(rig.volume.Queries(), (std::vector<int>{0, 102, 204}));
}

TEST(VideoRecorder, FatVolumeLimitsTheFileTo4000000000Bytes)
{
    Rig rig;
    rig.volume.fsName = "FAT32";
    rig.volume.SetFree(50 * kGB);
    rig.writer->bytesPerFrame = 40000000;  // 4,000,000,000 bytes after 100 frames
    ASSERT_TRUE(rig.rec->Start());
    EXPECT_TRUE(rig.rec->IsSizeLimitedVolume());
    EXPECT_EQ(rig.rec->GetSpaceAtStart(), CVideoRecorder::kFatFileLimit);
    for (uint32_t i = 1; i <= 101; ++i) {
        rig.Frame(i / 30.0, i);
        ASSERT_TRUE(rig.writer->WaitFor([&](FakeWriter& w) { return int(w.tags.size()) == int(i); }));
    }
    // 4,000,000,000 bytes were reached with frame 100; the check with frame 102 finds it.
    EXPECT_EQ(rig.window.Count(CVideoRecorder::kNoticeFatLimit), 0);
    EXPECT_TRUE(rig.rec->IsStarted());
    rig.Frame(102 / 30.0, 102);
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeFatLimit));
    EXPECT_FALSE(rig.rec->AreFilesOpen());
    rig.Frame(103 / 30.0, 103);  // the next frame stops the recording
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeStopped));
    EXPECT_EQ(rig.window.Count(CVideoRecorder::kNoticeFatLimit), 0);  // once only
}

TEST(VideoRecorder, FatVolumeWithLittleSpaceStopsWhenTheDiskIsFull)
{
    Rig rig;
    rig.volume.fsName = "FAT32";
    rig.volume.SetFree(12 * kGB);
    ASSERT_TRUE(rig.rec->Start());
    EXPECT_EQ(rig.rec->GetSpaceAtStart(), 1262581760ull);
    for (uint32_t i = 1; i <= 101; ++i) {
        rig.Frame(i / 30.0, i);
        ASSERT_TRUE(rig.writer->WaitFor([&](FakeWriter& w) { return int(w.tags.size()) == int(i); }));
    }
    rig.volume.SetFree(CVideoRecorder::kReserveBytes - 1);
    rig.Frame(102 / 30.0, 102);
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeDiskFull));
    EXPECT_EQ(rig.rec->GetRemainingSpace(), 0u);
    rig.Frame(103 / 30.0, 103);
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeStopped));
}

TEST(VideoRecorder, SizeLimit_applies_only_to_FAT_volumes_not_to_every_non_NTFS_one)
{
    for (const char* fs : {"ext4", "NTFS", "exFAT", "tmpfs", "FAT", "FAT32"}) {
        SCOPED_TRACE(fs);
        Rig rig;
        rig.volume.fsName = fs;
        rig.volume.SetFree(50 * kGB);
        ASSERT_EQ(rig.rec->OpenRecordingFiles(), 0);
        const bool fat = std::string(fs).rfind("FAT", 0) == 0;
        EXPECT_EQ(rig.rec->IsSizeLimitedVolume(), fat);
        EXPECT_EQ(rig.rec->IsNtfsVolume(), std::string(fs) == "NTFS");
        EXPECT_EQ(rig.rec->GetSpaceAtStart(), fat ? CVideoRecorder::kFatFileLimit : 50 * kGB - CVideoRecorder::kReserveBytes);
    }
}

TEST(VideoRecorder, WriteFailureMidRecordingIsReportedAndStopsTheRecording)
{
    avitest::LogCapture log;
    Rig rig;
    rig.writer->failFrom = 10;
    ASSERT_TRUE(rig.rec->Start());
    for (uint32_t i = 1; i <= 9; ++i) {
        rig.Frame(i / 30.0, i);
        ASSERT_TRUE(rig.writer->WaitFor([&](FakeWriter& w) { return int(w.tags.size()) == int(i); }));
    }
    rig.Frame(10 / 30.0, 10);  // this write fails
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeDiskFull));
    EXPECT_FALSE(rig.rec->IsStarted());
    EXPECT_FALSE(rig.rec->AreFilesOpen());
    EXPECT_TRUE(log.Contains("writing the video file")) << log.All();
    rig.Frame(11 / 30.0, 11);
    ASSERT_TRUE(rig.window.WaitFor(CVideoRecorder::kNoticeStopped));
    EXPECT_EQ(rig.rec->GetLastStopCounts().written, 9);
}

TEST(VideoRecorder, RemainingTimeEstimateAdvancesOnlyWhileNotPaused)
{
    Rig rig;
    ASSERT_TRUE(rig.rec->Start());
    EXPECT_EQ(rig.rec->EstimateSecondsRemaining(), 0.0);  // nothing written yet
    rig.Frame(0, 1);
    rig.Frame(0.1, 2);
    // After the stop the writer's 2000 bytes are final.
    ASSERT_TRUE(rig.StopAndWait());
    ASSERT_EQ(rig.rec->GetDataBytesWritten(), 2000u);
    EXPECT_EQ(rig.rec->EstimateSecondsRemaining(), 0.0);  // first query: takes the start count
    rig.counter = 2000;                                    // 2 s later
    const double remaining = double(rig.rec->GetRemainingSpace());
    EXPECT_DOUBLE_EQ(rig.rec->EstimateSecondsRemaining(), remaining * 2.0 / 2000.0);
    rig.rec->Pause();
    rig.counter = 5000;
    EXPECT_DOUBLE_EQ(rig.rec->EstimateSecondsRemaining(), remaining * 2.0 / 2000.0);
}

// ---- timing and inputs ----------------------------------------------------------------------------

TEST(VideoRecorder, FrameTimingCountsMissedFramesAndMeasuresTheRate)
{
    Rig rig;
    EXPECT_EQ(rig.rec->GetMeasuredFrameRate(), 30.0);  // before a measurement
    ASSERT_TRUE(rig.rec->Start());
    rig.rec->UpdateRecordingState();  // recording from here
    rig.rec->UpdateFrameTime(0.0, 1);
    rig.rec->UpdateFrameTime(1 / 30.0, 2);
    rig.rec->UpdateFrameTime(3 / 30.0, 3);   // one missing
    rig.rec->UpdateFrameTime(6 / 30.0, 4);   // two missing
    EXPECT_EQ(rig.rec->GetDroppedFrames(), 3);
    for (uint32_t n = 5; n <= 60; ++n)
        rig.rec->UpdateFrameTime((n + 2) / 30.0, n);
    EXPECT_NEAR(rig.rec->GetMeasuredFrameRate(), 30.0, 1e-6);  // the second window: 30 frames in 1 s
    rig.rec->UpdateFrameTimeMs(2100, 61);
    EXPECT_DOUBLE_EQ(rig.rec->GetFrameTime(), 2.1);
    rig.rec->ClearStartedAndPaused();
    rig.rec->StopRecording();
}

TEST(VideoRecorder, MissedFramesAreJudgedAtTheRateTheFramesComeAt)
{
    // Frames come at the camera's rate; the recording rate may be higher (a stored rate of
    // another source) or lower (frames skipped). One frame is lost after the fifth.
    struct Case {
        int camera, recording, missed;
    };
    for (const Case c : {Case{15, 30, 1}, Case{30, 10, 1}, Case{15, 15, 1}}) {
        SCOPED_TRACE(std::to_string(c.camera) + " fps camera recorded at " + std::to_string(c.recording));
        Rig rig;
        rig.rec->SetRecordingFrameRate(c.recording);
        rig.rec->SetSourceFrameRate(c.camera);
        ASSERT_TRUE(rig.rec->Start());
        rig.rec->UpdateRecordingState();
        for (uint32_t n = 1; n <= 20; ++n)
            rig.rec->UpdateFrameTime((n <= 5 ? n - 1 : n) / double(c.camera), n);
        EXPECT_EQ(rig.rec->GetDroppedFrames(), c.missed);
        rig.rec->ClearStartedAndPaused();
        rig.rec->StopRecording();
    }
}

TEST(VideoRecorder, RateWindowStartsAgainWhenTheFrameNumbersDo)
{
    // A source given a new rate numbers its frames from 1 again with times from 0; the frames
    // of the unfinished window before that must not count towards the window after it.
    Rig rig;
    for (uint32_t n = 1; n <= 18; ++n)
        rig.rec->UpdateFrameTime((n - 1) / 30.0, n);
    for (uint32_t n = 1; n <= 12; ++n)
        rig.rec->UpdateFrameTime((n - 1) / 30.0, n);
    EXPECT_EQ(rig.rec->GetMeasuredFrameRate(), 0.0) << "no window measured yet since the restart";
    for (uint32_t n = 13; n <= 30; ++n)
        rig.rec->UpdateFrameTime((n - 1) / 30.0, n);
    // 30 frames over 29 periods.
    EXPECT_NEAR(rig.rec->GetMeasuredFrameRate(), 30.0 * 30.0 / 29.0, 1e-6);
}

TEST(VideoRecorder, InputLevelEdgesLatch)
{
    Rig rig;
    struct Step {
        bool level, rising, falling;
    };
    const Step steps[] = {{false, false, false}, {true, true, false}, {true, false, false},
                          {false, false, true},  {false, false, false}};
    for (const Step& s : steps) {
        const bool returned = rig.rec->SetInputLevelA(s.level);
        EXPECT_EQ(rig.rec->IsRisingA(), s.rising);
        EXPECT_EQ(rig.rec->IsFallingA(), s.falling);
        EXPECT_EQ(returned, s.falling);
        rig.rec->SetInputLevelB(s.level);
        EXPECT_EQ(rig.rec->IsRisingB(), s.rising);
        EXPECT_EQ(rig.rec->IsFallingB(), s.falling);
    }
}

// ---- data files -------------------------------------------------------------------------------------

std::string FileText(const std::filesystem::path& p)
{
    const std::vector<uint8_t> b = ReadAll(p);
    return std::string(b.begin(), b.end());
}

bool IsReadOnly(const std::filesystem::path& p)
{
    const DWORD a = GetFileAttributesA(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

TEST(VideoRecorder, TrackingTextFileMasksValuesAndStartsAtOne)
{
    Rig rig;
    rig.rec->SetSystemType(0);
    rig.rec->SetOutputDvt(true);
    ASSERT_TRUE(rig.rec->Start());
    for (uint32_t i = 1; i <= 2; ++i) {
        rig.rec->UpdateRecordingState();
        rig.rec->StopRecording();
        rig.rec->UpdateFrameTime(i == 1 ? 0.0 : 0.5, i);
        rig.rec->AddTextValue(uint16_t(0x7FF));
        rig.rec->AddTextValue(uint16_t(i));
        rig.rec->WriteDataLineMasked();
        rig.rec->QueueFrame();
    }
    ASSERT_TRUE(rig.StopAndWait());
    EXPECT_EQ(FileText(rig.dir / "rec.DVT"), "1, 0.000000,1023,1\r\n2, 0.500000,1023,2\r\n");
    EXPECT_TRUE(IsReadOnly(rig.dir / "rec.DVT"));
}

// The stream runs long before the recording (the cameras deliver from the program's start): the
// files' times count from the recording's first frame, so that the last one is the recording's
// length.
TEST(VideoRecorder, RecordedTimesCountFromTheRecordingsFirstFrame)
{
    Rig rig;
    rig.rec->SetSystemType(0);
    rig.rec->SetOutputDvt(true);
    const auto record = [&](std::initializer_list<double> times) {
        for (double t : times) {
            rig.rec->UpdateRecordingState();
            rig.rec->StopRecording();
            rig.rec->UpdateFrameTime(t, ++rig.frameNumber);
            if (rig.rec->GetWriteThisFrame()) {
                rig.rec->WriteDataLineMasked();
                rig.rec->QueueFrame();
            }
        }
    };
    record({0.0, 40.0, 90.0});
    ASSERT_TRUE(rig.rec->Start());
    record({90.5, 91.0, 92.5});
    EXPECT_DOUBLE_EQ(rig.rec->GetRecordingFrameTime(), 2.0);
    ASSERT_TRUE(rig.StopAndWait());
    EXPECT_EQ(FileText(rig.dir / "rec.DVT"), "1, 0.000000\r\n2, 0.500000\r\n3, 2.000000\r\n");

    // The next recording counts from its own first frame again.
    record({100.0});
    ASSERT_TRUE(rig.rec->Start());
    record({101.0, 101.25});
    EXPECT_DOUBLE_EQ(rig.rec->GetRecordingFrameTime(), 0.25);
    ASSERT_TRUE(rig.StopAndWait());
}

TEST(VideoRecorder, BinaryDataAndPvtFilesOfACoordinatesRecording)
{
    struct Data : IRecordingDataSource {
        int GetTrackingMode() const override { return kRecTrackingLeds; }
        std::vector<RecordingZone> GetArenaZones() const override { return {}; }
        std::vector<RecordingInputEvent> GetInputEvents() const override
        {
            RecordingInputEvent e;
            e.eventNumber = 7;
            e.name = "Lever";
            e.inputLine = 2;
            e.colour = {1, 2, 3};
            e.enabled = true;
            return {e};
        }
        int GetFirstActiveSource() const override { return 0; }
    } data;
    Rig rig;
    rig.rec->SetDataSource(&data);
    rig.rec->SetSystemType(5);
    rig.rec->SetCoordinateFileOn(true);
    rig.rec->SetCoordinateFileKind(0);
    RecTrackingDescriptor& d = rig.rec->TrackingDescriptor();
    d.objectKind = RecTrackingDescriptor::kKindLeds;
    d.activeObjects = 2;
    d.active = {1, 0, 1};
    ASSERT_TRUE(rig.rec->Start());
    for (uint32_t i = 1; i <= 2; ++i) {
        rig.rec->UpdateRecordingState();
        rig.rec->StopRecording();
        rig.rec->UpdateFrameTime(i == 1 ? 0.0 : 0.25, i);
        rig.rec->AddRecordValue(-5);
        rig.rec->AddRecordValue(int32_t(i));
        rig.rec->AddPvtValue(12.25f);
        rig.rec->AddPvtValue(-3.5f);
        rig.rec->AddInputEventState(uint8_t(i));
        rig.rec->WriteRecord();
        rig.rec->WritePvtLine();
        rig.rec->WriteEventRecord();
        rig.rec->QueueFrame();
    }
    ASSERT_TRUE(rig.StopAndWait());

    EXPECT_EQ(FileText(rig.dir / "rec.PVT"),
              "Frame,Time,LED1_X,LED1_Y,LED3_X,LED3_Y\r\n1, 0.00000,12.250,-10000\r\n2, 0.25000,12.250,-10000\r\n");

    // Binary data file, version 4: header with the count 2, descriptor, two records.
    const std::vector<uint8_t> expected = {
        4, 0, 0, 0, 2, 0, 0, 0,                          // version, count
        1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0,  // kind, objects, motion, active 0-6
        0, 0, 0, 0, 0, 0, 0, 0,                          // active 7-11, 3 bytes 0
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // record 0: index, time 0.0
        0xFB, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0,              //   -5, 1
        1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F,        // record 1: index, time 0.25
        0xFB, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0,              //   -5, 2
    };
    EXPECT_EQ(ReadAll(rig.dir / "rec.dat"), expected);

    // Input-event file: header with the count and one event, then two records.
    std::vector<uint8_t> events = {4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 'L', 'e', 'v', 'e', 'r'};
    events.resize(events.size() + 47, 0);
    const std::vector<uint8_t> tail = {2, 0, 0, 0, 1, 2, 3, 1,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                       1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F, 2};
    events.insert(events.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadAll(rig.dir / "rec.evt"), events);
    for (const char* f : {"rec.dat", "rec.evt", "rec.PVT"})
        EXPECT_TRUE(IsReadOnly(rig.dir / f)) << f;
}

// While a recording runs, the data files reach the disk about twice a second, each with a
// record count that covers the whole records it holds (what is left after a crash), and the stop
// completes them as before.
TEST(VideoRecorder, DataFilesReachTheDiskWhileRecordingWithTheirRecordCount)
{
    struct Data : IRecordingDataSource {
        int GetTrackingMode() const override { return kRecTrackingLeds; }
        std::vector<RecordingZone> GetArenaZones() const override { return {}; }
        std::vector<RecordingInputEvent> GetInputEvents() const override
        {
            RecordingInputEvent e;
            e.name = "Lever";
            return {e};
        }
        int GetFirstActiveSource() const override { return 0; }
    } data;
    Rig rig;
    rig.rec->SetDataSource(&data);
    rig.rec->SetSystemType(5);
    rig.rec->SetCoordinateFileOn(true);
    rig.rec->SetCoordinateFileKind(0);
    RecTrackingDescriptor& d = rig.rec->TrackingDescriptor();
    d.objectKind = RecTrackingDescriptor::kKindLeds;
    d.activeObjects = 1;
    d.active = {1};
    ASSERT_TRUE(rig.rec->Start());

    constexpr size_t kDataHeader = 32, kDataRecord = 4 + 8 + 8;
    constexpr size_t kEventHeader = 12 + 68, kEventRecord = 4 + 8 + 1;
    // The file as a reader finds it now: its count, and whether the count's records end the file
    // with nothing but whole records before them.
    struct OnDisk {
        uint32_t count = 0;
        bool consistent = false;
    };
    const auto onDisk = [](const std::filesystem::path& p, size_t header, size_t record) {
        const std::vector<uint8_t> b = ReadAll(p);
        OnDisk o;
        if (b.size() < header)
            return o;
        o.count = avitest::U32(b, 4);
        o.consistent = (b.size() - header) % record == 0 && b.size() == header + o.count * record;
        for (uint32_t i = 0; o.consistent && i < o.count; ++i)
            o.consistent = avitest::U32(b, header + i * record) == i;  // the record index
        return o;
    };
    uint32_t frame = 0;
    const auto recordFrame = [&] {
        ++frame;
        rig.rec->UpdateRecordingState();
        rig.rec->StopRecording();
        rig.rec->UpdateFrameTime(frame / 30.0, frame);
        rig.rec->AddRecordValue(int32_t(frame));
        rig.rec->AddRecordValue(7);
        rig.rec->AddPvtValue(1.5f);
        rig.rec->AddPvtValue(2.5f);
        rig.rec->AddInputEventState(1);
        rig.rec->WriteRecord();
        rig.rec->WritePvtLine();
        rig.rec->WriteEventRecord();
        rig.rec->QueueFrame();
    };
    // Frames keep coming (at about 250 a second) until the files on disk hold records while the
    // recording runs.
    const auto begun = std::chrono::steady_clock::now();
    const auto deadline = begun + 30s;
    OnDisk dat, evt;
    size_t pvtLines = 0;
    std::vector<uint32_t> countsSeen;
    while (std::chrono::steady_clock::now() < deadline) {
        recordFrame();
        std::this_thread::sleep_for(4ms);  // the frame period
        dat = onDisk(rig.dir / "rec.dat", kDataHeader, kDataRecord);
        evt = onDisk(rig.dir / "rec.evt", kEventHeader, kEventRecord);
        const std::string pvt = FileText(rig.dir / "rec.PVT");
        pvtLines = size_t(std::count(pvt.begin(), pvt.end(), '\n'));
        if (countsSeen.empty() || countsSeen.back() != dat.count)
            countsSeen.push_back(dat.count);
        if (dat.consistent && dat.count >= 10 && evt.consistent && evt.count >= 10 && pvtLines > 10)
            break;
    }
    EXPECT_TRUE(rig.rec->IsRecording());
    EXPECT_TRUE(dat.consistent && dat.count >= 10) << "data file: " << dat.count << " records";
    EXPECT_TRUE(evt.consistent && evt.count >= 10) << "input-event file: " << evt.count << " records";
    EXPECT_GT(pvtLines, 10u);
    // The flushes come on a time basis (one at the first frame, then one every half second), not
    // with every frame: the count on disk changed no more often than that.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    EXPECT_LE(countsSeen.size(), size_t(elapsed.count() / CVideoRecorder::kDataFlushIntervalMs) + 2)
        << frame << " frames in " << elapsed.count() << " ms";

    ASSERT_TRUE(rig.StopAndWait());
    dat = onDisk(rig.dir / "rec.dat", kDataHeader, kDataRecord);
    evt = onDisk(rig.dir / "rec.evt", kEventHeader, kEventRecord);
    EXPECT_TRUE(dat.consistent);
    EXPECT_EQ(dat.count, frame);
    EXPECT_TRUE(evt.consistent);
    EXPECT_EQ(evt.count, frame);
    const std::string pvt = FileText(rig.dir / "rec.PVT");
    EXPECT_EQ(size_t(std::count(pvt.begin(), pvt.end(), '\n')), size_t(frame) + 1);  // and the header line
}

TEST(VideoRecorder, PhotometryDataFileStartsWithTheZoneBlock)
{
    RecordingZone zone;
    zone.index = 9;
    zone.name = std::string(60, 'z');  // cut to 51 characters
    zone.threshold = -2;
    zone.outlineColour = {10, 20, 30};
    zone.fillColour = {40, 50, 60};
    zone.outlineShown = true;
    zone.hidden = true;
    zone.modelWord = 0x01020304;
    RecordingZoneShape circle;
    circle.kind = 0;
    circle.operation = 1;
    circle.centreX = 1.0f;
    circle.halfX = 2.0f;
    RecordingZoneShape freehand;
    freehand.kind = 3;
    freehand.angle = 0.5f;
    freehand.points = {{1.0f, 2.0f}};
    zone.shapes = {circle, freehand};

    const std::vector<uint8_t> b = recfile::EncodeDataHeaderV5(2, {zone});
    std::vector<uint8_t> e = {5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    const std::vector<uint8_t> head = {2, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0};
    e.insert(e.end(), head.begin(), head.end());
    e.insert(e.end(), 51, 'z');
    e.push_back(0);
    const std::vector<uint8_t> rest = {0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 10, 20, 30, 40, 50, 60,
                                       1, 0, 0, 1, 0, 0, 4, 3, 2, 1,
                                       // circle: tag, 10025, source, zone, shape, op, cx, cy, hx, hy, angle
                                       'Q', 'V', 'X', '_', 0x29, 0x27, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0,
                                       0, 0, 0, 0,
                                       // freehand: 10028 head, point array head, one point
                                       'Q', 'V', 'X', '_', 0x2C, 0x27, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0x3F, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                       1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40};
    e.insert(e.end(), rest.begin(), rest.end());
    EXPECT_EQ(b, e);

    // The recorder writes it for a photometry fiber view of the photometry editions.
    struct Data : IRecordingDataSource {
        RecordingZone z;
        int GetTrackingMode() const override { return 0; }
        std::vector<RecordingZone> GetArenaZones() const override { return {z}; }
        std::vector<RecordingInputEvent> GetInputEvents() const override { return {}; }
        int GetFirstActiveSource() const override { return 0; }
    } data;
    data.z = zone;
    Rig rig(2);
    rig.rec->SetDataSource(&data);
    rig.rec->SetSystemType(7);
    rig.rec->SetViewType(2);
    ASSERT_TRUE(rig.rec->Start());
    rig.rec->UpdateRecordingState();
    rig.rec->StopRecording();
    rig.rec->UpdateFrameTime(0.0, 1);
    rig.rec->AddRecordValue(5);
    rig.rec->WriteRecord();
    rig.rec->QueueFrame();
    ASSERT_TRUE(rig.StopAndWait());
    e[1] = recfile::kPhotoDataComputedValues;  // the records carry F0 and (F - F0)/F0
    e[4] = 1;  // one record
    const std::vector<uint8_t> record = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
    e.insert(e.end(), record.begin(), record.end());
    EXPECT_EQ(ReadAll(rig.dir / "rec.dat"), e);
    EXPECT_EQ(rig.window.Count(CVideoRecorder::kNoticeDataFilesClosed), 0);  // not a behaviour view
}

TEST(VideoRecorder, FilesAreMarkedArchiveWhenTheFileSystemKeepsTheMark)
{
    Rig rig;
    const auto probe = rig.dir / "probe";
    avitest::WriteAll(probe, {1});
    SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    const bool keepsMark = (GetFileAttributesA(probe.c_str()) & FILE_ATTRIBUTE_ARCHIVE) != 0;
    rig.rec->SetOutputDvt(true);
    ASSERT_TRUE(rig.rec->Start());
    rig.Frame(0, 1);
    const DWORD whileOpen = GetFileAttributesA((rig.dir / "rec.DVT").c_str());
    ASSERT_TRUE(rig.StopAndWait());
    const DWORD after = GetFileAttributesA((rig.dir / "rec.DVT").c_str());
    EXPECT_FALSE(whileOpen & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(after & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ((whileOpen & FILE_ATTRIBUTE_ARCHIVE) != 0, keepsMark);
    EXPECT_EQ((after & FILE_ATTRIBUTE_ARCHIVE) != 0, keepsMark);
}

// ---- with the real AVI writer ------------------------------------------------------------------------

TEST(VideoRecorder, RecordsSlotsAndFrameDataThroughTheAviWriter)
{
    norv::test::TempDir dir;
    FakeVolume volume;
    NoticeWindow window;
    CVideoRecorder::Services s;
    s.volume = &volume;
    CVideoRecorder rec(1, 64, 48, nullptr, std::move(s));
    rec.SetNotifyWindow(window.hwnd);
    rec.SetRecordingFolder(dir.path().string());
    rec.AllocFrameDataBuffers(12);
    const uint8_t settings[5] = {1, 2, 3, 4, 5};
    rec.SetSettingsBufferSize(5);
    std::memcpy(rec.GetSettingsBuffer(), settings, 5);
    rec.SetFileNames((dir / "v.AVI").c_str(), "v.AVI", nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(rec.Start());
    std::vector<uint8_t> bgr(64 * 48 * 3);
    for (uint32_t i = 1; i <= 5; ++i) {
        rec.UpdateRecordingState();
        rec.StopRecording();
        rec.UpdateFrameTime(i / 30.0, i);
        ASSERT_TRUE(rec.GetWriteThisFrame());
        std::fill(bgr.begin(), bgr.end(), uint8_t(40 * i));
        ASSERT_TRUE(rec.FillCurrentSlotFromBGR(bgr.data(), 64 * 3));
        std::memset(rec.GetCurrentFrameData(), int(i), 12);
        rec.QueueFrame();
    }
    rec.ClearStartedAndPaused();
    rec.UpdateRecordingState();
    rec.StopRecording();
    ASSERT_TRUE(window.WaitFor(CVideoRecorder::kNoticeStopped));

    CAviReader reader;
    reader.Open((dir / "v.AVI").string());
    ASSERT_TRUE(reader.IsOpenedOk()) << reader.GetLastProblem();
    EXPECT_EQ(reader.GetFrameCount(), 5);
    ASSERT_EQ(reader.GetSettingsSize(), 5);
    EXPECT_EQ(std::memcmp(reader.GetSettingsData(), settings, 5), 0);
    for (int i = 0; i < 5; ++i) {
        uint8_t data[12];
        int32_t size = 0;
        ASSERT_EQ(reader.ReadFrameData(data, 12, &size, i), 0);
        ASSERT_EQ(size, 12);
        EXPECT_EQ(data[0], i + 1);
    }
    EXPECT_TRUE(IsReadOnly(dir / "v.AVI"));
}

} // namespace
