/*
 * Keeps a table with one row for each event and combination and refreshes it from the processors
 * while they track. m_rows and the grid's data rows run in parallel, and each listed event stores
 * its own row in rowNumber; updates of an existing row go through RowOf, which checks the two
 * against each other. Notices arrive at DispatchEventStatNotice, which hands them to the open
 * view, and the live refresh then writes the events' cells under the processor's lock. Mark flags
 * in the events record which cells are coloured. A row must be removed before its event leaves its
 * list.
 */
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/propbase/viewwindow.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <mutex>

#include "vantor3/core/coreutils.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/propbase/panekinds.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

// Set by CEventStatPane::AttachView and cleared by the destructors of the view and the pane; it
// does not own the view.
CEventStatView* EventStatViewPtr = nullptr;

namespace {

// These numbers must match the heading order that UGEventStatGrid::OnSetup lays down, since cells
// are addressed by them alone.
constexpr int kColName = 0, kColType = 1, kColObject = 2, kColCondition = 3, kColValue = 4, kColSignal = 5,
              kColCount = 6, kColLastTime = 7, kColCumTime = 8, kColLastLength = 9, kColCumLength = 10;
constexpr COLORREF kWindowColor = RGB(255, 255, 255);

// g_box is a replacement set from outside; while it is null g_builtInBox answers, which forwards
// to g_pTrigBox.
EventStatTrigBox g_builtInBox;
EventStatTrigBox* g_box = nullptr;

bool IsPhotometryRolesEdition()
{
    const CVantorEdition& e = PaneEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

int CurrentTrackingMode(const QVX_SourceProcessor& p)
{
    // The controller's mode wins; the processor's own is used only while there is no controller.
    if (const CTrackModeController* t = GetTrackModeController())
        return t->GetMode();
    return p.GetTrackingMode();
}

// The factor 1.0 leaves lengths in pixels, matching the heading without calibration.
double UnitsPerPixel(const QVX_SourceProcessor& p)
{
    return p.IsScaleCalibrationUsed() ? p.GetMeanUnitsPerPixel() : 1.0;
}

} // namespace

// ---- trigger box ------------------------------------------------------------------------------

bool EventStatTrigBox::IsOpen() const { return g_pTrigBox != nullptr && g_pTrigBox->IsOpen(); }

std::string EventStatTrigBox::GetDigitalOutputShortName(int line) const
{
    return g_pTrigBox != nullptr ? g_pTrigBox->GetDigitalOutputShortName(line) : std::string("-");
}

bool EventStatTrigBox::GetDigitalOutputState(int line) const
{
    // The line states are single values the box's worker writes; reading one without the
    // trigger-box lock gives the current or the previous state, which is all the table shows.
    return g_pTrigBox != nullptr && g_pTrigBox->GetDigitalOutputState(line);
}

// Only the pointer is kept, so the object must live until another is set; null brings back the
// built-in box.
void SetEventStatTrigBox(EventStatTrigBox* box) { g_box = box; }

EventStatTrigBox& TheEventStatTrigBox() { return g_box != nullptr ? *g_box : g_builtInBox; }

// ---- facts ------------------------------------------------------------------------------------

EventStatSourceFacts GatherEventStatFacts(QVX_SourceProcessor& p)
{
    EventStatSourceFacts f;
    f.trackingMode = CurrentTrackingMode(p);
    f.calibrationUsed = p.IsScaleCalibrationUsed();
    f.calibrationUnits = p.GetCalibrationUnits();
    f.unitsPerPixel = f.calibrationUsed ? p.GetMeanUnitsPerPixel() : 1.0;
    // The lambdas keep a pointer to the processor and look names up when called, so the facts must
    // be used while the processor lives and, in a live refresh, under the same lock.
    QVX_SourceProcessor* proc = &p;
    f.zoneCount = p.GetZoneCount();
    f.zoneName = [proc](int i) -> std::optional<std::string> {
        const QVX_BasicZOI* z = proc->GetZone(i);
        return z != nullptr ? std::optional<std::string>(z->name) : std::nullopt;
    };
    f.zoneCode = [proc](int i) -> std::optional<std::string> {
        const QVX_BasicZOI* z = proc->GetZone(i);
        return z != nullptr ? std::optional<std::string>(z->code) : std::nullopt;
    };
    f.sequenceCount = p.GetSequenceCount();
    f.sequenceName = [proc](int i) { return proc->GetSequenceName(i); };
    return f;
}

// ---- the window -------------------------------------------------------------------------------

CEventStatView::CEventStatView() = default;

CEventStatView::~CEventStatView()
{
    // A newer view may already have taken the pointer, so only its own is cleared.
    if (EventStatViewPtr == this)
        EventStatViewPtr = nullptr;
    for (int s = 0; s < kMaxVideoSources; ++s)
        if (QVX_SourceProcessor* p = GetSourceProcessor(s))
            p->SetEventStatViewOpen(false);
    // Must come before the clear, because it finds the events through m_rows.
    ForgetRows();
    m_rows.clear();
}

std::unique_ptr<ui::CWnd> CEventStatView::CreateView(QWidget* parent)
{
    // The resize callback holds the bare view pointer, so the view must outlive its window. A
    // failed CreateWnd destroys the view and returns null.
    auto view = std::make_unique<CEventStatView>();
    // The view's window: the view lays its grids out in it at every resize.
    if (!view->CreateWnd(new ViewWindow(parent, [v = view.get()](QWidget& w) {
            CoverWindow(v->m_grid.GetWidget(), w);
            v->SetColumnWidths(w.width());
        })))
        return nullptr;
    return view;
}

int CEventStatView::OnCreate()
{
    if (m_grid.GetWidget() == nullptr) {
        if (!m_grid.Create(GetWidget()))
            return -1;
        m_grid.GetWidget()->setObjectName(QString::number(kEventStatGridId));
        m_grid.GetWidget()->setGeometry(GetWidget()->rect());
        m_grid.GetWidget()->show();
    }
    // Each existing processor is told that the table is open, and the destructor takes that back.
    for (int s = 0; s < kMaxVideoSources; ++s)
        if (QVX_SourceProcessor* p = GetSourceProcessor(s))
            p->SetEventStatViewOpen(true);
    Rebuild();
    return 0;
}

void CEventStatView::SetColumnWidths(int width)
{
    if (GetWidget() == nullptr || m_grid.GetWidget() == nullptr)
        return;
    const QFontMetrics fm(GetWidget()->font());
    auto text = [&fm](const char* s) { return fm.horizontalAdvance(QString::fromUtf8(s)); };
    const int side = text(IsPhotometryRolesEdition() ? "Beh EV100" : "EV20.100") + 5;
    // Entry 0 is unused, since the name column takes what the others leave.
    const int widths[kEventStatColumnCount] = {
        0,
        text("Connect Angle") + 5,
        text("Fiber F10") + 10,
        text("Outside Zone \"1.100\"") + 5,
        text("Angle (180.00)") + 5,
        text("Signal") + 10,
        text("Count") + 10,
        text("Cumulative") + 10,
        text("Cumulative") + 10,
        text("Cumulative") + 10,
        text("Cumulative") + 10,
    };
    m_grid.SetColWidth(-1, side);
    for (int c = 1; c < kEventStatColumnCount; ++c)
        m_grid.SetColWidth(c, widths[c]);
    // The grid widens a column whose bold heading needs more than its width; the four time and
    // track-length columns stay equal.
    int cumulative = 0;
    for (int c = 7; c < kEventStatColumnCount; ++c)
        cumulative = std::max(cumulative, m_grid.GetColWidth(c));
    for (int c = 7; c < kEventStatColumnCount; ++c)
        m_grid.SetColWidth(c, cumulative);
    // Example: at a window width of 1000 with 850 taken by the other columns, the name gets 150.
    // If less than its heading needs remains, or the difference is negative, it gets the heading's
    // width plus 10 and the table becomes wider than the window.
    int others = m_grid.GetColWidth(-1);
    for (int c = 1; c < kEventStatColumnCount; ++c)
        others += m_grid.GetColWidth(c);
    int name = width - others;
    if (name < text("Event Name"))
        name = text("Event Name") + 10;
    m_grid.SetColWidth(0, name);
}

int CEventStatView::GetTableSourceCount()
{
    const VideoConfigState& vc = TheVideoConfig();
    if (vc.IsCameras())
        return vc.CameraCount();
    if (vc.IsFiles()) {
        // For these editions the number of files does not decide the number of sources; the
        // experiment's count is taken, limited to kMaxVideoSources.
        const CVantorEdition& e = PaneEdition();
        if (e.IsPhotometrySystem() || e.HasEditionFlagIOnly())
            return std::clamp(MainExperimentList().GetSourceCount(), 0, kMaxVideoSources);
        return vc.FileCount();
    }
    // With neither cameras nor files Rebuild lists no source's events, though it still adds the
    // global combinations.
    return 0;
}

// ---- cells --------------------------------------------------------------------------------------

void CEventStatView::SetCell(int col, int row, const std::string& text) { m_grid.QuickSetText(col, row, text); }

void CEventStatView::SetNumber(int col, int row, double value) { m_grid.SetCellNumber(col, row, value); }

void CEventStatView::SetCentered(int col, int row, const std::string& text)
{
    m_grid.QuickSetText(col, row, text);
    m_grid.SetCellAlignment(col, row, ui::GA_CENTER | ui::GA_VCENTER);
}

void CEventStatView::TakeDefaultBackground()
{
    if (m_grid.GetNumberRows() == 0)
        return;
    // Cell (0, 0) is in the name column, which no mark colours, so its background is the plain
    // one.
    m_grid.SetRowColor(m_grid.GetCellBackColor(0, 0).value_or(kWindowColor));
}

void CEventStatView::SetMark(int row, QVX_TrackEventBasic& e, Mark mark, bool on)
{
    // The event's flag is set along with the colour, and the live refresh tests the flag to
    // recolour a cell only on a change.
    const COLORREF color = on ? e.color : m_grid.GetRowColor();
    switch (mark) {
    case Mark::Condition:
        e.conditionMark = on ? 1 : 0;
        m_grid.SetCellBackColor(kColCondition, row, color);
        break;
    case Mark::Signal:
        e.signalMark = on ? 1 : 0;
        m_grid.SetCellBackColor(kColSignal, row, color);
        break;
    case Mark::Sequence:
        e.sequenceMark = on ? 1 : 0;
        // A running sequence colours three cells, Value and the two Last columns, which leaves
        // Condition free to show completion.
        for (int c : {kColValue, kColLastTime, kColLastLength})
            m_grid.SetCellBackColor(c, row, color);
        break;
    }
}

void CEventStatView::ClearMarks(int row, QVX_TrackEventBasic& e)
{
    SetMark(row, e, Mark::Condition, false);
    SetMark(row, e, Mark::Signal, false);
    SetMark(row, e, Mark::Sequence, false);
}

// ---- the row table --------------------------------------------------------------------------------

QVX_TrackEventBasic* CEventStatView::FindEvent(int kind, int source, int index) const
{
    if (kind == QVX_EventRefGlobalComb)
        return GlobalEventLists().GetGlobalComb(index);
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr)
        return nullptr;
    if (kind == QVX_EventRefSourceComb)
        return p->GetCombination(index);
    if (kind == QVX_EventRefSource)
        return p->GetEvent(index);
    return nullptr;
}

