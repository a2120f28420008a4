// Adding and deleting combinations in both panes, the commands' update handlers and the
// Delete key.
#include "vantor3/panes/defanalysis/eventcomb.h"

#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defanalysis/defservices.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/processing/sourceglobals.h"

#include <mutex>
#include <optional>

using namespace defcomb;

namespace {

constexpr const char* kNoTrackingMode = "C931 Can not add event combination since tracking mode is not selected.";
constexpr const char* kNoSingleEvents = "C932 Can not add event combination since no single events are defined.";
// The limit is spelled out in the text while the code tests kMaxCombinations, so a change of one
// needs the other.
constexpr const char* kTooMany = "C804 The number of event combinations can not exceed 100.";
constexpr const char* kLastIncomplete =
    "C933 Can not add new event combination since not all events for the last combination are defined.";

// A missing controller reads as mode 0, which the add commands treat as no mode selected.
int TrackingMode()
{
    const CTrackModeController* t = GetTrackModeController();
    return t != nullptr ? t->GetMode() : 0;
}

// A slot without a processor counts as having no combinations, so callers can compare slots
// without testing for null.
int CombCountOf(int slot)
{
    const QVX_SourceProcessor* p = GetSourceProcessor(slot);
    return p != nullptr ? p->PeekCombinationCount() : 0;
}

// Some behaviour-tracking source from slot 1 on has fewer combinations than slot 0.
bool BehaviourSourcesDisagree()
{
    // The test is one-sided: with 3 combinations in slot 0, a source with 2 makes it true, one
    // with 4 does not. When slot 0 has no processor the reference is 0 and the result is false.
    const int reference = CombCountOf(0);
    for (int i : SourceSlots())
        if (i >= 1 && IsBehaviorTrackingSource(i) && CombCountOf(i) < reference)
            return true;
    return false;
}

// The statistics view counts the active sources of the configuration.
int ActiveSourceCount()
{
    const VideoConfigState& config = TheVideoConfig();
    if (config.IsCameras())
        return config.CameraCount();
    if (config.IsFiles())
        return MainExperimentList().GetSourceCount();
    return 0;
}

// Global combinations' operands that name combination `deleted` of source `slot` are cleared;
// those naming a later one move down one. The combination objects do not move, so the
// references of the moved ones stay valid.
void RenumberGlobalReferences(int slot, int deleted)
{
    // With combination 2 deleted, an operand naming 2 loses its event, index and source, one
    // naming 4 now names 3, and one naming 1 is left alone. The lock covers the whole pass, so
    // other holders of it never see half the operands renumbered.
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    for (int k = 0; k < lists.GetGlobalCombCount(); ++k) {
        for (QVX_EventOperand& op : lists.GetGlobalComb(k)->operands) {
            if (op.kind != QVX_EventRefSourceComb || op.source != slot)
                continue;
            if (op.index == deleted) {
                op.event = nullptr;
                op.index = -1;
                op.source = -1;
            } else if (op.index > deleted) {
                --op.index;
            }
        }
    }
}

// Every formula is rebuilt, not just one, because a deletion shifts the indices that operands of
// other combinations refer to.
void RefreshAllFormulas(CEventCombWndBase& w)
{
    for (int i = 0; i < w.GetCombCount(); ++i)
        w.RefreshFormula(i);
}

void RefreshGlobalPane()
{
    if (IsEventCombPaneOpen()) {
        EventCombWndPtr->RefreshEventChoices();
        RefreshAllFormulas(*EventCombWndPtr);
    }
}

// Removes combination `index` of source `slot` with everything that shows it or refers to it.
void DeleteSourceCombination(int slot, int index)
{
    // The order matters. The grid rows and the statistics row go while the index still names the
    // doomed combination in the model; only then does the processor delete it. Operand lists and
    // formulas are refreshed afterwards, so they are built from the shortened list. The selection
    // is set to the index for the removal and ends at -1. An out-of-range index or a missing
    // processor changes nothing.
    QVX_SourceProcessor* p = GetSourceProcessor(slot);
    if (p == nullptr || index < 0 || index >= p->PeekCombinationCount())
        return;
    RenumberGlobalReferences(slot, index);
    CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, slot);
    const bool open = IsPaneWndOpen(w);
    if (open) {
        w->SetSelectedCombination(index);
        w->RemoveCombinationRows(index);
    }
    UpdateCombinationStat(CombStatUpdate::RemoveRow, slot, index, QVX_EventRefSourceComb);
    p->DeleteCombination(index);
    if (open) {
        w->RefreshEventChoices();
        RefreshAllFormulas(*w);
        w->SetSelectedCombination(-1);
    }
    // Runs even when the source's own pane is closed, since global operands may just have been
    // cleared or renumbered.
    RefreshGlobalPane();
}

} // namespace

