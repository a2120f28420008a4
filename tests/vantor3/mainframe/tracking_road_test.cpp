// Tracking results on the video, through the real main frame on the simulated rig: the behaviour
// camera's arena scene is tracked in the mode the tracker command chooses, and the contour and
// track tiles of the display window hold the drawn results at the scene's ground truth; the
// arena drawn over the floor keeps the darker surround from being taken for the animal; with
// "Results in Image" the recorded frames carry the drawn results.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/rig/scene_arena.h"
#include "platform/rig/scene_fiber.h"
#include "platform/rig/simcamera.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/bgrimagedialog.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/panes/wizard/wizardview.h"
#include "platform/ui/prompts.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;


class TrackingRoadTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        if (rig_)
            rig_->StopClock();
        RigFrameTest::TearDown();
    }

    // The three-wavelength edition on its paced rig (behaviour camera with the arena scene, two
    // fiber cameras, trigger box), with a current experiment so that the tracker commands run.
    void Start()
    {
        UseEdition("BCL");
        ASSERT_NO_FATAL_FAILURE(InstallRig(rig::kThreeWavelengthRigText, 7, 3, false));
        // Tall enough that the video row keeps its room beside the panes below it: the tests look
        // at what the behaviour view shows.
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1600, 1000));
        ASSERT_NO_FATAL_FAILURE(WaitForSettledLayout());
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        AddCurrentExperiment("Mouse A");
        p_ = GetSourceProcessor(0);
        ASSERT_NE(p_, nullptr);
        ASSERT_TRUE(p_->IsBehaviourView());
        camera_ = rig_->CameraBySerial(15230001);
        ASSERT_TRUE(camera_ && camera_->Arena());
        const flycap::DeviceControls controls = camera_->GetControls();
        offsetX_ = controls.format7.offsetX;
        offsetY_ = controls.format7.offsetY;
    }

    // The floor disc of the scene as the arena, in frame coordinates.
    void DrawArenaOverTheFloor()
    {
        const rig::ArenaScene& scene = *camera_->Arena();
        QVX_ProcessorLock lock(*p_);
        p_->ResetArena();
        const float r = static_cast<float>(scene.ArenaRadius() - 4.0);
        p_->AddArenaCircle(static_cast<float>(scene.ArenaCenterX() - 0.5 - offsetX_),
                           static_cast<float>(scene.ArenaCenterY() - 0.5 - offsetY_), r, r, 0.0f, 3);
        p_->RebuildScene();
    }

    // Runs the clock for some frames, then stops it and waits until the last frame taken was
    // processed; returns that frame's ground truth.
    rig::ArenaTruth RunFrames(int frames)
    {
        const int from = p_->GetFramesProcessed();
        rig_->StartClock();
        EXPECT_TRUE(WaitUntil([&] { return p_->GetFramesProcessed() >= from + frames; }));
        rig_->StopClock();
        int last = -1;
        // Settled: no frame left in the slot and the count no longer moves.
        EXPECT_TRUE(WaitUntil([&] {
            const int now = p_->GetFramesProcessed();
            const bool settled = now == last;
            last = now;
            QVX_ProcessorLock lock(*p_);
            return settled && !g_CameraFrameSlots[0].filled;
        }));
        std::uint32_t counter = 0;
        {
            QVX_ProcessorLock lock(*p_);
            counter = g_CameraFrameSlots[0].frameCounter;
        }
        auto record = camera_->FrameRecordFor(counter);
        EXPECT_TRUE(record.has_value()) << counter;
        return camera_->Arena()->Truth(record ? record->sceneFrame : 0);
    }

    // The truth in frame pixel indices (the centre of pixel x is x + 0.5 in the scene).
    double FrameX(double x) const { return x - 0.5 - offsetX_; }
    double FrameY(double y) const { return y - 0.5 - offsetY_; }

    // A drawn (non-zero) texel of the view's tile in a layer within `reach` pixels of (x, y).
    bool DrawnNear(DisplayLayer layer, double x, double y, int reach = 1) const
    {
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        if (!wnd || !wnd->SystemTexture(layer))
            return false;
        const display::Texture& t = *wnd->SystemTexture(layer);
        const display::Rect tile = wnd->TileRect(0);
        const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int tx = tile.left + cx + dx, ty = tile.top + cy + dy;
                if (tx < tile.left || ty < tile.top || tx >= tile.right || ty >= tile.bottom)
                    continue;
                DWORD v;
                std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
                if ((v & 0x00FFFFFFu) != 0)
                    return true;
            }
        return false;
    }

    bool Command(UINT id) { return frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr); }

    // The fiber discs of the 465 nm camera as the fibers of view 1, in frame coordinates;
    // returns their centres.
    std::vector<std::pair<int, int>> OutlineFibersOfView1()
    {
        QVX_SourceProcessor* p = GetSourceProcessor(1);
        std::shared_ptr<rig::SimCamera> camera = rig_->CameraBySerial(17420001);
        std::vector<std::pair<int, int>> centres;
        if (!p || !camera || !camera->Fiber())
            return centres;
        const flycap::DeviceControls controls = camera->GetControls();
        const int bin = controls.format7.mode == flycap::MODE_1 ? 2 : 1;
        QVX_ProcessorLock lock(*p);
        p->ResetArena();
        for (const rig::FiberDisc& d : camera->Fiber()->Fibers()) {
            const float x = static_cast<float>(d.x / bin - controls.format7.offsetX - 0.5);
            const float y = static_cast<float>(d.y / bin - controls.format7.offsetY - 0.5);
            const float r = static_cast<float>(d.radius / bin - 2.0);
            const int z = p->GetZoneCount();
            p->AddStaticZone();
            p->AddZoneCircle(z, x, y, r, r, 0.0f, QVX_OpUnion);
            centres.emplace_back(static_cast<int>(x), static_cast<int>(y));
        }
        p->RebuildScene();
        p->RefreshPhotometryArena();
        return centres;
    }

    // How many of the fibers' discs are filled in the contour tile of view 1.
    int FilledFiberDiscs(const std::vector<std::pair<int, int>>& centres) const
    {
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        if (!wnd || !wnd->SystemTexture(DisplayLayer::Contour))
            return 0;
        const display::Texture& t = *wnd->SystemTexture(DisplayLayer::Contour);
        const display::Rect tile = wnd->TileRect(1);
        const float scale = frame_->GetDisplayScale(1);
        int filled = 0;
        for (const auto& [x, y] : centres) {
            const int tx = tile.left + static_cast<int>(x / scale) + 3, ty = tile.top + static_cast<int>(y / scale) + 3;
            if (tx >= tile.right || ty >= tile.bottom)
                continue;
            DWORD v;
            std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
            filled += (v & 0x00FFFFFFu) != 0 ? 1 : 0;
        }
        return filled;
    }

    std::shared_ptr<rig::SimCamera> camera_;
    QVX_SourceProcessor* p_ = nullptr;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

