/*
 * Combines video with three overlay layers and scales images, all on four-byte pixels in rows a
 * given number of bytes apart. Composition walks each row in alternation: it copies the run of
 * pixels that no overlay touches, then blends the one pixel that ended the run. Scaling is a
 * separate bilinear pass that mixes rows first and columns second in integer arithmetic. The SSE2
 * paths compute the same values as the plain loops that finish each row. Nothing is kept between
 * calls, and the caller supplies all buffers.
 */
#include "platform/display/blend.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace display {

namespace {

// An overlay pixel counts as present when one of its first three bytes is not zero. Pure black
// therefore means "nothing here", and the fourth byte is not looked at.
bool Present(const std::uint8_t* p) { return (p[0] | p[1] | p[2]) != 0; }

std::uint8_t ToByte(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

} // namespace

// Each coefficient is the share of what lies beneath that shows through its layer; the layer adds
// the rest. The arena lies directly on the video, the track above it, the contour on top, and an
// absent layer drops out of the formula. Video 200 under arena 100 with k.arena 0.75 gives 150 +
// 25 = 175. With all three present and every coefficient 0.5, the weights are video 0.125, arena
// 0.125, track 0.25 and contour 0.5, which add up to 1.
void BlendPixel(const std::uint8_t* video, const std::uint8_t* track, const std::uint8_t* arena,
                const std::uint8_t* contour, const BlendCoefficients& k, std::uint8_t* out)
{
    const bool hasA = Present(arena);
    const bool hasT = Present(track);
    const bool hasC = Present(contour);
    const float ca = k.arena;
    const float ct = k.track;
    const float cc = k.contour;
    // The fourth byte is mixed with the same weights as the colours, although it has no say in
    // which layers are present.
    for (int ch = 0; ch < 4; ++ch) {
        const float s = video[ch] / 255.0f;
        const float t = track[ch] / 255.0f;
        const float a = arena[ch] / 255.0f;
        const float c = contour[ch] / 255.0f;
        float r;
        if (hasA && hasT && hasC)
            r = s * cc * ca * ct + a * (1 - ca) * cc * ct + t * cc * (1 - ct) + c * (1 - cc);
        else if (hasA && hasT)
            r = s * ca * ct + a * (1 - ca) * ct + t * (1 - ct);
        else if (hasA && hasC)
            r = s * cc * ca + a * (1 - ca) * cc + c * (1 - cc);
        else if (hasT && hasC)
            r = s * cc * ct + t * cc * (1 - ct) + c * (1 - cc);
        else if (hasA)
            r = s * ca + a * (1 - ca);
        else if (hasT)
            r = s * ct + t * (1 - ct);
        else if (hasC)
            r = s * cc + c * (1 - cc);
        else
            r = s;
        out[ch] = ToByte(r);
    }
}

void ComposeLayers(const std::uint8_t* video, int videoPitch, const std::uint8_t* track, int trackPitch,
                   const std::uint8_t* arena, int arenaPitch, const std::uint8_t* contour,
                   int contourPitch, int width, int height, const BlendCoefficients& k,
                   std::uint8_t* out, int outPitch)
{
    // Pixels without any overlay keep the video as it is: their runs are found eight pixels at a
    // time (the blue, green and red bytes of each) and copied in one go.
    static_assert(std::endian::native == std::endian::little, "the run test reads B, G, R as a word's low bytes");
    // Covers two pixels in one word and masks out the fourth byte of each, the same test as
    // Present.
    constexpr std::uint64_t kColour2 = 0x00FFFFFF00FFFFFFull;
    constexpr std::uint32_t kColour = 0x00FFFFFFu;
    // Copying through memcpy allows a row to start at an address that is not aligned for the wider
    // type.
    auto load64 = [](const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load32 = [](const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    for (int y = 0; y < height; ++y) {
        // The offset is computed in ptrdiff_t because y * pitch could overflow an int on large
        // images.
        const std::uint8_t* s = video + static_cast<std::ptrdiff_t>(y) * videoPitch;
        const std::uint8_t* t = track + static_cast<std::ptrdiff_t>(y) * trackPitch;
        const std::uint8_t* a = arena + static_cast<std::ptrdiff_t>(y) * arenaPitch;
        const std::uint8_t* c = contour + static_cast<std::ptrdiff_t>(y) * contourPitch;
        std::uint8_t* o = out + static_cast<std::ptrdiff_t>(y) * outPitch;
        int x = 0;
        while (x < width) {
            int end = x;
            // Each round ORs 32 bytes of every overlay. A block with colour leaves end at its
            // first pixel, and the two finer loops find the exact place. With width 11 and an
            // overlay only at pixel 9, end goes to 8 here, stays there in the pair loop and
            // reaches 9 in the single loop; pixels 0 to 8 are copied, 9 is blended and 10 is
            // copied in the next round.
            while (end + 8 <= width) {
                std::uint64_t any = 0;
                for (int q = 0; q < 32; q += 8)
                    any |= load64(t + end * 4 + q) | load64(a + end * 4 + q) | load64(c + end * 4 + q);
                if ((any & kColour2) != 0)
                    break;
                end += 8;
            }
            while (end + 2 <= width &&
                   ((load64(t + end * 4) | load64(a + end * 4) | load64(c + end * 4)) & kColour2) == 0)
                end += 2;
            while (end < width && ((load32(t + end * 4) | load32(a + end * 4) | load32(c + end * 4)) & kColour) == 0)
                ++end;
            // Equal to blending without overlays, fourth byte included. Because of memcpy the
            // output must not overlap the video.
            if (end > x)
                std::memcpy(o + x * 4, s + x * 4, static_cast<std::size_t>(end - x) * 4);
            if (end < width)
                BlendPixel(s + end * 4, t + end * 4, a + end * 4, c + end * 4, k, o + end * 4);
            // Steps over the blended pixel. When the run reached the right edge x becomes width +
            // 1, which ends the row as well.
            x = end + 1;
        }
    }
}

void StretchLinear(const std::uint8_t* src, int srcPitch, int sx, int sy, int sw, int sh,
                   std::uint8_t* dst, int dstPitch, int dw, int dh)
{
    // An empty source or destination leaves the destination untouched and keeps the division and
    // the clamp below within valid ranges.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // Weights in 256ths, as the graphics card filters 8-bit texels: each destination row first
    // mixes its two source rows into a row of sums, halved so that they fit a signed 16-bit
    // lane, then each destination pixel mixes two neighbours of that row. A pixel centre that
    // falls on a texel centre (a copy at the same size) gets that texel exactly.
    auto place = [](int i, int source, int dest, int* first, int* weight) {
        // Maps the centre of a destination pixel to the source and clamps it to the outer texel
        // centres. Scaling 2 texels to 4 pixels gives -0.25, 0.25, 0.75 and 1.25; after clamping,
        // the first texels are 0, 0, 0 and 1 with weights 0, 64, 192 and 0.
        float f = (i + 0.5f) * static_cast<float>(source) / static_cast<float>(dest) - 0.5f;
        f = std::clamp(f, 0.0f, static_cast<float>(source - 1));
        int whole = static_cast<int>(f);
        int w = static_cast<int>(std::lround((f - static_cast<float>(whole)) * 256.0f));
        // A fraction that rounds up to a full 256 becomes the next texel with weight 0. That texel
        // exists, since the clamp allows no fraction beyond the last one.
        if (w == 256) {
            ++whole;
            w = 0;
        }
        *first = whole;
        *weight = w;
    };
    struct Column {
        int offset;           // the left texel's first sum in the mixed row
        int step;             // from there to the right texel's (0 at the last column)
        std::uint32_t left;   // the texels' weights
        std::uint32_t right;
    };
    // The horizontal positions are the same for each row, so they are worked out once.
    std::vector<Column> columns(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x) {
        int x0 = 0, w = 0;
        place(x, sw, dw, &x0, &w);
        // The last texel has no right neighbour and is paired with itself, so nothing outside the
        // source rectangle is read.
        const int x1 = std::min(x0 + 1, sw - 1);
        columns[static_cast<std::size_t>(x)] =
            Column{x0 * 4, (x1 - x0) * 4, 256u - static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(w)};
    }
    // A pixel's result: (left · a + right · b) / 2^15 rounded, a and b the halved sums.
    constexpr int kShift = 15;
    // Half of 2^15, for rounding to nearest. Sums of 100 and 200, held as 12800 and 25600, with
    // weights 192 and 64 give 4096000, and dividing by 32768 gives 125.
    constexpr std::uint32_t kRound = 1u << (kShift - 1);
    std::vector<std::uint16_t> mixed(static_cast<std::size_t>(sw) * 4 + 4);
    for (int y = 0; y < dh; ++y) {
        int y0 = 0, wy = 0;
        place(y, sh, dh, &y0, &wy);
        const int y1 = std::min(y0 + 1, sh - 1);
        const std::uint8_t* __restrict t0 = src + static_cast<std::ptrdiff_t>(sy + y0) * srcPitch + sx * 4;
        const std::uint8_t* __restrict t1 = src + static_cast<std::ptrdiff_t>(sy + y1) * srcPitch + sx * 4;
        const unsigned top = 256u - static_cast<unsigned>(wy);
        const unsigned bottom = static_cast<unsigned>(wy);
        std::uint16_t* __restrict m = mixed.data();
        const int n = sw * 4;
        int i = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time; every sum is at most 65280 (255 · 256).
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i wt = _mm_set1_epi16(static_cast<short>(top));
            const __m128i wb = _mm_set1_epi16(static_cast<short>(bottom));
            for (; i + 16 <= n; i += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t0 + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t1 + i));
                const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wt),
                                                  _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
                const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wt),
                                                   _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
                // The shift must be the unsigned one, as sums above 32767 have the top bit set.
                // After it the largest value is 32640, which the signed multiply in mix needs.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(m + i), _mm_srli_epi16(low, 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(m + i + 8), _mm_srli_epi16(high, 1));
            }
        }
