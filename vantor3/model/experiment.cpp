/*
 * Holds the in-memory experiment model: descriptors attached to experiments and sessions, deep
 * copies of both, and the list that owns the experiments and knows the current one. Queries on the
 * list mostly work on that current experiment and fall back to a neutral result when there is
 * none. New sessions are appended in memory first and then stored to disk, while lengths and frame
 * counts are read from the track files on request. Jobs are started here only by setting counters,
 * flags and a notify window. Conversions edit a copy, write its files and then put it in the list.
 */
#include "vantor3/model/experiment.h"

#include "vantor3/core/paths.h"

#include "vantor3/model/analelem.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/trackformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <span>

// ---- descriptors -------------------------------------------------------------------------------

void QVX_BasicDescr::SetName(const std::string& name) { m_name = name.substr(0, kMaxNameChars); }

// Copies through the concrete type, so a caller that holds only a base pointer still gets the
// whole object with its value.
std::unique_ptr<QVX_BasicDescr> QVX_IntDescr::Clone() const { return std::make_unique<QVX_IntDescr>(*this); }

// Rounds to two decimals. RebuildSessionGroups compares descriptor texts, so 1.231 and 1.234 both
// read "1.23" and put their sessions in the same group.
std::string QVX_FloatDescr::GetText() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(m_value));
    return buf;
}

std::unique_ptr<QVX_BasicDescr> QVX_FloatDescr::Clone() const { return std::make_unique<QVX_FloatDescr>(*this); }

// The limit follows the descriptor's own type: a comment may use the long limit, other types are
// cut at the short one. Longer text is cut silently.
void QVX_StringDescr::SetShortText(const std::string& text)
{
    m_text = text.substr(0, m_type == kComment ? kMaxCommentChars : kMaxShortChars);
}

// Applies the comment limit whatever the type, so a plain string descriptor can hold more text
// through this call than through SetShortText.
void QVX_StringDescr::SetText(const std::string& text) { m_text = text.substr(0, kMaxCommentChars); }

std::unique_ptr<QVX_BasicDescr> QVX_StringDescr::Clone() const { return std::make_unique<QVX_StringDescr>(*this); }

std::unique_ptr<QVX_BasicDescr> QVX_CommentDescr::Clone() const { return std::make_unique<QVX_CommentDescr>(*this); }

// Turns a type code into a new descriptor. An unknown code gives null, so the result must be
// tested before use.
std::unique_ptr<QVX_BasicDescr> CreateDescriptor(int type)
{
    switch (type) {
    case QVX_BasicDescr::kInt: return std::make_unique<QVX_IntDescr>();
    case QVX_BasicDescr::kFloat: return std::make_unique<QVX_FloatDescr>();
    case QVX_BasicDescr::kString: return std::make_unique<QVX_StringDescr>();
    case QVX_BasicDescr::kComment: return std::make_unique<QVX_CommentDescr>();
    default: return nullptr;
    }
}

// Keeps the order, so an index into the original list names the same descriptor in the copy;
// session values are looked up by such an index. The entries are dereferenced untested, so the
// list must hold no null pointers.
DescrList CloneDescrList(const DescrList& list)
{
    DescrList out;
    out.reserve(list.size());
    for (const auto& d : list)
        out.push_back(d->Clone());
    return out;
}

// ---- sessions ----------------------------------------------------------------------------------

QVX_Trial::QVX_Trial(const QVX_Trial& o)
    : m_indexEntryNumber(o.m_indexEntryNumber), m_sessionNumber(o.m_sessionNumber),
      m_recordedFileCount(o.m_recordedFileCount), m_cameraIndex(o.m_cameraIndex), m_view465(o.m_view465),
      m_view410(o.m_view410), m_view560(o.m_view560), m_dateTime(o.m_dateTime), m_videoFile(o.m_videoFile),
      m_trackFile(o.m_trackFile), m_video465File(o.m_video465File), m_photo465File(o.m_photo465File),
      m_video410File(o.m_video410File), m_photo410File(o.m_photo410File), m_video560File(o.m_video560File),
      m_photo560File(o.m_photo560File), m_sceneFile(o.m_sceneFile), m_calibFile(o.m_calibFile),
      m_digitalInputFile(o.m_digitalInputFile), m_photometryV2Bytes(o.m_photometryV2Bytes),
      m_include(o.m_include), m_valid(o.m_valid), m_sceneMissing(o.m_sceneMissing),
      m_sceneMismatch(o.m_sceneMismatch), m_stored(o.m_stored), m_values(CloneDescrList(o.m_values)),
      m_comments(CloneDescrList(o.m_comments)), m_scene(o.m_scene)
{
}

