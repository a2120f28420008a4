// The colours the LED tracker looks for while its auto-colour ("Pure Colors") setting is on:
// LED 0 red, LED 1 green, LED 2 blue. A new source starts with them as its LED target colours,
// as that setting starts on; the Tracking pane shows and applies the same colours.
#pragma once

#include "vantor3/processing/trackersettings.h"

constexpr QVX_Rgb PureLedColor(int led)
{
    switch (led) {
    case 0: return {255, 0, 0};
    case 1: return {0, 255, 0};
    case 2: return {0, 0, 255};
    default: return {0, 0, 0};
    }
}
