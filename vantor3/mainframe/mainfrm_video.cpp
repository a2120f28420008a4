// CMainFrame, video block: construction of the video side, the application state of the video
// configuration, device detection and the allowed configurations, the view grid, the first
// activation with the creation of the sources, the media timers and the display window.
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"

#include <QMainWindow>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/win/files.h"
#include "platform/win/sysinfo.h"
#include "platform/win/wintime.h"
#include "platform/win/window.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/datafolders.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/notyetconnected.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/fileversioninfo.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/devices/listusbdev.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/display/renderthread.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/mainfrm_exper_host.h"
#include "vantor3/processing/avifilesource.h"
#include "vantor3/processing/parallel.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/extsender.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/syncqueue.h"
#include "vantor3/recording/videorecorder.h"
// After the display headers: its result macros would clash with their constants.
#include "platform/win/shell.h"

// ---- the run-state object's view of the frame -------------------------------------------------

class CFrameTrackModeEnvironment : public ITrackModeEnvironment {
public:
    explicit CFrameTrackModeEnvironment(const CMainFrame& frame) : m_frame(frame) {}
    VideoConfigState GetVideoConfig() const override { return TheVideoConfig(); }
    // Cameras run when the Cameras configuration has a source that acquires from its camera.
    bool AreCamerasRunning() const override
    {
        if (!TheVideoConfig().IsCameras())
            return false;
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (const QVX_SourceProcessor* p = GetSourceProcessor(i); p && p->IsCameraSource() && p->IsAcquiring())
                return true;
        return false;
    }
    bool AreFilesActive() const override { return TheVideoConfig().IsFiles(); }
    // Every open photometry graph view of a photometry source starts its time axis again.
    void RestartPhotometryGraphs() override
    {
        for (int mode = 0; mode < kPhotoGraphModeCount; ++mode)
            if (IsPhotometrySource(PhotoGraphSourceOfMode(mode)) && IsPhotoGraphPaneOpen(mode)) {
                // The view is used without a null check: the loop relies on an open pane having
                // one, so the pane test has to stay in front of this line.
                CPhotoGraphView* v = GetPhotoGraphView(mode);
                v->RestartTimeAxis();
                v->Redraw();
            }
    }
    bool HasCurrentExperiment() const override { return MainExperimentList().GetCurrentExperiment() != nullptr; }
    bool CurrentExperimentHasRecordedSessions() const override
    {
        return MainExperimentList().CurrentExperimentHasRecordedSessions();
    }
    bool AreSessionsViewedAsRecorded() const override { return MainExperimentList().IsViewingAsRecorded(); }
    bool IsLedTestModeOn() const override { return m_frame.IsLedTestModeOn(); }
    bool IsFiberWindowPositioningOn() const override { return m_frame.IsFiberWindowPositioningOn(); }

private:
    const CMainFrame& m_frame;
};

// ---- the 3D reconstruction's view of the sources ------------------------------------------------

class CFrameReconstructionHost : public IReconstructionHost {
public:
    int GetTrackingMode() const override
    {
        // InitVideoSide makes this host before it makes the run-state object, so a missing
        // controller is a normal case here and reads as no mode.
        const CTrackModeController* run = GetTrackModeController();
        return run ? run->GetMode() : CTrackModeController::kModeNone;
    }
    // The display tick of the frames: every frame up to 20 frames per second, otherwise once per
    // 50 ms.
    bool IsDisplayFrame() const override
    {
        // Source 0 alone decides for all sources. At 20 frames per second or fewer the answer is
        // yes at once, and m_lastDisplay is left untouched.
        const QVX_SourceProcessor* p = GetSourceProcessor(0);
        if (p && p->GetCameraFrameRate() <= 20)
            return true;
        const ULONGLONG now = GetTickCount64();
        ULONGLONG last = m_lastDisplay.load();
        // The exchange stores the new time only if no other thread has changed it since it was
        // loaded, so of several threads that see the same old time just one gets true. With a last
        // tick at 1000 ms, a call at 1049 gets false and one at 1050 gets true.
        return now - last >= 50 && m_lastDisplay.compare_exchange_strong(last, now);
    }
    bool GetSyncFrame(int view, int& frameNumber, double& time) const override
    {
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        QVX_SyncSlot slot;
        // On failure the two output values are left as the caller set them, so they may be used
        // only after a true result.
        if (!p || !p->GetSyncQueue().GetCurrent(slot))
            return false;
        frameNumber = slot.frameNumber;
        time = slot.frameTime;
        return true;
    }
    bool IsFileViewUsable(int view) const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(view);
        const int mode = GetTrackingMode();
        return p && p->IsFileSource() && p->IsVideoFileOpen() &&
               (mode == CTrackModeController::kModeLeds || mode == CTrackModeController::kModeMarkers ||
                mode == CTrackModeController::kModeExtendedMarkers);
    }
    int GetFileFrameCount(int view) const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(view);
        return p && p->IsVideoFileOpen() ? p->GetFileFrameCount() : 0;
    }
    std::string GetVideoFileName(int view) const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(view);
        return p && p->IsVideoFileOpen() ? p->GetVideoFilePath() : std::string();
    }
    int GetFirstOpenFileSource() const override
    {
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (const QVX_SourceProcessor* p = GetSourceProcessor(i); p && p->IsFileSource() && p->IsVideoFileOpen())
                return i;
        // -1 means that no source has an open file; it must not be used as a view index.
        return -1;
    }
    // The tracks of the view's open video file, from the per-frame data of an own recording:
    // one point per object of the mode (the LEDs, the markers or the body, in object order); an
    // object that was not found keeps (-1, -1), which the reconstruction does not use.
    bool ReadVideoTrack(int view, int markerCount, std::vector<RecordedTrackFrame>& frames) override
    {
        const std::string path = GetVideoFileName(view);
        if (path.empty() || markerCount <= 0)
            return false;
        std::vector<QVX_RecordedTrackSample> samples;
        std::string problem;
        // A false result does not mean that nothing was read: samples can hold the part before the
        // problem. That part is still handed over below, and the false return tells the caller
        // that it may be incomplete.
        const bool whole = ReadRecordedTrack(path, markerCount, samples, &problem);
        if (!whole) {
            NorvLog& log = TheNorvLog();
            log.SetLocation("mainfrm", __LINE__, 0);
            log.Log("Source %d: the tracks of \"%s\" cannot be read whole: %s", view + 1, path.c_str(),
                    problem.c_str());
        }
        for (const QVX_RecordedTrackSample& s : samples) {
            RecordedTrackFrame f;
            f.frameNumber = s.frameNumber;
            f.time = s.time;
            for (const auto& [x, y] : s.positions)
                f.points.push_back(CalibPoint2f{x, y});
            // Frames are appended and the caller's vector is never cleared here, so a caller that
            // wants only this view's track has to pass an empty vector.
            frames.push_back(std::move(f));
        }
        return whole;
    }

