// Started by the launcher tests: child <record-file> <exit-code|hang> [arguments...]
// Writes its process id and then every argument after the first two, one per line, to the
// record file (through a temp file and rename, so a reader never sees half of it); then exits
// with the code, or with "hang" waits until it is killed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 99;
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return 98;
    std::fprintf(f, "%d\n", static_cast<int>(getpid()));
    for (int i = 3; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    if (std::rename(tmp.c_str(), argv[1]) != 0)
        return 97;
    if (std::strcmp(argv[2], "hang") == 0)
        for (;;)
            pause();
    return std::atoi(argv[2]);
}
