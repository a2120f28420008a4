// Deleting a recorded session of the current experiment with its files: the session's videos,
// track, photometry data, input-event file and, in every overlay folder, its scene and
// calibration files are removed; the session leaves the experiment and the experiment file and
// session index are written again without it (through temp files).
//
// Only names that stay inside their folder are deleted: a stored name that is absolute or climbs
// out with ".." is left alone.
//
// UI thread.
#pragma once

#include <string>
#include <vector>

class QVX_ExperimentList;
class QVX_Trial;

// The files of a session as paths below the experiment folder `folder` (overlay files under each
// overlay's folder), only the names that stay inside it.
std::vector<std::string> SessionFilePaths(const std::string& folder, const std::vector<int>& overlayIds,
                                          const QVX_Trial& session);
// Session n of the current experiment deleted with its files. The current session index becomes
// the first session with recorded files (-1 none). False with *error when the experiment files
// could not be written (the session is then kept).
bool DeleteSessionWithFiles(QVX_ExperimentList& list, int n, std::string* error = nullptr);
