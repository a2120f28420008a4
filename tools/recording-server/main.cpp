// recording-server: see simulator.h and --help.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/recording-server/simulator.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    if (const char* env = std::getenv("NORV_RECORDING_SERVER_OPTIONS")) {
        std::istringstream in(env);
        for (std::string w; in >> w;)
            args.push_back(w);
    }
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            std::fputs(recsim::Usage(), stdout);
            return 0;
        }
        args.push_back(argv[i]);
    }
    recsim::Options options;
    std::string why;
    if (!recsim::ParseOptions(args, options, why)) {
        std::fprintf(stderr, "recording-server: %s\n%s", why.c_str(), recsim::Usage());
        return 64;
    }
    recsim::Simulator simulator(std::move(options));
    return simulator.Run();
}
