// The main window's default pane layouts and pane groups.
//
// Four groups of panes depend on the edition (tracking, events, 3D, behaviour). The default
// layouts are built from nothing when no saved layout can be used: one photometry source, one
// behavioural or file source, several sources, the two- and the three-wavelength photometry
// editions, and a fallback when no source is active. Each builder is a sequence of operations on
// the docking kit (dock a pane on a side of the frame or of another pane, tab a pane into another
// pane's container, hold a pane at a fixed width for one layout pass and free it again,
// normalise the splitters, show a pane in front), written here against ILayoutKit so that the
// frame runs them on its docking panes and tests run them on a recording kit.
//
// UI thread only.
#pragma once

#include <array>
#include <vector>

#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/mainfrm_video.h"

// The groups an edition offers.
struct PaneGroups {
    bool tracking = false;
    bool events = false;
    bool d3 = false;
    bool behaviour = false;
    bool operator==(const PaneGroups&) const = default;
};
// The first edition row whose accessor holds decides (D, E, F, J, I, photometry, none).
PaneGroups OfferedPaneGroups(const CVantorEdition& edition);
// The editions with the Experiments and Sessions panes (photometry, or flag I without 3D).
bool IsExperimentEdition(const CVantorEdition& edition);

// The panes ApplyDockingLayout removes when the edition does not offer their group, and the
// panes whose own toolbars follow the main window's text-below-icons option afterwards.
std::vector<int> PanesOfMissingGroups(const PaneGroups& offered);
std::vector<int> PanesSyncingTextBelowIcons();

// Docking sides, numbered as the frame's AddDockingPane takes them.
enum class LayoutSide { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// The docking operations of the builders, by pane id. A pane that is not registered yet is made
// by the pane factory the first time an operation docks or tabs it; a pane the factory cannot
// make is skipped (every later operation on it does nothing, and a pane docked beside it docks
// at the frame's edge instead).
class ILayoutKit {
public:
    virtual ~ILayoutKit() = default;
    // True when a pane with this id is registered.
    virtual bool HasPane(int paneId) = 0;
    // Docks the pane on `side` of `neighbourId`'s pane, or at the frame's edge for 0 (or a
    // neighbour that is missing).
    virtual void Dock(int paneId, LayoutSide side, int neighbourId = 0) = 0;
    // Docks the pane on the right, then puts it as a tab into the container of `targetId`.
    virtual void Tab(int paneId, int targetId) = 0;
    // Minimum track size (width, 0), maximum (width, 32767), then one layout pass for the pane.
    virtual void Hold(int paneId, int width) = 0;
    // Minimum track size (32, 0), maximum (32767, 32767).
    virtual void Free(int paneId) = 0;
    virtual void Normalise() = 0;
    virtual void RecalcLayout() = 0;
    // Shows the pane with the focus: it becomes the selected tab of its container.
    virtual void Show(int paneId) = 0;
    // The frame's client width.
    virtual int ClientWidth() = 0;
};

// What the builders read of the frame's state.
struct LayoutInputs {
    CVantorEdition edition;
    VideoConfiguration config = VideoConfiguration::None;
    std::array<bool, kMaxVideoSources> flags{};  // the camera-on or file-on flags of the config
    int activeCount = 0;                         // cameras on or files on
    int sourceCount = kMaxVideoSources;          // configured sources
    std::array<bool, kMaxVideoSources> exists{};
    std::array<bool, kMaxVideoSources> behavioural{};  // QVX_Source::IsBehavioral
    std::array<bool, kMaxVideoSources> photometry{};   // QVX_Source::IsPhotometry
    PhotometryViewAssignment roles;
    // The current experiment shows its fibers' (F - F0)/F0 graphs (a three-wavelength
    // experiment of the first photometry kind, a two-wavelength one of the second): they stand
    // below their raw graphs.
    bool computedGraphs = false;
    // The window's screen is low (under 900 px of room, a 1366 x 768 laptop screen): the
    // computed graphs stand behind their raw graphs' tabs and Event Statistics joins the Track
    // Group View's tabs, so that the views' column keeps room for what is in front.
    bool compact = false;

    PaneGroups Groups() const { return OfferedPaneGroups(edition); }
    bool Experiment() const { return IsExperimentEdition(edition); }
    bool Files() const { return config == VideoConfiguration::Files; }
};

// Which builder the dispatch chose.
enum class DefaultLayoutKind { SingleSource, ThreeWavelength, TwoWavelength, MultiSource, Fallback };
// Chooses and runs the builder (the single-source case runs BuildSingleSourceLayout).
DefaultLayoutKind BuildDefaultLayout(ILayoutKit& kit, const LayoutInputs& in);
// The dispatch's choice alone.
DefaultLayoutKind ChooseDefaultLayout(const LayoutInputs& in);

void BuildSingleSourceLayout(ILayoutKit& kit, const LayoutInputs& in);
void BuildFallbackLayout(ILayoutKit& kit, const LayoutInputs& in);
void BuildPhotometrySourceLayout(ILayoutKit& kit, const LayoutInputs& in, int source);
void BuildBehaviorSourceLayout(ILayoutKit& kit, const LayoutInputs& in, int source);
void BuildMultiSourceLayout(ILayoutKit& kit, const LayoutInputs& in);
void BuildThreeWavelengthLayout(ILayoutKit& kit, const LayoutInputs& in);
void BuildTwoWavelengthLayout(ILayoutKit& kit, const LayoutInputs& in);
