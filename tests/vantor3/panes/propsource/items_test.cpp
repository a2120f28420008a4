// The Source pane's rows per edition and source, and the values it writes into them.
#include "source_fixture.h"

namespace source_test {

namespace {

std::set<UINT> Union(std::initializer_list<std::set<UINT>> sets)
{
    std::set<UINT> r;
    for (const auto& s : sets)
        r.insert(s.begin(), s.end());
    return r;
}

} // namespace

TEST_F(SourcePaneTest, ThreeWavelengthBehaviourCameraRows)
{
    UseEdition("BCL");
    SetModel(0, kModelFireflyMV03MTC);
    MakeSource(0, kSourceTypeCamera, kViewTypeBehaviour);
    CPropWndRec& w = Open(0);
    EXPECT_EQ(Ids(w), Union({Range(512, 518), {530, 531, 533, 534}, {600, 601, 604, 605}, Range(609, 613),
                             Range(700, 716)}));
    EXPECT_EQ(w.FindItem(kFileCategory)->GetCaption(), "Bhavioral File");
    // Rows of other source types are not there.
    EXPECT_EQ(w.FindItem(kLedCurrent), nullptr);
    EXPECT_EQ(w.FindItem(kAviFile), nullptr);
    // Photometry colouring of items, not of categories.
    EXPECT_EQ(w.FindItem(kGain)->GetCustomValueBackColor(), std::optional<COLORREF>(RGB(198, 238, 255)));
    EXPECT_FALSE(w.FindItem(kCameraCategory)->GetCustomValueBackColor().has_value());
}

TEST_F(SourcePaneTest, FiberSlotOf410nmWithTheBoxClosed)
{
    UseEdition("BCL");
    const int view = View410Index();
    ASSERT_GT(view, 0);
    SetModel(view, kModelVirtualGrasshopper3);
    QVX_SourceProcessor* p = MakeSource(view, kSourceTypeFile, kViewTypePhotometry);
    ASSERT_TRUE(IsPhotometrySource(view));
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kAnalyze);
    CPropWndRec& w = Open(view);
    EXPECT_EQ(w.FindItem(kCameraCategory)->GetCaption(), "Norvek 410nm Device");
    EXPECT_EQ(w.FindItem(kLedCurrent)->GetDescription(), "Amplitude of current for 410nm LED (range: 0 - 1000 mA)");
    EXPECT_EQ(w.FindItem(kFileLedCurrent)->GetDescription(), "Amplitude of current for 410nm LED (range: 0 - 500 mA)");
    // The file rows of a photometry view: the default current with the box closed, the schedule.
    EXPECT_EQ(w.FindItem(kFileLedCurrent)->GetValue(), "250.0");
    EXPECT_FALSE(w.FindItem(kFileLedCurrent)->IsHidden());
    EXPECT_TRUE(w.FindItem(kFileLedCurrent)->GetReadOnly());
    EXPECT_EQ(w.FindItem(kFileLedSchedule)->GetValue(), "Manual");
    p->SetLedMode(1);
    w.UpdateItems();
    EXPECT_EQ(w.FindItem(kFileLedSchedule)->GetValue(), "Scheduled during Recording");
    EXPECT_EQ(w.FindItem(kFileLedTimeOn)->GetValue(), "1.0");
    // No calibration category for a photometry view.
    EXPECT_EQ(w.FindItem(kCalibCategory), nullptr);
}

TEST_F(SourcePaneTest, PhotometrySlotWithoutLedChannelGetsNoDeviceOrFileCategory)
{
    UseEdition("BCM");  // two wavelengths: no 560 nm view
    ASSERT_EQ(View560Index(), -1);
    SetModel(3, kModelVirtualGrasshopper3);
    MakeSource(3, kSourceTypeCamera, kViewTypePhotometry);
    CPropWndRec& w = Open(3);
    EXPECT_EQ(w.FindItem(kCameraCategory), nullptr);
    EXPECT_EQ(w.FindItem(kFileCategory), nullptr);
    EXPECT_NE(w.FindItem(kDvrCategory), nullptr);
}

TEST_F(SourcePaneTest, RecordingSystemEditionDvrRows)
{
    UseEdition("BD");
    MakeSource(0, kSourceTypeCamera);
    CPropWndRec& w = Open(0);
    EXPECT_EQ(w.FindItem(kCameraCategory), nullptr);
    EXPECT_EQ(Ids(w), Union({{530, 531, 533, 534}, Range(600, 603), Range(606, 614), Range(700, 716)}));
    EXPECT_TRUE(ItemAs<shell::CQVXCustomCheckBoxItem>(w, kResultsInImage)->GetCheck());
    EXPECT_TRUE(w.FindItem(kResultsInImage)->IsHidden());
    // Written from the processor: AVI output on by default.
    EXPECT_TRUE(ItemAs<shell::CQVXCustomCheckBoxItem>(w, kAviFile)->GetCheck());
    EXPECT_FALSE(ItemAs<shell::CQVXCustomCheckBoxItem>(w, kDvtFile)->GetCheck());
    // The calibration category of the camera source is shown.
    EXPECT_FALSE(w.FindItem(kCalibCategory)->IsHidden());
}

