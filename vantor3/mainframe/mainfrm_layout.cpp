/*
 * Turns the edition, the video configuration and the per-source flags into a sequence of docking
 * operations on an ILayoutKit. BuildDefaultLayout takes the kind from ChooseDefaultLayout and runs
 * the matching builder; the frame can also call the builders directly. OfferedPaneGroups decides
 * which optional panes a builder adds, and PanesOfMissingGroups gives the matching removal list.
 * No state is kept here, so a layout rests on its inputs and on the panes the kit already has.
 * Order matters throughout: a pane is docked before others are placed against it, and widths are
 * held, normalised and then freed.
 */
#include "vantor3/mainframe/mainfrm_layout.h"

#include <algorithm>

#include "vantor3/mainframe/mainfrm_panereg.h"

namespace {

using K = SourcePaneKind;

int Pane(K kind, int source) { return SourcePaneId(kind, source); }

// An index outside the array reads as false, so a source number from a caller can be tested
// without a range check of its own.
bool At(const std::array<bool, kMaxVideoSources>& a, int i)
{
    return i >= 0 && i < kMaxVideoSources && a[static_cast<std::size_t>(i)];
}

// The column width of the multi-source and wavelength layouts.
int ColumnWidth(ILayoutKit& kit, const LayoutInputs& in)
{
    // One share for each active source and one for the settings column: a client 1920 wide with
    // three active sources gives 1920 / 4 = 480. BuildDefaultLayout fills in a zero activeCount
    // first; otherwise the divisor would be 1 and the column as wide as the window.
    return kit.ClientWidth() / (in.activeCount + 1);
}

// Called at the end of the builders, because tabs added later to the left group could otherwise
// cover the pane the user should see first.
void ShowFront(ILayoutKit& kit, const LayoutInputs& in)
{
    kit.Show(in.Experiment() ? PaneId::Experiments : PaneId::GlobalConfig);
}

// Shared body of the two wavelength layouts; `three` adds the 560 view and graph 1044. The source
// numbers come from `roles`, not from the flags, so the views stand in the order 465, 410, 560,
// behaviour whatever sources hold those roles.
void BuildWavelengthLayout(ILayoutKit& kit, const LayoutInputs& in, bool three)
{
    const PaneGroups g = in.Groups();
    const PhotometryViewAssignment& r = in.roles;
    const int w = ColumnWidth(kit, in);

    kit.Dock(PaneId::Experiments, LayoutSide::Left);
    kit.Tab(PaneId::GlobalConfig, PaneId::Experiments);
    kit.Tab(PaneId::InputEvents, PaneId::GlobalConfig);
    if (g.events)
        kit.Tab(PaneId::GlobalCombo, PaneId::GlobalConfig);

    kit.Dock(PaneId::Sessions, LayoutSide::Bottom, PaneId::Experiments);
    kit.Dock(PaneId::EventStatistics, LayoutSide::Right);

    // EventStatistics is the anchor of the right-hand column. The video goes above it and the
    // Source pane below the video, which puts the Source row between the two. Later sources extend
    // each row to the right.
    kit.Dock(Pane(K::Video, r.view465), LayoutSide::Top, PaneId::EventStatistics);
    kit.Dock(Pane(K::Source, r.view465), LayoutSide::Bottom, Pane(K::Video, r.view465));
    kit.Dock(Pane(K::Video, r.view410), LayoutSide::Right, Pane(K::Video, r.view465));
    kit.Dock(Pane(K::Source, r.view410), LayoutSide::Right, Pane(K::Source, r.view465));
    // The right-hand end of each row so far. The behaviour source docks against these, so it comes
    // last with two or with three wavelengths.
    int lastVideo = Pane(K::Video, r.view410);
    int lastSource = Pane(K::Source, r.view410);
    if (three) {
        kit.Dock(Pane(K::Video, r.view560), LayoutSide::Right, Pane(K::Video, r.view410));
        kit.Dock(Pane(K::Source, r.view560), LayoutSide::Right, Pane(K::Source, r.view410));
        lastVideo = Pane(K::Video, r.view560);
        lastSource = Pane(K::Source, r.view560);
    }

    // The fiber sources' own panes. The run stops at the last wavelength source: sources beyond
    // it have no Source pane in this layout to tab into.
    const int lastFiber = std::min(in.sourceCount - 1, three ? std::max({r.view465, r.view410, r.view560})
                                                             : std::max(r.view465, r.view410));
    // With roles 465 = 0, 410 = 1, 560 = 2 and four sources, lastFiber is min(3, 2) = 2 and
    // sources 0 to 2 get their tabs. A negative view465 ends the loop before its first pass.
    for (int s = r.view465; s >= 0 && s <= lastFiber; ++s) {
        kit.Tab(Pane(K::Scene, s), Pane(K::Source, s));
        kit.Tab(Pane(K::Visualizations, s), Pane(K::Scene, s));
        if (g.events) {
            kit.Tab(Pane(K::Events, s), Pane(K::Visualizations, s));
            kit.Tab(Pane(K::Combo, s), Pane(K::Events, s));
        }
        // The tabs were added behind it, so the Source pane is brought to the front again.
        kit.Show(Pane(K::Source, s));
    }

    const int b = r.behaviour;
    kit.Dock(Pane(K::Video, b), LayoutSide::Right, lastVideo);
    kit.Dock(Pane(K::Source, b), LayoutSide::Right, lastSource);
    if (g.tracking) {
        kit.Tab(Pane(K::Tracking, b), Pane(K::Source, b));
        kit.Tab(Pane(K::Scene, b), Pane(K::Tracking, b));
    }
    // These tabs start from the Scene pane, which exists only with the tracking group. That holds
    // because each row of OfferedPaneGroups that grants events grants tracking too; a new row must
    // keep to this.
    if (g.events) {
        kit.Tab(Pane(K::Sequences, b), Pane(K::Scene, b));
        kit.Tab(Pane(K::Events, b), Pane(K::Sequences, b));
        kit.Tab(Pane(K::Combo, b), Pane(K::Events, b));
    }
    kit.Show(Pane(K::Source, b));

    // Docking on top of EventStatistics places the graphs under the Source row. From the top the
    // column then reads videos, Source panes, graphs, statistics.
    kit.Dock(1040, LayoutSide::Top, PaneId::EventStatistics);
    kit.Dock(1042, LayoutSide::Right, 1040);
    if (three)
        kit.Dock(1044, LayoutSide::Right, 1042);
    // A layout made anew (a reset, a configuration switch) keeps the computed graphs the
    // current experiment shows, each below its raw graph in the wavelength's column.
    if (in.computedGraphs) {
        // A computed graph's id is its raw graph's id plus one, so 1040 brings 1041. Graph 1044 is
        // passed over with two wavelengths, since its raw graph was not docked above.
        for (int raw : {1040, 1042, 1044}) {
            if (raw == 1044 && !three)
                continue;
            if (in.compact) {
                kit.Tab(raw + 1, raw);
                // Tabbing 1041 into 1040's container must not leave the computed graph covering
                // the raw one.
                kit.Show(raw);
            } else {
                kit.Dock(raw + 1, LayoutSide::Bottom, raw);
            }
        }
    }
    // The neighbour has to be the last graph docked: 1044 is absent with two wavelengths, and a
    // missing neighbour would send the group to the frame's edge.
    kit.Dock(PaneId::GroupTrack, LayoutSide::Right, three ? 1044 : 1042);
    kit.Tab(PaneId::AnalysisParameters, PaneId::GroupTrack);
    kit.Tab(PaneId::Chart, PaneId::AnalysisParameters);
    kit.Tab(PaneId::Table, PaneId::Chart);
    // Done only after the graphs were docked against EventStatistics in its own place. From here
    // on it belongs to the GroupTrack tabs, so in the frame's kit a VideoEdit pane docked beside
    // it lands beside GroupTrack.
    if (in.compact)
        kit.Tab(PaneId::EventStatistics, PaneId::Table);
    kit.Show(PaneId::GroupTrack);

    if (in.Files())
        kit.Dock(PaneId::VideoEdit, LayoutSide::Right, PaneId::EventStatistics);

    // The hold pins minimum and maximum to the same width, so the normalising pass cannot change
    // this column. Without the Free afterwards the user could not resize it.
    kit.Hold(PaneId::GlobalConfig, w);
    kit.Normalise();
    kit.Free(PaneId::GlobalConfig);

    kit.Show(PaneId::Experiments);
    kit.Show(PaneId::Sessions);
}

}  // namespace

