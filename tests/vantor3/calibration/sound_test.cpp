// The sound layer that plays the calibration prompts: WAV files are checked with a bounded walk
// over their chunks and, with no sound device, named in one diagnostics line.
#include "platform/win/diag.h"
#include "platform/win/sound.h"
#include "vantor3/devices/tavima.h"

#include "support/temp_dir.h"
#include "tools/make-prompt-sounds/promptsounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// Every sound of these tests plays into ALSA's null device, which every machine has.
const bool kNullSoundDevice = (setenv("NORV_SOUND_DEVICE", "null", 1), true);

// Polls every 10 ms until the condition holds or the time is up. The condition is tested before
// the clock, so one that already holds returns true at once; the steady clock keeps changes of the
// system time out of the limit.
template <class F>
bool WaitFor(F done, int seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, as RIFF files store numbers, whatever the byte order of the machine:
// 8000 (0x1F40) becomes 40 1F 00 00.
void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The same order for two bytes: 0xFFFE becomes FE FF.
void Put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Copies exactly four characters without a terminator, so a shorter name must be padded by the
// caller, as in "fmt " with its trailing space.
void PutId(Bytes& b, const char* id)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(id[i]));
}

// The 44-byte header of a PCM file, as the format's layout gives it, then the samples.
Bytes Golden()
{
    // The RIFF size covers all that follows it: 4 for "WAVE", 8 + 16 for the format chunk and 8 +
    // 8 for the data chunk make 44, in a file of 52 bytes. Two bytes per sample at 8000 Hz give
    // 16000 bytes a second.
    return {'R', 'I', 'F', 'F', 0x2C, 0x00, 0x00, 0x00, 'W', 'A', 'V', 'E',  // RIFF size 44
            'f', 'm', 't', ' ', 0x10, 0x00, 0x00, 0x00,                      // fmt, 16 bytes
            0x01, 0x00, 0x01, 0x00,                                          // PCM, 1 channel
            0x40, 0x1F, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00,                  // 8000 Hz, 16000 B/s
            0x02, 0x00, 0x10, 0x00,                                          // align 2, 16 bits
            'd', 'a', 't', 'a', 0x08, 0x00, 0x00, 0x00,                      // 8 bytes of samples
            0, 0, 0x10, 0, 0x20, 0, 0x10, 0};
}

// A file of the given chunks (id, payload), RIFF size from the content unless given.
Bytes Riff(const std::vector<std::pair<const char*, Bytes>>& chunks, long riffSize = -1)
{
    Bytes body;
    PutId(body, "WAVE");
    for (const auto& [id, payload] : chunks) {
        PutId(body, id);
        // The size field holds the payload's own length. A payload of 3 bytes is stored with size
        // 3 but takes 4 bytes, since chunks start at even offsets.
        Put32(body, static_cast<std::uint32_t>(payload.size()));
        body.insert(body.end(), payload.begin(), payload.end());
        if (payload.size() % 2)
            body.push_back(0);
    }
    Bytes file;
    PutId(file, "RIFF");
    // A given size is written as it is, even if it does not fit the content; that is how a file
    // claiming 4000 bytes is made. By default it counts "WAVE", the chunk headers, the payloads
    // and the pad bytes.
    Put32(file, riffSize >= 0 ? static_cast<std::uint32_t>(riffSize) : static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Builds a format payload of 16 bytes plus the asked number of zero bytes. Block size and byte
// rate are derived: 2 channels of 16 bits give 4 bytes a block, and at 44100 Hz 176400 bytes a
// second.
Bytes Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, int extra = 0)
{
    Bytes f;
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * align);
    Put16(f, align);
    Put16(f, bits);
    f.insert(f.end(), static_cast<std::size_t>(extra), 0);
    return f;
}

