// The photometry export of the current session: one file, one file with the behaviour track,
// or one file per wavelength, for the two- and three-wavelength editions (QVX_ExperimentList
// methods; worker thread of the main frame).
//
// Frame numbers (FORMATS.md, "Frame numbers"): the "Frame" column is the photometry record's frame
// number + 1, that is the fiber video's frame + 1; with coordinates, line 2n + k + 1 is behaviour
// frame 2n + k, and every behaviour frame of the track has its line.
//
// Every photometry file is read from its first record; a record is written in the row of its
// frame number. A record for a later frame than the row waits for its row, so a file with a gap
// loses nothing; records for earlier frames (repeated numbers) are passed over. The photometry
// files' read positions are restored at the end.
//
// The LED_465nm, LED_410nm and LED_560nm cells copy each record's LED value: the trigger box's
// LED phase bit of that frame, 1 for the 465 nm phase and 0 for the 410 nm phase of the shared
// fiber camera (for the 560 nm camera the phase at its frame; 0 for frames recorded from
// files). The 410 nm cell is
// therefore 0 on its own lit frames: the column names the phase, not an LED's on/off state.
#include "vantor3/core/coreutils.h"
#include "vantor3/core/paths.h"
#include "vantor3/experiments/csvfile.h"
#include "vantor3/experiments/jobcommon_internal.h"
#include "vantor3/experiments/photofile.h"
#include "vantor3/experiments/trackfile.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/sourceprocessor.h"

#include <algorithm>
#include <array>
#include <optional>

using namespace qvx_jobs;

namespace {

constexpr const char* kCannotOpen = "Cannot open file for writing";

std::string CannotWrite(const std::string& path) { return "Cannot write the file \"" + path + "\""; }

// One wavelength source of the session and its open photometry data file.
struct PhotoSource {
    const char* nm = "";
    int view = -1;
    QVX_SourceProcessor* processor = nullptr;
    QVX_PhotometryDataFile* file = nullptr;
    std::int64_t saved = 0;
    // The fibers of the source's arena (short label, pixel count), at most the fiber limit.
    std::vector<std::pair<std::string, int>> fibers;
    // The record read last and whether it still waits for its row (the record is read into the
    // same storage each time).
    QVX_PhotometryDataFile::Record pending;
    bool hasPending = false;
    bool ended = false;

    // The record of frame r, when the file has one; records for earlier frames are skipped, a
    // record for a later frame is kept for its row.
    const QVX_PhotometryDataFile::Record* For(std::int32_t r)
    {
        while (!ended) {
            if (!hasPending) {
                if (!file->ReadRecord(pending)) {
                    ended = true;
                    break;
                }
                hasPending = true;
            }
            if (pending.frame < r) {
                hasPending = false;
                continue;
            }
            break;
        }
        return hasPending && pending.frame == r ? &pending : nullptr;
    }
    void Consume(std::int32_t r)
    {
        if (hasPending && pending.frame == r)
            hasPending = false;
    }
};

void ReadFibers(PhotoSource& s)
{
    s.fibers.clear();
    if (!s.processor)
        return;
    s.processor->Lock();
    const int n = std::min(s.processor->GetZoneCount(), QVX_PhotometryDataFile::kMaxFibers);
    for (int i = 0; i < n; ++i)
        if (const QVX_BasicZOI* z = s.processor->GetZone(i))
            s.fibers.emplace_back(z->code, z->pixelCount);
    s.processor->Unlock();
}

// The header cells ",RawF_<nm>_%s_%dpix" of every fiber of every source, then the LED cells.
void WritePhotometryHeader(QVX_CsvFile& out, const std::vector<PhotoSource>& sources)
{
    for (const PhotoSource& s : sources)
        for (const auto& [label, pixels] : s.fibers)
            out.Print(",RawF_%snm_%s_%dpix", s.nm, label.c_str(), pixels);
    for (const PhotoSource& s : sources)
        out.Print(",LED_%snm", s.nm);
}

void WriteFiberCells(QVX_CsvFile& out, const PhotoSource& s, const QVX_PhotometryDataFile::Record* rec)
{
    for (std::size_t k = 0; k < s.fibers.size(); ++k) {
        if (rec && k < rec->fibers.size())
            out.Print(",%.5f", RoundToDecimals(static_cast<double>(rec->fibers[k]), 5));
        else
            out.Write(",");
    }
}

void WriteLedCell(QVX_CsvFile& out, const QVX_PhotometryDataFile::Record* rec)
{
    if (rec)
        out.Print(",%.0f", static_cast<double>(rec->led));
    else
        out.Write(",");
}

// The current session's track for the with-track forms: its header cells, then one behaviour
// frame's cells per row. Track records are matched to the expected frame by their frame number:
// earlier ones are passed over, a later one waits for its frame.
class TrackCells {
public:
    TrackCells(QVX_ExperimentList& list, const QVX_Experiment& e, const QVX_Trial& s, QVX_SourceProcessor* view0)
        : m_p(view0)
    {
        if (IsTrackFileName(s.m_trackFile) && m_track.Open(StoredFilePath(ExperimentFolder(list, e), s.m_trackFile))) {
            const int kind = m_track.Header().kind;
            m_usable = kind >= 1 && kind <= 3;
        }
    }

