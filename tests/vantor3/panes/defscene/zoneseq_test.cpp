// The zone-sequence pane through its grid and toolbar: rows and choices, the refusals of the add
// and rename paths, zone choices and their marking, deletions with the re-keyed rows, the
// editability switch, and the copies to the other behaviour source in an overlay edition.
#include "defscene_fixture.h"

#include "vantor3/core/packedid.h"
#include "vantor3/model/trackevent.h"

namespace {

using defscene_test::ScenePaneFixture;

// Rows are addressed by sequence index, row and code. Row 0 holds the rows of the sequence itself:
// code 0 is the heading, 1 the name and 4 the zone count. Code 5 is a zone choice, in row k + 1
// for zone position k.
class ZoneSeqPane : public ScenePaneFixture {
protected:
    static UINT Id(int s, int z, int code) { return ZoneSeqItemId(s, z, code); }
    static int Enum(ui::CPropertyGridItem* item)
    {
        // The cast also gives null for a missing row, so both a missing row and one of another
        // type return -100 and fail the comparison in the test instead of crashing it.
        auto* e = dynamic_cast<ui::CPropertyGridItemEnum*>(item);
        return e ? e->GetEnum() : -100;
    }
    // Chooses the entry with that data value as the user does.
    static void Choose(ui::CPropertyGridItem* item, int data)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on. The data values
        // are the arena zone index plus 2, with 1 for "Please Select"; zone 0 is therefore chosen
        // with 2.
        ASSERT_NE(nullptr, item);
        const int i = item->GetConstraints()->FindConstraintByData(data);
        ASSERT_GE(i, 0);
        item->OnConstraintChosen(i);
    }
    // A sequence whose zones are the given arena zones.
    static void AddSequence(QVX_SourceProcessor* p, std::vector<int> zones)
    {
        // The count before the addition is the index of the new sequence. A zone value of -1
        // leaves that place undefined, and an empty list makes a sequence without zones.
        const int s = p->GetSequenceCount();
        p->AddZoneSequence();
        for (std::size_t k = 0; k < zones.size(); ++k) {
            p->AddSequenceZone(s);
            p->SetSequenceZone(s, static_cast<int>(k), zones[k]);
        }
    }
};

TEST_F(ZoneSeqPane, rows_choices_and_marking_of_a_built_grid)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    AddZoneWithCircle(0);
    AddZoneWithCircle(0)->SetName("Corner");
    // The first place holds arena zone 1, named "Corner", and the second is left undefined, so one
    // grid shows both a plain and a marked row.
    AddSequence(p, {1, -1});
    CZoneSeqPropWnd& w = OpenSeq(0);

    ui::CPropertyGridItem* cat = w.FindItem(Id(0, 0, 0));
    ASSERT_NE(nullptr, cat);
    EXPECT_EQ(cat->GetCaption(), "Sequence SQ1.1");
    EXPECT_EQ(w.FindItem(Id(0, 0, 1))->GetDescription(), "Name of Sequence SQ1.1");
    EXPECT_EQ(w.FindItem(Id(0, 0, 4))->GetValue(), "2");
    ui::CPropertyGridItem* first = w.FindItem(Id(0, 1, 5));
    ui::CPropertyGridItem* second = w.FindItem(Id(0, 2, 5));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(first->GetCaption(), "Zone 1");
    EXPECT_EQ(second->GetDescription(), "Zone 2 for Sequence SQ1.1");
    EXPECT_EQ(Choices(first), (std::vector<std::string>{"Please Select", "ZS1.1 \"Zone 1.1\"", "ZS1.2 \"Corner\""}));
    // Data value 3 is arena zone 1, the index plus 2.
    EXPECT_EQ(Enum(first), 3);
    EXPECT_FALSE(IsRed(first));
    EXPECT_EQ(second->GetValue(), "Please Select");
    EXPECT_TRUE(IsRed(second));

    // Choosing a zone stores it and clears the mark; "Please Select" stores -1 and marks again.
    Choose(second, 2);
    EXPECT_EQ(p->GetSequenceZone(0, 1), 0);
    // The row is looked up again after each choice, so the checks do not rely on the grid keeping
    // the same item object.
    EXPECT_FALSE(IsRed(w.FindItem(Id(0, 2, 5))));
    Choose(w.FindItem(Id(0, 2, 5)), 1);
    EXPECT_EQ(p->GetSequenceZone(0, 1), -1);
    EXPECT_TRUE(IsRed(w.FindItem(Id(0, 2, 5))));
}

