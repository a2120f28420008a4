/*
 * Encodes tracking frames as little-endian UDP datagrams and sends them from a separate thread.
 * SubmitFrame queues a copy in the ring and signals; ThreadMain swaps queued frames out one at a
 * time and gives each to SendFrame, which encodes it and ends in SendBytes. Frames are accepted
 * only after a successful Connect, which also restarts the sequence numbers. The ring and the
 * socket have separate mutexes that are never held together here, so a slow name lookup in Connect
 * cannot stall SubmitFrame.
 */
#include "vantor3/model/extsender.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void PutU8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }

// Low byte first whatever the host's byte order, because the shifts work on values: 0x1234 becomes
// 34 12.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutF32(std::vector<std::uint8_t>& out, float v)
{
    // Copying the bits avoids the undefined behaviour of reading a float through an integer
    // pointer.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}

void PutF64(std::vector<std::uint8_t>& out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU64(out, bits);
}

// Header with the payload length still 0; FinishPacket fills it in.
std::vector<std::uint8_t> StartPacket(std::uint16_t kind, std::uint32_t sequence)
{
    std::vector<std::uint8_t> out;
    out.reserve(256);
    // The fields add up to 4 + 2 + 2 + 4 + 4 = 16 bytes, which must stay equal to kTdtHeaderBytes.
    out.insert(out.end(), {'N', 'V', 'T', 'D'});
    PutU16(out, kTdtLayoutVersion);
    PutU16(out, kind);
    PutU32(out, sequence);
    PutU32(out, 0);
    return out;
}

void FinishPacket(std::vector<std::uint8_t>& out)
{
    // Must run after the last payload field. A greeting is 20 bytes long here, so 20 - 16 = 4 goes
    // into the length field at offset 12.
    const auto payload = static_cast<std::uint32_t>(out.size() - kTdtHeaderBytes);
    for (int i = 0; i < 4; ++i)
        out[12 + i] = static_cast<std::uint8_t>(payload >> (8 * i));
}

// The encoder writes this capped value as the count and also loops to it, so a count always
// matches the items that follow it.
template <typename T>
std::size_t Capped(const std::vector<T>& v, std::size_t cap)
{
    return v.size() < cap ? v.size() : cap;
}

// Linux accepts at most 15 characters for a thread name; a longer one is refused and the name
// stays unchanged.
void NameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

} // namespace

std::vector<std::uint8_t> EncodeTdtGreeting(std::uint32_t sequence, std::int32_t trackingMode)
{
    std::vector<std::uint8_t> out = StartPacket(kTdtPacketGreeting, sequence);
    PutU32(out, static_cast<std::uint32_t>(trackingMode));
    FinishPacket(out);
    return out;
}

// With every list at its cap the packet is 16 + 18 + 8 * (2 + 64 * 8) + (2 + 64 * 12) + (2 + 256)
// = 5174 bytes, well below the UDP limit. Raising a cap or adding a field changes this sum and
// must be matched in HeaderText.
std::vector<std::uint8_t> EncodeTdtFrame(std::uint32_t sequence, std::int32_t trackingMode,
                                         const TdtFrame& frame)
{
    std::vector<std::uint8_t> out = StartPacket(kTdtPacketFrame, sequence);
    PutU32(out, frame.frameNumber);
    PutF64(out, frame.timeSeconds);
    PutU32(out, static_cast<std::uint32_t>(trackingMode));
    const std::size_t cameras = Capped(frame.cameraPoints, kTdtMaxCameras);
    PutU16(out, static_cast<std::uint16_t>(cameras));
    for (std::size_t c = 0; c < cameras; ++c) {
        const auto& points = frame.cameraPoints[c];
        const std::size_t n = Capped(points, kTdtMaxPointsPerCamera);
        // An empty camera still writes its count of 0, so the receiver can keep cameras apart by
        // position.
        PutU16(out, static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            PutF32(out, points[i].x);
            PutF32(out, points[i].y);
        }
    }
    const std::size_t markers = Capped(frame.markers3D, kTdtMaxMarkers3D);
    PutU16(out, static_cast<std::uint16_t>(markers));
    for (std::size_t i = 0; i < markers; ++i) {
        PutF32(out, frame.markers3D[i].x);
        PutF32(out, frame.markers3D[i].y);
        PutF32(out, frame.markers3D[i].z);
    }
    const std::size_t events = Capped(frame.eventStates, kTdtMaxEvents);
    PutU16(out, static_cast<std::uint16_t>(events));
    for (std::size_t i = 0; i < events; ++i)
        PutU8(out, frame.eventStates[i] ? 1 : 0);
    FinishPacket(out);
    return out;
}

