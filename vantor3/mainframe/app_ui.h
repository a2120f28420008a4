// CNorvPhotoApp: NorvPhoto's application object on the class library. It puts the user
// interface behind the application core (message boxes through the prompts seam, the main
// frame as the core's main-frame loader), runs the core's start (InitInstance) and end
// (ExitInstance) around the event loop, and owns the main frame. UI thread only.
#pragma once

#include <memory>

#include "platform/ui/appprompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/vantorapp.h"

class CMainFrame;

class CNorvPhotoApp : public ui::CWinApp {
public:
    // Makes the QApplication from argc/argv (they must outlive the object).
    CNorvPhotoApp(int& argc, char** argv, CVantorApp& core);
    // Uses the QApplication that exists (tests).
    explicit CNorvPhotoApp(CVantorApp& core);
    ~CNorvPhotoApp() override;

    // The core's start with the main frame; FALSE when the program must not run.
    BOOL InitInstance() override;
    // The core's end; the exit code of the loop (0 after a normal close).
    int ExitInstance() override;

    CMainFrame* GetMainFrame() const { return frame_.get(); }

private:
    bool LoadMainFrame(int frameResourceId);

    CVantorApp& core_;
    std::unique_ptr<ui::AppPromptsBridge> bridge_;
    std::unique_ptr<CMainFrame> frame_;
};
