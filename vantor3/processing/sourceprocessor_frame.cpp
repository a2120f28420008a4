// QVX_SourceProcessor: the per-frame pipeline. One frame of a view, under the processor lock:
//   1. skipped while the source's settings-loading flag is set;
//   2. dispatched by view type: a photometry fiber view measures its fibers (through the
//      photometry function), a behaviour view runs the tracker of the current tracking mode;
//   3. zone sequences, single events, combinations, input events and global combinations are
//      evaluated (eventeval.h), unless the evaluation gate or the armed state holds them back;
//   4. queued to the recorder and handed to the display (the recorder's texts over the video
//      are composed before the trackers run and presented with their overlay);
//   5. the photometry graph notice is posted, and the result thread woken for the current
//      source.
// After the lock is released the frame's synchronised data go to the synchronisation ring.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include "vantor3/processing/analysiseval.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/sourceglobals.h"

#include <algorithm>
#include <cmath>
#include <mutex>

using win::Held;

void QVX_SourceProcessor::SetShownFrameIndex(int index)
{
    Held h(m_lock);
    m_shownFrame = index < 0 ? 0 : index;
    m_catchUpFrom = m_shownFrame;
}

void QVX_SourceProcessor::SetShownFrameRange(int first, int last)
{
    Held h(m_lock);
    m_shownFrame = last < 0 ? 0 : last;
    m_catchUpFrom = std::clamp(first, 0, m_shownFrame);
}

int QVX_SourceProcessor::GetShownFrameIndex() const
{
    Held h(m_lock);
    return m_shownFrame;
}

void QVX_SourceProcessor::ResetFrameCounters()
{
    Held h(m_lock);
    m_frameNumber = 0;
    m_syncLost = 0;
    m_lastCounter = 0;
    m_counterStep = 0;
    m_framesProcessed = 0;
    m_framesSkipped = 0;
}

bool QVX_SourceProcessor::TakeAndProcessCameraFrame(QVX_CameraFrameSlot& slot, HANDLE frameReadyEvent)
{
    QVX_SyncSlot sync;
    bool processed = false;
    {
        Held h(m_lock);
        if (frameReadyEvent != nullptr)
            ResetEvent(frameReadyEvent);
        QVX_CameraFrameInfo info;
        if (!slot.TakeInto(m_frameBuffer, &info))
            return false;
        QVX_FrameData frame;
        frame.data = m_frameBuffer.data();
        frame.width = info.width;
        frame.height = info.height;
        frame.bytesPerPixel = info.bytesPerPixel;
        frame.stride = info.stride;
        frame.timeStamp = info.timeStamp;
        frame.frameCounter = info.frameCounter;
        frame.gpioPinState = info.gpioPinState;
        frame.hostStamp = info.hostStamp;
        frame.fromCamera = true;
        frame.rawBayer = info.pixelFormat == flycap::PIXEL_FORMAT_RAW8;
        processed = ProcessFrameLocked(frame, &sync);
    }
    if (processed && m_syncEnabled)
        PushSync(sync);
    return processed;
}

bool QVX_SourceProcessor::ProcessCurrentFileFrame()
{
    // The frames a playback step moved over come first, each with its own synchronised data,
    // then the shown one; the lock is let go between them, as between the frames of a camera.
    for (;;) {
        QVX_SyncSlot sync;
        bool processed = false;
        bool shown = false;
        {
            Held h(m_lock);
            if (m_file == nullptr)
                return false;
            // Every frame of the step counts as processed or skipped, so that the playback
            // tick sees the whole step taken (the shown frame unread counts as neither).
            if (IsSourceLoading(m_view)) {
                m_framesSkipped += m_shownFrame - std::min(m_catchUpFrom, m_shownFrame) + 1;
                m_catchUpFrom = m_shownFrame;
                return false;
            }
            const int index = std::min(m_catchUpFrom, m_shownFrame);
            shown = index >= m_shownFrame;
            m_catchUpFrom = index + 1;
            QVX_FrameData frame;
            if (index >= m_file->GetFrameCount() || !m_file->ReadFrame(index, frame)) {
                if (shown)
                    return false;
                ++m_framesSkipped;
                continue;
            }
            frame.frameCounter = static_cast<std::uint32_t>(index);
            frame.fromCamera = false;
            m_displaySuppressed = !shown;
            processed = ProcessFrameLocked(frame, &sync);
            m_displaySuppressed = false;
            if (shown)
                m_catchUpFrom = m_shownFrame;
        }
        if (processed && m_syncEnabled)
            PushSync(sync);
        if (shown)
            return processed;
    }
}

