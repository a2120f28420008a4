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

// The view's thread takes the image without a copy: its buffer and the slot's change hands, the
// slot keeps a buffer of its size (the reader's, grown), and after the first frames nothing is
// allocated any more: the same two buffers go round.
TEST(CameraFrameSlot, TakeHandsTheBufferOverAndTheSameBuffersGoRound)
{
    QVX_CameraFrameSlot slot;
    slot.Allocate(400);
    std::vector<std::uint8_t> out;
    std::vector<const std::uint8_t*> seen;
    for (int k = 0; k < 6; ++k) {
        std::vector<std::uint8_t> image(300, static_cast<std::uint8_t>(k + 1));  // smaller than the slot
        slot.Store(image.data(), 150, 1, 2, 300, k, static_cast<std::uint32_t>(k));
        const unsigned char* inSlot = slot.buffer;
        ASSERT_TRUE(slot.TakeInto(out));
        EXPECT_EQ(out, image) << k;
        EXPECT_EQ(out.data(), inSlot) << "the image changed hands, not copied";
        ASSERT_NE(slot.buffer, nullptr);
        EXPECT_EQ(slot.bufferSize, 400u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot.buffer) % 16, 0u);
        // The reader writing its buffer (the next frame goes elsewhere) leaves the slot's alone.
        std::fill(out.begin(), out.end(), std::uint8_t{0xEE});
        seen.push_back(slot.buffer);
    }
    EXPECT_EQ(seen[2], seen[4]);
    EXPECT_EQ(seen[3], seen[5]);
    // A frame as large as the slot still fits the buffer the slot got back.
    std::vector<std::uint8_t> full(400, 9);
    slot.Store(full.data(), 200, 1, 2, 400, 7, 7);
    ASSERT_TRUE(slot.TakeInto(out));
    EXPECT_EQ(out, full);
}

}  // namespace
