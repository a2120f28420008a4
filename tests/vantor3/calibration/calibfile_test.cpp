/*
 * Checks how CTavima saves and loads its calibration file, against bytes and text lines built by
 * hand, so that a mistake shared by writer and reader still shows. Bytes assembles records,
 * GoldenTwoCameras is the reference file and TextFormLines the same calibration as text, while
 * Engine joins a CTavima to its configuration and a host that keeps the warnings. A test either
 * fills an engine, writes records in file order and compares the bytes, or puts a file in a temp
 * folder, loads it and looks at result, last error and engine state. A load gives 1 for loaded, 0
 * for missing or refused and 2 for fewer cameras than the configuration has. Several tests also
 * check that a refusal changes neither the engine nor the file.
 */
#include "support/fake_calibrationhost.h"
#include "vantor3/devices/tavima.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Little-endian bytes built by hand from the record layout (not by the writer).
struct Bytes {
    std::vector<std::uint8_t> b;
    // Appends the characters without a terminator or a length, so the file header takes exactly 26
    // bytes and the first tag follows at offset 26.
    Bytes& text(const char* s) { b.insert(b.end(), s, s + std::strlen(s)); return *this; }
    Bytes& i32(std::int32_t v)
    {
        // Shifting the unsigned value puts the low byte first whatever the host's byte order: 1070
        // (0x042E) becomes 2E 04 00 00.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& u8(std::uint8_t v) { b.push_back(v); return *this; }
    // The float's bit pattern goes out through i32, so it gets the same byte order without any
    // numeric conversion.
    Bytes& f32(float v) { std::uint32_t u; std::memcpy(&u, &v, 4); return i32(static_cast<std::int32_t>(u)); }
    Bytes& f64(double v)
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
};

// A file that cannot be opened reads as an empty vector, so a comparison with the golden bytes
// fails instead of throwing.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the path held before. The stream closes on return, so the bytes are complete on
// disk when the caller loads the file.
void WriteAll(const std::filesystem::path& p, const std::vector<std::uint8_t>& b)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Keeps each warning text in the order shown, so a test can check both that a refusal warned
// exactly once and what it said.
class RecordingHost : public FakeCalibrationHost {
public:
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
    std::vector<std::string> warnings;
};

struct Engine {
    // Turns on the first `cameras` cameras and gives the engine the same source count; a test that
    // needs the Files configuration changes config afterwards.
    Engine(int cameras = 2)
    {
        config.configuration = VideoConfiguration::Cameras;
        for (int i = 0; i < cameras; ++i)
            config.cameraOn[i] = true;
        tav.SetVideoConfig(&config);
        tav.SetSourceCount(cameras);
        tav.SetHost(&host);
        tav.SetReconstruction(nullptr);
    }
    // Camera c with known values; R rows of poses.
    void FillCamera(int c, int rows)
    {
        // Each value encodes its camera and position, so a swapped camera, row or column shows up
        // in a comparison. Element 4 of camera 1's matrix is 100 + 4 + 0.5 = 104.5. The matrix and
        // the distortion are written in place, so the engine must already have allocated them.
        for (int i = 0; i < 9; ++i)
            tav.cameraMatrix[c].at<double>(i / 3, i % 3) = 100 * c + i + 0.5;
        for (int i = 0; i < 4; ++i)
            tav.distortion[c].at<double>(0, i) = -0.01 * (i + 1) - c;
        // The pose and error matrices are sized here, before the loops below write into them.
        // `rows` is the snapshot count plus one reference row, or plus two for the middle camera
        // of a chain.
        tav.CreatePoseMatrix(c, rows);
        tav.CreateErrorRow(c, rows);
        for (int r = 0; r < rows; ++r) {
            // Camera 1, row 1, column 5 gives 1000 + 10 + 5 + 0.25 = 1015.25, a value the round
            // trip test looks up.
            for (int k = 0; k < 6; ++k)
                tav.poseRows[c].at<double>(r, k) = c * 1000 + r * 10 + k + 0.25;
            tav.errorRow[c].at<double>(0, r) = 0.1 * (r + 1) + c;
        }
        tav.overallError[c] = 0.75 + c;
    }
    // The engine is handed the addresses of config and host. They are declared before tav, so they
    // are constructed before it and destroyed after it.
    VideoConfigState config;
    RecordingHost host;
    CTavima tav{640, 480, 50};
};

// The reference file, 664 bytes long: 26 of header, 52 of settings (35 + 8 + 9), 248 for each
// camera (112 + 104 + 32), 80 for the pair and 10 for the sides. Other tests cut or patch it at
// fixed offsets such as 78 and 200, so a change of layout here means changing those offsets too.
Bytes GoldenTwoCameras()
{
    Bytes g;
    g.text("Norvek calibration file 3D");
    // The board is stored in squares, 8 x 5, while the engine counts inner corners, 7 x 4. The 1
    // after the square size is the snapshot count, which is why each camera below has two pose
    // rows.
    g.i32(1070).i32(8).i32(5).f32(24.88f).i32(1).i32(3).i32(3).u8(1).u8(0).i32(10).u8(0);
    g.i32(1067).i32(0);
    g.i32(1068).u8(0).i32(10);
    for (int c = 0; c < 2; ++c) {
        g.i32(1056).i32(c);
        for (int i = 0; i < 9; ++i)
            g.f64(100 * c + i + 0.5);
        for (int i = 0; i < 4; ++i)
            g.f64(-0.01 * (i + 1) - c);
        g.i32(1057).i32(c);
        // One row per snapshot and one for the reference frame, six doubles each; the record
        // itself carries no row count.
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 6; ++k)
                g.f64(c * 1000 + r * 10 + k + 0.25);
        g.i32(1058).i32(c);
        for (int r = 0; r < 2; ++r)
            g.f64(0.1 * (r + 1) + c);
        // The overall error closes the errors record, right after the per-row errors and without a
        // tag of its own.
        g.f64(0.75 + c);
    }
    g.i32(1059).i32(0);
    for (int i = 0; i < 9; ++i)
        g.f64(i * 0.125);
    // A count of cameras, then one byte for each: camera 0 on side 0, camera 1 on side 1, as
    // SaveTwoCameras sets them.
    g.i32(1064).i32(2).u8(0).u8(1);
    return g;
}

