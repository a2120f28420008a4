// CMainFramePaneHost: the services of the Tracking panes: the overlay's analysis parameters, the
// 3D reconstruction's tracked objects (with the 3D view's scene rebuilt when it is open), the
// other panes that show the source's tracked objects and connections, the group-track view and
// the display window before a colour is picked on the video.
#include "vantor3/mainframe/mainfrm_panehost.h"

#include "vantor3/core/notyetconnected.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

void RebuildOpen3DScene()
{
    if (CGLView* view = GetGLView())
        view->RebuildScene();
}

} // namespace

void CMainFramePaneHost::SaveOverlayAnalysisParams() { m_frame.SaveOverlayAnalysisParams(); }

void CMainFramePaneHost::Set3DObjectColor(int object, uint8_t r, uint8_t g, uint8_t b)
{
    if (CMetr3D* metr = m_frame.GetVideoState().metr3d.get()) {
        metr->SetMarkerColor(object, r, g, b);
        RebuildOpen3DScene();
    }
}

void CMainFramePaneHost::Set3DObjectTrackColor(int object, uint8_t r, uint8_t g, uint8_t b)
{
    if (CMetr3D* metr = m_frame.GetVideoState().metr3d.get()) {
        metr->SetMarkerTrackColor(object, r, g, b);
        RebuildOpen3DScene();
    }
}

void CMainFramePaneHost::Set3DObjectEnabled(int view, int object, bool enabled)
{
    if (CMetr3D* metr = m_frame.GetVideoState().metr3d.get())
        metr->SetMarkerEnabled(view, object, enabled);
}

void CMainFramePaneHost::RefreshTrackEventConnectionChoices(int source, bool leds)
{
    if (!IsTrackEventsPaneOpen(source))
        return;
    CTrackEventsPropWnd* wnd = PaneWndAt(TrackEventsWndTable, source);
    if (leds)
        wnd->FillAllLedConnectionChoices();
    else
        wnd->FillAllMarkerConnectionChoices();
}

void CMainFramePaneHost::RefreshTrackedObjectChoices(int source)
{
    if (IsTrackEventsPaneOpen(source))
        PaneWndAt(TrackEventsWndTable, source)->RefreshObjectChoices();
    if (IsScenePaneOpen(source))
        if (CArenaZonesPropWnd* scene = PaneWndAt(SceneWndTable, source))
            scene->RefreshObjectChoices();
}

void CMainFramePaneHost::RepaintGroupTrackView()
{
    if (IsGroupTrackPaneOpen())
        if (CGroupTrackView* view = GetGroupTrackView())
            view->InvalidateView();
}

void CMainFramePaneHost::ClearOverlayForColorPick(int source)
{
    CND3DWnd* display = m_frame.GetVideoState().display.get();
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (display == nullptr || p == nullptr)
        return;
    // Lock order: the processor lock, then the display window's locks.
    QVX_ProcessorLock lock(*p);
    display->ClearOverlayLayers(source);
    display->RenderAndPresent(1);
}
