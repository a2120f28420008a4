// The blend shader on OpenGL against the processor blend, for every row of the blend formula
// table (which of arena, track and contour are present) and several coefficient sets, the
// device's texture uploads, presents and stretch copies.
#include <QWidget>

#include <gtest/gtest.h>

#include <future>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "platform/display/blend.h"
#include "platform/display/device.h"
#include "platform/display/shaderfile.h"
#include "platform/display/viewwindow.h"
#include "platform/ui/wnd.h"

using namespace display;

namespace {

// 8 rows, one per presence pattern (bit 0 arena, bit 1 track, bit 2 contour), 16 columns of
// varied colours. An absent layer pixel is black, with an alpha that must not count.
struct LayerFixture {
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 8;
    std::vector<std::uint8_t> video, track, arena, contour;

    LayerFixture()
    {
        const std::size_t bytes = kWidth * kHeight * 4;
        video.resize(bytes);
        track.resize(bytes);
        arena.resize(bytes);
        contour.resize(bytes);
        std::uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<std::uint8_t>(seed >> 16);
        };
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
                for (int ch = 0; ch < 4; ++ch)
                    video[i + ch] = next();
                auto fill = [&](std::vector<std::uint8_t>& layer, bool present) {
                    for (int ch = 0; ch < 3; ++ch)
                        layer[i + ch] = present ? next() : 0;
                    if (present && (layer[i] | layer[i + 1] | layer[i + 2]) == 0)
                        layer[i + static_cast<std::size_t>(x % 3)] = 1;  // only one channel set
                    layer[i + 3] = present ? next() : static_cast<std::uint8_t>(x % 2 ? 255 : 0);
                };
                fill(arena, (y & 1) != 0);
                fill(track, (y & 2) != 0);
                fill(contour, (y & 4) != 0);
            }
        }
    }
};

class TestWindow {
public:
    TestWindow()
    {
        auto* widget = new QWidget;
        widget->resize(LayerFixture::kWidth, LayerFixture::kHeight);
        wnd_.CreateWnd(widget);
    }
    HWND hwnd() const { return wnd_.GetSafeHwnd(); }

private:
    ui::CWnd wnd_;
};

// A device set up with four layers, a render target and the blend shader, as the display window
// does.
struct BlendRig {
    std::unique_ptr<Direct3D> d3d;
    std::unique_ptr<Device> device;
    std::unique_ptr<Texture> sys[4], pool[4];
    std::unique_ptr<Surface> target;
    std::unique_ptr<VertexBuffer> quad;
    std::unique_ptr<VertexDeclaration> decl;
    std::unique_ptr<ShaderCode> code;
    std::unique_ptr<PixelShader> shader;

    ~BlendRig()
    {
        shader.reset();
        code.reset();
        decl.reset();
        quad.reset();
        target.reset();
        for (auto& t : sys)
            t.reset();
        for (auto& t : pool)
            t.reset();
        device.reset();
    }

