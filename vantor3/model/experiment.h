// Experiments, sessions, overlays, descriptors and session groups, and the experiment list that
// holds them with the current selection.
//
// An experiment named N is the folder root/N/ holding N.ktxf (experiment file), N.ktif
// (session index), N.ktov (overlay list), "Results/" (the sessions' recorded files) and
// "Overlays/" with one folder per overlay named by its number ("%d"). The file layouts are in
// FORMATS.md; experimentfiles.h reads and writes them.
//
// Threads: the experiment list is used by the user-interface thread and by the job threads that
// it starts. m_lock (the list's critical section) is taken before any source processor's lock;
// a job starter holds it while it takes a processor's lock. The guard and job flags are atomics
// so the frame threads may read them without the lock.
#pragma once

#include "platform/win/kernel.h"
#include "platform/win/windef.h"
#include "vantor3/model/sessionscene.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QVX_AnalElemBasic;
// CSV exports and the session analysis job (vantor3/experiments).
class QVX_CsvFile;
struct QVX_JobEnvironment;

// ---- descriptors -------------------------------------------------------------------------------

// An experiment descriptor, a session variable or one of their values: a name of at most 40
// characters, a kind (0 integer, 1 number, 2 text, 3 comment) and a value.
class QVX_BasicDescr {
public:
    static constexpr std::size_t kMaxNameChars = 40;
    static constexpr int kInt = 0;
    static constexpr int kFloat = 1;
    static constexpr int kString = 2;
    static constexpr int kComment = 3;

    virtual ~QVX_BasicDescr() = default;

    const std::string& GetName() const { return m_name; }
    // Stores at most 40 characters.
    void SetName(const std::string& name);
    int GetType() const { return m_type; }

    virtual std::string GetText() const { return {}; }
    virtual float GetFloat() const { return 0.0f; }
    virtual std::int32_t GetIntValue() const { return 0; }
    virtual std::unique_ptr<QVX_BasicDescr> Clone() const = 0;

protected:
    explicit QVX_BasicDescr(int type) : m_type(type) {}
    std::string m_name;
    int m_type;
};

class QVX_IntDescr : public QVX_BasicDescr {
public:
    QVX_IntDescr() : QVX_BasicDescr(kInt) {}
    void SetValue(std::int32_t v) { m_value = v; }
    std::string GetText() const override { return std::to_string(m_value); }
    float GetFloat() const override { return static_cast<float>(m_value); }
    std::int32_t GetIntValue() const override { return m_value; }
    std::unique_ptr<QVX_BasicDescr> Clone() const override;

private:
    std::int32_t m_value = 0;
};

class QVX_FloatDescr : public QVX_BasicDescr {
public:
    QVX_FloatDescr() : QVX_BasicDescr(kFloat) {}
    void SetValue(float v) { m_value = v; }
    // "%.2f", as groups and grids show a number.
    std::string GetText() const override;
    float GetFloat() const override { return m_value; }
    std::int32_t GetIntValue() const override { return static_cast<std::int32_t>(m_value); }
    std::unique_ptr<QVX_BasicDescr> Clone() const override;

private:
    float m_value = 0.0f;
};

// A text value of at most 30 characters (kind 2) or a comment of at most 200 (kind 3).
class QVX_StringDescr : public QVX_BasicDescr {
public:
    static constexpr std::size_t kMaxShortChars = 30;
    static constexpr std::size_t kMaxCommentChars = 200;

    QVX_StringDescr() : QVX_BasicDescr(kString) {}
    // Kind 2: at most 30 characters; kind 3: at most 200.
    void SetShortText(const std::string& text);
    // At most 200 characters whatever the kind (a text value is cut to 30 when written).
    void SetText(const std::string& text);
    std::string GetText() const override { return m_text; }
    std::unique_ptr<QVX_BasicDescr> Clone() const override;

protected:
    explicit QVX_StringDescr(int type) : QVX_BasicDescr(type) {}
    std::string m_text;
};

class QVX_CommentDescr : public QVX_StringDescr {
public:
    QVX_CommentDescr() : QVX_StringDescr(kComment) {}
    std::unique_ptr<QVX_BasicDescr> Clone() const override;
};

