/*
 * Rasterises zone outlines and recorded tracks in software into a pixel buffer held in memory.
 * Both kinds of drawing end in DrawLine, which lays thin lines side by side, and the clipping
 * inside DrawThinLine decides for each pixel whether it is written. The image must be allocated
 * first, because without pixels the drawing calls return without doing anything. DrawTrackFile
 * opens the file itself but relies on a decoded header in its span, which ReadTrackFileHeader can
 * supply.
 */
#include "vantor3/panes/trackviews/trackimage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>

#include "platform/win/files.h"
#include "vantor3/model/zone.h"

namespace {

constexpr int kOutlineWidth = 3;
// Taken off both sides of a cell, so scales are computed from cw - 6 and ch - 6 and scaled
// positions are shifted by 3. ForCell, DrawZone, DrawZoneOutlines and DrawTrackFile must all use
// the same value.
constexpr int kMargin = 3;

int Trunc(double v) { return static_cast<int>(v); }  // toward zero

// A recorded coordinate as the views keep it: truncated, then a signed 16-bit value.
int Coordinate16(float v) { return static_cast<std::int16_t>(static_cast<int>(v)); }

// Lets each early return in the readers below close the file without its own cleanup.
struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Binary mode matters: record offsets are byte positions, and text mode could translate bytes. A
// failed open gives an empty File, which callers test.
File OpenTrackFile(const std::string& path) { return File(std::fopen(win::ToNativePath(path.c_str()).c_str(), "rb")); }

} // namespace

QVX_TrackTransform QVX_TrackTransform::ForCell(const QVX_TrackCell& cell, int frameWidth, int frameHeight)
{
    QVX_TrackTransform t;
    t.scaled = true;
    // A cell 326 wide and a frame 640 wide give (326 - 6) / 640 = 0.5. A frame size that is not
    // positive gives scale 0 instead of a division by zero, and every position then falls on the
    // margin.
    t.sx = frameWidth > 0 ? static_cast<float>(cell.cw - 2 * kMargin) / static_cast<float>(frameWidth) : 0.0f;
    t.sy = frameHeight > 0 ? static_cast<float>(cell.ch - 2 * kMargin) / static_cast<float>(frameHeight) : 0.0f;
    t.x0 = cell.x0;
    t.y0 = cell.y0;
    return t;
}

bool QVX_TrackImage::Allocate(int width, int height)
{
    // Freed before the size check, so a refused size leaves an empty image and not the previous
    // picture.
    Free();
    if (width <= 0 || height <= 0)
        return false;
    m_width = width;
    m_height = height;
    // The factors are widened before multiplying so that a large image does not overflow int. Rows
    // need no padding, since four bytes per pixel already keep them 32-bit aligned.
    m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return true;
}

void QVX_TrackImage::Free()
{
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    m_width = m_height = 0;
}

QVX_TrackBitmapHeader QVX_TrackImage::Header() const
{
    QVX_TrackBitmapHeader h;
    h.width = m_width;
    h.height = m_height;
    const std::size_t pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    // Derived from the buffer: 100 x 50 pixels hold 20000 bytes, 20000 / 5000 * 8 = 32. An empty
    // image reports 0 and avoids dividing by zero.
    h.bitCount = static_cast<std::uint16_t>(pixels ? m_pixels.size() / pixels * 8 : 0);
    return h;
}

void QVX_TrackImage::FillBytes(std::uint8_t value) { std::fill(m_pixels.begin(), m_pixels.end(), value); }

void QVX_TrackImage::PutPixel(int x, int y, std::uint32_t colour)
{
    // In an image 10 wide, (2, 1) starts at byte (1 * 10 + 2) * 4 = 48. Callers must have checked
    // the bounds.
    std::uint8_t* p = m_pixels.data() + (static_cast<std::size_t>(y) * m_width + x) * 4;
    p[0] = static_cast<std::uint8_t>(colour);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour >> 16);
}

