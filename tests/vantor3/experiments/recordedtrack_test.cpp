// A track file that the video recorder writes during a short recording is read by the model's
// length and frame-count queries and by the exports' reader, with its records and values.
#include "platform/win/window.h"
#include "vantor3/experiments/trackfile.h"
#include "vantor3/model/experiment.h"
#include "vantor3/recording/videorecorder.h"

#include "support/temp_dir.h"
#include "tests/vantor3/recording/recorder_notices.h"

#include <gtest/gtest.h>

#include <bit>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {

using recordertest::NoticeWindow;

// A frame writer that keeps nothing: the track file is the data file beside the video.
class NullWriter : public IVideoFrameWriter {
public:
    int Open(const std::string&, const AviEncoderSettings&, int64_t, const uint8_t*, int64_t, const uint8_t*,
             int32_t) override
    {
        std::scoped_lock lock(m_);
        open_ = true;
        return 0;
    }
    int WriteFrame(const uint8_t*, const uint8_t*) override { return 0; }
    int Close() override
    {
        std::scoped_lock lock(m_);
        open_ = false;
        closed_ = true;
        return 0;
    }
    bool IsOpen() const override
    {
        std::scoped_lock lock(m_);
        return open_ || closed_;
    }
    uint64_t GetDataBytesWritten() const override { return 0; }
    void Release() override {}

private:
    // Guards both flags, and is mutable so that the const IsOpen can lock it. closed_ is never
    // reset, so IsOpen keeps answering true once a Close has happened.
    mutable std::mutex m_;
    bool open_ = false, closed_ = false;
};

// Gives the same answers for every path, an ext4 volume with 100 GB free, so the recording does
// not depend on the disk of the machine that runs the test.
class Volume : public IRecordingVolume {
public:
    bool GetFileSystemName(const std::string&, std::string& name) override
    {
        name = "ext4";
        return true;
    }
    bool GetTotalFreeBytes(const std::string&, uint64_t& bytes) override
    {
        bytes = 100000000000ull;
        return true;
    }
};

// x and y of object k in frame i, or missing (-1) now and then.
float X(int i, int k) { return (i + k) % 4 == 3 ? -1.0f : 10.5f * float(i) + float(k); }
// The condition is the same as in X, so both coordinates of an object go missing together: i=2,
// k=1 gives 3 % 4 == 3 and -1 twice, while i=1, k=0 gives 10.5 and 199.25. All values are
// multiples of a quarter, which a float holds exactly.
float Y(int i, int k) { return (i + k) % 4 == 3 ? -1.0f : 200.25f - float(i) - 0.5f * float(k); }

struct Case {
    const char* what;
    int32_t kind;
    // One byte per slot, non-zero for an active object. A shorter initializer leaves the rest
    // zero, so {1, 0, 1} activates slots 0 and 2 only.
    std::array<uint8_t, 12> slots;
};

// Records `frames` frames of the descriptor's objects as the processor hands them to the
// recorder (the float bits of x and y per active object) into folder/name.
void Record(const fs::path& folder, const std::string& name, const Case& c, int frames)
{
    // Declared before the recorder, as is the window, so both outlive it: the recorder gets only a
    // raw pointer to the one and the handle of the other.
    Volume volume;
    NoticeWindow window;
    CVideoRecorder::Services s;
    s.writer = std::make_unique<NullWriter>();
    s.volume = &volume;
    // This counter stands still; the frame times come from UpdateFrameTime below.
    s.counter = [] { return int64_t(0); };
    s.counterFrequency = 1000;
    CVideoRecorder rec(0, 16, 8, nullptr, std::move(s));
    rec.SetNotifyWindow(window.hwnd);
    rec.SetRecordingFolder(folder.string());
    rec.AllocFrameDataBuffers(8);
    rec.SetFileNamesWithData((folder / "S.AVI").c_str(), "S.AVI", (folder / name).c_str(), name.c_str(),
                             (folder / "S.DVT").c_str(), "S.DVT", (folder / "S.evt").c_str(), "events", 0);
    rec.SetSystemType(5);
    // A reference into the recorder, so the assignments below change its own descriptor, and they
    // are made before Start.
    RecTrackingDescriptor& d = rec.TrackingDescriptor();
    d.objectKind = c.kind;
    d.active = c.slots;
    d.activeObjects = 0;
    for (uint8_t a : c.slots)
        d.activeObjects += a ? 1 : 0;
    ASSERT_TRUE(rec.Start());
    // Counts from 1, while times and coordinates use number - 1: the first frame has number 1,
    // time 0 and the values X(0, k) and Y(0, k).
    uint32_t number = 0;
    auto frame = [&](bool record) {
        ++number;
        rec.UpdateRecordingState();
        rec.StopRecording();
        rec.UpdateFrameTime(double(number - 1) / 30.0, number);
        if (!rec.GetWriteThisFrame())
            return false;
        if (record) {
            for (int k = 0; k < d.activeObjects; ++k) {
                // Values are passed as 32-bit integers, so the float's bits are handed over
                // unconverted; a missing -1.0f must not become the integer -1. k counts active
                // objects, not slots: with slots 0, 8 and 11 active, a record takes six values, x
                // before y for each object.
                rec.AddRecordValue(std::bit_cast<int32_t>(X(int(number - 1), k)));
                rec.AddRecordValue(std::bit_cast<int32_t>(Y(int(number - 1), k)));
            }
            rec.WriteRecord();
        }
        rec.QueueFrame();
        return true;
    };
    for (int i = 0; i < frames; ++i)
        ASSERT_TRUE(frame(true));
    rec.ClearStartedAndPaused();
    // One more pass without a record, so that the recorder's per-frame calls run after the flags
    // are cleared. Its result doesn't matter; the notice awaited next tells that recording has
    // stopped.
    frame(false);
    ASSERT_TRUE(window.WaitFor(CVideoRecorder::kNoticeStopped));
}

