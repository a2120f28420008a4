/*
 * Shows photometry signals as graphs over time: a dock pane makes a view, and the view feeds one
 * plot from the source processor that its mode selects. An even mode draws raw F, with its
 * baseline where that applies; an odd mode draws (F - F0)/F0. AttachView gives the view its mode
 * and source before InitialiseGraph creates the plot window and its series, since both are read
 * there. Points then come live from the processor or, in playback, one time page at a time from
 * the stored session. Processor data, event lists and plot each have their own lock.
 */
#include "vantor3/panes/photographview.h"

#include <QCheckBox>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"

namespace {

// One slot per mode, holding the attached view or null. AttachView fills a slot and the view's
// destructor empties it; the array does not own the views.
std::array<CPhotoGraphView*, kPhotoGraphModeCount> g_graphViews{};

bool WavelengthEdition()
{
    const CVantorEdition& e = CurrentEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

VideoConfiguration Configuration() { return TheVideoConfig().configuration; }

COLORREF ZoneColour(const QVX_BasicZOI& zone)
{
    return QVX_PlotRgb(zone.outlineColor.r, zone.outlineColor.g, zone.outlineColor.b);
}

// The number of sources: the slots in use from the first one on.
int SourceCount()
{
    // Counting stops at the first empty slot, so sources behind a gap are left out: with slots 0,
    // 1 and 3 in use the result is 2.
    int n = 0;
    while (n < kMaxVideoSources && GetSource(n) != nullptr)
        ++n;
    return n;
}

// The view's form: tells the view about its size changes; the plot covers it.
class GraphViewWidget : public QWidget {
public:
    // The form is built inside the view's constructor, so a resize can reach the view before its
    // plot window exists; CPhotoGraphView::OnSize checks for that.
    GraphViewWidget(CPhotoGraphView& view, QWidget* parent) : QWidget(parent), view_(view)
    {
        setObjectName("photo-graph-view");
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        view_.OnSize(e->size().width(), e->size().height());
    }

private:
    CPhotoGraphView& view_;
};

} // namespace

// Two neighbouring modes, raw and computed, share a source. The mapping depends on the edition:
// mode 2 reads source 3 with three wavelengths but source 2 with two. The result is -1 for a mode
// out of range, for modes 4 and 5 with two wavelengths, and in other editions.
int PhotoGraphSourceOfMode(int mode)
{
    if (mode < 0 || mode >= kPhotoGraphModeCount)
        return -1;
    const CVantorEdition& e = CurrentEdition();
    if (e.IsThreeWavelengthPhotometry()) {
        static constexpr int kThree[kPhotoGraphModeCount] = {1, 1, 3, 3, 2, 2};
        return kThree[mode];
    }
    if (e.IsTwoWavelengthPhotometry()) {
        static constexpr int kTwo[kPhotoGraphModeCount] = {1, 1, 2, 2, -1, -1};
        return kTwo[mode];
    }
    return -1;
}

// Takes a mode or a pane id, so callers can pass either: 4 and pane id 1044 both give mode 4. A
// number in neither range gives -1.
int PhotoGraphModeOf(int number)
{
    if (number >= 0 && number < kPhotoGraphModeCount)
        return number;
    if (number >= kPhotoGraphFirstPaneId && number < kPhotoGraphFirstPaneId + kPhotoGraphModeCount)
        return number - kPhotoGraphFirstPaneId;
    return -1;
}

// Null means either that the number names no graph or that no view is attached for its mode;
// callers have to test for it.
CPhotoGraphView* GetPhotoGraphView(int number)
{
    const int mode = PhotoGraphModeOf(number);
    return mode < 0 ? nullptr : g_graphViews[static_cast<std::size_t>(mode)];
}

// A registered view is not enough: its window must exist as well.
bool IsPhotoGraphPaneOpen(int number)
{
    CPhotoGraphView* v = GetPhotoGraphView(number);
    return v != nullptr && v->GetSafeHwnd() != nullptr;
}

// ---- CPhotoGraphView -----------------------------------------------------------------------------

CPhotoGraphView::CPhotoGraphView(QWidget* parent) { CreateWnd(new GraphViewWidget(*this, parent)); }

// The view leaves the array here so that GetPhotoGraphView cannot return a destroyed view. The
// plot window is destroyed while the view's own window, its parent, is still there.
CPhotoGraphView::~CPhotoGraphView()
{
    for (CPhotoGraphView*& v : g_graphViews)
        if (v == this)
            v = nullptr;
    m_plot.DestroyWindow();
}

// The initial update is swallowed because InitialiseGraph, called from AttachView, does the first
// filling of the graph.
LRESULT CPhotoGraphView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITIALUPDATE)
        return 0;
    return CWnd::OnMessage(msg, wParam, lParam);
}

// Does nothing until the plot window exists; InitialiseGraph creates the plot at the size the form
// has by then.
void CPhotoGraphView::OnSize(int cx, int cy)
{
    if (m_plot.GetSafeHwnd())
        m_plot.Resize({0, 0, cx, cy});
}

