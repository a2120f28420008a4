// The Source pane's value changes: what reaches the processors, the copies to the other sources,
// the overlay records, and the enabling of the rows.
#include "source_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace source_test {

namespace {

// Three-wavelength edition: behaviour view 0 and the fiber views 1 to 3, panes 0 and 1 open.
class ThreeWavelengthChanges : public SourcePaneTest {
protected:
    // Four camera sources come out of this: slot 0 with the behaviour view type, slots 1 to 3 with
    // the photometry one. No pane is opened here, so a test calls Open for the slots it needs,
    // once the sources exist.
    void SetUp() override
    {
        UseEdition("BCL");
        MakeSource(0, kSourceTypeCamera, kViewTypeBehaviour);
        for (int v = 1; v <= 3; ++v)
            MakeSource(v, kSourceTypeCamera, kViewTypePhotometry);
    }
};

} // namespace

TEST_F(ThreeWavelengthChanges, TrackingCoordsGoesToEverySourceAndFileTypeStaysWithTheBehaviourView)
{
    // Just pane 0 is opened, so what the processors of slots 1 to 3 hold afterwards was put there
    // by this pane's change handling and not by panes of their own.
    CPropWndRec& w = Open(0);
    UserCheck(w, kTrackingCoords, true);
    for (int v = 0; v <= 3; ++v)
        EXPECT_TRUE(GetSourceProcessor(v)->IsCoordinateFileForAnalysis()) << v;
    EXPECT_FALSE(w.FindItem(kCoordFileType)->IsHidden());
    EXPECT_TRUE(host.Has(kRecDvr, 0));
    UserCheck(w, kTrackingCoords, false);
    EXPECT_TRUE(w.FindItem(kCoordFileType)->IsHidden());

    // "File Type" goes to behaviour-tracking views only: the fibers keep theirs.
    UserChoose(w, kCoordFileType, "DVT File");
    // The untick above has hidden the row, yet a choice made through it still arrives: hiding a
    // row does not cut it off from the change handling. "DVT File" is stored as kind 1, while the
    // fiber sources stay at 0.
    EXPECT_EQ(GetSourceProcessor(0)->GetCoordinateFileKind(), 1);
    for (int v = 1; v <= 3; ++v)
        EXPECT_EQ(GetSourceProcessor(v)->GetCoordinateFileKind(), 0) << v;
    EXPECT_EQ(w.FindItem(kCoordFileType)->GetDescription(),
              "If selected a DVT file containing normalized values of tracking coordinates in text format will be "
              "saved while recording.");

    // "Frame Number" goes to every view.
    UserCheck(w, kFrameNumber, true);
    for (int v = 0; v <= 3; ++v)
        EXPECT_TRUE(GetSourceProcessor(v)->IsFrameNumberVisible()) << v;
}

TEST_F(ThreeWavelengthChanges, OtherOpenPanesFollowTheTimecodeAndItsFrameNumberRow)
{
    CPropWndRec& w0 = Open(0);
    // The second pane has to be open before the tick, because the test follows the copy into a row
    // of that pane as well as into its processor.
    CPropWndRec& w1 = Open(1);
    UserCheck(w0, kTimecodeInVideo, true);
    EXPECT_TRUE(GetSourceProcessor(1)->IsTimecodeVisible());
    EXPECT_TRUE(ItemAs<shell::CQVXCustomCheckBoxItem>(w1, kTimecodeInVideo)->GetCheck());
    EXPECT_TRUE(IsEditable(w0, kFrameNumber));
    // Unticking disables "Frame Number" here and in the other pane.
    UserCheck(w0, kTimecodeInVideo, false);
    EXPECT_FALSE(IsEditable(w0, kFrameNumber));
    EXPECT_FALSE(IsEditable(w1, kFrameNumber));
    // The other pane's copy was not handled as a change of its own.
    EXPECT_EQ(w1.GetHandledChanges(), 0);
}