// A new descriptor of the kind (0 to 3) with an empty name and value; null for another kind.
std::unique_ptr<QVX_BasicDescr> CreateDescriptor(int type);

using DescrList = std::vector<std::unique_ptr<QVX_BasicDescr>>;
DescrList CloneDescrList(const DescrList& list);

// ---- overlays, sessions, groups -------------------------------------------------------------------

class QVX_Overlay {
public:
    static constexpr std::size_t kMaxNameChars = 40;
    static constexpr std::size_t kMaxCommentChars = 200;

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name.substr(0, kMaxNameChars); }
    const std::string& GetComment() const { return m_comment; }
    void SetComment(const std::string& c) { m_comment = c.substr(0, kMaxCommentChars); }

    bool operator==(const QVX_Overlay&) const = default;

private:
    int m_id = -1;
    std::string m_name;
    std::string m_comment;
};

// One session of an experiment.
class QVX_Trial {
public:
    QVX_Trial() = default;
    QVX_Trial(const QVX_Trial& other);
    QVX_Trial& operator=(const QVX_Trial& other);
    QVX_Trial(QVX_Trial&&) = default;
    QVX_Trial& operator=(QVX_Trial&&) = default;
    virtual ~QVX_Trial() = default;

    // Gives the record the comment value "Comment 1" (kind 3, empty text) when it has none.
    void AddDefaultComment();
    // Value objects for the values of `from` (one per session variable, then the comments).
    void SetDescriptorValues(const QVX_Trial& from);

    std::int32_t m_indexEntryNumber = -1; // first field of the session's index entry
    std::int32_t m_sessionNumber = 0;     // 0-based
    std::uint16_t m_recordedFileCount = 0;
    std::uint16_t m_cameraIndex = 0;      // view number of the source that recorded it
    std::int32_t m_view465 = -1;          // photometry source views, -1 none
    std::int32_t m_view410 = -1;
    std::int32_t m_view560 = -1;
    // year, month, day, day of the week, hour, minute, second
    std::array<std::uint16_t, 7> m_dateTime{};
    // Names relative to the experiment folder (video, track) or to an overlay folder (scene,
    // calibration from version 4.1.2 on).
    std::string m_videoFile, m_trackFile;
    std::string m_video465File, m_photo465File;
    std::string m_video410File, m_photo410File, m_video560File, m_photo560File;
    std::string m_sceneFile, m_calibFile, m_digitalInputFile;
    // The 5 bytes that photometry-V2 records carry; kept unchanged through a rewrite.
    std::array<std::uint8_t, 5> m_photometryV2Bytes{};

    std::uint8_t m_include = 1; // include in analysis
    bool m_valid = true;
    bool m_sceneMissing = false;
    bool m_sceneMismatch = false;
    bool m_stored = false;      // its record is in the experiment file

    DescrList m_values;   // one per session variable, in their order
    DescrList m_comments; // the session comment values (the first is the session comment)

    // The session's own scene as the source's session record carries it while a session is
    // recorded: the arena's shapes and the zones' shape lists (written to the scene file).
    SessionScene m_scene;
    // Deletes both shape lists of the record.
    void ClearShapes() { m_scene.Clear(); }
};

struct QVX_GroupStat {
    double mean = 0.0;
    double sd = 0.0;
    std::string shortLabel;
    std::string longLabel;
};

struct QVX_GroupSessionResult {
    double time = 0.0;
    double trackLength = 0.0;
    double speed = 0.0;
    std::int32_t entries = 0;
    double latency = 0.0;
};

struct QVX_GroupResult {
    std::array<QVX_GroupStat, 5> stats{};
    std::string caption;
    std::vector<QVX_GroupSessionResult> sessions;
};

class QVX_Group {
public:
    std::string m_name;
    std::vector<int> m_sessions;      // indexes into the experiment's session list
    int m_index = -1;
    int m_lastCameraIndex = -1;       // camera of the session analysed last
    std::vector<QVX_GroupResult> m_results; // one per analysis element
};

// ---- experiments ----------------------------------------------------------------------------------

