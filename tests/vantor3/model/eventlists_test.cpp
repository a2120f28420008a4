/*
 * Exercises the program's global combination events and input events, along with the track event,
 * zone sequence and option types they work with. QVX_GlobalEventLists owns the combinations and
 * reaches the outside through two interfaces, replaced here by fakes: a directory that supplies
 * the events of the sources for name and output line checks, and a port that logs the requests
 * sent to the trigger box. Combinations refer to each other by pointer and index, so deleting one
 * has to repair the others. One test edits the list while a second thread reads it under the
 * list's lock, and the last goes through the free functions, which share one program-wide
 * instance.
 */
#include "vantor3/model/eventlists.h"
#include "vantor3/model/trackevent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Two sources with their single events and combinations, as the processors hold them.
class FakeDirectory : public QVX_EventDirectory {
public:
    int GetSourceCount() const override { return static_cast<int>(events.size()); }
    int GetEventCount(int s) const override { return static_cast<int>(events[s].size()); }
    const QVX_TrackEventBasic* GetEvent(int s, int i) const override { return events[s][i].get(); }
    int GetCombinationCount(int s) const override { return static_cast<int>(combs[s].size()); }
    const QVX_TrackEventBasic* GetCombination(int s, int i) const override { return combs[s][i].get(); }
    std::string GetOutputLineName(int line) const override { return "DO " + std::to_string(line + 1); }

    // The returned reference lets a test set further fields, such as the output line. It stays
    // valid when more events are added, because the vector moves only the owning pointers and not
    // the events.
    QVX_TrackEvent& AddEvent(int s, const std::string& name, const std::string& label)
    {
        events[s].push_back(std::make_unique<QVX_TrackEvent>());
        events[s].back()->name = name;
        events[s].back()->label = label;
        return *events[s].back();
    }
    QVX_EventComb& AddComb(int s, const std::string& name, const std::string& label)
    {
        combs[s].push_back(std::make_unique<QVX_EventComb>());
        combs[s].back()->name = name;
        combs[s].back()->label = label;
        return *combs[s].back();
    }

    std::vector<std::vector<std::unique_ptr<QVX_TrackEvent>>> events{2};
    std::vector<std::vector<std::unique_ptr<QVX_EventComb>>> combs{2};
};

// Records what the lists ask of the trigger box.
class FakePort : public QVX_CombOutputPort {
public:
    bool IsOpen() const override { return open; }
    // Calls are logged as text in the order they arrive, so a test checks content and sequence
    // together. std::to_string prints a double with six decimals, which is why a time of 1 reads
    // "1.000000".
    void SetLineInUse(int line, bool inUse) override { calls.push_back((inUse ? "use " : "free ") + std::to_string(line)); }
    void SwitchLineOff(int line) override { calls.push_back("off " + std::to_string(line)); }
    void SetChannelTime(int line, double s) override { calls.push_back("time " + std::to_string(line) + " " + std::to_string(s)); }
    void SetDigitalOutputMode(int line, int type) override
    {
        calls.push_back("mode " + std::to_string(line) + " " + std::to_string(type));
    }

    bool open = true;
    std::vector<std::string> calls;
};

// A global reference carries both the pointer and the index, with source -1 because no source owns
// it. The two must stay in step when the list changes.
QVX_EventOperand GlobalRef(QVX_GlobalEventLists& lists, int index)
{
    return {lists.GetGlobalComb(index), index, -1, QVX_EventRefGlobalComb};
}

} // namespace

