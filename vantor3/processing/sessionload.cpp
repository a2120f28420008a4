#include "vantor3/processing/sessionload.h"

#include "platform/win/diag.h"
#include "platform/win/window.h"
#include "vantor3/core/paths.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/lebytes.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/sourceprocessor.h"

#include <cstring>
#include <functional>

// ---- the processor as a target ------------------------------------------------------------------

void QVX_ProcessorSessionTarget::LockTarget() { m_processor.Lock(); }
void QVX_ProcessorSessionTarget::UnlockTarget() { m_processor.Unlock(); }
QVX_Arena* QVX_ProcessorSessionTarget::SessionArena() { return m_processor.GetArena(); }
int QVX_ProcessorSessionTarget::SessionFrameWidth() const { return m_processor.GetFrameWidth(); }
int QVX_ProcessorSessionTarget::SessionFrameHeight() const { return m_processor.GetFrameHeight(); }

void QVX_ProcessorSessionTarget::SessionSceneChanged()
{
    if (m_processor.IsPhotometryView())
        m_processor.InitPhotometryFunction();
}

bool QVX_ProcessorSessionTarget::GetSessionCalibration(SessionScaleCalibration& c) const
{
    return m_get && m_get(c);
}

void QVX_ProcessorSessionTarget::SetSessionCalibration(const SessionScaleCalibration& c)
{
    if (m_set)
        m_set(c);
}

namespace {

class TargetLock {
public:
    explicit TargetLock(QVX_SessionTarget& t) : m_t(t) { m_t.LockTarget(); }
    ~TargetLock() { m_t.UnlockTarget(); }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

private:
    QVX_SessionTarget& m_t;
};

using ListLock = QVX_ExperimentListLock;

QVX_Trial* SessionOf(QVX_ExperimentList& list, int n)
{
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e || n < 0 || n >= static_cast<int>(e->m_sessions.size()))
        return nullptr;
    return e->m_sessions[n].get();
}

// The session's source when the session has recorded files and a camera index below the number
// of sources; null otherwise.
QVX_SessionTarget* TargetOf(const QVX_Trial& s, const QVX_SessionSources& sources)
{
    if (s.m_recordedFileCount == 0)
        return nullptr;
    return sources.Get(s.m_cameraIndex);
}

std::string OverlayFolder(const QVX_ExperimentList& list)
{
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const int o = list.GetCurrentOverlayIndex();
    if (!e || o < 0 || o >= static_cast<int>(e->m_overlays.size()))
        return {};
    return FolderPath(list.GetCurrentExperimentFolder(), "Overlays", std::to_string(e->m_overlays[o].GetId()));
}

// A session file name as the experiment file stores it must stay inside its folder: the jobs
// here rewrite these files, so a name that is absolute, names a drive or climbs out with ".."
// is not used.
std::string InFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty())
        return {};
    const std::string path = StoredFilePath(folder, name);
    if (path.empty())
        win::ReportDiagnostic("session files: name \"" + name + "\" leaves its folder; not used");
    return path;
}

std::string ScenePath(const QVX_ExperimentList& list, const QVX_Trial& s)
{
    return InFolder(SessionSceneFolder(list), s.m_sceneFile);
}

std::string CalibrationPath(const QVX_ExperimentList& list, const QVX_Trial& s)
{
    return InFolder(SessionCalibrationFolder(list), s.m_calibFile);
}

void PostProgress(const QVX_ExperimentList& list, WPARAM code)
{
    if (list.m_jobWindow)
        PostMessageA(list.m_jobWindow, kSessionUpdateProgressMessage, code, 0);
}

void Report(const std::string& what, const std::string& why)
{
    win::ReportDiagnostic("session files: " + what + (why.empty() ? std::string() : ": " + why));
}

// Walks the current experiment's sessions for one update operation: `apply` runs under the
// list's lock for every session that has recorded files and a source; progress is posted after
// each session and the end after the last.
void ForEachSession(QVX_ExperimentList& list, const QVX_SessionSources& sources,
                    const std::function<void(QVX_Trial&, QVX_SessionTarget&)>& apply)
{
    std::size_t count = 0;
    {
        ListLock lock(list);
        const QVX_Experiment* e = list.GetCurrentExperiment();
        count = e ? e->m_sessions.size() : 0;
    }
    for (std::size_t i = 0; i < count && !list.IsJobCancelled(); ++i) {
        {
            ListLock lock(list);
            QVX_Trial* s = SessionOf(list, static_cast<int>(i));
            if (s) {
                QVX_SessionTarget* t = TargetOf(*s, sources);
                if (t)
                    apply(*s, *t);
            }
            ++list.m_jobCounter;
        }
        PostProgress(list, 0);
    }
    PostProgress(list, 1);
}

