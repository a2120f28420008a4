// Value changes in the combination panes: names, colours, operations, operands, output lines,
// signal types and pulse durations, with their refusals, the copies to the other behaviour-
// tracking sources and the records of the current overlay.
#include "vantor3/panes/defanalysis/eventcomb.h"

#include "platform/ui/winapp.h"
#include "vantor3/core/packedid.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defanalysis/defservices.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"

#include <QSlider>

#include <cmath>
#include <mutex>

using namespace defcomb;

namespace {

// Record id for a combination that belongs to one source; UpdateOverlayRecord gets it with the
// source slot and the combination index.
constexpr std::uint16_t kRecordSourceComb = 10100;
// Global combinations are recorded under their own id, with -1 where the source slot would stand.
constexpr std::uint16_t kRecordGlobalComb = 10101;

// A row that is not an enum gives 0. The event handlers turn that into list index -2 and refuse
// it, and EditSignalType matches neither 1 nor 2, so nothing is stored.
int EnumValue(ui::CPropertyGridItem* item)
{
    auto* e = dynamic_cast<ui::CPropertyGridItemEnum*>(item);
    return e != nullptr ? e->GetEnum() : 0;
}

// The operand number is zero-based in the code and one-based in the text: which 0 is reported as
// "Event 1".
std::string UnselectMessage(int which)
{
    return FormatText("Cannot unselect \"Event %d\" item, since this combination event is used in other events. If the item "
               "is unselected, this combination event and other combinations where it is used will stop happening.",
               which + 1);
}

// The chosen label fills the first and third places, the edited one the second and fourth.
// Choosing EC2 while editing EC1 reads "EC2 cannot be used in EC1, since EC2 already depends on
// EC1".
std::string LoopMessage(const std::string& chosen, const std::string& edited)
{
    return FormatText("Combination event %s cannot be used in combination event %s, since %s already depends on %s.",
               chosen.c_str(), edited.c_str(), chosen.c_str(), edited.c_str());
}

// Both operands name the same kind and index and are both defined or both undefined.
bool SameOperand(const QVX_EventOperand& a, const QVX_EventOperand& b)
{
    // The source field is left out on purpose. Each mirrored copy refers to events of its own
    // slot, so the field differs between copies that otherwise agree.
    return IsOperandSet(a) == IsOperandSet(b) && a.kind == b.kind && a.index == b.index;
}

} // namespace

// ---- edits both panes share --------------------------------------------------------------------

void CEventCombWndBase::EditColor(int b, shell::CQVXCustomColorCheckBoxItem& item, bool recordAfterCancel)
{
    // One notification serves both parts of the row, the swatch and the tick. The item's click
    // flag tells them apart, and a swatch click is handled completely before the tick is looked
    // at.
    QVX_EventComb* c = GetComb(b);
    if (c == nullptr)
        return;
    if (item.IsColorClicked()) {
        // Cleared before the dialog opens; left set, the next change of the tick would be taken
        // for another click on the swatch.
        item.SetColorClicked(false);
        ui::ColorRequest request;
        request.initial = c->color;
        const std::optional<COLORREF> chosen = ui::CurrentPrompts().PickColor(request);
        if (chosen) {
            // The lock covers just the assignment. It is not held while the colour dialog waits
            // for the user, which would block whoever else needs the model.
            LockModel();
            c->color = *chosen;
            UnlockModel();
            item.SetColor(GetRValue(*chosen), GetGValue(*chosen), GetBValue(*chosen));
            item.RedrawGrid();
            WriteRecord(b);
        } else if (recordAfterCancel) {
            // The global pane passes true and so writes a record even when the dialog is
            // cancelled; the per-source pane passes false and writes nothing then.
            WriteRecord(b);
        }
        return;
    }
    if (item.GetCheck()) {
        LockModel();
        c->animated = 1;
        // Ticking also stores the colour the swatch shows, so model and row agree from the moment
        // animation starts.
        c->color = RGB(item.GetRed(), item.GetGreen(), item.GetBlue());
        UnlockModel();
    } else {
        LockModel();
        // Unticking leaves the stored colour alone, so a later tick can bring the same one back.
        // The statistics are told to clear the state of this combination.
        c->animated = 0;
        UnlockModel();
        StatCall(CombStatUpdate::ClearState, b);
    }
    WriteRecord(b);
}

