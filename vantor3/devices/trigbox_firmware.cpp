// QVX_TrigBox: replacing the box's firmware. The configuration image is written block by block
// into the box's configuration flash, the board reloads it, and the update waits (bounded)
// until the box reports the required firmware text.
#include "vantor3/devices/trigbox.h"

#include "vantor3/core/norvlog.h"

#include <algorithm>

namespace {

constexpr unsigned char kSyncWord[4] = {0xAA, 0x99, 0x55, 0x66};
constexpr std::size_t kBlockBytes = 1024;
constexpr int kBlockChecks = 51;
constexpr int kEraseStableReadings = 51;

} // namespace

bool QVX_TrigBox::UpdateFirmware()
{
    return UpdateFirmware(TrigBoxConfigurationImage());
}

bool QVX_TrigBox::UpdateFirmware(const std::vector<unsigned char>& image)
{
    EnterCriticalSection(&m_lock);
    struct Unlock {
        CRITICAL_SECTION* cs;
        ~Unlock() { LeaveCriticalSection(cs); }
    } unlock{&m_lock};

    if (!m_device || !m_device->IsFrontPanelEnabled())
        return false;

    // The data written start two bytes before the first sync word.
    auto sync = std::search(image.begin(), image.end(), std::begin(kSyncWord), std::end(kSyncWord));
    if (sync == image.end() || sync - image.begin() < 2)
        return false;
    const std::size_t start = static_cast<std::size_t>(sync - image.begin()) - 2;

    // Erase, then wait until the board reports the end or its progress word stands still.
    if (!(SetWire(0x0B, 0) && SetWire(0x0C, 23) && UpdateWireIns() && UpdateTriggerOuts() && Trigger(0x45, 3)))
        return false;
    Wait(m_timing.eraseWaitMs);
    if (!UpdateTriggerOuts())
        return false;
    if (!IsTriggered(0x63)) {
        std::uint32_t previous = 0;
        int same = 0;
        for (;;) {
            if (!UpdateWireOuts())
                return false;
            const std::uint32_t progress = WireOut(0x31);
            if (progress != previous) {
                previous = progress;
                same = 0;
            } else if (++same >= kEraseStableReadings) {
                break;
            }
            Wait(m_timing.eraseWaitMs);
            if (!UpdateTriggerOuts())
                return false;
            if (IsTriggered(0x63))
                break;
        }
    }

    // Blocks of 1024 bytes; the last one is padded with 0xFF, the erased state of the flash.
    const std::size_t length = image.size() - start;
    const std::size_t blocks = (length + kBlockBytes - 1) / kBlockBytes;
    unsigned char block[kBlockBytes];
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t offset = start + kBlockBytes * b;
        const std::size_t n = std::min(kBlockBytes, image.size() - offset);
        std::copy(image.begin() + static_cast<std::ptrdiff_t>(offset),
                  image.begin() + static_cast<std::ptrdiff_t>(offset + n), block);
        std::fill(block + n, block + kBlockBytes, 0xFF);
        if (!(PipeIn(0x80, static_cast<long>(kBlockBytes), block) && SetWire(0x0B, static_cast<std::uint32_t>(4 * b)) &&
              SetWire(0x0C, 3) && UpdateWireIns() && UpdateTriggerOuts() && Trigger(0x45, 5)))
            return false;
        bool done = false;
        for (int check = 0; check < kBlockChecks && !done; ++check) {
            if (!UpdateTriggerOuts())
                return false;
            done = IsTriggered(0x63);
        }
        if (!done)
            return false;
    }

    if (!Trigger(0x45, 0))
        return false;
    for (int poll = 0; poll < m_timing.firmwarePolls; ++poll) {
        ReadFirmwareVersion();
        if (!m_device)
            return false;
        if (IsRequiredFirmware())
            return true;
        Wait(m_timing.firmwarePollMs);
    }
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, __LINE__, 0);
    log.LogCode("C813", "Trigger box %s reports firmware \"%s\" instead of %s after the update",
                m_serialNumber.c_str(), m_firmware.c_str(), kRequiredFirmware);
    return false;
}
