// The links to other systems driven as their users drive them, on the demo rig's behaviour
// camera with contour tracking switched on from the view's button and an arena circle drawn
// with the mouse over the floor:
// - the TDT link chosen in the Global Config pane (Equipment "TDT", the NetBIOS name typed into
//   its row) while the demo behaviour video is retracked: a UDP listener decodes every packet by
//   the published layout; each frame holds one slot per object of its mode (the file's LEDs,
//   then the body of the Contour button, then none), the body's slot is the tracker's body of
//   that frame, every packet carries the source's events, and the mode follows the button;
// - the same link held against the ground truth of the scene the video was made from: the LEDs
//   checked in the Tracking pane are sent where the scene's LEDs are, and the body, inside an
//   arena circle drawn over the video's floor, where the animal's true centre is; the body also
//   from the program's first start with the whole set-up done in the window and Contour alone;
// - the recording server's remote start, pause, resume and stop sent by the recording-server
//   simulator (a second process) to an armed program in the acquisition-system edition on the
//   rig's camera: the recording starts, pauses (recording no frame), goes on after the simulator
//   is killed, the stop closes its files, and the program is armed again with the next
//   recording's files;
// - the simulator killed in the middle of a remote recording: the loss is logged and shown in
//   the status bar, Stop is enabled, and the recording survives Stop and File > Exit whole.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/scene_arena.h"
#include "platform/rig/simcamera.h"
#include "platform/win/kernel.h"
#include "road_program.h"
#include "support/tdt_listener.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/model/extsender.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/shell/qvxstatuspanes.h"
#include "window_widgets.h"
#include "window_decode.h"

namespace {

using namespace norv::road;
using namespace norv::window;
using norv::test::DecodeTdtPacket;
using norv::test::Pump;
using norv::test::TdtListener;
using norv::test::TdtPacket;
using norv::test::WaitUntil;

constexpr UINT kContourButton = 32820, kArm = 32812, kStopCommand = 32815;
constexpr UINT kAddArena = 32996, kDrawCircle = 32844, kFile1 = 33041;
constexpr int kSceneBehaviourPaneId = 905;
constexpr std::uint32_t kBehaviourCameraSerial = 15230001;

// The rig of these roads: the demo rig's behaviour camera alone.
constexpr const char* kBehaviourRig =
    "clock period_us=33333\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230001 scene=arena seed=1 usb_bus=3\n"
    "usb_controller bus=3\n";

// ---- the widgets --------------------------------------------------------------------------------

std::string ButtonState(CMainFrame& frame, int paneId, UINT id)
{
    auto* pane = frame.GetMainWindow()->findChild<QMainWindow*>(QString("pane-frame-%1").arg(paneId));
    if (pane)
        for (QToolBar* bar : pane->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->property("norvCommandId").toUInt() == id) {
                    QWidget* b = bar->widgetForAction(a);
                    return " [" + std::to_string(id) + (a->isVisible() ? " shown" : " hidden") +
                           (a->isEnabled() ? " enabled" : " disabled") + (b && b->isVisible() ? " on screen]" : " off screen]");
                }
    return " [" + std::to_string(id) + " none]";
}

// Clicks the check box a row of a property grid paints at the left of its value.
bool ClickGridCheckBox(CMainFrame& frame, QTreeWidget& tree, const QString& caption)
{
    const QList<QTreeWidgetItem*> rows = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (rows.isEmpty())
        return false;
    QTreeWidgetItem* row = rows.front();
    ClickTabOf(frame, &tree);
    for (QTreeWidgetItem* p = row->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree.scrollToItem(row);
    Pump();
    const QRect line = tree.visualItemRect(row);
    const int left = tree.header()->sectionPosition(1) - tree.header()->offset();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(left + 5, line.center().y()));
    Pump();
    return true;
}

// The pane frames of the window and the commands of their toolbars, for a failure's message.
std::string PaneFrames(CMainFrame& frame)
{
    std::string text;
    for (QMainWindow* m : frame.GetMainWindow()->findChildren<QMainWindow*>()) {
        text += "\n  " + m->objectName().toStdString() + ":";
        for (QToolBar* bar : m->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                text += " " + std::to_string(a->property("norvCommandId").toUInt());
    }
    return text;
}

std::string ChildrenOf(QWidget* w)
{
    std::string text;
    for (QWidget* c : w->findChildren<QWidget*>())
        text += std::string(" ") + c->metaObject()->className() + (c->isVisible() ? "+" : "-");
    return text;
}

bool IsShown(QWidget* w) { return w->isVisible() && !w->visibleRegion().isEmpty(); }

// The property grid of the Global Config pane, when the pane is shown.
QTreeWidget* GlobalConfigTree()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QDockWidget* d : top->findChildren<QDockWidget*>())
            if (d->isVisible() && d->windowTitle().remove('&') == QStringLiteral("Global Config"))
                if (auto* tree = d->findChild<QTreeWidget*>())
                    return tree;
    return nullptr;
}

// ---- the rig's truth ------------------------------------------------------------------------------

struct SceneTruth {
    double floorX = 0, floorY = 0, floorRadius = 0;
    double bodyX = 0, bodyY = 0, bodyLength = 0;
    bool known = false;
};

