// The fixture of the combination and analysis pane tests: an edition, sources in chosen slots,
// a track-mode controller over the Cameras configuration (nothing running), scripted prompts,
// a pane host that records the overlay writes, and a trigger box that is open or closed as the
// test says. Everything is put back when the fixture ends.
#pragma once

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/defanalysis/defservices.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace defanalysis_test {

// Answers the controller's questions with fixed values, so a test needs no cameras or files. The
// field experiment is the one answer a test can switch. GetVideoConfig returns a copy of the
// global configuration made at the call, so a change to TheVideoConfig() shows at the next call.
class CamerasEnvironment : public ITrackModeEnvironment {
public:
    VideoConfigState GetVideoConfig() const override { return TheVideoConfig(); }
    bool AreCamerasRunning() const override { return false; }
    bool AreFilesActive() const override { return false; }
    void RestartPhotometryGraphs() override {}
    bool HasCurrentExperiment() const override { return experiment; }
    bool CurrentExperimentHasRecordedSessions() const override { return false; }
    bool AreSessionsViewedAsRecorded() const override { return false; }
    bool IsLedTestModeOn() const override { return false; }
    bool IsFiberWindowPositioningOn() const override { return false; }
    bool experiment = false;
};

// Notes the calls a pane makes instead of acting on them. Tests compare whole lists, so both the
// number and the order of calls matter; a test clears a list just before the step it wants to look
// at.
class RecordingHost : public IPaneHost {
public:
    void WaitForAnalysisWorker() override { ++analysisWaits; }
    int analysisWaits = 0;
    // Four plain numbers whose meaning depends on the list that holds them. The defaulted
    // comparison is what lets EXPECT_EQ compare whole vectors of records.
    struct Record {
        int type, key1, key2, key3;
        bool operator==(const Record&) const = default;
    };
    void UpdateOverlaySettingsRecord(uint16_t type, int32_t a, int32_t b, int32_t c) override
    {
        records.push_back({type, a, b, c});
    }
    // Reports success and counts the call, so a test can tell one save from several.
    bool SaveOverlaySettings() override
    {
        ++saves;
        return true;
    }
    bool IsEventStatPaneOpen() override { return statOpen; }
    void UpdateCombinationStatView(int what, int source, int index, int kind) override
    {
        stats.push_back({what, source, index, kind});
    }
    std::vector<Record> records;
    std::vector<Record> stats;  // (what, source, index, kind)
    bool statOpen = false;
    int saves = 0;
};

// An open trigger box whose outputs are named "Out <index>" and whose lines are level lines
// with flag 1 (rising).
class OpenTrigBox : public defcomb::CombTrigBox {
public:
    bool IsOpen() const override { return true; }
    std::string GetDigitalOutputName(int index) const override { return "Out " + std::to_string(index); }
    int GetLevelFlag(int) const override { return 1; }
    int GetOutputMode(int) const override { return 1; }
    void SetDigitalOutputMode(int line, int mode) override { modes.push_back({line, mode}); }
    void SetChannelTime(int line, double seconds) override { times.push_back({line, seconds}); }
    void SwitchOutputOff(int line) override { offs.push_back(line); }
    // Each list keeps its own calls in order; the order between a mode, a time and a switch-off is
    // not kept.
    std::vector<int> offs;
    std::vector<std::pair<int, int>> modes;
    std::vector<std::pair<int, double>> times;
};

class DefPaneFixture : public ::testing::Test {
protected:
    // The member initialisers have run by now, so savedConfig_ already holds the configuration
    // from before the change to Cameras made here.
    DefPaneFixture()
    {
        app_.SetPrompts(&prompts);
        SetPaneHost(&host);
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
        parent.resize(400, 600);
        parent.show();
    }
    // This body runs before the fixture's members are destroyed, so the global pointers to host,
    // prompts, controller_ and vantorApp_ are cleared while those objects still exist. Panes held
    // by a derived fixture are gone already, as derived members die first; the sources are
    // destroyed after them.
    ~DefPaneFixture() override
    {
        GlobalEventLists().DeleteAllGlobalEventCombs();
        DestroyAllSources();
        SetTrackModeController(nullptr);
        defcomb::SetCombTrigBox(nullptr);
        SetPaneHost(nullptr);
        app_.SetPrompts(nullptr);
        SetVantorApp(nullptr);
        SetSourceEdition(CVantorEdition::BuiltIn());
        TheVideoConfig() = savedConfig_;
        MainExperimentList().SetRefreshingPanes(false);
    }

    // Has to run before SetMode, which uses the controller made here. The global application
    // pointer is cleared first because assigning vantorApp_ destroys the application of an earlier
    // call.
    void UseEdition(const char* letters)
    {
        const CVantorEdition e = CVantorEdition::Parse(letters).value();
        SetVantorApp(nullptr);
        vantorApp_ = std::make_unique<CVantorApp>(e);
        SetVantorApp(vantorApp_.get());
        SetSourceEdition(e);
        controller_ = std::make_unique<CTrackModeController>(e, &environment);
        SetTrackModeController(controller_.get());
    }

    void SetMode(int mode) { controller_->SetMode(mode); }

    // An active camera source with `events` single events.
    QVX_SourceProcessor* MakeSource(int slot, int events, int viewType = kViewTypeBehaviour)
    {
        QVX_Source* s = CreateSource(slot);
        QVX_SourceProcessor* p = s->CreateProcessor(nullptr, nullptr, 64, 48, slot);
        p->SetViewType(viewType);
        for (int i = 0; i < events; ++i)
            p->AddEvent();
        // The slot also indexes cameraOn; the destructor undoes this mark when it restores
        // savedConfig_.
        TheVideoConfig().cameraOn[static_cast<std::size_t>(slot)] = true;
        return p;
    }

    // Returns a copy, so a reference such as Texts().back() lasts just to the end of its full
    // expression, and back() needs at least one recorded message.
    std::vector<std::string> Texts() const { return prompts.Texts(); }

    // Declared first and therefore destroyed last, after the application and the widgets.
    norv::test::ScopedUserFolders users_;
    ui::CWinApp app_{"Def Test"};
    ui::ScriptedPrompts prompts;
    RecordingHost host;
    CamerasEnvironment environment;
    QWidget parent;

private:
    VideoConfigState savedConfig_ = TheVideoConfig();
    std::unique_ptr<CVantorApp> vantorApp_;
    std::unique_ptr<CTrackModeController> controller_;
};

} // namespace defanalysis_test