// Looked up afresh on each call instead of being kept, so a source that comes or goes is noticed.
// Null when the view has no source; the methods below test for it.
QVX_SourceProcessor* CPhotoGraphView::Processor() const { return m_source >= 0 ? GetSourceProcessor(m_source) : nullptr; }

// The host counts in seconds and the plot's time axis in milliseconds: 12.5 s gives 12500. Without
// a processor the time is 0.
double CPhotoGraphView::GetNow() const
{
    QVX_SourceProcessor* p = Processor();
    return p ? PhotoGraphHost().GetElapsedSeconds(*p) * 1000.0 : 0.0;
}

// The plot covers the form but is a widget of its own, so both are marked. QWidget::update only
// schedules a paint, so repeated calls before the next paint cost little.
void CPhotoGraphView::Invalidate()
{
    if (QWidget* w = m_plot.GetWidget())
        w->update();
    if (QWidget* w = GetWidget())
        w->update();
}

// Decides whether signals have a baseline series beside them: raw graph, and a current experiment
// that is not photometry V2. Adding, removing and recolouring a signal all ask this, so that the
// baseline at the same index is treated along with it.
bool CPhotoGraphView::BaselineCondition() const
{
    if (!IsRawMode())
        return false;
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperimentIndex() >= 0 ? list.GetCurrentExperiment() : nullptr;
    return e != nullptr && !e->IsPhotometryV2();
}

// True when the current session belongs to a photometry source that is present and its experiment
// is recent enough to rebuild from. Both the experiment and session index may be negative, meaning
// none is current, so they are tested before use. Camera index 0 does not qualify.
bool CPhotoGraphView::SessionCheck() const
{
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperimentIndex() >= 0 ? list.GetCurrentExperiment() : nullptr;
    const int session = list.GetCurrentSessionIndex();
    if (!e || session < 0 || session >= static_cast<int>(e->m_sessions.size()) || !e->IsVersionAtLeast_4_1_4())
        return false;
    const int s = e->m_sessions[static_cast<std::size_t>(session)]->m_cameraIndex;
    return s > 0 && s < SourceCount() && IsPhotometrySource(s);
}

// Creates the plot once; a later call finds its window and returns. A view without a source keeps
// an empty plot. The order matters: scale settings and time window first, then the series, and the
// stored points last, because points are added by series index.
void CPhotoGraphView::InitialiseGraph()
{
    if (m_plot.GetSafeHwnd())
        return;
    QWidget* w = GetWidget();
    m_plot.Create(WS_CHILD | WS_VISIBLE, {0, 0, w ? w->width() : 0, w ? w->height() : 0}, w, kPhotoPlotWindowId);
    if (m_source < 0)
        return;
    ApplyVisualisationSettings();
    const QVX_XAxis& x = m_plot.GetXAxis();
    if (x.span > 0.0) {
        // Time is shown in pages that start at whole multiples of the span. With a span of 30000
        // ms and a time of 75000 ms, floor(2.5) is 2 and the page runs from 60000 to 90000. The
        // test above keeps a zero span out of the division.
        const double pageStart = std::floor(GetNow() / x.span) * x.span;
        if (x.start != pageStart || x.end != pageStart + x.span)
            m_plot.SetTimeWindow(pageStart, pageStart + x.span, true);
    }
    AddSignalSeries();
    AddEventSeries();
    AddInputEventSeries();
    if (Configuration() == VideoConfiguration::Files && MainExperimentList().IsViewingOrAnalyzing()) {
        // The automatic range is started before the rebuild so that it can follow the points the
        // rebuild adds.
        if (m_plot.IsAutoYScale())
            m_plot.StartAutoRange();
        RebuildFromSession();
    }
}

// ---- series ----

void CPhotoGraphView::SetSampleRate(int rate) { m_plot.SetSampleRate(rate); }

void CPhotoGraphView::AddSignalSeriesAt(int i)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    // AddSignalSeries calls this with the lock already held, so the processor lock has to be one
    // that the same thread can take again.
    QVX_ProcessorLock lock(*p);
    QVX_Arena* arena = p->GetArena();
    QVX_BasicZOI* zone = arena ? arena->GetZone(i) : nullptr;
    if (!zone)
        return;
    const bool shown = zone->hidden == 0;
    // The zone index is also the series index; live and stored records are later matched to series
    // by that same number. A hidden zone still gets its series, only invisible, so the numbering
    // has no holes.
    m_plot.AddSignalSeries(PS_SOLID, ZoneColour(*zone), i);
    m_plot.SetSignalVisible(i, shown);
    if (BaselineCondition()) {
        m_plot.AddBaselineSeries(PS_DASH, ZoneColour(*zone), i);
        m_plot.SetBaselineVisible(i, shown);
    }
}

void CPhotoGraphView::AddSignalSeries()
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    if (QVX_Arena* arena = p->GetArena())
        for (int i = 0; i < arena->GetZoneCount(); ++i)
            AddSignalSeriesAt(i);
}

