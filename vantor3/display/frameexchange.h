// CFrameExchange: the newest frame of one view, passed from the view's frame thread to the
// render thread without copying it.
//
// The exchange holds two buffers: the newest frame (which the frame thread replaces) and the
// frame the render thread reads. The frame thread gives its buffer and gets back the one the
// newest frame held before: a frame the render thread never took (it is not shown), or a buffer
// the render thread finished reading. The render thread takes the newest frame by swapping it
// with the buffer it read last. So
// - the render thread always finds the newest frame handed over, and each frame at most once;
// - a buffer is never written while the render thread reads it: the frame thread only ever
//   receives the buffer of the newest slot, never the one being read;
// - nothing is copied on the frame thread when its frame lies in a buffer it can give away
//   (Exchange); a frame it must keep is copied (Copy).
//
// Threads: Exchange and Copy on the view's frame thread (one writer), TakeNewest and the reading
// of what it answers on the render thread (one reader), Forget and Release from either side or
// the user-interface thread. The exchange's lock is held only for a swap or a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

class CFrameExchange {
public:
    // What the render thread needs to know of a frame besides its bytes.
    struct Frame {
        int width = 0;
        int height = 0;
        int stride = 0;  // bytes a row
        int bytesPerPixel = 0;
        long long timeStamp = 0;
        bool fromCamera = false;
    };

    // The frame thread: `buffer` holds the frame `frame` describes. The exchange keeps it as the
    // newest frame and hands back in `buffer` a buffer nobody reads (of any size and content).
    // True when that replaced a frame the render thread had not taken.
    bool Exchange(std::vector<std::uint8_t>& buffer, const Frame& frame)
    {
        std::scoped_lock held(lock_);
        newest_.swap(buffer);
        newestFrame_ = frame;
        const bool replaced = pending_;
        pending_ = true;
        return replaced;
    }

    // The frame thread: a copy of `bytes` bytes at `data` becomes the newest frame.
    bool Copy(const std::uint8_t* data, std::size_t bytes, const Frame& frame)
    {
        std::scoped_lock held(lock_);
        newest_.resize(bytes);
        if (bytes > 0)
            std::memcpy(newest_.data(), data, bytes);
        newestFrame_ = frame;
        const bool replaced = pending_;
        pending_ = true;
        return replaced;
    }

    // The render thread: the newest frame when one came since the last take (its bytes, valid
    // until the next TakeNewest or Release), else null.
    const std::vector<std::uint8_t>* TakeNewest(Frame* frame)
    {
        std::scoped_lock held(lock_);
        if (!pending_)
            return nullptr;
        pending_ = false;
        read_.swap(newest_);
        readFrame_ = newestFrame_;
        if (frame)
            *frame = readFrame_;
        return &read_;
    }

    // A frame handed over but not taken yet is dropped (the view changed).
    void Forget()
    {
        std::scoped_lock held(lock_);
        pending_ = false;
    }

    // Frees both buffers. Only while the render thread reads nothing of this exchange.
    void Release()
    {
        std::scoped_lock held(lock_);
        pending_ = false;
        std::vector<std::uint8_t>().swap(newest_);
        std::vector<std::uint8_t>().swap(read_);
    }

    bool HasNewFrame() const
    {
        std::scoped_lock held(lock_);
        return pending_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::uint8_t> newest_;
    std::vector<std::uint8_t> read_;
    Frame newestFrame_;
    Frame readFrame_;
    bool pending_ = false;  // newest_ holds a frame not taken yet
};