#endif
        // Finishes the bytes left after the blocks of sixteen, or does the whole row without SSE2.
        for (; i < n; ++i)
            m[i] = static_cast<std::uint16_t>((t0[i] * top + t1[i] * bottom) >> 1);
        std::uint8_t* o = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
        int x = 0;
#if defined(__SSE2__)
        // Two pixels at a time: each pixel's left and right sums interleaved, multiplied by
        // their weights and added pairwise, then packed to bytes.
        const __m128i round = _mm_set1_epi32(static_cast<int>(kRound));
        // Loads the four channel sums of the left and right texels and puts the left weight in the
        // low half of each lane, matching the interleaved order. The multiply-add then yields left
        // + right for each channel in 32 bits.
        auto mix = [&](const Column& c) {
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + c.offset));
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + c.offset + c.step));
            const __m128i weights = _mm_set1_epi32(static_cast<int>(c.left | (c.right << 16)));
            return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), round), kShift);
        };
        for (; x + 2 <= dw; x += 2) {
            const __m128i pair = _mm_packs_epi32(mix(columns[static_cast<std::size_t>(x)]),
                                                 mix(columns[static_cast<std::size_t>(x + 1)]));
            // The lower eight bytes hold the two finished pixels and only they are stored, so the
            // write stays inside the row.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x * 4), _mm_packus_epi16(pair, pair));
        }
#endif
        // Handles the last pixel of an odd width, or every pixel without SSE2, with the same
        // weights and rounding.
        for (; x < dw; ++x) {
            const Column& c = columns[static_cast<std::size_t>(x)];
            const std::uint16_t* a = m + c.offset;
            const std::uint16_t* b = a + c.step;
            for (int ch = 0; ch < 4; ++ch)
                o[x * 4 + ch] = static_cast<std::uint8_t>((a[ch] * c.left + b[ch] * c.right + kRound) >> kShift);
        }
    }
}

} // namespace display
