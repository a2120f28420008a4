/*
 * Allocates image and one-dimensional buffers on 32-byte boundaries and turns status codes into
 * text. The typed image allocators differ only in the bytes per pixel they pass to one shared
 * routine, which pads the rows and reports the step. Memory comes from std::aligned_alloc, so both
 * release functions simply call std::free.
 */
#include "platform/ipp/ippcore.h"

#include <cstddef>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::size_t kAlign = 32;

// Next multiple of 32: a row of 11 three-byte pixels, 33 bytes, becomes 64.
std::size_t RoundUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

// One block of `height` rows of `rowBytes` each, every row starting on a 32-byte boundary.
void* AllocRows(int width, int height, int bytesPerPixel, int* pStep)
{
    // Cleared first, so that a failure below leaves a step of 0.
    if (pStep)
        *pStep = 0;
    if (width < 1 || height < 1 || !pStep)
        return nullptr;
    // The step is returned as an int, so a padded row beyond its range is refused.
    const std::size_t row = RoundUp(static_cast<std::size_t>(width) * bytesPerPixel);
    if (row > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return nullptr;
    // Dividing avoids overflow in the product itself; row is at least 32 here, never 0.
    if (static_cast<std::size_t>(height) > std::numeric_limits<std::size_t>::max() / row)
        return nullptr;
    void* p = std::aligned_alloc(kAlign, row * static_cast<std::size_t>(height));
    if (p)
        *pStep = static_cast<int>(row);
    return p;
}

} // namespace

Ipp8u* ippiMalloc_8u_C1(int w, int h, int* pStep) { return static_cast<Ipp8u*>(AllocRows(w, h, 1, pStep)); }
Ipp8u* ippiMalloc_8u_C3(int w, int h, int* pStep) { return static_cast<Ipp8u*>(AllocRows(w, h, 3, pStep)); }
Ipp8u* ippiMalloc_8u_C4(int w, int h, int* pStep) { return static_cast<Ipp8u*>(AllocRows(w, h, 4, pStep)); }
Ipp16u* ippiMalloc_16u_C1(int w, int h, int* pStep) { return static_cast<Ipp16u*>(AllocRows(w, h, 2, pStep)); }
Ipp32f* ippiMalloc_32f_C1(int w, int h, int* pStep) { return static_cast<Ipp32f*>(AllocRows(w, h, 4, pStep)); }

void ippiFree(void* ptr) { std::free(ptr); }

Ipp8u* ippsMalloc_8u(int length)
{
    if (length < 1)
        return nullptr;
    // The length is rounded up because std::aligned_alloc expects a multiple of the alignment.
    return static_cast<Ipp8u*>(std::aligned_alloc(kAlign, RoundUp(static_cast<std::size_t>(length))));
}

void ippsFree(void* ptr) { std::free(ptr); }

const char* ippGetStatusString(IppStatus status)
{
    switch (status) {
    case ippStsNoErr: return "No error";
    case ippStsBadArgErr: return "Bad argument";
    case ippStsNullPtrErr: return "Null pointer";
    case ippStsSizeErr: return "Bad size";
    case ippStsStepErr: return "Bad step";
    case ippStsMemAllocErr: return "Memory allocation failed";
    }
    // Reached for a value that matches no case; the results are string literals and must not be
    // freed.
    return "Unknown status";
}
