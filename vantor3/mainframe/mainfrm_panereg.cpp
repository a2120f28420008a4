/*
 * Maps video sources and wavelengths to pane and command ids, and decides whether the View
 * commands for those panes are shown and enabled. Fixed tables are read forwards by SourcePaneId
 * and searched backwards by MatchPaneId; the wavelength command ids work in the same two
 * directions. The rules read a ViewCommandInputs snapshot: the edition picks a branch, then R1 to
 * R4 test the run state. IdleViewInputs builds a second snapshot for the same rules, which
 * separates a command greyed by the moment from one greyed by the edition. A few helpers ask the
 * live frame, panes and source 0 instead of the snapshot.
 */
#include "vantor3/mainframe/mainfrm_panereg.h"

#include "norvui/norvmainframe.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/processing/sourceglobals.h"

namespace {

// Rows must follow the order of SourcePaneKind, because SourcePaneId uses the enum value as row
// index and MatchPaneId casts the row back to a kind. A base plus the source number would not do:
// the Video row runs 903, 904 and then jumps to 922. Ids must not repeat across rows, since the
// backward search stops at its first hit.
constexpr int kTables[kSourcePaneKindCount][kMaxVideoSources] = {
    {907, 908, 934, 935, 936, 937, 938, 939},          // Source
    {901, 902, 916, 917, 918, 919, 920, 921},          // Tracking
    {903, 904, 922, 923, 924, 925, 926, 927},          // Video
    {905, 906, 928, 929, 930, 931, 932, 933},          // Scene
    {909, 910, 940, 941, 942, 943, 944, 945},          // Events
    {1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027},  // Combo
    {911, 912, 1003, 1004, 1005, 1006, 1007, 1008},    // Sequences
    {1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057},  // Visualizations
};

// An id listed here wins over the same id in kTables, as MatchPaneId looks here first. 1040 to
// 1045 are the graph panes that WavelengthPaneId computes, two per wavelength, so a change to that
// formula must be matched here.
constexpr int kSinglePanes[] = {
    PaneId::EventStatistics, PaneId::GlobalConfig, PaneId::GlobalCombo, PaneId::Experiments, PaneId::Sessions,
    PaneId::SingleTrack, PaneId::GroupTrack, PaneId::Chart, PaneId::InputEvents, PaneId::AnalysisParameters,
    PaneId::Table, 1040, 1041, 1042, 1043, 1044, 1045, PaneId::Wizard, PaneId::Properties3D, PaneId::View3D,
    PaneId::BehaviorDefinitions, PaneId::VideoEdit, PaneId::BehaviorOccurrences, PaneId::Messages,
};

// The bounds test runs before the index, so an out-of-range source, including the -1 used for "no
// source", reads as false instead of reaching past the array.
bool At(const std::array<bool, kMaxVideoSources>& a, int n)
{
    return n >= 0 && n < kMaxVideoSources && a[static_cast<std::size_t>(n)];
}

// The behavioural prompts of the items (description, tooltip, short caption).
const char* BehaviouralPrompt(SourceViewItem item)
{
    // Each string opens with a newline, which leaves the description field empty and makes the
    // tooltip the first text.
    switch (item) {
    case SourceViewItem::Video:
        return "\nShow video view for Behavioral Source\nBehav Video";
    case SourceViewItem::Source:
        return "\nShow properties for Behavioral Source\nBeh Source";
    case SourceViewItem::Tracking:
        return "\nShow view with tracking properties for Behavioral Source\nTracking";
    case SourceViewItem::Scene:
        return "\nShow view with properties of Arena and zones for Behavioral source\nScenes";
    case SourceViewItem::ZoneSequences:
        return "\nShow view with properties of zone sequences for Behavioral Source\nZone Seq";
    case SourceViewItem::TrackingEvents:
        return "\nShow view with properties of tracking events for Behavioral source\nTracking Events";
    case SourceViewItem::Combinations:
        return "\nShow view with properties of combination events for Behavioral source\nBehav Combo";
    }
    return "";
}

// The last column of rules S, Z and K: the rule's own condition, and the behavioural prompt for
// the behavioural source.
void LastColumn(ViewItemState& s, SourceViewItem item, int n, const ViewCommandInputs& in, bool enabled)
{
    // FilesRestriction returns true when the source is allowed, the opposite of what its name
    // suggests, hence the plain "and".
    s.enabled = enabled && in.FilesRestriction(n);
    // The prompt is replaced whether or not the item came out enabled, so a greyed item of the
    // behavioural source still carries its own wording.
    if (in.IsBehaviouralSourceOfEdition(n)) {
        s.prompt = BehaviouralPrompt(item);
        if (item == SourceViewItem::Video)
            s.caption = "&Behavioral Video";
    }
}

// The first matching edition branch wins: an edition with flag D and 3D features gets R1, not R2.
// R1 ignores the source and fails once allLiveRecordStarted or allActiveRecording is set. R2(n)
// needs source n to have a processor and not be recording, with allActiveRecording clear. R3(n) is
// R2(n) with recording not armed.
void RuleS(ViewItemState& s, SourceViewItem item, int n, const ViewCommandInputs& in, bool firstColumnDOnly)
{
    const CVantorEdition& e = in.edition;
    // With firstColumnDOnly set, the Orbin link alone no longer leads to the R1 branch.
    const bool first = firstColumnDOnly ? e.HasEditionFlagDOrJ() : e.HasEditionFlagDOrJ() || e.IsOrbinLinked();
    // Every 3D edition takes the recording editions' column: its user reaches the per-source
    // panes (the Scene pane's arena, the Tracking pane) that a layout may leave out.
    if (first)
        s.enabled = in.R1();
    else if (e.HasEditionFlagF() || e.Has3DFeatures())
        s.enabled = in.R2(n);
    else if (!e.IsPhotometrySystem() && !e.HasEditionFlagIOnly())
        s.enabled = false;
    else
        LastColumn(s, item, n, in, in.R3(n));
}

// The last branch passes R2 where RuleS and RuleK pass R3, so arming alone does not grey the zone
// sequences item. With a processor present, nothing recording and armed true, R2(n) is true while
// R3(n) is false.
void RuleZ(ViewItemState& s, int n, const ViewCommandInputs& in)
{
    const CVantorEdition& e = in.edition;
    if (e.HasEditionFlagDOrJ())
        s.enabled = in.R1();
    else if (!e.HasEditionFlagFOrI() && !e.IsPhotometrySystem())
        s.enabled = false;
    else
        LastColumn(s, SourceViewItem::ZoneSequences, n, in, in.R2(n));
}

void RuleK(ViewItemState& s, int n, const ViewCommandInputs& in)
{
    const CVantorEdition& e = in.edition;
    if (!e.IsPhotometrySystem() && !e.HasEditionFlagIOnly())
        s.enabled = false;
    else
        LastColumn(s, SourceViewItem::Combinations, n, in, in.R3(n));
}

// An item's enum value, 0 to 7, is added to its wavelength's base. The 410 nm run therefore ends
// at 33472 + 7 = 33479, right below the first "All Windows" id, and leaves no room for another
// item.
constexpr int kWavelengthBase[3] = {33462, 33472, 33482};
// Indexed by wavelength and kept apart from the bases, because base + 8 holds for 560 nm alone
// (33482 + 8 = 33490); for 465 nm it would give 33470 instead of 33480.
constexpr int kWavelengthAllWindows[3] = {33480, 33481, 33490};

}  // namespace

