/*
 * Simulates a camera rig: a set of SimCamera objects, an optional simulated trigger box, and the
 * rig time that drives them. Without a box, Tick advances time by a period and ticks all the
 * cameras together; with one, BoxTick jumps to the next trigger edge or free-running frame and
 * ticks just the cameras due then. Either is driven by Step or by the thread StartClock starts,
 * and stepMutex_ keeps the two from interleaving. InstallRig makes a rig the active one and hands
 * its backends to the flycap and frontpanel layers.
 */
#include "platform/rig/rig.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <pthread.h>

#include "platform/flycap/flycap.h"
#include "platform/frontpanel/frontpanel.h"
#include "platform/win/diag.h"

namespace rig {

namespace {

constexpr std::uint32_t kGuidTag = 0x52494731;  // marks identifiers of simulated cameras
// Numbers the rigs created in this process, so cameras of two rigs get different identifiers even
// with the same serials.
std::atomic<std::uint32_t> g_rigNumber{0};

// Holds its own shared pointers to the cameras, so they outlive the rig for as long as the backend
// is in use.
class RigBackend : public flycap::Backend {
public:
    explicit RigBackend(std::vector<std::shared_ptr<SimCamera>> cameras) : cameras_(std::move(cameras)) {}

    std::vector<flycap::PGRGuid> Enumerate() override
    {
        std::vector<flycap::PGRGuid> out;
        for (const auto& c : cameras_)
            if (c->IsPresent())
                out.push_back(c->Guid());
        return out;
    }

