// The recorded file's layout: golden header bytes, the chunk structure, OpenDML parts and the
// writer's failures.
#include "avi_test_support.h"
#include "support/temp_dir.h"

#include "vantor3/recording/avireader.h"
#include "vantor3/recording/aviwriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace avitest;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(uint8_t(b));
    return out;
}
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    return std::vector<uint8_t>(b.begin() + at, b.begin() + at + n);
}

struct Layout {
    std::vector<Chunk> chunks;
    std::vector<const Chunk*> Find(const std::string& code, const std::string& type = "") const
    {
        std::vector<const Chunk*> out;
        for (const Chunk& c : chunks)
            if (c.code == code && (type.empty() || c.type == type))
                out.push_back(&c);
        return out;
    }
};

}  // namespace

// A 2-frame 64x48 file, the fields checked against bytes written out by hand from the layout.
TEST(AviWriter, GoldenHeaderBytesOfTwoFrame64x48File)
{
    norv::test::TempDir dir;
    Recording r;
    r.width = 64;
    r.height = 48;
    r.frames = 2;
    r.frameDataSize = 10;
    r.settings = {'A', 'B', 'C', 'D', 'E', 'F'};
    r.description = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(WriteRecording(dir / "g.AVI", r), 0);
    const std::vector<uint8_t> b = ReadAll(dir / "g.AVI");
    ASSERT_GT(b.size(), 17000u);

    EXPECT_EQ(Slice(b, 0, 4), Bytes({'R', 'I', 'F', 'F'}));
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(Slice(b, 8, 16), Bytes({'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T', 0xF2, 0x41, 0, 0, 'h', 'd', 'r', 'l'}));

    const std::vector<uint8_t> avih = Bytes({
        'a', 'v', 'i', 'h', 0x38, 0, 0, 0,  //
        0x35, 0x82, 0, 0,                   // 33333 us per frame
        0x90, 0xD0, 0x03, 0,                // 250000 bytes per second
        0, 0, 0, 0,                         // padding granularity
        0x10, 0x09, 0, 0,                   // flags 0x910
        2, 0, 0, 0,                         // total frames
        0, 0, 0, 0,                         // initial frames
        1, 0, 0, 0,                         // streams
        0x00, 0x24, 0, 0,                   // suggested buffer 64*48*3
        0x40, 0, 0, 0, 0x30, 0, 0, 0,       // 64 x 48
        4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    });
    EXPECT_EQ(Slice(b, 24, avih.size()), avih);

    EXPECT_EQ(Slice(b, 88, 12), Bytes({'L', 'I', 'S', 'T', 0x70, 0x40, 0, 0, 's', 't', 'r', 'l'}));
    const std::vector<uint8_t> strh = Bytes({
        's', 't', 'r', 'h', 0x38, 0, 0, 0,  //
        'v', 'i', 'd', 's', 'F', 'M', 'P', '4',
        0, 0, 0, 0,              // flags
        0, 0, 0, 0,              // priority, language
        0, 0, 0, 0,              // initial frames
        1, 0, 0, 0, 30, 0, 0, 0,  // scale 1, rate 30
        0, 0, 0, 0,              // start
        2, 0, 0, 0,              // length
        0x00, 0x24, 0, 0,        // suggested buffer
        0xFF, 0xFF, 0xFF, 0xFF,  // quality
        0, 0, 0, 0,              // sample size
        0, 0, 0, 0, 0x40, 0, 0x30, 0,  // frame rectangle
    });
    EXPECT_EQ(Slice(b, 100, strh.size()), strh);

    const std::vector<uint8_t> strf = Bytes({
        's', 't', 'r', 'f', 0x28, 0, 0, 0,  //
        0x28, 0, 0, 0, 0x40, 0, 0, 0, 0x30, 0, 0, 0,  // size, width, height
        1, 0, 24, 0,                                 // planes, bits
        'F', 'M', 'P', '4', 0x00, 0x0C, 0, 0,        // compression, image size 64*48
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    });
    EXPECT_EQ(Slice(b, 164, strf.size()), strf);

    // The placeholder became the super index with one entry.
    EXPECT_EQ(Slice(b, 212, 24), Bytes({'i', 'n', 'd', 'x', 0xF4, 0x3F, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, '0', '0', 'd',
                                        'c', 0, 0, 0, 0}));

    const std::vector<uint8_t> nrvn = Bytes({
        'L', 'I', 'S', 'T', 34, 0, 0, 0, 'N', 'R', 'V', 'N',            //
        'N', 'V', 'S', 'T', 6, 0, 0, 0, 'A', 'B', 'C', 'D', 'E', 'F',  //
        'N', 'V', 'D', 'N', 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8,
    });
    EXPECT_EQ(Slice(b, 16592, nrvn.size()), nrvn);

    EXPECT_EQ(Slice(b, 16634, 24), Bytes({'L', 'I', 'S', 'T', 0x04, 0x01, 0, 0, 'o', 'd', 'm', 'l', 'd', 'm', 'l',
                                          'h', 0xF8, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(Slice(b, 16658, 244), std::vector<uint8_t>(244, 0));
    EXPECT_EQ(Code(b, 16902), "LIST");
    EXPECT_EQ(Code(b, 16910), "movi");

    // Frame 0: key frame right after "movi", its data chunk right after its even-sized data.
    EXPECT_EQ(Code(b, 16914), "00dc");
    const uint32_t size0 = U32(b, 16918);
    EXPECT_EQ(size0 % 2, 0u);
    const size_t qk0 = 16922 + size0;
    EXPECT_EQ(Code(b, qk0), "01qk");
    EXPECT_EQ(U32(b, qk0 + 4), 10u);
    EXPECT_EQ(Slice(b, qk0 + 8, 10), FrameData(0, 10));
    const size_t dc1 = qk0 + 18;
    EXPECT_EQ(Code(b, dc1), "00dc");
    const uint32_t size1 = U32(b, dc1 + 4);

    // idx1 entries: id, flags, offset from the "movi" code, size.
    const uint32_t moviSize = U32(b, 16906);
    const size_t idx1 = 16910 + moviSize;
    ASSERT_EQ(Code(b, idx1), "idx1");
    EXPECT_EQ(U32(b, idx1 + 4), 32u);
    std::vector<uint8_t> e0 = Bytes({'0', '0', 'd', 'c', 0x10, 0, 0, 0, 4, 0, 0, 0});
    std::vector<uint8_t> s0(4);
    for (int i = 0; i < 4; ++i)
        s0[i] = uint8_t(size0 >> (8 * i));
    e0.insert(e0.end(), s0.begin(), s0.end());
    EXPECT_EQ(Slice(b, idx1 + 8, 16), e0);
    EXPECT_EQ(Code(b, idx1 + 24), "00dc");
    EXPECT_EQ(U32(b, idx1 + 28), 0u);  // not a key frame
    EXPECT_EQ(U32(b, idx1 + 32), uint32_t(dc1 - 16910));
    EXPECT_EQ(U32(b, idx1 + 36), size1);
}

// The private list of odd-sized settings and description: each chunk gets its pad byte, which
// the list's size counts; settings over the chunk limit go into chunks of the limit in a row.
TEST(AviWriter, PrivateChunksArePaddedAndLargeSettingsSplit)
{
    norv::test::TempDir dir;
    Recording r;
    r.width = 64;
    r.height = 48;
    r.frames = 1;
    r.settings = {'A', 'B', 'C', 'D', 'E'};
    r.description = {1, 2, 3};
    ASSERT_EQ(WriteRecording(dir / "odd.AVI", r), 0);
    const std::vector<uint8_t> b = ReadAll(dir / "odd.AVI");
    EXPECT_EQ(Slice(b, 16592, 36), Bytes({
                                       'L', 'I', 'S', 'T', 30, 0, 0, 0, 'N', 'R', 'V', 'N',     //
                                       'N', 'V', 'S', 'T', 5, 0, 0, 0, 'A', 'B', 'C', 'D', 'E', 0,  //
                                       'N', 'V', 'D', 'N', 3, 0, 0, 0, 1, 2,
                                   }));
    EXPECT_EQ(Slice(b, 16626, 8), Bytes({1, 2, 3, 0, 'L', 'I', 'S', 'T'}));  // the pad, then the OpenDML list

    r.settings = Pattern(2 * CAviWriter::kPrivateChunkLimit + 7, 3);
    ASSERT_EQ(WriteRecording(dir / "big.AVI", r), 0);
    const Layout l{Walk(ReadAll(dir / "big.AVI"))};
    const auto pieces = l.Find("NVST");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0]->size, CAviWriter::kPrivateChunkLimit);
    EXPECT_EQ(pieces[1]->size, CAviWriter::kPrivateChunkLimit);
    EXPECT_EQ(pieces[2]->size, 7u);
    EXPECT_EQ(pieces[1]->offset, pieces[0]->offset + 8 + CAviWriter::kPrivateChunkLimit) << "one right after the other";
}

TEST(AviWriter, SinglePartFileHasBothIndexesOdmlListAndEqualCounters)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 100;
    r.frameDataSize = 7;  // odd: each "01qk" is followed by one zero byte
    CAviWriter w;
    ASSERT_EQ(WriteRecording(dir / "s.avi", r, &w), 0);
    const std::vector<uint8_t> b = ReadAll(dir / "s.avi");
    const Layout l{Walk(b)};

    ASSERT_EQ(l.Find("RIFF").size(), 1u);
    ASSERT_EQ(l.Find("idx1").size(), 1u);
    ASSERT_EQ(l.Find("indx").size(), 1u);
    ASSERT_EQ(l.Find("ix00").size(), 1u);
    EXPECT_EQ(l.Find("LIST", "odml").size(), 1u);
    EXPECT_TRUE(l.Find("JUNK").empty());
    const auto dc = l.Find("00dc");
    const auto qk = l.Find("01qk");
    ASSERT_EQ(dc.size(), 100u);
    ASSERT_EQ(qk.size(), 100u);

    // Counters: avih, strh, dmlh.
    EXPECT_EQ(U32(b, 24 + 8 + 16), 100u);
    EXPECT_EQ(U32(b, 100 + 8 + 32), 100u);
    const Chunk* dmlh = l.Find("dmlh")[0];
    EXPECT_EQ(U32(b, dmlh->offset + 8), 100u);

    const uint64_t movi = l.Find("LIST", "movi")[0]->offset + 8;
    const Chunk* idx1 = l.Find("idx1")[0];
    const Chunk* ix00 = l.Find("ix00")[0];
    ASSERT_EQ(idx1->size, 100u * 16);
    ASSERT_EQ(U32(b, ix00->offset + 12), 100u);
    EXPECT_EQ(U64(b, ix00->offset + 20), movi);
    for (size_t i = 0; i < 100; ++i) {
        const Chunk& v = *dc[i];
        EXPECT_EQ(v.size % 2, 0u);
        EXPECT_EQ(qk[i]->offset, v.offset + 8 + v.size);  // "01qk" right after the data
        EXPECT_EQ(b[qk[i]->offset + 8 + 7], 0);          // its pad byte
        const bool key = i % 12 == 0;
        const size_t e = idx1->offset + 8 + 16 * i;
        EXPECT_EQ(Code(b, e), "00dc");  // "01qk" is in neither index
        EXPECT_EQ(U32(b, e + 4), key ? 0x10u : 0u) << i;
        EXPECT_EQ(U32(b, e + 8), v.offset - movi);
        EXPECT_EQ(U32(b, e + 12), v.size);
        const size_t s = ix00->offset + 32 + 8 * i;
        EXPECT_EQ(U32(b, s), v.offset - movi + 8);
        EXPECT_EQ(U32(b, s + 4), v.size | (key ? 0 : 0x80000000u));
    }
    // The super index entry describes the ix00 chunk.
    const Chunk* indx = l.Find("indx")[0];
    EXPECT_EQ(U32(b, indx->offset + 12), 1u);
    EXPECT_EQ(U64(b, indx->offset + 32), ix00->offset);
    EXPECT_EQ(U32(b, indx->offset + 40), ix00->size + 8);
    EXPECT_EQ(U32(b, indx->offset + 44), 100u);

    EXPECT_EQ(w.GetDataBytesWritten(), qk.back()->offset + 8 + 8 - (movi + 4));
    EXPECT_TRUE(w.IsOpen());  // the file state stays until Release
    w.Release();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.GetDataBytesWritten(), 0u);
}

