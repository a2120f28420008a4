// Settings keep everything, through the real main frame of the default edition on the simulated
// three-wavelength rig with its trigger box: the user configures trackers, connections, the
// track display, heat maps, the LED schedule, a scale calibration, recording and compression
// options, events and combinations with output lines and input events; saves the settings;
// restores the factory settings (the values go back to their defaults); loads the saved file;
// the text export of the live state is then the one before the save, byte for byte.
#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"

namespace {

using norv::test::Pump;

constexpr UINT ID_FILE_SAVE_SETTINGS_AS = 32774;
constexpr UINT ID_FILE_LOAD_SETTINGS = 32775;
constexpr UINT ID_FILE_RESTORE_FACTORY_SETTINGS = 32776;

class SettingsRoadTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    void TearDown() override
    {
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
        if (box_) {
            g_pTrigBox = nullptr;
            box_.reset();
        }
        if (rig_) {
            rig::UninstallRig();
            rig_.reset();
        }
        ReleaseFrontPanelDeviceList();
        SetDeviceLibraryFolder("");
    }

    void MakeFrame()
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCL").value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&appPrompts_);
        SetVantorApp(core_.get());
        winApp_.SetPrompts(&ui_);
        std::string error;
        auto description = rig::ParseRigDescription(rig::kThreeWavelengthRigText, &error);
        ASSERT_TRUE(description) << error;
        rig_ = rig::Rig::Create(*description);
        ASSERT_TRUE(rig_);
        rig::InstallRig(rig_);
        ReleaseFrontPanelDeviceList();
        BuildFrontPanelDeviceList();
        SetDeviceLibraryFolder(NORV_FRONTPANEL_DIR);
        ASSERT_TRUE(LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR));
        box_ = std::make_unique<QVX_TrigBox>();
        g_pTrigBox = box_.get();
        ASSERT_TRUE(box_->IdentifyBox());
        box_->m_systemType = 7;
        box_->CreateLedTable(3);
        box_->ReadBoxInfo();
        rig_->StartClock();
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1200, 800);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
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

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    ui::ScriptedPrompts ui_{"NorvPhoto"};
    RecordingPrompts appPrompts_;
    std::unique_ptr<CVantorApp> core_;
    std::shared_ptr<rig::Rig> rig_;
    std::unique_ptr<QVX_TrigBox> box_;
    std::unique_ptr<CMainFrame> frame_;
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
    EXPECT_EQ(GetSourceProcessor(0)->GetBodyThreshold(), 0);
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