bool QVX_SourceProcessor::ProcessFrame(const QVX_FrameData& frame)
{
    QVX_SyncSlot sync;
    bool processed = false;
    {
        Held h(m_lock);
        processed = ProcessFrameLocked(frame, &sync);
    }
    if (processed && m_syncEnabled)
        PushSync(sync);
    return processed;
}

int QVX_SourceProcessor::SyncFrameNumber(const QVX_FrameData& frame)
{
    // A camera's embedded counter steps by the same amount for every frame this view gets (1,
    // or 2 for each channel of a split camera). A larger step means frames lost on the way (a
    // busy machine: the frame slot keeps only the newest image): they count all the same, so
    // that the number of an instant stays the other views'. A counter that goes back, or jumps
    // further than the synchronised rings reach (a camera started again), is followed from
    // where it is.
    if (frame.fromCamera && frame.frameCounter != 0) {
        if (m_lastCounter != 0 && frame.frameCounter > m_lastCounter) {
            const std::uint32_t step = frame.frameCounter - m_lastCounter;
            if (m_counterStep == 0 || step < m_counterStep)
                m_counterStep = step;
            const std::uint32_t missed = step / m_counterStep - 1;
            if (missed < static_cast<std::uint32_t>(QVX_SyncDataQueue::kSlots))
                m_syncLost += static_cast<int>(missed);
        }
        m_lastCounter = frame.frameCounter;
    }
    return frame.frameNumber + m_syncLost;
}

bool QVX_SourceProcessor::ProcessFrameLocked(const QVX_FrameData& input, QVX_SyncSlot* sync)
{
    // A source whose settings are being loaded passes its frames by: the scene, events and
    // trackers are half-built.
    if (IsSourceLoading(m_view)) {
        ++m_framesSkipped;
        return false;
    }

    QVX_FrameData frame = input;
    frame.frameNumber = m_frameNumber++;
    const int syncNumber = SyncFrameNumber(frame);
    if (IsFileSource()) {
        AdjustFileFrame(frame);
        m_processedFileTime = GetFileFrameTime(static_cast<int>(frame.frameCounter));
    }

    // A 3D calibration snapshot takes the frame as it came, before any tracker sees it.
    AnswerCalibrationSnapshots(frame);

    ComposeOverlayTexts(frame);
    if (IsPhotometryView())
        ProcessPhotometryFrame(frame);
    else
        ProcessBehaviourFrame(frame);
    UpdateReasonableObjects();

    EvaluateEvents(frame);

    if (m_recorder != nullptr)
        m_recorder->QueueFrame(m_view, FrameForRecorder(frame));
    CheckRecordingConditions();
    PresentOverlayTexts(frame);
    if (m_display != nullptr && !m_displaySuppressed) {
        // A camera frame lies in the processor's own buffer, which the display may take in
        // exchange for another (the next frame is taken into that); nothing below reads it.
        // While the frame is frozen the display keeps getting the kept one.
        const QVX_FrameData& shown = FrameForDisplay(frame);
        if (&shown == &frame && !m_frameBuffer.empty() && frame.data == m_frameBuffer.data())
            m_display->HandVideoBuffer(m_view, frame, m_frameBuffer);
        else
            m_display->HandVideoFrame(m_view, shown);
    }

    if (sync != nullptr) {
        sync->frameNumber = syncNumber;
        sync->sourceFrame = frame.frameCounter;
        // A played file's frame carries its recorded time; a camera frame the time its
        // synchronised number stands for.
        if (IsFileSource())
            sync->frameTime = m_processedFileTime;
        else
            sync->frameTime = m_frameRate > 0 ? static_cast<double>(syncNumber) / m_frameRate : 0.0;
        sync->positions.clear();
        sync->found.clear();
        sync->trackingMode = m_trackingMode.load();
        // The state of every single event after this frame's evaluation, in event order.
        sync->events.clear();
        for (const auto& e : m_events)
            sync->events.push_back(e && e->active ? 1 : 0);
        // Every object of the tracking mode: its found flag, and the position of each found one
        // (the 3D reconstruction takes all points of every view, not only their mean).
        auto add = [sync](const QVX_TrackObject& o, bool counts) {
            const bool f = counts && o.found;
            sync->found.push_back(f ? 1 : 0);
            if (f)
                sync->positions.emplace_back(o.Full().x, o.Full().y);
        };
        switch (sync->trackingMode) {
        case 1:
            add(m_animal.body, true);
            break;
        case 2:
            for (const QVX_LED& led : m_animal.leds)
                add(led, led.active != 0);
            break;
        case 3:
        case 4:
            for (const QVX_Marker& m : m_animal.markers)
                add(m, m.active != 0);
            break;
        default:
            break;
        }
    }

    ++m_framesProcessed;
    m_frameRead = true;
    if (!m_positioning.load() && m_testView.load() == 0)
        SignalResult();
    return true;
}

