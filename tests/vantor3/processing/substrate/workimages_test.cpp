// Frame geometry sizes and the working-image sets.
#include <gtest/gtest.h>

#include <cstdint>

#include "vantor3/processing/frame.h"
#include "vantor3/processing/workimages.h"

// An odd width shows where the divisions truncate: 641 / 2 gives 320. quarterArea is taken from
// the full area, 307680 / 4 = 76920, and is not the product of the halves, 320 x 240 = 76800.
// area64 drops a half, from 4807.5 to 4807.
TEST(Frame, ComputeSizesFor641x480)
{
    QVX_Frame f;
    f.width = 641;
    f.height = 480;
    f.ComputeSizes();
    EXPECT_EQ(f.imageBytes3, 3 * 641 * 480);
    EXPECT_EQ(f.imageBytes4, 4 * 641 * 480);
    EXPECT_EQ(f.planeBytes16, 2 * 641 * 480);
    EXPECT_EQ(f.rowBytes4, 2564);
    EXPECT_EQ(f.blocks16, 2 * 641 * 480 / 16);
    EXPECT_EQ(f.halfWidth, 320);
    EXPECT_EQ(f.quarterArea, 641 * 480 / 4);
    EXPECT_EQ(f.area64, 641 * 480 / 64);
}

TEST(Frame, PackRoundedPoint)
{
    // The y coordinate goes into the upper 16 bits and x into the lower 16; 20.5 rounds up to 21.
    EXPECT_EQ(PackRoundedPoint(10.4f, 20.5f), (21 << 16) | 10);
    // A negative x fills its half with sign bits (-3 is 0xFFFD). They must not spill into y when
    // packing, and must be extended again when unpacking, or x would read as 65533.
    EXPECT_EQ(PackedX(PackRoundedPoint(-3.0f, 7.0f)), -3);
    EXPECT_EQ(PackedY(PackRoundedPoint(-3.0f, 7.0f)), 7);
    EXPECT_EQ(PackedX(kNoPackedPoint), -1);
    EXPECT_EQ(PackedY(kNoPackedPoint), -1);
}

TEST(TrackImages, UnallocatedSetIsEmptyAndClearingDoesNothing)
{
    QVX_TrackImages s;
    EXPECT_TRUE(s.gray.empty());
    EXPECT_TRUE(s.image0.empty());
    EXPECT_EQ(s.bufferA, nullptr);
    EXPECT_EQ(s.currentMask, nullptr);
    EXPECT_EQ(s.planeBytes, 0);
    // Neither call has a result to check: the test passes when both return without touching the
    // null buffers.
    s.ClearWorkPlanes();
    s.SaveBackgroundPlane(nullptr);
}

TEST(TrackImages, AllocateSetsSizesAndAlignedBuffers)
{
    QVX_TrackImages s;
    s.Allocate(641, 480, 4);
    EXPECT_EQ(s.halfWidth, 320);
    EXPECT_EQ(s.quarterWidth, 160);
    EXPECT_EQ(s.halfHeight2, 240);
    EXPECT_EQ(s.quarterHeight, 120);
    EXPECT_EQ(s.colorRowBytes, 2564);
    EXPECT_EQ(s.colorImageBytes, 641 * 480 * 4);
    EXPECT_EQ(s.currentMask, &s.binaryA);
    EXPECT_EQ(s.arenaMaskC.channels(), 4);
    // These images are headers over the raw buffers, not copies, so a write through one is seen
    // through the other, and the headers must not be used once the buffers are freed.
    EXPECT_EQ(s.background.data, s.bufferA);
    EXPECT_EQ(s.difference.data, s.bufferB);
    EXPECT_EQ(s.color3.data, s.colorBuffer);
    for (const void* p : {static_cast<const void*>(s.bufferA), static_cast<const void*>(s.bufferB),
                          static_cast<const void*>(s.colorBuffer), static_cast<const void*>(s.spareBuffer)})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    s.Free();
    EXPECT_EQ(s.bufferA, nullptr);
    EXPECT_EQ(s.spareBuffer, nullptr);
    EXPECT_TRUE(s.gray.empty());
}

TEST(TrackImages, PhotometrySetHasOnlyPlaneOne)
{
    QVX_TrackImages s;
    s.AllocatePhotometry(64, 48, 4);
    EXPECT_FALSE(s.gray.empty());
    EXPECT_TRUE(s.binaryA.empty());
    EXPECT_TRUE(s.arenaMask.empty());
    EXPECT_EQ(s.bufferA, nullptr);
    EXPECT_EQ(s.spareBuffer, nullptr);
    // ASSERT is needed here: a null pointer is also divisible by 16 and would pass the alignment
    // check below.
    ASSERT_NE(s.aligned8, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.aligned8) % 16, 0u);
    EXPECT_EQ(s.color3.cols, 64);
}

TEST(TrackImages, ClearWorkPlanesKeepsLastRowAndColumn)
{
    QVX_TrackImages s;
    const int w = 13, h = 7;
    s.Allocate(w, h, 4);
    s.image0.create(h, w, CV_8UC4);
    for (cv::Mat* m : {&s.binaryA, &s.morphology, &s.binaryB, &s.difference})
        m->setTo(cv::Scalar::all(7));
    s.ClearWorkPlanes();
    for (cv::Mat* m : {&s.binaryA, &s.morphology, &s.binaryB, &s.difference}) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < m->channels(); ++c) {
                    // With 13 x 7 pixels, columns 0 to 11 of rows 0 to 5 become zero, while column
                    // 12 and row 6 keep the 7. The loop runs over the channels because the planes
                    // need not have the same number of them.
                    const int expected = (x == w - 1 || y == h - 1) ? 7 : 0;
                    ASSERT_EQ(m->ptr<std::uint8_t>(y)[x * m->channels() + c], expected) << x << "," << y;
                }
    }
}

TEST(TrackImages, BackgroundSaveAndRestore)
{
    QVX_TrackImages s;
    s.Allocate(5, 3, 4);
    // The 60 bytes all differ, since i x 7 modulo 256 does not repeat within 256 steps; a shifted
    // or swapped byte would show. The last one is 59 x 7 = 413, stored as 157.
    std::vector<std::uint8_t> frame(5 * 3 * 4), back(frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7);
    s.SaveBackgroundPlane(frame.data());
    // Row 2, column 4, channel 3 is byte (2 x 5 + 4) x 4 + 3 = 59, the last of the frame, so the
    // whole plane was copied.
    EXPECT_EQ(s.background.at<cv::Vec4b>(2, 4)[3], frame.back());
    s.RestoreBackgroundPlane(back.data());
    EXPECT_EQ(back, frame);
}