int SourcePaneId(SourcePaneKind kind, int source)
{
    // 0 appears in no table row, so callers can use it as "no pane".
    if (source < 0 || source >= kMaxVideoSources)
        return 0;
    return kTables[static_cast<int>(kind)][source];
}

// Example: 924 is not a single pane, and the search finds it in row 2 at column 4, so the result
// is the Video kind and source 4 (counted from 0).
std::optional<PaneIdMatch> MatchPaneId(int paneId)
{
    for (int id : kSinglePanes)
        if (id == paneId)
            return PaneIdMatch{true, SourcePaneKind::Source, -1};
    for (int k = 0; k < kSourcePaneKindCount; ++k)
        for (int i = 0; i < kMaxVideoSources; ++i)
            if (kTables[k][i] == paneId)
                return PaneIdMatch{false, static_cast<SourcePaneKind>(k), i};
    return std::nullopt;
}

TrackPaneGeometry GetTrackPaneGeometry()
{
    // Starts from the defaults, whose buffer size is 640 * 480 * 4 = 1228800. The three fields are
    // replaced together, so the buffer size and the dimensions come from the same processor.
    TrackPaneGeometry g;
    if (GetSource(0)) {
        if (QVX_SourceProcessor* p = GetSourceProcessor(0)) {
            g.width = p->GetFrameWidth();
            g.height = p->GetFrameHeight();
            g.bufferSize = p->GetFrameBufferSize();
        }
    }
    return g;
}

