// Reading recorded files back: pictures, per-frame data and private chunks, OpenDML parts and
// key frames in earlier parts, unclosed files, and damaged files.
#include "avi_test_support.h"
#include "support/temp_dir.h"

#include "vantor3/recording/aviparse.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/aviwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

using namespace avitest;

namespace {

void ExpectFrame(CAviReader& reader, const Recording& r, int n, double minPsnr = 35.0)
{
    std::vector<uint8_t> bgr(size_t(r.width) * r.height * 3);
    std::vector<uint8_t> data(256, 0xEE);
    int32_t size = -1;
    ASSERT_EQ(reader.ReadFrame(bgr.data(), data.data(), int32_t(data.size()), &size, n), CAviReader::kReadOk) << n;
    ASSERT_EQ(size, int32_t(r.frameDataSize)) << n;
    data.resize(size_t(size));
    EXPECT_EQ(data, FrameData(n, r.frameDataSize)) << n;
    const InputFrame in = MakeInput(r.format, r.width, r.height, n);
    EXPECT_GT(Psnr(bgr.data(), in.bgr.data(), bgr.size()), minPsnr) << "frame " << n;
}

}  // namespace

TEST(AviReader, RoundTripGivesEveryPictureItsFrameDataAndTheChunks)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 40;
    r.settings = Pattern(201, 5);  // odd: stored without a pad byte
    ASSERT_EQ(WriteRecording(dir / "rt.AVI", r), 0);

    CAviReader reader;
    reader.Open((dir / "rt.AVI").string());
    int32_t status[3];
    reader.GetOpenStatus(status);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
    EXPECT_EQ(status[2], 0);
    ASSERT_TRUE(reader.IsOpenedOk()) << reader.GetLastProblem();
    ASSERT_TRUE(reader.IsOwnRecording());
    EXPECT_EQ(reader.GetFrameCount(), 40);
    EXPECT_DOUBLE_EQ(reader.GetFrameRate(), 30.0);
    EXPECT_EQ(reader.GetWidth(), 160);
    EXPECT_EQ(reader.GetHeight(), 120);
    uint32_t version[4];
    reader.GetAvihReserved(version);
    EXPECT_EQ(std::vector<uint32_t>(version, version + 4), (std::vector<uint32_t>{4, 0, 0, 0}));
    ASSERT_EQ(reader.GetSettingsSize(), int32_t(r.settings.size()));
    EXPECT_EQ(std::vector<uint8_t>(reader.GetSettingsData(), reader.GetSettingsData() + reader.GetSettingsSize()),
              r.settings);
    ASSERT_EQ(reader.GetDescriptionSize(), int32_t(r.description.size()));
    EXPECT_EQ(std::vector<uint8_t>(reader.GetDescriptionData(),
                                   reader.GetDescriptionData() + reader.GetDescriptionSize()),
              r.description);

    // Random order, then frame 0 (a key frame, decoded from its own position).
    std::vector<int> order(40);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int n : order)
        ExpectFrame(reader, r, n);
    ExpectFrame(reader, r, 0);

    // Sequential reads continue after the last frame read.
    std::vector<uint8_t> bgr(160 * 120 * 3), seq(bgr.size());
    ASSERT_EQ(reader.ReadFrame(bgr.data(), nullptr, 0, nullptr, 20), 0);
    ASSERT_EQ(reader.ReadNextFrame(seq.data()), 0);
    ASSERT_EQ(reader.ReadFrame(bgr.data(), nullptr, 0, nullptr, 21), 0);
    EXPECT_EQ(seq, bgr);
    std::vector<uint8_t> data(64);
    int32_t size = 0;
    ASSERT_EQ(reader.ReadFrameData(data.data(), 64, &size, 0), 0);
    for (int n = 1; n < 40; ++n) {
        ASSERT_EQ(reader.ReadNextFrameData(data.data(), 64, &size), 0);
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + size), FrameData(n, r.frameDataSize));
    }
    EXPECT_EQ(reader.ReadNextFrameData(data.data(), 64, &size), CAviReader::kReadNoFrame);
    EXPECT_EQ(reader.ReadFrame(bgr.data(), data.data(), 64, &size, 40), CAviReader::kReadNoFrame);
    EXPECT_EQ(reader.ReadFrame(bgr.data(), data.data(), 64, &size, -1), CAviReader::kReadNoFrame);
}

