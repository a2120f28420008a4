// The tracking events panes: one per source slot (pane ids 909, 910, 940 to 945). Each shows the
// single events of its source in a property grid, one category per event: tracking events on a
// behaviour source (zone, zone sequence, speed, head direction to an object, connection angle,
// head direction to a zone), photometry threshold events on a fiber view of the three- and
// two-wavelength systems. Toolbar commands add an event (32916) and delete the selected one
// (32917, also the Delete key).
//
// Item ids: MakePackedId16x16(event index, item code) with the codes of defeventsrules.h; the
// event index is the event's position in its processor's list, so the ids of later events are
// rewritten when an event is deleted.
//
// Mirroring: in the photometry systems and the experiment workflow edition the behaviour-tracking
// sources keep equal event lists; a change made on one of them is copied to the event of the same
// index on the others, and the event's overlay records are written when all agree with source 0.
//
// Threads and locks: UI thread only. A value change holds the edited source's processor lock for
// the model writes and the event restart; a copy step takes the other source's lock while it is
// held (edited source first). Message boxes and the colour dialog are shown with no processor
// lock held, so the frame threads never wait on the user. The grid build reads the events
// without the lock; RefreshAllEvents holds it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "vantor3/panes/defevents/defeventswnd.h"

class QVX_SourceProcessor;
class QVX_TrackEvent;
namespace shell {
class CQVXCustomEnumItem;
}

constexpr UINT ID_ADD_TRACK_EVENT = 32916;
constexpr UINT ID_DELETE_TRACK_EVENT = 32917;

class CTrackEventsPropWnd;

// The windows of the eight panes are TrackEventsWndTable (panetables.h), by source slot.
// The slot's window exists and has its handle.
bool IsTrackEventsPaneOpen(int source);
// The pane ids by slot, and the slot of a pane id (-1 for another id).
int TrackEventsPaneId(int slot);
int TrackEventsSlotOf(int paneId);
// The caption of the pane of a slot in the running edition.
std::string TrackEventsPaneCaption(int slot);

class CTrackEventsPropWnd : public CDefEventsWnd {
public:
    CTrackEventsPropWnd();
    ~CTrackEventsPropWnd() override;

    int GetSelectedEvent() const { return m_selected; }

    // ---- grid ----
    void BuildGrid() override;
    // Brings the target-dependent rows of every event up to date (processor lock held).
    void RefreshAllEvents(int unused = 0);
    // Selects and expands the category of event i, collapses the others.
    void SelectEvent(int i);
    void AddPhotometryEventRows(int i);
    void AddTrackingEventRows(int i);
    void RefreshEventTarget(int i);
    // Every row but "Color" of every event editable or read-only.
    void SetItemsEditable(bool enable);
    void UpdateSpeedItems();
    // Restarts the events that watch zone z.
    void OnZoneKeyChanged(int z);

    // ---- value changes ----
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;

    // ---- targets ----
    void ShowTargetItems(ui::CPropertyGridItem* targetItem, int i);
    static void ApplyZoneTarget(int s, int i);
    static void ApplySequenceTarget(int s, int i);
    static void ApplySpeedTarget(int s, int i);
    static void ApplyConnectionAngleTarget(int s, int i);
    static void ApplyHeadDirectionToObjectTarget(int s, int i);
    static void ApplyHeadDirectionToZoneTarget(int s, int i);

    // ---- choice lists and markers ----
    void MarkZoneItem(int i);
    void MarkSequenceItem(int i);
    void MarkStartItem(int i);
    void MarkEndItem(int i);
    void MarkHeadDirectionZoneItem(int i);
    void MarkLeftItem(int i);
    void MarkRightItem(int i);
    void MarkNeckItem(int i);
    void MarkNoseItem(int i);
    void MarkConnection1Item(int i);
    void MarkConnection2Item(int i);
    void MarkObjectItem(int i);
    void MarkOutputItem(int i);
    void FillStartEndLedChoices(int i);
    void FillStartEndMarkerChoices(int i);
    void FillHeadPointLedChoices(int i);
    void FillHeadPointMarkerChoices(int i);
    void FillLedConnectionChoices(int i);
    void FillMarkerConnectionChoices(int i);
    void FillSequenceChoices();
    void FillZoneChoices();
    void RefreshObjectChoices();
    void FillAllLedConnectionChoices();
    void FillAllMarkerConnectionChoices();