int CEventStatView::RowOf(const QVX_TrackEventBasic* e) const
{
    // Checked against both sizes because the number is used as an index into m_rows and as a grid
    // row.
    if (e == nullptr || e->rowNumber < 0 || e->rowNumber >= static_cast<int>(m_rows.size()) ||
        e->rowNumber >= m_grid.GetNumberRows())
        return -1;
    // A row number that came with a copy of an event (another source's events copied from this
    // one, a settings load) names a row of another event: only the event the row lists writes
    // it, so no other event's counts replace its own.
    const EventTableInfoStruct& info = m_rows[static_cast<std::size_t>(e->rowNumber)];
    if (FindEvent(info.kind, info.source, info.index) != e)
        return -1;
    return e->rowNumber;
}

void CEventStatView::Renumber(int from, int kind, int source, bool removal)
{
    // On removal the event is still in its list, so each lookup uses the old index and only then
    // is the index lowered. Example: after row 1 of events 0 to 3 is erased, rows 1 and 2 hold
    // indices 2 and 3; their events get row numbers 1 and 2, and the indices become 1 and 2.
    for (int r = std::max(from, 0); r < static_cast<int>(m_rows.size()); ++r) {
        EventTableInfoStruct& info = m_rows[static_cast<std::size_t>(r)];
        if (QVX_TrackEventBasic* e = FindEvent(info.kind, info.source, info.index))
            e->rowNumber = r;
        if (removal && info.kind == kind && info.source == source)
            --info.index;
    }
}