// Recordings written before the settings were split keep their whole settings in one chunk of
// any size, and odd-sized private chunks without a pad byte. The file is the writer's file with
// its private list rewritten in that layout (and the offsets after it moved): the reader takes
// the settings, the description and every frame as they were.
TEST(AviReader, OlderLayoutWithOneLargeUnpaddedSettingsChunkStillReads)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 30;
    r.settings = Pattern(1200001, 7);  // odd and over 1 MB, as a background image made it
    r.description = Pattern(25, 8);    // odd
    ASSERT_EQ(WriteRecording(dir / "new.avi", r), 0);
    std::vector<uint8_t> b = ReadAll(dir / "new.avi");
    const std::vector<Chunk> chunks = Walk(b);
    const auto nrvn = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == "NRVN"; });
    const auto indx = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.code == "indx"; });
    ASSERT_NE(nrvn, chunks.end());
    ASSERT_NE(indx, chunks.end());

    std::vector<uint8_t> old;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            old.push_back(uint8_t(v >> (8 * i)));
    };
    auto code = [&](const char* c) { old.insert(old.end(), c, c + 4); };
    code("LIST");
    u32(uint32_t(4 + 8 + r.settings.size() + 8 + r.description.size()));  // odd, no pad after it
    code("NRVN");
    code("NVST");
    u32(uint32_t(r.settings.size()));
    old.insert(old.end(), r.settings.begin(), r.settings.end());
    code("NVDN");
    u32(uint32_t(r.description.size()));
    old.insert(old.end(), r.description.begin(), r.description.end());
    const size_t at = nrvn->offset, was = 8 + nrvn->size;
    const int64_t shift = int64_t(old.size()) - int64_t(was);
    b.erase(b.begin() + long(at), b.begin() + long(at + was));
    b.insert(b.begin() + long(at), old.begin(), old.end());
    auto patch32 = [&](size_t pos, int64_t add) {
        const uint32_t v = uint32_t(int64_t(U32(b, pos)) + add);
        for (int i = 0; i < 4; ++i)
            b[pos + size_t(i)] = uint8_t(v >> (8 * i));
    };
    patch32(4, shift);   // RIFF
    patch32(16, shift);  // hdrl
    // The super index sits before the private list; its part entry and the part's standard
    // index hold file offsets behind it.
    const size_t entry = indx->offset + 8 + 24;
    patch32(entry, shift);
    const size_t ix00 = size_t(U64(b, entry));
    ASSERT_EQ(Code(b, ix00), "ix00");
    patch32(ix00 + 20, shift);
    WriteAll(dir / "old.avi", b);

    CAviReader reader;
    reader.Open((dir / "old.avi").string());
    ASSERT_TRUE(reader.IsOpenedOk()) << reader.GetLastProblem();
    ASSERT_TRUE(reader.IsOwnRecording());
    EXPECT_FALSE(reader.IsRecoveredRecording());
    ASSERT_EQ(reader.GetSettingsSize(), int32_t(r.settings.size()));
    EXPECT_TRUE(std::equal(r.settings.begin(), r.settings.end(), reader.GetSettingsData()));
    ASSERT_EQ(reader.GetDescriptionSize(), int32_t(r.description.size()));
    EXPECT_TRUE(std::equal(r.description.begin(), r.description.end(), reader.GetDescriptionData()));
    ASSERT_EQ(reader.GetFrameCount(), r.frames);
    for (int n : {0, 17, r.frames - 1})
        ExpectFrame(reader, r, n);
}

TEST(AviReader, EveryInputLayoutComesBackAsBgr)
{
    for (int format : {0, 2, 3}) {
        norv::test::TempDir dir;
        Recording r;
        r.format = format;
        r.frames = 13;
        ASSERT_EQ(WriteRecording(dir / "f.avi", r), 0) << format;
        CAviReader reader;
        reader.Open((dir / "f.avi").string());
        ASSERT_TRUE(reader.IsOwnRecording()) << format;
        for (int n : {0, 5, 12})
            ExpectFrame(reader, r, n);
    }
}

