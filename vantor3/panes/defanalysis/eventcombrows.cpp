// The rows of the combination panes, their operand lists, formula and marks, the builds and
// the pane objects.
#include "vantor3/panes/defanalysis/eventcomb.h"

#include "vantor3/core/packedid.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/panes/defanalysis/defservices.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"

#include <QSlider>

#include <memory>
#include <mutex>

using namespace defcomb;

namespace {

// A COLORREF keeps red in its lowest byte, so 255 equals RGB(255, 0, 0).
constexpr COLORREF kMarkColor = 255; // red
constexpr COLORREF kTintValueBack = RGB(255, 233, 210);
constexpr COLORREF kTintCaptionBack = RGB(255, 201, 147);

// Gives the row its id and description before handing it to the category, which takes ownership.
// The returned pointer is borrowed and ends with the row.
template <class T>
T* AddRow(ui::CPropertyGridItem* category, std::unique_ptr<T> item, int i, int code, const std::string& description)
{
    item->SetID(MakePackedId16x16(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(code)));
    item->SetDescription(description);
    return category->AddChildItem(std::move(item));
}

shell::CQVXCustomEnumItem* AsEnum(ui::CPropertyGridItem* item)
{
    return dynamic_cast<shell::CQVXCustomEnumItem*>(item);
}

// Numbers the texts from 1 in the order given, so {"Pulse", "Level"} become 1 and 2.
// EditSignalType and the option helpers count on these values; changing the order of a list
// changes what each entry means.
void SetEnumOptions(ui::CPropertyGridItem* item, std::initializer_list<const char*> texts)
{
    int value = 1;
    for (const char* t : texts)
        item->GetConstraints()->AddConstraint(t, value++);
}

} // namespace

// ---- rows ---------------------------------------------------------------------------------------

ui::CPropertyGridItem* CEventCombWndBase::FindCombItem(int i, int code) const
{
    // A negative index cast to unsigned would no longer fit the high half of the id, so it is
    // turned away first.
    if (i < 0)
        return nullptr;
    return FindItem(MakePackedId16x16(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(code)));
}

// An index out of range yields a shared empty list rather than an error. The reference points into
// m_choices and is good only until that vector changes, which is why the edit handlers copy the
// list.
const std::vector<EventChoice>& CEventCombWndBase::GetEventChoices(int i, int which) const
{
    static const std::vector<EventChoice> kNone;
    if (i < 0 || i >= static_cast<int>(m_choices.size()) || which < 0 || which > 1)
        return kNone;
    return m_choices[static_cast<std::size_t>(i)][static_cast<std::size_t>(which)];
}

// Only grows the vector. Shrinking is left to RemoveCombinationRows, which erases the right entry
// instead of the last one.
void CEventCombWndBase::EnsureChoiceSlots()
{
    const int n = GetCombCount();
    if (static_cast<int>(m_choices.size()) < n)
        m_choices.resize(static_cast<std::size_t>(n));
}

// Works in the photometry edition only; in others the rows keep their default colours.
void CEventCombWndBase::ApplyTint(ui::CPropertyGridItem* item) const
{
    if (!PaneEdition().IsPhotometrySystem())
        return;
    item->SetValueTextColor(RGB(0, 0, 0));
    item->SetCaptionTextColor(RGB(0, 0, 0));
    item->SetValueBackColor(kTintValueBack);
    item->SetCaptionBackColor(kTintCaptionBack);
}

void CEventCombWndBase::ApplyValueMark(ui::CPropertyGridItem* item, bool red) const
{
    if (item == nullptr)
        return;
    if (red) {
        item->SetValueTextColor(kMarkColor);
    } else if (PaneEdition().IsPhotometrySystem()) {
        // In the photometry edition a cleared mark goes back to the black that ApplyTint set.
        // Elsewhere no tint was applied, so the row can return to its defaults.
        item->SetValueTextColor(RGB(0, 0, 0));
    } else {
        item->ResetColors();
    }
    item->Redraw();
}

