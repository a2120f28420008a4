/*
 * Shows the global input events as grid categories with name, colour and input-line rows, and
 * writes edits back to the shared list. Every row's id packs the event index with an item code, so
 * a change or selection notice is traced to its event by id alone, and deleting an event means
 * renumbering the rows behind it. The list is read through copies or short scopes under its lock,
 * and messages are shown after that lock is released. After a change in an overlay edition the
 * saved settings are updated, and open photometry graphs are told about added, deleted, recoloured
 * or hidden events.
 */
#include "vantor3/panes/defevents/inputeventpropwnd.h"

#include <QSlider>  // propgriditems.h uses QSlider through a QPointer

#include <mutex>

#include "vantor3/core/packedid.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"

using namespace defevents;

bool IsInputEventPaneOpen() { return InputEventWndPtr != nullptr && InputEventWndPtr->GetSafeHwnd() != nullptr; }

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kValueBack = RGB(255, 255, 206);
constexpr COLORREF kCaptionBack = RGB(202, 202, 0);

bool IsBoxOpen() { return g_pTrigBox != nullptr && g_pTrigBox->IsOpen(); }

// The list stays locked for as long as the returned object lives, so callers have to keep it in a
// named variable.
std::unique_lock<std::recursive_mutex> ListsLock() { return std::unique_lock<std::recursive_mutex>(GlobalEventLists().GetLock()); }

// A copy of input event i taken under the lists' lock (empty name: no such event).
struct InputEventCopy {
    bool exists = false;
    std::string name, label;
    int line = -1;
    COLORREF color = 0;
    bool shown = false;
};

InputEventCopy CopyInputEvent(int i)
{
    auto lock = ListsLock();
    InputEventCopy c;
    if (const QVX_InputEvent* e = GlobalEventLists().GetInputEvent(i)) {
        c.exists = true;
        c.name = e->name;
        c.label = e->label;
        c.line = e->inputLine;
        c.color = e->color;
        c.shown = e->animated != 0;
    }
    return c;
}

// On a photometry system this sets the value text to black whatever it was, so a row that needs
// red text has to be coloured after this call.
void PhotometryColors(ui::CPropertyGridItem* item)
{
    if (!Edition().IsPhotometrySystem())
        return;
    item->SetValueTextColor(kBlack);
    item->SetCaptionTextColor(kBlack);
    item->SetValueBackColor(kValueBack);
    item->SetCaptionBackColor(kCaptionBack);
}

} // namespace

CInputEventPropWnd::CInputEventPropWnd() = default;

CInputEventPropWnd::~CInputEventPropWnd()
{
    if (InputEventWndPtr == this)
        InputEventWndPtr = nullptr;
}


void CInputEventPropWnd::BuildGrid()
{
    if (!IsOverlayEdition() || !GetGrid().IsCreated())
        return;
    {
        RefreshGuard guard;
        BeginRebuild();
        const int count = [] {
            auto lock = ListsLock();
            return GlobalEventLists().GetInputEventCount();
        }();
        for (int i = 0; i < count; ++i)
            AddInputEventRows(i);
        EndRebuild();
        // Cleared after EndRebuild has restored the grid's selection, so no index from before the
        // rebuild remains. The Delete key then does nothing until a selection change is reported.
        m_selected = -1;
        if (IsSourceSettingsLocked(0))
            SetItemsEditable(false);
        else
            InvalidateGrid();
    }
    if (IsAnyActiveSourceRecording())
        SetItemsEditable(false);
}

