// The one rule for a source's rows while recordings run (IsSourceHeldByRecording,
// AreSourceRowsEditable) over a run-state object with two running cameras, one of them
// recording: in a behaviour edition only the recording source is held, in the photometry and
// experiment-workflow editions (the sources share one overlay's settings) every source is.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/processing/sourceglobals.h"

namespace {

// Runs the hold rule against a real CTrackModeController that is fed by stub cameras and a stub
// environment, once for each edition in the case list. The controller is published globally,
// because the two rule functions take only a slot number and have no other way to be told which
// run to look at. Each round reads the rule for three slots while nothing records, lets camera 0
// record, reads it again and withdraws the controller before the next edition builds its own.
struct Camera : ITrackModeSource {
    // Three queries answer from this one flag (recording, record started, files open), so a test
    // cannot put the stub into a half-recording state.
    bool recording = false;
    bool HasSourceType() const override { return true; }
    bool IsCameraSource() const override { return true; }
    bool IsFileSource() const override { return false; }
    bool IsFileOpen() const override { return false; }
    bool IsBehavioralView() const override { return true; }
    bool IsRecording() const override { return recording; }
    bool IsRecordStarted() const override { return recording; }
    bool IsPaused() const override { return false; }
    bool AreRecordingFilesOpen() const override { return recording; }
    bool IsRemoteInputBHigh() const override { return false; }
    double GetDataBytesWritten() const override { return 0; }
    double GetRecordedTime() const override { return 0; }
    double GetRemainingSpace() const override { return 0; }
    double EstimateSecondsRemaining() override { return 0; }
    std::string GetRecordingFolder() const override { return {}; }
    bool IsArmed() const override { return false; }
    void SetArmed(bool) override {}
    bool HasReasonableObjects() const override { return true; }
    bool IsRetrackAviMode() const override { return false; }
    void SetTrackingMode(int) override {}
    void StartRecordingAt(LONGLONG) override {}
    void StopRecordingAt(LONGLONG) override {}
    void PauseRecordingAt(LONGLONG) override {}
    void ResumeRecordingAt(LONGLONG) override {}
    void DiscardRecording() override {}
    void OpenRecordingFilesInAdvance() override {}
    void PrepareRecordingFiles() override {}
    void RefreshRemainingSpace() override {}
    void MarkRecordingStarted() override {}
    void LockProcessor() override {}
    void UnlockProcessor() override {}
};

// Apart from the configuration the answers are fixed: cameras run, no files are active and an
// experiment is current. Within a round the camera's flag is therefore the only thing that
// changes.
struct Environment : ITrackModeEnvironment {
    VideoConfigState config;
    VideoConfigState GetVideoConfig() const override { return config; }
    bool AreCamerasRunning() const override { return true; }
    bool AreFilesActive() const override { return false; }
    void RestartPhotometryGraphs() override {}
    bool HasCurrentExperiment() const override { return true; }
    bool CurrentExperimentHasRecordedSessions() const override { return false; }
    bool AreSessionsViewedAsRecorded() const override { return false; }
    bool IsLedTestModeOn() const override { return false; }
    bool IsFiberWindowPositioningOn() const override { return false; }
};

TEST(SourceRecordingHold, one_recording_source_holds_itself_and_in_the_shared_overlay_editions_every_source)
{
    const struct {
        const char* edition;
        // Expected state of slots 1 and 2 while only slot 0 records. With "BCK" they must be held
        // and not editable, with "BCF" free and editable.
        bool otherHeld;
    } cases[] = {{"BCF", false}, {"BCE", false}, {"BCK", true}, {"BCL", true}, {"BCI", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        const CVantorEdition edition = CVantorEdition::Parse(c.edition).value();
        SetVantorApp(nullptr);
        SetSourceEdition(edition);
        Environment env;
        env.config.configuration = VideoConfiguration::Cameras;
        // One enabled camera for each of the three slots that are registered below.
        env.config.cameraOn[0] = env.config.cameraOn[1] = env.config.cameraOn[2] = true;
        CTrackModeController run(edition, &env);
        std::array<Camera, 3> cameras;
        for (int i = 0; i < 3; ++i)
            run.SetSource(i, &cameras[static_cast<std::size_t>(i)]);
        SetTrackModeController(&run);

        for (int s = 0; s < 3; ++s) {
            EXPECT_FALSE(IsSourceHeldByRecording(s)) << "nothing records: source " << s;
            EXPECT_TRUE(AreSourceRowsEditable(s)) << s;
        }
        // The controller holds pointers to the cameras and nothing is called after this
        // assignment, so the rule has to follow the live state.
        cameras[0].recording = true;
        EXPECT_TRUE(IsSourceHeldByRecording(0)) << "the recording source";
        EXPECT_FALSE(AreSourceRowsEditable(0));
        for (int s = 1; s < 3; ++s) {
            EXPECT_EQ(IsSourceHeldByRecording(s), c.otherHeld) << "source " << s;
            EXPECT_EQ(AreSourceRowsEditable(s), !c.otherHeld) << "source " << s;
        }
        // The controller is local to the loop body, so the global pointer must be dropped before
        // it goes out of scope.
        SetTrackModeController(nullptr);
    }
    // The source edition is global as well and would otherwise stay at the last case, "BCI", for
    // later tests.
    SetSourceEdition(CVantorEdition::BuiltIn());
}

} // namespace
