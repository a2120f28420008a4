// The system-wide video configuration: whether the up to eight video sources are live cameras
// or played video files, and which views have a camera or a file in each configuration.
// The main frame owns the one process-wide value (TheVideoConfig) and changes it only on the UI
// thread. The configuration itself is one atomic value: the cameras' callback threads ask for it
// with every image, also while the user interface switches between cameras and files (the
// cameras stop after the switch). The per-view flags are set at start-up and on switches while
// the sources are stopped, and read as plain values.
#pragma once

#include <array>
#include <atomic>

// Number of video source slots (views) of the system.
constexpr int kMaxVideoSources = 8;

// The kind of all video sources. The numbers are stored in the application state.
enum class VideoConfiguration : int {
    None = 0,
    Cameras = 1,
    Files = 2,
};

// A configuration value that one thread writes while others read it; copies and reads like the
// plain value.
class AtomicVideoConfiguration {
public:
    AtomicVideoConfiguration(VideoConfiguration c = VideoConfiguration::None) : value_(c) {}
    AtomicVideoConfiguration(const AtomicVideoConfiguration& other) : value_(other.value_.load()) {}
    AtomicVideoConfiguration& operator=(const AtomicVideoConfiguration& other)
    {
        value_.store(other.value_.load());
        return *this;
    }
    AtomicVideoConfiguration& operator=(VideoConfiguration c)
    {
        value_.store(c);
        return *this;
    }
    operator VideoConfiguration() const { return value_.load(); }

private:
    std::atomic<VideoConfiguration> value_;
};

struct VideoConfigState {
    AtomicVideoConfiguration configuration;
    // Per-view flags: the view has a camera in the Cameras configuration / a file in the Files
    // configuration.
    std::array<bool, kMaxVideoSources> cameraOn{};
    std::array<bool, kMaxVideoSources> fileOn{};

    bool IsCameras() const { return configuration == VideoConfiguration::Cameras; }
    bool IsFiles() const { return configuration == VideoConfiguration::Files; }

    int CameraCount() const { return CountSet(cameraOn); }
    int FileCount() const { return CountSet(fileOn); }

    // True when view i is a source of the current configuration (its camera flag in Cameras,
    // its file flag in Files); false for any other configuration and out-of-range views.
    bool IsSourceActive(int i) const
    {
        if (i < 0 || i >= kMaxVideoSources)
            return false;
        if (IsCameras())
            return cameraOn[static_cast<std::size_t>(i)];
        if (IsFiles())
            return fileOn[static_cast<std::size_t>(i)];
        return false;
    }

    // Number of sources of the current configuration: cameras in Cameras, files in Files,
    // 0 otherwise.
    int GetActiveSourceCount() const
    {
        if (IsCameras())
            return CameraCount();
        if (IsFiles())
            return FileCount();
        return 0;
    }

private:
    static int CountSet(const std::array<bool, kMaxVideoSources>& flags)
    {
        int n = 0;
        for (bool f : flags)
            n += f ? 1 : 0;
        return n;
    }
};

// The process-wide video configuration (owned and written by the main frame).
VideoConfigState& TheVideoConfig();

// Number of sources of the current video configuration of TheVideoConfig().
int GetActiveSourceCount();