private:
    // Mutable because IsDisplayFrame is const, and atomic because frames of several sources can
    // ask at the same time.
    mutable std::atomic<ULONGLONG> m_lastDisplay{0};
};

MainFrameVideoState::MainFrameVideoState() = default;
MainFrameVideoState::~MainFrameVideoState() = default;

namespace {

std::string g_deviceLibraryFolder;  // empty: the program folder

const CVantorEdition& Edition() { return CurrentEdition(); }

// In these editions the views have fixed roles, so turning on the file views goes through
// SetRoleFileViews instead of filling the whole array.
bool WavelengthEdition()
{
    return Edition().IsThreeWavelengthPhotometry() || Edition().IsTwoWavelengthPhotometry();
}

// The profile section of the frame's application state.
constexpr const char* kStateSection = "MainFrame";

} // namespace

void SetDeviceLibraryFolder(const std::string& folder) { g_deviceLibraryFolder = folder; }

// These names are shown in the log and also stored: WriteAppState saves them and ReadAppState
// compares them with "Cameras" and "Files". A changed name would make settings stored earlier read
// back as None, as "No Video Config" does on purpose.
std::string VideoConfigName(VideoConfiguration config)
{
    switch (config) {
    case VideoConfiguration::Cameras: return "Cameras";
    case VideoConfiguration::Files: return "Files";
    default: return "No Video Config";
    }
}

// Finds the square grid for n views, the size of one tile and the factor by which each view is
// reduced. Views from n upwards keep the scale 1. It uses nothing but its arguments, so a layout
// can be worked out without a window or a source.
ViewScaleResult ComputeViewScaleFor(int n, const std::array<int, kMaxVideoSources>& widths,
                                    const std::array<int, kMaxVideoSources>& heights, int displayWidth,
                                    int displayHeight, bool wavelengthEdition)
{
    ViewScaleResult r;
    r.scales.fill(1.0f);
    n = std::clamp(n, 0, kMaxVideoSources);
    // The smallest square grid that holds n views: for n = 5 the root is 2.24, so the grid is 3 by
    // 3 with four tiles empty. For n = 0 the dimension is 0.
    r.gridDimension = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    if (!wavelengthEdition) {
        const unsigned w0 = static_cast<unsigned>(std::max(widths[0], 1));
        const unsigned h0 = static_cast<unsigned>(std::max(heights[0], 1));
        const unsigned d = static_cast<unsigned>(r.gridDimension);
        unsigned g = 1;
        // Doubles the divisor until the whole grid fits the display in both directions. Source 0's
        // size stands for all views. Example: 752 x 480 in a grid of 2 on 1280 x 1024 gives 1504
        // for g = 1, which is too wide, and 752 x 480 for g = 2, so the tile is 376 x 240 and the
        // scale 2. The tests of g against the frame size end the loop even when the display is too
        // small for any divisor.
        while (g < w0 && g < h0 &&
               ((w0 / g) * d > static_cast<unsigned>(displayWidth) || (h0 / g) * d > static_cast<unsigned>(displayHeight)))
            g *= 2;
        r.tileWidth = static_cast<int>(w0 / g);
        r.tileHeight = static_cast<int>(h0 / g);
        for (int i = 0; i < n; ++i)
            r.scales[static_cast<std::size_t>(i)] = static_cast<float>(g);
    } else {
        // The wavelength editions mix cameras of different frame sizes, so the tile is fixed and
        // each view gets its own scale. It follows from the width alone and need not be whole: a
        // width of 960 gives 1.5.
        r.tileWidth = 640;
        r.tileHeight = 480;
        for (int i = 0; i < n; ++i)
            r.scales[static_cast<std::size_t>(i)] = static_cast<float>(widths[static_cast<std::size_t>(i)] / 640.0);
    }
    return r;
}

// ---- logging and messages ------------------------------------------------------------------------

void CMainFrame::LogVideo(int line, const char* code, const char* format, ...)
{
    // The message is formatted once, for both logs. Text beyond 1023 characters is cut. The result
    // is then passed on as an argument of "%s", so a percent sign inside a path or a device name
    // is not taken for a format again.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    NorvLog& log = TheNorvLog();
    log.SetLocation("mainfrm", line, 0);
    if (code)
        log.LogCode(code, "%s", text);
    else
        log.Log("%s", text);
    // The capture log belongs to m_video, so a message logged before InitVideoSide has made that
    // object goes to the general log only.
    if (m_video)
        m_video->captureLog.Printf(code ? code : "", "%s", text);
}

