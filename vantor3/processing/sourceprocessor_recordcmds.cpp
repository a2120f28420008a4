// QVX_SourceProcessor: the recording commands that take their own stamp, and the values of each
// frame that a recording's data files store.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include "platform/win/wintime.h"
#include "platform/win/window.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/recording/videorecorder.h"

#include <atomic>
#include <limits>
#include <mutex>

using win::Held;

namespace {

// Guards the recording commands, the fiber values and object positions of a frame, and the time
// zero with the processor lock, and posts notices when a start or stop condition is met. Start,
// stop, pause and resume read the performance counter once the lock is held, so their stamps
// follow the order in which the commands got it. State shared by the whole process stays outside
// that lock: two atomics hold the time zero and its received flag, and a mutex of its own guards
// the triggers. CheckRecordingConditions works on a copy of those triggers and leaves starting and
// stopping to the window it notifies.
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
    // A fiber measured by the hooks takes precedence over the processor's own chain of the same
    // index. A negative index reaches neither and gives 0.
    const QVX_PhotoFiberChain* chain = m_hooks != nullptr && i >= 0 ? m_hooks->GetMeasuredFiber(i) : nullptr;
    if (chain == nullptr && i >= 0 && i < static_cast<int>(m_fibers.size()))
        chain = m_fibers[static_cast<std::size_t>(i)].get();
    return chain != nullptr ? static_cast<float>(chain->F) : 0.0f;
}

void QVX_SourceProcessor::GetFiberComputedValues(int i, float& f0, float& dff) const
{
    Held h(m_lock);
    const QVX_PhotoFiberChain* chain = m_hooks != nullptr && i >= 0 ? m_hooks->GetMeasuredFiber(i) : nullptr;
    if (chain == nullptr && i >= 0 && i < static_cast<int>(m_fibers.size()))
        chain = m_fibers[static_cast<std::size_t>(i)].get();
    // Both outputs are set before the readiness test, so an early return never leaves the caller's
    // old values in them.
    f0 = dff = std::numeric_limits<float>::quiet_NaN();
    if (chain == nullptr || !chain->IsReady())
        return;
    f0 = static_cast<float>(chain->GetF0());
    dff = static_cast<float>(chain->GetDff());
}

