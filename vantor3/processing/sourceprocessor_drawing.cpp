// QVX_SourceProcessor: the tracking results on the video. The drawing member lives with the
// trackers behind the tracker hooks; the services here clear and present its images, keep the
// arena masks in step with the arena, replace a track colour and draw the results into the
// recorded frames. Every operation takes the processor lock (recursive).
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include "vantor3/processing/photometryfunction.h"
#include "vantor3/processing/trackerworkers.h"

#include <cstring>

using win::Held;

void QVX_SourceProcessor::ArenaEdited()
{
    ++m_arenaGeneration;
    if (m_display != nullptr)
        m_display->MarkArenaChanged(m_view);
}

void QVX_SourceProcessor::SetArenaChanged(bool changed)
{
    Held hold(m_lock);
    m_arenaChanged = changed;
    if (changed)
        ArenaEdited();
}

void QVX_SourceProcessor::RedrawZoneMasks()
{
    Held hold(m_lock);
    ArenaEdited();
    if (m_hooks != nullptr)
        m_hooks->RedrawZoneMasks(*this);
}

void QVX_SourceProcessor::ClearOverlay(bool copy)
{
    Held hold(m_lock);
    if (m_hooks != nullptr)
        m_hooks->ClearOverlay(*this, copy);
}

void QVX_SourceProcessor::ClearWholeTrack(bool copy)
{
    Held hold(m_lock);
    if (m_hooks != nullptr)
        m_hooks->ClearWholeTrack(*this, copy);
}

void QVX_SourceProcessor::RedrawOverlay(bool copy)
{
    Held hold(m_lock);
    if (m_hooks != nullptr)
        m_hooks->RedrawOverlay(*this, copy);
}

void QVX_SourceProcessor::RedrawLayers()
{
    Held hold(m_lock);
    if (m_hooks == nullptr)
        return;
    m_hooks->RedrawTracks(*this, IsWholeTrackShown());
    m_hooks->RedrawOverlay(*this, true);
}

void QVX_SourceProcessor::ResetTracking(bool redrawArena)
{
    Held hold(m_lock);
    if (m_hooks != nullptr) {
        m_hooks->ClearOverlay(*this, false);
        m_hooks->ClearWholeTrack(*this, false);
        m_hooks->RedrawOverlay(*this, false);
        m_hooks->ResetObjectTracking(*this, m_trackingMode.load());
    }
    ApplyTrackingRegion();
    m_bodyLearningRequest = false;
    QVX_AvCG& cg = m_animal.avcg;
    cg.found = cg.wasFound = 0;
    cg.packed = cg.prevPacked = kNoPackedPoint;
    if (redrawArena)
        ArenaEdited();
    if (m_hooks != nullptr) {
        m_hooks->RedrawTracks(*this, IsWholeTrackShown());
        m_hooks->RedrawOverlay(*this, true);
    }
}

namespace {

void RestartTrack(QVX_TrackObject& o) { o.ring.Reset(o.ring.capacity); }

} // namespace

void QVX_SourceProcessor::ClearLedTracks()
{
    Held hold(m_lock);
    for (QVX_LED& led : m_animal.leds)
        RestartTrack(led);
}

void QVX_SourceProcessor::ClearMarkerTracks()
{
    Held hold(m_lock);
    for (QVX_Marker& m : m_animal.markers)
        RestartTrack(m);
}

void QVX_SourceProcessor::ClearBodyTrack()
{
    Held hold(m_lock);
    RestartTrack(m_animal.body);
}

void QVX_SourceProcessor::ClearAvCGTrack()
{
    Held hold(m_lock);
    // The averaged centre keeps no ring: its next step starts a new line.
    m_animal.avcg.wasFound = 0;
    m_animal.avcg.prevPacked = kNoPackedPoint;
}

void QVX_SourceProcessor::CountFiberMaskPixels()
{
    Held hold(m_lock);
    if (!m_arena)
        return;
    QVX_TrackingFunctionPhoto counter;
    counter.SetFrame(&m_frame);
    for (int i = 0; i < m_arena->GetZoneCount(); ++i)
        counter.CountMaskPixels(m_arena.get(), i);
}

void QVX_SourceProcessor::RefreshPhotometryArena()
{
    Held hold(m_lock);
    m_fibers.clear();
    const int zones = m_arena ? m_arena->GetZoneCount() : 0;
    for (int i = 0; i < zones; ++i)
        AddPhotometryFiber(i);
    ArenaEdited();
}

void QVX_SourceProcessor::TrackColorChanged(std::int32_t oldPacked, std::int32_t newPacked)
{
    if (oldPacked != newPacked && m_hooks != nullptr)
        m_hooks->ReplaceTrackColor(*this, static_cast<std::uint32_t>(oldPacked) & 0xFFFFFFu,
                                   static_cast<std::uint32_t>(newPacked) & 0xFFFFFFu);
}

const QVX_FrameData& QVX_SourceProcessor::FrameForRecorder(const QVX_FrameData& frame)
{
    if (!m_resultsInImage || m_hooks == nullptr || (frame.bytesPerPixel != 4 && frame.bytesPerPixel != 1) ||
        frame.data == nullptr || !IsBehaviourView() || m_trackingMode.load() == 0)
        return frame;
    // The recorded frame is a copy in the working colour format (a camera's one-byte frame is
    // turned into colour as the trackers see it): the display and the trackers keep the clean
    // picture.
    QVX_FrameData copy = frame;
    if (frame.bytesPerPixel == 1) {
        copy.bytesPerPixel = 4;
        copy.stride = frame.width * 4;
        m_resultsFrame.resize(static_cast<std::size_t>(copy.stride) * static_cast<std::size_t>(frame.height));
        cv::Mat out(frame.height, frame.width, CV_8UC4, m_resultsFrame.data());
        if (!ToWorkingColor(frame, out))
            return frame;
    } else {
        const std::size_t bytes = static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(frame.height);
        m_resultsFrame.resize(bytes);
        std::memcpy(m_resultsFrame.data(), frame.data, bytes);
    }
    if (!m_hooks->DrawResultsInto(*this, m_resultsFrame.data(), copy.width, copy.height, copy.stride))
        return frame;
    m_resultsFrameData = copy;
    m_resultsFrameData.data = m_resultsFrame.data();
    return m_resultsFrameData;
}

bool QVX_SourceProcessor::ReadFramePixel(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b)
{
    Held hold(m_lock);
    return m_hooks != nullptr && m_hooks->ReadFramePixel(*this, x, y, r, g, b);
}

void QVX_SourceProcessor::RequestBackgroundImage()
{
    Held hold(m_lock);
    m_backgroundRequested = true;
}

bool QVX_SourceProcessor::CopyBackgroundImage(std::uint8_t* dst, std::size_t bytes)
{
    Held hold(m_lock);
    return m_trackerSetUp && dst != nullptr && m_hooks != nullptr && m_hooks->CopyBackgroundImage(*this, dst, bytes);
}

void QVX_SourceProcessor::RequestBodyLearning()
{
    // Set from the UI thread without the lock (both flags are atomic).
    m_bodyLearningRequest = true;
    m_frameRead = false;
}