    void WriteHeader(QVX_CsvFile& out)
    {
        if (!m_usable)
            return;
        const QVX_TrackFileHeader& h = m_track.Header();
        if (h.kind == 3) {
            out.Write(h.HasMotionValue() ? ",X,Y,MotionMeasure" : ",X,Y");
            return;
        }
        const int count = h.kind == 1 ? 3 : 12;
        for (int i = 0; i < count; ++i)
            if (m_p && (h.kind == 1 ? m_p->IsLedActive(i) : m_p->IsMarkerActive(i)))
                out.Print(",X%d,Y%d", i + 1, i + 1);
    }

    // The behaviour frames the track holds (0 when it is not usable).
    std::int32_t Frames() const { return m_usable ? std::max(m_track.Header().records, 0) : 0; }

    // The track record of behaviour frame `expected`, when the track has one (earlier records
    // are passed over; the record stays for WriteCells).
    const QVX_TrackRecord* Find(std::int32_t expected)
    {
        if (!m_usable)
            return nullptr;
        while (!m_ended && (!m_hasPending || m_pending.frame < expected)) {
            if (!m_track.ReadNext(m_pending)) {
                m_ended = true;
                m_hasPending = false;
                break;
            }
            m_hasPending = true;
        }
        return m_hasPending && m_pending.frame == expected ? &m_pending : nullptr;
    }

    void WriteCells(QVX_CsvFile& out, std::int32_t expected)
    {
        if (!m_usable)
            return;
        const QVX_TrackFileHeader& h = m_track.Header();
        const bool match = Find(expected) != nullptr;
        if (h.kind == 3) {
            const bool motion = h.HasMotionValue();
            float x = 0.0f, y = 0.0f;
            if (!match)
                out.Write(motion ? ",,," : ",,");
            else if (h.points > 0 && ConvertPoint(m_p, m_pending.xy[0], m_pending.xy[1], true, x, y)) {
                out.Print(",%.3f,%.3f", static_cast<double>(x), static_cast<double>(y));
                if (motion)
                    out.Print(",%.0f", static_cast<double>(m_pending.motion));
            } else {
                out.Write(motion ? ",-10000,-10000,-10000" : ",-10000,-10000");
            }
        } else {
            for (std::int32_t k = 0; k < h.points; ++k) {
                float x = 0.0f, y = 0.0f;
                if (!match)
                    out.Write(",,");
                else if (ConvertPoint(m_p, m_pending.xy[2 * static_cast<std::size_t>(k)],
                                      m_pending.xy[2 * static_cast<std::size_t>(k) + 1], true, x, y))
                    out.Print(",%.3f,%.3f", static_cast<double>(x), static_cast<double>(y));
                else
                    out.Write(",-10000,-10000");
            }
        }
        if (match)
            m_hasPending = false;
    }

private:
    QVX_SourceProcessor* m_p;
    QVX_TrackFile m_track;
    bool m_usable = false;
    bool m_ended = false;
    // The record read last and whether it still waits for its frame (read into the same storage
    // each time).
    QVX_TrackRecord m_pending;
    bool m_hasPending = false;
};

class Photometry {
public:
    Photometry(QVX_ExperimentList& list, int wavelengths) : m_list(list), m_env(list), m_wavelengths(wavelengths) {}

    // The session's sources; false when a source has no open photometry data file.
    bool Gather()
    {
        m_e = m_list.GetCurrentExperiment();
        const int current = m_list.GetCurrentSessionIndex();
        if (!m_e || current < 0 || current >= static_cast<int>(m_e->m_sessions.size()))
            return false;
        m_s = m_e->m_sessions[static_cast<std::size_t>(current)].get();
        const std::array<std::pair<const char*, int>, 3> views{
            {{"465", m_s->m_view465}, {"410", m_s->m_view410}, {"560", m_s->m_view560}}};
        for (int i = 0; i < m_wavelengths; ++i) {
            PhotoSource src;
            src.nm = views[static_cast<std::size_t>(i)].first;
            src.view = views[static_cast<std::size_t>(i)].second;
            src.processor = m_env->Processor(src.view);
            src.file = m_env->PhotometryFile(src.view);
            if (!src.file || !src.file->IsOpen())
                return false;
            ReadFibers(src);
            m_sources.push_back(std::move(src));
        }
        return true;
    }

