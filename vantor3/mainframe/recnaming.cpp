/*
 * Builds the names and paths of recorded files from a folder plus a date, title, server name or
 * session number, and moves a finished temporary file to its final name. Each naming scheme has
 * one function that composes names for a given number, and the two searches call it with rising
 * numbers until the caller's exists callback reports no clash. Nothing is reserved by a search: a
 * number is free only as of that call. The functions share no state, so the caller carries names
 * from one step to the next.
 */
#include "vantor3/mainframe/recnaming.h"

#include <cctype>
#include <cstdio>

#include "platform/win/files.h"
#include "platform/win/kernel.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/paths.h"

namespace {

// Text beyond 1023 characters is cut, because snprintf stops at the buffer size. The arguments
// pass through C varargs, so they must match the format exactly and a std::string has to go in as
// c_str().
std::string Format(const char* format, auto... args)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string Upper(std::string s)
{
    // toupper is defined only for unsigned char values and EOF; without the inner cast a byte
    // above 0x7F would arrive as a negative number where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The position after the last path separator ('\' or '/'), 0 when there is none.
std::size_t FileNameStart(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? 0 : sep + 1;
}

// The position of the extension's "." of an AVI path: its final ".AVI" (any case), else its last
// "." inside the file name; npos when the name has none.
std::size_t AviExtensionStart(const std::string& path)
{
    if (path.size() >= 4 && Upper(path.substr(path.size() - 4)) == ".AVI")
        return path.size() - 4;
    const std::size_t dot = path.find_last_of('.');
    // A dot in front of the file name belongs to a folder. In "D:/run.1/clip" the last dot is at 6
    // and the name starts at 9, so the name has no extension.
    if (dot == std::string::npos || dot < FileNameStart(path))
        return std::string::npos;
    return dot;
}

// Cuts the path at the last "_" of the file name and appends the suffix. "D:/r/20240131001_2.AVI"
// with ".DV3" becomes "D:/r/20240131001.DV3", so the numbered cameras of one recording share one
// derived name; "D:/r/clip.AVI" becomes "D:/r/clip.DV3".
std::string DerivedName(const std::string& aviPath, const char* withUnderscore, const char* withoutUnderscore)
{
    const std::size_t ext = AviExtensionStart(aviPath);
    const std::size_t end = ext == std::string::npos ? aviPath.size() : ext;
    const std::size_t nameStart = FileNameStart(aviPath);
    // Also keeps end - 1 from wrapping round: for the bare path ".AVI" both end and nameStart are
    // 0.
    if (end > nameStart) {
        const std::size_t underscore = aviPath.rfind('_', end - 1);
        // rfind may run back into the folders; an underscore there, as in "D:/my_runs/clip.AVI",
        // must not cut the path.
        if (underscore != std::string::npos && underscore >= nameStart)
            return aviPath.substr(0, underscore) + withUnderscore;
    }
    return aviPath.substr(0, end) + withoutUnderscore;
}

} // namespace

bool RecordingPathExists(const std::string& path) { return FileExists(path); }

// ---- dated-folder scheme ---------------------------------------------------------------------------------

std::string FormatRecordingDate(const SYSTEMTIME& t) { return Format("%04d%02d%02d", t.wYear, t.wMonth, t.wDay); }

// Date "20240131", counter 7 and camera 2 give "20240131007_2.AVI" and the DVT name with the same
// stem.
RecordingNameSet DatedNames(const std::string& folder, const std::string& date, int n, int cameraNumber)
{
    RecordingNameSet s;
    const char* d = date.c_str();
    if (cameraNumber <= 0) {
        s.aviName = Format("%s%03d.AVI", d, n);
        s.dvtName = Format("%s%03d.DVT", d, n);
    } else {
        s.aviName = Format("%s%03d_%d.AVI", d, n, cameraNumber);
        s.dvtName = Format("%s%03d_%d.DVT", d, n, cameraNumber);
    }
    s.aviPath = JoinPath(folder, s.aviName);
    s.dvtPath = JoinPath(folder, s.dvtName);
    return s;
}

int FindFreeDatedCounter(const std::string& folder, const std::string& date, int cameraNumber,
                         const PathExists& exists)
{
    for (int n = 1; n <= kMaxDatedCounter; ++n) {
        const RecordingNameSet s = DatedNames(folder, date, n, cameraNumber);
        // One existing file of the pair is enough to take the counter, so video and text file keep
        // the same number. With only an AVI under 001 and only a DVT under 002, the result is 3.
        if (!exists(s.aviPath) && !exists(s.dvtPath))
            return n;
    }
    return -1;
}

// ---- the accepted name ----------------------------------------------------------------------------------------

RecordingNameSet NamesFromAcceptedName(const std::string& folder, const std::string& name, bool avi)
{
    // Works on the last three characters, not on a found extension, so the accepted name must
    // already end in a three-letter one: "clip.AVI" becomes "clip.DVT". Shorter text is returned
    // unchanged, since size() - 3 would wrap round.
    auto swapEnding = [](std::string text, const char* ending) {
        if (text.size() >= 3)
            text.replace(text.size() - 3, 3, ending);
        return text;
    };
    RecordingNameSet s;
    const std::string path = JoinPath(folder, name);
    if (avi) {
        s.aviName = name;
        s.aviPath = path;
        s.dvtName = swapEnding(name, "DVT");
        s.dvtPath = swapEnding(path, "DVT");
    } else {
        s.dvtName = name;
        s.dvtPath = path;
        s.aviName = swapEnding(name, "AVI");
        s.aviPath = swapEnding(path, "AVI");
    }
    return s;
}

std::string ApplyRecordingExtension(const std::string& name, bool avi)
{
    const char* ext = avi ? ".AVI" : ".DVT";
    // The search ignores case but the name keeps its own: "clip.avi" stays as typed, "clip"
    // becomes "clip.AVI", and "clip.dvt" with avi set becomes "clip.dvt.AVI".
    if (Upper(name).find(ext) == std::string::npos)
        return name + ext;
    return name;
}

// ---- derived names -----------------------------------------------------------------------------------------------

std::string UdpHeaderNameFor(const std::string& aviPath) { return DerivedName(aviPath, "_UDPHeader.txt", "_UDPHeader.txt"); }
std::string Dv3NameFor(const std::string& aviPath) { return DerivedName(aviPath, ".DV3", ".DV3"); }

// ---- file sequences -----------------------------------------------------------------------------------------------

std::string FileSourceTitle(const std::string& videoPath)
{
    std::string base = GetNameWithoutExtension(videoPath);
    // A "." inside a folder name is no extension.
    if (videoPath.find_last_of('.') != std::string::npos && videoPath.find_last_of('.') < FileNameStart(videoPath))
        base = videoPath;
    // Trailing separators go first, otherwise the last component would be empty: "D:/clips/" gives
    // "clips". A path of nothing but separators gives an empty title.
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    return base.substr(FileNameStart(base));
}

// The number is padded to two digits but not limited to them: title "run1" gives "run1-03.AVI" for
// 3 and "run1-100.AVI" for 100.
RecordingNameSet SequenceNames(const std::string& folder, const std::string& title, int m)
{
    RecordingNameSet s;
    const std::string avi = Format("-%02d.AVI", m);
    const std::string dvt = Format("-%02d.DVT", m);
    s.aviName = title + avi;
    s.aviPath = JoinPath(folder, s.aviName);
    s.dvtName = title + dvt;
    s.dvtPath = JoinPath(folder, s.dvtName);
    return s;
}

// Looks for one number that suits all titles together, so the sources of a recording stay in step.
// If "a" has files under 01 and "b" under 02, both get 3. An empty title list gives 1.
int FindFreeSequenceNumber(const std::string& folder, const std::vector<std::string>& titles, const PathExists& exists)
{
    for (int m = 1; m <= kMaxSequenceNumber; ++m) {
        bool taken = false;
        for (const std::string& title : titles) {
            const RecordingNameSet s = SequenceNames(folder, title, m);
            if (exists(s.aviPath) || exists(s.dvtPath)) {
                taken = true;
                break;
            }
        }
        if (!taken)
            return m;
    }
    return -1;
}

// ---- server names ---------------------------------------------------------------------------------------------------

std::string GetNameWithoutExtension(const std::string& text)
{
    // Folders are not considered here: the last dot counts wherever it stands, which is why
    // FileSourceTitle checks for a dotted folder and ServerFileBaseName strips the folders first.
    // ".avi" gives an empty text.
    const std::size_t dot = text.find_last_of('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

std::string ServerFileBaseName(const std::string& received)
{
    const std::string name = received.substr(FileNameStart(received));
    const std::string base = GetNameWithoutExtension(name);
    // Dropping the extension can itself leave dots: ".." turns into "." and "..." into "..", so
    // the test is made on the base and not on the received name.
    if (base.empty() || base == "." || base == "..")
        return {};
    // Another process's bytes become a file name: control characters (a newline, a tab, an
    // escape) would make a name no user can type or see whole, so such a name names no file.
    for (const char ch : base)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            return {};
    return base;
}

// The base is used as given, and an empty one would yield ".AVI", so the empty result of
// ServerFileBaseName has to be caught before this call.
RecordingNameSet ServerNames(const std::string& folder, const std::string& base, int cameraNumber)
{
    RecordingNameSet s;
    if (cameraNumber <= 0) {
        s.aviName = base + ".AVI";
        s.dvtName = base + ".DVT";
    } else {
        s.aviName = Format("%s_%d.AVI", base.c_str(), cameraNumber);
        s.dvtName = Format("%s_%d.DVT", base.c_str(), cameraNumber);
    }
    s.aviPath = JoinPath(folder, s.aviName);
    s.dvtPath = JoinPath(folder, s.dvtName);
    return s;
}

// ---- sessions -------------------------------------------------------------------------------------------------------------

int NextSessionNumber(int lastSessionNumber) { return lastSessionNumber + 2; }

std::string ExperimentFolder(const std::string& root, const std::string& experiment)
{
    return FolderPath(root, experiment);
}
std::string ResultsFolder(const std::string& root, const std::string& experiment)
{
    return FolderPath(root, experiment, "Results");
}

namespace {

NamePair Pair(const std::string& folder, const std::string& name) { return {JoinPath(folder, name), name}; }

std::string SessionStem(int n, int cameraNumber)
{
    return cameraNumber <= 0 ? Format("Session%d", n) : Format("Session%d_%d", n, cameraNumber);
}

} // namespace

// All five names share one stem, which ties a source's files together: session 3 of camera 2 has
// "Session3_2.AVI" beside "Session3_2.kttk". Existing files are not looked for.
SessionSourceNames SessionNames(const std::string& experimentFolder, const std::string& resultsFolder, int n,
                                int cameraNumber)
{
    const std::string stem = SessionStem(n, cameraNumber);
    SessionSourceNames s;
    s.video = Pair(experimentFolder, stem + ".AVI");
    s.track = Pair(experimentFolder, stem + ".kttk");
    s.coordinates = Pair(resultsFolder, stem + ".DVT");
    s.scene = Pair(experimentFolder, stem + ".ktsc");
    s.combinations = Pair(experimentFolder, stem + ".ktcb");
    return s;
}

// Only the video carries "_Beh". The coordinates pair keeps its default, so its empty() tells
// callers that there is no such file.
SessionSourceNames PhotometryBehaviourNames(const std::string& experimentFolder, int n)
{
    const std::string stem = SessionStem(n, 0);
    SessionSourceNames s;
    s.video = Pair(experimentFolder, stem + "_Beh.AVI");
    s.track = Pair(experimentFolder, stem + ".kttk");
    s.scene = Pair(experimentFolder, stem + ".ktsc");
    s.combinations = Pair(experimentFolder, stem + ".ktcb");
    return s;
}

NamePair PhotometryVideoName(const std::string& experimentFolder, int n, int wavelength)
{
    return Pair(experimentFolder, Format("Session%d_%dnm.AVI", n, wavelength));
}

NamePair PhotometryDataName(const std::string& experimentFolder, int n, int wavelength)
{
    return Pair(experimentFolder, Format("Session%d_%dnm.ktpt", n, wavelength));
}

NamePair DigitalInputName(const std::string& experimentFolder, int n)
{
    return Pair(experimentFolder, Format("Session%d.ktdi", n));
}

// ---- formatters -------------------------------------------------------------------------------------------------------------

std::string FormatDuration(double seconds, int style)
{
    // Written as a negated comparison so that NaN, too, becomes 0; converting NaN or a negative
    // value to an unsigned integer is undefined.
    if (!(seconds > 0.0))
        seconds = 0.0;
    if (style == 1) {
        // Fractions are cut, not rounded: 12.3456 s gives 12345 ms and the text "00012.345".
        const auto ms = static_cast<unsigned long long>(seconds * 1000.0);
        return Format("%05llu.%03llu", ms / 1000, ms % 1000);
    }
    const auto whole = static_cast<unsigned long long>(seconds);
    // 3725 s splits into 1 h, 2 min and 5 s: "01:02:05", or "01 hr 02 min" in style 2. Hours do
    // not roll over into days and may take more than two digits.
    const unsigned long long h = whole / 3600, m = (whole % 3600) / 60, s = whole % 60;
    if (style == 2)
        return Format("%02llu%s %02llu%s", h, " hr", m, " min");
    return Format("%02llu:%02llu:%02llu", h, m, s);
}

std::string FormatByteCount(double bytes)
{
    constexpr double kMiB = 1048576.0;
    constexpr double kGiB = 1073741824.0;
    // The unit is chosen before rounding, so 1048575 bytes read "1024.00 KB" and one byte more
    // reads "1.00 MB".
    if (bytes < kMiB)
        return Format("%0.2lf KB", bytes / 1024.0);
    if (bytes < kGiB)
        return Format("%0.2lf MB", bytes / kMiB);
    return Format("%0.2lf GB", bytes / kGiB);
}

std::string RecordingStatusText(const RecordingStatusRequest& r, bool paused, bool recording, bool readyArmed)
{
    const bool avi = r.aviWritten && r.aviNamed;
    const bool dvt = r.dvtWritten && r.dvtNamed;
    // Pause outranks the other states, and here a source that writes only a DVT file gets no text.
    if (paused)
        return avi ? "Paused recording " + r.aviName : std::string();
    const char* prefix = recording ? "Recording " : readyArmed ? "Ready to record " : nullptr;
    if (!prefix)
        return {};
    if (avi)
        return prefix + r.aviName;
    if (dvt)
        return prefix + r.dvtName;
    return {};
}

// ---- renaming ----------------------------------------------------------------------------------------------------------------

RenameOutcome RenameTemporaryFile(const std::string& temporary, const std::string& final, const RenameWaits& waits)
{
    if (temporary.empty() || !FileExists(temporary))
        return RenameOutcome::Skipped;
    if (final.empty() || final == temporary)
        return RenameOutcome::Failed;
    // A file already under the final name is another recording's: it is never replaced, and the
    // temporary file keeps its name.
    if (FileExists(final))
        return RenameOutcome::Failed;
    // Without MOVEFILE_REPLACE_EXISTING the move itself fails if the final name has appeared since
    // the check above. MOVEFILE_COPY_ALLOWED permits a move to another volume, done as copy and
    // delete.
    if (MoveFileExA(temporary.c_str(), final.c_str(), MOVEFILE_COPY_ALLOWED)) {
        // Blocks the calling thread for up to maxPolls times pollMs, with the defaults 50 * 100 ms
        // = 5 s.
        for (int i = 0; i < waits.maxPolls && FileExists(temporary); ++i)
            Sleep(waits.pollMs);
    }
    // The file system decides, not the return value of the move: a temporary name still present
    // after the wait means Failed.
    return FileExists(temporary) ? RenameOutcome::Failed : RenameOutcome::Renamed;
}
