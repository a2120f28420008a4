/*
 * Turns event combinations into option numbers, formulas and messages for the panes, working only
 * on the values passed in. An operand counts as set by its event pointer in the completeness tests
 * and the recursive formula, but by its stored kind, source and index in FormatStoredFormula.
 * ComposeFormula checks completeness first and then lets AppendFormula walk the nested
 * combinations. NOT is handled apart throughout, since it uses the first operand alone.
 */
#include "vantor3/panes/defanalysis/combrules.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace defcomb {


int OperationOption(int operation)
{
    // Relies on the operations being consecutive from AND to XOR: NOT is 2 and gives option 3. 0
    // is free to mean no option.
    return operation >= QVX_CombAnd && operation <= QVX_CombXor ? operation + 1 : 0;
}

int OperationOfOption(int option)
{
    // The inverse of OperationOption. The failure value is -1 because 0 is a valid operation, AND.
    return option >= 1 && option <= 4 ? option - 1 : -1;
}

int PulseDurationOption(double seconds)
{
    for (int k = 0; k < 6; ++k)
        if (std::fabs(seconds - kPulseDurations[k]) < 1e-5)
            return k + 1;
    return 0;
}

double PulseDurationOfOption(int option)
{
    return option >= 1 && option <= 6 ? kPulseDurations[option - 1] : 0.0;
}

std::string PulseDurationText(double seconds)
{
    const int option = PulseDurationOption(seconds);
    if (option > 0)
        return kPulseDurationTexts[option - 1];
    std::string text = FormatText("%.3f", seconds);
    // Drops trailing zeros but keeps one digit after the point: 0.25 goes from "0.250" to "0.25",
    // and 3.0 from "3.000" to "3.0".
    while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.')
        text.pop_back();
    return text;
}

bool IsCombinationComplete(const QVX_EventComb& c)
{
    // A second operand left over from another operation does not matter to NOT.
    if (c.operation == QVX_CombNot)
        return IsOperandSet(c.operands[0]);
    return IsOperandSet(c.operands[0]) && IsOperandSet(c.operands[1]);
}

std::string IncompleteOperandMessage(const QVX_EventComb& c, bool fullStop)
{
    const char* end = fullStop ? "." : "";
    const char* label = c.label.c_str();
    const bool first = IsOperandSet(c.operands[0]);
    const bool second = IsOperandSet(c.operands[1]);
    // NOT is settled first, so an unset second operand never gives a message for it.
    if (c.operation == QVX_CombNot) {
        if (first)
            return {};
        return FormatText("Combination event %s cannot be used in other combination events, since its own first event is "
                   "undefined. Please select the first event for the combination event %s first%s",
                   label, label, end);
    }
    if (!first && second)
        return FormatText("Combination event %s cannot be used in other combination events, since its first event is "
                   "undefined. Please select the first event for the combination event %s first%s",
                   label, label, end);
    if (!first && !second)
        return FormatText("Combination event %s cannot be used in other combination events, since its own events are "
                   "undefined. Please select events for the combination event %s first%s",
                   label, label, end);
    if (first && !second)
        return FormatText("Combination event %s cannot be used in other combination events, since its second event is "
                   "undefined. Please select the second event for the combination event %s first%s",
                   label, label, end);
    return {};
}

namespace {

// No chain of combinations without a loop is longer than every combination of every source
// and every global combination together.
constexpr int kMaxFormulaDepth = 8 * kMaxCombinations + kMaxCombinations + 1;

} // namespace

void AppendFormula(const QVX_TrackEventBasic* event, std::string& out, int depth)
{
    // The depth test ends a chain that leads back to itself, where the null test would never be
    // met.
    if (event == nullptr || depth > kMaxFormulaDepth)
        return;
    if (!event->isCombination) {
        out += event->label;
        return;
    }
    // The cast is unchecked, so isCombination may be set only on objects that really are
    // QVX_EventComb.
    const auto* c = static_cast<const QVX_EventComb*>(event);
    const QVX_TrackEventBasic* a = c->operands[0].event;
    const QVX_TrackEventBasic* b = c->operands[1].event;
    if (c->operation == QVX_CombNot) {
        // Returns before any bracket is written, so a missing operand leaves out unchanged.
        if (a == nullptr)
            return;
        out += " !(";
        AppendFormula(a, out, depth + 1);
        out += ")";
        return;
    }
    if (a == nullptr || b == nullptr)
        return;
    // AND is the default case. AND of A with NOT of B gives "(A &  !(B))", with two spaces because
    // the NOT text brings its own.
    const char* op = c->operation == QVX_CombOr ? " | " : c->operation == QVX_CombXor ? " ^ " : " & ";
    out += "(";
    AppendFormula(a, out, depth + 1);
    out += op;
    AppendFormula(b, out, depth + 1);
    out += ")";
}

std::string ComposeFormula(const QVX_EventComb& c)
{
    // Tests only c's own operands; AppendFormula deals with the nested ones.
    if (!IsCombinationComplete(c))
        return kNotDefined;
    std::string out;
    AppendFormula(&c, out);
    return out;
}

std::string FormatStoredFormula(const QVX_EventComb& c, const ShortLabelFn& shortLabel)
{
    auto undefined = [](const QVX_EventOperand& op) {
        if (op.index < 0)
            return true;
        // A source is required only for the kinds that belong to one; a global combination needs
        // just its index.
        return (op.kind == QVX_EventRefSource || op.kind == QVX_EventRefSourceComb) && op.source < 0;
    };
    auto text = [&](const QVX_EventOperand& op) {
        // Global combinations are numbered from 1 in the text, so index 0 reads "EC1". Other kinds
        // go to shortLabel, and an empty function gives an empty label.
        if (op.kind == QVX_EventRefGlobalComb)
            return FormatText("EC%d", op.index + 1);
        return shortLabel ? shortLabel(op.kind, op.source, op.index) : std::string();
    };
    const QVX_EventOperand& a = c.operands[0];
    const QVX_EventOperand& b = c.operands[1];
    if (c.operation == QVX_CombNot) {
        if (undefined(a))
            return kNotDefined;
        return "!" + text(a);
    }
    if (undefined(a) || undefined(b))
        return kNotDefined;
    const char* op = c.operation == QVX_CombOr ? " | " : c.operation == QVX_CombXor ? " ^ " : " & ";
    // Operands appear as short labels and are not expanded, so no brackets are needed: global
    // combinations 0 and 2 under OR give "EC1 | EC3".
    return text(a) + op + text(b);
}

std::string PulseSignalDescription(const std::string& label)
{
    return "Digital output signal for Event " + label + " is a pulse";
}

std::string LevelSignalDescription(const std::string& label, int levelFlag)
{
    // Any flag other than 0 takes the rising text below.
    if (levelFlag == 0)
        return FormatText("Digital output signal for Event %s is a continuous level. It changes from high to low when Event "
                   "%s happens and stays low while the event is true",
                   label.c_str(), label.c_str());
    return FormatText("Digital output signal for Event %s is a continuous level. It changes from low to high when Event %s "
               "happens and stays high while the event is true",
               label.c_str(), label.c_str());
}

std::string ChoiceText(const std::string& name, const std::string& label)
{
    return name + " (" + label + ")";
}

} // namespace defcomb
