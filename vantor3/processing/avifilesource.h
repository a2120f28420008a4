// QVX_AviFileSource: the played video file of a file source, over CAviReader.
//
// Own recordings are read at any frame, with the frame's per-frame data ("01qk"), which is
// loaded into the processor's file header (DynHeader) when one is set. Other files are read
// in order; a step back opens the file again and reads forward to the frame. Pictures are
// handed on in the processor's working colour format: four bytes per pixel, blue, green, red
// and 0, top row first.
//
// Threads: used under the processor lock by the view's file-playback thread, or by the UI
// thread inside a processor operation; one at a time.
#pragma once

#include "vantor3/processing/sourcehooks.h"
#include "vantor3/recording/avireader.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class DynHeader;

// One frame of the tracks an own recording carries in its per-frame data: the frame's number
// and time, and the recorded position of each tracked object (x, y in frame pixels; -1, -1 for
// an object that was not found).
struct QVX_RecordedTrackSample {
    int frameNumber = 0;
    double time = 0.0;
    std::vector<std::pair<float, float>> positions;
};

// Reads the tracks of an own recording, frame by frame from the first, without decoding the
// pictures: every frame's number, time and its first `objects` positions (objects the
// recording lacks are (-1, -1)). False, with the reason in `problem`, when the file is not an
// own recording with a readable per-frame description or a frame's data cannot be read; the
// frames read before that stay in `frames`.
bool ReadRecordedTrack(const std::string& path, int objects, std::vector<QVX_RecordedTrackSample>& frames,
                       std::string* problem = nullptr);

class QVX_AviFileSource : public IVideoFileSource {
public:
    QVX_AviFileSource() = default;
    QVX_AviFileSource(const QVX_AviFileSource&) = delete;
    QVX_AviFileSource& operator=(const QVX_AviFileSource&) = delete;

    // Opens the file; false (the reason in GetProblem) when CAviReader does not open it.
    bool Open(const std::string& path);
    CAviReader& Reader() { return *m_reader; }
    const CAviReader& Reader() const { return *m_reader; }
    const std::string& GetProblem() const { return m_problem; }

    // The header the per-frame data of each frame read is loaded into; null for none.
    void SetFrameHeader(DynHeader* header) { m_header = header; }
    // The per-frame data of the last frame read (empty for other files); valid until the next read.
    std::span<const std::uint8_t> GetFrameData() const { return {m_data.data(), m_dataSize}; }

    int GetFrameCount() const override;
    bool ReadFrame(int index, QVX_FrameData& frame) override;
    bool GetStoredPositions(std::vector<std::pair<float, float>>& positions) const override;
    // The recorded time of every frame (seconds from the recording's start), read from the
    // per-frame data of an own recording without decoding the pictures; empty for other files
    // and when a frame's data or time cannot be read.
    std::vector<double> ReadFrameTimes();

private:
    bool ReadSequential(int index);

    std::string m_path;
    std::unique_ptr<CAviReader> m_reader;
    std::string m_problem;
    DynHeader* m_header = nullptr;
    int m_nextSequential = 0;  // other files: the frame the next sequential read gives
    std::vector<std::uint8_t> m_bgr;
    std::vector<std::uint8_t> m_bgra;
    std::vector<std::uint8_t> m_data;  // allocated at the first frame, kept
    size_t m_dataSize = 0;
};