// Returns true only when the choice was stored. On a refusal the rows are drawn again from the
// model, which puts the former entry back.
bool CEventCombWndBase::EditOutput(int b, int option)
{
    QVX_EventComb* c = GetComb(b);
    if (c == nullptr)
        return false;
    if (option == kPleaseSelectValue) {
        // Line -1 stands for no output; ShowOutputRows then hides the signal type and pulse
        // duration rows and marks the output row red.
        SetOutputLine(b, -1);
        StatCall(CombStatUpdate::FillRow, b);
    } else {
        // The list offers channel k under value k + 2, because the placeholder comes first. Option
        // 5 is therefore channel 3, which ChannelToIndex turns into a line.
        const int line = CombTrigBox::ChannelToIndex(option - 2);
        std::string warning;
        // A negative line ends the test before IsOutputLineInUse runs, so the warning stays empty
        // and the refusal is silent. A line already taken is refused with the text filled in by
        // the call.
        if (line < 0 || IsOutputLineInUse(line, b, StatKind(), StatSource(), &warning)) {
            if (!warning.empty())
                ShowWarning(warning);
            ShowOutputRows(b);
            return false;
        }
        SetOutputLine(b, line);
        StatCall(CombStatUpdate::FillRow, b);
    }
    ShowOutputRows(b);
    WriteRecord(b);
    return true;
}

// The row's options are one above the stored type: option 1 stores 0 for a pulse, option 2 stores
// 1 for a level. The level is accepted only when the combination has an output line.
void CEventCombWndBase::EditSignalType(int b, int option)
{
    QVX_EventComb* c = GetComb(b);
    ui::CPropertyGridItem* signal = FindCombItem(b, kCodeSignalType);
    if (c == nullptr || signal == nullptr)
        return;
    if (option == 1) {
        SetSignalType(b, 0);
        ShowOutputRows(b);
        // Set after ShowOutputRows, since that call puts its own description on the same row and
        // would replace this one.
        signal->SetDescription("Digital output signal is a pulse");
    } else if (option == 2 && c->outputLine >= 0) {
        SetSignalType(b, 1);
        ShowOutputRows(b);
        CombTrigBox& box = TheCombTrigBox();
        // The level text depends on the flag the box holds for this line. When the box does not
        // report mode 1 for the line, the description is emptied.
        signal->SetDescription(box.GetOutputMode(c->outputLine) == 1
                                   ? LevelSignalDescription(c->label, box.GetLevelFlag(c->outputLine))
                                   : std::string());
    } else {
        // "Level" without an output line changes nothing.
        ShowOutputRows(b);
        // Nothing was stored, so the record is skipped too; ShowOutputRows has already put the row
        // back to the stored type.
        return;
    }
    WriteRecord(b);
}

// ---- the per-source pane -----------------------------------------------------------------------------

bool CEventCombLitePropWnd::IsMirrored() const
{
    // Edits are copied to other sources only if both hold: the overlay edition is running and this
    // pane's own source is a behaviour-tracking one.
    return IsOverlayEdition() && IsBehaviorTrackingSource(GetSourceIndex());
}

// The own slot is left out, since the caller has already changed it. With slots 0, 1 and 3
// tracking behaviour and the pane on 1, the result is 0 and 3.
std::vector<int> CEventCombLitePropWnd::MirroredSources() const
{
    std::vector<int> out;
    if (!IsMirrored())
        return out;
    for (int i : SourceSlots())
        if (i != GetSourceIndex() && IsBehaviorTrackingSource(i))
            out.push_back(i);
    return out;
}

