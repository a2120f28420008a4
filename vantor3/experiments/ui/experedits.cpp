/*
 * Changes experiments on disk: it checks names, creates, renames and deletes experiment folders,
 * and overwrites single fields of the .ktxf file. Names pass one check before they become paths.
 * Renames are gathered as a list of steps and run by one function that takes back the finished
 * ones when a step fails. Field edits compute a record's offset from the experiment in memory and
 * compare the record's kind with the file before writing. The repair of folders renamed by hand is
 * built from the same rename steps.
 */
#include "vantor3/experiments/ui/experedits.h"

#include "platform/win/files.h"
#include "vantor3/core/datafolders.h"
#include "vantor3/core/paths.h"
#include "vantor3/model/experimentfiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// The experiment folder root/name/: the root may come with or without its final separator.
std::string Folder(const std::string& root, const std::string& name) { return FolderPath(root, name); }

bool Exists(const std::string& path)
{
    // The status of the link itself is asked for, so a link whose target is gone still counts as
    // existing and blocks a new folder or file of that name.
    std::error_code ec;
    return fs::exists(fs::symlink_status(NativePath(path), ec));
}

constexpr const char* kMsgCannotRename = "Cannot rename experiment. Please press ESC to cancel.";
constexpr const char* kMsgCannotRenameFinal = "Cannot rename experiment.Please press ESC to cancel.";

// A record starts with the name in 40 bytes, then the kind in 4; its value begins at byte 44.
constexpr std::size_t kNameBytes = 40;
constexpr std::size_t kKindBytes = 4;

// The size of a whole record: the 44 bytes of name and kind plus ValueWidth. A string record has
// 44 + 30 = 74 bytes, a comment 44 + 200 = 244. The two functions must change together, or the
// offsets of all later records shift.
std::size_t RecordBytes(int kind)
{
    switch (kind) {
    case QVX_BasicDescr::kInt:
    case QVX_BasicDescr::kFloat: return 48;
    case QVX_BasicDescr::kString: return 74;
    case QVX_BasicDescr::kComment: return 244;
    default: return 44;
    }
}

// With width 0 the value field is empty, and PatchRecord then checks the record without changing a
// byte of it.
std::size_t ValueWidth(int kind)
{
    switch (kind) {
    case QVX_BasicDescr::kInt:
    case QVX_BasicDescr::kFloat: return 4;
    case QVX_BasicDescr::kString: return 30;
    case QVX_BasicDescr::kComment: return 200;
    default: return 0;
    }
}

void PutText(std::vector<std::uint8_t>& field, const std::string& text, std::size_t width)
{
    // Zero filling removes the rest of a longer old text. A text that fills the width is stored
    // without a final zero, and a longer one is cut at that byte.
    field.assign(width, 0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), width));
}

