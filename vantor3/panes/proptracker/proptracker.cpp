// The Tracking pane and the window's shared helpers: the pane's caption, size and client, the
// window table, the edition predicates and the ways to the main frame's services.
#include "vantor3/panes/proptracker/proptracker_internal.h"

#include "platform/ui/prompts.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace shell;

// ---- edition and state ---------------------------------------------------------------------------

namespace trk {

const CVantorEdition& Edition() { return PaneEdition(); }

// Decides whether WriteRecord passes anything on to the overlay's settings records.
bool IsExperimentEdition()
{
    const CVantorEdition& e = Edition();
    return e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
}

bool IsConnectionAwareEdition()
{
    const CVantorEdition& e = Edition();
    return e.HasEditionFlagDOrJ() || e.HasEditionFlagFOrI() || e.IsPhotometrySystem();
}

// Builds the help text for the body threshold from the processor's present settings, so it has to
// be built again after the threshold, the object type or the background use changes.
std::string BodyThresholdDescription(const QVX_SourceProcessor& p)
{
    // The body is segmented by the background image only when it is taken and in use.
    const bool useBackground = p.GetBackgroundUse() != 0 && p.IsTrackerSetUp();
    // Both values are read once, so the sentence and the number in it belong together. For a dark
    // object the limit is mirrored: a threshold of 40 gives "below 215 (255 - 40)", which is why
    // raising it still takes fewer pixels.
    const int objectBackgroundType = p.GetObjectBackgroundType(), threshold = p.GetBodyThreshold();
    std::string text = kBodyThresholdHelp;
    char side[200];
    if (useBackground)
        std::snprintf(side, sizeof side,
                      " The object is where a pixel differs from the background image by more than %d: a higher "
                      "threshold takes only larger differences.",
                      threshold);
    else if (objectBackgroundType == 1)
        std::snprintf(side, sizeof side,
                      " The object is brighter than the background: pixels whose gray value is above %d count as the "
                      "object; a higher threshold takes only brighter pixels.",
                      threshold);
    else
        std::snprintf(side, sizeof side,
                      " The object is darker than the background: pixels whose gray value is below %d (255 - %d) "
                      "count as the object; a higher threshold takes only darker pixels.",
                      255 - threshold, threshold);
    return text + side;
}

// Without a controller the mode is 0, so callers such as FillClient need no null test of their
// own.
int CurrentTrackingMode()
{
    CTrackModeController* ctrl = GetTrackModeController();
    return ctrl != nullptr ? ctrl->GetMode() : 0;
}

// Lists slots in ascending order. A slot needs both a processor and behaviour tracking, so the
// processor of each listed slot existed when the list was made; the list isn't updated afterwards.
std::vector<int> BehaviourSources()
{
    std::vector<int> out;
    for (int s = 0; s < kPaneSlotCount; ++s)
        if (GetSourceProcessor(s) != nullptr && IsBehaviorTrackingSource(s))
            out.push_back(s);
    return out;
}

} // namespace trk

// ---- the table -----------------------------------------------------------------------------------

CPropWndTracker* GetTrackerWnd(int i) { return PaneWndAt(PropWndTrackerTable, i); }

// Takes any slot number, because GetTrackerWnd gives null for one out of range.
bool IsTrackerPaneOpen(int i) { return IsPaneWndOpen(GetTrackerWnd(i)); }

// ---- the window ----------------------------------------------------------------------------------

CPropWndTracker::CPropWndTracker()
{
    SetSourceIndex(0);
    // The Tracking window builds in CreateClient and does not repaint on resizing.
    SetInvalidateOnSize(false);
}

CPropWndTracker::~CPropWndTracker() = default;

// Until the rows are built this gives null without searching the grid. ItemAs passes that null
// through its dynamic_cast, so callers test one result for a row that is absent, not yet built or
// of another type.
ui::CPropertyGridItem* CPropWndTracker::Item(int group, int index, int number) const
{
    if (!m_itemsBuilt)
        return nullptr;
    return FindItem(trk::ItemId(group, index, number));
}

// Looks the source up anew on each call instead of keeping a pointer, so the result follows the
// current source index and may turn null between two calls.
QVX_SourceProcessor* CPropWndTracker::Processor() const
{
    QVX_Source* source = GetSource(GetSourceIndex());
    return source != nullptr ? source->GetProcessor() : nullptr;
}

bool CPropWndTracker::SourceExists() const { return GetSource(GetSourceIndex()) != nullptr; }

bool CPropWndTracker::IsVideoOpen() const { return IsVideoPaneOpen(GetSourceIndex()); }

void CPropWndTracker::SetCheckQuiet(CQVXCustomCheckBoxItem* item, bool check)
{
    if (item == nullptr)
        return;
    // Must stand before SetCheck, which runs the row's value-changed path. While the guard lives,
    // the notification isn't taken for a user's change and written back into the processor; it
    // ends with this function.
    Quiet quiet(*this);
    item->SetCheck(check);
}

void CPropWndTracker::InvalidateGrid() const { Redraw(); }

// Outside the experiment editions this does nothing, so callers may call it after a change without
// testing the edition.
void CPropWndTracker::WriteRecord(std::uint16_t type, int key2) const
{
    if (trk::IsExperimentEdition())
        PaneHost().UpdateOverlaySettingsRecord(type, GetSourceIndex(), key2, -1);
}

// The grid's own prompts come first, so whoever sets them on the grid also receives this pane's
// message boxes and colour dialogs.
ui::Prompts& CPropWndTracker::Prompts() const
{
    if (ui::Prompts* p = const_cast<CPropWndTracker*>(this)->GetGrid().GetPrompts())
        return *p;
    // Made at the first call that finds no prompts in the grid, then shared by all Tracking
    // windows. The application name is read only that once.
    static ui::QtPrompts fallback(AppDisplayName());
    return fallback;
}

void CPropWndTracker::RefreshEventConnectionChoices(bool leds) const
{
    PaneHost().RefreshTrackEventConnectionChoices(GetSourceIndex(), leds);
}

void CPropWndTracker::RefreshObjectChoices(int source) const { PaneHost().RefreshTrackedObjectChoices(source); }

// ---- the pane ------------------------------------------------------------------------------------

CPropPaneTracker::CPropPaneTracker(int paneId) : CPropPaneFrame<CPropWndTracker>(PaneKind::Tracking, paneId, PropWndTrackerTable)
{
    GetWnd().SetSelectedLedConnection(-1);
    GetWnd().SetSelectedMarkerConnection(-1);
}

CPropPaneTracker::~CPropPaneTracker() = default;

// The rows are made even when the source doesn't exist; only the values and the mode's view depend
// on it. CreateItems comes first because the two later steps work on rows that must already be in
// the grid.
void CPropPaneTracker::FillClient()
{
    CPropWndTracker& wnd = GetWnd();
    // Paired with ResumeSources at the end. An early return added between them would leave the
    // sources suspended.
    PaneHost().SuspendSources();
    wnd.CreateItems();
    if (GetSource(wnd.GetSourceIndex()) != nullptr) {
        wnd.UpdateItems();
        wnd.BuildGrid(trk::CurrentTrackingMode());
    }
    PaneHost().ResumeSources();
}
