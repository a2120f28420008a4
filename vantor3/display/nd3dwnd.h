// CND3DWnd: puts every video view on screen. Each view has a tile in four layers (video,
// track, arena, contour), blended into one render target that holds every view as a tile; each
// shown view's tile is stretched into that view's window and presented through the view's own
// swap chain. A render of an edit (and any pass that draws every view) uploads the layers and
// blends them with the layer shader; the render thread's passes on the OpenGL device blend only
// the changed views' tiles, on the processor from the system-memory layers (a pixel without an
// overlay is the video as it is), and write those tiles into the render target.
//
// Geometry: N views in a grid of order n; view i lies in column i / n, row i % n (views fill
// the first column top to bottom, then the next). Tile w × h, layer n·w × n·h. The grid holds
// the views that have had a window: n is the smallest order (at most the one the window was
// made with) whose grid holds them, so a layout of four views takes a 2 × 2 grid however many
// sources there are. A window given to a view beyond the grid grows it: the layers, their
// device copies and the render target are made again at the new size, and every tile keeps
// its pixels. Tile operations on a view outside the grid answer 2. The tile
// rectangle of view i (locked when the tile is written, the source of the stretch) stops one
// pixel short of the tile's right and bottom edges; copies and clears still write all w × h
// pixels.
//
// Tile operations answer: 0 done; 1 no system-memory texture yet; 2 no tile size, the lock
// failed, or (when scaling) no source size; 3 the unlock failed. The texture is left unlocked
// in every case but a successful LockArenaTile.
//
// Threads and locks (lock order: a source processor's lock, then the arena lock, then one other
// layer lock or the window lock):
// - user-interface thread: construction, configuration, clears, arena drawing, coefficients,
//   renders after edits;
// - a source's frame thread: CopyVideoTile, CopyTrackTile, CopyContourTile under that source's
//   processor lock; each copy takes its layer's lock itself (recursive, so a caller may hold it);
// - the render thread: RenderAndPresent without waiting for the renderer (the current source's
//   processor lock is held only to take its arena flag, never during the pass); a pass that
//   blends on the processor holds the arena lock and then the other three layer locks while it
//   reads the changed tiles (no other thread holds one of those three while taking another).
// Each layer lock guards that layer's system-memory texture (writes, clears and its upload);
// the window lock guards the device-dependent objects, constants, render target, stretch copies
// and presents (QVXD3D).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/device.h"
#include "platform/ipp/ippi.h"
#include "platform/ui/wnd.h"
#include "vantor3/display/qvxd3d.h"
#include "vantor3/processing/displaytiles.h"

// The resize of one view's source images to the tile.
struct ViewResizeState {
    int srcWidth = 0;
    int srcHeight = 0;
    std::unique_ptr<IppiResizeSpec> spec;
    Ipp8u* buffer = nullptr;  // ippsMalloc_8u
};

class CND3DWnd : public ui::CWnd, public QVXD3D, public IDisplayTiles {
public:
    static constexpr int kMaxViews = 8;

    CND3DWnd(int viewCount, int gridOrder);
    ~CND3DWnd() override;

    // ---- configuration (user-interface thread) ----
    void SetTileSize(int width, int height);
    void SetSourceSize(int view, int width, int height);
    void SetViewWindow(int view, HWND hwnd);
    bool HasViewWindow(int view) const;
    bool IsReady() const override { return m_bReady; }
    HRESULT RecreateDevice(int view);
    HRESULT MoveViewWindow(int view, int x, int y, int width, int height);
    // The main frame's per-view scale table (kMaxViews floats; not owned). Null: all 1.0.
    void SetScaleTable(const float* scales) { m_pScaleTable = scales; }
    // The shader text to compile (default: "layers.frag" in the shaders folder beside the program).
    void SetShaderPath(std::string path) { m_shaderPath = std::move(path); }

    // ---- tiles ----
    // `image`: 32-bit pixels in the layer format, rows packed; the view's source size when the
    // copy scales, else the tile size.
    int CopyVideoTile(int view, const DWORD* image);
    // A 16-bit frame (little-endian samples, `stride` bytes a row) shown by its high bytes,
    // written straight into the view's video tile at the tile's size (greytile.h): cut to the
    // tile, or resized to it when the view scales in the photometry editions. Answers as
    // CopyVideoTile, or kNotFromSamples when the view takes this frame only as a four-byte
    // image of its source size (a decimating view, or a frame of another size than the view's
    // source size): the caller then converts it and calls CopyVideoTile.
    static constexpr int kNotFromSamples = 4;
    int CopyVideoTileFromSamples(int view, const std::uint8_t* samples, int stride, int width, int height);
    int CopyTrackTile(int view, const DWORD* image);
    int CopyContourTile(int view, const DWORD* image);
    int LockArenaTile(int view, BYTE** bits, int* pitch);
    int UnlockArenaTile();
    // The texel of view `view`'s tile that shows the source pixel (x, y), by the same choice the
    // tile copies make (a copy cut to the tile, a decimation by the view's scale, a resize from
    // the source size to the tile); false when the tile does not show it.
    bool SourceToTile(int view, double x, double y, int* tx, int* ty) const;
    // The arena tile of the view cleared and a circle of `radius` texels drawn in `colour`
    // around each source point (x, y): marks over what the video tile shows there. Answers as
    // LockArenaTile.
    int DrawSourceMarks(int view, const std::vector<std::array<float, 2>>& points, int radius, DWORD colour);
    int ClearLayerTile(display::Texture* layer, int view);
    void ClearAllLayers(int view);
    void ClearOverlayLayers(int view);
    void ClearVideoAndTrackLayers(int view);
    void ClearTrackLayers(int view);
    void ClearArenaLayer(int view);
    void ClearVideoLayer(int view);
    static void DownsampleImage(int srcWidth, int srcHeight, int factor, DWORD* dst, const DWORD* src);

