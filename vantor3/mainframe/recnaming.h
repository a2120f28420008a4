// The names of recorded files, as plain functions the main frame's recording side uses
// (mainfrm_recording*.cpp): the dated-folder scheme (date and a three-digit counter), the
// file-sequence scheme (a file source's title and a two-digit number), the final names a
// recording server sends, the experiment-session names, the UDP header and DV3 names derived
// from an AVI path, the text formatters of the status bar, the extension rule of the file-name
// dialog and the renaming of a temporary recording file to its final name.
//
// Names are joined to their folder with JoinPath (vantor3/core/paths.h): '/' between them, whether the
// folder ends with a separator or not, and a folder stored with '\' gives the same paths. Existence is asked through a callback so the searches can be checked
// without a disk. No window, no lock: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/windef.h"

// The four names of one source's recording.
struct RecordingNameSet {
    std::string aviPath, aviName;  // the video file: full path, and the name the overlay shows
    std::string dvtPath, dvtName;  // the tracking text file
    bool operator==(const RecordingNameSet&) const = default;
};

using PathExists = std::function<bool(const std::string& path)>;
// True when the file system reports the path (FileExists).
bool RecordingPathExists(const std::string& path);

// ---- dated-folder scheme -----------------------------------------------------------------------
constexpr int kMaxDatedCounter = 999;
// "%04d%02d%02d" of the local date.
std::string FormatRecordingDate(const SYSTEMTIME& t);
// Counter n of one camera alone (cameraNumber 0): "<folder><date><nnn>.AVI"; of one of several
// cameras (cameraNumber = source index + 1): "<folder><date><nnn>_<k>.AVI"; the DVT names alike.
RecordingNameSet DatedNames(const std::string& folder, const std::string& date, int n, int cameraNumber);
// The first counter from 1 to 999 for which neither the AVI nor the DVT path exists; -1 when
// every one is taken.
int FindFreeDatedCounter(const std::string& folder, const std::string& date, int cameraNumber,
                         const PathExists& exists);

// ---- the name the user accepted in the file-name dialog ------------------------------------------
// The dialog's name is an AVI name (avi) or a DVT name: the other pair is the same text with its
// last three characters replaced by "DVT" or "AVI"; both paths are folder + name.
RecordingNameSet NamesFromAcceptedName(const std::string& folder, const std::string& name, bool avi);
// The name as the dialog's OK stores it: ".AVI" (or ".DVT") appended when the upper-case name does
// not contain it anywhere.
std::string ApplyRecordingExtension(const std::string& name, bool avi);

// ---- names derived from an AVI path ---------------------------------------------------------------
// The text before the "_" nearest before the path's final ".AVI", followed by "_UDPHeader.txt" /
// ".DV3". Without such a "_" in the file name itself (a single camera's name, a name the user
// typed), the AVI path without its extension is the prefix and the header name carries
// "_UDPHeader.txt", so the files always sit beside the video.
std::string UdpHeaderNameFor(const std::string& aviPath);
std::string Dv3NameFor(const std::string& aviPath);

// ---- file-sequence scheme ---------------------------------------------------------------------------
// A bound on the search: a sequence number above it is not looked for (the scheme then fails).
constexpr int kMaxSequenceNumber = 99999;
// The video file's path without its extension, reduced to its last path component.
std::string FileSourceTitle(const std::string& videoPath);
// "<folder><title>-<mm>.AVI" (at least two digits), "<title>-<mm>.AVI" and the DVT names alike.
RecordingNameSet SequenceNames(const std::string& folder, const std::string& title, int m);
// The first m from 1 on for which none of the titles' AVI or DVT paths exists; -1 beyond the bound.
int FindFreeSequenceNumber(const std::string& folder, const std::vector<std::string>& titles,
                           const PathExists& exists);

