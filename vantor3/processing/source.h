// QVX_Source: one video source slot (view), index = view number, up to eight. It knows whether
// it plays a file or a camera, owns its processor, holds the view numbers of its photometry
// graph views and passes its geometry, kind and rates to the processor.
//
// Threads: made and changed on the UI thread; the frame threads reach the processor through
// GetProcessor() and take its lock.
#pragma once

#include "platform/win/window.h"
#include "vantor3/processing/sourceprocessor.h"

#include <array>
#include <functional>
#include <memory>

class QVX_Source {
public:
    explicit QVX_Source(int index);
    ~QVX_Source();
    QVX_Source(const QVX_Source&) = delete;
    QVX_Source& operator=(const QVX_Source&) = delete;

    int GetIndex() const { return m_index; }

    // Stores geometry and index, makes the processor with the view type and system type of the
    // edition (the photometry fiber views of systems 6 to 8 get view type 2) and sets its
    // notify window. A second call replaces the processor.
    QVX_SourceProcessor* CreateProcessor(HWND notifyWnd, HWND videoWnd, int width, int height, int view);
    QVX_SourceProcessor* GetProcessor() const { return m_processor.get(); }
    HWND GetVideoWindow() const { return m_videoWnd; }

    // Set when the source is made; the main frame clears it for every source at its first
    // activation, when the program's start-up is over.
    bool IsStartingUp() const { return m_startingUp; }
    void ClearStartUpFlag() { m_startingUp = false; }

    // Under the processor's lock, every single event's per-zone states sized to the arena's
    // zone count (after a settings store was applied).
    void ResizeEventZoneStates();

    int GetSourceType() const { return m_sourceType; }
    void SetSourceType(int type);  // -1 none, 0 file, 1 camera; passed to the processor
    void SetViewType(int type);    // 1 behaviour, 2 photometry; passed to the processor
    bool IsBehavioral() const;
    bool IsPhotometry() const;

    // Geometry of the frames and of the view's display tile.
    void SetFrameGeometry(int width, int height, int tileWidth, int tileHeight, bool flag);
    int GetTileWidth() const { return m_tileWidth; }
    int GetTileHeight() const { return m_tileHeight; }

    // A camera source sets its camera's rate (through the camera hook, when one is set); a file
    // source or an empty one passes the rate to its processor.
    void ApplyFrameRate(int fps);
    // A rate read from settings (a store's or a settings file's header, a view record): a camera
    // source's camera takes the rate it can run at (a fiber camera paced at 15 frames per second
    // keeps 15 for the header's 30) and the processor and its recorder follow the camera. Without
    // a camera that takes it, the processor and its recorder take the rate as it is.
    void ApplyStoredFrameRate(int fps);
    // A behaviour view's arena and current tracking results drawn again (processor lock taken).
    void RedrawTracking();
    // True when the view's camera took the rate and its processor was retimed to the camera's.
    using CameraRateHook = std::function<bool(int view, int fps)>;
    void SetCameraRateHook(CameraRateHook hook) { m_cameraRate = std::move(hook); }

    // The view's camera frame slot and its frame-ready event "PGRFrameReadyEvent<view>"
    // (manual reset, made with the source).
    QVX_CameraFrameSlot& GetFrameSlot() { return g_CameraFrameSlots[m_index]; }
    HANDLE GetFrameReadyEvent() const { return m_frameReady; }

    // The numbers of the source's two photometry graph views (raw signal, (F - F0)/F0); -1 none.
    std::array<int, 2> graphViews{-1, -1};

private:
    const int m_index;
    int m_sourceType = kSourceTypeNone;
    int m_viewType = kViewTypeBehaviour;
    HWND m_videoWnd = nullptr;
    int m_tileWidth = 0;
    int m_tileHeight = 0;
    std::unique_ptr<QVX_SourceProcessor> m_processor;
    CameraRateHook m_cameraRate;
    HANDLE m_frameReady = nullptr;
    bool m_startingUp = true;
};

// "PGRFrameReadyEvent<view>".
std::string FrameReadyEventName(int view);
