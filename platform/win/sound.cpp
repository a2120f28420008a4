/*
 * Plays WAV files and beeps through one ALSA device without holding up the caller for the length
 * of the sound. PlaySoundA lets ReadWaveInfo check the headers and ReadWaveSamples convert the
 * data, while PlayBeeps builds its clip with AppendTone; both hand the clip to SoundOutput. Play
 * opens the device when needed and queues the clip, and the player thread in Run takes clips out
 * and writes them. Queue, device handle and flags are shared under mutex_, which the player gives
 * up while it writes; stopCurrent_ is atomic so that a stop reaches it there.
 */
#include "platform/win/sound.h"

#include "platform/win/diag.h"
#include "platform/win/files.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace win {

namespace {

// Builds the little-endian value byte by byte, so neither the alignment of p nor the machine's
// byte order matters: 10 00 00 00 (hex) gives 16. The bytes are widened first because a plain int
// would run into its sign bit at << 24.
std::uint32_t U32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t U16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The result is false in every case, so a reader can give its reason and leave in one statement.
// error may be null.
bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

std::string Number(double v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

} // namespace

double WaveInfo::Seconds() const
{
    if (blockAlign == 0 || sampleRate == 0)
        return 0.0;
    // The integer division counts whole frames and drops a partial one: 176403 bytes in blocks of
    // 4 are 44100 frames, 1.0 s at 44100 Hz.
    return static_cast<double>(dataBytes / blockAlign) / sampleRate;
}

// Walks the chunks up to the first data chunk, before which a format chunk must have come. On
// failure info may already hold some format fields, so its contents count only after true.
bool ReadWaveInfo(const std::string& path, WaveInfo& info, std::string* error)
{
    info = WaveInfo();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return Fail(error, "cannot be read");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(error, "cannot be read");
    unsigned char head[12];
    if (size < sizeof head || !in.read(reinterpret_cast<char*>(head), sizeof head))
        return Fail(error, "too short for a RIFF header");
    if (std::string_view(reinterpret_cast<const char*>(head), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<const char*>(head + 8), 4) != "WAVE")
        return Fail(error, "not a RIFF WAVE file");
    // The size field leaves out the first 8 bytes of the file: 36 means that the RIFF data end at
    // byte 44. In 32 bits a size near 4 GB would wrap to a small end and pass the check below.
    // Bytes after end are ignored.
    const std::uint64_t end = static_cast<std::uint64_t>(U32(head + 4)) + 8;
    if (end > size)
        return Fail(error, "RIFF size " + std::to_string(end - 8) + " runs past the end of the file");

    std::uint64_t pos = sizeof head;
    bool haveFormat = false;
    for (int n = 0; n < kMaxWaveChunks; ++n) {
        if (pos + 8 > end)
            break;
        unsigned char chunk[8];
        // An absolute seek for each chunk, since the reads below stop after 16 bytes of a format
        // chunk and skip the contents of unknown ones.
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk))
            return Fail(error, "cannot be read");
        const std::string_view id(reinterpret_cast<const char*>(chunk), 4);
        const std::uint64_t bytes = U32(chunk + 4);
        if (pos + 8 + bytes > end)
            return Fail(error, "chunk \"" + std::string(id) + "\" runs past the end of the file");
        if (id == "fmt ") {
            if (bytes < 16)
                return Fail(error, "format chunk of " + std::to_string(bytes) + " bytes");
            unsigned char f[16];
            if (!in.read(reinterpret_cast<char*>(f), sizeof f))
                return Fail(error, "cannot be read");
            info.formatTag = U16(f);
            info.channels = U16(f + 2);
            info.sampleRate = U32(f + 4);
            const std::uint32_t byteRate = U32(f + 8);
            info.blockAlign = U16(f + 12);
            info.bitsPerSample = U16(f + 14);
            const bool pcm = info.formatTag == 1 || info.formatTag == 0xFFFE;
            const bool flt = info.formatTag == 3;
            if (!pcm && !flt)
                return Fail(error, "format " + std::to_string(info.formatTag) + " is not PCM or float");
            const int b = info.bitsPerSample;
            if ((pcm && b != 8 && b != 16 && b != 24 && b != 32) || (flt && b != 32 && b != 64))
                return Fail(error, std::to_string(b) + " bits per sample");
            if (info.channels < 1 || info.channels > 8)
                return Fail(error, std::to_string(info.channels) + " channels");
            if (info.sampleRate < 1000 || info.sampleRate > 384000)
                return Fail(error, "sample rate " + std::to_string(info.sampleRate));
            // The derived fields have to agree with the rest: 2 channels of 16 bits need blocks of
            // 4 bytes and, at 44100 Hz, 176400 bytes a second. ReadWaveSamples finds each sample
            // by blockAlign and channel, and would read outside the frame if they disagreed.
            if (info.blockAlign != info.channels * b / 8 ||
                byteRate != static_cast<std::uint64_t>(info.sampleRate) * info.blockAlign)
                return Fail(error, "block size and byte rate do not match the format");
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return Fail(error, "data before the format chunk");
            info.dataBytes = static_cast<std::uint32_t>(bytes);
            return true;
        }
        // A 5-byte chunk at position 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        pos += 8 + bytes + (bytes & 1); // chunks are padded to an even size
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

} // namespace win

