// A dynamic zone's radius and followed LED, changed in the Scene pane, are what the display shows,
// through the real main frame of a behaviour edition over one simulated camera whose animal
// carries two LEDs: LED tracking switched on from the Tracker command, the arena and a dynamic
// zone added with the Scene pane's buttons, the zone made to follow LED 1. The zone's circle is
// read from view 0's tile of the trackers' layer (the layer the trackers draw the zones into
// round their objects) before and after the radius slider moves and after the zone follows LED 2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frame_ui_wait.h"
#include "platform/ui/propgrid.h"
#include "rig_frame_fixture.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/proptracker/trackerids.h"
#include "vantor3/processing/displaytiles.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kLedTrackingCommand = 32821;

// The texels of a zone's outline colour in a view's tile of the trackers' layer: how many, and
// their centre and mean distance from it in frame pixels.
struct Ring {
    int count = 0;
    double x = 0, y = 0, radius = 0;
};

class SceneRedrawRoadTest : public norv::test::RigFrameTest {
protected:
    // A toolbar command of the pane's window, run as its button does once its update enables it.
    static bool Run(CArenaZonesPropWnd& pane, UINT id)
    {
        ui::CCmdUI state(id);
        pane.OnCmdMsg(id, ui::CmdCode::Update, &state);
        if (!state.enabled.value_or(true))
            return false;
        pane.OnCmdMsg(id, ui::CmdCode::Execute, nullptr);
        Pump();
        return true;
    }

    static void ChooseText(ui::CPropertyGridItem* item, const std::string& text)
    {
        ASSERT_NE(item, nullptr);
        const int i = item->GetConstraints()->FindConstraint(text);
        ASSERT_GE(i, 0) << text << " is not offered";
        item->OnConstraintChosen(i);
        Pump();
    }

    Ring RingInTile(int view, std::uint32_t colour) const
    {
        Ring ring;
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        // The frame's width is read before the layer is locked: the render thread takes the
        // layer's lock while it holds the processor's.
        const int width = p ? p->GetFrameWidth() : 0;
        if (!wnd || !wnd->IsReady() || width <= 0)
            return ring;
        std::vector<std::pair<double, double>> at;
        wnd->LockLayer(DisplayLayer::Contour);
        if (const display::Texture* t = wnd->SystemTexture(DisplayLayer::Contour)) {
            const display::Rect r = wnd->TileRect(view);
            const double scale = static_cast<double>(width) / (r.right - r.left);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    std::uint32_t texel = 0;
                    std::memcpy(&texel, t->Bits() + static_cast<std::ptrdiff_t>(y) * t->Pitch() + x * 4, 4);
                    if ((texel & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                        at.emplace_back((x - r.left) * scale, (y - r.top) * scale);
                }
        }
        wnd->UnlockLayer(DisplayLayer::Contour);
        ring.count = static_cast<int>(at.size());
        if (at.empty())
            return ring;
        for (const auto& [x, y] : at) {
            ring.x += x;
            ring.y += y;
        }
        ring.x /= ring.count;
        ring.y /= ring.count;
        for (const auto& [x, y] : at)
            ring.radius += std::hypot(x - ring.x, y - ring.y);
        ring.radius /= ring.count;
        return ring;
    }

    std::string Said() const
    {
        std::string all;
        for (const auto& t : prompts_.shown)
            all += " {" + t.text + "}";
        return all;
    }

    static std::string Describe(const Ring& r)
    {
        return std::to_string(r.count) + " texels round (" + std::to_string(r.x) + ", " + std::to_string(r.y) +
               ") at " + std::to_string(r.radius);
    }

    // Where LED `led` of a source was found last, or (-1, -1).
    static std::pair<double, double> LedAt(int source, int led)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(source);
        QVX_ProcessorLock lock(*p);
        const QVX_LED& l = p->GetAnimal().leds[static_cast<std::size_t>(led)];
        return l.found ? std::pair<double, double>{l.Full().x, l.Full().y} : std::pair<double, double>{-1, -1};
    }

    // The ring of a zone's colour drawn round LED `led` of the source at about radius r (the LED
    // moves between the frame drawn and the position read; the ring is cut where it leaves the
    // frame).
    bool RingRound(int source, int led, std::uint32_t colour, double r, Ring* seen) const
    {
        return WaitUntil([&] {
            Pump();
            *seen = RingInTile(source, colour);
            const auto [lx, ly] = LedAt(source, led);
            return seen->count > 0 && std::fabs(seen->radius - r) < 0.25 * r + 3 &&
                   std::hypot(seen->x - lx, seen->y - ly) < 0.25 * r + 6;
        }, 20);
    }

