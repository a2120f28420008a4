// The Tracking pane's changes: what a change of a row writes into the processors and records.
#include "tracker_fixture.h"

#include <QLineEdit>

#include <thread>

#include "vantor3/model/zone.h"

namespace tracker_test {
namespace {

using namespace shell;

// Plays the user on the pane's rows and checks three places afterwards: the source's processor,
// the rows themselves and the records the spy host collected. A test sets up sources, adds an
// experiment where records are expected, opens a pane and builds the grid with 1 for body rows, 2
// for LED rows and 3 or 4 for marker rows. State put straight into a processor must come before
// the build, or be followed by an update call, for the rows to show it. Tests that count records
// clear the host's list just before the change, so that setup and building do not count.
QVX_Rgb Swatch(const CQVXCustomColorCheckBoxItem* item) { return {item->GetRed(), item->GetGreen(), item->GetBlue()}; }

TEST_F(TrackerPaneTest, Contour_treatment_advanced_filter_relabels_the_close_contour_slider)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(1);
    auto* treatment = Row<CQVXCustomEnumItem>(w, kGroupBody, 0, kContourTreatment);
    // The entries of the row count from 1 and the stored treatment from 0, so entry 4 is stored as
    // 3 and entry 1 as 0.
    UserChoose(treatment, 4);
    EXPECT_EQ(P(0).GetContourTreatment(), 3);
    EXPECT_TRUE(Shown(w, kGroupBody, 0, kCloseContour));
    EXPECT_FALSE(Shown(w, kGroupBody, 0, kDetailFilter));
    // The close contour row is reused under another caption for this treatment. The tab and spaces
    // are part of the caption, so the comparison includes the indentation.
    EXPECT_EQ(Row(w, kGroupBody, 0, kCloseContour)->GetCaption(), "\t     Advanced Filter");
    UserChoose(treatment, 1);
    EXPECT_EQ(P(0).GetContourTreatment(), 0);
    EXPECT_FALSE(Shown(w, kGroupBody, 0, kCloseContour));
    EXPECT_FALSE(Shown(w, kGroupBody, 0, kDetailFilter));

    UserSlide(Row<CQVXCustomSliderItem>(w, kGroupBody, 0, kBodyThreshold), 77.9f);
    EXPECT_EQ(P(0).GetBodyThreshold(), 77);  // truncated
    UserChoose(Row<CQVXCustomEnumItem>(w, kGroupBody, 0, kObjectVsBackground), 2);
    EXPECT_EQ(P(0).GetObjectBackgroundType(), 1);
    EXPECT_NE(Row(w, kGroupBody, 0, kObjectVsBackground)->GetDescription().find("bright target object on a dark"),
              std::string::npos);
    EXPECT_TRUE(host.records.empty());  // not an experiment edition
}

TEST_F(TrackerPaneTest, The_threshold_row_says_which_pixels_count_as_the_object_for_the_polarity)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(1);
    auto* threshold = Row<CQVXCustomSliderItem>(w, kGroupBody, 0, kBodyThreshold);
    auto* polarity = Row<CQVXCustomEnumItem>(w, kGroupBody, 0, kObjectVsBackground);
    // For a dark object the limit is mirrored: a slider value of 150 means gray values below 255 -
    // 150 = 105. For a bright object the slider value is the limit itself, so 60 means above 60.
    const struct {
        int choice;
        float value;
        const char* says;
    } cases[] = {
        {1, 150.0f, "darker than the background: pixels whose gray value is below 105 (255 - 150)"},
        {1, 60.0f, "below 195 (255 - 60)"},
        {2, 60.0f, "brighter than the background: pixels whose gray value is above 60"},
        {2, 200.0f, "above 200"},
    };
    for (const auto& c : cases) {
        UserChoose(polarity, c.choice);
        UserSlide(threshold, c.value);
        const std::string text = threshold->GetDescription();
        // Only a fragment is searched for, so the rest of the description can be reworded without
        // touching the table.
        EXPECT_NE(text.find(c.says), std::string::npos) << c.choice << ", " << c.value << ": " << text;
        EXPECT_NE(text.find("\"ShowContours\""), std::string::npos) << text;
    }
    // The polarity chosen after the threshold is said at once.
    UserChoose(polarity, 1);
    // The slider still stands at 200 from the last case, and 255 - 200 = 55. The polarity row
    // therefore has to refresh the description of a different row.
    EXPECT_NE(threshold->GetDescription().find("below 55"), std::string::npos) << threshold->GetDescription();
}

