// The recording folder through the real main frame of the default edition on the simulated
// three-wavelength rig: a first start (an empty profile and home) has the default data folder as
// recording folder and experiments root, shown in the Experiments pane, and the first experiment
// is made there; a Record refused because the recording folder went away adds no session; and
// choosing another recording folder while an experiment is current asks first (No keeps
// everything, the same folder keeps the experiment, Yes saves its set-up and closes it).
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "session_frame_fixture.h"
#include "norvui/modaldlg.h"
#include "platform/ui/gridctrl.h"
#include "platform/ui/prompts.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

constexpr UINT kRecord = 32813;

class RecFolderRoadTest : public norv::test::SessionFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SetUpSessionFrame([](QDialog&) {
            if (CAddNewExperDlg* d = g_pAddNewExperDlg) {
                d->SetName("Mice");
                d->OnAddTextDescriptor();
                d->SetDescriptorName("Strain", 0);
                d->SetDescriptorValue("C57", 0);
                return d->OnBnClickedOk() ? IDOK : IDCANCEL;
            }
            return IDOK;
        }, false));
        ASSERT_TRUE(Command(kExperPaneId));
        Pump();
        pane_ = dynamic_cast<CExperPane*>(frame_->FindPane(kExperPaneId));
        ASSERT_NE(pane_, nullptr);
        ASSERT_NE(pane_->GetView(), nullptr);
    }

    // The boxes shown so far, for a failure's message.
    std::string Said() const
    {
        std::string all;
        for (const std::string& t : Shown())
            all += " [" + t + "]";
        return all;
    }

    // Every box shown: the window's and the application core's warnings.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts = boxes_.Texts();
        for (const auto& s : prompts_.shown)
            texts.push_back(s.text);
        return texts;
    }

    // The "Recording Folder" value of the Experiments pane.
    std::string ShownFolder() const { return pane_->GetView()->GetConfigGrid().QuickGetText(1, 0); }

    // The recording folder chosen in the pane; a question that comes is answered with `answer`.
    void ChooseFolder(const std::string& folder, int answer = 0)
    {
        boxes_.AnswerFolder(folder);
        if (answer != 0)
            boxes_.AnswerMessageBox(answer);
        pane_->ExecuteCommand(ID_EXPER_REC_FOLDER);
        Pump();
    }

    // "Mice" added with the pane's "+" and made current.
    void AddExperiment()
    {
        pane_->ExecuteCommand(ID_EXPER_ADD);
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << Said();
    }

    static bool HasText(const std::vector<std::string>& texts, const std::string& piece)
    {
        for (const std::string& t : texts)
            if (t.find(piece) != std::string::npos)
                return true;
        return false;
    }

    CExperPane* pane_ = nullptr;
};

TEST_F(RecFolderRoadTest, a_first_start_records_into_the_default_data_folder)
{
    const std::string data = (users_.path() / "home" / "NorvekData").string() + "/";
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(frame_->GetRecordingFolder(), data);
    EXPECT_EQ(MainExperimentList().m_rootFolder, data);
    EXPECT_EQ(ShownFolder(), data);

    const fs::path working = fs::current_path();
    ASSERT_NO_FATAL_FAILURE(AddExperiment());
    EXPECT_TRUE(fs::is_regular_file(fs::path(data) / "Mice" / "Mice.ktxf")) << Said();
    EXPECT_FALSE(fs::exists(working / "Mice"));
}

TEST_F(RecFolderRoadTest, a_record_into_a_recording_folder_that_went_away_adds_no_session)
{
    const std::string root = (dir_.path() / "experiments").string();
    fs::create_directories(root);
    ChooseFolder(root + "/");
    ASSERT_NO_FATAL_FAILURE(AddExperiment());
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0) && GetSourceProcessor(0)->GetFramesProcessed() > 3; }));
    // The folder is taken away (and a file stands in its place, so nothing makes it again).
    const fs::path moved = dir_.path() / "moved";
    fs::rename(root, moved);
    std::ofstream(root) << "not a folder";

    ASSERT_TRUE(Command(kRecord));
    Pump();
    EXPECT_TRUE(HasText(Shown(), "C911 Recording folder doesn't exist")) << Said();
    EXPECT_FALSE(GetTrackModeController()->IsAnyActiveSourceRecording());
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->m_sessions.empty()) << "a refused Record adds no session";
    QVX_ExperimentList back;
    ASSERT_EQ(LoadExperimentList(back, moved.string() + "/", 2), 1);
    EXPECT_TRUE(back.GetExperiment(0)->m_sessions.empty());
}

TEST_F(RecFolderRoadTest, another_recording_folder_asks_before_the_current_experiment_is_closed)
{
    const std::string root = (dir_.path() / "experiments").string() + "/";
    const std::string other = (dir_.path() / "other").string() + "/";
    fs::create_directories(root);
    fs::create_directories(other);
    ChooseFolder(root);
    ASSERT_NO_FATAL_FAILURE(AddExperiment());
    const std::size_t before = boxes_.Texts().size();

    // No: nothing changes.
    ChooseFolder(other, IDNO);
    ASSERT_EQ(boxes_.Texts().size(), before + 1) << Said();
    EXPECT_NE(boxes_.Texts().back().find("\"Mice\""), std::string::npos) << Said();
    EXPECT_EQ(MainExperimentList().GetCurrentExperimentIndex(), 0);
    EXPECT_EQ(frame_->GetRecordingFolder(), root);
    EXPECT_EQ(ShownFolder(), root);

    // The folder the experiment is in: no question, the experiment stays current.
    ChooseFolder(root.substr(0, root.size() - 1));
    EXPECT_EQ(boxes_.Texts().size(), before + 1) << Said();
    EXPECT_EQ(MainExperimentList().GetCurrentExperimentIndex(), 0);
    EXPECT_EQ(frame_->GetRecordingFolder(), root);

    // Yes: the set-up is saved into the experiment, then the other folder's list is loaded.
    const fs::path store = fs::path(root) / "Mice" / "Overlays" / "0" / "Mice.ktst";
    ASSERT_TRUE(fs::exists(store));
    fs::permissions(store, fs::perms::owner_write, fs::perm_options::add);
    fs::resize_file(store, 0);
    ChooseFolder(other, IDYES);
    EXPECT_EQ(boxes_.Texts().size(), before + 2) << Said();
    EXPECT_EQ(MainExperimentList().GetCurrentExperiment(), nullptr);
    EXPECT_EQ(MainExperimentList().m_rootFolder, other);
    EXPECT_EQ(frame_->GetRecordingFolder(), other);
    EXPECT_EQ(ShownFolder(), other);
    EXPECT_GT(fs::file_size(store), 0u) << "the set-up was saved before the experiment was closed";
}

}  // namespace