TEST_F(ZoneSeqPane, add_refusals_and_command_states)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    CZoneSeqPropWnd& w = OpenSeq(0);
    // No sequence yet: Add Seq enabled, the others disabled.
    EXPECT_EQ(Update(w, ID_ZONESEQ_ADD_SEQUENCE).enabled, true);
    EXPECT_EQ(Update(w, ID_ZONESEQ_ADD_ZONE).enabled, false);
    EXPECT_EQ(Update(w, ID_ZONESEQ_DELETE_SEQUENCE).enabled, false);
    EXPECT_EQ(Update(w, ID_ZONESEQ_DELETE_ZONE).enabled, false);

    Run(w, ID_ZONESEQ_ADD_SEQUENCE);
    ASSERT_EQ(p->GetSequenceCount(), 1);
    EXPECT_EQ(w.GetSelectedSequence(), 0);
    Run(w, ID_ZONESEQ_ADD_SEQUENCE);  // the first one has no zones
    Run(w, ID_ZONESEQ_ADD_ZONE);      // the arena has no zones
    AddZoneWithCircle(0);
    Run(w, ID_ZONESEQ_ADD_ZONE);
    // One zone, not two: the first add command came while the arena was empty and was refused.
    EXPECT_EQ(p->GetSequenceZoneCount(0), 1);
    EXPECT_EQ(w.FindItem(Id(0, 1, 5))->GetValue(), "Please Select");
    // The commands are reported as disabled, yet running them below still reaches their handlers.
    // The handlers must therefore refuse on their own and not rely on the toolbar state.
    EXPECT_EQ(Update(w, ID_ZONESEQ_ADD_SEQUENCE).enabled, false);
    EXPECT_EQ(Update(w, ID_ZONESEQ_ADD_ZONE).enabled, false);
    Run(w, ID_ZONESEQ_ADD_SEQUENCE);  // its last zone is undefined
    Run(w, ID_ZONESEQ_ADD_ZONE);
    // The prompts are listed in the order of the four refused commands above; the two accepted
    // ones add nothing to the list.
    EXPECT_EQ(prompts_.Texts(),
              (std::vector<std::string>{
                  "C948 Can't add new sequence since the previously added sequence contains no zones.",
                  "C954 Can not add new zone to the current sequence since no zones are defined.",
                  "C949 Can not add new sequence since the last zone in the previously added sequence is undefined.",
                  "C952 Can not add new zone to the current sequence since the last zone in the sequence is undefined."}));
    EXPECT_EQ(p->GetSequenceCount(), 1);
    EXPECT_EQ(p->GetSequenceZoneCount(0), 1);

    // The hundredth sequence and zone can be added, the next ones are refused.
    p->SetSequenceZone(0, 0, 0);
    // Each added place is given a zone at once. An undefined last place would bring refusal C952
    // and hide the limit that is tested here. Counting starts at 1 because place 0 already exists.
    for (int k = 1; k < 100; ++k)
        p->AddSequenceZone(0), p->SetSequenceZone(0, k, 0);
    // The places were added to the model directly, so the grid has to be rebuilt before its rows
    // are used. Selecting the heading then makes sequence 0 the target of the add command.
    w.BuildGrid();
    Select(w.FindItem(Id(0, 0, 0)));
    EXPECT_EQ(Update(w, ID_ZONESEQ_ADD_ZONE).enabled, false);
    Run(w, ID_ZONESEQ_ADD_ZONE);
    // These sequences each have a defined zone, so the refusal that follows comes from the count
    // of 100 and not from an empty or undefined last sequence.
    for (int s = 1; s < 100; ++s)
        AddSequence(p, {0});
    EXPECT_EQ(Update(w, ID_ZONESEQ_ADD_SEQUENCE).enabled, false);
    Run(w, ID_ZONESEQ_ADD_SEQUENCE);
    // Entries 0 to 3 are the prompts compared above, so the two limit refusals are entries 4 and
    // 5.
    EXPECT_EQ(prompts_.Texts()[4], "C953 Sequence can not contain more than 100 zones.");
    EXPECT_EQ(prompts_.Texts()[5], "C950 The number of sequences can not exceed 100.");
    EXPECT_EQ(p->GetSequenceCount(), 100);
}

