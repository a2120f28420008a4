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
    m_views[static_cast<std::size_t>(view)].width = std::max(0, width);
    m_views[static_cast<std::size_t>(view)].height = std::max(0, height);
    PrepareView(view);
}

float CFrameDisplayHandOff::ScaleOf(int view) const { return m_scales ? m_scales[view] : 1.0f; }

void CFrameDisplayHandOff::PrepareView(int view)
{
    ViewState& s = m_views[static_cast<std::size_t>(view)];
    CND3DWnd* window = m_window.load();
    if (!window)
        return;
    if (view < window->GetViewCount())
        window->SetSourceSize(view, s.width, s.height);
    // The four-byte image is made by the first frame that needs one (16-bit frames go into
    // their tile without it), at the size that frame needs.
    std::vector<std::uint8_t>().swap(s.image);
    s.shownGate.Reset();
}

void CFrameDisplayHandOff::HandVideoFrame(int view, const QVX_FrameData& frame)
{
    if (view < 0 || view >= kViews)
        return;
    const std::size_t v = static_cast<std::size_t>(view);
    CND3DWnd* window = m_window.load();
    if (!window || !window->IsReady() || view >= window->GetViewCount() || !frame.data || frame.width <= 0 ||
        frame.height <= 0 || frame.bytesPerPixel < 1 || frame.bytesPerPixel > 4) {
        ++m_dropped[v];
        return;
    }
    const int stride = frame.stride > 0 ? frame.stride : frame.width * frame.bytesPerPixel;
    if (frame.bytesPerPixel == 2) {
        // A fiber camera faster than the display: only the frames the display can show are
        // made into the tile (played files show every frame: one may be the last one shown).
        if (frame.fromCamera && !m_views[v].shownGate.Take(frame.timeStamp)) {
            ++m_notShown[v];
            return;
        }
        // A 16-bit frame goes into the tile at the tile's size, without a four-byte image of
        // the whole frame, unless the view takes it only from such an image.
        const int code = window->CopyVideoTileFromSamples(view, frame.data, stride, frame.width, frame.height);
        if (code != CND3DWnd::kNotFromSamples) {
            if (code == 0)
                ++m_copied[v];
            else
                ++m_dropped[v];
            if (m_renderEvent)
                SetEvent(m_renderEvent);
            return;
        }
    }
    ViewState& s = m_views[v];
    // The image the window reads: the source size when it scales the view, else one tile.
    const bool scaled = ScaleOf(view) != 1.0f;
    const int w = scaled ? s.width : window->GetTileWidth();
    const int h = scaled ? s.height : window->GetTileHeight();
    if (w <= 0 || h <= 0) {
        ++m_dropped[v];
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    if (s.image.size() < bytes)
        s.image.assign(bytes, 0);  // the first frame of this size

    const int cols = std::min(w, frame.width);
    const int rows = std::min(h, frame.height);
    if (cols < w || rows < h)
        std::memset(s.image.data(), 0, bytes);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = frame.data + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* out = s.image.data() + static_cast<std::ptrdiff_t>(y) * w * 4;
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
    if (window->CopyVideoTile(view, reinterpret_cast<const DWORD*>(s.image.data())) == 0)
        ++m_copied[v];
    else
        ++m_dropped[v];
    if (m_renderEvent)
        SetEvent(m_renderEvent);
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
