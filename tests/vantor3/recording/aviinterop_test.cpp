// Our recordings in other tools and other tools' files in our reader, through the ffprobe and
// ffmpeg command-line programs (Debian package "ffmpeg"). The tests fail when the programs are
// missing: the interoperability they check is part of the file format's acceptance.
#include "avi_test_support.h"
#include "support/temp_dir.h"

#include "vantor3/recording/avireader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace avitest;

namespace {

std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        const std::string candidate = (d.empty() ? "." : d) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

#define REQUIRE_TOOL(var, name)                                                                         \
    const std::string var = FindTool(name);                                                             \
    ASSERT_FALSE(var.empty()) << "'" name "' is not on PATH: install the Debian package ffmpeg (apt-get " \
                                 "install ffmpeg) to run the interoperability tests"

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Runs a command line built from our own temp paths; returns its exit status.
int RunCommand(const std::string& command) { return std::system(command.c_str()); }

std::map<std::string, std::string> Probe(const std::string& ffprobe, const std::filesystem::path& file,
                                         const std::filesystem::path& out)
{
    const int rc = RunCommand(ffprobe + " -v error -select_streams v:0 -count_frames -show_entries "
                                 "stream=codec_name,width,height,r_frame_rate,avg_frame_rate,nb_frames,nb_read_frames "
                                 "-of default=noprint_wrappers=1 " +
                       Quote(file) + " > " + Quote(out) + " 2>&1");
    std::map<std::string, std::string> values;
    values["rc"] = std::to_string(rc);
    std::stringstream lines(std::string(reinterpret_cast<const char*>(ReadAll(out).data()), ReadAll(out).size()));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        else
            values["other"] += line;
    }
    return values;
}

// Decodes every frame of file with ffmpeg into packed BGR; the error stream must stay empty.
std::vector<uint8_t> DecodeWithFfmpeg(const std::string& ffmpeg, const norv::test::TempDir& dir,
                                      const std::filesystem::path& file)
{
    const auto raw = dir / "decoded.bgr";
    const auto err = dir / "decode.err";
    const int rc = RunCommand(ffmpeg + " -nostdin -v error -i " + Quote(file) + " -f rawvideo -pix_fmt bgr24 -y " +
                       Quote(raw) + " 2> " + Quote(err));
    const std::vector<uint8_t> errors = ReadAll(err);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(errors.empty()) << std::string(errors.begin(), errors.end());
    return ReadAll(raw);
}

}  // namespace

TEST(AviInterop, FfprobeReportsFrameCountSizeAndRate)
{
    REQUIRE_TOOL(ffprobe, "ffprobe");
    norv::test::TempDir dir;
    Recording r;
    r.frames = 25;
    ASSERT_EQ(WriteRecording(dir / "p.AVI", r), 0);
    auto v = Probe(ffprobe, dir / "p.AVI", dir / "probe.txt");
    EXPECT_EQ(v["rc"], "0");
    EXPECT_EQ(v["other"], "");
    EXPECT_EQ(v["codec_name"], "mpeg4");
    EXPECT_EQ(v["width"], "160");
    EXPECT_EQ(v["height"], "120");
    EXPECT_EQ(v["r_frame_rate"], "30/1");
    EXPECT_EQ(v["avg_frame_rate"], "30/1");
    EXPECT_EQ(v["nb_frames"], "25");
    EXPECT_EQ(v["nb_read_frames"], "25");
}

TEST(AviInterop, FfmpegDecodesEveryFrameOfSingleAndMultiPartFiles)
{
    REQUIRE_TOOL(ffmpeg, "ffmpeg");
    for (uint64_t limit : {CAviWriter::kPartSizeLimit, uint64_t(22000)}) {
        norv::test::TempDir dir;
        Recording r;
        r.frames = 50;
        r.partLimit = limit;
        CAviWriter w;
        ASSERT_EQ(WriteRecording(dir / "d.avi", r, &w), 0);
        ASSERT_EQ(w.GetPartCount() > 1, limit != CAviWriter::kPartSizeLimit);
        const size_t frameBytes = size_t(r.width) * r.height * 3;
        const std::vector<uint8_t> raw = DecodeWithFfmpeg(ffmpeg, dir, dir / "d.avi");
        ASSERT_EQ(raw.size(), frameBytes * 50) << "parts: " << w.GetPartCount();
        for (int n = 0; n < 50; ++n)
            EXPECT_GT(Psnr(raw.data() + n * frameBytes, MakeInput(2, r.width, r.height, n).bgr.data(), frameBytes),
                      33.0)
                << "frame " << n << " of a file with " << w.GetPartCount() << " parts";
    }
}