TEST(AviWriter, PartLimitStartsAvixPartsWithTheirOwnIndexes)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 80;
    r.partLimit = 22000;  // above the 16.9 KB of headers, so that part 1 holds frames
    CAviWriter w;
    ASSERT_EQ(WriteRecording(dir / "m.avi", r, &w), 0);
    const std::vector<uint8_t> b = ReadAll(dir / "m.avi");
    const Layout l{Walk(b)};
    const auto riffs = l.Find("RIFF");
    ASSERT_GE(riffs.size(), 3u);
    EXPECT_EQ(riffs[0]->type, "AVI ");
    for (size_t i = 1; i < riffs.size(); ++i)
        EXPECT_EQ(riffs[i]->type, "AVIX");
    EXPECT_EQ(w.GetPartCount(), riffs.size());
    EXPECT_EQ(l.Find("idx1").size(), 1u);
    const auto ix = l.Find("ix00");
    ASSERT_EQ(ix.size(), riffs.size());
    const Chunk* indx = l.Find("indx")[0];
    ASSERT_EQ(U32(b, indx->offset + 12), riffs.size());

    // Each part holds whole frames: a video chunk and its data chunk in the same part; the part
    // was ended at the first video chunk that found it longer than the limit.
    uint32_t total = 0;
    const auto dc = l.Find("00dc");
    for (size_t p = 0; p < riffs.size(); ++p) {
        const uint64_t start = riffs[p]->offset, end = start + 8 + riffs[p]->size;
        uint32_t inPart = 0;
        for (const Chunk* c : dc)
            if (c->offset > start && c->offset < end) {
                ++inPart;
                EXPECT_EQ(Code(b, c->offset + 8 + c->size), "01qk");
                EXPECT_LT(c->offset + 8 + c->size + 8, end);
            }
        EXPECT_EQ(U32(b, ix[p]->offset + 12), inPart);
        EXPECT_EQ(U32(b, indx->offset + 32 + 16 * p + 12), inPart);
        EXPECT_EQ(U64(b, indx->offset + 32 + 16 * p), ix[p]->offset);
        if (p + 1 < riffs.size()) {
            // The last chunk of the part started within the limit.
            uint64_t lastStart = 0;
            for (const Chunk* c : dc)
                if (c->offset < end)
                    lastStart = c->offset;
            EXPECT_LE(lastStart - (start + 8), r.partLimit) << "part " << p;
        }
        EXPECT_GT(inPart, 0u) << "part " << p;
        if (p == 0) {
            EXPECT_EQ(U32(b, 24 + 8 + 16), inPart);  // avih: frames of the first part
        }
        total += inPart;
    }
    EXPECT_EQ(total, 80u);
    EXPECT_EQ(U32(b, l.Find("dmlh")[0]->offset + 8), 80u);
    EXPECT_EQ(U32(b, 100 + 8 + 32), 80u);  // strh dwLength: the whole file
}

