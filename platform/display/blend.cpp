#include "platform/display/blend.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace display {

namespace {

bool Present(const std::uint8_t* p) { return (p[0] | p[1] | p[2]) != 0; }

std::uint8_t ToByte(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

} // namespace

void BlendPixel(const std::uint8_t* video, const std::uint8_t* track, const std::uint8_t* arena,
                const std::uint8_t* contour, const BlendCoefficients& k, std::uint8_t* out)
{
    const bool hasA = Present(arena);
    const bool hasT = Present(track);
    const bool hasC = Present(contour);
    const float ca = k.arena;
    const float ct = k.track;
    const float cc = k.contour;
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
    constexpr std::uint64_t kColour2 = 0x00FFFFFF00FFFFFFull;
    constexpr std::uint32_t kColour = 0x00FFFFFFu;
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
        const std::uint8_t* s = video + static_cast<std::ptrdiff_t>(y) * videoPitch;
        const std::uint8_t* t = track + static_cast<std::ptrdiff_t>(y) * trackPitch;
        const std::uint8_t* a = arena + static_cast<std::ptrdiff_t>(y) * arenaPitch;
        const std::uint8_t* c = contour + static_cast<std::ptrdiff_t>(y) * contourPitch;
        std::uint8_t* o = out + static_cast<std::ptrdiff_t>(y) * outPitch;
        int x = 0;
        while (x < width) {
            int end = x;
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
            if (end > x)
                std::memcpy(o + x * 4, s + x * 4, static_cast<std::size_t>(end - x) * 4);
            if (end < width)
                BlendPixel(s + end * 4, t + end * 4, a + end * 4, c + end * 4, k, o + end * 4);
            x = end + 1;
        }
    }
}

void StretchLinear(const std::uint8_t* src, int srcPitch, int sx, int sy, int sw, int sh,
                   std::uint8_t* dst, int dstPitch, int dw, int dh)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    for (int y = 0; y < dh; ++y) {
        float fy = (y + 0.5f) * sh / dh - 0.5f;
        fy = std::clamp(fy, 0.0f, static_cast<float>(sh - 1));
        const int y0 = static_cast<int>(fy);
        const int y1 = std::min(y0 + 1, sh - 1);
        const float wy = fy - y0;
        const std::uint8_t* r0 = src + static_cast<std::ptrdiff_t>(sy + y0) * srcPitch;
        const std::uint8_t* r1 = src + static_cast<std::ptrdiff_t>(sy + y1) * srcPitch;
        std::uint8_t* o = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
        for (int x = 0; x < dw; ++x) {
            float fx = (x + 0.5f) * sw / dw - 0.5f;
            fx = std::clamp(fx, 0.0f, static_cast<float>(sw - 1));
            const int x0 = static_cast<int>(fx);
            const int x1 = std::min(x0 + 1, sw - 1);
            const float wx = fx - x0;
            const std::uint8_t* p00 = r0 + (sx + x0) * 4;
            const std::uint8_t* p01 = r0 + (sx + x1) * 4;
            const std::uint8_t* p10 = r1 + (sx + x0) * 4;
            const std::uint8_t* p11 = r1 + (sx + x1) * 4;
            for (int ch = 0; ch < 4; ++ch) {
                const float top = p00[ch] + (p01[ch] - p00[ch]) * wx;
                const float bottom = p10[ch] + (p11[ch] - p10[ch]) * wx;
                o[x * 4 + ch] = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * wy));
            }
        }
    }
}

} // namespace display
