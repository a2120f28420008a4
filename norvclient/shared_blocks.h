// The client's read-only views of the server's two shared-memory blocks, and the rules by
// which the ring readers take new records out of the data ring.
//
// Layouts (little-endian; a word is a signed 32-bit integer; offsets from the block's start):
//   data ring header, 13 words: 0 version, 12 record size, 16 ring length in records, 20 offset
//   of record slot 0, 24 size, 28 write index (records written since the ring began, read
//   live), 36 a word read live by some readers; record n lies at slot 0 + (n mod length) * size.
//   records: 0 type (int8), 4 time stamp, 8 channel (16 bits), 10 unit (16 bits), 16.. samples.
//   parameter block: global words 0..144, DSP channel records from 340 (1020 bytes each),
//   event records from 522284 (296 bytes), continuous-channel records from 674132 (296 bytes).
//
// Everything the server wrote is checked before it is used: a ring whose geometry does not fit
// its mapping is refused, and a parameter block shorter than its layout is refused, so no read
// leaves the view. The server may also shrink or empty a block's file after it was mapped, and
// a read of a mapped page past the file's end would raise a bus error in the host: every call
// of the client that reads a block first checks that the file still covers the whole mapping
// (MappedBlock::Intact) and, when it does not, drops that view and returns an error instead.
// A shrink can also come between that check and the read: the client's bus-error handler
// (installed with the first mapping, passing every other bus error on to the handler the host
// had) then puts a page of zeros where the lost page was, the read goes on, the view is marked
// (MappedBlock::Faulted) and the call answers with its error instead of what it read. A host
// that installs its own SIGBUS handler after connecting must pass such faults on to the
// previous handler.
// The views are used by one thread at a time (the client's caller).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace norvclient {

inline constexpr std::size_t kRingHeaderWords = 13;
inline constexpr std::size_t kRingHeaderBytes = kRingHeaderWords * 4;
inline constexpr std::int32_t kTimeStampBytes = 16;
inline constexpr std::int32_t kLongRecordBytes = 256;
inline constexpr std::size_t kParameterBlockBytes = 749908;

inline constexpr std::size_t kDspChannelBase = 340;
inline constexpr std::size_t kDspChannelBytes = 1020;
inline constexpr int kDspChannels = 128;
inline constexpr std::size_t kEventBase = 522284;
inline constexpr std::size_t kEventBytes = 296;
inline constexpr int kEvents = 513; // events 0 to 512
inline constexpr std::size_t kContinuousBase = 674132;
inline constexpr std::size_t kContinuousBytes = 296;
inline constexpr int kContinuousChannels = 256;

std::int32_t ReadWord(const std::uint8_t* p);

// One read-only mapping of a named block. Not copyable; unmapped when destroyed.
class MappedBlock {
public:
    MappedBlock() = default;
    ~MappedBlock();
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    // Opens the block's file for reading: 0, or a Windows error code (ERROR_FILE_NOT_FOUND when
    // the server has not made it, ERROR_ACCESS_DENIED when it is not a regular file of this user).
    unsigned Open(const std::string& path);
    // Maps the whole opened file; `minimumBytes` is the least size its layout needs (a smaller
    // block gives ERROR_INVALID_DATA). 0, or a Windows error code.
    unsigned Map(std::size_t minimumBytes);
    void Close();   // the file descriptor (the mapping stays, but can no longer be checked)
    void Unmap();
    // The opened file still holds every mapped byte (it has not been shrunk or emptied since it
    // was mapped); false without a mapping or an open file.
    bool Intact() const;
    // A read of the mapping ran past the file's end since it was mapped (the pages read there
    // were zeros, not the server's): what was read is not to be used.
    bool Faulted() const;

    bool opened() const { return fd_ >= 0; }
    const std::uint8_t* data() const { return view_; }
    std::size_t size() const { return size_; }

private:
    int fd_ = -1;
    const std::uint8_t* view_ = nullptr;
    std::size_t size_ = 0;
    int guardSlot_ = -1;
};

// The ring-header snapshot taken at connection and the last-read index.
class RingState {
public:
    // Copies the header of a mapped ring; false when its geometry (record size, ring length,
    // slot-0 offset) does not fit the mapping, and the ring is then not to be read.
    bool Attach(const std::uint8_t* view, std::size_t size);
    void Detach() { view_ = nullptr; }
    bool attached() const { return view_ != nullptr; }

    std::int32_t headerWord(std::size_t i) const { return i < kRingHeaderWords ? header_[i] : 0; }
    std::int32_t version() const { return header_[0]; }
    std::int32_t recordSize() const { return header_[3]; }
    std::int64_t lastRead() const { return lastRead_; }

    // The live write index (negative counts as 0) and the live header word at 36.
    std::int64_t WriteIndex() const;
    std::int32_t LiveWord36() const;
    void SyncToWriteIndex() { lastRead_ = WriteIndex(); }

    struct Take {
        std::int64_t begin = 0; // first record to copy
        std::int64_t end = 0;   // one past the last
        std::int64_t lost = 0;  // records written since the last read and not delivered
    };
    // Which records a reader that takes at most `maximum` copies now; moves the last-read index
    // to the write index. Only the newest `maximum` records are delivered, and never more than
    // the ring still holds. When the write index fell below the last-read index (the server's
    // ring began again), the records of the new ring are delivered from its start.
    Take Next(std::int32_t maximum);
    const std::uint8_t* Record(std::int64_t n) const;

private:
    const std::uint8_t* view_ = nullptr;
    std::array<std::int32_t, kRingHeaderWords> header_{};
    std::int64_t lastRead_ = 0;
};

// Reads of the parameter block; the block is at least kParameterBlockBytes long.
class ParameterView {
public:
    void Attach(const std::uint8_t* view) { view_ = view; }
    void Detach() { view_ = nullptr; }
    bool attached() const { return view_ != nullptr; }

    std::int32_t Word(std::size_t offset) const { return ReadWord(view_ + offset); }
    std::int32_t DspWord(int channel1, std::size_t field) const; // channel 1..128
    std::int32_t ContinuousWord(int index, std::size_t field) const; // index 0..255
    // Copies exactly 31 bytes of the text at `offset` (an empty name for offset 0 = none).
    void Name31(std::size_t offset, char* out) const;
    const std::uint8_t* At(std::size_t offset) const { return view_ + offset; }

private:
    const std::uint8_t* view_ = nullptr;
};

// Total gain of a continuous channel: gain x preamplifier gain when the preamplifier gain is at
// least 1, else the gain alone; and the voltage scaler 5/2048 / (preamp x gain) for a product
// from 1 to 100000, else 0.
std::int32_t TotalGain(std::int32_t gain, std::int32_t preamp);
float VoltageScaler(std::int32_t gain, std::int32_t preamp);

} // namespace norvclient
