// FakeReconstructionHost: the 3D reconstruction's view of the sources for unit tests, answering
// every entry of IReconstructionHost neutrally (no tracking mode, no display frame, no sync slot,
// no usable file view). A test's fake derives from it and overrides only what it checks.
#pragma once

#include <string>
#include <vector>

#include "vantor3/devices/metr3d.h"

class FakeReconstructionHost : public IReconstructionHost {
public:
    int GetTrackingMode() const override { return 0; }
    bool IsDisplayFrame() const override { return false; }
    bool GetSyncFrame(int /*view*/, int& /*frameNumber*/, double& /*time*/) const override { return false; }
    bool IsFileViewUsable(int /*view*/) const override { return false; }
    int GetFileFrameCount(int /*view*/) const override { return 0; }
    std::string GetVideoFileName(int /*view*/) const override { return {}; }
    int GetFirstOpenFileSource() const override { return -1; }
    bool ReadVideoTrack(int /*view*/, int /*markerCount*/, std::vector<RecordedTrackFrame>& /*frames*/) override
    {
        return false;
    }
};
