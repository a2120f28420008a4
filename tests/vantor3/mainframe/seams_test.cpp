// The main frame's services to the panes on the paced three-wavelength rig: every service is
// connected except the named refusals, a frame-rate change in the Global Config pane brings the
// stopped behaviour camera back, and the event statistics grid's notices reset what the user
// sees and open the picked event's pane.
#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "frame_ui_wait.h"
#include "seams_fixture.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "platform/ui/propgrid.h"
#include "norvui/modaldlg.h"
#include "vantor3/core/notyetconnected.h"
#include "vantor3/core/packedid.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/experiments/jobenv.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/eventstat/eventstatgrid.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/processing/sessionload.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

class FrameSeamsTest : public SeamsRigTest {
protected:
    // Posts a grid notice the way the grid does (through the message queue) and lets it arrive.
    void Notify(UINT msg, int row)
    {
        EventStatNoticeRow() = row;
        frame_->PostMessage(msg, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&EventStatNoticeRow()));
        Pump();
    }
};

// Every entry of the pane host the panes call, and the run-state environment, answered by the
// live frame: the only refusals are the named ones, and each named one still refuses.
TEST_F(FrameSeamsTest, every_service_is_connected_except_the_named_refusals)
{
    ResetNotYetConnectedRefusals();
    // Entries that ask the user (the grouping descriptor's dialog) are answered with Cancel.
    int dialogs = 0;
    SetModalDialogRunner([&](QDialog&) {
        ++dialogs;
        return IDCANCEL;
    });
    struct RunnerReset {
        ~RunnerReset() { SetModalDialogRunner({}); }
    } runnerReset;
    IPaneHost& host = PaneHost();
    int w = 0, h = 0, fps = 0, index = -1;
    uint8_t r = 0, g = 0, b = 0;
    host.SuspendSources();
    host.ResumeSources();
    host.IsStartCountdownRunning();
    host.IsAnySourceCountingDown();
    host.RefreshAfterJob();
    host.ShowAnalysisGraphView(false);
    host.ShowAnalysisReportView(false);
    host.ShowGroupTrackView();
    host.RelayoutGroupTrackView();
    host.IsWizardRunning();
    host.IsLiveCommandLocked();
    EXPECT_FALSE(host.ChooseGroupingDescriptor(index)) << "cancelled";
    EXPECT_EQ(dialogs, 1) << "the grouping descriptor is chosen in a dialog";
    host.UpdateCombinationStatView(0, 0, -1, QVX_EventRefSourceComb);
    host.SetRecordingInputEventIndex(true, host.GetRecordingInputEventIndex(true));
    host.IsEventStatPaneOpen();
    host.RefreshCombinationEventChoices(0);
    host.FillTrackEventZoneChoices(0);
    host.FillTrackEventSequenceChoices(0);
    host.ShowTrackerStaticZoneColor(0, true);
    host.ResetSequenceEventStats(0, -1);
    host.ResetEventStats(0, -1);
    host.UpdateZoneEventTexts(0, -1);
    host.UpdateSequenceEventTexts(0, -1);
    host.DynamicZoneRadiusChangedWhileAnalyzing(0);
    host.RepaintTrackViews(true);
    host.ZoneObjectsCopiedToOtherSources(0);
    host.GetDataRootFolder();
    host.GetSourceFrameSize(0, w, h);
    host.AreAllFileSourcesOpen();
    host.SeekFileSources();
    host.Reset3DFrameData();
    host.PrepareLockStepPlayback();
    host.GetExperimentFrameFormat(0, w, h, fps);
    host.GetTrackerBackgroundSize(0, w, h);
    host.SaveSessionCalibration(0);
    host.RefreshSceneZoneItems(0);
    host.UpdateTrackEventsSpeedUnits(0);
    host.RefreshEventStatistics(0);
    host.RefreshTrackEventConnectionChoices(0, true);
    host.RefreshTrackedObjectChoices(0);
    host.RepaintGroupTrackView();
    host.RefreshAnalParamObjectChoices(false);
    host.RequestBackgroundImage(0);
    host.ShowBackgroundImage(0);
    host.ReadFramePixel(0, 0, 0, r, g, b);
    host.IsLiveRecordingStarted();
    host.GetRecordingFolder();
    host.GetExtSender();
    host.GetEquipmentName();
    EXPECT_GE(host.GetMaxCameraFrameRate(), 60);
    EXPECT_GT(host.GetCameraCount(), 0);
    host.IsFireflyMV03Source(0);
    host.UpdateSourcePaneShutterRange(0);
    host.GetFilePlaybackState();
    host.GetCurrentFileFrame();
    host.AreAllOpenFilesAtEnd();
    host.WaitForAnalysisWorker();
    host.ResetAllEvents();
    // The graph views' host and the video views' edit link, as installed by the frame.
    IPhotoGraphHost& graphs = PhotoGraphHost();
    QVX_SourceProcessor& p0 = *GetSourceProcessor(0);
    graphs.GetElapsedSeconds(p0);
    EXPECT_EQ(graphs.GetStoredFrameCount(p0), 0) << "no session is open";
    graphs.LoadStoredInputEventStates(0);
    const int playback = graphs.GetFilePlaybackState();
    graphs.SetFilePlaybackState(kFilePlaybackStopped);
    EXPECT_EQ(host.GetFilePlaybackState(), kFilePlaybackStopped) << "the graph holds the frame's playback";
    graphs.SetFilePlaybackState(playback);
    graphs.GetDigitalInputState(0);
    graphs.IsPhotoVisualPaneOpen(0);
    IVideoEditLink& link = VideoEditLink();
    EXPECT_EQ(link.IsScenePaneOpen(0), IsScenePaneOpen(0));
    link.IsSessionUpdateJobRunning();
    link.IsStartCountdownRunning();
    link.IsLedTestModeOn();
    link.IsFiberWindowPositioningOn();
    link.ShapesEditedWhileAnalyzing(0);  // Cameras configuration: nothing to copy
    // The exports' and the analysis job's environment: the frame's sources and their session
    // targets, handed over again at every job start.
    frame_->InstallJobEnvironment();
    const QVX_JobEnvironment* jobs = MainExperimentList().GetJobEnvironment();
    ASSERT_NE(jobs, nullptr) << "the jobs would fall back to the process-wide defaults";
    EXPECT_EQ(jobs->Processor(0), GetSourceProcessor(0));
    ASSERT_NE(jobs->sessionSources.Get(0), nullptr);
    EXPECT_EQ(&static_cast<QVX_ProcessorSessionTarget*>(jobs->sessionSources.Get(0))->Processor(), GetSourceProcessor(0));
    EXPECT_NE(jobs->prompts, nullptr);
    ASSERT_TRUE(jobs->refreshBehaviorSourceScenes && jobs->redrawTracking);
    jobs->refreshBehaviorSourceScenes();
    jobs->redrawTracking(0);
    jobs->PhotometryFile(1);
    jobs->shownSession(0);
    // The run-state environment and the Extractor command.
    GetTrackModeController();
    ITrackModeEnvironment* env = frame_->GetVideoState().trackModeEnvironment.get();
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(env->AreCamerasRunning()) << "the rig's cameras run";
    EXPECT_FALSE(env->AreFilesActive());
    EXPECT_FALSE(env->HasCurrentExperiment());
    env->IsLedTestModeOn();
    env->IsFiberWindowPositioningOn();
    frame_->OnCmdMsg(32973, ui::CmdCode::Execute, nullptr);
    // No experiment selected: the experiment browser and the sessions pane are told.
    frame_->SelectExperiment(-1);

    std::set<std::string> named;
    for (const NotYetConnectedEntry& entry : kNotYetConnected)
        named.insert(entry.service);
    // The 3D reconstruction exists only in the 3D editions; its entries are asked when it does.
    if (IReconstructionHost* rec = frame_->GetVideoState().reconstructionHost.get()) {
        std::vector<RecordedTrackFrame> frames;
        rec->ReadVideoTrack(0, 1, frames);
    } else {
        named.erase("ReadVideoTrack");
    }
    // The table also names refusals of commands and panes this walk does not reach, so every
    // refusal met here must be a named one (once the services the walk reaches are all built,
    // it meets none).
    const std::vector<std::string> refused = NotYetConnectedRefusals();
    for (const std::string& service : refused)
        EXPECT_TRUE(named.count(service)) << service << ": a refusal outside the table";
}

