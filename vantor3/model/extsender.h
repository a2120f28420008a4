// The external data sender: per-frame coordinates and event states sent to a TDT system over UDP.
//
// CTDTSender is the UDP client: it resolves the TDT computer's network name, opens a
// non-blocking UDP socket towards port 22022 of that computer, sends a greeting on connect and
// one datagram per frame afterwards. The packet layout is written down in FORMATS.md
// ("TDT UDP packets"); EncodeTdtGreeting and EncodeTdtFrame build the bytes.
//
// CExtSender owns one CTDTSender and a sender thread ("ext-sender"). The synchronisation thread
// hands it one frame at a time (SubmitFrame): the frame is copied into a bounded ring and the
// event "ExtSenderEvent" is set; the sender thread wakes on that event, or every 1000 ms, and
// sends what the ring holds. SubmitFrame never waits for the network: when the ring is full the
// oldest waiting frame is dropped and counted (the TDT system wants the newest position).
//
// Threads and locks:
// - m_lock (the sender's critical section, taken alone) is what the UI thread holds around
//   Connect, Disconnect and changes of the equipment choice or the NetBIOS name. The sender
//   thread never takes it.
// - CTDTSender's socket mutex guards the socket, the address and the connected flag's changes;
//   Connect and Disconnect (UI thread) and the sends (sender thread) take it. A send is
//   non-blocking, so the UI thread never waits on the network behind it.
// - The ring mutex guards the frame ring only; SubmitFrame (synchronisation thread) and the
//   sender thread take it for a copy, never while sending.
#pragma once

#include "platform/win/kernel.h"
#include "platform/win/windef.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One frame as the synchronisation thread hands it over.
struct TdtPoint2D {
    float x = 0.0f;
    float y = 0.0f;
};

struct TdtPoint3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct TdtFrame {
    std::uint32_t frameNumber = 0;
    double timeSeconds = 0.0;
    // One list of image points per camera, in view order (a missing point has x < 0 or y < 0).
    std::vector<std::vector<TdtPoint2D>> cameraPoints;
    // The reconstructed markers in marker order (empty without 3D reconstruction).
    std::vector<TdtPoint3D> markers3D;
    // One state per tracking event in event order: 0 off, 1 on.
    std::vector<std::uint8_t> eventStates;
    // The tracking mode the frame was tracked in; negative: the sender's current mode
    // (SetTrackingMode).
    std::int32_t trackingMode = -1;
};

// The image point that marks an object of the tracking mode that was not found in a frame.
constexpr float kTdtMissingCoordinate = -1.0f;

// Packet kinds of the header.
constexpr std::uint16_t kTdtPacketGreeting = 0;
constexpr std::uint16_t kTdtPacketFrame = 1;
constexpr std::uint16_t kTdtLayoutVersion = 1;
constexpr std::size_t kTdtHeaderBytes = 16;
// A frame packet must fit one UDP datagram; EncodeTdtFrame cuts lists to these counts.
constexpr std::size_t kTdtMaxCameras = 8;
constexpr std::size_t kTdtMaxPointsPerCamera = 64;
constexpr std::size_t kTdtMaxMarkers3D = 64;
constexpr std::size_t kTdtMaxEvents = 256;

// The packet bytes (FORMATS.md). sequence counts the packets of one connection from 0.
std::vector<std::uint8_t> EncodeTdtGreeting(std::uint32_t sequence, std::int32_t trackingMode);
std::vector<std::uint8_t> EncodeTdtFrame(std::uint32_t sequence, std::int32_t trackingMode,
                                         const TdtFrame& frame);

class CTDTSender {
public:
    static constexpr std::uint16_t kDefaultPort = 22022;
    static constexpr std::size_t kMaxNetBiosChars = 15;

    // Results of Connect.
    static constexpr int kConnected = 0;
    static constexpr int kSocketFailed = 1;
    static constexpr int kNoNetwork = 2;
    static constexpr int kNodeNotReachable = 3;

    explicit CTDTSender(std::uint16_t port = kDefaultPort);
    virtual ~CTDTSender();
    CTDTSender(const CTDTSender&) = delete;
    CTDTSender& operator=(const CTDTSender&) = delete;

    // The TDT computer's network name (a host name or a dotted address), at most 15 characters;
    // a longer text is cut. Empty at construction. Takes effect at the next Connect.
    void SetNetBiosName(const std::string& name);
    std::string GetNetBiosName() const;
    // The resolved address of the last successful connect ("a.b.c.d"), empty before.
    std::string GetAddressText() const;
    std::uint16_t GetPort() const { return m_port; }

    // Resolves the stored name and opens the UDP link, then sends the greeting. 0 connected,
    // 1 the socket could not be opened, 2 no network connection (the network is down or
    // unreachable), 3 the node is not reachable (empty name, "0.0.0.0" or an unknown name).
    // A connected sender is disconnected first. Never blocks on the peer: UDP has no handshake.
    int Connect();
    // Closes the socket; prints "closesocket failed with error: %d\n" when closing fails.
    // Clears the connected flag. Harmless when not connected.
    void Disconnect();
    bool IsConnected() const { return m_connected.load() != 0; }

