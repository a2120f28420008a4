// A camera scene played from a video file: the file's frames one after the other, decoded with
// FFmpeg, scaled to the sensor and converted to RGB, starting again at the end of the file.
// There is no ground truth beyond the frames themselves.
//
// Threads: one camera owns the scene and calls it under its own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rig {

class VideoScene {
public:
    // Opens the file's first video stream for frames of width x height; null with the reason
    // in *error when the file cannot be opened or holds no decodable video.
    static std::unique_ptr<VideoScene> Open(const std::string& path, unsigned int width,
                                            unsigned int height, std::string* error);
    ~VideoScene();
    VideoScene(const VideoScene&) = delete;
    VideoScene& operator=(const VideoScene&) = delete;

    unsigned int Width() const { return width_; }
    unsigned int Height() const { return height_; }

    // The next frame as RGB (width x height x 3, row by row); after the last frame the file
    // starts again. False (out unchanged) when no frame can be decoded any more.
    bool NextRgb(std::vector<std::uint8_t>& out);
    // Frames handed out so far, and the frames of one pass through the file (0 until the
    // first pass has ended).
    std::uint64_t FramesShown() const { return shown_; }
    std::uint64_t FramesPerPass() const { return perPass_; }

private:
    struct Codec;
    VideoScene(std::unique_ptr<Codec> codec, unsigned int width, unsigned int height);
    bool Decode(std::vector<std::uint8_t>& out);
    bool Rewind();

    std::unique_ptr<Codec> codec_;
    unsigned int width_, height_;
    std::uint64_t shown_ = 0;
    std::uint64_t inPass_ = 0;
    std::uint64_t perPass_ = 0;
};

}  // namespace rig