// Copies first and moves afterwards, so an exception while cloning descriptors leaves this trial
// unchanged. The inner assignment needs the class to have a move assignment; without one it would
// select this operator again and recurse without end.
QVX_Trial& QVX_Trial::operator=(const QVX_Trial& o)
{
    if (this != &o) {
        QVX_Trial copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// Leaves existing comments alone, so calling it repeatedly never adds a second one.
void QVX_Trial::AddDefaultComment()
{
    if (!m_comments.empty())
        return;
    auto c = std::make_unique<QVX_CommentDescr>();
    c->SetName("Comment 1");
    m_comments.push_back(std::move(c));
}

// Takes over only the values and comments; files, numbers and flags stay as they are. Cloning
// keeps the two trials from sharing descriptors, and passing the trial itself is harmless because
// each clone is complete before the old list is replaced.
void QVX_Trial::SetDescriptorValues(const QVX_Trial& from)
{
    m_values = CloneDescrList(from.m_values);
    m_comments = CloneDescrList(from.m_comments);
}

// ---- experiments -------------------------------------------------------------------------------

QVX_Experiment::QVX_Experiment(const QVX_Experiment& o)
    : m_name(o.m_name), m_versionMajor(o.m_versionMajor), m_versionMinor(o.m_versionMinor),
      m_versionBuild(o.m_versionBuild), m_number(o.m_number), m_sessionCount(o.m_sessionCount),
      m_created(o.m_created), m_photometryKind(o.m_photometryKind), m_programVersion(o.m_programVersion),
      m_basedOnOverlay(o.m_basedOnOverlay), m_descriptors(CloneDescrList(o.m_descriptors)),
      m_comments(CloneDescrList(o.m_comments)), m_sessionVars(CloneDescrList(o.m_sessionVars)),
      m_sessionComments(CloneDescrList(o.m_sessionComments)), m_recordKinds(o.m_recordKinds),
      m_currentSession(o.m_currentSession), m_lastSessionNumber(o.m_lastSessionNumber),
      m_overlays(o.m_overlays), m_groupingDescr(o.m_groupingDescr), m_sceneSession(o.m_sceneSession),
      m_mark(o.m_mark)
{
    // Sessions are owned through unique pointers, so each one is copied into a new object. The
    // conversions depend on this: their edits to the copy's sessions must not show in the listed
    // experiment if writing fails.
    for (const auto& s : o.m_sessions)
        m_sessions.push_back(std::make_unique<QVX_Trial>(*s));
}

bool QVX_Experiment::IsVersion(int major, int minor, int build) const
{
    return m_versionMajor == major && m_versionMinor == minor && m_versionBuild == build;
}

// Compares part by part, and the first differing part decides. For 4.2.0 against 4.1.5 the majors
// match and 2 > 1 returns true, without a look at the builds.
bool QVX_Experiment::IsVersionAtLeast(int major, int minor, int build) const
{
    if (m_versionMajor != major)
        return m_versionMajor > major;
    if (m_versionMinor != minor)
        return m_versionMinor > minor;
    return m_versionBuild >= build;
}

bool QVX_Experiment::IsVersion_4_1_5to7() const
{
    return IsVersion(4, 1, 5) || IsVersion(4, 1, 6) || IsVersion(4, 1, 7);
}

bool QVX_Experiment::IsPhotometryV2() const
{
    // Generation 2 and every later one (this program writes its own product version, 3 and up);
    // 255 marks a version that could not be read.
    const std::uint8_t generation = m_programVersion[0];
    // Both the program generation and the photometry kind must agree. An experiment that went
    // through ConvertTo_4_1_0 has generation 255 and kind 0, so it fails on both counts.
    return generation >= 2 && generation != 255 && (m_photometryKind == 1 || m_photometryKind == 2);
}

bool QVX_Experiment::IsProgramVersion_0_5_0to1() const
{
    return m_programVersion[0] == 0 && m_programVersion[1] == 5 &&
           (m_programVersion[2] == 0 || m_programVersion[2] == 1);
}

bool QVX_Experiment::IsProgramVersion_0_5_2() const
{
    return m_programVersion[0] == 0 && m_programVersion[1] == 5 && m_programVersion[2] == 2;
}

// Returns a position in m_sessions, not a session number, or -1 when nothing has been recorded.
int QVX_Experiment::FindFirstRecordedSession() const
{
    for (std::size_t i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i]->m_recordedFileCount != 0)
            return static_cast<int>(i);
    return -1;
}

namespace {

// Builds the value from little-endian bytes, independent of the host's byte order and of the
// pointer's alignment: 2C 01 00 00 gives 300. Widening to unsigned first keeps the shift by 24
// away from the sign bit. Four readable bytes are the caller's duty.
std::int32_t GetI32(const unsigned char* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads the track file's header (trackformat.h) for the length and frame-count queries; false
// when it cannot be read or is refused (a format above the last known one, damaged counts).
bool ReadTrackHeader(std::FILE* f, QVX_TrackHeader& h)
{
    // Only the bytes actually read go to the decoder, so a file shorter than a header is judged by
    // its real size and not by uninitialised buffer contents.
    std::uint8_t b[QVX_TrackHeader::kBytes];
    const std::size_t n = std::fread(b, 1, sizeof b, f);
    return DecodeTrackHeader(std::span<const std::uint8_t>(b, n), h);
}

} // namespace

// Takes the time stamp of the last record as the length, so only the header and one record are
// read: with 1000 records it seeks to record 999. Every failure, including a bad index or a track
// without records, gives -1, which callers must tell apart from a length.
double QVX_Experiment::ReadSessionTrackLength(int session, const std::string& folder) const
{
    if (session < 0 || session >= static_cast<int>(m_sessions.size()))
        return -1.0;
    std::FILE* f = std::fopen(StoredFilePath(folder, m_sessions[session]->m_trackFile).c_str(), "rb");
    if (!f)
        return -1.0;
    double result = -1.0;
    QVX_TrackHeader h;
    if (ReadTrackHeader(f, h) && h.records > 0) {
        std::vector<std::uint8_t> last(h.RecordBytes());
        // Only a complete last record is decoded; after a failed seek or a short read the result
        // stays -1 and the file is still closed below.
        if (fseeko(f, static_cast<off_t>(h.RecordOffset(h.records - 1)), SEEK_SET) == 0 &&
            std::fread(last.data(), 1, last.size(), f) == last.size()) {
            QVX_TrackRecord r;
            DecodeTrackRecord(h, last.data(), r);
            result = r.time;
        }
    }
    std::fclose(f);
    return result;
}

// Finds the smallest frame count among recorded, included sessions whose camera index is below
// videoSources. Tracks that cannot be opened or decoded are passed over and do not count as zero;
// 0 is returned if no track remains.
std::uint32_t QVX_Experiment::GetShortestTrackFrameCount(const std::string& folder, int videoSources) const
{
    bool any = false;
    std::uint32_t shortest = 0;
    for (const auto& s : m_sessions) {
        if (s->m_recordedFileCount == 0 || s->m_cameraIndex >= videoSources || !s->m_include)
            continue;
        // The search starts at index 1, so at least one character must precede the extension. An
        // empty name is dropped here too.
        if (s->m_trackFile.find(".kttk", 1) == std::string::npos)
            continue;
        std::FILE* f = std::fopen(StoredFilePath(folder, s->m_trackFile).c_str(), "rb");
        if (!f)
            continue;
        QVX_TrackHeader h;
        if (ReadTrackHeader(f, h)) {
            // A damaged record count counts no more records than the file holds.
            std::uint32_t n = static_cast<std::uint32_t>(h.records);
            if (fseeko(f, 0, SEEK_END) == 0) {
                const off_t header = static_cast<off_t>(QVX_TrackHeader::kBytes);
                const off_t end = ftello(f);
                // The sizes are compared before subtracting, because a negative difference turned
                // unsigned would become a huge body size.
                const std::uint64_t body = end > header ? static_cast<std::uint64_t>(end - header) : 0;
                // The division drops a partly written last record. If the header claims 500
                // records but the body holds 320 whole ones, 320 is used.
                n = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, body / h.RecordBytes()));
            }
            // The flag marks the first usable track; zero could not serve as that mark, since a
            // track with no records is a valid minimum.
            if (!any || n < shortest)
                shortest = n;
            any = true;
        }
        std::fclose(f);
    }
    return any ? shortest : 0;
}

