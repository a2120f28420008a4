#include "vantor3/experiments/photofile.h"

#include "vantor3/experiments/bytes_internal.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/model/experimentfiles.h"

using namespace qvx_bytes;

namespace {
// The zone record of the settings store (84 bytes) and the zone model's word that follows it.
constexpr std::size_t kZoneBytes = 84 + 4;
constexpr std::size_t kShapeCountAt = 68;  // inside the zone record
constexpr std::uint16_t kCircleShapeType = 10025;  // 10026 ellipse, 10027 rectangle, 10028 polygon
constexpr int kMaxFileFibers = 64;

bool ReadAt(std::FILE* f, std::int64_t at, unsigned char* out, std::size_t n)
{
    return fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

// The offset just past a version-5 zone block (zones zones from offset 12, each a zone record,
// its word and its shapes), or -1 when the block does not fit the file.
std::int64_t ZoneBlockEnd(std::FILE* f, std::uint32_t zones, std::int64_t size)
{
    std::int64_t at = 12;
    unsigned char b[42];
    for (std::uint32_t z = 0; z < zones; ++z) {
        if (at + static_cast<std::int64_t>(kZoneBytes) > size || !ReadAt(f, at + kShapeCountAt, b, 4))
            return -1;
        const std::int32_t shapes = I32(b);
        at += static_cast<std::int64_t>(kZoneBytes);
        if (shapes < 0 || shapes > (size - at) / 42)
            return -1;
        for (std::int32_t k = 0; k < shapes; ++k) {
            // "QVX_", uint16 type, 4 x int32, then 5 floats, or for a polygon float, 3 x int32,
            // int32 point count and the points.
            if (at + 42 > size || !ReadAt(f, at, b, 42))
                return -1;
            const unsigned type = static_cast<unsigned>(b[4] | b[5] << 8);
            if (type < kCircleShapeType || type > kCircleShapeType + 3u)
                return -1;
            if (type == kCircleShapeType + 3u) {
                const std::int32_t points = I32(b + 38);  // after the angle and the three words
                if (points < 0 || points > (size - at - 42) / 8)
                    return -1;
                at += 42 + 8 * static_cast<std::int64_t>(points);
            } else {
                at += 42;
            }
        }
    }
    return at;
}
} // namespace

bool QVX_PhotometryDataFile::Open(const std::string& path, int versionFourFibers)
{
    Close();
    std::FILE* f = std::fopen(NativePath(path).c_str(), "rb");
    if (!f)
        return false;
    unsigned char h[12] = {};
    const std::size_t got = std::fread(h, 1, sizeof h, f);
    bool ok = got >= 8 && (h[0] == 4 || h[0] == 5);
    int fibers = versionFourFibers;
    std::int64_t headerBytes = 32;
    if (ok && h[0] == 5) {
        ok = got == 12;
        const std::uint32_t zones = ok ? U32(h + 8) : 0;
        ok = ok && zones <= static_cast<std::uint32_t>(kMaxFileFibers);
        fibers = static_cast<int>(zones);
        headerBytes = 12 + static_cast<std::int64_t>(zones) * static_cast<std::int64_t>(kZoneBytes);
    }
    ok = ok && fibers >= 0 && fibers <= kMaxFileFibers && fseeko(f, 0, SEEK_END) == 0;
    const std::int64_t size = ok ? static_cast<std::int64_t>(ftello(f)) : 0;
    const std::uint32_t records = ok ? U32(h + 4) : 0;
    // Records of a file whose header has the computed-values flag carry F0 and (F - F0)/F0 too.
    const bool computed = ok && h[0] == 5 && (h[1] & kComputedValuesFlag) != 0;
    const std::int64_t recordBytes = 16 + (computed ? 12 : 4) * static_cast<std::int64_t>(fibers);
    const std::int64_t recordsEnd = static_cast<std::int64_t>(records) * recordBytes;
    // The records follow the header. Bytes after the last record (a copy or a crash can leave
    // them) are not read as records: they are counted and reported. When the zone block cannot
    // be walked, the records are taken as the file's last bytes.
    const std::int64_t headerEnd = !ok ? -1 : h[0] == 4 ? headerBytes : ZoneBlockEnd(f, static_cast<std::uint32_t>(fibers), size);
    std::int64_t first = size - recordsEnd;
    if (headerEnd >= 0 && headerEnd <= first)
        first = headerEnd;
    if (!ok || first < headerBytes) {
        std::fclose(f);
        return false;
    }
    m_file = f;
    m_first = first;
    m_records = records;
    m_fibers = fibers;
    m_computed = computed;
    m_end = first + recordsEnd;
    m_trailing = size - m_end;
    if (m_trailing > 0)
        LogTrailing(path);
    SetPosition(first);
    return true;
}

void QVX_PhotometryDataFile::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_first = 0;
    m_end = 0;
    m_trailing = 0;
    m_records = 0;
    m_fibers = 0;
    m_computed = false;
}

void QVX_PhotometryDataFile::LogTrailing(const std::string& path) const
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("photofile", __LINE__, 0);
    log.Log("Photometry data file \"%s\": %lld bytes after its %u records are not whole records; they are not read",
            path.c_str(), static_cast<long long>(m_trailing), m_records);
}

std::int64_t QVX_PhotometryDataFile::GetPosition() const
{
    return m_file ? static_cast<std::int64_t>(ftello(m_file)) : 0;
}

bool QVX_PhotometryDataFile::SetPosition(std::int64_t position)
{
    return m_file && fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool QVX_PhotometryDataFile::ReadRecord(Record& r)
{
    if (!m_file)
        return false;
    std::vector<unsigned char>& b = m_record;
    b.resize(RecordBytes());
    // The records end where the header's count says, whatever follows them.
    if (GetPosition() + static_cast<std::int64_t>(b.size()) > m_end)
        return false;
    if (std::fread(b.data(), 1, b.size(), m_file) != b.size())
        return false;
    r.frame = I32(b.data());
    r.time = F64(b.data() + 4);
    r.fibers.resize(static_cast<std::size_t>(m_fibers));
    for (int k = 0; k < m_fibers; ++k)
        r.fibers[static_cast<std::size_t>(k)] = F32(b.data() + 12 + 4 * k);
    r.led = F32(b.data() + 12 + 4 * m_fibers);
    r.f0.resize(m_computed ? static_cast<std::size_t>(m_fibers) : 0);
    r.dff.resize(r.f0.size());
    for (std::size_t k = 0; k < r.f0.size(); ++k) {
        r.f0[k] = F32(b.data() + 16 + 4 * (static_cast<std::size_t>(m_fibers) + k));
        r.dff[k] = F32(b.data() + 16 + 4 * (2 * static_cast<std::size_t>(m_fibers) + k));
    }
    return true;
}

std::vector<std::uint8_t> EncodePhotometryDataFile(int fibers, const std::vector<QVX_PhotometryDataFile::Record>& records)
{
    std::vector<std::uint8_t> b;
    PutU8(b, 5);
    PutU8(b, 0);
    PutU8(b, 0);
    PutU8(b, 0);
    PutU32(b, static_cast<std::uint32_t>(records.size()));
    PutU32(b, static_cast<std::uint32_t>(fibers));
    b.resize(b.size() + static_cast<std::size_t>(fibers) * kZoneBytes, 0);
    for (const auto& r : records) {
        PutI32(b, r.frame);
        PutF64(b, r.time);
        for (int k = 0; k < fibers; ++k)
            PutF32(b, k < static_cast<int>(r.fibers.size()) ? r.fibers[static_cast<std::size_t>(k)] : 0.0f);
        PutF32(b, r.led);
    }
    return b;
}
