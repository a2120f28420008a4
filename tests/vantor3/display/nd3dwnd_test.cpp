// The display window on a real device: grid geometry, tile copies with their result codes and
// scaling, rendering and presenting, device loss, the render thread, and the device wrapper's
// error texts through the prompts seam.
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "platform/display/viewwindow.h"
#include "platform/ui/prompts.h"
#include "platform/ui/wnd.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/display/renderthread.h"

namespace {

// The string opens with two line breaks, so a test joins it straight onto the error text. A text
// that ends in a line break of its own, as the one for a missing window does, therefore shows
// three breaks in a row before this sentence.
constexpr const char* kFatal = "\n\nDirect3D cannot continue.";
// Takes the place of kFatal when the failure is survivable: RecreateDevice then goes on with the
// reference device and still answers D3D_OK. The breaks inside the sentence are part of the text
// the tests compare, so rewrapping it changes what they accept.
constexpr const char* kSwitching =
    "\n\nSwitching to the reference rasterizer, a\nsoftware device that implements the entire\nDirect3D feature "
    "set, but runs very slowly.";

// A top-level widget wrapped in a ui::CWnd, so that a test has a real window handle to give to a
// view. The fixture keeps these behind unique_ptr, so the CWnd stays at one address while the list
// of windows grows.
class ViewWindow {
public:
    ViewWindow(int w, int h)
    {
        auto* widget = new QWidget;
        widget->resize(w, h);
        wnd_.CreateWnd(widget);
    }
    HWND hwnd() const { return wnd_.GetSafeHwnd(); }

private:
    ui::CWnd wnd_;
};

// Packs blue into the lowest byte, then green, red and alpha, which is the B, G, R, A byte order
// of a texel in little-endian memory. Pixel(1, 2, 3) is 0xFF030201. The arguments come blue first,
// the reverse of QColor's order.
DWORD Pixel(int b, int g, int r, int a = 255)
{
    // Nothing is masked, so each component has to lie in 0 to 255; a larger one would spill into
    // the next channel.
    return static_cast<DWORD>(b | (g << 8) | (r << 16) | (a << 24));
}

std::vector<DWORD> Solid(int w, int h, DWORD colour) { return std::vector<DWORD>(static_cast<std::size_t>(w) * h, colour); }

// Reads from pixels packed without gaps between rows, as the render target and the presented
// frames are read here. `width` is the width of the whole image, not of a tile: in a target 48
// wide, pixel (3, 3) starts at byte (3 * 48 + 3) * 4 = 588.
DWORD At(const std::vector<std::uint8_t>& pixels, int width, int x, int y)
{
    DWORD v;
    std::memcpy(&v, pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4, 4);
    return v;
}

// The counterpart of At for a layer's texture. Rows are stepped by the texture's pitch, because a
// row may take more bytes than its texels need; x and y count from the corner of the whole layer,
// not of a tile.
DWORD TexelOf(const display::Texture& t, int x, int y)
{
    DWORD v;
    std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(y) * t.Pitch() + x * 4, 4);
    return v;
}

// Starts from what the machine really offers and lets the caller spoil one property, so a test
// depends only on the property it changes. The parameter is a plain function pointer: a lambda
// converts to it only if it captures nothing.
std::unique_ptr<display::Direct3D> SurveyWith(void (*change)(display::AdapterSurvey&))
{
    display::AdapterSurvey survey = display::SurveyMachine();
    change(survey);
    return std::make_unique<display::Direct3D>(std::vector<display::AdapterSurvey>{survey});
}

class DisplayWindowTest : public ::testing::Test {
protected:
    // The record of a reported fatal error is static and silences later message boxes, so it is
    // cleared here; otherwise a test of one fatal error would change what the next test sees.
    // Edition BC is the default, and tests of resizing choose another one before they build a
    // window.
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        QVXD3D::ClearFatalForTest();
        SetEdition("BC");
    }
    // Runs before the fixture's members are destroyed, so the global application pointer is
    // already null when app_ goes.
    void TearDown() override { SetVantorApp(nullptr); }

    void SetEdition(const char* letters)
    {
        // The global pointer is emptied first because the assignment below destroys the previous
        // application, and the pointer must not name it while that happens.
        SetVantorApp(nullptr);
        app_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(letters).value());
        SetVantorApp(app_.get());
    }

    // A window of `views` views in a grid of order n, tiles w × h, the first `windowed` views
    // (all: -1) with a window of the tile's size and shown; the device made for view 0.
    std::unique_ptr<CND3DWnd> Build(int views, int n, int w, int h, bool create = true, int windowed = -1)
    {
        auto wnd = std::make_unique<CND3DWnd>(views, n);
        wnd->SetPrompts(&prompts_);
        wnd->SetTileSize(w, h);
        // A negative count means every view gets a window. A smaller count leaves the later views
        // without one, which is how a test gets a grid with room for more views than it shows.
        if (windowed < 0)
            windowed = views;
        // Source and tile start at the same size, so a copy is one to one until a test sets
        // another source size or scale.
        for (int i = 0; i < views; ++i)
            wnd->SetSourceSize(i, w, h);
        // The windows are attached without being placed, since no device exists yet. They are
        // placed after RecreateDevice has succeeded, where each move is expected to answer D3D_OK.
        for (int i = 0; i < windowed; ++i)
            AddWindow(*wnd, i, w, h, false);
        if (create) {
            EXPECT_EQ(wnd->RecreateDevice(0), display::D3D_OK) << Texts();
            for (int i = 0; i < windowed; ++i)
                EXPECT_EQ(wnd->MoveViewWindow(i, 0, 0, w, h), display::D3D_OK);
        }
        return wnd;
    }

    // Gives view `view` a shown window of w × h (placed at that size when `place`).
    void AddWindow(CND3DWnd& wnd, int view, int w, int h, bool place = true)
    {
        // Windows are appended in the order of the calls, so windows_[i] belongs to view i only
        // when the list was empty before and the views were added from 0 upwards. Tests that build
        // several windows in a loop clear the list after each round.
        windows_.push_back(std::make_unique<ViewWindow>(w, h));
        wnd.SetViewWindow(view, windows_.back()->hwnd());
        wnd.SetViewShown(view, true);
        if (place) {
            EXPECT_EQ(wnd.MoveViewWindow(view, 0, 0, w, h), display::D3D_OK);
        }
    }

    // Joins the prompts so far, each in brackets, to be printed when an expectation fails. The
    // result is empty when nothing was shown.
    std::string Texts() const
    {
        std::string all;
        for (const std::string& t : prompts_.Texts())
            all += "[" + t + "]";
        return all;
    }

    // CND3DWnd is given the address of this object, so the fixture has to outlive each window
    // built from it. A window held in a local variable of the test body is gone before the
    // fixture's members are.
    ui::ScriptedPrompts prompts_{"NorvPhoto"};
    std::unique_ptr<CVantorApp> app_;
    std::vector<std::unique_ptr<ViewWindow>> windows_;
};

TEST_F(DisplayWindowTest, Five_views_make_a_3x3_grid_filled_column_by_column)
{
    auto wnd = Build(5, 3, 16, 8);
    ASSERT_TRUE(wnd->IsReady());
    EXPECT_EQ(wnd->GetLayerWidth(), 48);
    EXPECT_EQ(wnd->GetLayerHeight(), 24);
    // With a grid of order 3, view i lies in column i / 3 and row i % 3: view 4 is in column 1,
    // row 1.
    struct Tile {
        int column, row;
    } expected[5] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}};
    for (int i = 0; i < 5; ++i) {
        // The right and bottom edges are one less than the next tile's start. View 4 gives (16, 8,
        // 31, 15) although its tile is 16 by 8 texels, and code that treats these edges as
        // exclusive leaves out the last column and row.
        const display::Rect r = wnd->TileRect(i);
        EXPECT_EQ(r, (display::Rect{16 * expected[i].column, 8 * expected[i].row, 16 * expected[i].column + 15,
                                    8 * expected[i].row + 7}))
            << "view " << i;
    }
    // The first render clears every tile; then each view's colour lands in its own tile.
    wnd->RenderAndPresent(1);
    // Each view has a colour of its own, so a tile that lands in another view's place shows up as
    // a wrong colour and not as a match by chance.
    const DWORD colours[5] = {Pixel(10, 0, 0), Pixel(0, 20, 0), Pixel(0, 0, 30), Pixel(40, 40, 0), Pixel(0, 50, 50)};
    for (int i = 0; i < 5; ++i) {
        const auto image = Solid(16, 8, colours[i]);
        EXPECT_EQ(wnd->CopyVideoTile(i, image.data()), 0);
    }
    ASSERT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
    const auto target = wnd->RenderTarget()->ReadPixels();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(At(target, 48, 16 * expected[i].column + 3, 8 * expected[i].row + 3), colours[i]) << "view " << i;
    // Tiles without a view stay cleared.
    EXPECT_EQ(At(target, 48, 16 + 3, 16 + 3), 0u);
    // The empty places are column 1, row 2, and column 2, row 0, where views 5 and 6 would lie if
    // the window had them. They read as zero in all four channels, alpha included.
    EXPECT_EQ(At(target, 48, 32 + 3, 3), 0u);
    // The last column of a tile is written by the copy but lies outside the locked rectangle:
    // it is never uploaded, so never shown.
    EXPECT_EQ(TexelOf(*wnd->SystemTexture(DisplayLayer::Video), 15, 3), colours[0]);
    EXPECT_EQ(At(target, 48, 15, 3), 0u);
    // Every view was presented into its window at the window's size.
    for (int i = 0; i < 5; ++i) {
        const display::PresentedFrame frame = display::LastPresentedFrame(windows_[static_cast<std::size_t>(i)]->hwnd());
        // The count is 2 because this view was presented by the render that cleared the tiles and
        // again by the one that showed the colours.
        EXPECT_EQ(frame.count, 2u) << "view " << i;
        EXPECT_EQ(frame.width, 16);
        EXPECT_EQ(frame.height, 8);
    }
}

