// The simulated trigger-box board (an XEM7001 running the trigger-box configuration) and the
// simulated backend that lists such boards.
//
// Which boards are attached:
//   - tests build a SimulatedBackend, add boards with AddBoard and install it with
//     frontpanel::SetBackend;
//   - otherwise the environment variable NORV_RIG_TRIGGERBOX lists them, separated by commas,
//     each "serial" or "serial:type" with type 7 (three-wavelength box, the default), 8
//     (two-wavelength box) or 6 (plain trigger box), e.g. NORV_RIG_TRIGGERBOX=1733000ABC:7.
//     Unset or empty: no board is attached.
//
// What the board answers (endpoints as the trigger-box driver uses them):
//   wire-ins 0x00/0x01/0x02 with trigger 0x40 bit 1 write a 32-bit register; wire-outs
//   0x3E/0x3F show the register named by wire-in 0x02 at every wire-out update; 0x40 bit 6 then
//   bit 4 fill pipe-out 0xA1 with the information block of wire-in 0x02 (its 128 bytes at the
//   even positions); bit 2 pulses the lines of wire-in 0x03 for register 64+n microseconds;
//   register 0x4C holds the level lines; wire-out 0x28 shows the output lines, 0x27 the inputs;
//   bit 10 applies wire-ins 0x04/0x05/0x07 and restarts the pulse trains (simtiming.h); bits 11/12 strobe the channels of wire-in 0x06;
//   bits 13/14 switch on/off the channel outputs of wire-in 0x08 and the LED outputs of 0x09.
//   Flash: wire-in 0x0B address (256-byte units), 0x0C length code; trigger 0x45 bit 3 erases
//   (wire-out 0x31 counts while it runs), bit 5 writes the 1024 bytes last sent to pipe-in 0x80,
//   bit 4 reads 256 bytes to pipe-out 0xA0, bit 0 reloads the configuration; trigger-out 0x63
//   bit 0 reports a finished flash operation. The LED calibration lies at flash address 0x3F00
//   and survives the erase.
//
// Threads: every method may be called from any thread; one mutex guards the board.
#pragma once

#include "platform/frontpanel/backend.h"
#include "platform/frontpanel/simtiming.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace frontpanel::sim {

constexpr const char* kRequiredFirmware = "41-93-K-02-P12";
constexpr std::uint32_t kFlashBytes = 0x400000;          // 4 MiB
constexpr std::uint32_t kCalibrationAddress = 0x3F00;    // in 256-byte units

struct LedModule {
    std::string text;       // e.g. "Blue LED 465nm"
    double maximum = 0.0;
};

struct BoardConfig {
    std::string serial = "1733000ABC";
    // Device ID: the model identifier, one further character and the four polarity digits.
    std::string deviceID = "Norvek 41-93-K-00 1010";
    std::string productName = "XEM7001-A15";
    int productID = 34;
    bool openFails = false;          // listed, but Open answers nothing
    bool frontPanelEnabled = true;
    std::string firmware = kRequiredFirmware;
    std::string partNumber = "63-25-P-07";
    double ledScale = 1.0;
    // Modules on LED outputs 0-3; an empty text is an empty output.
    LedModule modules[4];
    // Per LED output h the four coefficients c0, c1, c2, c3 stored in the flash calibration.
    double calibration[4][4] = {};
};

// A three-wavelength box (Blue on output 0, UV on 1, Lime on 2), two-wavelength box (Blue, UV)
// or a plain trigger box (no LED modules, no part number).
BoardConfig ThreeWavelengthBox(const std::string& serial);
BoardConfig TwoWavelengthBox(const std::string& serial);
BoardConfig PlainTriggerBox(const std::string& serial);

class SimXem7001 {
public:
    explicit SimXem7001(BoardConfig config);

    const BoardConfig& Config() const { return config_; }

    // ---- faults -----------------------------------------------------------------------------
    // From now on every call on the board's ports answers DeviceGone.
    void Unplug();
    bool IsUnplugged() const;
    // The next n calls (after the current one) answer Failed; -1 for all calls from now on.
    void FailNextCalls(int n);
    // The erase never reports completion and wire-out 0x31 stays still.
    void SetEraseStuck(bool stuck);
    // Trigger-out updates until an erase reports completion (3 by default).
    void SetEraseUpdates(int updates);
    // Block writes never report completion.
    void SetWriteStuck(bool stuck);
    // After a reload the firmware registers keep showing the old text.
    void SetReloadIgnored(bool ignored);
    // Firmware text shown after a reload of a configuration that starts with the two bytes
    // before a sync word (default the required firmware), and the register reads that pass
    // before it shows (the board is reconfiguring meanwhile and shows blanks).
    void SetReloadFirmware(const std::string& text, int readsUntilReady = 3);

    // ---- lines and clock --------------------------------------------------------------------
    void SetInputLine(int n, bool high);
    // The board's clock in microseconds. By default a steady clock; ManualClock freezes it so
    // tests move it with AdvanceMicroseconds.
    void UseManualClock();
    void AdvanceMicroseconds(std::uint64_t us);
    // Moves the manual clock forward to us (never back); switches to the manual clock.
    void SetMicroseconds(std::uint64_t us);
    std::uint64_t NowMicroseconds() const;

    // ---- pulse timing (simtiming.h) -----------------------------------------------------------
    // A snapshot of the channel trains and LED windows as programmed now.
    BoardTiming Timing() const;