    // The tracking mode carried in every packet from now on.
    void SetTrackingMode(int mode);
    int GetTrackingMode() const { return m_trackingMode.load(); }

    // The file into which the packet layout is written ("wt", CR LF lines); null or empty
    // clears it. The sender writes it once per name, on the sender thread, while connected.
    void SetHeaderFileName(const char* name);
    std::string GetHeaderFileName() const;
    // Writes the layout text into the header file when one is named and not yet written;
    // true when it was written now. Called by the sender thread.
    bool WriteHeaderFileIfPending();
    // The text written into the header file.
    static std::string HeaderText();

    // Sends one frame packet without blocking; false when not connected or the datagram could
    // not be handed to the network now (counted as a send error). The packet carries the
    // frame's own tracking mode when it has one, else the sender's.
    bool SendFrame(const TdtFrame& frame);

    std::uint64_t GetPacketsSent() const { return m_packetsSent.load(); }
    std::uint64_t GetSendErrors() const { return m_sendErrors.load(); }

private:
    bool SendBytes(const std::vector<std::uint8_t>& bytes); // socket mutex held

    const std::uint16_t m_port;
    mutable std::mutex m_socketMutex;
    int m_socket = -1;                  // guarded by m_socketMutex
    std::uint32_t m_sequence = 0;       // guarded by m_socketMutex
    std::string m_netBiosName;          // guarded by m_socketMutex
    std::string m_addressText;          // guarded by m_socketMutex
    std::string m_headerFileName;       // guarded by m_socketMutex
    bool m_headerWritten = false;       // guarded by m_socketMutex
    std::atomic<std::uint8_t> m_connected{0};
    std::atomic<int> m_trackingMode{0};
    std::atomic<std::uint64_t> m_packetsSent{0};
    std::atomic<std::uint64_t> m_sendErrors{0};
};

class CExtSender {
public:
    static constexpr int kEquipmentNone = -1;
    static constexpr int kEquipmentTDT = 0;
    static constexpr DWORD kWaitMilliseconds = 1000;
    static constexpr std::size_t kRingFrames = 32;

    // Starts the sender thread. port is the TDT system's UDP port (22022 unless a test asks for
    // another).
    explicit CExtSender(std::uint16_t port = CTDTSender::kDefaultPort);
    virtual ~CExtSender();
    CExtSender(const CExtSender&) = delete;
    CExtSender& operator=(const CExtSender&) = delete;

    // Equipment choice: -1 none, 0 TDT system. Other values are refused (left unchanged).
    void SetEquipment(int equipment);
    int GetEquipment() const { return m_equipment.load(); }

    CTDTSender& GetTDTSender() { return m_tdt; }
    bool IsConnected() const { return m_tdt.IsConnected(); }

    // The sender's lock (taken alone, by the UI thread around Connect, Disconnect and name
    // changes).
    CRITICAL_SECTION m_lock;

    // Called by the synchronisation thread once per synchronised frame: copies the frame into
    // the ring and sets "ExtSenderEvent". Never blocks on the network; when the ring is full
    // the oldest waiting frame is dropped and counted. Frames submitted while not connected
    // are ignored.
    void SubmitFrame(const TdtFrame& frame);

    // Waits until the ring is empty and the sender thread has finished its current batch; false
    // when that did not happen within the time. For shutdown flushes and tests.
    bool WaitUntilIdle(DWORD milliseconds);

    std::uint64_t GetFramesDropped() const { return m_framesDropped.load(); }
    std::uint64_t GetFramesSent() const { return m_framesSent.load(); }
    // Frames taken from the ring by the sender thread, sent or not.
    std::uint64_t GetFramesHandled() const { return m_framesHandled.load(); }

private:
    void ThreadMain();

    CTDTSender m_tdt;
    std::atomic<int> m_equipment{kEquipmentNone};

    std::mutex m_ringMutex;
    std::vector<TdtFrame> m_ring;  // kRingFrames slots, reused; guarded by m_ringMutex
    std::size_t m_ringHead = 0;    // oldest waiting slot; guarded by m_ringMutex
    std::size_t m_ringCount = 0;   // waiting frames; guarded by m_ringMutex
    bool m_busy = false;           // the thread is sending a batch; guarded by m_ringMutex
    std::condition_variable m_idle; // notified after every batch

    std::atomic<std::uint64_t> m_framesDropped{0};
    std::atomic<std::uint64_t> m_framesSent{0};
    std::atomic<std::uint64_t> m_framesHandled{0};

    HANDLE m_dataEvent = nullptr;  // "ExtSenderEvent", auto-reset
    HANDLE m_stopEvent = nullptr;  // manual-reset, set by the destructor
    std::thread m_thread;
};