TEST_F(DisplayWindowTest, The_layers_hold_the_grid_of_the_views_with_windows_and_grow_keeping_every_tile)
{
    // Room for eight views in a 3 x 3 grid, four of them with windows: a 2 x 2 grid.
    auto wnd = Build(8, 3, 16, 8, true, 4);
    ASSERT_TRUE(wnd->IsReady());
    // The order of the grid follows the views that have windows, not the 3 passed to the
    // constructor: four windows fit in 2 x 2, so the layers are 32 by 16 instead of 48 by 24.
    EXPECT_EQ(wnd->GetGridOrder(), 2);
    EXPECT_EQ(wnd->GetLayerWidth(), 32);
    EXPECT_EQ(wnd->GetLayerHeight(), 16);
    EXPECT_EQ(wnd->RenderTarget()->Width(), 32u);
    // In the smaller grid view 3 is in column 1, row 1. After the grid has grown to order 3 the
    // same view is in column 1, row 0, at (16, 0, 31, 7), so the place of a tile must be asked for
    // again after a window is added.
    EXPECT_EQ(wnd->TileRect(3), (display::Rect{16, 8, 31, 15}));
    // A view outside the grid has no tile: nothing is written for it.
    const auto other = Solid(16, 8, Pixel(9, 9, 9));
    BYTE* bits = nullptr;
    int pitch = 0;
    // Code 2 means the view cannot take the tile, here because it lies outside the grid. It is
    // distinct from code 1, the answer while the device objects do not exist yet.
    EXPECT_EQ(wnd->CopyVideoTile(4, other.data()), 2);
    EXPECT_EQ(wnd->LockArenaTile(4, &bits, &pitch), 2);
    wnd->ClearAllLayers(4);

    wnd->RenderAndPresent(1);
    const DWORD colours[5] = {Pixel(10, 0, 0), Pixel(0, 20, 0), Pixel(0, 0, 30), Pixel(40, 40, 0), Pixel(0, 50, 50)};
    for (int i = 0; i < 4; ++i) {
        const auto image = Solid(16, 8, colours[i]);
        ASSERT_EQ(wnd->CopyVideoTile(i, image.data()), 0);
    }
    ASSERT_EQ(wnd->LockArenaTile(3, &bits, &pitch), 0);
    // Marks a single arena texel at (2, 2) inside view 3's tile. `bits` points at the corner of
    // the tile, so the offset is pitch times the row plus four bytes per column. After the growth
    // the mark is looked for at (16 + 2, 2) of the layer.
    std::memcpy(bits + 2 * pitch + 2 * 4, &colours[4], 4);
    ASSERT_EQ(wnd->UnlockArenaTile(), 0);
    ASSERT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);

    // A fifth view's window grows the grid to 3 x 3; every tile moves to its new place with its
    // pixels, in the layers and on screen.
    AddWindow(*wnd, 4, 16, 8);
    EXPECT_EQ(wnd->GetGridOrder(), 3);
    EXPECT_EQ(wnd->GetLayerWidth(), 48);
    EXPECT_EQ(wnd->GetLayerHeight(), 24);
    EXPECT_EQ(wnd->TileRect(3), (display::Rect{16, 0, 31, 7}));
    // Both textures are asked for after the grid has grown, and the width of 48 is checked before
    // any texel is read, because the positions used below lie outside a layer of the old size.
    const display::Texture& video = *wnd->SystemTexture(DisplayLayer::Video);
    const display::Texture& arena = *wnd->SystemTexture(DisplayLayer::Arena);
    ASSERT_EQ(video.Width(), 48u);
    for (int i = 0; i < 4; ++i) {
        const display::Rect r = wnd->TileRect(i);
        EXPECT_EQ(TexelOf(video, r.left + 3, r.top + 3), colours[i]) << "view " << i;
    }
    EXPECT_EQ(TexelOf(arena, 16 + 2, 2), colours[4]);
    const auto image = Solid(16, 8, colours[4]);
    ASSERT_EQ(wnd->CopyVideoTile(4, image.data()), 0);
    ASSERT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
    const auto target = wnd->RenderTarget()->ReadPixels();
    ASSERT_EQ(target.size(), 48u * 24u * 4u);
    for (int i = 0; i < 5; ++i) {
        const display::Rect r = wnd->TileRect(i);
        EXPECT_EQ(At(target, 48, r.left + 5, r.top + 5), colours[i]) << "view " << i;
        const display::PresentedFrame frame = display::LastPresentedFrame(windows_[static_cast<std::size_t>(i)]->hwnd());
        // The width is asserted before At runs, since At does not check its position and an empty
        // frame would have no pixels to read.
        ASSERT_EQ(frame.width, 16) << "view " << i;
        EXPECT_EQ(At(frame.pixels, 16, 5, 5), colours[i]) << "view " << i;
    }
}

TEST_F(DisplayWindowTest, A_resized_view_shows_the_layers_as_they_were_without_new_tiles)
{
    // The layers' device copies outlive a reset: a still picture (a paused file) is drawn again
    // at the new size from what was uploaded before, not from empty copies.
    auto wnd = Build(2, 2, 16, 8);
    // The first render clears the tiles, so it has to come before the copies; pictures copied
    // ahead of it would be wiped.
    wnd->RenderAndPresent(1);
    const DWORD colours[2] = {Pixel(0, 70, 0), Pixel(0, 0, 90)};
    for (int i = 0; i < 2; ++i) {
        const auto image = Solid(16, 8, colours[i]);
        ASSERT_EQ(wnd->CopyVideoTile(i, image.data()), 0);
    }
    ASSERT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
    // One view is enlarged to twice its tile and then the other is shrunk to half of it. No tile
    // is copied in between, so the colours seen after each step can only come from what was
    // uploaded earlier.
    for (const auto& [view, w, h] : {std::tuple{1, 32, 16}, std::tuple{0, 8, 4}}) {
        ASSERT_EQ(wnd->MoveViewWindow(view, 0, 0, w, h), display::D3D_OK);
        ASSERT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
        for (int i = 0; i < 2; ++i) {
            const display::PresentedFrame frame = display::LastPresentedFrame(windows_[static_cast<std::size_t>(i)]->hwnd());
            ASSERT_GT(frame.width, 0);
            // The middle pixel is taken because it exists at each size used here, and with a tile
            // of one colour the scaling does not alter its value.
            EXPECT_EQ(At(frame.pixels, frame.width, frame.width / 2, frame.height / 2), colours[i])
                << "view " << i << " after view " << view << " became " << w << " x " << h;
        }
    }
    EXPECT_EQ(display::LastPresentedFrame(windows_[1]->hwnd()).width, 32);
    EXPECT_EQ(display::LastPresentedFrame(windows_[0]->hwnd()).width, 8);
}

