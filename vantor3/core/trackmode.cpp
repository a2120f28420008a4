/*
 * Fans commands out to a fixed table of video sources and combines their answers into single
 * yes/no results and figures. The environment supplies the video configuration, which decides
 * which slots count as active and whether cameras or files must be running; the edition decides
 * which recording and locking rules apply. Some methods take any registered source, others only
 * those that report a source type, and the difference matters when a loop is changed. Start, stop,
 * pause and resume read the clock once and pass that stamp to each source they address, so the
 * sources share one time.
 */
#include "vantor3/core/trackmode.h"

#include "vantor3/core/corelog.h"

#include <algorithm>

namespace {

// Null until SetTrackModeController is called. Replacing the pointer does not delete the previous
// controller.
CTrackModeController* g_trackModeController = nullptr;

// Holds a source's processor lock for a scope.
class ProcessorLock {
public:
    explicit ProcessorLock(ITrackModeSource& source) : source_(source) { source_.LockProcessor(); }
    ~ProcessorLock() { source_.UnlockProcessor(); }
    // A copy would unlock the same source a second time.
    ProcessorLock(const ProcessorLock&) = delete;
    ProcessorLock& operator=(const ProcessorLock&) = delete;

private:
    ITrackModeSource& source_;
};

} // namespace

CTrackModeController* GetTrackModeController()
{
    return g_trackModeController;
}

void SetTrackModeController(CTrackModeController* controller)
{
    g_trackModeController = controller;
}

// The environment may be null; the methods here test for it before use. The clock starts as the
// performance counter.
CTrackModeController::CTrackModeController(const CVantorEdition& edition, ITrackModeEnvironment* environment)
    : edition_(edition), environment_(environment), clock_(&core::PerformanceCounterStamp)
{
}

// An index outside the table is ignored. A null source empties its slot, and the source it held is
// not deleted.
void CTrackModeController::SetSource(int index, ITrackModeSource* source)
{
    if (index < 0 || index >= kMaxVideoSources)
        return;
    sources_[static_cast<std::size_t>(index)] = source;
}

ITrackModeSource* CTrackModeController::GetSource(int index) const
{
    if (index < 0 || index >= kMaxVideoSources)
        return nullptr;
    return sources_[static_cast<std::size_t>(index)];
}

// Gives null for a bad index, an empty slot and a source without a type alike, so the loops below
// need only one test.
ITrackModeSource* CTrackModeController::Typed(int index) const
{
    ITrackModeSource* s = GetSource(index);
    return (s && s->HasSourceType()) ? s : nullptr;
}

VideoConfigState CTrackModeController::Config() const
{
    return environment_ ? environment_->GetVideoConfig() : VideoConfigState{};
}

bool CTrackModeController::CamerasRunning() const
{
    return environment_ && environment_->AreCamerasRunning();
}

bool CTrackModeController::FilesActive() const
{
    return environment_ && environment_->AreFilesActive();
}

// The kind of configuration must match what is running: running cameras do not count while files
// are configured. With neither kind configured the result is false.
bool CTrackModeController::ConfigurationRunning(const VideoConfigState& config) const
{
    return (config.IsCameras() && CamerasRunning()) || (config.IsFiles() && FilesActive());
}

LONGLONG CTrackModeController::TakeStamp() const
{
    // An empty clock function falls back to the performance counter.
    return clock_ ? clock_() : core::PerformanceCounterStamp();
}

// ---- tracking mode and armed state ----

void CTrackModeController::SetMode(int mode)
{
    if (mode < kModeNone || mode > kModeExtendedMarkers) {
        core::LogLine(__FILE__, __LINE__, "Tracking mode %d refused: the modes are 0 to 4", mode);
        return;
    }
    // Stored before the sources are told, and kept even when none is active. A refused mode leaves
    // both the stored mode and the sources as they were.
    mode_.store(mode);
    const VideoConfigState config = Config();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (config.IsSourceActive(i))
            if (ITrackModeSource* s = GetSource(i))
                s->SetTrackingMode(mode);
}

// Unlike the tracking mode, this goes to every registered source, whether or not the configuration
// has it active.
void CTrackModeController::SetArmedState(bool armed)
{
    armed_.store(armed);
    for (ITrackModeSource* s : sources_)
        if (s)
            s->SetArmed(armed);
}

