// The rules the event combination panes share and that need no window: option values of the
// rows, the formula texts, the completeness tests and their messages, the level texts, the
// captions of the per-source panes, and the event choices an operand can take.
//
// A combination's operand is defined when it holds a resolved event reference; the index,
// source and kind say what it names. Combinations may name each other: the formula is composed
// recursively with a depth bound, so a chain that loops (which the editors refuse to make)
// still gives a finite text.
//
// Threads: user-interface thread; the functions read the combinations they are given without
// taking any lock (the user-interface thread is the only writer of their settings).
#pragma once

#include "vantor3/core/coreutils.h"
#include "vantor3/model/trackevent.h"

#include <functional>
#include <string>
#include <vector>

namespace defcomb {

// Combinations per source and global combinations at most.
constexpr int kMaxCombinations = 100;

// Item codes of a combination's rows (the low 16 bits of the item id; the high 16 bits hold the
// combination's index).
enum CombItemCode : int {
    kCodeCategory = 0,
    kCodeName = 1,
    kCodeColor = 2,
    kCodeOperation = 3,
    kCodeEvent1 = 4,
    kCodeEvent2 = 5,
    kCodeFormula = 6,
    kCodeOutput = 7,
    kCodeSignalType = 8,
    kCodePulseDuration = 9,
};

constexpr const char* kPleaseSelect = "Please Select";
constexpr const char* kNotDefined = "Not Defined";
// Value of "Please Select" in the operand and output lists; the other options count from 2.
constexpr int kPleaseSelectValue = 1;


// "AND" 1, "OR" 2, "NOT" 3, "XOR" 4 for the operations 0 to 3; 0 / -1 outside.
int OperationOption(int operation);
int OperationOfOption(int option);

// The six pulse durations of the drop-down, options 1 to 6.
constexpr double kPulseDurations[6] = {0.1, 0.2, 0.5, 1.0, 2.0, 5.0};
constexpr const char* kPulseDurationTexts[6] = {"0.1", "0.2", "0.5", "1.0", "2.0", "5.0"};
// The option whose duration lies within 1e-5 of `seconds`; 0 when none does.
int PulseDurationOption(double seconds);
// The duration of option 1 to 6; 0 for any other option.
double PulseDurationOfOption(int option);
// What the row shows for a stored duration: the option's text, or the duration itself
// ("%.2f" without trailing zeros beyond one decimal) when no option holds it.
std::string PulseDurationText(double seconds);

// The operand holds an event reference.
inline bool IsOperandSet(const QVX_EventOperand& op) { return op.event != nullptr; }
// AND, OR and XOR need both operands, NOT its first one.
bool IsCombinationComplete(const QVX_EventComb& c);
// Why combination c cannot be taken as an operand; empty when it can. The texts name c's label
// twice; `fullStop` chooses the form that ends with a full stop.
std::string IncompleteOperandMessage(const QVX_EventComb& c, bool fullStop);

// Appends the formula of an event: a single event's label, "(a & b)", "(a | b)", "(a ^ b)",
// " !(a)" for combinations; nothing for a combination that lacks an operand it needs, and
// nothing below a depth that no chain without a loop reaches.
void AppendFormula(const QVX_TrackEventBasic* event, std::string& out, int depth = 0);
// "Not Defined" when c lacks an operand it needs, otherwise AppendFormula of c.
std::string ComposeFormula(const QVX_EventComb& c);
// The short label of a stored operand reference (kind, source, index).
using ShortLabelFn = std::function<std::string(int kind, int source, int index)>;
// The flat formula from the stored references, for sessions viewed as recorded: "a & b",
// "a | b", "a ^ b", "!a"; "Not Defined" when an operand it needs is undefined (index below 0,
// or a source below 0 for kinds 0 and 3).
std::string FormatStoredFormula(const QVX_EventComb& c, const ShortLabelFn& shortLabel);

// Descriptions of the "Signal Type" row.
std::string PulseSignalDescription(const std::string& label);
// levelFlag 0: the output falls when the event happens; 1: it rises.
std::string LevelSignalDescription(const std::string& label, int levelFlag);

// name + " (" + label + ")".
std::string ChoiceText(const std::string& name, const std::string& label);

// One option of an operand list (after "Please Select"): its text and the operand it stands
// for. Option value = position + 2.
struct EventChoice {
    std::string text;
    int kind = QVX_EventRefNone;
    int source = -1;
    int index = -1;
};

} // namespace defcomb
