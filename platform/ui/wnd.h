// CWnd: a window of the class library. It owns a window handle from platform/win (registered
// when the window is created, unregistered when it is destroyed, so IsWindow is false for a
// stale handle) and the QWidget that shows it. Messages posted or sent to the handle reach
// OnMessage on the UI thread; derived classes route them through a message map:
//
//     static const win::MessageMap<CMyWnd> kMap{{WM_USER + 1, &CMyWnd::OnFoo}};
//     LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) override {
//         if (kMap.Find(m)) return kMap.Dispatch(*this, GetSafeHwnd(), m, w, l);
//         return CWnd::OnMessage(m, w, l);
//     }
//
// The base handles WM_CREATE (OnCreate), WM_DESTROY (OnDestroy), WM_TIMER (OnTimer),
// WM_COMMAND (OnCommand) and WM_CLOSE (OnClose); everything else goes to DefWindowProcA.
//
// Threads: a window belongs to the thread that created it (the UI thread); every member is
// called there. PostMessage (the free function, by handle) may come from any thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/uidef.h"

namespace ui {

class CWnd {
public:
    CWnd();
    // Removes the handle (without WM_DESTROY: the derived parts are gone by then) and deletes
    // the widget when it still exists.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Makes the window around `widget` (which this object then owns; it may have a Qt parent):
    // registers the handle and sends WM_CREATE. When OnCreate answers -1 the window is
    // destroyed again and FALSE returned. FALSE as well when the window exists already.
    BOOL CreateWnd(QWidget* widget);
    // Sends WM_DESTROY (OnDestroy runs), removes the handle and deletes the widget later (the
    // call may come from one of its own event handlers). FALSE when there is no window.
    BOOL DestroyWindow();

    HWND GetSafeHwnd() const { return hwnd_; }
    QWidget* GetWidget() const { return widget_.data(); }
    // The window that owns a handle of this thread, null for a stale or foreign handle.
    static CWnd* FromHandle(HWND hWnd);

    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Window timers: WM_TIMER with the id arrives through the message queue.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    BOOL KillTimer(UINT_PTR id);

    BOOL ShowWindow(int showCmd);
    BOOL IsWindowVisible() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void EnableWindow(BOOL enable);

    // The handler of every message to the handle.
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    // 0 to go on, -1 to fail the creation.
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    virtual void OnTimer(UINT_PTR /*id*/) {}
    // WM_COMMAND with the command id in the low word of wParam; TRUE when handled.
    virtual BOOL OnCommand(WPARAM /*wParam*/, LPARAM /*lParam*/) { return FALSE; }
    // Default: destroy the window.
    virtual void OnClose() { DestroyWindow(); }

private:
    // Drops the handle (platform/win removes it after WM_DESTROY) and lets the widget go.
    void Forget();

    HWND hwnd_ = nullptr;
    QPointer<QWidget> widget_;
};

} // namespace ui
