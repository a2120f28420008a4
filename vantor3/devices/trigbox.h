// The trigger-box driver: the one QVX_TrigBox of the process, its request protocol and worker
// thread. The box is an FPGA board on USB (platform/frontpanel) that produces the camera
// trigger pulses, switches the excitation LEDs and drives and reads twelve digital output and
// twelve digital input lines.
//
// Nobody but the worker drives the box during a run: a requester takes the trigger-box lock,
// stores the arguments, sets a request flag and signals "TrigBoxEvent" (the Request* methods
// below do exactly that and refuse while the box is not open); the worker serves the flags in
// a fixed order, one pass at a time, holding the lock.
//
// Threads and locks:
// - m_lock (the trigger-box lock) guards the request flags and their arguments, the channel
//   records, the LED table's box-facing fields and every call on the board. A thread that holds
//   a source processor's lock may take it; a thread that holds it never takes another lock.
// - The worker thread ("trigbox-worker", time-critical priority) is the only thread that serves
//   requests. It blocks on "TrigBoxEvent" (with a time-out) and resets the event under the lock
//   once no flag is pending, so it never spins; a request posted at any time is served.
// - The start-up caller (identification, firmware check and update, LED table) runs on the
//   user-interface thread before requests are posted; the direct calls SetChannelTime and
//   SetLedPower from other threads take the lock around the call.
// - IsOpen, the line states and the LED on flags may be read without the lock (single values;
//   a stale value is acceptable).
//
// Failures: every board call is checked. A board that no longer answers is marked closed with
// a coded log line (C824) and from then on requests are refused; another failed call ends the
// sequence it belongs to with C825.
#pragma once

#include "platform/frontpanel/frontpanel.h"
#include "platform/win/kernel.h"
#include "vantor3/core/namedvaluearray.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The library load's serial list: the first four serials of the start-up device list.
struct FrontPanelSerialList {
    int count = 0;
    std::string serials[4];
};

// The start-up device list (built by BuildFrontPanelDeviceList during static initialisation;
// null before and after) and the serial list that LoadFrontPanelLibrary fills from it.
extern frontpanel::DeviceList* FrontPanelDeviceList;
extern FrontPanelSerialList g_frontPanelSerials;

// Builds the device list once (throws frontpanel::Error when it cannot be built); Release
// destroys it. Rebuilding after a release is allowed (tests).
void BuildFrontPanelDeviceList();
void ReleaseFrontPanelDeviceList();

// Checks that the board library lies in folder (the program folder, with or without a trailing
// separator), loads it, logs its build and re-reads the serial list. False when the file is
// missing (C817) or cannot be loaded (C818, with the reason in a "GetLastError" message box).
bool LoadFrontPanelLibrary(const std::string& folder);

// One of the eight pulse channels: the values last written to its registers.
struct TrigBoxChannel {
    std::uint32_t innerPeriod = 0, innerStart = 0, innerEnd = 0;
    std::uint32_t outerPeriod = 0, outerStart = 0, outerEnd = 0;
    std::uint32_t cyclePeriod = 0, cycleStart = 0;
    std::uint8_t enabled = 0; // the pair takes part in the photometry configuration
    std::uint8_t on = 0;      // the pair's camera is switched on
    std::int32_t multiplier = 0;
};

struct TrigBoxDigitalOutput {
    std::int32_t level = 0; // kept at 0 by the driver
    std::int32_t mode = 0;  // 0 pulse output, 1 level output
    std::uint8_t inUse = 0;
    std::uint8_t state = 0;
};

struct TrigBoxDigitalInput {
    std::uint8_t inUse = 0;
    std::uint8_t state = 0;
};

// Waits the driver makes; tests shorten them.
struct TrigBoxTiming {
    DWORD workerIdleTimeoutMs = 1000; // the worker's wait for "TrigBoxEvent"
    DWORD eraseWaitMs = 200;          // between erase progress polls
    DWORD calibrationWaitMs = 1;      // between flash-read completion polls
    DWORD firmwarePollMs = 200;       // between firmware-text reads after a reload
    int firmwarePolls = 150;          // reads after a reload before the update gives up
    std::function<void(DWORD)> sleep; // empty: Sleep
};

// The worker's thread function (box = the QVX_TrigBox).
DWORD TrigBoxWorkerThread(LPVOID box);

class QVX_TrigBox : public frontpanel::FrontPanelManager {
public:
    static constexpr const char* kRequiredFirmware = "41-93-K-02-P12";
    static constexpr const char* kEventName = "TrigBoxEvent";

