#include "vantor3/settings/loadrecordset.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <mutex>

const char* const kRecordSetOtherViewText =
    "This file has been recorded from the camera having different number than this source and cannot be opened "
    "here. \n Please load this AVI file to source with mathcing number to restore 3D calibration.";
const char* const kRecordSetNoViewInfoText = "This file doesn't have information on source number.";

QVX_SourceProcessor* ClearSourceForRecordSet(int view, int trackingMode)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (p) {
        QVX_ProcessorLock lock(*p);
        p->SetTrackingMode(trackingMode);
        p->DeleteAllEvents();
        p->DeleteAllCombinations();
        p->DeleteAllSequences();
        p->DeleteArena();
        // The set brings its own LED and marker connections.
        p->GetLedConnections().RemoveAll();
        p->GetMarkerConnections().RemoveAll();
    }
    return p;
}

int ApplySourceRecordSet(SettingsRecordApplier& applier, int view, const SettingsRecordSet& set, int trackingMode)
{
    // A set the view refuses clears nothing of the view.
    QVX_SourceProcessor* p = applier.CheckViewInfo(view, set) == 0 ? ClearSourceForRecordSet(view, trackingMode) : nullptr;
    const int r = applier.ApplySourceRecords(view, set);
    if (r != 0)
        return r;
    if (p) {
        {
            QVX_ProcessorLock lock(*p);
            p->ResetAllEventStates(false);
        }
        p->ResetAllCombinationStates();
    }
    GlobalEventLists().ResetGlobalCombStates(true);
    const bool boxOpen = g_pTrigBox != nullptr && g_pTrigBox->IsOpen();
    if (p && !boxOpen && p->GetEventCount() >= 1) {
        NorvLog& log = TheNorvLog();
        log.SetLocation(__FILE__, __LINE__, 0);
        log.LogCode("C178", "Output lines for the loaded tracking events ignored since no digital output device found");
    }
    return 0;
}

int ApplyLoadedRecordSet(SettingsRecordApplier& applier, int view, const SettingsRecordSet* set,
                         const std::array<int, 4>& recordingVersion, int& trackingMode,
                         const RecordSetLoadOptions& options)
{
    // A file without a settings chunk applies nothing: neither a stale set nor the clearing.
    if (!set)
        return 3;
    applier.Reset();
    SettingsRecordApplier::Options o = applier.GetOptions();
    o.recordingVersion = recordingVersion;
    applier.SetOptions(o);
    if (set->GetRecordCount(1000) == 1)
        applier.ApplyCommonSettings(*set, trackingMode);
    const int r = ApplySourceRecordSet(applier, view, *set, trackingMode);
    if (r != 0)
        return r;
    if (options.applyGlobals) {
        applier.ApplyGlobalCombinations(*set);
        applier.ApplyInputEvents(*set);
    }
    if (options.applyEventSettings)
        applier.ApplyEventSettings(*set);
    if (options.resolve)
        ResolveCombinationReferences();
    return 0;
}

namespace {

const QVX_TrackEventBasic* SourceElement(int kind, int source, int index)
{
    if (source < 0 || source >= kMaxVideoSources || index < 0)
        return nullptr;
    const QVX_SourceProcessor* q = GetSourceProcessor(source);
    if (!q)
        return nullptr;
    return kind == QVX_EventRefSource ? q->PeekEvent(index) : q->PeekCombination(index);
}

// Whether from depends on target through resolved global-combination operands. The depth bound
// stops at a cycle already present among the others.
bool GlobalReaches(const QVX_EventComb* from, const QVX_EventComb* target, int depth)
{
    if (from == target)
        return true;
    if (depth > 64)
        return true;
    for (const QVX_EventOperand& o : from->operands)
        if (o.kind == QVX_EventRefGlobalComb && o.event &&
            GlobalReaches(static_cast<const QVX_EventComb*>(o.event), target, depth + 1))
            return true;
    return false;
}

}  // namespace

void ResolveSourceCombinationOperands(int source, int combination)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    QVX_EventComb* c = p->GetCombination(combination);
    if (!c)
        return;
    for (int k = 0; k < 2; ++k) {
        const QVX_EventOperand stored = c->operands[k];
        if (stored.kind != QVX_EventRefSource && stored.kind != QVX_EventRefSourceComb)
            continue;
        // The setter checks that the element exists and refuses a reference that would make
        // the combination depend on itself; then the reference is none, the stored numbers stay.
        const bool inRange = stored.source >= 0 && stored.source < kMaxVideoSources && stored.index >= 0;
        bool resolved = inRange && p->SetCombinationOperand(combination, k, stored.kind, stored.source, stored.index);
        // The setter follows this source's own combinations only: a combination of another
        // source that leads back to this one through the other sources' combinations would make
        // the per-frame evaluation go round for ever, so that reference is none as well.
        if (resolved && stored.kind == QVX_EventRefSourceComb &&
            CombinationReachesAcrossSources(static_cast<const QVX_EventComb*>(c->operands[k].event), c, 0))
            resolved = false;
        if (!resolved) {
            c->operands[k] = stored;
            c->operands[k].event = nullptr;
        }
    }
}

void ResolveGlobalCombinationOperands(int combination)
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    QVX_EventOperand stored[2];
    {
        std::scoped_lock lock(lists.GetLock());
        QVX_EventComb* c = lists.GetGlobalComb(combination);
        if (!c)
            return;
        stored[0] = c->operands[0];
        stored[1] = c->operands[1];
    }
    // Events of the sources are looked up without the lists' lock: a processor lock comes first.
    const QVX_TrackEventBasic* element[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k)
        if (stored[k].kind == QVX_EventRefSource || stored[k].kind == QVX_EventRefSourceComb)
            element[k] = SourceElement(stored[k].kind, stored[k].source, stored[k].index);
    std::scoped_lock lock(lists.GetLock());
    QVX_EventComb* c = lists.GetGlobalComb(combination);
    if (!c)
        return;
    for (int k = 0; k < 2; ++k) {
        QVX_EventOperand& op = c->operands[k];
        switch (op.kind) {
        case QVX_EventRefSource:
        case QVX_EventRefSourceComb:
            op.event = const_cast<QVX_TrackEventBasic*>(element[k]);
            break;
        case QVX_EventRefGlobalComb: {
            QVX_EventComb* target = op.index >= 0 ? lists.GetGlobalComb(op.index) : nullptr;
            // A global combination reaching itself through its operands is refused.
            const bool cycle = target && GlobalReaches(target, c, 0);
            op.event = cycle ? nullptr : target;
            break;
        }
        default:
            break;
        }
    }
}

void ResolveCombinationReferences()
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        const int n = p->GetCombinationCount();
        for (int j = 0; j < n; ++j)
            ResolveSourceCombinationOperands(i, j);
    }
    const int g = GlobalEventLists().GetGlobalCombCount();
    for (int k = 0; k < g; ++k)
        ResolveGlobalCombinationOperands(k);
}
