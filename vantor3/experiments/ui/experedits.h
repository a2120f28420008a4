// What the experiment browser does to an experiment's files, without any window: the checks of
// a new or edited experiment name, the texts of the browser's cells, the files a new experiment
// is made of, renaming an experiment's folder and files, deleting an experiment's folder, and the
// one-field edits of the experiment file (descriptor names and values, the experiment comment).
//
// Paths: root is the experiments root the list was loaded from (with or without a final
// separator); experiment N lives in root/N/ (FolderPath, vantor3/core/paths.h). Every file is
// written through "name.tmp" and a rename (WriteFileReplacing), so a crash midway leaves the old
// file readable.
//
// Pure functions on the caller's thread; they touch only the files and objects passed in.
#pragma once

#include "vantor3/model/experiment.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ---- names ---------------------------------------------------------------------------------------

// The characters an experiment name cannot hold: the name editors drop them as they are typed,
// and a name pasted or stored with one of them is refused before it becomes a folder.
inline constexpr char kExperimentNameRefused[] = "~#%&*{}/:<>?\\|\"";
// The message for a name that cannot name an experiment folder, empty when it can: blank, ending
// with a dot (so never "." or "..") or a blank, holding one of kExperimentNameRefused (among them
// the path separators and the ":" of a drive) or a control code, or a reserved device name
// (CON, NUL, COM1, "lpt1.txt" and the like). Such names are refused, never changed.
std::string ExperimentNameProblem(const std::string& name);
// The name with its leading and trailing blanks removed.
std::string TrimBlanks(const std::string& text);
// The checks of a new experiment's name in the order the new-experiment dialog makes them;
// `name` gets the trimmed name. False with the message to show.
bool CheckNewExperimentName(const std::string& root, const QVX_ExperimentList& list, std::string& name,
                            std::string* message);

// ---- cell texts ----------------------------------------------------------------------------------

// The program that created an experiment, from its four version bytes (255 for a missing part):
// "2.1.0.6", "1.0.x.x", "1.1.x.x", "1.3.2.7", "1.0.x.4"; empty for a first byte of 0.
std::string ProgramVersionText(const std::array<std::uint8_t, 4>& v);
// "%02d.%02d.%04d" of the creation month, day and year.
std::string CreationDateText(const QVX_Experiment& e);
// A descriptor's value as the browser shows it: "%d"; "%.2f" cut to 6 characters; the text.
std::string DescriptorValueText(const QVX_BasicDescr& d);
// "Numeric" for integer and numeric descriptors, "Text" for the others.
std::string DescriptorTypeText(const QVX_BasicDescr& d);

// ---- a new experiment ----------------------------------------------------------------------------

struct NewExperimentRequest {
    std::string name;                 // trimmed and checked
    DescrList descriptors;            // experiment descriptors with their values
    DescrList sessionVars;            // session variables (names and kinds)
    std::string comment;              // experiment comment, at most 200 characters kept
    std::uint8_t photometryKind = 0;  // 1 three-, 2 two-wavelength, else 0
    std::array<std::uint8_t, 4> programVersion{255, 255, 255, 255};
    bool basedOnOverlay = false;
    std::int32_t number = 0;
    // month, day, year, day of the week, hour, minute, second (the file's order)
    std::array<std::uint16_t, 7> created{};
};

// One more than the number of the list's last experiment; 0 for an empty list.
std::int32_t NextExperimentNumber(const QVX_ExperimentList& list);
// The experiment file of version 5.0.0: its descriptors then "Experiment Comment 1"
// with the comment, its session variables then "Session Comment 1", the master overlay.
std::unique_ptr<QVX_Experiment> BuildNewExperiment(const NewExperimentRequest& request);
// Creates root/N/ with "Overlays/0/" and "Results/", and writes N.ktxf, N.ktif (no
// session), N.ktov (the master overlay) and the master overlay's N.ktes (no session). Refuses a
// folder that exists already and a root that is not an existing absolute folder. False with
// *error when a folder or file could not be made.
bool WriteNewExperimentFiles(const std::string& root, const QVX_Experiment& e, std::string* error);

// ---- rename and delete ---------------------------------------------------------------------------

// Renames experiment e's folder and the files named after it to newName, by the layout of its
// version (4.0.0 to 4.1.1: the files inside the old folder, then the folder; 4.1.2: the folder,
// the overlays' .ktst, the background images of overlay 0, .ktfo, .ktxf, .ktif, .ktov; 4.1.3 and
// later: also the overlays' .ktes and .ktap). `sources` is the number of video sources whose
// background images may exist (1 to 8). A step that fails undoes the steps done before it, so
// the experiment keeps its old name whole; *message then holds the text to show. Versions
// without a rename layout (before 4.0, 4.0.x above 4.0.0) change nothing and succeed.
bool RenameExperimentFiles(const std::string& root, const QVX_Experiment& e, const std::string& newName,
                           int sources, std::string* message);

// Deletes everything below `folder`; the folder itself stays. A symbolic link below it is removed
// as a link: nothing it points to is touched. Read-only files are deleted too. False (with the
// first failure in *error) when something could not be deleted.
bool DeleteFolderTree(const std::string& folder, std::string* error = nullptr);
// Deletes experiment `name`'s folder under root with everything in it; a folder that is itself a
// link is only unlinked. Refuses a name that is not a plain folder name.
bool DeleteExperimentFolder(const std::string& root, const std::string& name, std::string* error = nullptr);

// ---- one-field edits of the experiment file --------------------------------------------------------

// Offsets in the experiment file of descriptor i's record and of the comment record (the first
// record of kind 3); -1 when there is no such record. Version 4.1 and later: the descriptors from
// byte 36 in list order, then the comment. Older: the records from byte 30 in the order of the
// record-kind list, descriptor i being the i-th record that is not a comment.
std::int64_t DescriptorRecordOffset(const QVX_Experiment& e, int i);
std::int64_t CommentRecordOffset(const QVX_Experiment& e);

// Write descriptor i's name (40 bytes), its value (4 or 30 bytes) or the first comment's text
// (200 bytes) into root/N/N.ktxf. The file is checked first: it must be long
// enough and hold a record of the expected kind at the offset; otherwise nothing is written.
// The whole file is then rewritten through a temp file and a rename, and left read-only.
bool WriteDescriptorName(const std::string& root, const QVX_Experiment& e, int i, std::string* error = nullptr);
bool WriteDescriptorValue(const std::string& root, const QVX_Experiment& e, int i, std::string* error = nullptr);
bool WriteExperimentComment(const std::string& root, const QVX_Experiment& e, std::string* error = nullptr);

// ---- experiments renamed outside the program ---------------------------------------------------------

// A folder under root that holds no experiment file of its own name but one of another name
// (the folder was renamed by hand).
struct RenamedExperimentFolder {
    std::string folderName;
    std::string storedName;  // the base name of its experiment file
};
std::vector<RenamedExperimentFolder> FindRenamedExperiments(const std::string& root);
// Repairs one: choice 0 renames the files to the folder's name, 1 renames the folder back to the
// stored name (refused when that name is taken), 2 leaves it. False with *message on failure;
// a failed repair leaves the folder as it was.
bool RepairRenamedExperiment(const std::string& root, const RenamedExperimentFolder& f, int choice, int sources,
                             std::string* message);
