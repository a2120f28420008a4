// The analysis parameters pane through its grid (categories per mode and element, the check
// boxes and the chart selection, the object choice), its toolbar (update rules, the refused
// Run, the proposed export names), the chart view's content and the interval dialog.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>

#include <filesystem>

#include "defpane_fixture.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defanalysis/analysisgraph.h"
#include "vantor3/panes/defanalysis/analysisinterval.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/shell/customgriditems.h"

using namespace defanalysis_test;
using namespace defanal;

namespace {

// The model is built before the pane, so CreateClient already finds the zones, the sequence, the
// analysis event and the experiment when it fills the grid. The tests rely on this layout: two
// zones, one sequence and two active LEDs on source 0.
class AnalParamPaneTest : public DefPaneFixture {
protected:
    void SetUp() override
    {
        UseEdition("BC");
        SetMode(2);
        p0 = MakeSource(0, 0);
        p0->EnsureArena();
        p0->AddStaticZone()->label = "Zone 1";
        p0->AddStaticZone()->label = "Zone 2";
        p0->AddZoneSequence();
        p0->AddAnalysisEvent();
        p0->SetLedActive(0, true);
        p0->SetLedActive(1, true);
        // The arguments match the two zones and one sequence added above. Element 0 is the global
        // one, 1 and 2 are the zones and 3 is the sequence, and the tests address elements by
        // these numbers.
        GlobalAnalElemList().Rebuild(2, 1);
        QVX_ExperimentList& list = MainExperimentList();
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Exp";
        e->m_sessions.push_back(std::make_unique<QVX_Trial>());
        QVX_Overlay master;
        master.SetName("Master");
        e->m_overlays.push_back(master);
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        list.SetCurrentOverlayIndex(0);
        list.SetSessionMode(QVX_ExperimentList::kAnalyze);
        pane = std::make_unique<CAnalParamPropPane>();
        pane->CreateClient(&parent);
    }
    void TearDown() override
    {
        // These lists are global and outlive the test, so a running flag or a group left behind
        // would reach the next test. The pane still exists here, because the fixture's members are
        // destroyed after TearDown.
        QVX_ExperimentList& list = MainExperimentList();
        list.Clear();
        list.SetAnalysisRunning(false);
        list.SetAnalysisResultsReady(false);
        list.SetSessionMode(QVX_ExperimentList::kViewAsRecorded);
        GlobalAnalElemList().Clear();
    }
    CAnalParamPropWnd& Wnd() { return pane->GetWnd(); }
    ui::CPropertyGridItem* Item(std::uint32_t kind, std::uint32_t code, int n = 0)
    {
        // The number n counts from 0 within its kind, so kind kKindZone with n = 1 finds a row of
        // "Zone 2".
        return Wnd().FindItem(MakePackedId4x8x20(kind, code, static_cast<std::uint32_t>(n)));
    }
    std::vector<std::string> Categories()
    {
        // Captions are collected in grid order, so comparing the vector checks the order and the
        // number of categories as well as their names.
        std::vector<std::string> out;
        for (int k = 0; k < Wnd().GetGrid().GetCategoryCount(); ++k)
            out.push_back(Wnd().GetGrid().GetCategory(k)->GetCaption());
        return out;
    }
    // Clicks a check box as the user does (the value-changed path).
    void Toggle(ui::CPropertyGridItem* item)
    {
        // A null item or a row of another type gives null here. The assertion then leaves only
        // this helper, and the calling test goes on after recording the failure.
        auto* box = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(item);
        ASSERT_NE(box, nullptr);
        box->SetCheck(!box->GetCheck());
    }
    QVX_SourceProcessor* p0 = nullptr;
    std::unique_ptr<CAnalParamPropPane> pane;
};

} // namespace

