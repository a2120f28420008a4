/*
 * Checks how the shapes of an arena and its zones are stored as bytes, read back, and put into a
 * live arena again. Scenes built by hand go through encode and decode, with and without a file,
 * and decoding must reject damaged or out-of-range input without touching the caller's scene. Live
 * arenas are captured into a scene, changed, and restored from it, which works when the zones of
 * both sides match. The edit functions keep a stored scene in step with a live arena, so the tests
 * change the arena first and then call the edit.
 */
#include "vantor3/model/sessionscene.h"

#include "vantor3/model/experiment.h"

#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>

namespace {

// A circle has one radius but the record has two half sizes, so both are set to r.
SessionSceneShape Circle(float x, float y, float r, int op = 3)
{
    SessionSceneShape s;
    s.kind = QVX_ShapeCircle;
    s.operation = op;
    s.centerX = x;
    s.centerY = y;
    s.halfWidth = r;
    s.halfHeight = r;
    return s;
}

SessionSceneShape Triangle()
{
    SessionSceneShape s;
    s.kind = QVX_ShapePolygon;
    s.operation = 0;
    s.angle = 0.0f;
    s.points = {{10.0, 10.0}, {30.0, 10.0}, {20.0, 25.5}};
    return s;
}

// Several tests rely on this exact order: one arena circle, then a static zone holding a circle
// and a triangle, then a dynamic zone with one circle. The byte offsets and shape indexes they
// damage are counted from it.
SessionScene Sample()
{
    SessionScene scene;
    scene.arenaShapes.push_back(Circle(320, 240, 200));
    SessionSceneZone z1;
    z1.kind = QVX_ZoneStatic;
    z1.shapes.push_back(Circle(100, 100, 20));
    z1.shapes.push_back(Triangle());
    SessionSceneZone z2;
    z2.kind = QVX_ZoneDynamic;
    z2.shapes.push_back(Circle(0, 0, 15));
    scene.zones = {z1, z2};
    return scene;
}

// Shifting puts the low byte first whatever the byte order of the host, so the expected bytes do
// not depend on the encoder under test.
void Le32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies the bit pattern of the float; a cast to an integer would turn 1.5 into 1.
void LeF32(std::vector<std::uint8_t>& b, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Le32(b, v);
}

// An arena of source 0 with one circle and two zones (static, dynamic), built for 640x480.
std::unique_ptr<QVX_Arena> LiveArena()
{
    // In the shapes built here the last constructor argument is -1 for a shape of the arena and
    // the zone's index for a shape of a zone.
    auto a = std::make_unique<QVX_Arena>(0);
    a->AddShape(std::make_unique<QVX_CircleShape>(0, 320.f, 240.f, 200.f, 200.f, 0.f, 3, -1));
    auto z = std::make_unique<QVX_BasicZOI>(0);
    z->AddShape(std::make_unique<QVX_RectangleShape>(0, 100.f, 100.f, 20.f, 10.f, 0.f, 3, 0));
    a->AddZone(std::move(z));
    auto d = std::make_unique<QVX_DynamicZOI>(0);
    d->AddShape(std::make_unique<QVX_CircleShape>(0, 50.f, 50.f, 15.f, 15.f, 0.f, 3, 1));
    a->AddZone(std::move(d));
    a->RebuildAll(640, 480);
    return a;
}

} // namespace

TEST(SessionScene, golden_bytes_of_one_arena_circle_and_one_polygon_zone)
{
    SessionScene scene;
    scene.arenaShapes.push_back(Circle(1.5f, 2.0f, 3.0f, 3));
    SessionSceneZone z;
    z.kind = 4;
    SessionSceneShape p;
    p.kind = 3;
    p.operation = 1;
    p.points = {{1.0, 2.0}};
    z.shapes.push_back(p);
    scene.zones.push_back(z);

    std::vector<std::uint8_t> want = {'K', 'T', 'S', 'C', 1, 0, 0, 0};
    Le32(want, 1); // arena shapes
    Le32(want, 1); // zones
    Le32(want, 0); // circle
    Le32(want, 3); // union
    LeF32(want, 1.5f);
    LeF32(want, 2.0f);
    LeF32(want, 3.0f);
    LeF32(want, 3.0f);
    LeF32(want, 0.0f);
    Le32(want, 0); // no points
    Le32(want, 4); // static zone
    Le32(want, 1); // one shape
    Le32(want, 3); // polygon
    Le32(want, 1); // intersection
    // Centre x and y, both half sizes and the angle. The polygon sets none of them, so its
    // defaults must encode as zero.
    for (int i = 0; i < 5; ++i)
        LeF32(want, 0.0f);
    Le32(want, 1); // one point: 1.0, 2.0 as doubles
    for (std::uint8_t b : {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40})
        want.push_back(b);

    const auto bytes = EncodeSessionScene(scene);
    EXPECT_EQ(bytes, want);
    // 16 header bytes, two shape records of 32, 8 for the zone's kind and shape count, and 16 for
    // the one point: 104 bytes.
    EXPECT_EQ(bytes.size(), kSessionSceneHeaderBytes + 2 * kSessionSceneShapeBytes + 8 + 16);
    SessionScene read;
    std::string error;
    ASSERT_TRUE(DecodeSessionScene(want, read, &error)) << error;
    EXPECT_EQ(read, scene);
}

