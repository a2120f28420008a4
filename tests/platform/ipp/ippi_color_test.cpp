/*
 * Tests the conversions from BGR pixels to grey, HSV and YCbCr on hand-made pixels, on generated
 * images and on regions inside larger buffers, mostly by counting the values that differ from a
 * reference. The references are OpenCV, tables of known values and, for HSV, an integer
 * calculation that the table test checks as well, so that the wider tests can lean on it. The
 * YCbCr tests also chain the calls: BGR goes to planar 4:2:0 directly, or to packed 4:2:2 and from
 * there to 4:2:0, and on plain colours both routes must give the same planes.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <vector>

#include "ipp_test_support.h"
#include "platform/ipp/ippi.h"

namespace {

using ipptest::CountDifferences;
using ipptest::ExpectOutsideUnchanged;
using ipptest::Geometries;
using ipptest::Geometry;
using ipptest::Image;

// ---- Grey --------------------------------------------------------------------------------------

TEST(IppiColorToGray, MatchesOpenCVTransformWithRoundingAndSaturation)
{
    // Weights whose float sums are exact must match exactly. Others may differ by one where the
    // float sum lies next to a half: OpenCV's dispatched code adds in another order (or fuses
    // multiply-adds), which moves the last bit.
    struct Weights {
        // In the channel order of the pixels, blue first: the 0.114 of the last row below is the
        // usual blue share of luma.
        std::array<float, 3> w;
        // Largest difference from OpenCV, in grey levels, that still counts as equal.
        int tolerance;
    };
    const Weights weights[] = {
        {{0.25f, 0.25f, 0.25f}, 0},
        {{-0.5f, 1.0f, 0.5f}, 0}, // negative results saturate at 0
        {{2.0f, 2.0f, 2.0f}, 0},  // large results saturate at 255
        {{0.114f, 0.587f, 0.299f}, 1},
    };
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        for (const auto& [w, tolerance] : weights) {
            SCOPED_TRACE(testing::Message() << w[0] << " " << w[1] << " " << w[2]);
            Image c4(g, CV_8UC4, 51), c3(g, CV_8UC3, 52), d4(g, CV_8UC1, 53), d3(g, CV_8UC1, 54);
            cv::Mat e4, e3;
            // The matrix has one row, so the result has one channel. The 0 in its fourth column
            // keeps the fourth byte out of the reference, which the AC4 call must do as well.
            cv::transform(c4.mat(), e4, cv::Matx14f(w[0], w[1], w[2], 0.0f));
            cv::transform(c3.mat(), e3, cv::Matx13f(w[0], w[1], w[2]));
            // A deep copy: a plain cv::Mat assignment would share the pixels, and the comparison
            // after the call would then look at the same memory twice.
            const cv::Mat before = d4.buffer().clone();
            ASSERT_EQ(ippiColorToGray_8u_AC4C1R(c4.data(), c4.step(), d4.data(), d4.step(), c4.size(), w.data()),
                      ippStsNoErr);
            ASSERT_EQ(ippiColorToGray_8u_C3C1R(c3.data(), c3.step(), d3.data(), d3.step(), c3.size(), w.data()),
                      ippStsNoErr);
            EXPECT_EQ(CountDifferences(d4.mat(), e4, tolerance), 0);
            EXPECT_EQ(CountDifferences(d3.mat(), e3, tolerance), 0);
            ExpectOutsideUnchanged(before, d4.buffer(), d4.rect());
        }
    }
}

// The halves tell the rounding rules apart: rounding halves up would give 1 and 3 for the first
// and third pixel, and truncating would give 1 for the second. The fourth bytes differ between
// pixels, so any share of them in the sum would move the results.
TEST(IppiColorToGray, QuarterWeightsRoundHalvesToEvenAndIgnoreTheFourthByte)
{
    // b + g + r = 2, 6, 10, 765 give 0.5, 1.5, 2.5, 191.25.
    const Ipp8u px[] = {1, 1, 0, 255, 2, 2, 2, 0, 4, 3, 3, 77, 255, 255, 255, 255};
    // Starts at a value that none of the four results has, so a pixel left unwritten fails.
    Ipp8u out[4] = {9, 9, 9, 9};
    const Ipp32f w[3] = {0.25f, 0.25f, 0.25f};
    ASSERT_EQ(ippiColorToGray_8u_AC4C1R(px, 16, out, 4, {4, 1}, w), ippStsNoErr);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(out[3], 191);
}

// ---- HSV ---------------------------------------------------------------------------------------

// round(num / den) with halves to even, in integers.
int RoundRatio(int num, int den)
{
    // Works for num >= 0 and den > 0, since a negative remainder would not compare properly with
    // the half. For 42.5 as 65025 / 1530, q is 42 and r is 765: a tie with q even, so it stays 42.
    // For 127.5, q is 127 and odd, so it becomes 128.
    int q = num / den, r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

std::array<int, 3> ExactHsv(int b, int g, int r)
{
    // The reference for the HSV tests, with hue, saturation and value each scaled to 0 .. 255. It
    // stays in integers until the one rounding division per result, so no float error can move a
    // tie.
    const int v = std::max({b, g, r}), mn = std::min({b, g, r}), diff = v - mn;
    // Black has v = 0 and would divide by zero; its saturation is defined as 0.
    const int s = v ? RoundRatio(255 * diff, v) : 0;
    if (diff == 0)
        return {0, s, v};
    // Hue as a numerator over 6 * diff, one sixth of the circle being diff. The order of the tests
    // does not matter when two channels share the maximum: for yellow (0, 255, 255) the red branch
    // gives 255 - 0 and the green one 0 - 255 + 510, both 255.
    int n = v == r ? g - b : (v == g ? b - r + 2 * diff : r - g + 4 * diff);
    // Hues just below red come out negative, and one full turn brings them into range, as
    // RoundRatio needs. For (1, 0, 2), diff is 2 and n is -1, which becomes 11; 255 * 11 / 12 =
    // 233.75 rounds to 234.
    if (n < 0)
        n += 6 * diff;
    return {RoundRatio(255 * n, 6 * diff), s, v};
}

// Hues are in 1/255 of a full turn, so 60 degrees is 42.5. The table holds ties that go down and
// ties that go up, and greys, where hue has no meaning and is given as 0.
TEST(IppiBGRToHSV, PrimaryColoursAndGreysWithHalvesToEven)
{
    struct Case {
        Ipp8u b, g, r;
        int h, s, v;
    };
    const Case cases[] = {
        {0, 0, 255, 0, 255, 255},     // red
        {0, 255, 0, 85, 255, 255},    // green
        {255, 0, 0, 170, 255, 255},   // blue
        {0, 255, 255, 42, 255, 255},  // yellow, 60 degrees: 42.5 -> 42
        {255, 255, 0, 128, 255, 255}, // cyan, 180 degrees: 127.5 -> 128
        {255, 0, 255, 212, 255, 255}, // magenta, 300 degrees: 212.5 -> 212
        {90, 90, 90, 0, 0, 90},       // grey
        {0, 0, 0, 0, 0, 0},
        {1, 0, 2, 234, 255, 2},       // 330 degrees, S = 255
        {0, 1, 2, 21, 255, 2},        // 30 degrees: 21.25
        {100, 100, 200, 0, 128, 200}, // S = 127.5 -> 128
    };
    for (const Case& c : cases) {
        // The fourth byte differs from the one in dst4, so the check below tells a byte that was
        // kept from one copied out of the source.
        const Ipp8u src[4] = {c.b, c.g, c.r, 0x5A};
        Ipp8u dst4[4] = {1, 2, 3, 0xC3}, dst3[3] = {};
        ASSERT_EQ(ippiBGRToHSV_8u_AC4R(src, 4, dst4, 4, {1, 1}), ippStsNoErr);
        ASSERT_EQ(ippiBGRToHSV_8u_C3R(src, 3, dst3, 3, {1, 1}), ippStsNoErr);
        SCOPED_TRACE(testing::Message() << int(c.b) << "," << int(c.g) << "," << int(c.r));
        EXPECT_EQ(dst4[0], c.h);
        EXPECT_EQ(dst4[1], c.s);
        EXPECT_EQ(dst4[2], c.v);
        EXPECT_EQ(dst4[3], 0xC3) << "fourth byte kept";
        EXPECT_EQ((std::array<int, 3>{dst3[0], dst3[1], dst3[2]}), (std::array<int, 3>{c.h, c.s, c.v}));
        // Holds the integer reference to the same table, because the tests that follow use it in
        // place of fixed values.
        EXPECT_EQ(ExactHsv(c.b, c.g, c.r), (std::array<int, 3>{c.h, c.s, c.v}));
    }
}

TEST(IppiBGRToHSV, EveryColourIsExactlyRoundedAndAgreesWithOpenCV)
{
    // All 2^24 colours would take long; every colour with channels in steps of 3 plus the
    // 256 × 256 plane of two channels with the third at 0 and 255 covers every branch and tie.
    std::vector<Ipp8u> colours;
    // Steps of 3 reach 255 exactly, as 255 = 3 * 85, so the grid has 86 values per channel and
    // includes both ends of the range.
    for (int b = 0; b < 256; b += 3)
        for (int g = 0; g < 256; g += 3)
            for (int r = 0; r < 256; r += 3)
                colours.insert(colours.end(), {Ipp8u(b), Ipp8u(g), Ipp8u(r), 0});
    for (int third : {0, 255})
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                colours.insert(colours.end(), {Ipp8u(a), Ipp8u(b), Ipp8u(third), 0});
    // The colours form a single row of 86³ + 2 * 65536 = 767128 pixels, so the step of n * 4 bytes
    // still fits an int easily.
    const int n = int(colours.size() / 4);
    std::vector<Ipp8u> hsv(colours.size());
    ASSERT_EQ(ippiBGRToHSV_8u_AC4R(colours.data(), n * 4, hsv.data(), n * 4, {n, 1}), ippStsNoErr);

    // This header wraps the vector's memory without copying it, so colours must not grow or go
    // away while bgr4 is in use.
    cv::Mat bgr4(1, n, CV_8UC4, colours.data()), bgrf, hsvf;
    cv::cvtColor(bgr4, bgrf, cv::COLOR_BGRA2BGR);
    // For float input OpenCV expects channels in 0 .. 1; without the scaling, V would come out in
    // 0 .. 255 and not match the factors used below.
    bgrf.convertTo(bgrf, CV_32F, 1.0 / 255.0);
    cv::cvtColor(bgrf, hsvf, cv::COLOR_BGR2HSV); // H in degrees, S and V in 0 .. 1
    int exactMismatches = 0, openCvMismatches = 0;
    for (int i = 0; i < n; ++i) {
        const Ipp8u* c = &colours[4 * i];
        const Ipp8u* o = &hsv[4 * i];
        const auto want = ExactHsv(c[0], c[1], c[2]);
        // The comparisons are joined into one bool, so a pixel counts once however many of its
        // channels differ.
        exactMismatches += o[0] != want[0] || o[1] != want[1] || o[2] != want[2];
        const cv::Vec3f f = hsvf.at<cv::Vec3f>(0, i);
        const double h = f[0] * 255.0 / 360.0;
        // Distance around the hue circle: for an output of 255 and a reference of 0.1 the plain
        // difference is 254.9, but the two lie only 0.1 apart.
        const double dh = std::min(std::abs(o[0] - h), 255.0 - std::abs(o[0] - h)); // 0 and 255 are both red
        // OpenCV's float conversion divides by (diff + epsilon), which moves exact halves by a
        // few thousandths: allow that much beyond the half.
        openCvMismatches += dh > 0.51 || std::abs(o[1] - f[1] * 255.0) > 0.51 || std::abs(o[2] - f[2] * 255.0) > 0.01;
    }
    EXPECT_EQ(exactMismatches, 0);
    EXPECT_EQ(openCvMismatches, 0);
}

// Converts regions from one image to another and then in place, and checks that the AC4 form keeps
// the fourth byte that the destination held before the call.
TEST(IppiBGRToHSV, RegionsAndInPlaceConversionAgree)
{
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        Image src(g, CV_8UC4, 55), dst(g, CV_8UC4, 56), src3(g, CV_8UC3, 57), dst3(g, CV_8UC3, 58);
        const cv::Mat before = dst.buffer().clone();
        ASSERT_EQ(ippiBGRToHSV_8u_AC4R(src.data(), src.step(), dst.data(), dst.step(), src.size()), ippStsNoErr);
        ASSERT_EQ(ippiBGRToHSV_8u_C3R(src3.data(), src3.step(), dst3.data(), dst3.step(), src3.size()), ippStsNoErr);
        int bad = 0;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const cv::Vec4b s = src.mat().at<cv::Vec4b>(y, x), d = dst.mat().at<cv::Vec4b>(y, x);
                // Looks into the copy made before the call, the only place where the old fourth
                // byte can still be read independently of the result.
                const cv::Vec4b old = before(dst.rect()).at<cv::Vec4b>(y, x);
                const auto want = ExactHsv(s[0], s[1], s[2]);
                bad += d[0] != want[0] || d[1] != want[1] || d[2] != want[2] || d[3] != old[3];
                const cv::Vec3b s3 = src3.mat().at<cv::Vec3b>(y, x), d3 = dst3.mat().at<cv::Vec3b>(y, x);
                const auto want3 = ExactHsv(s3[0], s3[1], s3[2]);
                bad += d3[0] != want3[0] || d3[1] != want3[1] || d3[2] != want3[2];
            }
        EXPECT_EQ(bad, 0);
        ExpectOutsideUnchanged(before, dst.buffer(), dst.rect());

        // Must be a clone, as the next line overwrites the destination with the source pixels for
        // the in-place run.
        cv::Mat expected = dst.mat().clone();
        // Size and type already match, so copyTo writes into the region's own memory and does not
        // allocate a new image.
        src.mat().copyTo(dst.mat());
        ASSERT_EQ(ippiBGRToHSV_8u_AC4R(dst.data(), dst.step(), dst.data(), dst.step(), dst.size()), ippStsNoErr);
        std::vector<cv::Mat> got, want;
        cv::split(dst.mat(), got);
        cv::split(expected, want);
        // The fourth channel is left out here because it differs by design: expected carries the
        // destination's old byte, while the in-place image carries the source's. It is compared
        // with the source planes below.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(CountDifferences(got[c], want[c]), 0) << "in place, channel " << c;
        std::vector<cv::Mat> srcPlanes;
        cv::split(src.mat(), srcPlanes);
        EXPECT_EQ(CountDifferences(got[3], srcPlanes[3]), 0) << "in place keeps the fourth byte";
    }
}

// ---- YCbCr -------------------------------------------------------------------------------------

struct Planes420 {
    // Chroma sizes round up, so an odd last column or row still gets its sample: 17 x 5 luma goes
    // with 9 x 3 chroma.
    Planes420(int w, int h)
        : y(h, w, CV_8UC1, cv::Scalar(0)), cb((h + 1) / 2, (w + 1) / 2, CV_8UC1, cv::Scalar(0)),
          cr((h + 1) / 2, (w + 1) / 2, CV_8UC1, cv::Scalar(0))
    {
        // Set in the body, after the three images have been allocated. The pointers do not own
        // anything: giving y, cb or cr new storage later would leave ptr and step describing the
        // old one.
        ptr[0] = y.data;
        ptr[1] = cb.data;
        ptr[2] = cr.data;
        step[0] = int(y.step);
        step[1] = int(cb.step);
        step[2] = int(cr.step);
    }
    cv::Mat y, cb, cr;
    Ipp8u* ptr[3];
    // Distance between rows in bytes, in the same order as ptr: luma, Cb, Cr.
    int step[3];
};

// On a plain colour neither subsampling nor averaging can change a value, so one expected triple
// holds for every sample of both formats. The odd sizes exercise the closing column and row, down
// to a single pixel.
TEST(IppiYCbCr, StudioRangeValuesOfPlainColoursForEveryFormatAndOddSize)
{
    struct Case {
        Ipp8u b, g, r;
        int y, cb, cr;
    };
    const Case cases[] = {
        {0, 0, 0, 16, 128, 128},    {255, 255, 255, 235, 128, 128}, {0, 0, 255, 81, 90, 240},
        {0, 255, 0, 145, 54, 34},   {255, 0, 0, 41, 240, 110},      {128, 128, 128, 126, 128, 128},
    };
    for (const Case& c : cases) {
        for (const Geometry& g : {Geometry{"1x1", 1, 1}, Geometry{"17x5", 17, 5}, Geometry{"8x2", 8, 2}}) {
            SCOPED_TRACE(testing::Message() << g.name << " colour " << int(c.b) << "," << int(c.g) << "," << int(c.r));
            cv::Mat bgr(g.height, g.width, CV_8UC3, cv::Scalar(c.b, c.g, c.r));
            cv::Mat bgra(g.height, g.width, CV_8UC4, cv::Scalar(c.b, c.g, c.r, 9));
            Planes420 p(g.width, g.height);
            ASSERT_EQ(ippiBGRToYCbCr420_8u_C3P3R(bgr.data, int(bgr.step), p.ptr, p.step, {g.width, g.height}),
                      ippStsNoErr);
            // The comparison gives a mask that is non-zero where a sample differs, so a count of 0
            // means that the whole plane has the expected value.
            EXPECT_EQ(cv::countNonZero(p.y != c.y), 0);
            EXPECT_EQ(cv::countNonZero(p.cb != c.cb), 0);
            EXPECT_EQ(cv::countNonZero(p.cr != c.cr), 0);

            // A group is four bytes, Cb Y Cr Y, for two pixels. Width 17 needs 9 groups, so the
            // image is 18 two-byte columns wide and the closing group has room for a second luma.
            const int groups = (g.width + 1) / 2;
            for (int channels : {3, 4}) {
                cv::Mat uyvy(g.height, groups * 2, CV_8UC2, cv::Scalar(0, 0));
                const cv::Mat& src = channels == 3 ? bgr : bgra;
                const IppStatus st = channels == 3
                    ? ippiBGRToCbYCr422_8u_C3C2R(src.data, int(src.step), uyvy.data, int(uyvy.step), {g.width, g.height})
                    : ippiBGRToCbYCr422_8u_AC4C2R(src.data, int(src.step), uyvy.data, int(uyvy.step), {g.width, g.height});
                ASSERT_EQ(st, ippStsNoErr);
                for (int i = 0; i < groups; ++i) {
                    // Looks at the last row, which an early stop in the row loop would leave at
                    // zero.
                    const Ipp8u* q = uyvy.ptr<Ipp8u>(g.height - 1) + 4 * i;
                    EXPECT_EQ((std::array<int, 4>{q[0], q[1], q[2], q[3]}), (std::array<int, 4>{c.cb, c.y, c.cr, c.y}));
                }
                Planes420 back(g.width, g.height);
                // The size is that of the picture in pixels, not the rounded-up width of the
                // packed image. Since both rows of a pair hold the same chroma, the average
                // returns it unchanged and the planes must equal those of the direct conversion.
                ASSERT_EQ(ippiCbYCr422ToYCbCr420_8u_C2P3R(uyvy.data, int(uyvy.step), back.ptr, back.step,
                                                          {g.width, g.height}),
                          ippStsNoErr);
                EXPECT_EQ(CountDifferences(back.y, p.y), 0);
                EXPECT_EQ(CountDifferences(back.cb, p.cb), 0);
                EXPECT_EQ(CountDifferences(back.cr, p.cr), 0);
            }
        }
    }
}

// An image made of 2 × 2 blocks of one colour, so every chroma subsampling agrees.
cv::Mat BlockImage(int w, int h, int seed)
{
    // Rounded up so that the enlarged image covers odd sizes: width 17 takes 9 blocks, which make
    // 18 columns, and the last one is cut off.
    cv::Mat small((h + 1) / 2, (w + 1) / 2, CV_8UC3), big;
    // The upper bound is exclusive, so values reach 255; the fixed seed gives the same image on
    // every run.
    cv::RNG(seed).fill(small, cv::RNG::UNIFORM, 0, 256);
    cv::resize(small, big, cv::Size(small.cols * 2, small.rows * 2), 0, 0, cv::INTER_NEAREST);
    return big(cv::Rect(0, 0, w, h)).clone();
}

// The sizes are even, as OpenCV's I420 conversion requires, so the halved sizes below need no
// rounding up.
TEST(IppiYCbCr, Planar420MatchesOpenCVAndRoundTrips)
{
    for (const Geometry& g : {Geometry{"2x2", 2, 2}, Geometry{"18x6", 18, 6}, Geometry{"640x480", 640, 480}}) {
        SCOPED_TRACE(g.name);
        // Random pixels for luma; block colours for chroma (OpenCV subsamples differently).
        for (bool blocks : {false, true}) {
            const cv::Mat bgr = blocks ? BlockImage(g.width, g.height, 61) : [&] {
                cv::Mat m(g.height, g.width, CV_8UC3);
                cv::RNG(62).fill(m, cv::RNG::UNIFORM, 0, 256);
                return m;
            }();
            Planes420 p(g.width, g.height);
            ASSERT_EQ(ippiBGRToYCbCr420_8u_C3P3R(bgr.data, int(bgr.step), p.ptr, p.step, {g.width, g.height}),
                      ippStsNoErr);
            cv::Mat i420;
            cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
            const int cw = g.width / 2, ch = g.height / 2;
            const cv::Mat y = i420.rowRange(0, g.height);
            // I420 stores the three planes one after the other, and these headers point into i420
            // without copying. For 18 x 6, luma takes 108 bytes, U starts at 108 and V, after 9 *
            // 3 more, at 135.
            const cv::Mat u(ch, cw, CV_8UC1, i420.data + g.width * g.height);
            const cv::Mat v(ch, cw, CV_8UC1, i420.data + g.width * g.height + cw * ch);
            EXPECT_EQ(CountDifferences(p.y, y, 1), 0);
            if (!blocks)
                continue;
            EXPECT_EQ(CountDifferences(p.cb, u, 1), 0);
            EXPECT_EQ(CountDifferences(p.cr, v, 1), 0);
            // Back to colour with OpenCV: within the quantisation of the three planes.
            cv::Mat packed(g.height * 3 / 2, g.width, CV_8UC1), back;
            p.y.copyTo(packed.rowRange(0, g.height));
            // One memcpy per plane is enough because Planes420 allocates its planes without gaps
            // between rows, and with an even width their columns are exactly cw.
            std::memcpy(packed.data + g.width * g.height, p.cb.data, cw * ch);
            std::memcpy(packed.data + g.width * g.height + cw * ch, p.cr.data, cw * ch);
            cv::cvtColor(packed, back, cv::COLOR_YUV2BGR_I420);
            EXPECT_EQ(CountDifferences(back, bgr, 3), 0);
        }
    }
}

TEST(IppiYCbCr, Packed422RoundTripsThroughOpenCVAndFeedsPlanar420)
{
    for (const auto& g : Geometries()) {
        SCOPED_TRACE(g.name);
        const int groups = (g.width + 1) / 2;
        // Pixel pairs of one colour so that 4:2:2 loses nothing but quantisation.
        cv::Mat pairs = BlockImage(groups * 2, g.height * 2, 63).rowRange(0, g.height).clone();
        Image src(g, CV_8UC4, 64);
        cv::Mat srcBgr;
        cv::cvtColor(src.mat(), srcBgr, cv::COLOR_BGRA2BGR);
        pairs(cv::Rect(0, 0, g.width, g.height)).copyTo(srcBgr);
        // The region already has this size and type, so the pixels land inside the larger buffer.
        // The C3 and AC4 calls below therefore start from the same colours.
        cv::cvtColor(srcBgr, src.mat(), cv::COLOR_BGR2BGRA);

        cv::Mat uyvy(g.height, groups * 2, CV_8UC2, cv::Scalar(0, 0));
        ASSERT_EQ(ippiBGRToCbYCr422_8u_AC4C2R(src.data(), src.step(), uyvy.data, int(uyvy.step), src.size()),
                  ippStsNoErr);
        cv::Mat c3Out(g.height, groups * 2, CV_8UC2, cv::Scalar(0, 0));
        ASSERT_EQ(ippiBGRToCbYCr422_8u_C3C2R(srcBgr.data, int(srcBgr.step), c3Out.data, int(c3Out.step), src.size()),
                  ippStsNoErr);
        EXPECT_EQ(CountDifferences(c3Out, uyvy), 0);
        // With an odd width the OpenCV image would be one column wider than the source, so the
        // closing group is checked directly: for width 17 byte 35 of a row must equal byte 33.
        if (g.width % 2 == 0) {
            cv::Mat back;
            cv::cvtColor(uyvy, back, cv::COLOR_YUV2BGR_UYVY);
            EXPECT_EQ(CountDifferences(back, srcBgr, 3), 0);
        } else {
            // The closing group repeats the last pixel's luma.
            for (int y = 0; y < g.height; ++y)
                EXPECT_EQ(uyvy.ptr<Ipp8u>(y)[4 * groups - 1], uyvy.ptr<Ipp8u>(y)[4 * groups - 3]);
        }

        // 4:2:2 to 4:2:0: luma copied, chroma of row pairs averaged with halves up.
        Planes420 p(g.width, g.height);
        ASSERT_EQ(ippiCbYCr422ToYCbCr420_8u_C2P3R(uyvy.data, int(uyvy.step), p.ptr, p.step, src.size()), ippStsNoErr);
        int bad = 0;
        // In Cb Y Cr Y order the luma of pixel x is byte 2x + 1, whichever half of the group it is
        // in.
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                bad += p.y.at<Ipp8u>(y, x) != uyvy.ptr<Ipp8u>(y)[2 * x + 1];
        for (int j = 0; j < (g.height + 1) / 2; ++j) {
            const Ipp8u* r0 = uyvy.ptr<Ipp8u>(2 * j);
            // An odd height leaves the last row without a partner, so it is paired with itself.
            // With height 5, j = 2 takes row 4 twice, and (c + c + 1) / 2 gives c back.
            const Ipp8u* r1 = uyvy.ptr<Ipp8u>(std::min(2 * j + 1, g.height - 1));
            for (int i = 0; i < groups; ++i) {
                bad += p.cb.at<Ipp8u>(j, i) != (r0[4 * i] + r1[4 * i] + 1) / 2;
                bad += p.cr.at<Ipp8u>(j, i) != (r0[4 * i + 2] + r1[4 * i + 2] + 1) / 2;
            }
        }
        EXPECT_EQ(bad, 0);
    }
}

} // namespace