// An edit of the stored scene: read, change, write back. A missing or unreadable scene, or an
// edit that finds nothing to change, leaves the file and marks the session.
void EditSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources,
                  const std::function<bool(SessionScene&, QVX_SessionTarget&)>& edit)
{
    ForEachSession(list, sources, [&](QVX_Trial& s, QVX_SessionTarget& t) {
        const std::string path = ScenePath(list, s);
        if (path.empty())
            return;
        std::vector<std::uint8_t> bytes;
        std::string why;
        if (!ReadWholeFile(path, bytes, &why)) {
            s.m_sceneMissing = true;
            return;
        }
        SessionScene scene;
        if (!DecodeSessionScene(bytes, scene, &why)) {
            s.m_sceneMismatch = true;
            Report(path, why);
            return;
        }
        bool changed = false;
        {
            TargetLock lock(t);
            changed = edit(scene, t);
        }
        if (!changed) {
            s.m_sceneMismatch = true;
            return;
        }
        if (!WriteSessionSceneFile(path, scene, &why))
            Report(path, why);
    });
}

bool WriteLiveScene(const std::string& path, QVX_SessionTarget& t)
{
    SessionScene scene;
    {
        TargetLock lock(t);
        scene = CaptureSessionScene(t.SessionArena());
    }
    std::string why;
    if (!WriteSessionSceneFile(path, scene, &why)) {
        Report(path, why);
        return false;
    }
    return true;
}

bool WriteLiveCalibration(const std::string& path, QVX_SessionTarget& t)
{
    SessionScaleCalibration c;
    {
        TargetLock lock(t);
        if (!t.GetSessionCalibration(c))
            return false;
    }
    std::string why;
    if (!WriteSessionCalibrationFile(path, c, &why)) {
        Report(path, why);
        return false;
    }
    return true;
}

bool AllowsUpdates(const QVX_ExperimentList& list)
{
    const QVX_Experiment* e = list.GetCurrentExperiment();
    return e && (e->IsVersion_4_1_1() || e->IsVersionAtLeast_4_1_2());
}

} // namespace

// ---- one session, one target ------------------------------------------------------------------

bool LoadSessionScene(const std::string& path, QVX_Trial& session, QVX_SessionTarget& target)
{
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (path.empty() || !ReadWholeFile(path, bytes, &why)) {
        session.m_sceneMissing = true;
        return false;
    }
    SessionScene scene;
    if (!DecodeSessionScene(bytes, scene, &why)) {
        session.m_sceneMismatch = true;
        Report(path, why);
        return false;
    }
    TargetLock lock(target);
    if (ApplySessionScene(scene, target.SessionArena(), target.SessionFrameWidth(), target.SessionFrameHeight()) !=
        SessionSceneFit::Applied) {
        session.m_sceneMismatch = true;
        return false;
    }
    target.SessionSceneChanged();
    return true;
}

bool ReadSessionPhotometryHeader(QVX_ExperimentList& list, int n, const std::string& path, QVX_SessionTarget& target)
{
    QVX_Trial* s = SessionOf(list, n);
    if (!s || s->m_recordedFileCount == 0)
        return false;
    TargetLock lock(target);
    return LoadSessionScene(path, *s, target);
}

bool LoadSessionCalibration(const std::string& path, QVX_SessionTarget& target)
{
    SessionScaleCalibration c;
    std::string why;
    if (path.empty() || !ReadSessionCalibrationFile(path, c, &why))
        return false;
    TargetLock lock(target);
    target.SetSessionCalibration(c);
    return true;
}

bool ReadSessionCalibration(QVX_ExperimentList& list, int n, const std::string& path, QVX_SessionTarget& target)
{
    return SessionOf(list, n) != nullptr && LoadSessionCalibration(path, target);
}

// ---- paths --------------------------------------------------------------------------------------

std::string SessionSceneFolder(const QVX_ExperimentList& list)
{
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e)
        return {};
    if (e->IsVersionAtLeast_4_1_2())
        return OverlayFolder(list);
    if (e->IsVersion_4_1_1())
        return list.GetCurrentExperimentFolder();
    return {};
}

std::string SessionCalibrationFolder(const QVX_ExperimentList& list)
{
    const QVX_Experiment* e = list.GetCurrentExperiment();
    return e && e->IsVersionAtLeast_4_1_2() ? OverlayFolder(list) : std::string();
}

// ---- the current experiment ----------------------------------------------------------------------

