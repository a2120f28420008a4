/*
 * Brings up one display device, keeps it usable and draws the views through it. CreateDevice picks
 * the settings and calls InitializeDevice, which makes the device and has the derived class build
 * its objects in two stages through the hooks. ResizeViews and RenderAndPresent later share
 * ResetDevice, the first after a size change, the second after a device loss. Two flags, one per
 * stage, record which objects exist and so what a failure or a reset has to release. Failures in
 * creation and resizing end in ReportError, whose first fatal report silences later ones and
 * closes the view windows.
 */
#include "vantor3/display/qvxd3d.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/display/viewwindow.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/display/renderthread.h"

using display::D3D_OK;
using display::Failed;
using display::Succeeded;

namespace {

// Shared by every QVXD3D object of the process, and atomic because reports can come from the
// user-interface thread and from the render thread.
std::atomic<bool> g_fatalReported{false};

// Also false when there is no application object, so callers then take the route meant for other
// threads.
bool OnUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Counts from the steady clock's own epoch, so a single value means nothing; differences do, and
// setting the system time does not disturb them.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// ---- FrameTimer --------------------------------------------------------------------------------

FrameTimer::FrameTimer()
{
    base_ = SteadySeconds();
    last_ = base_;
}

void FrameTimer::SetClock(std::function<double()> clock)
{
    std::scoped_lock lock(mutex_);
    clock_ = std::move(clock);
    // Both marks are taken again from the new clock, because readings of two different clocks
    // cannot be subtracted from each other.
    base_ = clock_ ? clock_() : SteadySeconds();
    last_ = base_;
}

float FrameTimer::operator()(int command)
{
    std::scoped_lock lock(mutex_);
    const double now = clock_ ? clock_() : SteadySeconds();
    switch (command) {
    case kGetAppTime:
        // The subtraction is done in double and narrowed afterwards: a float holds about seven
        // digits, so a large clock reading narrowed first would lose its milliseconds.
        return static_cast<float>(now - base_);
    case kGetElapsedTime: {
        const double elapsed = now - last_;
        // Every query of this kind moves the mark, whoever asks and whether or not a picture
        // follows. Queries at 10.000, 10.016 and 10.033 s answer 0.016 and then 0.017 for the last
        // two, not 0.033.
        last_ = now;
        return static_cast<float>(elapsed);
    }
    default:
        return -1.0f;
    }
}

// ---- QVXD3D ------------------------------------------------------------------------------------

QVXD3D::QVXD3D(int viewCount, int gridOrder)
    : m_nViews(viewCount > 0 ? viewCount : 0),
      m_nGridOrder(gridOrder),
      m_hWndView(static_cast<std::size_t>(m_nViews), nullptr),
      m_rcWindow(static_cast<std::size_t>(m_nViews)),
      m_rcClient(static_cast<std::size_t>(m_nViews)),
      m_pSwapChain(static_cast<std::size_t>(m_nViews), nullptr),
      m_bShown(static_cast<std::size_t>(m_nViews), 0),
      m_nShownChanges(static_cast<std::size_t>(m_nViews), 0u)
{
    InitializeCriticalSection(&m_csWindow);
}

QVXD3D::~QVXD3D()
{
    // The device goes before the Direct3D object that made it. No hook is called here: the derived
    // part is already destroyed, so its overrides could not run.
    m_pDevice.reset();
    m_pD3D.reset();
    DeleteCriticalSection(&m_csWindow);
}

void QVXD3D::SetViewShown(int view, bool shown)
{
    if (view < 0 || view >= m_nViews)
        return;
    // The render thread reads the flags while it presents, under the window lock.
    EnterCriticalSection(&m_csWindow);
    const std::size_t v = static_cast<std::size_t>(view);
    // Counts real changes, not calls. Hiding a view and showing it again leaves the flag as it was
    // but adds 2 to the count, so a reader comparing counts still notices.
    if ((m_bShown[v] != 0) != shown)
        ++m_nShownChanges[v];
    m_bShown[v] = shown ? 1 : 0;
    LeaveCriticalSection(&m_csWindow);
}

bool QVXD3D::IsViewShown(int view) const
{
    return view >= 0 && view < m_nViews && m_bShown[static_cast<std::size_t>(view)] != 0;
}

bool QVXD3D::FatalReported() { return g_fatalReported; }
void QVXD3D::ClearFatalForTest() { g_fatalReported = false; }

void QVXD3D::Log(int line, const std::string& text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("qvxd3d", line, 0);
    // The text goes in as an argument, not as the format, so a percent sign inside it is printed
    // as it stands.
    log.Log("%s", text.c_str());
}

void QVXD3D::ShowMessage(const std::string& title, const std::string& text)
{
    ui::Prompts* prompts = prompts_;
    // Captures copies and not this object, because the queued call may run after the caller has
    // returned. A prompts object given through SetPrompts must live until then.
    auto show = [prompts, title, text] {
        ui::Prompts& p = prompts ? *prompts : ui::CurrentPrompts();
        p.MessageBoxWithTitle(title, text, MB_OK | MB_ICONWARNING);
    };
    if (OnUiThread()) {
        show();
        return;
    }
    // A message box belongs to the user-interface thread: log now, show there later.
    Log(__LINE__, title + ": " + text);
    // The application object is the context, so the box is shown by the event loop of its thread.
    // Without one, the log entry above is all that remains.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

// Finds the lowest-numbered view that has a window. The index is written only when one is found,
// so callers start it at -1.
HWND QVXD3D::FirstViewWindow(int* index) const
{
    for (int i = 0; i < m_nViews; ++i) {
        if (m_hWndView[static_cast<std::size_t>(i)]) {
            if (index)
                *index = i;
            return m_hWndView[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}

std::string QVXD3D::ErrorMessage(HRESULT code)
{
    // These codes have the top bit set and HRESULT is signed, so the value is compared as unsigned
    // to match the labels.
    switch (static_cast<std::uint32_t>(code)) {
    case 0x82000001u:
        return "Could not initialize Direct3D; check that the\nlatest version of DirectX is correctly installed\non "
               "your system.";
    case 0x82000002u:
        return "No window to render to was supplied.\n";
    case 0x82000003u:
        return "Could not find any compatible Direct3D devices.";
    case 0x8200000Au:
        return "A D3D object has a non-zero reference count\n(meaning things were not properly cleaned up).";
    case 0x8200000Cu:
        return "Could not reset the Direct3D device.";
    case 0x8200000Du:
        return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but\nyour computer only "
               "has a reduced-functionality\nreference device installed. Install the DirectX\nSDK to get the full "
               "reference device.\n";
    case 0x8007000Eu:
        return "Not enough memory.";
    case 0x8876017Cu:
        return "Not enough video memory.";
    default:
        return "Unknown Direct3D error.";
    }
}

// Returns the code unchanged, so that callers can report and return in one statement. After a
// fatal report it does nothing else, whatever the kind.
HRESULT QVXD3D::ReportError(HRESULT code, int kind)
{
    if (g_fatalReported)
        return code;
    std::string text = ErrorMessage(code);
    if (kind == MSGWARN_SWITCHEDTOREF)
        text += "\n\nSwitching to the reference rasterizer, a\nsoftware device that implements the entire\nDirect3D "
                "feature set, but runs very slowly.";
    if (kind == MSGERR_APPMUSTEXIT) {
        // Set before the message is shown: a message box runs its own event loop, and a failure
        // reported from inside it must not open a second box.
        g_fatalReported = true;
        text += "\n\nDirect3D cannot continue.";
    }
    ShowMessage("Direct3D", text);
    if (g_fatalReported) {
        for (HWND hwnd : m_hWndView) {
            // Checked for each window in turn, since a sent WM_CLOSE is handled before the call
            // returns and may already have destroyed a later window.
            if (!hwnd || !IsWindow(hwnd))
                continue;
            // Sending from another thread would block until the user-interface thread handled the
            // message, and that thread may itself be waiting for a lock the caller holds. Posting
            // returns at once.
            if (OnUiThread())
                SendMessageA(hwnd, WM_CLOSE, 0, 0);
            else
                PostMessageA(hwnd, WM_CLOSE, 0, 0);
        }
    }
    return code;
}

// Runs the steps in dependency order: Direct3D object, adapter list, settings, scene, device. Once
// the Direct3D object exists, each fatal step drops it again before reporting. Rendering is
// unpaused only after full success.
HRESULT QVXD3D::CreateDevice(int deviceView)
{
    if (deviceView < 0 || deviceView >= m_nViews || !m_hWndView[static_cast<std::size_t>(deviceView)])
        return ReportError(D3DAPPERR_NOWINDOW, MSGERR_APPMUSTEXIT);
    m_pD3D = d3dFactory_ ? d3dFactory_() : display::Direct3D::Create(0x80000020u);
    if (!m_pD3D)
        return ReportError(D3DAPPERR_NODIRECT3D, MSGERR_APPMUSTEXIT);
    // Not a failure: creation goes on without OpenGL, and the log tells why.
    if (!m_pD3D->HasOpenGL())
        Log(__LINE__, "No OpenGL context (" + m_pD3D->OpenGLError() +
                          "): the display blends its layers on the processor");
    HRESULT hr = m_d3dEnumeration.ListAdapters(m_pD3D.get());
    if (Failed(hr)) {
        m_pD3D.reset();
        return ReportError(hr, MSGERR_APPMUSTEXIT);
    }
    const std::size_t d = static_cast<std::size_t>(deviceView);
    // The window rectangle must be recorded before InitializeDevice, which puts the window back to
    // it when it falls back to the reference device.
    display::WindowRects(m_hWndView[d], &m_rcWindow[d], &m_rcClient[d]);
    // The result is not looked at, as the device is created in windowed mode; only missing
    // windowed settings end the creation.
    FindFullscreenSettings(m_pD3D.get(), m_d3dEnumeration, m_d3dSettings, false, false);
    if (!FindWindowedSettings(m_pD3D.get(), m_d3dEnumeration, m_d3dSettings, false, false)) {
        m_pD3D.reset();
        return ReportError(D3DAPPERR_NOCOMPATIBLEDEVICES, MSGERR_APPMUSTEXIT);
    }
    // Called here and not in InitializeDevice, so the retry on the reference device does not
    // prepare the scene a second time.
    hr = PrepareScene();
    if (Succeeded(hr))
        hr = InitializeDevice(deviceView);
    if (Failed(hr)) {
        m_pD3D.reset();
        return ReportError(hr, MSGERR_APPMUSTEXIT);
    }
    SetPaused(false);
    return D3D_OK;
}

// Creates the device from the chosen settings, then its system objects, then its pool objects. If
// any of these fails on a hardware device, everything is taken down and the function calls itself
// once the settings have been switched.
HRESULT QVXD3D::InitializeDevice(int deviceView)
{
    const DeviceInfo* device = m_d3dSettings.Device(m_d3dEnumeration);
    const DeviceCombo* combo = m_d3dSettings.Combo(m_d3dEnumeration);
    const AdapterInfo* adapter = m_d3dSettings.Adapter(m_d3dEnumeration);
    if (!device || !combo || !adapter)
        return display::E_FAIL;
    // Only a warning: the device is still created, although nothing will be visible.
    if (device->DevType == display::DeviceType::Reference &&
        (device->Caps.PrimitiveMiscCaps & display::D3DPMISCCAPS_NULLREFERENCE))
        ReportError(D3DAPPERR_NULLREFDEVICE, MSGWARN_CONTINUE);

    HRESULT hr = D3D_OK;
    // The first type in the list is used. An empty list gives -1, which lands in the default case
    // and fails before a device is made. Each accepted case adds the multithreaded flag, because
    // the render thread and the user-interface thread both use the device.
    switch (combo->VertexProcessingTypeList.GetSize() > 0 ? combo->VertexProcessingTypeList[0] : -1) {
    case 0:
        m_dwCreateFlags = display::D3DCREATE_SOFTWARE_VERTEXPROCESSING | display::D3DCREATE_MULTITHREADED;
        break;
    case 1:
        m_dwCreateFlags = display::D3DCREATE_MIXED_VERTEXPROCESSING | display::D3DCREATE_MULTITHREADED;
        break;
    case 2:
        m_dwCreateFlags = display::D3DCREATE_HARDWARE_VERTEXPROCESSING | display::D3DCREATE_MULTITHREADED;
        break;
    case 3:
        m_dwCreateFlags = display::D3DCREATE_HARDWARE_VERTEXPROCESSING | display::D3DCREATE_PUREDEVICE |
                          display::D3DCREATE_MULTITHREADED;
        break;
    default:
        hr = display::E_FAIL;
        break;
    }

    if (Succeeded(hr)) {
        // Starts from fresh parameters, so nothing set for a failed hardware attempt carries over
        // into the retry.
        m_d3dpp = display::PresentParameters{};
        m_d3dpp.Windowed = m_d3dSettings.IsWindowed() ? TRUE : FALSE;
        m_d3dpp.BackBufferCount = 1;
        m_d3dpp.swapEffect = display::SwapEffect::Discard;
        m_d3dpp.EnableAutoDepthStencil = m_d3dEnumeration.AppUsesDepthBuffer ? TRUE : FALSE;
        if (m_d3dEnumeration.AppUsesDepthBuffer && combo->DepthStencilFormatList.GetSize() > 0) {
            // The index is held within this combination's list: index 3 with two formats becomes
            // 1.
            const int i = std::min(m_d3dSettings.depthStencilIndex, combo->DepthStencilFormatList.GetSize() - 1);
            m_d3dpp.AutoDepthStencilFormat = combo->DepthStencilFormatList[i];
            m_d3dpp.Flags = display::D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        }
        m_d3dpp.MultiSampleType = combo->MultiSampleTypeList.GetSize() > 0 ? combo->MultiSampleTypeList[0] : 0;
        m_d3dpp.MultiSampleQuality =
            combo->MultiSampleQualityList.GetSize() > 0 ? combo->MultiSampleQualityList[0] : 0;
        m_d3dpp.BackBufferFormat = combo->BackBufferFormat;
        m_d3dpp.PresentationInterval = combo->PresentIntervalList.GetSize() > 0 ? combo->PresentIntervalList[0] : 0;
        int first = -1;
        // The back buffer takes the size of the first view that has a window, which need not be
        // deviceView, the one whose window gets the focus role below.
        if (FirstViewWindow(&first)) {
            m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcClient[static_cast<std::size_t>(first)].Width());
            m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcClient[static_cast<std::size_t>(first)].Height());
        }
        m_d3dpp.FullScreen_RefreshRateInHz = 0;
        HWND focus = m_hWndView[static_cast<std::size_t>(deviceView)];
        hr = m_pD3D->CreateDevice(adapter->AdapterOrdinal, device->DevType, focus, m_dwCreateFlags, &m_d3dpp,
                                  &m_pDevice);
    }

    if (Succeeded(hr)) {
        // Windowed: no cursor clipping to release.
        hr = CreateSystemObjects();
        if (Failed(hr)) {
            // The flag for this stage is not set yet, so the teardown below would pass over a
            // partly built set; it is released here instead. The pool objects below follow the
            // same rule.
            ReleaseSystemObjects();
        } else {
            m_bDeviceObjectsInited = true;
            hr = CreatePoolObjects(deviceView);
            if (Failed(hr)) {
                ReleasePoolObjects();
            } else {
                m_bDeviceObjectsRestored = true;
                // Remembers the sizes these objects fit; ResizeViews compares against them to
                // decide whether a reset is needed.
                m_rcPooled = m_rcClient;
                return D3D_OK;
            }
        }
    }

    // Failure: take everything down again, then try the reference device once.
    if (m_bDeviceObjectsRestored) {
        ReleasePoolObjects();
        m_bDeviceObjectsRestored = false;
    }
    if (m_bDeviceObjectsInited) {
        ReleaseSystemObjects();
        m_bDeviceObjectsInited = false;
    }
    m_pDevice.reset();
    // The retry needs a hardware device to have failed, so a failing reference device ends the
    // recursion and its code is returned.
    if (device->DevType == display::DeviceType::Hardware &&
        FindWindowedSettings(m_pD3D.get(), m_d3dEnumeration, m_d3dSettings, false, true)) {
        const std::size_t d = static_cast<std::size_t>(deviceView);
        display::RestoreWindowRect(m_hWndView[d], m_rcWindow[d]);
        ReportError(hr, MSGWARN_SWITCHEDTOREF);
        // The call reads device, combination and adapter again from the settings that were just
        // replaced; the pointers held here belong to the failed choice.
        return InitializeDevice(deviceView);
    }
    return hr;
}

// Measures nothing itself: it uses the client rectangles last stored, which ResizeViews refreshes
// just before. Both callers hold the window lock.
HRESULT QVXD3D::ResetDevice(bool afterLoss)
{
    if (m_bDeviceObjectsRestored) {
        // Cleared before anything is released. If a later step fails it stays false, so the next
        // reset does not release twice and ResizeViews does not take the missing objects for
        // fitting ones.
        m_bDeviceObjectsRestored = false;
        if (afterLoss)
            ReleasePoolObjects();
        else
            ReleaseWindowObjects();
    }
    int first = -1;
    if (!FirstViewWindow(&first))
        return display::E_FAIL;
    if (!m_pDevice)
        return display::E_FAIL;
    m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcClient[static_cast<std::size_t>(first)].Width());
    m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcClient[static_cast<std::size_t>(first)].Height());
    HRESULT hr = m_pDevice->Reset(&m_d3dpp);
    if (Failed(hr))
        return hr;
    hr = CreatePoolObjects(first);
    if (Failed(hr)) {
        ReleasePoolObjects();
        return hr;
    }
    m_bDeviceObjectsRestored = true;
    m_rcPooled = m_rcClient;
    return D3D_OK;
}

HRESULT QVXD3D::ResizeViews()
{
    if (m_bIgnoreSizeChange)
        return D3D_OK;
    bool anyWindow = false;
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        if (!m_hWndView[v])
            continue;
        display::WindowRects(m_hWndView[v], nullptr, &m_rcClient[v]);
        anyWindow = true;
    }
    // One reset makes the device's objects again for every view's new size (the back buffer of
    // the first view's, a swap chain each of the others'). When no view's size changed since
    // the objects were made, they fit already: nothing is released or made again (a layout
    // moves every view in turn, and each reset made every layer and target anew).
    if (!anyWindow || !m_pDevice || (m_bDeviceObjectsRestored && m_rcPooled == m_rcClient))
        return D3D_OK;
    SetPaused(true);
    EnterCriticalSection(&m_csWindow);
    const HRESULT hr = ResetDevice();
    // Lack of video memory keeps its own message and any other failure is shown as a failed reset.
    // The caller still gets the original code.
    if (Failed(hr))
        ReportError(hr == display::D3DERR_OUTOFVIDEOMEMORY ? hr : D3DAPPERR_RESETFAILED, MSGERR_APPMUSTEXIT);
    LeaveCriticalSection(&m_csWindow);
    SetPaused(false);
    // New swap chains show nothing until a pass draws them: one is asked for now, as a view
    // whose source sends no frame (a paused file) would otherwise stay black.
    if (Succeeded(hr))
        RequestRenderPass();
    return hr;
}