void CMainFrame::ShowWarning(const std::string& text)
{
    if (CVantorApp* app = GetVantorApp())
        app->Prompts().ShowWarning(app->GetMessageTitle(), text);
    else
        StderrPrompts().ShowWarning(AppDisplayName(), text);
}

// ---- construction ----------------------------------------------------------------------------------

void CMainFrame::InitVideoSide()
{
    // Must come first: ReadAppState, the detection methods and the capture log all work on this
    // object. The rest of the method also depends on its order: stored settings, camera list,
    // frame sizes, the engines that need those sizes, and then the choice of the configuration.
    m_video = std::make_unique<MainFrameVideoState>();
    MainFrameVideoState& v = *m_video;
    // The video views reach the display window through the frame.
    SetVideoViewHost(this);
    const CVantorEdition& ed = Edition();
    SetSourceEdition(ed);
    // The number of sources and the start values of the configuration.
    v.sourceCount = kMaxVideoSources;
    // Only a starting point: ReadAppState below replaces the configuration and both sets of view
    // flags with the stored ones.
    TheVideoConfig() = VideoConfigState{};
    TheVideoConfig().configuration = VideoConfiguration::Files;
    for (auto& slot : g_CameraFrameSlots)
        slot.Free();
    CVantorApp* app = GetVantorApp();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // 640 x 480 stands until the cameras are listed; the frame sizes are set again by edition
        // further down.
        v.frameWidth[k] = v.defaultWidth[k] = 640;
        v.frameHeight[k] = v.defaultHeight[k] = 480;
        if (app)
            app->SetFrameSize(i, 640, 480);
    }
    // Opened before the first LogVideo call so that the start banner reaches this log too.
    v.captureLog.Open(GetConfigFolder());
    {
        // The start banner: the program's name and its version resource.
        FileVersionInfo info;
        info.Load();
        const std::string name = app ? app->GetDisplayName() : std::string();
        LogVideo(__LINE__, "C100", "%s version %s Starting...", name.c_str(), info.GetVersionText().c_str());
    }
    // The photometry view roles.
    if (ed.IsThreeWavelengthPhotometry())
        v.roles = PhotometryViewAssignment{0, 1, 2, 3};
    else if (ed.IsTwoWavelengthPhotometry())
        v.roles = PhotometryViewAssignment{0, 1, -1, 2};

    // Runs before the cameras are listed, so what it reads is the wish of the last run. Whether
    // that wish can be met is settled later by the detection and ResolveVideoConfig.
    ReadAppState();
    LogVideo(__LINE__, "C194", "Previous video configuration was \"%s\"",
             VideoConfigName(TheVideoConfig().configuration).c_str());

    // The camera list.
    TheCameraList = QVX_CameraList();
    TheCameraList.SetEdition(ed);
    QVX_Camera::ForgetBusCameraCount();
    if (!ed.HasEditionFlagDFIOrJ()) {
        // A 3D edition without photometry calibrates and reconstructs from the rig's behaviour
        // cameras: they are listed as in the acquisition-system edition (a fiber camera gives
        // such an edition no frame it could use).
        if (ed.IsOrbinLinked() || (ed.Has3DFeatures() && !ed.IsPhotometrySystem()))
            TheCameraList.EnumerateFireflyCameras(v.sourceCount);
        else if (ed.IsPhotometrySystem())
            TheCameraList.EnumerateCameras(v.sourceCount);
    }
    // More cameras may be listed than there are sources; the surplus is not counted, so this
    // number can serve as a limit for the views.
    v.detectedCameraCount = std::min(TheCameraList.cameraCount, v.sourceCount);

    // Frame sizes by edition.
    v.cameraStartRefused = false;
    if (ed.IsThreeWavelengthPhotometry()) {
        CheckThreeWavelengthCameraStart(-1);
    } else if (ed.IsTwoWavelengthPhotometry()) {
        CheckTwoWavelengthCameraStart(-1);
    } else {
        // One listed camera is enough to give all sources the width 752; without any, the width is
        // 640. The height is 480 in both cases.
        const int w = TheCameraList.GetCount() >= 1 ? 752 : 640;
        v.frameWidth.fill(w);
        v.defaultWidth.fill(w);
        v.frameHeight.fill(480);
        v.defaultHeight.fill(480);
    }
    // The application got 640 x 480 for each source above, so it is told again now that the sizes
    // may have changed.
    if (app)
        for (int i = 0; i < kMaxVideoSources; ++i)
            app->SetFrameSize(i, v.frameWidth[static_cast<std::size_t>(i)], v.frameHeight[static_cast<std::size_t>(i)]);

    CreateExtSenderAndSyncThread();
    // The calibration engine of the 3D editions, with source 0's frame size.
    if (ed.Has3DFeatures()) {
        // Built with the frame size of source 0, which is why this block has to follow the choice
        // of the frame sizes. The global pointers set here own nothing: m_video keeps the objects,
        // and they are valid only as long as it does.
        v.tavima = std::make_unique<CTavima>(v.frameWidth[0], v.frameHeight[0]);
        g_pTavima = v.tavima.get();
        InstallCalib3DEngine();
        v.metr3d = std::make_unique<CMetr3D>();
        v.reconstructionHost = std::make_unique<CFrameReconstructionHost>();
        // The host is set before the global pointer is published, so code that reaches the
        // reconstruction through g_pMetr3D finds it with its host.
        v.metr3d->SetHost(v.reconstructionHost.get());
        g_pMetr3D = v.metr3d.get();
    }

    // Device detection.
    // A 3D edition without photometry has no trigger box to detect and no configuration list:
    // the configuration stored by the last run stands; on the first start (none stored) its
    // cameras, or its files when the rig has none, decide it as in the recording-system editions.
    const bool threeDOnly = ed.Has3DFeatures() && !ed.IsPhotometrySystem();
    if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked() || ed.HasEditionFlagFOrI() ||
        (threeDOnly && TheVideoConfig().configuration == VideoConfiguration::None))
        ResolveVideoConfig();
    else if (threeDOnly)
        LogVideo(__LINE__, nullptr, "The stored video configuration \"%s\" is kept",
                 VideoConfigName(TheVideoConfig().configuration).c_str());
    else if (ed.IsPhotometrySystem()) {
        // Both detection methods fill the list of allowed configurations and then call
        // ResolveVideoConfig themselves, so this branch needs no call of its own.
        if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry())
            DetectMultiWavelengthPhotometryDevices();
        else
            DetectTriggerBoxPhotometryDevices();
    }

    // The run-state object.
    v.trackModeEnvironment = std::make_unique<CFrameTrackModeEnvironment>(*this);
    // The controller works through a plain pointer to the environment, so the environment is made
    // first, and m_video holds both.
    v.trackMode = std::make_unique<CTrackModeController>(ed, v.trackModeEnvironment.get());
    SetTrackModeController(v.trackMode.get());

    // The date, for the date-change detection.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[64];
    std::snprintf(date, sizeof date, "%d%s%d%s%d", now.wMonth, ".", now.wDay, ".", now.wYear);
    LogVideo(__LINE__, "C101", "Current date: %s", date);

    LogVideo(__LINE__, "C183", "Screen saver and power management disabled");
    // ES_CONTINUOUS makes the request last until this thread sets another state or ends; without
    // it the call would only restart the idle timers once.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    ComputeViewScale();

    // The display's refresh rate: 60 Hz is raised to 70 Hz.
    DEVMODEA mode{};
    // Windows reads dmSize to learn which version of the structure it is given, so it has to be
    // set before the call.
    mode.dmSize = sizeof mode;
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        LogVideo(__LINE__, "C103", "Current display frequency %d Hz", static_cast<int>(mode.dmDisplayFrequency));
        // Only a reported rate of exactly 60 is changed; 59 or 75, for example, stay as they are.
        if (mode.dmDisplayFrequency == 60) {
            DEVMODEA change{};
            change.dmSize = sizeof change;
            // dmFields names the frequency alone, so Windows keeps the resolution and the colour
            // depth.
            change.dmFields = DM_DISPLAYFREQUENCY;
            change.dmDisplayFrequency = 70;
            // The two flags store the new rate in the registry for all users, so it outlasts the
            // program. The mode is read again afterwards so that the log shows the rate really in
            // force. If the display refuses 70 Hz, the start goes on at the old rate without a
            // message.
            if (ChangeDisplaySettingsA(&change, CDS_GLOBAL | CDS_UPDATEREGISTRY) == DISP_CHANGE_SUCCESSFUL &&
                EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
                LogVideo(__LINE__, "C104", "Display frequency successfully changed to %d Hz",
                         static_cast<int>(mode.dmDisplayFrequency));
        }
    }
}

