// CVantorApp: the application object. It holds the edition of the installation (fixed before
// InitInstance runs), the display and short names, the per-view frame sizes, the class-library
// profile under "HKEY_CURRENT_USER\Software\Norvek Inc\<application name>\<section>" and the
// list of recent files, and runs the program's start (InitInstance) and end (ExitInstance).
//
// Threads: constructed, initialised and ended on the main (UI) thread. The edition accessors are
// free of side effects and may be called from any thread. The profile functions are thread-safe
// (the registry layer serialises them); the recent-file list and the frame sizes belong to the
// UI thread.
#pragma once

#include "platform/win/windef.h"
#include "vantor3/core/cpuinfo.h"
#include "vantor3/core/edition.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The message-box seam of the application core: every message box of the start-up goes through
// it, with the display name as title and a warning icon. The default writes to standard error and
// the log; the user interface puts a real message box behind it; tests record the texts.
class IAppPrompts {
public:
    virtual ~IAppPrompts() = default;
    // Shows a warning and returns when the user has closed it.
    virtual void ShowWarning(const std::string& title, const std::string& text) = 0;
};

// Writes "<title>: <text>" to standard error and logs the text.
class StderrPrompts : public IAppPrompts {
public:
    void ShowWarning(const std::string& title, const std::string& text) override;
};

// Keeps every title and text shown (tests).
class RecordingPrompts : public IAppPrompts {
public:
    struct Shown {
        std::string title;
        std::string text;
    };
    void ShowWarning(const std::string& title, const std::string& text) override { shown.push_back({title, text}); }
    std::vector<Shown> shown;
};

class CVantorApp;

// The list of recently used files, newest first, kept in the profile section "Recent File List"
// as "File1" (newest) to "File<n>". Adding a file already listed moves it to the front; names
// are compared exactly (file names are case-sensitive here).
class CRecentFileList {
public:
    static constexpr const char* kSection = "Recent File List";
    static constexpr const char* kEntryFormat = "File%d";

    explicit CRecentFileList(int size = 10);

    int GetSize() const { return size_; }
    int GetCount() const { return static_cast<int>(files_.size()); }
    // Entry i (0 newest); empty for an index out of range.
    std::string operator[](int index) const;
    const std::vector<std::string>& Files() const { return files_; }

    void Add(const std::string& path);
    void Remove(int index);

    // Reads / writes the list from / to the application's profile. WriteList writes every entry
    // and deletes the entries beyond the list's end, so a shorter list leaves no stale names.
    void ReadList(const CVantorApp& app);
    void WriteList(CVantorApp& app) const;

private:
    int size_;
    std::vector<std::string> files_;
};

class CVantorApp {
public:
    // The application's own name: the profile key's name and the short name of the crash reports.
    static constexpr const char* kAppName = "NorvPhoto";
    // The maker's registry key under HKEY_CURRENT_USER\Software and the maker's per-user folder
    // (in the application-data folder).
    static constexpr const char* kRegistryKey = "Norvek Inc";
    static constexpr const char* kMakerFolder = "Norvek";
    static constexpr int kRecentFileCount = 10;

    // The edition compiled into the build, the display name kAppName.
    CVantorApp();
    // The given edition and display name (tests, and the setting file through
    // LoadInstalledEdition).
    explicit CVantorApp(const CVantorEdition& edition, std::string displayName = kAppName);
    ~CVantorApp();
    CVantorApp(const CVantorApp&) = delete;
    CVantorApp& operator=(const CVantorApp&) = delete;

    // Applies the setting file "edition.ini" of the program's folder (see edition.h) when there
    // is one. A refused Flags value (unknown letter, two of K, L and M) is logged and the
    // built-in edition is used. Returns true when the file selected the edition.
    bool LoadInstalledEdition(const std::filesystem::path& programFolder);
    void SetEditionForTest(const CVantorEdition& edition) { edition_ = edition; }
    const CVantorEdition& GetEdition() const { return edition_; }

    // ---- start and end ----

    // Runs the start checks and set-up: the single-instance guard, the processor check, in the
    // three- and two-wavelength photometry editions the refusal beside version 1 of the
    // photometry software, in the photometry editions the trigger-box firmware check, the
    // registry key, the recent files, then the main-frame hook. FALSE when the program must not
    // run (the reason was shown).
    BOOL InitInstance();
    // Writes the recent files, releases the single-instance guard and logs the end; returns the
    // program's exit code (0).
    int ExitInstance();

    // Start-up hooks of later subsystems.
    // The trigger-box firmware check of the photometry editions; false stops the start.
    using StartupCheck = std::function<bool(CVantorApp&)>;
    void SetTriggerBoxFirmwareCheck(StartupCheck check) { triggerBoxCheck_ = std::move(check); }
    // Creates the document template and the main frame from the frame resource
    // (GetMainFrameResourceId) and shows it; false stops the start. Without one the program runs
    // without windows (console only).
    using MainFrameLoader = std::function<bool(CVantorApp&, int frameResourceId)>;
    void SetMainFrameLoader(MainFrameLoader loader) { mainFrameLoader_ = std::move(loader); }
    // The message boxes (StderrPrompts when none is set); not owned.
    void SetPrompts(IAppPrompts* prompts) { prompts_ = prompts; }
    IAppPrompts& Prompts();
    // The processor identification the processor check uses (CCpuInfo::Current() by default).
    void SetCpuInfo(const CCpuInfo& info) { cpuInfo_ = info; }

    // The main frame's resource: 200 without tracking features, else 128 with behaviour
    // features, else 201.
    int GetMainFrameResourceId() const;

