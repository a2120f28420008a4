// A settings file made for a 16 x 16 frame, loaded while the sources run at 640 x 480: the
// refusal each configuration shows (the store and the text loader say it alike).
#pragma once

#include "vantor3/core/videoconfig.h"

struct FrameRefusalCase {
    VideoConfiguration configuration;
    const char* message;
};

inline constexpr FrameRefusalCase kFrame16x16Refusals[] = {
    {VideoConfiguration::Files, "Cannot use this settings file, since it has been created for a different frame "
                                "resolution (16x16) than currently selected experiment (640x480)."},
    {VideoConfiguration::Cameras, "Cannot use this settings file, since it has been created for a frame resolution "
                                  "(16x16) not supported by currently connected camera(s) (640x480)."},
};