TEST_F(DisplayWindowTest, Every_texel_of_full_size_tiles_lands_on_its_own_pixel)
{
    // Four 640 x 480 views: with no overlay the blend is the video itself, texel for texel.
    auto wnd = Build(4, 2, 640, 480);
    wnd->RenderAndPresent(1);
    std::vector<DWORD> image(640 * 480);
    for (int i = 0; i < 4; ++i) {
        // The multiplication scatters consecutive positions over the 32 bits, so neighbouring
        // texels differ and a picture shifted by one pixel is counted as wrong. The view number is
        // added to tell the tiles apart, and the alpha byte is forced to 255.
        for (std::size_t p = 0; p < image.size(); ++p)
            image[p] = static_cast<DWORD>(p * 2654435761u + static_cast<DWORD>(i)) | 0xFF000000u;
        ASSERT_EQ(wnd->CopyVideoTile(i, image.data()), 0);
    }
    ASSERT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
    const auto target = wnd->RenderTarget()->ReadPixels();
    const display::Texture& video = *wnd->SystemTexture(DisplayLayer::Video);
    int wrong = 0;
    for (int i = 0; i < 4; ++i) {
        const display::Rect r = wnd->TileRect(i);
        // The loops stop before r.right and r.bottom, which are already the last column and row of
        // the tile. Those lie outside the uploaded rectangle, so the target does not hold their
        // texels and they would count as wrong.
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                wrong += At(target, 1280, x, y) != TexelOf(video, x, y);
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(DisplayWindowTest, Recreating_a_ready_device_replaces_it_and_keeps_rendering)
{
    auto wnd = Build(1, 1, 16, 8);
    ASSERT_EQ(wnd->RecreateDevice(0), display::D3D_OK);
    ASSERT_TRUE(wnd->IsReady());
    // The new device has new layers, which its first render clears. The copy therefore comes after
    // this call, as it does with a first device.
    wnd->RenderAndPresent(1);
    const auto video = Solid(16, 8, Pixel(5, 6, 7));
    EXPECT_EQ(wnd->CopyVideoTile(0, video.data()), 0);
    EXPECT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
    EXPECT_EQ(At(wnd->RenderTarget()->ReadPixels(), 16, 1, 1), Pixel(5, 6, 7));
}

TEST_F(DisplayWindowTest, Tile_operations_before_the_device_objects_exist_answer_1)
{
    // The view has a window and sizes here but no device was made. The tile operations then answer
    // 1 without touching the pointers or the layers, while a render answers D3D_OK and draws
    // nothing, so a render can be asked for at any time.
    auto wnd = Build(1, 1, 16, 8, false);
    const auto image = Solid(16, 8, Pixel(1, 2, 3));
    EXPECT_EQ(wnd->CopyVideoTile(0, image.data()), 1);
    EXPECT_EQ(wnd->CopyTrackTile(0, image.data()), 1);
    EXPECT_EQ(wnd->CopyContourTile(0, image.data()), 1);
    BYTE* bits = nullptr;
    int pitch = 0;
    EXPECT_EQ(wnd->LockArenaTile(0, &bits, &pitch), 1);
    EXPECT_EQ(wnd->UnlockArenaTile(), 1);
    EXPECT_EQ(wnd->ClearLayerTile(nullptr, 0), 1);
    EXPECT_FALSE(wnd->IsReady());
    EXPECT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
}

TEST_F(DisplayWindowTest, Decimating_1280x960_by_2_fills_a_640x480_tile)
{
    auto wnd = Build(1, 1, 640, 480);
    wnd->SetSourceSize(0, 1280, 960);
    const float scales[CND3DWnd::kMaxViews] = {2.0f, 1, 1, 1, 1, 1, 1, 1};
    wnd->SetScaleTable(scales);
    std::vector<DWORD> source(1280 * 960);
    // Each source pixel stores its own position, y in the upper half and x in the lower.
    // Decimation by 2 must pick whole pixels without mixing them: tile texel (10, 3) has to hold
    // source (20, 6), which is 0x00060014. An averaging filter would fail this.
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            source[static_cast<std::size_t>(y) * 1280 + x] = static_cast<DWORD>(y) << 16 | static_cast<DWORD>(x);
    ASSERT_EQ(wnd->CopyVideoTile(0, source.data()), 0);
    const display::Texture& tile = *wnd->SystemTexture(DisplayLayer::Video);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += TexelOf(tile, x, y) != (static_cast<DWORD>(2 * y) << 16 | static_cast<DWORD>(2 * x));
    EXPECT_EQ(wrong, 0);
}

TEST_F(DisplayWindowTest, Scale_picks_copy_decimation_or_resize_by_edition)
{
    // Edition BC copies at scale 1 and at 0.5 and decimates at 2, while BCL and BCM resize at the
    // scales other than 1 tried here. A scale of 2 without a source size answers 2 in both kinds
    // of edition, since there is no frame size to read by.
    struct Case {
        const char* edition;
        float scale;
        bool sourceSet;
        int code;
        const char* what;  // "copy", "decimate", "resize"
    } cases[] = {
        {"BC", 1.0f, true, 0, "copy"},      {"BC", 0.5f, true, 0, "copy"},   {"BC", 2.0f, true, 0, "decimate"},
        {"BC", 2.0f, false, 2, ""},         {"BCL", 1.0f, true, 0, "copy"},  {"BCL", 2.0f, true, 0, "resize"},
        {"BCM", 0.5f, true, 0, "resize"},   {"BCL", 2.0f, false, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " scale " + std::to_string(c.scale));
        SetEdition(c.edition);
        auto wnd = Build(1, 1, 16, 8);
        // Below scale 1 the source keeps the size of the tile. The resize case at 0.5 therefore
        // goes from 16 by 8 to 16 by 8, and the copy case at 0.5 reads exactly one tile of pixels.
        const int sw = c.scale >= 1.0f ? static_cast<int>(16 * c.scale) : 16;
        const int sh = c.scale >= 1.0f ? static_cast<int>(8 * c.scale) : 8;
        if (c.sourceSet)
            wnd->SetSourceSize(0, sw, sh);
        else
            wnd->SetSourceSize(0, 0, 0);
        const float scales[CND3DWnd::kMaxViews] = {c.scale, 1, 1, 1, 1, 1, 1, 1};
        wnd->SetScaleTable(scales);
        std::vector<DWORD> source(static_cast<std::size_t>(sw) * sh);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = Pixel(static_cast<int>(i % 251), static_cast<int>(i % 13) * 10, 7);
        ASSERT_EQ(wnd->CopyTrackTile(0, source.data()), c.code);
        if (c.code != 0)
            continue;
        std::vector<DWORD> expected(16 * 8);
        if (std::string(c.what) == "copy") {
            // Taking the first 128 pixels is correct only because the source is 16 wide in each of
            // the copy cases; with a wider source each row would have to be cut on its own.
            std::copy(source.begin(), source.begin() + 16 * 8, expected.begin());
        } else if (std::string(c.what) == "decimate") {
            CND3DWnd::DownsampleImage(sw, sh, static_cast<int>(c.scale), expected.data(), source.data());
        } else {
            IppiResizeSpec spec;
            ippiResizeLinearInit_8u(IppiSize{sw, sh}, IppiSize{16, 8}, &spec);
            int bytes = 0;
            ippiResizeGetBufferSize_8u(&spec, 4, &bytes);
            // The extra byte keeps the buffer from being empty, so data() points at real storage
            // whatever size the library asks for.
            std::vector<Ipp8u> buffer(static_cast<std::size_t>(bytes) + 1);
            ippiResizeLinear_8u_C4R(reinterpret_cast<const Ipp8u*>(source.data()), sw * 4,
                                    reinterpret_cast<Ipp8u*>(expected.data()), 16 * 4, &spec, buffer.data());
        }
        const display::Texture& tile = *wnd->SystemTexture(DisplayLayer::Track);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(TexelOf(tile, x, y), expected[static_cast<std::size_t>(y) * 16 + x]) << x << "," << y;
        // AddWindow appends, so the windows of this round are dropped before the next case builds
        // its own.
        windows_.clear();
    }
}

// A mark drawn at a source point (a board corner found in the frame) lies on the texel of the
// video tile that shows that point, whichever way the view's tile takes its frame: cut to a tile
// larger than the frame, decimated, or resized. The old marks scaled by tile over frame size and
// missed in the first two.
TEST_F(DisplayWindowTest, Marks_at_source_points_lie_where_the_video_tile_shows_those_points)
{
    const struct {
        const char* edition;
        float scale;
        int sw, sh;  // the frame
    } cases[] = {
        {"BCG", 1.0f, 16, 8},   // a frame smaller than the 32 x 16 tile, shown 1:1
        {"BCG", 2.0f, 64, 32},  // decimated by 2
        {"BCL", 2.0f, 64, 32},  // resized to the tile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " scale " + std::to_string(c.scale));
        SetEdition(c.edition);
        auto wnd = Build(1, 1, 32, 16);
        wnd->SetSourceSize(0, c.sw, c.sh);
        const float scales[CND3DWnd::kMaxViews] = {c.scale, 1, 1, 1, 1, 1, 1, 1};
        wnd->SetScaleTable(scales);
        // A bright 2 x 2 block at the corner, in an image of the size the copy reads.
        const int cx = c.sw * 5 / 8, cy = c.sh / 2;
        // At scale 1 the copy reads an image of the tile's size, and at any other scale one of the
        // frame's size. The image has to be built to match, or the copy would take its rows with
        // the wrong length.
        const bool fromSource = c.scale != 1.0f;
        const int iw = fromSource ? c.sw : 32, ih = fromSource ? c.sh : 16;
        std::vector<DWORD> frame(static_cast<std::size_t>(iw) * ih, Pixel(0, 0, 0));
        // The block covers two pixels each way so that decimation by 2 still meets one of them.
        // For the 64 x 32 frame the corner is (40, 16) and must appear at tile texel (20, 8); for
        // the 16 x 8 frame it is (10, 4) and stays there.
        for (int y = cy; y < cy + 2; ++y)
            for (int x = cx; x < cx + 2; ++x)
                frame[static_cast<std::size_t>(y) * iw + x] = Pixel(255, 255, 255);
        ASSERT_EQ(wnd->CopyVideoTile(0, frame.data()), 0);
        ASSERT_EQ(wnd->DrawSourceMarks(0, {{static_cast<float>(cx), static_cast<float>(cy)}}, 2, Pixel(0, 255, 0)), 0);

        const display::Texture& video = *wnd->SystemTexture(DisplayLayer::Video);
        const display::Texture& arena = *wnd->SystemTexture(DisplayLayer::Arena);
        int bx = -1, by = -1, brightest = -1;
        // The box starts inside out, with left past the edge and right at -1. The first marked
        // texel sets all four sides, and a right still at -1 afterwards means that no mark was
        // found.
        int left = 32, right = -1, top = 16, bottom = -1;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                // The strict comparison keeps the first of equally bright texels in row order, so
                // in the copied case the upper left texel of the block stands for the corner.
                if (const int b = static_cast<int>(TexelOf(video, x, y) & 0xFF); b > brightest) {
                    brightest = b;
                    bx = x;
                    by = y;
                }
                if (TexelOf(arena, x, y) == Pixel(0, 255, 0)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        ASSERT_GT(brightest, 0) << "the corner is not on the video tile";
        ASSERT_GE(right, 0) << "no mark was drawn";
        // The middle of the mark may be one texel away from the corner. That leaves room for a
        // mark with an even number of texels, whose middle falls between two of them, and for a
        // block blurred by the resize.
        EXPECT_NEAR((left + right) / 2.0, bx, 1.0) << "mark " << left << ".." << right << ", corner at " << bx;
        EXPECT_NEAR((top + bottom) / 2.0, by, 1.0) << "mark " << top << ".." << bottom << ", corner at " << by;
        windows_.clear();
    }
}

// The resize table of a view is made for the tile it fills: a tile size set after the source
// size makes it again, so the whole copy fills the new tile (it wrote the old tile's size into
// the new, smaller scratch buffer) and the copy of changed rows no longer refuses it.
TEST_F(DisplayWindowTest, A_tile_size_set_after_the_source_size_resizes_into_the_new_tile)
{
    SetEdition("BCL");
    auto wnd = Build(1, 1, 16, 8);
    wnd->SetSourceSize(0, 32, 16);
    // The scale is that of the tile set next: 32 / 8 = 4. The old tile of 16 would have matched a
    // scale of 2, so a table left over from it would be wrong in size.
    const float scales[CND3DWnd::kMaxViews] = {4.0f, 1, 1, 1, 1, 1, 1, 1};
    wnd->SetScaleTable(scales);
    wnd->SetTileSize(8, 4);
    std::vector<DWORD> source(32 * 16);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = Pixel(static_cast<int>(i % 251), static_cast<int>(i % 13) * 10, 7);
    ASSERT_EQ(wnd->CopyVideoTile(0, source.data()), 0);
    std::vector<DWORD> expected(8 * 4);
    IppiResizeSpec spec;
    ASSERT_EQ(ippiResizeLinearInit_8u(IppiSize{32, 16}, IppiSize{8, 4}, &spec), ippStsNoErr);
    int bytes = 0;
    ippiResizeGetBufferSize_8u(&spec, 4, &bytes);
    std::vector<Ipp8u> buffer(static_cast<std::size_t>(bytes) + 1);
    ippiResizeLinear_8u_C4R(reinterpret_cast<const Ipp8u*>(source.data()), 32 * 4,
                            reinterpret_cast<Ipp8u*>(expected.data()), 8 * 4, &spec, buffer.data());
    const display::Texture& tile = *wnd->SystemTexture(DisplayLayer::Video);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(TexelOf(tile, x, y), expected[static_cast<std::size_t>(y) * 8 + x]) << x << "," << y;
    // The changed rows of a drawn track image take the same table: a first, blank image is
    // copied whole, then all its rows change.
    std::vector<DWORD> drawn(source.size(), 0);
    const auto* bytes8 = reinterpret_cast<const std::uint8_t*>(drawn.data());
    // CopyDrawnRows tells images apart by their address. This first call makes the image known and
    // fills the tile; the second call, on the same address, is the one that goes through the
    // changed rows.
    wnd->CopyDrawnRows(DisplayLayer::Track, 0, bytes8, 0, 16);
    // Assigning a vector of equal size reuses the storage already held, so the address stays the
    // same. The assertion after the second copy confirms it; with a new address the call would be
    // a whole copy and would not test the rows.
    drawn = source;
    wnd->CopyDrawnRows(DisplayLayer::Track, 0, reinterpret_cast<const std::uint8_t*>(drawn.data()), 0, 16);
    ASSERT_EQ(reinterpret_cast<const std::uint8_t*>(drawn.data()), bytes8) << "the same image";
    const display::Texture& track = *wnd->SystemTexture(DisplayLayer::Track);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(TexelOf(track, x, y), expected[static_cast<std::size_t>(y) * 8 + x]) << "track " << x << "," << y;
}

TEST_F(DisplayWindowTest, Decimating_a_larger_source_than_expected_stays_inside_the_tile)
{
    auto wnd = Build(2, 2, 16, 8);
    wnd->SetSourceSize(0, 64, 32);  // four times the tile, decimated by 2
    const float scales[CND3DWnd::kMaxViews] = {2.0f, 1, 1, 1, 1, 1, 1, 1};
    wnd->SetScaleTable(scales);
    const auto source = Solid(64, 32, Pixel(9, 9, 9));
    const auto neighbour = Solid(16, 8, Pixel(1, 1, 1));
    // The neighbour is copied first. Decimated by 2, the 64 x 32 source gives 32 x 16 pixels,
    // twice the tile each way, and any row written past the eighth would then overwrite view 1's
    // colour.
    ASSERT_EQ(wnd->CopyVideoTile(1, neighbour.data()), 0);
    ASSERT_EQ(wnd->CopyVideoTile(0, source.data()), 0);
    const display::Texture& layer = *wnd->SystemTexture(DisplayLayer::Video);
    EXPECT_EQ(TexelOf(layer, 15, 7), Pixel(9, 9, 9));
    EXPECT_EQ(TexelOf(layer, 0, 8), Pixel(1, 1, 1)) << "view 1's tile below view 0 is untouched";
}

// The drawing member names the rows it changed since its last copy of an image; the tile then
// equals a whole copy of the image in every placement (copied, cut or padded to the tile,
// decimated, resized). View 0 gets the rows only, view 1 below it a whole copy each time.
TEST_F(DisplayWindowTest, Copying_the_changed_rows_of_a_drawn_image_leaves_the_tile_a_whole_copy_would)
{
    struct Case {
        const char* edition;
        float scale;
        int sw, sh;
    } cases[] = {
        {"BC", 1.0f, 20, 12}, {"BC", 1.0f, 14, 9},  {"BC", 1.0f, 26, 15},  {"BC", 0.5f, 20, 12},
        {"BC", 2.0f, 40, 24}, {"BC", 3.0f, 50, 30}, {"BCL", 2.0f, 40, 24}, {"BCL", 1.5f, 30, 18},
        {"BCM", 0.5f, 10, 6}, {"BCL", 1.0f, 20, 12},
    };
    constexpr int kW = 20, kH = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " scale " + std::to_string(c.scale) + " source " + std::to_string(c.sw) +
                     "x" + std::to_string(c.sh));
        SetEdition(c.edition);
        auto wnd = Build(2, 2, kW, kH);
        // Both views get the same scale and source size, so the only difference between their
        // tiles is the way they were copied.
        const float scales[CND3DWnd::kMaxViews] = {c.scale, c.scale, 1, 1, 1, 1, 1, 1};
        wnd->SetScaleTable(scales);
        wnd->SetSourceSize(0, c.sw, c.sh);
        wnd->SetSourceSize(1, c.sw, c.sh);
        std::vector<DWORD> image(static_cast<std::size_t>(c.sw) * c.sh);
        unsigned seed = 7;
        // Paints the rows from first up to but not including end. The seed runs on from call to
        // call, so painting a row a second time gives it new pixels and a row that was not copied
        // again shows up as different.
        auto paint = [&](std::vector<DWORD>& into, int first, int end) {
            for (int y = first; y < end; ++y)
                for (int x = 0; x < c.sw; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    into[static_cast<std::size_t>(y) * c.sw + x] = Pixel((seed >> 8) & 0xFF, (seed >> 16) & 0xFF, 40);
                }
        };
        auto bytes = [](const std::vector<DWORD>& v) { return reinterpret_cast<const std::uint8_t*>(v.data()); };
        const display::Texture& layer = *wnd->SystemTexture(DisplayLayer::Track);
        // Makes view 1 the reference by copying the whole image into it, then counts the texels in
        // which the two tiles differ. In a 2 x 2 grid view 1 lies directly below view 0, so its
        // texel is the same one kH rows further down.
        auto sameAsWholeCopy = [&](const std::vector<DWORD>& of) {
            wnd->CopyTrackTile(1, bytes(of));
            int wrong = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    wrong += TexelOf(layer, x, y) != TexelOf(layer, x, kH + y) ? 1 : 0;
            return wrong;
        };
        paint(image, 0, c.sh);
        // The range 0 to 0 names no changed row, yet the tile must be filled, because nothing of
        // this image has been copied into it before.
        wnd->CopyDrawnRows(DisplayLayer::Track, 0, bytes(image), 0, 0);
        EXPECT_EQ(sameAsWholeCopy(image), 0) << "the first copy of an image is whole";
        // The ranges are half open: {0, 1} is the first row alone and {c.sh - 1, c.sh} the last.
        // Single rows at the edges and in the middle check that a decimated or resized tile also
        // renews those of its rows that only partly depend on a changed source row.
        const int edits[][2] = {{0, 1}, {3, 5}, {c.sh - 1, c.sh}, {c.sh / 2, c.sh / 2 + 1}, {1, c.sh - 2}};
        for (const auto& e : edits) {
            paint(image, e[0], e[1]);
            wnd->CopyDrawnRows(DisplayLayer::Track, 0, bytes(image), e[0], e[1]);
            EXPECT_EQ(sameAsWholeCopy(image), 0) << "rows " << e[0] << " to " << e[1];
        }
        // A cleared tile, another image, a new display scale: whole copies again.
        wnd->ClearTrackLayers(0);
        // An empty range again, after the tile was cleared. If the window still took the image as
        // copied, the tile would stay blank here.
        wnd->CopyDrawnRows(DisplayLayer::Track, 0, bytes(image), 0, 0);
        EXPECT_EQ(sameAsWholeCopy(image), 0) << "after a clear";
        std::vector<DWORD> other(image.size());
        paint(other, 0, c.sh);
        wnd->CopyDrawnRows(DisplayLayer::Track, 0, bytes(other), 0, 0);
        EXPECT_EQ(sameAsWholeCopy(other), 0) << "another image";
        const float rescaled[CND3DWnd::kMaxViews] = {1.0f, 1.0f, 1, 1, 1, 1, 1, 1};
        wnd->SetScaleTable(rescaled);
        wnd->CopyDrawnRows(DisplayLayer::Track, 0, bytes(other), 0, 0);
        EXPECT_EQ(sameAsWholeCopy(other), 0) << "a new display scale";
        windows_.clear();
    }
}

TEST_F(DisplayWindowTest, Arena_changes_show_only_after_a_render_that_uploads_the_arena)
{
    auto wnd = Build(1, 1, 16, 8);
    // With a coefficient of 0 the arena texel is shown at full strength, so red 200 comes out as
    // exactly 200 and the check needs no tolerance.
    wnd->SetArenaCoeff(0.0f);
    wnd->RenderAndPresent(1);
    BYTE* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(wnd->LockArenaTile(0, &bits, &pitch), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const DWORD c = Pixel(0, 0, 200);
            std::memcpy(bits + y * pitch + x * 4, &c, 4);
        }
    EXPECT_EQ(wnd->UnlockArenaTile(), 0);
    // The argument 0 renders without uploading the arena. The texels are already in the system
    // texture but the target still shows zero; the same render with 1 brings them over.
    wnd->RenderAndPresent(0);
    EXPECT_EQ(At(wnd->RenderTarget()->ReadPixels(), 16, 4, 4), 0u);
    wnd->RenderAndPresent(1);
    EXPECT_EQ(At(wnd->RenderTarget()->ReadPixels(), 16, 4, 4), Pixel(0, 0, 200));
}

TEST_F(DisplayWindowTest, Simulated_loss_draws_nothing_until_reset)
{
    auto wnd = Build(2, 2, 16, 8);
    display::Device* device = wnd->GetDevice();
    ASSERT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
    const auto draws = device->DrawCount();
    const auto presents = device->PresentCount();
    device->SimulateDeviceLost();
    wnd->RenderAndPresent(1);  // draws, but the presents report the loss
    EXPECT_TRUE(wnd->IsDeviceLost());
    // Read after the render that met the loss, since that render still drew. From here on the
    // count must stand still, through the lost renders and through the one that resets the device.
    const auto drawsAtLoss = device->DrawCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
    EXPECT_EQ(device->DrawCount(), drawsAtLoss);
    // The present that failed is not counted either, so the count is still the one from before the
    // loss.
    EXPECT_EQ(device->PresentCount(), presents);
    device->SimulateDeviceReady();
    EXPECT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);  // resets, draws nothing yet
    EXPECT_EQ(device->DrawCount(), drawsAtLoss);
    EXPECT_FALSE(wnd->IsDeviceLost());
    ASSERT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
    EXPECT_GT(device->DrawCount(), draws);
    // Compared with the count before the loss, exactly one more present for each of the two views:
    // the resetting render added none.
    EXPECT_EQ(device->PresentCount(), presents + 2) << "both views presented again";
    EXPECT_TRUE(prompts_.Texts().empty()) << Texts();
}

