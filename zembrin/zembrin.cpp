#include "zembrin/zembrin.h"

#include "platform/win/kernel.h"

#include <cstdio>
#include <string>

int ZembrinMain(int argc, char** argv)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = argc > 1 && argv[1] ? argv[1] : "";
    if (!CreateProcessA(nullptr, argc > 1 ? commandLine.data() : nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::fputs("\nCreateProcess failed. \n", stdout);
        std::fflush(stdout);
        // A launcher that could not launch says so in its exit code too, so scripts can tell.
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return 0;
}