TEST_F(ThreeWavelengthChanges, SyncIntervalOfTheThreeWavelengthEditionStaysWithItsSource)
{
    // No Sync Outputs category here; the dispatch still stores the interval for this source only.
    CPropWndRec& w = Open(0);
    auto slider = std::make_unique<shell::CQVXCustomSliderItem>("Pulse every Nth Frame", 0.0f, 10.0f, false);
    // The ID is what ties a row to its handling. A slider in a made-up category is therefore
    // treated as the real interval row as soon as it carries kPulseEveryNth.
    slider->SetID(kPulseEveryNth);
    ui::CPropertyGridItem* category = w.GetGrid().AddCategory("Test");
    // Ownership goes to the category with the move, which leaves the local slider pointer empty.
    // From here on the row is reached through the pointer that AddChildItem returns.
    auto* row = category->AddChildItem(std::move(slider));
    // Setting the value is enough to trigger the handling, with no further call. The slider works
    // in floats and the processor in whole numbers, so 4.0 is stored as 4.
    row->SetValue(4.0f);
    EXPECT_EQ(GetSourceProcessor(0)->GetSyncPulseInterval(), 4);
    EXPECT_EQ(GetSourceProcessor(1)->GetSyncPulseInterval(), 0);
    // No interval record is written in this edition. In trigger box photometry the same row ID
    // writes one for both slots and also changes the second source.
    EXPECT_EQ(host.Count(kRecSyncInterval), 0);
}

