// The hand-over point between a camera's image callback and its view's camera-frame thread.
//
// The callback copies the image, its time stamp, the embedded frame counter and the GPIO pin
// state into the view's slot while it holds the source processor's lock, then sets the view's
// manual-reset event "PGRFrameReadyEvent<view>". The camera-frame thread takes the slot's
// contents under the same lock, resets the event and processes the frame.
//
// Buffers are swapped, not copied, on the taking side, so once both buffers have grown to the
// frame size no frame allocates.
#pragma once

#include "platform/win/windef.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

struct QVX_CameraFrameSlot {
    std::vector<std::uint8_t> data;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int stride = 0;             // bytes per row
    LONGLONG timeStamp = 0;
    std::uint32_t frameCounter = 0;
    std::uint32_t gpioState = 0;
    bool filled = false;        // holds a frame not yet taken

    // Camera callback, processor lock held. Copies `stride × height` bytes from image; a frame
    // not yet taken is replaced (the thread sees the newest frame).
    void Store(const std::uint8_t* image, int w, int h, int bpp, int rowStride, LONGLONG stamp,
               std::uint32_t counter, std::uint32_t gpio = 0)
    {
        const std::size_t bytes = static_cast<std::size_t>(rowStride) * static_cast<std::size_t>(h);
        data.resize(bytes);
        if (bytes != 0 && image != nullptr)
            std::memcpy(data.data(), image, bytes);
        width = w;
        height = h;
        bytesPerPixel = bpp;
        stride = rowStride;
        timeStamp = stamp;
        frameCounter = counter;
        gpioState = gpio;
        filled = true;
    }

    // Frame thread, processor lock held. Swaps the frame into `buffer` and empties the slot;
    // false when the slot held no frame.
    bool TakeInto(std::vector<std::uint8_t>& buffer)
    {
        if (!filled)
            return false;
        buffer.swap(data);
        filled = false;
        return true;
    }

    void Clear() { filled = false; }
};