// The floor and the animal's true centre for the newest frame the behaviour view has taken, in
// frame pixels.
SceneTruth TruthNow(QVX_SourceProcessor& p)
{
    SceneTruth t;
    std::shared_ptr<rig::Rig> rig = rig::ActiveRig();
    std::shared_ptr<rig::SimCamera> camera = rig ? rig->CameraBySerial(kBehaviourCameraSerial) : nullptr;
    if (!camera || !camera->Arena())
        return t;
    const flycap::DeviceControls controls = camera->GetControls();
    const double ox = controls.format7.offsetX + 0.5, oy = controls.format7.offsetY + 0.5;
    const rig::ArenaScene& scene = *camera->Arena();
    t.floorX = scene.ArenaCenterX() - ox;
    t.floorY = scene.ArenaCenterY() - oy;
    t.floorRadius = scene.ArenaRadius();
    std::uint32_t counter = 0;
    {
        QVX_ProcessorLock lock(p);
        counter = g_CameraFrameSlots[0].frameCounter;
    }
    const auto record = camera->FrameRecordFor(counter);
    if (!record)
        return t;
    const rig::ArenaTruth truth = scene.Truth(record->sceneFrame);
    t.bodyX = truth.bodyX - ox;
    t.bodyY = truth.bodyY - oy;
    t.bodyLength = truth.bodyLength;
    t.known = true;
    return t;
}

// ---- the TDT computer's side ----------------------------------------------------------------------


// ---- the roads ------------------------------------------------------------------------------------

class WindowLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        rigFile_ = dir_.path() / "behaviour.rig";
        std::ofstream(rigFile_) << kBehaviourRig;
    }
    void TearDown() override
    {
        program_.reset();
        listener_.reset();
        SetModalDialogRunner(nullptr);
        CMainFrame::SetExtSenderPort(kTdtPort);
    }

    // The behaviour view tracking the animal: an arena circle drawn over the floor with the Scene
    // pane's tools, Contour switched on with the view's button, the threshold that takes the
    // dark animal and a minimum size set with the Tracking pane's sliders.
    void TrackTheAnimal(CMainFrame& frame, double floorX, double floorY, double floorRadius, bool slide = true)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        ASSERT_TRUE(p && p->IsBehaviourView() && p->GetFrameWidth() > 0);
        if (!IsVideoPaneOpen(0)) {
            ASSERT_TRUE(ChooseMenu(frame, {"View", "Source 1", "Video"})) << "the Video pane from the View menu";
            ASSERT_TRUE(WaitUntil([] { return IsVideoPaneOpen(0); }, 10));
        }
        if (!frame.GetMainWindow()->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kSceneBehaviourPaneId))) {
            ASSERT_TRUE(ChooseMenu(frame, {"View", "Source 1", "Scene"})) << "the Scene pane from the View menu";
        }
        ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(frame, kSceneBehaviourPaneId, kAddArena); }, 10))
            << PaneFrames(frame) << LastLogLines();
        // The new arena selected with a click on its row of the Scene pane.
        if (auto* scenePane = frame.GetMainWindow()->findChild<QMainWindow*>(QString("pane-frame-%1").arg(kSceneBehaviourPaneId)))
            if (auto* sceneTree = scenePane->findChild<QTreeWidget*>())
                ClickGridRow(frame, *sceneTree, QStringLiteral("Arena"));
        ASSERT_TRUE(WaitUntil([&] { return ClickPaneButton(frame, kSceneBehaviourPaneId, kDrawCircle); }, 10))
            << (IsVideoPaneOpen(0) ? "video pane open" : "no video pane") << ButtonState(frame, kSceneBehaviourPaneId, kDrawCircle)
            << ButtonState(frame, kSceneBehaviourPaneId, kAddArena) << " shapes " << (p->GetArena() ? p->GetArena()->GetShapeCount() : -1)
            << LastLogLines();
        const double r = floorRadius - 6.0;
        ASSERT_TRUE(DragOnView(frame, 0, QPointF(floorX - r, floorY - r), QPointF(floorX + r, floorY + r)));
        ASSERT_TRUE(WaitUntil([&] { return p->GetArena() && p->GetArena()->GetShapeCount() == 1; }, 10))
            << "the arena circle" << LastLogLines();
        ASSERT_TRUE(ClickToolButton(kContourButton)) << "the behaviour view's Contour button";
        ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << LastLogLines();
        if (!slide)
            return;
        CPropWndTracker* tracker = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            tracker = PaneWndAt(PropWndTrackerTable, 0);
            return IsPaneWndOpen(tracker);
        }, 20));
        auto* tree = tracker->GetWidget() ? tracker->GetWidget()->findChild<QTreeWidget*>() : nullptr;
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(ClickGridRow(frame, *tree, QStringLiteral("Threshold")), nullptr);
        ASSERT_TRUE(SlideTo(*tree, 170));
        ASSERT_NE(ClickGridRow(frame, *tree, QStringLiteral("Min Object Size")), nullptr);
        ASSERT_TRUE(SlideTo(*tree, 201));
    }

    // The demo behaviour video, slow enough that every frame is processed.
    demovideo::Result WriteDemoVideo()
    {
        demovideo::Options demo;
        demo.folder = dir_.path();
        demo.frames = 400;
        demo.framesPerSecond = 10;
        return demovideo::Write(demo);
    }

    // The edition that sends to the TDT computer (it plays recorded files) started by a user who
    // played one file last time; the demo file opened from the Source pane and retracked.
    void PlayTheDemoFileRetracked(Program& program, const demovideo::Result& written, bool firstStart = false)
    {
        if (!firstStart) {
            // A user who played one file last time: the stored configuration has one file view
            // (the profile of the maker's key, which the start opens again).
            GetVantorApp()->SetRegistryKey(CVantorApp::kRegistryKey);
            GetVantorApp()->WriteProfileString("MainFrame", "VideoConfig", "Files");
            GetVantorApp()->WriteProfileString("MainFrame", "FileViews", "10000000");
        }
        ASSERT_TRUE(program.Start());
        CMainFrame& frame = *program.Frame();
        frame.GetMainWindow()->resize(1900, 1040);
        Pump();
        if (firstStart) {
            // The first start runs the rig's camera: Files chosen in the toolbar's combo, and the
            // file views this road leaves empty closed with their File buttons.
            if (!TheVideoConfig().IsFiles()) {
                QComboBox* configs = nullptr;
                ASSERT_TRUE(WaitUntil([&] {
                    for (QComboBox* c : frame.GetMainWindow()->findChildren<QComboBox*>())
                        if (c->isVisible() && c->isEnabled() && c->findText("Files") >= 0)
                            configs = c;
                    return configs != nullptr;
                }, 20)) << "no combo offers Files" << LastLogLines();
                QTest::mouseClick(configs, Qt::LeftButton);
                ASSERT_TRUE(WaitUntil([&] { return configs->view()->isVisible(); }, 30)) << "the combo's list";
                QTest::keyClick(configs->view(), Qt::Key_Home);
                for (int i = 0; i < configs->findText("Files"); ++i)
                    QTest::keyClick(configs->view(), Qt::Key_Down);
                QTest::keyClick(configs->view(), Qt::Key_Return);
                Pump();
            }
            ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles() && GetSourceProcessor(0) != nullptr; }, 30))
                << LastLogLines();
            for (int k = 1; k < kMaxVideoSources; ++k)
                if (TheVideoConfig().fileOn[static_cast<std::size_t>(k)]) {
                    ASSERT_TRUE(ClickToolButton(kFile1 + static_cast<UINT>(k))) << "File " << k + 1;
                    ASSERT_TRUE(WaitUntil([&] { return !TheVideoConfig().fileOn[static_cast<std::size_t>(k)]; }, 20))
                        << "File " << k + 1 << " stays on" << LastLogLines();
                }
        }
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles() && GetSourceProcessor(0) != nullptr; }))
            << LastLogLines();

        // The file opened with the Source pane's "Open video file" button and its file dialog.
        CPropWndRec* source = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return IsPaneWndOpen(source = GetSourcePaneWindow(0)); }, 20)) << "the Source pane";
        auto* sourceTree = source->GetWidget() ? source->GetWidget()->findChild<QTreeWidget*>() : nullptr;
        ASSERT_NE(sourceTree, nullptr);
        ASSERT_NE(ClickGridRow(frame, *sourceTree, QStringLiteral("File Name")), nullptr);
        QToolButton* open = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (QToolButton* b : sourceTree->viewport()->findChildren<QToolButton*>())
                if (b->isVisible() && b->isEnabled() && (b->toolTip() == "Open video file" || b->text() == "Open video file"))
                    open = b;
            return open != nullptr;
        }, 10)) << "the File Name row's open button";
        program.prompts.AnswerFile(written.behaviourFile.string());
        QTest::mouseClick(open, Qt::LeftButton);
        Pump();
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        ASSERT_TRUE(WaitUntil([&] { return p->GetFrameWidth() == demovideo::kBehaviourWidth; }, 20)) << LastLogLines();
        // The files retracked (the settings are locked while the recorded data are shown): the
        // toolbar's "Retrack AVI".
        QComboBox* dataMode = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (QComboBox* c : frame.GetMainWindow()->findChildren<QComboBox*>())
                if (c->isVisible() && c->findText("Retrack AVI") >= 0)
                    dataMode = c;
            return dataMode && dataMode->isEnabled();
        }, 20)) << "the toolbar's data combo" << (dataMode ? (dataMode->isEnabled() ? " enabled" : " disabled") : " none")
                 << " files on " << [] {
                        std::string t;
                        for (int i = 0; i < kMaxVideoSources; ++i)
                            t += TheVideoConfig().fileOn[static_cast<std::size_t>(i)] ? (GetSourceProcessor(i) ? "P" : "1") : "0";
                        return t;
                    }() << LastLogLines(30);
        dataMode->setFocus();
        QTest::keyClick(dataMode, Qt::Key_Down);
        Pump();
        ASSERT_EQ(dataMode->currentText().toStdString(), "Retrack AVI") << LastLogLines();
        ASSERT_TRUE(WaitUntil([&] { return p->IsRetrackMode(); }, 10)) << LastLogLines();
    }

    // Equipment "TDT" and the computer's name typed into the Global Config pane.
    void LinkTdtFromTheGlobalConfigPane(CMainFrame& frame)
    {
        if (!WaitUntil([] { return GlobalConfigTree() != nullptr; }, 2)) {
            ASSERT_TRUE(ChooseMenu(frame, "View", "Global Configuration")) << "the View menu";
        }
        QTreeWidget* global = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (global = GlobalConfigTree()) != nullptr; }, 20)) << "the Global Config pane";
        ASSERT_NE(ClickGridRow(frame, *global, QStringLiteral("Equipment")), nullptr);
        QComboBox* equipment = InplaceControl<QComboBox>(*global);
        ASSERT_NE(equipment, nullptr) << "the Equipment row's list" << ChildrenOf(global->viewport())
                                      << [] {
                                             ui::CPropertyGridItem* i = PropWndGlobalPtr ? PropWndGlobalPtr->FindItem(776) : nullptr;
                                             return std::string(!i ? " no item" : i->GetReadOnly() ? " read-only" : " writable") +
                                                    (i && i->IsVisible() ? " visible" : " hidden") + " flags " +
                                                    std::to_string(i ? i->GetFlags() : 0);
                                         }()
                                      << " current " << (global->currentItem() ? global->currentItem()->text(0).toStdString() : "none")
                                      << " shown " << IsShown(global) << LastLogLines(30);
        equipment->setFocus();
        QTest::mouseClick(equipment, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return equipment->view()->isVisible(); }, 30));
        QTest::keyClick(equipment->view(), Qt::Key_End);
        QTest::keyClick(equipment->view(), Qt::Key_Return);
        Pump();
        ASSERT_EQ(equipment->currentText().toStdString(), "TDT");
        ASSERT_NE(ClickGridRow(frame, *global, QStringLiteral("NetBIOS Name")), nullptr) << "the name row shows with TDT";
        ASSERT_TRUE(TypeOverInplaceText(*global, QStringLiteral("127.0.0.1"))) << "the name row has no field";
        ASSERT_TRUE(WaitUntil([&] { return frame.GetExtSender() && frame.GetExtSender()->IsConnected(); }, 10))
            << LastLogLines();
    }

    // The program playing the demo video retracked, linked to TDT from the Global Config pane;
    // the TDT computer listens on a fixed port, listener_ stands in on a free one.
    void StartTheRetrackedDemoLinkedToTdt(bool firstStart = false)
    {
        listener_.emplace();
        CMainFrame::SetExtSenderPort(listener_->port());
        const demovideo::Result written = WriteDemoVideo();
        ASSERT_TRUE(written.ok) << written.problem;
        program_.emplace(rigFile_.c_str(), "BCF");
        ASSERT_NO_FATAL_FAILURE(PlayTheDemoFileRetracked(*program_, written, firstStart));
        ASSERT_NO_FATAL_FAILURE(LinkTdtFromTheGlobalConfigPane(*program_->Frame()));
    }

    void BodySlotFollowsTheAnimal(bool firstStart);

    static constexpr unsigned short kTdtPort = 22022;
    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    std::filesystem::path rigFile_;
    std::optional<TdtListener> listener_;
    std::optional<Program> program_;  // ended in TearDown, before the listener
};

