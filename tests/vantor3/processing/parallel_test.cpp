// The row-band primitives give exactly the serial primitive's result for any worker count,
// including heights that do not divide into the bands and heights below the worker count.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipp/ippi.h"
#include "vantor3/processing/parallel.h"

namespace {

// Restores the process-wide worker count when a test ends.
class WorkerCountGuard {
public:
    WorkerCountGuard() : saved_(GetParallelWorkerCount()) {}
    // This also runs when a fatal ASSERT leaves the test early, so a failure does not change the
    // worker count for the tests after it.
    ~WorkerCountGuard() { SetParallelWorkerCount(saved_); }

private:
    int saved_;
};

// A region inside a larger buffer (longer step, pointer offset to the region's origin).
struct Region {
    // The margin is 2 columns left, 3 right, 1 row above and 2 below. It is filled with the same
    // random bytes as the region, so a write outside the region changes the buffer. Equal sizes
    // and seeds give identical contents, which is what makes two Regions comparable.
    Region(int w, int h, int channels, int seed)
        : buffer(h + 3, w + 5, CV_MAKETYPE(CV_8U, channels)), roi(buffer(cv::Rect(2, 1, w, h)))
    {
        cv::RNG(seed).fill(buffer, cv::RNG::UNIFORM, 0, 256);
    }
    Ipp8u* data() { return roi.data; }
    // The step is in bytes and includes the margin: a region 17 wide with 4 channels has rows of
    // 68 bytes but a step of (17 + 5) * 4 = 88.
    int step() const { return int(roi.step[0]); }
    // The order matters: roi is built from buffer and is a view of its pixels. Both are
    // reference-counted headers, so a Region moved inside a vector still points to the same
    // pixels.
    cv::Mat buffer, roi;
};

// The infinity norm is the largest absolute difference, so it is zero only when every byte agrees.
// Both images must have the same size and type.
bool SameBuffer(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF) == 0.0; }

struct Sizes {
    int w, h;
};
// Heights 1, 2 and 5 are below six workers, 7 and 13 leave one row over when divided by six, and
// 479 leaves five.
const Sizes kSizes[] = {{1, 1}, {17, 5}, {33, 7}, {641, 479}, {8, 13}, {3, 2}};

// Runs `parallel` and `serial` on copies of the same images for every size and worker count
// 1 to 6 and compares the whole buffers.
void ExpectSameAsSerial(int srcChannels, int dstChannels,
                        const std::function<IppStatus(Region& src, Region& dst)>& parallel,
                        const std::function<IppStatus(Region& src, Region& dst)>& serial)
{
    WorkerCountGuard guard;
    for (const Sizes s : kSizes) {
        for (int workers = 1; workers <= kMaxParallelWorkers; ++workers) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << ", " << workers << " workers");
            SetParallelWorkerCount(workers);
            // Both sides start from identical images, made anew for each worker count. The
            // destination's old content has to match too, since some operations read it or leave
            // part of it unwritten.
            Region srcA(s.w, s.h, srcChannels, 1), dstA(s.w, s.h, dstChannels, 2);
            Region srcB(s.w, s.h, srcChannels, 1), dstB(s.w, s.h, dstChannels, 2);
            // A fatal failure returns from this helper only, and the calling test goes on with its
            // next comparison.
            ASSERT_EQ(parallel(srcA, dstA), ippStsNoErr);
            ASSERT_EQ(serial(srcB, dstB), ippStsNoErr);
            // Comparing the buffers rather than the regions also catches a band that writes past
            // its rows or into the margin.
            EXPECT_TRUE(SameBuffer(dstA.buffer, dstB.buffer));
            EXPECT_TRUE(SameBuffer(srcA.buffer, srcB.buffer));
        }
    }
}

IppiSize Size(const Region& r) { return {r.roi.cols, r.roi.rows}; }

