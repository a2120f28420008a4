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
#include "rig_frame_fixture.h"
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

class SeamsRigTest : public norv::test::RigFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::SetUp());
        UseEdition("BCL");
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
        ASSERT_TRUE(SourcesProcessed(1, 3));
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
};
