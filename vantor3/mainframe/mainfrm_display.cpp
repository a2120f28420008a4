#include "vantor3/mainframe/mainfrm_display.h"

#include <algorithm>
#include <cstring>

#include "vantor3/display/nd3dwnd.h"

CFrameDisplayHandOff::CFrameDisplayHandOff()
{
    // The same named event the render thread waits on (whichever of the two makes it first).
    m_renderEvent = CreateEventA(nullptr, FALSE, FALSE, CRenderThread::kEventName);
}

CFrameDisplayHandOff::~CFrameDisplayHandOff()
{
    if (m_renderEvent)
        CloseHandle(m_renderEvent);
}

void CFrameDisplayHandOff::SetWindow(CND3DWnd* window)
{
    m_window.store(window);
    for (int v = 0; v < kViews; ++v)
        PrepareView(v);
}

void CFrameDisplayHandOff::SetViewSize(int view, int width, int height)
{
    if (view < 0 || view >= kViews)
        return;
    {
        ViewState& s = m_views[static_cast<std::size_t>(view)];
        std::scoped_lock tiles(s.tiles);
        s.width = std::max(0, width);
        s.height = std::max(0, height);
    }
    PrepareView(view);
}

float CFrameDisplayHandOff::ScaleOf(int view) const { return m_scales ? m_scales[view] : 1.0f; }

void CFrameDisplayHandOff::PrepareView(int view)
{
    ViewState& s = m_views[static_cast<std::size_t>(view)];
    std::scoped_lock tiles(s.tiles);
    // A frame of the view as it was is not shown any more.
    s.exchange.Forget();
    CND3DWnd* window = m_window.load();
    if (!window) {
        s.exchange.Release();
        return;
    }
    if (view < window->GetViewCount())
        window->SetSourceSize(view, s.width, s.height);
    // The four-byte images are made by the first frame that needs one (16-bit frames go into
    // their tile without it), at the size that frame needs.
    std::vector<std::uint8_t>().swap(s.image);
    std::vector<std::uint8_t>().swap(s.renderImage);
}

bool CFrameDisplayHandOff::Accepts(int view, const QVX_FrameData& frame) const
{
    CND3DWnd* window = m_window.load();
    return window && window->IsReady() && view < window->GetViewCount() && frame.data && frame.width > 0 &&
           frame.height > 0 && frame.bytesPerPixel >= 1 && frame.bytesPerPixel <= 4 &&
           (frame.stride <= 0 || frame.stride >= frame.width * frame.bytesPerPixel);
}

void CFrameDisplayHandOff::WakeRenderer(int view)
{
    // Only the frames that set the display's pace wake the render thread; the others are shown
    // by its next render.
    if (m_renderEvent && m_pacer.FrameCame(view))
        SetEvent(m_renderEvent);
}

void CFrameDisplayHandOff::CountCopy(int view, int code)
{
    if (code == 0)
        ++m_copied[static_cast<std::size_t>(view)];
    else
        ++m_dropped[static_cast<std::size_t>(view)];
}

namespace {

CFrameExchange::Frame ExchangeFrameOf(const QVX_FrameData& frame)
{
    CFrameExchange::Frame f;
    f.width = frame.width;
    f.height = frame.height;
    f.stride = frame.stride > 0 ? frame.stride : frame.width * frame.bytesPerPixel;
    f.bytesPerPixel = frame.bytesPerPixel;
    f.timeStamp = frame.timeStamp;
    f.fromCamera = frame.fromCamera;
    return f;
}

// The bytes the rows of a frame span (the last row without its padding).
std::size_t FrameBytes(const CFrameExchange::Frame& f)
{
    return static_cast<std::size_t>(f.height - 1) * static_cast<std::size_t>(f.stride) +
           static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.bytesPerPixel);
}

} // namespace

void CFrameDisplayHandOff::HandVideoBuffer(int view, const QVX_FrameData& frame, std::vector<std::uint8_t>& buffer)
{
    if (view < 0 || view >= kViews)
        return;
    const std::size_t v = static_cast<std::size_t>(view);
    if (frame.bytesPerPixel != 2 || !Accepts(view, frame)) {
        HandVideoFrame(view, frame);
        return;
    }
    const CFrameExchange::Frame f = ExchangeFrameOf(frame);
    // Only a frame that starts the buffer changes hands; a frame elsewhere is copied, as a frame
    // the caller keeps. A frame said to reach past its buffer is not read at all.
    if (frame.data != buffer.data()) {
        HandVideoFrame(view, frame);
        return;
    }
    if (FrameBytes(f) > buffer.size()) {
        ++m_dropped[v];
        return;
    }
    if (m_views[v].exchange.Exchange(buffer, f))
        ++m_notShown[v];
    WakeRenderer(view);
}

