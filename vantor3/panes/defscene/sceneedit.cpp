/*
 * Keeps one edit target per video source in static storage, and passes overlay redraws to the
 * source's view only while its pane is open.
 */
#include "vantor3/panes/defscene/sceneedit.h"

#include "vantor3/panes/videoview.h"

#include <array>

namespace {

std::array<CSceneEditTarget, 8> g_targets;
CSceneEditTarget g_spare;

} // namespace

CSceneEditTarget& SceneEditTarget(int source)
{
    if (source < 0 || source >= static_cast<int>(g_targets.size())) {
        // Cleared on each call, so nothing written through an earlier out-of-range reference
        // reaches the next caller.
        g_spare = CSceneEditTarget{};
        return g_spare;
    }
    return g_targets[static_cast<std::size_t>(source)];
}

void ResetSceneEditTargets()
{
    for (CSceneEditTarget& t : g_targets)
        t = CSceneEditTarget{};
}

bool HasSceneVideoView(int source) { return IsVideoPaneOpen(source); }

void UpdateSceneOverlay(int source, QVX_BasicZOI* root)
{
    if (!IsVideoPaneOpen(source))
        return;
    if (CVideoView* view = GetVideoView(source))
        view->UpdateOverlay(root);
}
