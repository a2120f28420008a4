// Argument checks of every primitive: a null pointer, a size below 1 and a step below one row
// give their statuses, and nothing is written on an error.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/ipp/ippi.h"

namespace {

// A primitive seen as dst = f(src): bytes per pixel of each, and a call.
struct Entry {
    std::string name;
    int srcBytes; // 0: the primitive has no source image
    int dstBytes; // 0: the primitive writes no image (results go to a value)
    std::function<IppStatus(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi)> call;
};

const Ipp32f kWeights[3] = {0.25f, 0.25f, 0.25f};
const Ipp8u kValue[4] = {1, 2, 3, 4};

std::vector<Entry> Entries()
{
    std::vector<Entry> e;
    auto add = [&](std::string n, int sb, int db, auto fn) { e.push_back({std::move(n), sb, db, fn}); };
    add("Copy_8u_C1R", 1, 1, ippiCopy_8u_C1R);
    add("Copy_8u_C3R", 3, 3, ippiCopy_8u_C3R);
    add("Copy_8u_C4R", 4, 4, ippiCopy_8u_C4R);
    add("Copy_8u_AC4C3R", 4, 3, ippiCopy_8u_AC4C3R);
    add("Copy_8u_C3AC4R", 3, 4, ippiCopy_8u_C3AC4R);
    add("Copy_16u_C1R", 2, 2, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        return ippiCopy_16u_C1R(reinterpret_cast<const Ipp16u*>(s), ss, reinterpret_cast<Ipp16u*>(d), ds, r);
    });
    add("Set_8u_C1R", 0, 1, [](const Ipp8u*, int, Ipp8u* d, int ds, IppiSize r) { return ippiSet_8u_C1R(7, d, ds, r); });
    add("Set_8u_C3R", 0, 3, [](const Ipp8u*, int, Ipp8u* d, int ds, IppiSize r) { return ippiSet_8u_C3R(kValue, d, ds, r); });
    add("Set_8u_AC4R", 0, 4, [](const Ipp8u*, int, Ipp8u* d, int ds, IppiSize r) { return ippiSet_8u_AC4R(kValue, d, ds, r); });
    add("Set_8u_C4R", 0, 4, [](const Ipp8u*, int, Ipp8u* d, int ds, IppiSize r) { return ippiSet_8u_C4R(kValue, d, ds, r); });
    // Two-source operations with the source passed twice.
    add("And_8u_C1R", 1, 1, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) { return ippiAnd_8u_C1R(s, ss, s, ss, d, ds, r); });
    add("Or_8u_C4R", 4, 4, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) { return ippiOr_8u_C4R(s, ss, s, ss, d, ds, r); });
    add("Xor_8u_C1R", 1, 1, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) { return ippiXor_8u_C1R(s, ss, s, ss, d, ds, r); });
    add("And_8u_C4IR", 4, 4, ippiAnd_8u_C4IR);
    add("Or_8u_C1IR", 1, 1, ippiOr_8u_C1IR);
    add("Xor_8u_C1IR", 1, 1, ippiXor_8u_C1IR);
    add("Threshold_Val_8u_C1R", 1, 1, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        return ippiThreshold_Val_8u_C1R(s, ss, d, ds, r, 100, 0, ippCmpLess);
    });
    add("Threshold_Val_8u_C1IR", 0, 1, [](const Ipp8u*, int, Ipp8u* d, int ds, IppiSize r) {
        return ippiThreshold_Val_8u_C1IR(d, ds, r, 100, 0, ippCmpGreater);
    });
    add("SubC_8u_C1RSfs", 1, 1, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        return ippiSubC_8u_C1RSfs(s, ss, 3, d, ds, r, 1);
    });
    add("SubC_8u_C1IRSfs", 0, 1, [](const Ipp8u*, int, Ipp8u* d, int ds, IppiSize r) { return ippiSubC_8u_C1IRSfs(3, d, ds, r, 1); });
    add("Sum_8u_C1R", 1, 0, [](const Ipp8u* s, int ss, Ipp8u*, int, IppiSize r) {
        Ipp64f v;
        return ippiSum_8u_C1R(s, ss, r, &v);
    });
    add("Mean_8u_C1MR", 1, 0, [](const Ipp8u* s, int ss, Ipp8u*, int, IppiSize r) {
        Ipp64f v;
        return ippiMean_8u_C1MR(s, ss, s, ss, r, &v);
    });
    add("Mean_8u_C3CMR", 3, 0, [](const Ipp8u* s, int ss, Ipp8u*, int, IppiSize r) {
        Ipp64f v;
        return ippiMean_8u_C3CMR(s, ss, s, ss, r, 2, &v);
    });
    add("Moments64f_8u_C1R", 1, 0, [](const Ipp8u* s, int ss, Ipp8u*, int, IppiSize r) {
        IppiMomentState_64f m;
        return ippiMoments64f_8u_C1R(s, ss, r, &m);
    });
    add("ColorToGray_8u_C3C1R", 3, 1, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        return ippiColorToGray_8u_C3C1R(s, ss, d, ds, r, kWeights);
    });
    add("ColorToGray_8u_AC4C1R", 4, 1, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        return ippiColorToGray_8u_AC4C1R(s, ss, d, ds, r, kWeights);
    });
    add("BGRToHSV_8u_C3R", 3, 3, ippiBGRToHSV_8u_C3R);
    add("BGRToHSV_8u_AC4R", 4, 4, ippiBGRToHSV_8u_AC4R);
    add("BGRToCbYCr422_8u_C3C2R", 3, 2, ippiBGRToCbYCr422_8u_C3C2R);
    add("BGRToCbYCr422_8u_AC4C2R", 4, 2, ippiBGRToCbYCr422_8u_AC4C2R);
    add("CFAToBGR_8u_C1C3R", 1, 3, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        return ippiCFAToBGR_8u_C1C3R(s, ss, d, ds, r, ippiBayerGRBG);
    });
    add("CFAToBGR_8u_C1AC4R", 1, 4, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        return ippiCFAToBGR_8u_C1AC4R(s, ss, d, ds, r, ippiBayerRGGB);
    });
    add("FilterGaussian3x3_8u_C1R", 1, 1, [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
        return ippiFilterGaussian3x3_8u_C1R(s, ss, d, ds, r, 0.35f);
    });
    return e;
}

