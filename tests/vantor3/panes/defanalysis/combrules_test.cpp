/*
 * Checks how combination events are written as formulas and described to the user. One formula is
 * composed by following the operands' event pointers, including nested and looping ones, and
 * another from the stored kind, source and index numbers alone. The remaining tests cover the
 * messages for missing operands, the conversion of pulse durations and operations to option
 * numbers, and the signal descriptions.
 */
#include "vantor3/panes/defanalysis/combrules.h"

#include <gtest/gtest.h>

using namespace defcomb;

namespace {

QVX_TrackEvent Event(const char* label)
{
    QVX_TrackEvent e;
    e.label = label;
    return e;
}

void SetOperand(QVX_EventComb& c, int k, QVX_TrackEventBasic* e, int kind, int index)
{
    // The combination keeps a plain pointer, so the event must live as long as the combination is
    // used. The tests therefore hold their events in local variables.
    c.operands[k].event = e;
    c.operands[k].kind = kind;
    c.operands[k].index = index;
    c.operands[k].source = 0;
}

} // namespace

TEST(CombFormula, NestedNotAndHalfDefinedInnerCombination)
{
    QVX_TrackEvent a = Event("EV1.1"), b = Event("EV1.2");
    QVX_EventComb andComb;
    andComb.operation = QVX_CombAnd;
    SetOperand(andComb, 0, &a, QVX_EventRefSource, 0);
    SetOperand(andComb, 1, &b, QVX_EventRefSource, 1);
    QVX_EventComb notComb;
    notComb.operation = QVX_CombNot;
    SetOperand(notComb, 0, &andComb, QVX_EventRefSourceComb, 0);
    EXPECT_EQ(ComposeFormula(andComb), "(EV1.1 & EV1.2)");
    // NOT adds a leading blank and its own parentheses around the operand's text, which already
    // has a pair, hence the double ones.
    EXPECT_EQ(ComposeFormula(notComb), " !((EV1.1 & EV1.2))");

    // An AND whose first operand is a combination lacking an operand: the inner one adds nothing.
    QVX_EventComb half;
    SetOperand(half, 0, &a, QVX_EventRefSource, 0);
    QVX_EventComb outer;
    SetOperand(outer, 0, &half, QVX_EventRefSourceComb, 0);
    SetOperand(outer, 1, &b, QVX_EventRefSource, 1);
    // Both operands of the outer event are set, so it counts as defined and is composed. The
    // incomplete inner one leaves an empty place before the operator, not the "not defined" text.
    EXPECT_EQ(ComposeFormula(outer), "( & EV1.2)");

    const struct {
        int operation;
        const char* formula;
    } ops[] = {{QVX_CombOr, "(EV1.1 | EV1.2)"}, {QVX_CombXor, "(EV1.1 ^ EV1.2)"}};
    for (const auto& op : ops) {
        andComb.operation = op.operation;
        EXPECT_EQ(ComposeFormula(andComb), op.formula);
    }
    // NOT needs only operand 1, the others both.
    QVX_EventComb empty;
    EXPECT_EQ(ComposeFormula(empty), kNotDefined);
    empty.operation = QVX_CombNot;
    // Only the second operand is set here. NOT reads the first one, so the formula stays
    // undefined.
    SetOperand(empty, 1, &b, QVX_EventRefSource, 1);
    EXPECT_EQ(ComposeFormula(empty), kNotDefined);
}

TEST(CombFormula, LoopingReferencesGiveAFiniteFormula)
{
    QVX_TrackEvent a = Event("EV1.1");
    QVX_EventComb x, y;
    // x refers to y and y back to x, so following the pointers without a limit would never end.
    // The test asks for a text of bounded length and leaves its exact form open.
    SetOperand(x, 0, &y, QVX_EventRefSourceComb, 1);
    SetOperand(x, 1, &a, QVX_EventRefSource, 0);
    SetOperand(y, 0, &x, QVX_EventRefSourceComb, 0);
    SetOperand(y, 1, &a, QVX_EventRefSource, 0);
    const std::string f = ComposeFormula(x);
    EXPECT_FALSE(f.empty());
    EXPECT_LT(f.size(), 100000u);
}

