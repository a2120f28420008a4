// The session analysis job: every session of every group replayed through the analysis events of
// its camera's processor, then each group's means, standard deviations and labels (worker thread
// of the main frame).
#include "vantor3/core/coreutils.h"
#include "vantor3/core/paths.h"
#include "vantor3/experiments/jobcommon_internal.h"
#include "vantor3/experiments/trackfile.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/sessionreplay.h"
#include "vantor3/processing/sourceprocessor.h"

#include <cmath>
#include <cstdio>

using namespace qvx_jobs;

namespace {

// The text is cut at 511 characters, because snprintf stops at the end of the buffer. Formats are
// put together at run time from fixed label words, so variable text must come in as an argument: a
// '%' in it is then printed as it stands.
std::string Format(const char* format, const std::string& a)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, a.c_str());
    return buf;
}

// The arguments fill the three %s in the order name, word, point, so a format must hold exactly
// three in that order. Text past 767 characters is cut.
std::string Format(const char* format, const std::string& a, const std::string& b, const std::string& c)
{
    char buf[768];
    std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str(), c.c_str());
    return buf;
}

enum class Units { Metres, Inches, Pixels };

// The labels of one element's result record: the global element's three blocks, or the five of
// a zone or sequence element and the caption.
void BuildLabels(QVX_GroupResult& r, const QVX_AnalElemBasic& el, Units units, const std::string& point,
                 const std::string& name)
{
    const char* length = units == Units::Metres ? "(m)" : units == Units::Inches ? "(in.)" : "(pix)";
    auto& st = r.stats;
    // The global element fills blocks 0 to 2 and returns, so blocks 3 and 4 and the caption keep
    // what they held.
    if (el.GetKind() == QVX_AnalElemBasic::kGlobal) {
        const char* speed = units == Units::Metres ? "(m/s)" : units == Units::Inches ? "(in./s)" : "(pix/s)";
        st[0].shortLabel = "Duration";
        st[0].longLabel = "Duration (s)";
        st[1].shortLabel = Format("Total Track Length %s", point);
        st[1].longLabel = Format((std::string("Total Track Length ") + length + " %s").c_str(), point);
        st[2].shortLabel = Format("Average Speed %s", point);
        st[2].longLabel = Format((std::string("Average Speed ") + speed + " %s").c_str(), point);
        return;
    }
    // The pixel speed of zones and sequences reads "(pix)".
    const char* speed = units == Units::Metres ? "(m/s)" : units == Units::Inches ? "(in./s)" : "(pix)";
    // Any kind that is neither global nor zone is worded as a sequence, the same split CommonName
    // makes.
    const std::string word = el.GetKind() == QVX_AnalElemBasic::kZone ? "Zone" : "Sequence";
    st[0].shortLabel = Format("Time in '%s' %s %s", name, word, point);
    st[0].longLabel = Format("Time in '%s' %s (s) %s", name, word, point);
    st[1].shortLabel = Format("Track Length for '%s' %s %s", name, word, point);
    // The unit is joined into the format first, which leaves three %s for the call: with metres,
    // the name A and a zone, the text starts "Track Length for 'A' Zone (m)".
    st[1].longLabel = Format((std::string("Track Length for '%s' %s ") + length + " %s").c_str(), name, word, point);
    st[2].shortLabel = Format("Average Speed for '%s' %s %s", name, word, point);
    st[2].longLabel = Format((std::string("Average Speed for '%s' %s ") + speed + " %s").c_str(), name, word, point);
    st[3].shortLabel = Format("Number of Entries to '%s' %s %s", name, word, point);
    // A count has no unit, so both labels are the same.
    st[3].longLabel = st[3].shortLabel;
    st[4].shortLabel = Format("Latency to First Entry to '%s' %s %s", name, word, point);
    st[4].longLabel = Format("Latency to First Entry to '%s' %s (s) %s", name, word, point);
    r.caption = Format(" for '%s' %s %s", name, word, point);
}

