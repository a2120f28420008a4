// The Scene pane of a video source: CArenaZonesPropPane with its window CArenaZonesPropWnd. For
// a behavioural source the grid shows the arena with its rows and shapes, its static zones
// with theirs and its dynamic zones; for a photometry fiber source the fibers category with one
// category per fiber. The window's edits change the source's arena and zones, its toolbar adds
// arenas, zones, fibers and shapes and chooses how shapes combine, and its Delete command and
// key delete zones, fibers and the arena.
//
// Item ids: MakePackedId8x10x10x4(kind, zone, shape, row): kind 0 arena items and the fibers
// category, 1 zone items; zone the zone's index in the arena; shape the one-based shape number
// of a shape item (0 otherwise); row the row code below.
//
// The editing target of the source's video view (sceneedit.h) is what selections and the
// shape commands set.
//
// UI thread only. Model changes are made under the source's processor lock; no message box or
// colour dialog is shown while a lock is held.
#pragma once

#include "vantor3/panes/propbase/proppaneframe.h"
#include "vantor3/panes/propbase/propgridwnd.h"

#include <cstdint>
#include <string>

class QVX_Arena;
class QVX_BasicZOI;
class QVX_Shape;
class QVX_SourceProcessor;

// Commands of the toolbar (resource 197, caption "Tools").
constexpr UINT ID_SCENE_ADD_ARENA = 32996;
constexpr UINT ID_SCENE_ADD_ZONE = 32920;
constexpr UINT ID_SCENE_ADD_DYNAMIC_ZONE = 32921;
constexpr UINT ID_SCENE_DELETE = 32927;
constexpr UINT ID_SCENE_DRAW_CIRCLE = 32844;
constexpr UINT ID_SCENE_DRAW_ELLIPSE = 32845;
constexpr UINT ID_SCENE_DRAW_RECTANGLE = 32846;
constexpr UINT ID_SCENE_DRAW_POLYGON = 32848;
constexpr UINT ID_SCENE_UNION = 32922;
constexpr UINT ID_SCENE_INTERSECT = 32923;
constexpr UINT ID_SCENE_SUBTRACT = 32924;
constexpr UINT ID_SCENE_XOR = 32933;

// Item kinds and row codes.
constexpr int kSceneKindArena = 0;
constexpr int kSceneKindZone = 1;
enum SceneRow : int {
    kSceneRowCategory = 0,
    kSceneRowName = 1,
    kSceneRowOutline = 2,
    kSceneRowFill = 3,
    kSceneRowHidden = 4,  // zones
    kSceneRowGroup = 5,
    kSceneRowShapes = 6,  // arena: "Shapes" and its shape items; zones: "Time Threshold (frames)"
    kSceneRowThreshold = 6,
    kSceneRowZoneCount = 7,  // arena: "Number of Zones"; zones: "Shapes" and its shape items
    kSceneRowZoneShapes = 7,
    kSceneRowRadius = 8,
    kSceneRowObjects = 9,
    kSceneRowPixels = 14,
};
UINT SceneItemId(int kind, int zone, int shape, int row);
int SceneIdKind(UINT id);
int SceneIdZone(UINT id);
int SceneIdShape(UINT id);
int SceneIdRow(UINT id);

constexpr int kMaxSceneZones = 100;
constexpr int kMaxFibers = 4;
constexpr int kMaxSceneShapes = 100;
// Why a played file takes no arena, zone or shape: only a retracked file is tracked again.
inline constexpr const char* kRetrackFirst = "choose \"Retrack AVI\" in the toolbar's data combo first";

class CArenaZonesPropWnd : public CDefGridWnd {
public:
    CArenaZonesPropWnd();
    ~CArenaZonesPropWnd() override;

    // ---- grid (Scene pane grid) ----
    void BuildGrid() override { Refresh(); }
    void Refresh();
    // Removes every item and shows the help panel.
    void BeginUpdate();
    void ClearGridSelection();
    bool IsArenaItemSelected() const;
    void AddLastArenaShapeItem();
    void AddLastZoneShapeItem(int zone);
    void AddArenaItems(ui::CPropertyGridItem* arenaCategory);
    void AddZoneCategory(int zone, ui::CPropertyGridItem* parent);
    void InsertFiberCategory(int fiber, ui::CPropertyGridItem* parent);
    void AddDynamicZoneCategory(int zone, ui::CPropertyGridItem* parent);
    void AddZoneShapeItem(int zone, int shape, ui::CPropertyGridItem* parent);
    void AddArenaShapeItem(int shape, ui::CPropertyGridItem* parent);
    void UpdateZoneCountItem();
    void SetItemsEditable(bool editable);
    // The dynamic zones' rows (radius, tracked object) read-only while the sessions are
    // rewritten (false) and editable again afterwards (true; unless the source's settings are
    // locked); then the pane redraws.
    void UpdateDynamicZoneItems(bool enable);
    void UpdateFiberPixelCounts();
    // The "Number of Pixels" row of one fiber, when present.
    void UpdateFiberPixelCountItem(int fiber);

    // ---- dynamic zone object choice ----
    void UpdateObjectChoiceItem(int zone);
    void ForEachDynamicZone();
    void RefreshObjectChoices();
    void FillLedChoices(int zone);
    void FillMarkerChoices(int zone);
    void UpdateObjectChoiceColor(int zone);
    void OnObjectChoiceChanged(ui::CPropertyGridItem* row);

    // ---- shape geometry texts ----
    void UpdateArenaShapeText(int shape);
    void UpdateZoneShapeTexts(int zone);
    void UpdateRadiusItem(int zone);
    void UpdateArenaShapeTexts();
    void RefreshGeometryTexts();
    void UpdateAllShapeTexts();