TEST(GlobalEventLists, new_combinations_and_input_events_get_numbers_texts_and_defaults)
{
    QVX_GlobalEventLists lists;
    QVX_EventComb* c0 = lists.AddGlobalEventComb();
    QVX_EventComb* c1 = lists.AddGlobalEventComb();
    // Numbers count from 0 while names and labels show number + 1, so number 0 becomes "Comb. 1"
    // and "EC1".
    EXPECT_EQ(c0->number, 0);
    EXPECT_EQ(c0->name, "Comb. 1");
    EXPECT_EQ(c0->label, "EC1");
    EXPECT_EQ(c1->name, "Comb. 2");
    EXPECT_EQ(c0->scope, QVX_ScopeGlobal);
    EXPECT_EQ(c0->operation, QVX_CombAnd);
    EXPECT_EQ(c0->outputLine, -1);
    EXPECT_EQ(c0->signalType, 0);
    EXPECT_DOUBLE_EQ(c0->pulseDuration, 1.0);
    EXPECT_EQ(c0->color, QVX_MakeColorRef(0, 255, 0));
    // Green sits in the middle byte of the colour value.
    EXPECT_EQ(c0->color, 0x00FF00u);
    EXPECT_EQ(c0->animated, 1);
    EXPECT_EQ(c0->isCombination, 1);
    for (const QVX_EventOperand& op : c0->operands) {
        EXPECT_EQ(op.index, -1);
        EXPECT_EQ(op.source, -1);
        EXPECT_EQ(op.kind, QVX_EventRefNone);
        EXPECT_EQ(op.event, nullptr);
    }
    // The number follows the last combination's number, not the count.
    lists.DeleteGlobalEventComb(0);
    // The remaining combination has number 1, so the new one gets 2 and the label "EC3". Counting
    // entries would give 1 and repeat "EC2".
    EXPECT_EQ(lists.AddGlobalEventComb()->number, 2);
    EXPECT_EQ(lists.GetGlobalComb(1)->label, "EC3");

    QVX_InputEvent* i0 = lists.AddInputEvent();
    QVX_InputEvent* i1 = lists.AddInputEvent();
    EXPECT_EQ(i0->name, "Input Event 1");
    EXPECT_EQ(i0->label, "IE1");
    EXPECT_EQ(i1->number, 1);
    EXPECT_EQ(i1->label, "IE2");
    EXPECT_EQ(i0->inputLine, -1);
    EXPECT_EQ(i0->color, 0x00FF00u);
    EXPECT_EQ(i0->animated, 1);
    lists.DeleteInputEvent(0);
    EXPECT_EQ(lists.GetInputEvent(0)->label, "IE2");
    lists.DeleteInputEvent(5);  // out of range: nothing
    EXPECT_EQ(lists.AddInputEvent()->number, 2);
    EXPECT_FALSE(lists.IsAnyInputEventOn());
    // Index 1 is the event just added; one input event that is on is enough for the answer to be
    // true.
    lists.GetInputEvent(1)->state = 1;
    EXPECT_TRUE(lists.IsAnyInputEventOn());
    lists.DeleteAllInputEvents();
    EXPECT_EQ(lists.GetInputEventCount(), 0);
    EXPECT_FALSE(lists.IsAnyInputEventOn());
}

TEST(GlobalEventLists, delete_fixes_references_of_the_other_combinations)
{
    QVX_GlobalEventLists lists;
    for (int i = 0; i < 4; ++i) {
        lists.AddGlobalEventComb();
    }
    // This pointer is used again after the delete below, which works because removing another
    // entry does not move the combination itself.
    QVX_EventComb* c3 = lists.GetGlobalComb(3);
    c3->operands[0] = GlobalRef(lists, 1);
    c3->operands[1] = GlobalRef(lists, 2);
    QVX_EventComb* c0 = lists.GetGlobalComb(0);
    // The index equals that of the combination deleted below, but the kind differs, so the repair
    // must go by kind as well as index.
    c0->operands[0] = {nullptr, 1, 0, QVX_EventRefSource};  // single event 1 of source 0
    c0->operands[1] = GlobalRef(lists, 3);

    // With entry 1 gone, references to 1 are cleared, 2 becomes 1 and 3 becomes 2.
    lists.DeleteGlobalEventComb(1);
    ASSERT_EQ(lists.GetGlobalCombCount(), 3);
    EXPECT_EQ(c3->operands[0].index, -1);       // pointed at the deleted one
    EXPECT_EQ(c3->operands[0].event, nullptr);  // and no longer at the destroyed object
    EXPECT_EQ(c3->operands[1].index, 1);        // later one moves down
    EXPECT_EQ(c0->operands[0].index, 1);        // a source event is not a global reference
    EXPECT_EQ(c0->operands[1].index, 2);
    EXPECT_EQ(lists.GetGlobalComb(2), c3);

    lists.DeleteGlobalEventComb(-1);  // out of range: nothing
    // Three entries are left, so 3 is the first index past the end.
    lists.DeleteGlobalEventComb(3);
    EXPECT_EQ(lists.GetGlobalCombCount(), 3);
}

