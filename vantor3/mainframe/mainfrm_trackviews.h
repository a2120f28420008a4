// The main frame's side of the track views (their host) and of the panes that follow a cleared
// scene, installed while the frame lives.
#pragma once

class CMainFrame;

void InstallTrackViewHost(CMainFrame& frame);
void UninstallTrackViewHost(CMainFrame& frame);

// The global combinations, input events and event statistics grids emptied after a clearing.
void InstallClearSceneRefresh();
void UninstallClearSceneRefresh();
