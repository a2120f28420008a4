// The launcher: starts the program named by its one argument and waits until it has ended.
#pragma once

// argv[1] is the whole command line of the program to start (program first, then its own
// arguments, split by the Windows rules); further arguments are ignored. The program is started
// directly, never through a shell, with this process's console, environment and folder.
// Returns 0 once the started program has ended, whatever its own exit code. When it cannot be
// started (no argument, not found, not allowed) prints the failure line and returns 1.
int ZembrinMain(int argc, char** argv);