TEST(AviWriter, SuperIndexStopsAt1021PartsAndWritesNothingOutsideItsArea)
{
    norv::test::TempDir dir;
    Recording r;
    r.width = 32;
    r.height = 16;
    r.frames = 1030;
    r.frameDataSize = 4;
    r.partLimit = 1;  // every video chunk starts a part
    CAviWriter w;
    LogCapture log;
    ASSERT_EQ(WriteRecording(dir / "p.avi", r, &w), 0);
    EXPECT_EQ(w.GetPartCount(), 1031u);
    EXPECT_TRUE(log.Contains("are not indexed"));
    const std::vector<uint8_t> b = ReadAll(dir / "p.avi");
    EXPECT_EQ(U32(b, 212 + 12), 1021u);
    // The private list right after the placeholder is intact.
    const size_t nrvn = 212 + 8 + CAviWriter::kSuperIndexPayload;
    EXPECT_EQ(Code(b, nrvn), "LIST");
    EXPECT_EQ(Code(b, nrvn + 8), "NRVN");
    EXPECT_EQ(Code(b, nrvn + 12), "NVST");

    // The reader reaches the frames of the indexed parts (part 1 holds none: the headers alone
    // pass the limit).
    CAviReader reader;
    reader.Open((dir / "p.avi").string());
    ASSERT_TRUE(reader.IsOwnRecording());
    ASSERT_EQ(reader.GetFrameCount(), 1020);
    std::vector<uint8_t> bgr(32 * 16 * 3), data(8);
    int32_t size = 0;
    for (int n : {0, 1019, 500}) {
        ASSERT_EQ(reader.ReadFrame(bgr.data(), data.data(), 8, &size, n), 0) << n;
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + size), FrameData(n, 4));
    }
}