// Fills in the pane's own source and kind, so shared code can update the statistics without
// knowing which pane it runs in.
void CEventCombWndBase::StatCall(CombStatUpdate what, int index) const
{
    UpdateCombinationStat(what, StatSource(), index, StatKind());
}

// Builds the category in three steps: add rows with placeholder values, tint them, then set
// selections, marks and hidden rows from the model. The later steps find the rows by id, so all of
// them must exist first.
void CEventCombWndBase::AddCombinationRows(int i)
{
    QVX_EventComb* c = GetComb(i);
    if (c == nullptr)
        return;
    // FillEventChoices stores the operand lists in m_choices, so the slot for this combination has
    // to be there before the event rows are made.
    EnsureChoiceSlots();
    const std::string label = c->label;
    ui::CPropertyGrid& grid = GetGrid();
    ui::CPropertyGridItemCategory* cat = grid.AddCategory("Event Combination " + label);
    cat->SetID(MakePackedId16x16(static_cast<std::uint32_t>(i), kCodeCategory));
    cat->SetDescription("Event Combination " + label);
    cat->Expand();

    // A plain text row: any text is a name (the pane refuses blank and duplicate ones, the
    // in-place edit keeps it to 50 characters).
    auto* name = AddRow(cat, std::make_unique<ui::CPropertyGridItem>("Name"), i, kCodeName,
                        "Name of Event Combination " + label);
    name->SetValue(c->name);

    // Swatch and tick are set before the row joins the grid: SetCheck notifies a grid's owner.
    auto swatch = std::make_unique<shell::CQVXCustomColorCheckBoxItem>("Color");
    swatch->SetColor(GetRValue(c->color), GetGValue(c->color), GetBValue(c->color));
    swatch->SetCheck(c->animated != 0);
    AddRow(cat, std::move(swatch), i, kCodeColor, "Animation color for Event Combination " + label);

    auto* operation = AddRow(cat, std::make_unique<shell::CQVXCustomEnumItem>("Operation", OperationOption(c->operation)),
                             i, kCodeOperation, "Operation for Event Combination " + label);
    SetEnumOptions(operation, {"AND", "OR", "NOT", "XOR"});
    operation->SetEnum(OperationOption(c->operation));

    // Starts on the placeholder; the stored operand is selected further down, once the list is
    // filled and the row can be found by its id.
    auto* event1 = AddRow(cat, std::make_unique<shell::CQVXCustomEnumItem>("Event 1", kPleaseSelectValue), i,
                          kCodeEvent1, "Event 1 for Combination " + label);
    FillEventChoices(i, event1, 0);
    auto* event2 = AddRow(cat, std::make_unique<shell::CQVXCustomEnumItem>("Event 2", kPleaseSelectValue), i,
                          kCodeEvent2, "Event 2 for Combination " + label);
    FillEventChoices(i, event2, 1);

    auto* formula = AddRow(cat, std::make_unique<shell::CQVXCustomGridItem>("Formula"), i, kCodeFormula,
                           "Formula for Combination " + label);
    formula->SetFlags(0);
    // Shown only until RefreshFormula at the end replaces it with the composed text.
    formula->SetValue(kNotDefined);

    // Gets no options here, because ShowOutputRows rebuilds them each time from the state of the
    // box.
    AddRow(cat, std::make_unique<shell::CQVXCustomEnumItem>("Output #", kPleaseSelectValue), i,
                          kCodeOutput, "TTL Output for Combination " + label);
    // Stored type 0 is option 1 and type 1 is option 2, the reverse of what EditSignalType does.
    auto* signal = AddRow(cat, std::make_unique<shell::CQVXCustomEnumItem>("Signal Type", c->signalType + 1), i,
                          kCodeSignalType, SignalTypeDescription(label));
    SetEnumOptions(signal, {"Pulse", "Level"});
    // Option 4 is "1.0", a starting value that ShowOutputRows replaces with the stored duration.
    auto* pulse = AddRow(cat, std::make_unique<shell::CQVXCustomEnumItem>("Pulse Duration (s)", 4), i,
                         kCodePulseDuration, "Duration of the digital pulse for Combination " + label + " (in seconds)");
    SetEnumOptions(pulse, {"0.1", "0.2", "0.5", "1.0", "2.0", "5.0"});

    // The tint must come before the selections below: it sets the value text to black and would
    // wipe out the red marks they leave.
    for (int k = 0; k < cat->GetChildCount(); ++k)
        ApplyTint(cat->GetChild(k));

    SelectEventChoice(i, 0);
    SelectEventChoice(i, 1);
    event2->SetHidden(c->operation == QVX_CombNot);
    ShowOutputRows(i);

    // The box gets the combination's mode and pulse duration of its line.
    CombTrigBox& box = TheCombTrigBox();
    // Without a line there is nothing to set up in the box, and -1 must not be passed as a line.
    if (c->outputLine >= 0 && HasModel()) {
        box.SetDigitalOutputMode(c->outputLine, c->signalType);
        box.SetChannelTime(c->outputLine, c->pulseDuration);
    }
    RefreshFormula(i);
}

