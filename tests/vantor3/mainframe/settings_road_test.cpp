// Settings keep everything, through the real main frame of the default edition on the simulated
// three-wavelength rig with its trigger box: the user configures trackers, connections, the
// track display, heat maps, the LED schedule, a scale calibration, recording and compression
// options, events and combinations with output lines and input events; saves the settings;
// restores the factory settings (the values go back to their defaults); loads the saved file;
// the text export of the live state is then the one before the save, byte for byte.
#include <QApplication>
#include <QDialog>

#include <atomic>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "norvui/modaldlg.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/recording/videorecorder.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "platform/ui/statusbar.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"

namespace {

using norv::test::Pump;

constexpr UINT ID_FILE_SAVE_SETTINGS_AS = 32774;
constexpr UINT ID_FILE_LOAD_SETTINGS = 32775;
constexpr UINT ID_FILE_RESTORE_FACTORY_SETTINGS = 32776;

class SettingsRoadTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    // The three-wavelength edition on the paced rig with its trigger box open.
    void MakeFrame()
    {
        UseEdition("BCL");
        winApp_.SetPrompts(&ui_);
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::MakeFrame());
        ASSERT_TRUE(box_->IsOpen());
        ASSERT_TRUE(GetSourceProcessor(0) && GetSourceProcessor(0)->IsBehaviourView());
        ASSERT_TRUE(GetSourceProcessor(1) && GetSourceProcessor(1)->IsPhotometryView());
    }

    void Run(UINT id) { EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id; }

    // The live state as the text settings export writes it.
    std::string Export()
    {
        const std::string path = (dir_ / "export.txt").string();
        EXPECT_TRUE(frame_->WriteTextSettings(path));
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // What the user sets in the panes, one value off its default in each group.
    void Configure()
    {
        QVX_SourceProcessor* b = GetSourceProcessor(0);
        {
            QVX_ProcessorLock lock(*b);
            // Whole-body, LED and marker trackers.
            b->SetBodyThreshold(77);
            b->SetBodyMinArea(30);
            b->SetContourTreatment(2);
            b->SetMotionMeasureOn(true);
            b->SetJitterDetection(true);
            b->SetLedMinArea(12);
            b->SetLedThreshold(0, 140);
            b->SetAutoMarkerColors(true);
            b->SetMarkerDetailFilter(3);
            // LED and marker connections.
            for (CMrkConnect* list : {&b->GetLedConnections(), &b->GetMarkerConnections()}) {
                list->AddConnection();
                list->SetConnectionName(0, "Head-Tail");
                list->SetConnectionMarker1(0, 0);
                list->SetConnectionMarker2(0, 1);
                list->SetConnectionColor(0, 200, 100, 50);
            }
            // Track display.
            b->SetWholeTrackShown(false);
            b->SetTrackPointCount(25);
            b->SetCGShape(3);
            b->SetContourShown(true);
            // Scale calibration.
            b->SetScaleCalibrationUsed(true);
            b->SetCalibrationUnits(1);
            b->SetOneBarEnds(10, 20, 310, 20);
            b->SetOneBarLength(12.5);
            // DVR and compression.
            b->SetTimecodeVisible(true);
            b->SetTimecodeLocation(3);
            b->SetNthFrameMarkVisible(true);
            b->SetMpegQuality(3);
            b->SetSpeedWindow(1.5);
            // Events and a combination with output lines.
            b->AddArenaCircle(320, 240, 200, 200, 0, QVX_OpUnion);
            QVX_BasicZOI* zone = b->AddStaticZone();
            zone->name = "Left";
            zone->code = "ZS1.1";  // as the Scene pane names a new zone
            zone->label = "Zone 1";
            b->AddZoneCircle(0, 100, 100, 20, 20, 0, QVX_OpUnion);
            QVX_TrackEvent* e = b->AddEvent();
            e->SetTarget(QVX_EventZone);
            e->zone = 0;
            e->outputLine = 2;
            // A text file reads a tolerance of 0 as 1 degree: the user's value is kept off 0.
            e->angleTolerance = 5 * 3.14159265358979 / 180;
            QVX_EventComb* c = b->AddEventCombination();
            c->operands[0] = {0, 0, 1};
            c->outputLine = 3;
        }
        for (int i = 1; i < 4; ++i) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            QVX_ProcessorLock lock(*p);
            // Heat maps and the LED schedule of the photometry views.
            QVX_VisualizPhotoStruct v = p->GetPhotoVisualiz();
            v.showHeatMaps = 1;
            v.rawAutoY = 0;
            v.rawYMin = -3.0f;
            v.rawYMax = 9.0f;
            p->SetPhotoVisualiz(v);
            p->SetLedMode(1);
            p->SetLedTimeOn(2.5f);
            p->SetLedTimeOff(7.5f);
        }
        {
            // A fiber with its time constants on the first photometry view.
            QVX_SourceProcessor* p = GetSourceProcessor(1);
            QVX_ProcessorLock lock(*p);
            QVX_BasicZOI* fiber = p->AddStaticZone();
            fiber->code = "F1";  // as the Scene pane names a fiber
            fiber->label = "Fiber 1";
            p->AddZoneCircle(0, 400, 300, 30, 30, 0, QVX_OpUnion);
            p->InitPhotometryFunction();
            p->SetFiberRatioTimeConstant(0, 2.5);
            p->SetFiberAveragingWindow(0, 0.75);
            p->SetFiberF0Window(0, 30.0);
        }
        // A global combination and an input event with their lines.
        QVX_EventComb* g = AddGlobalEventComb();
        g->name = "Both";
        g->outputLine = 4;
        QVX_InputEvent* in = AddInputEvent();
        in->name = "Lever";
        in->inputLine = 1;
    }

    ui::ScriptedPrompts ui_{"NorvPhoto"};
};

