// The Tracking pane's values from the processor, the send buttons and the enabling operations.
#include "tracker_fixture.h"

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/zone.h"

namespace tracker_test {
namespace {

using namespace shell;

// Packs the row's three colour components into one value, so a single EXPECT_EQ compares the whole
// swatch with an expected QVX_Rgb.
QVX_Rgb Swatch(const CQVXCustomColorCheckBoxItem* item) { return {item->GetRed(), item->GetGreen(), item->GetBlue()}; }

// Automatic colours win over the stored targets without erasing them: LEDs 0, 1 and 2 show red,
// green and blue although each target is 10, 20, 30, and LED 1 shows its target again once the
// flag is off. The loop indexes pure by LED number, so kLedCount must not exceed 3.
TEST_F(TrackerPaneTest, Pure_colours_show_red_green_blue_whatever_the_targets)
{
    Setup("BC", 1);
    // The target equals none of the pure colours, so a row that still read its target would fail
    // the loop below.
    for (int i = 0; i < kLedCount; ++i)
        P(0).SetLedTargetColor(i, 10, 20, 30);
    P(0).SetAutoLedColors(true);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    const QVX_Rgb pure[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < kLedCount; ++i)
        EXPECT_EQ(Swatch(Row<CQVXCustomColorCheckBoxItem>(w, kGroupLedColors, i, kLed)), pure[i]) << i;
    // The grid is not rebuilt here: UpdateItems alone has to bring the changed flag to rows that
    // already exist.
    P(0).SetAutoLedColors(false);
    w.UpdateItems();
    EXPECT_EQ(Swatch(Row<CQVXCustomColorCheckBoxItem>(w, kGroupLedColors, 1, kLed)), (QVX_Rgb{10, 20, 30}));
}

// Building the grid also writes to the processor: an LED that a dynamic zone follows is switched
// on, because the zone depends on it. LED 0 has no zone and stays unchecked, which shows that the
// build does not switch on the whole row of LEDs.
TEST_F(TrackerPaneTest, An_inactive_led_followed_by_a_dynamic_zone_becomes_active)
{
    Setup("BC", 1);
    P(0).SetLedActive(1, false);
    // ledNumber counts from 0 like the LED rows, so 1 means the LED that was just switched off.
    P(0).AddDynamicZone()->ledNumber = 1;
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    // The processor is checked as well as the row, since a ticked box over an inactive LED would
    // leave the two out of step.
    EXPECT_TRUE(P(0).IsLedActive(1));
    EXPECT_TRUE(Row<CQVXCustomCheckBoxItem>(w, kGroupLedColors, 1, kLed)->GetCheck());
    EXPECT_FALSE(Row<CQVXCustomCheckBoxItem>(w, kGroupLedColors, 0, kLed)->GetCheck());
}

// One pane is reused for the four treatments, so each BuildGrid must also undo what the previous
// treatment showed. Going from 2 to 3, for example, has to hide the detail slider and bring the
// close slider back with another caption.
TEST_F(TrackerPaneTest, Contour_treatment_chooses_the_slider)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    // The enum choice is one above the treatment, as in treatment 2 giving choice 3 and treatment
    // 0 giving choice 1. closeCaption is null where the close slider is hidden, and the caption
    // check is then skipped.
    struct Case {
        int treatment, choice;
        bool close, detail;
        const char* closeCaption;
    };
    // Treatments 1 and 3 share the kCloseContour row and differ only in its caption. The leading
    // tab and spaces belong to the caption and are compared too.
    const Case cases[] = {{1, 2, true, false, "\t     Close Contour"},
                          {2, 3, false, true, nullptr},
                          {3, 4, true, false, "\t     Advanced Filter"},
                          {0, 1, false, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.treatment);
        P(0).SetContourTreatment(c.treatment);
        w.BuildGrid(1);
        EXPECT_EQ(Row<CQVXCustomEnumItem>(w, kGroupBody, 0, kContourTreatment)->GetEnum(), c.choice);
        EXPECT_EQ(Shown(w, kGroupBody, 0, kCloseContour), c.close);
        EXPECT_EQ(Shown(w, kGroupBody, 0, kDetailFilter), c.detail);
        if (c.closeCaption) {
            EXPECT_EQ(Row(w, kGroupBody, 0, kCloseContour)->GetCaption(), c.closeCaption);
        }
    }
}

// Two things are told apart here: the LED row of pane 902 has no send button at all, while the one
// of pane 901 has a button that is shown or hidden according to the send mode and the source type.
TEST_F(TrackerPaneTest, Send_buttons_show_for_a_camera_source_0_not_sending_in_mode_2)
{
    Setup("BCD", 2);
    CPropWndTracker& w0 = Open(901);
    CPropWndTracker& w1 = Open(902);
    // The row is looked up on each call, so the checks after a second BuildGrid see the row the
    // grid holds at that moment and not an older pointer.
    auto led0 = [&] { return Row<CQVXCustomColorCheckBoxButtonItem>(w0, kGroupLedColors, 0, kLed); };
    // Set before the build, because the button takes its active state from the processor when the
    // grid is filled.
    P(0).SetLedCGSentToMmf(0, true);
    w0.BuildGrid(2);
    EXPECT_TRUE(led0()->IsSendButtonShown());
    EXPECT_TRUE(led0()->GetSendButton().IsActive());
    EXPECT_FALSE(Row<CQVXCustomColorCheckBoxButtonItem>(w1, kGroupLedColors, 0, kLed)->HasSendButton());

    // LED 0 is still marked as sent, yet mode 2 must hide its button: the mode decides, not the
    // state of the single LED.
    P(0).SetSendCoordsMode(2);
    w0.BuildGrid(2);
    EXPECT_FALSE(led0()->IsSendButtonShown());
    // Mode 2 is left first, so that the file source is the remaining reason for the hidden
    // buttons. Whole body mode is built this time, to cover the motion and centre colour rows too.
    P(0).SetSendCoordsMode(0);
    GetSource(0)->SetSourceType(kSourceTypeFile);
    w0.BuildGrid(1);
    EXPECT_FALSE(Row<CQVXCustomColorCheckBoxButtonItem>(w0, kGroupBody, 0, kMotionMeasure)->IsSendButtonShown());
    EXPECT_FALSE(Row<CQVXCustomColorCheckBoxButtonItem>(w0, kGroupVisualization, 0, kVisCGColor)->IsSendButtonShown());
}

// UpdateItems passes over the later markers and the connections in editions that do not offer
// them. With "BC" only the threshold of marker 1 arrives; with "BCF" marker 6 and the connection
// end arrive as well.
TEST_F(TrackerPaneTest, Editions_without_D_F_I_J_or_photometry_skip_markers_6_to_12_and_connections)
{
    for (const char* letters : {"BC", "BCF"}) {
        SCOPED_TRACE(letters);
        // The fixture is taken down by hand before each Setup, so one test body can run several
        // editions. GoogleTest calls TearDown once more at the end, so it must bear repeated
        // calls.
        TearDown();
        Setup(letters, 1);
        // The connection exists before the pane opens, while the values below are set after it.
        // They can therefore reach the rows only through UpdateItems.
        P(0).GetLedConnections().AddConnection();
        CPropWndTracker& w = Open(901);
        P(0).SetMarkerThreshold(6, 77);
        P(0).SetMarkerThreshold(1, 66);
        P(0).GetLedConnections().SetConnectionMarker1(0, 1);
        w.UpdateItems();
        const bool aware = std::string(letters) == "BCF";
        EXPECT_EQ(Row<CQVXCustomSliderItem>(w, kGroupMarkerColors, 1, kMarkerThreshold)->GetValue(), 66.0);
        // Both outcomes are checked in one line: for "BCF" the slider must read 77, for "BC" it
        // must hold some other value. The next line does the same with marker 1, which the
        // connection list shows as choice 3.
        EXPECT_EQ(Row<CQVXCustomSliderItem>(w, kGroupMoreMarkerColors, 6, kMarkerThreshold)->GetValue() == 77.0, aware);
        EXPECT_EQ(Row<CQVXCustomEnumItem>(w, kGroupLedConnections, 0, kLedConnectionEnd1)->GetEnum() == 3, aware);
    }
}

// Locking switches filling off in the processor and remembers the former setting, and unlocking
// puts it back. The pointer to the row is kept throughout, so neither step may replace the row.
TEST_F(TrackerPaneTest, Lock_does_not_lose_the_fill_all_objects_setting)
{
    Setup("BC", 1);
    P(0).SetAllContoursFilled(true);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    auto* fill = Row<CQVXCustomCheckBoxItem>(w, kGroupVisualization, 0, kVisFillAll);
    ASSERT_TRUE(fill->GetCheck());

    w.LockItems();
    EXPECT_FALSE(fill->GetCheck());
    EXPECT_TRUE(fill->GetReadOnly());
    EXPECT_FALSE(P(0).AreAllContoursFilled());  // not filled while locked
    // The remembered setting must survive this call. Filling is already off now, so a lock that
    // stored the current value again would overwrite true with false, and the checks after
    // UnlockItems would fail.
    w.LockItems();                              // a second lock (refresh while recording)
    EXPECT_TRUE(Row(w, kGroupLedProps, 0, kLedThreshold)->GetReadOnly());
    EXPECT_TRUE(Row(w, kGroupMarkerColors, 0, kMarkerThreshold)->GetReadOnly());
    EXPECT_TRUE(Row(w, kGroupBody, 0, kContourTreatment)->GetReadOnly());
    EXPECT_TRUE(Row(w, kGroupLedConnections, 0, kLedAddRemove)->GetReadOnly());
    // Connection names, "Show Connections" and the other drawing rows stay editable.
    EXPECT_FALSE(Row(w, kGroupVisualization, 0, kVisShowConnections)->GetReadOnly());
    EXPECT_FALSE(Row(w, kGroupVisualization, 0, kVisCGShape)->GetReadOnly());

    // One unlock ends both locks: the calls are not counted, and the rows become editable at once.
    w.UnlockItems();
    EXPECT_TRUE(P(0).AreAllContoursFilled());
    EXPECT_TRUE(fill->GetCheck());
    EXPECT_FALSE(fill->GetReadOnly());
    EXPECT_FALSE(Row(w, kGroupMarkerColors, 0, kMarkerThreshold)->GetReadOnly());
    EXPECT_FALSE(Row(w, kGroupBody, 0, kContourTreatment)->GetReadOnly());
}

TEST_F(TrackerPaneTest, Armed_source_locks_the_pane_on_refresh)
{
    Setup("BC", 1);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(3);
    // Checked before arming, so that the read-only state below can only come from the armed
    // source.
    EXPECT_FALSE(Row(w, kGroupMarkerProps, 0, kDefaultColors)->GetReadOnly());
    controller->SetArmed(true);
    w.UpdateItems();
    EXPECT_TRUE(Row(w, kGroupMarkerProps, 0, kDefaultColors)->GetReadOnly());
    EXPECT_TRUE(Row(w, kGroupMarkerColors, 2, kMarker)->GetReadOnly());
}

// Recorded sessions lock different things in each configuration. In Files the settings become
// read-only; in Cameras the settings stay open and only the choice of what is tracked is closed,
// since sessions recorded with one choice already exist.
TEST_F(TrackerPaneTest, Recorded_sessions_viewed_in_files_lock_settings_but_show_the_background)
{
    Setup("BCL", 1);
    AddExperiment();
    QVX_Experiment& e = *MainExperimentList().m_experiments[0];
    e.m_sessions.push_back(std::make_unique<QVX_Trial>());
    // A recorded file count above 0 is what makes the session count as recorded.
    e.m_sessions.back()->m_recordedFileCount = 1;
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kAnalyze);
    TheVideoConfig().configuration = VideoConfiguration::Files;
    TheVideoConfig().fileOn[0] = true;
    P(0).SetTrackerSetUp(true);
    P(0).SetRetrackMode(true);  // the behaviour source's settings are otherwise locked in Files
    CPropWndTracker& w = Open(901);
    w.BuildGrid(1);
    auto* box = Row<CQVXCustom3ButtonBoxItem>(w, kGroupBody, 0, kBackgroundImage);
    // The row itself stays open and the lock sits on its buttons: only button 2 can still be
    // pressed. A read-only row would take that one away too.
    EXPECT_FALSE(box->GetReadOnly());
    EXPECT_FALSE(box->GetButton(1)->IsEnabled());
    EXPECT_TRUE(box->GetButton(2)->IsEnabled());
    EXPECT_FALSE(box->GetButton(3)->IsEnabled());
    EXPECT_TRUE(Row(w, kGroupBody, 0, kBodyThreshold)->GetReadOnly());
    EXPECT_TRUE(Row(w, kGroupBody, 0, kObjectVsBackground)->GetReadOnly());

