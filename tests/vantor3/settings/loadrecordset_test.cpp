// Applying a recorded record set to a view: the clearing of the scene, the refusals, and the
// re-resolution of combination operands after the load.
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/loadrecordset.h"

#include <gtest/gtest.h>

using namespace settings;

namespace {

// Fixture for loading a record set into source 1: a test queues records in the shared stream with
// Add, turns them into a set with Read, applies it and inspects the live processor. Two file
// sources exist, so a test can name the target view, the other view (0) or a number past the end.
class LoadRecordSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(CVantorEdition());
        for (int i = 0; i < 2; ++i) {
            QVX_SourceProcessor* q = CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
            // A fatal failure in SetUp makes gtest skip the test body, so the tests can use p
            // without checking it for null.
            ASSERT_NE(q, nullptr);
            q->SetSourceType(kSourceTypeFile);
        }
        p = GetSourceProcessor(1);
        SettingsRecordApplier::Options o;
        o.trigBoxOpen = false;
        applier.SetOptions(o);
    }
    void TearDown() override
    {
        // Global combinations hold pointers to the sources' events once resolved, so they go
        // before the sources that own those events.
        GlobalEventLists().DeleteAllGlobalEventCombs();
        DestroyAllSources();
    }
    template <class T> void Add(const T& r) { SettingsRecordSet::WriteRecord(stream, r); }
    // Parses everything added so far from a copy of the bytes, leaving the writing stream alone.
    // The damage check is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    std::unique_ptr<SettingsRecordSet> Read()
    {
        std::vector<uint8_t> bytes(stream.Contents().begin(), stream.Contents().end());
        MemoryStream in(bytes);
        auto set = std::make_unique<SettingsRecordSet>();
        EXPECT_FALSE(set->ReadAll(in).damaged);
        return set;
    }
    void AddViewInfo(int view, int events)
    {
        Rec1004 info;
        info.viewNum = view;
        info.numTrackingEvents = events;
        Add(info);
    }
    // Builds a combination owned by view 1. In these tests operand type 0 refers to an event, 3 to
    // a source's combination and 1 to a global combination; the -1 defaults leave the second
    // operand empty.
    static Rec1097 Comb(int type1, int view1, int n1, int type2 = -1, int view2 = -1, int n2 = -1)
    {
        Rec1097 r;
        r.viewN = 1;
        r.ev1Type = type1;
        r.ev1ViewN = view1;
        r.ev1N = n1;
        r.ev2Type = type2;
        r.ev2ViewN = view2;
        r.ev2N = n2;
        r.pulseDuration = 1;
        return r;
    }

    MemoryStream stream;
    SettingsRecordApplier applier;
    QVX_SourceProcessor* p = nullptr;
};

// A set of another view, or one naming no view, is refused and leaves the view's scene as it was.
TEST_F(LoadRecordSetTest, RefusesAnotherViewsSetAndKeepsTheScene)
{
    p->AddEvent();
    p->AddEventCombination();
    p->AddZoneSequence();
    AddViewInfo(0, 1);  // recorded by view 0
    Add(Rec1107());
    std::unique_ptr<SettingsRecordSet> set = Read();
    EXPECT_EQ(ApplySourceRecordSet(applier, 1, *set, 2), 1);
    // Nothing was read into this set, so it names no view; that gives 2, distinct from the 1 for
    // another view's set.
    SettingsRecordSet empty;
    EXPECT_EQ(ApplySourceRecordSet(applier, 1, empty, 2), 2);
    EXPECT_EQ(p->GetEventCount(), 1);
    EXPECT_EQ(p->GetCombinationCount(), 1);
    EXPECT_EQ(p->GetSequenceCount(), 1);
}

TEST_F(LoadRecordSetTest, AppliedSetReplacesTheEvents)
{
    p->AddEvent();
    p->AddEvent();
    AddViewInfo(1, 1);
    Rec1107 e;
    e.name = "Loaded";
    e.pulseDuration = 1;
    Add(e);
    std::unique_ptr<SettingsRecordSet> set = Read();
    ASSERT_EQ(ApplySourceRecordSet(applier, 1, *set, 2), 0);
    // Two events stood before and the set holds one: a count of 1 rather than 3 shows that the old
    // ones were cleared.
    ASSERT_EQ(p->GetEventCount(), 1);
    EXPECT_EQ(p->GetEventName(0), "Loaded");
    EXPECT_EQ(p->GetEventBitNumber(0), -1);
}