TEST(GlobalEventLists, output_lines_go_to_the_trigger_box)
{
    QVX_GlobalEventLists lists;
    FakePort port;
    lists.SetOutputPort(&port);
    lists.AddGlobalEventComb();
    lists.AddGlobalEventComb();

    lists.SetGlobalCombOutputLine(0, 3);
    // Taking a line first claims it, then sends the stored pulse duration and signal type, so the
    // box matches the combination from the start.
    EXPECT_EQ(port.calls, (std::vector<std::string>{"use 3", "time 3 1.000000", "mode 3 0"}));
    port.calls.clear();
    lists.SetGlobalCombOutputLine(0, 5);  // frees the old line
    EXPECT_EQ(port.calls, (std::vector<std::string>{"free 3", "use 5", "time 5 1.000000", "mode 5 0"}));
    port.calls.clear();
    lists.SetGlobalCombSignalType(0, 1);
    lists.SetGlobalCombPulseDuration(0, 0.25);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"mode 5 1", "time 5 0.250000"}));
    port.calls.clear();
    lists.SetGlobalCombSignalType(1, 1);  // no line: stored only
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(lists.GetGlobalComb(1)->signalType, 1);
    lists.SetGlobalCombOutputLine(0, -1);  // frees the line, touches no other entry
    EXPECT_EQ(port.calls, (std::vector<std::string>{"free 5"}));
    EXPECT_EQ(lists.GetGlobalComb(0)->outputLine, -1);

    // Apply: only with an output line and apply set.
    port.calls.clear();
    lists.SetGlobalCombOutputLine(1, 7);
    // Assigning the line has just logged its own calls, which must not mix with those of the apply
    // step.
    port.calls.clear();
    QVX_EventComb* c1 = lists.GetGlobalComb(1);
    c1->active = 1;
    c1->count = 4;
    // Neither call may have an effect: the first passes apply as false, the second names a
    // combination without an output line. The count of 4 therefore survives.
    lists.ApplyGlobalCombOutput(1, false);
    lists.ApplyGlobalCombOutput(0, true);
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(c1->count, 4);
    // Applying switches the line off, sends the pulse time again and clears count and active
    // state, so the combination starts afresh.
    lists.ApplyGlobalCombOutput(1, true);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"off 7", "time 7 1.000000"}));
    EXPECT_EQ(c1->count, 0);
    EXPECT_EQ(c1->active, 0);

    // Deleting switches the line off only while the trigger box is open; all go last first.
    lists.SetGlobalCombOutputLine(0, 2);
    port.calls.clear();
    port.open = false;
    lists.DeleteGlobalEventComb(0);
    EXPECT_TRUE(port.calls.empty());
    port.open = true;
    lists.AddGlobalEventComb();
    lists.SetGlobalCombOutputLine(1, 4);
    port.calls.clear();
    lists.DeleteAllGlobalEventCombs();
    EXPECT_EQ(port.calls, (std::vector<std::string>{"free 4", "off 4", "free 7", "off 7"}));
    EXPECT_EQ(lists.GetGlobalCombCount(), 0);
    lists.DeleteAllGlobalEventCombs();  // empty: nothing
}

