// The Scene pane's toolbar and deletions: the add commands with their refusals and copies to
// the like sources, the shape kind and combine commands, the update handlers, and the deletion
// of zones, fibers and the arena with the re-keyed grid, the events and the analysis entries.
#include "defscene_fixture.h"

#include "vantor3/model/trackevent.h"

namespace {

using defscene_test::ScenePaneFixture;

class SceneCommands : public ScenePaneFixture {
protected:
    static UINT Id(int kind, int zone, int shape, int row) { return SceneItemId(kind, zone, shape, row); }
};

TEST_F(SceneCommands, add_zone_refusals_in_order)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    p->ResetArena();
    CArenaZonesPropWnd& w = OpenScene(0);
    Run(w, ID_SCENE_ADD_ZONE);
    ASSERT_EQ(p->GetZoneCount(), 1);
    EXPECT_EQ(p->GetZone(0)->name, "Zone 1.1");
    EXPECT_EQ(p->GetZone(0)->code, "ZS1.1");
    EXPECT_EQ(p->GetZone(0)->label, "Zone 1");
    EXPECT_NE(nullptr, w.FindItem(Id(1, 0, 0, 0)));
    EXPECT_EQ(w.FindItem(Id(0, 0, 0, 7))->GetValue(), "1");
    Run(w, ID_SCENE_ADD_ZONE);         // its predecessor has no boundary
    Run(w, ID_SCENE_ADD_DYNAMIC_ZONE);  // the same for a dynamic zone
    p->AddZoneCircle(0, 10, 10, 5, 5, 0, 3);
    // Contour tracking greys it, saying which tracking it takes.
    SetMode(1);
    const ui::CCmdUI contour = Update(w, ID_SCENE_ADD_DYNAMIC_ZONE);
    EXPECT_EQ(contour.enabled, false);
    EXPECT_NE(contour.disabledReason.value_or("").find("choose LED or Color markers tracking"), std::string::npos)
        << contour.disabledReason.value_or("(no reason)");
    SetMode(0);
    Run(w, ID_SCENE_ADD_DYNAMIC_ZONE);  // tracking mode 0
    SetMode(2);
    Run(w, ID_SCENE_ADD_DYNAMIC_ZONE);  // no active LED
    p->SetLedActive(0, true);
    Run(w, ID_SCENE_ADD_DYNAMIC_ZONE);
    EXPECT_EQ(p->GetZoneCount(), 2);
    EXPECT_EQ(p->GetZone(1)->kind, QVX_ZoneDynamic);
    EXPECT_EQ(p->GetZone(1)->code, "ZD1.2");
    EXPECT_FLOAT_EQ(p->GetZone(1)->GetShape(0)->halfWidth, 100.0f);
    EXPECT_EQ(prompts_.Texts(),
              (std::vector<std::string>{
                  "C917 Can not add new zone: the boundary of the last added zone is not defined.",
                  "C917 Can not add new zone: the boundary of the last existing zone is not defined.",
                  "C926 Can not add dynamic zone in Whole Body tracking mode. Dynamic zone can be added only if LED or "
                  "Marker tracking mode is selected.",
                  "C927 Can not add event since no LEDs selected."}));
    while (p->GetZoneCount() < 100)
        AddZoneWithCircle(0);
    EXPECT_EQ(Update(w, ID_SCENE_ADD_ZONE).enabled, false);
    EXPECT_EQ(Update(w, ID_SCENE_ADD_DYNAMIC_ZONE).enabled, false);
    Run(w, ID_SCENE_ADD_ZONE);
    EXPECT_EQ(prompts_.Texts().back(), "C916 Can not add new zone: number of zones of interest can not exceed 100.");
    EXPECT_EQ(p->GetZoneCount(), 100);
}