// The order of the tests is part of the result, since an edition can satisfy several. With flags D
// and J both set, the D row wins and the behaviour group is not offered. The values stand in the
// order tracking, events, d3, behaviour.
PaneGroups OfferedPaneGroups(const CVantorEdition& e)
{
    if (e.HasEditionFlagD())
        return {true, true, true, false};
    if (e.IsOrbinLinked())
        return {true, false, false, false};
    if (e.HasEditionFlagF())
        return {true, true, true, true};
    if (e.HasEditionFlagJ() || e.HasEditionFlagI() || e.IsPhotometrySystem())
        return {true, true, false, true};
    // The 3D edition that no row above covers reconstructs from the markers it tracks on its
    // cameras: without these groups its user could neither track nor calibrate.
    if (e.Has3DFeatures())
        return {true, false, true, false};
    return {};
}

bool IsExperimentEdition(const CVantorEdition& e) { return e.IsPhotometrySystem() || e.HasEditionFlagIOnly(); }

// Per-source ids are listed for every possible source, configured or not, so the caller has to
// skip ids that have no pane. For {true, false, false, false} the list holds the six shared ids
// and then Events and Sequences for each source.
std::vector<int> PanesOfMissingGroups(const PaneGroups& offered)
{
    std::vector<int> out;
    if (!offered.events) {
        out.push_back(PaneId::EventStatistics);
        out.push_back(PaneId::GlobalCombo);
    }
    if (!offered.d3) {
        out.push_back(PaneId::Properties3D);
        out.push_back(PaneId::View3D);
    }
    if (!offered.behaviour) {
        out.push_back(PaneId::BehaviorDefinitions);
        out.push_back(PaneId::BehaviorOccurrences);
    }
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!offered.tracking) {
            out.push_back(Pane(K::Scene, i));
            out.push_back(Pane(K::Tracking, i));
        }
        if (!offered.events) {
            out.push_back(Pane(K::Events, i));
            out.push_back(Pane(K::Sequences, i));
        }
    }
    return out;
}

