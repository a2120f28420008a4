// The first activation of the real main frame on the simulated rigs: the menus arranged for the
// edition and the cameras found (from the menu resource, with the user's saved command bars
// kept), the recording folder handed to the recorders just made, and the panes a stored layout
// made before the sources existed catching up with them.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/cmdui.h"
#include "vantor3/core/norvlog.h"
#include "rig_frame_fixture.h"
#include "vantor3/processing/source.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using norv::test::Pump;

// The top-level menu captioned `caption` of the frame's menu bar.
QMenu* MenuNamed(CMainFrame& frame, const char* caption)
{
    for (QAction* a : frame.GetMenuBar()->actions())
        if (a->menu() && a->text() == QString::fromUtf8(caption))
            return a->menu();
    return nullptr;
}

// The direct entry captioned `caption` of `menu`.
QAction* EntryNamed(QMenu* menu, const char* caption)
{
    if (menu)
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(caption))
                return a;
    return nullptr;
}

class ActivationRoadTest : public norv::test::RigFrameTest {
protected:
    // The trigger-box photometry edition over two behaviour cameras of `model` and the box.
    void InstallPhotometryRig(const char* model, bool files = false)
    {
        UseEdition("BCK");
        if (files) {
            core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
            core_->WriteProfileString("MainFrame", "FileViews", "10000000");
        }
        std::string text = "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n";
        for (int c = 0; c < 2; ++c)
            text += std::string("camera model=\"") + model + "\" serial=" + std::to_string(15230101 + c) +
                    " scene=arena seed=" + std::to_string(c + 1) + "\n";
        ASSERT_NO_FATAL_FAILURE(InstallRig(text, 6));
    }

    // The program closed (its layout saved as it closes) and started again on the same rig.
    void Restart()
    {
        ASSERT_TRUE(CloseFrame());
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
    }
};

// A monochrome behaviour camera sees no colours: the Tracker menu keeps its Object Contour and
// Wizard entries but not the LED and colour-marker trackers. With colour cameras all are offered.
// (In the Files configuration: with the cameras on, the update rules of those commands hide them
// on every photometry rig.)
TEST_F(ActivationRoadTest, a_monochrome_behaviour_camera_hides_the_colour_trackers_of_the_tracker_menu)
{
    const struct {
        const char* model;
        bool colourTrackersShown;
    } kCases[] = {{"Firefly MV FMVU-03MTM", false}, {"Firefly MV FMVU-03MTC", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.model);
        ASSERT_NO_FATAL_FAILURE(InstallPhotometryRig(c.model, true));
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
        ASSERT_TRUE(TheVideoConfig().IsFiles());
        QMenu* tracker = MenuNamed(*frame_, "T&racker");
        ASSERT_NE(tracker, nullptr);
        EXPECT_TRUE(tracker->menuAction()->isVisible());
        for (const char* entry : {"&Object Contour", "&Wizard"}) {
            ASSERT_NE(EntryNamed(tracker, entry), nullptr) << entry;
            EXPECT_TRUE(EntryNamed(tracker, entry)->isVisible()) << entry;
        }
        for (const char* entry : {"&LED", "Color &Markers", "&Extended Color Markers"}) {
            ASSERT_NE(EntryNamed(tracker, entry), nullptr) << entry;
            EXPECT_EQ(EntryNamed(tracker, entry)->isVisible(), c.colourTrackersShown) << entry;
        }
        // The photometry editions offer no duplication of all settings.
        QMenu* file = MenuNamed(*frame_, "&File");
        ASSERT_NE(file, nullptr);
        if (QAction* duplicate = EntryNamed(file, "Duplicate All Settings from")) {
            EXPECT_FALSE(duplicate->isVisible());
        }
        ASSERT_TRUE(CloseFrame());
        frame_.reset();
        ReleaseRig();
    }
}

// The first activation lays the menus out again from the menu resource: an entry hidden before
// it (as the arrangement at the window's creation hides entries with what it knew then) is back,
// the entries the edition does not offer are hidden, and the toolbars the user placed and hid
// and the shortcuts the user gave, saved with the layout, are as the user left them.
TEST_F(ActivationRoadTest, the_first_activation_arranges_the_menus_anew_and_keeps_the_saved_command_bars)
{
    UseEdition("BCL");
    ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    const UINT kArm = 32812;
    const QKeySequence keys(Qt::CTRL | Qt::SHIFT | Qt::Key_K);
    frame_->SetCommandShortcut(kArm, keys);
    QToolBar* dvr = frame_->FindToolBar("DVR");
    ASSERT_NE(dvr, nullptr);
    dvr->setVisible(false);
    const std::string layoutFile = frame_->GetMainLayoutFile();
    ASSERT_TRUE(CloseFrame());
    ASSERT_TRUE(std::filesystem::exists(layoutFile)) << "the layout is saved as the program closes";

    // Made, not yet activated.
    frame_ = std::make_unique<CMainFrame>(128);
    ASSERT_TRUE(frame_->Create("NorvPhoto"));
    frame_->GetMainWindow()->resize(1200, 800);
    frame_->RestoreWindowPlacement(SW_SHOW);
    QMenu* window = MenuNamed(*frame_, "&Window");
    ASSERT_NE(window, nullptr);
    window->menuAction()->setVisible(false);
    frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
    Pump();
    ASSERT_NE(GetSource(0), nullptr) << "the first activation made the sources";

    EXPECT_TRUE(window->menuAction()->isVisible()) << "the menu resource's entry is back";
    QMenu* dvrMenu = MenuNamed(*frame_, "&DVR");
    ASSERT_NE(dvrMenu, nullptr);
    for (int n = 1; n <= 8; ++n)
        if (QAction* popup = EntryNamed(dvrMenu, ("Source &" + std::to_string(n)).c_str())) {
            EXPECT_FALSE(popup->isVisible()) << "DVR Source " << n;
        }
    QMenu* tracker = MenuNamed(*frame_, "T&racker");
    ASSERT_NE(tracker, nullptr);
    EXPECT_FALSE(tracker->menuAction()->isVisible()) << "the wavelength editions with a source have no Tracker menu";
    QMenu* view = MenuNamed(*frame_, "&View");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(EntryNamed(view, "E&xperiments"), nullptr);
    EXPECT_TRUE(EntryNamed(view, "E&xperiments")->isVisible());

    EXPECT_EQ(frame_->GetCommandShortcut(kArm), keys) << "the user's shortcut survives";
    ASSERT_NE(frame_->FindToolBar("DVR"), nullptr);
    EXPECT_FALSE(frame_->FindToolBar("DVR")->isVisibleTo(frame_->GetMainWindow())) << "the user hid the DVR toolbar";
    ASSERT_NE(frame_->FindToolBar("File"), nullptr);
    EXPECT_TRUE(frame_->FindToolBar("File")->isVisibleTo(frame_->GetMainWindow()));
}