TEST(AviReader, MultiPartFileReadsAcrossPartsAndSeeksToKeyFrameInEarlierPart)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 90;
    r.partLimit = 25000;
    CAviWriter w;
    ASSERT_EQ(WriteRecording(dir / "mp.avi", r, &w), 0);
    ASSERT_GE(w.GetPartCount(), 3u);

    // The frame numbers at which parts start, from the file.
    AviHeaderInfo info;
    std::string problem;
    {
        const std::vector<uint8_t> b = ReadAll(dir / "mp.avi");
        AviMemorySource src(b.data(), b.size());
        ASSERT_EQ(ParseAviHeader(src, info, problem), 0) << problem;
    }
    ASSERT_EQ(info.parts.size(), w.GetPartCount());

    CAviReader reader;
    reader.Open((dir / "mp.avi").string());
    ASSERT_TRUE(reader.IsOwnRecording());
    ASSERT_EQ(reader.GetFrameCount(), 90);
    int startsBetweenKeyFrames = 0;
    for (size_t p = 1; p < info.parts.size(); ++p) {
        const int first = int(info.parts[p].startFrame);
        startsBetweenKeyFrames += first % 12 != 0;
        // First frame of the part: located in it, not in the part before.
        ExpectFrame(reader, r, first);
        // Jump back and forth so that the earlier part's index must be reloaded.
        ExpectFrame(reader, r, 0);
        ExpectFrame(reader, r, first + 1);
        ExpectFrame(reader, r, first - 1);
    }
    ASSERT_GT(startsBetweenKeyFrames, 0) << "the test wants a part whose first key frame is in the part before";
    for (int n = 0; n < 90; ++n)
        ExpectFrame(reader, r, n);
}

TEST(AviReader, UnclosedRecordingIsStillAnOwnRecording)
{
    norv::test::TempDir dir;
    Recording r;
    AviEncoderSettings s;
    s.width = r.width;
    s.height = r.height;
    CAviWriter w;
    ASSERT_EQ(w.Open((dir / "u.avi").string(), s, int64_t(r.settings.size()), r.settings.data(),
                     int64_t(r.description.size()), r.description.data(), 40),
              0);
    for (int n = 0; n < 10; ++n)
        ASSERT_EQ(w.WriteFrame(MakeInput(2, r.width, r.height, n).pixels.data(), FrameData(n, 40).data()), 0);
    // Every chunk is flushed: a copy taken now is what a crash would leave.
    std::filesystem::copy_file(dir / "u.avi", dir / "crash.avi");
    w.Close();

    CAviReader reader;
    reader.Open((dir / "crash.avi").string());
    ASSERT_TRUE(reader.IsOpenedOk()) << reader.GetLastProblem();
    EXPECT_TRUE(reader.IsOwnRecording());
    EXPECT_TRUE(reader.IsRecoveredRecording());
    EXPECT_EQ(reader.GetSettingsSize(), int32_t(r.settings.size()));
    EXPECT_EQ(reader.GetFrameCount(), 10);
    for (int n : {7, 0, 9})
        ExpectFrame(reader, Recording{}, n);
    std::vector<uint8_t> bgr(size_t(r.width) * r.height * 3), data(64);
    int32_t size = 0;
    EXPECT_EQ(reader.ReadFrame(bgr.data(), data.data(), 64, &size, 10), CAviReader::kReadNoFrame);
}

TEST(AviReader, FrameRateAbove300PlaysAt30)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 3;
    r.rate = 1000.0f;
    ASSERT_EQ(WriteRecording(dir / "k.avi", r), 0);
    CAviReader reader;
    reader.Open((dir / "k.avi").string());
    ASSERT_TRUE(reader.IsOpenedOk());
    EXPECT_DOUBLE_EQ(reader.GetFrameRate(), 30.0);
}

TEST(AviReader, FrameDataLargerThanTheBufferIsRefusedNotCopied)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 2;
    ASSERT_EQ(WriteRecording(dir / "d.avi", r), 0);
    CAviReader reader;
    reader.Open((dir / "d.avi").string());
    std::vector<uint8_t> data(48, 0xAB);
    int32_t size = -1;
    EXPECT_EQ(reader.ReadFrameData(data.data(), 39, &size, 1), CAviReader::kReadDamaged);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(data, std::vector<uint8_t>(48, 0xAB));
    EXPECT_NE(reader.GetLastProblem().find("more than the 39 expected"), std::string::npos);
}