TEST_F(ThreeWavelengthChanges, NotificationsOtherThanValueChangesChangeNothing)
{
    CPropWndRec& w = Open(0);
    ui::CPropertyGridItem* item = w.FindItem(kTrackingCoords);
    // The message is sent by hand with the same row that would otherwise start a change, so the
    // notification code is the one thing that keeps the handler from acting.
    w.SendMessage(ui::WM_PROPERTYGRID_NOTIFY, ui::PGN_SELECTION_CHANGED, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(w.GetHandledChanges(), 0);
    EXPECT_TRUE(host.records.empty());
    // A slot whose source went: even value changes are ignored.
    DestroySource(0);
    // The pane outlives its source, so the item pointer still refers to a live row. This time the
    // code is the right one, and the missing source alone makes the handler leave before it counts
    // the change.
    w.SendMessage(ui::WM_PROPERTYGRID_NOTIFY, ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(w.GetHandledChanges(), 0);
}

TEST_F(ThreeWavelengthChanges, ColourChoiceCancelledChangesNoColour)
{
    CPropWndRec& w = Open(0);
    auto* tc = ItemAs<shell::CQVXCustomColorCheckBoxItem>(w, kTimecodeInVideo);
    const QVX_Rgb before = GetSourceProcessor(0)->GetTimecodeColor();
    // The answer has to be queued before the click, since the dialog is answered while
    // OnValueChanged runs. An empty optional stands for a cancelled dialog.
    prompts.AnswerColor(std::nullopt);
    // The flag turns the next value change into a click on the colour swatch. Passing the row's
    // present value leaves the tick as it was. The flag is set again for the second round below.
    tc->SetColorClicked(true);
    tc->OnValueChanged(tc->GetValue());
    EXPECT_EQ(GetSourceProcessor(0)->GetTimecodeColor(), before);
    prompts.AnswerColor(RGB(10, 20, 30));
    tc->SetColorClicked(true);
    tc->OnValueChanged(tc->GetValue());
    EXPECT_EQ(GetSourceProcessor(0)->GetTimecodeColor(), (QVX_Rgb{10, 20, 30}));
    EXPECT_EQ(tc->GetRed(), 10);
    // Two dialogs prove that the first round did ask. Its unchanged colour is thus due to the
    // cancelled answer and not to a click that went nowhere.
    EXPECT_EQ(prompts.colorDialogs.size(), 2u);
}

TEST_F(SourcePaneTest, BrightnessOfACameraOnAutoBrightnessDoesNotReachTheCamera)
{
    UseEdition("BCK");
    SetModel(0, kModelFireflyMV03MTC);
    MakeSource(0, kSourceTypeCamera);
    QVX_Camera* cam = ConnectCamera(0, kModelFireflyMV03MTC, 6);
    CPropWndRec& w = Open(0);
    // Both brightness readings are taken with automatic brightness off, so that they can be
    // compared. It is on just while the slider moves, which is the state under test.
    cam->SetBrightnessAuto(false);
    const int before = cam->GetBrightness();
    cam->SetBrightnessAuto(true);
    auto* b = ItemAs<shell::CQVXCustomSliderItem>(w, kBrightness);
    // The slider is sent 10 above the reading taken before, so a value that slipped through to the
    // camera would differ from it.
    b->SetValue(static_cast<float>(before + 10));
    cam->SetBrightnessAuto(false);
    EXPECT_EQ(cam->GetBrightness(), before);
    // Gain does reach it, and the camera records are rewritten in this edition.
    auto* gain = ItemAs<shell::CQVXCustomSliderItem>(w, kGain);
    // The maximum is cut to a whole number, which keeps the request within the camera's limit;
    // 12.7 would become 12. The tolerance of 1.0 below allows the camera to settle on a nearby
    // gain.
    gain->SetValue(std::trunc(cam->GetGainMax()));
    EXPECT_NEAR(cam->GetGain(), std::trunc(cam->GetGainMax()), 1.0);
    EXPECT_TRUE(host.Has(kRecCamera1, 0));
    EXPECT_TRUE(host.Has(kRecCamera2, 0));
}

TEST_F(SourcePaneTest, CopySettingsToAllSources)
{
    UseEdition("BCK");
    MakeSource(0, kSourceTypeCamera);
    // The camera count is set by hand and kept in step with the sources: 1 here, and 2 once the
    // second source is made.
    TheCameraList.count = 1;
    CPropWndRec& w = Open(0);
    // One camera source: the command is disabled and the menu does not appear.
    ui::CCmdUI state(ID_COPY_SETTINGS_TO_ALL_SOURCES);
    // This goes through the command routing, whose true result says that the pane took the update
    // request. The second half of the test calls the update handler directly.
    EXPECT_TRUE(w.OnCmdMsg(ID_COPY_SETTINGS_TO_ALL_SOURCES, ui::CmdCode::Update, &state));
    // The enabled state is an optional, so comparing it with a filled false also proves that the
    // handler gave an answer and did not leave the state unset.
    EXPECT_EQ(state.enabled, std::optional<bool>(false));
    EXPECT_FALSE(CPropWndRec::ShowsContextMenu());
    MakeSource(1, kSourceTypeCamera);
    TheCameraList.count = 2;
    ui::CCmdUI two(ID_COPY_SETTINGS_TO_ALL_SOURCES);
    w.OnUpdateCopySettingsToAllSources(&two);
    EXPECT_EQ(two.enabled, std::optional<bool>(true));
    EXPECT_TRUE(CPropWndRec::ShowsContextMenu());
}

TEST_F(SourcePaneTest, LockedSettingsMakeEveryRowReadOnlyAndUnlockingRestoresThem)
{
    UseEdition("BD");
    MakeSource(0, kSourceTypeFile);
    UseController();
    // Arming comes before Open, so the rows must already be locked when the pane has filled
    // itself; the test makes no LockItems call.
    controller->SetArmed(true);
    CPropWndRec& w = Open(0);
    for (UINT id : {kAviFile, kDvtFile, kTimecodeInVideo, kFrameNumber, kFileNameInVideo, kUseCalibration, kCalibUnits,
                    kOneBarActual, kGlobalFactor, kFileContrast, kResultsInImage})
        EXPECT_FALSE(IsEditable(w, id)) << id;
    controller->SetArmed(false);
    w.UnlockItems();
    // This list is shorter than the first. kFrameNumber depends on the timecode and is checked
    // separately below, and nothing is claimed here about kResultsInImage after unlocking.
    for (UINT id : {kAviFile, kDvtFile, kTimecodeInVideo, kFileNameInVideo, kUseCalibration, kCalibUnits,
                    kOneBarActual, kGlobalFactor, kFileContrast})
        EXPECT_TRUE(IsEditable(w, id)) << id;
    // "Frame Number" comes back only while the timecode is shown.
    EXPECT_FALSE(IsEditable(w, kFrameNumber));
}

TEST_F(SourcePaneTest, WithoutCurrentExperimentUnlockingLeavesTheCameraRowsLocked)
{
    UseEdition("BCK");
    SetModel(0, kModelFireflyMV03MTC);
    MakeSource(0, kSourceTypeCamera);
    ConnectCamera(0, kModelFireflyMV03MTC, 6);
    CPropWndRec& w = Open(0);
    w.LockItems();
    w.UnlockItems();
    // The loop relies on the camera rows having consecutive IDs from kShutter to
    // kWhiteBalanceBlue. A row ID inserted in that range is tested here as a camera row too.
    for (UINT id = kShutter; id <= kWhiteBalanceBlue; ++id)
        EXPECT_FALSE(IsEditable(w, id)) << id;
    EXPECT_TRUE(IsEditable(w, kTimecodeInVideo));
    EXPECT_TRUE(IsEditable(w, kUseCalibration));
    AddExperiment();
    // Adding the experiment is followed by another UnlockItems call, because it is this call that
    // looks for a current experiment and then frees the camera rows.
    w.UnlockItems();
    EXPECT_TRUE(IsEditable(w, kGain));
}

TEST_F(SourcePaneTest, UpdateItems_recorded_sessions_do_not_unlock_a_locked_source)
{
    // Armed with recorded sessions in the experiment: the rows the run state locked stay locked.
    UseEdition("BCK");
    MakeSource(0, kSourceTypeCamera);
    AddExperiment();
    auto session = std::make_unique<QVX_Trial>();
    session->m_recordedFileCount = 1;
    MainExperimentList().GetCurrentExperiment()->m_sessions.push_back(std::move(session));
    // This guards the setup: if the session with its one recorded file did not count as recorded,
    // the checks below would pass without testing the case.
    ASSERT_TRUE(MainExperimentList().CurrentExperimentHasRecordedSessions());
    UseController();
    controller->SetArmed(true);
    CPropWndRec& w = Open(0);
    EXPECT_FALSE(IsEditable(w, kTimecodeInVideo));
    EXPECT_FALSE(IsEditable(w, kUseCalibration));
    controller->SetArmed(false);
    // A plain refresh is used here instead of UnlockItems, so UpdateItems itself must take up the
    // changed run state. The recorded session does not keep the timecode row locked.
    w.UpdateItems();
    EXPECT_TRUE(IsEditable(w, kTimecodeInVideo));
}

TEST_F(SourcePaneTest, UseCalibrationAndUnitsFollowEveryBehaviouralSource)
{
    UseEdition("BCK");
    MakeSource(0, kSourceTypeCamera);
    MakeSource(1, kSourceTypeCamera);
    CPropWndRec& w0 = Open(0);
    CPropWndRec& w1 = Open(1);
    // Opening the panes may already have left records, so the unchanged case is measured against
    // this count and not against zero.
    const size_t before = host.records.size();
    // Ticking to the state it already has does nothing.
    UserCheck(w0, kUseCalibration, false);
    EXPECT_EQ(host.records.size(), before);
    EXPECT_TRUE(host.jobs.empty());

    UserCheck(w0, kUseCalibration, true);
    EXPECT_TRUE(GetSourceProcessor(1)->IsScaleCalibrationUsed());
    EXPECT_TRUE(ItemAs<shell::CQVXCustomCheckBoxItem>(w1, kUseCalibration)->GetCheck());
    EXPECT_EQ(w0.FindItem(kCalibCategory)->GetCaption(), "Calibrated");
    EXPECT_TRUE(host.Has(kRecCalibration, 0));
    EXPECT_TRUE(host.Has(kRecCalibration, 1));
    // Two sources changed and two calibration records were written, but just one job was queued:
    // jobs go by change, not by source. The unit change below adds the second one.
    EXPECT_EQ(host.jobs, std::vector<int>{9});

    UserChoose(w0, kCalibUnits, "in.");
    EXPECT_EQ(GetSourceProcessor(1)->GetCalibrationUnits(), 1);
    EXPECT_EQ(w1.FindItem(kOneBarActual)->GetCaption(), "Actual (in.)");
    EXPECT_EQ(host.jobs, (std::vector<int>{9, 10}));
    // The same units again change no source: no job.
    UserChoose(w0, kCalibUnits, "in.");
    EXPECT_EQ(host.jobs, (std::vector<int>{9, 10}));
}

// Rewriting the calibration rows with the values the processor holds (every pane refresh, the
// one after a recording stops among them) keeps what the events counted; a changed unit or bar
// type starts them afresh.
TEST_F(SourcePaneTest, a_calibration_refresh_keeps_the_event_counts_and_a_calibration_change_resets_them)
{
    UseEdition("BCK");
    QVX_SourceProcessor* p = MakeSource(0, kSourceTypeCamera);
    CPropWndRec& w = Open(0);
    QVX_TrackEvent* e = p->AddEvent();
    ASSERT_NE(e, nullptr);
    // The counts are put in by hand before each action, so a reset shows as zeros and an untouched
    // event as 2 and 3.5.
    auto counted = [&] {
        e->count = 2;
        e->cumDuration = 3.5;
    };
    counted();
    w.UpdateCalibrationItems();
    w.UpdateItems();
    EXPECT_EQ(e->count, 2);
    EXPECT_DOUBLE_EQ(e->cumDuration, 3.5);

    // The choices run in order on the same source, so the bar type changes while the units are
    // already inches. Each must differ from the setting in force, or the first half of its round
    // would find no reset.
    const struct {
        UINT id;
        const char* choice;
    } changes[] = {{kCalibUnits, "in."}, {kCalibType, "Two-Bar"}};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.choice);
        counted();
        UserChoose(w, c.id, c.choice);
        EXPECT_EQ(e->count, 0);
        EXPECT_DOUBLE_EQ(e->cumDuration, 0.0);
        // The same choice again changes nothing and keeps the counts.
        counted();
        UserChoose(w, c.id, c.choice);
        EXPECT_EQ(e->count, 2);
    }
}

