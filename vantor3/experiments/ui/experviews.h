// The experiment browser view and the sessions view as the main frame's experiment operations
// call them. Each view derives from its interface and sets its pointer while it has a window;
// the pointers are null while the panes are closed, and every call site tests them first.
//
// UI thread only.
#pragma once

#include <string>

class IExperimentBrowserView {
public:
    virtual ~IExperimentBrowserView() = default;
    // "N/A" for the experiment.
    virtual void ShowNoExperiment() = 0;
    // The overlay cell of the current experiment.
    virtual void ShowCurrentOverlay() = 0;
    // The current experiment's name and overlay.
    virtual void ShowCurrentExperiment() = 0;
    virtual void SelectExperimentRow(int index) = 0;
    // "Showing Sessions in" (session modes 0 and 1) or "Adding Sessions to" (mode 2).
    virtual void ShowModeCaption() = 0;
};

class ISessionsView {
public:
    virtual ~ISessionsView() = default;
    virtual void RefillGrid() = 0;
    virtual void ColourSessionRows() = 0;
    // Opens session `session` again in its sources.
    virtual void OpenSession(int session) = 0;
    // The include-in-analysis cells read-only (during an export) or editable again.
    virtual void DisableSessionEditing() = 0;
    virtual void EnableSessionEditing() = 0;
    // A row for session n after a recording appended it (negative without a current
    // experiment), and its duration once the recording stopped.
    virtual int AddSessionRow(int session) = 0;
    virtual void UpdateSessionDuration(int session) = 0;
    // The row of session n highlighted.
    virtual void SelectSession(int session) = 0;
};

// Null while the view has no window.
IExperimentBrowserView* ExperViewPtr();
void SetExperViewPtr(IExperimentBrowserView* view);
ISessionsView* TrialsViewPtr();
void SetTrialsViewPtr(ISessionsView* view);

// The caption the experiment browser shows for a session mode.
inline const char* SessionModeCaption(int mode)
{
    return mode == 2 ? "Adding Sessions to" : "Showing Sessions in";
}
