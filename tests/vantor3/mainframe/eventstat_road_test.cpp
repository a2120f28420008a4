// The Event Statistics pane through the real main frame of the default edition on the simulated
// three-wavelength rig, the animal tracked as a whole body inside an arena over the floor: a
// "present in" event of a zone over half the floor; the open pane's Last and Cumulative times grow
// while the animal stays in the zone and its Value follows the animal out; after the zone is moved
// where the animal never goes, Record leaves 0 in every cell of the row that stays inactive.
#include <gtest/gtest.h>

#include <string>

#include "frame_ui_wait.h"
#include "platform/rig/rig.h"
#include "session_frame_fixture.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/panes/eventstat/eventstatgrid.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

constexpr UINT kWholeBody = 32820;
constexpr int kScenePane0 = 905, kEventsPane0 = 909, kEventStatPane = 913;
constexpr int kColValue = 4, kColCount = 6, kColLastTime = 7, kColCumTime = 8;

class EventStatRoadTest : public norv::test::SessionFrameTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpSessionFrame(NameNewExperiment("Stats"))); }

    // The animal tracked inside an arena drawn over the floor; zone 0 (added with the Scene pane)
    // a circle over the left half of the floor, with a "present in" event.
    void TrackTheAnimalWithAZoneEvent()
    {
        std::shared_ptr<rig::SimCamera> camera = rig_->CameraBySerial(15230001);
        ASSERT_TRUE(camera && camera->Arena());
        const flycap::DeviceControls controls = camera->GetControls();
        const rig::ArenaScene& scene = *camera->Arena();
        cx_ = static_cast<float>(scene.ArenaCenterX() - 0.5 - controls.format7.offsetX);
        cy_ = static_cast<float>(scene.ArenaCenterY() - 0.5 - controls.format7.offsetY);
        const auto r = static_cast<float>(scene.ArenaRadius() - 4.0);
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        for (int i = 0; i < 4; ++i)
            GetSourceProcessor(i)->SetReasonableObjects(true);
        {
            QVX_ProcessorLock lock(*p);
            p->SetObjectBackgroundType(0);
            p->SetBodyThreshold(170);
            p->SetBodyMinArea(200);
            p->SetBodyMaxArea(200000);
            p->ResetArena();
            p->AddArenaCircle(cx_, cy_, r, r, 0.0f, 3);
            p->RebuildScene();
        }
        ASSERT_TRUE(Command(kWholeBody));
        ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << Said();
        ASSERT_NE(frame_->PresentPane(kScenePane0), nullptr);
        Pump();
        CArenaZonesPropWnd* sceneWnd = PaneWndAt(SceneWndTable, 0);
        ASSERT_TRUE(IsPaneWndOpen(sceneWnd));
        ASSERT_TRUE(sceneWnd->OnCmdMsg(ID_SCENE_ADD_ZONE, ui::CmdCode::Execute, nullptr));
        Pump();
        {
            QVX_ProcessorLock lock(*p);
            ASSERT_EQ(p->GetArena()->GetZoneCount(), 1);
            p->AddZoneCircle(0, cx_ - r * 0.5f, cy_, r * 0.6f, r * 0.6f, 0.0f, QVX_OpUnion);
            p->RebuildScene();
        }
        // The event added with the Tracking Events pane's Add button, then pointed at the zone.
        ASSERT_NE(frame_->PresentPane(kEventsPane0), nullptr);
        Pump();
        CTrackEventsPropWnd* events = PaneWndAt(TrackEventsWndTable, 0);
        ASSERT_TRUE(IsPaneWndOpen(events));
        ASSERT_TRUE(events->OnCmdMsg(ID_ADD_TRACK_EVENT, ui::CmdCode::Execute, nullptr));
        Pump();
        QVX_ProcessorLock lock(*p);
        ASSERT_EQ(p->GetEventCount(), 1);
        const int e = 0;
        ASSERT_TRUE(p->SetEventTarget(e, QVX_EventZone));
        ASSERT_TRUE(p->SetEventCondition(e, QVX_CondPresentIn));
        ASSERT_TRUE(p->SetEventZone(e, 0));
    }

    static std::string Cell(int col)
    {
        return IsEventStatPaneOpen() ? EventStatViewPtr->GetGrid().QuickGetText(col, 0) : std::string();
    }
    static double Number(int col)
    {
        const std::string t = Cell(col);
        return t.empty() || t == "-" ? 0.0 : std::stod(t);
    }

    float cx_ = 0.0f, cy_ = 0.0f;
};

