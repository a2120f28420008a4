// The main frame's settings-file commands: loading a text settings file, clearing the scene and
// "Save Settings As". The work is done by the settings library; this file supplies the frame's
// state, the edition and the dialogs.
#include "vantor3/mainframe/mainfrm_base.h"

#include "platform/ui/prompts.h"
#include "platform/ui/uidef.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/settings/clearscene.h"
#include "vantor3/settings/loadtext.h"
#include "vantor3/settings/savesettings.h"
#include "vantor3/settings/settingstextreader.h"

namespace {

// The frame's settings state until the frame's construction gives it members: the text reader
// (one for the frame's life), the current settings file names and the recording folder.
struct FrameSettingsState {
    SettingsTextReader reader;
    std::string currentSettingsFile;
    std::string currentTextSettingsFile;
    std::string recordingFolder;
};

FrameSettingsState& State()
{
    static FrameSettingsState state;
    return state;
}

// Message boxes of the settings library through the application's prompts (warning icon).
class FramePrompts : public IAppPrompts {
public:
    void ShowWarning(const std::string& title, const std::string& text) override
    {
        ui::CurrentPrompts().MessageBoxWithTitle(title, text, MB_OK | MB_ICONWARNING);
    }
};

class FrameSaveUi : public ISaveSettingsUi {
public:
    std::optional<std::string> ChooseSaveFile(const SaveSettingsDialog& d) override
    {
        ui::FileRequest r;
        r.open = false;
        r.defaultExt = d.defaultExtension;
        r.filter = d.filter;
        r.initialFolder = d.initialFolder;
        r.flags = OFN_EXPLORER;
        return ui::CurrentPrompts().FileDialog(r);
    }
    bool AskYesNo(const std::string& title, const std::string& text) override
    {
        return ui::CurrentPrompts().MessageBoxWithTitle(title, text, MB_YESNO) == IDYES;
    }
};

TextSettingsLoadOptions MakeLoadOptions(bool startup, IAppPrompts& prompts)
{
    TextSettingsLoadOptions o = CurrentLoadOptions(startup);
    o.prompts = &prompts;
    o.appTitle = ui::CurrentPrompts().GetDisplayName();
    return o;
}

}  // namespace

bool CMainFrame::LoadTextSettings(const std::string& path, bool startup)
{
    FramePrompts prompts;
    TextSettingsLoadOptions o = MakeLoadOptions(startup, prompts);
    return LoadTextSettingsFile(State().reader, path, o, State().currentTextSettingsFile);
}

bool CMainFrame::CheckTextSettingsCompatibility(const std::string& path)
{
    FramePrompts prompts;
    TextSettingsLoadOptions o = MakeLoadOptions(false, prompts);
    return ::CheckTextSettingsCompatibility(State().reader, path, o);
}

void CMainFrame::ClearScene(int sourceCount, bool resetCalibration)
{
    (void)resetCalibration;  // the calibration engine is not part of the frame yet
    ::ClearScene(sourceCount);
}

void CMainFrame::ClearSourceScene(int source) { ::ClearSourceScene(source); }

void CMainFrame::OnSaveSettingsAs()
{
    FramePrompts prompts;
    FrameSaveUi saveUi;
    SaveSettingsContext c;
    const CVantorEdition e = CurrentLoadOptions(false).edition;
    c.binaryStore = e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
    c.recordingFolder = State().recordingFolder;
    c.appTitle = ui::CurrentPrompts().GetDisplayName();
    c.prompts = &prompts;
    c.ui = &saveUi;
    RunSaveSettingsAs(c, State().currentSettingsFile, State().currentTextSettingsFile);
}
