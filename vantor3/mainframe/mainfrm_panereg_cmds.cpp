// CMainFrame: presenting panes by id, the View commands of the per-source panes and of the three
// photometry sources with their update handlers, the hidden "All Windows" items, the single panes'
// View commands by id, and the updates of "Duplicate All Settings from". UI thread only.
#include <QAction>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "vantor3/processing/currentedition.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"

namespace {

constexpr const char* kViewsFile = "qvxviewsupd";

const CVantorEdition& ViewEdition() { return CurrentEdition(); }

// The presentation texts of the per-source panes: code, the behavioural source's logger and
// capture-log texts, the numbered text ("%d" is the source's one-based number).
struct PresentationText {
    const char* code;
    const char* behaviouralLogger;
    const char* behaviouralCapture;
    const char* numbered;
};

constexpr PresentationText kVideoText{"C120", "Video view for Behavioral source presented",
                                      "Video view for Behavioral source presented", "Video view for source %d presented"};
constexpr PresentationText kSourceText{"C121", "Properties for Behaviorla source presented",
                                       "Properties for Behavioral source presented", "Properties for source %d presented"};
constexpr PresentationText kTrackerText{"C171", "Tracker Properties for Behavioral source presented",
                                        "Tracker Properties for Behavioral source presented",
                                        "Tracker Properties for source %d presented"};
constexpr PresentationText kSceneText{"C122", "Area Properties for Behavioral source presented",
                                      "Area Properties for Behavioral source presented",
                                      "Area Properties for source %d presented"};
constexpr PresentationText kZoneSeqText{"C190", "Properties for ZoneSequences for Behavioral source presented",
                                        "Properties for ZoneSequences for Behavioral source presented",
                                        "Properties for ZoneSequences for source %d presented"};
constexpr PresentationText kTrackEventsText{"C176", "Track Events properties for Behavioral source presented",
                                            "Track Events properties for Behavioral source presented",
                                            "Track Events properties for source %d presented"};
constexpr PresentationText kCombEventsText{"C230", "Combination Events properties for Behavioral source presented",
                                           "Combination Events properties for Behavioral source presented",
                                           "Combination Events properties for source %d presented"};
constexpr PresentationText kPhotoVisualText{"C244", "Photometry visualizations view presented",
                                            "Photometry visualizations view presented",
                                            "Photometry visualizations view presented"};

const char* WavelengthName(Wavelength w)
{
    switch (w) {
    case Wavelength::nm465:
        return "465";
    case Wavelength::nm410:
        return "410";
    case Wavelength::nm560:
        return "560";
    }
    return "";
}

std::string Format(const char* format, const char* a)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string Format(const char* format, int a)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

constexpr UINT kFirstAllWindows = 33049;
constexpr UINT kLastAllWindows = 33056;
constexpr UINT kFirstDuplicateCamera = 33223;
constexpr UINT kFirstDuplicateFile = 33231;
constexpr UINT kLastDuplicateFile = 33238;

// The single panes whose View commands present them by id.
constexpr int kSingleViewPanes[] = {PaneId::GlobalConfig,   PaneId::GlobalCombo,   PaneId::InputEvents,
                                    PaneId::EventStatistics, PaneId::Properties3D, PaneId::View3D,
                                    PaneId::VideoEdit,       PaneId::BehaviorDefinitions, PaneId::BehaviorOccurrences,
                                    PaneId::Experiments,     PaneId::Sessions,     PaneId::AnalysisParameters,
                                    1040, 1041, 1042, 1043, 1044, 1045};

// The docked pane of `paneId` when it is open; null otherwise.
ui::DockingPane* DockedPane(const CMainFrame& frame, int paneId)
{
    CNorvPane* pane = paneId != 0 ? frame.FindPane(paneId) : nullptr;
    ui::DockingPane* docking = pane ? pane->GetDockingPane() : nullptr;
    return docking && docking->IsDocked() ? docking : nullptr;
}

// The kinds of a source's tab group, in the order the default layouts tab them behind its
// Source pane.
constexpr SourcePaneKind kSourceGroupKinds[] = {SourcePaneKind::Source,    SourcePaneKind::Tracking,
                                                SourcePaneKind::Scene,     SourcePaneKind::Sequences,
                                                SourcePaneKind::Events,    SourcePaneKind::Combo,
                                                SourcePaneKind::Visualizations};

// A docked pane of source s's tab group, its Source pane first; null when none is docked.
ui::DockingPane* SourceGroupOf(const CMainFrame& frame, int s)
{
    for (SourcePaneKind kind : kSourceGroupKinds)
        if (ui::DockingPane* docking = DockedPane(frame, SourcePaneId(kind, s)))
            return docking;
    return nullptr;
}

// Where a pane made anew goes, as the default layouts put their panes: a pane of a source's tab
// group (Source, Tracking, Scene, Zone Sequences, Events, Combinations, Visualizations) joins the
// group when one of its panes is docked; the group's first pane docks right of the nearest lower
// source's group (left of the nearest higher one's), or left of its own source's video view; a
// video view docks right of the nearest lower source's view (left of the nearest higher one's).
// The panes of the configuration column (Global Config, Global Combo, Input Events, 3D
// Properties, Experiments) join its group, those of the analysis group (Group Track View, Chart,
// Table, Analysis Parameters) and the current session's Track View the analysis group;
// Behavior Definitions docks below Video Edit, Behavior
// Occurrences right of the configuration column, Event Statistics right of Messages or Sessions.
// Any other pane, or one with nothing of that docked, docks at the right edge of the window
// (Video Edit among them: below a video view in a low window its least height took the views'
// row).
struct NewPanePlace {
    ui::DockingPane* tabInto = nullptr;
    ui::DockingPane* beside = nullptr;
    int direction = 1;  // the side of `beside` (of the window without it): 0 left, 1 right, 3 below
};

// The first docked pane of `ids`; null when none is.
ui::DockingPane* FirstDocked(const CMainFrame& frame, std::initializer_list<int> ids)
{
    for (int id : ids)
        if (ui::DockingPane* docking = DockedPane(frame, id))
            return docking;
    return nullptr;
}

NewPanePlace PlaceOfSinglePane(const CMainFrame& frame, int paneId)
{
    NewPanePlace place;
    switch (paneId) {
    case PaneId::GlobalConfig:
    case PaneId::GlobalCombo:
    case PaneId::InputEvents:
    case PaneId::Properties3D:
    case PaneId::Experiments:
        place.tabInto = FirstDocked(frame, {PaneId::GlobalConfig, PaneId::Experiments, PaneId::GlobalCombo,
                                            PaneId::InputEvents, PaneId::Properties3D});
        break;
    case PaneId::GroupTrack:
    case PaneId::SingleTrack:
    case PaneId::Chart:
    case PaneId::Table:
    case PaneId::AnalysisParameters:
        place.tabInto =
            FirstDocked(frame, {PaneId::GroupTrack, PaneId::Chart, PaneId::Table, PaneId::AnalysisParameters});
        break;
    case PaneId::BehaviorDefinitions:
        place.beside = DockedPane(frame, PaneId::VideoEdit);
        place.direction = 3;
        break;
    case PaneId::BehaviorOccurrences:
        place.beside = FirstDocked(frame, {PaneId::GlobalConfig, PaneId::Experiments, PaneId::GlobalCombo});
        break;
    case PaneId::EventStatistics:
        place.beside = FirstDocked(frame, {PaneId::Messages, PaneId::Sessions});
        break;
    default:
        break;
    }
    if (!place.beside)
        place.direction = 1;
    return place;
}

NewPanePlace PlaceOfNewPane(const CMainFrame& frame, int paneId)
{
    NewPanePlace place;
    const std::optional<PaneIdMatch> m = MatchPaneId(paneId);
    if (!m)
        return place;
    if (m->single)
        return PlaceOfSinglePane(frame, paneId);
    if (m->source < 0)
        return place;
    const int n = m->source;
    const bool video = m->kind == SourcePaneKind::Video;
    if (!video && std::find(std::begin(kSourceGroupKinds), std::end(kSourceGroupKinds), m->kind) ==
                      std::end(kSourceGroupKinds))
        return place;
    if (!video)
        if ((place.tabInto = SourceGroupOf(frame, n)))
            return place;
    auto ofSource = [&](int s) {
        return video ? DockedPane(frame, SourcePaneId(SourcePaneKind::Video, s)) : SourceGroupOf(frame, s);
    };
    for (int s = n - 1; s >= 0; --s)
        if ((place.beside = ofSource(s)))
            return place;
    for (int s = n + 1; s < kMaxVideoSources; ++s)
        if ((place.beside = ofSource(s))) {
            place.direction = 0;
            return place;
        }
    if (!video)
        if ((place.beside = DockedPane(frame, SourcePaneId(SourcePaneKind::Video, n))))
            place.direction = 0;
    return place;
}

}  // namespace