// Writing to a name again replaces the file, so the case loops can reuse one name. The stream is a
// temporary that closes at the end of its statement, so the file is complete when the path is
// returned.
std::string Write(const norv::test::TempDir& dir, const char* name, const Bytes& bytes)
{
    const std::string path = (dir.path() / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Collects the diagnostics lines for as long as it lives. There is one sink: a second object would
// take it over from the first, and its end would leave none installed, so the tests keep these
// objects in separate scopes.
struct Lines {
    Lines()
    {
        win::SetDiagnosticSink([this](const std::string& line) { lines.push_back(line); });
    }
    // The sink holds a pointer to this object, so it has to be removed before the object goes.
    ~Lines() { win::SetDiagnosticSink(nullptr); }
    std::vector<std::string> lines;
};

} // namespace

TEST(Sound, GoldenPcmHeaderIsReadAndNamedWhenPlayed)
{
    norv::test::TempDir dir;
    const std::string path = Write(dir, "GoodCalibFrame.wav", Golden());
    win::WaveInfo info;
    std::string error;
    ASSERT_TRUE(win::ReadWaveInfo(path, info, &error)) << error;
    EXPECT_EQ(info.formatTag, 1);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sampleRate, 8000u);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.dataBytes, 8u);
    // Eight bytes at two bytes a sample are 4 samples, which last 0.5 ms at 8000 Hz.
    EXPECT_DOUBLE_EQ(info.Seconds(), 4.0 / 8000);

    Lines log;
    // The call is asynchronous, yet its line is expected as soon as it returns.
    EXPECT_TRUE(PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("\"GoodCalibFrame.wav\""), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("8000 Hz"), std::string::npos) << log.lines[0];

    // The calibration host's sound plays the prompt through the layer.
    PlayCalibrationSoundFile(path);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(Sound, ChunksAreWalkedWithPaddingAndOtherFormats)
{
    norv::test::TempDir dir;
    struct Case {
        const char* name;
        Bytes file;
        std::uint16_t channels;
        std::uint32_t dataBytes;
    };
    // Each case puts something between the reader and the samples: a foreign chunk, a longer
    // format chunk or both. The extensible one has 6 bytes a block (2 channels of 24 bits), so its
    // 12 data bytes are two blocks.
    const Case cases[] = {
        // An odd-sized chunk before the format is skipped with its pad byte.
        {"list", Riff({{"LIST", Bytes(3, 'x')}, {"fmt ", Format(1, 2, 44100, 16)}, {"data", Bytes(8, 0)}}), 2, 8},
        // A format chunk with extension bytes, float samples.
        {"float", Riff({{"fmt ", Format(3, 1, 48000, 32, 2)}, {"fact", Bytes(4, 0)}, {"data", Bytes(16, 0)}}), 1, 16},
        {"extensible", Riff({{"fmt ", Format(0xFFFE, 2, 22050, 24, 24)}, {"data", Bytes(12, 0)}}), 2, 12},
    };
    for (const Case& c : cases) {
        win::WaveInfo info;
        std::string error;
        EXPECT_TRUE(win::ReadWaveInfo(Write(dir, "x.wav", c.file), info, &error)) << c.name << ": " << error;
        EXPECT_EQ(info.channels, c.channels) << c.name;
        EXPECT_EQ(info.dataBytes, c.dataBytes) << c.name;
    }
}