    // ---- add and delete ----
    void OnAddEvent();
    void AddEvent();
    void OnDeleteEvent();
    void DeleteSelectedEvent();
    void OnUpdateAddEvent(ui::CCmdUI* cmdUI);
    void OnUpdateDeleteEvent(ui::CCmdUI* cmdUI);
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    // Sets a slider row's value from the model; the notification the slider sends is not taken
    // for a user's change.
    void SetSliderRow(ui::CPropertyGridItem* row, double value);

    // The item of event i with an item code, null when the grid has none.
    ui::CPropertyGridItem* Row(int i, int code) const;
    shell::CQVXCustomEnumItem* ListRow(int i, int code) const;

    LRESULT OnGridNotify(WPARAM code, LPARAM lParam) override;
    void OnSelectionChanged(ui::CPropertyGridItem* item) override;
    void OnDeleteKey() override;

private:
    QVX_SourceProcessor* Proc() const;
    QVX_TrackEvent* Ev(int i) const;
    void ShowRow(int i, int code, bool show);
    void SetRowValue(int i, int code, int value);
    void SetRowColor(ui::CPropertyGridItem* row, bool red);
    void FillObjectRow(int i, int code, int stored, bool markers);
    void FillConnectionRows(int i, bool markers);
    void ApplyOutputRows(int i);
    void ApplyObjectRule(int i);
    void ApplyRow10Rule(int i);
    // Row 28's caption and description by the event's target and averaged-centre flag: the
    // texts of the object rule, or (byHandler) those a change of the row itself writes.
    void SetObjectModeTexts(int i, bool byHandler = false);
    void RemoveEventRows(int d, int count);
    void DeleteMirroredEvent(int k);
    void RenumberCombinationReferences(int s);
    bool CommandState(bool ownCondition, bool* enabled) const;

    // Value-change handlers (processor lock held by the dispatcher unless noted).
    void OnNameChanged(ui::CPropertyGridItem* item, int i);
    void OnColorChanged(ui::CPropertyGridItem* item, int i);
    void OnZoneChanged(ui::CPropertyGridItem* item, int i);
    void OnZoneConditionChanged(ui::CPropertyGridItem* item, int i);
    void OnSequenceChanged(ui::CPropertyGridItem* item, int i);
    void OnSpeedValueChanged(ui::CPropertyGridItem* item, int i);
    void OnValueConditionChanged(ui::CPropertyGridItem* item, int i);
    void OnTimeThresholdChanged(ui::CPropertyGridItem* item, int i);
    void OnSignalTypeChanged(ui::CPropertyGridItem* item, int i);
    void OnHeadZoneChanged(ui::CPropertyGridItem* item, int i);
    void OnOutputChanged(ui::CPropertyGridItem* item, int i);
    void OnPulseDurationChanged(ui::CPropertyGridItem* item, int i);
    void OnRawThresholdChanged(ui::CPropertyGridItem* item, int i);
    void OnObjectModeChanged(ui::CPropertyGridItem* item, int i);
    void OnObjectChoiceChanged(ui::CPropertyGridItem* item, int i);
    void OnHeadMountingChanged(ui::CPropertyGridItem* item, int i);
    void OnStartPointChanged(ui::CPropertyGridItem* item, int i) { OnObjectPointChanged(item, i, 13); }
    void OnEndPointChanged(ui::CPropertyGridItem* item, int i) { OnObjectPointChanged(item, i, 14); }
    // The head points: the LED row (18 to 21) or the marker row (22 to 25) that changed.
    void OnHeadLeftChanged(ui::CPropertyGridItem* item, int i) { OnObjectPointChanged(item, i, RowCode(item)); }
    void OnHeadRightChanged(ui::CPropertyGridItem* item, int i) { OnObjectPointChanged(item, i, RowCode(item)); }
    void OnHeadNeckChanged(ui::CPropertyGridItem* item, int i) { OnObjectPointChanged(item, i, RowCode(item)); }
    void OnHeadNoseChanged(ui::CPropertyGridItem* item, int i) { OnObjectPointChanged(item, i, RowCode(item)); }
    void OnConnection1Changed(ui::CPropertyGridItem* item, int i) { OnConnectionChanged(item, i, 26); }
    void OnConnection2Changed(ui::CPropertyGridItem* item, int i) { OnConnectionChanged(item, i, 27); }
    void OnHeadAngleChanged(ui::CPropertyGridItem* item, int i) { OnAngleChanged(item, i, 10); }
    void OnAngleToleranceChanged(ui::CPropertyGridItem* item, int i) { OnAngleChanged(item, i, 11); }
    void OnConnectionAngleChanged(ui::CPropertyGridItem* item, int i) { OnAngleChanged(item, i, 12); }
    void OnHeadCorrectionChanged(ui::CPropertyGridItem* item, int i);
    // The object, head-point and connection choices share one procedure, by the row's code.
    void OnObjectPointChanged(ui::CPropertyGridItem* item, int i, int code);
    void OnConnectionChanged(ui::CPropertyGridItem* item, int i, int code);
    void OnAngleChanged(ui::CPropertyGridItem* item, int i, int code);
    static int RowCode(const ui::CPropertyGridItem* item);

