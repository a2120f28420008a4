/*
 * Answers the questions both combination panes share: which slots have a processor, how a stored
 * operand is labelled, and whether one global combination depends on another. It keeps no state
 * and reads the processors, global lists and session on each call. The dependency test guards
 * edits of global operands against loops.
 */
#include "vantor3/panes/defanalysis/eventcomb.h"

#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/processing/sourceglobals.h"

#include <mutex>

namespace defcomb {

std::vector<int> SourceSlots()
{
    std::vector<int> slots;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (GetSourceProcessor(i) != nullptr)
            slots.push_back(i);
    return slots;
}

bool IsViewingRecordedFiles()
{
    return TheVideoConfig().IsFiles() && MainExperimentList().GetSessionMode() == QVX_ExperimentList::kViewAsRecorded;
}

std::string StoredShortLabel(int kind, int source, int index)
{
    if (kind == QVX_EventRefGlobalComb)
        return FormatText("EC%d", index + 1);
    const QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr)
        return {};
    return kind == QVX_EventRefSource ? p->FormatEventShortName(index) : p->FormatCombinationShortName(index);
}

// Follows global operands depth first; equal indices count as reached. A path longer than the
// number of combinations must repeat one, so it returns true and the edit is refused instead of
// recursing forever. Each level locks again while the outer one still holds the lock, so the lock
// must allow that.
bool GlobalCombReaches(int from, int target, int depth)
{
    if (from == target)
        return true;
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    if (depth > lists.GetGlobalCombCount())
        return true;
    const QVX_EventComb* c = lists.GetGlobalComb(from);
    if (c == nullptr)
        return false;
    for (const QVX_EventOperand& op : c->operands)
        if (op.kind == QVX_EventRefGlobalComb && op.index >= 0 && GlobalCombReaches(op.index, target, depth + 1))
            return true;
    return false;
}

void ShowWarning(const std::string& text)
{
    ui::CurrentPrompts().MessageBox(text, MB_OK | MB_ICONWARNING);
}

bool IsDeleteKeyAllowed()
{
    const CTrackModeController* t = GetTrackModeController();
    if (t != nullptr && (t->IsArmed() || t->AreAllActiveSourcesRecording()))
        return false;
    if (const QVX_SourceProcessor* p = GetSourceProcessor(0); p != nullptr && p->IsRecording())
        return false;
    return !IsPlaybackLocked();
}

} // namespace defcomb