// The header's reserved word is written 0 and not read: a file with other bits there reads as
// the same scene and is written back with 0 (the one place where accepted bytes and their
// re-encoding may differ).
TEST(SessionScene, reserved_header_word_is_ignored_and_written_as_zero)
{
    const auto good = EncodeSessionScene(Sample());
    ASSERT_EQ(good[6], 0);
    ASSERT_EQ(good[7], 0);
    auto marked = good;
    // The version takes bytes 4 and 5, so a bit set in byte 7 leaves it at 1.
    marked[6] = 0x00;
    marked[7] = 0x10;
    SessionScene read;
    std::string error;
    ASSERT_TRUE(DecodeSessionScene(marked, read, &error)) << error;
    EXPECT_EQ(read, Sample());
    EXPECT_EQ(EncodeSessionScene(read), good);
}

TEST(SessionScene, file_round_trip_through_tmp_and_read_only)
{
    norv::test::TempDir dir;
    const std::string path = (dir / "S1.ktsc").string();
    ASSERT_TRUE(WriteSessionSceneFile(path, Sample()));
    // Once the write has succeeded, no temporary file may be left beside the real one.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    SessionScene read;
    std::string error;
    ASSERT_TRUE(ReadSessionSceneFile(path, read, &error)) << error;
    EXPECT_EQ(read, Sample());
    // Rewriting a read-only file works.
    SessionScene empty;
    ASSERT_TRUE(WriteSessionSceneFile(path, empty));
    ASSERT_TRUE(ReadSessionSceneFile(path, read));
    EXPECT_EQ(read, empty);
}

