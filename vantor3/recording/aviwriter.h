// CAviWriter: writes one recorded video file of a source.
//
// The file is a RIFF "AVI " file with the OpenDML extension: video compressed frame by frame
// as MPEG-4 part 2 ("FMP4"), every video chunk "00dc" followed by the frame's per-frame data
// chunk "01qk", a private header list "NRVN" holding the source's settings records ("NVST") and
// the description of the per-frame values ("NVDN"), a standard index "ix00" per RIFF part, a
// super index "indx" over them, the legacy "idx1" index in the first part, and "AVIX"
// continuation parts once a part grows past the part size limit (0x3F000000 bytes).
//
// Layout written by Open (sizes of fixed chunks written at once, the others back-patched):
//   RIFF <size> "AVI "
//     LIST <size> "hdrl"
//       avih 56                      main header; dwTotalFrames patched at Close
//       LIST <size> "strl"
//         strh 56                    "vids" "FMP4"; dwLength patched at Close
//         strf 40                    BITMAPINFOHEADER
//         JUNK 16372                 super-index placeholder, becomes "indx"
//       LIST <size> "NRVN"
//         NVST <n> settings bytes [pad]     (as many NVST chunks in a row as the settings need,
//         NVDN <n> description bytes [pad]   each at most kPrivateChunkLimit bytes; likewise NVDN)
//       JUNK 260 "odml" dmlh 248     becomes LIST "odml" at Close
//     LIST <size> "movi"
//       00dc <even size> ... 01qk <frame data size> [pad] ... ix00
//     idx1
//   RIFF <size> "AVIX" LIST <size> "movi" ... ix00       (further parts)
//
// Threads: the writer takes no lock. One thread at a time uses one writer: Open on the thread
// that starts the recording, WriteFrame and Close on the recorder's writer thread; the owner
// serialises them (the recorder closes under its own lock). Different writers are independent.
//
// Errors: a set-up failure writes its message to stderr and the log and Open returns 1. A
// failed write of the file is logged once per file and makes WriteFrame and Close return -1;
// it is never reported as success. Every chunk is flushed as it is written, so a crash loses at
// most the frame being written: a file that was never closed keeps its private list and its
// frame data, and CAviReader reads it as an own recording from the frame data (the OpenDML
// header, which only Close writes, tells a finished file from an interrupted one).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Encoder settings handed to CAviWriter::Open, in the order the recorder keeps them.
struct AviEncoderSettings {
    // 0: MPEG-4 part 2, FourCC "FMP4" (the only codec there is).
    int32_t codecIndex = 0;
    // Layout of the frames handed to WriteFrame:
    //   0, 1  packed 24-bit colour, blue first (BGR), w*h*3 bytes
    //   2     packed 4:2:2 UYVY (U0 Y0 V0 Y1 per two pixels), w*h*2 bytes
    //   3     packed 4:1:1 (U Y0 Y1 V Y2 Y3 per four pixels), w*h*3/2 bytes
    int32_t inputPixelFormat = 2;
    float frameRate = 30.0f;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitRate = 2000000;
    // Frames between forced key frames.
    int32_t gopSize = 12;
};

class CAviWriter {
public:
    // A RIFF part is ended before the first video chunk that finds it longer than this.
    static constexpr uint64_t kPartSizeLimit = 0x3F000000;
    // Standard-index entries are kept in clusters of this many entries.
    static constexpr size_t kIndexClusterEntries = 16384;
    // Whole 16-byte entries that fit the super-index area; parts beyond get no standard index.
    static constexpr uint32_t kSuperIndexEntries = 1021;
    // Payload sizes of the placeholders.
    static constexpr uint32_t kSuperIndexPayload = 16372;
    static constexpr uint32_t kOdmlPayload = 260;
    // Largest "NVST" or "NVDN" chunk: larger settings go into several chunks in a row, which the
    // reader joins. Other readers walk every header chunk and give up at one over 1,000,000
    // bytes; a background image in the settings takes more than that.
    static constexpr uint32_t kPrivateChunkLimit = 0x80000;

    CAviWriter();
    ~CAviWriter();
    CAviWriter(const CAviWriter&) = delete;
    CAviWriter& operator=(const CAviWriter&) = delete;

