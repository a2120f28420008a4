// A camera that plays a video file: the frames come in the file's order, scaled to the sensor,
// and start again at the end; a file that cannot be played refuses the rig with the reason; a
// relative file name is taken from the rig file's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/win/diag.h"
#include "support/temp_dir.h"

namespace {

// Writes a lossless grey AVI of 64 x 48 frames, frame k filled with levels[k].
bool WriteGreyAvi(const std::string& path, const std::vector<int>& levels)
{
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str()) < 0)
        return false;
    // FFV1 is lossless, so the grey levels come back from the file exactly as written and any
    // difference a test sees arises in playback.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    AVStream* st = avformat_new_stream(fmt, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = 64;
    enc->height = 48;
    enc->pix_fmt = AV_PIX_FMT_GRAY8;
    // One time unit is one frame at 30 fps, so the frame's index serves as its timestamp.
    enc->time_base = {1, 30};
    // The stream's parameters are copied only after the encoder is open, since opening it can fill
    // in data the file header needs. From here on, each step runs only if those before it
    // succeeded.
    bool ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
    st->time_base = enc->time_base;
    ok = ok && avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    frame->width = 64;
    frame->height = 48;
    frame->format = AV_PIX_FMT_GRAY8;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    // Takes out all packets the encoder has ready; the loop ends when it wants more input or is
    // finished. Timestamps are rescaled because writing the header may have replaced the stream's
    // time base. The write takes over the packet's data and leaves it blank, so the same packet
    // can be used again.
    auto drain = [&] {
        while (avcodec_receive_packet(enc, pkt) == 0) {
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(fmt, pkt);
        }
    };
    for (std::size_t k = 0; ok && k < levels.size(); ++k) {
        // The encoder may still hold a reference to the previous frame's buffer; this gives the
        // frame a buffer of its own if so, before it is overwritten.
        ok = av_frame_make_writable(frame) >= 0;
        // Filled row by row because a row in memory can be longer than its 64 pixels.
        for (int y = 0; y < 48; ++y)
            std::fill(frame->data[0] + y * frame->linesize[0], frame->data[0] + y * frame->linesize[0] + 64,
                      static_cast<std::uint8_t>(levels[k]));
        frame->pts = static_cast<std::int64_t>(k);
        ok = ok && avcodec_send_frame(enc, frame) >= 0;
        drain();
    }
    // A null frame tells the encoder that no more input follows, so it releases the packets it was
    // holding back. They have to be written before the trailer.
    avcodec_send_frame(enc, nullptr);
    drain();
    if (ok)
        ok = av_write_trailer(fmt) >= 0;
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    // The file is closed first because its handle is a member of the format context freed next.
    avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

// Keeps one corner pixel and one centre pixel of each frame. As the source frames are one even
// grey, both must show the same level if the picture is scaled over the whole sensor and not just
// placed in a part of it.
struct Levels : flycap::FrameSink {
    std::vector<int> first, centre;
    unsigned int w = 0, h = 0;
    void OnFrame(const flycap::DeviceFrame& f) override
    {
        w = f.width;
        h = f.height;
        first.push_back(f.data[0]);
        // The row is reached through the stride, which may differ from the width; for 752 x 480
        // the pixel is column 376 of row 240.
        centre.push_back(f.data[(f.height / 2) * f.stride + f.width / 2]);
    }
};

struct ScopedRigEnv {
    explicit ScopedRigEnv(const std::string& value) { setenv("NORV_RIG", value.c_str(), 1); }
    ~ScopedRigEnv() { unsetenv("NORV_RIG"); }
};

}  // namespace

TEST(RigVideo, FramesPlayInOrderScaledToTheSensorAndLoop)
{
    norv::test::TempDir dir;
    const std::vector<int> levels = {40, 80, 120};
    ASSERT_TRUE(WriteGreyAvi((dir / "grey.avi").string(), levels));
    const std::string text = "camera model=\"Firefly MV FMVU-03MTM\" serial=7 scene=video file=\"" +
                             (dir / "grey.avi").string() + "\"\n";
    auto d = rig::ParseRigDescription(text, nullptr);
    ASSERT_TRUE(d);
    std::string error;
    auto r = rig::Rig::Create(*d, &error);
    ASSERT_TRUE(r) << error;
    Levels sink;
    auto cam = r->Cameras()[0];
    ASSERT_TRUE(cam->Start(&sink).Ok());
    // Seven ticks over three frames go twice through the file and one frame into a third round:
    // 40, 80, 120, 40, 80, 120, 40.
    r->Step(7);
    cam->Stop();
    EXPECT_EQ(sink.w, 752u);
    EXPECT_EQ(sink.h, 480u);
    ASSERT_EQ(sink.centre.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) {
        // The tolerance of 2 leaves room for rounding in the conversion and scaling, yet is far
        // below the step of 40 between frames, so a skipped or repeated frame fails.
        EXPECT_NEAR(sink.centre[k], levels[k % 3], 2) << k;
        EXPECT_NEAR(sink.first[k], levels[k % 3], 2) << k;
    }
}

TEST(RigVideo, UnplayableFileRefusesTheRigWithTheReason)
{
    norv::test::ScopedUserFolders folders;
    const auto bad = folders.path() / "not-a-video.avi";
    {
        std::ofstream out(bad);
        out << "this is no video";
    }
    auto d = rig::ParseRigDescription(
        "camera model=\"Firefly MV FMVU-03MTM\" serial=7 scene=video file=\"" + bad.string() + "\"\n", nullptr);
    // Parsing only takes down the file name; whether it can be played shows when the rig is
    // created.
    ASSERT_TRUE(d);
    std::string error;
    EXPECT_FALSE(rig::Rig::Create(*d, &error));
    EXPECT_NE(error.find("camera 7: video \"" + bad.string() + "\""), std::string::npos) << error;
    // Without the error channel the camera stands, showing the plain pattern, and says why.
    auto r = rig::Rig::Create(*d);
    EXPECT_FALSE(r->Cameras()[0]->SceneError().empty());

    std::vector<std::string> lines;
    // The sink refers to the local vector, so it is taken out again below before the vector goes
    // away.
    win::SetDiagnosticSink([&](const std::string& line) { lines.push_back(line); });
    const auto file = folders.path() / "bad.rig";
    {
        std::ofstream out(file);
        out << "camera model=\"Firefly MV FMVU-03MTM\" serial=7 scene=video file=not-a-video.avi\n";
    }
    // Going through the settings gives the parser a rig file whose folder can complete the
    // relative name; the text parsed directly above had to use a full path.
    ScopedRigEnv env(file.string());
    EXPECT_EQ(rig::InstallRigFromSettings(), nullptr);
    win::SetDiagnosticSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find((folders.path() / "not-a-video.avi").string()), std::string::npos)
        << "the relative name is taken from the rig file's folder: " << lines[0];
}