TEST(AviWriter, ClosingWithoutFramesWritesAValidEmptyFile)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 0;
    ASSERT_EQ(WriteRecording(dir / "e.avi", r), 0);
    const std::vector<uint8_t> b = ReadAll(dir / "e.avi");
    const Layout l{Walk(b)};
    ASSERT_EQ(l.Find("idx1").size(), 1u);
    EXPECT_EQ(l.Find("idx1")[0]->size, 0u);
    ASSERT_EQ(l.Find("indx").size(), 1u);
    EXPECT_EQ(l.Find("LIST", "odml").size(), 1u);
    EXPECT_EQ(U32(b, l.Find("ix00")[0]->offset + 12), 0u);
    EXPECT_EQ(U32(b, 24 + 8 + 16), 0u);
    EXPECT_EQ(U32(b, 4), b.size() - 8);
}

TEST(AviWriter, TimeBaseOfFractionalRateFitsTheCodec)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 2;
    r.rate = 29.97f;
    ASSERT_EQ(WriteRecording(dir / "r.avi", r), 0);
    const std::vector<uint8_t> b = ReadAll(dir / "r.avi");
    const uint32_t scale = U32(b, 100 + 8 + 20), rate = U32(b, 100 + 8 + 24);
    EXPECT_LE(rate, 65535u);
    EXPECT_NEAR(double(rate) / scale, 29.97, 0.001);
    EXPECT_EQ(U32(b, 32), uint32_t(uint64_t(1000000) * scale / rate));
}

