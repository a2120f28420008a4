// The record that carries one message to a published window over its local socket, and the
// answer that comes back. Little-endian, field by field. Version 1:
//
//   request (48-byte header, then cbData bytes)      answer (24 bytes)
//   0  u32 magic 0x5752564E ("NVRW")                  0  u32 magic
//   4  u16 version (1)                                4  u16 version
//   6  u16 kind: 1 send, 2 post                       6  u16 kind: 3 answer
//   8  u32 record length = 48 + cbData                8  u32 error: 0, or the Windows error
//   12 u32 message                                           code of the failure
//   16 u64 wParam                                     12 u32 reserved, 0
//   24 i64 lParam                                     16 i64 the handler's answer (LRESULT);
//   32 u64 dwData (WM_COPYDATA's data kind)                  1 for a queued post
//   40 u32 cbData (0 unless WM_COPYDATA)
//   44 u32 reserved, 0
//   48 cbData bytes
//
// A reader refuses a record of another version naming both numbers, and a record whose length
// fields disagree with each other or exceed kMaxCopyDataBytes; it never guesses.
// Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win::wire {

inline constexpr std::uint32_t kMagic = 0x5752564Eu;
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::uint16_t kKindSend = 1;
inline constexpr std::uint16_t kKindPost = 2;
inline constexpr std::uint16_t kKindAnswer = 3;
inline constexpr std::size_t kRequestHeaderSize = 48;
inline constexpr std::size_t kAnswerSize = 24;
// Largest WM_COPYDATA payload that crosses a socket.
inline constexpr std::uint32_t kMaxCopyDataBytes = 1u << 20;

struct Request {
    std::uint16_t version = kVersion;
    std::uint16_t kind = kKindSend;
    std::uint32_t recordLength = 0; // filled by EncodeRequest
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint64_t dwData = 0;
    std::uint32_t cbData = 0;       // filled by EncodeRequest from data.size()
    std::vector<std::uint8_t> data;
};

struct Answer {
    std::uint16_t version = kVersion;
    std::uint32_t error = 0;
    std::int64_t result = 0;
};

std::vector<std::uint8_t> EncodeRequest(const Request& r);
// Reads the first kRequestHeaderSize bytes (the caller has at least that many) into `r`
// without its data; false with the reason in `why` when the header is refused.
bool DecodeRequestHeader(const std::uint8_t* bytes, Request& r, std::string& why);

std::vector<std::uint8_t> EncodeAnswer(const Answer& a);
bool DecodeAnswer(const std::uint8_t* bytes, std::size_t size, Answer& a, std::string& why);

} // namespace win::wire