TEST_F(TrackerPaneTest, Deleting_the_background_image_locks_use_background_and_writes_no_record)
{
    Setup("BCL", 1);
    AddExperiment();
    // The image state is set before the pane opens, so the rows start as "Ready" and checked and
    // the click has something to undo.
    P(0).SetTrackerSetUp(true);
    P(0).SetBackgroundUse(1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(1);
    auto* box = Row<CQVXCustom3ButtonBoxItem>(w, kGroupBody, 0, kBackgroundImage);
    auto* use = Row<CQVXCustomCheckBoxItem>(w, kGroupBody, 0, kUseBackground);
    EXPECT_EQ(box->GetValue(), "Ready");
    EXPECT_TRUE(use->GetCheck());
    host.records.clear();
    // The in-place buttons exist only once the row is selected and painted, which ClickInplace
    // sees to; an ASSERT is used because nothing below means anything without the click.
    ASSERT_TRUE(ClickInplace(w, box, box->GetButton(3)));
    EXPECT_FALSE(P(0).IsTrackerSetUp());
    EXPECT_EQ(P(0).GetBackgroundUse(), 0);
    EXPECT_EQ(box->GetValue(), "No Image");
    // Without an image buttons 2 and 3 have nothing to work on and are switched off.
    EXPECT_FALSE(box->GetButton(2)->IsEnabled());
    EXPECT_FALSE(box->GetButton(3)->IsEnabled());
    EXPECT_FALSE(use->GetCheck());
    // Clearing the tick is not enough: the row is also locked, so that background use cannot be
    // turned on again while there is no image.
    EXPECT_TRUE(use->GetReadOnly());
    // An experiment is present and other changes under the same edition letters do write records,
    // so the empty list shows that this action leaves them out.
    EXPECT_TRUE(host.records.empty());
}

TEST_F(TrackerPaneTest, Motion_measure_spreads_to_all_behaviour_sources_and_records_once_agreed)
{
    Setup("BCI", 2);  // the experiment-workflow edition: every source tracks behaviour
    AddExperiment();
    CPropWndTracker& w0 = Open(901);
    CPropWndTracker& w1 = Open(902);
    w0.BuildGrid(1);
    // The second pane is built as well, so that the test can see its row follow a change made in
    // the first.
    w1.BuildGrid(1);
    host.records.clear();
    UserCheck(Row<CQVXCustomCheckBoxItem>(w0, kGroupBody, 0, kMotionMeasure), true);
    EXPECT_TRUE(P(0).IsMotionMeasureOn());
    EXPECT_TRUE(P(1).IsMotionMeasureOn());
    EXPECT_TRUE(Row<CQVXCustomCheckBoxItem>(w1, kGroupBody, 0, kMotionMeasure)->GetCheck());
    // A single click gives two records, matching the two sources, although only the first pane was
    // touched.
    EXPECT_EQ(host.Count(kRecordBodyTracker), 2);
}

TEST_F(TrackerPaneTest, Visualisation_changes_write_the_processor_and_record_10102)
{
    Setup("BCL", 1);
    AddExperiment();
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    host.records.clear();

    UserSlide(Row<CQVXCustomSliderItem>(w, kGroupVisualization, 0, kVisCGSize), 9.0f);
    // The stored size is a whole number, so the half of 9 loses its fraction: 4.5 becomes 4.
    EXPECT_EQ(P(0).GetCGSize(), 4);  // half the size shown
    UserChoose(Row<CQVXCustomEnumItem>(w, kGroupVisualization, 0, kVisCGShape), 3);
    EXPECT_EQ(P(0).GetCGShape(), 2);
    EXPECT_NE(Row(w, kGroupVisualization, 0, kVisCGShape)->GetDescription().find("set to a filled circle."), std::string::npos);
    UserCheck(Row<CQVXCustomCheckBoxItem>(w, kGroupVisualization, 2, kVisLedInAvCG), true);
    EXPECT_TRUE(P(0).IsLedInAvCG(2));
    // Entry 2 stops showing the whole track, and only then does the row for the number of points
    // have a use, so it must appear.
    UserChoose(Row<CQVXCustomEnumItem>(w, kGroupVisualization, 0, kVisTrackPortion), 2);
    EXPECT_FALSE(P(0).IsWholeTrackShown());
    EXPECT_TRUE(Shown(w, kGroupVisualization, 0, kVisPointsToShow));
    EXPECT_EQ(host.Count(kRecordVisualization), 4);
    // All four records carry the same keys, source 0 followed by -1 and -1. Even the change of LED
    // 2 does not put the LED's number into a key.
    for (const auto& r : host.records)
        EXPECT_EQ(r, std::make_tuple(kRecordVisualization, 0, -1, -1));
}

TEST_F(TrackerPaneTest, Cent_grav_size_refresh_does_not_halve_the_shown_size)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    auto* size = Row<CQVXCustomSliderItem>(w, kGroupVisualization, 0, kVisCGSize);
    UserSlide(size, 40.0f);
    EXPECT_EQ(P(0).GetCGSize(), 20);
    // The refresh must double the stored 20 back to 40. Showing 20 as it is would make the next
    // change store 10, and a second refresh would let such an error build up.
    w.UpdateItems();
    w.UpdateItems();
    EXPECT_EQ(size->GetValue(), 40.0);
    EXPECT_EQ(P(0).GetCGSize(), 20);
}