// A frame-rate change with the trigger box open stops the Firefly behaviour camera for the box's
// new rate; the camera is made again and its frames reach the processor again.
// The camera made again starts at its view's start rate (30): the chosen rate must reach it and
// the processor again.
TEST_F(FrameSeamsTest, a_frame_rate_change_with_the_trigger_box_open_brings_the_behaviour_camera_back)
{
    ASSERT_TRUE(box_->IsOpen());
    ASSERT_TRUE(PaneHost().IsFireflyMV03Source(0));
    // The photometry editions lock the source settings until an experiment is current: the user
    // picks one in the experiment browser first.
    ASSERT_NO_FATAL_FAILURE(MakeExperimentCurrent("Rates"));
    frame_->PresentPane(PaneId::GlobalConfig);
    Pump();
    CPropWndGlobal* w = PropWndGlobalPtr;
    ASSERT_NE(w, nullptr);
    w->UpdateItems();
    ASSERT_NE(w->FindItem(globalitem::kFrameRate), nullptr);
    ASSERT_TRUE(w->GetGrid().ChooseConstraint(w->FindItem(globalitem::kFrameRate), "20"))
        << "flags " << w->FindItem(globalitem::kFrameRate)->GetFlags() << " armed "
        << GetTrackModeController()->IsArmed() << " recording " << GetTrackModeController()->IsAnyActiveSourceRecording();
    EXPECT_EQ(GetSourceProcessor(0)->GetCameraFrameRate(), 20);
    ASSERT_NE(frame_->GetVideoSources()->GetCamera(0), nullptr) << "the camera was made again";
    EXPECT_EQ(frame_->GetVideoSources()->GetCamera(0)->GetFrameRate(), 20);
    EXPECT_TRUE(GetSourceProcessor(0)->IsAcquiring());
    const int from = GetSourceProcessor(0)->GetFramesProcessed();
    EXPECT_TRUE(WaitUntil([&] { return GetSourceProcessor(0)->GetFramesProcessed() >= from + 5; }))
        << "frames " << GetSourceProcessor(0)->GetFramesProcessed() << " from " << from;
}

