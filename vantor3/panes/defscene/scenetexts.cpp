/*
 * Turns shape sizes and the scale calibration into the texts and slider settings the scene panes
 * show. The calibration is read once from the processor into a plain structure, which the geometry
 * text and radius slider functions then use to convert pixels to cm or inches. Shapes are measured
 * in pixels throughout; conversion happens only for display.
 */
#include "vantor3/panes/defscene/scenetexts.h"

#include "vantor3/model/shape.h"
#include "vantor3/panes/propbase/panekinds.h"
#include "vantor3/processing/sourceprocessor.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

double BarLength(const std::array<std::int32_t, 4>& e)
{
    // Widened to double before subtracting, so distant ends cannot overflow 32 bits.
    const double dx = static_cast<double>(e[2]) - e[0], dy = static_cast<double>(e[3]) - e[1];
    return std::sqrt(dx * dx + dy * dy);
}

// Units per pixel of one bar; 0 when it has no length.
double BarFactor(const std::array<std::int32_t, 4>& ends, double units)
{
    // A bar from (0, 0) to (300, 400) is 500 pixels long; declared as 50 units it gives 0.1 units
    // per pixel.
    const double pixels = BarLength(ends);
    return pixels > 0.0 && units > 0.0 ? units / pixels : 0.0;
}

// Rounded to the nearest whole number, halves up.
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

} // namespace


SceneCalibration ReadSceneCalibration(const QVX_SourceProcessor& p)
{
    SceneCalibration cal;
    const SessionScaleCalibration c = p.GetScaleCalibration();
    cal.used = p.IsScaleCalibrationUsed();
    cal.units = c.units;
    cal.perPixelMean = p.GetMeanUnitsPerPixel();
    double x = 0.0, y = 0.0;
    // Type 0 uses one bar for both axes and type 1 a bar per axis. Any other type leaves both
    // factors at 0, which become 1 below.
    if (c.type == 0) {
        x = y = BarFactor(c.oneBarEnds, c.oneBarLength);
    } else if (c.type == 1) {
        x = BarFactor(c.horizBarEnds, c.horizBarLength);
        y = BarFactor(c.vertBarEnds, c.vertBarLength);
    }
    // A bar without length measures nothing: pixels stay pixels.
    cal.perPixelX = x > 0.0 ? x : 1.0;
    cal.perPixelY = y > 0.0 ? y : 1.0;
    return cal;
}

std::optional<std::string> ShapeGeometryText(const QVX_Shape& shape, const SceneCalibration& cal, ShapeTextUse use)
{
    if (shape.kind < QVX_ShapeCircle || shape.kind > QVX_ShapePolygon)
        return std::nullopt;
    const bool units = cal.used && use != ShapeTextUse::ArenaCreated;
    const char* unitText = cal.units == 0 ? "cm" : "in.";
    if (shape.kind == QVX_ShapeCircle) {
        double d = 2.0 * static_cast<double>(shape.halfWidth);
        // A circle has a single diameter, so it uses the horizontal factor for an arena recompute
        // and the mean factor otherwise.
        if (units)
            d *= use == ShapeTextUse::ArenaRecompute ? cal.perPixelX : cal.perPixelMean;
        return units ? FormatText("D = %.1f %s", d, unitText) : FormatText("D = %.0f pixel", d);
    }
    double w = 2.0 * static_cast<double>(shape.halfWidth);
    double h = 2.0 * static_cast<double>(shape.halfHeight);
    const bool boxed = shape.kind == QVX_ShapePolygon &&
                       (use == ShapeTextUse::ArenaRecompute || use == ShapeTextUse::ZoneRecompute);
    if (boxed) {
        // A polygon whose maxX lies below its minX has no usable extent of its own, so the shape's
        // bounding sides are used instead.
        if (const auto* poly = dynamic_cast<const QVX_FreehandShape*>(&shape); poly && poly->maxX >= poly->minX) {
            w = poly->maxX - poly->minX;
            h = poly->maxY - poly->minY;
        } else {
            w = static_cast<double>(shape.right) - shape.left;
            h = static_cast<double>(shape.bottom) - shape.top;
        }
    }
    if (units) {
        w *= cal.perPixelX;
        h *= cal.perPixelY;
        return FormatText("%.1f x %.1f %s", w, h, unitText);
    }
    return FormatText("%.0f x %.0f pixel", w, h);
}

RadiusSliderSetup MakeRadiusSlider(double r, const SceneCalibration& cal)
{
    RadiusSliderSetup s;
    if (!cal.used) {
        s.caption = "Radius (pixel)";
        s.position = RoundHalfUp(r);
        s.value = static_cast<float>(r);
        return s;
    }
    const double m = cal.perPixelMean;
    s.caption = cal.units == 0 ? "Radius (cm)" : "Radius (in.)";
    // Slider positions count tenths of a unit. With 0.5 units per pixel and r = 50, the range is 5
    // to 100, the positions run from 50 to 1000, and the slider stands at 250 for a value of 25.
    s.low = static_cast<float>(10.0 * m);
    s.high = static_cast<float>(200.0 * m);
    s.minPos = static_cast<int>(100.0 * m);
    s.maxPos = static_cast<int>(2000.0 * m);
    s.position = RoundHalfUp(10.0 * r * m);
    s.value = static_cast<float>(r * m);
    s.optionFlag = false;
    return s;
}

std::string FibersCategoryCaption(int source) { return "Fibers for " + PaneWavelengthText(source) + "nm Source"; }

int ObjectChoiceNumber(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    // The prefix is a set of characters to skip, not a word to match. strchr also finds the
    // terminating zero, hence the separate test for it.
    while (i < text.size() && std::strchr(prefix, text[i]) != nullptr && text[i] != '\0')
        ++i;
    int n = 0;
    bool any = false;
    // The bound stops after at most six significant digits, so n cannot overflow. "LED 12" with
    // prefix "LED " gives 12.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000) {
        n = n * 10 + (text[i] - '0');
        ++i;
        any = true;
    }
    return any ? n : 0;
}
