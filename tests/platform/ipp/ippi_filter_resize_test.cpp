/*
 * Tests the 3 x 3 Gaussian filter and the linear resize against OpenCV and against small images
 * whose results can be worked out by hand. The filter reads one pixel beyond its region, so its
 * tests keep a border of real pixels around it. Resizing follows a fixed order: prepare the spec
 * for the two sizes, ask for the buffer size for the channel count, then resize with that spec and
 * buffer. The last test checks that calls with missing or unsuitable arguments return the matching
 * error.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "ipp_test_support.h"
#include "platform/ipp/ippcore.h"
#include "platform/ipp/ippi.h"

namespace {

using ipptest::CountDifferences;
using ipptest::ExpectOutsideUnchanged;
using ipptest::GeometriesWithBorder;
using ipptest::Image;

// ---- Gaussian ----------------------------------------------------------------------------------

TEST(IppiFilterGaussian3x3, MatchesOpenCVAndReadsTheNeighboursAroundTheRegion)
{
    for (const auto& g : GeometriesWithBorder()) {
        SCOPED_TRACE(g.name);
        for (float sigma : {0.35f, 0.8f, 2.0f}) {
            SCOPED_TRACE(sigma);
            Image src(g, CV_8UC1, 81), dst(g, CV_8UC1, 82);
            // The reference filters the whole buffer, so the region's outputs use the real
            // neighbours around it, as the primitive must.
            cv::Mat expected;
            // OpenCV's own border rule affects only the outermost pixels of the buffer, which lie
            // outside the compared region.
            cv::GaussianBlur(src.buffer(), expected, cv::Size(3, 3), sigma, sigma);
            const cv::Mat before = dst.buffer().clone();
            ASSERT_EQ(ippiFilterGaussian3x3_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(), sigma),
                      ippStsNoErr);
            EXPECT_EQ(CountDifferences(dst.mat(), expected(src.rect())), 0);
            ExpectOutsideUnchanged(before, dst.buffer(), dst.rect());
        }
    }
}

TEST(IppiFilterGaussian3x3, PlainImagesStayPlainAndAPointSpreadsByTheKernel)
{
    // The region starts at (1, 1) and is 4 x 3 in a 6 x 5 image, which leaves exactly the
    // one-pixel frame that the filter reads. Weights summing to less than 256 would darken the
    // white.
    cv::Mat white(5, 6, CV_8UC1, cv::Scalar(255)), out(5, 6, CV_8UC1, cv::Scalar(0));
    ASSERT_EQ(ippiFilterGaussian3x3_8u_C1R(white.ptr(1, 1), int(white.step), out.ptr(1, 1), int(out.step), {4, 3}, 0.35f),
              ippStsNoErr);
    EXPECT_EQ(cv::countNonZero(out(cv::Rect(1, 1, 4, 3)) != 255), 0);

    // sigma 0.35: the kernel is (4, 248, 4) / 256, so a point of 255 gives 255 · 248² / 65536
    // = 239.3 at the centre, 255 · 4 · 248 / 65536 = 3.9 beside it and 0.06 diagonally.
    cv::Mat point(5, 5, CV_8UC1, cv::Scalar(0));
    // The point is the centre of the 3 x 3 region, so the region shows the whole kernel: centre,
    // sides and corners.
    point.at<Ipp8u>(2, 2) = 255;
    cv::Mat res(5, 5, CV_8UC1, cv::Scalar(0));
    ASSERT_EQ(ippiFilterGaussian3x3_8u_C1R(point.ptr(1, 1), int(point.step), res.ptr(1, 1), int(res.step), {3, 3}, 0.35f),
              ippStsNoErr);
    EXPECT_EQ(res.at<Ipp8u>(2, 2), 239);
    EXPECT_EQ(res.at<Ipp8u>(1, 2), 4);
    EXPECT_EQ(res.at<Ipp8u>(2, 1), 4);
    EXPECT_EQ(res.at<Ipp8u>(1, 1), 0);
}

// ---- Resize ------------------------------------------------------------------------------------

struct ResizeCase {
    cv::Size src, dst;
};

// Covers slight and exact halving reductions, exact doubling, uneven ratios, and sources of a
// single pixel or row, where no second neighbour exists to blend with.
const ResizeCase kResizeCases[] = {
    {{641, 479}, {640, 480}}, {{1280, 1024}, {640, 480}}, {{320, 240}, {640, 480}}, {{17, 5}, {33, 7}},
    {{33, 7}, {17, 5}},       {{1, 1}, {4, 3}},           {{5, 1}, {9, 2}},         {{800, 600}, {640, 480}},
};

TEST(IppiResizeLinear, MatchesOpenCVBitExactLinearWithinOne)
{
    for (const ResizeCase& c : kResizeCases) {
        for (int channels : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.src << " -> " << c.dst << ", " << channels << " channels");
            // Source and destination inside larger buffers (longer steps).
            Image src({"src", c.src.width, c.src.height, 2, 1, 3, 1}, CV_MAKETYPE(CV_8U, channels), 91);
            Image dst({"dst", c.dst.width, c.dst.height, 1, 2, 5, 0}, CV_MAKETYPE(CV_8U, channels), 92);
            IppiResizeSpec spec;
            ASSERT_EQ(ippiResizeLinearInit_8u({c.src.width, c.src.height}, {c.dst.width, c.dst.height}, &spec),
                      ippStsNoErr);
            int bufferSize = 0;
            // The size depends on the channel count as well as on the spec, so it is asked for
            // again in each round.
            ASSERT_EQ(ippiResizeGetBufferSize_8u(&spec, channels, &bufferSize), ippStsNoErr);
            Ipp8u* buffer = ippsMalloc_8u(bufferSize);
            ASSERT_NE(buffer, nullptr);
            const cv::Mat before = dst.buffer().clone();
            const IppStatus st = channels == 1
                ? ippiResizeLinear_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), &spec, buffer)
                : ippiResizeLinear_8u_C4R(src.data(), src.step(), dst.data(), dst.step(), &spec, buffer);
            // Freed before the status is asserted, because a failing ASSERT returns from the test
            // at once and would leak the buffer.
            ippsFree(buffer);
            ASSERT_EQ(st, ippStsNoErr);
            cv::Mat expected;
            cv::resize(src.mat(), expected, c.dst, 0, 0, cv::INTER_LINEAR_EXACT);
            EXPECT_EQ(CountDifferences(dst.mat(), expected, 1), 0);
            ExpectOutsideUnchanged(before, dst.buffer(), dst.rect());
        }
    }
}

TEST(IppiResizeLinear, SameSizeCopiesAndEdgesReplicate)
{
    Image src({"17x5", 17, 5}, CV_8UC4, 93);
    cv::Mat out(5, 17, CV_8UC4);
    IppiResizeSpec spec;
    ASSERT_EQ(ippiResizeLinearInit_8u({17, 5}, {17, 5}, &spec), ippStsNoErr);
    // Allocated as 16-bit words so that the work buffer is aligned for them; the byte pointer is
    // only what the call takes. 17 pixels of 4 channels in two rows make 136 words, or 272 bytes.
    std::vector<Ipp16u> words(17 * 4 * 2);
    Ipp8u* buffer = reinterpret_cast<Ipp8u*>(words.data());
    ASSERT_EQ(ippiResizeLinear_8u_C4R(src.data(), src.step(), out.data, int(out.step), &spec, buffer), ippStsNoErr);
    EXPECT_EQ(CountDifferences(out, src.mat()), 0);

    // Upscaling 2 × 2 to 8 × 8: the outer destination pixels map outside the source and take the
    // edge pixels, so each corner 2 × 2 block is exactly its source corner.
    cv::Mat small = (cv::Mat_<Ipp8u>(2, 2) << 0, 100, 200, 255), big(8, 8, CV_8UC1);
    ASSERT_EQ(ippiResizeLinearInit_8u({2, 2}, {8, 8}, &spec), ippStsNoErr);
    ASSERT_EQ(ippiResizeLinear_8u_C1R(small.data, int(small.step), big.data, int(big.step), &spec, buffer),
              ippStsNoErr);
    // Pixel centres map as (x + 0.5) * 2 / 8 - 0.5: x = 0 gives -0.375 and x = 1 gives -0.125,
    // both before the first source centre, while x = 2 gives 0.125 and starts to blend.
    for (int y : {0, 1})
        for (int x : {0, 1}) {
            EXPECT_EQ(big.at<Ipp8u>(y, x), 0);
            EXPECT_EQ(big.at<Ipp8u>(y, 7 - x), 100);
            EXPECT_EQ(big.at<Ipp8u>(7 - y, x), 200);
            EXPECT_EQ(big.at<Ipp8u>(7 - y, 7 - x), 255);
        }
}

TEST(IppiResizeLinear, RefusesMissingOrUnpreparedArguments)
{
    // Left unprepared on purpose. The two checks marked so depend on it and must stay ahead of the
    // first successful init.
    IppiResizeSpec spec;
    Ipp8u px[64] = {};
    int size = 0;
    EXPECT_EQ(ippiResizeLinearInit_8u({0, 5}, {5, 5}, &spec), ippStsSizeErr);
    EXPECT_EQ(ippiResizeLinearInit_8u({5, 5}, {5, -1}, &spec), ippStsSizeErr);
    EXPECT_EQ(ippiResizeLinearInit_8u({5, 5}, {5, 5}, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippiResizeGetBufferSize_8u(&spec, 1, &size), ippStsSizeErr) << "spec not prepared";
    EXPECT_EQ(ippiResizeLinear_8u_C1R(px, 4, px, 4, &spec, px), ippStsSizeErr) << "spec not prepared";
    ASSERT_EQ(ippiResizeLinearInit_8u({4, 4}, {2, 2}, &spec), ippStsNoErr);
    EXPECT_EQ(ippiResizeGetBufferSize_8u(&spec, 3, &size), ippStsBadArgErr);
    EXPECT_EQ(ippiResizeGetBufferSize_8u(&spec, 4, nullptr), ippStsNullPtrErr);
    ASSERT_EQ(ippiResizeGetBufferSize_8u(&spec, 4, &size), ippStsNoErr);
    // 32 bytes for a 2 x 2 result with 4 channels, which is the size of the work array below.
    EXPECT_EQ(size, 2 * 2 * 4 * 2);
    alignas(16) Ipp8u work[32];
    Ipp8u out[64];
    EXPECT_EQ(ippiResizeLinear_8u_C1R(nullptr, 4, px, 2, &spec, work), ippStsNullPtrErr);
    EXPECT_EQ(ippiResizeLinear_8u_C1R(px, 4, px, 2, &spec, nullptr), ippStsNullPtrErr);
    // A step must hold a full row: 4 bytes for the source here, and with four channels 16 for the
    // source and 8 for the destination. The refused steps are one byte short.
    EXPECT_EQ(ippiResizeLinear_8u_C1R(px, 3, px, 2, &spec, work), ippStsStepErr);
    EXPECT_EQ(ippiResizeLinear_8u_C4R(px, 15, px, 8, &spec, work), ippStsStepErr);
    EXPECT_EQ(ippiResizeLinear_8u_C4R(px, 16, px, 7, &spec, work), ippStsStepErr);
    // The smallest steps that fit are accepted. This call does write pixels, so it gets its own
    // output array and not the source used as a stand-by in the refused calls.
    EXPECT_EQ(ippiResizeLinear_8u_C4R(px, 16, out, 8, &spec, work), ippStsNoErr);
}

} // namespace
