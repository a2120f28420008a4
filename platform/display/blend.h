// The layer blend on the processor: the same per-pixel formula as the blend shader
// (resources/shaders/layers.frag). The tests check the shader against it, and the device uses
// it in place of the shader when no OpenGL context can be had.
//
// Layers lie in the order video (bottom), arena, track, contour (top). A layer is present at a
// pixel when its red, green or blue is non-zero (alpha is not looked at); each present layer X
// is laid over what lies below as below·Cx + X·(1 − Cx), on all four channels. A coefficient
// is therefore the weight of what lies below its layer: 1 hides the layer, 0 lets it hide
// everything below. Coefficients are not clamped; the 8-bit result is.
#pragma once

#include <cstdint>

namespace display {

struct BlendCoefficients {
    float contour = 0.0f;
    float track = 0.0f;
    float arena = 0.5f;
};

// One pixel: four bytes (B, G, R, A) per layer in, four bytes out.
void BlendPixel(const std::uint8_t* video, const std::uint8_t* track, const std::uint8_t* arena,
                const std::uint8_t* contour, const BlendCoefficients& k, std::uint8_t* out);

// Blends width × height pixels of four layer images (each with its own pitch in bytes) into
// `out`. Threads: any; the buffers must not change during the call.
void ComposeLayers(const std::uint8_t* video, int videoPitch, const std::uint8_t* track, int trackPitch,
                   const std::uint8_t* arena, int arenaPitch, const std::uint8_t* contour,
                   int contourPitch, int width, int height, const BlendCoefficients& k,
                   std::uint8_t* out, int outPitch);

// Stretches the source rectangle (sx, sy, sw, sh) of a 32-bit image onto the whole destination
// (dw × dh) with linear filtering, sampling at pixel centres and clamping at the rectangle's
// edges, as a linear stretch copy does on the graphics card.
void StretchLinear(const std::uint8_t* src, int srcPitch, int sx, int sy, int sw, int sh,
                   std::uint8_t* dst, int dstPitch, int dw, int dh);

} // namespace display