TEST(AviReader, DamagedOwnRecordingsAreRefusedWithTheReasonOrReadFromTheirFrameData)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 30;
    ASSERT_EQ(WriteRecording(dir / "good.avi", r), 0);
    const std::vector<uint8_t> good = ReadAll(dir / "good.avi");
    const std::vector<Chunk> chunks = Walk(good);
    auto find = [&](const std::string& code) {
        for (const Chunk& c : chunks)
            if (c.code == code)
                return c;
        return Chunk{};
    };
    const Chunk nvst = find("NVST"), ix00 = find("ix00"), indx = find("indx");

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* problem;
        int frames;  // -1: refused; else the frames read from the frame data
    };
    std::vector<Case> cases;
    auto patch32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    // The header does not fit: refused.
    cases.push_back({"truncated in the settings chunk",
                     std::vector<uint8_t>(good.begin(), good.begin() + nvst.offset + 100),
                     "cut short inside the list \"hdrl\"", -1});
    cases.push_back({"lying NVST size", patch32(good, nvst.offset + 4, 5000000), "settings chunk (NVST) claims 5000000",
                     -1});
    // The indexes do not fit: the frames are walked.
    const size_t cut = good.size() * 6 / 10;
    int wholeInCut = 0;  // frames whose per-frame data chunk ends before the cut
    for (const Chunk& c : chunks)
        wholeInCut += (c.code == "01qk" && c.offset + 8 + c.size <= cut) ? 1 : 0;
    cases.push_back({"truncated in the frames", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)),
                     "past the end of the file", wholeInCut});
    cases.push_back({"index entry past the end", patch32(good, ix00.offset + 32 + 8 * 17, uint32_t(good.size())),
                     "points past the end of the file (frame 17)", 30});
    cases.push_back({"index count beyond its chunk", patch32(good, ix00.offset + 12, 1000000), "lists 1000000 frames",
                     30});
    cases.push_back({"super index past the end", patch32(good, indx.offset + 32, uint32_t(good.size() + 100)),
                     "super index points past the end", 30});
    cases.push_back({"super index count beyond its chunk", patch32(good, indx.offset + 12, 5000), "lists 5000 parts",
                     30});

    for (const Case& c : cases) {
        const auto path = dir / "bad.avi";
        WriteAll(path, c.bytes);
        LogCapture log;
        CAviReader reader;
        reader.Open(path.string());
        int32_t status[3];
        reader.GetOpenStatus(status);
        EXPECT_EQ(status[0], 0) << c.name;
        std::vector<uint8_t> bgr(160 * 120 * 3), data(64);
        int32_t size = 0;
        if (c.frames < 0) {
            EXPECT_EQ(status[1], -1) << c.name;
            EXPECT_FALSE(reader.IsOpenedOk()) << c.name;
            EXPECT_NE(reader.GetLastProblem().find(c.problem), std::string::npos)
                << c.name << ": " << reader.GetLastProblem();
            EXPECT_TRUE(log.Contains("cannot be played")) << c.name << ": " << log.All();
            EXPECT_NE(reader.ReadFrame(bgr.data(), data.data(), 64, &size, 0), CAviReader::kReadOk) << c.name;
            EXPECT_NE(reader.ReadNextFrame(bgr.data()), CAviReader::kReadOk) << c.name;
            continue;
        }
        ASSERT_TRUE(reader.IsOpenedOk()) << c.name << ": " << reader.GetLastProblem();
        EXPECT_TRUE(reader.IsOwnRecording()) << c.name;
        EXPECT_TRUE(reader.IsRecoveredRecording()) << c.name;
        EXPECT_TRUE(log.Contains("its index does not fit the file")) << c.name << ": " << log.All();
        EXPECT_TRUE(log.Contains(c.problem)) << c.name << ": " << log.All();
        ASSERT_EQ(reader.GetFrameCount(), c.frames) << c.name;
        EXPECT_EQ(reader.GetSettingsSize(), int32_t(r.settings.size())) << c.name;
        ASSERT_EQ(reader.ReadFrame(bgr.data(), data.data(), 64, &size, c.frames - 1), CAviReader::kReadOk) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + size), FrameData(c.frames - 1, r.frameDataSize))
            << c.name;
    }

    // Not RIFF AVI: no own recording (whether it plays is up to the decoder's own probing).
    {
        WriteAll(dir / "notriff.avi", patch32(good, 0, 0x12345678));
        CAviReader reader;
        reader.Open((dir / "notriff.avi").string());
        int32_t status[3];
        reader.GetOpenStatus(status);
        EXPECT_EQ(status[1], -1);
        EXPECT_FALSE(reader.IsOwnRecording());
        EXPECT_EQ(reader.GetLastProblem(), "not a RIFF AVI file");
    }

    CAviReader missing;
    missing.Open((dir / "nothing.avi").string());
    int32_t status[3];
    missing.GetOpenStatus(status);
    EXPECT_EQ(status[0], -1);
    EXPECT_FALSE(missing.IsOpenedOk());
}

