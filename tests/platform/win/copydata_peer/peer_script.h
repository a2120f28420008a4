// What the copied-data peer sends, shared by the peer and the test that checks what arrived.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/window.h"

namespace norv::test::peer {

struct Record {
    std::uint64_t dwData;
    std::vector<std::uint8_t> bytes;
};

inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 260-byte command record, a 1028-byte one, a 256-byte file name (kind 0x3C) and a 40-bit
// time zero (kind 0x3D), in this order.
inline std::vector<Record> Records()
{
    std::vector<Record> r;
    Record cmd{1, std::vector<std::uint8_t>(260)};
    for (std::size_t i = 0; i < cmd.bytes.size(); ++i)
        cmd.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    put32(cmd.bytes, 0, 64);
    r.push_back(cmd);
    Record longCmd{1, std::vector<std::uint8_t>(1028)};
    for (std::size_t i = 0; i < longCmd.bytes.size(); ++i)
        longCmd.bytes[i] = static_cast<std::uint8_t>(255 - i % 251);
    put32(longCmd.bytes, 0, 53);
    r.push_back(longCmd);
    Record name{0x3C, std::vector<std::uint8_t>(256, 0)};
    const char* text = "D:\\Recordings\\Session 12\\rat07.avi";
    std::memcpy(name.bytes.data(), text, std::strlen(text));
    r.push_back(name);
    Record timeZero{0x3D, std::vector<std::uint8_t>(8, 0)};
    put32(timeZero.bytes, 0, 0x89ABCDEFu);
    put32(timeZero.bytes, 4, 0x12u);
    r.push_back(timeZero);
    return r;
}

// The answer the test's handler gives to a record, so the peer can check it got the answer.
inline LRESULT Answer(std::uint64_t dwData, const std::uint8_t* p, std::size_t n)
{
    std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(dwData);
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return static_cast<LRESULT>(h & 0x7FFFFFFF);
}

// After the records: a sent user message (answer wParam * 1000 + lParam), then two posts.
inline constexpr UINT kUserSend = WM_USER + 20;
inline constexpr WPARAM kUserSendW = 5;
inline constexpr LPARAM kUserSendL = -7;
inline constexpr UINT kFileNamePost = WM_USER + 14;
inline constexpr UINT kTimeZeroPost = WM_USER + 15;

} // namespace norv::test::peer