// The common name (without the view number) of the element's zone or sequence in view 0.
std::string CommonName(QVX_SourceProcessor* p, const QVX_AnalElemBasic& el)
{
    if (!p)
        return {};
    // The name is copied while the lock is held, because the zone or sequence pointer belongs to
    // the processor; the copy is returned after the lock is released. An index without a zone or
    // sequence gives an empty name.
    p->Lock();
    std::string name;
    if (el.GetKind() == QVX_AnalElemBasic::kZone) {
        if (const QVX_BasicZOI* z = p->GetZone(el.m_index))
            name = z->label;
    } else if (const QVX_ZoneSeq* s = p->GetSequence(el.m_index)) {
        name = s->defaultName;
    }
    p->Unlock();
    return name;
}

} // namespace

// Takes the groups one after another through AnalyzeGroup, which puts the scenes of the analysed
// sessions on the sources. The scenes are therefore set again afterwards, then the tracking views
// are redrawn, and the closing message is posted last.
void QVX_ExperimentList::RunSessionAnalysis()
{
    const JobEnv env(*this);
    QVX_Experiment* e = GetCurrentExperiment();
    if (!e) {
        // Nothing to analyse: the job still ends, so the main frame leaves its job state.
        Post(*this, kExportFinished);
        return;
    }
    for (int g = 0; g < static_cast<int>(m_groups.size()); ++g)
        AnalyzeGroup(*e, g);

    // Give the sources their own scenes back.
    const VideoConfigState& config = env->videoConfig;
    if (config.IsFiles() && GetSessionMode() == kAnalyze) {
        for (int i = 0; i < env->videoSources && i < kMaxVideoSources; ++i) {
            QVX_SourceProcessor* p = env->Processor(i);
            // The callback is optional: without it n is -1, and the range test below passes over
            // the source.
            const int n = env->shownSession ? env->shownSession(i) : -1;
            if (!config.fileOn[static_cast<std::size_t>(i)] || !p || !p->IsVideoFileOpen() || n < 0 ||
                n >= static_cast<int>(e->m_sessions.size()))
                continue;
            // The list lock is held for one source at a time and is released before the next.
            ListLock lock(*this);
            QVX_Trial& s = *e->m_sessions[static_cast<std::size_t>(n)];
            if (s.m_cameraIndex == i)
                ApplySessionOwnScene(*this, *env, *e, s);
        }
    } else if (config.IsFiles() || config.IsCameras()) {
        ListLock lock(*this);
        if (env->refreshBehaviorSourceScenes)
            env->refreshBehaviorSourceScenes();
    }
    if (env->redrawTracking)
        for (int i = 0; i < env->videoSources; ++i)
            env->redrawTracking(i);
    // Set before the message is posted, so that its receiver finds the flag already set.
    m_analysisDone = true;
    Post(*this, kAnalysisFinished);
}