constexpr int kW = 8, kH = 4, kPad = 40; // buffers of kH + 2 rows of kPad bytes; the region at (1, 1) row 1

TEST(IppArguments, EveryPrimitiveReportsNullSizeAndStepErrorsAndWritesNothing)
{
    for (const Entry& e : Entries()) {
        SCOPED_TRACE(e.name);
        std::vector<Ipp8u> srcBuf(kPad * (kH + 2), 100), dstBuf(kPad * (kH + 2), 0xEE);
        const Ipp8u* src = srcBuf.data() + kPad + 4; // one row and a few bytes in, so neighbours exist
        Ipp8u* dst = dstBuf.data() + kPad + 4;
        const IppiSize roi{kW, kH};
        const int srcRow = kW * e.srcBytes, dstRow = kW * e.dstBytes;

        auto expect = [&](IppStatus want, const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
            std::vector<Ipp8u> before = dstBuf;
            EXPECT_EQ(e.call(s, ss, d, ds, r), want);
            EXPECT_EQ(dstBuf, before) << "written on error " << want;
        };
        if (e.srcBytes)
            expect(ippStsNullPtrErr, nullptr, kPad, dst, kPad, roi);
        if (e.dstBytes)
            expect(ippStsNullPtrErr, src, kPad, nullptr, kPad, roi);
        expect(ippStsSizeErr, src, kPad, dst, kPad, {0, kH});
        expect(ippStsSizeErr, src, kPad, dst, kPad, {kW, -1});
        if (e.srcBytes)
            expect(ippStsStepErr, src, srcRow - 1, dst, kPad, roi);
        if (e.dstBytes)
            expect(ippStsStepErr, src, kPad, dst, dstRow - 1, roi);
        // The same region with good arguments works (the checks are not too strict).
        EXPECT_EQ(e.call(src, kPad, dst, kPad, roi), ippStsNoErr);
    }
}

