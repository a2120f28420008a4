/*
 * Checks how the stored scenes and calibrations of sessions travel between their files and the
 * live sources, and how recorded points are replayed into analysis events. The Sessions fixture
 * builds an experiment in a temporary folder with two fake sources; a test then writes session
 * files, calls a loader or an update job and compares the arenas, the files and the sessions'
 * flags. A job takes its kind and indices from the list and posts its progress to the fixture's
 * window, whose queue has to be drained between counts. The replay tests need no files: ReplayRig
 * feeds a processor record by record.
 */
#include "vantor3/processing/sessionload.h"
#include "vantor3/processing/sessionreplay.h"

#include "platform/win/window.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/recorderfiles.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A source as the loaders see it: an arena of its own, a calibration and a recursive lock.
class FakeTarget : public QVX_SessionTarget {
public:
    void LockTarget() override
    {
        m.lock();
        ++locks;
    }
    void UnlockTarget() override { m.unlock(); }
    QVX_Arena* SessionArena() override { return arena.get(); }
    int SessionFrameWidth() const override { return 640; }
    int SessionFrameHeight() const override { return 480; }
    void SessionSceneChanged() override { ++sceneChanges; }
    // With hasCalibration false c is left as it was, which is how a test stands for a source with
    // nothing to save.
    bool GetSessionCalibration(SessionScaleCalibration& c) const override
    {
        if (!hasCalibration)
            return false;
        c = calibration;
        return true;
    }
    void SetSessionCalibration(const SessionScaleCalibration& c) override { calibration = c; }

    // Recursive, so a thread that already holds the lock can take it again without blocking
    // itself.
    std::recursive_mutex m;
    std::unique_ptr<QVX_Arena> arena;
    bool hasCalibration = true;
    SessionScaleCalibration calibration;
    int sceneChanges = 0;
    int locks = 0;
};

// Arena: one circle; zones: a rectangle zone and a dynamic zone.
std::unique_ptr<QVX_Arena> LiveArena(float zoneX = 100.f)
{
    // Sizes are half extents: the rectangle zone spans zoneX - 20 to zoneX + 20 and 90 to 110 in
    // y, so (100, 100) is inside it at the default and outside it at 400. The zone order matters,
    // since tests address the rectangle zone as index 0 and the dynamic zone as index 1.
    auto a = std::make_unique<QVX_Arena>(0);
    a->AddShape(std::make_unique<QVX_CircleShape>(0, 320.f, 240.f, 200.f, 200.f, 0.f, 3, -1));
    auto z = std::make_unique<QVX_BasicZOI>(0);
    z->AddShape(std::make_unique<QVX_RectangleShape>(0, zoneX, 100.f, 20.f, 10.f, 0.f, 3, 0));
    a->AddZone(std::move(z));
    auto d = std::make_unique<QVX_DynamicZOI>(0);
    d->AddShape(std::make_unique<QVX_CircleShape>(0, 50.f, 50.f, 15.f, 15.f, 0.f, 3, 1));
    a->AddZone(std::move(d));
    a->RebuildAll(640, 480);
    return a;
}

// Units and length are enough to tell two calibrations apart; the vertical length is half the
// horizontal, so Calibration(1, 25.0) holds 25 and 12.5.
SessionScaleCalibration Calibration(int units, double length)
{
    SessionScaleCalibration c;
    c.used = 1;
    c.units = units;
    c.type = 1;
    c.barColor = 0x0000FF00u;
    c.horizBarEnds = {10, 20, 300, 20};
    c.horizBarLength = length;
    c.vertBarEnds = {10, 20, 10, 400};
    c.vertBarLength = length / 2;
    return c;
}

// The progress messages a job posted to the test thread's window: (progress, finished).
std::pair<int, int> DrainProgress(HWND w)
{
    // Messages are taken off the queue, so a second call counts just those posted since the first.
    // Ones of another kind for this window are dropped.
    int progress = 0, finished = 0;
    MSG m;
    while (PeekMessageA(&m, w, 0, 0, PM_REMOVE)) {
        if (m.message != kSessionUpdateProgressMessage)
            continue;
        if (m.wParam == 0)
            ++progress;
        else if (m.wParam == 1)
            ++finished;
    }
    return {progress, finished};
}

class Sessions : public ::testing::Test {
protected:
    // Version 4.1.6 keeps scenes and calibrations in the overlay folder; the test of the older
    // rules calls Make again.
    void SetUp() override { Make(4, 1, 6); }
    void TearDown() override
    {
        if (window)
            win::UnregisterWindow(window);
    }

