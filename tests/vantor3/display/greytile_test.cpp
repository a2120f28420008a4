// Grey tiles of 16-bit frames made straight from the samples: the same pixels as the four-byte
// grey image of the whole frame copied or resized into the tile, through the pure functions and
// through the display window; and which camera frames the shown-frame gate lets into a tile.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "platform/display/viewwindow.h"
#include "platform/ipp/ippi.h"
#include "platform/ui/prompts.h"
#include "platform/ui/wnd.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/display/greytile.h"
#include "vantor3/display/nd3dwnd.h"

#include <QWidget>

namespace {

// A frame of 16-bit little-endian samples with `pad` bytes after each row; every sample's two
// bytes differ from row to row and column to column (the low byte must never be shown).
struct Frame16 {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
    Frame16(int w, int h, int pad, unsigned seed) : width(w), height(h), stride(w * 2 + pad)
    {
        bytes.assign(static_cast<std::size_t>(stride) * h, 0xEE);
        unsigned s = seed;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                s = s * 1103515245u + 12345u;
                const std::uint16_t v = static_cast<std::uint16_t>(s >> 12);
                bytes[static_cast<std::size_t>(y) * stride + 2 * x] = static_cast<std::uint8_t>(v & 0xFF);
                bytes[static_cast<std::size_t>(y) * stride + 2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            }
    }
    // The four-byte grey image of the whole frame (B = G = R = high byte, A = 255).
    std::vector<std::uint8_t> Grey() const
    {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t g = bytes[static_cast<std::size_t>(y) * stride + 2 * x + 1];
                std::uint8_t* p = &out[(static_cast<std::size_t>(y) * width + x) * 4];
                p[0] = p[1] = p[2] = g;
                p[3] = 255;
            }
        return out;
    }
};

std::vector<std::uint8_t> ResizedGrey(const Frame16& f, int tw, int th)
{
    IppiResizeSpec spec;
    EXPECT_EQ(ippiResizeLinearInit_8u(IppiSize{f.width, f.height}, IppiSize{tw, th}, &spec), ippStsNoErr);
    int bytes = 0;
    ippiResizeGetBufferSize_8u(&spec, 4, &bytes);
    std::vector<Ipp8u> buffer(static_cast<std::size_t>(bytes));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(tw) * th * 4);
    const std::vector<std::uint8_t> grey = f.Grey();
    ippiResizeLinear_8u_C4R(grey.data(), f.width * 4, out.data(), tw * 4, &spec, buffer.data());
    return out;
}

TEST(GreyTile, Resizing_the_samples_gives_the_pixels_of_the_resized_grey_image)
{
    struct Case {
        int sw, sh, tw, th;
    } cases[] = {
        {1280, 1024, 640, 480},  // the benchmark's fiber frame
        {800, 600, 640, 480},    // the demo rig's fiber views
        {37, 11, 16, 8},         // odd sizes: columns left over after the blocks of four and eight
        {16, 8, 37, 19},         // an upscale: tile rows share their source rows
        {9, 1, 4, 3},            // one source row
        {1, 5, 3, 2},            // one source column
        {640, 480, 640, 480},    // the same size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.tw) + "x" +
                     std::to_string(c.th));
        const Frame16 f(c.sw, c.sh, 6, static_cast<unsigned>(c.sw * 31 + c.th));
        IppiResizeSpec spec;
        ASSERT_EQ(ippiResizeLinearInit_8u(IppiSize{c.sw, c.sh}, IppiSize{c.tw, c.th}, &spec), ippStsNoErr);
        std::vector<std::uint16_t> work(greytile::ResizeWorkWords(spec));
        // A tile inside a wider texture row, as a view's tile is.
        const int pitch = c.tw * 4 + 12;
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(pitch) * c.th, 0x5A);
        ASSERT_TRUE(greytile::ResizeSamplesToTile(f.bytes.data(), f.stride, spec, tile.data(), pitch, work.data()));
        const std::vector<std::uint8_t> expected = ResizedGrey(f, c.tw, c.th);
        int wrong = 0;
        for (int y = 0; y < c.th; ++y) {
            wrong += std::memcmp(&tile[static_cast<std::size_t>(y) * pitch], &expected[static_cast<std::size_t>(y) * c.tw * 4],
                                 static_cast<std::size_t>(c.tw) * 4) != 0;
            for (int k = c.tw * 4; k < pitch; ++k)
                ASSERT_EQ(tile[static_cast<std::size_t>(y) * pitch + k], 0x5A) << "written past the tile at row " << y;
        }
        EXPECT_EQ(wrong, 0) << "rows that differ";
    }
    // A spec not prepared, and a step too small for its frame, write nothing.
    const Frame16 f(16, 8, 0, 1);
    IppiResizeSpec none;
    std::vector<std::uint8_t> tile(16 * 8 * 4, 0);
    std::vector<std::uint16_t> work(64);
    EXPECT_FALSE(greytile::ResizeSamplesToTile(f.bytes.data(), f.stride, none, tile.data(), 16 * 4, work.data()));
    IppiResizeSpec spec;
    ippiResizeLinearInit_8u(IppiSize{16, 8}, IppiSize{8, 4}, &spec);
    EXPECT_FALSE(greytile::ResizeSamplesToTile(f.bytes.data(), 16, spec, tile.data(), 8 * 4, work.data()));
}

