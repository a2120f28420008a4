// The fixture of the Scene and zone-sequence pane tests: an edition, sources in chosen slots, a
// run-state object with a tracking mode, a current experiment, scripted prompts, open video
// panes on request, and a pane host that records the overlay records, saves and session-update
// jobs. Everything is put back when a test ends.
#pragma once

#include <QSlider>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/sceneedit.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "support/fake_panehost.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customgriditems.h"

namespace defscene_test {

// Sets up the global state that the scene and zone-sequence panes work on, and records what they
// ask of their host. The fixture's constructor installs the prompts and the host, UseEdition adds
// the application core and the track-mode controller, and MakeSource registers a source with that
// controller. A test therefore calls UseEdition first, then MakeSource, then SetMode, and opens
// panes on the result. The globals hold plain pointers to fixture members, so the destructor
// detaches them before the members die.
class RecordingHost : public FakePaneHost {
public:
    using Record = std::tuple<int, int, int, int>;
    void UpdateOverlaySettingsRecord(uint16_t type, int32_t k1, int32_t k2, int32_t k3) override
    {
        // The main frame writes nothing while the pane-refresh guard is up.
        if (!MainExperimentList().IsRefreshingPanes())
            records.emplace_back(type, k1, k2, k3);
    }
    bool SaveOverlaySettings() override
    {
        // A save during a pane refresh is turned down and not counted, so `saves` holds only the
        // accepted ones.
        if (MainExperimentList().IsRefreshingPanes())
            return false;
        ++saves;
        return true;
    }
    void StartSessionUpdateJob() override
    {
        // The job's arguments are not passed in but taken from the experiment list at the moment
        // of the call, so they must be set there before the job is started.
        const QVX_ExperimentList& l = MainExperimentList();
        jobs.emplace_back(l.m_updateKind, l.m_updateZone, l.m_updateShape);
    }
    void UpdateOverlayArenaRecords() override { ++arenaRecords; }
    void UpdateOverlayLastZoneRecords(bool dynamicZone, bool behaviour) override
    {
        lastZoneRecords.emplace_back(dynamicZone, behaviour);
    }
    void ShowTrackerStaticZoneColor(int source, bool shown) override { staticZoneColor.emplace_back(source, shown); }
    void MessageBeep() override { ++beeps; }
    void RepaintTrackViews(bool singleToo) override { trackRepaints.push_back(singleToo); }

    // The overlay type followed by its three keys, in call order.
    std::vector<Record> records;
    // Update kind, zone and shape of each started job.
    std::vector<std::tuple<int, int, int>> jobs;
    std::vector<std::pair<bool, bool>> lastZoneRecords;
    std::vector<std::pair<int, bool>> staticZoneColor;
    std::vector<bool> trackRepaints;  // with the single-track view too
    int saves = 0;
    int arenaRecords = 0;
    int beeps = 0;
};

// Answers the controller's questions with an idle program: a current experiment without recorded
// sessions, nothing running and no test modes. Only the video configuration is live; it is read
// from the global at each call, so a camera switched on by MakeSource is seen at once.
class Environment : public ITrackModeEnvironment {
public:
    VideoConfigState GetVideoConfig() const override { return TheVideoConfig(); }
    bool AreCamerasRunning() const override { return false; }
    bool AreFilesActive() const override { return false; }
    void RestartPhotometryGraphs() override {}
    bool HasCurrentExperiment() const override { return true; }
    bool CurrentExperimentHasRecordedSessions() const override { return false; }
    bool AreSessionsViewedAsRecorded() const override { return false; }
    bool IsLedTestModeOn() const override { return false; }
    bool IsFiberWindowPositioningOn() const override { return false; }
};

class ScenePaneFixture : public ::testing::Test {
protected:
    // The member initializers have already run here, so savedConfig_ holds the configuration from
    // before the switch to cameras below.
    ScenePaneFixture()
    {
        app_.SetPrompts(&prompts_);
        SetPaneHost(&host_);
        MainExperimentList().SetCurrentExperimentIndex(0);
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        GlobalAnalElemList().Rebuild(0, 0);  // the global element alone
        ResetSceneEditTargets();
    }
    // Views and panes are destroyed first, while the sources, the controller and the host they may
    // use still exist. The sources follow, and only then are the global pointers reset. Leaving
    // this to the members' own destructors would be too late, as those run after this body.
    ~ScenePaneFixture() override
    {
        videoViews_.clear();
        videoPanes_.clear();
        scenes_.clear();
        seqs_.clear();
        DestroyAllSources();
        SetTrackModeController(nullptr);
        SetPaneHost(&DefaultFakePaneHost());
        app_.SetPrompts(nullptr);
        SetVantorApp(nullptr);
        SetSourceEdition(CVantorEdition::BuiltIn());
        MainExperimentList().SetCurrentExperimentIndex(-1);
        MainExperimentList().SetRefreshingPanes(false);
        GlobalAnalElemList().Clear();
        ResetSceneEditTargets();
        TheVideoConfig() = savedConfig_;
    }