bool LoadSessionOverlayData(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources)
{
    ListLock lock(list);
    QVX_Trial* s = SessionOf(list, n);
    if (!s)
        return false;
    QVX_SessionTarget* t = TargetOf(*s, sources);
    const std::string scene = ScenePath(list, *s);
    if (!t || scene.empty())
        return false;
    s->m_sceneMissing = false;
    s->m_sceneMismatch = false;
    const bool applied = ReadSessionPhotometryHeader(list, n, scene, *t);
    const std::string calib = CalibrationPath(list, *s);
    if (!calib.empty())
        ReadSessionCalibration(list, n, calib, *t);
    return applied;
}

void LoadSessionZones(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources)
{
    {
        ListLock lock(list);
        QVX_Experiment* e = list.GetCurrentExperiment();
        if (!e)
            return;
        e->m_sceneSession = SessionOf(list, n) ? n : -1;
    }
    if (n >= 0)
        LoadSessionOverlayData(list, n, sources);
    ListLock lock(list);
    if (const QVX_Experiment* e = list.GetCurrentExperiment())
        list.RebuildSessionGroups(e->m_groupingDescr);
}

void CheckSessionScenes(QVX_ExperimentList& list, bool perSessionScenes, const QVX_SessionSources& sources)
{
    ListLock lock(list);
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e)
        return;
    for (auto& s : e->m_sessions) {
        s->m_sceneMissing = false;
        s->m_sceneMismatch = false;
        if (!perSessionScenes || s->m_recordedFileCount == 0)
            continue;
        const std::string path = ScenePath(list, *s);
        std::vector<std::uint8_t> bytes;
        std::string why;
        if (path.empty() || !ReadWholeFile(path, bytes, &why)) {
            s->m_sceneMissing = true;
            continue;
        }
        SessionScene scene;
        if (!DecodeSessionScene(bytes, scene, &why)) {
            s->m_sceneMismatch = true;
            Report(path, why);
            continue;
        }
        if (QVX_SessionTarget* t = sources.Get(s->m_cameraIndex)) {
            TargetLock tl(*t);
            const QVX_Arena* arena = t->SessionArena();
            const int zones = arena ? arena->GetZoneCount() : 0;
            if (static_cast<int>(scene.zones.size()) != zones)
                s->m_sceneMismatch = true;
        }
    }
}

namespace {

using BlockReader = qvx_le::Reader;

constexpr std::uint16_t kStoreCircleType = 10025;  // 10026 ellipse, 10027 rectangle, 10028 freehand
constexpr std::size_t kZoneRecordBytes = 84;
constexpr std::size_t kShapesAt = 68;  // number of shapes inside the zone record

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = "photometry data file: " + text;
    return false;
}

} // namespace

