/*
 * Holds the program's global event combinations, input events and event options, and passes
 * changes to a combination's output line on to an installed port. Callers address items by list
 * position, so deleting a combination also corrects the operands in the others that refer to it or
 * to later ones. The name and output-line checks search the sources through the installed
 * directory first and then the global combinations. The lock is recursive because the operations
 * call each other while holding it. The free functions at the end forward to a single shared
 * instance.
 */
#include "vantor3/model/eventlists.h"

#include <cstdio>

namespace {

// The pattern must contain exactly one int conversion. Text beyond 63 characters is cut off by
// snprintf rather than overrunning the buffer.
std::string Format1(const char* pattern, int a)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a);
    return buffer;
}

std::string DefaultOutputLineName(int line)
{
    return Format1("Output %d", line + 1);
}

std::string InUseText(const std::string& output, bool combination, const QVX_TrackEventBasic& user)
{
    return "\"" + output + "\" cannot be used, since it is already in use by " +
           (combination ? "Combination Event \"" : "Event \"") + user.name + "\" (" + user.label + ")";
}

} // namespace

// A directory that does not override this gives the same names that IsOutputLineInUse falls back
// on when no directory is installed.
std::string QVX_EventDirectory::GetOutputLineName(int line) const
{
    return DefaultOutputLineName(line);
}

QVX_GlobalEventLists::QVX_GlobalEventLists() = default;

// The pointer is borrowed, not owned. With null, the name and output-line checks cover the global
// combinations only.
void QVX_GlobalEventLists::SetEventDirectory(const QVX_EventDirectory* directory)
{
    std::scoped_lock lock(m_lock);
    m_directory = directory;
}

// Also a borrowed pointer. Only the pointer is stored here: lines already assigned to combinations
// are not announced to the new port. Without a port, the setters still store their values in the
// combination.
void QVX_GlobalEventLists::SetOutputPort(QVX_CombOutputPort* port)
{
    std::scoped_lock lock(m_lock);
    m_port = port;
}

// ---------------------------------------------------------------------------------------------
// Global combinations

QVX_EventComb* QVX_GlobalEventLists::AddGlobalEventComb()
{
    std::scoped_lock lock(m_lock);
    auto comb = std::make_unique<QVX_EventComb>();
    comb->scope = QVX_ScopeGlobal;
    // Counting on from the last number rather than the list size avoids repeating a number still
    // in the list: with 0 and 2 left after a deletion, the next is 3, named "Comb. 4", while its
    // position is 2. Number and position must therefore not be mixed up.
    comb->number = GlobalEventCombList.empty() ? 0 : GlobalEventCombList.back()->number + 1;
    comb->SetName(Format1("Comb. %d", comb->number + 1));
    comb->SetLabel(Format1("EC%d", comb->number + 1));
    GlobalEventCombList.push_back(std::move(comb));
    // The list keeps ownership. Growth of the vector moves the unique_ptrs, not the objects, so
    // the pointer stays good until this combination is deleted.
    return GlobalEventCombList.back().get();
}

void QVX_GlobalEventLists::DeleteGlobalEventComb(int index)
{
    std::scoped_lock lock(m_lock);
    if (index < 0 || index >= static_cast<int>(GlobalEventCombList.size())) {
        return;
    }
    // Operands are corrected before the erase, while positions still have their old meaning.
    // Deleting 1 of 0, 1, 2 makes an operand on 1 undefined, turns one on 2 into 1 and leaves one
    // on 0 alone. The combination being deleted is skipped since its operands go with it.
    for (int i = 0; i < static_cast<int>(GlobalEventCombList.size()); ++i) {
        if (i == index) {
            continue;
        }
        for (QVX_EventOperand& op : GlobalEventCombList[i]->operands) {
            // Operands that belong to a source, or are of another kind, use index for a different
            // list and must not be shifted.
            if (op.source >= 0 || op.kind != QVX_EventRefGlobalComb) {
                continue;
            }
            if (op.index == index) {
                op.index = -1;
                op.event = nullptr;  // the reference would dangle once the object is gone
            } else if (op.index > index) {
                // Only the position changes; the event pointer still refers to the same object,
                // which the erase does not move.
                --op.index;
            }
        }
    }
    // The line has to be read before the erase destroys the combination.
    const int line = GlobalEventCombList[index]->outputLine;
    if (m_port != nullptr && m_port->IsOpen() && line >= 0) {
        m_port->SetLineInUse(line, false);
        m_port->SwitchLineOff(line);
    }
    GlobalEventCombList.erase(GlobalEventCombList.begin() + index);
}