// ---- presentation ---------------------------------------------------------------------------------

void CMainFrame::LogPresentation(const char* file, int line, const char* code, const std::string& loggerText,
                                 const std::string& captureText)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(file, line, 0);
    log.LogCode(code, "%s", loggerText.c_str());
    if (m_video)
        m_video->captureLog.Printf(code, "%s", captureText.c_str());
}

CNorvPane* CMainFrame::PresentPane(int paneId, ui::DockingPane* tabInto)
{
    if (CNorvPane* pane = FindPane(paneId)) {
        // A hidden pane comes back where it was docked.
        if (ui::DockingPane* docking = pane->GetDockingPane(); docking && GetDockingPaneManager())
            GetDockingPaneManager()->ShowPane(docking, true);
        return pane;
    }
    CNorvPane* pane = MakePane(paneId);
    if (!pane)
        return nullptr;
    // A pane added to a full window may make it grow past its screen while its tab rows are
    // fitted again: once settled it is brought back inside.
    if (ui::DockingPaneManager* manager = GetDockingPaneManager())
        manager->AfterLayoutSettles([manager] { manager->KeepFrameOnScreen(); });
    // A computed graph goes below its source's raw graph when that one is docked, so the two
    // graphs of a wavelength share its column; any other pane docks on the right.
    ui::DockingPane* beside = nullptr;
    if (paneId >= 1041 && paneId <= 1045 && (paneId - 1040) % 2 == 1)
        if (CNorvPane* raw = FindPane(paneId - 1); raw && raw->GetDockingPane()) {
            ui::DockingPane* docking = raw->GetDockingPane();
            if (!docking->IsClosed() && !docking->IsFloating())
                beside = docking;
        }
    // On a low screen the computed graph joins its raw graph's tabs, the raw graph in front:
    // below it, both graphs and the video views above them were strips.
    if (beside && OnCompactScreen()) {
        ui::DockingPane* raw = beside;
        if (!AddDockingPane(pane, kTabDirection, raw))
            return nullptr;  // AddDockingPane deleted it
        ShowPane(pane);
        if (CNorvPane* rawPane = FindPane(paneId - 1))
            ShowPane(rawPane);
        if (ui::DockingPaneManager* manager = GetDockingPaneManager())
            manager->AfterLayoutSettles([this] { GiveVideoViewsTheirRoom(); });
        return pane;
    }
    // A pane goes where the default layouts put it (PlaceOfNewPane): into its group, or beside
    // the panes the layouts dock it with.
    int direction = 1;
    ui::DockingPaneManager* manager = GetDockingPaneManager();
    if (!beside && !tabInto) {
        const NewPanePlace place = PlaceOfNewPane(*this, paneId);
        tabInto = place.tabInto;
        beside = place.beside;
        direction = place.direction;
        // A group whose place would leave the pane less than half of its default extent (a row
        // of short Source panes) is not joined: the pane docks at the right edge with its room.
        const QSize size = pane->GetDefaultSize();
        if (tabInto && manager &&
            (manager->PlaceExtent(tabInto, Qt::Vertical) < size.height() / 2 ||
             manager->PlaceExtent(tabInto, Qt::Horizontal) < size.width() / 2))
            tabInto = nullptr;
    }
    // A pane that joins a group is made as its tab: the group keeps its place and every other
    // pane its size.
    if (!beside && tabInto) {
        ui::DockingPane* docking = AddDockingPane(pane, kTabDirection, tabInto);
        if (!docking)
            return nullptr;  // AddDockingPane deleted it
        ShowPane(pane);
        return pane;
    }
    const bool graphBelowRaw = beside && paneId >= 1041 && paneId <= 1045 && (paneId - 1040) % 2 == 1;
    if (graphBelowRaw)
        direction = 3;
    const Qt::Orientation along = direction >= 2 ? Qt::Vertical : Qt::Horizontal;
    const int besidePlace = manager && beside ? manager->PlaceExtent(beside, along) : 0;
    ui::DockingPane* docking = AddDockingPane(pane, direction, beside);
    if (!docking)
        return nullptr;  // AddDockingPane deleted it
    // Split off a pane, the new pane shares that pane's place.
    if (manager && beside && !graphBelowRaw)
        manager->ShareSplit(docking, beside, besidePlace, along);
    ShowPane(pane);
    // The two graphs share the raw graph's place: each takes half of a graph's default height,
    // once the frame has placed the new pane (the rows above and below give or take the
    // difference). Neither graph takes the other's half back afterwards. The video views above
    // them and the Source panes' Start/Stop rows keep their room: what the graphs took of it
    // goes back to them, from the graphs and the other panes of the column.
    CNorvPane* rawPane = graphBelowRaw ? FindPane(paneId - 1) : nullptr;
    if (manager && rawPane) {
        QPointer<QMainWindow> window = GetMainWindow();
        QPointer<QDockWidget> raw = beside->GetDockWidget();
        QPointer<QDockWidget> computed = docking->GetDockWidget();
        const int half = std::max(1, std::max(rawPane->GetDefaultSize().height(), pane->GetDefaultSize().height()) / 2);
        const int rawId = beside->GetID();
        const int computedId = docking->GetID();
        manager->AfterLayoutSettles([this, manager, window, raw, computed, half, rawId, computedId] {
            ui::DockingPane* rawDocking = manager->FindPane(rawId);
            ui::DockingPane* computedDocking = manager->FindPane(computedId);
            if (!window || !raw || !computed || !rawDocking || !computedDocking ||
                rawDocking->GetDockWidget() != raw || computedDocking->GetDockWidget() != computed)
                return; // the panes went with another layout
            if (!raw->isVisible() || !computed->isVisible() || raw->isFloating() || computed->isFloating())
                return;
            window->resizeDocks({raw.data(), computed.data()}, {half, half}, Qt::Vertical);
            manager->KeepGivenSize(rawDocking);
            manager->KeepGivenSize(computedDocking);
            // Once every graph of the selection has its half (the rows of the column are even
            // again).
            manager->AfterLayoutSettles([this] { GiveVideoViewsTheirRoom(); });
        });
    }
    return pane;
}