TEST_F(DisplayWindowTest, Two_renders_in_one_timer_tick_draw_once)
{
    auto wnd = Build(1, 1, 16, 8);
    double now = 1.0;
    // The test drives the timer through `now`. The clock is installed at 1.0 and moved to 2.0, so
    // the application time is 1.0. The second render finds no time passed since the first and
    // draws nothing, which is why the draw count rises by one and not by two.
    wnd->GetFrameTimer().SetClock([&] { return now; });
    now = 2.0;
    const auto before = wnd->GetDevice()->DrawCount();
    wnd->RenderAndPresent(1);
    wnd->RenderAndPresent(1);
    EXPECT_EQ(wnd->GetDevice()->DrawCount(), before + 1);
    EXPECT_FLOAT_EQ(wnd->AppTime(), 1.0f);
}

TEST_F(DisplayWindowTest, Presented_frame_is_painted_into_the_view_window)
{
    auto wnd = Build(1, 1, 16, 8);
    wnd->RenderAndPresent(1);
    const auto video = Solid(16, 8, Pixel(0, 160, 0));
    wnd->CopyVideoTile(0, video.data());
    wnd->RenderAndPresent(1);
    // The present lands on the device's thread; the window's newest frame waits for it.
    EXPECT_EQ(display::LastPresentedFrame(windows_[0]->hwnd()).count, 2u);
    QWidget* widget = ui::CWnd::FromHandle(windows_[0]->hwnd())->GetWidget();
    const QImage shot = widget->grab().toImage();
    ASSERT_EQ(shot.width(), 16);
    EXPECT_EQ(shot.pixelColor(4, 4), QColor(0, 160, 0));
}