// Redraws the output, signal type and pulse duration rows from the model. It stores nothing, so
// the edit handlers use it both to show a new value and to undo a refused one. If one of the three
// rows is missing, none is changed.
void CEventCombWndBase::ShowOutputRows(int i)
{
    QVX_EventComb* c = GetComb(i);
    ui::CPropertyGridItem* output = FindCombItem(i, kCodeOutput);
    ui::CPropertyGridItem* signal = FindCombItem(i, kCodeSignalType);
    ui::CPropertyGridItem* pulse = FindCombItem(i, kCodePulseDuration);
    if (c == nullptr || output == nullptr || signal == nullptr || pulse == nullptr)
        return;
    CombTrigBox& box = TheCombTrigBox();
    // "Output #": the channels 1 to 12 of an open box.
    output->GetConstraints()->RemoveAll();
    output->GetConstraints()->AddConstraint(kPleaseSelect, kPleaseSelectValue);
    const bool offered = box.IsOpen() && HasModel();
    if (offered)
        for (int k = 0; k < 12; ++k)
            output->GetConstraints()->AddConstraint(box.GetDigitalOutputName(CombTrigBox::ChannelToIndex(k)), k + 2);
    // The mapping that made a line from a channel is used here to get the channel back, so it must
    // be its own inverse for the row to show what was picked.
    const int channel = CombTrigBox::ChannelToIndex(c->outputLine);
    // With the box closed the row shows the placeholder although the line is still stored.
    AsEnum(output)->SetEnum(offered && c->outputLine >= 0 && channel >= 0 ? channel + 2 : kPleaseSelectValue);
    // The mark follows the stored line, not the shown text, so a stored line is not marked red
    // merely because the box is closed.
    ApplyValueMark(output, c->outputLine < 0);

    // "Signal Type" and its description.
    AsEnum(signal)->SetEnum(c->signalType == 1 ? 2 : 1);
    if (HasModel()) {
        // A level type without a line matches neither branch and keeps the description it had.
        if (c->signalType == 0)
            signal->SetDescription(PulseSignalDescription(c->label));
        else if (c->outputLine >= 0)
            signal->SetDescription(LevelSignalDescription(c->label, box.GetLevelFlag(c->outputLine)));
    }

    // "Pulse Duration (s)": the stored duration, also when no option holds it.
    const int option = PulseDurationOption(c->pulseDuration);
    // A stored duration of 0.3 s, for example, is not among the options, so it is written as text
    // through the base class, past the enum's own handling.
    if (option > 0)
        AsEnum(pulse)->SetEnum(option);
    else
        pulse->ui::CPropertyGridItem::SetValue(PulseDurationText(c->pulseDuration));

    signal->SetHidden(c->outputLine < 0);
    // A level has no duration, so this row hides for that type as well as for a missing line,
    // while the signal type row hides only without a line.
    pulse->SetHidden(c->outputLine < 0 || c->signalType == 1);
}

