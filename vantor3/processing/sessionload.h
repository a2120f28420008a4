// Applying an experiment's sessions to the video sources: a session's own scene (.ktsc) and
// scale calibration (.ktcb) loaded into the processor of the session's camera, the checks of
// those files, the session-update job that carries live scene and calibration edits into every
// session's files (kinds 0 to 10), and saving the live scene of a source as a session's own.
//
// The data model (vantor3/model) knows nothing of processors; the functions here reach a
// source through QVX_SessionTarget, which QVX_ProcessorSessionTarget implements over a
// QVX_SourceProcessor (tests implement it over a bare arena).
//
// Files: from version 4.1.2 on a session's scene and calibration files lie in the current
// overlay's folder (experiment folder/Overlays/<overlay number>/), in 4.1.1 the scene
// file lies in the experiment folder and there is no calibration file; older experiments have
// neither, and nothing is loaded or written for them.
//
// Threads and locks: the loaders run on the user-interface thread or on a job's worker thread.
// Lock order: the experiment list's lock, then the target's (processor's) lock. The functions
// that take a path and a target expect the caller to hold the list's lock when the session may
// be changed by another thread; the functions that take the whole list take its lock
// themselves, per session.
#pragma once

#include "platform/win/window.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/sessioncalib.h"
#include "vantor3/model/sessionscene.h"

#include <functional>
#include <string>

class QVX_Arena;
class QVX_SourceProcessor;

// The part of a video source that sessions are applied to.
class QVX_SessionTarget {
public:
    virtual ~QVX_SessionTarget() = default;
    // The lock that guards the arena and the calibration (recursive).
    virtual void LockTarget() = 0;
    virtual void UnlockTarget() = 0;
    // The source's arena, null when it has none. Called with the lock held.
    virtual QVX_Arena* SessionArena() = 0;
    virtual int SessionFrameWidth() const = 0;
    virtual int SessionFrameHeight() const = 0;
    // After a stored scene replaced the arena's geometry (lock held).
    virtual void SessionSceneChanged() {}
    // The live scale calibration; false when the source has none to give (lock held).
    virtual bool GetSessionCalibration(SessionScaleCalibration& c) const = 0;
    // Takes a session's scale calibration as the live one (lock held).
    virtual void SetSessionCalibration(const SessionScaleCalibration& c) = 0;
};

// A source processor as a session target. Scene: the processor's arena and frame; a photometry
// view re-initialises its photometry function after a scene was applied. Calibration: through
// the two hooks the processor's owner installs (the direct-view calibration object belongs to
// it); without hooks the source has no calibration to give or take.
class QVX_ProcessorSessionTarget : public QVX_SessionTarget {
public:
    using CalibrationGetter = std::function<bool(SessionScaleCalibration&)>;
    using CalibrationSetter = std::function<void(const SessionScaleCalibration&)>;

    explicit QVX_ProcessorSessionTarget(QVX_SourceProcessor& processor) : m_processor(processor) {}
    void SetCalibrationHooks(CalibrationGetter get, CalibrationSetter set)
    {
        m_get = std::move(get);
        m_set = std::move(set);
    }
    QVX_SourceProcessor& Processor() { return m_processor; }

    void LockTarget() override;
    void UnlockTarget() override;
    QVX_Arena* SessionArena() override;
    int SessionFrameWidth() const override;
    int SessionFrameHeight() const override;
    void SessionSceneChanged() override;
    bool GetSessionCalibration(SessionScaleCalibration& c) const override;
    void SetSessionCalibration(const SessionScaleCalibration& c) override;

private:
    QVX_SourceProcessor& m_processor;
    CalibrationGetter m_get;
    CalibrationSetter m_set;
};

// The sources a list's sessions are applied to: the number of video sources and the target of a
// view (null for a view without a processor).
struct QVX_SessionSources {
    int count = 0;
    std::function<QVX_SessionTarget*(int view)> target;

    QVX_SessionTarget* Get(int view) const { return view >= 0 && view < count && target ? target(view) : nullptr; }
};

// The session-update job's messages to the list's job window.
constexpr UINT kSessionUpdateProgressMessage = WM_USER + 0x12;  // wParam 0 progress, 1 finished

// ---- one session, one target ------------------------------------------------------------------

// Reads the scene file and applies it to the target's arena; the caller holds the target's lock.
// A file that cannot be opened sets the session's scene-missing flag; a damaged file, or one
// whose zones do not match the arena's, sets its scene-mismatch flag; in both cases the arena is
// left as it was. The flags are only set here, never cleared.
bool LoadSessionScene(const std::string& path, QVX_Trial& session, QVX_SessionTarget& target);
// Session n of the current experiment: for a session with recorded files, under the target's
// lock, LoadSessionScene. False when nothing was applied.
bool ReadSessionPhotometryHeader(QVX_ExperimentList& list, int n, const std::string& path, QVX_SessionTarget& target);
// Reads the calibration file and, under the target's lock, makes it the live calibration.
// Nothing changes when the file cannot be opened or is damaged (false).
bool LoadSessionCalibration(const std::string& path, QVX_SessionTarget& target);
bool ReadSessionCalibration(QVX_ExperimentList& list, int n, const std::string& path, QVX_SessionTarget& target);

