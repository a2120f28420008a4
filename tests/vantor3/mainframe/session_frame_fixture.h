// The real frame of the default photometry edition on the paced three-wavelength rig, as the roads
// through experiments, recordings and sessions use it: the message boxes answered by a script,
// the modal dialogs by the case's runner, an experiments root in the test folder, and the
// gestures those roads share (a command as a toolbar button sends it, the experiment made in the
// browser, a session recorded with Record and Stop, the session mode picked in its combo box).
// TearDown closes the frame and puts the process-wide answers back.
#pragma once

#include <QComboBox>
#include <QDialog>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "norvui/modaldlg.h"
#include "platform/ui/prompts.h"
#include "rig_frame_fixture.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/sessions/trialsview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"

namespace norv::test {

class SessionFrameTest : public RigFrameTest {
protected:
    static constexpr UINT kRecordCommand = 32813;
    static constexpr UINT kStopCommand = 32815;
    static constexpr UINT kVideoFile1 = 33041;  // "Video File 1"; the next three follow it

    // A runner that names the new experiment `name` and confirms it; any other dialog is
    // confirmed as it stands.
    static ModalDialogRunner NameNewExperiment(std::string name)
    {
        return [name](QDialog&) {
            if (CAddNewExperDlg* d = g_pAddNewExperDlg) {
                d->SetName(name);
                return d->OnBnClickedOk() ? IDOK : IDCANCEL;
            }
            return IDOK;
        };
    }

