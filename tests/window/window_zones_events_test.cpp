// Zones, events and edit boxes on the program as main() starts it (default edition,
// three-wavelength demo rig), driven through the window only:
// - polygon zones drawn with the mouse before and after a recording and analysed in the same run:
//   each triangle's time, entries, latency and length equal those recomputed here from the
//   positions Export Coordinates writes and the triangle's corners; a click on the first corner
//   closes a polygon and disarms the tool, and a polygon left unfinished keeps Record from
//   starting and is closed before the analysis reads it;
// - Event Statistics after a restart: the event's row, counts that only grow through a recording;
// - Ctrl+A, Ctrl+L, Ctrl+S and Backspace typed into the Video Edit pane's edit boxes;
// - Record greyed with contour tracking and no arena says to draw the arena;
// - an open list of the Tracking Events pane stays on its own row when its event is folded.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QHeaderView>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/scene_arena.h"
#include "platform/rig/simcamera.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/sessions/trialsview.h"
#include "vantor3/panes/videoview.h"
#include "window_app.h"
#include "window_widgets.h"

namespace {

using namespace norv::road;
using norv::window::ClickPaneButton;
using norv::window::ClickToolButton;

constexpr UINT kExperRecordingFolder = 33364, kExperAdd = 33289;
constexpr UINT kAddArena = 32996, kAddZone = 32920, kDrawCircle = 32844, kDrawPolygon = 32848;
constexpr UINT kObjectContour = 32820;
constexpr int kSceneBehaviourPaneId = 905, kExperPaneId = 1010;
constexpr std::uint32_t kBehaviourCameraSerial = 15230001;  // the demo rig's behaviour camera

struct Position {
    double time = 0;
    bool found = false;
    double x = 0, y = 0;  // frame pixels, y downward
};

// The rows of an Export Coordinates file ("Frame,Time,X,Y", Y counted upward from the bottom of a
// frame `height` high, -10000 for a position not found).
std::vector<Position> ReadExportedPositions(const std::filesystem::path& path, int height, std::string* why)
{
    std::vector<Position> rows;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line.rfind("Frame,Time,X,Y", 0) != 0) {
        *why = "no \"Frame,Time,X,Y\" header in " + path.string() + ": \"" + line + "\"";
        return {};
    }
    while (std::getline(in, line)) {
        std::stringstream cells(line);
        std::string frame, time, x, y;
        if (!std::getline(cells, frame, ',') || !std::getline(cells, time, ',') || !std::getline(cells, x, ',') ||
            !std::getline(cells, y, ',')) {
            *why = "a short row: \"" + line + "\"";
            return {};
        }
        Position p;
        p.time = std::stod(time);
        p.found = std::stod(x) > -10000 && std::stod(y) > -10000;
        p.x = std::stod(x);
        p.y = height - std::stod(y);
        rows.push_back(p);
    }
    return rows;
}

// Even-odd test of a point against a closed polygon.
bool Inside(const std::vector<QVX_PolyPoint>& poly, double x, double y)
{
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

struct ZoneFigures {
    double time = 0, length = 0, latency = 0;
    int entries = 0;
};

// A zone's figures as the session's user reads them: a visit is entered on the first frame found
// inside (one entry; the first sets the latency from the session's first frame) and lasts from
// that frame to the last one found inside, its time and length counted between consecutive frames
// inside; a frame without a position changes nothing.
ZoneFigures Reference(const std::vector<Position>& rows, const std::vector<QVX_PolyPoint>& zone)
{
    ZoneFigures f;
    bool inside = false, entered = false, hasLast = false;
    double lastX = 0, lastY = 0, lastTime = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Position& r = rows[k];
        const double dt = k == 0 ? 0.0 : r.time - lastTime;
        lastTime = r.time;
        if (!r.found)
            continue;
        const double moved = hasLast ? std::hypot(r.x - lastX, r.y - lastY) : 0.0;
        lastX = r.x;
        lastY = r.y;
        hasLast = true;
        const bool now = Inside(zone, r.x, r.y);
        if (now && !inside) {
            ++f.entries;
            if (!entered)
                f.latency = r.time - rows.front().time;
            entered = true;
        } else if (now) {
            f.time += dt;
            f.length += moved;
        }
        inside = now;
    }
    return f;
}

