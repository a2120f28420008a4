// The Visualizations pane through its grid: caption and items, the record's values, the Y
// limits' refusals with their warning, the automatic-Y switch, the refresh guard and the
// graph view's ticks.
#include <gtest/gtest.h>

#include "propglobal_fixture.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/photovisual.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using namespace photoitem;

class PhotoVisualTest : public propglobal_test::PaneFixture {
protected:
    PhotoVisualTest()
    {
        UseEdition("BCL");
        app_->SetPrompts(&warnings_);
        MakeSource(1, kViewTypePhotometry);
        g_VisualizPhotoStruct[1].SetDefaults();
        g_VisualizPhotoStruct[1].rawYMin = 0.25f;
        g_VisualizPhotoStruct[1].rawYMax = 2.0f;
        g_VisualizPhotoStruct[1].rawAutoY = 0;
        g_VisualizPhotoStruct[1].brightnessCoef = 2.5f;
        MainExperimentList().SetRefreshingPanes(false);
    }
    ~PhotoVisualTest() override
    {
        g_VisualizPhotoStruct[1].SetDefaults();
        MainExperimentList().SetRefreshingPanes(false);
    }

    std::unique_ptr<CPropPanePhotoVisual> Open()
    {
        auto pane = std::make_unique<CPropPanePhotoVisual>(1051);
        pane->CreateClient(&parent_);
        Settle();
        host_.records.clear();
        return pane;
    }
    shell::CQVXCustomCheckBoxItem* Check(CPropWndPhotoVisual& w, unsigned id)
    {
        return dynamic_cast<shell::CQVXCustomCheckBoxItem*>(w.FindItem(id));
    }
    // Toggles a check box as the user does (select, space).
    void Toggle(CPropWndPhotoVisual& w, unsigned id)
    {
        w.FindItem(id)->Select();
        w.GetGrid().PressKey(Qt::Key_Space);
    }

    RecordingPrompts warnings_;
};

TEST_F(PhotoVisualTest, the_pane_shows_the_record_of_its_view)
{
    auto pane = Open();
    EXPECT_EQ(pane->GetTitle(), "Visualizations 465nm");
    EXPECT_EQ(pane->GetDefaultSize(), QSize(300, 500));
    CPropWndPhotoVisual& w = pane->GetWnd();
    EXPECT_EQ(PropWndPhotoVisualTable[1], &w);
    EXPECT_TRUE(IsPhotoVisualPaneOpen(1));
    EXPECT_FALSE(IsPhotoVisualPaneOpen(2));
    for (unsigned id : {kPhotometryVideo, kHeatMaps, kShow, kBrightness, kContrast, kRawDataGraph, kScaling, kAutoY, kMinY, kMaxY})
        EXPECT_NE(w.FindItem(id), nullptr) << id;
    EXPECT_FALSE(Check(w, kAutoY)->GetCheck());
    EXPECT_EQ(w.FindItem(kMinY)->GetValue(), "0.250");
    EXPECT_EQ(w.FindItem(kMaxY)->GetValue(), "2.000");
    EXPECT_FALSE(w.FindItem(kMinY)->IsHidden());
    EXPECT_NEAR(dynamic_cast<shell::CQVXCustomSliderItem*>(w.FindItem(kBrightness))->GetValue(), 2.5, 1e-6);
    // Photometry tint of the sliders.
    EXPECT_EQ(w.FindItem(kContrast)->GetCustomValueBackColor(), std::optional<COLORREF>(RGB(225, 225, 255)));
    // Building and refreshing wrote no record.
    EXPECT_TRUE(host_.records.empty());
    EXPECT_EQ(FormatYValue(-0.5), "-0.50");
}

TEST_F(PhotoVisualTest, Y_limits_that_do_not_keep_minimum_below_maximum_are_refused_with_a_warning)
{
    auto pane = Open();
    CPropWndPhotoVisual& w = pane->GetWnd();
    QVX_VisualizPhotoStruct& rec = g_VisualizPhotoStruct[1];
    struct Case {
        unsigned id;
        const char* typed;
        bool accepted;
        float min, max;
        const char* shown;
    };
    const Case cases[] = {
        {kMinY, "2.0", false, 0.25f, 2.0f, "0.25"}, // equal counts as not less
        {kMinY, "abc", true, 0.0f, 2.0f, "abc"},    // no number reads as 0
        {kMaxY, "-1", false, 0.0f, 2.0f, "2.00"},
        {kMaxY, "3.5", true, 0.0f, 3.5f, "3.5"},
        {kMinY, "1.5", true, 1.5f, 3.5f, "1.5"},
    };
    for (const Case& c : cases) {
        warnings_.shown.clear();
        host_.records.clear();
        ASSERT_TRUE(w.GetGrid().TypeText(w.FindItem(c.id), c.typed)) << c.typed;
        EXPECT_FLOAT_EQ(rec.rawYMin, c.min) << c.typed;
        EXPECT_FLOAT_EQ(rec.rawYMax, c.max) << c.typed;
        EXPECT_EQ(w.FindItem(c.id)->GetValue(), c.shown) << c.typed;
        ASSERT_EQ(warnings_.shown.size(), c.accepted ? 0u : 1u) << c.typed;
        if (!c.accepted) {
            EXPECT_EQ(warnings_.shown[0].title, "Kortana");
            EXPECT_EQ(warnings_.shown[0].text, c.id == kMinY ? "Y axis minimum value should be less than its maximum value."
                                                             : "Y axis maximum value should exceed its minimum value.");
        }
        // The overlay record of the view, after a refused value too.
        EXPECT_EQ(host_.records, (decltype(host_.records){{10104, 1, -1, -1}})) << c.typed;
    }
}