    // Experiment "Exp" with overlays 0 ("Master") and 3 (current); sessions: 0 camera 0
    // recorded, 1 camera 1 recorded, 2 camera 0 not recorded. Both sources hold LiveArena().
    void Make(int major, int minor, int build)
    {
        // Make can run several times in one test. It rebuilds the list and the arenas but leaves
        // the files on disk, so a test that needs other files must write or remove them itself.
        list.Clear();
        list.m_rootFolder = dir.path().string() + "/";
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Exp";
        e->m_versionMajor = static_cast<std::uint8_t>(major);
        e->m_versionMinor = static_cast<std::uint8_t>(minor);
        e->m_versionBuild = static_cast<std::uint16_t>(build);
        QVX_Overlay master, second;
        master.SetId(0);
        master.SetName("Master");
        second.SetId(3);
        second.SetName("Second");
        e->m_overlays = {master, second};
        for (int n = 0; n < 3; ++n) {
            auto t = std::make_unique<QVX_Trial>();
            t->m_sessionNumber = n;
            // A session with no recorded files counts as not recorded: nothing is loaded or
            // written for it, though a job still counts it in its progress.
            t->m_recordedFileCount = n < 2 ? 2 : 0;
            t->m_cameraIndex = static_cast<std::uint16_t>(n == 1 ? 1 : 0);
            t->m_sceneFile = "S" + std::to_string(n) + ".ktsc";
            t->m_calibFile = "S" + std::to_string(n) + ".ktcb";
            e->m_sessions.push_back(std::move(t));
        }
        list.m_experiments.push_back(std::move(e));
        list.SetCurrentExperimentIndex(0);
        // Index 1 is the overlay with id 3. The folder is named by the id, which is why OverlayDir
        // ends in 3 and not in 1.
        list.SetCurrentOverlayIndex(1);
        fs::create_directories(OverlayDir());
        for (auto& t : targets)
            t.arena = LiveArena();
        sources.count = 2;
        // The lambda does no range check, so the code under test has to compare the view with
        // sources.count before it asks.
        sources.target = [this](int v) -> QVX_SessionTarget* { return &targets[v]; };
        // Registered once and kept by later Make calls, so messages from an earlier part of a test
        // stay queued until DrainProgress takes them.
        if (!window)
            window = win::RegisterWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        list.m_jobWindow = window;
    }

    fs::path OverlayDir() const { return dir.path() / "Exp" / "Overlays" / "3"; }
    std::string InOverlay(const std::string& name) const { return (OverlayDir() / name).string(); }
    QVX_Trial& Session(int n) { return *list.GetCurrentExperiment()->m_sessions[n]; }
    SessionScene ReadScene(const std::string& name)
    {
        SessionScene s;
        std::string error;
        EXPECT_TRUE(ReadSessionSceneFile(InOverlay(name), s, &error)) << error;
        return s;
    }
    // Each recorded session's own scene: the live one with its rectangle zone moved to x.
    void WriteStoredScenes(float zoneX)
    {
        auto stored = LiveArena(zoneX);
        for (const char* name : {"S0.ktsc", "S1.ktsc"})
            ASSERT_TRUE(WriteSessionSceneFile(InOverlay(name), CaptureSessionScene(stored.get())));
    }

    norv::test::TempDir dir;
    QVX_ExperimentList list;
    FakeTarget targets[2];
    QVX_SessionSources sources;
    HWND window = nullptr;
};

} // namespace

TEST_F(Sessions, overlay_data_applies_the_sessions_scene_and_calibration_to_its_camera)
{
    // The stored zone lies at 400 and the live one at 100, so the place of the rectangle tells
    // which scene the arena holds.
    WriteStoredScenes(400.f);
    ASSERT_TRUE(WriteSessionCalibrationFile(InOverlay("S1.ktcb"), Calibration(1, 25.0)));
    // Set beforehand to show that a load that succeeds clears it.
    Session(1).m_sceneMismatch = true;

    ASSERT_TRUE(LoadSessionOverlayData(list, 1, sources));
    FakeTarget& t = targets[1];
    EXPECT_TRUE(t.arena->zones[0]->ContainsPoint(400.f, 100.f));
    EXPECT_FALSE(t.arena->zones[0]->ContainsPoint(100.f, 100.f));
    EXPECT_EQ(t.calibration, Calibration(1, 25.0));
    EXPECT_EQ(t.sceneChanges, 1);
    EXPECT_FALSE(Session(1).m_sceneMismatch);
    // The other source is untouched.
    EXPECT_TRUE(targets[0].arena->zones[0]->ContainsPoint(100.f, 100.f));
}

TEST_F(Sessions, sessions_without_recording_or_beyond_the_sources_load_nothing)
{
    WriteStoredScenes(400.f);
    EXPECT_FALSE(LoadSessionOverlayData(list, 2, sources));  // not recorded
    EXPECT_FALSE(LoadSessionOverlayData(list, 7, sources));  // no such session
    // targets[1] still exists, so the refusal comes from the count alone.
    sources.count = 1;
    EXPECT_FALSE(LoadSessionOverlayData(list, 1, sources));  // camera 1 of one source
    EXPECT_TRUE(targets[1].arena->zones[0]->ContainsPoint(100.f, 100.f));
    list.SetCurrentOverlayIndex(-1);
    EXPECT_EQ(SessionSceneFolder(list), "");
    EXPECT_FALSE(LoadSessionOverlayData(list, 0, sources));
}

