// Little-endian byte helpers and four-character codes of the RIFF/AVI recording format. Every
// multi-byte field of the file is written and read through these, one field at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace avi {

// A four-character code as it is stored: the first character in the lowest byte.
constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t GetU64(const uint8_t* p) { return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32; }

inline void PutU16At(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32At(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void PutU64At(uint8_t* p, uint64_t v)
{
    PutU32At(p, uint32_t(v));
    PutU32At(p + 4, uint32_t(v >> 32));
}

// Appends fields to a byte block that is then written in one go.
class ByteBlock {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void Code(uint32_t fourcc) { U32(fourcc); }
    void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void Bytes(const uint8_t* p, size_t n)
    {
        if (n)
            bytes_.insert(bytes_.end(), p, p + n);
    }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    void clear() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
};

// Chunk and list codes of the recorded file.
inline constexpr uint32_t kRIFF = FourCC("RIFF");
inline constexpr uint32_t kAVI = FourCC("AVI ");
inline constexpr uint32_t kAVIX = FourCC("AVIX");
inline constexpr uint32_t kLIST = FourCC("LIST");
inline constexpr uint32_t kHdrl = FourCC("hdrl");
inline constexpr uint32_t kAvih = FourCC("avih");
inline constexpr uint32_t kStrl = FourCC("strl");
inline constexpr uint32_t kStrh = FourCC("strh");
inline constexpr uint32_t kStrf = FourCC("strf");
inline constexpr uint32_t kVids = FourCC("vids");
inline constexpr uint32_t kJUNK = FourCC("JUNK");
inline constexpr uint32_t kIndx = FourCC("indx");
inline constexpr uint32_t kOdml = FourCC("odml");
inline constexpr uint32_t kDmlh = FourCC("dmlh");
inline constexpr uint32_t kMovi = FourCC("movi");
inline constexpr uint32_t kIdx1 = FourCC("idx1");
inline constexpr uint32_t kIx00 = FourCC("ix00");
inline constexpr uint32_t kNRVN = FourCC("NRVN");
inline constexpr uint32_t kNVST = FourCC("NVST");
inline constexpr uint32_t kNVDN = FourCC("NVDN");
inline constexpr uint32_t k00dc = FourCC("00dc");
inline constexpr uint32_t k01qk = FourCC("01qk");
inline constexpr uint32_t kFMP4 = FourCC("FMP4");

// Index flag of a key frame (idx1 dwFlags, writer's entry flags).
inline constexpr uint32_t kKeyFrameFlag = 0x10;
// Bit of a standard-index entry's size that marks a frame that is not a key frame.
inline constexpr uint32_t kDeltaFrameBit = 0x80000000u;

}  // namespace avi
