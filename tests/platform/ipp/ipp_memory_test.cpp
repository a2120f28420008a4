#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/ipp/ippcore.h"

namespace {

bool Aligned32(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 32 == 0; }

TEST(IppMemory, ImageRowsAreAlignedAndStepCoversTheRow)
{
    struct Case {
        int width, bytesPerPixel;
    };
    for (Case c : {Case{1, 1}, Case{17, 1}, Case{32, 1}, Case{641, 1}, Case{17, 3}, Case{641, 4}, Case{9, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bytesPerPixel);
        int step = -1;
        void* p = nullptr;
        switch (c.bytesPerPixel) {
        case 1: p = ippiMalloc_8u_C1(c.width, 5, &step); break;
        case 2: p = ippiMalloc_16u_C1(c.width, 5, &step); break;
        case 3: p = ippiMalloc_8u_C3(c.width, 5, &step); break;
        case 4: p = ippiMalloc_8u_C4(c.width, 5, &step); break;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned32(p));
        EXPECT_EQ(step % 32, 0);
        EXPECT_GE(step, c.width * c.bytesPerPixel);
        EXPECT_LT(step, c.width * c.bytesPerPixel + 32);
        std::memset(p, 0xAB, static_cast<size_t>(step) * 5); // the whole block is writable
        ippiFree(p);
    }
    int step = 0;
    Ipp32f* f = ippiMalloc_32f_C1(3, 3, &step);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(step, 32);
    ippiFree(f);
}

TEST(IppMemory, RefusesSizesBelowOneAndFreesNull)
{
    int step = 99;
    EXPECT_EQ(ippiMalloc_8u_C1(0, 5, &step), nullptr);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(ippiMalloc_8u_C4(5, -1, &step), nullptr);
    EXPECT_EQ(ippiMalloc_8u_C1(5, 5, nullptr), nullptr);
    EXPECT_EQ(ippsMalloc_8u(0), nullptr);
    ippiFree(nullptr);
    ippsFree(nullptr);

    Ipp8u* p = ippsMalloc_8u(17);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned32(p));
    ippsFree(p);
}

TEST(IppMemory, HugeImageFailsInsteadOfOverflowing)
{
    int step = 7;
    EXPECT_EQ(ippiMalloc_8u_C4(0x7FFFFFFF, 2, &step), nullptr);
    EXPECT_EQ(step, 0);
}

TEST(IppStatusText, NamesEveryStatus)
{
    EXPECT_STREQ(ippGetStatusString(ippStsNoErr), "No error");
    EXPECT_STREQ(ippGetStatusString(ippStsNullPtrErr), "Null pointer");
    EXPECT_STREQ(ippGetStatusString(ippStsSizeErr), "Bad size");
    EXPECT_STREQ(ippGetStatusString(ippStsStepErr), "Bad step");
    EXPECT_STREQ(ippGetStatusString(ippStsBadArgErr), "Bad argument");
    EXPECT_STREQ(ippGetStatusString(ippStsMemAllocErr), "Memory allocation failed");
    EXPECT_STREQ(ippGetStatusString(static_cast<IppStatus>(-77)), "Unknown status");
}

} // namespace