TEST_F(DisplayWindowTest, A_hidden_view_keeps_its_tile_but_is_not_presented)
{
    auto wnd = Build(2, 2, 16, 8);
    // Hidden before the first render, so the count of 0 below shows that this view was left out
    // from the start, while view 0 was presented once.
    wnd->SetViewShown(1, false);
    wnd->RenderAndPresent(1);
    EXPECT_EQ(display::LastPresentedFrame(windows_[0]->hwnd()).count, 1u);
    EXPECT_EQ(display::LastPresentedFrame(windows_[1]->hwnd()).count, 0u);
}

TEST_F(DisplayWindowTest, Without_OpenGL_the_processor_blends_and_the_log_says_so)
{
    struct Capture : NorvLogSubscriber {
        std::vector<std::string> lines;
        void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
        {
            lines.emplace_back(message);
        }
    } capture;
    // The log keeps a pointer to a local object, so the subscriber is removed as soon as the
    // device has been made. Lines written by later renders are not wanted here.
    TheNorvLog().AddSubscriber(&capture);
    auto wnd = Build(1, 1, 16, 8, false);
    // The survey reports no hardware support, which leads RecreateDevice to the processor device
    // without an error or a message box.
    wnd->SetDirect3DFactory([] { return SurveyWith([](display::AdapterSurvey& s) { s.hardware = false; }); });
    ASSERT_EQ(wnd->RecreateDevice(0), display::D3D_OK) << Texts();
    TheNorvLog().RemoveSubscriber(&capture);
    ASSERT_FALSE(wnd->GetDevice()->IsOpenGL());
    bool logged = false;
    for (const std::string& line : capture.lines)
        logged |= line.find("No OpenGL context") != std::string::npos;
    EXPECT_TRUE(logged);
    wnd->SetTrackCoeff(0.5f);
    wnd->RenderAndPresent(1);
    const auto video = Solid(16, 8, Pixel(100, 100, 100, 100));
    const auto track = Solid(16, 8, Pixel(200, 0, 0, 0));
    wnd->CopyVideoTile(0, video.data());
    wnd->CopyTrackTile(0, track.data());
    wnd->RenderAndPresent(1);
    // The track coefficient of 0.5 weighs video and track equally: blue is 100 * 0.5 + 200 * 0.5 =
    // 150, the other channels 100 * 0.5 = 50. Alpha is blended like a colour, and a track texel
    // with alpha 0 still counts as an overlay because its blue is set.
    EXPECT_EQ(At(wnd->RenderTarget()->ReadPixels(), 16, 2, 2), Pixel(150, 50, 50, 50));
    EXPECT_EQ(display::LastPresentedFrame(windows_[0]->hwnd()).count, 2u);
}