TEST_F(SceneCommands, a_new_zone_and_its_selected_rows_become_the_video_view_target)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    p->ResetArena();
    p->AddArenaCircle(320, 240, 100, 100, 0, 3);
    p->AddArenaRectangle(320, 240, 50, 50, 0, 1);
    OpenVideo(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    Run(w, ID_SCENE_ADD_ZONE);
    const CSceneEditTarget& t = SceneEditTarget(0);
    EXPECT_TRUE(t.zoneSelected);
    EXPECT_FALSE(t.arenaSelected);
    EXPECT_EQ(t.currentZoneIndex, 0);
    // The view drew the zone's first shape.
    p->AddZoneEllipse(0, 300, 200, 30, 20, 0, 3);
    w.AddLastZoneShapeItem(0);
    EXPECT_EQ(w.FindItem(Id(1, 0, 1, 7))->GetValue(), "60 x 40 pixel");
    EXPECT_TRUE(w.FindItem(Id(1, 0, 1, 7))->IsSelected());
    EXPECT_EQ(t.selectedZoneShape, 0);
    w.AddLastZoneShapeItem(-1);  // nothing
    // An arena shape item: the arena is the target, with that shape and its operation.
    Select(w.FindItem(Id(0, 0, 2, 6)));
    EXPECT_TRUE(t.arenaSelected);
    EXPECT_FALSE(t.zoneSelected);
    EXPECT_EQ(t.selectedArenaShape, 1);
    EXPECT_EQ(t.combineOperation, 1);
    EXPECT_EQ(t.currentZoneIndex, -1);
    EXPECT_TRUE(w.IsArenaItemSelected());
}

TEST_F(SceneCommands, a_fifth_fiber_is_refused_while_the_button_stays_enabled)
{
    UseEdition("BCL");
    MakeSource(0);
    QVX_SourceProcessor* p = MakeSource(1, 2);
    p->ResetArena();
    const QVX_TrackEvent* e = p->AddEvent();
    CArenaZonesPropWnd& w = OpenScene(1);
    for (int k = 0; k < 4; ++k)
        Run(w, ID_SCENE_ADD_ZONE);
    ASSERT_EQ(p->GetZoneCount(), 4);
    EXPECT_EQ(e->zoneStates.size(), 4u);  // the events follow the fiber count
    EXPECT_FLOAT_EQ(p->GetZone(0)->GetShape(0)->centerX, 404.0f);
    EXPECT_FLOAT_EQ(p->GetZone(3)->GetShape(0)->centerY, 186.0f);
    // Each fiber holds the pixel count of its circle (radius 45) as soon as it is added.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(p->GetZone(k)->pixelCount, 3.14159 * 45 * 45, 200) << k;
    EXPECT_EQ(Update(w, ID_SCENE_ADD_ZONE).enabled, true);
    EXPECT_EQ(Update(w, ID_SCENE_ADD_ZONE).text, "Add Fiber");
    Run(w, ID_SCENE_ADD_ZONE);
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"C916 Can not add new fiber: number of fibers can not exceed 4."}));
    // A photometry source's pane shows none of the arena, dynamic-zone, shape or combine buttons.
    for (UINT id : {ID_SCENE_ADD_ARENA, ID_SCENE_ADD_DYNAMIC_ZONE, ID_SCENE_DRAW_CIRCLE, ID_SCENE_DRAW_ELLIPSE,
                    ID_SCENE_DRAW_RECTANGLE, ID_SCENE_DRAW_POLYGON, ID_SCENE_UNION, ID_SCENE_INTERSECT,
                    ID_SCENE_SUBTRACT, ID_SCENE_XOR})
        EXPECT_EQ(Update(w, id).visible, false) << id;
    EXPECT_EQ(Update(w, ID_SCENE_DELETE).text, "Delete Fiber");
}