    // Request flags, in the worker's order of service.
    enum Request : int {
        ReqApplyConfiguration,
        ReqConfigurationReset,
        ReqStartFixedSet,
        ReqStopFixedSet,
        ReqStartAllPairs,
        ReqStopAllPairs,
        ReqPairFirstOutputsOn,
        ReqAllChannelOutputsOff,
        ReqFrameRate,
        ReqLedPower0,
        ReqLedPower1,
        ReqLedPower2,
        ReqLed0On,
        ReqLed0Off,
        ReqLed1On,
        ReqLed1Off,
        ReqLed2On,
        ReqLed2Off,
        ReqAllLedsOff,
        ReqRestoreLedTiming,
        ReqLedContinuous0,
        ReqLedContinuous1,
        ReqLedContinuous2,
        ReqPhotometryOutputsOn,
        ReqResetOutputLine,
        ReqLineTime,
        ReqFireOutputLine,
        ReqOutputLineOff,
        ReqAllOutputLinesOff,
        ReqReadLines,
        ReqReadInputs,
        ReqMultiplierOff,
        ReqMultiplierOn,
        ReqMultiplierChange,
        kRequestCount
    };
    // Requests of one channel pair (lower channel c = 3 - pair, upper u = 4 + pair).
    enum PairRequest : int {
        PairStart,
        PairStop,
        PairFirstOnLower,
        PairFirstOnUpper,
        PairSecondOnLower,
        PairSecondOnUpper,
        PairFirstOffLower,
        PairFirstOffUpper,
        PairSecondOffLower,
        PairSecondOffUpper,
        kPairRequestCount
    };

    // Creates the event, the lock and the worker thread. The box stays closed until
    // IdentifyBox accepts one. Throws std::runtime_error when the worker cannot be started.
    explicit QVX_TrigBox(TrigBoxTiming timing = {});
    // Switches every digital output off and, in types 7 and 8, every LED (carried out by the
    // worker before it stops), then stops the worker and closes the box.
    ~QVX_TrigBox() override;

    // ---- identification and link (user-interface thread, before requests) ----------------
    bool IdentifyBox();
    bool IsOpen() const { return m_open.load(); }
    void OnDeviceAdded(const char* serial) override;
    void OnDeviceRemoved(const char* serial) override;

    // ---- register protocol (caller holds m_lock) -----------------------------------------
    bool WriteRegister(std::uint32_t address, std::uint32_t value);
    bool WriteRegisterHalves(std::uint32_t address, std::uint32_t high, std::uint32_t low);
    // The low 16 bits of the register (0 when the box does not answer).
    std::uint32_t ReadRegister(std::uint32_t address);
    void ReadFirmwareVersion();
    bool IsRequiredFirmware() const;
    // Fills 128 bytes from the information block at address; false when the box did not answer.
    bool ReadInfoBlock(std::uint32_t address, unsigned char out[128]);
    void ReadBoxInfo();
    bool IsMultiWavelengthBox() const;
    bool IsTwoWavelengthBox() const;

    // ---- pulse channels and configuration (worker, holding m_lock) -----------------------
    void SetFrameRate(int rate);
    void SetFrameMultiplier(int multiplier);
    std::uint32_t ComputeCommonPeriod() const;
    void WriteEnableMasks();
    void ApplyPairEnableMasks();
    void SwitchChannelOutput(int pair, bool upper, bool second, bool on);
    void SwitchOffAllChannelOutputs();
    void SwitchOnPairFirstOutputs();
    void SwitchOffLowerSecondOutputs();
    void SwitchOffUpperSecondOutputs();
    void SwitchOnUpperSecondOutputs();
    void ClearSwitchMasks();
    void SwitchOnPhotometryOutputs();
    void StartPairChannels(int pair);
    void StopPairChannels(int pair);
    void SetModeBit(bool on);
    void ApplySystemConfiguration(int count, const std::uint8_t* cameraFlags);
    void ConfigureType6(int count, const std::uint8_t* cameraFlags);
    void ConfigureType7(int count, const std::uint8_t* cameraFlags);
    void ConfigureType8(int count, const std::uint8_t* cameraFlags);
    // Sets the on flag of both records of the pair (caller holds m_lock).
    void SetCameraPairOn(int pair, bool on);