TEST_F(TrackerPaneTest, Colour_choice_of_the_body_contour_writes_record_10072_and_cancel_writes_nothing)
{
    Setup("BCL", 1);
    AddExperiment();
    CPropWndTracker& w = Open(901);
    w.BuildGrid(1);
    host.records.clear();
    auto* contour = Row<CQVXCustomColorCheckBoxItem>(w, kGroupVisualization, 0, kVisContourColor);
    // An empty answer stands for a cancelled colour dialog; the row, the processor's colour and
    // the records must then stay as they were.
    prompts.AnswerColor(std::nullopt);
    UserClickSwatch(contour);
    EXPECT_TRUE(host.records.empty());
    prompts.AnswerColor(RGB(1, 2, 3));
    UserClickSwatch(contour);
    EXPECT_EQ(P(0).GetBodyContourColor(), (QVX_Rgb{1, 2, 3}));
    EXPECT_EQ(Swatch(contour), (QVX_Rgb{1, 2, 3}));
    // Exactly one record for two clicks confirms that the cancelled one added nothing; the ASSERT
    // also protects the index below.
    ASSERT_EQ(host.records.size(), 1u);
    // The row sits in the visualisation group, but its colour is kept with the body tracker, so
    // the record type follows the data and not the group.
    EXPECT_EQ(std::get<0>(host.records[0]), kRecordBodyTracker);
}

TEST_F(TrackerPaneTest, Centre_of_gravity_send_button_writes_no_record)
{
    Setup("BCDL", 1);
    AddExperiment();
    CPropWndTracker& w = Open(901);
    w.BuildGrid(1);
    host.records.clear();
    auto* cg = Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupVisualization, 0, kVisCGColor);
    // The button is reached by reference, so its presence is checked before it is used.
    ASSERT_TRUE(cg->HasSendButton());
    ASSERT_TRUE(ClickInplace(w, cg, &cg->GetSendButton()));
    EXPECT_TRUE(P(0).IsBodyCGSentToMmf());
    // Sending is switched on in the processor but is not stored with the experiment, even though
    // one is current.
    EXPECT_TRUE(host.records.empty());
}

TEST_F(TrackerPaneTest, A_51st_character_of_a_connection_name_beeps_and_is_cut)
{
    Setup("BC", 1);
    // The connection has to exist before the pane opens, because this test does not build the grid
    // again and needs the connection's row.
    P(0).GetLedConnections().AddConnection();
    CPropWndTracker& w = Open(901);
    ui::CPropertyGridItem* name = Row(w, kGroupLedConnections, 0, kLedConnection);
    QLineEdit line;
    line.setText(QString(51, QChar('x')));
    ui::CPropertyGridInplaceEdit edit(name, &line);
    // The notification passes the address of the edit as its LPARAM. Sending it by hand stands in
    // for typing and needs no row in edit mode.
    w.OnGridNotify(ui::PGN_EDIT_CHANGED, reinterpret_cast<LPARAM>(&edit));
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(line.text(), QString(50, QChar('x')));
    // The text now has exactly 50 characters, which is allowed, so the count of beeps stays at 1.
    w.OnGridNotify(ui::PGN_EDIT_CHANGED, reinterpret_cast<LPARAM>(&edit));
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(TrackerPaneTest, Notifications_are_ignored_while_the_source_is_missing)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    auto* threshold = Row<CQVXCustomSliderItem>(w, kGroupBody, 0, kBodyThreshold);
    // The pane stays open and keeps its rows, so the pointer to the threshold row remains usable
    // while the source behind it is gone.
    DestroySource(0);
    UserSlide(threshold, 50.0f);  // no crash, nothing written
    // P dereferences the processor of source 0, so the source has to be made again before its
    // threshold can be read.
    Setup("BC", 1);
    EXPECT_NE(P(0).GetBodyThreshold(), 50);
}

