// The window base of the input-event and tracking-event panes, on the definition-pane window
// CDefGridWnd: the rebuild frame and the row count. UI thread only.
#pragma once

#include "platform/ui/cmdui.h"
#include "vantor3/panes/propbase/proppaneframe.h"
#include "vantor3/panes/propbase/propgridwnd.h"

class CDefEventsWnd : public CDefGridWnd {
public:
    // Number of rows the grid holds (categories and their items).
    int GetRowCount() const;
    // Repaints the grid without erasing.
    void InvalidateGrid() const { Redraw(); }
    // The Delete key as the user releases it over the grid.
    void PressDeleteKey() { PreTranslateMessage(WM_KEYUP, VK_DELETE, 0); }

protected:
    // The rebuild frame: empty the grid, show the help panel and begin the update with the
    // window's update context; EndRebuild restores expansion and selection by id.
    void BeginRebuild()
    {
        ResetGrid();
        BeginGridUpdate();
    }
    void EndRebuild() { EndGridUpdate(); }
};