    void Build(DeviceType type, HWND hwnd, int w, int h)
    {
        d3d = Direct3D::Create(0x80000020u);
        if (type == DeviceType::Hardware) {
            ASSERT_TRUE(d3d->HasOpenGL()) << d3d->OpenGLError();
        }
        PresentParameters pp;
        pp.BackBufferWidth = static_cast<UINT>(w);
        pp.BackBufferHeight = static_cast<UINT>(h);
        pp.BackBufferFormat = Format::A8R8G8B8;
        ASSERT_EQ(d3d->CreateDevice(0, type, hwnd, D3DCREATE_MULTITHREADED, &pp, &device), D3D_OK);
        ASSERT_EQ(device->IsOpenGL(), type == DeviceType::Hardware);
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(device->CreateTexture(w, h, 1, 0, Format::A8R8G8B8, Pool::SystemMem, &sys[i]), D3D_OK);
            ASSERT_EQ(device->CreateTexture(w, h, 1, 0, Format::A8R8G8B8, Pool::Default, &pool[i]), D3D_OK);
        }
        ASSERT_EQ(device->CreateRenderTarget(w, h, Format::A8R8G8B8, &target), D3D_OK);
        ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(QuadVertex), &quad), D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(quad->Lock(0, 0, &data, 0), D3D_OK);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        const QuadVertex v[4] = {{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
                                 {fw, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0},
                                 {0, fh, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
                                 {fw, fh, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
        std::memcpy(data, v, sizeof(v));
        quad->Unlock();
        ASSERT_EQ(device->CreateVertexDeclaration({{0, 0, DeclUsage::PositionT, 0}}, &decl), D3D_OK);
        std::string errors;
        ASSERT_EQ(device->CompileShaderFromFile(ShaderPath("layers.frag"), "Main", "ps_3_0", 0, &code, &errors),
                  D3D_OK)
            << errors;
        ASSERT_EQ(device->CreatePixelShader(code.get(), &shader), D3D_OK);
        const char* names[4] = {"m_pStageTexture", "m_pTrTexture", "m_pArenaTexture", "m_pContTexture"};
        for (int i = 0; i < 4; ++i) {
            ConstantDesc desc;
            ASSERT_EQ(code->GetConstantDesc(code->GetConstantByName(names[i]), &desc), D3D_OK) << names[i];
            EXPECT_EQ(desc.Kind, ConstantKind::Sampler);
            device->SetTexture(desc.RegisterIndex, pool[i].get());
        }
        device->SetPixelShader(shader.get());
        device->SetVertexDeclaration(decl.get());
        device->SetStreamSource(0, quad.get(), 0, sizeof(QuadVertex));
    }

    void Load(int layer, const std::vector<std::uint8_t>& pixels)
    {
        LockedRect locked;
        ASSERT_EQ(sys[layer]->LockRect(&locked, nullptr, 0), D3D_OK);
        const int rowBytes = static_cast<int>(sys[layer]->Width()) * 4;
        for (UINT y = 0; y < sys[layer]->Height(); ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, pixels.data() + y * rowBytes,
                        static_cast<std::size_t>(rowBytes));
        sys[layer]->UnlockRect();
        ASSERT_EQ(device->UpdateTexture(sys[layer].get(), pool[layer].get()), D3D_OK);
    }

    std::vector<std::uint8_t> Draw(const BlendCoefficients& k)
    {
        code->SetFloat(device.get(), code->GetConstantByName("m_fCoeffCont"), k.contour);
        code->SetFloat(device.get(), code->GetConstantByName("m_fCoeffTr"), k.track);
        code->SetFloat(device.get(), code->GetConstantByName("m_fCoeffAr"), k.arena);
        device->SetRenderTarget(0, target.get());
        device->Clear(0xFFFFFFFFu);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), D3D_OK);
        device->EndScene();
        return target->ReadPixels();
    }
};

const BlendCoefficients kCoefficientSets[] = {
    {0.0f, 0.0f, 0.5f},    // the start values: contour and track opaque, arena half
    {0.25f, 0.6f, 0.8f},   // every layer partly transparent
    {1.0f, 1.0f, 1.0f},    // every layer invisible: the video everywhere
    {1.5f, -0.5f, 0.3f},   // outside [0, 1]: extrapolated, then clamped by the 8-bit target
};

class BlendTest : public ::testing::TestWithParam<DeviceType> {};