TEST_F(SourcePaneTest, RealLengthsRecomputeTheFactors)
{
    UseEdition("BD");
    QVX_SourceProcessor* p = MakeSource(0, kSourceTypeCamera);
    // The bar runs from (0, 0) to (100, 0) and is 100 pixels long. The typed length of 25 then
    // gives 25 / 100 = 0.25 cm per pixel.
    p->SetOneBarEnds(0, 0, 100, 0);
    CPropWndRec& w = Open(0);
    UserType(w, kOneBarActual, "25");
    EXPECT_DOUBLE_EQ(p->GetOneBarLength(), 25.0);
    EXPECT_EQ(w.FindItem(kGlobalFactor)->GetValue(), "0.25 cm/pixel");
    UserType(w, kOneBarActual, "abc");
    // Text that is not a number is taken as a length of 0 and does not leave the earlier 25 in
    // place. The pixel length comes from the bar's ends and stays at 100.
    EXPECT_DOUBLE_EQ(p->GetOneBarLength(), 0.0);
    EXPECT_EQ(w.FindItem(kOneBarPixels)->GetValue(), "100");
    // Two bars: the one-bar rows hide, the horizontal and vertical ones show.
    UserChoose(w, kCalibType, "Two-Bar");
    EXPECT_EQ(p->GetCalibrationType(), 1);
    EXPECT_TRUE(w.FindItem(kGlobalFactor)->IsHidden());
    EXPECT_FALSE(w.FindItem(kVerticalFactor)->IsHidden());
}

} // namespace source_test