void QVX_SourceProcessor::ProcessPhotometryFrame(const QVX_FrameData& frame)
{
    // The picture is made for the display by the display hand-off, at the tile's size.
    // Positioning and the LED test views show the picture only: the fibers of the arena do not
    // lie where the frames come from then.
    if (m_positioning.load() || m_testView.load() != 0)
        return;
    // A played recording that shows its stored values: the frame's F, F0 and (F - F0)/F0 come
    // from the session's photometry data file (record i is frame i), not from the picture.
    if (IsFileSource() && m_showStoredData.load() && m_storedPhoto.file != nullptr)
        LoadStoredPhotometryFrame(static_cast<int>(frame.frameCounter));
    if (m_hooks != nullptr)
        m_hooks->ProcessPhotometryFrame(*this, frame);
    // The graph views of the source take the new values when there are fibers: every frame,
    // drawn at the display rate, or following the time of a played file's stored values.
    PostGraphNotice(GraphNoticeKindFor(frame));
}

namespace {

// The recorded position of an object; not found when the recording has none for it or marked
// it missing.
template <class Object>
void TakeStoredPosition(const std::vector<std::pair<float, float>>& stored, std::size_t k, Object& o)
{
    const bool found = k < stored.size() && stored[k].first >= 0.0f && stored[k].second >= 0.0f;
    o.found = found ? 1 : 0;
    QVX_WindowBlock& b = o.Full();
    if (found) {
        b.x = stored[k].first;
        b.y = stored[k].second;
    }
    b.packed = found ? PackRoundedPoint(b.x, b.y) : kNoPackedPoint;
}

} // namespace

bool QVX_SourceProcessor::ShowsStoredTrack() const
{
    if (!IsFileSource() || m_acquiring.load() || !m_fileHeader)
        return false;
    if (m_systemType >= 5 && m_systemType <= 8)
        return m_showStoredData.load();
    return !m_retrack.load();
}

void QVX_SourceProcessor::LoadStoredTrack()
{
    // The positions the file source read with this frame's per-frame data.
    std::vector<std::pair<float, float>> stored;
    if (m_file == nullptr || !m_file->GetStoredPositions(stored))
        return;
    switch (m_trackingMode.load()) {
    case 1:
        TakeStoredPosition(stored, 0, m_animal.body);
        break;
    case 2:
        for (std::size_t i = 0; i < m_animal.leds.size(); ++i)
            TakeStoredPosition(stored, i, m_animal.leds[i]);
        break;
    case 3:
    case 4:
        for (std::size_t i = 0; i < m_animal.markers.size(); ++i)
            TakeStoredPosition(stored, i, m_animal.markers[i]);
        break;
    default:
        break;
    }
}

