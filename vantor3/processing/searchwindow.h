// The window update that the LED and colour-marker trackers run after the objects of a frame
// have been identified: a found object gets a window of three times its size around the
// position predicted from its last two positions; a lost object is carried on with its last
// velocity, then (all objects on one animal) moved with a found partner and placed beside it
// with a wider window, and finally reset so that its window covers the whole tracking region.
// The same pass adds the object's track point, draws it, keeps the distances between objects
// and mirrors the block in use into the other block (full size <-> half size).
//
// Runs inside a tracker's frame step, on the frame thread, under the source processor's lock.
#pragma once

#include <cstdint>

#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/frame.h"
#include "vantor3/processing/trackobject.h"

class QVX_Arena;

// Minimum search window: 20 pixels in the full-size images, 10 in the half-size images.
constexpr int kMinWindowFull = 20;
constexpr int kMinWindowHalf = 10;
// Lost frames (counted before the frame) up to which a lost object takes its partner's velocity,
// from which it is reset with a partner, and above which it is reset without one.
constexpr int kPartnerVelocityFrames = 4;
constexpr int kPartnerResetFrames = 59;
constexpr int kLonelyResetFrames = 4;

// What differs between the LED and the marker versions, and what the pass needs around it.
struct QVX_WindowPass {
    QVX_TrackDrawing* drawing = nullptr;  // may be null: nothing is drawn
    const QVX_Frame* fullFrame = nullptr;
    const QVX_Arena* arena = nullptr;
    bool singleAnimal = true;
    bool markerRules = false;  // widening with hysteresis and the second velocity pair
    // Called at commit of a found object (after its track point, before it is drawn): the
    // tracker moves its dynamic zones there.
    void (*moveDynamicZones)(void* tracker, int index) = nullptr;
    void* tracker = nullptr;
};

// Updates object `index` of `objects[0 .. count - 1]` (inactive entries are skipped as partners).
// `distances` points at the object's distance array of `count` floats (the LED version measures
// only with the single-animal flag, the marker version always).
void UpdateObjectWindow(QVX_TrackObject* const* objects, int count, int index, float* distances,
                        float& largestDistance, const QVX_WindowPass& pass);

// Places the object in its block in use at the partner's position of the same scale.
void PlaceObjectAtPartner(QVX_TrackObject& object, const QVX_TrackObject& partner);

// The wider window of a lost object (size s): 10 × s with the single-animal flag or without a
// measured distance, else 3 × the largest distance; then the window around the position.
void WidenObjectWindow(QVX_TrackObject& object, int size, float largestDistance, const QVX_WindowPass& pass);

// The block in use mirrored into the other block: positions and velocities scaled by 2 or 0.5
// (an unknown velocity stays unknown), packed forms rebuilt, window computed there.
void MirrorObjectBlocks(QVX_TrackObject& object, const QVX_Arena* arena);

// Runs `update(i)` for the active objects in index order, with the view's track points in use
// restored before each and brought to the track point count after the last.
template <class Update>
void ForEachActiveWithTrackPoints(QVX_TrackDrawing* drawing, QVX_TrackObject* const* objects, int count,
                                  Update update)
{
    QVX_VisualizStruct* vis = drawing ? &drawing->Visualiz() : nullptr;
    const int noted = vis ? vis->trackPointsInUse : 0;
    for (int i = 0; i < count; ++i) {
        if (!objects[i]->active)
            continue;
        if (vis)
            vis->trackPointsInUse = noted;
        update(i);
    }
    if (vis && vis->trackPointCount != vis->trackPointsInUse)
        vis->trackPointsInUse = vis->trackPointCount;
}
