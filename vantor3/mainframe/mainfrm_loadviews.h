// The main frame's views of a settings load (mainfrm_loadviews.cpp), installed while the frame
// lives.
#pragma once

class CMainFrame;

// The frame's steps of a scene clearing (panes, display tiles, calibration engine, graphs) and
// the background images of the trackers.
void InstallClearSceneSteps(CMainFrame& frame);
void UninstallClearSceneSteps(CMainFrame& frame);