// Going from the end means no remaining combination changes position. The lock is held over the
// whole loop and taken again inside each deletion, so other threads that use the lock never see a
// half-emptied list.
void QVX_GlobalEventLists::DeleteAllGlobalEventCombs()
{
    std::scoped_lock lock(m_lock);
    while (!GlobalEventCombList.empty()) {
        DeleteGlobalEventComb(static_cast<int>(GlobalEventCombList.size()) - 1);
    }
}

int QVX_GlobalEventLists::GetGlobalCombCount() const
{
    std::scoped_lock lock(m_lock);
    return static_cast<int>(GlobalEventCombList.size());
}

// The lock covers only the lookup. A caller that goes on using the object while other threads may
// delete it must hold GetLock() itself, as the setters below do.
QVX_EventComb* QVX_GlobalEventLists::GetGlobalComb(int index) const
{
    std::scoped_lock lock(m_lock);
    return (index >= 0 && index < static_cast<int>(GlobalEventCombList.size())) ? GlobalEventCombList[index].get()
                                                                                 : nullptr;
}

// Does not ask whether another event already drives the line; IsOutputLineInUse is the separate
// check for that. An unknown index changes nothing.
void QVX_GlobalEventLists::SetGlobalCombOutputLine(int index, int line)
{
    std::scoped_lock lock(m_lock);
    QVX_EventComb* comb = GetGlobalComb(index);
    if (comb == nullptr) {
        return;
    }
    if (line < -1) {
        line = -1;
    }
    // Freeing comes before marking so that choosing the same line again ends with it in use: for 3
    // to 3 the port gets free, then used. In the reverse order the line would end up marked free.
    if (m_port != nullptr && comb->outputLine >= 0) {
        m_port->SetLineInUse(comb->outputLine, false);
    }
    if (m_port != nullptr && line >= 0) {
        m_port->SetLineInUse(line, true);
    }
    comb->outputLine = line;
    // A newly assigned line knows nothing of this combination's settings, including any changed
    // while it had no line, so both are sent now.
    if (m_port != nullptr && line >= 0) {
        m_port->SetChannelTime(line, comb->pulseDuration);
        m_port->SetDigitalOutputMode(line, comb->signalType);
    }
}

// The type is stored even when there is no line or port; SetGlobalCombOutputLine sends it once a
// line is assigned.
void QVX_GlobalEventLists::SetGlobalCombSignalType(int index, int type)
{
    std::scoped_lock lock(m_lock);
    QVX_EventComb* comb = GetGlobalComb(index);
    if (comb == nullptr) {
        return;
    }
    comb->signalType = type;
    if (m_port != nullptr && comb->outputLine >= 0) {
        m_port->SetDigitalOutputMode(comb->outputLine, type);
    }
}

// Works like the signal type: stored in any case, sent only when the combination has a line and a
// port is installed.
void QVX_GlobalEventLists::SetGlobalCombPulseDuration(int index, double seconds)
{
    std::scoped_lock lock(m_lock);
    QVX_EventComb* comb = GetGlobalComb(index);
    if (comb == nullptr) {
        return;
    }
    comb->pulseDuration = seconds;
    if (m_port != nullptr && comb->outputLine >= 0) {
        m_port->SetChannelTime(comb->outputLine, seconds);
    }
}

// Without a port the state is still reset, as long as apply is set and a line is assigned.
void QVX_GlobalEventLists::ApplyGlobalCombOutput(int index, bool apply)
{
    std::scoped_lock lock(m_lock);
    QVX_EventComb* comb = GetGlobalComb(index);
    if (comb == nullptr || !apply || comb->outputLine < 0) {
        return;
    }
    if (m_port != nullptr) {
        m_port->SwitchLineOff(comb->outputLine);
    }
    comb->ResetState();
    if (m_port != nullptr) {
        m_port->SetChannelTime(comb->outputLine, comb->pulseDuration);
    }
}

void QVX_GlobalEventLists::ResetGlobalCombStates(bool /*processorReset*/)
{
    std::scoped_lock lock(m_lock);
    for (auto& comb : GlobalEventCombList) {
        comb->ResetState();
    }
}

