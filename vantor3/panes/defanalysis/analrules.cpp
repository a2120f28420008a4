/*
 * Turns the analysis panes' data into selections, rules, names and chart content without touching
 * a window. A check box id is unpacked into a ChartSelection, which is validated against the
 * element list and can be packed back into an id. Toolbar rules depend solely on the snapshot
 * passed in. Chart content is built in two steps: BuildSeries creates the series and sets
 * valueAxis, and FillSeriesPoints does nothing until that is set. Nothing is remembered between
 * calls except in the structures the caller owns.
 */
#include "vantor3/panes/defanalysis/analrules.h"

#include "vantor3/core/coreutils.h"
#include "vantor3/core/paths.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"

#include <cstdio>
#include <cstdlib>

namespace defanal {

// Entries and latency read as false for a global element whatever its fields hold, so callers need
// no kind test of their own.
bool ElementFlag(const QVX_AnalElemBasic& e, int parameter)
{
    switch (parameter) {
    case 0:
        return e.m_time != 0;
    case 1:
        return e.m_trackLength != 0;
    case 2:
        return e.m_speed != 0;
    case 3:
        return e.GetKind() != QVX_AnalElemBasic::kGlobal && e.m_entries != 0;
    case 4:
        return e.GetKind() != QVX_AnalElemBasic::kGlobal && e.m_latency != 0;
    default:
        return false;
    }
}

// Stores exactly 1 or 0 and ignores a parameter outside 0 to 4. The element's kind is not tested
// here; ElementFlag does that when reading.
void SetElementFlag(QVX_AnalElemBasic& e, int parameter, bool on)
{
    const std::uint8_t v = on ? 1 : 0;
    switch (parameter) {
    case 0:
        e.m_time = v;
        break;
    case 1:
        e.m_trackLength = v;
        break;
    case 2:
        e.m_speed = v;
        break;
    case 3:
        e.m_entries = v;
        break;
    case 4:
        e.m_latency = v;
        break;
    default:
        break;
    }
}

// Catches selections that have gone stale. If zone 3 was selected at position 2 and the list now
// has zone 4 there, m_index differs from s.zone and the selection is invalid. The bounds are
// tested first because GetElement needs a position inside the list.
bool IsSelectionValid(const ChartSelection& s, const QVX_AnalElemList& list)
{
    if (s.element < 0 || s.parameter < 0 || static_cast<std::size_t>(s.element) >= list.GetCount())
        return false;
    const QVX_AnalElemBasic* e = list.GetElement(static_cast<std::size_t>(s.element));
    switch (s.kind) {
    case 0:
        return s.parameter <= 2 && ElementFlag(*e, s.parameter);
    case 1:
        return e->GetKind() == QVX_AnalElemBasic::kZone && e->m_index == s.zone && ElementFlag(*e, s.parameter);
    case 2:
        return e->GetKind() == QVX_AnalElemBasic::kSequence && e->m_index == s.sequence &&
               ElementFlag(*e, s.parameter);
    default:
        return false;
    }
}

// Every rejection comes before the first write to s. For example, kind 2, code 105 and number 7
// give parameter 105 - 102 = 3, so ticking selects zone 7 with s.kind 1. The kinds in s are one
// lower than those in the id.
bool SelectionFromRow(PackedId id, bool checked, const QVX_AnalElemList& list, ChartSelection& s)
{
    const std::uint32_t kind = PackedIdKind(id);
    const int code = static_cast<int>(PackedIdBits20To27(id));
    const int n = static_cast<int>(PackedIdLow20(id));
    const int parameter = code - static_cast<int>(kCodeFirstParameter);
    if (kind == kKindGlobal) {
        if (parameter < 0 || parameter >= kGlobalParameterCount)
            return false;
        s.zone = -1;
        s.sequence = -1;
        if (checked) {
            // Relies on the global element being first in the list.
            s.element = 0;
            s.kind = 0;
            s.parameter = parameter;
        } else {
            s.element = -1;
            s.parameter = -1;
        }
        return true;
    }
    if (kind != kKindZone && kind != kKindSequence)
        return false;
    if (parameter < 0 || parameter >= kParameterCount)
        return false;
    // Unticking drops the selection whichever box it named. Clear leaves kind as it was, but
    // element -1 is enough to make the selection invalid.
    if (!checked) {
        s.Clear();
        return true;
    }
    if (kind == kKindZone) {
        s.element = list.FindZoneElement(n);
        s.kind = 1;
        s.zone = n;
        s.sequence = -1;
    } else {
        s.element = list.FindSequenceElement(n);
        s.kind = 2;
        s.sequence = n;
        s.zone = -1;
    }
    s.parameter = parameter;
    return true;
}

// The reverse of SelectionFromRow. The kind and number come from the element itself, so zone 7
// with parameter 3 gives code 105 and number 7.
std::optional<PackedId> SelectedCheckBoxId(const ChartSelection& s, const QVX_AnalElemList& list)
{
    if (!IsSelectionValid(s, list))
        return std::nullopt;
    const QVX_AnalElemBasic* e = list.GetElement(static_cast<std::size_t>(s.element));
    const std::uint32_t code = kCodeFirstParameter + static_cast<std::uint32_t>(s.parameter);
    switch (e->GetKind()) {
    case QVX_AnalElemBasic::kGlobal:
        return MakePackedId4x8x20(kKindGlobal, code, 0);
    case QVX_AnalElemBasic::kZone:
        return MakePackedId4x8x20(kKindZone, code, static_cast<std::uint32_t>(e->m_index));
    default:
        return MakePackedId4x8x20(kKindSequence, code, static_cast<std::uint32_t>(e->m_index));
    }
}

// Text numbers come from the slot, while values count only active slots. With slots 0 and 2 of
// three active and 2 selected, the list is N/A = 1, LED 1 = 2, LED 3 = 3, and *selectedValue is 3.
// A value therefore does not identify an object; ObjectOfChoiceText reads the text instead.
std::vector<ObjectChoice> MakeObjectChoices(const std::vector<bool>& active, bool markers, int selected,
                                            int* selectedValue)
{
    std::vector<ObjectChoice> out;
    out.push_back({"N/A", 1});
    int remembered = 1;
    int value = 2;
    for (std::size_t k = 0; k < active.size(); ++k) {
        if (!active[k])
            continue;
        char text[32];
        std::snprintf(text, sizeof text, markers ? "Marker %d" : "LED %d", static_cast<int>(k) + 1);
        out.push_back({text, value});
        if (static_cast<int>(k) == selected)
            remembered = value;
        ++value;
    }
    if (selectedValue != nullptr)
        *selectedValue = remembered;
    return out;
}

// "Marker 12" gives 11. "N/A" stops at its first letter, atoi returns 0 and the result is -1, the
// number for no object.
int ObjectOfChoiceText(const std::string& text, bool markers)
{
    const std::string prefix = markers ? "Marker " : "LED ";
    std::size_t k = 0;
    while (k < text.size() && prefix.find(text[k]) != std::string::npos)
        ++k;
    return std::atoi(text.c_str() + k) - 1;
}

CommandRule AnalCommandRule(UINT id, const AnalCommandState& s)
{
    const bool cameras = s.configuration == 1;
    const bool files = s.configuration == 2;
    const bool idle = !s.computing;
    const bool noUpdate = !s.sessionUpdate;
    const bool notRecording = !s.allActiveRecording;
    // liveFree includes filesFree, so live recording adds a further limit to the shared ones.
    const bool filesFree = !s.allActiveRecording && s.mainWindow && !s.wizardRunning && !s.liveCommandLock;
    const bool liveFree = !s.allLiveRecordStarted && filesFree;
    const bool notArmed = !s.armed;
    CommandRule r;
    // With configuration 0 neither branch runs and enabled stays unset.
    auto decide = [&](bool common, bool camerasRule, bool filesRule) {
        if (cameras)
            r.enabled = common && camerasRule;
        else if (files)
            r.enabled = common && filesRule;
    };
    switch (id) {
    case 33344:
        decide(s.experiment && idle && s.results && s.groups && noUpdate, liveFree, notRecording && s.analysing);
        break;
    case 33358:
        decide(s.experiment && idle && s.results && s.groups && noUpdate, liveFree && s.groupingDescr >= 0,
               notRecording && s.groupingDescr >= 0 && s.analysing);
        break;
    case 33342:
        decide(s.experiment && idle, notArmed && liveFree, s.analysing && filesFree);
        break;
    case 33312:
        // Needs idle where the next case needs computing, so the two are not visible together.
        // While this one is hidden its enabled state is left unset.
        r.visible = idle && (!files || s.analysing);
        if (*r.visible)
            decide(s.experiment && idle && noUpdate && s.elementsNotEmpty, notArmed && liveFree,
                   filesFree && s.analysing);
        break;
    case 33340:
        r.visible = s.computing;
        r.enabled = true;
        break;
    case 33304:
        // Outside the cameras configuration this rule can only disable; when nothing forbids the
        // command, enabled stays unset.
        if (cameras)
            r.enabled = s.experiment && idle && notArmed && liveFree && s.hasDescriptors;
        else if (!s.experiment || !idle || !s.hasDescriptors || !s.analysing)
            r.enabled = false;
        break;
    case 33313:
    case 33357:
        decide(s.experiment && idle && s.results && noUpdate, liveFree, notRecording && s.analysing);
        break;
    case 33305: {
        const bool common = s.experiment && s.hasSessions && idle;
        r.enabled = cameras ? common && notArmed && liveFree : common;
        break;
    }
    case 33375:
        r.visible = false;
        break;
    default:
        break;
    }
    return r;
}

std::string ResultsFolder(const std::string& root, const std::string& experiment)
{
    return FolderPath(root, experiment, "Results");
}

std::string ProposedExportName(const std::string& folder, const std::string& experiment, const std::string& overlay,
                               bool statistics)
{
    return JoinPath(folder, experiment + "_" + overlay + (statistics ? "_Stat.csv" : ".csv"));
}

// Ten series use one column, 11 to 20 use two, and from 21 on the legend is hidden.
void ChartContent::ApplyLegendRule()
{
    const std::size_t n = series.size();
    legendVisible = n <= 20;
    legendColumns = n <= 10 ? 1 : 2;
}

// Appends to the series already there, so clear them before a rebuild or every group appears
// twice. If there are still no series, it returns with valueAxis unchanged.
void ChartContent::BuildSeries(const std::vector<const QVX_Group*>& groups, bool groupedByDescriptor)
{
    for (const QVX_Group* g : groups)
        series.push_back({g->m_name, {}});
    if (series.empty())
        return;
    ApplyLegendRule();
    xTitleVisible = true;
    xTitle = groupedByDescriptor ? "Groups" : "Sessions";
    valueAxis = true;
    yTitleVisible = true;
    yTitle.clear();
    scrolling = true;
}

// Pairs groups with series by position, so the series must come from the same group order. Points
// are appended, hence RemoveAllPoints before a refill. A mean of 12.34567 is stored as 12.346.
void ChartContent::FillSeriesPoints(const std::vector<const QVX_Group*>& groups, int element, int parameter)
{
    if (!valueAxis)
        return;
    if (element < 0 || parameter < 0) {
        yTitle = "No data";
        return;
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const QVX_Group* g = groups[i];
        const bool has = static_cast<std::size_t>(element) < g->m_results.size() && parameter < kParameterCount;
        if (!has) {
            // A first group without this result ends the fill, since it also supplies the axis
            // title. A later one is skipped and its series stays empty, which keeps the others in
            // place.
            if (i == 0)
                return;
            continue;
        }
        const QVX_GroupStat& st = g->m_results[static_cast<std::size_t>(element)].stats[static_cast<std::size_t>(parameter)];
        if (i == 0)
            yTitle = st.longLabel;
        if (i < series.size())
            series[i].points.push_back({" ", RoundToDecimals(st.mean, 3)});
    }
    ApplyLegendRule();
}

void ChartContent::RemoveAllPoints()
{
    for (ChartSeries& s : series)
        s.points.clear();
}

void ChartContent::ClearAllSeries()
{
    RemoveAllPoints();
    series.clear();
    valueAxis = false;
}

// One hour, 2 minutes and 3 seconds give 3723.0. Run this after changing the fields and before
// IsAcceptable, which compares the computed times and rejects equal ones.
void AnalysisInterval::ComputeTimes()
{
    beginTime = beginHours * 3600.0 + beginMinutes * 60.0 + beginSeconds;
    endTime = endHours * 3600.0 + endMinutes * 60.0 + endSeconds;
}

bool AnalysisInterval::IsAcceptable() const
{
    return wholeSession != 0 || beginTime < endTime;
}

// With a maximum of 59, "75" returns 59 and sets *shown to "59". Empty text reads as 0. An
// accepted number resets *shown, so an old correction is not applied again.
int ClampIntervalText(const std::string& text, int maximum, std::optional<std::string>* shown)
{
    const int value = std::atoi(text.c_str());
    if (value > maximum) {
        if (shown != nullptr)
            *shown = std::to_string(maximum);
        return maximum;
    }
    if (shown != nullptr)
        shown->reset();
    return value;
}

} // namespace defanal
