// Helpers shared by the fuzz targets: the fault check that stops a run, the split of one input
// into the several files some readers take, and a scratch folder for readers that open paths.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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

// libFuzzer's own mutation, when libFuzzer drives the target (the replayer has none).
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));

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

// The file at path holds exactly these bytes.
inline bool SameBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

// Mutations of damaged files beside libFuzzer's own byte mutations (half of the time each):
// for the text readers one line deleted or doubled (every later value of its block shifts),
// for the video reader a cut at any byte (a closed recording copied in part).
inline size_t MutateLines(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::minstd_rand random(seed);
    if (size > 0 && (random() % 2 == 0 || !LLVMFuzzerMutate)) {
        std::vector<size_t> starts{0};
        for (size_t i = 0; i + 1 < size; ++i)
            if (data[i] == '\n')
                starts.push_back(i + 1);
        const size_t k = random() % starts.size();
        const size_t begin = starts[k], end = k + 1 < starts.size() ? starts[k + 1] : size;
        const size_t length = end - begin;
        if (random() % 2 == 0 || size + length > maxSize) {
            std::memmove(data + begin, data + end, size - end);
            return size - length;
        }
        std::memmove(data + end, data + begin, size - begin);
        return size + length;
    }
    return LLVMFuzzerMutate ? LLVMFuzzerMutate(data, size, maxSize) : size;
}

inline size_t MutateCut(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::minstd_rand random(seed);
    if (size > 1 && (random() % 2 == 0 || !LLVMFuzzerMutate))
        return 1 + random() % (size - 1);
    return LLVMFuzzerMutate ? LLVMFuzzerMutate(data, size, maxSize) : size;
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

// The text targets' and the video target's mutators (see MutateLines and MutateCut).
#define NORV_FUZZ_LINE_MUTATIONS                                                                   \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) \
    {                                                                                              \
        return norv::fuzz::MutateLines(data, size, maxSize, seed);                                 \
    }
#define NORV_FUZZ_CUT_MUTATIONS                                                                    \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) \
    {                                                                                              \
        return norv::fuzz::MutateCut(data, size, maxSize, seed);                                   \
    }
