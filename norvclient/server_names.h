// Where the recording server and its clients meet: the registry key, the name under which the
// server's window is published, and the files that stand for the two shared-memory blocks.
// The server (the recording-server simulator in tools/) and the client library both use it.
#pragma once

#include <string>

#include "platform/win/kernel.h"

namespace norvclient {

// Under HKEY_CURRENT_USER.
inline constexpr const char* kServerRegistryPath = "Software\\Norvek\\Server";
inline constexpr const char* kServerSection = "General";
inline constexpr const char* kHandleValue = "Handle";
inline constexpr const char* kPathValue = "Path";

// The server window as other processes find it (win::FindPublishedWindow).
inline constexpr const char* kServerWindowName = "NorvekServer";

inline constexpr const char* kDataRingName = "Norvek.MMF";
inline constexpr const char* kParameterBlockName = "NorvekPars.MMF";

// A named block is the file of that name in the per-user runtime folder (a private folder,
// tmpfs on a desktop session), so blocks are per user and per session, as named mappings are.
// Empty when there is no usable runtime folder.
inline std::string SharedBlockPath(const std::string& name)
{
    const std::string dir = win::UserRuntimeFolder();
    return dir.empty() ? std::string() : dir + "/" + name;
}

} // namespace norvclient
