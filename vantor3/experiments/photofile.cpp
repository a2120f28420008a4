#include "vantor3/experiments/photofile.h"

#include "vantor3/experiments/bytes_internal.h"
#include "vantor3/model/experimentfiles.h"

using namespace qvx_bytes;

namespace {
// The zone record of the settings store (84 bytes) and the zone model's word that follows it.
constexpr std::size_t kZoneBytes = 84 + 4;
constexpr int kMaxFileFibers = 64;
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
    const std::int64_t first = size - static_cast<std::int64_t>(records) * recordBytes;
    if (!ok || first < headerBytes) {
        std::fclose(f);
        return false;
    }
    m_file = f;
    m_first = first;
    m_records = records;
    m_fibers = fibers;
    m_computed = computed;
    SetPosition(first);
    return true;
}

void QVX_PhotometryDataFile::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_first = 0;
    m_records = 0;
    m_fibers = 0;
    m_computed = false;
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