    // Presence is checked again here because a camera can go away after it was enumerated. Opening
    // the same identifier twice returns the same SimCamera object; no match gives null.
    std::shared_ptr<flycap::Device> Open(const flycap::PGRGuid& guid) override
    {
        for (const auto& c : cameras_)
            if (c->Guid() == guid && c->IsPresent())
                return c;
        return nullptr;
    }

private:
    std::vector<std::shared_ptr<SimCamera>> cameras_;
};

std::mutex g_activeMutex;
std::shared_ptr<Rig> g_active;

}  // namespace

std::shared_ptr<Rig> Rig::Create(const RigDescription& description)
{
    return std::shared_ptr<Rig>(new Rig(description));
}

// Builds the whole rig first and then discards it if a camera reports a scene error. Only the
// first such camera is named, and `error` may be null.
std::shared_ptr<Rig> Rig::Create(const RigDescription& description, std::string* error)
{
    auto rig = Create(description);
    for (const auto& c : rig->cameras_)
        if (!c->SceneError().empty()) {
            if (error)
                *error = "camera " + std::to_string(c->Entry().serial) + ": " + c->SceneError();
            return nullptr;
        }
    return rig;
}

// A period that is not positive falls back to 33333 µs, about 30 frames a second.
Rig::Rig(const RigDescription& description)
    : description_(description), periodUs_(description.periodUs > 0 ? description.periodUs : 33333),
      ledCycle_(description.ledCycle)
{
    std::uint32_t number = ++g_rigNumber;
    for (std::size_t i = 0; i < description_.cameras.size(); ++i) {
        const RigCameraEntry& entry = description_.cameras[i];
        flycap::PGRGuid guid;
        guid.value[0] = kGuidTag;
        guid.value[1] = number;
        // The list index keeps identifiers distinct even if two entries carry the same serial.
        guid.value[2] = static_cast<std::uint32_t>(i);
        guid.value[3] = entry.serial;
        cameras_.push_back(std::make_shared<SimCamera>(entry, guid, static_cast<double>(periodUs_.load())));
    }
    backend_ = std::make_shared<RigBackend>(cameras_);

    // The trigger box and the wiring of the cameras' trigger inputs to its channel outputs.
    if (description_.triggerBox) {
        const RigTriggerBoxEntry& b = *description_.triggerBox;
        // Types 8 and 6 have their own configurations; every other type gets the three-wavelength
        // box.
        frontpanel::sim::BoardConfig config = b.type == 8   ? frontpanel::sim::TwoWavelengthBox(b.serial)
                                              : b.type == 6 ? frontpanel::sim::PlainTriggerBox(b.serial)
                                                            : frontpanel::sim::ThreeWavelengthBox(b.serial);
        boardBackend_ = std::make_shared<frontpanel::sim::SimulatedBackend>();
        board_ = boardBackend_->AddBoard(config);
        // From here on BoxTick and BoxClockLoop set the board's time from timeUs_, so box and
        // cameras share one time line.
        board_->UseManualClock();
    }
    // Behaviour cameras take the lower channels of the pairs in the camera list's order
    // (ascending serials): channel 3, 2, 1, 0.
    std::vector<std::uint32_t> behaviourSerials;
    for (const auto& c : cameras_)
        if (!c->Model().grasshopper)
            behaviourSerials.push_back(c->Entry().serial);
    std::sort(behaviourSerials.begin(), behaviourSerials.end());
    int grasshoppers = 0;
    for (const auto& c : cameras_) {
        // Grasshopper cameras share channel 4: the second one in the list goes to output 2, the
        // others to output 1.
        int channel = 3, output = 1;
        if (c->Model().grasshopper) {
            channel = 4;
            output = grasshoppers++ == 1 ? 2 : 1;
        } else {
            const auto rank = std::find(behaviourSerials.begin(), behaviourSerials.end(), c->Entry().serial) -
                              behaviourSerials.begin();
            // Serials 300, 100 and 200 rank as 2, 0 and 1, and so get channels 1, 3 and 2. From
            // the fifth camera on, the channel stays at 0.
            channel = rank < 4 ? 3 - static_cast<int>(rank) : 0;
        }
        // An explicit entry overrides the default. Channel 0 is a valid choice, so a negative
        // value means not set, while for outputs 0 does.
        if (c->Entry().triggerChannel >= 0)
            channel = c->Entry().triggerChannel;
        if (c->Entry().triggerOutput > 0)
            output = c->Entry().triggerOutput;
        // One entry per camera in the order of cameras_; NextBoxEventLocked relies on using the
        // same index for both.
        wiring_.emplace_back(channel, output);
    }
    // The wall clock is read once here and passed to each camera tick beside the rig time, which
    // itself may be stepped by hand.
    epochUs_ = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
}

// The clock thread uses this object, and destroying a std::thread that is still joinable ends the
// process, so the thread is joined first.
Rig::~Rig() { StopClock(); }

std::shared_ptr<SimCamera> Rig::CameraBySerial(std::uint32_t serial) const
{
    for (const auto& c : cameras_)
        if (c->Entry().serial == serial)
            return c;
    return nullptr;
}

// Counts the cameras that have a chessboard, including those already in the requested state.
int Rig::TakeBoardAway(bool away)
{
    int changed = 0;
    for (const auto& c : cameras_)
        if (c->Chessboard()) {
            c->TakeBoardAway(away);
            ++changed;
        }
    return changed;
}

// A negative sceneFrame means the current frame. With hold false the cameras are released, but the
// frame is still worked out and returned.
std::uint64_t Rig::HoldBoardStill(bool hold, std::int64_t sceneFrame)
{
    std::uint64_t frame = static_cast<std::uint64_t>(std::max<std::int64_t>(sceneFrame, 0));
    if (sceneFrame < 0) {
        // The scene frame of the last tick: the tick count without a box, the box's time in
        // clock periods with one (as the ticks give it to the cameras).
        std::lock_guard<std::mutex> lock(stepMutex_);
        const std::uint64_t ticks = ticks_.load();
        frame = board_ ? static_cast<std::uint64_t>(timeUs_ / std::max<std::int64_t>(1, periodUs_.load()))
                       : (ticks > 0 ? ticks - 1 : 0);
    }
    for (const auto& c : cameras_)
        if (c->Chessboard())
            c->HoldBoard(hold ? std::optional<std::uint64_t>(frame) : std::nullopt);
    return frame;
}

// Values that are not positive are ignored. A sleeping clock thread is not woken, so the new
// period counts from its next pass.
void Rig::SetPeriodUs(std::int64_t periodUs)
{
    if (periodUs > 0)
        periodUs_.store(periodUs);
}

void Rig::SetLedCycle(const std::vector<int>& wavelengths)
{
    std::lock_guard<std::mutex> lock(ledMutex_);
    ledCycle_ = wavelengths;
}

// The cycle repeats over the ticks: with three entries, tick 4 takes entry 4 % 3 = 1. An empty
// cycle gives 0.
int Rig::LedWavelength(std::uint64_t tick) const
{
    std::lock_guard<std::mutex> lock(ledMutex_);
    if (ledCycle_.empty())
        return 0;
    return ledCycle_[tick % ledCycle_.size()];
}

// High on the first tick of each LED cycle: ticks 0, 3 and 6 for a cycle of three. A cycle of one
// entry makes it high on every tick.
bool Rig::Gpio28(std::uint64_t tick) const
{
    std::lock_guard<std::mutex> lock(ledMutex_);
    return !ledCycle_.empty() && tick % ledCycle_.size() == 0;
}

std::int64_t Rig::TimeUs() const
{
    std::lock_guard<std::mutex> lock(stepMutex_);
    return timeUs_;
}

// An index past the last camera gives channel -1 and output 0.
std::pair<int, int> Rig::TriggerWiring(std::size_t camera) const
{
    return camera < wiring_.size() ? wiring_[camera] : std::pair<int, int>(-1, 0);
}

// The -1 means no clock time is imposed. With a box, one step is one event, which may tick only
// some of the cameras and need not last a period.
void Rig::Step(unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i) {
        if (board_)
            BoxTick(-1);
        else
            Tick(-1);
    }
}