// Clicks the first visible grid cell that reads `text`.
bool ClickCellWith(QMainWindow& window, const std::string& text)
{
    for (QTableWidget* t : window.findChildren<QTableWidget*>())
        for (int r = 0; t->isVisible() && r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (QTableWidgetItem* i = t->item(r, c); i && i->text().toStdString() == text) {
                    norv::window::ClickCell(t, r, c);
                    return true;
                }
    return false;
}

class ZoneAnalysisWindowTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    void TearDown() override { SetModalDialogRunner(nullptr); }

    QMainWindow& Window() { return *program_->Frame()->GetMainWindow(); }

    void StartProgram()
    {
        ASSERT_TRUE(program_->Start());
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 3; }))
            << "live views: " << LiveViews().size();
        Pump();
    }

    // The program closed and started again in the same home.
    void Restart()
    {
        program_.reset();
        program_ = std::make_unique<Program>("three-wavelength");
        ASSERT_NO_FATAL_FAILURE(StartProgram());
    }

    // The program on the demo rig with a current experiment made in the Experiments pane.
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        const std::filesystem::path recordings = dir_.path() / "rec";
        std::filesystem::create_directories(recordings);
        program_->prompts.AnswerFolder(recordings.string());
        ASSERT_TRUE(ClickPaneButton(Window(), kExperPaneId, kExperRecordingFolder));
        SetModalDialogRunner(norv::window::NewExperimentAnswer("Zones"));
        ASSERT_TRUE(ClickPaneButton(Window(), kExperPaneId, kExperAdd));
        SetModalDialogRunner(nullptr);
        ASSERT_TRUE(WaitUntil([] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();
    }

    // A click on the behaviour view at a frame point.
    void ClickOnView(QPoint at, Qt::MouseButton button)
    {
        QWidget* target = norv::window::VideoTarget(0);
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        ASSERT_TRUE(target && p && p->GetFrameWidth() > 0);
        norv::window::ClickTabOf(Window(), target);
        const double sx = static_cast<double>(target->width()) / p->GetFrameWidth();
        const double sy = static_cast<double>(target->height()) / p->GetFrameHeight();
        const QPoint wp(static_cast<int>(std::lround(at.x() * sx)), static_cast<int>(std::lround(at.y() * sy)));
        QTest::mouseMove(target, wp);
        QTest::mouseClick(target, button, {}, wp);
        Pump();
    }

    // The arena: Add arena, Circle, a drag across the rig's floor disc a little inside its edge
    // (the darker surround would otherwise be taken for the animal).
    void DrawArena()
    {
        std::shared_ptr<rig::Rig> rig = rig::ActiveRig();
        std::shared_ptr<rig::SimCamera> camera = rig ? rig->CameraBySerial(kBehaviourCameraSerial) : nullptr;
        ASSERT_TRUE(camera && camera->Arena());
        const flycap::DeviceControls controls = camera->GetControls();
        floorX_ = camera->Arena()->ArenaCenterX() - controls.format7.offsetX - 0.5;
        floorY_ = camera->Arena()->ArenaCenterY() - controls.format7.offsetY - 0.5;
        const double r = camera->Arena()->ArenaRadius() - 8.0;
        ASSERT_TRUE(ClickPaneButton(Window(), kSceneBehaviourPaneId, kAddArena));
        ASSERT_TRUE(ClickPaneButton(Window(), kSceneBehaviourPaneId, kDrawCircle));
        ASSERT_TRUE(norv::window::DragOnView(Window(), 0, QPointF(floorX_ - r, floorY_ - r), QPointF(floorX_ + r, floorY_ + r)));
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        ASSERT_TRUE(WaitUntil([&] { return p->GetArena() && p->GetArena()->GetShapeCount() == 1; }, 10)) << LastLogLines();
    }

    // A new zone with the Polygon tool and a click on each corner.
    void StartTriangle(const std::vector<QPoint>& corners)
    {
        ASSERT_TRUE(ClickPaneButton(Window(), kSceneBehaviourPaneId, kAddZone));
        ASSERT_TRUE(ClickPaneButton(Window(), kSceneBehaviourPaneId, kDrawPolygon));
        for (const QPoint& c : corners)
            ClickOnView(c, Qt::LeftButton);
    }

    // Record and Stop on the toolbar, `frames` frames of the behaviour view between them.
    void RecordFor(int frames)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        PressOkOnDialogs dialogs;
        ASSERT_TRUE(ClickToolButton(kRecord)) << LastLogLines();
        ASSERT_TRUE(WaitUntil([&] { return p->IsRecordStarted(); }, 30)) << LastLogLines();
        const int from = p->GetFramesProcessed();
        ASSERT_TRUE(WaitUntil([&] { return p->GetFramesProcessed() > from + frames; }, 120));
        ASSERT_TRUE(ClickToolButton(kStop)) << LastLogLines();
        ASSERT_TRUE(WaitUntil([&] {
            CVideoRecorder* r = p->GetVideoRecorder();
            return !p->IsRecordStarted() && (!r || !r->IsRecording());
        }, 30));
        if (CVideoRecorder* r = p->GetVideoRecorder()) {
            ASSERT_TRUE(r->WaitForPendingStop());
        }
    }

    // Files through the configuration combo, the experiment's row and the session's row (its
    // videos open), in the session mode `mode`.
    void OpenSessionInFiles(const char* mode)
    {
        QVX_ExperimentList& list = MainExperimentList();
        std::string why;
        auto* combo = norv::window::ByObjectName<QComboBox>("32992");
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(norv::window::ChooseInCombo(combo, "Files", &why)) << why;
        ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30));
        Pump();
        ASSERT_TRUE(ClickCellWith(Window(), "Zones"));
        ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();
        ASSERT_TRUE(WaitUntil([&] { return ClickCellWith(Window(), "1"); }, 20)) << "no session row";
        ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentSessionIndex() == 0; }, 20)) << LastLogLines();
        auto* modes = norv::window::ByObjectName<QComboBox>("33500");
        ASSERT_NE(modes, nullptr);
        if (modes->currentText() != mode) {
            ASSERT_TRUE(norv::window::ChooseInCombo(modes, mode, &why)) << why;
            ASSERT_TRUE(WaitUntil([&] { return modes->currentText() == mode; }, 10));
        }
    }

    // The program with its experiment, the arena, a triangle zone closed on its first corner and
    // contour tracking switched on.
    void StartWithZoneTracked()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(DrawArena());
        const int cx = static_cast<int>(floorX_), cy = static_cast<int>(floorY_);
        ASSERT_NO_FATAL_FAILURE(StartTriangle({{cx - 120, cy - 80}, {cx + 120, cy - 80}, {cx, cy + 120}}));
        ClickOnView(QPoint(cx - 120, cy - 80), Qt::LeftButton);
        ASSERT_TRUE(ClickToolButton(kObjectContour)) << LastLogLines();
        ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetMode() == 1; }, 10)) << LastLogLines();
    }

    // The corners of zone z's polygon as the zone keeps them.
    static std::vector<QVX_PolyPoint> Corners(int z)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        QVX_ProcessorLock lock(*p);
        const QVX_BasicZOI* zone = p->GetArena()->GetZone(z);
        const QVX_Shape* s = zone && zone->GetShapeCount() == 1 ? zone->GetShape(0) : nullptr;
        return s && s->kind == QVX_ShapePolygon ? static_cast<const QVX_FreehandShape*>(s)->points
                                                : std::vector<QVX_PolyPoint>{};
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    std::unique_ptr<Program> program_ = std::make_unique<Program>("three-wavelength");
    double floorX_ = 0, floorY_ = 0;
};

