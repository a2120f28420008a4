// CTrigBoxEventLines: the events' digital output and input lines over the trigger box's twelve
// digital lines. One object serves the three ends the event code calls: the combinations'
// output port of every source processor and of the global event lists (QVX_CombOutputPort),
// the per-frame output levels (QVX_EventOutputLines) and the input-line states
// (QVX_InputLineReader). The main frame installs it while a trigger box is open.
//
// Threads and locks: called on the frame threads (processor lock held, perhaps also the global
// event lists' lock) and on the user-interface thread. Every call that changes the box goes
// through the box's requests, which take the trigger-box lock (after the caller's locks) and
// never wait for the worker. Input states are the values the worker read last; asking for one
// posts a fresh read when none is pending, so the states follow the lines within a frame or two.
#pragma once

#include "vantor3/model/eventlists.h"
#include "vantor3/processing/eventeval.h"

class QVX_TrigBox;

class CTrigBoxEventLines : public QVX_CombOutputPort, public QVX_EventOutputLines, public QVX_InputLineReader {
public:
    explicit CTrigBoxEventLines(QVX_TrigBox& box) : m_box(box) {}

    // ---- QVX_CombOutputPort ----
    bool IsOpen() const override;
    void SetLineInUse(int line, bool inUse) override;
    void SwitchLineOff(int line) override;
    void SetChannelTime(int line, double seconds) override;
    void SetDigitalOutputMode(int line, int signalType) override;

    // ---- QVX_EventOutputLines: on fires the line (a pulse, or the level of a level output),
    // off switches it off.
    void SetOutputLevel(int line, bool on) override;

    // ---- QVX_InputLineReader ----
    bool IsInputLineOn(int line) const override;

private:
    static bool ValidLine(int line) { return line >= 0 && line <= 11; }
    QVX_TrigBox& m_box;
};
