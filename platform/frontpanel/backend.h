// The one small interface behind the FPGA board layer: a backend lists the attached boards by
// serial and opens one; an open board answers the endpoint traffic of frontpanel::Device.
// The simulated XEM7001 (simboard.h) is the backend of this build; nothing above frontpanel.h
// can tell it from a real board.
//
// Threads: a backend and its ports may be called from any thread; each implementation guards
// its own state. A port belongs to one Device, which its caller serialises.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace frontpanel {

// Results of the layer's calls. 0 is success, every failure is negative.
enum ErrorCode : int {
    NoError = 0,
    Failed = -1,
    Timeout = -2,
    DeviceNotOpen = -3,
    DeviceGone = -4,          // the board was unplugged or stopped answering
    InvalidEndpoint = -5,
    InvalidBlockSize = -6,
    InvalidParameter = -7,
    UnsupportedFeature = -8,
};

constexpr int kWireInCount = 32;   // wire-ins 0x00-0x1F
constexpr int kWireOutCount = 32;  // wire-outs 0x20-0x3F
constexpr int kTriggerOutCount = 32; // trigger-outs 0x60-0x7F

// What a board tells about itself.
struct DeviceInfo {
    std::string deviceID;     // at most 32 characters
    std::string serialNumber;
    std::string productName;
    int productID = 0;
};

// One opened board.
class BoardPort {
public:
    virtual ~BoardPort() = default;
    virtual std::string GetDeviceID() = 0;
    virtual DeviceInfo GetDeviceInfo() = 0;
    virtual bool IsFrontPanelEnabled() = 0;
    // Sends all wire-in values; setMask has bit e for the wire-ins set since the last update
    // (the board receives the others unchanged).
    virtual ErrorCode WriteWireIns(const std::array<std::uint32_t, kWireInCount>& values,
                                   std::uint32_t setMask) = 0;
    // Snapshot of the wire-outs, index = endpoint - 0x20.
    virtual ErrorCode ReadWireOuts(std::array<std::uint32_t, kWireOutCount>& values) = 0;
    virtual ErrorCode ActivateTriggerIn(int endpoint, int bit) = 0;
    // Bits fired since the last read, index = endpoint - 0x60.
    virtual ErrorCode ReadTriggerOuts(std::array<std::uint32_t, kTriggerOutCount>& fired) = 0;
    // Block transfers: the byte count, or a negative ErrorCode.
    virtual long WriteToPipeIn(int endpoint, long length, const unsigned char* data) = 0;
    virtual long ReadFromPipeOut(int endpoint, long length, unsigned char* data) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Serials of the attached boards, in the order the bus lists them.
    virtual std::vector<std::string> ListSerials() = 0;
    // Null when no attached board has that serial or it cannot be opened.
    virtual std::unique_ptr<BoardPort> Open(const std::string& serial) = 0;
};

// The backend every call of frontpanel.h goes to. Until one is set, the simulated backend
// described by the environment (simboard.h, NORV_RIG_TRIGGERBOX) is used. Setting null goes
// back to that default. Devices already open keep the backend they were opened on.
void SetBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> GetBackend();

} // namespace frontpanel