// ---- the experiment list -----------------------------------------------------------------------

QVX_Experiment* QVX_ExperimentList::GetExperiment(int i) const
{
    // An index out of range, such as the -1 that Clear stores, gives null. The list keeps
    // ownership, so a returned pointer must not be used after Clear or after a conversion has
    // replaced the experiment.
    if (i < 0 || i >= static_cast<int>(m_experiments.size()))
        return nullptr;
    return m_experiments[i].get();
}

std::string QVX_ExperimentList::GetCurrentExperimentFolder() const
{
    const QVX_Experiment* e = GetCurrentExperiment();
    return e ? FolderPath(m_rootFolder, e->m_name) : std::string();
}

// A mode outside the range is ignored and the former one stays. The test relies on the mode
// constants lying without gaps between kViewAsRecorded and kAddSessions.
void QVX_ExperimentList::SetSessionMode(int mode)
{
    if (mode >= kViewAsRecorded && mode <= kAddSessions)
        m_sessionMode = mode;
}

void QVX_ExperimentList::SetStartupSessionMode(int mode)
{
    if (mode >= kViewAsRecorded && mode <= kAddSessions)
        m_startupSessionMode = mode;
}

// Clamps to 1 through kMaxSources and marks exactly the first n slots, so the used slots always
// form one run from slot 0.
void QVX_ExperimentList::SetSourceCount(int n)
{
    if (n < 1)
        n = 1;
    if (n > kMaxSources)
        n = kMaxSources;
    m_sourceCount = n;
    for (int i = 0; i < kMaxSources; ++i)
        m_sourceUsed[i] = i < n;
}

bool QVX_ExperimentList::IsSourceSlotUsed(int i) const { return i >= 0 && i < kMaxSources && m_sourceUsed[i]; }

int QVX_ExperimentList::GetSourceSessionCount(int i) const
{
    return i >= 0 && i < kMaxSources ? m_sourceSessions[i] : 0;
}

// Tallies the current experiment's sessions per camera and derives the source count from the
// highest camera index, not from the number of cameras in use. With sessions only on cameras 0 and
// 3 the count is 4, or 2 if videoSources is 2; the tallies themselves are not cut by videoSources.
void QVX_ExperimentList::UpdateSourceCount(int videoSources)
{
    m_sourceSessions.fill(0);
    int highest = -1;
    if (const QVX_Experiment* e = GetCurrentExperiment()) {
        for (const auto& s : e->m_sessions) {
            // Keeps the index inside the fixed-size tally array; sessions beyond it are left out
            // of the highest index as well.
            if (s->m_cameraIndex < kMaxSources) {
                ++m_sourceSessions[s->m_cameraIndex];
                if (s->m_cameraIndex > highest)
                    highest = s->m_cameraIndex;
            }
        }
    }
    int n = highest + 1;
    if (n > videoSources)
        n = videoSources;
    // Without sessions the highest index is -1 and n is 0, yet one source always stays in use.
    SetSourceCount(n < 1 ? 1 : n);
}

bool QVX_ExperimentList::CurrentExperimentHasRecordedSessions() const
{
    const QVX_Experiment* e = GetCurrentExperiment();
    return e && e->HasRecordedSessions();
}

