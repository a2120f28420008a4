// A small synthetic rig for the reconstruction tests: cameras with known intrinsics looking at
// the board's origin from known poses, and their projections of known 3D points.
#pragma once

#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"

#include <opencv2/calib3d.hpp>

#include <vector>

namespace rig3d {

inline cv::Matx33d Intrinsics() { return cv::Matx33d(800, 0, 320, 0, 800, 240, 0, 0, 1); }

// Board-to-camera pose of a camera at position eye (board coordinates, millimetres) looking at
// target, as a rotation vector and a translation.
inline void LookAt(const cv::Vec3d& eye, const cv::Vec3d& target, cv::Vec3d& rvec, cv::Vec3d& tvec)
{
    cv::Vec3d z = cv::normalize(target - eye);
    cv::Vec3d up(0, 0, 1);
    if (std::fabs(z.dot(up)) > 0.99)
        up = cv::Vec3d(0, 1, 0);
    cv::Vec3d x = cv::normalize(z.cross(up));
    cv::Vec3d y = z.cross(x);
    cv::Matx33d r(x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]);
    cv::Rodrigues(r, rvec);
    tvec = -(r * eye);
}

inline cv::Point2d Project(const cv::Vec3d& rvec, const cv::Vec3d& tvec, const cv::Vec3d& p)
{
    std::vector<cv::Point3d> in{cv::Point3d(p[0], p[1], p[2])};
    std::vector<cv::Point2d> out;
    cv::projectPoints(in, rvec, tvec, cv::Mat(Intrinsics()), cv::noArray(), out);
    return out[0];
}

// Gives camera c of the engine its intrinsics and reference pose.
inline void SetCamera(CTavima& tav, int c, const cv::Vec3d& rvec, const cv::Vec3d& tvec)
{
    tav.cameraMatrix[c] = cv::Mat(Intrinsics()).clone();
    tav.distortion[c] = cv::Mat::zeros(1, 4, CV_64F);
    tav.CreatePoseMatrix(c, 1);
    for (int i = 0; i < 3; ++i) {
        tav.poseRows[c].at<double>(0, i) = rvec[i];
        tav.poseRows[c].at<double>(0, 3 + i) = tvec[i];
    }
}

} // namespace rig3d

#include "platform/rig/scene_chessboard.h"

#include <opencv2/imgproc.hpp>

namespace rig3d {

// Renders the board seen by a camera (intrinsics K, board-to-camera pose) as a 4-byte BGRA image
// with rows top-down, through the rig's chessboard renderer, and gives the true inner-corner
// positions, row by row.
inline cv::Mat RenderBoard(int columns, int rows, double squareMm, const cv::Vec3d& rvec, const cv::Vec3d& tvec,
                           cv::Size size, std::vector<cv::Point2f>* corners = nullptr)
{
    const cv::Matx33d k = Intrinsics();
    rig::PinholeCamera cam;
    cam.width = static_cast<unsigned int>(size.width);
    cam.height = static_cast<unsigned int>(size.height);
    cam.fx = k(0, 0);
    cam.fy = k(1, 1);
    cam.cx = k(0, 2);
    cam.cy = k(1, 2);
    const rig::RigidPose pose =
        rig::RigidPose::FromRotationVector({rvec[0], rvec[1], rvec[2]}, {tvec[0], tvec[1], tvec[2]});
    std::vector<std::uint8_t> pixels;
    rig::RenderChessboardGrey(cam, pose, columns, rows, squareMm, pixels);
    cv::Mat bgra;
    cv::cvtColor(cv::Mat(size, CV_8UC1, pixels.data()), bgra, cv::COLOR_GRAY2BGRA);
    if (corners) {
        corners->clear();
        for (int rr = 0; rr < rows; ++rr)
            for (int c = 0; c < columns; ++c)
                corners->push_back(Project(rvec, tvec, cv::Vec3d(c * squareMm, rr * squareMm, 0)));
    }
    return bgra;
}

// Composes a board pose in the world (board-to-world) with a camera's world-to-camera pose.
inline void Compose(const cv::Vec3d& camR, const cv::Vec3d& camT, const cv::Vec3d& boardR, const cv::Vec3d& boardT,
                    cv::Vec3d& outR, cv::Vec3d& outT)
{
    cv::Mat r, t;
    cv::composeRT(cv::Mat(boardR), cv::Mat(boardT), cv::Mat(camR), cv::Mat(camT), r, t);
    outR = cv::Vec3d(r);
    outT = cv::Vec3d(t);
}

} // namespace rig3d
