/*
 * Keeps the traces of a scrolling graph in ring buffers, picks the time and value ranges they are
 * shown in, and draws the result through an abstract canvas. Points enter through the Add...Point
 * methods; signal points also feed the automatic Y ranging, which collects samples, widens the
 * range provisionally and then settles it from their spread. The axis state in m_x and m_y is
 * shared by ranging, layout and drawing, so whatever moves a limit must also refresh the scale per
 * pixel. RecalcLayout has to run for the current client rectangle before Draw, since it sets the
 * plot rectangle, margins and font that drawing reads.
 */
#include "vantor3/panes/photoplotdata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

bool Finite(double v) { return std::isfinite(v); }

// trunc into an int of a value already limited to the int range by the caller.
int TruncToInt(double v) { return static_cast<int>(std::trunc(v)); }

// The pattern must hold exactly one floating-point conversion. snprintf cuts the text at 63
// characters instead of writing past the buffer, so a huge value gives a shortened label.
std::string Format(const char* format, double v)
{
    // snprintf formats in the "C" locale: the engine never changes the process locale.
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A range of no height (every value alike: an LED that is off, a fiber in the dark) opened to
// 5 % of the value on either side, or to the plot's default half range around 0, so the axis
// keeps its labels and a trace that moves later is still inside it.
void OpenFlatRange(double& lo, double& hi, bool dffPlot)
{
    // NaN or infinite limits pass through unchanged; ComputeTicks refuses them afterwards.
    if (hi - lo > 0.0 || !Finite(lo) || !Finite(hi))
        return;
    const double mid = lo;
    // A value of 200 opens to 190 to 210. For 0 a percentage would give no height at all, hence
    // the fixed half range: -0.01 to 0.01 with dffPlot, -0.5 to 0.5 without.
    const double half = mid != 0.0 ? std::abs(mid) * 0.05 : (dffPlot ? 0.01 : 0.5);
    lo = mid - half;
    hi = mid + half;
}

// The range [lo, hi] widened to the outer ticks just computed for it; the range itself when
// it has no ticks. The outputs may be fields of `y`: the ticks are read first.
void SnapToTicks(const QVX_YAxis& y, double lo, double hi, double& outMin, double& outMax)
{
    if (y.tickCount > 0) {
        const double first = y.ticks[0];
        const double last = y.ticks[y.tickCount - 1];
        outMin = first;
        outMax = last;
    } else {
        outMin = lo;
        outMax = hi;
    }
}

} // namespace

// ---- QVX_Series ----------------------------------------------------------------------------------

QVX_Series::QVX_Series(int cap, int style, COLORREF c, int width, bool stateTrace)
    : colour(c), penStyle(style), penWidth(width), stateFlag(stateTrace ? 1 : 0),
      points(static_cast<std::size_t>(std::max(cap, 1))), capacity(std::max(cap, 1))
{
}

// Writes at writeIndex, then moves the indices. While the ring fills, startIndex stays 0. From the
// point that fills it onwards, startIndex sits one slot past writeIndex, so the oldest stored
// point, which is the next to be overwritten, is no longer drawn: a ring of capacity 3 shows its
// newest 2 points.
void QVX_Series::AddPoint(double value, double time)
{
    points[static_cast<std::size_t>(writeIndex)] = {value, time};
    const std::uint32_t before = count;
    ++count;
    if (before == 0) {
        writeIndex += 1;
    } else if (before < static_cast<std::uint32_t>(capacity)) {
        if (count == static_cast<std::uint32_t>(capacity)) {
            startIndex += 1;
            writeIndex = 0;
        } else {
            writeIndex += 1;
        }
    } else {
        startIndex = startIndex + 1 == capacity ? 0 : startIndex + 1;
        writeIndex = writeIndex + 1 == capacity ? 0 : writeIndex + 1;
    }
    // Left at 0, the count would make DrawnCount report an empty series, and the next AddPoint
    // would take the first-point branch with the indices of a full ring.
    if (count == 0)  // wrapped after 2^32 points: keep the ring full
        count = static_cast<std::uint32_t>(capacity);
}

// The old values stay in the buffer; a zero count is what hides them. ExpandRange also relies on
// the count restarting, because it recognises the first point of fresh data by a count of 1.
void QVX_Series::Clear()
{
    count = 0;
    startIndex = 0;
    writeIndex = 0;
}

int QVX_Series::DrawnCount() const
{
    if (count == 0)
        return 0;
    // With capacity 5 and three points, start 0 and write 3 give 3. Once full, start 3 and write 2
    // give 5 - 3 + 2 = 4. When writeIndex is on the last slot, startIndex has wrapped to 0 and
    // this branch gives the same 4.
    if (startIndex < writeIndex)
        return writeIndex - startIndex;
    return capacity - startIndex + writeIndex;
}

// Maps the k-th drawn point, oldest first, to its place in the ring. k must lie in 0 to
// DrawnCount() - 1; startIndex + k then stays below twice the capacity, so one subtraction is
// enough to wrap it.
std::size_t QVX_Series::Slot(int k) const
{
    int s = startIndex + k;
    if (s >= capacity)
        s -= capacity;
    return static_cast<std::size_t>(s);
}

// ---- QVX_PhotoPlotCore: series -------------------------------------------------------------------