TEST_P(BlendTest, Device_blend_matches_processor_blend_for_every_formula_row)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    LayerFixture f;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(GetParam(), window.hwnd(), LayerFixture::kWidth, LayerFixture::kHeight));
    // Texture order of the rig: video, track, arena, contour.
    ASSERT_NO_FATAL_FAILURE(rig.Load(0, f.video));
    ASSERT_NO_FATAL_FAILURE(rig.Load(1, f.track));
    ASSERT_NO_FATAL_FAILURE(rig.Load(2, f.arena));
    ASSERT_NO_FATAL_FAILURE(rig.Load(3, f.contour));
    const int pitch = LayerFixture::kWidth * 4;
    for (const BlendCoefficients& k : kCoefficientSets) {
        std::vector<std::uint8_t> expected(f.video.size());
        ComposeLayers(f.video.data(), pitch, f.track.data(), pitch, f.arena.data(), pitch, f.contour.data(), pitch,
                      LayerFixture::kWidth, LayerFixture::kHeight, k, expected.data(), pitch);
        const std::vector<std::uint8_t> got = rig.Draw(k);
        ASSERT_EQ(got.size(), expected.size());
        for (int y = 0; y < LayerFixture::kHeight; ++y) {
            int worst = 0;
            for (int x = 0; x < pitch; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * pitch + x;
                worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
            }
            EXPECT_LE(worst, 1) << "formula row " << y << " (arena " << (y & 1) << ", track " << ((y >> 1) & 1)
                                << ", contour " << ((y >> 2) & 1) << "), coefficients " << k.contour << "/"
                                << k.track << "/" << k.arena;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OpenGLAndProcessor, BlendTest,
                         ::testing::Values(DeviceType::Hardware, DeviceType::Reference),
                         [](const auto& info) { return info.param == DeviceType::Hardware ? "OpenGL" : "Processor"; });

TEST(ProcessorBlend, Follows_the_formula_table_on_known_values)
{
    // video 200, layer 100 on every channel, coefficients 0.25 contour / 0.5 track / 0.75 arena.
    const std::uint8_t s[4] = {200, 200, 200, 200}, x[4] = {100, 100, 100, 100}, none[4] = {0, 0, 0, 255};
    const BlendCoefficients k{0.25f, 0.5f, 0.75f};
    struct Case {
        bool a, t, c;
        float expected;
    } cases[] = {
        {false, false, false, 200.0f},
        {true, false, false, 200 * 0.75f + 100 * 0.25f},
        {false, true, false, 200 * 0.5f + 100 * 0.5f},
        {false, false, true, 200 * 0.25f + 100 * 0.75f},
        {true, true, false, 200 * 0.75f * 0.5f + 100 * 0.25f * 0.5f + 100 * 0.5f},
        {true, false, true, 200 * 0.25f * 0.75f + 100 * 0.25f * 0.25f + 100 * 0.75f},
        {false, true, true, 200 * 0.25f * 0.5f + 100 * 0.25f * 0.5f + 100 * 0.75f},
        {true, true, true, 200 * 0.25f * 0.75f * 0.5f + 100 * 0.25f * 0.25f * 0.5f + 100 * 0.25f * 0.5f + 100 * 0.75f},
    };
    for (const Case& c : cases) {
        std::uint8_t out[4];
        BlendPixel(s, c.t ? x : none, c.a ? x : none, c.c ? x : none, k, out);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(out[ch], c.expected, 0.5f) << c.a << c.t << c.c;
    }
}

// The processor blend copies runs of pixels without an overlay in one go and blends the rest one
// by one: whatever the width (odd, even), the pitches (wider than the rows) and where the overlay
// pixels lie (first, last, adjacent, alone, an alpha-only pixel that counts as absent), each pixel
// is the one-pixel blend of its layers.
TEST(ProcessorBlend, Composing_runs_gives_every_pixel_its_own_blend)
{
    const BlendCoefficients k{0.25f, 0.6f, 0.8f};
    for (const int width : {1, 2, 3, 7, 16, 33}) {
        const int height = 5, pitch = width * 4 + 12;
        std::vector<std::uint8_t> video(static_cast<std::size_t>(pitch) * height), track(video.size(), 0),
            arena(video.size(), 0), contour(video.size(), 0), out(video.size(), 0);
        for (std::size_t i = 0; i < video.size(); ++i)
            video[i] = static_cast<std::uint8_t>(i * 37 + 11);
        unsigned seed = static_cast<unsigned>(width) * 2654435761u;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                std::uint8_t* px[3] = {&track[static_cast<std::size_t>(y) * pitch + x * 4],
                                       &arena[static_cast<std::size_t>(y) * pitch + x * 4],
                                       &contour[static_cast<std::size_t>(y) * pitch + x * 4]};
                const bool edge = x == 0 || x == width - 1;
                for (int layer = 0; layer < 3; ++layer) {
                    const unsigned pick = (seed >> (8 + 4 * layer)) & 7u;
                    if (pick == 0 || (edge && layer == y % 3)) {
                        px[layer][layer] = static_cast<std::uint8_t>(40 + 50 * layer);
                        px[layer][3] = 255;
                    } else if (pick == 1) {
                        px[layer][3] = 255;  // alpha only: not present
                    }
                }
            }
        ComposeLayers(video.data(), pitch, track.data(), pitch, arena.data(), pitch, contour.data(), pitch, width,
                      height, k, out.data(), pitch);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * pitch + x * 4;
                std::uint8_t expected[4];
                BlendPixel(&video[at], &track[at], &arena[at], &contour[at], k, expected);
                EXPECT_EQ(std::memcmp(&out[at], expected, 4), 0) << "width " << width << " at " << x << "," << y;
            }
        for (int y = 0; y < height; ++y)
            for (int b = width * 4; b < pitch; ++b)
                EXPECT_EQ(out[static_cast<std::size_t>(y) * pitch + b], 0) << "written past the row, width " << width;
    }
}