TEST_F(TrackingRoadTest, whole_body_is_drawn_at_the_animal_and_the_arena_keeps_the_darker_surround_out)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    {
        QVX_ProcessorLock lock(*p_);
        // The animal is darker than the floor: "darker object" keeps the grey levels below
        // 255 - threshold (the grey level weighs each colour by 0.25: body 45, floor 127).
        p_->SetObjectBackgroundType(0);
        p_->SetBodyThreshold(170);
        p_->SetBodyMinArea(200);
        p_->SetBodyMaxArea(200000);
        p_->SetContourShown(true);
    }
    ASSERT_TRUE(Command(32820));
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << (prompts_.shown.empty() ? "" : prompts_.shown.back().text);

    // Without an arena the surround, darker than the body, is the largest dark blob.
    rig::ArenaTruth truth = RunFrames(8);
    {
        QVX_ProcessorLock lock(*p_);
        const QVX_WholeBody& body = p_->GetAnimal().body;
        const bool atAnimal = body.found && std::abs(body.Full().x - FrameX(truth.bodyX)) <= 1.0 &&
                              std::abs(body.Full().y - FrameY(truth.bodyY)) <= 1.0;
        EXPECT_FALSE(atAnimal) << "the surround should win without an arena";
    }

    DrawArenaOverTheFloor();
    truth = RunFrames(10);
    {
        QVX_ProcessorLock lock(*p_);
        const QVX_WholeBody& body = p_->GetAnimal().body;
        ASSERT_TRUE(body.found);
        EXPECT_NEAR(body.Full().x, FrameX(truth.bodyX), 1.0);
        EXPECT_NEAR(body.Full().y, FrameY(truth.bodyY), 1.0);
    }
    // The centre-of-gravity cross in the contour tile and the newest track step in the track
    // tile, at the animal.
    EXPECT_TRUE(DrawnNear(DisplayLayer::Contour, FrameX(truth.bodyX), FrameY(truth.bodyY)));
    EXPECT_TRUE(DrawnNear(DisplayLayer::Track, FrameX(truth.bodyX), FrameY(truth.bodyY)));
    // Nothing is drawn far from the animal, in the surround.
    EXPECT_FALSE(DrawnNear(DisplayLayer::Contour, 3.0, 3.0, 2));
}

