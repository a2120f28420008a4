// The live scene exported as text, cleared and loaded back; and a golden export.
#include "vantor3/settings/settingstextexport.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/settings/clearscene.h"
#include "tests/vantor3/settings/textsettings_fixture.h"

#include <sstream>

#include <cstdlib>
#include <filesystem>

namespace {

class TextExportTest : public TextSettingsTest {
protected:
    // Source 0: arena with a circle, ellipse, rectangle and freehand shape, a static zone with
    // a rectangle, a dynamic zone with a circle, a sequence, events of several targets, one
    // source combination; globally a combination and an input event.
    void BuildScene()
    {
        QVX_SourceProcessor* p = P();
        // Held to the end of BuildScene, so the whole scene is put together under one lock.
        QVX_ProcessorLock hold(*p);
        QVX_Arena* a = p->ResetArena();
        a->index = 0;
        a->SetName("Field");
        a->outlineColor = {10, 20, 30, 255};
        a->fillColor = {40, 50, 60, 255};
        a->grouped = 1;
        a->transparency = 0.25f;
        // The order of these four shapes matters: the round trip test looks for the freehand shape
        // last, at index 3.
        p->AddArenaCircle(320, 240, 200, 200, 0, 3);
        p->AddArenaEllipse(300, 200, 100, 50, 30, 1);
        p->AddArenaRectangle(100, 120, 40, 30, 0, 0);
        QVX_FreehandShape* fh = p->AddArenaFreehand(0, 2);
        fh->AddPoint(10, 10);
        fh->AddPoint(60, 10);
        fh->AddPoint(60, 70);
        fh->AddPoint(10, 70);
        // Comes after all four points have been added, so that the contour covers the complete
        // outline.
        fh->BuildContour();
        // Added first, so this zone is number 0 and the dynamic one number 1; the later calls that
        // add zone shapes address them by these numbers.
        QVX_BasicZOI* z = p->AddStaticZone();
        z->index = 0;
        z->SetCode("ZS1.1");
        z->SetLabel("Zone 1");
        z->SetName("Corner");
        z->fill = 1;
        z->hidden = 1;
        z->threshold = 45;
        z->outlineColor = {1, 2, 3, 255};
        p->AddZoneRectangle(0, 50, 60, 20, 20, 0, 3);
        QVX_DynamicZOI* d = p->AddDynamicZone();
        d->index = 1;
        d->SetCode("ZD1.2");
        d->SetName("Around");
        d->ledNumber = 1;
        d->markerNumber = -1;
        p->AddZoneCircle(1, 0, 0, 30, 30, 0, 3);
        p->RebuildScene();
        p->AddZoneSequence();
        p->GetSequence(0)->SetIndex(0, 0);
        p->GetSequence(0)->name = "Round";
        p->AddSequenceZone(0);
        // The sequence holds zone 1 first and zone 0 second, the reverse of their creation, so a
        // lost order would show in the text.
        p->SetSequenceZone(0, 0, 1);
        p->AddSequenceZone(0);
        p->SetSequenceZone(0, 1, 0);
        for (int target : {0, 2, 3, 6}) {
            // Read before AddEvent, the count is the position of the new event. Targets 0, 2, 3
            // and 6 thus become events 0 to 3, and position and target must not be confused.
            const int k = p->GetEventCount();
            p->AddEvent();
            p->SetEventTarget(k, target);
            // Only the event with target 0 is tied to a zone, the dynamic one; the others carry
            // -1.
            p->SetEventZone(k, target == 0 ? 1 : -1);
            // The event with target 3 has its threshold in radians: 45 degrees become about
            // 0.7854. The factor is pi at float precision, and the round trip test computes its
            // expected value with the same one.
            p->SetEventThreshold(k, target == 3 ? 45 * 3.1415927410125732 / 180 : 12.5);
            p->SetEventAngleTolerance(k, 10 * 3.1415927410125732 / 180);
            // Gives each event its own values, 15 to 18 here and conditions 0 to 3 below, so
            // exchanged events would be noticed.
            p->SetEventTimeThreshold(k, 15 + k);
            p->SetEventCondition(k, k % 4);
            p->SetEventActiveLed(k, 1);
            p->SetEventSignalType(k, 1);
            p->SetEventPulseDuration(k, 0.5);
            p->SetEventColor(k, 200, 100, 50);
        }
        // Event 3 is the one with target 6; the photometry thresholds and data source are set on
        // it alone.
        p->SetEventRawPhotoThreshold(3, 900.0);
        p->SetEventComputedPhotoThreshold(3, 0.05);
        p->SetEventPhotoDataSource(3, 1);
        p->AddEventCombination();
        p->SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0);
        p->SetCombinationOperand(0, 1, QVX_EventRefSource, 0, 1);
        p->SetCombinationOperation(0, 1);

        QVX_GlobalEventLists& lists = GlobalEventLists();
        // Taken while the processor lock is still held, so the order is processor first, then
        // global lists.
        std::lock_guard<std::recursive_mutex> g(lists.GetLock());
        QVX_EventComb* c = lists.AddGlobalEventComb();
        c->SetName("Global");
        c->operation = 3;
        // Refers to one of the four events added above, at index 2 of source 0.
        c->operands[0].index = 2;
        c->operands[0].source = 0;
        c->operands[0].kind = QVX_EventRefSource;
        c->pulseDuration = 2.0;
        QVX_InputEvent* in = lists.AddInputEvent();
        in->SetName("Lever");
        in->color = QVX_MakeColorRef(9, 8, 7);
    }
    // Sets no values provider, so the blocks of the main frame's owners stay out of these exports.
    std::string Export() { return SettingsTextExporter().BuildText(1, options.edition); }
};