TEST(DeviceTextures, Upload_copies_only_the_regions_locked_since_the_last_upload)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    LayerFixture f;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(DeviceType::Hardware, window.hwnd(), LayerFixture::kWidth, LayerFixture::kHeight));
    const std::vector<std::uint8_t> zero(f.video.size(), 0);
    for (int layer = 0; layer < 4; ++layer)
        ASSERT_NO_FATAL_FAILURE(rig.Load(layer, zero));
    // The uploads read the textures when the renderer carries them out: a draw read back waits
    // for them, so that the write without a lock below comes after them.
    rig.Draw({1, 1, 1});
    // Lock and write columns 0-3 of rows 0-1; write column 8 of row 0 without a lock.
    Texture& video = *rig.sys[0];
    LockedRect locked;
    const Rect region{0, 0, 4, 2};
    ASSERT_EQ(video.LockRect(&locked, &region, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
        std::memset(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, 0x80, 16);
    video.UnlockRect();
    std::memset(const_cast<std::uint8_t*>(video.Bits()) + 8 * 4, 0x80, 4);
    ASSERT_EQ(video.DirtyRects().size(), 1u);
    ASSERT_EQ(rig.device->UpdateTexture(rig.sys[0].get(), rig.pool[0].get()), D3D_OK);
    EXPECT_TRUE(video.DirtyRects().empty());
    const std::vector<std::uint8_t> got = rig.Draw({1, 1, 1});
    EXPECT_EQ(got[0], 0x80);
    EXPECT_EQ(got[(1 * LayerFixture::kWidth + 3) * 4], 0x80);
    EXPECT_EQ(got[8 * 4], 0) << "a pixel written without a lock is not uploaded";
    EXPECT_EQ(got[(2 * LayerFixture::kWidth) * 4], 0);
}

TEST(DeviceTextures, Lock_outside_the_texture_or_twice_is_refused)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(DeviceType::Reference, window.hwnd(), 16, 8));
    LockedRect locked;
    const Rect outside{8, 0, 17, 8};
    EXPECT_EQ(rig.sys[0]->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(rig.sys[0]->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(rig.sys[0]->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(rig.sys[0]->UnlockRect(), D3D_OK);
    EXPECT_EQ(rig.sys[0]->UnlockRect(), D3DERR_INVALIDCALL);
    EXPECT_EQ(rig.pool[0]->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "default-pool textures cannot be locked";
}

TEST(DeviceShader, A_text_that_does_not_compile_fails_with_the_compiler_text)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(DeviceType::Hardware, window.hwnd(), 16, 8));
    norv::test::TempDir temp;
    const std::string bad = (temp / "bad_layers.frag").string();
    {
        FILE* file = std::fopen(bad.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("#version 330\nvoid main() { undefined_call(); }\n", file);
        std::fclose(file);
    }
    std::unique_ptr<ShaderCode> code;
    std::string errors;
    EXPECT_LT(rig.device->CompileShaderFromFile(bad, "Main", "ps_3_0", 0, &code, &errors), 0);
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(code, nullptr);
    std::remove(bad.c_str());
    errors.clear();
    EXPECT_LT(rig.device->CompileShaderFromFile(bad, "Main", "ps_3_0", 0, &code, &errors), 0) << "missing file";
}

TEST(DeviceLoss, Lost_device_reports_on_present_until_reset)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(DeviceType::Hardware, window.hwnd(), 16, 8));
    SwapChain* chain = rig.device->GetSwapChain0();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->Present(nullptr), D3D_OK);
    rig.device->SimulateDeviceLost();
    EXPECT_EQ(chain->Present(nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(rig.device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    PresentParameters pp = rig.device->GetPresentParameters();
    EXPECT_EQ(rig.device->Reset(&pp), D3DERR_DEVICELOST) << "no reset while still lost";
    rig.device->SimulateDeviceReady();
    EXPECT_EQ(rig.device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(rig.device->Reset(&pp), D3D_OK);
    EXPECT_EQ(rig.device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(rig.device->GetSwapChain0()->Present(nullptr), D3D_OK);
}

} // namespace

// ---- work the device's thread carries out after the call returned --------------------------

namespace {

std::vector<std::uint8_t> SolidPixels(int w, int h, std::uint32_t bgra)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < out.size(); i += 4)
        std::memcpy(out.data() + i, &bgra, 4);
    return out;
}

std::uint32_t PixelAt(const std::vector<std::uint8_t>& pixels, int width, int x, int y)
{
    std::uint32_t v;
    std::memcpy(&v, pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4, 4);
    return v;
}

} // namespace

TEST(DeviceTextures, Upload_reads_the_newest_whole_lock_and_keeps_a_later_lock_for_the_next_upload)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(DeviceType::Hardware, window.hwnd(), LayerFixture::kWidth, LayerFixture::kHeight));
    const auto zero = SolidPixels(LayerFixture::kWidth, LayerFixture::kHeight, 0);
    for (int layer = 1; layer < 4; ++layer)
        ASSERT_NO_FATAL_FAILURE(rig.Load(layer, zero));
    // The renderer is held: the upload of the first colour is still queued when the texture is
    // locked and written again with a second colour. No second copy of the layer is kept, so
    // the upload reads the texture when it runs: the layer shows the second colour, whole (a
    // lock is never read half-written), and the second lock's region stays for the next upload.
    std::promise<void> release;
    rig.device->HoldOwnerThread(release.get_future().share());
    ASSERT_NO_FATAL_FAILURE(rig.Load(0, SolidPixels(LayerFixture::kWidth, LayerFixture::kHeight, 0xFF112233u)));
    EXPECT_TRUE(rig.sys[0]->IsUploading());
    LockedRect locked;
    ASSERT_EQ(rig.sys[0]->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < LayerFixture::kHeight; ++y)
        std::memset(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, 0x77, LayerFixture::kWidth * 4);
    ASSERT_EQ(rig.sys[0]->UnlockRect(), D3D_OK);
    release.set_value();
    const auto shown = rig.Draw({1, 1, 1});
    EXPECT_EQ(PixelAt(shown, LayerFixture::kWidth, 0, 0), 0x77777777u);
    EXPECT_EQ(PixelAt(shown, LayerFixture::kWidth, 15, 7), 0x77777777u);
    EXPECT_EQ(rig.sys[0]->DirtyRects().size(), 1u) << "the second lock waits for the next upload";
    EXPECT_FALSE(rig.sys[0]->IsUploading());
}

