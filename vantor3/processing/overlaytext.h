// The font of the texts a source's recorder lays over its video (time code, frame number, file
// name, the Nth-frame mark and the delayed start's countdown): a fixed table of 5 x 7 glyphs,
// drawn at a whole-number scale into small four-byte images (blue, green, red, 0: the overlay's
// pixel form), and the copy of such an image into a larger one, clipped to its edges.
//
// The glyphs are plain bit rows so that the frame threads can draw text without a font engine
// or a painter: rendering and copying touch only the memory they are given.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One glyph: seven rows from the top, bit 4 the leftmost of five columns.
using QVX_OverlayGlyph = std::array<std::uint8_t, 7>;

// The glyph of a character. Characters without a glyph of their own (other punctuation,
// bytes above 127) get the glyph of '?'. kOverlayBlockChar is a filled 5 x 7 block.
constexpr char kOverlayBlockChar = '\x7f';
const QVX_OverlayGlyph& OverlayGlyph(char c);

// A line of text in the overlay font. Every glyph takes a cell of 6 x 7 font pixels (one
// column of spacing after each), each font pixel scale x scale image pixels; lit pixels have
// the text colour and the pixels around them (one image pixel wide, the eight neighbours) a
// near-black edge (1, 1, 1), so that the text reads over light and dark video alike. The
// image is the cells plus that one-pixel border; unlit pixels are 0 (nothing drawn).
class QVX_OverlayTextImage {
public:
    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;
    static constexpr int kCellWidth = 6;
    static constexpr std::uint32_t kEdgePixel = 0x00010101u;

    // Draws `text` (empty: an empty image) in red, green, blue at the scale (at least 1).
    void Render(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue, int scale);
    void Clear();

    bool Empty() const { return pixels_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Text() const { return text_; }
    // Rows top-down, Width() pixels each, as blue | green << 8 | red << 16.
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    std::uint32_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

    // The size an image of `length` characters at `scale` gets.
    static int WidthFor(int length, int scale);
    static int HeightFor(int scale);

private:
    std::string text_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// A text laid over the presented overlay at (x, y), its top-left corner in overlay pixels.
struct QVX_OverlayStamp {
    QVX_OverlayTextImage text;
    int x = 0;
    int y = 0;
};

// Copies the drawn (non-zero) pixels of `text` into a four-byte image of width x height pixels
// (`stride` bytes a row) with its top-left corner at (x, y); the part outside the image is
// left out. Returns the number of image rows it could touch, 0 when nothing lies inside.
int BlitOverlayText(const QVX_OverlayTextImage& text, std::uint8_t* image, int width, int height, int stride, int x,
                    int y);
