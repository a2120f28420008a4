/*
 * Gives the export jobs their common ground: a record of finished files, the environment to work
 * in, notices to the job window, and the conversion of stored track points and lengths. An export
 * notes each committed path here, and TakeFilesWritten later hands the paths over and clears them,
 * both under one mutex. Before converting a session's points, a job can load that session's own
 * scene and calibration into its camera's target; ConvertPoint and LengthScaleOf then read the
 * processor's settings.
 */
#include "vantor3/experiments/jobcommon_internal.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/experiments/jobthreads.h"
#include "vantor3/core/plausible.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/sourceprocessor.h"

#include <map>
#include <mutex>

namespace {

// The files written whole per list, between a job's worker and the user-interface thread.
std::mutex g_writtenMutex;
// Keyed by the list's address, which serves only as an identity and is not followed here.
std::map<const QVX_ExperimentList*, std::vector<std::string>> g_written;

} // namespace

// Taking empties the entry, so each path is handed out once; a second call with nothing written in
// between returns an empty vector.
std::vector<std::string> TakeFilesWritten(const QVX_ExperimentList& list)
{
    std::scoped_lock lock(g_writtenMutex);
    std::vector<std::string> files;
    if (auto it = g_written.find(&list); it != g_written.end()) {
        files = std::move(it->second);
        g_written.erase(it);
    }
    return files;
}

namespace qvx_jobs {

void NoteFileWritten(const QVX_ExperimentList& list, const std::string& path)
{
    {
        // The inner block releases the mutex before the log is written, so logging does not hold
        // up a thread that is taking paths.
        std::scoped_lock lock(g_writtenMutex);
        g_written[&list].push_back(path);
    }
    NorvLog& log = TheNorvLog();
    log.SetLocation("export", __LINE__, 0);
    log.Log("Export wrote \"%s\"", path.c_str());
}

// Uses the list's environment if it has one; otherwise builds a default that this object owns,
// with m_env pointing into m_own. A job therefore keeps its JobEnv alive for as long as it uses
// the environment.
JobEnv::JobEnv(const QVX_ExperimentList& list)
{
    if (list.GetJobEnvironment()) {
        m_env = list.GetJobEnvironment();
    } else {
        m_own = MakeDefaultJobEnvironment();
        m_env = &*m_own;
    }
}

// PostMessageA queues the notice and returns without waiting for the window; with no job window
// the notice is dropped.
void Post(const QVX_ExperimentList& list, WPARAM code)
{
    if (list.m_jobWindow)
        PostMessageA(list.m_jobWindow, kExportProgressMessage, code, 0);
}

std::string ExperimentFolder(const QVX_ExperimentList& list, const QVX_Experiment& e)
{
    return FolderPath(list.m_rootFolder, e.m_name);
}

// The search starts at position 1, so at least one character must precede the extension: "a.kttk"
// passes, ".kttk" alone does not.
bool IsTrackFileName(const std::string& name) { return name.size() > 1 && name.find(".kttk", 1) != std::string::npos; }

// Compares addresses, not contents, so a copy of a session gives -1.
int SessionIndexOf(const QVX_Experiment& e, const QVX_Trial& s)
{
    for (std::size_t i = 0; i < e.m_sessions.size(); ++i)
        if (e.m_sessions[i].get() == &s)
            return static_cast<int>(i);
    return -1;
}

void ApplySessionOwnScene(QVX_ExperimentList& list, const QVX_JobEnvironment& env, QVX_Experiment& e, QVX_Trial& s)
{
    if (s.m_cameraIndex >= env.videoSources)
        return;
    QVX_SessionTarget* target = env.sessionSources.Get(s.m_cameraIndex);
    const int n = SessionIndexOf(e, s);
    // The readers below get the list and a session index but not the experiment, so e has to be
    // the list's current one for n to mean the same session.
    if (!target || n < 0 || list.GetCurrentExperiment() != &e)
        return;
    if (e.IsVersion_4_1_1()) {
        ReadSessionPhotometryHeader(list, n, StoredFilePath(ExperimentFolder(list, e), s.m_sceneFile), *target);
    } else if (e.IsVersionAtLeast_4_1_2()) {
        const std::string overlay = SessionSceneFolder(list);
        if (overlay.empty())
            return;
        ReadSessionPhotometryHeader(list, n, StoredFilePath(overlay, s.m_sceneFile), *target);
        LoadSessionCalibration(StoredFilePath(overlay, s.m_calibFile), *target);
    }
}

bool ConvertPoint(QVX_SourceProcessor* p, float x, float y, bool calibrate, float& outX, float& outY)
{
    // A missing point is stored negative; one that is not a number or lies beyond any frame
    // comes from a damaged file and counts as missing too.
    if (!(x >= 0.0f && y >= 0.0f) || !plausible::Point(x, y))
        return false;
    // Without a processor the height is unknown, so the point passes through unflipped and
    // unscaled.
    if (!p) {
        outX = x;
        outY = y;
        return true;
    }
    // Height, arena and scale are read under one lock so that they belong together; after Unlock
    // only the copied values are used, not the arena pointer.
    p->Lock();
    const float height = static_cast<float>(p->GetFrameHeight());
    const QVX_Arena* arena = p->GetArena();
    // The arena is tested with the raw pixel position, cut to whole pixels, before the flip. No
    // arena, or one without shapes, accepts every point.
    const bool inside = !arena || arena->GetShapeCount() == 0 ||
                        arena->ContainsPoint(static_cast<int>(x), static_cast<int>(y));
    const bool scaled = calibrate && p->IsScaleCalibrationUsed();
    const double perPixelX = scaled ? p->GetUnitsPerPixelX() : 1.0;
    const double perPixelY = scaled ? p->GetUnitsPerPixelY() : 1.0;
    p->Unlock();
    if (!inside)
        return false;
    float up = height - y;
    float across = x;
    if (scaled) {
        across = static_cast<float>(across * perPixelX);
        up = static_cast<float>(up * perPixelY);
    }
    outX = across;
    outY = up;
    return true;
}

double BlockValue(const QVX_GroupSessionResult& r, int block)
{
    switch (block) {
    case 0: return r.time;
    case 1: return r.trackLength;
    case 2: return r.speed;
    case 3: return static_cast<double>(r.entries);
    case 4: return r.latency;
    default: return 0.0;
    }
}

// A null processor leaves the scale at its defaults.
LengthScale LengthScaleOf(const QVX_SourceProcessor* p)
{
    LengthScale s;
    if (p) {
        s.factor = p->GetMeanUnitsPerPixel();
        s.factorX = p->GetUnitsPerPixelX();
        s.factorY = p->GetUnitsPerPixelY();
        // All three factors are divided together so that they stay in the same unit: 0.5 becomes
        // 0.005.
        if (p->GetCalibrationUnits() == 0) {
            s.factor /= 100.0;
            s.factorX /= 100.0;
            s.factorY /= 100.0;
        }
        s.calibrated = p->IsScaleCalibrationUsed();
    }
    return s;
}

} // namespace qvx_jobs
