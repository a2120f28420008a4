// The rig description: which simulated devices are attached. A small text file, one item per
// line, '#' starts a comment, blank lines are ignored, items are a keyword and key=value pairs
// (a value with blanks in double quotes); numbers are decimal or 0x hexadecimal:
//
//   clock period_us=33333             the rig clock's period (or fps=30); one camera trigger
//                                     and one LED phase per tick
//   leds 465 410                      the excitation LED cycle, one wavelength (nm) per tick;
//                                     GPIO bit 28 of a frame is set on the cycle's first LED
//   camera model="Firefly MV FMVU-03MTC" serial=15230001 scene=arena seed=1 usb_bus=3
//          [leds=2] [markers=2]       a behaviour camera over the arena scene
//   camera model="Grasshopper3 GS3-U3-23S6M" serial=17420001 scene=fiber seed=2 fibers=4
//          usb_bus=4                  a fiber camera over the fiber-bundle scene
//   usb_controller bus=3              a USB 3 controller card (0x1912:0x0015) on that bus
//   usb_device vid=0x1E10 pid=0x2000 bus=5
//                                     any other USB device for the census
//
// A camera with usb_bus=0 (the default) does not appear in the USB census. The rig is chosen
// by the environment variable NORV_RIG, else by the registry value "File" under
// HKEY_CURRENT_USER "Software\Norvek Inc\Rig": "default" is the built-in rig below, any other
// text is the path of a description file; when neither is set there is no rig.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rig {

enum class SceneKind { None, Arena, Fiber };

struct RigCameraEntry {
    std::string model;
    std::uint32_t serial = 0;
    SceneKind scene = SceneKind::None;
    std::uint64_t seed = 1;
    unsigned int fibers = 4;
    unsigned int leds = 2;
    unsigned int markers = 2;
    int usbBus = 0;
};

struct RigUsbDeviceEntry {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    int bus = 0;
    int address = 0;  // 0: the next free one on the bus
};

struct RigDescription {
    std::int64_t periodUs = 33333;
    std::vector<int> ledCycle = {465, 410};
    std::vector<RigCameraEntry> cameras;
    std::vector<int> usbControllerBuses;
    std::vector<RigUsbDeviceEntry> usbDevices;
};

// The built-in rig: the three-wavelength photometry system of the default edition, with one
// behaviour camera and one fiber camera, each on its own additional USB 3 controller.
extern const char* const kDefaultRigText;

// Parses a description; on a fault gives nullopt and "line N: what" in *error.
std::optional<RigDescription> ParseRigDescription(std::string_view text, std::string* error);

// The rig asked for by the environment or the registry: nullopt when none is asked for or
// the named file cannot be read or parsed (then *error says why).
std::optional<RigDescription> RigFromSettings(std::string* error);

// USB identifiers of the simulated devices.
constexpr std::uint16_t kUsbControllerVendor = 0x1912;
constexpr std::uint16_t kUsbControllerProduct = 0x0015;
constexpr std::uint16_t kCameraVendor = 0x1E10;
constexpr std::uint16_t kBehaviourCameraProduct = 0x2000;
constexpr std::uint16_t kPhotometryCameraProduct = 0x3300;

}  // namespace rig
