// QVX_TrigBox: life cycle, library load, identification of the box and the register protocol
// over the board's endpoints.
#include "vantor3/devices/trigbox.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/staticinit.h"
#include "vantor3/core/vantorapp.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

// Finds and opens the trigger-box board, keeps its link state and turns register, text and block
// accesses into checked board calls. The library load copies up to four serials from the start-up
// device list, and IdentifyBox tries them in order until one board is accepted. The register
// protocol then runs over small wrappers that return false without a device, so a sequence joined
// by && stops at its first failing step. The device pointer, the open flag and the request flags
// are shared with the worker thread under m_lock.
frontpanel::DeviceList* FrontPanelDeviceList = nullptr;
FrontPanelSerialList g_frontPanelSerials;
QVX_TrigBox* g_pTrigBox = nullptr;

namespace {

// The line number comes from the caller, so the log points at the failing place and not at this
// helper. The text goes through "%s", so a percent sign in a path or board message is not read as
// a format.
void LogCoded(int line, const char* code, const std::string& text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.LogCode(code, "%s", text.c_str());
}

// Text beyond 1199 characters is cut off. A format with a single %s simply ignores b.
std::string Format(const char* format, const std::string& a, const std::string& b = {})
{
    char text[1200];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
    return text;
}

// Assembles the bits from byte 7 down to byte 0, so the result does not depend on the alignment of
// the source. Bytes 00 00 00 00 00 00 F0 3F give 0x3FF0000000000000, which is 1.0.
double ReadDoubleLE(const unsigned char* at)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | at[i];
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// ---- start-up device list and library -------------------------------------------------------------

void BuildFrontPanelDeviceList()
{
    if (FrontPanelDeviceList)
        return;
    FrontPanelDeviceList = new frontpanel::DeviceList("");
}

void ReleaseFrontPanelDeviceList()
{
    delete FrontPanelDeviceList;
    FrontPanelDeviceList = nullptr;
}

bool LoadFrontPanelLibrary(const std::string& folder)
{
    const std::string path = JoinPath(folder, frontpanel::kLibraryFileName);

    // With the error code argument, an unreadable path counts as a missing file instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        LogCoded(__LINE__, "C817", Format("File %s doesn't exist.", path));
        return false;
    }
    if (!frontpanel::LoadLib(path.c_str())) {
        const std::string reason = frontpanel::LastLoadError();
        if (CVantorApp* app = GetVantorApp())
            app->Prompts().ShowWarning("GetLastError", reason);
        LogCoded(__LINE__, "C818", Format("Cannot load %s", path));
        return false;
    }
    std::string date, time;
    frontpanel::GetVersion(date, time);
    LogCoded(__LINE__, "C819", Format("%s loaded. Built: %s", frontpanel::kLibraryFileName, date + "  " + time));

    // Cleared first, so a repeated load leaves no old serials behind, and without a device list
    // the count stays 0 and IdentifyBox has nothing to try. With six boards listed, the first four
    // are kept and count becomes 4.
    g_frontPanelSerials = {};
    if (FrontPanelDeviceList) {
        const int count = FrontPanelDeviceList->GetCount();
        for (int i = 0; i < count && i < 4; ++i)
            g_frontPanelSerials.serials[i] = FrontPanelDeviceList->GetSerial(i);
        g_frontPanelSerials.count = count < 4 ? count : 4;
    }
    return true;
}

// ---- life cycle -------------------------------------------------------------------------------

QVX_TrigBox::QVX_TrigBox(TrigBoxTiming timing) : frontpanel::FrontPanelManager(""), m_timing(std::move(timing))
{
    for (float& s : m_lineSeconds)
        s = 1.0f;
    // Index i is a lower record and 4 + i the upper record of the same pair, so only the lower
    // records start with multiplier 1.
    for (int i = 0; i < 4; ++i) {
        m_channels[i].multiplier = 1;
        m_channels[4 + i].multiplier = 0;
    }
    InitializeCriticalSectionAndSpinCount(&m_lock, 0x410);
    m_event = CreateEventA(nullptr, TRUE, FALSE, kEventName);
    // Starts signalled because nothing is pending yet. Like the request event it is manual reset,
    // so it stays in its state until code changes it.
    m_idleEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (!m_event || !m_idleEvent)
        throw std::runtime_error("The trigger-box events cannot be created");
    // Started last, because the worker can run at once and needs the lock and both events.
    m_worker = CreateThread(nullptr, 0, TrigBoxWorkerThread, this, 0, &m_workerId);
    if (!m_worker) {
        CloseHandle(m_event);
        CloseHandle(m_idleEvent);
        throw std::runtime_error("The trigger-box worker thread cannot be started");
    }
}

