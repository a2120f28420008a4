/*
 * Passes the event code's line calls on to the trigger box. Calls with a line number outside 0 to
 * 11 are ignored, or read as off. Flags and modes are written under the box's lock; switching,
 * firing and timing go out as requests.
 */
#include "vantor3/mainframe/mainfrm_triglines.h"

#include "vantor3/devices/trigbox.h"

bool CTrigBoxEventLines::IsOpen() const { return m_box.IsOpen(); }

void CTrigBoxEventLines::SetLineInUse(int line, bool inUse)
{
    if (!ValidLine(line))
        return;
    EnterCriticalSection(&m_box.m_lock);
    m_box.m_digitalOutputs[line].inUse = inUse ? 1 : 0;
    LeaveCriticalSection(&m_box.m_lock);
}

void CTrigBoxEventLines::SwitchLineOff(int line)
{
    if (ValidLine(line))
        m_box.RequestOutputLineOff(line);
}

void CTrigBoxEventLines::SetChannelTime(int line, double seconds)
{
    if (ValidLine(line))
        m_box.RequestLineTime(line, static_cast<float>(seconds));
}

void CTrigBoxEventLines::SetDigitalOutputMode(int line, int signalType)
{
    if (!ValidLine(line))
        return;
    EnterCriticalSection(&m_box.m_lock);
    m_box.SetDigitalOutputMode(line, signalType == 1 ? 1 : 0);
    LeaveCriticalSection(&m_box.m_lock);
}

void CTrigBoxEventLines::SetOutputLevel(int line, bool on)
{
    if (!ValidLine(line))
        return;
    if (on)
        m_box.RequestFireOutputLine(line);
    else
        m_box.RequestOutputLineOff(line);
}

bool CTrigBoxEventLines::IsInputLineOn(int line) const
{
    if (!ValidLine(line) || !m_box.IsOpen())
        return false;
    // A read already pending is not posted again, so polling in every frame cannot pile up
    // requests. The returned state may predate the read just posted.
    if (!m_box.IsRequestPending(QVX_TrigBox::ReqReadInputs))
        m_box.PostRequest(QVX_TrigBox::ReqReadInputs);
    return m_box.GetDigitalInputState(line);
}
