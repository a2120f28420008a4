// The overlay font (its glyph drawing against a hand-built image, the scale, the fallback glyph,
// the copy clipped at the edges of the target) and the drawing member's texts laid over the
// presented overlay: in the tile, never in the overlay image, and gone from the tile with them.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/overlaytext.h"

namespace {

// The image as text: 'X' the text colour, 'o' the edge, '.' nothing drawn, '?' anything else.
std::vector<std::string> Picture(const QVX_OverlayTextImage& t, std::uint32_t ink)
{
    std::vector<std::string> rows;
    for (int y = 0; y < t.Height(); ++y) {
        std::string row;
        for (int x = 0; x < t.Width(); ++x) {
            const std::uint32_t p = t.Pixel(x, y);
            row += p == 0 ? '.' : p == ink ? 'X' : p == QVX_OverlayTextImage::kEdgePixel ? 'o' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// "1" at scale 1, drawn by hand from its glyph: the lit pixels in the colour (blue | green << 8
// | red << 16) and the one-pixel edge around them, inside a one-pixel border.
TEST(OverlayText, one_glyph_matches_its_hand_drawn_image_with_the_edge_around_it)
{
    QVX_OverlayTextImage t;
    t.Render("1", 0x20, 0x40, 0x60, 1);
    const std::vector<std::string> golden = {
        "..ooo..",
        ".ooXo..",
        ".oXXo..",
        ".ooXo..",
        "..oXo..",
        "..oXo..",
        ".ooXoo.",
        ".oXXXo.",
        ".ooooo.",
    };
    EXPECT_EQ(Picture(t, 0x00204060u), golden);
    EXPECT_EQ(t.Text(), "1");
}

// Two glyphs at scale 2: the cells are 6 font pixels apart (no spacing after the last), each
// font pixel a 2 x 2 block; ':' has its two dots of 2 x 2 font pixels.
TEST(OverlayText, scale_and_spacing_give_the_sizes_and_blocks_of_the_cells)
{
    QVX_OverlayTextImage t;
    t.Render("-:", 255, 255, 255, 2);
    ASSERT_EQ(t.Width(), (2 * 6 - 1) * 2 + 2);
    ASSERT_EQ(t.Height(), 7 * 2 + 2);
    EXPECT_EQ(t.Width(), QVX_OverlayTextImage::WidthFor(2, 2));
    EXPECT_EQ(t.Height(), QVX_OverlayTextImage::HeightFor(2));
    auto lit = [&](int fx, int fy) {  // a font pixel of the image (border of 1 added)
        bool all = true;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                all = all && t.Pixel(1 + fx * 2 + dx, 1 + fy * 2 + dy) == 0x00FFFFFFu;
        return all;
    };
    // '-': font row 3, columns 1 to 3; ':' from font column 6: dots at rows 1-2 and 4-5, cols 7-8.
    EXPECT_TRUE(lit(1, 3) && lit(2, 3) && lit(3, 3));
    EXPECT_FALSE(lit(0, 3) || lit(4, 3) || lit(2, 2));
    EXPECT_TRUE(lit(7, 1) && lit(8, 2) && lit(7, 4) && lit(8, 5));
    EXPECT_FALSE(lit(7, 3) || lit(6, 1) || lit(9, 1));
    int count = 0;
    for (std::uint32_t p : t.Pixels())
        count += p == 0x00FFFFFFu ? 1 : 0;
    EXPECT_EQ(count, (3 + 8) * 4) << "every lit font pixel is one 2 x 2 block";
}

TEST(OverlayText, characters_without_a_glyph_and_bytes_above_127_are_drawn_as_question_marks)
{
    for (char c : {'$', '@', '\x01', static_cast<char>(0xC3)}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
        EXPECT_EQ(OverlayGlyph(c), OverlayGlyph('?'));
    }
    EXPECT_NE(OverlayGlyph('a'), OverlayGlyph('?'));
    EXPECT_NE(OverlayGlyph('a'), OverlayGlyph('A'));
    QVX_OverlayTextImage t;
    t.Render("", 1, 2, 3, 1);
    EXPECT_TRUE(t.Empty());
    // A colour of all zeros would draw nothing: it is drawn in the edge colour.
    t.Render(".", 0, 0, 0, 1);
    EXPECT_EQ(t.Pixel(3, 6), QVX_OverlayTextImage::kEdgePixel);
}

// The copy into a larger image keeps to its edges at every side, leaves the pixels the text
// does not draw alone, and reports the rows it could touch.
TEST(OverlayText, the_copy_is_clipped_at_every_edge_and_keeps_undrawn_pixels)
{
    QVX_OverlayTextImage t;
    t.Render("8", 200, 100, 50, 1);  // 7 x 9
    constexpr int kW = 12, kH = 10;
    const struct {
        const char* what;
        int x, y, rows;
    } cases[] = {
        {"inside", 2, 1, 9},  {"left and top", -3, -4, 5}, {"right", 8, 0, 9}, {"bottom", 0, 6, 4},
        {"all outside right", 12, 0, 0}, {"all outside above", 0, -9, 0}, {"right and bottom corner", 10, 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> image(kW * kH, 0x00ABCDEFu);
        // Row stride a few bytes longer than the row.
        std::vector<std::uint8_t> bytes((kW * 4 + 8) * kH, 0);
        for (int y = 0; y < kH; ++y)
            std::memcpy(bytes.data() + y * (kW * 4 + 8), image.data() + y * kW, kW * 4);
        EXPECT_EQ(BlitOverlayText(t, bytes.data(), kW, kH, kW * 4 + 8, c.x, c.y), c.rows);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::uint32_t got;
                std::memcpy(&got, bytes.data() + y * (kW * 4 + 8) + x * 4, 4);
                const int tx = x - c.x, ty = y - c.y;
                const bool inside = tx >= 0 && ty >= 0 && tx < t.Width() && ty < t.Height();
                const std::uint32_t want = inside && t.Pixel(tx, ty) != 0 ? t.Pixel(tx, ty) : 0x00ABCDEFu;
                ASSERT_EQ(got, want) << x << "," << y;
            }
        // The padding after each row is never written.
        for (int y = 0; y < kH; ++y)
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(bytes[static_cast<std::size_t>(y * (kW * 4 + 8) + kW * 4 + k)], 0);
    }
}

namespace {

// The contour tile as the display keeps it: whole when it holds another image, else the rows named.
class ContourTile : public IDisplayTiles {
public:
    ContourTile(int w, int h) : w_(w), h_(h), pixels(cv::Mat::zeros(h, w, CV_8UC4)) {}
    bool IsReady() const override { return true; }
    void LockLayer(DisplayLayer) override {}
    void UnlockLayer(DisplayLayer) override {}
    void CopyContourTile(int view, const std::uint8_t* image) override
    {
        CopyDrawnRows(DisplayLayer::Contour, view, image, 0, h_);
    }
    void CopyTrackTile(int, const std::uint8_t*) override {}
    void CopyDrawnRows(DisplayLayer layer, int, const std::uint8_t* image, int firstRow, int endRow) override
    {
        if (layer != DisplayLayer::Contour)
            return;
        if (held_ != image) {
            held_ = image;
            firstRow = 0;
            endRow = h_;
        }
        firstRow = std::max(firstRow, 0);
        endRow = std::min(endRow, h_);
        if (endRow > firstRow)
            cv::Mat(h_, w_, CV_8UC4, const_cast<std::uint8_t*>(image)).rowRange(firstRow, endRow).copyTo(
                pixels.rowRange(firstRow, endRow));
    }
    int w_, h_;
    const std::uint8_t* held_ = nullptr;
    cv::Mat pixels;
};

bool Same(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return false;
    const cv::Mat diff = a != b;
    return cv::countNonZero(diff.reshape(1)) == 0;
}

} // namespace

// Texts laid over the overlay reach the tile with every presentation, while the overlay image
// keeps only what the trackers drew (here a line under the text); a text that moves or goes
// leaves nothing behind in the tile.
TEST(OverlayStamps, texts_reach_the_tile_but_never_stay_in_the_overlay_and_leave_nothing_behind)
{
    constexpr int kW = 80, kH = 60;
    QVX_TrackDrawing drawing;
    drawing.EnsureOverlay(kW, kH);
    ContourTile tile(kW, kH);
    drawing.display = &tile;
    drawing.DrawOverlayLine({0, 5}, {kW - 1, 5}, cv::Scalar(0, 255, 0, 0), 1);
    const cv::Mat drawn = drawing.overlay.clone();

    auto stampAt = [](const std::string& text, int x, int y) {
        QVX_OverlayStamp s;
        s.text.Render(text, 255, 0, 0, 1);
        s.x = x;
        s.y = y;
        return s;
    };
    // What the tile should show: the overlay with the stamps copied over it.
    auto expected = [&](const std::vector<QVX_OverlayStamp>& stamps) {
        cv::Mat want = drawing.overlay.clone();
        for (const QVX_OverlayStamp& s : stamps)
            BlitOverlayText(s.text, want.data, kW, kH, static_cast<int>(want.step[0]), s.x, s.y);
        return want;
    };

    const std::vector<std::vector<QVX_OverlayStamp>> frames = {
        {stampAt("12:34", 2, 1)},                             // over the line
        {stampAt("12:35", 2, 1), stampAt("AB", 70, 50)},      // a second one, cut at the edges
        {stampAt("99", 30, 40), stampAt("9", 32, 42)},        // moved, overlapping
        {},                                                   // gone
    };
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        drawing.SetOverlayStamps(frames[k]);
        EXPECT_FALSE(drawing.StampsPresented());
        drawing.PresentOverlayImage();
        EXPECT_TRUE(drawing.StampsPresented());
        EXPECT_TRUE(Same(drawing.overlay, drawn)) << "the overlay keeps only its own drawing";
        EXPECT_TRUE(Same(tile.pixels, expected(frames[k])));
    }
    EXPECT_FALSE(drawing.HasStampWork()) << "nothing shown, nothing left to do";
}
