#include "vantor3/display/nd3dwnd.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/display/shaderfile.h"
#include "platform/display/viewwindow.h"
#include "platform/ipp/ippcore.h"
#include "vantor3/display/greytile.h"
#include "vantor3/core/vantorapp.h"

using display::D3D_OK;
using display::Failed;
using display::Pool;
using display::Rect;
using display::Succeeded;

namespace {

constexpr int kLayerOf(DisplayLayer layer) { return static_cast<int>(layer); }

// Copies h rows of w pixels between buffers of their own pitches.
void CopyRows(std::uint8_t* dst, int dstPitch, const std::uint8_t* src, int srcPitch, int w, int h)
{
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * dstPitch, src + static_cast<std::ptrdiff_t>(y) * srcPitch,
                    static_cast<std::size_t>(w) * 4);
}

bool PhotometryEdition()
{
    if (const CVantorApp* app = GetVantorApp())
        return app->IsThreeWavelengthPhotometry() || app->IsTwoWavelengthPhotometry();
    const CVantorEdition edition = CVantorEdition::BuiltIn();
    return edition.IsThreeWavelengthPhotometry() || edition.IsTwoWavelengthPhotometry();
}

} // namespace

// Tile buffers handed to the renderer, kept for the next passes once it has copied them.
struct CND3DWnd::ComposeBuffers {
    std::mutex mutex;
    std::size_t bytes = 0;
    std::vector<std::unique_ptr<std::uint8_t[]>> free;
};

CND3DWnd::CND3DWnd(int viewCount, int gridOrder)
    : QVXD3D(std::clamp(viewCount, 0, kMaxViews), gridOrder > 0 ? gridOrder : 1),
      m_nViewWidth(static_cast<std::size_t>(m_nViews), 0),
      m_nViewHeight(static_cast<std::size_t>(m_nViews), 0),
      m_resize(static_cast<std::size_t>(m_nViews)),
      m_pOwnSwapChain(static_cast<std::size_t>(m_nViews)),
      m_pBackBuffer(static_cast<std::size_t>(m_nViews), nullptr),
      m_viewChanged(static_cast<std::size_t>(m_nViews)),
      m_lastShown(static_cast<std::size_t>(m_nViews), 0u),
      m_lastClient(static_cast<std::size_t>(m_nViews)),
      m_presentDue(static_cast<std::size_t>(m_nViews), 0),
      m_composeBuffers(std::make_shared<ComposeBuffers>())
{
    // The grid starts with one view's tile and grows as views get their windows.
    m_nMaxGridOrder = m_nGridOrder;
    m_nGridOrder = 1;
    InitializeCriticalSection(&m_csVideo);
    InitializeCriticalSection(&m_csTrack);
    InitializeCriticalSection(&m_csArena);
    InitializeCriticalSection(&m_csContour);
}

CND3DWnd::~CND3DWnd()
{
    ReleasePoolObjects();
    ReleaseSystemObjects();
    m_pDevice.reset();
    m_pD3D.reset();
    for (ViewResizeState& state : m_resize)
        ReleaseResizeState(state);
    ippsFree(m_pVideoBuffer);
    ippsFree(m_pTrackBuffer);
    ippsFree(m_pContourBuffer);
    DeleteCriticalSection(&m_csVideo);
    DeleteCriticalSection(&m_csTrack);
    DeleteCriticalSection(&m_csArena);
    DeleteCriticalSection(&m_csContour);
}

// ---- configuration -----------------------------------------------------------------------------

void CND3DWnd::SetTileSize(int width, int height)
{
    m_nTileWidth = std::max(0, width);
    m_nTileHeight = std::max(0, height);
    SetGridOrder(m_nGridOrder);
    m_nTileBytes = m_nTileWidth * m_nTileHeight * 4;
    ForgetDrawnCopies(-1);
    // The scratch tiles are made by the first copy that scales (most views copy unscaled).
    for (DisplayLayer layer : {DisplayLayer::Video, DisplayLayer::Track, DisplayLayer::Contour}) {
        EnterCriticalSection(&LayerLock(layer));
        Ipp8u*& scratch = ScratchSlot(layer);
        ippsFree(scratch);
        scratch = nullptr;
        LeaveCriticalSection(&LayerLock(layer));
    }
    // A view's resize table maps its source onto the tile: made for the old tile, it would
    // write the old tile's size into the new scratch buffers, so it is made again.
    for (int view = 0; view < static_cast<int>(m_resize.size()); ++view) {
        const ViewResizeState& state = m_resize[static_cast<std::size_t>(view)];
        if (state.srcWidth > 0 && state.srcHeight > 0)
            SetSourceSize(view, state.srcWidth, state.srcHeight);
    }
}

Ipp8u*& CND3DWnd::ScratchSlot(DisplayLayer layer)
{
    return layer == DisplayLayer::Video ? m_pVideoBuffer : layer == DisplayLayer::Track ? m_pTrackBuffer : m_pContourBuffer;
}

Ipp8u* CND3DWnd::Scratch(DisplayLayer layer)
{
    Ipp8u*& scratch = ScratchSlot(layer);
    if (!scratch && m_nTileBytes > 0)
        scratch = ippsMalloc_8u(m_nTileBytes);
    return scratch;
}

void CND3DWnd::ReleaseResizeState(ViewResizeState& state)
{
    ippsFree(state.buffer);
    state.buffer = nullptr;
    state.spec.reset();
    state.srcWidth = state.srcHeight = 0;
}

void CND3DWnd::SetSourceSize(int view, int width, int height)
{
    if (view < 0 || view >= m_nViews)
        return;
    ForgetDrawnCopies(view);
    ViewResizeState& state = m_resize[static_cast<std::size_t>(view)];
    ReleaseResizeState(state);
    state.srcWidth = width;
    state.srcHeight = height;
    if (width <= 0 || height <= 0 || m_nTileWidth <= 0 || m_nTileHeight <= 0)
        return;
    auto spec = std::make_unique<IppiResizeSpec>();
    if (ippiResizeLinearInit_8u(IppiSize{width, height}, IppiSize{m_nTileWidth, m_nTileHeight}, spec.get()) != ippStsNoErr)
        return;
    int bytes = 0;
    if (ippiResizeGetBufferSize_8u(spec.get(), 4, &bytes) != ippStsNoErr)
        return;
    state.buffer = ippsMalloc_8u(std::max(bytes, 1));
    state.spec = std::move(spec);
}

void CND3DWnd::SetViewWindow(int view, HWND hwnd)
{
    if (view < 0 || view >= m_nViews)
        return;
    if (hwnd)
        GrowGridFor(view);
    HWND& slot = m_hWndView[static_cast<std::size_t>(view)];
    if (slot && slot != hwnd)
        display::DropPresentTarget(slot);
    const bool replaced = slot != hwnd;
    slot = hwnd;
    if (hwnd)
        display::AttachPresentTarget(hwnd);
    // A new window (the view's pane made again by a layout reset, Shrink or Expand) has never
    // been drawn: the view's tile goes to it at the next pass, also while no frame comes (a
    // paused file, a paused camera), or it stays black until the next frame. MoveViewWindow
    // marks it again once the window has its present target.
    if (hwnd && replaced)
        MarkViewChanged(view);
}

int CND3DWnd::GridOrderFor(int views) const
{
    int order = 1;
    while (order * order < views && order < m_nMaxGridOrder)
        ++order;
    return order;
}

void CND3DWnd::SetGridOrder(int order)
{
    m_nGridOrder = order;
    m_nLayerWidth = order * m_nTileWidth;
    m_nLayerHeight = order * m_nTileHeight;
}

