// A live arena shaped after a stored scene's zones, so that applying the scene reaches every
// stored shape: the arena of source 0 with one circle and, per stored zone, a zone of its kind.
#pragma once

#include "fuzz_support.h"
#include "shape_checks.h"
#include "vantor3/model/sessionscene.h"

#include <memory>

namespace norv::fuzz {

inline std::unique_ptr<QVX_Arena> ArenaFor(const std::vector<SessionSceneZone>& zones)
{
    auto a = std::make_unique<QVX_Arena>(0);
    a->AddShape(std::make_unique<QVX_CircleShape>(0, 320.f, 240.f, 200.f, 200.f, 0.f, 3, -1));
    int n = 0;
    for (const SessionSceneZone& z : zones) {
        std::unique_ptr<QVX_BasicZOI> live;
        if (z.kind == 5)
            live = std::make_unique<QVX_DynamicZOI>(0);
        else
            live = std::make_unique<QVX_BasicZOI>(0);
        live->AddShape(std::make_unique<QVX_RectangleShape>(0, 100.f, 100.f, 20.f, 10.f, 0.f, 3, n++));
        a->AddZone(std::move(live));
    }
    a->RebuildAll(640, 480);
    return a;
}

// The stored scene applied to an arena that fits it; what it applied must be sane.
inline void ApplyAndCheck(const SessionScene& scene)
{
    if (scene.zones.size() > 64)
        return;
    auto arena = ArenaFor(scene.zones);
    if (ApplySessionScene(scene, arena.get(), 640, 480) == SessionSceneFit::Applied)
        FUZZ_CHECK(ArenaIsSane(arena.get()));
}

}  // namespace norv::fuzz
