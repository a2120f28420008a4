// What the sessions pane needs from the main frame: the run state its commands test, the loading
// of a session into the video sources and the export jobs. The main frame implements it
// (mainfrm_sessions_host.cpp) and installs it while it lives; without one (no main frame) the
// pane's commands log one line and refuse.
//
// UI thread only.
#pragma once

#include <array>
#include <string>

class ISessionsPaneHost {
public:
    virtual ~ISessionsPaneHost() = default;

    // ---- configuration and run state ----
    virtual bool IsFilesConfiguration() const = 0;
    virtual bool IsCamerasConfiguration() const = 0;
    // Files configuration and the file playback plays (neither paused nor stopped).
    virtual bool IsFilePlaybackRunning() const = 0;
    // Source 0's processor and the run-state object exist.
    virtual bool AreSourcesReady() const = 0;
    virtual bool IsArmed() const = 0;
    virtual bool AreAllActiveSourcesRecording() const = 0;
    virtual bool AreAllLiveSourcesRecordStarted() const = 0;
    virtual bool IsWizardRunning() const = 0;
    // The camera-link flag the frame sets at its first activation in some camera editions.
    virtual bool IsCameraLinkSet() const = 0;
    virtual bool IsLedTestModeOn() const = 0;
    // The tracking mode of source 0's processor (0 none).
    virtual int GetTrackingMode() const = 0;
    // Source 0 has a processor whose tracking yields coordinates: a tracking mode, with an
    // active LED in the LED mode and an active marker in the marker modes.
    virtual bool HasTrackingCoordinates() const = 0;
    // Source 0's processor has a video file open.
    virtual bool IsBehaviourVideoOpen() const = 0;

    // ---- sessions ----
    // Opens session n of the current experiment in the sources as the configuration and the
    // session mode require.
    virtual void OpenSession(int n) = 0;
    // The current session's videos loaded into their sources.
    virtual void LoadSessionVideos() = 0;
    virtual void ShowSingleTrackView() = 0;
    virtual void CloseAllVideoFiles() = 0;
    virtual void StopFilePlayback() = 0;
    // After the current session and its files were deleted: the video views and graphs drop it
    // when none is left, the analysis state is reset, the overlay saved and the track views
    // reloaded.
    virtual void AfterSessionDeleted(bool noSessionLeft) = 0;
    // The include flags changed: the group-track view reloads the zones and the overlay's
    // included sessions are saved.
    virtual void OnIncludedSessionsChanged() = 0;

    // ---- exports (background jobs of the frame) ----
    virtual void StartTrackExport(const std::string& path) = 0;
    virtual void StartPhotometryExport(const std::string& path, bool perWavelength, bool withTrack) = 0;
    // The recorded-events export dialog for the current session: the session's source index of
    // each view (-1 none), the Results folder and the base file name.
    virtual void RunRecordedEventsExport(const std::array<int, 8>& sessionSources, const std::string& resultsFolder,
                                         const std::string& baseName) = 0;
};

// Null while no main frame is installed.
ISessionsPaneHost* SessionsPaneHost();
void SetSessionsPaneHost(ISessionsPaneHost* host);