// The processors report whether their tracked objects are of a reasonable size, and Record of
// the Cameras configuration waits for it: an animal that covers the whole frame keeps it
// disabled; once the trackers find an animal of its size for some frames, Record starts every
// source.
TEST_F(TrackingRoadTest, record_in_cameras_waits_for_tracked_objects_of_reasonable_size_then_starts)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    constexpr UINT kRecord = 32813, kStop = 32815;
    std::filesystem::create_directories(dir_.path() / "rec" / "Mouse A");
    frame_->SetRecordingFolder((dir_.path() / "rec").string() + "/");
    auto recordEnabled = [&] {
        ui::CCmdUI s(kRecord);
        frame_->OnCmdMsg(kRecord, ui::CmdCode::Update, &s);
        return s.enabled.value_or(false);
    };
    EXPECT_FALSE(recordEnabled()) << "no frame tracked yet";

    // Every grey level below 255 counts as the animal: the body is the whole frame.
    {
        QVX_ProcessorLock lock(*p_);
        p_->SetObjectBackgroundType(0);
        p_->SetBodyThreshold(0);
        p_->SetBodyMinArea(200);
    }
    ASSERT_TRUE(Command(32820));
    RunFrames(8);
    Pump();
    EXPECT_FALSE(p_->HasReasonableObjects());
    EXPECT_FALSE(GetTrackModeController()->HasReasonableObjects());
    EXPECT_FALSE(recordEnabled()) << "the body covers more than a quarter of the frame";
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(GetSourceProcessor(i)->HasReasonableObjects()) << "fiber view " << i << " tracks nothing";

    // The animal's own threshold inside the arena.
    {
        QVX_ProcessorLock lock(*p_);
        p_->SetBodyThreshold(170);
    }
    DrawArenaOverTheFloor();
    RunFrames(QVX_SourceProcessor::kReasonableObjectFrames + 3);
    EXPECT_TRUE(p_->HasReasonableObjects());
    ASSERT_TRUE(WaitUntil(recordEnabled)) << "Record stays disabled";
    EXPECT_TRUE(GetTrackModeController()->HasReasonableObjects());

    rig_->StartClock();
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(GetSourceProcessor(i)->IsRecordStarted()) << i << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    EXPECT_TRUE(WaitUntil([] { return GetTrackModeController()->GetLongestRecordedTime() >= 0.5; }));
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(WaitUntil([] { return !GetTrackModeController()->IsAnyActiveSourceRecording(); }));
    rig_->StopClock();
}