// The Global Config pane's TDT link to a listener while the demo video is retracked: every packet
// follows the layout, the slots follow the objects of each frame's mode, the body's slot is where
// the tracker found the body, the source's events come in every frame, and the mode follows the
// Contour button on, off and on.
TEST_F(WindowLinksTest, tdt_packets_decoded_by_the_layout_follow_the_tracked_animal_and_the_mode)
{
    ASSERT_NO_FATAL_FAILURE(StartTheRetrackedDemoLinkedToTdt());
    TdtListener& listener = *listener_;
    QVX_SourceProcessor* p = GetSourceProcessor(0);

    // Play: the file's own tracking mode, the LEDs.
    ASSERT_EQ(p->GetTrackingMode(), 2);
    const std::size_t events = static_cast<std::size_t>(p->GetEventCount());
    ASSERT_TRUE(ClickToolButton(ID_FILE_PLAYBACK)) << "the Play button";
    // A switch of the tracking mode stops the file on its frame: Play goes on.
    auto PlayOnIfStopped = [&] {
        Pump();
        if (program_->Frame()->GetFilePlayback().state.load() != kFilePlaybackPlaying)
            ClickToolButton(ID_FILE_PLAYBACK);
    };

    std::vector<std::vector<std::uint8_t>> datagrams;
    std::vector<TdtPacket> packets;
    auto receive = [&] {
        const std::size_t from = datagrams.size();
        listener.Drain(datagrams);
        for (std::size_t i = from; i < datagrams.size(); ++i)
            packets.push_back(DecodeTdtPacket(datagrams[i]));
    };
    auto framesInMode = [&](std::size_t from, int mode) {
        return std::count_if(packets.begin() + static_cast<std::ptrdiff_t>(from), packets.end(),
                             [&](const TdtPacket& k) { return k.ok && k.kind == 1 && k.mode == mode; });
    };
    ASSERT_TRUE(WaitUntil([&] {
        receive();
        return framesInMode(0, 2) >= 10;
    }, 60)) << packets.size() << " packets" << LastLogLines();

    // Contour on: the body's one slot, as the tracker found it in that frame. The packet is held
    // against the tracker's body while the processor is still on the packet's frame.
    ASSERT_TRUE(ClickToolButton(kContourButton)) << "the behaviour view's Contour button";
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << LastLogLines();
    PlayOnIfStopped();
    int compared = 0, same = 0;
    std::string differing;
    ASSERT_TRUE(WaitUntil([&] {
        const std::size_t before = packets.size();
        receive();
        if (packets.size() == before)
            return false;
        const TdtPacket& newest = packets.back();
        if (!newest.ok || newest.kind != 1 || newest.mode != 1 || newest.cameras.size() != 1 ||
            newest.cameras[0].size() != 1)
            return false;
        float bx = -1, by = -1;
        bool still = false;
        {
            QVX_ProcessorLock lock(*p);
            // The packet names the file's frame: the processor still stands on it.
            still = static_cast<std::uint32_t>(p->GetShownFrameIndex()) == newest.frameNumber;
            if (p->GetAnimal().body.found) {
                bx = p->GetAnimal().body.Full().x;
                by = p->GetAnimal().body.Full().y;
            }
        }
        if (!still)
            return false;
        ++compared;
        const auto [x, y] = newest.cameras[0][0];
        if (std::fabs(x - bx) < 0.01f && std::fabs(y - by) < 0.01f)
            ++same;
        else if (differing.size() < 300)
            differing += " (" + std::to_string(x) + ", " + std::to_string(y) + ") for (" + std::to_string(bx) + ", " +
                         std::to_string(by) + ");";
        return compared >= 5;
    }, 60)) << compared << " packets compared" << LastLogLines();
    EXPECT_EQ(same, compared) << "the slot is the tracker's body:" << differing;

    // Contour off: no object, no slot; on again: the body's slot again.
    ASSERT_TRUE(ClickToolButton(kContourButton));
    ASSERT_EQ(GetTrackModeController()->GetMode(), 0);
    PlayOnIfStopped();
    const std::size_t offFrom = packets.size();
    ASSERT_TRUE(WaitUntil([&] {
        receive();
        return framesInMode(offFrom, 0) >= 5;
    }, 30)) << "frames in mode 0";
    ASSERT_TRUE(ClickToolButton(kContourButton));
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1);
    PlayOnIfStopped();
    const std::size_t onFrom = packets.size();
    ASSERT_TRUE(WaitUntil([&] {
        receive();
        return framesInMode(onFrom, 1) >= 5;
    }, 30)) << "frames in mode 1 again";

    // Every datagram follows the layout; the greeting comes first and the sequence counts on;
    // the frames follow the file; each frame holds one slot per object of the mode it says
    // (LEDs three, the body one, none without tracking), a slot being a point of the picture or
    // the missing mark; the modes follow the switches in order; every frame carries the
    // source's events, each 0 or 1.
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.front().kind, 0) << "the connect's greeting comes first";
    std::vector<int> modes;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const TdtPacket& k = packets[i];
        SCOPED_TRACE("packet " + std::to_string(i));
        ASSERT_TRUE(k.ok) << "the datagram follows the layout to its last byte";
        if (i > 0) {
            EXPECT_EQ(k.sequence, packets[i - 1].sequence + 1);
        }
        if (k.kind != 1)
            continue;
        ASSERT_EQ(k.cameras.size(), 1u);
        const std::size_t slots = k.mode == 2 ? 3u : k.mode == 1 ? 1u : 0u;
        EXPECT_TRUE(k.mode >= 0 && k.mode <= 2) << k.mode;
        EXPECT_EQ(k.cameras[0].size(), slots) << "mode " << k.mode;
        for (const auto& [x, y] : k.cameras[0]) {
            const bool missing = x == -1.0f && y == -1.0f;
            EXPECT_TRUE(missing || (x >= 0 && y >= 0 && x < demovideo::kBehaviourWidth && y < demovideo::kBehaviourHeight))
                << "(" << x << ", " << y << ")";
        }
        EXPECT_EQ(k.events.size(), events);
        for (std::uint8_t e : k.events)
            EXPECT_LE(e, 1);
        if (modes.empty() || modes.back() != k.mode)
            modes.push_back(k.mode);
    }
    EXPECT_EQ(modes, (std::vector<int>{2, 1, 0, 1})) << "the modes in the order of the switches";
}