// The combination's own position and kind are passed on so that it is not compared with itself;
// giving it its present name therefore succeeds. False means either a bad index or a name already
// taken.
bool QVX_GlobalEventLists::RenameGlobalEventComb(int index, const std::string& name)
{
    std::scoped_lock lock(m_lock);
    QVX_EventComb* comb = GetGlobalComb(index);
    if (comb == nullptr || !IsEventNameUnique(index, -1, name, QVX_EventRefGlobalComb)) {
        return false;
    }
    comb->SetName(name);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Input events

QVX_InputEvent* QVX_GlobalEventLists::AddInputEvent()
{
    std::scoped_lock lock(m_lock);
    auto event = std::make_unique<QVX_InputEvent>();
    // Numbered like the combinations, from the last entry: with events 0 and 2 left, the new one
    // gets 3 and the label "IE4".
    event->number = GlobalInputEventList.empty() ? 0 : GlobalInputEventList.back()->number + 1;
    event->SetName(Format1("Input Event %d", event->number + 1));
    event->label = Format1("IE%d", event->number + 1);
    event->inputLine = -1;
    event->color = QVX_MakeColorRef(0, 255, 0);
    event->animated = 1;
    GlobalInputEventList.push_back(std::move(event));
    return GlobalInputEventList.back().get();
}

// Later events move down one position but keep their number, name and address. Pointers to the
// deleted event become invalid.
void QVX_GlobalEventLists::DeleteInputEvent(int index)
{
    std::scoped_lock lock(m_lock);
    if (index < 0 || index >= static_cast<int>(GlobalInputEventList.size())) {
        return;
    }
    GlobalInputEventList.erase(GlobalInputEventList.begin() + index);
}

void QVX_GlobalEventLists::DeleteAllInputEvents()
{
    std::scoped_lock lock(m_lock);
    GlobalInputEventList.clear();
}

int QVX_GlobalEventLists::GetInputEventCount() const
{
    std::scoped_lock lock(m_lock);
    return static_cast<int>(GlobalInputEventList.size());
}

// Null for a position out of range. The list still owns the event, so the pointer lasts only until
// that event is deleted.
QVX_InputEvent* QVX_GlobalEventLists::GetInputEvent(int index) const
{
    std::scoped_lock lock(m_lock);
    return (index >= 0 && index < static_cast<int>(GlobalInputEventList.size())) ? GlobalInputEventList[index].get()
                                                                                 : nullptr;
}

// Stops at the first event that is on; an empty list gives false.
bool QVX_GlobalEventLists::IsAnyInputEventOn() const
{
    std::scoped_lock lock(m_lock);
    for (const auto& e : GlobalInputEventList) {
        if (e->state) {
            return true;
        }
    }
    return false;
}

void QVX_GlobalEventLists::ResetInputEventStates()
{
    std::scoped_lock lock(m_lock);
    for (auto& e : GlobalInputEventList) {
        e->ResetState();
    }
}

// ---------------------------------------------------------------------------------------------
// Options

QVX_EventGlobal QVX_GlobalEventLists::GetEventOptions() const
{
    std::scoped_lock lock(m_lock);
    return eventOptions;
}

void QVX_GlobalEventLists::SetEventOptions(const QVX_EventGlobal& options)
{
    std::scoped_lock lock(m_lock);
    eventOptions = options;
}

void QVX_GlobalEventLists::ResetEventOptions()
{
    std::scoped_lock lock(m_lock);
    eventOptions.Reset();
}

// ---------------------------------------------------------------------------------------------
// Checks across all sources

bool QVX_GlobalEventLists::IsEventNameUnique(int index, int source, const std::string& name, int kind) const
{
    std::scoped_lock lock(m_lock);
    if (m_directory != nullptr) {
        const int sources = m_directory->GetSourceCount();
        for (int s = 0; s < sources; ++s) {
            for (int i = 0; i < m_directory->GetEventCount(s); ++i) {
                // Kind, source and position must all agree to except the asking event: event 2 and
                // combination 2 of the same source share the last two, and only the kind tells
                // them apart.
                if (kind == QVX_EventRefSource && s == source && i == index) {
                    continue;
                }
                const QVX_TrackEventBasic* e = m_directory->GetEvent(s, i);
                // The directory may return null for an entry; such an entry takes no part in the
                // comparison.
                if (e != nullptr && e->name == name) {
                    return false;
                }
            }
            for (int i = 0; i < m_directory->GetCombinationCount(s); ++i) {
                if (kind == QVX_EventRefSourceComb && s == source && i == index) {
                    continue;
                }
                const QVX_TrackEventBasic* c = m_directory->GetCombination(s, i);
                if (c != nullptr && c->name == name) {
                    return false;
                }
            }
        }
    }
    for (int i = 0; i < static_cast<int>(GlobalEventCombList.size()); ++i) {
        if (kind == QVX_EventRefGlobalComb && i == index) {
            continue;
        }
        if (GlobalEventCombList[i]->name == name) {
            return false;
        }
    }
    return true;
}

bool QVX_GlobalEventLists::IsOutputLineInUse(int line, int index, int kind, int source, std::string* warning) const
{
    std::scoped_lock lock(m_lock);
    // Negative means no output line. Without this exit, two events that both have no line would
    // count as sharing one.
    if (line < 0) {
        return false;
    }
    // Once set, it ends all the loops, so the warning names the first user found: sources in
    // order, each with its events before its combinations, then the global combinations.
    const QVX_TrackEventBasic* user = nullptr;
    if (m_directory != nullptr) {
        const int sources = m_directory->GetSourceCount();
        for (int s = 0; s < sources && user == nullptr; ++s) {
            for (int i = 0; i < m_directory->GetEventCount(s) && user == nullptr; ++i) {
                if (kind == QVX_EventRefSource && s == source && i == index) {
                    continue;
                }
                const QVX_TrackEventBasic* e = m_directory->GetEvent(s, i);
                if (e != nullptr && e->outputLine == line) {
                    user = e;
                }
            }
            for (int i = 0; i < m_directory->GetCombinationCount(s) && user == nullptr; ++i) {
                if (kind == QVX_EventRefSourceComb && s == source && i == index) {
                    continue;
                }
                const QVX_TrackEventBasic* c = m_directory->GetCombination(s, i);
                if (c != nullptr && c->outputLine == line) {
                    user = c;
                }
            }
        }
    }
    for (int i = 0; i < static_cast<int>(GlobalEventCombList.size()) && user == nullptr; ++i) {
        if (kind == QVX_EventRefGlobalComb && i == index) {
            continue;
        }
        if (GlobalEventCombList[i]->outputLine == line) {
            user = GlobalEventCombList[i].get();
        }
    }
    if (user == nullptr) {
        return false;
    }
    // The text is written only when the line is taken; otherwise the caller's string keeps its old
    // content.
    if (warning != nullptr) {
        const std::string output =
            m_directory != nullptr ? m_directory->GetOutputLineName(line) : DefaultOutputLineName(line);
        *warning = InUseText(output, user->isCombination != 0, *user);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The process-wide lists

QVX_GlobalEventLists& GlobalEventLists()
{
    static QVX_GlobalEventLists lists;
    return lists;
}

// Each of these forwarding calls locks for itself only. A caller that needs a check and a change
// to act as one step, such as IsOutputLineInUse followed by SetGlobalCombOutputLine, holds
// GlobalEventLists().GetLock() around both; the recursive lock permits that.
QVX_EventComb* AddGlobalEventComb() { return GlobalEventLists().AddGlobalEventComb(); }
void DeleteGlobalEventComb(int index) { GlobalEventLists().DeleteGlobalEventComb(index); }
void DeleteAllGlobalEventCombs() { GlobalEventLists().DeleteAllGlobalEventCombs(); }
void SetGlobalCombOutputLine(int index, int line) { GlobalEventLists().SetGlobalCombOutputLine(index, line); }
void SetGlobalCombSignalType(int index, int type) { GlobalEventLists().SetGlobalCombSignalType(index, type); }
void SetGlobalCombPulseDuration(int index, double seconds)
{
    GlobalEventLists().SetGlobalCombPulseDuration(index, seconds);
}
void ApplyGlobalCombOutput(int index, bool apply) { GlobalEventLists().ApplyGlobalCombOutput(index, apply); }
void ResetGlobalCombStates(bool processorReset) { GlobalEventLists().ResetGlobalCombStates(processorReset); }
QVX_InputEvent* AddInputEvent() { return GlobalEventLists().AddInputEvent(); }
void DeleteInputEvent(int index) { GlobalEventLists().DeleteInputEvent(index); }
void DeleteAllInputEvents() { GlobalEventLists().DeleteAllInputEvents(); }
bool IsAnyInputEventOn() { return GlobalEventLists().IsAnyInputEventOn(); }
bool IsEventNameUnique(int index, int source, const std::string& name, int kind)
{
    return GlobalEventLists().IsEventNameUnique(index, source, name, kind);
}
bool IsOutputLineInUse(int line, int index, int kind, int source, std::string* warning)
{
    return GlobalEventLists().IsOutputLineInUse(line, index, kind, source, warning);
}
