// The USB census: counts the behaviour cameras and the photometry cameras that sit on the
// same USB bus as one of the computer's additional USB 3 controller cards. A short-lived
// object; all its work happens in its constructor. The counts stay 0 on any failure, which
// the main frame reads as cameras not found on the additional controllers. The devices of an
// installed simulated rig join the real ones.
#pragma once

#include <cstdint>
#include <vector>

// One USB device as the scan sees it.
struct QVX_UsbDevice {
    bool descriptorRead = true;  // false: its device descriptor could not be read
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

class QVX_ListUsbDev {
public:
    QVX_ListUsbDev();
    explicit QVX_ListUsbDev(int /*unused*/) : QVX_ListUsbDev() {}
    virtual ~QVX_ListUsbDev();

    // Cameras 0x1E10:0x2000 / 0x1E10:0x3300 counted on a controller's bus.
    std::uint32_t behaviourCameraCount = 0;
    std::uint32_t photometryCameraCount = 0;

    // The scan over a device list, in list order.
    void CountCamerasOnControllers(const std::vector<QVX_UsbDevice>& devices);

    static constexpr int kMaxRecords = 4;
    static constexpr int kMinControllers = 3;
};
