/*
 * Reads recorded AVI files through a byte source, which may be a file or a block of memory.
 * ParseAviHeader walks the chunks up to the "movi" list and gathers the header fields, the private
 * chunks and the table of parts. LoadAviStandardIndex then checks and loads the frame index of one
 * part from that table. ScanAviFrames needs no index: it finds the frames by walking the frame
 * data itself. Sizes and offsets taken from the file are compared with its length before they are
 * used, and damage is reported as text.
 */
#include "vantor3/recording/aviparse.h"

#include "vantor3/recording/avibytes.h"

#include <algorithm>
#include <cstring>

using namespace avi;

// The length is measured once here and bounds the later reads, so bytes appended afterwards stay
// out of reach until the next Reset. Without a file, or when seeking fails, the size stays 0.
void AviFileSource::Reset(std::FILE* file)
{
    file_ = file;
    size_ = 0;
    if (file_ && ::fseeko(file_, 0, SEEK_END) == 0) {
        const off_t end = ::ftello(file_);
        if (end > 0)
            size_ = uint64_t(end);
    }
}

bool AviFileSource::ReadAt(uint64_t offset, void* data, size_t size)
{
    // Testing the offset first keeps the subtraction from wrapping. With 100 bytes in the file, 20
    // bytes at offset 90 are refused because 10 remain.
    if (!file_ || offset > size_ || size > size_ - offset)
        return false;
    if (size == 0)
        return true;
    if (::fseeko(file_, off_t(offset), SEEK_SET) != 0)
        return false;
    return std::fread(data, 1, size, file_) == size;
}

bool AviMemorySource::ReadAt(uint64_t offset, void* data, size_t size)
{
    if (offset > size_ || size > size_ - offset)
        return false;
    // An empty read may come with a null pointer, as from an empty vector, so memcpy is skipped.
    if (size)
        std::memcpy(data, data_ + offset, size);
    return true;
}

namespace {

// Takes the lowest byte first, the order in the file. Bytes outside printable ASCII become '?', so
// a damaged code can still stand in a message.
std::string CodeText(uint32_t code)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char c = char(code >> (8 * i));
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

bool Fail(std::string& problem, const std::string& text)
{
    problem = text;
    return false;
}

// Reads a payload of a chunk into bytes (bounded by the caller).
bool ReadBytes(AviByteSource& source, uint64_t offset, uint32_t size, std::vector<uint8_t>& bytes)
{
    bytes.assign(size, 0);
    return source.ReadAt(offset, bytes.data(), size);
}

}  // namespace

