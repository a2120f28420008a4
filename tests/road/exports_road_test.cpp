// The analysis and export roads through the program as it starts (default edition, simulated
// three-wavelength rig): two sessions recorded into the current experiment, the analysis run
// from the analysis pane fills the "Table" pane, and Export Results and Export Statistics (enabled
// once the analysis has finished) write CSV files that a plain CSV reader parses into the rows
// and columns the report names, the chart showing the first global parameter; Export speed table
// writes each session's speed frame by frame.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "platform/ui/propgrid.h"
#include "road_program.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defanalysis/analrules.h"
#include "vantor3/panes/defanalysis/analysisgraph.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/report/reportview.h"
#include "vantor3/panes/trackviews/trackviews.h"

namespace {

using namespace norv::road;
using norv::test::Pump;
using norv::test::WaitUntil;

using CsvRow = std::vector<std::string>;

// A plain CSV reader: records end with CR LF (a bare LF is refused, so a wrong line end shows),
// fields split on commas, double quotes enclose a field with commas or quotes.
bool ReadCsv(const std::filesystem::path& path, std::vector<CsvRow>* rows, std::string* why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot open " + path.string();
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    CsvRow row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(field);
            field.clear();
            rows->push_back(row);
            row.clear();
            ++i;
        } else if (c == '\n') {
            *why = "a line ends without CR at byte " + std::to_string(i);
            return false;
        } else {
            field += c;
        }
    }
    if (!row.empty() || !field.empty()) {
        *why = "the last record has no line end";
        return false;
    }
    return true;
}