TEST_F(Sessions, missing_damaged_and_mismatching_scenes_set_the_flags_and_keep_the_arena)
{
    // Session 0: no file. Session 1: damaged file.
    std::vector<std::uint8_t> junk = {'K', 'T', 'S', 'C', 1, 0};
    // A file that exists but cannot be read sets the mismatch flag, not the missing one.
    ASSERT_TRUE(WriteFileReplacing(InOverlay("S1.ktsc"), junk, nullptr));
    const SessionScene before0 = CaptureSessionScene(targets[0].arena.get());
    EXPECT_FALSE(LoadSessionOverlayData(list, 0, sources));
    EXPECT_TRUE(Session(0).m_sceneMissing);
    EXPECT_FALSE(Session(0).m_sceneMismatch);
    EXPECT_FALSE(LoadSessionOverlayData(list, 1, sources));
    EXPECT_TRUE(Session(1).m_sceneMismatch);
    EXPECT_TRUE(list.HasMissingSessionScenes());
    EXPECT_TRUE(list.HasUnreadableSessionScenes());
    EXPECT_EQ(CaptureSessionScene(targets[0].arena.get()), before0);

    // A stored scene with one zone fewer than the arena.
    SessionScene fewer = CaptureSessionScene(LiveArena(400.f).get());
    // The file is well formed, but its zones cannot be paired one to one with the arena's two. Its
    // remaining zone lies at 400, so the comparison with before0 also shows that nothing was
    // applied halfway.
    fewer.zones.pop_back();
    ASSERT_TRUE(WriteSessionSceneFile(InOverlay("S0.ktsc"), fewer));
    EXPECT_FALSE(LoadSessionOverlayData(list, 0, sources));
    EXPECT_TRUE(Session(0).m_sceneMismatch);
    EXPECT_EQ(CaptureSessionScene(targets[0].arena.get()), before0);
}

TEST_F(Sessions, version_4_1_1_reads_the_scene_from_the_experiment_folder_and_no_calibration)
{
    Make(4, 1, 1);
    auto stored = LiveArena(400.f);
    ASSERT_TRUE(WriteSessionSceneFile((dir.path() / "Exp" / "S0.ktsc").string(), CaptureSessionScene(stored.get())));
    // Lies where version 4.1.6 looks, and must be ignored here: the calibration stays at its
    // defaults.
    ASSERT_TRUE(WriteSessionCalibrationFile(InOverlay("S0.ktcb"), Calibration(1, 25.0)));
    EXPECT_EQ(SessionCalibrationFolder(list), "");
    ASSERT_TRUE(LoadSessionOverlayData(list, 0, sources));
    EXPECT_TRUE(targets[0].arena->zones[0]->ContainsPoint(400.f, 100.f));
    EXPECT_EQ(targets[0].calibration, SessionScaleCalibration{});
    // Older experiments have no session scenes at all.
    Make(4, 1, 0);
    // The 4.1.1 scene file is still in the experiment folder, so it is the version that refuses
    // the load.
    EXPECT_FALSE(LoadSessionOverlayData(list, 0, sources));
}

TEST_F(Sessions, check_session_scenes_marks_each_kind_of_problem)
{
    WriteStoredScenes(400.f);
    targets[1].arena->DeleteZone(1);  // source 1 now has one zone, its session's file two
    CheckSessionScenes(list, true, sources);
    EXPECT_FALSE(Session(0).m_sceneMissing || Session(0).m_sceneMismatch);
    EXPECT_TRUE(Session(1).m_sceneMismatch);
    EXPECT_FALSE(Session(2).m_sceneMissing);  // not recorded: not checked

    fs::remove(InOverlay("S0.ktsc"));
    CheckSessionScenes(list, true, sources);
    EXPECT_TRUE(Session(0).m_sceneMissing);

    // With false the flags are cleared without regard to the files: S0.ktsc is still gone here.
    CheckSessionScenes(list, false, sources);
    EXPECT_FALSE(list.HasMissingSessionScenes());
    EXPECT_FALSE(list.HasUnreadableSessionScenes());
}

