// The video views' shape-editing link (IVideoEditLink, vantor3/panes/videoview.h) on the main
// frame's side, which links both the views and the Scene pane: the view's editing target is the
// Scene pane's, rows and readouts go to the source's Scene window when it is open, records, saves
// and session-update jobs go to the frame's overlay services. UI thread only.
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/mainframe/mainfrm_base.h"


#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/scenehost.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

// Gives null while the view's Scene pane is closed. The methods below that touch Scene rows go
// through this lookup or SelectItem, so shapes can be edited on the video without the pane and the
// row updates then simply do nothing.
CArenaZonesPropWnd* SceneWnd(int view) { return IsScenePaneOpen(view) ? PaneWndAt(SceneWndTable, view) : nullptr; }

// Finds the row by its packed id, not by a kept pointer, so a grid rebuilt in between does no
// harm. A closed pane or an id without a row leaves the selection as it is.
void SelectItem(int view, UINT id, bool expand)
{
    CArenaZonesPropWnd* w = SceneWnd(view);
    ui::CPropertyGridItem* item = w ? w->FindItem(id) : nullptr;
    if (!item)
        return;
    if (expand)
        item->Expand();
    item->Select();
}

class CMainFrameVideoEditLink : public IVideoEditLink {
public:
    // Counterpart of StoreEditTarget: both copy the same seven target values, one into the view
    // and one back. A value added to one has to be added to the other, or it is lost on the way
    // between view and pane.
    void LoadEditTarget(CVideoView& v) override
    {
        const CSceneEditTarget& t = SceneEditTarget(v.GetViewNumber());
        QVX_SourceProcessor* p = GetSourceProcessor(v.GetViewNumber());
        // The arena is not part of the stored target; it comes from the source's processor on each
        // load. Without a processor the view gets null, so it does not keep an arena set earlier.
        v.SetArena(p ? p->GetArena() : nullptr);
        v.SetArenaCurrent(t.arenaSelected);
        v.SetZoneCurrent(t.zoneSelected);
        v.SetCurrentZone(t.currentZoneIndex);
        v.SetSelectedArenaShape(t.selectedArenaShape);
        v.SetSelectedZoneShape(t.selectedZoneShape);
        v.SetDrawingTool(t.drawingMode);
        v.SetCombineOperation(t.combineOperation);
    }
    void StoreEditTarget(const CVideoView& v) override
    {
        // Taken by reference, so the assignments change the target shared with the Scene pane and
        // not a copy.
        CSceneEditTarget& t = SceneEditTarget(v.GetViewNumber());
        t.arenaSelected = v.IsArenaCurrent();
        t.zoneSelected = v.IsZoneCurrent();
        t.currentZoneIndex = v.GetCurrentZoneIndex();
        t.selectedArenaShape = v.GetSelectedArenaShape();
        t.selectedZoneShape = v.GetSelectedZoneShape();
        t.drawingMode = v.GetDrawingTool();
        t.combineOperation = v.GetCombineOperation();
    }
    // The leading :: is needed: without it the name would find this member and the call would
    // recurse without end.
    bool IsScenePaneOpen(int view) override { return ::IsScenePaneOpen(view); }
    void AddLastShapeRow(int view, int zone) override
    {
        if (CArenaZonesPropWnd* w = SceneWnd(view)) {
            // A negative zone stands for the arena here, as in RemoveShapeRows and
            // RefreshShapeRows; zero and above is a zone index.
            if (zone < 0)
                w->AddLastArenaShapeItem();
            else
                w->AddLastZoneShapeItem(zone);
        }
    }
    void SelectArenaRow(int view) override { SelectItem(view, SceneItemId(kSceneKindArena, 0, 0, 0), false); }
    void SelectArenaShapeRow(int view, int shape) override
    {
        // Shape numbers are stored in the id one higher, since the arena's and the zones' own rows
        // carry 0 there. Shape 0 becomes 1 and shape 2 becomes 3; SetSceneItemText takes the 1 off
        // again.
        SelectItem(view, SceneItemId(kSceneKindArena, 0, shape + 1, kSceneRowShapes), false);
    }
    void SelectZoneRow(int view, int zone, bool expand) override
    {
        SelectItem(view, SceneItemId(kSceneKindZone, zone, 0, 0), expand);
    }
    void SelectZoneShapeRow(int view, int zone, int shape) override
    {
        SelectItem(view, SceneItemId(kSceneKindZone, zone, shape + 1, kSceneRowZoneShapes), false);
    }
    bool IsArenaRowSelected(int view) override
    {
        CArenaZonesPropWnd* w = SceneWnd(view);
        return w && w->IsArenaItemSelected();
    }
    void RemoveShapeRows(int view, int zone, int shape) override
    {
        if (CArenaZonesPropWnd* w = SceneWnd(view)) {
            if (zone < 0)
                w->RemoveArenaShapeItem(shape);
            else
                w->RemoveZoneShapeItem(zone, shape);
        }
    }
    void RefreshShapeRows(int view, int zone) override
    {
        if (zone < 0) {
            // The arena's rows are reset by a free function that takes the view, so the window
            // serves only as the test for an open pane.
            if (SceneWnd(view))
                ResetArenaShapeRows(view);
        } else if (CArenaZonesPropWnd* w = SceneWnd(view)) {
            w->ResetZoneShapeRows(zone);
        }
    }
    void RefreshScene(int view, int zone) override
    {
        if (CArenaZonesPropWnd* w = SceneWnd(view)) {
            w->Refresh();
            // Selected after the refresh, so that the id is looked up among the rows as they stand
            // then.
            SelectItem(view, SceneItemId(kSceneKindZone, zone, 0, 0), true);
        }
    }
    void DeleteSelectedFiber(int view) override
    {
        // Works on the stored target, not on the view's own selection: a zone picked in the view
        // counts only after StoreEditTarget. A negative index means no current zone, and nothing
        // is deleted.
        const CSceneEditTarget& t = SceneEditTarget(view);
        if (t.currentZoneIndex >= 0)
            DeleteFiberEverywhere(view, t.currentZoneIndex);
    }
    int InsertFiber(int view, const FiberDress& dress) override { return InsertFiberZone(view, dress); }
    void PrintCaptureLog(const char* code, const char* text) override
    {
        PaneHost().PrintCaptureLog(code, text);
    }
    // The Scene window writes its own readouts from the model: the id names the row.
    void SetSceneItemText(int view, std::uint32_t id, const std::string& /*text*/) override
    {
        CArenaZonesPropWnd* w = SceneWnd(view);
        if (!w)
            return;
        const int kind = SceneIdKind(id);
        const int row = SceneIdRow(id);
        // The order of the tests matters: the pixel count row is also a zone row and must be
        // caught before the general zone case. An arena id with shape part 3 updates shape 2;
        // arena rows of another sort are left alone.
        if (kind == kSceneKindArena && row == kSceneRowShapes)
            w->UpdateArenaShapeText(SceneIdShape(id) - 1);
        else if (kind == kSceneKindZone && row == kSceneRowPixels)
            w->UpdateFiberPixelCountItem(SceneIdZone(id));
        else if (kind == kSceneKindZone)
            w->UpdateZoneShapeTexts(SceneIdZone(id));
    }
    void ZoneEventsChanged(int view, int zone) override
    {
        if (IsTrackEventsPaneOpen(view))
            PaneWndAt(TrackEventsWndTable, view)->OnZoneKeyChanged(zone);
    }
    void UpdateOverlaySettingsRecord(std::uint16_t type, int view, int zone, int shape) override
    {
        scenehost::UpdateOverlaySettingsRecord(type, view, zone, shape);
    }
    void SaveOverlaySettings() override { scenehost::SaveOverlaySettings(); }
    void StartSessionUpdateJob(int kind, int zone, int shape) override
    {
        scenehost::StartSessionUpdateJob(kind, zone, shape);
    }
    void ShapesEditedWhileAnalyzing(int view) override
    {
        // Goes on only when the sources are files and the sessions are being analyzed; in other
        // states an edited shape triggers nothing here.
        if (!TheVideoConfig().IsFiles() || !MainExperimentList().IsAnalyzing())
            return;
        scenehost::DynamicZoneRadiusChangedWhileAnalyzing(view);
        // The radius change above is passed on even during a recording; the track views are
        // invalidated only when no active source records.
        if (!GetTrackModeController()->IsAnyActiveSourceRecording())
            scenehost::InvalidateTrackViews(false);
    }
    bool IsSessionUpdateJobRunning() override { return MainExperimentList().IsSessionUpdateJobRunning(); }
    bool IsBackgroundJobRunning() override
    {
        // Wider than IsSessionUpdateJobRunning: an export job counts as well.
        const QVX_ExperimentList& l = MainExperimentList();
        return l.IsExportJobRunning() || l.IsSessionUpdateJobRunning();
    }
    bool AreSessionsViewedAsRecorded() override { return MainExperimentList().IsViewingAsRecorded(); }
    bool AreSessionsAnalyzed() override { return MainExperimentList().IsAnalyzing(); }
    bool IsStartCountdownRunning() override
    {
        return scenehost::IsStartCountdownRunning() || scenehost::IsAnySourceCountingDown();
    }
    // With no frame set the answer is false, so a test mode counts as off.
    bool IsLedTestModeOn() override { return m_frame && m_frame->IsLedTestModeOn(); }
    bool IsFiberWindowPositioningOn() override { return m_frame && m_frame->IsFiberWindowPositioningOn(); }

    // The frame whose modes the views follow (null while no frame is installed).
    const CMainFrame* m_frame = nullptr;
};

// The single link object of the process. It has static lifetime, so the views may hold its
// address, and that address is how the removal below recognises its own link.
CMainFrameVideoEditLink g_link;

} // namespace

// The frame is kept as a plain pointer and not owned, so it has to outlive the installation. It is
// read only when installing; installing again just replaces it.
void InstallMainFrameVideoEditLink(bool install, const CMainFrame* frame)
{
    if (install) {
        // Set before the link is handed out, so that a mode query through the link already finds
        // the frame.
        g_link.m_frame = frame;
        SetVideoEditLink(&g_link);
    } else if (InstalledVideoEditLink() == &g_link) {
        // Only the frame's own link is removed; with none installed (a second frame of the same
        // process already removed it) there is nothing to do, also from the frame's destructor.
        SetVideoEditLink(nullptr);
        // Cleared so that the static object does not keep pointing to a frame that is being
        // destroyed.
        g_link.m_frame = nullptr;
    }
}
