// QVX_PhotometryDataFile: the open photometry data file (.ktpt) of one wavelength source for
// the session being shown, as the photometry export reads it.
//
// Layout (little-endian): an 8-byte header, uint8 version (4 or 5), uint8 flags, uint16 0,
// uint32 record count N at offset 4; version 5 goes on with the zone block (uint32 zone count Z at
// offset 8, then the zones and their shapes), version 4 with a 24-byte block. The N records end
// the file; each is int32 frame number, double time stamp (seconds), one float raw intensity
// per fiber in arena order, then the float LED value: 16 + 4 x fibers bytes. A version-5 file
// with kComputedValuesFlag in its flags adds one float F0 and then one float (F - F0)/F0 per
// fiber (NaN where they were not ready): 16 + 12 x fibers bytes.
//
// The fiber count of the records is Z for version 5; a version-4 file has no zone block, and
// its fiber count is the one given to Open. The first record follows the header (the zone block
// is walked); N records are read from there, and bytes after them (a file with a tail a copy or
// a crash left) are not taken as records: their count is kept and logged. When the zone block
// cannot be walked, the records are the file's last N records.
//
// Threads: the file belongs to the processor of its source; the export moves its read position
// while the job runs (the processors' event evaluation is gated off) and restores it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class QVX_PhotometryDataFile {
public:
    static constexpr int kMaxFibers = 4;
    static constexpr unsigned char kComputedValuesFlag = 1;

    QVX_PhotometryDataFile() = default;
    ~QVX_PhotometryDataFile() { Close(); }
    QVX_PhotometryDataFile(const QVX_PhotometryDataFile&) = delete;
    QVX_PhotometryDataFile& operator=(const QVX_PhotometryDataFile&) = delete;

    // Opens the file and reads its header; versionFourFibers is the fiber count of a version-4
    // file. False (and closed) when it cannot be opened, its version is not 4 or 5, or the
    // records do not fit in it.
    bool Open(const std::string& path, int versionFourFibers = 1);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    std::int64_t GetFirstRecordPosition() const { return m_first; }
    // Bytes after the N records, which are not read (0 in a sound file).
    std::int64_t GetTrailingBytes() const { return m_trailing; }
    std::uint32_t GetRecordCount() const { return m_records; }
    int GetFiberCount() const { return m_fibers; }
    bool HasComputedValues() const { return m_computed; }
    std::size_t RecordBytes() const { return 16 + (m_computed ? 12 : 4) * static_cast<std::size_t>(m_fibers); }

    std::int64_t GetPosition() const;
    bool SetPosition(std::int64_t position);

    struct Record {
        std::int32_t frame = 0;
        double time = 0.0;
        std::vector<float> fibers;
        float led = 0.0f;
        std::vector<float> f0, dff;  // per fiber when the file has computed values, else empty
    };
    // The record at the read position; the position moves past it. False after the N records.
    bool ReadRecord(Record& record);

private:
    void LogTrailing(const std::string& path) const;

    std::FILE* m_file = nullptr;
    std::vector<unsigned char> m_record;  // the bytes of the record being read
    std::int64_t m_first = 0;
    std::int64_t m_end = 0;       // just past the N records
    std::int64_t m_trailing = 0;  // bytes after them
    std::uint32_t m_records = 0;
    int m_fibers = 0;
    bool m_computed = false;
};

// A version-5 file's bytes with an empty zone block of `fibers` zones (each zone record zeroed,
// no shapes) and the records (tests and demo data).
std::vector<std::uint8_t> EncodePhotometryDataFile(int fibers, const std::vector<QVX_PhotometryDataFile::Record>& records);