TEST(GlobalEventLists, names_must_be_unique_across_sources_and_lists)
{
    QVX_GlobalEventLists lists;
    FakeDirectory dir;
    lists.SetEventDirectory(&dir);
    dir.AddEvent(0, "Enter", "EV1.1");
    dir.AddEvent(1, "Run", "EV2.1");
    dir.AddComb(1, "Both", "EC2.1");
    lists.AddGlobalEventComb();  // "Comb. 1"

    struct Case {
        int index, source, kind;
        const char* name;
        bool unique;
    };
    // Index, source and kind together identify the event that asks, and only that entry is left
    // out of the search. Leaving out by index alone would miss the clash between "Both" of source
    // 1 and an asker with the same index in source 0.
    const Case cases[] = {
        {0, 0, QVX_EventRefSource, "Enter", true},        // its own name
        {0, 1, QVX_EventRefSource, "Enter", false},       // event 0 of source 0
        {0, 1, QVX_EventRefSource, "Both", false},        // a source combination
        {0, 0, QVX_EventRefSource, "Comb. 1", false},     // a global combination
        {0, 1, QVX_EventRefSourceComb, "Both", true},     // the combination itself
        {0, 0, QVX_EventRefSourceComb, "Both", false},    // same index, other source
        {0, -1, QVX_EventRefGlobalComb, "Comb. 1", true}, // the global combination itself
        {0, -1, QVX_EventRefGlobalComb, "Run", false},
        {0, -1, QVX_EventRefGlobalComb, "run", true},     // case-sensitive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lists.IsEventNameUnique(c.index, c.source, c.name, c.kind), c.unique)
            << c.name << " kind " << c.kind << " source " << c.source;
    }

    lists.AddGlobalEventComb();
    // A refused rename returns false and keeps the old name. Renaming to the current name
    // succeeds, since the combination does not clash with itself.
    EXPECT_FALSE(lists.RenameGlobalEventComb(1, "Run"));
    EXPECT_EQ(lists.GetGlobalComb(1)->name, "Comb. 2");
    EXPECT_TRUE(lists.RenameGlobalEventComb(1, "Comb. 2"));
    // An overlong name is no failure: it is cut to QVX_EventNameMax characters and the rename
    // still returns true.
    EXPECT_TRUE(lists.RenameGlobalEventComb(1, std::string(60, 'x')));
    EXPECT_EQ(lists.GetGlobalComb(1)->name.size(), QVX_EventNameMax);
    EXPECT_FALSE(lists.RenameGlobalEventComb(4, "Nobody"));
}

TEST(GlobalEventLists, an_output_line_has_one_user)
{
    QVX_GlobalEventLists lists;
    FakeDirectory dir;
    lists.SetEventDirectory(&dir);
    dir.AddEvent(0, "Enter", "EV1.1").outputLine = 2;
    dir.AddComb(1, "Both", "EC2.1").outputLine = 6;
    lists.AddGlobalEventComb();
    lists.SetGlobalCombOutputLine(0, 9);

    std::string text;
    EXPECT_TRUE(lists.IsOutputLineInUse(2, 0, QVX_EventRefGlobalComb, -1, &text));
    EXPECT_EQ(text, "\"DO 3\" cannot be used, since it is already in use by Event \"Enter\" (EV1.1)");
    EXPECT_TRUE(lists.IsOutputLineInUse(6, 0, QVX_EventRefSource, 0, &text));
    EXPECT_EQ(text, "\"DO 7\" cannot be used, since it is already in use by Combination Event \"Both\" (EC2.1)");
    EXPECT_TRUE(lists.IsOutputLineInUse(9, 0, QVX_EventRefSourceComb, 1, &text));
    EXPECT_EQ(text, "\"DO 10\" cannot be used, since it is already in use by Combination Event \"Comb. 1\" (EC1)");

    // The text is written only when another user is found; this marker value shows that the four
    // negative answers below leave it alone.
    text = "untouched";
    EXPECT_FALSE(lists.IsOutputLineInUse(2, 0, QVX_EventRefSource, 0, &text));     // the asker itself
    EXPECT_FALSE(lists.IsOutputLineInUse(9, 0, QVX_EventRefGlobalComb, -1, &text));
    EXPECT_FALSE(lists.IsOutputLineInUse(4, 0, QVX_EventRefSource, 1, &text));     // nobody
    EXPECT_FALSE(lists.IsOutputLineInUse(-1, 0, QVX_EventRefSource, 1, &text));    // no line
    EXPECT_EQ(text, "untouched");
}