// The caller holds the processor lock, since the event pointer is used directly. Other methods use
// the event's index as the line's index, so events have to be added in index order.
void CPhotoGraphView::AddThresholdLineOf(int i)
{
    QVX_SourceProcessor* p = Processor();
    const QVX_TrackEvent* e = p ? p->GetEvent(i) : nullptr;
    if (!e)
        return;
    const bool raw = IsRawMode();
    // The new line was appended, so its index is the count less one. A threshold kind other than 0
    // and 1 is hidden in neither graph.
    m_plot.AddThresholdLine(PS_SOLID, e->color, raw ? e->rawThreshold : e->dffThreshold);
    // A line whose threshold is of the other kind than the graph's stays hidden.
    if ((raw && e->thresholdKind == 1) || (!raw && e->thresholdKind == 0))
        m_plot.SetThresholdVisible(m_plot.GetThresholdCount() - 1, false);
}

void CPhotoGraphView::AddEventSeries()
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    for (int i = 0; i < p->GetEventCount(); ++i)
        AddThresholdLineOf(i);
}

void CPhotoGraphView::AddEventSeriesAt(int i)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    AddThresholdLineOf(i);
}

// The list lock is a recursive mutex because AddInputEventSeries already holds it when it calls
// this for each event.
void CPhotoGraphView::AddInputEventSeriesAt(int i)
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::lock_guard<std::recursive_mutex> g(lists.GetLock());
    const QVX_InputEvent* e = lists.GetInputEvent(i);
    if (!e)
        return;
    m_plot.AddStateSeries(PS_SOLID, e->color);
    m_plot.SetStateVisible(m_plot.GetStateCount() - 1, e->animated != 0);
}

void CPhotoGraphView::AddInputEventSeries()
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::lock_guard<std::recursive_mutex> g(lists.GetLock());
    for (int i = 0; i < lists.GetInputEventCount(); ++i)
        AddInputEventSeriesAt(i);
}

void CPhotoGraphView::RemoveSignalSeries(int i)
{
    // The plot stays locked over both removals, so no other holder of that lock sees a signal gone
    // while its baseline is still there.
    QVX_PlotLock lock(m_plot);
    m_plot.RemoveSignalSeries(i);
    if (BaselineCondition())
        m_plot.RemoveBaselineSeries(i);
}

void CPhotoGraphView::RemoveEventSeries(int i)
{
    QVX_PlotLock lock(m_plot);
    m_plot.RemoveThresholdLine(i);
}

void CPhotoGraphView::RemoveInputEventSeries(int i)
{
    QVX_PlotLock lock(m_plot);
    m_plot.RemoveStateSeries(i);
}

void CPhotoGraphView::ClearSeries()
{
    m_plot.ClearSeries();
    Invalidate();
}

void CPhotoGraphView::ClearData() { m_plot.ClearAllData(); }

void CPhotoGraphView::SetSignalColour(int i, COLORREF colour)
{
    m_plot.SetSignalColour(i, colour);
    if (BaselineCondition())
        m_plot.SetBaselineColour(i, colour);
    Invalidate();
}

void CPhotoGraphView::SetSignalVisible(int i, bool on)
{
    m_plot.SetSignalVisible(i, on);
    Invalidate();
}

void CPhotoGraphView::SetBaselineVisible(int i, bool on)
{
    m_plot.SetBaselineVisible(i, on);
    Invalidate();
}

void CPhotoGraphView::SetEventColour(int i, COLORREF colour)
{
    // The colour is kept for a hidden line too; only the repaint is saved, as nothing on screen
    // has changed.
    m_plot.SetThresholdColour(i, colour);
    if (m_plot.IsThresholdVisible(i))
        Invalidate();
}

void CPhotoGraphView::SetInputEventColour(int i, COLORREF colour)
{
    m_plot.SetStateColour(i, colour);
    if (m_plot.IsStateVisible(i))
        Invalidate();
}

void CPhotoGraphView::SetEventSeriesVisible(int i, bool on)
{
    m_plot.SetThresholdVisible(i, on);
    Invalidate();
}

void CPhotoGraphView::SetInputEventVisible(int i, bool on)
{
    m_plot.SetStateVisible(i, on);
    Invalidate();
}

bool CPhotoGraphView::IsEventSeriesVisible(int i) const { return m_plot.IsThresholdVisible(i); }

// The threshold is copied under the processor lock, which is released before the plot lock is
// taken, so the two are not held together here. An event that no longer exists leaves its line as
// it was.
void CPhotoGraphView::UpdateEventThreshold(int i)
{
    QVX_SourceProcessor* p = Processor();
    double value = 0.0;
    {
        if (!p)
            return;
        QVX_ProcessorLock lock(*p);
        const QVX_TrackEvent* e = p->GetEvent(i);
        if (!e)
            return;
        value = IsRawMode() ? e->rawThreshold : e->dffThreshold;
    }
    {
        QVX_PlotLock lock(m_plot);
        m_plot.SetThresholdValue(i, value);
    }
    Invalidate();
}

void CPhotoGraphView::KeepInYRange(double value) { m_plot.KeepInRange(value); }

// ---- live points ----

void CPhotoGraphView::AddRawSignalPoints(bool redraw)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    std::vector<QVX_PhotoFiberRecord> records;
    PhotoGraphHost().ReadFiberRecords(*p, records);
    // One time is taken for the whole batch, so the points of all series line up. Record i goes to
    // series i. A caller that adds several kinds of points can pass false for redraw and repaint
    // once at the end.
    const double now = GetNow();
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        m_plot.AddSignalPoint(i, now, static_cast<double>(records[static_cast<std::size_t>(i)].raw));
    if (redraw)
        Invalidate();
}