// ---- paths --------------------------------------------------------------------------------------

// The folder of the current experiment's session scene files: the current overlay's folder from
// 4.1.2 on (empty without a current overlay), the experiment folder in 4.1.1, empty otherwise.
std::string SessionSceneFolder(const QVX_ExperimentList& list);
// The folder of its calibration files: the current overlay's folder from 4.1.2 on, else empty.
std::string SessionCalibrationFolder(const QVX_ExperimentList& list);

// ---- the current experiment ----------------------------------------------------------------------

// Session n's scene and (from 4.1.2 on) calibration applied to the source of its camera, when
// its camera index is below the number of sources; the session's scene flags are cleared first.
// Takes the list's lock. False when nothing was applied.
bool LoadSessionOverlayData(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources);
// The experiment's scene session becomes n (-1 none); a session n is loaded as by
// LoadSessionOverlayData; then the session groups are built again with the experiment's
// grouping descriptor.
void LoadSessionZones(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources);
// Checks every recorded session's own scene file after a settings file was loaded. Without
// per-session scenes the flags are cleared. With them: a file that cannot be opened marks the
// session's scene missing; a damaged file, or one whose zone count differs from the arena of
// the session's source, marks it mismatching.
void CheckSessionScenes(QVX_ExperimentList& list, bool perSessionScenes, const QVX_SessionSources& sources);
// The fiber geometry of session n's photometry views from the zone block of their photometry data
// files (experiment folder + the stored file name; data-file version 5 carries the zone block):
// for each of the 465, 410 and 560 nm views the session names (index 1 to the number of sources
// - 1), the stored zones' shapes replace the shapes of that view's zones when the zone counts
// agree. True when at least one view took its fibers.
bool ReadSessionPhotometryZones(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources);
// The zone block of a photometry data file: every zone's shapes, in file order. False with a
// message for another version or a damaged block.
bool DecodePhotometryZoneBlock(const std::vector<std::uint8_t>& bytes, std::vector<SessionSceneZone>& zones,
                               std::string* error);
// Saves the live scene of session n's source as the session's own scene file and (from 4.1.2 on)
// its live calibration as the session's calibration file, after the user adjusted zones while
// analysing that session; the session's scene flags are cleared. Takes the list's lock. False
// when nothing could be written.
bool CopyOverlayFolder(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources);
// Writes session n's calibration file from the live calibration of its source (from 4.1.2 on).
bool SaveSessionCalibration(QVX_ExperimentList& list, int n, const QVX_SessionSources& sources);

// ---- the session-update job -----------------------------------------------------------------------
//
// Each operation walks every session of the current experiment. For a session with recorded
// files whose camera index is below the number of sources it changes the session's file under
// the list's lock (and the source's lock while it reads the live scene or calibration); a file
// is rewritten through "name.tmp". After every session the job counter goes up and message 0 is
// posted to the list's job window, at the end message 1. A session whose stored scene cannot be
// read, or that lacks the zone or shape an edit names, keeps its file and gets its scene flags
// set. The experiment must be of version 4.1.1 or 4.1.2 and later (calibrations: 4.1.2).

// Kind 0: each session's scene file from the live arena and zones of its source.
void RewriteSessionScenes(QVX_ExperimentList& list, const QVX_SessionSources& sources);
// Kind 1: the source's newest arena shape appended to each scene.
void AddArenaShapeToSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources);
// Kind 2: the source's newest zone with its shapes appended.
void AddZoneToSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources);
// Kind 3: the newest shape of zone `zone` appended to that zone.
void AddZoneShapeToSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int zone);
// Kind 4: arena shape `shape` removed.
void RemoveArenaShapeFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int shape);
// Kind 5: every arena shape removed.
void RemoveAllArenaShapesFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources);
// Kind 6: zone `zone` removed.
void RemoveZoneFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int zone);
// Kind 7: shape `shape` of zone `zone` removed.
void RemoveZoneShapeFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int zone, int shape);
// Kind 8: every shape of zone `zone` removed.
void RemoveAllZoneShapesFromSessions(QVX_ExperimentList& list, const QVX_SessionSources& sources, int zone);
// Kind 9: each session's calibration file from the live calibration of its source.
void RewriteSessionCalibrations(QVX_ExperimentList& list, const QVX_SessionSources& sources);
// Kind 10: the units and calibration type of each session's calibration file from the live ones.
void UpdateSessionCalibrationUnits(QVX_ExperimentList& list, const QVX_SessionSources& sources);

// The job's worker: the operation of the list's request (m_updateKind with m_updateZone and
// m_updateShape). A kind outside 0 to 10 returns false at once and posts nothing.
bool RunSessionUpdate(QVX_ExperimentList& list, const QVX_SessionSources& sources);