QVX_TrigBox::~QVX_TrigBox()
{
    // The switch-off requests and the stop flag are set in one locked section before the event is
    // signalled, so the worker cannot see the stop without the requests. Without a device there is
    // nothing to switch off and no request is raised.
    EnterCriticalSection(&m_lock);
    if (m_device) {
        m_requests[ReqAllOutputLinesOff] = 1;
        if ((m_systemType == 7 || m_systemType == 8))
            m_requests[ReqAllLedsOff] = 1;
        ResetEvent(m_idleEvent);
    }
    m_stopWorker = true;
    SetEvent(m_event);
    LeaveCriticalSection(&m_lock);

    // The worker serves what is pending, then ends; it touches the box only under the lock, so
    // closing it afterwards is safe even if the worker were late.
    WaitForSingleObject(m_worker, 10000);
    CloseHandle(m_worker);

    EnterCriticalSection(&m_lock);
    m_boxInfo.FreeElements();
    m_requestedLedPower.clear();
    m_device.reset();
    m_open = false;
    LeaveCriticalSection(&m_lock);
    CloseHandle(m_event);
    CloseHandle(m_idleEvent);
    DeleteCriticalSection(&m_lock);
}

// ---- checked board calls --------------------------------------------------------------------------

void QVX_TrigBox::MarkClosed(const char* what, long result)
{
    // Logged before the state changes. Resetting m_device makes each later wrapper call return
    // false at once, so the loss is reported once and not for every remaining step. An
    // identification state of 2 is kept, since it does not describe an open box.
    LogCoded(__LINE__, "C824",
             Format("Trigger box %s does not answer any more (%s); it is closed and requests are refused.",
                    m_serialNumber, std::string(what) + ": " + frontpanel::GetErrorString(static_cast<int>(result))));
    m_device.reset();
    m_open = false;
    if (m_identState == 1)
        m_identState = 0;
}

// Zero and positive results are success, because pipe transfers return their byte count. Only a
// vanished or unopened device closes the box; after another error it stays open and just the
// current sequence fails.
bool QVX_TrigBox::Check(long result, const char* what)
{
    if (result >= 0)
        return true;
    if (result == frontpanel::DeviceGone || result == frontpanel::DeviceNotOpen) {
        MarkClosed(what, result);
    } else {
        LogCoded(__LINE__, "C825",
                 Format("Trigger box %s: %s", m_serialNumber,
                        std::string(what) + " failed: " + frontpanel::GetErrorString(static_cast<int>(result))));
    }
    return false;
}

// Only stages the value on the host; UpdateWireIns sends all staged wires together. The mask
// 0xFFFF limits it to the low 16 bits, which is why a 32-bit register value travels as two halves.
bool QVX_TrigBox::SetWire(int endpoint, std::uint32_t value)
{
    return m_device && Check(m_device->SetWireInValue(endpoint, value, 0xFFFF), "SetWireInValue");
}

bool QVX_TrigBox::UpdateWireIns()
{
    return m_device && Check(m_device->UpdateWireIns(), "UpdateWireIns");
}

bool QVX_TrigBox::UpdateWireOuts()
{
    return m_device && Check(m_device->UpdateWireOuts(), "UpdateWireOuts");
}

// Returns what the last UpdateWireOuts fetched. The 0 given without a device looks like a real
// reading, so callers check the update's result first.
std::uint32_t QVX_TrigBox::WireOut(int endpoint) const
{
    return m_device ? m_device->GetWireOutValue(endpoint) : 0;
}

bool QVX_TrigBox::Trigger(int endpoint, int bit)
{
    return m_device && Check(m_device->ActivateTriggerIn(endpoint, bit), "ActivateTriggerIn");
}

bool QVX_TrigBox::UpdateTriggerOuts()
{
    return m_device && Check(m_device->UpdateTriggerOuts(), "UpdateTriggerOuts");
}

// Tests bit 0 of the endpoint as fetched by the last UpdateTriggerOuts.
bool QVX_TrigBox::IsTriggered(int endpoint) const
{
    return m_device && m_device->IsTriggered(endpoint, 1);
}

