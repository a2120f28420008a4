// A pane host that records what the panes ask of the main frame, a log subscriber that keeps
// the coded lines, and the edition fixture with the user-interface prompts for the pane tests.
#pragma once

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "propframe_fixture.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/extsender.h"
#include "vantor3/panes/propbase/panehost.h"

namespace propglobal_test {

class CRecordingHost : public IPaneHost {
public:
    void WaitForAnalysisWorker() override {}  // these tests start no analysis job
    void UpdateOverlaySettingsRecord(uint16_t type, int32_t k1, int32_t k2, int32_t k3) override
    {
        records.emplace_back(type, k1, k2, k3);
    }
    void MessageBeep() override { ++beeps; }
    void RenderAndPresent() override { ++presents; }
    std::string GetRecordingFolder() override { return folder; }
    void SetRecordingFolder(const std::string& f) override { folder = f; }
    void RestoreFactorySettings() override { ++factory; }
    void CloseAllVideoFiles() override { ++closes; }
    void ResetAllEvents() override { ++eventResets; }
    CExtSender* GetExtSender() override { return sender.get(); }
    std::string GetEquipmentName() override { return equipment; }
    void SetDisplayArenaCoeff(float v) override { arenaCoeff = v; }

    std::vector<std::tuple<uint16_t, int32_t, int32_t, int32_t>> records;
    int beeps = 0, presents = 0, factory = 0, closes = 0, eventResets = 0;
    float arenaCoeff = -1.0f;
    std::string folder = "C:\\Data\\";
    std::string equipment = "Norvek VAQ";
    std::unique_ptr<CExtSender> sender;
};

class CLogLines : public NorvLogSubscriber {
public:
    CLogLines() { TheNorvLog().AddSubscriber(this); }
    ~CLogLines() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int slot, int) override
    {
        lines.push_back(TheNorvLog().GetEntryCode(slot) + " " + message);
    }
    std::vector<std::string> lines;
};

// The main frame's side of the run state, as the settings-lock rule reads it.
class CTestEnvironment : public ITrackModeEnvironment {
public:
    VideoConfigState GetVideoConfig() const override { return TheVideoConfig(); }
    bool AreCamerasRunning() const override { return false; }
    bool AreFilesActive() const override { return false; }
    void RestartPhotometryGraphs() override {}
    bool HasCurrentExperiment() const override { return MainExperimentList().GetCurrentExperiment() != nullptr; }
    bool CurrentExperimentHasRecordedSessions() const override
    {
        return MainExperimentList().CurrentExperimentHasRecordedSessions();
    }
    bool AreSessionsViewedAsRecorded() const override { return false; }
    bool IsLedTestModeOn() const override { return false; }
    bool IsFiberWindowPositioningOn() const override { return false; }
};

// A current experiment in the main list, with one recorded session when asked; removed again
// at the end.
class ScopedExperiment {
public:
    explicit ScopedExperiment(bool recorded)
    {
        auto e = std::make_unique<QVX_Experiment>();
        auto session = std::make_unique<QVX_Trial>();
        session->m_recordedFileCount = recorded ? 1 : 0;
        e->m_sessions.push_back(std::move(session));
        MainExperimentList().m_experiments.push_back(std::move(e));
        MainExperimentList().SetCurrentExperimentIndex(MainExperimentList().GetExperimentCount() - 1);
    }
    ~ScopedExperiment()
    {
        MainExperimentList().m_experiments.pop_back();
        MainExperimentList().SetCurrentExperimentIndex(-1);
    }
    ScopedExperiment(const ScopedExperiment&) = delete;
    ScopedExperiment& operator=(const ScopedExperiment&) = delete;
};

// A track-mode controller of the running edition, installed for the scope.
class ScopedTrackMode {
public:
    explicit ScopedTrackMode(const CVantorEdition& e) : controller(e, &environment) { SetTrackModeController(&controller); }
    ~ScopedTrackMode() { SetTrackModeController(nullptr); }
    ScopedTrackMode(const ScopedTrackMode&) = delete;
    ScopedTrackMode& operator=(const ScopedTrackMode&) = delete;
    CTestEnvironment environment;
    CTrackModeController controller;
};

class PaneFixture : public propbase_test::EditionFixture {
protected:
    PaneFixture()
    {
        SetPaneHost(&host_);
        winApp_.SetPrompts(&prompts_);
        parent_.resize(400, 600);
        parent_.show();
    }
    ~PaneFixture() override
    {
        winApp_.SetPrompts(nullptr);
        SetPaneHost(nullptr);
        TheVideoConfig() = savedConfig_;
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    CRecordingHost host_;
    ui::CWinApp winApp_{"Pane Test"};
    ui::ScriptedPrompts prompts_;
    QWidget parent_;
    VideoConfigState savedConfig_ = TheVideoConfig();
};

} // namespace propglobal_test