TEST_F(ZoneAnalysisWindowTest, polygon_zones_drawn_before_and_after_a_recording_are_analysed_in_the_same_run)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(DrawArena());
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    const int cx = static_cast<int>(floorX_), cy = static_cast<int>(floorY_);

    // Zone 1, a triangle closed with a click on its first corner: no message, the zone holds the
    // triangle, the tool is put down (a further click draws nothing).
    const std::vector<QPoint> first{{cx - 120, cy - 80}, {cx + 120, cy - 80}, {cx, cy + 120}};
    ASSERT_NO_FATAL_FAILURE(StartTriangle(first));
    const std::size_t boxes = program_->prompts.messageBoxes.size();
    ClickOnView(first.front() + QPoint(1, 1), Qt::LeftButton);
    EXPECT_EQ(program_->prompts.messageBoxes.size(), boxes)
        << "the closing click raised: " << program_->prompts.messageBoxes.back().text;
    ASSERT_EQ(Corners(0).size(), 3u) << LastLogLines();
    EXPECT_FALSE(GetVideoView(0)->IsPolygonInProgress());
    EXPECT_EQ(GetVideoView(0)->GetDrawingTool(), 0) << "the polygon tool stays armed";
    ClickOnView(QPoint(cx + 30, cy + 150), Qt::LeftButton);
    ClickOnView(QPoint(cx - 30, cy + 150), Qt::LeftButton);
    EXPECT_EQ(p->GetArena()->GetZone(0)->GetShapeCount(), 1) << "clicks after the polygon drew another";
    EXPECT_EQ(program_->prompts.messageBoxes.size(), boxes);

    // Contour tracking, Record, Stop.
    ASSERT_TRUE(ClickToolButton(kObjectContour)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetMode() == 1; }, 10)) << LastLogLines();
    ASSERT_NO_FATAL_FAILURE(RecordFor(600));
    QVX_ExperimentList& list = MainExperimentList();
    ASSERT_EQ(list.GetCurrentExperiment()->m_sessions.size(), 1u) << LastLogLines();

    // Zone 2, drawn after the recording and left unfinished: Record refuses to start with it.
    const std::vector<QPoint> second{{cx - 60, cy - 120}, {cx + 150, cy - 20}, {cx - 40, cy + 60}};
    ASSERT_NO_FATAL_FAILURE(StartTriangle(second));
    ASSERT_TRUE(GetVideoView(0)->IsPolygonInProgress());
    {
        PressOkOnDialogs dialogs;
        const std::size_t before = program_->prompts.messageBoxes.size();
        ASSERT_TRUE(ClickToolButton(kRecord)) << LastLogLines();
        ASSERT_EQ(program_->prompts.messageBoxes.size(), before + 1);
        EXPECT_EQ(program_->prompts.messageBoxes.back().text.rfind("C905", 0), 0u) << program_->prompts.messageBoxes.back().text;
        EXPECT_FALSE(p->IsRecordStarted());
    }

    // Run Analysis: the unfinished triangle is closed first, and both triangles are analysed.
    program_->Frame()->PresentPane(PaneId::AnalysisParameters);
    Pump();
    ASSERT_TRUE(ClickPaneButton(Window(), PaneId::AnalysisParameters, ID_RUN_ANALYSIS)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return list.AreAnalysisResultsReady() && !list.IsAnalysisRunning(); }, 60)) << LastLogLines();
    EXPECT_FALSE(GetVideoView(0)->IsPolygonInProgress());
    ASSERT_EQ(Corners(1).size(), 3u) << LastLogLines();
    // What the analysis found for each triangle, and the triangles' corners.
    std::vector<QVX_GroupSessionResult> found;
    std::vector<std::vector<QVX_PolyPoint>> corners;
    {
        const QVX_AnalElemList& elements = GlobalAnalElemList();
        ASSERT_FALSE(list.m_groups.empty());
        for (int z = 0; z < 2; ++z) {
            std::size_t element = elements.GetCount();
            for (std::size_t i = 0; i < elements.GetCount(); ++i)
                if (elements.GetElement(i)->GetKind() == QVX_AnalElemBasic::kZone && elements.GetElement(i)->m_index == z)
                    element = i;
            ASSERT_LT(element, list.m_groups[0]->m_results.size()) << "no analysis element for zone " << z + 1;
            found.push_back(list.m_groups[0]->m_results[element].sessions.at(0));
            corners.push_back(Corners(z));
        }
    }

    // The session's positions, as Export Coordinates of the Sessions pane writes them (offered in
    // Files, for the session viewed as recorded).
    ASSERT_NO_FATAL_FAILURE(OpenSessionInFiles("View Sessions As Recorded"));
    const std::filesystem::path exported = dir_.path() / "coordinates.csv";
    program_->prompts.AnswerFile(exported.string());
    ASSERT_TRUE(ClickPaneButton(Window(), PaneId::Sessions, ID_SESSION_EXPORT_COORDS)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(exported) && !list.IsExportJobRunning(); }, 60))
        << LastLogLines();
    std::string why;
    const std::vector<Position> rows = ReadExportedPositions(exported, p->GetFrameHeight(), &why);
    ASSERT_GT(rows.size(), 600u) << why;

    for (int z = 0; z < 2; ++z) {
        SCOPED_TRACE("zone " + std::to_string(z + 1));
        const ZoneFigures want = Reference(rows, corners[static_cast<std::size_t>(z)]);
        ASSERT_GT(want.entries, 0) << "the animal never entered the triangle: the road shows nothing";
        const QVX_GroupSessionResult& got = found[static_cast<std::size_t>(z)];
        EXPECT_EQ(got.entries, want.entries);
        EXPECT_NEAR(got.time, want.time, 1e-3);
        EXPECT_NEAR(got.latency, want.latency, 1e-3);
        // The export rounds positions to a thousandth of a pixel.
        EXPECT_NEAR(got.trackLength, want.length, 0.05 + 1e-3 * want.length);
    }
}

}  // namespace