TEST(IppArguments, RangeChecksOfSingleFunctions)
{
    Ipp8u buf[64] = {};
    Ipp64f v = 0;
    const IppiSize r{4, 4};
    EXPECT_EQ(ippiThreshold_Val_8u_C1IR(buf, 4, r, 1, 2, static_cast<IppCmpOp>(5)), ippStsBadArgErr);
    EXPECT_EQ(ippiMean_8u_C3CMR(buf, 12, buf, 4, r, 0, &v), ippStsBadArgErr);
    EXPECT_EQ(ippiMean_8u_C3CMR(buf, 12, buf, 4, r, 4, &v), ippStsBadArgErr);
    EXPECT_EQ(ippiMean_8u_C1MR(buf, 4, nullptr, 4, r, &v), ippStsNullPtrErr);
    EXPECT_EQ(ippiMean_8u_C1MR(buf, 4, buf, 3, r, &v), ippStsStepErr);
    EXPECT_EQ(ippiSum_8u_C1R(buf, 4, r, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippiColorToGray_8u_AC4C1R(buf, 16, buf, 4, {1, 1}, nullptr), ippStsNullPtrErr);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const Ipp32f w[3] = {0.25f, bad, 0.25f};
        EXPECT_EQ(ippiColorToGray_8u_C3C1R(buf, 12, buf + 48, 4, {1, 1}, w), ippStsBadArgErr);
    }
    EXPECT_EQ(ippiSet_8u_C3R(nullptr, buf, 12, r), ippStsNullPtrErr);
    EXPECT_EQ(ippiCFAToBGR_8u_C1C3R(buf, 4, buf + 16, 12, {1, 4}, ippiBayerBGGR), ippStsSizeErr);
    EXPECT_EQ(ippiCFAToBGR_8u_C1C3R(buf, 4, buf + 16, 12, {2, 2}, static_cast<IppiBayerGrid>(4)), ippStsBadArgErr);
    for (float sigma : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(ippiFilterGaussian3x3_8u_C1R(buf + 9, 8, buf + 40, 8, {1, 1}, sigma), ippStsBadArgErr) << sigma;

    IppiMomentState_64f m;
    EXPECT_EQ(ippiMoments64f_8u_C1R(buf, 4, r, nullptr), ippStsNullPtrErr);
    ASSERT_EQ(ippiMoments64f_8u_C1R(buf, 4, r, &m), ippStsNoErr);
    EXPECT_EQ(ippiGetSpatialMoment_64f(&m, 2, 2, &v), ippStsBadArgErr);
    EXPECT_EQ(ippiGetSpatialMoment_64f(&m, -1, 0, &v), ippStsBadArgErr);
    EXPECT_EQ(ippiGetCentralMoment_64f(&m, 4, 0, &v), ippStsBadArgErr);
    EXPECT_EQ(ippiGetCentralMoment_64f(nullptr, 1, 1, &v), ippStsNullPtrErr);
    EXPECT_EQ(ippiGetSpatialMoment_64f(&m, 1, 1, nullptr), ippStsNullPtrErr);
}

TEST(IppArguments, PlanarConversionsCheckEveryPlane)
{
    std::vector<Ipp8u> src(64 * 4), y(64), cb(16), cr(16);
    Ipp8u* planes[3] = {y.data(), cb.data(), cr.data()};
    int steps[3] = {8, 4, 4};
    const IppiSize r{8, 4};
    EXPECT_EQ(ippiBGRToYCbCr420_8u_C3P3R(src.data(), 24, planes, steps, r), ippStsNoErr);
    EXPECT_EQ(ippiCbYCr422ToYCbCr420_8u_C2P3R(src.data(), 16, planes, steps, r), ippStsNoErr);
    EXPECT_EQ(ippiBGRToYCbCr420_8u_C3P3R(nullptr, 24, planes, steps, r), ippStsNullPtrErr);
    EXPECT_EQ(ippiBGRToYCbCr420_8u_C3P3R(src.data(), 24, nullptr, steps, r), ippStsNullPtrErr);
    EXPECT_EQ(ippiBGRToYCbCr420_8u_C3P3R(src.data(), 24, planes, nullptr, r), ippStsNullPtrErr);
    EXPECT_EQ(ippiBGRToYCbCr420_8u_C3P3R(src.data(), 23, planes, steps, r), ippStsStepErr);
    EXPECT_EQ(ippiCbYCr422ToYCbCr420_8u_C2P3R(src.data(), 15, planes, steps, r), ippStsStepErr);
    EXPECT_EQ(ippiBGRToYCbCr420_8u_C3P3R(src.data(), 24, planes, steps, {0, 4}), ippStsSizeErr);
    for (int plane = 0; plane < 3; ++plane) {
        Ipp8u* saved = planes[plane];
        planes[plane] = nullptr;
        EXPECT_EQ(ippiCbYCr422ToYCbCr420_8u_C2P3R(src.data(), 16, planes, steps, r), ippStsNullPtrErr) << plane;
        planes[plane] = saved;
        steps[plane] -= 1;
        EXPECT_EQ(ippiBGRToYCbCr420_8u_C3P3R(src.data(), 24, planes, steps, r), ippStsStepErr) << plane;
        steps[plane] += 1;
    }
    // Odd widths need (width + 1) / 2 chroma samples and groups per row.
    int oddSteps[3] = {7, 4, 4};
    EXPECT_EQ(ippiBGRToYCbCr420_8u_C3P3R(src.data(), 21, planes, oddSteps, {7, 3}), ippStsNoErr);
    oddSteps[1] = 3;
    EXPECT_EQ(ippiBGRToYCbCr420_8u_C3P3R(src.data(), 21, planes, oddSteps, {7, 3}), ippStsStepErr);
    EXPECT_EQ(ippiBGRToCbYCr422_8u_C3C2R(src.data(), 21, src.data() + 100, 15, {7, 1}), ippStsStepErr);
    EXPECT_EQ(ippiBGRToCbYCr422_8u_C3C2R(src.data(), 21, src.data() + 100, 16, {7, 1}), ippStsNoErr);
}

} // namespace
