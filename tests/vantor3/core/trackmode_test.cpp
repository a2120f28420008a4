/*
 * Drives CTrackModeController against in-memory fakes. FakeEnvironment answers its questions about
 * the video configuration and the experiment, and each FakeSource plays one video source that
 * records the calls it gets. Rig connects them and offers Cameras and Files to choose the
 * configuration and the active sources. A test sets public fields of the fakes, calls the
 * controller, then checks its answer or the recorded calls and stamps. Tests change the fakes
 * between calls and expect the next answer to follow, so the controller has to ask again each
 * time.
 */
#include "vantor3/core/trackmode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Starts as a typed, behavioural source that is idle. The state fields are independent of each
// other and of the recorded calls: StartRecordingAt does not set recording, and recording does not
// imply started or filesOpen. A test must set every flag it wants the controller to see.
struct FakeSource : ITrackModeSource {
    // State.
    bool typed = true, camera = false, file = false, fileOpen = false, behavioral = true;
    bool recording = false, started = false, paused = false, filesOpen = false, inputB = false;
    double bytes = 0, recordedTime = 0, remaining = 0, secondsLeft = 0;
    std::string folder;
    bool armed = false, reasonable = true, retrack = false;
    // Calls.
    int mode = -1;
    std::vector<std::string> calls;
    // Every source's file openings and starts in the order they came, across sources.
    static inline std::vector<std::string>* order = nullptr;
    // Holds one stamp for each start, stop, pause or resume; the other calls add nothing here, so
    // its positions do not match those in calls.
    std::vector<LONGLONG> stamps;
    // A depth rather than a flag, so that a missing or an extra unlock leaves a value other than
    // 0.
    int lockDepth = 0;
    bool stoppedUnderLock = false;

    bool HasSourceType() const override { return typed; }
    bool IsCameraSource() const override { return camera; }
    bool IsFileSource() const override { return file; }
    bool IsFileOpen() const override { return fileOpen; }
    bool IsBehavioralView() const override { return behavioral; }
    bool IsRecording() const override { return recording; }
    bool IsRecordStarted() const override { return started; }
    bool IsPaused() const override { return paused; }
    bool AreRecordingFilesOpen() const override { return filesOpen; }
    bool IsRemoteInputBHigh() const override { return inputB; }
    double GetDataBytesWritten() const override { return bytes; }
    double GetRecordedTime() const override { return recordedTime; }
    double GetRemainingSpace() const override { return remaining; }
    // Records the question as well as answering it, which lets a test prove that idle sources are
    // not asked for an estimate.
    double EstimateSecondsRemaining() override
    {
        calls.push_back("Estimate");
        return secondsLeft;
    }
    std::string GetRecordingFolder() const override { return folder; }
    bool IsArmed() const override { return armed; }
    void SetArmed(bool a) override { armed = a; }
    bool HasReasonableObjects() const override { return reasonable; }
    bool IsRetrackAviMode() const override { return retrack; }
    void SetTrackingMode(int m) override { mode = m; }
    void StartRecordingAt(LONGLONG s) override
    {
        // The shared list is null except while a test watches the order across sources, so other
        // tests must be able to start a source without it.
        if (order)
            order->push_back("Start");
        Stamp("Start", s);
    }
    void StopRecordingAt(LONGLONG s) override
    {
        // Sampled during the call, because the lock has been released again by the time the test
        // looks.
        stoppedUnderLock = lockDepth > 0;
        Stamp("Stop", s);
    }
    void PauseRecordingAt(LONGLONG s) override { Stamp("Pause", s); }
    void ResumeRecordingAt(LONGLONG s) override { Stamp("Resume", s); }
    void DiscardRecording() override { calls.push_back("Discard"); }
    void OpenRecordingFilesInAdvance() override { calls.push_back("OpenFiles"); }
    void PrepareRecordingFiles() override
    {
        // Written to both lists: order shows the sequence between sources, calls the sequence
        // within this one.
        if (order)
            order->push_back("PrepareFiles");
        calls.push_back("PrepareFiles");
    }
    void RefreshRemainingSpace() override { calls.push_back("Refresh"); }
    void MarkRecordingStarted() override { calls.push_back("MarkStarted"); }
    // Only counts; it blocks nobody, which is enough for these single-threaded tests.
    void LockProcessor() override { ++lockDepth; }
    void UnlockProcessor() override { --lockDepth; }

