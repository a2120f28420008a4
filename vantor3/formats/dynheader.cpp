/*
 * Lays out, fills and reads the block of values stored with each frame. While building, each added
 * entry gets the current end of the block as its offset, and BuildHeader() writes the same order
 * as id and count pairs; DecodeDynHeader() walks such pairs and arrives at the same offsets.
 * MakeBuffers4DynValues() must follow either path: it allocates the buffer and the per-id event
 * table on which the setters and getters rely. These reach a value through ElementOffset() or
 * EventOffset(), which return kNoOffset for what the layout or buffer lacks.
 */
#include "vantor3/formats/dynheader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

using namespace settings;

namespace {

// The sizes include the 4-byte entry id in front of each element, so a position is 4 + 4 + 4 = 12
// bytes. DecodeDynHeader() takes the result 0 as the sign of an unknown id.
size_t FixedElementSize(int32_t id)
{
    switch (id) {
    case DynHeader::kFrameTime: return 16;
    case DynHeader::kFrameNumber: return 8;
    case DynHeader::kPositions: return 12;
    case DynHeader::kEntry2003: return 16;
    case DynHeader::kEntry3000:
    case DynHeader::kEntry3001: return 8;
    default: return 0;
    }
}

void PutI32(std::vector<uint8_t>& buf, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        buf[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// Does no bounds check: at must come from ElementOffset() or EventOffset(), which make sure that
// the whole element lies in the buffer. A T other than float or double is stored as an int32.
template <class T> void Put(std::vector<uint8_t>& buf, size_t at, T v)
{
    ByteWriter w;
    if constexpr (std::is_same_v<T, float>)
        w.F32(v);
    else if constexpr (std::is_same_v<T, double>)
        w.F64(v);
    else
        w.I32(v);
    std::memcpy(buf.data() + at, w.Bytes().data(), w.Size());
}

template <class T> T Get(const std::vector<uint8_t>& buf, size_t at)
{
    ByteReader r(std::span<const uint8_t>(buf).subspan(at, sizeof(T)));
    if constexpr (std::is_same_v<T, float>)
        return r.F32();
    else if constexpr (std::is_same_v<T, double>)
        return r.F64();
    else
        return r.I32();
}

} // namespace

// Problems already collected are kept, so a report about an earlier header survives until
// TakeProblems().
void DynHeader::Reset()
{
    running_ = 0;
    count2000_ = count2001_ = count2002_ = count2003_ = count3000_ = count3001_ = 0;
    off2000_ = off2001_ = off2002_ = off2003_ = off3000_ = off3001_ = kNoOffset;
    events_.clear();
    for (auto& v : eventOffsetsById_)
        v.clear();
    values_.clear();
    headerSize_ = 0;
}

void DynHeader::Problem(const char* format, int32_t id)
{
    char text[128];
    std::snprintf(text, sizeof text, format, id);
    problems_.push_back({kAviDataErrorTitle, text});
}

// Elements of one id form a single run from the offset of the first, so calls for the same id must
// not be separated by other entries. After time (16) and number (8), two positions start at 24 and
// move the end to 24 + 2 * 12 = 48.
void DynHeader::AddFixed(int32_t id, int n)
{
    if (n <= 0)
        return;
    size_t* off = nullptr;
    int* count = nullptr;
    switch (id) {
    case kFrameTime: off = &off2000_; count = &count2000_; break;
    case kFrameNumber: off = &off2001_; count = &count2001_; break;
    case kPositions: off = &off2002_; count = &count2002_; break;
    case kEntry2003: off = &off2003_; count = &count2003_; break;
    case kEntry3000: off = &off3000_; count = &count3000_; break;
    case kEntry3001: off = &off3001_; count = &count3001_; break;
    default: return;
    }
    if (*count == 0)
        *off = running_;
    *count += n;
    running_ += static_cast<size_t>(n) * FixedElementSize(id);
}

void DynHeader::AddFrameTime()
{
    if (count2000_ == 0)
        AddFixed(kFrameTime, 1);
}

void DynHeader::AddFrameNumber()
{
    if (count2001_ == 0)
        AddFixed(kFrameNumber, 1);
}

void DynHeader::AddPositions(int n) { AddFixed(kPositions, n); }
void DynHeader::AddEntry3000() { AddFixed(kEntry3000, 1); }
void DynHeader::AddEntry3001() { AddFixed(kEntry3001, 1); }

bool DynHeader::AddEvent2header(int32_t id)
{
    if (!IsEventId(id)) {
        Problem("Wrong Event Id in AddEvent2header : Id = %d!", id);
        return false;
    }
    events_.push_back({id, running_});
    running_ += EventValueSize(id);
    return true;
}

// Call this after the layout is complete, since the buffer gets its final size here and earlier
// values are lost. With events 2005, 2011, 2005 at offsets 24, 40, 48, the table for 2005 becomes
// {24, 48}, so index 1 means the second event of that id.
void DynHeader::MakeBuffers4DynValues()
{
    values_.assign(running_, 0);
    auto stamp = [&](size_t off, int count, int32_t id) {
        for (int i = 0; i < count && off != kNoOffset; ++i)
            PutI32(values_, off + static_cast<size_t>(i) * FixedElementSize(id), id);
    };
    stamp(off2000_, count2000_, kFrameTime);
    stamp(off2001_, count2001_, kFrameNumber);
    stamp(off2002_, count2002_, kPositions);
    stamp(off2003_, count2003_, kEntry2003);
    stamp(off3000_, count3000_, kEntry3000);
    stamp(off3001_, count3001_, kEntry3001);
    for (auto& v : eventOffsetsById_)
        v.clear();
    for (const Event& e : events_) {
        PutI32(values_, e.offset, e.id);
        eventOffsetsById_[static_cast<size_t>(e.id - kFirstEventId)].push_back(e.offset);
    }
}

// Time and number are written unconditionally, so both must have been added. The Add calls must
// also have followed the order used here, because decoding derives the offsets from header order
// alone.
std::vector<uint8_t> DynHeader::BuildHeader()
{
    ByteWriter w;
    auto entry = [&](int32_t id, int n) {
        w.I32(id);
        w.I32(n);
    };
    entry(kFrameTime, 1);
    entry(kFrameNumber, 1);
    if (count2002_ > 0)
        entry(kPositions, count2002_);
    if (count2003_ > 0)
        entry(kEntry2003, count2003_);
    if (count3000_ > 0)
        entry(kEntry3000, count3000_);
    if (count3001_ > 0)
        entry(kEntry3001, count3001_);
    for (const Event& e : events_)
        entry(e.id, 1);
    headerSize_ = w.Size();
    return w.Take();
}

// Example: {2000,1}{2001,1}{2002,2}{2005,1} gives the offsets 0, 16, 24 and 48, a block of 64
// bytes and a header size of 32.
bool DynHeader::DecodeDynHeader(std::span<const uint8_t> header)
{
    ByteReader r(header);
    bool inEvents = false;
    if (header.empty()) {
        Problem("Empty per-frame header in DecodeDynHeader : Id = %d!", 0);
        return false;
    }
    while (!r.AtEnd()) {
        int32_t id = r.I32();
        int32_t n = r.I32();
        // A header whose length is not a multiple of 8 ends here, after its whole pairs were
        // taken.
        if (r.Failed()) {
            Problem("Per-frame header cut short in DecodeDynHeader : Id = %d!", id);
            return false;
        }
        if (IsEventId(id)) {
            // Every event entry is one event, whatever its count says.
            inEvents = true;
            if (running_ + EventValueSize(id) > kMaxBlockSize) {
                Problem("Damaged per-frame header in DecodeDynHeader : Id = %d!", id);
                return false;
            }
            events_.push_back({id, running_});
            running_ += EventValueSize(id);
            continue;
        }
        size_t size = FixedElementSize(id);
        if (inEvents || size == 0) {
            // Its values' size is unknown (or it stands among the events): the offsets of
            // everything behind it would be guesses.
            Problem(inEvents ? "Wrong Event Id in DecodeDynHeader : Id = %d!"
                             : "Wrong Entry Id in DecodeDynHeader : Id = %d!",
                    id);
            return false;
        }
        if (id == kFrameTime || id == kFrameNumber)
            n = 1;
        // The negative test comes first because the cast would turn such a count into a huge one.
        // The subtraction cannot wrap, as this test and the one for events keep running_ at or
        // below kMaxBlockSize.
        if (n < 0 || static_cast<uint64_t>(n) * size > kMaxBlockSize - running_) {
            Problem("Damaged per-frame header in DecodeDynHeader : Id = %d!", id);
            return false;
        }
        if (id == kFrameTime || id == kFrameNumber) {
            // A repeated entry points at its last place, as the stored order says.
            (id == kFrameTime ? off2000_ : off2001_) = running_;
            (id == kFrameTime ? count2000_ : count2001_) = 1;
            running_ += size;
        } else {
            AddFixed(id, n);
        }
    }
    headerSize_ = header.size();
    return true;
}

int DynHeader::GetEventCount(int32_t id) const
{
    if (!IsEventId(id))
        return 0;
    return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.id == id; }));
}