// Also false when there is no current experiment, so it must not be read as the opposite of having
// sessions.
bool QVX_ExperimentList::CurrentExperimentHasNoSessions() const
{
    const QVX_Experiment* e = GetCurrentExperiment();
    return e && e->m_sessions.empty();
}

bool QVX_ExperimentList::FirstGroupHasSessions() const
{
    return !m_groups.empty() && !m_groups[0]->m_sessions.empty();
}

bool QVX_ExperimentList::FirstGroupHasResults() const
{
    return !m_groups.empty() && !m_groups[0]->m_results.empty();
}

bool QVX_ExperimentList::HasExperimentNamed(const std::string& name) const
{
    for (const auto& e : m_experiments)
        if (e->m_name == name)
            return true;
    return false;
}

// Looks only at recorded sessions; one that was never recorded has no scene to miss.
bool QVX_ExperimentList::HasMissingSessionScenes() const
{
    if (const QVX_Experiment* e = GetCurrentExperiment())
        for (const auto& s : e->m_sessions)
            if (s->m_recordedFileCount && s->m_sceneMissing)
                return true;
    return false;
}

bool QVX_ExperimentList::HasUnreadableSessionScenes() const
{
    if (const QVX_Experiment* e = GetCurrentExperiment())
        for (const auto& s : e->m_sessions)
            if (s->m_recordedFileCount && s->m_sceneMismatch)
                return true;
    return false;
}

// Counts sessions that are both recorded and included; the jobs size their totals with it. It does
// not open the track files, whereas RebuildSessionGroups also drops sessions whose track has no
// positive length.
int QVX_ExperimentList::CountAnalysedSessions() const
{
    int n = 0;
    if (const QVX_Experiment* e = GetCurrentExperiment())
        for (const auto& s : e->m_sessions)
            if (s->m_recordedFileCount != 0 && s->m_include)
                ++n;
    return n;
}

// The groups go together with the experiments because they hold indexes into a particular
// experiment's session list.
void QVX_ExperimentList::Clear()
{
    m_currentExperiment = -1;
    m_currentOverlay = -1;
    m_currentSession = -1;
    m_groups.clear();
    m_experiments.clear();
}

void QVX_ExperimentList::ClearExperimentMarks()
{
    for (auto& e : m_experiments)
        e->m_mark = 0;
}

// Sorts the usable sessions of the current experiment into groups. A negative index gives each
// session a group of its own; otherwise sessions with equal descriptor text share one, in order of
// first appearance. The texts A, B, A for sessions 0, 1 and 2 give group A with 0 and 2, and group
// B with 1.
void QVX_ExperimentList::RebuildSessionGroups(int descrIndex)
{
    m_groups.clear();
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e)
        return;
    const std::string folder = GetCurrentExperimentFolder();
    for (std::size_t i = 0; i < e->m_sessions.size(); ++i) {
        const QVX_Trial& s = *e->m_sessions[i];
        if (s.m_recordedFileCount == 0 || !s.m_include)
            continue;
        // Written as a negated comparison so that a time that is not a number is dropped too,
        // along with zero lengths and the -1 of an unreadable track.
        if (!(e->ReadSessionTrackLength(static_cast<int>(i), folder) > 0.0))
            continue;
        // Stays empty if the session has no value at descrIndex; such sessions gather in one group
        // with an empty name.
        std::string name;
        if (descrIndex < 0) {
            char buf[64];
            // Both numbers are stored from zero and shown from one: session number 0 on camera 1
            // becomes "Session1_Cam2".
            std::snprintf(buf, sizeof buf, "Session%d_Cam%d", s.m_sessionNumber + 1, s.m_cameraIndex + 1);
            name = buf;
        } else if (descrIndex < static_cast<int>(s.m_values.size())) {
            name = s.m_values[descrIndex]->GetText();
        }
        QVX_Group* group = nullptr;
        // The search is skipped for per-session groups, so two sessions that happen to get the
        // same name are not merged.
        if (descrIndex >= 0)
            for (auto& g : m_groups)
                if (g->m_name == name)
                    group = g.get();
        if (!group) {
            m_groups.push_back(std::make_unique<QVX_Group>());
            group = m_groups.back().get();
            group->m_name = name;
        }
        // Stores the position in m_sessions, not the session number, so the groups must be rebuilt
        // when that list changes.
        group->m_sessions.push_back(static_cast<int>(i));
    }
}

// Converts the interval from seconds to frame numbers, capped at the record count. At 30 frames
// per second, 2 s to 10 s over 200 records gives 60 and 200, since 300 is cut. The limits are
// applied while the values are still doubles, because converting a negative or too large double to
// an unsigned integer is undefined.
void QVX_ExperimentList::GetIntervalFrames(std::uint32_t* first, std::uint32_t* last, std::uint32_t records,
                                           double frameRate) const
{
    if (m_wholeSession) {
        *first = 0;
        *last = records;
        return;
    }
    const double a = m_startTotal * frameRate;
    const double b = m_endTotal * frameRate;
    *first = a <= 0.0 ? 0u : static_cast<std::uint32_t>(std::min<double>(a, records));
    *last = b <= 0.0 ? 0u : static_cast<std::uint32_t>(std::min<double>(b, records));
}

