// The main frame's binary settings store loader and the per-source pass of a recorded file's
// settings chunk. The work is done by the settings library; this file supplies the frame's
// state, the edition and the dialogs.
#include "vantor3/mainframe/mainfrm_base.h"

#include "platform/ui/prompts.h"
#include "platform/ui/uidef.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/settings/loadrecordset.h"
#include "vantor3/settings/loadbinary.h"
#include "vantor3/settings/recordapplier.h"
#include "vantor3/settings/settingsbinaryreader.h"

#include <array>

namespace {

// The frame's binary settings state until the frame's construction gives it members: the
// settings index of the loaded store, the reader, the record-set applier and the current
// settings file name.
struct FrameBinaryState {
    SettingsIndex index;
    SettingsBinaryReader reader{index, BinaryReaderOptions{}};
    SettingsRecordApplier applier;
    std::string currentSettingsFile;
};

FrameBinaryState& State()
{
    static FrameBinaryState state;
    return state;
}

class FramePrompts : public IAppPrompts {
public:
    void ShowWarning(const std::string& title, const std::string& text) override
    {
        ui::CurrentPrompts().MessageBoxWithTitle(title, text, MB_OK | MB_ICONWARNING);
    }
};

}  // namespace

bool CMainFrame::LoadBinarySettings(const std::string& path, bool startup)
{
    FramePrompts prompts;
    BinarySettingsLoadOptions o = CurrentBinaryLoadOptions(startup);
    o.prompts = &prompts;
    o.appTitle = ui::CurrentPrompts().GetDisplayName();
    return LoadBinarySettingsFile(State().reader, path, o, State().currentSettingsFile);
}

void CMainFrame::ReloadBinarySettings(const std::string& path)
{
    BinarySettingsLoadOptions o = CurrentBinaryLoadOptions(false);
    ::ReloadBinarySettings(State().reader, path, o, State().currentSettingsFile);
}

int CMainFrame::ApplySourceSettings(int view, const SettingsRecordSet& set)
{
    SettingsRecordApplier::Options o;
    o.edition = CurrentBinaryLoadOptions(false).edition;
    o.configuration = CurrentBinaryLoadOptions(false).configuration;
    State().applier.SetOptions(o);
    // The whole per-view load: common and event settings, the source's records, the global
    // combinations and input events, and the re-resolution of combination operands.
    int mode = 0;
    const std::array<int, 4> recordingVersion{4, 0, 0, 0};
    return ApplyLoadedRecordSet(State().applier, view, &set, recordingVersion, mode);
}