void PutU32(std::vector<std::uint8_t>& field, std::uint32_t v)
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    field.resize(4);
    for (int i = 0; i < 4; ++i)
        field[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Checks the record of `kind` at `record` in the experiment file and overwrites `at` bytes after
// its start with `field`; the file is replaced whole through a temp file.
bool PatchRecord(const std::string& root, const QVX_Experiment& e, std::int64_t record, int kind,
                 std::size_t at, const std::vector<std::uint8_t>& field, std::string* error)
{
    // The path is built from the experiment's present name, so the folder and file must carry that
    // name when a field is written.
    const std::string path = JoinPath(Folder(root, e.m_name), e.m_name + ".ktxf");
    if (record < 0) {
        SetError(error, NativePath(path) + ": the experiment file has no such record");
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    const auto start = static_cast<std::size_t>(record);
    // Must come before the kind is read below, which indexes the bytes directly. The second part
    // keeps the field inside its own record, so a patch cannot run into the next one.
    if (bytes.size() < start + RecordBytes(kind) || at + field.size() > RecordBytes(kind)) {
        SetError(error, NativePath(path) + ": the experiment file is shorter than its records");
        return false;
    }
    // The kind stored in the file, lowest byte first, at bytes 40 to 43 of the record.
    std::int32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<std::int32_t>(bytes[start + kNameBytes + static_cast<std::size_t>(i)]) << (8 * i);
    // The offset was computed from the experiment in memory. If the file holds other records, the
    // kind found there will usually differ, and the edit stops before it overwrites something
    // else.
    if (stored != kind) {
        SetError(error, NativePath(path) + ": the experiment file does not match the experiment (record kind " +
                            std::to_string(stored) + " where " + std::to_string(kind) + " was expected)");
        return false;
    }
    std::memcpy(bytes.data() + start + at, field.data(), field.size());
    return WriteFileReplacing(path, bytes, error);
}

// One rename of a journal: from, to, and whether a missing source is skipped.
struct RenameStep {
    std::string from, to;
    bool optional = false;
    bool final = false;  // a step of the 4.0 layout's final moves (its own message)
};

// Runs the steps in their order, each seeing the disk as the earlier ones left it, so a step may
// name a path that exists only after a previous step. The outcome is meant to be all or nothing:
// on a failure the finished steps are renamed back.
bool RunRenameSteps(const std::vector<RenameStep>& steps, std::string* message)
{
    std::vector<std::pair<std::string, std::string>> done;
    for (const RenameStep& s : steps) {
        const std::string from = NativePath(s.from);
        const std::string to = NativePath(s.to);
        // Only an optional step is passed over here; a missing required source goes on and fails
        // at the test below.
        if (!Exists(s.from)) {
            if (s.optional)
                continue;
        }
        std::error_code ec;
        // A rename never replaces: an existing target (a folder or file of the new name) fails.
        bool ok = Exists(s.from) && !Exists(s.to);
        if (ok) {
            fs::rename(from, to, ec);
            ok = !ec;
        }
        if (!ok) {
            // Backwards, because later steps can lie inside a folder that an earlier one renamed.
            // After A to B and then B/A.ktxf to B/B.ktxf, the file has to go back first, while the
            // folder is still called B. Errors of the way back are not reported.
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                std::error_code undo;
                fs::rename(it->second, it->first, undo);
            }
            SetError(message, s.final ? kMsgCannotRenameFinal : kMsgCannotRename);
            return false;
        }
        // Skipped steps never get here, so the way back touches only what was really moved.
        done.emplace_back(from, to);
    }
    return true;
}

}  // namespace

// ---- names -----------------------------------------------------------------------------------------