bool DecodePhotometryZoneBlock(const std::vector<std::uint8_t>& bytes, std::vector<SessionSceneZone>& zones,
                               std::string* error)
{
    BlockReader r(bytes);
    std::uint8_t version = 0;
    std::uint32_t zoneCount = 0;
    if (!r.U8(version))
        return Fail(error, "empty file");
    if (version != 5)
        return Fail(error, "version " + std::to_string(version) + " holds no zone block (5 does)");
    if (!r.Skip(7) || !r.U32(zoneCount))
        return Fail(error, "header cut short");
    if (zoneCount > r.Left() / (kZoneRecordBytes + 4))
        return Fail(error, "zone count " + std::to_string(zoneCount) + " does not fit the file");
    std::vector<SessionSceneZone> read(zoneCount);
    for (std::uint32_t z = 0; z < zoneCount; ++z) {
        std::vector<std::uint8_t> record(kZoneRecordBytes);
        std::int32_t shapeCount = 0, word = 0;
        for (std::uint8_t& b : record)
            if (!r.U8(b))
                return Fail(error, "zone " + std::to_string(z) + " cut short");
        shapeCount = static_cast<std::int32_t>(record[kShapesAt] | record[kShapesAt + 1] << 8 |
                                               record[kShapesAt + 2] << 16 |
                                               static_cast<std::uint32_t>(record[kShapesAt + 3]) << 24);
        if (!r.I32(word))
            return Fail(error, "zone " + std::to_string(z) + " cut short");
        if (shapeCount < 0 || static_cast<std::size_t>(shapeCount) > r.Left() / 26)
            return Fail(error, "zone " + std::to_string(z) + ": shape count " + std::to_string(shapeCount) +
                                   " does not fit the file");
        read[z].kind = QVX_ZoneStatic;
        for (std::int32_t k = 0; k < shapeCount; ++k) {
            std::uint8_t mark[4];
            std::uint16_t type = 0;
            std::int32_t ignored = 0;
            SessionSceneShape s;
            bool ok = r.U8(mark[0]) && r.U8(mark[1]) && r.U8(mark[2]) && r.U8(mark[3]) && r.U16(type) &&
                      r.I32(ignored) && r.I32(ignored) && r.I32(ignored) && r.I32(s.operation);
            if (!ok || std::memcmp(mark, "QVX_", 4) != 0 || type < kStoreCircleType || type > kStoreCircleType + 3)
                return Fail(error, "zone " + std::to_string(z) + ": shape " + std::to_string(k) + " is damaged");
            if (s.operation < QVX_OpDifference || s.operation > QVX_OpUnion)
                return Fail(error, "zone " + std::to_string(z) + ": shape operation " + std::to_string(s.operation) +
                                       " unknown");
            s.kind = type - kStoreCircleType;
            if (s.kind == QVX_ShapePolygon) {
                std::int32_t points = 0;
                ok = r.F32(s.angle) && r.I32(ignored) && r.I32(ignored) && r.I32(ignored) && r.I32(points);
                if (!ok || points < 0 || static_cast<std::size_t>(points) > r.Left() / 8)
                    return Fail(error, "zone " + std::to_string(z) + ": polygon " + std::to_string(k) + " is damaged");
                s.points.resize(static_cast<std::size_t>(points));
                for (QVX_PolyPoint& p : s.points) {
                    float x = 0.0f, y = 0.0f;
                    r.F32(x);
                    r.F32(y);
                    p = {x, y};
                }
            } else if (!(r.F32(s.centerX) && r.F32(s.centerY) && r.F32(s.halfWidth) && r.F32(s.halfHeight) &&
                         r.F32(s.angle))) {
                return Fail(error, "zone " + std::to_string(z) + ": shape " + std::to_string(k) + " cut short");
            }
            if (!IsPlausibleSceneShape(s))
                return Fail(error, "zone " + std::to_string(z) + ": shape " + std::to_string(k) +
                                       " holds a value out of range");
            read[z].shapes.push_back(std::move(s));
        }
    }
    zones = std::move(read);
    return true;
}

bool ReadSessionPhotometryZones(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources)
{
    ListLock lock(list);
    QVX_Trial* s = SessionOf(list, n);
    if (!s || s->m_recordedFileCount == 0)
        return false;
    const std::string folder = list.GetCurrentExperimentFolder();
    const std::pair<std::int32_t, const std::string*> views[] = {
        {s->m_view465, &s->m_photo465File}, {s->m_view410, &s->m_photo410File}, {s->m_view560, &s->m_photo560File}};
    bool any = false;
    for (const auto& [view, file] : views) {
        QVX_SessionTarget* t = view > 0 ? sources.Get(view) : nullptr;
        if (!t || file->empty())
            continue;
        std::vector<std::uint8_t> bytes;
        std::vector<SessionSceneZone> zones;
        std::string why;
        const std::string path = JoinPath(folder, *file);
        if (!ReadWholeFile(path, bytes, &why) || !DecodePhotometryZoneBlock(bytes, zones, &why)) {
            Report(path, why);
            continue;
        }
        TargetLock tl(*t);
        SessionScene scene = CaptureSessionScene(t->SessionArena());
        if (scene.zones.size() != zones.size())
            continue;
        for (std::size_t i = 0; i < zones.size(); ++i)
            scene.zones[i].shapes = std::move(zones[i].shapes);
        if (ApplySessionScene(scene, t->SessionArena(), t->SessionFrameWidth(), t->SessionFrameHeight()) ==
            SessionSceneFit::Applied) {
            t->SessionSceneChanged();
            any = true;
        }
    }
    return any;
}

bool CopyOverlayFolder(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources)
{
    ListLock lock(list);
    QVX_Trial* s = SessionOf(list, n);
    if (!s)
        return false;
    QVX_SessionTarget* t = TargetOf(*s, sources);
    const std::string scene = ScenePath(list, *s);
    if (!t || scene.empty() || !WriteLiveScene(scene, *t))
        return false;
    s->m_sceneMissing = false;
    s->m_sceneMismatch = false;
    const std::string calib = CalibrationPath(list, *s);
    if (!calib.empty())
        WriteLiveCalibration(calib, *t);
    return true;
}

bool SaveSessionCalibration(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources)
{
    ListLock lock(list);
    QVX_Trial* s = SessionOf(list, n);
    if (!s)
        return false;
    QVX_SessionTarget* t = sources.Get(s->m_cameraIndex);
    const std::string calib = CalibrationPath(list, *s);
    return t && !calib.empty() && WriteLiveCalibration(calib, *t);
}

// ---- the session-update job -----------------------------------------------------------------------