void CPhotoGraphView::AddBaselinePoints(bool redraw)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    std::vector<QVX_PhotoFiberRecord> records;
    PhotoGraphHost().ReadFiberRecords(*p, records);
    const double now = GetNow();
    // Readiness is judged per record, so one zone's baseline can begin while another still has
    // none.
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        if (records[static_cast<std::size_t>(i)].IsBaselineReady())
            m_plot.AddBaselinePoint(i, now, records[static_cast<std::size_t>(i)].baseline);
    if (redraw)
        Invalidate();
}

void CPhotoGraphView::AddDffPoints(bool redraw)
{
    QVX_SourceProcessor* p = Processor();
    if (!p)
        return;
    IPhotoGraphHost& host = PhotoGraphHost();
    std::vector<QVX_PhotoFiberRecord> records;
    std::vector<bool> ready;
    {
        // Values and readiness are read under one lock so that they describe the same moment. The
        // points are added after it is released.
        QVX_ProcessorLock lock(*p);
        host.ReadFiberRecords(*p, records);
        for (int i = 0; i < static_cast<int>(records.size()); ++i)
            ready.push_back(host.IsDffReady(*p, i));
    }
    const double now = GetNow();
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        if (ready[static_cast<std::size_t>(i)])
            m_plot.AddSignalPoint(i, now, records[static_cast<std::size_t>(i)].dff);
    if (redraw)
        Invalidate();
}

void CPhotoGraphView::AddInputStatePoints(bool redraw)
{
    IPhotoGraphHost& host = PhotoGraphHost();
    std::vector<int> lines;
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        // Only the line numbers are copied under the lock; the inputs are then queried without
        // holding it.
        std::lock_guard<std::recursive_mutex> g(lists.GetLock());
        for (int i = 0; i < lists.GetInputEventCount(); ++i)
            lines.push_back(lists.GetInputEvent(i)->inputLine);
    }
    const double now = GetNow();
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        m_plot.AddStatePoint(i, now, host.GetDigitalInputState(lines[static_cast<std::size_t>(i)]) ? 1.0 : 0.0);
    if (redraw && !lines.empty())
        Invalidate();
}

void CPhotoGraphView::RebuildFromSession()
{
    // Adds the stored points of the current time window to the plot, which stays locked until the
    // end. Existing points are not cleared here, so a caller that replaces the picture clears them
    // first.
    QVX_PlotLock plotLock(m_plot);
    QVX_SourceProcessor* p = Processor();
    const QVX_ExperimentList& list = MainExperimentList();
    const bool experiment = list.GetCurrentExperimentIndex() >= 0 && list.GetCurrentExperiment() != nullptr;
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    if (experiment && arena && arena->GetZoneCount() > 0 && arena->HasAnyShape()) {
        IPhotoGraphHost& host = PhotoGraphHost();
        const double rate = p->GetCameraFrameRate();
        const QVX_XAxis& x = m_plot.GetXAxis();
        // Frame numbers of the window; a window before 0 starts at frame 0.
        const auto frameAt = [](double f) {
            // The limits keep the conversion to unsigned defined: negative and NaN values give 0,
            // and huge ones stop at 4000000000, which still fits in 32 bits.
            return f > 0.0 && f < 4.0e9 ? static_cast<unsigned>(f) : (f >= 4.0e9 ? 4000000000u : 0u);
        };
        // With 20 frames per second and a window from 30000 to 60000 ms, first is 600 and last is
        // 1202. The loop then loads frames 601 to 1201, or stops at 999 when 1000 frames are
        // stored. The two extra frames carry the curve up to the window's right edge.
        const unsigned first = frameAt(x.start / 1000.0 * rate);
        const unsigned last = frameAt(x.end / 1000.0 * rate + 2.0);
        // A negative count becomes 0 before the cast; as an unsigned number it would otherwise be
        // huge and no longer limit the loop.
        const unsigned stored = static_cast<unsigned>(std::max(0, host.GetStoredFrameCount(*p)));
        const unsigned endFrame = std::min(last, stored);
        const bool raw = IsRawMode();
        std::vector<QVX_PhotoFiberRecord> records;
        for (unsigned frame = first == 0 ? 0 : first + 1; frame < endFrame; ++frame) {
            double t = 0.0;
            bool allReady = false;
            std::vector<bool> ready;
            {
                // Loading a frame and reading its records share one lock, so no other holder can
                // load a different frame in between. The frame's time comes in seconds and is
                // turned into milliseconds.
                QVX_ProcessorLock lock(*p);
                t = host.LoadStoredPhotometryFrame(*p, static_cast<int>(frame)) * 1000.0;
                host.ReadFiberRecords(*p, records);
                allReady = host.IsDffReadyForAll(*p);
                // The vector is filled only when allReady is true and stays empty otherwise; the
                // drawing loop therefore has to test allReady before it indexes it.
                for (int i = 0; allReady && i < static_cast<int>(records.size()); ++i)
                    ready.push_back(host.IsDffReady(*p, i));
            }
            // The stored F of a frame is drawn whether or not the session holds F0 and
            // (F - F0)/F0 for it (a session of F alone, or its first frames): only the computed
            // values wait for their readiness.
            for (int i = 0; i < static_cast<int>(records.size()); ++i) {
                const QVX_PhotoFiberRecord& r = records[static_cast<std::size_t>(i)];
                if (!raw) {
                    if (allReady && ready[static_cast<std::size_t>(i)])
                        m_plot.AddSignalPointPlayback(i, t, r.dff);
                } else {
                    m_plot.AddSignalPointPlayback(i, t, static_cast<double>(r.raw));
                    if (r.IsBaselineReady())
                        m_plot.AddBaselinePoint(i, t, r.baseline);
                }
            }
            // The states are loaded for the same frame and plotted at the same time t as the
            // signals, which keeps inputs and signals aligned.
            host.LoadStoredInputEventStates(static_cast<int>(frame));
            std::vector<std::uint8_t> states;
            {
                QVX_GlobalEventLists& lists = GlobalEventLists();
                std::lock_guard<std::recursive_mutex> g(lists.GetLock());
                for (int i = 0; i < lists.GetInputEventCount(); ++i)
                    states.push_back(lists.GetInputEvent(i)->storedState);
            }
            for (int i = 0; i < static_cast<int>(states.size()); ++i)
                m_plot.AddStatePoint(i, t, states[static_cast<std::size_t>(i)] ? 1.0 : 0.0);
        }
    }
    // This runs even when no frame was loaded, so the threshold lines are brought up to date for
    // the window in that case as well.
    if (m_plot.IsAutoYScale())
        m_plot.UpdateThresholdLines();
    else
        m_plot.ReaddThresholdLines();
    Invalidate();
}

