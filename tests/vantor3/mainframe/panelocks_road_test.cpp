// The property panes' run locks through the real main frame on the trigger-box photometry rig
// with two behaviour cameras, one source recording from its video pane's Record button. The
// photometry edition's sources share the current overlay's settings, so the recording holds
// every source: the Source, Scene and Events rows of both sources go read-only, and so do those
// of the panes opened during the recording, which are built under the same rule; the other
// source's Scene commands are off too. The Stop gives the rows back, and the experiment that now
// has a recorded session keeps the frame rate, the frame size and the animals in area
// read-only. (Which sources a recording holds in each edition: panelocks_test.cpp.)
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "norvui/modaldlg.h"
#include "rig_frame_fixture.h"
#include "vantor3/core/norvlog.h"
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
    void TearDown() override
    {
        RigFrameTest::TearDown();
        SetModalDialogRunner({});
    }

    // The frame of the edition with two cameras, the trigger box (none in the behaviour
    // editions, whose cameras run free), a current experiment and its recording folder.
    void Start(const char* edition = "BCK", bool box = true)
    {
        UseEdition(edition);
        std::string text = box ? "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n" : "clock period_us=33333\n";
        for (int c = 0; c < 2; ++c)
            text += "camera model=\"Firefly MV FMVU-03MTC\" serial=" + std::to_string(15230101 + c) +
                    " scene=arena seed=" + std::to_string(c + 1) + "\n";
        ASSERT_NO_FATAL_FAILURE(InstallRig(text, box ? 6 : -1));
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
        // The Events panes stay closed: they are opened during the recording.
        for (int id : {914, 907, 908, 905, 906})
            ASSERT_NE(frame_->PresentPane(id), nullptr) << id;
        // The panes built before the experiment was current are built again, as its selection does.
        frame_->RefreshPanesAfterSettings();
        Pump();
    }

    // The rows of source s that a recording of s locks (the Source pane's sync pulse row, or
    // where the edition has no sync outputs its video output row).
    static ui::CPropertyGridItem* SourceRow(int s)
    {
        CPropWndRec* w = PaneWndAt(PropWndRecTable, s);
        if (!IsPaneWndOpen(w))
            return nullptr;
        ui::CPropertyGridItem* pulse = w->FindItem(propsource::kPulseEveryNth);
        return pulse ? pulse : w->FindItem(propsource::kAviFile);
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
    // The rows of source s that are checked.
    static std::vector<ui::CPropertyGridItem*> Rows(int s) { return {SourceRow(s), SceneRow(s), EventRow(s)}; }
    // True when every one of source s's rows is read-only (locked) or every one editable.
    static bool RowsAre(int s, bool locked)
    {
        for (ui::CPropertyGridItem* row : Rows(s))
            if (!row || row->GetReadOnly() != locked)
                return false;
        return true;
    }
    static std::string Describe(int s)
    {
        std::string out;
        for (ui::CPropertyGridItem* row : Rows(s))
            out += !row ? "missing " : row->GetReadOnly() ? "read-only " : "editable ";
        return out;
    }
    // A toolbar command of source s's Scene pane is enabled.
    static bool SceneCommandEnabled(int s, UINT id)
    {
        CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, s);
        if (!IsPaneWndOpen(w))
            return false;
        ui::CCmdUI state(id);
        w->OnCmdMsg(id, ui::CmdCode::Update, &state);
        return state.enabled.value_or(true);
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

    // Source 0 records alone: which source's rows are read-only, also in the Events panes opened
    // (built) during the recording; the Stop gives every row back.
    void RecordSourceZeroAndStop()
    {
        for (int s = 0; s < 2; ++s) {
            ASSERT_TRUE(SceneRow(s) && !SceneRow(s)->GetReadOnly()) << s;
            ASSERT_EQ(EventRow(s), nullptr) << "the Events panes are not open yet";
        }
        ASSERT_FALSE(GlobalRowLocked(globalitem::kFrameRate));

        ASSERT_TRUE(Press(0, CVideoPane::kRecord)) << "source 0's Record button";
        ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsRecording(); }, 20));
        Pump();
        EXPECT_FALSE(GetSourceProcessor(1)->IsRecording());
        // The Events panes, opened now from their View commands, are built during the recording.
        for (UINT id : {909u, 910u})
            ASSERT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id;
        Pump();
        EXPECT_TRUE(RowsAre(0, true)) << "the recording source: " << Describe(0);
        EXPECT_TRUE(RowsAre(1, true)) << "the other source: " << Describe(1);
        EXPECT_FALSE(SceneCommandEnabled(0, ID_SCENE_ADD_ZONE)) << "the recording source's Add Zone";
        EXPECT_FALSE(SceneCommandEnabled(1, ID_SCENE_ADD_ZONE)) << "the other source's Add Zone";
        EXPECT_TRUE(GlobalRowLocked(globalitem::kFrameRate)) << "the frame rate is the recording's too";

        ASSERT_TRUE(Press(0, CVideoPane::kStop)) << "source 0's Stop button";
        ASSERT_TRUE(WaitUntil([] { return !GetSourceProcessor(0)->IsRecording(); }, 20));
        ASSERT_TRUE(WaitUntil([&] { return RowsAre(0, false); }, 20)) << "after the stop: " << Describe(0);
        EXPECT_TRUE(RowsAre(1, false)) << Describe(1);
        EXPECT_TRUE(SceneCommandEnabled(0, ID_SCENE_ADD_ZONE));
    }
};

