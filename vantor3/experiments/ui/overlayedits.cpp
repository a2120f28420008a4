/*
 * Edits an experiment's overlay list in memory and on disk so that the two stay in step. Adding,
 * renaming, commenting and deleting change m_overlays first, because WriteOverlayIndex encodes
 * that list, and put the old state back when the index cannot be written. Overlays are passed by
 * position in the list, which OverlayFolderPath turns into the folder number. RenameOverlay does
 * not call OverlayNameProblem, so a caller that wants blank and duplicate names refused has to ask
 * it first.
 */
#include "vantor3/experiments/ui/overlayedits.h"

#include "vantor3/core/paths.h"
#include "vantor3/experiments/ui/experpaths.h"
#include "vantor3/model/experimentfiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// The size test comes first because std::equal reads as many characters of b as a has. The casts
// are needed because std::tolower is undefined for a negative char.
bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsFile(const std::string& path)
{
    // With an error_code a missing or unreadable path gives false instead of an exception.
    std::error_code ec;
    return fs::is_regular_file(NativePath(path), ec);
}

// Removes the folder with all it holds. A missing folder is no error, and a failure is not
// reported, so callers cannot rely on the folder being gone.
void RemoveFolder(const std::string& folder)
{
    std::error_code ec;
    fs::remove_all(NativePath(folder), ec);
}

// The folder number of a new overlay: one above the last overlay's, or one above the highest
// when that one is taken already (an index edited outside the program).
int NextOverlayNumber(const QVX_Experiment& e)
{
    if (e.m_overlays.empty())
        return 0;
    // Overlays numbered 0, 1, 2 give 3. With 0, 3, 2 the last gives 3 as well, but that is taken,
    // so the result is the highest plus one, 4.
    const int next = e.m_overlays.back().GetId() + 1;
    int highest = next;
    bool taken = false;
    for (const QVX_Overlay& o : e.m_overlays) {
        taken = taken || o.GetId() == next;
        highest = std::max(highest, o.GetId());
    }
    return taken ? highest + 1 : next;
}

}  // namespace

bool CopyOverlayFile(const std::string& from, const std::string& to, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    // When the read fails the && skips the write, so an unreadable source never replaces the
    // target.
    return ReadWholeFile(from, bytes, error) && WriteFileReplacing(to, bytes, error);
}

bool OverlayFolderExists(const std::string& root, const QVX_Experiment& e, int overlay)
{
    const std::string folder = OverlayFolderPath(root, e, overlay);
    std::error_code ec;
    return !folder.empty() && fs::is_directory(NativePath(folder), ec);
}

bool WriteOverlayIndex(const std::string& root, const QVX_Experiment& e, std::string* error)
{
    return WriteFileReplacing(OverlayIndexPath(root, e), EncodeOverlayList(e.m_overlays), error);
}

std::string OverlayNameProblem(const QVX_Experiment& e, int overlay, const std::string& name)
{
    if (name.empty())
        return "Overlay name cannot be blank";
    // Names are compared in the length they are stored in: two long names that differ only after
    // the kept characters would end up the same in the index.
    const std::string stored = name.substr(0, QVX_Overlay::kMaxNameChars);
    // The overlay itself is skipped, so a change of case only, such as "test" to "Test", is
    // accepted.
    for (std::size_t i = 0; i < e.m_overlays.size(); ++i)
        if (static_cast<int>(i) != overlay && SameTextIgnoringCase(e.m_overlays[i].GetName(), stored))
            return "Overlay with such name already exists. Please select a different name.";
    return {};
}

bool RenameOverlay(const std::string& root, QVX_Experiment& e, int overlay, const std::string& name,
                   std::string* error)
{
    if (overlay < 0 || overlay >= static_cast<int>(e.m_overlays.size())) {
        SetError(error, "no such overlay");
        return false;
    }
    QVX_Overlay& o = e.m_overlays[static_cast<std::size_t>(overlay)];
    const std::string old = o.GetName();
    o.SetName(name);
    // SetName may have cut the text, so the stored result is compared, not the argument. Without a
    // change the index file is left alone and the call succeeds.
    if (o.GetName() == old)
        return true;
    if (!WriteOverlayIndex(root, e, error)) {
        // The index on disk still has the old name, so memory goes back to it.
        o.SetName(old);
        return false;
    }
    return true;
}

bool SetOverlayComment(const std::string& root, QVX_Experiment& e, int overlay, const std::string& comment,
                       std::string* error)
{
    if (overlay < 0 || overlay >= static_cast<int>(e.m_overlays.size())) {
        SetError(error, "no such overlay");
        return false;
    }
    QVX_Overlay& o = e.m_overlays[static_cast<std::size_t>(overlay)];
    const std::string old = o.GetComment();
    o.SetComment(comment);
    // As with names, a text whose kept part equals the old comment needs no write.
    if (o.GetComment() == old)
        return true;
    if (!WriteOverlayIndex(root, e, error)) {
        o.SetComment(old);
        return false;
    }
    return true;
}

