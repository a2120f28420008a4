// Zeroed images: zero from the start, and resident only where they were written.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "vantor3/processing/zeroedimage.h"

namespace {

// Pages of [data, data + bytes) that are resident.
std::size_t ResidentPages(const std::uint8_t* data, std::size_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // mincore accepts only a page-aligned start, so the range is widened to whole pages. With
    // 4096-byte pages, 4096 bytes that begin 64 bytes into a page count as two.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) / page * page;
    std::vector<unsigned char> in((end - first) / page);
    // A failed call returns the largest size_t, which fails both the check for 0 and the upper
    // limit instead of passing as "nothing resident".
    if (mincore(reinterpret_cast<void*>(first), end - first, in.data()) != 0)
        return static_cast<std::size_t>(-1);
    std::size_t n = 0;
    // Only the lowest bit of each byte tells whether the page is resident; the others are masked
    // off.
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

}  // namespace

TEST(ZeroedImage, large_image_is_zero_and_only_its_written_rows_are_resident)
{
    constexpr int kW = 1024, kH = 1024;  // 4 MiB, 1024 pages of 4 KiB
    cv::Mat image = ZeroedImage(kH, kW, CV_8UC4);
    ASSERT_EQ(image.size(), cv::Size(kW, kH));
    // The page count treats the pixels as one block of total x elemSize bytes, which is true only
    // without gaps between rows.
    ASSERT_TRUE(image.isContinuous());
    // Residency is measured before countNonZero, because that reads the whole image and reading
    // can itself make pages resident.
    EXPECT_EQ(ResidentPages(image.data, image.total() * image.elemSize()), 0u);
    // Ten rows of 1024 x 4 bytes are 40960 bytes, ten pages of 4 KiB, or eleven if the data does
    // not start on a page boundary.
    image.rowRange(100, 110).setTo(cv::Scalar::all(7));
    const std::size_t resident = ResidentPages(image.data, image.total() * image.elemSize());
    EXPECT_GE(resident, 10u);
    EXPECT_LE(resident, 40u);
    EXPECT_EQ(cv::countNonZero(image.reshape(1)), 10 * kW * 4);
    // Copies share the memory; the last one frees it.
    cv::Mat copy = image;
    image.release();
    EXPECT_EQ(copy.at<cv::Vec4b>(105, 3), cv::Vec4b(7, 7, 7, 7));
}

TEST(ZeroedImage, small_and_empty_images_are_zero)
{
    // 35, 600 and 0 bytes: all far below one page, unlike the large image above.
    for (const cv::Size size : {cv::Size(7, 5), cv::Size(300, 2), cv::Size(0, 0)}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        cv::Mat image = ZeroedImage(size.height, size.width, CV_8UC1);
        EXPECT_EQ(image.size(), size);
        if (!image.empty()) {
            EXPECT_EQ(cv::countNonZero(image), 0);
        }
    }
}