// Asks the sources themselves, not the stored flag. Empty slots are skipped, so an empty table
// gives true.
bool CTrackModeController::IsNoSourceArmed() const
{
    return std::none_of(sources_.begin(), sources_.end(),
                        [](const ITrackModeSource* s) { return s && s->IsArmed(); });
}

// Only a source that is switched on and present can make this false. For files it must also be
// open, so with files 0 and 1 on and only 0 open, source 0 alone decides. Without cameras or files
// configured the answer is true.
bool CTrackModeController::AllActiveSourcesHaveReasonableObjects() const
{
    const VideoConfigState config = Config();
    if (config.IsCameras()) {
        for (int i = 0; i < kMaxVideoSources; ++i) {
            const ITrackModeSource* s = GetSource(i);
            if (config.cameraOn[static_cast<std::size_t>(i)] && s && !s->HasReasonableObjects())
                return false;
        }
        return true;
    }
    if (config.IsFiles()) {
        bool anyOpen = false;
        for (int i = 0; i < kMaxVideoSources; ++i) {
            const ITrackModeSource* s = GetSource(i);
            if (config.fileOn[static_cast<std::size_t>(i)] && s && s->IsFileOpen())
                anyOpen = true;
        }
        if (!anyOpen)
            return true;
        for (int i = 0; i < kMaxVideoSources; ++i) {
            const ITrackModeSource* s = GetSource(i);
            if (config.fileOn[static_cast<std::size_t>(i)] && s && s->IsFileOpen() &&
                !s->HasReasonableObjects())
                return false;
        }
        return true;
    }
    return true;
}

// ---- recording queries ----

bool CTrackModeController::IsAnyActiveSourceRecording() const
{
    const VideoConfigState config = Config();
    // While the configuration is not running the sources are not asked at all.
    if (!ConfigurationRunning(config))
        return false;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const ITrackModeSource* s = GetSource(i);
        if (config.IsSourceActive(i) && s && s->IsRecording())
            return true;
    }
    return false;
}

// With neither cameras nor files configured the answer is true; with one configured but not
// running it is false. Otherwise every active slot must hold a recording source, so an active but
// empty slot gives false.
bool CTrackModeController::AreAllActiveSourcesRecording() const
{
    const VideoConfigState config = Config();
    if (!config.IsCameras() && !config.IsFiles())
        return true;
    if (!ConfigurationRunning(config))
        return false;
    int active = 0;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!config.IsSourceActive(i))
            continue;
        ++active;
        const ITrackModeSource* s = GetSource(i);
        if (!s || !s->IsRecording())
            return false;
    }
    // Without this count a running configuration with no active slot would pass as all recording.
    return active > 0;
}

// Asks for the record-started state, not for recording, and does not require the cameras to be
// running.
bool CTrackModeController::IsAnyLiveSourceRecordStarted() const
{
    const VideoConfigState config = Config();
    if (!config.IsCameras())
        return false;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const ITrackModeSource* s = GetSource(i);
        if (config.IsSourceActive(i) && s && s->IsRecordStarted())
            return true;
    }
    return false;
}

// Follows the same pattern as AreAllActiveSourcesRecording, but a file configuration gives false,
// since its sources are not live.
bool CTrackModeController::AreAllLiveSourcesRecordStarted() const
{
    const VideoConfigState config = Config();
    if (config.IsFiles())
        return false;
    if (!config.IsCameras())
        return true;
    if (!CamerasRunning())
        return false;
    int active = 0;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!config.IsSourceActive(i))
            continue;
        ++active;
        const ITrackModeSource* s = GetSource(i);
        if (!s || !s->IsRecordStarted())
            return false;
    }
    return active > 0;
}

// Only an active, typed source with closed files makes a running camera configuration fail. Active
// slots are not counted, so with none active the answer is true, where
// AreAllLiveSourcesRecordStarted gives false.
bool CTrackModeController::AreAllLiveSourceFilesOpen() const
{
    const VideoConfigState config = Config();
    if (config.IsFiles())
        return false;
    if (!config.IsCameras())
        return true;
    if (!CamerasRunning())
        return false;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const ITrackModeSource* s = Typed(i);
        if (config.IsSourceActive(i) && s && !s->AreRecordingFilesOpen())
            return false;
    }
    return true;
}

