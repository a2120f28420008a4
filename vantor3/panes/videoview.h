// The video pane and its view. Every video source (view number 0 to 7) is shown in its own
// docking pane CVideoPane holding one CVideoView. The view owns no pixels: it lends the window
// of its target control to the one display window CND3DWnd, which renders the source's layers
// (video, track, arena, contour) into it through the view's own swap chain. The view keeps the
// target control at the aspect ratio of the source's frames and draws the source's arena and
// zones into the arena layer tile of its view.
//
// The view is also where the user draws and edits the arena's and the zones' shapes with the
// mouse (videoview_shapes.cpp), deletes and copies them from its context menu
// (videoview_menu.cpp, videoview_copy.cpp) and keeps the rest of the system in step after an
// edit (videoview_followup.cpp). It keeps only the editing state; the Scene pane and the main
// frame are reached through IVideoEditLink.
//
// The display window is the main frame's (IVideoViewHost): the first view asks for it, and when
// the last view goes the host may let it go.
//
// Threads: user-interface thread only. Lock order: a source processor's lock, then the display
// window's locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"

class CND3DWnd;
class QVX_Arena;
class QVX_BasicZOI;
class QVX_Frame;
class QVX_FreehandShape;
class QVX_Shape;
class QVX_SourceProcessor;
class CVideoView;

// What the video views need of the main frame.
class IVideoViewHost {
public:
    virtual ~IVideoViewHost() = default;
    // The display window, made on the first call (null when it cannot be made).
    virtual CND3DWnd* AcquireDisplayWindow() = 0;
    // View `view` no longer shows anything; called from the view's destruction.
    virtual void ReleaseDisplayView(int view) = 0;
    // The display scale of a source's frames (frame pixels per tile pixel).
    virtual float GetDisplayScale(int view) const = 0;
    // ---- the video pane's per-source toolbar (the main frame: mainfrm_videotoolbar.cpp) ----
    // Record (with the start mode's arm or start), pause or resume, and stop one source's
    // recording; the states of those three buttons (ids 33029, 33031, 33030).
    virtual void RecordSourceFromToolbar(int view) = 0;
    virtual void PauseSourceFromToolbar(int view) = 0;
    virtual void StopSourceFromToolbar(int view) = 0;
    virtual void UpdateSourceToolbarButton(unsigned id, int view, ui::CCmdUI* cmdUI) = 0;
    // A command of the main frame (the tracking-mode commands) run or updated as its own.
    virtual bool RouteMainFrameCommand(unsigned id, ui::CmdCode code, ui::CCmdUI* cmdUI) = 0;
    // The tracking-mode buttons may be used: not armed, no source recording or started, no
    // start-up step, 3D calibration or delayed start running, no recorded sessions in the
    // current experiment.
    virtual bool AreTrackingButtonsAllowed() = 0;
    // ---- end of the video pane's per-source toolbar ----
    // The view's arena layer was drawn anew (a resize, a zone edit): the frame writes back what it
    // keeps on that layer, a 3D calibration's prompt band, before the layer is shown.
    virtual void ArenaLayerDrawn(int view) = 0;
};
void SetVideoViewHost(IVideoViewHost* host);
IVideoViewHost* GetVideoViewHost();