namespace {

constexpr UINT kAddTrackEvent = 32916;
constexpr int kEventsPaneId = 909;

// The Event Statistics table as the user reads it: for each event row (below the two heading
// rows), its label, count and cumulative time.
struct EventRow {
    std::string label;
    int count = 0;
    double time = 0;
};

std::vector<EventRow> EventRows(QMainWindow& window)
{
    std::vector<EventRow> rows;
    auto* pane = window.findChild<QMainWindow*>(QString("pane-frame-%1").arg(PaneId::EventStatistics));
    QTableWidget* t = pane ? pane->findChild<QTableWidget*>() : nullptr;
    if (!t)
        return rows;
    auto text = [&](int r, int c) { return t->item(r, c) ? t->item(r, c)->text().toStdString() : std::string(); };
    int count = -1, time = -1;
    for (int c = 0; c < t->columnCount(); ++c) {
        if (text(0, c) == "Count")
            count = c;
        if (text(1, c) == "Cumulative" && time < 0)
            time = c;
    }
    for (int r = 2; count >= 0 && time >= 0 && r < t->rowCount(); ++r)
        rows.push_back({text(r, 0), std::atoi(text(r, count).c_str()), std::atof(text(r, time).c_str())});
    return rows;
}

class EventStatisticsWindowTest : public ZoneAnalysisWindowTest {};

// A zone event of the behaviour view, the program closed and started again, the experiment
// selected: the Event Statistics pane lists the event, through a recording its count and time
// only grow, and after Stop its row keeps its figures while the live frames go on.
TEST_F(EventStatisticsWindowTest, rows_after_a_restart_grow_through_a_recording_and_keep_their_figures_after_stop)
{
    ASSERT_NO_FATAL_FAILURE(StartWithZoneTracked());
    ASSERT_TRUE(ClickPaneButton(Window(), kEventsPaneId, kAddTrackEvent)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return GetSourceProcessor(0)->GetEventCount() == 1; }, 10));
    {
        // Its zone: the Zone row's list in the Tracking Events pane.
        auto* pane = Window().findChild<QMainWindow*>(QString("pane-frame-%1").arg(kEventsPaneId));
        QTreeWidget* tree = pane ? pane->findChild<QTreeWidget*>() : nullptr;
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* row = norv::window::ClickGridRow(Window(), *tree, "     Zone");
        ASSERT_NE(row, nullptr);
        const QRect r = tree->visualItemRect(row);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(tree->header()->sectionPosition(1) + 10, r.center().y()));
        Pump();
        auto* list = norv::window::InplaceControl<QComboBox>(*tree);
        ASSERT_NE(list, nullptr) << "the Zone row opens no list";
        std::string why, items;
        for (int i = 0; i < list->count(); ++i)
            items += " \"" + list->itemText(i).toStdString() + "\"";
        ASSERT_GT(list->count(), 0);
        ASSERT_TRUE(norv::window::ChooseInCombo(list, list->itemText(list->count() - 1).toStdString(), &why)) << why << items;
        ASSERT_TRUE(WaitUntil([&] { return GetSourceProcessor(0)->GetEvent(0)->zone == 0; }, 10)) << items;
    }
    ASSERT_TRUE(WaitUntil([&] { return EventRows(Window()).size() == 1; }, 10)) << "before the restart";

    ASSERT_NO_FATAL_FAILURE(Restart());
    if (MainExperimentList().GetCurrentExperimentIndex() != 0) {
        PressOkOnDialogs dialogs;
        ASSERT_TRUE(ClickCellWith(Window(), "Zones"));
        ASSERT_TRUE(WaitUntil([&] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20)) << LastLogLines();
    }
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(WaitUntil([&] { return p->GetEventCount() == 1; }, 20)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([&] { return EventRows(Window()).size() == 1; }, 10)) << "no rows after the restart";

    std::vector<EventRow> last = EventRows(Window());
    std::string backwards;
    // Each time the window has handled its notices, the rows are read as the user reads them:
    // until `frames` more frames have been processed, no count or time may go down.
    auto watchRows = [&](const char* when, int frames) {
        const int from = p->GetFramesProcessed();
        WaitUntil([&] {
            const std::vector<EventRow> now = EventRows(Window());
            for (std::size_t i = 0; i < now.size() && i < last.size(); ++i)
                if (now[i].count < last[i].count || now[i].time < last[i].time - 1e-9)
                    backwards += std::string(" ") + when + " " + now[i].label + ": " + std::to_string(last[i].count) +
                                 " -> " + std::to_string(now[i].count) + ", " + std::to_string(last[i].time) +
                                 " s -> " + std::to_string(now[i].time) + " s;";
            if (now.size() == last.size())
                last = now;
            return p->GetFramesProcessed() > from + frames;
        }, 90);
    };
    {
        PressOkOnDialogs dialogs;
        if (GetTrackModeController()->GetMode() != 1) {
            ASSERT_TRUE(ClickToolButton(kObjectContour)) << LastLogLines();
        }
        ASSERT_TRUE(ClickToolButton(kRecord)) << LastLogLines();
        ASSERT_TRUE(WaitUntil([&] { return p->IsRecordStarted(); }, 30)) << LastLogLines();
        last = EventRows(Window());
        watchRows("during the recording", 450);
        ASSERT_EQ(last.size(), 1u) << "rows during the recording";
        ASSERT_TRUE(ClickToolButton(kStop)) << LastLogLines();
        ASSERT_TRUE(WaitUntil([&] { return !p->IsRecordStarted(); }, 30));
        // The session's figures stay readable after Stop: the live frames that follow add to
        // them, nothing takes them back.
        watchRows("after Stop", 120);
    }
    EXPECT_TRUE(backwards.empty()) << "counters went back:" << backwards << LastLogLines();
    ASSERT_EQ(last.size(), 1u) << "rows after Stop";
    EXPECT_GT(last[0].count, 0) << "no event occurred: the road shows nothing; the event counted " << p->GetEvent(0)->count;
}

}  // namespace