std::vector<int32_t> DynHeader::EventIds() const
{
    std::vector<int32_t> ids;
    for (const Event& e : events_)
        ids.push_back(e.id);
    return ids;
}

// Answers kNoOffset before MakeBuffers4DynValues(), when the buffer is still empty, and also for
// 2003, which has no case here. Position 1 of a run at 24 is at 24 + 12 = 36.
size_t DynHeader::ElementOffset(int32_t id, int i) const
{
    size_t off = kNoOffset;
    int count = 0;
    switch (id) {
    case kFrameTime: off = off2000_; count = count2000_; break;
    case kFrameNumber: off = off2001_; count = count2001_; break;
    case kPositions: off = off2002_; count = count2002_; break;
    case kEntry3000: off = off3000_; count = count3000_; break;
    case kEntry3001: off = off3001_; count = count3001_; break;
    default: break;
    }
    if (off == kNoOffset || i < 0 || i >= count)
        return kNoOffset;
    size_t at = off + static_cast<size_t>(i) * FixedElementSize(id);
    return at + FixedElementSize(id) <= values_.size() ? at : kNoOffset;
}

size_t DynHeader::EventOffset(int32_t id, int i) const
{
    if (!IsEventId(id) || i < 0)
        return kNoOffset;
    const auto& offs = eventOffsetsById_[static_cast<size_t>(id - kFirstEventId)];
    if (static_cast<size_t>(i) >= offs.size())
        return kNoOffset;
    size_t at = offs[static_cast<size_t>(i)];
    return at + EventValueSize(id) <= values_.size() ? at : kNoOffset;
}

