// Bilinear demosaicing of raw colour-filter images into blue-green-red pixels.
#include "platform/ipp/ipp_check.h"
#include "platform/ipp/ippi.h"

using ipp_detail::CheckImages;
using ipp_detail::Row;

namespace {

// Rebuilds full-colour pixels from a mosaic that holds one colour sample per pixel, writing blue,
// green, red in three or four bytes. Both public entries run the same template, which checks its
// arguments, looks up the 2 × 2 colour layout and then, pixel by pixel, keeps the measured sample
// and averages the two others from the 3 × 3 neighbourhood. The source is still read while the
// destination is written, so the two images must not overlap.
enum Colour { kBlue = 0, kGreen = 1, kRed = 2 };

// Colour of the pixel at (x & 1, y & 1), indexed [y & 1][x & 1].
struct Layout {
    Colour at[2][2];
};

// Row 0 and column 0 of the region are taken as the top left cell of the pattern, so moving the
// region by one pixel calls for another grid value.
Layout LayoutOf(IppiBayerGrid grid)
{
    switch (grid) {
    case ippiBayerBGGR: return {{{kBlue, kGreen}, {kGreen, kRed}}};
    case ippiBayerRGGB: return {{{kRed, kGreen}, {kGreen, kBlue}}};
    case ippiBayerGBRG: return {{{kGreen, kBlue}, {kRed, kGreen}}};
    case ippiBayerGRBG: return {{{kGreen, kRed}, {kBlue, kGreen}}};
    }
    // Demosaic never gets here, as ValidGrid has already refused other values; the empty layout
    // would read as kBlue throughout.
    return {};
}

// The range test relies on ippiBayerBGGR being the lowest grid value and ippiBayerGRBG the
// highest.
bool ValidGrid(IppiBayerGrid grid) { return grid >= ippiBayerBGGR && grid <= ippiBayerGRBG; }

// Mirror about the edge pixel: -1 → 1, n → n - 2 (n >= 2), so the colour of the stand-in pixel
// matches the colour the missing one would have.
inline int Mirror(int i, int n) { return i < 0 ? -i : (i >= n ? 2 * n - 2 - i : i); }

template <int Channels>
IppStatus Demosaic(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi, IppiBayerGrid grid)
{
    if (IppStatus st = CheckImages(roi, {pSrc, pDst}, {{srcStep, 1}, {dstStep, Channels}}))
        return st;
    if (!ValidGrid(grid))
        return ippStsBadArgErr;
    // Mirroring needs a second row and column: at width 1, xl would be 1 and point past the row.
    if (roi.width < 2 || roi.height < 2)
        return ippStsSizeErr;
    const Layout layout = LayoutOf(grid);
    const int w = roi.width;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* up = Row(pSrc, srcStep, Mirror(y - 1, roi.height));
        const Ipp8u* mid = Row(pSrc, srcStep, y);
        const Ipp8u* down = Row(pSrc, srcStep, Mirror(y + 1, roi.height));
        Ipp8u* d = Row(pDst, dstStep, y);
        const Colour* rowColours = layout.at[y & 1];
        for (int x = 0; x < w; ++x) {
            // The same mirroring as for the rows: at width 6, x = 5 takes column 4 on both sides.
            const int xl = x == 0 ? 1 : x - 1;
            const int xr = x == w - 1 ? w - 2 : x + 1;
            const Colour c = rowColours[x & 1];
            Ipp8u blue, green, red;
            if (c == kGreen) {
                // The left and right neighbours carry one colour, the upper and lower the other.
                const auto across = static_cast<Ipp8u>((mid[xl] + mid[xr] + 1) >> 1);
                const auto upDown = static_cast<Ipp8u>((up[x] + down[x] + 1) >> 1);
                const bool redAcross = rowColours[(x + 1) & 1] == kRed;
                green = mid[x];
                red = redAcross ? across : upDown;
                blue = redAcross ? upDown : across;
            } else {
                const auto cross = static_cast<Ipp8u>((mid[xl] + mid[xr] + up[x] + down[x] + 2) >> 2);
                // Adding 2 before the shift rounds halves up: 10, 11, 12 and 13 sum to 46, and 48
                // >> 2 gives 12.
                const auto diagonal = static_cast<Ipp8u>((up[xl] + up[xr] + down[xl] + down[xr] + 2) >> 2);
                green = cross;
                red = c == kRed ? mid[x] : diagonal;
                blue = c == kRed ? diagonal : mid[x];
            }
            // With four channels the fourth destination byte is not written and keeps its old
            // value.
            d[Channels * x] = blue;
            d[Channels * x + 1] = green;
            d[Channels * x + 2] = red;
        }
    }
    return ippStsNoErr;
}

} // namespace

IppStatus ippiCFAToBGR_8u_C1C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                IppiBayerGrid grid)
{
    return Demosaic<3>(pSrc, srcStep, pDst, dstStep, roi, grid);
}

IppStatus ippiCFAToBGR_8u_C1AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                 IppiBayerGrid grid)
{
    return Demosaic<4>(pSrc, srcStep, pDst, dstStep, roi, grid);
}