// The scene the demo video was made from (the writer's defaults, at the video's size and rate).
rig::ArenaScene DemoScene()
{
    rig::ArenaSceneOptions o;
    o.width = demovideo::kBehaviourWidth;
    o.height = demovideo::kBehaviourHeight;
    o.seed = 1;
    o.framesPerSecond = 10;
    return rig::ArenaScene(o);
}

// Points of the scene in image coordinates (pixel (x, y) has its centre at x + 0.5 in the
// scene's continuous coordinates); (-1, -1) for an object the scene lacks.
using TruthPoints = std::vector<std::pair<double, double>>;

struct TruthComparison {
    int compared = 0;        // packets held against the truth
    int close = 0;           // of them, every slot where the truth has it
    double travelled = 0.0;  // the size of the box the first true point moved in
    std::string far;         // the first packets that were not
    std::string unfound;     // the first packets skipped before every object was found
};

// The frame packets of `mode` that arrive while the demo video plays, each held against the truth
// of the video frame the packet names, until `count` were compared. The
// trackers may miss objects while they set themselves up on the first frames: packets before the
// first one whose objects are all found are not compared.
TruthComparison CompareWithTruth(TdtListener& listener, int mode,
                                 const std::function<TruthPoints(std::uint64_t)>& truthOf, int count)
{
    constexpr double kTolerance = 2.0;
    TruthComparison r;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    std::vector<std::vector<std::uint8_t>> datagrams;
    WaitUntil([&] {
        const std::size_t before = datagrams.size();
        listener.Drain(datagrams);
        if (datagrams.size() == before)
            return false;
        const TdtPacket newest = DecodeTdtPacket(datagrams.back());
        if (!newest.ok || newest.kind != 1 || newest.mode != mode || newest.cameras.size() != 1)
            return false;
        const std::vector<std::pair<float, float>>& slots = newest.cameras[0];
        // The packet names the file's frame it was tracked in.
        const int shown = static_cast<int>(newest.frameNumber);
        const TruthPoints truth = truthOf(static_cast<std::uint64_t>(std::max(shown, 0)));
        bool allFound = slots.size() == truth.size();
        for (std::size_t k = 0; allFound && k < slots.size(); ++k)
            allFound = truth[k].first < 0 || (slots[k].first >= 0 && slots[k].second >= 0);
        auto describe = [&](std::string& out) {
            out += " frame " + std::to_string(shown) + ":";
            for (std::size_t k = 0; k < slots.size(); ++k)
                out += " (" + std::to_string(slots[k].first) + ", " + std::to_string(slots[k].second) + ") for (" +
                       (k < truth.size() ? std::to_string(truth[k].first) + ", " + std::to_string(truth[k].second) : "none") + ")";
            out += ";";
        };
        if (shown >= 0 && r.compared == 0 && !allFound && r.unfound.size() < 400)
            describe(r.unfound);
        if (shown < 0 || (r.compared == 0 && !allFound))
            return false;
        auto matches = [&](int index) {
            const TruthPoints t = truthOf(static_cast<std::uint64_t>(std::max(index, 0)));
            if (t.size() != slots.size())
                return false;
            for (std::size_t k = 0; k < t.size(); ++k) {
                const bool missing = slots[k].first < 0 || slots[k].second < 0;
                if (t[k].first < 0 ? !missing : missing || std::hypot(slots[k].first - t[k].first, slots[k].second - t[k].second) > kTolerance)
                    return false;
            }
            return true;
        };
        ++r.compared;
        if (!truth.empty() && truth[0].first >= 0) {
            minX = std::min(minX, truth[0].first), maxX = std::max(maxX, truth[0].first);
            minY = std::min(minY, truth[0].second), maxY = std::max(maxY, truth[0].second);
            r.travelled = std::hypot(maxX - minX, maxY - minY);
        }
        if (matches(shown)) {
            ++r.close;
        } else if (r.far.size() < 400) {
            describe(r.far);
        }
        return r.compared >= count;
    }, 90);
    return r;
}