// Runs in three passes: each usable session is replayed by AnalyzeSession into its own record,
// then the means and deviations are taken over those records, then the labels are built. The
// second pass reads what the first one stored, so the order matters.
void QVX_ExperimentList::AnalyzeGroup(QVX_Experiment& experiment, int g)
{
    if (g < 0 || g >= static_cast<int>(m_groups.size()))
        return;
    const JobEnv env(*this);
    QVX_Group& group = *m_groups[static_cast<std::size_t>(g)];
    // One per-session record per session of the group in every result record, zeroed where the
    // groups were prepared without them.
    for (QVX_GroupResult& r : group.m_results)
        r.sessions.resize(group.m_sessions.size());

    // p is the position in the group and also the slot of the session's record, while index is the
    // session's place in the experiment. With m_sessions holding 4 and 7, p = 1 analyses session 7
    // and fills slot 1.
    for (std::size_t p = 0; p < group.m_sessions.size() && !IsJobCancelled(); ++p) {
        // This leaves the session loop only; the statistics and labels below are still made.
        if (!m_analysisRunning) {
            Post(*this, kExportFinished);
            break;
        }
        // Held for the whole analysis of one session and released at the end of each pass, also on
        // continue, so other threads can reach the list between two sessions.
        ListLock lock(*this);
        const int index = group.m_sessions[p];
        if (index < 0 || index >= static_cast<int>(experiment.m_sessions.size()))
            continue;
        QVX_Trial& s = *experiment.m_sessions[static_cast<std::size_t>(index)];
        if (!s.m_include || !IsTrackFileName(s.m_trackFile))
            continue;
        // Must come before AnalyzeSession, whose replay runs through the processor's analysis
        // events and needs this session's scene in place.
        ApplySessionOwnScene(*this, *env, experiment, s);
        ++m_jobCounter;
        const std::string path = StoredFilePath(ExperimentFolder(*this, experiment), s.m_trackFile);
        if (FileExists(path)) {
            AnalyzeSession(group, static_cast<int>(p), s, path);
            Post(*this, kExportCellDone);
        }
    }

    // Means and standard deviations of every element's blocks.
    const QVX_AnalElemList& elements = GlobalAnalElemList();
    // Results and elements are paired by index, and the shorter list ends the loop.
    for (std::size_t i = 0; i < group.m_results.size() && i < elements.GetCount(); ++i) {
        QVX_GroupResult& r = group.m_results[i];
        const int blocks = elements.GetElement(i)->GetKind() == QVX_AnalElemBasic::kGlobal ? 3 : 5;
        const std::size_t n = r.sessions.size();
        for (int b = 0; b < blocks; ++b) {
            QVX_GroupStat& st = r.stats[static_cast<std::size_t>(b)];
            double sum = 0.0;
            for (const auto& one : r.sessions)
                sum += BlockValue(one, b);
            // A group without sessions gets a mean of 0 instead of a division by zero.
            st.mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
            double squares = 0.0;
            for (const auto& one : r.sessions) {
                // The deviation is rounded to float before it is squared, so the last digits can
                // differ from a calculation done wholly in double.
                const float dev = static_cast<float>(BlockValue(one, b) - st.mean);
                squares += static_cast<double>(dev * dev);
            }
            // The sample deviation, divided by n - 1: values 2, 4 and 9 have the mean 5 and
            // squares 9 + 1 + 16 = 26, which gives sqrt(26 / 2), about 3.61. A single session
            // gives 0, as n - 1 would be zero.
            st.sd = n >= 2 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
        }
    }

    // Labels in the units of view 0.
    QVX_SourceProcessor* p0 = env->Processor(0);
    // Pixels stay in force when view 0 has no processor or uses no scale calibration. With
    // calibration, unit 0 is metres and any other value inches.
    Units units = Units::Pixels;
    int mode = 0;
    if (p0) {
        if (p0->IsScaleCalibrationUsed())
            units = p0->GetCalibrationUnits() == 0 ? Units::Metres : Units::Inches;
        mode = p0->GetTrackingMode();
    }
    for (std::size_t i = 0; i < group.m_results.size() && i < elements.GetCount(); ++i) {
        const QVX_AnalElemBasic& el = *elements.GetElement(i);
        const std::string point = GetElementPointText(el, mode);
        BuildLabels(group.m_results[i], el, units, point,
                    el.GetKind() == QVX_AnalElemBasic::kGlobal ? std::string() : CommonName(p0, el));
    }
}