// An unknown chunk in the header that claims more bytes than its list and the file hold is
// damage, not the early end of the header a large chunk that fits gives: otherwise a damaged
// own recording whose private list lies behind it passes for a sound file without settings.
TEST(AviReader, UnknownChunkRunningPastTheFileFailsTheParseButALargeOneThatFitsEndsIt)
{
    // RIFF "AVI ", LIST "hdrl" { avih(56), "ZZZZ"(size), LIST "NRVN" { NVST(4) } }, LIST "movi".
    auto build = [](uint32_t zzzzSize, size_t zzzzBytes) {
        std::vector<uint8_t> b;
        auto code = [&](const char* c) {
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(c[i]));
        };
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        };
        code("RIFF");
        u32(0);
        code("AVI ");
        code("LIST");
        const size_t hdrlSize = b.size();
        u32(0);
        code("hdrl");
        code("avih");
        u32(56);
        b.resize(b.size() + 56);
        code("ZZZZ");
        u32(zzzzSize);
        b.resize(b.size() + zzzzBytes);
        code("LIST");
        u32(4 + 12);
        code("NRVN");
        code("NVST");
        u32(4);
        code("abcd");
        const uint32_t hdrl = uint32_t(b.size() - hdrlSize - 4);
        for (int i = 0; i < 4; ++i)
            b[hdrlSize + i] = uint8_t(hdrl >> (8 * i));
        code("LIST");
        u32(4);
        code("movi");
        return b;
    };
    struct Case {
        const char* name;
        uint32_t size;
        size_t bytes;
        int status;
        const char* problem;
    } cases[] = {
        {"small chunk that fits", 10, 10, 0, ""},
        {"large chunk that fits", uint32_t(kAviMaxSkippedChunk + 2), kAviMaxSkippedChunk + 2, 0, ""},
        {"size beyond the file", 0xFFFF00FFu, 10, -1, "the chunk \"ZZZZ\" claims 4294902015 bytes"},
        {"small size beyond its list", 200, 10, -1, "runs past its list"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> b = build(c.size, c.bytes);
        AviMemorySource src(b.data(), b.size());
        AviHeaderInfo info;
        std::string problem;
        EXPECT_EQ(ParseAviHeader(src, info, problem), c.status) << c.name << ": " << problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        // Only a small chunk that fits lets the walk reach the private list.
        EXPECT_EQ(info.hasSettings, c.size == 10) << c.name;
    }

    // Through the reader: an own recording whose private list header turned into such a chunk is
    // not played as a sound own recording in silence; the log says why it is read as a foreign file.
    norv::test::TempDir dir;
    Recording r;
    r.frames = 3;
    ASSERT_EQ(WriteRecording(dir / "good.AVI", r), 0);
    std::vector<uint8_t> bad = ReadAll(dir / "good.AVI");
    SpoilPrivateListHeader(bad);
    WriteAll(dir / "Session0.AVI", bad);
    LogCapture log;
    CAviReader reader;
    reader.Open((dir / "Session0.AVI").string());
    int32_t status[3];
    reader.GetOpenStatus(status);
    EXPECT_EQ(status[1], -1);
    EXPECT_FALSE(reader.IsOwnRecording());
    EXPECT_EQ(reader.GetSettingsSize(), -1);
    EXPECT_TRUE(log.Contains("is read as a foreign file: the chunk")) << log.All();
}