void LayoutOpenGroupTrackView()
{
    // The view is requested only while its pane is open, and a null result is still handled.
    CGroupTrackView* view = IsGroupTrackPaneOpen() ? GetGroupTrackView() : nullptr;
    if (!view)
        return;
    // Geometry is read afresh on each call, and the new cell sizes are set before the repaint is
    // requested.
    const TrackPaneGeometry g = GetTrackPaneGeometry();
    view->UpdateLayout(g.bufferSize, g.width, g.height);
    view->InvalidateView();
}

bool IsSourcePaneRegistered(int n)
{
    CNorvMainFrame* frame = CNorvMainFrame::GetMainFrame();
    const int id = SourcePaneId(SourcePaneKind::Source, n);
    // The test for 0 keeps an out-of-range source from being looked up as a pane id.
    return frame && id != 0 && frame->FindPane(id) != nullptr;
}

bool IsPaneWindowOpen(const CNorvPane* pane)
{
    if (!pane)
        return false;
    // A client window settles the answer by its handle, even when that handle is null; the client
    // control is consulted only if the pane has no client window object.
    if (ui::CWnd* wnd = pane->GetClientWnd())
        return wnd->GetSafeHwnd() != nullptr;
    return pane->GetClientWidget() != nullptr;
}

// ---- rules ------------------------------------------------------------------------------------

bool ViewCommandInputs::Free(int n) const { return At(hasProcessor, n) && !At(recording, n); }

bool ViewCommandInputs::FilesRestriction(int n) const
{
    // Only the editions with experiment sessions (photometry, and flag I without the 3D features)
    // show recorded sessions: elsewhere the start-up mode "view as recorded" has nothing to show,
    // no window item can change it, and it keeps nothing from the user. The 3D experiment edition
    // records into dated folders as the 3D recording edition does and has no sessions either.
    if (!edition.IsPhotometrySystem() && !edition.HasEditionFlagIOnly())
        return true;
    // With Files and session mode 0, source 0 passes and sources 1 to 7 are refused. Any other
    // mode or configuration lets all of them through.
    return !(config == VideoConfiguration::Files && n > 0 && sessionMode == 0);
}

ViewCommandInputs IdleViewInputs(const ViewCommandInputs& in)
{
    // Works on a copy, so the caller's snapshot stays usable for ViewStateReason. Edition,
    // configuration, frame resource and the cameraOn and fileOn flags are kept; a Duplicate item
    // with one active source therefore stays grey here too.
    ViewCommandInputs idle = in;
    idle.armed = false;
    idle.allLiveRecordStarted = idle.anyLiveRecordStarted = false;
    idle.anyActiveRecording = idle.allActiveRecording = false;
    idle.recording = {};
    // Entries at or above sourceCount keep their old value, because those sources do not belong to
    // the configuration.
    for (int i = 0; i < in.sourceCount && i < kMaxVideoSources; ++i)
        idle.hasProcessor[static_cast<std::size_t>(i)] = true;
    if (idle.currentExperimentIndex < 0)
        idle.currentExperimentIndex = 0;
    // Mode 0 is the one FilesRestriction refuses; other modes are left as they are.
    if (idle.sessionMode == 0)
        idle.sessionMode = 1;
    return idle;
}

