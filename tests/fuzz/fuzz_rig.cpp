// The rig description file: parsed, and a description it accepts holds only the ranges the
// simulated devices are built for.
#include "fuzz_support.h"
#include "platform/rig/rigfile.h"

#include <string_view>

// Both outcomes of the parser are checked: a refusal has to give an error text, and an accepted
// description has to keep to the limits below.
NORV_FUZZ_LINE_MUTATIONS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    // The view takes its length from size, because the input has no closing zero.
    const auto d = rig::ParseRigDescription(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!d) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(d->periodUs >= 100 && d->periodUs <= 10000000);
    FUZZ_CHECK(!d->ledCycle.empty());
    FUZZ_CHECK(d->cameras.size() <= 16);
    for (const rig::RigCameraEntry& c : d->cameras) {
        FUZZ_CHECK(!c.model.empty() && c.serial != 0);
        FUZZ_CHECK(c.fibers >= 1 && c.fibers <= 7);
        FUZZ_CHECK(c.leds <= 4 && c.markers <= 4);
        FUZZ_CHECK(c.boardCameras >= 2 && c.boardCameras <= 4);
        // Views count from 0: with 3 board cameras, 2 is the last that passes.
        FUZZ_CHECK(c.boardView >= 0 && c.boardView < c.boardCameras);
        FUZZ_CHECK(c.usbBus >= 0 && c.usbBus <= 255);
        FUZZ_CHECK(c.triggerChannel >= -1 && c.triggerChannel <= 7);
        FUZZ_CHECK(c.triggerOutput >= 0 && c.triggerOutput <= 2);
        // Holds both ways: a video scene names a file and any other scene names none.
        FUZZ_CHECK((c.scene == rig::SceneKind::Video) == !c.videoFile.empty());
    }
    if (d->triggerBox)
        FUZZ_CHECK(d->triggerBox->type >= 6 && d->triggerBox->type <= 8);
    return 0;
}