class QVX_Experiment {
public:
    QVX_Experiment() = default;
    QVX_Experiment(const QVX_Experiment& other);
    QVX_Experiment& operator=(const QVX_Experiment&) = delete;
    virtual ~QVX_Experiment() = default;

    bool IsVersion(int major, int minor, int build) const;
    bool IsVersionAtLeast(int major, int minor, int build) const;
    bool IsVersion_4_0_0() const { return IsVersion(4, 0, 0); }
    bool IsVersion_4_1_0() const { return IsVersion(4, 1, 0); }
    bool IsVersion_4_1_1() const { return IsVersion(4, 1, 1); }
    bool IsVersion_4_1_5to7() const;
    // 4.1 means major 4 with minor at least 1, or major above 4.
    bool IsVersionAtLeast_4_1() const { return IsVersionAtLeast(4, 1, 0); }
    bool IsVersionAtLeast_4_1_2() const { return IsVersionAtLeast(4, 1, 2); }
    bool IsVersionAtLeast_4_1_3() const { return IsVersionAtLeast(4, 1, 3); }
    bool IsVersionAtLeast_4_1_4() const { return IsVersionAtLeast(4, 1, 4); }
    bool IsVersionAtLeast_4_1_5() const { return IsVersionAtLeast(4, 1, 5); }
    bool IsVersionAtLeast_4_1_6() const { return IsVersionAtLeast(4, 1, 6); }

    // Written by program major version 2 or later on a photometry system (kind 1 or 2).
    bool IsPhotometryV2() const;
    bool IsPhotometryV2KindOne() const { return IsPhotometryV2() && m_photometryKind == 1; }
    bool IsPhotometryV2KindTwo() const { return IsPhotometryV2() && m_photometryKind == 2; }
    bool IsProgramVersion_0_5_0to1() const;
    bool IsProgramVersion_0_5_2() const;
    bool HasTriggerBoxProgramVersionA() const { return IsProgramVersion_0_5_0to1(); }
    bool HasTriggerBoxProgramVersionB() const { return IsProgramVersion_0_5_2(); }

    bool HasRecordedSessions() const { return FindFirstRecordedSession() >= 0; }
    int FindFirstRecordedSession() const;
    // The time stamp of the last record of session i's track file; -1.0 when the file cannot
    // be opened, holds no record or its header is refused (trackformat.h: a format above 4,
    // damaged counts). folder ends with a separator.
    double ReadSessionTrackLength(int session, const std::string& folder) const;
    // The smallest record count among the readable track files of the recorded, included
    // sessions with a camera index below videoSources; 0 when there is none.
    std::uint32_t GetShortestTrackFrameCount(const std::string& folder, int videoSources) const;

    std::string m_name;
    std::uint8_t m_versionMajor = 5;
    std::uint8_t m_versionMinor = 0;
    std::uint16_t m_versionBuild = 0;
    std::int32_t m_number = 0;             // experiment number
    std::int32_t m_sessionCount = 0;       // as stored in the experiment file
    // month, day, year, day of the week, hour, minute, second (file order)
    std::array<std::uint16_t, 7> m_created{};
    std::uint8_t m_photometryKind = 0;     // 0 none/trigger box, 1 three-, 2 two-wavelength
    std::array<std::uint8_t, 4> m_programVersion{255, 255, 255, 255};
    std::uint8_t m_basedOnOverlay = 0;

    DescrList m_descriptors;      // experiment descriptors, kinds 0 to 2, with values
    DescrList m_comments;         // experiment comments (kind 3); the first is the comment
    DescrList m_sessionVars;      // session variables, kinds 0 to 2 (names and kinds)
    DescrList m_sessionComments;  // session comment descriptors (kind 3)
    std::vector<int> m_recordKinds; // files older than 4.1: the kind of every record in order

    std::vector<std::unique_ptr<QVX_Trial>> m_sessions;
    int m_currentSession = -1;
    int m_lastSessionNumber = -1;  // -1 when there is no session
    std::vector<QVX_Overlay> m_overlays;
    int m_groupingDescr = -1;      // -1: every session forms its own group
    int m_sceneSession = -1;       // the session whose own scene was loaded last, -1 none
    std::uint8_t m_mark = 0;
};

// ---- the experiment list --------------------------------------------------------------------------