// The positions sent over the TDT link while the demo video is retracked are where the objects
// of the scene that made the video are, frame by frame, as the animal moves: the LEDs of the
// file's own LED tracking, with the scene's two LEDs checked in the Tracking pane (the third
// object missing).
TEST_F(WindowLinksTest, tdt_led_slots_follow_the_ground_truth_of_the_retracked_demo_video)
{
    ASSERT_NO_FATAL_FAILURE(StartTheRetrackedDemoLinkedToTdt());
    TdtListener& listener = *listener_;
    CMainFrame& frame = *program_->Frame();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    const rig::ArenaScene scene = DemoScene();
    ASSERT_EQ(p->GetTrackingMode(), 2);
    // The scene's LEDs are red and green, the colours of LED 1 and LED 2, checked in the Tracking
    // pane; the factory settings do the rest.
    CPropWndTracker* tracker = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        tracker = PaneWndAt(PropWndTrackerTable, 0);
        return IsPaneWndOpen(tracker);
    }, 20)) << "the Tracking pane";
    auto* tree = tracker->GetWidget() ? tracker->GetWidget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(tree, nullptr);
    for (const char* caption : {"LED 1", "LED 2"})
        ASSERT_TRUE(ClickGridCheckBox(frame, *tree, QString::fromLatin1(caption))) << caption;
    ASSERT_TRUE(WaitUntil([&] { return p->IsLedActive(0) && p->IsLedActive(1) && !p->IsLedActive(2); }, 10))
        << "LEDs " << p->IsLedActive(0) << p->IsLedActive(1) << p->IsLedActive(2)
        << LastLogLines();
    ASSERT_TRUE(ClickToolButton(ID_FILE_PLAYBACK)) << "the Play button";

    const TruthComparison leds = CompareWithTruth(listener, 2, [&](std::uint64_t f) {
        const rig::ArenaTruth t = scene.Truth(f);
        TruthPoints points(demovideo::kLedObjects, {-1.0, -1.0});
        for (std::size_t k = 0; k < t.leds.size() && k < points.size(); ++k)
            points[k] = {t.leds[k].x - 0.5, t.leds[k].y - 0.5};
        return points;
    }, 20);
    EXPECT_EQ(leds.compared, 20) << "packets before every LED was found:" << leds.unfound << LastLogLines();
    EXPECT_EQ(leds.close, leds.compared) << "the LED slots are the scene's LEDs:" << leds.far;
    EXPECT_GT(leds.travelled, 5.0) << "the animal moved over the frames compared";
}

// The body's slot under Object Contour follows the animal's true centre. `firstStart`: from the
// program's first start, the user's whole set-up done in the window (Files chosen, the empty file
// views closed, the video opened and retracked, the TDT link typed in, an arena drawn) and Contour
// pressed and nothing else; otherwise from a start that plays one file, with the Tracking pane's
// threshold and minimum size slid too.
void WindowLinksTest::BodySlotFollowsTheAnimal(bool firstStart)
{
    ASSERT_NO_FATAL_FAILURE(StartTheRetrackedDemoLinkedToTdt(firstStart));
    TdtListener& listener = *listener_;
    CMainFrame& frame = *program_->Frame();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    const rig::ArenaScene scene = DemoScene();
    ASSERT_NO_FATAL_FAILURE(
        TrackTheAnimal(frame, scene.ArenaCenterX() - 0.5, scene.ArenaCenterY() - 0.5, scene.ArenaRadius(), !firstStart));
    if (!firstStart) {
        // The slid values reach the tracker before any packet is judged.
        ASSERT_TRUE(WaitUntil([&] {
            QVX_ProcessorLock lock(*p);
            return p->GetBodyThreshold() == 170 && p->GetBodyMinArea() == 201;
        }, 30)) << "threshold " << p->GetBodyThreshold() << ", min size " << p->GetBodyMinArea() << LastLogLines();
    }
    Pump();
    if (frame.GetFilePlayback().state.load() != kFilePlaybackPlaying) {
        ASSERT_TRUE(ClickToolButton(ID_FILE_PLAYBACK)) << "Play on after the switch to Contour";
    }
    // The frame the file stood on was tracked again at every step of the sliders; on a busy
    // machine those packets come late. The packets are judged from a few frames into the play.
    const int from = [&] {
        QVX_ProcessorLock lock(*p);
        return p->GetShownFrameIndex();
    }();
    ASSERT_TRUE(WaitUntil([&] {
        QVX_ProcessorLock lock(*p);
        return p->GetShownFrameIndex() >= from + 5;
    }, 60)) << "the file plays on" << LastLogLines();
    std::vector<std::vector<std::uint8_t>> earlier;
    listener.Drain(earlier);
    const TruthComparison body = CompareWithTruth(listener, 1, [&](std::uint64_t f) {
        const rig::ArenaTruth t = scene.Truth(f);
        return TruthPoints{{t.bodyX - 0.5, t.bodyY - 0.5}};
    }, 30);
    EXPECT_EQ(body.compared, 30) << "packets before the body was found:" << body.unfound << LastLogLines();
    EXPECT_EQ(body.close, body.compared) << "the body's slot is the animal's true centre:" << body.far;
    EXPECT_GT(body.travelled, 10.0) << "the animal moved over the frames compared";
}

TEST_F(WindowLinksTest, tdt_body_slot_follows_the_ground_truth_of_the_retracked_demo_video)
{
    BodySlotFollowsTheAnimal(false);
}

TEST_F(WindowLinksTest, tdt_body_slot_follows_the_ground_truth_from_a_first_start_with_contour_alone)
{
    BodySlotFollowsTheAnimal(true);
}