// Writes the calibration of GoldenTwoCameras through the engine's own writers. The values and the
// order of the calls must stay in step with that function, or the byte comparison fails. The file
// is not closed here; that is left to the caller.
void SaveTwoCameras(Engine& e, const std::string& path)
{
    e.tav.SetSnapshotsRequired(1);
    e.FillCamera(0, 2);
    e.FillCamera(1, 2);
    // The pair matrices are set up before their elements are written through at().
    e.tav.InitPairMatrices();
    for (int i = 0; i < 9; ++i)
        e.tav.pairs[0].fundamentalMatrix.at<double>(i / 3, i % 3) = i * 0.125;
    e.tav.pairs[0].present = 1;
    e.tav.cameraSide[1] = 1;
    // The length passed includes the terminating null; the other tests leave this argument out.
    e.tav.OpenCalibrationFile(path.c_str(), static_cast<int>(path.size()) + 1);
    e.tav.WriteSettingsRecords();
    e.tav.WriteCameraRecords(0);
    e.tav.WriteCameraRecords(1);
    e.tav.WritePairRecord(0);
    e.tav.WriteCameraSidesRecord();
}

} // namespace

TEST(CalibrationFile, SaveMatchesGoldenBytesAndDefaultBoardIsStoredAsSquares)
{
    norv::test::TempDir dir;
    Engine e;
    const std::string path = (dir / "a.ncf").string();
    SaveTwoCameras(e, path);
    // The comparison runs before CloseCalibrationFile, so the sides record, written last, must
    // already have left the whole file under its own name and no .tmp beside it.
    EXPECT_EQ(ReadAll(path), GoldenTwoCameras().b);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    e.tav.CloseCalibrationFile();
    e.tav.CloseCalibrationFile(); // closing twice does nothing
}

TEST(CalibrationFile, BinaryRoundTrip)
{
    norv::test::TempDir dir;
    const std::string path = (dir / "a.ncf").string();
    WriteAll(path, GoldenTwoCameras().b);
    Engine e;
    // Deliberately not the file's value: the check for 7 below then proves that the board came
    // from the file's 8 squares and was not simply left alone.
    e.tav.cornersPerRow = 9;
    ASSERT_EQ(e.tav.LoadCalibrationFile(path.c_str()), 1);
    EXPECT_TRUE(e.tav.IsCalibrated());
    EXPECT_TRUE(e.tav.HasPairwiseCalibration());
    EXPECT_EQ(e.tav.cornersPerRow, 7);
    EXPECT_EQ(e.tav.cornersPerColumn, 4);
    EXPECT_EQ(e.tav.GetSnapshotsRequired(), 1);
    EXPECT_EQ(e.tav.poseRows[1].rows, 2);
    // The last element of the last row, so a record read with too few rows or a shifted start
    // would not give this value.
    EXPECT_DOUBLE_EQ(e.tav.poseRows[1].at<double>(1, 5), 1015.25);
    EXPECT_DOUBLE_EQ(e.tav.overallError[1], 1.75);
    EXPECT_DOUBLE_EQ(e.tav.pairs[0].fundamentalMatrix.at<double>(2, 2), 1.0);
    EXPECT_FALSE(e.tav.pairs[1].present);
    EXPECT_EQ(e.tav.cameraSide[1], 1);
    // Saved again: the same bytes.
    const std::string again = (dir / "b.ncf").string();
    e.tav.OpenCalibrationFile(again.c_str());
    e.tav.WriteSettingsRecords();
    e.tav.WriteCameraRecords(0);
    e.tav.WriteCameraRecords(1);
    e.tav.WritePairRecord(0);
    e.tav.WriteCameraSidesRecord();
    EXPECT_EQ(ReadAll(again), GoldenTwoCameras().b);
}

TEST(CalibrationFile, LoaderResults)
{
    norv::test::TempDir dir;
    Engine e;
    // A missing file also gives 0, but without a warning. The next check relies on that, because
    // it expects exactly one warning from the same engine.
    EXPECT_EQ(e.tav.LoadCalibrationFile((dir / "missing.ncf").c_str()), 0);
    EXPECT_TRUE(e.host.warnings.empty());

    WriteAll(dir / "other.ncf", Bytes().text("Some other file\n").b);
    EXPECT_EQ(e.tav.LoadCalibrationFile((dir / "other.ncf").c_str()), 0);
    ASSERT_EQ(e.host.warnings.size(), 1u);
    EXPECT_EQ(e.host.warnings[0], "Not a Norvek 3D calibration file");

    // Three cameras are active; the file holds two.
    Engine three(3);
    WriteAll(dir / "a.ncf", GoldenTwoCameras().b);
    // Result 2 is not a partial load: the two cameras that the file does hold are not taken over
    // either.
    EXPECT_EQ(three.tav.LoadCalibrationFile((dir / "a.ncf").c_str()), 2);
    EXPECT_FALSE(three.tav.IsCalibrated());
    EXPECT_FALSE(three.tav.HasPairwiseCalibration());
    EXPECT_TRUE(three.tav.poseRows[0].empty());
}

