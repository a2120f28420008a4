// Re-resolving stored combination operands: a combination that names another source's
// combination must not close a cycle through the sources' combinations.
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/loadrecordset.h"

#include <gtest/gtest.h>

namespace {

class ResolveCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(CVantorEdition());
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0), nullptr);
    }
    void TearDown() override { DestroyAllSources(); }
    // Combination 0 of source s, operand 0 stored as combination 0 of source target.
    static QVX_EventComb* StoredCombination(int s, int target)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(s);
        QVX_EventComb* c = p->AddEventCombination();
        c->operands[0] = QVX_EventOperand{};
        c->operands[0].kind = QVX_EventRefSourceComb;
        c->operands[0].source = target;
        c->operands[0].index = 0;
        return c;
    }
};

}  // namespace

TEST_F(ResolveCycle, CrossSourceCycleOfCombinationsIsRefusedAndAChainIsKept)
{
    // 0 -> 1 -> 2 -> 0: the last link to be resolved would close the cycle.
    QVX_EventComb* a = StoredCombination(0, 1);
    QVX_EventComb* b = StoredCombination(1, 2);
    QVX_EventComb* c = StoredCombination(2, 0);
    ResolveCombinationReferences();
    EXPECT_EQ(a->operands[0].event, b);
    EXPECT_EQ(b->operands[0].event, c);
    EXPECT_EQ(c->operands[0].event, nullptr);
    // The stored numbers stay, so a later resolution sees the same reference.
    EXPECT_EQ(c->operands[0].kind, QVX_EventRefSourceComb);
    EXPECT_EQ(c->operands[0].source, 0);
    EXPECT_FALSE(CombinationReachesAcrossSources(a, c) && CombinationReachesAcrossSources(c, a));

    // Resolving again (as after every load) keeps the chain and the refusal.
    ResolveCombinationReferences();
    EXPECT_EQ(a->operands[0].event, b);
    EXPECT_EQ(c->operands[0].event, nullptr);

    // Without the closing link the whole chain resolves.
    c->operands[0].source = 1;  // names b, which does not lead back to c
    c->operands[0].index = 0;
    ResolveCombinationReferences();
    EXPECT_EQ(c->operands[0].event, nullptr);  // b -> c -> b would be a cycle as well
    c->operands[0] = QVX_EventOperand{};
    ResolveCombinationReferences();
    EXPECT_EQ(b->operands[0].event, c);
}