// The caller must hold stepMutex_. Returns the time of the earliest event and lists in `due` the
// indices of all capturing cameras that share it.
std::int64_t Rig::NextBoxEventLocked(const frontpanel::sim::BoardTiming& timing, std::vector<std::size_t>* due)
{
    due->clear();
    std::int64_t next = -1;
    const auto after = static_cast<std::uint64_t>(timeUs_);
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        const SimCamera& c = *cameras_[i];
        if (!c.IsCapturing())
            continue;
        std::int64_t at = -1;
        if (c.IsTriggered()) {
            if (auto edge = frontpanel::sim::NextRisingEdge(timing, wiring_[i].first, wiring_[i].second, after))
                at = static_cast<std::int64_t>(*edge);
        } else {
            at = c.NextFreeRunUs(timeUs_);
        }
        if (at < 0)
            continue;
        // An earlier event drops the cameras gathered so far. With times 5000, 4000 and 4000,
        // `due` goes from {0} to {1} to {1, 2}.
        if (next < 0 || at < next) {
            next = at;
            due->clear();
        }
        if (at == next)
            due->push_back(i);
    }
    // With nothing due, time still moves on by one period, so stepping never stalls.
    return next >= 0 ? next : timeUs_ + periodUs_.load();
}

// Fires the next event and returns true. If notAfterUs is not negative and the event lies beyond
// it, nothing changes and the result is false.
bool Rig::BoxTick(std::int64_t notAfterUs)
{
    std::lock_guard<std::mutex> lock(stepMutex_);
    // The timing is taken once, so the edge search, the phase line and the LED states all describe
    // the same programming.
    const frontpanel::sim::BoardTiming timing = board_->Timing();
    std::vector<std::size_t> due;
    const std::int64_t at = NextBoxEventLocked(timing, &due);
    if (notAfterUs >= 0 && at > notAfterUs)
        return false;
    timeUs_ = at;
    board_->SetMicroseconds(static_cast<std::uint64_t>(at));
    const auto t = static_cast<std::uint64_t>(at);
    // The scene frame comes from time and not from the tick count, because cameras may be due at
    // different moments: with a period of 33333, events at 40000 and 50000 both show frame 1.
    const std::uint64_t sceneFrame = static_cast<std::uint64_t>(at / std::max<std::int64_t>(1, periodUs_.load()));
    const bool phase = frontpanel::sim::LedPhaseLine(timing, t);
    std::vector<int> lit;
    for (int h = 0; h < 4; ++h)
        if (frontpanel::sim::LedLit(timing, h, t) && timing.leds[static_cast<std::size_t>(h)].wavelength > 0)
            lit.push_back(timing.leds[static_cast<std::size_t>(h)].wavelength);
    for (std::size_t i : due) {
        SimCamera& c = *cameras_[i];
        // What the camera's emission filter lets through: the first of its excitation list
        // that is lit, or (with no list) the first lit LED.
        int wavelength = 0;
        // The order of the camera's list decides, not the order of the LEDs: a list of 470, 560
        // with 560 and 410 lit gives 560. If none of its wavelengths is lit, the value stays 0.
        const std::vector<int>& passes = c.Entry().excitation;
        if (passes.empty()) {
            wavelength = lit.empty() ? 0 : lit.front();
        } else {
            for (int nm : passes)
                if (std::find(lit.begin(), lit.end(), nm) != lit.end()) {
                    wavelength = nm;
                    break;
                }
        }
        // Runs with stepMutex_ held, which is not recursive, so code reached from here must not
        // call TimeUs or Step on this rig.
        c.Tick(sceneFrame, at, epochUs_, wavelength, phase);
    }
    ticks_.store(ticks_.load() + 1);
    return true;
}

// How late the running clock may be and still fire the ticks it missed.
constexpr std::int64_t kCatchUpLimitUs = 1000000;