// Sets the interval from zero to the length of the first recorded and included session. The search
// ends at that session even if its track cannot be read; the -1 is then raised to 0 and the
// interval is empty.
void QVX_ExperimentList::ResetAnalysisInterval()
{
    m_startHours = m_startMinutes = m_startSeconds = 0;
    m_startTotal = 0.0;
    double length = 0.0;
    if (const QVX_Experiment* e = GetCurrentExperiment()) {
        const std::string folder = GetCurrentExperimentFolder();
        for (std::size_t i = 0; i < e->m_sessions.size(); ++i) {
            const QVX_Trial& s = *e->m_sessions[i];
            if (s.m_recordedFileCount != 0 && s.m_include) {
                length = std::max(0.0, e->ReadSessionTrackLength(static_cast<int>(i), folder));
                break;
            }
        }
    }
    // The clock fields drop the fraction while m_endTotal keeps it: 3725.8 s gives 1 h, 2 min and
    // 5 s, with 3725.8 as the total.
    const auto whole = static_cast<std::int32_t>(length);
    m_endHours = whole / 3600;
    m_endMinutes = whole / 60 % 60;
    m_endSeconds = whole % 60;
    m_endTotal = length;
}

// Unlike ResetAnalysisInterval, this leaves the interval untouched if the length cannot be read.
// Session 0 is used when no session is included. The whole-session flag is raised at the end, so
// GetIntervalFrames returns the full track and does not consult the totals in seconds.
void QVX_ExperimentList::SetAnalysisIntervalFromFirstSession()
{
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e || e->m_sessions.empty() || !e->HasRecordedSessions())
        return;
    std::size_t session = 0;
    for (std::size_t i = 0; i < e->m_sessions.size(); ++i)
        if (e->m_sessions[i]->m_include) {
            session = i;
            break;
        }
    const double length = e->ReadSessionTrackLength(static_cast<int>(session), GetCurrentExperimentFolder());
    if (length < 0.0)
        return;
    const double hours = std::floor(length / 3600.0);
    const double rest = length - hours * 3600.0;
    // For 3725.8 s the hours are 1, the rest is 125.8, the minutes are 2 and the remaining 5.8 is
    // floored to 5 seconds.
    const double minutes = std::floor(rest / 60.0);
    m_startHours = m_startMinutes = m_startSeconds = 0;
    m_endHours = static_cast<std::int32_t>(hours);
    m_endMinutes = static_cast<std::int32_t>(minutes);
    m_endSeconds = static_cast<std::int32_t>(std::floor(rest - minutes * 60.0));
    m_wholeSession = 1;
}

// Takes ownership and returns the new position in m_sessions. Without a current experiment it
// returns -1 and the passed session is destroyed with the parameter.
int QVX_ExperimentList::AppendSession(std::unique_ptr<QVX_Trial> session)
{
    QVX_Experiment* e = GetCurrentExperiment();
    if (!e || !session)
        return -1;
    // Marks the session as present in memory only; StoreAddedSession looks for this mark.
    session->m_stored = false;
    // The maximum keeps the last number from falling when a lower-numbered session is appended. It
    // has to be taken before the pointer is moved away on the next line.
    e->m_lastSessionNumber = std::max(e->m_lastSessionNumber, session->m_sessionNumber);
    e->m_sessions.push_back(std::move(session));
    return static_cast<int>(e->m_sessions.size()) - 1;
}