// Writes records for the whole group of behaviour-tracking sources or for none. Combination b of
// slot 0 is the reference, and agree compares just the property that was edited, so differences in
// other properties do not hold the records back.
template <class Agree>
void CEventCombLitePropWnd::WriteMirroredRecords(int b, Agree agree)
{
    std::vector<int> sources;
    // SourceSlots lists only slots that have a processor, which is why the loops below use
    // GetSourceProcessor(i) without a null test.
    for (int i : SourceSlots())
        if (IsBehaviorTrackingSource(i))
            sources.push_back(i);
    const QVX_SourceProcessor* p0 = GetSourceProcessor(0);
    const auto* ref = p0 != nullptr ? static_cast<const QVX_EventComb*>(p0->PeekCombination(b)) : nullptr;
    if (ref == nullptr)
        return;
    for (int i : sources) {
        // Slot 0 supplies the reference, so comparing it with itself would tell nothing.
        if (i == 0)
            continue;
        const auto* c = static_cast<const QVX_EventComb*>(GetSourceProcessor(i)->PeekCombination(b));
        // One source that lacks the combination or differs from slot 0 stops everything before the
        // first write. With sources 0, 1 and 2, a mismatch in 2 leaves 0 and 1 without a record as
        // well.
        if (c == nullptr || !agree(*c, *ref))
            return;
    }
    // This loop includes slot 0 and the pane's own source, so callers need no separate WriteRecord
    // after it.
    for (int i : sources)
        UpdateOverlayRecord(kRecordSourceComb, i, b, -1);
}

// The shared EditOutput stores through this method. A slot without a processor makes the call do
// nothing.
void CEventCombLitePropWnd::SetOutputLine(int b, int line)
{
    if (QVX_SourceProcessor* p = GetProcessor())
        p->SetCombinationBitNumber(b, line);
}

void CEventCombLitePropWnd::SetSignalType(int b, int type)
{
    if (QVX_SourceProcessor* p = GetProcessor())
        p->SetCombinationSignalType(b, type);
}

void CEventCombLitePropWnd::SetPulseDuration(int b, double seconds)
{
    if (QVX_SourceProcessor* p = GetProcessor())
        p->SetCombinationPulseDuration(b, seconds);
}

// Resets the running state in the processor first and then switches off the output line, if the
// combination has one. Without a line, the box is not touched.
void CEventCombLitePropWnd::ResetCombination(int b)
{
    QVX_SourceProcessor* p = GetProcessor();
    if (p == nullptr)
        return;
    p->ResetCombinationState(b);
    if (const QVX_EventComb* c = GetComb(b); c != nullptr && c->outputLine >= 0)
        TheCombTrigBox().SwitchOutputOff(c->outputLine);
}

// Addresses the record by this pane's slot. The edition is not tested here, whereas the global
// pane's version returns early outside the overlay edition.
void CEventCombLitePropWnd::WriteRecord(int b)
{
    UpdateOverlayRecord(kRecordSourceComb, GetSourceIndex(), b, -1);
}

// Tells whether unselecting an operand of b would break something else. Two places can refer to b:
// other combinations of the same source, and the global combinations.
bool CEventCombLitePropWnd::IsUsedAsOperand(int b) const
{
    const int slot = GetSourceIndex();
    const int n = GetCombCount();
    for (int k = 0; k < n; ++k) {
        if (k == b)
            continue;
        for (const QVX_EventOperand& op : GetComb(k)->operands)
            if (op.kind == QVX_EventRefSourceComb && op.index == b && (op.source < 0 || op.source == slot))
                return true;
    }
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // The lock is held for the whole scan, so the count and the combinations read by index stay
    // consistent.
    std::scoped_lock lock(lists.GetLock());
    for (int k = 0; k < lists.GetGlobalCombCount(); ++k)
        for (const QVX_EventOperand& op : lists.GetGlobalComb(k)->operands)
            if (op.kind == QVX_EventRefSourceComb && op.source == slot && op.index == b)
                return true;
    return false;
}

