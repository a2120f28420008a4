// Helpers the Scene window's files share: the id fields, the photometry tint of the rows, the
// time-threshold row (three digits), the message box, and the lookup of a source's processor and
// arena. UI thread only.
#pragma once

#include "vantor3/shell/customgriditems.h"

#include <string>

class QVX_Arena;
class QVX_BasicZOI;
class QVX_SourceProcessor;

namespace sceneitems {

// Rows added by the pane take black text on (204, 204, 255) / (238, 221, 255) in the
// photometry systems; the top-level categories keep the grid's colours.
void ApplyTint(ui::CPropertyGridItem& item);
// A warning box with the application's display name as title.
void Warn(const std::string& text);
// The zone of the source's arena, null when none (no lock taken: UI-thread reads).
QVX_BasicZOI* ZoneOf(int source, int zone);
QVX_Arena* ArenaOf(int source);
bool IsTrackingSource(int source);
bool IsFiberSource(int source);
int ZoneCountOf(int source);

// The "Time Threshold (frames)" row: up to three digits (the edit mask "000" with prompt "_");
// other text is refused and the row keeps its value.
class CThresholdItem : public shell::CQVXCustomGridItem {
public:
    explicit CThresholdItem(std::string caption);
    bool OnAfterEdit(std::string& text) override;
    // The check of a finished edit: prompt characters dropped, 1 to 3 digits kept.
    static bool CheckThresholdText(std::string& text);
};

} // namespace sceneitems
