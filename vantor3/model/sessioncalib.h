// The scale calibration of a behaviour view: one or two bars laid over the video on marks of
// known real length give the real units (centimetres or inches) per pixel. One model for every
// holder: the source processor keeps the live calibration (and derives the factors from it,
// processing/scalebars.h), the settings records and the session files store it. A session's
// scale-calibration file (.ktcb) holds the calibration of the session's view as it was when the
// session was recorded or last edited; layout: FORMATS.md. The processor applies the values
// under its own lock; this file only reads, writes and converts them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SessionScaleCalibration {
    std::uint8_t used = 0;           // "Use calib"
    std::int32_t units = 0;          // 0 centimetres, 1 inches
    std::int32_t type = 0;           // 0 one bar, 1 two bars (horizontal and vertical), 2 none
    std::uint32_t barColor = 0;      // 0x00BBGGRR
    std::array<std::int32_t, 4> oneBarEnds{};   // x1, y1, x2, y2 in pixels
    double oneBarLength = 0.0;                  // in calibration units
    std::array<std::int32_t, 4> horizBarEnds{};
    double horizBarLength = 0.0;
    std::array<std::int32_t, 4> vertBarEnds{};
    double vertBarLength = 0.0;

    bool operator==(const SessionScaleCalibration&) const = default;
};

constexpr std::size_t kSessionCalibrationBytes = 85;

std::vector<std::uint8_t> EncodeSessionCalibration(const SessionScaleCalibration& c);
// False with a message for a file of another size or with units or type out of range; c is
// then unchanged.
bool DecodeSessionCalibration(const std::vector<std::uint8_t>& bytes, SessionScaleCalibration& c,
                              std::string* error);
// Through "name.tmp", read-only after.
bool WriteSessionCalibrationFile(const std::string& path, const SessionScaleCalibration& c,
                                 std::string* error = nullptr);
// False when the file cannot be opened or is damaged; c is then unchanged.
bool ReadSessionCalibrationFile(const std::string& path, SessionScaleCalibration& c,
                                std::string* error = nullptr);

// The calibration of a view nobody calibrated yet: not used, centimetres, one bar, green bars
// of 100 units each at the quarter positions of a width x height frame (the single and the
// horizontal bar from (W/4, H/2) to (W/4 + W/2, H/2), the vertical one from (W/2, H/4) to
// (W/2, H/4 + H/2); quarters by integer division, so an odd 641 gives 160 and 480).
SessionScaleCalibration DefaultScaleCalibration(int width, int height);

// The calibration in `units` (0 centimetres, 1 inches): the three bar lengths converted by the
// factor 2.54 when c is in the other unit; everything else as in c. Another units value gives c.
SessionScaleCalibration CalibrationInUnits(const SessionScaleCalibration& c, std::int32_t units);
