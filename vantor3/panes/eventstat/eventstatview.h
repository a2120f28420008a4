// The event statistics view and its docking pane "Event Statistics" (913). One table shows every
// single event of every source, every source's combinations and the global combinations, each
// with its live state (condition, value, output), count, times and track lengths.
//
// Row table: entry i describes grid row i (kind 0 single event, 3 source combination, 1 global
// combination; source -1 for a global combination; index = position in its list). Order: the
// single events grouped by ascending source, then the source combinations grouped the same way,
// then the global combinations. Each event object's row number mirrors its row (-1 while none).
//
// Colour marks: three flags in each event object say whether this view has coloured the
// Condition cell, the Signal cell, or the sequence cells (Value, Last time, Last length) with
// the event's colour; clearing a mark restores the grid's row colour. Events whose animation flag
// is clear are never coloured.
//
// Live refresh (OnResultsReady) runs when the result thread's notice reaches the main frame; it
// takes each source processor's lock while it reads that source's events, then the global lists'
// lock for the global combinations, and reads the trigger box's output states last (lock order:
// processor, global lists, trigger box). It redraws the grid once when it wrote anything.
//
// UI thread only.
#pragma once

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"
#include "vantor3/panes/eventstat/eventstatgrid.h"
#include "vantor3/panes/eventstat/eventstattexts.h"

class QVX_SourceProcessor;
class QVX_TrackEventBasic;
class QVX_TrackEvent;

constexpr int kEventStatPaneId = 913;

// One row of the table.
struct EventTableInfoStruct {
    std::int32_t kind = 0;    // 0 single event, 1 global combination, 3 source combination
    std::int32_t source = 0;  // view index 0-7, -1 for a global combination
    std::int32_t index = 0;   // position of the event in its list
    bool operator==(const EventTableInfoStruct&) const = default;
};

// The trigger-box side the view reads: whether the box is open, an output's short name and its
// state. The built-in one reads the process's trigger box (closed when there is none).
class EventStatTrigBox {
public:
    virtual ~EventStatTrigBox() = default;
    virtual bool IsOpen() const;
    virtual std::string GetDigitalOutputShortName(int line) const;
    virtual bool GetDigitalOutputState(int line) const;
};
// The one in use; null restores the built-in one. Not owned.
void SetEventStatTrigBox(EventStatTrigBox* box);
EventStatTrigBox& TheEventStatTrigBox();

class CEventStatView : public ui::CWnd {
public:
    CEventStatView();
    ~CEventStatView() override;
    // Makes the view's window as a child of `parent` (WM_CREATE builds the grid and the rows).
    static std::unique_ptr<ui::CWnd> CreateView(QWidget* parent);

    UGEventStatGrid& GetGrid() { return m_grid; }
    const std::vector<EventTableInfoStruct>& GetRowTable() const { return m_rows; }
    // The column widths for a client `width` pixels wide (in the view's font).
    void SetColumnWidths(int width);

    // ---- rows ----
    void Rebuild();
    void AddEventRow(int source, int index, int kind);
    // Adds the rows of every event of one kind of a source (kind 1: every global combination)
    // that has no row yet.
    void AddEventRows(int source, int kind);
    // Must be called while the event is still in its list.
    void RemoveEventRow(int source, int index, int combination);
    void RemoveAllRows();
    // Copies the table entry of `row`; a row outside the table leaves the outputs unchanged.
    void GetRowInfo(int row, int& source, int& index, int& kind) const;

    // ---- counters and states ----
    void ResetCounters();
    void ResetEventsOfKind(int source, int kind);
    void ResetEvent(int source, int index, int kind);
    void ResetSequenceEvents(int source, int sequence);
    void ClearEventState(int source, int index, int combination);

    // ---- live refresh (notices of the result thread and the processors) ----
    // True when a cell was written (the grid is then redrawn).
    bool OnResultsReady();
    void OnSequenceCancelled(int source, int event);
    // One single event of the source occurred: its row's state and counter cells are brought up
    // to date (redrawn when a cell changed); false when nothing was written.
    bool UpdateEventRow(int source, int event);
    void OnCombinationOccurred(WPARAM, LPARAM) {}

    // ---- descriptions ----
    void RefreshEventRow(int source, int index, int kind);
    void RefreshObjectCell(int source, int index, int kind);
    void RefreshDescriptionCells(int source, int index, int kind);
    void RefreshSignalCell(int source, int index, int kind);
    // Name, Type, Object, Condition, Value and Signal of the row.
    void FillEventRow(int source, int index, int kind);
    void RefreshSourceDescriptions(int source);
    void UpdateTrackLengthHeading();
    void RefreshSequenceConditions(int source, int sequence);
    void RefreshZoneConditions(int source, int zone);

    // The sources the table covers: 0 to this count - 1.
    static int GetTableSourceCount();

protected:
    int OnCreate() override;

private:
    enum class Mark { Condition, Signal, Sequence };

    QVX_TrackEventBasic* FindEvent(int kind, int source, int index) const;
    int RowOf(const QVX_TrackEventBasic* e) const;
    void Renumber(int from, int kind, int source, bool removal);
    void ForgetRows();
    void TakeDefaultBackground();
    void FillRow(int row, const EventTableInfoStruct& info, QVX_TrackEventBasic& e);
    void WriteDescriptions(int row, const EventTableInfoStruct& info, QVX_TrackEventBasic& e);
    void WriteObject(int row, const EventTableInfoStruct& info, QVX_TrackEventBasic& e);
    void WriteSignal(int row, const QVX_TrackEventBasic& e);
    void WriteCondition(int row, int source, QVX_TrackEvent& e);
    void SetMark(int row, QVX_TrackEventBasic& e, Mark mark, bool on);
    void ClearMarks(int row, QVX_TrackEventBasic& e);
    bool ResetRow(QVX_TrackEventBasic& e, int kind, bool globalValue);
    void WriteTimes(int row, const QVX_TrackEventBasic& e, bool lengths, double unitsPerPixel);
    bool RefreshSingleLive(QVX_SourceProcessor& p, int i, QVX_TrackEvent& e, const EventStatSourceFacts& f);
    bool RefreshCombLive(QVX_TrackEventBasic& e);
    bool PulseMark(int row, QVX_TrackEventBasic& e);
    void SetCell(int col, int row, const std::string& text);
    void SetNumber(int col, int row, double value);
    void SetCentered(int col, int row, const std::string& text);

    UGEventStatGrid m_grid;
    std::vector<EventTableInfoStruct> m_rows;
};

// The source's facts the texts need (tracking mode, calibration, zone and sequence names).
EventStatSourceFacts GatherEventStatFacts(QVX_SourceProcessor& p);

class CEventStatPane : public CNorvPane {
public:
    CEventStatPane();
    ~CEventStatPane() override;
    std::string GetTitle() const override { return "Event Statistics"; }
    QSize GetDefaultSize() const override { return QSize(500, 200); }
    void AttachView(ui::CWnd* view) override;
    CEventStatView* GetView() const { return m_view; }

private:
    CEventStatView* m_view = nullptr;
};

// The one event statistics view, null while none (set by the pane's AttachView, cleared when the
// pane or the view goes).
extern CEventStatView* EventStatViewPtr;
// The view exists and has a window.
bool IsEventStatPaneOpen();

// The main frame's notices for the view: WM_USER+6 (results ready), WM_USER+7 (a single event
// occurred: wParam event, lParam source; its row is refreshed) and WM_USER+8 (a combination
// occurred). True when
// `msg` is one of them; the view acts only while it is open.
bool DispatchEventStatNotice(UINT msg, WPARAM wParam, LPARAM lParam);
