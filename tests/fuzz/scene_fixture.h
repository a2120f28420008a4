// The live scene the settings targets load into: two file sources of 640 x 480 in the built-in
// edition, source 0 with an arena circle and freehand, a static and a dynamic zone, a sequence,
// three events and two combinations, built once per process and rebuilt before every input.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/model/eventlists.h"
#include "shape_checks.h"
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

}  // namespace norv::fuzz