void CFrameDisplayHandOff::HandVideoFrame(int view, const QVX_FrameData& frame)
{
    if (view < 0 || view >= kViews)
        return;
    const std::size_t v = static_cast<std::size_t>(view);
    if (!Accepts(view, frame)) {
        ++m_dropped[v];
        return;
    }
    if (frame.bytesPerPixel == 2) {
        // The render thread makes the tile from the newest frame when it renders.
        const CFrameExchange::Frame f = ExchangeFrameOf(frame);
        if (m_views[v].exchange.Copy(frame.data, FrameBytes(f), f))
            ++m_notShown[v];
        WakeRenderer(view);
        return;
    }
    const int code = CopyThroughImage(view, frame, m_views[v].image);
    if (code < 0) {
        ++m_dropped[v];
        return;
    }
    CountCopy(view, code);
    WakeRenderer(view);
}

void CFrameDisplayHandOff::ClearVideoAndTrackLayers(int view)
{
    CND3DWnd* window = m_window.load();
    if (view < 0 || view >= kViews || window == nullptr)
        return;
    {
        // Not while the render thread makes this view's tile.
        std::scoped_lock tiles(m_views[static_cast<std::size_t>(view)].tiles);
        window->ClearVideoAndTrackLayers(view);
    }
    // A cleared view is shown at once, whatever view sets the display's pace.
    if (m_renderEvent)
        SetEvent(m_renderEvent);
}

void CFrameDisplayHandOff::MakeNewTiles()
{
    CND3DWnd* window = m_window.load();
    for (int view = 0; view < kViews; ++view) {
        const std::size_t v = static_cast<std::size_t>(view);
        ViewState& s = m_views[v];
        if (!s.exchange.HasNewFrame())
            continue;
        std::scoped_lock tiles(s.tiles);
        CFrameExchange::Frame f;
        const std::vector<std::uint8_t>* bytes = s.exchange.TakeNewest(&f);
        if (!bytes)
            continue;
        QVX_FrameData frame;
        frame.data = bytes->data();
        frame.width = f.width;
        frame.height = f.height;
        frame.stride = f.stride;
        frame.bytesPerPixel = f.bytesPerPixel;
        frame.timeStamp = f.timeStamp;
        frame.fromCamera = f.fromCamera;
        if (!Accepts(view, frame) || bytes->size() < FrameBytes(f)) {
            ++m_dropped[v];
            continue;
        }
        // A 16-bit frame goes into the tile at the tile's size, without a four-byte image of
        // the whole frame, unless the view takes it only from such an image.
        int code = window->CopyVideoTileFromSamples(view, frame.data, f.stride, f.width, f.height);
        if (code == CND3DWnd::kNotFromSamples)
            code = CopyThroughImage(view, frame, s.renderImage);
        if (code < 0)
            ++m_dropped[v];
        else
            CountCopy(view, code);
    }
}

int CFrameDisplayHandOff::CopyThroughImage(int view, const QVX_FrameData& frame, std::vector<std::uint8_t>& image)
{
    const ViewState& s = m_views[static_cast<std::size_t>(view)];
    CND3DWnd* window = m_window.load();
    const int stride = frame.stride > 0 ? frame.stride : frame.width * frame.bytesPerPixel;
    // The image the window reads: the source size when it scales the view, else one tile.
    const bool scaled = ScaleOf(view) != 1.0f;
    const int w = scaled ? s.width : window->GetTileWidth();
    const int h = scaled ? s.height : window->GetTileHeight();
    if (w <= 0 || h <= 0)
        return -1;
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    if (image.size() < bytes)
        image.assign(bytes, 0);  // the first frame of this size

    const int cols = std::min(w, frame.width);
    const int rows = std::min(h, frame.height);
    if (cols < w || rows < h)
        std::memset(image.data(), 0, bytes);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = frame.data + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* out = image.data() + static_cast<std::ptrdiff_t>(y) * w * 4;
        switch (frame.bytesPerPixel) {
        case 4:
            std::memcpy(out, in, static_cast<std::size_t>(cols) * 4);
            break;
        case 3:
            for (int x = 0; x < cols; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
            break;
        case 2:  // 16-bit little-endian samples: the high byte
            for (int x = 0; x < cols; ++x, in += 2, out += 4) {
                out[0] = out[1] = out[2] = in[1];
                out[3] = 255;
            }
            break;
        default:
            for (int x = 0; x < cols; ++x, ++in, out += 4) {
                out[0] = out[1] = out[2] = *in;
                out[3] = 255;
            }
            break;
        }
    }
    return window->CopyVideoTile(view, reinterpret_cast<const DWORD*>(image.data()));
}

int CFrameDisplayHandOff::GetTilesCopied(int view) const
{
    return view >= 0 && view < kViews ? m_copied[static_cast<std::size_t>(view)].load() : 0;
}

int CFrameDisplayHandOff::GetFramesNotShown(int view) const
{
    return view >= 0 && view < kViews ? m_notShown[static_cast<std::size_t>(view)].load() : 0;
}

int CFrameDisplayHandOff::GetFramesDropped(int view) const
{
    return view >= 0 && view < kViews ? m_dropped[static_cast<std::size_t>(view)].load() : 0;
}

bool CFrameDisplayHandOff::HasNewFrame(int view) const
{
    return view >= 0 && view < kViews && m_views[static_cast<std::size_t>(view)].exchange.HasNewFrame();
}