// Returns 0 when the walk reaches the "movi" list, or an oversized unknown chunk, without damage,
// and -1 otherwise. After -1, info still holds what was read up to that point.
int ParseAviHeader(AviByteSource& source, AviHeaderInfo& info, std::string& problem)
{
    info = AviHeaderInfo{};
    problem.clear();
    const uint64_t fileSize = source.Size();

    uint8_t head[12];
    if (!source.ReadAt(0, head, 12) || GetU32(head) != kRIFF || GetU32(head + 8) != kAVI) {
        problem = "not a RIFF AVI file";
        return -1;
    }
    info.riffSize = GetU32(head + 4);
    // A recording that was never closed has a RIFF size of 0; a cut file one beyond its end.
    // The first part then ends where the file ends.
    uint64_t riffEnd = 8 + info.riffSize;
    // The size field counts from byte 8, so a 1000-byte file of a single part carries 992.
    if (info.riffSize < 4 || riffEnd > fileSize)
        riffEnd = fileSize;

    // A damaged field inside a chunk that is itself in place fails the parse, but the walk goes
    // on, so that the rest of the header (the private list above all) is still known.
    bool failed = false;
    // The first soft problem keeps its text against later soft ones, but a hard failure further on
    // overwrites it. The calls all come from the super index branch, hence the flag set here.
    auto soft = [&](const std::string& text) {
        if (!failed)
            problem = text;
        failed = true;
        info.superIndexDamaged = true;
    };
    std::vector<uint64_t> lists;  // ends of the lists the parse is inside
    uint64_t pos = 12;
    uint32_t previousCode = 0;  // the code of the chunk before, for split private chunks
    for (;;) {
        // Leave the lists that end here (a pad byte after a list's last child is allowed).
        while (!lists.empty() && pos + 8 > lists.back()) {
            // Take a list ending at 100. Position 100 or 101 leaves it, 102 is an error, and 95
            // has no room for an 8-byte chunk header, so the walk moves on to 100. The loop
            // repeats because several nested lists can end at the same place.
            if (pos > lists.back() + 1) {
                problem = "a chunk runs past the end of its list";
                return -1;
            }
            // The private list may have an odd size: it is followed by no pad byte.
            if (pos < lists.back())
                pos = lists.back();
            lists.pop_back();
        }
        const uint64_t limit = lists.empty() ? riffEnd : lists.back();
        if (pos + 8 > limit) {
            problem = "the file ends before the frame data (no \"movi\" list)";
            return -1;
        }
        uint8_t ch[8];
        if (!source.ReadAt(pos, ch, 8)) {
            problem = "the file ends inside the header";
            return -1;
        }
        const uint32_t code = GetU32(ch);
        const uint32_t size = GetU32(ch + 4);
        const uint64_t payload = pos + 8;
        // Summed in 64 bits, so a claimed size near 4 GB cannot wrap round and seem to fit.
        const uint64_t end = payload + size;
        const bool fits = end <= limit;
        const uint32_t codeBefore = previousCode;
        previousCode = code;

        if (code == kLIST) {
            uint8_t type[4];
            if (payload + 4 > limit || !source.ReadAt(payload, type, 4)) {
                problem = "a list header is cut short";
                return -1;
            }
            const uint32_t listType = GetU32(type);
            // Tested before the size check below, which a size of 0 would fail.
            if (listType == kMovi) {
                // The "movi" size of a recording that was never closed is 0: it is not needed.
                info.moviOffset = payload;
                return failed ? -1 : 0;
            }
            if (size < 4 || !fits) {
                problem = end > fileSize ? "the file is cut short inside the list \"" + CodeText(listType) + "\""
                                         : "the list \"" + CodeText(listType) + "\" runs past its enclosing list";
                return -1;
            }
            if (listType == kNRVN)
                info.sawPrivateList = true;
            // The walk goes into the list instead of over it: its end becomes the new limit, and
            // the next chunk starts right after the list type.
            lists.push_back(end);
            pos = payload + 4;
            continue;
        }

        if (code == kAvih) {
            // A longer header is accepted, but only its first 56 bytes are kept.
            if (size < 56 || !fits) {
                problem = "the main header (avih) has a size of " + std::to_string(size);
                return -1;
            }
            if (!source.ReadAt(payload, info.avih, 56)) {
                problem = "the file ends inside the main header";
                return -1;
            }
            info.hasAvih = true;
            // The four reserved fields are the last 16 of the 56 bytes, at offsets 40, 44, 48 and
            // 52.
            for (int i = 0; i < 4; ++i)
                info.avihReserved[i] = GetU32(info.avih + 40 + 4 * i);
            // Chunks are padded to an even length: after 57 bytes of payload one more byte is
            // skipped.
            pos = end + (size & 1);
        } else if (code == kNVST || code == kNVDN) {
            info.sawPrivateList = true;
            const char* name = code == kNVST ? "settings chunk (NVST)" : "description chunk (NVDN)";
            if (!fits) {
                problem = std::string("the ") + name + " claims " + std::to_string(size) +
                          " bytes, more than its list holds";
                return -1;
            }
            // A chunk right after one of the same code continues it (large settings are split
            // into several chunks); any other one replaces what came before.
            std::vector<uint8_t>& bytes = code == kNVST ? info.settings : info.description;
            // codeBefore is the code of the chunk read just before, lists included, so any other
            // chunk in between ends the run and the next one starts afresh.
            if (code != codeBefore)
                bytes.clear();
            // Checked before the resize, and on the sum of the joined chunks, since each piece
            // alone could pass.
            if (bytes.size() + size > uint64_t(INT32_MAX)) {
                problem = std::string("the ") + name + " holds more than 2 GB";
                return -1;
            }
            const size_t had = bytes.size();
            bytes.resize(had + size);
            if (!source.ReadAt(payload, bytes.data() + had, size)) {
                problem = std::string("the file ends inside the ") + name;
                return -1;
            }
            (code == kNVST ? info.hasSettings : info.hasDescription) = true;
            pos = end;
            // Older recordings store an odd-sized chunk without its pad byte, so the next
            // chunk's code follows at once; a zero byte there is the pad byte (no chunk code
            // starts with one).
            uint8_t next = 1;
            // For a 5-byte payload at 208 the byte at 213 decides: if it is zero the next chunk
            // starts at 214, otherwise at 213. When that byte cannot be read, next keeps its
            // nonzero start value and no pad is assumed.
            if ((size & 1) && end < limit && source.ReadAt(end, &next, 1) && next == 0)
                pos = end + 1;
            continue;
        } else if (code == kStrf) {
            // The format is stepped over unread. Its own branch exempts it from the size limit
            // that ends the walk at a large unknown chunk.
            if (!fits) {
                problem = "the stream format (strf) runs past its list";
                return -1;
            }
            pos = end + (size & 1);
        } else if (code == kDmlh) {
            if (size < 4 || !fits) {
                problem = "the OpenDML header (dmlh) has a size of " + std::to_string(size);
                return -1;
            }
            uint8_t v[4];
            if (!source.ReadAt(payload, v, 4)) {
                problem = "the file ends inside the OpenDML header";
                return -1;
            }
            info.hasDmlh = true;
            info.dmlhTotalFrames = GetU32(v);
            pos = end + (size & 1);
        } else if (code == kStrh && (size == 56 || size == 64)) {
            uint8_t s[56];
            if (!fits || !source.ReadAt(payload, s, 56)) {
                problem = "the stream header (strh) runs past its list";
                return -1;
            }
            // The first stream header is kept; those of later streams are passed over. A header of
            // another size goes to the general branch and leaves hasStrh unset.
            if (!info.hasStrh) {
                info.hasStrh = true;
                info.strhHandler = GetU32(s + 4);
                info.strhSuggestedBufferSize = GetU32(s + 36);
            }
            // Both accepted sizes are even, so there is no pad byte to skip.
            pos = end;
        } else if (code == kIndx) {
            if (!fits) {
                problem = "the super index (indx) runs past its list or the file";
                return -1;
            }
            // Set before the contents are checked, so that each continue below resumes at the next
            // chunk even when this one is damaged.
            pos = end + (size & 1);
            uint8_t h[24];
            if (size < 24 || !source.ReadAt(payload, h, 24)) {
                soft("the super index (indx) is cut short");
                continue;
            }
            const uint16_t longsPerEntry = GetU16(h);
            const uint8_t indexType = h[3];
            const uint32_t inUse = GetU32(h + 4);
            // Type 0 with four longs per entry is an index of indexes, with 16 bytes per part. An
            // index chunk of another kind, or one after a table was accepted, is passed over
            // without counting as damage.
            if (!info.hasSuperIndex && indexType == 0 && longsPerEntry == 4) {
                // The entries follow a 24-byte header: a chunk of 56 bytes has room for (56 - 24)
                // / 16 = 2 parts, so a count of 3 is refused. This bound also keeps inUse * 16
                // below from overflowing.
                if (uint64_t(inUse) > (uint64_t(size) - 24) / 16) {
                    soft("the super index (indx) lists " + std::to_string(inUse) + " parts, more than its chunk holds");
                    continue;
                }
                std::vector<uint8_t> entries;
                if (!ReadBytes(source, payload + 24, inUse * 16, entries)) {
                    soft("the file ends inside the super index");
                    continue;
                }
                uint64_t start = 0;
                std::vector<AviPartEntry> parts;
                bool sound = true;
                for (uint32_t i = 0; i < inUse && sound; ++i) {
                    AviPartEntry p;
                    p.indexOffset = GetU64(&entries[16 * i]);
                    p.indexSize = GetU32(&entries[16 * i + 8]);
                    p.frames = GetU32(&entries[16 * i + 12]);
                    // Frames are numbered across the whole recording: parts of 100, 100 and 50
                    // frames start at 0, 100 and 200.
                    p.startFrame = start;
                    // 32 bytes is the header that LoadAviStandardIndex reads from this offset, so
                    // a smaller index could not be loaded.
                    if (p.indexSize < 32 || p.indexOffset > fileSize || p.indexSize > fileSize - p.indexOffset) {
                        soft("the super index points past the end of the file (part " + std::to_string(i + 1) + ")");
                        sound = false;
                    }
                    start += p.frames;
                    parts.push_back(p);
                }
                // One bad entry discards the whole table, since the start frames after it would
                // rest on a doubtful count.
                if (sound) {
                    info.parts = std::move(parts);
                    // An empty table does not count as one, so a later index chunk can still
                    // supply the parts.
                    info.hasSuperIndex = inUse > 0;
                }
            }
        } else {
            // A chunk that does not fit its list or the file is damage whatever its size (a
            // claimed size beyond the file would otherwise hide the private list behind it and
            // pass the file off as a sound one); a large one that fits ends the walk early.
            if (!fits) {
                problem = "the chunk \"" + CodeText(code) + "\" claims " + std::to_string(size) +
                          " bytes and runs past its list or the file";
                return -1;
            }
            // moviOffset keeps its initial value on this path, because no "movi" list was reached.
            if (size > kAviMaxSkippedChunk)
                return failed ? -1 : 0;
            pos = end + (size & 1);
        }
    }
}