TEST(RecordedTrackFile, recorder_file_is_read_by_the_model_queries_and_the_track_reader)
{
    const Case cases[] = {
        // Slots 8 and 11 lie under the bytes at offset 24 that the replay reads as its value.
        {"markers 1, 9 and 12", QVX_TrackHeader::kKindMarkers, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {"LEDs 1 and 3", QVX_TrackHeader::kKindLeds, {1, 0, 1}},
        {"whole body", QVX_TrackHeader::kKindBody, {1}},
    };
    constexpr int kFrames = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        norv::test::TempDir dir;
        const fs::path folder = dir / "E";
        fs::create_directories(folder);
        Record(folder, "Session1.kttk", c, kFrames);
        // A failed ASSERT inside Record returns only from Record, so the test has to stop here
        // itself.
        if (HasFatalFailure())
            return;

        QVX_Experiment e;
        e.m_name = "E";
        auto session = std::make_unique<QVX_Trial>();
        session->m_trackFile = "Session1.kttk";
        session->m_recordedFileCount = 1;
        e.m_sessions.push_back(std::move(session));
        const std::string base = folder.string() + "/";
        EXPECT_EQ(e.GetShortestTrackFrameCount(base, 1), uint32_t(kFrames));
        // The length is the time of the last frame, not the frame count over the rate: nine frames
        // end at 8/30 s.
        EXPECT_DOUBLE_EQ(e.ReadSessionTrackLength(0, base), double(kFrames - 1) / 30.0);

        QVX_TrackFile f;
        ASSERT_TRUE(f.Open((folder / "Session1.kttk").string())) << f.Error();
        const QVX_TrackFileHeader& h = f.Header();
        int objects = 0;
        for (uint8_t a : c.slots)
            objects += a ? 1 : 0;
        EXPECT_EQ(h.format, 4);
        EXPECT_EQ(h.records, kFrames);
        EXPECT_EQ(h.kind, c.kind);
        EXPECT_EQ(h.points, objects);
        EXPECT_EQ(h.slots, c.slots);
        EXPECT_FALSE(h.HasMotionValue());
        EXPECT_EQ(h.value, h.HeaderValue());
        // The 32 header bytes and nine whole records account for the entire file, so the final
        // pass without values must not have added a record.
        EXPECT_EQ(fs::file_size(folder / "Session1.kttk"), 32u + kFrames * h.RecordBytes());
        std::vector<QVX_TrackRecord> rows;
        ASSERT_TRUE(f.ReadRecords(0, kFrames, rows));
        for (int i = 0; i < kFrames; ++i) {
            EXPECT_EQ(rows[size_t(i)].frame, i);
            EXPECT_DOUBLE_EQ(rows[size_t(i)].time, double(i) / 30.0);
            // Fatal, because the loop below indexes xy by object. Only active objects are stored,
            // so three of them give six floats.
            ASSERT_EQ(rows[size_t(i)].xy.size(), size_t(2 * objects));
            for (int k = 0; k < objects; ++k) {
                EXPECT_EQ(rows[size_t(i)].xy[size_t(2 * k)], X(i, k)) << i << " " << k;
                EXPECT_EQ(rows[size_t(i)].xy[size_t(2 * k + 1)], Y(i, k)) << i << " " << k;
            }
        }
        QVX_TrackRecord next;
        // Records are numbered from 0, so index 9 is one past the last and must be refused.
        EXPECT_FALSE(f.ReadRecord(kFrames, next));
    }
}

} // namespace