// Dispatches on the row code. Name and colour edits return from their case and leave the running
// state alone, while the cases that break go on to the reset at the end.
void CEventCombLitePropWnd::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    if (item == nullptr)
        return;
    // Row ids pack the combination index in the high half and the row code in the low half, as
    // AddRow builds them: id 0x00020005 is row code 5 of combination 2.
    const int b = static_cast<int>(PackedIdHigh16(item->GetID()));
    const int code = static_cast<int>(PackedIdLow16(item->GetID()));
    QVX_EventComb* c = GetComb(b);
    if (c == nullptr)
        return;
    switch (code) {
    case kCodeName: {
        const std::string text = item->GetValue();
        if (text.empty()) {
            ShowWarning("Event combination name can not be blank.");
            // A refused name is replaced in the row by the stored one, so the grid does not show
            // text the model lacks.
            item->SetValue(c->name);
        } else if (IsEventNameUnique(b, GetSourceIndex(), text, QVX_EventRefSourceComb)) {
            LockModel();
            c->SetName(text);
            UnlockModel();
            // Read back from the model, so the row shows what SetName kept rather than what was
            // typed.
            item->SetValue(c->name);
            StatCall(CombStatUpdate::RefreshRow, b);
            // The global pane offers this source's combinations as operands, so its lists hold the
            // old name until they are rebuilt. The same goes for the other combinations of this
            // pane.
            if (IsEventCombPaneOpen())
                EventCombWndPtr->RefreshEventChoices();
            RefreshEventChoices();
            WriteRecord(b);
        } else {
            ShowWarning("Event combination name must be unique.");
            item->SetValue(c->name);
        }
        return;
    }
    case kCodeColor:
        if (auto* color = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(item))
            EditColor(b, *color, false);
        return;
    case kCodeOperation:
        OnOperationChanged(b, EnumValue(item));
        break;
    case kCodeEvent1:
    case kCodeEvent2:
        OnEventChanged(b, code == kCodeEvent1 ? 0 : 1, EnumValue(item));
        break;
    case kCodeOutput:
        EditOutput(b, EnumValue(item));
        break;
    case kCodeSignalType:
        OnSignalTypeChanged(b, EnumValue(item));
        break;
    case kCodePulseDuration:
        OnPulseDurationChanged(b, EnumValue(item));
        break;
    default:
        return;
    }
    // Reached also when a handler refused the choice. The output, state and statistics of the
    // combination start afresh, so results under the former settings do not linger.
    ResetCombination(b);
    StatCall(CombStatUpdate::ResetEvent, b);
}