void CEventStatView::ForgetRows()
{
    // Events keep no row number into a table that is going.
    for (const EventTableInfoStruct& info : m_rows)
        if (QVX_TrackEventBasic* e = FindEvent(info.kind, info.source, info.index))
            e->rowNumber = -1;
}

void CEventStatView::RemoveAllRows()
{
    // Row numbers are cleared while m_rows still names the events; then both tables are emptied so
    // that they stay equal in length.
    ForgetRows();
    m_rows.clear();
    m_grid.DeleteAllRows();
}

void CEventStatView::Rebuild()
{
    RemoveAllRows();
    // AddEventRow sorts each row into its block, so this loop may add a source's combinations
    // before the next source's events.
    const int count = GetTableSourceCount();
    for (int s = 0; s < count; ++s) {
        QVX_SourceProcessor* p = GetSourceProcessor(s);
        if (p == nullptr)
            continue;
        for (int i = 0; i < p->GetEventCount(); ++i) {
            AddEventRow(s, i, QVX_EventRefSource);
            if (i == 0)
                TakeDefaultBackground();
        }
        for (int i = 0; i < p->GetCombinationCount(); ++i) {
            AddEventRow(s, i, QVX_EventRefSourceComb);
            if (i == 0)
                TakeDefaultBackground();
        }
    }
    for (int i = 0; i < GlobalEventLists().GetGlobalCombCount(); ++i) {
        AddEventRow(-1, i, QVX_EventRefGlobalComb);
        if (i == 0)
            TakeDefaultBackground();
    }
    UpdateTrackLengthHeading();
    // Runs over every source slot; one without rows falls out in RefreshDescriptionCells, where
    // RowOf finds nothing.
    for (int s = 0; s < kMaxVideoSources; ++s) {
        QVX_SourceProcessor* p = GetSourceProcessor(s);
        if (p == nullptr)
            continue;
        for (int i = 0; i < p->GetEventCount(); ++i) {
            const QVX_TrackEvent* e = p->GetEvent(i);
            if (e != nullptr && (e->target == QVX_EventSpeed || e->target == QVX_EventHeadDirObject ||
                                 e->target == QVX_EventConnectionAngle || e->target == QVX_EventPhotometry))
                RefreshDescriptionCells(s, i, QVX_EventRefSource);
        }
    }
    m_grid.RedrawAll();
}

