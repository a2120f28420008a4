/*
 * Answers the panes' questions about edition, run state, video configuration and experiment list
 * by asking the owning object at each call, so nothing is cached here. The run-state queries share
 * one pattern: fetch the tracking-mode controller, test it for null, then ask it. Two scope
 * classes pair a change with its undoing: one for the source processors' locks, one for the
 * pane-refresh flag. The graph-view functions build on the edition test and return plain pointer
 * lists.
 */
#include "vantor3/panes/defevents/defeventsenv.h"

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panekinds.h"
#include "vantor3/processing/sourceglobals.h"

namespace defevents {

const CVantorEdition& Edition() { return PaneEdition(); }

bool IsWavelengthSystem()
{
    const CVantorEdition& e = Edition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

int TrackingMode()
{
    const CTrackModeController* c = GetTrackModeController();
    return c ? c->GetMode() : 0;
}

bool IsMarkerMode()
{
    // Modes 3 and 4 are a subset of the object modes 2, 3 and 4 that IsObjectTrackingMode accepts,
    // so mode 2 is an object mode but gives false here.
    const int mode = TrackingMode();
    return mode == 3 || mode == 4;
}

bool IsArmed()
{
    const CTrackModeController* c = GetTrackModeController();
    return c && c->IsArmed();
}

bool AreAllActiveSourcesRecording()
{
    const CTrackModeController* c = GetTrackModeController();
    return c && c->AreAllActiveSourcesRecording();
}

bool IsAnyActiveSourceRecording()
{
    const CTrackModeController* c = GetTrackModeController();
    return c && c->IsAnyActiveSourceRecording();
}

bool IsNoOtherSourceRecording(int source)
{
    const CTrackModeController* c = GetTrackModeController();
    // The null case is inverted compared with the other queries: without a controller no source
    // can be recording, so the answer is true.
    return !c || c->IsNoOtherSourceRecording(source);
}

bool IsSourceSettingsLocked(int source)
{
    const CTrackModeController* c = GetTrackModeController();
    return c && c->IsSourceSettingsLocked(source);
}

bool IsFilesConfiguration() { return TheVideoConfig().IsFiles(); }

bool IsViewingAsRecorded() { return MainExperimentList().IsViewingAsRecorded(); }

// Index 0 is a valid experiment; only a negative index means that none is current.
bool HasCurrentExperiment() { return MainExperimentList().GetCurrentExperimentIndex() >= 0; }

int SourceCount() { return kMaxVideoSources; }

void SetRefreshingPanes(bool on) { MainExperimentList().SetRefreshingPanes(on); }

void ShowMessage(const std::string& text) { ui::CurrentPrompts().MessageBox(text, MB_OK | MB_ICONWARNING); }

std::optional<COLORREF> PickColor(COLORREF initial)
{
    ui::ColorRequest request;
    request.initial = initial;
    return ui::CurrentPrompts().PickColor(request);
}

RefreshGuard::RefreshGuard(bool raise) : raised_(raise)
{
    if (raised_)
        SetRefreshingPanes(true);
}

RefreshGuard::~RefreshGuard() { Release(); }

void RefreshGuard::Release()
{
    if (raised_)
        SetRefreshingPanes(false);
    // Clearing the flag makes a second call harmless: after an early Release the destructor does
    // not lower the guard again, which could otherwise cancel one raised since by other code.
    raised_ = false;
}

} // namespace defevents

// ---- locks and graph views ----------------------------------------------------------------------
#include "vantor3/panes/photographview.h"

namespace defevents {

AllProcessorLocks::AllProcessorLocks()
{
    // The ascending order must stay the same wherever several of these locks are taken, or two
    // threads could each wait for the other's lock. Slots without a processor stay null in held_.
    for (int s = 0; s < kMaxVideoSources; ++s) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(s)) {
            p->Lock();
            held_[s] = p;
        }
    }
}

AllProcessorLocks::~AllProcessorLocks()
{
    // Unlocks the pointers remembered at construction instead of looking them up again, so exactly
    // the locked processors are released. They must outlive this object.
    for (int s = kMaxVideoSources - 1; s >= 0; --s) {
        if (held_[s])
            held_[s]->Unlock();
    }
}

std::vector<CPhotoGraphView*> OpenGraphViewsOf(int source)
{
    std::vector<CPhotoGraphView*> views;
    if (!IsWavelengthSystem() || !IsPhotometrySource(source))
        return views;
    const QVX_Source* src = GetSource(source);
    if (src == nullptr)
        return views;
    for (int number : src->graphViews) {
        // A negative number marks a slot without a view, and the pane must be open before its view
        // is fetched. The null test keeps null pointers out of the result.
        if (number >= 0 && IsPhotoGraphPaneOpen(number)) {
            if (CPhotoGraphView* view = GetPhotoGraphView(number))
                views.push_back(view);
        }
    }
    return views;
}

std::vector<CPhotoGraphView*> OpenPhotometryGraphViews()
{
    std::vector<CPhotoGraphView*> views;
    for (int s = 0; s < kMaxVideoSources; ++s) {
        for (CPhotoGraphView* v : OpenGraphViewsOf(s))
            views.push_back(v);
    }
    return views;
}

} // namespace defevents
