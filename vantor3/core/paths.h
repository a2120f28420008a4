// The one way the program builds a file or folder path: parts joined with '/'. A path read
// from a stored file (experiment files, settings files, session lists, recorded file names) may
// hold '\' (written on Windows or by earlier builds): it is taken as '/' here, so such a path
// names the same file. Pure functions; any thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The path with every '\' turned into '/'; nothing else changes.
std::string NormalizePath(std::string_view path);

// The parts joined with exactly one '/' between two of them: the separators at the end of a part
// and at the start of the next are merged into one, '\' counts as '/', and empty parts are left
// out. The first part keeps its leading separator (an absolute path stays absolute); a later part
// is always taken below the ones before it. Separators inside a part are kept as they are (after
// the '\' -> '/' turn); a final separator of the last part is kept.
// JoinPath({"/data/", "Exp1", "Overlays\\0"}) == "/data/Exp1/Overlays/0".
std::string JoinPath(std::initializer_list<std::string_view> parts);
template <class... Parts>
std::string JoinPath(const Parts&... parts)
{
    return JoinPath({std::string_view(parts)...});
}

// True when a file name as a stored file holds it (experiment files, session lists, settings
// files) names a file inside the folder it is stored for. '\' is read as '/'. Refused: an empty
// name, an absolute one ("/x", "\\server\x"), one naming a drive ("C:\x", "C:x"), one
// with a ".." part, and one that names the folder itself ("." or "./").
bool IsContainedName(std::string_view name);

// The path of a stored file name inside its folder: JoinPath(folder, storedName) when the name is
// contained (see IsContainedName) and the folder is not empty, "" otherwise. A caller treats ""
// as a missing file, so a damaged or crafted name never reads or writes outside the folder.
std::string StoredFilePath(std::string_view folder, std::string_view storedName);

// A folder path for appending names to: the joined parts ending with exactly one '/'. Empty when
// every part is empty (no folder: a caller must not build a path relative to the working folder
// from it by accident).
std::string FolderPath(std::initializer_list<std::string_view> parts);
template <class... Parts>
std::string FolderPath(const Parts&... parts)
{
    return FolderPath({std::string_view(parts)...});
}