    // ---- value changes ----
    LRESULT OnGridNotify(WPARAM code, LPARAM lParam) override;
    void OnSelectionChanged(ui::CPropertyGridItem* item) override;
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;
    void OnEditChanged(ui::CPropertyGridInplaceEdit* edit) override;
    void OnArenaValueChanged(ui::CPropertyGridItem* item);
    void OnZoneValueChanged(ui::CPropertyGridItem* item);
    void OnZoneNameChanged(ui::CPropertyGridItem* item);
    void OnZoneOutlineChanged(ui::CPropertyGridItem* item);
    void OnZoneItemSelected(ui::CPropertyGridItem* item);

    // ---- commands ----
    bool AddNewStaticZone(bool copyColors, const QVX_BasicZOI* templ, int* index);
    bool AddNewFiber(bool copyColors, const QVX_BasicZOI* templ);
    bool AddNewDynamicZone(bool copyColors, const QVX_BasicZOI* templ);
    // Steps 2 to 4 of Add arena on this window's source: a new arena, the view's target, the
    // arena category.
    void MakeNewArena();
    void OnAddArena();
    void OnAddZoneOrFiber();
    void OnAddDynamicZone();
    void OnDelete();
    void OnDrawCircle();
    void OnDrawEllipse();
    void OnDrawRectangle();
    void OnDrawPolygon();
    void OnUnionShapes();
    void OnIntersectShapes();
    void OnSubtractShapes();
    void OnXorShapes();
    void OnUpdateAddArena(ui::CCmdUI* cmdUI);
    void OnUpdateAddZoneOrFiber(ui::CCmdUI* cmdUI);
    void OnUpdateAddDynamicZone(ui::CCmdUI* cmdUI);
    void OnUpdateDelete(ui::CCmdUI* cmdUI);
    void OnUpdateDrawCircle(ui::CCmdUI* cmdUI);
    void OnUpdateDrawEllipse(ui::CCmdUI* cmdUI);
    void OnUpdateDrawRectangle(ui::CCmdUI* cmdUI);
    void OnUpdateDrawPolygon(ui::CCmdUI* cmdUI);
    void OnUpdateUnionShapes(ui::CCmdUI* cmdUI);
    void OnUpdateIntersectShapes(ui::CCmdUI* cmdUI);
    void OnUpdateSubtractShapes(ui::CCmdUI* cmdUI);
    void OnUpdateXorShapes(ui::CCmdUI* cmdUI);
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    // ---- deletions ----
    void OnDeleteKey() override;
    void ResetZoneShapeRows(int zone);
    void RemoveArenaShapeItem(int shape);
    void RemoveZoneShapeItem(int zone, int shape);

    // While set, notifications from the grid are the window's own updates and are not handled.
    bool IsUpdatingItems() const { return m_silent > 0; }

private:
    friend class SilentItems;
    QVX_SourceProcessor* Processor() const;
    void SetShapeItemText(ui::CPropertyGridItem* item, const QVX_Shape& shape, int use);
    void SetRadiusRow(ui::CPropertyGridItem* row, double radius);
    void FillObjectChoices(int zone, bool markers);
    void DrawCommand(int mode, bool circle);
    void UpdateShapeKindCommand(ui::CCmdUI* cmdUI, int mode, int kind);
    void UpdateCombineCommand(ui::CCmdUI* cmdUI, int operation);
    void ApplyBehaviourLocks(ui::CCmdUI* cmdUI, bool playbackOrAnalyze);
    void WriteZoneRecord(int zone, bool dynamic);

    int m_silent = 0;
};

// Notifications the window sends itself while it writes rows from the model are ignored for
// the life of this object.
class SilentItems {
public:
    explicit SilentItems(CArenaZonesPropWnd& wnd) : m_wnd(wnd) { ++m_wnd.m_silent; }
    ~SilentItems() { --m_wnd.m_silent; }
    SilentItems(const SilentItems&) = delete;
    SilentItems& operator=(const SilentItems&) = delete;

private:
    CArenaZonesPropWnd& m_wnd;
};

class CArenaZonesPropPane : public CPropPaneFrame<CArenaZonesPropWnd> {
public:
    explicit CArenaZonesPropPane(int paneId);
    // Copies the main frame's text-below-icons option into the pane's toolbar.
    void SyncToolbarOptions();

protected:
    // The pane's creation, then its toolbar follows the buttons' update handlers (enabled,
    // checked, shown, the fiber source's texts) while the pane exists.
    int OnCreate() override;
    std::string GetToolButtonText(UINT id) const override;
    void FillClient() override;

private:
    // The shape tools' tooltips and status texts: what to add or select first while the video
    // view has no arena or zone to draw into.
    void UpdateShapeToolTips();
};

bool IsScenePaneOpen(int source);

// ---- deletions that other views call (Scene deletions) ----
bool DeleteSceneZone(int source, int zone);
void DeleteZoneEverywhere(int source, int zone);
void DeleteFiberEverywhere(int source, int fiber);
void DeleteArenaAndUnusedZones(int source);
void DeleteUnusedFibers(int source);
void RemoveZoneItems(int source, int zone);
void ResetArenaShapeRows(int source);
// The video view's shape deletions, which the Delete key runs: all arena shapes, all shapes of
// a zone, one arena shape, one zone shape (each with its rows).
void DeleteAllArenaShapes(int source);
void DeleteAllZoneShapes(int source, int zone);
void DeleteArenaShape(int source, int shape);
void DeleteZoneShape(int source, int zone, int shape);
