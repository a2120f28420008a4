// What the overlay dialogs need from the main frame. The main frame implements it
// (mainfrm_overlay_host.cpp) and installs it while it lives; without one the dialogs refuse their
// commands with NoExperPaneHost.
//
// UI thread only.
#pragma once

#include <string>

class IOverlayHost {
public:
    virtual ~IOverlayHost() = default;

    // Loads a settings store into the sources (the loader reports its own problems). False when
    // it could not be loaded; the current settings then stay.
    virtual bool LoadOverlayStore(const std::string& path) = 0;
    // Applies an overlay's settings store as the current experiment settings, with or without
    // the warnings about the sessions' own scenes.
    virtual void ApplyOverlaySettings(const std::string& path, bool warnAboutSessionScenes) = 0;
    // Reads the current overlay's included sessions and analysis parameters and shows them.
    virtual void ReadCurrentOverlayFiles() = 0;
    // Opens the current session again in its sources (nothing without a current session).
    virtual void ReopenCurrentSession() = 0;
};

IOverlayHost* OverlayHost();
void SetOverlayHost(IOverlayHost* host);