    void Stamp(const char* what, LONGLONG s)
    {
        calls.push_back(what);
        stamps.push_back(s);
    }
};

// Starts with a current experiment that has no recorded sessions, and with the LED test and fiber
// window positioning off. The settings tests flip one of these at a time to see which of them
// locks the settings.
struct FakeEnvironment : ITrackModeEnvironment {
    VideoConfigState config;
    bool camerasRunning = false, filesActive = false;
    bool experiment = true, recordedSessions = false, viewedAsRecorded = false, ledTest = false, fiberWindow = false;
    // A count rather than a flag, so that a restart for each source would show.
    int graphRestarts = 0;

    VideoConfigState GetVideoConfig() const override { return config; }
    bool AreCamerasRunning() const override { return camerasRunning; }
    bool AreFilesActive() const override { return filesActive; }
    void RestartPhotometryGraphs() override { ++graphRestarts; }
    bool HasCurrentExperiment() const override { return experiment; }
    bool CurrentExperimentHasRecordedSessions() const override { return recordedSessions; }
    bool AreSessionsViewedAsRecorded() const override { return viewedAsRecorded; }
    bool IsLedTestModeOn() const override { return ledTest; }
    bool IsFiberWindowPositioningOn() const override { return fiberWindow; }
};

// Unwraps the result of Parse directly, so callers must pass letters that Parse accepts.
CVantorEdition Edition(const char* letters)
{
    return CVantorEdition::Parse(letters).value();
}

// A controller with n fake sources in slots 0..n-1.
struct Rig {
    explicit Rig(int n, const char* edition = "")
        : controller(Edition(edition), &env)
    {
        for (int i = 0; i < n; ++i) {
            // The controller receives a raw pointer, so each source is allocated on its own: its
            // address stays the same when the vector grows.
            sources.push_back(std::make_unique<FakeSource>());
            controller.SetSource(i, sources.back().get());
        }
    }
    // Does no range check, so i must be below the n given to the constructor.
    FakeSource& operator[](int i) { return *sources[static_cast<std::size_t>(i)]; }
    // Sets both halves of an active camera: the switch in the configuration and the kind reported
    // by the source. Passing false for running gives cameras that are chosen but stopped. Switches
    // are only turned on, so a second call adds to the first.
    void Cameras(std::initializer_list<int> on, bool running = true)
    {
        env.config.configuration = VideoConfiguration::Cameras;
        for (int i : on) {
            env.config.cameraOn[static_cast<std::size_t>(i)] = true;
            (*this)[i].camera = true;
        }
        env.camerasRunning = running;
    }
    // The counterpart of Cameras for file sources. It does not set fileOpen, so a test that needs
    // an open file does that itself.
    void Files(std::initializer_list<int> on, bool active = true)
    {
        env.config.configuration = VideoConfiguration::Files;
        for (int i : on) {
            env.config.fileOn[static_cast<std::size_t>(i)] = true;
            (*this)[i].file = true;
        }
        env.filesActive = active;
    }

    // Declared before controller because members are constructed in declaration order and
    // destroyed in reverse. The environment thus exists for the whole life of the controller that
    // points to it.
    FakeEnvironment env;
    CTrackModeController controller;
    std::vector<std::unique_ptr<FakeSource>> sources;
};

TEST(TrackModeController, starts_with_plain_fields_cleared)
{
    CTrackModeController c(CVantorEdition{});
    EXPECT_EQ(c.GetMode(), 0);
    EXPECT_FALSE(c.IsArmed());
    EXPECT_FALSE(c.IsClockLost());
    EXPECT_FALSE(c.IsVideoLost());
    EXPECT_EQ(c.GetClockLossSeconds(), 0);
    EXPECT_EQ(c.GetVideoLossSeconds(), 0);
    c.SetClockLost(true);
    c.SetClockLossSeconds(7);
    c.SetVideoLost(true);
    c.SetVideoLossSeconds(3);
    EXPECT_TRUE(c.IsClockLost());
    EXPECT_EQ(c.GetClockLossSeconds(), 7);
    EXPECT_TRUE(c.IsVideoLost());
    EXPECT_EQ(c.GetVideoLossSeconds(), 3);
    // Without an environment nothing runs.
    EXPECT_FALSE(c.IsAnyActiveSourceRecording());
    // With no environment there is no active source, so no other source can be recording and the
    // answer is true.
    EXPECT_TRUE(c.IsNoOtherSourceRecording(0));
}