TEST_F(Sessions, update_kinds_carry_live_edits_into_every_recorded_session)
{
    // zone and shape are the indices the job reads from the list, with -1 where the kind does not
    // use one. liveEdit changes the arenas before the job; expectEdit makes the matching change to
    // the scene that the files should then hold.
    struct Case {
        int kind, zone, shape;
        std::function<void(QVX_Arena&)> liveEdit;
        std::function<void(SessionScene&)> expectEdit;
    };
    const auto addArenaShape = [](QVX_Arena& a) {
        a.AddShape(std::make_unique<QVX_EllipseShape>(0, 10.f, 10.f, 5.f, 3.f, 0.f, 0, -1));
    };
    // Kinds 1 to 3 append what was just added to the live arena: an arena shape, a zone, or a
    // shape of the given zone. Kinds 4 to 8 remove by index and need no live change, hence the
    // null liveEdit: 4 and 5 remove one or all arena shapes, 6 a zone, 7 and 8 one or all shapes
    // of a zone.
    const Case cases[] = {
        {1, -1, -1, addArenaShape,
         [](SessionScene& s) {
             SessionSceneShape e;
             e.kind = QVX_ShapeEllipse;
             e.operation = 0;
             e.centerX = e.centerY = 10.f;
             e.halfWidth = 5.f;
             e.halfHeight = 3.f;
             s.arenaShapes.push_back(e);
         }},
        {2, -1, -1,
         [](QVX_Arena& a) {
             auto z = std::make_unique<QVX_BasicZOI>(0);
             z->AddShape(std::make_unique<QVX_CircleShape>(0, 7.f, 8.f, 4.f, 4.f, 0.f, 3, 2));
             a.AddZone(std::move(z));
         },
         [](SessionScene& s) {
             SessionSceneShape c;
             c.centerX = 7.f;
             c.centerY = 8.f;
             c.halfWidth = c.halfHeight = 4.f;
             s.zones.push_back({QVX_ZoneStatic, {c}});
         }},
        {3, 1, -1,
         [](QVX_Arena& a) {
             a.zones[1]->AddShape(std::make_unique<QVX_CircleShape>(0, 1.f, 2.f, 3.f, 3.f, 0.f, 1, 1));
         },
         [](SessionScene& s) {
             SessionSceneShape c;
             c.operation = 1;
             c.centerX = 1.f;
             c.centerY = 2.f;
             c.halfWidth = c.halfHeight = 3.f;
             s.zones[1].shapes.push_back(c);
         }},
        {4, -1, 0, nullptr, [](SessionScene& s) { s.arenaShapes.erase(s.arenaShapes.begin()); }},
        {5, -1, -1, nullptr, [](SessionScene& s) { s.arenaShapes.clear(); }},
        {6, 0, -1, nullptr, [](SessionScene& s) { s.zones.erase(s.zones.begin()); }},
        {7, 0, 0, nullptr, [](SessionScene& s) { s.zones[0].shapes.clear(); }},
        {8, 1, -1, nullptr, [](SessionScene& s) { s.zones[1].shapes.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        Make(4, 1, 6);
        WriteStoredScenes(400.f);
        // The stored zone sits at 400 and the live one at 100. A job that saved the whole live
        // scene in place of the one change would bring back 100 and fail the comparison.
        SessionScene want = CaptureSessionScene(LiveArena(400.f).get());
        c.expectEdit(want);
        // Both arenas get the edit, since each session takes it from the source it was recorded
        // on.
        if (c.liveEdit)
            for (auto& t : targets)
                c.liveEdit(*t.arena);
        list.m_updateKind = c.kind;
        list.m_updateZone = c.zone;
        list.m_updateShape = c.shape;
        ASSERT_TRUE(list.BeginSessionUpdateJob(window));
        ASSERT_TRUE(RunSessionUpdate(list, sources));
        EXPECT_EQ(ReadScene("S0.ktsc"), want);
        EXPECT_EQ(ReadScene("S1.ktsc"), want);
        EXPECT_FALSE(fs::exists(InOverlay("S2.ktsc")));  // not recorded
        EXPECT_FALSE(fs::exists(InOverlay("S0.ktsc.tmp")));
        // All three sessions count towards the progress, the unrecorded one too, and the finished
        // message comes once.
        EXPECT_EQ(DrainProgress(window), std::make_pair(3, 1));
        EXPECT_EQ(list.m_jobCounter.load(), 3u);
        EXPECT_FALSE(list.HasUnreadableSessionScenes());
    }
}

TEST_F(Sessions, rewrite_from_live_repairs_flags_and_edits_on_bad_files_leave_them)
{
    // Kind 0 writes each session's scene from its own source's live arena.
    targets[1].arena = LiveArena(250.f);
    Session(0).m_sceneMissing = true;
    list.m_updateKind = 0;
    ASSERT_TRUE(RunSessionUpdate(list, sources));
    EXPECT_EQ(ReadScene("S0.ktsc"), CaptureSessionScene(LiveArena().get()));
    EXPECT_EQ(ReadScene("S1.ktsc"), CaptureSessionScene(LiveArena(250.f).get()));
    EXPECT_FALSE(Session(0).m_sceneMissing);

    // Removing zone 5, which no session has, changes no file and marks the sessions.
    const auto before = fs::last_write_time(InOverlay("S0.ktsc"));
    list.m_updateKind = 6;
    list.m_updateZone = 5;
    // The job returns true once it has run; a session that could not take the edit shows it in its
    // flag.
    ASSERT_TRUE(RunSessionUpdate(list, sources));
    EXPECT_EQ(ReadScene("S0.ktsc"), CaptureSessionScene(LiveArena().get()));
    // Equal content would not reveal a rewrite with the same bytes, so the time is compared too.
    EXPECT_EQ(fs::last_write_time(InOverlay("S0.ktsc")), before);
    EXPECT_TRUE(Session(0).m_sceneMismatch);

    // An edit on a missing file marks the session missing and creates nothing.
    fs::remove(InOverlay("S1.ktsc"));
    list.m_updateKind = 5;
    ASSERT_TRUE(RunSessionUpdate(list, sources));
    EXPECT_FALSE(fs::exists(InOverlay("S1.ktsc")));
    EXPECT_TRUE(Session(1).m_sceneMissing);
    // Empties the queue so that the (0, 0) below counts the refused kinds alone.
    DrainProgress(window);

    // A kind outside 0 to 10 does nothing and posts nothing.
    list.m_updateKind = 11;
    EXPECT_FALSE(RunSessionUpdate(list, sources));
    list.m_updateKind = -1;
    EXPECT_FALSE(RunSessionUpdate(list, sources));
    EXPECT_EQ(DrainProgress(window), std::make_pair(0, 0));
}

TEST_F(Sessions, calibration_kinds_rewrite_and_update_units)
{
    targets[0].calibration = Calibration(0, 40.0);
    targets[1].calibration = Calibration(0, 60.0);
    list.m_updateKind = 9;
    ASSERT_TRUE(RunSessionUpdate(list, sources));
    SessionScaleCalibration c;
    ASSERT_TRUE(ReadSessionCalibrationFile(InOverlay("S0.ktcb"), c));
    EXPECT_EQ(c, Calibration(0, 40.0));
    ASSERT_TRUE(ReadSessionCalibrationFile(InOverlay("S1.ktcb"), c));
    EXPECT_EQ(c, Calibration(0, 60.0));
    EXPECT_FALSE(fs::exists(InOverlay("S2.ktcb")));

    // Kind 10 takes only units and type from the live calibration.
    targets[0].calibration = Calibration(1, 99.0);
    // The live bars are now 99 long and the stored ones 40, so a file that took more than units
    // and type would show it.
    targets[0].calibration.type = 0;
    list.m_updateKind = 10;
    ASSERT_TRUE(RunSessionUpdate(list, sources));
    ASSERT_TRUE(ReadSessionCalibrationFile(InOverlay("S0.ktcb"), c));
    SessionScaleCalibration want = Calibration(0, 40.0);
    want.units = 1;
    want.type = 0;
    EXPECT_EQ(c, want);
    EXPECT_EQ(DrainProgress(window), std::make_pair(6, 2));

    // A source without calibration writes nothing.
    fs::remove(InOverlay("S1.ktcb"));
    targets[1].hasCalibration = false;
    list.m_updateKind = 9;
    ASSERT_TRUE(RunSessionUpdate(list, sources));
    EXPECT_FALSE(fs::exists(InOverlay("S1.ktcb")));
}

TEST_F(Sessions, copy_overlay_folder_saves_the_live_scene_as_the_sessions_own)
{
    WriteStoredScenes(400.f);
    // Moves the live zone from 100 to 150, which sets it apart from both a fresh LiveArena and the
    // stored 400.
    targets[0].arena->zones[0]->MoveBy(50.f, 0.f, 640, 480);
    targets[0].calibration = Calibration(1, 12.5);
    Session(0).m_sceneMismatch = true;
    ASSERT_TRUE(CopyOverlayFolder(list, 0, sources));
    EXPECT_EQ(ReadScene("S0.ktsc"), CaptureSessionScene(targets[0].arena.get()));
    SessionScaleCalibration c;
    ASSERT_TRUE(ReadSessionCalibrationFile(InOverlay("S0.ktcb"), c));
    EXPECT_EQ(c, Calibration(1, 12.5));
    EXPECT_FALSE(Session(0).m_sceneMismatch);
    // Session 1 keeps its own file.
    EXPECT_EQ(ReadScene("S1.ktsc"), CaptureSessionScene(LiveArena(400.f).get()));
    EXPECT_FALSE(CopyOverlayFolder(list, 2, sources));
    EXPECT_FALSE(CopyOverlayFolder(list, -1, sources));

    // SaveSessionCalibration writes only the calibration.
    targets[1].calibration = Calibration(0, 3.0);
    ASSERT_TRUE(SaveSessionCalibration(list, 1, sources));
    ASSERT_TRUE(ReadSessionCalibrationFile(InOverlay("S1.ktcb"), c));
    EXPECT_EQ(c, Calibration(0, 3.0));
}

TEST_F(Sessions, load_session_zones_records_the_scene_session)
{
    WriteStoredScenes(400.f);
    LoadSessionZones(list, 0, sources);
    EXPECT_EQ(list.GetCurrentExperiment()->m_sceneSession, 0);
    EXPECT_TRUE(targets[0].arena->zones[0]->ContainsPoint(400.f, 100.f));
    LoadSessionZones(list, -1, sources);
    EXPECT_EQ(list.GetCurrentExperiment()->m_sceneSession, -1);
    // A number that names no session, below or above the range, leaves the scene session at -1.
    LoadSessionZones(list, 9, sources);
    EXPECT_EQ(list.GetCurrentExperiment()->m_sceneSession, -1);
}

TEST_F(Sessions, processor_target_applies_the_scene_to_the_processors_arena)
{
    QVX_SourceProcessor p(0, CVantorEdition());
    {
        // The block releases the lock once the arena is built, before the loaders use the target.
        QVX_ProcessorLock lock(p);
        p.AddArenaCircle(320.f, 240.f, 200.f, 200.f, 0.f, 3);
        QVX_BasicZOI* z = p.AddStaticZone();
        ASSERT_NE(z, nullptr);
        p.AddZoneRectangle(0, 100.f, 100.f, 20.f, 10.f, 0.f, 3);
    }
    QVX_ProcessorSessionTarget target(p);
    SessionScaleCalibration seen;
    // The first hook supplies 5.0 and the file below holds 7.0, which tells the two directions
    // apart: the load must hand 7.0 to the second hook, and the copy must save the 5.0 of the
    // first.
    target.SetCalibrationHooks([](SessionScaleCalibration& c) { c = Calibration(1, 5.0); return true; },
                               [&seen](const SessionScaleCalibration& c) { seen = c; });
    SessionScene scene = CaptureSessionScene(p.GetArena());
    scene.zones[0].shapes[0].centerX = 300.f;
    ASSERT_TRUE(WriteSessionSceneFile(InOverlay("S0.ktsc"), scene));
    ASSERT_TRUE(WriteSessionCalibrationFile(InOverlay("S0.ktcb"), Calibration(0, 7.0)));
    sources.count = 1;
    sources.target = [&target](int) -> QVX_SessionTarget* { return &target; };
    ASSERT_TRUE(LoadSessionOverlayData(list, 0, sources));
    EXPECT_TRUE(p.GetZone(0)->ContainsPoint(300.f, 100.f));
    EXPECT_EQ(p.GetZone(0)->left, 280);
    EXPECT_EQ(seen, Calibration(0, 7.0));
    ASSERT_TRUE(CopyOverlayFolder(list, 0, sources));
    SessionScaleCalibration c;
    ASSERT_TRUE(ReadSessionCalibrationFile(InOverlay("S0.ktcb"), c));
    EXPECT_EQ(c, Calibration(1, 5.0));
}

namespace {

RecordingZone Fiber(float x, float y, float r)
{
    RecordingZone z;
    z.name = "F";
    RecordingZoneShape s;
    s.kind = QVX_ShapeCircle;
    s.operation = QVX_OpUnion;
    s.centreX = x;
    s.centreY = y;
    s.halfX = s.halfY = r;
    z.shapes.push_back(s);
    return z;
}

} // namespace

TEST_F(Sessions, photometry_zones_come_from_the_data_files_zone_block)
{
    // Session 0 recorded its 465 nm view on source 1 with two fibers.
    Session(0).m_view465 = 1;
    Session(0).m_photo465File = "Session0_465nm.ktpt";
    RecordingZone second = Fiber(0, 0, 0);
    RecordingZoneShape poly;
    poly.kind = QVX_ShapePolygon;
    poly.operation = QVX_OpUnion;
    poly.points = {{300, 300}, {340, 300}, {320, 340}};
    second.shapes = {poly};
    auto bytes = recfile::EncodeDataHeaderV5(1, {Fiber(200, 150, 30), second});
    const auto record = recfile::EncodeDataRecord(0, 0.0, std::vector<std::int32_t>{1, 2});
    // Taken before the record is appended, so header ends where the first record would begin.
    const std::size_t headerBytes = bytes.size();
    bytes.insert(bytes.end(), record.begin(), record.end());

    std::vector<SessionSceneZone> zones;
    std::string error;
    std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + static_cast<long>(headerBytes));
    ASSERT_TRUE(DecodePhotometryZoneBlock(header, zones, &error)) << error;
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].shapes[0].centerX, 200.f);
    EXPECT_EQ(zones[1].shapes[0].points.size(), 3u);

    ASSERT_TRUE(WriteFileReplacing((dir.path() / "Exp" / "Session0_465nm.ktpt").string(), header, nullptr));
    ASSERT_TRUE(ReadSessionPhotometryZones(list, 0, sources));
    FakeTarget& t = targets[1];
    // (200, 170) is 20 from the centre of a fiber with radius 30. The old rectangle at (100, 100)
    // must be gone, as the two fibers take the place of the arena's two zones.
    EXPECT_TRUE(t.arena->zones[0]->ContainsPoint(200.f, 170.f));
    EXPECT_FALSE(t.arena->zones[0]->ContainsPoint(100.f, 100.f));
    EXPECT_TRUE(t.arena->zones[1]->ContainsPoint(320.f, 310.f));
    EXPECT_EQ(t.arena->GetShapeCount(), 1);  // the arena's own shapes stay
    EXPECT_EQ(t.sceneChanges, 1);

    // Damaged blocks are refused with a reason; a version 4 file has no zones.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // The zone count fills bytes 8 to 11 and the first zone starts at 12, with its shape count at
    // 80 to 83 and its first shape at 100. Writing 0x40 into the top byte of the zone count turns
    // 2 into 0x40000002, far more than the block holds. Cutting 5 bytes reaches into the polygon,
    // which comes last.
    const Case cases[] = {
        {"version 4", [](auto& b) { b[0] = 4; }, "version 4"},
        {"zone count", [](auto& b) { b[11] = 0x40; }, "zone count"},
        {"shape count", [](auto& b) { b[8 + 4 + 68 + 3] = 0x40; }, "shape count"},
        {"shape mark", [](auto& b) { b[8 + 4 + 88] = 'X'; }, "damaged"},
        {"cut", [](auto& b) { b.resize(b.size() - 5); }, "polygon"},
    };
    for (const Case& c : cases) {
        auto damaged = header;
        c.damage(damaged);
        // Starts with one zone so that the size check below shows that a refused block leaves the
        // output alone.
        std::vector<SessionSceneZone> out = {SessionSceneZone{}};
        EXPECT_FALSE(DecodePhotometryZoneBlock(damaged, out, &error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out.size(), 1u) << c.name;
    }

    // A fiber shape or polygon point beyond any frame, or not a number, is damage.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Hostile {
        const char* name;
        std::function<void(RecordingZone&)> poison;
    };
    // 1e38 is a finite float, so a check for NaN and infinity alone would let it through; the
    // range has to be checked as well. The polygon cases damage different points, the second and
    // the first, so looking at one point is not enough.
    const Hostile hostile[] = {
        {"NaN centre", [&](RecordingZone& z) { z.shapes[0].centreX = nan; }},
        {"inf radius", [&](RecordingZone& z) { z.shapes[0].halfY = inf; }},
        {"1e38 radius", [&](RecordingZone& z) { z.shapes[0].halfX = 1e38f; }},
        {"1e38 angle", [&](RecordingZone& z) { z.shapes[0].angle = 1e38f; }},
        {"polygon point 1e38", [&](RecordingZone& z) { z.shapes = {poly}; z.shapes[0].points[1].y = 1e38f; }},
        {"polygon point NaN", [&](RecordingZone& z) { z.shapes = {poly}; z.shapes[0].points[0].x = nan; }},
    };
    for (const Hostile& c : hostile) {
        RecordingZone bad = Fiber(200, 150, 30);
        c.poison(bad);
        // The damaged zone comes second: the message counts zones from 0 and names zone 1, and the
        // good zone before it must not reach the output.
        const auto block = recfile::EncodeDataHeaderV5(1, {Fiber(10, 10, 5), bad});
        std::vector<SessionSceneZone> out = {SessionSceneZone{}};
        EXPECT_FALSE(DecodePhotometryZoneBlock(block, out, &error)) << c.name;
        EXPECT_NE(error.find("zone 1: shape 0 holds a value out of range"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out.size(), 1u) << c.name;
    }

    // A file whose fiber count differs from the view's changes nothing.
    auto one = recfile::EncodeDataHeaderV5(1, {Fiber(10, 10, 5)});
    ASSERT_TRUE(WriteFileReplacing((dir.path() / "Exp" / "Session0_465nm.ktpt").string(), one, nullptr));
    const SessionScene before = CaptureSessionScene(t.arena.get());
    EXPECT_FALSE(ReadSessionPhotometryZones(list, 0, sources));
    EXPECT_EQ(CaptureSessionScene(t.arena.get()), before);
}

