// The application-wide event lists: the global event combinations, the input events and the
// global event options, with the operations that add, delete, rename and configure them.
//
// Threads and locks: the frame threads of all sources read these lists (and write the
// combinations' per-frame state) while they evaluate events; the UI changes them. Everything a
// QVX_GlobalEventLists holds (GlobalEventCombList, GlobalInputEventList, eventOptions and the
// objects in the lists) is guarded by its lock, GetLock(), a recursive lock. Lock order: a
// source processor's lock first, then this lock, then the trigger-box lock (taken inside the
// output port). Every operation below takes the lock itself; a frame thread that iterates the
// lists holds it for the whole pass.
//
// The per-source event lists live in the source processors. The name and output-line checks
// reach them through a QVX_EventDirectory that the processor side installs; the directory is
// read without taking processor locks, so a caller that needs a stable view holds the processor
// locks first (as the definition panes do).
#pragma once

#include "vantor3/model/trackevent.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Read access to the single events and combinations of every source.
class QVX_EventDirectory {
public:
    virtual ~QVX_EventDirectory() = default;
    virtual int GetSourceCount() const = 0;
    virtual int GetEventCount(int source) const = 0;
    virtual const QVX_TrackEventBasic* GetEvent(int source, int index) const = 0;
    virtual int GetCombinationCount(int source) const = 0;
    virtual const QVX_TrackEventBasic* GetCombination(int source, int index) const = 0;
    // The user-facing name of a digital output line (table index 0..11).
    virtual std::string GetOutputLineName(int line) const;
};

// The trigger-box side of the global combinations' digital outputs. Called with the global
// event lists' lock held; an implementation takes the trigger-box lock and signals its worker.
class QVX_CombOutputPort {
public:
    virtual ~QVX_CombOutputPort() = default;
    virtual bool IsOpen() const = 0;
    // Marks a line used or free in the digital-output table.
    virtual void SetLineInUse(int line, bool inUse) = 0;
    // Asks the worker to switch the line's output off.
    virtual void SwitchLineOff(int line) = 0;
    // The pulse duration of the line, seconds.
    virtual void SetChannelTime(int line, double seconds) = 0;
    // Pulse (0) or level (1) output.
    virtual void SetDigitalOutputMode(int line, int signalType) = 0;
};

class QVX_GlobalEventLists {
public:
    QVX_GlobalEventLists();
    QVX_GlobalEventLists(const QVX_GlobalEventLists&) = delete;
    QVX_GlobalEventLists& operator=(const QVX_GlobalEventLists&) = delete;

    std::recursive_mutex& GetLock() const { return m_lock; }

    // Both may be null (no sources yet, no trigger box); the objects must outlive their use.
    void SetEventDirectory(const QVX_EventDirectory* directory);
    void SetOutputPort(QVX_CombOutputPort* port);

    // --- Global combinations (a combination's index is its position) ---
    // Appends a combination: scope 1, number = last number + 1 (0 for the first), name
    // "Comb. %d" and label "EC%d" with number + 1, operands undefined, operation AND.
    QVX_EventComb* AddGlobalEventComb();
    // In the other global combinations an operand of a global combination (source below 0)
    // with this index becomes undefined (index -1, no reference) and one with a larger index
    // moves down by one. When the trigger box is open and the combination drives an output
    // line, the line is freed and switched off. Then the combination is destroyed and removed.
    void DeleteGlobalEventComb(int index);
    // Deletes every global combination, last first, as DeleteGlobalEventComb does.
    void DeleteAllGlobalEventCombs();
    int GetGlobalCombCount() const;
    QVX_EventComb* GetGlobalComb(int index) const;
    // Frees the old output line, marks the new one used (none for -1), stores it and passes
    // the pulse duration and the signal type to the trigger box.
    void SetGlobalCombOutputLine(int index, int line);
    // Stores the signal type (0 pulse, 1 level) and passes line and type to the trigger box.
    void SetGlobalCombSignalType(int index, int type);
    // Stores the pulse duration and passes line and duration to the trigger box.
    void SetGlobalCombPulseDuration(int index, double seconds);
    // When apply is set and the combination has an output line: switches the line off, resets
    // the combination's state and writes the pulse duration to the line. Otherwise nothing.
    void ApplyGlobalCombOutput(int index, bool apply);
    // Resets the per-frame state of every global combination. The settings loaders pass true
    // (a reset of the processors); the reset itself is the same either way.
    void ResetGlobalCombStates(bool processorReset);
    // Renames combination index when the name is unique (IsEventNameUnique, kind 1).
    bool RenameGlobalEventComb(int index, const std::string& name);

    // --- Input events ---
    // Appends an input event: number = last number + 1 (0 for the first), name
    // "Input Event %d" and label "IE%d" with number + 1, input line -1, green, shown.
    QVX_InputEvent* AddInputEvent();
    // Deletes input event index and closes the gap; nothing for an index out of range.
    void DeleteInputEvent(int index);
    void DeleteAllInputEvents();
    int GetInputEventCount() const;
    QVX_InputEvent* GetInputEvent(int index) const;
    // True when one of the input events is on in the current frame.
    bool IsAnyInputEventOn() const;
    void ResetInputEventStates();

    // --- Global event options ---
    QVX_EventGlobal GetEventOptions() const;
    void SetEventOptions(const QVX_EventGlobal& options);
    void ResetEventOptions();

    // --- Checks across all sources ---
    // kind 0: a single event (index = its position in source's event list); kind 3: a
    // combination of source; kind 1: a global combination (source -1). True when name differs
    // (case-sensitively) from every single event and every combination of every source and
    // every global combination, the asking one excepted.
    bool IsEventNameUnique(int index, int source, const std::string& name, int kind) const;
    // True when another single event or combination than the asking one (index, kind 0, 3 or 1,
    // source or -1) already drives the output line. The warning text for the user is then
    // stored in *warning: "\"<output>\" cannot be used, since it is already in use by Event
    // "<name>" (<label>)", or "... by Combination Event ..." for a combination.
    bool IsOutputLineInUse(int line, int index, int kind, int source, std::string* warning = nullptr) const;

    // Guarded by GetLock().
    std::vector<std::unique_ptr<QVX_EventComb>> GlobalEventCombList;
    std::vector<std::unique_ptr<QVX_InputEvent>> GlobalInputEventList;
    QVX_EventGlobal eventOptions;

private:
    mutable std::recursive_mutex m_lock;
    const QVX_EventDirectory* m_directory = nullptr;
    QVX_CombOutputPort* m_port = nullptr;
};

// The process-wide event lists.
QVX_GlobalEventLists& GlobalEventLists();

// The operations on the process-wide lists, under the names the rest of the program uses.
QVX_EventComb* AddGlobalEventComb();
void DeleteGlobalEventComb(int index);
void DeleteAllGlobalEventCombs();
void SetGlobalCombOutputLine(int index, int line);
void SetGlobalCombSignalType(int index, int type);
void SetGlobalCombPulseDuration(int index, double seconds);
void ApplyGlobalCombOutput(int index, bool apply);
void ResetGlobalCombStates(bool processorReset);
QVX_InputEvent* AddInputEvent();
void DeleteInputEvent(int index);
void DeleteAllInputEvents();
bool IsAnyInputEventOn();
bool IsEventNameUnique(int index, int source, const std::string& name, int kind);
bool IsOutputLineInUse(int line, int index, int kind, int source, std::string* warning = nullptr);