// ---- LEDs and markers ---------------------------------------------------------------------------------

TEST_F(TrackerPaneTest, Unchecking_an_led_in_use_is_refused)
{
    Setup("BC", 1);
    P(0).SetLedActive(1, true);
    P(0).SetLedActive(2, true);
    // LED 1 is held by an event and LED 2 by a dynamic zone, which gives each refusal its own
    // code; LED 0 is used by neither and may be switched off.
    QVX_TrackEvent* e = P(0).AddEvent();
    e->activeLed = 1;
    P(0).AddDynamicZone()->ledNumber = 2;
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);

    struct Case {
        int led;
        const char* code;
        bool refused;
    };
    const Case cases[] = {{1, "C935", true}, {2, "C810", true}, {0, nullptr, false}};
    P(0).SetLedActive(0, true);
    // LED 0 was activated after the grid was built, so its box shows a tick only after this
    // refresh, and the loop needs it ticked.
    w.UpdateItems();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.led);
        // The prompts are shared by all cases, so old boxes are dropped to let each case count its
        // own.
        prompts.messageBoxes.clear();
        auto* led = Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupLedColors, c.led, kLed);
        ASSERT_TRUE(led->GetCheck());
        UserCheck(led, false);
        if (c.refused) {
            ASSERT_EQ(prompts.messageBoxes.size(), 1u);
            // Only the four-character code is compared, which leaves the wording of the message
            // free.
            EXPECT_EQ(prompts.messageBoxes[0].text.substr(0, 4), c.code);
            // By now the click has already removed the tick, so a refusal has to put it back or
            // the row would contradict the processor.
            EXPECT_TRUE(led->GetCheck());
            EXPECT_TRUE(P(0).IsLedActive(c.led));
        } else {
            EXPECT_TRUE(prompts.messageBoxes.empty());
            EXPECT_FALSE(P(0).IsLedActive(c.led));
        }
    }
}

// Message boxes that answer whether another thread could take the source's processor lock while
// the box is shown.
class LockProbePrompts : public ui::ScriptedPrompts {
public:
    // Must be set before the first box is shown, since DoMessageBox uses it without a check.
    QVX_SourceProcessor* processor = nullptr;
    // Gets one entry for each box, in the order shown, so its size is also the number of boxes.
    std::vector<bool> lockFree;

protected:
    int DoMessageBox(const ui::MessageBoxRequest& request) override
    {
        bool free = false;
        // The attempt needs a thread of its own. A critical section can be entered again by the
        // thread that holds it, so trying from here would succeed even while the pane held the
        // lock.
        std::thread probe([&] {
            // A try is used and not a wait: this function joins the probe, so a probe waiting for
            // a lock held by the calling thread would never end.
            if (TryEnterCriticalSection(&processor->GetLock())) {
                free = true;
                LeaveCriticalSection(&processor->GetLock());
            }
        });
        // The join comes before the result is read, so the two threads never touch the flag at the
        // same time.
        probe.join();
        lockFree.push_back(free);
        // The base class still records the box and supplies the answer, so the pane behaves as
        // with the ordinary prompts.
        return ScriptedPrompts::DoMessageBox(request);
    }
};

