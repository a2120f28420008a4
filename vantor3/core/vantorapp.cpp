/*
 * Carries the program from start to exit: picks the edition, runs the start checks, restores the
 * recent files and keeps settings in the registry under HKEY_CURRENT_USER. LoadInstalledEdition
 * belongs before InitInstance, because the start checks read the edition and the display name it
 * sets. InitInstance stops at the first check that fails; ExitInstance saves the recent files and
 * releases the single-instance mutex. The profile methods share the path built from registryKey_
 * and treat an empty path as having no store, so reads give defaults and writes fail. The recent
 * file list keeps its entries through those same methods.
 */
#include "vantor3/core/vantorapp.h"

#include "vantor3/core/editiontable.h"

#include "platform/win/kernel.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "vantor3/core/corelog.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Not owned: SetVantorApp stores the pointer without a lock, and the application's destructor
// clears it.
CVantorApp* g_vantorApp = nullptr;

// Every view starts with this size until SetFrameSize replaces it.
constexpr std::int32_t kDefaultFrameWidth = 640;
constexpr std::int32_t kDefaultFrameHeight = 480;

// The uninstall lists of the machine (native and 32-bit view).
constexpr const char* kUninstallKeys[] = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};

// An open registry key, closed at the end of the scope.
class RegKey {
public:
    RegKey() = default;
    ~RegKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    // Hands out the raw handle slot without closing what it holds, so use each RegKey for one
    // successful open; a second would leak the first handle.
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

bool OpenKey(HKEY root, const std::string& path, REGSAM access, RegKey& key)
{
    return RegOpenKeyExA(root, path.c_str(), 0, access, key.Out()) == ERROR_SUCCESS;
}

// Opens the key when it exists and otherwise creates it together with missing parent keys, so a
// first write needs no set-up.
bool CreateKey(HKEY root, const std::string& path, RegKey& key)
{
    return RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           key.Out(), nullptr) == ERROR_SUCCESS;
}

// Asks for the type and size first, then reads the data. Gives nullopt when the value is missing,
// is not a string type or cannot be read; an existing empty string gives an empty string instead.
// REG_EXPAND_SZ text comes back with its %variables% unexpanded.
std::optional<std::string> QueryString(HKEY key, const char* name)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::string value(size, '\0');
    if (size > 0 &&
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second query may report fewer bytes than the first if the value changed in between.
    value.resize(std::min<std::size_t>(value.size(), size));
    // The stored size normally counts the terminator, and registry strings may carry none or
    // several. "abc" stored as 4 bytes is read as 4 characters and cut to 3 here; without this,
    // comparisons with plain strings would fail.
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    return value;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    // The casts are needed because std::tolower is undefined for negative char values, which bytes
    // above 127 can be.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The format must hold exactly two %s, filled in the order a, b. It is formatted twice, first to
// measure and then to write.
std::string Printf(const char* format, const std::string& a, const std::string& b)
{
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    // One byte more than the text, for the terminator snprintf writes: a 4-character result uses a
    // 5-byte buffer and is then cut back to 4. A formatting error (negative n) ends as an empty
    // string.
    std::string out(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, a.c_str(), b.c_str());
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

} // namespace

// ---- prompts ----

void StderrPrompts::ShowWarning(const std::string& title, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    core::LogLine(__FILE__, __LINE__, "%s", text.c_str());
}

// ---- recent files ----

CRecentFileList::CRecentFileList(int size) : size_(std::max(1, size)) {}

// Returns a copy, which stays valid when the list changes; an index out of range gives an empty
// string.
std::string CRecentFileList::operator[](int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return files_[static_cast<std::size_t>(index)];
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty())
        return;
    // Removing the path first turns a repeated Add into a move to the front. With size 3, adding c
    // to [a, b, c] gives [c, a, b]; adding d then gives [d, c, a] and drops b. Paths are compared
    // exactly, including case.
    files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
    files_.insert(files_.begin(), path);
    if (GetCount() > size_)
        files_.resize(static_cast<std::size_t>(size_));
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    files_.erase(files_.begin() + index);
}

// Replaces the list with the stored entries, numbered from 1. Empty and repeated entries are
// skipped, so gaps close up: entries 1 = a, 2 missing, 3 = b load as [a, b].
void CRecentFileList::ReadList(const CVantorApp& app)
{
    files_.clear();
    for (int i = 1; i <= size_; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof(entry), kEntryFormat, i);
        const std::string name = app.GetProfileString(kSection, entry, "");
        if (!name.empty() && std::find(files_.begin(), files_.end(), name) == files_.end())
            files_.push_back(name);
    }
}

