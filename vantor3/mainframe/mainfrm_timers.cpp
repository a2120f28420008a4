// CMainFrame, timers block: the window timers (100 the status bar and the signal watchdogs, 102
// and 103 the date check around midnight, 105 and 106-113 the delayed starts) and the countdowns
// of the delayed starts of all sources and of one source.
#include "vantor3/mainframe/mainfrm_base.h"

#include <cstdio>
#include <optional>

#include "platform/win/wintime.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/camera.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace recside;

namespace {

// Four jobs share the window's timers. Timer 100 ticks every second for the status bar and the
// server watch, and also compares dates while the coarser hourly and minutely timers have armed
// that check. The delayed starts count one-second ticks in the recording state; a tick that finds
// the delay used up ends the countdown first and then tries to record. Setting a countdown on or
// off resets its count, so each one begins at 0. The shared countdown also ends those of single
// sources, while a single source's countdown leaves the shared one alone.
constexpr UINT_PTR kStatusTimer = 100, kHourTimer = 102, kMinuteTimer = 103, kStartTimer = 105;
// The position is the source index: 106 belongs to source 0 and 113 to source 7. A larger
// kMaxVideoSources needs more ids here, since entries left out would be 0.
constexpr UINT_PTR kSourceStartTimers[kMaxVideoSources] = {106, 107, 108, 109, 110, 111, 112, 113};

bool CameraOn(int i) { return TheVideoConfig().cameraOn[static_cast<std::size_t>(i)]; }

// The whole seconds a countdown shows (truncated toward zero).
int WholeSeconds(double seconds) { return static_cast<int>(seconds); }

// Does nothing for a source without a processor. The changes are made under one lock, so the
// countdown's visibility and its number change together. An empty elapsedCheck leaves the
// processor's flag as it is; the countdown of all sources passes true, that of one source false.
void ShowCountdown(int i, bool shown, int seconds, std::optional<bool> elapsedCheck)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    if (elapsedCheck)
        p->SetElapsedCheckArmed(*elapsedCheck);
    p->SetCountdownShown(shown);
    p->SetCountdownValue(seconds);
}

// The state's localClock, when set, replaces the system clock for every date and hour check here.
void ReadLocalTime(const MainFrameRecordingState& st, SYSTEMTIME* now)
{
    if (st.localClock)
        st.localClock(now);
    else
        GetLocalTime(now);
}

} // namespace

// Stores today's date as the one to compare with, and sets both arming flags from the clock.
// Without that, a start at 23:59 would wait for the first hourly tick, long after midnight, before
// checking the date.
void CMainFrame::StartWindowTimers()
{
    MainFrameRecordingState& st = GetRecordingState();
    SYSTEMTIME now{};
    ReadLocalTime(st, &now);
    st.day = now.wDay;
    st.month = now.wMonth;
    st.year = now.wYear;
    st.hourArmed = now.wHour == 23 || now.wHour == 0;
    st.minuteArmed = now.wMinute == 59 || now.wMinute == 0;
    SetTimer(kStatusTimer, 1000);
    SetTimer(kHourTimer, 3600000);
    SetTimer(kMinuteTimer, 60000);
}