// A layer uploaded again after a draw (which leaves another unit active) goes into its own
// texture: before, the second upload of the same texture went into the last drawn unit's
// texture (the contour's), which then hid every overlay under the video.
TEST(DeviceTextures, A_second_upload_of_a_layer_after_a_draw_writes_that_layer)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(DeviceType::Hardware, window.hwnd(), LayerFixture::kWidth, LayerFixture::kHeight));
    const std::size_t bytes = static_cast<std::size_t>(LayerFixture::kWidth) * LayerFixture::kHeight * 4;
    const std::vector<std::uint8_t> zero(bytes, 0), first(bytes, 0x40), second(bytes, 0x90);
    std::vector<std::uint8_t> contour(bytes, 0);
    const std::uint32_t mark = 0xFF00C0FFu;
    std::memcpy(contour.data() + (2 * LayerFixture::kWidth + 5) * 4, &mark, 4);
    for (int layer : {1, 2})
        ASSERT_NO_FATAL_FAILURE(rig.Load(layer, zero));
    ASSERT_NO_FATAL_FAILURE(rig.Load(3, contour));
    ASSERT_NO_FATAL_FAILURE(rig.Load(0, first));
    const BlendCoefficients opaqueContour{0.0f, 1.0f, 1.0f};
    ASSERT_EQ(PixelAt(rig.Draw(opaqueContour), LayerFixture::kWidth, 0, 0), 0x40404040u);
    ASSERT_NO_FATAL_FAILURE(rig.Load(0, second));
    const auto got = rig.Draw(opaqueContour);
    EXPECT_EQ(PixelAt(got, LayerFixture::kWidth, 0, 0), 0x90909090u) << "the video as uploaded the second time";
    EXPECT_EQ(PixelAt(got, LayerFixture::kWidth, 5, 2), mark) << "the contour kept";
}