// Returns the number of x, y pairs written; xy needs room for 2 * maxObjects floats. Only active
// LEDs or markers get a pair, packed without gaps: with LEDs 0 and 2 active, LED 2 lands in xy[2]
// and xy[3].
int QVX_SourceProcessor::GetRecordedPositions(float* xy, int maxObjects) const
{
    Held h(m_lock);
    int n = 0;
    auto put = [&](const QVX_TrackObject& o) {
        if (n >= maxObjects)
            return;
        // An active object that was not found still takes its pair, as -1, -1, so the objects
        // after it keep their places.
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

namespace {

std::atomic<std::uint64_t> g_processTimeZero{0};
std::atomic<bool> g_timeZeroReceived{false};

} // namespace

void QVX_SourceProcessor::SetRecordingTimeZero(std::uint64_t timeZero)
{
    Held hold(m_lock);
    m_recordingTimeZero = timeZero;
    // The first camera source: no source below this one is a camera source.
    bool first = IsCameraSource();
    for (int i = 0; first && i < m_view; ++i)
        if (const QVX_SourceProcessor* p = GetSourceProcessor(i))
            first = !p->IsCameraSource();
    if (first)
        g_processTimeZero.store(timeZero);
}

std::uint64_t QVX_SourceProcessor::GetRecordingTimeZero() const
{
    Held hold(m_lock);
    return m_recordingTimeZero;
}

std::uint64_t QVX_SourceProcessor::GetProcessRecordingTimeZero() { return g_processTimeZero.load(); }

void QVX_SourceProcessor::SetTimeZeroReceived(bool received) { g_timeZeroReceived.store(received); }

bool QVX_SourceProcessor::IsTimeZeroReceived() { return g_timeZeroReceived.load(); }

std::string QVX_SourceProcessor::GetServerFileName() const
{
    Held hold(m_lock);
    return m_serverFileName;
}

void QVX_SourceProcessor::SetServerFileName(std::string name)
{
    Held hold(m_lock);
    m_serverFileName = std::move(name);
}

void QVX_SourceProcessor::SetDataRoot(const std::string& root)
{
    Held hold(m_lock);
    // The length includes the terminating null of c_str(). Without a recorder the root is not kept
    // anywhere, and GetDataRoot then returns an empty string.
    if (m_videoRecorder)
        m_videoRecorder->SetDataRoot(root.c_str(), root.size() + 1);
}

std::string QVX_SourceProcessor::GetDataRoot() const
{
    Held hold(m_lock);
    return m_videoRecorder ? m_videoRecorder->GetDataRoot() : std::string();
}

void QVX_SourceProcessor::SetCountdownShown(bool shown)
{
    Held hold(m_lock);
    m_countdownShown = shown;
}

bool QVX_SourceProcessor::IsCountdownShown() const
{
    Held hold(m_lock);
    return m_countdownShown;
}

void QVX_SourceProcessor::SetCountdownValue(int seconds)
{
    Held hold(m_lock);
    m_countdownValue = seconds;
}

int QVX_SourceProcessor::GetCountdownValue() const
{
    Held hold(m_lock);
    return m_countdownValue;
}

void QVX_SourceProcessor::SetElapsedCheckArmed(bool armed)
{
    Held hold(m_lock);
    m_elapsedCheckArmed = armed;
}

bool QVX_SourceProcessor::IsElapsedCheckArmed() const
{
    Held hold(m_lock);
    return m_elapsedCheckArmed;
}

namespace {

std::mutex g_triggerLock;
QVX_SourceProcessor::RecordingTriggers g_triggers;

// The input line of input event `index`; -1 when there is none.
int InputLineOfEvent(int index)
{
    if (index < 0)
        return -1;
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // The event is looked up and read under the lists' lock; only the line number leaves it, not
    // the pointer.
    std::lock_guard<std::recursive_mutex> g(lists.GetLock());
    const QVX_InputEvent* e = lists.GetInputEvent(index);
    return e ? e->inputLine : -1;
}

} // namespace

void QVX_SourceProcessor::SetRecordingTriggers(const RecordingTriggers& triggers)
{
    std::lock_guard<std::mutex> g(g_triggerLock);
    g_triggers = triggers;
}

QVX_SourceProcessor::RecordingTriggers QVX_SourceProcessor::GetRecordingTriggers()
{
    std::lock_guard<std::mutex> g(g_triggerLock);
    return g_triggers;
}

// Posts each notice once per occasion: the duration once per recording, an input event on the
// rising edge of its line. Only the first active source tests the input events, so that one
// edge starts or stops the run once. The notices carry the view index by value, as the
// recorder's do.
void QVX_SourceProcessor::CheckRecordingConditions()
{
    CVideoRecorder* r = m_videoRecorder.get();
    if (r == nullptr || m_notifyWnd == nullptr)
        return;
    const RecordingTriggers t = GetRecordingTriggers();
    const bool recording = r->IsStarted() && r->IsRecording();
    auto post = [this](std::uint32_t code) {
        PostMessageA(m_notifyWnd, CVideoRecorder::kNoticeMessage, code, CVideoRecorder::NoticeParam(m_view));
    };
    if (!recording) {
        // Clearing the flag outside a recording lets the next one post its own notice. With
        // stopAfterSeconds at 60, a check at 60.02 s posts and one at 60.05 s does not; a limit of
        // 0 or less posts nothing.
        m_durationNoticePosted = false;
    } else if (t.stopAfterSeconds > 0.0 && !m_durationNoticePosted && r->GetElapsedRecordingTime() >= t.stopAfterSeconds) {
        m_durationNoticePosted = true;
        post(kNoticeStopDurationElapsed);
    }
    if (!r->IsFirstActiveSource())
        return;
    const int startLine = InputLineOfEvent(t.startInputEvent);
    const bool startOn = IsInputLineOn(startLine);
    // Line states off, on, on, off, on give two rising edges, at the second and fifth check.
    if (startOn && !m_startLineWasOn && m_armed.load() && !r->IsStarted())
        post(kNoticeStartInputEvent);
    // The state is remembered even when no notice was due. A line that went high before arming
    // therefore starts nothing until it drops and rises again; the stop line behaves the same
    // before a recording.
    m_startLineWasOn = startOn;
    const int stopLine = InputLineOfEvent(t.stopInputEvent);
    const bool stopOn = IsInputLineOn(stopLine);
    if (stopOn && !m_stopLineWasOn && recording)
        post(kNoticeStopInputEvent);
    m_stopLineWasOn = stopOn;
}