    void UseEdition(const char* letters)
    {
        const CVantorEdition e = CVantorEdition::Parse(letters).value();
        // The global is cleared before the assignment below destroys a core left by an earlier
        // call, so it never points to a dead object.
        SetVantorApp(nullptr);
        core_ = std::make_unique<CVantorApp>(e);
        SetVantorApp(core_.get());
        SetSourceEdition(e);
        // A new controller has not been given any source, so sources made before this call would
        // have to be registered again.
        controller_ = std::make_unique<CTrackModeController>(e, &environment_);
        SetTrackModeController(controller_.get());
    }

    // A source in `slot` with view type 1 (behaviour) or 2 (photometry fiber view), 640 x 480.
    QVX_SourceProcessor* MakeSource(int slot, int viewType = 1)
    {
        QVX_Source* s = CreateSource(slot);
        // When the slot yields no source, the processor is null too; the null is handed on to the
        // controller and to the caller.
        QVX_SourceProcessor* p = s ? s->CreateProcessor(nullptr, nullptr, 640, 480, slot) : nullptr;
        if (p) {
            p->SetViewType(viewType);
            p->SetFrameGeometry(640, 480);
        }
        TheVideoConfig().cameraOn[static_cast<std::size_t>(slot)] = true;
        if (controller_)
            controller_->SetSource(slot, p);
        return p;
    }

    // Needs a controller, hence an earlier UseEdition. The loop reaches only the processors that
    // exist now, so a source made later does not get the mode from here.
    void SetMode(int mode)
    {
        controller_->SetMode(mode);
        for (int s = 0; s < kMaxVideoSources; ++s)
            if (QVX_SourceProcessor* p = GetSourceProcessor(s))
                p->SetTrackingMode(mode);
    }

    // An open video pane of the source (the Scene pane's edits need one).
    void OpenVideo(int slot)
    {
        auto pane = std::make_unique<CVideoPane>(kVideoPaneIds[slot]);
        auto view = std::make_unique<CVideoView>(nullptr);
        // The pane gets a plain pointer while the fixture owns both objects. Moving the
        // unique_ptrs into the vectors does not move the objects, so the pointer stays good.
        pane->AttachView(view.get());
        videoPanes_.push_back(std::move(pane));
        videoViews_.push_back(std::move(view));
    }

    CArenaZonesPropWnd& OpenScene(int slot)
    {
        // Pane IDs by slot, not one continuous run: slot 1 gives 906, slot 2 gives 928. The slot
        // must be 0 to 7.
        static constexpr int kIds[8] = {905, 906, 928, 929, 930, 931, 932, 933};
        scenes_.push_back(std::make_unique<CArenaZonesPropPane>(kIds[slot]));
        scenes_.back()->CreateClient(&parent_);
        // The vector holds pointers, so opening further panes does not invalidate this reference;
        // it lasts until the fixture is destroyed.
        return scenes_.back()->GetWnd();
    }

