#include "vantor3/mainframe/app_ui.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include "platform/win/shell.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/shell/updatingfmwdlg.h"

CNorvPhotoApp::CNorvPhotoApp(int& argc, char** argv, CVantorApp& core)
    : ui::CWinApp(argc, argv, core.GetMessageTitle()), core_(core)
{
}

CNorvPhotoApp::CNorvPhotoApp(CVantorApp& core) : ui::CWinApp(core.GetMessageTitle()), core_(core) {}

CNorvPhotoApp::~CNorvPhotoApp()
{
    core_.SetPrompts(nullptr);
    core_.SetTriggerBoxFirmwareCheck(nullptr);
    core_.SetMainFrameLoader(nullptr);
    frame_.reset();
}

BOOL CNorvPhotoApp::InitInstance()
{
    bridge_ = std::make_unique<ui::AppPromptsBridge>(GetPrompts());
    core_.SetPrompts(bridge_.get());
    // The photometry editions' trigger-box check (the core calls it only in those editions);
    // without the trigger-box object there is no box to check.
    core_.SetTriggerBoxFirmwareCheck([this](CVantorApp& app) {
        return !g_pTrigBox || CheckTriggerBoxFirmware(app, *g_pTrigBox, GetPrompts(), win::GetProgramFolder());
    });
    core_.SetMainFrameLoader([this](CVantorApp&, int frameResourceId) { return LoadMainFrame(frameResourceId); });
    return core_.InitInstance();
}

bool CNorvPhotoApp::LoadMainFrame(int frameResourceId)
{
    auto frame = std::make_unique<CMainFrame>(frameResourceId);
    if (!frame->Create(core_.GetMessageTitle()))
        return false;
    frame_ = std::move(frame);
    m_pMainWnd = frame_.get();
    GetPrompts().SetParentWidget(frame_->GetMainWindow());
    int show = m_nCmdShow;
    if (QMainWindow* w = frame_->GetMainWindow(); w && frame_->GetWindowPlacement().maxX == 0 &&
                                                  frame_->GetWindowPlacement().maxY == 0) {
        // The first start (no stored placement) opens maximised on the working area of the
        // screen, the size the default layout was made for; the window covers that area even
        // where no window manager carries out the maximise.
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (screen)
            w->setGeometry(screen->availableGeometry());
        else
            w->resize(1200, 800);
        if (show == SW_SHOW || show == SW_SHOWNORMAL)
            show = SW_SHOWMAXIMIZED;
    }
    frame_->RestoreWindowPlacement(show);
    // The frame is shown: its first activation makes the video sources.
    frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
    return true;
}

int CNorvPhotoApp::ExitInstance()
{
    const int loopCode = exitCode_;
    // The window is gone when the loop ended by its close; a frame still open is closed here.
    if (frame_ && frame_->GetSafeHwnd())
        frame_->DestroyWindow();
    m_pMainWnd = nullptr;
    GetPrompts().SetParentWidget(nullptr);
    const int coreCode = core_.ExitInstance();
    frame_.reset();
    return loopCode != 0 ? loopCode : coreCode;
}
