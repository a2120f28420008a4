// QVX_SourceProcessor: the tracking region of the tracked objects, retracking the current frame
// after a tracker setting changed, resetting the LED and marker trackers, and presenting the
// track layers again. Every operation takes the processor lock (recursive); the trackers behind
// the hooks run inside it, so a frame thread never sees a half-reset object.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

using win::Held;

void QVX_SourceProcessor::ApplyTrackingRegion()
{
    Held hold(m_lock);
    const QVX_TrackRegion region{0, 0, m_frame.width, m_frame.height};
    for (QVX_LED& led : m_animal.leds)
        led.Init(region);
    for (QVX_Marker& marker : m_animal.markers)
        marker.Init(region);
    m_animal.body.Init(region);
}

namespace {

// Tracking mode 1 whole body, 2 LEDs, 3 and 4 markers: the mode a retrack asks for.
constexpr int kRetrackBody = 1;
constexpr int kRetrackLeds = 2;
constexpr int kRetrackMarkers = 3;

} // namespace

void QVX_SourceProcessor::RetrackLedsOnCurrentFrame()
{
    Held hold(m_lock);
    if (m_hooks != nullptr)
        m_hooks->RetrackCurrentFrame(*this, kRetrackLeds);
    if (!IsAcquiring())
        m_shownFrameStale = true;
}

void QVX_SourceProcessor::RetrackMarkersOnCurrentFrame()
{
    Held hold(m_lock);
    if (m_hooks != nullptr)
        m_hooks->RetrackCurrentFrame(*this, GetTrackingMode() == 4 ? 4 : kRetrackMarkers);
    if (!IsAcquiring())
        m_shownFrameStale = true;
}

void QVX_SourceProcessor::RetrackBodyOnCurrentFrame()
{
    Held hold(m_lock);
    if (m_hooks != nullptr)
        m_hooks->RetrackCurrentFrame(*this, kRetrackBody);
    if (!IsAcquiring())
        m_shownFrameStale = true;
}

void QVX_SourceProcessor::ResetLedTracking()
{
    Held hold(m_lock);
    if (m_hooks != nullptr)
        m_hooks->ResetObjectTracking(*this, kRetrackLeds);
    if (!IsAcquiring())
        m_shownFrameStale = true;
}

void QVX_SourceProcessor::ResetMarkerTracking()
{
    Held hold(m_lock);
    if (m_hooks != nullptr)
        m_hooks->ResetObjectTracking(*this, kRetrackMarkers);
    if (!IsAcquiring())
        m_shownFrameStale = true;
}

void QVX_SourceProcessor::RedrawTracks()
{
    Held hold(m_lock);
    if (m_hooks != nullptr)
        m_hooks->RedrawTracks(*this, IsWholeTrackShown());
}