// The recording-server simulator as a second process: a one-shot sender of control commands
// (--only-notify), or a server that runs its commands once up and stays until it is ended.
class Simulator {
public:
    explicit Simulator(std::vector<std::string> switches)
    {
        std::string line = std::string("\"") + NORV_RECORDING_SERVER_PATH + "\" --exit-with-parent";
        for (const std::string& s : switches)
            line += " \"" + s + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        started_ = CreateProcessA(NORV_RECORDING_SERVER_PATH, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &si, &pi_) != 0;
    }
    ~Simulator()
    {
        if (!started_)
            return;
        if (!Ended())
            Kill();
        CloseHandle(pi_.hProcess);
        CloseHandle(pi_.hThread);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool started() const { return started_; }
    bool Ended() { return !started_ || WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0; }
    // Waits, with the window's messages handled (the simulator's messages reach it meanwhile),
    // until the process has ended; its exit code, or -1 when it did not end.
    int WaitForExit()
    {
        if (!started_ || !WaitUntil([&] { return Ended(); }, 30))
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return static_cast<int>(code);
    }
    void Kill()
    {
        TerminateProcess(pi_.hProcess, 9);
        WaitForSingleObject(pi_.hProcess, INFINITE);
    }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

// One control command sent by the simulator to the program's window; true when it was delivered.
bool SendCommand(const char* command)
{
    Simulator once({"--only-notify", "--command", command});
    return once.started() && once.WaitForExit() == 0;
}

bool LoggedTextSince(int from, const char* text)
{
    NorvLog& log = TheNorvLog();
    for (int i = std::max(0, from + 1); i <= log.m_lastIndex.load(); ++i)
        if (log.GetEntryMessage(i).find(text) != std::string::npos)
            return true;
    return false;
}

bool LoggedSince(int from, const char* code)
{
    NorvLog& log = TheNorvLog();
    for (int i = std::max(0, from + 1); i <= log.m_lastIndex.load(); ++i)
        if (log.GetEntryCode(i) == code)
            return true;
    return false;
}

// A recording armed for the remote control with the DVR menu's Arm, started by the recording
// server, paused and resumed by it; the server killed in the middle leaves the recording going,
// and a stop sent by a server that comes back ends it with its video file whole and closed. The
// edition whose recordings the acquisition system drives (E) shows the rig's behaviour camera.
TEST_F(WindowLinksTest, remote_start_pause_and_stop_from_the_recording_server_record_and_close_the_files)
{
    Program program(rigFile_.c_str(), "BCE");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && !LiveViews().empty(); }))
        << (GetSourceProcessor(0) ? (GetSourceProcessor(0)->IsCameraSource() ? " camera source" : " no camera source") : " no processor")
        << (GetSourceProcessor(0) && GetSourceProcessor(0)->IsAcquiring() ? " acquiring" : " not acquiring")
        << " frames " << (GetSourceProcessor(0) ? GetSourceProcessor(0)->GetFramesProcessed() : -1) << LastLogLines(30);
    frame.GetMainWindow()->resize(1900, 1040);
    Pump();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(p && p->IsBehaviourView());
    SceneTruth scene;
    ASSERT_TRUE(WaitUntil([&] { return (scene = TruthNow(*p)).known; }, 20)) << "the rig's behaviour camera";
    ASSERT_NO_FATAL_FAILURE(TrackTheAnimal(frame, scene.floorX, scene.floorY, scene.floorRadius));
    PressOkOnDialogs dialogs;

    // Arm for the remote control: the files of the next recording are opened in advance.
    const int armedFrom = TheNorvLog().m_lastIndex.load();
    if (!ClickToolButton(kArm, 30)) {
        ASSERT_TRUE(ChooseMenu(frame, "DVR", "Arm")) << "Arm stays disabled" << LastLogLines();
    }
    ASSERT_TRUE(WaitUntil([&] { return LoggedSince(armedFrom, "C135"); }, 20)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return p->IsArmed() && p->AreRecordingFilesOpen(); }, 20)) << "files open in advance";
    ASSERT_FALSE(p->IsRecordStarted());

    // The server comes up and starts the recording.
    const int startFrom = TheNorvLog().m_lastIndex.load();
    auto server = std::make_unique<Simulator>(std::vector<std::string>{"--command", "remote-start"});
    ASSERT_TRUE(server->started());
    ASSERT_TRUE(WaitUntil([&] { return p->IsRecordStarted(); }, 30)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return LoggedSince(startFrom, "C137"); }, 20)) << LastLogLines();
    EXPECT_TRUE(p->IsRemoteInputBHigh());

    // Pause and resume: while paused the camera's frames go by and none is recorded.
    ASSERT_TRUE(SendCommand("remote-pause"));
    EXPECT_TRUE(WaitUntil([&] { return p->IsPaused(); }, 20)) << LastLogLines();
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(EveryViewMovesOn({0}, 3));
    const int offeredInPause = recorder->GetFramesOffered();
    ASSERT_TRUE(EveryViewMovesOn({0}, 20));
    EXPECT_EQ(recorder->GetFramesOffered(), offeredInPause) << "frames recorded during the remote pause";
    ASSERT_TRUE(SendCommand("remote-resume"));
    EXPECT_TRUE(WaitUntil([&] { return !p->IsPaused(); }, 20)) << LastLogLines();
    EXPECT_TRUE(WaitUntil([&] { return recorder->GetFramesOffered() > offeredInPause + 5; }, 20))
        << "the resumed recording records again";

    // The server dies: nothing more is sent and the recording goes on.
    server->Kill();
    ASSERT_TRUE(EveryViewMovesOn({0}, 10));
    EXPECT_TRUE(p->IsRecordStarted()) << "the recording goes on without its server" << LastLogLines();

    // A server that comes back stops it: the recording ends, its files are closed and the
    // program is armed again for the next one.
    const int stopFrom = TheNorvLog().m_lastIndex.load();
    ASSERT_TRUE(SendCommand("remote-stop"));
    ASSERT_TRUE(WaitUntil([&] {
        CVideoRecorder* r = p->GetVideoRecorder();
        return !p->IsRecordStarted() && r && !r->IsRecording();
    }, 30)) << LastLogLines();
    if (CVideoRecorder* r = p->GetVideoRecorder()) {
        ASSERT_TRUE(r->WaitForPendingStop());
    }
    Pump();
    EXPECT_TRUE(WaitUntil([&] { return LoggedSince(stopFrom, "C140"); }, 20)) << LastLogLines();

    // The video file: a RIFF file whose size field covers the whole file (the writer closed it).
    std::vector<std::filesystem::path> closed;
    ASSERT_TRUE(WaitUntil([&] {
        closed.clear();
        for (const auto& f : FilesIn(users_.path(), ".AVI")) {
            std::ifstream in(f, std::ios::binary);
            char head[8] = {};
            in.read(head, 8);
            std::uint32_t riff = 0;
            std::memcpy(&riff, head + 4, 4);
            std::error_code ec;
            if (std::memcmp(head, "RIFF", 4) == 0 && riff + 8ull == std::filesystem::file_size(f, ec) && riff > 4096)
                closed.push_back(f);
        }
        return !closed.empty();
    }, 30)) << "no closed video file below " << users_.path() << LastLogLines();
    EXPECT_TRUE(WaitUntil([&] { return p->IsArmed() && p->AreRecordingFilesOpen(); }, 20)) << "armed again" << LastLogLines();
    // The recording decodes: the frames before the pause and after the resume, each one whole.
    EXPECT_GT(DecodedFrames(closed.front().string()), 10) << closed.front();
}

