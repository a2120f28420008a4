#include "platform/ui/wnd.h"

#include <unordered_map>

namespace ui {

namespace {

// Handle -> window of this thread. Each UI thread has its own windows.
thread_local std::unordered_map<HWND, CWnd*> tWindows;

} // namespace

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (hwnd_) {
        tWindows.erase(hwnd_);
        win::UnregisterWindow(hwnd_);
        hwnd_ = nullptr;
    }
    delete widget_.data();
}

BOOL CWnd::CreateWnd(QWidget* widget)
{
    if (hwnd_ || !widget)
        return FALSE;
    widget_ = widget;
    hwnd_ = win::RegisterWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) { return OnMessage(msg, w, l); });
    if (!hwnd_)
        return FALSE;
    tWindows[hwnd_] = this;
    if (SendMessage(WM_CREATE) == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!hwnd_)
        return FALSE;
    HWND h = hwnd_;
    ::DestroyWindow(h); // WM_DESTROY reaches OnMessage (which forgets the handle), then it goes
    if (hwnd_ == h) {
        // A derived handler kept WM_DESTROY from the base.
        tWindows.erase(h);
        hwnd_ = nullptr;
    }
    Forget();
    return TRUE;
}

void CWnd::Forget()
{
    if (hwnd_) {
        tWindows.erase(hwnd_);
        hwnd_ = nullptr;
    }
    if (widget_) {
        widget_->hide();
        widget_->deleteLater();
    }
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    auto it = tWindows.find(hWnd);
    return it == tWindows.end() ? nullptr : it->second;
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return hwnd_ ? ::PostMessageA(hwnd_, msg, wParam, lParam) : FALSE;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return hwnd_ ? ::SendMessageA(hwnd_, msg, wParam, lParam) : 0;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs)
{
    return hwnd_ ? ::SetTimer(hwnd_, id, elapseMs, nullptr) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return hwnd_ ? ::KillTimer(hwnd_, id) : FALSE;
}

BOOL CWnd::ShowWindow(int showCmd)
{
    QWidget* w = widget_.data();
    if (!w)
        return FALSE;
    BOOL wasVisible = w->isVisible();
    switch (showCmd) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        w->showNormal();
        break;
    default:
        w->show();
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return widget_ && widget_->isVisible();
}

void CWnd::SetWindowText(const std::string& text)
{
    if (widget_)
        widget_->setWindowTitle(QString::fromStdString(text));
}

std::string CWnd::GetWindowText() const
{
    return widget_ ? widget_->windowTitle().toStdString() : std::string();
}

void CWnd::EnableWindow(BOOL enable)
{
    if (widget_)
        widget_->setEnabled(enable != FALSE);
}

LRESULT CWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return OnCreate();
    case WM_DESTROY:
        // Also when someone else destroyed the handle: the window is gone either way.
        OnDestroy();
        Forget();
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_COMMAND:
        return OnCommand(wParam, lParam) ? 0 : 1;
    case WM_CLOSE:
        OnClose();
        return 0;
    default:
        return ::DefWindowProcA(hwnd_, msg, wParam, lParam);
    }
}

} // namespace ui
