// The working images of one set of a processor's trackers (QVX_TrackImages): the colour frame,
// the 8-bit planes for gray values, binary masks, contour input, arena masks and motion, the
// colour images of the background model, and the buffers of a photometry view.
//
// A processor's drawing member holds two sets, full size and half size, and allocates them
// whenever the frame geometry changes; per-frame work never allocates. The trackers and the
// processor read and write the planes through each matrix's data pointer and row step, on the
// frame thread under the processor lock. Buffers are 16-byte aligned (32 in fact). An allocation
// failure throws std::bad_alloc.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

class QVX_TrackImages {
public:
    QVX_TrackImages() = default;
    QVX_TrackImages(const QVX_TrackImages&) = delete;
    QVX_TrackImages& operator=(const QVX_TrackImages&) = delete;
    virtual ~QVX_TrackImages();

    // The full set of a behaviour view (everything but the photometry buffer). Image 0 is left
    // to the drawing member.
    void Allocate(int width, int height, int channels);
    // The reduced set of a photometry view: sizes, plane 1, the aligned 8-bit buffer and the
    // colour buffer with the three-channel image.
    void AllocatePhotometry(int width, int height, int channels);
    // Releases every matrix and buffer except image 0 (the drawing member's).
    void Free();
    // When image 0 holds data: planes 3, 15 and 12 and every byte of plane 10 are set to 0 over
    // columns 0 .. width - 2 and rows 0 .. height - 2 (the last row and column are kept).
    void ClearWorkPlanes();
    // Copies colour-image-bytes bytes from the source into buffer A (plane 9) / back out.
    void SaveBackgroundPlane(const std::uint8_t* source);
    void RestoreBackgroundPlane(std::uint8_t* destination) const;

    cv::Mat image0;       // colour frame, c channels (the processor points it at the frame)
    cv::Mat gray;         // plane 1: gray values (the only plane of a photometry view)
    cv::Mat smoothed;     // plane 2: 3 x 3 Gaussian of plane 1
    cv::Mat binaryA;      // plane 3: binary mask A (threshold output)
    cv::Mat contourInput; // plane 4: copy of the final mask for contour extraction
    cv::Mat work5;        // plane 5: working plane (blob centres)
    cv::Mat arenaMask;    // plane 6: 255 inside the arena, 0 outside and in holes
    cv::Mat arenaMaskC;   // plane 7: the arena mask with all bits set per pixel, c channels
    cv::Mat meanMask;     // plane 8: mask of mean-colour measurement
    cv::Mat background;   // plane 9: background colour image, on buffer A
    cv::Mat difference;   // plane 10: frame minus background, on buffer B
    cv::Mat work11;       // plane 11
    cv::Mat binaryB;      // plane 12: binary mask B (alternates with plane 3 under motion)
    cv::Mat motionChange; // plane 13
    cv::Mat motionUnion;  // plane 14
    cv::Mat* currentMask = nullptr;  // plane 3 or plane 12
    cv::Mat morphology;   // plane 15
    cv::Mat color3;       // three-channel image on the colour buffer

    std::uint8_t* bufferA = nullptr;
    std::uint8_t* bufferB = nullptr;
    std::uint8_t* colorBuffer = nullptr;     // width × height × 3
    std::uint8_t* spareBuffer = nullptr;     // width × height × c (HSV image of the marker tracker)
    const std::uint16_t* frame16 = nullptr;  // current 16-bit frame of a photometry view, not owned
    std::uint8_t* aligned8 = nullptr;        // photometry view: high bytes of the 16-bit frame

    int width = 0;
    int height = 0;
    int channels = 0;
    int colorRowBytes = 0;   // width × c
    int planeRowBytes = 0;   // width
    int twoWidth = 0;
    int threeWidth = 0;
    int colorImageBytes = 0; // width × height × c
    int planeBytes = 0;      // width × height
    int twoPlaneBytes = 0;
    int threePlaneBytes = 0;
    int halfWidth = 0;
    int halfHeight = 0;
    int halfWidth2 = 0;      // limits of the half-size choice (up)
    int halfHeight2 = 0;
    int quarterWidth = 0;    // limits of the half-size choice (down)
    int quarterHeight = 0;

private:
    void SetSizes(int width, int height, int channels);
};

// A buffer of `bytes` bytes aligned to 32 bytes, or std::bad_alloc. Free with FreeAlignedBuffer.
std::uint8_t* AllocateAlignedBuffer(std::size_t bytes);
void FreeAlignedBuffer(std::uint8_t*& buffer);