// ---- replay ----------------------------------------------------------------------------------------

namespace {

// A processor with zones A and B, one sequence that runs from A to B, and one event on zone A and
// one on the sequence. The event pointers are not owned here; they refer to the processor's events
// and are read after each Run.
struct ReplayRig {
    ReplayRig() : p(0, CVantorEdition())
    {
        QVX_ProcessorLock lock(p);
        p.AddStaticZone();
        p.AddZoneRectangle(0, 120.f, 110.f, 20.f, 10.f, 0.f, 3);  // A: 100..140 x 100..120
        p.AddStaticZone();
        p.AddZoneRectangle(1, 220.f, 110.f, 20.f, 10.f, 0.f, 3);  // B: 200..240 x 100..120
        p.AddZoneSequence();
        // The two calls make two steps of sequence 0; the next two then set them to zone 0 (A) and
        // zone 1 (B).
        p.AddSequenceZone(0);
        p.AddSequenceZone(0);
        p.SetSequenceZone(0, 0, 0);
        p.SetSequenceZone(0, 1, 1);
        zoneEvent = p.AddAnalysisEvent();
        zoneEvent->target = 0;
        zoneEvent->zone = 0;
        zoneEvent->activeLed = 1;
        seqEvent = p.AddAnalysisEvent();
        // With target 1, zone is the index of a sequence; with target 0 it is that of a zone.
        seqEvent->target = 1;
        seqEvent->zone = 0;
        seqEvent->activeLed = 1;
    }
    // Replays LED 1's positions (LED 0 is never found), one record per second.
    void Run(const std::vector<QVX_PolyPoint>& path)
    {
        QVX_GroupReplay replay(p);
        // The totals live in the processor's events and outlast this replay object, so without the
        // reset a second Run would add to the first.
        replay.ResetReplayObjects();
        QVX_TrackHeaderValues h;
        // Kind 1 with two points holds one x, y pair per LED; (-1, -1) marks an LED that was not
        // found.
        h.kind = 1;
        h.pointCount = 2;
        for (std::size_t k = 0; k < path.size(); ++k) {
            const float pts[4] = {-1.f, -1.f, static_cast<float>(path[k].x), static_cast<float>(path[k].y)};
            replay.ReplayRecord(pts, h);
            // Follows ReplayRecord, because the events are judged on the positions of the record
            // just replayed.
            replay.UpdateAnalysisEvents(static_cast<double>(k));
        }
        replay.FinishSequences();
    }
    QVX_SourceProcessor p;
    QVX_TrackEventAnal* zoneEvent = nullptr;
    QVX_TrackEventAnal* seqEvent = nullptr;
};

} // namespace

