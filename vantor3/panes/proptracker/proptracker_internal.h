// Helpers shared by the Tracking pane's source files (not part of its interface).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "vantor3/core/edition.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

class CTrackModeController;
class QVX_ExperimentList;
class QVX_SourceProcessor;

namespace trk {

// The edition of the installation (the sources' edition when there is no application object).
const CVantorEdition& Edition();
// Experiment editions: the photometry editions and the experiment-workflow edition.
bool IsExperimentEdition();
// Editions whose connection and additional marker rows are refreshed.
bool IsConnectionAwareEdition();
// The current tracking mode (0 without a controller).
int CurrentTrackingMode();
// The behaviour sources that exist with a processor, in slot order.
std::vector<int> BehaviourSources();
// How to set the body tracker's "Threshold" row, the start of its description.
inline constexpr const char* kBodyThresholdHelp =
    "With \"ShowContours\" selected, adjust the threshold so that the object countours correspond with the image "
    "of the tracked object as closely as possible. Camera brightness and contrast may also require adjustment.";
// The description of the body tracker's "Threshold" row: how to set it, then which pixels count
// as the object for the polarity (object darker or brighter than the background, or the
// difference from the background image) and the threshold now set.
std::string BodyThresholdDescription(const QVX_SourceProcessor& p);

// printf-style text with one number.
inline std::string Fmt(const char* format, int n)
{
    char text[256];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

inline COLORREF ToColorRef(QVX_Rgb c) { return RGB(c.r, c.g, c.b); }
inline QVX_Rgb FromColorRef(COLORREF c)
{
    return {static_cast<std::uint8_t>(GetRValue(c)), static_cast<std::uint8_t>(GetGValue(c)),
            static_cast<std::uint8_t>(GetBValue(c))};
}
inline void SetSwatch(shell::CQVXCustomColorCheckBoxItem* item, QVX_Rgb c)
{
    if (item != nullptr)
        item->SetColor(c.r, c.g, c.b);
}
inline QVX_Rgb SwatchOf(const shell::CQVXCustomColorCheckBoxItem* item)
{
    return {item->GetRed(), item->GetGreen(), item->GetBlue()};
}

// Slider values arrive as floating-point numbers and are truncated toward zero.
inline int SliderInt(const ui::CPropertyGridItem* item)
{
    auto* s = dynamic_cast<const shell::CQVXCustomSliderItem*>(item);
    return s != nullptr ? static_cast<int>(s->GetValue()) : 0;
}

} // namespace trk

// Ignores the notifications of the window's own writes for a scope.
class CPropWndTracker::Quiet {
public:
    explicit Quiet(CPropWndTracker& w) : w_(w) { ++w_.m_quiet; }
    ~Quiet() { --w_.m_quiet; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    CPropWndTracker& w_;
};