    // The LED ticked in the source's Tracker pane, as a user does.
    static void TickLed(int source, int led)
    {
        CPropWndTracker* tracker = PaneWndAt(PropWndTrackerTable, source);
        ASSERT_TRUE(IsPaneWndOpen(tracker)) << source;
        auto* box = tracker->ItemAs<shell::CQVXCustomColorCheckBoxButtonItem>(trk::kGroupLedColors, led, trk::kLed);
        ASSERT_NE(box, nullptr) << led;
        if (!box->GetCheck())
            box->SetCheck(true);
        Pump();
        ASSERT_TRUE(GetSourceProcessor(source)->IsLedActive(led)) << led;
    }

    // The radius slider of the source's dynamic zone moved to r; the radius of the zone's circle.
    static float SetRadius(int source, float r)
    {
        CArenaZonesPropWnd* scene = PaneWndAt(SceneWndTable, source);
        auto* radius = IsPaneWndOpen(scene) ? dynamic_cast<shell::CQVXCustomSliderItem*>(scene->FindItem(
                                                  SceneItemId(kSceneKindZone, 0, 0, kSceneRowRadius)))
                                            : nullptr;
        if (!radius)
            return -1.0f;
        radius->SetValue(r);
        radius->GetGrid()->Notify(ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(radius));
        Pump();
        QVX_SourceProcessor* p = GetSourceProcessor(source);
        QVX_ProcessorLock lock(*p);
        const QVX_BasicZOI* zone = p->GetZone(0);
        return zone && zone->GetShape(0) ? zone->GetShape(0)->halfWidth : -1.0f;
    }

    // The arena and a dynamic zone added with the source's Scene pane buttons (unless the source
    // has them already: the photometry edition gives every behaviour source the zones added to
    // one); its zone.
    static QVX_DynamicZOI* AddDynamicZone(int source)
    {
        CArenaZonesPropWnd* scene = PaneWndAt(SceneWndTable, source);
        QVX_SourceProcessor* p = GetSourceProcessor(source);
        if (!IsPaneWndOpen(scene))
            return nullptr;
        if (!p->GetArena() || p->GetArena()->GetZoneCount() == 0) {
            if ((!p->GetArena() || p->GetArena()->GetShapeCount() == 0) && !Run(*scene, ID_SCENE_ADD_ARENA))
                return nullptr;
            if (!Run(*scene, ID_SCENE_ADD_DYNAMIC_ZONE))
                return nullptr;
        }
        return p->GetArena()->GetZoneCount() == 1 ? dynamic_cast<QVX_DynamicZOI*>(p->GetZone(0)) : nullptr;
    }
};

TEST_F(SceneRedrawRoadTest, a_dynamic_zones_new_radius_and_new_led_are_drawn_on_the_video_tile)
{
    UseEdition("BCE");
    ASSERT_NO_FATAL_FAILURE(InstallRig("clock period_us=33333\n"
                                       "camera model=\"Firefly MV FMVU-03MTC\" serial=15230101 scene=arena seed=1 leds=2\n",
                                       -1));
    ASSERT_NO_FATAL_FAILURE(MakeFrame(1200, 800));
    ASSERT_TRUE(TheVideoConfig().IsCameras());
    ASSERT_TRUE(SourcesProcessed(1, 3)) << "the camera delivers frames";

    ASSERT_TRUE(frame_->OnCmdMsg(kLedTrackingCommand, ui::CmdCode::Execute, nullptr));
    Pump();
    ASSERT_EQ(GetTrackModeController()->GetMode(), 2);
    // LEDs 1 and 2 ticked in the Tracker pane, as a user does.
    ASSERT_NE(frame_->PresentPane(SourcePaneId(SourcePaneKind::Tracking, 0)), nullptr);
    Pump();
    for (int led = 0; led < 2; ++led)
        ASSERT_NO_FATAL_FAILURE(TickLed(0, led));

    ASSERT_NE(frame_->PresentPane(SourcePaneId(SourcePaneKind::Scene, 0)), nullptr);
    Pump();
    CArenaZonesPropWnd* scene = PaneWndAt(SceneWndTable, 0);
    QVX_DynamicZOI* zone = AddDynamicZone(0);
    ASSERT_NE(zone, nullptr) << "Add Arena, Add Dynamic Zone";
    ASSERT_NO_FATAL_FAILURE(ChooseText(scene->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowObjects)), "LED 1"));
    ASSERT_EQ(zone->ledNumber, 0);
    const std::uint32_t colour = zone->outlineColor.Packed();
    ASSERT_TRUE(WaitUntil([] { return LedAt(0, 0).first >= 0 && LedAt(0, 1).first >= 0; }, 20))
        << "the tracker finds both LEDs on the camera";

    Ring ring;
    ASSERT_NEAR(SetRadius(0, 20.0f), 20.0f, 0.5f);
    ASSERT_TRUE(RingRound(0, 0, colour, 20.0, &ring)) << "radius 20 round LED 1: " << Describe(ring);
    const int small = ring.count;
    ASSERT_NEAR(SetRadius(0, 60.0f), 60.0f, 0.5f);
    EXPECT_TRUE(RingRound(0, 0, colour, 60.0, &ring)) << "radius 60 round LED 1: " << Describe(ring);
    EXPECT_GT(ring.count, 2 * small) << "the wider circle has the longer outline";

    // The zone follows LED 2 now: its circle is drawn round that LED.
    ASSERT_NO_FATAL_FAILURE(ChooseText(scene->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowObjects)), "LED 2"));
    ASSERT_EQ(zone->ledNumber, 1);
    ASSERT_NEAR(SetRadius(0, 20.0f), 20.0f, 0.5f);
    EXPECT_TRUE(RingRound(0, 1, colour, 20.0, &ring)) << "round LED 2: " << Describe(ring);
}

