#include "vantor3/model/extsender.h"

#include "support/temp_dir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// A UDP socket bound to an ephemeral port of 127.0.0.1, standing in for the TDT system.
class LoopbackReceiver {
public:
    LoopbackReceiver()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        timeval tv{10, 0}; // a bound, so a lost packet fails the test instead of hanging it
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~LoopbackReceiver() { close(fd_); }
    std::uint16_t port() const { return port_; }
    // A datagram of `n` junk bytes to `to`.
    void SendTo(const sockaddr_in& to, std::size_t n)
    {
        std::vector<std::uint8_t> junk(n, 0xA5);
        sendto(fd_, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // The next datagram and where it came from.
    std::vector<std::uint8_t> ReceiveFrom(sockaddr_in& from)
    {
        std::vector<std::uint8_t> buf(70000);
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buf;
    }
    std::vector<std::uint8_t> Receive()
    {
        std::vector<std::uint8_t> buf(70000);
        const ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
        buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buf;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A port of 127.0.0.1 that nobody listens on: bound, read, then closed again.
std::uint16_t ClosedPort()
{
    LoopbackReceiver r;
    return r.port();
}

TdtFrame SampleFrame(std::uint32_t n)
{
    TdtFrame f;
    f.frameNumber = n;
    f.timeSeconds = 0.5 * n;
    f.cameraPoints = {{{1.0f, 2.0f}, {-1.0f, -1.0f}}, {{3.5f, 4.0f}}};
    f.markers3D = {{1.0f, 0.0f, -2.0f}};
    f.eventStates = {1, 0, 1};
    return f;
}

void Append(std::vector<std::uint8_t>& v, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        v.push_back(static_cast<std::uint8_t>(b));
}

// The frame packet of SampleFrame(n) for n < 256, written out byte by byte from the layout.
std::vector<std::uint8_t> GoldenFrame(std::uint32_t sequence, std::uint8_t n, int mode)
{
    std::vector<std::uint8_t> v;
    Append(v, {'N', 'V', 'T', 'D', 1, 0, 1, 0});
    Append(v, {static_cast<int>(sequence), 0, 0, 0});
    // payload: 4 + 8 + 4 + 2 + (2 + 16) + (2 + 8) + (2 + 12) + (2 + 3) = 65
    Append(v, {65, 0, 0, 0});
    Append(v, {n, 0, 0, 0});
    // 0.5 * n as a double, for the values the test uses
    double t = 0.5 * n;
    std::uint64_t bits;
    std::memcpy(&bits, &t, 8);
    for (int i = 0; i < 8; ++i)
        v.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    Append(v, {mode, 0, 0, 0});
    Append(v, {2, 0});                                      // two cameras
    Append(v, {2, 0});                                      // camera 0: two points
    Append(v, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}); // 1.0, 2.0
    Append(v, {0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0xBF}); // -1.0, -1.0
    Append(v, {1, 0});                                      // camera 1: one point
    Append(v, {0x00, 0x00, 0x60, 0x40, 0x00, 0x00, 0x80, 0x40}); // 3.5, 4.0
    Append(v, {1, 0});                                      // one 3D marker
    Append(v, {0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0xC0}); // 1, 0, -2
    Append(v, {3, 0, 1, 0, 1});                             // three events
    return v;
}

TEST(TdtPacket, frame_and_greeting_match_the_layout_bytes)
{
    EXPECT_EQ(EncodeTdtFrame(7, 3, SampleFrame(4)), GoldenFrame(7, 4, 3));
    const std::vector<std::uint8_t> greeting = {'N', 'V', 'T', 'D', 1, 0, 0, 0,
                                                0,   0,   0,   0,   4, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(EncodeTdtGreeting(0, 2), greeting);
}

TEST(TdtPacket, oversized_lists_are_cut_to_fit_one_datagram)
{
    TdtFrame f;
    f.cameraPoints.assign(20, std::vector<TdtPoint2D>(500));
    f.markers3D.resize(500);
    f.eventStates.resize(5000);
    const auto bytes = EncodeTdtFrame(0, 0, f);
    const std::size_t expected = kTdtHeaderBytes + 16 + 2 + kTdtMaxCameras * (2 + 8 * kTdtMaxPointsPerCamera) +
                                 2 + 12 * kTdtMaxMarkers3D + 2 + kTdtMaxEvents;
    EXPECT_EQ(bytes.size(), expected);
    EXPECT_LT(bytes.size(), 65507u);
}

TEST(ExtSender, known_frames_arrive_on_loopback_with_the_expected_bytes)
{
    norv::test::ScopedUserFolders folders;
    LoopbackReceiver receiver;
    CExtSender sender(receiver.port());
    CTDTSender& tdt = sender.GetTDTSender();
    EXPECT_FALSE(sender.IsConnected());
    tdt.SetTrackingMode(2);
    tdt.SetNetBiosName("127.0.0.1");
    ASSERT_EQ(tdt.Connect(), CTDTSender::kConnected);
    EXPECT_TRUE(sender.IsConnected());
    EXPECT_EQ(tdt.GetAddressText(), "127.0.0.1");
    EXPECT_EQ(receiver.Receive(), EncodeTdtGreeting(0, 2));

    for (std::uint8_t n = 1; n <= 3; ++n)
        sender.SubmitFrame(SampleFrame(n));
    for (std::uint8_t n = 1; n <= 3; ++n)
        EXPECT_EQ(receiver.Receive(), GoldenFrame(n, n, 2)) << "frame " << int(n);
    ASSERT_TRUE(sender.WaitUntilIdle(10000));
    EXPECT_EQ(sender.GetFramesSent(), 3u);
    EXPECT_EQ(sender.GetFramesDropped(), 0u);

    tdt.Disconnect();
    EXPECT_FALSE(sender.IsConnected());
    sender.SubmitFrame(SampleFrame(9)); // ignored while disconnected
    ASSERT_TRUE(sender.WaitUntilIdle(10000));
    EXPECT_EQ(sender.GetFramesHandled(), 3u);
}

TEST(ExtSender, unreachable_destination_neither_blocks_nor_stops_the_sender)
{
    norv::test::ScopedUserFolders folders;
    CExtSender sender(ClosedPort());
    CTDTSender& tdt = sender.GetTDTSender();
    tdt.SetNetBiosName("127.0.0.1");
    ASSERT_EQ(tdt.Connect(), CTDTSender::kConnected); // UDP: nothing answers a connect
    const TdtFrame frame = SampleFrame(1);
    for (int i = 0; i < 2000; ++i)
        sender.SubmitFrame(frame); // returns at once whatever the network does
    ASSERT_TRUE(sender.WaitUntilIdle(10000));
    EXPECT_EQ(sender.GetFramesHandled() + sender.GetFramesDropped(), 2000u);
    // Refused datagrams are counted as send errors, not fatal: the sender still runs.
    EXPECT_EQ(tdt.GetPacketsSent() + tdt.GetSendErrors(), sender.GetFramesHandled() + 1 /*greeting*/);
    sender.SubmitFrame(frame);
    EXPECT_TRUE(sender.WaitUntilIdle(10000));
}

// Bytes the kernel holds unread for the UDP socket of 127.0.0.1:port (-1 when none is found).
long UnreadBytesOfUdpPort(std::uint16_t port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream in(line);
        std::string slot, address, remote, state, queues;
        in >> slot >> address >> remote >> state >> queues;
        if (address == local && queues.size() == 17)
            return std::stol(queues.substr(9), nullptr, 16);
    }
    return -1;
}

TEST(ExtSender, datagrams_sent_back_to_the_sender_do_not_pile_up_in_the_kernel)
{
    norv::test::ScopedUserFolders folders;
    LoopbackReceiver receiver;
    CExtSender sender(receiver.port());
    CTDTSender& tdt = sender.GetTDTSender();
    tdt.SetNetBiosName("127.0.0.1");
    ASSERT_EQ(tdt.Connect(), CTDTSender::kConnected);
    sockaddr_in from{};
    ASSERT_FALSE(receiver.ReceiveFrom(from).empty()) << "the greeting";
    const std::uint16_t senderPort = ntohs(from.sin_port);
    ASSERT_GE(UnreadBytesOfUdpPort(senderPort), 0);

    // The peer answers with junk, far more than a socket buffer holds; the sender reads none
    // of it but discards it, and its frames still go out.
    for (int i = 0; i < 2000; ++i)
        receiver.SendTo(from, 100);
    for (std::uint8_t n = 1; n <= 2; ++n) {
        sender.SubmitFrame(SampleFrame(n));
        EXPECT_EQ(receiver.Receive(), GoldenFrame(n, n, 0)) << "frame " << int(n);
    }
    ASSERT_TRUE(sender.WaitUntilIdle(10000));
    EXPECT_EQ(tdt.GetSendErrors(), 0u);
    // Without the discarding the kernel held 212,752 bytes here.
    EXPECT_LT(UnreadBytesOfUdpPort(senderPort), 8192);
}

TEST(TdtSender, connect_results_for_names_that_reach_no_node)
{
    norv::test::ScopedUserFolders folders;
    CTDTSender tdt(ClosedPort());
    EXPECT_EQ(tdt.Connect(), CTDTSender::kNodeNotReachable); // empty name
    tdt.SetNetBiosName("0.0.0.0");
    EXPECT_EQ(tdt.Connect(), CTDTSender::kNodeNotReachable);
    tdt.SetNetBiosName("no-such-host.invalid");
    const int rc = tdt.Connect();
    EXPECT_TRUE(rc == CTDTSender::kNodeNotReachable || rc == CTDTSender::kNoNetwork) << rc;
    EXPECT_FALSE(tdt.IsConnected());
    EXPECT_FALSE(tdt.SendFrame(SampleFrame(1)));
    tdt.SetNetBiosName("a-name-longer-than-fifteen");
    EXPECT_EQ(tdt.GetNetBiosName(), "a-name-longer-t");
}

TEST(ExtSender, header_file_gets_the_packet_layout_once_connected)
{
    norv::test::ScopedUserFolders folders;
    norv::test::TempDir dir;
    LoopbackReceiver receiver;
    CExtSender sender(receiver.port());
    CTDTSender& tdt = sender.GetTDTSender();
    const std::string path = (dir / "2026_01_01_001_UDPHeader.txt").string();
    tdt.SetHeaderFileName(path.c_str());
    EXPECT_EQ(tdt.GetHeaderFileName(), path);
    EXPECT_FALSE(tdt.WriteHeaderFileIfPending()); // not connected yet
    tdt.SetNetBiosName("localhost");
    ASSERT_EQ(tdt.Connect(), CTDTSender::kConnected);
    sender.SubmitFrame(SampleFrame(1)); // wakes the thread, which writes the header first
    ASSERT_TRUE(sender.WaitUntilIdle(10000));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), CTDTSender::HeaderText());
    EXPECT_EQ(text.str().rfind("UDP data header\r\n", 0), 0u);
    tdt.SetHeaderFileName(nullptr);
    EXPECT_EQ(tdt.GetHeaderFileName(), "");
}

TEST(ExtSender, equipment_choice_accepts_only_none_and_tdt)
{
    norv::test::ScopedUserFolders folders;
    CExtSender sender(ClosedPort());
    EXPECT_EQ(sender.GetEquipment(), CExtSender::kEquipmentNone);
    sender.SetEquipment(CExtSender::kEquipmentTDT);
    sender.SetEquipment(5);
    EXPECT_EQ(sender.GetEquipment(), CExtSender::kEquipmentTDT);
}

} // namespace