namespace {

// Overwrites four bytes in little-endian order, the reverse of GetI32. The vector must already
// reach to at + 4, as nothing is resized here.
void PutI32At(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

std::int32_t GetI32At(const std::vector<std::uint8_t>& b, std::size_t at) { return GetI32(b.data() + at); }

// A null target is accepted, which lets callers discard the message.
void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

// Writes one appended session to the experiment file and the session index. Both files are read in
// full, changed in memory and written back, and the session counts as stored only after both
// writes have succeeded.
bool QVX_ExperimentList::StoreAddedSession(int sourceIndex, std::string* error)
{
    QVX_Experiment* e = GetCurrentExperiment();
    if (!e) {
        SetError(error, "no current experiment");
        return false;
    }
    QVX_Trial* session = nullptr;
    // Searches from the back, so the newest unstored session of this view is taken when several
    // are waiting.
    for (auto it = e->m_sessions.rbegin(); it != e->m_sessions.rend(); ++it)
        if (!(*it)->m_stored && (*it)->m_cameraIndex == sourceIndex) {
            session = it->get();
            break;
        }
    if (!session) {
        SetError(error, "no new session of view " + std::to_string(sourceIndex + 1));
        return false;
    }
    const std::string folder = GetCurrentExperimentFolder();
    const std::string xf = JoinPath(folder, e->m_name + ".ktxf");
    const std::string ixf = JoinPath(folder, e->m_name + ".ktif");
    std::vector<std::uint8_t> xbytes, ibytes;
    if (!ReadWholeFile(xf, xbytes, error) || !ReadWholeFile(ixf, ibytes, error))
        return false;
    std::vector<SessionIndexEntry> entries;
    const std::size_t countAt = ExperimentSessionCountOffset(*e);
    if (xbytes.size() < ExperimentHeaderBytes(*e) || !DecodeSessionIndex(ibytes, entries, error)) {
        // Only the short header needs a message here; the index decoder was handed the error
        // pointer itself.
        if (xbytes.size() < ExperimentHeaderBytes(*e))
            SetError(error, NativePath(xf) + ": the file is shorter than its header");
        return false;
    }
    // The old file size is the offset at which the new record will start, so it must be taken
    // before the record is appended: in a 5000-byte file the record begins at 5000.
    const auto position = static_cast<std::int64_t>(xbytes.size());
    const std::vector<std::uint8_t> record = EncodeSessionRecord(*e, *session);
    // The count is patched in place, which shifts nothing, so the positions already in the index
    // remain valid.
    PutI32At(xbytes, countAt, GetI32At(xbytes, countAt) + 1);
    xbytes.insert(xbytes.end(), record.begin(), record.end());
    entries.push_back({session->m_sessionNumber, position});
    // The experiment file first: a session index that lags behind lists fewer sessions and
    // still reads; one that ran ahead would point past the end of the experiment file.
    if (!WriteFileReplacing(xf, xbytes, error) || !WriteFileReplacing(ixf, EncodeSessionIndex(entries), error))
        return false;
    // The in-memory state follows the disk: a return before this point leaves the session
    // unstored, so a later call finds it again.
    session->m_stored = true;
    session->m_indexEntryNumber = session->m_sessionNumber;
    e->m_sessionCount += 1;

    // The overlays include the new session from the start.
    if (session->m_recordedFileCount != 0 && session->m_include) {
        // Adds the session's number to each overlay's own list. An overlay whose list is missing
        // or cannot be decoded is skipped, and errors here do not change the result, since the
        // session itself is already stored.
        for (const QVX_Overlay& o : e->m_overlays) {
            const std::string es = JoinPath(folder, "Overlays", std::to_string(o.GetId()), e->m_name + ".ktes");
            std::vector<std::uint8_t> bytes;
            std::vector<std::int32_t> numbers;
            if (!std::filesystem::exists(NativePath(es)) || !ReadWholeFile(es, bytes, nullptr) ||
                !DecodeIncludedSessions(bytes, numbers, nullptr))
                continue;
            numbers.push_back(session->m_sessionNumber);
            WriteFileReplacing(es, EncodeIncludedSessions(numbers), nullptr);
        }
    }
    return true;
}

// Without such an experiment, or with a negative overlay, the file is still written, with an empty
// list. The overlay number is only tested, not used to find the file; the caller chooses the path.
bool QVX_ExperimentList::WriteIncludedSessions(const std::string& path, int experiment, int overlay,
                                               std::string* error) const
{
    std::vector<std::int32_t> numbers;
    const QVX_Experiment* e = GetExperiment(experiment);
    if (e && overlay >= 0)
        for (const auto& s : e->m_sessions)
            if (s->m_recordedFileCount != 0 && s->m_include)
                numbers.push_back(s->m_sessionNumber);
    return WriteFileReplacing(path, EncodeIncludedSessions(numbers), error);
}

// Makes the file's list the complete selection: if it names 2 and 5, sessions 1, 2 and 5 get the
// flags 0, 1 and 1. Numbers that match no session have no effect. The flags change only after the
// file has been read and decoded, so a failure keeps the old selection.
bool QVX_ExperimentList::ReadIncludedSessionsFile(const std::string& path, std::string* error)
{
    QVX_Experiment* e = GetCurrentExperiment();
    if (!e) {
        SetError(error, "no current experiment");
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> numbers;
    if (!ReadWholeFile(path, bytes, error) || !DecodeIncludedSessions(bytes, numbers, error))
        return false;
    for (auto& s : e->m_sessions) {
        bool listed = false;
        for (std::int32_t n : numbers)
            listed = listed || n == s->m_sessionNumber;
        s->m_include = listed ? 1 : 0;
    }
    return true;
}

// ---- jobs --------------------------------------------------------------------------------------

namespace {

// Called last by the Begin methods that use it, so the counters and the running flag are already
// set when the callback runs. An unset callback is skipped.
void RaiseGates(const QVX_ExperimentList& list)
{
    if (list.m_raiseProcessorGates)
        list.m_raiseProcessorGates();
}

std::string FolderOf(const QVX_ExperimentList& list) { return list.GetCurrentExperimentFolder(); }

} // namespace

// The total is one step per recorded and included session. The done flag is lowered so that an
// earlier run's result is not taken for this one's.
void QVX_ExperimentList::BeginAnalysisJob(HWND notify)
{
    m_jobWindow = notify;
    m_jobCounter = 0;
    m_jobTotal = static_cast<std::uint32_t>(CountAnalysedSessions());
    m_analysisRunning = true;
    m_analysisDone = false;
    RaiseGates(*this);
}

void QVX_ExperimentList::BeginExportJob(HWND notify, int videoSources)
{
    m_jobWindow = notify;
    m_rowIndex = 0;
    m_rowTotal = 0;
    // The shortest track sets the limit, so a frame number below it exists in each track that was
    // counted.
    m_frameCount = ShortestTrackFrameCount(videoSources);
    m_exportRunning = true;
    m_analysisDone = false;
    RaiseGates(*this);
}

void QVX_ExperimentList::BeginFrameSpeedJob(HWND notify, int videoSources)
{
    StartFrameWalk(notify, ShortestTrackFrameCount(videoSources));
}

void QVX_ExperimentList::BeginParameterTableJob(HWND notify)
{
    // The parameter table is the session analysis: its worker runs while the analysis flag is
    // up, and the parameter flag tells the update handlers that it runs.
    m_parameterJobRunning = true;
    // Must come after the parameter flag is raised, because this call runs the gate callback.
    BeginAnalysisJob(notify);
}

// The caller supplies the count per session; StartFrameWalk multiplies it by the number of
// analysed sessions.
void QVX_ExperimentList::BeginPerFrameJob(HWND notify, std::uint32_t items)
{
    // Its worker runs while the frame-speed flag is up.
    StartFrameWalk(notify, items);
}

// Opens the track files anew at each call, so the cost grows with the number of sessions.
std::uint32_t QVX_ExperimentList::ShortestTrackFrameCount(int videoSources) const
{
    const QVX_Experiment* e = GetCurrentExperiment();
    return e ? e->GetShortestTrackFrameCount(FolderOf(*this), videoSources) : 0;
}

void QVX_ExperimentList::StartFrameWalk(HWND notify, std::uint32_t frames)
{
    m_jobWindow = notify;
    m_rowIndex = 0;
    m_rowTotal = 0;
    m_jobCounter = 0;
    m_frameCount = frames;
    // One step per frame and session: 900 frames over 4 analysed sessions make 3600 steps.
    m_jobTotal = m_frameCount * static_cast<std::uint32_t>(CountAnalysedSessions());
    m_frameSpeedRunning = true;
    m_analysisDone = false;
    RaiseGates(*this);
}

// Lowers all four flags whichever job was running, since a parameter table job has two of them up.
// The session update flag and the counters are not touched.
void QVX_ExperimentList::EndExportAndAnalysisJobs()
{
    m_parameterJobRunning = false;
    m_exportRunning = false;
    m_analysisRunning = false;
    m_frameSpeedRunning = false;
}

// Refuses experiments that fail the version tests, leaving the job state unchanged. The total
// covers all sessions, recorded or not, and the processor gates are not raised.
bool QVX_ExperimentList::BeginSessionUpdateJob(HWND notify)
{
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e || !(e->IsVersion_4_1_1() || e->IsVersionAtLeast_4_1_2()))
        return false;
    m_jobWindow = notify;
    m_jobCounter = 0;
    m_jobTotal = static_cast<std::uint32_t>(e->m_sessions.size());
    m_sessionUpdateRunning = true;
    return true;
}

// ---- conversions ---------------------------------------------------------------------------------

namespace {

// The track file's name with another extension ("Results\X.kttk" -> "Results\X.ktsc").
std::string SiblingName(const std::string& track, const char* ext)
{
    // Only the last dot counts, so "a.b.kttk" becomes "a.b.ktsc"; a name without a dot just gets
    // the extension added.
    const std::size_t dot = track.rfind('.');
    return (dot == std::string::npos ? track : track.substr(0, dot)) + ext;
}

// Rewrites the experiment's folder files from a converted copy; the list keeps the copy only
// when every file was written.
bool Commit(QVX_ExperimentList& list, std::unique_ptr<QVX_Experiment> converted, std::string* error)
{
    if (!WriteExperimentFiles(list.m_rootFolder, *converted, error))
        return false;
    // Destroys the former experiment, so the pointer a conversion step obtained before this call
    // is no longer valid after it.
    list.m_experiments[list.GetCurrentExperimentIndex()] = std::move(converted);
    return true;
}

// The upgrading guard is up while a conversion step rewrites the experiment's files, so that
// a settings load it causes skips the compatibility check meant for the user's own overlays.
class UpgradeGuard {
public:
    // The exchange raises the flag and remembers its former state, which the destructor restores
    // on every way out. With nested guards the flag therefore stays up until the outermost one
    // ends.
    explicit UpgradeGuard(std::atomic<bool>& flag) : flag_(flag), was_(flag.exchange(true)) {}
    ~UpgradeGuard() { flag_ = was_; }
    // A copy would restore the flag a second time, possibly while another guard still needs it up.
    UpgradeGuard(const UpgradeGuard&) = delete;
    UpgradeGuard& operator=(const UpgradeGuard&) = delete;

private:
    std::atomic<bool>& flag_;
    bool was_;
};

} // namespace

// Each conversion step returns true when the experiment is not at the version it converts from, so
// the steps can be called one after another. False means there is no current experiment or a write
// failed, and the listed experiment is then unchanged.
bool QVX_ExperimentList::ConvertTo_4_1_0(std::string* error)
{
    const UpgradeGuard upgrading(m_upgradingExperiment);
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e || e->IsVersionAtLeast_4_1())
        return e != nullptr;
    auto c = std::make_unique<QVX_Experiment>(*e);
    c->m_versionMajor = 4;
    c->m_versionMinor = 1;
    c->m_versionBuild = 0;
    // Kind 0 and the unreadable-version mark on the next line make later photometry checks treat
    // the experiment as not being of the second generation.
    c->m_photometryKind = 0;
    c->m_programVersion = {255, 255, 255, 255};
    // The old mixed records become the descriptors (with values) and the session variables.
    c->m_sessionVars = CloneDescrList(c->m_descriptors);
    c->m_sessionComments.clear();
    if (c->m_comments.empty()) {
        auto d = std::make_unique<QVX_CommentDescr>();
        d->SetName("Experiment Comment 1");
        c->m_comments.push_back(std::move(d));
    }
    auto sc = std::make_unique<QVX_CommentDescr>();
    sc->SetName("Comment 1");
    c->m_sessionComments.push_back(std::move(sc));
    // The first comment of each session gets the name used in m_sessionComments, and a session
    // without comments gets one of that name.
    for (auto& s : c->m_sessions) {
        if (!s->m_comments.empty())
            s->m_comments.front()->SetName("Comment 1");
        s->AddDefaultComment();
    }
    c->m_recordKinds.clear();
    return Commit(*this, std::move(c), error);
}

// Applies only to 4.1.0. Scene names already present are kept; an empty one is derived from the
// session's track file.
bool QVX_ExperimentList::ConvertTo_4_1_1(std::string* error)
{
    const UpgradeGuard upgrading(m_upgradingExperiment);
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e || !e->IsVersion_4_1_0())
        return e != nullptr;
    auto c = std::make_unique<QVX_Experiment>(*e);
    c->m_versionBuild = 1;
    for (auto& s : c->m_sessions)
        if (s->m_sceneFile.empty())
            s->m_sceneFile = SiblingName(s->m_trackFile, ".ktsc");
    return Commit(*this, std::move(c), error);
}

