#include <gtest/gtest.h>

#include "vantor3/processing/trackobject.h"

// The HSV ranges are percent x 2.55 rounded down; 100 % must reach 255, or a fully saturated or
// fully bright pixel could never match a marker.
TEST(MarkerHsvRange, FullPercentReaches255_fault_double_floor_gave_254)
{
    struct Case { int centre, tolerance, low, high; };
    const Case cases[] = {
        {100, 0, 255, 255},
        {90, 20, 178, 255},
        {10, 20, 0, 76},
        {50, 0, 127, 127},
    };
    for (const Case& c : cases) {
        QVX_Marker m;
        m.saturation = static_cast<std::uint8_t>(c.centre);
        m.saturationTolerance = static_cast<std::uint8_t>(c.tolerance);
        m.value = static_cast<std::uint8_t>(c.centre);
        m.valueTolerance = static_cast<std::uint8_t>(c.tolerance);
        m.UpdateSaturationRange();
        m.UpdateValueRange();
        EXPECT_EQ(m.saturationLow, c.low) << c.centre << "+-" << c.tolerance;
        EXPECT_EQ(m.saturationHigh, c.high) << c.centre << "+-" << c.tolerance;
        EXPECT_EQ(m.valueLow, c.low);
        EXPECT_EQ(m.valueHigh, c.high);
    }
}