TEST(AviInterop, ReaderPlaysFilesWrittenByFfmpegAsForeignFiles)
{
    REQUIRE_TOOL(ffmpeg, "ffmpeg");
    for (const char* codec : {"mpeg4", "mjpeg"}) {
        norv::test::TempDir dir;
        const auto file = dir / "foreign.avi";
        ASSERT_EQ(RunCommand(ffmpeg + " -nostdin -v error -f lavfi -i testsrc=size=176x144:rate=25 -frames:v 30 -c:v " +
                      codec + " -y " + Quote(file)),
                  0)
            << codec;
        const std::vector<uint8_t> expected = DecodeWithFfmpeg(ffmpeg, dir, file);

        CAviReader reader;
        reader.Open(file.string());
        ASSERT_TRUE(reader.IsOpenedOk()) << codec << ": " << reader.GetLastProblem();
        EXPECT_FALSE(reader.IsOwnRecording());
        EXPECT_EQ(reader.GetSettingsSize(), -1);
        EXPECT_EQ(reader.GetDescriptionSize(), -1);
        EXPECT_EQ(reader.GetWidth(), 176);
        EXPECT_EQ(reader.GetHeight(), 144);
        EXPECT_DOUBLE_EQ(reader.GetFrameRate(), 25.0);
        EXPECT_EQ(reader.GetFrameCount(), 30);
        const size_t frameBytes = 176 * 144 * 3;
        ASSERT_EQ(expected.size(), frameBytes * 30);
        std::vector<uint8_t> bgr(frameBytes);
        for (int n = 0; n < 30; ++n) {
            ASSERT_EQ(reader.ReadNextFrame(bgr.data()), CAviReader::kReadOk) << codec << " frame " << n;
            EXPECT_GT(Psnr(bgr.data(), expected.data() + n * frameBytes, frameBytes), 30.0) << codec << " frame " << n;
        }
        EXPECT_EQ(reader.ReadNextFrame(bgr.data()), CAviReader::kReadNoFrame) << codec;
        EXPECT_EQ(reader.ReadFrame(bgr.data(), nullptr, 0, nullptr, 0), CAviReader::kReadNoFrame) << codec;
    }
}

// Settings over 1 MB (a background image) go into several chunks, none over the size at which
// other readers give up the header, each odd one with its pad byte: ffprobe and ffmpeg read the
// file without a word, and the reader joins the chunks into the settings as they were.
TEST(AviInterop, LargeSettingsStayUnderOtherReadersChunkLimitAndReadBackWhole)
{
    REQUIRE_TOOL(ffprobe, "ffprobe");
    REQUIRE_TOOL(ffmpeg, "ffmpeg");
    for (size_t size : {size_t(1230618), size_t(1048577), size_t(3)}) {
        norv::test::TempDir dir;
        Recording r;
        r.frames = 20;
        r.settings = Pattern(size, 9);
        r.description = Pattern(25, 4);  // odd
        ASSERT_EQ(WriteRecording(dir / "big.avi", r), 0);
        const std::vector<uint8_t> b = ReadAll(dir / "big.avi");
        size_t pieces = 0;
        for (const Chunk& c : Walk(b)) {
            if (c.code == "LIST" && c.type == "movi")
                break;
            if (c.type.empty()) {  // lists are entered, not skipped
                EXPECT_LE(c.size, 1000000u) << c.code << " at " << c.offset;
            }
            pieces += c.code == "NVST" ? 1 : 0;
        }
        EXPECT_EQ(pieces, (size + CAviWriter::kPrivateChunkLimit - 1) / CAviWriter::kPrivateChunkLimit) << size;
        auto v = Probe(ffprobe, dir / "big.avi", dir / "probe.txt");
        EXPECT_EQ(v["rc"], "0") << size;
        EXPECT_EQ(v["other"], "") << size;
        EXPECT_EQ(v["nb_read_frames"], "20") << size;
        const std::vector<uint8_t> raw = DecodeWithFfmpeg(ffmpeg, dir, dir / "big.avi");
        EXPECT_EQ(raw.size(), size_t(r.width) * r.height * 3 * 20) << size;

        CAviReader reader;
        reader.Open((dir / "big.avi").string());
        ASSERT_TRUE(reader.IsOwnRecording()) << size << ": " << reader.GetLastProblem();
        ASSERT_EQ(reader.GetSettingsSize(), int32_t(size));
        EXPECT_TRUE(std::equal(r.settings.begin(), r.settings.end(), reader.GetSettingsData())) << size;
        ASSERT_EQ(reader.GetDescriptionSize(), 25);
        EXPECT_TRUE(std::equal(r.description.begin(), r.description.end(), reader.GetDescriptionData())) << size;
        EXPECT_EQ(reader.GetFrameCount(), 20);
    }
}

