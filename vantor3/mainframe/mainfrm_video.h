// The main frame's video side: the state behind the video configuration (which configurations
// the installation allows, the selected one, detection results), the photometry view roles, the
// per-view frame sizes, the view grid and display scale, and the pure computations the frame
// runs on them. The frame (CMainFrame, mainfrm_video*.cpp) owns one MainFrameVideoState and
// changes it on the user-interface thread only; frame threads read the scale table.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "vantor3/core/edition.h"
#include "vantor3/core/tessivlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/mediatimer.h"

class CND3DWnd;
class QVX_TrigBox;
class CVideoSourceSet;
class CMetr3D;
class CTavima;
class CTrackModeController;
class SettingsRecordSet;

// "Cameras" for 1, "Files" for 2, "No Video Config" for any other value.
std::string VideoConfigName(VideoConfiguration config);

// Which view plays which role in the photometry editions (-1 none).
struct PhotometryViewAssignment {
    int behaviour = 0;
    int view465 = 1;
    int view560 = 2;
    int view410 = 3;
};
// The views of a wavelength edition's roles (behaviour and fibers): the views its sessions play
// their videos in.
inline bool IsRoleView(const PhotometryViewAssignment& r, int view)
{
    return view >= 0 && (view == r.behaviour || view == r.view465 || view == r.view560 || view == r.view410);
}
// The file views of a wavelength edition in Files: every view of its roles on, the others off.
// Its sessions load videos into these views only, and playback waits for a file in every view
// that is on.
inline void SetRoleFileViews(const PhotometryViewAssignment& r, int sourceCount, std::array<bool, kMaxVideoSources>& fileOn)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        fileOn[static_cast<std::size_t>(i)] = i < sourceCount && IsRoleView(r, i);
}

// The view grid: tiles per row and column, the tile size and each source's display scale (frame
// pixels per tile pixel).
struct ViewScaleResult {
    int gridDimension = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::array<float, kMaxVideoSources> scales{};
};
// The grid for n sources (at most eight) with the given frame sizes on a display of the given
// size. Outside the wavelength editions the smallest power of two that fits the first view's
// frames d x d times on the display divides every source; in them tiles are 640 x 480 and each
// source's scale is its width / 640.
ViewScaleResult ComputeViewScaleFor(int sourceCount, const std::array<int, kMaxVideoSources>& widths,
                                    const std::array<int, kMaxVideoSources>& heights, int displayWidth,
                                    int displayHeight, bool wavelengthEdition);

// The application state kept between runs beside the video configuration (the recording
// folder and the equipment name live in the recording state).
struct MainFrameAppValues {
    int workerCount = 1;
    std::string dataRoot;      // experiments root folder
    bool shrunk = false;       // "Shrinked" window
    bool largeIcons = true;
    int startupSessionMode = 1;
    int fiberWindow[2][2] = {{560, 300}, {560, 300}};  // x, y of the two photometry cameras' windows
    bool fiberWindowStored[2] = {false, false};         // the state held that window
    // The external data sender's equipment (-1 none, 0 TDT) and the receiving computer's name,
    // as the user left them (the editions that send to external equipment).
    int senderEquipment = -1;
    std::string senderName;
};

// Whether the trigger box is the photometry box of the edition (the three-wavelength edition's
// multi-wavelength box, the two-wavelength edition's commutator box; any box elsewhere), and
// the refusal that names the box the edition needs.
bool BoxFitsEdition(const QVX_TrigBox& box, const CVantorEdition& edition);
const char* BoxMismatchText(const CVantorEdition& edition);

struct MainFrameVideoState {
    MainFrameAppValues app;
    // ---- configuration (VideoConfigState holds the current one and the per-view flags) -----
    std::vector<VideoConfiguration> allowed;  // the video-source combo's items, in order
    int selectedIndex = -1;
    int detectedCameraCount = 0;
    int firstActiveView = -1;
    int lastActiveView = -1;   // the synchronisation view
    bool cameraStartRefused = false;
    // The trigger box found at the start is of another photometry system than the edition's:
    // the refusal that says so, shown once the main window stands (empty: none to show), and
    // whether the start check has shown it already.
    std::string boxMismatchWarning;
    bool boxMismatchShown = false;
    bool switchingFromFiles = false;
    bool liveCamera = false;
    bool camerasInitialising = false;
    bool inFirstActivation = false;  // while OnActivate runs its late start-up
    // Set once at the first activation in the Cameras configuration of the editions with flag D,
    // F, I or J and never cleared: the analysis commands of the Cameras configuration stay locked.
    bool liveCommandLock = false;
    PhotometryViewAssignment roles;
    int sourceCount = kMaxVideoSources;

    // ---- frame sizes per view ------------------------------------------------------------------
    std::array<int, kMaxVideoSources> frameWidth{};
    std::array<int, kMaxVideoSources> frameHeight{};
    std::array<int, kMaxVideoSources> defaultWidth{};
    std::array<int, kMaxVideoSources> defaultHeight{};

    // ---- view grid (read by the display window and the hand-off) ------------------------------
    ViewScaleResult grid;
    // Set while the panes are made again with the same sources (a layout reset, Shrink, Expand):
    // the display window outlives the views destroyed meanwhile, its tiles (the last frame of
    // every view) with it, so the new views show the pictures at once, a paused file's too.
    bool keepDisplay = false;

    // ---- the close ---------------------------------------------------------------------------------
    bool closePending = false;
    bool closing = false;  // the close is under way: sources suspended

    // ---- owned objects -----------------------------------------------------------------------------
    CMediaTimer playbackTimer;  // 50 ms
    CMediaTimer serviceTimer;   // 200 ms
    TessivLog captureLog;
    std::unique_ptr<CVideoSourceSet> sources;
    std::unique_ptr<CND3DWnd> display;
    std::unique_ptr<CTavima> tavima;
    std::unique_ptr<CMetr3D> metr3d;  // the 3D reconstruction of the 3D editions
    std::unique_ptr<class IReconstructionHost> reconstructionHost;  // its view of the sources
    std::unique_ptr<CTrackModeController> trackMode;
    std::unique_ptr<ITrackModeEnvironment> trackModeEnvironment;  // the frame's live run state
    std::atomic<UINT> lastPlaybackTick{0};  // media timer thread
    bool lateStartDone = false;
    bool published = false;
    int activeViews = 0;  // video views attached to the display window

    MainFrameVideoState();
    ~MainFrameVideoState();
};

// The folder the trigger box's board library is loaded from (empty: the program folder). Set
// before the main frame is made (tests, whose program folder holds no library).
void SetDeviceLibraryFolder(const std::string& folder);