namespace {

// Every file below `root`.
std::set<std::string> FilesBelow(const std::filesystem::path& root)
{
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            files.insert(it->path().string());
    return files;
}

class EditBoxKeysWindowTest : public ZoneAnalysisWindowTest {};

// Ctrl+A, Ctrl+L, Ctrl+S and Backspace typed into each edit box of the Video Edit pane (the frame
// box first) and into a property grid's edit field: each key edits the box it is typed into, and
// none runs Save Settings As, Load Settings or Save Settings or writes a file.
TEST_F(EditBoxKeysWindowTest, window_keys_typed_into_an_edit_box_edit_that_box_only)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(RecordFor(60));
    ASSERT_NO_FATAL_FAILURE(OpenSessionInFiles("View Sessions As Recorded"));
    if (!Window().findChild<QMainWindow*>(QString("pane-frame-%1").arg(PaneId::VideoEdit))) {
        ASSERT_TRUE(norv::window::ChooseMenu(Window(), {"View", "Video Edit"})) << LastLogLines();
    }
    auto* pane = Window().findChild<QMainWindow*>(QString("pane-frame-%1").arg(PaneId::VideoEdit));
    ASSERT_NE(pane, nullptr) << "no Video Edit pane";
    std::vector<QWidget*> boxes;
    if (QLineEdit* frame = pane->findChild<QLineEdit*>("videoedit-1090"))
        boxes.push_back(frame);
    for (QLineEdit* e : pane->findChildren<QLineEdit*>())
        if (e->isVisible() && std::find(boxes.begin(), boxes.end(), e) == boxes.end())
            boxes.push_back(e);
    ASSERT_FALSE(boxes.empty()) << "the Video Edit pane shows no edit box";