    // ---- digital lines ---------------------------------------------------------------------
    std::string GetDigitalInputName(int n) const;
    std::string GetDigitalOutputName(int n) const;
    std::string GetDigitalOutputShortName(int n) const;
    // The level word of channel ch's output entry (0 active low, 1 active high; the driver
    // keeps it at 0); 0 for a channel outside 0-11.
    int GetDigitalOutputActiveLevel(int ch) const;
    static int ChannelToIndex(int ch);
    bool GetDigitalInputState(int n) const;
    bool GetDigitalOutputState(int n) const;
    void SetDigitalOutputMode(int n, int mode);
    // Register 64 + n = seconds in microseconds, rounded half away from zero (direct callers
    // take m_lock first).
    void SetChannelTime(int n, double seconds);
    void ReadDigitalInputs();
    void ReadDigitalLines();
    void SwitchOffDigitalOutput(int n);
    void SwitchOffDigitalOutputs();

    // ---- LEDs --------------------------------------------------------------------------------
    void CreateLedTable(int n);
    void ReadLedModules();
    void ReadLedCalibration();
    // Stores the power and writes entry e's drive code; a power outside 0..maximum (or an entry
    // that does not exist) is refused with C826 and false.
    bool SetLedPower(int e, double power);
    void SetLedPowerValue(int e, double power);
    void SetLedOnFlag(int e, bool on);
    void SwitchLed(int e, bool on);
    void SwitchAllLeds(bool on);
    void SetLedOutputs(bool on);
    void SetLedContinuous(int e);
    void RestoreLedTiming();
    // Names other callers know these by.
    void SetLedCurrentValue(int e, double power) { SetLedPowerValue(e, power); }
    void SetLedEnabledValue(int e, bool on) { SetLedOnFlag(e, on); }
    void SetAllLedsEnabled(bool on) { SwitchAllLeds(on); }
    void LeaveTestMode() { RestoreLedTiming(); }
    std::string GetBlueWavelengthText() const;
    std::string GetUvWavelengthText() const;
    std::string GetLimeWavelengthText() const;

    // ---- firmware ----------------------------------------------------------------------------
    // Writes the program's configuration image (or the given one) into the box's flash, reloads
    // it and waits (bounded) until the box reports the required firmware. Takes m_lock for the
    // whole update.
    bool UpdateFirmware();
    bool UpdateFirmware(const std::vector<unsigned char>& image);

    // ---- requests (any thread; false when the box is not open or an argument is refused) --
    bool PostRequest(Request request);
    bool PostPairRequest(int pair, PairRequest request);
    bool RequestApplyConfiguration(int count, const std::uint8_t* cameraFlags);
    bool RequestFrameRate(int rate);
    bool RequestLedPower(int e, double power);
    bool RequestLed(int e, bool on);
    bool RequestLedContinuous(int e);
    bool RequestMultiplier(Request kind, int multiplier);
    bool RequestResetOutputLine(int n);
    bool RequestLineTime(int n, float seconds);
    // The same as RequestLineTime, by the digital channel's table index.
    bool RequestPulseDuration(int n, float seconds) { return RequestLineTime(n, seconds); }
    bool RequestFireOutputLine(int n);
    bool RequestOutputLineOff(int n);
    bool IsRequestPending(Request request) const;
    // Waits until the worker has no request left (tests, and callers that must know the box
    // has been programmed). False on time-out.
    bool WaitUntilIdle(DWORD timeoutMs) const;
    // How often the worker woke up and how many passes served a request.
    std::uint64_t WorkerWakeups() const { return m_workerWakeups.load(); }
    std::uint64_t WorkerPasses() const { return m_workerPasses.load(); }

    // ---- members read by other subsystems ---------------------------------------------------
    std::string m_serialNumber;
    std::string m_deviceId;
    std::string m_firmware;
    std::int32_t m_identState = 0; // 0 no box, 1 accepted and open, 2 rack-mount box seen
    // Polarities: inputs 1-6, inputs 7-12, outputs 1-6, outputs 7-12; 0 "(LT)", 1 "(HT)".
    std::int32_t m_polarity[4] = {1, 0, 1, 0};
    std::int32_t m_systemType = 0;
    std::int32_t m_ledCount = 3;
    // Name = part number, value = LED scale, elements = the LED table: per entry first = power,
    // second = maximum, index = LED output (-1 none), name = colour, value = wavelength digits,
    // flag = on, coefficients c0..c3, words[0]/[1] = cycle period and start.
    NamedValueArray m_boxInfo;
    // Lower records of pairs 0-3 (channels 3, 2, 1, 0), then the upper ones (channels 4-7).
    TrigBoxChannel m_channels[8];
    std::int32_t m_frameRate = 30;
    mutable CRITICAL_SECTION m_lock;
    // Kept here by the main frame's LED test modes; the driver does not use them.
    float m_testCameraValue = 0.0f;
    double m_testLedPower[3] = {0.0, 0.0, 0.0};
    TrigBoxDigitalOutput m_digitalOutputs[12];
    TrigBoxDigitalInput m_digitalInputs[12];
    // Requested LED powers, one per LED entry (RequestLedPower stores them).
    std::vector<double> m_requestedLedPower;