TEST_F(SceneCommands, shape_kind_and_combine_commands_set_the_video_view_target)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    Run(w, ID_SCENE_SUBTRACT);  // no video view: nothing
    EXPECT_EQ(SceneEditTarget(0).combineOperation, 3);
    EXPECT_EQ(Update(w, ID_SCENE_DRAW_CIRCLE).visible, false);
    EXPECT_EQ(Update(w, ID_SCENE_DRAW_ELLIPSE).enabled, false);

    OpenVideo(0);
    Run(w, ID_SCENE_DRAW_CIRCLE);  // no drawing target
    EXPECT_EQ(SceneEditTarget(0).drawingMode, kDrawNone);
    EXPECT_EQ(Update(w, ID_SCENE_ADD_ARENA).enabled, true);
    Run(w, ID_SCENE_ADD_ARENA);
    ASSERT_NE(nullptr, p->GetArena());
    EXPECT_TRUE(SceneEditTarget(0).arenaSelected);
    EXPECT_EQ(Update(w, ID_SCENE_ADD_ARENA).enabled, false);
    EXPECT_EQ(Update(w, ID_SCENE_DRAW_CIRCLE).enabled, true);
    EXPECT_EQ(Update(w, ID_SCENE_UNION).checked, true);  // the arena has no shape yet
    EXPECT_EQ(Update(w, ID_SCENE_INTERSECT).enabled, false);
    Run(w, ID_SCENE_DRAW_CIRCLE);
    EXPECT_EQ(SceneEditTarget(0).drawingMode, kDrawCircle);
    EXPECT_EQ(Update(w, ID_SCENE_DRAW_CIRCLE).checked, true);
    Run(w, ID_SCENE_DRAW_CIRCLE);  // the same button again switches the kind off
    EXPECT_EQ(SceneEditTarget(0).drawingMode, kDrawNone);
    Run(w, ID_SCENE_DRAW_POLYGON);
    EXPECT_EQ(SceneEditTarget(0).drawingMode, kDrawPolygon);

    // The view added a shape: the pane shows it.
    p->AddArenaRectangle(100, 100, 40, 20, 0, 3);
    w.AddLastArenaShapeItem();
    EXPECT_EQ(w.FindItem(Id(0, 0, 0, 6))->GetValue(), "1");
    EXPECT_EQ(w.FindItem(Id(0, 0, 1, 6))->GetValue(), "80 x 40 pixel");
    Run(w, ID_SCENE_XOR);
    EXPECT_EQ(SceneEditTarget(0).combineOperation, 2);
    EXPECT_EQ(Update(w, ID_SCENE_XOR).checked, true);
    EXPECT_EQ(Update(w, ID_SCENE_UNION).checked, false);

    while (p->GetArena()->GetShapeCount() < 100)
        p->AddArenaCircle(10, 10, 2, 2, 0, 3);
    Run(w, ID_SCENE_DRAW_ELLIPSE);
    EXPECT_EQ(SceneEditTarget(0).drawingMode, kDrawNone);
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"C918 The number of shapes in arena can not exceed 100."}));
    EXPECT_EQ(host_.arenaRecords, 0);  // not an overlay edition
    // A job running disables the buttons.
    MainExperimentList().SetSessionUpdateJobRunning(true);
    EXPECT_EQ(Update(w, ID_SCENE_DRAW_CIRCLE).enabled, false);
    MainExperimentList().SetSessionUpdateJobRunning(false);
}

TEST_F(SceneCommands, overlay_edition_copies_arena_and_zones_to_the_other_behaviour_source)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = MakeSource(0);
    QVX_SourceProcessor* p1 = MakeSource(1);
    CArenaZonesPropWnd& w0 = OpenScene(0);
    Run(w0, ID_SCENE_ADD_ARENA);
    ASSERT_NE(nullptr, p1->GetArena());
    EXPECT_EQ(host_.arenaRecords, 1);
    EXPECT_EQ(host_.jobs, (std::vector<std::tuple<int, int, int>>{{0, -1, -1}}));

    // The second source's pane is closed: the copy takes the first one's colours.
    Run(w0, ID_SCENE_ADD_ZONE);
    ASSERT_EQ(p1->GetZoneCount(), 1);
    EXPECT_EQ(p1->GetZone(0)->outlineColor, p0->GetZone(0)->outlineColor);
    EXPECT_EQ(p1->GetZone(0)->fillColor, p0->GetZone(0)->fillColor);
    EXPECT_EQ(p1->GetZone(0)->code, "ZS2.1");
    EXPECT_EQ(host_.lastZoneRecords, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_EQ(std::get<0>(host_.jobs.back()), 2);
    EXPECT_TRUE(GlobalAnalElemList().HasZoneElement(0));
    EXPECT_EQ(p1->FindZoneAnalysisEvent(0), 0);
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());

    // The other view's last zone has no boundary while it lags behind: the View message.
    p0->AddZoneCircle(0, 10, 10, 5, 5, 0, 3);
    AddZoneWithCircle(0);
    Run(w0, ID_SCENE_ADD_ZONE);
    EXPECT_EQ(prompts_.Texts().back(),
              "Can not add a new zone: the boundary of the last existing zone for the View is not defined.");
    EXPECT_EQ(p0->GetZoneCount(), 2);
}

