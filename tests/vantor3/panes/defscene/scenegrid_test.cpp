// The Scene pane's grid and its edits: rows of an arena with static and dynamic zones, of a
// fiber source, the object choices of dynamic zones, and the value changes (names, colours,
// thresholds copied to the other behaviour source, the radius in calibrated units).
#include "defscene_fixture.h"

#include "vantor3/model/trackevent.h"
#include "vantor3/shell/customslideritems.h"

#include <QLineEdit>

namespace {

using defscene_test::ScenePaneFixture;
using shell::CQVXCustomCheckBoxItem;
using shell::CQVXCustomColorCheckBoxItem;

// Adds to the shared pane fixture a key builder, a caption reader, a way to pick a list entry, and
// one standard scene that several tests below check against.
class ScenePane : public ScenePaneFixture {
protected:
    // Kind 0 addresses the arena's rows and kind 1 a zone's. Zone indexes count from 0, but shapes
    // count from 1, because shape 0 means the arena's or zone's own rows. Id(1, 1, 2, 7) is thus
    // the second shape of the second zone. Shape rows carry row 6 under the arena and row 7 under
    // a zone.
    static UINT Id(int kind, int zone, int shape, int row) { return SceneItemId(kind, zone, shape, row); }
    // A null item yields an empty list, so a row that was not found fails the caption comparison
    // with a readable message instead of crashing the test. Hidden children are listed too, since
    // visibility is not looked at.
    static std::vector<std::string> ChildCaptions(const ui::CPropertyGridItem* item)
    {
        std::vector<std::string> out;
        for (int i = 0; item && i < item->GetChildCount(); ++i)
            out.push_back(item->GetChild(i)->GetCaption());
        return out;
    }
    // Goes through the item's own choice handler, so the window's checks and refusals run as they
    // would for a choice made in the list. The ASSERT macros return only from this helper: the
    // calling test goes on after a failure here.
    static void ChooseText(ui::CPropertyGridItem* item, const std::string& text)
    {
        ASSERT_NE(nullptr, item);
        // The entry is looked up by its text because its position shifts with the objects that are
        // active. The check below keeps a failed lookup from being passed on as an index.
        const int i = item->GetConstraints()->FindConstraint(text);
        ASSERT_GE(i, 0) << text;
        item->OnConstraintChosen(i);
    }
    // A behavioural arena: one arena circle, two static zones (a circle; a rectangle and a
    // circle), one dynamic zone.
    QVX_SourceProcessor* MakeScene(int slot)
    {
        // The order of the calls fixes the indexes the tests use: zone 0 is ZS1.1, zone 1 is ZS1.2
        // with two shapes, and zone 2 is the dynamic ZD1.3.
        QVX_SourceProcessor* p = MakeSource(slot);
        p->ResetArena();
        p->AddArenaCircle(320, 240, 200, 200, 0, 3);
        AddZoneWithCircle(slot);
        const int z = AddStaticZone(slot, false, nullptr);
        p->AddZoneRectangle(z, 50, 50, 40, 20, 0, 3);
        p->AddZoneCircle(z, 60, 60, 10, 10, 0, 0);
        AddDynamicZone(slot, false, nullptr);
        return p;
    }
};

TEST_F(ScenePane, rows_of_an_arena_with_static_and_dynamic_zones)
{
    UseEdition("BC");
    MakeScene(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    ui::CPropertyGridItem* arena = w.FindItem(Id(0, 0, 0, 0));
    ASSERT_NE(nullptr, arena);
    EXPECT_EQ(arena->GetCaption(), "Arena");
    // Zones hang under the arena category after its own rows, in index order, so this one list
    // checks both the row order and the zone order.
    EXPECT_EQ(ChildCaptions(arena), (std::vector<std::string>{"Name", "Outline", "Fill", "Group", "Shapes",
                                                              "Number of Zones", "Zone ZS1.1", "Zone ZS1.2",
                                                              "Zone ZD1.3"}));
    EXPECT_EQ(w.FindItem(Id(0, 0, 0, 1))->GetValue(), "Arena");
    EXPECT_EQ(w.FindItem(Id(0, 0, 0, 6))->GetValue(), "1");
    EXPECT_EQ(w.FindItem(Id(0, 0, 1, 6))->GetCaption(), "1: Circle");
    // Shapes are stored by half sizes and shown by full ones: the circle's 200 reads as a diameter
    // of 400, and the rectangle's 40 by 20 below as 80 x 40.
    EXPECT_EQ(w.FindItem(Id(0, 0, 1, 6))->GetValue(), "D = 400 pixel");
    EXPECT_EQ(w.FindItem(Id(0, 0, 0, 7))->GetValue(), "3");
    EXPECT_FALSE(w.FindItem(Id(0, 0, 0, 7))->IsHidden());

    ui::CPropertyGridItem* zone = w.FindItem(Id(1, 1, 0, 0));
    EXPECT_EQ(ChildCaptions(zone), (std::vector<std::string>{"Name", "Outline", "Fill", "Hidden", "Group",
                                                             "Time Threshold (frames)", "Shapes"}));
    EXPECT_TRUE(w.FindItem(Id(1, 1, 0, 4))->IsHidden());  // present, never shown
    EXPECT_EQ(w.FindItem(Id(1, 1, 0, 1))->GetDescription(), "Name of Zone ZS1.2");
    EXPECT_EQ(w.FindItem(Id(1, 1, 0, 6))->GetValue(), "10");
    EXPECT_EQ(w.FindItem(Id(1, 1, 1, 7))->GetCaption(), "1: Rectangle");
    EXPECT_EQ(w.FindItem(Id(1, 1, 1, 7))->GetValue(), "80 x 40 pixel");
    EXPECT_EQ(w.FindItem(Id(1, 1, 2, 7))->GetDescription(), "Shape 2 of Zone ZS1.2");

    ui::CPropertyGridItem* dynamic = w.FindItem(Id(1, 2, 0, 0));
    EXPECT_EQ(dynamic->GetDescription(), "Dynamic Zone ZD1.3");
    EXPECT_EQ(ChildCaptions(dynamic), (std::vector<std::string>{"Name", "Outline", "Time Threshold (frames)",
                                                                "Available Objects", "Radius (pixel)"}));
    // The row was still counted among the children above: hiding keeps it in the grid, so it can
    // be shown later without a rebuild.
    EXPECT_TRUE(w.FindItem(Id(1, 2, 0, 9))->IsHidden());  // tracking mode 0
    EXPECT_EQ(w.FindItem(Id(1, 2, 0, 8))->GetValue(), "100");

    // The edition linked to the recording server hides "Number of Zones".
    scenes_.clear();
    // The source and its zones outlive the cleared panes, so the scene is not made again. Only the
    // pane is, because its rows are built for the edition in force when it opens.
    UseEdition("BCE");
    EXPECT_TRUE(OpenScene(0).FindItem(Id(0, 0, 0, 7))->IsHidden());
}

TEST_F(ScenePane, editability_switch_locks_the_editable_rows)
{
    UseEdition("BC");
    MakeScene(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    w.SetItemsEditable(false);
    // One sample of each lockable kind of row: names, groups, shapes, the zone count, Hidden,
    // radius and objects, from the arena, from static zones and from the dynamic one.
    for (UINT id : {Id(0, 0, 0, 1), Id(0, 0, 0, 5), Id(0, 0, 1, 6), Id(0, 0, 0, 7), Id(1, 0, 0, 1), Id(1, 0, 0, 4),
                    Id(1, 0, 0, 5), Id(1, 1, 2, 7), Id(1, 2, 0, 8), Id(1, 2, 0, 9)})
        EXPECT_TRUE(w.FindItem(id)->GetReadOnly()) << std::hex << id;
    EXPECT_FALSE(w.FindItem(Id(0, 0, 0, 2))->GetReadOnly());  // the arena's Outline and Fill stay
    // The zone's Fill is checked through its colour switch, not through the read-only flag used
    // for the rows above.
    EXPECT_FALSE(dynamic_cast<CQVXCustomColorCheckBoxItem*>(w.FindItem(Id(1, 0, 0, 3)))->IsColorEnabled());
    w.SetItemsEditable(true);
    EXPECT_FALSE(w.FindItem(Id(1, 0, 0, 1))->GetReadOnly());
    EXPECT_TRUE(dynamic_cast<CQVXCustomColorCheckBoxItem*>(w.FindItem(Id(1, 0, 0, 3)))->IsColorEnabled());
}

TEST_F(ScenePane, sequence_zone_choices_follow_zone_names_while_the_video_pane_is_open)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeScene(0);
    p->AddZoneSequence();
    p->AddSequenceZone(0);
    CZoneSeqPropWnd& seq = OpenSeq(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    ui::CPropertyGridItem* row = seq.FindItem(ZoneSeqItemId(0, 1, 5));
    // Four entries are the "Please Select" placeholder and the scene's three zones.
    EXPECT_EQ(Choices(row).size(), 4u);  // built with the arena's zones
    seq.FillZoneChoices();
    // Without the video pane a refill leaves just the placeholder, so the rename below has to
    // bring the zones back as well as the new name.
    EXPECT_EQ(Choices(row), (std::vector<std::string>{"Please Select"}));  // no video pane
    OpenVideo(0);
    // The video pane must be open before this call: it is needed both for the edit to be taken and
    // for the zone list to be filled.
    Change(w.FindItem(Id(1, 1, 0, 1)), "Corner");
    // Entry 0 is the placeholder, so entry 2 is the zone at index 1. The text joins the unchanged
    // code with the new name.
    EXPECT_EQ(Choices(row)[2], "ZS1.2 \"Corner\"");
}

TEST_F(ScenePane, empty_without_processor_or_arena_and_selection_kept_across_a_rebuild)
{
    UseEdition("BC");
    // Slot 3 has no processor at all, while slot 1 below has one without an arena. Either case
    // must give an empty grid and not a failure.
    CArenaZonesPropWnd& none = OpenScene(3);
    EXPECT_EQ(none.GetGrid().GetCategoryCount(), 0);
    MakeSource(1);
    CArenaZonesPropWnd& empty = OpenScene(1);
    EXPECT_EQ(empty.GetGrid().GetCategoryCount(), 0);

    MakeScene(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    w.FindItem(Id(1, 1, 0, 6))->Select();
    w.Refresh();
    ASSERT_NE(nullptr, w.GetGrid().GetSelectedItem());
    // Compared by key and not by pointer, since a rebuild may replace the item objects.
    EXPECT_EQ(w.GetGrid().GetSelectedItem()->GetID(), Id(1, 1, 0, 6));
}

TEST_F(ScenePane, fiber_source_rows_and_a_fiber_added_into_a_gap)
{
    UseEdition("BCL");
    MakeSource(0);
    QVX_SourceProcessor* p = MakeSource(1, 2);
    for (int k = 0; k < 3; ++k) {
        const int f = AddFiberZone(1, false, nullptr);
        AddDefaultFiberCircle(1, f);
    }
    // Fiber 2 (index 1) goes: Fiber 1, Fiber 3 and Fiber 4 stay.
    AddFiberZone(1, false, nullptr);
    // The fourth fiber was appended, so its index is 3. All four exist before the pane opens.
    AddDefaultFiberCircle(1, 3);
    CArenaZonesPropWnd& w = OpenScene(1);
    QVX_TrackEvent* e = p->AddEvent();
    e->zone = 2;  // a photometry event on Fiber 4
    ASSERT_TRUE(DeleteSceneZone(1, 1));
    // The event follows its fiber and not its index. Index 2 is F3 while F1 to F4 exist, it
    // becomes 1 once index 1 is deleted, and it is 2 again when F2 returns to the gap below.
    EXPECT_EQ(e->zone, 1);

    ui::CPropertyGridItem* fibers = w.FindItem(Id(0, 0, 0, 0));
    ASSERT_NE(nullptr, fibers);
    EXPECT_EQ(fibers->GetCaption(), "Fibers for 465nm Source");
    // Deleting moves indexes but not codes: F3 and F4 keep theirs, which leaves number 2 free for
    // the next fiber.
    EXPECT_EQ(ChildCaptions(fibers), (std::vector<std::string>{"Fiber F1", "Fiber F3", "Fiber F4"}));
    EXPECT_EQ(ChildCaptions(w.FindItem(Id(1, 0, 0, 0))), (std::vector<std::string>{"Name", "Outline and Graphs"}));
    EXPECT_EQ(w.FindItem(Id(1, 0, 0, 2))->GetDescription(),
              "When checked, Fiber F1 outline, heatmaps and raw data will be shown in video graphs for 465nm Source");

    // The new fiber takes number 1 (Fiber 2) at index 1; the later categories move up a place
    // and the event keeps measuring Fiber 4.
    Run(w, ID_SCENE_ADD_ZONE);
    ASSERT_EQ(p->GetZoneCount(), 4);
    EXPECT_EQ(p->GetZone(1)->name, "Fiber 2");
    // The category pointer taken before the command is used again here, so adding a fiber must
    // extend the existing category and not replace it.
    EXPECT_EQ(ChildCaptions(fibers), (std::vector<std::string>{"Fiber F1", "Fiber F2", "Fiber F3", "Fiber F4"}));
    EXPECT_EQ(w.FindItem(Id(1, 3, 0, 0))->GetCaption(), "Fiber F4");
    EXPECT_EQ(e->zone, 2);
    // Editing a row edits the fiber of its category.
    OpenVideo(1);
    // Index 2 now belongs to F3, which sat at index 1 before the insertion. A row left with its
    // old key would rename the wrong fiber.
    Change(w.FindItem(Id(1, 2, 0, 1)), "Third");
    EXPECT_EQ(p->GetZone(2)->name, "Third");
    // Renaming touches the name alone; the code, from which the captions are made, stays.
    EXPECT_EQ(p->GetZone(2)->code, "F3");
}

TEST_F(ScenePane, edits_need_the_open_video_pane_and_names_are_checked)
{
    UseEdition("BC");
    QVX_SourceProcessor* p0 = MakeScene(0);
    QVX_SourceProcessor* p1 = MakeSource(1);
    AddZoneWithCircle(1)->SetName("Nest");
    CArenaZonesPropWnd& w = OpenScene(0);
    Change(w.FindItem(Id(1, 0, 0, 1)), "Elsewhere");
    EXPECT_EQ(p0->GetZone(0)->name, "Zone 1.1");  // no video pane: no edit

    OpenVideo(0);
    // A blank, a name held by the other behaviour source, and a name held by a sibling zone:
    // uniqueness spans both sources, not just the edited one.
    for (const char* refused : {"", "Nest", "Zone 1.2"})
        Change(w.FindItem(Id(1, 0, 0, 1)), refused);
    EXPECT_EQ(p0->GetZone(0)->name, "Zone 1.1");
    // A refusal must also put the old name back in the row, or the grid would show a name the zone
    // does not have.
    EXPECT_EQ(w.FindItem(Id(1, 0, 0, 1))->GetValue(), "Zone 1.1");
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"Zone name can not be blank.", "Zone name must be unique.",
                                                          "Zone name must be unique."}));
    Change(w.FindItem(Id(1, 0, 0, 1)), "Corner");
    EXPECT_EQ(p0->GetZone(0)->name, "Corner");
    Change(w.FindItem(Id(0, 0, 0, 1)), "");
    EXPECT_EQ(prompts_.Texts().back(), "Arena name can not be blank.");
    EXPECT_EQ(p0->GetArena()->name, "Arena");
    (void)p1;

    // Pure black from the colour dialog is stored as red 1; the row shows what was chosen.
    auto* outline = dynamic_cast<CQVXCustomColorCheckBoxItem*>(w.FindItem(Id(1, 1, 0, 2)));
    ASSERT_NE(nullptr, outline);
    // This queues a single answer. The second colour click further down finds none left and so
    // counts as a cancelled dialog.
    prompts_.AnswerColor(RGB(0, 0, 0));
    // Marks the next value change as coming from the colour button, which leads to the colour
    // dialog. The check box takes the other path, tested at the end.
    outline->SetColorClicked(true);
    outline->OnValueChanged(outline->GetValue());
    // The zone's colour is ordered blue, green, red, alpha, so the 1 in third place is red. RGB
    // values from the dialog run the other way round.
    EXPECT_EQ(p0->GetZone(1)->outlineColor, (QVX_ZoneColor{0, 0, 1, 255}));
    EXPECT_EQ(outline->GetRed(), 0);
    // A cancelled dialog changes nothing.
    outline->SetColorClicked(true);
    outline->OnValueChanged(outline->GetValue());
    EXPECT_EQ(p0->GetZone(1)->outlineColor, (QVX_ZoneColor{0, 0, 1, 255}));
    // The check box: the flag and the row's colour.
    outline->SetColor(10, 20, 30);
    // The colour set on the row is expected in the zone after the check box has been used: red 10,
    // green 20, blue 30 arrive as {30, 20, 10, 255}.
    outline->SetCheck(false);
    EXPECT_EQ(p0->GetZone(1)->outline, 0);
    outline->SetCheck(true);
    EXPECT_EQ(p0->GetZone(1)->outline, 1);
    EXPECT_EQ(p0->GetZone(1)->outlineColor, (QVX_ZoneColor{30, 20, 10, 255}));
}

TEST_F(ScenePane, names_longer_than_fifty_characters_are_cut_with_a_beep)
{
    UseEdition("BC");
    MakeScene(0);
    OpenVideo(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    ui::CPropertyGridItem* name = w.FindItem(Id(1, 0, 0, 1));
    // Selecting the row is what opens the in-place editor fetched on the next line.
    name->Select();
    QLineEdit* edit = w.GetGrid().GetInplaceEdit();
    ASSERT_NE(nullptr, edit);
    // Qt does not emit textEdited for text set by the program, so the signal is sent by hand
    // below. With 51 characters the text is one over the limit: 50 stay and one beep sounds.
    edit->setText(QString(51, 'x'));
    Q_EMIT edit->textEdited(edit->text());  // as a typed character does
    EXPECT_EQ(edit->text().size(), 50);
    EXPECT_EQ(host_.beeps, 1);
}

TEST_F(ScenePane, threshold_copied_to_the_other_behaviour_source_with_records)
{
    UseEdition("BCI");
    QVX_SourceProcessor* p0 = MakeSource(0);
    QVX_SourceProcessor* p1 = MakeSource(1);
    AddZoneWithCircle(0);
    AddZoneWithCircle(1);
    OpenVideo(0);
    CArenaZonesPropWnd& w0 = OpenScene(0);
    CArenaZonesPropWnd& w1 = OpenScene(1);
    // Drops anything written during the setup, so that the list compared below holds the records
    // of this one edit.
    host_.records.clear();
    Change(w0.FindItem(Id(1, 0, 0, 6)), "25");
    EXPECT_EQ(p0->GetZone(0)->threshold, 25);
    EXPECT_EQ(p1->GetZone(0)->threshold, 25);
    // The other source's open pane must follow the copied value, although its own video pane is
    // closed.
    EXPECT_EQ(w1.FindItem(Id(1, 0, 0, 6))->GetValue(), "25");
    // One record for each changed source, the edited one first and then the copy.
    EXPECT_EQ(host_.records, (std::vector<defscene_test::RecordingHost::Record>{{10076, 0, 0, -1}, {10076, 1, 0, -1}}));
    // Outside the overlay editions nothing is copied or written.
    scenes_.clear();
    UseEdition("BC");
    CArenaZonesPropWnd& w = OpenScene(0);
    host_.records.clear();
    Change(w.FindItem(Id(1, 0, 0, 6)), "7");
    // The sources kept their values from the first part. Source 1 still holding 25 is what proves
    // that the 7 was not copied.
    EXPECT_EQ(p0->GetZone(0)->threshold, 7);
    EXPECT_EQ(p1->GetZone(0)->threshold, 25);
    EXPECT_TRUE(host_.records.empty());
}

// Grouping the arena or a zone repaints the group-track and single-track views; a zone's outline
// repaints the group-track view. Editions without records repaint nothing from here.
TEST_F(ScenePane, group_and_outline_changes_repaint_the_track_views)
{
    for (const char* edition : {"BCI", "BC"}) {
        scenes_.clear();
        UseEdition(edition);
        // The source and its video pane are made on the first pass only; the second edition reuses
        // them and gets just a new scene pane.
        if (!GetSourceProcessor(0)) {
            MakeSource(0);
            AddZoneWithCircle(0);
            OpenVideo(0);
        }
        CArenaZonesPropWnd& w = OpenScene(0);
        host_.trackRepaints.clear();
        auto* zoneGroup = dynamic_cast<CQVXCustomCheckBoxItem*>(w.FindItem(Id(1, 0, 0, 5)));
        auto* arenaGroup = dynamic_cast<CQVXCustomCheckBoxItem*>(w.FindItem(Id(0, 0, 0, 5)));
        auto* outline = dynamic_cast<CQVXCustomColorCheckBoxItem*>(w.FindItem(Id(1, 0, 0, 2)));
        ASSERT_TRUE(zoneGroup && arenaGroup && outline) << edition;
        // Each box is flipped from its current state, because the first pass leaves changed flags
        // behind and setting a fixed value could be no change at all on the second.
        zoneGroup->SetCheck(!zoneGroup->GetCheck());
        arenaGroup->SetCheck(!arenaGroup->GetCheck());
        outline->SetCheck(!outline->GetCheck());
        // One entry for each click, in order: true for the two group changes, which repaint both
        // track views, and false for the outline, which repaints the group view alone.
        if (std::string(edition) == "BCI")
            EXPECT_EQ(host_.trackRepaints, (std::vector<bool>{true, true, false}));
        else
            EXPECT_TRUE(host_.trackRepaints.empty()) << edition;
    }
}

TEST_F(ScenePane, radius_in_centimetres_is_stored_in_pixels)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    SessionScaleCalibration c;
    c.type = 0;
    // The bar is 100 pixels long and stands for 50 cm, which gives the scale used throughout: the
    // default radius of 100 pixels shows as 50 cm, and the circle's 40 pixel diameter as 20.0 cm.
    c.oneBarEnds = {0, 0, 100, 0};
    c.oneBarLength = 50.0;  // 0.5 cm per pixel
    p->SetScaleCalibration(c);
    p->SetScaleCalibrationUsed(true);
    AddZoneWithCircle(0);
    AddDynamicZone(0, false, nullptr);
    OpenVideo(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    auto* radius = dynamic_cast<shell::CQVXCustomSliderItem*>(w.FindItem(Id(1, 1, 0, 8)));
    ASSERT_NE(nullptr, radius);
    EXPECT_EQ(radius->GetCaption(), "Radius (cm)");
    EXPECT_DOUBLE_EQ(radius->GetValue(), 50.0);
    EXPECT_EQ(w.FindItem(Id(1, 0, 1, 7))->GetValue(), "D = 20.0 cm");
    radius->SetValue(30.0f);  // the user's move notifies the window
    // 30 cm divided by 0.5 cm per pixel is 60 pixels. Both half sizes must change together, or the
    // zone would stop being a circle.
    EXPECT_FLOAT_EQ(p->GetZone(1)->GetShape(0)->halfWidth, 60.0f);
    EXPECT_FLOAT_EQ(p->GetZone(1)->GetShape(0)->halfHeight, 60.0f);
    // Switching the calibration off restores pixels.
    p->SetScaleCalibrationUsed(false);
    // The rows do not follow the calibration switch by themselves in this test; this call renews
    // captions, slider limits and size texts on the existing items, so the radius pointer stays
    // usable.
    w.RefreshGeometryTexts();
    EXPECT_EQ(radius->GetCaption(), "Radius (pixel)");
    EXPECT_EQ(radius->GetMinPos(), 10);
    EXPECT_EQ(radius->GetMaxPos(), 200);
    EXPECT_EQ(w.FindItem(Id(1, 0, 1, 7))->GetValue(), "D = 40 pixel");
}

TEST_F(ScenePane, object_choices_follow_the_active_leds_and_events)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    AddZoneWithCircle(0);
    AddDynamicZone(0, false, nullptr);
    p->SetLedActive(0, true);
    p->SetLedActive(1, false);
    p->SetLedActive(2, true);
    auto* z = dynamic_cast<QVX_DynamicZOI*>(p->GetZone(1));
    z->ledNumber = 1;  // LED 2, not active
    SetMode(2);
    OpenVideo(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    ui::CPropertyGridItem* row = w.FindItem(Id(1, 1, 0, 9));
    ASSERT_NE(nullptr, row);
    EXPECT_FALSE(row->IsHidden());
    EXPECT_EQ(Choices(row), (std::vector<std::string>{"Please Select", "LED 1", "LED 3"}));
    // List data holds the number as shown, counted from 1, while the zone stores it counted from
    // 0: LED 3 is data 3 here but ledNumber 2.
    EXPECT_EQ(row->GetConstraints()->GetDataAt(2), 3);
    EXPECT_EQ(row->GetValue(), "Please Select");
    // An inactive LED is not merely left out of the list: the zone's own setting is reset to -1,
    // meaning none, and the row turns red to ask for a choice.
    EXPECT_EQ(z->ledNumber, -1);
    EXPECT_TRUE(IsRed(row));

    // A Zone event of this zone that follows LED 3's own position refuses LED 3; one that uses
    // the averaged centre does not refuse LED 1.
    QVX_TrackEvent* uses3 = p->AddEvent();
    uses3->zone = 1;
    uses3->activeLed = 2;
    QVX_TrackEvent* avcg = p->AddEvent();
    avcg->zone = 1;
    avcg->activeLed = 0;
    avcg->useAveragedCG = 1;
    // LED 3 is active and listed, so only the event that follows it (activeLed 2, counted from 0)
    // can cause the refusal.
    ChooseText(row, "LED 3");
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"C971 Can't associate dynamic zone with selected LED since this "
                                                          "LED is used for generation of event associated with this "
                                                          "zone. Select another LED."}));
    EXPECT_EQ(z->ledNumber, -1);
    EXPECT_EQ(row->GetValue(), "Please Select");
    // The second event names LED 1 as well, yet it works from the averaged centre, so the choice
    // goes through and the red mark clears.
    ChooseText(row, "LED 1");
    EXPECT_EQ(z->ledNumber, 0);
    EXPECT_FALSE(IsRed(row));
    ChooseText(row, "Please Select");
    EXPECT_EQ(z->ledNumber, -1);
    // Whole-body mode hides the row again.
    SetMode(1);
    // Changing the mode alone does not touch the open pane here; this pass over the dynamic zones
    // applies it to their rows.
    w.ForEachDynamicZone();
    EXPECT_TRUE(row->IsHidden());
}

