/*
 * Collects the places where external programs may lie once, when a NorvAppPaths is constructed,
 * and answers later searches and starts from those stored strings. An empty string stands for "not
 * available" throughout, so a lookup that fails simply gives way to the next candidate. RunProgram
 * turns a name into a full path with FindProgram, and both run methods end in Start, which uses
 * the injected starter when one is set and otherwise creates the process. The free functions below
 * do the path cutting, attribute tests and registry reads that the class rests on.
 */
#include "norvui/norvapppaths.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win/files.h"
#include "platform/win/kernel.h"
#include "platform/win/shell.h"
#include "vantor3/core/paths.h"

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Where the last component of the path starts.
std::size_t NameStart(const std::string& path)
{
    std::size_t i = path.size();
    // Stops just past the last separator: 7 for "/opt/x/a.txt". Without a separator the result is
    // 0, and a path that ends in one gives its own size, so the last component is then empty.
    while (i > 0 && !IsSeparator(path[i - 1]))
        --i;
    return i;
}

// A plain program name: no folder part, not a folder reference.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // An embedded NUL is refused too, because the file tests work on c_str() and would see only
    // the part before it.
    for (char c : name)
        if (IsSeparator(c) || c == '\0')
            return false;
    return true;
}

std::string ExistingFolderOrEmpty(std::string folder)
{
    AppendBackslash(folder);
    return IsExistingFolder(folder) ? folder : std::string();
}

std::string ProgramFilesFolder()
{
    char buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return {};
    std::string folder = buffer;
    // The final separator lets the constructor append a companion's default folder by plain
    // concatenation.
    AppendBackslash(folder);
    return folder;
}

} // namespace

const std::array<NorvAppPaths::Companion, NorvAppPaths::kCompanionCount>& NorvAppPaths::CompanionTable()
{
    // Five programs of the maker's family and one of the partner firm.
    static const std::array<Companion, kCompanionCount> table{{
        {"Software\\Norvek\\NorvPhoto\\General", "Norvek/NorvPhoto"},
        {"Software\\Norvek\\NorvControl\\General", "Norvek/NorvControl"},
        {"Software\\Norvek\\Server\\General", "Norvek/Server"},
        {"Software\\Norvek\\Zembrin\\General", "Norvek/Zembrin"},
        {"Software\\Norvek\\NorvAnalysis\\General", "Norvek/NorvAnalysis"},
        {"Software\\Pelmar\\Pelmar\\General", "Pelmar/Pelmar"},
    }};
    return table;
}

NorvAppPaths::NorvAppPaths(HKEY registryRoot) : m_registryRoot(registryRoot)
{
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, so it counts as a failure and both module
    // members stay empty.
    if (n > 0 && n < MAX_PATH) {
        m_modulePath = buffer;
        m_moduleFolder = RemoveFileName(m_modulePath);
        if (!IsExistingFolder(m_moduleFolder))
            m_moduleFolder.clear();
    }
    if (m_registryRoot)
        m_makerPath = ExistingFolderOrEmpty(ReadRegistryText(m_registryRoot, "Settings", "Norvek Path"));
    m_makerProgramFolder = ExistingFolderOrEmpty(kNorvMakerProgramFolder);
    const std::string programFiles = ProgramFilesFolder();
    for (int i = 0; i < kCompanionCount; ++i) {
        const Companion& c = CompanionTable()[static_cast<std::size_t>(i)];
        m_companionFolders[static_cast<std::size_t>(i)] =
            ExistingFolderOrEmpty(ReadRegistryText(HKEY_CURRENT_USER, c.registryKey, "ApplicationDir"));
        // Without a program-files folder the default would become a relative path and be looked up
        // under the current folder, so it is left empty.
        if (!programFiles.empty())
            m_companionDefaults[static_cast<std::size_t>(i)] = ExistingFolderOrEmpty(programFiles + c.defaultFolder);
    }
    m_sysInfoTool = ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Shared Tools\\MSInfo", "Path");
    // The second registry place is asked only when the first names no existing file. What is kept
    // has passed the file test, so RunSystemInformation only has to check for an empty string.
    if (!IsExistingFile(m_sysInfoTool)) {
        m_sysInfoTool = ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Shared Tools Location", "MSInfo");
        if (!IsExistingFile(m_sysInfoTool))
            m_sysInfoTool.clear();
    }
}

std::string NorvAppPaths::GetBaseFolder() const
{
    // Each folder is tested again, since it may have gone since construction. Only the first hit
    // is returned, so FindProgram does not look in the later ones.
    for (const std::string* f : {&m_moduleFolder, &m_makerPath, &m_makerProgramFolder})
        if (IsExistingFolder(*f))
            return *f;
    return {};
}

std::string NorvAppPaths::GetCompanionFolder(int index) const
{
    if (index < 0 || index >= kCompanionCount)
        return {};
    const auto i = static_cast<std::size_t>(index);
    // The folder recorded in the registry wins over the default one, so an installation in an
    // unusual place is still found.
    if (IsExistingFolder(m_companionFolders[i]))
        return m_companionFolders[i];
    if (IsExistingFolder(m_companionDefaults[i]))
        return m_companionDefaults[i];
    return {};
}

