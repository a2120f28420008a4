// The background image dialog: a buffer is taken only when it holds its 4-byte padded rows,
// and the pixels are read from the bottom-up rows where the tracker writes them.
#include <gtest/gtest.h>

#include <cstring>

#include "vantor3/panes/bgrimagedialog.h"

TEST(BgrImageDialog, a_buffer_is_taken_only_with_its_padded_rows_and_read_bottom_up)
{
    const struct {
        int width, height;
        std::size_t size;
        bool taken;
    } cases[] = {
        {5, 2, 5 * 2 * 3, false},        // 3-byte pixels, rows of 15 bytes packed: too small for 16-byte rows
        {5, 2, 16 * 2, true},            // the same rows padded to 16 bytes
        {6, 3, 6 * 3, false},            // one byte a pixel, rows of 6 bytes need 8
        {8, 3, 8 * 3, true},             // one byte a pixel, rows already a multiple of 4
        {4, 4, 4 * 4 * 4, true},         // 32-bit pixels
        {0, 4, 64, false},
        {4, -1, 64, false},
        {4, 4, 15, false},
    };
    for (const auto& c : cases) {
        CShowBgrImageDialog dialog;
        EXPECT_EQ(dialog.CreateImageBuffer(c.size, c.width, c.height) != nullptr, c.taken)
            << c.width << "x" << c.height << " in " << c.size << " bytes";
        EXPECT_EQ(dialog.HasImage(), c.taken);
    }

    // Two rows of three grey pixels, padded to 4 bytes: the first row in memory is the bottom one.
    CShowBgrImageDialog dialog;
    std::uint8_t* px = dialog.CreateImageBuffer(8, 3, 2);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(dialog.GetBitsPerPixel(), 8);
    std::memset(px, 0, 8);
    px[0] = 10;  // bottom left
    px[4 + 2] = 20;  // top right
    std::uint8_t r = 0, g = 0, b = 0;
    ASSERT_TRUE(dialog.PixelAt(0, 1, r, g, b));
    EXPECT_EQ(r, 10);
    ASSERT_TRUE(dialog.PixelAt(2, 0, r, g, b));
    EXPECT_EQ(g, 20);
    EXPECT_FALSE(dialog.PixelAt(3, 0, r, g, b));
}
