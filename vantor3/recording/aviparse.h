// The RIFF/AVI structure parser of the video file reader: the header chunks up to the first
// "movi" list (main header, stream header, the private "NVST" and "NVDN" chunks, the OpenDML
// frame count and super index) and the per-part standard indexes "ix00".
//
// Every size and count taken from the file is checked against the chunk that holds it, the
// list around that chunk and the end of the file before it is used; a structure that does not
// fit gives a failed parse with a message naming what was wrong, never a read outside the data.
//
// The parser reads through an AviByteSource, so it works the same on a file and on bytes in
// memory. One parser object belongs to one reader and is used on one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Random-access bytes: a file or a block in memory.
class AviByteSource {
public:
    virtual ~AviByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly size bytes at offset; false when they are not all there.
    virtual bool ReadAt(uint64_t offset, void* data, size_t size) = 0;
};

class AviFileSource : public AviByteSource {
public:
    // Takes the open file (opened "rb"); does not close it.
    explicit AviFileSource(std::FILE* file = nullptr) { Reset(file); }
    void Reset(std::FILE* file);
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* data, size_t size) override;

private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
};

class AviMemorySource : public AviByteSource {
public:
    AviMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* data, size_t size) override;

private:
    const uint8_t* data_;
    size_t size_;
};

// One part of an OpenDML file as its super-index entry gives it.
struct AviPartEntry {
    uint64_t indexOffset = 0;  // offset of the part's "ix00" chunk header
    uint32_t indexSize = 0;    // whole chunk, header included
    uint32_t frames = 0;
    uint64_t startFrame = 0;   // frames of all parts before
};

// What the header parse found.
struct AviHeaderInfo {
    uint64_t riffSize = 0;
    bool hasAvih = false;
    uint8_t avih[56] = {};
    uint32_t avihReserved[4] = {};
    uint64_t moviOffset = 0;  // offset of the first "movi" code; 0 when not reached
    bool hasDmlh = false;
    uint32_t dmlhTotalFrames = 0;
    bool hasStrh = false;
    uint32_t strhHandler = 0;
    uint32_t strhSuggestedBufferSize = 0;
    bool hasSuperIndex = false;
    // A super index was found but does not fit the file (a cut file); the parse then fails.
    bool superIndexDamaged = false;
    std::vector<AviPartEntry> parts;
    bool hasSettings = false;
    std::vector<uint8_t> settings;  // "NVST": consecutive chunks joined
    bool hasDescription = false;
    std::vector<uint8_t> description;  // "NVDN": consecutive chunks joined
    bool sawPrivateList = false;  // "NRVN" list or one of its chunks was met
};

// A loaded standard index of one part.
struct AviStandardIndex {
    int number = -1;
    uint64_t baseOffset = 0;
    std::vector<uint32_t> offsets;  // from the base to the chunk data
    std::vector<uint32_t> sizes;    // bit 31 set for frames that are not key frames
};

// Chunks of codes the parser does not read, larger than this, end the parse (successfully):
// the rest of the header is then not looked at. Such a chunk must still lie inside its list
// and the file; one that runs past them fails the parse like any other chunk.
inline constexpr uint32_t kAviMaxSkippedChunk = 1000000;

// One frame found by walking the frame data of a recording that has no usable index: its video
// chunk's payload (offset and size, the size as the chunk header gives it) and whether its
// picture starts a group (an intra-coded picture the decoder can start at).
struct AviScannedFrame {
    uint64_t dataOffset = 0;
    uint32_t size = 0;
    bool key = false;
};

// What a walk of the frame data found.
struct AviFrameScan {
    std::vector<AviScannedFrame> frames;
    // Offset just past the last whole frame (its per-frame data chunk and pad byte included).
    uint64_t wholeEnd = 0;
    // Why the walk stopped before the end of the file (empty when it reached the end exactly).
    std::string stoppedBy;
};

// Walks the chunks of the first "movi" list (moviOffset: the offset of its "movi" code) and of
// every "AVIX" part after it, without trusting list or part sizes (a recording that was never
// closed leaves them 0), and collects every frame whose video chunk ("00dc") and the per-frame
// data chunk after it ("01qk") are whole in the file. Index chunks on the way are stepped over.
// The walk ends at the end of the file, at a cut chunk, or at a chunk that does not belong there.
void ScanAviFrames(AviByteSource& source, uint64_t moviOffset, AviFrameScan& scan);

// Whether an MPEG-4 part 2 packet that starts with `head` (its first bytes) holds an intra-coded
// picture: its first picture header (start code 00 00 01 B6) has the coding type "I", or a group
// or configuration header (00 00 01 B3, 00 00 01 20-2F) comes before any picture header.
bool IsMpeg4KeyPacket(const uint8_t* head, size_t size);

// Parses the header of the file in source into info. Returns 0 or -1; on -1, problem says why.
int ParseAviHeader(AviByteSource& source, AviHeaderInfo& info, std::string& problem);

// Loads the standard index of part k of info into index, checking that every entry lies
// inside the file. False (with problem) when k is not a part or the index does not fit.
bool LoadAviStandardIndex(AviByteSource& source, const AviHeaderInfo& info, int k, AviStandardIndex& index,
                          std::string& problem);