TEST(GroupReplay, zone_events_count_entries_time_length_and_latency)
{
    ReplayRig rig;
    // The point is in A at 1 and 2, out at 3, lost at 4, back at 5, lost at 6 and in again at 7.
    // That makes two entries, at 1 and 5, and the latency is the time of the first. The step from
    // 2 to 3 adds nothing, since it ends outside.
    rig.Run({{50, 50}, {120, 110}, {130, 110}, {200, 200}, {-1, -1}, {110, 110}, {-1, -1}, {112, 110}});
    const QVX_TrackEventAnal& e = *rig.zoneEvent;
    EXPECT_EQ(e.entries, 2);
    EXPECT_DOUBLE_EQ(e.latency, 1.0);
    // Inside from 1 to 2 (10 px); the record at 6 without the point adds nothing but keeps the
    // state, so 7 is no new entry and adds its own second and the 2 px from 5.
    EXPECT_DOUBLE_EQ(e.timeInside, 2.0);
    EXPECT_DOUBLE_EQ(e.trackLengthInside, 12.0);
    // A second replay starts from zero.
    rig.Run({{50, 50}});
    EXPECT_EQ(rig.zoneEvent->entries, 0);
    EXPECT_EQ(rig.zoneEvent->timeInside, 0.0);
}

TEST(GroupReplay, sequence_events_complete_in_order_and_drop_open_runs)
{
    ReplayRig rig;
    // A at 1, between at 2, B at 3: one completion of 2 s and 100 px; B out of order (5) starts
    // nothing; A again at 6 opens a run that the end drops.
    rig.Run({{50, 50}, {120, 110}, {170, 110}, {220, 110}, {50, 50}, {220, 110}, {120, 110}});
    const QVX_TrackEventAnal& s = *rig.seqEvent;
    EXPECT_EQ(s.entries, 1);
    // Latency is the time of completion at B, not of the start at A: 3 and not 1.
    EXPECT_DOUBLE_EQ(s.latency, 3.0);
    EXPECT_DOUBLE_EQ(s.timeInside, 2.0);
    EXPECT_DOUBLE_EQ(s.trackLengthInside, 100.0);
    EXPECT_EQ(s.inside, 0);
}