// Stores the operation here, refreshes what depends on it, and repeats both for the other
// behaviour-tracking sources when the pane is mirrored. An option that maps to no operation just
// restores the row.
void CEventCombLitePropWnd::OnOperationChanged(int b, int option)
{
    QVX_EventComb* c = GetComb(b);
    const int operation = OperationOfOption(option);
    if (c == nullptr || operation < 0) {
        ShowOperationRows(b);
        return;
    }
    // Shared by this source and its twins. It locks the processor it is given, so each combination
    // must be passed with its own processor.
    auto apply = [operation](QVX_SourceProcessor& p, QVX_EventComb& comb) {
        QVX_ProcessorLock lock(p);
        comb.operation = operation;
        // NOT works on the first operand alone, so the second is cleared. Switching from AND to
        // NOT and back to AND therefore leaves Event 2 to be chosen again.
        if (operation == QVX_CombNot) {
            QVX_EventOperand& op = comb.operands[1];
            op.event = nullptr;
            op.index = -1;
            op.source = -1;
        }
    };
    // The processor cannot be null here, because GetComb obtained c through it.
    apply(*GetProcessor(), *c);
    ShowOperationRows(b);
    SelectEventChoice(b, 1);
    // Every formula is composed again, since other combinations may use this one as an operand;
    // the global ones may do so too.
    for (int i = 0; i < GetCombCount(); ++i)
        RefreshFormula(i);
    if (IsEventCombPaneOpen())
        for (int i = 0; i < EventCombWndPtr->GetCombCount(); ++i)
            EventCombWndPtr->RefreshFormula(i);
    StatCall(CombStatUpdate::RefreshTargetCells, b);

    if (!IsMirrored()) {
        // Written here too, so that the change is kept with the overlay.
        WriteRecord(b);
        return;
    }
    for (int i : MirroredSources()) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        auto* twin = const_cast<QVX_EventComb*>(static_cast<const QVX_EventComb*>(p->PeekCombination(b)));
        // A twin that already has the operation is skipped along with its pane, so its second
        // operand and rows stay as they are.
        if (twin == nullptr || twin->operation == operation)
            continue;
        apply(*p, *twin);
        if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, i); IsPaneWndOpen(w)) {
            w->ShowOperationRows(b);
            w->SelectEventChoice(b, 1);
            for (int k = 0; k < w->GetCombCount(); ++k)
                w->RefreshFormula(k);
        }
        UpdateCombinationStat(CombStatUpdate::RefreshTargetCells, i, b, QVX_EventRefSourceComb);
    }
    WriteMirroredRecords(b, [](const QVX_EventComb& a, const QVX_EventComb& ref) { return a.operation == ref.operation; });
}

// Returns false when the choice is refused, and OnEventChanged then puts the row back. A warning
// appears only for an incomplete or a looping combination; a vanished event is refused silently.
bool CEventCombLitePropWnd::ApplyEventChoice(int b, int which, const EventChoice& choice)
{
    QVX_SourceProcessor* p = GetProcessor();
    QVX_EventComb* c = GetComb(b);
    if (p == nullptr || c == nullptr)
        return false;
    const int slot = GetSourceIndex();
    if (choice.kind == QVX_EventRefSource)
        return p->PeekEvent(choice.index) != nullptr && p->SetCombinationOperand(b, which, QVX_EventRefSource, slot, choice.index);
    // A combination of one source takes events and combinations of that source only; a global
    // combination cannot be its operand.
    if (choice.kind != QVX_EventRefSourceComb)
        return false;
    const QVX_EventComb* target = GetComb(choice.index);
    if (target == nullptr)
        return false;
    // An empty message means the chosen combination has the operands it needs. One that is itself
    // unfinished may not be built upon.
    const std::string message = IncompleteOperandMessage(*target, true);
    if (!message.empty()) {
        ShowWarning(message);
        return false;
    }
    // The processor does the dependency test for its own combinations, and its refusal at this
    // point is reported to the user as a loop.
    if (!p->SetCombinationOperand(b, which, QVX_EventRefSourceComb, slot, choice.index)) {
        ShowWarning(LoopMessage(target->label, c->label));
        return false;
    }
    return true;
}

