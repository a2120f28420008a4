// The track export of the current session and the per-frame speed export of the included
// sessions (QVX_ExperimentList methods; worker threads of the main frame). The track export's
// "Frame" is the track record's index + 1, the behaviour video's frame + 1 (FORMATS.md, "Frame
// numbers").
#include "vantor3/core/paths.h"
#include "vantor3/experiments/csvfile.h"
#include "vantor3/experiments/jobcommon_internal.h"
#include "vantor3/experiments/trackfile.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceprocessor.h"

#include <algorithm>
#include <cmath>

using namespace qvx_jobs;

namespace {

constexpr const char* kCannotOpen = "Cannot open file for writing";

std::string CannotWrite(const std::string& path) { return "Cannot write the file \"" + path + "\""; }
std::string CannotReadTrack(const std::string& path) { return "Cannot open the track file \"" + path + "\""; }

// ",%.3f,%.3f" of the converted point, or ",-10000,-10000".
void WritePointCells(QVX_CsvFile& out, QVX_SourceProcessor* p, float x, float y)
{
    float cx = 0.0f, cy = 0.0f;
    if (ConvertPoint(p, x, y, true, cx, cy))
        out.Print(",%.3f,%.3f", static_cast<double>(cx), static_cast<double>(cy));
    else
        out.Write(",-10000,-10000");
}

// The header cells of the LEDs (kind 1) or markers (kind 2) active in the processor.
void WriteObjectHeader(QVX_CsvFile& out, QVX_SourceProcessor* p, int kind)
{
    const int count = kind == 1 ? 3 : 12;
    for (int i = 0; i < count; ++i) {
        const bool active = p && (kind == 1 ? p->IsLedActive(i) : p->IsMarkerActive(i));
        if (active)
            out.Print(",X%d,Y%d", i + 1, i + 1);
    }
}

} // namespace

void QVX_ExperimentList::ExportTrack(std::string path)
{
    const JobEnv env(*this);
    QVX_Experiment* e = GetCurrentExperiment();
    const int current = GetCurrentSessionIndex();
    // Nothing to export: the job still ends, so the main frame leaves its job state.
    if (!e || e->m_sessions.empty() || current < 0 || current >= static_cast<int>(e->m_sessions.size()) ||
        e->m_sessions[static_cast<std::size_t>(current)]->m_cameraIndex >= env->videoSources) {
        Post(*this, kExportFinished);
        return;
    }
    const QVX_Trial& s = *e->m_sessions[static_cast<std::size_t>(current)];
    QVX_CsvFile out;
    if (!out.Open(path)) {
        env->ShowWarning(kCannotOpen);
        Post(*this, kExportFinished);
        return;
    }
    if (!IsTrackFileName(s.m_trackFile)) {
        if (!out.Commit())
            env->ShowWarning(CannotWrite(path));
        else
            NoteFileWritten(*this, path);
        Post(*this, kExportFinished);
        return;
    }
    const std::string trackPath = StoredFilePath(ExperimentFolder(*this, *e), s.m_trackFile);
    QVX_TrackFile track;
    if (!track.Open(trackPath)) {
        out.Abandon();
        env->ShowWarning(CannotReadTrack(trackPath.empty() ? s.m_trackFile : trackPath));
        Post(*this, kExportFinished);
        return;
    }
    const QVX_TrackFileHeader& h = track.Header();
    // Conversions and active objects: the first video source's processor, whatever camera
    // recorded the session.
    QVX_SourceProcessor* p = env->Processor(0);
    const bool motion = h.HasMotionValue();
    if (h.kind == 3) {
        out.Write("Frame,Time,X,Y");
        if (motion)
            out.Write(",MotionMeasure");
        out.Write("\n");
    } else if (h.kind == 1 || h.kind == 2) {
        out.Write("Frame,time");
        WriteObjectHeader(out, p, h.kind);
        out.Write("\n");
    }
    m_rowTotal = static_cast<std::uint32_t>(h.records);
    const bool rows = h.kind >= 1 && h.kind <= 3;
    // The progress is the row index over the total, read by the window when it takes a notice:
    // one notice for each hundredth of the rows is enough for every percent it can show.
    const std::int64_t total = std::max<std::int64_t>(h.records, 1);
    std::int64_t noticed = -1;
    QVX_TrackRecord r;
    for (std::int32_t i = 0; rows && i < h.records && !IsJobCancelled(); ++i) {
        if (!m_exportRunning)
            break;
        m_rowIndex = static_cast<std::uint32_t>(i);
        if (!track.ReadRecord(i, r))
            break;  // the file ends before its count: the rows read so far stand
        if (h.kind == 3) {
            // A body-centre row is formatted in one go.
            float cx = 0.0f, cy = 0.0f;
            if (h.points > 0 && ConvertPoint(p, r.xy[0], r.xy[1], true, cx, cy)) {
                if (motion)
                    out.Print("%d,%.5f,%.3f,%.3f,%.0f\n", i + 1, r.time, static_cast<double>(cx),
                              static_cast<double>(cy), static_cast<double>(r.motion));
                else
                    out.Print("%d,%.5f,%.3f,%.3f\n", i + 1, r.time, static_cast<double>(cx), static_cast<double>(cy));
            } else {
                out.Print(motion ? "%d,%.5f,-10000,-10000,-10000\n" : "%d,%.5f,-10000,-10000\n", i + 1, r.time);
            }
        } else {
            out.Print("%d,%.5f", i + 1, r.time);
            for (std::int32_t k = 0; k < h.points; ++k)
                WritePointCells(out, p, r.xy[2 * static_cast<std::size_t>(k)], r.xy[2 * static_cast<std::size_t>(k) + 1]);
            out.Write("\n");
        }
        if (const std::int64_t hundredth = (static_cast<std::int64_t>(i) + 1) * 100 / total; hundredth != noticed) {
            noticed = hundredth;
            Post(*this, kExportRowDone);
        }
    }
    track.Close();
    if (!out.Commit())
        env->ShowWarning(CannotWrite(path));
    else
        NoteFileWritten(*this, path);
    Post(*this, kExportFinished);
}

