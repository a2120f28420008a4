// QVX_SourceProcessor: the recording commands that take their own stamp, and the values of each
// frame that a recording's data files store.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include "platform/win/wintime.h"

using win::Held;

namespace {

LONGLONG OwnStamp()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

} // namespace

void QVX_SourceProcessor::StartRecordingNow()
{
    Held h(m_lock);
    StartRecordingAt(OwnStamp());
}

void QVX_SourceProcessor::StopRecordingNow()
{
    Held h(m_lock);
    StopRecordingAt(OwnStamp());
}

void QVX_SourceProcessor::PauseRecording()
{
    Held h(m_lock);
    PauseRecordingAt(OwnStamp());
}

void QVX_SourceProcessor::ResumeRecording()
{
    Held h(m_lock);
    ResumeRecordingAt(OwnStamp());
}

void QVX_SourceProcessor::RearmRecorder()
{
    Held h(m_lock);
    if (m_recorder != nullptr)
        m_recorder->RearmRecorder();
}

float QVX_SourceProcessor::GetFiberSignal(int i) const
{
    Held h(m_lock);
    const QVX_PhotoFiberChain* chain = m_hooks != nullptr && i >= 0 ? m_hooks->GetMeasuredFiber(i) : nullptr;
    if (chain == nullptr && i >= 0 && i < static_cast<int>(m_fibers.size()))
        chain = m_fibers[static_cast<std::size_t>(i)].get();
    return chain != nullptr ? static_cast<float>(chain->F) : 0.0f;
}

int QVX_SourceProcessor::GetRecordedPositions(float* xy, int maxObjects) const
{
    Held h(m_lock);
    int n = 0;
    auto put = [&](const QVX_TrackObject& o) {
        if (n >= maxObjects)
            return;
        xy[2 * n] = o.found ? o.Full().x : -1.0f;
        xy[2 * n + 1] = o.found ? o.Full().y : -1.0f;
        ++n;
    };
    switch (m_trackingMode.load()) {
    case 1:
        put(m_animal.body);
        break;
    case 2:
        for (const QVX_LED& led : m_animal.leds)
            if (led.active)
                put(led);
        break;
    case 3:
    case 4:
        for (const QVX_Marker& marker : m_animal.markers)
            if (marker.active)
                put(marker);
        break;
    default:
        break;
    }
    return n;
}