    // ---- blend coefficients ----
    void SetArenaCoeff(float value);
    void SetContourCoeff(float value);
    void SetTrackCoeff(float value);
    float GetArenaCoeff() const { return m_fCoeffAr; }
    float GetContourCoeff() const { return m_fCoeffCont; }
    float GetTrackCoeff() const { return m_fCoeffTr; }

    // ---- IDisplayTiles (the drawing member) ----
    void LockLayer(DisplayLayer layer) override;
    void UnlockLayer(DisplayLayer layer) override;
    void CopyContourTile(int view, const std::uint8_t* image) override;
    void CopyTrackTile(int view, const std::uint8_t* image) override;
    void CopyDrawnRows(DisplayLayer layer, int view, const std::uint8_t* image, int firstRow, int endRow) override;
    // The byte form of the video copy, for the source processor's frame hand-off.
    void CopyVideoTile(int view, const std::uint8_t* image);

    // ---- QVXD3D hooks ----
    HRESULT CreateSystemObjects() override;
    HRESULT CreatePoolObjects(int deviceView) override;
    HRESULT ReleasePoolObjects() override;
    // A reset (a view window changed size) remakes only the swap chains of the views whose size
    // changed: the layers' device copies, the render target and the shader do not depend on the
    // windows' sizes and stay.
    HRESULT ReleaseWindowObjects() override;
    HRESULT ReleaseSystemObjects() override;
    HRESULT Render(int flags) override;
    bool IsPresentDue(int view) const override;
    // Whether the render thread's next pass has something to draw: a tile of a view written
    // since the last pass took it, a whole pass due (new targets and swap chains after a reset),
    // or a view shown again or moved since the last pass. A paused file sends no frame, so its
    // views are drawn again after a resize or a layout change only because of this.
    bool HasChangedView();

    // Whether a view's tile lies inside the layers (a layer lock or the window lock held).
    bool HoldsView(int view) const;

    // ---- geometry and inspection ----
    int GetViewCount() const { return m_nViews; }
    int GetGridOrder() const { return m_nGridOrder; }
    int GetTileWidth() const { return m_nTileWidth; }
    int GetTileHeight() const { return m_nTileHeight; }
    int GetLayerWidth() const { return m_nLayerWidth; }
    int GetLayerHeight() const { return m_nLayerHeight; }
    display::Rect TileRect(int view) const;
    // The system-memory texture of a layer (null before the device objects exist).
    display::Texture* SystemTexture(DisplayLayer layer) const;
    display::Surface* RenderTarget() const { return m_pRenderTarget.get(); }
    bool HasPixelShader() const { return m_pPixelShader != nullptr; }

private:
    // The smallest grid order (at most the constructor's) whose grid holds `views` views.
    int GridOrderFor(int views) const;
    void SetGridOrder(int order);
    // Makes the grid hold view `view` (UI thread): grows the layers when it lies outside.
    void GrowGridFor(int view);
    // The layers and the layer-sized device objects at another grid order, each held view's
    // tile moved to its new place (window lock and every layer lock held).
    // A failure to make the layers leaves the grid as it was; a failure to make the render
    // target again sets *targetsLost (nothing can be shown).
    HRESULT RelayoutLayers(int order, bool* targetsLost);
    // The display quad over the whole layer.
    void WriteQuad();
    // The default-pool layers and the render target, made when missing (window lock held).
    HRESULT MakeLayerTargets(display::Device* device);
    void DropLayerTargets();
    // The scratch tile of a layer's scaled copies, made on first use (the layer's lock held).
    Ipp8u*& ScratchSlot(DisplayLayer layer);
    Ipp8u* Scratch(DisplayLayer layer);
    int CopyTile(DisplayLayer layer, int view, const DWORD* image);
    int CopyDrawnTile(DisplayLayer layer, int view, const std::uint8_t* image);
    int CopyDrawnRowsToTile(DisplayLayer layer, int view, const std::uint8_t* image, int firstRow, int endRow);
    // The drawn image a view's track or contour tile holds a copy of, and the display scale it
    // was copied at; empty when anything else wrote the tile since (under the layer's lock).
    struct DrawnCopy {
        const std::uint8_t* image = nullptr;
        float scale = 0.0f;
    };
    DrawnCopy* DrawnCopyOf(DisplayLayer layer, int view);
    void ForgetDrawnCopy(DisplayLayer layer, int view);
    void ForgetDrawnCopies(int view);  // -1: every view
    CRITICAL_SECTION& LayerLock(DisplayLayer layer);
    void ClearUnderLock(DisplayLayer layer, int view);
    void MarkViewChanged(int view);
    // A render thread's pass on the OpenGL device: each drawn view's tile is blended on the
    // processor straight from the system-memory layers (only pixels under an overlay are
    // computed, the rest is the video as it is) and handed to the render target; a shown view's
    // tile is also stretched on the processor onto its back buffer (due to be presented). Where
    // the view's rectangle covers its back buffer (as it does), the renderer neither draws nor
    // reads back anything for these passes. Window lock held.
    void ComposeTilesOnProcessor(display::Device* device, const std::vector<bool>& draw);
    // The renderer's stretch copies of the drawn, shown views into their back buffers (due to be
    // presented), for the passes the renderer blends.
    void PresentDrawnViews(display::Device* device, const std::vector<bool>& draw);
    // One view's tile composed from the layers (their locks held) into a buffer of the tile's
    // size, which goes back to the free buffers once nothing holds it (the render target keeps
    // a view's newest tile until the target is read or drawn).
    std::shared_ptr<const std::uint8_t> ComposeTile(int view, const display::BlendCoefficients& k);
    float ViewScale(int view) const;
    void ReleaseResizeState(ViewResizeState& state);

