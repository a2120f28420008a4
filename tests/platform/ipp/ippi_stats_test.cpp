/*
 * Compares ippi's sum, masked mean and image moments with OpenCV's on seeded images, then covers
 * the extremes: all-white images, empty masks and all-black images. Moments take two stages: one
 * call fills a state from the pixels, and getters then read single moments out of it, so the state
 * must be filled first. Result variables mostly start at -1, a value that none of these sums,
 * means or zero moments can have, so a result that was not written shows up.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

#include "ipp_test_support.h"
#include "platform/ipp/ippi.h"

namespace {

using ipptest::Geometries;
using ipptest::Image;

TEST(IppiSum, MatchesOpenCVSumIncludingAllWhite)
{
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        Image img(g, CV_8UC1, 41);
        Ipp64f sum = -1;
        ASSERT_EQ(ippiSum_8u_C1R(img.data(), img.step(), img.size(), &sum), ippStsNoErr);
        // Exact equality is fair because a sum of bytes is a whole number, which a double holds
        // exactly up to 2^53.
        EXPECT_EQ(sum, cv::sum(img.mat())[0]);
        img.mat().setTo(255);
        ASSERT_EQ(ippiSum_8u_C1R(img.data(), img.step(), img.size(), &sum), ippStsNoErr);
        // Starting with 255.0 keeps the product in double. A 4 by 3 region gives 3060.
        EXPECT_EQ(sum, 255.0 * g.width * g.height);
    }
}

TEST(IppiMean, MaskedMeanMatchesOpenCVAndEmptyMaskGivesZero)
{
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        Image src1(g, CV_8UC1, 42), src3(g, CV_8UC3, 43), mask(g, CV_8UC1, 44);
        // A sparse mask with mask values other than 255 (any non-zero byte selects).
        cv::threshold(mask.mat(), mask.mat(), 200, 0, cv::THRESH_TOZERO);
        // The threshold above may clear the only pixel of a 1 by 1 mask. Setting it to 3 keeps one
        // pixel selected, still with a value other than 255.
        if (g.width * g.height == 1)
            mask.mat().setTo(3);
        Ipp64f mean = -1;
        ASSERT_EQ(ippiMean_8u_C1MR(src1.data(), src1.step(), mask.data(), mask.step(), src1.size(), &mean),
                  ippStsNoErr);
        EXPECT_NEAR(mean, cv::mean(src1.mat(), mask.mat())[0], 1e-9);
        const cv::Scalar expected3 = cv::mean(src3.mat(), mask.mat());
        // The channel of interest counts from 1 while the Scalar counts from 0, so coi 1 is
        // checked against expected3[0].
        for (int coi = 1; coi <= 3; ++coi) {
            ASSERT_EQ(ippiMean_8u_C3CMR(src3.data(), src3.step(), mask.data(), mask.step(), src3.size(), coi, &mean),
                      ippStsNoErr);
            EXPECT_NEAR(mean, expected3[coi - 1], 1e-9) << "channel " << coi;
        }
        // mean still holds the channel 3 result, so the zero must be written by the call, with no
        // division by a count of zero.
        mask.mat().setTo(0);
        ASSERT_EQ(ippiMean_8u_C3CMR(src3.data(), src3.step(), mask.data(), mask.step(), src3.size(), 2, &mean),
                  ippStsNoErr);
        EXPECT_EQ(mean, 0.0);
    }
}

// Spatial and central moments against OpenCV's (grey values as weights, not binary).
void ExpectMomentsMatch(const cv::Mat& img, const IppiMomentState_64f& state)
{
    const cv::Moments ref = cv::moments(img, false);
    struct Spatial {
        int p, q;
        double value;
    };
    const Spatial spatial[] = {{0, 0, ref.m00}, {1, 0, ref.m10}, {0, 1, ref.m01}, {2, 0, ref.m20},
                               {1, 1, ref.m11}, {0, 2, ref.m02}, {3, 0, ref.m30}, {2, 1, ref.m21},
                               {1, 2, ref.m12}, {0, 3, ref.m03}};
    for (const Spatial& s : spatial) {
        Ipp64f v = 0;
        // An ASSERT in this helper ends only the helper; the calling test goes on.
        ASSERT_EQ(ippiGetSpatialMoment_64f(&state, s.p, s.q, &v), ippStsNoErr);
        // The tolerance is relative with a floor of 1: a moment of 5e9 may be off by 0.005, a
        // moment of 0 by 1e-12.
        EXPECT_NEAR(v, s.value, 1e-12 * std::max(1.0, std::abs(s.value))) << "m" << s.p << s.q;
    }
    const Spatial central[] = {{2, 0, ref.mu20}, {1, 1, ref.mu11}, {0, 2, ref.mu02}, {3, 0, ref.mu30},
                               {2, 1, ref.mu21}, {1, 2, ref.mu12}, {0, 3, ref.mu03}};
    // Central moments come from differences of large raw moments: compare relative to those.
    const double scale = std::max(1.0, ref.m00 * (img.cols * img.cols * img.cols + img.rows * img.rows * img.rows));
    for (const Spatial& s : central) {
        Ipp64f v = 0;
        ASSERT_EQ(ippiGetCentralMoment_64f(&state, s.p, s.q, &v), ippStsNoErr);
        // For a 30 by 20 region with m00 = 1000, scale is 1000 * (27000 + 8000) = 3.5e7, which
        // allows an error of 3.5e-5.
        EXPECT_NEAR(v, s.value, 1e-12 * scale) << "mu" << s.p << s.q;
    }
    Ipp64f v = -1;
    // First-order central moments are zero by definition. The check is exact, so a rounding
    // remainder from the centroid subtraction would fail.
    ASSERT_EQ(ippiGetCentralMoment_64f(&state, 1, 0, &v), ippStsNoErr);
    EXPECT_EQ(v, 0.0);
    ASSERT_EQ(ippiGetCentralMoment_64f(&state, 0, 0, &v), ippStsNoErr);
    EXPECT_EQ(v, ref.m00);
}

TEST(IppiMoments, SpatialAndCentralMomentsMatchOpenCV)
{
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        Image img(g, CV_8UC1, 45);
        IppiMomentState_64f state;
        ASSERT_EQ(ippiMoments64f_8u_C1R(img.data(), img.step(), img.size(), &state), ippStsNoErr);
        ExpectMomentsMatch(img.mat(), state);
    }
}

TEST(IppiMoments, BlobCentreIsRelativeToTheRegionAndEmptyImageHasZeroMoments)
{
    cv::Mat img(40, 60, CV_8UC1, cv::Scalar(0));
    cv::circle(img, {31, 17}, 6, cv::Scalar(200), cv::FILLED);
    const cv::Rect roi(20, 10, 30, 20);
    IppiMomentState_64f state;
    // ptr takes row before column, and the step stays that of the whole image because the region
    // is a window into it.
    ASSERT_EQ(ippiMoments64f_8u_C1R(img.ptr(roi.y, roi.x), int(img.step), {roi.width, roi.height}, &state),
              ippStsNoErr);
    Ipp64f m00, m10, m01;
    ippiGetSpatialMoment_64f(&state, 0, 0, &m00);
    ippiGetSpatialMoment_64f(&state, 1, 0, &m10);
    ippiGetSpatialMoment_64f(&state, 0, 1, &m01);
    // Inside the region the centre is (11, 7); adding the region's corner (20, 10) gives back (31,
    // 17). The disc spans x 25 to 37 and y 11 to 23, so the region does not cut it and its
    // centroid is its centre.
    EXPECT_NEAR(roi.x + m10 / m00, 31.0, 1e-9);
    EXPECT_NEAR(roi.y + m01 / m00, 17.0, 1e-9);
    ExpectMomentsMatch(img(roi), state);

    cv::Mat empty(5, 7, CV_8UC1, cv::Scalar(0));
    // Mat takes rows first, IppiSize width first. With m00 = 0 the centroid would be 0 / 0, and a
    // NaN would fail the comparisons below.
    ASSERT_EQ(ippiMoments64f_8u_C1R(empty.data, int(empty.step), {7, 5}, &state), ippStsNoErr);
    for (int p = 0; p <= 3; ++p)
        for (int q = 0; p + q <= 3; ++q) {
            Ipp64f s = -1, c = -1;
            ippiGetSpatialMoment_64f(&state, p, q, &s);
            ippiGetCentralMoment_64f(&state, p, q, &c);
            EXPECT_EQ(s, 0.0);
            EXPECT_EQ(c, 0.0);
        }
}

} // namespace