// Three stages: store the operand here, refresh the row and the formulas, then copy the choice to
// the mirrored sources. A refusal leaves before the second stage, so neither copies nor records
// are made.
void CEventCombLitePropWnd::OnEventChanged(int b, int which, int option)
{
    QVX_SourceProcessor* p = GetProcessor();
    QVX_EventComb* c = GetComb(b);
    if (p == nullptr || c == nullptr)
        return;
    const std::vector<EventChoice> choices = GetEventChoices(b, which);
    EventChoice chosen;
    if (option == kPleaseSelectValue) {
        // Emptying an operand of a combination that others use would leave them resting on an
        // undefined one, so it is refused and the row restored.
        if (IsUsedAsOperand(b)) {
            ShowWarning(UnselectMessage(which));
            SelectEventChoice(b, which);
            return;
        }
        p->SetCombinationOperand(b, which, QVX_EventRefNone, -1, -1);
    } else {
        // Options follow the placeholder, so option 4 is choices[2]. The range test also catches
        // 0, which EnumValue gives for a row that is no enum.
        const int k = option - 2;
        if (k < 0 || k >= static_cast<int>(choices.size()) || !ApplyEventChoice(b, which, choices[static_cast<std::size_t>(k)])) {
            SelectEventChoice(b, which);
            return;
        }
        chosen = choices[static_cast<std::size_t>(k)];
    }
    SelectEventChoice(b, which);
    for (int i = 0; i < GetCombCount(); ++i)
        RefreshFormula(i);
    if (IsEventCombPaneOpen())
        for (int i = 0; i < EventCombWndPtr->GetCombCount(); ++i)
            EventCombWndPtr->RefreshFormula(i);

    if (!IsMirrored()) {
        WriteRecord(b);
        return;
    }
    for (int i : MirroredSources()) {
        QVX_SourceProcessor* other = GetSourceProcessor(i);
        const auto* twin = static_cast<const QVX_EventComb*>(other->PeekCombination(b));
        if (twin == nullptr)
            continue;
        // The counterpart is found by index: event 3 here is matched with event 3 of the other
        // source, whatever its name.
        const QVX_TrackEventBasic* target = nullptr;
        if (chosen.kind == QVX_EventRefSource)
            target = other->PeekEvent(chosen.index);
        else if (chosen.kind == QVX_EventRefSourceComb)
            target = other->PeekCombination(chosen.index);
        // A null target never counts as already set, so an unselect is passed on to each twin.
        if (twin->operands[which].event == target && target != nullptr)
            continue;
        if (chosen.kind == QVX_EventRefNone)
            other->SetCombinationOperand(b, which, QVX_EventRefNone, -1, -1);
        else
            other->SetCombinationOperand(b, which, chosen.kind, i, chosen.index);
        if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, i); IsPaneWndOpen(w)) {
            w->SelectEventChoice(b, which);
            for (int k = 0; k < w->GetCombCount(); ++k)
                w->RefreshFormula(k);
        }
    }
    WriteMirroredRecords(b, [which](const QVX_EventComb& a, const QVX_EventComb& ref) {
        return SameOperand(a.operands[which], ref.operands[which]);
    });
}

void CEventCombLitePropWnd::OnPulseDurationChanged(int b, int option)
{
    const double seconds = PulseDurationOfOption(option);
    // An option that stands for no duration gives zero or less; the stored value stays and the row
    // is drawn again from it.
    if (seconds <= 0.0) {
        ShowOutputRows(b);
        return;
    }
    SetPulseDuration(b, seconds);
    ShowOutputRows(b);
    if (!IsMirrored()) {
        // Written here too, so that the change is kept with the overlay.
        WriteRecord(b);
        return;
    }
    for (int i : MirroredSources()) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        const auto* twin = static_cast<const QVX_EventComb*>(p->PeekCombination(b));
        // Durations are doubles, so they are compared with a tolerance of 1e-5 s, far below the
        // 0.1 s between the closest options. WriteMirroredRecords uses the same limit, so a twin
        // skipped here also counts as agreeing there.
        if (twin == nullptr || std::fabs(twin->pulseDuration - seconds) < 1e-5)
            continue;
        p->SetCombinationPulseDuration(b, seconds);
        if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, i); IsPaneWndOpen(w))
            w->ShowOutputRows(b);
    }
    WriteMirroredRecords(b, [](const QVX_EventComb& a, const QVX_EventComb& ref) {
        return std::fabs(a.pulseDuration - ref.pulseDuration) < 1e-5;
    });
}

// ---- the global pane ------------------------------------------------------------------------------

void CEventCombPropWnd::SetOutputLine(int b, int line)
{
    SetGlobalCombOutputLine(b, line);
}

void CEventCombPropWnd::SetSignalType(int b, int type)
{
    SetGlobalCombSignalType(b, type);
}