    // Record of channel k (0-7).
    TrigBoxChannel& ChannelRecord(int k) { return m_channels[k < 4 ? 3 - k : k]; }
    frontpanel::Device* Device() { return m_device.get(); }

private:
    friend DWORD TrigBoxWorkerThread(LPVOID box);
    void WorkerLoop();
    bool AnyRequestPendingLocked() const;
    void ServeOnePassLocked();
    bool ServePairLocked(int pair);
    void SignalLocked();

    // Checked board calls: false when there is no box or the call failed.
    bool Check(long result, const char* what);
    void MarkClosed(const char* what, long result);
    bool SetWire(int endpoint, std::uint32_t value);
    bool UpdateWireIns();
    bool UpdateWireOuts();
    std::uint32_t WireOut(int endpoint) const;
    bool Trigger(int endpoint, int bit);
    bool UpdateTriggerOuts();
    bool IsTriggered(int endpoint) const;
    bool PipeIn(int endpoint, long length, const unsigned char* data);
    bool PipeOut(int endpoint, long length, unsigned char* data);
    bool ReadRegister32(std::uint32_t address, std::uint32_t& value);
    void Wait(DWORD ms) const;

    bool IsLive(int pair) const;
    void WriteChannel(int k, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                      std::uint32_t e, std::uint32_t f);
    void WriteSwitch(std::uint32_t mask, int bit);
    void WriteStrobe(std::uint32_t mask, int bit);
    void ConfigurePhotometry(int type, int count, const std::uint8_t* cameraFlags);
    std::uint32_t LedBits(int entries) const;
    int LedOutput(int e) const;
    void ConfigurationReset();
    void ModifyOutputLevels(int n, bool set);
    std::string WavelengthText(const char* colour, const char* fallback) const;

    TrigBoxTiming m_timing;
    std::unique_ptr<frontpanel::Device> m_device;
    std::atomic<bool> m_open{false};

    HANDLE m_event = nullptr;     // "TrigBoxEvent", manual reset
    HANDLE m_idleEvent = nullptr; // set while no request is pending
    HANDLE m_worker = nullptr;
    DWORD m_workerId = 0;
    bool m_stopWorker = false;
    std::atomic<std::uint64_t> m_workerWakeups{0};
    std::atomic<std::uint64_t> m_workerPasses{0};

    std::uint8_t m_requests[kRequestCount] = {};
    std::uint8_t m_pairRequests[4][kPairRequestCount] = {};
    int m_applyCount = 0;
    std::uint8_t m_applyFlags[8] = {};
    std::int32_t m_multiplierArg = 0;
    // Pending lines per line request (bit n for table index n) and each line's time.
    std::uint16_t m_resetLines = 0, m_timeLines = 0, m_fireLines = 0, m_offLines = 0;
    float m_lineSeconds[12];
};

// Holds the box's lock (m_lock) for a scope, so that it is left also when the code it guards
// throws.
class QVX_TrigBoxLock {
public:
    explicit QVX_TrigBoxLock(QVX_TrigBox& box) : m_box(box) { EnterCriticalSection(&m_box.m_lock); }
    ~QVX_TrigBoxLock() { LeaveCriticalSection(&m_box.m_lock); }
    QVX_TrigBoxLock(const QVX_TrigBoxLock&) = delete;
    QVX_TrigBoxLock& operator=(const QVX_TrigBoxLock&) = delete;

private:
    QVX_TrigBox& m_box;
};

// The process's one trigger box, built by the TriggerBoxDriver start-up stage (null before).
extern QVX_TrigBox* g_pTrigBox;
QVX_TrigBox& TheTrigBox();

// The program's trigger-box configuration image (a generated stand-in of the real image's size
// and layout; see trigbox_image.cpp).
const std::vector<unsigned char>& TrigBoxConfigurationImage();

// Registers the start-up objects of the devices subsystem: FrontPanelDeviceList (stage
// FrontPanelDeviceList) and the trigger box (stage TriggerBoxDriver). main calls it before
// RunStaticInitializers.
void RegisterDeviceInitializers();
