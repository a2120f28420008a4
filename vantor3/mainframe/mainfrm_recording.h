// The main frame's recording state (the flags its recording commands, sequences, notices and
// the end of a recording share), the start and stop conditions the commands read, and the small
// per-source views of a source's recorder that the recording side uses. The frame owns one
// MainFrameRecordingState (CMainFrame::GetRecordingState) and changes it on the UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/windef.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/recnaming.h"
#include "vantor3/model/experiment.h"

class CExtSender;
class CVideoRecorder;
class QVX_SourceProcessor;

// The start and stop conditions: start kind 0 at Record, 1 after the start delay, 2 at a
// digital input event; stop kind 2 at a digital input event.
struct RecordingConditions {
    int startKind = 0;
    int startEvent = -1;
    int stopKind = 0;
    int stopEvent = -1;
    double startDelay = 0.0;  // seconds
    double stopDuration = 0.0;  // seconds, for stop kind 1
};

// The processors' per-frame tests of these conditions: the stop duration (stop kind 1) and the
// start and stop input events (kinds 2).
void PublishRecordingTriggers(const RecordingConditions& conditions);

// The External Equipment dialog's two choices, in their order, and the item a stored equipment
// name preselects: the first whose text begins with the name (case ignored), searched from item
// 1 and then item 0; -1 when none does (an empty name selects item 1).
inline constexpr const char* kEquipmentChoices[] = {"Norvek VAQ", "External equipment controlled by Vantor"};
int EquipmentPreselection(const std::string& name);

// Who ended a source's recording, kept from the stop's cause until its stop notice has been
// handled: the stop's log line names it.
enum class RecordingStopCause : int { None, User, Condition, Remote, SignalLoss };

struct MainFrameRecordingState {
    // The recording folder: a prefix ending with a separator.
    std::string folder;
    bool armed = false;
    bool runStarted = false;
    bool namesReady = false;
    bool reprepared = false;
    // Set before the session descriptor dialog shows, cleared when a session naming completes.
    bool sessionPrompt = false;
    // "Show dialog to enter session comment before start recording even if sessions don't have
    // variables".
    bool sessionCommentDialog = false;
    bool countdownRunning = false;
    // Seconds counted by the delayed start of all sources (timer 105) and of each source
    // (timers 106 + i).
    int countdownSeconds = 0;
    std::array<int, kMaxVideoSources> sourceCountdownSeconds{};
    // The status bar's once-a-second state: the blink phase, the date check's windows and the
    // date last seen, the objects warning's count of seconds.
    bool blinkOn = false;
    // The local time the window timers read (the system's clock unless a test gives its own).
    std::function<void(SYSTEMTIME*)> localClock;
    bool hourArmed = false;
    bool minuteArmed = false;
    int day = 0, month = 0, year = 0;
    // Seconds the objects have been of reasonable size since the warning last showed (the
    // pane says "Recording enabled" for the first five); the warning's phase of its blink.
    int objectsOkSeconds = 5;
    bool objectsWarningShown = false;
    // The measured rate of a recording from files: each source's recorded frame count at the
    // last refresh, and when that was (steady clock, seconds; negative: not measured yet).
    std::array<std::uint32_t, kMaxVideoSources> fileRateFrames{};
    std::array<double, kMaxVideoSources> fileRateSeconds{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<double, kMaxVideoSources> fileRateMeasured{};
    bool remotePauseShown = false;
    bool recordingPanesShown = false;  // the recording state, progress and queue panes show
    std::array<bool, kMaxVideoSources> sourceNamesReady{};
    std::array<bool, kMaxVideoSources> serverNameReceived{};
    std::array<bool, kMaxVideoSources> rearmPending{};
    std::array<bool, kMaxVideoSources> sourceCountdownRunning{};
    std::array<RecordingStopCause, kMaxVideoSources> stopCause{};
    // The recording server's window as the status tick last saw it during a remote recording:
    // seen at least once (watched), and gone since (lost: the user may stop the recording).
    bool serverWatched = false;
    bool serverLost = false;
    RecordingConditions conditions;
    std::string equipmentName = "Norvek VAQ";
    // The external data sender, when the installation has one (not owned).
    CExtSender* extSender = nullptr;
    // The waits of the renaming at the end of a remote recording.
    RenameWaits renameWaits;
    // The 40-bit time zero last received from the recording server.
    unsigned long long serverTimeZero = 0;
    // Each source's frame counter at the last watchdog tick.
    std::array<int, kMaxVideoSources> watchedFrames{};
    // Each source's session record (filled by the session naming, copied into the experiment
    // when the recording starts) and the index of the session it records into (-1 none).
    std::array<QVX_Trial, kMaxVideoSources> sessionRecords;
    std::array<int, kMaxVideoSources> sessionIndexOfSource{-1, -1, -1, -1, -1, -1, -1, -1};
    // The session descriptor prompt: the caption, the experiment, and the record the user's
    // values go into; false when it did not end with OK. Empty: a plain dialog with the caption
    // and OK/Cancel, whose record holds the experiment's session variables with empty values.
    std::function<bool(const std::string& caption, const QVX_Experiment& experiment, QVX_Trial& entered)> sessionPromptRunner;
};

// ---- a source's recorder as the recording side sees it (null-safe) ---------------------------------
CVideoRecorder* RecorderOfSource(int i);
bool IsSourceAviOutputOn(int i);
bool IsSourceDvtOutputOn(int i);
// The names the recorder records into (the temporary names of a remote recording).
std::string GetSourceAviFileName(int i);
std::string GetSourceCoordinateFileName(int i);
// The final names the recording server gave.
std::string GetSourceFinalAviFileName(int i);
std::string GetSourceFinalDvtFileName(int i);
// The recorder's names: the event file applies when the source is eventSource.
void SetSourceRecordingFileNames(int i, const RecordingNameSet& names, const std::string& eventPath = {},
                                 const std::string& eventName = {}, int eventSource = -1);
void SetSourceRecordingFileNamesWithData(int i, const NamePair& avi, const NamePair& data, const NamePair& dvt,
                                         const NamePair& event, int eventSource);
void SetSourceFinalRecordingFileNames(int i, const RecordingNameSet& names);
