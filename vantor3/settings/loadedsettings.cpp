/*
 * Applies settings to the live sources, either from a recording's record set for the view that
 * opened it or from the current experiment's master overlay. ApplyLoadedSettingsToView settles the
 * tracking mode, lets ApplySourceSettingsToView check, clear and refill the one view, then adds
 * the global combinations, input events and 3D data and refreshes the panes. Order matters: a view
 * is cleared only after its set is accepted, and combination references are resolved once the
 * elements they name exist. Processor locks are taken in short scopes and released before a frame
 * step is called.
 */
#include "vantor3/settings/loadedsettings.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/loadrecordset.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Takes the line from the caller, so the log entry points at the place that reported the problem
// and not at this helper.
void LogCoded(int line, const char* code, const char* text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.LogCode(code, "%s", text);
}

bool IsMultiWavelength(const CVantorEdition& e)
{
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

// Calls f(processor, dynamic zone) for every dynamic zone of every source, under that source's lock.
template <class F> void ForEachDynamicZone(F f)
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        // The lock lasts for one pass of the loop, so no two processors are locked by this walk at
        // once; f runs with the lock held.
        QVX_ProcessorLock lock(*p);
        for (int z = 0; z < p->GetZoneCount(); ++z)
            if (auto* d = dynamic_cast<QVX_DynamicZOI*>(p->GetZone(z)))
                f(*p, *d);
    }
}

// With useGlobal3D off, a null engine in the hooks stays null and does not fall back to the global
// one.
CTavima* EngineOf(const LoadedSettingsHooks& h) { return h.useGlobal3D ? g_pTavima : h.tavima; }
CMetr3D* MetrOf(const LoadedSettingsHooks& h) { return h.useGlobal3D ? g_pMetr3D : h.metr; }

int CurrentMode(const LoadedSettingsHooks& h) { return h.steps.GetTrackingMode(); }

}  // namespace

void ActivateLedsOfDynamicZones()
{
    ForEachDynamicZone([](QVX_SourceProcessor& p, QVX_DynamicZOI& d) {
        // A number outside 0 to 2, such as -1, names no LED and leaves the zone without effect
        // here.
        if (d.ledNumber >= 0 && d.ledNumber < 3)
            p.SetLedActive(d.ledNumber, true);
    });
}

void ActivateMarkersOfDynamicZones()
{
    ForEachDynamicZone([](QVX_SourceProcessor& p, QVX_DynamicZOI& d) {
        if (d.markerNumber >= 0 && d.markerNumber < 12)
            p.SetMarkerActive(d.markerNumber, true);
    });
}

// Refills one view from the set. The pointer p stays null when the set is refused or the view has
// no processor, and the later steps on the processor depend on it.
bool ApplySourceSettingsToView(SettingsRecordApplier& applier, int view, const SettingsRecordSet& set,
                               int trackingMode, const LoadedSettingsHooks& h)
{
    const CVantorEdition& ed = applier.GetOptions().edition;
    // A set the view refuses (recorded for another view, or naming none) clears nothing: the
    // view keeps its scene, events and tracking set-up.
    QVX_SourceProcessor* p = nullptr;
    if (applier.CheckViewInfo(view, set) == 0) {
        p = ClearSourceForRecordSet(view, trackingMode);
        h.steps.ResetScenePanes(view);
        // For these editions the global combinations are shared by all views but reloaded only
        // with the first file source. They are deleted under the same condition that
        // ApplyLoadedSettingsToView uses to read them back, so applying a second view does not
        // wipe them.
        if (IsMultiWavelength(ed) && h.viewingAsRecorded && view == GetFirstFileSource()) {
            DeleteAllGlobalEventCombs();
            h.steps.ResetGlobalCombinationPane();
        }
        h.steps.ClearEventStatistics();
        if (CMetr3D* m = MetrOf(h)) {
            // The reconstruction is reset under its own lock, with no processor lock held in this
            // function at that point.
            EnterCriticalSection(&m->reconstructionLock);
            m->ResetToDefaults();
            LeaveCriticalSection(&m->reconstructionLock);
        }
    }

    const int r = applier.ApplySourceRecords(view, set);
    // Result 1 means the set belongs to another view and 2 that it names none; without prompts the
    // refusal is silent, but still returns false.
    if (r == 1 || r == 2) {
        if (h.prompts)
            h.prompts->ShowWarning(h.appTitle, r == 1 ? kRecordSetOtherViewText : kRecordSetNoViewInfoText);
        return false;
    }
    h.steps.ResetCalibrationPane();
    // The counts follow the LEDs and markers the set has just brought, so they are taken after the
    // records are applied: mode 2 counts LEDs, modes 3 and 4 markers.
    if (p) {
        QVX_ProcessorLock lock(*p);
        if (trackingMode == 2)
            p->CountActiveLeds();
        else if (trackingMode == 3 || trackingMode == 4)
            p->CountActiveMarkers();
    }
    // Runs outside the lock scopes because both helpers lock every source in turn, not just this
    // view. It has to follow the apply, since the zones come from the set.
    if (ed.HasEditionFlagB()) {
        ActivateLedsOfDynamicZones();
        ActivateMarkersOfDynamicZones();
    }
    h.steps.UpdateVideoOverlay(view);
    bool photometry = false, shapes = false;
    // Both answers are kept in locals so that the graph refresh can run after the lock is
    // released.
    if (p) {
        QVX_ProcessorLock lock(*p);
        photometry = IsPhotometrySource(view);
        if (photometry) {
            // The set's zones came with one fiber each and the set's constants are in them: the
            // fibers are built afresh only when they do not match the zones; then the
            // photometry function takes the arena at the working rate with the constants kept,
            // and the graphs restart.
            const int zones = p->GetArena() ? p->GetArena()->GetZoneCount() : 0;
            // Four zones with four fibers keep the fibers, four zones with three rebuild them. A
            // missing arena counts as zero zones, so leftover fibers also cause a rebuild.
            if (p->GetFiberCount() != zones)
                p->InitPhotometryFunction();
            p->RefreshPhotometryArena();
        }
        const QVX_Arena* a = p->GetArena();
        shapes = a && a->GetShapeCount() > 0;
        p->ApplyTrackingRegion();
        p->ResetAllEventStates(false);
    }
    if (photometry)
        h.steps.RefreshPhotometryGraphs(view, shapes);
    if (p)
        p->ResetAllCombinationStates();
    ResetGlobalCombStates(true);
    // A value given in the applier's options wins over the device, even when it is false; the
    // global box is asked only when no value is set.
    const bool boxOpen = applier.GetOptions().trigBoxOpen ? *applier.GetOptions().trigBoxOpen
                                                         : (g_pTrigBox != nullptr && g_pTrigBox->IsOpen());
    if (GetFirstSourceEventCount() >= 1 && !boxOpen)
        LogCoded(__LINE__, "C178", "Output lines for the loaded tracking events ignored since no digital output device found");
    return true;
}