void RewriteSessionScenes(QVX_ExperimentList& list, const QVX_SessionSources& sources)
{
    ForEachSession(list, sources, [&](QVX_Trial& s, QVX_SessionTarget& t) {
        const std::string path = ScenePath(list, s);
        if (!path.empty() && WriteLiveScene(path, t)) {
            s.m_sceneMissing = false;
            s.m_sceneMismatch = false;
        }
    });
}

void AddArenaShapeToSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources)
{
    EditSessions(list, sources, [](SessionScene& scene, QVX_SessionTarget& t) {
        const QVX_Arena* arena = t.SessionArena();
        return arena && EditAddArenaShape(scene, *arena);
    });
}

void AddZoneToSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources)
{
    EditSessions(list, sources, [](SessionScene& scene, QVX_SessionTarget& t) {
        const QVX_Arena* arena = t.SessionArena();
        return arena && EditAddZone(scene, *arena);
    });
}

void AddZoneShapeToSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int zone)
{
    EditSessions(list, sources, [zone](SessionScene& scene, QVX_SessionTarget& t) {
        const QVX_Arena* arena = t.SessionArena();
        return arena && EditAddZoneShape(scene, *arena, zone);
    });
}

void RemoveArenaShapeFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int shape)
{
    EditSessions(list, sources,
                 [shape](SessionScene& scene, QVX_SessionTarget&) { return EditRemoveArenaShape(scene, shape); });
}

void RemoveAllArenaShapesFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources)
{
    EditSessions(list, sources, [](SessionScene& scene, QVX_SessionTarget&) { return EditRemoveAllArenaShapes(scene); });
}

void RemoveZoneFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int zone)
{
    EditSessions(list, sources, [zone](SessionScene& scene, QVX_SessionTarget&) { return EditRemoveZone(scene, zone); });
}

void RemoveZoneShapeFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int zone, int shape)
{
    EditSessions(list, sources, [zone, shape](SessionScene& scene, QVX_SessionTarget&) {
        return EditRemoveZoneShape(scene, zone, shape);
    });
}

void RemoveAllZoneShapesFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int zone)
{
    EditSessions(list, sources,
                 [zone](SessionScene& scene, QVX_SessionTarget&) { return EditRemoveAllZoneShapes(scene, zone); });
}

void RewriteSessionCalibrations(QVX_ExperimentList& list, const QVX_SessionSources& sources)
{
    ForEachSession(list, sources, [&](QVX_Trial& s, QVX_SessionTarget& t) {
        const std::string path = CalibrationPath(list, s);
        if (!path.empty())
            WriteLiveCalibration(path, t);
    });
}

void UpdateSessionCalibrationUnits(QVX_ExperimentList& list, const QVX_SessionSources& sources)
{
    ForEachSession(list, sources, [&](QVX_Trial& s, QVX_SessionTarget& t) {
        const std::string path = CalibrationPath(list, s);
        SessionScaleCalibration stored, live;
        std::string why;
        if (path.empty() || !ReadSessionCalibrationFile(path, stored, &why))
            return;
        {
            TargetLock lock(t);
            if (!t.GetSessionCalibration(live))
                return;
        }
        stored.units = live.units;
        stored.type = live.type;
        if (!WriteSessionCalibrationFile(path, stored, &why))
            Report(path, why);
    });
}

bool RunSessionUpdate(QVX_ExperimentList& list, const QVX_SessionSources& sources)
{
    const int kind = list.m_updateKind;
    const int zone = list.m_updateZone;
    const int shape = list.m_updateShape;
    if (kind < 0 || kind > 10)
        return false;
    if (!AllowsUpdates(list)) {
        // Nothing to rewrite, but the job still ends so the window gets its panes back.
        PostProgress(list, 1);
        return true;
    }
    switch (kind) {
    case 0: RewriteSessionScenes(list, sources); break;
    case 1: AddArenaShapeToSessions(list, sources); break;
    case 2: AddZoneToSessions(list, sources); break;
    case 3: AddZoneShapeToSessions(list, sources, zone); break;
    case 4: RemoveArenaShapeFromSessions(list, sources, shape); break;
    case 5: RemoveAllArenaShapesFromSessions(list, sources); break;
    case 6: RemoveZoneFromSessions(list, sources, zone); break;
    case 7: RemoveZoneShapeFromSessions(list, sources, zone, shape); break;
    case 8: RemoveAllZoneShapesFromSessions(list, sources, zone); break;
    case 9: RewriteSessionCalibrations(list, sources); break;
    default: UpdateSessionCalibrationUnits(list, sources); break;
    }
    return true;
}
