// The files of an experiment that the main frame's experiment operations open: the master and
// current-overlay settings files, and the current overlay's included-sessions and
// analysis-parameter files. Paths are the experiments root (with or without a final separator),
// the experiment's folder name and the parts below it, joined with '/' by JoinPath (vantor3/core/paths.h);
// a root stored with '\' gives the same paths.
//
// Pure functions; any thread.
#pragma once

#include "vantor3/model/experiment.h"

#include <string>

// The folder number of overlay index `overlay` of e ("%d"); empty when there is no such overlay.
std::string OverlayFolderNumber(const QVX_Experiment& e, int overlay);

// Master settings: "Overlays/0/<name>.ktst" from version 4.1.2 on, "<name>.ktst" in the
// experiment folder for exactly 4.0.0, 4.1.0 and 4.1.1, empty otherwise.
std::string MasterSettingsPath(const std::string& root, const QVX_Experiment& e);
// Settings of overlay index `overlay`: "Overlays/<number>/<name>.ktst" from 4.1.2 on (empty
// without such an overlay), the master settings path before.
std::string OverlaySettingsPath(const std::string& root, const QVX_Experiment& e, int overlay);
// "Overlays/<number>/<name>.ktes" and ".ktap" from 4.1.3 on; empty before or without the overlay.
std::string OverlayIncludedSessionsPath(const std::string& root, const QVX_Experiment& e, int overlay);
std::string OverlayAnalysisParamsPath(const std::string& root, const QVX_Experiment& e, int overlay);
// The experiment file "<name>.ktxf" and the session index "<name>.ktif" of the experiment folder.
std::string ExperimentFilePath(const std::string& root, const QVX_Experiment& e);
std::string SessionIndexPath(const std::string& root, const QVX_Experiment& e);

// The overlay's folder root/name/Overlays/number/ (ending with '/'); empty without such an
// overlay.
std::string OverlayFolderPath(const std::string& root, const QVX_Experiment& e, int overlay);
// The overlay index "<name>.ktov" of the experiment folder.
std::string OverlayIndexPath(const std::string& root, const QVX_Experiment& e);