    CZoneSeqPropWnd& OpenSeq(int slot)
    {
        // The same scheme as for the scene panes: slot 1 gives 912, slot 2 gives 1003.
        static constexpr int kIds[8] = {911, 912, 1003, 1004, 1005, 1006, 1007, 1008};
        seqs_.push_back(std::make_unique<CZoneSeqPropPane>(kIds[slot]));
        seqs_.back()->CreateClient(&parent_);
        return seqs_.back()->GetWnd();
    }

    // A static zone with one circle in the source's arena (made when missing).
    static QVX_BasicZOI* AddZoneWithCircle(int slot)
    {
        // The source must already exist, since its processor is used unchecked. The index of the
        // new zone serves both to add the circle and to fetch the zone.
        const int k = AddStaticZoneForTest(slot);
        GetSourceProcessor(slot)->AddZoneCircle(k, 100.0f, 100.0f, 20.0f, 20.0f, 0.0f, 3);
        return GetSourceProcessor(slot)->GetZone(k);
    }
    static int AddStaticZoneForTest(int slot);

    // A user's change of a row: the value-changed path with the new text.
    static void Change(ui::CPropertyGridItem* item, const std::string& text)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on after it.
        ASSERT_NE(nullptr, item);
        item->OnValueChanged(text);
    }
    static void Select(ui::CPropertyGridItem* item)
    {
        ASSERT_NE(nullptr, item);
        item->Select();
        // The notification is sent explicitly with the row as its argument, so the window's
        // selection handling runs as well as the row's own state change.
        item->GetGrid()->Notify(ui::PGN_SELECTION_CHANGED, reinterpret_cast<LPARAM>(item));
    }
    static bool IsRed(const ui::CPropertyGridItem* item)
    {
        // A missing row or one without a custom colour counts as not red, and only the exact value
        // 255, 0, 0 matches.
        return item && item->GetCustomValueTextColor() && *item->GetCustomValueTextColor() == RGB(255, 0, 0);
    }
    static std::vector<std::string> Choices(const ui::CPropertyGridItem* item)
    {
        std::vector<std::string> out;
        // A null row gives an empty list instead of a crash, so the test fails on its size check.
        for (int k = 0; item && k < item->GetConstraints()->GetCount(); ++k)
            out.push_back(item->GetConstraints()->GetAt(k));
        return out;
    }
    // The update handler's verdict on a command of a window.
    template <class W>
    static ui::CCmdUI Update(W& wnd, UINT id)
    {
        ui::CCmdUI cmd(id);
        wnd.OnCmdMsg(id, ui::CmdCode::Update, &cmd);
        return cmd;
    }
    template <class W>
    static void Run(W& wnd, UINT id)
    {
        // The Update verdict is not asked for here; a test that cares whether the command is
        // enabled calls Update itself.
        wnd.OnCmdMsg(id, ui::CmdCode::Execute, nullptr);
    }
    int RecordsOf(int type) const
    {
        int n = 0;
        // Counts by the first field alone: records of types 4, 7 and 4 give 2 for type 4. Those
        // dropped during a pane refresh are not included.
        for (const auto& r : host_.records)
            n += std::get<0>(r) == type ? 1 : 0;
        return n;
    }

    // Declared first, so the temporary user folders are set up before the other members and
    // outlive them.
    norv::test::ScopedUserFolders users_;
    VideoConfigState savedConfig_ = TheVideoConfig();
    ui::CWinApp app_{"NorvPhoto"};
    ui::ScriptedPrompts prompts_;
    RecordingHost host_;
    Environment environment_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CTrackModeController> controller_;
    // Parent of the clients of both pane kinds; declared before the pane vectors so that it
    // outlives them.
    QWidget parent_;
    std::vector<std::unique_ptr<CArenaZonesPropPane>> scenes_;
    std::vector<std::unique_ptr<CZoneSeqPropPane>> seqs_;
    std::vector<std::unique_ptr<CVideoPane>> videoPanes_;
    std::vector<std::unique_ptr<CVideoView>> videoViews_;
};

// Defined in a header, so it must be inline for several test sources to include it. The leading ::
// selects the global function.
inline int ScenePaneFixture::AddStaticZoneForTest(int slot)
{
    return ::AddStaticZone(slot, false, nullptr);
}

} // namespace defscene_test
