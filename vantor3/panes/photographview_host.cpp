// The graph views' host slot, the processor's fiber records, and the graph-notice feed of the main
// frame.
#include "vantor3/panes/photographview.h"

#include <algorithm>
#include <stdexcept>

#include "vantor3/core/vantorapp.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sessioninputevents.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

IPhotoGraphHost* g_host = nullptr;

} // namespace

// Only the pointer is stored, so the host object has to live for as long as it sits in this slot.
// Passing null empties the slot, and PhotoGraphHost() then throws until another host is set.
void SetPhotoGraphHost(IPhotoGraphHost* host) { g_host = host; }

IPhotoGraphHost& PhotoGraphHost()
{
    if (!g_host)
        throw std::logic_error("A photometry graph was used before its host was installed");
    return *g_host;
}

// Copies every fiber under a single hold of the processor's lock, so the values and ready flags of
// one call belong together. The vector is sized here, which lets a caller pass the same one again
// and again.
void ReadProcessorFiberRecords(QVX_SourceProcessor& p, std::vector<QVX_PhotoFiberRecord>& out)
{
    QVX_ProcessorLock lock(p);
    const int n = p.GetFiberCount();
    // A negative count is taken as 0, which empties the vector, and the loop below then does not
    // run.
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        QVX_PhotoFiberRecord& r = out[static_cast<std::size_t>(i)];
        // resize() keeps the old elements of a reused vector. Without this reset a fiber that has
        // no chain would still show the baseline and ready flags of an earlier call.
        r = {};
        r.raw = p.GetFiberSignal(i);
        // Without a chain only the raw signal is filled in and the three ready flags stay false,
        // so IsBaselineReady() and IsReady() both answer false.
        if (const QVX_PhotoFiberChain* chain = p.GetFiber(i)) {
            r.baseline = chain->GetF0();
            r.dff = chain->GetDff();
            r.averagingReady = chain->averaging.IsReady();
            r.f0Ready = chain->f0.IsReady();
            r.ratioReady = chain->ratio.IsReady();
        }
    }
}

// ---- the graph notices ---------------------------------------------------------------------------

namespace {

bool WavelengthEdition()
{
    const CVantorEdition& e = CurrentEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

// One zone with a shape is enough here; it does not ask that every zone has one.
bool FibersReady(const QVX_SourceProcessor& p)
{
    const QVX_Arena* arena = p.GetArena();
    return arena && arena->GetZoneCount() > 0 && arena->HasAnyShape();
}

// The processor's own readiness of the fibers' averaged F and F0 (every fiber of the arena has
// one): the one rule the graphs and the processor share.
struct Readiness {
    bool raw = false;
    bool f0 = false;
};

Readiness ReadReadiness(QVX_SourceProcessor& p)
{
    Readiness r;
    r.raw = p.IsPhotometryRawReady();
    r.f0 = p.IsPhotometryF0Ready();
    return r;
}

// Stops at the first fiber whose ratio is valid and answers false when there are no fibers. It
// asks the installed host, so the slot must be filled before a notice gets this far.
bool AnyDffReady(QVX_SourceProcessor& p)
{
    for (int i = 0; i < p.GetFiberCount(); ++i)
        if (PhotoGraphHost().IsDffReady(p, i))
            return true;
    return false;
}

} // namespace

// Looks up the source's two views, works out once what is ready, and then acts on the kind of
// notice. An unknown kind does nothing.
void FeedPhotometryGraphs(int kind, int source)
{
    if (!WavelengthEdition())
        return;
    const QVX_ExperimentList& list = MainExperimentList();
    if (list.GetCurrentExperimentIndex() < 0 || list.GetCurrentOverlayIndex() < 0)
        return;
    QVX_Source* s = GetSource(source);
    QVX_SourceProcessor* p = s ? s->GetProcessor() : nullptr;
    if (!p)
        return;
    // Entry 0 is the graph number of the raw view and entry 1 that of the computed view.
    const int gr = s->graphViews[0];
    const int gc = s->graphViews[1];
    // A closed pane leaves its pointer null, and each branch below tests for that, so either graph
    // is fed without the other.
    CPhotoGraphView* raw = IsPhotoGraphPaneOpen(gr) ? GetPhotoGraphView(gr) : nullptr;
    CPhotoGraphView* dff = IsPhotoGraphPaneOpen(gc) ? GetPhotoGraphView(gc) : nullptr;
    const bool fibers = FibersReady(*p);
    const bool showBaseline = p->GetPhotoVisualiz().showBaseline != 0;
    const bool inputEvents = GlobalEventLists().GetInputEventCount() > 0;
    // Without usable fibers both flags stay false and the processor is not asked.
    const Readiness ready = fibers ? ReadReadiness(*p) : Readiness{};
    switch (kind) {
    // Points are added with no redraw. The input states go in even when there are no fibers, and
    // the input event count is not consulted, unlike in kind 1.
    case 0:
        if (raw) {
            if (fibers) {
                if (ready.raw)
                    raw->AddRawSignalPoints(false);
                if (showBaseline && ready.f0)
                    raw->AddBaselinePoints(false);
            }
            raw->AddInputStatePoints(false);
        }
        if (dff) {
            if (fibers && AnyDffReady(*p))
                dff->AddDffPoints(false);
            dff->AddInputStatePoints(false);
        }
        break;
    // Each Add call passes false so that one Redraw at the end shows all the new points together.
    // With no signal ready and no input event on, input states may be added but the graph is not
    // redrawn.
    case 1:
        if (raw) {
            if (fibers) {
                bool changed = false;
                if (ready.raw) {
                    raw->AddRawSignalPoints(false);
                    changed = true;
                }
                if (showBaseline && ready.f0) {
                    raw->SetDffReady(true);
                    raw->AddBaselinePoints(false);
                    changed = true;
                }
                if (inputEvents)
                    raw->AddInputStatePoints(false);
                if (changed || IsAnyInputEventOn())
                    raw->Redraw();
            } else if (inputEvents) {
                // Without fibers the states are still recorded in the plot, but this branch asks
                // for no redraw.
                raw->AddInputStatePoints(false);
            }
        }
        if (dff) {
            if (fibers) {
                bool changed = false;
                if (AnyDffReady(*p)) {
                    dff->SetDffReady(true);
                    dff->AddDffPoints(false);
                    changed = true;
                }
                if (inputEvents)
                    dff->AddInputStatePoints(false);
                if (changed || IsAnyInputEventOn())
                    dff->Redraw();
            } else if (inputEvents) {
                dff->AddInputStatePoints(false);
            }
        }
        break;
    // Adds no points. The raw view follows the time whether or not a signal is ready, while the
    // computed view follows only once at least one fiber has a valid ratio.
    case 2:
        if (raw) {
            if (showBaseline && ready.f0)
                raw->SetDffReady(true);
            raw->ShowPlaybackPosition();
        }
        if (dff && AnyDffReady(*p)) {
            dff->SetDffReady(true);
            dff->ShowPlaybackPosition();
        }
        break;
    // The time axes restart only when the arena has a shape; readiness of the signals plays no
    // part.
    case 3:
        if (p->GetArena() && p->GetArena()->HasAnyShape()) {
            if (raw)
                raw->RestartTimeAxis();
            if (dff)
                dff->RestartTimeAxis();
        }
        break;
    default:
        break;
    }
}