// A foreign file's frame count comes from its stream header. A header that claims far more
// frames than the file holds (0x7fffffff for five) is bounded by the file's index, or without
// one (no "idx1", no OpenDML "indx": a program that writes none) by the file's size; without an
// index the demuxer lists only the packets read at opening, so the header's count stands.
TEST(AviReader, ForeignFrameCountIsBoundedByWhatTheFileHolds)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 5;
    ASSERT_EQ(WriteRecording(dir / "own.avi", r), 0);
    const std::vector<uint8_t> own = ReadAll(dir / "own.avi");
    const struct {
        const char* name;
        bool index;
        bool claimsIntMax;
    } cases[] = {{"indexed, claims INT_MAX", true, true}, {"no index", false, false}, {"no index, claims INT_MAX", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = own;
        if (!c.index) {
            int indexes = 0;
            for (const Chunk& k : Walk(b))
                if (k.code == "indx" || k.code == "idx1") {
                    std::memcpy(&b[k.offset], "JUNK", 4);
                    ++indexes;
                }
            ASSERT_EQ(indexes, 2);
        }
        // Foreign: its private list header is no chunk of ours; then the stream header's length.
        SpoilPrivateListHeader(b);
        ASSERT_EQ(Code(b, 100), "strh");
        if (c.claimsIntMax)
            for (int i = 0; i < 4; ++i)
                b[100 + 8 + 32 + size_t(i)] = i == 3 ? 0x7f : 0xff;
        WriteAll(dir / "foreign.avi", b);
        LogCapture log;
        CAviReader reader;
        reader.Open((dir / "foreign.avi").string());
        ASSERT_TRUE(reader.IsOpenedOk()) << reader.GetLastProblem();
        ASSERT_FALSE(reader.IsOwnRecording());
        const int expected = c.index || !c.claimsIntMax ? 5 : static_cast<int>(b.size() / 8);
        EXPECT_EQ(reader.GetFrameCount(), expected);
        EXPECT_EQ(log.Contains("its stream header gives 2147483647 frames"), c.claimsIntMax) << log.All();
        std::vector<uint8_t> bgr(size_t(r.width) * r.height * 3);
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(reader.ReadNextFrame(bgr.data()), CAviReader::kReadOk) << n;
        EXPECT_EQ(reader.ReadNextFrame(bgr.data()), CAviReader::kReadNoFrame);
    }
}

// A stream format whose frame size no camera or recording has is refused when the decoder is
// set up: a caller would otherwise size its picture buffer (width x height x 3) from it.
TEST(AviReader, FrameSizeBeyondTheCamerasIsRefused)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 3;
    ASSERT_EQ(WriteRecording(dir / "good.avi", r), 0);
    const std::vector<uint8_t> good = ReadAll(dir / "good.avi");
    size_t strf = 0;
    std::vector<Chunk> pictures;
    for (const Chunk& c : Walk(good)) {
        if (c.code == "strf")
            strf = c.offset;
        if (c.code == "00dc")
            pictures.push_back(c);
    }
    ASSERT_NE(strf, 0u);
    ASSERT_FALSE(pictures.empty());
    struct Case {
        const char* name;
        int32_t width, height;
        bool opens;
    } cases[] = {
        {"as written", 160, 120, true},
        {"wider than any camera", 20000, 16, false},
        {"taller than any camera", 16, 70000, false},
    };
    for (const Case& c : cases) {
        // The stream format's width and height, with the stream's pictures damaged so that the
        // decoder cannot correct them from the pictures' own headers.
        std::vector<uint8_t> b = good;
        if (!c.opens)
            for (const Chunk& p : pictures)
                std::fill(b.begin() + long(p.offset + 8), b.begin() + long(p.offset + 8 + p.size), uint8_t(0));
        for (int i = 0; i < 4; ++i) {
            b[strf + 12 + i] = uint8_t(uint32_t(c.width) >> (8 * i));
            b[strf + 16 + i] = uint8_t(uint32_t(c.height) >> (8 * i));
        }
        WriteAll(dir / "sized.avi", b);
        LogCapture log;
        CAviReader reader;
        reader.Open((dir / "sized.avi").string());
        EXPECT_EQ(reader.IsOpenedOk(), c.opens) << c.name << ": " << reader.GetLastProblem();
        if (!c.opens) {
            EXPECT_NE(reader.GetLastProblem().find("frame size of " + std::to_string(c.width)), std::string::npos)
                << c.name << ": " << reader.GetLastProblem();
            EXPECT_TRUE(log.Contains("cannot be played")) << c.name;
        }
    }
}