// Returns true when the id was one of this block's timers, false for an unknown id or before
// m_video exists.
bool CMainFrame::OnWindowTimer(UINT_PTR id)
{
    if (!m_video)
        return false;
    MainFrameRecordingState& st = GetRecordingState();
    switch (id) {
    case kStatusTimer: {
        UpdateStatusIndicators();
        WatchRecordingServer();
        if (st.minuteArmed) {
            SYSTEMTIME now{};
            ReadLocalTime(st, &now);
            // The new date is stored before it is logged, so the next tick finds it equal and a
            // change is logged once.
            if (now.wDay != st.day || now.wMonth != st.month || now.wYear != st.year) {
                st.day = now.wDay;
                st.month = now.wMonth;
                st.year = now.wYear;
                char date[64];
                std::snprintf(date, sizeof date, "%d%s%d%s%d", st.month, ".", st.day, ".", st.year);
                NorvLog& log = TheNorvLog();
                log.SetLocation("mainfrm_timers", __LINE__, 0);
                log.LogCode("C102", "Date changed. Current date: %s", date);
                m_video->captureLog.Printf("C102", "Date Changed. Current date: %s", date);
            }
        }
        return true;
    }
    case kHourTimer: {
        SYSTEMTIME now{};
        ReadLocalTime(st, &now);
        // The hourly tick comes at any minute past the hour, so the window opens an hour ahead.
        // Started at 14:20, it arms at 23:20, the minute timer arms at 23:59, the date check sees
        // the change at 00:00, and the tick at 01:20 clears both flags.
        if (now.wHour == 23 || now.wHour == 0) {
            st.hourArmed = true;
        } else {
            st.hourArmed = false;
            // The minute timer does nothing once hourArmed is false, so its flag has to be cleared
            // here or it could stay set.
            st.minuteArmed = false;
        }
        return true;
    }
    case kMinuteTimer:
        if (st.hourArmed) {
            SYSTEMTIME now{};
            ReadLocalTime(st, &now);
            st.minuteArmed = now.wMinute == 59 || now.wMinute == 0;
        }
        return true;
    case kStartTimer: {
        const double delay = st.conditions.startDelay;
        // The delay is read again at each tick. With a delay of 3 the ticks show 2, 1 and 0, and
        // the fourth starts the recording; a delay of 0 starts at the first tick.
        if (delay <= st.countdownSeconds) {
            // Ended before the steps that can fail, so a failed start is not tried again at the
            // next tick.
            SetStartCountdown(false);
            if (!RecordingFolderReady())
                return true;
            // The count before the append marks where the new sessions begin, so a start that
            // fails can take back just those.
            const int sessionsBefore = CurrentSessionCount();
            AppendSessionsForRecording();
            if (!BeginRecordingAllSources()) {
                RemoveSessionsFrom(sessionsBefore);
                return true;
            }
            if (CTrackModeController* tm = m_video->trackMode.get()) {
                tm->UpdateFreeDiskSpaceAll();
                LogRecording(__LINE__, "C134", "%s of disk space remaining",
                             FormatByteCount(tm->GetSourceRemainingSpace(0)).c_str());
            }
            LogRecordingFileNames(-1, "C141", "Recording \"%s\" started");
            return true;
        }
        ++st.countdownSeconds;
        for (int i = 0; i < kMaxVideoSources; ++i) {
            if (!CameraOn(i))
                continue;
            const std::size_t k = static_cast<std::size_t>(i);
            // A source with a countdown of its own shows that one. With a delay of 10, the shared
            // count at 4 and its own at 1, it shows 9, not 6.
            const int counted = st.sourceCountdownRunning[k] ? st.sourceCountdownSeconds[k] : st.countdownSeconds;
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                QVX_ProcessorLock lock(*p);
                // With a delay of 2.5 the third tick gives -0.5, which truncation shows as 0
                // rather than a negative number.
                p->SetCountdownValue(WholeSeconds(delay - counted));
            }
        }
        return true;
    }
    default:
        break;
    }
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (id != kSourceStartTimers[i])
            continue;
        const std::size_t k = static_cast<std::size_t>(i);
        const double delay = st.conditions.startDelay;
        if (delay <= st.sourceCountdownSeconds[k]) {
            const auto endCountdown = [&](int source) {
                const std::size_t n = static_cast<std::size_t>(source);
                KillTimer(kSourceStartTimers[source]);
                st.sourceCountdownSeconds[n] = 0;
                st.sourceCountdownRunning[n] = false;
                if (CameraOn(source))
                    ShowCountdown(source, false, WholeSeconds(delay), false);
            };
            // Clears this source's running flag too, so the loop below ends only the others.
            endCountdown(i);
            if (!RecordingFolderReady()) {
                // The other sources still counting would meet the same missing folder: their
                // countdowns end here too, so the user sees one box, not one per source.
                for (int j = 0; j < kMaxVideoSources; ++j)
                    if (st.sourceCountdownRunning[static_cast<std::size_t>(j)])
                        endCountdown(j);
                return true;
            }
            const int sessionsBefore = CurrentSessionCount();
            AppendSourceSession(i);
            // Switched on before the recording begins, and off again if it fails to begin.
            SwitchBehaviourStrobe(i, true);
            if (!BeginSourceRecording(i)) {
                SwitchBehaviourStrobe(i, false);
                RemoveSessionsFrom(sessionsBefore);
                return true;
            }
            if (CTrackModeController* tm = m_video->trackMode.get())
                LogRecording(__LINE__, "C134", "%s of disk space remaining",
                             FormatByteCount(tm->GetSourceRemainingSpace(i)).c_str());
            if (StandaloneLabelled() || Edition().IsPhotometrySystem())
                LogRecordingFileNames(i, "C141", "Recording \"%s\" started");
        } else {
            ++st.sourceCountdownSeconds[k];
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                QVX_ProcessorLock lock(*p);
                p->SetCountdownValue(WholeSeconds(delay - st.sourceCountdownSeconds[k]));
            }
        }
        return true;
    }
    return false;
}

// ---- delayed starts ------------------------------------------------------------------------------------

void CMainFrame::SetStartCountdown(bool on)
{
    MainFrameRecordingState& st = GetRecordingState();
    if (!on)
        KillTimer(kStartTimer);
    // The sources' own countdowns end with it: their timers would otherwise count again from 0.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (st.sourceCountdownRunning[static_cast<std::size_t>(i)])
            KillTimer(kSourceStartTimers[i]);
    // Cleared whether the shared countdown starts or ends, so no source keeps an old count.
    st.sourceCountdownSeconds.fill(0);
    st.sourceCountdownRunning.fill(false);
    st.countdownSeconds = 0;
    st.countdownRunning = on;
    // The full delay is set in both cases; when the countdown ends it is hidden with that value,
    // not with the last count.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CameraOn(i))
            ShowCountdown(i, on, WholeSeconds(st.conditions.startDelay), true);
    if (on)
        SetTimer(kStartTimer, 1000);
}

// An index out of range is ignored. Switching on again while the countdown runs sets the count
// back to 0.
void CMainFrame::SetSourceStartCountdown(int source, bool on)
{
    if (source < 0 || source >= kMaxVideoSources)
        return;
    MainFrameRecordingState& st = GetRecordingState();
    const std::size_t k = static_cast<std::size_t>(source);
    if (!on)
        KillTimer(kSourceStartTimers[source]);
    st.sourceCountdownSeconds[k] = 0;
    st.sourceCountdownRunning[k] = on;
    if (CameraOn(source))
        ShowCountdown(source, on, WholeSeconds(st.conditions.startDelay), false);
    if (on)
        SetTimer(kSourceStartTimers[source], 1000);
}

bool CMainFrame::IsStartCountdownRunning() { return GetRecordingState().countdownRunning; }

// Covers the countdowns of single sources below the source count; the shared one is reported by
// IsStartCountdownRunning alone.
bool CMainFrame::IsAnySourceCountingDown()
{
    // Only a source whose camera is on counts down its delayed start.
    const VideoConfigState& c = TheVideoConfig();
    const MainFrameRecordingState& st = GetRecordingState();
    for (int i = 0; i < kMaxVideoSources && i < m_video->sourceCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (c.cameraOn[k] && st.sourceCountdownRunning[k])
            return true;
    }
    return false;
}
