// DynHeader: the per-frame values of a recorded frame and the header that describes them.
//
// A recording describes once, in its header, which values each frame carries: a list of
// {int32 entry id, int32 count} pairs. Each frame then stores only its value block, the values
// of the entries in header order, back to back:
//   2000  1 x 16 bytes  int32 2000, 4 bytes padding, double frame time
//   2001  1 x 8         int32 2001, int32 frame number
//   2002  n x 12        int32 2002, float x, float y  (one per tracked object)
//   2003  n x 16        (kept when a stored header holds it; no layout is built with it)
//   3000  n x 8         int32 3000, int32 value (read back as its low 16 bits)
//   3001  n x 8         int32 3001, int32 value (read back as its low 8 bits)
//   2004-2011  one per event: int32 id, uint8 state, 3 bytes padding, then the event's floats
//              (16 bytes for 2005 and 2006, 8 for 2011, 12 for the others)
// The header holds {2000,1}{2001,1}, then {2002,n}{2003,n}{3000,n}{3001,n} where n > 0, then one
// {event id, 1} per event in the order the events were added.
//
// Recording builds the layout (Add..., AddEvent2header, MakeBuffers4DynValues, BuildHeader);
// playback decodes a stored header (DecodeDynHeader, MakeBuffers4DynValues). The value buffer
// holds one frame's values; setters fill it, StoreValues copies it out, LoadValues copies a
// stored block in and the getters read it.
//
// Damaged headers: an entry cut short, a negative count, a block larger than kMaxBlockSize or
// an id that is not an entry id stops the decoding there; the entries before it are kept and
// the problem is handed back (TakeProblems), for the caller to show or log.
//
// One DynHeader belongs to one source processor and is used on that processor's thread only.
#pragma once

#include "vantor3/formats/bytes.h"
#include "vantor3/formats/problem.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One event's value. 2004 and 2008: first = the current value. 2005 and 2006: first = the
// threshold, second = the current value. 2009: first = the threshold. 2007 and 2010: first is
// written 0. 2011: the state only.
struct DynEventValue {
    uint8_t state = 0;
    float first = 0;
    float second = 0;
    bool operator==(const DynEventValue&) const = default;
};

class DynHeader {
public:
    static constexpr int32_t kFrameTime = 2000;
    static constexpr int32_t kFrameNumber = 2001;
    static constexpr int32_t kPositions = 2002;
    static constexpr int32_t kEntry2003 = 2003;
    static constexpr int32_t kEntry3000 = 3000;
    static constexpr int32_t kEntry3001 = 3001;
    static constexpr int32_t kFirstEventId = 2004;
    static constexpr int32_t kLastEventId = 2011;
    // Far above any real layout (a few hundred bytes); a stored header asking for more is damaged.
    static constexpr size_t kMaxBlockSize = 1 << 20;

    static constexpr bool IsEventId(int32_t id) { return id >= kFirstEventId && id <= kLastEventId; }
    // Bytes of one event value of the id; 0 for an id that is not an event id.
    static constexpr size_t EventValueSize(int32_t id)
    {
        if (!IsEventId(id))
            return 0;
        return (id == 2005 || id == 2006) ? 16 : id == 2011 ? 8 : 12;
    }

    DynHeader() { Reset(); }

    // Zero counts, offsets and buffers; the next layout starts empty.
    void Reset();

    // Layout building, in this order (each advances the running block size).
    void AddFrameTime();
    void AddFrameNumber();
    void AddPositions(int n);
    void AddEntry3000();
    void AddEntry3001();
    // An id outside 2004-2011 adds nothing and leaves a problem ("Wrong Event Id in
    // AddEvent2header : Id = %d!").
    bool AddEvent2header(int32_t id);

    // Allocates the value buffer for the layout and writes each value's entry id into it.
    void MakeBuffers4DynValues();
    // The stored header of the layout; its size is kept (HeaderSize).
    std::vector<uint8_t> BuildHeader();
    // Rebuilds the layout from a stored header (after Reset). False when the header is damaged;
    // the entries before the damage are kept.
    bool DecodeDynHeader(std::span<const uint8_t> header);

    size_t BlockSize() const { return running_; }
    size_t HeaderSize() const { return headerSize_; }
    int PositionCount() const { return count2002_; }
    int Count2003() const { return count2003_; }
    int Count3000() const { return count3000_; }
    int Count3001() const { return count3001_; }
    int GetEventCount() const { return static_cast<int>(events_.size()); }
    int GetEventCount(int32_t id) const;
    // The event ids in order.
    std::vector<int32_t> EventIds() const;

    // Per frame. Setters for an element the layout lacks do nothing.
    void SetFrameTime(double t);
    void SetFrameNumber(int32_t n);
    void SetPosition(int i, float x, float y);
    void SetEntry3000(int32_t v);
    void SetEntry3001(int32_t v);
    bool SetEventValue(int32_t id, int i, const DynEventValue& v);

    double GetTime() const;
    int32_t GetFrameNumber() const;
    std::optional<settings::PointF> GetPosition(int i) const;
    uint16_t GetEntry3000() const;
    uint8_t GetEntry3001() const;
    std::optional<DynEventValue> GetEventValue(int32_t id, int i) const;

    // Copies the value block out; false when dst is smaller than the block.
    bool StoreValues(std::span<uint8_t> dst) const;
    // Copies a stored block in; false (nothing copied) when src is shorter than the block.
    bool LoadValues(std::span<const uint8_t> src);
    std::span<const uint8_t> Values() const { return values_; }

    // The names the exports and the extractor use for the same operations.
    std::optional<settings::PointF> GetCoordinatePair(int i) const { return GetPosition(i); }
    uint16_t GetMotionMeasure() const { return GetEntry3000(); }
    bool CopyValues(std::span<const uint8_t> frameData) { return LoadValues(frameData); }

    std::vector<SettingsProblem> TakeProblems() { return std::move(problems_); }

private:
    struct Event {
        int32_t id;
        size_t offset;
    };
    static constexpr size_t kNoOffset = static_cast<size_t>(-1);

    void Problem(const char* format, int32_t id);
    void AddFixed(int32_t id, int n);
    size_t ElementOffset(int32_t id, int i) const;
    size_t EventOffset(int32_t id, int i) const;

    size_t running_ = 0;
    int count2000_ = 0, count2001_ = 0, count2002_ = 0, count2003_ = 0, count3000_ = 0, count3001_ = 0;
    size_t off2000_ = kNoOffset, off2001_ = kNoOffset, off2002_ = kNoOffset, off2003_ = kNoOffset,
           off3000_ = kNoOffset, off3001_ = kNoOffset;
    std::vector<Event> events_;
    std::array<std::vector<size_t>, 8> eventOffsetsById_; // index id - 2004
    std::vector<uint8_t> values_;
    size_t headerSize_ = 0;
    std::vector<SettingsProblem> problems_;
};
