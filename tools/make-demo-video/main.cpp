// make-demo-video FOLDER [--frames N] [--seed S] [--fps F]
// Writes DemoBehaviour.AVI and DemoFiber.AVI into FOLDER (made when missing).
#include "tools/make-demo-video/demovideo.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

template <class T> bool Number(const char* text, T& out)
{
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end;
}

int Usage()
{
    std::fprintf(stderr, "usage: make-demo-video FOLDER [--frames N] [--seed S] [--fps F]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    demovideo::Options o;
    if (argc < 2)
        return Usage();
    o.folder = argv[1];
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        bool ok = false;
        if (std::strcmp(argv[i], "--frames") == 0)
            ok = Number(argv[i + 1], o.frames);
        else if (std::strcmp(argv[i], "--seed") == 0)
            ok = Number(argv[i + 1], o.seed);
        else if (std::strcmp(argv[i], "--fps") == 0)
            ok = Number(argv[i + 1], o.framesPerSecond);
        if (!ok)
            return Usage();
    }
    std::error_code ec;
    std::filesystem::create_directories(o.folder, ec);
    const demovideo::Result r = demovideo::Write(o);
    if (!r.ok) {
        std::fprintf(stderr, "make-demo-video: %s\n", r.problem.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", r.behaviourFile.string().c_str(), r.fiberFile.string().c_str());
    return 0;
}
