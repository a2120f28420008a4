// Recordings that were never closed (the process ended while recording): a file built by hand
// from the layout table, as the writer leaves it before Close (RIFF and "movi" sizes 0, no
// indexes, the OpenDML placeholder still JUNK), is cut at several points, inside chunks too,
// and read back as an own recording with its settings chunk, every whole frame's picture and
// per-frame data. The pictures are real packets taken from a closed recording of the writer.
#include "avi_test_support.h"
#include "support/temp_dir.h"

#include "vantor3/recording/aviparse.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/aviwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace avitest;

namespace {

constexpr int kWidth = 64, kHeight = 48, kFrames = 30, kGop = 12;
constexpr size_t kFrameDataSize = 41;  // odd: every per-frame data chunk has a pad byte

// Little-endian fields appended one at a time.
struct Out {
    std::vector<uint8_t> b;
    Out& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Out& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Out& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Out& code(const char* c) { return bytes(reinterpret_cast<const uint8_t*>(c), 4); }
    Out& bytes(const uint8_t* p, size_t n)
    {
        b.insert(b.end(), p, p + n);
        return *this;
    }
    Out& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // Sets the size field of the chunk whose header starts at `at` to the bytes after it.
    void close(size_t at)
    {
        const uint32_t size = uint32_t(b.size() - at - 8);
        for (int i = 0; i < 4; ++i)
            b[at + 4 + size_t(i)] = uint8_t(size >> (8 * i));
    }
};

// The packets of a closed recording of the writer, in frame order, with the key flags its
// standard index gives them.
struct Packets {
    std::vector<std::vector<uint8_t>> data;
    std::vector<bool> key;
};

Packets PacketsOfAClosedRecording(const std::filesystem::path& path)
{
    Recording r;
    r.width = kWidth;
    r.height = kHeight;
    r.frames = kFrames;
    r.gop = kGop;
    r.frameDataSize = kFrameDataSize;
    EXPECT_EQ(WriteRecording(path, r), 0);
    const std::vector<uint8_t> file = ReadAll(path);
    Packets p;
    size_t ix00 = 0;
    for (const Chunk& c : Walk(file)) {
        if (c.code == "00dc")
            p.data.emplace_back(file.begin() + long(c.offset + 8), file.begin() + long(c.offset + 8 + c.size));
        if (c.code == "ix00")
            ix00 = c.offset;
    }
    for (size_t i = 0; i < p.data.size(); ++i)
        p.key.push_back((U32(file, ix00 + 32 + 8 * i + 4) & 0x80000000u) == 0);
    return p;
}

// A recording as the writer leaves it before Close, built from the layout table. frameEnd[i]
// is the offset just past frame i's per-frame data chunk and pad byte; videoAt[i] the offset of
// its video chunk header.
struct Interrupted {
    std::vector<uint8_t> bytes;
    std::vector<size_t> videoAt, frameEnd;
    size_t moviAt = 0;
    std::vector<uint8_t> settings = Pattern(201, 5), description = Pattern(24, 6);
};

Interrupted BuildInterrupted(const Packets& packets)
{
    Interrupted f;
    Out o;
    o.code("RIFF").u32(0).code("AVI ");
    const size_t hdrl = o.b.size();
    o.code("LIST").u32(0).code("hdrl");
    o.code("avih").u32(56).u32(33333).u32(250000).u32(0).u32(0x910).u32(0).u32(0).u32(1);
    o.u32(kWidth * kHeight * 3).u32(kWidth).u32(kHeight).u32(4).u32(0).u32(0).u32(0);
    const size_t strl = o.b.size();
    o.code("LIST").u32(0).code("strl");
    o.code("strh").u32(56).code("vids").code("FMP4").u32(0).u16(0).u16(0).u32(0).u32(1).u32(30).u32(0);
    o.u32(0).u32(kWidth * kHeight * 3).u32(0xFFFFFFFFu).u32(0).u16(0).u16(0).u16(kWidth).u16(kHeight);
    o.code("strf").u32(40).u32(40).u32(kWidth).u32(kHeight).u16(1).u16(24).code("FMP4").u32(kWidth * kHeight).zeros(16);
    // The super-index placeholder, never filled in.
    o.code("JUNK").u32(64).u16(4).u8(0).u8(0).u32(0).code("00dc").zeros(52);
    o.close(strl);
    const size_t nrvn = o.b.size();
    o.code("LIST").u32(0).code("NRVN");
    o.code("NVST").u32(uint32_t(f.settings.size())).bytes(f.settings.data(), f.settings.size());
    o.code("NVDN").u32(uint32_t(f.description.size())).bytes(f.description.data(), f.description.size());
    o.close(nrvn);  // odd size, no pad byte
    o.code("JUNK").u32(260).code("odml").code("dmlh").u32(248).zeros(248);
    o.close(hdrl);
    f.moviAt = o.b.size();
    o.code("LIST").u32(0).code("movi");
    for (size_t i = 0; i < packets.data.size(); ++i) {
        const std::vector<uint8_t>& p = packets.data[i];
        f.videoAt.push_back(o.b.size());
        o.code("00dc").u32(uint32_t(p.size())).bytes(p.data(), p.size());
        const std::vector<uint8_t> d = FrameData(int(i), kFrameDataSize);
        o.code("01qk").u32(uint32_t(d.size())).bytes(d.data(), d.size()).u8(0);
        f.frameEnd.push_back(o.b.size());
    }
    f.bytes = std::move(o.b);
    return f;
}

void ExpectWholeFrames(CAviReader& reader, const Interrupted& f, int frames, const std::string& name)
{
    ASSERT_EQ(reader.GetFrameCount(), frames) << name;
    ASSERT_EQ(reader.GetSettingsSize(), int32_t(f.settings.size())) << name;
    EXPECT_EQ(std::vector<uint8_t>(reader.GetSettingsData(), reader.GetSettingsData() + f.settings.size()), f.settings)
        << name;
    EXPECT_EQ(reader.GetDescriptionSize(), int32_t(f.description.size())) << name;
    std::vector<uint8_t> data(64);
    for (int n = 0; n < frames; ++n) {
        int32_t size = -1;
        ASSERT_EQ(reader.ReadFrameData(data.data(), int32_t(data.size()), &size, n), CAviReader::kReadOk) << name << n;
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + size), FrameData(n, kFrameDataSize)) << name << n;
    }
    int32_t size = 0;
    EXPECT_EQ(reader.ReadFrameData(data.data(), int32_t(data.size()), &size, frames), CAviReader::kReadNoFrame) << name;
    // Pictures at random positions: the last whole frame and one in the middle of a group,
    // decoded from the key frame before it.
    std::vector<uint8_t> bgr(size_t(kWidth) * kHeight * 3);
    for (int n : {frames - 1, frames / 2, 0}) {
        if (n < 0 || n >= frames)
            continue;
        ASSERT_EQ(reader.ReadFrame(bgr.data(), data.data(), int32_t(data.size()), &size, n), CAviReader::kReadOk)
            << name << " frame " << n << ": " << reader.GetLastProblem();
        EXPECT_GT(Psnr(bgr.data(), MakeInput(2, kWidth, kHeight, n).bgr.data(), bgr.size()), 30.0) << name << n;
    }
}

}  // namespace