TEST(CalibrationFile, CamerasBeyondTheSourcesAreSkippedWhole)
{
    // A file of two cameras read with one source: camera 1's records are passed over as a
    // whole (instead of reading its payload as tags) and the sides read for one source only.
    norv::test::TempDir dir;
    WriteAll(dir / "a.ncf", GoldenTwoCameras().b);
    Engine one(1);
    ASSERT_EQ(one.tav.LoadCalibrationFile((dir / "a.ncf").c_str()), 1);
    // Camera 1's records lie in the middle of the file, so the right pair below also shows that
    // the reader picked up the next tag at the correct offset.
    EXPECT_TRUE(one.tav.poseRows[1].empty());
    EXPECT_DOUBLE_EQ(one.tav.overallError[0], 0.75);
    // The file stores side 1 for camera 1, so 0 here means that this byte was not taken over.
    EXPECT_EQ(one.tav.cameraSide[1], 0);
    EXPECT_TRUE(one.tav.pairs[0].present);
}

TEST(CalibrationFile, DamagedFilesAreRefusedAndChangeNothing_ncf_desync_fault)
{
    norv::test::TempDir dir;
    const auto golden = GoldenTwoCameras().b;
    // Puts a valid header in front of the given records, so a case fails on its record and not on
    // the file's first bytes.
    auto headerPlus = [](Bytes rest) {
        Bytes b;
        b.text("Norvek calibration file 3D");
        b.b.insert(b.b.end(), rest.b.begin(), rest.b.end());
        return b.b;
    };
    // Each case breaks one thing. Cutting at 200 ends two bytes into camera 0's first pose value
    // (78 + 112 + 8 = 198). The short tag is the first two of the four bytes of 1070, after an
    // otherwise complete file. Pair index 28 is the first past the table, since eight cameras make
    // 8 * 7 / 2 = 28 pairs, numbered 0 to 27.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"truncated in a record", std::vector<std::uint8_t>(golden.begin(), golden.begin() + 200)},
        {"tag cut short", [&] { auto b = golden; b.push_back(0x2E); b.push_back(0x04); return b; }()},
        {"unknown tag", headerPlus(Bytes().i32(1067).i32(0).i32(4242).i32(0))},
        {"camera index out of table", headerPlus(Bytes().i32(1056).i32(9))},
        {"negative camera index", headerPlus(Bytes().i32(1057).i32(-1))},
        {"huge snapshot count", headerPlus(Bytes().i32(1070).i32(8).i32(5).f32(1).i32(0x7FFFFFF).i32(3).i32(3)
                                                .u8(1).u8(0).i32(10).u8(0))},
        {"pair index out of table", headerPlus(Bytes().i32(1059).i32(28))},
        {"side count beyond eight", headerPlus(Bytes().i32(1064).i32(1000))},
        {"chain length beyond eight", headerPlus(Bytes().i32(1069).i32(9))},
        {"chain entry out of range", headerPlus([] { Bytes b; b.i32(1069).i32(1).i32(12).i32(0); return b; }())},
    };
    for (const Case& c : cases) {
        Engine e;
        // The file holds 8 squares, hence 7 corners, so a corner count of 6 after the load shows
        // that nothing was applied. This matters most for the cases whose damage comes after valid
        // settings and camera records: applying records while reading would already have changed
        // the board and the poses.
        e.tav.SetSnapshotsRequired(1);
        e.tav.cornersPerRow = 6;
        const auto path = dir / "bad.ncf";
        WriteAll(path, c.bytes);
        EXPECT_EQ(e.tav.LoadCalibrationFile(path.c_str()), 0) << c.name;
        EXPECT_FALSE(e.tav.IsCalibrated()) << c.name;
        EXPECT_FALSE(e.tav.GetLastFileError().empty()) << c.name;
        EXPECT_EQ(e.tav.cornersPerRow, 6) << c.name;
        EXPECT_TRUE(e.tav.poseRows[0].empty()) << c.name;
    }
}