void DynHeader::SetFrameTime(double t)
{
    // The double starts at 8, behind the id and the padding; the id stays as stamped.
    if (size_t at = ElementOffset(kFrameTime, 0); at != kNoOffset)
        Put(values_, at + 8, t);
}

void DynHeader::SetFrameNumber(int32_t n)
{
    if (size_t at = ElementOffset(kFrameNumber, 0); at != kNoOffset)
        Put(values_, at + 4, n);
}

void DynHeader::SetPosition(int i, float x, float y)
{
    if (size_t at = ElementOffset(kPositions, i); at != kNoOffset) {
        Put(values_, at + 4, x);
        Put(values_, at + 8, y);
    }
}

void DynHeader::SetEntry3000(int32_t v)
{
    if (size_t at = ElementOffset(kEntry3000, 0); at != kNoOffset)
        Put(values_, at + 4, v);
}

void DynHeader::SetEntry3001(int32_t v)
{
    if (size_t at = ElementOffset(kEntry3001, 0); at != kNoOffset)
        Put(values_, at + 4, v);
}

// The id's size decides what is stored: 8 bytes hold the state only, 12 add first, 16 add second.
// Members without room are dropped silently and the result is still true.
bool DynHeader::SetEventValue(int32_t id, int i, const DynEventValue& v)
{
    size_t at = EventOffset(id, i);
    if (at == kNoOffset)
        return false;
    values_[at + 4] = v.state;
    if (EventValueSize(id) >= 12)
        Put(values_, at + 8, v.first);
    if (EventValueSize(id) >= 16)
        Put(values_, at + 12, v.second);
    return true;
}

// A missing entry and a stored zero both give 0.0.
double DynHeader::GetTime() const
{
    size_t at = ElementOffset(kFrameTime, 0);
    return at == kNoOffset ? 0.0 : Get<double>(values_, at + 8);
}

int32_t DynHeader::GetFrameNumber() const
{
    size_t at = ElementOffset(kFrameNumber, 0);
    return at == kNoOffset ? 0 : Get<int32_t>(values_, at + 4);
}

std::optional<PointF> DynHeader::GetPosition(int i) const
{
    size_t at = ElementOffset(kPositions, i);
    if (at == kNoOffset)
        return std::nullopt;
    return PointF{Get<float>(values_, at + 4), Get<float>(values_, at + 8)};
}

// Example: a stored 70000 reads back as 70000 - 65536 = 4464.
uint16_t DynHeader::GetEntry3000() const
{
    size_t at = ElementOffset(kEntry3000, 0);
    return at == kNoOffset ? 0 : static_cast<uint16_t>(Get<int32_t>(values_, at + 4) & 0xFFFF);
}

uint8_t DynHeader::GetEntry3001() const
{
    size_t at = ElementOffset(kEntry3001, 0);
    return at == kNoOffset ? 0 : static_cast<uint8_t>(Get<int32_t>(values_, at + 4) & 0xFF);
}

// Members that the id has no room for keep their default 0.
std::optional<DynEventValue> DynHeader::GetEventValue(int32_t id, int i) const
{
    size_t at = EventOffset(id, i);
    if (at == kNoOffset)
        return std::nullopt;
    DynEventValue v;
    v.state = values_[at + 4];
    if (EventValueSize(id) >= 12)
        v.first = Get<float>(values_, at + 8);
    if (EventValueSize(id) >= 16)
        v.second = Get<float>(values_, at + 12);
    return v;
}

bool DynHeader::StoreValues(std::span<uint8_t> dst) const
{
    if (dst.size() < values_.size())
        return false;
    std::copy(values_.begin(), values_.end(), dst.begin());
    return true;
}

// The length needed comes from the layout, so the buffer must be made first. The ids in src
// replace the stamped ones without being compared, and the getters go on using the layout's
// offsets.
bool DynHeader::LoadValues(std::span<const uint8_t> src)
{
    if (src.size() < values_.size())
        return false;
    std::copy(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(values_.size()), values_.begin());
    return true;
}
