// The frame display hand-off on a real display window: a 16-bit fiber frame reaches its tile at
// the tile's size with the pixels of the full grey image resized as before, only the camera
// frames the display can show are made into the tile, and four-byte frames still take their
// image path.
#include <gtest/gtest.h>

#include <QWidget>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gl_environment.h"
#include "platform/ipp/ippi.h"
#include "platform/ui/prompts.h"
#include "platform/ui/wnd.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_display.h"

namespace {

constexpr int kTileW = 16, kTileH = 8;
constexpr int kFrameW = 20, kFrameH = 10;  // scale 1.25, as the demo rig's 800x600 fiber views

class DisplayHandOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        QVXD3D::ClearFatalForTest();
        app_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCL").value());
        SetVantorApp(app_.get());
        wnd_ = std::make_unique<CND3DWnd>(1, 1);
        wnd_->SetPrompts(&prompts_);
        wnd_->SetTileSize(kTileW, kTileH);
        auto* widget = new QWidget;
        widget->resize(kTileW, kTileH);
        view_.CreateWnd(widget);
        wnd_->SetViewWindow(0, view_.GetSafeHwnd());
        wnd_->SetViewShown(0, true);
        ASSERT_EQ(wnd_->RecreateDevice(0), display::D3D_OK);
        wnd_->SetScaleTable(scales_);
        handOff_.SetScaleTable(scales_);
        handOff_.SetWindow(wnd_.get());
        handOff_.SetViewSize(0, kFrameW, kFrameH);
    }
    void TearDown() override
    {
        handOff_.SetWindow(nullptr);
        wnd_.reset();
        SetVantorApp(nullptr);
    }

    std::vector<std::uint8_t> Tile() const
    {
        const display::Texture& t = *wnd_->SystemTexture(DisplayLayer::Video);
        std::vector<std::uint8_t> out(kTileW * kTileH * 4);
        for (int y = 0; y < kTileH; ++y)
            std::memcpy(&out[static_cast<std::size_t>(y) * kTileW * 4], t.Bits() + static_cast<std::ptrdiff_t>(y) * t.Pitch(),
                        kTileW * 4);
        return out;
    }

    float scales_[CND3DWnd::kMaxViews] = {1.25f, 1, 1, 1, 1, 1, 1, 1};
    ui::ScriptedPrompts prompts_{"NorvPhoto"};
    std::unique_ptr<CVantorApp> app_;
    ui::CWnd view_;
    std::unique_ptr<CND3DWnd> wnd_;
    CFrameDisplayHandOff handOff_;
};

// Samples whose high bytes count up from `first`, low bytes 0xA5.
std::vector<std::uint8_t> Samples(int first)
{
    std::vector<std::uint8_t> s(kFrameW * kFrameH * 2);
    for (int i = 0; i < kFrameW * kFrameH; ++i) {
        s[2 * static_cast<std::size_t>(i)] = 0xA5;
        s[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>(first + 7 * i);
    }
    return s;
}

QVX_FrameData FrameOf(const std::vector<std::uint8_t>& samples, long long stamp, bool camera)
{
    QVX_FrameData f;
    f.data = samples.data();
    f.width = kFrameW;
    f.height = kFrameH;
    f.bytesPerPixel = 2;
    f.stride = kFrameW * 2;
    f.timeStamp = stamp;
    f.fromCamera = camera;
    return f;
}

TEST_F(DisplayHandOffTest, A_fiber_frame_shows_as_its_full_grey_image_resized_to_the_tile)
{
    const std::vector<std::uint8_t> samples = Samples(3);
    handOff_.HandVideoFrame(0, FrameOf(samples, 0, false));
    ASSERT_EQ(handOff_.GetTilesCopied(0), 1);

    // The image path the hand-off took before: every sample's high byte as a grey four-byte
    // pixel of a full-size image, which the window resizes to the tile.
    std::vector<std::uint8_t> grey(kFrameW * kFrameH * 4);
    for (int i = 0; i < kFrameW * kFrameH; ++i) {
        const std::uint8_t g = samples[2 * static_cast<std::size_t>(i) + 1];
        grey[4 * static_cast<std::size_t>(i)] = grey[4 * static_cast<std::size_t>(i) + 1] = grey[4 * static_cast<std::size_t>(i) + 2] = g;
        grey[4 * static_cast<std::size_t>(i) + 3] = 255;
    }
    IppiResizeSpec spec;
    ippiResizeLinearInit_8u(IppiSize{kFrameW, kFrameH}, IppiSize{kTileW, kTileH}, &spec);
    int bytes = 0;
    ippiResizeGetBufferSize_8u(&spec, 4, &bytes);
    std::vector<Ipp8u> buffer(static_cast<std::size_t>(bytes));
    std::vector<std::uint8_t> expected(kTileW * kTileH * 4);
    ippiResizeLinear_8u_C4R(grey.data(), kFrameW * 4, expected.data(), kTileW * 4, &spec, buffer.data());
    EXPECT_EQ(Tile(), expected);

    // A four-byte frame of the view still goes through its image (made at its first use).
    std::vector<std::uint8_t> bgra(kFrameW * kFrameH * 4, 0x40);
    QVX_FrameData f = FrameOf(bgra, 0, false);
    f.bytesPerPixel = 4;
    f.stride = kFrameW * 4;
    handOff_.HandVideoFrame(0, f);
    EXPECT_EQ(handOff_.GetTilesCopied(0), 2);
    EXPECT_EQ(Tile(), std::vector<std::uint8_t>(kTileW * kTileH * 4, 0x40));
}

TEST_F(DisplayHandOffTest, Only_the_camera_frames_a_display_refresh_can_show_go_into_the_tile)
{
    // A 100 fps fiber camera: frames 10 ms apart, of which the display shows every other one;
    // the tile holds the last frame let in.
    std::vector<std::vector<std::uint8_t>> frames;
    for (int k = 0; k < 6; ++k)
        frames.push_back(Samples(10 * k));
    for (int k = 0; k < 6; ++k)
        handOff_.HandVideoFrame(0, FrameOf(frames[static_cast<std::size_t>(k)], 10000LL * k, true));
    EXPECT_EQ(handOff_.GetTilesCopied(0), 3);
    EXPECT_EQ(handOff_.GetFramesNotShown(0), 3);
    const std::vector<std::uint8_t> fromFrame4 = Tile();
    handOff_.HandVideoFrame(0, FrameOf(frames[4], 0, false));
    EXPECT_EQ(Tile(), fromFrame4) << "the tile shows frame 4, the last one let in";

    // A played file shows every frame, however close their times.
    const int copied = handOff_.GetTilesCopied(0);
    for (int k = 0; k < 4; ++k)
        handOff_.HandVideoFrame(0, FrameOf(frames[static_cast<std::size_t>(k)], 1000LL * k, false));
    EXPECT_EQ(handOff_.GetTilesCopied(0), copied + 4);

    // A camera frame after the view's size changed goes in whatever its time.
    handOff_.SetViewSize(0, kFrameW, kFrameH);
    handOff_.HandVideoFrame(0, FrameOf(frames[5], 50001, true));
    EXPECT_EQ(handOff_.GetTilesCopied(0), copied + 5);
}

} // namespace
