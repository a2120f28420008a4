/*
 * Runs the save command as a row of questions in which each false leaves without a write: the user
 * picks a path, an existing file needs a Yes, and the experiment's own file is refused once
 * sessions exist. Text and binary settings keep separate current paths. Dialogs and the write come
 * from the context, as can the existence test.
 */
#include "vantor3/settings/savesettings.h"

#include <filesystem>
#include <system_error>

#include "vantor3/core/paths.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const SaveSettingsContext& c, const std::string& path)
{
    if (c.fileExists)
        return c.fileExists(path);
    // This overload returns false on a failed query instead of throwing out of the command.
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

bool AskOverwrite(const SaveSettingsContext& c, const std::string& path)
{
    // Without a dialog object the answer is No, so nothing is overwritten unasked.
    return c.ui && c.ui->AskYesNo(c.appTitle, "File " + path + " exists. Overwrite it?");
}

bool Write(const SaveSettingsContext& c, std::string& current, const std::string& path)
{
    // Set ahead of the callback, so the current path already names the new file while it is being
    // written.
    current = path;
    if (c.saveToFile)
        c.saveToFile(path);
    return true;
}

bool SamePath(const std::string& a, const std::string& b)
{
    // Compared as text after normalising, without touching the disk, so the chosen file need not
    // exist yet: a/./b and a/x/../b both equal a/b.
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

}  // namespace

std::string ExperimentSettingsFile(const SaveSettingsContext& c)
{
    if (c.experimentAtLeast412)
        return JoinPath(c.recordingFolder, c.experimentName, "Overlays", std::to_string(c.currentOverlayId),
                        c.experimentName + ".ktst");
    return JoinPath(c.recordingFolder, c.experimentName, c.experimentName + ".ktst");
}

bool RunSaveSettingsAs(const SaveSettingsContext& c, std::string& currentSettingsPath, std::string& currentTextSettingsPath)
{
    if (!c.ui)
        return false;
    if (!c.binaryStore) {
        const auto chosen = c.ui->ChooseSaveFile({"txt", "Text Files (*.txt)|*.txt||", c.recordingFolder});
        if (!chosen)
            return false;
        currentTextSettingsPath = *chosen;
        if (Exists(c, *chosen) && !AskOverwrite(c, *chosen))
            return false;
        return Write(c, currentTextSettingsPath, *chosen);
    }

    SaveSettingsDialog dialog{"ktst", "Settings Files (*.ktst)|*.ktst||", c.recordingFolder};
    if (c.hasCurrentExperiment)
        dialog.initialFolder = FolderPath(c.recordingFolder, c.experimentName);
    const auto chosen = c.ui->ChooseSaveFile(dialog);
    if (!chosen)
        return false;
    if (!c.hasCurrentExperiment) {
        // An existing file is only overwritten after the question.
        if (Exists(c, *chosen) && !AskOverwrite(c, *chosen))
            return false;
        return Write(c, currentSettingsPath, *chosen);
    }
    // The chosen file is compared with the experiment's own settings file, so that saving under
    // another name stays possible while the experiment's file is the current one.
    if (!SamePath(*chosen, ExperimentSettingsFile(c))) {
        if (Exists(c, *chosen) && !AskOverwrite(c, *chosen))
            return false;
        return Write(c, currentSettingsPath, *chosen);
    }
    // The experiment's own file is rewritten without the overwrite question; recorded sessions
    // alone block it, even when there are no prompts to show the warning.
    if (c.experimentHasSessions) {
        if (c.prompts)
            c.prompts->ShowWarning(c.appTitle,
                                   "This experiment already contains sessions recorded with initial experiment settings. If "
                                   "you rewrite the xperiment settings file existing trajectories may be interpreted "
                                   "incorrectly.Please save this new settings file under a different name.");
        return false;
    }
    return Write(c, currentSettingsPath, *chosen);
}
