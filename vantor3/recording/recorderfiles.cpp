/*
 * Turns the recorder's plain structs and per-frame values into the bytes and text lines of its
 * data files. The binary encoders append field by field to a Bytes buffer and hand out its vector,
 * while the text formatters append printf pieces to a string. Nothing is kept between calls, so
 * record numbers and frame times come from the caller. Headers carry a record count of 0, which
 * the caller later overwrites in the file at kRecordCountOffset.
 */
#include "vantor3/recording/recorderfiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace recfile {
namespace {

// Integers are taken apart with shifts, so the low byte comes first on a host of either byte order
// and no struct padding reaches the file: U32(0x01020304) appends 04 03 02 01.
class Bytes {
public:
    void U8(uint8_t v) { b_.push_back(v); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            U8(uint8_t(v >> (8 * i)));
    }
    void F32(float v)
    {
        // The copy takes the float's bit pattern without a cast that breaks aliasing rules; 1.0f
        // is 0x3F800000 and is stored as 00 00 80 3F.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void F64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        U64(bits);
    }
    void Zeros(size_t n) { b_.insert(b_.end(), n, 0); }
    void Colour(const std::array<uint8_t, 3>& c)
    {
        for (uint8_t v : c)
            U8(v);
    }
    // A fixed-width name field: at most width - 1 characters, the rest zero.
    void Name(const std::string& s, size_t width)
    {
        // Width must be at least 1, since width - 1 is unsigned. With width 52, a name of 60
        // characters keeps 51 and gets one zero, and a name of 5 gets 47 zeros, so the field ends
        // in a zero either way.
        const size_t n = std::min(s.size(), width - 1);
        b_.insert(b_.end(), s.begin(), s.begin() + long(n));
        Zeros(width - n);
    }
    void Append(const std::vector<uint8_t>& other) { b_.insert(b_.end(), other.begin(), other.end()); }
    // Moves the buffer out, so this must be the last call on the object.
    std::vector<uint8_t> Take() { return std::move(b_); }

private:
    std::vector<uint8_t> b_;
};

void FileHeader(Bytes& b, uint8_t version, uint8_t flags = 0)
{
    b.U8(version);
    b.U8(flags);
    b.U16(0);
    b.U32(0);  // record count, written at the stop
}

// Used both for counting and for writing the shapes of a zone; with different tests the stored
// number would not match the records that follow.
bool KnownShapeKind(int32_t kind) { return kind >= 0 && kind <= 3; }

void Shape(Bytes& b, int32_t source, int32_t zonePosition, int32_t shapeIndex, const RecordingZoneShape& s)
{
    b.U8('Q');
    b.U8('V');
    b.U8('X');
    b.U8('_');
    // The kind must be 0 to 3 here, which the caller has checked: kind 2 gives 10025 + 2 = 10027,
    // a rectangle.
    b.U16(uint16_t(kCircleType + s.kind));
    b.I32(source);
    b.I32(zonePosition);
    b.I32(shapeIndex);
    b.I32(s.operation);
    // A freehand record has its own order: the angle comes first, then the three index words are
    // repeated before the point count. The other kinds end with the angle.
    if (s.kind == 3) {
        b.F32(s.angle);
        b.I32(source);
        b.I32(zonePosition);
        b.I32(shapeIndex);
        b.I32(int32_t(s.points.size()));
        for (const auto& p : s.points) {
            b.F32(p.x);
            b.F32(p.y);
        }
        return;
    }
    b.F32(s.centreX);
    b.F32(s.centreY);
    b.F32(s.halfX);
    b.F32(s.halfY);
    b.F32(s.angle);
}

void Appendf(std::string& out, const char* format, auto... args)
{
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    // snprintf returns the length it wanted, which may exceed the buffer; the cap of 95 keeps the
    // append inside it, and a negative result appends nothing.
    if (n > 0)
        out.append(buffer, size_t(std::min<int>(n, int(sizeof buffer) - 1)));
}

} // namespace

QVX_TrackHeader TrackHeaderOf(const RecTrackingDescriptor& d)
{
    QVX_TrackHeader h;
    h.format = QVX_TrackHeader::kFormat;
    h.records = 0;
    h.kind = d.objectKind;
    h.points = d.activeObjects;
    h.motion = d.motionMeasure;
    h.slots = d.active;
    return h;
}

std::vector<uint8_t> EncodeTrackingDescriptor(const RecTrackingDescriptor& d)
{
    const auto header = EncodeTrackHeader(TrackHeaderOf(d));
    // Dropping the first 8 bytes, which hold the version and the record count, leaves the
    // descriptor alone.
    return std::vector<uint8_t>(header.begin() + 8, header.end());
}

std::vector<uint8_t> EncodeDataHeaderV4(const RecTrackingDescriptor& d)
{
    const auto header = EncodeTrackHeader(TrackHeaderOf(d));
    return std::vector<uint8_t>(header.begin(), header.end());
}