QVX_PhotoPlotCore::QVX_PhotoPlotCore() : m_pointBuffer(kPointBufferSize)
{
    // Spin count 1024 with the high bit set (the event is made at once).
    InitializeCriticalSectionAndSpinCount(&m_lock, 0x80000400u);
    // Gives Draw a usable font until RecalcLayout scales one to the window.
    m_scaledFont = m_baseFont;
}

QVX_PhotoPlotCore::~QVX_PhotoPlotCore() { DeleteCriticalSection(&m_lock); }

// Returns null for an index out of range; the setters, removers and point methods use that as
// their index check. The series is held by pointer, so the address survives inserts of other
// signals and ends with the removal of this one.
QVX_Series* QVX_PhotoPlotCore::Signal(int i)
{
    return i >= 0 && i < GetSignalCount() ? m_signals[static_cast<std::size_t>(i)].get() : nullptr;
}
QVX_Series* QVX_PhotoPlotCore::Baseline(int i)
{
    return i >= 0 && i < GetBaselineCount() ? m_baselines[static_cast<std::size_t>(i)].get() : nullptr;
}
QVX_Series* QVX_PhotoPlotCore::State(int i)
{
    return i >= 0 && i < GetStateCount() ? m_states[static_cast<std::size_t>(i)].get() : nullptr;
}
QVX_ThresholdLine* QVX_PhotoPlotCore::Threshold(int i)
{
    return i >= 0 && i < GetThresholdCount() ? m_thresholds[static_cast<std::size_t>(i)].get() : nullptr;
}
// The non-const lookup changes nothing, so the const accessors can borrow it and share its range
// check.
const QVX_Series* QVX_PhotoPlotCore::GetSignal(int i) const { return const_cast<QVX_PhotoPlotCore*>(this)->Signal(i); }
const QVX_Series* QVX_PhotoPlotCore::GetBaseline(int i) const
{
    return const_cast<QVX_PhotoPlotCore*>(this)->Baseline(i);
}
const QVX_Series* QVX_PhotoPlotCore::GetState(int i) const { return const_cast<QVX_PhotoPlotCore*>(this)->State(i); }
const QVX_ThresholdLine* QVX_PhotoPlotCore::GetThreshold(int i) const
{
    return const_cast<QVX_PhotoPlotCore*>(this)->Threshold(i);
}

// Signals from index onwards move up by one. An index equal to the count appends; anything beyond
// it or negative is ignored.
void QVX_PhotoPlotCore::AddSignalSeries(int penStyle, COLORREF colour, int index)
{
    if (index < 0 || index > GetSignalCount())
        return;
    // Read before the insert, because the list is not empty afterwards. All signals share one
    // cursor, made with the first signal and dropped by RemoveSignalSeries with the last.
    const bool first = m_signals.empty();
    m_signals.insert(m_signals.begin() + index, std::make_unique<QVX_Series>(kSignalCapacity, penStyle, colour, 2));
    if (first && !m_cursor)
        m_cursor = std::make_unique<QVX_Series>(kLineCapacity, PS_SOLID, kCursorColour, 2);
}

void QVX_PhotoPlotCore::AddBaselineSeries(int penStyle, COLORREF colour, int index)
{
    if (index < 0 || index > GetBaselineCount())
        return;
    m_baselines.insert(m_baselines.begin() + index, std::make_unique<QVX_Series>(kSignalCapacity, penStyle, colour, 1));
}

void QVX_PhotoPlotCore::AddStateSeries(int penStyle, COLORREF colour)
{
    m_states.push_back(std::make_unique<QVX_Series>(kSignalCapacity, penStyle, colour, 2, true));
}

void QVX_PhotoPlotCore::SetLinePoints(QVX_ThresholdLine& line)
{
    line.series.AddPoint(line.value, m_x.start);
    line.series.AddPoint(line.value, m_x.end);
}

void QVX_PhotoPlotCore::AddThresholdLine(int penStyle, COLORREF colour, double value)
{
    m_thresholds.push_back(std::make_unique<QVX_ThresholdLine>(penStyle, colour, value));
    SetLinePoints(*m_thresholds.back());
    if (m_autoYScale)
        KeepInRange(value);
}

// Signal(i) doubles as the range check for the erase. Later signals move down one index, so an
// index kept by a caller may mean another signal afterwards.
void QVX_PhotoPlotCore::RemoveSignalSeries(int i)
{
    if (!Signal(i))
        return;
    m_signals.erase(m_signals.begin() + i);
    if (m_signals.empty())
        m_cursor.reset();
}

void QVX_PhotoPlotCore::RemoveBaselineSeries(int i)
{
    if (Baseline(i))
        m_baselines.erase(m_baselines.begin() + i);
}

void QVX_PhotoPlotCore::RemoveStateSeries(int i)
{
    if (State(i))
        m_states.erase(m_states.begin() + i);
}

void QVX_PhotoPlotCore::RemoveThresholdLine(int i)
{
    if (Threshold(i))
        m_thresholds.erase(m_thresholds.begin() + i);
}

void QVX_PhotoPlotCore::RemoveAllSeries()
{
    m_signals.clear();
    m_baselines.clear();
    m_states.clear();
    m_thresholds.clear();
    m_cursor.reset();
}

