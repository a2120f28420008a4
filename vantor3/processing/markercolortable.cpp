// The colour table of a colour marker: for every 24-bit colour v, 255 × (1 - |unit(v) - t| / D),
// where t is the marker's unit target colour and D the largest distance from t to a primary
// direction. The entry depends on the direction of v only, so a marker is found under bright
// and dim light alike; black takes the value of the gray direction.
#include <algorithm>
#include <cmath>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vantor3/processing/markertracker.h"

namespace {

// One row of 256 blue values for fixed red and green. The difference form |v / |v| - t| keeps
// small distances exact, so that every colour of the target's direction gets 255; 1e-3 keeps
// rounding of an exact result just below an integer from truncating it away.
inline std::uint8_t Entry(float red, float green, float blue, const float t[3], float g)
{
    const float inv = 1.0f / std::sqrt(red * red + green * green + blue * blue);
    const float dr = red * inv - t[0], dg = green * inv - t[1], db = blue * inv - t[2];
    const float e = 255.0f - g * std::sqrt(dr * dr + dg * dg + db * db) + 1e-3f;
    return static_cast<std::uint8_t>(std::clamp(e, 0.0f, 255.0f));
}

void FillRow(float red, float green, const float t[3], float g, std::uint8_t* row)
{
#if defined(__SSE2__)
    // Four entries at a time, with exact square roots and division.
    const __m128 r = _mm_set1_ps(red), gr = _mm_set1_ps(green), r2g2 = _mm_set1_ps(red * red + green * green);
    const __m128 tr = _mm_set1_ps(t[0]), tg = _mm_set1_ps(t[1]), tb = _mm_set1_ps(t[2]);
    const __m128 scale = _mm_set1_ps(g), top = _mm_set1_ps(255.0f + 1e-3f), zero = _mm_setzero_ps(),
                 one = _mm_set1_ps(1.0f), max = _mm_set1_ps(255.0f), four = _mm_set1_ps(4.0f);
    __m128 blue = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    for (int b = 0; b < 256; b += 4, blue = _mm_add_ps(blue, four)) {
        const __m128 inv = _mm_div_ps(one, _mm_sqrt_ps(_mm_add_ps(r2g2, _mm_mul_ps(blue, blue))));
        const __m128 dr = _mm_sub_ps(_mm_mul_ps(r, inv), tr);
        const __m128 dg = _mm_sub_ps(_mm_mul_ps(gr, inv), tg);
        const __m128 db = _mm_sub_ps(_mm_mul_ps(blue, inv), tb);
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
        __m128 e = _mm_sub_ps(top, _mm_mul_ps(scale, _mm_sqrt_ps(d2)));
        e = _mm_min_ps(_mm_max_ps(e, zero), max);
        alignas(16) std::int32_t v[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(v), _mm_cvttps_epi32(e));
        for (int k = 0; k < 4; ++k)
            row[b + k] = static_cast<std::uint8_t>(v[k]);
    }
#else
    for (int b = 0; b < 256; ++b)
        row[b] = Entry(red, green, static_cast<float>(b), t, g);
#endif
}

} // namespace

void QVX_TrackingFunctionMarkers::BuildColorTable(const float t[3], std::uint8_t* table)
{
    const float primaries[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double d = 0.0;
    for (const auto& e : primaries) {
        const double dr = t[0] - e[0], dg = t[1] - e[1], db = t[2] - e[2];
        d = std::max(d, std::sqrt(dr * dr + dg * dg + db * db));
    }
    const float g = static_cast<float>(255.0 / d);
    for (int red = 0; red < 256; ++red)
        for (int green = 0; green < 256; ++green)
            FillRow(static_cast<float>(red), static_cast<float>(green), t, g,
                    table + (static_cast<std::size_t>(red) << 16) + (static_cast<std::size_t>(green) << 8));
    // Black has no direction: it takes the gray direction's value.
    table[0] = Entry(1.0f, 1.0f, 1.0f, t, g);
}

void QVX_TrackingFunctionMarkers::UpdateColorVector(QVX_OneRat& rat, int i)
{
    if (i < 0 || i >= kMarkerCount)
        return;
    QVX_Marker& m = rat.markers[static_cast<std::size_t>(i)];
    if (!m.active)
        return;
    const float r = m.targetColor[0], g = m.targetColor[1], b = m.targetColor[2];
    m.targetLength = std::sqrt(r * r + g * g + b * b);
    m.targetUnit = {r / m.targetLength, g / m.targetLength, b / m.targetLength};
    if (!m.colorTable)
        m.colorTable = std::make_unique<std::uint8_t[]>(QVX_Marker::kColorTableBytes);
    if (m.targetLength > 0.0f) {
        BuildColorTable(m.targetUnit.data(), m.colorTable.get());
    } else {
        // A black target has no direction: no colour is similar to it.
        std::fill_n(m.colorTable.get(), QVX_Marker::kColorTableBytes, std::uint8_t{0});
    }
}
