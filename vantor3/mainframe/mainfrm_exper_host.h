// The main frame's side of the experiment browser: the pane host it installs, the experiment
// list loaded at the first activation, and the experiment values of the application state.
// UI thread only.
#pragma once

class CMainFrame;
class CVantorApp;

// Installs (or removes) the frame as the experiment pane's host and the session-values dialog as
// the recording code's session prompt.
void InstallMainFrameExperHost(CMainFrame& frame);
void UninstallMainFrameExperHost(CMainFrame& frame);
// The overlay dialogs' host (mainfrm_overlay_host.cpp), installed and removed with the above.
void InstallMainFrameOverlayHost(CMainFrame& frame);
void UninstallMainFrameOverlayHost(CMainFrame& frame);
// The first activation: in the photometry editions the experiment list is loaded from the
// experiments root and the experiment browser, when open, shows it.
void LoadExperimentListAtStart(CMainFrame& frame);
// The experiments root, the recording folder, the default source count, the session descriptor
// prompt and the start-up session mode in the profile section.
void ReadExperimentAppState(CMainFrame& frame, CVantorApp& app, const char* section);
void WriteExperimentAppState(CMainFrame& frame, CVantorApp& app, const char* section);