void QVX_PhotoPlotCore::SetSignalVisible(int i, bool v)
{
    if (QVX_Series* s = Signal(i))
        s->visible = v ? 1 : 0;
}
void QVX_PhotoPlotCore::SetBaselineVisible(int i, bool v)
{
    if (QVX_Series* s = Baseline(i))
        s->visible = v ? 1 : 0;
}
void QVX_PhotoPlotCore::SetStateVisible(int i, bool v)
{
    if (QVX_Series* s = State(i))
        s->visible = v ? 1 : 0;
}
void QVX_PhotoPlotCore::SetThresholdVisible(int i, bool v)
{
    if (QVX_ThresholdLine* t = Threshold(i))
        t->series.visible = v ? 1 : 0;
}
void QVX_PhotoPlotCore::SetSignalColour(int i, COLORREF c)
{
    if (QVX_Series* s = Signal(i))
        s->colour = c;
}
void QVX_PhotoPlotCore::SetBaselineColour(int i, COLORREF c)
{
    if (QVX_Series* s = Baseline(i))
        s->colour = c;
}
void QVX_PhotoPlotCore::SetStateColour(int i, COLORREF c)
{
    if (QVX_Series* s = State(i))
        s->colour = c;
}
void QVX_PhotoPlotCore::SetThresholdColour(int i, COLORREF c)
{
    if (QVX_ThresholdLine* t = Threshold(i))
        t->series.colour = c;
}
bool QVX_PhotoPlotCore::IsStateVisible(int i) const
{
    const QVX_Series* s = GetState(i);
    return s && s->visible != 0;
}
bool QVX_PhotoPlotCore::IsThresholdVisible(int i) const
{
    const QVX_ThresholdLine* t = GetThreshold(i);
    return t && t->series.visible != 0;
}

// ---- data ----------------------------------------------------------------------------------------

int QVX_PhotoPlotCore::SampleTargetFor() const
{
    // Number of samples one ranging pass collects, counted over all signals together. With no
    // signal it is 0, which the signal point methods treat as not set yet and replace.
    return std::min(kSamplesPerSeries * GetSignalCount(), kSampleBufferSize);
}

// Two points at the same time, one at each Y limit, make the cursor a vertical line. They hold the
// limits of this moment; RestretchCursor adapts them when the range changes later.
void QVX_PhotoPlotCore::AddCursor(double time)
{
    if (!m_cursor || !Finite(time))
        return;
    m_cursor->AddPoint(m_y.min, time);
    m_cursor->AddPoint(m_y.max, time);
}

// Stores the point first, then ranges, then moves the time window. ExpandRange depends on that
// order, since it looks at the count of the series after the point was added.
void QVX_PhotoPlotCore::AddSignalPoint(int i, double time, double value)
{
    QVX_Series* s = Signal(i);
    if (!s || !Finite(time) || !Finite(value))
        return;
    // Only the last signal moves the cursor, so a round of points over all signals moves it once.
    if (i == GetSignalCount() - 1)
        AddCursor(time);
    s->AddPoint(value, time);
    if (s->visible && m_y.autoPending) {
        // Ranging that started while there was no signal series had no target: the series
        // present now set it.
        if (m_sampleTarget <= 0)
            m_sampleTarget = SampleTargetFor();
        // Samples of all visible signals go into one buffer. Until the target is reached, each
        // sample may widen a provisional range, so the trace can be followed while ranging is
        // still under way.
        if (m_sampleCount < m_sampleTarget) {
            m_samples[m_sampleCount++] = value;
            ExpandRange(i, value);
        }
        if (m_sampleCount >= m_sampleTarget) {
            FinishAutoRange();
            UpdateThresholdLines();
        }
    }
    if (time > m_x.end && m_x.span > 0.0) {
        // Draw holds the same lock while it maps the traces, so it does not combine the new start
        // with the old end.
        QVX_PlotLock lock(*this);
        // Turns the page to the multiple of the span that contains the time: with a span of 4000,
        // a point at 4010 gives 4000 to 8000 and one at 9000 gives 8000 to 12000. The threshold
        // lines need new ends right after it.
        m_x.start = std::floor(time / m_x.span) * m_x.span;
        m_x.end = m_x.start + m_x.span;
        UpdateThresholdLines();
    }
}

// Unlike AddSignalPoint, this leaves the cursor, the time window and the threshold lines alone,
// and it ranges only while automatic Y scaling is on.
void QVX_PhotoPlotCore::AddSignalPointPlayback(int i, double time, double value)
{
    QVX_Series* s = Signal(i);
    if (!s || !Finite(time) || !Finite(value))
        return;
    s->AddPoint(value, time);
    if (m_autoYScale && s->visible && m_y.autoPending) {
        if (m_sampleTarget <= 0)
            m_sampleTarget = SampleTargetFor();
        if (m_sampleCount < m_sampleTarget) {
            // The first sample replaces the range in force, so that old or default limits such as
            // 0 to 1 do not stretch the new one.
            if (m_sampleCount == 0)
                m_y.min = m_y.max = value;
            m_samples[m_sampleCount++] = value;
            ExpandRange(i, value);
        }
        if (m_sampleCount >= m_sampleTarget)
            FinishAutoRange();
    }
}

