#include "tools/make-prompt-sounds/promptsounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace promptsounds {

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

void Put32(std::vector<unsigned char>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Put16(std::vector<unsigned char>& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void PutId(std::vector<unsigned char>& b, const char* id)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(id[i]));
}

} // namespace

const std::vector<PromptSound>& Prompts()
{
    static const std::vector<PromptSound> prompts = {
        {"GoodCalibFrame.wav", {{880, 90}, {0, 30}, {1175, 140}}},
        {"BadCalibFrame.wav", {{220, 150}, {0, 70}, {220, 150}}},
        {"EndCalib.wav", {{523, 120}, {659, 120}, {784, 120}, {1047, 280}}},
        {"CalibFail.wav", {{440, 200}, {0, 40}, {330, 200}, {0, 40}, {220, 360}}},
        {"CalibFailed.wav", {{392, 260}, {0, 60}, {262, 480}}},
    };
    return prompts;
}

std::vector<unsigned char> WaveFile(const std::vector<Note>& notes)
{
    std::vector<std::int16_t> samples;
    for (const Note& note : notes) {
        const auto n = static_cast<std::size_t>(static_cast<long>(kRate) * std::max(note.ms, 0) / 1000);
        const std::size_t fade = std::min<std::size_t>(kRate / 200, n / 2);
        for (std::size_t k = 0; k < n; ++k) {
            double v = 0;
            if (note.hz > 0) {
                const double t = static_cast<double>(k) / kRate;
                v = std::sin(2 * kPi * note.hz * t);
                if (note.hz < 300)  // a low note: its odd harmonics carry it on small speakers
                    v += std::sin(2 * kPi * 3 * note.hz * t) / 3 + std::sin(2 * kPi * 5 * note.hz * t) / 5;
                double gain = 0.4;
                if (k < fade)
                    gain *= static_cast<double>(k) / static_cast<double>(fade);
                else if (n - k <= fade)
                    gain *= static_cast<double>(n - k) / static_cast<double>(fade);
                v = std::clamp(v * gain, -1.0, 1.0);
            }
            samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
        }
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> b;
    PutId(b, "RIFF");
    Put32(b, 36 + dataBytes);
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, kRate);
    Put32(b, kRate * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutId(b, "data");
    Put32(b, dataBytes);
    for (std::int16_t s : samples)
        Put16(b, static_cast<std::uint16_t>(s));
    return b;
}

bool WriteAll(const std::string& folder, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const PromptSound& p : Prompts()) {
        const std::filesystem::path path = std::filesystem::path(folder) / p.file;
        const std::vector<unsigned char> bytes = WaveFile(p.notes);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            if (error)
                *error = path.string() + " cannot be written";
            return false;
        }
    }
    return true;
}

} // namespace promptsounds
