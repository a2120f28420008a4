// What the recording files of the main frame (mainfrm_recording*.cpp) share beyond the frame's
// own members, and the other frame files that ask the same questions use (timers, conditions,
// equipment, status bar, file playback, test modes and more): the edition and its recording
// groups, the experiment-side queries and the source queries. UI thread only.
#pragma once

#include <string>

#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"

namespace recside {

// Why Record is greyed while a tracker finds objects that fill a large part of the view.
inline constexpr const char* kObjectsTooLargeReason =
    "the detected objects are unreasonably large; adjust the threshold in the Tracking pane";
// The same when a source whose objects are too large has no arena drawn: its tracker then takes
// the whole frame for the animal, and the arena is what mends it.
inline constexpr const char* kNoArenaReason =
    "no arena is drawn, so the tracker takes the whole frame for the animal; draw the arena over the "
    "floor in the Scene pane (Add arena, then a shape)";
// kNoArenaReason when an active source with too large objects has no arena shape, else
// kObjectsTooLargeReason.
const char* ObjectsTooLargeReason();

const CVantorEdition& Edition();
// Recordings armed in advance and driven by the external acquisition system.
bool RemoteLinked();
// Recordings are sessions of the current experiment.
bool Workflow();
// Messages say "started"/"stopped" rather than "... locally".
bool StandaloneLabelled();
// The dated-folder editions of the naming.
bool DatedEditions();
// The standalone-labelled editions and the photometry systems: the plain started/stopped texts.
bool PlainTexts();
// The editions whose Record makes video files (the 3D tracking edition records none).
bool RecordsVideoFiles();
// Why Record is greyed in an edition that records no video files.
inline constexpr const char* kRecordsNoVideoReason = "this edition records no video files";

// The DVR menu's Record, Pause and Stop command of source i (a video pane's own buttons run
// them and are greyed for the same reasons).
unsigned SourceRecordCommandId(int i);
unsigned SourcePauseCommandId(int i);
unsigned SourceStopCommandId(int i);

// The camera flag (Cameras) or file flag (Files) of source i in the current configuration.
bool IsActive(int i);
// Some source of the configuration is a photometry fiber view of the three- and two-wavelength
// editions: every fiber view of the edition is a photometry source (false outside them).
bool AreAllFiberViewsPhotometry();
// Every source with its file flag has its video file open.
bool AreAllFileSourcesOpen();
// The toolbar's name of file view i ("File 3", "465nm", "Behav File").
std::string FileViewName(int i);
// Why AreAllFileSourcesOpen is false, for a greyed command or a refusal: the views switched on
// without a video file and how to open a file in them or switch them off.
std::string MissingVideoFilesReason();
// Every existing source with its file flag stands stopped (its own play state).
bool AreAllFileSourcesStopped();
// The first source whose file flag is set and whose video file is open; -1 when none.
int FirstOpenFileSource();
// The first source with its camera flag; -1 when none.
int FirstCameraSource();
bool IsTriggerBoxOpen();
// 3D data are recorded (the reconstruction exists and reconstructs live), and also written.
bool Records3D();
bool Writes3DFile();
bool Cameras3DCalibrated();
// The box of a lost clock notice (WM_USER+3, 2) in this edition; empty when none is shown.
std::string ClockNoticeBoxText();

} // namespace recside
