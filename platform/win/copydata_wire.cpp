#include "platform/win/copydata_wire.h"

#include <cstdio>

namespace win::wire {
namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t get32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
std::uint64_t get64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::string format(const char* fmt, unsigned long long a, unsigned long long b = 0,
                   unsigned long long c = 0)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// Magic and version come first in every version, so they are checked before anything else.
bool checkMagicAndVersion(const std::uint8_t* p, std::string& why)
{
    const std::uint32_t magic = get32(p);
    if (magic != kMagic) {
        why = format("not a message record (magic 0x%08llX)", magic);
        return false;
    }
    const std::uint16_t version = get16(p + 4);
    if (version != kVersion) {
        why = format("message record of version %llu refused; this side speaks version %llu",
                     version, kVersion);
        return false;
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodeRequest(const Request& r)
{
    std::vector<std::uint8_t> b(kRequestHeaderSize + r.data.size());
    put32(b, 0, kMagic);
    put16(b, 4, r.version);
    put16(b, 6, r.kind);
    put32(b, 8, static_cast<std::uint32_t>(b.size()));
    put32(b, 12, r.message);
    put64(b, 16, r.wParam);
    put64(b, 24, static_cast<std::uint64_t>(r.lParam));
    put64(b, 32, r.dwData);
    put32(b, 40, static_cast<std::uint32_t>(r.data.size()));
    put32(b, 44, 0);
    for (std::size_t i = 0; i < r.data.size(); ++i)
        b[kRequestHeaderSize + i] = r.data[i];
    return b;
}

bool DecodeRequestHeader(const std::uint8_t* p, Request& r, std::string& why)
{
    if (!checkMagicAndVersion(p, why))
        return false;
    r.version = get16(p + 4);
    r.kind = get16(p + 6);
    r.recordLength = get32(p + 8);
    r.message = get32(p + 12);
    r.wParam = get64(p + 16);
    r.lParam = static_cast<std::int64_t>(get64(p + 24));
    r.dwData = get64(p + 32);
    r.cbData = get32(p + 40);
    r.data.clear();
    if (r.kind != kKindSend && r.kind != kKindPost) {
        why = format("message record of unknown kind %llu refused", r.kind);
        return false;
    }
    if (r.cbData > kMaxCopyDataBytes) {
        why = format("message record refused: %llu data bytes exceed the limit of %llu",
                     r.cbData, kMaxCopyDataBytes);
        return false;
    }
    if (r.recordLength != kRequestHeaderSize + r.cbData) {
        why = format("message record refused: record length %llu disagrees with %llu header "
                     "bytes and %llu data bytes",
                     r.recordLength, kRequestHeaderSize, r.cbData);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> EncodeAnswer(const Answer& a)
{
    std::vector<std::uint8_t> b(kAnswerSize);
    put32(b, 0, kMagic);
    put16(b, 4, a.version);
    put16(b, 6, kKindAnswer);
    put32(b, 8, a.error);
    put32(b, 12, 0);
    put64(b, 16, static_cast<std::uint64_t>(a.result));
    return b;
}

bool DecodeAnswer(const std::uint8_t* p, std::size_t size, Answer& a, std::string& why)
{
    if (size < 8) {
        why = format("answer truncated: %llu of %llu bytes arrived", size, kAnswerSize);
        return false;
    }
    if (!checkMagicAndVersion(p, why))
        return false;
    if (size != kAnswerSize) {
        why = format("answer refused: %llu bytes where %llu belong", size, kAnswerSize);
        return false;
    }
    if (get16(p + 6) != kKindAnswer) {
        why = format("answer refused: kind %llu", get16(p + 6));
        return false;
    }
    a.version = get16(p + 4);
    a.error = get32(p + 8);
    a.result = static_cast<std::int64_t>(get64(p + 16));
    return true;
}

} // namespace win::wire
