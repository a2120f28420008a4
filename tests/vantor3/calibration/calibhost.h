// What the calibration tests share: a host that wakes the test at every prompt, the main frame's
// request loop, and the checks of a finished calibration against the truth.
#pragma once

#include "support/fake_calibrationhost.h"
#include "support/fake_reconstructionhost.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace calibtest {

// Counts the prompts and wakes the test whenever a work has ended (every work ends with one).
class SignallingHost : public FakeCalibrationHost {
public:
    void PlaySoundFile(const std::string&) override { Note(); }
    void Beep(int, int, int, int) override { Note(); }
    void Note()
    {
        {
            std::scoped_lock lock(m);
            ++prompts;
        }
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    int prompts = 0;
};

// The main frame's calibration step, as fast as the workers answer: requests are taken and
// handed to answer (false ends the run as failed) until the procedure finishes or maxRequests
// have been answered. Waits on the host's prompts, bounded by 120 s.
template <class Answer>
bool RunRequests(CTavima& tav, SignallingHost& host, int maxRequests, Answer answer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int n = 0; n < maxRequests;) {
        // The host's lock is never held while the engine is called: the workers take their
        // engine lock first and the host's lock inside it.
        int seen;
        {
            std::scoped_lock lock(host.m);
            seen = host.prompts;
        }
        if (tav.finished)
            return true;
        CalibSnapshotRequest request;
        if (tav.TakeSnapshotRequest(request)) {
            ++n;
            if (!answer(request))
                return false;
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // A flag is set just after the prompt that ends a work, so the wait is also bounded.
        std::unique_lock lock(host.m);
        host.cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return host.prompts != seen; });
    }
    return tav.finished;
}

inline double RotationDegrees(const cv::Matx33d& a, const cv::Matx33d& b)
{
    cv::Vec3d r;
    cv::Rodrigues(a * b.t(), r);
    return cv::norm(r) * 180.0 / CV_PI;
}

// Camera c's pose in the calibration's frame (the reference board): M * W^-1.
inline cv::Matx44d CameraFromReference(const CMetr3D& metr, int c)
{
    return metr.boardToCamera[c] * metr.boardToReference[c].inv();
}

// Every pair of cameras: the calibrated pose of j relative to i matches the true one within 1
// degree and 1 % of the distance. truth(c) is camera c's true pose in the reference frame.
template <class Truth>
void ExpectRelativePoses(const CMetr3D& metr, int cameras, Truth truth)
{
    for (int i = 0; i < cameras; ++i)
        for (int j = i + 1; j < cameras; ++j) {
            const cv::Matx44d est = CameraFromReference(metr, j) * CameraFromReference(metr, i).inv();
            const cv::Matx44d real = truth(j) * truth(i).inv();
            EXPECT_LT(RotationDegrees(est.get_minor<3, 3>(0, 0), real.get_minor<3, 3>(0, 0)), 1.0) << i << j;
            const cv::Vec3d te(est(0, 3), est(1, 3), est(2, 3)), tt(real(0, 3), real(1, 3), real(2, 3));
            EXPECT_LT(cv::norm(te - tt), 0.01 * cv::norm(tt)) << i << j;
        }
}

// Five markers about 1 m from the cameras (board coordinates, millimetres).
inline const cv::Vec3d kMarkers[5] = {{305, 152, 0}, {0, 0, 50}, {600, 300, -100}, {200, 350, 80}, {450, -40, -60}};

// Reconstructs kMarkers from their projections in every camera (project(c, point) gives the
// pixel, or nothing when the point is not seen) in colour-marker tracking, and checks each in
// camera 0's view against the truth (trueCamera0: world to camera 0) within 2 mm.
template <class Project>
void ReconstructAndCheckMarkers(CMetr3D& metr, int cameras, const cv::Matx44d& trueCamera0, Project project)
{
    class Mode : public FakeReconstructionHost {
    public:
        int GetTrackingMode() const override { return 3; }
    };
    static Mode mode; // outlives the engine's pointer to it
    metr.SetHost(&mode);
    for (int m = 0; m < 5; ++m)
        for (int c = 0; c < cameras; ++c) {
            const std::optional<cv::Point2d> q = project(c, kMarkers[m]);
            ASSERT_TRUE(q.has_value()) << c << m;
            metr.observations[c][m] = {static_cast<float>(q->x), static_cast<float>(q->y), true};
        }
    metr.ReconstructFrame();
    for (int m = 0; m < 5; ++m) {
        const auto& p = metr.markers3D[m];
        ASSERT_TRUE(p.valid) << m;
        // Camera 0's view of the point: estimated (from the calibration's board frame) and true.
        const cv::Vec4d est = CameraFromReference(metr, 0) * cv::Vec4d(p.c[1], p.c[0], p.c[2], 1);
        const cv::Vec4d truth = trueCamera0 * cv::Vec4d(kMarkers[m][0], kMarkers[m][1], kMarkers[m][2], 1);
        EXPECT_LT(cv::norm(est - truth), 2.0) << m;
    }
}

} // namespace calibtest
