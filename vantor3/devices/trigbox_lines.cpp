// QVX_TrigBox: the twelve digital output and input lines, the request protocol and the worker
// thread that serves the requests in their fixed order.
#include "vantor3/devices/trigbox.h"

#include <cmath>
#include <cstdio>

namespace {

std::string LineName(const char* format, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

} // namespace

// ---- names and states -------------------------------------------------------------------------------

int QVX_TrigBox::ChannelToIndex(int ch)
{
    if (ch >= 0 && ch <= 5)
        return ch + 6;
    if (ch >= 6 && ch <= 11)
        return ch - 6;
    return -1;
}

std::string QVX_TrigBox::GetDigitalInputName(int n) const
{
    if (n < 0 || n > 11)
        return "N/A";
    const bool high = n <= 5 ? m_polarity[1] != 0 : m_polarity[0] != 0;
    return LineName(high ? "Digital Input %d (HT)" : "Digital Input %d (LT)", n <= 5 ? n + 7 : n - 5);
}

std::string QVX_TrigBox::GetDigitalOutputName(int n) const
{
    if (n < 0 || n > 11)
        return "N/A";
    const bool high = n <= 5 ? m_polarity[3] != 0 : m_polarity[2] != 0;
    return LineName(high ? "Digital Output %d (HT)" : "Digital Output %d (LT)", n <= 5 ? n + 7 : n - 5);
}

std::string QVX_TrigBox::GetDigitalOutputShortName(int n) const
{
    if (n < 0 || n > 11)
        return "N/A";
    const bool high = n <= 5 ? m_polarity[3] != 0 : m_polarity[2] != 0;
    return LineName(high ? "DO%d (HT)" : "DO%d (LT)", n <= 5 ? n + 7 : n - 5);
}

int QVX_TrigBox::GetDigitalOutputActiveLevel(int ch) const
{
    const int n = ChannelToIndex(ch);
    if (n < 0)
        return 0;
    return m_digitalOutputs[n].level;
}

bool QVX_TrigBox::GetDigitalInputState(int n) const
{
    return IsOpen() && n >= 0 && n <= 11 && m_digitalInputs[n].state != 0;
}

bool QVX_TrigBox::GetDigitalOutputState(int n) const
{
    return IsOpen() && n >= 0 && n <= 11 && m_digitalOutputs[n].state != 0;
}

void QVX_TrigBox::SetDigitalOutputMode(int n, int mode)
{
    if (IsOpen() && n >= 0 && n <= 11)
        m_digitalOutputs[n].mode = mode;
}

void QVX_TrigBox::SetChannelTime(int n, double seconds)
{
    if (!IsOpen() || n < 0 || n > 11)
        return;
    const double us = std::round(seconds * 1000000.0); // half away from zero
    if (!(us >= 0.0) || us > 4294967295.0)
        return; // not a time the line can hold
    WriteRegister(64u + static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(us));
}

void QVX_TrigBox::ReadDigitalInputs()
{
    if (!IsOpen() || !UpdateWireOuts())
        return;
    const std::uint32_t inputs = WireOut(0x27);
    for (int n = 0; n < 12; ++n)
        m_digitalInputs[n].state = (inputs >> n) & 1u;
}

void QVX_TrigBox::ReadDigitalLines()
{
    if (!IsOpen() || !UpdateWireOuts())
        return;
    const std::uint32_t outputs = WireOut(0x28);
    for (int n = 0; n < 12; ++n)
        if (m_digitalOutputs[n].mode == 0)
            m_digitalOutputs[n].state = (outputs >> n) & 1u;
    const std::uint32_t inputs = WireOut(0x27);
    for (int n = 0; n < 12; ++n)
        m_digitalInputs[n].state = (inputs >> n) & 1u;
}

void QVX_TrigBox::ModifyOutputLevels(int n, bool set)
{
    const std::uint32_t levels = ReadRegister(0x4C);
    if (!IsOpen())
        return;
    const std::uint32_t value = set ? (levels | (1u << n)) : (levels & ~(1u << n));
    WriteRegisterHalves(0x4C, 0, value);
}

void QVX_TrigBox::SwitchOffDigitalOutput(int n)
{
    if (!IsOpen() || n < 0 || n > 11)
        return;
    if (m_digitalOutputs[n].mode == 1)
        ModifyOutputLevels(n, false);
    m_digitalOutputs[n].state = 0;
}

void QVX_TrigBox::SwitchOffDigitalOutputs()
{
    if (!IsOpen())
        return;
    bool anyLevel = false;
    for (const TrigBoxDigitalOutput& o : m_digitalOutputs)
        anyLevel = anyLevel || o.mode == 1;
    std::uint32_t levels = anyLevel ? ReadRegister(0x4C) : 0;
    for (int n = 0; n < 12; ++n) {
        if (m_digitalOutputs[n].mode == 1)
            levels &= ~(1u << n);
        else
            WriteRegister(64u + static_cast<std::uint32_t>(n), 1);
        m_digitalOutputs[n].state = 0;
    }
    if (anyLevel)
        WriteRegisterHalves(0x4C, 0, levels);
}

// ---- posting ------------------------------------------------------------------------------------

void QVX_TrigBox::SignalLocked()
{
    ResetEvent(m_idleEvent);
    SetEvent(m_event);
}

bool QVX_TrigBox::PostRequest(Request request)
{
    if (request < 0 || request >= kRequestCount)
        return false;
    EnterCriticalSection(&m_lock);
    const bool open = IsOpen();
    if (open) {
        m_requests[request] = 1;
        SignalLocked();
    }
    LeaveCriticalSection(&m_lock);
    return open;
}

bool QVX_TrigBox::PostPairRequest(int pair, PairRequest request)
{
    if (pair < 0 || pair > 3 || request < 0 || request >= kPairRequestCount)
        return false;
    EnterCriticalSection(&m_lock);
    const bool open = IsOpen();
    if (open) {
        m_pairRequests[pair][request] = 1;
        SignalLocked();
    }
    LeaveCriticalSection(&m_lock);
    return open;
}

bool QVX_TrigBox::RequestApplyConfiguration(int count, const std::uint8_t* cameraFlags)
{
    EnterCriticalSection(&m_lock);
    m_applyCount = count;
    for (int i = 0; i < 8; ++i)
        m_applyFlags[i] = cameraFlags ? cameraFlags[i] : 0;
    const bool posted = PostRequest(ReqApplyConfiguration);
    LeaveCriticalSection(&m_lock);
    return posted;
}

bool QVX_TrigBox::RequestFrameRate(int rate)
{
    if (rate <= 0)
        return false;
    EnterCriticalSection(&m_lock);
    bool posted = false;
    if (IsOpen()) {
        m_frameRate = rate;
        posted = PostRequest(ReqFrameRate);
    }
    LeaveCriticalSection(&m_lock);
    return posted;
}

bool QVX_TrigBox::RequestLedPower(int e, double power)
{
    if (e < 0 || e > 2)
        return false;
    EnterCriticalSection(&m_lock);
    bool posted = false;
    if (IsOpen() && e < m_boxInfo.GetCount() && static_cast<std::size_t>(e) < m_requestedLedPower.size()) {
        if (power >= 0.0 && power <= m_boxInfo.At(e).second) {
            m_requestedLedPower[static_cast<std::size_t>(e)] = power;
            posted = PostRequest(static_cast<Request>(ReqLedPower0 + e));
        } else {
            SetLedPower(e, power); // refuses and logs the refusal
        }
    }
    LeaveCriticalSection(&m_lock);
    return posted;
}

bool QVX_TrigBox::RequestLed(int e, bool on)
{
    if (e < 0 || e > 2)
        return false;
    return PostRequest(static_cast<Request>(ReqLed0On + 2 * e + (on ? 0 : 1)));
}

bool QVX_TrigBox::RequestLedContinuous(int e)
{
    if (e < 0 || e > 2)
        return false;
    return PostRequest(static_cast<Request>(ReqLedContinuous0 + e));
}

bool QVX_TrigBox::RequestMultiplier(Request kind, int multiplier)
{
    if (kind != ReqMultiplierOff && kind != ReqMultiplierOn && kind != ReqMultiplierChange)
        return false;
    EnterCriticalSection(&m_lock);
    bool posted = false;
    if (IsOpen()) {
        m_multiplierArg = multiplier;
        posted = PostRequest(kind);
    }
    LeaveCriticalSection(&m_lock);
    return posted;
}

namespace {

bool PostLine(QVX_TrigBox& box, std::uint16_t& mask, int n, QVX_TrigBox::Request request)
{
    if (n < 0 || n > 11)
        return false; // no such line: nothing is written
    EnterCriticalSection(&box.m_lock);
    bool posted = false;
    if (box.IsOpen()) {
        mask = static_cast<std::uint16_t>(mask | (1u << n));
        posted = box.PostRequest(request);
    }
    LeaveCriticalSection(&box.m_lock);
    return posted;
}

} // namespace

bool QVX_TrigBox::RequestResetOutputLine(int n) { return PostLine(*this, m_resetLines, n, ReqResetOutputLine); }
bool QVX_TrigBox::RequestFireOutputLine(int n) { return PostLine(*this, m_fireLines, n, ReqFireOutputLine); }
bool QVX_TrigBox::RequestOutputLineOff(int n) { return PostLine(*this, m_offLines, n, ReqOutputLineOff); }

bool QVX_TrigBox::RequestLineTime(int n, float seconds)
{
    if (n < 0 || n > 11)
        return false;
    EnterCriticalSection(&m_lock);
    m_lineSeconds[n] = seconds;
    const bool posted = PostLine(*this, m_timeLines, n, ReqLineTime);
    LeaveCriticalSection(&m_lock);
    return posted;
}

bool QVX_TrigBox::IsRequestPending(Request request) const
{
    if (request < 0 || request >= kRequestCount)
        return false;
    EnterCriticalSection(&m_lock);
    const bool pending = m_requests[request] != 0;
    LeaveCriticalSection(&m_lock);
    return pending;
}

bool QVX_TrigBox::WaitUntilIdle(DWORD timeoutMs) const
{
    return WaitForSingleObject(m_idleEvent, timeoutMs) == WAIT_OBJECT_0;
}

// ---- worker ---------------------------------------------------------------------------------------

bool QVX_TrigBox::AnyRequestPendingLocked() const
{
    for (std::uint8_t f : m_requests)
        if (f)
            return true;
    for (const auto& pair : m_pairRequests)
        for (std::uint8_t f : pair)
            if (f)
                return true;
    return false;
}

bool QVX_TrigBox::ServePairLocked(int i)
{
    std::uint8_t* f = m_pairRequests[i];
    if (f[PairStart]) {
        f[PairStart] = 0;
        StartPairChannels(i);
        return true;
    }
    if (f[PairStop]) {
        f[PairStop] = 0;
        StopPairChannels(i);
        return true;
    }
    for (int second = 0; second < 2; ++second) {
        std::uint8_t& lower = f[second ? PairSecondOnLower : PairFirstOnLower];
        std::uint8_t& upper = f[second ? PairSecondOnUpper : PairFirstOnUpper];
        if (!lower && !upper)
            continue;
        const bool l = lower != 0, u = upper != 0;
        lower = upper = 0;
        if (l)
            SwitchChannelOutput(i, false, second != 0, true);
        if (u)
            SwitchChannelOutput(i, true, second != 0, true);
        return true;
    }
    if (f[PairFirstOffLower]) {
        if (f[PairSecondOffLower] && f[PairSecondOffUpper]) {
            f[PairFirstOffLower] = f[PairFirstOffUpper] = f[PairSecondOffLower] = f[PairSecondOffUpper] = 0;
            SwitchChannelOutput(i, false, false, false);
            SwitchChannelOutput(i, true, false, false);
            SwitchChannelOutput(i, false, true, false);
            SwitchChannelOutput(i, true, true, false);
        } else {
            f[PairFirstOffLower] = 0;
            SwitchChannelOutput(i, false, false, false);
        }
        return true;
    }
    if (f[PairFirstOffUpper]) {
        f[PairFirstOffUpper] = 0;
        SwitchChannelOutput(i, true, false, false);
        return true;
    }
    if (f[PairSecondOffLower]) {
        f[PairSecondOffLower] = 0;
        SwitchChannelOutput(i, false, true, false);
        return true;
    }
    if (f[PairSecondOffUpper]) {
        f[PairSecondOffUpper] = 0;
        SwitchChannelOutput(i, true, true, false);
        return true;
    }
    return false;
}

void QVX_TrigBox::ServeOnePassLocked()
{
    int first = -1;
    for (int r = 0; r < kRequestCount; ++r)
        if (m_requests[r]) {
            first = r;
            break;
        }
    if (first < 0) {
        for (int i = 0; i < 4; ++i)
            ServePairLocked(i);
        return;
    }
    m_requests[first] = 0;

    auto eachLine = [](std::uint16_t& mask, auto&& serve) {
        const std::uint16_t lines = mask;
        mask = 0;
        for (int n = 0; n < 12; ++n)
            if (lines & (1u << n))
                serve(n);
    };
    std::uint32_t strobe = 0;
    switch (first) {
    case ReqApplyConfiguration: ApplySystemConfiguration(m_applyCount, m_applyFlags); break;
    case ReqConfigurationReset: ConfigurationReset(); break;
    case ReqStartFixedSet:
    case ReqStopFixedSet:
        WriteStrobe(0xF0u | (IsLive(0) ? 0x08u : 0u), first == ReqStartFixedSet ? 11 : 12);
        break;
    case ReqStartAllPairs:
    case ReqStopAllPairs:
        for (int i = 0; i < 4; ++i)
            if (IsLive(i))
                strobe |= (1u << (3 - i)) | (1u << (4 + i));
        WriteStrobe(strobe, first == ReqStartAllPairs ? 11 : 12);
        break;
    case ReqPairFirstOutputsOn: SwitchOnPairFirstOutputs(); break;
    case ReqAllChannelOutputsOff: SwitchOffAllChannelOutputs(); break;
    case ReqFrameRate: SetFrameRate(m_frameRate); break;
    case ReqLedPower0:
    case ReqLedPower1:
    case ReqLedPower2: {
        const int e = first - ReqLedPower0;
        if (static_cast<std::size_t>(e) < m_requestedLedPower.size())
            SetLedPower(e, m_requestedLedPower[static_cast<std::size_t>(e)]);
        break;
    }
    case ReqLed0On: SwitchLed(0, true); break;
    case ReqLed0Off: SwitchLed(0, false); break;
    case ReqLed1On: SwitchLed(1, true); break;
    case ReqLed1Off: SwitchLed(1, false); break;
    case ReqLed2On: SwitchLed(2, true); break;
    case ReqLed2Off: SwitchLed(2, false); break;
    case ReqAllLedsOff: SwitchAllLeds(false); break;
    case ReqRestoreLedTiming: RestoreLedTiming(); break;
    case ReqLedContinuous0:
    case ReqLedContinuous1:
    case ReqLedContinuous2: SetLedContinuous(first - ReqLedContinuous0); break;
    case ReqPhotometryOutputsOn: SwitchOnPhotometryOutputs(); break;
    case ReqResetOutputLine:
        eachLine(m_resetLines, [this](int n) {
            WriteRegister(64u + static_cast<std::uint32_t>(n), 1);
            ModifyOutputLevels(n, false);
            m_digitalOutputs[n].state = 0;
        });
        break;
    case ReqLineTime:
        eachLine(m_timeLines, [this](int n) { SetChannelTime(n, m_lineSeconds[n]); });
        break;
    case ReqFireOutputLine:
        eachLine(m_fireLines, [this](int n) {
            if (m_digitalOutputs[n].mode == 1)
                ModifyOutputLevels(n, true);
            else
                SetWire(0x03, 1u << n) && UpdateWireIns() && Trigger(0x40, 2);
        });
        break;
    case ReqOutputLineOff:
        eachLine(m_offLines, [this](int n) { SwitchOffDigitalOutput(n); });
        break;
    case ReqAllOutputLinesOff: SwitchOffDigitalOutputs(); break;
    case ReqReadLines: ReadDigitalLines(); break;
    case ReqReadInputs: ReadDigitalInputs(); break;
    case ReqMultiplierOff:
        SwitchOffLowerSecondOutputs();
        SwitchOffUpperSecondOutputs();
        SetFrameMultiplier(m_multiplierArg);
        break;
    case ReqMultiplierOn:
    case ReqMultiplierChange:
        ClearSwitchMasks();
        SwitchOnUpperSecondOutputs();
        SetFrameMultiplier(m_multiplierArg);
        break;
    default: break;
    }
}

DWORD TrigBoxWorkerThread(LPVOID box)
{
    static_cast<QVX_TrigBox*>(box)->WorkerLoop();
    return 0;
}

void QVX_TrigBox::WorkerLoop()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    win::SetCurrentThreadName("trigbox-worker");
    for (;;) {
        // Blocks until a request is posted (or the time-out passes); a closed box has no
        // requests, so the worker also waits here until the box is open and used.
        WaitForSingleObject(m_event, m_timing.workerIdleTimeoutMs);
        ++m_workerWakeups;
        EnterCriticalSection(&m_lock);
        if (m_device && AnyRequestPendingLocked()) {
            ServeOnePassLocked();
            ++m_workerPasses;
        }
        const bool stop = m_stopWorker;
        if (!m_device || !AnyRequestPendingLocked()) {
            // Requests left on a box that closed meanwhile cannot be served: drop them.
            for (std::uint8_t& f : m_requests)
                f = 0;
            for (auto& pair : m_pairRequests)
                for (std::uint8_t& f : pair)
                    f = 0;
            m_resetLines = m_timeLines = m_fireLines = m_offLines = 0;
            ResetEvent(m_event);
            SetEvent(m_idleEvent);
            if (stop) {
                LeaveCriticalSection(&m_lock);
                return;
            }
        }
        LeaveCriticalSection(&m_lock);
    }
}
