// The rules of the analysis panes that need no window: the chart selection and its validity,
// the ids of the parameter check boxes, the object choices, the enabling rules of the analysis
// toolbar, the proposed export names, the bar chart's content, and the analysis interval's
// field checks.
//
// Threads: user-interface thread.
#pragma once

#include "platform/win/windef.h"
#include "vantor3/core/packedid.h"

#include <optional>
#include <string>
#include <vector>

class QVX_AnalElemBasic;
class QVX_AnalElemList;
class QVX_Group;

namespace defanal {

// ---- item ids of the analysis parameters grid: MakePackedId4x8x20(kind, code, number) ----------
enum AnalItemKind : std::uint32_t { kKindObject = 0, kKindGlobal = 1, kKindZone = 2, kKindSequence = 3 };
constexpr std::uint32_t kCodeObjectCategory = 0;
constexpr std::uint32_t kCodeGlobalCategory = 1;
constexpr std::uint32_t kCodeZoneCategory = 2;
constexpr std::uint32_t kCodeSequenceCategory = 3;
constexpr std::uint32_t kCodeObject = 100;
constexpr std::uint32_t kCodeAvailableObjects = 101;
// Check box of parameter p: code 102 + p (0 duration or time, 1 track length, 2 average speed,
// 3 entries or occurrences, 4 latency).
constexpr std::uint32_t kCodeFirstParameter = 102;
constexpr int kParameterCount = 5;
constexpr int kGlobalParameterCount = 3;

// The pane's chart selection.
struct ChartSelection {
    int element = -1;   // position in the analysis element list
    int parameter = -1; // 0 to 4
    int kind = 0;       // 0 global element, 1 zone element, 2 sequence element
    int zone = -1;
    int sequence = -1;
    void Clear()
    {
        element = parameter = zone = sequence = -1;
    }
};

// The element's compute flag of parameter p (0..4); false outside.
bool ElementFlag(const QVX_AnalElemBasic& element, int parameter);
void SetElementFlag(QVX_AnalElemBasic& element, int parameter, bool on);

// The selection names an element at its recorded kind and number whose flag of the selected
// parameter is set.
bool IsSelectionValid(const ChartSelection& selection, const QVX_AnalElemList& list);
// The selection after the user ticked, unticked or selected the check box `id` (kinds 1 to 3,
// codes 102 to 106); false when the row is not such a check box (the selection is unchanged).
bool SelectionFromRow(PackedId id, bool checked, const QVX_AnalElemList& list, ChartSelection& selection);
// The id of the check box a valid selection names; nothing for an invalid one.
std::optional<PackedId> SelectedCheckBoxId(const ChartSelection& selection, const QVX_AnalElemList& list);

// ---- "     Available Objects" --------------------------------------------------------------
struct ObjectChoice {
    std::string text;
    int value = 1;
};
// "N/A" = 1, then "LED %d" (or "Marker %d") for every active object in order with values 2,
// 3, ...; *selectedValue is the value of the selected object's choice, 1 when it has none.
std::vector<ObjectChoice> MakeObjectChoices(const std::vector<bool>& active, bool markers, int selected,
                                            int* selectedValue);
// The object number of a chosen entry: the leading characters that belong to the set of the
// prefix's characters ("LED " or "Marker ") dropped, the rest read as a decimal number, minus 1.
int ObjectOfChoiceText(const std::string& text, bool markers);

// ---- the toolbar's update rules ---------------------------------------------------------------
struct AnalCommandState {
    int configuration = 0;        // 1 Cameras, 2 Files
    bool experiment = false;      // a current experiment
    bool computing = false;       // the computation-running flag
    bool results = false;         // results ready
    bool sessionUpdate = false;   // a session-update job runs
    bool groups = false;          // at least one session group
    bool analysing = false;       // session mode not 0
    bool allActiveRecording = false;
    bool allLiveRecordStarted = false;
    bool mainWindow = true;
    bool wizardRunning = false;
    bool liveCommandLock = false;
    bool armed = false;
    int groupingDescr = -1;
    bool hasDescriptors = false;
    bool hasSessions = false;
    bool elementsNotEmpty = false;
};
struct CommandRule {
    std::optional<bool> enabled;
    std::optional<bool> visible;
};
// The rule for one of the ten commands (ids 33342, 33304, 33312, 33340, 33305, 33313, 33357,
// 33344, 33358, 33375); an unset field leaves the state to the class library.
CommandRule AnalCommandRule(UINT id, const AnalCommandState& state);

// ---- export names -----------------------------------------------------------------------------
// The experiment's "Results" folder root/name/Results/ (FolderPath: the root with or without its
// final separator).
std::string ResultsFolder(const std::string& root, const std::string& experiment);
// "<experiment>_<overlay>.csv" or "..._Stat.csv" in the folder.
std::string ProposedExportName(const std::string& resultsFolder, const std::string& experiment,
                               const std::string& overlay, bool statistics);

// ---- the chart's content --------------------------------------------------------------------
struct ChartPoint {
    std::string argument;
    double value = 0.0;
};
struct ChartSeries {
    std::string name;
    std::vector<ChartPoint> points;
};
struct ChartContent {
    std::vector<ChartSeries> series;
    bool titleAdded = false;
    bool legendVisible = true;
    int legendColumns = 1;
    bool xTitleVisible = false;
    std::string xTitle;
    bool valueAxis = false;     // the value axis is remembered (series were built)
    bool yTitleVisible = false;
    std::string yTitle;
    bool scrolling = false;

    // One series per group named after it; legend, axis titles. groupedByDescriptor: the
    // current experiment groups its sessions by a descriptor (or there is none).
    void BuildSeries(const std::vector<const QVX_Group*>& groups, bool groupedByDescriptor);
    // The mean of the selected element's parameter per group, rounded to 3 decimals.
    void FillSeriesPoints(const std::vector<const QVX_Group*>& groups, int element, int parameter);
    void RemoveAllPoints();
    // Removes every series and forgets the value axis.
    void ClearAllSeries();
    void ApplyLegendRule();
};

// ---- the analysis interval -----------------------------------------------------------------
struct AnalysisInterval {
    std::uint8_t wholeSession = 1;
    int beginHours = 0, beginMinutes = 0, beginSeconds = 0;
    double beginTime = 0.0;
    int endHours = 0, endMinutes = 1, endSeconds = 0;
    double endTime = 60.0;
    void ComputeTimes();
    // The interval may be stored: whole session, or begin before end.
    bool IsAcceptable() const;
};
// The number an edit holds after the user typed `text` (a decimal number of digits): above
// `maximum` the text becomes the maximum. Returns the number; *shown is the edit's new text
// when it must change.
int ClampIntervalText(const std::string& text, int maximum, std::optional<std::string>* shown);

} // namespace defanal