// Moves the cursor to the playback time, and turns the page when needed. Within a page that
// already holds points only the cursor changes, so the costly rebuild is not repeated at each
// step.
void CPhotoGraphView::ShowPlaybackPosition()
{
    QVX_PlotLock plotLock(m_plot);
    QVX_SourceProcessor* p = Processor();
    IPhotoGraphHost& host = PhotoGraphHost();
    double t = GetNow();
    if (p && host.GetStoredFrameCount(*p) > 0) {
        // The clock can run past the recording, so the cursor stops at the last stored frame
        // instead of turning to a page with no data.
        const double last = host.GetLastStoredFrameTime(*p) * 1000.0;
        if (t > last)
            t = last;
    }
    const QVX_XAxis& x = m_plot.GetXAxis();
    if (x.span > 0.0) {
        const double pageStart = std::floor(t / x.span) * x.span;
        // A page is built from the session when the time reaches it, and also when the page on
        // show holds no point (the graph was reset when the session's files were opened, so
        // the first page of the first playback would otherwise stay empty).
        bool empty = true;
        for (int i = 0; i < m_plot.GetSignalCount() && empty; ++i)
            empty = !m_plot.GetSignal(i) || m_plot.GetSignal(i)->DrawnCount() == 0;
        if (x.start != pageStart || x.end != pageStart + x.span || empty) {
            // The playback state is switched to 1 for the rebuild, which loads frames through the
            // same host, and the earlier state is put back afterwards. An early return added
            // between the two calls would leave the state changed.
            const int state = host.GetFilePlaybackState();
            host.SetFilePlaybackState(1);
            // When playback goes back, the points already held lie later in time than those about
            // to be added, so they are dropped first.
            if (x.start > pageStart)
                m_plot.ClearAllData();
            m_plot.SetTimeWindow(pageStart, pageStart + x.span, true);
            RebuildFromSession();
            host.SetFilePlaybackState(state);
        }
    }
    // The cursor is added last, once the window that contains t is in place.
    m_plot.AddCursor(t);
    Invalidate();
}

// ---- axes and flags ----

void CPhotoGraphView::RestartTimeAxis() { m_plot.RestartTimeAxis(); }

void CPhotoGraphView::ResetYRange(bool resetY) { m_plot.ResetAxes(resetY); }

// Setting a bound here also drops the points drawn so far. ApplyVisualisationSettings sets the
// bounds on the plot directly and so keeps them.
void CPhotoGraphView::SetYMin(double v)
{
    m_plot.ClearAllData();
    m_plot.SetYMin(v);
}

void CPhotoGraphView::SetYMax(double v)
{
    m_plot.ClearAllData();
    m_plot.SetYMax(v);
}

void CPhotoGraphView::ResetPlot() { m_plot.ResetYAndClearData(); }

void CPhotoGraphView::ResetYDefaults()
{
    m_plot.ResetYDefaults();
    Invalidate();
}

void CPhotoGraphView::StartAutoRange() { m_plot.StartAutoRange(); }