TEST_F(SourcePaneTest, TriggerBoxPhotometryFileSourceHasNoSyncOutputs)
{
    UseEdition("BCK");
    MakeSource(0, kSourceTypeFile);
    CPropWndRec& w = Open(0);
    EXPECT_EQ(w.FindItem(kSyncCategory), nullptr);
    EXPECT_NE(w.FindItem(kDvrCategory), nullptr);
    EXPECT_NE(w.FindItem(kCalibCategory), nullptr);
    EXPECT_EQ(w.FindItem(kFileCategory)->GetCaption(), "File");
}

TEST_F(SourcePaneTest, CameraRangesComeFromTheConnectedCamera)
{
    UseEdition("BCK");
    MakeSource(0, kSourceTypeCamera);
    SetModel(0, kModelFireflyMV03MTC);
    {
        // Before a camera is connected the rows keep the build's ranges.
        CPropWndRec& bare = Open(0);
        EXPECT_EQ(bare.FindItem(kGain)->GetDescription(), "Adjusts camera gain from 0 up to 12.");
        panes.clear();
    }
    QVX_Camera* cam = ConnectCamera(0, kModelFireflyMV03MTC, 6);
    ASSERT_TRUE(TheCameraList.IsFireflyMV03MTC(0));
    cam->SetFrameRate(30);
    CPropWndRec& w = Open(0);
    char text[128];
    std::snprintf(text, sizeof text, "Adjusts camera gain from %d up to %d.", static_cast<int>(cam->GetGainMin()),
                  static_cast<int>(cam->GetGainMax()));
    EXPECT_EQ(w.FindItem(kGain)->GetDescription(), text);
    EXPECT_NE(w.FindItem(kCameraCategory)->GetCaption().find(" (SN 15230001)"), std::string::npos);
    // The colour model shows both white balances with the camera's range.
    EXPECT_FALSE(w.FindItem(kWhiteBalanceRed)->IsHidden());
    std::snprintf(text, sizeof text, "Adjusts camera white balance blue value from %d up to %d.",
                  cam->GetWhiteBalanceMin(), cam->GetWhiteBalanceMax());
    EXPECT_EQ(w.FindItem(kWhiteBalanceBlue)->GetDescription(), text);
    // A shutter above the maximum at the frame rate is lowered to it.
    const float max = cam->GetMaxShutter();
    ASSERT_GT(max, 0.0f);
    cam->SetShutter(max + 5.0f);
    w.UpdateShutterRange();
    EXPECT_LE(cam->GetShutter(), max + 1e-3f);
}

TEST_F(SourcePaneTest, SwitchingFromCameraToFileShowsTheFileRows)
{
    UseEdition("BCK");
    SetModel(0, kModelFireflyMV03MTC);
    MakeSource(0, kSourceTypeCamera);
    CPropWndRec& w = Open(0);
    EXPECT_FALSE(w.FindItem(kGain)->IsHidden());
    EXPECT_TRUE(w.FindItem(kFileCategory)->IsHidden());
    GetSource(0)->SetSourceType(kSourceTypeFile);
    w.UpdateItems();
    EXPECT_TRUE(w.FindItem(kGain)->IsHidden());
    EXPECT_FALSE(w.FindItem(kFileCategory)->IsHidden());
    EXPECT_EQ(w.FindItem(kFileName)->GetValue(), "");
    auto* name = ItemAs<shell::CQVXCustom3ButtonBoxItem>(w, kFileName);
    EXPECT_FALSE(name->GetButton(2)->IsEnabled());
    // Source gone: in trigger box photometry only the Timecode group hides.
    DestroySource(0);
    w.UpdateItems();
    EXPECT_TRUE(w.FindItem(kTimecodeGroup)->IsHidden());
    EXPECT_FALSE(w.FindItem(kDvrCategory)->IsHidden());
}

TEST_F(SourcePaneTest, NarrowFramesHideTheLocationRows)
{
    UseEdition("BD");
    MakeSource(0, kSourceTypeCamera, kViewTypeBehaviour, 320, 240);
    CPropWndRec& w = Open(0);
    EXPECT_TRUE(w.FindItem(kTimecodeLocation)->IsHidden());
    EXPECT_TRUE(w.FindItem(kFileNameLocation)->IsHidden());
}

} // namespace source_test

namespace source_test {

TEST_F(SourcePaneTest, MonochromeCameraHidesTheWhiteBalanceRows)
{
    UseEdition("BCK");
    MakeSource(0, kSourceTypeCamera);
    ConnectCamera(0, kModelFireflyMV03MTM, 6);
    ASSERT_TRUE(TheCameraList.IsFireflyMV03MTM(0));
    CPropWndRec& w = Open(0);
    EXPECT_TRUE(w.FindItem(kWhiteBalanceRed)->IsHidden());
    EXPECT_TRUE(w.FindItem(kWhiteBalanceBlue)->IsHidden());
    EXPECT_FALSE(w.FindItem(kGain)->IsHidden());
    // Showing the camera rows again leaves them hidden for this model.
    w.ShowCameraItems(true);
    EXPECT_TRUE(w.FindItem(kWhiteBalanceRed)->IsHidden());
}

} // namespace source_test