TEST(TrackModeController, mode_predicates_and_set_mode_reach_only_active_sources)
{
    Rig rig(4);
    // Sources 1 and 3 exist but stay inactive, which is what the -1 checks below rely on.
    rig.Cameras({0, 2});
    const struct {
        int mode;
        bool mode2, marker;
    } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, false, true}, {4, false, true}};
    for (const auto& c : cases) {
        rig.controller.SetMode(c.mode);
        EXPECT_EQ(rig.controller.GetMode(), c.mode);
        EXPECT_TRUE(rig.controller.IsMode(c.mode));
        EXPECT_EQ(rig.controller.IsMode2(), c.mode2) << c.mode;
        EXPECT_EQ(rig.controller.IsMarkerMode(), c.marker) << c.mode;
        EXPECT_EQ(rig[0].mode, c.mode);
        EXPECT_EQ(rig[2].mode, c.mode);
        EXPECT_EQ(rig[1].mode, -1);
        EXPECT_EQ(rig[3].mode, -1);
    }
    // Modes outside 0 to 4 are ignored: the controller keeps 4, and the sources keep the mode they
    // had.
    rig.controller.SetMode(5);
    rig.controller.SetMode(-1);
    EXPECT_EQ(rig.controller.GetMode(), 4);
    EXPECT_EQ(rig[0].mode, 4);
}

// One row: a source set, and the answers of the recording queries.
struct QueryCase {
    const char* label;
    // Applied to a fresh Rig with four sources, so rows cannot affect each other.
    std::function<void(Rig&)> setUp;
    // Rows fill these fields by position, so a new or moved field has to be matched in every row
    // of the table.
    bool anyRecording, allRecording, anyStarted, allStarted, allFilesOpen, anyFileOpen, anyPaused, allPaused;
    bool noOtherThan0;
};

// GoogleTest finds this overload through the argument's namespace and prints the label for a
// failed row instead of the raw bytes of the struct.
void PrintTo(const QueryCase& q, std::ostream* os)
{
    *os << q.label;
}

class TrackModeQueries : public ::testing::TestWithParam<QueryCase> {};

// Asks all nine questions of each row, because a state that changes one answer must leave the
// others as listed.
TEST_P(TrackModeQueries, answer_over_the_active_sources)
{
    const QueryCase& q = GetParam();
    Rig rig(4);
    q.setUp(rig);
    const CTrackModeController& c = rig.controller;
    EXPECT_EQ(c.IsAnyActiveSourceRecording(), q.anyRecording);
    EXPECT_EQ(c.AreAllActiveSourcesRecording(), q.allRecording);
    EXPECT_EQ(c.IsAnyLiveSourceRecordStarted(), q.anyStarted);
    EXPECT_EQ(c.AreAllLiveSourcesRecordStarted(), q.allStarted);
    EXPECT_EQ(c.AreAllLiveSourceFilesOpen(), q.allFilesOpen);
    EXPECT_EQ(c.IsAnyLiveSourceFileOpen(), q.anyFileOpen);
    EXPECT_EQ(c.IsAnySourcePaused(), q.anyPaused);
    EXPECT_EQ(c.AreAllSourcesPaused(), q.allPaused);
    EXPECT_EQ(c.IsNoOtherSourceRecording(0), q.noOtherThan0);
}

// Sets the three flags that go together in a running recording. Rows that need them apart set the
// fields themselves.
void AllRecord(Rig& r, std::initializer_list<int> ids)
{
    for (int i : ids) {
        r[i].recording = r[i].started = r[i].filesOpen = true;
    }
}

