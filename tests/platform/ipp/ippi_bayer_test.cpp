#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "ipp_test_support.h"
#include "platform/ipp/ippi.h"

namespace {

using ipptest::CountDifferences;
using ipptest::ExpectOutsideUnchanged;
using ipptest::Geometries;
using ipptest::Image;

struct Grid {
    IppiBayerGrid grid;
    const char* name;
    int colourAt[2][2]; // [y & 1][x & 1]: 0 blue, 1 green, 2 red
    int openCvCode;     // OpenCV names a layout by its second row's second and third pixels
};

const Grid kGrids[] = {
    {ippiBayerBGGR, "BGGR", {{0, 1}, {1, 2}}, cv::COLOR_BayerRG2BGR},
    {ippiBayerRGGB, "RGGB", {{2, 1}, {1, 0}}, cv::COLOR_BayerBG2BGR},
    {ippiBayerGBRG, "GBRG", {{1, 0}, {2, 1}}, cv::COLOR_BayerGR2BGR},
    {ippiBayerGRBG, "GRBG", {{1, 2}, {0, 1}}, cv::COLOR_BayerGB2BGR},
};

// A smooth colour scene and its raw sensor image.
cv::Mat Scene(int w, int h)
{
    cv::Mat bgr(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(Ipp8u((x * 3 + y) % 256), Ipp8u(128 + (y * 2 - x) % 100),
                                                Ipp8u((x + y * 5) % 256));
    return bgr;
}

void Mosaic(const cv::Mat& bgr, const Grid& g, cv::Mat& raw)
{
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x)
            raw.at<Ipp8u>(y, x) = bgr.at<cv::Vec3b>(y, x)[g.colourAt[y & 1][x & 1]];
}

// OpenCV's bilinear demosaicing of the raw image mirrored by two pixels on every side (the
// mirror keeps the layout), cut back to the region: our border rule, computed by OpenCV.
cv::Mat Reference(const cv::Mat& raw, const Grid& g)
{
    // OpenCV leaves the last column or row of an odd-sized image to its own border rule: pad
    // to even sizes. The pads are isolated from the buffer around a region.
    cv::Mat padded, out;
    cv::copyMakeBorder(raw, padded, 2, 2 + raw.rows % 2, 2, 2 + raw.cols % 2,
                       cv::BORDER_REFLECT_101 | cv::BORDER_ISOLATED);
    cv::cvtColor(padded, out, g.openCvCode);
    return out(cv::Rect(2, 2, raw.cols, raw.rows)).clone();
}

TEST(IppiCFAToBGR, BilinearMatchesOpenCVEverywhereWithMirroredBorders)
{
    for (const auto& geo : Geometries()) {
        if (geo.width < 2 || geo.height < 2)
            continue;
        SCOPED_TRACE(geo.name);
        for (const Grid& grid : kGrids) {
            SCOPED_TRACE(grid.name);
            const cv::Mat scene = Scene(geo.width, geo.height);
            Image raw(geo, CV_8UC1, 71), out3(geo, CV_8UC3, 72), out4(geo, CV_8UC4, 73);
            Mosaic(scene, grid, raw.mat());
            const cv::Mat before = out3.buffer().clone(), before4 = out4.buffer().clone();
            ASSERT_EQ(ippiCFAToBGR_8u_C1C3R(raw.data(), raw.step(), out3.data(), out3.step(), raw.size(), grid.grid),
                      ippStsNoErr);
            ASSERT_EQ(ippiCFAToBGR_8u_C1AC4R(raw.data(), raw.step(), out4.data(), out4.step(), raw.size(), grid.grid),
                      ippStsNoErr);
            EXPECT_EQ(CountDifferences(out3.mat(), Reference(raw.mat(), grid)), 0);
            ExpectOutsideUnchanged(before, out3.buffer(), out3.rect());

            std::vector<cv::Mat> planes, old;
            cv::split(out4.mat(), planes);
            cv::split(before4(out4.rect()), old);
            cv::Mat bgr;
            cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2]}, bgr);
            EXPECT_EQ(CountDifferences(bgr, out3.mat()), 0);
            EXPECT_EQ(CountDifferences(planes[3], old[3]), 0) << "fourth byte changed";

            // The colours land in the right channels: a smooth scene comes back closely.
            cv::Mat err;
            cv::absdiff(out3.mat(), scene, err);
            EXPECT_LT(cv::mean(err)[0] + cv::mean(err)[1] + cv::mean(err)[2], 12.0);
        }
    }
}

TEST(IppiCFAToBGR, PlainColourStaysPlainAndTinyRegionsAreRefused)
{
    // Every pixel of a plain scene gets the scene's colour, borders included.
    const cv::Mat scene(5, 7, CV_8UC3, cv::Scalar(10, 200, 90));
    cv::Mat raw(5, 7, CV_8UC1), out(5, 7, CV_8UC3);
    for (const Grid& grid : kGrids) {
        Mosaic(scene, grid, raw);
        ASSERT_EQ(ippiCFAToBGR_8u_C1C3R(raw.data, int(raw.step), out.data, int(out.step), {7, 5}, grid.grid),
                  ippStsNoErr);
        EXPECT_EQ(CountDifferences(out, scene), 0) << grid.name;
    }
    EXPECT_EQ(ippiCFAToBGR_8u_C1C3R(raw.data, int(raw.step), out.data, int(out.step), {1, 5}, ippiBayerBGGR),
              ippStsSizeErr);
    EXPECT_EQ(ippiCFAToBGR_8u_C1C3R(raw.data, int(raw.step), out.data, int(out.step), {7, 1}, ippiBayerBGGR),
              ippStsSizeErr);
    EXPECT_EQ(ippiCFAToBGR_8u_C1C3R(raw.data, int(raw.step), out.data, int(out.step), {2, 2}, ippiBayerBGGR),
              ippStsNoErr);
}

} // namespace