// The guard covers files, no configuration and stopped cameras in one test; all three give false.
bool CTrackModeController::IsAnyLiveSourceFileOpen() const
{
    const VideoConfigState config = Config();
    if (!config.IsCameras() || !CamerasRunning())
        return false;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const ITrackModeSource* s = Typed(i);
        if (config.IsSourceActive(i) && s && s->AreRecordingFilesOpen())
            return true;
    }
    return false;
}

// Looks at every typed source and ignores the configuration, so a source that is not active but
// not paused gives false.
bool CTrackModeController::AreAllSourcesPaused() const
{
    int typed = 0;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const ITrackModeSource* s = Typed(i);
        if (!s)
            continue;
        ++typed;
        if (!s->IsPaused())
            return false;
    }
    // With no source at all nothing is paused.
    return typed > 0;
}

// Unlike AreAllSourcesPaused, this considers only active sources, and only while the configuration
// runs.
bool CTrackModeController::IsAnySourcePaused() const
{
    const VideoConfigState config = Config();
    if (!ConfigurationRunning(config))
        return false;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const ITrackModeSource* s = GetSource(i);
        if (config.IsSourceActive(i) && s && s->IsPaused())
            return true;
    }
    return false;
}

// The slot at index is left out; an index outside the table leaves out none. A configuration that
// is not running counts as nobody recording.
bool CTrackModeController::IsNoOtherSourceRecording(int index) const
{
    const VideoConfigState config = Config();
    if (!ConfigurationRunning(config))
        return true;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (i == index || !config.IsSourceActive(i))
            continue;
        const ITrackModeSource* s = GetSource(i);
        if (s && s->IsRecording())
            return false;
    }
    return true;
}

bool CTrackModeController::IsRecordingRunning() const
{
    // Remote-linked editions: the recording runs while every active source records.
    if (edition_.HasEditionFlagDOrJ() || edition_.IsOrbinLinked())
        return AreAllActiveSourcesRecording();
    // Reached only when the linked editions above did not match, so an edition that fits both
    // groups follows the stricter rule. Here one recording source is enough.
    if (edition_.HasEditionFlagFOrI() || edition_.IsPhotometrySystem())
        return IsAnyActiveSourceRecording();
    return false;
}

// ---- recording figures ----

double CTrackModeController::EstimateRemainingTime()
{
    double smallest = 0.0;
    int recording = 0;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        ITrackModeSource* s = Typed(i);
        if (!s || !s->IsRecording())
            continue;
        const double seconds = s->EstimateSecondsRemaining();
        // The first recording source sets the value; starting the minimum from 0.0 would always
        // give 0.
        smallest = (recording == 0) ? seconds : std::min(smallest, seconds);
        ++recording;
    }
    // The shortest estimate is divided by the number of recording sources: estimates of 600 and
    // 900 seconds give 600 / 2 = 300. The test also avoids dividing by zero when nothing records.
    return recording > 0 ? smallest / recording : 0.0;
}

// The first recording camera source in slot order decides at once, even if another camera has
// recorded longer. Only when no camera records is the maximum taken, over the recording file
// sources; with none of those the result is 0.
double CTrackModeController::GetLongestRecordedTime() const
{
    for (const ITrackModeSource* s : sources_)
        if (s && s->IsCameraSource() && s->IsRecording())
            return s->GetRecordedTime();
    double longest = 0.0;
    for (const ITrackModeSource* s : sources_)
        if (s && s->IsFileSource() && s->IsRecording())
            longest = std::max(longest, s->GetRecordedTime());
    return longest;
}

std::string CTrackModeController::GetRecordingFolder(int index) const
{
    const ITrackModeSource* s = GetSource(index);
    return s ? s->GetRecordingFolder() : std::string();
}

// A missing or untyped source gives 0.0, which a caller cannot tell from a full disk.
double CTrackModeController::GetSourceRemainingSpace(int index) const
{
    const ITrackModeSource* s = Typed(index);
    return s ? s->GetRemainingSpace() : 0.0;
}

// The lowest slot that is recording, or whose remote input B is high, supplies the figure; later
// slots are not compared.
double CTrackModeController::GetFirstRecordingRemainingSpace() const
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const ITrackModeSource* s = Typed(i);
        if (s && (s->IsRecording() || s->IsRemoteInputBHigh()))
            return s->GetRemainingSpace();
    }
    return 0.0;
}

