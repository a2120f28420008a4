// The board layer's calls over the current backend.
#include "platform/frontpanel/frontpanel.h"

#include "platform/frontpanel/simboard.h"

#include <dlfcn.h>

#include <mutex>

namespace frontpanel {

const char* const kLibraryFileName = "libnorv_frontpanel.so";

namespace {

std::mutex g_backendMutex;
std::shared_ptr<Backend> g_backend;
std::mutex g_loadMutex;
std::string g_loadError;

bool ValidWireIn(int ep) { return ep >= 0x00 && ep < 0x00 + kWireInCount; }
bool ValidWireOut(int ep) { return ep >= 0x20 && ep < 0x20 + kWireOutCount; }
bool ValidTriggerIn(int ep) { return ep >= 0x40 && ep < 0x60; }
bool ValidTriggerOut(int ep) { return ep >= 0x60 && ep < 0x60 + kTriggerOutCount; }

} // namespace

void SetBackend(std::shared_ptr<Backend> backend)
{
    std::scoped_lock lock(g_backendMutex);
    g_backend = std::move(backend);
}

std::shared_ptr<Backend> GetBackend()
{
    std::scoped_lock lock(g_backendMutex);
    if (!g_backend)
        g_backend = sim::SimulatedBackend::FromEnvironment();
    return g_backend;
}

bool LoadLib(const char* path)
{
    std::scoped_lock lock(g_loadMutex);
    if (!path || !*path) {
        g_loadError = "No library path given";
        return false;
    }
    // The program links this library already; loading the file at the path again checks that
    // it is a loadable library and hands back the same library when it is this one. The handle
    // is kept for the life of the process.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        g_loadError = reason ? reason : "The library cannot be loaded";
        return false;
    }
    g_loadError.clear();
    return true;
}

std::string LastLoadError()
{
    std::scoped_lock lock(g_loadMutex);
    return g_loadError;
}

void GetVersion(std::string& date, std::string& time)
{
    date = __DATE__;
    time = __TIME__;
}

std::string GetErrorString(int code)
{
    switch (code) {
    case NoError: return "No error";
    case Failed: return "The operation failed";
    case Timeout: return "The operation timed out";
    case DeviceNotOpen: return "The device is not open";
    case DeviceGone: return "The device is not connected";
    case InvalidEndpoint: return "Invalid endpoint address";
    case InvalidBlockSize: return "Invalid transfer length";
    case InvalidParameter: return "Invalid parameter";
    case UnsupportedFeature: return "Unsupported feature";
    default: return "Unknown error " + std::to_string(code);
    }
}

// ---- device list --------------------------------------------------------------------------------

DeviceList::DeviceList(const std::string& realm)
{
    if (!realm.empty())
        throw Error("Unknown device realm \"" + realm + "\"");
    std::shared_ptr<Backend> backend = GetBackend();
    if (!backend)
        throw Error("No device backend");
    serials_ = backend->ListSerials();
}

std::string DeviceList::GetSerial(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return serials_[static_cast<std::size_t>(index)];
}

// ---- device -------------------------------------------------------------------------------------

Device::Device(std::unique_ptr<BoardPort> port) : port_(std::move(port)) {}
Device::~Device() = default;

std::string Device::GetDeviceID()
{
    if (!port_)
        return {};
    std::string id = port_->GetDeviceID();
    if (id.size() > 32)
        id.resize(32);
    return id;
}

ErrorCode Device::GetDeviceInfo(DeviceInfo& info)
{
    if (!port_)
        return DeviceNotOpen;
    info = port_->GetDeviceInfo();
    if (info.deviceID.size() > 32)
        info.deviceID.resize(32);
    return NoError;
}

bool Device::IsFrontPanelEnabled()
{
    return port_ && port_->IsFrontPanelEnabled();
}

ErrorCode Device::SetWireInValue(int endpoint, std::uint32_t value, std::uint32_t mask)
{
    if (!port_)
        return DeviceNotOpen;
    if (!ValidWireIn(endpoint))
        return InvalidEndpoint;
    std::uint32_t& kept = wireIns_[static_cast<std::size_t>(endpoint)];
    kept = (kept & ~mask) | (value & mask);
    wireInsSet_ |= 1u << endpoint;
    return NoError;
}

ErrorCode Device::UpdateWireIns()
{
    if (!port_)
        return DeviceNotOpen;
    const ErrorCode result = port_->WriteWireIns(wireIns_, wireInsSet_);
    wireInsSet_ = 0;
    return result;
}

ErrorCode Device::UpdateWireOuts()
{
    if (!port_)
        return DeviceNotOpen;
    return port_->ReadWireOuts(wireOuts_);
}

std::uint32_t Device::GetWireOutValue(int endpoint) const
{
    if (!ValidWireOut(endpoint))
        return 0;
    return wireOuts_[static_cast<std::size_t>(endpoint - 0x20)] & 0xFFFFu;
}

ErrorCode Device::ActivateTriggerIn(int endpoint, int bit)
{
    if (!port_)
        return DeviceNotOpen;
    if (!ValidTriggerIn(endpoint) || bit < 0 || bit > 31)
        return InvalidEndpoint;
    return port_->ActivateTriggerIn(endpoint, bit);
}

ErrorCode Device::UpdateTriggerOuts()
{
    if (!port_)
        return DeviceNotOpen;
    return port_->ReadTriggerOuts(triggerOuts_);
}

bool Device::IsTriggered(int endpoint, std::uint32_t mask) const
{
    if (!ValidTriggerOut(endpoint))
        return false;
    return (triggerOuts_[static_cast<std::size_t>(endpoint - 0x60)] & mask) != 0;
}

long Device::WriteToPipeIn(int endpoint, long length, const unsigned char* data)
{
    if (!port_)
        return DeviceNotOpen;
    if (endpoint < 0x80 || endpoint > 0x9F)
        return InvalidEndpoint;
    if (length < 0 || (length > 0 && !data))
        return InvalidParameter;
    return port_->WriteToPipeIn(endpoint, length, data);
}

long Device::ReadFromPipeOut(int endpoint, long length, unsigned char* data)
{
    if (!port_)
        return DeviceNotOpen;
    if (endpoint < 0xA0 || endpoint > 0xBF)
        return InvalidEndpoint;
    if (length < 0 || (length > 0 && !data))
        return InvalidParameter;
    return port_->ReadFromPipeOut(endpoint, length, data);
}

// ---- manager ------------------------------------------------------------------------------------

FrontPanelManager::FrontPanelManager(const char* /*realm*/) {}
FrontPanelManager::~FrontPanelManager() = default;

std::unique_ptr<Device> FrontPanelManager::Open(const char* serial)
{
    if (!serial)
        return nullptr;
    std::shared_ptr<Backend> backend = GetBackend();
    if (!backend)
        return nullptr;
    std::unique_ptr<BoardPort> port = backend->Open(serial);
    if (!port)
        return nullptr;
    return std::make_unique<Device>(std::move(port));
}

} // namespace frontpanel