// With no configuration the "all" answers for recording, started and open files are true, as no
// active source contradicts them, while "all paused" is false. An active file configuration
// without any file is different: there these "all" answers are false as well.
INSTANTIATE_TEST_SUITE_P(
    Sets, TrackModeQueries,
    ::testing::Values(
        // label, setUp, any, all, anyStarted, allStarted, allFilesOpen, anyFileOpen, anyPaused, allPaused, noOther(0)
        QueryCase{"NoConfiguration", [](Rig&) {}, false, true, false, true, true, false, false, false, true},
        QueryCase{"CamerasIdle", [](Rig& r) { r.Cameras({0, 1}); }, false, false, false, false, false, false, false,
                  false, true},
        QueryCase{"CamerasAllRecording",
                  [](Rig& r) {
                      r.Cameras({0, 1});
                      AllRecord(r, {0, 1});
                  },
                  true, true, true, true, true, true, false, false, false},
        QueryCase{"CamerasOneOfTwoRecording",
                  [](Rig& r) {
                      // Source 1 records and source 0 does not, so "any" holds, "all" fails, and
                      // for source 0 there is another one recording.
                      r.Cameras({0, 1});
                      AllRecord(r, {1});
                  },
                  true, false, true, false, false, true, false, false, false},
        QueryCase{"CamerasOnlySelfRecording",
                  [](Rig& r) {
                      // The only recording source is the one left out of the last question, so its
                      // answer is true although something records.
                      r.Cameras({0, 1});
                      AllRecord(r, {0});
                  },
                  true, false, true, false, false, true, false, false, true},
        // An inactive source that records does not count.
        QueryCase{"CamerasInactiveRecording",
                  [](Rig& r) {
                      r.Cameras({0});
                      AllRecord(r, {0, 2});
                  },
                  true, true, true, true, true, true, false, false, true},
        QueryCase{"CamerasStoppedWhileRecording",
                  [](Rig& r) {
                      // The sources still report that they record, but stopped cameras do not
                      // count as recording. Only "any started" stays true, so that answer does not
                      // depend on running cameras.
                      r.Cameras({0, 1}, false);
                      AllRecord(r, {0, 1});
                  },
                  false, false, true, false, false, false, false, false, true},
        QueryCase{"CamerasEveryFileOpenNotRecording",
                  [](Rig& r) {
                      // Open files alone make a source neither recording nor started.
                      r.Cameras({0, 1});
                      for (int i = 0; i < 4; ++i)
                          r[i].filesOpen = true;
                  },
                  false, false, false, false, true, true, false, false, true},
        QueryCase{"CamerasPaused",
                  [](Rig& r) {
                      r.Cameras({0, 1});
                      // A paused source keeps its recording flags, so the recording answers remain
                      // true during a pause.
                      AllRecord(r, {0, 1});
                      for (int i = 0; i < 4; ++i)
                          r[i].paused = true;
                  },
                  true, true, true, true, true, true, true, true, false},
        QueryCase{"CamerasOnePaused",
                  [](Rig& r) {
                      r.Cameras({0, 1});
                      AllRecord(r, {0, 1});
                      r[1].paused = true;
                  },
                  true, true, true, true, true, true, true, false, false},
        QueryCase{"FilesRecording",
                  [](Rig& r) {
                      // File sources count for the recording answers only. The started, open-file
                      // and paused answers are false, although AllRecord has set started and
                      // filesOpen.
                      r.Files({0, 3});
                      AllRecord(r, {0, 3});
                  },
                  true, true, false, false, false, false, false, false, false},
        QueryCase{"FilesNotActive",
                  [](Rig& r) {
                      // The same flags as in the row above, but inactive files turn the recording
                      // answers to false.
                      r.Files({0, 3}, false);
                      AllRecord(r, {0, 3});
                  },
                  false, false, false, false, false, false, false, false, true},
        QueryCase{"FilesNoneActiveFlag", [](Rig& r) { r.Files({}); }, false, false, false, false, false, false, false,
                  false, true}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.label); });

