// The event combination panes: one per-source pane per source slot (ids 1020 to 1027, the
// combinations of that source's processor) and the global pane ("Global Combo", id 915, the
// global combination list). Both show each combination as one category of rows (name, colour,
// operation, the two operands, the formula, the output line, its signal type and pulse
// duration), let the user edit them, and add and delete combinations from their toolbars
// (per-source 33350 / 33351, global 33001 / 33002) or with the Delete key.
//
// Item ids: MakePackedId16x16(combination index, item code) (combrules.h).
//
// The operand lists are kept beside the grid: option value v > 1 of "Event 1" / "Event 2" of
// combination i stands for the operand m_choices[i][which][v - 2], so a choice is resolved by
// its value and never by parsing its text (names may hold parentheses).
//
// Model writes: a source's combinations through its processor's setters or under its lock; the
// global combinations under the global event lists' lock. In the photometry systems and the
// experiment-workflow edition (the overlay editions) the edits of a behaviour-tracking source's
// combinations are copied to the combination with the same index in every other
// behaviour-tracking source, and the changed records of the current overlay are written.
//
// UI thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "vantor3/panes/defanalysis/combrules.h"
#include "vantor3/panes/defanalysis/defservices.h"
#include "vantor3/panes/propbase/proppaneframe.h"

class QVX_EventComb;
class QVX_SourceProcessor;

namespace shell {
class CQVXCustomColorCheckBoxItem;
}

// Command ids of the two toolbars.
constexpr UINT ID_ADD_EVENT_COMB_LITE = 33350;
constexpr UINT ID_DELETE_EVENT_COMB_LITE = 33351;
constexpr UINT ID_ADD_EVENT_COMB = 33001;
constexpr UINT ID_DELETE_EVENT_COMB = 33002;

// What both combination windows share: the rows, the operand lists, the formula and the marks.
class CEventCombWndBase : public CDefGridWnd {
public:
    // Rebuilds the whole grid from the model; selected combination -1 afterwards.
    void BuildGrid() override;
    // Selects and expands combination index's category and collapses every other one.
    void SelectCombination(int index);
    // Every row of every combination editable (true) or read-only (false).
    void EnableItems(bool enable);
    // Refills "Event 1" and "Event 2" of every combination and shows the operands again.
    void RefreshEventChoices();

    int GetSelectedCombination() const { return m_selected; }
    void SetSelectedCombination(int index) { m_selected = index; }
    bool IsBuilt() const { return m_built; }

    // The rows of combination i (appended to the grid) and of the last one (selected and
    // expanded).
    void AddCombinationRows(int i);
    void AddLastCombinationRows();
    // The deleted combination's category leaves the grid; later items move down one index.
    void RemoveCombinationRows(int i);
    void RefreshFormula(int i);
    // Shows operand `which` (0 "Event 1", 1 "Event 2") of combination i and applies its mark.
    void SelectEventChoice(int i, int which);
    // The output rows of combination i from the model ("Output #", "Signal Type", "Pulse
    // Duration (s)" with their visibility and marks).
    void ShowOutputRows(int i);
    // The operation row and the "Event 2" row's visibility.
    void ShowOperationRows(int i);
    ui::CPropertyGridItem* FindCombItem(int i, int code) const;
    // The operand each option of an operand list stands for (after "Please Select").
    const std::vector<defcomb::EventChoice>& GetEventChoices(int i, int which) const;

    // ---- the model of the window's list ----
    virtual bool IsGlobalPane() const = 0;
    virtual int GetCombCount() const = 0;
    virtual QVX_EventComb* GetComb(int i) const = 0;

protected:
    // Per-source: the source and its processor exist; global: always.
    virtual bool HasModel() const = 0;
    // The options of combination i's operand lists.
    virtual std::vector<defcomb::EventChoice> MakeEventChoices(int i) const = 0;
    // The option text that shows operand op; empty: keep what the item shows.
    virtual std::string OperandOptionText(const QVX_EventOperand& op) const = 0;
    virtual bool IsOperandMarked(int i, int which) const;
    virtual std::string FormulaText(const QVX_EventComb& c) const;
    virtual std::string SignalTypeDescription(const std::string& label) const = 0;
    // Statistics rows of this list: source slot or -1, kind 3 or 1.
    virtual int StatSource() const = 0;
    virtual int StatKind() const = 0;
    // The processor lock of the source or the global lists' lock, around direct field writes.
    virtual void LockModel() = 0;
    virtual void UnlockModel() = 0;
    // Which source slot BuildGrid asks about its settings lock.
    virtual int LockSlot() const = 0;
    // After a build, editing is locked while a recording holds the rows: a per-source pane's
    // while its source is held (IsSourceHeldByRecording, panelocks.h), the global
    // pane's while any active source records (its combinations join every source's events).
    virtual bool IsRecordingLocked() const = 0;

