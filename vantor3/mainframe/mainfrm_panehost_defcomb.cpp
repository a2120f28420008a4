// The pane host's services for the combination, analysis and behaviour panes.
#include "vantor3/mainframe/mainfrm_panehost.h"

#include "vantor3/panes/defanalysis/defanalysispanes.h"
#include "vantor3/panes/propbase/panetables.h"

// Passes a change of events, objects or analysis elements on to the panes that show them. A window
// pointer or table entry is used only after its pane's open test succeeds, so a closed pane is
// simply skipped.
void CMainFramePaneHost::RefreshCombinationEventChoices(int source)
{
    if (IsEventCombPaneOpen())
        EventCombWndPtr->RefreshEventChoices();
    if (IsCombEventsPaneOpen(source))
        EventCombLiteWndTable[static_cast<std::size_t>(source)]->RefreshEventChoices();
}

void CMainFramePaneHost::RefreshAnalParamObjectChoices(bool ledsOnly)
{
    if (!IsAnalParamPaneOpen())
        return;
    if (ledsOnly)
        AnalParamWndPtr->RefreshLedChoices();
    else
        AnalParamWndPtr->RefreshObjectChoices();
}

void CMainFramePaneHost::AnalysisElementsChanged(bool /*added*/)
{
    // Grid and chart are tested separately, because either can be open without the other.
    if (IsAnalParamPaneOpen())
        AnalParamWndPtr->RefreshGrid();
    if (IsAnalysisGraphPaneOpen())
        AnalysisGraphViewPtr->RefreshPoints();
}