TEST(GreyTile, Cutting_shows_the_high_bytes_and_clears_past_the_frame)
{
    // Hand-built: two rows of three samples with a padded step, into a 4x3 tile.
    const std::uint16_t samples[2][3] = {{0x1234, 0xABCD, 0x00FF}, {0xFF00, 0x0100, 0x7F80}};
    std::vector<std::uint8_t> bytes;
    for (const auto& row : samples) {
        for (std::uint16_t s : row) {
            bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(s >> 8));
        }
        bytes.insert(bytes.end(), {0xEE, 0xEE});
    }
    std::vector<std::uint8_t> tile(4 * 3 * 4, 0x77);
    greytile::CutSamplesToTile(bytes.data(), 8, 3, 2, tile.data(), 16, 4, 3);
    auto px = [&](int x, int y) {
        std::uint32_t v;
        std::memcpy(&v, &tile[static_cast<std::size_t>(y) * 16 + x * 4], 4);
        return v;
    };
    EXPECT_EQ(px(0, 0), 0xFF121212u);
    EXPECT_EQ(px(1, 0), 0xFFABABABu);
    EXPECT_EQ(px(2, 0), 0xFF000000u);
    EXPECT_EQ(px(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(px(1, 1), 0xFF010101u);
    EXPECT_EQ(px(2, 1), 0xFF7F7F7Fu);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(px(3, y), 0u) << "column past the frame, row " << y;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(px(x, 2), 0u) << "row past the frame, column " << x;

    // A frame larger than the tile is cut at the tile's edges (rows of 9 and 37 samples).
    for (const int width : {9, 37}) {
        const Frame16 f(width, 5, 4, static_cast<unsigned>(width));
        const std::vector<std::uint8_t> grey = f.Grey();
        std::vector<std::uint8_t> cut(8 * 3 * 4);
        greytile::CutSamplesToTile(f.bytes.data(), f.stride, f.width, f.height, cut.data(), 8 * 4, 8, 3);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(0, std::memcmp(&cut[static_cast<std::size_t>(y) * 32], &grey[static_cast<std::size_t>(y) * width * 4], 32))
                << width << " samples a row, row " << y;
    }
}

// ---- through the display window ----------------------------------------------------------------

class GreyTileWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        QVXD3D::ClearFatalForTest();
    }
    void TearDown() override { SetVantorApp(nullptr); }

    std::unique_ptr<CND3DWnd> Build(const char* edition, int w, int h)
    {
        SetVantorApp(nullptr);
        app_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(edition).value());
        SetVantorApp(app_.get());
        auto wnd = std::make_unique<CND3DWnd>(1, 1);
        wnd->SetPrompts(&prompts_);
        wnd->SetTileSize(w, h);
        auto* widget = new QWidget;
        widget->resize(w, h);
        view_ = std::make_unique<ui::CWnd>();
        view_->CreateWnd(widget);
        wnd->SetViewWindow(0, view_->GetSafeHwnd());
        wnd->SetViewShown(0, true);
        EXPECT_EQ(wnd->RecreateDevice(0), display::D3D_OK);
        return wnd;
    }
    static std::vector<std::uint8_t> Tile(CND3DWnd& wnd)
    {
        const display::Texture& t = *wnd.SystemTexture(DisplayLayer::Video);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(wnd.GetTileWidth()) * wnd.GetTileHeight() * 4);
        for (int y = 0; y < wnd.GetTileHeight(); ++y)
            std::memcpy(&out[static_cast<std::size_t>(y) * wnd.GetTileWidth() * 4], t.Bits() + static_cast<std::ptrdiff_t>(y) * t.Pitch(),
                        static_cast<std::size_t>(wnd.GetTileWidth()) * 4);
        return out;
    }

    ui::ScriptedPrompts prompts_{"NorvPhoto"};
    std::unique_ptr<CVantorApp> app_;
    std::unique_ptr<ui::CWnd> view_;
};