// The recording server killed in the middle of a remote recording: the program says so in its
// log and status bar, Stop is enabled and closes the video file, and File > Exit (as often as it
// takes) leaves the finished file on disk, whole: ffmpeg decodes every frame of it.
void VanishedServerRoad(const std::string& rigFile, bool exitWithoutStop)
{
    Program program(rigFile.c_str(), "BCE");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && !LiveViews().empty(); })) << LastLogLines(30);
    frame.GetMainWindow()->resize(1900, 1040);
    Pump();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(p && p->IsBehaviourView());
    PressOkOnDialogs dialogs;

    const int armedFrom = TheNorvLog().m_lastIndex.load();
    if (!ClickToolButton(kArm, 30)) {
        ASSERT_TRUE(ChooseMenu(frame, "DVR", "Arm")) << "Arm stays disabled" << LastLogLines();
    }
    ASSERT_TRUE(WaitUntil([&] { return LoggedSince(armedFrom, "C135"); }, 20)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return p->IsArmed() && p->AreRecordingFilesOpen(); }, 20)) << "files open in advance";
    const std::string recordedAvi = p->GetVideoRecorder()->GetAviPath();
    ASSERT_FALSE(recordedAvi.empty());

    auto server = std::make_unique<Simulator>(std::vector<std::string>{"--command", "remote-start"});
    ASSERT_TRUE(server->started());
    ASSERT_TRUE(WaitUntil([&] { return p->IsRecordStarted(); }, 30)) << LastLogLines();
    // Stop is the server's while it is there.
    ASSERT_TRUE(EveryViewMovesOn({0}, 60));
    QToolButton* stop = ToolButtonFor(kStopCommand);
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isEnabled()) << "Stop while the server drives the recording";

    // The server dies: within two seconds (a loaded machine gets more) the loss is logged and
    // shown, and Stop is enabled.
    const int lostFrom = TheNorvLog().m_lastIndex.load();
    server->Kill();
    auto* dvrStatus = frame.GetMainWindow()->findChild<shell::QVXStatusTextPane*>(QString("status-pane-%1").arg(50149));
    ASSERT_NE(dvrStatus, nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        return LoggedTextSince(lostFrom, "recording server is lost") &&
               dvrStatus->GetText().find("Recording server lost") != std::string::npos;
    }, 20)) << "status: " << dvrStatus->GetText() << LastLogLines();
    EXPECT_TRUE(p->IsRecordStarted()) << "the recording goes on until the user stops it";

    if (!exitWithoutStop) {
        const int stopFrom = TheNorvLog().m_lastIndex.load();
        ASSERT_TRUE(ClickToolButton(kStopCommand, 20)) << "Stop stays disabled" << LastLogLines();
        ASSERT_TRUE(WaitUntil([&] {
            CVideoRecorder* r = p->GetVideoRecorder();
            return !p->IsRecordStarted() && r && !r->IsRecording();
        }, 30)) << LastLogLines();
        EXPECT_TRUE(WaitUntil([&] { return LoggedSince(stopFrom, "C142"); }, 20))
            << "the user's stop is logged as such" << LastLogLines();
        EXPECT_FALSE(LoggedSince(stopFrom, "C140")) << "the acquisition system did not stop it" << LastLogLines();
    }

    // File > Exit until the window goes; the recorded file stays, whole.
    for (int i = 0; i < 3 && frame.GetSafeHwnd(); ++i) {
        ASSERT_TRUE(ChooseMenu(frame, "File", "Exit")) << LastLogLines();
        WaitUntil([&] { return !frame.GetSafeHwnd(); }, 20);
    }
    EXPECT_FALSE(frame.GetSafeHwnd()) << "the window stays after three File > Exit" << LastLogLines();
    ASSERT_TRUE(std::filesystem::exists(recordedAvi)) << recordedAvi << LastLogLines();
    EXPECT_GT(DecodedFrames(recordedAvi), 30) << "the recorded frames decode";
}

TEST_F(WindowLinksTest, a_vanished_recording_server_is_reported_and_the_stopped_recording_survives_the_exit)
{
    VanishedServerRoad(rigFile_, false);
}

// The same with no Stop: the exit itself ends the recording and keeps it.
TEST_F(WindowLinksTest, an_exit_during_a_remote_recording_without_its_server_keeps_the_recording)
{
    VanishedServerRoad(rigFile_, true);
}

} // namespace