void CInputEventPropWnd::AddInputEventRows(int i)
{
    const InputEventCopy e = CopyInputEvent(i);
    if (!e.exists)
        return;
    const std::string title = FormatText("Input Event %s", e.label.c_str());
    ui::CPropertyGridItemCategory* cat = GetGrid().AddCategory(title);
    // The event index goes into the high half of the id and the item code into the low half; the
    // three rows below share the index and differ in the code.
    cat->SetID(MakePackedId16x16(static_cast<std::uint32_t>(i), kInputCategory));
    cat->SetDescription(title);
    cat->Expand();

    auto name = std::make_unique<shell::CQVXCustomGridItem>("Name");
    name->SetID(MakePackedId16x16(static_cast<std::uint32_t>(i), kInputName));
    name->SetDescription(FormatText("Name of Input Event %s", e.label.c_str()));
    name->SetValue(e.name);
    PhotometryColors(cat->AddChildItem(std::move(name)));

    auto color = std::make_unique<shell::CQVXCustomColorCheckBoxItem>("Color");
    color->SetID(MakePackedId16x16(static_cast<std::uint32_t>(i), kInputColor));
    color->SetDescription(
        FormatText("When checked, %s shows in photometry graphs in selected color", e.label.c_str()));
    color->SetColor(static_cast<BYTE>(GetRValue(e.color)), static_cast<BYTE>(GetGValue(e.color)),
                    static_cast<BYTE>(GetBValue(e.color)));
    color->SetCheck(e.shown);  // not in the grid yet: no notification
    PhotometryColors(cat->AddChildItem(std::move(color)));

    auto line = std::make_unique<shell::CQVXCustomEnumItem>("Input Line #", kPleaseSelect);
    line->SetID(MakePackedId16x16(static_cast<std::uint32_t>(i), kInputLine));
    line->SetDescription(FormatText("Line for Input Event %s", e.label.c_str()));
    line->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
    // Without an open trigger box the list offers just Please Select. The event's stored line is
    // not changed by that, only left out of the display.
    if (IsBoxOpen()) {
        // Entry k carries the value k + 2, so the twelve inputs use 2 to 13, and its text is the
        // name of input ChannelToIndex(k).
        for (int k = 0; k < 12; ++k)
            line->GetConstraints()->AddConstraint(
                g_pTrigBox->GetDigitalInputName(QVX_TrigBox::ChannelToIndex(k)), k + 2);
    }
    ui::CPropertyGridItem* lineItem = cat->AddChildItem(std::move(line));
    PhotometryColors(lineItem);
    ShowLineChoice(lineItem, e.line);
    // Has to follow PhotometryColors, which would otherwise turn the red text of an event without
    // a line back to black.
    UpdateLineItemColor(i);
}

// Turns a stored line into the value of its list entry and selects it. Please Select is shown for
// -1, for a line outside 0 to 11 and for one whose entry is not in the list, as when the trigger
// box was closed while the rows were built.
void CInputEventPropWnd::ShowLineChoice(ui::CPropertyGridItem* item, int line)
{
    auto* list = dynamic_cast<shell::CQVXCustomEnumItem*>(item);
    if (list == nullptr)
        return;
    int value = kPleaseSelect;
    // ChannelToIndex is used here from line to entry and in OnLineChanged from entry to line, so
    // the two agree only while the mapping is its own inverse. The range test comes first, so it
    // is called with 0 to 11 only.
    if (line >= 0 && line < 12 && list->GetConstraints()->FindConstraintByData(QVX_TrigBox::ChannelToIndex(line) + 2) >= 0)
        value = QVX_TrigBox::ChannelToIndex(line) + 2;
    list->SetEnum(value);
}

void CInputEventPropWnd::SetItemsEditable(bool editable)
{
    const int count = [] {
        auto lock = ListsLock();
        return GlobalEventLists().GetInputEventCount();
    }();
    for (int i = 0; i < count; ++i) {
        // The Color row is left out, so colour and graph visibility can still be changed while the
        // other rows are read-only.
        for (std::uint32_t code : {std::uint32_t(kInputName), std::uint32_t(kInputLine)}) {
            if (ui::CPropertyGridItem* item = FindItem(MakePackedId16x16(static_cast<std::uint32_t>(i), code)))
                item->SetReadOnly(!editable);
        }
    }
    GetGrid().RefreshInplaceControls();
}

void CInputEventPropWnd::UpdateLineItemColor(int i)
{
    ui::CPropertyGridItem* item = FindItem(MakePackedId16x16(static_cast<std::uint32_t>(i), kInputLine));
    if (item == nullptr)
        return;
    // The colour follows the stored line, not the entry shown: a stored line the list cannot offer
    // still gives black text. An index without an event gives red, because the copy's line
    // defaults to -1.
    item->SetValueTextColor(CopyInputEvent(i).line < 0 ? kRed : kBlack);
    item->Redraw();
}