TEST_F(SettingsRoadTest, save_factory_defaults_load_gives_the_same_export)
{
    MakeFrame();
    const std::string factory = Export();
    Configure();
    const std::string configured = Export();
    ASSERT_NE(configured, factory);

    // Save Settings As: the store beside the test's folder.
    const std::string store = (dir_ / "rig.ktst").string();
    ui_.AnswerFile(store);
    Run(ID_FILE_SAVE_SETTINGS_AS);
    ASSERT_TRUE(std::filesystem::exists(store)) << "saved";

    // Restore Factory Settings: every value back to its default.
    Run(ID_FILE_RESTORE_FACTORY_SETTINGS);
    Pump();
    EXPECT_EQ(Export(), factory);
    EXPECT_EQ(GetSourceProcessor(0)->GetBodyThreshold(), kDefaultBodyThreshold);
    EXPECT_EQ(GetSourceProcessor(0)->GetEventCount(), 0);
    EXPECT_EQ(GetSourceProcessor(1)->GetLedMode(), 0);

    // Load Settings: the saved store, chosen in the file dialog.
    ui_.AnswerFile(store);
    Run(ID_FILE_LOAD_SETTINGS);
    Pump();
    const std::string loaded = Export();
    EXPECT_EQ(loaded, configured);
    // The trigger box is open: the output and input lines survived the load.
    ASSERT_EQ(GetSourceProcessor(0)->GetEventCount(), 1);
    EXPECT_EQ(GetSourceProcessor(0)->GetEvent(0)->outputLine, 2);
    ASSERT_EQ(GetSourceProcessor(0)->GetCombinationCount(), 1);
    EXPECT_EQ(GetSourceProcessor(0)->GetCombination(0)->outputLine, 3);
    ASSERT_EQ(GlobalEventLists().GetInputEventCount(), 1);
    EXPECT_EQ(GetSourceProcessor(1)->GetLedMode(), 1);
    ASSERT_EQ(GetSourceProcessor(1)->GetFiberCount(), 1);
    EXPECT_DOUBLE_EQ(GetSourceProcessor(1)->GetFiberRatioTimeConstant(0), 2.5);
}

}  // namespace