// A frame tracked in another mode than the sender was last told carries its own mode, and the
// greeting of the next connect carries the mode last set.
TEST(ExtSender, a_frame_carries_its_own_tracking_mode)
{
    norv::test::ScopedUserFolders folders;
    LoopbackReceiver receiver;
    CExtSender sender(receiver.port());
    CTDTSender& tdt = sender.GetTDTSender();
    tdt.SetTrackingMode(2);
    tdt.SetNetBiosName("127.0.0.1");
    ASSERT_EQ(tdt.Connect(), CTDTSender::kConnected);
    EXPECT_EQ(receiver.Receive(), EncodeTdtGreeting(0, 2));
    TdtFrame own = SampleFrame(1);
    own.trackingMode = 1;
    sender.SubmitFrame(own);
    EXPECT_EQ(receiver.Receive(), GoldenFrame(1, 1, 1)) << "the frame's mode, not the sender's";
    sender.SubmitFrame(SampleFrame(2));
    EXPECT_EQ(receiver.Receive(), GoldenFrame(2, 2, 2)) << "no mode of its own: the sender's";
    ASSERT_TRUE(sender.WaitUntilIdle(10000));
    tdt.SetTrackingMode(3);
    ASSERT_EQ(tdt.Connect(), CTDTSender::kConnected);
    EXPECT_EQ(receiver.Receive(), EncodeTdtGreeting(0, 3));
}