void CEventStatView::AddEventRow(int source, int index, int kind)
{
    if (kind != QVX_EventRefSource && kind != QVX_EventRefSourceComb && kind != QVX_EventRefGlobalComb)
        return;
    // Normalised to -1 so that stored rows of global combinations compare equal whatever source
    // the caller passed.
    if (kind == QVX_EventRefGlobalComb)
        source = -1;
    QVX_TrackEventBasic* e = FindEvent(kind, source, index);
    if (e == nullptr)
        return;
    const EventTableInfoStruct info{kind, source, index};
    // An event that has its row already keeps it (a second row would leave the first orphaned).
    const int existing = RowOf(e);
    if (existing >= 0 && m_rows[static_cast<std::size_t>(existing)] == info)
        return;

    // Rows are ordered as single events by source, then source combinations by source, then global
    // combinations. A new row goes behind the last row of its source: with rows of sources 0, 0
    // and 1, an event of source 0 goes in at 2. Events of one source must therefore be added in
    // index order, which Renumber relies on.
    const int n = static_cast<int>(m_rows.size());
    int pos = n;
    if (kind == QVX_EventRefSource) {
        pos = 0;
        while (pos < n && m_rows[pos].kind == QVX_EventRefSource && m_rows[pos].source <= source)
            ++pos;
    } else if (kind == QVX_EventRefSourceComb) {
        pos = 0;
        while (pos < n && m_rows[pos].kind == QVX_EventRefSource)
            ++pos;
        while (pos < n && m_rows[pos].kind == QVX_EventRefSourceComb && m_rows[pos].source <= source)
            ++pos;
    }
    // The grid goes first: if it refuses, m_rows is unchanged and both keep the same length.
    if (!m_grid.InsertRow(pos))
        return;
    m_rows.insert(m_rows.begin() + pos, info);
    if (pos == n && kind != QVX_EventRefGlobalComb)
        TakeDefaultBackground();
    e->rowNumber = pos;
    // The rows behind moved down by one, so their events' row numbers are renewed before the new
    // row is filled.
    Renumber(pos + 1, kind, source, false);
    FillRow(pos, info, *e);
    if (index == 0)
        TakeDefaultBackground();
}

void CEventStatView::AddEventRows(int source, int kind)
{
    if (kind == QVX_EventRefGlobalComb) {
        for (int i = 0; i < GlobalEventLists().GetGlobalCombCount(); ++i)
            AddEventRow(-1, i, kind);
        return;
    }
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr)
        return;
    const int count = kind == QVX_EventRefSourceComb ? p->GetCombinationCount() : p->GetEventCount();
    // Rows already listed are left alone by AddEventRow, so this can be called again after events
    // were added.
    for (int i = 0; i < count; ++i)
        AddEventRow(source, i, kind);
    m_grid.RedrawAll();
}

void CEventStatView::FillRow(int row, const EventTableInfoStruct& info, QVX_TrackEventBasic& e)
{
    SetCentered(-1, row, e.GetLabel());
    m_grid.QuickSetText(kColName, row, e.GetName());
    m_grid.SetCellAlignment(kColName, row, ui::GA_LEFT | ui::GA_VCENTER);
    WriteDescriptions(row, info, e);
    WriteObject(row, info, e);
    WriteSignal(row, e);
    m_grid.SetNumberCell(kColCount, row, 0);
    m_grid.SetCellAlignment(kColCount, row, ui::GA_CENTER | ui::GA_VCENTER);
    // The cast is reached only for single events, because || stops at the first true operand.
    // Combinations and photometry events have no track length and start with "-".
    const bool noLengths = info.kind != QVX_EventRefSource ||
                           static_cast<const QVX_TrackEvent&>(e).target == QVX_EventPhotometry;
    for (int c = kColLastTime; c <= kColCumLength; ++c) {
        m_grid.SetNumberCell(c, row, 3);
        m_grid.SetCellAlignment(c, row, ui::GA_CENTER | ui::GA_VCENTER);
        if (noLengths && c >= kColLastLength)
            m_grid.QuickSetText(c, row, "-");
    }
    m_grid.RedrawAll();
}

void CEventStatView::RemoveEventRow(int source, int index, int combination)
{
    QVX_TrackEventBasic* e = nullptr;
    int kind = QVX_EventRefSource;
    if (source < 0) {
        kind = QVX_EventRefGlobalComb;
        source = -1;
    } else if (combination != 0) {
        kind = QVX_EventRefSourceComb;
    }
    // The event must still be in its list when this is called, since the row is found through it.
    e = FindEvent(kind, source, index);
    const int row = RowOf(e);
    // RowOf gives -1 for a null event too, so e can be dereferenced from here on.
    if (row < 0)
        return;
    m_rows.erase(m_rows.begin() + row);
    m_grid.DeleteRow(row);
    e->rowNumber = -1;
    Renumber(row, kind, source, true);
    m_grid.RedrawAll();
}

