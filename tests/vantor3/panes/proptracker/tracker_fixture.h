// The Tracking pane's test fixture: sources of an edition, a pane of a slot shown in a widget,
// a host that records the overlay records and services the pane asks for, scripted prompts.
#pragma once

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/prompts.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace tracker_test {

using namespace trk;

// What the pane asked of the main frame.
class SpyHost : public IPaneHost {
public:
    void WaitForAnalysisWorker() override {}  // these tests start no analysis job
    void UpdateOverlaySettingsRecord(uint16_t type, int32_t key1, int32_t key2, int32_t key3) override
    {
        records.emplace_back(type, key1, key2, key3);
    }
    bool SaveOverlaySettings() override
    {
        ++overlaySaves;
        return true;
    }
    void SaveOverlayAnalysisParams() override { ++analysisSaves; }
    void SuspendSources() override { ++suspends; }
    void ResumeSources() override { ++resumes; }
    bool IsEventStatPaneOpen() override { return true; }
    void UpdateEventStatView(int what, int source, int event) override
    {
        if (what == static_cast<int>(defevents::EventStatUpdate::ResetEvent))
            statResets.emplace_back(source, event);
    }
    void MessageBeep() override { ++beeps; }

    int Count(uint16_t type) const
    {
        int n = 0;
        for (const auto& r : records)
            n += std::get<0>(r) == type ? 1 : 0;
        return n;
    }

    std::vector<std::tuple<uint16_t, int32_t, int32_t, int32_t>> records;
    std::vector<std::pair<int, int>> statResets;
    int overlaySaves = 0, analysisSaves = 0, suspends = 0, resumes = 0, beeps = 0;
};

// The main frame's state as the run-state controller reads it: the fixture's video configuration,
// a current experiment, nothing recorded unless a test says so.
class FakeEnvironment : public ITrackModeEnvironment {
public:
    VideoConfigState GetVideoConfig() const override { return TheVideoConfig(); }
    bool AreCamerasRunning() const override { return true; }
    bool AreFilesActive() const override { return TheVideoConfig().IsFiles(); }
    void RestartPhotometryGraphs() override {}
    bool HasCurrentExperiment() const override { return true; }
    bool CurrentExperimentHasRecordedSessions() const override { return recordedSessions; }
    bool AreSessionsViewedAsRecorded() const override { return viewedAsRecorded; }
    bool IsLedTestModeOn() const override { return false; }
    bool IsFiberWindowPositioningOn() const override { return false; }
    bool recordedSessions = false;
    bool viewedAsRecorded = false;
};

class TrackerPaneTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        panes.clear();
        SetTrackModeController(nullptr);
        controller.reset();
        DestroyAllSources();
        SetPaneHost(nullptr);
        TheVideoConfig() = VideoConfigState{};
        QVX_ExperimentList& list = MainExperimentList();
        list.m_experiments.clear();
        SetSourceEdition(CVantorEdition::BuiltIn());
    }

    // The edition, `count` camera sources and the spy host.
    void Setup(const char* letters, int count = 1)
    {
        std::optional<CVantorEdition> e = CVantorEdition::Parse(letters);
        ASSERT_TRUE(e.has_value());
        edition = *e;
        SetSourceEdition(edition);
        SetPaneHost(&host);
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        for (int i = 0; i < count; ++i) {
            QVX_Source* s = CreateSource(i);
            s->CreateProcessor(nullptr, nullptr, 64, 48, i);
            s->SetSourceType(kSourceTypeCamera);
            TheVideoConfig().cameraOn[static_cast<std::size_t>(i)] = true;
        }
        controller = std::make_unique<CTrackModeController>(edition, &environment);
        for (int i = 0; i < count; ++i)
            controller->SetSource(i, GetSourceProcessor(i));
        SetTrackModeController(controller.get());
    }

    // An experiment edition's experiment list with a current experiment (no recorded sessions).
    void AddExperiment()
    {
        QVX_ExperimentList& list = MainExperimentList();
        list.m_experiments.push_back(std::make_unique<QVX_Experiment>());
        list.SetCurrentExperimentIndex(0);
        list.SetCurrentOverlayIndex(0);
    }

    // The pane of a pane id, made and shown.
    CPropWndTracker& Open(int paneId)
    {
        auto pane = std::make_unique<CPropPaneTracker>(paneId);
        auto host = std::make_unique<QWidget>();
        host->resize(400, 900);
        pane->CreateClient(host.get());
        host->show();
        pane->GetWnd().GetWidget()->resize(400, 900);
        pane->GetWnd().GetGrid().SetPrompts(&prompts);
        QApplication::processEvents();
        CPropWndTracker& w = pane->GetWnd();
        panes.push_back({std::move(host), std::move(pane)});
        return w;
    }

    QVX_SourceProcessor& P(int i) { return *GetSourceProcessor(i); }

    template <class T = ui::CPropertyGridItem>
    static T* Row(const CPropWndTracker& w, int group, int index, int number)
    {
        return dynamic_cast<T*>(w.Item(group, index, number));
    }

    // The row and every ancestor are not hidden (expansion does not count).
    static bool Shown(const ui::CPropertyGridItem* item)
    {
        if (item == nullptr)
            return false;
        for (const ui::CPropertyGridItem* i = item; i != nullptr; i = i->GetParentItem())
            if (i->IsHidden())
                return false;
        return true;
    }
    static bool Shown(const CPropWndTracker& w, int group, int index, int number)
    {
        return Shown(w.Item(group, index, number));
    }

    // A user's change of a row: the value-changed path as the grid runs it.
    static void UserChange(ui::CPropertyGridItem* item) { item->OnValueChanged(item->GetValue()); }
    static void UserCheck(shell::CQVXCustomCheckBoxItem* item, bool on) { item->SetCheck(on); }
    static void UserSlide(shell::CQVXCustomSliderItem* item, float v) { item->SetValue(v); }
    static void UserChoose(shell::CQVXCustomEnumItem* item, int value)
    {
        item->SetEnum(value);
        UserChange(item);
    }
    // A click on the swatch of a colour row.
    static void UserClickSwatch(shell::CQVXCustomColorCheckBoxItem* item)
    {
        item->SetColorClicked(true);
        UserChange(item);
    }

    // Shows the row (its ancestors expanded), selects it and paints the grid, so its in-place
    // buttons exist; then clicks button `button` as the user does.
    static bool ClickInplace(CPropWndTracker& w, ui::CPropertyGridItem* item, shell::CQVXInplaceButton* button)
    {
        for (ui::CPropertyGridItem* i = item->GetParentItem(); i != nullptr; i = i->GetParentItem())
            i->Expand();
        item->Select();
        for (int k = 0; k < 3; ++k) {
            QApplication::processEvents();
            w.GetGrid().RefreshRows();
            w.GetGrid().RedrawNow();
        }
        return button != nullptr && button->Click();
    }

    struct Open_ {
        std::unique_ptr<QWidget> host;
        std::unique_ptr<CPropPaneTracker> pane;
    };
    CVantorEdition edition;
    FakeEnvironment environment;
    SpyHost host;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<CTrackModeController> controller;
    std::vector<Open_> panes;
};

} // namespace tracker_test
