/*
 * Gathers the USB devices of the machine and of an active simulated rig into one list, then counts
 * the cameras that share a bus number with a controller card. The scan sorts devices into small
 * fixed tables first and matches buses only afterwards, so the order of controllers and cameras in
 * the list does not matter. The counters are added to, not reset, so a second scan on the same
 * object accumulates.
 */
#include "vantor3/devices/listusbdev.h"

#include <libusb-1.0/libusb.h>

#include <cstdio>

#include "platform/rig/rig.h"

namespace {

struct Record {
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// The real machine's devices; empty when the USB library cannot start or list them.
std::vector<QVX_UsbDevice> RealDevices()
{
    std::vector<QVX_UsbDevice> out;
    if (libusb_init(nullptr) != 0)
        return out;
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(nullptr, &list);
    if (n >= 0 && list) {
        for (ssize_t i = 0; i < n; ++i) {
            QVX_UsbDevice d;
            libusb_device_descriptor desc{};
            if (libusb_get_device_descriptor(list[i], &desc) != 0) {
                // The unreadable device is still listed, so that the scan sees the flag and gives
                // up.
                d.descriptorRead = false;
            } else {
                d.vendorId = desc.idVendor;
                d.productId = desc.idProduct;
                d.bus = libusb_get_bus_number(list[i]);
                d.address = libusb_get_device_address(list[i]);
            }
            out.push_back(d);
        }
        // The 1 also drops the list's reference on each device, so descriptors, bus numbers and
        // addresses must be read before this call, and the list freed before libusb_exit.
        libusb_free_device_list(list, 1);
    }
    libusb_exit(nullptr);
    return out;
}

}  // namespace

QVX_ListUsbDev::QVX_ListUsbDev()
{
    std::vector<QVX_UsbDevice> devices = RealDevices();
    if (auto r = rig::ActiveRig()) {
        for (const rig::SimUsbDevice& s : r->UsbDevices()) {
            QVX_UsbDevice d;
            d.bus = s.bus;
            d.address = s.address;
            d.vendorId = s.vendorId;
            d.productId = s.productId;
            devices.push_back(d);
        }
    }
    CountCamerasOnControllers(devices);
}

QVX_ListUsbDev::~QVX_ListUsbDev() = default;

void QVX_ListUsbDev::CountCamerasOnControllers(const std::vector<QVX_UsbDevice>& devices)
{
    Record controllers[kMaxRecords], behaviour[kMaxRecords], photometry[kMaxRecords];
    int nControllers = 0, nBehaviour = 0, nPhotometry = 0;
    for (const QVX_UsbDevice& d : devices) {
        if (!d.descriptorRead) {
            std::fputs("failed to get device descriptor\n", stderr);
            // Leaving here happens before any counter is touched, so one unreadable device makes
            // this scan add nothing, even if cameras were already sorted into the tables.
            return;
        }
        Record r{d.bus, d.address, d.vendorId, d.productId};
        if (d.vendorId == rig::kUsbControllerVendor && d.productId == rig::kUsbControllerProduct) {
            // Devices beyond kMaxRecords of a kind are dropped, which caps each table at 4
            // entries.
            if (nControllers < kMaxRecords)
                controllers[nControllers++] = r;
        } else if (d.vendorId == rig::kCameraVendor && d.productId == rig::kBehaviourCameraProduct) {
            if (nBehaviour < kMaxRecords)
                behaviour[nBehaviour++] = r;
        } else if (d.vendorId == rig::kCameraVendor && d.productId == rig::kPhotometryCameraProduct) {
            if (nPhotometry < kMaxRecords)
                photometry[nPhotometry++] = r;
        }
    }
    if (nControllers < kMinControllers)
        return;
    // Controllers on buses 2, 3 and 4 with behaviour cameras on buses 2, 2 and 5 give a behaviour
    // count of 2. A camera is counted once for each controller record on its bus.
    for (int c = 0; c < nControllers; ++c) {
        for (int i = 0; i < nBehaviour; ++i)
            if (behaviour[i].bus == controllers[c].bus)
                ++behaviourCameraCount;
        for (int i = 0; i < nPhotometry; ++i)
            if (photometry[i].bus == controllers[c].bus)
                ++photometryCameraCount;
    }
}