TEST(GroupReplay, step_distance_follows_the_global_elements_point)
{
    ReplayRig rig;
    QVX_GroupReplay replay(rig.p);
    QVX_AnalElemBasic global;
    QVX_TrackHeaderValues h;
    h.kind = 1;
    h.pointCount = 2;
    QVX_PolyPoint prev{-1, -1};
    const float a[4] = {0.f, 0.f, 10.f, 0.f};
    const float b[4] = {0.f, 4.f, 10.f, 4.f};
    const float lost[4] = {-1.f, -1.f, -1.f, -1.f};
    EXPECT_EQ(replay.StepDistance(prev, a, h, global), 0.0);  // no previous point
    EXPECT_EQ(prev.x, 5.0);                                   // averaged centre
    // The centre moves from (5, 0) to (5, 4); each call leaves its own point in prev for the next.
    EXPECT_DOUBLE_EQ(replay.StepDistance(prev, b, h, global), 4.0);
    EXPECT_EQ(replay.StepDistance(prev, lost, h, global), 0.0);
    // A lost point makes prev missing, so the step after it is 0 too instead of a jump across the
    // gap.
    EXPECT_LT(prev.x, 0.0);
    global.m_averagedCentre = 0;
    global.m_led = 1;
    EXPECT_EQ(replay.StepDistance(prev, a, h, global), 0.0);
    EXPECT_EQ(prev.x, 10.0);
    global.m_led = 5;  // no such LED: missing
    EXPECT_EQ(replay.StepDistance(prev, b, h, global), 0.0);
    h.kind = 3;
    h.pointCount = 1;
    const float body1[2] = {3.f, 4.f};
    const float body2[2] = {6.f, 8.f};
    replay.StepDistance(prev, body1, h, global);
    // From (3, 4) to (6, 8) is 5. The LED index is still 5 here, so a record of kind 3 does not
    // depend on it.
    EXPECT_DOUBLE_EQ(replay.StepDistance(prev, body2, h, global), 5.0);
}