std::string NorvAppPaths::FindProgram(const std::string& fileName) const
{
    if (!IsPlainFileName(fileName))
        return {};
    std::vector<std::string> folders;
    folders.push_back(GetBaseFolder());
    // The order of this list is the search order: with the same program in two companion folders,
    // the one with the lower index is started.
    for (int i = 0; i < kCompanionCount; ++i)
        folders.push_back(GetCompanionFolder(i));
    for (const std::string& folder : folders)
        if (!folder.empty() && IsExistingFile(JoinPath(folder, fileName)))
            return JoinPath(folder, fileName);
    // The system search path: only absolute folders (an empty or relative entry would mean the
    // current folder).
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    std::size_t start = 0;
    // The bound is inclusive so that the loop ends by itself: for "/a:/b" (size 5) the entries
    // start at 0 and 3, then start becomes 6. An empty PATH gives one round with an empty folder,
    // which is skipped.
    while (start <= rest.size()) {
        std::size_t end = rest.find(':', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string folder = rest.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        std::string candidate = JoinPath(folder, fileName);
        if (candidate.size() < MAX_PATH && IsExistingFile(candidate))
            return candidate;
    }
    return {};
}

bool NorvAppPaths::Start(const std::string& program, const std::string& commandLine) const
{
    return m_starter ? m_starter(program, commandLine) : RunProgramCommandLine(program, commandLine);
}

bool NorvAppPaths::RunProgram(const std::string& programName, const std::string& arguments) const
{
    std::string name = programName;
    // The ending is looked for anywhere in the name, so "view" becomes "view.exe" while "view.exe"
    // stays as it is.
    if (name.find(".exe") == std::string::npos)
        name += ".exe";
    std::string found = FindProgram(name);
    // Programs here have no ".exe" ending: the same name without it is found as well.
    if (found.empty() && name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        found = FindProgram(name.substr(0, name.size() - 4));
    if (found.empty())
        return false;
    std::string commandLine = "\"" + found + "\"";
    // One pair of quotes encloses all the arguments, so "a b" reaches the program as a single
    // argument.
    if (!arguments.empty())
        commandLine += " \"" + arguments + "\"";
    return Start(found, commandLine);
}

bool NorvAppPaths::RunSystemInformation(const std::string& arguments) const
{
    if (m_sysInfoTool.empty())
        return false;
    std::string commandLine = "\"" + m_sysInfoTool + "\"";
    // Unlike in RunProgram, no quotes are added: several words stay several arguments, and the
    // caller quotes where needed.
    if (!arguments.empty())
        commandLine += " " + arguments;
    return Start(m_sysInfoTool, commandLine);
}

namespace {

bool CreateDetached(LPCSTR program, const std::string& commandLine)
{
    // CreateProcessA takes the command line as a writable buffer, so it gets a copy with its own
    // terminator rather than c_str().
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // Both handles belong to the caller after a successful start. Closing them does not end the
    // process; it only stops this program from holding on to it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace

bool RunCommandLine(const std::string& commandLine)
{
    return CreateDetached(nullptr, commandLine);
}

bool RunProgramCommandLine(const std::string& program, const std::string& commandLine)
{
    return CreateDetached(program.c_str(), commandLine);
}

std::string GetUserConfigFolder(const std::string& name)
{
    char buffer[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer);
    const std::string maker = JoinPath(buffer, "Norvek");
    // CreateDirectoryA makes one level at a time, so the maker's folder has to come before the
    // configuration folder inside it.
    CreateDirectoryA(maker.c_str(), nullptr);
    const std::string folder = FolderPath(maker, "Config_" + name);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void AppendBackslash(std::string& text) { text = FolderPath(text); }

bool IsExistingFolder(const char* path)
{
    if (!path || !*path)
        return false;
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_OFFLINE);
}

bool IsExistingFolder(const std::string& path)
{
    return IsExistingFolder(path.c_str());
}

bool IsExistingFile(const char* path)
{
    if (!path || !*path)
        return false;
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_OFFLINE));
}

bool IsExistingFile(const std::string& path)
{
    return IsExistingFile(path.c_str());
}

std::string RemoveExtension(const std::string& path)
{
    const std::size_t start = NameStart(path);
    const std::size_t dot = path.rfind('.');
    // A dot in a folder name does not count ("a.b/c" stays), nor does one that begins the name
    // (".profile" stays). Only the last extension goes: "a.tar.gz" becomes "a.tar".
    if (dot == std::string::npos || dot < start || dot == start)
        return path;
    return path.substr(0, dot);
}

std::string RemoveFileName(const std::string& path)
{
    std::string folder = path.substr(0, NameStart(path));
    AppendBackslash(folder);
    return folder;
}

std::string StripPath(const std::string& path)
{
    return path.substr(NameStart(path));
}

std::string ReadRegistryText(HKEY root, const std::string& subKey, const std::string& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char buffer[MAX_PATH] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof(buffer);
    LSTATUS status = RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // A value too long for the buffer makes the query fail and so reads as empty, never as a
    // shortened path.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    // Registry text need not be stored with a terminator, so the length is searched for within the
    // buffer only.
    return std::string(buffer, strnlen(buffer, sizeof(buffer)));
}