std::vector<int> PanesSyncingTextBelowIcons()
{
    std::vector<int> out;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        out.push_back(Pane(K::Scene, i));
        out.push_back(Pane(K::Events, i));
        out.push_back(Pane(K::Sequences, i));
    }
    out.push_back(PaneId::GlobalCombo);
    return out;
}

// A zero activeCount is recounted from the flags, within sourceCount. With sources 0 and 2 flagged
// but only two configured, the count is 1 and the single-source layout is chosen.
DefaultLayoutKind ChooseDefaultLayout(const LayoutInputs& in)
{
    if (in.config != VideoConfiguration::Cameras && in.config != VideoConfiguration::Files)
        return DefaultLayoutKind::Fallback;
    int count = in.activeCount;
    if (count == 0)
        for (int i = 0; i < in.sourceCount && i < kMaxVideoSources; ++i)
            count += At(in.flags, i) ? 1 : 0;
    if (count <= 0)
        return DefaultLayoutKind::Fallback;
    // Tested before the edition, so a wavelength edition with one active source gets the
    // single-source layout rather than rows for roles that are not running.
    if (count == 1)
        return DefaultLayoutKind::SingleSource;
    if (in.edition.IsThreeWavelengthPhotometry())
        return DefaultLayoutKind::ThreeWavelength;
    if (in.edition.IsTwoWavelengthPhotometry())
        return DefaultLayoutKind::TwoWavelength;
    return DefaultLayoutKind::MultiSource;
}

DefaultLayoutKind BuildDefaultLayout(ILayoutKit& kit, const LayoutInputs& given)
{
    // Works on a copy because the recounted activeCount must reach the builder: ColumnWidth
    // divides by it. The count uses the same rule as ChooseDefaultLayout, so kind and width agree.
    LayoutInputs in = given;
    const DefaultLayoutKind kind = ChooseDefaultLayout(in);
    if (in.activeCount == 0)
        for (int i = 0; i < in.sourceCount && i < kMaxVideoSources; ++i)
            in.activeCount += At(in.flags, i) ? 1 : 0;
    switch (kind) {
    case DefaultLayoutKind::SingleSource:
        BuildSingleSourceLayout(kit, in);
        break;
    case DefaultLayoutKind::ThreeWavelength:
        BuildThreeWavelengthLayout(kit, in);
        break;
    case DefaultLayoutKind::TwoWavelength:
        BuildTwoWavelengthLayout(kit, in);
        break;
    case DefaultLayoutKind::MultiSource:
        BuildMultiSourceLayout(kit, in);
        break;
    case DefaultLayoutKind::Fallback:
        BuildFallbackLayout(kit, in);
        break;
    }
    return kind;
}

