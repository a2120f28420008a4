// The main frame's side of the sessions pane: the host it installs (the run state the pane's
// commands test, the export jobs) and the loading of a recorded session into the video sources.
// UI thread only.
#pragma once

class CMainFrame;

void InstallMainFrameSessionsHost(CMainFrame& frame);
void UninstallMainFrameSessionsHost(CMainFrame& frame);