namespace {

void PresentSourcePane(CMainFrame& frame, int n, int paneId, const PresentationText& text, int line,
                       ui::DockingPane* tabInto = nullptr)
{
    frame.PresentPane(paneId, tabInto);
    const bool behavioural = frame.GetViewCommandInputs().IsBehaviouralSourceOfEdition(n);
    const std::string numbered = Format(text.numbered, n + 1);
    frame.LogPresentation(kViewsFile, line, text.code, behavioural ? text.behaviouralLogger : numbered,
                          behavioural ? text.behaviouralCapture : numbered);
}

}  // namespace

void CMainFrame::ShowVideoPane(int n, int paneId) { PresentSourcePane(*this, n, paneId, kVideoText, __LINE__); }
void CMainFrame::ShowSourcePane(int n, int paneId) { PresentSourcePane(*this, n, paneId, kSourceText, __LINE__); }
void CMainFrame::ShowTrackerPane(int n, int paneId, ui::DockingPane* tabInto)
{
    PresentSourcePane(*this, n, paneId, kTrackerText, __LINE__, tabInto);
}
void CMainFrame::ShowScenePane(int n, int paneId) { PresentSourcePane(*this, n, paneId, kSceneText, __LINE__); }
void CMainFrame::ShowZoneSeqPane(int n, int paneId) { PresentSourcePane(*this, n, paneId, kZoneSeqText, __LINE__); }
void CMainFrame::ShowTrackEventsPane(int n, int paneId)
{
    PresentSourcePane(*this, n, paneId, kTrackEventsText, __LINE__);
}
void CMainFrame::ShowCombEventsPane(int n, int paneId)
{
    PresentSourcePane(*this, n, paneId, kCombEventsText, __LINE__);
}
void CMainFrame::ShowPhotoVisualPane(int n, int paneId)
{
    PresentSourcePane(*this, n, paneId, kPhotoVisualText, __LINE__);
}