// A behaviour edition's sources keep settings of their own: the camera that records (from its
// video pane's Record button) holds its Source, Scene and Events rows and its Scene commands; the
// other camera's rows stay editable and take an edit; the Stop gives the rows back.
TEST_F(PaneLocksRoadTest, in_a_behaviour_edition_a_recording_source_locks_its_own_rows_only)
{
    ASSERT_NO_FATAL_FAILURE(Start("BCE", false));
    // The recording's file name is proposed in a dialog: the user takes it with OK.
    SetModalDialogRunner([](QDialog& dialog) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    for (UINT id : {909u, 910u})
        ASSERT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id;
    Pump();
    for (int s = 0; s < 2; ++s) {
        ASSERT_TRUE(RowsAre(s, false)) << "before the recording, source " << s << ": " << Describe(s);
    }
    ASSERT_TRUE(Press(0, CVideoPane::kRecord)) << "source 0's Record button";
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsRecording(); }, 20));
    Pump();
    EXPECT_FALSE(GetSourceProcessor(1)->IsRecording());
    EXPECT_TRUE(RowsAre(0, true)) << "the recording source: " << Describe(0);
    EXPECT_TRUE(RowsAre(1, false)) << "the other source: " << Describe(1);
    EXPECT_FALSE(SceneCommandEnabled(0, ID_SCENE_ADD_ZONE)) << "the recording source's Add Zone";
    EXPECT_TRUE(SceneCommandEnabled(1, ID_SCENE_ADD_ZONE)) << "the other source's Add Zone";
    // An edit of the other source's Scene pane is taken while source 0 records.
    ui::CPropertyGridItem* name = SceneRow(1);
    ASSERT_NE(name, nullptr);
    name->SetValue("Box B");
    name->GetGrid()->Notify(ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(name));
    Pump();
    EXPECT_EQ(GetSourceProcessor(1)->GetArena()->name, "Box B");

    ASSERT_TRUE(Press(0, CVideoPane::kStop)) << "source 0's Stop button";
    ASSERT_TRUE(WaitUntil([] { return !GetSourceProcessor(0)->IsRecording(); }, 20));
    ASSERT_TRUE(WaitUntil([&] { return RowsAre(0, false); }, 20)) << "after the stop: " << Describe(0);
    EXPECT_TRUE(RowsAre(1, false)) << Describe(1);
    EXPECT_TRUE(SceneCommandEnabled(0, ID_SCENE_ADD_ZONE));
}

// A Record whose files cannot be created (each video file's name leads into a folder that does
// not exist) records nothing and leaves every source's rows editable.
TEST_F(PaneLocksRoadTest, a_record_whose_files_cannot_be_opened_leaves_the_rows_editable)
{
    ASSERT_NO_FATAL_FAILURE(Start("BCE", false));
    SetModalDialogRunner([](QDialog& dialog) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    for (UINT id : {909u, 910u})
        ASSERT_TRUE(frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id;
    Pump();
    ASSERT_TRUE(RowsAre(0, false) && RowsAre(1, false)) << Describe(0) << Describe(1);
    // A first recording shows the names the next one takes; its files go, and in place of each
    // video file a link into nowhere stands, which the recorder cannot create a file through.
    const std::filesystem::path rec = dir_.path() / "rec";
    ASSERT_TRUE(frame_->OnCmdMsg(32813, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsRecordStarted(); }, 20));
    ASSERT_TRUE(frame_->OnCmdMsg(32815, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([] { return !GetSourceProcessor(0)->IsRecording() && !GetSourceProcessor(1)->IsRecording(); }, 20));
    ASSERT_TRUE(WaitUntil([&] { return RowsAre(0, false) && RowsAre(1, false); }, 20));
    std::vector<std::filesystem::path> videos;
    for (const auto& entry : std::filesystem::directory_iterator(rec))
        if (entry.is_regular_file()) {
            if (entry.path().extension() == ".AVI")
                videos.push_back(entry.path());
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
            std::filesystem::remove(entry.path());
        }
    ASSERT_FALSE(videos.empty());
    for (const auto& v : videos)
        std::filesystem::create_symlink(dir_.path() / "nowhere" / v.filename(), v);
    const int from = TheNorvLog().m_lastIndex.load();
    ASSERT_TRUE(frame_->OnCmdMsg(32813, ui::CmdCode::Execute, nullptr));
    Pump();
    std::string log;
    for (int i = from + 1; i <= TheNorvLog().m_lastIndex.load(); ++i)
        log += "\n  " + TheNorvLog().GetEntryCode(i) + " " + TheNorvLog().GetEntryMessage(i);
    ASSERT_FALSE(GetSourceProcessor(0)->IsRecordStarted()) << log;
    EXPECT_FALSE(GetSourceProcessor(0)->IsRecording()) << log;
    EXPECT_TRUE(RowsAre(0, false)) << Describe(0) << log;
    EXPECT_TRUE(RowsAre(1, false)) << Describe(1) << log;
}

TEST_F(PaneLocksRoadTest, in_the_photometry_edition_a_recording_source_locks_every_source_and_its_stop_keeps_the_recorded_experiment_items)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(RecordSourceZeroAndStop());
    ASSERT_TRUE(MainExperimentList().CurrentExperimentHasRecordedSessions());
    for (unsigned id : {globalitem::kFrameRate, globalitem::kFrameResolution, globalitem::kAnimals})
        EXPECT_TRUE(GlobalRowLocked(id)) << id << ": fixed by the recorded session";
}

} // namespace
