// The background image dialog: a buffer holds its rows padded to 4 bytes (the bitmap layout) or
// packed, and the pixels are read with that stride from the bottom-up rows where the tracker
// writes them; the window opens half the screen wide with a 4:3 client area below its caption.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstring>

#include "vantor3/panes/bgrimagedialog.h"

TEST(BgrImageDialog, a_buffer_is_read_with_the_stride_its_rows_are_packed_with)
{
    const struct {
        int width, height;
        std::size_t size;
        bool taken;
        int bitsPerPixel;
    } cases[] = {
        {5, 2, 5 * 2 * 3, true, 24},  // 3-byte pixels, rows of 15 bytes packed
        {5, 2, 16 * 2, true, 24},     // the same rows padded to 16 bytes
        {6, 3, 6 * 3, true, 8},       // one byte a pixel, rows of 6 bytes packed
        {8, 3, 8 * 3, true, 8},       // one byte a pixel, rows already a multiple of 4
        {4, 4, 4 * 4 * 4, true, 32},  // 32-bit pixels
        {0, 4, 64, false, 0},
        {4, -1, 64, false, 0},
        {4, 4, 15, false, 0},
    };
    for (const auto& c : cases) {
        CShowBgrImageDialog dialog;
        EXPECT_EQ(dialog.CreateImageBuffer(c.size, c.width, c.height) != nullptr, c.taken)
            << c.width << "x" << c.height << " in " << c.size << " bytes";
        EXPECT_EQ(dialog.HasImage(), c.taken);
        EXPECT_EQ(dialog.GetBitsPerPixel(), c.bitsPerPixel);
    }

    // Two rows of three grey pixels, padded to 4 bytes: the first row in memory is the bottom one.
    {
        CShowBgrImageDialog dialog;
        std::uint8_t* px = dialog.CreateImageBuffer(8, 3, 2);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(dialog.GetBitsPerPixel(), 8);
        std::memset(px, 0, 8);
        px[0] = 10;      // bottom left
        px[4 + 2] = 20;  // top right
        std::uint8_t r = 0, g = 0, b = 0;
        ASSERT_TRUE(dialog.PixelAt(0, 1, r, g, b));
        EXPECT_EQ(r, 10);
        ASSERT_TRUE(dialog.PixelAt(2, 0, r, g, b));
        EXPECT_EQ(g, 20);
        EXPECT_FALSE(dialog.PixelAt(3, 0, r, g, b));
    }
    // Two rows of five colour pixels packed in 30 bytes: the top row starts at byte 15, and its
    // last pixel ends at the buffer's last byte.
    {
        CShowBgrImageDialog dialog;
        std::uint8_t* px = dialog.CreateImageBuffer(30, 5, 2);
        ASSERT_NE(px, nullptr);
        for (int i = 0; i < 30; ++i)
            px[i] = static_cast<std::uint8_t>(i);
        std::uint8_t r = 0, g = 0, b = 0;
        ASSERT_TRUE(dialog.PixelAt(0, 0, r, g, b));
        EXPECT_EQ(b, 15);
        EXPECT_EQ(g, 16);
        EXPECT_EQ(r, 17);
        ASSERT_TRUE(dialog.PixelAt(4, 0, r, g, b));
        EXPECT_EQ(r, 29);
        ASSERT_TRUE(dialog.PixelAt(4, 1, r, g, b));
        EXPECT_EQ(b, 12);
    }
}

TEST(BgrImageDialog, the_window_is_half_the_screen_wide_with_a_four_by_three_client_area)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int w = (screen ? screen->geometry().width() : 1280) / 2;
    CShowBgrImageDialog dialog;
    QRect placed;
    CShowBgrImageDialog::SetRunner([&](CShowBgrImageDialog& d) {
        placed = d.geometry();
        return 0;
    });
    dialog.RunModal();
    CShowBgrImageDialog::SetRunner(nullptr);
    EXPECT_EQ(placed.width(), w);
    EXPECT_EQ(placed.height(), w * 3 / 4);
    EXPECT_GT(placed.top(), 0) << "the caption above the client area is on the screen";
}
