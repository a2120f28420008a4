// Analysis elements: what the analysis of recorded sessions computes, one element for the whole
// arena (the global element, always first), then one per zone, then one per zone sequence.
//
// One global list exists (GlobalAnalElemList). The user-interface thread changes it; the
// analysis and export jobs read it while they run, and the commands that change it are
// disabled while a job runs, so it has no lock of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QVX_Arena;

class QVX_AnalElemBasic {
public:
    static constexpr int kGlobal = 0;
    static constexpr int kZone = 1;
    static constexpr int kSequence = 2;

    QVX_AnalElemBasic() : QVX_AnalElemBasic(kGlobal, -1) {}
    virtual ~QVX_AnalElemBasic() = default;
    virtual std::unique_ptr<QVX_AnalElemBasic> Clone() const { return std::make_unique<QVX_AnalElemBasic>(*this); }

    int GetKind() const { return m_kind; }

    // Compute flags (1 = compute): duration, track length, average speed; the object flag 1
    // follows the averaged centre of gravity of all active objects instead of one LED or marker.
    std::uint8_t m_time = 1;
    std::uint8_t m_trackLength = 1;
    std::uint8_t m_speed = 1;
    std::uint8_t m_averagedCentre = 1;
    std::int32_t m_led = -1;
    std::int32_t m_marker = -1;
    // Zone or sequence index (zone and sequence elements; -1 for the global element).
    std::int32_t m_index = -1;
    // Entries or occurrences, latency (zone and sequence elements).
    std::uint8_t m_entries = 1;
    std::uint8_t m_latency = 1;

protected:
    QVX_AnalElemBasic(int kind, int index) : m_index(index), m_kind(kind) {}
    int m_kind;
};

class QVX_AnalElemZone : public QVX_AnalElemBasic {
public:
    explicit QVX_AnalElemZone(int zone) : QVX_AnalElemBasic(kZone, zone) {}
    std::unique_ptr<QVX_AnalElemBasic> Clone() const override { return std::make_unique<QVX_AnalElemZone>(*this); }
};

class QVX_AnalElemSeq : public QVX_AnalElemBasic {
public:
    explicit QVX_AnalElemSeq(int sequence) : QVX_AnalElemBasic(kSequence, sequence) {}
    std::unique_ptr<QVX_AnalElemBasic> Clone() const override { return std::make_unique<QVX_AnalElemSeq>(*this); }
};

class QVX_AnalElemList {
public:
    QVX_AnalElemList() = default;
    QVX_AnalElemList(const QVX_AnalElemList& other);
    QVX_AnalElemList& operator=(const QVX_AnalElemList& other);

    void Clear() { m_elements.clear(); }
    // One global element, one per zone (0 .. zones-1), one per sequence (0 .. sequences-1).
    void Rebuild(int zones, int sequences);
    // The zones of source 0's arena (none without an arena) and the sequence count.
    void Rebuild(const QVX_Arena* arena, int sequences);

    std::size_t GetCount() const { return m_elements.size(); }
    QVX_AnalElemBasic* GetElement(std::size_t i) const { return i < m_elements.size() ? m_elements[i].get() : nullptr; }

    // Position of the element of that zone or sequence, -1 when there is none.
    int FindZoneElement(int zone) const;
    int FindSequenceElement(int sequence) const;
    bool HasZoneElement(int zone) const { return FindZoneElement(zone) >= 0; }
    bool HasSequenceElement(int sequence) const { return FindSequenceElement(sequence) >= 0; }
    // A new zone element after the last zone element (after the global element when none).
    void InsertZoneElement(int zone);
    // A new sequence element after the zone elements and the sequence elements before it.
    void InsertSequenceElement(int sequence);
    // Removes the element of that zone (searched from the second element on) and lowers the
    // index of every later zone element by one; nothing when none matches.
    void RemoveZoneElement(int zone);
    void RemoveSequenceElement(int sequence);

    std::vector<std::unique_ptr<QVX_AnalElemBasic>> m_elements;

private:
    int Find(int kind, int index) const;
    void Remove(int kind, int index);
};

QVX_AnalElemList& GlobalAnalElemList();

// Analysis-parameter file (.ktap, FORMATS.md): int32 count, then 22 bytes per element. A list
// without elements is the single int32 0.
std::vector<std::uint8_t> EncodeAnalysisParams(const QVX_AnalElemList& list);
// On failure the list is unchanged.
bool DecodeAnalysisParams(const std::vector<std::uint8_t>& bytes, QVX_AnalElemList& list, std::string* error);