// In the photometry edition the LED ticked for one behaviour camera is switched on for the other
// too, and the LED chosen for a dynamic zone is chosen for the other source's zone of the same
// index: the other camera's tile shows its zone round its own LED.
TEST_F(SceneRedrawRoadTest, the_led_chosen_for_one_behaviour_cameras_zone_is_drawn_round_the_other_cameras_led)
{
    UseEdition("BCK");
    std::string text = "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n";
    for (int c = 0; c < 2; ++c)
        text += "camera model=\"Firefly MV FMVU-03MTC\" serial=" + std::to_string(15230101 + c) +
                " scene=arena leds=2 seed=" + std::to_string(c + 1) + "\n";
    ASSERT_NO_FATAL_FAILURE(InstallRig(text, 6));
    ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 800));
    ASSERT_TRUE(TheVideoConfig().IsCameras());
    AddCurrentExperiment("Mouse A");
    frame_->RefreshPanesAfterSettings();
    ASSERT_TRUE(SourcesProcessed(2, 3)) << "the cameras deliver frames";
    ASSERT_TRUE(IsBehaviorTrackingSource(0) && IsBehaviorTrackingSource(1));
    ASSERT_TRUE(frame_->OnCmdMsg(kLedTrackingCommand, ui::CmdCode::Execute, nullptr));
    Pump();
    ASSERT_EQ(GetTrackModeController()->GetMode(), 2);

    ASSERT_NE(frame_->PresentPane(SourcePaneId(SourcePaneKind::Tracking, 0)), nullptr);
    Pump();
    ASSERT_NO_FATAL_FAILURE(TickLed(0, 0));
    ASSERT_TRUE(GetSourceProcessor(1)->IsLedActive(0)) << "the other camera tracks LED 1 too";
    ASSERT_TRUE(WaitUntil([] { return LedAt(1, 0).first >= 0; }, 20)) << "the other camera finds its LED 1";

    // Both arenas drawn (as on their videos); the dynamic zone added with the first camera's
    // Scene pane button is added to the second camera's arena too.
    for (int s = 0; s < 2; ++s) {
        QVX_SourceProcessor* p = GetSourceProcessor(s);
        QVX_ProcessorLock lock(*p);
        p->ResetArena();
        p->AddArenaCircle(376, 240, 216, 216, 0, QVX_OpUnion);
    }
    for (int s = 0; s < 2; ++s)
        ASSERT_NE(frame_->PresentPane(SourcePaneId(SourcePaneKind::Scene, s)), nullptr);
    frame_->RefreshPanesAfterSettings();
    Pump();
    QVX_DynamicZOI* zones[2] = {AddDynamicZone(0), nullptr};
    ASSERT_NE(zones[0], nullptr) << "Add Dynamic Zone" << Said();
    zones[1] = dynamic_cast<QVX_DynamicZOI*>(GetSourceProcessor(1)->GetZone(0));
    ASSERT_NE(zones[1], nullptr) << "the other source's dynamic zone";
    CArenaZonesPropWnd* scene = PaneWndAt(SceneWndTable, 0);
    ASSERT_NO_FATAL_FAILURE(ChooseText(scene->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowObjects)), "LED 1"));
    ASSERT_EQ(zones[1]->ledNumber, 0) << "the other source's zone follows LED 1 too";
    ASSERT_NEAR(SetRadius(1, 30.0f), 30.0f, 0.5f);
    Ring ring;
    EXPECT_TRUE(RingRound(1, 0, zones[1]->outlineColor.Packed(), 30.0, &ring))
        << "the other camera's zone round its LED 1: " << Describe(ring);
}

}  // namespace