namespace {

// The same through a text settings file; it carries the store's extension (as an overlay of an
// older experiment does), so only its header can choose the text loader.
TEST_F(SettingsRoadTest, text_file_under_the_store_extension_loads_back_the_same_export)
{
    MakeFrame();
    Configure();
    const std::string configured = Export();
    const std::string text = (dir_ / "older.ktst").string();
    ASSERT_TRUE(frame_->WriteTextSettings(text));

    Run(ID_FILE_RESTORE_FACTORY_SETTINGS);
    Pump();
    ASSERT_EQ(GetSourceProcessor(0)->GetEventCount(), 0);

    ui_.AnswerFile(text);
    Run(ID_FILE_LOAD_SETTINGS);
    Pump();
    // A text file's zone block (1076) always names its zone "ZS<view>.<n>", also a fiber of a
    // photometry view; only that short code differs from the live state before the save.
    std::string loaded = Export();
    for (size_t at = loaded.find("ZS2.1"); at != std::string::npos; at = loaded.find("ZS2.1", at))
        loaded.replace(at, 5, "F1");
    EXPECT_EQ(loaded, configured);
    ASSERT_EQ(GetSourceProcessor(0)->GetEventCount(), 1);
    EXPECT_EQ(GetSourceProcessor(0)->GetEvent(0)->outputLine, 2);
    ASSERT_EQ(GlobalEventLists().GetInputEventCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetInputEvent(0)->inputLine, 1);
    // The fiber's constants were taken: the zone got its fiber before them.
    ASSERT_EQ(GetSourceProcessor(1)->GetFiberCount(), 1);
    EXPECT_DOUBLE_EQ(GetSourceProcessor(1)->GetFiberRatioTimeConstant(0), 2.5);
    // The photometry views' LED schedule is in the file and came back with its times.
    EXPECT_NE(configured.find("QVX_1111"), std::string::npos);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(GetSourceProcessor(i)->GetLedMode(), 1) << i;
        EXPECT_FLOAT_EQ(GetSourceProcessor(i)->GetLedTimeOn(), 2.5f) << i;
        EXPECT_FLOAT_EQ(GetSourceProcessor(i)->GetLedTimeOff(), 7.5f) << i;
    }
}

// A store the loaders refuse leaves the settings file chosen before it current, and the live
// state as it was.
TEST_F(SettingsRoadTest, refused_file_leaves_the_previous_settings_file_current)
{
    MakeFrame();
    Configure();
    const std::string store = (dir_ / "good.ktst").string();
    ui_.AnswerFile(store);
    Run(ID_FILE_SAVE_SETTINGS_AS);
    ui_.AnswerFile(store);
    Run(ID_FILE_LOAD_SETTINGS);
    ASSERT_EQ(frame_->GetCurrentSettingsFile(), store);
    const std::string before = Export();

    const std::string bad = (dir_ / "bad.ktst").string();
    std::ofstream(bad, std::ios::binary) << "Mireval Application Settings";  // a header, no records
    ui_.AnswerFile(bad);
    Run(ID_FILE_LOAD_SETTINGS);
    Pump();
    EXPECT_EQ(frame_->GetCurrentSettingsFile(), store);
    EXPECT_EQ(Export(), before);
}

}  // namespace