void QVX_ExperimentList::ExportFrameSpeeds(std::string path)
{
    const JobEnv env(*this);
    QVX_Experiment* e = GetCurrentExperiment();
    if (!e || e->m_sessions.empty()) {
        Post(*this, kExportFinished);
        return;
    }
    QVX_CsvFile out;
    if (!out.Open(path)) {
        env->ShowWarning(kCannotOpen);
        Post(*this, kExportFinished);
        return;
    }
    out.Write("Frame,time");
    for (std::size_t i = 0; i < e->m_sessions.size(); ++i) {
        const QVX_Trial& s = *e->m_sessions[i];
        if (s.m_include)
            out.Print(",Session%d_Cam%d", s.m_sessionNumber + 1, static_cast<int>(i) + 1);
    }
    out.Write("\n");
    out.Flush();
    const std::uint32_t frames = m_frameCount;
    for (std::uint32_t j = 0; j + 1 < frames && !IsJobCancelled(); ++j) {
        if (!m_frameSpeedRunning)
            break;
        bool first = true;
        for (auto& s : e->m_sessions) {
            if (!s->m_include)
                continue;
            WriteFrameSpeedCell(j, first ? 1 : 0, *s, *e, out);
            ++m_jobCounter;
            first = false;
        }
        out.Write("\n");
        out.Flush();
        if (out.Failed())
            break;
    }
    if (!out.Commit())
        env->ShowWarning(CannotWrite(path));
    else
        NoteFileWritten(*this, path);
    Post(*this, kExportFinished);
}

void QVX_ExperimentList::WriteFrameSpeedCell(std::uint32_t row, std::uint8_t first, QVX_Trial& session,
                                             QVX_Experiment& experiment, QVX_CsvFile& file)
{
    const JobEnv env(*this);
    // A row whose first session cannot give the frame and time gets two empty leading cells,
    // so every cell stays under its header.
    auto unusable = [&] {
        if (first)
            file.Write(",");
        file.Write(",-10000");
    };
    ListLock lock(*this);
    if (!IsTrackFileName(session.m_trackFile) || session.m_cameraIndex >= env->videoSources) {
        unusable();
        Post(*this, kExportCellDone);
        return;
    }
    ApplySessionOwnScene(*this, *env, experiment, session);
    QVX_TrackFile track;
    QVX_TrackRecord r1, r2;
    if (!track.Open(StoredFilePath(ExperimentFolder(*this, experiment), session.m_trackFile)) || track.Header().kind != 3 ||
        !track.ReadRecord(row, r1) || !track.ReadRecord(static_cast<std::int64_t>(row) + 1, r2)) {
        unusable();
        Post(*this, kExportCellDone);
        return;
    }
    if (first) {
        file.Print("%d,%.5f", r2.frame, r2.time);
        file.Flush();
    }
    QVX_SourceProcessor* p = env->Processor(session.m_cameraIndex);
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    const bool points = track.Header().points > 0;
    if (points && ConvertPoint(p, r1.xy[0], r1.xy[1], false, x1, y1) &&
        ConvertPoint(p, r2.xy[0], r2.xy[1], false, x2, y2)) {
        const float dx = x2 - x1;
        const float dy = y2 - y1;
        const double v = LengthScaleOf(p).ApplyXY(dx, dy);
        // Two records with one time stamp have no speed.
        if (r2.time == r1.time)
            file.Write(",-10000");
        else
            file.Print(",%.5f", v / (r2.time - r1.time));
    } else {
        file.Write(",-10000");
    }
    track.Close();
    Post(*this, kExportCellDone);
}
