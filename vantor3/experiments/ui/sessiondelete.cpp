/*
 * Deletes a session in three steps: its record leaves the list, the experiment files are
 * rewritten, and only then are its data files removed. Until the rewrite has succeeded no data
 * file is touched, so a failure is undone by putting the record back at its position.
 * SessionFilePaths only collects the paths and does not test whether the files exist.
 */
#include "vantor3/experiments/ui/sessiondelete.h"

#include <filesystem>

#include "platform/win/files.h"
#include "vantor3/core/paths.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"

std::vector<std::string> SessionFilePaths(const std::string& folder, const std::vector<int>& overlayIds,
                                          const QVX_Trial& s)
{
    std::vector<std::string> paths;
    auto add = [&](const std::string& base, const std::string& name) {
        // A name that would leave the folder is never deleted.
        const std::string path = StoredFilePath(base, name);
        if (!path.empty())
            paths.push_back(path);
    };
    for (const std::string* name : {&s.m_videoFile, &s.m_trackFile, &s.m_video465File, &s.m_photo465File,
                                    &s.m_video410File, &s.m_photo410File, &s.m_video560File, &s.m_photo560File,
                                    &s.m_digitalInputFile})
        add(folder, *name);
    // The session's own scene in the experiment folder (4.1.1) and in every overlay folder.
    add(folder, s.m_sceneFile);
    // These are folder numbers, not positions in the overlay list.
    for (int id : overlayIds) {
        const std::string overlay = JoinPath(folder, "Overlays", std::to_string(id));
        add(overlay, s.m_sceneFile);
        add(overlay, s.m_calibFile);
    }
    return paths;
}

bool DeleteSessionWithFiles(QVX_ExperimentList& list, int n, std::string* error)
{
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e || n < 0 || n >= static_cast<int>(e->m_sessions.size())) {
        if (error)
            *error = "No such session";
        return false;
    }
    // Keeps the record alive after the erase: it is needed to restore the session and to name its
    // files.
    std::unique_ptr<QVX_Trial> removed;
    {
        // The lock covers the list and its count together, so a holder never sees them disagree.
        // It is released before the files are written.
        QVX_ExperimentListLock lock(list);
        removed = std::move(e->m_sessions[static_cast<std::size_t>(n)]);
        e->m_sessions.erase(e->m_sessions.begin() + n);
        e->m_sessionCount = static_cast<std::int32_t>(e->m_sessions.size());
    }
    if (!WriteExperimentFiles(list.m_rootFolder, *e, error)) {
        QVX_ExperimentListLock lock(list);
        e->m_sessions.insert(e->m_sessions.begin() + n, std::move(removed));
        e->m_sessionCount = static_cast<std::int32_t>(e->m_sessions.size());
        return false;
    }
    std::vector<int> overlays;
    for (const QVX_Overlay& o : e->m_overlays)
        overlays.push_back(o.GetId());
    for (const std::string& path : SessionFilePaths(list.GetCurrentExperimentFolder(), overlays, *removed)) {
        const std::string native = NativePath(path);
        // Windows refuses to delete a read-only file, so the attribute is cleared first.
        SetFileAttributesA(native.c_str(), FILE_ATTRIBUTE_NORMAL);
        // A file that is missing or cannot be removed is passed over, and the rest are still
        // tried.
        std::error_code ec;
        std::filesystem::remove(native, ec);
    }
    // Sessions after n have moved down by one: with scene session 5, deleting session 2 leaves 4.
    if (e->m_sceneSession == n)
        e->m_sceneSession = -1;
    else if (e->m_sceneSession > n)
        --e->m_sceneSession;
    list.SetCurrentSessionIndex(e->FindFirstRecordedSession());
    return true;
}