bool CND3DWnd::HoldsView(int view) const
{
    return view >= 0 && view < m_nViews && view < m_nGridOrder * m_nGridOrder;
}

void CND3DWnd::GrowGridFor(int view)
{
    if (view < m_nViewsHeld)
        return;
    // The pass of the render thread and every tile writer are kept out while the layers change:
    // the window lock, then the layer locks in the display's order.
    EnterCriticalSection(&m_csWindow);
    EnterCriticalSection(&m_csArena);
    EnterCriticalSection(&m_csVideo);
    EnterCriticalSection(&m_csTrack);
    EnterCriticalSection(&m_csContour);
    const int order = GridOrderFor(view + 1);
    bool targetsLost = false;
    const HRESULT hr = order == m_nGridOrder ? D3D_OK : RelayoutLayers(order, &targetsLost);
    if (Succeeded(hr))
        m_nViewsHeld = view + 1;
    LeaveCriticalSection(&m_csContour);
    LeaveCriticalSection(&m_csTrack);
    LeaveCriticalSection(&m_csVideo);
    LeaveCriticalSection(&m_csArena);
    LeaveCriticalSection(&m_csWindow);
    // Without the render target nothing can be shown any more; the message goes up once no
    // lock is held.
    if (targetsLost)
        ReportError(hr == display::D3DERR_OUTOFVIDEOMEMORY ? hr : D3DAPPERR_RESETFAILED, MSGERR_APPMUSTEXIT);
}

HRESULT CND3DWnd::RelayoutLayers(int order, bool* targetsLost)
{
    const int oldOrder = m_nGridOrder;
    std::vector<Rect> from;
    for (int i = 0; i < m_nViews && HoldsView(i); ++i)
        from.push_back(TileRect(i));
    SetGridOrder(order);
    display::Device* device = m_pDevice.get();
    if (!device || !m_pSysTexture[0])
        return D3D_OK;  // the layers are made at this size with the device's objects

    // New system-memory layers holding the tiles where the new grid puts them; the old ones go
    // once every tile is copied (the device's copies are made again and uploaded whole).
    std::unique_ptr<display::Texture> grown[4];
    for (int layer = 0; layer < 4; ++layer) {
        const HRESULT hr = device->CreateTexture(static_cast<UINT>(m_nLayerWidth), static_cast<UINT>(m_nLayerHeight), 1,
                                                 0, display::Format::A8R8G8B8, Pool::SystemMem, &grown[layer]);
        if (Failed(hr)) {
            SetGridOrder(oldOrder);
            Log(__LINE__, "the display layers could not grow to a grid of order " + std::to_string(order) +
                              ": no memory for them; views beyond the grid stay empty");
            return hr;
        }
        const display::Texture& old = *m_pSysTexture[layer];
        display::LockedRect locked;
        if (Failed(grown[layer]->LockRect(&locked, nullptr, 0)))
            continue;
        for (std::size_t i = 0; i < from.size(); ++i) {
            const Rect to = TileRect(static_cast<int>(i));
            CopyRows(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(to.top) * locked.Pitch +
                         to.left * 4,
                     locked.Pitch, old.Bits() + static_cast<std::ptrdiff_t>(from[i].top) * old.Pitch() + from[i].left * 4,
                     old.Pitch(), m_nTileWidth, m_nTileHeight);
        }
        grown[layer]->UnlockRect();
    }
    for (int layer = 0; layer < 4; ++layer)
        m_pSysTexture[layer] = std::move(grown[layer]);
    ForgetDrawnCopies(-1);
    WriteQuad();
    if (m_pRenderTarget) {
        DropLayerTargets();
        const HRESULT hr = MakeLayerTargets(device);
        if (Failed(hr)) {
            *targetsLost = true;
            return hr;
        }
    }
    m_bWholePassDue = true;
    m_bPoolBehind = false;
    m_bArenaUploadDue = false;
    for (int i = 0; i < m_nViews; ++i)
        MarkViewChanged(i);
    return D3D_OK;
}

bool CND3DWnd::HasViewWindow(int view) const
{
    return view >= 0 && view < m_nViews && m_hWndView[static_cast<std::size_t>(view)] != nullptr;
}

HRESULT CND3DWnd::RecreateDevice(int view)
{
    // The device must hold the layers of the largest grid the views may grow to.
    m_d3dEnumeration.AppMinFullscreenWidth = static_cast<UINT>(m_nMaxGridOrder * m_nTileWidth);
    m_d3dEnumeration.AppMinFullscreenHeight = static_cast<UINT>(m_nMaxGridOrder * m_nTileHeight);
    m_d3dEnumeration.AppUsesDepthBuffer = false;
    if (m_pDevice) {
        // A second creation replaces the device: its objects go first, as they belong to it.
        m_bReady = false;
        ReleasePoolObjects();
        ReleaseSystemObjects();
        m_bDeviceObjectsRestored = m_bDeviceObjectsInited = false;
        m_pDevice.reset();
        m_pD3D.reset();
    }
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        if (m_hWndView[v])
            display::WindowRects(m_hWndView[v], &m_rcWindow[v], &m_rcClient[v]);
    }
    const HRESULT hr = CreateDevice(view);
    m_bReady = Succeeded(hr);
    return hr;
}

HRESULT CND3DWnd::MoveViewWindow(int view, int x, int y, int width, int height)
{
    if (view < 0 || view >= m_nViews)
        return display::E_FAIL;
    EnterCriticalSection(&m_csWindow);
    const std::size_t v = static_cast<std::size_t>(view);
    m_nViewWidth[v] = width;
    m_nViewHeight[v] = height;
    if (m_hWndView[v])
        display::MoveWindowTo(m_hWndView[v], x, y, width, height, true);
    const HRESULT hr = ResizeViews();
    LeaveCriticalSection(&m_csWindow);
    // The view's window has its present target for this size now: its tile is drawn into it at
    // the next pass (a new window of the same size as the old one counts as no move).
    MarkViewChanged(view);
    return hr;
}

Rect CND3DWnd::TileRect(int view) const
{
    const int n = m_nGridOrder;
    const int column = view / n;
    const int row = view % n;
    return Rect{m_nTileWidth * column, m_nTileHeight * row, m_nTileWidth * (column + 1) - 1,
                m_nTileHeight * (row + 1) - 1};
}

display::Texture* CND3DWnd::SystemTexture(DisplayLayer layer) const
{
    return m_pSysTexture[kLayerOf(layer)].get();
}

CRITICAL_SECTION& CND3DWnd::LayerLock(DisplayLayer layer)
{
    switch (layer) {
    case DisplayLayer::Video:
        return m_csVideo;
    case DisplayLayer::Track:
        return m_csTrack;
    case DisplayLayer::Arena:
        return m_csArena;
    case DisplayLayer::Contour:
    default:
        return m_csContour;
    }
}

void CND3DWnd::LockLayer(DisplayLayer layer) { EnterCriticalSection(&LayerLock(layer)); }
void CND3DWnd::UnlockLayer(DisplayLayer layer) { LeaveCriticalSection(&LayerLock(layer)); }

float CND3DWnd::ViewScale(int view) const
{
    if (!m_pScaleTable || view < 0 || view >= kMaxViews)
        return 1.0f;
    return m_pScaleTable[view];
}

// ---- tiles -------------------------------------------------------------------------------------

void CND3DWnd::DownsampleImage(int srcWidth, int srcHeight, int factor, DWORD* dst, const DWORD* src)
{
    if (factor <= 0 || !dst || !src)
        return;
    const int w = srcWidth / factor;
    const int h = srcHeight / factor;
    for (int y = 0; y < h; ++y) {
        const DWORD* row = src + static_cast<std::ptrdiff_t>(y) * factor * srcWidth;
        DWORD* out = dst + static_cast<std::ptrdiff_t>(y) * w;
        for (int x = 0; x < w; ++x)
            out[x] = row[x * factor];
    }
}