// Visits all size_ slots, not just the used ones: with size 4 and two files, entries 1 and 2 are
// written and 3 and 4 deleted. Otherwise files removed from the list would return at the next
// ReadList.
void CRecentFileList::WriteList(CVantorApp& app) const
{
    for (int i = 1; i <= size_; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof(entry), kEntryFormat, i);
        if (i <= GetCount())
            app.WriteProfileString(kSection, entry, files_[static_cast<std::size_t>(i - 1)].c_str());
        else
            app.WriteProfileString(kSection, entry, nullptr);
    }
}

// ---- application object ----

CVantorApp::CVantorApp() : CVantorApp(CVantorEdition::BuiltIn()) {}

CVantorApp::CVantorApp(const CVantorEdition& edition, std::string displayName)
    : edition_(edition), displayName_(std::move(displayName))
{
    frameWidths_.fill(kDefaultFrameWidth);
    frameHeights_.fill(kDefaultFrameHeight);
}

CVantorApp::~CVantorApp()
{
    // ExitInstance sets the handle to null after closing it, so it is not closed twice; this
    // covers a run that ends without ExitInstance.
    if (instanceMutex_)
        CloseHandle(instanceMutex_);
    // Clears the global pointer only if it still names this object, so destroying a second
    // application object leaves the registered one in place.
    if (g_vantorApp == this)
        g_vantorApp = nullptr;
}

// Returns true only when the setting file selected an edition. False covers a missing file,
// missing flags and refused flags, and the program can go on after each of them.
bool CVantorApp::LoadInstalledEdition(const std::filesystem::path& programFolder)
{
    const std::filesystem::path path = programFolder / kEditionSettingFileName;
    const EditionSetting setting = ReadEditionSetting(path);
    if (!setting.fileFound)
        return false;
    // Applied before the flags are looked at, so the display name from the file holds even when
    // its flags are missing or refused.
    if (setting.displayName)
        displayName_ = *setting.displayName;
    // Without flags the edition given to the constructor stays; refused flags below put the
    // built-in edition in its place.
    if (!setting.flags)
        return false;
    std::string error;
    const std::optional<CVantorEdition> edition = CVantorEdition::Parse(*setting.flags, &error);
    if (!edition) {
        edition_ = CVantorEdition::BuiltIn();
        core::LogLine(__FILE__, __LINE__, "Edition setting \"Flags=%s\" in %s refused: %s; the built-in edition \"%s\" is used",
                      setting.flags->c_str(), path.string().c_str(), error.c_str(), CVantorEdition::BuiltInLetters());
        std::fprintf(stderr, "%s: edition setting \"Flags=%s\" in %s refused: %s; the built-in edition \"%s\" is used\n",
                     kAppName, setting.flags->c_str(), path.string().c_str(), error.c_str(),
                     CVantorEdition::BuiltInLetters());
        return false;
    }
    // Only the editions the program is made in can be selected: other flag sets leave the user
    // in a window where nothing can be opened or recorded.
    if (!FindEditionRow(*edition)) {
        edition_ = CVantorEdition::BuiltIn();
        const std::string editions = EditionLettersList();
        core::LogLine(__FILE__, __LINE__,
                      "Edition setting \"Flags=%s\" in %s refused: \"%s\" is not an edition of this program (the "
                      "editions are %s); the built-in edition \"%s\" is used",
                      setting.flags->c_str(), path.string().c_str(), edition->Letters().c_str(), editions.c_str(),
                      CVantorEdition::BuiltInLetters());
        std::fprintf(stderr,
                     "%s: edition setting \"Flags=%s\" in %s refused: \"%s\" is not an edition of this program (the "
                     "editions are %s); the built-in edition \"%s\" is used\n",
                     kAppName, setting.flags->c_str(), path.string().c_str(), edition->Letters().c_str(),
                     editions.c_str(), CVantorEdition::BuiltInLetters());
        return false;
    }
    edition_ = *edition;
    core::LogLine(__FILE__, __LINE__, "Edition \"%s\" selected by %s", edition_.Letters().c_str(), path.string().c_str());
    return true;
}

IAppPrompts& CVantorApp::Prompts()
{
    return prompts_ ? *prompts_ : defaultPrompts_;
}

std::string CVantorApp::GetMessageTitle() const
{
    return displayName_.empty() ? std::string(kAppName) : displayName_;
}