std::string ViewStateReason(int n, const ViewCommandInputs& in)
{
    // The checks run in a fixed order and the first hit is the one reported, so a missing source
    // is named before any recording state. With n = -1 the per-source tests are skipped. The text
    // counts from 1: n = 2 gives "source 3".
    if (n >= 0 && n < kMaxVideoSources && !At(in.hasProcessor, n))
        return "source " + std::to_string(n + 1) + " is not in the current video configuration";
    if (in.anyActiveRecording || in.anyLiveRecordStarted || (n >= 0 && At(in.recording, n)))
        return "not while recording";
    if (in.armed)
        return "not while recording is armed";
    // Experiments and sessions belong to the experiment editions (photometry, flag I without the
    // 3D features); the others have no Experiments pane to send the user to.
    if (!in.edition.IsPhotometrySystem() && !in.edition.HasEditionFlagIOnly())
        return {};
    if (in.currentExperimentIndex < 0)
        return "add or select an experiment in the Experiments pane first";
    if (in.config == VideoConfiguration::Files && in.sessionMode == 0)
        return "recorded sessions are shown as recorded: choose new data in the toolbar's \"Existing or New Data\" combo first";
    return {};
}

bool ViewCommandInputs::IsBehaviouralSourceOfEdition(int n) const
{
    // Both the source's own flag and the edition's index must agree; a source flagged behavioural
    // at another index keeps the normal prompt.
    return (edition.IsThreeWavelengthPhotometry() || edition.IsTwoWavelengthPhotometry()) && At(behaviouralSource, n) &&
           n == behaviourIndex;
}

SourcePaneKind PaneKindOfItem(SourceViewItem item)
{
    // An explicit mapping is needed because the two enums are ordered differently: Video is 0
    // among the items but 2 among the pane kinds.
    switch (item) {
    case SourceViewItem::Video:
        return SourcePaneKind::Video;
    case SourceViewItem::Source:
        return SourcePaneKind::Source;
    case SourceViewItem::Tracking:
        return SourcePaneKind::Tracking;
    case SourceViewItem::Scene:
        return SourcePaneKind::Scene;
    case SourceViewItem::ZoneSequences:
        return SourcePaneKind::Sequences;
    case SourceViewItem::TrackingEvents:
        return SourcePaneKind::Events;
    case SourceViewItem::Combinations:
        return SourcePaneKind::Combo;
    }
    return SourcePaneKind::Source;
}

ViewItemState EvaluateSourceViewItem(SourceViewItem item, int n, const ViewCommandInputs& in)
{
    ViewItemState s;
    if (n < 0 || n >= kMaxVideoSources)
        return s;
    const CVantorEdition& e = in.edition;
    // With sourceCount 4, sources 0 to 3 can be shown and source 4 is hidden even if it has a
    // processor.
    const bool base = in.Running() && n < in.sourceCount;
    const int res = in.frameResourceId;
    const bool photometry = At(in.photometrySource, n);
    switch (item) {
    case SourceViewItem::Video:
    case SourceViewItem::Source:
        s.visible = base;
        break;
    case SourceViewItem::Tracking:
        s.visible = base && (res == 128 || res == 201) && !photometry;
        break;
    case SourceViewItem::Scene:
        s.visible = base && (res == 128 || res == 201);
        break;
    case SourceViewItem::ZoneSequences:
        s.visible = base && res == 128 && !photometry && !e.IsOrbinLinked();
        break;
    case SourceViewItem::TrackingEvents:
        s.visible = base && res == 128 && !e.IsOrbinLinked();
        break;
    case SourceViewItem::Combinations:
        s.visible = base && res == 128;
        break;
    }
    // Visibility is settled first; a hidden item returns here with enabled still false and no
    // caption or prompt.
    if (!s.visible)
        return s;
    switch (item) {
    case SourceViewItem::ZoneSequences:
        RuleZ(s, n, in);
        break;
    case SourceViewItem::Combinations:
        RuleK(s, n, in);
        break;
    case SourceViewItem::TrackingEvents:
        // These texts are set before RuleS runs, so for a source that is also the behavioural one
        // LastColumn can still replace the prompt, while the "&Events" caption stays.
        if (photometry) {
            s.caption = "&Events";
            s.prompt = "Photometry Events";
        }
        RuleS(s, item, n, in, true);
        break;
    default:
        RuleS(s, item, n, in, false);
        break;
    }
    return s;
}