// The processor's settings take precedence; without a processor the global entry for the source is
// used, with the index clamped to the table. The raw and the computed graph have separate bounds
// and a separate automatic flag.
void CPhotoGraphView::ApplyVisualisationSettings()
{
    if (m_source < 0)
        return;
    QVX_SourceProcessor* p = Processor();
    const QVX_VisualizPhotoStruct vis =
        p ? p->GetPhotoVisualiz() : g_VisualizPhotoStruct[std::clamp(m_source, 0, kVisualizViewCount - 1)];
    if (IsRawMode()) {
        m_plot.SetAutoYScaleFlag(vis.rawAutoY != 0);
        m_plot.SetYMin(vis.rawYMin);
        m_plot.SetYMax(vis.rawYMax);
    } else {
        m_plot.SetAutoYScaleFlag(vis.computedAutoY != 0);
        m_plot.SetYMin(vis.computedYMin);
        m_plot.SetYMax(vis.computedYMax);
    }
    // The stored bounds are only the starting range of an automatic scale: the range follows
    // the next points (a view made anew by a layout reset would otherwise keep the stored
    // bounds, with the signal drawn beyond them).
    if (m_plot.IsAutoYScale())
        m_plot.StartAutoRange();
}

// The flag is set first because RebuildFromSession reads it to choose how the threshold lines are
// redone. What follows depends on where the data comes from: stored points can be drawn again,
// while a live graph starts empty and fills with the next points. In other configurations only the
// flag changes.
void CPhotoGraphView::SetAutoYScale(bool on)
{
    m_plot.SetAutoYScaleFlag(on);
    switch (Configuration()) {
    case VideoConfiguration::Files: {
        if (on) {
            m_plot.ResetYAndClearData();
            m_plot.StartAutoRange();
        }
        QVX_SourceProcessor* p = Processor();
        if (p && !MainExperimentList().IsAddingSessions()) {
            // The lock is held across RebuildFromSession, which takes it again for each frame.
            QVX_ProcessorLock lock(*p);
            if (SessionCheck()) {
                // The rebuild only adds points, so the old ones must go or the window would hold
                // them twice.
                m_plot.ClearAllData();
                RebuildFromSession();
                ShowPlaybackPosition();
            }
        }
        if (on) {
            m_plot.UpdateThresholdLines();
        } else {
            // The manual range comes after the rebuild, and the cursor, which ShowPlaybackPosition
            // added under the earlier range, is fitted to it last.
            m_plot.ApplyManualRange();
            m_plot.RestretchCursor();
        }
        break;
    }
    case VideoConfiguration::Cameras:
        if (on) {
            m_plot.ResetYAndClearData();
            m_plot.UpdateThresholdLines();
        } else {
            m_plot.ApplyManualRange();
        }
        break;
    default:
        break;
    }
}

void CPhotoGraphView::SetDffReady(bool ready) { m_plot.SetDffReadyFlag(ready); }

void CPhotoGraphView::InvalidateGraph(bool /*redraw*/) { Invalidate(); }

void CPhotoGraphView::Redraw() { Invalidate(); }

// The computed signal counts as not ready after any reset, whether or not the points are cleared.
// resetY matters only together with clear.
void CPhotoGraphView::ResetGraph(bool /*redraw*/, bool clear, bool resetY)
{
    Invalidate();
    m_plot.SetDffReadyFlag(false);
    if (clear) {
        m_plot.ResetYAndClearData();
        m_plot.ResetAxes(resetY);
    }
    Invalidate();
}

// ---- commands ----

void CPhotoGraphView::OnIncreaseXRange()
{
    QVX_SourceProcessor* p = Processor();
    // The span can be changed for live cameras only. The update handler hides the button
    // otherwise, but the command can also arrive by another route, so it is tested here too.
    if (Configuration() != VideoConfiguration::Cameras || !p)
        return;
    QVX_ProcessorLock lock(*p);
    m_plot.ExtendSpan();
    Invalidate();
}

void CPhotoGraphView::OnDecreaseXRange()
{
    QVX_SourceProcessor* p = Processor();
    if (Configuration() != VideoConfiguration::Cameras || !p)
        return;
    QVX_ProcessorLock lock(*p);
    m_plot.ShrinkSpan();
    Invalidate();
}

void CPhotoGraphView::OnResetYRange()
{
    QVX_SourceProcessor* p = Processor();
    const VideoConfiguration config = Configuration();
    if (!p || (config != VideoConfiguration::Cameras && config != VideoConfiguration::Files))
        return;
    QVX_ProcessorLock lock(*p);
    SetAutoYScale(true);
    m_plot.StartAutoRange();
    // What the processor has to reset depends on the graph: its range for the computed signal, its
    // offset and gain for the raw one.
    if (IsDffMode())
        PhotoGraphHost().ResetPhotometryRange(*p);
    else
        PhotoGraphHost().ResetPhotometryOffsetGain(*p);
    if (config == VideoConfiguration::Files && !MainExperimentList().IsAddingSessions() && SessionCheck())
        RebuildFromSession();
}

void CPhotoGraphView::OnUpdateIncreaseXRange(ui::CCmdUI* cmdUI)
{
    cmdUI->Show(WavelengthEdition() && Configuration() == VideoConfiguration::Cameras);
    cmdUI->Enable(TRUE);
}

void CPhotoGraphView::OnUpdateDecreaseXRange(ui::CCmdUI* cmdUI)
{
    cmdUI->Show(WavelengthEdition() && Configuration() == VideoConfiguration::Cameras);
    // The button goes grey once the plot has reached its shortest span.
    cmdUI->Enable(!m_plot.IsMinimumSpan());
}