// Adds up every typed source, including those not recording now.
double CTrackModeController::GetTotalBytesWritten() const
{
    double total = 0.0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (const ITrackModeSource* s = Typed(i))
            total += s->GetDataBytesWritten();
    return total;
}

// ---- all-sources operations ----

void CTrackModeController::StartRecordingAll()
{
    // Every source's files are opened first, so that no source's start waits for another's
    // files: the stamp taken after that is the start of every source.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ITrackModeSource* s = Typed(i))
            s->PrepareRecordingFiles();
    const LONGLONG stamp = TakeStamp();
    // Stored before any source starts, so code reached from a source's start already finds the new
    // stamp.
    startStamp_.store(stamp);
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ITrackModeSource* s = Typed(i))
            s->StartRecordingAt(stamp);
}

void CTrackModeController::StopRecordingAll()
{
    // Taken before any processor lock is requested, so waiting for one source does not move the
    // stop time of the others.
    const LONGLONG stamp = TakeStamp();
    stopStamp_.store(stamp);
    for (int i = 0; i < kMaxVideoSources; ++i) {
        ITrackModeSource* s = Typed(i);
        if (!s)
            continue;
        // Held for this source only and released at the end of the pass, so no two processor locks
        // are held together by this loop.
        ProcessorLock lock(*s);
        s->StopRecordingAt(stamp);
    }
}

void CTrackModeController::PauseAll()
{
    const LONGLONG stamp = TakeStamp();
    pauseStamp_.store(stamp);
    // Pausing reaches every registered source, typed or not, while resuming goes through Typed.
    for (ITrackModeSource* s : sources_)
        if (s)
            s->PauseRecordingAt(stamp);
}

void CTrackModeController::ResumeAll()
{
    const LONGLONG stamp = TakeStamp();
    // Resuming writes the same field as pausing, so it holds the stamp of the latest of the two
    // calls.
    pauseStamp_.store(stamp);
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ITrackModeSource* s = Typed(i))
            s->ResumeRecordingAt(stamp);
}

void CTrackModeController::DiscardRecordingAll()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ITrackModeSource* s = Typed(i))
            s->DiscardRecording();
}

void CTrackModeController::OpenRecordingFilesAll()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ITrackModeSource* s = Typed(i))
            s->OpenRecordingFilesInAdvance();
}

void CTrackModeController::UpdateFreeDiskSpaceAll()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ITrackModeSource* s = Typed(i))
            s->RefreshRemainingSpace();
}

void CTrackModeController::AfterRecordingStarted()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (ITrackModeSource* s = Typed(i))
            s->MarkRecordingStarted();
    // The graphs restart after every typed source has been marked as started. Without an
    // environment only the marking is done.
    if (environment_)
        environment_->RestartPhotometryGraphs();
}

// ---- settings lock ----

bool CTrackModeController::AreSourceSettingsLocked(int index) const
{
    const VideoConfigState config = Config();
    // Selects between two rule sets: these editions also depend on the current experiment and its
    // sessions, the others only on recording, arming and the source itself.
    const bool workflow = edition_.IsPhotometrySystem() || edition_.HasEditionFlagIOnly();
    if (!workflow) {
        if (AreAllActiveSourcesRecording() || IsArmed())
            return true;
        const ITrackModeSource* s = GetSource(index);
        // The only rule that uses index: in a file configuration a behavioral-view source is
        // locked unless it is in retrack mode. A bad index or an empty slot is not locked by it.
        return config.IsFiles() && s && s->IsBehavioralView() && !s->IsRetrackAviMode();
    }
    // Without an environment or a current experiment there is nothing the settings could belong
    // to, so they stay locked. The return also lets the lines below use environment_ without a
    // test.
    if (!environment_ || !environment_->HasCurrentExperiment())
        return true;
    // The LED test and the fiber window positioning lock the settings only in the two photometry
    // editions named here.
    if ((edition_.IsThreeWavelengthPhotometry() || edition_.IsTwoWavelengthPhotometry()) &&
        (environment_->IsLedTestModeOn() || environment_->IsFiberWindowPositioningOn()))
        return true;
    if (AreAllActiveSourcesRecording() || IsArmed())
        return true;
    // What remains locked is a file configuration showing sessions as recorded, and only if the
    // experiment has recorded sessions; an experiment without any stays editable.
    return config.IsFiles() && environment_->AreSessionsViewedAsRecorded() &&
           environment_->CurrentExperimentHasRecordedSessions();
}
