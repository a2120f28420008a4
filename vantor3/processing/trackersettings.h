// The settings of a source processor that the settings files and the property panes change and
// the trackers, the recorder and the drawing read: the parameters of the whole-body, LED and
// colour-marker trackers that are not fields of the tracked objects themselves, the on-video
// marks and outputs of a recording (DVR options), the stored camera settings of a source whose
// camera is not connected, and a few per-source options (MPEG quality, coordinate sending,
// single or multiple animals, file brightness and contrast, speed window, sync interval).
//
// Plain values without a lock of their own: the processor keeps one of each under its lock
// (sourceprocessor.h, "tracker and visualisation settings").
#pragma once

#include <array>
#include <cstdint>

// A colour as the settings files write it: red, green, blue.
struct QVX_Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const QVX_Rgb&) const = default;
};

struct QVX_BodyTrackerSettings {
    int objectBackgroundType = 0;  // 0 darker, 1 brighter than the background
    int contourTreatment = 0;      // 0 to 3
    int detailFilter = 0;
    int closeContourLevel = 0;
    std::uint8_t motionMeasureOn = 0;
    std::uint8_t useBackground = 0;
    std::uint8_t cgSentToMmf = 0;
    std::uint8_t motionSentToMmf = 0;
    QVX_Rgb trackColor{255, 0, 0};
    QVX_Rgb cgColor{255, 0, 0};
    QVX_Rgb contourColor{0, 255, 0};
    QVX_Rgb fillContourColor{0, 0, 255};
    bool operator==(const QVX_BodyTrackerSettings&) const = default;
};

// The per-object colours that the drawing uses (the tracked objects keep their drawing forms).
struct QVX_ObjectColors {
    QVX_Rgb track{255, 255, 0};
    QVX_Rgb cg{255, 255, 0};
    QVX_Rgb contour{0, 255, 0};
    QVX_Rgb fill{0, 0, 255};
    bool operator==(const QVX_ObjectColors&) const = default;
};

struct QVX_LedTrackerSettings {
    static constexpr int kLeds = 3;
    std::uint8_t autoColors = 1;
    std::uint8_t detailFilter = 0;
    int minArea = 10;
    int maxArea = 10000;
    std::array<QVX_ObjectColors, kLeds> colors{};
    std::array<std::uint8_t, kLeds> cgSentToMmf{};
    bool operator==(const QVX_LedTrackerSettings&) const = default;
};

struct QVX_MarkerTrackerSettings {
    static constexpr int kMarkers = 12;
    static constexpr std::array<int, kMarkers> Filled(int v)
    {
        std::array<int, kMarkers> a{};
        a.fill(v);
        return a;
    }
    std::uint8_t autoColors = 0;
    int detailFilter = 0;  // level
    std::array<int, kMarkers> minArea = Filled(10);
    std::array<int, kMarkers> maxArea = Filled(10000);
    std::array<QVX_ObjectColors, kMarkers> colors{};
    std::array<std::uint8_t, kMarkers> cgSentToMmf{};
    bool operator==(const QVX_MarkerTrackerSettings&) const = default;
};

// The outputs and on-video marks of a recording. Locations and the time code format are the
// one-based values of the settings files.
struct QVX_DvrOptions {
    std::uint8_t aviOutput = 1;
    std::uint8_t dvtOutput = 0;
    std::uint8_t coordinateFileForAnalysis = 0;
    int coordinateFileKind = 0;  // 0 PVT, 1 DVT
    std::uint8_t timecodeVisible = 0;
    std::uint8_t frameNumberVisible = 0;
    int timecodeLocation = 1;
    int timecodeFormat = 1;
    QVX_Rgb timecodeColor{255, 255, 255};
    std::uint8_t filenameVisible = 0;
    int filenameLocation = 4;
    QVX_Rgb filenameColor{255, 255, 255};
    std::uint8_t nthFrameVisible = 0;
    int nthFrameLocation = 2;
    QVX_Rgb nthFrameColor{255, 255, 255};
    bool operator==(const QVX_DvrOptions&) const = default;
};

// The settings applied to a source's camera when its capture starts, kept while no camera of
// the stored model is connected (the fields in the order of the colour FireFly block).
struct QVX_StoredCameraSettings {
    int frameRate = 30;
    int frameWidth = 640;
    int frameHeight = 480;
    int gain = 0;
    std::uint8_t autoBrightness = 0;
    int brightness = 0;
    int whiteBalanceRed = 0;
    int whiteBalanceBlue = 0;
    float shutter = 0.0f;
    bool operator==(const QVX_StoredCameraSettings&) const = default;
};

// Per-source options of the common blocks and of the visualisation that the drawing settings
// (vissettings.h) do not hold.
struct QVX_SourceOptions {
    int mpegQuality = 8;
    int sendCoordsMode = 0;  // 0 to 3
    std::uint8_t multipleAnimals = 0;
    std::uint8_t markerMultipleAnimals = 0;
    float brightness = 0.0f;  // file playback
    float contrast = 0.0f;
    std::uint8_t jitterDetection = 0;
    double speedWindow = 0.5;   // seconds
    int syncPulseInterval = 0;  // frames between sync output pulses, 0 to 10
    QVX_Rgb avCGColor{255, 255, 255};
    QVX_Rgb noseColor{255, 0, 0};
    QVX_Rgb tailColor{0, 0, 255};
    bool operator==(const QVX_SourceOptions&) const = default;
};