// ---- the per-source pane ---------------------------------------------------------------------------

void CEventCombLitePropWnd::OnAddCombination()
{
    // Checks come first and change nothing when they fail. A behavioural source needs a tracking
    // mode and a single event, a photometry source only a single event, other sources neither.
    // Then the model grows, the open panes and the statistics view follow, and in the overlay
    // editions the mirrored sources and the records come last.
    QVX_SourceProcessor* p = GetProcessor();
    if (p == nullptr)
        return;
    const int slot = GetSourceIndex();
    if (IsBehavioralSource(slot)) {
        if (TrackingMode() == 0) {
            ShowWarning(kNoTrackingMode);
            return;
        }
        if (!HasAnySingleEvent()) {
            ShowWarning(kNoSingleEvents);
            return;
        }
    } else if (IsPhotometrySource(slot) && !HasAnySingleEvent()) {
        ShowWarning(kNoSingleEvents);
        return;
    }
    const int count = GetCombCount();
    if (count >= kMaxCombinations) {
        ShowWarning(kTooMany);
        return;
    }
    // Only the last combination is tested, so a new one cannot be added behind one whose operands
    // are still unset.
    if (count > 0 && !IsCombinationComplete(*GetComb(count - 1))) {
        ShowWarning(kLastIncomplete);
        return;
    }
    // Kept in an optional so that reset() can end the guard before the overlay records are
    // written; on the other paths it ends with the function.
    std::optional<PaneRefreshGuard> guard;
    guard.emplace();
    p->AddEventCombination();
    // The new combination is the last one, so its index is taken from the grown count: going from
    // 3 to 4 gives index 3.
    const int added = GetCombCount() - 1;
    AddLastCombinationRows();
    RefreshEventChoices();
    if (IsEventCombPaneOpen())
        EventCombWndPtr->RefreshEventChoices();
    UpdateCombinationStat(CombStatUpdate::AddRow, slot, added, QVX_EventRefSourceComb);
    if (!IsOverlayEdition())
        return;
    if (!IsMirrored()) {
        guard.reset();
        WriteRecord(added);
        return;
    }
    // Each mirrored source gains at most one combination, and only while it has fewer than this
    // one. If this source went from 3 to 4, one with 3 catches up, one with 4 is skipped, and one
    // with 2 reaches 3 and stays short.
    for (int i : MirroredSources()) {
        QVX_SourceProcessor* other = GetSourceProcessor(i);
        if (other->PeekCombinationCount() >= GetCombCount())
            continue;
        other->AddEventCombination();
        // The index is the other source's own last one, which differs from `added` when that
        // source was further behind.
        const int index = other->PeekCombinationCount() - 1;
        if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, i); IsPaneWndOpen(w)) {
            w->AddLastCombinationRows();
            w->RefreshEventChoices();
        }
        // The statistics view has rows for active sources only, so a slot at or past the active
        // count gets its combination without a row there.
        if (i < ActiveSourceCount())
            UpdateCombinationStat(CombStatUpdate::AddRow, i, index, QVX_EventRefSourceComb);
    }
    RefreshGlobalPane();
    // If a source is still shorter than slot 0, no record is written at all, because the index
    // `added` would not exist in each source alike.
    const bool disagree = BehaviourSourcesDisagree();
    guard.reset();
    if (disagree)
        return;
    for (int i : SourceSlots())
        if (IsBehavioralSource(i))
            UpdateOverlayRecord(10100, i, added, -1);
}

void CEventCombLitePropWnd::OnDeleteCombination()
{
    // The guard spans the whole deletion, including the refusals with a warning and the overlay
    // save.
    std::optional<PaneRefreshGuard> guard;
    guard.emplace();
    DeleteSelectedCombination();
}

void CEventCombLitePropWnd::RenumberCombinationReferences()
{
    RenumberGlobalReferences(GetSourceIndex(), m_selected);
}