TEST_F(ZoneSeqPane, name_refusals_put_the_stored_name_back)
{
    UseEdition("BC");
    QVX_SourceProcessor* p0 = MakeSource(0);
    QVX_SourceProcessor* p1 = MakeSource(1);
    AddSequence(p0, {});
    AddSequence(p0, {});
    AddSequence(p1, {});
    p0->GetSequence(0)->name = "Run";
    p0->GetSequence(1)->name = "Walk";
    p1->GetSequence(0)->name = "Swim";
    CZoneSeqPropWnd& w = OpenSeq(0);
    // "Walk" is taken in the same source and "Swim" in the other one: names must be unique across
    // both. The row is checked as well as the model, since the edited text must not stay in the
    // grid after a refusal.
    for (const char* refused : {"", "Walk", "Swim"}) {
        Change(w.FindItem(Id(0, 0, 1)), refused);
        EXPECT_EQ(p0->GetSequence(0)->name, "Run") << refused;
        EXPECT_EQ(w.FindItem(Id(0, 0, 1))->GetValue(), "Run") << refused;
    }
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"Sequence name can't be blank.", "Sequence name must be unique.",
                                                          "Sequence name must be unique."}));
    Change(w.FindItem(Id(0, 0, 1)), "Jump");
    EXPECT_EQ(p0->GetSequence(0)->name, "Jump");
    EXPECT_TRUE(host_.records.empty());  // no records outside the overlay editions
}

TEST_F(ZoneSeqPane, deleting_zones_and_sequences_rekeys_the_rows)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    for (int k = 0; k < 3; ++k)
        AddZoneWithCircle(0);
    AddSequence(p, {0, 1, 2});
    AddSequence(p, {2});
    AddSequence(p, {0, 1});
    CZoneSeqPropWnd& w = OpenSeq(0);

    // Zone position 1 of sequence 0.
    Select(w.FindItem(Id(0, 2, 5)));
    EXPECT_EQ(w.GetSelectedZone(), 1);
    EXPECT_EQ(Update(w, ID_ZONESEQ_DELETE_ZONE).enabled, true);
    Run(w, ID_ZONESEQ_DELETE_ZONE);
    EXPECT_EQ(p->GetSequenceZoneCount(0), 2);
    // Zones 0, 1, 2 become 0, 2, so position 1 now holds arena zone 2. Its row moves from key 3 to
    // key 2, and key 3 must be gone.
    EXPECT_EQ(p->GetSequenceZone(0, 1), 2);
    EXPECT_NE(nullptr, w.FindItem(Id(0, 1, 5)));
    EXPECT_NE(nullptr, w.FindItem(Id(0, 2, 5)));
    EXPECT_EQ(nullptr, w.FindItem(Id(0, 3, 5)));
    EXPECT_EQ(w.FindItem(Id(0, 0, 4))->GetValue(), "2");

    // Sequence 0: the rows of sequence 2 now carry sequence 1.
    Select(w.FindItem(Id(0, 0, 0)));
    Run(w, ID_ZONESEQ_DELETE_SEQUENCE);
    ASSERT_EQ(p->GetSequenceCount(), 2);
    // The former sequence 2 is now at index 1, and its second zone row must be found under the new
    // index.
    ui::CPropertyGridItem* row = w.FindItem(Id(1, 2, 5));
    ASSERT_NE(nullptr, row);
    // The caption keeps the number 3 that the sequence had before the deletion, although its index
    // is now 1. Captions can't be used to derive an index.
    EXPECT_EQ(w.FindItem(Id(1, 0, 0))->GetCaption(), "Sequence SQ1.3");
    Choose(row, 4);  // zone 2
    // The choice must write through the new key. A row still carrying index 2 would point past the
    // two sequences that are left.
    EXPECT_EQ(p->GetSequenceZone(1, 1), 2);
    // After the deletion no sequence is selected, which is reported as -1.
    EXPECT_EQ(w.GetSelectedSequence(), -1);

    // The Zones row deletes every zone of its sequence.
    Select(w.FindItem(Id(1, 0, 4)));
    Run(w, ID_ZONESEQ_DELETE_ZONE);
    EXPECT_EQ(p->GetSequenceZoneCount(1), 0);
    EXPECT_EQ(w.FindItem(Id(1, 0, 4))->GetValue(), "0");
    // The count shown in the row and its child rows are updated together.
    EXPECT_EQ(w.FindItem(Id(1, 0, 4))->GetChildCount(), 0);
}

