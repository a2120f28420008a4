// What the video view of a source edits next, as the Scene pane sets and reads it: the edited
// arena, whether the arena or a zone is the drawing target, the current zone, the selected arena
// and zone shapes, the drawing mode of the next shape and its combine operation.
//
// One target per source (0 to 7), owned here; the video view draws from it and the Scene pane's
// commands and selections change it. UI thread only. The target counts as present ("the source
// has a video view") while the source's video pane is open.
#pragma once

class QVX_Arena;
class QVX_BasicZOI;

// Drawing modes of the next shape.
constexpr int kDrawNone = 0;
constexpr int kDrawCircle = 1;
constexpr int kDrawRectangle = 2;
constexpr int kDrawEllipse = 3;
constexpr int kDrawPolygon = 4;

// The target holds no pointer into the scene: a settings load, the factory defaults, a scene
// clear or an arena delete frees the arena and its zones, so the edited arena is always the
// source's current one and the current zone is found by its index when used.
struct CSceneEditTarget {
    bool arenaSelected = false;
    bool zoneSelected = false;
    int currentZoneIndex = -1;  // -1 when no zone
    int selectedArenaShape = -1;
    int selectedZoneShape = -1;
    int drawingMode = kDrawNone;
    int combineOperation = 3;  // 0 difference, 1 intersection, 2 exclusive or, 3 union

    // The view's reset of its drawing state: drawing mode none, combine operation union.
    void ResetDrawing()
    {
        drawingMode = kDrawNone;
        combineOperation = 3;
    }
    void ClearCurrentZone() { currentZoneIndex = -1; }
};

// The target of source i (a spare one for an index out of range).
CSceneEditTarget& SceneEditTarget(int source);
// Every target back to its initial state (tests, a new scene).
void ResetSceneEditTargets();

// The source's video pane is open (its view exists with a window).
bool HasSceneVideoView(int source);
// Redraws the zones of the source's video view with `root` (the arena, or none); nothing
// without an open view.
void UpdateSceneOverlay(int source, QVX_BasicZOI* root);
