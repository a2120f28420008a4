// The real main frame on the paced three-wavelength rig (trigger box open, every camera
// streaming), for the road tests of the frame's services: built as the program builds it, closed
// and torn down as the program closes. Also the experiment the photometry editions need before
// the definition panes take edits.
#pragma once

#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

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

class SeamsRigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse("BCL").value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&prompts_);
        SetVantorApp(core_.get());
        std::string error;
        auto description = rig::ParseRigDescription(rig::kThreeWavelengthRigText, &error);
        ASSERT_TRUE(description) << error;
        rig_ = rig::Rig::Create(*description);
        ASSERT_TRUE(rig_);
        rig::InstallRig(rig_);
        ReleaseFrontPanelDeviceList();
        BuildFrontPanelDeviceList();
        SetDeviceLibraryFolder(NORV_FRONTPANEL_DIR);
        ASSERT_TRUE(LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR));
        box_ = std::make_unique<QVX_TrigBox>();
        g_pTrigBox = box_.get();
        ASSERT_TRUE(box_->IdentifyBox());
        box_->m_systemType = 7;
        box_->CreateLedTable(3);
        box_->ReadBoxInfo();
        rig_->StartClock();
        frame_ = std::make_unique<CMainFrame>(128);
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1200, 800);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        norv::test::Pump();
        ASSERT_TRUE(norv::test::WaitUntil([] { return GetSourceProcessor(0) && GetSourceProcessor(0)->GetFramesProcessed() >= 3; }));
    }

    void TearDown() override
    {
        if (frame_)
            norv::test::RunWatched("the main frame's close", [&] {
                frame_->SendMessage(WM_CLOSE);
                norv::test::Pump();
                frame_.reset();
            });
        MainExperimentList().Clear();
        SetVantorApp(nullptr);
        core_.reset();
        g_pTrigBox = nullptr;
        box_.reset();
        if (rig_) {
            rig::UninstallRig();
            rig_.reset();
        }
        ReleaseFrontPanelDeviceList();
        SetDeviceLibraryFolder("");
    }

    // An experiment made current as the user picks one in the experiment browser: the photometry
    // editions lock the source settings and the definitions until one is.
    void MakeExperimentCurrent(const std::string& name)
    {
        QVX_ExperimentList& list = MainExperimentList();
        list.m_rootFolder = dir_.path().string() + "/";
        auto experiment = std::make_unique<QVX_Experiment>();
        experiment->m_name = name;
        list.m_experiments.push_back(std::move(experiment));
        list.SetCurrentExperimentIndex(0);
        ASSERT_NE(list.GetCurrentExperiment(), nullptr);
    }

    norv::test::ScopedUserFolders users_;
    norv::test::TempDir dir_;
    ui::CWinApp winApp_{"NorvPhoto"};
    RecordingPrompts prompts_;
    std::unique_ptr<CVantorApp> core_;
    std::shared_ptr<rig::Rig> rig_;
    std::unique_ptr<QVX_TrigBox> box_;
    std::unique_ptr<CMainFrame> frame_;
};
