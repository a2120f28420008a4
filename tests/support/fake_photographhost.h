// FakePhotoGraphHost: the photometry graph views' host for unit tests. It answers from the live
// processor (fiber records, readiness, stored frames, range resets), with no recording clock, no
// stored input events, playback playing, no trigger-box line on and no Visualizations pane. A
// test's host derives from it and overrides what it drives.
#pragma once

#include <vector>

#include "vantor3/panes/photographview.h"
#include "vantor3/processing/sourceprocessor.h"

class FakePhotoGraphHost : public IPhotoGraphHost {
public:
    double GetElapsedSeconds(QVX_SourceProcessor& /*p*/) override { return 0.0; }
    void ReadFiberRecords(QVX_SourceProcessor& p, std::vector<QVX_PhotoFiberRecord>& out) override
    {
        ReadProcessorFiberRecords(p, out);
    }
    bool IsDffReady(QVX_SourceProcessor& p, int i) override { return p.IsDffReady(i); }
    bool IsDffReadyForAll(QVX_SourceProcessor& p) override { return p.IsDffReadyForAll(); }
    int GetStoredFrameCount(QVX_SourceProcessor& p) override { return p.GetStoredFrameCount(); }
    double GetLastStoredFrameTime(QVX_SourceProcessor& p) override { return p.GetLastStoredFrameTime(); }
    double LoadStoredPhotometryFrame(QVX_SourceProcessor& p, int frame) override
    {
        return p.LoadStoredPhotometryFrame(frame);
    }
    void LoadStoredInputEventStates(int /*frame*/) override {}
    void ResetPhotometryRange(QVX_SourceProcessor& p) override { p.ResetPhotometryRange(); }
    void ResetPhotometryOffsetGain(QVX_SourceProcessor& p) override { p.ResetPhotometryOffsetGain(); }
    int GetFilePlaybackState() override { return 0; }
    void SetFilePlaybackState(int /*state*/) override {}
    bool GetDigitalInputState(int /*line*/) override { return false; }
    bool IsPhotoVisualPaneOpen(int /*source*/) override { return false; }
    void SetVisualAutoYCheck(int /*source*/, bool /*computedGraph*/, bool /*on*/) override {}
};