// Replays the track's interval through the camera's processor, then fills slot `position` of every
// result record: the global element from the length and duration summed here, zones and sequences
// from the processor's analysis events. The early returns leave the records untouched.
void QVX_ExperimentList::AnalyzeSession(QVX_Group& group, int position, QVX_Trial& session, const std::string& trackPath)
{
    const JobEnv env(*this);
    if (session.m_cameraIndex >= env->videoSources || position < 0)
        return;
    QVX_TrackFile track;
    if (!track.Open(trackPath))
        return;
    // Kept as a local value, because the kind is needed again after the track is closed.
    const QVX_TrackFileHeader h = track.Header();
    QVX_SourceProcessor* p = env->Processor(session.m_cameraIndex);
    QVX_SourceProcessor* p0 = env->Processor(0);
    const auto records = static_cast<std::uint32_t>(h.records);
    std::uint32_t first = 0, last = 0;
    // The interval is half open: first = 30 and last = 90 read 60 records, 30 to 89. The frame
    // rate is that of view 0, or 30 when it has no processor.
    GetIntervalFrames(&first, &last, records, p0 ? p0->GetFrameRate() : 30.0);
    // An interval that starts at or after the session's end, or ends before it starts, holds no
    // record: the session's records keep their values.
    if (first >= records || last <= first)
        return;
    // Without this reset the entries and times of the session replayed before would run on into
    // this one.
    if (p)
        p->ResetAnalysisEvents();
    group.m_lastCameraIndex = session.m_cameraIndex;

    double length = 0.0;
    double duration = 0.0;
    // Kinds 1 and 2 need 1 to 12 points. A header that fits neither test skips the replay and
    // leaves length and duration at 0.
    const bool objects = (h.kind == 1 || h.kind == 2) && h.points >= 1 && h.points <= 12;
    const bool body = h.kind == 3;
    if (p && (objects || body)) {
        std::vector<QVX_TrackRecord> rows;
        if (track.ReadRecords(first, last - first, rows) && !rows.empty()) {
            QVX_TrackHeaderValues values;
            values.kind = h.kind;
            // For kind 3 at most one point is passed on: 5 becomes 1, and 0 stays 0.
            values.pointCount = body ? std::min(h.points, 1) : h.points;
            values.value = h.value;
            const QVX_AnalElemList& elements = GlobalAnalElemList();
            // Gives the reference below something to bind to when the element list is empty;
            // otherwise element 0 is used.
            const QVX_AnalElemBasic fallback;
            const QVX_AnalElemBasic& global = elements.GetCount() > 0 ? *elements.GetElement(0) : fallback;
            QVX_GroupReplay replay(*p);
            replay.ResetReplayObjects();
            // Rows timed from 2.0 to 12.0 give 10; a single row gives 0, which the speed guard
            // below allows for.
            duration = rows.back().time - rows.front().time;
            QVX_PolyPoint previous{-1.0, -1.0};
            // Every record of the interval is replayed, the first one included.
            // A long session is replayed row by row: the close's cancel stops it between rows.
            for (const QVX_TrackRecord& r : rows) {
                if (IsJobCancelled())
                    break;
                const float* points = r.xy.empty() ? nullptr : r.xy.data();
                replay.ReplayRecord(points, values);
                length += replay.StepDistance(previous, points, values, global);
                // Comes after ReplayRecord, so the events are updated from this row's positions.
                replay.UpdateAnalysisEvents(r.time);
            }
            replay.FinishSequences();
        }
    }
    track.Close();

    // Lengths are summed unscaled during the replay and scaled once each when stored.
    const LengthScale scale = LengthScaleOf(p);
    const auto slot = static_cast<std::size_t>(position);
    const QVX_AnalElemList& elements = GlobalAnalElemList();
    for (std::size_t i = 0; i < group.m_results.size() && i < elements.GetCount(); ++i) {
        QVX_GroupResult& result = group.m_results[i];
        if (result.sessions.size() <= slot)
            result.sessions.resize(slot + 1);
        QVX_GroupSessionResult& rec = result.sessions[slot];
        const QVX_AnalElemBasic& el = *elements.GetElement(i);
        if (el.GetKind() == QVX_AnalElemBasic::kGlobal) {
            if (!el.m_averagedCentre && ((h.kind == 1 && el.m_led < 0) || (h.kind == 2 && el.m_marker < 0)))
                duration = 0.0;
            rec.time = duration;
            rec.trackLength = scale.Apply(length);
            // Speed comes from the scaled length: 12 over 8 seconds is 1.5. A time of 0 gives 0.
            rec.speed = rec.time > 0.0 ? rec.trackLength / rec.time : 0.0;
            continue;
        }
        if (!p)
            continue;
        // The event pointer belongs to the processor, so its values are copied before the lock is
        // released.
        p->Lock();
        const int ev = el.GetKind() == QVX_AnalElemBasic::kZone ? p->FindZoneAnalysisEvent(el.m_index)
                                                                 : p->FindSequenceAnalysisEvent(el.m_index);
        const QVX_TrackEventAnal* a = ev >= 0 ? p->GetAnalysisEvent(ev) : nullptr;
        // Without an analysis event for the zone or sequence the record stays zeroed.
        if (a) {
            rec.entries = a->entries;
            rec.time = a->timeInside;
            rec.trackLength = scale.Apply(a->trackLengthInside);
            // A latency of 0 can therefore also mean that the zone or sequence was not entered.
            rec.latency = a->entered ? a->latency : 0.0;
            rec.speed = rec.time > 0.0 ? rec.trackLength / rec.time : 0.0;
        }
        p->Unlock();
    }
}