void CInputEventPropWnd::OnSelectionChanged(ui::CPropertyGridItem* item)
{
    // While all active sources record, the earlier m_selected is kept. Otherwise any row selects
    // its event: the Color row of event 3 has 3 in its high half, just as its category has.
    if (item == nullptr || AreAllActiveSourcesRecording())
        return;
    m_selected = static_cast<int>(PackedIdHigh16(item->GetID()));
}

void CInputEventPropWnd::OnEditChanged(ui::CPropertyGridInplaceEdit* edit)
{
    if (edit != nullptr && edit->GetItem() != nullptr && PackedIdLow16(edit->GetItem()->GetID()) == kInputName)
        LimitInplaceEditText(edit, 50);
}

void CInputEventPropWnd::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    if (item == nullptr)
        return;
    const int i = static_cast<int>(PackedIdHigh16(item->GetID()));
    switch (PackedIdLow16(item->GetID())) {
    case kInputName:
        OnNameChanged(item, i);
        break;
    case kInputColor:
        OnColorChanged(item, i);
        break;
    case kInputLine:
        OnLineChanged(item, i);
        break;
    default:
        break;
    }
}

void CInputEventPropWnd::OnNameChanged(ui::CPropertyGridItem* item, int i)
{
    const std::string text = item->GetValue();
    const InputEventCopy e = CopyInputEvent(i);
    if (!e.exists)
        return;
    if (text.empty()) {
        item->SetValue(e.name);
        ShowMessage("Input event name can not be blank.");
        return;
    }
    bool duplicate = false;
    {
        // The search and the renaming share one lock, so the list cannot change between them.
        // Event i is left out of the search, so entering its present name again is accepted; the
        // comparison is exact, so Lever and lever are different names.
        auto lock = ListsLock();
        QVX_GlobalEventLists& lists = GlobalEventLists();
        for (int k = 0; k < lists.GetInputEventCount(); ++k) {
            if (k != i && lists.GetInputEvent(k)->name == text)
                duplicate = true;
        }
        if (!duplicate)
            lists.GetInputEvent(i)->SetName(text);
    }
    if (duplicate) {
        item->SetValue(e.name);
        ShowMessage("Input event name must be unique.");
        return;
    }
    if (IsOverlayEdition())
        UpdateOverlaySettingsRecord(kRecordInputEvent, -1, i, -1);
}

void CInputEventPropWnd::OnColorChanged(ui::CPropertyGridItem* item, int i)
{
    auto* color = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(item);
    const InputEventCopy e = CopyInputEvent(i);
    if (color == nullptr || !e.exists)
        return;
    // A click on the colour and a change of the check box both arrive here; the clicked flag tells
    // them apart and is cleared at once, so the next change is not taken for a click.
    if (color->IsColorClicked()) {
        color->SetColorClicked(false);
        // The dialog opens with no lock held. Cancelling returns before a colour is stored or a
        // graph or settings record is updated.
        const std::optional<COLORREF> chosen = PickColor(e.color);
        if (!chosen)
            return;
        {
            auto lock = ListsLock();
            if (QVX_InputEvent* ev = GlobalEventLists().GetInputEvent(i))
                ev->color = *chosen & 0xFFFFFF;
        }
        color->SetColor(static_cast<BYTE>(GetRValue(*chosen)), static_cast<BYTE>(GetGValue(*chosen)),
                        static_cast<BYTE>(GetBValue(*chosen)));
        color->RedrawGrid();
        for (CPhotoGraphView* view : OpenPhotometryGraphViews())
            view->SetInputEventColour(i, *chosen & 0xFFFFFF);
    } else {
        const bool shown = color->GetCheck();
        {
            auto lock = ListsLock();
            if (QVX_InputEvent* ev = GlobalEventLists().GetInputEvent(i)) {
                ev->animated = shown ? 1 : 0;
                if (shown)
                    ev->color = RGB(color->GetRed(), color->GetGreen(), color->GetBlue());
            }
        }
        for (CPhotoGraphView* view : OpenPhotometryGraphViews())
            view->SetInputEventVisible(i, shown);
    }
    if (IsOverlayEdition())
        UpdateOverlaySettingsRecord(kRecordInputEvent, -1, i, -1);
}