TEST_F(DisplayWindowTest, Render_thread_renders_when_RendEvent_is_set)
{
    auto wnd = Build(1, 1, 16, 8);
    struct Source : IRenderSource {
        CND3DWnd* window = nullptr;
        CRITICAL_SECTION lock;
        std::atomic<bool> arenaChanged{true};
        CND3DWnd* DisplayWindow() override { return window; }
        CRITICAL_SECTION* ProcessorLock() override { return &lock; }
        // Reads and clears the mark in one step, so a change marked while a render is under way is
        // kept for the next one and not lost.
        bool TakeArenaChanged() override { return arenaChanged.exchange(false); }
        void MakeNewTiles() override {}
    } source;
    source.window = wnd.get();
    CRenderThread thread(source);
    ASSERT_TRUE(thread.Start());
    // OpenEventA only finds an event that exists already, so it is called after the thread has
    // started.
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, "RendEvent");
    ASSERT_NE(event, nullptr);
    // The count is read before the event is set; afterwards the render thread may present at any
    // moment and the difference of one could not be relied on.
    const auto presents = wnd->GetDevice()->PresentCount();
    SetEvent(event);
    ASSERT_TRUE(thread.WaitForRenders(1, 10000));
    EXPECT_FALSE(source.arenaChanged) << "the arena mark is taken by the render";
    EXPECT_EQ(wnd->GetDevice()->PresentCount(), presents + 1);
    thread.Stop();
    CloseHandle(event);
}

TEST_F(DisplayWindowTest, Render_thread_UI_thread_and_frame_thread_work_at_the_same_time)
{
    auto wnd = Build(4, 2, 32, 16);
    wnd->RenderAndPresent(1);
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        const auto image = Solid(32, 16, Pixel(1, 2, 3));
        while (!stop)
            for (int i = 0; i < 4; ++i)
                wnd->CopyVideoTile(i, image.data());
    });
    std::thread renderer([&] {
        for (int i = 0; i < 100; ++i)
            wnd->RenderAndPresent(0);
    });
    for (int i = 0; i < 100; ++i) {
        wnd->ClearOverlayLayers(i % 4);
        wnd->RenderAndPresent(1);
    }
    // The order matters: the frame thread is stopped only after both renderers are done, so that
    // tiles change during all of their passes, and it is joined before the last render, which then
    // shows complete copies.
    renderer.join();
    stop = true;
    frames.join();
    wnd->RenderAndPresent(1);
    // Pixel (40, 20) of the 64 wide target is (8, 4) inside view 3, which lies in column 1, row 1
    // of the 32 x 16 tiles.
    EXPECT_EQ(At(wnd->RenderTarget()->ReadPixels(), 64, 40, 20), Pixel(1, 2, 3));
    EXPECT_TRUE(prompts_.Texts().empty()) << Texts();
}

// The software renderer can fall far behind the frames (a large window, a loaded machine). A
// frame thread copying its tile and a thread wanting the processor lock must not wait for it:
// while they did, the processor locks were held for as long as the renderer took, and the
// window froze.
TEST_F(DisplayWindowTest, A_renderer_that_is_behind_holds_up_neither_a_tile_copy_nor_the_processor_lock)
{
    auto wnd = Build(1, 1, 16, 8);
    if (!wnd->GetDevice()->IsOpenGL())
        GTEST_SKIP() << "only the OpenGL device renders behind its callers";
    wnd->RenderAndPresent(1);  // the first render makes the quad's objects (and waits for that)
    struct Source : IRenderSource {
        CND3DWnd* window = nullptr;
        CRITICAL_SECTION lock;
        CND3DWnd* DisplayWindow() override { return window; }
        CRITICAL_SECTION* ProcessorLock() override { return &lock; }
        bool TakeArenaChanged() override { return false; }
        void MakeNewTiles() override {}
    } source;
    InitializeCriticalSection(&source.lock);
    source.window = wnd.get();
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, "RendEvent");
    CRenderThread thread(source);
    ASSERT_TRUE(thread.Start());
    // The event may already exist before the thread starts or only afterwards, so it is opened
    // again if the first attempt gave null.
    event = event ? event : OpenEventA(EVENT_MODIFY_STATE, FALSE, "RendEvent");
    ASSERT_NE(event, nullptr);

    // The renderer's owner thread is held: every upload and present stays in flight.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    wnd->GetDevice()->HoldOwnerThread(held);
    const auto first = Solid(16, 8, Pixel(10, 20, 30));
    const auto second = Solid(16, 8, Pixel(40, 50, 60));
    // The work runs on a thread of its own so that a wait inside it cannot hang the test: the test
    // thread stays free to let the renderer go.
    auto work = std::async(std::launch::async, [&] {
        // Frames keep coming while the render thread's passes pile up behind the renderer.
        for (int i = 0; i < 4; ++i) {
            if (wnd->CopyVideoTile(0, first.data()) != 0)
                return false;
            SetEvent(event);
            // The render count runs from the start of the thread, so round i waits for pass i + 1.
            // Each pass must finish within ten seconds although none of its uploads or presents
            // can complete.
            if (!thread.WaitForRenders(static_cast<std::uint64_t>(i) + 1, 10000))
                return false;
        }
        const bool copied = wnd->CopyVideoTile(0, second.data()) == 0;
        // Entering and leaving at once is enough: it succeeds only if no pass keeps the processor
        // lock while the renderer is held.
        EnterCriticalSection(&source.lock);
        LeaveCriticalSection(&source.lock);
        return copied;
    });
    const bool done = work.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // The renderer is let go whether the wait succeeded or not, and before any check that could
    // leave the test. The future made by std::async waits for its thread when destroyed, so a
    // renderer still held could block the test for good.
    release.set_value();
    EXPECT_TRUE(done) << "a tile copy, a render pass or the processor lock waited for the renderer";
    EXPECT_TRUE(work.get());

    // Once the renderer catches up, a later pass shows the last copy.
    bool shown = false;
    // Several passes are tried because one pass may still show an earlier copy while the renderer
    // works through what had piled up. The loop ends at the first that shows the second colour.
    for (int i = 0; i < 200 && !shown; ++i) {
        SetEvent(event);
        thread.WaitForRenders(thread.RenderCount() + 1, 1000);
        // Read under the window lock, which the render thread's passes hold while they write
        // the render target.
        EnterCriticalSection(&wnd->WindowLock());
        shown = At(wnd->RenderTarget()->ReadPixels(), 16, 2, 2) == Pixel(40, 50, 60);
        LeaveCriticalSection(&wnd->WindowLock());
    }
    EXPECT_TRUE(shown);
    thread.Stop();
    CloseHandle(event);
    DeleteCriticalSection(&source.lock);
}