namespace {

constexpr UINT ID_TRACKER_OBJECT_CONTOUR = 32820;

std::vector<std::uint8_t> BackgroundOf(QVX_SourceProcessor& p)
{
    std::vector<std::uint8_t> image(static_cast<size_t>(p.GetFrameWidth()) * p.GetFrameHeight() * 4);
    if (!p.CopyBackgroundImage(image.data(), image.size()))
        image.clear();
    return image;
}

// The whole-body tracker's background image, taken from the camera with the Tracking pane's
// button, is saved beside the store, and a load brings it back into the tracker with its use.
TEST_F(SettingsRoadTest, background_image_survives_save_factory_defaults_and_load)
{
    MakeFrame();
    // The tracking mode is chosen with an experiment selected, as this edition asks.
    QVX_ExperimentList& list = MainExperimentList();
    auto experiment = std::make_unique<QVX_Experiment>();
    experiment->m_name = "Mouse A";
    list.m_experiments.push_back(std::move(experiment));
    list.SetCurrentExperimentIndex(0);
    Run(ID_TRACKER_OBJECT_CONTOUR);
    list.SetCurrentExperimentIndex(-1);
    QVX_SourceProcessor* b = GetSourceProcessor(0);
    ASSERT_EQ(b->GetTrackingMode(), 1);
    const int from = b->GetFramesProcessed();
    ASSERT_TRUE(norv::test::WaitUntil([&] { return b->GetFramesProcessed() > from + 2; }));
    PaneHost().RequestBackgroundImage(0);
    ASSERT_TRUE(norv::test::WaitUntil([&] { return b->IsTrackerSetUp() && !b->IsBackgroundImageRequested(); }));
    b->SetBackgroundUse(1);
    const std::vector<std::uint8_t> taken = BackgroundOf(*b);
    ASSERT_FALSE(taken.empty());

    const std::string store = (dir_ / "rig.ktst").string();
    ui_.AnswerFile(store);
    Run(ID_FILE_SAVE_SETTINGS_AS);
    ASSERT_TRUE(std::filesystem::exists(dir_ / "rig1.ktbg")) << "the image beside the store";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "rig2.ktbg")) << "photometry views have no tracker image";
    EXPECT_EQ(std::filesystem::file_size(dir_ / "rig1.ktbg"), 8 + taken.size());

    Run(ID_FILE_RESTORE_FACTORY_SETTINGS);
    Pump();
    EXPECT_EQ(b->GetBackgroundUse(), 0);
    // Another image in the tracker meanwhile: a black one.
    {
        std::vector<std::uint8_t> black(taken.size(), 0);
        ASSERT_TRUE(b->LoadBackgroundFromRecord({b->GetFrameWidth(), b->GetFrameHeight(), 4, 1}, black));
    }
    ASSERT_NE(BackgroundOf(*b), taken);

    ui_.AnswerFile(store);
    Run(ID_FILE_LOAD_SETTINGS);
    Pump();
    EXPECT_TRUE(b->IsTrackerSetUp());
    EXPECT_EQ(b->GetBackgroundUse(), 1);
    EXPECT_EQ(BackgroundOf(*b), taken);

    // A store without its image: the tracker is not set up and does not use a background.
    std::filesystem::remove(dir_ / "rig1.ktbg");
    ui_.AnswerFile(store);
    Run(ID_FILE_LOAD_SETTINGS);
    Pump();
    EXPECT_FALSE(b->IsTrackerSetUp());
    EXPECT_EQ(b->GetBackgroundUse(), 0);
}

int SeriesOf(int source)
{
    int n = -1;
    for (int mode = 0; mode < kPhotoGraphModeCount; ++mode)
        if (PhotoGraphSourceOfMode(mode) == source && IsPhotoGraphPaneOpen(mode))
            n = GetPhotoGraphView(mode)->GetPlot().GetSignalCount();
    return n;
}

// A load replaces the scene: nothing added after the save survives beside the loaded elements,
// and the photometry graphs show the loaded fibers once.
TEST_F(SettingsRoadTest, load_leaves_no_element_of_the_previous_scene_and_graphs_follow_it)
{
    MakeFrame();
    Configure();
    const std::string configured = Export();
    const std::string store = (dir_ / "scene.ktst").string();
    ui_.AnswerFile(store);
    Run(ID_FILE_SAVE_SETTINGS_AS);
    ui_.AnswerFile(store);
    Run(ID_FILE_LOAD_SETTINGS);
    Pump();
    ASSERT_EQ(SeriesOf(1), 1) << "the 465 nm graph: one fiber, one signal series";

    // Elements the user adds after the save.
    {
        QVX_SourceProcessor* b = GetSourceProcessor(0);
        QVX_ProcessorLock lock(*b);
        b->AddStaticZone()->name = "Extra";
        b->AddEvent()->SetTarget(QVX_EventZone);
        b->GetLedConnections().AddConnection();
        QVX_SourceProcessor* p = GetSourceProcessor(2);
        QVX_ProcessorLock plock(*p);
        p->AddStaticZone()->code = "F1";
        p->AddZoneCircle(0, 100, 100, 10, 10, 0, QVX_OpUnion);
        p->InitPhotometryFunction();
    }
    AddGlobalEventComb()->name = "Extra";
    AddInputEvent()->name = "Extra";

    ui_.AnswerFile(store);
    Run(ID_FILE_LOAD_SETTINGS);
    Pump();
    EXPECT_EQ(Export(), configured);
    EXPECT_EQ(GetSourceProcessor(0)->GetEventCount(), 1);
    EXPECT_EQ(GetSourceProcessor(0)->GetLedConnections().GetCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetInputEventCount(), 1);
    // The photometry view without zones in the store keeps an empty arena and no fiber.
    ASSERT_NE(GetSourceProcessor(2)->GetArena(), nullptr);
    EXPECT_EQ(GetSourceProcessor(2)->GetArena()->GetZoneCount(), 0);
    EXPECT_EQ(GetSourceProcessor(2)->GetFiberCount(), 0);
    EXPECT_EQ(SeriesOf(1), 1) << "the loaded fiber's series, not one more per load";
    EXPECT_EQ(SeriesOf(2), 0);
}

}  // namespace

