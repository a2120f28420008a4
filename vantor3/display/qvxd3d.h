// QVXD3D: owns the one display device that renders into the view windows. It chooses the
// adapter, device type and formats (DeviceEnumeration), creates the device in windowed mode,
// lets the derived class build and rebuild its objects through the hooks, resets the device
// after a loss or when view windows change size, and reports failures in message boxes
// (caption "Direct3D") through the prompts seam.
//
// Threads: creation and resizing on the user-interface thread; RenderAndPresent on the render
// thread and the user-interface thread (the device carries every OpenGL call out on its owner
// thread). The window lock (recursive) serialises resets, the creation and release of the
// device-dependent objects, the shader constants, the render-target binding, the stretch copies
// and the presents. A message to show that arises on another thread (a reset after a device
// loss runs on the render thread) is logged there and shown later on the user-interface thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/device.h"
#include "platform/win/kernel.h"
#include "vantor3/display/d3denum.h"

namespace ui {
class Prompts;
}

// Result codes of the device wrapper.
constexpr HRESULT D3DAPPERR_NODIRECT3D = display::MakeResult(0x82000001u);
constexpr HRESULT D3DAPPERR_NOWINDOW = display::MakeResult(0x82000002u);
constexpr HRESULT D3DAPPERR_NOCOMPATIBLEDEVICES = display::MakeResult(0x82000003u);
constexpr HRESULT D3DAPPERR_NONZEROREFCOUNT = display::MakeResult(0x8200000Au);
constexpr HRESULT D3DAPPERR_RESETFAILED = display::MakeResult(0x8200000Cu);
constexpr HRESULT D3DAPPERR_NULLREFDEVICE = display::MakeResult(0x8200000Du);

// Kinds of QVXD3D::ReportError.
constexpr int MSGWARN_CONTINUE = 0;
constexpr int MSGERR_APPMUSTEXIT = 1;
constexpr int MSGWARN_SWITCHEDTOREF = 2;

// Seconds on the high-resolution clock: command 5 since the base time, 6 since the previous 6;
// any other command −1. Thread-safe. The clock can be replaced (tests).
class FrameTimer {
public:
    static constexpr int kGetAppTime = 5;
    static constexpr int kGetElapsedTime = 6;
    FrameTimer();
    float operator()(int command);
    // The clock in seconds; null restores the steady clock.
    void SetClock(std::function<double()> clock);

private:
    std::mutex mutex_;
    std::function<double()> clock_;
    double base_ = 0.0;
    double last_ = 0.0;
};

class QVXD3D {
public:
    QVXD3D(int viewCount, int gridOrder);
    virtual ~QVXD3D();
    QVXD3D(const QVXD3D&) = delete;
    QVXD3D& operator=(const QVXD3D&) = delete;

    // Hooks, in the order the device calls them.
    virtual HRESULT PrepareScene() { return display::D3D_OK; }
    virtual HRESULT CreateSystemObjects() { return display::D3D_OK; }
    virtual HRESULT CreatePoolObjects(int /*deviceView*/) { return display::D3D_OK; }
    virtual HRESULT FrameStep() { return display::D3D_OK; }
    virtual HRESULT ReleasePoolObjects() { return display::D3D_OK; }
    virtual HRESULT ReleaseSystemObjects() { return display::D3D_OK; }
    // What a reset releases before the device resets (the objects that depend on the windows'
    // sizes); CreatePoolObjects makes them again. Default: every pool object.
    virtual HRESULT ReleaseWindowObjects() { return ReleasePoolObjects(); }
    virtual HRESULT Render(int /*flags*/) { return display::D3D_OK; }
    virtual HRESULT CreateDevice(int deviceView);
    virtual void SetPaused(bool /*paused*/) {}

    HRESULT InitializeDevice(int deviceView);
    // Resets the device to the view windows' sizes. After a loss every pool object is made
    // again; otherwise only what ReleaseWindowObjects releases.
    HRESULT ResetDevice(bool afterLoss = false);
    // Takes the view windows' client sizes and resets the device once when any changed since
    // its objects were made (a failed reset is fatal).
    HRESULT ResizeViews();
    // Tests the device, renders (flags bit 0: upload the arena layer) and presents every shown
    // view. A lost device draws nothing until it can be reset.
    // With kRenderWithoutWaiting (the render thread's passes) a pass never waits for the
    // renderer: when the renderer is still behind with earlier presents nothing is drawn, and a
    // layer whose previous upload is still in flight is uploaded by a later pass; either way
    // the render thread is asked for another pass ("RendEvent"). A frame thread copying a tile
    // therefore never waits for the renderer behind a pass that waits for it.
    HRESULT RenderAndPresent(int flags);
    static constexpr int kRenderWithoutWaiting = 0x100;
    // What Render answers besides failures: drawn (D3D_OK); drawn, but a layer waits for a
    // later pass (kRenderAgain); nothing drawn, the renderer is behind (kRenderSkipped).
    // kRenderNothing: nothing changed since the last pass, nothing drawn or presented.
    static constexpr HRESULT kRenderAgain = 1;
    static constexpr HRESULT kRenderSkipped = 2;
    static constexpr HRESULT kRenderNothing = 3;
    HRESULT ReportError(HRESULT code, int kind);