TEST_F(TrackerPaneTest, Refusal_box_is_not_shown_while_holding_the_processor_lock)
{
    Setup("BC", 1);
    P(0).SetLedActive(0, true);
    P(0).AddEvent()->activeLed = 0;
    P(0).GetLedConnections().AddConnection();
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    LockProbePrompts probe;
    probe.processor = &P(0);
    // Replaces the fixture's prompts that Open installed; from here on each box the grid shows
    // goes through the probe.
    w.GetGrid().SetPrompts(&probe);
    UserCheck(Row<CQVXCustomCheckBoxItem>(w, kGroupLedColors, 0, kLed), false);
    Row(w, kGroupLedConnections, 0, kLedConnection)->OnValueChanged("");
    // Both ends of the connection are given the same entry. Together with the LED and the blank
    // name these four changes must raise three boxes.
    UserChoose(Row<CQVXCustomEnumItem>(w, kGroupLedConnections, 0, kLedConnectionEnd1), 2);
    UserChoose(Row<CQVXCustomEnumItem>(w, kGroupLedConnections, 0, kLedConnectionEnd2), 2);
    // The count comes first because the loop below would pass without checking anything if no box
    // had been shown.
    ASSERT_EQ(probe.lockFree.size(), 3u);
    for (bool free : probe.lockFree)
        EXPECT_TRUE(free);
}

TEST_F(TrackerPaneTest, Unchecking_a_marker_in_use_is_refused)
{
    Setup("BCD", 1);
    P(0).SetMarkerActive(3, true);
    P(0).SetMarkerActive(8, true);
    // Marker 3 is held by an event and marker 8 by a dynamic zone. Their rows lie in different
    // groups, so the refusal is tried in both.
    P(0).AddEvent()->activeMarker = 3;
    P(0).AddDynamicZone()->markerNumber = 8;
    CPropWndTracker& w = Open(901);
    w.BuildGrid(3);
    UserCheck(Row<CQVXCustomCheckBoxItem>(w, kGroupMarkerColors, 3, kMarker), false);
    UserCheck(Row<CQVXCustomCheckBoxItem>(w, kGroupMoreMarkerColors, 8, kMarker), false);
    ASSERT_EQ(prompts.messageBoxes.size(), 2u);
    EXPECT_EQ(prompts.messageBoxes[0].text.substr(0, 4), "C936");
    EXPECT_EQ(prompts.messageBoxes[1].text.substr(0, 4), "C809");
    EXPECT_TRUE(P(0).IsMarkerActive(3));
    EXPECT_TRUE(P(0).IsMarkerActive(8));
}

TEST_F(TrackerPaneTest, Default_colours_apply_to_markers_1_to_5_only)
{
    // The colour 9, 9, 9 is none of the defaults, so every marker that was overwritten can be told
    // from one that was left alone.
    Setup("BCD", 1);
    for (int m = 0; m < kMarkerCount; ++m)
        P(0).SetMarkerTargetColor(m, 9, 9, 9);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(3);
    UserCheck(Row<CQVXCustomCheckBoxItem>(w, kGroupMarkerProps, 0, kDefaultColors), true);
    EXPECT_TRUE(P(0).IsAutoMarkerColors());
    const QVX_Rgb defaults[5] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}, {255, 255, 0}};
    for (int m = 0; m < 5; ++m) {
        EXPECT_EQ(P(0).GetMarkerTargetColor(m), defaults[m]) << m;
        // The rows must follow as well: one check box changes the swatches of five other rows.
        EXPECT_EQ(Swatch(Row<CQVXCustomColorCheckBoxItem>(w, kGroupMarkerColors, m, kMarker)), defaults[m]) << m;
    }
    for (int m = 5; m < kMarkerCount; ++m)
        EXPECT_EQ(P(0).GetMarkerTargetColor(m), (QVX_Rgb{9, 9, 9})) << m;
}

TEST_F(TrackerPaneTest, Hsv_intersections_name_the_overlapping_active_markers)
{
    Setup("BCD", 1);
    // Saturation and value are the same for all markers, so the hue alone decides which of them
    // overlap.
    auto marker = [&](int m, int hue) {
        P(0).SetMarkerActive(m, true);
        P(0).SetMarkerHue(m, hue);
        P(0).SetMarkerHueTolerance(m, 10);
        P(0).SetMarkerSaturation(m, 50);
        P(0).SetMarkerSaturationTolerance(m, 10);
        P(0).SetMarkerValue(m, 50);
        P(0).SetMarkerValueTolerance(m, 10);
    };
    marker(0, 100);
    marker(1, 105);
    marker(4, 95);
    // Hue 110 and the 95 of marker 4 are 15 apart and still overlap, since tolerances of 10 on
    // each side reach 85 to 105 and 100 to 120.
    marker(6, 110);
    marker(9, 300);  // far away
    CPropWndTracker& w = Open(901);
    w.BuildGrid(4);
    // The value is read from the row on every call, so the same helper shows the texts before and
    // after the change.
    auto text = [&](int m) { return Row(w, MarkerGroup(m), m, kMarkerHsvIntersects)->GetValue(); };
    // The texts number markers from 1 and leave out the marker itself, so markers 1, 4 and 6
    // appear as #2, #5 and #7.
    EXPECT_EQ(text(0), "#2, #5, #7");
    EXPECT_EQ(text(1), "#1, #5, #7");
    EXPECT_EQ(text(4), "#1, #2, #7");
    EXPECT_EQ(text(9), "");

    // A hue change through the pane updates the texts and writes record 10065 (experiment
    // editions only; none here).
    UserSlide(Row<CQVXCustomSliderItem>(w, kGroupMoreMarkerColors, 6, kMarkerHue), 300.0f);
    // Marker 6 now shares hue 300 with marker 9, so it leaves the text of marker 0 and joins that
    // of marker 9; rows of markers that were not touched have to be updated too.
    EXPECT_EQ(P(0).GetMarkerHue(6), 300);
    EXPECT_EQ(text(0), "#2, #5");
    EXPECT_EQ(text(9), "#7");
}

