/*
 * Builds the camera list in two stages: a walk over the bus collects what each reachable camera
 * reports, then the enumeration methods sort that by serial number and copy the accepted models
 * into fixed list slots. EnumerateCameras takes Firefly and Grasshopper3 models and may append a
 * virtual camera, while EnumerateFireflyCameras takes Firefly models alone. Both add to the member
 * counters without zeroing them, so they expect a freshly constructed list. The edition must be
 * set before EnumerateCameras, because it decides on the virtual camera.
 */
#include "vantor3/devices/cameralist.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/flycap/flycap.h"

QVX_CameraList TheCameraList;

namespace {

bool IsFireflyText(const std::string& m) { return m == kModelFireflyMV03MTC || m == kModelFireflyMV03MTM; }

// The virtual camera's text is not among these, so IsKnownModel is false for its slot.
bool IsKnownText(const std::string& m) { return IsFireflyText(m) || m == kModelGrasshopper3; }

struct BusCamera {
    std::string model;
    std::uint32_t serial = 0;
    std::uint32_t busIndex = 0;
};

// Connects to every bus camera in turn, reads its serial number and model, sends the fixed
// video mode 5 / frame rate 4, and disconnects. Cameras that cannot be reached keep an empty
// model text, so no filter lets them through.
std::vector<BusCamera> WalkBus(unsigned int n)
{
    flycap::BusManager bus;
    flycap::Camera camera;
    // There is one slot per bus index, filled or not, so a camera that fails leaves a gap with
    // serial 0 instead of shifting the others.
    std::vector<BusCamera> found(n);
    for (unsigned int b = 0; b < n; ++b) {
        flycap::PGRGuid guid;
        if (bus.GetCameraFromIndex(b, &guid) != flycap::ErrorType::Ok)
            continue;
        if (camera.Connect(&guid) == flycap::ErrorType::Ok) {
            flycap::CameraInfo info;
            if (camera.GetCameraInfo(&info) == flycap::ErrorType::Ok) {
                found[b].model = info.modelName;
                found[b].serial = info.serialNumber;
                found[b].busIndex = b;
            }
            camera.SetVideoModeAndFrameRate(flycap::VIDEOMODE_640x480Y8, flycap::FRAMERATE_30);
        }
        // The same camera object serves the next index, so the connection is dropped on each pass,
        // also after a failed read.
        camera.Disconnect();
    }
    return found;
}

// Gnome sort by serial number, ascending (unsigned), moving model and bus index along.
void SortBySerial(std::vector<BusCamera>& cams)
{
    std::size_t n = cams.size();
    // With an empty vector, n - 1 below would wrap around to a huge unsigned value.
    if (n < 2)
        return;
    std::size_t pos = 0;
    while (pos < n - 1) {
        // The strict comparison leaves equal serials alone; swapping them would step back and
        // forth for ever. Serials 30, 10, 20 become 10, 30, 20 and then 10, 20, 30.
        if (cams[pos + 1].serial < cams[pos].serial) {
            std::swap(cams[pos], cams[pos + 1]);
            if (pos > 0)
                --pos;
        } else {
            ++pos;
        }
    }
}

}  // namespace

void QVX_CameraList::EnumerateCameras(int videoSourceCount)
{
    // The upper bound keeps every slot index inside the fixed arrays, and a negative count becomes
    // 0.
    videoSourceCount = std::clamp(videoSourceCount, 0, kCameraListSize);
    flycap::BusManager bus;
    unsigned int n = 0;
    if (bus.GetNumOfCameras(&n) != flycap::ErrorType::Ok)
        return;
    cameraCount = std::min(static_cast<int>(std::min(n, 1000u)), videoSourceCount);
    std::vector<BusCamera> cams = WalkBus(n);
    for (const BusCamera& c : cams)
        if (IsKnownText(c.model))
            ++count;
    maxFrameRate = 60;
    SortBySerial(cams);

    // Both passes walk every sorted position: a camera of another model sorted ahead of a
    // known one must not push the known one out of the list.
    int j = 0;
    // Both calls share j, so the second group continues in the slot after the first. A null
    // counter means the model text picks one of the two Firefly counters.
    auto fill = [&](auto accept, int* counter) {
        for (const BusCamera& c : cams) {
            if (j >= cameraCount)
                return;
            if (!accept(c.model))
                continue;
            modelName[j] = c.model;
            entry[j].serialNumber = c.serial;
            entry[j].busIndex = c.busIndex;
            if (counter)
                ++*counter;
            else
                ++(c.model == kModelFireflyMV03MTC ? fireflyMTCCount : fireflyMTMCount);
            ++j;
        }
    };
    fill([](const std::string& m) { return IsFireflyText(m); }, nullptr);
    if (j < cameraCount)
        fill([](const std::string& m) { return m == kModelGrasshopper3; }, &grasshopper3Count);
    if (cameraCount < count)
        count = cameraCount;

    CVantorEdition ed = Edition();
    bool split = (ed.IsThreeWavelengthPhotometry() && grasshopper3Count == 2) ||
                 (ed.IsTwoWavelengthPhotometry() && grasshopper3Count == 1);
    // The virtual camera needs a spare video source after the last real one. With two Firefly
    // cameras, one Grasshopper3, the two-wavelength edition and 8 sources, it takes slot 3 and
    // cameraCount goes from 3 to 4, while count stays 3.
    if (split && j < videoSourceCount) {
        modelName[j] = kModelVirtualGrasshopper3;
        ++cameraCount;
    }
}

void QVX_CameraList::EnumerateFireflyCameras(int videoSourceCount)
{
    videoSourceCount = std::clamp(videoSourceCount, 0, kCameraListSize);
    flycap::BusManager bus;
    unsigned int n = 0;
    if (bus.GetNumOfCameras(&n) != flycap::ErrorType::Ok)
        return;
    std::vector<BusCamera> cams = WalkBus(std::min(n, 1000u));
    for (const BusCamera& c : cams)
        if (IsFireflyText(c.model))
            ++count;
    maxFrameRate = 60;
    // Here the limit comes from the Firefly cameras found, not from all bus cameras: three of them
    // with two sources give cameraCount 2, and count is lowered to 2 at the end.
    cameraCount = std::min(count, videoSourceCount);
    if (count > 1)
        SortBySerial(cams);
    int j = 0;
    for (const BusCamera& c : cams) {
        if (j >= cameraCount)
            break;
        if (!IsFireflyText(c.model))
            continue;
        modelName[j] = c.model;
        entry[j].serialNumber = c.serial;
        entry[j].busIndex = c.busIndex;
        ++(c.model == kModelFireflyMV03MTC ? fireflyMTCCount : fireflyMTMCount);
        ++j;
    }
    if (cameraCount < count)
        count = cameraCount;
}

int QVX_CameraList::GetCount() const
{
    CVantorEdition ed = Edition();
    if (ed.IsPhotometrySystem() || ed.TakesBehaviourCameras())
        return count;
    return 0;
}

bool QVX_CameraList::IsKnownModel(int i) const { return IsKnownText(modelName[i]); }
