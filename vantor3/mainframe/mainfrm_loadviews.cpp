// The main frame's views of a settings load: the panes, display tiles, calibration engine and
// photometry graphs that a scene clearing empties (IClearSceneSteps), the graph set-up after a
// load, and the whole-body trackers' background images beside a settings file or in a recorded
// file's settings (IBackgroundImages, record 1036).
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"
#include "vantor3/mainframe/mainfrm_loadviews.h"
#include "vantor3/mainframe/mainfrm_video.h"

#include "vantor3/devices/tavima.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/formats/records.h"
#include "vantor3/panes/defanalysis/eventcomb.h"
#include "vantor3/panes/defevents/inputeventpropwnd.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "vantor3/panes/eventstat/eventstatview.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/clearscene.h"

namespace {

// Carries out a scene clearing on the frame's windows. Each pane step acts only on an open pane
// and otherwise does nothing, so the clearing code need not know which panes are shown. It holds a
// reference to the frame and must be uninstalled before the frame goes.
class CFrameClearSceneSteps final : public IClearSceneSteps {
public:
    explicit CFrameClearSceneSteps(CMainFrame& frame) : m_frame(frame) {}
    CMainFrame& Frame() const { return m_frame; }

    void RefreshTrackerColorItems(int source) override
    {
        if (CPropWndTracker* w = PaneWndAt(PropWndTrackerTable, source); IsPaneWndOpen(w)) {
            w->UpdateLedValues();
            w->UpdateMarkerValues();
        }
    }
    void EmptyEventsPane(int source) override
    {
        if (CTrackEventsPropWnd* w = PaneWndAt(TrackEventsWndTable, source); IsPaneWndOpen(w))
            w->ResetGrid();
    }
    void EmptyCombinationPane(int source) override
    {
        if (CEventCombLitePropWnd* w = PaneWndAt(EventCombLiteWndTable, source); IsPaneWndOpen(w))
            w->ResetGrid();
    }
    void EmptyScenePane(int source) override
    {
        if (CArenaZonesPropWnd* w = PaneWndAt(SceneWndTable, source); IsPaneWndOpen(w))
            w->ResetGrid();
    }
    void ResetSequencesPane(int source) override
    {
        if (CZoneSeqPropWnd* w = PaneWndAt(ZoneSeqWndTable, source); IsPaneWndOpen(w))
            w->ResetGrid();
    }
    // Needs both the view and the processor; with either missing the drawing stays unchanged. The
    // view is given the processor's arena first and then loses its current zone (-1), since a zone
    // index chosen in the earlier arena need not fit this one.
    void ResetVideoDrawing(int source) override
    {
        CVideoView* v = GetVideoView(source);
        QVX_SourceProcessor* p = GetSourceProcessor(source);
        if (!v || !p)
            return;
        v->SetArena(p->GetArena());
        v->SetCurrentZone(-1);
    }
    bool HasDisplayWindow() override
    {
        CND3DWnd* wnd = m_frame.GetDisplayWindow();
        return wnd != nullptr && wnd->IsReady();
    }
    // Clears the source's layers without presenting anything; the screen follows with
    // PresentDisplay. A window that exists but is not ready is passed over, by the same test
    // HasDisplayWindow makes.
    void ClearDisplayLayers(int source) override
    {
        if (CND3DWnd* wnd = m_frame.GetDisplayWindow(); wnd && wnd->IsReady())
            wnd->ClearAllLayers(source);
    }
    void PresentDisplay() override
    {
        if (CND3DWnd* wnd = m_frame.GetDisplayWindow(); wnd && wnd->IsReady())
            wnd->RenderAndPresent(1);
    }
    void EmptyGlobalCombinationPane() override
    {
        if (IsPaneWndOpen(EventCombWndPtr))
            EventCombWndPtr->ResetGrid();
    }
    void EmptyInputEventsPane() override
    {
        if (IsPaneWndOpen(InputEventWndPtr))
            InputEventWndPtr->ResetGrid();
    }
    void ClearEventStatistics() override
    {
        if (IsEventStatPaneOpen())
            EventStatViewPtr->RemoveAllRows();
    }
    // The old calibration data goes first, then the engine's settings are reset to the frame size
    // of source 0, whichever source is being cleared.
    void ResetCalibrationEngine() override
    {
        CTavima* t = g_pTavima;
        if (!t)
            return;
        const MainFrameVideoState& v = m_frame.GetVideoState();
        t->ClearCalibrationData();
        t->ResetSettings(v.frameWidth[0], v.frameHeight[0]);
    }
    void ClearPhotometryGraphs(int source) override
    {
        // Graph panes are numbered by mode, not by source, and several modes may belong to one
        // source. So all modes are walked and the open ones of this source are cleared.
        for (int mode = 0; mode < kPhotoGraphModeCount; ++mode)
            if (PhotoGraphSourceOfMode(mode) == source && IsPhotoGraphPaneOpen(mode))
                GetPhotoGraphView(mode)->ClearSeries();
    }

private:
    CMainFrame& m_frame;
};

// Owned here and deleted by hand; there is one at a time, for the frame installed last.
CFrameClearSceneSteps* g_clearSteps = nullptr;

// The whole-body trackers' background images as the processors keep them.
class CFrameBackgroundImages final : public IBackgroundImages {
public:
    explicit CFrameBackgroundImages(CMainFrame& frame) : m_frame(frame) {}
    CMainFrame& Frame() const { return m_frame; }

