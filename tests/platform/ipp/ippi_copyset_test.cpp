/*
 * Tests the copy and fill calls on regions inside larger buffers, comparing the region with
 * OpenCV's result and the bytes around it with a clone taken before the call. The forms that write
 * a four-channel image but only three of its channels get an extra check: the fourth byte must
 * still be the one the destination held.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "ipp_test_support.h"
#include "platform/ipp/ippi.h"

namespace {

using ipptest::CountDifferences;
using ipptest::ExpectOutsideUnchanged;
using ipptest::Geometries;
using ipptest::Image;

TEST(IppiCopy, MatchesOpenCVCopyForEveryChannelCount)
{
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        for (int type : {CV_8UC1, CV_8UC3, CV_8UC4, CV_16UC1}) {
            SCOPED_TRACE(type);
            Image src(g, type, 1), dst(g, type, 2);
            const cv::Mat before = dst.buffer().clone();
            // Starts as an error, so a type added to the list without its own case fails the
            // assertion below.
            IppStatus st = ippStsBadArgErr;
            switch (type) {
            case CV_8UC1: st = ippiCopy_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size()); break;
            case CV_8UC3: st = ippiCopy_8u_C3R(src.data(), src.step(), dst.data(), dst.step(), src.size()); break;
            case CV_8UC4: st = ippiCopy_8u_C4R(src.data(), src.step(), dst.data(), dst.step(), src.size()); break;
            case CV_16UC1:
                // The pointers are to 16-bit pixels, but the steps are still counted in bytes, as
                // in the 8-bit calls.
                st = ippiCopy_16u_C1R(src.mat().ptr<Ipp16u>(), src.step(), dst.mat().ptr<Ipp16u>(), dst.step(),
                                      src.size());
                break;
            }
            ASSERT_EQ(st, ippStsNoErr);
            // The largest absolute difference over all channels, which works for the 16-bit type
            // too; 0 means that the regions are identical.
            EXPECT_EQ(cv::norm(src.mat(), dst.mat(), cv::NORM_INF), 0.0);
            ExpectOutsideUnchanged(before, dst.buffer(), dst.rect());
        }
    }
}

// Runs a round trip: the three-channel image written by the first call is the source of the
// second, which puts it back into a four-channel image with other contents.
TEST(IppiCopy, ChannelConversionsDropOrKeepTheFourthByte)
{
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        Image four(g, CV_8UC4, 3), three(g, CV_8UC3, 4);
        cv::Mat expected3;
        cv::cvtColor(four.mat(), expected3, cv::COLOR_BGRA2BGR);
        ASSERT_EQ(ippiCopy_8u_AC4C3R(four.data(), four.step(), three.data(), three.step(), four.size()), ippStsNoErr);
        EXPECT_EQ(CountDifferences(three.mat(), expected3), 0);

        Image back(g, CV_8UC4, 5);
        const cv::Mat before = back.buffer().clone();
        std::vector<cv::Mat> oldPlanes;
        // cv::split copies the channels, so these planes keep the old fourth bytes after the call
        // has written to back.
        cv::split(back.mat(), oldPlanes);
        ASSERT_EQ(ippiCopy_8u_C3AC4R(three.data(), three.step(), back.data(), back.step(), three.size()), ippStsNoErr);
        std::vector<cv::Mat> planes;
        cv::split(back.mat(), planes);
        cv::Mat bgr;
        cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2]}, bgr);
        EXPECT_EQ(CountDifferences(bgr, three.mat()), 0);
        EXPECT_EQ(CountDifferences(planes[3], oldPlanes[3]), 0) << "fourth byte changed";
        ExpectOutsideUnchanged(before, back.buffer(), back.rect());
    }
}

TEST(IppiSet, MatchesOpenCVSetToAndAC4KeepsTheFourthByte)
{
    // The four values differ, so swapped channels would show, and they include both ends of the
    // byte range. The one-channel call takes the last value, 200.
    const Ipp8u v[4] = {0, 255, 17, 200};
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        Image c1(g, CV_8UC1), c3(g, CV_8UC3), c4(g, CV_8UC4), ac4(g, CV_8UC4);
        const cv::Mat b1 = c1.buffer().clone(), b3 = c3.buffer().clone(), b4 = c4.buffer().clone(),
                      bac4 = ac4.buffer().clone();
        ASSERT_EQ(ippiSet_8u_C1R(v[3], c1.data(), c1.step(), c1.size()), ippStsNoErr);
        ASSERT_EQ(ippiSet_8u_C3R(v, c3.data(), c3.step(), c3.size()), ippStsNoErr);
        ASSERT_EQ(ippiSet_8u_C4R(v, c4.data(), c4.step(), c4.size()), ippStsNoErr);
        ASSERT_EQ(ippiSet_8u_AC4R(v, ac4.data(), ac4.step(), ac4.size()), ippStsNoErr);

        EXPECT_EQ(CountDifferences(c1.mat(), cv::Mat(c1.mat().size(), CV_8UC1, cv::Scalar(200))), 0);
        EXPECT_EQ(CountDifferences(c3.mat(), cv::Mat(c3.mat().size(), CV_8UC3, cv::Scalar(0, 255, 17))), 0);
        EXPECT_EQ(CountDifferences(c4.mat(), cv::Mat(c4.mat().size(), CV_8UC4, cv::Scalar(0, 255, 17, 200))), 0);
        // Starts from the old pixels so that the fourth channel keeps its bytes while the first
        // three are replaced. The clone matters: cv::merge writes into an image that already fits,
        // and on a plain view it would alter bac4, which the last check still needs.
        cv::Mat expected = bac4(ac4.rect()).clone();
        std::vector<cv::Mat> planes;
        cv::split(expected, planes);
        planes[0].setTo(0);
        planes[1].setTo(255);
        planes[2].setTo(17);
        cv::merge(planes, expected);
        EXPECT_EQ(CountDifferences(ac4.mat(), expected), 0);

        ExpectOutsideUnchanged(b1, c1.buffer(), c1.rect());
        ExpectOutsideUnchanged(b3, c3.buffer(), c3.rect());
        ExpectOutsideUnchanged(b4, c4.buffer(), c4.rect());
        ExpectOutsideUnchanged(bac4, ac4.buffer(), ac4.rect());
    }
}

} // namespace