void CEventCombPropWnd::SetPulseDuration(int b, double seconds)
{
    SetGlobalCombPulseDuration(b, seconds);
}

// The output is handled first, before the lock is taken for the state reset. The combination is
// looked up again under the lock and may turn out to be null.
void CEventCombPropWnd::ResetCombination(int b)
{
    ApplyGlobalCombOutput(b, true);
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    if (QVX_EventComb* c = lists.GetGlobalComb(b))
        c->ResetState();
}

void CEventCombPropWnd::WriteRecord(int b)
{
    // Outside the overlay edition the call has no effect, so the edit handlers can call it without
    // testing the edition.
    if (!IsOverlayEdition())
        return;
    MainExperimentList().SetRefreshingPanes(false);
    UpdateOverlayRecord(kRecordGlobalComb, -1, b, -1);
}

// Searches the global combinations alone, since the per-source pane refuses global ones as
// operands. Such operands are stored with source -1, which the test relies on.
bool CEventCombPropWnd::IsUsedAsOperand(int b) const
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    for (int k = 0; k < lists.GetGlobalCombCount(); ++k) {
        if (k == b)
            continue;
        for (const QVX_EventOperand& op : lists.GetGlobalComb(k)->operands)
            if (op.kind == QVX_EventRefGlobalComb && op.source < 0 && op.index == b)
                return true;
    }
    return false;
}

// Same dispatch as in the per-source pane, but without copies to other sources, as the global list
// exists once.
void CEventCombPropWnd::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    if (item == nullptr)
        return;
    const int b = static_cast<int>(PackedIdHigh16(item->GetID()));
    const int code = static_cast<int>(PackedIdLow16(item->GetID()));
    QVX_EventComb* c = GetComb(b);
    if (c == nullptr)
        return;
    switch (code) {
    case kCodeName: {
        const std::string text = item->GetValue();
        if (text.empty()) {
            ShowWarning("Event combination name can not be blank.");
            item->SetValue(c->name);
            return;
        }
        if (IsEventNameUnique(b, -1, text, QVX_EventRefGlobalComb)) {
            LockModel();
            c->SetName(text);
            UnlockModel();
            item->SetValue(c->name);
            StatCall(CombStatUpdate::RefreshRow, b);
            // Only this pane's lists are rebuilt, because the per-source panes do not offer global
            // combinations.
            RefreshEventChoices();
        } else {
            ShowWarning("Event combination name must be unique.");
            item->SetValue(c->name);
        }
        // Runs after an accepted name and after a duplicate one; a blank name has already
        // returned.
        WriteRecord(b);
        return;
    }
    case kCodeColor:
        if (auto* color = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(item))
            EditColor(b, *color, true);
        return;
    case kCodeOperation: {
        const int operation = OperationOfOption(EnumValue(item));
        if (operation >= 0) {
            LockModel();
            c->operation = operation;
            // As in the per-source pane, NOT drops the second operand. It happens under the same
            // lock as the new operation, so a reader holding the lock does not see NOT with a
            // leftover Event 2.
            if (operation == QVX_CombNot) {
                c->operands[1].event = nullptr;
                c->operands[1].index = -1;
                c->operands[1].source = -1;
            }
            UnlockModel();
            ShowOperationRows(b);
            SelectEventChoice(b, 1);
            for (int i = 0; i < GetCombCount(); ++i)
                RefreshFormula(i);
            StatCall(CombStatUpdate::RefreshTargetCells, b);
            WriteRecord(b);
        } else {
            ShowOperationRows(b);
        }
        break;
    }
    case kCodeEvent1:
    case kCodeEvent2:
        OnEventChanged(b, code == kCodeEvent1 ? 0 : 1, EnumValue(item));
        break;
    case kCodeOutput:
        EditOutput(b, EnumValue(item));
        break;
    case kCodeSignalType:
        OnSignalTypeChanged(b, EnumValue(item));
        break;
    case kCodePulseDuration: {
        const double seconds = PulseDurationOfOption(EnumValue(item));
        // The record is written only for a real duration, while the rows are drawn again either
        // way.
        if (seconds > 0.0) {
            SetPulseDuration(b, seconds);
            WriteRecord(b);
        }
        ShowOutputRows(b);
        break;
    }
    default:
        return;
    }
    ResetCombination(b);
    StatCall(CombStatUpdate::ResetEvent, b);
}

