// CFrameDisplayHandOff: how processed frames reach the screen. Each source processor hands its
// video frame here (IFrameDisplay); the frame is converted into the four-byte layer format,
// copied into the view's tile of the display window's video layer and "RendEvent" is set, which
// wakes the render thread; the render thread asks here for the window and the processor lock
// to render under (IRenderSource).
//
// Frames of one, two (16-bit, its high byte shown), three or four bytes per pixel are accepted.
// A frame is always copied as an image of exactly the size the display window expects of the
// view (the view's source size when the view's display scale is not 1, else the tile size);
// a frame of another size is cut or padded to it, so a copy never reads past a frame. A 16-bit
// frame is written by the window straight into the tile at the tile's size
// (CND3DWnd::CopyVideoTileFromSamples), with the same pixels; only where the window cannot take
// it so does it go through the four-byte image.
//
// Threads and locks:
// - HandVideoFrame: the view's frame thread (or the UI thread inside a processor call), that
//   source's processor lock held. It uses only that view's buffer and the window.
// - SetWindow, SetViewSize, SetScaleTable: user-interface thread, while every source's processor
//   lock is held (or no frame thread runs), so no hand-off sees a half-changed view.
// - DisplayWindow, ProcessorLock, TakeArenaChanged: render thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/win/kernel.h"
#include "vantor3/display/greytile.h"
#include "vantor3/display/renderthread.h"
#include "vantor3/processing/sourcehooks.h"

class CND3DWnd;

class CFrameDisplayHandOff : public IFrameDisplay, public IRenderSource {
public:
    static constexpr int kViews = 8;

    CFrameDisplayHandOff();
    ~CFrameDisplayHandOff() override;
    CFrameDisplayHandOff(const CFrameDisplayHandOff&) = delete;
    CFrameDisplayHandOff& operator=(const CFrameDisplayHandOff&) = delete;

    // The display window (null: frames are counted and dropped); the view sizes are handed to it.
    void SetWindow(CND3DWnd* window);
    CND3DWnd* GetWindow() const { return m_window.load(); }
    // The size of the frames of a view; passed on to the window as the view's source size.
    void SetViewSize(int view, int width, int height);
    // The main frame's per-view display scale table (kViews floats, not owned; null: all 1.0).
    void SetScaleTable(const float* scales) { m_scales = scales; }
    // The processor lock the render thread renders under (null: none bound).
    void SetRenderLock(CRITICAL_SECTION* lock) { m_renderLock.store(lock); }
    void MarkArenaChanged() { m_arenaChanged = true; }

    // ---- IFrameDisplay ----
    void HandVideoFrame(int view, const QVX_FrameData& frame) override;
    void MarkArenaChanged(int) override { MarkArenaChanged(); }

    // ---- IRenderSource ----
    CND3DWnd* DisplayWindow() override { return m_window.load(); }
    CRITICAL_SECTION* ProcessorLock() override { return m_renderLock.load(); }
    bool TakeArenaChanged() override { return m_arenaChanged.exchange(false); }

    // Frames copied into a tile, and frames dropped (no window, or not ready), per view.
    int GetTilesCopied(int view) const;
    int GetFramesDropped(int view) const;
    // Fiber camera frames that came within one display refresh of the view's last tiled frame
    // and were not made into the tile (greytile::ShownFrameGate).
    int GetFramesNotShown(int view) const;

private:
    struct ViewState {
        int width = 0;   // the frames' size as the window knows it
        int height = 0;
        std::vector<std::uint8_t> image;  // the converted frame, kept between frames (made on first use)
        greytile::ShownFrameGate shownGate;  // which 16-bit camera frames go into the tile
    };
    void PrepareView(int view);
    float ScaleOf(int view) const;

    std::atomic<CND3DWnd*> m_window{nullptr};
    std::atomic<CRITICAL_SECTION*> m_renderLock{nullptr};
    std::atomic<bool> m_arenaChanged{true};
    const float* m_scales = nullptr;
    std::array<ViewState, kViews> m_views;
    std::array<std::atomic<int>, kViews> m_copied{};
    std::array<std::atomic<int>, kViews> m_dropped{};
    std::array<std::atomic<int>, kViews> m_notShown{};
    HANDLE m_renderEvent = nullptr;  // "RendEvent", auto reset (the render thread's event)
};