// Tracking is tested first: without it the result is 200 whatever the behavior features are. With
// tracking, behavior features choose 128 and their absence 201.
int CVantorApp::GetMainFrameResourceId() const
{
    if (!HasTrackingFeatures())
        return 200;
    return HasBehaviorFeatures() ? 128 : 201;
}

std::string CVantorApp::FormatAlreadyRunningMessage(const std::string& displayName)
{
    return Printf("An instance of %s is already running.\nOnly one instance of %s can run.", displayName, displayName);
}

std::string CVantorApp::FormatProcessorMessage(const std::string& displayName, const CCpuInfo& cpu)
{
    std::string text = displayName +
                       " needs a processor with at least two cores and the MMX, SSE, SSE2, SSE3 and SSSE3 "
                       "instruction sets.\nThis processor has " +
                       std::to_string(cpu.GetCoreCount()) + (cpu.GetCoreCount() == 1 ? " core" : " cores");
    // The list of missing sets is added only when there is one, so a processor that fails on cores
    // alone ends with "This processor has 1 core."
    const std::string missing = cpu.MissingInstructionSets();
    if (!missing.empty())
        text += " and lacks " + missing;
    return text + ".";
}

std::string CVantorApp::FormatPhotometryV1Message(const std::string& displayName, const std::string& installedName)
{
    // The text names the installed product first, so the arguments go in the reverse of the
    // parameter order. Both are strings, so a swap would compile unnoticed.
    return Printf("Version 1 of the photometry software (%s) is installed on this computer.\n"
                  "%s cannot run beside it: uninstall it first.",
                  installedName, displayName);
}

// Looks through both uninstall lists for a product whose display name begins with kAppName,
// ignoring case, and whose version is 1. Returns the display name of the first match for use in
// the warning; a list or product key that cannot be opened is passed over.
std::optional<std::string> CVantorApp::FindInstalledPhotometryV1()
{
    for (const char* listPath : kUninstallKeys) {
        RegKey list;
        if (!OpenKey(HKEY_LOCAL_MACHINE, listPath, KEY_READ, list))
            continue;
        for (DWORD index = 0;; ++index) {
            char name[256];
            // Set anew on each pass because RegEnumKeyExA overwrites it with the length of the
            // name it returned.
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(list.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            RegKey product;
            if (!OpenKey(list.Get(), name, KEY_READ, product))
                continue;
            const auto displayName = QueryString(product.Get(), "DisplayName");
            const auto version = QueryString(product.Get(), "DisplayVersion");
            if (!displayName || !version || !StartsWithNoCase(*displayName, kAppName))
                continue;
            // The dot keeps later versions out: "1" and "1.4" match, "10.2" does not.
            if (*version == "1" || version->rfind("1.", 0) == 0)
                return displayName;
        }
    }
    return std::nullopt;
}

// Detects another instance by the existence of a mutex named after the display name; nobody ever
// waits on it. Programs with different display names therefore do not exclude each other, and an
// empty display name turns the check off.
bool CVantorApp::CheckSingleInstance()
{
    if (displayName_.empty())
        return true;
    // CreateMutexA also returns a valid handle when the mutex already exists, so only the last
    // error tells the cases apart. It is cleared before and read straight after, ahead of any call
    // that could change it.
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, displayName_.c_str());
    const DWORD error = GetLastError();
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        NorvLog& log = TheNorvLog();
        log.SetLocation(__FILE__, __LINE__, 0);
        log.Log("%s is already running; this instance ends", displayName_.c_str());
        Prompts().ShowWarning(GetMessageTitle(), FormatAlreadyRunningMessage(displayName_));
        return false;
    }
    if (!mutex) {
        // Without the guard the program still runs; a second instance is then not detected.
        core::LogLine(__FILE__, __LINE__, "Single-instance guard \"%s\" not created (error %u)", displayName_.c_str(),
                      static_cast<unsigned>(error));
        return true;
    }
    // Held until ExitInstance or the destructor; closing it earlier would let a second instance
    // start.
    instanceMutex_ = mutex;
    return true;
}

bool CVantorApp::CheckProcessor()
{
    // A cpuInfo_ that has been set takes the place of the real processor's data.
    const CCpuInfo& cpu = cpuInfo_ ? *cpuInfo_ : CCpuInfo::Current();
    core::LogLine(__FILE__, __LINE__, "%s", cpu.Describe().c_str());
    if (cpu.MeetsRequirements())
        return true;
    Prompts().ShowWarning(GetMessageTitle(), FormatProcessorMessage(GetMessageTitle(), cpu));
    return false;
}

