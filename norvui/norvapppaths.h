// Application folders and program search: the per-user configuration folder in which layouts
// and logs live, folder and file tests, path cutting, registry text values, and finding and
// starting external programs (the user's tools, the system-information tool).
//
// Paths use '/' as separator here; the cutting and testing functions accept '\' as well, since
// stored paths may hold either. "AppendBackslash" appends the platform separator '/'.
//
// Finding a program searches, in this order: the application's folder (GetBaseFolder: the
// program's folder, the maker path from the registry, the maker's program folder), the folders
// of the companion applications, then the absolute folders of PATH. The current folder is not
// searched, and a name that holds a folder part ('/', '\') or is "." / ".." is refused, so
// whatever lies in the folder the program was started from can never be picked up in place of
// the intended program. Programs are started directly (never through a shell).
//
// Threads: any thread; the functions keep no shared state.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/win/registry.h"

// The maker's folders in place of the Windows ones: the maker's program folder.
inline constexpr const char* kNorvMakerProgramFolder = "/opt/Norvek/bin/";

class NorvAppPaths {
public:
    static constexpr int kCompanionCount = 6;

    // One companion application: its key under HKEY_CURRENT_USER (value "ApplicationDir") and
    // its default installation folder below the program-files folder.
    struct Companion {
        const char* registryKey;
        const char* defaultFolder;
    };
    static const std::array<Companion, kCompanionCount>& CompanionTable();

    // Starts a program: the found program path and the whole command line (program in double
    // quotes first). True when the process was created. Tests put a recorder here.
    using Starter = std::function<bool(const std::string& program, const std::string& commandLine)>;

    // Fills every member; `registryRoot` (may be null) is the key under which "Settings" holds
    // the "Norvek Path" value.
    explicit NorvAppPaths(HKEY registryRoot = nullptr);

    // The first of module folder, maker path and maker program folder that exists; "" for none.
    std::string GetBaseFolder() const;
    // The companion's registry folder when it exists, else its default folder when it exists,
    // else ""; "" for an index outside 0..5.
    std::string GetCompanionFolder(int index) const;
    // The full path of the first candidate that exists as a file, "" when none does.
    std::string FindProgram(const std::string& fileName) const;
    // Appends ".exe" when the name holds none; finds it (also without the ".exe" ending, the
    // name programs have here) and starts "\"path\"" followed, when arguments are given, by a
    // space and "\"arguments\"".
    bool RunProgram(const std::string& programName, const std::string& arguments = {}) const;
    // False when no system-information tool is known; else starts "\"tool\"" followed, when
    // arguments are given, by a space and the arguments as they are.
    bool RunSystemInformation(const std::string& arguments = {}) const;

    void SetStarter(Starter starter) { m_starter = std::move(starter); }

    const std::string& GetModulePath() const { return m_modulePath; }
    const std::string& GetModuleFolder() const { return m_moduleFolder; }
    const std::string& GetMakerPath() const { return m_makerPath; }
    const std::string& GetMakerProgramFolder() const { return m_makerProgramFolder; }
    const std::string& GetSystemInformationTool() const { return m_sysInfoTool; }

private:
    bool Start(const std::string& program, const std::string& commandLine) const;

    HKEY m_registryRoot;
    std::string m_modulePath;
    std::string m_moduleFolder;
    std::string m_makerPath;
    std::string m_makerProgramFolder;
    std::array<std::string, kCompanionCount> m_companionFolders;
    std::array<std::string, kCompanionCount> m_companionDefaults;
    std::string m_sysInfoTool;
    Starter m_starter;
};

// Starts a process with the command line (its first word names the program, searched on PATH
// when it has no folder part; never through a shell); does not wait. True when it was created.
bool RunCommandLine(const std::string& commandLine);
// The same with the program given apart from the command line (not searched).
bool RunProgramCommandLine(const std::string& program, const std::string& commandLine);

// "<application-data>/Norvek/Config_<name>/", each level created when missing (errors ignored).
std::string GetUserConfigFolder(const std::string& name);

// The text as a folder path (FolderPath): '\' taken as '/', ending with one '/'; empty stays empty.
void AppendBackslash(std::string& text);
// A folder exists when its attributes can be read, the directory attribute is set and the
// offline attribute is clear; a file when neither is set. Null and empty texts give false.
bool IsExistingFolder(const std::string& path);
bool IsExistingFolder(const char* path);
bool IsExistingFile(const std::string& path);
bool IsExistingFile(const char* path);
// "dir/name.ext" -> "dir/name" (only an extension of the last component is removed).
std::string RemoveExtension(const std::string& path);
// "dir/name.ext" -> "dir/" (the folder with a final separator; "" when there is none).
std::string RemoveFileName(const std::string& path);
// "dir/name.ext" -> "name.ext".
std::string StripPath(const std::string& path);
// The string value (REG_SZ or REG_EXPAND_SZ) of the value, read into 260 bytes; "" when the key
// or value is missing or of another type. The key is always closed.
std::string ReadRegistryText(HKEY root, const std::string& subKey, const std::string& valueName);