void CEventCombLitePropWnd::DeleteSelectedCombination()
{
    // Refuses while another combination of this source, or a global one, still uses the selected
    // one as an operand. Otherwise it deletes here first, then in the mirrored sources, and saves
    // the overlay settings last. The index is copied up front because DeleteSourceCombination
    // resets m_selected when the pane is open.
    const int selected = m_selected;
    const int slot = GetSourceIndex();
    if (selected < 0 || selected >= GetCombCount())
        return;
    for (int k = 0; k < GetCombCount(); ++k) {
        if (k == selected)
            continue;
        for (const QVX_EventOperand& op : GetComb(k)->operands) {
            // A negative source also counts as this source. The warning shows k + 1, so index 2
            // appears as #3.
            if (IsOperandSet(op) && op.kind == QVX_EventRefSourceComb && op.index == selected &&
                (op.source < 0 || op.source == slot)) {
                ShowWarning(FormatText("Cannot delete selected combination event, since it is included into the Combination "
                                "Event #%d of each video source.",
                                k + 1));
                return;
            }
        }
    }
    {
        // The block releases the lists' lock before the deletion below, where
        // RenumberGlobalReferences takes it again.
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::scoped_lock lock(lists.GetLock());
        for (int k = 0; k < lists.GetGlobalCombCount(); ++k) {
            for (const QVX_EventOperand& op : lists.GetGlobalComb(k)->operands) {
                if (IsOperandSet(op) && op.kind == QVX_EventRefSourceComb && op.source == slot && op.index == selected) {
                    ShowWarning(FormatText("Cannot delete selected combination event, since it is included into the Global "
                                    "Combination Event #%d.",
                                    k + 1));
                    return;
                }
            }
        }
    }
    DeleteSourceCombination(slot, selected);
    if (IsOverlayEdition() && IsMirrored()) {
        // GetCombCount() is already the reduced count here. After going from 4 to 3, a mirrored
        // source with 4 loses the same index, while one with 3 is left as it is.
        for (int j : MirroredSources())
            if (CombCountOf(j) > GetCombCount())
                DeleteSourceCombination(j, selected);
        // Sources that still differ from slot 0 end the command without saving the overlay
        // settings.
        if (BehaviourSourcesDisagree()) {
            m_selected = -1;
            return;
        }
    }
    if (IsOverlayEdition()) {
        // The refreshing flag is cleared explicitly ahead of the save; when the toolbar command
        // led here, the guard of OnDeleteCombination is still alive.
        MainExperimentList().SetRefreshingPanes(false);
        PaneHost().SaveOverlaySettings();
    }
    m_selected = -1;
}

void CEventCombLitePropWnd::OnUpdateAddCombination(ui::CCmdUI* cmdUI)
{
    const int slot = GetSourceIndex();
    if (GetSource(slot) != nullptr && GetProcessor() != nullptr)
        cmdUI->Enable(GetCombCount() < kMaxCombinations && !IsEditLocked());
    // Tested last so that a workflow or playback lock overrides an Enable from the test above.
    if (IsWorkflowLocked(slot) || IsPlaybackLocked())
        cmdUI->Enable(FALSE);
}

void CEventCombLitePropWnd::OnUpdateDeleteCombination(ui::CCmdUI* cmdUI)
{
    const int slot = GetSourceIndex();
    // Depends on the count, not on a selection; with nothing selected the command itself returns
    // without effect.
    if (GetSource(slot) != nullptr && GetProcessor() != nullptr)
        cmdUI->Enable(GetCombCount() > 0 && !IsEditLocked());
    if (IsWorkflowLocked(slot) || IsPlaybackLocked())
        cmdUI->Enable(FALSE);
}

void CEventCombLitePropWnd::OnDeleteKey()
{
    // The key does not go through the toolbar's update handler, so the permission is tested here.
    if (m_selected >= 0 && IsDeleteKeyAllowed())
        DeleteSelectedCombination();
}

bool CEventCombLitePropWnd::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    using W = CEventCombLitePropWnd;
    // Built once and shared by all per-source panes; the entries hold member pointers, and passing
    // *this chooses the window that acts.
    static const ui::CommandMap<W> kMap{
        ui::CommandEntry<W>(ID_ADD_EVENT_COMB_LITE, &W::OnAddCombination),
        ui::UpdateEntry<W>(ID_ADD_EVENT_COMB_LITE, &W::OnUpdateAddCombination),
        ui::CommandEntry<W>(ID_DELETE_EVENT_COMB_LITE, &W::OnDeleteCombination),
        ui::UpdateEntry<W>(ID_DELETE_EVENT_COMB_LITE, &W::OnUpdateDeleteCombination),
    };
    return kMap.Route(*this, id, code, cmdUI);
}