std::vector<uint8_t> EncodeDataHeaderV5(int32_t sourceIndex, const std::vector<RecordingZone>& zones,
                                        bool computedValues)
{
    Bytes b;
    FileHeader(b, 5, computedValues ? kPhotoDataComputedValues : 0);
    b.U32(uint32_t(zones.size()));
    for (size_t z = 0; z < zones.size(); ++z) {
        const RecordingZone& zone = zones[z];
        int32_t shapes = 0;
        for (const auto& s : zone.shapes)
            shapes += KnownShapeKind(s.kind) ? 1 : 0;
        b.I32(sourceIndex);
        // The position in the list and the zone's own index are both stored, as they can differ;
        // the shape records refer to the position.
        b.I32(int32_t(z));
        b.I32(zone.index);
        b.Name(zone.name, kNameBytes);
        b.I32(zone.threshold);
        b.I32(shapes);
        b.Colour(zone.outlineColour);
        b.Colour(zone.fillColour);
        b.U8(zone.outlineShown ? 1 : 0);
        b.U8(zone.fillShown ? 1 : 0);
        b.U8(zone.grouped ? 1 : 0);
        b.U8(zone.hidden ? 1 : 0);
        b.Zeros(2);
        b.I32(zone.modelWord);
        // Advances only for shapes that are written, so a skipped kind leaves no gap: kinds 0, 9,
        // 2 get indexes 0 and 1, and the zone's count is 2.
        int32_t shapeIndex = 0;
        for (const auto& s : zone.shapes)
            if (KnownShapeKind(s.kind))
                Shape(b, sourceIndex, int32_t(z), shapeIndex++, s);
    }
    return b.Take();
}

std::vector<uint8_t> EncodeDataRecord(uint32_t index, double frameTime, std::span<const int32_t> values)
{
    Bytes b;
    b.U32(index);
    b.F64(frameTime);
    // A record takes 12 bytes plus 4 per value, and nothing in it tells how many values follow.
    for (int32_t v : values)
        b.I32(v);
    return b.Take();
}

std::vector<uint8_t> EncodeEventHeader(const std::vector<RecordingInputEvent>& events)
{
    Bytes b;
    FileHeader(b, 4);
    b.U32(uint32_t(events.size()));
    for (size_t i = 0; i < events.size(); ++i) {
        const RecordingInputEvent& e = events[i];
        b.U32(uint32_t(i));
        b.U32(e.eventNumber);
        b.Name(e.name, kNameBytes);
        b.I32(e.inputLine);
        b.Colour(e.colour);
        b.U8(e.enabled ? 1 : 0);
    }
    return b.Take();
}

std::vector<uint8_t> EncodeEventRecord(uint32_t index, double frameTime, std::span<const uint8_t> states)
{
    Bytes b;
    b.U32(index);
    b.F64(frameTime);
    for (uint8_t s : states)
        b.U8(s);
    return b.Take();
}

std::string FormatDataLine(long number, double frameTime, std::span<const uint16_t> values, bool masked)
{
    std::string line;
    Appendf(line, "%ld, %lf", number, frameTime);
    // The mask keeps the low 10 bits: 3077 (0xC05) is written as 5.
    for (uint16_t v : values)
        Appendf(line, ",%u", unsigned(masked ? (v & 0x3FF) : v));
    line += "\r\n";
    return line;
}

std::string FormatPvtLine(long number, double frameTime, std::span<const float> values)
{
    std::string line;
    Appendf(line, "%ld, %.5lf", number, frameTime);
    for (float v : values) {
        // A NaN fails this test too and is written as missing, while 0 is a valid value and gives
        // ",0.000".
        if (v >= 0)
            Appendf(line, ",%.3f", double(v));
        else
            line += kPvtMissing;
    }
    line += "\r\n";
    return line;
}

std::string FormatPvtHeader(int trackingMode, const RecTrackingDescriptor& d)
{
    std::string line = "Frame,Time";
    switch (trackingMode) {
    case kRecTrackingBody:
        line += ",X,Y";
        if (d.motionMeasure)
            line += ",MotionMeasure";
        break;
    case kRecTrackingLeds:
        for (int i = 0; i < 3; ++i)
            if (d.active[size_t(i)])
                Appendf(line, ",LED%d_X,LED%d_Y", i + 1, i + 1);
        break;
    case kRecTrackingMarkers:
    case kRecTrackingExtendedMarkers:
        for (int i = 0; i < 12; ++i)
            if (d.active[size_t(i)])
                Appendf(line, ",Mrk%d_X,Mrk%d_Y", i + 1, i + 1);
        break;
    default:
        break;
    }
    line += "\r\n";
    return line;
}

std::string PvtPathOf(const std::string& textPath)
{
    // Without this test size() - 3 would wrap around for a shorter path. "a/b.txt" becomes
    // "a/b.PVT".
    if (textPath.size() < 3)
        return "PVT";
    return textPath.substr(0, textPath.size() - 3) + "PVT";
}

} // namespace recfile