double QVX_SourceProcessor::GetFileFrameTime(int index) const
{
    Held h(m_lock);
    if (index >= 0 && static_cast<std::size_t>(index) < m_fileFrameTimes.size())
        return m_fileFrameTimes[static_cast<std::size_t>(index)];
    const double rate = m_fileFrameRate > 0.0 ? m_fileFrameRate : 30.0;
    return static_cast<double>(std::max(index, 0)) / rate;
}

int QVX_SourceProcessor::GetFileFrameIndexAt(double seconds) const
{
    Held h(m_lock);
    const int count = m_file != nullptr ? m_file->GetFrameCount() : 0;
    if (count <= 0)
        return -1;
    // A microsecond of slack: a frame recorded at the instant asked for is that instant's.
    const double at = seconds + 1e-6;
    if (m_fileFrameTimes.size() == static_cast<std::size_t>(count)) {
        const auto after = std::upper_bound(m_fileFrameTimes.begin(), m_fileFrameTimes.end(), at);
        return static_cast<int>(after - m_fileFrameTimes.begin()) - 1;
    }
    const double rate = m_fileFrameRate > 0.0 ? m_fileFrameRate : 30.0;
    if (at < 0.0)
        return -1;
    return static_cast<int>(std::min<double>(std::floor(at * rate), count - 1));
}

double QVX_SourceProcessor::GetProcessedFileFrameTime() const
{
    Held h(m_lock);
    return m_processedFileTime;
}

void QVX_SourceProcessor::ProcessBehaviourFrame(const QVX_FrameData& frame)
{
    if (m_hooks == nullptr || (!m_trackingEnabled.load() && IsFileSource()))
        return;
    // A played recording shown as recorded: the trackers redisplay the positions stored with
    // the frame instead of finding the objects again.
    if (ShowsStoredTrack())
        LoadStoredTrack();
    switch (m_trackingMode.load()) {
    case 1:
        m_hooks->ProcessBodyFrame(*this, frame);
        break;
    case 2:
        m_hooks->ProcessLedFrame(*this, frame);
        break;
    case 3:
    case 4:
        m_hooks->ProcessMarkerFrame(*this, frame);
        break;
    default:
        break;
    }
}

bool QVX_SourceProcessor::IsTrackedObjectTooLarge() const
{
    const int quarter = m_frame.width * m_frame.height / 4;
    auto tooLarge = [quarter](const QVX_TrackObject& o) { return o.active && o.found && o.Full().area > quarter; };
    switch (m_trackingMode.load()) {
    case 1:
        return m_animal.body.found && m_animal.body.Full().area > quarter;
    case 2:
        return std::any_of(m_animal.leds.begin(), m_animal.leds.end(), tooLarge);
    case 3:
    case 4:
        return std::any_of(m_animal.markers.begin(), m_animal.markers.end(), tooLarge);
    default:
        return false;
    }
}

bool QVX_SourceProcessor::AreTrackedObjectsSmallEnough() const
{
    return m_trackingMode.load() != 0 && !IsTrackedObjectTooLarge();
}