namespace source_test {

namespace {

// The event is queued, not delivered, and the queue owns it from then on. For a release, the set
// of buttons still held is empty, as Qt reports it. Coordinates are those of the view, not of the
// frame.
void PostMouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button)
{
    const QPointF local(x, y);
    QCoreApplication::postEvent(w, new QMouseEvent(type, local, w->mapToGlobal(local), button,
                                                   type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                                                   Qt::NoModifier));
}

} // namespace

TEST_F(SourcePaneTest, BarAdjustmentDragsAnEndOnAViewSmallerThanTheFrame)
{
    UseEdition("BCK");
    QVX_SourceProcessor* p = MakeSource(0, kSourceTypeCamera);
    p->SetOneBarEnds(100, 100, 200, 100);
    CPropWndRec& w = Open(0);
    QWidget video;
    video.resize(320, 240);  // half the 640 x 480 frame
    video.show();
    CPropWndRec::SetCalibrationVideoWindow(&video);
    // Press on the second end, drag it 100 frame pixels to the right, release; a press 10 px
    // beside the bar then grabs nothing; the right button ends the adjustment.
    PostMouse(&video, QEvent::MouseButtonPress, 100, 50, Qt::LeftButton);
    // View positions count double in the frame: the press at (100, 50) meets the end at (200,
    // 100), and this move to x = 150 takes it to x = 300.
    PostMouse(&video, QEvent::MouseMove, 150, 50, Qt::LeftButton);
    PostMouse(&video, QEvent::MouseButtonRelease, 150, 50, Qt::LeftButton);
    // In the frame this is (150, 110), beside the middle of the bar and away from both ends. Had
    // it grabbed one, the next move would drag that end to (20, 20).
    PostMouse(&video, QEvent::MouseButtonPress, 75, 55, Qt::LeftButton);
    PostMouse(&video, QEvent::MouseMove, 10, 10, Qt::LeftButton);
    PostMouse(&video, QEvent::MouseButtonRelease, 10, 10, Qt::RightButton);
    auto* swatch = ItemAs<shell::CQVXCustomColorCheckBoxItem>(w, kOneBarPixels);
    swatch->SetColorClicked(true);
    // The adjustment runs inside this call and takes its input from the event queue. That is why
    // the mouse events are posted first; without one that ends it, the call would keep waiting.
    swatch->OnValueChanged(swatch->GetValue());
    // The window is held in a static setting while the widget is local to the test, so the setting
    // is cleared before the widget goes.
    CPropWndRec::SetCalibrationVideoWindow(nullptr);
    EXPECT_EQ(p->GetOneBarEnds(), (std::array<int, 4>{100, 100, 300, 100}));
    EXPECT_EQ(w.FindItem(kOneBarPixels)->GetValue(), "200");
    EXPECT_EQ(host.overlaySaves, 1);
    // The swatch shows its own colour again.
    EXPECT_EQ(swatch->GetRed(), 220);
}

