// QVX_SourceProcessor: the tracking results on the video. The drawing member lives with the
// trackers behind the tracker hooks; the services here clear and present its images, keep the
// arena masks in step with the arena, replace a track colour and draw the results into the
// recorded frames. Every operation takes the processor lock (recursive).
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include "vantor3/processing/photometryfunction.h"
#include "vantor3/processing/trackerworkers.h"

#include <cstdio>
#include <cstring>

using win::Held;

// Takes no lock itself: the methods below call it with the processor lock held. Each call raises
// the generation, even when the arena is the same as before, and a missing display is simply not
// told.
void QVX_SourceProcessor::ArenaEdited()
{
    ++m_arenaGeneration;
    if (m_display != nullptr)
        m_display->MarkArenaChanged(m_view);
}

// Passing false only lowers the flag; the generation stays as it is and the display is not marked.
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

// Without tracker hooks there is no drawing member to reach, so this and the similar calls below
// quietly do nothing.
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
    // The track layer is redrawn before the overlay, and the overlay call passes true for copy, so
    // it comes last, when both layers are up to date.
    m_hooks->RedrawTracks(*this, IsWholeTrackShown());
    m_hooks->RedrawOverlay(*this, true);
}

// Clears the drawings, restarts object tracking in the current mode, and then draws again from the
// fresh state. The lock is held throughout, so other locked calls cannot see a half-reset tracker.
void QVX_SourceProcessor::ResetTracking(bool redrawArena)
{
    Held hold(m_lock);
    if (m_hooks != nullptr) {
        // These first calls pass false for copy, as more changes follow; only the final
        // RedrawOverlay passes true.
        m_hooks->ClearOverlay(*this, false);
        m_hooks->ClearWholeTrack(*this, false);
        m_hooks->RedrawOverlay(*this, false);
        m_hooks->ResetObjectTracking(*this, m_trackingMode.load());
    }
    ApplyTrackingRegion();
    // A learning request that is still waiting is withdrawn, so it does not carry over into the
    // restarted tracking.
    m_bodyLearningRequest = false;
    QVX_AvCG& cg = m_animal.avcg;
    // Both the current and the previous averaged centre are dropped. If the previous one stayed,
    // the first new centre could be joined to a position from before the reset.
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

// Passing the ring its own capacity empties the track and keeps its configured length.
void RestartTrack(QVX_TrackObject& o) { o.ring.Reset(o.ring.capacity); }

} // namespace

void QVX_SourceProcessor::ClearLedTracks()
{
    Held hold(m_lock);
    // Only the rings are reset here; the other fields of each LED stay as they are.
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

// Counts the mask pixels of each arena zone against the current frame. Without an arena there are
// no zones, so nothing is done.
void QVX_SourceProcessor::CountFiberMaskPixels()
{
    Held hold(m_lock);
    if (!m_arena)
        return;
    QVX_TrackingFunctionPhoto counter;
    // The counter is given the address of m_frame. It lives only inside this method, under the
    // lock, so the pointer does not outlast the call.
    counter.SetFrame(&m_frame);
    for (int i = 0; i < m_arena->GetZoneCount(); ++i)
        counter.CountMaskPixels(m_arena.get(), i);
}

// Brings the number of fibre chains in line with the number of zones. With 4 chains and 2 zones,
// chains 3 and 2 are removed; with 2 chains and 4 zones, chains 2 and 3 are added. No arena counts
// as 0 zones and removes them all.
void QVX_SourceProcessor::RefreshPhotometryArena()
{
    {
        Held hold(m_lock);
        const int zones = m_arena ? m_arena->GetZoneCount() : 0;
        while (static_cast<int>(m_fibers.size()) > zones)
            m_fibers.pop_back();
        // The chains that survive get the present frame rate; this runs before new ones are added,
        // so it reaches only the old ones.
        for (auto& chain : m_fibers)
            chain->SetFrameRate(m_frameRate);
        // The loop ends on the list size, so AddPhotometryFiber has to append one chain on each
        // call.
        while (static_cast<int>(m_fibers.size()) < zones)
            AddPhotometryFiber(static_cast<int>(m_fibers.size()));
        if (m_hooks != nullptr) {
            m_hooks->ResetPhotometryComputedRange();
            m_hooks->ResetPhotometryRawRange();
        }
        ArenaEdited();
    }
    // Posted after the inner block has released the lock taken here, when the chains and ranges
    // are already in their new state.
    PostGraphNotice(kGraphRestart);
}

// The masks keep the low 24 bits, the three colour channels, and drop the top byte before the
// colours reach the hooks.
void QVX_SourceProcessor::TrackColorChanged(std::int32_t oldPacked, std::int32_t newPacked)
{
    if (oldPacked != newPacked && m_hooks != nullptr)
        m_hooks->ReplaceTrackColor(*this, static_cast<std::uint32_t>(oldPacked) & 0xFFFFFFu,
                                   static_cast<std::uint32_t>(newPacked) & 0xFFFFFFu);
}

// Returns either the caller's own frame or a member that holds the copy with the results drawn in.
// The member is overwritten by the next call that draws, so the reference should be used before
// then.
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
        // The converted rows are packed without padding: a 640 by 480 frame gets a stride of 2560
        // and a buffer of 1,228,800 bytes.
        copy.stride = frame.width * 4;
        m_resultsFrame.resize(static_cast<std::size_t>(copy.stride) * static_cast<std::size_t>(frame.height));
        // The matrix wraps m_resultsFrame instead of owning memory, so the conversion writes
        // straight into the buffer that is returned later.
        cv::Mat out(frame.height, frame.width, CV_8UC4, m_resultsFrame.data());
        if (!ToWorkingColor(frame, out))
            return frame;
    } else {
        // A four-byte frame keeps its own stride, so any row padding is copied along and the
        // geometry in copy stays valid.
        const std::size_t bytes = static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(frame.height);
        m_resultsFrame.resize(bytes);
        std::memcpy(m_resultsFrame.data(), frame.data, bytes);
    }
    if (!m_hooks->DrawResultsInto(*this, m_resultsFrame.data(), copy.width, copy.height, copy.stride))
        return frame;
    // The copied description still points at the caller's pixels, so the data pointer has to be
    // replaced after the assignment.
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