void CMainFrame::ShowSourceViewPane(int item, int n, int paneId)
{
    switch (static_cast<SourceViewItem>(item)) {
    case SourceViewItem::Video:
        ShowVideoPane(n, paneId);
        break;
    case SourceViewItem::Source:
        ShowSourcePane(n, paneId);
        break;
    case SourceViewItem::Tracking:
        ShowTrackerPane(n, paneId);
        break;
    case SourceViewItem::Scene:
        ShowScenePane(n, paneId);
        break;
    case SourceViewItem::ZoneSequences:
        ShowZoneSeqPane(n, paneId);
        break;
    case SourceViewItem::TrackingEvents:
        ShowTrackEventsPane(n, paneId);
        break;
    case SourceViewItem::Combinations:
        ShowCombEventsPane(n, paneId);
        break;
    }
}

// ---- open tests -------------------------------------------------------------------------------------

bool CMainFrame::IsVideoViewShown(int n) const
{
    const int id = SourcePaneId(SourcePaneKind::Video, n);
    return id != 0 && FindPane(id) && IsVideoPaneOpen(n);
}

bool CMainFrame::IsSourceViewShown(int n) const
{
    const int id = SourcePaneId(SourcePaneKind::Source, n);
    return id != 0 && IsPaneWindowOpen(FindPane(id));
}