    // In the Cameras configuration only the choice of objects is locked.
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    w.UpdateItems();
    EXPECT_FALSE(Row(w, kGroupBody, 0, kBodyThreshold)->GetReadOnly());
    auto* led = Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupLedColors, 0, kLed);
    // The lock reaches into a single row here: the check box that selects the LED is closed while
    // its colour can still be changed. The motion row below is made read-only as a whole.
    EXPECT_FALSE(led->GetReadOnly());
    EXPECT_FALSE(led->IsCheckEnabled());
    EXPECT_TRUE(led->IsColorEnabled());
    EXPECT_TRUE(Row(w, kGroupBody, 0, kMotionMeasure)->GetReadOnly());
    // Lifts just the lock on the choice of objects, although the recorded session is still in the
    // list.
    w.UnlockObjectSelection();
    EXPECT_TRUE(led->IsCheckEnabled());
    EXPECT_FALSE(Row(w, kGroupBody, 0, kMotionMeasure)->GetReadOnly());
}

// Applies the lock directly, without UpdateItems, to follow it through the session modes. Within
// Files, kAddSessions closes only the LED choice, and kViewAsRecorded closes the body threshold
// too.
TEST_F(TrackerPaneTest, Recorded_session_lock_follows_the_configuration_and_session_mode)
{
    Setup("BCL", 1);
    AddExperiment();
    CPropWndTracker& w = Open(901);
    w.BuildGrid(1);
    // Both lambdas read the row when called, so the same question can be asked after each change
    // of mode.
    auto threshold = [&] { return Row(w, kGroupBody, 0, kBodyThreshold)->GetReadOnly(); };
    auto ledCheck = [&] { return Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupLedColors, 0, kLed)->IsCheckEnabled(); };
    w.ApplyRecordedSessionLock();  // no recorded sessions: nothing changes
    EXPECT_FALSE(threshold());
    EXPECT_TRUE(ledCheck());

    QVX_Experiment& e = *MainExperimentList().m_experiments[0];
    e.m_sessions.push_back(std::make_unique<QVX_Trial>());
    e.m_sessions.back()->m_recordedFileCount = 1;
    TheVideoConfig().configuration = VideoConfiguration::Files;
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kAddSessions);
    w.ApplyRecordedSessionLock();
    EXPECT_FALSE(threshold());
    EXPECT_FALSE(ledCheck());
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kViewAsRecorded);
    w.ApplyRecordedSessionLock();
    EXPECT_TRUE(threshold());
    // UnlockItems does not look at the sessions: the threshold is free again even though the mode
    // is still kViewAsRecorded.
    w.UnlockItems();
    EXPECT_FALSE(threshold());
}