class QVX_ExperimentList {
public:
    static constexpr int kMaxSources = 8;
    static constexpr int kViewAsRecorded = 0;
    static constexpr int kAnalyze = 1;
    static constexpr int kAddSessions = 2;

    QVX_ExperimentList() = default;
    QVX_ExperimentList(const QVX_ExperimentList&) = delete;
    QVX_ExperimentList& operator=(const QVX_ExperimentList&) = delete;

    // The list's lock: taken before any source processor's lock.
    CRITICAL_SECTION m_lock;

    // Experiments in list order; deleting one closes the gap.
    std::vector<std::unique_ptr<QVX_Experiment>> m_experiments;
    std::vector<std::unique_ptr<QVX_Group>> m_groups;
    std::string m_rootFolder; // ends with a separator ('/'; LoadExperimentList sets it so)

    int GetExperimentCount() const { return static_cast<int>(m_experiments.size()); }
    QVX_Experiment* GetExperiment(int i) const;
    QVX_Experiment* GetCurrentExperiment() const { return GetExperiment(m_currentExperiment); }
    // The current experiment's folder: root/name/, built by FolderPath (vantor3/core/paths.h) ("" without
    // a current experiment).
    std::string GetCurrentExperimentFolder() const;

    int GetCurrentExperimentIndex() const { return m_currentExperiment; }
    void SetCurrentExperimentIndex(int i) { m_currentExperiment = i; }
    int GetCurrentSessionIndex() const { return m_currentSession; }
    void SetCurrentSessionIndex(int i) { m_currentSession = i; }
    int GetCurrentOverlayIndex() const { return m_currentOverlay; }
    void SetCurrentOverlayIndex(int i) { m_currentOverlay = i; }

    int GetSessionMode() const { return m_sessionMode; }
    void SetSessionMode(int mode);
    bool IsViewingAsRecorded() const { return m_sessionMode == kViewAsRecorded; }
    bool IsAnalyzing() const { return m_sessionMode == kAnalyze; }
    bool IsAddingSessions() const { return m_sessionMode == kAddSessions; }
    bool IsViewingOrAnalyzing() const { return m_sessionMode == kViewAsRecorded || m_sessionMode == kAnalyze; }
    int GetStartupSessionMode() const { return m_startupSessionMode; }
    // 0, 1 or 2; other values are refused.
    void SetStartupSessionMode(int mode);

    int GetSourceCount() const { return m_sourceCount; }
    // Sets the count (1 to 8) and marks the first n per-source slots used.
    void SetSourceCount(int n);
    bool IsSourceSlotUsed(int i) const;
    int GetSourceSessionCount(int i) const;
    // Recounts the current experiment's sessions per camera index; the source count becomes
    // the highest used index + 1, limited to videoSources (1 without sessions).
    void UpdateSourceCount(int videoSources = kMaxSources);

    bool CurrentExperimentHasRecordedSessions() const;
    bool CurrentExperimentHasNoSessions() const;
    bool FirstGroupHasSessions() const;
    bool FirstGroupHasResults() const;
    bool HasExperimentNamed(const std::string& name) const;
    bool HasMissingSessionScenes() const;
    bool HasUnreadableSessionScenes() const;
    int CountAnalysedSessions() const;

    // Current experiment and overlay := -1, every experiment deleted (and the groups).
    void Clear();
    void ClearExperiments() { Clear(); }
    void ClearGroups() { m_groups.clear(); }
    void ClearExperimentMarks();

    // Groups of the current experiment: with -1 one group per recorded, included session with a
    // positive track length, named "Session%d_Cam%d"; otherwise one per distinct value text of
    // session variable descrIndex, in order of first appearance.
    void RebuildSessionGroups(int descrIndex);

    // The analysis interval as frame numbers: with the whole-session flag 0 and records;
    // otherwise start and end seconds times the frame rate, the end limited to records.
    void GetIntervalFrames(std::uint32_t* first, std::uint32_t* last, std::uint32_t records,
                           double frameRate) const;
    // 00:00:00 to the track length of the first included recorded session (0 without one).
    void ResetAnalysisInterval();
    // The interval shown to the user becomes the whole first available session of the current
    // experiment (session 0 when none is available), with the whole-session flag set; the start
    // and end in seconds stay. Nothing changes without a current experiment, without recorded
    // sessions, or when that session's track length cannot be read.
    void SetAnalysisIntervalFromFirstSession();