// Settles the range at mean plus or minus three standard deviations, then snaps it to ticks. The
// caller must have stored m_sampleTarget samples, and that target must be above 0 because it is
// the divisor. Mean 200 with deviation 10 gives 170 to 230; the tick step is 20 and, with room for
// five ticks, the range becomes 160 to 240. This can be narrower than the provisional range, and
// MapPoint then holds outliers at the plot edge.
void QVX_PhotoPlotCore::FinishAutoRange()
{
    const int n = m_sampleTarget;
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
        sum += m_samples[k];
    const double mean = sum / n;
    double squares = 0.0;
    for (int k = 0; k < n; ++k) {
        // Each squared deviation in single precision, as the samples were always summed.
        const float d = static_cast<float>(m_samples[k] - mean);
        squares += static_cast<float>(d * d);
    }
    const double sd = std::sqrt(squares / n);
    double lo = mean - 3.0 * sd;
    double hi = mean + 3.0 * sd;
    OpenFlatRange(lo, hi, m_dffPlot);
    ComputeTicks(lo, hi);
    SnapToTicks(m_y, lo, hi, m_y.min, m_y.max);
    SetValueScale();
    m_y.autoMin = m_y.min;
    m_y.autoMax = m_y.max;
    // Closes the pass: later samples no longer change the range until StartAutoRange opens another
    // one.
    m_y.autoPending = false;
    m_sampleCount = 0;
}

void QVX_PhotoPlotCore::ExpandRange(int i, double v)
{
    const QVX_Series* s = Signal(i);
    double lo = m_y.min;
    double hi = m_y.max;
    // The first raw point starts a range of its own, so the default limits do not count as data.
    // With m_dffPlot the default range around 0 is kept and widened.
    if (!m_dffPlot && s && s->count == 1) {
        lo = hi = v;
    } else if (v < lo) {
        lo = v;
    } else if (v > hi) {
        hi = v;
    } else {
        return;
    }
    OpenFlatRange(lo, hi, m_dffPlot);
    ComputeTicks(lo, hi);
    SnapToTicks(m_y, lo, hi, m_y.autoMin, m_y.autoMax);
    // The candidate range is worked out in autoMin and autoMax and taken over only when it has
    // ticks and some height; otherwise the limits in use stay.
    if (m_y.tickCount > 0 && m_y.autoMin != m_y.autoMax) {
        m_y.min = m_y.autoMin;
        m_y.max = m_y.autoMax;
        SetValueScale();
    }
}

// Baselines take no part in Y ranging. A value outside the range is drawn at the plot edge by
// MapPoint.
void QVX_PhotoPlotCore::AddBaselinePoint(int i, double time, double value)
{
    if (QVX_Series* s = Baseline(i); s && Finite(time) && Finite(value))
        s->AddPoint(value, time);
}

void QVX_PhotoPlotCore::AddStatePoint(int i, double time, double value)
{
    if (QVX_Series* s = State(i); s && Finite(time) && Finite(value))
        s->AddPoint(value, time);
}

void QVX_PhotoPlotCore::SetThresholdValue(int i, double value)
{
    QVX_ThresholdLine* t = Threshold(i);
    if (!t || !Finite(value))
        return;
    t->value = value;
    SetLinePoints(*t);
    if (m_autoYScale)
        KeepInRange(value);
}

// Threshold lines keep their points, and the axes keep their ranges. Callers that also move the
// time window have to renew the line ends themselves, as RestartTimeAxis does.
void QVX_PhotoPlotCore::ClearAllData()
{
    for (auto& s : m_signals)
        s->Clear();
    for (auto& s : m_baselines)
        s->Clear();
    for (auto& s : m_states)
        s->Clear();
    if (m_cursor)
        m_cursor->Clear();
    Invalidate();
}

// ---- time axis -----------------------------------------------------------------------------------

int QVX_PhotoPlotCore::PlotWidth() const { return std::max(1, m_plot.Width()); }
int QVX_PhotoPlotCore::PlotHeight() const { return std::max(1, m_plot.Height()); }

// Must follow each change of m_y.min, m_y.max or the plot height, or values would be mapped with
// the old scale.
void QVX_PhotoPlotCore::SetValueScale() { m_y.valuePerPixel = (m_y.max - m_y.min) / PlotHeight(); }

void QVX_PhotoPlotCore::SetSampleRate(int rate)
{
    if (rate <= 0)
        return;
    m_x.start = 0.0;
    // Four seconds in milliseconds, counted in whole samples: a rate of 100 gives 400 samples of
    // 0.01 s, or 4000 ms.
    m_x.end = std::trunc(rate * 4.0) * (1.0 / rate) * 1000.0;
    m_x.span = m_x.end;
    // The extra millisecond keeps the window's end just inside the right edge. With a plot 400
    // pixels wide the scale is 4001 / 400 = 10.0025, and time 4000 falls on pixel 399.
    m_x.msPerPixel = (m_x.span + 1.0) / PlotWidth();
}

// With keepScale the milliseconds per pixel stay, so a window of the same length scrolls without
// being stretched. The threshold lines are not renewed here; ReaddThresholdLines does that without
// touching the Y range.
void QVX_PhotoPlotCore::SetTimeWindow(double start, double end, bool keepScale)
{
    if (!Finite(start) || !Finite(end))
        return;
    m_x.start = start;
    m_x.end = end;
    m_x.span = end - start;
    if (!keepScale)
        m_x.msPerPixel = (m_x.span + 1.0) / PlotWidth();
}

void QVX_PhotoPlotCore::ExtendSpan()
{
    m_x.end += 1000.0;
    m_x.span = m_x.end - m_x.start;
    m_x.msPerPixel = (m_x.span + 1.0) / PlotWidth();
    m_x.rightLabel += 1000.0;
}