// A recording whose last bytes were lost (a full disk, a cut copy), closed or never closed, cut
// at every 4 KB boundary of its last 64 KB: each cut opens as our own recording with its
// settings chunk and gives every whole frame, with its picture and per-frame data: at least the
// frames ffprobe decodes but the one the cut runs through.
TEST(AviInterop, RecordingsCutNearTheirEndGiveEveryWholeFrame)
{
    REQUIRE_TOOL(ffprobe, "ffprobe");
    norv::test::TempDir dir;
    Recording r;
    r.frames = 240;
    r.settings = Pattern(1200001, 3);  // a background image's size: split into several chunks
    AviEncoderSettings s;
    s.width = r.width;
    s.height = r.height;
    CAviWriter w;
    ASSERT_EQ(w.Open((dir / "rec.avi").string(), s, int64_t(r.settings.size()), r.settings.data(),
                     int64_t(r.description.size()), r.description.data(), int32_t(r.frameDataSize)),
              0);
    for (int n = 0; n < r.frames; ++n)
        ASSERT_EQ(w.WriteFrame(MakeInput(2, r.width, r.height, n).pixels.data(), FrameData(n, r.frameDataSize).data()),
                  0);
    // Every chunk is flushed as it is written: a copy taken now is what a crash leaves.
    const std::vector<uint8_t> open = ReadAll(dir / "rec.avi");
    ASSERT_EQ(w.Close(), 0);
    const std::vector<uint8_t> closed = ReadAll(dir / "rec.avi");
    const std::vector<Chunk> chunks = Walk(closed);  // the open copy has the same frame chunks

    for (const auto& [kind, bytes] : {std::pair{"closed", &closed}, std::pair{"never closed", &open}}) {
        ASSERT_GT(bytes->size(), 2 * 65536u) << kind;
        const size_t last = bytes->size() / 4096 * 4096;
        for (size_t cut = last; cut + 65536 > bytes->size(); cut -= 4096) {
            const std::string name = std::string(kind) + " cut at " + std::to_string(cut) + " of " +
                                     std::to_string(bytes->size());
            const auto path = dir / "cut.avi";
            WriteAll(path, std::vector<uint8_t>(bytes->begin(), bytes->begin() + long(cut)));
            auto v = Probe(ffprobe, path, dir / "probe.txt");
            const int probed = std::atoi(v["nb_read_frames"].c_str());

            CAviReader reader;
            reader.Open(path.string());
            ASSERT_TRUE(reader.IsOpenedOk()) << name << ": " << reader.GetLastProblem();
            EXPECT_TRUE(reader.IsOwnRecording()) << name;
            ASSERT_EQ(reader.GetSettingsSize(), int32_t(r.settings.size())) << name;
            EXPECT_TRUE(std::equal(r.settings.begin(), r.settings.end(), reader.GetSettingsData())) << name;
            // The whole frames before the cut, and whether the cut runs through a frame's chunks.
            int whole = 0;
            bool throughAFrame = false;
            for (const Chunk& c : chunks) {
                const bool inside = c.offset < cut && cut < c.offset + 8 + c.size;
                whole += (c.code == "01qk" && c.offset + 8 + c.size <= cut) ? 1 : 0;
                throughAFrame = throughAFrame || (inside && (c.code == "00dc" || c.code == "01qk"));
            }
            const int frames = reader.GetFrameCount();
            EXPECT_EQ(frames, whole) << name;
            // ffprobe also counts the frame the cut runs through (its picture concealed where it
            // is cut, or a picture whose per-frame data is lost); the reader gives whole frames.
            EXPECT_GE(frames + (throughAFrame ? 1 : 0), probed) << name;
            EXPECT_GT(frames, 0) << name;
            std::vector<uint8_t> bgr(size_t(r.width) * r.height * 3), data(64);
            int32_t size = 0;
            ASSERT_EQ(reader.ReadFrame(bgr.data(), data.data(), 64, &size, frames - 1), CAviReader::kReadOk)
                << name << ": " << reader.GetLastProblem();
            EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + size), FrameData(frames - 1, r.frameDataSize))
                << name;
            EXPECT_GT(Psnr(bgr.data(), MakeInput(2, r.width, r.height, frames - 1).bgr.data(), bgr.size()), 30.0)
                << name;
        }
    }
}
