// Helpers shared by the fuzz targets: the fault check that stops a run, the split of one input
// into the several files some readers take, and a scratch folder for readers that open paths.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// A reader accepted something it must refuse, or left a value it must not: the input is a
// finding. abort() so that the replayer and the fuzzer both report the input.
#define FUZZ_CHECK(cond)                                                                          \
    do {                                                                                          \
        if (!(cond)) {                                                                            \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

namespace norv::fuzz {

inline bool Finite(double v) { return std::isfinite(v); }

// The parts of an input made of several files: they are separated by this line.
inline constexpr std::string_view kPartMark = "\n#--part--#\n";

inline std::vector<std::vector<uint8_t>> SplitParts(const uint8_t* data, size_t size, size_t parts)
{
    std::vector<std::vector<uint8_t>> out(parts);
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    for (size_t i = 0; i < parts; ++i) {
        const size_t at = i + 1 < parts ? all.find(kPartMark, from) : std::string_view::npos;
        const size_t end = at == std::string_view::npos ? all.size() : at;
        out[i].assign(data + from, data + end);
        if (at == std::string_view::npos)
            break;
        from = at + kPartMark.size();
    }
    return out;
}

inline std::vector<uint8_t> JoinParts(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out.insert(out.end(), kPartMark.begin(), kPartMark.end());
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return out;
}

// One scratch folder for the whole process, below the system's temp folder, removed at exit.
class Scratch {
public:
    static Scratch& Get()
    {
        static Scratch s;
        return s;
    }
    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to name inside the folder (replacing a read-only file) and returns its path.
    std::string Write(const std::string& name, const uint8_t* data, size_t size) const
    {
        const std::filesystem::path p = path_ / name;
        std::error_code ec;
        if (std::filesystem::exists(p, ec))
            std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return p.string();
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        return Write(name, bytes.data(), bytes.size());
    }

private:
    Scratch()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "norv-fuzz-XXXXXX").string();
        if (!mkdtemp(templ.data()))
            std::abort();
        path_ = templ;
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path path_;
};

}  // namespace norv::fuzz