    // The edition "BCL" on the three-wavelength rig, `dialogs` answering the modal dialogs, the
    // frame made at 1400x900; with `onCameras` the frame has to start on the cameras.
    void SetUpSessionFrame(ModalDialogRunner dialogs, bool onCameras = true)
    {
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::SetUp());
        UseEdition("BCL");
        winApp_.SetPrompts(&boxes_);
        SetModalDialogRunner(std::move(dialogs));
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 900));
        if (onCameras) {
            ASSERT_TRUE(TheVideoConfig().IsCameras());
        }
    }

    void TearDown() override
    {
        CloseFrame();
        SetModalDialogRunner({});
        MainExperimentList().m_rootFolder.clear();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    // The command `id` as its button or menu item sends it to the frame.
    bool Command(UINT id) { return frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr); }

    // The texts of the boxes and prompts shown so far, for a failure's message.
    std::string Said() const
    {
        std::string all;
        for (const auto& t : boxes_.Texts())
            all += " [" + t + "]";
        for (const auto& s : prompts_.shown)
            all += " {" + s.text + "}";
        return all;
    }

    // The experiment made in the browser, with the experiments root in the test folder (or the
    // answer `folder` of the folder dialog when given). With `restartOutputs` the photometry
    // outputs and camera pairs are switched on again after the selection, as the frame's camera
    // configuration does.
    void MakeExperiment(bool restartOutputs = true, const std::string& folder = {})
    {
        ASSERT_TRUE(Command(kExperPaneId));
        Pump();
        auto* pane = dynamic_cast<CExperPane*>(frame_->FindPane(kExperPaneId));
        ASSERT_NE(pane, nullptr);
        std::filesystem::create_directories(folder.empty() ? root_ : folder);
        boxes_.AnswerFolder(folder.empty() ? root_ : folder);
        pane->ExecuteCommand(ID_EXPER_REC_FOLDER);
        Pump();
        pane->ExecuteCommand(ID_EXPER_ADD);
        ASSERT_TRUE(WaitUntil([&] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << Said();
        if (!restartOutputs)
            return;
        g_pTrigBox->PostRequest(QVX_TrigBox::ReqPhotometryOutputsOn);
        g_pTrigBox->PostRequest(QVX_TrigBox::ReqStartAllPairs);
    }

    // One session recorded from the cameras: Record, `seconds` of recording, Stop, and every
    // recorder's files closed. The time from the Record command to the closed files is kept in
    // recordingWallSeconds_: no recording of the session lasted longer.
    void RecordSession(double seconds)
    {
        const auto from = std::chrono::steady_clock::now();
        ASSERT_TRUE(Command(kRecordCommand));
        ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsRecordStarted(); }, 10)) << Said();
        ASSERT_TRUE(WaitUntil([&] { return GetTrackModeController()->GetLongestRecordedTime() >= seconds; }, 30))
            << "recorded " << GetTrackModeController()->GetLongestRecordedTime() << " s, frames "
            << GetSourceProcessor(0)->GetFramesProcessed() << ", queued "
            << GetSourceProcessor(0)->GetVideoRecorder()->GetFramesQueued() << Said();
        ASSERT_TRUE(Command(kStopCommand));
        ASSERT_TRUE(WaitUntil([] { return !GetTrackModeController()->IsAnyActiveSourceRecording(); }));
        for (int i = 0; i < 4; ++i) {
            if (CVideoRecorder* r = GetSourceProcessor(i)->GetVideoRecorder()) {
                ASSERT_TRUE(r->WaitForPendingStop()) << i;
            }
        }
        Pump();
        recordingWallSeconds_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
    }

    // Files: the configuration switched, the experiment made current again in the browser; only
    // "Video File 1" is active unless `allFour`.
    void SwitchToFiles(bool allFour)
    {
        frame_->OnVideoSourceChanged(1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
        if (!TheVideoConfig().fileOn[0]) {
            ASSERT_TRUE(Command(kVideoFile1));
        }
        for (int i = 1; i < 4; ++i)
            if (TheVideoConfig().fileOn[static_cast<std::size_t>(i)] != allFour) {
                ASSERT_TRUE(Command(kVideoFile1 + static_cast<UINT>(i)));
            }
        Pump();
        QVX_ExperimentList& list = MainExperimentList();
        if (CExperView* browser = ExperViewWndPtr) {
            browser->GetExperGrid().ClickCell(0, 0);
            ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 10));
        }
    }

    // The Sessions pane, opened from the View menu.
    CTrialsView* PresentSessions()
    {
        EXPECT_TRUE(Command(kSessionsPaneId));
        Pump();
        auto* pane = dynamic_cast<CTrialsPane*>(frame_->FindPane(kSessionsPaneId));
        EXPECT_NE(pane, nullptr);
        return pane ? pane->GetView() : nullptr;
    }

    // Fibers added with the Add button of the 465 nm Fibers pane, as a user adds them: each
    // gets its default circle and goes to the other fiber views too. Then the cameras deliver.
    void AddFibersWithPane(int count)
    {
        ASSERT_TRUE(Command(static_cast<UINT>(WavelengthCommandId(Wavelength::nm465, WavelengthViewItem::Fibers))));
        Pump();
        CArenaZonesPropWnd* fibers = PaneWndAt(SceneWndTable, View465Index());
        ASSERT_TRUE(IsPaneWndOpen(fibers)) << Said();
        for (int k = 0; k < count; ++k) {
            ASSERT_TRUE(fibers->OnCmdMsg(ID_SCENE_ADD_ZONE, ui::CmdCode::Execute, nullptr));
            Pump();
        }
        for (int view = 1; view <= 3; ++view)
            ASSERT_EQ(GetSourceProcessor(view)->GetArena()->GetZoneCount(), count) << "view " << view + 1 << Said();
        ASSERT_TRUE(SourcesProcessed(4, GetSourceProcessor(0)->GetFramesProcessed() + 5)) << Said();
    }

    // The session mode chosen in the command bar's combo box, as a user picks its item.
    void ChooseSessionMode(int item)
    {
        frame_->UpdateExperimentCombos();
        QComboBox* combo = frame_->GetSessionModeCombo();
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(combo->isEnabled()) << "the session mode combo box is greyed" << Said();
        combo->setCurrentIndex(item);
        Q_EMIT combo->activated(item);
        Pump();
    }

    std::string root_ = (dir_.path() / "experiments").string() + "/";
    std::vector<double> recordingWallSeconds_;  // per RecordSession, in order
    ui::ScriptedPrompts boxes_{"NorvPhoto"};
};

}  // namespace norv::test