// With a manual scale the user's bounds hold, so there is no range to reset.
void CPhotoGraphView::OnUpdateResetYRange(ui::CCmdUI* cmdUI) { cmdUI->Enable(m_plot.IsAutoYScale()); }

bool CPhotoGraphView::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    // The map is built on the first call and shared by all views; the view that handles the
    // command is passed to Route.
    static const ui::CommandMap<CPhotoGraphView> kCommands{
        ui::CommandEntry(ID_INCREASE_X_RANGE, &CPhotoGraphView::OnIncreaseXRange),
        ui::CommandEntry(ID_DECREASE_X_RANGE, &CPhotoGraphView::OnDecreaseXRange),
        ui::CommandEntry(ID_RESET_Y_RANGE, &CPhotoGraphView::OnResetYRange),
        ui::UpdateEntry(ID_INCREASE_X_RANGE, &CPhotoGraphView::OnUpdateIncreaseXRange),
        ui::UpdateEntry(ID_DECREASE_X_RANGE, &CPhotoGraphView::OnUpdateDecreaseXRange),
        ui::UpdateEntry(ID_RESET_Y_RANGE, &CPhotoGraphView::OnUpdateResetYRange)};
    return kCommands.Route(*this, id, code, cmdUI);
}

// ---- CPhotoGraphPane -----------------------------------------------------------------------------

CPhotoGraphPane::CPhotoGraphPane(int paneId) : CNorvPane(paneId)
{
    SetToolbar(ID_PHOTO_TOOLS, "PhotoTools");
    const CVantorEdition& e = CurrentEdition();
    // Pane ids follow the modes in order. Id 1042 is mode 2: 2 / 2 = 1 selects the UV wavelength
    // and 2 % 2 = 0 the raw signal, so without a trigger box the title is "Raw Signal 410nm". An
    // id outside the edition's modes leaves mode, source and title untouched.
    const int mode = paneId - kPhotoGraphFirstPaneId;
    // The two-wavelength edition has no Lime graphs (ids 1044 and 1045).
    const int modes = e.IsThreeWavelengthPhotometry() ? kPhotoGraphModeCount : e.IsTwoWavelengthPhotometry() ? 4 : 0;
    if (mode >= 0 && mode < modes) {
        m_mode = mode;
        m_source = PhotoGraphSourceOfMode(mode);
        QVX_TrigBox* box = g_pTrigBox;
        std::string text;
        switch (mode / 2) {
        case 0:
            text = box ? box->GetBlueWavelengthText() : "465";
            break;
        case 1:
            text = box ? box->GetUvWavelengthText() : "410";
            break;
        default:
            text = box ? box->GetLimeWavelengthText() : "560";
            break;
        }
        // The computed graph's title bar names its signal and wavelength too: three blank
        // title bars told the user nothing of what each graph shows.
        m_title = (mode % 2 == 0 ? "Raw Signal " : "(F - F0)/F0 ") + text + "nm";
    }
    // The factory knows only the parent widget. Mode and source reach the view later, in
    // AttachView.
    SetViewClass([](QWidget* parent) { return std::make_unique<CPhotoGraphView>(parent); });
}

// The view, destroyed before the pane, has left the graph-view array.
CPhotoGraphPane::~CPhotoGraphPane() = default;

CPhotoGraphView* CPhotoGraphPane::View() const { return dynamic_cast<CPhotoGraphView*>(GetClientWnd()); }

// Mode, source and the computed-plot flag are set before InitialiseGraph, which uses the mode and
// source to choose settings, series and data. Calling it earlier would give a plot without series.
void CPhotoGraphPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    auto* v = dynamic_cast<CPhotoGraphView*>(view);
    if (!v || m_mode < 0)  // a pane id without a graph in this edition: a bare view
        return;
    g_graphViews[static_cast<std::size_t>(m_mode)] = v;
    v->SetMode(m_mode);
    v->SetSourceIndex(PhotoGraphSourceOfMode(m_mode));
    if (m_mode % 2 != 0)
        v->GetPlot().SetDffPlot(true);
    v->GetPlot().ClearSeries();
    v->InvalidateGraph(true);
    v->InitialiseGraph();
}

bool CPhotoGraphPane::SourceAutoYSetting() const
{
    // A pane without a source has index -1; the clamp turns it into entry 0, so the lookup stays
    // inside the table.
    const QVX_VisualizPhotoStruct vis = g_VisualizPhotoStruct[std::clamp(m_source, 0, kVisualizViewCount - 1)];
    return (m_mode % 2 == 0 ? vis.rawAutoY : vis.computedAutoY) != 0;
}