TEST(AviRecovery, KeyFramesAreFoundFromThePicturesAsTheIndexMarksThem)
{
    norv::test::TempDir dir;
    const Packets p = PacketsOfAClosedRecording(dir / "closed.avi");
    ASSERT_EQ(p.data.size(), size_t(kFrames));
    int keys = 0;
    for (size_t i = 0; i < p.data.size(); ++i) {
        EXPECT_EQ(IsMpeg4KeyPacket(p.data[i].data(), p.data[i].size()), bool(p.key[i])) << "frame " << i;
        keys += p.key[i] ? 1 : 0;
    }
    EXPECT_EQ(keys, (kFrames + kGop - 1) / kGop);
    EXPECT_FALSE(IsMpeg4KeyPacket(nullptr, 0));

    // A closed recording keeps its indexes: it is not read as an interrupted one.
    CAviReader reader;
    reader.Open((dir / "closed.avi").string());
    ASSERT_TRUE(reader.IsOwnRecording());
    EXPECT_FALSE(reader.IsRecoveredRecording());
}

TEST(AviRecovery, AnInterruptedRecordingCutAnywhereGivesItsWholeFramesAndSettings)
{
    norv::test::TempDir dir;
    const Interrupted f = BuildInterrupted(PacketsOfAClosedRecording(dir / "closed.avi"));
    const size_t v17 = f.videoAt[17];
    const size_t data17 = v17 + 8 + U32(f.bytes, v17 + 4);  // frame 17's per-frame data chunk
    struct Cut {
        const char* name;
        size_t size;
        int frames;
    };
    const Cut cuts[] = {
        {"after the last frame", f.bytes.size(), kFrames},
        {"after a whole frame", f.frameEnd[20], 21},
        {"inside a video chunk's header", v17 + 5, 17},
        {"inside a picture", v17 + 8 + 30, 17},
        {"after a picture, before its frame data", data17, 17},
        {"inside the frame data's header", data17 + 6, 17},
        {"inside the frame data", data17 + 8 + 20, 17},
        {"before the pad byte of the frame data", f.frameEnd[17] - 1, 18},
        {"before the first frame's picture ends", f.videoAt[0] + 8 + 10, 0},
    };
    for (const Cut& c : cuts) {
        const auto path = dir / "cut.AVI";
        WriteAll(path, std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + long(c.size)));
        LogCapture log;
        CAviReader reader;
        reader.Open(path.string());
        ASSERT_TRUE(reader.IsOpenedOk()) << c.name << ": " << reader.GetLastProblem();
        EXPECT_TRUE(reader.IsOwnRecording()) << c.name;
        EXPECT_TRUE(reader.IsRecoveredRecording()) << c.name;
        EXPECT_TRUE(log.Contains("was not closed")) << c.name << ": " << log.All();
        EXPECT_TRUE(log.Contains("recovered " + std::to_string(c.frames) + " whole frames")) << c.name << ": " << log.All();
        ExpectWholeFrames(reader, f, c.frames, c.name);
    }
}

