// Helpers of the recorded-file tests: synthetic frames, an independent BT.601 reference
// conversion, PSNR, a RIFF walker over file bytes, and a capture of the log.
#pragma once

#include "vantor3/core/norvlog.h"
#include "vantor3/recording/aviwriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace avitest {

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}
inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }
inline uint64_t U64(const std::vector<uint8_t>& b, size_t at) { return U32(b, at) | uint64_t(U32(b, at + 4)) << 32; }
inline std::string Code(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
inline void WriteAll(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline uint8_t Clamp8(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

// A smooth moving scene as planar Y, U, V at full resolution (limited range).
struct Yuv444 {
    int w = 0, h = 0;
    std::vector<uint8_t> y, u, v;
};
inline Yuv444 Scene(int w, int h, int n)
{
    Yuv444 s{w, h, std::vector<uint8_t>(size_t(w) * h), std::vector<uint8_t>(size_t(w) * h),
             std::vector<uint8_t>(size_t(w) * h)};
    const double cx = w * (0.3 + 0.4 * (0.5 + 0.5 * std::sin(n * 0.21)));
    const double cy = h * (0.3 + 0.4 * (0.5 + 0.5 * std::cos(n * 0.17)));
    const double r2 = (w * 0.12) * (w * 0.12);
    for (int yy = 0; yy < h; ++yy)
        for (int x = 0; x < w; ++x) {
            const double d2 = (x - cx) * (x - cx) + (yy - cy) * (yy - cy);
            const double blob = std::exp(-d2 / r2);
            const double luma = 110 + 40 * std::sin(x * 0.07 + n * 0.1) * std::cos(yy * 0.05) + 70 * blob;
            const size_t i = size_t(yy) * w + x;
            s.y[i] = Clamp8(luma);
            s.u[i] = Clamp8(128 + 30 * std::sin(x * 0.03 + n * 0.05) - 40 * blob);
            s.v[i] = Clamp8(128 + 30 * std::cos(yy * 0.04 - n * 0.05) + 40 * blob);
        }
    return s;
}

// BT.601 limited range to BGR, computed here independently of the code under test.
inline void YuvToBgr(int y, int u, int v, uint8_t* bgr)
{
    const double c = 1.164 * (y - 16), d = u - 128, e = v - 128;
    bgr[0] = Clamp8(c + 2.017 * d);
    bgr[1] = Clamp8(c - 0.392 * d - 0.813 * e);
    bgr[2] = Clamp8(c + 1.596 * e);
}

// The scene in an input layout of the writer, and the BGR picture that layout stands for.
struct InputFrame {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> bgr;
};
inline InputFrame MakeInput(int format, int w, int h, int n)
{
    const Yuv444 s = Scene(w, h, n);
    InputFrame f;
    f.bgr.resize(size_t(w) * h * 3);
    if (format == 2) {
        f.pixels.resize(size_t(w) * h * 2);
        for (int yy = 0; yy < h; ++yy)
            for (int x = 0; x < w; x += 2) {
                const size_t i = size_t(yy) * w + x;
                const uint8_t u = uint8_t((s.u[i] + s.u[i + 1] + 1) / 2);
                const uint8_t v = uint8_t((s.v[i] + s.v[i + 1] + 1) / 2);
                uint8_t* p = &f.pixels[i * 2];
                p[0] = u, p[1] = s.y[i], p[2] = v, p[3] = s.y[i + 1];
                YuvToBgr(s.y[i], u, v, &f.bgr[i * 3]);
                YuvToBgr(s.y[i + 1], u, v, &f.bgr[(i + 1) * 3]);
            }
    } else if (format == 3) {
        f.pixels.resize(size_t(w) * h * 3 / 2);
        for (int yy = 0; yy < h; ++yy)
            for (int x = 0; x < w; x += 4) {
                const size_t i = size_t(yy) * w + x;
                const uint8_t u = uint8_t((s.u[i] + s.u[i + 1] + s.u[i + 2] + s.u[i + 3] + 2) / 4);
                const uint8_t v = uint8_t((s.v[i] + s.v[i + 1] + s.v[i + 2] + s.v[i + 3] + 2) / 4);
                uint8_t* p = &f.pixels[i * 3 / 2];
                p[0] = u, p[1] = s.y[i], p[2] = s.y[i + 1], p[3] = v, p[4] = s.y[i + 2], p[5] = s.y[i + 3];
                for (int k = 0; k < 4; ++k)
                    YuvToBgr(s.y[i + k], u, v, &f.bgr[(i + k) * 3]);
            }
    } else {
        for (size_t i = 0; i < size_t(w) * h; ++i)
            YuvToBgr(s.y[i], s.u[i], s.v[i], &f.bgr[i * 3]);
        f.pixels = f.bgr;
    }
    return f;
}

inline double Psnr(const uint8_t* a, const uint8_t* b, size_t n)
{
    double se = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    if (se == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

// Per-frame data of frame n: n in the first four bytes, then a pattern.
inline std::vector<uint8_t> FrameData(int n, size_t size)
{
    std::vector<uint8_t> d(size);
    for (size_t i = 0; i < size; ++i)
        d[i] = uint8_t(i < 4 ? (uint32_t(n) >> (8 * i)) : (n * 31 + i * 7));
    return d;
}

inline std::vector<uint8_t> Pattern(size_t size, int seed)
{
    std::vector<uint8_t> d(size);
    for (size_t i = 0; i < size; ++i)
        d[i] = uint8_t(seed + i * 13 + (i >> 3));
    return d;
}

// Writes a recording of frames synthetic frames; returns the writer's Close result.
struct Recording {
    int format = 2;
    int width = 160;
    int height = 120;
    int frames = 30;
    float rate = 30.0f;
    int gop = 12;
    size_t frameDataSize = 40;
    std::vector<uint8_t> settings = Pattern(200, 1);
    std::vector<uint8_t> description = Pattern(24, 2);
    uint64_t partLimit = CAviWriter::kPartSizeLimit;
};
inline int WriteRecording(const std::filesystem::path& path, const Recording& r, CAviWriter* writerOut = nullptr)
{
    CAviWriter local;
    CAviWriter& w = writerOut ? *writerOut : local;
    AviEncoderSettings s;
    s.inputPixelFormat = r.format;
    s.width = r.width;
    s.height = r.height;
    s.frameRate = r.rate;
    s.gopSize = r.gop;
    w.SetPartSizeLimit(r.partLimit);
    if (w.Open(path.string(), s, int64_t(r.settings.size()), r.settings.data(), int64_t(r.description.size()),
               r.description.data(), int32_t(r.frameDataSize)) != 0)
        return 1;
    for (int n = 0; n < r.frames; ++n) {
        const InputFrame f = MakeInput(r.format, r.width, r.height, n);
        const std::vector<uint8_t> d = FrameData(n, r.frameDataSize);
        if (w.WriteFrame(f.pixels.data(), d.data()) != 0)
            return -1;
    }
    return w.Close();
}

// One chunk or list found by the walker.
struct Chunk {
    std::string code;  // "LIST"/"RIFF" for lists
    std::string type;  // list type, empty for chunks
    uint64_t offset = 0;  // of the chunk header
    uint32_t size = 0;
    int depth = 0;
};

// Walks RIFF structure. Chunks are padded to even sizes (in the private list only where a zero
// pad byte is there). Lists are entered; "movi" lists too.
inline void WalkList(const std::vector<uint8_t>& b, uint64_t pos, uint64_t end, int depth, bool unpadded,
                     std::vector<Chunk>& out)
{
    while (pos + 8 <= end) {
        Chunk c;
        c.code = Code(b, pos);
        c.size = U32(b, pos + 4);
        c.offset = pos;
        c.depth = depth;
        if (c.code == "LIST" || c.code == "RIFF") {
            c.type = Code(b, pos + 8);
            out.push_back(c);
            WalkList(b, pos + 12, pos + 8 + c.size, depth + 1, c.type == "NRVN", out);
        } else {
            out.push_back(c);
        }
        pos += 8 + c.size;
        // Older recordings wrote the private list's odd-sized chunks without a pad byte: the
        // next code follows at once. A zero byte there is a pad byte.
        if ((c.size & 1) && c.code != "LIST" && (!unpadded || (pos < end && b.at(pos) == 0)))
            ++pos;
    }
}
inline std::vector<Chunk> Walk(const std::vector<uint8_t>& b)
{
    std::vector<Chunk> out;
    WalkList(b, 0, b.size(), 0, false, out);
    return out;
}

// Turns the private list header of a recording into bytes that are no chunk of ours: the file is
// then read as a foreign one, through the decoder alone.
inline void SpoilPrivateListHeader(std::vector<uint8_t>& b)
{
    for (const Chunk& c : Walk(b))
        if (c.type == "NRVN") {
            std::memcpy(&b[c.offset], "\0\xff\xff\0\xff\0\xff\xff", 8);
            return;
        }
}

// Collects the messages logged while it exists.
class LogCapture : public NorvLogSubscriber {
public:
    LogCapture() { TheNorvLog().AddSubscriber(this); }
    ~LogCapture() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        std::scoped_lock lock(mutex_);
        lines_.emplace_back(message);
    }
    bool Contains(const std::string& part) const
    {
        std::scoped_lock lock(mutex_);
        for (const std::string& l : lines_)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string All() const
    {
        std::scoped_lock lock(mutex_);
        std::string s;
        for (const std::string& l : lines_)
            s += l + "\n";
        return s;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace avitest
