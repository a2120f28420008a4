#include "vantor3/core/paths.h"

#include <cctype>

#include "platform/win/files.h"

std::string NormalizePath(std::string_view path)
{
    // The platform layer's file calls take stored paths the same way.
    return win::ToNativePath(std::string(path).c_str());
}

std::string JoinPath(std::initializer_list<std::string_view> parts)
{
    std::string joined;
    bool first = true;
    for (std::string_view part : parts) {
        if (part.empty())
            continue;
        std::string p = NormalizePath(part);
        if (first) {
            joined = std::move(p);
            first = false;
            continue;
        }
        const std::size_t start = p.find_first_not_of('/');
        if (start == std::string::npos) {
            // A part of separators only ends the path with one separator.
            if (joined.empty() || joined.back() != '/')
                joined += '/';
            continue;
        }
        while (joined.size() > 1 && joined.back() == '/')
            joined.pop_back();
        if (joined != "/")
            joined += '/';
        joined.append(p, start, std::string::npos);
    }
    return joined;
}

bool IsContainedName(std::string_view name)
{
    const std::string n = NormalizePath(name);
    // A drive name ("C:\\x", "C:x") is absolute on the system that wrote it; a ':' further on
    // is part of a file name here.
    const bool drive = n.size() >= 2 && std::isalpha(static_cast<unsigned char>(n[0])) && n[1] == ':';
    if (n.empty() || n[0] == '/' || drive)
        return false;
    bool namesFile = false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = n.find('/', start);
        const std::string_view part =
            std::string_view(n).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            namesFile = true;
        if (end == std::string::npos)
            return namesFile;
        start = end + 1;
    }
}

std::string StoredFilePath(std::string_view folder, std::string_view storedName)
{
    if (folder.empty() || !IsContainedName(storedName))
        return {};
    return JoinPath(folder, storedName);
}

std::string FolderPath(std::initializer_list<std::string_view> parts)
{
    std::string folder = JoinPath(parts);
    if (folder.empty())
        return folder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/")
        folder += '/';
    return folder;
}