// Shows the stored operation and hides Event 2 for NOT, which takes one operand. Since it reads
// the model alone, it also restores the row after a refused option.
void CEventCombWndBase::ShowOperationRows(int i)
{
    QVX_EventComb* c = GetComb(i);
    if (c == nullptr)
        return;
    if (auto* op = AsEnum(FindCombItem(i, kCodeOperation)))
        op->SetEnum(OperationOption(c->operation));
    if (ui::CPropertyGridItem* e2 = FindCombItem(i, kCodeEvent2))
        e2->SetHidden(c->operation == QVX_CombNot);
}

// Expects the new combination to be in the model already, at the end of the list, and adds rows
// just for that one.
void CEventCombWndBase::AddLastCombinationRows()
{
    const int last = GetCombCount() - 1;
    if (last < 0)
        return;
    AddCombinationRows(last);
    if (ui::CPropertyGridItem* cat = FindCombItem(last, kCodeCategory)) {
        cat->Expand();
        cat->Select();
    }
}

// Removes one category and moves the ids behind it down by one, so that rows again match the
// model's indices. After removing 1 out of 0 to 3, the rows of 2 become 1 and those of 3 become 2.
void CEventCombWndBase::RemoveCombinationRows(int i)
{
    ui::CPropertyGridItem* cat = FindCombItem(i, kCodeCategory);
    if (cat == nullptr)
        return;
    cat->Remove();
    ui::CPropertyGrid& grid = GetGrid();
    for (int k = 0; k < grid.GetCategoryCount(); ++k) {
        ui::CPropertyGridItem* other = grid.GetCategory(k);
        const int j = static_cast<int>(PackedIdHigh16(other->GetID()));
        // Categories before the removed one keep their index, so their ids are already right.
        if (j <= i)
            continue;
        other->SetID(MakePackedId16x16(static_cast<std::uint32_t>(j - 1), PackedIdLow16(other->GetID())));
        // The rows carry the index in their own ids; moving only the category would send their
        // edits to the wrong combination.
        for (int n = 0; n < other->GetChildCount(); ++n) {
            ui::CPropertyGridItem* item = other->GetChild(n);
            item->SetID(MakePackedId16x16(static_cast<std::uint32_t>(j - 1), PackedIdLow16(item->GetID())));
        }
    }
    // Keeps the lists aligned with the renumbered rows. The entries inside the remaining lists
    // still carry the indices from before, until RefreshEventChoices builds them anew.
    if (i < static_cast<int>(m_choices.size()))
        m_choices.erase(m_choices.begin() + i);
}

// Stores the list and the row's options in one pass, entry k under value k + 2, and OnEventChanged
// depends on that match. It only appends, so the row must have no options when it is called.
void CEventCombWndBase::FillEventChoices(int i, ui::CPropertyGridItem* item, int which)
{
    EnsureChoiceSlots();
    if (item == nullptr || i < 0 || i >= static_cast<int>(m_choices.size()))
        return;
    std::vector<EventChoice>& list = m_choices[static_cast<std::size_t>(i)][static_cast<std::size_t>(which)];
    list = MakeEventChoices(i);
    item->GetConstraints()->AddConstraint(kPleaseSelect, kPleaseSelectValue);
    int value = 2;
    for (const EventChoice& choice : list)
        item->GetConstraints()->AddConstraint(choice.text, value++);
}

// A combination that cannot be found counts as undefined and is marked too.
bool CEventCombWndBase::IsOperandMarked(int i, int which) const
{
    const QVX_EventComb* c = GetComb(i);
    return c == nullptr || !IsOperandSet(c->operands[which]);
}

