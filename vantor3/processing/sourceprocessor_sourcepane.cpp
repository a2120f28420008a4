// The settings of a processor that the Source pane edits and nothing else holds: the photometry
// LED schedule with its clock, the LED-on flag, "Results in Image", and the redraw marks of the
// overlays. Every operation takes the processor lock.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include <chrono>

using win::Held;

bool QVX_SourceProcessor::SetLedMode(int mode)
{
    if (mode != 0 && mode != 1)
        return false;
    Held hold(m_lock);
    m_ledMode = mode;
    return true;
}
int QVX_SourceProcessor::GetLedMode() const { Held hold(m_lock); return m_ledMode; }
void QVX_SourceProcessor::SetLedTimeOn(float seconds) { Held hold(m_lock); m_ledTimeOn = seconds; }
float QVX_SourceProcessor::GetLedTimeOn() const { Held hold(m_lock); return m_ledTimeOn; }
void QVX_SourceProcessor::SetLedTimeOff(float seconds) { Held hold(m_lock); m_ledTimeOff = seconds; }
float QVX_SourceProcessor::GetLedTimeOff() const { Held hold(m_lock); return m_ledTimeOff; }

void QVX_SourceProcessor::ResetLedScheduleClock()
{
    const long long now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    Held hold(m_lock);
    m_ledClockStart = now;
    ++m_ledClockResets;
}
int QVX_SourceProcessor::GetLedScheduleClockResets() const { Held hold(m_lock); return m_ledClockResets; }
long long QVX_SourceProcessor::GetLedScheduleClockStart() const { Held hold(m_lock); return m_ledClockStart; }

void QVX_SourceProcessor::SetLedOnFlag(int on) { Held hold(m_lock); m_ledOnFlag = on; }
int QVX_SourceProcessor::GetLedOnFlag() const { Held hold(m_lock); return m_ledOnFlag; }

void QVX_SourceProcessor::SetResultsInImage(bool on) { Held hold(m_lock); m_resultsInImage = on; }
bool QVX_SourceProcessor::IsResultsInImage() const { Held hold(m_lock); return m_resultsInImage; }

void QVX_SourceProcessor::MarkShownFrameStale() { m_shownFrameStale = true; }


