#include "vantor3/settings/clearscene.h"

#include "vantor3/model/eventlists.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <mutex>

namespace {

void ClearOne(int i, bool outputsOff)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p)
        return;
    QVX_ProcessorLock hold(*p);
    p->DeleteAllEvents();
    p->ResetAllEventStates(outputsOff);
    p->DeleteAllCombinations();
    p->DeleteAllSequences();
    p->DeleteArena();
    // Both connection lists are part of the scene.
    p->GetLedConnections().RemoveAll();
    p->GetMarkerConnections().RemoveAll();
    if (IsPhotometrySource(i)) {
        p->ResetArena();
        p->RemoveAllFibers();
    }
}

ClearSceneListener g_listener = nullptr;

void ClearGlobals()
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
    lists.DeleteAllGlobalEventCombs();
    lists.DeleteAllInputEvents();
    // The group track view's options return to top-left names on black.
    TheExperVisualiz().Reset();
}

}  // namespace

void SetClearSceneListener(ClearSceneListener listener) { g_listener = listener; }

void ClearScene(int sourceCount)
{
    for (int i = 0; i < sourceCount && i < kMaxVideoSources; ++i)
        ClearOne(i, i == 0);
    ClearGlobals();
    if (g_listener)
        g_listener();
}

void ClearSourceScene(int source)
{
    ClearOne(source, source == GetFirstActiveSource());
    ClearGlobals();
    if (g_listener)
        g_listener();
}