TEST_F(ScenePane, marker_choice_used_by_an_event_is_refused)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0);
    AddZoneWithCircle(0);
    AddDynamicZone(0, false, nullptr);
    p->SetMarkerActive(4, true);
    p->SetMarkerActive(11, true);
    QVX_TrackEvent* e = p->AddEvent();
    e->zone = 1;
    e->activeMarker = 11;
    // Mode 3 fills the same row with markers where mode 2 filled it with LEDs. Markers 4 and 11,
    // counted from 0, read as Marker 5 and Marker 12.
    SetMode(3);
    OpenVideo(0);
    CArenaZonesPropWnd& w = OpenScene(0);
    ui::CPropertyGridItem* row = w.FindItem(Id(1, 1, 0, 9));
    EXPECT_EQ(Choices(row), (std::vector<std::string>{"Please Select", "Marker 5", "Marker 12"}));
    ChooseText(row, "Marker 5");
    EXPECT_EQ(dynamic_cast<QVX_DynamicZOI*>(p->GetZone(1))->markerNumber, 4);
    ChooseText(row, "Marker 12");
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"C972 Can't associate dynamic zone with selected Marker since "
                                                          "this Marker is used for generation of event associated with "
                                                          "this zone. Select another Marker."}));
    // With a valid choice already made, a refusal falls back to that choice and not to the
    // placeholder.
    EXPECT_EQ(dynamic_cast<QVX_DynamicZOI*>(p->GetZone(1))->markerNumber, 4);
    EXPECT_EQ(row->GetValue(), "Marker 5");
}