void Rig::BoxClockLoop()
{
    using clock = std::chrono::steady_clock;
    std::int64_t startUs = 0;
    {
        std::lock_guard<std::mutex> lock(stepMutex_);
        startUs = timeUs_;
    }
    // Rig time goes on from where stepping left it, on the board's clock.
    const auto base = clock::now() - std::chrono::microseconds(startUs);
    auto rigNow = [&] {
        return std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - base).count();
    };
    std::unique_lock<std::mutex> lock(clockMutex_);
    while (!clockStop_) {
        // clockMutex_ is released while cameras are ticked, so StopClock and ClockRunning do not
        // have to wait for a frame to be made.
        lock.unlock();
        const std::int64_t period = std::max<std::int64_t>(1, periodUs_.load());
        std::int64_t now = rigNow();
        std::int64_t next = 0;
        {
            // This block only looks up the event. It must end before BoxTick is called, since
            // BoxTick takes the same mutex.
            std::lock_guard<std::mutex> step(stepMutex_);
            std::vector<std::size_t> due;
            next = NextBoxEventLocked(board_->Timing(), &due);
            // A box in hardware never misses a trigger, however busy the computer is: events
            // this thread woke too late for are still fired, one after the other, with their
            // own time stamps. Only events missed by more than a second (the process stopped
            // or suspended) are skipped: the next one is taken from the trains after now, so
            // time stamps stay on the box's grid.
            if (now > next + std::max(period, kCatchUpLimitUs)) {
                clockSkips_.fetch_add(1);
                // The maximum keeps rig time from running backwards.
                timeUs_ = std::max(timeUs_, now - 1);
                board_->SetMicroseconds(static_cast<std::uint64_t>(timeUs_));
                next = NextBoxEventLocked(board_->Timing(), &due);
            }
        }
        // BoxTick looks the event up again, as Step or new box settings may have changed it since;
        // passing `now` stops it from firing one that lies in the future.
        if (next <= now)
            BoxTick(now);
        lock.lock();
        if (clockStop_)
            break;
        now = rigNow();
        // After a late event there is no wait, so missed events follow each other without a pause.
        if (next > now) {
            // Woken at the event, or a period on at the latest, so a box reprogrammed in
            // between is followed.
            const std::int64_t wakeUs = std::min(next, now + period);
            clockCv_.wait_until(lock, base + std::chrono::microseconds(wakeUs), [this] { return clockStop_; });
        }
    }
}

void Rig::Tick(std::int64_t atUs)
{
    std::lock_guard<std::mutex> lock(stepMutex_);
    std::uint64_t tick = ticks_.load();
    // Keeps time strictly increasing: if stepping has already moved it to 500000 and the clock
    // asks for 400000, the tick gets 500001. A negative atUs adds one period instead, except on
    // the first tick, which keeps the starting time.
    if (tick > 0)
        timeUs_ = atUs >= 0 ? std::max(atUs, timeUs_ + 1) : timeUs_ + periodUs_.load();
    else if (atUs >= 0)
        timeUs_ = atUs;
    int wavelength = LedWavelength(tick);
    bool gpio = Gpio28(tick);
    for (const auto& c : cameras_)
        c->Tick(tick, timeUs_, epochUs_, wavelength, gpio);
    ticks_.store(tick + 1);
}

void Rig::StartClock()
{
    std::lock_guard<std::mutex> lock(clockMutex_);
    // A second call while the thread exists does nothing.
    if (clock_.joinable())
        return;
    clockStop_ = false;
    clock_ = std::thread([this] {
        // Linux limits thread names to 15 characters, so a longer name would be refused.
        pthread_setname_np(pthread_self(), "rig-clock");
        if (board_)
            BoxClockLoop();
        else
            ClockLoop();
    });
}

// Must not be called from the clock thread itself, which cannot join itself.
void Rig::StopClock()
{
    {
        std::lock_guard<std::mutex> lock(clockMutex_);
        if (!clock_.joinable())
            return;
        // Set under the mutex so the loop cannot miss it between testing the flag and going to
        // sleep.
        clockStop_ = true;
    }
    clockCv_.notify_all();
    // Joined without the mutex, because the loop needs it to wake up and leave.
    clock_.join();
    std::lock_guard<std::mutex> lock(clockMutex_);
    clock_ = std::thread();
}

bool Rig::ClockRunning() const
{
    std::lock_guard<std::mutex> lock(clockMutex_);
    return clock_.joinable() && !clockStop_;
}