void CMainFrame::SetUpMediaTimers()
{
    // Both timers report to the frame. The playback timer is only prepared here, with a period of
    // 50 ms, while the service timer starts at once and ticks every 200 ms, five times a second.
    // InitVideoSide must have run, since the timers live in m_video.
    MainFrameVideoState& v = *m_video;
    TIMECAPS caps;
    v.playbackTimer.AddListener(this);
    GetTimerDevCaps(caps);
    v.playbackTimer.SetPeriod(50);
    // The longest period the timer device supports, given as the resolution, asks for the coarsest
    // timing and so for the least load on the system.
    v.playbackTimer.SetResolution(caps.wPeriodMax);
    v.serviceTimer.AddListener(this);
    GetTimerDevCaps(caps);
    v.serviceTimer.SetPeriod(200);
    v.serviceTimer.SetResolution(caps.wPeriodMax);
    v.serviceTimer.Start();
}

// ---- application state (the video configuration) ------------------------------------------------

void CMainFrame::ReadAppState()
{
    CVantorApp* app = GetVantorApp();
    VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    // The default "File" is not one of the two names compared below, so a first start with nothing
    // stored gives None. ResolveVideoConfig relies on this: None is its sign to choose by the
    // cameras present, whereas "Files" would count as the user's choice.
    const std::string config = app ? app->GetProfileString(kStateSection, "VideoConfig", "File") : "File";
    c.configuration = config == "Cameras" ? VideoConfiguration::Cameras
                      : config == "Files"  ? VideoConfiguration::Files
                                           : VideoConfiguration::None;
    // Camera flags: the photometry views always have cameras in the wavelength editions.
    c.cameraOn.fill(false);
    std::string cameras = app ? app->GetProfileString(kStateSection, "CameraViews", "") : "";
    if (!cameras.empty()) {
        // The number of views, from the first on, that must have a camera: four or three in the
        // wavelength editions. Only characters present in the stored text are changed, so with an
        // empty text all flags stay off.
        const std::size_t forced = ed.IsThreeWavelengthPhotometry() ? 4 : ed.IsTwoWavelengthPhotometry() ? 3 : 0;
        for (std::size_t i = 0; i < forced && i < cameras.size(); ++i)
            if (cameras[i] == '0')
                cameras[i] = '1';
        int limit = m_video->sourceCount;
        // The number of detected cameras limits the views only once it is known; a count of 0 is
        // not taken as a limit, or a read before the detection would lose the stored selection.
        if (m_video->detectedCameraCount > 0)
            limit = std::min(limit, m_video->detectedCameraCount);
        int count = 0;
        for (std::size_t i = 0; i < cameras.size() && i < kMaxVideoSources; ++i)
            if (cameras[i] != '0' && count < limit) {
                c.cameraOn[i] = true;
                ++count;
            }
    }
    // The file flags are read the same way but are limited by the number of sources only, because
    // a file needs no camera.
    c.fileOn.fill(false);
    const std::string files = app ? app->GetProfileString(kStateSection, "FileViews", "") : "";
    int count = 0;
    for (std::size_t i = 0; i < files.size() && i < kMaxVideoSources; ++i)
        if (files[i] != '0' && count < m_video->sourceCount) {
            c.fileOn[i] = true;
            ++count;
        }
    ReadOtherAppState();
    if (app)
        ReadExperimentAppState(*this, *app, kStateSection);
}