void QVX_PhotoPlotCore::ShrinkSpan()
{
    // From 4000 ms the span can go to 3000, 2000 and 1000, and stops there. Written as a negation
    // so that a NaN span is refused too.
    if (!(m_x.span > 1000.0))
        return;
    m_x.end -= 1000.0;
    m_x.span = m_x.end - m_x.start;
    m_x.msPerPixel = (m_x.span + 1.0) / PlotWidth();
    m_x.rightLabel -= 1000.0;
}

// Goes back to time 0 but keeps the current span. The window is set before the threshold lines are
// updated, because they take their ends from it.
void QVX_PhotoPlotCore::RestartTimeAxis()
{
    m_x.start = 0.0;
    m_x.end = m_x.span;
    ClearAllData();
    UpdateThresholdLines();
}

void QVX_PhotoPlotCore::ResetAxes(bool resetY)
{
    ClearAllData();
    {
        QVX_PlotLock lock(*this);
        m_x.start = 0.0;
        m_x.end = 4000.0;
        m_x.span = 4000.0;
        m_x.rightLabel = 4000.0;
        // The scale follows the span it was reset to, so the 4 s window fills the plot width
        // again after the span was extended or shrunk.
        m_x.msPerPixel = (m_x.span + 1.0) / PlotWidth();
        // A manual range survives the reset, as does an automatic one when resetY is false.
        // Ranging itself is not restarted here; ResetYDefaults does that.
        if (m_autoYScale && resetY) {
            m_y.min = m_dffPlot ? -0.01 : 0.0;
            m_y.max = m_dffPlot ? 0.01 : 1.0;
            SetValueScale();
            ComputeTicks(m_y.min, m_y.max);
        }
    }
    Invalidate();
}

// The series go first, because ResetYDefaults starts a ranging pass whose sample target depends on
// the signal count. With none left the target is 0, and the first visible signal point sets it
// afresh.
void QVX_PhotoPlotCore::ClearSeries()
{
    RemoveAllSeries();
    m_legend.clear();
    m_x.start = 0.0;
    m_x.end = 4000.0;
    m_x.span = 4000.0;
    m_x.rightLabel = 4000.0;
    m_x.msPerPixel = 4001.0 / PlotWidth();
    ResetYDefaults();
    m_dffReady = false;
}

// ---- Y axis --------------------------------------------------------------------------------------

void QVX_PhotoPlotCore::SetYMin(double v)
{
    if (!Finite(v))
        return;
    m_y.manualMin = v;
    ApplyManualRange();
}

void QVX_PhotoPlotCore::SetYMax(double v)
{
    if (!Finite(v))
        return;
    m_y.manualMax = v;
    ApplyManualRange();
}

// Applies both manual limits and ends any ranging pass, so that incoming samples do not move them.
// A minimum at or above the maximum gives no ticks and no positive scale; MapPoint then puts
// values on the middle line until a limit is changed.
void QVX_PhotoPlotCore::ApplyManualRange()
{
    m_y.min = m_y.manualMin;
    m_y.max = m_y.manualMax;
    m_y.autoPending = false;
    m_sampleCount = 0;
    m_sampleTarget = SampleTargetFor();
    SetValueScale();
    ComputeTicks(m_y.min, m_y.max);
    Invalidate();
}

void QVX_PhotoPlotCore::ResetYDefaults()
{
    m_y.min = m_dffPlot ? -0.01 : 0.0;
    m_y.max = m_dffPlot ? 0.01 : 1.0;
    SetValueScale();
    m_y.autoMin = m_y.min;
    m_y.autoMax = m_y.max;
    ComputeTicks(m_y.min, m_y.max);
    StartAutoRange();
}

// Clearing the signals brings their counts back to 0, so the first raw point of the new pass
// starts the range afresh in ExpandRange.
void QVX_PhotoPlotCore::ResetYAndClearData()
{
    ResetYDefaults();
    for (auto& s : m_signals)
        s->Clear();
    for (auto& s : m_baselines)
        s->Clear();
    for (auto& s : m_states)
        s->Clear();
    Invalidate();
}

void QVX_PhotoPlotCore::StartAutoRange()
{
    m_y.autoPending = true;
    m_sampleCount = 0;
    m_sampleTarget = SampleTargetFor();
}

// Widens the range where needed to keep v at least 5 % of the height away from either limit.
void QVX_PhotoPlotCore::KeepInRange(double v)
{
    if (!Finite(v))
        return;
    const double d = (m_y.max - m_y.min) * 0.05;
    bool changed = false;
    if (v > m_y.max - d) {
        // Solved so that v ends up at 95 % of the new height: in a range of 0 to 1, a value of 1.9
        // raises the maximum to 1.9 / 0.95 = 2. The other branch mirrors this for the minimum.
        m_y.max = (v - 0.05 * m_y.min) / 0.95;
        changed = true;
    } else if (v < m_y.min + d) {
        m_y.min = (v - 0.05 * m_y.max) / 0.95;
        changed = true;
    }
    if (changed)
        SetValueScale();
    if (GetVideoConfiguration() == VideoConfiguration::Files)
        RestretchCursor();
}

void QVX_PhotoPlotCore::UpdateThresholdLines()
{
    for (auto& t : m_thresholds) {
        // A hidden line must not stretch the range. It also gets no new ends until a call made
        // after it is shown again.
        if (!t->series.visible)
            continue;
        SetLinePoints(*t);
        if (m_autoYScale)
            KeepInRange(t->value);
    }
}

void QVX_PhotoPlotCore::ReaddThresholdLines()
{
    for (auto& t : m_thresholds)
        if (t->series.visible)
            SetLinePoints(*t);
}

