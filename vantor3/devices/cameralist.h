// The one list of the cameras the application can use, filled once at start by walking the
// camera bus. List entries map to views: Firefly MV cameras first, then Grasshopper3 cameras,
// each group by ascending serial number, then (in the two- and three-wavelength photometry
// editions) the virtual camera that carries the second channel of a split photometry camera.
// Filled on the user-interface thread before any camera thread exists; read without a lock
// afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vantor3/core/edition.h"

// Model texts the system knows, compared byte for byte with the camera information.
inline constexpr const char* kModelFireflyMV03MTC = "Firefly MV FMVU-03MTC";
inline constexpr const char* kModelFireflyMV03MTM = "Firefly MV FMVU-03MTM";
inline constexpr const char* kModelGrasshopper3 = "Grasshopper3 GS3-U3-23S6M";
inline constexpr const char* kModelVirtualGrasshopper3 = "Virtual Grasshopper3 GS3-U3-23S6M";

constexpr int kCameraListSize = 8;

struct QVX_CameraListEntry {
    std::uint32_t serialNumber = 0;
    std::uint32_t busIndex = 0;
};

class QVX_CameraList {
public:
    // Number of cameras of a known model listed (the virtual camera is never counted).
    int count = 0;
    int fireflyMTCCount = 0;
    int fireflyMTMCount = 0;
    int grasshopper3Count = 0;
    std::string modelName[kCameraListSize];
    // The highest frame rate a camera may run at; set by enumeration.
    int maxFrameRate = 0;
    QVX_CameraListEntry entry[kCameraListSize];
    // The global camera count: the number of views that take their frames from a camera.
    int cameraCount = 0;

    // The edition that decides GetCount and the virtual camera; the built-in one unless set.
    void SetEdition(const CVantorEdition& edition) { edition_ = edition; }
    CVantorEdition Edition() const { return edition_ ? *edition_ : CVantorEdition::BuiltIn(); }

    // Fill the list from the bus; videoSourceCount is the configured number of video sources
    // (at most 8), which bounds the camera count.
    void EnumerateFireflyCameras(int videoSourceCount = kCameraListSize);
    void EnumerateCameras(int videoSourceCount = kCameraListSize);

    // count in the photometry editions and the editions that take behaviour cameras
    // (CVantorEdition::TakesBehaviourCameras), 0 in every other edition.
    int GetCount() const;
    int GetMonochromeFireflyCount() const { return fireflyMTMCount; }

    // Indexes are 0 .. 7.
    bool IsKnownModel(int i) const;
    bool IsFireflyMV03MTC(int i) const { return modelName[i] == kModelFireflyMV03MTC; }
    bool IsFireflyMV03MTM(int i) const { return modelName[i] == kModelFireflyMV03MTM; }
    bool IsGrasshopper3(int i) const { return modelName[i] == kModelGrasshopper3; }
    bool IsVirtualGrasshopper3(int i) const { return modelName[i] == kModelVirtualGrasshopper3; }
    bool HasFireflyCamera() const { return fireflyMTCCount > 0 || fireflyMTMCount > 0; }
    bool HasFireflyAndGrasshopper3() const { return HasFireflyCamera() && grasshopper3Count > 0; }

private:
    std::optional<CVantorEdition> edition_;
};

// The process-wide list.
extern QVX_CameraList TheCameraList;