// ---- CTDTSender ----------------------------------------------------------------------------------

CTDTSender::CTDTSender(std::uint16_t port) : m_port(port) {}

CTDTSender::~CTDTSender() { Disconnect(); }

void CTDTSender::SetNetBiosName(const std::string& name)
{
    std::scoped_lock lock(m_socketMutex);
    m_netBiosName = name.substr(0, kMaxNetBiosChars);
}

std::string CTDTSender::GetNetBiosName() const
{
    std::scoped_lock lock(m_socketMutex);
    return m_netBiosName;
}

std::string CTDTSender::GetAddressText() const
{
    std::scoped_lock lock(m_socketMutex);
    return m_addressText;
}

int CTDTSender::Connect()
{
    // Has to come before the lock: Disconnect takes the same mutex, which is not recursive.
    Disconnect();
    std::scoped_lock lock(m_socketMutex);
    if (m_netBiosName.empty() || m_netBiosName == "0.0.0.0")
        return kNodeNotReachable;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(m_netBiosName.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found)
        return rc == EAI_AGAIN ? kNoNetwork : kNodeNotReachable;
    sockaddr_in peer{};
    // The AF_INET hint guarantees an IPv4 address, so the result fits a sockaddr_in. It is copied
    // out before the list is freed.
    std::memcpy(&peer, found->ai_addr, sizeof peer);
    freeaddrinfo(found);
    // The lookup was given no service name, so the port is filled in here, in network byte order.
    peer.sin_port = htons(m_port);

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kSocketFailed;
    // A connected UDP socket: send() needs no address, and a refused port shows as an error on
    // a later send instead of silently vanishing.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        // Saved first because close may overwrite errno.
        const int err = errno;
        close(fd);
        if (err == ENETUNREACH || err == ENETDOWN)
            return kNoNetwork;
        if (err == EHOSTUNREACH)
            return kNodeNotReachable;
        return kSocketFailed;
    }
    // Nothing is ever read from the peer: the receive buffer is kept at the kernel's least and
    // whatever arrives is discarded before each send (SendBytes), so junk sent to the port does
    // not pile up in the kernel. (Shutting the reading side down would not stop the kernel
    // queueing datagrams.)
    const int smallest = 1;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    // State is stored only once the socket is ready; every earlier failure return leaves the
    // sender disconnected, with the old address text.
    m_socket = fd;
    m_addressText = text;
    m_sequence = 0;
    // A new connection makes the header file due again, even under the same name.
    m_headerWritten = false;
    m_connected = 1;
    // The greeting takes number 0 and the first frame 1. If it cannot be sent, that only counts as
    // a send error and Connect still reports success.
    SendBytes(EncodeTdtGreeting(m_sequence++, m_trackingMode.load()));
    return kConnected;
}

void CTDTSender::Disconnect()
{
    std::scoped_lock lock(m_socketMutex);
    // The -1 marker makes repeated calls harmless, such as Connect on a fresh sender or the
    // destructor after an explicit Disconnect.
    if (m_socket >= 0) {
        if (close(m_socket) != 0)
            std::printf("closesocket failed with error: %d\n", errno);
        m_socket = -1;
    }
    m_connected = 0;
}

void CTDTSender::SetTrackingMode(int mode) { m_trackingMode = mode; }

void CTDTSender::SetHeaderFileName(const char* name)
{
    std::scoped_lock lock(m_socketMutex);
    m_headerFileName = name ? name : "";
    m_headerWritten = false;
}