bool CVantorApp::CheckPhotometryV1()
{
    const std::optional<std::string> installed = FindInstalledPhotometryV1();
    if (!installed)
        return true;
    Prompts().ShowWarning(GetMessageTitle(), FormatPhotometryV1Message(GetMessageTitle(), *installed));
    return false;
}

// The checks run before the registry and the main frame are touched. Returning FALSE leaves
// initialized_ false, which ExitInstance relies on.
BOOL CVantorApp::InitInstance()
{
    core::LogLine(__FILE__, __LINE__, "%s starts: edition \"%s\", display name \"%s\"", kAppName,
                  edition_.Letters().c_str(), displayName_.c_str());

    if (!CheckSingleInstance() || !CheckProcessor())
        return FALSE;
    // The installed-product check applies to the two-wavelength and three-wavelength photometry
    // editions; the others start beside version 1.
    if ((IsThreeWavelengthPhotometry() || IsTwoWavelengthPhotometry()) && !CheckPhotometryV1())
        return FALSE;
    if (IsPhotometrySystem() && triggerBoxCheck_ && !triggerBoxCheck_(*this)) {
        core::LogLine(__FILE__, __LINE__, "The trigger-box firmware check stopped the start");
        return FALSE;
    }

    // Common controls and OLE need no set-up here.
    SetRegistryKey(kRegistryKey);
    // Must follow SetRegistryKey: with an empty registry key each read returns its default and the
    // recent list would load empty.
    LoadStdProfileSettings();

    if (mainFrameLoader_) {
        if (!mainFrameLoader_(*this, GetMainFrameResourceId())) {
            core::LogLine(__FILE__, __LINE__, "The main frame could not be created");
            return FALSE;
        }
    } else {
        core::LogLine(__FILE__, __LINE__, "No main frame in this build: %s runs without windows", kAppName);
    }
    initialized_ = true;
    core::LogLine(__FILE__, __LINE__, "%s started", kAppName);
    return TRUE;
}

// The recent files are written only after a complete start. After a stopped start the list was
// never loaded, and writing it would delete the stored entries.
int CVantorApp::ExitInstance()
{
    if (initialized_ && !registryKey_.empty())
        recentFiles_.WriteList(*this);
    if (instanceMutex_) {
        CloseHandle(instanceMutex_);
        instanceMutex_ = nullptr;
    }
    initialized_ = false;
    core::LogLine(__FILE__, __LINE__, "%s ends", kAppName);
    return 0;
}

// ---- frame sizes ----

std::int32_t CVantorApp::GetFrameWidth(int view) const
{
    return (view >= 0 && view < kViewCount) ? frameWidths_[static_cast<std::size_t>(view)] : 0;
}

std::int32_t CVantorApp::GetFrameHeight(int view) const
{
    return (view >= 0 && view < kViewCount) ? frameHeights_[static_cast<std::size_t>(view)] : 0;
}

// An unknown view is ignored, matching the getters, which return 0 for it. Width and height are
// stored as given.
void CVantorApp::SetFrameSize(int view, std::int32_t width, std::int32_t height)
{
    if (view < 0 || view >= kViewCount)
        return;
    frameWidths_[static_cast<std::size_t>(view)] = width;
    frameHeights_[static_cast<std::size_t>(view)] = height;
}

// ---- profile ----

void CVantorApp::SetRegistryKey(const char* key)
{
    registryKey_ = key ? key : "";
}

// An empty result means no registry key is set; the profile methods test for it before adding the
// section name.
std::string CVantorApp::GetAppRegistryPath() const
{
    if (registryKey_.empty())
        return {};
    return "Software\\" + registryKey_ + "\\" + kAppName;
}