TEST(ParallelRowBands, SetPrimitivesEqualTheSerialOnes)
{
    // Four different values make swapped channels visible. The AC4 variant leaves the fourth byte
    // alone, so a 6 written there by the three-channel call would show against the random old
    // content.
    const Ipp8u v[4] = {9, 8, 7, 6};
    ExpectSameAsSerial(
        1, 1, [](Region&, Region& d) { return ParallelSetPlane(d.data(), d.step(), d.roi.cols, d.roi.rows, 77); },
        [](Region&, Region& d) { return ippiSet_8u_C1R(77, d.data(), d.step(), Size(d)); });
    ExpectSameAsSerial(
        4, 4, [&](Region&, Region& d) { return ParallelSetColor3(d.data(), d.step(), d.roi.cols, d.roi.rows, v); },
        [&](Region&, Region& d) { return ippiSet_8u_AC4R(v, d.data(), d.step(), Size(d)); });
    ExpectSameAsSerial(
        4, 4, [&](Region&, Region& d) { return ParallelSetColor4(d.data(), d.step(), d.roi.cols, d.roi.rows, v); },
        [&](Region&, Region& d) { return ippiSet_8u_C4R(v, d.data(), d.step(), Size(d)); });
}

TEST(ParallelRowBands, ConversionsEqualTheSerialOnes)
{
    // The weights sum to 0.75 and give results in quarters, for example 191.25 for three channels
    // of 255, so the comparison covers the rounding as well.
    const Ipp32f w[3] = {0.25f, 0.25f, 0.25f};
    ExpectSameAsSerial(
        4, 1,
        [&](Region& s, Region& d) {
            return ParallelColorToGray(s.data(), s.step(), d.data(), d.step(), s.roi.cols, s.roi.rows, w);
        },
        [&](Region& s, Region& d) { return ippiColorToGray_8u_AC4C1R(s.data(), s.step(), d.data(), d.step(), Size(s), w); });
    ExpectSameAsSerial(
        4, 4,
        [](Region& s, Region& d) { return ParallelColorToHsv(s.data(), s.step(), d.data(), d.step(), s.roi.cols, s.roi.rows); },
        [](Region& s, Region& d) { return ippiBGRToHSV_8u_AC4R(s.data(), s.step(), d.data(), d.step(), Size(s)); });
}

TEST(ParallelRowBands, ThresholdsEqualTheSerialOnes)
{
    // The parallel functions take the comparison as a plain int, the serial ones as IppCmpOp,
    // hence the casts. The values just outside the accepted range, -1 and 5, are tried in the
    // bad-argument test.
    for (int cmp : {0, 4}) {
        SCOPED_TRACE(cmp);
        ExpectSameAsSerial(
            1, 1,
            [&](Region& s, Region& d) {
                return ParallelThreshold(s.data(), s.step(), d.data(), d.step(), s.roi.cols, s.roi.rows, 130, 0, cmp);
            },
            [&](Region& s, Region& d) {
                return ippiThreshold_Val_8u_C1R(s.data(), s.step(), d.data(), d.step(), Size(s), 130, 0,
                                                static_cast<IppCmpOp>(cmp));
            });
        // In place, the destination is input and output at once; the source region is created but
        // not used.
        ExpectSameAsSerial(
            1, 1,
            [&](Region&, Region& d) {
                return ParallelThresholdInPlace(d.data(), d.step(), d.roi.cols, d.roi.rows, 200, 255, cmp);
            },
            [&](Region&, Region& d) {
                return ippiThreshold_Val_8u_C1IR(d.data(), d.step(), Size(d), 200, 255, static_cast<IppCmpOp>(cmp));
            });
    }
}

