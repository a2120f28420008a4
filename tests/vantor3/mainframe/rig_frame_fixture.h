// The real main frame over the simulated rig, made the way the program makes it: the edition's
// application core, the rig found and opened through the front-panel library, the trigger box
// identified, the clock started, the frame created, shown and activated. TearDown closes the frame
// under a watchdog (a close that hangs ends the process loudly) and takes everything down in the
// reverse order. The road tests of the frame derive from it and add what their roads need.
#pragma once

#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "frame_ui_wait.h"
#include "gl_environment.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace norv::test {

// The description of a paced rig of `cameras` monochrome cameras (colour cameras with `colour`)
// that see one chessboard from their own places, with a trigger box of type 6 (the 3D editions).
// Once the board is taken away (rig::Rig::TakeBoardAway) they see `markers` colour markers.
inline std::string ChessboardRigText(int cameras, bool colour = false, int markers = 4)
{
    std::string text = "clock period_us=33333\ntrigger_box serial=1733000ABC type=6\n";
    for (int c = 0; c < cameras; ++c)
        text += std::string("camera model=\"Firefly MV FMVU-03") + (colour ? "MTC" : "MTM") +
                "\" serial=" + std::to_string(15230101 + c) + " scene=chessboard board_view=" + std::to_string(c) +
                " board_cameras=" + std::to_string(cameras) + " board_hold=1 markers=" + std::to_string(markers) +
                "\n";
    return text;
}

class RigFrameTest : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    void TearDown() override
    {
        CloseFrame();
        ReleaseRig();
    }

    // The application core of the edition named by its letters.
    void UseEdition(const char* letters)
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(letters).value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
    }

    // The rig of `text`, found and opened as the program does. With `boxSystemType` >= 0 the
    // rig's trigger box is identified and given that system type (and an LED table of `leds`
    // wavelengths when `leds` > 0). The clock starts unless `startClock` is false (a test that
    // steps the rig itself).
    void InstallRig(const std::string& text, int boxSystemType, int leds = 0, bool startClock = true)
    {
        std::string error;
        auto description = rig::ParseRigDescription(text, &error);
        ASSERT_TRUE(description) << error;
        rig_ = rig::Rig::Create(*description);
        ASSERT_TRUE(rig_);
        rig::InstallRig(rig_);
        ReleaseFrontPanelDeviceList();
        BuildFrontPanelDeviceList();
        SetDeviceLibraryFolder(NORV_FRONTPANEL_DIR);
        ASSERT_TRUE(LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR));
        if (boxSystemType >= 0) {
            box_ = std::make_unique<QVX_TrigBox>();
            g_pTrigBox = box_.get();
            ASSERT_TRUE(box_->IdentifyBox());
            box_->m_systemType = boxSystemType;
            if (leds > 0)
                box_->CreateLedTable(leds);
            box_->ReadBoxInfo();
        }
        if (startClock)
            rig_->StartClock();
    }

    // The paced three-wavelength rig with its trigger box.
    void InstallThreeWavelengthRig() { InstallRig(rig::kThreeWavelengthRigText, 7, 3); }

    // The frame, created, shown at `width` x `height` and activated.
    void MakeFrame(int width = 1200, int height = 800)
    {
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(width, height);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
    }

    // Waits until the frame is as a user first sees it: its panes placed and sized. A view the
    // settling layout resizes starts black until its next frame.
    void WaitForSettledLayout()
    {
        if (ui::DockingPaneManager* manager = frame_->GetDockingPaneManager()) {
            ASSERT_TRUE(WaitUntil([&] { return !manager->SettlePending(); }, 30)) << "the layout never settled";
        }
        Pump();
    }

    // An experiment named `name`, current, as the photometry editions need before the source
    // settings and definition panes take edits and before a recording.
    static void AddCurrentExperiment(const char* name)
    {
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = name;
        MainExperimentList().m_experiments.push_back(std::move(e));
        MainExperimentList().SetCurrentExperimentIndex(static_cast<int>(MainExperimentList().m_experiments.size()) - 1);
    }

    // Every one of the first `sources` sources has processed `frames` frames.
    static bool SourcesProcessed(int sources, int frames)
    {
        return WaitUntil([&] {
            for (int i = 0; i < sources; ++i)
                if (!GetSourceProcessor(i) || GetSourceProcessor(i)->GetFramesProcessed() < frames)
                    return false;
            return true;
        });
    }

    // Closes the frame, when there is one, on this (the UI) thread, `beforeClose` first; a
    // watchdog ends the process when the close does not return. True when the frame's window
    // went away.
    bool CloseFrame(const std::function<void()>& beforeClose = {})
    {
        if (!frame_)
            return true;
        bool windowGone = false;
        RunWatched("the main frame's close", [&] {
            if (beforeClose)
                beforeClose();
            frame_->SendMessage(WM_CLOSE);
            Pump();
            windowGone = frame_->GetSafeHwnd() == nullptr;
            frame_.reset();
        });
        return windowGone;
    }

    // The experiment list, the application core, the trigger box and the rig, in the reverse order of their making.
    void ReleaseRig()
    {
        MainExperimentList().Clear();
        SetVantorApp(nullptr);
        core_.reset();
        if (box_) {
            g_pTrigBox = nullptr;
            box_.reset();
        }
        if (rig_) {
            rig::UninstallRig();
            rig_.reset();
        }
        ReleaseFrontPanelDeviceList();
        SetDeviceLibraryFolder("");
    }

    ScopedUserFolders users_;
    TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::shared_ptr<rig::Rig> rig_;
    std::unique_ptr<QVX_TrigBox> box_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace norv::test
