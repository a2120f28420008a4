// Live video as the user sees it: the views whose camera delivers, the picture a Video pane
// paints, and a view that keeps showing new frames from its camera.
// UI thread only.
#pragma once

#include <QDockWidget>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vantor3/display/nd3dwnd.h"
#include "vantor3/processing/displaytiles.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "window_app.h"
#include "window_widgets.h"

namespace norv::window {

// The views whose camera delivers: a camera source that acquires.
inline std::vector<int> CameraViews()
{
    std::vector<int> views;
    for (int v = 0; v < kMaxVideoSources; ++v)
        if (QVX_SourceProcessor* p = GetSourceProcessor(v); p && p->IsCameraSource() && p->IsAcquiring())
            views.push_back(v);
    return views;
}

// The picture of view v's Video pane as it paints now (null when the pane is not shown).
inline QImage ViewPicture(int v)
{
    QDockWidget* pane = Pane("Video " + std::to_string(v + 1));
    QWidget* target = pane ? pane->findChild<QWidget*>("video-target") : nullptr;
    if (!IsShown(target))
        return {};
    return target->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The frame view v shows, as the display holds it: the bytes of the view's tile in the video
// layer, hashed.
inline std::uint64_t TileFingerprint(CMainFrame& frame, int v)
{
    CND3DWnd* wnd = frame.GetDisplayWindow();
    const display::Texture* t = wnd ? wnd->SystemTexture(DisplayLayer::Video) : nullptr;
    if (!t || !t->Bits())
        return 0;
    const display::Rect tile = wnd->TileRect(v);
    const int bytesPerTexel = static_cast<int>(t->Pitch() / std::max<UINT>(1, t->Width()));
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = tile.top; y <= tile.bottom; ++y) {
        const std::uint8_t* row = t->Bits() + static_cast<std::ptrdiff_t>(y) * t->Pitch();
        for (int x = tile.left * bytesPerTexel; x < (tile.right + 1) * bytesPerTexel; ++x)
            hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

// View v shows live frames: its Video pane paints a picture, and the frame in its tile keeps
// changing while the processor takes new frames from the camera.
inline bool ShowsLiveFrames(CMainFrame& frame, int v, std::string* why)
{
    QVX_SourceProcessor* p = GetSourceProcessor(v);
    QImage shown;
    if (!WaitUntil([&] { return LitShare(shown = ViewPicture(v)) > 0.05; }, 30)) {
        *why = "the Video " + std::to_string(v + 1) + " pane stays dark (" + std::to_string(LitShare(shown)) + " lit)";
        return false;
    }
    const int frames = p ? p->GetFramesProcessed() : 0;
    const std::uint64_t first = TileFingerprint(frame, v);
    int changes = 0;
    std::uint64_t last = first;
    if (!WaitUntil([&] {
            if (const std::uint64_t now = TileFingerprint(frame, v); now != last) {
                last = now;
                ++changes;
            }
            return changes >= 3 && p && p->GetFramesProcessed() > frames + 10;
        }, 30)) {
        *why = "the Video " + std::to_string(v + 1) + " view stands still (" + std::to_string(changes) +
               " changes of its frame, " + std::to_string(p ? p->GetFramesProcessed() - frames : 0) + " frames taken)";
        return false;
    }
    return true;
}

}  // namespace norv::window
