// Crash reports on fatal signals. After InstallCrashHandlers, a SIGSEGV, SIGBUS, SIGFPE, SIGILL
// or SIGABRT writes a text report "<name>_<YYYYMMDD>_<HHMMSS>.dmp" into the chosen folder (the
// signal, the faulting address, the thread's name and id, a backtrace and the process's memory
// map, so the backtrace can be resolved later) and a one-line notice to standard error; then the
// signal is raised again with its default action, so the process ends as it would have without
// the handler (exit status, core file).
//
// The handler only uses async-signal-safe calls: the folder, the name and the local-time offset
// are prepared at install time, the report is written with write(2). A stack overflow is caught
// too: the handler runs on an alternate signal stack, which InstallCrashHandlers sets up for the
// calling thread; every other thread that should survive an overflow long enough to report it
// calls PrepareThreadForCrashDumps once (the stack is released when the thread ends).
#pragma once

#include <string>

namespace sys {

// Installs the handlers for the whole process (call once, from the main thread, at start-up).
// The folder is created when missing. Returns false when it cannot be created or the name is
// empty or too long; the handlers are then not installed. A second call replaces the folder and
// name.
bool InstallCrashHandlers(const std::string& folder, const std::string& name);

// Restores the signal dispositions that were in place before InstallCrashHandlers.
void UninstallCrashHandlers();

// Gives the calling thread an alternate signal stack (once; later calls do nothing). Returns
// false when no stack could be allocated.
bool PrepareThreadForCrashDumps();

// The folder and name passed to the last successful InstallCrashHandlers (empty before).
std::string CrashDumpFolder();
std::string CrashDumpName();

} // namespace sys