TEST(GlobalEventLists, resets_clear_state_and_restore_option_defaults)
{
    QVX_GlobalEventLists lists;
    QVX_EventComb* c = lists.AddGlobalEventComb();
    c->active = 1;
    c->wasActive = 1;
    c->count = 3;
    c->cumDuration = 2.5;
    c->lastTrackLength = 11.0;
    c->conditionMark = c->signalMark = c->sequenceMark = 1;
    c->rowNumber = 4;
    // Clears what a run has accumulated, including durations and the three marks, but keeps the
    // settings, here the name.
    lists.ResetGlobalCombStates(true);
    EXPECT_EQ(c->active, 0);
    EXPECT_EQ(c->wasActive, 0);
    EXPECT_EQ(c->count, 0);
    EXPECT_DOUBLE_EQ(c->cumDuration, 0.0);
    EXPECT_DOUBLE_EQ(c->lastTrackLength, 0.0);
    EXPECT_EQ(c->conditionMark + c->signalMark + c->sequenceMark, 0);
    EXPECT_EQ(c->rowNumber, 4);  // the statistics view's row stays
    EXPECT_EQ(c->name, "Comb. 1");

    QVX_EventGlobal options;
    EXPECT_EQ(options.computeWhenArmed, 0);
    // These fields are moved away from their defaults first, so the reset has something to undo:
    // 0, 1 and 5.0 must come back.
    options.computeWhenArmed = 1;
    options.interruptOnDisappear = 0;
    options.maxWaitTime = 12.0;
    lists.SetEventOptions(options);
    lists.ResetEventOptions();
    const QVX_EventGlobal reset = lists.GetEventOptions();
    EXPECT_EQ(reset.computeWhenArmed, 0);
    EXPECT_EQ(reset.interruptOnDisappear, 1);
    EXPECT_DOUBLE_EQ(reset.maxWaitTime, 5.0);
}

TEST(TrackEvents, defaults_and_state_reset)
{
    QVX_TrackEvent e;
    EXPECT_DOUBLE_EQ(e.rawThreshold, 1000.0);
    EXPECT_DOUBLE_EQ(e.dffThreshold, 0.02);
    EXPECT_EQ(e.thresholdKind, 0);
    EXPECT_EQ(e.color, 0x00FF00u);
    EXPECT_EQ(e.rowNumber, -1);
    EXPECT_EQ(e.outputLine, -1);
    EXPECT_EQ(e.isCombination, 0);
    // Choosing the target also sets the value that goes with it, -2.0 for photometry. ResetState
    // returns to that same value and not to 0.
    e.SetTarget(QVX_EventPhotometry);
    EXPECT_DOUBLE_EQ(e.value, -2.0);
    e.value = 3.0;
    e.sequenceStarted = 1;
    e.count = 2;
    e.ResetState();
    EXPECT_DOUBLE_EQ(e.value, -2.0);
    EXPECT_EQ(e.sequenceStarted, 0);
    EXPECT_EQ(e.count, 0);

    QVX_TrackEventAnal a;
    a.timeInside = 3.0;
    a.entries = 2;
    a.entered = 1;
    a.latency = 1.5;
    a.ResetState();
    EXPECT_DOUBLE_EQ(a.timeInside, 0.0);
    EXPECT_EQ(a.entries, 0);
    EXPECT_EQ(a.entered, 0);

    // Source and sequence index count from 0 and are shown from 1, so (1, 2) reads "2.3". The
    // default name leaves the source out.
    QVX_ZoneSeq seq(1, 2);
    EXPECT_EQ(seq.name, "Sequence 2.3");
    EXPECT_EQ(seq.label, "SQ2.3");
    EXPECT_EQ(seq.defaultName, "Sequence 3");
    // A new slot holds -1 until a zone is set. With two slots, position 2 is out of range and
    // SetZone refuses it.
    seq.AddZone();
    seq.AddZone();
    EXPECT_EQ(seq.GetZone(1), -1);
    EXPECT_TRUE(seq.SetZone(1, 4));
    EXPECT_FALSE(seq.SetZone(2, 4));
    EXPECT_TRUE(seq.ContainsZone(4));
    // Slot 0 is still unset and holds -1, yet -1 must not count as a contained zone.
    EXPECT_FALSE(seq.ContainsZone(-1));
    // Changing the index rewrites label and name; the name now follows the short form without the
    // source number.
    seq.SetIndex(0, 5);
    EXPECT_EQ(seq.label, "SQ1.6");
    EXPECT_EQ(seq.name, "Sequence 6");
    seq.position = 1;
    seq.started = 1;
    seq.ResetState();
    EXPECT_EQ(seq.position, 0);
    EXPECT_EQ(seq.started, 0);
}

