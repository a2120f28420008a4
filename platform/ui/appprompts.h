// The application core's message-box seam (IAppPrompts) on the user interface's prompts: its
// warnings become real message boxes (OK button, warning icon) with the title it passes.
#pragma once

#include "platform/ui/prompts.h"
#include "vantor3/core/vantorapp.h"

namespace ui {

class AppPromptsBridge : public IAppPrompts {
public:
    // `prompts` must outlive this object; usually CWinApp::GetPrompts().
    explicit AppPromptsBridge(Prompts& prompts) : prompts_(prompts) {}

    void ShowWarning(const std::string& title, const std::string& text) override
    {
        prompts_.MessageBoxWithTitle(title, text, MB_OK | MB_ICONWARNING);
    }

private:
    Prompts& prompts_;
};

} // namespace ui