TEST(ParallelRowBands, LogicalOperationsAndCopyEqualTheSerialOnes)
{
    // The AND works into its second operand, so the destination's random start content takes part
    // in the result.
    ExpectSameAsSerial(
        1, 1, [](Region& s, Region& d) { return ParallelAndPlane(s.data(), s.step(), d.data(), d.step(), s.roi.cols, s.roi.rows); },
        [](Region& s, Region& d) { return ippiAnd_8u_C1IR(s.data(), s.step(), d.data(), d.step(), Size(s)); });
    ExpectSameAsSerial(
        4, 4, [](Region& s, Region& d) { return ParallelAndColor4(s.data(), s.step(), d.data(), d.step(), s.roi.cols, s.roi.rows); },
        [](Region& s, Region& d) { return ippiAnd_8u_C4IR(s.data(), s.step(), d.data(), d.step(), Size(s)); });
    ExpectSameAsSerial(
        1, 1, [](Region& s, Region& d) { return ParallelCopyPlane(s.data(), s.step(), d.data(), d.step(), s.roi.cols, s.roi.rows); },
        [](Region& s, Region& d) { return ippiCopy_8u_C1R(s.data(), s.step(), d.data(), d.step(), Size(s)); });
    // Two sources: the destination's old content is the second source.
    ExpectSameAsSerial(
        1, 1,
        [](Region& s, Region& d) {
            return ParallelOrPlanes(s.data(), s.step(), d.data(), d.step(), d.data(), d.step(), s.roi.cols, s.roi.rows);
        },
        [](Region& s, Region& d) { return ippiOr_8u_C1R(s.data(), s.step(), d.data(), d.step(), d.data(), d.step(), Size(s)); });
    ExpectSameAsSerial(
        1, 1,
        [](Region& s, Region& d) {
            return ParallelXorPlanes(s.data(), s.step(), d.data(), d.step(), d.data(), d.step(), s.roi.cols, s.roi.rows);
        },
        [](Region& s, Region& d) { return ippiXor_8u_C1R(s.data(), s.step(), d.data(), d.step(), d.data(), d.step(), Size(s)); });
}

TEST(ParallelRowBands, SumEqualsTheSerialSum)
{
    WorkerCountGuard guard;
    for (const Sizes s : kSizes) {
        Region r(s.w, s.h, 1, 5);
        // No sum of bytes can be -1, so a call that returns success without storing a result fails
        // the comparison.
        Ipp64f serial = -1;
        ASSERT_EQ(ippiSum_8u_C1R(r.data(), r.step(), Size(r), &serial), ippStsNoErr);
        for (int workers = 1; workers <= kMaxParallelWorkers; ++workers) {
            SetParallelWorkerCount(workers);
            double sum = -1;
            ASSERT_EQ(ParallelSumPlane(r.data(), r.step(), s.w, s.h, &sum), ippStsNoErr);
            // Exact equality of doubles is right here: the sums are whole numbers of at most 641 *
            // 479 * 255 = 78294945, which a double holds exactly, so the order in which partial
            // sums are added makes no difference.
            EXPECT_EQ(sum, serial) << s.w << "x" << s.h << ", " << workers << " workers";
        }
    }
}

TEST(ParallelRowBands, WorkerCountDefaultsToCoresUpToSixAndIsClamped)
{
    WorkerCountGuard guard;
    // hardware_concurrency may return 0 when the number of cores is unknown; that counts as one
    // core.
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    EXPECT_GE(GetParallelWorkerCount(), 1);
    // The default has to be read before the first Set call below. With 4 cores the limit is 4,
    // with 16 it is 6.
    EXPECT_LE(GetParallelWorkerCount(), std::min(cores, kMaxParallelWorkers));
    SetParallelWorkerCount(0);
    EXPECT_EQ(GetParallelWorkerCount(), 1);
    SetParallelWorkerCount(12);
    EXPECT_EQ(GetParallelWorkerCount(), 6);
    SetParallelWorkerCount(3);
    EXPECT_EQ(GetParallelWorkerCount(), 3);
}

