// The demo recording: a behaviour video over the arena scene and a fiber video over the
// fiber-bundle scene, written as own recordings (OpenDML AVI with the "NVST" settings chunk and
// the "NVDN" per-frame description, and a "01qk" chunk per frame), so that the program plays
// them as recorded files. Both files carry the same common settings records and each its own
// view record; every frame carries its time and number, and the behaviour frames the true
// positions of the scene's LEDs (one per LED object, -1 for an object the scene lacks).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace demovideo {

struct Options {
    std::filesystem::path folder;  // must exist
    int frames = 60;
    std::uint64_t seed = 1;
    int framesPerSecond = 30;
    // Each file also names its photometry channel (record 1099): the behaviour video 0, the
    // fiber video 1 (465 nm), as the photometry system's own recordings do.
    bool viewRoles = false;
};

struct Result {
    bool ok = false;
    std::string problem;  // what failed, when not ok
    std::filesystem::path behaviourFile;
    std::filesystem::path fiberFile;
};

// The two file names written into the folder.
constexpr const char* kBehaviourFileName = "DemoBehaviour.AVI";
constexpr const char* kFiberFileName = "DemoFiber.AVI";

// The behaviour view's picture size and the fiber view's window on the fiber sensor.
constexpr int kBehaviourWidth = 640;
constexpr int kBehaviourHeight = 480;
constexpr int kFiberWidth = 800;
constexpr int kFiberHeight = 600;
constexpr int kFiberWindowX = 600;
constexpr int kFiberWindowY = 200;
// LED objects of the tracked animal (positions per behaviour frame).
constexpr int kLedObjects = 3;

Result Write(const Options& options);

} // namespace demovideo
