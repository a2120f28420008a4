// The property panes' run locks through the real main frame on the trigger-box photometry rig
// with two behaviour cameras: one source recording from its video pane's Record button makes its
// own Source, Scene and Events rows read-only while the other source's stay editable; its Stop
// gives them back, and the experiment that now has a recorded session keeps the frame rate, the
// frame size and the animals in area read-only.
#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "platform/ui/propgrid.h"
#include "vantor3/core/packedid.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/propsource/sourcepanerules.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

class PaneLocksRoadTest : public norv::test::RigFrameTest {
protected:
    void Start()
    {
        UseEdition("BCK");
        std::string text = "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n";
        for (int c = 0; c < 2; ++c)
            text += "camera model=\"Firefly MV FMVU-03MTC\" serial=" + std::to_string(15230101 + c) +
                    " scene=arena seed=" + std::to_string(c + 1) + "\n";
        ASSERT_NO_FATAL_FAILURE(InstallRig(text, 6));
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 800));
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        AddCurrentExperiment("Mouse A");
        std::filesystem::create_directories(dir_.path() / "rec" / "Mouse A");
        frame_->SetRecordingFolder((dir_.path() / "rec").string() + "/");
        ASSERT_TRUE(SourcesProcessed(2, 3)) << "the cameras deliver frames";
        // Each source has an arena with a zone and one event, so that its panes have rows.
        for (int s = 0; s < 2; ++s) {
            QVX_SourceProcessor* p = GetSourceProcessor(s);
            QVX_ProcessorLock hold(*p);
            p->ResetArena();
            p->AddArenaRectangle(320, 240, 300, 200, 0, 3);
            p->AddStaticZone();
            p->AddZoneCircle(0, 100, 100, 20, 20, 0, 3);
            p->AddEvent();
        }
        for (int id : {914, 907, 908, 905, 906, 909, 910})
            ASSERT_NE(frame_->PresentPane(id), nullptr) << id;
        // The panes built before the experiment was current are built again, as its selection does.
        frame_->RefreshPanesAfterSettings();
        Pump();
    }

    // The rows of source s that a recording of s locks (the Source pane's sync pulse row).
    static ui::CPropertyGridItem* SourceRow(int s)
    {
        CPropWndRec* w = PaneWndAt(PropWndRecTable, s);
        return IsPaneWndOpen(w) ? w->FindItem(propsource::kPulseEveryNth) : nullptr;
    }
    static ui::CPropertyGridItem* SceneRow(int s)
    {
        CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, s);
        return IsPaneWndOpen(w) ? w->FindItem(SceneItemId(0, 0, 0, kSceneRowName)) : nullptr;
    }
    static ui::CPropertyGridItem* EventRow(int s)
    {
        CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, s);
        return IsPaneWndOpen(w) ? w->FindItem(MakePackedId16x16(0, defevents::kName)) : nullptr;
    }
    // True when every one of source s's rows is read-only (locked) or every one editable.
    static bool RowsAre(int s, bool locked)
    {
        for (ui::CPropertyGridItem* row : {SourceRow(s), SceneRow(s), EventRow(s)})
            if (!row || row->GetReadOnly() != locked)
                return false;
        return true;
    }
    static std::string Describe(int s)
    {
        std::string out;
        for (ui::CPropertyGridItem* row : {SourceRow(s), SceneRow(s), EventRow(s)})
            out += !row ? "missing " : row->GetReadOnly() ? "read-only " : "editable ";
        return out;
    }
    static bool GlobalRowLocked(unsigned id)
    {
        ui::CPropertyGridItem* row = IsPaneWndOpen(PropWndGlobalPtr) ? PropWndGlobalPtr->GetGrid().FindItem(id) : nullptr;
        return row && row->GetReadOnly();
    }

    // The button of source s's video pane, pressed as a click runs it.
    bool Press(int s, UINT button)
    {
        auto* pane = dynamic_cast<CVideoPane*>(frame_->FindPane(903 + s));
        if (!pane)
            return false;
        ui::CCmdUI state(button);
        pane->OnCmdMsg(button, ui::CmdCode::Update, &state);
        if (!state.enabled.value_or(true) || !state.visible.value_or(true))
            return false;
        pane->OnCmdMsg(button, ui::CmdCode::Execute, nullptr);
        Pump();
        return true;
    }
};

TEST_F(PaneLocksRoadTest, one_recording_source_locks_its_own_panes_and_its_stop_keeps_the_recorded_experiment_items)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(RowsAre(0, false)) << Describe(0);
    ASSERT_TRUE(RowsAre(1, false)) << Describe(1);
    ASSERT_FALSE(GlobalRowLocked(globalitem::kFrameRate));

    ASSERT_TRUE(Press(0, CVideoPane::kRecord)) << "source 0's Record button";
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsRecording(); }, 20));
    Pump();
    EXPECT_TRUE(RowsAre(0, true)) << "the recording source: " << Describe(0);
    EXPECT_TRUE(RowsAre(1, false)) << "the other source: " << Describe(1);
    EXPECT_TRUE(GlobalRowLocked(globalitem::kFrameRate)) << "the frame rate is the recording's too";
    EXPECT_FALSE(GetSourceProcessor(1)->IsRecording());

    ASSERT_TRUE(Press(0, CVideoPane::kStop)) << "source 0's Stop button";
    ASSERT_TRUE(WaitUntil([] { return !GetSourceProcessor(0)->IsRecording(); }, 20));
    ASSERT_TRUE(WaitUntil([] { return RowsAre(0, false); }, 20)) << "after the stop: " << Describe(0);
    EXPECT_TRUE(RowsAre(1, false)) << Describe(1);
    ASSERT_TRUE(MainExperimentList().CurrentExperimentHasRecordedSessions());
    for (unsigned id : {globalitem::kFrameRate, globalitem::kFrameResolution, globalitem::kAnimals})
        EXPECT_TRUE(GlobalRowLocked(id)) << id << ": fixed by the recorded session";
}

} // namespace
