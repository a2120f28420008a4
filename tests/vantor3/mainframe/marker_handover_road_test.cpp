// The markers the 3D reconstruction takes, through the real main frame of the 3D photometry
// edition on the paced rig of three colour cameras: two experiments whose master settings tick
// other colour markers in the Tracking pane. The user picks one experiment and then the other in
// the experiment browser; each time the reconstruction outputs the markers that the experiment's
// settings tick in the views, not those ticked before.
#include <QApplication>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "calib3d_fixture.h"
#include "frame_ui_wait.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/experiments/ui/experiment_fixture.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/proptracker/trackerids.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/settings/storewriter.h"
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
    }

    void TearDown() override
    {
        Calib3DFrameTest::TearDown();
        MainExperimentList().m_rootFolder.clear();
        winApp_.SetPrompts(nullptr);
    }

    bool Command(UINT id) { return frame_->OnCmdMsg(id, ui::CmdCode::Execute, nullptr); }

    // Experiment `name` on disk with `sessions` sessions (the first recorded) and its master
    // overlay: the frame's save of the live settings and its session and parameter files.
    void WriteExperiment(const std::string& name, int sessions)
    {
        auto e = experui_test::MakeExperiment(name, 5, 0, 0, 0, 1, sessions);
        ASSERT_TRUE(WriteExperimentFiles(root_, *e, nullptr));
        const fs::path master = fs::path(root_) / name / "Overlays" / "0";
        fs::create_directories(master);
        const std::vector<int> included = sessions > 0 ? std::vector<int>{0} : std::vector<int>{};
        ASSERT_TRUE(WriteFileReplacing((master / (name + ".ktes")).string(), EncodeIncludedSessions(included), nullptr));
        ASSERT_TRUE(WriteFileReplacing((master / (name + ".ktap")).string(), EncodeIncludedSessions({}), nullptr));
        ASSERT_NO_FATAL_FAILURE(SaveStore(name));
    }

    // The frame's save of the live settings into the master overlay's store, with the frame-size record
    // (10039) that the stores of this system's experiments carry after their first file or
    // recording (the full save does not write it).
    void SaveStore(const std::string& name)
    {
        const fs::path path = fs::path(root_) / name / "Overlays" / "0" / (name + ".ktst");
        ASSERT_TRUE(frame_->SaveSettingsToFile(path.string())) << path;
        SettingsIndex index;
        SettingsStoreWriter writer(index);
        settings::ByteWriter record;
        writer.AppendRecord(record, 10039, -1, -1, -1);
        ASSERT_GT(record.Size(), 6u);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(record.Bytes().data()), static_cast<std::streamsize>(record.Size()));
        ASSERT_TRUE(out.good()) << path;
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

    std::string Said() const
    {
        std::string all;
        for (const auto& t : boxes_.Texts())
            all += " [" + t + "]";
        for (const auto& s : prompts_.shown)
            all += " {" + s.text + "}";
        return all;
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
    bool PickExperiment(const std::string& name)
    {
        // The pane as it is now: a change of the session mode lays the panes out again.
        pane_ = dynamic_cast<CExperPane*>(frame_->FindPane(kExperPaneId));
        if (!pane_ || !pane_->GetView()) {
            ADD_FAILURE() << "no experiment browser";
            return false;
        }
        UGExperGrid& grid = pane_->GetView()->GetExperGrid();
        for (int row = 0; row < grid.GetNumberRows(); ++row)
            if (grid.QuickGetText(0, row).find(name) != std::string::npos) {
                // The pick loads the experiment's settings into the running sources: a pick that
                // never returns ends the run at once, named, instead of holding it to its limit.
                norv::test::RunWatched("picking an experiment", [&] { grid.ClickCell(0, row); });
                return WaitUntil(
                    [&] {
                        const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
                        return e && e->m_name == name;
                    },
                    20);
            }
        ADD_FAILURE() << "no browser row for " << name << " in " << grid.GetNumberRows() << " rows";
        return false;
    }

    void PrepareStores();

    const std::set<int> alpha_{0, 1}, beta_{2, 3};
    std::string root_ = (dir_.path() / "experiments").string() + "/";
    ui::ScriptedPrompts boxes_{"NorvPhoto"};
    CExperPane* pane_ = nullptr;
};

// The frame with the three experiments on disk, Setup current in the browser and the extended
// colour-marker tracking chosen; each store gets its own ticked markers, saved from the Tracking
// pane, and the live settings end as those of no store ({1, 2}).
void MarkerHandOverRoadTest::PrepareStores()
{
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    ASSERT_NE(g_pMetr3D, nullptr);
    fs::create_directories(root_);
    // Setup is current while the user sets up the other two's stores: the Tracking pane's edits
    // go to the current experiment's store as well.
    ASSERT_NO_FATAL_FAILURE(WriteExperiment("Alpha", 2));
    ASSERT_NO_FATAL_FAILURE(WriteExperiment("Beta", 2));
    ASSERT_NO_FATAL_FAILURE(WriteExperiment("Setup", 0));
    ASSERT_NE(PresentBrowserOnRoot(), nullptr);
    ASSERT_EQ(MainExperimentList().GetExperimentCount(), 3);
    ASSERT_TRUE(PickExperiment("Setup")) << Said();

    ASSERT_TRUE(Command(kExtendedMarkers));
    Pump();
    ASSERT_EQ(GetTrackModeController()->GetMode(), CTrackModeController::kModeExtendedMarkers);
    ASSERT_NO_FATAL_FAILURE(TickMarkers(alpha_));
    ASSERT_NO_FATAL_FAILURE(SaveStore("Alpha"));
    ASSERT_NO_FATAL_FAILURE(TickMarkers(beta_));
    ASSERT_NO_FATAL_FAILURE(SaveStore("Beta"));
    ASSERT_NO_FATAL_FAILURE(TickMarkers({1, 2}));
}

// Cameras: picking an experiment applies its master overlay.
TEST_F(MarkerHandOverRoadTest, picking_an_experiment_gives_the_reconstruction_the_markers_of_its_master_overlay)
{
    ASSERT_NO_FATAL_FAILURE(PrepareStores());
    ASSERT_TRUE(PickExperiment("Beta")) << Said();
    Pump();
    EXPECT_EQ(OutputMarkers(), beta_) << "after picking Beta: " << Text(OutputMarkers());
    ASSERT_TRUE(PickExperiment("Alpha")) << Said();
    Pump();
    EXPECT_EQ(OutputMarkers(), alpha_) << "after picking Alpha: " << Text(OutputMarkers());
    for (int v = 0; v < kViews; ++v) {
        QVX_SourceProcessor* p = GetSourceProcessor(v);
        QVX_ProcessorLock lock(*p);
        for (int m = 0; m < kMarkers; ++m)
            EXPECT_EQ(p->IsMarkerActive(m), alpha_.count(m) != 0) << "view " << v << " marker " << m;
    }
}

}  // namespace
