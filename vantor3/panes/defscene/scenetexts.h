// Texts of the Scene pane that follow from the model alone: the geometry text of a shape in
// pixels or in calibrated units, the set-up of a dynamic zone's radius slider, the captions of
// the fibers category, and the reading of an object
// choice's number. Pure functions, no window; numbers are formatted in the "C" locale.
#pragma once

#include "vantor3/core/coreutils.h"
#include <optional>
#include <string>

class QVX_Shape;
class QVX_SourceProcessor;

// The scale calibration of a source as the geometry texts use it: whether it is used, the units
// (0 centimetres, otherwise inches), and the horizontal, vertical and mean units per pixel.
struct SceneCalibration {
    bool used = false;
    int units = 0;
    double perPixelX = 1.0;
    double perPixelY = 1.0;
    double perPixelMean = 1.0;
};
// The processor's calibration (its lock is taken by the processor's own getters).
SceneCalibration ReadSceneCalibration(const QVX_SourceProcessor& p);

// Which measures a text uses: arena shape items at creation are always in pixels; zone shape
// items at creation and the bulk recomputes take the mean factor for a circle; the single
// recomputes take the horizontal factor for an arena circle and the polygon's bounding box.
enum class ShapeTextUse {
    ArenaCreated,
    ZoneCreated,
    ArenaRecompute,  // one arena shape recomputed
    ZoneRecompute,   // one zone's shapes recomputed
    BulkRecompute,   // all arena or all zone shapes recomputed
};

// "D = %.0f pixel", "D = %.1f cm", "D = %.1f in." for a circle; "%.0f x %.0f pixel",
// "%.1f x %.1f cm", "%.1f x %.1f in." for the other kinds. Nothing for a kind outside 0 to 3
// (the item keeps its text).
std::optional<std::string> ShapeGeometryText(const QVX_Shape& shape, const SceneCalibration& cal, ShapeTextUse use);

// The radius row of a dynamic zone whose circle has radius r pixels.
struct RadiusSliderSetup {
    std::string caption;  // "Radius (pixel)", "Radius (cm)", "Radius (in.)"
    float low = 10.0f;
    float high = 200.0f;
    int minPos = 10;
    int maxPos = 200;
    int position = 0;
    float value = 0.0f;
    bool optionFlag = true;
};
RadiusSliderSetup MakeRadiusSlider(double radiusPixels, const SceneCalibration& cal);

// "Fibers for <W>nm Source".
std::string FibersCategoryCaption(int source);

// The number of an object choice text: the leading characters that belong to the set of the
// characters of `prefix` are skipped and the rest is read as a decimal number; 0 when none.
int ObjectChoiceNumber(const std::string& text, const char* prefix);