    // Appends a session to the current experiment for a source and returns its index (-1
    // without a current experiment); StoreAddedSession then writes it into the files.
    int AppendSession(std::unique_ptr<QVX_Trial> session);
    // Writes the newest not yet stored session of that source into the current experiment's
    // files: experiment file and session index get the new count and the appended record;
    // every overlay's included-sessions file that exists gets the session. false with a
    // message in *error when nothing was stored (the files are then unchanged).
    bool StoreAddedSession(int sourceIndex, std::string* error = nullptr);

    // Included-sessions file (.ktes) of an overlay: int32 count, then the int32 number of each
    // recorded session not excluded from analysis; with a negative index the file holds the
    // count 0. Written through "name.tmp", read-only after.
    bool WriteIncludedSessions(const std::string& path, int experiment, int overlay,
                               std::string* error = nullptr) const;
    // Marks exactly the listed sessions of the current experiment included. A damaged file
    // changes nothing.
    bool ReadIncludedSessionsFile(const std::string& path, std::string* error = nullptr);

    // Job starters. Each stores the notify window, sets its counters and running flag and then
    // raises every source processor's event-evaluation gate through the gate hook (installed by
    // the owner of the processors; it takes each processor's lock). The caller holds m_lock.
    void BeginAnalysisJob(HWND notify);
    // The export starters count the shortest track among the sessions of the videoSources
    // sources that run (a session of a camera beyond them is not exported).
    void BeginExportJob(HWND notify, int videoSources);
    void BeginFrameSpeedJob(HWND notify, int videoSources);
    // The parameter table: the session analysis job with the parameter flag up.
    void BeginParameterTableJob(HWND notify);
    // The per-frame export: the frame-speed walk over `items` frames of every analysed session.
    void BeginPerFrameJob(HWND notify, std::uint32_t items);
    // The frame count of the shortest track among the current experiment's sessions of the
    // videoSources sources (0 without an experiment or a track file).
    std::uint32_t ShortestTrackFrameCount(int videoSources) const;
    // Only for experiments of version 4.1.1 or 4.1.2 and later; false otherwise.
    bool BeginSessionUpdateJob(HWND notify);
    std::function<void()> m_raiseProcessorGates;

    // Convert the current experiment's files to the next version, each from the one before
    // (a later experiment is left alone). 4.1.0 adds the comment descriptors "Experiment
    // Comment 1" and "Comment 1"; 4.1.1 names each session's own scene file; 4.1.2 creates
    // "Overlays/" with the master overlay ("Master", "Overlay for recording") and names the
    // sessions' calibration files; 4.1.3 writes every overlay's included-sessions and
    // analysis-parameter files. false with *error when the files could not be rewritten
    // (the experiment in memory then keeps its old version).
    bool ConvertTo_4_1_0(std::string* error = nullptr);
    bool ConvertTo_4_1_1(std::string* error = nullptr);
    bool ConvertTo_4_1_2(std::string* error = nullptr);
    bool ConvertTo_4_1_3(std::string* error = nullptr);

    // Analysis-parameter file (.ktap) of an overlay from the global analysis element list, or
    // the single int32 0 when there is no such experiment or overlay; read-only after.
    bool WriteAnalysisParams(const std::string& path, int experiment, int overlay,
                             std::string* error = nullptr) const;
    // Reads a .ktap file into the global analysis element list; a damaged file changes nothing.
    bool ReadAnalysisParametersFile(const std::string& path, std::string* error = nullptr);
    // The point an element follows, by view 0's tracking mode: "for CG" (mode 1), "for Avg LED
    // CG" (2), "for Avg Mrk CG" (3, 4) with the averaged-centre flag; otherwise "for LED %d"
    // (mode 2) or "for Mrk %d" (modes 3, 4) when its index is set; else empty.
    std::string GetElementPointText(const QVX_AnalElemBasic& element, int trackingMode) const;
    // RebuildSessionGroups with the current experiment's grouping descriptor, then every group
    // with sessions gets one empty result record per analysis element.
    void PrepareAnalysisGroups();