TEST(TrackModeController, all_sources_operations_share_one_stamp_and_skip_untyped_sources)
{
    Rig rig(3);
    rig[1].typed = false;
    // Each reading of the clock gives the next number. Four operations that read it once get 1000
    // to 1003; a second reading inside one of them would shift all later stamps.
    LONGLONG next = 1000;
    // The lambda refers to next, so that variable must live as long as the controller asks for
    // stamps.
    rig.controller.SetStampClock([&next] { return next++; });

    // Every source's files open before the one stamp is taken and any source starts.
    std::vector<std::string> order;
    // Watched only during the start, so later operations add nothing and the static pointer does
    // not outlive the local vector.
    FakeSource::order = &order;
    rig.controller.StartRecordingAll();
    FakeSource::order = nullptr;
    // Preparing and starting in one loop would give PrepareFiles, Start, PrepareFiles, Start, with
    // the first source recording while the second still opens its files.
    EXPECT_EQ(order, (std::vector<std::string>{"PrepareFiles", "PrepareFiles", "Start", "Start"}));
    rig.controller.StopRecordingAll();
    rig.controller.PauseAll();
    rig.controller.ResumeAll();

    // Typed sources: one stamp per operation, the same for every source.
    for (int i : {0, 2}) {
        EXPECT_EQ(rig[i].calls, (std::vector<std::string>{"PrepareFiles", "Start", "Stop", "Pause", "Resume"})) << i;
        EXPECT_EQ(rig[i].stamps, (std::vector<LONGLONG>{1000, 1001, 1002, 1003})) << i;
        // The stop must arrive while the processor is locked, and the depth of 0 below shows that
        // the lock was released again.
        EXPECT_TRUE(rig[i].stoppedUnderLock) << i;
        EXPECT_EQ(rig[i].lockDepth, 0) << i;
    }
    // The untyped source is paused (every existing source) but nothing else.
    EXPECT_EQ(rig[1].calls, (std::vector<std::string>{"Pause"}));
    EXPECT_EQ(rig[1].stamps, (std::vector<LONGLONG>{1002}));
    EXPECT_EQ(rig.controller.GetStartStamp(), 1000);
    EXPECT_EQ(rig.controller.GetStopStamp(), 1001);
    // Pause and resume share one stamp, so the 1003 of the resume has replaced the 1002 of the
    // pause.
    EXPECT_EQ(rig.controller.GetPauseResumeStamp(), 1003);

    for (int i = 0; i < 3; ++i)
        rig[i].calls.clear();
    rig.controller.DiscardRecordingAll();
    rig.controller.OpenRecordingFilesAll();
    rig.controller.UpdateFreeDiskSpaceAll();
    rig.controller.AfterRecordingStarted();
    for (int i : {0, 2})
        EXPECT_EQ(rig[i].calls, (std::vector<std::string>{"Discard", "OpenFiles", "Refresh", "MarkStarted"})) << i;
    EXPECT_TRUE(rig[1].calls.empty());
    // The graphs are restarted once in total, not once for each of the two typed sources.
    EXPECT_EQ(rig.env.graphRestarts, 1);
}

TEST(TrackModeController, armed_state_reaches_every_existing_processor)
{
    Rig rig(2);
    // The missing type does not exempt this source: the armed state must reach it too.
    rig[1].typed = false;
    EXPECT_TRUE(rig.controller.IsNoSourceArmed());
    // SetArmed changes only the controller's own flag. IsNoSourceArmed asks the sources, so it
    // still answers true afterwards.
    rig.controller.SetArmed(true);
    EXPECT_TRUE(rig.controller.IsArmed());
    EXPECT_TRUE(rig.controller.IsNoSourceArmed());
    // This setter changes the controller's flag and also passes the state on to the sources.
    rig.controller.SetArmedState(true);
    EXPECT_TRUE(rig[0].armed);
    EXPECT_TRUE(rig[1].armed);
    EXPECT_FALSE(rig.controller.IsNoSourceArmed());
    rig.controller.SetArmedState(false);
    EXPECT_FALSE(rig.controller.IsArmed());
    EXPECT_TRUE(rig.controller.IsNoSourceArmed());
}

