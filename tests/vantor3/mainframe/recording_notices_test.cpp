// The real main frame without a rig (Files configuration): the recorder's started notice with
// the recording server's control-program check and the event-statistics reset, and Restore
// Factory Settings taking the data folder back to its default.
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "norvui/modaldlg.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/datafolders.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"

namespace {

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kRestoreFactorySettings = 32776;

// A process of this test that the process list shows under `name`: a copy of the sleep program
// with that name, ended (by its id) when the object goes.
class NamedProcess {
public:
    NamedProcess(const fs::path& folder, const std::string& name)
    {
        const fs::path exe = folder / name;
        std::error_code ec;
        fs::copy_file("/bin/sleep", exe, fs::copy_options::overwrite_existing, ec);
        fs::permissions(exe, fs::perms::owner_all, ec);
        const std::string path = exe.string();
        char* argv[] = {const_cast<char*>(name.c_str()), const_cast<char*>("600"), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    ~NamedProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

class RecordingNoticesTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    void TearDown() override
    {
        if (frame_) {
            frame_->SendMessage(WM_CLOSE);
            Pump();
            frame_.reset();
        }
        MainExperimentList().Clear();
        MainExperimentList().m_rootFolder.clear();
        SetVantorApp(nullptr);
        core_.reset();
    }

    // An edition without device detection, in Files with view 1's file.
    void MakeFilesFrame(const char* letters)
    {
        rig::UninstallRig();
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(letters).value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        SetVantorApp(core_.get());
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", "10000000");
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1000, 700);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
    }

    // The log entries with `code` written while `act` runs.
    static int LoggedDuring(const char* code, const std::function<void()>& act)
    {
        NorvLog& log = TheNorvLog();
        const int from = log.m_lastIndex.load();
        act();
        int n = 0;
        for (int i = from + 1; i <= log.m_lastIndex.load(); ++i)
            n += log.GetEntryCode(i) == code ? 1 : 0;
        return n;
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CMainFrame> frame_;
};

// Code 1 of a recording the recording server started (flag D): the started message (disk space
// C134, then the file names) is written while the server's control program does not run; with
// flag D it is written as well while the acquisition program does not run. The first source
// starting resets the event statistics of every source.
TEST_F(RecordingNoticesTest, started_notice_writes_its_message_only_without_the_server_programs_and_resets_the_events)
{
    MakeFilesFrame("BCD");
    MainFrameRecordingState& st = frame_->GetRecordingState();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetVideoRecorder(), nullptr);
    p->GetVideoRecorder()->SetInputLevelB(true);  // the server's recording line is on
    st.armed = true;
    auto started = [&] {
        return LoggedDuring("C134", [&] {
            frame_->SendMessage(CVideoRecorder::kNoticeMessage, CVideoRecorder::kNoticeStarted,
                                CVideoRecorder::NoticeParam(0));
        });
    };
    ASSERT_FALSE(IsProcessRunning("NorvControl.exe"));
    EXPECT_EQ(started(), 1) << "no server program runs";
    {
        NamedProcess control(dir_.path(), "NorvControl");
        ASSERT_TRUE(control.Started());
        ASSERT_TRUE(WaitUntil([] { return IsProcessRunning("NorvControl.exe"); }));
        EXPECT_EQ(started(), 1) << "flag D: the acquisition program does not run";
        NamedProcess acquisition(dir_.path(), "Pelmar");
        ASSERT_TRUE(acquisition.Started());
        ASSERT_TRUE(WaitUntil([] { return IsProcessRunning("Pelmar.exe"); }));
        EXPECT_EQ(started(), 0) << "the server's programs write their own started message";
    }
    ASSERT_TRUE(WaitUntil([] { return !IsProcessRunning("NorvControl.exe"); }));
    st.armed = false;
    EXPECT_EQ(started(), 0) << "not armed: nothing started by the server";

    // An event's computed state counts from the start of the recording.
    {
        QVX_ProcessorLock lock(*p);
        p->AddEvent();
        QVX_TrackEvent* e = p->GetEvent(0);
        ASSERT_NE(e, nullptr);
        e->active = 1;
        e->count = 5;
    }
    started();
    QVX_ProcessorLock lock(*p);
    EXPECT_EQ(p->GetEvent(0)->count, 0);
    EXPECT_EQ(p->GetEvent(0)->active, 0);
}

// Restore Factory Settings in the text editions takes the data folder back to the default one
// (made when missing) before the factory settings, and the sources record below it again.
TEST_F(RecordingNoticesTest, restore_factory_settings_resets_the_data_folder)
{
    MakeFilesFrame("BCF");
    const fs::path elsewhere = dir_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    MainExperimentList().m_rootFolder = elsewhere.string() + "/";
    frame_->GetVideoState().app.dataRoot = elsewhere.string() + "/";
    frame_->PassDataRootToSources();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetDataRoot(), elsewhere.string() + "/");