// The part number k counts from 0, while the messages count from 1. The result is built in a local
// object and moved into index at the end, so a failure leaves the caller's index untouched.
bool LoadAviStandardIndex(AviByteSource& source, const AviHeaderInfo& info, int k, AviStandardIndex& index,
                          std::string& problem)
{
    if (k < 0 || size_t(k) >= info.parts.size())
        return Fail(problem, "there is no part " + std::to_string(k + 1));
    const AviPartEntry& part = info.parts[size_t(k)];
    const uint64_t fileSize = source.Size();
    uint8_t h[32];
    if (!source.ReadAt(part.indexOffset, h, 32))
        return Fail(problem, "the index of part " + std::to_string(k + 1) + " lies past the end of the file");
    const uint32_t code = GetU32(h);
    const uint32_t size = GetU32(h + 4);
    const uint16_t longsPerEntry = GetU16(h + 8);
    const uint8_t indexType = h[11];
    const uint32_t inUse = GetU32(h + 12);
    const uint64_t base = GetU64(h + 20);
    // Only the first two characters, "ix", are compared, so the stream digits may differ. 24 bytes
    // is what remains of the 32-byte header after the chunk code and size.
    if ((code & 0xFFFF) != (FourCC("ix00") & 0xFFFF) || longsPerEntry != 2 || indexType != 1 || size < 24)
        return Fail(problem, "the index of part " + std::to_string(k + 1) + " is not a standard index");
    // The header read above succeeded, so indexOffset lies within the file and the subtraction
    // cannot wrap.
    if (uint64_t(size) + 8 > fileSize - part.indexOffset)
        return Fail(problem, "the index of part " + std::to_string(k + 1) + " runs past the end of the file");
    // Each frame takes 8 bytes: a size of 824 holds (824 - 24) / 8 = 100 frames.
    if (uint64_t(inUse) > (uint64_t(size) - 24) / 8)
        return Fail(problem, "the index of part " + std::to_string(k + 1) + " lists " + std::to_string(inUse) +
                                 " frames, more than its chunk holds");
    // The start frames of the later parts were summed from the super index, so a different count
    // here would shift their frame numbers.
    if (inUse != part.frames)
        return Fail(problem, "the index of part " + std::to_string(k + 1) + " lists " + std::to_string(inUse) +
                                 " frames where the super index says " + std::to_string(part.frames));
    std::vector<uint8_t> bytes;
    if (!ReadBytes(source, part.indexOffset + 32, inUse * 8, bytes))
        return Fail(problem, "the file ends inside the index of part " + std::to_string(k + 1));

    AviStandardIndex out;
    out.number = k;
    out.baseOffset = base;
    out.offsets.resize(inUse);
    out.sizes.resize(inUse);
    for (uint32_t i = 0; i < inUse; ++i) {
        const uint32_t off = GetU32(&bytes[8 * i]);
        const uint32_t sz = GetU32(&bytes[8 * i + 4]);
        // May wrap for a damaged base, but the condition below tests base against the file size
        // first, and a base that passes leaves the sum exact.
        const uint64_t data = base + off;
        // The top bit marks a delta frame and is no part of the length: 0x80001000 means 4096
        // bytes.
        const uint64_t len = sz & ~kDeltaFrameBit;
        // The chunk's data and the header of the per-frame data chunk after it must be in the file.
        if (base > fileSize || off < 8 || data > fileSize || len > fileSize - data)
            return Fail(problem, "the index of part " + std::to_string(k + 1) + " points past the end of the file (frame " +
                                     std::to_string(part.startFrame + i) + ")");
        // Stored relative to baseOffset, and the size below keeps its delta bit, so users of the
        // index must add the base and mask the bit themselves.
        out.offsets[i] = off;
        out.sizes[i] = sz;
    }
    index = std::move(out);
    return true;
}

