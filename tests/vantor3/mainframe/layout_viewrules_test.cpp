// The pane registry's id tables and the rules of the per-source View commands, the wavelength
// items and "Duplicate All Settings from", on snapshots of the edition and the run state.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "vantor3/mainframe/mainfrm_panereg.h"

namespace {

// Every source exists with a processor and nothing records or is armed.
ViewCommandInputs Inputs(const char* letters, VideoConfiguration config = VideoConfiguration::Cameras)
{
    // Fields not assigned here keep their defaults, so a test that depends on the session mode,
    // the current experiment or the armed flag sets it itself.
    ViewCommandInputs in;
    // The result is unwrapped without a check, so each letter string in the tables below has to be
    // one that Parse accepts.
    in.edition = CVantorEdition::Parse(letters).value();
    in.config = config;
    // Processors, cameras and files are switched on for all sources together, so the configuration
    // alone decides whether the camera or the file side applies. A test then clears single flags
    // to isolate one rule.
    in.hasProcessor.fill(true);
    in.cameraOn.fill(true);
    in.fileOn.fill(true);
    return in;
}

// The order is part of the test data: the visible[7] columns of the visibility test are matched to
// these items by position. Moving an entry here without moving its column compares the wrong
// expectation.
constexpr SourceViewItem kAllItems[] = {SourceViewItem::Video,         SourceViewItem::Source,
                                        SourceViewItem::Tracking,      SourceViewItem::Scene,
                                        SourceViewItem::ZoneSequences, SourceViewItem::TrackingEvents,
                                        SourceViewItem::Combinations};

TEST(PaneRegistry, EveryTableEntryOfEverySourceIsRecognised)
{
    // Source 8's ids, in factory order.
    const int last[] = {939, 921, 927, 933, 945, 1027, 1008, 1057};
    // The index doubles as the enum value of the kind, so the ids above must stay in enum order
    // and the kind count must not exceed their number. For k = 2, id 927 must match as kind 2 of
    // source 7 (sources count from zero), and that pair must convert back to 927.
    for (int k = 0; k < kSourcePaneKindCount; ++k) {
        const auto m = MatchPaneId(last[k]);
        // A fatal assertion, because the lines after it dereference the match.
        ASSERT_TRUE(m) << last[k];
        EXPECT_FALSE(m->single);
        EXPECT_EQ(static_cast<int>(m->kind), k);
        EXPECT_EQ(m->source, 7);
        EXPECT_EQ(SourcePaneId(m->kind, 7), last[k]);
    }
    // These ids belong to one pane each rather than one per source. The && keeps an unrecognised
    // id from being dereferenced, so it shows up as a failure naming that id.
    for (int id : {913, 914, 915, 1010, 1017, 1040, 1045, 32823, 33242, 33244, 33249, 33253, 33260, 46063})
        EXPECT_TRUE(MatchPaneId(id) && MatchPaneId(id)->single) << id;
    // Several of these sit one past a valid id: 946, 1009 and 1058 follow source 8's 945, 1008 and
    // 1057, and 1046 follows the single pane 1045. A range check that is one too wide fails here.
    // Zero and a negated pane id must not match either.
    for (int id : {0, 33250, 1009, 1046, 1058, 946, -903})
        EXPECT_FALSE(MatchPaneId(id)) << id;
    // A source outside 0 to 7 yields 0 on both sides of the range, and 0 is itself an id that
    // MatchPaneId rejects, so the result cannot be taken for a pane.
    EXPECT_EQ(SourcePaneId(SourcePaneKind::Video, 8), 0);
    EXPECT_EQ(SourcePaneId(SourcePaneKind::Video, -1), 0);
}

TEST(ViewRules, ItemsOfSourcesBeyondTheConfiguredCountAreHidden)
{
    ViewCommandInputs in = Inputs("BCL");
    // With a count of 3, indices 0 to 2 are configured and 3 to 7 must be hidden. The camera and
    // processor flags stay on for all eight, so the count is what hides them.
    in.sourceCount = 3;
    for (SourceViewItem item : kAllItems) {
        for (int n = 3; n < 8; ++n)
            EXPECT_FALSE(EvaluateSourceViewItem(item, n, in).visible) << n;
        EXPECT_TRUE(EvaluateSourceViewItem(item, 0, in).visible);
    }
    // Without cameras or files even source 0, which was visible a moment ago, has nothing to show.
    in.config = VideoConfiguration::None;
    EXPECT_FALSE(EvaluateSourceViewItem(SourceViewItem::Video, 0, in).visible);
}

TEST(ViewRules, VisibilityFollowsFrameResourceAndEdition)
{
    // Each row pairs an edition with a frame resource, since both limit the menu. "BF" on 201
    // loses the last three items, and "F" on 200 keeps just Video and Source. In the "BCL" row the
    // photometry source drops Tracking and ZoneSequences but keeps TrackingEvents.
    struct Case {
        const char* letters;
        int resource;
        bool photometrySource;
        bool visible[7];  // in kAllItems order
    } cases[] = {
        {"BCF", 128, false, {true, true, true, true, true, true, true}},
        {"BF", 201, false, {true, true, true, true, false, false, false}},
        {"F", 200, false, {true, true, false, false, false, false, false}},
        {"BCE", 128, false, {true, true, true, true, false, false, true}},
        {"BCL", 128, true, {true, true, false, true, false, true, true}},
    };
    for (const Case& c : cases) {
        ViewCommandInputs in = Inputs(c.letters);
        in.frameResourceId = c.resource;
        // The flag is set on index 1 because that is the source evaluated below; on another index
        // it would leave the "BCL" row untested.
        in.photometrySource[1] = c.photometrySource;
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(EvaluateSourceViewItem(kAllItems[k], 1, in).visible, c.visible[k]) << c.letters << " item " << k;
    }
}

TEST(ViewRules, FilesWithSessionModeViewAsRecordedDisablesSourcesTwoToEight)
{
    ViewCommandInputs in = Inputs("BCK", VideoConfiguration::Files);
    // Mode 0 is what blocks the later sources here. Source 0 is exempt, so the loops over blocked
    // sources start at 1.
    in.sessionMode = 0;
    for (SourceViewItem item : kAllItems) {
        EXPECT_TRUE(EvaluateSourceViewItem(item, 0, in).enabled);
        for (int n = 1; n < 8; ++n)
            EXPECT_FALSE(EvaluateSourceViewItem(item, n, in).enabled) << n;
    }
    for (int n = 1; n < 8; ++n)
        EXPECT_FALSE(EvaluateDuplicateItem(true, n, in).enabled) << n;
    // For this edition the duplicate item also needs a current experiment, so one is chosen before
    // source 0 is expected to be enabled. Index 0 counts as a valid choice, not as "none".
    in.currentExperimentIndex = 0;
    EXPECT_TRUE(EvaluateDuplicateItem(true, 0, in).enabled);
    // Leaving mode 0 lifts the block for all items, sampled on source 5.
    in.sessionMode = 1;
    for (SourceViewItem item : kAllItems)
        EXPECT_TRUE(EvaluateSourceViewItem(item, 5, in).enabled);
    // An edition without sessions keeps the mode at 0 for good: its files' settings are copied
    // from any view, every view's zone sequences open, and no reason sends its user to an
    // Experiments pane it does not have. The 3D experiment edition is one of them.
    for (const char* letters : {"BCD", "BCFG", "BCGI"}) {
        // No current experiment is set here, unlike for "BCK" above, yet the duplicate item must
        // still be enabled.
        ViewCommandInputs d = Inputs(letters, VideoConfiguration::Files);
        d.sessionMode = 0;
        for (int n = 1; n < 8; ++n) {
            EXPECT_TRUE(EvaluateDuplicateItem(true, n, d).enabled) << letters << " " << n;
            EXPECT_TRUE(EvaluateSourceViewItem(SourceViewItem::ZoneSequences, n, d).enabled) << letters << " " << n;
            EXPECT_EQ(ViewStateReason(n, d), "") << letters << " " << n;
        }
    }
    // The experiment edition without 3D features keeps both.
    ViewCommandInputs i = Inputs("BCI", VideoConfiguration::Files);
    // "BCI" differs from "BCGI" in the loop above by the missing G alone, and that is enough to
    // bring back both the disabled item and the reason text.
    i.sessionMode = 0;
    EXPECT_FALSE(EvaluateSourceViewItem(SourceViewItem::ZoneSequences, 3, i).enabled);
    EXPECT_EQ(ViewStateReason(3, i), "add or select an experiment in the Experiments pane first");
}

TEST(ViewRules, RunStateRulesByEditionColumn)
{
    // The columns: D or E (R1), F or G (R2), neither photometry nor I only (disabled), the rest
    // (R3); rules Z and K keep the 3D edition without F or I out.
    struct Case {
        // A row sets the run state and gives the expected result of three items, each under its
        // own rule. In the armed "BCG" row the Source item is on through R2, while rule Z turns
        // zone sequences off; "BIG" in the same state keeps them on because of its I.
        const char* letters;
        bool allRecording;
        bool armed;
        bool sourceRecording;
        bool sourceEnabled;  // rule S, Source item
        bool zoneEnabled;    // rule Z
        bool comboEnabled;   // rule K
    } cases[] = {
        {"BCD", false, true, true, true, true, false},
        {"BCD", true, false, false, false, false, false},
        {"BCFG", false, true, false, true, true, false},
        {"BCFG", false, false, true, false, false, false},
        {"BIG", false, true, false, true, true, false},
        {"BCG", false, true, false, true, false, false},
        {"BCG", false, false, true, false, false, false},
        {"BC", false, false, false, false, false, false},
        {"BCK", false, false, false, true, true, true},
        // Armed photometry: R3 items off, the zone-sequence item (R2) stays on.
        {"BCK", false, true, false, false, true, false},
        {"BCK", false, false, true, false, false, false},
        {"BCI", false, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        ViewCommandInputs in = Inputs(c.letters);
        // The three flags are set independently. The second "BCD" row has all sources recording
        // while source 2's own flag is off, which shows that the aggregate flag alone disables an
        // R1 item.
        in.allActiveRecording = c.allRecording;
        in.armed = c.armed;
        in.recording[2] = c.sourceRecording;
        EXPECT_EQ(EvaluateSourceViewItem(SourceViewItem::Source, 2, in).enabled, c.sourceEnabled) << c.letters;
        EXPECT_EQ(EvaluateSourceViewItem(SourceViewItem::ZoneSequences, 2, in).enabled, c.zoneEnabled) << c.letters;
        EXPECT_EQ(EvaluateSourceViewItem(SourceViewItem::Combinations, 2, in).enabled, c.comboEnabled) << c.letters;
    }
}

TEST(ViewRules, WhileEverySourceRecordsEveryItemIsDisabled)
{
    // The editions cover different enable rules, including "BCD", whose R1 items tolerate both
    // arming and a recording of their own source. Recording of all sources is the one state that
    // none of them tolerates.
    for (const char* letters : {"BCD", "BCFG", "BCK", "BCL"}) {
        ViewCommandInputs in = Inputs(letters);
        in.allActiveRecording = true;
        for (SourceViewItem item : kAllItems)
            EXPECT_FALSE(EvaluateSourceViewItem(item, 0, in).enabled) << letters;
        // The cast walks the wavelength items by number, so their enum values must run from 0
        // without gaps.
        for (int k = 0; k < kWavelengthItemCount; ++k)
            EXPECT_FALSE(EvaluateWavelengthViewItem(Wavelength::nm465, static_cast<WavelengthViewItem>(k), 1, in).enabled);
    }
}

TEST(ViewRules, SourceWithoutProcessorDisablesAllButRuleR1)
{
    ViewCommandInputs in = Inputs("BCFG");
    // "BCFG" falls under R2, which needs the processor, while "BCD" below falls under R1, which
    // does not. The same source index is used in both, so the edition makes the difference.
    in.hasProcessor[4] = false;
    EXPECT_FALSE(EvaluateSourceViewItem(SourceViewItem::Video, 4, in).enabled);
    ViewCommandInputs d = Inputs("BCD");
    d.hasProcessor[4] = false;
    EXPECT_TRUE(EvaluateSourceViewItem(SourceViewItem::Video, 4, d).enabled);
}

TEST(ViewRules, BehaviouralSourceOfWavelengthEditionsCarriesItsPrompts)
{
    ViewCommandInputs in = Inputs("BCL");
    // The flag marks source 0 alone; source 1 is checked further down to show that the texts do
    // not spread to its neighbours.
    in.behaviouralSource[0] = true;
    const ViewItemState video = EvaluateSourceViewItem(SourceViewItem::Video, 0, in);
    EXPECT_EQ(video.caption, std::string("&Behavioral Video"));
    EXPECT_EQ(video.prompt, std::string("\nShow video view for Behavioral Source\nBehav Video"));
    // The texts are compared exactly, newlines and letter case included. This prompt has a
    // lower-case "source" where the other two have "Source", so making them uniform in one place
    // breaks the test.
    EXPECT_EQ(EvaluateSourceViewItem(SourceViewItem::Combinations, 0, in).prompt,
              std::string("\nShow view with properties of combination events for Behavioral source\nBehav Combo"));
    EXPECT_EQ(EvaluateSourceViewItem(SourceViewItem::ZoneSequences, 0, in).prompt,
              std::string("\nShow view with properties of zone sequences for Behavioral Source\nZone Seq"));
    // Other sources, and the same source outside the wavelength editions, keep their prompts.
    EXPECT_FALSE(EvaluateSourceViewItem(SourceViewItem::Video, 1, in).prompt);
    ViewCommandInputs k = Inputs("BCK");
    // The flag alone is not enough: the edition has to be a wavelength edition as well, so here
    // the prompt stays unset.
    k.behaviouralSource[0] = true;
    EXPECT_FALSE(EvaluateSourceViewItem(SourceViewItem::Video, 0, k).prompt);
    EXPECT_TRUE(k.IsBehaviouralSourceOfEdition(0) == false);
}

TEST(ViewRules, TrackingEventsOfAPhotometrySourceReadEvents)
{
    ViewCommandInputs in = Inputs("BCFG");
    in.photometrySource[1] = true;
    // The photometry flag changes the caption and prompt but must leave the item enabled. Source
    // 2, without the flag, returns no caption at all rather than an empty one.
    const ViewItemState s = EvaluateSourceViewItem(SourceViewItem::TrackingEvents, 1, in);
    EXPECT_EQ(s.caption, std::string("&Events"));
    EXPECT_EQ(s.prompt, std::string("Photometry Events"));
    EXPECT_TRUE(s.enabled);
    EXPECT_FALSE(EvaluateSourceViewItem(SourceViewItem::TrackingEvents, 2, in).caption);
}

TEST(ViewRules, WavelengthItems)
{
    ViewCommandInputs two = Inputs("BCM", VideoConfiguration::Files);
    // No 560 nm source in the two-wavelength edition: hidden and disabled whatever else holds.
    for (int k = 0; k < kWavelengthItemCount; ++k) {
        // The source index is -1, as there is no source to name, so the evaluation has to decide
        // on the wavelength before it uses the index for any per-source flag.
        const ViewItemState s = EvaluateWavelengthViewItem(Wavelength::nm560, static_cast<WavelengthViewItem>(k), -1, two);
        EXPECT_FALSE(s.visible);
        EXPECT_FALSE(s.enabled);
    }
    // A valid source index does not bring the item back; the edition decides.
    EXPECT_FALSE(EvaluateWavelengthViewItem(Wavelength::nm560, WavelengthViewItem::RawGraph, 3, two).visible);
    EXPECT_TRUE(EvaluateWavelengthViewItem(Wavelength::nm410, WavelengthViewItem::RawGraph, 2, two).visible);
    EXPECT_FALSE(EvaluateWavelengthViewItem(Wavelength::nm410, WavelengthViewItem::AllWindows, 2, two).visible);

    // "Computed Graph": Files, a current experiment of version 4.1.5 to 4.1.7.
    ViewCommandInputs three = Inputs("BCL", VideoConfiguration::Files);
    // The conditions are added one at a time to the same inputs, so the order of these steps
    // matters: first no experiment, then one of another version, then a matching one. Switching to
    // cameras afterwards hides the item again with the experiment still set.
    EXPECT_FALSE(EvaluateWavelengthViewItem(Wavelength::nm465, WavelengthViewItem::ComputedGraph, 1, three).visible);
    three.currentExperimentIndex = 0;
    EXPECT_FALSE(EvaluateWavelengthViewItem(Wavelength::nm465, WavelengthViewItem::ComputedGraph, 1, three).visible);
    three.currentExperimentIs415to7 = true;
    EXPECT_TRUE(EvaluateWavelengthViewItem(Wavelength::nm465, WavelengthViewItem::ComputedGraph, 1, three).visible);
    three.config = VideoConfiguration::Cameras;
    EXPECT_FALSE(EvaluateWavelengthViewItem(Wavelength::nm465, WavelengthViewItem::ComputedGraph, 1, three).visible);

    // Armed: R3 items off, graph items (R1) on.
    three.armed = true;
    EXPECT_FALSE(EvaluateWavelengthViewItem(Wavelength::nm465, WavelengthViewItem::Source, 1, three).enabled);
    EXPECT_TRUE(EvaluateWavelengthViewItem(Wavelength::nm465, WavelengthViewItem::RawGraph, 1, three).enabled);

    // Ids and panes.
    EXPECT_EQ(WavelengthCommandId(Wavelength::nm465, WavelengthViewItem::Video), 33462);
    EXPECT_EQ(WavelengthCommandId(Wavelength::nm410, WavelengthViewItem::ComputedGraph), 33479);
    EXPECT_EQ(WavelengthCommandId(Wavelength::nm560, WavelengthViewItem::AllWindows), 33490);
    EXPECT_EQ(WavelengthCommandId(Wavelength::nm465, WavelengthViewItem::AllWindows), 33480);
    // The source argument does not make each result a per-source pane: 1045, expected below for
    // source 2, is one of the ids the registry test matches as a single pane.
    EXPECT_EQ(WavelengthPaneId(Wavelength::nm410, WavelengthViewItem::RawGraph, 3), 1042);
    EXPECT_EQ(WavelengthPaneId(Wavelength::nm560, WavelengthViewItem::ComputedGraph, 2), 1045);
    EXPECT_EQ(WavelengthPaneId(Wavelength::nm410, WavelengthViewItem::Fibers, 3), 929);
    EXPECT_EQ(WavelengthPaneId(Wavelength::nm465, WavelengthViewItem::Visualizations, 1), 1051);
    Wavelength w;
    WavelengthViewItem item;
    // Fatal on failure, because w and item are uninitialised until a match fills them in.
    ASSERT_TRUE(MatchWavelengthCommand(33486, &w, &item));
    EXPECT_EQ(w, Wavelength::nm560);
    EXPECT_EQ(item, WavelengthViewItem::Combinations);
    // 33470 lies between the command ids 33462 and 33479 checked above but belongs to no item, so
    // a plain range test would not be enough to match commands.
    EXPECT_FALSE(MatchWavelengthCommand(33470, &w, &item));
}

TEST(ViewRules, DuplicateFromNeedsAnotherActiveSource)
{
    ViewCommandInputs in = Inputs("BCFG");
    // The helper switched all cameras on. They are cleared so that source 2 is first the sole
    // active one: its item is visible, but there is no other source to copy from. Adding source 5
    // enables the items of both.
    in.cameraOn = {};
    in.cameraOn[2] = true;
    EXPECT_TRUE(EvaluateDuplicateItem(false, 2, in).visible);
    EXPECT_FALSE(EvaluateDuplicateItem(false, 2, in).enabled);
    EXPECT_FALSE(EvaluateDuplicateItem(false, 3, in).visible);
    in.cameraOn[5] = true;
    EXPECT_TRUE(EvaluateDuplicateItem(false, 2, in).enabled);
    EXPECT_TRUE(EvaluateDuplicateItem(false, 5, in).enabled);
    // File items are shown only in the Files configuration.
    EXPECT_FALSE(EvaluateDuplicateItem(true, 2, in).visible);
    // Photometry: armed or no current experiment disables.
    ViewCommandInputs k = Inputs("BCK");
    // All cameras are on here, so other sources exist to copy from and the missing experiment is
    // what disables the item.
    EXPECT_FALSE(EvaluateDuplicateItem(false, 0, k).enabled);
    k.currentExperimentIndex = 1;
    EXPECT_TRUE(EvaluateDuplicateItem(false, 0, k).enabled);
    k.armed = true;
    EXPECT_FALSE(EvaluateDuplicateItem(false, 0, k).enabled);
    // Plain tracking edition: always disabled.
    EXPECT_FALSE(EvaluateDuplicateItem(false, 0, Inputs("BC")).enabled);
}

} // namespace

// The enable column of the single View commands, edition by edition, idle / armed / one source
// recording / every source recording (R1 fails only when every source records, R4 as soon as
// one does).
TEST(ViewRules, SingleViewCommandsFollowTheirEnableColumn)
{
    // The failure message prints this value as a number, from 0 for Idle to 3 for All.
    enum Run { Idle, Armed, One, All };
    struct Case {
        const char* letters;
        int pane;
        // The four columns follow the order of Run. For "BCL" and pane 914 only idle is true,
        // while pane 915 in the same edition also stays on when armed.
        bool idle, armed, one, all;
    };
    const Case cases[] = {
        {"BCD", 914, true, true, true, false},     // D: R1
        {"BCE", 46063, true, true, true, false},   // E: R1
        {"BCF", 914, true, true, false, false},    // F: R4
        {"BCGI", 914, true, true, false, false},   // I and G: R4
        {"BCL", 914, true, false, false, false},   // PH: not armed, R4
        {"BCG", 914, false, false, false, false},  // neither PH nor IO
        {"BCD", 915, true, true, true, false},
        {"BCL", 915, true, true, false, false},
        {"BCI", 1015, true, false, false, false},
        {"BCF", 1015, false, false, false, false},
        {"BCD", 913, true, true, true, false},
        {"BCF", 913, true, true, false, false},
        {"BCG", 913, false, false, false, false},
        {"BCFG", 33242, true, true, false, false},
        {"BCG", 33244, true, true, false, false},  // the 3D edition without another row: R4
        {"BCD", 33242, false, false, false, false},  // no 3D features: no 3D panes
        {"BCJ", 33244, false, false, false, false},
        {"BCF", 33244, false, false, false, false},
        {"BCL", 33253, true, true, true, false},
        {"BCL", 33249, false, false, false, false},  // no H edition flag
        {"BCL", 1010, true, true, true, false},
        {"BCI", 1016, true, true, true, false},
    };
    for (const Case& c : cases) {
        for (Run r : {Idle, Armed, One, All}) {
            ViewCommandInputs in = Inputs(c.letters);
            in.armed = r == Armed;
            // Recording of all sources implies that at least one records, so All sets both the
            // "any" and the "all" flags and One sets just the "any" pair. With the "any" flags
            // missing under All, an R4 item would wrongly appear enabled. The active and live
            // flags move together throughout.
            in.anyActiveRecording = in.anyLiveRecordStarted = r == One || r == All;
            in.allActiveRecording = in.allLiveRecordStarted = r == All;
            const bool expected = r == Idle ? c.idle : r == Armed ? c.armed : r == One ? c.one : c.all;
            const std::optional<bool> enabled = SingleViewEnabled(c.pane, in);
            // A false column means a known pane whose command is disabled. No value means that the
            // pane has no single View command, as for 903 below, so the two must not be mixed up.
            ASSERT_TRUE(enabled.has_value()) << c.pane;
            EXPECT_EQ(*enabled, expected) << c.letters << " " << c.pane << " run state " << r;
        }
    }
    EXPECT_FALSE(SingleViewEnabled(903, Inputs("BCL")).has_value()) << "a per-source pane has its own rules";
}

TEST(ViewRules, SingleViewPresentationsHaveTheirLogLines)
{
    // The edition matters for pane 33242: "BCFG" logs C200 for it, while "BCL" and "BCI" at the
    // end must return no log entry for the same pane.
    const CVantorEdition threeD = CVantorEdition::Parse("BCFG").value();
    const std::pair<int, std::string> cases[] = {
        {914, "C193 Video properties view presented"},   {915, "C119 Event Combinations view presented"},
        {1015, "C231 Input events view presented"},      {913, "C177 Event Statistics view presented"},
        {33242, "C200 View with 3D calibration settings presented"}, {33244, "C201 3D data view presented"},
        {33253, "C207 Video Edit view presented"},       {33249, "C206 Behavior Definitions view presented"},
        {33260, "C208 Behavior occurrences view presented"}, {1010, "C226 Experiments view presented"},
        {1011, "C227 Trials view presented"},            {1016, "C242 View with analysis parameters presented"},
        {46063, "C123 Messages view presented"},
    };
    for (const auto& [pane, line] : cases) {
        const std::optional<PresentationLog> log = SingleViewPresentationLog(pane, threeD);
        ASSERT_TRUE(log) << pane;
        // Code and text are separate fields and are joined with one space for the comparison, so
        // neither may carry a space of its own at the join.
        EXPECT_EQ(std::string(log->code) + " " + log->text, line);
    }
    // The 3D properties of the photometry and experiment-workflow editions are presented silently.
    for (const char* letters : {"BCL", "BCI"})
        EXPECT_FALSE(SingleViewPresentationLog(33242, CVantorEdition::Parse(letters).value())) << letters;
}