bool IsNumber(const std::string& text)
{
    if (text.empty())
        return false;
    std::size_t used = 0;
    try {
        (void)std::stod(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size();
}

class ExportsRoadTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    // True when the analysis pane's update handler enables the command.
    static bool Enabled(UINT id)
    {
        ui::CCmdUI ui(id);
        AnalParamWndPtr->OnCmdMsg(id, ui::CmdCode::Update, &ui);
        return ui.enabled.value_or(false);
    }

    // Runs the analysis from the pane's toolbar and waits until its end reached the window.
    static bool RunAnalysis()
    {
        QVX_ExperimentList& list = MainExperimentList();
        if (!AnalParamWndPtr->OnCmdMsg(ID_RUN_ANALYSIS, ui::CmdCode::Execute, nullptr))
            return false;
        return WaitUntil([&] { return list.AreAnalysisResultsReady() && !list.IsAnalysisRunning(); }, 30);
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
};

TEST_F(ExportsRoadTest, analysis_fills_the_table_and_export_results_and_statistics_write_their_csv)
{
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = *program.Frame();
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsCameras() && LiveViews().size() >= 4; }))
        << "live views: " << LiveViews().size();
    const std::vector<int> views = LiveViews();

    // Two sessions recorded into the current experiment, with whole-body tracking (the Tracker
    // menu's "Object Contour") so that they carry tracks to analyse.
    const std::filesystem::path recordings = dir_.path() / "rec";
    UseRoadExperiment(frame, recordings);
    QVX_ExperimentList& list = MainExperimentList();
    // The master overlay a new experiment has (the exports name their files after it).
    if (list.GetCurrentExperiment()->m_overlays.empty()) {
        QVX_Overlay master;
        master.SetId(0);
        master.SetName("Master");
        list.GetCurrentExperiment()->m_overlays.push_back(master);
        list.SetCurrentOverlayIndex(0);
    }
    constexpr UINT kObjectContour = 32820;
    ASSERT_TRUE(program.Command(kObjectContour));
    ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << LastLogLines();
    std::string why;
    ASSERT_TRUE(RecordEveryView(program, views, 20, &why)) << why;
    ASSERT_TRUE(RecordEveryView(program, views, 20, &why)) << why;
    QVX_Experiment* e = list.GetCurrentExperiment();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->m_sessions.size(), 2u) << LastLogLines();

    // The analysis pane; its exports wait for an analysis.
    frame.PresentPane(PaneId::AnalysisParameters);
    Pump();
    ASSERT_TRUE(IsAnalParamPaneOpen());
    ASSERT_GT(GlobalAnalElemList().GetCount(), 0u);
    EXPECT_FALSE(Enabled(ID_EXPORT_RESULTS)) << "no results before an analysis";

    EXPECT_EQ(AnalParamWndPtr->m_chart.element, -1) << "no chart selection before an analysis";
    ASSERT_TRUE(RunAnalysis()) << LastLogLines();
    Pump();
    // Without a selection of its own the chart shows the global element's first parameter, and
    // the pane selects that parameter's row.
    EXPECT_EQ(AnalParamWndPtr->m_chart.kind, 0);
    EXPECT_EQ(AnalParamWndPtr->m_chart.element, 0);
    EXPECT_EQ(AnalParamWndPtr->m_chart.parameter, 0);
    ASSERT_TRUE(IsAnalysisGraphPaneOpen()) << "the finished analysis presents the chart";
    EXPECT_EQ(AnalysisGraphViewPtr->m_selectedElement, 0);
    EXPECT_EQ(AnalysisGraphViewPtr->m_selectedParameter, 0);
    {
        const std::optional<PackedId> row = defanal::SelectedCheckBoxId(AnalParamWndPtr->m_chart, GlobalAnalElemList());
        ASSERT_TRUE(row.has_value());
        const ui::CPropertyGridItem* selected = AnalParamWndPtr->GetGrid().GetSelectedItem();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->GetID(), *row) << selected->GetCaption();
    }
    std::string sessions;
    for (std::size_t i = 0; i < e->m_sessions.size(); ++i)
        sessions += "\n  " + e->m_sessions[i]->m_trackFile + " files " + std::to_string(e->m_sessions[i]->m_recordedFileCount) +
                    " length " + std::to_string(e->ReadSessionTrackLength(static_cast<int>(i), list.GetCurrentExperimentFolder())) +
                    " in " + list.GetCurrentExperimentFolder();
    ASSERT_EQ(list.m_groups.size(), 2u) << "ungrouped: one group per session" << sessions;

    // The Table: one row per switched-on global parameter and session, values per session.
    ASSERT_TRUE(IsReportPaneOpen()) << "the finished analysis presents the Table";
    UGReportGrid& grid = ReportViewPtr->GetGrid();
    EXPECT_EQ(grid.QuickGetText(1, -1), "Session");
    EXPECT_EQ(grid.QuickGetText(2, -1), "Value");
    const QVX_AnalElemBasic& global = *GlobalAnalElemList().GetElement(0);
    const int globalOn = (global.m_time != 0) + (global.m_trackLength != 0) + (global.m_speed != 0);
    ASSERT_GT(globalOn, 0);
    ASSERT_GE(grid.GetNumberRows(), globalOn * 2);
    EXPECT_EQ(grid.QuickGetText(0, 0), "Duration (s)");
    EXPECT_EQ(grid.QuickGetText(1, 0), list.m_groups[0]->m_name);
    EXPECT_EQ(grid.QuickGetText(1, 1), list.m_groups[1]->m_name);
    EXPECT_TRUE(IsNumber(grid.QuickGetText(2, 0))) << grid.QuickGetText(2, 0);
    EXPECT_GT(std::stod(grid.QuickGetText(2, 0)), 0.0) << "a recorded session lasts";
    EXPECT_EQ(grid.QuickGetText(4, 0), "1");

    // The group track view draws the recorded sessions' tracks.
    ASSERT_TRUE(AnalParamWndPtr->OnCmdMsg(ID_VIEW_GROUPS, ui::CmdCode::Execute, nullptr));
    Pump();
    CGroupTrackView* groups = GetGroupTrackView();
    ASSERT_NE(groups, nullptr) << "View Groups presents the group track view";
    {
        QImage picture(640, 480, QImage::Format_RGB32);
        QPainter painter(&picture);
        groups->Paint(painter, picture.width(), picture.height());
    }
    EXPECT_TRUE(groups->HasTrackData()) << groups->GetShownText();
    // The single track view draws the current session's track.
    frame.PresentPane(PaneId::SingleTrack);
    Pump();
    CSingleTrackView* single = GetSingleTrackView();
    ASSERT_NE(single, nullptr);
    {
        QImage picture(320, 240, QImage::Format_RGB32);
        QPainter painter(&picture);
        single->Paint(painter, picture.width(), picture.height());
    }
    EXPECT_TRUE(single->IsTrackFound()) << single->GetShownText();
    EXPECT_EQ(single->GetDrawnSession(), list.GetCurrentSessionIndex());

    // Export Results: the per-session file in the experiment's Results folder.
    ASSERT_TRUE(Enabled(ID_EXPORT_RESULTS)) << "the finished analysis enables the export";
    EXPECT_FALSE(Enabled(ID_EXPORT_STATISTICS)) << "statistics need grouped sessions";
    const std::filesystem::path results = recordings / "Road" / "Results" / "road-results.csv";
    program.prompts.AnswerFile(results.string());
    ASSERT_TRUE(AnalParamWndPtr->OnCmdMsg(ID_EXPORT_RESULTS, ui::CmdCode::Execute, nullptr));
    ASSERT_FALSE(program.prompts.fileDialogs.empty());
    EXPECT_NE(program.prompts.fileDialogs.back().fileName.find("Results"), std::string::npos)
        << "proposed in the experiment's Results folder: " << program.prompts.fileDialogs.back().fileName;
    EXPECT_NE(program.prompts.fileDialogs.back().fileName.find("Road_Master.csv"), std::string::npos)
        << program.prompts.fileDialogs.back().fileName;
    std::vector<CsvRow> rows;
    ASSERT_TRUE(ReadCsv(results, &rows, &why)) << why;
    ASSERT_EQ(rows.size(), 3u) << "a header and one row per session";
    std::size_t columns = 1;
    for (std::size_t i = 0; i < GlobalAnalElemList().GetCount(); ++i) {
        const QVX_AnalElemBasic& el = *GlobalAnalElemList().GetElement(i);
        columns += (el.m_time != 0) + (el.m_trackLength != 0) + (el.m_speed != 0);
        if (el.GetKind() != QVX_AnalElemBasic::kGlobal)
            columns += (el.m_entries != 0) + (el.m_latency != 0);
    }
    ASSERT_EQ(rows[0].size(), columns) << "the name and one column per switched-on parameter";
    EXPECT_EQ(rows[0][0], "Trials");
    EXPECT_EQ(rows[0][1], "Duration (s)");
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), rows[0].size()) << "row " << r;
        EXPECT_EQ(rows[r][0].rfind("Session", 0), 0u) << rows[r][0];
        for (std::size_t c = 1; c < rows[r].size(); ++c)
            EXPECT_TRUE(IsNumber(rows[r][c])) << "row " << r << " column " << c << ": " << rows[r][c];
    }

    // Grouped by a session variable, the statistics export: one line per parameter and group.
    auto var = std::make_unique<QVX_IntDescr>();
    var->SetName("Dose");
    e->m_sessionVars.push_back(std::move(var));
    for (auto& s : e->m_sessions) {
        auto v = std::make_unique<QVX_IntDescr>();
        v->SetValue(5);
        s->m_values.push_back(std::move(v));
    }
    e->m_groupingDescr = 0;
    list.RebuildSessionGroups(0);
    ASSERT_TRUE(RunAnalysis()) << LastLogLines();
    Pump();
    ASSERT_EQ(list.m_groups.size(), 1u) << "both sessions share the value";
    EXPECT_EQ(grid.QuickGetText(1, -1), "Group");
    EXPECT_EQ(grid.QuickGetText(2, -1), "Mean");
    EXPECT_EQ(grid.QuickGetText(4, 0), "2");
    ASSERT_TRUE(Enabled(ID_EXPORT_STATISTICS));
    const std::filesystem::path statistics = recordings / "Road" / "Results" / "road-statistics.csv";
    program.prompts.AnswerFile(statistics.string());
    ASSERT_TRUE(AnalParamWndPtr->OnCmdMsg(ID_EXPORT_STATISTICS, ui::CmdCode::Execute, nullptr));
    rows.clear();
    ASSERT_TRUE(ReadCsv(statistics, &rows, &why)) << why;
    ASSERT_GE(rows.size(), 1u + globalOn);
    EXPECT_EQ(rows[0], (CsvRow{"Parameter", "Group", "Mean", "SD", " N"}));
    for (int r = 1; r <= globalOn; ++r) {
        ASSERT_EQ(rows[r].size(), 5u) << "line " << r;
        EXPECT_EQ(rows[r][1], list.m_groups[0]->m_name);
        EXPECT_TRUE(IsNumber(rows[r][2]) && IsNumber(rows[r][3])) << rows[r][2] << " " << rows[r][3];
        EXPECT_EQ(rows[r][4], "2");
    }

    // Export speed table: the file chosen in the save dialog (which starts in the experiments
    // root) gets the frame, its time and each session's speed from one frame to the next.
    const std::filesystem::path speeds = dir_.path() / "speeds.csv";
    program.prompts.AnswerFile(speeds.string());
    ASSERT_TRUE(AnalParamWndPtr->OnCmdMsg(ID_EXPORT_SPEED_TABLE, ui::CmdCode::Execute, nullptr));
    ASSERT_FALSE(program.prompts.fileDialogs.empty());
    EXPECT_EQ(std::filesystem::path(program.prompts.fileDialogs.back().initialFolder).lexically_normal(),
              std::filesystem::path(list.m_rootFolder).lexically_normal());
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return !list.IsFrameSpeedJobRunning() && std::filesystem::exists(speeds);
    }, 60)) << LastLogLines();
    rows.clear();
    ASSERT_TRUE(ReadCsv(speeds, &rows, &why)) << why;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(list.ShortestTrackFrameCount(4)))
        << "the header and a row for each step between two frames of the shortest track";
    EXPECT_EQ(rows[0], (CsvRow{"Frame", "time", "Session1_Cam1", "Session2_Cam2"}));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 4u) << "row " << r;
        for (std::size_t c = 0; c < 4; ++c)
            ASSERT_TRUE(IsNumber(rows[r][c])) << "row " << r << " column " << c << ": " << rows[r][c];
        if (r > 1) {
            EXPECT_EQ(std::stoi(rows[r][0]), std::stoi(rows[r - 1][0]) + 1) << "the later frame of each step, row " << r;
            EXPECT_GT(std::stod(rows[r][1]), std::stod(rows[r - 1][1])) << "the time goes on, row " << r;
        }
        for (std::size_t c = 2; c < 4; ++c) {
            const double v = std::stod(rows[r][c]);
            EXPECT_TRUE(v >= 0.0 || v == -10000.0) << "row " << r << " column " << c << ": " << rows[r][c];
        }
    }

    program.Close();
}

} // namespace