// A matrix entry that is not a finite number makes every projection with it meaningless: the
// file is refused as damaged, whichever matrix holds it, and the engine stays as it was.
TEST(CalibrationFile, NonFiniteMatricesAreRefused)
{
    norv::test::TempDir dir;
    const auto golden = GoldenTwoCameras().b;
    // The one place in the golden bytes that holds this double.
    auto offsetOf = [&](double v) {
        // The pattern is in the host's byte order, so it matches the golden bytes on a
        // little-endian host.
        std::uint8_t pattern[8];
        std::memcpy(pattern, &v, 8);
        const auto it = std::search(golden.begin(), golden.end(), pattern, pattern + 8);
        EXPECT_NE(it, golden.end()) << v;
        // A second match would make the offset ambiguous and the poison could land in another
        // record, so a value used in the table below must occur exactly once in the file.
        EXPECT_EQ(std::search(it + 1, golden.end(), pattern, pattern + 8), golden.end()) << v;
        return static_cast<std::size_t>(it - golden.begin());
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The originals follow the golden formulas: 104.5 is camera 1's matrix element 4, 1013.25 its
    // pose row 1, column 3 (1000 + 10 + 3 + 0.25), and 0.625 is element 5 of the pair matrix (5 *
    // 0.125). Cameras are counted from 0 in these messages.
    struct Case {
        const char* name;
        double original;
        double poison;
        const char* error;
    } cases[] = {
        {"camera matrix NaN", 104.5, nan, "camera 1 intrinsics"},
        {"camera matrix inf", 2.5, inf, "camera 0 intrinsics"},
        {"distortion -inf", -0.03, -inf, "camera 0 intrinsics"},
        {"pose row NaN", 1013.25, nan, "camera 1 poses"},
        {"fundamental matrix inf", 0.625, inf, "pair 0 matrix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = golden;
        // Eight bytes replace eight, so every later record keeps its offset and the value itself
        // is the one thing wrong with the file.
        std::memcpy(bytes.data() + offsetOf(c.original), &c.poison, 8);
        Engine e;
        e.tav.SetSnapshotsRequired(1);
        const auto path = dir / "nonfinite.ncf";
        WriteAll(path, bytes);
        EXPECT_EQ(e.tav.LoadCalibrationFile(path.c_str()), 0);
        EXPECT_FALSE(e.tav.IsCalibrated());
        EXPECT_NE(e.tav.GetLastFileError().find(c.error), std::string::npos) << e.tav.GetLastFileError();
        EXPECT_NE(e.tav.GetLastFileError().find("not finite"), std::string::npos) << e.tav.GetLastFileError();
        EXPECT_TRUE(e.tav.poseRows[0].empty());
    }
    // The golden file itself loads.
    Engine e;
    // Shows that the refusals above come from the poisoned value and not from the file around it.
    e.tav.SetSnapshotsRequired(1);
    WriteAll(dir / "good.ncf", golden);
    EXPECT_NE(e.tav.LoadCalibrationFile((dir / "good.ncf").c_str()), 0) << e.tav.GetLastFileError();
}

TEST(CalibrationFile, MultiReferenceMiddleCameraReadsItsTwoReferenceRows)
{
    // Three cameras in a chain 0-1-2: camera 1 is in the middle and holds snapshots + 2 rows.
    // Files carry the chain after the cameras, so the reader must find the row count itself.
    norv::test::TempDir dir;
    const std::string path = (dir / "m.ncf").string();
    {
        Engine e(3);
        e.tav.SetSnapshotsRequired(2);
        e.tav.SetCalibrationType(1);
        // Both tables say the same thing from either side, slot to camera and camera to slot; -1
        // marks the unused slots.
        e.tav.cameraToReference = {0, 1, 2, -1, -1, -1, -1, -1};
        e.tav.referenceToCamera = {0, 1, 2, -1, -1, -1, -1, -1};
        // With two snapshots the end cameras have 2 + 1 rows and the middle one 2 + 2.
        e.FillCamera(0, 3);
        e.FillCamera(1, 4);
        e.FillCamera(2, 3);
        e.tav.OpenCalibrationFile(path.c_str());
        e.tav.WriteSettingsRecords();
        for (int c = 0; c < 3; ++c)
            e.tav.WriteCameraRecords(c);
        // Written after the cameras on purpose: while it reads the pose records, the loader has
        // not yet met the chain that explains camera 1's extra row.
        e.tav.WriteReferenceChainRecord();
        e.tav.WriteCameraSidesRecord();
    }
    Engine e(3);
    ASSERT_EQ(e.tav.LoadCalibrationFile(path.c_str()), 1) << e.tav.GetLastFileError();
    EXPECT_EQ(e.tav.GetCalibrationType(), 1);
    EXPECT_EQ(e.tav.poseRows[0].rows, 3);
    EXPECT_EQ(e.tav.poseRows[1].rows, 4);
    EXPECT_EQ(e.tav.errorRow[1].cols, 4);
    EXPECT_EQ(e.tav.poseRows[2].rows, 3);
    // Camera 2 comes after the longer record, so its 0.75 + 2 is right only if camera 1's four
    // rows were read to their end.
    EXPECT_DOUBLE_EQ(e.tav.overallError[2], 2.75);
    EXPECT_EQ(e.tav.referenceToCamera[2], 2);
    EXPECT_EQ(e.tav.referenceToCamera[3], -1);
}

TEST(CalibrationFile, TextFormIsConvertedInPlaceWithoutChain)
{
    // In the Files configuration too: the conversion keeps the cameras although no view is a
    // camera view then (conversion_drops_cameras_fault).
    for (VideoConfiguration kind : {VideoConfiguration::Cameras, VideoConfiguration::Files}) {
        norv::test::TempDir dir;
        const auto path = dir / "old.ncf";
        {
            std::ofstream out(path, std::ios::binary);
            out << "Norvek calibration file 3D\r\n8\t5\r\n24.88\r\n1\r\n3\r\n3\r\n1\r\n0\r\nCamera calib param\r\n";
            for (int c = 0; c < 2; ++c) {
                // The text form counts cameras and pairs from 1, the binary records from 0.
                out << c + 1 << " Camera\r\n";
                for (int i = 0; i < 9; ++i)
                    out << 100 * c + i + 0.5 << (i < 8 ? "\t" : "\r\n");
                for (int i = 0; i < 4; ++i)
                    out << -0.01 * (i + 1) - c << (i < 3 ? "\t" : "\r\n");
                // All twelve pose values of a camera share one line; the line break comes only
                // after the last value of the last row.
                for (int r = 0; r < 2; ++r)
                    for (int k = 0; k < 6; ++k)
                        out << c * 1000 + r * 10 + k + 0.25 << (r == 1 && k == 5 ? "\r\n" : "\t");
                out << 0.1 + c << "\t" << 0.2 + c << "\r\n" << 0.75 + c << "\r\n";
            }
            out << "1 QVX_1059\r\n";
            for (int i = 0; i < 9; ++i)
                out << i * 0.125 << (i < 8 ? "\t" : "\r\n");
            out << "QVX_1064\r\n2\r\n0\t1\r\n";
        }
        Engine e;
        if (kind == VideoConfiguration::Files) {
            e.config.configuration = kind;
            // The flags are copied to the files before the cameras are cleared, so the same two
            // views stay on as file views.
            e.config.fileOn = e.config.cameraOn;
            e.config.cameraOn = {};
        }
        ASSERT_EQ(e.tav.LoadCalibrationFile(path.c_str()), 1);
        EXPECT_TRUE(e.tav.IsCalibrated());
        e.tav.CloseCalibrationFile();
        // The file on disk is now the binary form of the same content (no chain record).
        EXPECT_EQ(ReadAll(path), GoldenTwoCameras().b) << static_cast<int>(kind);
    }
}

// The text form of the two-camera calibration, line by line (as the converted golden bytes).
std::vector<std::string> TextFormLines()
{
    std::vector<std::string> lines = {"Norvek calibration file 3D", "8\t5", "24.88", "1", "3", "3", "1", "0",
                                      "Camera calib param"};
    auto row = [](const std::vector<double>& v) {
        // A default stream prints six significant digits, just enough for 1015.25. Values that
        // need more digits would be rounded, and the converted file would no longer match the
        // golden bytes.
        std::ostringstream out;
        for (std::size_t i = 0; i < v.size(); ++i)
            out << (i ? "\t" : "") << v[i];
        return out.str();
    };
    for (int c = 0; c < 2; ++c) {
        lines.push_back(std::to_string(c + 1) + " Camera");
        std::vector<double> k, d, poses;
        for (int i = 0; i < 9; ++i)
            k.push_back(100 * c + i + 0.5);
        for (int i = 0; i < 4; ++i)
            d.push_back(-0.01 * (i + 1) - c);
        for (int r = 0; r < 2; ++r)
            for (int j = 0; j < 6; ++j)
                poses.push_back(c * 1000 + r * 10 + j + 0.25);
        lines.push_back(row(k));
        lines.push_back(row(d));
        lines.push_back(row(poses));
        lines.push_back(row({0.1 + c, 0.2 + c}));
        lines.push_back(row({0.75 + c}));
    }
    lines.push_back("1 QVX_1059");
    std::vector<double> f;
    for (int i = 0; i < 9; ++i)
        f.push_back(i * 0.125);
    lines.push_back(row(f));
    lines.push_back("QVX_1064");
    lines.push_back("2");
    lines.push_back("0\t1");
    return lines;
}

std::vector<std::uint8_t> Joined(const std::vector<std::string>& lines)
{
    std::string text;
    // The last line gets its line break too, so a text that was cut is shortened by whole lines
    // and never ends in the middle of one.
    for (const std::string& l : lines)
        text += l + "\r\n";
    return {text.begin(), text.end()};
}

// A file that is not loaded (empty, damaged, cut, a board that cannot be, fewer cameras than the
// configuration's views) changes nothing of the calibration in force, says what is wrong, and
// is never rewritten.
TEST(CalibrationFile, RefusedFilesKeepTheCalibrationInForce)
{
    norv::test::TempDir dir;
    const auto golden = GoldenTwoCameras().b;
    // The square size of the settings record: after the header, the tag and the two counts.
    auto withSquare = [&](float size) {
        auto b = golden;
        std::memcpy(b.data() + 26 + 12, &size, 4);
        return b;
    };
    // The records of camera 0 end 248 bytes after the three settings records (78 bytes in).
    const std::vector<std::uint8_t> oneCamera(golden.begin(), golden.begin() + 78 + 248);
    // Each case edits a fresh copy of the lines, so the cases do not affect one another.
    auto text = [](auto edit) {
        auto lines = TextFormLines();
        edit(lines);
        return Joined(lines);
    };
    auto cutAfter = [](std::size_t line) {
        return [line](std::vector<std::string>& l) { l.resize(line); };
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int result;
        const char* error;
    } cases[] = {
        {"empty", {}, 0, "empty"},
        {"binary square size NaN", withSquare(std::numeric_limits<float>::quiet_NaN()), 0, "square size"},
        {"binary square size -1", withSquare(-1.0f), 0, "square size"},
        {"binary square size 0", withSquare(0.0f), 0, "square size"},
        {"binary without its second camera", oneCamera, 2, "holds 1 cameras"},
        {"text square size -2", text([](auto& l) { l[2] = "-2"; }), 0, "square size"},
        {"text without its second camera",
         text([](auto& l) { l.erase(l.begin() + 15, l.begin() + 21); }), 2, "holds 1 cameras"},
        {"text cut after the first camera", text(cutAfter(15)), 2, "holds 1 cameras"},
        {"text cut in the second camera's poses", text(cutAfter(18)), 0, "camera 2 poses: 0 of 12"},
        {"text cut before an overall error", text(cutAfter(20)), 0, "line 21"},
        {"text settings line not a number", text([](auto& l) { l[4] = "three"; }), 0, "line 5"},
        {"text cut in the settings (read as binary)", text(cutAfter(5)), 0, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        WriteAll(dir / "good.ncf", golden);
        // Gives the engine a calibration in force first; an empty engine could not show that a
        // refusal keeps it.
        ASSERT_EQ(e.tav.LoadCalibrationFile((dir / "good.ncf").c_str()), 1) << e.tav.GetLastFileError();
        // A board of the engine's own that no file here holds.
        e.tav.cornersPerRow = 5;
        e.tav.squareSize = 30.0f;
        e.tav.cameraSide[0] = 1;
        // The clones are needed because copying a cv::Mat shares its data: an overwrite in place
        // would change both, and the norms below would still be 0.
        const cv::Mat poses = e.tav.poseRows[1].clone();
        const cv::Mat pair = e.tav.pairs[0].fundamentalMatrix.clone();
        const auto path = dir / "refused.ncf";
        WriteAll(path, c.bytes);
        EXPECT_EQ(e.tav.LoadCalibrationFile(path.c_str()), c.result);
        EXPECT_NE(e.tav.GetLastFileError().find(c.error), std::string::npos) << e.tav.GetLastFileError();
        // A warning is required only for result 0; for result 2 the test checks just the last
        // error.
        if (c.result == 0) {
            ASSERT_EQ(e.host.warnings.size(), 1u);
            EXPECT_NE(e.host.warnings[0].find(c.error), std::string::npos) << e.host.warnings[0];
        }
        EXPECT_TRUE(e.tav.IsCalibrated());
        EXPECT_TRUE(e.tav.HasPairwiseCalibration());
        EXPECT_EQ(e.tav.cornersPerRow, 5);
        EXPECT_EQ(e.tav.squareSize, 30.0f);
        EXPECT_EQ(e.tav.cameraSide[0], 1);
        EXPECT_EQ(e.tav.GetSnapshotsRequired(), 1);
        // Fatal on purpose, since cv::norm throws when the two matrices differ in size.
        ASSERT_FALSE(e.tav.poseRows[1].empty());
        EXPECT_EQ(cv::norm(e.tav.poseRows[1], poses), 0.0);
        EXPECT_EQ(cv::norm(e.tav.pairs[0].fundamentalMatrix, pair), 0.0);
        // Closing comes before the comparison, so a rewrite made while closing would be noticed
        // too.
        e.tav.CloseCalibrationFile();
        EXPECT_EQ(ReadAll(path), c.bytes) << "a refused file is never rewritten";
    }
}

// A text-form file that fails its checks is refused with a message, is not converted (its
// bytes stay as they were) and leaves the engine uncalibrated.
TEST(CalibrationFile, DamagedTextFormIsRefusedAndLeftUnchanged)
{
    norv::test::TempDir dir;
    // The fixture itself loads (and is converted).
    {
        Engine e;
        WriteAll(dir / "good.ncf", Joined(TextFormLines()));
        // Proves that the unedited lines load, so each refusal below is due to its one replaced
        // line.
        ASSERT_EQ(e.tav.LoadCalibrationFile((dir / "good.ncf").c_str()), 1) << e.tav.GetLastFileError();
        e.tav.CloseCalibrationFile();
        EXPECT_EQ(ReadAll(dir / "good.ncf"), GoldenTwoCameras().b);
    }
    // A board of one square would have no inner corner (1 - 1 = 0). The lines with inf or nan keep
    // their full number of values, 9, 4 or 12, so they reach the check for finite values instead
    // of failing the count; the short and the non-numeric line test the count itself.
    struct Case {
        const char* name;
        int line; // 0-based line of TextFormLines to replace
        const char* text;
        const char* error;
    } cases[] = {
        {"board of one square", 1, "1\t5", "board of 1 x 5"},
        {"board of 101 squares", 1, "8\t101", "board of 8 x 101"},
        {"square size NaN", 2, "nan", "square size nan"},
        {"camera matrix with inf", 10, "inf\t1.5\t2.5\t3.5\t4.5\t5.5\t6.5\t7.5\t8.5", "camera 1 matrix not finite"},
        {"distortion with NaN", 17, "nan\t-1.02\t-1.03\t-1.04", "camera 2 distortion not finite"},
        {"pose with -inf", 12, "-inf\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11", "camera 1 poses not finite"},
        {"matrix line not numeric", 10, "this is no matrix", "camera 1 matrix: 0 of 9 values are numbers"},
        {"matrix line cut short", 22, "0\t0.125\t0.25", "pair 1 matrix: 3 of 9 values are numbers"},
        {"overall error NaN", 14, "nan", "camera 1 overall error not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = TextFormLines();
        lines[static_cast<std::size_t>(c.line)] = c.text;
        const auto bytes = Joined(lines);
        const auto path = dir / "damaged.ncf";
        WriteAll(path, bytes);
        Engine e;
        EXPECT_EQ(e.tav.LoadCalibrationFile(path.c_str()), 0);
        EXPECT_FALSE(e.tav.IsCalibrated());
        EXPECT_NE(e.tav.GetLastFileError().find(c.error), std::string::npos) << e.tav.GetLastFileError();
        ASSERT_EQ(e.host.warnings.size(), 1u);
        // The warning must also tell the user that the file was not converted, which the byte
        // comparison below confirms.
        EXPECT_NE(e.host.warnings[0].find("left unchanged"), std::string::npos) << e.host.warnings[0];
        e.tav.CloseCalibrationFile();
        EXPECT_EQ(ReadAll(path), bytes) << "a refused file is never rewritten";
    }
}

TEST(CalibrationFile, UnfinishedFileNeverReplacesTheOneOnDisk)
{
    norv::test::TempDir dir;
    const std::string path = (dir / "a.ncf").string();
    WriteAll(path, GoldenTwoCameras().b);
    Engine e;
    e.tav.OpenCalibrationFile(path.c_str());
    // The file is abandoned after the settings records, so both the good file under the name and
    // the removal of the .tmp are put to the test.
    e.tav.WriteSettingsRecords();
    e.tav.DeleteCalibrationFile(); // an interrupted calibration
    EXPECT_EQ(ReadAll(path), GoldenTwoCameras().b);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

namespace {

// What a file load must bring back of a calibration.
void ExpectSameCalibration(CTavima& got, CTavima& want, int cameras, const std::string& what)
{
    EXPECT_EQ(got.cornersPerRow, want.cornersPerRow) << what;
    EXPECT_EQ(got.cornersPerColumn, want.cornersPerColumn) << what;
    EXPECT_FLOAT_EQ(got.squareSize, want.squareSize) << what;
    EXPECT_EQ(got.GetSnapshotsRequired(), want.GetSnapshotsRequired()) << what;
    EXPECT_EQ(got.GetSnapshotInterval(), want.GetSnapshotInterval()) << what;
    EXPECT_EQ(got.GetReferenceFrameDelay(), want.GetReferenceFrameDelay()) << what;
    EXPECT_EQ(got.GetCalibrationType(), want.GetCalibrationType()) << what;
    for (int c = 0; c < cameras; ++c) {
        // The sizes are checked fatally first, because cv::norm throws on matrices of different
        // size. These assertions leave only this helper; the calling test goes on.
        ASSERT_EQ(got.poseRows[c].rows, want.poseRows[c].rows) << what << " camera " << c;
        ASSERT_EQ(got.errorRow[c].cols, want.errorRow[c].cols) << what << " camera " << c;
        // The largest difference must be exactly 0: the file stores doubles bit for bit, so no
        // tolerance is needed.
        EXPECT_EQ(cv::norm(got.poseRows[c], want.poseRows[c], cv::NORM_INF), 0.0) << what << " camera " << c;
        EXPECT_EQ(cv::norm(got.errorRow[c], want.errorRow[c], cv::NORM_INF), 0.0) << what << " camera " << c;
        EXPECT_EQ(cv::norm(got.cameraMatrix[c], want.cameraMatrix[c], cv::NORM_INF), 0.0) << what << " camera " << c;
        EXPECT_EQ(cv::norm(got.distortion[c], want.distortion[c], cv::NORM_INF), 0.0) << what << " camera " << c;
        EXPECT_DOUBLE_EQ(got.overallError[c], want.overallError[c]) << what << " camera " << c;
        EXPECT_EQ(got.cameraSide[c], want.cameraSide[c]) << what << " camera " << c;
    }
}

// A calibration run's file as the run writes it: the run is started on the open file, each
// camera's records are written when the camera is calibrated, the pair's when it is computed,
// and the run ends successfully.
void WriteAsARun(Engine& e, const std::string& path, int cameras, const std::vector<int>& rows)
{
    // `rows` needs one entry for each camera. Settings, chain and sides are not written explicitly
    // here, so they have to come from the run's own start, stage change and end.
    e.tav.OpenCalibrationFile(path.c_str());
    e.tav.StartCalibration();
    if (e.tav.GetCalibrationType() != 0) {
        // The chain 0-1-2 found by the chain stage; its end starts the camera stage.
        for (int c = 0; c < cameras; ++c) {
            e.tav.cameraToReference[c] = c;
            e.tav.referenceToCamera[c] = c;
            // An end of the chain belongs to one pair and a camera in between to two, so three
            // cameras get 1, 2, 1.
            e.tav.pairCount[c] = c == 0 || c == cameras - 1 ? 1 : 2;
        }
        // With the chain complete, this call finds no pair left to do and must move on to the
        // camera stage. The assertion returns only from this function, so the caller wraps the
        // call in ASSERT_NO_FATAL_FAILURE.
        e.tav.SelectNextChainPair();
        ASSERT_TRUE(e.tav.cameraStage.load());
    }
    for (int c = 0; c < cameras; ++c) {
        e.FillCamera(c, rows[static_cast<std::size_t>(c)]);
        e.tav.WriteCameraRecords(c);
    }
    for (int i = 0; i < 9; ++i)
        e.tav.pairs[0].fundamentalMatrix.at<double>(i / 3, i % 3) = i * 0.375 - 1.0;
    e.tav.pairs[0].present = 1;
    e.tav.WritePairRecord(0);
    e.tav.FinishCalibration(true);
}

} // namespace

// The file of a single-reference run holds what a save holds, byte for byte: the settings come
// first, so the reader sizes the pose and error records from the file.
TEST(CalibrationFile, RunFileMatchesTheGoldenBytesOfASave)
{
    norv::test::TempDir dir;
    const std::string path = (dir / "run.ncf").string();
    Engine e;
    e.tav.SetSnapshotsRequired(1);
    // The side is set before the run starts, as in SaveTwoCameras, because the golden sides record
    // expects a 1 for camera 1.
    e.tav.cameraSide[1] = 1;
    e.tav.OpenCalibrationFile(path.c_str());
    e.tav.StartCalibration();
    e.FillCamera(0, 2);
    e.tav.WriteCameraRecords(0);
    e.FillCamera(1, 2);
    e.tav.WriteCameraRecords(1);
    for (int i = 0; i < 9; ++i)
        e.tav.pairs[0].fundamentalMatrix.at<double>(i / 3, i % 3) = i * 0.125;
    e.tav.pairs[0].present = 1;
    e.tav.WritePairRecord(0);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a running calibration leaves the file on disk alone";
    // A successful end is what puts the file under its own name, complete with the sides record
    // that the test never writes itself.
    e.tav.FinishCalibration(true);
    EXPECT_EQ(ReadAll(path), GoldenTwoCameras().b);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A run's file loads back as the run left it, for every snapshot count the pane offers (3 to
// 25), into an engine whose settings are the factory ones (7 x 4 corners, 24.88 mm, 10
// snapshots): board, square, timing, snapshot count, poses, errors and sides come from the file.
TEST(CalibrationFile, RunFileLoadsBackAsTheRunLeftItForEverySnapshotCount)
{
    norv::test::TempDir dir;
    for (int type : {0, 1}) {
        for (int snapshots = 3; snapshots <= 25; ++snapshots) {
            const std::string what = (type ? "multi-reference, " : "single-reference, ") + std::to_string(snapshots) +
                                     " snapshots";
            const int cameras = type ? 3 : 2;
            const std::string path = (dir / ("run" + std::to_string(type) + "_" + std::to_string(snapshots) + ".ncf")).string();
            Engine run(cameras);
            // Board, square size, interval and delay are moved away from the factory settings, so
            // a field that the file failed to carry would show as a difference after the load.
            run.tav.cornersPerRow = 9;
            run.tav.cornersPerColumn = 6;
            run.tav.squareSize = 30.5f;
            run.tav.SetSnapshotsRequired(snapshots);
            run.tav.SetSnapshotInterval(2);
            run.tav.SetReferenceFrameDelay(1);
            run.tav.SetCalibrationType(type);
            run.tav.cameraSide[1] = 1;
            std::vector<int> rows(static_cast<std::size_t>(cameras), snapshots + 1);
            if (type)
                rows[1] = snapshots + 2; // the chain's middle camera has two reference frames
            ASSERT_NO_FATAL_FAILURE(WriteAsARun(run, path, cameras, rows)) << what;
            ASSERT_TRUE(std::filesystem::exists(path)) << what;

            Engine load(cameras);
            // Confirms that the loading engine starts from 10, so for every other count in the
            // loop a correct row count can only come from the file.
            ASSERT_EQ(load.tav.GetSnapshotsRequired(), 10);
            ASSERT_EQ(load.tav.LoadCalibrationFile(path.c_str()), 1) << what << ": " << load.tav.GetLastFileError();
            EXPECT_TRUE(load.tav.IsCalibrated()) << what;
            EXPECT_TRUE(load.tav.HasPairwiseCalibration()) << what;
            ExpectSameCalibration(load.tav, run.tav, cameras, what);
            // Element (2, 1) is index 7 of the run's pair matrix: 7 * 0.375 - 1 = 1.625.
            EXPECT_DOUBLE_EQ(load.tav.pairs[0].fundamentalMatrix.at<double>(2, 1), 7 * 0.375 - 1.0) << what;
            if (type) {
                EXPECT_EQ(load.tav.referenceToCamera, run.tav.referenceToCamera) << what;
                EXPECT_EQ(load.tav.cameraToReference, run.tav.cameraToReference) << what;
            }
        }
    }
}

// The run files of earlier builds hold no settings record. Their pose records still say how
// many rows they have (the errors record follows): the file loads with its own snapshot count
// whatever the engine's count is, and keeps the board in force.
TEST(CalibrationFile, RunFileWithoutSettingsRecordTakesItsSnapshotCountFromItsPoses)
{
    norv::test::TempDir dir;
    // 10 equals the engine's own count; the others lie below and above it, so a reader that used
    // the engine's count would take too many or too few rows.
    for (int snapshots : {3, 8, 10, 11, 25}) {
        const std::string what = std::to_string(snapshots) + " snapshots";
        Bytes b;
        b.text("Norvek calibration file 3D");
        for (int c = 0; c < 2; ++c) {
            b.i32(1056).i32(c);
            // The 9 matrix values and the 4 distortion values, written as one series of 13
            // doubles.
            for (int i = 0; i < 13; ++i)
                b.f64(c + i * 0.5);
            b.i32(1057).i32(c);
            // The bound is inclusive: snapshots + 1 rows of 48 bytes. For 3 snapshots that makes
            // 192 bytes before the tag 1058, which is what tells the reader where the poses end.
            for (int r = 0; r <= snapshots; ++r)
                for (int k = 0; k < 6; ++k)
                    b.f64(c * 100 + r + k * 0.01);
            b.i32(1058).i32(c);
            for (int r = 0; r <= snapshots; ++r)
                b.f64(0.01 * r);
            b.f64(0.3 + c);
        }
        b.i32(1059).i32(0);
        for (int i = 0; i < 9; ++i)
            b.f64(i);
        const auto path = dir / ("old" + std::to_string(snapshots) + ".ncf");
        WriteAll(path, b.b);
        Engine e;
        // Not the factory 7 x 4, so the checks below tell a board that was kept from one that was
        // reset.
        e.tav.cornersPerRow = 9;
        e.tav.cornersPerColumn = 6;
        ASSERT_EQ(e.tav.LoadCalibrationFile(path.c_str()), 1) << what << ": " << e.tav.GetLastFileError();
        EXPECT_EQ(e.tav.GetSnapshotsRequired(), snapshots) << what;
        EXPECT_EQ(e.tav.cornersPerRow, 9) << what;
        EXPECT_EQ(e.tav.cornersPerColumn, 6) << what;
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(e.tav.poseRows[c].rows, snapshots + 1) << what;
            ASSERT_EQ(e.tav.errorRow[c].cols, snapshots + 1) << what;
            // The last element of the last row; for camera 1 and 11 snapshots it is 100 + 11 +
            // 0.05 = 111.05. A row count that is one too small would miss it.
            EXPECT_DOUBLE_EQ(e.tav.poseRows[c].at<double>(snapshots, 5), c * 100 + snapshots + 0.05) << what;
            EXPECT_DOUBLE_EQ(e.tav.overallError[c], 0.3 + c) << what;
        }
        EXPECT_TRUE(e.tav.pairs[0].present) << what;
        EXPECT_DOUBLE_EQ(e.tav.pairs[0].fundamentalMatrix.at<double>(2, 2), 8.0) << what;
    }
}