TEST_F(TrackingRoadTest, results_in_image_are_in_the_recorded_frames_decoded_from_the_avi)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    {
        QVX_ProcessorLock lock(*p_);
        p_->SetObjectBackgroundType(0);
        p_->SetBodyThreshold(170);
        p_->SetBodyMinArea(200);
        p_->SetBodyMaxArea(200000);
        p_->SetCGSize(12);
        p_->SetCGShape(4);              // a filled square: a mark that survives the compression
        p_->SetBodyCGColor(255, 0, 255);
        p_->SetResultsInImage(true);  // the Source pane's "Results in Image"
    }
    DrawArenaOverTheFloor();
    ASSERT_TRUE(Command(32820));
    RunFrames(6);

    // Every source of the rig records (as Record of the frame starts them all).
    for (int i = 0; i < 4; ++i) {
        QVX_SourceProcessor* q = GetSourceProcessor(i);
        CVideoRecorder* r = q->GetVideoRecorder();
        ASSERT_NE(r, nullptr) << i;
        const std::string base = "view" + std::to_string(i);
        r->SetRecordingFolder(dir_.path().string());
        r->SetFileNamesWithData((dir_ / (base + ".AVI")).c_str(), (base + ".AVI").c_str(), (dir_ / (base + ".dat")).c_str(),
                                "data", (dir_ / (base + ".DVT")).c_str(), (base + ".DVT").c_str(),
                                (dir_ / (base + ".evt")).c_str(), "events", 0);
        ASSERT_TRUE(q->BuildFrameHeader()) << i;
    }
    // The recorder stops at a frame's time, so the clock runs until the files are closed.
    CTrackModeController* run = GetTrackModeController();
    rig_->StartClock();
    run->StartRecordingAll();
    // Frames processed are not frames recorded: under load the recorder's ring drops some, so
    // the wait is on the frames its writer put into the file.
    CVideoRecorder* recorder0 = p_->GetVideoRecorder();
    ASSERT_TRUE(WaitUntil([&] { return recorder0->GetFramesWritten() >= 10; }));
    run->StopRecordingAll();
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (GetSourceProcessor(i)->GetVideoRecorder()->AreFilesOpen())
                return false;
        return !run->IsAnyActiveSourceRecording();
    }));
    rig_->StopClock();

    CAviReader reader;
    reader.Open((dir_ / "view0.AVI").string());
    ASSERT_TRUE(reader.IsOpenedOk()) << reader.GetLastProblem();
    ASSERT_GE(reader.GetFrameCount(), 5);
    // The last recorded frame carries the body's centre-of-gravity mark.
    const int w = reader.GetWidth(), h = reader.GetHeight();
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w) * h * 3);
    std::int32_t dataSize = 0;
    ASSERT_EQ(reader.ReadFrame(bgr.data(), nullptr, 0, &dataSize, reader.GetFrameCount() - 1), CAviReader::kReadOk)
        << reader.GetLastProblem();
    // The magenta mark (blue and red high, green low) lies over the animal, which moved by
    // a few pixels at most between the last recorded frame and the last one tracked.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* px = &bgr[(static_cast<std::size_t>(y) * w + x) * 3];
            if (px[0] > 150 && px[2] > 150 && px[1] < 110) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    ASSERT_GT(n, 200) << "the filled square of the centre of gravity";
    // The recorded frame is one of the last frames taken: the mark lies on the animal of one of
    // them (within the compression's blur).
    double nearest = 1e9;
    for (const rig::SimCamera::FrameRecord& r : camera_->FrameRecords()) {
        const rig::ArenaTruth t = camera_->Arena()->Truth(r.sceneFrame);
        nearest = std::min(nearest, std::hypot(sx / n - FrameX(t.bodyX), sy / n - FrameY(t.bodyY)));
    }
    EXPECT_LT(nearest, 3.0);
}

TEST_F(TrackingRoadTest, background_captured_from_the_next_frame_is_shown_in_its_dialog)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Command(32820));
    RunFrames(3);
    // The Tracking pane's "Background Image" buttons reach the frame through its pane host.
    IPaneHost& host = PaneHost();
    host.RequestBackgroundImage(0);
    EXPECT_TRUE(p_->IsBackgroundImageRequested());
    RunFrames(2);
    EXPECT_TRUE(p_->IsTrackerSetUp());
    bool shown = false, hadImage = false;
    std::uint8_t r = 0, g = 0, b = 0;
    CShowBgrImageDialog::SetRunner([&](CShowBgrImageDialog& d) {
        shown = true;
        hadImage = d.HasImage() && d.GetImageWidth() == p_->GetFrameWidth() && d.GetBitsPerPixel() == 32;
        d.PixelAt(3, 3, r, g, b);
        return 0;
    });
    host.ShowBackgroundImage(0);
    CShowBgrImageDialog::SetRunner(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hadImage);
    // The corner is the scene's surround.
    EXPECT_NEAR(r, rig::ArenaScene::kSurround, 12);
}