bool QVX_ExperimentList::ConvertTo_4_1_2(std::string* error)
{
    const UpgradeGuard upgrading(m_upgradingExperiment);
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e || !e->IsVersion_4_1_1())
        return e != nullptr;
    auto c = std::make_unique<QVX_Experiment>(*e);
    c->m_versionBuild = 2;
    // An existing overlay list is kept. The master's id 0 also serves as its folder name under
    // "Overlays".
    if (c->m_overlays.empty()) {
        QVX_Overlay master;
        master.SetId(0);
        master.SetName("Master");
        master.SetComment("Overlay for recording");
        c->m_overlays.push_back(master);
    }
    for (auto& s : c->m_sessions)
        if (s->m_calibFile.empty())
            s->m_calibFile = SiblingName(s->m_trackFile, ".ktcb");
    return Commit(*this, std::move(c), error);
}

// Gives each overlay its own list of included sessions and its own analysis parameters. These
// files are written before Commit, so the experiment does not claim build 3 until they exist;
// after a failure the step can be repeated, as it starts from build 2 again.
bool QVX_ExperimentList::ConvertTo_4_1_3(std::string* error)
{
    const UpgradeGuard upgrading(m_upgradingExperiment);
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e || !e->IsVersion(4, 1, 2))
        return e != nullptr;
    auto c = std::make_unique<QVX_Experiment>(*e);
    c->m_versionBuild = 3;
    const std::string folder = FolderOf(*this);
    std::vector<std::int32_t> included;
    for (const auto& s : c->m_sessions)
        if (s->m_recordedFileCount != 0 && s->m_include)
            included.push_back(s->m_sessionNumber);
    for (const QVX_Overlay& o : c->m_overlays) {
        const std::string base = JoinPath(folder, "Overlays", std::to_string(o.GetId()), c->m_name);
        // Each overlay starts with the same content: the sessions included now and the current
        // global element list.
        if (!WriteFileReplacing(base + ".ktes", EncodeIncludedSessions(included), error) ||
            !WriteFileReplacing(base + ".ktap", EncodeAnalysisParams(GlobalAnalElemList()), error))
            return false;
    }
    return Commit(*this, std::move(c), error);
}