TEST_F(AnalParamPaneTest, CategoriesByModeAndElements)
{
    EXPECT_EQ(pane->GetTitle(), "Analysis Parameters");
    EXPECT_TRUE(IsAnalParamPaneOpen());
    EXPECT_EQ(Categories(), (std::vector<std::string>{"Object for Computations", "Global Parameters",
                                                      "Zone 1 Parameters", "Zone 2 Parameters",
                                                      "Sequence #1 Parameters"}));
    ui::CPropertyGridItem* latency = Item(kKindZone, 106, 1);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->GetCaption(), "     Latency to First Entry");
    EXPECT_EQ(latency->GetDescription(), "Latency to forst entry to the zone Zone 2.");
    EXPECT_EQ(Item(kKindSequence, 105, 0)->GetCaption(), "     Number of Ocurrences");
    // The list of single objects stays hidden until the object choice is set to "Position of
    // Object".
    EXPECT_EQ(Item(kKindObject, kCodeAvailableObjects)->IsHidden(), true);

    // Whole body: no object category; no tracking mode, or files viewed as recorded: nothing.
    SetMode(1);
    Wnd().RefreshGrid();
    EXPECT_EQ(Categories().front(), "Global Parameters");
    SetMode(0);
    Wnd().RefreshGrid();
    EXPECT_TRUE(Categories().empty());
    // Tracking goes back to mode 2 first, so the empty grid below comes from viewing files as
    // recorded and not from the missing mode.
    SetMode(2);
    TheVideoConfig().configuration = VideoConfiguration::Files;
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kViewAsRecorded);
    Wnd().RefreshGrid();
    EXPECT_TRUE(Categories().empty());
}

TEST_F(AnalParamPaneTest, TicksMoveTheChartSelectionAndTheChartFollows)
{
    // Results for one group, and the chart open.
    auto group = std::make_unique<QVX_Group>();
    group->m_name = "Session1_Cam1";
    // Results are indexed by element, so the group needs as many records as the element list.
    // Record 1 with statistic 3 belongs to zone 0's entries, the box ticked further down.
    group->m_results.resize(GlobalAnalElemList().GetCount());
    group->m_results[1].stats[3].mean = 4.0;
    group->m_results[1].stats[3].longLabel = "Entries";
    MainExperimentList().m_groups.push_back(std::move(group));
    CAnalysisGraphPane chart;
    ASSERT_NE(chart.CreateViewFrame(&parent), nullptr);
    chart.AttachView(chart.GetClientWnd());
    ASSERT_TRUE(IsAnalysisGraphPaneOpen());
    // The group had to be in the list before this message, since the content checked next has one
    // series for that one group.
    AnalysisGraphViewPtr->SendMessage(WM_INITIALUPDATE);
    EXPECT_EQ(AnalysisGraphViewPtr->GetContent().series.size(), 1u);
    EXPECT_EQ(AnalysisGraphViewPtr->GetContent().xTitle, "Sessions");

    // Ticking "Entries to Zone" of zone 0 again (off, then on) selects it.
    Toggle(Item(kKindZone, 105, 0));
    // The box starts ticked, so the first click clears the element's flag and, with it, the chart
    // selection. That is why two clicks are needed to select the parameter.
    EXPECT_EQ(GlobalAnalElemList().GetElement(1)->m_entries, 0);
    EXPECT_EQ(Wnd().m_chart.element, -1);
    EXPECT_EQ(AnalysisGraphViewPtr->GetContent().yTitle, "No data");
    Toggle(Item(kKindZone, 105, 0));
    // Zone 0 is element 1 because the global element comes first. Parameter 3 is the statistic
    // filled in above, so the chart has a value to show.
    EXPECT_EQ(Wnd().m_chart.element, 1);
    EXPECT_EQ(Wnd().m_chart.parameter, 3);
    EXPECT_EQ(Wnd().m_chart.zone, 0);
    EXPECT_TRUE(Wnd().IsSelectionValid());
    const ChartContent& content = AnalysisGraphViewPtr->GetContent();
    EXPECT_EQ(content.yTitle, "Entries");
    ASSERT_EQ(content.series[0].points.size(), 1u);
    EXPECT_NEAR(content.series[0].points[0].value, 4.0, 1e-12);
    // The chart paints its bar and legend.
    QWidget* window = AnalysisGraphViewPtr->GetChartWindow();
    // The window gets a size before the grab, so that painting has an area to work on.
    window->resize(300, 200);
    const QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    // ApplySelection selects that box; a category row leaves the selection alone.
    Wnd().GetGrid().ClearSelection();
    // ClearSelection drops just the highlighted grid row. The chart selection in m_chart survives
    // it, and ApplySelection finds the row again from there.
    Wnd().ApplySelection();
    EXPECT_EQ(Wnd().GetGrid().GetSelectedItem(), Item(kKindZone, 105, 0));
    Item(kKindGlobal, kCodeGlobalCategory)->Select();
    EXPECT_EQ(Wnd().m_chart.element, 1);
    Wnd().ClearChartSelection();
    EXPECT_FALSE(Wnd().IsSelectionValid());
}

