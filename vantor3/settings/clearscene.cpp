/*
 * Empties the model of one or more sources and has the installed steps object refresh the panes
 * and the display that showed it. ClearOne does a source's part with its processor locked
 * throughout; ClearGlobals then runs once per call for the shared lists, the reconstruction and
 * the visualisation. The steps pointer is optional: with null the model is still cleared and the
 * screen work is skipped.
 */
#include "vantor3/settings/clearscene.h"

#include "vantor3/devices/metr3d.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/reconstruction.h"

#include <mutex>

namespace {

IClearSceneSteps* g_steps = nullptr;

void ClearOne(int i, bool outputsOff)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p)
        return;
    IClearSceneSteps* ui = g_steps;
    // Held until the function returns, so no other holder of this lock meets a half-cleared
    // source. The steps called below must not wait for a thread that needs it.
    QVX_ProcessorLock hold(*p);
    if (ui)
        ui->RefreshTrackerColorItems(i);
    p->GetLedConnections().RemoveAll();
    p->GetMarkerConnections().RemoveAll();
    // The output lines of the events and combinations that go are switched off while the lists
    // still name them (once per pass): a line left on would stay on with nothing to clear it.
    p->ResetAllEventStates(outputsOff);
    p->DeleteAllEvents();
    if (ui)
        ui->EmptyEventsPane(i);
    p->ResetAllCombinationStates();
    p->DeleteAllCombinations();
    if (ui)
        ui->EmptyCombinationPane(i);
    p->DeleteAllSequences();
    if (ui)
        ui->ResetSequencesPane(i);
    p->DeleteArena();
    if (ui)
        ui->EmptyScenePane(i);
    // The arena has just been deleted, and only a photometry source gets a new one here.
    if (IsPhotometrySource(i)) {
        p->ResetArena();
        p->RemoveAllFibers();
        p->ResetPhotometryFunction();
    }
    if (ui) {
        ui->ResetVideoDrawing(i);
        if (ui->HasDisplayWindow()) {
            ui->ClearDisplayLayers(i);
            p->ClearWholeTrack(false);
            p->ClearOverlay(false);
            p->RedrawOverlay(false);
            ui->PresentDisplay();
        }
    }
}

bool IsMultiWavelength()
{
    const CVantorEdition& e = SourceEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

void ClearGlobals(bool whole, bool resetCalibration, int onlySource)
{
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        // Released at the end of this block, so the pane steps run without the list lock.
        std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
        lists.DeleteAllGlobalEventCombs();
    }
    IClearSceneSteps* ui = g_steps;
    if (ui)
        ui->EmptyGlobalCombinationPane();
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
        lists.DeleteAllInputEvents();
    }
    if (ui) {
        ui->EmptyInputEventsPane();
        ui->ClearEventStatistics();
    }
    if (whole) {
        if (resetCalibration && ui)
            ui->ResetCalibrationEngine();
        // The reconstruction's settings come from the file being loaded: back to defaults.
        if (CMetr3D* m = g_pMetr3D) {
            settings::ReconstructionLock lock(*m);
            m->ResetToDefaults();
        }
    }
    // With whole false only onlySource qualifies: 2 clears the graphs of source 2, and an index
    // outside the range matches none.
    if (ui && IsMultiWavelength()) {
        for (int i = 0; i < kMaxVideoSources; ++i)
            if ((whole || i == onlySource) && IsPhotometrySource(i))
                ui->ClearPhotometryGraphs(i);
    }
    // The group track view's options return to top-left names on black.
    TheExperVisualiz().Reset();
}

}  // namespace

void SetClearSceneSteps(IClearSceneSteps* steps) { g_steps = steps; }
IClearSceneSteps* GetClearSceneSteps() { return g_steps; }

void ClearScene(int sourceCount, bool resetCalibration)
{
    for (int i = 0; i < sourceCount && i < kMaxVideoSources; ++i)
        ClearOne(i, i == 0);
    ClearGlobals(true, resetCalibration, -1);
}

void ClearSourceScene(int source)
{
    // An index out of range, such as -1, skips the source's part, yet the global elements are
    // still cleared.
    if (source >= 0 && source < kMaxVideoSources)
        ClearOne(source, source == GetFirstActiveSource());
    ClearGlobals(false, false, source);
}