namespace {

// The lines in which two exports differ, for the failure message.
std::string DifferingLines(const std::string& a, const std::string& b)
{
    std::istringstream sa(a), sb(b);
    std::string la, lb, out;
    int n = 0, shown = 0;
    while (shown < 20 && (std::getline(sa, la) ? 1 : 0) + (std::getline(sb, lb) ? 1 : 0) > 0) {
        ++n;
        if (la != lb) {
            out += std::to_string(n) + ": " + la + " | " + lb + "\n";
            ++shown;
        }
        la.clear();
        lb.clear();
    }
    return out;
}

// Counts the log lines of one text.
class LineCounter : public NorvLogSubscriber {
public:
    explicit LineCounter(std::string text) : text_(std::move(text)) { TheNorvLog().AddSubscriber(this); }
    ~LineCounter() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        if (message && text_ == message)
            ++count;
    }
    std::atomic<int> count{0};

private:
    std::string text_;
};

constexpr UINT ID_DVR_RECORD = 32813;
constexpr UINT ID_DVR_STOP = 32815;
constexpr UINT ID_FILE_PLAYBACK = 32939;

// The settings a recording carries come back when the recorded file is opened in its view:
// the Files configuration of the behaviour edition, a played demo video recorded with the
// user's settings, the factory settings restored, the recording opened again.
class RecordedSettingsRoadTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        SetModalDialogRunner(nullptr);
        g_VisualizStruct3D = QVX_VisualizStruct3D();
        if (frame_) {
            norv::test::RunWatched("the main frame's close", [&] {
                frame_->SendMessage(WM_CLOSE);
                Pump();
                frame_.reset();
            });
        }
        winApp_.SetPrompts(nullptr);
        SetVantorApp(nullptr);
        core_.reset();
    }
    void MakeFilesFrame(const char* letters = "BCF")
    {
        rig::UninstallRig();
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(letters).value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&appPrompts_);
        SetVantorApp(core_.get());
        winApp_.SetPrompts(&ui_);
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", "10000000");
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1000, 700);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
        std::filesystem::create_directories(dir_ / "rec");
        frame_->SetRecordingFolder((dir_ / "rec").string() + "/");
    }
    void Run(UINT id) { EXPECT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id; }
    std::string Export()
    {
        const std::string path = (dir_ / "export.txt").string();
        EXPECT_TRUE(frame_->WriteTextSettings(path));
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    ui::ScriptedPrompts ui_{"NorvPhoto"};
    RecordingPrompts appPrompts_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(RecordedSettingsRoadTest, recording_carries_the_settings_and_the_background_image_back_to_its_view)
{
    MakeFilesFrame();
    demovideo::Options options;
    options.folder = dir_.path();
    // Long enough that the file still plays when the recording starts on a loaded machine (the
    // background image is taken first).
    options.frames = 900;
    const demovideo::Result demo = demovideo::Write(options);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    Run(ID_TRACKER_OBJECT_CONTOUR);
    Run(ID_FILE_PLAYBACK);
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetTrackingMode(), 1);
    {
        QVX_ProcessorLock lock(*p);
        p->SetBodyThreshold(77);
        p->SetBodyMinArea(30);
        p->SetContourTreatment(2);
        p->GetLedConnections().AddConnection();
        p->GetLedConnections().SetConnectionName(0, "Head-Tail");
        p->SetScaleCalibrationUsed(true);
        p->SetOneBarEnds(10, 20, 310, 20);
        p->SetOneBarLength(12.5);
        p->AddArenaCircle(160, 120, 100, 100, 0, QVX_OpUnion);
        QVX_BasicZOI* zone = p->AddStaticZone();
        zone->name = "Left";
        zone->code = "ZS1.1";
        zone->label = "Zone 1";
        p->AddZoneCircle(0, 100, 100, 20, 20, 0, QVX_OpUnion);
        QVX_TrackEvent* e = p->AddEvent();
        e->SetTarget(QVX_EventZone);
        e->zone = 0;
        e->angleTolerance = 5 * 3.14159265358979 / 180;
    }
    PaneHost().RequestBackgroundImage(0);
    ASSERT_TRUE(norv::test::WaitUntil([&] { return p->IsTrackerSetUp() && !p->IsBackgroundImageRequested(); }));
    p->SetBackgroundUse(1);
    const std::vector<std::uint8_t> taken = BackgroundOf(*p);
    ASSERT_FALSE(taken.empty());
    const std::string configured = Export();

    // Record: the file-name dialog gets the name, the played frames go into the recording.
    SetModalDialogRunner([](QDialog& dialog) {
        if (auto* edit = dialog.findChild<QLineEdit*>())
            edit->setText("settings");
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);
    Run(ID_DVR_RECORD);
    SetModalDialogRunner(nullptr);
    ASSERT_TRUE(norv::test::WaitUntil([&] { return recorder->GetFramesQueued() >= 10; }));
    Run(ID_DVR_STOP);
    ASSERT_TRUE(norv::test::WaitUntil([&] { return !recorder->IsRecording(); }));
    ASSERT_TRUE(recorder->WaitForPendingStop());
    Pump();
    const std::string avi = (dir_ / "rec" / "settings.AVI").string();
    ASSERT_TRUE(std::filesystem::exists(avi));

    Run(ID_FILE_RESTORE_FACTORY_SETTINGS);
    Pump();
    ASSERT_EQ(p->GetBodyThreshold(), kDefaultBodyThreshold);
    {
        std::vector<std::uint8_t> black(taken.size(), 0);
        ASSERT_TRUE(p->LoadBackgroundFromRecord({p->GetFrameWidth(), p->GetFrameHeight(), 4, 1}, black));
    }

    // The factory settings saved to a file and loaded: the recording's settings then take their
    // place, and the log and the status line say so.
    const std::string factory = (dir_ / "factory.txt").string();
    ASSERT_TRUE(frame_->WriteTextSettings(factory));
    ASSERT_TRUE(frame_->LoadSettingsFile(factory));
    Pump();
    ASSERT_EQ(p->GetBodyThreshold(), kDefaultBodyThreshold);
    LineCounter told("View 1 uses the settings recorded in " + avi + " instead of those loaded from " + factory);

    // The recording opened in its view brings its settings and its background image back.
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, avi));
    Pump();
    EXPECT_EQ(told.count.load(), 1);
    ASSERT_NE(frame_->GetStatusBar(), nullptr);
    EXPECT_EQ(frame_->GetStatusBar()->GetPaneText(StatusPaneId::StatusText),
              "View 1 uses the settings recorded in " + avi + " instead of those loaded from " + factory);
    EXPECT_EQ(p->GetBodyThreshold(), 77);
    EXPECT_EQ(p->GetEventCount(), 1);
    EXPECT_EQ(p->GetLedConnections().GetCount(), 1);
    EXPECT_TRUE(p->IsTrackerSetUp());
    EXPECT_EQ(p->GetBackgroundUse(), 1);
    EXPECT_EQ(BackgroundOf(*p), taken);
    // A file recorded by this version plays at the neutral brightness and contrast, 1.0; the
    // demo video played before at none set (0, also neutral).
    std::string loaded = Export();
    for (const char* line : {"1.00\t//Brightness", "1.00\t//Contrast"})
        if (size_t at = loaded.find(line); at != std::string::npos)
            loaded.replace(at, 4, "0.00");
    EXPECT_TRUE(loaded == configured) << DifferingLines(configured, loaded);
}