// Moves the oldest drawn cursor point to the lower limit and the newest to the upper one, so the
// line spans the full height again after the range has changed.
void QVX_PhotoPlotCore::RestretchCursor()
{
    if (!m_cursor)
        return;
    const int n = m_cursor->DrawnCount();
    if (n >= 1)
        m_cursor->Drawn(0).value = m_y.min;
    if (n >= 2)
        m_cursor->Drawn(n - 1).value = m_y.max;
}

// Picks a step of one leading digit, from a third of the range rounded down, and lays ticks from
// just below lo to just above hi. For 190 to 210 a third is 6.67, so the step is 6; the first
// multiple not below 184 is 186, and with room for five ticks they are 186, 192, 198, 204 and 210.
// An empty, reversed or non-finite range leaves no ticks.
void QVX_PhotoPlotCore::ComputeTicks(double lo, double hi)
{
    m_y.tickCount = 0;
    if (!Finite(lo) || !Finite(hi) || !(hi - lo > 0.0))
        return;
    const double raw = (hi - lo) / 3.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double step = magnitude > 0.0 ? std::floor(raw / magnitude) * magnitude : std::floor(raw);
    if (!(step > 0.0) || !Finite(step))
        return;
    // The first tick: the lowest multiple of the step not below lo - step, and never below 0.
    // Counted in whole steps rather than stepped up to, so a range far from 0 costs nothing.
    double first = 0.0;
    if (lo - step > 0.0) {
        const double n = std::ceil((lo - step) / step);
        first = n * step;
        while (lo - step > first)  // rounding of the division
            first += step;
    }
    for (int k = 0; k < QVX_YAxis::kMaxTicks; ++k) {
        // Multiplied out from the first tick rather than added up, so rounding errors do not pile
        // up.
        const double tick = first + k * step;
        if (!(tick < hi + step))
            break;
        m_y.ticks[m_y.tickCount++] = tick;
    }
}

// ---- layout and drawing --------------------------------------------------------------------------

bool QVX_PhotoPlotCore::MapPoint(const QVX_Series& s, int k, const QVX_PlotPoint& p, QVX_PlotPixel& out) const
{
    if (p.time < m_x.start)
        return false;
    // Positions are computed in double and limited before they become ints, so a value far
    // outside the range lands on the edge instead of overflowing.
    const double mspp = m_x.msPerPixel > 0.0 ? m_x.msPerPixel : 1.0;
    double x = (p.time - m_x.start) / mspp + m_plot.left;
    // Times past the window land one pixel beyond the right edge, where DrawSeries drops them.
    x = std::clamp(x, static_cast<double>(m_plot.left) - 1.0, static_cast<double>(m_plot.right) + 1.0);
    out.x = TruncToInt(x);
    double y;
    if (s.stateFlag) {
        // State traces ignore the Y scale: a value above 0 lies on the middle of the plot, any
        // other at the bottom. Each further trace is raised 2 pixels so that they do not cover one
        // another. With top 20 and bottom 200, trace 1 runs at 108 when on and 198 when off.
        const int mid = TruncToInt(m_plot.bottom - std::abs(m_plot.bottom - m_plot.top) * 0.5);
        y = (p.value > 0.0 ? mid : m_plot.bottom) - 2 * k;
    } else {
        // In automatic mode DrawYAxis puts the lowest tick on the bottom edge, so values must be
        // measured from that tick to agree with the labels.
        const double base = m_autoYScale && m_y.tickCount > 0 ? m_y.ticks[0] : m_y.min;
        const double vpp = m_y.valuePerPixel;
        if (vpp > 0.0 && Finite(vpp))
            y = m_plot.bottom - (p.value - base) / vpp;
        else  // a range of no height: every value on the middle line
            y = m_plot.top + m_plot.Height() / 2;
    }
    y = std::clamp(y, static_cast<double>(m_plot.top), static_cast<double>(m_plot.bottom));
    out.y = TruncToInt(y);
    return true;
}

void QVX_PhotoPlotCore::Draw(QVX_PlotCanvas& dc)
{
    dc.SelectFont(m_scaledFont);
    DrawBackground(dc);
    // Must come before the traces: DrawYAxis sets the valuePerPixel that MapPoint divides by.
    DrawAxes(dc);
    {
        QVX_PlotLock lock(*this);
        DrawSeriesGroups(dc);
    }
    dc.SelectDefaultFont();
}

void QVX_PhotoPlotCore::DrawBackground(QVX_PlotCanvas& dc)
{
    dc.FillRect(m_client, kBackgroundColour);
    dc.Rectangle(m_plot);
}

// Later groups cover earlier ones, so the cursor and the threshold lines lie on top of the traces.
// The index passed on sets the upward shift of state traces.
void QVX_PhotoPlotCore::DrawSeriesGroups(QVX_PlotCanvas& dc)
{
    for (int k = 0; k < GetSignalCount(); ++k)
        if (m_signals[static_cast<std::size_t>(k)]->visible)
            DrawSeries(dc, *m_signals[static_cast<std::size_t>(k)], k);
    for (int k = 0; k < GetBaselineCount(); ++k)
        if (m_baselines[static_cast<std::size_t>(k)]->visible)
            DrawSeries(dc, *m_baselines[static_cast<std::size_t>(k)], k);
    for (int k = 0; k < GetStateCount(); ++k)
        if (m_states[static_cast<std::size_t>(k)]->visible)
            DrawSeries(dc, *m_states[static_cast<std::size_t>(k)], k);
    if (m_cursor)
        DrawSeries(dc, *m_cursor, 0);
    for (int k = 0; k < GetThresholdCount(); ++k)
        if (m_thresholds[static_cast<std::size_t>(k)]->series.visible)
            DrawSeries(dc, m_thresholds[static_cast<std::size_t>(k)]->series, k);
    DrawLegendShadow(dc);
    DrawLegend(dc);
}