// A recording that grew past its first part: the first part's index is written, the later parts
// are not; every frame of every part is taken from the frame data.
TEST(AviRecovery, AnInterruptedRecordingOfSeveralPartsGivesTheFramesOfEveryPart)
{
    norv::test::TempDir dir;
    Recording r;
    r.width = kWidth;
    r.height = kHeight;
    AviEncoderSettings s;
    s.width = r.width;
    s.height = r.height;
    s.gopSize = kGop;
    CAviWriter w;
    w.SetPartSizeLimit(4000);
    ASSERT_EQ(w.Open((dir / "parts.avi").string(), s, int64_t(r.settings.size()), r.settings.data(),
                     int64_t(r.description.size()), r.description.data(), 40),
              0);
    constexpr int kWritten = 80;
    for (int n = 0; n < kWritten; ++n)
        ASSERT_EQ(w.WriteFrame(MakeInput(2, r.width, r.height, n).pixels.data(), FrameData(n, 40).data()), 0);
    ASSERT_GE(w.GetPartCount(), 3u);
    // Every chunk is flushed as it is written: a copy taken now is what a crash leaves.
    std::filesystem::copy_file(dir / "parts.avi", dir / "crash.avi");
    w.Close();

    CAviReader reader;
    reader.Open((dir / "crash.avi").string());
    ASSERT_TRUE(reader.IsOpenedOk()) << reader.GetLastProblem();
    ASSERT_TRUE(reader.IsRecoveredRecording());
    ASSERT_EQ(reader.GetFrameCount(), kWritten);
    std::vector<uint8_t> bgr(size_t(r.width) * r.height * 3), data(64);
    int32_t size = 0;
    for (int n = 0; n < kWritten; ++n) {
        ASSERT_EQ(reader.ReadFrameData(data.data(), 64, &size, n), CAviReader::kReadOk) << n;
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + size), FrameData(n, 40)) << n;
    }
    for (int n : {kWritten - 1, 45, 3}) {
        ASSERT_EQ(reader.ReadFrame(bgr.data(), nullptr, 0, &size, n), CAviReader::kReadOk) << n;
        EXPECT_GT(Psnr(bgr.data(), MakeInput(2, r.width, r.height, n).bgr.data(), bgr.size()), 30.0) << n;
    }
    // Played from the start, frame after frame, as the file source plays it.
    int pictures = 0;
    CAviReader sequential;
    sequential.Open((dir / "crash.avi").string());
    while (pictures < kWritten + 5 && sequential.ReadNextFrame(bgr.data()) == CAviReader::kReadOk)
        ++pictures;
    EXPECT_EQ(pictures, kWritten);
}
