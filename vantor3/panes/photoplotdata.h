// The data and scaling of the scrolling photometry graph, without any window: the trace rings
// (QVX_Series), the time and value axes, the automatic Y ranging, the screen mapping and the
// drawing of one picture through an abstract canvas (QVX_PlotCanvas). QVX_PhotoPlot
// (photoplot.h) is the window that owns one of these and paints it with Qt; tests drive this
// class directly and draw through a recording canvas.
//
// Times are milliseconds, values whatever the caller plots (raw intensities, baselines,
// (F - F0)/F0 ratios, 0/1 input states).
//
// Threads: user-interface thread only. The plot lock (GetPlotLock(), re-entrant) is held while
// the series groups are drawn, while a page turn moves the time window and while ResetAxes
// resets it; the graph view holds it around rebuilding, removing series and updating threshold
// values, so that a paint never sees a half-built set of traces.
#pragma once

#include "platform/win/kernel.h"
#include "platform/win/windef.h"
#include "vantor3/core/videoconfig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using COLORREF = DWORD;

// ---- window styles, pen styles and text flags of the plot window ---------------------------------
// (WS_CHILD and WS_VISIBLE come from platform/win/windef.h.)
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_CALCRECT = 0x0400;

constexpr COLORREF QVX_PlotRgb(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct QVX_PlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct QVX_PlotPixel {
    int x = 0;
    int y = 0;
    bool operator==(const QVX_PlotPixel&) const = default;
};

struct QVX_PlotSize {
    int cx = 0;
    int cy = 0;
};

struct QVX_PlotPen {
    int style = PS_SOLID;  // 0 solid, 1 dash
    int width = 1;         // 0: one pixel whatever the scale
    COLORREF colour = 0;
};

// The font description the plot scales with its window: height in pixels as a negative
// character height, weight, character set, quality and face name.
struct QVX_PlotFont {
    int height = -13;
    int width = 0;
    int weight = 400;
    int charSet = 0;
    int quality = 2;
    std::string faceName = "Ariel";
};

// What the plot draws with. The plot calls it from Draw and measures text with it in
// RecalcLayout; every call comes on the user-interface thread during that call.
class QVX_PlotCanvas {
public:
    virtual ~QVX_PlotCanvas() = default;
    // The canvas's own default font (the one a fresh device context has).
    virtual void SelectDefaultFont() = 0;
    virtual void SelectFont(const QVX_PlotFont& font) = 0;
    // Width and height of a one-line text in the selected font.
    virtual QVX_PlotSize MeasureText(const std::string& text) = 0;
    virtual void FillRect(const QVX_PlotRect& rect, COLORREF colour) = 0;
    // The rectangle outlined with a black one-pixel pen and filled white (right and bottom
    // edges exclusive, as the window system draws it).
    virtual void Rectangle(const QVX_PlotRect& rect) = 0;
    virtual void Line(int x1, int y1, int x2, int y2, const QVX_PlotPen& pen) = 0;
    virtual void Polyline(const QVX_PlotPixel* points, int count, const QVX_PlotPen& pen) = 0;
    // One line of text in the selected font, black, in the rectangle; flags DT_RIGHT and
    // DT_BOTTOM place it (left and top otherwise).
    virtual void DrawText(const std::string& text, const QVX_PlotRect& rect, UINT flags) = 0;
};

// One point of a trace: value, then time in milliseconds.
struct QVX_PlotPoint {
    double value = 0.0;
    double time = 0.0;
};

// One trace: a fixed ring of points, allocated once. A full ring shows the newest capacity - 1
// points: the slot under the write index is the next to be overwritten and is not drawn.
class QVX_Series {
public:
    QVX_Series(int capacity, int penStyle, COLORREF colour, int penWidth, bool stateTrace = false);

    // Stores {value, time} at the write index and advances the ring.
    void AddPoint(double value, double time);
    // Count, start and write index back to 0; the storage stays.
    void Clear();
    // The points that are drawn, oldest first.
    int DrawnCount() const;
    const QVX_PlotPoint& Drawn(int k) const { return points[Slot(k)]; }
    QVX_PlotPoint& Drawn(int k) { return points[Slot(k)]; }

    std::int32_t visible = 1;
    COLORREF colour = 0;
    std::int32_t penStyle = PS_SOLID;
    std::int32_t penWidth = 2;
    std::int32_t stateFlag = 0;  // an input-event state trace: 0/1 levels, not scaled values
    std::vector<QVX_PlotPoint> points;
    std::uint32_t count = 0;     // points added since the last clear (keeps counting when full)
    std::int32_t writeIndex = 0;
    std::int32_t startIndex = 0;
    std::int32_t capacity = 0;

private:
    std::size_t Slot(int k) const;
};

struct QVX_ThresholdLine {
    QVX_ThresholdLine(int penStyle, COLORREF colour, double v) : series(3, penStyle, colour, 2), value(v) {}
    QVX_Series series;
    double value;
};

// A legend entry; nothing in this system adds one, so no legend is drawn.
struct QVX_Legend {
    std::int32_t visible = 1;
    COLORREF colour = 0;
    std::int32_t lineStyle = PS_SOLID;
    std::string text;
};

struct QVX_XAxis {
    double start = 0.0;
    double end = 4000.0;
    double span = 4000.0;
    double rightLabel = 4000.0;  // the right label shows this / 1000 seconds
    double msPerPixel = 1.0;
};

struct QVX_YAxis {
    static constexpr int kMaxTicks = 100;
    double min = 0.0;
    double max = 1.0;
    double manualMin = 0.0;
    double manualMax = 1.0;
    double autoMin = 0.0;
    double autoMax = 1.0;
    bool autoPending = false;
    double valuePerPixel = 1.0;
    std::int32_t tickCount = 0;
    double ticks[kMaxTicks] = {};
};

class QVX_PhotoPlotCore {
public:
    static constexpr int kSignalCapacity = 10000;
    static constexpr int kLineCapacity = 3;
    static constexpr int kPointBufferSize = 1000;
    static constexpr int kSamplesPerSeries = 60;
    static constexpr int kSampleBufferSize = 240;
    static constexpr COLORREF kBackgroundColour = QVX_PlotRgb(255, 255, 255);
    // The smallest character height (pixels) of the plot's font, however low the window.
    static constexpr int kMinTextPixels = 9;
    static constexpr COLORREF kGridColour = QVX_PlotRgb(127, 127, 127);
    static constexpr COLORREF kMinorGridColour = QVX_PlotRgb(192, 192, 192);
    static constexpr COLORREF kCursorColour = QVX_PlotRgb(255, 0, 0);

    QVX_PhotoPlotCore();
    virtual ~QVX_PhotoPlotCore();
    QVX_PhotoPlotCore(const QVX_PhotoPlotCore&) = delete;
    QVX_PhotoPlotCore& operator=(const QVX_PhotoPlotCore&) = delete;

    CRITICAL_SECTION& GetPlotLock() { return m_lock; }

    // ---- series (an index outside its list is ignored) ----------------------------------------
    void AddSignalSeries(int penStyle, COLORREF colour, int index);
    void AddBaselineSeries(int penStyle, COLORREF colour, int index);
    void AddStateSeries(int penStyle, COLORREF colour);
    void AddThresholdLine(int penStyle, COLORREF colour, double value);
    void RemoveSignalSeries(int i);
    void RemoveBaselineSeries(int i);
    void RemoveStateSeries(int i);
    void RemoveThresholdLine(int i);
    void RemoveAllSeries();
    void SetSignalVisible(int i, bool visible);
    void SetBaselineVisible(int i, bool visible);
    void SetStateVisible(int i, bool visible);
    void SetThresholdVisible(int i, bool visible);
    void SetSignalColour(int i, COLORREF colour);
    void SetBaselineColour(int i, COLORREF colour);
    void SetStateColour(int i, COLORREF colour);
    void SetThresholdColour(int i, COLORREF colour);
    bool IsStateVisible(int i) const;
    bool IsThresholdVisible(int i) const;

    int GetSignalCount() const { return static_cast<int>(m_signals.size()); }
    int GetBaselineCount() const { return static_cast<int>(m_baselines.size()); }
    int GetStateCount() const { return static_cast<int>(m_states.size()); }
    int GetThresholdCount() const { return static_cast<int>(m_thresholds.size()); }
    const QVX_Series* GetSignal(int i) const;
    const QVX_Series* GetBaseline(int i) const;
    const QVX_Series* GetState(int i) const;
    const QVX_ThresholdLine* GetThreshold(int i) const;
    const QVX_Series* GetCursor() const { return m_cursor.get(); }

    // ---- data (points with a value or time that is not finite are refused) ---------------------
    void AddSignalPoint(int i, double time, double value);
    void AddSignalPointPlayback(int i, double time, double value);
    void AddBaselinePoint(int i, double time, double value);
    void AddStatePoint(int i, double time, double value);
    void AddCursor(double time);
    void SetThresholdValue(int i, double value);
    void ClearAllData();

    // ---- time axis ----------------------------------------------------------------------------
    // Four seconds rounded down to whole frames; a rate that is not positive is refused.
    void SetSampleRate(int rate);
    void SetTimeWindow(double start, double end, bool keepScale);
    void ExtendSpan();
    void ShrinkSpan();
    bool IsMinimumSpan() const { return m_x.span <= 1000.0; }
    void RestartTimeAxis();
    void ResetAxes(bool resetY);
    void ClearSeries();

    // ---- Y axis -------------------------------------------------------------------------------
    void SetYMin(double v);
    void SetYMax(double v);
    void ApplyManualRange();
    void ResetYDefaults();
    void ResetYAndClearData();
    void StartAutoRange();
    void KeepInRange(double v);
    void UpdateThresholdLines();
    void ReaddThresholdLines();
    void RestretchCursor();
    // The tick list of [lo, hi] into the Y axis.
    void ComputeTicks(double lo, double hi);

    bool IsAutoYScale() const { return m_autoYScale; }
    void SetAutoYScaleFlag(bool on) { m_autoYScale = on; }
    bool IsDffPlot() const { return m_dffPlot; }
    void SetDffPlot(bool on) { m_dffPlot = on; }
    bool IsDffReady() const { return m_dffReady; }
    void SetDffReadyFlag(bool on) { m_dffReady = on; }

    const QVX_XAxis& GetXAxis() const { return m_x; }
    const QVX_YAxis& GetYAxis() const { return m_y; }
    int GetSampleCount() const { return m_sampleCount; }
    int GetSampleTarget() const { return m_sampleTarget; }

    // ---- layout and drawing -------------------------------------------------------------------
    // The client rectangle (own coordinates) the next RecalcLayout lays out.
    void SetClientRect(const QVX_PlotRect& rect) { m_client = rect; }
    const QVX_PlotRect& GetClientRect() const { return m_client; }
    const QVX_PlotRect& GetPlotRect() const { return m_plot; }
    const QVX_PlotFont& GetScaledFont() const { return m_scaledFont; }
    int GetTextHeight() const { return m_textHeight; }
    // The screen position of point p of a trace drawn with group index k; false when the point
    // lies before the window start.
    bool MapPoint(const QVX_Series& s, int k, const QVX_PlotPoint& p, QVX_PlotPixel& out) const;
    // The text of the title for the current state.
    std::string GetTitle() const;

    virtual void Draw(QVX_PlotCanvas& dc);
    virtual void DrawBackground(QVX_PlotCanvas& dc);
    virtual void DrawSeriesGroups(QVX_PlotCanvas& dc);
    virtual void DrawSeries(QVX_PlotCanvas& dc, const QVX_Series& s, int k);
    virtual void DrawAxes(QVX_PlotCanvas& dc);
    virtual void DrawLegendShadow(QVX_PlotCanvas& dc);
    virtual void DrawLegend(QVX_PlotCanvas& dc);
    virtual void DrawYAxis(QVX_PlotCanvas& dc);
    virtual void DrawXAxis(QVX_PlotCanvas& dc);
    // Margins, fonts and scales for the client rectangle, measuring text on `dc`.
    virtual void RecalcLayout(QVX_PlotCanvas& dc);
    virtual void AddLegendEntry(const QVX_Legend& entry);

protected:
    // The window repaints later; the plain plot has none.
    virtual void Invalidate() {}
    // The video configuration the drawing and range keeping follow.
    virtual VideoConfiguration GetVideoConfiguration() const { return TheVideoConfig().configuration; }

private:
    // 60 per signal series, at most the sample buffer.
    int SampleTargetFor() const;
    void ExpandRange(int i, double v);
    // Completes automatic ranging from the samples taken.
    void FinishAutoRange();
    int PlotWidth() const;
    int PlotHeight() const;
    void SetValueScale();
    QVX_Series* Signal(int i);
    QVX_Series* Baseline(int i);
    QVX_Series* State(int i);
    QVX_ThresholdLine* Threshold(int i);
    void SetLinePoints(QVX_ThresholdLine& line);

    CRITICAL_SECTION m_lock;
    QVX_PlotRect m_client;
    QVX_PlotRect m_plot;
    int m_leftMargin = 0;
    int m_rightMargin = 10;
    int m_topMargin = 0;
    int m_bottomMargin = 0;
    std::vector<std::unique_ptr<QVX_Series>> m_signals;
    std::vector<std::unique_ptr<QVX_Series>> m_baselines;
    std::vector<std::unique_ptr<QVX_Series>> m_states;
    std::vector<std::unique_ptr<QVX_ThresholdLine>> m_thresholds;
    std::vector<QVX_Legend> m_legend;
    std::unique_ptr<QVX_Series> m_cursor;
    QVX_YAxis m_y;
    QVX_XAxis m_x;
    std::vector<QVX_PlotPixel> m_pointBuffer;
    QVX_PlotFont m_baseFont;
    QVX_PlotFont m_scaledFont;
    int m_textHeight = 0;
    int m_rightLabelWidth = 0;
    bool m_dffPlot = false;
    bool m_dffReady = false;
    bool m_autoYScale = true;
    int m_sampleCount = 0;
    int m_sampleTarget = 0;
    double m_samples[kSampleBufferSize] = {};
};

// Holds the plot lock for a scope.
class QVX_PlotLock {
public:
    explicit QVX_PlotLock(QVX_PhotoPlotCore& plot) : m_cs(plot.GetPlotLock()) { EnterCriticalSection(&m_cs); }
    ~QVX_PlotLock() { LeaveCriticalSection(&m_cs); }
    QVX_PlotLock(const QVX_PlotLock&) = delete;
    QVX_PlotLock& operator=(const QVX_PlotLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};
