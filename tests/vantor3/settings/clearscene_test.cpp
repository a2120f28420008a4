// Clearing the scene of the live sources before settings are applied.
#include "tests/vantor3/settings/textsettings_fixture.h"

#include "vantor3/devices/metr3d.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// The frame's side of a clearing, recorded in order ("step:source").
class RecordingClearSteps final : public IClearSceneSteps {
public:
    // Steps for one source carry its slot number, as in "layers:0", while global steps are bare
    // words such as "present", so the tests compare whole strings.
    std::vector<std::string> calls;
    // The answer to HasDisplayWindow. It stays false unless a test sets it, and the layer and
    // present steps are then expected to stay away.
    bool display = false;
    // The processor lock is held for every per-source step.
    bool sourceStepsLocked = true;

    void RefreshTrackerColorItems(int s) override { Source("colors", s); }
    void EmptyEventsPane(int s) override { Source("events", s); }
    void EmptyCombinationPane(int s) override { Source("combs", s); }
    void EmptyScenePane(int s) override { Source("scene", s); }
    void ResetSequencesPane(int s) override { Source("seqs", s); }
    void ResetVideoDrawing(int s) override { Source("video", s); }
    bool HasDisplayWindow() override { return display; }
    void ClearDisplayLayers(int s) override { Source("layers", s); }
    void PresentDisplay() override { calls.push_back("present"); }
    void EmptyGlobalCombinationPane() override { calls.push_back("globalcombs"); }
    void EmptyInputEventsPane() override { calls.push_back("inputs"); }
    void ClearEventStatistics() override { calls.push_back("stats"); }
    void ResetCalibrationEngine() override { calls.push_back("calibration"); }
    // Recorded without going through Source, so the lock is not probed here and sourceStepsLocked
    // says nothing about this step.
    void ClearPhotometryGraphs(int s) override { calls.push_back("graphs:" + std::to_string(s)); }

private:
    // Records the step, then probes the lock of the source it names. Slot s must hold a processor.
    void Source(const char* what, int s)
    {
        calls.push_back(std::string(what) + ":" + std::to_string(s));
        QVX_SourceProcessor* p = GetSourceProcessor(s);
        // Another thread cannot take a lock this thread holds: try from one.
        bool taken = false;
        // A critical section lets its owner enter again, so a try on the calling thread would
        // succeed and prove nothing. The join comes before taken is read and keeps the captured
        // locals alive for the thread.
        std::thread([&] {
            if (TryEnterCriticalSection(&p->GetLock())) {
                taken = true;
                LeaveCriticalSection(&p->GetLock());
            }
        }).join();
        // One step that finds the lock free turns this false for the rest of the test. Clearing
        // calls does not set it back.
        sourceStepsLocked = sourceStepsLocked && !taken;
    }
};

class ClearSceneTest : public TextSettingsTest {
protected:
    void TearDown() override
    {
        // The installed pointer refers to ui, which dies with the fixture, so it is withdrawn
        // first and the base class tears down without the recorder.
        SetClearSceneSteps(nullptr);
        TextSettingsTest::TearDown();
    }
    RecordingClearSteps ui;
};

TEST_F(ClearSceneTest, ClearSceneRemovesSceneAndGlobals)
{
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene), options, current));
    // The argument is a number of slots counted from 0, whereas ClearSourceScene takes a slot
    // index. With 0 the loaded zone therefore stays.
    ClearScene(0);  // no source touched, globals go
    EXPECT_EQ(P()->GetZoneCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 0);
    ClearScene(3);  // empty slots are skipped
    EXPECT_EQ(P()->GetArena(), nullptr);
    EXPECT_EQ(P()->GetEventCount(), 0);
    EXPECT_EQ(P()->GetSequenceCount(), 0);
}

TEST_F(ClearSceneTest, every_step_reaches_the_frame_in_order_with_the_source_locked)
{
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene), options, current));
    SetClearSceneSteps(&ui);
    ui.display = true;
    ClearScene(2, false);  // slot 1 has no source: skipped without a step
    // The whole list is compared, so an extra step fails as well: with the calibration flag false,
    // neither "calibration" nor "graphs:0" may appear.
    const std::vector<std::string> expected = {"colors:0", "events:0", "combs:0",      "seqs:0", "scene:0",
                                               "video:0",  "layers:0", "present",      "globalcombs",
                                               "inputs",   "stats"};
    EXPECT_EQ(ui.calls, expected);
    EXPECT_TRUE(ui.sourceStepsLocked);
    EXPECT_EQ(P()->GetArena(), nullptr);
}

TEST_F(ClearSceneTest, global_steps_run_for_no_source_and_the_calibration_only_when_asked)
{
    SetClearSceneSteps(&ui);
    struct Case {
        bool resetCalibration;
        bool calibrationReset;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        ui.calls.clear();
        ClearScene(0, c.resetCalibration);
        const bool reset = std::find(ui.calls.begin(), ui.calls.end(), "calibration") != ui.calls.end();
        EXPECT_EQ(reset, c.calibrationReset) << c.resetCalibration;
        // Looked for in both cases, so that a missing "calibration" cannot merely mean that no
        // global step ran.
        EXPECT_NE(std::find(ui.calls.begin(), ui.calls.end(), "stats"), ui.calls.end());
    }
    // Without the display window nothing is cleared on it or presented; one source's clearing
    // never resets the calibration.
    AddGlobalEventComb();
    // With one combination and one input event present, the zero counts at the end show a removal
    // and not lists that were empty anyway.
    AddInputEvent();
    ui.calls.clear();
    ClearSourceScene(0);
    for (const std::string& call : ui.calls) {
        EXPECT_NE(call, "layers:0");
        EXPECT_NE(call, "present");
        EXPECT_NE(call, "calibration");
    }
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 0);
    EXPECT_EQ(GlobalEventLists().GetInputEventCount(), 0);
}

TEST_F(ClearSceneTest, the_reconstruction_returns_to_its_defaults_on_every_whole_clearing_only)
{
    CMetr3D metr;
    CMetr3D* kept = g_pMetr3D;
    // The global points at a local object until the end of the test. The checks in between are
    // EXPECT, not ASSERT, so a failure cannot return before the old pointer is put back.
    g_pMetr3D = &metr;
    metr.markerConnections.AddConnection();
    ClearSourceScene(0);
    EXPECT_EQ(metr.markerConnections.GetCount(), 1) << "one source's clearing leaves the 3D settings";
    // No source is visited and no calibration reset is asked for, yet the connection goes: being a
    // whole clearing is enough.
    ClearScene(0, false);
    EXPECT_EQ(metr.markerConnections.GetCount(), 0);
    g_pMetr3D = kept;
}

}  // namespace