TEST_F(ZoneSeqPane, a_sequence_used_by_an_event_is_not_deleted_and_events_follow_deletions)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    AddZoneWithCircle(0);
    AddSequence(p, {0});
    AddSequence(p, {0});
    QVX_TrackEvent* e = p->AddEvent();
    e->SetTarget(QVX_EventZoneSequence);
    // For an event with a sequence target, the zone field holds the index of the sequence. This
    // event uses the second sequence, so the first may be deleted and the second may not.
    e->zone = 1;
    CZoneSeqPropWnd& w = OpenSeq(0);
    Select(w.FindItem(Id(1, 0, 0)));
    Run(w, ID_ZONESEQ_DELETE_SEQUENCE);
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"C951 Can't delete selected sequence since it is used for "
                                                          "generation of tracking event(s). Modify the event(s) first."}));
    EXPECT_EQ(p->GetSequenceCount(), 2);
    Select(w.FindItem(Id(0, 0, 0)));
    Run(w, ID_ZONESEQ_DELETE_SEQUENCE);
    EXPECT_EQ(p->GetSequenceCount(), 1);
    EXPECT_EQ(e->zone, 0);  // the event follows its sequence
}

TEST_F(ZoneSeqPane, delete_key_guards_and_track_mode_editability)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    AddZoneWithCircle(0);
    // The same arena zone may stand in a sequence more than once.
    AddSequence(p, {0, 0});
    CZoneSeqPropWnd& w = OpenSeq(0);
    Select(w.FindItem(Id(0, 1, 5)));
    // While the controller is armed the Delete key does nothing, even with a zone row selected.
    // Once it is disarmed, the same key on the same selection removes the zone.
    controller_->SetArmed(true);
    w.OnDeleteKey();
    EXPECT_EQ(p->GetSequenceZoneCount(0), 2);
    controller_->SetArmed(false);
    w.OnDeleteKey();
    EXPECT_EQ(p->GetSequenceZoneCount(0), 1);

    // Mode 0 locks both the name and the zone choices; mode 2 opens them again, so the switch has
    // to work in both directions.
    w.EnableItemsForTrackMode(0);
    EXPECT_TRUE(w.FindItem(Id(0, 0, 1))->GetReadOnly());
    EXPECT_TRUE(w.FindItem(Id(0, 1, 5))->GetReadOnly());
    w.EnableItemsForTrackMode(2);
    EXPECT_FALSE(w.FindItem(Id(0, 0, 1))->GetReadOnly());
    EXPECT_FALSE(w.FindItem(Id(0, 1, 5))->GetReadOnly());
}

