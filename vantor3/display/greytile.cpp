#include "vantor3/display/greytile.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace greytile {

namespace {

constexpr std::uint32_t Grey(std::uint32_t v) { return v * 0x010101u | 0xFF000000u; }

const std::uint8_t* SampleRow(const std::uint8_t* samples, int stride, int y)
{
    return samples + static_cast<std::ptrdiff_t>(y) * stride;
}

// The high bytes of n samples as opaque grey pixels.
void GreyRow(const std::uint8_t* row, int n, std::uint8_t* out)
{
    for (int x = 0; x < n; ++x) {
        const std::uint32_t px = Grey(row[2 * x + 1]);
        std::memcpy(out + 4 * x, &px, 4);
    }
}

// The vertical step first: for every source column, the high bytes of rows a and b weighted
// (256 - wb) and wb. The linear resize's horizontal step keeps every bit (no rounding before the
// vertical one), so summing the four weighted samples in this order gives the same total.
void VerticalSamples(const std::uint8_t* a, const std::uint8_t* b, int n, unsigned wb, std::uint16_t* out)
{
    const unsigned wa = 256u - wb;
    int x = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(static_cast<short>(wa));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(wb));
    // Eight samples at a time: the high byte of each is the sample shifted right by 8; every
    // product and the sum stay below 65536 (255 · 256).
    for (; x + 8 <= n; x += 8) {
        const __m128i sa = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x)), 8);
        const __m128i sb = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_add_epi16(_mm_mullo_epi16(sa, va), _mm_mullo_epi16(sb, vb)));
    }
#endif
    for (; x < n; ++x)
        out[x] = static_cast<std::uint16_t>(a[2 * x + 1] * wa + b[2 * x + 1] * wb);
}

} // namespace

void CutSamplesToTile(const std::uint8_t* samples, int stride, int width, int height, std::uint8_t* tile, int pitch,
                      int tileWidth, int tileHeight)
{
    if (!samples || !tile || tileWidth <= 0 || tileHeight <= 0)
        return;
    const int cols = width < tileWidth ? (width > 0 ? width : 0) : tileWidth;
    const int rows = height < tileHeight ? (height > 0 ? height : 0) : tileHeight;
    for (int y = 0; y < tileHeight; ++y) {
        std::uint8_t* out = tile + static_cast<std::ptrdiff_t>(y) * pitch;
        const int shown = y < rows ? cols : 0;
        if (shown > 0)
            GreyRow(SampleRow(samples, stride, y), shown, out);
        if (shown < tileWidth)
            std::memset(out + 4 * shown, 0, static_cast<std::size_t>(tileWidth - shown) * 4);
    }
}

std::size_t ResizeWorkWords(const IppiResizeSpec& spec)
{
    // One row of vertical sums over the source's width and one word more (the pair read at
    // the last column), then the horizontal weight pairs of every tile column.
    if (spec.srcSize.width < 1 || spec.dstSize.width < 1)
        return 0;
    // Then, for the shuffled pairs, eight words more after the sums (a group's load), and per
    // group of four columns a 16-byte shuffle and a base (ten words), from a 16-byte boundary.
    const std::size_t groups = static_cast<std::size_t>(spec.dstSize.width) / 4;
    return static_cast<std::size_t>(spec.srcSize.width) + 8 + 2 * static_cast<std::size_t>(spec.dstSize.width) + 8 +
           10 * groups;
}

