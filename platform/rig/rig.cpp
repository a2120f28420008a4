#include "platform/rig/rig.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <pthread.h>

#include "platform/flycap/flycap.h"
#include "platform/win/diag.h"

namespace rig {

namespace {

constexpr std::uint32_t kGuidTag = 0x52494731;  // marks identifiers of simulated cameras
std::atomic<std::uint32_t> g_rigNumber{0};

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
        guid.value[2] = static_cast<std::uint32_t>(i);
        guid.value[3] = entry.serial;
        cameras_.push_back(std::make_shared<SimCamera>(entry, guid, static_cast<double>(periodUs_.load())));
    }
    backend_ = std::make_shared<RigBackend>(cameras_);
    epochUs_ = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
}

Rig::~Rig() { StopClock(); }

std::shared_ptr<SimCamera> Rig::CameraBySerial(std::uint32_t serial) const
{
    for (const auto& c : cameras_)
        if (c->Entry().serial == serial)
            return c;
    return nullptr;
}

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

int Rig::LedWavelength(std::uint64_t tick) const
{
    std::lock_guard<std::mutex> lock(ledMutex_);
    if (ledCycle_.empty())
        return 0;
    return ledCycle_[tick % ledCycle_.size()];
}

bool Rig::Gpio28(std::uint64_t tick) const
{
    std::lock_guard<std::mutex> lock(ledMutex_);
    return !ledCycle_.empty() && tick % ledCycle_.size() == 0;
}

void Rig::Step(unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        Tick(-1);
}

void Rig::Tick(std::int64_t atUs)
{
    std::lock_guard<std::mutex> lock(stepMutex_);
    std::uint64_t tick = ticks_.load();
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
    if (clock_.joinable())
        return;
    clockStop_ = false;
    clock_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "rig-clock");
        ClockLoop();
    });
}

void Rig::StopClock()
{
    {
        std::lock_guard<std::mutex> lock(clockMutex_);
        if (!clock_.joinable())
            return;
        clockStop_ = true;
    }
    clockCv_.notify_all();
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
        if (nowUs > atUs + period)
            atUs += (nowUs - atUs) / period * period;  // skip the ticks missed, stay on the grid
        clockCv_.wait_until(lock, base + std::chrono::microseconds(atUs), [this] { return clockStop_; });
    }
}

std::shared_ptr<flycap::Backend> Rig::CameraBackend() { return backend_; }

std::vector<SimUsbDevice> Rig::UsbDevices() const
{
    std::vector<SimUsbDevice> out;
    std::map<int, int> nextAddress;  // per bus; the controller's root hub is address 1
    auto address = [&](int bus) {
        auto it = nextAddress.find(bus);
        if (it == nextAddress.end())
            it = nextAddress.emplace(bus, 2).first;
        return it->second++;
    };
    for (int bus : description_.usbControllerBuses)
        out.push_back({static_cast<std::uint8_t>(bus), 1, kUsbControllerVendor, kUsbControllerProduct});
    for (const auto& c : cameras_) {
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

void InstallRig(std::shared_ptr<Rig> rig)
{
    std::shared_ptr<Rig> old;
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        old = g_active;
        g_active = rig;
    }
    flycap::SetBackend(rig ? rig->CameraBackend() : nullptr);
    if (old && old != rig)
        old->StopClock();
}

void UninstallRig() { InstallRig(nullptr); }

std::shared_ptr<Rig> ActiveRig()
{
    std::lock_guard<std::mutex> lock(g_activeMutex);
    return g_active;
}

std::shared_ptr<Rig> InstallRigFromSettings()
{
    std::string error;
    std::optional<RigDescription> d = RigFromSettings(&error);
    if (!d) {
        if (!error.empty())
            win::ReportDiagnostic("simulated rig not used: " + error);
        return nullptr;
    }
    auto rig = Rig::Create(*d);
    InstallRig(rig);
    rig->StartClock();
    return rig;
}

}  // namespace rig
