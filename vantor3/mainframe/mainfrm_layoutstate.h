// The main frame's layout and command-bar state (mainfrm_shrink.cpp, mainfrm_wizard.cpp,
// mainfrm_cmdbars.cpp, mainfrm_sourcemaint.cpp): the layout files of the shrunk and the restored
// window, the layout the open wizard replaced, the toolbars' combos and the source layout change
// under way. UI thread only.
#pragma once

#include <string>

#include <QByteArray>
#include <QRect>
#include <QSize>

#include "vantor3/core/videoconfig.h"

class QComboBox;

struct MainFrameLayoutState {
    // The docking layouts the Shrink command swaps between (in the configuration folder).
    std::string shrinkedLayoutFile;
    std::string restoredLayoutFile;
    // The window's place and state when Shrink reduced it: Expand puts the restored layout
    // together at them.
    QRect restoredGeometry;
    bool restoredMaximized = false;
    // The panes' splits when Shrink reduced the window (the docking layout's arrangement) and
    // the window's size then: Expand gives them back once the window has that size again.
    QByteArray restoredArrangement;
    QSize restoredFrame;
    // The layout the open wizard replaced, and the video configuration it was made in.
    std::string layoutBeforeWizard;
    VideoConfiguration configurationBeforeWizard = VideoConfiguration::None;
    // The toolbars' combos (owned by their toolbars; null before the command bars are made).
    QComboBox* videoSourceCombo = nullptr;
    QComboBox* fileDataCombo = nullptr;
    QComboBox* sessionModeCombo = nullptr;
    // Set while a source layout change runs: the file sources it switches must not start another.
    bool sourceLayoutChangeRunning = false;
};