TEST(DevicePresent, A_present_shows_the_back_buffer_as_it_was_when_presented)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(DeviceType::Hardware, window.hwnd(), LayerFixture::kWidth, LayerFixture::kHeight));
    SwapChain* chain = rig.device->GetSwapChain0();
    Surface* back = chain->GetBackBuffer();
    ASSERT_EQ(back->Width(), static_cast<UINT>(LayerFixture::kWidth));
    // What overwrites the back buffer right after the present: a stretch copy into it, or a
    // clear of it as the render target.
    for (const bool byStretch : {true, false}) {
        SCOPED_TRACE(byStretch ? "stretch" : "clear");
        const std::uint64_t before = LastPresentedFrame(window.hwnd()).count;
        rig.device->SetRenderTarget(0, rig.target.get());
        rig.device->Clear(0xFF102030u);
        ASSERT_EQ(rig.device->StretchRect(rig.target.get(), nullptr, back, nullptr, TextureFilter::Linear), D3D_OK);
        ASSERT_EQ(chain->Present(nullptr), D3D_OK);
        if (byStretch) {
            rig.device->Clear(0xFF405060u);
            rig.device->StretchRect(rig.target.get(), nullptr, back, nullptr, TextureFilter::Linear);
        } else {
            rig.device->SetRenderTarget(0, back);
            rig.device->Clear(0xFF405060u);
        }
        const PresentedFrame frame = LastPresentedFrame(window.hwnd());
        EXPECT_EQ(frame.count, before + 1);
        ASSERT_EQ(frame.width, LayerFixture::kWidth);
        EXPECT_EQ(PixelAt(frame.pixels, frame.width, 3, 3), 0xFF102030u);
        ASSERT_EQ(chain->Present(nullptr), D3D_OK);
        EXPECT_EQ(PixelAt(LastPresentedFrame(window.hwnd()).pixels, frame.width, 3, 3), 0xFF405060u);
    }
}

TEST(DeviceStretch, Stretch_copy_matches_the_processor_stretch)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(DeviceType::Hardware, window.hwnd(), LayerFixture::kWidth, LayerFixture::kHeight));
    // The render target gets the video layer as it is (the draw without a pixel shader).
    LayerFixture f;
    ASSERT_NO_FATAL_FAILURE(rig.Load(0, f.video));
    rig.device->SetPixelShader(nullptr);
    rig.device->SetRenderTarget(0, rig.target.get());
    ASSERT_EQ(rig.device->BeginScene(), D3D_OK);
    ASSERT_EQ(rig.device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), D3D_OK);
    rig.device->EndScene();
    ASSERT_EQ(rig.target->ReadPixels(), f.video);
    const int pitch = LayerFixture::kWidth * 4;
    struct Case {
        int w, h;
        int tolerance;
    } cases[] = {{16, 8, 0}, {20, 10, 1}, {12, 6, 1}, {40, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::unique_ptr<Surface> out;
        ASSERT_EQ(rig.device->CreateRenderTarget(c.w, c.h, Format::A8R8G8B8, &out), D3D_OK);
        ASSERT_EQ(rig.device->StretchRect(rig.target.get(), nullptr, out.get(), nullptr, TextureFilter::Linear), D3D_OK);
        const auto got = out->ReadPixels();
        std::vector<std::uint8_t> expected(got.size());
        StretchLinear(f.video.data(), pitch, 0, 0, LayerFixture::kWidth, LayerFixture::kHeight, expected.data(), c.w * 4,
                      c.w, c.h);
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
        EXPECT_LE(worst, c.tolerance);
    }
}

