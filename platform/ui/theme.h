// The colour themes of a frame's command bars and docking-pane captions: "Norvek Blue" and
// "Norvek Blue Vista" paint the menu bar, the toolbars, the status bar and the pane captions in
// blue tones, with pane captions a quarter lower than the style's own (at least 15 pixels);
// "Icy Gray" paints them in grey and keeps the style's caption height. The pane contents keep
// their own look (the property grids follow the theme number themselves).
//
// UI thread only.
#pragma once

#include <QColor>

class QDockWidget;
class QMainWindow;

namespace ui {

enum class FrameTheme { NorvekBlue, NorvekBlueVista, IcyGray };

struct FrameThemeColours {
    QColor barTop;     // command bars: gradient from top
    QColor barBottom;  // to bottom
    QColor caption;    // pane caption background
    QColor captionText;
};

FrameThemeColours ThemeColours(FrameTheme theme);

// The caption height of the blue docking themes for a style's caption height h: h - h / 4
// (integer division), but not below 15.
int BlueCaptionHeight(int styleCaptionHeight);

// Paints the frame's menu bar, toolbars (its own, not the panes'), status bar and every pane
// caption in the theme. Docks made later are painted with ApplyCaptionTheme.
void ApplyFrameTheme(QMainWindow* frame, FrameTheme theme);
void ApplyCaptionTheme(QDockWidget* dock, FrameTheme theme);

} // namespace ui
