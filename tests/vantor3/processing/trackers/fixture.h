// Shared fixtures of the tracker tests: a drawing member allocated for a frame, frames loaded
// from the rig's synthetic scenes or painted by hand, and tracked objects set up for a region.
#pragma once

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rig/scene_arena.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/frame.h"
#include "vantor3/processing/trackerworkers.h"
#include "vantor3/processing/trackobject.h"

namespace trk {

// A drawing member and frame geometries for a behaviour view of width x height.
struct Stage {
    QVX_TrackDrawing drawing;
    QVX_Frame full;
    QVX_Frame half;
    QVX_TrackRegion region;

    Stage(int width, int height)
    {
        drawing.AllocateImages(width, height, 4);
        drawing.SetViewIndex(-1);
        full.width = width;
        full.height = height;
        full.ComputeSizes();
        half.width = width / 2;
        half.height = height / 2;
        half.ComputeSizes();
        region = {0, 0, width, height};
        drawing.fullImages.image0.setTo(cv::Scalar::all(0));
        drawing.fullImages.color3.setTo(cv::Scalar::all(0));
    }

    // Loads a blue-green-red-x frame into image 0 and the three-channel copy.
    void Load(const cv::Mat& bgra)
    {
        QVX_FrameData f;
        f.data = bgra.data;
        f.width = bgra.cols;
        f.height = bgra.rows;
        f.bytesPerPixel = 4;
        f.stride = static_cast<int>(bgra.step);
        LoadColorFrame(drawing, f);
    }

    // The arena masks of both sets (the half-size set by taking every second pixel).
    void MaskHalfFromFull()
    {
        const cv::Mat& m = drawing.fullImages.arenaMask;
        cv::Mat& h = drawing.halfImages.arenaMask;
        for (int y = 0; y < h.rows; ++y)
            for (int x = 0; x < h.cols; ++x)
                h.at<std::uint8_t>(y, x) = m.at<std::uint8_t>(2 * y, 2 * x);
    }
};

// A frame of the rig's arena scene as a blue-green-red-x image.
inline cv::Mat RenderArena(const rig::ArenaScene& scene, std::uint64_t frame)
{
    std::vector<std::uint8_t> rgb;
    scene.RenderRgb(frame, rgb);
    cv::Mat m(static_cast<int>(scene.Height()), static_cast<int>(scene.Width()), CV_8UC3, rgb.data());
    cv::Mat bgra;
    cv::cvtColor(m, bgra, cv::COLOR_RGB2BGRA);
    return bgra;
}

// A colour image of a uniform background with filled discs (colours blue, green, red).
struct Disc {
    float x, y, r;
    cv::Scalar bgr;
};
inline cv::Mat PaintDiscs(int w, int h, const cv::Scalar& background, const std::vector<Disc>& discs)
{
    cv::Mat m(h, w, CV_8UC4, background);
    for (const Disc& d : discs) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = x - d.x, dy = y - d.y;
                if (dx * dx + dy * dy <= d.r * d.r)
                    m.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<std::uint8_t>(d.bgr[0]),
                                                      static_cast<std::uint8_t>(d.bgr[1]),
                                                      static_cast<std::uint8_t>(d.bgr[2]), 0);
            }
    }
    return m;
}

// An arena with one circle shape, its polygon and bounds built for the frame.
inline std::unique_ptr<QVX_Arena> CircleArena(float cx, float cy, float r, int w, int h)
{
    auto arena = std::make_unique<QVX_Arena>(0);
    arena->AddShape(std::make_unique<QVX_CircleShape>(0, cx, cy, r, r, 0.0f, QVX_OpUnion, 0))->Rasterize();
    arena->BuildPolygon();
    arena->UpdateBoundingRect(w, h);
    return arena;
}

} // namespace trk