// Shows the stored operand in its row by looking up its text among the options, so
// OperandOptionText and MakeEventChoices must build the same text for the same operand.
void CEventCombWndBase::SelectEventChoice(int i, int which)
{
    const QVX_EventComb* c = GetComb(i);
    ui::CPropertyGridItem* item = FindCombItem(i, which == 0 ? kCodeEvent1 : kCodeEvent2);
    // Fewer than two options means there is nothing beyond the placeholder; the row, its mark
    // included, is then left alone.
    if (c == nullptr || item == nullptr || item->GetConstraints()->GetCount() < 2)
        return;
    const std::string text = OperandOptionText(c->operands[which]);
    if (!text.empty()) {
        // The search gives a position in the list, which GetDataAt turns into the option's value.
        // A text that is not in the list leaves the current entry showing.
        const int k = item->GetConstraints()->FindConstraint(text);
        if (k >= 0)
            AsEnum(item)->SetEnum(item->GetConstraints()->GetDataAt(k));
    }
    // Comes after the selection, because the global pane may decide the mark from the text the row
    // now shows.
    ApplyValueMark(item, IsOperandMarked(i, which));
}

std::string CEventCombWndBase::FormulaText(const QVX_EventComb& c) const
{
    return ComposeFormula(c);
}

void CEventCombWndBase::RefreshFormula(int i)
{
    const QVX_EventComb* c = GetComb(i);
    ui::CPropertyGridItem* item = FindCombItem(i, kCodeFormula);
    if (c == nullptr || item == nullptr)
        return;
    m_formula = FormulaText(*c);
    item->SetValue(m_formula);
}

// ---- build, selection, enabling ----------------------------------------------------------------

void CEventCombWndBase::BuildGrid()
{
    {
        // Held by pointer since only the per-source panes need the guard; it lives to the end of
        // this block and is gone before the recording test below.
        std::unique_ptr<PaneRefreshGuard> guard;
        if (!IsGlobalPane())
            guard = std::make_unique<PaneRefreshGuard>();
        m_built = true;
        // The lists belong to the rows about to be built; AddCombinationRows fills them again.
        m_choices.clear();
        {
            GridUpdateScope update(*this);
            // Without a model no rows are added and the grid shows nothing.
            if (HasModel()) {
                const int n = GetCombCount();
                for (int i = 0; i < n; ++i)
                    AddCombinationRows(i);
            }
        }
        m_selected = -1;
        const CTrackModeController* t = GetTrackModeController();
        // Both branches redraw, as EnableItems ends with a redraw of its own.
        if (t != nullptr && t->IsSourceSettingsLocked(LockSlot()))
            EnableItems(false);
        else
            Redraw();
    }
    // Separate from the settings lock: a recording disables the rows even when the settings
    // themselves are not locked.
    if (IsRecordingLocked())
        EnableItems(false);
}

// Opens and selects the category with this index and collapses the others. An index that matches
// none leaves everything collapsed.
void CEventCombWndBase::SelectCombination(int index)
{
    ui::CPropertyGrid& grid = GetGrid();
    if (GetCombCount() == 0)
        return;
    for (int k = 0; k < grid.GetCategoryCount(); ++k) {
        ui::CPropertyGridItem* cat = grid.GetCategory(k);
        if (static_cast<int>(PackedIdHigh16(cat->GetID())) == index) {
            cat->Expand();
            cat->Select();
        } else {
            cat->Collapse();
        }
    }
}

// The two custom row classes are switched through their own Enable; other rows have their
// read-only flag set instead. The categories themselves are left as they are.
void CEventCombWndBase::EnableItems(bool enable)
{
    ui::CPropertyGrid& grid = GetGrid();
    for (int k = 0; k < grid.GetCategoryCount(); ++k) {
        ui::CPropertyGridItem* cat = grid.GetCategory(k);
        for (int n = 0; n < cat->GetChildCount(); ++n) {
            ui::CPropertyGridItem* item = cat->GetChild(n);
            if (auto* custom = dynamic_cast<shell::CQVXCustomGridItem*>(item))
                custom->Enable(enable);
            else if (auto* e = AsEnum(item))
                e->Enable(enable);
            else
                item->SetReadOnly(!enable);
        }
    }
    Redraw();
}

// Needed after a rename or a change in the list of events. Clearing the options first matters
// because FillEventChoices appends, and the operand is then selected again under its new text.
void CEventCombWndBase::RefreshEventChoices()
{
    const int n = GetCombCount();
    for (int i = 0; i < n; ++i) {
        for (int which = 0; which < 2; ++which) {
            ui::CPropertyGridItem* item = FindCombItem(i, which == 0 ? kCodeEvent1 : kCodeEvent2);
            if (item == nullptr)
                continue;
            item->GetConstraints()->RemoveAll();
            FillEventChoices(i, item, which);
            SelectEventChoice(i, which);
        }
    }
}

