// What the overlay dialogs do to an experiment's files, without any window: the overlay index
// (<name>.ktov, the overlays in list order with their folder numbers), a new overlay copied from
// an overlay of any experiment, renaming, a new comment and deleting an overlay.
//
// Order of the writes: a new overlay's folder and its files are made first and the index is
// written last, through "name.tmp" and a rename (WriteFileReplacing); a deleted overlay leaves the
// index before its folder goes. So the index never names an overlay whose files are not there,
// and a failed write leaves the old index whole. The experiment in memory follows only what was
// written.
//
// Paths follow the root's separator (experpaths.h). UI thread; they touch only the list, the
// experiments and the files passed in.
#pragma once

#include "vantor3/model/experiment.h"

#include <string>

// Copies an overlay file through the replacing writer: the target is whole or untouched, and
// read-only after.
bool CopyOverlayFile(const std::string& from, const std::string& to, std::string* error);

// An overlay's folder exists under root (overlays without one are not listed).
bool OverlayFolderExists(const std::string& root, const QVX_Experiment& e, int overlay);

// Rewrites the whole overlay index of e from e.m_overlays (count, then number, name[40] and
// comment[200] per overlay), read-only after.
bool WriteOverlayIndex(const std::string& root, const QVX_Experiment& e, std::string* error);

// The refusal of `name` as the new name of overlay index `overlay`, empty when it is accepted:
// "Overlay name cannot be blank", or "Overlay with such name already exists. Please select a
// different name." when another overlay has it without regard to case.
std::string OverlayNameProblem(const QVX_Experiment& e, int overlay, const std::string& name);

// A new name (at most 40 characters kept) or comment (at most 200) of overlay index `overlay`,
// written into the index. On a failed write the overlay keeps its old text and *error says why.
bool RenameOverlay(const std::string& root, QVX_Experiment& e, int overlay, const std::string& name,
                   std::string* error);
bool SetOverlayComment(const std::string& root, QVX_Experiment& e, int overlay, const std::string& comment,
                       std::string* error);

// Appends to the list's current experiment a copy of overlay `sourceOverlay` of experiment
// `source`, which lives in sourceFolder (a folder of experiments, ending with a separator): a
// new folder numbered one above the last overlay's number with the source's settings store
// (.ktst) and analysis parameters (.ktap) under the current experiment's name, the included
// sessions of the current experiment (.ktes), the source's background images 1 to 8 (.ktbg) and
// the source overlay's scene and calibration files of every session of the current experiment
// (missing ones are skipped). Named "Overlay %d" with its number, commented "Created from
// overlay "<source overlay>" of Experiment "<source>"". Returns the new overlay's index, or -1
// with *error when nothing was added (no folder or file of it is left behind).
int AddOverlayCopy(QVX_ExperimentList& list, const std::string& sourceFolder, const QVX_Experiment& source,
                   int sourceOverlay, std::string* error);

// Deletes overlay index `overlay` (above 0: the master overlay stays) of the list's current
// experiment: the index is rewritten without it, then its folder is removed. The current overlay
// index follows: 0 when the deleted overlay was current, one less when it was after it. False with
// *error when the index could not be written (nothing changed then).
bool DeleteOverlay(QVX_ExperimentList& list, int overlay, std::string* error);