namespace {

std::string Trimmed(const std::string& text)
{
    // Blank text gives an empty string, which the callers treat like a missing folder. For "  a b
    // " the first character kept is at 2 and the last at 4, so three characters, "a b", are
    // returned and the inner space stays.
    const std::size_t a = text.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : text.substr(a, text.find_last_not_of(" \t") + 1 - a);
}

// "x,y": pieces cut at the commas, empty ones skipped, each read as a decimal integer; the
// defaults stay for what is missing.
void ReadPosition(const std::string& text, int (&xy)[2])
{
    int found = 0;
    std::size_t start = 0;
    // A start equal to the length is allowed: it occurs after a trailing comma, and both find and
    // substr accept it. "560," therefore sets the first value and leaves the second at its
    // default. The limit of two keeps further numbers from being written past the array.
    while (start <= text.size() && found < 2) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty())
            xy[found++] = std::atoi(piece.c_str());
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

} // namespace

void CMainFrame::ReadOtherAppState()
{
    CVantorApp* app = GetVantorApp();
    if (!app)
        return;
    const CVantorEdition& ed = Edition();
    MainFrameAppValues& a = m_video->app;
    // hardware_concurrency may return 0 when the number is not known, hence the lower limit of 1.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int workers = static_cast<int>(app->GetProfileInt(kStateSection, "Workers", cores));
    // A stored number counts only from 1 to one below the number of cores; anything else gives the
    // smaller of cores and 6. On 8 cores a stored 4 is kept, while a stored 8, or none at all,
    // gives 6. On 4 cores with nothing stored the result is 4.
    a.workerCount = workers >= 1 && workers < cores ? workers : std::min(cores, 6);
    SetParallelWorkerCount(a.workerCount);
    MainFrameRecordingState& st = GetRecordingState();
    if (ed.HasEditionFlagD()) {
        // The stored equipment name is used only in an Orbin-linked edition; the others get the
        // fixed name whatever is stored.
        const std::string equipment = app->GetProfileString(kStateSection, "Equipment", "Norvek VAQ");
        st.equipmentName = ed.IsOrbinLinked() ? equipment : "Norvek VAQ";
    }
    // A stored folder that is blank, relative or gone gives way to the default one: nothing is
    // ever recorded relative to the folder the program was started from.
    a.dataRoot = app->GetProfileString(kStateSection, "DataRoot", "");
    if (Trimmed(a.dataRoot).empty() || !IsUsableDataFolder(a.dataRoot))
        SetDefaultDataRoot();
    std::string folder = app->GetProfileString(kStateSection, "RecordingFolder", "");
    if (Trimmed(folder).empty() || !IsUsableDataFolder(folder)) {
        // The stored text is put in place first because SetDefaultRecordingFolder does nothing
        // when no default folder can be made. The folder then still shows what was stored.
        st.folder = folder;
        SetDefaultRecordingFolder();
    } else {
        SetRecordingFolder(folder);
    }
    // The texts compared here have to match the ones WriteAppState writes, "Shrinked" with its
    // spelling included; any other text means the normal size.
    a.shrunk = app->GetProfileString(kStateSection, "WindowSize", "Normal") == "Shrinked";
    a.largeIcons = app->GetProfileString(kStateSection, "ToolbarIcons", "Large") == "Large";
    st.sessionCommentDialog = app->GetProfileInt(kStateSection, "SessionPrompt", 0) != 0;
    const int mode = static_cast<int>(app->GetProfileInt(kStateSection, "StartupSessionMode", 1));
    // Nothing stored gives mode 1, while a stored number other than 1 or 2 gives 0.
    a.startupSessionMode = mode == 1 || mode == 2 ? mode : 0;
    MainExperimentList().SetStartupSessionMode(a.startupSessionMode);
    if (ed.HasEditionFlagFOrI()) {
        // The values are parked in m_video because InitVideoSide calls
        // CreateExtSenderAndSyncThread only after the settings are read. An unknown equipment
        // number becomes none.
        const int equipment = static_cast<int>(app->GetProfileInt(kStateSection, "SenderEquipment", CExtSender::kEquipmentNone));
        a.senderEquipment = equipment == CExtSender::kEquipmentTDT ? equipment : CExtSender::kEquipmentNone;
        a.senderName = app->GetProfileString(kStateSection, "SenderName", "");
    }
    // A window kept in the state is where the cameras open it; without one they keep their own.
    if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()) {
        // The key is read twice: with an empty default to learn whether a position is stored at
        // all, then with the start position to get numbers in any case. The second read alone
        // could not tell a stored 560,300 from the default.
        a.fiberWindowStored[0] = !app->GetProfileString(kStateSection, "FiberWindow1", "").empty();
        ReadPosition(app->GetProfileString(kStateSection, "FiberWindow1", "560,300"), a.fiberWindow[0]);
    }
    if (ed.IsThreeWavelengthPhotometry()) {
        a.fiberWindowStored[1] = !app->GetProfileString(kStateSection, "FiberWindow2", "").empty();
        ReadPosition(app->GetProfileString(kStateSection, "FiberWindow2", "560,300"), a.fiberWindow[1]);
    }
}

