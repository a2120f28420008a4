// The FPGA board layer: the calls the trigger-box driver makes of the board's SDK, over one
// backend (backend.h). Built as the shared library kLibraryFileName, which the program checks
// for in its own folder before it uses the board.
//
// Every call that talks to a board returns an ErrorCode (or a negative one where a count is
// returned); a board that was unplugged answers DeviceGone from then on.
//
// Threads: the library functions and DeviceList may be used from any thread. A Device is not
// locked by itself: its wire-in values are shared by the calls of one sequence, so its owner
// serialises the calls (the trigger box does so under its lock).
#pragma once

#include "platform/frontpanel/backend.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace frontpanel {

// The file name of this library as it lies beside the program.
extern const char* const kLibraryFileName;

// ---- library ----------------------------------------------------------------------------------

// True when the library file at the full path could be loaded; otherwise false with the
// reason in LastLoadError().
bool LoadLib(const char* path);
std::string LastLoadError();
// The library's build date and time texts.
void GetVersion(std::string& date, std::string& time);

// The text of a result code.
std::string GetErrorString(int code);

// An error of the layer that cannot be returned as a code (a device list that cannot be built).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// ---- device list ------------------------------------------------------------------------------

// The boards attached when the list is built, with their serials. realm is accepted for the
// SDK's shape and must be empty (only the local bus exists). Throws Error when the backend
// cannot be asked.
class DeviceList {
public:
    explicit DeviceList(const std::string& realm = "");
    int GetCount() const { return static_cast<int>(serials_.size()); }
    // Empty text for an index outside the list.
    std::string GetSerial(int index) const;

private:
    std::vector<std::string> serials_;
};

// ---- device -----------------------------------------------------------------------------------

class Device {
public:
    explicit Device(std::unique_ptr<BoardPort> port);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The board's device ID text (at most 32 characters); empty when the board is gone.
    std::string GetDeviceID();
    ErrorCode GetDeviceInfo(DeviceInfo& info);
    bool IsFrontPanelEnabled();

    // Sets (value & mask) into the kept value of wire-in endpoint (0x00-0x1F); sent at the next
    // UpdateWireIns together with every other kept value.
    ErrorCode SetWireInValue(int endpoint, std::uint32_t value, std::uint32_t mask = 0xFFFFFFFFu);
    ErrorCode UpdateWireIns();
    // Reads every wire-out; GetWireOutValue answers from that snapshot (0x20-0x3F).
    ErrorCode UpdateWireOuts();
    std::uint32_t GetWireOutValue(int endpoint) const;

    // One pulse on bit of trigger-in endpoint (0x40-0x5F).
    ErrorCode ActivateTriggerIn(int endpoint, int bit);
    // Reads which trigger-out bits fired since the last update; IsTriggered answers from it.
    ErrorCode UpdateTriggerOuts();
    bool IsTriggered(int endpoint, std::uint32_t mask) const;

    // Block transfers of exactly length bytes: the byte count or a negative ErrorCode.
    long WriteToPipeIn(int endpoint, long length, const unsigned char* data);
    long ReadFromPipeOut(int endpoint, long length, unsigned char* data);

private:
    std::unique_ptr<BoardPort> port_;
    std::array<std::uint32_t, kWireInCount> wireIns_{};
    std::uint32_t wireInsSet_ = 0;
    std::array<std::uint32_t, kWireOutCount> wireOuts_{};
    std::array<std::uint32_t, kTriggerOutCount> triggerOuts_{};
};

// ---- device manager ---------------------------------------------------------------------------

// Opens boards by serial and tells a derived class when boards come and go. realm must be
// empty. Device monitoring is not offered: the notifications are called only by whoever
// calls NotifyDeviceAdded/NotifyDeviceRemoved.
class FrontPanelManager {
public:
    explicit FrontPanelManager(const char* realm = "");
    virtual ~FrontPanelManager();
    FrontPanelManager(const FrontPanelManager&) = delete;
    FrontPanelManager& operator=(const FrontPanelManager&) = delete;

    // Null when no attached board has that serial or it cannot be opened.
    std::unique_ptr<Device> Open(const char* serial);

    virtual void OnDeviceAdded(const char* serial) = 0;
    virtual void OnDeviceRemoved(const char* serial) = 0;

    void NotifyDeviceAdded(const char* serial) { OnDeviceAdded(serial); }
    void NotifyDeviceRemoved(const char* serial) { OnDeviceRemoved(serial); }
};

} // namespace frontpanel