    // Creates the file, sets up the encoder and writes all header chunks. The settings and
    // description bytes are copied into "NVST" and "NVDN" unchanged; frameDataSize is the size
    // of every "01qk" chunk. Returns 0 on success, 1 on failure (nothing is left open and the
    // writer has no file state; a file that could not be created is not written, and a failed
    // encoder set-up creates no file). A writer still open is closed first.
    int Open(const std::string& path, const AviEncoderSettings& settings, int64_t settingsSize,
             const uint8_t* settingsData, int64_t descriptionSize, const uint8_t* descriptionData,
             int32_t frameDataSize);

    // Converts and encodes one frame (pixels in the input layout of Open, frameData of the
    // per-frame data size) and writes its "00dc" and "01qk" chunks. Returns 0, or -1 when the
    // file is not open or a write failed.
    int WriteFrame(const uint8_t* pixels, const uint8_t* frameData);

    // Finishes the file (indexes, sizes, frame counters), closes it and frees the encoder.
    // Returns 0, or -1 when a write of this file failed at any time. Nothing when not open.
    int Close();

    // The writer has file state: from Open until Release (also after Close).
    bool IsOpen() const { return m_hasState; }

    // Bytes from the start of the first frame data to the end of the last write; 0 without
    // file state.
    uint64_t GetDataBytesWritten() const;

    // Frees the index and the file state; closes a file still open.
    void Release();

    // Video chunks written to the current (or last) file, and its RIFF parts.
    uint32_t GetFramesWritten() const { return m_videoChunks; }
    uint32_t GetPartCount() const { return m_partCount; }

    // Test hook: the part size limit for the next files (kPartSizeLimit by default).
    void SetPartSizeLimit(uint64_t bytes) { m_partSizeLimit = bytes; }

private:
    struct IndexEntry {
        uint32_t flags;
        uint32_t offset;  // chunk header offset minus the offset of the part's "movi" code
        uint32_t length;
    };
    struct Encoder;

    int SetUpEncoder(const std::string& path, const AviEncoderSettings& settings);
    void FreeEncoder();
    void WriteHeaders(const AviEncoderSettings& settings, const uint8_t* settingsData,
                      uint32_t settingsSize, const uint8_t* descriptionData, uint32_t descriptionSize);
    int WriteChunk(const uint8_t* data, uint32_t size, uint32_t flags, int stream);
    void StartNewPart();
    void WriteStandardIndex();
    void WriteLegacyIndex();
    void UpdateFrameCounters();
    bool AppendIndexEntry(const IndexEntry& entry);
    size_t EntryCount() const { return m_entryCount; }
    const IndexEntry& Entry(size_t i) const;

    // File primitives: they keep m_offset and remember the first failure.
    void Put(const void* data, size_t size);
    uint64_t BeginChunk(uint32_t fourcc);              // returns the payload start
    uint64_t BeginList(uint32_t fourcc, uint32_t type);  // returns the payload start
    void EndChunk(uint64_t payloadStart);
    void PatchU32(uint64_t at, uint32_t value);
    void PatchBytes(uint64_t at, const uint8_t* data, size_t size);
    void Flush();
    void Fail(const char* what);

    uint64_t m_partSizeLimit = kPartSizeLimit;

    bool m_hasState = false;
    std::FILE* m_file = nullptr;
    std::string m_path;
    bool m_writeFailed = false;

    uint32_t m_partCount = 0;
    uint64_t m_offset = 0;           // current file offset
    uint64_t m_riffStart = 0;        // current RIFF part, just after its size field
    uint64_t m_moviStart = 0;        // current "movi" list, offset of the "movi" code
    uint64_t m_superIndexStart = 0;  // super-index placeholder, just after its size field
    uint64_t m_odmlStart = 0;        // OpenDML placeholder, just after its size field
    uint64_t m_avihTotalFramesAt = 0;
    uint64_t m_strhLengthAt = 0;
    uint64_t m_firstDataStart = 0;
    uint64_t m_lastWriteEnd = 0;
    uint32_t m_videoChunks = 0;
    uint32_t m_partOneFrames = 0;
    uint32_t m_frameDataSize = 0;
    bool m_indexLimitLogged = false;

    // Standard-index entries of the current part, in clusters that never move once made.
    std::vector<std::unique_ptr<IndexEntry[]>> m_clusters;
    size_t m_entryCount = 0;

    std::unique_ptr<Encoder> m_encoder;
};
