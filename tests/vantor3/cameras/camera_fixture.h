// A rig of chosen cameras installed as the camera bus, a host standing in for the video
// sources and their processors, and clean camera globals for every test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rig/rig.h"
#include "platform/win/kernel.h"
#include "support/temp_dir.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameraframeslot.h"
#include "vantor3/devices/cameralist.h"

namespace camtest {

// The strings are borrowed pointers, so they must live until RigText has copied them into its
// text.
struct RigCamera {
    const char* model;
    std::uint32_t serial;
    const char* scene = "none";
};

inline std::string RigText(const std::vector<RigCamera>& cams)
{
    std::ostringstream out;
    out << "clock period_us=33333\nleds 465 410\n";
    for (const RigCamera& c : cams)
        out << "camera model=\"" << c.model << "\" serial=" << c.serial << " scene=" << c.scene << "\n";
    return out.str();
}

// Tests change the atomic members while images are arriving. The plain ones (cameras, viewType,
// splitView) have no such protection, so set them before the capture that reads them starts.
class FakeHost : public QVX_CameraHost {
public:
    QVX_Camera* cameras[8] = {};
    std::atomic<bool> suspended[8] = {};
    std::atomic<bool> busy[8] = {};
    std::atomic<bool> camerasConfiguration{true};
    int viewType[8] = {};
    int splitView = -1;
    std::mutex locks[8];
    std::atomic<int> lockCount[8] = {};

    QVX_Camera* GetCamera(int view) override { return cameras[view]; }
    bool IsAnyViewSuspended() override
    {
        // All eight views are folded into one answer before Refuse, so three suspended views still
        // count as one refusal per call.
        bool any = false;
        for (auto& s : suspended)
            any = any || s.load();
        return Refuse(any);
    }
    // Refuse takes true to mean "drop", the opposite of this answer, hence the two negations: with
    // camerasConfiguration false, Refuse(true) counts one and the caller gets false.
    bool IsCamerasConfiguration() override { return !Refuse(!camerasConfiguration.load()); }
    bool IsViewBusy(int view) override { return Refuse(busy[view].load() || suspended[view].load()); }

    // Each answer that makes the callback drop its image is counted, so a test can wait until
    // the image has been dropped before it lifts the block.
    bool WaitRefusals(int n)
    {
        std::unique_lock<std::mutex> l(refusalMutex_);
        // n is a total since the fixture was built, as refusals_ is never reset: after two
        // refusals, wait for 3 to see the next. Gives false after 20 seconds.
        return refusalCv_.wait_for(l, std::chrono::seconds(20), [&] { return refusals_ >= n; });
    }
    int GetViewType(int view) override { return viewType[view]; }
    int GetSplitChannelView() override { return splitView; }
    void LockProcessor(int view) override
    {
        locks[view].lock();
        // Counted with the lock held, which stays held until UnlockProcessor. Tests lock the same
        // mutex to read a slot without a callback writing to it.
        ++lockCount[view];
    }
    void UnlockProcessor(int view) override { locks[view].unlock(); }

private:
    bool Refuse(bool refuse)
    {
        if (refuse) {
            std::lock_guard<std::mutex> l(refusalMutex_);
            ++refusals_;
            refusalCv_.notify_all();
        }
        return refuse;
    }
    std::mutex refusalMutex_;
    std::condition_variable refusalCv_;
    int refusals_ = 0;
};

class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TheCameraList = QVX_CameraList();
        QVX_Camera::ForgetBusCameraCount();
        for (auto& slot : g_CameraFrameSlots)
            slot.Free();
        // The events outlive a test, so one left set would let the next WaitFrame return before
        // its image came.
        for (int v = 0; v < 8; ++v)
            ResetEvent(QVX_GetFrameReadyEvent(v));
        QVX_SetCameraHost(&host_);
    }
    // Cameras are released while the host and the rig are still installed. A test may call
    // TearDown and SetUp again midway to start afresh; host_ keeps its counts and flags then.
    void TearDown() override
    {
        for (auto& c : owned_)
            c->Release();
        owned_.clear();
        QVX_SetCameraHost(nullptr);
        rig::UninstallRig();
        for (auto& slot : g_CameraFrameSlots)
            slot.Free();
        TheCameraList = QVX_CameraList();
    }

    void InstallRig(const std::string& text)
    {
        std::string error;
        auto d = rig::ParseRigDescription(text, &error);
        // A failed assertion leaves only this function, so the calling test runs on without the
        // new rig.
        ASSERT_TRUE(d) << error;
        rig_ = rig::Rig::Create(*d);
        rig::InstallRig(rig_);
    }
    void InstallRig(const std::vector<RigCamera>& cams) { InstallRig(RigText(cams)); }

    void UseEdition(const char* letters) { TheCameraList.SetEdition(*CVantorEdition::Parse(letters)); }

    // A wrapper for view v of that system type, owned by the fixture.
    QVX_Camera* MakeCamera(int view, int systemType)
    {
        owned_.push_back(std::make_unique<QVX_Camera>());
        QVX_Camera* c = owned_.back().get();
        c->SetCameraIndex(view);
        c->SetSystemType(systemType);
        // The host borrows the pointer. A second camera for the same view replaces it here, while
        // owned_ keeps both until TearDown.
        host_.cameras[view] = c;
        return c;
    }

    // Waits for view v's frame-ready event and resets it.
    static bool WaitFrame(int view)
    {
        HANDLE ev = QVX_GetFrameReadyEvent(view);
        if (WaitForSingleObject(ev, 20000) != WAIT_OBJECT_0)
            return false;
        ResetEvent(ev);
        return true;
    }
    // The zero timeout makes this a poll that never blocks.
    static bool EventSet(int view) { return WaitForSingleObject(QVX_GetFrameReadyEvent(view), 0) == WAIT_OBJECT_0; }

    norv::test::ScopedUserFolders folders_;
    FakeHost host_;
    std::shared_ptr<rig::Rig> rig_;
    std::vector<std::unique_ptr<QVX_Camera>> owned_;
};

}  // namespace camtest
