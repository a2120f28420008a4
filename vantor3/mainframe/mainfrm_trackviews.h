// The main frame's side of the track views (their host), installed while the frame lives.
#pragma once

class CMainFrame;

void InstallTrackViewHost(CMainFrame& frame);
void UninstallTrackViewHost(CMainFrame& frame);