TEST_F(TrackingRoadTest, wizard_replaces_the_layout_refuses_recording_and_done_brings_the_chosen_mode)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ui::ScriptedPrompts scripted("NorvPhoto");
    winApp_.SetPrompts(&scripted);
    scripted.AnswerMessageBox(IDNO);
    ASSERT_TRUE(Command(32823));
    EXPECT_EQ(frame_->FindPane(kWizardPaneId), nullptr) << "No keeps the layout";
    scripted.AnswerMessageBox(IDYES);
    ASSERT_TRUE(Command(32823));
    ASSERT_NE(frame_->FindPane(kWizardPaneId), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return GetWizardView() != nullptr; }, 10));
    EXPECT_EQ(frame_->FindPane(903), nullptr) << "the layout gave way to the wizard";

    frame_->RecordSourceFromToolbar(0);
    const std::vector<std::string> texts = scripted.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "C915 Can not start recording until Wizard is exited."), texts.end());
    // Titled with the program's display name, as the view's own refusals are.
    ASSERT_FALSE(scripted.messageBoxes.empty());
    EXPECT_EQ(scripted.messageBoxes.back().title, AppDisplayName());

    CWizardView* view = GetWizardView();
    view->OnLedMode();
    EXPECT_EQ(view->GetChosenMode(), 2);
    EXPECT_EQ(view->GetExplanation(), wizard::kLedExplanation);
    view->OnNextPage();
    EXPECT_TRUE(view->IsOptionPageShown());
    view->OnDone();
    ASSERT_TRUE(WaitUntil([&] { return frame_->FindPane(kWizardPaneId) == nullptr; }, 10));
    EXPECT_NE(frame_->FindPane(903), nullptr) << "the layout is back";
    EXPECT_EQ(GetTrackModeController()->GetMode(), 2);
    winApp_.SetPrompts(nullptr);
}