    // Guard flags: each is raised and lowered by the one operation it guards, through its setter
    // (or inside the list for the upgrade of an experiment).
    bool IsLoadingSettings() const { return m_loadingSettings; }
    void SetLoadingSettings(bool on) { m_loadingSettings = on; }
    // The overlay dialog loads an overlay's store (loading) to apply it as the current overlay
    // (applying).
    bool IsLoadingOverlay() const { return m_loadingOverlay; }
    void SetLoadingOverlay(bool on) { m_loadingOverlay = on; }
    bool IsApplyingOverlay() const { return m_applyingOverlay; }
    void SetApplyingOverlay(bool on) { m_applyingOverlay = on; }
    // The new-experiment overlay picker's command: while raised a store load only answers
    // whether the cameras can give the store's frame sizes, and loads nothing.
    bool IsPickingOverlay() const { return m_pickingOverlay; }
    void SetPickingOverlay(bool on) { m_pickingOverlay = on; }
    bool IsUpgradingExperiment() const { return m_upgradingExperiment; }
    bool IsSwitchingTrackingMode() const { return m_switchingTrackingMode; }
    void SetSwitchingTrackingMode(bool on) { m_switchingTrackingMode = on; }
    bool IsRefreshingPanes() const { return m_refreshingPanes; }
    void SetRefreshingPanes(bool on) { m_refreshingPanes = on; }
    // Raised by the frame while it selects an experiment.
    bool IsSelectingExperiment() const { return m_selectingExperiment; }
    void SetSelectingExperiment(bool on) { m_selectingExperiment = on; }

    // Job flags. Each job's begin operation raises its flag; the worker reads it between rows
    // or sessions and ends when it is lowered (Stop, the job window's end of a job).
    bool IsAnalysisRunning() const { return m_analysisRunning; }
    void SetAnalysisRunning(bool on) { m_analysisRunning = on; }
    // The analysis results stand ready for the report and the exports (the analysis-done flag).
    bool AreAnalysisResultsReady() const { return m_analysisDone; }
    void SetAnalysisResultsReady(bool on) { m_analysisDone = on; }
    bool IsFrameSpeedJobRunning() const { return m_frameSpeedRunning; }
    void SetFrameSpeedJobRunning(bool on) { m_frameSpeedRunning = on; }
    bool IsExportJobRunning() const { return m_exportRunning; }
    void SetExportJobRunning(bool on) { m_exportRunning = on; }
    bool IsSessionUpdateJobRunning() const { return m_sessionUpdateRunning; }
    void SetSessionUpdateJobRunning(bool on) { m_sessionUpdateRunning = on; }
    bool IsParameterJobRunning() const { return m_parameterJobRunning; }
    void SetParameterJobRunning(bool on) { m_parameterJobRunning = on; }
    // Every export and analysis job's flag lowered (the session update ends on its own).
    void EndExportAndAnalysisJobs();
    // Raised when the program closes: the jobs' loops stop at their next row or session.
    bool IsJobCancelled() const { return m_cancelJobs.load(); }
    void SetJobsCancelled(bool on) { m_cancelJobs = on; }
    HWND m_jobWindow = nullptr;
    // Written by a job's worker while the user-interface thread reads them for its progress.
    std::atomic<std::uint32_t> m_jobCounter{0}, m_jobTotal{0}, m_rowIndex{0}, m_rowTotal{0}, m_frameCount{0};
    // Session-update request: kind 0 to 10 and two arguments (-1 where unused).
    std::int32_t m_updateKind = 0, m_updateZone = -1, m_updateShape = -1;

    // Analysis interval.
    std::uint8_t m_wholeSession = 1;
    std::int32_t m_startHours = 0, m_startMinutes = 0, m_startSeconds = 0;
    double m_startTotal = 0.0;
    std::int32_t m_endHours = 0, m_endMinutes = 0, m_endSeconds = 0;
    double m_endTotal = 0.0;

