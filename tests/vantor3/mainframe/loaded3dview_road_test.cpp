// What a settings load sets reaches the views that draw with their own copies, through the real
// main frame: an open 3D view takes the loaded point radius and connection width after a text
// file and after a store is loaded; and every source's processor draws at its view's display
// scale of the view grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "platform/rig/rig.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

class Loaded3DViewRoadTest : public norv::test::RigFrameTest {
protected:
    // The 3D edition without a rig (Files), its 3D view opened from its menu command.
    CGLView* FrameWith3DView()
    {
        UseEdition("BCG");
        rig::UninstallRig();
        MakeFrame();
        if (!GetGLView() || !GetGLView()->GetSafeHwnd()) {
            EXPECT_TRUE(frame_->OnCmdMsg(PaneId::View3D, ui::CmdCode::Execute, nullptr));
        }
        EXPECT_TRUE(WaitUntil([] { return GetGLView() && GetGLView()->GetSafeHwnd(); }, 30)) << "no 3D view";
        return GetGLView();
    }

    // The 3D options of slider position `pointSize` and width `width` as the 3D pane sets them.
    static void Set3DOptions(int pointSize, float width)
    {
        g_VisualizStruct3D.SetPointSize(pointSize);
        g_VisualizStruct3D.connectionsWidth = width;
    }
    static float RadiusOf(int pointSize)
    {
        QVX_VisualizStruct3D v;
        v.SetPointSize(pointSize);
        return v.pointRadius;
    }
};

TEST_F(Loaded3DViewRoadTest, an_open_3d_view_takes_the_point_radius_and_width_of_a_loaded_text_file_and_store)
{
    CGLView* view = FrameWith3DView();
    ASSERT_NE(view, nullptr);
    struct Row {
        const char* file;
        bool store;
        int pointSize;
        float width;
    };
    for (const Row& r : {Row{"options.txt", false, 15, 7.0f}, Row{"options.ktst", true, 4, 3.0f}}) {
        Set3DOptions(r.pointSize, r.width);
        const std::string path = (dir_ / r.file).string();
        ASSERT_TRUE(r.store ? frame_->WriteBinarySettings(path) : frame_->WriteTextSettings(path)) << r.file;
        // Other options are live in the view when the file is loaded.
        Set3DOptions(1, 1.0f);
        view->SetPointRadius(RadiusOf(1));
        view->SetConnectionWidth(1.0f);
        ASSERT_TRUE(frame_->LoadSettingsFile(path)) << r.file;
        Pump();
        EXPECT_FLOAT_EQ(view->GetPointRadius(), RadiusOf(r.pointSize)) << r.file;
        EXPECT_FLOAT_EQ(view->GetConnectionWidth(), r.width) << r.file;
    }
}

TEST_F(Loaded3DViewRoadTest, each_source_draws_at_the_display_scale_of_its_view)
{
    // The three-wavelength grid: every view's scale is its frame width over the 640 pixels of a tile.
    UseEdition("BCL");
    ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    ASSERT_TRUE(SourcesProcessed(4, 2));
    for (int i = 0; i < 4; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->GetDisplayScale(), frame_->GetDisplayScale(i)) << "view " << i;
        EXPECT_FLOAT_EQ(p->GetDisplayScale(), static_cast<float>(p->GetFrameWidth() / 640.0)) << "view " << i;
    }
    EXPECT_GT(GetSourceProcessor(1)->GetDisplayScale(), 1.0f) << "the 800-wide fiber views are shown reduced";
}

}  // namespace