    const std::set<std::string> before = FilesBelow(dir_.path());
    const std::size_t dialogs = program_->prompts.fileDialogs.size();
    const std::size_t messages = program_->prompts.messageBoxes.size();
    ASSERT_TRUE(WaitUntil([&] {
        Window().raise();
        Window().activateWindow();
        return QTest::qWaitForWindowActive(&Window(), 1000);
    }, 60));
    for (QWidget* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        norv::window::ClickTabOf(Window(), box);
        QTest::mouseClick(box, Qt::LeftButton);
        Pump();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == box; }, 10)) << "the click gave the box no focus; focus: "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "") << ", active "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
            << ", box shown " << !box->visibleRegion().isEmpty();
        auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
            Pump();
        };
        auto* edit = qobject_cast<QLineEdit*>(box);
        const QString text = edit ? edit->text() : QString();
        key(Qt::Key_L, Qt::ControlModifier);
        key(Qt::Key_S, Qt::ControlModifier);
        key(Qt::Key_A, Qt::ControlModifier);
        if (edit) {
            EXPECT_EQ(edit->text(), text) << "Ctrl+L or Ctrl+S changed the box";
            EXPECT_EQ(edit->selectedText(), text) << "Ctrl+A selects the box's text";
        }
        key(Qt::Key_Backspace, Qt::NoModifier);
        if (edit && !edit->isReadOnly()) {
            EXPECT_TRUE(edit->text().isEmpty()) << "Backspace left \"" << edit->text().toStdString() << "\"";
        }
        EXPECT_EQ(program_->prompts.fileDialogs.size(), dialogs) << "a key opened a file dialog";
        EXPECT_EQ(program_->prompts.messageBoxes.size(), messages)
            << "a key raised: " << program_->prompts.messageBoxes.back().text;
    }
    EXPECT_EQ(FilesBelow(dir_.path()), before) << "a key wrote a file";
}

}  // namespace

