// Shared table of image geometries and helpers for the image-primitive tests. Every primitive
// runs over the same table: a single pixel, odd widths, a step longer than the row, and a region
// inside a larger buffer whose surroundings must stay untouched.
#pragma once

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ipp/ipptypes.h"

namespace ipptest {

struct Geometry {
    std::string name;
    int width;
    int height;
    // Pixels of the buffer around the region; right padding makes the step longer than the row.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline std::vector<Geometry> Geometries()
{
    return {
        {"1x1", 1, 1},
        {"17x5", 17, 5},
        {"17x5 long step", 17, 5, 0, 0, 13, 0},
        {"641x479", 641, 479},
        {"641x479 long step", 641, 479, 0, 0, 3, 0},
        {"33x7 inside a buffer", 33, 7, 3, 2, 5, 4},
        {"64x1", 64, 1, 0, 0, 3, 0},
        {"1x9", 1, 9, 0, 0, 7, 0},
    };
}

// Geometries whose region has at least one pixel of buffer on every side (filters that read
// the neighbours of the region).
inline std::vector<Geometry> GeometriesWithBorder()
{
    return {
        {"1x1 framed", 1, 1, 1, 1, 1, 1},
        {"17x5 framed", 17, 5, 1, 1, 1, 1},
        {"641x479 framed", 641, 479, 1, 1, 1, 1},
        {"33x7 inside a buffer", 33, 7, 3, 2, 5, 4},
        {"1500x3 framed, long step", 1500, 3, 1, 1, 9, 1},
    };
}

// A region of interest inside a buffer, filled with seeded random bytes.
class Image {
public:
    Image(const Geometry& g, int type, std::uint64_t seed = 1)
        : geometry_(g),
          buffer_(g.top + g.height + g.bottom, g.left + g.width + g.right, type)
    {
        cv::RNG rng(seed);
        rng.fill(buffer_, cv::RNG::UNIFORM, 0, 256);
        roi_ = buffer_(cv::Rect(g.left, g.top, g.width, g.height));
    }

    cv::Mat& mat() { return roi_; }
    const cv::Mat& mat() const { return roi_; }
    cv::Mat& buffer() { return buffer_; }
    Ipp8u* data() { return roi_.data; }
    const Ipp8u* data() const { return roi_.data; }
    int step() const { return static_cast<int>(roi_.step[0]); }
    IppiSize size() const { return {geometry_.width, geometry_.height}; }
    cv::Rect rect() const { return {geometry_.left, geometry_.top, geometry_.width, geometry_.height}; }

private:
    Geometry geometry_;
    cv::Mat buffer_;
    cv::Mat roi_;
};

// Number of elements that differ by more than `tolerance`; the first one is reported.
inline int CountDifferences(const cv::Mat& actual, const cv::Mat& expected, int tolerance = 0)
{
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual.type(), expected.type());
    if (actual.size() != expected.size() || actual.type() != expected.type())
        return -1;
    int count = 0;
    const int cols = actual.cols * actual.channels();
    for (int y = 0; y < actual.rows; ++y) {
        const Ipp8u* a = actual.ptr<Ipp8u>(y);
        const Ipp8u* e = expected.ptr<Ipp8u>(y);
        for (int x = 0; x < cols; ++x) {
            if (std::abs(int(a[x]) - int(e[x])) > tolerance) {
                if (count == 0)
                    ADD_FAILURE() << "first difference at row " << y << ", byte " << x << ": " << int(a[x])
                                  << " instead of " << int(e[x]);
                ++count;
            }
        }
    }
    return count;
}

// The buffer outside the region is as it was.
inline void ExpectOutsideUnchanged(const cv::Mat& before, const cv::Mat& after, cv::Rect roi)
{
    ASSERT_EQ(before.size(), after.size());
    const int bytes = static_cast<int>(before.elemSize());
    int written = 0;
    for (int y = 0; y < before.rows; ++y) {
        const Ipp8u* b = before.ptr<Ipp8u>(y);
        const Ipp8u* a = after.ptr<Ipp8u>(y);
        for (int x = 0; x < before.cols; ++x) {
            if (roi.contains(cv::Point(x, y)))
                continue;
            for (int c = 0; c < bytes; ++c)
                written += b[x * bytes + c] != a[x * bytes + c];
        }
    }
    EXPECT_EQ(written, 0) << "bytes outside the region were written";
}

} // namespace ipptest