TEST_F(AnalParamPaneTest, ObjectChoiceWritesEveryElementAndAnalysisEvent)
{
    ui::CPropertyGrid& grid = Wnd().GetGrid();
    ASSERT_TRUE(grid.ChooseConstraint(Item(kKindObject, kCodeObject), "Position of Object"));
    ui::CPropertyGridItem* available = Item(kKindObject, kCodeAvailableObjects);
    EXPECT_FALSE(available->IsHidden());
    // The choice is written to the elements and also to the analysis events of the source, so both
    // must agree after each change.
    EXPECT_EQ(GlobalAnalElemList().GetElement(2)->m_averagedCentre, 0);
    EXPECT_EQ(p0->GetAnalysisEvent(0)->useAveragedCG, 0);
    // The three entries are "N/A" and the two LEDs activated in SetUp, which puts "LED 2" at index
    // 2.
    ASSERT_EQ(available->GetConstraints()->GetCount(), 3);
    EXPECT_EQ(available->GetConstraints()->GetAt(2), "LED 2");

    // Run with no object chosen is refused.
    Wnd().OnRunAnalysis();
    EXPECT_EQ(Texts().back(), "Cannot start computations, since the object is not selected");

    ASSERT_TRUE(grid.ChooseConstraint(available, "LED 2"));
    // Texts count LEDs from 1 and the model from 0, so "LED 2" is stored as 1. "N/A" is stored as
    // -1 in the same fields.
    for (std::size_t i = 0; i < GlobalAnalElemList().GetCount(); ++i)
        EXPECT_EQ(GlobalAnalElemList().GetElement(i)->m_led, 1);
    EXPECT_EQ(p0->GetAnalysisEvent(0)->activeLed, 1);
    ASSERT_TRUE(grid.ChooseConstraint(available, "N/A"));
    EXPECT_EQ(GlobalAnalElemList().GetElement(3)->m_led, -1);
    EXPECT_EQ(p0->GetAnalysisEvent(0)->activeLed, -1);

    ASSERT_TRUE(grid.ChooseConstraint(Item(kKindObject, kCodeObject), "Averaged Cent.Grav."));
    EXPECT_TRUE(available->IsHidden());
    EXPECT_EQ(p0->GetAnalysisEvent(0)->useAveragedCG, 1);
    EXPECT_EQ(Item(kKindObject, kCodeObject)->GetDescription(),
              "The computations are made using center of gravity of all active objects");
}

TEST_F(AnalParamPaneTest, StartIsRefusedWhileAComputationRuns)
{
    QVX_ExperimentList& list = MainExperimentList();
    // Only the flag is set and no computation exists, so the pane has to decide from the flag
    // alone.
    list.SetAnalysisRunning(true);
    list.m_groups.clear();
    Wnd().StartComputation();
    EXPECT_TRUE(list.m_groups.empty());
    ui::CCmdUI run(ID_RUN_ANALYSIS), stop(ID_STOP_ANALYSIS);
    // The update handler fills in run.visible. As an optional it also tells "not set" from false,
    // so the comparisons below fail if the command was not handled.
    Wnd().OnCmdMsg(ID_RUN_ANALYSIS, ui::CmdCode::Update, &run);
    Wnd().OnCmdMsg(ID_STOP_ANALYSIS, ui::CmdCode::Update, &stop);
    EXPECT_EQ(run.visible, std::optional<bool>(false));
    EXPECT_EQ(stop.visible, std::optional<bool>(true));
    Wnd().OnCmdMsg(ID_STOP_ANALYSIS, ui::CmdCode::Execute, nullptr);
    EXPECT_FALSE(list.IsAnalysisRunning());
}

