// The process-wide source table and the queries over it.
//
// The eight source slots (QVX_Source, index = view number) are made and destroyed by the main
// frame on the UI thread, while no frame thread runs for them. The queries read the table and
// the video configuration; called from a frame thread they see slots that do not change under
// them (sources are destroyed only after their threads stop). The result thread runs for the
// whole program, so it reads a source only through GetResultNoticeWindow, under the table's lock.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/processing/source.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// ---- the table --------------------------------------------------------------------------------
// The source of slot i, null when none (or i out of range).
QVX_Source* GetSource(int i);
QVX_SourceProcessor* GetSourceProcessor(int i);
// Makes (or replaces) the source of slot i; null for an index out of range. The first call also
// installs the source event directory in the global event lists.
QVX_Source* CreateSource(int i);
void DestroySource(int i);
void DestroyAllSources();
// The window to tell of source i's new results: its processor's notify window while its Event
// Statistics view is open, else null. The slot is read under the table's lock, which a make or
// a destroy of a source takes to change it, so a source destroyed meanwhile is never read.
HWND GetResultNoticeWindow(int i);
// Puts a source's new processor in place under the table's lock and gives back the one it
// replaces, for the caller to free once the lock is released (QVX_Source::CreateProcessor).
std::unique_ptr<QVX_SourceProcessor> InstallUnderTableLock(std::unique_ptr<QVX_SourceProcessor>& slot,
                                                           std::unique_ptr<QVX_SourceProcessor> made);

// The edition the sources are made for (the built-in one until set).
const CVantorEdition& SourceEdition();
void SetSourceEdition(const CVantorEdition& edition);

// ---- loading flags ------------------------------------------------------------------------------
// The settings-loading flag of each slot: while set, the source's frame threads skip frames.
// Set and cleared under the source's processor lock; read by the frame thread under the same
// lock.
std::array<std::atomic<std::uint8_t>, kMaxVideoSources>& SourceLoadingFlags();
bool IsSourceLoading(int i);
void SetSourceLoading(int i, bool loading);

// ---- global event settings ------------------------------------------------------------------------
// "Compute events when armed for remote recording", "Interrupt events if object disappears",
// "Max wait time before interrupting": the options of the global event lists, guarded by their
// lock (GlobalEventLists().GetLock()).
QVX_EventGlobal& GlobalEventSettings();

// ---- the current (result) source ---------------------------------------------------------------
// The source whose processor wakes the result thread after each frame; -1 none.
void SetResultSource(int i);
int GetResultSource();

// ---- view roles of the photometry editions -----------------------------------------------------------
// The behaviour view is view 0 and the 465 nm view is view 1. With three wavelengths the 560 nm
// view is view 2 and the 410 nm view view 3; with two wavelengths the 410 nm view is view 2 and
// there is no 560 nm view. -1 when the edition has no such view.
int View465Index();
int View410Index();
int View560Index();
// 465, 410 or 560 for a fiber view of the three- and two-wavelength editions; 0 otherwise.
int PhotometryViewWavelength(int view);

// ---- queries ----------------------------------------------------------------------------------------
// The first source of the current video configuration (camera flags for Cameras, file flags for
// Files); -1 when none.
int GetFirstActiveSource();
// The first source that has a video file assigned (file flag); -1 when none.
int GetFirstFileSource();
// The single-event count of the first active source that has single events; 0 when none.
int GetFirstSourceEventCount();
// In the Files configuration, some file source has its video file open.
bool IsAnyFileSourceOpen();
// The first and the last view whose camera flag is set; -1 when none.
int GetFirstCameraSource();
int GetLastCameraSource();
// In the Cameras configuration recomputes and stores the number of tracking coordinates the
// first camera source sends per frame: an x and a y for each tracked point of its mode (the
// whole body in mode 1, each active LED in mode 2, each active marker in modes 3 and 4), 0 in
// mode 0 or without a camera source. In other configurations the stored count stays. Returns
// the stored count.
int GetFirstCameraCoordinateCount();
int GetStoredCoordinateCount();
// The last view whose file flag is set and that has a source; -1 when none.
int GetLastFileSource();
// Views whose file flag is set and whose processor has its video file open: the first below
// `count` (the configured number of sources), the first and the last of all; -1 when none.
int GetFirstOpenFileSourceInRange(int count);
int GetFirstOpenFileSource();
int GetLastOpenFileSource();
// The first such view whose open file has a name; -1 when none. Defined with the processor's
// video-file side (norv::processing_io).
int GetFirstOpenNamedFileSource();
// No behaviour source's recorder has its data file open (each read under its processor lock).
// Defined with the processor's recorder side (norv::processing_io).
bool AreBehaviourDataFilesClosed();
// Some active source of the current configuration has at least one single event.
bool HasAnySingleEvent();
// The source exists and its processor has view type 1.
bool IsBehavioralSource(int i);
// Three- or two-wavelength edition and the source's processor has view type 2.
bool IsPhotometrySource(int i);
bool IsPhotometryFiberSource(int i);
// Outside those editions every source; in them a source whose processor has view type 1.
bool IsBehaviorTrackingSource(int i);
// The view has a camera (Cameras) or an assigned video file (Files).
bool IsSourceLoaded(int i);
// Sources below the active count whose processor has view type 2; 0 outside the three- and
// two-wavelength editions.
int CountPhotometryViews();
// "Behavioral Source", "465nm Source", "410nm Source", "560nm Source" in the three- and
// two-wavelength editions, otherwise "Source %d" (i + 1).
std::string GetSourceDisplayName(int i);