TEST(AviWriter, RefusesSettingsItCannotEncode)
{
    norv::test::TempDir dir;
    struct Case {
        const char* name;
        int format, width, height;
        float rate;
    } cases[] = {
        {"odd UYVY width", 2, 161, 120, 30.0f}, {"4:1:1 width not a multiple of 4", 3, 162, 120, 30.0f},
        {"zero rate", 2, 160, 120, 0.0f},       {"no size", 2, 0, 0, 30.0f},
        {"unknown input format", 7, 160, 120, 30.0f},
    };
    for (const Case& c : cases) {
        CAviWriter w;
        AviEncoderSettings s;
        s.inputPixelFormat = c.format;
        s.width = c.width;
        s.height = c.height;
        s.frameRate = c.rate;
        const auto path = dir / "x.avi";
        EXPECT_EQ(w.Open(path.string(), s, 0, nullptr, 0, nullptr, 4), 1) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        EXPECT_FALSE(w.IsOpen()) << c.name;
        EXPECT_EQ(w.WriteFrame(nullptr, nullptr), -1) << c.name;
    }
}

TEST(AviWriter, FileThatCannotBeCreatedIsRefusedAndNothingWritten)
{
    norv::test::TempDir dir;
    CAviWriter w;
    AviEncoderSettings s;
    s.width = 64;
    s.height = 48;
    LogCapture log;
    EXPECT_EQ(w.Open((dir / "missing" / "x.avi").string(), s, 0, nullptr, 0, nullptr, 4), 1);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_TRUE(log.Contains("cannot create"));
    // A device that takes no bytes: the header write fails and is not reported as success.
    EXPECT_EQ(w.Open("/dev/full", s, 0, nullptr, 0, nullptr, 4), 1);
    EXPECT_TRUE(log.Contains("No space left on device")) << log.All();
}

TEST(AviWriter, WriteErrorDuringRecordingIsReportedNotSuccess)
{
    norv::test::TempDir dir;
    // Limit the size of files this process may write, and take the failure as an error code.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit lim = old;
    lim.rlim_cur = 40000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);

    LogCapture log;
    CAviWriter w;
    AviEncoderSettings s;
    s.width = 160;
    s.height = 120;
    const std::vector<uint8_t> d(40, 1);
    ASSERT_EQ(w.Open((dir / "f.avi").string(), s, 0, nullptr, 0, nullptr, 40), 0);
    int result = 0;
    for (int n = 0; n < 200 && result == 0; ++n)
        result = w.WriteFrame(MakeInput(2, 160, 120, n).pixels.data(), d.data());
    const int closed = w.Close();
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(closed, -1);
    EXPECT_TRUE(log.Contains("AVI writer: error writing")) << log.All();
}

TEST(AviWriter, WriteFrameAfterCloseWritesNothing)
{
    norv::test::TempDir dir;
    Recording r;
    r.frames = 3;
    CAviWriter w;
    ASSERT_EQ(WriteRecording(dir / "c.avi", r, &w), 0);
    const auto before = ReadAll(dir / "c.avi");
    EXPECT_TRUE(w.IsOpen());
    const std::vector<uint8_t> d(40, 0);
    EXPECT_EQ(w.WriteFrame(MakeInput(2, 160, 120, 0).pixels.data(), d.data()), -1);
    EXPECT_EQ(ReadAll(dir / "c.avi"), before);
    // The writer opens again for the next recording.
    ASSERT_EQ(WriteRecording(dir / "c2.avi", r, &w), 0);
    EXPECT_EQ(Walk(ReadAll(dir / "c2.avi")).size(), Walk(before).size());
}