// The default folders: the data folder of the user's home, made when missing
// (DefaultDataFolder); when it cannot be made the folder keeps the text it has.
void CMainFrame::SetDefaultDataRoot()
{
    if (const std::string folder = DefaultDataFolder(); !folder.empty())
        m_video->app.dataRoot = folder;
}

void CMainFrame::ResetDataRootFolder()
{
    // The default folder is made when it is missing; without one (no usable home folder) the
    // data root stays as it is.
    const std::string folder = DefaultDataFolder();
    if (folder.empty()) {
        LogVideo(__LINE__, "", "The data folder is kept: the default data folder cannot be made");
        return;
    }
    // The data root exists twice: the copy in the application values is the one WriteAppState
    // saves, and the experiment list's copy is the one PassDataRootToSources hands out. Both are
    // changed together, or the next start would use another folder than this run. The sources
    // learn of the change only through PassDataRootToSources.
    m_video->app.dataRoot = folder;
    MainExperimentList().m_rootFolder = folder;
}

void CMainFrame::PassDataRootToSources()
{
    // With an empty root the sources keep the folder they have. Sources that do not exist yet are
    // skipped, so the method has to be called again after they are created.
    const std::string& root = MainExperimentList().m_rootFolder;
    if (root.empty())
        return;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetDataRoot(root);
}

void CMainFrame::SetDefaultRecordingFolder()
{
    if (const std::string folder = DefaultDataFolder(); !folder.empty())
        SetRecordingFolder(folder);
}

// The counterpart of ReadAppState and ReadOtherAppState: keys, texts and number formats have to
// agree with those two methods. Without an application object nothing is saved.
void CMainFrame::WriteAppState()
{
    CVantorApp* app = GetVantorApp();
    if (!app)
        return;
    const VideoConfigState& c = TheVideoConfig();
    app->WriteProfileString(kStateSection, "VideoConfig", VideoConfigName(c.configuration).c_str());
    std::string cameras, files;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        // One character per view in view order, so the position in the text is the view's index.
        // With only views 0 and 2 on, the text starts with "101" and the rest is zeros.
        cameras += c.cameraOn[static_cast<std::size_t>(i)] ? '1' : '0';
        files += c.fileOn[static_cast<std::size_t>(i)] ? '1' : '0';
    }
    app->WriteProfileString(kStateSection, "CameraViews", cameras.c_str());
    app->WriteProfileString(kStateSection, "FileViews", files.c_str());
    const CVantorEdition& ed = Edition();
    const MainFrameAppValues& a = m_video->app;
    const MainFrameRecordingState& st = GetRecordingState();
    app->WriteProfileInt(kStateSection, "Workers", a.workerCount);
    if (ed.HasEditionFlagD())
        app->WriteProfileString(kStateSection, "Equipment", st.equipmentName.c_str());
    app->WriteProfileString(kStateSection, "DataRoot", a.dataRoot.c_str());
    app->WriteProfileString(kStateSection, "RecordingFolder", st.folder.c_str());
    app->WriteProfileString(kStateSection, "WindowSize", a.shrunk ? "Shrinked" : "Normal");
    app->WriteProfileString(kStateSection, "ToolbarIcons", a.largeIcons ? "Large" : "Small");
    app->WriteProfileInt(kStateSection, "SessionPrompt", st.sessionCommentDialog ? 1 : 0);
    if (CExtSender* sender = GetExtSender()) {
        // The lock covers just the copying of the two values, so that they belong together; the
        // profile is written after it is released, and the sender's other users do not wait for
        // that. Without a sender the stored values remain as they are.
        EnterCriticalSection(&sender->m_lock);
        const int equipment = sender->GetEquipment();
        const std::string name = sender->GetTDTSender().GetNetBiosName();
        LeaveCriticalSection(&sender->m_lock);
        app->WriteProfileInt(kStateSection, "SenderEquipment", equipment);
        app->WriteProfileString(kStateSection, "SenderName", name.c_str());
    }
    if (ed.IsPhotometrySystem()) {
        // The same rule as on reading, so a mode outside 1 and 2 is stored as 0.
        const int mode = a.startupSessionMode == 1 || a.startupSessionMode == 2 ? a.startupSessionMode : 0;
        app->WriteProfileInt(kStateSection, "StartupSessionMode", mode);
    }
    char xy[32];
    if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()) {
        // Two integers of full length with sign and comma take 23 characters, so the buffer of 32
        // always holds them. ReadPosition reads this form back.
        std::snprintf(xy, sizeof xy, "%d,%d", a.fiberWindow[0][0], a.fiberWindow[0][1]);
        app->WriteProfileString(kStateSection, "FiberWindow1", xy);
    }
    if (ed.IsThreeWavelengthPhotometry()) {
        std::snprintf(xy, sizeof xy, "%d,%d", a.fiberWindow[1][0], a.fiberWindow[1][1]);
        app->WriteProfileString(kStateSection, "FiberWindow2", xy);
    }
    WriteExperimentAppState(*this, *app, kStateSection);
}