void Rig::ClockLoop()
{
    using clock = std::chrono::steady_clock;
    // Rig time goes on from where stepping left it; every tick falls on base + k * period.
    std::int64_t atUs = 0;
    {
        std::lock_guard<std::mutex> lock(stepMutex_);
        // After stepping, the first tick falls one period after the last; on a fresh rig it falls
        // at 0.
        atUs = ticks_.load() > 0 ? timeUs_ + periodUs_.load() : 0;
    }
    const auto base = clock::now() - std::chrono::microseconds(atUs);
    std::unique_lock<std::mutex> lock(clockMutex_);
    while (!clockStop_) {
        lock.unlock();
        Tick(atUs);
        lock.lock();
        const std::int64_t period = periodUs_.load();
        atUs += period;
        const std::int64_t nowUs =
            std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - base).count();
        // Ticks late by up to a second are caught up, one after the other; later ones are
        // skipped, staying on the grid.
        if (nowUs > atUs + std::max(period, kCatchUpLimitUs)) {
            clockSkips_.fetch_add(1);
            // Whole periods only: with atUs at 100000, now at 2100000 and a period of 33333,
            // 2000000 / 33333 = 60 periods are added, giving 2099980.
            atUs += (nowUs - atUs) / period * period;
        }
        // Returns at once if the time has already passed, which is how late ticks catch up.
        clockCv_.wait_until(lock, base + std::chrono::microseconds(atUs), [this] { return clockStop_; });
    }
}

std::shared_ptr<flycap::Backend> Rig::CameraBackend() { return backend_; }

std::vector<SimUsbDevice> Rig::UsbDevices() const
{
    std::vector<SimUsbDevice> out;
    std::map<int, int> nextAddress;  // per bus; the controller's root hub is address 1
    // Hands out addresses per bus from 2 upwards, so two cameras on bus 3 get 2 and 3.
    auto address = [&](int bus) {
        auto it = nextAddress.find(bus);
        if (it == nextAddress.end())
            it = nextAddress.emplace(bus, 2).first;
        return it->second++;
    };
    for (int bus : description_.usbControllerBuses)
        out.push_back({static_cast<std::uint8_t>(bus), 1, kUsbControllerVendor, kUsbControllerProduct});
    for (const auto& c : cameras_) {
        // A camera with no bus or one taken away is not listed and uses up no address, so later
        // devices on that bus move down.
        if (c->Entry().usbBus <= 0 || !c->IsPresent())
            continue;
        out.push_back({static_cast<std::uint8_t>(c->Entry().usbBus),
                       static_cast<std::uint8_t>(address(c->Entry().usbBus)), kCameraVendor,
                       c->Model().usbProduct});
    }
    for (const RigUsbDeviceEntry& u : description_.usbDevices)
        out.push_back({static_cast<std::uint8_t>(u.bus),
                       static_cast<std::uint8_t>(u.address > 0 ? u.address : address(u.bus)), u.vendorId,
                       u.productId});
    return out;
}

// A null rig uninstalls the current one. The lock covers only the exchange; `old` keeps the
// previous rig alive until the layers have been switched over.
void InstallRig(std::shared_ptr<Rig> rig)
{
    std::shared_ptr<Rig> old;
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        old = g_active;
        g_active = rig;
    }
    flycap::SetBackend(rig ? rig->CameraBackend() : nullptr);
    // The rig's trigger box is the board layer's only board; a rig without one leaves the
    // board layer as it was, unless the rig before it had put its box there.
    if (rig && rig->BoardBackend())
        frontpanel::SetBackend(rig->BoardBackend());
    else if (old && old->BoardBackend())
        frontpanel::SetBackend(nullptr);
    // Installing the same rig again leaves its clock running.
    if (old && old != rig)
        old->StopClock();
}

void UninstallRig() { InstallRig(nullptr); }

// Returns a shared pointer, so the caller's rig stays valid even if another is installed
// meanwhile.
std::shared_ptr<Rig> ActiveRig()
{
    std::lock_guard<std::mutex> lock(g_activeMutex);
    return g_active;
}

std::shared_ptr<Rig> InstallRigFromSettings()
{
    std::string error;
    std::optional<RigDescription> d = RigFromSettings(&error);
    // Settings that yield no rig and no error text return null without a report; with a text, the
    // reason is reported first.
    if (!d) {
        if (!error.empty())
            win::ReportDiagnostic("simulated rig not used: " + error);
        return nullptr;
    }
    auto rig = Rig::Create(*d, &error);
    if (!rig) {
        win::ReportDiagnostic("simulated rig not used: " + error);
        return nullptr;
    }
    // The backends are in place before the clock produces its first tick.
    InstallRig(rig);
    rig->StartClock();
    return rig;
}

}  // namespace rig
