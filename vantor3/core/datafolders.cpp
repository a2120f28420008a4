/*
 * DefaultDataFolder() builds and if necessary creates the default folder, reporting failure as an
 * empty string, while IsUsableDataFolder() only tests a given path. Both pass an error_code to the
 * file-system queries, so a failed query gives a refusal instead of an exception.
 */
#include "vantor3/core/datafolders.h"

#include <filesystem>
#include <system_error>

#include "platform/win/files.h"
#include "platform/win/shell.h"

namespace fs = std::filesystem;

std::string DefaultDataFolder()
{
    const fs::path home = win::GetUserHomeFolder();
    std::error_code ec;
    if (home.empty() || !home.is_absolute() || !fs::is_directory(home, ec))
        return {};
    const fs::path folder = home / kDefaultDataFolderName;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directory(folder, ec);
        if (ec || !fs::is_directory(folder, ec))
            return {};
    }
    // Joining with an empty name is what appends the final separator.
    return (folder / "").string();
}

bool IsUsableDataFolder(const std::string& folder)
{
    const fs::path path = win::ToNativePath(folder.c_str());
    std::error_code ec;
    return !folder.empty() && path.is_absolute() && fs::is_directory(path, ec);
}