void QVX_SourceProcessor::UpdateReasonableObjects()
{
    bool reasonable = true;
    if (m_trackingMode.load() == 0 || IsPhotometryView()) {
        // Nothing is tracked in this view: nothing can be too large.
        m_reasonableFrames = kReasonableObjectFrames;
    } else if (IsTrackedObjectTooLarge()) {
        m_reasonableFrames = 0;
        reasonable = false;
    } else if (IsFileSource() && m_playState.load() != 0 && m_playState.load() != 3) {
        // A file that stands (stopped or paused) shows its frames one at a time: opened, stepped
        // or sought, the frame shown is all the user sees and may be processed more than once.
        // Its own result decides, as a run of good frames would.
        m_reasonableFrames = kReasonableObjectFrames;
    } else {
        m_reasonableFrames = std::min(m_reasonableFrames + 1, kReasonableObjectFrames);
        // Once set, the flag stays until an object is too large; once cleared, it waits for
        // a run of good frames, so that one small frame between large ones does not set it.
        reasonable = m_reasonableObjects.load() || m_reasonableFrames >= kReasonableObjectFrames;
    }
    if (m_reasonableObjects.exchange(reasonable) != reasonable && m_notifyWnd != nullptr)
        PostMessageA(m_notifyWnd, kNoticeObjectSize, reasonable ? 1 : 0, 0);
}

void QVX_SourceProcessor::EvaluateEvents(const QVX_FrameData& frame)
{
    const bool recordStarted = m_recorder != nullptr && m_recorder->IsRecordStarted();
    if (m_evaluationGate.load() && !recordStarted)
        return;
    if (m_armed.load() && !recordStarted) {
        // Armed for a remote start: events are computed only when the option says so.
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::lock_guard<std::recursive_mutex> g(lists.GetLock());
        if (lists.eventOptions.computeWhenArmed == 0)
            return;
    }
    m_eval->EvaluateFrame(frame);
    const int rate = m_frameRate > 0 ? m_frameRate : 30;
    m_analysisEval->Advance(static_cast<double>(frame.frameNumber) / rate);
}

void QVX_SourceProcessor::PushSync(const QVX_SyncSlot& slot)
{
    m_syncQueue.Push(slot);
    if (m_syncEvent != nullptr)
        SetEvent(m_syncEvent);
}

void QVX_SourceProcessor::SignalResult()
{
    // Only while the event statistics view is open: nothing else reads the notice.
    if (GetResultSource() == m_view && m_eventStatViewOpen.load() && m_resultEvent != nullptr)
        SetEvent(m_resultEvent);
}

namespace {

// A coefficient of the file's picture: a value above zero, or 1 (no change) when none is set.
float Coefficient(float value) { return value > 0.0f && std::isfinite(value) ? value : 1.0f; }

} // namespace

void QVX_SourceProcessor::AdjustFileFrame(QVX_FrameData& frame)
{
    const float b = Coefficient(m_sourceOptions.brightness);
    const float c = Coefficient(m_sourceOptions.contrast);
    // Grey and colour frames of 8 bits per channel only; 16-bit fiber frames are shown as read.
    if ((b == 1.0f && c == 1.0f) || frame.data == nullptr || frame.width <= 0 || frame.height <= 0 ||
        !(frame.bytesPerPixel == 1 || frame.bytesPerPixel == 3 || frame.bytesPerPixel == 4))
        return;
    // Brightness scales every level; contrast then stretches the levels about the middle grey.
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const float out = (static_cast<float>(v) * b - 128.0f) * c + 128.0f;
        table[v] = static_cast<std::uint8_t>(std::clamp(std::lround(out), 0L, 255L));
    }
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.bytesPerPixel);
    m_adjustedFrame.resize(rowBytes * static_cast<std::size_t>(frame.height));
    const int colourBytes = frame.bytesPerPixel == 4 ? 3 : frame.bytesPerPixel;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* src = frame.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.stride);
        std::uint8_t* dst = m_adjustedFrame.data() + static_cast<std::size_t>(y) * rowBytes;
        for (std::size_t x = 0; x < rowBytes; x += static_cast<std::size_t>(frame.bytesPerPixel)) {
            for (int k = 0; k < colourBytes; ++k)
                dst[x + static_cast<std::size_t>(k)] = table[src[x + static_cast<std::size_t>(k)]];
            if (frame.bytesPerPixel == 4)
                dst[x + 3] = src[x + 3];
        }
    }
    frame.data = m_adjustedFrame.data();
    frame.stride = static_cast<int>(rowBytes);
}