bool CMainFrame::IsCombEventsViewShown(int n) const
{
    const int id = SourcePaneId(SourcePaneKind::Combo, n);
    return id != 0 && IsPaneWindowOpen(FindPane(id));
}

bool CMainFrame::IsEventStatViewShown() const { return IsPaneWindowOpen(FindPane(PaneId::EventStatistics)); }

// ---- update handlers ------------------------------------------------------------------------------

ViewCommandInputs CMainFrame::GetViewCommandInputs() const
{
    ViewCommandInputs in;
    in.edition = ViewEdition();
    in.frameResourceId = GetResourceId();
    const VideoConfigState& config = TheVideoConfig();
    in.config = config.configuration;
    in.cameraOn = config.cameraOn;
    in.fileOn = config.fileOn;
    if (m_video) {
        in.sourceCount = m_video->sourceCount;
        in.behaviourIndex = m_video->roles.behaviour;
    }
    if (const CTrackModeController* run = GetTrackModeController()) {
        in.armed = run->IsArmed();
        in.allLiveRecordStarted = run->AreAllLiveSourcesRecordStarted();
        in.anyLiveRecordStarted = run->IsAnyLiveSourceRecordStarted();
        in.anyActiveRecording = run->IsAnyActiveSourceRecording();
        in.allActiveRecording = run->AreAllActiveSourcesRecording();
    }
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const auto k = static_cast<std::size_t>(i);
        QVX_SourceProcessor* p = GetSource(i) ? GetSourceProcessor(i) : nullptr;
        in.hasProcessor[k] = p != nullptr;
        in.recording[k] = p && p->IsRecording();
        in.photometrySource[k] = IsPhotometrySource(i);
        in.behaviouralSource[k] = IsBehavioralSource(i);
    }
    const QVX_ExperimentList& list = MainExperimentList();
    in.sessionMode = list.GetSessionMode();
    in.currentExperimentIndex = list.GetCurrentExperimentIndex();
    if (const QVX_Experiment* e = list.GetCurrentExperiment())
        in.currentExperimentIs415to7 = e->IsVersion_4_1_5to7();
    return in;
}