// The recorders made at the first activation hold the recording folder read with the
// application state before any recording starts.
TEST_F(ActivationRoadTest, the_recorders_made_at_the_first_activation_hold_the_recording_folder)
{
    UseEdition("BCL");
    const std::filesystem::path folder = dir_.path() / "recordings";
    std::filesystem::create_directories(folder);
    core_->WriteProfileString("MainFrame", "RecordingFolder", (folder.string() + "/").c_str());
    ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    ASSERT_TRUE(TheVideoConfig().IsCameras());
    EXPECT_EQ(frame_->GetRecordingFolder(), folder.string() + "/");
    int recorders = 0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i); p && TheVideoConfig().cameraOn[static_cast<std::size_t>(i)])
            if (CVideoRecorder* r = p->GetVideoRecorder()) {
                ++recorders;
                EXPECT_EQ(r->GetRecordingFolder(), folder.string() + "/") << "source " << i;
            }
    EXPECT_GE(recorders, 3);
}

// The Event Statistics view of a saved layout is made with the window, before the sources: at
// the first activation every behaviour source learns that it is open.
TEST_F(ActivationRoadTest, an_event_statistics_view_of_the_saved_layout_is_known_to_the_behaviour_sources)
{
    ASSERT_NO_FATAL_FAILURE(InstallPhotometryRig("Firefly MV FMVU-03MTC"));
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    if (!frame_->FindPane(913)) {
        ASSERT_TRUE(frame_->OnCmdMsg(913, ui::CmdCode::Execute, nullptr));
        Pump();
    }
    ASSERT_NE(frame_->FindPane(913), nullptr);
    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_NE(frame_->FindPane(913), nullptr) << "the saved layout has the Event Statistics view";
    int behavioural = 0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_Source* s = GetSource(i); s && s->IsBehavioral() && s->GetProcessor()) {
            ++behavioural;
            EXPECT_TRUE(s->GetProcessor()->IsEventStatViewOpen()) << "source " << i;
        }
    EXPECT_GE(behavioural, 1);
}

// Remote requests latched by the first camera's recorder before the frame was ready are dropped
// at the first activation, each reported to the frame, which logs it as discarded. (The
// activation itself runs before a test can reach the recorder it makes, so the test latches
// requests afterwards and has the processor drop them the same way.)
TEST_F(ActivationRoadTest, early_remote_requests_are_dropped_and_logged_as_discarded)
{
    UseEdition("BCL");
    ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    const int first = frame_->FirstCameraSource();
    ASSERT_GE(first, 0);
    QVX_SourceProcessor* p = GetSourceProcessor(first);
    ASSERT_NE(p, nullptr);
    CVideoRecorder* r = p->GetVideoRecorder();
    ASSERT_NE(r, nullptr);
    for (int b = 0; b < 3; ++b)
        EXPECT_FALSE(r->GetCommandByte(b)) << "the first activation left request " << b;

    r->SetCommandByte(0, true);  // start
    r->SetCommandByte(2, true);  // stop
    r->SetCommandByte(3, true);  // not a remote request: kept
    NorvLog& log = TheNorvLog();
    const int before = log.m_lastIndex.load();
    EXPECT_EQ(p->DiscardEarlyRemoteCommands(), 2);
    Pump();
    EXPECT_FALSE(r->GetCommandByte(0));
    EXPECT_FALSE(r->GetCommandByte(2));
    EXPECT_TRUE(r->GetCommandByte(3));
    std::vector<std::string> logged;
    for (int i = before + 1; i <= log.m_lastIndex.load(); ++i)
        if (log.GetEntryCode(i) == "C127" || log.GetEntryCode(i) == "C128" || log.GetEntryCode(i) == "C129")
            logged.push_back(log.GetEntryCode(i) + " " + log.GetEntryMessage(i));
    EXPECT_EQ(logged, (std::vector<std::string>{"C127 Remote start received and discarded",
                                                 "C128 Remote stop received and discarded"}));
    EXPECT_EQ(p->DiscardEarlyRemoteCommands(), 0) << "nothing left to drop";
    r->SetCommandByte(3, false);
}

} // namespace