std::string TrimBlanks(const std::string& text)
{
    // Blanks and tabs inside the text stay; a text of nothing else gives an empty string.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

namespace {

// A device name that a Windows volume, or a copy of the data on one, cannot hold as a folder:
// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, in any case, also with an extension ("nul.txt").
bool IsReservedDeviceName(const std::string& name)
{
    // Up to the first dot, or the whole name without one. Blanks before the dot are dropped too,
    // so "nul .txt" comes down to "NUL" and is found.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    // The cast matters: toupper is undefined for negative values, which a plain char gives for
    // bytes above 127 where it is signed.
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    // Exactly four characters with a digit from 1 to 9, so "COM0" and "COM10" are accepted.
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

} // namespace

// Returns the text of the first rule the name breaks, or an empty string for a usable name.
// Creating, deleting and repairing all rely on it before they build a path, so loosening a rule
// here affects each of them.
std::string ExperimentNameProblem(const std::string& name)
{
    if (name.empty())
        return "Experiment name cannot be blank";
    if (name.back() == '.')
        return "Experiment name cannot end with dot symbol";
    // A folder name cannot end with a blank on every volume: the name would be cut, and the
    // experiment's files looked up under another name.
    if (name.back() == ' ')
        return "Experiment name cannot end with a blank";
    // Read as unsigned char, so bytes above 127, as in UTF-8 letters, are not taken for control
    // characters. The test for values below 32 also stops a zero byte, which strchr would
    // otherwise find as the end of its list.
    for (unsigned char c : name)
        if (c < 32 || c == 127 || std::strchr(kExperimentNameRefused, c) != nullptr)
            return "Experiment name cannot contain any of ~ # % & * { } / : < > ? \\ | \" or a control character";
    if (IsReservedDeviceName(name))
        return "Experiment name cannot be a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)";
    return {};
}

bool CheckNewExperimentName(const std::string& root, const QVX_ExperimentList& list, std::string& name,
                            std::string* message)
{
    const std::string typed = name;
    // Tested on the text as typed, before trimming: an empty field gets the message about a blank
    // name, while one holding only blanks goes on to the folder message below. The caller's name
    // is still unchanged here.
    if (typed.empty() || typed.back() == '.') {
        SetError(message, ExperimentNameProblem(typed));
        return false;
    }
    // The caller gets the trimmed name back, even when it is refused further down: " Rat 1 "
    // becomes "Rat 1".
    name = TrimBlanks(typed);
    // A name that could be a path is refused before it is looked up on disk.
    const std::string problem = name.empty() ? std::string() : ExperimentNameProblem(name);
    if (!problem.empty()) {
        SetError(message, problem);
        return false;
    }
    // A name of blanks only names the experiments root itself, which exists.
    if (name.empty() || Exists(Folder(root, name)) || list.HasExperimentNamed(name)) {
        // Reached for a folder on disk as well as for a name that only the list knows.
        SetError(message, "Folder with such name already exists in the current recording folder. Please pick up a "
                          "different experiment name.");
        return false;
    }
    return true;
}

// ---- cell texts --------------------------------------------------------------------------------------

std::string ProgramVersionText(const std::array<std::uint8_t, 4>& v)
{
    // Stays empty for a major number of 0, which none of the branches below takes.
    char text[64] = "";
    // In versions 1.x the value 255 stands for an unknown part: 1, 2, 3, 255 gives "1.2.3.x". When
    // both last parts of a 1.0 or 1.1 version are known, they are still shown as x.
    const auto part = [](std::uint8_t b) { return b == 255 ? std::string("x") : std::to_string(b); };
    if (v[0] >= 2)
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
    else if (v[0] == 1 && v[1] == 0 && v[2] != 255 && v[3] != 255)
        return "1.0.x.x";
    else if (v[0] == 1 && v[1] == 1 && v[2] != 255 && v[3] != 255)
        return "1.1.x.x";
    else if (v[0] == 1)
        return "1." + std::to_string(v[1]) + "." + part(v[2]) + "." + part(v[3]);
    return text;
}

std::string CreationDateText(const QVX_Experiment& e)
{
    char text[32];
    // Two digits for each of the first two numbers and four for the last: 5, 3, 2024 gives
    // "05.03.2024".
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", e.m_created[0], e.m_created[1], e.m_created[2]);
    return text;
}

std::string DescriptorValueText(const QVX_BasicDescr& d)
{
    char text[64];
    switch (d.GetType()) {
    case QVX_BasicDescr::kInt: std::snprintf(text, sizeof text, "%d", d.GetIntValue()); return text;
    case QVX_BasicDescr::kFloat:
        // Rounded to two decimals first, then cut to six characters without rounding again:
        // 1234.567 becomes "1234.57" and is shown as "1234.5".
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(d.GetFloat()));
        return std::string(text).substr(0, 6);
    default: return d.GetText();
    }
}

std::string DescriptorTypeText(const QVX_BasicDescr& d)
{
    return d.GetType() == QVX_BasicDescr::kInt || d.GetType() == QVX_BasicDescr::kFloat ? "Numeric" : "Text";
}

// ---- a new experiment -----------------------------------------------------------------------------------

std::int32_t NextExperimentNumber(const QVX_ExperimentList& list)
{
    // Counts on from the last entry of the list, so gaps are not filled: numbers 0, 1, 4 give 5.
    // The first experiment gets 0.
    const int n = list.GetExperimentCount();
    return n == 0 ? 0 : list.GetExperiment(n - 1)->m_number + 1;
}

// Builds the experiment in memory only; WriteNewExperimentFiles puts it on disk. The descriptors
// and session variables are cloned, so the request keeps its own lists.
std::unique_ptr<QVX_Experiment> BuildNewExperiment(const NewExperimentRequest& request)
{
    auto e = std::make_unique<QVX_Experiment>();
    e->m_name = request.name;
    e->m_versionMajor = 5;
    e->m_versionMinor = 0;
    e->m_versionBuild = 0;
    e->m_number = request.number;
    e->m_photometryKind = request.photometryKind;
    e->m_programVersion = request.programVersion;
    e->m_basedOnOverlay = request.basedOnOverlay ? 1 : 0;
    e->m_created = request.created;
    e->m_descriptors = CloneDescrList(request.descriptors);
    // The one comment a new experiment starts with. WriteExperimentComment later overwrites this
    // record in place, so it has to exist even when the text is empty.
    auto comment = std::make_unique<QVX_CommentDescr>();
    comment->SetName("Experiment Comment 1");
    comment->SetText(request.comment);
    e->m_comments.push_back(std::move(comment));
    e->m_sessionVars = CloneDescrList(request.sessionVars);
    auto sessionComment = std::make_unique<QVX_CommentDescr>();
    sessionComment->SetName("Session Comment 1");
    e->m_sessionComments.push_back(std::move(sessionComment));
    // Id 0 matches the folder Overlays/0 that WriteNewExperimentFiles creates; the two have to
    // stay the same.
    QVX_Overlay master;
    master.SetId(0);
    master.SetName("Master");
    master.SetComment("Overlay for recording");
    e->m_overlays.push_back(master);
    return e;
}

// All checks come before the first folder is made, so a refused name, root or existing folder
// leaves the disk untouched.
bool WriteNewExperimentFiles(const std::string& root, const QVX_Experiment& e, std::string* error)
{
    const std::string problem = ExperimentNameProblem(e.m_name);
    if (!problem.empty()) {
        SetError(error, problem);
        return false;
    }
    if (!IsUsableDataFolder(root)) {
        SetError(error, "the recording folder \"" + NativePath(root) + "\" is not an existing absolute folder");
        return false;
    }
    const std::string folder = Folder(root, e.m_name);
    if (Exists(folder)) {
        SetError(error, NativePath(folder) + " exists already");
        return false;
    }
    std::error_code ec;
    // The experiment folder was absent just now, so both subfolders must be new. That is why a
    // result of false counts as a failure even without an error code.
    for (const char* sub : {"Overlays/0", "Results"})
        if (!fs::create_directories(JoinPath(folder, sub), ec) || ec) {
            SetError(error, JoinPath(folder, sub) + " cannot be created: " + ec.message());
            return false;
        }
    if (!WriteExperimentFiles(root, e, error))
        return false;
    // Overlay 0 starts with an empty list of included sessions. It is written last, into the
    // folder made above.
    return WriteFileReplacing(JoinPath(folder, "Overlays", "0", e.m_name + ".ktes"), EncodeIncludedSessions({}), error);
}

// ---- rename and delete -------------------------------------------------------------------------------------

bool RenameExperimentFiles(const std::string& root, const QVX_Experiment& e, const std::string& newName,
                           int sources, std::string* message)
{
    const std::string old = e.m_name;
    // Compared as folder paths, so an unchanged name ends here instead of failing because its
    // target exists.
    if (Folder(root, newName) == Folder(root, old))
        return true;
    // The version decides which files carry the experiment's name and where they lie. An
    // experiment of any other version is reported as done without touching the disk.
    const bool v413 = e.IsVersionAtLeast_4_1_3();
    const bool v412 = e.IsVersionAtLeast_4_1_2();
    const bool v40 = e.IsVersion_4_0_0() || e.IsVersion_4_1_0() || e.IsVersion_4_1_1();
    if (!v412 && !v40)
        return true;
    // At least one background file is looked for, and never more than the list's number of
    // sources.
    sources = std::clamp(sources, 1, QVX_ExperimentList::kMaxSources);
    std::vector<RenameStep> steps;
    if (v412) {
        const std::string d = Folder(root, newName);
        // The folder goes first here, so every path after this step is written below the new
        // folder name.
        steps.push_back({Folder(root, old), d});
        for (const QVX_Overlay& ov : e.m_overlays) {
            const std::string o = FolderPath(d, "Overlays", std::to_string(ov.GetId()));
            steps.push_back({JoinPath(o, old + ".ktst"), JoinPath(o, newName + ".ktst"), true});
            // These two files are looked for from 4.1.3 on. Like the other optional ones they may
            // be missing in any overlay.
            if (v413) {
                steps.push_back({JoinPath(o, old + ".ktes"), JoinPath(o, newName + ".ktes"), true});
                steps.push_back({JoinPath(o, old + ".ktap"), JoinPath(o, newName + ".ktap"), true});
            }
        }
        // Background files are numbered from 1 and are looked for in overlay 0 only: with two
        // sources, experiment A has A1.ktbg and A2.ktbg.
        for (int n = 1; n <= sources; ++n) {
            const std::string o = FolderPath(d, "Overlays", "0");
            steps.push_back({JoinPath(o, old + std::to_string(n) + ".ktbg"),
                             JoinPath(o, newName + std::to_string(n) + ".ktbg"), true});
        }
        steps.push_back({JoinPath(d, old + ".ktfo"), JoinPath(d, newName + ".ktfo"), true});
        // These three are required: if one is missing, the whole rename fails and the folder gets
        // its old name back.
        for (const char* ext : {".ktxf", ".ktif", ".ktov"})
            steps.push_back({JoinPath(d, old + ext), JoinPath(d, newName + ext)});
    } else {
        // In this layout the folder is renamed last, so all file steps use the old folder's path.
        // Moving the folder step forward would make every one of these sources unfindable.
        const std::string d = Folder(root, old);
        steps.push_back({JoinPath(d, old + ".ktfo"), JoinPath(d, newName + ".ktfo"), true});
        for (int n = 1; n <= sources; ++n) {
            const std::string bg = JoinPath(d, old + std::to_string(n) + ".ktbg");
            // Done while the steps are still being gathered; setting only the archive attribute
            // takes read-only away.
            if (Exists(bg))
                SetFileAttributesA(NativePath(bg).c_str(), FILE_ATTRIBUTE_ARCHIVE);
            steps.push_back({bg, JoinPath(d, newName + std::to_string(n) + ".ktbg"), true});
        }
        // The last flag only selects the message shown on failure; a missing .ktxf or .ktif still
        // fails the rename, while the .ktst may be absent.
        steps.push_back({JoinPath(d, old + ".ktxf"), JoinPath(d, newName + ".ktxf"), false, true});
        steps.push_back({JoinPath(d, old + ".ktif"), JoinPath(d, newName + ".ktif"), false, true});
        steps.push_back({JoinPath(d, old + ".ktst"), JoinPath(d, newName + ".ktst"), true, true});
        steps.push_back({Folder(root, old), Folder(root, newName), false, true});
    }
    return RunRenameSteps(steps, message);
}

// Empties the folder but leaves the folder itself, which the caller removes. It goes on after a
// failure to delete as much as it can, and reports the first failure only.
bool DeleteFolderTree(const std::string& folder, std::string* error)
{
    const fs::path top = NativePath(folder);
    std::error_code ec;
    bool ok = true;
    auto fail = [&](const fs::path& p, const std::error_code& why) {
        if (ok)
            SetError(error, p.string() + " cannot be deleted: " + why.message());
        ok = false;
    };
    // The names are collected before anything is deleted, because removing entries during a
    // directory walk leaves open what the walk still returns.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) {
        fail(top, ec);
        return false;
    }
    for (const fs::path& p : entries) {
        std::error_code st;
        const fs::file_status s = fs::symlink_status(p, st);
        if (st) {
            fail(p, st);
            continue;
        }
        std::error_code rm;
        if (fs::is_symlink(s)) {
            fs::remove(p, rm);  // the link goes; what it points to stays
        } else if (fs::is_directory(s)) {
            std::string inner;
            // The inner call fills its own text, so an error noted earlier at this level is not
            // replaced. A folder that could not be emptied is not removed either.
            if (!DeleteFolderTree(p.string(), &inner)) {
                if (ok)
                    SetError(error, inner);
                ok = false;
                continue;
            }
            fs::remove(p, rm);
        } else {
            SetFileAttributesA(p.string().c_str(), FILE_ATTRIBUTE_ARCHIVE);  // clears read-only
            fs::remove(p, rm);
        }
        if (rm)
            fail(p, rm);
    }
    return ok;
}

