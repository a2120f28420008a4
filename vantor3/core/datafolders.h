// The folders the experiments and recordings live in by default, and the test a folder has to
// pass before anything is made in it.
//
// The default data folder stands where a data drive's root would be on a lab machine: the user's
// home folder ("<home>/NorvekData/", the home from $HOME or the password database). It is made
// (one level) when missing.
//
// Threads: any thread; nothing is kept between calls.
#pragma once

#include <string>

// The name of the default data folder inside the user's home folder.
inline constexpr const char* kDefaultDataFolderName = "NorvekData";

// "<home>/NorvekData/" with a final '/', made when missing; empty when it neither exists nor
// can be made (no home folder, no write permission, a file of that name).
std::string DefaultDataFolder();

// True for an absolute path of an existing folder ('\' read as '/'). An empty or relative text
// is refused: it would put experiments and recordings into whatever folder the program was
// started from.
bool IsUsableDataFolder(const std::string& folder);
