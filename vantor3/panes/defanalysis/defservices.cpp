/*
 * Forwards the calls of the combination rows to the process's trigger box, and their statistics
 * updates to the pane host. The instance methods of CombTrigBox keep no state: they fetch the box
 * again on each call, and without one the getters return fixed defaults while the setters do
 * nothing. The setters also need an open box and a valid line. Callers reach these methods through
 * TheCombTrigBox, which prefers an installed replacement to the built-in object.
 */
#include "vantor3/panes/defanalysis/defservices.h"

#include "vantor3/devices/trigbox.h"
#include "vantor3/panes/propbase/panehost.h"

namespace defcomb {

namespace {

QVX_TrigBox* Box()
{
    return g_pTrigBox;
}

// Holds the box's critical section for one scope, so that each return path releases it. Copying is
// deleted because a second destructor would leave the section twice.
class TrigBoxLock {
public:
    explicit TrigBoxLock(QVX_TrigBox& box) : m_box(box) { EnterCriticalSection(&m_box.m_lock); }
    ~TrigBoxLock() { LeaveCriticalSection(&m_box.m_lock); }
    TrigBoxLock(const TrigBoxLock&) = delete;
    TrigBoxLock& operator=(const TrigBoxLock&) = delete;

private:
    QVX_TrigBox& m_box;
};

// Bounds the index into m_digitalOutputs: 0 and 11 pass, -1 and 12 do not.
bool ValidLine(int line)
{
    return line >= 0 && line < 12;
}

CombTrigBox g_builtIn;
CombTrigBox* g_box = nullptr;

} // namespace

bool CombTrigBox::IsOpen() const
{
    return Box() != nullptr && Box()->IsOpen();
}

std::string CombTrigBox::GetDigitalOutputName(int index) const
{
    return Box() != nullptr ? Box()->GetDigitalOutputName(index) : std::string();
}

int CombTrigBox::GetLevelFlag(int line) const
{
    return Box() != nullptr ? Box()->GetDigitalOutputActiveLevel(line) : 0;
}

int CombTrigBox::GetOutputMode(int line) const
{
    QVX_TrigBox* box = Box();
    if (box == nullptr || !ValidLine(line))
        return 0;
    TrigBoxLock lock(*box);
    return box->m_digitalOutputs[line].mode;
}

void CombTrigBox::SetDigitalOutputMode(int line, int mode)
{
    QVX_TrigBox* box = Box();
    if (box == nullptr || !ValidLine(line) || !box->IsOpen())
        return;
    TrigBoxLock lock(*box);
    box->SetDigitalOutputMode(line, mode);
}

void CombTrigBox::SetChannelTime(int line, double seconds)
{
    QVX_TrigBox* box = Box();
    if (box == nullptr || !ValidLine(line) || !box->IsOpen())
        return;
    // Only a request to the worker, so the box's lock is not taken here.
    box->RequestPulseDuration(line, static_cast<float>(seconds));
}

void CombTrigBox::SwitchOutputOff(int line)
{
    QVX_TrigBox* box = Box();
    if (box == nullptr || !ValidLine(line) || !box->IsOpen())
        return;
    box->RequestOutputLineOff(line);
}

std::string CombTrigBox::GetBlueWavelengthText() const
{
    return Box() != nullptr ? Box()->GetBlueWavelengthText() : "465";
}

std::string CombTrigBox::GetLimeWavelengthText() const
{
    return Box() != nullptr ? Box()->GetLimeWavelengthText() : "560";
}

std::string CombTrigBox::GetUvWavelengthText() const
{
    return Box() != nullptr ? Box()->GetUvWavelengthText() : "410";
}

int CombTrigBox::ChannelToIndex(int channel)
{
    return QVX_TrigBox::ChannelToIndex(channel);
}

CombTrigBox& TheCombTrigBox()
{
    return g_box != nullptr ? *g_box : g_builtIn;
}

void SetCombTrigBox(CombTrigBox* box)
{
    // Null brings the built-in object back. The caller must keep an installed object alive until
    // it is replaced.
    g_box = box;
}

void UpdateCombinationStat(CombStatUpdate what, int source, int index, int kind)
{
    IPaneHost& host = PaneHost();
    if (host.IsEventStatPaneOpen())
        host.UpdateCombinationStatView(static_cast<int>(what), source, index, kind);
}

} // namespace defcomb
