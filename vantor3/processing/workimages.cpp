/*
 * Sizes, allocates and frees the memory behind one set of track images. Allocate and
 * AllocatePhotometry each call Free, then SetSizes, then create their own choice of planes and raw
 * buffers. Some matrices are only headers over a raw buffer, so their data is valid no longer than
 * the buffer, and Free drops both together. The photometry set has no binary planes and no buffer
 * A, which turns the clear, save and restore calls into no-ops there.
 */
#include "vantor3/processing/workimages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vantor3/processing/parallel.h"
#include "vantor3/processing/zeroedimage.h"

std::uint8_t* AllocateAlignedBuffer(std::size_t bytes)
{
    // std::aligned_alloc is given a size that is a multiple of the alignment: 33 bytes become 64,
    // and 0 bytes become 32, so even an empty request yields a real block.
    const std::size_t rounded = (std::max<std::size_t>(bytes, 1) + 31) / 32 * 32;
    void* p = std::aligned_alloc(32, rounded);
    if (!p)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(p);
}

void FreeAlignedBuffer(std::uint8_t*& buffer)
{
    std::free(buffer);
    buffer = nullptr;
}

QVX_TrackImages::~QVX_TrackImages() { Free(); }

void QVX_TrackImages::SetSizes(int w, int h, int c)
{
    width = w;
    height = h;
    channels = c;
    colorRowBytes = w * c;
    planeRowBytes = w;
    twoWidth = 2 * w;
    threeWidth = 3 * w;
    colorImageBytes = w * h * c;
    planeBytes = w * h;
    twoPlaneBytes = 2 * planeBytes;
    threePlaneBytes = 3 * planeBytes;
    halfWidth = w / 2;
    halfHeight = h / 2;
    halfWidth2 = w / 2;
    halfHeight2 = h / 2;
    // Halves the already truncated half size and truncates again: a width of 646 gives 323, then
    // 161.
    quarterWidth = static_cast<int>(halfWidth * 0.5);
    quarterHeight = static_cast<int>(halfHeight * 0.5);
}

void QVX_TrackImages::Allocate(int w, int h, int c)
{
    Free();  // a second allocation replaces the first instead of leaking it
    SetSizes(w, h, c);
    const int plane = CV_8UC1, color = CV_8UC(c);
    for (cv::Mat* m : {&gray, &smoothed, &binaryA, &contourInput, &work5, &meanMask, &work11, &binaryB,
                       &motionChange, &motionUnion, &morphology})
        m->create(h, w, plane);
    // The arena masks are read before the first rasterisation: empty (no arena) until then, and
    // resident only once an arena is drawn into them.
    arenaMask = ZeroedImage(h, w, plane);
    arenaMaskC = ZeroedImage(h, w, color);
    currentMask = &binaryA;
    const std::size_t colorBytes = static_cast<std::size_t>(w) * h * c;
    // Each buffer goes straight into its member, so when a later allocation throws, the earlier
    // ones are still released by the next Free or by the destructor.
    bufferA = AllocateAlignedBuffer(colorBytes);
    bufferB = AllocateAlignedBuffer(colorBytes);
    // A header without row padding: the rows lie back to back, which is why one memcpy of
    // colorImageBytes can save or restore the whole image.
    background = cv::Mat(h, w, color, bufferA);
    difference = cv::Mat(h, w, color, bufferB);
    colorBuffer = AllocateAlignedBuffer(static_cast<std::size_t>(w) * h * 3);
    color3 = cv::Mat(h, w, CV_8UC3, colorBuffer);
    spareBuffer = AllocateAlignedBuffer(colorBytes);
}

void QVX_TrackImages::AllocatePhotometry(int w, int h, int c)
{
    Free();
    SetSizes(w, h, c);
    gray.create(h, w, CV_8UC1);
    aligned8 = AllocateAlignedBuffer(static_cast<std::size_t>(w) * h);
    colorBuffer = AllocateAlignedBuffer(static_cast<std::size_t>(w) * h * 3);
    color3 = cv::Mat(h, w, CV_8UC3, colorBuffer);
}

void QVX_TrackImages::Free()
{
    for (cv::Mat* m : {&gray, &smoothed, &binaryA, &contourInput, &work5, &arenaMask, &arenaMaskC, &meanMask,
                       &background, &difference, &work11, &binaryB, &motionChange, &motionUnion, &morphology, &color3})
        m->release();
    currentMask = nullptr;
    // The headers over these buffers were released above. Each pointer becomes null, so Free may
    // run repeatedly.
    FreeAlignedBuffer(bufferA);
    FreeAlignedBuffer(bufferB);
    FreeAlignedBuffer(colorBuffer);
    FreeAlignedBuffer(spareBuffer);
    FreeAlignedBuffer(aligned8);
    frame16 = nullptr;
}

void QVX_TrackImages::ClearWorkPlanes()
{
    if (image0.empty() || binaryA.empty())
        return;
    // For a 640 x 480 frame this gives 639 x 479; a single row or column leaves nothing to clear.
    const int w = std::min(image0.cols, binaryA.cols) - 1;
    const int h = std::min(image0.rows, binaryA.rows) - 1;
    if (w < 1 || h < 1)
        return;
    for (cv::Mat* m : {&binaryA, &morphology, &binaryB})
        ParallelSetPlane(m->data, static_cast<int>(m->step), w, h, 0);
    // Plane 10 is cleared byte by byte over its c channels.
    ParallelSetPlane(difference.data, static_cast<int>(difference.step), w * channels, h, 0);
}

void QVX_TrackImages::SaveBackgroundPlane(const std::uint8_t* source)
{
    // The source must hold colorImageBytes bytes, the size set by the last allocation.
    if (source && bufferA)
        std::memcpy(bufferA, source, static_cast<std::size_t>(colorImageBytes));
}

void QVX_TrackImages::RestoreBackgroundPlane(std::uint8_t* destination) const
{
    if (destination && bufferA)
        std::memcpy(destination, bufferA, static_cast<std::size_t>(colorImageBytes));
}