    ui::CCmdUI update(kRestoreFactorySettings);
    ASSERT_TRUE(frame_->OnCmdMsg(kRestoreFactorySettings, ui::CmdCode::Update, &update));
    ASSERT_NE(update.enabled, std::optional<bool>(false));
    ASSERT_TRUE(frame_->OnCmdMsg(kRestoreFactorySettings, ui::CmdCode::Execute, nullptr));
    Pump();
    const std::string folder = DefaultDataFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder, elsewhere.string() + "/");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(frame_->GetVideoState().app.dataRoot, folder);
    EXPECT_EQ(MainExperimentList().m_rootFolder, folder);
    EXPECT_EQ(p->GetDataRoot(), folder);
}

// External Equipment (acquisition-system-linked edition, Cameras): the dialog offers the two
// choices with the current one selected; choosing this system as the driver gives every
// processor equipment mode 3 (the external recording input ignored), logs C106, disables Arm
// and the open Global pane at once hides the coordinates sent to the acquisition system;
// choosing the external system again gives mode 0 and the coordinates back.
TEST_F(RecordingNoticesTest, external_equipment_choice_sets_the_processors_mode_and_the_arm_rule)
{
    MakeFilesFrame("BCDE");
    VideoConfigState& c = TheVideoConfig();
    const VideoConfigState saved = c;
    c.configuration = VideoConfiguration::Cameras;
    c.cameraOn = {true, false, false, false, false, false, false, false};
    constexpr UINT kEquipment = 32830, kArm = 32812;
    if (!IsPaneWndOpen(PropWndGlobalPtr))
        frame_->OnCmdMsg(static_cast<UINT>(PaneId::GlobalConfig), ui::CmdCode::Execute, nullptr);
    ASSERT_TRUE(WaitUntil([] { return IsPaneWndOpen(PropWndGlobalPtr); }));
    PropWndGlobalPtr->UpdateItems();
    auto coordinatesShown = [] {
        const ui::CPropertyGridItem* item = PropWndGlobalPtr->FindItem(globalitem::kTrackingCoordinates);
        return item != nullptr && !item->IsHidden();
    };
    ASSERT_TRUE(coordinatesShown());
    ui::CCmdUI update(kEquipment);
    ASSERT_TRUE(frame_->OnCmdMsg(kEquipment, ui::CmdCode::Update, &update));
    EXPECT_EQ(update.visible, std::optional<bool>(true));
    EXPECT_NE(update.enabled, std::optional<bool>(false));

    std::vector<std::string> offered;
    std::string selected;
    auto choose = [&](const char* name) {
        offered.clear();
        SetModalDialogRunner([&, name](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "External Equipment");
            QComboBox* list = dialog.findChild<QComboBox*>();
            if (!list)
                return IDCANCEL;
            for (int i = 0; i < list->count(); ++i)
                offered.push_back(list->itemText(i).toStdString());
            selected = list->currentText().toStdString();
            // The user's selection: the dialog takes a name only from a choice made in its list.
            const int index = list->findText(QString::fromLatin1(name));
            list->setCurrentIndex(index);
            Q_EMIT list->activated(index);
            return IDOK;
        });
        const int logged = LoggedDuring("C106", [&] { frame_->OnCmdMsg(kEquipment, ui::CmdCode::Execute, nullptr); });
        SetModalDialogRunner(nullptr);
        return logged;
    };
    auto armEnabled = [&] {
        ui::CCmdUI arm(kArm);
        EXPECT_TRUE(frame_->OnCmdMsg(kArm, ui::CmdCode::Update, &arm));
        return arm.enabled.value_or(true);
    };
    EXPECT_EQ(choose("External equipment controlled by Vantor"), 1);
    EXPECT_EQ(offered, (std::vector<std::string>{"Norvek VAQ", "External equipment controlled by Vantor"}));
    EXPECT_EQ(selected, "Norvek VAQ");
    EXPECT_EQ(frame_->GetRecordingState().equipmentName, "External equipment controlled by Vantor");
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            EXPECT_EQ(p->GetEquipmentMode(), 3) << i;
        }
    EXPECT_FALSE(armEnabled());
    EXPECT_FALSE(coordinatesShown()) << "the Global pane still shows the old equipment";

    EXPECT_EQ(choose("Norvek VAQ"), 1);
    EXPECT_EQ(selected, "External equipment controlled by Vantor");
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            EXPECT_EQ(p->GetEquipmentMode(), 0) << i;
        }
    EXPECT_TRUE(coordinatesShown());
    c = saved;
}

}  // namespace
