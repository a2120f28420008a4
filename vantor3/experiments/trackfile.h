// Track file (.kttk) of a recorded session, as the exports and the analysis read it. The layout
// and its encode/decode functions are the model's (vantor3/model/trackformat.h), shared with the
// recorder that writes the file and the model's length and frame-count queries.
//
// Threads: one reader belongs to the thread that reads it.
#pragma once

#include "vantor3/model/trackformat.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct QVX_TrackFileHeader : QVX_TrackHeader {
    // The header value the replay takes: the 8 bytes at offset 24 as a double, filled by
    // QVX_TrackFile::Open (HeaderValue()). Those bytes are slot flags 7 to 11 and the reserved
    // bytes, so the writer ignores this member and writes the slots.
    double value = 0.0;
};

class QVX_TrackFile {
public:
    QVX_TrackFile() = default;
    ~QVX_TrackFile() { Close(); }
    QVX_TrackFile(const QVX_TrackFile&) = delete;
    QVX_TrackFile& operator=(const QVX_TrackFile&) = delete;

    // Opens the file for binary reading and reads its header. False when it cannot be opened or
    // its header is refused (DecodeTrackHeader: short, a format above 4, damaged counts); Error()
    // then says why.
    bool Open(const std::string& path);
    const std::string& Error() const { return m_error; }
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    const QVX_TrackFileHeader& Header() const { return m_header; }

    // Record i (seeks to 32 + i x record size); false past the end of the file.
    bool ReadRecord(std::int64_t i, QVX_TrackRecord& record);
    // The record after the last one read (the first record after Open).
    bool ReadNext(QVX_TrackRecord& record);
    // Records first .. first + count - 1 in one read; false when the file holds fewer.
    bool ReadRecords(std::int64_t first, std::int64_t count, std::vector<QVX_TrackRecord>& out);

private:
    bool Decode(const unsigned char* bytes, QVX_TrackRecord& record) const;

    std::FILE* m_file = nullptr;
    QVX_TrackFileHeader m_header;
    std::string m_error;
    std::int64_t m_next = 0;  // record ReadNext reads
    // The file position after the last read (-1: not known), so that reading the records in
    // their order does not seek (a seek drops the stream's read-ahead).
    std::int64_t m_offset = -1;
    std::vector<unsigned char> m_record;  // the bytes of the record being read
};

// The file's bytes: the header (with records = the number of records given) and the records.
std::vector<std::uint8_t> EncodeTrackFile(const QVX_TrackFileHeader& header, const std::vector<QVX_TrackRecord>& records);
// Writes the bytes through "path.tmp" and a rename.
bool WriteTrackFile(const std::string& path, const QVX_TrackFileHeader& header,
                    const std::vector<QVX_TrackRecord>& records, std::string* error = nullptr);