bool DeleteExperimentFolder(const std::string& root, const std::string& name, std::string* error)
{
    // An empty name would address the recording root itself, and the code below would empty it.
    if (!ExperimentNameProblem(name).empty() || name == "." || name == "..") {
        SetError(error, "\"" + name + "\" does not name an experiment folder");
        return false;
    }
    const fs::path folder = NativePath(Folder(root, name));
    const fs::path plain = folder.parent_path();  // without the trailing separator
    std::error_code ec;
    // Asked without the trailing separator, because with one the system follows a link to its
    // target and the link would look like a real folder.
    const fs::file_status s = fs::symlink_status(plain, ec);
    if (fs::is_symlink(s)) {
        // Only the link is removed; the folder it leads to keeps its contents.
        fs::remove(plain, ec);
    } else if (fs::is_directory(s)) {
        if (!DeleteFolderTree(folder.string(), error))
            return false;
        fs::remove(plain, ec);
    } else if (!fs::exists(s)) {
        // A folder that is already gone counts as deleted.
        return true;
    }
    if (ec) {
        SetError(error, plain.string() + " cannot be deleted: " + ec.message());
        return false;
    }
    return true;
}

// ---- one-field edits ----------------------------------------------------------------------------------------

std::int64_t DescriptorRecordOffset(const QVX_Experiment& e, int i)
{
    // Gives the byte position of descriptor i in the .ktxf file, or -1 for an index outside the
    // list, which the callers turn into an error.
    if (i < 0 || i >= static_cast<int>(e.m_descriptors.size()))
        return -1;
    if (e.IsVersionAtLeast_4_1()) {
        // From 4.1 on the descriptors lie one after another from byte 36. With an int and a string
        // ahead, the third starts at 36 + 48 + 74 = 158.
        std::int64_t p = 36;
        for (int k = 0; k < i; ++k)
            p += static_cast<std::int64_t>(RecordBytes(e.m_descriptors[static_cast<std::size_t>(k)]->GetType()));
        return p;
    }
    // Older files start at byte 30 and mix comments with descriptors in the order of
    // m_recordKinds. Comments add to the offset but not to the count: for int, comment, string,
    // descriptor 1 is the string at 30 + 48 + 244 = 322.
    std::int64_t p = 30;
    int plain = 0;
    for (int kind : e.m_recordKinds) {
        if (kind != QVX_BasicDescr::kComment && plain++ == i)
            return p;
        p += static_cast<std::int64_t>(RecordBytes(kind));
    }
    return -1;
}