TEST(SessionScene, damaged_files_are_refused_and_leave_the_scene_unchanged)
{
    const auto good = EncodeSessionScene(Sample());
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // Offsets in the encoded sample: version at 4, arena shape count at 8, zone count at 12, arena
    // circle at 16 (operation at 20, point count at 44), first zone at 48. Setting the top byte of
    // a count makes it huge (0x7F000001) or negative (0x80000002). Cutting 3 bytes leaves 29 of
    // the 32 that the last zone's circle needs, so the error is about that zone's shape count.
    const Case cases[] = {
        {"mark", [](auto& b) { b[0] = 'X'; }, "KTSC"},
        {"version", [](auto& b) { b[4] = 2; }, "layout version 2 is not 1"},
        {"cut header", [](auto& b) { b.resize(10); }, "header cut short"},
        {"cut record", [](auto& b) { b.resize(b.size() - 3); }, "zone shape count 1 does not fit"},
        {"trailing", [](auto& b) { b.push_back(0); }, "after the last record"},
        {"huge arena count", [](auto& b) { b[11] = 0x7F; }, "arena shape count"},
        {"negative zone count", [](auto& b) { b[15] = 0x80; }, "zone count"},
        {"shape kind", [](auto& b) { b[16] = 7; }, "shape kind 7"},
        {"operation", [](auto& b) { b[20] = 9; }, "operation 9"},
        {"zone kind", [](auto& b) { b[48] = 6; }, "zone kind 6"},
        {"points on a circle", [](auto& b) { b[44] = 1; }, "point count"},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        SessionScene scene = Sample();
        // Makes the target differ from the sample, so that a decode which filled it before failing
        // would be noticed.
        scene.arenaShapes.pop_back();
        const SessionScene before = scene;
        std::string error;
        EXPECT_FALSE(DecodeSessionScene(bytes, scene, &error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(scene, before) << c.name;
    }
}

TEST(SessionScene, shapes_with_values_out_of_range_are_refused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(SessionScene&)> poison;
    };
    // 1e38 is finite, so a test for NaN and infinity alone would let it through; the decoder must
    // also limit the size of a value. The cases cover the float fields as well as the doubles of
    // polygon points.
    const Case cases[] = {
        {"NaN arena centre", [&](SessionScene& s) { s.arenaShapes[0].centerX = nan; }},
        {"inf zone half size", [&](SessionScene& s) { s.zones[0].shapes[0].halfHeight = inf; }},
        {"1e38 radius", [&](SessionScene& s) { s.zones[1].shapes[0].halfWidth = 1e38f; }},
        {"1e38 angle", [&](SessionScene& s) { s.arenaShapes[0].angle = -1e38f; }},
        {"polygon point 1e38", [&](SessionScene& s) { s.zones[0].shapes[1].points[1].x = 1e38; }},
        {"polygon point NaN", [&](SessionScene& s) { s.zones[0].shapes[1].points[2].y = std::nan(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionScene hostile = Sample();
        c.poison(hostile);
        // Encoding does not refuse these values; the check sits in the decoder, which is where a
        // stored scene comes in.
        const auto bytes = EncodeSessionScene(hostile);
        SessionScene scene;
        std::string error;
        EXPECT_FALSE(DecodeSessionScene(bytes, scene, &error));
        EXPECT_NE(error.find("shape value out of range"), std::string::npos) << error;
        EXPECT_EQ(scene, SessionScene{});
    }
    // Shapes reaching well past the frame are still a scene.
    SessionScene wide = Sample();
    wide.arenaShapes[0].centerX = -5000;
    wide.zones[0].shapes[1].points[0].x = 20000;
    SessionScene read;
    std::string error;
    EXPECT_TRUE(DecodeSessionScene(EncodeSessionScene(wide), read, &error)) << error;
}

TEST(SessionScene, missing_file_is_a_clear_error)
{
    norv::test::TempDir dir;
    SessionScene scene;
    std::string error;
    EXPECT_FALSE(ReadSessionSceneFile((dir / "none.ktsc").string(), scene, &error));
    // The message has to name the file that could not be read.
    EXPECT_NE(error.find("none.ktsc"), std::string::npos);
}

TEST(SessionScene, capture_and_apply_restore_the_geometry)
{
    auto live = LiveArena();
    const SessionScene stored = CaptureSessionScene(live.get());
    ASSERT_EQ(stored.arenaShapes.size(), 1u);
    ASSERT_EQ(stored.zones.size(), 2u);
    EXPECT_EQ(stored.zones[1].kind, QVX_ZoneDynamic);

    // The user moves the zone; applying the stored scene brings it back.
    live->zones[0]->MoveBy(200.f, 0.f, 640, 480);
    // The rectangle is centred on 100, 100 with half sizes 20 and 10. Moved by 200 it spans x 280
    // to 320 and no longer covers its old centre.
    EXPECT_FALSE(live->zones[0]->ContainsPoint(100.f, 100.f));
    ASSERT_EQ(ApplySessionScene(stored, live.get(), 640, 480), SessionSceneFit::Applied);
    EXPECT_TRUE(live->zones[0]->ContainsPoint(100.f, 100.f));
    EXPECT_FALSE(live->zones[0]->ContainsPoint(300.f, 100.f));
    // The left edge is centre minus half width, 100 - 20 = 80, so the zone's bounds were rebuilt
    // along with its shape.
    EXPECT_EQ(live->zones[0]->left, 80);
    EXPECT_EQ(CaptureSessionScene(live.get()), stored);
    // Capturing from no arena gives an empty scene.
    EXPECT_EQ(CaptureSessionScene(nullptr), SessionScene{});
}

TEST(SessionScene, polygon_shapes_come_back_with_their_points)
{
    QVX_Arena arena(0);
    auto z = std::make_unique<QVX_BasicZOI>(0);
    z->grouped = 1;
    arena.AddZone(std::move(z));
    SessionScene scene;
    scene.zones.push_back({QVX_ZoneStatic, {Triangle()}});
    // The live zone has no shapes yet. Applying needs the zones to agree, not their shapes, and
    // the triangle is created from the stored points.
    ASSERT_EQ(ApplySessionScene(scene, &arena, 640, 480), SessionSceneFit::Applied);
    const QVX_BasicZOI& zone = *arena.zones[0];
    ASSERT_EQ(zone.GetShapeCount(), 1);
    EXPECT_TRUE(zone.ContainsPoint(20.f, 15.f));
    EXPECT_FALSE(zone.ContainsPoint(5.f, 5.f));
    EXPECT_EQ(CaptureSessionScene(&arena).zones[0].shapes[0].points, Triangle().points);
}

TEST(SessionScene, mismatching_zones_change_nothing)
{
    auto live = LiveArena();
    const SessionScene before = CaptureSessionScene(live.get());
    SessionScene fewer = Sample();
    fewer.zones.pop_back();
    // One stored zone against two live ones is a mismatch.
    EXPECT_EQ(ApplySessionScene(fewer, live.get(), 640, 480), SessionSceneFit::Mismatch);
    SessionScene swapped = before;
    // The number of zones is right here but static and dynamic are exchanged, so kinds are
    // compared position by position.
    std::swap(swapped.zones[0], swapped.zones[1]);
    EXPECT_EQ(ApplySessionScene(swapped, live.get(), 640, 480), SessionSceneFit::Mismatch);
    EXPECT_EQ(CaptureSessionScene(live.get()), before);
    EXPECT_EQ(ApplySessionScene(Sample(), nullptr, 640, 480), SessionSceneFit::Mismatch);
    // With no arena, a scene that holds nothing still counts as applied, while one with shapes and
    // zones does not.
    EXPECT_EQ(ApplySessionScene(SessionScene{}, nullptr, 640, 480), SessionSceneFit::Applied);
}

TEST(SessionScene, edits_follow_the_live_arena_and_refuse_missing_indexes)
{
    auto live = LiveArena();
    SessionScene scene = CaptureSessionScene(live.get());

    live->AddShape(std::make_unique<QVX_EllipseShape>(0, 10.f, 10.f, 5.f, 3.f, 0.f, 0, -1));
    // The edit takes the newest shape from the live arena, so the shape must be added there before
    // this call.
    ASSERT_TRUE(EditAddArenaShape(scene, *live));
    EXPECT_EQ(scene.arenaShapes.back().kind, QVX_ShapeEllipse);

    live->zones[1]->AddShape(std::make_unique<QVX_CircleShape>(0, 5.f, 5.f, 2.f, 2.f, 0.f, 3, 1));
    ASSERT_TRUE(EditAddZoneShape(scene, *live, 1));
    EXPECT_EQ(scene.zones[1].shapes.size(), 2u);
    // The arena has zones 0 and 1 at this point, so index 2 is refused.
    EXPECT_FALSE(EditAddZoneShape(scene, *live, 2));

    auto z = std::make_unique<QVX_BasicZOI>(0);
    z->AddShape(std::make_unique<QVX_RectangleShape>(0, 1.f, 1.f, 1.f, 1.f, 0.f, 3, 2));
    live->AddZone(std::move(z));
    ASSERT_TRUE(EditAddZone(scene, *live));
    EXPECT_EQ(scene.zones.size(), 3u);

    // The removals work on the stored scene alone. Indexes refer to the lists as they are at that
    // moment, so an earlier removal changes which index is the last valid one.
    EXPECT_TRUE(EditRemoveZoneShape(scene, 1, 0));
    EXPECT_EQ(scene.zones[1].shapes.size(), 1u);
    EXPECT_FALSE(EditRemoveZoneShape(scene, 1, 5));
    // Removes the shapes but keeps the zone: of the three zones, two are left only after the next
    // removal.
    EXPECT_TRUE(EditRemoveAllZoneShapes(scene, 1));
    EXPECT_TRUE(scene.zones[1].shapes.empty());
    EXPECT_TRUE(EditRemoveZone(scene, 0));
    EXPECT_EQ(scene.zones.size(), 2u);
    EXPECT_FALSE(EditRemoveZone(scene, 2));
    EXPECT_TRUE(EditRemoveArenaShape(scene, 0));
    // Two arena shapes became one, so index 1 no longer exists.
    EXPECT_FALSE(EditRemoveArenaShape(scene, 1));
    EXPECT_TRUE(EditRemoveAllArenaShapes(scene));
    EXPECT_TRUE(scene.arenaShapes.empty());
}

TEST(SessionScene, session_record_clear_shapes_empties_both_lists)
{
    QVX_Trial t;
    t.m_scene = Sample();
    // The copy constructor has to carry the scene along; it is compared before the source is
    // cleared.
    QVX_Trial copy(t);
    EXPECT_EQ(copy.m_scene, Sample());
    t.ClearShapes();
    EXPECT_TRUE(t.m_scene.arenaShapes.empty());
    EXPECT_TRUE(t.m_scene.zones.empty());
}