namespace {

#if defined(__SSE2__)
// Every tile column reads the source columns x0 and x0 + 1 (the second weighing nothing where
// the resize table names x0 twice, at the right edge): the two sums are then one 32-bit load.
bool ColumnsArePairs(const IppiResizeSpec& spec)
{
    for (std::size_t d = 0; d < spec.x0.size(); ++d) {
        const int x0 = spec.x0[d], x1 = spec.x1[d];
        if (x0 < 0 || x0 >= spec.srcSize.width || !(x1 == x0 + 1 || (x1 == x0 && spec.xWeight[d] == 0)))
            return false;
    }
    return true;
}
#endif

// The horizontal step of one tile row from the vertical sums: (v[x0]·w0 + v[x1]·w1 + 2^15) >> 16,
// each as an opaque grey pixel.
void HorizontalGeneric(const std::uint16_t* v, const IppiResizeSpec& spec, int from, std::uint8_t* out)
{
    for (int d = from; d < spec.dstSize.width; ++d) {
        const std::uint32_t w1 = spec.xWeight[static_cast<std::size_t>(d)], w0 = 256u - w1;
        const std::uint32_t sum = std::uint32_t(v[spec.x0[static_cast<std::size_t>(d)]]) * w0 +
                                  std::uint32_t(v[spec.x1[static_cast<std::size_t>(d)]]) * w1;
        const std::uint32_t px = Grey((sum + (1u << 15)) >> 16);
        std::memcpy(out + 4 * d, &px, 4);
    }
}

#if defined(__SSE2__)
void Prefetch(const std::uint8_t* row, int bytes)
{
    for (int k = 0; k < bytes; k += 64)
        _mm_prefetch(reinterpret_cast<const char*>(row + k), _MM_HINT_T0);
}

// Four tile columns at a time (columns read as pairs, ColumnsArePairs): the pair of sums of
// each column, biased by -32768 into signed words, times its two weights in one multiply-add;
// the bias comes back as 32768 · 256 before the rounding. Every step is exact in 32 bits.
int HorizontalPairs(const std::uint16_t* v, const int* x0, const std::uint32_t* weightPairs, int n, std::uint8_t* out)
{
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i back = _mm_set1_epi32((32768 << 8) + (1 << 15));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int d = 0;
    for (; d + 4 <= n; d += 4) {
        std::uint32_t p[4];
        for (int k = 0; k < 4; ++k)
            std::memcpy(&p[k], v + x0[d + k], 4);
        const __m128i pairs = _mm_xor_si128(
            _mm_set_epi32(static_cast<int>(p[3]), static_cast<int>(p[2]), static_cast<int>(p[1]), static_cast<int>(p[0])),
            bias);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weightPairs + d));
        const __m128i g = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), back), 16);
        const __m128i px = _mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(g, 16), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * d), px);
    }
    return d;
}

// A tile half the source's width (columns 2d and 2d + 1, equal weights): the pairs of four
// columns are one load.
bool ColumnsHalve(const IppiResizeSpec& spec)
{
    for (std::size_t d = 0; d < spec.x0.size(); ++d)
        if (spec.x0[d] != 2 * static_cast<int>(d) || spec.x1[d] != 2 * static_cast<int>(d) + 1 || spec.xWeight[d] != 128)
            return false;
    return true;
}

int HorizontalHalving(const std::uint16_t* v, int n, std::uint8_t* out)
{
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i w = _mm_set1_epi16(128);
    const __m128i back = _mm_set1_epi32((32768 << 8) + (1 << 15));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int d = 0;
    for (; d + 4 <= n; d += 4) {
        const __m128i pairs = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 2 * d)), bias);
        const __m128i g = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), back), 16);
        const __m128i px = _mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(g, 16), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * d), px);
    }
    return d;
}

// Where the processor has SSSE3: four tile columns whose pairs lie within eight sums of the
// first column's (a tile at least about half the source's width) take their pairs from one
// load through a byte shuffle prepared per group of four.
struct ShuffleGroups {
    std::uint8_t* masks = nullptr;  // 16 bytes a group
    int* bases = nullptr;           // the first column's x0, a group
    int count = 0;
};

bool PrepareShuffles(const IppiResizeSpec& spec, ShuffleGroups& g)
{
    const int groups = spec.dstSize.width / 4;
    for (int k = 0; k < groups; ++k) {
        const int base = spec.x0[static_cast<std::size_t>(4 * k)];
        g.bases[k] = base;
        for (int j = 0; j < 4; ++j) {
            const int off = spec.x0[static_cast<std::size_t>(4 * k + j)] - base;
            if (off < 0 || off > 6)
                return false;
            for (int b = 0; b < 4; ++b)
                g.masks[16 * k + 4 * j + b] = static_cast<std::uint8_t>(2 * off + b);
        }
    }
    g.count = groups;
    return true;
}

__attribute__((target("ssse3"))) int HorizontalShuffled(const std::uint16_t* v, const ShuffleGroups& g,
                                                        const std::uint32_t* weightPairs, std::uint8_t* out)
{
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i back = _mm_set1_epi32((32768 << 8) + (1 << 15));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int k = 0; k < g.count; ++k) {
        const __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + g.bases[k]));
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.masks + 16 * k));
        const __m128i pairs = _mm_xor_si128(_mm_shuffle_epi8(run, mask), bias);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weightPairs + 4 * k));
        const __m128i s = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), back), 16);
        const __m128i px = _mm_or_si128(_mm_or_si128(s, _mm_slli_epi32(s, 8)), _mm_or_si128(_mm_slli_epi32(s, 16), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), px);
    }
    return 4 * g.count;
}
#endif

} // namespace