// ---- shape editing: what the view needs of the Scene pane and the main frame ---------------------
// The panes library does not link the Scene pane or the main frame; the side that links both
// installs one link (SetVideoEditLink): the main frame for its lifetime, tests their fakes.
class IVideoEditLink {
public:
    virtual ~IVideoEditLink() = default;
    // The Scene pane keeps its own copy of the editing target (arena or zone current, current zone,
    // selections, tool, combine operation): loaded into the view before each mouse gesture and
    // stored back after it.
    virtual void LoadEditTarget(CVideoView& view) = 0;
    virtual void StoreEditTarget(const CVideoView& view) = 0;
    // The source's Scene pane is open.
    virtual bool IsScenePaneOpen(int view) = 0;
    // Rows of the Scene pane (when open): a new last shape of the arena (zone -1) or of a zone; the
    // selection of the arena row, an arena shape row, a zone row (expanded) or a zone shape row.
    virtual void AddLastShapeRow(int view, int zone) = 0;
    virtual void SelectArenaRow(int view) = 0;
    virtual void SelectArenaShapeRow(int view, int shape) = 0;
    virtual void SelectZoneRow(int view, int zone, bool expand) = 0;
    virtual void SelectZoneShapeRow(int view, int zone, int shape) = 0;
    // The arena row is selected in the pane.
    virtual bool IsArenaRowSelected(int view) = 0;
    // Removes one shape's rows (zone -1: the arena's); rebuilds the arena's or a zone's shape rows.
    virtual void RemoveShapeRows(int view, int zone, int shape) = 0;
    virtual void RefreshShapeRows(int view, int zone) = 0;
    // A zone was copied into the source: the pane shows its rows, selected and expanded.
    virtual void RefreshScene(int view, int zone) = 0;
    // The pane's fiber deletion (its Delete step for the selected fiber shape).
    virtual void DeleteSelectedFiber(int view) = 0;
    // A new fiber in source `view`, made by the Scene pane's own fiber insertion: the lowest free
    // number at its place among the fibers, the events of the fibers behind it following them,
    // its photometry chain and a series in each open photometry graph of the source. `dress`
    // gives it its colours, flags and shapes under the source's processor lock, once it sits at
    // `position`. The new fiber's position, -1 when none was made.
    using FiberDress = std::function<void(QVX_SourceProcessor& p, QVX_Arena& arena, QVX_BasicZOI& fiber, int position)>;
    virtual int InsertFiber(int view, const FiberDress& dress) = 0;
    // One line of the capture log.
    virtual void PrintCaptureLog(const char* code, const char* text) = 0;
    // Writes a readout text into the pane's item of that id.
    virtual void SetSceneItemText(int view, std::uint32_t itemId, const std::string& text) = 0;
    // The tracking-events pane re-evaluates the events that use the zone (when open).
    virtual void ZoneEventsChanged(int view, int zone) = 0;
    // The current overlay's settings record of one shape (type 10025..10028, view, zone or -1,
    // shape); the whole overlay settings file.
    virtual void UpdateOverlaySettingsRecord(std::uint16_t type, int view, int zone, int shape) = 0;
    virtual void SaveOverlaySettings() = 0;
    // Session-update job `kind` of the experiment list with its zone and shape (-1: none).
    virtual void StartSessionUpdateJob(int kind, int zone, int shape) = 0;
    // The arena or a zone of the source was reshaped on the video and its records written: in the
    // Files configuration while sessions are analysed, the edit goes into the files of the
    // session the source plays (the session is selected in the sessions view, the group track
    // view redrawn when no source records).
    virtual void ShapesEditedWhileAnalyzing(int view) = 0;
    // Run state of the main frame and the experiment list.
    virtual bool IsSessionUpdateJobRunning() = 0;
    virtual bool IsBackgroundJobRunning() = 0;
    virtual bool AreSessionsViewedAsRecorded() = 0;
    virtual bool AreSessionsAnalyzed() = 0;
    virtual bool IsLedTestModeOn() = 0;
    virtual bool IsFiberWindowPositioningOn() = 0;
    virtual bool IsStartCountdownRunning() = 0;
};
// Not owned; null removes it. VideoEditLink() with none installed throws std::logic_error: a
// view edited before its link was installed is a start-up fault, not a skipped step.
void SetVideoEditLink(IVideoEditLink* link);
IVideoEditLink& VideoEditLink();
// The installed link, null while none is (for the side that removes its own link).
IVideoEditLink* InstalledVideoEditLink();

// The context menu of the view: its items, and how it is shown. The built-in tracker shows a
// popup menu and answers the chosen command (0: none); tests install their own.
struct VideoMenuItem {
    unsigned id = 0;  // 0: separator
    std::string text;
    bool enabled = true;
};
using VideoMenuTracker = std::function<unsigned(const std::vector<VideoMenuItem>& items, QPoint screen)>;
void SetVideoMenuTracker(VideoMenuTracker tracker);