namespace win {

namespace {

constexpr unsigned kOutputRate = 44100;
// The longest sound file that is played: a prompt lasts a second or two.
constexpr double kMaxSoundSeconds = 30.0;
constexpr double kPi = 3.14159265358979323846;

// The samples of a WAV file as mono 16-bit at the output rate (channels averaged, the rate
// converted by linear interpolation). False with the reason in *error.
bool ReadWaveSamples(const std::string& path, const WaveInfo& info, std::vector<std::int16_t>& out, std::string* error)
{
    // info must come from a successful ReadWaveInfo on the same path; format, channels and block
    // size are used here without another check.
    out.clear();
    if (info.Seconds() > kMaxSoundSeconds)
        return Fail(error, "longer than " + std::to_string(static_cast<int>(kMaxSoundSeconds)) + " s");
    // The data chunk is the last one ReadWaveInfo walked to: find it again.
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return Fail(error, "cannot be read");
    std::vector<unsigned char> data;
    for (int n = 0; n < kMaxWaveChunks; ++n) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk))
            return Fail(error, "cannot be read");
        const std::uint32_t bytes = U32(chunk + 4);
        if (std::string_view(reinterpret_cast<const char*>(chunk), 4) == "data") {
            // Taking the smaller size keeps the buffer within the length tested above, even if the
            // file has changed since ReadWaveInfo.
            data.resize(std::min<std::uint32_t>(bytes, info.dataBytes));
            if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
                return Fail(error, "cannot be read");
            break;
        }
        in.seekg(static_cast<std::streamoff>(bytes + (bytes & 1)), std::ios::cur);
    }
    const int bytesPerSample = info.bitsPerSample / 8;
    const std::size_t frames = info.blockAlign ? data.size() / info.blockAlign : 0;
    auto sample = [&](std::size_t frame, int channel) -> double {
        const unsigned char* p = data.data() + frame * info.blockAlign + static_cast<std::size_t>(channel) * bytesPerSample;
        if (info.formatTag == 3)
            return bytesPerSample == 4 ? static_cast<double>(std::bit_cast<float>(U32(p)))
                                       : std::bit_cast<double>(static_cast<std::uint64_t>(U32(p)) |
                                                               static_cast<std::uint64_t>(U32(p + 4)) << 32);
        // 8-bit samples are unsigned with silence at 128, wider ones are signed. The 24-bit case
        // moves its bytes to the top of a 32-bit word so that the sign lands in bit 31: 00 00 80
        // (hex) becomes 0x80000000, which is -1.0.
        switch (bytesPerSample) {
        case 1: return (p[0] - 128) / 128.0;
        case 2: return static_cast<std::int16_t>(U16(p)) / 32768.0;
        case 3: return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                                                 static_cast<std::uint32_t>(p[2]) << 24) / 2147483648.0;
        default: return static_cast<std::int32_t>(U32(p)) / 2147483648.0;
        }
    };
    auto mono = [&](std::size_t frame) {
        double sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += sample(frame, c);
        return sum / info.channels;
    };
    // No frames is not an error: the clip stays empty. Leaving here also keeps frames - 1 below
    // from wrapping.
    if (frames == 0)
        return true;
    // The distance in the file for one output sample. A 22050 Hz file gives 0.5, so 1000 frames
    // become 2000 samples, and sample 3 lies at 1.5, halfway between frames 1 and 2.
    const double step = static_cast<double>(info.sampleRate) / kOutputRate;
    const auto count = static_cast<std::size_t>(static_cast<double>(frames) / step);
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double at = static_cast<double>(k) * step;
        // Both indexes stop at the last frame, which stands in for its missing successor at the
        // end of the file.
        const auto i0 = std::min(static_cast<std::size_t>(at), frames - 1);
        const std::size_t i1 = std::min(i0 + 1, frames - 1);
        const double f = at - static_cast<double>(i0);
        const double v = std::clamp(mono(i0) * (1 - f) + mono(i1) * f, -1.0, 1.0);
        out.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    }
    return true;
}

