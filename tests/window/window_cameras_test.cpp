// The rig's cameras in the editions without photometry, as their users meet them on the paced
// demo rig (its trigger box is there, but only a photometry edition drives one): the 3D edition
// and the edition whose recordings the acquisition system drives start in Cameras and show
// their behaviour cameras live; the 3D edition offers its calibration's Start in a 3D Properties
// pane wide enough to press it; the acquisition-system edition arms from the toolbar and ends
// while armed. Only the window's widgets are used.
#include <QDockWidget>
#include <QImage>
#include <QMainWindow>
#include <QTabBar>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/processing/displaytiles.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "window_app.h"
#include "window_case.h"
#include "window_widgets.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

constexpr UINT kArm = 32812;

class WindowCamerasTest : public WindowCase {};

// The views whose camera delivers: a camera source that acquires.
std::vector<int> CameraViews()
{
    std::vector<int> views;
    for (int v = 0; v < kMaxVideoSources; ++v)
        if (QVX_SourceProcessor* p = GetSourceProcessor(v); p && p->IsCameraSource() && p->IsAcquiring())
            views.push_back(v);
    return views;
}

// The picture of view v's Video pane as it paints now (null when the pane is not shown).
QImage ViewPicture(int v)
{
    QDockWidget* pane = Pane("Video " + std::to_string(v + 1));
    QWidget* target = pane ? pane->findChild<QWidget*>("video-target") : nullptr;
    if (!IsShown(target))
        return {};
    return target->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The frame view v shows, as the display holds it: the bytes of the view's tile in the video
// layer, hashed.
std::uint64_t TileFingerprint(CMainFrame& frame, int v)
{
    CND3DWnd* wnd = frame.GetDisplayWindow();
    const display::Texture* t = wnd ? wnd->SystemTexture(DisplayLayer::Video) : nullptr;
    if (!t || !t->Bits())
        return 0;
    const display::Rect tile = wnd->TileRect(v);
    const int bytesPerTexel = static_cast<int>(t->Pitch() / std::max<UINT>(1, t->Width()));
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = tile.top; y <= tile.bottom; ++y) {
        const std::uint8_t* row = t->Bits() + static_cast<std::ptrdiff_t>(y) * t->Pitch();
        for (int x = tile.left * bytesPerTexel; x < (tile.right + 1) * bytesPerTexel; ++x)
            hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

// View v shows live frames: its Video pane paints a picture, and the frame in its tile keeps
// changing while the processor takes new frames from the camera.
bool ShowsLiveFrames(CMainFrame& frame, int v, std::string* why)
{
    QVX_SourceProcessor* p = GetSourceProcessor(v);
    QImage shown;
    if (!WaitUntil([&] { return LitShare(shown = ViewPicture(v)) > 0.05; }, 30)) {
        *why = "the Video " + std::to_string(v + 1) + " pane stays dark (" + std::to_string(LitShare(shown)) + " lit)";
        return false;
    }
    const int frames = p ? p->GetFramesProcessed() : 0;
    const std::uint64_t first = TileFingerprint(frame, v);
    int changes = 0;
    std::uint64_t last = first;
    if (!WaitUntil([&] {
            if (const std::uint64_t now = TileFingerprint(frame, v); now != last) {
                last = now;
                ++changes;
            }
            return changes >= 3 && p && p->GetFramesProcessed() > frames + 10;
        }, 30)) {
        *why = "the Video " + std::to_string(v + 1) + " view stands still (" + std::to_string(changes) +
               " changes of its frame, " + std::to_string(p ? p->GetFramesProcessed() - frames : 0) + " frames taken)";
        return false;
    }
    return true;
}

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

}  // namespace