std::int64_t CommentRecordOffset(const QVX_Experiment& e)
{
    if (e.m_comments.empty())
        return -1;
    if (e.IsVersionAtLeast_4_1()) {
        // The first comment follows the last descriptor: with a single int descriptor it starts at
        // 36 + 48 = 84.
        std::int64_t p = 36;
        for (const auto& d : e.m_descriptors)
            p += static_cast<std::int64_t>(RecordBytes(d->GetType()));
        return p;
    }
    std::int64_t p = 30;
    // In older files the first comment can stand anywhere among the records, so the walk stops at
    // the first one of that kind.
    for (int kind : e.m_recordKinds) {
        if (kind == QVX_BasicDescr::kComment)
            return p;
        p += static_cast<std::int64_t>(RecordBytes(kind));
    }
    return -1;
}

// Writes the name that the experiment in memory already holds, so the caller changes the
// descriptor first. Its kind must still be the one in the file, or PatchRecord refuses.
bool WriteDescriptorName(const std::string& root, const QVX_Experiment& e, int i, std::string* error)
{
    const std::int64_t at = DescriptorRecordOffset(e, i);
    if (at < 0) {
        SetError(error, "the experiment has no descriptor " + std::to_string(i));
        return false;
    }
    const QVX_BasicDescr& d = *e.m_descriptors[static_cast<std::size_t>(i)];
    std::vector<std::uint8_t> field;
    PutText(field, d.GetName(), kNameBytes);
    return PatchRecord(root, e, at, d.GetType(), 0, field, error);
}

