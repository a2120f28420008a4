// The corpus replayer: every file named on the command line, and every file below every folder
// named there, is fed once to the target, each in a child process of its own, so that one
// finding (an abort, a crash or a sanitizer's report) does not hide the next. Used where the
// build has no libFuzzer, and by CTest. Exits 1 when any input was a finding, naming each.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunOne(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    inputs.push_back(e.path());
        } else if (std::filesystem::is_regular_file(p, ec)) {
            inputs.push_back(p);
        } else {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    std::vector<std::string> findings;
    for (const auto& p : inputs) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("replay: fork");
            return 2;
        }
        if (child == 0)
            _exit(RunOne(p));
        int status = 0;
        if (waitpid(child, &status, 0) < 0) {
            std::perror("replay: waitpid");
            return 2;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            findings.push_back(p.string());
            std::fprintf(stderr, "replay: FINDING %s (%s %d)\n", p.string().c_str(),
                         WIFSIGNALED(status) ? "signal" : "exit code",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        }
    }
    std::printf("replay: %zu inputs, %zu findings\n", inputs.size(), findings.size());
    return findings.empty() ? 0 : 1;
}