    void OnSelectionChanged(ui::CPropertyGridItem* item) override;
    void OnEditChanged(ui::CPropertyGridInplaceEdit* edit) override;

    // ---- edits both panes make the same way ----
    void EditColor(int b, shell::CQVXCustomColorCheckBoxItem& item, bool recordAfterCancel);
    // Output line change; false when the line was refused.
    bool EditOutput(int b, int option);
    void EditSignalType(int b, int option);
    virtual void SetOutputLine(int b, int line) = 0;
    virtual void SetSignalType(int b, int type) = 0;
    virtual void SetPulseDuration(int b, double seconds) = 0;
    // Resets the computed state and switches the output off.
    virtual void ResetCombination(int b) = 0;
    // The record of combination b (10100 or 10101) in the overlay editions.
    virtual void WriteRecord(int b) = 0;
    // Whether another combination names combination b as an operand.
    virtual bool IsUsedAsOperand(int b) const = 0;

    void StatCall(defcomb::CombStatUpdate what, int index) const;
    void ApplyTint(ui::CPropertyGridItem* item) const;
    void ApplyValueMark(ui::CPropertyGridItem* item, bool red) const;
    void FillEventChoices(int i, ui::CPropertyGridItem* item, int which);
    void EnsureChoiceSlots();

    int m_selected = -1;
    bool m_built = false;
    std::string m_formula;
    std::vector<std::array<std::vector<defcomb::EventChoice>, 2>> m_choices;
};

class CEventCombLitePropWnd : public CEventCombWndBase {
public:
    bool IsGlobalPane() const override { return false; }
    int GetCombCount() const override;
    QVX_EventComb* GetComb(int i) const override;
    QVX_SourceProcessor* GetProcessor() const;

    // ---- value changes ----
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;
    void OnOperationChanged(int b, int option);
    void OnFirstEventChanged(int b, int option) { OnEventChanged(b, 0, option); }
    void OnSecondEventChanged(int b, int option) { OnEventChanged(b, 1, option); }
    void OnSignalTypeChanged(int b, int option) { EditSignalType(b, option); }
    void OnPulseDurationChanged(int b, int option);
    bool ApplyFirstEventChoice(int b, const defcomb::EventChoice& choice) { return ApplyEventChoice(b, 0, choice); }
    bool ApplySecondEventChoice(int b, const defcomb::EventChoice& choice) { return ApplyEventChoice(b, 1, choice); }

    // ---- add and delete ----
    void OnAddCombination();
    void OnDeleteCombination();
    void DeleteSelectedCombination();
    // Operand references to the deleted combination of this source: cleared (shown "Please
    // Select" / "Not Defined" in the open panes) in the global combinations; later ones move
    // down one. The processor renumbers its own list when it deletes.
    void RenumberCombinationReferences();
    void OnUpdateAddCombination(ui::CCmdUI* cmdUI);
    void OnUpdateDeleteCombination(ui::CCmdUI* cmdUI);
    void OnDeleteKey() override;

    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

protected:
    bool HasModel() const override;
    std::vector<defcomb::EventChoice> MakeEventChoices(int i) const override;
    std::string OperandOptionText(const QVX_EventOperand& op) const override;
    std::string SignalTypeDescription(const std::string& label) const override;
    int StatSource() const override { return GetSourceIndex(); }
    int StatKind() const override { return QVX_EventRefSourceComb; }
    void LockModel() override;
    void UnlockModel() override;
    int LockSlot() const override { return GetSourceIndex(); }
    bool IsRecordingLocked() const override;
    void SetOutputLine(int b, int line) override;
    void SetSignalType(int b, int type) override;
    void SetPulseDuration(int b, double seconds) override;
    void ResetCombination(int b) override;
    void WriteRecord(int b) override;
    bool IsUsedAsOperand(int b) const override;

private:
    void OnEventChanged(int b, int which, int option);
    bool ApplyEventChoice(int b, int which, const defcomb::EventChoice& choice);
    // The mirrored sources of this pane's source: every other behaviour-tracking source, in
    // the overlay editions, when this source is one; empty otherwise.
    std::vector<int> MirroredSources() const;
    bool IsMirrored() const;
    // Writes record 10100 (i, b) for every behaviour-tracking source i when `agree` holds for
    // every behaviour-tracking source from slot 1 on against slot 0.
    template <class Agree>
    void WriteMirroredRecords(int b, Agree agree);
};

