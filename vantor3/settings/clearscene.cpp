#include "vantor3/settings/clearscene.h"

#include "vantor3/model/eventlists.h"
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

void ClearGlobals()
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
    lists.DeleteAllGlobalEventCombs();
    lists.DeleteAllInputEvents();
}

}  // namespace

void ClearScene(int sourceCount)
{
    for (int i = 0; i < sourceCount && i < kMaxVideoSources; ++i)
        ClearOne(i, i == 0);
    ClearGlobals();
}

void ClearSourceScene(int source)
{
    ClearOne(source, source == GetFirstActiveSource());
    ClearGlobals();
}
