#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>

#include "ipp_test_support.h"
#include "platform/ipp/ippi.h"

namespace {

using ipptest::CountDifferences;
using ipptest::ExpectOutsideUnchanged;
using ipptest::Geometries;
using ipptest::Image;

TEST(IppiSubC, ScaledResultsRoundHalfToEvenAndSaturate)
{
    struct Case {
        int src, value, scale, expected;
    };
    const Case cases[] = {
        {10, 7, 1, 2},    // 1.5 -> 2
        {12, 7, 1, 2},    // 2.5 -> 2
        {14, 7, 1, 4},    // 3.5 -> 4
        {8, 7, 1, 0},     // 0.5 -> 0
        {9, 7, 1, 1},     // exact
        {255, 0, 1, 128}, // 127.5 -> 128
        {253, 0, 1, 126}, // 126.5 -> 126
        {5, 9, 1, 0},     // negative -> 0
        {0, 255, 0, 0},
        {255, 0, 0, 255},
        {200, 50, 0, 150},
        {6, 0, 2, 2},     // 1.5 -> 2
        {10, 0, 2, 2},    // 2.5 -> 2
        {11, 0, 2, 3},    // 2.75 -> 3
        {200, 50, -1, 255}, // 300 saturates
        {100, 50, -1, 100},
        {255, 0, 8, 1},   // 0.996 -> 1
        {128, 0, 8, 0},   // 0.5 -> 0
        {255, 0, 9, 0},
        {255, 0, 40, 0},
        {1, 0, -40, 255},
    };
    for (const Case& c : cases) {
        Ipp8u src = Ipp8u(c.src), dst = 77;
        ASSERT_EQ(ippiSubC_8u_C1RSfs(&src, 1, Ipp8u(c.value), &dst, 1, {1, 1}, c.scale), ippStsNoErr);
        EXPECT_EQ(dst, c.expected) << c.src << " - " << c.value << " scaled by 2^-" << c.scale;
        ASSERT_EQ(ippiSubC_8u_C1IRSfs(Ipp8u(c.value), &src, 1, {1, 1}, c.scale), ippStsNoErr);
        EXPECT_EQ(src, c.expected) << "in place";
    }
}

TEST(IppiSubC, MatchesOpenCVScaledConversion)
{
    // OpenCV's convertTo computes src · 2^-s - value · 2^-s in float and rounds halves to even,
    // exact for these scales.
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        for (int scale : {-2, -1, 0, 1, 2, 3, 8}) {
            for (int value : {0, 1, 77, 254, 255}) {
                SCOPED_TRACE(testing::Message() << "value " << value << " scale " << scale);
                Image src(g, CV_8UC1, 31 + value), dst(g, CV_8UC1, 32);
                cv::Mat expected;
                const double k = std::ldexp(1.0, -scale);
                src.mat().convertTo(expected, CV_8U, k, -value * k);
                const cv::Mat before = dst.buffer().clone();
                ASSERT_EQ(ippiSubC_8u_C1RSfs(src.data(), src.step(), Ipp8u(value), dst.data(), dst.step(), src.size(),
                                             scale),
                          ippStsNoErr);
                EXPECT_EQ(CountDifferences(dst.mat(), expected), 0);
                ExpectOutsideUnchanged(before, dst.buffer(), dst.rect());
                ASSERT_EQ(ippiSubC_8u_C1IRSfs(Ipp8u(value), src.data(), src.step(), src.size(), scale), ippStsNoErr);
                EXPECT_EQ(CountDifferences(src.mat(), expected), 0);
            }
        }
    }
}

} // namespace