TEST_F(GreyTileWindowTest, A_16_bit_frame_fills_its_tile_as_its_full_grey_image_did)
{
    // Each case: the frame straight into the tile, then its full grey image (cut or padded to
    // the size the window reads, as the hand-off made it) through CopyVideoTile: the same tile.
    struct Case {
        const char* edition;
        float scale;
        int sourceW, sourceH;  // the view's source size
        int frameW, frameH;
        int code;
    } cases[] = {
        {"BCL", 1.25f, 20, 10, 20, 10, 0},                        // resized, as the demo rig's fiber views
        {"BCL", 2.0f, 32, 16, 32, 16, 0},                         // resized by 2
        {"BCL", 1.0f, 16, 8, 21, 9, 0},                           // cut at the tile's edges
        {"BCL", 1.0f, 16, 8, 11, 5, 0},                           // padded with zeros
        {"BC", 1.0f, 16, 8, 16, 8, 0},                            // copied
        {"BCL", 2.0f, 32, 16, 30, 16, CND3DWnd::kNotFromSamples},  // another size than the view's
        {"BC", 2.0f, 32, 16, 32, 16, CND3DWnd::kNotFromSamples},   // decimated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " scale " + std::to_string(c.scale) + " frame " + std::to_string(c.frameW) + "x" +
                     std::to_string(c.frameH));
        auto wnd = Build(c.edition, 16, 8);
        wnd->SetSourceSize(0, c.sourceW, c.sourceH);
        const float scales[CND3DWnd::kMaxViews] = {c.scale, 1, 1, 1, 1, 1, 1, 1};
        wnd->SetScaleTable(scales);
        const Frame16 f(c.frameW, c.frameH, 2, static_cast<unsigned>(c.frameW + c.scale * 100));
        ASSERT_EQ(wnd->CopyVideoTileFromSamples(0, f.bytes.data(), f.stride, f.width, f.height), c.code);
        if (c.code != 0)
            continue;
        const std::vector<std::uint8_t> fromSamples = Tile(*wnd);
        // The old image: the frame cut or padded to the source size (scaled) or the tile size.
        const bool scaled = c.scale != 1.0f;
        const int iw = scaled ? c.sourceW : 16, ih = scaled ? c.sourceH : 8;
        std::vector<std::uint8_t> image(static_cast<std::size_t>(iw) * ih * 4, 0);
        const std::vector<std::uint8_t> grey = f.Grey();
        for (int y = 0; y < std::min(ih, c.frameH); ++y)
            std::memcpy(&image[static_cast<std::size_t>(y) * iw * 4], &grey[static_cast<std::size_t>(y) * c.frameW * 4],
                        static_cast<std::size_t>(std::min(iw, c.frameW)) * 4);
        ASSERT_EQ(wnd->CopyVideoTile(0, reinterpret_cast<const DWORD*>(image.data())), 0);
        EXPECT_EQ(fromSamples, Tile(*wnd));
    }
}

} // namespace