namespace {

// Pseudo-random pixels, every channel varied (a swapped or shifted channel shows).
std::vector<std::uint8_t> NoisePixels(int w, int h, std::uint32_t seed)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::uint8_t& b : pixels) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return pixels;
}

std::shared_ptr<const std::uint8_t> Shared(const std::vector<std::uint8_t>& pixels)
{
    auto copy = std::make_shared<std::vector<std::uint8_t>>(pixels);
    return std::shared_ptr<const std::uint8_t>(copy, copy->data());
}

int WorstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int worst = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

} // namespace

// The renderer's stretch copy of a whole noisy surface, shrunk as the views are (by an odd
// factor, to an odd width) and enlarged, against the processor stretch. The tolerance holds for
// a renderer that filters in 256ths, as the software renderer the tests run on does.
TEST(DeviceStretch, Stretch_copy_of_noise_matches_the_processor_stretch_shrunk_and_enlarged)
{
    NORV_REQUIRE_DISPLAY();
    TestWindow window;
    BlendRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Build(DeviceType::Hardware, window.hwnd(), LayerFixture::kWidth, LayerFixture::kHeight));
    constexpr int kW = 64, kH = 48;
    const auto noise = NoisePixels(kW, kH, 777);
    std::unique_ptr<Surface> source;
    ASSERT_EQ(rig.device->CreateRenderTarget(kW, kH, Format::A8R8G8B8, &source), D3D_OK);
    ASSERT_EQ(rig.device->UploadToSurface(source.get(), Rect{0, 0, kW, kH}, Shared(noise), kW * 4), D3D_OK);
    ASSERT_EQ(source->ReadPixels(), noise);
    for (const auto& [w, h] : {std::pair{37, 27}, std::pair{91, 70}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::unique_ptr<Surface> out;
        ASSERT_EQ(rig.device->CreateRenderTarget(w, h, Format::A8R8G8B8, &out), D3D_OK);
        ASSERT_EQ(rig.device->StretchRect(source.get(), nullptr, out.get(), nullptr, TextureFilter::Linear), D3D_OK);
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(w) * h * 4);
        StretchLinear(noise.data(), kW * 4, 0, 0, kW, kH, expected.data(), w * 4, w, h);
        EXPECT_LE(WorstDifference(out->ReadPixels(), expected), 1);
    }
}

