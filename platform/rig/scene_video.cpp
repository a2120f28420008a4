/*
 * Plays a video file as an endless run of RGB frames through FFmpeg. Opening builds the demuxer
 * and decoder, decodes one frame as a trial and seeks back, so a scene is handed out only after
 * both have worked. Each request then pulls packets until the decoder yields a frame, scales it
 * into the caller's buffer, and rewinds when the file runs out. The demuxer position, the decoder
 * and the draining flag are shared state that has to be reset together.
 */
#include "platform/rig/scene_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace rig {

// Each pointer starts null, so an Open that stops halfway can simply drop the object: the FFmpeg
// release calls in the destructor accept null.
struct VideoScene::Codec {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    bool draining = false;

    ~Codec()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

namespace {

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

std::unique_ptr<VideoScene> VideoScene::Open(const std::string& path, unsigned int width, unsigned int height,
                                             std::string* error)
{
    auto fail = [&](const std::string& why) -> std::unique_ptr<VideoScene> {
        if (error)
            *error = "video \"" + path + "\": " + why;
        return nullptr;
    };
    if (width == 0 || height == 0)
        return fail("no frame size");
    auto c = std::make_unique<Codec>();
    int rc = avformat_open_input(&c->format, path.c_str(), nullptr, nullptr);
    if (rc < 0)
        return fail(AvError(rc));
    if ((rc = avformat_find_stream_info(c->format, nullptr)) < 0)
        return fail(AvError(rc));
    const AVCodec* decoder = nullptr;
    c->stream = av_find_best_stream(c->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (c->stream < 0 || !decoder)
        return fail("no video stream that can be decoded");
    c->codec = avcodec_alloc_context3(decoder);
    if (!c->codec)
        return fail("out of memory");
    if ((rc = avcodec_parameters_to_context(c->codec, c->format->streams[c->stream]->codecpar)) < 0 ||
        (rc = avcodec_open2(c->codec, decoder, nullptr)) < 0)
        return fail(AvError(rc));
    c->packet = av_packet_alloc();
    c->frame = av_frame_alloc();
    if (!c->packet || !c->frame)
        return fail("out of memory");
    // The constructor is private, which std::make_unique cannot reach. From here on the scene owns
    // the codec state.
    auto scene = std::unique_ptr<VideoScene>(new VideoScene(std::move(c), width, height));
    // The first frame proves the file can be decoded; the scene then starts from the top.
    std::vector<std::uint8_t> probe;
    if (!scene->Decode(probe))
        return fail("no frame can be decoded");
    if (!scene->Rewind())
        return fail("cannot seek back to the first frame");
    return scene;
}

VideoScene::VideoScene(std::unique_ptr<Codec> codec, unsigned int width, unsigned int height)
    : codec_(std::move(codec)), width_(width), height_(height)
{
}

// Defined here, where Codec is complete, because unique_ptr needs the full type to delete it.
VideoScene::~VideoScene() = default;

bool VideoScene::Rewind()
{
    Codec& c = *codec_;
    if (av_seek_frame(c.format, c.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(c.format, c.stream, INT64_MIN, 0, 0, 0) < 0)
        return false;
    // Drops frames buffered from the old position and ends the drained state; without it a decoder
    // that had reached its end would keep reporting end of file.
    avcodec_flush_buffers(c.codec);
    c.draining = false;
    return true;
}

// Decodes the next frame into out; false at the end of the file or on a decoding failure.
bool VideoScene::Decode(std::vector<std::uint8_t>& out)
{
    Codec& c = *codec_;
    while (true) {
        int rc = avcodec_receive_frame(c.codec, c.frame);
        if (rc == 0)
            break;
        // EAGAIN alone means that the decoder wants more input; any other code ends the call.
        if (rc == AVERROR_EOF || (rc != AVERROR(EAGAIN)))
            return false;
        if (c.draining)
            return false;
        rc = av_read_frame(c.format, c.packet);
        if (rc < 0) {
            // A null packet starts draining: the decoder may still hold delayed frames, which the
            // next rounds of the loop collect before end of file is reported.
            c.draining = true;
            avcodec_send_packet(c.codec, nullptr);
            continue;
        }
        if (c.packet->stream_index == c.stream)
            avcodec_send_packet(c.codec, c.packet);
        av_packet_unref(c.packet);
    }
    c.scaler = sws_getCachedContext(c.scaler, c.frame->width, c.frame->height,
                                    static_cast<AVPixelFormat>(c.frame->format), static_cast<int>(width_),
                                    static_cast<int>(height_), AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
    if (!c.scaler) {
        av_frame_unref(c.frame);
        return false;
    }
    // Sized only once a frame and a scaler exist, so a failed call leaves out untouched.
    out.resize(static_cast<std::size_t>(width_) * height_ * 3);
    std::uint8_t* planes[4] = {out.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(width_) * 3, 0, 0, 0};
    sws_scale(c.scaler, c.frame->data, c.frame->linesize, 0, c.frame->height, planes, strides);
    av_frame_unref(c.frame);
    return true;
}

bool VideoScene::NextRgb(std::vector<std::uint8_t>& out)
{
    std::vector<std::uint8_t>& target = out;
    if (!Decode(target)) {
        // With nothing played yet, a rewind is not tried. For a three-frame file, the fourth call
        // fails to decode with inPass_ at 3, rewinds, sets perPass_ to 3 and delivers the first
        // frame again, leaving inPass_ at 1 and shown_ at 4.
        if (inPass_ == 0 || !Rewind() || !Decode(target))
            return false;
        if (perPass_ == 0)
            perPass_ = inPass_;
        inPass_ = 0;
    }
    ++inPass_;
    ++shown_;
    return true;
}

}  // namespace rig
