// The main-frame services of the input-event and tracking-event panes, through the pane host.
#include "vantor3/panes/defevents/defeventsenv.h"

#include "vantor3/panes/propbase/panehost.h"

namespace defevents {

// Like the other forwarders here, it fetches the pane host at each call and keeps no reference to
// it.
void UpdateOverlaySettingsRecord(std::uint16_t type, int key1, int key2, int key3)
{
    PaneHost().UpdateOverlaySettingsRecord(type, key1, key2, key3);
}

void SaveOverlaySettings() { PaneHost().SaveOverlaySettings(); }

bool IsStartCountdownRunning() { return PaneHost().IsStartCountdownRunning(); }

bool IsAnySourceCountingDown() { return PaneHost().IsAnySourceCountingDown(); }

int GetRecordingInputEventIndex(bool start) { return PaneHost().GetRecordingInputEventIndex(start); }

void SetRecordingInputEventIndex(bool start, int index) { PaneHost().SetRecordingInputEventIndex(start, index); }

bool IsEventStatPaneOpen() { return PaneHost().IsEventStatPaneOpen(); }

// Callers need not test for an open pane first, because the update is dropped when the statistics
// view is closed.
void UpdateEventStat(EventStatUpdate what, int source, int event)
{
    // The host receives the enumerator as a plain number, AddRow as 0 up to ResetEvent as 7, so
    // reordering EventStatUpdate changes what the host is told.
    if (PaneHost().IsEventStatPaneOpen())
        PaneHost().UpdateEventStatView(static_cast<int>(what), source, event);
}

void RefreshCombinationEventChoices(int source) { PaneHost().RefreshCombinationEventChoices(source); }

} // namespace defevents
