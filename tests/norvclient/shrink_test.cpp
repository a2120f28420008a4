// A block whose file the server shrinks while the client reads its mapping: the read never
// raises a bus error in the host; it either saw the server's bytes or the view says it faulted
// (or no longer covers its file) and the bytes are not used. One thread shrinks, another reads,
// round after round; NORV_SHRINK_SECONDS sets the length (a few seconds by default).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "norvclient/shared_blocks.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kBlockBytes = 256 * 1024;

std::uint8_t Pattern(std::size_t i) { return static_cast<std::uint8_t>((i * 31 + 7) % 251 + 1); }

int Seconds()
{
    const char* s = std::getenv("NORV_SHRINK_SECONDS");
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 3;
}

} // namespace

TEST(NorvClientShrink, ReadsRaceAShrinkingFileWithoutASignalAndNeverUseLostPages)
{
    norv::test::TempDir dir;
    const std::string path = (dir.path() / "block.mmf").string();
    std::vector<std::uint8_t> content(kBlockBytes);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = Pattern(i);

    std::mt19937 random(12345);
    std::vector<std::uint8_t> copy(kBlockBytes);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds());
    int rounds = 0, good = 0, refused = 0, faulted = 0, wrong = 0;
    while (std::chrono::steady_clock::now() < end) {
        // The server's block, whole.
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
            ::close(fd);
        }
        norvclient::MappedBlock block;
        ASSERT_EQ(block.Open(path), 0u);
        ASSERT_EQ(block.Map(kBlockBytes), 0u);
        ASSERT_TRUE(block.Intact());

        // Shrinks once, after a moment, to a size that may cut a page.
        const auto delay = std::chrono::microseconds(random() % 2000);
        const off_t newSize = static_cast<off_t>(random() % kBlockBytes);
        std::thread shrinker([&] {
            std::this_thread::sleep_for(delay);
            ::truncate(path.c_str(), newSize);
        });
        // Reads the whole view until the view says it cannot be used any more.
        for (;;) {
            if (!block.Intact()) {
                ++refused;
                break;
            }
            std::memcpy(copy.data(), block.data(), block.size());
            if (block.Faulted()) {
                ++faulted;
                break;
            }
            if (!block.Intact()) {
                ++refused;
                break;
            }
            // Neither faulted nor shrunk after the read: every byte is the server's.
            if (std::memcmp(copy.data(), content.data(), copy.size()) != 0) {
                ++wrong;
                break;
            }
            ++good;
        }
        shrinker.join();
        ASSERT_EQ(wrong, 0) << "round " << rounds << " used bytes that were not the server's";
        EXPECT_FALSE(block.Intact());
        block.Unmap();
        EXPECT_FALSE(block.Faulted()) << "a new mapping starts clean";
        ++rounds;
    }
    std::printf("%d rounds: %d good reads, %d refused before or after a read, %d reads that met a lost page\n",
                rounds, good, refused, faulted);
    EXPECT_GT(rounds, 0);
    EXPECT_GT(good, 0);
}

// A bus error that is not a read of a block goes to the handler the host had: here the
// default, which ends the process.
TEST(NorvClientShrinkDeathTest, OtherBusErrorsStillEndTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    norv::test::TempDir dir;
    const std::string path = (dir.path() / "block.mmf").string();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<std::uint8_t> bytes(4096, 1);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), 4096);
        ::close(fd);
    }
    norvclient::MappedBlock block; // installs the client's handler
    ASSERT_EQ(block.Open(path), 0u);
    ASSERT_EQ(block.Map(4096), 0u);
    EXPECT_DEATH(::raise(SIGBUS), "");
}