TEST(TrackModeController, recording_figures)
{
    Rig rig(4);
    rig.Cameras({0, 1, 2});
    // Each source gets different figures, so a result shows which sources it was taken from.
    for (int i = 0; i < 4; ++i) {
        rig[i].bytes = 100.0 * (i + 1);
        rig[i].remaining = 1e9 + i;
        rig[i].folder = "/rec/" + std::to_string(i);
    }
    // Source 3 is neither an active camera nor typed, so its 400 bytes must be missing from the
    // total below.
    rig[3].typed = false;
    // Nothing records.
    EXPECT_EQ(rig.controller.EstimateRemainingTime(), 0.0);
    EXPECT_EQ(rig.controller.GetLongestRecordedTime(), 0.0);
    EXPECT_EQ(rig.controller.GetFirstRecordingRemainingSpace(), 0.0);

    rig[1].recording = true;
    rig[1].secondsLeft = 600;
    rig[1].recordedTime = 12.5;
    rig[2].recording = true;
    rig[2].secondsLeft = 300;
    rig[2].recordedTime = 40;
    // Smallest estimate divided by the number of recording sources.
    EXPECT_DOUBLE_EQ(rig.controller.EstimateRemainingTime(), 150.0);
    EXPECT_EQ(rig[0].calls.size(), 0u);
    EXPECT_EQ(rig[1].calls, std::vector<std::string>{"Estimate"});
    // The first recording camera source's time.
    EXPECT_DOUBLE_EQ(rig.controller.GetLongestRecordedTime(), 12.5);
    // Source 0 is counted although it does not record: the total covers all three active sources.
    EXPECT_DOUBLE_EQ(rig.controller.GetTotalBytesWritten(), 100 + 200 + 300);
    EXPECT_DOUBLE_EQ(rig.controller.GetFirstRecordingRemainingSpace(), 1e9 + 1);
    // A high remote input B makes source 0 count as the first recording one, although its
    // recording flag is still false.
    rig[0].inputB = true;
    EXPECT_DOUBLE_EQ(rig.controller.GetFirstRecordingRemainingSpace(), 1e9);

    EXPECT_DOUBLE_EQ(rig.controller.GetSourceRemainingSpace(2), 1e9 + 2);
    EXPECT_DOUBLE_EQ(rig.controller.GetFreeDiskSpace(2), 1e9 + 2);
    EXPECT_EQ(rig.controller.GetSourceRemainingSpace(3), 0.0); // no source type
    EXPECT_EQ(rig.controller.GetSourceRemainingSpace(5), 0.0); // no source
    EXPECT_EQ(rig.controller.GetSourceRemainingSpace(-1), 0.0);
    EXPECT_EQ(rig.controller.GetRecordingFolder(1), "/rec/1");
    // An index without a source gives an empty folder, as it gives a space of 0 above.
    EXPECT_EQ(rig.controller.GetRecordingFolder(7), "");

    // File sources: the longest recorded time of the recording files.
    Rig files(3);
    files.Files({0, 1, 2});
    files[0].recording = true;
    files[0].recordedTime = 5;
    files[2].recording = true;
    files[2].recordedTime = 9;
    // With files the answer is the maximum, 9 over 5, and not the first hit as with cameras.
    EXPECT_DOUBLE_EQ(files.controller.GetLongestRecordedTime(), 9.0);
}

TEST(TrackModeController, reasonable_objects_over_active_sources)
{
    Rig cams(3);
    cams.Cameras({0, 1});
    cams[2].reasonable = false; // inactive
    EXPECT_TRUE(cams.controller.AllActiveSourcesHaveReasonableObjects());
    cams[1].reasonable = false;
    EXPECT_FALSE(cams.controller.AllActiveSourcesHaveReasonableObjects());

    Rig files(3);
    files.Files({0, 1});
    files[0].reasonable = false;
    // No file open: true.
    EXPECT_TRUE(files.controller.AllActiveSourcesHaveReasonableObjects());
    files[1].fileOpen = true;
    // Source 0 has no reasonable objects, but its file is closed, so only the open file of source
    // 1 is judged.
    EXPECT_TRUE(files.controller.AllActiveSourcesHaveReasonableObjects());
    files[0].fileOpen = true;
    EXPECT_FALSE(files.controller.AllActiveSourcesHaveReasonableObjects());

    files.controller.SetReasonableObjects(true);
    // Source 0 still reports unreasonable objects, so this getter returns the flag just stored and
    // does not survey the sources.
    EXPECT_TRUE(files.controller.HasReasonableObjects());
}

