// The main frame's services for the Scene and zone-sequence panes.
#include "vantor3/core/notyetconnected.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/proptracker/trackerids.h"

void CMainFramePaneHost::UpdateOverlayArenaRecords() { m_frame.OnArenaAdded(); }

void CMainFramePaneHost::UpdateOverlayLastZoneRecords(bool dynamicZone, bool behaviour)
{
    m_frame.OnZoneAdded(dynamicZone, behaviour);
}

void CMainFramePaneHost::FillTrackEventZoneChoices(int source)
{
    if (IsTrackEventsPaneOpen(source))
        PaneWndAt(TrackEventsWndTable, source)->FillZoneChoices();
}

void CMainFramePaneHost::FillTrackEventSequenceChoices(int source)
{
    if (IsTrackEventsPaneOpen(source))
        PaneWndAt(TrackEventsWndTable, source)->FillSequenceChoices();
}

void CMainFramePaneHost::ShowTrackerStaticZoneColor(int source, bool shown)
{
    if (!IsTrackerPaneOpen(source))
        return;
    CPropWndTracker* w = GetTrackerWnd(source);
    if (ui::CPropertyGridItem* item =
            w->FindItem(MakePackedId4x8x20(trk::kGroupVisualization, 0, trk::kVisStaticZoneColor)))
        item->SetHidden(!shown);
}

// Copying a session's overlay folder belongs to the session work that is not built yet.
void CMainFramePaneHost::DynamicZoneRadiusChangedWhileAnalyzing(int /*source*/)
{
    NotYetConnected("DynamicZoneRadiusWhileAnalyzing");
}
