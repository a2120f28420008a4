// What the combination and analysis panes use of the trigger box and of the event statistics
// view, behind two small interfaces so the panes can be driven without the devices or the view.
//
// CombTrigBox: the digital outputs of the trigger box as the combination rows show and set
// them. The built-in one uses the process's trigger box when it exists (closed otherwise): it
// takes the box's lock around the direct calls and sends pulse durations through the box's
// worker (RequestPulseDuration), because the worker is the only thread that drives the board.
//
// UpdateCombinationStat: one row operation of the event statistics view on a combination,
// through the pane host, only while the view is open (IPaneHost::IsEventStatPaneOpen).
//
// Threads: user-interface thread.
#pragma once

#include <string>

namespace defcomb {

class CombTrigBox {
public:
    virtual ~CombTrigBox() = default;
    virtual bool IsOpen() const;
    // The name of digital output table index `index` ("... (LT)" / "... (HT)").
    virtual std::string GetDigitalOutputName(int index) const;
    // The level flag of the line's entry (0 active low, 1 active high).
    virtual int GetLevelFlag(int line) const;
    // The mode of the line's entry: 0 pulse, 1 level.
    virtual int GetOutputMode(int line) const;
    virtual void SetDigitalOutputMode(int line, int mode);
    virtual void SetChannelTime(int line, double seconds);
    // Asks the box's worker to switch the line's output off.
    virtual void SwitchOutputOff(int line);
    virtual std::string GetBlueWavelengthText() const;
    virtual std::string GetLimeWavelengthText() const;
    virtual std::string GetUvWavelengthText() const;
    // Channel k (0..11) to its table index: 0-5 -> 6-11, 6-11 -> 0-5, -1 otherwise.
    static int ChannelToIndex(int channel);
};

// The one in use (the built-in one unless a test installs another; not owned).
CombTrigBox& TheCombTrigBox();
void SetCombTrigBox(CombTrigBox* box);

// The row operations of the event statistics view on a combination's row.
enum class CombStatUpdate : int {
    AddRow = 0,
    RemoveRow = 1,
    RefreshRow = 2,
    FillRow = 3,
    ClearState = 4,
    ResetEvent = 5,
    RefreshTargetCells = 6,
};
// Row of a source combination (source slot, index, kind 3) or a global one (-1, index, kind 1).
void UpdateCombinationStat(CombStatUpdate what, int source, int index, int kind);

} // namespace defcomb