// The experiment-workflow edition (flag I without 3D) with two behaviour sources.
TEST_F(ZoneSeqPane, overlay_edition_copies_to_the_other_behaviour_source_and_writes_records)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = MakeSource(0);
    QVX_SourceProcessor* p1 = MakeSource(1);
    AddZoneWithCircle(0);
    AddZoneWithCircle(1);
    CZoneSeqPropWnd& w0 = OpenSeq(0);
    CZoneSeqPropWnd& w1 = OpenSeq(1);

    // The command runs in the pane of source 1, so the sequence found in source 0 and in its grid
    // can only come from the copy.
    Run(w1, ID_ZONESEQ_ADD_SEQUENCE);
    EXPECT_EQ(p0->GetSequenceCount(), 1);
    EXPECT_EQ(p1->GetSequenceCount(), 1);
    EXPECT_NE(nullptr, w0.FindItem(Id(0, 0, 0)));
    // The comparison covers the order too: the records for source 0 come first although the
    // command was run on source 1.
    EXPECT_EQ(host_.records, (std::vector<defscene_test::RecordingHost::Record>{
                                 {10030, 0, 0, -1}, {10004, 0, -1, -1}, {10030, 1, 0, -1}, {10004, 1, -1, -1}}));
    // One analysis event for the zone, one for the sequence, on each source.
    EXPECT_EQ(p0->FindSequenceAnalysisEvent(0), 1);
    EXPECT_EQ(p1->FindSequenceAnalysisEvent(0), 1);
    EXPECT_TRUE(GlobalAnalElemList().HasSequenceElement(0));
    // The refreshing flag must be down again once the copy is finished, because records are not
    // written while it is up.
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());

    // Cleared so that the next comparison sees only what the next command writes.
    host_.records.clear();
    Run(w0, ID_ZONESEQ_ADD_ZONE);
    EXPECT_EQ(p1->GetSequenceZoneCount(0), 1);
    EXPECT_NE(nullptr, w1.FindItem(Id(0, 1, 5)));
    EXPECT_EQ(host_.records, (std::vector<defscene_test::RecordingHost::Record>{
                                 {10090, 0, 0, 0}, {10030, 0, 0, -1}, {10090, 1, 0, 0}, {10030, 1, 0, -1}}));

    host_.records.clear();
    auto* row = w0.FindItem(Id(0, 1, 5));
    row->OnConstraintChosen(row->GetConstraints()->FindConstraintByData(2));
    // The zone index is copied, not the label: both sources store 0, and the other grid shows it
    // as its own zone, "ZS2.1".
    EXPECT_EQ(p1->GetSequenceZone(0, 0), 0);
    EXPECT_EQ(w1.FindItem(Id(0, 1, 5))->GetValue(), "ZS2.1 \"Zone 2.1\"");
    // Unlike the add commands, a zone choice writes a single record, for the source whose pane was
    // used.
    EXPECT_EQ(host_.records, (std::vector<defscene_test::RecordingHost::Record>{{10090, 0, 0, 0}}));
}

// When a copy leaves the behaviour sources different, no record is written, and the guard is
// lowered again instead of silently swallowing every later record.
TEST_F(ZoneSeqPane, guard_lowered_after_disagreeing_copies_fault_records_lost)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = MakeSource(0);
    QVX_SourceProcessor* p1 = MakeSource(1);
    AddZoneWithCircle(0);
    AddSequence(p1, {0});
    AddSequence(p1, {0});  // source 1 is two sequences ahead
    CZoneSeqPropWnd& w0 = OpenSeq(0);
    Run(w0, ID_ZONESEQ_ADD_SEQUENCE);
    // The counts of 1 and 2 show that the new sequence went to source 0 only, which leaves the
    // sources different.
    EXPECT_EQ(p0->GetSequenceCount(), 1);
    EXPECT_EQ(p1->GetSequenceCount(), 2);
    EXPECT_TRUE(host_.records.empty());
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());
    // This is the real proof that the guard is down: the rename must produce its record even
    // though the sources still differ.
    Change(w0.FindItem(Id(0, 0, 1)), "Renamed");
    EXPECT_EQ(host_.records, (std::vector<defscene_test::RecordingHost::Record>{{10030, 0, 0, -1}}));
}

} // namespace
