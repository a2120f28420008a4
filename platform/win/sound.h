// Sounds: PlaySoundA for WAV files and Beep, played through ALSA on the machine's sound device
// (NORV_SOUND_DEVICE names another ALSA device, "null" one that plays into nothing). A WAV file
// is checked (a bounded walk over its RIFF chunks), read as mono 16-bit at the output rate and
// queued for the player thread; each sound started is named in one line of the diagnostics sink
// (diag.h). A file that is not a WAV file we understand is refused with a line saying why. Where
// no device can be opened one line says so and the sounds are dropped. Neither call blocks for
// the length of the sound; both may be called from any thread.
#pragma once

#include "platform/win/files.h"
#include "platform/win/windef.h"

#include <cstdint>
#include <string>

constexpr DWORD SND_SYNC = 0x0000u;
constexpr DWORD SND_ASYNC = 0x0001u;
constexpr DWORD SND_NODEFAULT = 0x0002u;
constexpr DWORD SND_LOOP = 0x0008u;
constexpr DWORD SND_NOSTOP = 0x0010u;
constexpr DWORD SND_FILENAME = 0x00020000u;

// Plays the WAV file pszSound (a path; '\' or '/' separators). Null stops any sound: TRUE.
// FALSE when the file is missing, unreadable or not a PCM or floating-point WAV file (then
// GetLastError() is ERROR_FILE_NOT_FOUND or ERROR_INVALID_DATA). hmod is not used: sounds come
// from files only.
BOOL PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);

// A tone of dwFreq Hz (37 to 32767) for dwDuration ms, queued after the sounds playing; returns
// at once. FALSE (and ERROR_INVALID_PARAMETER) for a frequency outside that range.
BOOL Beep(DWORD dwFreq, DWORD dwDuration);

namespace win {

// Beep's tone `repeats` times (1 to 20) with pauseMs of silence between, as one sound.
BOOL PlayBeeps(DWORD dwFreq, DWORD dwDuration, int repeats, DWORD pauseMs);
// How many sounds the player has played to their end since the program started.
int SoundsFinished();

struct WaveInfo {
    std::uint16_t formatTag = 0;  // 1 PCM, 3 IEEE float, 0xFFFE extensible
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0;
    std::uint32_t dataBytes = 0;
    double Seconds() const;
};

// Reads the format and data chunks of a WAV file. Every size is checked against the file's
// length before it is followed, at most kMaxWaveChunks chunks are walked, and the sample data
// are not read. False with the reason in *error.
constexpr int kMaxWaveChunks = 64;
bool ReadWaveInfo(const std::string& path, WaveInfo& info, std::string* error);

} // namespace win