// The 3D edition's reconstruction options and 3D connections, saved to a text settings file,
// reset by the factory settings (with the calibration) and loaded back.
TEST_F(RecordedSettingsRoadTest, three_d_options_survive_save_factory_defaults_and_load)
{
    MakeFilesFrame("BCFG");
    CMetr3D* metr = g_pMetr3D;
    CTavima* tavima = g_pTavima;
    ASSERT_TRUE(metr && tavima) << "the 3D edition makes its engines";
    const std::string factory = Export();
    tavima->SetHasPairwiseCalibration(true);  // advanced calibration is kept only then
    metr->useEpipolarCheck = true;
    metr->writeLiveData = false;
    metr->maxRayGap = 2.5;
    metr->maxEpipolarResidual = 0.125;
    CMrkConnect& list = metr->markerConnections;
    list.AddConnection();
    list.SetConnectionId(0, 4);
    list.SetConnectionName(0, "Head");
    list.SetConnectionMarker1(0, 0);
    list.SetConnectionMarker2(0, 11);
    list.SetConnectionColor(0, 10, 20, 30);
    g_VisualizStruct3D.connect3DPoints = 1;
    g_VisualizStruct3D.SetPointSize(9);
    g_VisualizStruct3D.connectionsWidth = 3.75f;
    const std::string configured = Export();
    ASSERT_NE(configured, factory);

    const std::string text = (dir_ / "three.txt").string();
    ui_.AnswerFile(text);
    Run(ID_FILE_SAVE_SETTINGS_AS);
    ASSERT_TRUE(std::filesystem::exists(text));

    Run(ID_FILE_RESTORE_FACTORY_SETTINGS);
    Pump();
    EXPECT_EQ(metr->markerConnections.GetCount(), 0);
    EXPECT_FALSE(tavima->HasPairwiseCalibration()) << "the factory reset discards the calibration";
    tavima->SetHasPairwiseCalibration(true);  // the store's calibration state is not in a text file

    ui_.AnswerFile(text);
    Run(ID_FILE_LOAD_SETTINGS);
    Pump();
    const std::string loaded = Export();
    EXPECT_TRUE(loaded == configured) << DifferingLines(configured, loaded);
    ASSERT_EQ(metr->markerConnections.GetCount(), 1) << "appended once, not once more per load";
    EXPECT_EQ(metr->markerConnections.GetConnectionName(0), "Head");
}

