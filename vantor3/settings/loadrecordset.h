// Applying the settings chunk of a recorded video file to the view that opened it, and the
// re-resolution of the operands of event combinations after settings were loaded.
//
// The engine side of the pass: the window panes, message boxes and the tracking-mode
// controller belong to the main frame, which calls these and refreshes its panes afterwards.
// UI thread only.
#pragma once

#include "vantor3/processing/combreach.h"
#include "vantor3/settings/recordapplier.h"

#include <array>

class QVX_EventComb;
class QVX_SourceProcessor;

// The texts the main frame shows when a record set cannot be applied to a view.
extern const char* const kRecordSetOtherViewText;
extern const char* const kRecordSetNoViewInfoText;

// Readies the view's processor for a record set: under its lock sets the tracking mode and removes
// the events, combinations, sequences, arena and LED and marker connections (the set brings its
// own). Returns the processor, null when the view has none.
QVX_SourceProcessor* ClearSourceForRecordSet(int view, int trackingMode);

// Clears the view's scene (events, combinations, sequences, arena) under its processor lock,
// sets the tracking mode, runs the applier's per-source pass and resets the per-frame states
// of the events and combinations. Returns the pass's result: 0 applied, 1 the set belongs to
// another view, 2 the set has no view information (then the view's scene and tracking mode stay
// as they were; only the source-wide records before the view check are applied). Logs C178 when
// events were loaded while no trigger box is open.
int ApplySourceRecordSet(SettingsRecordApplier& applier, int view, const SettingsRecordSet& set, int trackingMode);

// The whole per-view load of the record set of the view's open file (the caller rebuilds it
// with QVX_SourceProcessor::LoadFileSettingsChunk and passes GetFileSettings, null when the
// file has none, and GetFileFormatVersion): the recording version into the applier, the common
// settings, the source pass, the
// global combinations and input events (applyGlobals), the event settings (applyEventSettings)
// and the re-resolution of combination operands (resolve). trackingMode takes the mode the
// common settings give (unchanged without one). Returns 0 applied, 1 or 2 as
// ApplySourceRecordSet, 3 the file has no settings chunk (nothing applied, nothing cleared).
struct RecordSetLoadOptions {
    bool applyGlobals = true;
    bool applyEventSettings = true;
    bool resolve = true;
};
int ApplyLoadedRecordSet(SettingsRecordApplier& applier, int view, const SettingsRecordSet* set,
                         const std::array<int, 4>& recordingVersion, int& trackingMode,
                         const RecordSetLoadOptions& options = {});

// Follows every stored operand again: of each source's combinations, then of the global ones.
// Type 0 names event n of source v, type 3 combination n of source v, type 1 (global
// combinations only) global combination n; what does not exist, or would make a combination
// depend on itself, resolves to none. Other types keep their reference.
void ResolveCombinationReferences();
// CombinationReachesAcrossSources (vantor3/processing/combreach.h) tells whether a combination
// depends on another through the combination operands of any source.
void ResolveSourceCombinationOperands(int source, int combination);
void ResolveGlobalCombinationOperands(int combination);
