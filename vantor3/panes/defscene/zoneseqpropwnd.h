// The zone-sequence pane of a video source: CZoneSeqPropPane with its window CZoneSeqPropWnd,
// which shows the source's zone sequences in a property grid, one category per sequence (Name,
// Outline, Fill, Zones and one drop-down per zone position), and adds, deletes and edits them
// on the source's processor. In the overlay editions every change made on a behaviour-tracking
// source is repeated on the other behaviour-tracking sources, and the overlay records are
// written once they all agree with source 0.
//
// Row ids: MakePackedId8x10x10x4(0, sequence, zone position + 1 on zone rows else 0, code) with
// code 0 category, 1 Name, 2 Outline, 3 Fill, 4 Zones, 5 zone row.
//
// UI thread only. Model changes are made under the source's processor lock, one source at a
// time (a copy step releases the edited source's lock before it takes another's); no dialog is
// shown while a lock is held.
#pragma once

#include "vantor3/panes/propbase/proppaneframe.h"
#include "vantor3/panes/propbase/propgridwnd.h"

#include <cstdint>

namespace ui {
class CPropertyGridItem;
}

// Commands of the pane's toolbar (resource 32928).
constexpr UINT ID_ZONESEQ_ADD_SEQUENCE = 32929;
constexpr UINT ID_ZONESEQ_DELETE_SEQUENCE = 32930;
constexpr UINT ID_ZONESEQ_ADD_ZONE = 32931;
constexpr UINT ID_ZONESEQ_DELETE_ZONE = 32932;

// Row codes and the id of a row.
enum ZoneSeqRow : int {
    kSeqRowCategory = 0,
    kSeqRowName = 1,
    kSeqRowOutline = 2,
    kSeqRowFill = 3,
    kSeqRowZones = 4,
    kSeqRowZone = 5,
};
UINT ZoneSeqItemId(int sequence, int zoneField, int code);

constexpr int kMaxSequences = 100;
constexpr int kMaxSequenceZones = 100;

class CZoneSeqPropWnd : public CDefGridWnd {
public:
    CZoneSeqPropWnd();
    ~CZoneSeqPropWnd() override;

    // ---- operations other subsystems call (after IsZoneSeqPaneOpen) ----
    void BuildGrid() override;
    // Empties the grid, shows the help panel, selection back to -1.
    void ResetGrid();
    void EnableItems(bool enable);
    // EnableItems(mode != 0).
    void EnableItemsForTrackMode(int mode);
    // Refills the zone choices of every zone row; the arena's zones are offered only while the
    // source's video pane is open.
    void FillZoneChoices();

    // ---- the pane's own operations ----
    void AddSequenceRows(int sequence);
    void EnableSequenceItems(int sequence, bool enable);
    void MarkZoneItem(int sequence, int position);
    int GetSelectedSequence() const { return m_selectedSequence; }
    int GetSelectedZone() const { return m_selectedZone; }
    void SetSelectedSequence(int s) { m_selectedSequence = s; }
    void SetSelectedZone(int z) { m_selectedZone = z; }

    // Commands and their update handlers.
    void OnAddSequence();
    void OnDeleteSequence();
    void OnAddZone();
    void OnDeleteZone();
    void OnUpdateAddSequence(ui::CCmdUI* cmdUI);
    void OnUpdateDeleteSequence(ui::CCmdUI* cmdUI);
    void OnUpdateAddZone(ui::CCmdUI* cmdUI);
    void OnUpdateDeleteZone(ui::CCmdUI* cmdUI);
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    // ---- notifications ----
    LRESULT OnGridNotify(WPARAM code, LPARAM lParam) override;
    void OnSelectionChanged(ui::CPropertyGridItem* item) override;
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;
    void OnEditChanged(ui::CPropertyGridInplaceEdit* edit) override;
    void OnDeleteKey() override;
    void OnZoneChoiceChanged(ui::CPropertyGridItem* item);

    // ---- rows kept in step with the model by the sequence operations below ----
    // The zone row (s, z) appended under the Zones row, showing "Please Select" in red.
    void AppendZoneRow(int sequence, int position);
    // The zone row removed and the later ones re-keyed one position down.
    void RemoveZoneRow(int sequence, int position);
    // Every zone row of s removed.
    void RemoveAllZoneRows(int sequence);
    // The category of s removed and the later sequences' rows re-keyed one sequence down.
    void RemoveSequenceRows(int sequence, int countBefore);
    // The Zones row of s shows the count ("%d").
    void SetZoneCountText(int sequence, int count);

private:
    void DeleteZonesOfSelection(bool withGuard);
    void DeleteSelectedSequence();
    void FillZoneRowChoices(ui::CPropertyGridItem* row, int sequence, int position, bool offerZones);

    int m_selectedSequence = -1;
    int m_selectedZone = -1;
};

// The pane: one per source, pane ids 911, 912, 1003 to 1008.
class CZoneSeqPropPane : public CPropPaneFrame<CZoneSeqPropWnd> {
public:
    explicit CZoneSeqPropPane(int paneId);

protected:
    std::string GetToolButtonText(UINT id) const override;
};

// The window of source i's pane when it is open, else null; IsZoneSeqPaneOpen is that test.
bool IsZoneSeqPaneOpen(int source);

// Model and grid operations of one source (so that the copy steps run them for other sources):
// each changes source c's processor and, when c's zone-sequence pane is open, its grid.
void AppendZoneToSequence(int source, int sequence);
void RemoveZoneFromSequence(int source, int sequence, int position);
void RemoveAllZonesFromSequence(int source, int sequence);
void RemoveZoneSequence(int source, int sequence);
