// The main frame's status-bar state (mainfrm_statusbar.cpp): whether its panes are made and the
// recording-state picture it shows. UI thread only.
#pragma once

struct MainFrameStatusBarState {
    unsigned recordStateBitmap = 141;
    bool panesCreated = false;
};
