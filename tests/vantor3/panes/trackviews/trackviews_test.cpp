// The group and single track views over an experiment whose track files the test writes: the
// grid of cells, the rendering and the texts, the context menu's options and their saving, and
// when the single view draws again.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPainter>

#include <fstream>

#include "tests/support/temp_dir.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

// Paints the group and single track views into an off-screen picture and checks the pixels of
// their own track image, the text they show and the calls they make to their host. The fixture
// builds one camera source with a processor for a 100 by 80 frame and an experiment in a temporary
// folder, where the helpers add sessions, track files and groups. A view needs its layout or
// geometry before a paint can draw tracks. The experiment list, video configuration, display
// options and sources are shared by the whole process, so TearDown resets them.
constexpr int kW = 100, kH = 80;

struct CountingHost : ITrackViewHost {
    std::vector<int> saved;
    int reloads = 0, restores = 0;
    // Keeps the record type and drops the other values, so tests can tell which setting was saved
    // but not what was stored.
    void UpdateOverlaySettingsRecord(std::uint16_t type, int, int, int) override { saved.push_back(type); }
    void ReloadSceneIntoProcessors() override { ++reloads; }
    void RestoreProcessorScenes() override { ++restores; }
};

class TrackViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSourceEdition(*CVantorEdition::Parse("BCL"));
        QVX_Source* s = CreateSource(0);
        p = s->CreateProcessor(nullptr, nullptr, kW, kH, 0);
        ASSERT_NE(p, nullptr);
        // LED 0 is pure red, which is why the tests look for 0xFF0000 where a track should be.
        p->SetLedTrackColor(0, 255, 0, 0);
        TheVideoConfig() = VideoConfigState{};
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        TheVideoConfig().cameraOn[0] = true;
        TheExperVisualiz().Reset();
        SetTrackViewHost(&host);

        QVX_ExperimentList& list = MainExperimentList();
        list.Clear();
        list.m_rootFolder = dir.path().string() + "/";
        // Opening an output stream does not create folders, so this one must exist before
        // AddSession writes into it.
        std::filesystem::create_directories(dir.path() / "Exp");
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Exp";
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        list.SetSessionMode(QVX_ExperimentList::kAnalyze);
    }
    void TearDown() override
    {
        // The host is a member of the fixture, so the pointer to it is cleared before it goes
        // away.
        SetTrackViewHost(nullptr);
        MainExperimentList().Clear();
        TheVideoConfig() = VideoConfigState{};
        DestroyAllSources();
        TheExperVisualiz().Reset();
    }

    // A session of camera 0; with points, its track file of LED 0 (one record per point).
    int AddSession(const std::vector<std::pair<float, float>>& points)
    {
        QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
        auto s = std::make_unique<QVX_Trial>();
        // Taken before the session is added, so it is the new session's index; tests pass it to
        // groups and to SetCurrentSessionIndex.
        const int n = static_cast<int>(e->m_sessions.size());
        s->m_trackFile = "Session" + std::to_string(n) + ".kttk";
        s->m_cameraIndex = 0;
        // Without points the session still names a track file, but none is written: this is how
        // tests get a session whose file is missing.
        if (!points.empty()) {
            QVX_TrackHeader h;
            h.records = static_cast<std::int32_t>(points.size());
            h.kind = QVX_TrackHeader::kKindLeds;
            // One point per record with slot 0 in use, so each record carries a single x, y pair.
            h.points = 1;
            h.slots[0] = 1;
            const auto head = EncodeTrackHeader(h);
            std::vector<std::uint8_t> bytes(head.begin(), head.end());
            for (std::size_t i = 0; i < points.size(); ++i)
                AppendTrackRecord(h, {static_cast<std::int32_t>(i), i / 30.0, {points[i].first, points[i].second}},
                                  bytes);
            std::ofstream((dir.path() / "Exp" / s->m_trackFile).string(), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        e->m_sessions.push_back(std::move(s));
        return n;
    }
    void AddGroup(const std::string& name, std::vector<int> sessions)
    {
        auto g = std::make_unique<QVX_Group>();
        g->m_name = name;
        g->m_sessions = std::move(sessions);
        // Groups belong to the experiment list, not to the experiment, and refer to sessions by
        // index.
        MainExperimentList().m_groups.push_back(std::move(g));
    }
    // A template because both view classes are painted the same way. The target picture is thrown
    // away; tests examine the view's own image, whose size does not depend on w and h.
    template <class View> void PaintOnce(View& view, int w = 300, int h = 200)
    {
        QImage target(w, h, QImage::Format_RGB32);
        QPainter painter(&target);
        view.Paint(painter, w, h);
    }

    norv::test::TempDir dir;
    // Owned by its source and released by DestroyAllSources(), so the fixture does not delete it.
    QVX_SourceProcessor* p = nullptr;
    CountingHost host;
};

TEST(TrackViewGrid, GroupsFillANearSquareGrid)
{
    struct Row {
        int groups, rows, columns;
    };
    // The expected values follow columns = square root rounded up and rows = groups / columns
    // rounded up: 7 groups give 3 columns and 3 rows, 10 give 4 columns and 3 rows.
    for (const Row& r : {Row{0, 0, 0}, Row{1, 1, 1}, Row{2, 1, 2}, Row{4, 2, 2}, Row{5, 2, 3}, Row{7, 3, 3},
                         Row{9, 3, 3}, Row{10, 3, 4}, Row{13, 4, 4}}) {
        // Starting from -1 makes an output that was left unset fail, even in the row that expects
        // zeros.
        int rows = -1, columns = -1;
        GroupGrid(r.groups, rows, columns);
        EXPECT_EQ(rows, r.rows) << r.groups;
        EXPECT_EQ(columns, r.columns) << r.groups;
    }
    // The picture grows by the smaller of the two ratios and so keeps its shape: 200 x 200 in 400
    // x 300 has ratios 2 and 1.5 and becomes 300 x 300.
    EXPECT_EQ(FitPicture(400, 300, 200, 200), QSize(300, 300));
    EXPECT_EQ(FitPicture(400, 300, 200, 100), QSize(400, 200));
    EXPECT_EQ(FitPicture(400, 300, 100, 200), QSize(150, 300));
}

TEST_F(TrackViewsTest, GroupCellsRunFromTheTopLeftInTheBottomUpImage)
{
    for (int i = 0; i < 5; ++i)
        AddGroup("G" + std::to_string(i), {});
    CGroupTrackView view(nullptr);
    // The first argument is the frame's size in bytes at four bytes per pixel, here 32000.
    view.LayoutGroup(kW * kH * 4, kW, kH);
    EXPECT_EQ(view.GetRows(), 2);
    EXPECT_EQ(view.GetColumns(), 3);
    const QVX_TrackCell first = view.CellOf(0), fourth = view.CellOf(3);
    EXPECT_EQ(first.x0, 0);
    EXPECT_EQ(first.y0, kH);  // top row of the picture = the upper half of the bottom-up image
    EXPECT_EQ(fourth.x0, 0);
    EXPECT_EQ(fourth.y0, 0);
    // Five groups make three columns, so cell 4 is the second one in the second row and starts one
    // frame width in.
    EXPECT_EQ(view.CellOf(4).x0, kW);
}

TEST_F(TrackViewsTest, GroupViewDrawsBordersNamesAndTracksAndFollowsItsOptions)
{
    AddGroup("Alpha", {AddSession({{10, 10}, {40, 10}, {40, 30}})});
    AddGroup("Beta", {AddSession({{20, 20}, {60, 20}})});
    CGroupTrackView view(nullptr);
    view.LayoutGroup(kW * kH * 4, kW, kH);
    PaintOnce(view);
    ASSERT_TRUE(view.GetImage().Exists());
    EXPECT_TRUE(view.HasTrackData());
    EXPECT_EQ(view.GetShownText(), "");
    EXPECT_EQ(host.reloads, 1);  // live scenes kept and put back around the session scenes
    EXPECT_EQ(host.restores, 1);
    const QVX_TrackImage& image = view.GetImage();
    EXPECT_EQ(image.PixelAt(1, 1), QVX_TrackImage::kWhite);  // the first cell's border, white on black
    // Beta's track in the second cell: (20, 20) to (60, 20) scaled by (100 - 6) / 100 plus the margin.
    EXPECT_EQ(image.PixelAt(kW + 40 * 94 / 100 + 3, 20 * 74 / 80 + 3), 0xFF0000u);

    // White background: a check mark on that item only, black border and names.
    ASSERT_TRUE(view.OnCmdMsg(ID_GROUP_BACKGROUND_WHITE, ui::CmdCode::Execute, nullptr));
    for (UINT id : {ID_GROUP_BACKGROUND_BLACK, ID_GROUP_BACKGROUND_WHITE}) {
        ui::CCmdUI state(id);
        view.OnCmdMsg(id, ui::CmdCode::Update, &state);
        // An item whose check state was not set counts as unchecked.
        EXPECT_EQ(state.checked.value_or(false), id == ID_GROUP_BACKGROUND_WHITE);
    }
    // The change of background saves a single record; asking for the items' states adds none.
    EXPECT_EQ(host.saved, (std::vector<int>{10091}));
    // Dropping the image makes the next paint build a new one with the chosen background.
    view.FreeImage();
    PaintOnce(view);
    EXPECT_EQ(view.GetImage().PixelAt(1, 1), QVX_TrackImage::kBlack);
    int black = 0;
    for (int y = kH; y < 2 * kH; ++y)
        for (int x = 2; x < kW - 2; ++x)
            black += view.GetImage().PixelAt(x, y) == QVX_TrackImage::kBlack ? 1 : 0;
    EXPECT_GT(black, 2 * kW);  // the border's two rows and the name "Alpha"

    // Names at the bottom left move the name's pixels down the cell.
    ASSERT_TRUE(view.OnCmdMsg(ID_GROUP_NAME_BOTTOM_LEFT, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(TheExperVisualiz().IsGroupNameBottomLeft());
    // Created without a parent, so the test has to delete the menu itself.
    QMenu* menu = view.CreateContextMenu(nullptr);
    // Stops the test on a wrong count, before the fixed indexes below could run past the end of
    // the list.
    ASSERT_EQ(menu->actions().size(), 5);  // two, a separator, two
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    EXPECT_TRUE(menu->actions()[2]->isSeparator());
    EXPECT_TRUE(menu->actions()[4]->isChecked());
    delete menu;
}

TEST_F(TrackViewsTest, GroupViewShowsTextsWhenThereIsNothingToDraw)
{
    CGroupTrackView view(nullptr);
    view.LayoutGroup(kW * kH * 4, kW, kH);  // no groups: no image
    PaintOnce(view);
    EXPECT_EQ(view.GetShownText(), "No data.");

    // The last session drawn has no track file.
    AddGroup("Alpha", {AddSession({{10, 10}, {40, 10}}), AddSession({})});
    // The group count has changed since the first layout, so the grid must be worked out again
    // before painting.
    view.UpdateLayout(kW * kH * 4, kW, kH);
    PaintOnce(view);
    EXPECT_EQ(view.GetShownText(), "No track data available.");

    // While the session-update job runs, only the background is shown; afterwards the groups.
    MainExperimentList().SetSessionUpdateJobRunning(true);
    view.FreeImage();
    PaintOnce(view);
    EXPECT_EQ(view.GetShownText(), "");
    EXPECT_FALSE(view.HasTrackData());
    // The image is not freed this time: the view itself has to notice that the job has ended and
    // draw the groups.
    MainExperimentList().SetSessionUpdateJobRunning(false);
    PaintOnce(view);
    EXPECT_EQ(view.GetShownText(), "No track data available.");
}

TEST_F(TrackViewsTest, SingleViewDrawsTheCurrentSessionOnceAndAgainAfterASwitch)
{
    const int tracked = AddSession({{10, 10}, {50, 10}});
    const int missing = AddSession({});
    QVX_ExperimentList& list = MainExperimentList();
    CSingleTrackView view(nullptr);
    PaintOnce(view);
    EXPECT_EQ(view.GetShownText(), "No data.");  // no geometry yet

    view.SetImageGeometry(kW * kH * 4, kW, kH);
    // The view is not told about the selection; it compares the current session with the one it
    // drew when it next paints.
    list.SetCurrentSessionIndex(tracked);
    PaintOnce(view);
    EXPECT_EQ(view.GetShownText(), "");
    EXPECT_EQ(view.GetDrawnSession(), tracked);
    EXPECT_EQ(view.GetObjectCount(), 1);
    // No arena shapes: the track at its recorded coordinates.
    EXPECT_EQ(view.GetImage().PixelAt(30, 10), 0xFF0000u);

    list.SetCurrentSessionIndex(missing);
    PaintOnce(view);
    EXPECT_EQ(view.GetShownText(), "No track file available.");
    // The pixel that held the previous session's track is black again, so a missing file does not
    // leave the old track on show.
    EXPECT_EQ(view.GetImage().PixelAt(30, 10), 0u);

    list.SetCurrentSessionIndex(tracked);
    PaintOnce(view);
    EXPECT_EQ(view.GetDrawnSession(), tracked);
    EXPECT_EQ(view.GetImage().PixelAt(30, 10), 0xFF0000u);

    // Freed: the next paint makes a new black image and draws the session again.
    view.FreeImage();
    // -1 stands for no session drawn, which makes the next paint draw even though the selection
    // has not changed.
    EXPECT_EQ(view.GetDrawnSession(), -1);
    PaintOnce(view);
    EXPECT_EQ(view.GetDrawnSession(), tracked);
    EXPECT_EQ(view.GetImage().PixelAt(30, 10), 0xFF0000u);
}

TEST_F(TrackViewsTest, SingleViewScalesTracksIntoTheArenaOutline)
{
    {
        // The inner block releases the processor's lock before the view paints.
        QVX_ProcessorLock hold(*p);
        p->ResetArena();
        // Having an arena shape switches the view from recorded coordinates to scaled ones. The
        // scale comes from the 100 by 80 frame less a margin of 3 on each side, not from the
        // rectangle's own size.
        p->AddArenaRectangle(50, 40, 80, 60, 0, 3);
    }
    const int n = AddSession({{10, 10}, {50, 10}});
    MainExperimentList().SetCurrentSessionIndex(n);
    CSingleTrackView view(nullptr);
    view.SetImageGeometry(kW * kH * 4, kW, kH);
    PaintOnce(view);
    // x 30 -> 30 * 94 / 100 + 3 = 31, y 10 -> 10 * 74 / 80 + 3 = 12.
    EXPECT_EQ(view.GetImage().PixelAt(31, 12), 0xFF0000u);
    // The unscaled position must stay black, or the track would have been drawn at its recorded
    // coordinates.
    EXPECT_EQ(view.GetImage().PixelAt(30, 10), 0u);
}

} // namespace
