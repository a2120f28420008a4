// The steps the LED tracker and the colour-marker tracker take alike over their objects (the
// animal's LEDs or its markers): the image size the windows need, the size check, the contours
// of a window, the drawn contours, the lines of the connections, the averaged centre of gravity,
// the pass that updates a window and the redisplay of a frame from the tracked results. Each
// tracker calls these with its own objects and keeps only what differs.
//
// Threads: as the trackers, under the source processor's lock on the thread that processes the
// source's frames (or the UI thread for a retrack).
#pragma once

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/frame.h"
#include "vantor3/processing/ledtracker.h"
#include "vantor3/processing/searchwindow.h"
#include "vantor3/processing/trackobject.h"

namespace trackersteps {

// True when an active object's window is small enough for the half-size images.
template <class Object, std::size_t N>
bool AnyNeedsHalfSizeImages(const QVX_TrackDrawing* drawing, const std::array<Object, N>& objects)
{
    if (!drawing)
        return false;
    const QVX_TrackImages& full = drawing->fullImages;
    for (const Object& o : objects)
        if (o.active && o.ChooseHalfSize(full.halfWidth2, full.halfHeight2, full.quarterWidth, full.quarterHeight))
            return true;
    return false;
}

// True when a found active object covers more than a quarter of the frame.
template <class Object, std::size_t N>
bool AnyTooLarge(const QVX_Frame* fullFrame, const std::array<Object, N>& objects)
{
    if (!fullFrame)
        return false;
    const int quarter = fullFrame->width * fullFrame->height / 4;
    for (const Object& o : objects)
        if (o.active && o.found && o.Full().area > quarter)
            return true;
    return false;
}

// Contour store `store` emptied and set for window `b` of the half-size or full-size images,
// then filled with the contours of `contourInput` inside the window.
inline QVX_ContourStore& FindWindowContours(QVX_TrackDrawing& drawing, int store, std::uint8_t halfSize,
                                            const QVX_WindowBlock& b, const cv::Mat& contourInput)
{
    QVX_ContourStore& s = drawing.contourStores[static_cast<std::size_t>(store)];
    s.contours.clear();
    s.halfSize = halfSize;
    s.offset = halfSize ? cv::Point() : cv::Point(b.x0, b.y0);
    s.halfOffset = halfSize ? cv::Point(b.x0, b.y0) : cv::Point();
    const cv::Rect r = ClippedWindow(b, contourInput);
    if (!r.empty()) {
        std::vector<cv::Vec4i> hierarchy;
        cv::findContours(contourInput(r), s.contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    }
    return s;
}

// The overlay cleared, then the stored contours of every active object and the contour of every
// found one drawn into it.
template <class Object, std::size_t N>
void DrawTrackedContours(QVX_TrackDrawing& drawing, const std::array<Object, N>& objects)
{
    drawing.ClearOverlayImage();
    for (const Object& o : objects)
        if (o.active)
            drawing.DrawStoredContours(o);
    for (const Object& o : objects)
        if (o.active && o.found)
            drawing.DrawObjectContour(o);
}

// The line of every connection between two found active objects; element numbers outside the
// objects (they come from settings files) are not drawn.
template <class Object, std::size_t N>
void DrawConnections(QVX_TrackDrawing* drawing, const CMrkConnect* connections, const std::array<Object, N>& objects)
{
    if (!connections || !drawing || drawing->overlay.empty())
        return;
    const int thickness = std::max(drawing->Visualiz().connectionThickness, 1);
    const int count = static_cast<int>(N);
    for (int c = 0; c < connections->GetCount(); ++c) {
        const int a = connections->GetConnectionMarker1(c), b = connections->GetConnectionMarker2(c);
        if (a < 0 || a >= count || b < 0 || b >= count)
            continue;
        const Object& oa = objects[static_cast<std::size_t>(a)];
        const Object& ob = objects[static_cast<std::size_t>(b)];
        if (!oa.active || !oa.found || !ob.active || !ob.found)
            continue;
        drawing->DrawOverlayLine(cv::Point(PackedX(oa.Full().packed), PackedY(oa.Full().packed)),
                                 cv::Point(PackedX(ob.Full().packed), PackedY(ob.Full().packed)),
                                 ConnectionColor(*connections, c), thickness);
    }
}

// The averaged centre of gravity of the selected objects, drawn when it is found and shown
// (`drawing` null when drawing is off), and remembered for the next frame.
template <class Object, std::size_t N>
void UpdateAveragedCG(QVX_AvCG& cg, const std::array<Object, N>& objects, const std::array<std::uint8_t, N>& selected,
                      QVX_TrackDrawing* drawing)
{
    cg.Average(objects, selected);
    if (cg.found && cg.show && drawing)
        drawing->DrawCenterOfGravity(cg.packed, cv::Scalar(255, 255, 255, 0));
    cg.prevPacked = cg.packed;
    cg.wasFound = cg.found;
}

// The window pass of `tracker` over `arena`: it draws only with a full-size frame, and a found
// object moves its dynamic zones through the tracker (`Tracker::MoveZonesOf`).
template <class Tracker>
QVX_WindowPass WindowPass(Tracker* tracker, const QVX_Arena* arena, bool markerRules)
{
    QVX_WindowPass pass;
    pass.drawing = tracker->fullFrame ? tracker->drawing : nullptr;
    pass.fullFrame = tracker->fullFrame;
    pass.arena = arena;
    pass.singleAnimal = tracker->singleAnimal != 0;
    pass.markerRules = markerRules;
    pass.tracker = tracker;
    pass.moveDynamicZones = [](void* t, int index) { Tracker::MoveZonesOf(t, index); };
    return pass;
}

// A frame shown again from the tracked results, the overlay cleared first. For each active object
// in index order, with the view's track points in use restored before each: a found object that
// stands outside the arena is lost; its track point is added, its dynamic zones moved
// (`moveZones(i)`: before the track point with `zonesBeforeTrackPoint`, else after it) and, found,
// it is drawn; its position is kept as the previous one. Then `finish()`, and the track points in
// use brought to the view's track point count.
template <class MoveZones, class Finish>
void RedisplayObjects(QVX_TrackDrawing* drawing, const QVX_Frame* fullFrame, QVX_Arena* arena,
                      QVX_TrackObject* const* objects, int count, bool zonesBeforeTrackPoint, MoveZones moveZones,
                      Finish finish)
{
    if (drawing)
        drawing->ClearOverlayImage();
    QVX_VisualizStruct* vis = drawing ? &drawing->Visualiz() : nullptr;
    const int noted = vis ? vis->trackPointsInUse : 0;
    for (int i = 0; i < count; ++i) {
        QVX_TrackObject& o = *objects[i];
        if (!o.active)
            continue;
        if (vis)
            vis->trackPointsInUse = noted;
        QVX_TrackObject::UpdateSpeedThunk(o);
        QVX_WindowBlock& f = o.Full();
        if (o.found && arena && arena->GetShapeCount() > 0 &&
            !arena->ContainsPoint(static_cast<int>(f.x), static_cast<int>(f.y)))
            o.found = 0;
        if (o.found && zonesBeforeTrackPoint)
            moveZones(i);
        if (drawing && fullFrame) {
            drawing->AddTrackPoint(o, o.found ? f.packed : kNoPackedPoint, *fullFrame, arena);
            if (o.found && !zonesBeforeTrackPoint)
                moveZones(i);
            if (o.found)
                drawing->DrawObject(o, *fullFrame, arena, true);
        } else if (o.found && !zonesBeforeTrackPoint) {
            moveZones(i);
        }
        o.wasFound = o.found;
        f.prevX = f.x;
        f.prevY = f.y;
        f.prevPacked = f.packed;
    }
    finish();
    if (vis && vis->trackPointCount != vis->trackPointsInUse)
        vis->trackPointsInUse = vis->trackPointCount;
}

}  // namespace trackersteps