void CMainFrame::ApplyViewPrompt(UINT id, const std::string& prompt)
{
    // "description\ntooltip\nshort caption"; the short caption only names a control that has no
    // caption of its own.
    std::string parts[3];
    std::size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t end = prompt.find('\n', start);
        parts[k] = prompt.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    for (QAction* a : FindCommandActions(id)) {
        a->setStatusTip(QString::fromStdString(parts[0]));
        a->setToolTip(QString::fromStdString(parts[1]));
        if (a->text().isEmpty() && !parts[2].empty())
            a->setText(QString::fromStdString(parts[2]));
    }
}

void CMainFrame::UpdateViewItem(ui::CCmdUI* cmdUI, const std::function<ViewItemState(const ViewCommandInputs&)>& evaluate,
                                int paneId, int source)
{
    const ViewCommandInputs in = GetViewCommandInputs();
    const ViewItemState state = evaluate(in);
    const bool offered = state.enabled || evaluate(IdleViewInputs(in)).enabled;
    cmdUI->Show(state.visible && offered ? TRUE : FALSE);
    if (!state.visible || !offered) {
        cmdUI->Enable(FALSE);
        return;
    }
    cmdUI->SetDisabledReason(state.enabled ? std::string() : ViewStateReason(source, in));
    cmdUI->SetCheck(paneId != 0 && FindPane(paneId) ? 1 : 0);
    if (state.caption)
        cmdUI->SetText(*state.caption);
    if (state.prompt)
        ApplyViewPrompt(cmdUI->m_nID, *state.prompt);
    cmdUI->Enable(state.enabled ? TRUE : FALSE);
}

void CMainFrame::UpdateSingleViewItem(ui::CCmdUI* cmdUI, int pid)
{
    const ViewCommandInputs in = GetViewCommandInputs();
    const std::optional<bool> enabled = SingleViewEnabled(pid, in);
    if (!enabled)
        return;
    cmdUI->Enable(*enabled ? TRUE : FALSE);
    if (*enabled) {
        cmdUI->SetDisabledReason({});
        return;
    }
    // Greyed with nothing recording either: not a pane of this edition.
    if (!SingleViewEnabled(pid, IdleViewInputs(in)).value_or(false))
        cmdUI->Show(FALSE);
    else
        cmdUI->SetDisabledReason(ViewStateReason(-1, in));
}

// ---- routing ---------------------------------------------------------------------------------------

