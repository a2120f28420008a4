/*
 * Keeps the shapes of an arena and its zones as a SessionScene and moves them between the live
 * arena, that plain copy and a byte format. CaptureSessionScene copies out of the arena,
 * EncodeSessionScene and DecodeSessionScene translate to and from bytes, and ApplySessionScene
 * puts a stored scene back into an arena with the same zones. The Edit functions repeat a single
 * change on a stored scene; those that add copy the last entry of the live arena, so the live
 * change has to come first. Decoding checks counts against the bytes left before it allocates.
 */
#include "vantor3/model/sessionscene.h"

#include "vantor3/core/plausible.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/lebytes.h"
#include "vantor3/model/shape.h"
#include "vantor3/model/zone.h"

#include <cstring>

namespace {

// Four characters without a terminating zero, so compare with memcmp and a length, not as a
// string.
constexpr char kMagic[4] = {'K', 'T', 'S', 'C'};

using qvx_le::PutF32;
using qvx_le::PutF64;
using qvx_le::PutI32;
using qvx_le::PutU16;
using qvx_le::Reader;

// A record is 32 bytes (kind, operation, five floats, point count) followed by 16 bytes per point.
// GetShape reads the same order, and its error offsets depend on it.
void PutShape(std::vector<std::uint8_t>& b, const SessionSceneShape& s)
{
    PutI32(b, s.kind);
    PutI32(b, s.operation);
    PutF32(b, s.centerX);
    PutF32(b, s.centerY);
    PutF32(b, s.halfWidth);
    PutF32(b, s.halfHeight);
    PutF32(b, s.angle);
    // Other kinds are written with a count of 0 even if points are present, because GetShape
    // rejects a non-zero count for them.
    const bool polygon = s.kind == QVX_ShapePolygon;
    PutI32(b, polygon ? static_cast<std::int32_t>(s.points.size()) : 0);
    if (polygon) {
        for (const QVX_PolyPoint& p : s.points) {
            PutF64(b, p.x);
            PutF64(b, p.y);
        }
    }
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

std::string At(const char* what, std::size_t offset)
{
    return std::string("session scene file: ") + what + " at offset " + std::to_string(offset);
}

}  // namespace

// One point out of range rejects the whole shape. The centre, half sizes and angle are tested for
// polygons too.
bool IsPlausibleSceneShape(const SessionSceneShape& s)
{
    if (!plausible::Shape(s.centerX, s.centerY, s.halfWidth, s.halfHeight, s.angle))
        return false;
    for (const QVX_PolyPoint& p : s.points)
        if (!plausible::Point(p.x, p.y))
            return false;
    return true;
}

namespace {

bool GetShape(Reader& r, SessionSceneShape& s, std::string* error)
{
    // Start of the record, from which the messages work out the field at fault: operation at + 4,
    // the float values from + 8, the point count at + 28.
    const std::size_t start = r.Pos();
    std::int32_t count = 0;
    if (!r.I32(s.kind) || !r.I32(s.operation) || !r.F32(s.centerX) || !r.F32(s.centerY) || !r.F32(s.halfWidth) ||
        !r.F32(s.halfHeight) || !r.F32(s.angle) || !r.I32(count)) {
        SetError(error, At("shape record cut short", start));
        return false;
    }
    // A range test, which relies on the kinds being numbered without gaps from circle to polygon.
    if (s.kind < QVX_ShapeCircle || s.kind > QVX_ShapePolygon) {
        SetError(error, At(("shape kind " + std::to_string(s.kind) + " unknown").c_str(), start));
        return false;
    }
    if (s.operation < QVX_OpDifference || s.operation > QVX_OpUnion) {
        SetError(error, At(("shape operation " + std::to_string(s.operation) + " unknown").c_str(), start + 4));
        return false;
    }
    // A point takes 16 bytes, so 40 bytes left allow at most 2 points. Testing this before the
    // resize keeps a damaged count from asking for a huge allocation.
    if (count < 0 || (s.kind != QVX_ShapePolygon && count != 0) || static_cast<std::size_t>(count) > r.Left() / 16) {
        SetError(error, At(("point count " + std::to_string(count) + " does not fit").c_str(), start + 28));
        return false;
    }
    s.points.resize(static_cast<std::size_t>(count));
    for (QVX_PolyPoint& p : s.points)
        if (!r.F64(p.x) || !r.F64(p.y))
            return false;
    // Runs after the points are read because it tests them as well; the offset reported is that of
    // the first float even when a point is at fault.
    if (!IsPlausibleSceneShape(s)) {
        SetError(error, At("shape value out of range", start + 8));
        return false;
    }
    return true;
}

// A count read from the file that must leave room for that many records of at least `bytes`.
bool CheckCount(std::int32_t n, std::size_t bytes, const Reader& r, const char* what, std::size_t offset,
                std::string* error)
{
    // Dividing the bytes left, rather than multiplying n by the record size, cannot overflow.
    if (n < 0 || static_cast<std::size_t>(n) > r.Left() / bytes) {
        SetError(error, At((std::string(what) + " " + std::to_string(n) + " does not fit the file").c_str(), offset));
        return false;
    }
    return true;
}

// Replaces the owner's shapes with newly built ones. A stored shape for which MakeSessionShape
// gives null is skipped and uses up no number, so the numbering stays without gaps.
void FillShapes(QVX_BasicZOI& owner, const std::vector<SessionSceneShape>& stored, int sourceIndex, int zoneNumber)
{
    owner.RemoveAllShapes();
    for (const SessionSceneShape& s : stored) {
        auto shape = MakeSessionShape(s, sourceIndex, zoneNumber, owner.outlineWidth);
        if (shape) {
            // Set before the move gives the pointer away, and taken from the count before adding,
            // so the first shape gets 0.
            shape->shapeNumber = owner.GetShapeCount();
            owner.AddShape(std::move(shape));
        }
    }
}

} // namespace

// The header is 16 bytes: mark, version, a zero field, arena shape count at 8 and zone count at
// 12. The arena shapes follow, then each zone as kind, shape count and its shapes. An empty scene
// is the header alone.
std::vector<std::uint8_t> EncodeSessionScene(const SessionScene& scene)
{
    std::vector<std::uint8_t> b;
    b.reserve(kSessionSceneHeaderBytes + kSessionSceneShapeBytes * (scene.arenaShapes.size() + 1));
    for (char c : kMagic)
        b.push_back(static_cast<std::uint8_t>(c));
    PutU16(b, kSessionSceneVersion);
    // Fills the two bytes the decoder reads as reserved; it does not test their value.
    PutU16(b, 0);
    PutI32(b, static_cast<std::int32_t>(scene.arenaShapes.size()));
    PutI32(b, static_cast<std::int32_t>(scene.zones.size()));
    for (const SessionSceneShape& s : scene.arenaShapes)
        PutShape(b, s);
    for (const SessionSceneZone& z : scene.zones) {
        PutI32(b, z.kind);
        PutI32(b, static_cast<std::int32_t>(z.shapes.size()));
        for (const SessionSceneShape& s : z.shapes)
            PutShape(b, s);
    }
    return b;
}

// Everything is decoded into a local scene that is moved to the caller at the very end, so a file
// that fails halfway leaves the caller's scene untouched.
bool DecodeSessionScene(const std::vector<std::uint8_t>& bytes, SessionScene& scene, std::string* error)
{
    Reader r(bytes);
    char magic[4];
    std::uint16_t version = 0, reserved = 0;
    std::int32_t arenaCount = 0, zoneCount = 0;
    if (!r.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) {
        SetError(error, "session scene file: not a scene file (no \"KTSC\" mark)");
        return false;
    }
    if (!r.U16(version) || !r.U16(reserved) || !r.I32(arenaCount) || !r.I32(zoneCount)) {
        SetError(error, At("header cut short", 0));
        return false;
    }
    // Tested before the counts are used, since their meaning holds for this layout version only.
    if (version != kSessionSceneVersion) {
        SetError(error, "session scene file: layout version " + std::to_string(version) + " is not " +
                            std::to_string(kSessionSceneVersion) + ", the version this program reads");
        return false;
    }
    SessionScene read;
    if (!CheckCount(arenaCount, kSessionSceneShapeBytes, r, "arena shape count", 8, error))
        return false;
    read.arenaShapes.resize(static_cast<std::size_t>(arenaCount));
    for (SessionSceneShape& s : read.arenaShapes)
        if (!GetShape(r, s, error))
            return false;
    // The smallest zone record is 8 bytes, a kind and a shape count of 0.
    if (!CheckCount(zoneCount, 8, r, "zone count", 12, error))
        return false;
    read.zones.resize(static_cast<std::size_t>(zoneCount));
    for (SessionSceneZone& z : read.zones) {
        const std::size_t start = r.Pos();
        std::int32_t shapeCount = 0;
        if (!r.I32(z.kind) || !r.I32(shapeCount)) {
            SetError(error, At("zone record cut short", start));
            return false;
        }
        if (z.kind != QVX_ZoneStatic && z.kind != QVX_ZoneDynamic) {
            SetError(error, At(("zone kind " + std::to_string(z.kind) + " unknown").c_str(), start));
            return false;
        }
        // The zone's kind takes the first 4 bytes of its record, so the count reported here sits
        // at start + 4.
        if (!CheckCount(shapeCount, kSessionSceneShapeBytes, r, "zone shape count", start + 4, error))
            return false;
        z.shapes.resize(static_cast<std::size_t>(shapeCount));
        for (SessionSceneShape& s : z.shapes)
            if (!GetShape(r, s, error))
                return false;
    }
    // Leftover bytes mean that the counts and the content disagree, so the file is refused instead
    // of being read in part.
    if (r.Left() != 0) {
        SetError(error, At((std::to_string(r.Left()) + " bytes after the last record").c_str(), r.Pos()));
        return false;
    }
    scene = std::move(read);
    return true;
}

bool WriteSessionSceneFile(const std::string& path, const SessionScene& scene, std::string* error)
{
    return WriteFileReplacing(path, EncodeSessionScene(scene), error);
}

bool ReadSessionSceneFile(const std::string& path, SessionScene& scene, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    // The decoder's message goes to a local first so that the path can be put in front of it.
    std::string why;
    if (!DecodeSessionScene(bytes, scene, &why)) {
        SetError(error, path + ": " + why);
        return false;
    }
    return true;
}

SessionSceneShape CaptureSessionShape(const QVX_Shape& shape)
{
    SessionSceneShape s;
    s.kind = shape.kind;
    s.operation = shape.operation;
    s.centerX = shape.centerX;
    s.centerY = shape.centerY;
    s.halfWidth = shape.halfWidth;
    s.halfHeight = shape.halfHeight;
    s.angle = shape.angle;
    // The cast relies on the kind: a shape marked as polygon must be a QVX_FreehandShape. For
    // other kinds points stays empty.
    if (shape.kind == QVX_ShapePolygon)
        s.points = static_cast<const QVX_FreehandShape&>(shape).points;
    return s;
}

// A null arena gives an empty scene, which ApplySessionScene in turn accepts for a null arena.
SessionScene CaptureSessionScene(const QVX_Arena* arena)
{
    SessionScene scene;
    if (!arena)
        return scene;
    for (const auto& s : arena->shapes)
        scene.arenaShapes.push_back(CaptureSessionShape(*s));
    for (const auto& z : arena->zones) {
        SessionSceneZone stored;
        // A kind other than dynamic is stored as static, so the decoder accepts it;
        // ApplySessionScene maps the live kind the same way before comparing.
        stored.kind = z->kind == QVX_ZoneDynamic ? QVX_ZoneDynamic : QVX_ZoneStatic;
        for (const auto& s : z->shapes)
            stored.shapes.push_back(CaptureSessionShape(*s));
        scene.zones.push_back(std::move(stored));
    }
    return scene;
}

// Returns null for an unknown kind, so callers must test the result.
std::unique_ptr<QVX_Shape> MakeSessionShape(const SessionSceneShape& s, int sourceIndex, int zoneNumber,
                                            int outlineWidth)
{
    switch (s.kind) {
    case QVX_ShapeCircle:
        return std::make_unique<QVX_CircleShape>(sourceIndex, s.centerX, s.centerY, s.halfWidth, s.halfHeight, s.angle,
                                                 s.operation, zoneNumber, outlineWidth);
    case QVX_ShapeEllipse:
        return std::make_unique<QVX_EllipseShape>(sourceIndex, s.centerX, s.centerY, s.halfWidth, s.halfHeight,
                                                  s.angle, s.operation, zoneNumber, outlineWidth);
    case QVX_ShapeRectangle:
        return std::make_unique<QVX_RectangleShape>(sourceIndex, s.centerX, s.centerY, s.halfWidth, s.halfHeight,
                                                    s.angle, s.operation, zoneNumber, outlineWidth);
    case QVX_ShapePolygon: {
        // A polygon is rebuilt from its points and angle; the stored centre and half sizes are not
        // passed on. BuildContour follows once the last point is in.
        auto f = std::make_unique<QVX_FreehandShape>(sourceIndex, s.angle, s.operation, zoneNumber, outlineWidth);
        for (const QVX_PolyPoint& p : s.points)
            f->AddPoint(p.x, p.y);
        f->BuildContour();
        return f;
    }
    default: return nullptr;
    }
}

// The zone count and the kinds, position by position, are compared before anything is changed, so
// a Mismatch leaves the arena as it was. A scene with a static and a dynamic zone does not fit an
// arena that holds them in the other order.
SessionSceneFit ApplySessionScene(const SessionScene& scene, QVX_Arena* arena, int frameWidth, int frameHeight)
{
    // Without an arena only an empty scene counts as applied.
    if (!arena)
        return scene.arenaShapes.empty() && scene.zones.empty() ? SessionSceneFit::Applied : SessionSceneFit::Mismatch;
    if (static_cast<int>(scene.zones.size()) != arena->GetZoneCount())
        return SessionSceneFit::Mismatch;
    for (std::size_t i = 0; i < scene.zones.size(); ++i) {
        const int liveKind = arena->zones[i]->kind == QVX_ZoneDynamic ? QVX_ZoneDynamic : QVX_ZoneStatic;
        if (scene.zones[i].kind != liveKind)
            return SessionSceneFit::Mismatch;
    }
    // The arena's own shapes carry zone number -1; zone shapes carry the index of their zone, from
    // 0.
    FillShapes(*arena, scene.arenaShapes, arena->sourceIndex, -1);
    for (std::size_t i = 0; i < scene.zones.size(); ++i)
        FillShapes(*arena->zones[i], scene.zones[i].shapes, arena->sourceIndex, static_cast<int>(i));
    // Called once, after the arena and the zones have their shapes, so the rebuild works on the
    // complete scene.
    arena->RebuildAll(frameWidth, frameHeight);
    return SessionSceneFit::Applied;
}

bool EditAddArenaShape(SessionScene& scene, const QVX_Arena& live)
{
    if (live.shapes.empty())
        return false;
    // Copies the last live shape, so call this after the shape was added to the arena and before
    // another one is.
    scene.arenaShapes.push_back(CaptureSessionShape(*live.shapes.back()));
    return true;
}

// Copies the last live zone together with the shapes it has at this moment; shapes added to it
// later need EditAddZoneShape.
bool EditAddZone(SessionScene& scene, const QVX_Arena& live)
{
    if (live.zones.empty())
        return false;
    const QVX_BasicZOI& z = *live.zones.back();
    SessionSceneZone stored;
    stored.kind = z.kind == QVX_ZoneDynamic ? QVX_ZoneDynamic : QVX_ZoneStatic;
    for (const auto& s : z.shapes)
        stored.shapes.push_back(CaptureSessionShape(*s));
    scene.zones.push_back(std::move(stored));
    return true;
}

bool EditAddZoneShape(SessionScene& scene, const QVX_Arena& live, int zone)
{
    // The index is used in both places, as the target in the scene and as the source in the live
    // arena, so it must be valid in both.
    if (zone < 0 || zone >= static_cast<int>(scene.zones.size()) || zone >= live.GetZoneCount())
        return false;
    const QVX_BasicZOI& z = *live.zones[zone];
    if (z.shapes.empty())
        return false;
    scene.zones[zone].shapes.push_back(CaptureSessionShape(*z.shapes.back()));
    return true;
}

bool EditRemoveArenaShape(SessionScene& scene, int shape)
{
    if (shape < 0 || shape >= static_cast<int>(scene.arenaShapes.size()))
        return false;
    // Later shapes move down by one: after removing index 1, the former index 2 is 1. Callers that
    // remove several should go from the highest index down.
    scene.arenaShapes.erase(scene.arenaShapes.begin() + shape);
    return true;
}

// Succeeds on an empty list as well, unlike the removal of a single shape.
bool EditRemoveAllArenaShapes(SessionScene& scene)
{
    scene.arenaShapes.clear();
    return true;
}

bool EditRemoveZone(SessionScene& scene, int zone)
{
    if (zone < 0 || zone >= static_cast<int>(scene.zones.size()))
        return false;
    // Takes the zone's shapes with it and moves later zones down by one. ApplySessionScene matches
    // zones by position, so the live arena must lose the same zone for the scene to fit again.
    scene.zones.erase(scene.zones.begin() + zone);
    return true;
}

bool EditRemoveZoneShape(SessionScene& scene, int zone, int shape)
{
    if (zone < 0 || zone >= static_cast<int>(scene.zones.size()))
        return false;
    // Taken only after the zone index was tested; the shape index is then checked against this
    // zone's own list.
    auto& shapes = scene.zones[zone].shapes;
    if (shape < 0 || shape >= static_cast<int>(shapes.size()))
        return false;
    shapes.erase(shapes.begin() + shape);
    return true;
}

// Empties the zone but keeps it in the scene, so the zone count that ApplySessionScene compares
// stays the same.
bool EditRemoveAllZoneShapes(SessionScene& scene, int zone)
{
    if (zone < 0 || zone >= static_cast<int>(scene.zones.size()))
        return false;
    scene.zones[zone].shapes.clear();
    return true;
}