TEST_F(SourcePaneTest, BarAdjustmentEndsOnEscape)
{
    UseEdition("BD");
    QVX_SourceProcessor* p = MakeSource(0, kSourceTypeCamera);
    p->SetOneBarEnds(100, 100, 200, 100);
    CPropWndRec& w = Open(0);
    QWidget video;
    video.resize(640, 480);
    video.show();
    CPropWndRec::SetCalibrationVideoWindow(&video);
    // Escape is queued before the click on the swatch, so the adjustment finds it as soon as it
    // starts and ends with the bar's ends unmoved.
    QCoreApplication::postEvent(&video, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    auto* swatch = ItemAs<shell::CQVXCustomColorCheckBoxItem>(w, kOneBarPixels);
    swatch->SetColorClicked(true);
    swatch->OnValueChanged(swatch->GetValue());
    CPropWndRec::SetCalibrationVideoWindow(nullptr);
    EXPECT_EQ(p->GetOneBarEnds(), (std::array<int, 4>{100, 100, 200, 100}));
    EXPECT_EQ(host.overlaySaves, 0);  // not an overlay edition
}

} // namespace source_test

namespace source_test {

TEST_F(SourcePaneTest, SyncPulseIntervalOfTriggerBoxPhotometryGoesToEveryBehaviourSourceAndTheBox)
{
    UseEdition("BCK");
    QVX_TrigBox& tb = OpenTrigBox(6);
    SetModel(0, kModelFireflyMV03MTC);
    SetModel(1, kModelFireflyMV03MTC);
    MakeSource(0, kSourceTypeCamera);
    MakeSource(1, kSourceTypeCamera);
    CPropWndRec& w0 = Open(0);
    CPropWndRec& w1 = Open(1);
    auto* slider = ItemAs<shell::CQVXCustomSliderItem>(w0, kPulseEveryNth);
    ASSERT_NE(slider, nullptr);
    slider->SetValue(3.0f);
    EXPECT_EQ(GetSourceProcessor(0)->GetSyncPulseInterval(), 3);
    EXPECT_EQ(GetSourceProcessor(1)->GetSyncPulseInterval(), 3);
    EXPECT_EQ(ItemAs<shell::CQVXCustomSliderItem>(w1, kPulseEveryNth)->GetValue(), 3.0);
    // Pane 1 shows the new interval but handled no change, so the value was copied into its row
    // and not sent round again.
    EXPECT_EQ(w1.GetHandledChanges(), 0);
    EXPECT_TRUE(host.Has(kRecSyncInterval, 0));
    EXPECT_TRUE(host.Has(kRecSyncInterval, 1));
    // Requests to the box are worked off after the pane has returned, so its channel record may be
    // read only once the box is idle.
    ASSERT_TRUE(tb.WaitUntilIdle(20000));
    EXPECT_EQ(tb.ChannelRecord(0).multiplier, 3);
}

TEST_F(SourcePaneTest, PaneIdsSlotsAndTheWindowTable)
{
    UseEdition("BD");
    MakeSource(7, kSourceTypeCamera);
    {
        // The inner block ends the pane's life before the last checks, which expect its entry to
        // be gone from the window table.
        CPropPaneRec pane(939);
        EXPECT_EQ(pane.GetTitle(), "Source 8");
        EXPECT_EQ(pane.GetWindow().GetSlot(), 7);
        EXPECT_EQ(pane.GetDefaultSize(), QSize(350, 300));
        QWidget parent;
        pane.CreateClient(&parent);
        EXPECT_EQ(GetSourcePaneWindow(7), &pane.GetWindow());
        EXPECT_TRUE(IsSourcePaneOpen(7));
        // Rows of another source type are not there.
        EXPECT_EQ(pane.GetWindow().FindItem(kLedCurrent), nullptr);
    }
    EXPECT_EQ(GetSourcePaneWindow(7), nullptr);
    EXPECT_FALSE(IsSourcePaneOpen(7));
    // Pane IDs are not the slot plus a fixed number: 907 is slot 0, but 939 is slot 7. An ID that
    // belongs to no Source pane gives -1.
    EXPECT_EQ(SourcePaneSlotOfId(907), 0);
    EXPECT_EQ(SourcePaneSlotOfId(903), -1);
}

} // namespace source_test
