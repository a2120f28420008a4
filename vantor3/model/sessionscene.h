// A session's own scene file (.ktsc): the geometry of the arena and of its zones (fibers in a
// photometry view) as they were when the session was recorded or last adjusted. The file holds
// the arena's shapes and, per zone in arena order, the zone's kind and shapes; names, colours
// and the other zone settings stay with the overlay's settings store. Layout: FORMATS.md.
//
// Applying a scene to an arena replaces the arena's shapes and the shapes of every zone by the
// stored ones, so that a session can be analysed with the zones it was recorded with. The
// session-update edits (a shape or zone added or removed in the live scene) are applied to the
// stored scene with the Edit* functions below.
//
// Pure data and functions; the caller holds the lock of the processor that owns the arena.
#pragma once

#include "vantor3/model/polygonclip.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QVX_Arena;
class QVX_BasicZOI;
class QVX_Shape;

struct SessionSceneShape {
    std::int32_t kind = 0;       // 0 circle, 1 ellipse, 2 rectangle, 3 polygon
    std::int32_t operation = 3;  // 0 difference, 1 intersection, 2 exclusive or, 3 union
    float centerX = 0.0f;
    float centerY = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float angle = 0.0f;
    std::vector<QVX_PolyPoint> points;  // polygon points; empty for the other kinds

    bool operator==(const SessionSceneShape&) const = default;
};

// Every value of the shape finite and inside the coordinate bound (plausible.h); a shape read
// from a file that fails this is damaged.
bool IsPlausibleSceneShape(const SessionSceneShape& s);

struct SessionSceneZone {
    std::int32_t kind = 4;  // 4 static zone or fiber, 5 dynamic zone
    std::vector<SessionSceneShape> shapes;

    bool operator==(const SessionSceneZone&) const = default;
};

struct SessionScene {
    std::vector<SessionSceneShape> arenaShapes;
    std::vector<SessionSceneZone> zones;

    bool operator==(const SessionScene&) const = default;
    void Clear()
    {
        arenaShapes.clear();
        zones.clear();
    }
};

constexpr std::uint16_t kSessionSceneVersion = 1;
constexpr std::size_t kSessionSceneHeaderBytes = 16;
constexpr std::size_t kSessionSceneShapeBytes = 32;  // without the polygon points

std::vector<std::uint8_t> EncodeSessionScene(const SessionScene& scene);
// False with a message for a file that is not a scene file, of another layout version, with a
// kind, operation or count out of range, cut short or with bytes after its end; scene is then
// unchanged.
bool DecodeSessionScene(const std::vector<std::uint8_t>& bytes, SessionScene& scene, std::string* error);
// Through "name.tmp", read-only after.
bool WriteSessionSceneFile(const std::string& path, const SessionScene& scene, std::string* error = nullptr);
// False when the file cannot be opened or is damaged; scene is then unchanged.
bool ReadSessionSceneFile(const std::string& path, SessionScene& scene, std::string* error = nullptr);

// The stored form of one shape, of an arena's shapes and zones (a null arena gives the empty
// scene).
SessionSceneShape CaptureSessionShape(const QVX_Shape& shape);
SessionScene CaptureSessionScene(const QVX_Arena* arena);
// A shape of the stored kind for source `sourceIndex` and zone `zoneNumber` (-1 for the arena),
// rasterised; null for a kind outside 0 to 3.
std::unique_ptr<QVX_Shape> MakeSessionShape(const SessionSceneShape& s, int sourceIndex, int zoneNumber,
                                            int outlineWidth);

// Outcome of applying a stored scene to a live arena.
enum class SessionSceneFit {
    Applied,   // the arena now has the stored shapes
    Mismatch,  // the stored zones do not match the arena's (count or kind); nothing changed
};

// Replaces the arena's shapes and every zone's shapes by the stored ones and rebuilds the
// polygons and bounds for a frame of width x height. Nothing changes when the stored zone count
// or a stored zone kind differs from the arena's, or when there is no arena and the scene is not
// empty.
SessionSceneFit ApplySessionScene(const SessionScene& scene, QVX_Arena* arena, int frameWidth, int frameHeight);

// The session-update edits, applied to a stored scene from the live arena. Each returns false,
// changing nothing, when the index it names does not exist in the stored scene or in the arena.
// Kind 1: the arena's last shape appended.
bool EditAddArenaShape(SessionScene& scene, const QVX_Arena& live);
// Kind 2: the arena's last zone with its shapes appended.
bool EditAddZone(SessionScene& scene, const QVX_Arena& live);
// Kind 3: the last shape of live zone `zone` appended to the stored zone.
bool EditAddZoneShape(SessionScene& scene, const QVX_Arena& live, int zone);
// Kind 4: stored arena shape `shape` removed.
bool EditRemoveArenaShape(SessionScene& scene, int shape);
// Kind 5: every stored arena shape removed.
bool EditRemoveAllArenaShapes(SessionScene& scene);
// Kind 6: stored zone `zone` removed.
bool EditRemoveZone(SessionScene& scene, int zone);
// Kind 7: shape `shape` of stored zone `zone` removed.
bool EditRemoveZoneShape(SessionScene& scene, int zone, int shape);
// Kind 8: every shape of stored zone `zone` removed.
bool EditRemoveAllZoneShapes(SessionScene& scene, int zone);
