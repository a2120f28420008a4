// FakeVideoEditLink: the video views' edit link for unit tests: no Scene pane is open, no job or
// test mode runs, and the editing target stays the view's own. A test's link derives from it and
// overrides what it watches.
#pragma once

#include <cstdint>
#include <string>

#include "vantor3/panes/videoview.h"

class FakeVideoEditLink : public IVideoEditLink {
public:
    void LoadEditTarget(CVideoView& /*view*/) override {}
    void StoreEditTarget(const CVideoView& /*view*/) override {}
    bool IsScenePaneOpen(int /*view*/) override { return false; }
    void AddLastShapeRow(int /*view*/, int /*zone*/) override {}
    void SelectArenaRow(int /*view*/) override {}
    void SelectArenaShapeRow(int /*view*/, int /*shape*/) override {}
    void SelectZoneRow(int /*view*/, int /*zone*/, bool /*expand*/) override {}
    void SelectZoneShapeRow(int /*view*/, int /*zone*/, int /*shape*/) override {}
    bool IsArenaRowSelected(int /*view*/) override { return false; }
    void RemoveShapeRows(int /*view*/, int /*zone*/, int /*shape*/) override {}
    void RefreshShapeRows(int /*view*/, int /*zone*/) override {}
    void RefreshScene(int /*view*/, int /*zone*/) override {}
    void DeleteSelectedFiber(int /*view*/) override {}
    int InsertFiber(int /*view*/, const FiberDress& /*dress*/) override { return -1; }
    void PrintCaptureLog(const char* /*code*/, const char* /*text*/) override {}
    void SetSceneItemText(int /*view*/, std::uint32_t /*itemId*/, const std::string& /*text*/) override {}
    void ZoneEventsChanged(int /*view*/, int /*zone*/) override {}
    void UpdateOverlaySettingsRecord(std::uint16_t /*type*/, int /*view*/, int /*zone*/, int /*shape*/) override {}
    void SaveOverlaySettings() override {}
    void StartSessionUpdateJob(int /*kind*/, int /*zone*/, int /*shape*/) override {}
    void ShapesEditedWhileAnalyzing(int /*view*/) override {}
    bool IsSessionUpdateJobRunning() override { return false; }
    bool IsBackgroundJobRunning() override { return false; }
    bool AreSessionsViewedAsRecorded() override { return false; }
    bool AreSessionsAnalyzed() override { return false; }
    bool IsLedTestModeOn() override { return false; }
    bool IsFiberWindowPositioningOn() override { return false; }
    bool IsStartCountdownRunning() override { return false; }
};