bool ResizeSamplesToTile(const std::uint8_t* samples, int stride, const IppiResizeSpec& spec, std::uint8_t* tile,
                         int pitch, std::uint16_t* work)
{
    const IppiSize ss = spec.srcSize, ds = spec.dstSize;
    if (!samples || !tile || !work || ss.width < 1 || ss.height < 1 || ds.width < 1 || ds.height < 1 ||
        spec.x0.size() != static_cast<std::size_t>(ds.width) || spec.x1.size() != static_cast<std::size_t>(ds.width) ||
        spec.xWeight.size() != static_cast<std::size_t>(ds.width) ||
        spec.y0.size() != static_cast<std::size_t>(ds.height) || spec.y1.size() != static_cast<std::size_t>(ds.height) ||
        spec.yWeight.size() != static_cast<std::size_t>(ds.height))
        return false;
    if (stride < ss.width * 2 || pitch < ds.width * 4)
        return false;
    std::uint16_t* v = work;
    std::memset(v + ss.width, 0, 8 * sizeof(std::uint16_t));
    // The weight pairs (w0 low, w1 high) of the tile columns, after the sums.
    std::uint32_t* weightPairs = nullptr;
#if defined(__SSE2__)
    const bool halving = ColumnsHalve(spec);
    if (!halving && ColumnsArePairs(spec)) {
        std::uint16_t* words = work + ss.width + 8;
        for (int d = 0; d < ds.width; ++d) {
            words[2 * d] = static_cast<std::uint16_t>(256 - spec.xWeight[static_cast<std::size_t>(d)]);
            words[2 * d + 1] = spec.xWeight[static_cast<std::size_t>(d)];
        }
        weightPairs = reinterpret_cast<std::uint32_t*>(words);
    }
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    ShuffleGroups groups;
    bool shuffled = false;
    if (weightPairs && ssse3) {
        std::uint16_t* after = work + ss.width + 8 + 2 * ds.width;
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(after) + 15) & ~std::uintptr_t(15));
        groups.masks = aligned;
        groups.bases = reinterpret_cast<int*>(aligned + 16 * (ds.width / 4));
        shuffled = PrepareShuffles(spec, groups);
    }
#endif
    int heldY0 = -1, heldY1 = -1;
    unsigned heldW = 0;
    for (int y = 0; y < ds.height; ++y) {
        const int sy0 = spec.y0[static_cast<std::size_t>(y)], sy1 = spec.y1[static_cast<std::size_t>(y)];
        const unsigned wy = spec.yWeight[static_cast<std::size_t>(y)];
        // Consecutive tile rows often weigh the same two source rows alike (an upscale).
        if (sy0 != heldY0 || sy1 != heldY1 || wy != heldW) {
            VerticalSamples(SampleRow(samples, stride, sy0), SampleRow(samples, stride, sy1), ss.width, wy, v);
            heldY0 = sy0;
            heldY1 = sy1;
            heldW = wy;
        }
#if defined(__SSE2__)
        // The source rows of the next tile row are asked for now, so that they arrive while this
        // row is finished: the rows are read in short runs the hardware would not foresee.
        if (y + 1 < ds.height)
            for (const int sy : {spec.y0[static_cast<std::size_t>(y) + 1], spec.y1[static_cast<std::size_t>(y) + 1]})
                if (sy != sy0 && sy != sy1)
                    Prefetch(SampleRow(samples, stride, sy), ss.width * 2);
#endif
        std::uint8_t* out = tile + static_cast<std::ptrdiff_t>(y) * pitch;
        int done = 0;
#if defined(__SSE2__)
        if (halving)
            done = HorizontalHalving(v, ds.width, out);
        else if (shuffled)
            done = HorizontalShuffled(v, groups, weightPairs, out);
        else if (weightPairs)
            done = HorizontalPairs(v, spec.x0.data(), weightPairs, ds.width, out);
#endif
        HorizontalGeneric(v, spec, done, out);
    }
    return true;
}

} // namespace greytile
