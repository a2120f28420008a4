// The markers the 3D reconstruction takes, through the real main frame of the 3D photometry
// edition on the paced rig of three colour cameras: two experiments whose master settings tick
// other colour markers in the Tracking pane, and an overlay of the first with others again. The
// user picks an experiment in the experiment browser and switches overlays in the overlay
// manager; each time the reconstruction outputs the markers that the applied settings tick in the
// views, not those of the experiment or overlay before.
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "calib3d_fixture.h"
#include "frame_ui_wait.h"
#include "norvui/modaldlg.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/experiments/ui/experiment_fixture.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/exper/overlaydlg.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/proptracker/trackerids.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customgriditems.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

constexpr int kViews = 3;
constexpr int kMarkers = 4;
constexpr UINT kExtendedMarkers = 33272;

class MarkerHandOverRoadTest : public norv::test::Calib3DFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SetUpRig(norv::test::ChessboardRigText(kViews, /*colour=*/true, kMarkers)));
        winApp_.SetPrompts(&boxes_);
        SetModalDialogRunner([this](QDialog& dialog) {
            if (COverlayDlg* d = g_pOverlayDlg) {
                dialog.show();
                Pump();
                if (script_)
                    script_(*d);
            }
            return IDOK;
        });
    }

    void TearDown() override
    {
        Calib3DFrameTest::TearDown();
        SetModalDialogRunner({});
        MainExperimentList().m_rootFolder.clear();
        winApp_.SetPrompts(nullptr);
    }

    bool Command(UINT id) { return frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr); }

    // Experiment `name` on disk without sessions, with the overlays `ids` (0 the master), each
    // with the frame's save of the live settings and its empty session and parameter files.
    void WriteExperiment(const std::string& name, const std::vector<int>& ids)
    {
        auto e = experui_test::MakeExperiment(name, 5, 0, 0, 0, 1, /*sessions=*/0);
        for (int id : ids)
            if (id != 0) {
                QVX_Overlay o;
                o.SetId(id);
                o.SetName("Overlay " + std::to_string(id));
                e->m_overlays.push_back(o);
            }
        ASSERT_TRUE(WriteExperimentFiles(root_, *e, nullptr));
        for (int id : ids) {
            const fs::path folder = fs::path(root_) / name / "Overlays" / std::to_string(id);
            fs::create_directories(folder);
            ASSERT_TRUE(WriteFileReplacing((folder / (name + ".ktes")).string(), EncodeIncludedSessions({}), nullptr));
            ASSERT_TRUE(WriteFileReplacing((folder / (name + ".ktap")).string(), EncodeIncludedSessions({}), nullptr));
            ASSERT_NO_FATAL_FAILURE(SaveStore(name, id));
        }
    }

    void SaveStore(const std::string& name, int overlay)
    {
        const fs::path path = fs::path(root_) / name / "Overlays" / std::to_string(overlay) / (name + ".ktst");
        ASSERT_TRUE(frame_->SaveSettingsToFile(path.string())) << path;
    }

    // The Tracking pane of view 0, opened from its menu command.
    CPropWndTracker* TrackingPane()
    {
        if (!PaneWndAt(PropWndTrackerTable, 0))
            Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Tracking, 0)));
        WaitUntil([&] { return PaneWndAt(PropWndTrackerTable, 0) != nullptr; }, 10);
        return PaneWndAt(PropWndTrackerTable, 0);
    }

    // The user ticks exactly the markers `ticked` in the Tracking pane (a marker ticked in one
    // view is ticked in all).
    void TickMarkers(const std::set<int>& ticked)
    {
        CPropWndTracker* w = TrackingPane();
        ASSERT_NE(w, nullptr);
        for (int m = 0; m < kMarkers; ++m) {
            auto* box = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(w->Item(trk::MarkerGroup(m), m, trk::kMarker));
            ASSERT_NE(box, nullptr) << m;
            const bool on = ticked.count(m) != 0;
            if (box->GetCheck() != on)
                box->SetCheck(on);
        }
        Pump();
        for (int v = 0; v < kViews; ++v)
            for (int m = 0; m < kMarkers; ++m) {
                QVX_SourceProcessor* p = GetSourceProcessor(v);
                QVX_ProcessorLock lock(*p);
                ASSERT_EQ(p->IsMarkerActive(m), ticked.count(m) != 0) << "view " << v << " marker " << m;
            }
    }

    // The markers the reconstruction outputs (enabled in more than one view).
    static std::set<int> OutputMarkers()
    {
        std::set<int> out;
        if (g_pMetr3D)
            for (int m = 0; m < CMetr3D::kMarkers; ++m)
                if (g_pMetr3D->markerStyle[static_cast<std::size_t>(m)].output)
                    out.insert(m);
        return out;
    }

    static std::string Text(const std::set<int>& s)
    {
        std::string t = "{";
        for (int m : s)
            t += " " + std::to_string(m);
        return t + " }";
    }

    CExperView* PresentBrowserOnRoot()
    {
        EXPECT_TRUE(Command(kExperPaneId));
        Pump();
        pane_ = dynamic_cast<CExperPane*>(frame_->FindPane(kExperPaneId));
        if (!pane_)
            return nullptr;
        boxes_.AnswerFolder(root_);
        pane_->ExecuteCommand(ID_EXPER_REC_FOLDER);
        Pump();
        return pane_->GetView();
    }

    // The user clicks the experiment's row in the browser; true once it is current.
    bool PickExperiment(CExperView& view, const std::string& name)
    {
        UGExperGrid& grid = view.GetExperGrid();
        for (int row = 0; row < grid.GetNumberRows(); ++row)
            if (grid.QuickGetText(0, row).find(name) != std::string::npos) {
                grid.ClickCell(0, row);
                return WaitUntil(
                    [&] {
                        const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
                        return e && e->m_name == name;
                    },
                    20);
            }
        ADD_FAILURE() << "no browser row for " << name;
        return false;
    }

    std::string root_ = (dir_.path() / "experiments").string() + "/";
    ui::ScriptedPrompts boxes_{"NorvPhoto"};
    CExperPane* pane_ = nullptr;
    std::function<void(COverlayDlg&)> script_;
};