void SilentAlsaError(const char*, int, const char*, int, const char*, ...);

// The sound output: one ALSA playback device (NORV_SOUND_DEVICE, else "default"), opened at the
// first sound and kept, fed by one player thread from a queue of clips. A device that cannot be
// opened is named in one line, and the sounds for it are dropped without a word more.
class SoundOutput {
public:
    static SoundOutput& Get()
    {
        static SoundOutput output;
        return output;
    }

    // Queues a clip; `replace` ends the clip playing and drops those queued (a new sound file
    // takes the place of the last, as an asynchronous sound does). False with no device.
    bool Play(std::vector<std::int16_t> clip, bool replace)
    {
        std::unique_lock lock(mutex_);
        if (!OpenLocked())
            return false;
        if (replace) {
            queue_.clear();
            // Ends the clip being written. With an idle player the flag has no effect, since Run
            // clears it when it takes the next clip.
            stopCurrent_ = true;
        }
        queue_.push_back(std::move(clip));
        wake_.notify_all();
        return true;
    }

    // Does not wait: the player sees the flag before its next slice. The device stays open for
    // later sounds.
    void Stop()
    {
        std::unique_lock lock(mutex_);
        queue_.clear();
        stopCurrent_ = true;
    }

    int Finished() const { return finished_.load(); }

