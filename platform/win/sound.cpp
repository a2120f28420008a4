#include "platform/win/sound.h"

#include "platform/win/diag.h"
#include "platform/win/files.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace win {

namespace {

std::uint32_t U32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t U16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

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
    return static_cast<double>(dataBytes / blockAlign) / sampleRate;
}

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
    const std::uint64_t end = static_cast<std::uint64_t>(U32(head + 4)) + 8;
    if (end > size)
        return Fail(error, "RIFF size " + std::to_string(end - 8) + " runs past the end of the file");

    std::uint64_t pos = sizeof head;
    bool haveFormat = false;
    for (int n = 0; n < kMaxWaveChunks; ++n) {
        if (pos + 8 > end)
            break;
        unsigned char chunk[8];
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
        pos += 8 + bytes + (bytes & 1); // chunks are padded to an even size
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

} // namespace win

BOOL PlaySoundA(LPCSTR pszSound, HMODULE /*hmod*/, DWORD /*fdwSound*/)
{
    if (pszSound == nullptr)
        return TRUE; // nothing plays, so there is nothing to stop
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
    if (!win::ReadWaveInfo(path, info, &why)) {
        win::ReportDiagnostic("Sound \"" + name + "\" refused: " + why);
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    win::ReportDiagnostic("Sound \"" + name + "\" (" + std::to_string(info.channels) + " ch, " +
                          std::to_string(info.sampleRate) + " Hz, " + std::to_string(info.bitsPerSample) +
                          " bit, " + win::Number(info.Seconds()) + " s): no sound device, not played");
    return TRUE;
}

BOOL Beep(DWORD dwFreq, DWORD dwDuration)
{
    if (dwFreq < 37 || dwFreq > 32767) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    win::ReportDiagnostic("Beep " + std::to_string(dwFreq) + " Hz, " + std::to_string(dwDuration) +
                          " ms: no sound device, not played");
    return TRUE;
}