// Writes the global element list, or a default-constructed one when the experiment does not exist
// or the overlay is negative, so a file results in either case.
bool QVX_ExperimentList::WriteAnalysisParams(const std::string& path, int experiment, int overlay,
                                             std::string* error) const
{
    const bool none = GetExperiment(experiment) == nullptr || overlay < 0;
    return WriteFileReplacing(path, none ? EncodeAnalysisParams(QVX_AnalElemList()) :
                                           EncodeAnalysisParams(GlobalAnalElemList()), error);
}

// Decodes straight into the global element list, which both experiment lists share. If the file
// cannot be read, decoding is not reached and the list keeps its contents.
bool QVX_ExperimentList::ReadAnalysisParametersFile(const std::string& path, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    return ReadWholeFile(path, bytes, error) && DecodeAnalysisParams(bytes, GlobalAnalElemList(), error);
}

// Builds the label from the tracking mode: 2 deals with LEDs, 3 and 4 with markers. An averaged
// centre is settled first and ignores the element's own indexes. Those count from zero, so m_led 0
// in mode 2 gives "for LED 1"; a negative index or an unmatched mode gives an empty text.
std::string QVX_ExperimentList::GetElementPointText(const QVX_AnalElemBasic& element, int trackingMode) const
{
    if (element.m_averagedCentre) {
        if (trackingMode == 1)
            return "for CG";
        if (trackingMode == 2)
            return "for Avg LED CG";
        if (trackingMode == 3 || trackingMode == 4)
            return "for Avg Mrk CG";
        return {};
    }
    char buf[32];
    if (trackingMode == 2 && element.m_led >= 0) {
        std::snprintf(buf, sizeof buf, "for LED %d", element.m_led + 1);
        return buf;
    }
    if ((trackingMode == 3 || trackingMode == 4) && element.m_marker >= 0) {
        std::snprintf(buf, sizeof buf, "for Mrk %d", element.m_marker + 1);
        return buf;
    }
    return {};
}

// Regroups by the experiment's grouping descriptor and gives each group one result slot per global
// element. The slot count is fixed here, so this must run again after elements are added or
// removed.
void QVX_ExperimentList::PrepareAnalysisGroups()
{
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e)
        return;
    RebuildSessionGroups(e->m_groupingDescr);
    const std::size_t elements = GlobalAnalElemList().GetCount();
    for (auto& g : m_groups) {
        g->m_results.clear();
        if (!g->m_sessions.empty())
            g->m_results.resize(elements);
    }
}

// The list is built at the first call and lives until the program ends; C++ makes that first
// construction safe against concurrent calls.
QVX_ExperimentList& MainExperimentList()
{
    static QVX_ExperimentList list;
    return list;
}

// A separate instance, so choosing or clearing experiments here does not alter the main list's
// current experiment.
QVX_ExperimentList& PickerExperimentList()
{
    static QVX_ExperimentList list;
    return list;
}