// Does not stop at the first flagged source. If a caller passes several flags, the source builders
// run one after another on the same kit, which is why they ask HasPane before docking shared
// panes.
void BuildSingleSourceLayout(ILayoutKit& kit, const LayoutInputs& in)
{
    for (int i = 0; i < in.sourceCount && i < kMaxVideoSources; ++i) {
        if (!At(in.flags, i))
            continue;
        // A camera needs an existing source of a known kind; behavioural is tested first, and a
        // source of neither kind adds no panes. A file needs only its flag.
        if (in.config == VideoConfiguration::Cameras) {
            if (!At(in.exists, i))
                continue;
            if (At(in.behavioural, i))
                BuildBehaviorSourceLayout(kit, in, i);
            else if (At(in.photometry, i))
                BuildPhotometrySourceLayout(kit, in, i);
        } else if (in.config == VideoConfiguration::Files) {
            BuildBehaviorSourceLayout(kit, in, i);
        }
    }
}

void BuildFallbackLayout(ILayoutKit& kit, const LayoutInputs& in)
{
    if (in.Experiment()) {
        kit.Dock(PaneId::Experiments, LayoutSide::Left);
        kit.Tab(PaneId::GlobalConfig, PaneId::Experiments);
        kit.Show(PaneId::Experiments);
    } else {
        kit.Dock(PaneId::GlobalConfig, LayoutSide::Left);
        kit.Dock(PaneId::Messages, LayoutSide::Bottom);
    }
}

void BuildPhotometrySourceLayout(ILayoutKit& kit, const LayoutInputs& in, int i)
{
    const bool exp = in.Experiment();
    const bool three = in.edition.IsPhotometrySystem() && in.edition.IsThreeWavelengthPhotometry();
    // Read before anything is docked. Docking a registered pane moves it, so panes left by an
    // earlier source's pass stay where they are.
    const bool haveExperiments = kit.HasPane(PaneId::Experiments);
    const bool haveGlobalConfig = kit.HasPane(PaneId::GlobalConfig);
    if (exp) {
        if (!haveExperiments)
            kit.Dock(PaneId::Experiments, LayoutSide::Left);
        if (!haveGlobalConfig)
            kit.Tab(PaneId::GlobalConfig, PaneId::Experiments);
    } else {
        kit.Dock(PaneId::GlobalConfig, LayoutSide::Left);
    }
    const int source = Pane(K::Source, i);
    const int scene = Pane(K::Scene, i);
    kit.Dock(source, LayoutSide::Right, exp ? PaneId::Experiments : PaneId::GlobalConfig);
    if (three) {
        kit.Tab(scene, source);
        kit.Tab(Pane(K::Visualizations, i), scene);
        kit.Tab(Pane(K::Events, i), Pane(K::Visualizations, i));
        if (exp)
            kit.Tab(Pane(K::Combo, i), Pane(K::Events, i));
    }
    if (exp) {
        if (!kit.HasPane(PaneId::Sessions))
            kit.Dock(PaneId::Sessions, LayoutSide::Bottom);
    } else {
        kit.Dock(PaneId::Messages, LayoutSide::Bottom);
    }
    kit.Dock(Pane(K::Video, i), LayoutSide::Right, source);

    // Source and Scene share a container, so both are held; the pass then keeps the width
    // whichever of them is in front. Only the three-wavelength case has tabbed the Scene pane
    // here.
    kit.Hold(source, 250);
    if (three)
        kit.Hold(scene, 250);
    kit.Normalise();
    kit.Free(source);
    if (three)
        kit.Free(scene);
    if (!exp) {
        kit.Hold(PaneId::Messages, 400);
        kit.Free(PaneId::Messages);
    }
    ShowFront(kit, in);
    kit.Show(source);
}

