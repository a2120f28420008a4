// The rig's cameras in the editions without photometry, as their users meet them on the paced
// demo rig (its trigger box is there, but only a photometry edition drives one): the 3D edition
// and the edition whose recordings the acquisition system drives start in Cameras and show
// their behaviour cameras live; the 3D edition offers its calibration's Start in a 3D Properties
// pane wide enough to press it; the acquisition-system edition arms from the toolbar and ends
// while armed. Only the window's widgets are used.
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTabBar>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "platform/ui/statusbar.h"
#include "support/temp_dir.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/processing/displaytiles.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "window_app.h"
#include "window_case.h"
#include "window_live.h"
#include "window_widgets.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

constexpr UINT kArm = 32812;

class WindowCamerasTest : public WindowCase {};

// Brings a tabbed pane to the front with a click on its tab.
void ClickTabOf(QDockWidget* pane)
{
    QMainWindow* main = WindowApp::Window();
    if (!pane || !main || !pane->visibleRegion().isEmpty())
        return;
    for (QTabBar* bar : main->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && Plain(bar->tabText(i)) == Plain(pane->windowTitle())) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                Pump();
                return;
            }
}

// The 3D edition on the paced rig: the first start lists the rig's behaviour camera and shows it
// live, with no complaint of a missing video signal; the 3D Properties pane at 1920x1080 shows
// its calibration Start whole, with room for its button beside the captions, and the button
// starts and stops a calibration on the camera.
TEST_F(WindowCamerasTest, the_3d_edition_shows_its_cameras_live_and_starts_its_calibration_on_them)
{
    WindowApp app(dir_.path(), "three-wavelength");
    app.InstallEdition("Flags=BCG\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    ASSERT_EQ(GetVantorApp()->GetEdition().Letters(), "BCG");
    QMainWindow* window = WindowApp::Window();
    window->resize(1920, 1050);
    Pump();

    std::vector<int> views;
    ASSERT_TRUE(WaitUntil([&] { return TheVideoConfig().IsCameras() && !(views = CameraViews()).empty(); }, 30))
        << "no camera view acquires" << app.Log().Tail();
    for (int v : views) {
        EXPECT_TRUE(ShowsLiveFrames(*app.Frame(), v, &why)) << why << app.Log().Tail();
    }
    EXPECT_FALSE(Logged(app, "C993")) << app.Log().Tail();

    // The calibration's Start, in front and whole, with room for its button in the values'
    // column; pressed, it asks where the calibration goes and starts it; pressed again, it stops.
    QDockWidget* properties = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (properties = Pane("3D Properties")) != nullptr; }, 20)) << PaneTitles();
    ClickTabOf(properties);
    auto* grid = properties->findChild<QTreeWidget*>();
    ASSERT_TRUE(grid && grid->columnCount() >= 2);
    QTreeWidgetItem* startRow = nullptr;
    for (QTreeWidgetItem* row : grid->findItems("Start", Qt::MatchExactly | Qt::MatchRecursive, 0))
        if (row->parent() && Plain(row->parent()->text(0)) == "3D Calibration")
            startRow = row;
    ASSERT_NE(startRow, nullptr) << "no Start row in the 3D Calibration group";
    grid->scrollToItem(startRow);
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return IsShown(grid) && !grid->visibleRegion().isEmpty(); }, 10));
    const QRect row = grid->visualItemRect(startRow);
    const QRect value(grid->header()->sectionViewportPosition(1), row.top(), grid->columnWidth(1), row.height());
    EXPECT_GE(properties->width(), 300) << "the 3D Properties pane at 1920x1080";
    EXPECT_GE(value.width(), 80) << "the values' column beside captions " << grid->columnWidth(0) << " px wide";
    EXPECT_TRUE(grid->viewport()->rect().contains(value)) << "the Start button is cut off";

    const fs::path calibration = dir_.path() / "cameras.ncf";
    app.Prompts().AnswerFile(calibration.string());
    std::size_t from = app.Log().Count();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(value.left() + 20, value.center().y()));
    Pump();
    EXPECT_TRUE(WaitUntil([&] { return Logged(app, "C202", from); }, 20))
        << "Start did not start the calibration" << BoxTexts(app.Prompts()) << app.Log().Tail();
    from = app.Log().Count();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(value.left() + 20, value.center().y()));
    Pump();
    EXPECT_TRUE(WaitUntil([&] { return Logged(app, "C205", from); }, 20)) << "Stop did not end the calibration" << app.Log().Tail();

    EXPECT_FALSE(Logged(app, "C993")) << app.Log().Tail();
    EXPECT_TRUE(app.Exit(&why)) << why;
}

