// The input-event data file of a recorded session (".ktdi", written by the recorder while the
// trigger box's input lines are recorded) read back for playback and analysis.
//
// Layout, little-endian: two bytes and a u16 (not used here), u32 number of frames, u32 number
// of input events N; N definitions of 68 bytes (int32 not used, int32 event number, char[52]
// zero-terminated name, int32 input line, red, green, blue and a flag byte); then one record per
// frame of 12 + N bytes (u32 frame number, f64 time, one state byte per event in definition
// order).
//
// The counts of the header are never trusted beyond the file: N must fit the file with its
// definitions, and the frame count is cut to the records the file really holds, so a damaged
// header neither allocates more than the file's size nor reads past its end.
//
// The process keeps at most one such file open (the session being played); it is read by the
// photometry graphs while they reload a played session's series. The functions below take an
// internal lock, so the file may be read from any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class QVX_ExperimentList;

struct QVX_InputEventDefinition {
    std::int32_t number = 0;
    std::string name;
    std::int32_t inputLine = -1;
    std::uint8_t red = 0, green = 0, blue = 0;
    std::uint8_t flag = 0;
};

class QVX_InputEventDataFile {
public:
    static constexpr std::size_t kHeaderBytes = 12;
    static constexpr std::size_t kDefinitionBytes = 68;
    static constexpr std::size_t kNameBytes = 52;
    static constexpr std::size_t kFrameFixedBytes = 12;

    QVX_InputEventDataFile() = default;
    ~QVX_InputEventDataFile() { Close(); }
    QVX_InputEventDataFile(const QVX_InputEventDataFile&) = delete;
    QVX_InputEventDataFile& operator=(const QVX_InputEventDataFile&) = delete;

    // Opens the file (closing one that is open) and reads its header and definitions. False,
    // with the file closed and a reason in *error, when it cannot be opened or its header does
    // not fit the file.
    bool Open(const std::string& path, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // The frames the file holds: the header's count, cut to the complete records present.
    std::uint32_t GetFrameCount() const { return m_frames; }
    std::uint32_t GetHeaderFrameCount() const { return m_headerFrames; }
    std::uint32_t GetEventCount() const { return static_cast<std::uint32_t>(m_definitions.size()); }
    const std::vector<QVX_InputEventDefinition>& GetDefinitions() const { return m_definitions; }
    std::int64_t GetFirstFrameOffset() const { return m_firstFrame; }

    // The states of frame f, one byte per event; false when f is not below the frame count,
    // there are no events or the record cannot be read.
    bool ReadFrame(std::uint32_t f, std::vector<std::uint8_t>& states, double* time = nullptr);

private:
    std::FILE* m_file = nullptr;
    std::uint32_t m_frames = 0;
    std::uint32_t m_headerFrames = 0;
    std::int64_t m_firstFrame = 0;
    std::vector<QVX_InputEventDefinition> m_definitions;
};

// ---- the session's file, process-wide ---------------------------------------------------------------

// The path of session n's input-event data file in the current experiment (empty when there is
// no such session or it has no file name).
std::string SessionInputEventPath(const QVX_ExperimentList& list, int n);
// Every input event deleted; then, with a current experiment and a file name, the file opened and
// one input event made per definition: number, label "IE%d" (number + 1), name, input line (the
// stored one when the trigger box is open, -1 otherwise), colour and flag. True when the file
// opened.
bool LoadSessionInputEvents(const QVX_ExperimentList& list, int n, bool triggerBoxOpen);
// The same file opened without touching the input events (playback as recorded).
bool OpenSessionInputEventData(const QVX_ExperimentList& list, int n);
// The states of frame f stored into the input events' stored states, in the order of the global
// input-event list (at most as many as the file has). Nothing when no file is open, f is not
// below its frame count or it has no events.
void ReadInputEventFrame(std::uint32_t f);
void CloseInputEventDataFile();
bool IsInputEventDataFileOpen();
std::uint32_t GetInputEventDataFrameCount();