// A picture stretched on the processor onto a whole back buffer is what the surface reads and
// what a present shows, on both devices; a later copy onto part of the back buffer keeps the
// picture around it. Parts written into a render target are read in the order written, and a
// clear of the whole target replaces them.
TEST(DevicePresent, A_processor_picture_is_presented_read_and_kept_under_a_later_part)
{
    NORV_REQUIRE_DISPLAY();
    for (const DeviceType type : {DeviceType::Hardware, DeviceType::Reference}) {
        SCOPED_TRACE(type == DeviceType::Hardware ? "OpenGL" : "processor");
        TestWindow window;
        BlendRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.Build(type, window.hwnd(), LayerFixture::kWidth, LayerFixture::kHeight));
        constexpr int kW = LayerFixture::kWidth, kH = LayerFixture::kHeight;
        SwapChain* chain = rig.device->GetSwapChain0();
        Surface* back = chain->GetBackBuffer();
        // Made from a 27 x 13 picture with a pitch wider than its rows.
        constexpr int kSw = 27, kSh = 13, kPitch = 30 * 4;
        const auto picture = NoisePixels(30, kSh, 99);
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(kW) * kH * 4);
        StretchLinear(picture.data(), kPitch, 0, 0, kSw, kSh, expected.data(), kW * 4, kW, kH);
        ASSERT_EQ(rig.device->StretchPixels(picture.data(), kPitch, kSw, kSh, back, nullptr), D3D_OK);
        EXPECT_EQ(back->ReadPixels(), expected);
        ASSERT_EQ(chain->Present(nullptr), D3D_OK);
        EXPECT_EQ(LastPresentedFrame(window.hwnd()).pixels, expected);

        rig.device->SetRenderTarget(0, rig.target.get());
        rig.device->Clear(0xFF102030u);
        const Rect corner{0, 0, 4, 3};
        ASSERT_EQ(rig.device->StretchRect(rig.target.get(), &corner, back, &corner, TextureFilter::Linear), D3D_OK);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (x < 4 && y < 3)
                    expected[(static_cast<std::size_t>(y) * kW + x) * 4 + 0] = 0x30,
                    expected[(static_cast<std::size_t>(y) * kW + x) * 4 + 1] = 0x20,
                    expected[(static_cast<std::size_t>(y) * kW + x) * 4 + 2] = 0x10,
                    expected[(static_cast<std::size_t>(y) * kW + x) * 4 + 3] = 0xFF;
        ASSERT_EQ(chain->Present(nullptr), D3D_OK);
        EXPECT_EQ(LastPresentedFrame(window.hwnd()).pixels, expected);
        EXPECT_EQ(back->ReadPixels(), expected);

        // A new whole picture, then a processor part over it: the present shows the part on the
        // picture, and so does a read.
        const auto second = NoisePixels(kSw, kSh, 5);
        StretchLinear(second.data(), kSw * 4, 0, 0, kSw, kSh, expected.data(), kW * 4, kW, kH);
        ASSERT_EQ(rig.device->StretchPixels(second.data(), kSw * 4, kSw, kSh, back, nullptr), D3D_OK);
        const Rect inner{5, 2, 11, 6};
        const auto small = NoisePixels(3, 2, 6);
        StretchLinear(small.data(), 12, 0, 0, 3, 2, expected.data() + (2 * kW + 5) * 4, kW * 4, inner.Width(),
                      inner.Height());
        ASSERT_EQ(rig.device->StretchPixels(small.data(), 12, 3, 2, back, &inner), D3D_OK);
        ASSERT_EQ(chain->Present(nullptr), D3D_OK);
        EXPECT_EQ(LastPresentedFrame(window.hwnd()).pixels, expected);
        EXPECT_EQ(back->ReadPixels(), expected);

        // Two parts over one rectangle, then one inside it: the newest pixels of each.
        const Rect part{2, 1, 6, 5};
        const std::vector<std::uint8_t> a(4 * 4 * 4, 0x11), b(4 * 4 * 4, 0x22), c(4, 0x33);
        ASSERT_EQ(rig.device->UploadToSurface(rig.target.get(), part, Shared(a), 16), D3D_OK);
        ASSERT_EQ(rig.device->UploadToSurface(rig.target.get(), part, Shared(b), 16), D3D_OK);
        ASSERT_EQ(rig.device->UploadToSurface(rig.target.get(), Rect{3, 2, 4, 3}, Shared(c), 4), D3D_OK);
        auto target = rig.target->ReadPixels();
        EXPECT_EQ(PixelAt(target, kW, 2, 1), 0x22222222u);
        EXPECT_EQ(PixelAt(target, kW, 3, 2), 0x33333333u);
        EXPECT_EQ(PixelAt(target, kW, 6, 1), 0xFF102030u);
        ASSERT_EQ(rig.device->UploadToSurface(rig.target.get(), part, Shared(a), 16), D3D_OK);
        rig.device->Clear(0xFF405060u);
        target = rig.target->ReadPixels();
        EXPECT_EQ(PixelAt(target, kW, 2, 1), 0xFF405060u);
    }
}