// Gives the default unless the value is a REG_DWORD of exactly 4 bytes. The result is unsigned: a
// stored or default -1 comes back as 4294967295, and casting to int restores it.
UINT CVantorApp::GetProfileInt(const char* section, const char* entry, int defaultValue) const
{
    const std::string base = GetAppRegistryPath();
    RegKey key;
    if (base.empty() || !section || !entry || !OpenKey(HKEY_CURRENT_USER, base + "\\" + section, KEY_READ, key))
        return static_cast<UINT>(defaultValue);
    DWORD type = 0, value = 0, size = sizeof(value);
    if (RegQueryValueExA(key.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return static_cast<UINT>(defaultValue);
    return static_cast<UINT>(value);
}

// The default stands in for a missing or non-string value; a stored empty string is returned as
// empty.
std::string CVantorApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) const
{
    const std::string fallback = defaultValue ? defaultValue : "";
    const std::string base = GetAppRegistryPath();
    RegKey key;
    if (base.empty() || !section || !entry || !OpenKey(HKEY_CURRENT_USER, base + "\\" + section, KEY_READ, key))
        return fallback;
    return QueryString(key.Get(), entry).value_or(fallback);
}

// True with empty data means a stored value of zero length; on failure data is left empty as well,
// so the return value is what tells them apart.
bool CVantorApp::GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>& data) const
{
    data.clear();
    const std::string base = GetAppRegistryPath();
    RegKey key;
    if (base.empty() || !section || !entry || !OpenKey(HKEY_CURRENT_USER, base + "\\" + section, KEY_READ, key))
        return false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.Get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY)
        return false;
    data.resize(size);
    if (size > 0 && RegQueryValueExA(key.Get(), entry, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
        data.clear();
        return false;
    }
    data.resize(size);
    return true;
}

BOOL CVantorApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    const std::string base = GetAppRegistryPath();
    RegKey key;
    if (base.empty() || !section || !entry || !CreateKey(HKEY_CURRENT_USER, base + "\\" + section, key))
        return FALSE;
    const DWORD v = static_cast<DWORD>(value);
    return RegSetValueExA(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v)) == ERROR_SUCCESS;
}

// Does three jobs by its null arguments: a null entry deletes the section, a null value deletes
// the entry, and otherwise the text is stored. Deleting something that does not exist counts as
// success. An empty string is stored as a value, not deleted.
BOOL CVantorApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    const std::string base = GetAppRegistryPath();
    if (base.empty() || !section)
        return FALSE;
    if (!entry) {
        // Delete the whole section with its entries (sections have no subkeys).
        RegKey app;
        if (!OpenKey(HKEY_CURRENT_USER, base, KEY_ALL_ACCESS, app))
            return TRUE;
        const LSTATUS rc = RegDeleteKeyA(app.Get(), section);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    if (!value) {
        RegKey key;
        if (!OpenKey(HKEY_CURRENT_USER, base + "\\" + section, KEY_ALL_ACCESS, key))
            return TRUE;
        const LSTATUS rc = RegDeleteValueA(key.Get(), entry);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    RegKey key;
    if (!CreateKey(HKEY_CURRENT_USER, base + "\\" + section, key))
        return FALSE;
    const std::string text = value;
    // The size includes the terminator, as REG_SZ expects: "ab" is stored as 3 bytes, and
    // QueryString strips the extra one on reading.
    return RegSetValueExA(key.Get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// Null data is accepted only with 0 bytes, which stores an empty value that GetProfileBinary reads
// back as true with empty data.
BOOL CVantorApp::WriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT bytes)
{
    const std::string base = GetAppRegistryPath();
    RegKey key;
    if (base.empty() || !section || !entry || (bytes > 0 && !data) ||
        !CreateKey(HKEY_CURRENT_USER, base + "\\" + section, key))
        return FALSE;
    return RegSetValueExA(key.Get(), entry, 0, REG_BINARY, data, bytes) == ERROR_SUCCESS;
}

void CVantorApp::LoadStdProfileSettings()
{
    recentFiles_.ReadList(*this);
}

// Uses the user's application data folder, or the configuration home when Windows does not supply
// it, and creates the maker's folder below.
std::string CVantorApp::GetMakerUserFolder()
{
    char path[MAX_PATH] = {};
    std::string base;
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path)))
        base = path;
    else
        base = win::GetUserConfigHome();
    const std::string folder = JoinPath(base, kMakerFolder);
    std::error_code ec;
    // The error_code overload reports failure without throwing. The result is not looked at, so
    // the path is returned even when the folder could not be created, and callers must handle a
    // failed file open.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// ---- global ----

CVantorApp* GetVantorApp()
{
    return g_vantorApp;
}

void SetVantorApp(CVantorApp* app)
{
    g_vantorApp = app;
}

// Works before an application object is registered and after it is gone, when it falls back to
// kAppName.
std::string AppDisplayName()
{
    return g_vantorApp ? g_vantorApp->GetMessageTitle() : std::string(CVantorApp::kAppName);
}
