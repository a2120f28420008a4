// tdt-listen [port]: binds a UDP port of 127.0.0.1 (22022 unless given) and prints every packet
// of the external data sender: its header and decoded fields, or a hex dump when it does not
// decode. Ends on Ctrl+C.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Little-endian cursor over a buffer it does not own, which must outlive it. Failure is sticky: a
// read that would pass the end clears ok_, and from then on each read yields zero without moving.
// Callers can therefore read several fields in a row and test ok() once afterwards.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    std::size_t left() const { return n_ - at_; }
    std::uint64_t Bytes(int count)
    {
        // at_ never exceeds n_, so left() cannot wrap below zero. A short read consumes nothing.
        if (!ok_ || left() < static_cast<std::size_t>(count)) {
            ok_ = false;
            return 0;
        }
        // The first byte is the lowest: 34 12 gives 0x34 | 0x12 << 8 = 0x1234. The result holds at
        // most eight bytes, so count must not exceed 8.
        std::uint64_t v = 0;
        for (int i = 0; i < count; ++i)
            v |= static_cast<std::uint64_t>(p_[at_ + i]) << (8 * i);
        at_ += count;
        return v;
    }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Bytes(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Bytes(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32()
    {
        const std::uint32_t b = U32();
        float f;
        // Copies the bit pattern; a cast would convert the integer's numeric value instead.
        std::memcpy(&f, &b, 4);
        return f;
    }
    double F64()
    {
        const std::uint64_t b = Bytes(8);
        double d;
        std::memcpy(&d, &b, 8);
        return d;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

void PrintHex(const std::uint8_t* p, std::size_t n)
{
    // Breaks the line after 16 bytes and after the last byte, so the output ends in one newline;
    // nothing is printed for n = 0.
    for (std::size_t i = 0; i < n; ++i)
        std::printf("%02x%s", p[i], (i % 16 == 15 || i + 1 == n) ? "\n" : " ");
}

// Prints the packet's fields; false when it does not follow the layout.
bool PrintPacket(const std::uint8_t* p, std::size_t n)
{
    // The size test must come first: it keeps memcmp inside the data and n - 4 and n - 16 from
    // wrapping. The header's 16 bytes are the tag (4), version (2), kind (2), sequence (4) and
    // payload size (4).
    if (n < 16 || std::memcmp(p, "NVTD", 4) != 0)
        return false;
    Reader r(p + 4, n - 4);
    const unsigned version = r.U16();
    const unsigned kind = r.U16();
    const unsigned sequence = r.U32();
    const unsigned payload = r.U32();
    // The stated size has to match exactly: a greeting of 20 bytes must say 4.
    if (payload != n - 16)
        return false;
    std::printf("packet %u version %u kind %u payload %u bytes\n", sequence, version, kind, payload);
    // Tested after the header line is printed, so a packet of another version still shows its
    // header above the hex dump.
    if (version != 1)
        return false;
    if (kind == 0) {
        const int mode = r.I32();
        if (!r.ok() || r.left() != 0)
            return false;
        std::printf("  greeting, tracking mode %d\n", mode);
        return true;
    }
    if (kind != 1)
        return false;
    const unsigned frame = r.U32();
    const double t = r.F64();
    const int mode = r.I32();
    std::printf("  frame %u time %.6f s tracking mode %d\n", frame, t, mode);
    const unsigned cameras = r.U16();
    // The counts come from the packet, so r.ok() stops the loops once the data runs out instead of
    // printing up to 65535 zero entries.
    for (unsigned c = 0; c < cameras && r.ok(); ++c) {
        const unsigned points = r.U16();
        std::printf("  camera %u:", c);
        for (unsigned i = 0; i < points && r.ok(); ++i) {
            const float x = r.F32();
            const float y = r.F32();
            std::printf(" (%.2f, %.2f)", x, y);
        }
        std::printf("\n");
    }
    // After an earlier failed read this yields 0, as does the event count, so the remaining loops
    // are skipped.
    const unsigned markers = r.U16();
    for (unsigned i = 0; i < markers && r.ok(); ++i) {
        const float x = r.F32();
        const float y = r.F32();
        const float z = r.F32();
        std::printf("  marker %u: (%.3f, %.3f, %.3f)\n", i, x, y, z);
    }
    const unsigned events = r.U16();
    std::printf("  events:");
    for (unsigned i = 0; i < events && r.ok(); ++i)
        std::printf(" %u", static_cast<unsigned>(r.Bytes(1)));
    std::printf("\n");
    // Bytes left over also count as a failure. The fields are already printed by then, so main
    // adds the hex dump below them.
    return r.ok() && r.left() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned port = 22022;
    if (argc > 1) {
        const char* s = argv[1];
        const auto [end, ec] = std::from_chars(s, s + std::strlen(s), port);
        // from_chars stops at the first non-digit, so the check on *end refuses "80x"; an empty
        // text, a minus sign or an overflow sets ec.
        if (ec != std::errc() || *end != '\0' || port == 0 || port > 65535) {
            std::fprintf(stderr, "usage: tdt-listen [port]  (port 1 to 65535, default 22022)\n");
            return 2;
        }
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // When socket fails, bind is skipped, and errno still holds the reason for the message.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "tdt-listen: cannot bind 127.0.0.1:%u: %s\n", port, std::strerror(errno));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", port);
    std::fflush(stdout);
    // Larger than any UDP payload over IPv4 (65507 bytes), so recv never cuts a packet short.
    std::vector<std::uint8_t> buf(65536);
    for (;;) {
        const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "tdt-listen: receive failed: %s\n", std::strerror(errno));
            return 1;
        }
        // An empty datagram gives n = 0, which is reported as undecoded and does not end the loop.
        if (!PrintPacket(buf.data(), static_cast<std::size_t>(n))) {
            std::printf("undecoded packet of %zd bytes:\n", n);
            PrintHex(buf.data(), static_cast<std::size_t>(n));
        }
        // Output to a pipe or file is block-buffered, so without this packets would show up late.
        std::fflush(stdout);
    }
}