// ---- detection ------------------------------------------------------------------------------------

void CMainFrame::AllowCamerasAndFiles()
{
    // The order of these entries defines selectedIndex: with a camera Cameras is 0 and Files 1,
    // without one Files is 0. Entries are only added, so a detection pass calls one of the two
    // Allow methods, and calls it once; a second call would enter Files twice.
    if (TheCameraList.GetCount() > 0)
        m_video->allowed.push_back(VideoConfiguration::Cameras);
    m_video->allowed.push_back(VideoConfiguration::Files);
}

void CMainFrame::AllowFilesOnly() { m_video->allowed.push_back(VideoConfiguration::Files); }

// Settles the configuration from the stored one and the allowed list. A stored configuration that
// is allowed stands. A stored Cameras that is not allowed falls back to Files. With nothing
// stored, the cameras present decide. The list must be filled before the call in the photometry
// editions, which is why their detection methods call this last.
void CMainFrame::ResolveVideoConfig()
{
    MainFrameVideoState& v = *m_video;
    VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    auto positionOf = [&](VideoConfiguration config) {
        auto it = std::find(v.allowed.begin(), v.allowed.end(), config);
        // -1 stands for a configuration that is not in the list, and selectedIndex can keep that
        // value.
        return it == v.allowed.end() ? -1 : static_cast<int>(it - v.allowed.begin());
    };
    v.selectedIndex = positionOf(c.configuration);
    // Files turns on every source of the installation; in the wavelength editions those are the
    // views of their roles.
    auto allFileViews = [&] {
        if (WavelengthEdition())
            SetRoleFileViews(v.roles, v.sourceCount, c.fileOn);
        else
            c.fileOn.fill(true);
    };
    if (v.selectedIndex >= 0) {
        // In the wavelength editions the file views follow the roles, so the stored flags are
        // replaced even though the configuration itself is kept.
        if (c.IsFiles() && WavelengthEdition())
            allFileViews();
        return;
    }
    if (c.configuration != VideoConfiguration::None) {
        LogVideo(__LINE__, "C124", "The previous video configuration is not applicable");
        if (c.IsCameras()) {
            c.configuration = VideoConfiguration::Files;
            allFileViews();
            // The position is looked up again because the configuration has just changed; the
            // message below is logged only if Files is really in the list.
            v.selectedIndex = positionOf(VideoConfiguration::Files);
            if (v.selectedIndex >= 0)
                LogVideo(__LINE__, "C125", "Video configuration has been automatically reset to File");
        }
        return;
    }
    if (TheCameraList.GetCount() > 0) {
        c.configuration = VideoConfiguration::Cameras;
        c.cameraOn.fill(false);
        int n = 0;
        const bool noDFIJ = !ed.HasEditionFlagD() && !ed.HasEditionFlagF() && !ed.HasEditionFlagI() && !ed.HasEditionFlagJ();
        // Decides how many views are switched on: as many as there are cameras, but no more than
        // sources. With 4 sources, 2 detected and 3 listed cameras, n is 3. In the editions that
        // fail this test n stays 0, so Cameras is chosen with all views off.
        if ((noDFIJ || ed.HasEditionFlagIOnly()) &&
            (ed.IsOrbinLinked() || ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly() || ed.Has3DFeatures()))
            n = std::min(v.sourceCount, std::max(v.detectedCameraCount, TheCameraList.GetCount()));
        for (int i = 0; i < n; ++i)
            c.cameraOn[static_cast<std::size_t>(i)] = true;
        LogVideo(__LINE__, "C130", "All available cameras connected");
    } else {
        c.configuration = VideoConfiguration::Files;
        allFileViews();
        // Written to the two logs one by one, not through LogVideo, because their wording differs:
        // "set" in the general log and "reset" in the capture log.
        NorvLog& log = TheNorvLog();
        log.SetLocation("mainfrm", __LINE__, 0);
        log.LogCode("C132", "%s", "Video configuration has been automatically set to File");
        v.captureLog.Printf("C132", "%s", "Video configuration has been automatically reset to File");
    }
    v.selectedIndex = positionOf(c.configuration);
}

namespace {

std::string LibraryFolder()
{
    // A folder given through SetDeviceLibraryFolder goes before the program folder. The warnings
    // append the library's file name directly, so the path reads correctly there only if the
    // folder ends with a separator.
    return g_deviceLibraryFolder.empty() ? win::GetProgramFolder() : g_deviceLibraryFolder;
}

bool HasBehaviourCamera() { return TheCameraList.HasFireflyCamera(); }

} // namespace

// No usable trigger box: both configurations stay selectable, the reason is told when cameras
// were asked for, and the start goes on with files.
void CMainFrame::RefuseCameraStartWithoutTriggerBox()
{
    MainFrameVideoState& v = *m_video;
    VideoConfigState& c = TheVideoConfig();
    QVX_TrigBox* box = g_pTrigBox;
    AllowCamerasAndFiles();
    if (c.IsCameras()) {
        // No box object counts as state 0, the same as a box that was not detected. States other
        // than 0 and 2 give no message here, but the switch to files below still takes place.
        const int state = box ? box->m_identState : 0;
        if (state == 2) {
            const char* text = "Rack Mount Trigger Box (part number \"Norvek 41-93-K-20\") detected at the software start is "
                               "not supported.Please connect Norvek Trigger Box with part number starting from \"Norvek "
                               "41-93-K-00\". Switching to File mode.";
            LogVideo(__LINE__, "C827", "%s", text);
            ShowWarning(std::string("C827 ") + text);
        } else if (state == 0) {
            const char* text =
                "Norvek Trigger Box not detected. Please check if it is connected and turned on. Switching to File mode.";
            LogVideo(__LINE__, "C816", "%s", text);
            ShowWarning(std::string("C816 ") + text);
        }
    }
    // Set whether or not cameras were asked for. The ResolveVideoConfig call that follows in both
    // detection methods then finds Files in the allowed list and keeps it, although Cameras is
    // listed as well.
    c.configuration = VideoConfiguration::Files;
    v.cameraStartRefused = true;
}