// The messages are posted, not sent, so this thread does not wait for the window while it holds
// the lock. They are queued in this order: tracker ready first, then the image notice.
void QVX_SourceProcessor::NotifyBackgroundTaken()
{
    Held hold(m_lock);
    if (m_notifyWnd == nullptr)
        return;
    PostMessageA(m_notifyWnd, kNoticeTrackerReady, static_cast<WPARAM>(m_view), 0);
    PostMessageA(m_notifyWnd, kNoticeBackgroundImageReady, 0, BackgroundNoticeParam(m_view));
}

bool QVX_SourceProcessor::CopyBackgroundImage(std::uint8_t* dst, std::size_t bytes)
{
    Held hold(m_lock);
    return m_trackerSetUp && dst != nullptr && m_hooks != nullptr && m_hooks->CopyBackgroundImage(*this, dst, bytes);
}

// The pixels are copied out under the lock and written after it is released, so a slow disk does
// not hold up frame processing.
bool QVX_SourceProcessor::SaveBackgroundImage(const std::string& path)
{
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0;
    {
        Held hold(m_lock);
        if (!m_trackerSetUp || m_hooks == nullptr || !m_hooks->ReadBackgroundImage(*this, pixels, w, h))
            return false;
    }
    if (path.empty())
        return false;
    // The data goes to a temporary name first, so a write that fails halfway does not leave a
    // partial file under the requested name.
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const std::int32_t size[2] = {w, h};
    bool ok = std::fwrite(size, sizeof size, 1, f) == 1 &&
              std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    // fclose stands first so that the file is closed even after a failed write. It also reports
    // errors that appear only when buffered data is flushed.
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

// Accepts a file only if its stored size equals the current frame size. The sizes are compared
// before the buffer is allocated, so a damaged header cannot ask for a huge one. A file with too
// few pixel bytes is refused before the tracker's image is touched.
bool QVX_SourceProcessor::LoadBackgroundImageStrict(const std::string& path)
{
    std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    Held hold(m_lock);
    std::int32_t size[2] = {0, 0};
    const int w = GetFrameWidth(), h = GetFrameHeight();
    bool ok = std::fread(size, sizeof size, 1, f) == 1 && size[0] == w && size[1] == h && w > 0 && h > 0;
    std::vector<std::uint8_t> pixels;
    if (ok) {
        // Four bytes per pixel: for 640 by 480, 1,228,800 bytes are read after the 8-byte header.
        pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        ok = std::fread(pixels.data(), 1, pixels.size(), f) == pixels.size();
    }
    std::fclose(f);
    return ok && m_hooks != nullptr && m_hooks->WriteBackgroundImage(*this, pixels.data(), w, h);
}

// The in-memory counterpart of the file load: width, height, a third header value of 4 and the
// exact pixel count must all fit the current frame before anything is written.
bool QVX_SourceProcessor::LoadBackgroundFromRecord(const std::array<std::int32_t, 4>& header,
                                                   const std::vector<std::uint8_t>& pixels)
{
    Held hold(m_lock);
    const int w = GetFrameWidth(), h = GetFrameHeight();
    if (header[0] != w || header[1] != h || header[2] != 4 || w <= 0 || h <= 0 ||
        pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)
        return false;
    return m_hooks != nullptr && m_hooks->WriteBackgroundImage(*this, pixels.data(), w, h);
}

bool QVX_SourceProcessor::GetBackgroundRecord(std::array<std::int32_t, 4>& header, std::vector<std::uint8_t>& pixels)
{
    Held hold(m_lock);
    int w = 0, h = 0;
    if (!m_trackerSetUp || m_hooks == nullptr || !m_hooks->ReadBackgroundImage(*this, pixels, w, h))
        return false;
    // The first three values are the ones LoadBackgroundFromRecord checks, so a record taken here
    // loads again while the frame size is unchanged.
    header = {w, h, 4, 1};
    return true;
}

void QVX_SourceProcessor::SaveBodyTrackerImages()
{
    Held hold(m_lock);
    if (m_trackerSetUp && m_hooks != nullptr)
        m_hooks->KeepBackgroundImages(*this);
}

void QVX_SourceProcessor::RequestBodyLearning()
{
    // Set from the UI thread without the lock (both flags are atomic).
    m_bodyLearningRequest = true;
    // Cleared after the request is raised, so a thread that sees this flag drop also finds the
    // request set.
    m_frameRead = false;
}

// ---- view helpers ------------------------------------------------------------------------------

void QVX_SourceProcessor::SetColorPickMode(bool on)
{
    Held hold(m_lock);
    // The mode follows the argument, but the latch is only ever raised here. Switching the mode
    // off leaves the latch up until ClearColorPickLatch.
    m_colorPickMode = on;
    if (on)
        m_colorPickLatched = true;
}
bool QVX_SourceProcessor::IsColorPickMode() const { Held hold(m_lock); return m_colorPickMode; }
bool QVX_SourceProcessor::WasColorPickLatched() const { Held hold(m_lock); return m_colorPickLatched; }
void QVX_SourceProcessor::ClearColorPickLatch() { Held hold(m_lock); m_colorPickLatched = false; }
void QVX_SourceProcessor::SetColorPickFlag(bool on) { Held hold(m_lock); m_colorPickFlag = on; }
bool QVX_SourceProcessor::IsColorPickFlag() const { Held hold(m_lock); return m_colorPickFlag; }
void QVX_SourceProcessor::SetColorPickPoint(int x, int y)
{
    Held hold(m_lock);
    // Both coordinates change under one lock, so GetColorPickPoint cannot return the x of one
    // point with the y of another.
    m_colorPickX = x;
    m_colorPickY = y;
}
std::pair<int, int> QVX_SourceProcessor::GetColorPickPoint() const
{
    Held hold(m_lock);
    return {m_colorPickX, m_colorPickY};
}

void QVX_SourceProcessor::SetFreezeFrame(bool on)
{
    Held hold(m_lock);
    m_freezeFrame = on;
    // Each freeze keeps the frame that follows it; the kept bytes go when it ends.
    m_hasFrozenFrame = false;
    if (!on) {
        // clear alone would keep the capacity of a whole frame, so shrink_to_fit asks for the
        // memory to be given back.
        m_frozenPixels.clear();
        m_frozenPixels.shrink_to_fit();
    }
}
bool QVX_SourceProcessor::IsFreezeFrameOn() const { Held hold(m_lock); return m_freezeFrame; }
bool QVX_SourceProcessor::HasFrozenFrame() const { Held hold(m_lock); return m_hasFrozenFrame; }

// While frozen, the first usable frame is copied and then returned for every later usable one. The
// pixels are copied as well as the description, because the caller's buffer may be reused for the
// next picture.
const QVX_FrameData& QVX_SourceProcessor::FrameForDisplay(const QVX_FrameData& frame)
{
    if (!m_freezeFrame || frame.data == nullptr || frame.height <= 0 || frame.stride <= 0)
        return frame;
    if (!m_hasFrozenFrame) {
        const std::size_t bytes = static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(frame.height);
        m_frozenPixels.assign(frame.data, frame.data + bytes);
        m_frozenFrame = frame;
        // The assignment above also copied the caller's data pointer; this line points the frozen
        // frame at its own bytes.
        m_frozenFrame.data = m_frozenPixels.data();
        m_hasFrozenFrame = true;
    }
    return m_frozenFrame;
}

void QVX_SourceProcessor::SetMagnifierVisible(bool on) { Held hold(m_lock); m_magnifierVisible = on; }
bool QVX_SourceProcessor::IsMagnifierVisible() const { Held hold(m_lock); return m_magnifierVisible; }
void QVX_SourceProcessor::SetFrameHoldFlag(bool on) { Held hold(m_lock); m_frameHold = on; }
bool QVX_SourceProcessor::IsFrameHoldOn() const { Held hold(m_lock); return m_frameHold; }

// ---- connections by id -------------------------------------------------------------------------

namespace {
// Returns the position of the first connection with this id, or -1. The position is not the id,
// and it can change when the list is edited.
int FindConnection(const CMrkConnect& list, int id)
{
    for (int c = 0; c < list.GetCount(); ++c)
        if (list.GetConnectionId(c) == id)
            return c;
    return -1;
}
} // namespace

int QVX_SourceProcessor::FindLedConnection(int id) const
{
    Held hold(m_lock);
    return FindConnection(m_ledConnections, id);
}

int QVX_SourceProcessor::FindMarkerConnection(int id) const
{
    Held hold(m_lock);
    return FindConnection(m_markerConnections, id);
}