    bool IsTrackerSetUp(int source) override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(source);
        return p != nullptr && p->IsTrackerSetUp();
    }
    bool Save(int source, const std::string& path) override
    {
        QVX_SourceProcessor* p = GetSourceProcessor(source);
        return p != nullptr && p->SaveBackgroundImage(path);
    }
    // The body tracker images are saved only after a successful load, so a failed one does not
    // write them.
    bool LoadStrict(int source, const std::string& path) override
    {
        QVX_SourceProcessor* p = GetSourceProcessor(source);
        if (!p || !p->LoadBackgroundImageStrict(path))
            return false;
        p->SaveBodyTrackerImages();
        return true;
    }
    // Brings the tracker into line with the outcome of a load. Tracking restarts only when an
    // image was loaded and the video pane is open. The set-up flag is written either way, so a
    // failed load also withdraws an earlier set-up.
    void AfterLoad(int source, bool loaded) override
    {
        QVX_SourceProcessor* p = GetSourceProcessor(source);
        if (!p)
            return;
        if (loaded && IsVideoPaneOpen(source))
            p->ResetTracking(m_frame.IsVideoViewShown(source));
        p->SetTrackerSetUp(loaded);
        // A tracker without its image does not segment against one.
        if (!loaded)
            p->SetBackgroundUse(0);
    }

private:
    CMainFrame& m_frame;
};

CFrameBackgroundImages* g_backgrounds = nullptr;

}  // namespace

// A repeated call replaces the earlier objects. The background images are also entered in the
// frame's settings state, from where FrameLoadOptions hands them to each load.
void InstallClearSceneSteps(CMainFrame& frame)
{
    delete g_clearSteps;
    g_clearSteps = new CFrameClearSceneSteps(frame);
    SetClearSceneSteps(g_clearSteps);
    delete g_backgrounds;
    g_backgrounds = new CFrameBackgroundImages(frame);
    frame.GetSettingsState().backgroundImages = g_backgrounds;
}

// Each object is removed only if it was made for this frame: after installs for A and then B,
// uninstalling A leaves B's objects in place. The registered pointer is cleared before the delete,
// so it never points to a destroyed object.
void UninstallClearSceneSteps(CMainFrame& frame)
{
    if (g_clearSteps && &g_clearSteps->Frame() == &frame) {
        SetClearSceneSteps(nullptr);
        delete g_clearSteps;
        g_clearSteps = nullptr;
    }
    if (g_backgrounds && &g_backgrounds->Frame() == &frame) {
        frame.GetSettingsState().backgroundImages = nullptr;
        delete g_backgrounds;
        g_backgrounds = nullptr;
    }
}

void SetUpPhotometryGraphsAfterLoad(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p || !IsPhotometrySource(source))
        return;
    const bool files = TheVideoConfig().IsFiles();
    // Held until the function returns, so the arena, the display settings and the series are all
    // taken from the processor under one lock.
    QVX_ProcessorLock lock(*p);
    const QVX_Arena* arena = p->GetArena();
    const bool shapes = arena != nullptr && arena->HasAnyShape();
    const QVX_VisualizPhotoStruct vis = p->GetPhotoVisualiz();
    for (int mode = 0; mode < kPhotoGraphModeCount; ++mode) {
        if (PhotoGraphSourceOfMode(mode) != source || !IsPhotoGraphPaneOpen(mode))
            continue;
        CPhotoGraphView* v = GetPhotoGraphView(mode);
        // The series follow the loaded scene: the ones of the previous scene go first.
        v->ClearSeries();
        // Only file sources set the rate here; for other sources the graph keeps the one it has.
        if (files)
            v->SetSampleRate(p->GetFrameRate());
        v->AddEventSeries();
        v->AddSignalSeries();
        v->AddInputEventSeries();
        // Raw and dF/F graphs each have their own stored Y range. A graph in neither mode keeps
        // its present scale.
        if (v->IsRawMode()) {
            v->SetYMin(vis.rawYMin);
            v->SetYMax(vis.rawYMax);
            v->SetAutoYScale(vis.rawAutoY != 0);
        } else if (v->IsDffMode()) {
            v->SetYMin(vis.computedYMin);
            v->SetYMax(vis.computedYMax);
            v->SetAutoYScale(vis.computedAutoY != 0);
        }
        // The argument is true only for a source that is not a file and whose arena has a shape;
        // with files it is false whatever the arena holds.
        v->InvalidateGraph(shapes && !files);
        v->SetDffReady(false);
    }
}

// A set with no such record, or with more than one, leaves the tracker untouched. A single record
// that cannot be decoded or loaded is a failure instead: the tracker is marked as not set up and
// its background use is switched off.
void ApplyRecordedBackgroundImage(int view, const SettingsRecordSet& set)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p || set.GetRecordCount(1036) != 1)
        return;
    const std::optional<settings::Rec1036> r = set.GetRecord(1036, 0)->As<settings::Rec1036>();
    // Taken after the record is decoded, so the processor is locked only while its own state
    // changes.
    QVX_ProcessorLock lock(*p);
    const bool taken = r && p->LoadBackgroundFromRecord(r->header, r->pixels);
    if (taken && IsVideoPaneOpen(view))
        p->ResetTracking(true);
    p->SetTrackerSetUp(taken);
    if (!taken)
        p->SetBackgroundUse(0);
}
