// A 3D calibration file (.ncf) loaded into a calibration engine of two cameras: a file that
// loads as calibrated holds only finite matrices.
#include "fuzz_support.h"
#include "support/fake_calibrationhost.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/tavima.h"

#include <opencv2/core.hpp>

#include <cmath>

namespace {

bool FiniteMat(const cv::Mat& m) { return m.empty() || cv::checkRange(m, true); }

class QuietHost final : public FakeCalibrationHost {
public:
    void ShowWarning(const std::string&) override {}
};

}  // namespace

NORV_FUZZ_LINE_MUTATIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = norv::fuzz::Scratch::Get().Write("calibration.ncf", data, size);
    VideoConfigState config;
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn[0] = config.cameraOn[1] = true;
    QuietHost host;
    CTavima t(640, 480, 50);
    t.SetVideoConfig(&config);
    t.SetSourceCount(2);
    t.SetHost(&host);
    t.SetReconstruction(nullptr);
    const int loaded = t.LoadCalibrationFile(path.c_str());
    FUZZ_CHECK(loaded >= 0 && loaded <= 2);
    // A file not loaded is never rewritten (a text-form file is converted only once it loaded),
    // and leaves the engine as it was: uncalibrated, with the factory board and no poses.
    if (loaded != 1) {
        t.CloseCalibrationFile();
        FUZZ_CHECK(norv::fuzz::SameBytes(path, data, size));
        FUZZ_CHECK(!t.IsCalibrated() && !t.HasPairwiseCalibration());
        FUZZ_CHECK(t.cornersPerRow == 7 && t.cornersPerColumn == 4 && t.squareSize == 24.88f);
        for (int c = 0; c < CTavima::kViews; ++c)
            FUZZ_CHECK(t.poseRows[c].empty() && t.cameraSide[c] == 0);
    }
    FUZZ_CHECK(loaded != 1 || t.IsCalibrated());
    if (t.IsCalibrated()) {
        // A board square of a real size.
        FUZZ_CHECK(std::isfinite(t.squareSize) && t.squareSize > 0.0f);
        // A board of at least one inner corner each way, at most 100 squares a side.
        FUZZ_CHECK(t.cornersPerRow >= 1 && t.cornersPerRow <= 99);
        FUZZ_CHECK(t.cornersPerColumn >= 1 && t.cornersPerColumn <= 99);
        for (int c = 0; c < CTavima::kViews; ++c) {
            FUZZ_CHECK(FiniteMat(t.cameraMatrix[c]));
            FUZZ_CHECK(FiniteMat(t.distortion[c]));
            FUZZ_CHECK(FiniteMat(t.poseRows[c]));
            FUZZ_CHECK(FiniteMat(t.errorRow[c]));
        }
        for (const CalibPairRecord& p : t.pairs)
            if (p.present)
                FUZZ_CHECK(FiniteMat(p.fundamentalMatrix));
    }
    return 0;
}
