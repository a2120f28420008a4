// The settings loaders' access to the 3D reconstruction: its lock as a scope, and the enable
// flags of a view's LEDs or markers taken from the processor's active flags.
#pragma once

#include "vantor3/devices/metr3d.h"

class QVX_SourceProcessor;

namespace settings {

// Holds the reconstruction lock of m for the scope.
class ReconstructionLock {
public:
    explicit ReconstructionLock(CMetr3D& m) : m_(m) { EnterCriticalSection(&m_.reconstructionLock); }
    ~ReconstructionLock() { LeaveCriticalSection(&m_.reconstructionLock); }
    ReconstructionLock(const ReconstructionLock&) = delete;
    ReconstructionLock& operator=(const ReconstructionLock&) = delete;

private:
    CMetr3D& m_;
};

// The reconstruction's enable flags of the view's first count LEDs (leds) or markers (count at
// most 12) take their active flags in p. The processor lock and the reconstruction lock are
// never held together: the active flags are taken first.
void EnableInReconstruction(CMetr3D& m, QVX_SourceProcessor& p, int view, int count, bool leds);

} // namespace settings