TEST_F(TextExportTest, RoundTripRestoresTheScene)
{
    // Set before the first export because both the export and the load read the edition from
    // options.
    options.edition = *CVantorEdition::Parse("BCL");  // a photometry system: source and input events
    BuildScene();
    // A load makes the LED that the dynamic zone follows active; the scene saved has it so.
    P()->SetLedActive(1, true);
    const std::string first = Export();
    const std::string path = Write(first);
    ClearScene(1);
    // Shows that the scene is really gone, so the arena found after the load must come from the
    // file.
    ASSERT_EQ(P()->GetArena(), nullptr);
    ASSERT_TRUE(LoadTextSettingsFile(reader, path, options, current));

    QVX_SourceProcessor* p = P();
    QVX_Arena* a = p->GetArena();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Field");
    EXPECT_EQ(a->GetShapeCount(), 4);
    EXPECT_EQ(a->GetShape(3)->kind, QVX_ShapePolygon);
    // The cast relies on shape 3 being the freehand one, which carries the polygon kind.
    EXPECT_EQ(static_cast<QVX_FreehandShape*>(a->GetShape(3))->GetPointCount(), 4);
    ASSERT_EQ(p->GetZoneCount(), 2);
    EXPECT_EQ(p->GetZone(1)->kind, QVX_ZoneDynamic);
    EXPECT_EQ(p->GetEventCount(), 4);
    // Event 2 has target 3, so this checks that the angle survives the way through the text and
    // back to radians.
    EXPECT_DOUBLE_EQ(p->GetEventThreshold(2), 45 * 3.1415927410125732 / 180);
    EXPECT_DOUBLE_EQ(p->GetEventComputedPhotoThreshold(3), 0.05);
    EXPECT_EQ(p->GetEventPhotoDataSource(3), 1);
    EXPECT_EQ(p->GetCombinationCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetInputEventCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetInputEvent(0)->name, "Lever");
    // Every exported value came back: the second export is the first, byte for byte.
    EXPECT_EQ(Export(), first);
}

TEST_F(TextExportTest, GoldenExportOfAFixedScene)
{
    // Unlike the round trip, this test leaves the edition as the fixture sets it and makes no LED
    // active; the golden file belongs to that state.
    BuildScene();
    const std::string text = Export();
    EXPECT_NE(text.find("QVX_1077\tZone ZD1.2\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    // Each line must end in a carriage return and a line feed; a lone line feed stops the test
    // here, before the fixture is touched.
    for (std::size_t i = 0; (i = text.find('\n', i)) != std::string::npos; ++i)
        ASSERT_EQ(text[i - 1], '\r');
    const auto fixture = std::filesystem::path(NORV_SETTINGS_FIXTURES) / "scene_export.txt";
    // Set, the variable replaces the stored text before the comparison, which then reads back what
    // was just written.
    if (std::getenv("NORV_UPDATE_GOLDEN"))  // regenerates the fixture after a reviewed change
        std::ofstream(fixture, std::ios::binary) << text;
    std::ifstream in(fixture, std::ios::binary);
    ASSERT_TRUE(in) << "fixture missing";
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
}

TEST_F(TextExportTest, GroupTrackViewOptionsTravelInTheirOwnBlockInTheExperimentEditions)
{
    options.edition = *CVantorEdition::Parse("BCL");  // a photometry system
    // Both options are 1, unlike the state after ClearScene, so the load has something visible to
    // restore.
    TheExperVisualiz().groupNamePosition = 1;
    TheExperVisualiz().background = 1;
    const std::string text = Export();
    EXPECT_NE(text.find("QVX_10091\t//Exper visualiz settings\r\n1\t// Group name - bottom left position\r\n"
                        "1\t// Group bgr color - white\r\n"),
              std::string::npos);
    ClearScene(1);  // back to top left on black
    EXPECT_FALSE(TheExperVisualiz().IsGroupNameBottomLeft());
    EXPECT_FALSE(TheExperVisualiz().IsWhiteBackground());
    // This one file is loaded twice, first in an edition with the view and then in one without.
    const std::string path = Write(text);
    ASSERT_TRUE(LoadTextSettingsFile(reader, path, options, current));
    EXPECT_TRUE(TheExperVisualiz().IsGroupNameBottomLeft());
    EXPECT_TRUE(TheExperVisualiz().IsWhiteBackground());

    // In an edition without the view the block is not written, and a file's block is consumed
    // without effect (the lines after it still apply).
    TheExperVisualiz().Reset();
    options.edition = CVantorEdition();
    EXPECT_EQ(Export().find("QVX_10091"), std::string::npos);
    // Success is required here too: the block has no effect, but it must not make the load fail.
    ASSERT_TRUE(LoadTextSettingsFile(reader, path, options, current));
    EXPECT_FALSE(TheExperVisualiz().IsGroupNameBottomLeft());
    EXPECT_FALSE(TheExperVisualiz().IsWhiteBackground());
    // These options are global, so they are put back to their defaults for the tests that follow.
    TheExperVisualiz().Reset();
}

}  // namespace
