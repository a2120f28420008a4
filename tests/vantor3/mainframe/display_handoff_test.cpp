// The frame display hand-off on a real display window: a 16-bit fiber frame reaches its tile at
// the tile's size with the pixels of the full grey image resized as before, made by the render
// thread's step from the newest frame handed over only, and four-byte frames still take their
// image path on the frame thread.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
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
    EXPECT_EQ(handOff_.GetTilesCopied(0), 0) << "the render thread makes the tile";
    handOff_.MakeNewTiles();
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

TEST_F(DisplayHandOffTest, After_a_burst_the_tile_shows_the_newest_frame_and_the_others_cost_nothing)
{
    // Six camera frames in the processor's own buffers before the render thread's step: each
    // buffer changes hands (the caller gets another back and fills it with its next frame).
    std::vector<std::uint8_t> expected;
    std::vector<std::uint8_t> buffer;
    const std::uint8_t* previous = nullptr;
    for (int k = 0; k < 6; ++k) {
        buffer = Samples(10 * k);
        const std::uint8_t* given = buffer.data();
        handOff_.HandVideoBuffer(0, FrameOf(buffer, 10000LL * k, true), buffer);
        EXPECT_NE(buffer.data(), given) << "the buffer was taken, not copied";
        if (k > 0) {
            EXPECT_EQ(buffer.data(), previous) << "the caller gets back the frame a newer one replaced";
        }
        previous = given;
        // The caller's next frame overwrites what it got back: never the newest frame.
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0xFF});
    }
    EXPECT_TRUE(handOff_.HasNewFrame(0));
    EXPECT_EQ(handOff_.GetTilesCopied(0), 0);
    EXPECT_EQ(handOff_.GetFramesNotShown(0), 5);
    handOff_.MakeNewTiles();
    EXPECT_EQ(handOff_.GetTilesCopied(0), 1);
    EXPECT_FALSE(handOff_.HasNewFrame(0));
    const std::vector<std::uint8_t> fromFrame5 = Tile();

    // The same frame as a played file's (copied, the caller keeps it) gives the same tile.
    std::vector<std::uint8_t> file = Samples(50);
    handOff_.HandVideoFrame(0, FrameOf(file, 0, false));
    std::fill(file.begin(), file.end(), std::uint8_t{0});  // the caller's frame changes: the copy does not
    handOff_.MakeNewTiles();
    EXPECT_EQ(Tile(), fromFrame5);
    EXPECT_EQ(handOff_.GetTilesCopied(0), 2);

    // Nothing new: the render thread's step makes no tile (nothing shown twice).
    handOff_.MakeNewTiles();
    EXPECT_EQ(handOff_.GetTilesCopied(0), 2);

    // A frame handed over before the view's size changed is not shown at the new size.
    const std::vector<std::uint8_t> late = Samples(90);
    handOff_.HandVideoFrame(0, FrameOf(late, 60000, true));
    handOff_.SetViewSize(0, kFrameW, kFrameH);
    EXPECT_FALSE(handOff_.HasNewFrame(0));
    handOff_.MakeNewTiles();
    EXPECT_EQ(handOff_.GetTilesCopied(0), 2);

    // A buffer that does not hold the frame at its start is copied, the caller's left alone.
    std::vector<std::uint8_t> other = Samples(50);
    std::vector<std::uint8_t> unrelated(16, 1);
    const std::uint8_t* kept = unrelated.data();
    handOff_.HandVideoBuffer(0, FrameOf(other, 70000, true), unrelated);
    EXPECT_EQ(unrelated.data(), kept);
    handOff_.MakeNewTiles();
    EXPECT_EQ(Tile(), fromFrame5);

    // A frame said to be larger than the buffer it starts is dropped, never read past the buffer.
    const int dropped = handOff_.GetFramesDropped(0);
    std::vector<std::uint8_t> tooSmall = Samples(50);
    tooSmall.resize(tooSmall.size() / 2);
    handOff_.HandVideoBuffer(0, FrameOf(tooSmall, 80000, true), tooSmall);
    EXPECT_EQ(handOff_.GetFramesDropped(0), dropped + 1);
    EXPECT_FALSE(handOff_.HasNewFrame(0));
}

} // namespace