// The fiber view of the 465 nm camera shows the heat maps of its fibers once the Heat Maps
// button of its pane is on.
TEST_F(TrackingRoadTest, a_fiber_view_draws_the_heat_maps_of_its_fibers)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QVX_SourceProcessor* p = GetSourceProcessor(1);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsPhotometryView());
    const std::vector<std::pair<int, int>> centres = OutlineFibersOfView1();
    {
        // A fixed raw scale (the Visualizations pane's "Auto Y" off): with no excitation LED
        // lit every fiber shows the background, and an automatic range of one value draws no
        // colour.
        QVX_ProcessorLock lock(*p);
        QVX_VisualizPhotoStruct vis = p->GetPhotoVisualiz();
        vis.rawAutoY = 0;
        vis.rawYMin = 0.0f;
        vis.rawYMax = 4000.0f;
        p->SetPhotoVisualiz(vis);
    }
    ASSERT_FALSE(centres.empty());
    // The panes' toolbars in this edition: no per-source recording buttons; the tracking-mode
    // buttons on the behaviour view only, Heat Maps on the fiber views only.
    CVideoPane* behaviour = dynamic_cast<CVideoPane*>(frame_->FindPane(903));
    CVideoPane* pane = dynamic_cast<CVideoPane*>(frame_->FindPane(904));
    ASSERT_TRUE(behaviour && pane);
    ASSERT_NE(behaviour->GetToolbar(), nullptr);
    auto state = [](CVideoPane* on, UINT id) {
        ui::CCmdUI s(id);
        on->OnCmdMsg(id, ui::CmdCode::Update, &s);
        return s;
    };
    EXPECT_FALSE(state(behaviour, CVideoPane::kRecord).visible.value_or(true));
    EXPECT_TRUE(state(behaviour, CVideoPane::kLed).visible.value_or(false));
    EXPECT_TRUE(state(behaviour, CVideoPane::kLed).enabled.value_or(false));
    EXPECT_FALSE(state(behaviour, CVideoPane::kHeatMaps).visible.value_or(true));
    EXPECT_FALSE(state(pane, CVideoPane::kLed).visible.value_or(true));
    EXPECT_TRUE(state(pane, CVideoPane::kHeatMaps).visible.value_or(false));
    EXPECT_TRUE(state(pane, CVideoPane::kHeatMaps).enabled.value_or(false)) << "an experiment is current";
    ASSERT_TRUE(behaviour->OnCmdMsg(CVideoPane::kLed, ui::CmdCode::Execute, nullptr));
    EXPECT_EQ(GetTrackModeController()->GetMode(), 2) << "the LED button runs the LED tracking command";
    EXPECT_TRUE(state(behaviour, CVideoPane::kLed).checked.value_or(false));
    // The pane's Heat Maps button, as a click runs it.
    ASSERT_TRUE(pane->OnCmdMsg(CVideoPane::kHeatMaps, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(p->GetPhotoVisualiz().showHeatMaps);
    EXPECT_EQ(p->GetFiberCount(), static_cast<int>(centres.size())) << "one chain per fiber";

    const int from = p->GetFramesProcessed();
    rig_->StartClock();
    ASSERT_TRUE(WaitUntil([&] { return p->GetFramesProcessed() >= from + 12; }));
    rig_->StopClock();
    ASSERT_TRUE(WaitUntil([&] {
        const int a = p->GetFramesProcessed();
        for (int k = 0; k < 5; ++k)
            Pump();
        return a == p->GetFramesProcessed();
    }));
    // The fiber discs are filled in the contour tile of the view. A view the settling layout
    // resized starts black until its next frame, so a frame more is run while they are not.
    EXPECT_TRUE(WaitUntil([&] {
        if (FilledFiberDiscs(centres) == static_cast<int>(centres.size()))
            return true;
        const int at = p->GetFramesProcessed();
        rig_->StartClock();
        WaitUntil([&] { return p->GetFramesProcessed() > at; }, 5);
        rig_->StopClock();
        for (int k = 0; k < 5; ++k)
            Pump();
        return false;
    }, 20)) << FilledFiberDiscs(centres) << " of " << centres.size() << " discs filled";
}

// While a recording runs the trigger box lights the excitation LEDs and the fibers shine at
// their own levels: with the Visualizations pane's "Auto Y" (the default) the heat maps take
// the range of the live values, and every fiber's disc is drawn.
TEST_F(TrackingRoadTest, heat_maps_of_a_recording_take_the_range_of_the_live_values)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    constexpr UINT kRecord = 32813, kStop = 32815;
    std::filesystem::create_directories(dir_.path() / "rec" / "Mouse A");
    frame_->SetRecordingFolder((dir_.path() / "rec").string() + "/");
    QVX_SourceProcessor* p = GetSourceProcessor(1);
    ASSERT_TRUE(p && p->IsPhotometryView());
    const std::vector<std::pair<int, int>> centres = OutlineFibersOfView1();
    ASSERT_FALSE(centres.empty());
    ASSERT_TRUE(p->GetPhotoVisualiz().rawAutoY) << "Auto Y is the default";
    CVideoPane* pane = dynamic_cast<CVideoPane*>(frame_->FindPane(904));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->OnCmdMsg(CVideoPane::kHeatMaps, ui::CmdCode::Execute, nullptr));

    // Nothing is tracked: the objects are reasonable as soon as frames come, and Record starts.
    // The excitation LEDs are switched on at the box (the switches of the program's LED
    // controls belong to the recording-control work).
    RunFrames(3);
    box_->SwitchAllLeds(true);
    rig_->StartClock();
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(p->IsRecordStarted()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    const int from = p->GetFramesProcessed();
    ASSERT_TRUE(WaitUntil([&] { return p->GetFramesProcessed() >= from + 20; }));
    float lo = 1e9f, hi = -1e9f;
    {
        QVX_ProcessorLock lock(*p);
        for (int i = 0; i < p->GetFiberCount(); ++i) {
            lo = std::min(lo, p->GetFiberSignal(i));
            hi = std::max(hi, p->GetFiberSignal(i));
        }
    }
    EXPECT_LT(lo, hi) << "the lit fibers shine at different levels";
    EXPECT_TRUE(WaitUntil([&] { return FilledFiberDiscs(centres) == static_cast<int>(centres.size()); }))
        << FilledFiberDiscs(centres) << " of " << centres.size() << " discs drawn";
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(WaitUntil([] { return !GetTrackModeController()->IsAnyActiveSourceRecording(); }));
    rig_->StopClock();
}