void CEventStatView::GetRowInfo(int row, int& source, int& index, int& kind) const
{
    // An invalid row leaves the three outputs untouched, so the caller must set them to something
    // recognisable first.
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    const EventTableInfoStruct& info = m_rows[static_cast<std::size_t>(row)];
    source = info.source;
    index = info.index;
    kind = info.kind;
}

// ---- counters -------------------------------------------------------------------------------------

bool CEventStatView::ResetRow(QVX_TrackEventBasic& e, int kind, bool globalValue)
{
    // Resets the table cells and the mark flags; the event's own counts and durations are not
    // touched.
    const int row = RowOf(&e);
    if (row < 0)
        return false;
    SetNumber(kColCount, row, 0.0);
    // A source combination's Value is left as it is, and a global one's is rewritten only when
    // ResetCounters asks for it.
    if (kind == QVX_EventRefSource || (kind == QVX_EventRefGlobalComb && globalValue))
        SetCentered(kColValue, row, "-");
    for (int c = kColLastTime; c <= kColCumLength; ++c)
        SetNumber(c, row, 0.0);
    ClearMarks(row, e);
    return true;
}

void CEventStatView::ResetCounters()
{
    if (m_grid.GetNumberRows() == 0)
        return;
    const int count = GetTableSourceCount();
    for (int s = 0; s < count; ++s) {
        QVX_SourceProcessor* p = GetSourceProcessor(s);
        if (p == nullptr)
            continue;
        for (int i = 0; i < p->GetEventCount(); ++i)
            if (QVX_TrackEvent* e = p->GetEvent(i))
                ResetRow(*e, QVX_EventRefSource, false);
        for (int i = 0; i < p->GetCombinationCount(); ++i)
            if (QVX_EventComb* c = p->GetCombination(i))
                ResetRow(*c, QVX_EventRefSourceComb, false);
    }
    for (int i = 0; i < GlobalEventLists().GetGlobalCombCount(); ++i)
        if (QVX_EventComb* c = GlobalEventLists().GetGlobalComb(i))
            ResetRow(*c, QVX_EventRefGlobalComb, true);
    m_grid.RedrawAll();
}

void CEventStatView::ResetEventsOfKind(int source, int kind)
{
    if (m_grid.GetNumberRows() == 0)
        return;
    int count = 0;
    if (kind == QVX_EventRefGlobalComb) {
        count = GlobalEventLists().GetGlobalCombCount();
    } else if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        count = kind == QVX_EventRefSourceComb ? p->GetCombinationCount() : p->GetEventCount();
    }
    for (int i = 0; i < count; ++i) {
        if (QVX_TrackEventBasic* e = FindEvent(kind, source, i)) {
            if (ResetRow(*e, kind, false))
                m_grid.RedrawAll();
        }
    }
}

void CEventStatView::ResetEvent(int source, int index, int kind)
{
    if (m_grid.GetNumberRows() == 0)
        return;
    if (QVX_TrackEventBasic* e = FindEvent(kind, source, index)) {
        if (ResetRow(*e, kind, false))
            m_grid.RedrawAll();
    }
}

void CEventStatView::ResetSequenceEvents(int source, int sequence)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr)
        return;
    for (int i = 0; i < p->GetEventCount(); ++i) {
        const QVX_TrackEvent* e = p->GetEvent(i);
        // For a sequence event the zone field holds the sequence number.
        if (e == nullptr || e->target != QVX_EventZoneSequence || e->zone != sequence)
            continue;
        // The event's state is reset as well as its row; otherwise a later live refresh could
        // write the old counts back.
        p->ResetEventState(i, true);
        ResetEvent(source, i, QVX_EventRefSource);
    }
}

void CEventStatView::ClearEventState(int source, int index, int combination)
{
    // Removes colours and the live value but keeps the counts and times, unlike ResetRow.
    const int kind = source < 0 ? QVX_EventRefGlobalComb
                                : (combination != 0 ? QVX_EventRefSourceComb : QVX_EventRefSource);
    QVX_TrackEventBasic* e = FindEvent(kind, source < 0 ? -1 : source, index);
    const int row = RowOf(e);
    if (row < 0)
        return;
    ClearMarks(row, *e);
    m_grid.SetCellBackColor(kColValue, row, m_grid.GetRowColor());
    if (kind == QVX_EventRefSource)
        SetCentered(kColValue, row, "-");
    m_grid.RedrawAll();
}

// ---- live refresh ---------------------------------------------------------------------------------

void CEventStatView::WriteTimes(int row, const QVX_TrackEventBasic& e, bool lengths, double unitsPerPixel)
{
    // Durations are only rounded, while lengths are first scaled from pixels: 250 pixels at 0.1 cm
    // per pixel are 25.000.
    SetNumber(kColCount, row, e.count);
    SetNumber(kColLastTime, row, RoundToDecimals(e.lastDuration, 3));
    SetNumber(kColCumTime, row, RoundToDecimals(e.cumDuration, 3));
    if (lengths) {
        SetNumber(kColLastLength, row, RoundToDecimals(e.lastTrackLength * unitsPerPixel, 3));
        SetNumber(kColCumLength, row, RoundToDecimals(e.cumTrackLength * unitsPerPixel, 3));
    }
}

