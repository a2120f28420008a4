#include "vantor3/core/paths.h"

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
