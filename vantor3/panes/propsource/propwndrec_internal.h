// What the files of the Source pane share: the running edition, the trigger box when one is
// made, and small item casts. UI thread only.
#pragma once

#include "vantor3/core/edition.h"
#include "platform/ui/uidef.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/processing/trackersettings.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace propsource {

// Photometry colouring of the items (not the categories): value and caption backgrounds.
constexpr COLORREF kPhotometryValueBack = RGB(198, 238, 255);
constexpr COLORREF kPhotometryCaptionBack = RGB(138, 221, 255);
constexpr COLORREF kLedOffColor = RGB(255, 0, 0);
constexpr COLORREF kAdjustButtonColor = RGB(220, 233, 255);

// A COLORREF as the processor's colour bytes.
inline QVX_Rgb RgbOf(COLORREF c)
{
    return QVX_Rgb{static_cast<std::uint8_t>(GetRValue(c)), static_cast<std::uint8_t>(GetGValue(c)),
                   static_cast<std::uint8_t>(GetBValue(c))};
}

// The application's edition, or the sources' one when no application object lives (tests).
const CVantorEdition& Edition();
// The process's trigger box; null before it is made.
QVX_TrigBox* TrigBox();
bool IsTrigBoxOpen();

template <class T>
T* As(ui::CPropertyGridItem* item)
{
    return dynamic_cast<T*>(item);
}

// Holds the trigger-box lock for a scope (nothing without a box).
class TrigBoxLock {
public:
    TrigBoxLock() : box_(TrigBox())
    {
        if (box_)
            EnterCriticalSection(&box_->m_lock);
    }
    ~TrigBoxLock()
    {
        if (box_)
            LeaveCriticalSection(&box_->m_lock);
    }
    TrigBoxLock(const TrigBoxLock&) = delete;
    TrigBoxLock& operator=(const TrigBoxLock&) = delete;

private:
    QVX_TrigBox* box_;
};

} // namespace propsource
