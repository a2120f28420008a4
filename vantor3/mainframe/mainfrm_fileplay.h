// The state of file playback in the Files configuration, owned by the main frame: the playback
// state, the frame every file source shows, the repeat flag and the end-of-play markers, with the
// pure rules the playback commands and the playback timer share.
//
// Threads: the values are written on the user-interface thread by the playback commands and on
// the media timer thread by the playback tick; each is one atomic value read and written whole,
// but for the last tick's time, which only the media timer thread reads and writes.
#pragma once

#include <array>
#include <atomic>
#include <chrono>

#include "platform/win/window.h"
#include "vantor3/core/videoconfig.h"

// The playback states.
constexpr int kFilePlaybackPlaying = 0;
constexpr int kFilePlaybackStopped = 1;
constexpr int kFilePlaybackPaused = 2;
constexpr int kFilePlaybackRecording = 3;  // playing while recording from the files

// The "DVR" menu's file commands and the video edit pane's Play button.
constexpr UINT ID_FILE_RECORD = 32938;
constexpr UINT ID_FILE_PLAYBACK = 32939;
constexpr UINT ID_FILE_PAUSE = 32940;
constexpr UINT ID_FILE_STOP = 32941;
constexpr UINT ID_VIDEOEDIT_PLAY = 1088;

// Posted to the main frame by the playback tick (position changed; end of the files).
constexpr UINT WM_FILE_PLAYBACK_POSITION = WM_USER + 12;

struct FilePlaybackGlobals {
    // Files that are opened start playing at once, so playback starts in the playing state.
    std::atomic<int> state{kFilePlaybackPlaying};
    std::atomic<int> currentFrame{0};
    std::atomic<bool> repeat{false};
    // Per view: the file was played to its end (set at the end of the files, cleared by Stop,
    // by a seek and by a new start from the first frame).
    std::array<std::atomic<bool>, kMaxVideoSources> atEnd{};
    // The tick's notice to the user-interface thread is on its way; the end of the files it
    // carries: 0 none, 1 stopped, 2 repeated, 3 ended while recording from the files.
    std::atomic<bool> noticePending{false};
    std::atomic<int> endNotice{0};
    // The frames per second the files play at (their rate scaled by the play speed), set on the
    // user-interface thread when the playback timer restarts and read by its ticks; 0 before.
    std::atomic<double> playbackRate{0.0};
    // The last tick's time (media timer thread), valid from the second tick after the timer
    // was started again: files of different rates move on by the time between ticks.
    std::chrono::steady_clock::time_point lastTick{};
    std::atomic<bool> tickClockValid{false};
    // The play-position time in seconds (UpdateFilePlayTime) and the whole seconds it counts
    // from.
    std::atomic<double> playTime{0.0};
    std::atomic<int> playTimeBase{0};
};

// Recomputes the play-position time: the playback position counted in 50 ms ticks (the current
// frame / 20) on top of the whole-second base.
void UpdateFilePlayTime(FilePlaybackGlobals& playback);

// The open file of view was played to its end and has not been moved back since (a file opened
// afterwards starts from its first frame, so its marker no longer counts).
bool IsFilePlayedToEnd(const FilePlaybackGlobals& playback, int view, const class CVideoSourceSet* sources);

// The playback controls of the Files configuration: Play alone while some open file is not one
// of the system's own recordings, all of them otherwise. Nothing when the video edit view is not
// made.
void EnablePlaybackControlsForFiles();

// The playing states: playback advances.
inline bool IsFilePlaybackAdvancing(int state)
{
    return state == kFilePlaybackPlaying || state == kFilePlaybackRecording;
}

// The Files configuration with a file open in a file source, and its playback advancing.
bool IsFilePlaybackRunning(const FilePlaybackGlobals& playback);

// The playback timer's period for a playback rate in frames per second: 1000 / rate
// milliseconds (truncated) below 21 frames per second, 50 ms otherwise (and for no rate).
UINT FilePlaybackPeriodFor(double framesPerSecond);
// The playback rate of files of `fileRate` frames per second at play speed `speed`: speeds 0 to
// 4 play them 1, 2, 4, 8 or 16 times as fast, speed 5 at 200 frames per second; another speed
// plays them at their own rate.
double FilePlaybackRateFor(double fileRate, int speed);

// Which of the four file commands is shown and enabled.
struct FileCommandInputs {
    bool files = false;          // the Files configuration
    bool hasSources = false;     // the configuration has sources (file flags)
    bool allOpen = false;        // every file source has its file open
    bool workflow = false;       // the experiment-workflow and photometry editions
    int state = kFilePlaybackStopped;
    bool reasonableObjects = true;
    // While reasonableObjects is false: what the user can do about it (draw an arena, or adjust
    // the threshold); empty for the plain threshold words.
    std::string objectsTooLarge;
    bool experimentCurrent = false;
    bool viewingOrAnalyzing = false;
    std::string missingFiles;  // why allOpen is false (the views without a file)
};
struct FileCommandState {
    bool shown = false;
    bool enabled = false;
    // While shown and disabled: why, in the words of the command's tooltip.
    std::string reason;
};
FileCommandState FilePlayCommandState(const FileCommandInputs& in);
FileCommandState FilePauseCommandState(const FileCommandInputs& in);
FileCommandState FileRecordCommandState(const FileCommandInputs& in);
FileCommandState FileStopCommandState(const FileCommandInputs& in);
