// make-prompt-sounds FOLDER: writes the calibration prompts' sounds into FOLDER.
#include "tools/make-prompt-sounds/promptsounds.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-prompt-sounds FOLDER\n");
        return 2;
    }
    std::string error;
    if (!promptsounds::WriteAll(argv[1], &error)) {
        std::fprintf(stderr, "make-prompt-sounds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
