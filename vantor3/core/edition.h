// The edition of an installation: a set of edition flags, each named by a letter B to M.
//   B tracking features          H behaviour definitions
//   C behaviour features         I experiment and session workflow
//   D recording tied to the      J recording tied to the external system's clock or trigger
//     external system's clock    K trigger-box photometry (system type 6)
//   E recording driven by the    L three-wavelength 465/560/410 nm photometry (system type 7)
//     Orbin acquisition system   M two-wavelength 465/410 nm photometry (system type 8)
//   F recording started and stopped by the user
//   G 3D features (multi-camera calibration, 3D reconstruction, 3D view)
// At most one of K, L and M is set. An edition is fixed for the life of the process; every
// accessor is free of side effects and may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class CVantorEdition {
public:
    // No flags: the plain video-tracking edition.
    CVantorEdition() = default;

    // Parses a flag text such as "BCL": letters B to M in any order and case, blanks ignored,
    // a letter given twice counts once. Refuses (nullopt, with the reason in *error) an unknown
    // letter or more than one of K, L and M.
    static std::optional<CVantorEdition> Parse(std::string_view letters, std::string* error = nullptr);

    // The edition compiled into this build (the NORV_EDITION build option).
    static CVantorEdition BuiltIn();
    static const char* BuiltInLetters();

    // The flags as letters in alphabetical order ("BCL").
    std::string Letters() const;

    bool HasFlag(char letter) const;

    bool HasEditionFlagB() const { return HasFlag('B'); }
    bool HasTrackingFeatures() const { return HasFlag('B'); }
    bool HasBehaviorFeatures() const { return HasFlag('C'); }
    bool HasEditionFlagD() const { return HasFlag('D'); }
    bool IsOrbinLinked() const { return HasFlag('E'); }
    bool HasEditionFlagF() const { return HasFlag('F'); }
    bool Has3DFeatures() const { return HasFlag('G'); }
    bool HasEditionFlagH() const { return HasFlag('H'); }
    bool HasEditionFlagI() const { return HasFlag('I'); }
    bool GetFlag212() const { return HasFlag('I'); }
    bool HasEditionFlagJ() const { return HasFlag('J'); }
    bool IsTriggerBoxPhotometry() const { return HasFlag('K'); }
    bool IsThreeWavelengthPhotometry() const { return HasFlag('L'); }
    bool IsTwoWavelengthPhotometry() const { return HasFlag('M'); }

    bool HasEditionFlagIOnly() const { return HasEditionFlagI() && !Has3DFeatures(); }
    bool HasEditionFlagFOrI() const { return HasEditionFlagF() || HasEditionFlagI(); }
    bool HasEditionFlagDOrJ() const { return HasEditionFlagD() || HasEditionFlagJ(); }
    bool HasEditionFlagDFIOrJ() const { return HasEditionFlagDOrJ() || HasEditionFlagFOrI(); }
    bool IsPhotometrySystem() const
    {
        return IsTriggerBoxPhotometry() || IsThreeWavelengthPhotometry() || IsTwoWavelengthPhotometry();
    }
    // The editions without photometry whose views take the rig's behaviour cameras (the Firefly
    // MV models): the acquisition-system edition, the 3D editions and the recording-system
    // editions (flags D, F, I, J). Their cameras are listed and started as the acquisition-system
    // edition's are.
    bool TakesBehaviourCameras() const
    {
        return !IsPhotometrySystem() && (IsOrbinLinked() || Has3DFeatures() || HasEditionFlagDFIOrJ());
    }

    // The photometry system type of the edition: 6 (K), 7 (L) or 8 (M); 0 in the video-tracking
    // editions, whose sources choose their own system type.
    int GetSystemType() const;

    bool operator==(const CVantorEdition& other) const { return bits_ == other.bits_; }

private:
    explicit CVantorEdition(std::uint32_t bits) : bits_(bits) {}
    std::uint32_t bits_ = 0;
};

// The setting beside the program that selects another edition than the built-in one.
// A text file "edition.ini" in the program's folder, read line by line:
//   Flags=BCL            the edition flags (as CVantorEdition::Parse reads them)
//   DisplayName=Text     the display name (title of every message box, single-instance name)
// Blank lines and lines starting with ';' or '#' are ignored, as are other keys.
constexpr const char* kEditionSettingFileName = "edition.ini";

struct EditionSetting {
    bool fileFound = false;            // the file exists and could be read
    std::optional<std::string> flags;  // the Flags= value when present
    std::optional<std::string> displayName;
};

// Reads the setting file at path; fileFound is false when it does not exist or cannot be read.
EditionSetting ReadEditionSetting(const std::filesystem::path& path);