void CMainFrame::DetectTriggerBoxPhotometryDevices()
{
    MainFrameVideoState& v = *m_video;
    VideoConfigState& c = TheVideoConfig();
    QVX_TrigBox* box = g_pTrigBox;
    // The conditions are tested in the order camera, library, box, and the first one that fails
    // ends the test. Without a camera or the library only Files is allowed; without a usable box
    // Cameras remains selectable for later.
    if (!HasBehaviourCamera()) {
        AllowFilesOnly();
        LogVideo(__LINE__, "C947", "No cameras found. Switching to File mode.");
        v.cameraStartRefused = true;
    } else if (!LoadFrontPanelLibrary(LibraryFolder())) {
        AllowFilesOnly();
        v.cameraStartRefused = true;
        // The warning appears only if the stored configuration asked for cameras; a user who works
        // with files is not disturbed by a missing library.
        if (c.IsCameras())
            ShowWarning("C820 Cannot load " + LibraryFolder() + "okFrontPanel.dll. Switching to File mode.");
    } else if (box && box->IsOpen()) {
        LogVideo(__LINE__, "C255", "Norvek Trigger Box (device ID = %s, serial # = %s, firmware ver = %s) is found.",
                 box->m_deviceId.c_str(), box->m_serialNumber.c_str(), box->m_firmware.c_str());
        box->m_systemType = 6;
        std::uint8_t flags[kMaxVideoSources];
        // The flags are those read from the settings, since ResolveVideoConfig has not run yet at
        // this point.
        for (int i = 0; i < kMaxVideoSources; ++i)
            flags[i] = c.cameraOn[static_cast<std::size_t>(i)] ? 1 : 0;
        box->RequestApplyConfiguration(v.detectedCameraCount, flags);
        v.cameraStartRefused = false;
        AllowCamerasAndFiles();
    } else {
        RefuseCameraStartWithoutTriggerBox();
    }
    ResolveVideoConfig();
}

void CMainFrame::DetectMultiWavelengthPhotometryDevices()
{
    MainFrameVideoState& v = *m_video;
    VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    QVX_TrigBox* box = g_pTrigBox;
    // Two kinds of camera are needed together here: a behaviour camera and at least one photometry
    // camera. If either is missing, neither the library nor the box is tried and only Files is
    // allowed.
    if (!(HasBehaviourCamera() && TheCameraList.grasshopper3Count >= 1)) {
        if (TheCameraList.grasshopper3Count < 2 && c.IsCameras()) {
            LogVideo(__LINE__, "C821", "Photometry camera(s) not detected.");
            ShowWarning("C821 Photometry camera(s) not detected.");
        }
        AllowFilesOnly();
        v.cameraStartRefused = true;
    } else if (!LoadFrontPanelLibrary(LibraryFolder())) {
        AllowFilesOnly();
        v.cameraStartRefused = true;
        if (c.IsCameras())
            ShowWarning("C820 Cannot load " + LibraryFolder() + "okFrontPanel.dll. Switching to File mode.");
    } else if (box && box->IsOpen()) {
        LogVideo(__LINE__, "C255", "Norvek Trigger Box (device ID = %s, serial # = %s, firmware ver = %s) is found.",
                 box->m_deviceId.c_str(), box->m_serialNumber.c_str(), box->m_firmware.c_str());
        box->m_systemType = ed.IsThreeWavelengthPhotometry() ? 7 : 8;
        std::uint8_t flags[kMaxVideoSources];
        for (int i = 0; i < kMaxVideoSources; ++i)
            flags[i] = c.cameraOn[static_cast<std::size_t>(i)] ? 1 : 0;
        box->RequestApplyConfiguration(v.detectedCameraCount, flags);
        AllowCamerasAndFiles();
        // An open trigger box is not enough in these editions: it must also report one of the two
        // photometry systems. Both configurations have been allowed by now, so when neither system
        // is found the start goes on with files but Cameras can still be selected.
        if (box->IsMultiWavelengthBox()) {
            LogVideo(__LINE__, "C256", "Norvek Multifiber Multi wavelength Photometry system (device ID = %s, serial # = %.1f) is found.",
                     box->m_boxInfo.name.c_str(), box->m_boxInfo.value);
        } else if (box->IsTwoWavelengthBox()) {
            LogVideo(__LINE__, "C256", "Norvek two-wavelength commutator-based Photometry system (device ID = %s, serial # = %.1f) is found.",
                     box->m_boxInfo.name.c_str(), box->m_boxInfo.value);
        } else {
            // Only the message depends on the stored configuration; the change to Files and the
            // refusal mark below apply in either case.
            if (c.IsCameras()) {
                const char* text = "Norvek Multifiber Multi wavelength Photometry system not detected. Switching to File mode.";
                LogVideo(__LINE__, "C821", "%s", text);
                ShowWarning(std::string("C821 ") + text);
            }
            c.configuration = VideoConfiguration::Files;
            v.cameraStartRefused = true;
        }
    } else {
        RefuseCameraStartWithoutTriggerBox();
    }
    // Has to be last, after the allowed list is filled and a refused start has been turned into
    // Files. It then also switches on the file views that belong to the roles.
    ResolveVideoConfig();
}