int CND3DWnd::CopyTile(DisplayLayer layer, int view, const DWORD* image)
{
    // Every copy takes its layer's lock: the upload of the render thread reads the texture
    // under that lock, and another source's frame thread may be copying at the same time.
    EnterCriticalSection(&LayerLock(layer));
    struct Leave {
        CRITICAL_SECTION& cs;
        ~Leave() { LeaveCriticalSection(&cs); }
    } leave{LayerLock(layer)};

    display::Texture* texture = m_pSysTexture[kLayerOf(layer)].get();
    if (!texture)
        return 1;
    if (m_nTileWidth <= 0 || m_nTileHeight <= 0 || !HoldsView(view) || !image)
        return 2;
    const Rect rect = TileRect(view);
    display::LockedRect locked;
    if (Failed(texture->LockRect(&locked, &rect, 0)))
        return 2;

    Ipp8u* scratch = nullptr;
    const std::uint8_t* source = reinterpret_cast<const std::uint8_t*>(image);
    const float scale = ViewScale(view);
    const ViewResizeState& state = m_resize[static_cast<std::size_t>(view)];
    const int w = m_nTileWidth;
    const int h = m_nTileHeight;
    if (PhotometryEdition()) {
        if (scale != 1.0f) {
            scratch = Scratch(layer);
            // A table of another source or tile size than the ones copied would read or write
            // past their buffers: refused.
            if (state.srcWidth <= 0 || state.srcHeight <= 0 || !state.spec || !scratch ||
                state.spec->dstSize.width != w || state.spec->dstSize.height != h ||
                state.spec->srcSize.width != state.srcWidth || state.spec->srcSize.height != state.srcHeight ||
                ippiResizeLinear_8u_C4R(source, state.srcWidth * 4, scratch, w * 4, state.spec.get(), state.buffer) !=
                    ippStsNoErr) {
                texture->UnlockRect();
                return 2;
            }
            source = scratch;
        }
    } else if (scale > 1.0f) {
        scratch = Scratch(layer);
        if (state.srcWidth <= 0 || state.srcHeight <= 0 || !scratch) {
            texture->UnlockRect();
            return 2;
        }
        // Decimate into the scratch buffer; a source of another size than k times the tile is
        // cut at the tile's edges (and the rest of the tile cleared), never written past it.
        const int k = static_cast<int>(scale);
        const int cols = std::min(state.srcWidth / k, w);
        const int rows = std::min(state.srcHeight / k, h);
        if (cols < w || rows < h)
            std::memset(scratch, 0, static_cast<std::size_t>(m_nTileBytes));
        for (int y = 0; y < rows; ++y) {
            const DWORD* row = image + static_cast<std::ptrdiff_t>(y) * k * state.srcWidth;
            std::uint8_t* out = scratch + static_cast<std::ptrdiff_t>(y) * w * 4;
            for (int x = 0; x < cols; ++x)
                std::memcpy(out + x * 4, row + static_cast<std::ptrdiff_t>(x) * k, 4);
        }
        source = scratch;
    }
    CopyRows(static_cast<std::uint8_t*>(locked.pBits), locked.Pitch, source, w * 4, w, h);
    MarkViewChanged(view);
    return Failed(texture->UnlockRect()) ? 3 : 0;
}

int CND3DWnd::CopyVideoTile(int view, const DWORD* image) { return CopyTile(DisplayLayer::Video, view, image); }

int CND3DWnd::CopyVideoTileFromSamples(int view, const std::uint8_t* samples, int stride, int width, int height)
{
    EnterCriticalSection(&m_csVideo);
    struct Leave {
        CRITICAL_SECTION& cs;
        ~Leave() { LeaveCriticalSection(&cs); }
    } leave{m_csVideo};

    display::Texture* texture = m_pSysTexture[kLayerOf(DisplayLayer::Video)].get();
    if (!texture)
        return 1;
    if (m_nTileWidth <= 0 || m_nTileHeight <= 0 || !HoldsView(view) || !samples || width <= 0 ||
        height <= 0 || stride < width * 2)
        return 2;
    // The same choice as CopyTile: the photometry editions resize a scaled view from its source
    // size, the others decimate a view scaled above 1 (from a four-byte image only).
    const float scale = ViewScale(view);
    const ViewResizeState& state = m_resize[static_cast<std::size_t>(view)];
    const bool resize = PhotometryEdition() && scale != 1.0f;
    if (!PhotometryEdition() && scale > 1.0f)
        return kNotFromSamples;
    if (resize) {
        if (state.srcWidth <= 0 || state.srcHeight <= 0 || !state.spec)
            return 2;
        if (width != state.srcWidth || height != state.srcHeight)
            return kNotFromSamples;
        m_sampleWork.resize(greytile::ResizeWorkWords(*state.spec));
    }
    const Rect rect = TileRect(view);
    display::LockedRect locked;
    if (Failed(texture->LockRect(&locked, &rect, 0)))
        return 2;
    auto* tile = static_cast<std::uint8_t*>(locked.pBits);
    if (resize)
        greytile::ResizeSamplesToTile(samples, stride, *state.spec, tile, locked.Pitch, m_sampleWork.data());
    else
        greytile::CutSamplesToTile(samples, stride, width, height, tile, locked.Pitch, m_nTileWidth, m_nTileHeight);
    MarkViewChanged(view);
    return Failed(texture->UnlockRect()) ? 3 : 0;
}

int CND3DWnd::CopyTrackTile(int view, const DWORD* image)
{
    EnterCriticalSection(&LayerLock(DisplayLayer::Track));
    ForgetDrawnCopy(DisplayLayer::Track, view);
    const int done = CopyTile(DisplayLayer::Track, view, image);
    LeaveCriticalSection(&LayerLock(DisplayLayer::Track));
    return done;
}

int CND3DWnd::CopyContourTile(int view, const DWORD* image)
{
    EnterCriticalSection(&LayerLock(DisplayLayer::Contour));
    ForgetDrawnCopy(DisplayLayer::Contour, view);
    const int done = CopyTile(DisplayLayer::Contour, view, image);
    LeaveCriticalSection(&LayerLock(DisplayLayer::Contour));
    return done;
}

void CND3DWnd::CopyContourTile(int view, const std::uint8_t* image) { CopyDrawnRows(DisplayLayer::Contour, view, image, 0, INT_MAX); }

CND3DWnd::DrawnCopy* CND3DWnd::DrawnCopyOf(DisplayLayer layer, int view)
{
    if ((layer != DisplayLayer::Track && layer != DisplayLayer::Contour) || view < 0 || view >= m_nViews)
        return nullptr;
    return &m_drawnCopy[layer == DisplayLayer::Track ? 0 : 1][static_cast<std::size_t>(view)];
}

void CND3DWnd::ForgetDrawnCopy(DisplayLayer layer, int view)
{
    if (DrawnCopy* copy = DrawnCopyOf(layer, view))
        *copy = DrawnCopy{};
}

void CND3DWnd::ForgetDrawnCopies(int view)
{
    for (DisplayLayer layer : {DisplayLayer::Track, DisplayLayer::Contour}) {
        EnterCriticalSection(&LayerLock(layer));
        for (int i = 0; i < m_nViews; ++i)
            if (view < 0 || i == view)
                ForgetDrawnCopy(layer, i);
        LeaveCriticalSection(&LayerLock(layer));
    }
}