// What the user sees: the screen's picture of the behaviour view shows the body's centre of
// gravity (a filled magenta square) drawn over the video, and none before tracking draws it.
TEST_F(TrackingRoadTest, the_screen_shows_the_centre_of_gravity_over_the_behaviour_video)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CNorvPane* pane = frame_->FindPane(903);
    ASSERT_TRUE(pane && pane->GetClientWidget());
    QWidget* view = pane->GetClientWidget();
    auto magentaOnScreen = [&] {
        Pump();
        // The view as it paints itself (with its children): a grab of the screen would see the
        // windows of other tests that share the display.
        const QImage image = view->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                n += qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 60 ? 1 : 0;
            }
        return n;
    };
    RunFrames(3);
    EXPECT_EQ(magentaOnScreen(), 0) << "nothing is tracked yet";
    {
        QVX_ProcessorLock lock(*p_);
        p_->SetObjectBackgroundType(0);
        p_->SetBodyThreshold(170);
        p_->SetBodyMinArea(200);
        p_->SetBodyMaxArea(200000);
        p_->SetCGSize(12);
        p_->SetCGShape(4);
        p_->SetBodyCGColor(255, 0, 255);
    }
    DrawArenaOverTheFloor();
    ASSERT_TRUE(Command(32820));
    RunFrames(10);
    // The filled square is 25 x 25 frame pixels; the view shows the frame smaller and blends
    // the square's edge with the video, so a part of it is pure magenta on the screen.
    EXPECT_TRUE(WaitUntil([&] { return magentaOnScreen() >= 12; }, 10))
        << magentaOnScreen() << " magenta pixels on the screen";
}