TEST(CombFormula, StoredFormulaFromReferences)
{
    auto shortLabel = [](int kind, int source, int index) {
        // Sources and indexes are stored from 0 and shown from 1, so source 0 with index 1 reads
        // "EV1.2".
        return FormatText("%s%d.%d", kind == QVX_EventRefSource ? "EV" : "EC", source + 1, index + 1);
    };
    QVX_EventComb c;
    // The fields are event, index, source and kind. The event is null because this formula needs
    // the reference numbers alone.
    c.operands[0] = {nullptr, 1, 0, QVX_EventRefSource};
    // A global combination belongs to no source, so its source is -1 and its label has one number:
    // index 0 gives "EC1".
    c.operands[1] = {nullptr, 0, -1, QVX_EventRefGlobalComb};
    EXPECT_EQ(FormatStoredFormula(c, shortLabel), "EV1.2 & EC1");
    c.operation = QVX_CombXor;
    c.operands[1] = {nullptr, 2, 1, QVX_EventRefSourceComb};
    EXPECT_EQ(FormatStoredFormula(c, shortLabel), "EV1.2 ^ EC2.3");
    // For a combination of a source, -1 is no valid source, and one such operand makes the whole
    // formula undefined.
    c.operands[1].source = -1;
    EXPECT_EQ(FormatStoredFormula(c, shortLabel), kNotDefined);
    // NOT ignores the second operand, so the bad reference left in it does no harm.
    c.operation = QVX_CombNot;
    EXPECT_EQ(FormatStoredFormula(c, shortLabel), "!EV1.2");
    c.operands[0] = {nullptr, 4, -1, QVX_EventRefGlobalComb};
    EXPECT_EQ(FormatStoredFormula(c, shortLabel), "!EC5");
}

TEST(CombRules, IncompleteOperandMessagesWithAndWithoutFullStop)
{
    QVX_TrackEvent a = Event("EV1.1");
    QVX_EventComb c;
    c.label = "EC1.2";
    const std::string none = IncompleteOperandMessage(c, true);
    EXPECT_EQ(none, "Combination event EC1.2 cannot be used in other combination events, since its own events are "
                    "undefined. Please select events for the combination event EC1.2 first.");
    // The flag decides only about the closing full stop, so the shorter text is the longer one
    // without its last character.
    EXPECT_EQ(IncompleteOperandMessage(c, false), none.substr(0, none.size() - 1));
    SetOperand(c, 0, &a, 0, 0);
    EXPECT_EQ(IncompleteOperandMessage(c, true),
              "Combination event EC1.2 cannot be used in other combination events, since its second event is "
              "undefined. Please select the second event for the combination event EC1.2 first.");
    c.operands[0] = {};
    SetOperand(c, 1, &a, 0, 0);
    EXPECT_EQ(IncompleteOperandMessage(c, false),
              "Combination event EC1.2 cannot be used in other combination events, since its first event is "
              "undefined. Please select the first event for the combination event EC1.2 first");
    // The second operand is still set, but it does not count for NOT, and the message asks for the
    // first one.
    c.operation = QVX_CombNot;
    EXPECT_EQ(IncompleteOperandMessage(c, true),
              "Combination event EC1.2 cannot be used in other combination events, since its own first event is "
              "undefined. Please select the first event for the combination event EC1.2 first.");
    SetOperand(c, 0, &a, 0, 0);
    // An empty message means that nothing is missing, in line with IsCombinationComplete below.
    EXPECT_EQ(IncompleteOperandMessage(c, true), "");
    EXPECT_TRUE(IsCombinationComplete(c));
}

TEST(CombRules, PulseDurationOptionsAndTexts)
{
    const struct {
        double seconds;
        int option;
        const char* text;
    } cases[] = {{0.1, 1, "0.1"}, {0.2, 2, "0.2"}, {0.5, 3, "0.5"}, {1.0, 4, "1.0"}, {2.0, 5, "2.0"},
                 {5.0, 6, "5.0"}, {0.100001, 1, "0.1"}, {0.3, 0, "0.3"}, {0.25, 0, "0.25"}};
    // Options count from 1, and 0 stands for a duration that is not in the list, such as 0.3. The
    // match allows a small difference: 0.100001 still gives option 1 and the text "0.1".
    for (const auto& c : cases) {
        EXPECT_EQ(PulseDurationOption(c.seconds), c.option) << c.seconds;
        EXPECT_EQ(PulseDurationText(c.seconds), c.text) << c.seconds;
    }
    EXPECT_DOUBLE_EQ(PulseDurationOfOption(3), 0.5);
    // An unknown option gives 0.0 for a duration but -1 for an operation, so callers must test for
    // different values.
    EXPECT_EQ(PulseDurationOfOption(7), 0.0);
    EXPECT_EQ(OperationOption(QVX_CombXor), 4);
    EXPECT_EQ(OperationOfOption(3), QVX_CombNot);
    EXPECT_EQ(OperationOfOption(0), -1);
}

TEST(CombRules, LevelTexts)
{
    // The second argument is the level held while the event is true: 0 falls from high to low, 1
    // rises from low to high.
    EXPECT_EQ(LevelSignalDescription("EC1", 0),
              "Digital output signal for Event EC1 is a continuous level. It changes from high to low when Event EC1 "
              "happens and stays low while the event is true");
    EXPECT_EQ(LevelSignalDescription("EC1", 1),
              "Digital output signal for Event EC1 is a continuous level. It changes from low to high when Event EC1 "
              "happens and stays high while the event is true");
    EXPECT_EQ(PulseSignalDescription("EC1.1"), "Digital output signal for Event EC1.1 is a pulse");
    EXPECT_EQ(ChoiceText("Zone (a)", "EV1.1"), "Zone (a) (EV1.1)");
}