// Random byte changes in the header and the first index: the parser and the index loader stay
// inside the data and either accept or refuse.
TEST(AviReader, HeaderParserSurvivesRandomMutations)
{
    norv::test::TempDir dir;
    Recording r;
    r.width = 32;
    r.height = 16;
    r.frames = 14;
    r.settings = Pattern(30, 3);
    r.partLimit = 20000;
    ASSERT_EQ(WriteRecording(dir / "z.avi", r), 0);
    const std::vector<uint8_t> good = ReadAll(dir / "z.avi");
    const std::vector<Chunk> chunks = Walk(good);
    std::vector<size_t> hot;  // size and count fields, most likely to do damage
    for (const Chunk& c : chunks) {
        hot.push_back(c.offset + 4);
        if (c.code == "indx" || c.code == "ix00")
            for (size_t k = 8; k < 48 && c.offset + k < good.size(); k += 4)
                hot.push_back(c.offset + k);
    }
    const size_t headerEnd = std::min<size_t>(good.size(), 17000);

    std::mt19937 rng(20261226);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> b = good;
        const int changes = 1 + int(rng() % 4);
        for (int k = 0; k < changes; ++k) {
            const uint32_t kind = rng() % 3;
            if (b.size() < 16)
                break;
            if (kind == 0) {
                b[rng() % std::min(headerEnd, b.size())] = uint8_t(rng());
            } else if (kind == 1) {
                const size_t at = hot[rng() % hot.size()];
                const uint32_t v = (rng() % 2) ? rng() : uint32_t(rng() % 70000);
                for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
                    b[at + i] = uint8_t(v >> (8 * i));
            } else {
                b.resize(rng() % b.size());
            }
        }
        AviMemorySource src(b.data(), b.size());
        AviHeaderInfo info;
        std::string problem;
        if (ParseAviHeader(src, info, problem) != 0) {
            EXPECT_FALSE(problem.empty());
            continue;
        }
        ++accepted;
        for (size_t k = 0; k < info.parts.size(); ++k) {
            AviStandardIndex index;
            if (LoadAviStandardIndex(src, info, int(k), index, problem)) {
                ASSERT_EQ(index.offsets.size(), info.parts[k].frames);
                for (size_t j = 0; j < index.offsets.size(); ++j)
                    ASSERT_LE(index.baseOffset + index.offsets[j] + (index.sizes[j] & 0x7FFFFFFF), b.size());
            }
        }
        ASSERT_LE(info.settings.size(), b.size());
        ASSERT_LE(info.description.size(), b.size());
    }
    EXPECT_GT(accepted, 100);  // the loop also exercised accepted files
}

// Whole-file mutations through the reader, decoder included: any result but a crash.
TEST(AviReader, ReaderSurvivesDamagedFilesEndToEnd)
{
    norv::test::TempDir dir;
    Recording r;
    r.width = 32;
    r.height = 16;
    r.frames = 14;
    r.partLimit = 20000;
    ASSERT_EQ(WriteRecording(dir / "z.avi", r), 0);
    const std::vector<uint8_t> good = ReadAll(dir / "z.avi");
    std::mt19937 rng(99);
    std::vector<uint8_t> bgr, data(64);
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> b = good;
        for (int k = 0; k < 1 + int(rng() % 12); ++k)
            b[rng() % b.size()] = uint8_t(rng());
        WriteAll(dir / "m.avi", b);
        CAviReader reader;
        reader.Open((dir / "m.avi").string());
        bgr.assign(size_t(reader.GetWidth()) * size_t(reader.GetHeight()) * 3, 0);  // the caller's buffer
        int32_t size = 0;
        for (int n = 0; n < 16; ++n) {
            reader.ReadFrame(bgr.data(), data.data(), int32_t(data.size()), &size, n);
            EXPECT_LE(size, int32_t(data.size()));
        }
        for (int n = 0; n < 4; ++n)
            reader.ReadNextFrame(bgr.data());
    }
}