bool PhotoVisualEnabled(int s, const ViewCommandInputs& in)
{
    const CVantorEdition& e = in.edition;
    if (e.HasEditionFlagDOrJ() || e.IsOrbinLinked())
        return in.R1();
    if (e.HasEditionFlagF() || (e.HasEditionFlagI() && e.Has3DFeatures()))
        return in.R2(s);
    if (!e.IsPhotometrySystem() && !e.HasEditionFlagIOnly())
        return false;
    // FilesRestriction is not applied here, so session mode 0 does not grey these items.
    return in.R3(s);
}

int WavelengthCommandId(Wavelength w, WavelengthViewItem item)
{
    const int k = static_cast<int>(w);
    // "All Windows" must leave before the sum below, which would produce a wrong id for 465 and
    // 410 nm.
    if (item == WavelengthViewItem::AllWindows)
        return kWavelengthAllWindows[k];
    return kWavelengthBase[k] + static_cast<int>(item);
}

bool MatchWavelengthCommand(int id, Wavelength* w, WavelengthViewItem* item)
{
    // Inverts WavelengthCommandId by trying each combination, so the two directions cannot drift
    // apart. 33475 is found as 410 nm with item 3, Events. The outputs must be valid pointers and
    // are written only on a match.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < kWavelengthItemCount; ++i) {
            const auto wl = static_cast<Wavelength>(k);
            const auto it = static_cast<WavelengthViewItem>(i);
            if (WavelengthCommandId(wl, it) == id) {
                *w = wl;
                *item = it;
                return true;
            }
        }
    return false;
}

int WavelengthPaneId(Wavelength w, WavelengthViewItem item, int s)
{
    // Gives 1040, 1042 and 1044 for the raw graphs, with the computed graph one higher. Graphs
    // return before the source check, so they have a pane id even when s is -1.
    const int graph = 1040 + 2 * static_cast<int>(w);
    switch (item) {
    case WavelengthViewItem::RawGraph:
        return graph;
    case WavelengthViewItem::ComputedGraph:
        return graph + 1;
    case WavelengthViewItem::AllWindows:
        return 0;
    default:
        break;
    }
    if (s < 0 || s >= kMaxVideoSources)
        return 0;
    switch (item) {
    case WavelengthViewItem::Video:
        return SourcePaneId(SourcePaneKind::Video, s);
    case WavelengthViewItem::Source:
        return SourcePaneId(SourcePaneKind::Source, s);
    // The Fibers item has no table of its own and opens the source's Scene pane.
    case WavelengthViewItem::Fibers:
        return SourcePaneId(SourcePaneKind::Scene, s);
    case WavelengthViewItem::Events:
        return SourcePaneId(SourcePaneKind::Events, s);
    case WavelengthViewItem::Combinations:
        return SourcePaneId(SourcePaneKind::Combo, s);
    case WavelengthViewItem::Visualizations:
        return SourcePaneId(SourcePaneKind::Visualizations, s);
    default:
        return 0;
    }
}

