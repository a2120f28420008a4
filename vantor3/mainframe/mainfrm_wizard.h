// The tracking set-up wizard's window message, command and pane id (mainfrm_wizard.cpp).
#pragma once

#include "platform/win/window.h"

// The wizard view's end of the tracking set-up wizard.
constexpr UINT WM_WIZARD_FINISHED = WM_USER + 5;
// The tracking set-up wizard's command and pane.
constexpr UINT ID_TRACKER_WIZARD = 32823;
constexpr int ID_WIZARD_PANE = 32823;