    void SetViewShown(int view, bool shown);
    bool IsViewShown(int view) const;

    // The message for a result code (without the kind's addition).
    static std::string ErrorMessage(HRESULT code);
    // The process-wide fatal flag: set by the first fatal report, never cleared (but by tests).
    static bool FatalReported();
    static void ClearFatalForTest();

    // ---- seams ----
    // The message boxes; null: the application object's prompts (none: only logged).
    void SetPrompts(ui::Prompts* prompts) { prompts_ = prompts; }
    // Makes the Direct3D object (default: display::Direct3D::Create).
    void SetDirect3DFactory(std::function<std::unique_ptr<display::Direct3D>()> factory)
    {
        d3dFactory_ = std::move(factory);
    }
    FrameTimer& GetFrameTimer() { return frameTimer_; }
    display::Device* GetDevice() const { return m_pDevice.get(); }
    display::Direct3D* GetDirect3D() const { return m_pD3D.get(); }
    const DeviceEnumeration& GetEnumeration() const { return m_d3dEnumeration; }
    DeviceEnumeration& Enumeration() { return m_d3dEnumeration; }
    const DeviceSettings& GetSettings() const { return m_d3dSettings; }
    bool IsDeviceLost() const { return m_bDeviceLost; }
    CRITICAL_SECTION& WindowLock() { return m_csWindow; }
    const display::PresentParameters& PresentParams() const { return m_d3dpp; }
    DWORD BehaviourFlags() const { return m_dwCreateFlags; }
    // Times of the last rendered frame.
    float AppTime() const { return m_fTime; }
    float ElapsedTime() const { return m_fElapsedTime; }

protected:
    // Whether the last Render drew the view, so that it is presented (window lock held).
    virtual bool IsPresentDue(int view) const { return view >= 0; }
    // Whether a present into a shown view would wait for the renderer (window lock held).
    bool IsAnyPresentBehind() const;
    // Sets the render thread's event, so that it renders once more (none: nothing to do).
    static void RequestRenderPass();
    // Shows a message box (UI thread) or logs it and shows it later on the UI thread.
    void ShowMessage(const std::string& title, const std::string& text);
    static void Log(int line, const std::string& text);

    int m_nViews;
    int m_nGridOrder;
    CRITICAL_SECTION m_csWindow;

    bool m_bStartFullscreen = false;
    bool m_bClipCursorWhenFullscreen = true;
    bool m_bWindowed = true;
    bool m_bIgnoreSizeChange = false;
    std::atomic<bool> m_bDeviceLost{false};
    bool m_bDeviceObjectsInited = false;
    bool m_bDeviceObjectsRestored = false;

    std::vector<HWND> m_hWndView;
    std::vector<display::Rect> m_rcWindow;
    std::vector<display::Rect> m_rcClient;
    std::vector<display::Rect> m_rcPooled;  // the client rectangles the device's objects were made for
    std::vector<display::SwapChain*> m_pSwapChain;  // owned by the derived class
    std::vector<BYTE> m_bShown;
    std::vector<unsigned> m_nShownChanges;  // changes of m_bShown, per view

    std::unique_ptr<display::Direct3D> m_pD3D;
    std::unique_ptr<display::Device> m_pDevice;
    display::PresentParameters m_d3dpp;
    DWORD m_dwCreateFlags = 0;
    DeviceEnumeration m_d3dEnumeration;
    DeviceSettings m_d3dSettings;
    // Written by RenderAndPresent, which the render thread and the UI thread both call.
    std::atomic<float> m_fTime{0.0f};
    std::atomic<float> m_fElapsedTime{0.0f};

private:
    HWND FirstViewWindow(int* index) const;

    ui::Prompts* prompts_ = nullptr;
    std::function<std::unique_ptr<display::Direct3D>()> d3dFactory_;
    FrameTimer frameTimer_;
};