void QVX_PhotoPlotCore::DrawSeries(QVX_PlotCanvas& dc, const QVX_Series& s, int k)
{
    const VideoConfiguration config = GetVideoConfiguration();
    if (config != VideoConfiguration::Cameras && config != VideoConfiguration::Files)
        return;
    const bool mergeSame = config == VideoConfiguration::Cameras;
    int collected = 0;
    const int n = s.DrawnCount();
    // Runs from the oldest point to the newest; if the buffer fills up, the newest points are the
    // ones left out.
    for (int j = 0; j < n && collected < kPointBufferSize; ++j) {
        QVX_PlotPixel px;
        if (!MapPoint(s, k, s.Drawn(j), px))
            continue;
        if (px.x < m_plot.left || px.x > m_plot.right)
            continue;
        // With cameras, neighbouring points that fall on the same pixel are joined into one, which
        // saves buffer space without changing the line's path.
        if (mergeSame && collected > 0 && m_pointBuffer[static_cast<std::size_t>(collected - 1)] == px)
            continue;
        m_pointBuffer[static_cast<std::size_t>(collected++)] = px;
    }
    if (collected > 0)
        dc.Polyline(m_pointBuffer.data(), collected, QVX_PlotPen{s.penStyle, s.penWidth, s.colour});
}

void QVX_PhotoPlotCore::DrawAxes(QVX_PlotCanvas& dc)
{
    DrawXAxis(dc);
    DrawYAxis(dc);
}

void QVX_PhotoPlotCore::DrawLegendShadow(QVX_PlotCanvas& /*dc*/)
{
    // No entry is ever added: nothing to shade.
}

void QVX_PhotoPlotCore::DrawLegend(QVX_PlotCanvas& /*dc*/)
{
    // No entry is ever added: no legend.
}

void QVX_PhotoPlotCore::AddLegendEntry(const QVX_Legend& entry) { m_legend.push_back(entry); }

std::string QVX_PhotoPlotCore::GetTitle() const
{
    const VideoConfiguration config = GetVideoConfiguration();
    if (m_dffPlot)
        return m_dffReady ? "(F - F0)/F0" : "Computing, please wait ...";
    if (config == VideoConfiguration::Files && !m_baselines.empty() && m_baselines.front()->visible)
        return "Raw Signal and Baseline";
    return "Raw Signal";
}

void QVX_PhotoPlotCore::DrawXAxis(QVX_PlotCanvas& dc)
{
    const double mspp = m_x.msPerPixel > 0.0 && Finite(m_x.msPerPixel) ? m_x.msPerPixel : 1.0;
    auto xOf = [&](double t) { return TruncToInt((t - m_x.start) / mspp + m_plot.left); };
    // Major lines are more than 50 pixels apart: at 10.0025 ms per pixel they come every 10 * 50 +
    // 50 = 550 ms, about 55 pixels, with minor lines every 110 ms.
    const long long major = static_cast<long long>(std::trunc(mspp)) * 50 + 50;
    const long long minor = std::max(1LL, static_cast<long long>(std::trunc(major / 5.0)));
    // Below this limit the conversion to long long cannot overflow, and a double still holds whole
    // milliseconds exactly.
    if (Finite(m_x.start) && Finite(m_x.end) && std::abs(m_x.start) < 1e15 && std::abs(m_x.end) < 1e15) {
        const long long start = static_cast<long long>(std::trunc(m_x.start));
        // Ties the grid to multiples of the major step, so the lines travel with the data when the
        // window scrolls. A start of 4000 with step 550 gives 3850, and the test in each loop
        // skips lines at or before the start.
        const long long first = start - start % major;
        const QVX_PlotPen minorPen{PS_SOLID, 0, kMinorGridColour};
        for (long long g = first; static_cast<double>(g) < m_x.end; g += minor)
            if (static_cast<double>(g) > m_x.start) {
                const int x = xOf(static_cast<double>(g));
                dc.Line(x, m_plot.bottom - 1, x, m_plot.top + 1, minorPen);
            }
        const QVX_PlotPen majorPen{PS_SOLID, 1, kGridColour};
        for (long long o = first; static_cast<double>(o) <= m_x.end; o += major)
            if (m_x.start < static_cast<double>(o) && static_cast<double>(o) < m_x.end) {
                const int x = xOf(static_cast<double>(o));
                dc.Line(x, m_plot.bottom - 1, x, m_plot.top + 1, majorPen);
            }
    }
    const int h = m_textHeight;
    // Each label's box is at least as wide as its text, so that none is cut; the right label is
    // left out when the plot is too narrow to hold it apart from the left one.
    const int top = m_plot.bottom + 10;
    const int leftWidth = std::max(40, dc.MeasureText("0 s").cx);
    dc.DrawText("0 s", {m_plot.left, top, m_plot.left + leftWidth, top + h}, DT_BOTTOM);
    // The labels give the length of the window, not the time reached: a window from 4000 to 8000
    // still reads 0 s on the left.
    const std::string right = Format("%.0f s", m_x.rightLabel / 1000.0);
    // The layout's width may be out of date when rightLabel has changed since, so the current text
    // is measured as well.
    const int rightWidth = std::max(m_rightLabelWidth, dc.MeasureText(right).cx);
    if (m_plot.right - rightWidth >= m_plot.left + dc.MeasureText("0 s").cx + std::max(4, h / 2))
        dc.DrawText(right, {m_plot.right - rightWidth, top, m_plot.right, top + h}, DT_BOTTOM);
    const std::string title = GetTitle();
    const int width = dc.MeasureText(title).cx;
    const int x = (m_plot.right - m_plot.left) / 2 - width / 2 + m_plot.left;
    dc.DrawText(title, {x, TruncToInt(m_plot.top - 1.5 * h), x + width, m_plot.top}, DT_BOTTOM);
}