TEST_F(MarkerHandOverRoadTest, the_reconstruction_takes_the_markers_of_the_experiment_and_overlay_applied)
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    ASSERT_NE(g_pMetr3D, nullptr);
    fs::create_directories(root_);

    // The two experiments, first with the settings the frame starts with.
    ASSERT_NO_FATAL_FAILURE(WriteExperiment("Alpha", {0, 1}));
    ASSERT_NO_FATAL_FAILURE(WriteExperiment("Beta", {0}));
    CExperView* view = PresentBrowserOnRoot();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(MainExperimentList().GetExperimentCount(), 2);
    ASSERT_TRUE(PickExperiment(*view, "Alpha"));

    // The extended colour-marker tracking; each store gets its own ticked markers.
    ASSERT_TRUE(Command(kExtendedMarkers));
    Pump();
    ASSERT_EQ(GetTrackModeController()->GetMode(), CTrackModeController::kModeExtendedMarkers);
    const std::set<int> alphaMaster{0, 1}, alphaOverlay{2, 3}, betaMaster{0, 3};
    ASSERT_NO_FATAL_FAILURE(TickMarkers(alphaMaster));
    ASSERT_NO_FATAL_FAILURE(SaveStore("Alpha", 0));
    ASSERT_NO_FATAL_FAILURE(TickMarkers(alphaOverlay));
    ASSERT_NO_FATAL_FAILURE(SaveStore("Alpha", 1));
    ASSERT_NO_FATAL_FAILURE(TickMarkers(betaMaster));
    ASSERT_NO_FATAL_FAILURE(SaveStore("Beta", 0));
    // The live settings are now the ones of no store: the reconstruction follows the next one
    // applied.
    ASSERT_NO_FATAL_FAILURE(TickMarkers({1, 2}));

    // The browser: another experiment, then the first again.
    ASSERT_TRUE(PickExperiment(*view, "Beta"));
    Pump();
    EXPECT_EQ(OutputMarkers(), betaMaster) << "after picking Beta: " << Text(OutputMarkers());
    ASSERT_TRUE(PickExperiment(*view, "Alpha"));
    Pump();
    EXPECT_EQ(OutputMarkers(), alphaMaster) << "after picking Alpha: " << Text(OutputMarkers());
    EXPECT_EQ(MainExperimentList().GetCurrentOverlayIndex(), 0);

    // The overlay manager makes Alpha's overlay 1 current.
    script_ = [](COverlayDlg& d) {
        d.GetOverlaysGrid().ClickCell(0, 1);
        d.OnSetCurrent();
    };
    pane_->ExecuteCommand(ID_EXPER_OVERLAYS);
    Pump();
    script_ = nullptr;
    ASSERT_EQ(MainExperimentList().GetCurrentOverlayIndex(), 1);
    EXPECT_EQ(OutputMarkers(), alphaOverlay) << "after the overlay switch: " << Text(OutputMarkers());
    for (int v = 0; v < kViews; ++v) {
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        QVX_ProcessorLock lock(*p);
        for (int m = 0; m < kMarkers; ++m)
            EXPECT_EQ(p->IsMarkerActive(m), alphaOverlay.count(m) != 0) << "view " << v << " marker " << m;
    }
}

}  // namespace