    // ---- CSV exports and the session analysis job (defined in vantor3/experiments) ----------
    // The sources, files and message boxes the jobs use (jobenv.h); not owned. Without one the
    // jobs use the process-wide source table. The workers read it while the UI thread may
    // install a newer one for the next job: the owner keeps every one it installed alive until
    // its jobs have ended.
    void SetJobEnvironment(QVX_JobEnvironment* env) { m_jobEnv.store(env); }
    QVX_JobEnvironment* GetJobEnvironment() const { return m_jobEnv.load(); }
    // Track export of the current session and per-frame speed export of the included sessions
    // (job workers; progress and end posted to the job window).
    void ExportTrack(std::string path);
    void ExportFrameSpeeds(std::string path);
    void WriteFrameSpeedCell(std::uint32_t row, std::uint8_t first, QVX_Trial& session, QVX_Experiment& experiment,
                             QVX_CsvFile& file);
    // Photometry export of the current session: one file, with track, or one file per wavelength.
    void ExportPhotometry(std::uint8_t perWavelength, std::uint8_t withTrack, std::string path);
    void ExportTwoWavelengthPhotometry(std::string path);
    void ExportThreeWavelengthPhotometry(std::string path);
    void ExportTwoWavelengthPhotometryWithTrack(std::string path);
    void ExportThreeWavelengthPhotometryWithTrack(std::string path);
    void ExportTwoWavelengthFiles(std::string path);
    void ExportThreeWavelengthFiles(std::string path);
    // Results and statistics of the last analysis (UI thread; no notices).
    void ExportAnalysisResults(std::string path);
    void ExportGroupedResults(std::string path);
    void ExportSessionResults(std::string path);
    void ExportGroupStatistics(std::string path);
    // The session analysis job and its steps.
    void RunSessionAnalysis();
    void AnalyzeGroup(QVX_Experiment& experiment, int group);
    void AnalyzeSession(QVX_Group& group, int position, QVX_Trial& session, const std::string& trackPath);
    // ---- end of CSV exports and the session analysis job --------------------------------------

private:
    // The frame-speed walk's counters and flags for `frames` frames per analysed session.
    void StartFrameWalk(HWND notify, std::uint32_t frames);

    std::atomic<bool> m_selectingExperiment{false};
    std::atomic<bool> m_analysisRunning{false};
    std::atomic<bool> m_analysisDone{false};
    std::atomic<bool> m_frameSpeedRunning{false};
    std::atomic<bool> m_exportRunning{false};
    std::atomic<bool> m_sessionUpdateRunning{false};
    std::atomic<bool> m_parameterJobRunning{false};
    std::atomic<bool> m_cancelJobs{false};

    std::atomic<bool> m_loadingSettings{false};
    std::atomic<bool> m_loadingOverlay{false};
    std::atomic<bool> m_pickingOverlay{false};
    std::atomic<bool> m_applyingOverlay{false};
    std::atomic<bool> m_upgradingExperiment{false};
    std::atomic<bool> m_switchingTrackingMode{false};
    std::atomic<bool> m_refreshingPanes{false};
    std::atomic<QVX_JobEnvironment*> m_jobEnv{nullptr};
    int m_currentExperiment = -1;
    int m_currentSession = -1;
    int m_currentOverlay = -1;
    int m_sessionMode = kViewAsRecorded;
    int m_startupSessionMode = kViewAsRecorded;
    int m_sourceCount = 1;
    std::array<bool, kMaxSources> m_sourceUsed{true};
    std::array<int, kMaxSources> m_sourceSessions{};
};

// The main list and the overlay pickers' list.
// Holds a list's lock for its scope (the lock is taken before any processor lock).
class QVX_ExperimentListLock {
public:
    explicit QVX_ExperimentListLock(QVX_ExperimentList& list) : m_list(list) { EnterCriticalSection(&m_list.m_lock); }
    ~QVX_ExperimentListLock() { LeaveCriticalSection(&m_list.m_lock); }
    QVX_ExperimentListLock(const QVX_ExperimentListLock&) = delete;
    QVX_ExperimentListLock& operator=(const QVX_ExperimentListLock&) = delete;

private:
    QVX_ExperimentList& m_list;
};

QVX_ExperimentList& MainExperimentList();
QVX_ExperimentList& PickerExperimentList();
