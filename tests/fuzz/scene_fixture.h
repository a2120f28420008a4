// The live scene the settings targets load into: two file sources of 640 x 480 in the built-in
// edition, source 0 with an arena circle and freehand, a static and a dynamic zone, a sequence,
// three events and two combinations, built once per process and rebuilt before every input.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <cmath>

namespace norv::fuzz {

inline void BuildLiveScene()
{
    DeleteAllGlobalEventCombs();
    DeleteAllInputEvents();
    DestroyAllSources();
    SetSourceEdition(CVantorEdition::BuiltIn());
    for (int i = 0; i < 2; ++i) {
        QVX_SourceProcessor* q = CreateSource(i)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        q->SetSourceType(kSourceTypeFile);
    }
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    QVX_ProcessorLock lock(*p);
    p->AddArenaCircle(320, 240, 200, 200, 0, QVX_OpUnion);
    QVX_FreehandShape* f = p->AddArenaFreehand(0, QVX_OpDifference);
    for (int k = 0; k < 5; ++k)
        f->AddPoint(10 + 7 * k, 10 + 3 * k);
    f->BuildContour();
    p->AddStaticZone();
    p->AddZoneRectangle(0, 200, 100, 10, 20, 0, QVX_OpUnion);
    p->AddDynamicZone();
    p->AddZoneCircle(1, 300, 300, 25, 25, 45, QVX_OpUnion);
    p->RebuildScene();
    p->AddZoneSequence();
    p->AddSequenceZone(0);
    for (int e = 0; e < 3; ++e) {
        p->AddEvent();
        p->SetEventTarget(e, e);
    }
    p->AddEventCombination();
    p->SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0);
}

// A shape a reader applied: finite, and within a bound no frame comes near (a frame is at most
// 16384 pixels wide; a shape may reach past it, never by orders of magnitude).
constexpr double kShapeBound = 1e6;

inline bool SaneValue(double v) { return std::isfinite(v) && std::fabs(v) <= kShapeBound; }

inline bool ShapeIsSane(const QVX_Shape& s)
{
    if (!SaneValue(s.centerX) || !SaneValue(s.centerY) || !SaneValue(s.halfWidth) || !SaneValue(s.halfHeight) ||
        !std::isfinite(s.angle))
        return false;
    for (int i = 0; i < s.GetContourVertexCount(); ++i) {
        float x = 0, y = 0;
        if (s.GetContourVertex(i, x, y) && (!SaneValue(x) || !SaneValue(y)))
            return false;
    }
    return true;
}

inline bool ZoneIsSane(const QVX_BasicZOI& z)
{
    for (int i = 0; i < z.GetShapeCount(); ++i)
        if (const QVX_Shape* s = z.GetShape(i); s && !ShapeIsSane(*s))
            return false;
    return true;
}

inline bool ArenaIsSane(const QVX_Arena* a)
{
    if (!a)
        return true;
    if (!ZoneIsSane(*a))
        return false;
    for (int i = 0; i < a->GetZoneCount(); ++i)
        if (const QVX_BasicZOI* z = a->GetZone(i); z && !ZoneIsSane(*z))
            return false;
    return true;
}

// The scene a load left in a source must hold a frame size the cameras can have.
inline bool PlausibleFrame(int w, int h) { return w > 0 && h > 0 && w <= 16384 && h <= 16384; }

}  // namespace norv::fuzz