// A calibration file of two cameras, as the engine writes one (its records byte for byte), of a
// board of squaresRow x squaresCol squares of squareSize mm.
void WriteTwoCameraCalibration(const fs::path& path, int squaresRow = 8, int squaresCol = 5, float squareSize = 24.88f)
{
    std::vector<std::uint8_t> b;
    auto i32 = [&](std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    };
    auto u8 = [&](std::uint8_t v) { b.push_back(v); };
    auto f32 = [&](float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        i32(static_cast<std::int32_t>(u));
    };
    auto f64 = [&](double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    };
    for (char c : std::string("Norvek calibration file 3D"))
        b.push_back(static_cast<std::uint8_t>(c));
    i32(1070), i32(squaresRow), i32(squaresCol), f32(squareSize), i32(1), i32(3), i32(3), u8(1), u8(0), i32(10), u8(0);
    i32(1067), i32(0);
    i32(1068), u8(0), i32(10);
    for (int c = 0; c < 2; ++c) {
        i32(1056), i32(c);
        for (int i = 0; i < 9; ++i)
            f64(100 * c + i + 0.5);
        for (int i = 0; i < 4; ++i)
            f64(-0.01 * (i + 1) - c);
        i32(1057), i32(c);
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 6; ++k)
                f64(c * 1000 + r * 10 + k + 0.25);
        i32(1058), i32(c);
        for (int r = 0; r < 2; ++r)
            f64(0.1 * (r + 1) + c);
        f64(0.75 + c);
    }
    i32(1059), i32(0);
    for (int i = 0; i < 9; ++i)
        f64(i * 0.125);
    i32(1064), i32(2), u8(0), u8(1);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The 3D edition started twice in the same home: each start comes up in Cameras with the rig's
