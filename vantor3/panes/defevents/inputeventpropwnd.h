// The Input Events pane (pane id 1015, "Input Events"): the input events of the application (one
// list for all sources, the global event lists) in a property grid, one category per event with
// its name, colour with graph visibility, and trigger-box input line. Toolbar commands add an
// event (33346) and delete the selected one (33347, also the Delete key).
//
// The grid is filled only in the overlay editions (photometry systems, experiment workflow
// edition). Item ids: MakePackedId16x16(input event index, item code 0 to 3).
//
// Threads and locks: UI thread only. The input-event list is read and changed under the global
// event lists' lock; adding and deleting also hold every source processor's lock (ascending,
// released descending), because the frame threads read the list while they evaluate a frame.
// No lock is held while a message box or the colour dialog is open.
#pragma once

#include "vantor3/panes/defevents/defeventswnd.h"

// Commands of the pane's toolbar (resource 387, pictures from bitmap 245).
constexpr UINT ID_ADD_INPUT_EVENT = 33346;
constexpr UINT ID_DELETE_INPUT_EVENT = 33347;
constexpr int kInputEventPaneId = 1015;

class CInputEventPropWnd;
class CInputEventPropPane;

// The window of the pane while it exists is InputEventWndPtr (panetables.h).
// The pointer is set and the window has its handle.
bool IsInputEventPaneOpen();

class CInputEventPropWnd : public CDefEventsWnd {
public:
    CInputEventPropWnd();
    ~CInputEventPropWnd() override;

    // Rebuilds the grid from the input-event list (nothing outside the overlay editions).
    void BuildGrid() override;
    // The category and the three rows of input event i, at the end of the grid.
    void AddInputEventRows(int i);
    // The Name and Input Line # rows of every input event editable or read-only.
    void SetItemsEditable(bool editable);
    // The Input Line # value in red while event i has no line, else in the normal colour.
    void UpdateLineItemColor(int i);
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;
    void DeleteSelectedInputEvent();

    // Commands.
    void OnAddInputEvent();
    void OnDeleteInputEvent() { DeleteSelectedInputEvent(); }
    void OnUpdateAddInputEvent(ui::CCmdUI* cmdUI);
    void OnUpdateDeleteInputEvent(ui::CCmdUI* cmdUI);
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    int GetSelectedInputEvent() const { return m_selected; }

    void OnSelectionChanged(ui::CPropertyGridItem* item) override;
    void OnEditChanged(ui::CPropertyGridInplaceEdit* edit) override;
    void OnDeleteKey() override;

private:
    void OnNameChanged(ui::CPropertyGridItem* item, int i);
    void OnColorChanged(ui::CPropertyGridItem* item, int i);
    void OnLineChanged(ui::CPropertyGridItem* item, int i);
    void ShowLineChoice(ui::CPropertyGridItem* item, int line);
    bool CommandEnabled(bool ownCondition) const;

    int m_selected = -1;
};

class CInputEventPropPane : public CPropPaneFrame<CInputEventPropWnd> {
public:
    CInputEventPropPane();

protected:
    std::string GetToolButtonText(UINT id) const override;
};