void CND3DWnd::CopyDrawnRows(DisplayLayer layer, int view, const std::uint8_t* image, int firstRow, int endRow)
{
    if (!image)
        return;
    EnterCriticalSection(&LayerLock(layer));
    struct Leave {
        CRITICAL_SECTION& cs;
        ~Leave() { LeaveCriticalSection(&cs); }
    } leave{LayerLock(layer)};
    DrawnCopy* copy = DrawnCopyOf(layer, view);
    if (!copy)
        return;
    const float scale = ViewScale(view);
    const bool holds = copy->image == image && copy->scale == scale;
    if (holds && endRow <= firstRow)
        return;
    *copy = DrawnCopy{};
    const bool done = holds ? CopyDrawnRowsToTile(layer, view, image, firstRow, endRow) == 0
                            : CopyDrawnTile(layer, view, image) == 0;
    if (done)
        *copy = DrawnCopy{image, scale};
}

// Source rows [firstRow, endRow) of a drawn image into the tile, as CopyTile and CopyDrawnTile
// place the whole image: the tile rows that those source rows reach are computed again, the
// others keep the last copy of the image. The caller holds the layer lock.
int CND3DWnd::CopyDrawnRowsToTile(DisplayLayer layer, int view, const std::uint8_t* image, int firstRow, int endRow)
{
    display::Texture* texture = m_pSysTexture[kLayerOf(layer)].get();
    if (!texture)
        return 1;
    const int w = m_nTileWidth, h = m_nTileHeight;
    if (w <= 0 || h < 2 || !HoldsView(view))
        return 2;
    const ViewResizeState& state = m_resize[static_cast<std::size_t>(view)];
    const float scale = ViewScale(view);
    const bool photometry = PhotometryEdition();
    const bool resize = photometry && scale != 1.0f;
    const bool decimate = !photometry && scale > 1.0f;
    Ipp8u* scratch = resize || decimate ? Scratch(layer) : nullptr;
    if ((resize || decimate) && (state.srcWidth <= 0 || state.srcHeight <= 0 || !scratch))
        return 2;
    if (resize && (!state.spec || state.spec->dstSize.width != w || state.spec->dstSize.height != h))
        return 2;

    // The tile rows [top, bottom) that the source rows reach, and where the tile's pixels of
    // those rows are made (`source`, rows of w pixels).
    int top = 0, bottom = 0;
    const std::uint8_t* source = nullptr;
    if (resize) {
        // A tile row blends source rows y0 and y1 (y0 <= y1 <= y0 + 1, both non-decreasing).
        const IppiResizeSpec& spec = *state.spec;
        top = static_cast<int>(std::lower_bound(spec.y1.begin(), spec.y1.end(), firstRow) - spec.y1.begin());
        bottom = static_cast<int>(std::lower_bound(spec.y0.begin(), spec.y0.end(), endRow) - spec.y0.begin());
        if (bottom <= top)
            return 0;
        IppiResizeSpec rows;
        rows.srcSize = spec.srcSize;
        rows.dstSize = IppiSize{w, bottom - top};
        rows.x0 = spec.x0;
        rows.x1 = spec.x1;
        rows.xWeight = spec.xWeight;
        rows.y0.assign(spec.y0.begin() + top, spec.y0.begin() + bottom);
        rows.y1.assign(spec.y1.begin() + top, spec.y1.begin() + bottom);
        rows.yWeight.assign(spec.yWeight.begin() + top, spec.yWeight.begin() + bottom);
        std::uint8_t* out = scratch + static_cast<std::ptrdiff_t>(top) * w * 4;
        if (ippiResizeLinear_8u_C4R(image, state.srcWidth * 4, out, w * 4, &rows, state.buffer) != ippStsNoErr)
            return 2;
        source = scratch;
    } else if (decimate) {
        // Tile row y is source row y * k; the tile beyond the decimated source stays clear.
        const int k = static_cast<int>(scale);
        const int cols = std::min(state.srcWidth / k, w);
        const int rows = std::min(state.srcHeight / k, h);
        top = std::clamp((std::max(firstRow, 0) + k - 1) / k, 0, rows);
        bottom = std::clamp(static_cast<int>((static_cast<long long>(std::max(endRow, 0)) + k - 1) / k), top, rows);
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* row = image + static_cast<std::ptrdiff_t>(y) * k * state.srcWidth * 4;
            std::uint8_t* out = scratch + static_cast<std::ptrdiff_t>(y) * w * 4;
            for (int x = 0; x < cols; ++x)
                std::memcpy(out + x * 4, row + static_cast<std::ptrdiff_t>(x) * k * 4, 4);
            if (cols < w)
                std::memset(out + cols * 4, 0, static_cast<std::size_t>(w - cols) * 4);
        }
        source = scratch;
    } else if (state.srcWidth > 0 && state.srcHeight > 0 && (state.srcWidth != w || state.srcHeight != h)) {
        // Cut or padded to the tile: tile row y is source row y, the rest of the tile is clear.
        std::vector<std::uint8_t>& fit = m_fitBuffer[kLayerOf(layer)];
        if (fit.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)
            return 2;
        const int cols = std::min(w, state.srcWidth);
        top = std::clamp(firstRow, 0, std::min(h, state.srcHeight));
        bottom = std::clamp(endRow, top, std::min(h, state.srcHeight));
        for (int y = top; y < bottom; ++y) {
            std::uint8_t* out = fit.data() + static_cast<std::size_t>(y) * w * 4;
            std::memcpy(out, image + static_cast<std::size_t>(y) * state.srcWidth * 4, static_cast<std::size_t>(cols) * 4);
            std::memset(out + cols * 4, 0, static_cast<std::size_t>(w - cols) * 4);
        }
        source = fit.data();
    } else {
        top = std::clamp(firstRow, 0, h);
        bottom = std::clamp(endRow, top, h);
        source = image;
    }
    if (bottom <= top)
        return 0;

    // The locked region stops short of the tile's last row, as a whole-tile copy's does.
    const Rect tile = TileRect(view);
    Rect rect = tile;
    rect.top = std::min<LONG>(tile.top + top, tile.bottom - 1);
    rect.bottom = std::max<LONG>(std::min<LONG>(tile.top + bottom, tile.bottom), rect.top + 1);
    display::LockedRect locked;
    if (Failed(texture->LockRect(&locked, &rect, 0)))
        return 2;
    std::uint8_t* first = static_cast<std::uint8_t*>(locked.pBits) +
                          static_cast<std::ptrdiff_t>(tile.top + top - rect.top) * locked.Pitch;
    CopyRows(first, locked.Pitch, source + static_cast<std::ptrdiff_t>(top) * w * 4, w * 4, w, bottom - top);
    MarkViewChanged(view);
    return Failed(texture->UnlockRect()) ? 3 : 0;
}

// A drawn image (overlay, track) has the view's source size, while the tile copy reads an image
// of the tile's size unless it scales from the source size: a source of another size is cut or
// padded to the tile first, so the copy never reads past the drawn image.
int CND3DWnd::CopyDrawnTile(DisplayLayer layer, int view, const std::uint8_t* image)
{
    if (!image || !HoldsView(view))
        return 2;
    const ViewResizeState& state = m_resize[static_cast<std::size_t>(view)];
    const float scale = ViewScale(view);
    const bool fromSource = PhotometryEdition() ? scale != 1.0f : scale > 1.0f;
    const int w = m_nTileWidth, h = m_nTileHeight;
    if (fromSource || state.srcWidth <= 0 || state.srcHeight <= 0 || (state.srcWidth == w && state.srcHeight == h))
        return CopyTile(layer, view, reinterpret_cast<const DWORD*>(image));
    EnterCriticalSection(&LayerLock(layer));
    std::vector<std::uint8_t>& fit = m_fitBuffer[kLayerOf(layer)];
    fit.assign(static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h)) * 4, 0);
    const int cols = std::min(w, state.srcWidth), rows = std::min(h, state.srcHeight);
    for (int y = 0; y < rows; ++y)
        std::memcpy(fit.data() + static_cast<std::size_t>(y) * w * 4,
                    image + static_cast<std::size_t>(y) * state.srcWidth * 4, static_cast<std::size_t>(cols) * 4);
    const int done = CopyTile(layer, view, reinterpret_cast<const DWORD*>(fit.data()));
    LeaveCriticalSection(&LayerLock(layer));
    return done;
}

