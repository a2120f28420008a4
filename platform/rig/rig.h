// The simulated rig: the devices of a rig description on one clock.
//
// Without a trigger box, each tick of the clock triggers the cameras and lights the next
// excitation LED of the cycle, which sets GPIO bit 28 of the fiber camera's frame (on the
// cycle's first LED) and picks the wavelength its scene shows.
//
// With a trigger box (rigfile.h), the box paces the rig: the rig's time is the board's clock,
// and each tick is the next camera event, the soonest of the rising edges of the channel
// outputs the triggered cameras are wired to and the due times of free-running cameras (or,
// with none of them, one clock period later). At each event the LEDs the box lights pick the
// wavelength a fiber camera sees, and the box's LED phase line sets GPIO bit 28.
//
// The clock runs either stepped (Step(n), for deterministic tests without sleeping) or on its
// own thread with absolute deadlines (StartClock, the live road).
//
// Installing a rig makes its cameras the camera layer's bus, its USB devices part of the USB
// census and its trigger box the board layer's only board; with no rig installed the program
// sees only the real machine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/flycap/backend.h"
#include "platform/frontpanel/simboard.h"
#include "platform/rig/rigfile.h"
#include "platform/rig/simcamera.h"

namespace rig {

struct SimUsbDevice {
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

class Rig : public std::enable_shared_from_this<Rig> {
public:
    static std::shared_ptr<Rig> Create(const RigDescription& description);
    // The same, but null with the reason in *error when a camera's scene cannot be had (a
    // video file that cannot be played).
    static std::shared_ptr<Rig> Create(const RigDescription& description, std::string* error);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    const RigDescription& Description() const { return description_; }

    // Cameras in description order (the bus order).
    const std::vector<std::shared_ptr<SimCamera>>& Cameras() const { return cameras_; }
    std::shared_ptr<SimCamera> CameraBySerial(std::uint32_t serial) const;
    // After a 3D calibration: the board is taken away and the marked animal put in its place,
    // so every chessboard camera shows its colour markers from its next frame on (false brings
    // the board back). The number of chessboard cameras changed.
    int TakeBoardAway(bool away = true);
    // The person holds the board still in the pose it has now (or in the pose of scene frame
    // `sceneFrame` when that is not negative), as for a calibration's reference frame, which
    // every camera must see in one pose (false: moves it on again). Returns the scene frame
    // whose pose is held (ChessboardScene::BoardPoseAt).
    std::uint64_t HoldBoardStill(bool hold = true, std::int64_t sceneFrame = -1);

    // The clock. The period may be changed at any time; it applies from the next tick.
    void SetPeriodUs(std::int64_t periodUs);
    std::int64_t PeriodUs() const { return periodUs_.load(); }
    // Runs n ticks now, on the calling thread; every camera that is due hands its frame to the
    // camera layer before Step returns (the image callbacks then run on their own threads).
    void Step(unsigned int n = 1);
    // Ticks run so far.
    std::uint64_t Ticks() const { return ticks_.load(); }
    // Times the running clock woke more than a second late and skipped the ticks it missed
    // (the process stopped or suspended; stepping never skips).
    std::uint64_t ClockSkips() const { return clockSkips_.load(); }
    // Rig time of the last tick, microseconds since the rig started.
    std::int64_t TimeUs() const;
    // The LED cycle and which wavelength is lit on a tick (the rig without a trigger box).
    void SetLedCycle(const std::vector<int>& wavelengths);
    int LedWavelength(std::uint64_t tick) const;
    bool Gpio28(std::uint64_t tick) const;

    // The clock thread ("rig-clock"): ticks at absolute deadlines start + k * period (with a
    // trigger box: at the events' times, waking at least once a period so a reprogrammed box
    // is followed), and the frames' time stamps are those deadlines; ticks the thread wakes
    // too late for are caught up, one after the other, unless they are more than a second
    // late (then they are skipped). Stepping while the clock runs is allowed (the
    // ticks interleave: stepMutex_ serialises ticks and guards the rig time and the board's
    // clock; holding it, a tick takes the board's lock and each camera's lock one at a time,
    // and the board never calls back into the rig).
    // StopClock returns when the thread has ended.
    void StartClock();
    void StopClock();
    bool ClockRunning() const;

    // The camera layer's view of this rig.
    std::shared_ptr<flycap::Backend> CameraBackend();

    // USB devices for the census: the controllers, the cameras with a bus and the other
    // devices of the description, with their addresses.
    std::vector<SimUsbDevice> UsbDevices() const;

    // The trigger box of the description (null without one), the board layer's backend that
    // lists it, and the channel and output (1 first, 2 second) camera i's trigger input is
    // wired to.
    std::shared_ptr<frontpanel::sim::SimXem7001> TriggerBox() const { return board_; }
    std::shared_ptr<frontpanel::Backend> BoardBackend() const { return boardBackend_; }
    std::pair<int, int> TriggerWiring(std::size_t camera) const;

private:
    explicit Rig(const RigDescription& description);
    // One tick at rig time atUs (-1: one period after the last tick).
    void Tick(std::int64_t atUs);
    void ClockLoop();
    // Trigger-box pacing (stepMutex_ held by the callers of the Locked ones): the time of the
    // next event after the last tick and the cameras due then; an idle event (no camera due)
    // lies one period on.
    std::int64_t NextBoxEventLocked(const frontpanel::sim::BoardTiming& timing, std::vector<std::size_t>* due);
    // Runs the next event when it is due by notAfterUs (-1: whenever it is); false when not.
    bool BoxTick(std::int64_t notAfterUs);
    void BoxClockLoop();

    RigDescription description_;
    std::vector<std::shared_ptr<SimCamera>> cameras_;
    std::shared_ptr<flycap::Backend> backend_;
    std::shared_ptr<frontpanel::sim::SimulatedBackend> boardBackend_;
    std::shared_ptr<frontpanel::sim::SimXem7001> board_;
    std::vector<std::pair<int, int>> wiring_;  // per camera: channel, output
    std::atomic<std::int64_t> periodUs_;
    std::atomic<std::uint64_t> ticks_{0};
    std::atomic<std::uint64_t> clockSkips_{0};
    std::int64_t timeUs_ = 0;   // rig time of the last tick, guarded by stepMutex_
    std::int64_t epochUs_ = 0;  // wall-clock time the rig started, for time stamps
    mutable std::mutex ledMutex_;
    std::vector<int> ledCycle_;
    mutable std::mutex stepMutex_;
    mutable std::mutex clockMutex_;
    std::condition_variable clockCv_;
    std::thread clock_;
    bool clockStop_ = false;
};

// The process-wide rig: Install sets the camera layer's backend and the USB census's
// simulated devices; Uninstall (or installing null) gives the real machine back.
void InstallRig(std::shared_ptr<Rig> rig);
void UninstallRig();
std::shared_ptr<Rig> ActiveRig();

// The program's start: installs the rig that the environment or the registry asks for
// (rigfile.h) and starts its clock. Returns it, or null when none is asked for; a rig file
// that cannot be read is reported through win::ReportDiagnostic and no rig is installed.
std::shared_ptr<Rig> InstallRigFromSettings();

}  // namespace rig