// The pure steps of shape editing (frame pixels).
namespace videoshapes {
struct Geometry {
    int kind = 0;
    float cx = 0, cy = 0, hw = 4, hh = 4, aspect = 1;
};
// Centre - half-size >= 0 and centre + half-size < size in both axes.
bool FitsFrame(const Geometry& g, int width, int height);
// The resize step of held handle h by (dx, dy): the new geometry (the caller tests the frame).
Geometry ResizeStep(Geometry g, int handle, int dx, int dy);
// The creation step of a shape being drawn, mouse at (x, y), last point (x0, y0).
Geometry CreationStep(Geometry g, int x, int y, int x0, int y0);
// Width of the heat-map legend column at a fiber view's left and right edges.
constexpr int kFiberCornerWidth = 60;
// True when a fiber circle of centre (cx, cy) and half-size r reaches into one of the frame's
// four corner regions, each kFiberCornerWidth wide and `extent` high.
bool EntersFiberCorner(float cx, float cy, float r, int width, int height, int extent);
// Where the mouse may move a fiber and show the handle cursors: x >= kFiberCornerWidth, or
// extent <= y <= height - extent - 1.
bool InFiberMouseRegion(int x, int y, int height, int extent);
// Size readout texts. units 0 cm, 1 in; without calibration the pixel texts.
std::string CircleSizeText(double diameter, bool calibrated, int units, double unitsPerPixel);
std::string BoxSizeText(double width, double height, bool calibrated, int units, double ux, double uy);
std::string PolygonSizeText(int width, int height, bool calibrated, int units, double ux, double uy);
// Settings record type of a shape kind (10025 circle .. 10028 polygon).
constexpr std::uint16_t RecordTypeOf(int kind) { return static_cast<std::uint16_t>(10025 + kind); }
} // namespace videoshapes

// Commands of the context menus (202 behaviour sources, 404 photometry sources).
constexpr unsigned ID_DELETE_SHAPE_FROM_ARENA = 32906;
constexpr unsigned ID_DELETE_SHAPE_FROM_ZONE = 32908;
constexpr unsigned ID_COPY_ZONE = 33284;
constexpr unsigned ID_COPY_FIBER = 33395;
constexpr unsigned ID_CLEAR_TRACK = 32883;

// Cursors the view shows while editing.
enum class VideoCursor { Arrow, Cross, No, SizeAll, SizeNWSE, SizeNS, SizeNESW, SizeWE };

// Pane ids of the eight video panes; the position of an id is the pane's view number.
constexpr int kVideoPaneIds[8] = {903, 904, 922, 923, 924, 925, 926, 927};
// The view number of a video pane id, -1 for another id.
int VideoPaneViewNumber(int paneId);

class CVideoView : public ui::CWnd {
public:
    static constexpr int kTargetControlId = 1425;

    explicit CVideoView(QWidget* parent);
    ~CVideoView() override;

    int GetViewNumber() const { return m_viewNumber; }
    void SetViewNumber(int n) { m_viewNumber = n; }

    // The class library's initial update: the display window and the target's attachment.
    void OnInitialUpdate();
    // Fits the target control to the frame aspect in a client of cx x cy and re-attaches it.
    void ResizeToSource(int cx, int cy);
    // Re-reads the frame geometry and sets the frame bounds and scale from the client size.
    void UpdateScale();
    // Redraws the arena layer tile of the view with `root` (the arena, or none).
    void UpdateOverlay(QVX_BasicZOI* root);
    // UpdateOverlay without the render that shows it: true when the arena layer was drawn (or
    // cleared) and a render is due. A resize draws every shown view's arena and renders once.
    bool DrawOverlay(QVX_BasicZOI* root);
    void ApplyLayerTransparencies();
    // The display window the view's target was attached to is gone (it is made again after a
    // change of the tile size); the next OnInitialUpdate attaches the target to the new one.
    void DetachDisplay() { m_attached = false; }