void CInputEventPropWnd::OnLineChanged(ui::CPropertyGridItem* item, int i)
{
    auto* list = dynamic_cast<shell::CQVXCustomEnumItem*>(item);
    if (list == nullptr)
        return;
    const int d = list->GetEnum();
    if (d == kPleaseSelect) {
        auto lock = ListsLock();
        if (QVX_InputEvent* ev = GlobalEventLists().GetInputEvent(i))
            ev->inputLine = -1;
    } else {
        // Reverses the + 2 of the list values: entry 9 stands for line ChannelToIndex(7).
        const int line = QVX_TrigBox::ChannelToIndex(d - 2);
        std::string otherName, otherLabel;
        bool conflict = false;
        int stored = -1;
        {
            auto lock = ListsLock();
            QVX_GlobalEventLists& lists = GlobalEventLists();
            // A line may belong to one event only. The search stops at the first other event that
            // has it and copies that event's name and label, since the message is built after the
            // lock is released.
            for (int k = 0; k < lists.GetInputEventCount() && !conflict; ++k) {
                const QVX_InputEvent* other = lists.GetInputEvent(k);
                if (k != i && other->inputLine == line) {
                    conflict = true;
                    otherName = other->name;
                    otherLabel = other->label;
                }
            }
            if (QVX_InputEvent* ev = lists.GetInputEvent(i)) {
                if (!conflict)
                    ev->inputLine = line;
                stored = ev->inputLine;
            }
        }
        if (conflict) {
            ShowLineChoice(item, stored);
            const std::string lineName = g_pTrigBox ? g_pTrigBox->GetDigitalInputName(line) : std::string();
            ShowMessage(InputLineConflictMessage(lineName, otherName, otherLabel));
        }
    }
    UpdateLineItemColor(i);
    if (IsOverlayEdition())
        UpdateOverlaySettingsRecord(kRecordInputEvent, -1, i, -1);
}

void CInputEventPropWnd::OnAddInputEvent()
{
    const bool full = [] {
        auto lock = ListsLock();
        return GlobalEventLists().GetInputEventCount() >= kMaxInputEvents;
    }();
    if (full) {
        // One input event per digital input of the trigger box.
        ShowMessage("C807 The number of input events can not exceed 12.");
        return;
    }
    int index = -1;
    {
        RefreshGuard guard(IsOverlayEdition());
        {
            // The frame threads read the list: append it under every processor's lock.
            AllProcessorLocks locks;
            AddInputEvent();
            auto lock = ListsLock();
            // The new event is the last in the list, so its index is the count less one: with 4
            // events before, the count is 5 and the index 4.
            index = GlobalEventLists().GetInputEventCount() - 1;
        }
        AddInputEventRows(index);
        if (ui::CPropertyGridItem* cat = FindItem(MakePackedId16x16(static_cast<std::uint32_t>(index), kInputCategory))) {
            cat->Select();
            cat->Expand();
        }
    }
    if (IsOverlayEdition())
        UpdateOverlaySettingsRecord(kRecordInputEvent, -1, index, -1);
    for (CPhotoGraphView* view : OpenPhotometryGraphViews())
        view->AddInputEventSeriesAt(index);
}