// ---- the global pane ------------------------------------------------------------------------------

void CEventCombPropWnd::OnAddCombination()
{
    const CVantorEdition& edition = PaneEdition();
    // Only these editions require a tracking mode here, whereas the single-event test below
    // applies to all of them.
    if ((edition.HasEditionFlagDFIOrJ() || edition.IsTriggerBoxPhotometry()) && TrackingMode() == 0) {
        ShowWarning(kNoTrackingMode);
        return;
    }
    if (!HasAnySingleEvent()) {
        ShowWarning(kNoSingleEvents);
        return;
    }
    const int count = GetCombCount();
    if (count >= kMaxCombinations) {
        ShowWarning(kTooMany);
        return;
    }
    if (count > 0 && !IsCombinationComplete(*GetComb(count - 1))) {
        ShowWarning(kLastIncomplete);
        return;
    }
    AddGlobalEventComb();
    const int added = GetCombCount() - 1;
    AddLastCombinationRows();
    // Source -1 with the global kind addresses the global rows of the statistics view.
    UpdateCombinationStat(CombStatUpdate::AddRow, -1, added, QVX_EventRefGlobalComb);
    RefreshEventChoices();
    WriteRecord(added);
}

void CEventCombPropWnd::DeleteSelectedCombination()
{
    const int selected = m_selected;
    if (selected < 0 || selected >= GetCombCount())
        return;
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::scoped_lock lock(lists.GetLock());
        for (int k = 0; k < lists.GetGlobalCombCount(); ++k) {
            // A combination's own operands do not block its deletion, since they disappear with
            // it.
            if (k == selected)
                continue;
            for (const QVX_EventOperand& op : lists.GetGlobalComb(k)->operands) {
                if (IsOperandSet(op) && op.kind == QVX_EventRefGlobalComb && op.index == selected) {
                    ShowWarning(FormatText("Cannot delete selected combination event, since it is included into the "
                                    "Combination Event #%d of each video source.",
                                    k + 1));
                    return;
                }
            }
        }
    }
    // Both views drop the row while the index is still valid in the model. The lists' lock was
    // released at the end of the block above, before any source lock is taken.
    RemoveCombinationRows(selected);
    UpdateCombinationStat(CombStatUpdate::RemoveRow, -1, selected, QVX_EventRefGlobalComb);
    // The list's delete clears and renumbers the references to global combinations (once);
    // every frame thread is kept out by its source's lock, taken in slot order.
    const std::vector<int> slots = SourceSlots();
    for (int s : slots)
        GetSourceProcessor(s)->Lock();
    DeleteGlobalEventComb(selected);
    // Unlocks the same stored slots in reverse order, so each lock taken above is released exactly
    // once.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
        GetSourceProcessor(*it)->Unlock();
    // Choices and formulas are rebuilt after the delete, when the remaining operands already carry
    // their new indices.
    RefreshEventChoices();
    RefreshAllFormulas(*this);
    m_selected = -1;
    if (IsOverlayEdition()) {
        MainExperimentList().SetRefreshingPanes(false);
        PaneHost().SaveOverlaySettings();
    }
}

void CEventCombPropWnd::OnUpdateAddCombination(ui::CCmdUI* cmdUI)
{
    // Uses the same limit that OnAddCombination checks again before it adds.
    UpdateStandardCommand(cmdUI, -1, GetCombCount() < kMaxCombinations);
}

void CEventCombPropWnd::OnUpdateDeleteCombination(ui::CCmdUI* cmdUI)
{
    UpdateStandardCommand(cmdUI, -1, GetCombCount() > 0);
}

void CEventCombPropWnd::OnDeleteKey()
{
    if (m_selected >= 0 && IsDeleteKeyAllowed())
        DeleteSelectedCombination();
}

bool CEventCombPropWnd::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    using W = CEventCombPropWnd;
    static const ui::CommandMap<W> kMap{
        ui::CommandEntry<W>(ID_ADD_EVENT_COMB, &W::OnAddCombination),
        ui::UpdateEntry<W>(ID_ADD_EVENT_COMB, &W::OnUpdateAddCombination),
        ui::CommandEntry<W>(ID_DELETE_EVENT_COMB, &W::OnDeleteCombination),
        ui::UpdateEntry<W>(ID_DELETE_EVENT_COMB, &W::OnUpdateDeleteCombination),
    };
    return kMap.Route(*this, id, code, cmdUI);
}