TEST_F(SceneCommands, deleting_a_zone_rekeys_rows_and_renumbers_events)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    p->ResetArena();
    for (int k = 0; k < 4; ++k)
        AddZoneWithCircle(0);
    p->AddZoneRectangle(2, 50, 50, 10, 10, 0, 3);  // the third zone's second shape
    QVX_TrackEvent* e = p->AddEvent();
    e->zone = 3;
    CArenaZonesPropWnd& w = OpenScene(0);
    w.FindItem(Id(1, 1, 0, 0))->Select();
    EXPECT_EQ(Update(w, ID_SCENE_DELETE).enabled, true);
    Run(w, ID_SCENE_DELETE);
    ASSERT_EQ(p->GetZoneCount(), 3);
    EXPECT_EQ(w.FindItem(Id(1, 1, 0, 0))->GetCaption(), "Zone ZS1.3");
    EXPECT_EQ(w.FindItem(Id(1, 2, 0, 0))->GetCaption(), "Zone ZS1.4");
    EXPECT_EQ(w.FindItem(Id(1, 1, 2, 7))->GetCaption(), "2: Rectangle");
    EXPECT_EQ(nullptr, w.FindItem(Id(1, 3, 0, 0)));
    EXPECT_EQ(e->zone, 2);
    EXPECT_EQ(e->zoneStates.size(), 3u);  // the events follow the zone count
    EXPECT_EQ(w.FindItem(Id(0, 0, 0, 7))->GetValue(), "3");
    // The zones keep their numbers: the next one is Zone 1.5, not a second Zone 1.4.
    Run(w, ID_SCENE_ADD_ZONE);
    EXPECT_EQ(p->GetZone(3)->code, "ZS1.5");
    EXPECT_EQ(e->zoneStates.size(), 4u);
}

TEST_F(SceneCommands, zones_in_use_are_not_deleted_by_command_or_key)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    AddZoneWithCircle(0);
    AddZoneWithCircle(0);
    p->AddEvent()->zone = 0;
    p->AddZoneSequence();
    p->AddSequenceZone(0);
    p->SetSequenceZone(0, 0, 1);
    CArenaZonesPropWnd& w = OpenScene(0);
    OpenVideo(0);
    w.FindItem(Id(1, 0, 0, 0))->Select();
    Run(w, ID_SCENE_DELETE);
    w.OnDeleteKey();
    w.FindItem(Id(1, 1, 0, 0))->Select();
    Run(w, ID_SCENE_DELETE);
    EXPECT_EQ(p->GetZoneCount(), 2);
    const std::string events =
        "C921 Can't delete selected zone since it is used for generation of tracking event(s). Modify the event(s) first.";
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{events, events,
                                                          "C922 Can't delete selected zone since it is used in "
                                                          "sequence(s). Modify sequence(s) first."}));
}

// The key used to skip the Armed and recording tests of the button, so zone indexes could move
// during a recording.
TEST_F(SceneCommands, delete_key_refused_while_armed_fault_zones_deleted_during_recording)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    AddZoneWithCircle(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    w.FindItem(Id(1, 0, 0, 0))->Select();
    controller_->SetArmed(true);
    EXPECT_EQ(Update(w, ID_SCENE_DELETE).enabled, false);
    w.OnDeleteKey();
    EXPECT_EQ(p->GetZoneCount(), 1);
    controller_->SetArmed(false);
    // Files with a file that is not retracked: neither the key nor the button deletes (this
    // edition has no sessions: the session mode left at "view as recorded" locks nothing).
    TheVideoConfig().configuration = VideoConfiguration::Files;
    MainExperimentList().SetSessionMode(QVX_ExperimentList::kViewAsRecorded);
    w.OnDeleteKey();
    EXPECT_EQ(p->GetZoneCount(), 1);
    EXPECT_EQ(Update(w, ID_SCENE_DELETE).enabled, false);
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    w.OnDeleteKey();
    EXPECT_EQ(p->GetZoneCount(), 0);
}