void CND3DWnd::CopyVideoTile(int view, const std::uint8_t* image)
{
    CopyVideoTile(view, reinterpret_cast<const DWORD*>(image));
}

void CND3DWnd::CopyTrackTile(int view, const std::uint8_t* image) { CopyDrawnRows(DisplayLayer::Track, view, image, 0, INT_MAX); }

int CND3DWnd::LockArenaTile(int view, BYTE** bits, int* pitch)
{
    display::Texture* texture = m_pSysTexture[kLayerOf(DisplayLayer::Arena)].get();
    if (!texture)
        return 1;
    if (m_nTileWidth <= 0 || m_nTileHeight <= 0 || !HoldsView(view))
        return 2;
    const Rect rect = TileRect(view);
    display::LockedRect locked;
    if (Failed(texture->LockRect(&locked, &rect, 0)))
        return 2;
    auto* p = static_cast<std::uint8_t*>(locked.pBits);
    for (int y = 0; y < m_nTileHeight; ++y)
        std::memset(p + static_cast<std::ptrdiff_t>(y) * locked.Pitch, 0, static_cast<std::size_t>(m_nTileWidth) * 4);
    MarkViewChanged(view);
    if (bits)
        *bits = p;
    if (pitch)
        *pitch = locked.Pitch;
    return 0;
}

bool CND3DWnd::SourceToTile(int view, double x, double y, int* tx, int* ty) const
{
    if (!HoldsView(view) || m_nTileWidth <= 0 || m_nTileHeight <= 0 || x < 0 || y < 0)
        return false;
    const ViewResizeState& state = m_resize[static_cast<std::size_t>(view)];
    const float scale = ViewScale(view);
    double u = x, v = y;
    if (PhotometryEdition() && scale != 1.0f) {
        if (state.srcWidth <= 0 || state.srcHeight <= 0)
            return false;
        u = x * m_nTileWidth / state.srcWidth;
        v = y * m_nTileHeight / state.srcHeight;
    } else if (!PhotometryEdition() && scale > 1.0f) {
        const int k = static_cast<int>(scale);
        u = x / k;
        v = y / k;
    }
    const int cu = static_cast<int>(u), cv = static_cast<int>(v);
    if (cu >= m_nTileWidth || cv >= m_nTileHeight)
        return false;
    if (tx)
        *tx = cu;
    if (ty)
        *ty = cv;
    return true;
}

int CND3DWnd::DrawSourceMarks(int view, const std::vector<std::array<float, 2>>& points, int radius, DWORD colour)
{
    BYTE* bits = nullptr;
    int pitch = 0;
    if (const int locked = LockArenaTile(view, &bits, &pitch); locked != 0 || !bits)
        return locked != 0 ? locked : 2;
    for (const std::array<float, 2>& point : points) {
        int cx = 0, cy = 0;
        if (!SourceToTile(view, point[0], point[1], &cx, &cy))
            continue;
        for (int step = 0; step < 32; ++step) {
            const double a = step * 3.14159265358979 / 16.0;
            const int x = cx + static_cast<int>(std::lround(radius * std::cos(a)));
            const int y = cy + static_cast<int>(std::lround(radius * std::sin(a)));
            if (x < 0 || y < 0 || x >= m_nTileWidth || y >= m_nTileHeight)
                continue;
            reinterpret_cast<DWORD*>(bits + static_cast<std::ptrdiff_t>(y) * pitch)[x] = colour;
        }
    }
    return UnlockArenaTile();
}

int CND3DWnd::UnlockArenaTile()
{
    display::Texture* texture = m_pSysTexture[kLayerOf(DisplayLayer::Arena)].get();
    if (!texture)
        return 1;
    return Failed(texture->UnlockRect()) ? 3 : 0;
}

int CND3DWnd::ClearLayerTile(display::Texture* layer, int view)
{
    if (!layer)
        return 1;
    if (m_nTileWidth <= 0 || m_nTileHeight <= 0 || !HoldsView(view))
        return 2;
    // A drawn image copied into this tile before is gone: its next copy is a whole one.
    for (DisplayLayer drawn : {DisplayLayer::Track, DisplayLayer::Contour})
        if (layer == m_pSysTexture[kLayerOf(drawn)].get()) {
            EnterCriticalSection(&LayerLock(drawn));
            ForgetDrawnCopy(drawn, view);
            LeaveCriticalSection(&LayerLock(drawn));
        }
    const Rect rect = TileRect(view);
    display::LockedRect locked;
    if (Failed(layer->LockRect(&locked, &rect, 0)))
        return 2;
    auto* p = static_cast<std::uint8_t*>(locked.pBits);
    for (int y = 0; y < m_nTileHeight; ++y)
        std::memset(p + static_cast<std::ptrdiff_t>(y) * locked.Pitch, 0, static_cast<std::size_t>(m_nTileWidth) * 4);
    MarkViewChanged(view);
    return Failed(layer->UnlockRect()) ? 3 : 0;
}

void CND3DWnd::ClearUnderLock(DisplayLayer layer, int view)
{
    EnterCriticalSection(&LayerLock(layer));
    ClearLayerTile(m_pSysTexture[kLayerOf(layer)].get(), view);
    LeaveCriticalSection(&LayerLock(layer));
}

void CND3DWnd::ClearAllLayers(int view)
{
    ClearUnderLock(DisplayLayer::Arena, view);
    ClearUnderLock(DisplayLayer::Video, view);
    ClearUnderLock(DisplayLayer::Track, view);
    ClearUnderLock(DisplayLayer::Contour, view);
}

void CND3DWnd::ClearOverlayLayers(int view)
{
    ClearUnderLock(DisplayLayer::Arena, view);
    ClearUnderLock(DisplayLayer::Track, view);
    ClearUnderLock(DisplayLayer::Contour, view);
}

void CND3DWnd::ClearVideoAndTrackLayers(int view)
{
    ClearUnderLock(DisplayLayer::Video, view);
    ClearUnderLock(DisplayLayer::Track, view);
    ClearUnderLock(DisplayLayer::Contour, view);
}

void CND3DWnd::ClearTrackLayers(int view)
{
    ClearUnderLock(DisplayLayer::Track, view);
    ClearUnderLock(DisplayLayer::Contour, view);
}

void CND3DWnd::ClearArenaLayer(int view) { ClearUnderLock(DisplayLayer::Arena, view); }
void CND3DWnd::ClearVideoLayer(int view) { ClearUnderLock(DisplayLayer::Video, view); }

// ---- coefficients ------------------------------------------------------------------------------

void CND3DWnd::SetArenaCoeff(float value)
{
    EnterCriticalSection(&m_csWindow);
    m_fCoeffAr = value;
    m_bWholePassDue = true;
    if (m_pConstantTable && m_pDevice)
        m_pConstantTable->SetFloat(m_pDevice.get(), m_hCoeffAr, value);
    LeaveCriticalSection(&m_csWindow);
}

