// The calibration prompts' sounds, made here rather than taken from anywhere: short tone
// sequences written as 44.1 kHz mono 16-bit PCM WAV files into the program's Sounds folder,
// where the calibration engine looks for them (a missing file is replaced by beeps).
#pragma once

#include <string>
#include <vector>

namespace promptsounds {

// One tone of the sequence: hz 0 is silence.
struct Note {
    int hz;
    int ms;
};

struct PromptSound {
    const char* file;
    std::vector<Note> notes;
};

// The five prompts: a good frame, a bad frame, the end of a stage, and the two failures.
const std::vector<PromptSound>& Prompts();

// The file's bytes: the RIFF header, the format chunk and the samples of the notes (each with
// its ends faded, odd harmonics added for a low note so that small speakers give it).
std::vector<unsigned char> WaveFile(const std::vector<Note>& notes);

// Writes every prompt into `folder` (made when missing); false with the reason in *error.
bool WriteAll(const std::string& folder, std::string* error);

} // namespace promptsounds