std::uint32_t QVX_TrackImage::PixelAt(int x, int y) const
{
    const std::uint8_t* p = m_pixels.data() + (static_cast<std::size_t>(y) * m_width + x) * 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

void QVX_TrackImage::DrawThinLine(int x1, int y1, int x2, int y2, std::uint32_t colour, const QVX_TrackCell* cell)
{
    if (!Exists())
        return;
    // Clipping is done per pixel and not by moving the end points, so a partly hidden line keeps
    // its exact slope. The loop still steps through the hidden part.
    auto put = [&](int x, int y) {
        if (x <= 0 || x >= m_width || y <= 0 || y >= m_height)
            return;
        if (cell && !(cell->x0 < x && x < cell->x0 + cell->cw && cell->y0 < y && y < cell->y0 + cell->ch))
            return;
        PutPixel(x, y, colour);
    };
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int stepX = x2 >= x1 ? 1 : -1, stepY = y2 >= y1 ? 1 : -1;
    const bool alongX = dx >= dy;
    const int major = alongX ? dx : dy, minor = alongX ? dy : dx;
    // Integer Bresenham: the sign of the error decides when to step along the minor axis. From (1,
    // 1) to (5, 3), major is 4, minor 2 and the error starts at 0, giving (1,1), (2,1), (3,2),
    // (4,2), (5,3). Both ends are included, so equal end points give one pixel.
    int error = 2 * minor - major;
    int x = x1, y = y1;
    for (int i = 0; i <= major; ++i) {
        put(x, y);
        if (error > 0) {
            if (alongX)
                y += stepY;
            else
                x += stepX;
            error += 2 * (minor - major);
        } else {
            error += 2 * minor;
        }
        if (alongX)
            x += stepX;
        else
            y += stepY;
    }
}

void QVX_TrackImage::DrawLine(int x1, int y1, int x2, int y2, int n, std::uint32_t colour, const QVX_TrackCell* cell)
{
    // An exact diagonal counts as vertical here, so its copies are shifted in x.
    const bool horizontal = std::abs(y1 - y2) < std::abs(x2 - x1);
    for (int i = 0; i < n; ++i) {
        if (horizontal) {
            const int s = x2 < x1 ? -i : i;
            DrawThinLine(x1, y1 + s, x2, y2 + s, colour, cell);
        } else {
            // The side depends on the drawing direction, so swapping the end points moves a thick
            // line's extra pixels to the other side. The outline walks in DrawZone depend on this.
            const int s = y2 < y1 ? i : -i;
            DrawThinLine(x1 + s, y1, x2 + s, y2, colour, cell);
        }
    }
}

void QVX_TrackImage::DrawCellBorder(const QVX_TrackCell& c, std::uint32_t colour)
{
    // A cell at x0 = 0 with cw = 100 gets its vertical edges at columns 1 and 99, which still pass
    // the strict bounds of an image 100 wide.
    const int l = c.x0 + 1, r = c.x0 + c.cw - 1, b = c.y0 + 1, t = c.y0 + c.ch - 1;
    // The border lies on the cell's own edge lines: only the image bounds clip it.
    DrawLine(l, b, r, b, 1, colour);
    DrawLine(r, b, r, t, 1, colour);
    DrawLine(r, t, l, t, 1, colour);
    DrawLine(l, t, l, b, 1, colour);
}

void QVX_TrackImage::DrawZone(const QVX_BasicZOI& zone, float sx, float sy, const QVX_TrackCell& cell,
                              const QVX_TrackCell* clip)
{
    const std::uint32_t colour = (static_cast<std::uint32_t>(zone.outlineColor.r) << 16) |
                                 (static_cast<std::uint32_t>(zone.outlineColor.g) << 8) | zone.outlineColor.b;
    // The fraction is dropped before scaling as well as after: x = 101.9 with sx = 0.5 and x0 = 0
    // becomes 101 * 0.5 + 3 = 53.5, so column 53.
    auto X = [&](double x) { return Trunc(static_cast<float>(Trunc(x)) * sx + kMargin + cell.x0); };
    auto Y = [&](double y) {
        return Trunc(static_cast<float>(Trunc(static_cast<double>(cell.ch - 2 * kMargin) - y)) * sy + kMargin + cell.y0);
    };
    // A flagged contour is walked first to last, the others last to first; each walk closes.
    auto walk = [&](const QVX_Contour& c, bool forward) {
        const int n = static_cast<int>(c.size());
        if (n < 2)
            return;
        for (int k = 0; k < n; ++k) {
            const int a = forward ? k : n - 1 - k;
            // With n = 4 the backward walk draws 3-2, 2-1, 1-0 and 0-3. Direction matters because
            // DrawLine thickens to one side: a contour running counterclockwise in the image
            // thickens inwards, a clockwise one outwards.
            const int b = forward ? (k + 1) % n : (n - 2 - k + n) % n;
            DrawLine(X(c[static_cast<std::size_t>(a)].x), Y(c[static_cast<std::size_t>(a)].y),
                     X(c[static_cast<std::size_t>(b)].x), Y(c[static_cast<std::size_t>(b)].y), kOutlineWidth, colour,
                     clip);
        }
    };
    if (zone.grouped) {
        for (int i = 0; i < zone.polygon.ContourCount(); ++i) {
            // A holes list shorter than the contour list counts as unflagged for the remaining
            // contours.
            const bool flag = static_cast<std::size_t>(i) < zone.polygon.holes.size() &&
                              zone.polygon.holes[static_cast<std::size_t>(i)] != 0;
            walk(zone.polygon.contours[static_cast<std::size_t>(i)], flag);
        }
        return;
    }
    for (int i = 0; i < zone.GetShapeCount(); ++i)
        if (const QVX_Shape* s = zone.GetShape(i))
            walk(s->GetContour(), false);
}

void QVX_TrackImage::DrawZoneOutlines(const QVX_Arena* arena, int frameWidth, int frameHeight,
                                      const QVX_TrackCell& cell, const QVX_TrackCell* clip)
{
    if (!arena || frameWidth <= 0 || frameHeight <= 0 || !Exists())
        return;
    const float sx = static_cast<float>(cell.cw - 2 * kMargin) / static_cast<float>(frameWidth);
    const float sy = static_cast<float>(cell.ch - 2 * kMargin) / static_cast<float>(frameHeight);
    // The arena goes first, so zone outlines overwrite it where they meet.
    DrawZone(*arena, sx, sy, cell, clip);
    for (int i = 0; i < arena->GetZoneCount(); ++i)
        if (const QVX_BasicZOI* z = arena->GetZone(i); z && z->kind == QVX_ZoneStatic)
            DrawZone(*z, sx, sy, cell, clip);
}

bool ReadTrackFileHeader(const std::string& path, QVX_TrackHeader& header)
{
    File f = OpenTrackFile(path);
    if (!f)
        return false;
    std::uint8_t bytes[QVX_TrackHeader::kBytes];
    if (std::fread(bytes, 1, sizeof bytes, f.get()) != sizeof bytes)
        return false;
    if (!DecodeTrackHeader(bytes, header))
        return false;
    // On this path the header is already filled in even when the result is false, so callers must
    // go by the return value.
    return header.kind > 0 && header.points > 0;
}

int DrawTrackFile(QVX_TrackImage& image, const std::string& path, const QVX_TrackFileSpan& span,
                  const std::vector<std::uint32_t>& colours, const QVX_TrackTransform& t, const QVX_TrackCell* clip)
{
    const QVX_TrackHeader& h = span.header;
    // This check also keeps the unsigned last - first below from wrapping around.
    if (span.last <= span.first || h.points <= 0 || !image.Exists())
        return 0;
    File f = OpenTrackFile(path);
    if (!f)
        return 0;
    const std::size_t size = h.RecordBytes();
    if (size == 0)
        return 0;
    // The span comes from the header's counts: only the records the file really holds are read,
    // so a damaged header never asks for more memory than the file's size.
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(f.get());
    const std::int64_t at = h.RecordOffset(span.first);
    // A negative offset becomes the largest unsigned value, so the end-of-file test below rejects
    // it.
    const std::uint64_t offset = at < 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(at);
    if (end < 0 || offset >= static_cast<std::uint64_t>(end))
        return 0;
    // Only whole records count: with 1050 bytes, offset 100 and 40-byte records, 950 / 40 gives 23
    // and the last 30 bytes are ignored.
    const std::uint64_t present = (static_cast<std::uint64_t>(end) - offset) / size;
    const std::uint32_t wanted =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(span.last - span.first, present));
    if (wanted == 0 || std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) != 0)
        return 0;
    std::vector<std::uint8_t> block(size * wanted);
    const std::size_t got = std::fread(block.data(), size, wanted, f.get());
    // A line needs two records, so a single one is reported as read but draws nothing.
    if (got < 2)
        return static_cast<int>(got);
    auto X = [&](float v) { return t.scaled ? Trunc(Coordinate16(v) * t.sx + kMargin + t.x0) : Coordinate16(v); };
    auto Y = [&](float v) { return t.scaled ? Trunc(Coordinate16(v) * t.sy + kMargin + t.y0) : Coordinate16(v); };
    QVX_TrackRecord a, b;
    DecodeTrackRecord(h, block.data(), a);
    for (std::size_t r = 1; r < got; ++r) {
        DecodeTrackRecord(h, block.data() + r * size, b);
        for (int k = 0; k < h.points && static_cast<std::size_t>(2 * k + 1) < a.xy.size(); ++k) {
            const float xa = a.xy[2 * k], ya = a.xy[2 * k + 1], xb = b.xy[2 * k], yb = b.xy[2 * k + 1];
            // A negative coordinate drops both segments that touch it, leaving a gap in the track
            // instead of a line across it.
            if (xa < 0 || ya < 0 || xb < 0 || yb < 0)
                continue;
            // Compared after truncation, so a move from 100.2 to 100.9 counts as none. An object
            // that never moves further leaves no mark.
            if (Coordinate16(xa) == Coordinate16(xb) && Coordinate16(ya) == Coordinate16(yb))
                continue;  // not moved: nothing to draw
            // Objects beyond the colour list are drawn white.
            const std::uint32_t colour = static_cast<std::size_t>(k) < colours.size() ? colours[k] : 0xFFFFFF;
            image.DrawLine(X(xa), Y(ya), X(xb), Y(yb), 1, colour, clip);
        }
        // The current record becomes the previous one without copying. b then holds the older
        // record, so the next decode has to overwrite it completely.
        std::swap(a, b);
    }
    return static_cast<int>(got);
}