bool QVX_TrigBox::PipeIn(int endpoint, long length, const unsigned char* data)
{
    if (!m_device)
        return false;
    const long result = m_device->WriteToPipeIn(endpoint, length, data);
    if (!Check(result, "WriteToPipeIn"))
        return false;
    // A transfer of fewer bytes than asked is not negative and passes the first check, so it is
    // turned into a failure here. It logs C825 and leaves the box open.
    return result == length || Check(frontpanel::Failed, "WriteToPipeIn (short transfer)");
}

bool QVX_TrigBox::PipeOut(int endpoint, long length, unsigned char* data)
{
    if (!m_device)
        return false;
    const long result = m_device->ReadFromPipeOut(endpoint, length, data);
    if (!Check(result, "ReadFromPipeOut"))
        return false;
    return result == length || Check(frontpanel::Failed, "ReadFromPipeOut (short transfer)");
}

void QVX_TrigBox::Wait(DWORD ms) const
{
    if (m_timing.sleep)
        m_timing.sleep(ms);
    else
        Sleep(ms);
}

// ---- identification -------------------------------------------------------------------------------

bool QVX_TrigBox::IdentifyBox()
{
    // Held over the whole search, so no other thread that takes the lock sees a half-accepted box.
    // A device that is not accepted is released at the end of its pass.
    EnterCriticalSection(&m_lock);
    m_identState = 0;
    bool accepted = false;
    const int count = g_frontPanelSerials.count < 4 ? g_frontPanelSerials.count : 4;
    for (int i = 0; i < count && !accepted; ++i) {
        const std::string& serial = g_frontPanelSerials.serials[i];
        std::unique_ptr<frontpanel::Device> device = Open(serial.c_str());
        if (!device)
            continue;
        const std::string id = device->GetDeviceID();
        const std::string prefix = id.substr(0, 17);
        if (id.size() > 20 && (id[18] == '0' || id[18] == '1')) {
            // Characters 18-21; a text of exactly 21 characters has no character 21, which counts
            // as "not '0'" (the end of the text).
            for (int f = 0; f < 4; ++f) {
                // An ID ending in "0110" from character 18 gives polarities 0, 1, 1, 0.
                const std::size_t at = static_cast<std::size_t>(18 + f);
                m_polarity[f] = at >= id.size() || id[at] != '0' ? 1 : 0;
            }
        } else {
            m_polarity[0] = 1;
            m_polarity[1] = 0;
            m_polarity[2] = 1;
            m_polarity[3] = 0;
        }
        frontpanel::DeviceInfo info;
        const bool haveInfo = device->GetDeviceInfo(info) == frontpanel::NoError;
        // The ID text, product number and product name must all match. The serial is stored so
        // that the plug events can recognise this board later.
        if (haveInfo && prefix == "Norvek 41-93-K-00" && info.productID == 34 && info.productName == "XEM7001-A15") {
            m_serialNumber = serial;
            m_deviceId = info.deviceID;
            m_identState = 1;
            m_device = std::move(device);
            m_open = true;
            accepted = true;
        } else if (prefix == "Norvek 41-93-K-20") {
            // The search goes on, so an acceptable board later in the list still replaces this
            // state with 1.
            m_identState = 2;
        }
    }
    LeaveCriticalSection(&m_lock);
    return accepted;
}

// Reopens only the board whose serial IdentifyBox stored; other boards are ignored. If Open fails,
// the box stays marked closed and requests are refused.
void QVX_TrigBox::OnDeviceAdded(const char* serial)
{
    EnterCriticalSection(&m_lock);
    if (serial && m_serialNumber == serial) {
        m_device = Open(serial);
        m_open = m_device != nullptr;
    }
    LeaveCriticalSection(&m_lock);
}

void QVX_TrigBox::OnDeviceRemoved(const char* serial)
{
    EnterCriticalSection(&m_lock);
    if (serial && m_serialNumber == serial) {
        m_device.reset();
        m_open = false;
    }
    LeaveCriticalSection(&m_lock);
}

// ---- register protocol ----------------------------------------------------------------------------

bool QVX_TrigBox::WriteRegister(std::uint32_t address, std::uint32_t value)
{
    // Value 0x00012345 is sent as high half 0x0001 and low half 0x2345.
    return WriteRegisterHalves(address, value >> 16, value & 0xFFFFu);
}

bool QVX_TrigBox::WriteRegisterHalves(std::uint32_t address, std::uint32_t high, std::uint32_t low)
{
    // The order matters: address and both halves are staged, sent together, and only then is the
    // trigger raised, so it never fires on old wire values.
    return SetWire(0x02, address) && SetWire(0x01, high) && SetWire(0x00, low) && UpdateWireIns() &&
           Trigger(0x40, 1);
}