    // Copy steps of the mirroring: event i of source j takes this source's value (j's processor
    // lock held by the caller) and, when j's pane is open, its row shows it.
    void CopyObjectModeToSource(int j, int i, ui::CPropertyGridItem* item);
    void CopyObjectChoiceToSource(int j, int i, ui::CPropertyGridItem* item);
    void CopyHeadMountingToSource(int j, int i, ui::CPropertyGridItem* item);
    void MirrorStartPoint(int j, int i, ui::CPropertyGridItem* item) { CopyChoiceToSource(j, i, 13); (void)item; }
    void MirrorEndPoint(int j, int i, ui::CPropertyGridItem* item) { CopyChoiceToSource(j, i, 14); (void)item; }
    void MirrorHeadLeft(int j, int i, ui::CPropertyGridItem* item) { CopyChoiceToSource(j, i, RowCode(item)); }
    void MirrorHeadRight(int j, int i, ui::CPropertyGridItem* item) { CopyChoiceToSource(j, i, RowCode(item)); }
    void MirrorHeadNeck(int j, int i, ui::CPropertyGridItem* item) { CopyChoiceToSource(j, i, RowCode(item)); }
    void MirrorHeadNose(int j, int i, ui::CPropertyGridItem* item) { CopyChoiceToSource(j, i, RowCode(item)); }
    void MirrorConnection1(int j, int i, ui::CPropertyGridItem* item) { CopyChoiceToSource(j, i, 26); (void)item; }
    void MirrorConnection2(int j, int i, ui::CPropertyGridItem* item) { CopyChoiceToSource(j, i, 27); (void)item; }
    void CopyChoiceToSource(int j, int i, int code);
    // The marker of an object, head-point or connection row.
    void MarkChoiceRow(int i, int code);

    // The mirroring of a change of event i to the other behaviour-tracking sources: `copy` runs
    // for every other one whose event i `differs`, under its processor lock; then the event's
    // records are written for every behavioural source when every behaviour-tracking source
    // agrees with source 0 in the `same` field (null: no agreement test).
    using EventTest = std::function<bool(const QVX_TrackEvent& own, const QVX_TrackEvent& other)>;
    void Mirror(int i, const EventTest& differs, const std::function<void(int j)>& copy,
                const EventTest& same);
    // The record step of the handlers on a photometry fiber view, or the mirroring.
    void RecordOrMirror(int i, const EventTest& differs, const std::function<void(int j)>& copy,
                        const EventTest& same);

    // A refusal message, shown once the processor lock is released.
    void Warn(const std::string& text) { m_warnings.push_back(text); }
    void ShowWarnings();

    int m_selected = -1;
    int m_quiet = 0;  // above 0 while rows are set from the model
    std::vector<std::string> m_warnings;
};

class CTrackEventsPropPane : public CPropPaneFrame<CTrackEventsPropWnd> {
public:
    explicit CTrackEventsPropPane(int paneId);

protected:
    std::string GetToolButtonText(UINT id) const override;
};
