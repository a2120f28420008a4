// The photometry graph view and its pane. In the photometry editions every LED wavelength has
// two graphs: a raw graph (per fiber the raw signal, and the baseline F0 where the experiment
// calls for it) and a computed graph (per fiber (F - F0)/F0). CPhotoGraphView shows one of them
// for one photometry source through the QVX_PhotoPlot it embeds, adds the event threshold lines
// and the digital input states, takes live points from the source's processor and, with video
// files, rebuilds the page from the values stored with the current session. CPhotoGraphPane is
// the docking pane (ids 1040 to 1045, one per graph mode) with the "PhotoTools" toolbar: the
// X-range and Reset Y buttons and the "Auto Y Scale:" check box.
//
// Graph modes: 0/1 Blue (465), 2/3 UV (410), 4/5 Lime (560); even modes raw, odd computed. The
// mode is the view's index in the process-wide view array and the pane id less 1040.
//
// Feeding: the processors post WM_USER+23 (kNoticePhotometryGraph) to the main frame after each
// photometry frame; its handler calls FeedPhotometryGraphs (kind, source), which calls the
// views' Add*Points on the user-interface thread. The frame thread never waits for the UI: the
// notice carries no values, and the view copies the fiber values under the processor's lock.
//
// What the view needs of other subsystems and no class offers yet (the stored session values,
// the recorder's clock, the playback state, the visualisation pane) it asks of IPhotoGraphHost;
// the built-in host answers from the processor and the globals, and the main frame may install
// its own (SetPhotoGraphHost).
//
// Threads and locks: user-interface thread only. Lock order: a source processor's lock, then the
// plot lock; a rebuild holds the plot lock and takes the processor's lock per frame, which is
// safe because both are re-entrant and only the UI thread takes the plot lock.
#pragma once

#include <QCheckBox>
#include <QPointer>

#include <array>
#include <string>
#include <vector>

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"
#include "vantor3/panes/photoplot.h"

class QVX_SourceProcessor;

constexpr int kPhotoGraphModeCount = 6;
constexpr int kPhotoGraphFirstPaneId = 1040;
constexpr UINT ID_PHOTO_TOOLS = 33399;
constexpr UINT ID_INCREASE_X_RANGE = 33400;
constexpr UINT ID_DECREASE_X_RANGE = 33401;
constexpr UINT ID_RESET_Y_RANGE = 33402;
constexpr UINT IDC_AUTO_Y_SCALE = 137;
constexpr UINT kPhotoPlotWindowId = 12000;

// The per-fiber values the graph plots, copied from the processor in one go.
struct QVX_PhotoFiberRecord {
    float raw = 0.0f;
    double baseline = 0.0;
    double dff = 0.0;
    bool averagingReady = false;
    bool f0Ready = false;
    bool ratioReady = false;
    bool IsBaselineReady() const { return averagingReady && f0Ready; }
    bool IsReady() const { return averagingReady && f0Ready && ratioReady; }
};

// What the graph views use of the processors, the recording clock, the stored session data, the
// trigger box and the visualisation pane. Every call comes on the user-interface thread. The
// built-in answers are the ones documented here.
class IPhotoGraphHost {
public:
    virtual ~IPhotoGraphHost() = default;
    // The source's recording clock in seconds (it also runs while a file plays): the
    // processor's recorder elapsed time, 0 without a recorder.
    virtual double GetElapsedSeconds(QVX_SourceProcessor& p);
    // Every fiber record of the processor, in zone order, copied under its lock: the measured F,
    // and the baseline, (F - F0)/F0 and ready flags of the fiber's stages.
    virtual void ReadFiberRecords(QVX_SourceProcessor& p, std::vector<QVX_PhotoFiberRecord>& out);
    // Fiber i's (F - F0)/F0 is valid: with a current experiment, the record exists and (unless
    // the experiment is a photometry version 2 one) its three stages are ready.
    virtual bool IsDffReady(QVX_SourceProcessor& p, int i);
    // The arena has zones, as many as fiber records, and every fiber whose zone has a shape
    // passes IsDffReady.
    virtual bool IsDffReadyForAll(QVX_SourceProcessor& p);
    // The frames stored with the session's photometry data and the time of the last one
    // (seconds); the built-in host asks the processor's open photometry data file.
    virtual int GetStoredFrameCount(QVX_SourceProcessor& p);
    virtual double GetLastStoredFrameTime(QVX_SourceProcessor& p);
    // Loads stored frame `frame` into the fiber records and returns its time in seconds, 0.0
    // when there is no such frame (the built-in host: the processor's data file). Processor
    // lock held.
    virtual double LoadStoredPhotometryFrame(QVX_SourceProcessor& p, int frame);
    // Loads the input events' stored states of a frame (QVX_InputEvent::storedState).
    virtual void LoadStoredInputEventStates(int frame);
    // The photometry tracker's running range and its offset and gain (Reset Y).
    virtual void ResetPhotometryRange(QVX_SourceProcessor& p);
    virtual void ResetPhotometryOffsetGain(QVX_SourceProcessor& p);
    // The file playback state: 0 playing, 1 stopped, 2 paused.
    virtual int GetFilePlaybackState();
    virtual void SetFilePlaybackState(int state);
    // The state of a trigger-box digital input line (0 to 11).
    virtual bool GetDigitalInputState(int line);
    // The source's visualisation pane and its Auto Y Scale items.
    virtual bool IsPhotoVisualPaneOpen(int source);
    virtual void SetVisualAutoYCheck(int source, bool computedGraph, bool on);
};
// The host the views use; null restores the built-in one. Not owned.
void SetPhotoGraphHost(IPhotoGraphHost* host);
IPhotoGraphHost& PhotoGraphHost();