// The grid's notices through the frame's message queue: a picked row opens its event's pane with
// the event selected; "Reset Selected Event" and "Reset All Events" zero the counters shown.
TEST_F(FrameSeamsTest, event_statistics_notices_reset_the_counters_shown_and_a_pick_opens_the_event)
{
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        QVX_ProcessorLock lock(*p);
        p->AddEvent();
        p->AddEvent();
    }
    frame_->PresentPane(PaneId::EventStatistics);
    Pump();
    ASSERT_TRUE(IsEventStatPaneOpen());
    CEventStatView& view = *EventStatViewPtr;
    view.Rebuild();
    ASSERT_GE(view.GetGrid().GetNumberRows(), 2);
    auto count = [&](int row) { return view.GetGrid().QuickGetText(6, row); };
    auto setCounts = [&] {
        QVX_ProcessorLock lock(*p);
        for (int i = 0; i < 2; ++i) {
            p->GetEvent(i)->count = 4;
            p->GetEvent(i)->active = 1;
        }
    };
    setCounts();
    view.OnResultsReady();
    ASSERT_EQ(count(0), "4");
    ASSERT_EQ(count(1), "4");

    Notify(kNoticeEventStatResetSelected, 1);
    EXPECT_EQ(p->GetEvent(1)->count, 0);
    EXPECT_EQ(count(1), "0");
    EXPECT_EQ(count(0), "4") << "only the picked row";

    setCounts();
    view.OnResultsReady();
    frame_->PostMessage(kNoticeEventStatResetAll, 0, 0);
    Pump();
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(p->GetEvent(row)->count, 0) << row;
        EXPECT_EQ(count(row), "0") << row;
    }

    // The pick presents the event's pane (made again here, as after the user closed it).
    if (CNorvPane* pane = frame_->FindPane(SourcePaneId(SourcePaneKind::Events, 0)))
        frame_->RemovePane(pane);
    Pump();
    ASSERT_FALSE(IsTrackEventsPaneOpen(0));
    Notify(kNoticeEventStatRowSelected, 1);
    ASSERT_TRUE(WaitUntil([] { return IsTrackEventsPaneOpen(0); }, 10)) << "the event's pane opens";
    CTrackEventsPropWnd* events = PaneWndAt(TrackEventsWndTable, 0);
    ASSERT_NE(events, nullptr);
    ui::CPropertyGridItem* category = events->FindItem(MakePackedId16x16(1, 0));
    ASSERT_NE(category, nullptr) << "categories " << events->GetGrid().GetCategoryCount() << " events "
                                 << p->GetEventCount();
    EXPECT_TRUE(category->IsSelected());
    EXPECT_TRUE(category->IsExpanded());
}

} // namespace

namespace {

// The Input Events pane refuses to delete the event that starts or stops the recording; an
// event index kept from an earlier choice names nothing while the start or stop is of another
// kind (at Record, after a delay or a duration).
TEST_F(FrameSeamsTest, the_recording_names_an_input_event_only_while_it_starts_or_stops_at_one)
{
    IPaneHost& host = PaneHost();
    RecordingConditions& c = frame_->GetRecordingState().conditions;
    const RecordingConditions saved = c;
    c.startEvent = 1;
    c.stopEvent = 0;
    const struct {
        int startKind, stopKind, start, stop;
    } cases[] = {{0, 0, -1, -1}, {1, 1, -1, -1}, {2, 0, 1, -1}, {0, 2, -1, 0}, {2, 2, 1, 0}};
    for (const auto& k : cases) {
        c.startKind = k.startKind;
        c.stopKind = k.stopKind;
        EXPECT_EQ(host.GetRecordingInputEventIndex(true), k.start) << k.startKind;
        EXPECT_EQ(host.GetRecordingInputEventIndex(false), k.stop) << k.stopKind;
    }
    c = saved;
}

} // namespace