ViewItemState EvaluateWavelengthViewItem(Wavelength w, WavelengthViewItem item, int s, const ViewCommandInputs& in)
{
    ViewItemState st;
    // A wavelength the edition has no source for (560 nm with two wavelengths) is never shown
    // and never enabled, whatever reaches its handler.
    if (s < 0 || s >= kMaxVideoSources)
        return st;
    const CVantorEdition& e = in.edition;
    const bool L = e.IsThreeWavelengthPhotometry();
    const bool M = e.IsTwoWavelengthPhotometry();
    // 560 nm needs the three-wavelength edition, while the other two wavelengths accept either.
    const bool wavelengthEdition = w == Wavelength::nm560 ? L : (L || M);
    const int res = in.frameResourceId;
    // Each case computes enabled independently of visible; the check after the switch brings the
    // two together.
    switch (item) {
    case WavelengthViewItem::Video:
        st.visible = in.Running();
        st.enabled = in.R3(s) && (w != Wavelength::nm560 || L);
        break;
    case WavelengthViewItem::Source:
        st.visible = in.Running();
        st.enabled = in.R3(s);
        break;
    case WavelengthViewItem::Fibers:
        st.visible = in.Running() && (res == 128 || res == 201);
        st.enabled = in.R3(s);
        break;
    case WavelengthViewItem::Events:
        st.visible = in.Running() && res == 128 && wavelengthEdition;
        st.enabled = in.R3(s);
        break;
    case WavelengthViewItem::Combinations:
        st.visible = in.Running() && res == 128;
        st.enabled = (e.HasEditionFlagIOnly() || e.IsPhotometrySystem()) && in.R3(s);
        break;
    case WavelengthViewItem::Visualizations:
        st.visible = in.Running() && res == 128;
        st.enabled = PhotoVisualEnabled(s, in);
        break;
    case WavelengthViewItem::RawGraph:
        st.visible = wavelengthEdition;
        st.enabled = in.R1();
        break;
    case WavelengthViewItem::ComputedGraph:
        st.visible = wavelengthEdition && in.config == VideoConfiguration::Files && in.currentExperimentIndex >= 0 &&
                     in.currentExperimentIs415to7;
        st.enabled = in.R1();
        break;
    case WavelengthViewItem::AllWindows:
        st.visible = false;
        break;
    }
    // Clears what a case may have enabled for a hidden item, so a handler that looks at enabled
    // alone still refuses the command.
    if (!st.visible)
        st.enabled = false;
    return st;
}

ViewItemState EvaluateDuplicateItem(bool fileItem, int n, const ViewCommandInputs& in)
{
    ViewItemState s;
    if (n < 0 || n >= kMaxVideoSources)
        return s;
    const VideoConfiguration config = fileItem ? VideoConfiguration::Files : VideoConfiguration::Cameras;
    const auto& flags = fileItem ? in.fileOn : in.cameraOn;
    // Camera items and file items exclude each other through the configuration, and a source that
    // is switched off gets no item.
    s.visible = in.config == config && n < in.sourceCount && At(flags, n);
    if (!s.visible)
        return s;
    const CVantorEdition& e = in.edition;
    // This chain gives the edition's answer; the two checks after it can only take it away. R4 has
    // no source index, so recording on any source greys the items of all of them.
    if (e.HasEditionFlagDOrJ() || e.IsOrbinLinked())
        s.enabled = in.R1();
    else if (e.HasEditionFlagF() || (e.HasEditionFlagI() && e.Has3DFeatures()))
        s.enabled = in.R4();
    else if (e.IsPhotometrySystem() || e.HasEditionFlagIOnly())
        s.enabled = !in.armed && in.R4() && in.currentExperimentIndex >= 0;
    else
        s.enabled = false;
    // Counts the flags of the item's own kind, within sourceCount.
    int active = 0;
    for (int i = 0; i < in.sourceCount && i < kMaxVideoSources; ++i)
        active += At(flags, i) ? 1 : 0;
    // With one active source there is nothing to copy its settings to.
    if (active == 1 && At(flags, n))
        s.enabled = false;
    // Sessions shown as recorded take their settings from their files; the session mode is the
    // experiment editions' (the others, which show no sessions, keep it at 0 for good).
    const bool sessions = e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
    if (fileItem && n > 0 && in.config == VideoConfiguration::Files && in.sessionMode == 0 && sessions)
        s.enabled = false;
    return s;
}

