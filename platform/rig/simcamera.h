// A simulated camera of one of the known models (or a plain generic one for any other model
// text): its information, Format7 modes, properties, controls and registers, and frames drawn
// from its synthetic scene when the rig clock triggers it. Owned by the rig; the camera layer
// reaches it only through flycap::Device.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/flycap/backend.h"
#include "platform/rig/rigfile.h"
#include "platform/rig/scene_arena.h"
#include "platform/rig/scene_chessboard.h"
#include "platform/rig/scene_fiber.h"
#include "platform/rig/scene_markers.h"
#include "platform/rig/scene_video.h"

namespace rig {

// What a model is: sensor, colour, interface, top frame rate and USB product id.
struct CameraModelInfo {
    unsigned int sensorWidth = 640;
    unsigned int sensorHeight = 480;
    bool color = false;
    flycap::InterfaceType interface = flycap::InterfaceType::Usb2;
    double maxFrameRate = 60.0;
    std::uint16_t usbProduct = 0x0001;
    bool grasshopper = false;
};
CameraModelInfo ModelInfoFor(const std::string& model);

class SimCamera : public flycap::Device {
public:
    SimCamera(const RigCameraEntry& entry, const flycap::PGRGuid& guid, double scenePeriodUs);

    const flycap::PGRGuid& Guid() const { return guid_; }
    const RigCameraEntry& Entry() const { return entry_; }
    const CameraModelInfo& Model() const { return model_; }
    // The scene behind the camera (null for the other kind).
    const ArenaScene* Arena() const { return arena_.get(); }
    const FiberScene* Fiber() const { return fiber_.get(); }
    const ChessboardScene* Chessboard() const { return chessboard_.get(); }
    // A chessboard camera's colour markers, seen once the board is taken away (null for the
    // other kinds).
    const MarkerScene* Markers() const { return markers_.get(); }
    // The person takes the board away and puts the marked animal in its place (or brings the
    // board back): from the next frame on, a chessboard camera shows its marker scene. Other
    // cameras are not changed.
    void TakeBoardAway(bool away);
    bool IsBoardAway() const;
    // The person holds the board still in the pose of scene frame `frame` (nullopt: moves it on
    // again): a chessboard camera shows that pose until then.
    void HoldBoard(std::optional<std::uint64_t> frame);
    // A video camera's file could not be played: why (empty otherwise). Such a camera shows
    // the plain test pattern of a camera without a scene.
    const std::string& SceneError() const { return sceneError_; }

    // What the rig knows of each frame taken: its embedded counter, rig time (microseconds
    // since the rig started), the scene frame it shows, the excitation wavelength it saw (0 for
    // none) and GPIO bit 28. The last kFrameRecords frames are kept.
    struct FrameRecord {
        std::uint32_t frameCounter = 0;
        std::int64_t timeUs = 0;
        std::uint64_t sceneFrame = 0;
        int wavelength = 0;
        bool gpio28 = false;
    };
    static constexpr std::size_t kFrameRecords = 1024;
    std::optional<FrameRecord> FrameRecordFor(std::uint32_t frameCounter) const;
    std::vector<FrameRecord> FrameRecords() const;

    // Capture runs (a sink is set), the camera waits for external triggers, and when a
    // free-running camera is next due after rig time afterUs (its frame-rate property).
    bool IsCapturing() const;
    bool IsTriggered() const;
    std::int64_t NextFreeRunUs(std::int64_t afterUs) const;

    // Unplugs the camera: capture ends and every later call fails.
    void Unplug();
    // Frames taken since power-on (the embedded frame counter of the last frame).
    std::uint32_t FramesTaken() const;

    // One tick of the rig clock: the scene frame to show (the tick number), its time
    // (microseconds since the rig started), the lit excitation wavelength and whether GPIO
    // bit 28 is high. Takes a frame when the camera is capturing and due (every tick when
    // triggered, else at its own frame rate), and hands it to the sink on the calling thread.
    void Tick(std::uint64_t tick, std::int64_t timeUs, std::int64_t epochUs, int wavelength,
              bool gpio28);

    // flycap::Device
    bool IsPresent() const override;
    flycap::CameraInfo GetInfo() const override;
    flycap::Error GetFormat7Info(flycap::Mode mode, flycap::Format7Info* info, bool* supported) const override;
    flycap::Error GetPropertyInfo(flycap::PropertyInfo* info) const override;
    flycap::Error GetProperty(flycap::Property* prop) const override;
    flycap::Error SetProperty(const flycap::Property& prop) override;
    flycap::DeviceControls GetControls() const override;
    flycap::Error SetControls(const flycap::DeviceControls& controls) override;
    flycap::Error ReadRegister(std::uint32_t address, std::uint32_t* value) const override;
    flycap::Error WriteRegister(std::uint32_t address, std::uint32_t value) override;
    flycap::Error Start(flycap::FrameSink* sink) override;
    flycap::Error Stop() override;

private:
    struct PropertyState {
        flycap::PropertyInfo info;
        flycap::Property value;
    };
    void AddProperty(flycap::PropertyType type, unsigned int min, unsigned int max, bool absSupported,
                     float absMin, float absMax, bool autoSupported, bool onOffSupported,
                     unsigned int initial);
    bool ModeInfo(flycap::Mode mode, flycap::Format7Info* info) const;
    void Render(std::uint64_t tick, int wavelength);
    double FrameRateLocked() const;

    RigCameraEntry entry_;
    CameraModelInfo model_;
    flycap::PGRGuid guid_;
    std::unique_ptr<ArenaScene> arena_;
    std::unique_ptr<FiberScene> fiber_;
    std::unique_ptr<VideoScene> video_;
    std::unique_ptr<ChessboardScene> chessboard_;
    std::unique_ptr<MarkerScene> markers_;
    bool boardAway_ = false;  // guarded by mutex_
    std::optional<std::uint64_t> heldBoardFrame_;  // guarded by mutex_
    std::vector<std::uint8_t> grey_;  // the chessboard scene's image
    std::string sceneError_;
    std::deque<FrameRecord> records_;

    mutable std::mutex mutex_;
    bool present_ = true;
    flycap::FrameSink* sink_ = nullptr;
    flycap::DeviceControls controls_;
    std::map<int, PropertyState> properties_;
    std::map<std::uint32_t, std::uint32_t> registers_;
    std::uint32_t frameCounter_ = 0;
    std::int64_t lastFrameUs_ = -1;
    std::vector<std::uint8_t> rgb_;
    std::vector<std::uint16_t> mono16_;
    std::vector<unsigned char> frame_;
};

}  // namespace rig