bool QVX_TrigBox::ReadRegister32(std::uint32_t address, std::uint32_t& value)
{
    value = 0;
    // The address must reach the board before the outputs are fetched, or the value would belong
    // to the previously selected register.
    if (!(SetWire(0x02, address) && UpdateWireIns() && UpdateWireOuts()))
        return false;
    // With 0x3431 on endpoint 0x3F and 0x2D39 on 0x3E the value is 0x34312D39.
    value = (WireOut(0x3F) << 16) | WireOut(0x3E);
    return true;
}

std::uint32_t QVX_TrigBox::ReadRegister(std::uint32_t address)
{
    std::uint32_t value = 0;
    // The result is not checked, because a failed read leaves value at 0.
    ReadRegister32(address, value);
    return value & 0xFFFFu;
}

void QVX_TrigBox::ReadFirmwareVersion()
{
    std::string text;
    // Four registers, read downwards, hold four characters each with the highest byte first:
    // 0x34312D39 adds "41-9". The 16 characters lose their spaces below, so the padded
    // 14-character required text can match exactly.
    for (std::uint32_t reg = 0x7F; reg >= 0x7C; --reg) {
        std::uint32_t value = 0;
        if (!ReadRegister32(reg, value))
            return; // the box did not answer: the text stays as it was
        for (int i = 3; i >= 0; --i)
            text.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    std::string firmware;
    for (char c : text)
        if (c != ' ')
            firmware.push_back(c);
    m_firmware = firmware;
}

bool QVX_TrigBox::IsRequiredFirmware() const
{
    return m_firmware == kRequiredFirmware;
}

bool QVX_TrigBox::ReadInfoBlock(std::uint32_t address, unsigned char out[128])
{
    std::memset(out, 0, 128);
    unsigned char raw[256];
    // The address is sent between trigger bits 6 and 4, and the pipe is read last. Any failing
    // step leaves the caller's block all zero.
    if (!(Trigger(0x40, 6) && SetWire(0x02, address) && UpdateWireIns() && Trigger(0x40, 4) &&
          PipeOut(0xA1, 256, raw)))
        return false;
    // Only the even bytes of the transfer carry data, so out[5] comes from raw[10].
    for (int i = 0; i < 128; ++i)
        out[i] = raw[2 * i];
    return true;
}

void QVX_TrigBox::ReadBoxInfo()
{
    unsigned char block[128];
    if (!ReadInfoBlock(0, block))
        return;
    std::string part(reinterpret_cast<const char*>(block), 32);
    while (!part.empty() && part.back() == ' ')
        part.pop_back();
    // A name shorter than two characters after trimming is taken as blank and the earlier name is
    // kept. The scale from bytes 32 to 39 is stored in either case.
    if (part.size() >= 2)
        m_boxInfo.name = part;
    m_boxInfo.value = ReadDoubleLE(block + 32);
}

bool QVX_TrigBox::IsMultiWavelengthBox() const
{
    const std::string& p = m_boxInfo.name;
    // The part number must match exactly, and the scale must be positive, so a box whose scale was
    // never read does not count.
    return (p == "63-25-P-07" || p == "63-25-P-07-A" || p == "63-25-P-07-B" || p == "63-25-P-07-C") &&
           m_boxInfo.value > 0.0;
}

bool QVX_TrigBox::IsTwoWavelengthBox() const
{
    const std::string& p = m_boxInfo.name;
    return (p == "63-58-P-16" || p == "63-58-P-05") && m_boxInfo.value > 0.0;
}

// ---- the process's box ------------------------------------------------------------------------------

QVX_TrigBox& TheTrigBox()
{
    // Throws instead of handing out a null reference, which also covers use after the shutdown
    // callback has cleared the pointer.
    if (!g_pTrigBox)
        throw std::logic_error("The trigger box is used before the start-up objects are built");
    return *g_pTrigBox;
}

void RegisterDeviceInitializers()
{
    // Each stage is registered with its own release callback; both callbacks null the global, so a
    // later check sees that the object is gone.
    RegisterStaticInitializer(StaticInitStage::FrontPanelDeviceList, "FrontPanelDeviceList",
                              [] { BuildFrontPanelDeviceList(); }, [] { ReleaseFrontPanelDeviceList(); });
    RegisterStaticInitializer(
        StaticInitStage::TriggerBoxDriver, "QVX_TrigBox", [] { g_pTrigBox = new QVX_TrigBox(); },
        [] {
            delete g_pTrigBox;
            g_pTrigBox = nullptr;
        });
}