void QVX_PhotoPlotCore::DrawYAxis(QVX_PlotCanvas& dc)
{
    const QVX_PlotPen pen{PS_SOLID, 1, kGridColour};
    const int h = m_textHeight;
    const int height = PlotHeight();
    // Labels go from the bottom up; one that would overlap the label below it is left out (its
    // grid line stays), so that a low plot shows fewer labels, each whole.
    int lowestFree = std::numeric_limits<int>::max();
    auto label = [&](double tick, int y) {
        // With a text height of 12, a label at y 200 takes 194 to 206; the next one is skipped at
        // 190 and drawn at 188.
        if (y + h / 2 > lowestFree)
            return;
        dc.DrawText(Format("%7.7g", tick), {m_client.left, y - h / 2, m_plot.left - 5, y + h / 2}, DT_RIGHT | DT_BOTTOM);
        lowestFree = y - h / 2;
    };
    if (m_autoYScale && m_y.tickCount > 0) {
        const double first = m_y.ticks[0];
        const double last = m_y.ticks[m_y.tickCount - 1];
        // Stretches the ticks over the whole plot height, replacing the scale from SetValueScale:
        // ticks from 160 to 240 on 200 pixels give 0.4 per pixel. The outer ticks then fall on the
        // frame and need no grid line.
        m_y.valuePerPixel = (last - first) / height;
        if (!(m_y.valuePerPixel > 0.0))
            return;
        for (int k = 0; k < m_y.tickCount; ++k) {
            const int y = TruncToInt(m_plot.bottom - (m_y.ticks[k] - first) / m_y.valuePerPixel);
            if (k > 0 && k < m_y.tickCount - 1)
                dc.Line(m_plot.left + 1, y, m_plot.right - 1, y, pen);
            label(m_y.ticks[k], y);
        }
        return;
    }
    m_y.valuePerPixel = (m_y.max - m_y.min) / height;
    if (!(m_y.valuePerPixel > 0.0) || !Finite(m_y.valuePerPixel))
        return;
    for (int k = 0; k < m_y.tickCount; ++k) {
        const double tick = m_y.ticks[k];
        // ComputeTicks may go up to a step beyond either limit, and such ticks would lie outside
        // the plot.
        if (!(tick > m_y.min && tick < m_y.max))
            continue;
        const int y = TruncToInt(m_plot.bottom - (tick - m_y.min) / m_y.valuePerPixel);
        dc.Line(m_plot.left + 1, y, m_plot.right - 1, y, pen);
        label(tick, y);
    }
}

// Derives font, margins, plot rectangle and scales from m_client, which must be set beforehand.
// Text is measured with the scaled font selected, because Draw uses that font.
void QVX_PhotoPlotCore::RecalcLayout(QVX_PlotCanvas& dc)
{
    const int clientHeight = m_client.Height();
    dc.SelectDefaultFont();
    const int heightOfA = std::max(1, dc.MeasureText("A").cy);
    // The scale is 1 when the window is 20 default text lines high: a height of 400 with 16-pixel
    // text gives 1.25.
    const double fontScale = static_cast<double>(clientHeight) / heightOfA / 20.0;
    m_scaledFont = m_baseFont;
    // The font follows the window's height, but never below a readable size.
    m_scaledFont.height = std::min(TruncToInt(m_baseFont.height * fontScale), -kMinTextPixels);
    m_scaledFont.width = TruncToInt(m_baseFont.width * fontScale);
    dc.SelectFont(m_scaledFont);
    const QVX_PlotSize five = dc.MeasureText("AAAAA");
    m_textHeight = five.cy;
    m_leftMargin = five.cx + 5;
    m_rightMargin = 10;
    // A tenth of the height above and below the plot, or more where the title above or the
    // time labels below (10 pixels under the plot) need it.
    m_topMargin = std::max(clientHeight / 10, TruncToInt(1.5 * m_textHeight) + 1);
    m_bottomMargin = std::max(clientHeight / 10, 10 + m_textHeight + 1);
    m_rightLabelWidth = dc.MeasureText(Format("%.0f s", m_x.rightLabel / 1000.0)).cx;
    dc.SelectDefaultFont();
    // Needs all four margins, and has to be set before the two scales below, which read the plot's
    // width and height.
    m_plot = {m_client.left + m_leftMargin, m_client.top + m_topMargin, m_client.right - m_rightMargin,
              m_client.bottom - m_bottomMargin};
    m_x.msPerPixel = m_x.span / PlotWidth();
    SetValueScale();
}