TEST_F(EventStatRoadTest, the_open_pane_follows_the_animal_and_record_clears_the_rows_that_stay_inactive)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    ASSERT_NO_FATAL_FAILURE(TrackTheAnimalWithAZoneEvent());
    ASSERT_NE(frame_->PresentPane(kEventStatPane), nullptr);
    Pump();
    ASSERT_TRUE(IsEventStatPaneOpen());
    ASSERT_GE(EventStatViewPtr->GetGrid().GetNumberRows(), 1);

    // Inside: the Last time of the running occurrence grows past its first frame, and so does the
    // Cumulative time.
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return Cell(kColValue) == "Inside zone" && Number(kColLastTime) >= 0.5;
    }, 120)) << "Value " << Cell(kColValue) << ", Last " << Cell(kColLastTime);
    EXPECT_GE(Number(kColCumTime), Number(kColLastTime));
    // The animal leaves: the Value says so without a new onset.
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return Cell(kColValue) == "Outside zone";
    }, 120)) << "Value " << Cell(kColValue);
    EXPECT_GE(std::stoi(Cell(kColCount)), 1);
    EXPECT_GT(Number(kColCumTime), 0.4);

    // The zone moved to a corner outside the arena: the event stays inactive from now on.
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        QVX_ProcessorLock lock(*p);
        QVX_Shape* circle = p->GetArena()->GetZone(0)->GetShape(0);
        ASSERT_NE(circle, nullptr);
        circle->centerX = 6.0f;
        circle->centerY = 6.0f;
        circle->halfWidth = circle->halfHeight = 4.0f;
        p->RebuildScene();
    }
    ASSERT_TRUE(Command(kRecordCommand));
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsRecordStarted(); }, 10)) << Said();
    Pump();
    EXPECT_EQ(Cell(kColCount), "0");
    EXPECT_EQ(Number(kColLastTime), 0.0);
    EXPECT_EQ(Number(kColCumTime), 0.0);
    ASSERT_TRUE(Command(kStopCommand));
    ASSERT_TRUE(WaitUntil([] { return !GetTrackModeController()->IsAnyActiveSourceRecording(); }));
}

// "Reset Selected Event" of the pane's menu on a combination row whose output line is on: the
// trigger box's line goes off with the row's counters. The line is fired by hand, so only the
// reset (not the combination's own evaluation) can switch it off.
TEST_F(EventStatRoadTest, reset_selected_on_a_combination_row_switches_its_output_line_off)
{
    ASSERT_NE(g_pTrigBox, nullptr);
    ASSERT_TRUE(g_pTrigBox->IsOpen());
    constexpr int kLine = 5;
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        QVX_ProcessorLock lock(*p);
        ASSERT_NE(p->AddEventCombination(), nullptr);
        ASSERT_TRUE(p->SetCombinationSignalType(0, 1));  // a level output
        ASSERT_TRUE(p->SetCombinationBitNumber(0, kLine));
    }
    ASSERT_NE(frame_->PresentPane(kEventStatPane), nullptr);
    Pump();
    ASSERT_TRUE(IsEventStatPaneOpen());
    EventStatViewPtr->Rebuild();  // as the combination panes have the pane do after an add
    int row = -1;
    for (int r = 0; r < EventStatViewPtr->GetGrid().GetNumberRows() && row < 0; ++r) {
        int source = -1, index = -1, kind = -1;
        EventStatViewPtr->GetRowInfo(r, source, index, kind);
        if (source == 0 && index == 0 && kind == QVX_EventRefSourceComb)
            row = r;
    }
    ASSERT_GE(row, 0) << "no row for the combination";

    // The line's level on the box, as the board holds it.
    auto lineOn = [this] {
        const std::shared_ptr<frontpanel::sim::SimXem7001> board = rig_->TriggerBox();
        return board && (board->Register(0x4C) & (1u << kLine)) != 0;
    };
    ASSERT_TRUE(g_pTrigBox->RequestFireOutputLine(kLine));
    ASSERT_TRUE(WaitUntil(lineOn));
    const int frames = p->GetFramesProcessed();
    ASSERT_TRUE(WaitUntil([&] { return p->GetFramesProcessed() >= frames + 3; }));
    ASSERT_TRUE(lineOn()) << "the evaluation left the line as it was";

    // The menu's notice goes to the application's main window, which the program's start makes
    // the frame.
    winApp_.m_pMainWnd = frame_.get();
    EventStatViewPtr->GetGrid().OnMenuCommand(ID_EVENTSTAT_RESET_SELECTED, row);
    Pump();
    EXPECT_TRUE(WaitUntil([&] {
        Pump();
        return !lineOn();
    })) << "the combination's line stays on";
}

}  // namespace