// Resolves the choice to a live object, checks it, and only then writes the operand. Every refusal
// comes before the first write, so the old operand stays whole.
bool CEventCombPropWnd::ApplyEventChoice(int b, int which, const EventChoice& choice)
{
    QVX_EventComb* c = GetComb(b);
    if (c == nullptr)
        return false;
    // Event 1's refusals end without the full stop, Event 2's with it.
    const bool fullStop = which == 1;
    QVX_TrackEventBasic* target = nullptr;
    int source = choice.source;
    switch (choice.kind) {
    case QVX_EventRefSource:
        // The source may have lost its processor since the list was made; target then stays null
        // and the choice is refused without a warning.
        if (QVX_SourceProcessor* p = GetSourceProcessor(choice.source))
            target = const_cast<QVX_TrackEventBasic*>(p->PeekEvent(choice.index));
        break;
    case QVX_EventRefSourceComb:
        if (QVX_SourceProcessor* p = GetSourceProcessor(choice.source))
            target = const_cast<QVX_TrackEventBasic*>(p->PeekCombination(choice.index));
        break;
    case QVX_EventRefGlobalComb:
        target = GetComb(choice.index);
        source = -1;
        break;
    default:
        return false;
    }
    if (target == nullptr)
        return false;
    // Plain source events have no operands, so the tests for completeness and loops apply to
    // combinations only.
    if (choice.kind != QVX_EventRefSource) {
        const auto* comb = static_cast<const QVX_EventComb*>(target);
        const std::string message = IncompleteOperandMessage(*comb, fullStop);
        if (!message.empty()) {
            ShowWarning(message);
            return false;
        }
        // If EC1 uses EC2 and the user picks EC1 as an operand of EC2, the walk from index 0
        // reaches index 1 and the choice is refused. Picking the combination itself is caught the
        // same way.
        if (choice.kind == QVX_EventRefGlobalComb && GlobalCombReaches(choice.index, b)) {
            ShowWarning(LoopMessage(comb->label, c->label));
            return false;
        }
    }
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // Taken after the last warning, so no message box is open while the lists are locked. The four
    // fields change under one lock and stay consistent for readers that take it.
    std::scoped_lock lock(lists.GetLock());
    QVX_EventOperand& op = c->operands[which];
    op.event = target;
    op.index = choice.index;
    op.source = source;
    op.kind = choice.kind;
    return true;
}

void CEventCombPropWnd::OnEventChanged(int b, int which, int option)
{
    QVX_EventComb* c = GetComb(b);
    if (c == nullptr)
        return;
    const std::vector<EventChoice> choices = GetEventChoices(b, which);
    if (option == kPleaseSelectValue) {
        if (IsUsedAsOperand(b)) {
            ShowWarning(UnselectMessage(which));
            SelectEventChoice(b, which);
            return;
        }
        LockModel();
        // A default operand replaces all fields at once, so no part of the former reference stays
        // behind.
        c->operands[which] = QVX_EventOperand{};
        UnlockModel();
    } else {
        const int k = option - 2;
        if (k < 0 || k >= static_cast<int>(choices.size()) || !ApplyEventChoice(b, which, choices[static_cast<std::size_t>(k)])) {
            SelectEventChoice(b, which);
            return;
        }
    }
    // The row is selected again from the model, which also updates its red mark, and then the
    // formulas follow, as others may contain this combination.
    SelectEventChoice(b, which);
    for (int i = 0; i < GetCombCount(); ++i)
        RefreshFormula(i);
    WriteRecord(b);
}
