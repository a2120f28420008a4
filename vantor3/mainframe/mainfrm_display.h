// CFrameDisplayHandOff: how processed frames reach the screen. Each source processor hands its
// video frame here (IFrameDisplay); the frame is put into the view's tile of the display
// window's video layer and "RendEvent" is set, which wakes the render thread (for the frames
// that set the display's pace, CPresentPacer: the display presents at most as often as its
// fastest source delivers); the render thread asks here for the window and the processor lock
// to render under (IRenderSource).
//
// Frames of one, two (16-bit, its high byte shown), three or four bytes per pixel are accepted.
// A frame is always copied as an image of exactly the size the display window expects of the
// view (the view's source size when the view's display scale is not 1, else the tile size);
// a frame of another size is cut or padded to it, so a copy never reads past a frame.
//
// 16-bit (fiber) frames do not make their tile on the frame thread: the frame is handed to the
// render thread through the view's CFrameExchange (the processor's own buffer changes hands, no
// copy; a frame the caller keeps is copied), and the render thread, when it is about to render,
// makes the tile from the newest frame only (MakeNewTiles). A frame that a newer one replaced
// before the render took it costs its frame thread nothing more and is counted as not shown.
// The window writes the tile straight from the samples at the tile's size
// (CND3DWnd::CopyVideoTileFromSamples); only where it cannot take it so does the frame go
// through the four-byte image (the render thread's own). Frames of other formats are copied
// into their tile on the frame thread, as they come.
//
// Threads and locks:
// - HandVideoFrame, HandVideoBuffer: the view's frame thread (or the UI thread inside a
//   processor call), that source's processor lock held. They use only that view's buffers, its
//   exchange (a leaf lock) and the window.
// - MakeNewTiles: the render thread, no processor lock held; per view it holds the view's tile
//   lock while it makes the tile (then the window's video layer lock).
// - SetWindow, SetViewSize, SetScaleTable: user-interface thread, while every source's processor
//   lock is held (or no frame thread runs), so no hand-off sees a half-changed view; the view's
//   tile lock keeps the render thread out while a view changes. SetWindow runs while no render
//   thread runs.
// - DisplayWindow, ProcessorLock, TakeArenaChanged: render thread.
// Lock order: a processor lock, then a view's tile lock, then the window's locks; a view's
// exchange lock is taken alone.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/win/kernel.h"
#include "vantor3/display/frameexchange.h"
#include "vantor3/display/presentpacer.h"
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
    void HandVideoBuffer(int view, const QVX_FrameData& frame, std::vector<std::uint8_t>& buffer) override;
    void MarkArenaChanged(int) override { MarkArenaChanged(); }
    void ClearVideoAndTrackLayers(int view) override;

    // ---- IRenderSource ----
    CND3DWnd* DisplayWindow() override { return m_window.load(); }
    CRITICAL_SECTION* ProcessorLock() override { return m_renderLock.load(); }
    bool TakeArenaChanged() override { return m_arenaChanged.exchange(false); }
    void MakeNewTiles() override;

    // Frames copied into a tile, and frames dropped (no window, or not ready), per view.
    int GetTilesCopied(int view) const;
    int GetFramesDropped(int view) const;
    // 16-bit frames that a newer frame of the view replaced before the render thread took
    // them (never made into the tile).
    int GetFramesNotShown(int view) const;
    // Whether a 16-bit frame of the view waits for the render thread.
    bool HasNewFrame(int view) const;

private:
    struct ViewState {
        int width = 0;   // the frames' size as the window knows it
        int height = 0;
        std::vector<std::uint8_t> image;  // the converted frame, kept between frames (made on first use)
        CFrameExchange exchange;          // the newest 16-bit frame, for the render thread
        std::mutex tiles;                 // the render thread making the tile, against view changes
        std::vector<std::uint8_t> renderImage;  // the render thread's converted frame
    };
    void PrepareView(int view);
    float ScaleOf(int view) const;
    // Whether the frame can go to the view's tile at all (a window, ready, with the view).
    bool Accepts(int view, const QVX_FrameData& frame) const;
    // The frame converted into `image` (the size the window expects of the view) and copied into
    // the view's tile; the window's answer, or -1 when the view has no size yet.
    int CopyThroughImage(int view, const QVX_FrameData& frame, std::vector<std::uint8_t>& image);
    void CountCopy(int view, int code);
    void WakeRenderer(int view);

    std::atomic<CND3DWnd*> m_window{nullptr};
    std::atomic<CRITICAL_SECTION*> m_renderLock{nullptr};
    std::atomic<bool> m_arenaChanged{true};
    const float* m_scales = nullptr;
    std::array<ViewState, kViews> m_views;
    std::array<std::atomic<int>, kViews> m_copied{};
    std::array<std::atomic<int>, kViews> m_dropped{};
    std::array<std::atomic<int>, kViews> m_notShown{};
    HANDLE m_renderEvent = nullptr;  // "RendEvent", auto reset (the render thread's event)
    CPresentPacer m_pacer;           // which frames wake the render thread
};