int CPhotoGraphPane::OnCreate()
{
    if (CNorvPane::OnCreate() == -1)
        return -1;
    QToolBar* bar = GetToolbar();
    // A pane without a toolbar is still created successfully; it merely has no check box and no
    // update timer.
    if (!bar)
        return 0;
    SetLargeIcons(true);
    bar->addWidget(new QLabel(QStringLiteral("Auto Y Scale:"), bar));
    auto* check = new QCheckBox(bar);
    check->setObjectName(QStringLiteral("auto-y-scale"));
    check->setProperty("norvControlId", IDC_AUTO_Y_SCALE);
    check->setChecked(SourceAutoYSetting());
    bar->addWidget(check);
    m_autoY = check;
    // clicked is sent for the user's clicks but not for setChecked, so SetAutoYCheck can correct
    // the box without starting OnAutoYScale again.
    QObject::connect(check, &QCheckBox::clicked, check, [this] { OnAutoYScale(); });
    // The toolbar's update pass, as the frame runs one for its own bars.
    auto* idle = new QTimer(bar);
    idle->setInterval(200);
    QObject::connect(idle, &QTimer::timeout, bar, [this] { UpdateToolbarState(); });
    idle->start();
    return 0;
}

bool CPhotoGraphPane::LoadToolbar(QToolBar* toolbar, UINT toolbarResourceId)
{
    if (toolbarResourceId != ID_PHOTO_TOOLS)
        return false;
    AddToolButton(ID_INCREASE_X_RANGE, "Increase X");
    AddToolButton(ID_DECREASE_X_RANGE, "Decrease X");
    toolbar->addSeparator();
    AddToolButton(ID_RESET_Y_RANGE, "Reset Y");
    for (QAction* a : toolbar->actions()) {
        // Separators carry no command id; the missing property reads as 0 and matches none of the
        // commands.
        const UINT id = a->property("norvCommandId").toUInt();
        if (id == ID_INCREASE_X_RANGE)
            a->setToolTip(QStringLiteral("Increase X Range"));
        else if (id == ID_DECREASE_X_RANGE)
            a->setToolTip(QStringLiteral("Decrease X Range"));
        else if (id == ID_RESET_Y_RANGE)
            a->setToolTip(QStringLiteral("Reset Y Range when Auto Y Scale is ON"));
    }
    return true;
}

// Carries the user's choice to three places: the stored setting, this pane's graph and, if open,
// the check box of the visual pane. The setting has to be stored, because UpdateToolbarState sets
// the box from it and would otherwise undo the click within 200 ms.
void CPhotoGraphPane::OnAutoYScale()
{
    if (!m_autoY)
        return;
    const bool on = m_autoY->isChecked();
    const bool raw = m_mode % 2 == 0;
    QVX_SourceProcessor* p = m_source >= 0 ? GetSourceProcessor(m_source) : nullptr;
    // The steps are shared by both paths below; they run under the processor lock when there is a
    // processor, and without a lock when there is none.
    auto store = [&] {
        QVX_VisualizPhotoStruct& vis = g_VisualizPhotoStruct[std::clamp(m_source, 0, kVisualizViewCount - 1)];
        (raw ? vis.rawAutoY : vis.computedAutoY) = on ? 1 : 0;
        if (CPhotoGraphView* v = GetPhotoGraphView(m_mode))
            v->SetAutoYScale(on);
        if (PhotoGraphHost().IsPhotoVisualPaneOpen(m_source))
            PhotoGraphHost().SetVisualAutoYCheck(m_source, !raw, on);
    };
    if (m_source < 0)
        return;
    if (p) {
        QVX_ProcessorLock lock(*p);
        store();
    } else {
        store();
    }
}

void CPhotoGraphPane::OnUpdateAutoYScale(ui::CCmdUI* cmdUI)
{
    // The state comes from the stored setting, not from the box, so a change made elsewhere shows
    // here at the next update pass.
    cmdUI->SetCheck(SourceAutoYSetting() ? 1 : 0);
    cmdUI->Enable(TRUE);
}

void CPhotoGraphPane::SetAutoYCheck(bool state)
{
    if (m_autoY && m_autoY->isChecked() != state)
        m_autoY->setChecked(state);
}

bool CPhotoGraphPane::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (id == IDC_AUTO_Y_SCALE) {
        if (code == ui::CmdCode::Execute)
            OnAutoYScale();
        else if (code == ui::CmdCode::Update && cmdUI)
            OnUpdateAutoYScale(cmdUI);
        // The id belongs to this pane, so it counts as handled for any code and is not passed on
        // to the base.
        return true;
    }
    return CNorvPane::OnCmdMsg(id, code, cmdUI);
}

void CPhotoGraphPane::UpdateToolbarState()
{
    QToolBar* bar = GetToolbar();
    if (!bar)
        return;
    for (QAction* a : bar->actions()) {
        const UINT id = a->property("norvCommandId").toUInt();
        // Separators and the label and check box widgets have no command id and are skipped.
        if (id == 0)
            continue;
        ui::CCmdUI state(id);
        OnCmdMsg(id, ui::CmdCode::Update, &state);
        // A handler may leave a state unset; the action then keeps what it had.
        if (state.enabled)
            a->setEnabled(*state.enabled);
        if (state.visible)
            a->setVisible(*state.visible);
    }
    // The check box is a widget without a command id, so the loop above does not reach it and its
    // handler is called directly.
    ui::CCmdUI check(IDC_AUTO_Y_SCALE);
    OnUpdateAutoYScale(&check);
    if (check.checked)
        SetAutoYCheck(*check.checked);
}
