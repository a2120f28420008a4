/*
 * Pins the stored form of a session's scale calibration and the conversion of its lengths between
 * units. A record with distinct values is encoded, compared with hand-written bytes, then written
 * to a file and read back. Damaged bytes and a missing file must return false with a message and
 * leave the caller's record as it was. The conversion is run from unit 1 to unit 0 and back.
 */
#include "vantor3/model/sessioncalib.h"

#include "platform/win/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionCalibration, file_round_trips_and_matches_the_layout_bytes)
{
    SessionScaleCalibration c;
    c.used = 1;
    c.units = 1;
    c.type = 1;
    c.barColor = 0x00FF8000;
    c.oneBarEnds = {1, 2, 3, 4};
    c.oneBarLength = 1.0;
    c.horizBarEnds = {-1, 0, 640, 0};
    c.horizBarLength = 2.0;
    c.vertBarEnds = {0, 0, 0, 480};
    c.vertBarLength = -2.0;
    // Little-endian and unpadded: 1 byte for used, 4 each for units, type and colour (13 so far),
    // then three bars of four 32-bit ends and a double, 24 bytes each, 85 in total. For example
    // 640 is 0x0280, stored as 0x80, 0x02.
    const std::vector<std::uint8_t> golden = {
        1, 1, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x80, 0xFF, 0x00,
        1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0,
    };
    ASSERT_EQ(golden.size(), kSessionCalibrationBytes);
    EXPECT_EQ(EncodeSessionCalibration(c), golden);

    norv::test::TempDir dir;
    const std::string path = (dir / "Session1.ktcb").string();
    ASSERT_TRUE(WriteSessionCalibrationFile(path, c));
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    ASSERT_TRUE(WriteSessionCalibrationFile(path, c)); // replaces the read-only file
    SessionScaleCalibration read;
    ASSERT_TRUE(ReadSessionCalibrationFile(path, read));
    EXPECT_EQ(read, c);
}

TEST(SessionCalibration, damaged_or_missing_file_leaves_the_values)
{
    SessionScaleCalibration c;
    c.oneBarLength = 7.0;
    std::vector<std::uint8_t> good = EncodeSessionCalibration(SessionScaleCalibration{});
    std::vector<std::uint8_t> badUnits = good, badType = good;
    // Units start at byte 1 and type at byte 5, so these writes give units 2 and type 3. The third
    // case is one byte short of the full record.
    badUnits[1] = 2;
    badType[5] = 3;
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);
    for (const auto& bad : {badUnits, badType, cut}) {
        std::string error;
        EXPECT_FALSE(DecodeSessionCalibration(bad, c, &error));
        EXPECT_NE(error.find("damaged"), std::string::npos);
        // The 7.0 set beforehand differs from the lengths in the bytes, so a decode that stored
        // values before finding the damage would show here.
        EXPECT_EQ(c.oneBarLength, 7.0);
    }
    norv::test::TempDir dir;
    std::string error;
    EXPECT_FALSE(ReadSessionCalibrationFile((dir / "none.ktcb").string(), c, &error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
    EXPECT_EQ(c.oneBarLength, 7.0);
}

TEST(SessionCalibration, lengths_convert_by_2_54_between_the_units)
{
    SessionScaleCalibration inches;
    inches.units = 1;
    inches.used = 1;
    inches.oneBarEnds = {1, 2, 3, 4};
    inches.oneBarLength = 10.0;
    inches.horizBarLength = 1.0;
    inches.vertBarLength = 2.0;
    // From unit 1 to unit 0 the lengths are multiplied by 2.54: 10 becomes 25.4, and 2 becomes
    // 5.08. The way back divides.
    const SessionScaleCalibration cm = CalibrationInUnits(inches, 0);
    EXPECT_EQ(cm.units, 0);
    EXPECT_DOUBLE_EQ(cm.oneBarLength, 25.4);
    EXPECT_DOUBLE_EQ(cm.horizBarLength, 2.54);
    EXPECT_DOUBLE_EQ(cm.vertBarLength, 5.08);
    EXPECT_EQ(cm.oneBarEnds, inches.oneBarEnds);  // the bars stay where they are on the video
    EXPECT_EQ(cm.used, 1);
    const SessionScaleCalibration back = CalibrationInUnits(cm, 1);
    EXPECT_DOUBLE_EQ(back.oneBarLength, 10.0);
    EXPECT_DOUBLE_EQ(back.vertBarLength, 2.0);
    // The same unit, or a unit that does not exist, changes nothing.
    EXPECT_EQ(CalibrationInUnits(inches, 1), inches);
    EXPECT_EQ(CalibrationInUnits(inches, 5), inches);
}

} // namespace
