// The pieces the road tests share: a notice window for the recorders, a volume with room to
// record, a tracker hook that marks each frame and lets a test wait for frames, a run-state
// environment of the Cameras configuration, and a fixture that leaves the process-wide source,
// camera and rig state clean.
#pragma once

#include "support/tracked_animal.h"
#include "platform/rig/rig.h"
#include "platform/win/kernel.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/processing/recorderadapter.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/settingsrecordbuilder.h"

#include "../roomy_volume.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace road_test {

// Collects the recorders' WM_USER+1 notices; the test thread pumps its queue.
class NoticeWindow {
public:
    NoticeWindow()
    {
        hwnd = win::RegisterWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == CVideoRecorder::kNoticeMessage)
                notices.push_back({static_cast<uint32_t>(w), CVideoRecorder::NoticeSource(l)});
            if (msg == WM_TIMER)
                timedOut = true;
            return 0;
        });
    }
    ~NoticeWindow() { win::UnregisterWindow(hwnd); }
    // Waits (30 s watchdog timer) until the notice arrived from every one of the sources.
    bool WaitFor(uint32_t code, std::vector<int32_t> sources)
    {
        timedOut = false;
        SetTimer(hwnd, 1, 30000, nullptr);
        while (!timedOut) {
            win::PumpMessages();
            for (auto it = notices.begin(); it != notices.end();) {
                bool taken = false;
                if (it->code == code)
                    for (auto s = sources.begin(); s != sources.end(); ++s)
                        if (*s == it->source) {
                            sources.erase(s);
                            taken = true;
                            break;
                        }
                it = taken ? notices.erase(it) : it + 1;
            }
            if (sources.empty()) {
                KillTimer(hwnd, 1);
                return true;
            }
            MSG msg;
            if (!timedOut && GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
        }
        return false;
    }

    struct Notice {
        uint32_t code;
        int32_t source;
    };
    HWND hwnd = nullptr;
    std::vector<Notice> notices;
    bool timedOut = false;
};

using ::RoomyVolume;

// Marks each frame the processor runs: LED 0 of the animal is found at (frame counter, time
// stamp modulo 1000), so the recorded positions tell which frame they belong to; counts frames
// per view and lets a test wait for a count.
class MarkingHooks : public QVX_TrackerHooks {
public:
    void ProcessLedFrame(QVX_SourceProcessor& p, const QVX_FrameData& f) override
    {
        QVX_LED& led = norv::test::TrackedAnimal(p).leds[0];
        led.found = 1;
        led.Full().x = static_cast<float>(f.frameCounter);
        led.Full().y = static_cast<float>(f.timeStamp % 1000);
        Seen(p.GetViewIndex(), f);
    }
    void ProcessPhotometryFrame(QVX_SourceProcessor& p, const QVX_FrameData& f) override { Seen(p.GetViewIndex(), f); }

    bool WaitFor(int view, int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return int(m_counters[view].size()) >= n; });
    }
    std::vector<uint32_t> Counters(int view)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_counters[view];
    }

private:
    void Seen(int view, const QVX_FrameData& f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_counters[view].push_back(f.frameCounter);
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<int, std::vector<uint32_t>> m_counters;
};

class CamerasEnvironment : public ITrackModeEnvironment {
public:
    VideoConfigState GetVideoConfig() const override { return TheVideoConfig(); }
    bool AreCamerasRunning() const override { return true; }
    bool AreFilesActive() const override { return false; }
    void RestartPhotometryGraphs() override {}
    bool HasCurrentExperiment() const override { return false; }
    bool CurrentExperimentHasRecordedSessions() const override { return false; }
    bool AreSessionsViewedAsRecorded() const override { return false; }
    bool IsLedTestModeOn() const override { return false; }
    bool IsFiberWindowPositioningOn() const override { return false; }
};

class RoadFixture : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override
    {
        QVX_SetCameraHost(nullptr);
        rig::UninstallRig();
        Clean();
    }
    static void Clean()
    {
        DestroyAllSources();
        for (auto& slot : g_CameraFrameSlots)
            slot.Free();
        for (int v = 0; v < kMaxVideoSources; ++v) {
            SetSourceLoading(v, false);
            ResetEvent(QVX_GetFrameReadyEvent(v));
        }
        SetResultSource(-1);
        TheVideoConfig() = VideoConfigState{};
        SetSourceEdition(CVantorEdition::BuiltIn());
        TheCameraList = QVX_CameraList();
        QVX_Camera::ForgetBusCameraCount();
    }

    // A source of view v at that size, of the given kind, with a recorder writing into the temp
    // folder ("view<v>.AVI" and its data files); `settings` builds the settings chunk of its
    // recordings (the running system's builder unless a test gives another).
    QVX_SourceProcessor* MakeRecordingSource(int view, int width, int height, int sourceType,
                                             IRecordingSettingsBuilder* settings = &TheRecordingSettingsBuilder())
    {
        QVX_Source* s = CreateSource(view);
        QVX_SourceProcessor* p = s->CreateProcessor(notices_.hwnd, nullptr, width, height, view);
        s->SetSourceType(sourceType);
        CVideoRecorder::Services services;
        services.volume = &volume_;
        auto rec = std::make_shared<CVideoRecorder>(view, width, height, p, std::move(services));
        p->CreateRecorder(notices_.hwnd, settings, rec);
        const std::string base = "view" + std::to_string(view);
        const std::string folder = dir_.path().string();
        rec->SetRecordingFolder(folder);
        rec->SetFileNamesWithData((dir_ / (base + ".AVI")).c_str(), (base + ".AVI").c_str(),
                                  (dir_ / (base + ".dat")).c_str(), "data", (dir_ / (base + ".DVT")).c_str(),
                                  (base + ".DVT").c_str(), (dir_ / (base + ".evt")).c_str(), "events", 0);
        return p;
    }

    norv::test::ScopedUserFolders folders_;
    norv::test::TempDir dir_;
    RoomyVolume volume_;
    NoticeWindow notices_;
};

} // namespace road_test