bool CEventStatView::PulseMark(int row, QVX_TrackEventBasic& e)
{
    // Only signal type 0 follows the output line; for type 1 the refresh methods set the mark with
    // the condition.
    if (e.signalType != 0 || !e.animated)
        return false;
    const EventStatTrigBox& box = TheEventStatTrigBox();
    // The line is sampled when a refresh runs, so a pulse that starts and ends between two
    // refreshes leaves no mark.
    const bool on = e.outputLine >= 0 && box.IsOpen() && box.GetDigitalOutputState(e.outputLine);
    if (on && !e.signalMark) {
        SetMark(row, e, Mark::Signal, true);
        return true;
    }
    if (!on && e.signalMark) {
        SetMark(row, e, Mark::Signal, false);
        return true;
    }
    return false;
}

bool CEventStatView::RefreshSingleLive(QVX_SourceProcessor& p, int i, QVX_TrackEvent& e,
                                       const EventStatSourceFacts& f)
{
    const int row = RowOf(&e);
    if (row < 0)
        return false;
    bool written = false;
    // Value.
    if (e.target != QVX_EventHeadDirZone) {
        // The processor is asked for the object only for the two zone targets, since
        // EventStatValueText ignores the flag for the rest.
        const bool found = (e.target == QVX_EventZone || e.target == QVX_EventZoneSequence) && p.IsEventObjectFound(i);
        if (std::optional<std::string> v = EventStatValueText(e, found, f))
            SetCentered(kColValue, row, *v);
        written = true;
    }
    // Pulse output.
    written = PulseMark(row, e) || written;
    // Condition.
    const bool sequence = e.target == QVX_EventZoneSequence;
    // Entered once per start of the condition, since the mark then blocks it. A completed sequence
    // drops its running colours, and the value written above becomes "-".
    if (e.active && e.animated && !e.conditionMark) {
        SetMark(row, e, Mark::Condition, true);
        if (e.signalType == 1)
            SetMark(row, e, Mark::Signal, true);
        if (sequence) {
            SetMark(row, e, Mark::Sequence, false);
            SetCentered(kColValue, row, "-");
        }
        written = true;
    } else if (!e.active && e.animated && !sequence && e.conditionMark) {
        // Zone sequences do not come here, so their condition mark outlasts the moment of
        // completion.
        SetMark(row, e, Mark::Condition, false);
        if (e.signalType == 1)
            SetMark(row, e, Mark::Signal, false);
        written = true;
    }
    // Zone sequences between completions.
    if (sequence && !e.active && e.animated) {
        if (e.sequenceStarted) {
            if (!e.sequenceMark)
                SetMark(row, e, Mark::Sequence, true);
            // Replaces the "Started" that the value step may have just written, so it must come
            // after it.
            SetCentered(kColValue, row, "Seq started");
            written = true;
        } else if (e.sequenceMark) {
            SetMark(row, e, Mark::Sequence, false);
            // The sequence stopped without being active, so its last times and lengths are written
            // now; the counter step below skips it.
            WriteTimes(row, e, true, f.unitsPerPixel);
            m_grid.SetCellBackColor(kColSignal, row, m_grid.GetRowColor());
            written = true;
        }
    }
    // Counters.
    if (e.active || e.sequenceStarted) {
        // Photometry events have no track length, so their length cells are left out.
        WriteTimes(row, e, e.target != QVX_EventPhotometry, f.unitsPerPixel);
        written = true;
    }
    return written;
}

bool CEventStatView::RefreshCombLive(QVX_TrackEventBasic& e)
{
    const int row = RowOf(&e);
    if (row < 0)
        return false;
    bool written = PulseMark(row, e);
    if (e.active) {
        if (e.animated && !e.conditionMark) {
            SetMark(row, e, Mark::Condition, true);
            if (e.signalType == 1)
                SetMark(row, e, Mark::Signal, true);
        }
        // Value and the length cells are not written for combinations; the factor 1.0 goes unused.
        WriteTimes(row, e, false, 1.0);
        written = true;
    } else if (e.animated && e.conditionMark) {
        SetMark(row, e, Mark::Condition, false);
        if (e.signalType == 1)
            SetMark(row, e, Mark::Signal, false);
        written = true;
    }
    return written;
}