// ---- the single View commands ---------------------------------------------------------------------

std::optional<bool> SingleViewEnabled(int paneId, const ViewCommandInputs& in)
{
    const CVantorEdition& e = in.edition;
    // R1 and R4 differ while only some sources record: with one of two recording, so that the
    // "any" flags are set and the "all" flags clear, R1 is still true and R4 already false.
    const bool d = e.HasEditionFlagDOrJ();
    const bool photometryOrWorkflow = e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
    switch (paneId) {
    case PaneId::GlobalConfig:
    case PaneId::Messages:
        if (d || e.IsOrbinLinked())
            return in.R1();
        if (e.HasEditionFlagF() || (e.HasEditionFlagI() && e.Has3DFeatures()))
            return in.R4();
        return photometryOrWorkflow && !in.armed && in.R4();
    case PaneId::GlobalCombo:
        return d ? in.R1() : in.R4();
    case PaneId::InputEvents:
        // The conditional binds last, so the whole "and" chain is the alternative to R1.
        return d ? in.R1() : photometryOrWorkflow && !in.armed && in.R4();
    case PaneId::EventStatistics:
        return d ? in.R1() : (e.HasEditionFlagFOrI() || e.IsPhotometrySystem()) && in.R4();
    case PaneId::Properties3D:
    case PaneId::View3D:
        // Only the editions with 3D features have a calibration and a reconstruction to show.
        if (!e.Has3DFeatures())
            return false;
        // The 3D edition without flags D, E, F, I, J or photometry offers its 3D panes too.
        return d ? in.R1()
                 : (e.HasEditionFlagFOrI() || (!e.IsOrbinLinked() && !e.IsPhotometrySystem() && e.Has3DFeatures())) &&
                       in.R4();
    case PaneId::VideoEdit:
    case PaneId::Experiments:
    case PaneId::Sessions:
    case PaneId::AnalysisParameters:
        return in.R1();
    case PaneId::BehaviorDefinitions:
    case PaneId::BehaviorOccurrences:
        return e.HasEditionFlagH() && in.R1();
    default:
        // Unlike false, nullopt means this function has no rule for the pane, so callers must tell
        // the two apart.
        return std::nullopt;
    }
}

std::optional<PresentationLog> SingleViewPresentationLog(int paneId, const CVantorEdition& e)
{
    // The returned pointers refer to string literals and stay valid for the whole run.
    switch (paneId) {
    case PaneId::GlobalConfig: return PresentationLog{"C193", "Video properties view presented"};
    case PaneId::GlobalCombo: return PresentationLog{"C119", "Event Combinations view presented"};
    case PaneId::InputEvents: return PresentationLog{"C231", "Input events view presented"};
    case PaneId::EventStatistics: return PresentationLog{"C177", "Event Statistics view presented"};
    case PaneId::Properties3D:
        // Decided by edition before the line is built; the other panes log the same text in every
        // edition.
        if (e.IsPhotometrySystem() || e.HasEditionFlagIOnly())
            return std::nullopt;
        return PresentationLog{"C200", "View with 3D calibration settings presented"};
    case PaneId::View3D: return PresentationLog{"C201", "3D data view presented"};
    case PaneId::VideoEdit: return PresentationLog{"C207", "Video Edit view presented"};
    case PaneId::BehaviorDefinitions: return PresentationLog{"C206", "Behavior Definitions view presented"};
    case PaneId::BehaviorOccurrences: return PresentationLog{"C208", "Behavior occurrences view presented"};
    case PaneId::Experiments: return PresentationLog{"C226", "Experiments view presented"};
    case PaneId::Sessions: return PresentationLog{"C227", "Trials view presented"};
    case PaneId::AnalysisParameters: return PresentationLog{"C242", "View with analysis parameters presented"};
    case PaneId::Messages: return PresentationLog{"C123", "Messages view presented"};
    default: return std::nullopt;
    }
}