void BuildBehaviorSourceLayout(ILayoutKit& kit, const LayoutInputs& in, int i)
{
    const bool exp = in.Experiment();
    const PaneGroups g = in.Groups();
    const bool haveExperiments = kit.HasPane(PaneId::Experiments);
    // Records whether GlobalCombo was placed, by either branch. It later picks the tab target for
    // Properties3D and decides whether the pane joins the held widths.
    bool globalCombo = false;
    if (exp) {
        if (!haveExperiments)
            kit.Dock(PaneId::Experiments, LayoutSide::Left);
        kit.Tab(PaneId::GlobalConfig, PaneId::Experiments);
        kit.Tab(PaneId::InputEvents, PaneId::GlobalConfig);
        kit.Tab(PaneId::GlobalCombo, PaneId::InputEvents);
        globalCombo = true;
    } else {
        kit.Dock(PaneId::GlobalConfig, LayoutSide::Left);
    }
    if (in.Files() && g.behaviour)
        kit.Dock(PaneId::BehaviorOccurrences, LayoutSide::Right, PaneId::GlobalConfig);

    const int source = Pane(K::Source, i);
    const int tracking = Pane(K::Tracking, i);
    const int scene = Pane(K::Scene, i);
    const int sequences = Pane(K::Sequences, i);
    const int events = Pane(K::Events, i);
    const int combo = Pane(K::Combo, i);
    const int video = Pane(K::Video, i);
    // GlobalCombo is the last tab of the left group. The frame's kit follows the chain
    // GlobalCombo, InputEvents, GlobalConfig, Experiments and docks the Source pane beside that
    // whole group.
    kit.Dock(source, LayoutSide::Right, exp ? PaneId::GlobalCombo : PaneId::GlobalConfig);
    if (g.tracking) {
        kit.Tab(tracking, source);
        kit.Tab(scene, tracking);
    }
    const int bottom = exp ? PaneId::Sessions : PaneId::Messages;
    kit.Dock(bottom, LayoutSide::Bottom);
    bool comboMade = false;
    if (g.events) {
        kit.Dock(PaneId::EventStatistics, LayoutSide::Right, bottom);
        kit.Tab(sequences, scene);
        kit.Tab(events, sequences);
        if (exp) {
            kit.Tab(combo, events);
            comboMade = true;
        } else {
            kit.Tab(PaneId::GlobalCombo, PaneId::GlobalConfig);
            globalCombo = true;
        }
    }
    if (g.d3)
        kit.Tab(PaneId::Properties3D, globalCombo ? PaneId::GlobalCombo : PaneId::GlobalConfig);
    kit.Dock(video, LayoutSide::Right, source);
    if (exp && (g.tracking || g.events)) {
        kit.Dock(PaneId::GroupTrack, LayoutSide::Right, video);
        kit.Tab(PaneId::Chart, PaneId::GroupTrack);
        kit.Tab(PaneId::Table, PaneId::Chart);
        kit.Dock(PaneId::AnalysisParameters, LayoutSide::Bottom, PaneId::GroupTrack);
        kit.Show(PaneId::GroupTrack);
    }
    if (in.Files()) {
        kit.Dock(PaneId::VideoEdit, LayoutSide::Bottom, video);
        if (g.behaviour)
            kit.Dock(PaneId::BehaviorDefinitions, LayoutSide::Bottom, PaneId::VideoEdit);
    }

    // One list drives both loops below, so each pane held is also freed. A pane added here needs
    // no second edit.
    std::vector<std::pair<int, int>> held{{source, 250}};
    if (g.tracking) {
        held.push_back({tracking, 250});
        held.push_back({scene, 250});
    }
    if (g.events)
        held.push_back({events, 250});
    if (comboMade)
        held.push_back({combo, 250});
    if (exp)
        held.push_back({PaneId::InputEvents, 350});
    if (globalCombo)
        held.push_back({PaneId::GlobalCombo, 350});
    for (const auto& [pane, width] : held)
        kit.Hold(pane, width);
    kit.Normalise();
    for (const auto& [pane, width] : held)
        kit.Free(pane);

    // Held after the other panes are freed, so this width does not compete with theirs during the
    // normalising pass.
    kit.Hold(bottom, 400);
    kit.Free(bottom);
    ShowFront(kit, in);
    kit.Show(source);
}