TEST_F(PhotoVisualTest, automatic_Y_hides_the_limits_and_switching_it_off_shows_them)
{
    auto pane = Open();
    CPropWndPhotoVisual& w = pane->GetWnd();
    Toggle(w, kAutoY);
    EXPECT_EQ(g_VisualizPhotoStruct[1].rawAutoY, 1);
    EXPECT_TRUE(w.FindItem(kMinY)->IsHidden());
    EXPECT_TRUE(w.FindItem(kMaxY)->IsHidden());
    Toggle(w, kAutoY);
    EXPECT_EQ(g_VisualizPhotoStruct[1].rawAutoY, 0);
    EXPECT_FALSE(w.FindItem(kMinY)->IsHidden());
    EXPECT_EQ(w.FindItem(kMaxY)->GetValue(), "2.000");
}

TEST_F(PhotoVisualTest, Show_while_the_panes_refresh_stores_the_value_but_presents_nothing)
{
    auto pane = Open();
    CPropWndPhotoVisual& w = pane->GetWnd();
    Toggle(w, kShow);
    EXPECT_EQ(g_VisualizPhotoStruct[1].showHeatMaps, 1);
    EXPECT_EQ(host_.presents, 1);
    MainExperimentList().SetRefreshingPanes(true);
    Toggle(w, kShow);
    EXPECT_EQ(g_VisualizPhotoStruct[1].showHeatMaps, 0);
    EXPECT_EQ(host_.presents, 1);
}

TEST_F(PhotoVisualTest, the_graph_views_ticks_change_only_the_item_they_name)
{
    auto pane = Open();
    CPropWndPhotoVisual& w = pane->GetWnd();
    w.SetSecondAutoYScaleTick(true); // a computed-trace plot: no item here
    EXPECT_FALSE(Check(w, kAutoY)->GetCheck());
    w.SetAutoYScaleTick(true);
    EXPECT_TRUE(Check(w, kAutoY)->GetCheck());
    EXPECT_EQ(g_VisualizPhotoStruct[1].rawAutoY, 0); // no other effect
    EXPECT_TRUE(host_.records.empty());
}

TEST_F(PhotoVisualTest, DisableItems_makes_the_value_rows_read_only_and_EnableItems_undoes_it)
{
    auto pane = Open();
    CPropWndPhotoVisual& w = pane->GetWnd();
    w.DisableItems();
    for (unsigned id : {kShow, kBrightness, kContrast, kAutoY, kMinY, kMaxY})
        EXPECT_TRUE(w.FindItem(id)->GetReadOnly()) << id;
    EXPECT_FALSE(w.GetGrid().TypeText(w.FindItem(kMinY), "0.5"));
    w.EnableItems();
    for (unsigned id : {kShow, kBrightness, kContrast, kAutoY, kMinY, kMaxY})
        EXPECT_FALSE(w.FindItem(id)->GetReadOnly()) << id;
}

TEST_F(PhotoVisualTest, without_a_source_the_pane_builds_its_items_and_ignores_changes)
{
    DestroySource(1);
    auto pane = Open();
    CPropWndPhotoVisual& w = pane->GetWnd();
    ASSERT_NE(w.FindItem(kMinY), nullptr);
    ASSERT_TRUE(w.GetGrid().TypeText(w.FindItem(kMinY), "5"));
    EXPECT_FLOAT_EQ(g_VisualizPhotoStruct[1].rawYMin, 0.25f);
    EXPECT_TRUE(host_.records.empty());
}

TEST_F(PhotoVisualTest, UpdateItems_keeps_the_rows_locked_while_armed_even_with_recorded_sessions)
{
    TheVideoConfig().configuration = VideoConfiguration::Cameras; // configured, nothing records
    propglobal_test::ScopedExperiment experiment(true);
    propglobal_test::ScopedTrackMode mode(PaneEdition());
    auto pane = Open();
    CPropWndPhotoVisual& w = pane->GetWnd();
    w.UpdateItems();
    EXPECT_FALSE(w.FindItem(kMinY)->GetReadOnly()); // recorded sessions, nothing locked
    mode.controller.SetArmed(true);
    w.UpdateItems();
    for (unsigned id : {kShow, kBrightness, kContrast, kAutoY, kMinY, kMaxY})
        EXPECT_TRUE(w.FindItem(id)->GetReadOnly()) << id;
    mode.controller.SetArmed(false);
}

} // namespace