// A pane whose id is not a tracker id still gets a working window, but none of the eight table
// entries points to it and it has no processor. Code that uses Processor() therefore has to expect
// null.
TEST_F(TrackerPaneTest, Pane_of_a_foreign_id_has_no_table_entry_and_no_source)
{
    Setup("BC", 1);
    CPropPaneTracker pane(903);  // a video pane's id
    QWidget parent;
    pane.CreateClient(&parent);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(GetTrackerWnd(i), &pane.GetWnd());
    EXPECT_EQ(pane.GetWnd().Processor(), nullptr);
    pane.GetWnd().BuildGrid(2);  // no source: the views run, no values are written
    EXPECT_TRUE(Shown(pane.GetWnd(), kGroupLedProps, 0, kGroupLedProps));
}

// This window is constructed but never created, so it has no rows. The calls must return without
// effect instead of reaching for missing items.
TEST_F(TrackerPaneTest, Operations_before_the_rows_exist_touch_nothing)
{
    Setup("BC", 1);
    CPropWndTracker w;
    EXPECT_FALSE(w.AreItemsBuilt());
    w.UpdateItems();
    w.LockItems();
    w.UnlockItems();
    // BuildGrid arranges and fills rows that exist and does not make them: the category count is
    // still 0 afterwards.
    w.BuildGrid(2);
    w.ClearLedConnectionItems();
    EXPECT_EQ(w.GetGrid().GetCategoryCount(), 0);
    // Item reports a missing row with null, so a caller that may run before the rows exist has to
    // test the result.
    EXPECT_EQ(w.Item(kGroupBody, 0, kBodyThreshold), nullptr);
}

} // namespace
} // namespace tracker_test