TEST_F(TrackerPaneTest, Three_sent_markers_disable_the_other_send_buttons)
{
    Setup("BCD", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(3);
    P(0).SetTrackingMode(3);  // the sent count is the markers' in the marker modes
    for (int m : {0, 4, 7})
        P(0).SetMarkerCGSentToMmf(m, true);
    // The flags were set in the processor behind the pane's back, so the buttons know of them only
    // after this call.
    w.UpdateMarkerSendButtons();
    for (int m = 0; m < kMarkerCount; ++m) {
        const bool sent = m == 0 || m == 4 || m == 7;
        // The three markers being sent keep their buttons, otherwise the user could not stop one
        // to make room for another.
        EXPECT_EQ(Row<CQVXCustomColorCheckBoxButtonItem>(w, MarkerGroup(m), m, kMarker)->GetSendButton().IsEnabled(), sent) << m;
    }
    // With two markers left a place is free, so all buttons must come back, including that of
    // marker 4.
    P(0).SetMarkerCGSentToMmf(4, false);
    w.UpdateMarkerSendButtons();
    for (int m = 0; m < kMarkerCount; ++m)
        EXPECT_TRUE(Row<CQVXCustomColorCheckBoxButtonItem>(w, MarkerGroup(m), m, kMarker)->GetSendButton().IsEnabled()) << m;
}

TEST_F(TrackerPaneTest, Activating_an_led_spreads_to_every_behaviour_source_then_records)
{
    Setup("BCI", 2);
    AddExperiment();
    CPropWndTracker& w0 = Open(901);
    CPropWndTracker& w1 = Open(902);
    w0.BuildGrid(2);
    w1.BuildGrid(2);
    host.records.clear();
    UserCheck(Row<CQVXCustomCheckBoxItem>(w0, kGroupLedColors, 1, kLed), true);
    EXPECT_TRUE(P(0).IsLedActive(1));
    EXPECT_TRUE(P(1).IsLedActive(1));
    EXPECT_TRUE(Row<CQVXCustomCheckBoxItem>(w1, kGroupLedColors, 1, kLed)->GetCheck());
    EXPECT_EQ(host.Count(kRecordLedObjects), 2);
    // The two records go with a single save of the analysis parameters, not one for each source.
    EXPECT_EQ(host.analysisSaves, 1);
}

TEST_F(TrackerPaneTest, Led_threshold_sets_all_three_leds_and_records_10073)
{
    Setup("BCL", 1);
    AddExperiment();
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    host.records.clear();
    UserSlide(Row<CQVXCustomSliderItem>(w, kGroupLedProps, 0, kLedThreshold), 120.0f);
    // One slider serves all three LEDs, so every one of them has to take the value.
    for (int i = 0; i < kLedCount; ++i)
        EXPECT_EQ(P(0).GetLedThreshold(i), 120);
    UserCheck(Row<CQVXCustomCheckBoxItem>(w, kGroupLedProps, 0, kPureColors), true);
    EXPECT_EQ(P(0).GetLedTargetColor(2), (QVX_Rgb{0, 0, 255}));
    // Two changes make two records; writing the threshold to three LEDs does not add one for each
    // LED.
    EXPECT_EQ(host.Count(kRecordLedTracker), 2);
}

} // namespace
} // namespace tracker_test
