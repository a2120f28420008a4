/*
 * Counts grid rows as one per category plus its children; a null category adds one.
 */
#include "vantor3/panes/defevents/defeventswnd.h"

int CDefEventsWnd::GetRowCount() const
{
    int rows = 0;
    for (int c = 0; c < GetGrid().GetCategoryCount(); ++c) {
        const ui::CPropertyGridItem* cat = GetGrid().GetCategory(c);
        rows += 1 + (cat ? cat->GetChildCount() : 0);
    }
    return rows;
}
