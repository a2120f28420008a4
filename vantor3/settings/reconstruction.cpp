/*
 * Carries the active flags of a view's LEDs or markers from its source processor to the 3D
 * reconstruction through a local array.
 */
#include "vantor3/settings/reconstruction.h"

#include "vantor3/processing/sourceprocessor.h"

#include <array>
#include <cstddef>

namespace settings {

void EnableInReconstruction(CMetr3D& m, QVX_SourceProcessor& p, int view, int count, bool leds)
{
    // Sized by kMarkers and indexed without a check, so count must not exceed it.
    std::array<bool, QVX_MarkerTrackerSettings::kMarkers> on{};
    {
        QVX_ProcessorLock hold(p);
        for (int i = 0; i < count; ++i)
            on[static_cast<std::size_t>(i)] = leds ? p.IsLedActive(i) : p.IsMarkerActive(i);
    }
    EnterCriticalSection(&m.reconstructionLock);
    for (int i = 0; i < count; ++i)
        m.SetMarkerEnabled(view, i, on[static_cast<std::size_t>(i)]);
    LeaveCriticalSection(&m.reconstructionLock);
}

} // namespace settings
