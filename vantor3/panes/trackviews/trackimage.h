// The picture of the track views: a 32-bit image stored bottom-up (the first row in memory is
// the bottom line), into which the views draw the outlines of a source's arena and static zones
// and the recorded tracks of a session's track file, and which they then stretch onto their
// window in one copy. Pixels are blue, green, red and a fourth byte that drawing never writes.
//
// The group view draws one cell per session group; a cell is the rectangle a drawing call may
// touch (origin counted from the bottom). Lines are clipped to the image with strict bounds, so
// the image's first row and column, and with a cell its border lines, are never drawn by a line.
//
// Pure code on plain buffers; UI thread in the views, any thread in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vantor3/model/trackformat.h"

class QVX_Arena;
class QVX_BasicZOI;

struct QVX_TrackCell {
    int x0 = 0;
    int y0 = 0;
    int cw = 0;
    int ch = 0;
};

// The header that describes the image to a stretching copy (the fields of a 40-byte device
// independent bitmap header; the height is positive: bottom-up rows).
struct QVX_TrackBitmapHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 32;
    std::uint32_t compression = 0;
};

// How recorded positions map into the image: in a scaled cell X = trunc(x * sx + 3 + x0),
// Y = trunc(y * sy + 3 + y0) after each coordinate was truncated to a signed 16-bit integer;
// unscaled, the truncated coordinates themselves.
struct QVX_TrackTransform {
    bool scaled = false;
    float sx = 1.0f;
    float sy = 1.0f;
    int x0 = 0;
    int y0 = 0;
    // The scale of a cell of cw x ch for frames of frameWidth x frameHeight, margin 3.
    static QVX_TrackTransform ForCell(const QVX_TrackCell& cell, int frameWidth, int frameHeight);
};

class QVX_TrackImage {
public:
    static constexpr std::uint32_t kBlack = 0x000000;
    static constexpr std::uint32_t kWhite = 0xFFFFFF;

    // A zero-filled image of width x height; nothing (and false) unless both are positive.
    bool Allocate(int width, int height);
    void Free();
    bool Exists() const { return !m_pixels.empty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint8_t* Data() { return m_pixels.data(); }
    const std::uint8_t* Data() const { return m_pixels.data(); }
    std::size_t Bytes() const { return m_pixels.size(); }
    QVX_TrackBitmapHeader Header() const;

    // Every byte of the image set to `value` (0xFF white, 0 black).
    void FillBytes(std::uint8_t value);
    // Colour 0x00RRGGBB at (x, y) counted from the bottom; the fourth byte is kept. No bounds check.
    void PutPixel(int x, int y, std::uint32_t colour);
    std::uint32_t PixelAt(int x, int y) const;  // 0x00RRGGBB

    // A line of width n: n one-pixel lines, each shifted by one more pixel across the line's
    // main direction (down for a right-to-left mostly horizontal line, up otherwise; right for a
    // downward mostly vertical line, left otherwise). A pixel is written only when it lies
    // strictly inside the image and, with a cell, strictly inside the cell.
    void DrawLine(int x1, int y1, int x2, int y2, int n, std::uint32_t colour, const QVX_TrackCell* cell = nullptr);
    // The one-pixel rectangle just inside the cell.
    void DrawCellBorder(const QVX_TrackCell& cell, std::uint32_t colour);
    // The outline of the arena and of each of its static zones (dynamic zones are not drawn),
    // width 3, margin 3, the frame's y axis mirrored so that it lands upright; grouped zones
    // from their combined polygon, the others shape by shape. `clip` limits the pixels (the
    // group view's cell); null: the image only.
    void DrawZoneOutlines(const QVX_Arena* arena, int frameWidth, int frameHeight, const QVX_TrackCell& cell,
                          const QVX_TrackCell* clip);

private:
    void DrawThinLine(int x1, int y1, int x2, int y2, std::uint32_t colour, const QVX_TrackCell* cell);
    void DrawZone(const QVX_BasicZOI& zone, float sx, float sy, const QVX_TrackCell& cell, const QVX_TrackCell* clip);

    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
};

// A track file as the views draw it.
struct QVX_TrackFileSpan {
    QVX_TrackHeader header;
    std::uint32_t first = 0;  // records of the analysis interval: first .. last - 1
    std::uint32_t last = 0;
};

// Opens the track file and reads its header. False (nothing to draw) when it cannot be opened,
// the header is damaged, or the kind or the object count is not positive.
bool ReadTrackFileHeader(const std::string& path, QVX_TrackHeader& header);
// Draws the tracks of records [first, last) of the file: for each object, a one-pixel line in
// its colour between consecutive positions, skipped when a coordinate of either is negative or
// when the two positions are equal. The records are read in one block; a short file draws the
// records it has. Returns the number of records read.
int DrawTrackFile(QVX_TrackImage& image, const std::string& path, const QVX_TrackFileSpan& drawing,
                  const std::vector<std::uint32_t>& colours, const QVX_TrackTransform& transform,
                  const QVX_TrackCell* clip);