void CEventCombWndBase::OnSelectionChanged(ui::CPropertyGridItem* item)
{
    const CTrackModeController* t = GetTrackModeController();
    // While all active sources record, the selection stays where it was.
    if (item == nullptr || (t != nullptr && t->AreAllActiveSourcesRecording()))
        return;
    // Categories and their rows share the index in the high half of the id, so a click on either
    // selects the combination.
    m_selected = static_cast<int>(PackedIdHigh16(item->GetID()));
}

void CEventCombWndBase::OnEditChanged(ui::CPropertyGridInplaceEdit* edit)
{
    // The length limit applies to the name row alone; other rows edit values of a different kind.
    if (edit != nullptr && edit->GetItem() != nullptr && PackedIdLow16(edit->GetItem()->GetID()) == kCodeName)
        LimitInplaceEditText(edit, static_cast<int>(QVX_EventNameMax));
}

// ---- the per-source list ---------------------------------------------------------------------------

QVX_SourceProcessor* CEventCombLitePropWnd::GetProcessor() const
{
    return GetSourceProcessor(GetSourceIndex());
}

bool CEventCombLitePropWnd::HasModel() const
{
    // A slot needs both a source and a processor to count as having a model.
    return GetSource(GetSourceIndex()) != nullptr && GetProcessor() != nullptr;
}

int CEventCombLitePropWnd::GetCombCount() const
{
    const QVX_SourceProcessor* p = GetProcessor();
    return p != nullptr ? p->PeekCombinationCount() : 0;
}

// Hands out a writable pointer from the processor's read access. Code that writes through it must
// hold the processor's lock, by LockModel or another way.
QVX_EventComb* CEventCombLitePropWnd::GetComb(int i) const
{
    const QVX_SourceProcessor* p = GetProcessor();
    return p != nullptr ? const_cast<QVX_EventComb*>(static_cast<const QVX_EventComb*>(p->PeekCombination(i))) : nullptr;
}

// Looks up the processor on each call, as UnlockModel does, so both must find the same one for the
// lock to be released.
void CEventCombLitePropWnd::LockModel()
{
    if (QVX_SourceProcessor* p = GetProcessor())
        p->Lock();
}

void CEventCombLitePropWnd::UnlockModel()
{
    if (QVX_SourceProcessor* p = GetProcessor())
        p->Unlock();
}

bool CEventCombLitePropWnd::IsRecordingLocked() const
{
    return IsSourceHeldByRecording(GetSourceIndex());
}

// Lists the source's events first and then its combinations, without combination i itself. For i =
// 0 and three events, combination 1 becomes entry 3 and option 5, while its index field still says
// 1.
std::vector<EventChoice> CEventCombLitePropWnd::MakeEventChoices(int i) const
{
    std::vector<EventChoice> out;
    const QVX_SourceProcessor* p = GetProcessor();
    if (p == nullptr)
        return out;
    const int slot = GetSourceIndex();
    for (int e = 0; e < p->PeekEventCount(); ++e) {
        const QVX_TrackEventBasic* ev = p->PeekEvent(e);
        out.push_back({ChoiceText(ev->name, ev->label), QVX_EventRefSource, slot, e});
    }
    for (int k = 0; k < p->PeekCombinationCount(); ++k) {
        if (k == i)
            continue;
        const QVX_TrackEventBasic* c = p->PeekCombination(k);
        out.push_back({ChoiceText(c->name, c->label), QVX_EventRefSourceComb, slot, k});
    }
    return out;
}