// An experiment's or overlay's settings applied in a 3D edition: the reconstruction takes the
// markers the settings enable, not those of the choice made before.
TEST_F(RecordedSettingsRoadTest, applied_experiment_settings_hand_their_markers_to_the_3d_reconstruction)
{
    MakeFilesFrame("BCFG");
    CMetr3D* metr = g_pMetr3D;
    ASSERT_NE(metr, nullptr) << "the 3D edition makes its engines";
    Run(32822);  // Tracker, Color Markers
    Pump();
    ASSERT_TRUE(GetTrackModeController()->IsMarkerMode());
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    auto choose = [&](std::initializer_list<int> on) {
        for (int i = 0; i < 12; ++i)
            p->SetMarkerActive(i, std::find(on.begin(), on.end(), i) != on.end());
        frame_->Sync3DMarkersOfSource(0);
    };
    choose({1, 4});
    const std::string text = (dir_ / "markers.txt").string();
    ui_.AnswerFile(text);
    Run(ID_FILE_SAVE_SETTINGS_AS);
    ASSERT_TRUE(std::filesystem::exists(text));

    choose({7});
    ASSERT_TRUE(metr->observations[0][7].present);
    frame_->ApplyExperimentSettingsFile(text, false);
    Pump();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(p->IsMarkerActive(i), i == 1 || i == 4) << "marker " << i + 1 << " as the settings have it";
        EXPECT_EQ(metr->observations[0][static_cast<std::size_t>(i)].present, i == 1 || i == 4)
            << "marker " << i + 1 << " in the reconstruction";
    }
}

}  // namespace

