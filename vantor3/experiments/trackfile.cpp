/*
 * Reads and writes track files through the model's header and record codecs. Open accepts the
 * header and resets the read state, after which records can be fetched singly, in sequence or as a
 * block. The single and block reads share the next record's number and the known stream position,
 * and each must keep both right for the other. Writing builds the whole file in memory first.
 */
#include "vantor3/experiments/trackfile.h"

#include "vantor3/model/experimentfiles.h"

#include <span>

bool QVX_TrackFile::Open(const std::string& path)
{
    Close();
    m_error.clear();
    m_file = std::fopen(NativePath(path).c_str(), "rb");
    if (!m_file) {
        m_error = "The track file cannot be opened";
        return false;
    }
    unsigned char b[QVX_TrackFileHeader::kBytes];
    const std::size_t n = std::fread(b, 1, sizeof b, m_file);
    QVX_TrackFileHeader h;
    if (!DecodeTrackHeader(std::span<const std::uint8_t>(b, n), h, &m_error)) {
        Close();
        return false;
    }
    // Taken from the decoded slots, so it has to follow the header check.
    h.value = h.HeaderValue();
    m_header = h;
    m_next = 0;
    m_offset = -1;
    return true;
}

void QVX_TrackFile::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_next = 0;
    m_offset = -1;
}

bool QVX_TrackFile::Decode(const unsigned char* p, QVX_TrackRecord& r) const
{
    DecodeTrackRecord(m_header, p, r);
    return true;
}

bool QVX_TrackFile::ReadRecord(std::int64_t i, QVX_TrackRecord& record)
{
    if (!m_file || i < 0)
        return false;
    const std::size_t size = m_header.RecordBytes();
    const std::int64_t at = m_header.RecordOffset(i);
    // After record 4 the known position is the offset of record 5, so ReadNext goes on without a
    // seek. Any failure sets it to -1, which forces a seek next time, and leaves m_next as it was.
    if (at != m_offset && fseeko(m_file, static_cast<off_t>(at), SEEK_SET) != 0) {
        m_offset = -1;
        return false;
    }
    m_record.resize(size);
    if (std::fread(m_record.data(), 1, size, m_file) != size) {
        m_offset = -1;
        return false;
    }
    m_offset = at + static_cast<std::int64_t>(size);
    m_next = i + 1;
    return Decode(m_record.data(), record);
}

bool QVX_TrackFile::ReadNext(QVX_TrackRecord& record) { return ReadRecord(m_next, record); }

bool QVX_TrackFile::ReadRecords(std::int64_t first, std::int64_t count, std::vector<QVX_TrackRecord>& out)
{
    out.clear();
    if (!m_file || first < 0 || count < 0)
        return false;
    const std::size_t size = m_header.RecordBytes();
    const std::int64_t at = m_header.RecordOffset(first);
    // A damaged record count must not size the buffer: the file has to hold the records first.
    m_offset = -1;
    // The position stays unknown from here on, since this check moves the stream to its end; the
    // next single read therefore seeks.
    if (fseeko(m_file, 0, SEEK_END) != 0 || ftello(m_file) < at + count * static_cast<std::int64_t>(size))
        return false;
    if (fseeko(m_file, static_cast<off_t>(at), SEEK_SET) != 0)
        return false;
    std::vector<unsigned char> b(size * static_cast<std::size_t>(count));
    if (std::fread(b.data(), 1, b.size(), m_file) != b.size())
        return false;
    out.resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < out.size(); ++k)
        Decode(b.data() + k * size, out[k]);
    // ReadNext goes on behind the block: records 10 to 14 leave 15 as the next one.
    m_next = first + count;
    return true;
}

std::vector<std::uint8_t> EncodeTrackFile(const QVX_TrackFileHeader& h, const std::vector<QVX_TrackRecord>& records)
{
    QVX_TrackHeader head = h;
    // The count comes from the vector, whatever the caller's header says, so the header and the
    // data agree.
    head.records = static_cast<std::int32_t>(records.size());
    const auto bytes = EncodeTrackHeader(head);
    std::vector<std::uint8_t> b(bytes.begin(), bytes.end());
    b.reserve(QVX_TrackFileHeader::kBytes + records.size() * h.RecordBytes());
    for (const QVX_TrackRecord& r : records)
        AppendTrackRecord(head, r, b);
    return b;
}

bool WriteTrackFile(const std::string& path, const QVX_TrackFileHeader& header,
                    const std::vector<QVX_TrackRecord>& records, std::string* error)
{
    return WriteFileReplacing(path, EncodeTrackFile(header, records), error);
}
