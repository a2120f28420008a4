// CMainFrame: the Help menu's User Manual command (32891): the edition's manual beside the
// program, opened in the desktop's PDF reader, or a warning that names what is missing. "About"
// is routed with the frame's own commands (mainfrm_base.cpp).
#include "vantor3/mainframe/mainfrm_base.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdio>

#include "platform/ui/winapp.h"
#include "platform/win/shell.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"

using namespace recside;

namespace {

// OnHelpCommand claims one command id and returns false for the rest. An update request only sets
// whether the item is enabled, while an execute request runs OnUserManual. That takes the path
// from UserManualPath, checks that the file exists and hands it to the desktop. Either failure
// fills the same text buffer and ends in one warning box; success returns before it.
constexpr UINT kIdUserManual = 32891;

} // namespace

bool CMainFrame::OnHelpCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (id != kIdUserManual)
        return false;
    if (code == ui::CmdCode::Execute) {
        OnUserManual();
    } else if (code == ui::CmdCode::Update && cmdUI) {
        CTrackModeController* tm = m_video->trackMode.get();
        // Without a track mode controller the item stays enabled.
        cmdUI->Enable(!tm || !(tm->AreAllLiveSourcesRecordStarted() || tm->AreAllActiveSourcesRecording()));
    }
    return true;
}

std::string CMainFrame::UserManualPath()
{
    std::string folder = win::GetProgramFolder();
    // Trailing separators go first, or the cut below would remove only the separator and not the
    // last folder: "C:/App/Bin/" becomes "C:/App/Bin", then "C:/App", and the manual is looked for
    // in its "Manual" subfolder.
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::size_t cut = folder.find_last_of("/\\");
    // A folder name with no separator left has no parent, so the folder becomes empty.
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    const CVantorEdition& ed = Edition();
    const std::string file = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()
                                 ? std::string("PhotometryV1Manual.pdf")
                                 : AppDisplayName() + "V4Manual.pdf";
    return JoinPath(folder, "Manual", file);
}

void CMainFrame::OnUserManual()
{
    const std::string path = UserManualPath();
    char text[1200];
    if (!FileExists(path)) {
        // snprintf cuts a path too long for the buffer and still ends the text with a null.
        std::snprintf(text, sizeof text, "C907 Cannot find the manual at: %s", path.c_str());
    } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) {
        std::snprintf(text, sizeof text,
                      "C906 Apparently Adobe Acrobat Reader is not installed on this system.This is required to display "
                      "the help file.\nPlease download and install the latest version of a PDF reader and try again.");
    } else {
        return;
    }
    ui::CurrentPrompts().MessageBoxWithTitle(AppDisplayName(), text, MB_OK | MB_ICONWARNING);
}