void CND3DWnd::SetContourCoeff(float value)
{
    EnterCriticalSection(&m_csWindow);
    m_fCoeffCont = value;
    m_bWholePassDue = true;
    if (m_pConstantTable && m_pDevice)
        m_pConstantTable->SetFloat(m_pDevice.get(), m_hCoeffCont, value);
    LeaveCriticalSection(&m_csWindow);
}

void CND3DWnd::SetTrackCoeff(float value)
{
    EnterCriticalSection(&m_csWindow);
    m_fCoeffTr = value;
    m_bWholePassDue = true;
    if (m_pConstantTable && m_pDevice)
        m_pConstantTable->SetFloat(m_pDevice.get(), m_hCoeffTr, value);
    LeaveCriticalSection(&m_csWindow);
}

// ---- device objects ----------------------------------------------------------------------------

HRESULT CND3DWnd::CreateSystemObjects()
{
    display::Device* device = m_pDevice.get();
    if (!device)
        return display::E_FAIL;
    const UINT W = static_cast<UINT>(m_nLayerWidth);
    const UINT H = static_cast<UINT>(m_nLayerHeight);
    for (DisplayLayer layer : {DisplayLayer::Video, DisplayLayer::Track, DisplayLayer::Arena, DisplayLayer::Contour}) {
        EnterCriticalSection(&LayerLock(layer));
        const HRESULT hr = device->CreateTexture(W, H, 1, 0, display::Format::A8R8G8B8, Pool::SystemMem,
                                                 &m_pSysTexture[kLayerOf(layer)]);
        for (int i = 0; i < m_nViews; ++i)
            ForgetDrawnCopy(layer, i);
        LeaveCriticalSection(&LayerLock(layer));
        if (Failed(hr))
            return hr;
    }
    HRESULT hr = device->CreateVertexBuffer(4 * sizeof(display::QuadVertex), &m_pVertexBuffer);
    if (Failed(hr))
        return hr;
    WriteQuad();
    const std::vector<display::VertexElement> elements = {
        {0, 0, display::DeclUsage::PositionT, 0}, {0, 16, display::DeclUsage::TexCoord, 0},
        {0, 24, display::DeclUsage::TexCoord, 1}, {0, 32, display::DeclUsage::TexCoord, 2},
        {0, 40, display::DeclUsage::TexCoord, 3},
    };
    if (Failed(device->CreateVertexDeclaration(elements, &m_pVertexDecl)))
        ShowMessage(AppDisplayName(), "CreateVertexDeclaration() - FAILED");
    m_fCoeffCont = 0.0f;
    m_fCoeffTr = 0.0f;
    m_fCoeffAr = 0.5f;
    return D3D_OK;
}

void CND3DWnd::WriteQuad()
{
    void* data = nullptr;
    if (!m_pVertexBuffer || Failed(m_pVertexBuffer->Lock(0, 0, &data, 0)))
        return;
    // Texture coordinates run from 0 to 1 across the quad: the rasteriser samples every
    // pixel at its centre, which then hits the centre of the texel with its coordinates.
    const float w = static_cast<float>(m_nLayerWidth);
    const float h = static_cast<float>(m_nLayerHeight);
    const display::QuadVertex quad[4] = {
        {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {w, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0},
        {0, h, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
        {w, h, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    };
    std::memcpy(data, quad, sizeof(quad));
    m_pVertexBuffer->Unlock();
}

HRESULT CND3DWnd::MakeLayerTargets(display::Device* device)
{
    const UINT W = static_cast<UINT>(m_nLayerWidth);
    const UINT H = static_cast<UINT>(m_nLayerHeight);
    for (auto& texture : m_pPoolTexture) {
        if (texture)
            continue;
        const HRESULT hr = device->CreateTexture(W, H, 1, 0, display::Format::A8R8G8B8, Pool::Default, &texture);
        if (Failed(hr))
            return hr;
    }
    if (!m_pRenderTarget) {
        const HRESULT hr = device->CreateRenderTarget(W, H, display::Format::A8R8G8B8, &m_pRenderTarget);
        if (Failed(hr))
            return hr;
    }
    device->SetRenderTarget(0, m_pRenderTarget.get());
    if (m_hStage)
        device->SetTexture(m_descStage.RegisterIndex, m_pPoolTexture[kLayerOf(DisplayLayer::Video)].get());
    if (m_hTrack)
        device->SetTexture(m_descTrack.RegisterIndex, m_pPoolTexture[kLayerOf(DisplayLayer::Track)].get());
    if (m_hArena)
        device->SetTexture(m_descArena.RegisterIndex, m_pPoolTexture[kLayerOf(DisplayLayer::Arena)].get());
    if (m_hContour)
        device->SetTexture(m_descContour.RegisterIndex, m_pPoolTexture[kLayerOf(DisplayLayer::Contour)].get());
    return D3D_OK;
}

void CND3DWnd::DropLayerTargets()
{
    if (m_pDevice) {
        for (DWORD s = 0; s < 4; ++s)
            m_pDevice->SetTexture(s, nullptr);
    }
    for (auto& texture : m_pPoolTexture)
        texture.reset();
    m_pRenderTarget.reset();
}

HRESULT CND3DWnd::CreatePoolObjects(int deviceView)
{
    display::Device* device = m_pDevice.get();
    if (!device)
        return display::E_FAIL;
    m_bWholePassDue = true;  // new targets and swap chains: every view is drawn again
    EnterCriticalSection(&m_csWindow);
    struct Leave {
        CRITICAL_SECTION& cs;
        ~Leave() { LeaveCriticalSection(&cs); }
    } leave{m_csWindow};

    device->SetRenderState(display::RenderState::ZEnable, 0);
    device->LightEnable(0, FALSE);

    // The blend shader. A failure is shown and answered: the device cannot show the layers
    // without it, so device creation fails (and falls back to the reference device). A reset
    // keeps the shader it has.
    if (!m_pPixelShader) {
        const std::string path = m_shaderPath.empty() ? display::ShaderPath("layers.frag") : m_shaderPath;
        std::string errors;
        HRESULT hr = device->CompileShaderFromFile(path, "Main", "ps_3_0", 0, &m_pConstantTable, &errors);
        if (!errors.empty())
            ShowMessage(AppDisplayName(), errors);
        if (Failed(hr)) {
            ShowMessage(AppDisplayName(), "D3DXCompileShaderFromFile() - FAILED");
            return hr;
        }
        hr = device->CreatePixelShader(m_pConstantTable.get(), &m_pPixelShader);
        if (Failed(hr)) {
            ShowMessage(AppDisplayName(), "CreatePixelShader - FAILED");
            return hr;
        }

        display::ShaderCode& table = *m_pConstantTable;
        m_hStage = table.GetConstantByName("m_pStageTexture");
        m_hTrack = table.GetConstantByName("m_pTrTexture");
        m_hArena = table.GetConstantByName("m_pArenaTexture");
        m_hContour = table.GetConstantByName("m_pContTexture");
        m_hCoeffCont = table.GetConstantByName("m_fCoeffCont");
        m_hCoeffTr = table.GetConstantByName("m_fCoeffTr");
        m_hCoeffAr = table.GetConstantByName("m_fCoeffAr");
        table.GetConstantDesc(m_hStage, &m_descStage);
        table.GetConstantDesc(m_hTrack, &m_descTrack);
        table.GetConstantDesc(m_hArena, &m_descArena);
        table.GetConstantDesc(m_hContour, &m_descContour);
        table.GetConstantDesc(m_hCoeffCont, &m_descCoeffCont);
        table.GetConstantDesc(m_hCoeffTr, &m_descCoeffTr);
        table.GetConstantDesc(m_hCoeffAr, &m_descCoeffAr);
        table.SetDefaults(device);
    }

    // The layers' device copies and the render target: made once at the layers' size (a reset
    // keeps them, their pixels and the render target's tiles).
    HRESULT hr = MakeLayerTargets(device);
    if (Failed(hr))
        return hr;
    device->SetPixelShader(m_pPixelShader.get());
    device->SetVertexDeclaration(m_pVertexDecl.get());
    device->SetStreamSource(0, m_pVertexBuffer.get(), 0, sizeof(display::QuadVertex));

    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        if (i == deviceView) {
            m_pOwnSwapChain[v].reset();
            m_pSwapChain[v] = device->GetSwapChain0();
            continue;
        }
        const UINT width = static_cast<UINT>(std::max<LONG>(0, m_rcClient[v].Width()));
        const UINT height = static_cast<UINT>(std::max<LONG>(0, m_rcClient[v].Height()));
        if (const display::SwapChain* own = m_pOwnSwapChain[v].get()) {
            // A view whose window kept its size keeps its swap chain and back buffer.
            const display::PresentParameters& p = own->Parameters();
            if (p.BackBufferWidth == width && p.BackBufferHeight == height && p.hDeviceWindow == m_hWndView[v]) {
                m_pSwapChain[v] = m_pOwnSwapChain[v].get();
                continue;
            }
            m_pOwnSwapChain[v].reset();
        }
        display::PresentParameters params = device->GetPresentParameters();
        params.BackBufferWidth = width;
        params.BackBufferHeight = height;
        params.hDeviceWindow = m_hWndView[v];
        if (Succeeded(device->CreateAdditionalSwapChain(params, &m_pOwnSwapChain[v])))
            m_pSwapChain[v] = m_pOwnSwapChain[v].get();
    }
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        m_pBackBuffer[v] = m_pSwapChain[v] ? m_pSwapChain[v]->GetBackBuffer() : nullptr;
    }
    return D3D_OK;
}

HRESULT CND3DWnd::ReleaseWindowObjects()
{
    EnterCriticalSection(&m_csWindow);
    // The device's own swap chain goes with the reset; the others stay for CreatePoolObjects,
    // which keeps those whose window kept its size.
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        m_pBackBuffer[v] = nullptr;
        m_pSwapChain[v] = nullptr;
    }
    LeaveCriticalSection(&m_csWindow);
    return D3D_OK;
}