std::string CEventCombLitePropWnd::OperandOptionText(const QVX_EventOperand& op) const
{
    const QVX_SourceProcessor* own = GetProcessor();
    switch (op.kind) {
    case QVX_EventRefSource: {
        // A negative source stands for the pane's own source.
        const QVX_SourceProcessor* p = GetSourceProcessor(op.source < 0 ? GetSourceIndex() : op.source);
        const QVX_TrackEventBasic* e = p != nullptr ? p->PeekEvent(op.index) : nullptr;
        return e != nullptr ? ChoiceText(e->name, e->label) : kPleaseSelect;
    }
    case QVX_EventRefSourceComb: {
        // Looks in the pane's own processor whatever the operand's source field says, since a
        // combination here can use only those of its own source.
        const QVX_TrackEventBasic* c = own != nullptr ? own->PeekCombination(op.index) : nullptr;
        return c != nullptr ? ChoiceText(c->name, c->label) : kPleaseSelect;
    }
    default:
        // An undefined operand shows "Please Select" (the stored value, whatever was shown).
        return kPleaseSelect;
    }
}

std::string CEventCombLitePropWnd::SignalTypeDescription(const std::string& label) const
{
    return "Type of digital output signal for Event " + label;
}

// ---- the global list ----------------------------------------------------------------------------------

int CEventCombPropWnd::GetCombCount() const
{
    return GlobalEventLists().GetGlobalCombCount();
}

QVX_EventComb* CEventCombPropWnd::GetComb(int i) const
{
    return GlobalEventLists().GetGlobalComb(i);
}

// Must be paired with UnlockModel on every path; a return between the two would leave the global
// lists locked.
void CEventCombPropWnd::LockModel()
{
    GlobalEventLists().GetLock().lock();
}

void CEventCombPropWnd::UnlockModel()
{
    GlobalEventLists().GetLock().unlock();
}

// One recording source is enough to lock the pane, as global combinations can draw on events of
// any source.
bool CEventCombPropWnd::IsRecordingLocked() const
{
    const CTrackModeController* t = GetTrackModeController();
    return t != nullptr && t->IsAnyActiveSourceRecording();
}

// Offers the events of all sources, then their combinations, then the other global combinations.
// Each entry carries its own source and index, because the position in the list says nothing about
// them.
std::vector<EventChoice> CEventCombPropWnd::MakeEventChoices(int i) const
{
    std::vector<EventChoice> out;
    const std::vector<int> slots = SourceSlots();
    for (int s : slots) {
        const QVX_SourceProcessor* p = GetSourceProcessor(s);
        for (int e = 0; e < p->PeekEventCount(); ++e) {
            const QVX_TrackEventBasic* ev = p->PeekEvent(e);
            out.push_back({ChoiceText(ev->name, ev->label), QVX_EventRefSource, s, e});
        }
    }
    for (int s : slots) {
        const QVX_SourceProcessor* p = GetSourceProcessor(s);
        for (int k = 0; k < p->PeekCombinationCount(); ++k) {
            const QVX_TrackEventBasic* c = p->PeekCombination(k);
            out.push_back({ChoiceText(c->name, c->label), QVX_EventRefSourceComb, s, k});
        }
    }
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // Held from here to the end, so the count n stays right for both loops over the global
    // combinations.
    std::scoped_lock lock(lists.GetLock());
    const int n = lists.GetGlobalCombCount();
    for (int k = 0; k < n; ++k) {
        if (k == i)
            continue;
        const QVX_EventComb* c = lists.GetGlobalComb(k);
        out.push_back({ChoiceText(c->name, c->label), QVX_EventRefGlobalComb, -1, k});
    }
    // In the recorded view, the stored operands are added under their short labels, so
    // SelectEventChoice can find one whose event its source does not have. An operand used by two
    // combinations is listed twice.
    if (IsViewingRecordedFiles()) {
        for (int k = 0; k < n; ++k) {
            for (const QVX_EventOperand& op : lists.GetGlobalComb(k)->operands) {
                if ((op.kind == QVX_EventRefSource || op.kind == QVX_EventRefSourceComb) && op.source >= 0 &&
                    op.index >= 0)
                    out.push_back({StoredShortLabel(op.kind, op.source, op.index), op.kind, op.source, op.index});
            }
        }
    }
    return out;
}

