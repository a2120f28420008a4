// The frame exchange between a view's frame thread and the render thread: the reader finds the
// newest frame, each at most once, and no buffer is written while the reader reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "vantor3/display/frameexchange.h"

namespace {

CFrameExchange::Frame FrameNumbered(long long n)
{
    CFrameExchange::Frame f;
    f.width = 8;
    f.height = 2;
    f.stride = 16;
    f.bytesPerPixel = 2;
    f.timeStamp = n;
    f.fromCamera = true;
    return f;
}

TEST(FrameExchange, The_reader_takes_the_newest_frame_once_and_its_buffer_is_never_handed_back)
{
    CFrameExchange x;
    CFrameExchange::Frame f;
    EXPECT_EQ(x.TakeNewest(&f), nullptr);

    std::vector<std::uint8_t> buffer(32, 1);
    const std::uint8_t* first = buffer.data();
    EXPECT_FALSE(x.Exchange(buffer, FrameNumbered(1)));
    const std::vector<std::uint8_t>* read = x.TakeNewest(&f);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data(), first);
    EXPECT_EQ(f.timeStamp, 1);
    EXPECT_EQ(x.TakeNewest(&f), nullptr) << "a frame is taken once";

    // While the reader holds frame 1, the writer hands over 2, 3 and 4: it gets back its own
    // earlier buffers, never the one being read.
    std::vector<const std::uint8_t*> given;
    for (int n = 2; n <= 4; ++n) {
        buffer.assign(32, static_cast<std::uint8_t>(n));
        given.push_back(buffer.data());
        EXPECT_EQ(x.Exchange(buffer, FrameNumbered(n)), n > 2) << "frame " << n << " replaced one not taken";
        EXPECT_NE(buffer.data(), first) << n;
    }
    EXPECT_EQ(read->front(), 1) << "the frame being read was not written";
    read = x.TakeNewest(&f);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(f.timeStamp, 4);
    EXPECT_EQ(*read, std::vector<std::uint8_t>(32, 4));

    // A copied frame, then Forget: nothing is pending any more.
    const std::vector<std::uint8_t> kept(16, 7);
    x.Copy(kept.data(), kept.size(), FrameNumbered(5));
    EXPECT_TRUE(x.HasNewFrame());
    x.Forget();
    EXPECT_FALSE(x.HasNewFrame());
    EXPECT_EQ(x.TakeNewest(&f), nullptr);
}

// A writer at full speed and a reader: every frame the reader takes is whole (no byte of
// another frame: nothing wrote it while it was read) and newer than the last one it took.
TEST(FrameExchange, Under_a_running_writer_the_reader_sees_whole_frames_in_order)
{
    CFrameExchange x;
    constexpr int kFrames = 20000;
    constexpr std::size_t kBytes = 4096;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<std::uint8_t> buffer;
        for (int n = 1; n <= kFrames; ++n) {
            buffer.assign(kBytes, static_cast<std::uint8_t>(n));
            if (n % 3 == 0)
                x.Copy(buffer.data(), buffer.size(), FrameNumbered(n));
            else
                x.Exchange(buffer, FrameNumbered(n));
        }
        done = true;
    });
    long long last = 0;
    int taken = 0;
    bool whole = true;
    for (;;) {
        const bool finished = done.load();
        CFrameExchange::Frame f;
        if (const std::vector<std::uint8_t>* read = x.TakeNewest(&f)) {
            EXPECT_GT(f.timeStamp, last);
            last = f.timeStamp;
            ++taken;
            const std::uint8_t expected = static_cast<std::uint8_t>(f.timeStamp);
            whole = whole && read->size() == kBytes &&
                    std::all_of(read->begin(), read->end(), [&](std::uint8_t b) { return b == expected; });
        }
        if (finished && !x.HasNewFrame())
            break;
    }
    writer.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(last, kFrames) << "the last frame handed over is always taken";
    EXPECT_GT(taken, 0);
}

} // namespace
