/*
 * Keeps the two view pointers in plain globals, null until a view sets one, with no locking and no
 * ownership.
 */
#include "vantor3/experiments/ui/experviews.h"

namespace {

IExperimentBrowserView* g_experView = nullptr;
ISessionsView* g_trialsView = nullptr;

}  // namespace

IExperimentBrowserView* ExperViewPtr() { return g_experView; }
void SetExperViewPtr(IExperimentBrowserView* view) { g_experView = view; }
ISessionsView* TrialsViewPtr() { return g_trialsView; }
void SetTrialsViewPtr(ISessionsView* view) { g_trialsView = view; }