HRESULT CND3DWnd::ReleasePoolObjects()
{
    EnterCriticalSection(&m_csWindow);
    DropLayerTargets();
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        m_pBackBuffer[v] = nullptr;
        m_pSwapChain[v] = nullptr;
        m_pOwnSwapChain[v].reset();
    }
    if (m_pDevice)
        m_pDevice->SetPixelShader(nullptr);
    m_pPixelShader.reset();
    m_pConstantTable.reset();
    m_hStage = m_hTrack = m_hArena = m_hContour = 0;
    m_hCoeffCont = m_hCoeffTr = m_hCoeffAr = 0;
    LeaveCriticalSection(&m_csWindow);
    return D3D_OK;
}

HRESULT CND3DWnd::ReleaseSystemObjects()
{
    if (m_pDevice) {
        m_pDevice->SetStreamSource(0, nullptr, 0, 0);
        m_pDevice->SetVertexDeclaration(nullptr);
    }
    m_pVertexBuffer.reset();
    for (DisplayLayer layer : {DisplayLayer::Video, DisplayLayer::Track, DisplayLayer::Arena, DisplayLayer::Contour}) {
        EnterCriticalSection(&LayerLock(layer));
        m_pSysTexture[kLayerOf(layer)].reset();
        for (int i = 0; i < m_nViews; ++i)
            ForgetDrawnCopy(layer, i);
        LeaveCriticalSection(&LayerLock(layer));
    }
    m_pVertexDecl.reset();
    return D3D_OK;
}

// ---- rendering ---------------------------------------------------------------------------------

HRESULT CND3DWnd::Render(int flags)
{
    // The pool textures, the render target and the swap chains are released and made again by
    // a device reset on the user-interface thread (a resize) under the window lock; the render
    // thread renders too. The whole pass holds the window lock, so none of them changes under
    // it; the layer locks are taken inside it, in the display's lock order.
    EnterCriticalSection(&m_csWindow);
    struct Leave {
        CRITICAL_SECTION& cs;
        ~Leave() { LeaveCriticalSection(&cs); }
    } leave{m_csWindow};

    display::Device* device = m_pDevice.get();
    if (!m_bReady || !device || !m_pRenderTarget)
        return D3D_OK;
    for (int i = 0; i < 4; ++i)
        if (!m_pSysTexture[i] || !m_pPoolTexture[i])
            return D3D_OK;

    if (m_bClearAll.exchange(false)) {
        for (int i = 0; i < m_nViews; ++i) {
            ClearUnderLock(DisplayLayer::Arena, i);
            ClearUnderLock(DisplayLayer::Video, i);
            ClearUnderLock(DisplayLayer::Track, i);
            ClearUnderLock(DisplayLayer::Contour, i);
        }
    }

    // The render thread's pass neither waits for the renderer to catch up with earlier presents
    // nor for a layer's previous upload: it draws later (while it would wait, frame threads
    // copying their tiles would wait behind it).
    const bool wait = (flags & kRenderWithoutWaiting) == 0;
    if (!wait && IsAnyPresentBehind()) {
        if (flags & 0xFF)
            m_bArenaUploadDue = true;
        return kRenderSkipped;
    }
    // The views to draw: a pass of the render thread draws and presents only the views whose
    // tiles changed since its last pass (a view shown again or moved counts as changed); any
    // other pass (after an edit, a reset, an arena or coefficient change) draws every view.
    const bool wholeDue = m_bWholePassDue.exchange(false);
    const bool whole = wait || (flags & 0xFF) || wholeDue;
    std::vector<bool> draw(static_cast<std::size_t>(m_nViews), whole);
    bool any = whole;
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        const bool moved = m_lastShown[v] != m_nShownChanges[v] || !(m_lastClient[v] == m_rcClient[v]);
        m_lastShown[v] = m_nShownChanges[v];
        m_lastClient[v] = m_rcClient[v];
        // Taken before the uploads: a copy made meanwhile is drawn by this pass or the next.
        const bool changed = m_viewChanged[v].exchange(false);
        // A view outside the grid has no tile to draw (it never had a window).
        draw[v] = HoldsView(i) && (draw[v] || changed || moved);
        any = any || draw[v];
    }
    if (!any)
        return kRenderNothing;

    if (!whole && device->IsOpenGL()) {
        ComposeTilesOnProcessor(device, draw);
        return D3D_OK;
    }

    bool again = false;
    auto upload = [&](DisplayLayer layer) {
        EnterCriticalSection(&LayerLock(layer));
        display::Texture* from = m_pSysTexture[kLayerOf(layer)].get();
        display::Texture* into = m_pPoolTexture[kLayerOf(layer)].get();
        const HRESULT done = wait ? device->UpdateTexture(from, into) : device->TryUpdateTexture(from, into);
        LeaveCriticalSection(&LayerLock(layer));
        if (done == display::D3D_STILLBUSY)
            again = true;
        return done != display::D3D_STILLBUSY;
    };
    upload(DisplayLayer::Video);
    // The arena layer is uploaded when it changed; a change whose upload had to wait is
    // uploaded by the next pass.
    const bool composedBefore = std::exchange(m_bPoolBehind, false);
    if ((flags & 0xFF) || m_bArenaUploadDue.exchange(false) || composedBefore) {
        if (!upload(DisplayLayer::Arena))
            m_bArenaUploadDue = true;
    }
    upload(DisplayLayer::Contour);
    upload(DisplayLayer::Track);
    if (again) {
        // What could not be uploaded yet is drawn by the next pass.
        for (int i = 0; i < m_nViews; ++i)
            if (draw[static_cast<std::size_t>(i)])
                m_viewChanged[static_cast<std::size_t>(i)] = true;
    }

    if (m_pConstantTable) {
        m_pConstantTable->SetFloat(device, m_hCoeffCont, m_fCoeffCont);
        m_pConstantTable->SetFloat(device, m_hCoeffTr, m_fCoeffTr);
        m_pConstantTable->SetFloat(device, m_hCoeffAr, m_fCoeffAr);
    }
    // Only the drawn views' tiles are blended again: the others' layers did not change.
    std::vector<Rect> parts;
    if (!whole)
        for (int i = 0; i < m_nViews; ++i)
            if (draw[static_cast<std::size_t>(i)]) {
                const Rect t = TileRect(i);
                parts.push_back(Rect{t.left, t.top, t.left + m_nTileWidth, t.top + m_nTileHeight});
            }
    device->SetRenderTarget(0, m_pRenderTarget.get());
    device->SetScissorRects(parts);
    device->Clear(0xFFFFFFFFu);
    HRESULT hr = device->BeginScene();
    if (Succeeded(hr)) {
        device->DrawPrimitive(display::PrimitiveType::TriangleStrip, 0, 2);
        device->EndScene();
    }
    device->SetScissorRects({});
    if (Failed(hr))
        return hr;

    PresentDrawnViews(device, draw);
    return again ? kRenderAgain : D3D_OK;
}