// Hidden views are left out, because RenderAndPresent does not present them and an old present
// there should not hold up the others.
bool QVXD3D::IsAnyPresentBehind() const
{
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        if (m_pSwapChain[v] && m_bShown[v] && m_pSwapChain[v]->IsPresentBehind(m_hWndView[v]))
            return true;
    }
    return false;
}

// Finds the event by name, so no render thread object is needed; when none has created it, nothing
// happens. The event resets itself on a wake, so several requests made before the thread wakes
// become one pass.
void QVXD3D::RequestRenderPass()
{
    if (HANDLE event = OpenEventA(0, FALSE, CRenderThread::kEventName)) {
        SetEvent(event);
        CloseHandle(event);
    }
}

HRESULT QVXD3D::RenderAndPresent(int flags)
{
    if (!m_pDevice)
        return D3D_OK;
    if (m_bDeviceLost) {
        const HRESULT level = m_pDevice->TestCooperativeLevel();
        // Still lost is not an error for the caller: this pass draws nothing and the next one
        // tests again.
        if (level == display::D3DERR_DEVICELOST)
            return D3D_OK;
        if (level == display::D3DERR_DEVICENOTRESET) {
            EnterCriticalSection(&m_csWindow);
            if (m_bWindowed && m_pD3D) {
                display::DisplayMode desktop;
                // The desktop format may have changed while the device was lost, and a windowed
                // back buffer follows it.
                if (Succeeded(m_pD3D->GetAdapterDisplayMode(0, &desktop)))
                    m_d3dpp.BackBufferFormat = desktop.format;
            }
            const HRESULT hr = ResetDevice(true);
            // After a failed reset the flag stays set, so the next pass tries again. Even a
            // successful reset returns without drawing; the picture comes with a later pass.
            if (Succeeded(hr))
                m_bDeviceLost = false;
            LeaveCriticalSection(&m_csWindow);
            return hr;
        }
        if (Failed(level))
            return level;
        m_bDeviceLost = false;
    }
    const float appTime = frameTimer_(FrameTimer::kGetAppTime);
    const float elapsed = frameTimer_(FrameTimer::kGetElapsedTime);
    // No time has passed since the last query, so there is nothing to advance. A replacement clock
    // that stands still therefore stops all drawing.
    if (elapsed == 0.0f)
        return D3D_OK;
    m_fTime = appTime;
    m_fElapsedTime = elapsed;
    HRESULT hr = FrameStep();
    if (Failed(hr))
        return hr;
    // The render and its presents under one hold of the window lock: another thread's render
    // cannot change which views are due in between.
    EnterCriticalSection(&m_csWindow);
    // Releases the lock on every return below, including the early ones.
    struct Leave {
        CRITICAL_SECTION& cs;
        ~Leave() { LeaveCriticalSection(&cs); }
    } leave{m_csWindow};
    hr = Render(flags);
    if (Failed(hr))
        return hr;
    // The special answers are positive and so pass the failure test above. Nothing and skipped
    // both end here without a present, but skipped asks for another pass, as its changes are still
    // to be drawn.
    if (hr == kRenderNothing)
        return D3D_OK;
    if (hr == kRenderSkipped) {
        RequestRenderPass();
        return D3D_OK;
    }
    // Drawn but incomplete: this picture is still presented below, and a further pass brings the
    // layer that had to wait.
    if (hr == kRenderAgain)
        RequestRenderPass();
    for (int i = 0; i < m_nViews; ++i) {
        const std::size_t v = static_cast<std::size_t>(i);
        if (m_pSwapChain[v] && m_bShown[v] && IsPresentDue(i)) {
            // A loss is only noted here. The remaining views still get their present, and the next
            // pass tests the device before it draws.
            if (m_pSwapChain[v]->Present(m_hWndView[v]) == display::D3DERR_DEVICELOST)
                m_bDeviceLost = true;
        }
    }
    return D3D_OK;
}