// ---- names from the recording server -------------------------------------------------------------------
// The text before the last "."; a text without "." is kept whole.
std::string GetNameWithoutExtension(const std::string& text);
// The base of a name the recording server sent: its last path component (a name that names
// folders could otherwise place the recording outside the recording folder) without its
// extension; empty when nothing usable is left ("", ".", "..").
std::string ServerFileBaseName(const std::string& received);
// One camera (cameraNumber 0): "<folder><base>.AVI"; several: "<folder><base>_<k>.AVI".
RecordingNameSet ServerNames(const std::string& folder, const std::string& base, int cameraNumber);

// ---- experiment sessions --------------------------------------------------------------------------------
// The number a new session shows (one-based): the experiment's stored last session number
// (zero-based, -1 without sessions) plus 2.
int NextSessionNumber(int lastSessionNumber);
// The experiment folder root/name/ and its results folder root/name/Results/ (FolderPath).
std::string ExperimentFolder(const std::string& root, const std::string& experiment);
std::string ResultsFolder(const std::string& root, const std::string& experiment);

struct NamePair {
    std::string path, name;
    bool empty() const { return path.empty(); }
    bool operator==(const NamePair&) const = default;
};

// The files of one session source: video and track (experiment folder), coordinates (results
// folder), scene and combinations (experiment folder).
struct SessionSourceNames {
    NamePair video, track, coordinates, scene, combinations;
};
// cameraNumber 0: "Session<n>.<ext>"; otherwise "Session<n>_<k>.<ext>".
SessionSourceNames SessionNames(const std::string& experimentFolder, const std::string& resultsFolder, int n,
                                int cameraNumber);
// The photometry schemes' behaviour names: "Session<n>_Beh.AVI", "Session<n>.kttk", no
// coordinates, scene and combinations as the single source.
SessionSourceNames PhotometryBehaviourNames(const std::string& experimentFolder, int n);
// "Session<n>_<wavelength>nm.AVI" and ".ktpt" in the experiment folder.
NamePair PhotometryVideoName(const std::string& experimentFolder, int n, int wavelength);
NamePair PhotometryDataName(const std::string& experimentFolder, int n, int wavelength);
// "Session<n>.ktdi" in the experiment folder.
NamePair DigitalInputName(const std::string& experimentFolder, int n);

// ---- status-bar texts -------------------------------------------------------------------------------------
// Style 1 "%05u.%03u" seconds and milliseconds; 2 "%02u hr %02u min"; else "%02u:%02u:%02u".
std::string FormatDuration(double seconds, int style);
// "%0.2lf KB" below 2^20 bytes, "MB" below 2^30, else "GB".
std::string FormatByteCount(double bytes);

// The recording status of one source as the status indicators ask for it.
struct RecordingStatusRequest {
    int source = 0;
    std::string aviName;
    bool aviWritten = false, aviNamed = false;
    std::string dvtName;
    bool dvtWritten = false, dvtNamed = false;
};
// "Paused recording %s" (the AVI name only), else "Recording %s", else, when every live source has
// its files open and the frame is armed, "Ready to record %s" (the AVI name when written and named,
// else the DVT name likewise); empty when no text applies.
std::string RecordingStatusText(const RecordingStatusRequest& r, bool paused, bool recording, bool readyArmed);

// ---- renaming a temporary recording file ----------------------------------------------------------------
struct RenameWaits {
    DWORD pollMs = 100;   // between two looks at the file system
    int maxPolls = 50;    // how many looks a wait may take before the step counts as failed
};
enum class RenameOutcome {
    Skipped,  // no temporary file
    Renamed,  // the temporary file now has the final name
    Failed,   // the temporary file is still there, under its own name
};
// Moves the temporary file to the final name and waits (bounded) until the temporary name is
// gone. A file already under the final name belongs to another recording and is never replaced:
// the rename fails and both files stay as they were.
RenameOutcome RenameTemporaryFile(const std::string& temporary, const std::string& final,
                                  const RenameWaits& waits = {});