namespace {

class NoArenaWindowTest : public ZoneAnalysisWindowTest {};

// Contour tracking switched on before any arena is drawn takes the whole frame for the animal:
// Record is greyed and its reason sends the user to draw the arena; with the arena drawn over
// the floor Record can be pressed.
TEST_F(NoArenaWindowTest, record_greyed_without_an_arena_says_to_draw_the_arena)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(ClickToolButton(kObjectContour)) << LastLogLines();
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetMode() == 1; }, 10)) << LastLogLines();
    QToolButton* record = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        record = norv::window::ToolButtonFor(kRecord);
        return record && !record->isEnabled() && record->toolTip().contains("draw the arena");
    }, 30)) << (record ? record->toolTip().toStdString() : std::string("no Record button"));
    ASSERT_NO_FATAL_FAILURE(DrawArena());
    EXPECT_TRUE(WaitUntil([&] { return (record = norv::window::ToolButtonFor(kRecord)) && record->isEnabled(); }, 30))
        << (record ? record->toolTip().toStdString() : std::string("no Record button"));
}

}  // namespace

namespace {

class ListEditorWindowTest : public ZoneAnalysisWindowTest {};

// Two zone events in the Tracking Events pane, the first one's Zone list opened on its row: when
// the user folds that event up, the list goes with its row and is drawn on no other event's row;
// unfolded, it is over its own row again.
TEST_F(ListEditorWindowTest, an_open_list_stays_on_its_own_row_when_its_event_is_folded)
{
    ASSERT_NO_FATAL_FAILURE(StartWithZoneTracked());
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ClickPaneButton(Window(), kEventsPaneId, kAddTrackEvent)) << LastLogLines();
    auto* pane = Window().findChild<QMainWindow*>(QString("pane-frame-%1").arg(kEventsPaneId));
    QTreeWidget* tree = pane ? pane->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(tree, nullptr);
    auto topOf = [](QTreeWidgetItem* r) {
        while (r->parent())
            r = r->parent();
        return r;
    };
    // The first shown Zone row of each event.
    QList<QTreeWidgetItem*> zones;
    for (QTreeWidgetItem* r : tree->findItems("     Zone", Qt::MatchExactly | Qt::MatchRecursive, 0))
        if (!r->isHidden() && (zones.isEmpty() || topOf(zones.back()) != topOf(r)))
            zones.push_back(r);
    ASSERT_EQ(zones.size(), 2);
    QTreeWidgetItem* first = zones[0];
    QTreeWidgetItem* event = topOf(first);
    ASSERT_NE(event, topOf(zones[1]));
    ASSERT_NE(norv::window::ClickGridRow(Window(), *tree, "     Zone"), nullptr);
    const QRect row = tree->visualItemRect(first);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(tree->header()->sectionPosition(1) + 10, row.center().y()));
    Pump();
    QComboBox* list = norv::window::InplaceControl<QComboBox>(*tree);
    ASSERT_NE(list, nullptr) << "the Zone row opens no list";
    EXPECT_TRUE(tree->visualItemRect(first).contains(list->geometry().center()));

    // The event folded with a click on its category's arrow (scrolled to first, as the user does).
    tree->scrollToItem(event);
    Pump();
    const QRect head = tree->visualItemRect(event);
    ASSERT_TRUE(tree->viewport()->rect().contains(head.center())) << "the event's heading is not shown";
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(tree->indentation() / 2, head.center().y()));
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return !event->isExpanded(); }, 10)) << "the click did not fold the event";
    EXPECT_FALSE(list->isVisible()) << "the list is drawn at y " << list->geometry().center().y() << " over another row";
    event->setExpanded(true);
    Pump();
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }, 10)) << "the list did not come back with its row";
    EXPECT_TRUE(tree->visualItemRect(first).contains(list->geometry().center()));
}

}  // namespace