TEST_F(SceneCommands, delete_key_on_shape_rows_deletes_shapes)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    p->ResetArena();
    p->AddArenaCircle(10, 10, 5, 5, 0, 3);
    p->AddArenaRectangle(20, 20, 5, 5, 0, 3);
    p->AddArenaCircle(30, 30, 5, 5, 0, 3);
    AddZoneWithCircle(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    w.FindItem(Id(0, 0, 1, 6))->Select();
    w.OnDeleteKey();
    ASSERT_EQ(p->GetArena()->GetShapeCount(), 2);
    EXPECT_EQ(w.FindItem(Id(0, 0, 1, 6))->GetCaption(), "1: Rectangle");
    EXPECT_EQ(w.FindItem(Id(0, 0, 2, 6))->GetCaption(), "2: Circle");
    EXPECT_EQ(w.FindItem(Id(0, 0, 0, 6))->GetValue(), "2");
    w.FindItem(Id(1, 0, 0, 1))->Select();  // a zone's Name row: nothing
    w.OnDeleteKey();
    EXPECT_EQ(p->GetZone(0)->GetShapeCount(), 1);
    w.FindItem(Id(0, 0, 0, 6))->Select();  // the arena's Shapes row: all shapes
    w.OnDeleteKey();
    EXPECT_EQ(p->GetArena()->GetShapeCount(), 0);
    EXPECT_EQ(w.FindItem(Id(0, 0, 0, 6))->GetChildCount(), 0);
}

TEST_F(SceneCommands, arena_deletion_keeps_zones_in_use_and_their_analysis_fault_stale_zone_keys)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p = MakeSource(0);
    p->ResetArena();
    p->AddArenaCircle(320, 240, 200, 200, 0, 3);
    for (int k = 0; k < 3; ++k)
        AddZoneWithCircle(0);
    p->AddZoneSequence();
    p->AddSequenceZone(0);
    p->SetSequenceZone(0, 0, 2);  // the third zone is in a sequence
    ASSERT_EQ(p->GetAnalysisEventCount(), 3);
    CArenaZonesPropWnd& w = OpenScene(0);
    w.FindItem(Id(0, 0, 0, 0))->Select();
    Run(w, ID_SCENE_DELETE);
    ASSERT_NE(nullptr, p->GetArena());
    ASSERT_EQ(p->GetZoneCount(), 1);
    EXPECT_EQ(p->GetZone(0)->code, "ZS1.3");
    EXPECT_EQ(p->GetArena()->GetShapeCount(), 0);
    EXPECT_EQ(p->GetSequenceZone(0, 0), 0);
    EXPECT_EQ(prompts_.Texts(),
              (std::vector<std::string>{"Can't delete some zones, since they are used in sequence(s). Modify sequence(s) "
                                        "first."}));
    EXPECT_TRUE(host_.jobs.empty());
    // The kept zone's analysis event and element moved to its new index.
    EXPECT_EQ(p->GetAnalysisEventCount(), 1);
    EXPECT_EQ(p->FindZoneAnalysisEvent(0), 0);
    EXPECT_TRUE(GlobalAnalElemList().HasZoneElement(0));
    EXPECT_FALSE(GlobalAnalElemList().HasZoneElement(1));
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());
    EXPECT_EQ(w.FindItem(Id(1, 0, 0, 0))->GetCaption(), "Zone ZS1.3");
}

