// The 3D calibration file (".ncf"): a 26-byte text header, then tagged little-endian records
// (int32 tag, payload without a length). An older text form is still read and converted in
// place to the binary form.
//
// A new file is written as "<name>.tmp" and renamed over the final name only when it is complete
// (the last record of a save or a conversion, or a finished calibration), so starting a
// calibration or a save never destroys the calibration already on disk.
//
// Both readers parse the whole file into a staging copy first, and the copy replaces the
// engine's calibration only when every record was understood and the file holds a camera for
// every view of the configuration: counts, indexes and the board are bounded, and an unknown
// tag, a short record or an index outside its table stops the read with an error (result 0),
// so a damaged file never changes the engine.
#include "vantor3/devices/tavima.h"

#include "vantor3/core/linereaders.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/plausible.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

namespace {

// A matrix of doubles as a file holds it: a NaN or inf entry makes any projection with it
// meaningless, so such a file is damaged.
bool FiniteMat(const cv::Mat& m)
{
    return m.isContinuous() && m.type() == CV_64F &&
           plausible::FiniteMatrix(std::span<const double>(m.ptr<double>(), m.total()));
}

constexpr const char kHeader[] = "Norvek calibration file 3D";
constexpr std::size_t kHeaderSize = 26;
constexpr std::size_t kMaxFileBytes = 64u << 20;

enum : std::int32_t {
    kTagSettingsOld = 1044,
    kTagIntrinsics = 1056,
    kTagPoses = 1057,
    kTagErrors = 1058,
    kTagFundamental = 1059,
    kTagSides = 1064,
    kTagType = 1067,
    kTagSwitching = 1068,
    kTagChain = 1069,
    kTagSettings = 1070,
};

void LogFile(const char* format, const std::string& a, const std::string& b = {})
{
    TheNorvLog().SetLocation(__FILE__, __LINE__, 0);
    TheNorvLog().Log(format, a.c_str(), b.c_str());
}

std::string TempPathOf(const std::string& path) { return path + ".tmp"; }

// Little-endian reader over the bytes of a file.
class ByteReader {
public:
    explicit ByteReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t Left() const { return bytes_.size() - pos_; }
    std::size_t Pos() const { return pos_; }
    void Seek(std::size_t pos) { pos_ = pos; }
    bool Skip(std::size_t n)
    {
        if (Left() < n)
            return false;
        pos_ += n;
        return true;
    }
    bool U8(std::uint8_t& v)
    {
        if (Left() < 1)
            return false;
        v = bytes_[pos_++];
        return true;
    }
    bool I32(std::int32_t& v)
    {
        std::uint32_t u = 0;
        if (!U32(u))
            return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool PeekI32(std::size_t at, std::int32_t& v) const
    {
        if (at + 4 > bytes_.size())
            return false;
        std::uint32_t u = 0;
        for (int i = 3; i >= 0; --i)
            u = (u << 8) | bytes_[at + static_cast<std::size_t>(i)];
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool F32(float& v)
    {
        std::uint32_t u = 0;
        if (!U32(u))
            return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool F64(double& v)
    {
        if (Left() < 8)
            return false;
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i)
            u = (u << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
        pos_ += 8;
        std::memcpy(&v, &u, 8);
        return true;
    }
    bool Doubles(cv::Mat& m)
    {
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.cols; ++c)
                if (!F64(m.at<double>(r, c)))
                    return false;
        return true;
    }

private:
    bool U32(std::uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = static_cast<std::uint32_t>(bytes_[pos_]) | (static_cast<std::uint32_t>(bytes_[pos_ + 1]) << 8) |
            (static_cast<std::uint32_t>(bytes_[pos_ + 2]) << 16) |
            (static_cast<std::uint32_t>(bytes_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

int ChainLength(const std::array<std::int32_t, CTavima::kViews>& referenceToCamera)
{
    int n = 0;
    for (std::int32_t c : referenceToCamera)
        n += c >= 0 ? 1 : 0;
    return n;
}

// R for a camera: snapshots + 1; in a multi-reference chain, + 2 for a camera that is neither
// the first nor the last of the chain.
int RowsFor(int snapshots, int type, const std::array<std::int32_t, CTavima::kViews>& cameraToReference,
            const std::array<std::int32_t, CTavima::kViews>& referenceToCamera, int camera)
{
    int rows = snapshots + 1;
    if (type != 0 && camera >= 0 && camera < CTavima::kViews) {
        const int ref = cameraToReference[static_cast<std::size_t>(camera)];
        const int last = ChainLength(referenceToCamera) - 1;
        if (ref > 0 && ref != last)
            rows = snapshots + 2;
    }
    return rows;
}

// The number of pose rows of the record whose payload (after its camera index) starts at the
// reader's position. Rows carry no count in the file: the rule gives it from the settings and the
// chain read so far (`expected`), but a file may hold its chain after its cameras (`alternate`
// 1: a middle camera of a chain has one row more) or no settings record at all (a calibration
// run of earlier builds wrote none, and the engine's current snapshot count says nothing about
// that file). Every writer puts the camera's errors record right after its poses, so the row
// count is the one after which that record begins; the expected count wins when it fits.
int PoseRowsInFile(const ByteReader& in, std::int32_t camera, int expected, int alternate)
{
    auto errorsFollow = [&](int rows) {
        const std::size_t end = in.Pos() + static_cast<std::size_t>(rows) * 48;
        std::int32_t tag = 0, index = -1;
        return in.PeekI32(end, tag) && tag == kTagErrors && in.PeekI32(end + 4, index) && index == camera;
    };
    if (errorsFollow(expected))
        return expected;
    if (alternate != 0 && errorsFollow(expected + alternate))
        return expected + alternate;
    const int most = static_cast<int>(std::min<std::size_t>(in.Left() / 48, CTavima::kMaxSnapshots + 2));
    for (int rows = 1; rows <= most; ++rows)
        if (errorsFollow(rows))
            return rows;
    return expected;
}

bool LineContains(const char* line, const char* text) { return std::strstr(line, text) != nullptr; }

bool ReadLine(std::FILE* file, char* buffer, int size)
{
    if (!std::fgets(buffer, size, file))
        return false;
    // A longer line is consumed to its end.
    const std::size_t len = std::strlen(buffer);
    if (len > 0 && buffer[len - 1] != '\n') {
        int ch;
        while ((ch = std::fgetc(file)) != EOF && ch != '\n') {
        }
    }
    return true;
}

} // namespace

// Rewinds the stream and reads lines of up to 500 characters until one contains the text.
bool FindLineContaining(std::FILE* stream, const char* text)
{
    std::rewind(stream);
    char line[512];
    while (ReadLine(stream, line, 501))
        if (LineContains(line, text))
            return true;
    return false;
}

// ---- writing ------------------------------------------------------------------------------

void CTavima::WriteBytes(const void* data, std::size_t size)
{
    if (calibrationStream)
        std::fwrite(data, 1, size, calibrationStream);
}

void CTavima::WriteInt32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    WriteBytes(b, 4);
}

void CTavima::WriteFloat32(float v)
{
    std::uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    WriteInt32(static_cast<std::int32_t>(u));
}

void CTavima::WriteFloat64(double v)
{
    std::uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<std::uint8_t>(u >> (8 * i));
    WriteBytes(b, 8);
}

void CTavima::WriteUInt8(std::uint8_t v) { WriteBytes(&v, 1); }

void CTavima::Flush()
{
    if (calibrationStream && std::fflush(calibrationStream) != 0)
        LogFile("Writing calibration file \"%s\" failed%s", calibrationPath);
}

void CTavima::OpenCalibrationFile(const char* path, int /*pathLength*/)
{
    if (calibrationStream) {
        std::fclose(calibrationStream);
        calibrationStream = nullptr;
    }
    calibrationPath = path ? path : "";
    fileCommitted_ = false;
    if (calibrationPath.empty())
        return;
    calibrationStream = std::fopen(TempPathOf(calibrationPath).c_str(), "wb");
    if (!calibrationStream) {
        LogFile("Cannot create calibration file \"%s\"%s", calibrationPath);
        return;
    }
    WriteBytes(kHeader, kHeaderSize);
    Flush();
}

void CTavima::CommitCalibrationFile()
{
    if (!calibrationStream || fileCommitted_)
        return;
    Flush();
    std::error_code ec;
    std::filesystem::rename(TempPathOf(calibrationPath), calibrationPath, ec);
    if (ec) {
        LogFile("Replacing calibration file \"%s\" failed: %s", calibrationPath, ec.message());
        return;
    }
    fileCommitted_ = true;
}

void CTavima::WriteSettingsRecords()
{
    if (!calibrationStream)
        return;
    WriteInt32(kTagSettings);
    WriteInt32(cornersPerRow + 1);
    WriteInt32(cornersPerColumn + 1);
    WriteFloat32(squareSize);
    WriteInt32(snapshotsRequired);
    WriteInt32(referenceDelay);
    WriteInt32(snapshotInterval);
    WriteUInt8(pairwiseCalibration ? 1 : 0);
    WriteUInt8(pairwiseSwitchMode);
    WriteInt32(pairwiseMaxTrials);
    WriteUInt8(gridVertical ? 1 : 0);
    Flush();
    WriteInt32(kTagType);
    WriteInt32(calibrationType != 0 ? 1 : 0);
    Flush();
    WriteInt32(kTagSwitching);
    WriteUInt8(referenceSwitchMode);
    WriteInt32(referenceMaxTrials);
    Flush();
}

void CTavima::WriteCameraRecords(int camera)
{
    if (!calibrationStream || camera < 0 || camera >= kViews)
        return;
    const auto c = static_cast<std::size_t>(camera);
    WriteInt32(kTagIntrinsics);
    WriteInt32(camera);
    for (int i = 0; i < 9; ++i)
        WriteFloat64(cameraMatrix[c].empty() ? 0.0 : cameraMatrix[c].at<double>(i / 3, i % 3));
    for (int i = 0; i < 4; ++i)
        WriteFloat64(distortion[c].empty() ? 0.0 : distortion[c].at<double>(0, i));
    WriteInt32(kTagPoses);
    WriteInt32(camera);
    for (int r = 0; r < poseRows[c].rows; ++r)
        for (int k = 0; k < poseRows[c].cols; ++k)
            WriteFloat64(poseRows[c].at<double>(r, k));
    WriteInt32(kTagErrors);
    WriteInt32(camera);
    for (int k = 0; k < errorRow[c].cols; ++k)
        WriteFloat64(errorRow[c].at<double>(0, k));
    WriteFloat64(overallError[c]);
    Flush();
}

void CTavima::WriteReferenceChainRecord()
{
    if (!calibrationStream)
        return;
    WriteInt32(kTagChain);
    WriteInt32(kViews);
    for (std::int32_t v : cameraToReference)
        WriteInt32(v);
    for (std::int32_t v : referenceToCamera)
        WriteInt32(v);
    Flush();
}

void CTavima::WritePairRecord(int pair)
{
    if (!calibrationStream || pair < 0 || pair >= kPairs)
        return;
    const cv::Mat& f = pairs[static_cast<std::size_t>(pair)].fundamentalMatrix;
    WriteInt32(kTagFundamental);
    WriteInt32(pair);
    for (int i = 0; i < 9; ++i)
        WriteFloat64(f.rows == 3 && f.cols == 3 ? f.at<double>(i / 3, i % 3) : 0.0);
    Flush();
}

void CTavima::WriteCameraSidesRecord()
{
    if (!calibrationStream)
        return;
    const int n = std::min(GetSourceCount(), static_cast<int>(kViews));
    WriteInt32(kTagSides);
    WriteInt32(n);
    for (int i = 0; i < n; ++i)
        WriteUInt8(cameraSide[static_cast<std::size_t>(i)]);
    Flush();
    // The sides record ends a save and a conversion: the file is complete.
    CommitCalibrationFile();
}

void CTavima::CloseCalibrationFile()
{
    if (!calibrationStream)
        return;
    std::fclose(calibrationStream);
    calibrationStream = nullptr;
}

void CTavima::DeleteCalibrationFile()
{
    CloseCalibrationFile();
    if (calibrationPath.empty())
        return;
    std::error_code ec;
    // An unfinished file is only the temporary one; the calibration already on disk stays.
    if (!fileCommitted_)
        std::filesystem::remove(TempPathOf(calibrationPath), ec);
    else
        std::filesystem::remove(calibrationPath, ec);
}

int CTavima::PoseRowCount(int camera) const
{
    return RowsFor(snapshotsRequired, calibrationType, cameraToReference, referenceToCamera, camera);
}

// ---- reading ------------------------------------------------------------------------------

// What a file holds, before it is applied to the engine. Settings the file does not carry stay
// empty and keep the engine's.
struct CTavima::FileContent {
    std::optional<int> cornersPerRow, cornersPerColumn, snapshotsRequired, referenceDelay,
        snapshotInterval, pairwiseMaxTrials, calibrationType, referenceMaxTrials;
    std::optional<float> squareSize;
    std::optional<std::uint8_t> pairwiseCalibration, pairwiseSwitchMode, gridVertical,
        referenceSwitchMode;
    struct Camera {
        cv::Mat cameraMatrix, distortion, poseRows, errorRow;
        std::optional<double> overallError;
    };
    std::array<Camera, CTavima::kViews> cameras;
    bool anyPair = false;
    std::array<std::optional<cv::Mat>, CTavima::kPairs> pairs;
    std::optional<std::array<std::int32_t, CTavima::kViews>> cameraToReference, referenceToCamera;
    std::array<std::uint8_t, CTavima::kViews> sides{};
    int sidesRead = 0;
    // Set on a refusal: what is wrong with the file.
    std::string error;

    // The cameras whose poses the file holds (a camera given twice counts once).
    int CamerasRead() const
    {
        int n = 0;
        for (const Camera& c : cameras)
            n += c.poseRows.empty() ? 0 : 1;
        return n;
    }
    // The board: at least one inner corner each way, at most 100 squares a side (the board
    // dialog's limits), a snapshot count that bounds what it drives, and a square of a real
    // size (the reconstruction scales every point by it; a board square of more than 10 m is
    // none a camera sees whole).
    bool TakeBoard(int squaresRow, int squaresCol, float size, int snaps)
    {
        if (squaresRow < 2 || squaresCol < 2 || squaresRow > 100 || squaresCol > 100)
            error = "board of " + std::to_string(squaresRow) + " x " + std::to_string(squaresCol) + " squares";
        else if (snaps < 0 || snaps > CTavima::kMaxSnapshots)
            error = "snapshot count " + std::to_string(snaps);
        else if (!std::isfinite(size) || !(size > 0.0f) || size > 10000.0f)
            error = "square size " + std::to_string(size) + " mm";
        else {
            cornersPerRow = squaresRow - 1;
            cornersPerColumn = squaresCol - 1;
            squareSize = size;
            snapshotsRequired = snaps;
            return true;
        }
        return false;
    }
};

int CTavima::RefuseFile(const char* path, const std::string& why)
{
    lastFileError_ = why;
    LogFile("Calibration file \"%s\" is %s; it is not loaded", path, why);
    Host().ShowWarning("Calibration file \"" + std::string(path) + "\" is " + why +
                       ". It is not loaded and is left unchanged; the calibration in force is kept.");
    return 0;
}

int CTavima::LoadCalibrationFile(const char* path)
{
    lastFileError_.clear();
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    char line[512];
    if (!ReadLine(file, line, 501)) {
        // Nothing to load: an empty file must not pass for a calibration (a save would then
        // write the engine's state as if it came from the file).
        std::fclose(file);
        return RefuseFile(path, "empty");
    }
    if (!LineContains(line, kHeader)) {
        std::fclose(file);
        Host().ShowWarning("Not a Norvek 3D calibration file");
        return 0;
    }
    bool textForm = false;
    for (int i = 0; i < 8; ++i) {
        if (!ReadLine(file, line, 501))
            break;
        textForm = LineContains(line, "Camera calib param");
    }
    std::fclose(file);

    if (!textForm)
        return ReadBinaryCalibrationFile(path);

    const int result = ReadTextCalibrationFile(path);
    if (result != 1)
        return result;
    // Convert in place: the binary form goes to a temporary file that replaces the text file
    // once complete.
    OpenCalibrationFile(path, static_cast<int>(std::strlen(path)) + 1);
    WriteSettingsRecords();
    // Every camera the text file held is written (also when the video configuration has no
    // camera views at the moment, which would otherwise drop them from the converted file).
    const int sources = std::min(GetSourceCount(), static_cast<int>(kViews));
    for (int v = 0; v < sources; ++v)
        if (!poseRows[static_cast<std::size_t>(v)].empty())
            WriteCameraRecords(v);
    if (HasPairwiseCalibration())
        for (int k = 0; k < kPairs; ++k)
            if (pairs[static_cast<std::size_t>(k)].present)
                WritePairRecord(k);
    WriteCameraSidesRecord();
    return 1;
}

int CTavima::ReadBinaryCalibrationFile(const char* path)
{
    lastFileError_.clear();
    FileContent f;
    if (!ParseBinaryFile(path, f))
        return f.error.empty() ? 0 : RefuseFile(path, f.error);
    return TakeFileContent(path, f);
}

int CTavima::ReadTextCalibrationFile(const char* path)
{
    lastFileError_.clear();
    FileContent f;
    if (!ParseTextFile(path, f))
        return f.error.empty() ? 0 : RefuseFile(path, f.error);
    return TakeFileContent(path, f);
}

bool CTavima::ParseBinaryFile(const char* path, FileContent& f)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::vector<std::uint8_t> bytes;
    {
        std::uint8_t buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
            if (bytes.size() > kMaxFileBytes)
                break;
        }
    }
    std::fclose(file);

    auto fail = [&](const std::string& why) {
        f.error = "damaged: " + why;
        return false;
    };
    if (bytes.size() > kMaxFileBytes)
        return fail("file too large");

    ByteReader in(std::move(bytes));
    if (!in.Skip(kHeaderSize))
        return fail("header cut short");

    const int sources = std::min(GetSourceCount(), static_cast<int>(kViews));
    // Values the R rule needs: the file's own as soon as read, the engine's until then.
    int snapshots = snapshotsRequired;
    int type = calibrationType;
    std::array<std::int32_t, kViews> c2r = cameraToReference, r2c = referenceToCamera;
    std::array<int, kViews> rowsOfCamera{};
    std::string indexError;

    auto readCameraIndex = [&](std::int32_t tag, std::int32_t& camera) -> bool {
        if (!in.I32(camera))
            return false;
        if (camera < 0 || camera >= kViews) {
            indexError = "camera index " + std::to_string(camera) + " in record " + std::to_string(tag);
            return false;
        }
        return true;
    };

    for (;;) {
        if (in.Left() == 0)
            break;
        std::int32_t tag = 0;
        if (!in.I32(tag))
            return fail("record tag cut short");
        const std::string cut = "record " + std::to_string(tag) + " cut short";
        switch (tag) {
        case kTagSettings:
        case kTagSettingsOld: {
            std::int32_t squaresRow, squaresCol, snaps, refDelay, interval, trials = 0;
            float size;
            std::uint8_t pairwise, mode = 0, vertical;
            if (!in.I32(squaresRow) || !in.I32(squaresCol) || !in.F32(size) || !in.I32(snaps) ||
                !in.I32(refDelay) || !in.I32(interval) || !in.U8(pairwise))
                return fail(cut);
            if (tag == kTagSettings && (!in.U8(mode) || !in.I32(trials)))
                return fail(cut);
            if (!in.U8(vertical))
                return fail(cut);
            if (!f.TakeBoard(squaresRow, squaresCol, size, snaps))
                return fail(f.error);
            snapshots = snaps;
            f.referenceDelay = refDelay;
            f.snapshotInterval = interval;
            f.pairwiseCalibration = pairwise;
            f.gridVertical = vertical;
            if (tag == kTagSettings) {
                f.pairwiseSwitchMode = mode;
                f.pairwiseMaxTrials = trials;
            }
            break;
        }
        case kTagType: {
            std::int32_t v;
            if (!in.I32(v))
                return fail(cut);
            if (v == 0 || v == 1)
                f.calibrationType = type = v;
            break;
        }
        case kTagSwitching: {
            std::uint8_t mode;
            std::int32_t trials;
            if (!in.U8(mode) || !in.I32(trials))
                return fail(cut);
            f.referenceSwitchMode = mode;
            f.referenceMaxTrials = trials;
            break;
        }
        case kTagIntrinsics: {
            std::int32_t camera;
            if (!readCameraIndex(tag, camera))
                return fail(indexError.empty() ? cut : indexError);
            cv::Mat k(3, 3, CV_64F), d(1, 4, CV_64F);
            if (!in.Doubles(k) || !in.Doubles(d))
                return fail(cut);
            if (!FiniteMat(k) || !FiniteMat(d))
                return fail("camera " + std::to_string(camera) + " intrinsics not finite");
            if (camera < sources) {
                f.cameras[static_cast<std::size_t>(camera)].cameraMatrix = k;
                f.cameras[static_cast<std::size_t>(camera)].distortion = d;
            }
            break;
        }
        case kTagPoses: {
            std::int32_t camera;
            if (!readCameraIndex(tag, camera))
                return fail(indexError.empty() ? cut : indexError);
            const int rows = PoseRowsInFile(in, camera, RowsFor(snapshots, type, c2r, r2c, camera),
                                            type != 0 ? 1 : 0);
            cv::Mat p(rows, 6, CV_64F);
            if (!in.Doubles(p))
                return fail(cut);
            if (!FiniteMat(p))
                return fail("camera " + std::to_string(camera) + " poses not finite");
            rowsOfCamera[static_cast<std::size_t>(camera)] = rows;
            if (camera < sources)
                f.cameras[static_cast<std::size_t>(camera)].poseRows = p;
            break;
        }
        case kTagErrors: {
            std::int32_t camera;
            if (!readCameraIndex(tag, camera))
                return fail(indexError.empty() ? cut : indexError);
            int rows = rowsOfCamera[static_cast<std::size_t>(camera)];
            if (rows == 0)
                rows = RowsFor(snapshots, type, c2r, r2c, camera);
            cv::Mat e(1, rows, CV_64F);
            double overall = 0;
            if (!in.Doubles(e) || !in.F64(overall))
                return fail(cut);
            if (camera < sources) {
                f.cameras[static_cast<std::size_t>(camera)].errorRow = e;
                f.cameras[static_cast<std::size_t>(camera)].overallError = overall;
            }
            break;
        }
        case kTagFundamental: {
            std::int32_t pair;
            if (!in.I32(pair))
                return fail(cut);
            if (pair < 0 || pair >= kPairs)
                return fail("pair index " + std::to_string(pair));
            cv::Mat m(3, 3, CV_64F);
            if (!in.Doubles(m))
                return fail(cut);
            if (!FiniteMat(m))
                return fail("pair " + std::to_string(pair) + " matrix not finite");
            f.anyPair = true;
            f.pairs[static_cast<std::size_t>(pair)] = m;
            break;
        }
        case kTagSides: {
            std::int32_t n;
            if (!in.I32(n))
                return fail(cut);
            if (n < 0 || n > kViews)
                return fail("camera side count " + std::to_string(n));
            for (int i = 0; i < n; ++i) {
                std::uint8_t side;
                if (!in.U8(side))
                    return fail(cut);
                if (i < sources)
                    f.sides[static_cast<std::size_t>(i)] = side ? 1 : 0;
            }
            f.sidesRead = std::min(n, sources);
            break;
        }
        case kTagChain: {
            std::int32_t n;
            if (!in.I32(n))
                return fail(cut);
            if (n < 0 || n > kViews)
                return fail("chain length " + std::to_string(n));
            std::array<std::int32_t, kViews> a, b;
            a.fill(-1);
            b.fill(-1);
            for (int i = 0; i < n; ++i)
                if (!in.I32(a[static_cast<std::size_t>(i)]))
                    return fail(cut);
            for (int i = 0; i < n; ++i)
                if (!in.I32(b[static_cast<std::size_t>(i)]))
                    return fail(cut);
            for (int i = 0; i < kViews; ++i) {
                if (a[static_cast<std::size_t>(i)] < -1 || a[static_cast<std::size_t>(i)] >= kViews ||
                    b[static_cast<std::size_t>(i)] < -1 || b[static_cast<std::size_t>(i)] >= kViews)
                    return fail("chain entry out of range");
            }
            f.cameraToReference = c2r = a;
            f.referenceToCamera = r2c = b;
            break;
        }
        default:
            return fail("unknown record " + std::to_string(tag));
        }
    }

    // A file without its settings record (a run of an earlier build) keeps the board and timing
    // in force, but its snapshot count is the one its poses were taken with: the fewest rows of
    // a camera (a chain's end camera) less the reference frame.
    if (!f.cornersPerRow) {
        int fewest = 0;
        for (int v = 0; v < kViews; ++v) {
            const int rows = f.cameras[static_cast<std::size_t>(v)].poseRows.rows;
            if (rows > 0 && (fewest == 0 || rows < fewest))
                fewest = rows;
        }
        if (fewest > 1 && fewest - 1 != snapshotsRequired) {
            LogFile("Calibration file \"%s\" has no settings record: %s snapshots per camera, as its poses hold", path,
                    std::to_string(fewest - 1));
            f.snapshotsRequired = fewest - 1;
        }
    }
    return true;
}

bool CTavima::ParseTextFile(const char* path, FileContent& f)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    // Every number line is checked: a line that is missing (the file cut off) or holds no
    // number refuses the file, naming the line.
    LineCheck check(file);
    auto fail = [&](const std::string& why) {
        std::fclose(file);
        f.error = "damaged: " + why;
        return false;
    };
    auto lineFailed = [&] { return check.Failed() ? fail(check.Message()) : true; };
    char line[1100];
    ReadLine(file, line, 501); // the header
    int squaresRow = 0, squaresCol = 0;
    if (ReadLine(file, line, 501)) {
        char sep;
        if (std::sscanf(line, "%d%c%d", &squaresRow, &sep, &squaresCol) != 3)
            squaresRow = squaresCol = 0;
    }
    int snapshots = snapshotsRequired;
    if (squaresRow > 0 || squaresCol > 0) {
        const float size = ReadFloatLine(file);
        const int snaps = ReadIntLine(file);
        const int refDelay = ReadIntLine(file);
        const int interval = ReadIntLine(file);
        const int pairwise = ReadIntLine(file);
        const int vertical = ReadIntLine(file);
        if (!lineFailed())
            return false;
        if (!f.TakeBoard(squaresRow, squaresCol, size, snaps))
            return fail(f.error);
        snapshots = snaps;
        f.referenceDelay = refDelay;
        f.snapshotInterval = interval;
        f.pairwiseCalibration = pairwise != 0 ? 1 : 0;
        f.gridVertical = vertical != 0 ? 1 : 0;
    }

    f.anyPair = FindLineContaining(file, "QVX_1059");

    const int sources = std::min(GetSourceCount(), static_cast<int>(kViews));
    const int rows = snapshots + 1;
    // One line of rows x cols numbers into m; false (the file refused) when a field is not a
    // number or the matrix holds a value that is not finite.
    auto readMatrix = [&](cv::Mat& m, int r, int c, const std::string& what) -> bool {
        m = cv::Mat::zeros(r, c, CV_64F);
        const int parsed = ReadTabbedValues(file, m.ptr<double>(), r, c);
        if (parsed != r * c)
            return fail(what + ": " + std::to_string(parsed) + " of " + std::to_string(r * c) + " values are numbers");
        if (!FiniteMat(m))
            return fail(what + " not finite");
        return true;
    };
    std::rewind(file);
    while (ReadLine(file, line, 1025)) {
        int number = 0;
        if (LineContains(line, "Camera")) {
            if (std::sscanf(line, "%d", &number) == 1 && number >= 1 && number <= sources) {
                FileContent::Camera& c = f.cameras[static_cast<std::size_t>(number - 1)];
                const std::string camera = "camera " + std::to_string(number);
                if (!readMatrix(c.cameraMatrix, 3, 3, camera + " matrix") ||
                    !readMatrix(c.distortion, 1, 4, camera + " distortion") ||
                    !readMatrix(c.poseRows, rows, 6, camera + " poses") ||
                    !readMatrix(c.errorRow, 1, rows, camera + " errors"))
                    return false;
                const double overall = ReadDoubleLine(file);
                if (!lineFailed())
                    return false;
                if (!std::isfinite(overall))
                    return fail(camera + " overall error not finite");
                c.overallError = overall;
            }
        } else if (LineContains(line, "QVX_1059")) {
            if (std::sscanf(line, "%d", &number) == 1 && number >= 1 && number <= kPairs) {
                cv::Mat m;
                if (!readMatrix(m, 3, 3, "pair " + std::to_string(number) + " matrix"))
                    return false;
                f.pairs[static_cast<std::size_t>(number - 1)] = m;
            }
        }
    }

    if (FindLineContaining(file, "QVX_1064")) {
        const int count = ReadIntLine(file);
        if (!lineFailed())
            return false;
        const int n = std::min(count, sources);
        if (n > 0) {
            std::vector<double> values(static_cast<std::size_t>(n), 0.0);
            ReadTabbedValues(file, values.data(), 1, n);
            for (int i = 0; i < n; ++i)
                f.sides[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)] != 0.0 ? 1 : 0;
            f.sidesRead = n;
        }
    }
    std::fclose(file);
    return true;
}

int CTavima::TakeFileContent(const char* path, const FileContent& f)
{
    const VideoConfigState& config = VideoConfig();
    const int needed = config.IsCameras() ? config.CameraCount() : config.IsFiles() ? config.FileCount() : 0;
    if (f.CamerasRead() < needed) {
        lastFileError_ = "the file holds " + std::to_string(f.CamerasRead()) + " cameras, the configuration " +
                         std::to_string(needed);
        LogFile("Calibration file \"%s\" is not loaded: %s", path, lastFileError_);
        return 2;
    }

    // The whole file was understood and fits: it replaces the calibration in force.
    ClearCalibrationData();
    cameraSide.fill(0);
    if (f.cornersPerRow) {
        cornersPerRow = *f.cornersPerRow;
        cornersPerColumn = *f.cornersPerColumn;
        squareSize = *f.squareSize;
        referenceDelay = *f.referenceDelay;
        snapshotInterval = *f.snapshotInterval;
        pairwiseCalibration = *f.pairwiseCalibration;
        gridVertical = *f.gridVertical;
    }
    if (f.snapshotsRequired)
        snapshotsRequired = *f.snapshotsRequired;
    if (f.pairwiseSwitchMode) {
        pairwiseSwitchMode = *f.pairwiseSwitchMode;
        pairwiseMaxTrials = *f.pairwiseMaxTrials;
    }
    if (f.calibrationType)
        calibrationType = *f.calibrationType;
    if (f.referenceSwitchMode) {
        referenceSwitchMode = *f.referenceSwitchMode;
        referenceMaxTrials = *f.referenceMaxTrials;
    }
    for (int v = 0; v < kViews; ++v) {
        const FileContent::Camera& c = f.cameras[static_cast<std::size_t>(v)];
        const auto i = static_cast<std::size_t>(v);
        if (!c.cameraMatrix.empty()) {
            cameraMatrix[i] = c.cameraMatrix.clone();
            distortion[i] = c.distortion.clone();
        }
        if (!c.poseRows.empty())
            poseRows[i] = c.poseRows.clone();
        if (!c.errorRow.empty()) {
            errorRow[i] = c.errorRow.clone();
            overallError[i] = c.overallError.value_or(0.0);
        }
    }
    pairwisePresent = false;
    if (f.anyPair) {
        InitPairMatrices();
        pairwisePresent = true;
        for (int k = 0; k < kPairs; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (f.pairs[i]) {
                pairs[i].fundamentalMatrix = f.pairs[i]->clone();
                pairs[i].present = 1;
            }
        }
    }
    for (int i = 0; i < f.sidesRead; ++i)
        cameraSide[static_cast<std::size_t>(i)] = f.sides[static_cast<std::size_t>(i)];
    if (f.cameraToReference) {
        cameraToReference = *f.cameraToReference;
        referenceToCamera = *f.referenceToCamera;
    }
    UpdateReconstruction();
    calibrated = true;
    return 1;
}