    // Every file from its first record; Restore puts the positions back.
    void Rewind()
    {
        for (PhotoSource& s : m_sources) {
            s.saved = s.file->GetPosition();
            s.file->SetPosition(s.file->GetFirstRecordPosition());
        }
    }
    void Restore()
    {
        for (PhotoSource& s : m_sources)
            s.file->SetPosition(s.saved);
    }

    std::int32_t RowCount() const
    {
        std::int32_t r = 0;
        for (const PhotoSource& s : m_sources)
            r = MaxInt(r, static_cast<int>(s.file->GetRecordCount()));
        return r;
    }

    void OneFile(const std::string& path, bool withTrack)
    {
        if (!Gather()) {
            Post(m_list, kExportFinished);
            return;
        }
        QVX_CsvFile out;
        if (!out.Open(path)) {
            m_env->ShowWarning(kCannotOpen);
            Post(m_list, kExportFinished);
            return;
        }
        Rewind();
        std::optional<TrackCells> track;
        if (withTrack)
            track.emplace(m_list, *m_e, *m_s, m_env->Processor(0));
        out.Write("Frame,timestamp");
        WritePhotometryHeader(out, m_sources);
        if (track)
            track->WriteHeader(out);
        out.Write("\n");
        // With the track, every behaviour frame has its line (two per photometry row): rows go
        // on past the photometry records while the track has frames.
        const std::int32_t trackFrames = track ? track->Frames() : 0;
        const std::int32_t lines = std::max(2 * RowCount(), trackFrames);
        const std::int32_t rows = track ? (lines + 1) / 2 : RowCount();
        m_list.m_rowTotal = static_cast<std::uint32_t>(rows);
        std::vector<const QVX_PhotometryDataFile::Record*> recs;  // each source's record of the row
        recs.reserve(m_sources.size());
        for (std::int32_t r = 0; r < rows && !m_list.IsJobCancelled(); ++r) {
            if (!m_list.IsExportJobRunning())
                break;
            m_list.m_rowIndex = static_cast<std::uint32_t>(r);
            recs.clear();
            const QVX_PhotometryDataFile::Record* label = nullptr;
            for (PhotoSource& s : m_sources) {
                recs.push_back(s.For(r));
                if (!label)
                    label = recs.back();
            }
            const int perRow = track ? std::min(2, lines - 2 * r) : 1;
            for (int k = 0; k < perRow; ++k) {
                // No line without its behaviour frame: past the track's records only a frame the
                // track holds (after a gap) has one.
                if (track && trackFrames > 0 && 2 * r + k >= trackFrames && !track->Find(2 * r + k))
                    continue;
                // A behaviour frame without a photometry record of its row is labelled by its
                // own frame number and time, with empty photometry cells.
                const QVX_TrackRecord* own = !label && track ? track->Find(2 * r + k) : nullptr;
                if (own) {
                    out.Print("%d,%.5f", 2 * r + k + 1, own->time);
                    for (std::size_t i = 0; i < m_sources.size(); ++i)
                        WriteFiberCells(out, m_sources[i], nullptr);
                    for (std::size_t i = 0; i < m_sources.size(); ++i)
                        WriteLedCell(out, nullptr);
                    track->WriteCells(out, 2 * r + k);
                    out.Write("\n");
                } else if (label) {
                    if (track)
                        out.Print("%d,%.5f", 2 * label->frame + k + 1, label->time + k / 30.0);
                    else
                        out.Print("%d,%.5f", label->frame + 1, label->time);
                    for (std::size_t i = 0; i < m_sources.size(); ++i)
                        WriteFiberCells(out, m_sources[i], recs[i]);
                    for (const auto* rec : recs)
                        WriteLedCell(out, rec);
                    if (track)
                        track->WriteCells(out, 2 * r + k);
                    out.Write("\n");
                } else if (track) {
                    out.Write("\n");
                }
            }
            for (PhotoSource& s : m_sources)
                s.Consume(r);
            Post(m_list, kExportRowDone);
        }
        Restore();
        if (!out.Commit())
            m_env->ShowWarning(CannotWrite(path));
        else
            NoteFileWritten(m_list, path);
        Post(m_list, kExportFinished);
    }

