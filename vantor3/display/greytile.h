// Grey video tiles of 16-bit fiber frames, made straight from the samples at the tile's size.
//
// A 16-bit frame (little-endian samples) is shown by the high byte of each sample as an opaque
// grey pixel of the layer format (B = G = R = the high byte, A = 255). The tile is written
// directly from the samples, never through a full-size grey image of the frame:
// - CutSamplesToTile: the frame cut at the tile's edges; tile pixels past the frame's right or
//   bottom edge are zero (as a tile padded from a smaller image);
// - ResizeSamplesToTile: the frame resized linearly to the tile, with the same fixed-point steps
//   as ippiResizeLinear_8u_C1R/C4R (horizontal then vertical, rounded half up). The resize of a
//   grey image keeps its channels equal and its alpha at 255, so the result equals, pixel for
//   pixel, the four-channel resize of the full-size grey image, for a fraction of its memory
//   traffic: only the source rows the tile needs are read, and only the tile is written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ipp/ippi.h"

namespace greytile {

// `samples`: width × height samples, `stride` bytes a row; `tile`: tileWidth × tileHeight
// four-byte pixels, `pitch` bytes a row.
void CutSamplesToTile(const std::uint8_t* samples, int stride, int width, int height, std::uint8_t* tile, int pitch,
                      int tileWidth, int tileHeight);

// Work buffer of ResizeSamplesToTile, in 16-bit words: a row of the source's width and one
// word more, and two words a tile column.
std::size_t ResizeWorkWords(const IppiResizeSpec& spec);

// The whole source of `spec` (spec.srcSize samples, `stride` bytes a row) into the whole tile
// (spec.dstSize pixels, `pitch` bytes a row). `work`: ResizeWorkWords(spec) words. False (and
// nothing written) for a spec that is not prepared or steps too small for its sizes.
bool ResizeSamplesToTile(const std::uint8_t* samples, int stride, const IppiResizeSpec& spec, std::uint8_t* tile,
                         int pitch, std::uint16_t* work);

} // namespace greytile
