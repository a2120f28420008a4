// The TDT computer's side of the external data link, for tests: a UDP socket on an ephemeral
// port of 127.0.0.1, read without blocking so that the UI thread keeps pumping, and a decoder of
// its datagrams written from the published layout alone (vantor3/model/FORMATS.md), not from the
// sender's constants.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace norv::test {

class TdtListener {
public:
    TdtListener()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~TdtListener() { close(fd_); }
    TdtListener(const TdtListener&) = delete;
    TdtListener& operator=(const TdtListener&) = delete;
    unsigned short port() const { return port_; }
    // Every datagram waiting now.
    void Drain(std::vector<std::vector<std::uint8_t>>& out)
    {
        for (;;) {
            std::vector<std::uint8_t> buf(70000);
            const ssize_t n = recv(fd_, buf.data(), buf.size(), MSG_DONTWAIT);
            if (n <= 0)
                return;
            buf.resize(static_cast<std::size_t>(n));
            out.push_back(std::move(buf));
        }
    }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

// Little-endian fields of a datagram.
inline std::uint16_t TdtU16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t TdtU32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}
inline float TdtF32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    const std::uint32_t bits = TdtU32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A datagram decoded as the layout document has it: the 16-byte header, then a greeting (int32
// mode) or a frame (number, time, mode, cameras with their points, 3D markers, events). `ok` is
// false for any count that runs past the datagram or bytes left over.
struct TdtPacket {
    bool ok = false;
    int kind = -1;
    std::uint32_t sequence = 0;
    std::uint32_t frameNumber = 0;
    double time = 0;
    std::int32_t mode = -1;
    std::vector<std::vector<std::pair<float, float>>> cameras;
    std::size_t markers = 0;
    std::vector<std::uint8_t> events;
};

inline TdtPacket DecodeTdtPacket(const std::vector<std::uint8_t>& b)
{
    TdtPacket d;
    if (b.size() < 16 || std::memcmp(b.data(), "NVTD", 4) != 0 || TdtU16(b, 4) != 1 || TdtU32(b, 12) != b.size() - 16)
        return d;
    d.kind = TdtU16(b, 6);
    d.sequence = TdtU32(b, 8);
    if (d.kind == 0) {
        d.ok = b.size() == 20;
        if (d.ok)
            d.mode = static_cast<std::int32_t>(TdtU32(b, 16));
        return d;
    }
    if (d.kind != 1 || b.size() < 16 + 18)
        return d;
    d.frameNumber = TdtU32(b, 16);
    const std::uint64_t timeBits = std::uint64_t{TdtU32(b, 20)} | (std::uint64_t{TdtU32(b, 24)} << 32);
    std::memcpy(&d.time, &timeBits, 8);
    d.mode = static_cast<std::int32_t>(TdtU32(b, 28));
    const std::size_t cameras = TdtU16(b, 32);
    std::size_t at = 34;
    for (std::size_t c = 0; c < cameras; ++c) {
        if (at + 2 > b.size())
            return d;
        const std::size_t points = TdtU16(b, at);
        at += 2;
        if (at + 8 * points > b.size())
            return d;
        d.cameras.emplace_back();
        for (std::size_t k = 0; k < points; ++k, at += 8)
            d.cameras.back().emplace_back(TdtF32(b, at), TdtF32(b, at + 4));
    }
    if (at + 2 > b.size())
        return d;
    d.markers = TdtU16(b, at);
    at += 2 + 12 * d.markers;
    if (at + 2 > b.size())
        return d;
    const std::size_t events = TdtU16(b, at);
    at += 2;
    if (at + events != b.size())
        return d;
    d.events.assign(b.begin() + static_cast<std::ptrdiff_t>(at), b.end());
    d.ok = true;
    return d;
}

} // namespace norv::test