// The render thread's passes draw and present only the views whose tiles changed; an edit's
// render (the UI thread's) draws every view.
TEST_F(DisplayWindowTest, A_render_thread_pass_presents_only_the_views_whose_tiles_changed)
{
    auto wnd = Build(4, 2, 16, 8);
    wnd->RenderAndPresent(1);
    // Asking for the newest frame also waits for a present still under way, so the counts can be
    // compared directly after a render returns.
    auto counts = [&] {
        std::vector<std::uint64_t> c;
        for (int i = 0; i < 4; ++i)
            c.push_back(display::LastPresentedFrame(windows_[static_cast<std::size_t>(i)]->hwnd()).count);
        return c;
    };
    const std::vector<std::uint64_t> start = counts();
    const int pass = QVXD3D::kRenderWithoutWaiting;

    const auto image = Solid(16, 8, Pixel(70, 80, 90));
    ASSERT_EQ(wnd->CopyVideoTile(2, image.data()), 0);
    wnd->RenderAndPresent(pass);
    std::vector<std::uint64_t> now = counts();
    EXPECT_EQ(now[2], start[2] + 1);
    for (const int other : {0, 1, 3})
        EXPECT_EQ(now[static_cast<std::size_t>(other)], start[static_cast<std::size_t>(other)]) << other;
    // View 2 lies in column 1, row 0 of the 2x2 grid of 16x8 tiles.
    EXPECT_EQ(At(wnd->RenderTarget()->ReadPixels(), 32, 16 + 3, 3), Pixel(70, 80, 90));

    wnd->RenderAndPresent(pass);
    EXPECT_EQ(counts(), now) << "nothing changed: nothing presented";

    // Hiding and showing leaves the tile's pixels as they were, so the additional present comes
    // from the view being shown again and not from a copy.
    wnd->SetViewShown(0, false);
    wnd->SetViewShown(0, true);
    wnd->RenderAndPresent(pass);
    EXPECT_EQ(counts()[0], now[0] + 1) << "a view shown again is drawn";

    // The counts are read again because view 0 has been presented since `now` was last filled. No
    // tile changes after this, so the one more frame for each view is due to the kind of render
    // alone.
    now = counts();
    wnd->RenderAndPresent(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(counts()[static_cast<std::size_t>(i)], now[static_cast<std::size_t>(i)] + 1) << "an edit's render draws every view";
}

// A render thread's pass blends the changed tiles on the processor: the render target and the
// presented frame hold what the shader's blend of an edit's render gives (within the shader's
// rounding), overlays of every layer included, and a view whose tiles did not change keeps its
// frame.
TEST_F(DisplayWindowTest, A_render_thread_pass_shows_the_blend_an_edit_render_shows)
{
    constexpr int kW = 32, kH = 16;
    auto wnd = Build(2, 2, kW, kH);
    if (!wnd->GetDevice()->IsOpenGL())
        GTEST_SKIP() << "the processor device blends every pass on the processor";
    wnd->RenderAndPresent(1);  // the first render makes the quad's objects
    wnd->SetTrackCoeff(0.25f);
    wnd->SetContourCoeff(0.5f);
    std::vector<DWORD> video(static_cast<std::size_t>(kW) * kH), track(video.size(), 0), contour(video.size(), 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kW + x;
            // The factors keep the channels within a byte: at x = 31 and y = 15 they are 217, 195
            // and 230. Each channel follows another direction, so a shift or a swap of axes
            // changes the colours.
            video[i] = Pixel(x * 7, y * 13, (x + y) * 5);
            if ((x + 2 * y) % 5 == 0)
                track[i] = Pixel(0, 200, 0);
            if (x >= 20 && y >= 4 && y < 9)
                contour[i] = Pixel(250, 0, 120);
        }
    BYTE* bits = nullptr;
    int pitch = 0;
    // The layer is locked around the tile's own lock and released after it, in reverse order, so
    // no other user of the arena layer comes between the lock and the drawing of the line.
    wnd->LockLayer(DisplayLayer::Arena);
    ASSERT_EQ(wnd->LockArenaTile(0, &bits, &pitch), 0);
    const DWORD arenaLine = Pixel(0, 0, 180);
    for (int x = 2; x < 30; ++x)
        std::memcpy(bits + 10 * pitch + x * 4, &arenaLine, 4);
    wnd->UnlockArenaTile();
    wnd->UnlockLayer(DisplayLayer::Arena);
    // An ASSERT in here leaves only the lambda, not the test. The failure is still recorded and
    // the test reported as failed.
    auto copyTiles = [&] {
        ASSERT_EQ(wnd->CopyVideoTile(0, video.data()), 0);
        ASSERT_EQ(wnd->CopyTrackTile(0, track.data()), 0);
        ASSERT_EQ(wnd->CopyContourTile(0, contour.data()), 0);
    };
    copyTiles();
    ASSERT_EQ(wnd->RenderAndPresent(1), display::D3D_OK);
    const auto edit = wnd->RenderTarget()->ReadPixels();
    const display::PresentedFrame editFrame = display::LastPresentedFrame(windows_[0]->hwnd());
    const std::uint64_t otherView = display::LastPresentedFrame(windows_[1]->hwnd()).count;
    ASSERT_GT(editFrame.count, 0u);

    // The same tiles again, shown by render thread passes (one may be skipped while the renderer
    // is behind its presents).
    copyTiles();
    display::PresentedFrame passFrame;
    // A pass that is skipped presents nothing, so the loop asks again until the frame count has
    // risen. The limit of 200 rounds turns a pass that does not come into a failed assertion
    // instead of an endless loop.
    for (int i = 0; i < 200 && passFrame.count <= editFrame.count; ++i) {
        wnd->RenderAndPresent(QVXD3D::kRenderWithoutWaiting);
        passFrame = display::LastPresentedFrame(windows_[0]->hwnd());
    }
    ASSERT_GT(passFrame.count, editFrame.count);
    const auto pass = wnd->RenderTarget()->ReadPixels();
    // The edit's render blends what the uploads gave the renderer: the locked regions, which stop
    // one pixel short of the tile's last column and row (those keep what the first upload gave).
    // The pass composes the layers as they are: the two are compared inside those edges.
    auto worstDifference = [](const std::uint8_t* a, const std::uint8_t* b, int width, int columns, int rows) {
        int worst = 0;
        for (int y = 0; y < rows; ++y)
            for (int i = 0; i < columns * 4; ++i) {
                const std::size_t at = static_cast<std::size_t>(y) * width * 4 + static_cast<std::size_t>(i);
                worst = std::max(worst, std::abs(int(a[at]) - int(b[at])));
            }
        return worst;
    };
    // View 0's tile: the first kH rows of the 2x2 target, the first kW pixels of each.
    EXPECT_LE(worstDifference(edit.data(), pass.data(), 2 * kW, kW - 1, kH - 1), 1) << "the render target's tile";
    // (26, 6) lies in the contour's rectangle, and (1, 1) is touched by no overlay. Together they
    // rule out a pass that agrees with the edit merely because neither blended anything, or
    // because both altered the plain video.
    EXPECT_NE(At(pass, 2 * kW, 26, 6), video[6 * kW + 26]) << "the contour is blended";
    EXPECT_EQ(At(pass, 2 * kW, 1, 1), video[1 * kW + 1]) << "no overlay: the video as it is";
    ASSERT_EQ(passFrame.pixels.size(), editFrame.pixels.size());
    ASSERT_EQ(passFrame.width, kW);
    EXPECT_LE(worstDifference(passFrame.pixels.data(), editFrame.pixels.data(), kW, kW - 1, kH - 1), 1)
        << "the presented frame";
    EXPECT_EQ(display::LastPresentedFrame(windows_[1]->hwnd()).count, otherView) << "an unchanged view";
}

// A view smaller than its tile: the render thread's pass shrinks the composed tile on the
// processor, an edit's render on the renderer; the two presented frames of the same tile agree
// within the filter's rounding (the renderer here is the software one, which filters in 256ths
// as the processor does). The pass shows a tile the edit before it did not have.
TEST_F(DisplayWindowTest, A_render_thread_pass_presents_a_shrunk_view_as_an_edit_render_does)
{
    constexpr int kW = 32, kH = 16;
    auto wnd = Build(2, 2, kW, kH);
    if (!wnd->GetDevice()->IsOpenGL())
        GTEST_SKIP() << "the processor device stretches every pass on the processor";
    wnd->RenderAndPresent(1);
    // Random pixels change sharply from one to the next, so a filter that weighs or places its
    // samples a little differently gives a visible difference; a smooth picture would hide it.
    auto noise = [](std::uint32_t seed) {
        std::vector<DWORD> video(static_cast<std::size_t>(kW) * kH);
        for (DWORD& px : video) {
            seed = seed * 1103515245u + 12345u;
            px = seed;
        }
        return video;
    };
    const std::vector<DWORD> before = noise(4242), after = noise(777);
    // 32 to 19 and 16 to 9 are not whole ratios, so the weights of the filter vary across the
    // picture and the rounding is really put to work.
    ASSERT_EQ(wnd->MoveViewWindow(0, 0, 0, 19, 9), display::D3D_OK);
    ASSERT_EQ(wnd->CopyVideoTile(0, before.data()), 0);
    ASSERT_EQ(wnd->RenderAndPresent(0), display::D3D_OK);
    const display::PresentedFrame beforeFrame = display::LastPresentedFrame(windows_[0]->hwnd());
    ASSERT_EQ(beforeFrame.width, 19);
    ASSERT_EQ(beforeFrame.height, 9);

    ASSERT_EQ(wnd->CopyVideoTile(0, after.data()), 0);
    display::PresentedFrame passFrame;
    for (int i = 0; i < 200 && passFrame.count <= beforeFrame.count; ++i) {
        wnd->RenderAndPresent(QVXD3D::kRenderWithoutWaiting);
        passFrame = display::LastPresentedFrame(windows_[0]->hwnd());
    }
    ASSERT_GT(passFrame.count, beforeFrame.count);
    // The same tile is copied again so that the edit's render draws the very picture the pass has
    // shown, and the two frames differ only in where they were shrunk.
    ASSERT_EQ(wnd->CopyVideoTile(0, after.data()), 0);
    ASSERT_EQ(wnd->RenderAndPresent(0), display::D3D_OK);
    const display::PresentedFrame editFrame = display::LastPresentedFrame(windows_[0]->hwnd());
    ASSERT_EQ(passFrame.pixels.size(), editFrame.pixels.size());
    auto worst = [](const display::PresentedFrame& a, const display::PresentedFrame& b) {
        int w = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
            w = std::max(w, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
        return w;
    };
    EXPECT_LE(worst(passFrame, editFrame), 1);
    // Guards the check before it: a pass that presented the old tile, or a comparison of two stale
    // frames, would not differ from the first noise picture by more than rounding.
    EXPECT_GT(worst(passFrame, beforeFrame), 1) << "the pass shows the new tile";
}

// ---- error texts -----------------------------------------------------------------------------

TEST_F(DisplayWindowTest, No_window_for_the_device_view_is_fatal_and_closes_the_views)
{
    auto wnd = Build(2, 2, 16, 8, false);
    // Only view 0 loses its window, and it is the one the device is made for. View 1 keeps a valid
    // window, which lets the test see that the failure reaches the other views too.
    wnd->SetViewWindow(0, nullptr);
    HWND other = windows_[1]->hwnd();
    EXPECT_EQ(wnd->RecreateDevice(0), D3DAPPERR_NOWINDOW);
    ASSERT_EQ(prompts_.messageBoxes.size(), 1u);
    EXPECT_EQ(prompts_.messageBoxes[0].title, "Direct3D");
    EXPECT_EQ(prompts_.messageBoxes[0].text, std::string("No window to render to was supplied.\n") + kFatal);
    EXPECT_FALSE(IsWindow(other)) << "the view windows got a close message";
    // A second fatal failure shows nothing.
    EXPECT_EQ(wnd->RecreateDevice(0), D3DAPPERR_NOWINDOW);
    // The first failure has set the static fatal mark, so the second one answers the same code but
    // adds no box.
    EXPECT_EQ(prompts_.messageBoxes.size(), 1u);
    EXPECT_FALSE(wnd->IsReady());
}

TEST_F(DisplayWindowTest, No_compatible_device_is_fatal)
{
    struct Case {
        const char* what;
        void (*change)(display::AdapterSurvey&);
    } cases[] = {
        {"desktop format outside the candidates",
         [](display::AdapterSurvey& s) {
             // The format is changed in the desktop and in each display mode, so that no mode is
             // left that offers one of the candidates.
             s.desktop.format = display::Format::X4R4G4B4;
             for (auto& m : s.modes)
                 m.format = display::Format::X4R4G4B4;
         }},
        {"layer larger than every mode",
         [](display::AdapterSurvey& s) {
             // One mode of 8 by 8 remains, narrower than the 16 by 8 layer, so the search fails on
             // size while the format is still acceptable.
             s.modes = {s.desktop};
             s.modes[0].Width = 8;
             s.modes[0].Height = 8;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without clearing the mark the second case would show no message, and the count of one
        // text below would fail.
        QVXD3D::ClearFatalForTest();
        prompts_.messageBoxes.clear();
        auto wnd = Build(1, 1, 16, 8, false);
        // The pointer is copied so that the factory holds its own value and no reference into the
        // loop's table.
        auto change = c.change;
        wnd->SetDirect3DFactory([change] { return SurveyWith(change); });
        EXPECT_EQ(wnd->RecreateDevice(0), D3DAPPERR_NOCOMPATIBLEDEVICES);
        ASSERT_EQ(prompts_.Texts().size(), 1u);
        EXPECT_EQ(prompts_.Texts()[0], std::string("Could not find any compatible Direct3D devices.") + kFatal);
    }
}

TEST_F(DisplayWindowTest, Shader_that_does_not_compile_is_a_failure_that_falls_back_to_the_reference_device)
{
    norv::test::TempDir temp;
    const std::string bad = (temp / "layers_bad.frag").string();
    FILE* file = std::fopen(bad.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The shader is well formed up to a call of an undeclared function, so the file is found and
    // read and the failure comes from the compiler. The function's name is then looked for in the
    // text shown.
    std::fputs("#version 330\nuniform sampler2D m_pStageTexture;\nvoid main() { undefined_call(); }\n", file);
    std::fclose(file);
    auto wnd = Build(1, 1, 16, 8, false);
    wnd->SetShaderPath(bad);
    EXPECT_EQ(wnd->RecreateDevice(0), display::D3D_OK);
    std::remove(bad.c_str());
    const auto texts = prompts_.Texts();
    // Three boxes in order: the compiler's text, the name of the call that failed, and the switch
    // to the reference device. The result is still D3D_OK because the second device was made.
    ASSERT_EQ(texts.size(), 3u) << Texts();
    EXPECT_NE(texts[0].find("undefined_call"), std::string::npos) << "the compiler's own text";
    EXPECT_EQ(texts[1], "D3DXCompileShaderFromFile() - FAILED");
    EXPECT_EQ(prompts_.messageBoxes[1].title, "NorvPhoto");
    EXPECT_EQ(texts[2], std::string("Unknown Direct3D error.") + kSwitching);
    EXPECT_EQ(prompts_.messageBoxes[2].title, "Direct3D");
    EXPECT_TRUE(wnd->IsReady());
    EXPECT_FALSE(wnd->GetDevice()->IsOpenGL()) << "the reference device is the processor";
    EXPECT_TRUE(wnd->HasPixelShader());
}

TEST_F(DisplayWindowTest, Reset_failure_on_the_render_thread_is_shown_later_on_the_UI_thread)
{
    auto wnd = Build(1, 1, 16, 8);
    norv::test::TempDir temp;
    // Changing the path does nothing to the device already running; the file is read when the
    // reset makes the device objects again, and there it is missing.
    wnd->SetShaderPath((temp / "missing.frag").string());  // the reset's shader compile fails
    wnd->GetDevice()->SimulateDeviceLost();
    wnd->RenderAndPresent(1);
    wnd->GetDevice()->SimulateDeviceReady();
    HRESULT result = display::D3D_OK;
    std::thread renderer([&] { result = wnd->RenderAndPresent(1); });
    // The join comes before `result` is read, so the value written on the other thread is complete
    // and visible here.
    renderer.join();
    EXPECT_LT(result, 0) << "the failed reset is answered to the caller";
    EXPECT_TRUE(prompts_.Texts().empty()) << "no message box on the render thread";
    // The message is queued for the UI thread, and handling events here delivers it. The test
    // thread plays the part of the UI thread, which is why nothing had been shown before this
    // call.
    QCoreApplication::processEvents();
    ASSERT_FALSE(prompts_.Texts().empty());
    EXPECT_EQ(prompts_.Texts().back(), "D3DXCompileShaderFromFile() - FAILED");
    EXPECT_EQ(wnd->RenderAndPresent(1), display::D3D_OK) << "rendering without device objects draws nothing";
}

TEST_F(DisplayWindowTest, Failed_hardware_creation_switches_to_the_reference_device)
{
    auto wnd = Build(1, 1, 16, 8, false);
    wnd->SetDirect3DFactory([] {
        auto d3d = display::Direct3D::Create(0x80000020u);
        // Only the next hardware creation fails, so the reference device made after it is not
        // affected.
        d3d->FailNextHardwareCreation(display::E_OUTOFMEMORY);
        return d3d;
    });
    EXPECT_EQ(wnd->RecreateDevice(0), display::D3D_OK);
    ASSERT_EQ(prompts_.Texts().size(), 1u);
    EXPECT_EQ(prompts_.Texts()[0], std::string("Not enough memory.") + kSwitching);
    EXPECT_TRUE(wnd->IsReady());
}

TEST_F(DisplayWindowTest, Failed_reset_while_resizing_is_fatal)
{
    struct Case {
        HRESULT failure;
        const char* text;
    } cases[] = {{display::E_FAIL, "Could not reset the Direct3D device."},
                 {display::D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."}};
    for (const Case& c : cases) {
        QVXD3D::ClearFatalForTest();
        prompts_.messageBoxes.clear();
        auto wnd = Build(1, 1, 16, 8);
        // The move to 20 by 10 has to reset the device, and that reset is made to fail. Unlike a
        // failure while the device is made, this one does not fall back to the reference device:
        // the code goes back to the caller and the text ends with kFatal.
        wnd->GetDevice()->FailNextReset(c.failure);
        EXPECT_EQ(wnd->MoveViewWindow(0, 0, 0, 20, 10), c.failure);
        ASSERT_EQ(prompts_.Texts().size(), 1u);
        EXPECT_EQ(prompts_.Texts()[0], std::string(c.text) + kFatal);
    }
}

TEST_F(DisplayWindowTest, Error_messages_follow_the_code_table)
{
    EXPECT_EQ(QVXD3D::ErrorMessage(D3DAPPERR_NODIRECT3D),
              "Could not initialize Direct3D; check that the\nlatest version of DirectX is correctly installed\non "
              "your system.");
    EXPECT_EQ(QVXD3D::ErrorMessage(D3DAPPERR_NONZEROREFCOUNT),
              "A D3D object has a non-zero reference count\n(meaning things were not properly cleaned up).");
    // A code that is not in the table gets the general text instead of an empty one.
    EXPECT_EQ(QVXD3D::ErrorMessage(display::MakeResult(0x12345678u)), "Unknown Direct3D error.");
    // A warning (kind 0) adds nothing and is not fatal.
    CND3DWnd wnd(1, 1);
    wnd.SetPrompts(&prompts_);
    // Checks the third ending a message can have: with MSGWARN_CONTINUE the table's text stands
    // alone, without kFatal or kSwitching, and the static fatal mark stays unset, so later errors
    // are still shown.
    wnd.ReportError(D3DAPPERR_NULLREFDEVICE, MSGWARN_CONTINUE);
    ASSERT_EQ(prompts_.Texts().size(), 1u);
    EXPECT_EQ(prompts_.Texts()[0], QVXD3D::ErrorMessage(D3DAPPERR_NULLREFDEVICE));
    EXPECT_FALSE(QVXD3D::FatalReported());
}

} // namespace