TEST(ParallelRowBands, BadArgumentsAreReportedAndNothingIsWritten)
{
    WorkerCountGuard guard;
    SetParallelWorkerCount(4);
    // A row of 9 pixels takes 36 bytes with four channels and 9 with one, so the steps 35 and 8
    // used below are each one byte too short.
    Region a(9, 7, 4, 1), b(9, 7, 4, 2);
    // clone copies the pixels; a plain assignment would share them, and the final comparison would
    // compare the buffer with itself.
    const cv::Mat before = b.buffer.clone();
    double sum = 5;
    const Ipp32f w[3] = {0.25f, 0.25f, 0.25f};
    EXPECT_EQ(ParallelSetPlane(nullptr, 9, 9, 7, 0), ippStsNullPtrErr);
    EXPECT_EQ(ParallelSetPlane(b.data(), b.step(), 0, 7, 0), ippStsSizeErr);
    EXPECT_EQ(ParallelSetPlane(b.data(), b.step(), 9, -2, 0), ippStsSizeErr);
    // Two arguments are bad here, the short step and the null colour, and the null pointer is the
    // one reported.
    EXPECT_EQ(ParallelSetColor4(b.data(), 35, 9, 7, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ParallelSetColor3(b.data(), 35, 9, 7, reinterpret_cast<const Ipp8u*>("abc")), ippStsStepErr);
    EXPECT_EQ(ParallelColorToGray(a.data(), a.step(), b.data(), b.step(), 9, 7, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ParallelColorToGray(a.data(), 35, b.data(), b.step(), 9, 7, w), ippStsStepErr);
    EXPECT_EQ(ParallelThreshold(a.data(), a.step(), b.data(), b.step(), 9, 7, 1, 2, 5), ippStsBadArgErr);
    EXPECT_EQ(ParallelThresholdInPlace(b.data(), b.step(), 9, 7, 1, 2, -1), ippStsBadArgErr);
    EXPECT_EQ(ParallelAndPlane(a.data(), a.step(), nullptr, b.step(), 9, 7), ippStsNullPtrErr);
    EXPECT_EQ(ParallelAndColor4(a.data(), 35, b.data(), b.step(), 9, 7), ippStsStepErr);
    EXPECT_EQ(ParallelCopyPlane(nullptr, a.step(), b.data(), b.step(), 9, 7), ippStsNullPtrErr);
    EXPECT_EQ(ParallelOrPlanes(a.data(), a.step(), nullptr, a.step(), b.data(), b.step(), 9, 7), ippStsNullPtrErr);
    EXPECT_EQ(ParallelXorPlanes(a.data(), a.step(), a.data(), a.step(), b.data(), 8, 9, 7), ippStsStepErr);
    EXPECT_EQ(ParallelColorToHsv(a.data(), a.step(), b.data(), b.step(), 9, 0), ippStsSizeErr);
    EXPECT_EQ(ParallelSumPlane(a.data(), a.step(), 9, 7, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ParallelSumPlane(a.data(), 8, 9, 7, &sum), ippStsStepErr);
    // The sum is the exception to leaving outputs alone: the refused call with a valid result
    // pointer sets it from 5 to 0.
    EXPECT_EQ(sum, 0.0);
    EXPECT_TRUE(SameBuffer(before, b.buffer));
}

TEST(ParallelRowBands, SeveralCallingThreadsAtOnceGetTheirOwnResults)
{
    // Each source processor runs its frame thread; their row bands must not mix.
    WorkerCountGuard guard;
    SetParallelWorkerCount(3);
    constexpr int kThreads = 4;
    std::vector<Region> src, dst;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread gets its own seeds, so a band that ended up in another thread's image would
        // not match.
        src.emplace_back(320, 241, 4, 10 + t);
        dst.emplace_back(320, 241, 4, 20 + t);
    }
    std::vector<cv::Mat> expected;
    for (int t = 0; t < kThreads; ++t) {
        // The serial result is computed before any thread starts, over a destination with the same
        // seed as dst[t], so bytes the conversion does not write agree as well. The stored header
        // keeps the pixels alive after e is gone.
        Region e(320, 241, 4, 20 + t);
        ippiBGRToHSV_8u_AC4R(src[t].data(), src[t].step(), e.data(), e.step(), {320, 241});
        expected.push_back(e.buffer);
    }
    // Each thread writes only its own element and the vector is not resized meanwhile, so no lock
    // is needed.
    std::vector<IppStatus> status(kThreads, ippStsNoErr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The repeats give the calls of different threads the chance to overlap. The source
            // does not change, so each pass must produce the same image, and a later success does
            // not erase a recorded error.
            for (int i = 0; i < 20; ++i) {
                const IppStatus st =
                    ParallelColorToHsv(src[t].data(), src[t].step(), dst[t].data(), dst[t].step(), 320, 241);
                if (st != ippStsNoErr)
                    status[t] = st;
            }
        });
    // Joining comes before the checks, so the images and status values are read only after their
    // writers have ended.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(status[t], ippStsNoErr);
        EXPECT_TRUE(SameBuffer(dst[t].buffer, expected[t])) << "thread " << t;
    }
}

} // namespace