// cameras acquiring and the toolbar naming the configuration, and the 3D Properties pane's "Load
// from NCF File" loads the calibration of the cameras: "Grid in Use" shows the file's board (one
// no entry offers). An empty file loaded after it is refused with a box that says so, and the
// calibration and its board stay.
TEST_F(WindowCamerasTest, the_3d_edition_keeps_its_cameras_on_every_start_and_loads_their_calibration)
{
    const fs::path calibration = dir_.path() / "cameras.ncf";
    WriteTwoCameraCalibration(calibration, 10, 7, 1.0f);
    const fs::path empty = dir_.path() / "empty.ncf";
    std::ofstream{empty};
    for (int start = 1; start <= 2; ++start) {
        WindowApp app(dir_.path(), "three-wavelength");
        app.InstallEdition("Flags=BCG\n");
        std::string why;
        ASSERT_TRUE(app.Start(&why)) << "start " << start << ": " << why;
        WindowApp::Window()->resize(1920, 1050);
        Pump();
        std::vector<int> views;
        EXPECT_TRUE(WaitUntil([&] { return TheVideoConfig().IsCameras() && !(views = CameraViews()).empty(); }, 30))
            << "start " << start << ": no camera view acquires" << app.Log().Tail();
        auto* combo = ByObjectName<QComboBox>("32992");
        ASSERT_NE(combo, nullptr) << "start " << start;
        EXPECT_EQ(combo->currentText().toStdString(), "Cameras") << "start " << start;
        EXPECT_FALSE(Logged(app, "C124")) << "start " << start << app.Log().Tail();

        QDockWidget* properties = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (properties = Pane("3D Properties")) != nullptr; }, 20)) << PaneTitles();
        ClickTabOf(properties);
        auto* grid = properties->findChild<QTreeWidget*>();
        ASSERT_TRUE(grid && grid->columnCount() >= 2);
        QTreeWidgetItem* loadRow = nullptr;
        for (QTreeWidgetItem* row : grid->findItems("Load from NCF File", Qt::MatchExactly | Qt::MatchRecursive, 0))
            if (row->parent() && Plain(row->parent()->text(0)) == "3D Calibration")
                loadRow = row;
        ASSERT_NE(loadRow, nullptr) << "no Load from NCF File row in the 3D Calibration group";
        grid->scrollToItem(loadRow);
        Pump();
        ASSERT_TRUE(WaitUntil([&] { return IsShown(grid) && !grid->visibleRegion().isEmpty(); }, 10));
        // The row is selected by a click on its caption; its Load button then stands in the values' column.
        const QRect row = grid->visualItemRect(loadRow);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, row.center().y()));
        Pump();
        QToolButton* load = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (QToolButton* b : grid->findChildren<QToolButton*>())
                if (b->isVisible() && b->objectName().startsWith("inplace-button") &&
                    grid->viewport()->mapFromGlobal(b->mapToGlobal(b->rect().center())).y() / row.height() ==
                        row.center().y() / row.height())
                    load = b;
            return load != nullptr;
        }, 10)) << "start " << start << ": no Load button on the selected row";
        app.Prompts().AnswerFile(calibration.string());
        QTest::mouseClick(load, Qt::LeftButton);
        Pump();
        EXPECT_TRUE(WaitUntil([&] { return g_pTavima && g_pTavima->IsCalibrated(); }, 20))
            << "start " << start << ": the calibration was not loaded" << BoxTexts(app.Prompts()) << app.Log().Tail();
        EXPECT_FALSE(Logged(app, "C988")) << "start " << start << app.Log().Tail();
        QTreeWidgetItem* gridRow = nullptr;
        for (QTreeWidgetItem* r : grid->findItems("Grid in Use", Qt::MatchExactly | Qt::MatchRecursive, 0))
            gridRow = r;
        ASSERT_NE(gridRow, nullptr) << "no Grid in Use row";
        EXPECT_TRUE(WaitUntil([&] { return gridRow->text(1).trimmed() == "10 x 7 (1.00 mm)"; }, 10))
            << "start " << start << ": Grid in Use shows " << gridRow->text(1).toStdString();

        const std::size_t boxes = app.Prompts().messageBoxes.size();
        app.Prompts().AnswerFile(empty.string());
        QTest::mouseClick(load, Qt::LeftButton);
        Pump();
        EXPECT_TRUE(WaitUntil([&] { return BoxTexts(app.Prompts(), boxes).find("is empty") != std::string::npos; }, 20))
            << "start " << start << ": no box for the empty file" << BoxTexts(app.Prompts()) << app.Log().Tail();
        EXPECT_TRUE(g_pTavima->IsCalibrated());
        EXPECT_EQ(g_pTavima->cornersPerRow, 9);
        EXPECT_EQ(gridRow->text(1).trimmed().toStdString(), "10 x 7 (1.00 mm)");
        EXPECT_TRUE(app.Exit(&why)) << why;
    }
}

// The edition whose recordings the acquisition system drives, on the paced rig: its behaviour
// camera is shown live, and the toolbar's Arm opens the files of the next recording in advance.
TEST_F(WindowCamerasTest, the_acquisition_system_edition_shows_its_camera_live_and_arms)
{
    WindowApp app(dir_.path(), "three-wavelength");
    app.InstallEdition("Flags=BCE\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    ASSERT_EQ(GetVantorApp()->GetEdition().Letters(), "BCE");
    WindowApp::Window()->resize(1920, 1050);
    Pump();

    std::vector<int> views;
    ASSERT_TRUE(WaitUntil([&] { return TheVideoConfig().IsCameras() && !(views = CameraViews()).empty(); }, 30))
        << "no camera view acquires" << app.Log().Tail();
    for (int v : views) {
        EXPECT_TRUE(ShowsLiveFrames(*app.Frame(), v, &why)) << why << app.Log().Tail();
    }

    const std::size_t from = app.Log().Count();
    ASSERT_TRUE(ClickCommand(kArm, &why, nullptr, 30))
        << why << " (tracked objects " << (GetSourceProcessor(views[0])->HasReasonableObjects() ? "" : "not ")
        << "of reasonable size)" << app.Log().Tail();
    EXPECT_TRUE(WaitUntil([&] { return Logged(app, "C135", from); }, 20)) << app.Log().Tail();
    EXPECT_TRUE(WaitUntil([&] {
        for (int v : views)
            if (!GetSourceProcessor(v)->IsArmed() || !GetSourceProcessor(v)->AreRecordingFilesOpen())
                return false;
        return true;
    }, 20)) << "the files of the next recording are not open" << app.Log().Tail();
    auto* arm = qobject_cast<QAbstractButton*>(CommandButton(kArm));
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return arm->isChecked(); }, 10)) << "Arm shows no check mark while armed";

    // File > Exit while armed gives the files opened in advance up and ends the program.
    EXPECT_FALSE(Logged(app, "C993")) << app.Log().Tail();
    EXPECT_TRUE(app.Exit(&why)) << why << BoxTexts(app.Prompts()) << app.Log().Tail();
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path(), ec))
        EXPECT_NE(e.path().extension(), ".AVI") << "a file opened in advance is left: " << e.path();
}

