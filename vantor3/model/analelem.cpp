/*
 * Keeps the ordered list of analysis elements in step with the arena's zones and sequences, and
 * turns it into bytes and back. The list owns its elements through unique_ptr, so copying it
 * clones each one. Lookups treat position 0 as the global element and start at 1; inserting and
 * removing rely on the order global, zones, sequences. Encoding and decoding share one fixed
 * record layout, so a change to either side has to be made in both.
 */
#include "vantor3/model/analelem.h"

#include "vantor3/model/zone.h"

#include <cstring>

// Clone is virtual, so a zone or sequence element is copied as its own class and no element is
// shared between the two lists.
QVX_AnalElemList::QVX_AnalElemList(const QVX_AnalElemList& other)
{
    for (const auto& e : other.m_elements)
        m_elements.push_back(e->Clone());
}

QVX_AnalElemList& QVX_AnalElemList::operator=(const QVX_AnalElemList& other)
{
    if (this != &other) {
        // The clones are complete before the old elements are released, so an exception while
        // cloning leaves this list as it was.
        QVX_AnalElemList copy(other);
        m_elements = std::move(copy.m_elements);
    }
    return *this;
}

// Discards the old elements along with their settings; the new ones start from the member
// defaults. A zero or negative count adds no elements of that kind.
void QVX_AnalElemList::Rebuild(int zones, int sequences)
{
    Clear();
    m_elements.push_back(std::make_unique<QVX_AnalElemBasic>());
    for (int z = 0; z < zones; ++z)
        m_elements.push_back(std::make_unique<QVX_AnalElemZone>(z));
    for (int s = 0; s < sequences; ++s)
        m_elements.push_back(std::make_unique<QVX_AnalElemSeq>(s));
}

void QVX_AnalElemList::Rebuild(const QVX_Arena* arena, int sequences)
{
    Rebuild(arena ? arena->GetZoneCount() : 0, sequences);
}

// Starting at 1 keeps the global element out of every search, and an empty list falls straight
// through to -1. The kind must match as well, since zone 2 and sequence 2 carry the same index.
int QVX_AnalElemList::Find(int kind, int index) const
{
    for (std::size_t i = 1; i < m_elements.size(); ++i)
        if (m_elements[i]->GetKind() == kind && m_elements[i]->m_index == index)
            return static_cast<int>(i);
    return -1;
}

int QVX_AnalElemList::FindZoneElement(int zone) const { return Find(QVX_AnalElemBasic::kZone, zone); }

int QVX_AnalElemList::FindSequenceElement(int sequence) const { return Find(QVX_AnalElemBasic::kSequence, sequence); }

// Other elements keep their indices. With global, zone 0, zone 1, sequence 0, the position moves
// from 1 to 3, so the new zone lands before the sequence.
void QVX_AnalElemList::InsertZoneElement(int zone)
{
    std::size_t at = m_elements.empty() ? 0 : 1;
    for (std::size_t i = 1; i < m_elements.size(); ++i)
        if (m_elements[i]->GetKind() == QVX_AnalElemBasic::kZone)
            at = i + 1;
    m_elements.insert(m_elements.begin() + static_cast<std::ptrdiff_t>(at), std::make_unique<QVX_AnalElemZone>(zone));
}

// Every zone and every lower sequence pushes the position on. Inserting 1 into global, zone 0,
// sequence 0, sequence 2 gives position 3, just before sequence 2. An equal index does not push
// it, so the new element would precede that one.
void QVX_AnalElemList::InsertSequenceElement(int sequence)
{
    std::size_t at = m_elements.empty() ? 0 : 1;
    for (std::size_t i = 1; i < m_elements.size(); ++i) {
        const auto* e = m_elements[i].get();
        if (e->GetKind() == QVX_AnalElemBasic::kZone ||
            (e->GetKind() == QVX_AnalElemBasic::kSequence && e->m_index < sequence))
            at = i + 1;
    }
    m_elements.insert(m_elements.begin() + static_cast<std::ptrdiff_t>(at), std::make_unique<QVX_AnalElemSeq>(sequence));
}