TEST_F(AnalParamPaneTest, ExportProposesTheOverlayNameInTheResultsFolder)
{
    QVX_ExperimentList& list = MainExperimentList();
    // The closing separator matters, because the folder names are appended to the root directly.
    list.m_rootFolder = users_.path().string() + "/";
    // The experiment folder is made here but its Results folder is not. The last check of this
    // test shows that the pane makes that one itself.
    std::filesystem::create_directories(list.m_rootFolder + "Exp");
    // The file prompt is answered with no name, as if cancelled, so the test looks at the proposal
    // alone.
    prompts.AnswerFile(std::nullopt);
    Wnd().OnExportStatistics();
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    const std::string folder = list.m_rootFolder + "Exp/Results/";
    // The name is joined from the experiment "Exp", the overlay "Master" and the "_Stat" ending
    // that marks statistics.
    EXPECT_EQ(prompts.fileDialogs[0].fileName, folder + "Exp_Master_Stat.csv");
    EXPECT_EQ(prompts.fileDialogs[0].filter, "Result Files (*.csv)|*.csv||");
    // The export names a file to write, so the dialog must not insist that it already exists.
    EXPECT_EQ(prompts.fileDialogs[0].flags & OFN_FILEMUSTEXIST, 0u);
    EXPECT_FALSE(prompts.fileDialogs[0].open);
    // Without a current overlay: the folder is made, no dialog.
    list.SetCurrentOverlayIndex(-1);
    Wnd().OnExportResults();
    EXPECT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(AnalParamPaneTest, IntervalDialogClampsRefusesAndStores)
{
    CAnalysisIntervalDialog dlg;
    // This must be off before OnInitDialog, which enables the time controls according to it.
    dlg.m_interval.wholeSession = 0;
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.AreTimeControlsEnabled());
    dlg.OnEditChanged(1, "75");
    // Edit 1 is the begin minutes with a limit of 59. The clamped value goes back into the box and
    // into the interval, so both show the same number.
    EXPECT_EQ(dlg.GetEdit(1)->text().toStdString(), "59");
    EXPECT_EQ(dlg.m_interval.beginMinutes, 59);
    // Begin 0:59:00 after the end 0:01:00: refused, nothing stored.
    QVX_ExperimentList& list = MainExperimentList();
    // The list is given the opposite of the dialog's value 0. If the refused OK stored anything,
    // this would change to 0.
    list.m_wholeSession = 1;
    EXPECT_FALSE(dlg.OnOK());
    EXPECT_EQ(Texts().back(),
              "Interval start time exxceeds its end time. Please set valid values for the interval begin and end");
    EXPECT_EQ(list.m_wholeSession, 1);
    dlg.OnEditChanged(1, "0");
    // Edit 2 is the begin seconds. The begin is now 0:00:59, or 59 s, against an end of 0:01:00,
    // or 60 s, so OK accepts it.
    dlg.OnEditChanged(2, "59");
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(list.m_wholeSession, 0);
    EXPECT_EQ(list.m_startSeconds, 59);
    EXPECT_DOUBLE_EQ(list.m_endTotal, 60.0);
    dlg.OnWholeSession();
    EXPECT_FALSE(dlg.AreTimeControlsEnabled());

    // The pane's command runs the dialog with the list's interval; Cancel changes nothing.
    int runs = 0;
    // The runner takes the place of the modal loop. It captures the local counter by reference, so
    // it has to be reset before the test returns.
    CAnalysisIntervalDialog::Runner() = [&runs](CAnalysisIntervalDialog& d) {
        ++runs;
        EXPECT_EQ(d.m_interval.beginSeconds, 59);
        return IDCANCEL;
    };
    Wnd().OnAnalysisInterval();
    CAnalysisIntervalDialog::Runner() = nullptr;
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(list.m_startSeconds, 59);
}
