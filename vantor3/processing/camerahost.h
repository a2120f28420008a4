// QVX_SourceCameraHost: what the camera image callbacks need of the video sources, over the
// source table (sourceglobals.h): each view's processor lock and view type, the video
// configuration, the split-channel view of the edition, and the camera wrapper, suspended flag
// and busy flags of each view.
//
// Threads: the image callbacks (camera layer threads) call the QVX_CameraHost members; the
// flags are atomics. Cameras are set and flags changed on the UI thread while the affected view
// is stopped or skipped. A view without a source has no lock: its images are dropped (it has
// no camera either).
#pragma once

#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/camera.h"

#include <array>
#include <atomic>

class QVX_SourceCameraHost : public QVX_CameraHost {
public:
    static constexpr int kBusyFlags = 3;

    QVX_SourceCameraHost() = default;
    QVX_SourceCameraHost(const QVX_SourceCameraHost&) = delete;
    QVX_SourceCameraHost& operator=(const QVX_SourceCameraHost&) = delete;

    // The camera wrapper of a view (null: none). Not owned.
    void SetCamera(int view, QVX_Camera* camera);
    // Sets or clears a view's suspended flag outright; either way any nesting of suspensions
    // (below) is forgotten, as when a view gets its camera anew.
    void SetViewSuspended(int view, bool on);
    void SetAllViewsSuspended(bool on);
    // Nested suspension of a view: the pairs of the main frame and of the panes it rebuilds
    // inside its own pair. SuspendView sets the suspended flag and returns true only for the
    // outermost suspension (the caller stops the camera then); ResumeView returns true only when
    // the outermost one ends (the flag is cleared and the caller starts the camera again). A
    // resume without a suspension ends the suspension at once, as a plain flag would.
    // UI thread only.
    bool SuspendView(int view);
    bool ResumeView(int view);
    bool IsViewSuspended(int view) const;
    int SuspensionDepth(int view) const;
    void SetViewBusy(int view, int which, bool on);

    // ---- QVX_CameraHost ----
    QVX_Camera* GetCamera(int view) override;
    bool IsAnyViewSuspended() override;
    bool IsCamerasConfiguration() override;
    bool IsViewBusy(int view) override;
    int GetViewType(int view) override;
    int GetSplitChannelView() override;
    void LockProcessor(int view) override;
    void UnlockProcessor(int view) override;

private:
    static bool Valid(int view) { return view >= 0 && view < kMaxVideoSources; }

    std::array<std::atomic<QVX_Camera*>, kMaxVideoSources> m_cameras{};
    std::array<std::atomic<bool>, kMaxVideoSources> m_suspended{};
    // How many suspensions of each view are open (UI thread).
    std::array<int, kMaxVideoSources> m_depth{};
    std::array<std::array<std::atomic<bool>, kBusyFlags>, kMaxVideoSources> m_busy{};
    // Which views' locks this host took (a view's source may appear between lock and unlock).
    std::array<std::atomic<bool>, kMaxVideoSources> m_locked{};
};