// Runs the whole sequence for a recording. A refusal by the per-source pass ends it before the
// background image, global combinations, event settings and 3D data are touched.
bool ApplyLoadedSettingsToView(SettingsRecordApplier& applier, int view, const SettingsRecordSet* set,
                               const std::array<int, 4>& recordingVersion, const LoadedSettingsHooks& h)
{
    // A file without a settings chunk applies nothing: neither a stale set nor the clearing.
    if (!set)
        return false;
    // The applier is reused between files, so it is reset first; its options are then copied and
    // written back to change two fields and keep the rest.
    applier.Reset();
    SettingsRecordApplier::Options o = applier.GetOptions();
    o.recordingVersion = recordingVersion;
    o.viewingAsRecorded = h.viewingAsRecorded;
    applier.SetOptions(o);
    const CVantorEdition& ed = o.edition;

    // A set without record 1000 keeps the current mode.
    int mode = CurrentMode(h);
    // Only exactly one record 1000 is accepted; with none or with duplicates the mode read from
    // the frame stays in force.
    if (set->GetRecordCount(1000) == 1)
        applier.ApplyCommonSettings(*set, mode);
    h.steps.SetTrackingMode(mode);
    if (!ApplySourceSettingsToView(applier, view, *set, mode, h))
        return false;
    h.steps.ApplyBackgroundImage(view, *set);
    if (!IsMultiWavelength(ed) || (h.viewingAsRecorded && view == GetFirstFileSource())) {
        applier.ApplyGlobalCombinations(*set);
        applier.ApplyInputEvents(*set);
    }
    if (ed.HasEditionFlagDFIOrJ() || ed.IsPhotometrySystem())
        applier.ApplyEventSettings(*set);
    applier.Apply3DRecordSet(*set, EngineOf(h), MetrOf(h));
    // The mode is read back from the frame, which owns it, so the panes are refreshed with the
    // mode actually in force.
    const int current = CurrentMode(h);
    // Operands are stored as kind, source and index numbers, and the pointers are looked up from
    // these. That has to wait until the source and global combinations above are in place, or an
    // operand could name an element that is not there yet.
    if (IsMultiWavelength(ed) || (h.productMajor >= 4 && h.productMinor >= 3))
        ResolveCombinationReferences();
    h.steps.RefreshPanes(view, current);
    return true;
}

// Picks the store by experiment version: for an experiment "A" it is A/A.ktst under the root
// folder, and from 4.1.2 on A/Overlays/7/A.ktst when the first overlay has id 7. Without a current
// experiment currentFile is left unchanged.
std::string ApplyMasterOverlay(bool checkSessions, std::string& currentFile, IMasterOverlaySteps& h)
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (list.GetCurrentExperimentIndex() < 0 || !e)
        return {};
    std::string path = JoinPath(list.m_rootFolder, e->m_name, e->m_name + ".ktst");
    if (e->IsVersionAtLeast_4_1_2()) {
        list.SetCurrentOverlayIndex(0);
        // The first overlay in the list is the master; an empty list falls back to id 0.
        const int masterId = e->m_overlays.empty() ? 0 : e->m_overlays.front().GetId();
        path = JoinPath(list.m_rootFolder, e->m_name, "Overlays", std::to_string(masterId), e->m_name + ".ktst");
    }
    currentFile = path;
    std::error_code ec;
    // The error-code overload makes a path that cannot be examined count as missing instead of
    // throwing.
    if (!fs::is_regular_file(path, ec))
        return currentFile;
    // The guard covers the load alone and is lowered before the scene is reloaded into the
    // processors and the global pane updated, so those two steps run with it off.
    list.SetLoadingSettings(true);
    h.LoadExperimentSettings(currentFile, checkSessions);
    list.SetLoadingSettings(false);
    h.ReloadSceneIntoProcessors();
    h.UpdateGlobalPane();
    return currentFile;
}
