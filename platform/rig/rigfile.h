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
//   camera model="Firefly MV FMVU-03MTC" serial=15230002 scene=video file="arena.avi"
//                                     a camera that plays a video file (see below)
//   usb_controller bus=3              a USB 3 controller card (0x1912:0x0015) on that bus
//   usb_device vid=0x1E10 pid=0x2000 bus=5
//                                     any other USB device for the census
//   trigger_box serial=1733000ABC type=7
//                                     a simulated trigger box (type 7 three-wavelength,
//                                     8 two-wavelength, 6 plain) that paces the cameras
//
// A camera with usb_bus=0 (the default) does not appear in the USB census. The rig is chosen
// by the environment variable NORV_RIG, else by the registry value "File" under
// HKEY_CURRENT_USER "Software\Norvek Inc\Rig": "default" is the built-in rig below,
// "three-wavelength", "two-wavelength" and "trigger-box" the built-in paced rigs below,
// "behaviour" the behaviour editions' one-camera rig below, "chessboard" the 3D editions' three
// chessboard cameras below, "none" no rig (the real machine only, the registry not read), any
// other text is the path of a description file; when neither is set there is no rig.
//
// Without a trigger box, the rig's clock stands in for one: every tick triggers every camera
// and lights the next LED of the "leds" cycle. With a trigger box the box is attached to the
// board layer (it replaces the boards of NORV_RIG_TRIGGERBOX) and paces the rig: a camera in
// external-trigger mode takes a frame at every rising edge of the channel output it is wired
// to, as the driver has programmed the box (platform/frontpanel/simtiming.h); the LEDs lit at
// that instant pick what a fiber camera sees, and GPIO bit 28 of its frame is the box's LED
// phase line (LED output 0's on-time window). The clock's period then only sets the scenes'
// frame period and how far an idle step or tick moves on. The wiring, by camera keys:
//   trigger_channel=3 trigger_output=1
//                     the channel (0-7) and output (1 first, 2 second) the trigger input is
//                     wired to; by default Firefly MV and other behaviour cameras take the
//                     first outputs of channels 3, 2, 1 and 0 (the lower channels of pairs 0
//                     to 3) in ascending serial order, further ones channel 0; the first
//                     Grasshopper3 takes channel 4's first output and the second Grasshopper3
//                     channel 4's second output (the outer train)
//   excitation=465,410
//                     the excitation wavelengths whose fluorescence passes the camera's
//                     emission filter (default: all); with several lit, the first listed
//                     (by default the lowest LED output) is what the fiber scene shows
//
// A chessboard camera (scene=chessboard board_view=0 board_cameras=3 board_hold=30) sees the
// calibration board of platform/rig/scene_chessboard.h from place board_view (0 to
// board_cameras - 1) of a layout of two to four cameras; the board changes its pose every
// board_hold frames. Once the board is taken away (Rig::TakeBoardAway) the camera sees, from the
// same place, the colour markers of platform/rig/scene_markers.h instead: markers=N of them (1 to
// 4; red, green, blue and yellow balls). A colour model shows them through its Bayer pattern.
// With board_away=1 the board is away from the start (a rig for a calibration made before).
//
// A video camera (scene=video) shows the frames of the file one after the other, one per frame
// it takes, and starts again at the end; every frame is scaled to the sensor and shown in
// grey (or as its colours through the colour camera's Bayer pattern). A relative file name is
// taken from the rig file's folder. Any format FFmpeg reads will do, for example the AVI
// files the program records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rig {

enum class SceneKind { None, Arena, Fiber, Video, Chessboard };

struct RigCameraEntry {
    std::string model;
    std::uint32_t serial = 0;
    SceneKind scene = SceneKind::None;
    std::uint64_t seed = 1;
    unsigned int fibers = 4;
    unsigned int leds = 2;
    unsigned int markers = 2;
    int usbBus = 0;
    // Wiring to the trigger box: channel 0-7 or -1 for the default, output 1 or 2 (0 default).
    int triggerChannel = -1;
    int triggerOutput = 0;
    // Excitation wavelengths the camera sees (empty: all).
    std::vector<int> excitation;
    // The video file of a scene=video camera.
    std::string videoFile;
    // A scene=chessboard camera: its place in the calibration layout of board_cameras cameras,
    // and the frames each board pose is held (scene_chessboard.h).
    int boardView = 0;
    int boardCameras = 3;
    unsigned int boardHold = 30;
    // The board is away from the start: the camera shows its colour markers (scene_markers.h).
    bool boardAway = false;
};

struct RigTriggerBoxEntry {
    std::string serial = "1733000ABC";
    int type = 7;

    bool operator==(const RigTriggerBoxEntry&) const = default;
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
    std::optional<RigTriggerBoxEntry> triggerBox;
};

// The built-in rig: the three-wavelength photometry system of the default edition, with one
// behaviour camera and one fiber camera, each on its own additional USB 3 controller.
extern const char* const kDefaultRigText;

// The built-in paced rig of the default edition: one behaviour camera, two fiber cameras (the
// 465/410 nm camera and the 560 nm camera) and a three-wavelength trigger box that paces them.
extern const char* const kThreeWavelengthRigText;

// The built-in paced rig of the two-wavelength edition: one behaviour camera, the 465/410 nm
// fiber camera and a two-wavelength trigger box that paces them.
extern const char* const kTwoWavelengthRigText;

// The built-in paced rig of the trigger-box photometry edition: three behaviour cameras and a
// plain trigger box that paces each of them on its own channel pair.
extern const char* const kTriggerBoxRigText;

// The built-in rig of the behaviour, external-system and acquisition-system editions: one
// behaviour camera over the arena.
extern const char* const kBehaviourRigText;

// The built-in rig of the 3D editions: three behaviour cameras around the calibration board
// (its colour markers once the board is taken away).
extern const char* const kChessboardRigText;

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