    // ---- messages of the start checks ----
    static std::string FormatAlreadyRunningMessage(const std::string& displayName);
    static std::string FormatProcessorMessage(const std::string& displayName, const CCpuInfo& cpu);
    static std::string FormatPhotometryV1Message(const std::string& displayName, const std::string& installedName);

    // Version 1 of the photometry software as the machine's uninstall keys list it: the
    // DisplayName of the first entry whose DisplayName begins with kAppName and whose
    // DisplayVersion is 1 or begins with "1."; none when there is no such entry.
    static std::optional<std::string> FindInstalledPhotometryV1();

    // ---- edition accessors ----
    bool HasEditionFlagB() const { return edition_.HasEditionFlagB(); }
    bool HasTrackingFeatures() const { return edition_.HasTrackingFeatures(); }
    bool HasBehaviorFeatures() const { return edition_.HasBehaviorFeatures(); }
    bool HasEditionFlagD() const { return edition_.HasEditionFlagD(); }
    bool IsOrbinLinked() const { return edition_.IsOrbinLinked(); }
    bool HasEditionFlagF() const { return edition_.HasEditionFlagF(); }
    bool Has3DFeatures() const { return edition_.Has3DFeatures(); }
    bool HasEditionFlagH() const { return edition_.HasEditionFlagH(); }
    bool HasEditionFlagI() const { return edition_.HasEditionFlagI(); }
    bool GetFlag212() const { return edition_.GetFlag212(); }
    bool HasEditionFlagJ() const { return edition_.HasEditionFlagJ(); }
    bool HasEditionFlagIOnly() const { return edition_.HasEditionFlagIOnly(); }
    bool HasEditionFlagFOrI() const { return edition_.HasEditionFlagFOrI(); }
    bool HasEditionFlagDOrJ() const { return edition_.HasEditionFlagDOrJ(); }
    bool HasEditionFlagDFIOrJ() const { return edition_.HasEditionFlagDFIOrJ(); }
    bool IsPhotometrySystem() const { return edition_.IsPhotometrySystem(); }
    bool IsTriggerBoxPhotometry() const { return edition_.IsTriggerBoxPhotometry(); }
    bool IsThreeWavelengthPhotometry() const { return edition_.IsThreeWavelengthPhotometry(); }
    bool IsTwoWavelengthPhotometry() const { return edition_.IsTwoWavelengthPhotometry(); }
    int GetSystemType() const { return edition_.GetSystemType(); }

    // ---- names ----
    // The display name: title of every message box and name of the single-instance guard;
    // empty when none is set.
    const std::string& GetDisplayName() const { return displayName_; }
    void SetDisplayName(std::string name) { displayName_ = std::move(name); }
    // The short name (kAppName): crash reports, log lines.
    const char* GetShortName() const { return kAppName; }
    const char* GetAppName() const { return kAppName; }
    // The title of message boxes: the display name, or the short name when none is set.
    std::string GetMessageTitle() const;

    // ---- per-view frame sizes (current width and height per view) ----
    static constexpr int kViewCount = 8;
    std::int32_t GetFrameWidth(int view) const;
    std::int32_t GetFrameHeight(int view) const;
    void SetFrameSize(int view, std::int32_t width, std::int32_t height);
    std::array<std::int32_t, kViewCount>& FrameWidths() { return frameWidths_; }
    std::array<std::int32_t, kViewCount>& FrameHeights() { return frameHeights_; }

    // ---- profile ----
    // Sets the maker's key; the profile is "Software\<key>\<application name>" under
    // HKEY_CURRENT_USER. Until it is set the profile is empty: reads give the caller's default
    // and writes fail.
    void SetRegistryKey(const char* key);
    const std::string& GetRegistryKey() const { return registryKey_; }
    // "Software\<key>\<application name>", empty while no key is set.
    std::string GetAppRegistryPath() const;

    UINT GetProfileInt(const char* section, const char* entry, int defaultValue) const;
    std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = "") const;
    bool GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>& data) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    // A null value deletes the entry; a null entry deletes the whole section.
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    BOOL WriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT bytes);

    // ---- recent files ----
    CRecentFileList& GetRecentFileList() { return recentFiles_; }
    void AddToRecentFileList(const std::string& path) { recentFiles_.Add(path); }
    // Reads the list of kRecentFileCount recent files from the profile.
    void LoadStdProfileSettings();

    // The maker's per-user folder "<application-data>/Norvek" (created when missing): crash
    // reports go there.
    static std::string GetMakerUserFolder();

private:
    bool CheckSingleInstance();
    bool CheckProcessor();
    bool CheckPhotometryV1();

    CVantorEdition edition_;
    std::string displayName_;
    std::string registryKey_;
    CRecentFileList recentFiles_{kRecentFileCount};
    std::array<std::int32_t, kViewCount> frameWidths_;
    std::array<std::int32_t, kViewCount> frameHeights_;
    HANDLE instanceMutex_ = nullptr;
    IAppPrompts* prompts_ = nullptr;
    StderrPrompts defaultPrompts_;
    std::optional<CCpuInfo> cpuInfo_;
    StartupCheck triggerBoxCheck_;
    MainFrameLoader mainFrameLoader_;
    bool initialized_ = false;
};

// The process-wide application object: set by main once it is built (null before, and in tests
// that set none).
CVantorApp* GetVantorApp();
void SetVantorApp(CVantorApp* app);

// The display name of the process-wide application object (kAppName when there is none).
std::string AppDisplayName();