// What the user sees, placed: the picture of the behaviour view's window (the widget the display
// presents into, read from the widget itself) shows the body's filled contour over the animal
// (its centre at the scene's ground truth, its area the body's) and the whole track along the
// path the animal took.
TEST_F(TrackingRoadTest, the_view_window_shows_the_filled_contour_at_the_animal_and_the_track_along_its_path)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CVideoView* view = GetVideoView(0);
    ASSERT_NE(view, nullptr);
    ui::CWnd* target = ui::CWnd::FromHandle(view->GetTargetWindow());
    ASSERT_TRUE(target && target->GetWidget());
    const QVX_VisualizStruct saved = g_VisualizStruct[0];
    auto isFill = [](QRgb c) { return qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 60; };
    auto isTrack = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; };
    struct Seen {
        std::vector<std::pair<double, double>> fill, track;  // frame coordinates
    };
    auto look = [&] {
        Pump();
        const QImage image = target->GetWidget()->grab().toImage();
        const double sx = static_cast<double>(p_->GetFrameWidth()) / std::max(image.width(), 1);
        const double sy = static_cast<double>(p_->GetFrameHeight()) / std::max(image.height(), 1);
        Seen seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                const std::pair<double, double> at{(x + 0.5) * sx - 0.5, (y + 0.5) * sy - 0.5};
                if (isFill(c))
                    seen.fill.push_back(at);
                else if (isTrack(c))
                    seen.track.push_back(at);
            }
        return seen;
    };
    RunFrames(3);
    {
        const Seen before = look();
        EXPECT_TRUE(before.fill.empty() && before.track.empty()) << "nothing is drawn before tracking";
    }
    std::uint32_t firstCounter = 0;
    {
        QVX_ProcessorLock lock(*p_);
        firstCounter = g_CameraFrameSlots[0].frameCounter + 1;
        p_->SetObjectBackgroundType(0);
        p_->SetBodyThreshold(170);
        p_->SetBodyMinArea(200);
        p_->SetBodyMaxArea(200000);
        p_->SetCGShown(false);
        p_->SetTrackingWindowShown(false);
        p_->SetContourShown(false);
        p_->SetContourFilled(true);
        p_->SetBodyFillContourColor(255, 0, 255);
        p_->SetBodyTrackColor(255, 255, 0);
        p_->SetTrackConnected(true);
        p_->SetWholeTrackShown(true);
        g_VisualizStruct[0].trackThickness = 3;
    }
    DrawArenaOverTheFloor();
    ASSERT_TRUE(Command(32820));
    // Long enough for the animal to walk out from under its own body.
    const rig::ArenaTruth truth = RunFrames(100);
    std::uint32_t lastCounter = 0;
    {
        QVX_ProcessorLock lock(*p_);
        lastCounter = g_CameraFrameSlots[0].frameCounter;
    }
    // The animal's path over the tracked frames, in frame coordinates.
    std::vector<std::pair<double, double>> path;
    for (std::uint32_t c = firstCounter; c <= lastCounter; ++c)
        if (auto record = camera_->FrameRecordFor(c)) {
            const rig::ArenaTruth t = camera_->Arena()->Truth(record->sceneFrame);
            path.emplace_back(FrameX(t.bodyX), FrameY(t.bodyY));
        }
    ASSERT_GE(path.size(), 2u);
    const double cx = FrameX(truth.bodyX), cy = FrameY(truth.bodyY);
    Seen seen;
    double mx = 0.0, my = 0.0;
    auto fillCentre = [&] {
        mx = my = 0.0;
        for (const auto& [x, y] : seen.fill) {
            mx += x;
            my += y;
        }
        mx /= static_cast<double>(std::max<std::size_t>(seen.fill.size(), 1));
        my /= static_cast<double>(std::max<std::size_t>(seen.fill.size(), 1));
        return std::hypot(mx - cx, my - cy);
    };
    // The presents of the last frames reach the window's picture shortly after (a loaded
    // renderer skips passes and catches up): the filled body ends centred on the animal.
    EXPECT_TRUE(WaitUntil([&] {
        seen = look();
        return seen.fill.size() >= 50 && !seen.track.empty() && fillCentre() <= 3.0;
    }, 10)) << seen.fill.size() << " fill and " << seen.track.size() << " track pixels, the fill centred at " << mx
             << "," << my << " for the animal at " << cx << "," << cy << "; path from " << path.front().first << ","
             << path.front().second << " to " << path.back().first << "," << path.back().second << ", body "
             << truth.bodyLength << " x " << truth.bodyWidth;
    ASSERT_FALSE(seen.fill.empty());
    QImage probe = target->GetWidget()->grab().toImage();
    const double pixelArea = (static_cast<double>(p_->GetFrameWidth()) / probe.width()) *
                             (static_cast<double>(p_->GetFrameHeight()) / probe.height());
    const double bodyArea = 3.14159265 * truth.bodyLength * truth.bodyWidth / 4.0;
    EXPECT_NEAR(static_cast<double>(seen.fill.size()) * pixelArea, bodyArea, 0.35 * bodyArea);

    // Every track pixel on the screen lies on the animal's path (within the line's thickness
    // and a screen pixel's size in the frame).
    auto distanceToPath = [&](double x, double y) {
        double best = 1e9;
        for (std::size_t i = 1; i < path.size(); ++i) {
            const double ax = path[i - 1].first, ay = path[i - 1].second;
            const double dx = path[i].first - ax, dy = path[i].second - ay;
            const double len2 = dx * dx + dy * dy;
            const double t = len2 > 0.0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
        }
        return best;
    };
    const double reach = 3.0 + 3.0 + std::sqrt(pixelArea);
    int off = 0;
    for (const auto& [x, y] : seen.track)
        off += distanceToPath(x, y) > reach ? 1 : 0;
    EXPECT_EQ(off, 0) << "of " << seen.track.size() << " track pixels, off the path by more than " << reach;
    g_VisualizStruct[0] = saved;
}

}  // namespace