void CND3DWnd::PresentDrawnViews(display::Device* device, const std::vector<bool>& draw)
{
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        m_presentDue[v] = draw[v] && m_bShown[v] && m_pBackBuffer[v];
        if (!m_presentDue[v])
            continue;
        const Rect source = TileRect(i);
        const Rect dest = m_rcClient[v];
        device->StretchRect(m_pRenderTarget.get(), &source, m_pBackBuffer[v], &dest, display::TextureFilter::Linear);
    }
}

std::shared_ptr<const std::uint8_t> CND3DWnd::ComposeTile(int view, const display::BlendCoefficients& k)
{
    const int w = m_nTileWidth, h = m_nTileHeight;
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    std::unique_ptr<std::uint8_t[]> buffer;
    {
        std::scoped_lock held(m_composeBuffers->mutex);
        if (m_composeBuffers->bytes != bytes) {
            m_composeBuffers->free.clear();
            m_composeBuffers->bytes = bytes;
        }
        if (!m_composeBuffers->free.empty()) {
            buffer = std::move(m_composeBuffers->free.back());
            m_composeBuffers->free.pop_back();
        }
    }
    if (!buffer)
        buffer.reset(new std::uint8_t[bytes]);
    const Rect tile = TileRect(view);
    auto at = [&](DisplayLayer layer) {
        const display::Texture& t = *m_pSysTexture[kLayerOf(layer)];
        return t.Bits() + static_cast<std::ptrdiff_t>(tile.top) * t.Pitch() + tile.left * 4;
    };
    auto pitch = [&](DisplayLayer layer) { return m_pSysTexture[kLayerOf(layer)]->Pitch(); };
    display::ComposeLayers(at(DisplayLayer::Video), pitch(DisplayLayer::Video), at(DisplayLayer::Track),
                           pitch(DisplayLayer::Track), at(DisplayLayer::Arena), pitch(DisplayLayer::Arena),
                           at(DisplayLayer::Contour), pitch(DisplayLayer::Contour), w, h, k, buffer.get(), w * 4);
    // The last holder (the render target's waiting part, replaced by the view's next tile, or
    // the renderer's copy on its own thread) gives the buffer back to the free ones (a few are
    // kept; a tile size changed meanwhile makes them go).
    std::shared_ptr<ComposeBuffers> buffers = m_composeBuffers;
    return std::shared_ptr<const std::uint8_t>(buffer.release(), [buffers, bytes](const std::uint8_t* p) {
        std::unique_ptr<std::uint8_t[]> owned(const_cast<std::uint8_t*>(p));
        std::scoped_lock held(buffers->mutex);
        if (buffers->bytes == bytes && buffers->free.size() < 2 * kMaxViews)
            buffers->free.push_back(std::move(owned));
    });
}

void CND3DWnd::ComposeTilesOnProcessor(display::Device* device, const std::vector<bool>& draw)
{
    const int w = m_nTileWidth, h = m_nTileHeight;
    if (w <= 0 || h <= 0)
        return;
    const display::BlendCoefficients k{m_fCoeffCont, m_fCoeffTr, m_fCoeffAr};
    // Every layer is read while no writer changes it: the arena lock first, as the display's
    // lock order has it, then the others (nothing holds one of them while taking another).
    EnterCriticalSection(&m_csArena);
    EnterCriticalSection(&m_csVideo);
    EnterCriticalSection(&m_csTrack);
    EnterCriticalSection(&m_csContour);
    const bool layers = m_pSysTexture[0] && m_pSysTexture[1] && m_pSysTexture[2] && m_pSysTexture[3];
    std::vector<std::shared_ptr<const std::uint8_t>> composed(static_cast<std::size_t>(m_nViews));
    for (int i = 0; i < m_nViews && layers; ++i) {
        if (!draw[static_cast<std::size_t>(i)])
            continue;
        const Rect tile = TileRect(i);
        const Rect part{tile.left, tile.top, tile.left + w, tile.top + h};
        composed[static_cast<std::size_t>(i)] = ComposeTile(i, k);
        device->UploadToSurface(m_pRenderTarget.get(), part, composed[static_cast<std::size_t>(i)], w * 4);
    }
    LeaveCriticalSection(&m_csContour);
    LeaveCriticalSection(&m_csTrack);
    LeaveCriticalSection(&m_csVideo);
    LeaveCriticalSection(&m_csArena);
    // The stretch reads the composed tile, not the layers: the frame threads may write again.
    // It takes the rectangle a stretch copy from the render target takes (TileRect).
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        m_presentDue[v] = composed[v] && m_bShown[v] && m_pBackBuffer[v];
        if (!m_presentDue[v])
            continue;
        const Rect source = TileRect(i);
        // A stretch refused (a client rectangle outside the back buffer) presents nothing.
        m_presentDue[v] = Succeeded(device->StretchPixels(composed[v].get(), w * 4, source.Width(), source.Height(),
                                                          m_pBackBuffer[v], &m_rcClient[v]));
    }
    // The layers' uploads wait for the next pass that blends on the renderer (their regions
    // stay marked), which also takes the arena as these passes showed it.
    m_bPoolBehind = true;
}

bool CND3DWnd::IsPresentDue(int view) const
{
    return view >= 0 && view < m_nViews && m_presentDue[static_cast<std::size_t>(view)];
}

bool CND3DWnd::HasChangedView()
{
    if (m_bWholePassDue)
        return true;
    for (const std::atomic<bool>& changed : m_viewChanged)
        if (changed)
            return true;
    // What the last pass saw is kept under the window lock (Render).
    EnterCriticalSection(&m_csWindow);
    bool moved = false;
    for (int i = 0; i < m_nViews && !moved; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        moved = HoldsView(i) && (m_lastShown[v] != m_nShownChanges[v] || !(m_lastClient[v] == m_rcClient[v]));
    }
    LeaveCriticalSection(&m_csWindow);
    return moved;
}

void CND3DWnd::MarkViewChanged(int view)
{
    if (view >= 0 && view < m_nViews)
        m_viewChanged[static_cast<std::size_t>(view)] = true;
}