TEST_F(Sessions, stored_names_that_leave_the_overlay_folder_are_not_written)
{
    // Backslashes count as separators: from Exp/Overlays/3 this name leads to Exp/escaped.ktsc.
    Session(0).m_sceneFile = "..\\..\\escaped.ktsc";
    Session(1).m_sceneFile = "/tmp/absolute.ktsc";
    Session(0).m_calibFile = "sub/../../escaped.ktcb";
    list.m_updateKind = 0;
    // Refused names do not fail the job; CopyOverlayFolder, which handles one session, does report
    // them.
    ASSERT_TRUE(RunSessionUpdate(list, sources));
    list.m_updateKind = 9;
    ASSERT_TRUE(RunSessionUpdate(list, sources));
    EXPECT_FALSE(CopyOverlayFolder(list, 0, sources));
    EXPECT_FALSE(fs::exists(dir.path() / "Exp" / "escaped.ktsc"));
    EXPECT_FALSE(fs::exists(dir.path() / "Exp" / "escaped.ktcb"));
    EXPECT_FALSE(fs::exists("/tmp/absolute.ktsc"));
    // A name in a subfolder of the overlay folder is fine.
    fs::create_directories(OverlayDir() / "Scenes");
    Session(0).m_sceneFile = "Scenes\\S0.ktsc";
    EXPECT_TRUE(CopyOverlayFolder(list, 0, sources));
    EXPECT_TRUE(fs::exists(OverlayDir() / "Scenes" / "S0.ktsc"));
}

TEST_F(Sessions, update_job_on_a_worker_posts_to_the_ui_thread_while_it_loads_sessions)
{
    WriteStoredScenes(400.f);
    list.m_updateKind = 0;
    ASSERT_TRUE(list.BeginSessionUpdateJob(window));
    std::thread worker([this] { RunSessionUpdate(list, sources); });
    int progress = 0;
    bool finished = false;
    while (!finished) {
        // The UI thread keeps applying sessions to the same sources meanwhile.
        LoadSessionOverlayData(list, 0, sources);
        MSG m;
        if (!GetMessageA(&m, window, 0, 0))
            break;
        if (m.message == kSessionUpdateProgressMessage) {
            progress += m.wParam == 0;
            // The finished message comes after the progress ones, so the loop has counted all
            // three by then.
            finished = m.wParam == 1;
        }
    }
    // Joined before the checks, so that the files are complete and no thread uses the fixture
    // while it is torn down. A std::thread destroyed while still joinable would also end the
    // program.
    worker.join();
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(list.m_jobCounter.load(), 3u);
    // Session 1 alone is compared. The loads above put the contents of S0.ktsc into source 0, so
    // whether the worker saved its live zone at 100 or the stored one at 400 depends on timing.
    EXPECT_EQ(ReadScene("S1.ktsc"), CaptureSessionScene(LiveArena().get()));
}