// Searches for the start codes 00 00 01 xx. The first picture header (B6) decides by the top two
// bits of the byte after it, where 0 means intra coded: 0x10 gives 0, a key frame, and 0x50 gives
// 1, not a key frame.
bool IsMpeg4KeyPacket(const uint8_t* head, size_t size)
{
    bool configuration = false;
    // The byte after the start code is read too, hence i + 4. Adding on this side, instead of
    // subtracting from size, keeps packets under four bytes from wrapping.
    for (size_t i = 0; i + 4 < size; ++i) {
        if (head[i] != 0 || head[i + 1] != 0 || head[i + 2] != 1)
            continue;
        const uint8_t code = head[i + 3];
        if (code == 0xB6)
            return (head[i + 4] >> 6) == 0;
        // A group header (B3) or a video object layer header (20 to 2F) is remembered, but a
        // picture header further on still decides.
        if (code == 0xB3 || (code >= 0x20 && code <= 0x2F))
            configuration = true;
    }
    // No picture header lay within the given bytes; configuration headers alone then count as a
    // key frame.
    return configuration;
}

// Collects frames until the file ends or something does not fit. On a stop, stoppedBy says why and
// the frames found before remain valid; at a regular end it stays empty. Each turn moves on by at
// least the 8 bytes of a chunk header, so damaged sizes cannot make the walk loop.
void ScanAviFrames(AviByteSource& source, uint64_t moviOffset, AviFrameScan& scan)
{
    // A video chunk larger than this is taken as damage, not as a picture.
    constexpr uint32_t kMaxVideoChunk = 64u << 20;
    // Bytes of a picture looked at for its coding type: the configuration headers before a
    // group's first picture take well under this.
    constexpr size_t kPeekBytes = 512;

    scan = AviFrameScan{};
    const uint64_t fileSize = source.Size();
    // moviOffset points at the list type "movi"; the first chunk follows its four characters.
    uint64_t pos = moviOffset + 4;
    scan.wholeEnd = pos;
    uint8_t buffer[8 + kPeekBytes];
    auto stop = [&](const std::string& why) { scan.stoppedBy = why; };
    while (pos < fileSize) {
        if (fileSize - pos < 8)
            return stop("the file ends inside a chunk header");
        if (!source.ReadAt(pos, buffer, 8))
            return stop("the file cannot be read");
        const uint32_t code = GetU32(buffer);
        const uint32_t size = GetU32(buffer + 4);
        const uint64_t payload = pos + 8;
        const uint64_t end = payload + size;
        if (code == k00dc) {
            if (size > kMaxVideoChunk)
                return stop("a video chunk claims " + std::to_string(size) + " bytes");
            if (end > fileSize)
                return stop("the file ends inside a video chunk");
            // A picture counts only together with the per-frame data chunk right behind it. For a
            // video chunk at 1000 with 501 bytes, the payload starts at 1008 and ends at 1509, and
            // the data chunk is expected at 1510.
            const uint64_t dataAt = end + (size & 1);
            uint8_t h[8];
            if (dataAt > fileSize || fileSize - dataAt < 8 || !source.ReadAt(dataAt, h, 8))
                return stop("the file ends before the per-frame data of a frame");
            if (GetU32(h) != k01qk)
                return stop("a video chunk is followed by \"" + CodeText(GetU32(h)) + "\", not its per-frame data");
            const uint32_t dataSize = GetU32(h + 4);
            const uint64_t dataEnd = dataAt + 8 + dataSize;
            if (dataEnd > fileSize)
                return stop("the file ends inside the per-frame data of a frame");
            const size_t peek = size_t(std::min<uint64_t>(size, kPeekBytes));
            if (!source.ReadAt(payload, buffer + 8, peek))
                return stop("the file cannot be read");
            scan.frames.push_back(AviScannedFrame{payload, size, IsMpeg4KeyPacket(buffer + 8, peek)});
            // The file may end without the last pad byte. The minimum keeps the position, and
            // wholeEnd with it, inside the file, and the loop then ends normally.
            pos = std::min(dataEnd + (dataSize & 1), fileSize);
            // Moves only after a complete pair of picture and data, so index or filler chunks
            // behind the last frame are not included.
            scan.wholeEnd = pos;
            continue;
        }
        if (code == kRIFF || code == kLIST) {
            uint8_t type[4];
            if (fileSize - pos < 12 || !source.ReadAt(payload, type, 4))
                return stop("the file ends inside a list header");
            const uint32_t listType = GetU32(type);
            // The sizes of these lists are not consulted, so the frames of a part that was never
            // closed, with a size of 0, are still found.
            if ((code == kRIFF && listType == kAVIX) || (code == kLIST && listType == kMovi)) {
                pos = payload + 4;  // the frames go on inside
                continue;
            }
            // A LIST of another type does not stop the scan; it falls through to the size check
            // below and is skipped whole.
            if (code == kRIFF)
                return stop("a RIFF part of type \"" + CodeText(listType) + "\"");
        } else if (code != kIx00 && code != kIdx1 && code != kJUNK && code != k01qk) {
            return stop("the chunk \"" + CodeText(code) + "\" among the frames");
        } else if (code == k01qk) {
            // The data chunk of a complete frame was consumed along with its picture, so one met
            // here has no picture before it.
            return stop("per-frame data without its video chunk");
        }
        if (end > fileSize)
            return stop("the file ends inside the chunk \"" + CodeText(code) + "\"");
        pos = end + (size & 1);
    }
}