class CEventCombPropWnd : public CEventCombWndBase {
public:
    bool IsGlobalPane() const override { return true; }
    int GetCombCount() const override;
    QVX_EventComb* GetComb(int i) const override;

    void OnItemValueChanged(ui::CPropertyGridItem* item) override;
    void OnFirstEventChanged(int b, int option) { OnEventChanged(b, 0, option); }
    void OnSecondEventChanged(int b, int option) { OnEventChanged(b, 1, option); }
    void OnSignalTypeChanged(int b, int option) { EditSignalType(b, option); }
    bool ApplyFirstEventChoice(int b, const defcomb::EventChoice& choice) { return ApplyEventChoice(b, 0, choice); }
    bool ApplySecondEventChoice(int b, const defcomb::EventChoice& choice) { return ApplyEventChoice(b, 1, choice); }

    void OnAddCombination();
    void OnDeleteCombination() { DeleteSelectedCombination(); }
    void DeleteSelectedCombination();
    void OnUpdateAddCombination(ui::CCmdUI* cmdUI);
    void OnUpdateDeleteCombination(ui::CCmdUI* cmdUI);
    void OnDeleteKey() override;

    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

protected:
    bool HasModel() const override { return true; }
    std::vector<defcomb::EventChoice> MakeEventChoices(int i) const override;
    std::string OperandOptionText(const QVX_EventOperand& op) const override;
    bool IsOperandMarked(int i, int which) const override;
    std::string FormulaText(const QVX_EventComb& c) const override;
    std::string SignalTypeDescription(const std::string& label) const override;
    int StatSource() const override { return -1; }
    int StatKind() const override { return QVX_EventRefGlobalComb; }
    void LockModel() override;
    void UnlockModel() override;
    int LockSlot() const override { return 0; }
    bool IsRecordingLocked() const override;
    void SetOutputLine(int b, int line) override;
    void SetSignalType(int b, int type) override;
    void SetPulseDuration(int b, double seconds) override;
    void ResetCombination(int b) override;
    void WriteRecord(int b) override;
    bool IsUsedAsOperand(int b) const override;

private:
    void OnEventChanged(int b, int which, int option);
    bool ApplyEventChoice(int b, int which, const defcomb::EventChoice& choice);
};

class CEventCombLitePropPane : public CPropPaneFrame<CEventCombLitePropWnd> {
public:
    explicit CEventCombLitePropPane(int paneId);

protected:
    std::string GetToolButtonText(UINT id) const override;
};

class CEventCombPropPane : public CPropPaneFrame<CEventCombPropWnd> {
public:
    CEventCombPropPane();

protected:
    std::string GetToolButtonText(UINT id) const override;
};

// The pane of the slot / the global pane has its window.
bool IsCombEventsPaneOpen(int slot);
bool IsEventCombPaneOpen();

// ---- model helpers the panes share (defined in eventcombmodel.cpp) ----------------------------
namespace defcomb {

// Slots 0 to 7 whose source has a processor.
std::vector<int> SourceSlots();
// The Files configuration with sessions viewed as recorded.
bool IsViewingRecordedFiles();
// The short label of a stored reference: the source's FormatEventShortName (kind 0) or
// FormatCombinationShortName (kind 3) of the index, "EC%d" for a global combination.
std::string StoredShortLabel(int kind, int source, int index);
// Whether global combination `from` depends on global combination `target` (or is it) through
// operands that name global combinations.
bool GlobalCombReaches(int from, int target, int depth = 0);
// A message box with the warning icon and the application's display name as title.
void ShowWarning(const std::string& text);
// The tests of the Delete key of both panes: not Armed, source 0 not recording, not every
// active source recording, not the playback lock.
bool IsDeleteKeyAllowed();

} // namespace defcomb