std::string CTDTSender::GetHeaderFileName() const
{
    std::scoped_lock lock(m_socketMutex);
    return m_headerFileName;
}

std::string CTDTSender::HeaderText()
{
    // Lines end with CR LF, as the text-mode file of the recording folder always has.
    static const char* const lines[] = {
        "UDP data header",
        "Destination port 22022, one datagram per packet, all numbers little-endian",
        "Header (16 bytes):",
        "  0 char[4] magic NVTD",
        "  4 uint16 layout version (1)",
        "  6 uint16 packet kind (0 greeting, 1 frame)",
        "  8 uint32 packet sequence number, 0 for the greeting of a connection",
        " 12 uint32 payload bytes after the header",
        "Greeting payload:",
        "  0 int32 tracking mode",
        "Frame payload:",
        "  0 uint32 frame number",
        "  4 double time stamp in seconds",
        " 12 int32 tracking mode of the frame (0 none, 1 whole body, 2 LEDs, 3 and 4 colour markers)",
        " 16 uint16 camera count C, then per camera: uint16 point count P, P x (float x, float y) in image pixels, y downward, one point per object of the mode in object order, missing object (-1, -1)",
        "  . uint16 3D marker count M, then M x (float x, float y, float z)",
        "  . uint16 event count E, then E x uint8 event state (0 off, 1 on), each camera's events in camera order",
    };
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool CTDTSender::WriteHeaderFileIfPending()
{
    std::string name;
    {
        // Only the decision and the name copy happen under the lock; the file is written outside
        // it, so a slow disk does not hold up Connect or Disconnect.
        std::scoped_lock lock(m_socketMutex);
        if (m_headerWritten || m_headerFileName.empty() || !m_connected)
            return false;
        m_headerWritten = true; // once per name, also when the file cannot be opened
        name = m_headerFileName;
    }
    // Binary mode keeps the CR LF pairs of HeaderText exactly as they are.
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    const std::string text = HeaderText();
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write; it can also report
    // a failure of buffered data.
    return std::fclose(f) == 0 && ok;
}

bool CTDTSender::SendFrame(const TdtFrame& frame)
{
    std::scoped_lock lock(m_socketMutex);
    // Checked again under the lock because the connection may have been closed while the frame
    // waited in the ring.
    if (m_socket < 0)
        return false;
    const std::int32_t mode = frame.trackingMode >= 0 ? frame.trackingMode : m_trackingMode.load();
    // The number is used up even when the send fails, so the receiver sees a lost packet as a gap
    // in the sequence.
    return SendBytes(EncodeTdtFrame(m_sequence++, mode, frame));
}

bool CTDTSender::SendBytes(const std::vector<std::uint8_t>& bytes)
{
    // Discard what the peer (or anyone) sent to the port. A pending error of the socket (a
    // refused port) comes out here instead of from the send: the packet is then lost as it
    // would have been.
    for (int i = 0; i < 64; ++i) {
        std::uint8_t junk[2048];
        // An empty datagram returns 0 and counts as read. The 64 rounds bound the work per send
        // when datagrams arrive faster than they are drained.
        const ssize_t got = recv(m_socket, junk, sizeof junk, MSG_DONTWAIT | MSG_TRUNC);
        if (got >= 0)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            break;
        ++m_sendErrors;
        return false;
    }
    // A UDP datagram goes out whole or not at all, so any result other than the full size is
    // treated as a loss.
    const ssize_t n = send(m_socket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(bytes.size())) {
        ++m_packetsSent;
        return true;
    }
    // EAGAIN (the socket buffer is full), ECONNREFUSED (no listener on the port), a network
    // that went away: the packet is lost, counted, and the frame path goes on.
    ++m_sendErrors;
    return false;
}

// ---- CExtSender ----------------------------------------------------------------------------------

CExtSender::CExtSender(std::uint16_t port) : m_tdt(port), m_ring(kRingFrames)
{
    // Both events must exist before the thread starts, since ThreadMain reads the handles at once.
    m_dataEvent = CreateEventA(nullptr, FALSE, FALSE, "ExtSenderEvent");
    m_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread([this] { ThreadMain(); });
}

CExtSender::~CExtSender()
{
    // The order matters: the thread uses the socket and waits on both handles, so it is joined
    // before either is closed.
    SetEvent(m_stopEvent);
    if (m_thread.joinable())
        m_thread.join();
    m_tdt.Disconnect();
    CloseHandle(m_stopEvent);
    CloseHandle(m_dataEvent);
}

void CExtSender::SetEquipment(int equipment)
{
    if (equipment == kEquipmentNone || equipment == kEquipmentTDT)
        m_equipment = equipment;
}

void CExtSender::SubmitFrame(const TdtFrame& frame)
{
    if (!m_tdt.IsConnected())
        return;
    {
        std::scoped_lock lock(m_ringMutex);
        // When full, the oldest slot is given up and becomes the write slot: with head 5 and count
        // 32, head moves to 6, count to 31, and (6 + 31) % 32 = 5.
        if (m_ringCount == kRingFrames) {
            m_ringHead = (m_ringHead + 1) % kRingFrames;
            --m_ringCount;
            ++m_framesDropped;
        }
        TdtFrame& slot = m_ring[(m_ringHead + m_ringCount) % kRingFrames];
        // Assigning element-wise keeps the slot's capacity, so a running sender stops allocating.
        slot.frameNumber = frame.frameNumber;
        slot.timeSeconds = frame.timeSeconds;
        slot.trackingMode = frame.trackingMode;
        slot.cameraPoints.resize(frame.cameraPoints.size());
        for (std::size_t c = 0; c < frame.cameraPoints.size(); ++c)
            slot.cameraPoints[c].assign(frame.cameraPoints[c].begin(), frame.cameraPoints[c].end());
        slot.markers3D.assign(frame.markers3D.begin(), frame.markers3D.end());
        slot.eventStates.assign(frame.eventStates.begin(), frame.eventStates.end());
        ++m_ringCount;
    }
    // Set after the ring mutex is released, so the woken thread does not run straight into a held
    // lock.
    SetEvent(m_dataEvent);
}

bool CExtSender::WaitUntilIdle(DWORD milliseconds)
{
    std::unique_lock lock(m_ringMutex);
    // An empty ring alone is not enough: the last frame may be out of the ring but still being
    // sent, which m_busy covers.
    return m_idle.wait_for(lock, std::chrono::milliseconds(milliseconds),
                           [this] { return m_ringCount == 0 && !m_busy; });
}

void CExtSender::ThreadMain()
{
    NameThread("ext-sender");
    const HANDLE waits[2] = {m_stopEvent, m_dataEvent};
    TdtFrame frame;
    for (;;) {
        // The stop event comes first because the lowest signalled index wins, so stopping takes
        // priority over new data. A timeout falls through as well, so a pending header file is
        // written without any frame arriving.
        const DWORD w = WaitForMultipleObjects(2, waits, FALSE, kWaitMilliseconds);
        if (w == WAIT_OBJECT_0)
            break;
        m_tdt.WriteHeaderFileIfPending();
        // The auto-reset event merges several signals into one wake-up, so the ring is drained
        // until empty.
        for (;;) {
            {
                std::scoped_lock lock(m_ringMutex);
                if (m_ringCount == 0) {
                    m_busy = false;
                    break;
                }
                m_busy = true;
                // Swapping hands the previous frame's buffers back to the slot for reuse and keeps
                // the time under the lock short.
                std::swap(frame, m_ring[m_ringHead]);
                m_ringHead = (m_ringHead + 1) % kRingFrames;
                --m_ringCount;
            }
            if (m_tdt.SendFrame(frame))
                ++m_framesSent;
            ++m_framesHandled;
        }
        m_idle.notify_all();
    }
    std::scoped_lock lock(m_ringMutex);
    m_busy = false;
    m_idle.notify_all();
}
