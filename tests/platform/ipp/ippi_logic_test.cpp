/*
 * Runs ippi's 8-bit AND, OR, XOR and threshold-to-value calls and compares their output with
 * references computed by OpenCV. The sweeping tests build seeded images for each geometry, compute
 * the expected result, snapshot the destination buffer, make the call, then compare the region and
 * check the bytes around it. The reference and the snapshot have to come before the call that
 * overwrites their input. Reusing a seed has to reproduce the same pixels, since the in-place
 * cases are judged against the result computed for the separate images.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "ipp_test_support.h"
#include "platform/ipp/ippi.h"

namespace {

using ipptest::CountDifferences;
using ipptest::ExpectOutsideUnchanged;
using ipptest::Geometries;
using ipptest::Image;

// The values index the function tables below, so And, Or, Xor must stay in the tables' order.
enum class Op { And, Or, Xor };

cv::Mat Reference(Op op, const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat r;
    switch (op) {
    case Op::And: cv::bitwise_and(a, b, r); break;
    case Op::Or: cv::bitwise_or(a, b, r); break;
    case Op::Xor: cv::bitwise_xor(a, b, r); break;
    }
    return r;
}

// Passes a's size as the region for all three images, so b and d must be at least as large. Any
// channel count other than 1 selects the C4 table; Xor with 4 channels picks c4[2].
IppStatus RunBinary(Op op, int channels, const Image& a, const Image& b, Image& d)
{
    using Fn = IppStatus (*)(const Ipp8u*, int, const Ipp8u*, int, Ipp8u*, int, IppiSize);
    const Fn c1[] = {ippiAnd_8u_C1R, ippiOr_8u_C1R, ippiXor_8u_C1R};
    const Fn c4[] = {ippiAnd_8u_C4R, ippiOr_8u_C4R, ippiXor_8u_C4R};
    const Fn fn = (channels == 1 ? c1 : c4)[static_cast<int>(op)];
    return fn(a.data(), a.step(), b.data(), b.step(), d.data(), d.step(), a.size());
}

// The destination is also the second operand: d becomes a op d.
IppStatus RunInPlace(Op op, int channels, const Image& a, Image& d)
{
    using Fn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);
    const Fn c1[] = {ippiAnd_8u_C1IR, ippiOr_8u_C1IR, ippiXor_8u_C1IR};
    const Fn c4[] = {ippiAnd_8u_C4IR, ippiOr_8u_C4IR, ippiXor_8u_C4IR};
    return (channels == 1 ? c1 : c4)[static_cast<int>(op)](a.data(), a.step(), d.data(), d.step(), a.size());
}

TEST(IppiLogic, AndOrXorMatchOpenCV)
{
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        for (int channels : {1, 4}) {
            const int type = CV_MAKETYPE(CV_8U, channels);
            for (Op op : {Op::And, Op::Or, Op::Xor}) {
                SCOPED_TRACE(testing::Message() << "op " << int(op) << ", channels " << channels);
                Image a(g, type, 11), b(g, type, 12), d(g, type, 13);
                const cv::Mat expected = Reference(op, a.mat(), b.mat());
                // A deep copy is needed here; a plain Mat assignment would share the pixels and
                // change along with them.
                const cv::Mat before = d.buffer().clone();
                ASSERT_EQ(RunBinary(op, channels, a, b, d), ippStsNoErr);
                EXPECT_EQ(CountDifferences(d.mat(), expected), 0);
                ExpectOutsideUnchanged(before, d.buffer(), d.rect());

                // In place, and with the destination being the first source.
                Image ip(g, type, 12);
                // ip has b's seed, so a op ip must equal the result already computed for a op b.
                ASSERT_EQ(RunInPlace(op, channels, a, ip), ippStsNoErr);
                EXPECT_EQ(CountDifferences(ip.mat(), expected), 0);
                // alias has a's seed and serves as both first source and destination, so a pixel
                // must be read before it is overwritten.
                Image alias(g, type, 11);
                ASSERT_EQ(RunBinary(op, channels, alias, b, alias), ippStsNoErr);
                EXPECT_EQ(CountDifferences(alias.mat(), expected), 0);
            }
        }
    }
}

TEST(IppiLogic, InPlaceWithItselfGivesTheIdentityOrZero)
{
    Image a({"17x5", 17, 5}, CV_8UC1, 3);
    const cv::Mat original = a.mat().clone();
    // x & x is x, so the image comes through intact and the XOR below still works on real content;
    // x ^ x then clears it.
    ASSERT_EQ(ippiAnd_8u_C1IR(a.data(), a.step(), a.data(), a.step(), a.size()), ippStsNoErr);
    EXPECT_EQ(CountDifferences(a.mat(), original), 0);
    ASSERT_EQ(ippiXor_8u_C1IR(a.data(), a.step(), a.data(), a.step(), a.size()), ippStsNoErr);
    EXPECT_EQ(cv::countNonZero(a.mat()), 0);
}

// dst = value where (src cmp threshold), else src: built with OpenCV's compare and setTo.
cv::Mat ThresholdReference(const cv::Mat& src, Ipp8u t, Ipp8u v, IppCmpOp cmp)
{
    // Indexed by the IppCmpOp value, so the order must follow that enum: less, less-or-equal,
    // equal, greater-or-equal, greater.
    const int cvCmp[] = {cv::CMP_LT, cv::CMP_LE, cv::CMP_EQ, cv::CMP_GE, cv::CMP_GT};
    cv::Mat mask, out = src.clone();
    cv::compare(src, cv::Scalar(t), mask, cvCmp[cmp]);
    out.setTo(cv::Scalar(v), mask);
    return out;
}

TEST(IppiThreshold, ValueWhereTheComparisonHoldsForEveryComparisonAndEdgeThreshold)
{
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        for (IppCmpOp cmp : {ippCmpLess, ippCmpLessEq, ippCmpEq, ippCmpGreaterEq, ippCmpGreater}) {
            // The ends of the range cover comparisons that select nothing or everything: no byte
            // is less than 0 or greater than 255, and each one is at least 0 and at most 255.
            for (int t : {0, 1, 130, 254, 255}) {
                for (int v : {0, 255}) {
                    SCOPED_TRACE(testing::Message() << "cmp " << cmp << " threshold " << t << " value " << v);
                    Image src(g, CV_8UC1, 21 + t), dst(g, CV_8UC1, 22);
                    const cv::Mat expected = ThresholdReference(src.mat(), Ipp8u(t), Ipp8u(v), cmp);
                    const cv::Mat before = dst.buffer().clone();
                    ASSERT_EQ(ippiThreshold_Val_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(),
                                                       Ipp8u(t), Ipp8u(v), cmp),
                              ippStsNoErr);
                    EXPECT_EQ(CountDifferences(dst.mat(), expected), 0);
                    ExpectOutsideUnchanged(before, dst.buffer(), dst.rect());

                    // The in-place form comes last because it destroys src, which the call above
                    // still had to read.
                    const cv::Mat srcBefore = src.buffer().clone();
                    ASSERT_EQ(ippiThreshold_Val_8u_C1IR(src.data(), src.step(), src.size(), Ipp8u(t), Ipp8u(v), cmp),
                              ippStsNoErr);
                    EXPECT_EQ(CountDifferences(src.mat(), expected), 0);
                    ExpectOutsideUnchanged(srcBefore, src.buffer(), src.rect());
                }
            }
        }
    }
}

TEST(IppiThreshold, BodyMaskStepsKeepGrayValue255)
{
    // Type-0 segmentation: values below 255 - T become 255, then everything below 255 becomes 0,
    // so the mask holds the pixels below 200 (T = 55) and those that were 255 already.
    cv::Mat gray = (cv::Mat_<Ipp8u>(1, 6) << 0, 199, 200, 254, 255, 100);
    // The first call gives 255, 255, 200, 254, 255, 255 and the second clears only the 200 and the
    // 254. In the opposite order the zeros made first would be below 200 and the whole row would
    // end up 255.
    ASSERT_EQ(ippiThreshold_Val_8u_C1IR(gray.data, int(gray.step), {6, 1}, 200, 255, ippCmpLess), ippStsNoErr);
    ASSERT_EQ(ippiThreshold_Val_8u_C1IR(gray.data, int(gray.step), {6, 1}, 255, 0, ippCmpLess), ippStsNoErr);
    EXPECT_EQ(CountDifferences(gray, (cv::Mat_<Ipp8u>(1, 6) << 255, 255, 0, 0, 255, 255)), 0);
}

} // namespace