// A frame thread reads the list under its lock while the UI adds and deletes combinations.
TEST(GlobalEventLists, frame_thread_reads_while_the_ui_edits)
{
    QVX_GlobalEventLists lists;
    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    std::thread frames([&] {
        while (!done.load()) {
            // Held for the whole pass, because the other thread destroys combinations and a
            // pointer or iterator from the list would not survive that. The loop also writes to
            // the entries, so the lock covers more than reading.
            std::scoped_lock lock(lists.GetLock());
            for (const auto& c : lists.GlobalEventCombList) {
                EXPECT_EQ(c->label.substr(0, 2), "EC");
                c->active = 1;
            }
            ++passes;
        }
    });
    // The editing calls are made without taking the lock here, so they have to lock for
    // themselves. Each round adds two and deletes one, a net gain of one, which gives 300 at the
    // end.
    for (int round = 0; round < 300; ++round) {
        lists.AddGlobalEventComb();
        lists.AddGlobalEventComb();
        lists.DeleteGlobalEventComb(0);
        lists.ResetGlobalCombStates(false);
    }
    // The edits could finish before the other thread has run at all, so this waits until it has
    // completed at least ten passes.
    while (passes.load() < 10) {
        std::this_thread::yield();
    }
    done = true;
    // Joining must come before the thread object goes out of scope, since destroying a joinable
    // std::thread ends the program. It also makes the count below free of concurrent access.
    frames.join();
    EXPECT_EQ(lists.GetGlobalCombCount(), 300);
}

// The program-wide lists answer through the free functions.
TEST(GlobalEventLists, free_functions_use_the_program_wide_lists)
{
    // The program-wide lists keep their content between tests in one process, so start from empty
    // lists; only then does the new combination get index 0 and the name "Comb. 1".
    DeleteAllGlobalEventCombs();
    DeleteAllInputEvents();
    QVX_EventComb* c = AddGlobalEventComb();
    EXPECT_EQ(GlobalEventLists().GetGlobalComb(0), c);
    // Asked on behalf of index 1, so the combination at index 0 counts as another owner of the
    // name.
    EXPECT_FALSE(IsEventNameUnique(1, -1, "Comb. 1", QVX_EventRefGlobalComb));
    SetGlobalCombOutputLine(0, 1);
    // The message argument is optional; without it only the answer is returned.
    EXPECT_TRUE(IsOutputLineInUse(1, 0, QVX_EventRefSource, 0));
    AddInputEvent()->state = 1;
    EXPECT_TRUE(IsAnyInputEventOn());
    DeleteGlobalEventComb(0);
    DeleteAllInputEvents();
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 0);
}