    CRITICAL_SECTION m_csVideo;
    CRITICAL_SECTION m_csTrack;
    CRITICAL_SECTION m_csArena;
    CRITICAL_SECTION m_csContour;

    int m_nMaxGridOrder = 1;  // the order the window was made with
    int m_nViewsHeld = 0;     // views 0 .. m_nViewsHeld - 1 have had a window
    int m_nTileWidth = 0;
    int m_nTileHeight = 0;
    int m_nLayerWidth = 0;
    int m_nLayerHeight = 0;
    int m_nTileBytes = 0;
    std::vector<int> m_nViewWidth;
    std::vector<int> m_nViewHeight;
    std::vector<ViewResizeState> m_resize;
    std::vector<std::unique_ptr<display::SwapChain>> m_pOwnSwapChain;  // additional swap chains
    std::vector<display::Surface*> m_pBackBuffer;

    std::vector<std::uint8_t> m_fitBuffer[4];  // drawn images fitted to the tile, by layer
    std::array<std::array<DrawnCopy, kMaxViews>, 2> m_drawnCopy{};  // track, contour
    std::vector<std::uint16_t> m_sampleWork;  // the resize of 16-bit frames (video layer lock)
    // Scratch tiles by layer (video, track, contour), each under its layer's lock.
    Ipp8u* m_pVideoBuffer = nullptr;
    Ipp8u* m_pTrackBuffer = nullptr;
    Ipp8u* m_pContourBuffer = nullptr;

    float m_fCoeffCont = 0.0f;
    float m_fCoeffTr = 0.0f;
    float m_fCoeffAr = 0.5f;
    std::atomic<bool> m_bClearAll{true};
    std::atomic<bool> m_bArenaUploadDue{false};  // an arena change whose upload had to wait
    std::atomic<bool> m_bWholePassDue{true};     // the next pass draws every view
    std::vector<std::atomic<bool>> m_viewChanged;  // a tile of the view written since the last pass
    // Under the window lock (Render): each view as the last pass saw it, and whether the
    // last pass drew it (so it is presented).
    std::vector<unsigned> m_lastShown;  // m_nShownChanges as the last pass saw them
    std::vector<display::Rect> m_lastClient;
    std::vector<BYTE> m_presentDue;
    struct ComposeBuffers;
    std::shared_ptr<ComposeBuffers> m_composeBuffers;  // tiles composed on the processor, free for reuse
    // Whether passes composed on the processor (which upload no layer) came since the last pass
    // that blends on the renderer: that one uploads the arena too, as they showed the system
    // memory's arena. Window lock.
    bool m_bPoolBehind = false;
    std::atomic<bool> m_bReady{false};
    const float* m_pScaleTable = nullptr;
    std::string m_shaderPath;

    // Layer textures: system memory (written) and default pool (sampled), by DisplayLayer.
    std::unique_ptr<display::Texture> m_pSysTexture[4];
    std::unique_ptr<display::Texture> m_pPoolTexture[4];
    std::unique_ptr<display::VertexBuffer> m_pVertexBuffer;
    std::unique_ptr<display::VertexDeclaration> m_pVertexDecl;
    std::unique_ptr<display::Surface> m_pRenderTarget;
    std::unique_ptr<display::ShaderCode> m_pConstantTable;
    std::unique_ptr<display::PixelShader> m_pPixelShader;
    display::ConstantHandle m_hStage = 0, m_hTrack = 0, m_hArena = 0, m_hContour = 0;
    display::ConstantHandle m_hCoeffCont = 0, m_hCoeffTr = 0, m_hCoeffAr = 0;
    display::ConstantDesc m_descStage, m_descTrack, m_descArena, m_descContour;
    display::ConstantDesc m_descCoeffCont, m_descCoeffTr, m_descCoeffAr;
};