bool CEventStatView::OnResultsReady()
{
    if (m_grid.GetNumberRows() == 0)
        return false;
    bool written = false;
    const int count = GetTableSourceCount();
    for (int s = 0; s < count; ++s) {
        QVX_SourceProcessor* p = GetSourceProcessor(s);
        if (p == nullptr)
            continue;
        // Held while the facts are gathered and all rows of the source are written, so they show
        // one consistent state. It is released before the next source's lock or the global list's
        // lock is taken, so this method holds one at a time.
        QVX_ProcessorLock lock(*p);
        const EventStatSourceFacts f = GatherEventStatFacts(*p);
        // The refresh call stands left of || so that it runs for each event, even after written is
        // true.
        for (int i = 0; i < p->GetEventCount(); ++i)
            if (QVX_TrackEvent* e = p->GetEvent(i))
                written = RefreshSingleLive(*p, i, *e, f) || written;
        for (int i = 0; i < p->GetCombinationCount(); ++i)
            if (QVX_EventComb* c = p->GetCombination(i))
                written = RefreshCombLive(*c) || written;
    }
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::scoped_lock lock(lists.GetLock());
        for (const auto& c : lists.GlobalEventCombList)
            if (c != nullptr)
                written = RefreshCombLive(*c) || written;
    }
    // One redraw for the whole pass, after the locks taken above are released.
    if (written)
        m_grid.RedrawAll();
    return written;
}

bool CEventStatView::UpdateEventRow(int source, int event)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr || m_grid.GetNumberRows() == 0)
        return false;
    bool written = false;
    {
        QVX_ProcessorLock lock(*p);
        if (QVX_TrackEvent* e = p->GetEvent(event))
            written = RefreshSingleLive(*p, event, *e, GatherEventStatFacts(*p));
    }
    if (written)
        m_grid.RedrawAll();
    return written;
}

void CEventStatView::OnSequenceCancelled(int source, int event)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr)
        return;
    QVX_ProcessorLock lock(*p);
    QVX_TrackEvent* e = p->GetEvent(event);
    const int row = RowOf(e);
    // The row is tested first: it is -1 for a null event, so e->animated is read only on a real
    // one.
    if (row < 0 || !e->animated)
        return;
    ClearMarks(row, *e);
    SetCentered(kColValue, row, "-");
    WriteTimes(row, *e, true, UnitsPerPixel(*p));
    m_grid.RedrawAll();
}

// ---- descriptions ---------------------------------------------------------------------------------

void CEventStatView::WriteCondition(int row, int source, QVX_TrackEvent& e)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr)
        return;
    // nullopt keeps the cell's present text, for example when the arena has no zone of that index.
    if (std::optional<std::string> c = EventStatConditionText(e, GatherEventStatFacts(*p)))
        SetCentered(kColCondition, row, *c);
}

void CEventStatView::WriteDescriptions(int row, const EventTableInfoStruct& info, QVX_TrackEventBasic& e)
{
    if (info.kind == QVX_EventRefSource) {
        // info.kind must match the event's real type, since the static_cast here and the one below
        // are not checked.
        auto& single = static_cast<QVX_TrackEvent&>(e);
        SetCentered(kColType, row, EventStatTypeText(single));
        WriteCondition(row, info.source, single);
    } else {
        const auto& comb = static_cast<const QVX_EventComb&>(e);
        SetCentered(kColType, row, EventStatCombTypeText(info.kind, info.source, IsPhotometryRolesEdition()));
        if (std::optional<std::string> c = EventStatCombConditionText(comb.operation))
            SetCentered(kColCondition, row, *c);
    }
    // Also replaces any live value, so that one in former units does not stay beside the new text.
    SetCentered(kColValue, row, "-");
}

void CEventStatView::WriteObject(int row, const EventTableInfoStruct& info, QVX_TrackEventBasic& e)
{
    if (info.kind != QVX_EventRefSource) {
        SetCentered(kColObject, row, "Mult");
        return;
    }
    QVX_SourceProcessor* p = GetSourceProcessor(info.source);
    if (p == nullptr)
        return;
    SetCentered(kColObject, row, EventStatObjectText(static_cast<const QVX_TrackEvent&>(e), GatherEventStatFacts(*p)));
}

void CEventStatView::WriteSignal(int row, const QVX_TrackEventBasic& e)
{
    const EventStatTrigBox& box = TheEventStatTrigBox();
    SetCentered(kColSignal, row, e.outputLine >= 0 && box.IsOpen() ? box.GetDigitalOutputShortName(e.outputLine) : "-");
}

void CEventStatView::RefreshEventRow(int source, int index, int kind)
{
    QVX_TrackEventBasic* e = FindEvent(kind, kind == QVX_EventRefGlobalComb ? -1 : source, index);
    const int row = RowOf(e);
    if (row < 0)
        return;
    // Only the Name cell is written here; FillEventRow combines the four cell refreshes.
    m_grid.QuickSetText(kColName, row, e->GetName());
    m_grid.RedrawAll();
}

void CEventStatView::RefreshObjectCell(int source, int index, int kind)
{
    if (kind == QVX_EventRefGlobalComb)
        source = -1;
    QVX_TrackEventBasic* e = FindEvent(kind, source, index);
    const int row = RowOf(e);
    if (row < 0)
        return;
    WriteObject(row, {kind, source, index}, *e);
    m_grid.RedrawAll();
}

void CEventStatView::RefreshDescriptionCells(int source, int index, int kind)
{
    if (kind == QVX_EventRefGlobalComb)
        source = -1;
    QVX_TrackEventBasic* e = FindEvent(kind, source, index);
    const int row = RowOf(e);
    if (row < 0)
        return;
    WriteDescriptions(row, {kind, source, index}, *e);
    m_grid.RedrawAll();
}