int AddOverlayCopy(QVX_ExperimentList& list, const std::string& sourceFolder, const QVX_Experiment& source,
                   int sourceOverlay, std::string* error)
{
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e || e->m_overlays.empty()) {
        SetError(error, "no current experiment with overlays");
        return -1;
    }
    const std::string from = OverlayFolderPath(sourceFolder, source, sourceOverlay);
    if (from.empty()) {
        SetError(error, "no such overlay in experiment \"" + source.m_name + "\"");
        return -1;
    }
    const std::string root = list.m_rootFolder;
    // The reference is used only up to the push_back below. The source may be the current
    // experiment itself, and growing its m_overlays can leave a reference into it dangling.
    const QVX_Overlay& picked = source.m_overlays[static_cast<std::size_t>(sourceOverlay)];
    QVX_Overlay added;
    added.SetId(NextOverlayNumber(*e));
    added.SetName("Overlay " + std::to_string(added.GetId()));
    added.SetComment("Created from overlay \"" + picked.GetName() + "\" of Experiment \"" + source.m_name + "\"");
    // The overlay joins the list before its files exist, because OverlayFolderPath and
    // WriteIncludedSessions take it by its index. From here on every failure has to go through
    // undo.
    e->m_overlays.push_back(added);
    const int index = static_cast<int>(e->m_overlays.size()) - 1;
    const std::string to = OverlayFolderPath(root, *e, index);

    // Takes back folder and list entry. It relies on the new overlay still being the last one, as
    // pop_back removes whatever is at the end. The -1 it returns is the function's own failure
    // result.
    auto undo = [&](const std::string& why) {
        RemoveFolder(to);
        e->m_overlays.pop_back();
        SetError(error, why);
        return -1;
    };
    // A folder of that number left from an earlier run holds nothing of the new overlay.
    RemoveFolder(to);
    std::error_code ec;
    fs::create_directories(NativePath(to), ec);
    if (ec)
        return undo(NativePath(to) + ": cannot be created: " + ec.message());
    std::string why;
    // Overlay files carry the name of their experiment, so copying from experiment A to B turns
    // A.ktst into B.ktst. Both files are required: if either cannot be copied the whole overlay is
    // undone.
    for (const char* ext : {".ktst", ".ktap"})
        if (!CopyOverlayFile(JoinPath(from, source.m_name + ext), JoinPath(to, e->m_name + ext), &why))
            return undo(why);
    if (!list.WriteIncludedSessions(JoinPath(to, e->m_name + ".ktes"), list.GetCurrentExperimentIndex(), index, &why))
        return undo(why);
    // Optional files: background images and the sessions' own scenes; a missing one is skipped.
    for (int n = 1; n <= 8; ++n) {
        const std::string image = JoinPath(from, source.m_name + std::to_string(n) + ".ktbg");
        if (IsFile(image))
            CopyOverlayFile(image, JoinPath(to, e->m_name + std::to_string(n) + ".ktbg"), nullptr);
    }
    for (const auto& s : e->m_sessions)
        for (const std::string* name : {&s->m_sceneFile, &s->m_calibFile}) {
            // Copied only when the name stays inside both overlay folders, so a damaged record
            // cannot make the copy read or write elsewhere.
            const std::string source = StoredFilePath(from, *name), target = StoredFilePath(to, *name);
            if (!source.empty() && !target.empty() && IsFile(source))
                CopyOverlayFile(source, target, nullptr);
        }
    // Up to this write nothing on disk names the new folder, so undo only has to remove it.
    if (!WriteOverlayIndex(root, *e, &why))
        return undo(why);
    return index;
}

bool DeleteOverlay(QVX_ExperimentList& list, int overlay, std::string* error)
{
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e || overlay <= 0 || overlay >= static_cast<int>(e->m_overlays.size())) {
        SetError(error, "the overlay cannot be deleted");
        return false;
    }
    const std::string root = list.m_rootFolder;
    // The path is taken before the erase, since afterwards the same index means the next overlay.
    // With folders 0, 1, 2, deleting index 1 moves folder 2 to index 1, and a path built then
    // would remove the wrong folder.
    const std::string folder = OverlayFolderPath(root, *e, overlay);
    const QVX_Overlay removed = e->m_overlays[static_cast<std::size_t>(overlay)];
    e->m_overlays.erase(e->m_overlays.begin() + overlay);
    if (!WriteOverlayIndex(root, *e, error)) {
        // Back at its old position, because the list order is also the order in the index.
        e->m_overlays.insert(e->m_overlays.begin() + overlay, removed);
        return false;
    }
    RemoveFolder(folder);
    // Deleting 1 while 3 is current makes 2 current, which is the same overlay as before. A
    // current index below the deleted one stays as it is.
    const int current = list.GetCurrentOverlayIndex();
    if (current == overlay)
        list.SetCurrentOverlayIndex(0);
    else if (current > overlay)
        list.SetCurrentOverlayIndex(current - 1);
    return true;
}