TEST_F(SceneCommands, deleting_all_fibers_keeps_the_fibers_events_use)
{
    UseEdition("BCL");
    MakeSource(0);
    QVX_SourceProcessor* p = MakeSource(1, 2);
    for (int k = 0; k < 3; ++k)
        AddDefaultFiberCircle(1, AddFiberZone(1, false, nullptr));
    QVX_TrackEvent* e = p->AddEvent();
    e->zone = 0;
    CArenaZonesPropWnd& w = OpenScene(1);
    w.FindItem(Id(0, 0, 0, 0))->Select();
    prompts_.AnswerMessageBox(IDNO);
    Run(w, ID_SCENE_DELETE);
    EXPECT_EQ(p->GetZoneCount(), 3);
    prompts_.AnswerMessageBox(IDYES);
    Run(w, ID_SCENE_DELETE);
    ASSERT_EQ(p->GetZoneCount(), 1);
    EXPECT_EQ(p->GetZone(0)->code, "F1");
    EXPECT_EQ(p->GetFiberCount(), 1);
    EXPECT_EQ(prompts_.Texts().back(),
              "Can't delete some fibers, since they are used for generation of photometry event(s). Modify the event(s) "
              "first.");
    EXPECT_EQ(prompts_.messageBoxes[0].text, "OK to delete all fibers?");
    EXPECT_EQ(prompts_.messageBoxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
}

TEST_F(SceneCommands, overlay_zone_deletion_refused_on_the_other_source_writes_nothing)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = MakeSource(0);
    QVX_SourceProcessor* p1 = MakeSource(1);
    AddZoneWithCircle(0);
    AddZoneWithCircle(1);
    p1->AddEvent()->zone = 0;  // only the second source's events use the zone
    CArenaZonesPropWnd& w = OpenScene(0);
    w.FindItem(Id(1, 0, 0, 0))->Select();
    host_.saves = 0;
    Run(w, ID_SCENE_DELETE);
    EXPECT_EQ(p0->GetZoneCount(), 0);
    EXPECT_EQ(p1->GetZoneCount(), 1);
    EXPECT_EQ(p1->FindZoneAnalysisEvent(0), 0);
    EXPECT_EQ(prompts_.Texts().size(), 1u);
    EXPECT_EQ(host_.saves, 0);
    EXPECT_TRUE(host_.jobs.empty());
    EXPECT_FALSE(MainExperimentList().IsRefreshingPanes());
    // With both sources in step the deletion saves and starts the job of kind 6.
    p1->DeleteAllEvents();
    AddZoneWithCircle(0);
    AddZoneWithCircle(0);
    AddZoneWithCircle(1);
    w.Refresh();
    w.FindItem(Id(1, 0, 0, 0))->Select();
    Run(w, ID_SCENE_DELETE);
    EXPECT_EQ(p0->GetZoneCount(), 1);
    EXPECT_EQ(p1->GetZoneCount(), 1);
    EXPECT_EQ(host_.saves, 1);
    EXPECT_EQ(host_.jobs, (std::vector<std::tuple<int, int, int>>{{6, 0, -1}}));
}

} // namespace

namespace {

using defscene_test::ScenePaneFixture;

// While the sessions are rewritten the dynamic zones' radius and object rows are read-only; at
// the job's end they are editable again, the static zone's rows untouched throughout.
TEST_F(ScenePaneFixture, dynamic_zone_rows_show_the_busy_state_of_a_session_update)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    p->ResetArena();
    CArenaZonesPropWnd& w = OpenScene(0);
    Run(w, ID_SCENE_ADD_ZONE);
    p->AddZoneCircle(0, 10, 10, 5, 5, 0, 3);
    SetMode(2);
    p->SetLedActive(0, true);
    Run(w, ID_SCENE_ADD_DYNAMIC_ZONE);
    ASSERT_EQ(p->GetZoneCount(), 2);
    ui::CPropertyGridItem* radius = w.FindItem(SceneItemId(1, 1, 0, kSceneRowRadius));
    ui::CPropertyGridItem* objects = w.FindItem(SceneItemId(1, 1, 0, kSceneRowObjects));
    ui::CPropertyGridItem* staticName = w.FindItem(SceneItemId(1, 0, 0, kSceneRowName));
    ASSERT_TRUE(radius && objects && staticName);
    ASSERT_FALSE(radius->GetReadOnly());

    w.UpdateDynamicZoneItems(false);
    EXPECT_TRUE(radius->GetReadOnly());
    EXPECT_TRUE(objects->GetReadOnly());
    EXPECT_FALSE(staticName->GetReadOnly());
    w.UpdateDynamicZoneItems(true);
    EXPECT_FALSE(radius->GetReadOnly());
    EXPECT_FALSE(objects->GetReadOnly());
}

}  // namespace