TEST(TrackModeController, recording_running_by_edition_group)
{
    // The expected answers with one and then both of two active cameras recording. They separate
    // three rules: never running, running when all record, and running as soon as one records.
    const struct {
        const char* edition;
        bool oneOfTwo, both;
    } cases[] = {
        {"", false, false},   // plain tracking edition
        {"E", false, true},   // remote-linked: every active source
        {"D", false, true},
        {"J", false, true},
        {"F", true, true},    // user-started: some active source
        {"I", true, true},
        {"BCL", true, true},  // photometry
        {"K", true, true},
    };
    for (const auto& c : cases) {
        Rig rig(2, c.edition);
        rig.Cameras({0, 1});
        rig[0].recording = true;
        EXPECT_EQ(rig.controller.IsRecordingRunning(), c.oneOfTwo) << c.edition;
        rig[1].recording = true;
        EXPECT_EQ(rig.controller.IsRecordingRunning(), c.both) << c.edition;
    }
}

TEST(TrackModeController, settings_lock_outside_the_workflow_editions)
{
    Rig rig(2, "BC");
    rig.Cameras({0, 1});
    EXPECT_FALSE(rig.controller.AreSourceSettingsLocked(0));
    EXPECT_TRUE(rig.controller.CanChangeSourceSettings(0));
    // One of two active cameras is not enough: recording locks the settings only when both record.
    AllRecord(rig, {0});
    EXPECT_FALSE(rig.controller.AreSourceSettingsLocked(0)); // not all record
    AllRecord(rig, {1});
    EXPECT_TRUE(rig.controller.IsSourceSettingsLocked(0));
    // Ends the recording, so the lock expected next comes from the armed flag. It holds for source
    // 1 as for any other source.
    rig[0].recording = rig[1].recording = false;
    rig.controller.SetArmed(true);
    EXPECT_TRUE(rig.controller.AreSourceSettingsLocked(1));
    rig.controller.SetArmed(false);

    Rig files(2, "BC");
    files.Files({0, 1});
    EXPECT_TRUE(files.controller.AreSourceSettingsLocked(0)); // behaviour file source, not re-tracking
    files[0].retrack = true;
    EXPECT_FALSE(files.controller.AreSourceSettingsLocked(0));
    // The answer depends on the source asked about. Source 1 is not re-tracking, and is unlocked
    // because its view is not behavioural.
    files[1].behavioral = false;
    EXPECT_FALSE(files.controller.AreSourceSettingsLocked(1));
}

TEST(TrackModeController, settings_lock_in_the_workflow_editions)
{
    for (const char* edition : {"BCL", "BCM", "K", "I"}) {
        // The LED test and fiber window positioning lock the settings only in editions with the
        // letter L or M; in "K" and "I" they have no effect.
        const bool multiWavelength = std::string(edition).find_first_of("LM") != std::string::npos;
        Rig rig(2, edition);
        rig.Files({0, 1});
        // The same active file source is locked in edition "BC", so these editions do not apply
        // the re-tracking rule for files.
        EXPECT_FALSE(rig.controller.AreSourceSettingsLocked(0)) << edition;
        rig.env.experiment = false;
        EXPECT_TRUE(rig.controller.AreSourceSettingsLocked(0)) << edition;
        // Each condition is put back before the next one is tried, so every lock is shown to come
        // from a single cause.
        rig.env.experiment = true;
        rig.env.ledTest = true;
        EXPECT_EQ(rig.controller.AreSourceSettingsLocked(0), multiWavelength) << edition;
        rig.env.ledTest = false;
        rig.env.fiberWindow = true;
        EXPECT_EQ(rig.controller.AreSourceSettingsLocked(0), multiWavelength) << edition;
        rig.env.fiberWindow = false;
        rig.env.viewedAsRecorded = true;
        EXPECT_FALSE(rig.controller.AreSourceSettingsLocked(0)) << edition; // no recorded sessions
        // Viewing sessions as recorded locks the settings only together with recorded sessions;
        // the check above shows that the view alone does not.
        rig.env.recordedSessions = true;
        EXPECT_TRUE(rig.controller.AreSourceSettingsLocked(0)) << edition;
        // Leaving that view removes its lock while the recorded sessions stay, so the last check
        // sees the effect of the armed flag.
        rig.env.viewedAsRecorded = false;
        rig.controller.SetArmed(true);
        EXPECT_TRUE(rig.controller.AreSourceSettingsLocked(0)) << edition;
    }
}

} // namespace