TEST(Sound, DamagedFilesAreRefusedWithTheReason)
{
    norv::test::TempDir dir;
    Bytes badAlign = Format(1, 2, 8000, 16);
    // Byte 12 is the low byte of the block size. Two channels of 16 bits need 4, so 3 contradicts
    // the other fields.
    badAlign[12] = 3;
    std::vector<std::pair<const char*, Bytes>> tooMany;
    tooMany.push_back({"fmt ", Format(1, 1, 8000, 8)});
    // With the format chunk in front, these use up the reader's limit on chunks before it gets to
    // the data. That is why the expected reason is a missing data chunk although the file has one.
    for (int i = 0; i < win::kMaxWaveChunks; ++i)
        tooMany.push_back({"junk", Bytes()});
    tooMany.push_back({"data", Bytes(2, 0)});
    Bytes truncated = Golden();
    // The file now ends right after the "data" id, before that chunk's size and samples, while its
    // RIFF size still says 44.
    truncated.resize(40);
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    // The reason is a piece of the expected error text, so each case must fail for its own flaw
    // and not merely fail.
    const Case cases[] = {
        {"short", Bytes{'R', 'I', 'F', 'F'}, "too short"},
        {"not riff", Bytes(20, 'A'), "not a RIFF WAVE"},
        {"riff size past the end", Riff({{"fmt ", Format(1, 1, 8000, 8)}, {"data", Bytes(2, 0)}}, 4000), "RIFF size"},
        {"chunk past the end", truncated, "runs past"},
        {"format too short", Riff({{"fmt ", Bytes(14, 0)}, {"data", Bytes(2, 0)}}), "format chunk of 14"},
        {"compressed", Riff({{"fmt ", Format(2, 1, 8000, 16)}, {"data", Bytes(2, 0)}}), "not PCM"},
        {"odd bits", Riff({{"fmt ", Format(1, 1, 8000, 12)}, {"data", Bytes(2, 0)}}), "bits"},
        {"no channels", Riff({{"fmt ", Format(1, 0, 8000, 16)}, {"data", Bytes(2, 0)}}), "channels"},
        {"bad rate", Riff({{"fmt ", Format(1, 1, 10, 16)}, {"data", Bytes(2, 0)}}), "sample rate"},
        {"bad align", Riff({{"fmt ", badAlign}, {"data", Bytes(2, 0)}}), "block size"},
        {"data first", Riff({{"data", Bytes(2, 0)}, {"fmt ", Format(1, 1, 8000, 8)}}), "data before"},
        {"no data", Riff({{"fmt ", Format(1, 1, 8000, 8)}}), "no data chunk"},
        {"too many chunks", Riff(tooMany), "no data chunk"},
    };
    for (const Case& c : cases) {
        const std::string path = Write(dir, "bad.wav", c.file);
        win::WaveInfo info;
        std::string error;
        EXPECT_FALSE(win::ReadWaveInfo(path, info, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // Made anew for each case, so the count of one line below belongs to this file alone.
        Lines log;
        // Clears the code the previous case left behind, which would otherwise satisfy the check
        // even if this call set none.
        SetLastError(0);
        EXPECT_FALSE(PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC)) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_NE(log.lines[0].find("refused"), std::string::npos) << log.lines[0];
    }
}

TEST(Sound, MissingFileStopRequestAndBeep)
{
    Lines log;
    SetLastError(0);
    EXPECT_FALSE(PlaySoundA("/nonexistent/EndCalib.wav", nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A null name is the request to stop playing; it succeeds and adds no line to the log.
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    EXPECT_TRUE(Beep(440, 200));
    // 20 Hz is below the 37 Hz at which the Windows Beep range starts. The refusal shows in the
    // error code only, so the log holds two lines: the missing file and the 440 Hz beep.
    EXPECT_FALSE(Beep(20, 200));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("\"EndCalib.wav\" not found"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("Beep 440 Hz, 200 ms"), std::string::npos) << log.lines[1];
}

// A sound file and generated beeps are played to their end on the output; where the device
// cannot be opened, one line says so, the calls still succeed and nothing more is said.
TEST(Sound, SoundsPlayToTheirEndAndAMissingDeviceIsNamedOnce)
{
    ASSERT_TRUE(kNullSoundDevice);
    norv::test::TempDir dir;
    // The notes last 60, 10 and 60 ms, which is the 0.13 s expected in the log line.
    const std::string path = Write(dir, "EndCalib.wav", promptsounds::WaveFile({{523, 60}, {0, 10}, {784, 60}}));
    // Read before anything is played here, so the wait below counts from this value and not from
    // zero.
    const int before = win::SoundsFinished();
    {
        Lines log;
        EXPECT_TRUE(PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
        // Three repeats are one sound: they give one log line and count once as finished, so the
        // wait is for two sounds in all.
        EXPECT_TRUE(win::PlayBeeps(880, 40, 3, 20));
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_NE(log.lines[0].find("\"EndCalib.wav\" (1 ch, 44100 Hz, 16 bit, 0.13 s): playing"), std::string::npos)
            << log.lines[0];
        EXPECT_NE(log.lines[1].find("Beep 880 Hz, 40 ms, 3 time(s): playing"), std::string::npos) << log.lines[1];
    }
    // Playing goes on after the calls return, so the end is waited for; the log's scope is already
    // closed by then.
    EXPECT_TRUE(WaitFor([&] { return win::SoundsFinished() >= before + 2; })) << win::SoundsFinished() - before;

    // The device is changed while the process runs, so the sound layer has to look at the variable
    // again and not keep its first answer.
    setenv("NORV_SOUND_DEVICE", "norv-no-such-device", 1);
    {
        Lines log;
        EXPECT_TRUE(PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
        EXPECT_TRUE(Beep(440, 20));
        PlayCalibrationBeep(220, 20, 2, 10);
        // Three sounds through two different ways in, and still a single line about the device.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("No sound device (\"norv-no-such-device\""), std::string::npos) << log.lines[0];
    }
    // Back on a device that opens, a beep is reported as playing again: the earlier failure must
    // not silence the layer for good. It also leaves the variable right for tests that run later
    // in this process.
    setenv("NORV_SOUND_DEVICE", "null", 1);
    Lines log;
    EXPECT_TRUE(Beep(440, 20));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("playing"), std::string::npos) << log.lines[0];
}

// The prompts' own sounds: the five files the calibration engine plays, each a valid mono
// 16-bit file as long as its notes, and audible (not silence).
TEST(Sound, PromptSoundsAreWrittenAsTheFilesTheEngineLooksFor)
{
    norv::test::TempDir dir;
    std::string error;
    ASSERT_TRUE(promptsounds::WriteAll((dir.path() / "Sounds").string(), &error)) << error;
    std::vector<std::string> names;
    for (const auto& p : promptsounds::Prompts()) {
        names.push_back(p.file);
        const std::string path = (dir.path() / "Sounds" / p.file).string();
        win::WaveInfo info;
        ASSERT_TRUE(win::ReadWaveInfo(path, info, &error)) << p.file << ": " << error;
        EXPECT_EQ(info.formatTag, 1);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.sampleRate, 44100u);
        EXPECT_EQ(info.bitsPerSample, 16);
        // The expected length is the sum of the prompt's notes. One sample at 44100 Hz is about
        // 0.02 ms, so the 1 ms tolerance leaves room for rounding each note to whole samples.
        int ms = 0;
        for (const auto& n : p.notes)
            ms += n.ms;
        EXPECT_NEAR(info.Seconds(), ms / 1000.0, 0.001) << p.file;
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int peak = 0;
        // Samples start after the 44-byte header, low byte first. Going through a 16-bit type
        // restores the sign, so bytes 00 80 give -32768, and the magnitude is taken as an int,
        // where 32768 fits. The loop's condition keeps the second byte of the pair inside the
        // file.
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(
                                      static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8))));
        // About a quarter of the 16-bit full scale.
        EXPECT_GT(peak, 8000) << p.file;
    }
    // The order is compared too. CalibFail.wav and CalibFailed.wav are two different prompts, not
    // a spelling slip.
    EXPECT_EQ(names, (std::vector<std::string>{"GoodCalibFrame.wav", "BadCalibFrame.wav", "EndCalib.wav", "CalibFail.wav",
                                               "CalibFailed.wav"}));
}