void CInputEventPropWnd::DeleteSelectedInputEvent()
{
    const int i = m_selected;
    if (i < 0)
        return;
    // The recording's start and stop conditions name events by index, so deleting one in use is
    // refused; they would be left naming whichever event moved into its place.
    if (i == GetRecordingInputEventIndex(true)) {
        ShowMessage("Cannot delete this input event, since it is used to start recording.");
        return;
    }
    if (i == GetRecordingInputEventIndex(false)) {
        ShowMessage("Cannot delete this input event, since it is used to stop recording.");
        return;
    }
    {
        RefreshGuard guard(IsOverlayEdition());
        const int count = [] {
            auto lock = ListsLock();
            return GlobalEventLists().GetInputEventCount();
        }();
        if (ui::CPropertyGridItem* cat = FindItem(MakePackedId16x16(static_cast<std::uint32_t>(i), kInputCategory)))
            cat->Remove();
        // Closes the gap in the ids so that they match the list after the deletion. Going upwards
        // keeps them unique: with 5 events and i = 2, category 2 is gone first, then 3 becomes 2
        // and 4 becomes 3. The child rows keep their item codes.
        for (int e = i + 1; e < count; ++e) {
            ui::CPropertyGridItem* cat = FindItem(MakePackedId16x16(static_cast<std::uint32_t>(e), kInputCategory));
            if (cat == nullptr)
                continue;
            cat->SetID(MakePackedId16x16(static_cast<std::uint32_t>(e - 1), kInputCategory));
            for (int c = 0; c < cat->GetChildCount(); ++c) {
                ui::CPropertyGridItem* row = cat->GetChild(c);
                row->SetID(MakePackedId16x16(static_cast<std::uint32_t>(e - 1), PackedIdLow16(row->GetID())));
            }
        }
        {
            AllProcessorLocks locks;
            DeleteInputEvent(i);
        }
        // The recording's start and stop conditions keep naming the same input events.
        for (bool start : {true, false}) {
            const int named = GetRecordingInputEventIndex(start);
            // Events behind the deleted one move down by one, so a condition naming 4 names 3
            // after event 2 is deleted. A condition naming i itself was refused above.
            if (named > i)
                SetRecordingInputEventIndex(start, named - 1);
        }
        for (CPhotoGraphView* view : OpenPhotometryGraphViews())
            view->RemoveInputEventSeries(i);
        // The old index now belongs to the next event, if there is one; without the reset a second
        // Delete key would remove that event.
        m_selected = -1;
    }
    if (IsOverlayEdition())
        SaveOverlaySettings();
}

void CInputEventPropWnd::OnDeleteKey()
{
    // The Delete key does not pass through the toolbar's update handlers, so the conditions are
    // tested here.
    if (m_selected < 0 || IsArmed())
        return;
    if (QVX_SourceProcessor* p = GetSourceProcessor(0); p != nullptr && p->IsRecording())
        return;
    if (AreAllActiveSourcesRecording())
        return;
    DeleteSelectedInputEvent();
}

bool CInputEventPropWnd::CommandEnabled(bool ownCondition) const
{
    if (!ownCondition || IsEditLocked())
        return false;
    if (!HasCurrentExperiment() || IsStartCountdownRunning() || IsAnySourceCountingDown() ||
        IsAnyActiveSourceRecording())
        return false;
    return !IsFilesConfiguration();
}

void CInputEventPropWnd::OnUpdateAddInputEvent(ui::CCmdUI* cmdUI)
{
    auto lock = ListsLock();
    const int count = GlobalEventLists().GetInputEventCount();
    // Released before CommandEnabled runs, so its queries are made without the list lock.
    lock.unlock();
    cmdUI->Enable(CommandEnabled(count < kMaxInputEvents));
}

void CInputEventPropWnd::OnUpdateDeleteInputEvent(ui::CCmdUI* cmdUI)
{
    auto lock = ListsLock();
    const int count = GlobalEventLists().GetInputEventCount();
    lock.unlock();
    cmdUI->Enable(CommandEnabled(count > 0));
}

bool CInputEventPropWnd::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    static const ui::CommandMap<CInputEventPropWnd> kCommands{
        {ID_ADD_INPUT_EVENT, ID_ADD_INPUT_EVENT, &CInputEventPropWnd::OnAddInputEvent, nullptr,
         &CInputEventPropWnd::OnUpdateAddInputEvent},
        {ID_DELETE_INPUT_EVENT, ID_DELETE_INPUT_EVENT, &CInputEventPropWnd::OnDeleteInputEvent, nullptr,
         &CInputEventPropWnd::OnUpdateDeleteInputEvent},
    };
    return kCommands.Route(*this, id, code, cmdUI);
}

// ---- pane --------------------------------------------------------------------------------------

CInputEventPropPane::CInputEventPropPane() : CPropPaneFrame<CInputEventPropWnd>(PaneKind::InputEvent, InputEventWndPtr) {}

std::string CInputEventPropPane::GetToolButtonText(UINT id) const
{
    switch (id) {
    case ID_ADD_INPUT_EVENT:
        return "Add Input Event";
    case ID_DELETE_INPUT_EVENT:
        return "Delete Input Event";
    default:
        return CPropPaneFrame<CInputEventPropWnd>::GetToolButtonText(id);
    }
}