    ~SoundOutput()
    {
        {
            // quit_ changes under the mutex so that the player cannot miss the wake between
            // testing it and starting to wait. stopCurrent_ cuts the clip short, or the join would
            // last until its end.
            std::unique_lock lock(mutex_);
            quit_ = true;
            stopCurrent_ = true;
            wake_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
        // Closed only after the join, because the player uses the handle without holding the
        // mutex.
        if (pcm_)
            snd_pcm_close(pcm_);
    }

private:
    SoundOutput() = default;

    static std::string DeviceName()
    {
        const char* name = std::getenv("NORV_SOUND_DEVICE");
        return name && *name ? name : "default";
    }

    // Under mutex_: the device of the current name is open (reopened when the name changed).
    bool OpenLocked()
    {
        const std::string name = DeviceName();
        // A name already tried is not tried again, even if it failed: later sounds get false at
        // once, with no second report, until the variable names another device.
        if (name == deviceName_)
            return pcm_ != nullptr;
        // Another device: the player lets the old one go first.
        while (playing_) {
            // Set again on each pass, because the player clears the flag for every clip it takes
            // and may already have started the next queued one. The wait releases mutex_, which
            // the player needs to finish.
            stopCurrent_ = true;
            idle_.wait(mutex_);
        }
        if (pcm_)
            snd_pcm_close(pcm_);
        pcm_ = nullptr;
        deviceName_ = name;
        snd_lib_error_set_handler(SilentAlsaError);
        // The first sound comes from the window's thread: a device another program holds must
        // not keep it waiting. The device is opened without blocking and, once open, set to
        // block, so that the player thread waits on its writes.
        snd_pcm_t* pcm = nullptr;
        int rc = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (rc == -EBUSY || rc == -EAGAIN) {
            ReportDiagnostic("Sound device \"" + name +
                             "\" is busy (another program holds it): the program's sounds are not played");
            return false;
        }
        if (rc >= 0)
            rc = snd_pcm_nonblock(pcm, 0);
        // One channel at kOutputRate, with ALSA allowed to resample, and a latency of 100000
        // microseconds (0.1 s).
        if (rc >= 0)
            rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kOutputRate, 1, 100000);
        if (rc < 0) {
            if (pcm)
                snd_pcm_close(pcm);
            ReportDiagnostic("No sound device (\"" + name + "\": " + snd_strerror(rc) +
                             "): the program's sounds are not played");
            return false;
        }
        pcm_ = pcm;
        // Started with the first device that opens; the same thread serves later devices. It
        // cannot touch the queue until the caller releases mutex_.
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (queue_.empty()) {
                // A wake may come from the destructor or for no reason at all, so both quit_ and
                // the queue are tested again.
                wake_.wait(lock);
                continue;
            }
            std::vector<std::int16_t> clip = std::move(queue_.front());
            queue_.pop_front();
            // Cleared in the same locked step as the pop: a stop set earlier was meant for earlier
            // clips, one set from now on is meant for this clip.
            stopCurrent_ = false;
            playing_ = true;
            // The handle stays valid after the unlock, because OpenLocked closes it only while
            // playing_ is false.
            snd_pcm_t* pcm = pcm_;
            lock.unlock();
            const bool whole = Write(pcm, clip);
            lock.lock();
            playing_ = false;
            if (whole)
                ++finished_;
            idle_.notify_all();
        }
    }

    // Writes the clip in slices, so that a stop is heard within one slice; a buffer underrun is
    // recovered from. True when the whole clip went out.
    bool Write(snd_pcm_t* pcm, const std::vector<std::int16_t>& clip)
    {
        constexpr std::size_t kSlice = 2048;
        // A drop or drain leaves the device stopped, so it has to be made ready again before each
        // clip.
        snd_pcm_prepare(pcm);
        for (std::size_t at = 0; at < clip.size();) {
            if (stopCurrent_.load()) {
                snd_pcm_drop(pcm);
                return false;
            }
            // A full slice is about 46 ms (2048 / 44100). With one channel, samples and ALSA
            // frames are the same count.
            const std::size_t n = std::min(kSlice, clip.size() - at);
            snd_pcm_sframes_t done = snd_pcm_writei(pcm, clip.data() + at, n);
            // A successful recovery gives 0, so the position stays and the same slice is written
            // again. A result still negative ends the clip.
            if (done < 0)
                done = snd_pcm_recover(pcm, static_cast<int>(done), 1);
            if (done < 0) {
                ReportDiagnostic(std::string("Sound output failed: ") + snd_strerror(static_cast<int>(done)));
                snd_pcm_drop(pcm);
                return false;
            }
            at += static_cast<std::size_t>(done);
        }
        // Waits until the buffered samples have been played, so that finished_ counts a sound only
        // once it has ended.
        snd_pcm_drain(pcm);
        return true;
    }

    std::mutex mutex_;
    // wake_ tells the player of a new clip or the end of the program; idle_ tells OpenLocked that
    // the device is no longer in use. The _any type is needed to wait on the bare mutex there.
    std::condition_variable_any wake_, idle_;
    std::deque<std::vector<std::int16_t>> queue_;
    std::atomic<bool> stopCurrent_{false};
    bool playing_ = false;
    bool quit_ = false;
    std::atomic<int> finished_{0};
    std::string deviceName_ = "\n";  // no name yet: the first sound opens the device
    snd_pcm_t* pcm_ = nullptr;
    std::thread thread_;
};