// Later indices close the gap so that they keep matching the renumbered zones or sequences:
// removing zone 1 from zones 0, 1, 2 turns zone 2 into zone 1. The kind test leaves the other
// kind's indices alone.
void QVX_AnalElemList::Remove(int kind, int index)
{
    const int at = Find(kind, index);
    if (at < 0)
        return;
    m_elements.erase(m_elements.begin() + at);
    // After the erase, this position holds the element that followed the removed one, so the scan
    // must include it.
    for (std::size_t i = static_cast<std::size_t>(at); i < m_elements.size(); ++i)
        if (m_elements[i]->GetKind() == kind && m_elements[i]->m_index > index)
            --m_elements[i]->m_index;
}

void QVX_AnalElemList::RemoveZoneElement(int zone) { Remove(QVX_AnalElemBasic::kZone, zone); }

void QVX_AnalElemList::RemoveSequenceElement(int sequence) { Remove(QVX_AnalElemBasic::kSequence, sequence); }

QVX_AnalElemList& GlobalAnalElemList()
{
    static QVX_AnalElemList list;
    return list;
}

namespace {

// Record layout by offset: kind 0, four flag bytes 4 to 7, LED 8, marker 12, index 16, entries 20,
// latency 21.
constexpr std::size_t kElementBytes = 22;

// Writes the lowest byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0. Shifting
// the unsigned value makes -1 come out as four 255 bytes.
void PutI32(std::vector<std::uint8_t>& b, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// The caller must ensure four readable bytes at p; there is no bounds check here.
std::int32_t GetI32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::vector<std::uint8_t> EncodeAnalysisParams(const QVX_AnalElemList& list)
{
    std::vector<std::uint8_t> b;
    PutI32(b, static_cast<std::int32_t>(list.GetCount()));
    for (const auto& e : list.m_elements) {
        PutI32(b, e->GetKind());
        b.push_back(e->m_time);
        b.push_back(e->m_trackLength);
        b.push_back(e->m_speed);
        b.push_back(e->m_averagedCentre);
        PutI32(b, e->m_led);
        PutI32(b, e->m_marker);
        PutI32(b, e->m_index);
        b.push_back(e->m_entries);
        b.push_back(e->m_latency);
    }
    return b;
}

bool DecodeAnalysisParams(const std::vector<std::uint8_t>& bytes, QVX_AnalElemList& list, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "the analysis-parameter file is damaged: " + why;
        return false;
    };
    // The count can be read only when its four bytes are present.
    if (bytes.size() < 4)
        return fail("it holds no count");
    const std::int32_t count = GetI32(bytes.data());
    // The sign is tested first because a negative count would turn into a huge size_t. The length
    // must match exactly, so both a cut-off file and extra bytes at the end fail: three elements
    // need 4 + 3 * 22 = 70 bytes.
    if (count < 0 || bytes.size() != 4 + kElementBytes * static_cast<std::size_t>(count))
        return fail(std::to_string(bytes.size()) + " bytes for " + std::to_string(count) + " elements");
    // Elements are collected in a local list, so a bad kind halfway through leaves the caller's
    // list untouched.
    QVX_AnalElemList read;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = bytes.data() + 4 + kElementBytes * static_cast<std::size_t>(i);
        const std::int32_t kind = GetI32(p);
        // Read ahead of its place in the record because the zone and sequence constructors need
        // it.
        const std::int32_t index = GetI32(p + 16);
        std::unique_ptr<QVX_AnalElemBasic> e;
        if (kind == QVX_AnalElemBasic::kGlobal)
            e = std::make_unique<QVX_AnalElemBasic>();
        else if (kind == QVX_AnalElemBasic::kZone)
            e = std::make_unique<QVX_AnalElemZone>(index);
        else if (kind == QVX_AnalElemBasic::kSequence)
            e = std::make_unique<QVX_AnalElemSeq>(index);
        else
            return fail("element " + std::to_string(i) + " has the unknown kind " + std::to_string(kind));
        e->m_time = p[4];
        e->m_trackLength = p[5];
        e->m_speed = p[6];
        e->m_averagedCentre = p[7];
        e->m_led = GetI32(p + 8);
        e->m_marker = GetI32(p + 12);
        // Matters for the global element, whose constructor sets -1: the stored index replaces it.
        e->m_index = index;
        e->m_entries = p[20];
        e->m_latency = p[21];
        read.m_elements.push_back(std::move(e));
    }
    list.m_elements = std::move(read.m_elements);
    return true;
}
