// CAviReader: opens a video file for playback through a source processor.
//
// Two readers of the same file work together: the RIFF/AVI parser (aviparse.h), which finds the
// private "NVST" and "NVDN" chunks and the OpenDML indexes that CAviWriter writes, and
// libavformat/libavcodec, which set up the decoder and read other files. A file the application
// recorded itself (an own recording: an ".AVI" name, both private chunks, and a super index or
// an interrupted recording's frame data, below) is read frame by frame at any position, with
// each frame's per-frame data chunk ("01qk"); its pictures are decoded from the nearest key
// frame before the requested frame, found through the standard indexes (also in an earlier RIFF
// part). Any other video file that libavformat opens is read sequentially.
//
// Interrupted recordings: a recording whose writer never reached Close (the process ended
// during the recording) has its private chunks but no OpenDML header, and its indexes are
// missing or cover only its first parts. Such a file is still an own recording: its frame data
// is walked (ScanAviFrames), every frame whose video and per-frame data chunks are whole is
// taken, the key frames are found from the pictures' coding type, and one log line says that
// the file was recovered and how many frames it holds. A closed recording whose super index or
// standard indexes do not fit the file (its last bytes were lost: a full disk, a cut copy) is
// read the same way; the log line then says that its index does not fit and why.
//
// Pictures are delivered as packed 24-bit colour, blue first (BGR, the processor's
// three-channel frame layout), top row first, width * height * 3 bytes.
//
// Damaged files: every size and count read from the file is checked against its chunk and the
// file before use. A file that is not RIFF AVI, or an own recording whose header, private chunks
// or indexes do not fit, gives the parse status -1 and IsOpenedOk false; the reason is logged.
// A frame that cannot be read or decoded returns an error, never a crash; a decode that yields
// no picture ends after a bounded number of packets.
//
// Threads: a reader is used by one thread at a time (the source's file thread, or the extract
// and reconstruction workers, each with its own reader).
#pragma once

#include "vantor3/recording/aviparse.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CAviReader {
public:
    // Results of the frame reads.
    static constexpr int kReadOk = 0;
    static constexpr int kReadNoFrame = 1;     // frame number out of range, or no such data
    static constexpr int kReadNoScaler = -1;   // the picture converter cannot be created
    static constexpr int kReadDamaged = -2;    // the frame's chunks or pictures cannot be read

    CAviReader();
    ~CAviReader();
    CAviReader(const CAviReader&) = delete;
    CAviReader& operator=(const CAviReader&) = delete;

    // Opens, parses the header (loading standard index 0 when there is a super index) and sets up
    // the decoder. callerValue is kept and not used.
    void Open(const std::string& path, void* callerValue = nullptr);

    // Own recording: all three status values 0; other files: file and decoder status 0.
    bool IsOpenedOk() const;
    // The status values in the order file, parse, decoder (0, or -1 on failure).
    void GetOpenStatus(int32_t status[3]) const;
    bool IsOwnRecording() const;
    // An own recording read from its frame data: never closed, or cut short (see above).
    bool IsRecoveredRecording() const { return m_recovered; }
    static bool IsAviFileName(const std::string& path);

    int32_t GetFrameCount() const { return m_totalFrames; }
    double GetFrameRate() const { return m_frameRate; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The four reserved words of the main header (the file format version; 4, 0, 0, 0 here).
    void GetAvihReserved(uint32_t words[4]) const;

    // "NVST" bytes (null when absent) and size (-1 when absent); likewise "NVDN".
    const uint8_t* GetSettingsData() const;
    int32_t GetSettingsSize() const;
    const uint8_t* GetDescriptionData() const;
    int32_t GetDescriptionSize() const;

    // Own recordings: the picture (bgr: width * height * 3 bytes) and the per-frame data of frame
    // i (data: up to dataCapacity bytes; data may be null to skip it). dataSize receives the
    // size of the frame's data (0 when none was delivered). A frame whose data chunk is larger
    // than dataCapacity delivers no data and returns kReadDamaged.
    int ReadFrame(uint8_t* bgr, uint8_t* data, int32_t dataCapacity, int32_t* dataSize, int32_t frame);
    // The next picture: own recordings the frame after the last one read, other files the next
    // picture of the video stream. kReadNoFrame at the end.
    int ReadNextFrame(uint8_t* bgr);
    // Own recordings: only the per-frame data of frame i (no decoding).
    int ReadFrameData(uint8_t* data, int32_t dataCapacity, int32_t* dataSize, int32_t frame);
    // Own recordings: the per-frame data of the frame after the last one read. Other files
    // carry no per-frame data: kReadNoFrame.
    int ReadNextFrameData(uint8_t* data, int32_t dataCapacity, int32_t* dataSize);

    // The problem found when opening, or by the last failed read (empty when none).
    const std::string& GetLastProblem() const { return m_problem; }

private:
    struct Decoder;
    struct FrameRef {
        int64_t number = 0;
        uint64_t dataOffset = 0;
        uint32_t size = 0;
        bool key = false;
    };

    void Close();
    int SetUpDecoder();
    bool LocateFrame(int64_t i, FrameRef& ref);
    int ReadOwnPicture(uint8_t* bgr, int64_t i);
    int ReadOwnFrameData(uint8_t* data, int32_t dataCapacity, int32_t* dataSize, const FrameRef& ref);
    int ConvertPicture(uint8_t* bgr);
    bool ReadPacketBytes(const FrameRef& ref, std::vector<uint8_t>& bytes);
    void Problem(const std::string& text);

    std::string m_path;
    void* m_callerValue = nullptr;
    bool m_aviName = false;
    std::FILE* m_file = nullptr;
    AviFileSource m_source;
    AviHeaderInfo m_header;
    AviStandardIndex m_index;
    int32_t m_fileStatus = -1;
    int32_t m_parseStatus = -1;
    int32_t m_decoderStatus = -1;
    int32_t m_totalFrames = 0;
    double m_frameRate = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int64_t m_nextFrame = 0;  // own recordings: the frame after the last one read
    std::string m_problem;
    // Interrupted recordings: the frames found in the frame data.
    bool m_recovered = false;
    std::vector<AviScannedFrame> m_scanned;
    std::unique_ptr<Decoder> m_decoder;
};
