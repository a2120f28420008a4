// The USB census: cameras counted on the buses of the additional controllers.
#include <gtest/gtest.h>

#include "platform/rig/rig.h"
#include "vantor3/devices/listusbdev.h"

namespace {

// The last two numbers are what the census recognises a device by. The row with other devices
// changes one of them by one, to 0x2001 or 0x1913, and expects nothing to be counted.
QVX_UsbDevice Controller(std::uint8_t bus) { return {true, bus, 1, 0x1912, 0x0015}; }
QVX_UsbDevice Behaviour(std::uint8_t bus) { return {true, bus, 2, 0x1E10, 0x2000}; }
QVX_UsbDevice Photometry(std::uint8_t bus) { return {true, bus, 3, 0x1E10, 0x3300}; }

// The rows fix the limits of the census: with two controllers nothing is counted, a fifth
// controller or a fifth camera is left out, and a camera counts only if its bus number equals that
// of a controller. The match is made per controller, so one photometry camera on bus 2 with two
// controllers there gives 2.
TEST(ListUsbDev, CountsCamerasOnControllerBuses)
{
    struct Case {
        const char* name;
        std::vector<QVX_UsbDevice> devices;
        std::uint32_t behaviour, photometry;
    } cases[] = {
        {"two controllers: nothing counted", {Controller(2), Controller(3), Behaviour(2), Photometry(3)}, 0, 0},
        {"three controllers, photometry on a foreign bus",
         {Controller(2), Controller(3), Controller(4), Behaviour(3), Photometry(9)}, 1, 0},
        {"both placed", {Controller(2), Controller(3), Controller(4), Behaviour(3), Photometry(4)}, 1, 1},
        {"two behaviour cameras", {Controller(2), Controller(3), Controller(4), Behaviour(2), Behaviour(3)}, 2, 0},
        {"fifth controller ignored",
         {Controller(1), Controller(2), Controller(3), Controller(4), Controller(5), Behaviour(5)}, 0, 0},
        {"fifth camera ignored",
         {Controller(1), Controller(2), Controller(3), Behaviour(1), Behaviour(1), Behaviour(1), Behaviour(1),
          Behaviour(1)},
         4, 0},
        {"counted once per controller on its bus",
         {Controller(2), Controller(2), Controller(4), Photometry(2)}, 0, 2},
        {"other devices are ignored",
         {Controller(2), Controller(3), Controller(4), {true, 3, 5, 0x1E10, 0x2001}, {true, 3, 6, 0x1913, 0x0015}},
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVX_ListUsbDev census;
        // The constructor has already taken a census of the machine, so both counts go back to
        // zero before the row's devices are counted.
        census.behaviourCameraCount = census.photometryCameraCount = 0;
        census.CountCamerasOnControllers(c.devices);
        EXPECT_EQ(census.behaviourCameraCount, c.behaviour);
        EXPECT_EQ(census.photometryCameraCount, c.photometry);
    }
}

TEST(ListUsbDev, UnreadableDescriptorEndsTheScanWithNothingCounted)
{
    QVX_ListUsbDev census;
    census.behaviourCameraCount = census.photometryCameraCount = 0;
    QVX_UsbDevice broken;
    broken.descriptorRead = false;
    testing::internal::CaptureStderr();
    // The unreadable device comes last, after three controllers and a matching camera that would
    // otherwise give 1. The expected 0 shows that nothing is counted until the whole scan has
    // succeeded.
    census.CountCamerasOnControllers({Controller(2), Controller(3), Controller(4), Behaviour(2), broken});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed to get device descriptor"), std::string::npos);
    EXPECT_EQ(census.behaviourCameraCount, 0u);
}

TEST(ListUsbDev, RigDevicesJoinTheRealOnes)
{
    // Whatever the machine has (or when the USB library cannot start), the census runs; with
    // the default rig its simulated controllers and cameras are counted.
    rig::UninstallRig();
    // Taken while no rig is installed, this is the baseline of real devices. The later checks
    // compare against it plus one, so they hold on a machine with cameras of its own.
    QVX_ListUsbDev machine(0);
    auto r = rig::Rig::Create(*rig::ParseRigDescription(rig::kDefaultRigText, nullptr));
    rig::InstallRig(r);
    QVX_ListUsbDev census;
    EXPECT_EQ(census.behaviourCameraCount, machine.behaviourCameraCount + 1);
    EXPECT_EQ(census.photometryCameraCount, machine.photometryCameraCount + 1);
    rig::UninstallRig();
}

}  // namespace
