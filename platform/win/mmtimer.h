// Multimedia timers: periodic or one-shot callbacks on one timer thread ("media-timer").
//
// Deadlines are absolute on the steady clock (next += period), so a periodic timer does not
// drift; a callback that overruns delays the following ticks, which then come at once until the
// timer has caught up (ticks late by more than a second are dropped instead). Callbacks of all timers run one after another on the timer thread: they
// must return quickly, may call timeSetEvent and timeKillEvent (also on their own timer), and
// must not wait for anything a thread calling timeKillEvent holds.
#pragma once

#include "platform/win/windef.h"

using MMRESULT = UINT;
// Called on the timer thread with the timer's id, 0, the user value and two zeros.
using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT TIMERR_NOCANDO = 97;

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;

// Starts a timer whose first call comes after uDelay ms (and then every uDelay ms when
// TIME_PERIODIC). uResolution is accepted and ignored. Returns the timer's id, or 0 when refused:
// no callback, a delay outside [wPeriodMin, wPeriodMax], or a callback kind other than a function.
MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent);
// Stops a timer. When it returns, the timer's callback is not running and will not run again,
// except when called from inside that very callback (which then finishes normally).
// MMSYSERR_INVALPARAM for an unknown id.
MMRESULT timeKillEvent(UINT uTimerID);
// Resolution requests: accepted, nothing to change here.
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);
// wPeriodMin 1, wPeriodMax 1000000 (ms).
MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc);
// Milliseconds on the steady clock (wraps after 49.7 days, as GetTickCount).
DWORD timeGetTime();