void CEventStatView::RefreshSignalCell(int source, int index, int kind)
{
    QVX_TrackEventBasic* e = FindEvent(kind, kind == QVX_EventRefGlobalComb ? -1 : source, index);
    const int row = RowOf(e);
    if (row < 0)
        return;
    WriteSignal(row, *e);
    m_grid.RedrawAll();
}

void CEventStatView::FillEventRow(int source, int index, int kind)
{
    // Each call looks the row up by itself, so an event without a row passes through all four
    // without effect. Label, counts and times are not rewritten.
    RefreshEventRow(source, index, kind);
    RefreshDescriptionCells(source, index, kind);
    RefreshObjectCell(source, index, kind);
    RefreshSignalCell(source, index, kind);
}

void CEventStatView::RefreshSourceDescriptions(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr || m_grid.GetNumberRows() == 0)
        return;
    for (int i = 0; i < p->GetEventCount(); ++i) {
        const QVX_TrackEvent* e = p->GetEvent(i);
        // The speed text depends on the calibration and the two angle texts on the tracking mode,
        // so a change of either makes them stale.
        if (e != nullptr && (e->target == QVX_EventSpeed || e->target == QVX_EventHeadDirObject ||
                             e->target == QVX_EventConnectionAngle || e->target == QVX_EventPhotometry))
            RefreshDescriptionCells(source, i, QVX_EventRefSource);
    }
}

void CEventStatView::UpdateTrackLengthHeading()
{
    // One heading serves all rows, and source 0 decides its unit.
    const QVX_SourceProcessor* p = GetSourceProcessor(0);
    const bool used = p != nullptr && p->IsScaleCalibrationUsed();
    m_grid.SetTrackLengthHeading(EventStatTrackLengthHeading(used, used ? p->GetCalibrationUnits() : 0));
    m_grid.RedrawAll();
}

void CEventStatView::RefreshSequenceConditions(int source, int sequence)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr || p->GetSequenceCount() == 0)
        return;
    for (int i = 0; i < p->GetEventCount(); ++i) {
        QVX_TrackEvent* e = p->GetEvent(i);
        const int row = RowOf(e);
        // Only the condition is rewritten, so the live value stays, unlike in
        // RefreshDescriptionCells.
        if (row >= 0 && e->target == QVX_EventZoneSequence && e->zone == sequence)
            WriteCondition(row, source, *e);
    }
    m_grid.RedrawAll();
}

void CEventStatView::RefreshZoneConditions(int source, int zone)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr || p->GetZoneCount() == 0)
        return;
    for (int i = 0; i < p->GetEventCount(); ++i) {
        QVX_TrackEvent* e = p->GetEvent(i);
        const int row = RowOf(e);
        if (row < 0)
            continue;
        // A head direction event is matched by either of its two zone fields, although its text
        // names only headDirectionZone; a match by the other just writes the same text again.
        if ((e->target == QVX_EventZone && e->zone == zone) ||
            (e->target == QVX_EventHeadDirZone && (e->headDirectionZone == zone || e->headMarkerZone == zone)))
            WriteCondition(row, source, *e);
    }
    m_grid.RedrawAll();
}

// ---- the pane -------------------------------------------------------------------------------------

CEventStatPane::CEventStatPane() : CNorvPane(kEventStatPaneId)
{
    SetViewClass([](QWidget* parent) { return CEventStatView::CreateView(parent); });
}

CEventStatPane::~CEventStatPane()
{
    // m_view may already be destroyed; it is only compared here, not dereferenced, and the view's
    // own destructor has then cleared the pointer.
    if (m_view != nullptr && EventStatViewPtr == m_view)
        EventStatViewPtr = nullptr;
}

void CEventStatPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    // A null view, or one of another class, gives null here and so marks the pane as closed.
    m_view = dynamic_cast<CEventStatView*>(view);
    EventStatViewPtr = m_view;
}

// Both tests are needed: a view object can exist while it has no window.
bool IsEventStatPaneOpen() { return EventStatViewPtr != nullptr && EventStatViewPtr->GetSafeHwnd() != nullptr; }

bool DispatchEventStatNotice(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A result of true means the message belongs to this table, even when the pane is closed and
    // nothing was done.
    if (msg == kNoticeResultsReady) {
        if (IsEventStatPaneOpen())
            EventStatViewPtr->OnResultsReady();
        return true;
    }
    if (msg == kNoticeEventOccurred) {
        // This notice carries the event index in wParam and the source in lParam, the reverse of
        // UpdateEventRow's parameter order.
        if (IsEventStatPaneOpen())
            EventStatViewPtr->UpdateEventRow(static_cast<int>(lParam), static_cast<int>(wParam));
        return true;
    }
    if (msg == WM_USER + 8) {
        if (IsEventStatPaneOpen())
            EventStatViewPtr->OnCombinationOccurred(wParam, lParam);
        return true;
    }
    return false;
}