bool CMainFrame::OnViewCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const bool run = code == ui::CmdCode::Execute;
    const bool update = code == ui::CmdCode::Update && cmdUI;
    const int pid = static_cast<int>(id);

    // The numbered sources' items: the command id is the pane id of source n.
    if (std::optional<PaneIdMatch> m = MatchPaneId(pid); m && !m->single) {
        static constexpr SourceViewItem kItems[] = {SourceViewItem::Video,         SourceViewItem::Source,
                                                    SourceViewItem::Tracking,      SourceViewItem::Scene,
                                                    SourceViewItem::ZoneSequences, SourceViewItem::TrackingEvents,
                                                    SourceViewItem::Combinations};
        for (SourceViewItem item : kItems) {
            if (PaneKindOfItem(item) != m->kind)
                continue;
            if (run)
                ShowSourceViewPane(static_cast<int>(item), m->source, pid);
            else if (update)
                UpdateViewItem(
                    cmdUI, [&](const ViewCommandInputs& in) { return EvaluateSourceViewItem(item, m->source, in); }, pid,
                    m->source);
            return true;
        }
        // The numbered visualisation panes 1050 to 1057.
        if (m->kind == SourcePaneKind::Visualizations) {
            if (run) {
                ShowPhotoVisualPane(m->source, pid);
            } else if (update) {
                const int source = m->source;
                UpdateViewItem(
                    cmdUI,
                    [source](const ViewCommandInputs& in) {
                        ViewItemState s;
                        s.visible = in.Running() && in.frameResourceId == 128;
                        s.enabled = PhotoVisualEnabled(source, in);
                        return s;
                    },
                    pid, source);
            }
            return true;
        }
    }

    // The wavelength popups' items act on the sources at the photometry source indexes.
    Wavelength w;
    WavelengthViewItem item;
    if (MatchWavelengthCommand(pid, &w, &item)) {
        const PhotometryViewAssignment roles = m_video ? m_video->roles : PhotometryViewAssignment{};
        // Only the three- and two-wavelength editions have wavelength views; elsewhere the
        // numbered views are no wavelength's, and the items have no source to act on.
        const bool wavelengthViews = ViewEdition().IsThreeWavelengthPhotometry() || ViewEdition().IsTwoWavelengthPhotometry();
        const int s = !wavelengthViews          ? -1
                      : w == Wavelength::nm465 ? roles.view465
                      : w == Wavelength::nm410 ? roles.view410
                                               : roles.view560;
        const int paneId = WavelengthPaneId(w, item, s);
        if (update) {
            // The wavelength popups name the photometry editions' sources: elsewhere they only
            // repeat the numbered sources' items, and leave the View menu.
            if (!ViewEdition().IsPhotometrySystem()) {
                cmdUI->Show(FALSE);
                cmdUI->Enable(FALSE);
                return true;
            }
            UpdateViewItem(
                cmdUI, [&](const ViewCommandInputs& in) { return EvaluateWavelengthViewItem(w, item, s, in); }, paneId, s);
            return true;
        }
        if (!run)
            return true;
        // No source at this index (560 nm with two wavelengths): the command does nothing.
        if (item == WavelengthViewItem::AllWindows || paneId == 0 || s < 0)
            return true;
        const char* nm = WavelengthName(w);
        switch (item) {
        case WavelengthViewItem::Video: {
            PresentPane(paneId);
            const std::string capture = Format("Video view for %snm LED source presented", nm);
            const std::string logger = w == Wavelength::nm560 ? "Video view for 5600nm LED source presented" : capture;
            LogPresentation(kViewsFile, __LINE__, "C120", logger, capture);
            break;
        }
        case WavelengthViewItem::Source: {
            PresentPane(paneId);
            const std::string text = Format("Properties for %snm LED source presented", nm);
            LogPresentation(kViewsFile, __LINE__, "C121", text, text);
            break;
        }
        case WavelengthViewItem::Fibers: {
            PresentPane(paneId);
            const std::string text = Format("Fiber Properties for %snm LED source presented", nm);
            LogPresentation(kViewsFile, __LINE__, "C254", text, text);
            break;
        }
        case WavelengthViewItem::Events: {
            PresentPane(paneId);
            char text[128];
            std::snprintf(text, sizeof text, "Events properties for %snm LED source %d presented", nm, s + 1);
            LogPresentation(kViewsFile, __LINE__, "C176", text, text);
            break;
        }
        case WavelengthViewItem::Combinations: {
            PresentPane(paneId);
            const std::string text = Format("Combination Events properties for %snm LED source presented", nm);
            LogPresentation(kViewsFile, __LINE__, "C230", text, text);
            break;
        }
        case WavelengthViewItem::Visualizations:
            ShowPhotoVisualPane(s, paneId);
            break;
        case WavelengthViewItem::RawGraph: {
            PresentPane(paneId);
            static constexpr const char* kCodes[] = {"C248", "C250", "C252"};
            const std::string text =
                Format("View with raw phtotometry signal and computed baseline for %snm LED presented", nm);
            LogPresentation(kViewsFile, __LINE__, kCodes[static_cast<int>(w)], text, text);
            break;
        }
        case WavelengthViewItem::ComputedGraph: {
            PresentPane(paneId);
            static constexpr const char* kCodes[] = {"C249", "C251", "C253"};
            const std::string text = Format("View with computed phtotometry signal (F - F0)/F0 for %snm LED presented", nm);
            LogPresentation(kViewsFile, __LINE__, kCodes[static_cast<int>(w)], text, text);
            break;
        }
        case WavelengthViewItem::AllWindows:
            break;
        }
        return true;
    }

    // "All Windows" of the numbered popups: no action, never shown.
    if (id >= kFirstAllWindows && id <= kLastAllWindows) {
        if (update)
            cmdUI->Show(FALSE);
        return code != ui::CmdCode::Update || update;
    }

    // "Duplicate All Settings from": the update rules; the copy itself is not handled here.
    if (id >= kFirstDuplicateCamera && id <= kLastDuplicateFile) {
        if (!update)
            return false;
        const bool file = id >= kFirstDuplicateFile;
        const int n = static_cast<int>(id - (file ? kFirstDuplicateFile : kFirstDuplicateCamera));
        const ViewCommandInputs in = GetViewCommandInputs();
        const ViewItemState s = EvaluateDuplicateItem(file, n, in);
        const bool offered = s.enabled || EvaluateDuplicateItem(file, n, IdleViewInputs(in)).enabled;
        cmdUI->Show(s.visible && offered ? TRUE : FALSE);
        cmdUI->Enable(s.visible && s.enabled ? TRUE : FALSE);
        if (s.visible && !s.enabled) {
            int active = 0;
            const auto& flags = file ? in.fileOn : in.cameraOn;
            for (int i = 0; i < in.sourceCount && i < kMaxVideoSources; ++i)
                active += flags[static_cast<std::size_t>(i)] ? 1 : 0;
            cmdUI->SetDisabledReason(active == 1 ? std::string("only this view is switched on: there is no other to copy its settings to")
                                                 : ViewStateReason(n, in));
        }
        return true;
    }

    // The message pane is presented (floating) by the frame's own handler: here only its log
    // line and its enable rule.
    if (pid == PaneId::Messages) {
        if (run) {
            if (const std::optional<PresentationLog> log = SingleViewPresentationLog(pid, ViewEdition()))
                LogPresentation(kViewsFile, __LINE__, log->code, log->text, log->text);
        } else if (update) {
            cmdUI->SetCheck(FindPane(pid) ? 1 : 0);
            UpdateSingleViewItem(cmdUI, pid);
        }
        return false;
    }

    // The single panes: presented by id, checked while registered.
    for (int single : kSingleViewPanes) {
        if (single != pid)
            continue;
        if (run) {
            PresentPane(pid);
            if (const std::optional<PresentationLog> log = SingleViewPresentationLog(pid, ViewEdition()))
                LogPresentation(kViewsFile, __LINE__, log->code, log->text, log->text);
        } else if (update) {
            cmdUI->SetCheck(FindPane(pid) ? 1 : 0);
            UpdateSingleViewItem(cmdUI, pid);
        }
        return true;
    }
    return false;
}