    HWND GetTargetWindow() const;
    int GetClientWidth() const { return m_clientWidth; }
    int GetClientHeight() const { return m_clientHeight; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The widget's size changed (WM_SIZE).
    void OnSize(int cx, int cy);

    // ---- shape editing ----------------------------------------------------------------------------
    // Mouse handlers; points are window points of the target control (frame point = window point /
    // scale, truncated).
    void OnLButtonDown(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnMouseMove(QPoint point);
    void OnRButtonUp(QPoint point);
    // A left double-click: closes the polygon being drawn.
    void OnLButtonDblClk(QPoint point);
    void OnContextMenu(QPoint screen);
    // Key-up of the Delete key.
    void OnDeleteKeyUp();
    // Context-menu commands and their update handlers.
    void OnCommandId(unsigned id);
    // The per-source toolbar commands of the pane (Execute and Update); true when handled.
    bool OnToolbarCommand(unsigned id, ui::CmdCode code, ui::CCmdUI* cmdUI);
    bool IsCommandEnabled(unsigned id);
    void OnClearTrack();
    // Copy Zone of a behaviour source (the current zone into every behaviour-tracking source).
    void CopyZone();
    // Copy Fiber of a photometry source (the current fiber, also into the other fiber views).
    void CopyFiber();
    std::vector<VideoMenuItem> BuildContextMenu();

    // The calibration bar being adjusted (one bar, horizontal, vertical; all off: none), and the
    // bars drawn into the view's arena tile; 0, or the tile-lock failure code.
    void SetCalibrationBarFlags(bool oneBar, bool horizontal, bool vertical);
    int DrawCalibrationBars();
    bool IsPolygonInProgress() const { return m_polygonInProgress != 0; }
    // The polygon being drawn, when the user turns to something else: closed as the right button
    // closes it when it can be, otherwise removed (fewer than three points, or a crossing closing
    // edge), so that no zone or arena keeps a polygon half made. Logs which; false when no polygon
    // was being drawn.
    bool EndPolygonInProgress();
    void ResetSelection();
    void SetSelectedArenaShape(int index) { m_selArenaShape = index; }
    void SetSelectedZoneShape(int index) { m_selZoneShape = index; }
    void ClearShapeSelection();
    void ClearZoneShapeSelection();
    // A drag, move or resize in progress is forgotten (the view's drawing state).
    void ClearGestureFlags();
    void ExtendShapeBounds(int shape, int x, int y);
    void ExtendZoneShapeBounds(int zone, int shape, int x, int y);

    // The editing target (set by the Scene pane, object picking and ResetSelection).
    void SetArena(QVX_Arena* arena) { m_arena = arena; }
    // The edited arena and current zone as the source holds them now (a settings load, the
    // factory defaults, a scene clear or an arena delete frees the ones the view held): the
    // source's arena (also after a reset of the editing target), the zone at the current index.
    QVX_Arena* GetArena() const;
    // Brings the held arena and zone back to the source's live ones (every entry that uses them).
    void RevalidateScene();
    void SetArenaCurrent(bool on) { m_arenaCurrent = on ? 1 : 0; }
    bool IsArenaCurrent() const { return m_arenaCurrent != 0; }
    void SetZoneCurrent(bool on) { m_zoneCurrent = on ? 1 : 0; }
    bool IsZoneCurrent() const { return m_zoneCurrent != 0; }
    // Zone index z of the arena (-1: none) becomes the current zone.
    void SetCurrentZone(int index);
    int GetCurrentZoneIndex() const { return m_zoneIndex; }
    QVX_BasicZOI* GetCurrentZone() const;
    int GetSelectedArenaShape() const { return m_selArenaShape; }
    int GetSelectedZoneShape() const { return m_selZoneShape; }
    void SetDrawingTool(int tool) { m_tool = tool; }
    int GetDrawingTool() const { return m_tool; }
    void SetCombineOperation(int op) { m_combineOp = op; }
    int GetCombineOperation() const { return m_combineOp; }
    int GetHeldHandle() const { return m_heldHandle; }
    bool IsDragging() const { return m_drag != 0; }
    bool IsMoving() const { return m_moving != 0; }
    bool IsResizing() const { return m_resizing != 0; }
    bool IsContextMenuFlagSet() const { return m_contextMenuShown != 0; }
    VideoCursor GetCursor() const { return m_cursor; }

    // ---- shape edit follow-up -------------------------------------------------------------------
    // Polygon, bounds within the frame and the processor's scene of view `view` for `zone`.
    static void RebuildZone(int view, QVX_BasicZOI* zone);
    void RefreshProcessor();
    void FinishArenaGesture(int x, int y);
    void FinishZoneGesture(int x, int y);
    void FinishNewArenaShape();
    void FinishNewZoneShape();
    // The new shape `shape` of the arena (zone -1) or of a zone, copied to like sources, with the
    // records and the session-update job of the editions that keep them.
    void PropagateNewShape(int zone, int shape);
    void ShowShapeSize(int shape);
    void ShowZoneShapeSize(int zone, int shape);
    void ShowFiberPixelCount(int zone);
    // The partner photometry source of a fiber view (465 nm and 410 nm of the three- and
    // two-wavelength editions), -1 when none.
    static int PartnerOf(int view);
    // The partner's same fiber shape takes this view's geometry (each applied step or move).
    void MirrorFiberStep(int zone, int shape, bool sizeChanged);
    // At the end of a fiber gesture: the partner's zone, photometry and record follow.
    static void MirrorFiberToPartner(int partner, int zone, int shape);
    // The open photometry graph views of source `view`: invalidated with their ready flag cleared
    // after a fiber changed, or (clearWhenEmpty, after a deletion) their data cleared when no
    // shape is left and their plot reset when its Y scale is automatic.
    static void RefreshPhotoGraphs(int view, bool clearWhenEmpty);

    // ---- fiber-window positioning (videoview_fiberpos.cpp) ----------------------------------------
    // While the main frame's positioning mode runs, the view edits its processor's positioning
    // arena instead of the scene: a press inside the window's rectangle grabs it, a drag moves
    // it (and the partner fiber view's rectangle with it), the release rasterises it again. Null
    // ends it (the view edits the scene again).
    void SetFiberWindowTarget(QVX_Arena* window);
    QVX_Arena* GetFiberWindowTarget() const { return m_fiberWindow; }

    // ---- shape deletions (view number i) ----------------------------------------------------------
    static void DeleteArenaShape(int view, int shape);
    static void DeleteZoneShape(int view, int zone, int shape);
    static void DeleteAllArenaShapes(int view);
    static void DeleteAllZoneShapes(int view, int zone);

private:
    // The object a gesture edits: the arena or the current zone, with its selection and flags.
    struct EditObject {
        QVX_BasicZOI* zone = nullptr;
        int* selected = nullptr;
        std::uint8_t* changed = nullptr;
        std::uint8_t* marked = nullptr;
        bool arena = false;
    };
    EditObject ArenaObject();
    EditObject ZoneObject();
    // Copies a packed tile of tw x th pixels into the view's arena layer tile; 0, or the
    // tile-lock failure code.
    int UploadArenaTile(CND3DWnd& wnd, const std::vector<std::uint32_t>& tile, int tw, int th);
    QPoint ToFrame(QPoint window) const;
    bool InsideFrame(int x, int y) const { return x >= 0 && x < m_frameRight && y >= 0 && y < m_frameBottom; }
    bool IsPressGated() const;
    bool IsReleaseGated() const;
    void SetCursor(VideoCursor cursor);
    void Redraw();
    void PickObject(int x, int y);
    bool PickZone(int x, int y, int skip);
    void PressOnObject(EditObject o, int x, int y);
    void InsidePress(EditObject o, int x, int y);
    void CreateShape(EditObject o, int x, int y);
    void PolygonPress(EditObject o, int x, int y);
    void MoveWithDrag(EditObject o, int x, int y);
    void ReleaseOnObject(EditObject o, int x, int y);
    void ClosePolygon(EditObject o, int x, int y);
    // 0 when the polygon being drawn can be closed; 909 with fewer than three fixed points, 910
    // when its closing edge crosses another edge.
    static int PolygonCloseRefusal(const QVX_FreehandShape& poly);
    void CloseValidPolygon(EditObject o, QVX_FreehandShape& poly);
    void SelectRowOf(EditObject o);
    void ShowSizeOf(EditObject o);
    void WriteShapeRecords(EditObject o);
    static VideoCursor HandleCursor(int handle);
    // The canvas extent of the fiber corner rules when they hold for edits of the current zone:
    // zones of a photometry source in the three- and two-wavelength editions; -1 otherwise.
    int FiberRuleExtent(const EditObject& o) const;
    // A circle step or move of shape s to g that the fiber corner rule drops.
    bool BreaksFiberCorner(const EditObject& o, const QVX_Shape& s, const videoshapes::Geometry& g) const;
    // False where the fiber rules keep the mouse from moving a fiber or showing handle cursors.
    bool InFiberRegion(const EditObject& o, int x, int y) const;

    // The positioning gestures on m_fiberWindow (the processor's positioning arena, not owned).
    bool FiberWindowActive() const;
    void FiberWindowPress(int x, int y);
    void FiberWindowMove(int x, int y);
    void FiberWindowRelease(int x, int y);
    void FinishFiberWindowMove(int x, int y);
    QVX_Arena* m_fiberWindow = nullptr;

    QVX_Arena* m_arena = nullptr;
    QVX_BasicZOI* m_currentZone = nullptr;
    int m_zoneIndex = -1;
    int m_selArenaShape = -1;
    int m_selZoneShape = -1;
    int m_tool = 0;
    int m_combineOp = 3;
    int m_lastX = 0, m_lastY = 0;
    int m_pendingX = -1, m_pendingY = -1;
    int m_pressX = 0, m_pressY = 0;
    int m_heldHandle = -1;
    int m_heldVertex = -1;
    float m_vertexX = 0, m_vertexY = 0;  // the held vertex where the drag started
    std::uint8_t m_drag = 0, m_moving = 0, m_resizing = 0;
    std::uint8_t m_arenaChanged = 0, m_zoneChanged = 0, m_arenaMarked = 0, m_zoneMarked = 0;
    std::uint8_t m_polygonInProgress = 0, m_skipContextMenu = 0, m_arenaCurrent = 0, m_zoneCurrent = 0;
    std::uint8_t m_contextMenuShown = 0;
    std::uint8_t m_oneBar = 0, m_horizontalBar = 0, m_verticalBar = 0;
    VideoCursor m_cursor = VideoCursor::Arrow;

    ui::CWnd m_target;
    int m_viewNumber = 0;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_frameRight = 640;
    int m_frameBottom = 480;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    const QVX_Frame* m_frame = nullptr;  // the processor's full-size frame geometry (not owned)
    bool m_attached = false;
};

// The view of source i, null when its pane is not open.
CVideoView* GetVideoView(int i);
bool IsVideoPaneOpen(int i);
// Every open view's polygon being drawn ended (CVideoView::EndPolygonInProgress): before a
// drawing tool or a new object is chosen, and before an analysis or an export reads the zones.
void EndPolygonsInProgress();
// True while an open view draws a polygon.
bool IsAnyPolygonInProgress();

class CVideoPane : public CNorvPane {
public:
    // The per-source toolbar and its commands (videoview_toolbar.cpp).
    static constexpr UINT kToolbarId = 292;
    static constexpr UINT kArm = 33028, kRecord = 33029, kPause = 33031, kStop = 33030, kHeatMaps = 33455;
    static constexpr UINT kContour = 32820, kLed = 32821, kExtendedColors = 33272;

    explicit CVideoPane(int paneId);
    ~CVideoPane() override;

    int GetViewNumber() const { return m_viewNumber; }
    std::string GetTitle() const override { return m_caption; }
    QSize GetDefaultSize() const override;
    void AttachView(ui::CWnd* view) override;
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    // Shows or hides the toolbar as the edition and the video configuration say (the main
    // frame calls it when they change).
    void UpdateToolbarVisibility();
    // Runs every button's update step and applies it (a timer does it every 100 ms).
    void RefreshToolbarButtons();
    // Whether the pane of view i gets the toolbar in the current edition and configuration.
    static bool HasSourceToolbar(int view);

protected:
    int OnCreate() override;
    bool LoadToolbar(QToolBar* toolbar, UINT toolbarResourceId) override;

private:
    int m_viewNumber = 0;
    std::string m_caption;
};