void BuildMultiSourceLayout(ILayoutKit& kit, const LayoutInputs& in)
{
    const bool exp = in.Experiment();
    const PaneGroups g = in.Groups();
    const int w = ColumnWidth(kit, in);
    if (exp) {
        kit.Dock(PaneId::Experiments, LayoutSide::Left);
        kit.Tab(PaneId::GlobalConfig, PaneId::Experiments);
        kit.Tab(PaneId::InputEvents, PaneId::GlobalConfig);
    } else {
        kit.Dock(PaneId::GlobalConfig, LayoutSide::Left);
    }
    if (in.Files() && g.behaviour)
        kit.Dock(PaneId::BehaviorOccurrences, LayoutSide::Right, PaneId::GlobalConfig);

    // The last active source handled, or -1 before the first. With sources 0 and 2 on, source 2
    // docks beside source 0 and leaves no gap for source 1.
    int previous = -1;
    for (int i = 0; i < in.sourceCount && i < kMaxVideoSources; ++i) {
        if (!At(in.flags, i))
            continue;
        const bool first = previous < 0;
        const int video = Pane(K::Video, i);
        const int source = Pane(K::Source, i);
        if (first) {
            kit.Dock(video, LayoutSide::Right, exp ? PaneId::Experiments : PaneId::GlobalConfig);
            kit.Dock(source, LayoutSide::Bottom, video);
            if (in.Files()) {
                // Docked directly under the video after the Source pane was, so it comes between
                // them: video, VideoEdit, BehaviorDefinitions, Source.
                kit.Dock(PaneId::VideoEdit, LayoutSide::Bottom, video);
                if (g.behaviour)
                    kit.Dock(PaneId::BehaviorDefinitions, LayoutSide::Bottom, PaneId::VideoEdit);
            }
        } else {
            kit.Dock(video, LayoutSide::Right, Pane(K::Video, previous));
            kit.Dock(source, LayoutSide::Right, Pane(K::Source, previous));
        }
        const bool behavioural = At(in.exists, i) && At(in.behavioural, i);
        if (behavioural && g.tracking) {
            kit.Tab(Pane(K::Tracking, i), source);
            kit.Tab(Pane(K::Scene, i), Pane(K::Tracking, i));
        }
        // Panes shared by the sources are placed once, on the first active source's pass. Sessions
        // or Messages must come before the events block, which docks EventStatistics beside it.
        if (first) {
            if (exp) {
                kit.Dock(PaneId::Sessions, LayoutSide::Bottom);
                if (g.tracking || g.events) {
                    kit.Dock(PaneId::GroupTrack, LayoutSide::Bottom, PaneId::Experiments);
                    kit.Tab(PaneId::Chart, PaneId::GroupTrack);
                    kit.Tab(PaneId::Table, PaneId::Chart);
                    kit.Show(PaneId::GroupTrack);
                }
            } else {
                kit.Dock(PaneId::Messages, LayoutSide::Bottom);
            }
        }
        if (g.events) {
            if (first) {
                if (exp) {
                    kit.Dock(PaneId::EventStatistics, LayoutSide::Right, PaneId::Sessions);
                    kit.Dock(PaneId::AnalysisParameters, LayoutSide::Right, PaneId::EventStatistics);
                } else {
                    kit.Dock(PaneId::EventStatistics, LayoutSide::Right, PaneId::Messages);
                }
            }
            if (behavioural) {
                kit.Tab(Pane(K::Sequences, i), Pane(K::Scene, i));
                kit.Tab(Pane(K::Events, i), Pane(K::Sequences, i));
                if (exp)
                    kit.Tab(Pane(K::Combo, i), Pane(K::Events, i));
            }
            if (first)
                kit.Tab(PaneId::GlobalCombo, PaneId::GlobalConfig);
        }
        // With events, AnalysisParameters already stands beside EventStatistics. An edition with
        // tracking alone has no such pane, so it goes beside Sessions instead.
        if (g.tracking && !g.events && first && exp)
            kit.Dock(PaneId::AnalysisParameters, LayoutSide::Right, PaneId::Sessions);
        if (g.d3 && first)
            kit.Tab(PaneId::Properties3D, g.events ? PaneId::GlobalCombo : PaneId::GlobalConfig);
        kit.Show(source);
        previous = i;
    }

    kit.Hold(PaneId::GlobalConfig, w);
    kit.Normalise();
    kit.Free(PaneId::GlobalConfig);
    const int bottom = exp ? PaneId::Sessions : PaneId::Messages;
    kit.Hold(bottom, 400);
    kit.Free(bottom);
    kit.RecalcLayout();
    // Comes after the Show of each Source pane, so the focus ends on the left column.
    ShowFront(kit, in);
}

void BuildThreeWavelengthLayout(ILayoutKit& kit, const LayoutInputs& in) { BuildWavelengthLayout(kit, in, true); }

void BuildTwoWavelengthLayout(ILayoutKit& kit, const LayoutInputs& in) { BuildWavelengthLayout(kit, in, false); }