    // ---- state ------------------------------------------------------------------------------
    std::uint32_t Register(int address) const;
    void SetRegister(int address, std::uint32_t value);
    void SetFirmwareText(const std::string& text);
    std::string FirmwareText() const;
    std::uint32_t ChannelOutputsOn() const;   // bit 2k / 2k+1: first / second output of channel k
    std::uint32_t LedOutputsOn() const;       // bit h: LED output h
    std::uint32_t AppliedPairMask() const;    // wire-in 0x04 as of the last apply
    std::uint32_t AppliedGateMask() const;    // wire-in 0x05 as of the last apply
    std::uint32_t AppliedLedMask() const;     // wire-in 0x07 as of the last apply
    std::uint32_t LastStartStrobe() const;
    std::uint32_t LastStopStrobe() const;
    int PulseCount(int line) const;
    std::uint32_t OutputLines() const;        // as wire-out 0x28 shows them now
    std::vector<unsigned char> Flash(std::uint32_t offset, std::uint32_t length) const;
    int ReloadCount() const;
    int BlockWriteCount() const;

    // ---- trace ------------------------------------------------------------------------------
    // One line per call on the board, in order: "wire-ins 02=0030 01=0000 00=8236",
    // "wire-outs", "trigger 40:1", "trigger-outs", "pipe-in 80 1024", "pipe-out a1 256".
    std::vector<std::string> Trace() const;
    // Every register write decoded from trigger 0x40 bit 1: (address, value).
    std::vector<std::pair<int, std::uint32_t>> RegisterWrites() const;
    void ClearTrace();

    // ---- port side (used by the backend's ports) --------------------------------------------
    ErrorCode PortCall();  // fault check at the start of every port call
    ErrorCode WriteWireIns(const std::array<std::uint32_t, kWireInCount>& values, std::uint32_t setMask);
    ErrorCode ReadWireOuts(std::array<std::uint32_t, kWireOutCount>& values);
    ErrorCode ActivateTriggerIn(int endpoint, int bit);
    ErrorCode ReadTriggerOuts(std::array<std::uint32_t, kTriggerOutCount>& fired);
    long WriteToPipeIn(int endpoint, long length, const unsigned char* data);
    long ReadFromPipeOut(int endpoint, long length, unsigned char* data);
    bool FrontPanelEnabled();

private:
    std::uint64_t NowLocked() const;
    std::uint32_t OutputLinesLocked() const;
    void BuildInfoBlockLocked(std::uint32_t address);
    void TraceLocked(std::string line);

    mutable std::mutex m_;
    BoardConfig config_;
    bool unplugged_ = false;
    int failCalls_ = 0;
    bool eraseStuck_ = false;
    int eraseUpdates_ = 3;
    bool writeStuck_ = false;
    bool reloadIgnored_ = false;
    std::string reloadFirmware_ = kRequiredFirmware;
    int reloadReads_ = 3;
    int readsUntilFirmware_ = -1;
    std::string pendingFirmware_;

    std::map<int, std::uint32_t> registers_;
    std::array<std::uint32_t, kWireInCount> wireIns_{};
    std::array<std::uint32_t, kTriggerOutCount> firedTriggers_{};
    std::uint32_t inputs_ = 0;
    std::uint64_t pulseEnd_[12] = {};
    int pulseCount_[12] = {};
    bool manualClock_ = false;
    std::uint64_t manualNow_ = 0;
    std::uint64_t clockStart_ = 0;

    std::uint32_t channelOutputsOn_ = 0, ledOutputsOn_ = 0;
    std::uint32_t pairMask_ = 0, gateMask_ = 0, ledMask_ = 0;
    std::uint32_t startStrobe_ = 0, stopStrobe_ = 0;
    bool timingApplied_ = false;     // trigger 0x40 bit 10 seen
    std::uint64_t timingEpoch_ = 0;  // board time of the last one

    std::vector<unsigned char> flash_;
    std::vector<unsigned char> pipeIn_;
    std::vector<unsigned char> flashReadOut_;
    std::vector<unsigned char> infoOut_;
    bool infoPrepared_ = false;
    int eraseRemaining_ = -1;      // trigger-out updates until the erase finishes; -1 idle
    std::uint32_t eraseProgress_ = 0;
    bool flashDonePending_ = false;
    int reloads_ = 0;
    int blockWrites_ = 0;

    std::vector<std::string> trace_;
    std::vector<std::pair<int, std::uint32_t>> registerWrites_;
};

class SimulatedBackend : public Backend {
public:
    // Adds a board at the end of the bus list (replaces one with the same serial).
    std::shared_ptr<SimXem7001> AddBoard(BoardConfig config);
    std::shared_ptr<SimXem7001> Board(const std::string& serial) const;
    // Takes the board off the list; its open ports answer DeviceGone.
    void Detach(const std::string& serial);

    std::vector<std::string> ListSerials() override;
    std::unique_ptr<BoardPort> Open(const std::string& serial) override;

    // The boards that NORV_RIG_TRIGGERBOX lists (none when it is unset or empty).
    static std::shared_ptr<SimulatedBackend> FromEnvironment();

private:
    mutable std::mutex m_;
    std::vector<std::shared_ptr<SimXem7001>> boards_;
};

} // namespace frontpanel::sim