bool WriteDescriptorValue(const std::string& root, const QVX_Experiment& e, int i, std::string* error)
{
    const std::int64_t at = DescriptorRecordOffset(e, i);
    if (at < 0) {
        SetError(error, "the experiment has no descriptor " + std::to_string(i));
        return false;
    }
    const QVX_BasicDescr& d = *e.m_descriptors[static_cast<std::size_t>(i)];
    std::vector<std::uint8_t> field;
    switch (d.GetType()) {
    case QVX_BasicDescr::kInt: PutU32(field, static_cast<std::uint32_t>(d.GetIntValue())); break;
    case QVX_BasicDescr::kFloat: {
        // The float's bits are stored unchanged, lowest byte first: 1.0 is 0x3F800000 and becomes
        // 00 00 80 3F. Converting the number instead would store the integer 1.
        const float f = d.GetFloat();
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutU32(field, bits);
        break;
    }
    default: PutText(field, d.GetText(), ValueWidth(d.GetType())); break;
    }
    return PatchRecord(root, e, at, d.GetType(), kNameBytes + kKindBytes, field, error);
}

bool WriteExperimentComment(const std::string& root, const QVX_Experiment& e, std::string* error)
{
    const std::int64_t at = CommentRecordOffset(e);
    if (at < 0) {
        SetError(error, "the experiment has no comment record");
        return false;
    }
    std::vector<std::uint8_t> field;
    // Only the first comment is written, cut at 200 bytes.
    PutText(field, e.m_comments.front()->GetText(), ValueWidth(QVX_BasicDescr::kComment));
    return PatchRecord(root, e, at, QVX_BasicDescr::kComment, kNameBytes + kKindBytes, field, error);
}

