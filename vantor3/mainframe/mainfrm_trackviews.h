// The main frame's side of the track views (their host) and of the panes that follow a cleared
// scene, installed while the frame lives.
#pragma once

class CMainFrame;

void InstallTrackViewHost(CMainFrame& frame);
void UninstallTrackViewHost(CMainFrame& frame);

// The frame's steps of a scene clearing (panes, display tiles, calibration engine, graphs) and
// the background images of the trackers (mainfrm_loadviews.cpp).
void InstallClearSceneSteps(CMainFrame& frame);
void UninstallClearSceneSteps(CMainFrame& frame);
