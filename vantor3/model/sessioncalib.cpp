/*
 * Converts a SessionScaleCalibration to and from a fixed little-endian record, and computes
 * default and unit-converted calibrations. The encoder and the decoder name the fields in the same
 * order and must change together. The file functions only join this codec to WriteFileReplacing
 * and ReadWholeFile.
 */
#include "vantor3/model/sessioncalib.h"

#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/trackevent.h"

#include <cstring>

namespace {

// Shifting makes the byte order independent of the machine: 0x0000FF00 is written as 00 FF 00 00.
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutI32(std::vector<std::uint8_t>& b, std::int32_t v) { PutU32(b, static_cast<std::uint32_t>(v)); }

void PutF64(std::vector<std::uint8_t>& b, double v)
{
    std::uint64_t bits;
    // Copies the bit pattern, so the value returns exactly, without any text rounding.
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }

double GetF64(const std::uint8_t* p)
{
    // The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
    const std::uint64_t bits = GetU32(p) | static_cast<std::uint64_t>(GetU32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void PutBar(std::vector<std::uint8_t>& b, const std::array<std::int32_t, 4>& ends, double length)
{
    for (std::int32_t v : ends)
        PutI32(b, v);
    PutF64(b, length);
}

// Reads 24 bytes (four 4-byte ends and an 8-byte length) without a check of its own and returns
// the position behind them, so that calls can be chained.
const std::uint8_t* GetBar(const std::uint8_t* p, std::array<std::int32_t, 4>& ends, double& length)
{
    for (int i = 0; i < 4; ++i)
        ends[i] = GetI32(p + 4 * i);
    length = GetF64(p + 16);
    return p + 24;
}

} // namespace

// The size is 1 + 3 * 4 = 13 bytes of leading fields plus 3 * 24 for the bars, 85 in total. A new
// field must also change kSessionCalibrationBytes, or the decoder refuses what is written here.
std::vector<std::uint8_t> EncodeSessionCalibration(const SessionScaleCalibration& c)
{
    std::vector<std::uint8_t> b;
    b.push_back(c.used);
    PutI32(b, c.units);
    PutI32(b, c.type);
    PutU32(b, c.barColor);
    PutBar(b, c.oneBarEnds, c.oneBarLength);
    PutBar(b, c.horizBarEnds, c.horizBarLength);
    PutBar(b, c.vertBarEnds, c.vertBarLength);
    return b;
}

bool DecodeSessionCalibration(const std::vector<std::uint8_t>& bytes, SessionScaleCalibration& c,
                              std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "the calibration file is damaged: " + why;
        return false;
    };
    // Must come before the first read: the fixed offsets below rely on the exact size, and even
    // p[0] needs a byte to be there.
    if (bytes.size() != kSessionCalibrationBytes)
        return fail(std::to_string(bytes.size()) + " bytes instead of " + std::to_string(kSessionCalibrationBytes));
    SessionScaleCalibration r;
    const std::uint8_t* p = bytes.data();
    r.used = p[0];
    r.units = GetI32(p + 1);
    r.type = GetI32(p + 5);
    r.barColor = GetU32(p + 9);
    if (r.units < 0 || r.units > 1)
        return fail("units " + std::to_string(r.units));
    if (r.type < 0 || r.type > 2)
        return fail("calibration type " + std::to_string(r.type));
    p = GetBar(p + 13, r.oneBarEnds, r.oneBarLength);
    p = GetBar(p, r.horizBarEnds, r.horizBarLength);
    GetBar(p, r.vertBarEnds, r.vertBarLength);
    // The caller's value is assigned only here, after the last check, so a failure leaves it as it
    // was.
    c = r;
    return true;
}

bool WriteSessionCalibrationFile(const std::string& path, const SessionScaleCalibration& c, std::string* error)
{
    return WriteFileReplacing(path, EncodeSessionCalibration(c), error);
}

bool ReadSessionCalibrationFile(const std::string& path, SessionScaleCalibration& c, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    // Decoding runs only after a successful read, so error keeps the message of the step that
    // failed.
    return ReadWholeFile(path, bytes, error) && DecodeSessionCalibration(bytes, c, error);
}

SessionScaleCalibration DefaultScaleCalibration(int width, int height)
{
    SessionScaleCalibration c;
    c.used = 0;
    c.units = 0;
    c.type = 0;
    c.barColor = QVX_MakeColorRef(0, 255, 0);  // green
    const int halfW = width / 2, halfH = height / 2;
    // For a height of 481, halfH is 240 and quarterH 120, so the vertical bar runs from 120 to
    // 360.
    const int quarterW = halfW / 2, quarterH = halfH / 2;
    c.horizBarEnds = {quarterW, halfH, quarterW + halfW, halfH};
    c.vertBarEnds = {halfW, quarterH, halfW, quarterH + halfH};
    c.oneBarEnds = c.horizBarEnds;
    c.oneBarLength = 100.0;
    c.horizBarLength = 100.0;
    c.vertBarLength = 100.0;
    return c;
}

SessionScaleCalibration CalibrationInUnits(const SessionScaleCalibration& c, std::int32_t units)
{
    // An unknown unit on either side has no factor, so the calibration is returned as it is.
    if ((units != 0 && units != 1) || c.units == units || (c.units != 0 && c.units != 1))
        return c;
    SessionScaleCalibration out = c;
    // Inches to centimetres multiplies by 2.54; centimetres to inches divides.
    const double factor = units == 0 ? 2.54 : 1.0 / 2.54;
    out.units = units;
    // Only the real lengths change; the bar ends are pixels and do not depend on the unit.
    out.oneBarLength *= factor;
    out.horizBarLength *= factor;
    out.vertBarLength *= factor;
    return out;
}