// The source of a graph mode in the running edition (-1 for none).
int PhotoGraphSourceOfMode(int mode);
// The graph mode of a graph number: a mode 0 to 5, or a pane id 1040 to 1045; -1 otherwise.
int PhotoGraphModeOf(int number);

class CPhotoGraphView : public ui::CWnd, public CNorvCmdTarget {
public:
    explicit CPhotoGraphView(QWidget* parent);
    ~CPhotoGraphView() override;

    QVX_PhotoPlot& GetPlot() { return m_plot; }
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    int GetSourceIndex() const { return m_source; }
    void SetSourceIndex(int source) { m_source = source; }
    bool IsRawMode() const { return m_mode % 2 == 0; }
    bool IsDffMode() const { return m_mode % 2 != 0; }

    // Makes the plot window over the view and, for a view with a source, applies its settings,
    // moves the time window to the recording clock's page and adds every series.
    void InitialiseGraph();

    // ---- series ----
    void SetSampleRate(int rate);
    void AddSignalSeries();
    void AddSignalSeriesAt(int i);
    void AddEventSeries();
    void AddEventSeriesAt(int i);
    void AddInputEventSeries();
    void AddInputEventSeriesAt(int i);
    void RemoveSignalSeries(int i);
    void RemoveEventSeries(int i);
    void RemoveInputEventSeries(int i);
    void ClearSeries();
    void ClearData();
    void SetSignalColour(int i, COLORREF colour);
    void SetSignalVisible(int i, bool on);
    void SetBaselineVisible(int i, bool on);
    void SetEventColour(int i, COLORREF colour);
    void SetInputEventColour(int i, COLORREF colour);
    void SetEventSeriesVisible(int i, bool on);
    void SetInputEventVisible(int i, bool on);
    bool IsEventSeriesVisible(int i) const;
    void UpdateEventThreshold(int i);
    void KeepInYRange(double value);

    // ---- live points (the graph-notice handler, once per processed frame) ----
    void AddRawSignalPoints(bool redraw);
    void AddBaselinePoints(bool redraw);
    void AddDffPoints(bool redraw);
    void AddInputStatePoints(bool redraw);
    void ShowPlaybackPosition();
    void RebuildFromSession();
    // The played session's stored signals and input-event states of the current time window
    // plotted again (after its files were opened).
    void LoadRecordedSeries() { RebuildFromSession(); }

    // ---- axes and flags ----
    void RestartTimeAxis();
    void ResetYRange(bool resetY);
    void SetYMin(double v);
    void SetYMax(double v);
    void ResetPlot();
    void ResetYDefaults();
    void StartAutoRange();
    void ApplyVisualisationSettings();
    bool IsAutoYScale() const { return m_plot.IsAutoYScale(); }
    void SetAutoYScale(bool on);
    void SetDffReady(bool ready);
    void InvalidateGraph(bool redraw);
    void Redraw();
    void ResetGraph(bool redraw, bool clear, bool resetY);

    // ---- commands ----
    void OnIncreaseXRange();
    void OnDecreaseXRange();
    void OnResetYRange();
    void OnUpdateIncreaseXRange(ui::CCmdUI* cmdUI);
    void OnUpdateDecreaseXRange(ui::CCmdUI* cmdUI);
    void OnUpdateResetYRange(ui::CCmdUI* cmdUI);
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    // WM_SIZE: the plot follows the view's client area.
    void OnSize(int cx, int cy);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // "now": the source's recording clock in milliseconds (0 without a processor).
    double GetNow() const;

private:
    QVX_SourceProcessor* Processor() const;
    bool BaselineCondition() const;
    bool SessionCheck() const;
    void AddThresholdLineOf(int i);
    void Invalidate();

    QVX_PhotoPlot m_plot;
    int m_mode = 0;
    int m_source = -1;
};

// The view of a graph number (mode 0 to 5 or pane id 1040 to 1045), null while its pane is not
// open; IsPhotoGraphPaneOpen also asks for its window.
CPhotoGraphView* GetPhotoGraphView(int number);
bool IsPhotoGraphPaneOpen(int number);

class CPhotoGraphPane : public CNorvPane {
public:
    explicit CPhotoGraphPane(int paneId);
    ~CPhotoGraphPane() override;

    int GetMode() const { return m_mode; }
    int GetSourceIndex() const { return m_source; }
    std::string GetTitle() const override { return m_title; }
    QSize GetDefaultSize() const override { return QSize(440, 300); }
    void AttachView(ui::CWnd* view) override;
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    // The check box was clicked: the new state becomes the source's setting of the pane's kind
    // and the view's Auto Y Scale.
    void OnAutoYScale();
    void OnUpdateAutoYScale(ui::CCmdUI* cmdUI);
    // Sets the check box when its state differs.
    void SetAutoYCheck(bool state);
    QCheckBox* GetAutoYCheckBox() const { return m_autoY.data(); }
    // The update pass of the toolbar: each button's and the check box's state.
    void UpdateToolbarState();

protected:
    int OnCreate() override;
    bool LoadToolbar(QToolBar* toolbar, UINT toolbarResourceId) override;

private:
    bool SourceAutoYSetting() const;
    CPhotoGraphView* View() const;

    std::string m_title;
    int m_mode = -1;  // -1: the pane id has no graph in the running edition
    int m_source = -1;
    QPointer<QCheckBox> m_autoY;
};

// The main frame's handler of WM_USER+23 (kind 0 add points, 1 add points and redraw, 2 follow
// the time, 3 restart) for source `source`: feeds the raw and computed graphs of that source
// whose panes are open. Nothing outside the three- and two-wavelength editions or without a
// current experiment and overlay.
void FeedPhotometryGraphs(int kind, int source);
