// The 3D Properties pane with the real main frame on an X display: the frame makes the pane only
// in editions with 3D features, the pane registers with the frame's calibration steps (status
// line, disabling around a run), and a start that the frame refuses leaves the pane ready to
// start again without a stray calibration file.
#include <QApplication>
#include <QMainWindow>
#include <QSlider>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/display/gl_environment.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/packedid.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/mainframe/frame_ui_wait.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_calib3d.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptavima/proppanetavima.h"
#include "vantor3/shell/customgriditems.h"

namespace {

using namespace tavima;
using norv::test::Pump;

// The main frame with its pane factory reachable, as the layouts reach it.
class TestFrame : public CMainFrame {
public:
    TestFrame() : CMainFrame(128) {}
    using CMainFrame::CreatePane;
};

class TavimaFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NORV_REQUIRE_DISPLAY();
        winApp_ = std::make_unique<ui::CWinApp>("NorvPhoto");
        winApp_->SetPrompts(&prompts_);
    }

    void TearDown() override
    {
        pane_.reset();
        parent_.reset();
        if (frame_) {
            frame_->SendMessage(WM_CLOSE);
            Pump();
            frame_.reset();
        }
        SetVantorApp(nullptr);
        core_.reset();
        winApp_.reset();
    }

    void MakeFrame(const char* edition)
    {
        core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(edition).value());
        core_->SetRegistryKey(CVantorApp::kRegistryKey);
        core_->SetPrompts(&appPrompts_);
        SetVantorApp(core_.get());
        frame_ = std::make_unique<TestFrame>();
        ASSERT_TRUE(frame_->Create("NorvPhoto"));
        frame_->GetMainWindow()->resize(1200, 800);
        frame_->RestoreWindowPlacement(SW_SHOW);
        frame_->PostMessage(CMainFrame::WM_ACTIVATE_FRAME, 1);
        Pump();
    }

    CPropWndTavima& OpenPane()
    {
        CNorvPane* made = frame_->CreatePane(CPropPaneTavima::kPaneId, 0);
        pane_.reset(dynamic_cast<CPropPaneTavima*>(made));
        EXPECT_NE(pane_, nullptr);
        parent_ = std::make_unique<QWidget>();
        parent_->resize(400, 1200);
        pane_->CreateClient(parent_.get())->setGeometry(0, 0, 400, 1200);
        parent_->show();
        Pump();
        return pane_->GetWnd();
    }

    ui::CPropertyGridItem* Item(std::uint32_t number) { return pane_->GetWnd().FindItem(number); }

    norv::test::ScopedUserFolders users_;
    ui::ScriptedPrompts prompts_{"NorvPhoto"};
    RecordingPrompts appPrompts_;
    std::unique_ptr<ui::CWinApp> winApp_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<TestFrame> frame_;
    std::unique_ptr<QWidget> parent_;
    std::unique_ptr<CPropPaneTavima> pane_;
};

TEST_F(TavimaFrameTest, no_pane_without_3D_features)
{
    MakeFrame("BCL");
    EXPECT_EQ(frame_->CreatePane(CPropPaneTavima::kPaneId, 0), nullptr);
}

TEST_F(TavimaFrameTest, pane_serves_the_frames_calibration_steps)
{
    MakeFrame("BCG");
    ASSERT_NE(g_pTavima, nullptr);
    CPropWndTavima& wnd = OpenPane();
    ASSERT_TRUE(Is3DPropertiesPaneOpen());
    ASSERT_NE(Item(kCalibrationStatus), nullptr);
    I3DCalibrationPane* steps = frame_->GetCalib3DState().pane;
    ASSERT_NE(steps, nullptr);
    steps->SetCalibrationStatus("Main reference");
    EXPECT_EQ(Item(kCalibrationStatus)->GetValue(), "Main reference");
    EXPECT_EQ(steps->GetCalibrationStatus(), "Main reference");
    steps->DisableItems();
    EXPECT_TRUE(Item(kCalibrationType)->GetReadOnly());
    EXPECT_FALSE(Item(kCalibrationStart)->GetReadOnly());  // the run can be stopped
    EXPECT_FALSE(Item(kPairwiseNextPair)->GetReadOnly());
    steps->EnableItems();
    EXPECT_FALSE(Item(kCalibrationType)->GetReadOnly());
    steps->RefreshAll();
    EXPECT_EQ(wnd.GetCalibrationStatus(), "Uncalibrated");

    // No camera is active: the frame refuses the run, the pane offers Start again and keeps no
    // half-written calibration file.
    norv::test::TempDir dir;
    const std::string path = (dir / "run.ncf").string();
    prompts_.AnswerFile(path);
    auto* start = dynamic_cast<shell::CQVXCustomColorCheckBoxItem*>(Item(kCalibrationStart));
    ASSERT_NE(start, nullptr);
    start->SetColorClicked(true);
    start->OnValueChanged(start->GetValue());
    EXPECT_FALSE(g_pTavima->IsCalibrationRunning());
    ASSERT_FALSE(appPrompts_.shown.empty());
    EXPECT_EQ(appPrompts_.shown.back().text, "Cannot start 3D calibration: no camera is active.");
    EXPECT_EQ(start->GetText(), "Start");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(g_pTavima->calibrationStream, nullptr);

    pane_.reset();
    EXPECT_EQ(frame_->GetCalib3DState().pane, nullptr);
    EXPECT_FALSE(Is3DPropertiesPaneOpen());
}

} // namespace