    void PerWavelength(const std::string& path)
    {
        if (!Gather()) {
            Post(m_list, kExportFinished);
            return;
        }
        Rewind();
        std::uint32_t total = 0;
        for (const PhotoSource& s : m_sources)
            total += s.file->GetRecordCount();
        m_list.m_rowIndex = 0;
        m_list.m_rowTotal = total;
        for (PhotoSource& s : m_sources) {
            // The suffix follows the wavelength view the source is.
            const std::string suffix = s.view == m_env->view465   ? "_465nm.csv"
                                       : s.view == m_env->view410 ? "_410nm.csv"
                                       : s.view == m_env->view560 ? "_560nm.csv"
                                                                  : std::string("_") + s.nm + "nm.csv";
            const std::string file = path + suffix;
            QVX_CsvFile out;
            if (!out.Open(file)) {
                m_env->ShowWarning(kCannotOpen);
                continue;
            }
            out.Write("Frame,timestamp");
            for (const auto& [label, pixels] : s.fibers)
                out.Print(",RawF_%s_%dpix", label.c_str(), pixels);
            out.Write(",LED\n");
            const auto rows = static_cast<std::int32_t>(s.file->GetRecordCount());
            for (std::int32_t r = 0; r < rows && !m_list.IsJobCancelled(); ++r) {
                // A cancelled job still leaves every file with its header line.
                if (!m_list.IsExportJobRunning())
                    break;
                ++m_list.m_rowIndex;
                const QVX_PhotometryDataFile::Record* rec = s.For(r);
                if (rec)
                    out.Print("%d,%.5f", rec->frame + 1, rec->time);
                WriteFiberCells(out, s, rec);
                WriteLedCell(out, rec);
                out.Write("\n");
                s.Consume(r);
                Post(m_list, kExportRowDone);
            }
            if (!out.Commit())
                m_env->ShowWarning(CannotWrite(file));
            else
                NoteFileWritten(m_list, file);
        }
        Restore();
        Post(m_list, kExportFinished);
    }

private:
    QVX_ExperimentList& m_list;
    JobEnv m_env;
    int m_wavelengths;
    QVX_Experiment* m_e = nullptr;
    QVX_Trial* m_s = nullptr;
    std::vector<PhotoSource> m_sources;
};

bool ViewFits(const QVX_JobEnvironment& env, int view)
{
    return view >= 0 && view < env.videoSources && env.isPhotometrySource && env.isPhotometrySource(view);
}

} // namespace

void QVX_ExperimentList::ExportPhotometry(std::uint8_t perWavelength, std::uint8_t withTrack, std::string path)
{
    const JobEnv env(*this);
    const QVX_Experiment* e = GetCurrentExperiment();
    const int current = GetCurrentSessionIndex();
    const QVX_Trial* s = e && current >= 0 && current < static_cast<int>(e->m_sessions.size())
                             ? e->m_sessions[static_cast<std::size_t>(current)].get()
                             : nullptr;
    const bool camera = s && s->m_cameraIndex < env->videoSources && env->isBehavioralSource &&
                        env->isBehavioralSource(s->m_cameraIndex);
    if (s && camera && env->threeWavelength && e->IsPhotometryV2KindOne() && ViewFits(*env, s->m_view465) &&
        ViewFits(*env, s->m_view410) && ViewFits(*env, s->m_view560)) {
        if (perWavelength)
            ExportThreeWavelengthFiles(path);
        else if (withTrack)
            ExportThreeWavelengthPhotometryWithTrack(path);
        else
            ExportThreeWavelengthPhotometry(path);
        return;
    }
    if (s && camera && env->twoWavelength && e->IsPhotometryV2KindTwo() && ViewFits(*env, s->m_view465) &&
        ViewFits(*env, s->m_view410)) {
        if (perWavelength)
            ExportTwoWavelengthFiles(path);
        else if (withTrack)
            ExportTwoWavelengthPhotometryWithTrack(path);
        else
            ExportTwoWavelengthPhotometry(path);
        return;
    }
    // Nothing fits: nothing is written, and the job ends so the main frame leaves its job state.
    Post(*this, kExportFinished);
}

void QVX_ExperimentList::ExportTwoWavelengthPhotometry(std::string path) { Photometry(*this, 2).OneFile(path, false); }
void QVX_ExperimentList::ExportThreeWavelengthPhotometry(std::string path) { Photometry(*this, 3).OneFile(path, false); }
void QVX_ExperimentList::ExportTwoWavelengthPhotometryWithTrack(std::string path)
{
    Photometry(*this, 2).OneFile(path, true);
}
void QVX_ExperimentList::ExportThreeWavelengthPhotometryWithTrack(std::string path)
{
    Photometry(*this, 3).OneFile(path, true);
}
void QVX_ExperimentList::ExportTwoWavelengthFiles(std::string path) { Photometry(*this, 2).PerWavelength(path); }
void QVX_ExperimentList::ExportThreeWavelengthFiles(std::string path) { Photometry(*this, 3).PerWavelength(path); }