std::string CEventCombPropWnd::OperandOptionText(const QVX_EventOperand& op) const
{
    const bool recorded = IsViewingRecordedFiles();
    switch (op.kind) {
    case QVX_EventRefSource:
    case QVX_EventRefSourceComb: {
        const QVX_SourceProcessor* p = op.source >= 0 ? GetSourceProcessor(op.source) : nullptr;
        const QVX_TrackEventBasic* e = nullptr;
        if (p != nullptr)
            e = op.kind == QVX_EventRefSource ? p->PeekEvent(op.index) : p->PeekCombination(op.index);
        if (e != nullptr)
            return ChoiceText(e->name, e->label);
        // The live object is preferred. Only when it is missing and recorded files are being
        // viewed does the stored label take its place, the same text MakeEventChoices adds for
        // that case.
        if (recorded && op.source >= 0 && op.index >= 0)
            return StoredShortLabel(op.kind, op.source, op.index);
        return kPleaseSelect;
    }
    case QVX_EventRefGlobalComb: {
        const QVX_EventComb* c = GlobalEventLists().GetGlobalComb(op.index);
        return c != nullptr ? ChoiceText(c->name, c->label) : kPleaseSelect;
    }
    default:
        return kPleaseSelect;
    }
}

bool CEventCombPropWnd::IsOperandMarked(int i, int which) const
{
    // In the recorded view the mark follows the row's text instead of the operand: a stored label
    // counts as defined, and only a missing row or the placeholder is marked.
    if (!IsViewingRecordedFiles())
        return CEventCombWndBase::IsOperandMarked(i, which);
    const ui::CPropertyGridItem* item = FindCombItem(i, which == 0 ? kCodeEvent1 : kCodeEvent2);
    return item == nullptr || item->GetValue() == kPleaseSelect;
}

std::string CEventCombPropWnd::FormulaText(const QVX_EventComb& c) const
{
    // Recorded files may refer to events that are not there, so the formula is built from stored
    // labels; otherwise it is composed from the combination itself.
    if (IsViewingRecordedFiles())
        return FormatStoredFormula(c, StoredShortLabel);
    return ComposeFormula(c);
}

std::string CEventCombPropWnd::SignalTypeDescription(const std::string& label) const
{
    return "Type of digital output signal for Combination " + label;
}

// ---- panes ---------------------------------------------------------------------------------------------

namespace {

// Both panes share the texts, so each one's pair of command ids leads to the same caption. An id
// without a caption is shown as its number.
std::string ButtonText(UINT id)
{
    switch (id) {
    case ID_ADD_EVENT_COMB_LITE:
    case ID_ADD_EVENT_COMB:
        return "Add Event Comb.";
    case ID_DELETE_EVENT_COMB_LITE:
    case ID_DELETE_EVENT_COMB:
        return "Delete Event Comb.";
    default:
        return std::to_string(id);
    }
}

} // namespace

// There is one such pane for each id, and the frame works with the table of windows that the
// mirrored edits use to find the panes of other sources.
CEventCombLitePropPane::CEventCombLitePropPane(int paneId)
    : CPropPaneFrame<CEventCombLitePropWnd>(PaneKind::EventCombLite, paneId, EventCombLiteWndTable)
{
}

std::string CEventCombLitePropPane::GetToolButtonText(UINT id) const
{
    return ButtonText(id);
}

// The global pane exists once, so the frame gets a single window pointer instead of a table and no
// pane id.
CEventCombPropPane::CEventCombPropPane() : CPropPaneFrame<CEventCombPropWnd>(PaneKind::EventComb, EventCombWndPtr) {}

std::string CEventCombPropPane::GetToolButtonText(UINT id) const
{
    return ButtonText(id);
}

bool IsCombEventsPaneOpen(int slot)
{
    return IsPaneWndOpen(PaneWndAt(EventCombLiteWndTable, slot));
}

// The per-source edits ask this before they use EventCombWndPtr to refresh the global pane.
bool IsEventCombPaneOpen()
{
    return IsPaneWndOpen(EventCombWndPtr);
}
