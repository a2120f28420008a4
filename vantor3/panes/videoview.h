// The video pane and its view. Every video source (view number 0 to 7) is shown in its own
// docking pane CVideoPane holding one CVideoView. The view owns no pixels: it lends the window
// of its target control to the one display window CND3DWnd, which renders the source's layers
// (video, track, arena, contour) into it through the view's own swap chain. The view keeps the
// target control at the aspect ratio of the source's frames and draws the source's arena and
// zones into the arena layer tile of its view.
//
// The display window is the main frame's (IVideoViewHost): the first view asks for it, and when
// the last view goes the host may let it go.
//
// Threads: user-interface thread only. Lock order: a source processor's lock, then the display
// window's locks.
#pragma once

#include <memory>

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"

class CND3DWnd;
class QVX_BasicZOI;
class QVX_Frame;

// What the video views need of the main frame.
class IVideoViewHost {
public:
    virtual ~IVideoViewHost() = default;
    // The display window, made on the first call (null when it cannot be made).
    virtual CND3DWnd* AcquireDisplayWindow() = 0;
    // View `view` no longer shows anything; called from the view's destruction.
    virtual void ReleaseDisplayView(int view) = 0;
    // The display scale of a source's frames (frame pixels per tile pixel).
    virtual float GetDisplayScale(int view) const = 0;
};
void SetVideoViewHost(IVideoViewHost* host);
IVideoViewHost* GetVideoViewHost();

// Pane ids of the eight video panes; the position of an id is the pane's view number.
constexpr int kVideoPaneIds[8] = {903, 904, 922, 923, 924, 925, 926, 927};
// The view number of a video pane id, -1 for another id.
int VideoPaneViewNumber(int paneId);

class CVideoView : public ui::CWnd {
public:
    static constexpr int kTargetControlId = 1425;

    explicit CVideoView(QWidget* parent);
    ~CVideoView() override;

    int GetViewNumber() const { return m_viewNumber; }
    void SetViewNumber(int n) { m_viewNumber = n; }

    // The class library's initial update: the display window and the target's attachment.
    void OnInitialUpdate();
    // Fits the target control to the frame aspect in a client of cx x cy and re-attaches it.
    void ResizeToSource(int cx, int cy);
    // Re-reads the frame geometry and sets the frame bounds and scale from the client size.
    void UpdateScale();
    // Redraws the arena layer tile of the view with `root` (the arena, or none).
    void UpdateOverlay(QVX_BasicZOI* root);
    void ApplyLayerTransparencies();
    // The display window the view's target was attached to is gone (it is made again after a
    // change of the tile size); the next OnInitialUpdate attaches the target to the new one.
    void DetachDisplay() { m_attached = false; }

    HWND GetTargetWindow() const;
    int GetClientWidth() const { return m_clientWidth; }
    int GetClientHeight() const { return m_clientHeight; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The widget's size changed (WM_SIZE).
    void OnSize(int cx, int cy);

private:
    ui::CWnd m_target;
    int m_viewNumber = 0;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_frameRight = 640;
    int m_frameBottom = 480;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    const QVX_Frame* m_frame = nullptr;  // the processor's full-size frame geometry (not owned)
    bool m_attached = false;
};

// The view of source i, null when its pane is not open.
CVideoView* GetVideoView(int i);
bool IsVideoPaneOpen(int i);

class CVideoPane : public CNorvPane {
public:
    explicit CVideoPane(int paneId);
    ~CVideoPane() override;

    int GetViewNumber() const { return m_viewNumber; }
    std::string GetTitle() const override { return m_caption; }
    QSize GetDefaultSize() const override;
    void AttachView(ui::CWnd* view) override;

private:
    int m_viewNumber = 0;
    std::string m_caption;
};