TEST_F(ScenePane, fiber_outline_colour_reaches_the_other_fiber_sources_with_records)
{
    UseEdition("BCL");
    MakeSource(0);
    QVX_SourceProcessor* p1 = MakeSource(1, 2);
    QVX_SourceProcessor* p2 = MakeSource(2, 2);
    for (int s : {1, 2})
        AddDefaultFiberCircle(s, AddFiberZone(s, false, nullptr));
    // Only the edited source needs its video pane; the copy to source 2 works without one.
    OpenVideo(1);
    CArenaZonesPropWnd& w1 = OpenScene(1);
    CArenaZonesPropWnd& w2 = OpenScene(2);
    auto* outline = dynamic_cast<CQVXCustomColorCheckBoxItem*>(w1.FindItem(Id(1, 0, 0, 2)));
    ASSERT_NE(nullptr, outline);
    host_.records.clear();
    prompts_.AnswerColor(RGB(10, 200, 30));
    outline->SetColorClicked(true);
    outline->OnValueChanged(outline->GetValue());
    EXPECT_EQ(p1->GetZone(0)->outlineColor, (QVX_ZoneColor{30, 200, 10, 255}));
    EXPECT_EQ(p2->GetZone(0)->outlineColor, (QVX_ZoneColor{30, 200, 10, 255}));
    auto* other = dynamic_cast<CQVXCustomColorCheckBoxItem*>(w2.FindItem(Id(1, 0, 0, 2)));
    // The other pane's row is checked apart from the model, since its swatch has to be updated
    // too.
    EXPECT_EQ(other->GetGreen(), 200);
    EXPECT_EQ(host_.records, (std::vector<defscene_test::RecordingHost::Record>{{10076, 1, 0, -1}, {10076, 2, 0, -1}}));
    // Renaming a fiber to another fiber's name is accepted.
    Change(w1.FindItem(Id(1, 0, 0, 1)), p2->GetZone(0)->name);
    EXPECT_EQ(p1->GetZone(0)->name, p2->GetZone(0)->name);
}

} // namespace