// What the status bar's recording-progress pane shows now.
std::string ProgressPaneText()
{
    QWidget* pane = WindowApp::Window()->findChild<QWidget*>(QStringLiteral("status-pane-50150"));
    if (auto* label = qobject_cast<QLabel*>(pane))
        return Plain(label->text());
    if (auto* text = dynamic_cast<ui::CStatusTextWidget*>(pane))
        return text->GetPaneText();
    return {};
}

// The acquisition-system edition on the behaviour editions' rig: Arm opens the files of the next
// recording, and the status bar says the system is armed, not that it records; Arm again
// disarms (Pause and Stop stay greyed meanwhile), the files opened in advance are gone. Started
// again in the same home, the edition still lists the rig's camera, in Cameras, live.
TEST_F(WindowCamerasTest, the_acquisition_system_edition_disarms_and_finds_its_camera_at_the_next_start)
{
    constexpr UINT kPause = 32814, kStop = 32815;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        WindowApp app(dir_.path(), "behaviour");
        app.InstallEdition("Flags=BCE\n");
        std::string why;
        ASSERT_TRUE(app.Start(&why)) << why;
        WindowApp::Window()->resize(1920, 1050);
        Pump();
        std::vector<int> views;
        ASSERT_TRUE(WaitUntil([&] { return TheVideoConfig().IsCameras() && (views = CameraViews()).size() == 1; }, 30))
            << "the rig's camera does not acquire" << app.Log().Tail();
        EXPECT_TRUE(ShowsLiveFrames(*app.Frame(), views[0], &why)) << why;
        auto* combo = ByObjectName<QComboBox>("32992");
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentText().toStdString(), "Cameras");
        EXPECT_FALSE(Logged(app, "C124")) << app.Log().Tail();
        if (start == 2) {
            EXPECT_TRUE(app.Exit(&why)) << why;
            break;
        }

        QVX_SourceProcessor* p = GetSourceProcessor(views[0]);
        std::size_t from = app.Log().Count();
        ASSERT_TRUE(ClickCommand(kArm, &why, nullptr, 30)) << why << app.Log().Tail();
        ASSERT_TRUE(WaitUntil([&] { return Logged(app, "C135", from) && p->IsArmed() && p->AreRecordingFilesOpen(); }, 20))
            << "not armed" << app.Log().Tail();
        const fs::path opened = p->GetVideoRecorder()->GetAviPath();
        EXPECT_TRUE(WaitUntil([&] { return ProgressPaneText().find("Armed") != std::string::npos; }, 20))
            << "the status bar shows \"" << ProgressPaneText() << "\" while armed";
        EXPECT_EQ(ProgressPaneText().find("recorded"), std::string::npos) << ProgressPaneText();
        for (UINT id : {kPause, kStop})
            if (QWidget* b = CommandButton(id)) {
                EXPECT_FALSE(b->isEnabled()) << "command " << id << " is enabled while armed";
            }

        from = app.Log().Count();
        ASSERT_TRUE(ClickCommand(kArm, &why, nullptr, 20)) << "Arm cannot disarm: " << why << " ("
                                                           << (CommandButton(kArm) ? Plain(CommandButton(kArm)->toolTip()) : "")
                                                           << ")" << app.Log().Tail();
        EXPECT_TRUE(WaitUntil([&] { return Logged(app, "C136", from) && !p->IsArmed() && !p->AreRecordingFilesOpen(); }, 20))
            << "Arm did not disarm" << app.Log().Tail();
        auto* arm = qobject_cast<QAbstractButton*>(CommandButton(kArm));
        EXPECT_TRUE(arm && WaitUntil([&] { return !arm->isChecked() && arm->isEnabled(); }, 10))
            << "Arm, disarmed, is " << (arm && arm->isChecked() ? "checked" : "greyed");
        EXPECT_FALSE(opened.empty() || fs::exists(opened)) << "the file opened in advance is left: " << opened;
        EXPECT_TRUE(app.Exit(&why)) << why;
    }
}

}  // namespace

