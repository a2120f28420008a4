// The frame slot's hand-over between a producer and the view's thread.
#include <gtest/gtest.h>

#include "vantor3/devices/cameraframeslot.h"

namespace {

TEST(CameraFrameSlot, StoreThenTakeOnceAndTheBufferIsKept)
{
    QVX_CameraFrameSlot slot;
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(slot.TakeInto(out));
    std::vector<std::uint8_t> image(64 * 2 * 3);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i);
    slot.Store(image.data(), 64, 3, 2, 128, 5000001234LL, 7, 1u << 28);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot.buffer) % 16, 0u);
    EXPECT_EQ(slot.timeStamp.seconds, 5000);
    EXPECT_EQ(slot.timeStamp.microSeconds, 1234u);
    EXPECT_EQ(slot.TimeStampMicroseconds(), 5000001234LL);
    ASSERT_TRUE(slot.TakeInto(out));
    EXPECT_EQ(out, image);
    EXPECT_EQ(slot.frameCounter, 7u);
    EXPECT_EQ(slot.gpioPinState, 1u << 28);
    EXPECT_FALSE(slot.TakeInto(out));  // taken once
    unsigned char* kept = slot.buffer;
    slot.Store(image.data(), 64, 2, 2, 128, 1, 8);  // smaller: same buffer
    EXPECT_EQ(slot.buffer, kept);
    slot.Clear();
    EXPECT_FALSE(slot.TakeInto(out));
    slot.Free();
    EXPECT_EQ(slot.buffer, nullptr);
    EXPECT_EQ(slot.bufferSize, 0u);
}

}  // namespace