TEST_F(LoadRecordSetTest, ResolutionFollowsStoredOperandsAndRefusesMissingOnesAndCycles)
{
    AddViewInfo(1, 2);
    Add(Rec1107());
    Add(Rec1107());
    Add(Comb(0, 1, 1));                // event 1 of source 1
    Add(Comb(3, 1, 0, 3, 1, 1));       // combination 0; itself: a cycle, none
    Add(Comb(0, 40, 0, 0, 0, 0));      // beyond the sources; source 0 has no events
    Add(Comb(3, 1, 9, 1, -1, 0));      // no combination 9; a global type in a source: unchanged
    Rec1098 g0;                        // global combination 1, and event 0 of source 1
    g0.ev1Type = 1;
    g0.ev1N = 1;
    g0.ev2Type = 0;
    g0.ev2ViewN = 1;
    g0.ev2N = 0;
    Add(g0);
    Rec1098 g1;                        // global combination 0, which names this one: none;
    g1.ev1Type = 1;                    // and a global combination beyond the list: none
    g1.ev1N = 0;
    g1.ev2Type = 1;
    g1.ev2N = 5;
    Add(g1);
    std::unique_ptr<SettingsRecordSet> set = Read();
    ASSERT_EQ(ApplySourceRecordSet(applier, 1, *set, 2), 0);
    // Applying the source's set does not bring in the global combinations, so they are added here,
    // before the pass that links operands to them.
    applier.ApplyGlobalCombinations(*set);
    ASSERT_EQ(p->GetCombinationCount(), 4);
    EXPECT_EQ(p->GetCombination(0)->operands[0].event, nullptr) << "unresolved until the pass";

    ResolveCombinationReferences();

    EXPECT_EQ(p->GetCombination(0)->operands[0].event, p->GetEvent(1));
    EXPECT_EQ(p->GetCombination(1)->operands[0].event, p->GetCombination(0));
    EXPECT_EQ(p->GetCombination(1)->operands[1].event, nullptr);
    EXPECT_EQ(p->GetCombination(2)->operands[0].event, nullptr);
    EXPECT_EQ(p->GetCombination(2)->operands[0].source, 40) << "stored numbers stay";
    EXPECT_EQ(p->GetCombination(2)->operands[1].event, nullptr);
    EXPECT_EQ(p->GetCombination(3)->operands[0].event, nullptr);
    EXPECT_EQ(p->GetCombination(3)->operands[1].kind, QVX_EventRefGlobalComb);
    EXPECT_EQ(p->GetCombination(3)->operands[1].event, nullptr);

    QVX_GlobalEventLists& lists = GlobalEventLists();
    ASSERT_EQ(lists.GetGlobalCombCount(), 2);
    // Global combination 0 names number 1, which stands later in the list, so linking has to wait
    // until the whole list is loaded. This link is made first; the one from 1 back to 0 would
    // close the loop and stays null.
    EXPECT_EQ(lists.GetGlobalComb(0)->operands[0].event, lists.GetGlobalComb(1));
    EXPECT_EQ(lists.GetGlobalComb(0)->operands[1].event, p->GetEvent(0));
    EXPECT_EQ(lists.GetGlobalComb(1)->operands[0].event, nullptr) << "cycle refused";
    EXPECT_EQ(lists.GetGlobalComb(1)->operands[1].event, nullptr);
}

TEST_F(LoadRecordSetTest, LoadedSetAppliesTheGlobalsAndTheRecordingVersion)
{
    // Starts at a value other than the file's 2, so the later check shows that the mode was taken
    // from the common record.
    int mode = 4;
    EXPECT_EQ(ApplyLoadedRecordSet(applier, 1, nullptr, {4, 0, 0, 0}, mode), 3) << "no settings chunk";

    p->AddEvent();
    Rec1000 common;
    common.numberOfSources = 2;
    common.trackingMode = 2;
    Add(common);
    AddViewInfo(1, 1);
    Rec1107 e;
    e.target = 2;
    e.angleTolerance = 0;
    e.pulseDuration = 1;
    Add(e);
    Rec1098 g;
    g.ev1Type = 0;
    g.ev1ViewN = 1;
    g.ev1N = 0;
    Add(g);
    std::unique_ptr<SettingsRecordSet> set = Read();
    RecordSetLoadOptions noGlobals;
    noGlobals.applyGlobals = false;
    ASSERT_EQ(ApplyLoadedRecordSet(applier, 1, set.get(), {3, 0, 0, 2}, mode, noGlobals), 0);
    EXPECT_EQ(mode, 2);
    ASSERT_EQ(p->GetEventCount(), 1);
    EXPECT_DOUBLE_EQ(p->GetEventAngleTolerance(0), QVX_TrackEvent().angleTolerance) << "3.0.0.2 keeps it";
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 0);

    // The same set is applied again, now with default options, which include the globals. The
    // event count stays 1 because each load clears the scene first.
    ASSERT_EQ(ApplyLoadedRecordSet(applier, 1, set.get(), {4, 1, 0, 0}, mode), 0);
    ASSERT_EQ(p->GetEventCount(), 1) << "the scene is replaced, not added to";
    EXPECT_GT(p->GetEventAngleTolerance(0), 0.0);
    ASSERT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
    // The test makes no resolving call of its own here, so ApplyLoadedRecordSet must have linked
    // the operand itself, to the event created by this second load.
    EXPECT_EQ(GlobalEventLists().GetGlobalComb(0)->operands[0].event, p->GetEvent(0)) << "resolved after the load";
}

}  // namespace