// ALSA writes its own errors to stderr; the one line of ours says what matters.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// A tone of hz for ms, its ends faded over 5 ms so that it does not click.
void AppendTone(std::vector<std::int16_t>& clip, int hz, int ms)
{
    const auto n = static_cast<std::size_t>(static_cast<long>(kOutputRate) * ms / 1000);
    // Normally 220 samples. Short tones get fades of half their length; below 2 samples fade is 0,
    // neither branch in the loop applies, and nothing is divided by it.
    const std::size_t fade = std::min<std::size_t>(kOutputRate / 200, n / 2);
    for (std::size_t k = 0; k < n; ++k) {
        double gain = 0.5;
        if (k < fade)
            gain *= static_cast<double>(k) / static_cast<double>(fade);
        else if (n - k <= fade)
            gain *= static_cast<double>(n - k) / static_cast<double>(fade);
        const double v = gain * std::sin(2 * kPi * hz * static_cast<double>(k) / kOutputRate);
        clip.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    }
}

} // namespace

int SoundsFinished() { return SoundOutput::Get().Finished(); }

BOOL PlayBeeps(DWORD dwFreq, DWORD dwDuration, int repeats, DWORD pauseMs)
{
    if (dwFreq < 37 || dwFreq > 32767) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // These limits bound the clip's memory: at most 20 tones and 19 pauses of 10 s each.
    repeats = std::clamp(repeats, 1, 20);
    const DWORD ms = std::min<DWORD>(dwDuration, 10000);
    std::vector<std::int16_t> clip;
    for (int r = 0; r < repeats; ++r) {
        // Silence goes before each tone but the first. Three tones of 200 ms with pauses of 100 ms
        // make 3 * 8820 + 2 * 4410 = 35280 samples, 0.8 s.
        if (r > 0)
            clip.resize(clip.size() + static_cast<std::size_t>(kOutputRate) * std::min<DWORD>(pauseMs, 10000) / 1000, 0);
        AppendTone(clip, static_cast<int>(dwFreq), static_cast<int>(ms));
    }
    // Queued without replacing, so a beep waits its turn behind other sounds. Without a device the
    // call still returns TRUE.
    if (SoundOutput::Get().Play(std::move(clip), false))
        ReportDiagnostic("Beep " + std::to_string(dwFreq) + " Hz, " + std::to_string(dwDuration) + " ms, " +
                         std::to_string(repeats) + " time(s): playing");
    return TRUE;
}

} // namespace win

BOOL PlaySoundA(LPCSTR pszSound, HMODULE /*hmod*/, DWORD /*fdwSound*/)
{
    if (pszSound == nullptr) {
        win::SoundOutput::Get().Stop();
        return TRUE;
    }
    const std::string path = win::ToNativePath(pszSound);
    const std::string name = std::filesystem::path(path).filename().string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        win::ReportDiagnostic("Sound \"" + name + "\" not found");
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    win::WaveInfo info;
    std::string why;
    std::vector<std::int16_t> clip;
    // The order matters, as the second call relies on the fields the first has checked. Decoding
    // runs on the caller's thread; only the output is left to the player.
    if (!win::ReadWaveInfo(path, info, &why) || !win::ReadWaveSamples(path, info, clip, &why)) {
        win::ReportDiagnostic("Sound \"" + name + "\" refused: " + why);
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (win::SoundOutput::Get().Play(std::move(clip), true))
        win::ReportDiagnostic("Sound \"" + name + "\" (" + std::to_string(info.channels) + " ch, " +
                              std::to_string(info.sampleRate) + " Hz, " + std::to_string(info.bitsPerSample) +
                              " bit, " + win::Number(info.Seconds()) + " s): playing");
    return TRUE;
}

BOOL Beep(DWORD dwFreq, DWORD dwDuration)
{
    return win::PlayBeeps(dwFreq, dwDuration, 1, 0);
}