// ---- experiments renamed outside the program -----------------------------------------------------------------

std::vector<RenamedExperimentFolder> FindRenamedExperiments(const std::string& root)
{
    // Stays empty when the root cannot be opened; an error during the walk ends it with what was
    // found so far.
    std::vector<RenamedExperimentFolder> found;
    std::error_code ec;
    for (fs::directory_iterator it(NativePath(root), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code st;
        // The link's own status is used, so a folder that is only linked into the root is not
        // reported.
        if (!fs::is_directory(it->symlink_status(st)))
            continue;
        const std::string folder = it->path().filename().string();
        // A .ktxf with the folder's own name means nothing needs repair, even if others lie beside
        // it.
        if (fs::exists(it->path() / (folder + ".ktxf")))
            continue;
        std::error_code inner;
        for (fs::directory_iterator f(it->path(), inner), fend; !inner && f != fend; f.increment(inner))
            if (f->path().extension() == ".ktxf" && fs::is_regular_file(f->symlink_status(st))) {
                // One entry per folder: the first other .ktxf that the directory walk returns
                // gives the stored name.
                found.push_back({folder, f->path().stem().string()});
                break;
            }
    }
    // A directory walk has no fixed order; sorting gives the same list each time.
    std::sort(found.begin(), found.end(),
              [](const RenamedExperimentFolder& a, const RenamedExperimentFolder& b) { return a.folderName < b.folderName; });
    return found;
}

bool RepairRenamedExperiment(const std::string& root, const RenamedExperimentFolder& f, int choice, int sources,
                             std::string* message)
{
    // Choice 2 leaves folder and files as they are, 1 gives the folder the stored name, and any
    // other value gives the files the folder's name.
    if (choice == 2)
        return true;
    // Both names were found on disk and become parts of paths below, so both have to pass the
    // rules for new names.
    if (!ExperimentNameProblem(f.folderName).empty() || !ExperimentNameProblem(f.storedName).empty()) {
        SetError(message, kMsgCannotRename);
        return false;
    }
    // For folder B holding A.ktxf this renames B to A; it fails when a folder A exists already.
    if (choice == 1)
        return RunRenameSteps({{Folder(root, f.folderName), Folder(root, f.storedName)}}, message);
    // The files take the folder's name: read what the experiment holds (its version and
    // overlays), give the folder the stored name for a moment and rename it all to the folder's.
    QVX_ExperimentList probe;
    const std::string d = Folder(root, f.folderName);
    const std::string base = JoinPath(d, f.storedName);
    std::string error;
    // Read before anything is moved, into a list of its own, so an unreadable experiment leaves
    // the disk unchanged.
    if (!ReadExperiment(probe, d, f.storedName, base + ".ktxf", base + ".ktif", base + ".ktov", 3, &error)) {
        SetError(message, error);
        return false;
    }
    // RenameExperimentFiles expects folder and files to share the old name. Folder B with A.ktxf
    // therefore becomes A first, and then everything is renamed from A to B.
    if (!RunRenameSteps({{Folder(root, f.folderName), Folder(root, f.storedName)}}, message))
        return false;
    if (!RenameExperimentFiles(root, *probe.GetExperiment(0), f.folderName, sources, message)) {
        std::string ignored;
        // The failed rename has taken its own steps back, so the folder has the stored name again
        // and this returns it to the name it was found with. The separate text keeps the first
        // error in message.
        RunRenameSteps({{Folder(root, f.storedName), Folder(root, f.folderName)}}, &ignored);
        return false;
    }
    return true;
}
