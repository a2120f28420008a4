// A dynamic zone's new radius, given in the Scene pane, is what the video view draws, through
// the real main frame of a behaviour edition over one simulated camera whose animal carries
// LEDs: the arena and a dynamic zone added with the pane's buttons, the zone made to follow
// LED 1, LED tracking on. The zone's circle round the LED is read from the view's display
// tile (the layer the trackers draw into) before and after the radius slider moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "frame_ui_wait.h"
#include "platform/ui/propgrid.h"
#include "rig_frame_fixture.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/processing/displaytiles.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customslideritems.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT ID_TRACKER_LED = 32821;

class SceneRedrawRoadTest : public norv::test::RigFrameTest {
protected:
    // A toolbar command of the pane's window, run as its button does once its update enables it.
    static bool Run(CArenaZonesPropWnd& target, UINT id)
    {
        ui::CCmdUI state(id);
        target.OnCmdMsg(id, ui::CmdCode::Update, &state);
        if (!state.enabled.value_or(true))
            return false;
        target.OnCmdMsg(id, ui::CmdCode::Execute, nullptr);
        Pump();
        return true;
    }

    // The pixels of the zone's outline colour in the tile of view 0 of the trackers' layer.
    int ZonePixelsInTile(std::uint32_t colour) const
    {
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        if (!wnd || !wnd->IsReady())
            return -1;
        int count = 0;
        wnd->LockLayer(DisplayLayer::Contour);
        if (const display::Texture* t = wnd->SystemTexture(DisplayLayer::Contour)) {
            const display::Rect r = wnd->TileRect(0);
            for (int y = r.top; y < r.top + wnd->GetTileHeight(); ++y)
                for (int x = r.left; x < r.left + wnd->GetTileWidth(); ++x) {
                    std::uint32_t pixel = 0;
                    std::memcpy(&pixel, t->Bits() + static_cast<std::ptrdiff_t>(y) * t->Pitch() + x * 4, 4);
                    count += (pixel & 0xFFFFFFu) == (colour & 0xFFFFFFu) && (pixel >> 24) != 0;
                }
        }
        wnd->UnlockLayer(DisplayLayer::Contour);
        return count;
    }
};

TEST_F(SceneRedrawRoadTest, a_dynamic_zones_new_radius_is_drawn_round_its_led_on_the_video_tile)
{
    UseEdition("BCF");  // no experiment needed to track
    ASSERT_NO_FATAL_FAILURE(InstallRig("clock period_us=33333\n"
                                       "camera model=\"Firefly MV FMVU-03MTC\" serial=15230101 scene=arena seed=1 leds=2\n",
                                       -1));
    ASSERT_NO_FATAL_FAILURE(MakeFrame(1200, 800));
    ASSERT_TRUE(TheVideoConfig().IsCameras());
    ASSERT_TRUE(SourcesProcessed(1, 3)) << "the camera delivers frames";
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        QVX_ProcessorLock lock(*p);
        p->SetLedActive(0, true);
    }
    ASSERT_TRUE(frame_->OnCmdMsg(ID_TRACKER_LED, ui::CmdCode::Execute, nullptr));
    Pump();
    ASSERT_EQ(GetTrackModeController()->GetMode(), 2);

    ASSERT_NE(frame_->PresentPane(905), nullptr);
    Pump();
    CArenaZonesPropWnd* scene = PaneWndAt(SceneWndTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(scene));
    ASSERT_TRUE(Run(*scene, ID_SCENE_ADD_ARENA)) << "Add arena";
    ASSERT_TRUE(Run(*scene, ID_SCENE_ADD_DYNAMIC_ZONE)) << "Add dynamic zone";
    ASSERT_EQ(p->GetArena()->GetZoneCount(), 1);
    ui::CPropertyGridItem* objects = scene->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowObjects));
    ASSERT_NE(objects, nullptr);
    const int led = objects->GetConstraints()->FindConstraint("LED 1");
    ASSERT_GE(led, 0) << "LED 1 is offered";
    objects->OnConstraintChosen(led);
    Pump();
    auto* zone = dynamic_cast<QVX_DynamicZOI*>(p->GetZone(0));
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(zone->ledNumber, 0);
    const std::uint32_t colour = zone->outlineColor.Packed();

    auto* radius = dynamic_cast<shell::CQVXCustomSliderItem*>(scene->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowRadius)));
    ASSERT_NE(radius, nullptr);
    auto setRadius = [&](float r) {
        radius->SetValue(r);
        radius->GetGrid()->Notify(ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(radius));
        Pump();
        QVX_ProcessorLock lock(*p);
        return zone->GetShape(0) ? zone->GetShape(0)->halfWidth : 0.0f;
    };
    ASSERT_NEAR(setRadius(20.0f), 20.0f, 0.5f);
    // The small circle is on the tile once the tracker found the LED and drew round it.
    int small = 0;
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        small = ZonePixelsInTile(colour);
        return small > 0;
    }, 20)) << "no pixel of the zone's colour on the tile";

    ASSERT_NEAR(setRadius(80.0f), 80.0f, 0.5f);
    // The circle four times as wide has about four times the outline; the tile shows it.
    int large = 0;
    EXPECT_TRUE(WaitUntil([&] {
        Pump();
        large = ZonePixelsInTile(colour);
        return large > 2 * small;
    }, 20)) << "pixels of the zone's colour: " << small << " at radius 20, " << large << " at radius 80";
}

}  // namespace
