// Our recordings in other tools and other tools' files in our reader, through the ffprobe and
// ffmpeg command-line programs (Debian package "ffmpeg"). The tests fail when the programs are
// missing: the interoperability they check is part of the file format's acceptance.
#include "avi_test_support.h"
#include "support/temp_dir.h"

#include "vantor3/recording/avireader.h"

#include <gtest/gtest.h>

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
