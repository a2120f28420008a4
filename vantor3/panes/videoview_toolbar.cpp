// The video pane's per-source toolbar (resource 292): Arm, Record, Pause and Stop of the pane's
// source, Heat Maps of a fiber view, and the tracking-mode buttons of the behaviour view. The
// pane routes the buttons to its view; the view runs them through the main frame (the video
// view host) and decides, per edition, which buttons show and when they are enabled.
#include "vantor3/panes/videoview.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"

namespace {

bool WavelengthEditionNow()
{
    const CVantorEdition& e = CurrentEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

struct ButtonDef {
    UINT id;
    const char* text;
    const char* tip;
};
constexpr ButtonDef kButtons[] = {
    {CVideoPane::kArm, "Arm", "Automatically start recording on external signal"},
    {CVideoPane::kRecord, "Record", "Manually start recording for this source"},
    {CVideoPane::kPause, "Pause", "Pause or resume recording for this source"},
    {CVideoPane::kStop, "Stop", "Stop recording for this source"},
    {CVideoPane::kHeatMaps, " Heat Maps", "If selected, heat maps will be shown for fibers in this photometry video view"},
    {CVideoPane::kContour, "Contour", "Start object contour tracking"},
    {CVideoPane::kLed, "LED", "Start tracking LEDs"},
    {CVideoPane::kExtendedColors, "Extended Colors", "Start extended tracking of color markers"},
};

// Why a disabled tracker button cannot be pressed, for its tooltip and status text; empty when
// the view does not know a reason the user can act on. An experiment with recorded sessions keeps
// the tracking its sessions were recorded with.
std::string TrackerButtonDisabledReason()
{
    const CTrackModeController* run = GetTrackModeController();
    if (run && (run->IsAnyLiveSourceRecordStarted() || run->IsAnyActiveSourceRecording()))
        return "not while recording";
    if (MainExperimentList().CurrentExperimentHasRecordedSessions())
        return "the current experiment has recorded sessions; add a new experiment to change the tracking";
    return {};
}

// The button's own tooltip and status text, followed by the reason while it is disabled.
void ShowDisabledReason(QAction* a, const std::string& why)
{
    if (!a->property("norvPlainToolTip").isValid())
        a->setProperty("norvPlainToolTip", a->toolTip());
    const QString plain = a->property("norvPlainToolTip").toString();
    const QString tip = why.empty() ? plain : plain + QStringLiteral(" (") + QString::fromStdString(why) + QStringLiteral(")");
    if (a->toolTip() != tip) {
        a->setToolTip(tip);
        a->setStatusTip(tip);
    }
}

bool IsToolbarCommand(UINT id)
{
    return std::any_of(std::begin(kButtons), std::end(kButtons), [id](const ButtonDef& b) { return b.id == id; });
}

int SourceCount()
{
    int n = 0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (GetSource(i) != nullptr)
            ++n;
    return n;
}

} // namespace

// ---- CVideoPane ----------------------------------------------------------------------------------

bool CVideoPane::HasSourceToolbar(int /*view*/)
{
    const CVantorEdition& e = CurrentEdition();
    if (e.HasEditionFlagFOrI())
        return false;
    if (e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry())
        return true;
    // The pane may be made by the layout before the sources are: the cameras switched on for
    // them count as the sources they become.
    if (e.IsTriggerBoxPhotometry())
        return TheVideoConfig().IsCameras() && std::max(SourceCount(), TheVideoConfig().CameraCount()) > 1 &&
               TheCameraList.GetCount() > 1;
    return false;
}

bool CVideoPane::LoadToolbar(QToolBar* toolbar, UINT toolbarResourceId)
{
    if (toolbarResourceId != kToolbarId || !toolbar)
        return false;
    toolbar->setIconSize(QSize(24, 24));
    for (const ButtonDef& b : kButtons)
        AddToolButton(b.id, b.text);
    for (QAction* a : toolbar->actions())
        for (const ButtonDef& b : kButtons)
            if (a->property("norvCommandId").toUInt() == b.id)
                a->setToolTip(QString::fromUtf8(b.tip));
    return true;
}

int CVideoPane::OnCreate()
{
    if (CNorvPane::OnCreate() != 0)
        return -1;
    if (GetToolbarResourceId() != kToolbarId || !GetToolbar())
        return 0;
    UpdateToolbarVisibility();
    // The buttons follow the run state as the main frame's own commands do.
    auto* timer = new QTimer(GetToolbar());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, GetToolbar(), [this] { RefreshToolbarButtons(); });
    timer->start();
    RefreshToolbarButtons();
    return 0;
}

void CVideoPane::UpdateToolbarVisibility()
{
    QToolBar* bar = GetToolbar();
    if (!bar)
        return;
    const CVantorEdition& e = CurrentEdition();
    const bool shown = e.HasEditionFlagFOrI() || e.IsPhotometrySystem();
    bar->setVisible(shown);
    if (shown && TheVideoConfig().IsCameras())
        SyncTextBelowIcons();
    bar->setMovable(false);
    bar->setFloatable(false);
}

void CVideoPane::RefreshToolbarButtons()
{
    QToolBar* bar = GetToolbar();
    if (!bar)
        return;
    for (QAction* a : bar->actions()) {
        const UINT id = a->property("norvCommandId").toUInt();
        if (!IsToolbarCommand(id))
            continue;
        ui::CCmdUI state(id);
        OnCmdMsg(id, ui::CmdCode::Update, &state);
        a->setEnabled(state.enabled.value_or(true));
        if (state.checked) {
            a->setCheckable(true);
            a->setChecked(*state.checked);
        }
        if (state.visible)
            a->setVisible(*state.visible);
        if (id == CVideoPane::kContour || id == CVideoPane::kLed || id == CVideoPane::kExtendedColors)
            ShowDisabledReason(a, a->isEnabled() ? std::string() : TrackerButtonDisabledReason());
        else if (state.disabledReason)
            ShowDisabledReason(a, a->isEnabled() ? std::string() : *state.disabledReason);
    }
}

bool CVideoPane::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (IsToolbarCommand(id)) {
        if (CVideoView* view = GetVideoView(m_viewNumber))
            return view->OnToolbarCommand(id, code, cmdUI);
        // No view yet: nothing to run, and the button waits disabled.
        if (code == ui::CmdCode::Update && cmdUI)
            cmdUI->Enable(false);
        return true;
    }
    return CNorvPane::OnCmdMsg(id, code, cmdUI);
}

// ---- CVideoView ------------------------------------------------------------------------------------

bool CVideoView::OnToolbarCommand(unsigned id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const int i = m_viewNumber;
    IVideoViewHost* host = GetVideoViewHost();
    const bool update = code == ui::CmdCode::Update && cmdUI != nullptr;
    const bool execute = code == ui::CmdCode::Execute;
    const bool wavelength = WavelengthEditionNow();
    switch (id) {
    case CVideoPane::kArm:
        if (update) {
            cmdUI->Enable(false);
            // The DVR toolbar's Arm is shown where the edition arms: for a remote start, or once
            // the start conditions wait for an external signal.
            constexpr unsigned kDvrArm = 32812;
            ui::CCmdUI arm(kDvrArm);
            const bool armShown = host && host->RouteMainFrameCommand(kDvrArm, ui::CmdCode::Update, &arm) &&
                                  arm.visible.value_or(true);
            cmdUI->SetDisabledReason(armShown ? "the sources are armed together with Arm in the DVR toolbar"
                                              : "the sources are armed together from the DVR toolbar, once its Options "
                                                "set the recording to start on an external signal");
        }
        return true;
    case CVideoPane::kRecord:
    case CVideoPane::kPause:
    case CVideoPane::kStop:
        if (update) {
            if (wavelength)
                cmdUI->Show(false);
            else if (host)
                host->UpdateSourceToolbarButton(id, i, cmdUI);
            else
                cmdUI->Enable(false);
            return true;
        }
        if (!execute || !host)
            return true;
        if (id == CVideoPane::kRecord) {
            if (IsPolygonInProgress()) {
                ui::CurrentPrompts().MessageBox("C905 Can not start recording before arena definition is finished",
                                                MB_OK | MB_ICONWARNING);
                return true;
            }
            host->RecordSourceFromToolbar(i);
        } else if (id == CVideoPane::kPause) {
            host->PauseSourceFromToolbar(i);
        } else {
            host->StopSourceFromToolbar(i);
        }
        return true;
    case CVideoPane::kHeatMaps: {
        const bool fiberView = wavelength && IsPhotometrySource(i);
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (update) {
            cmdUI->Show(fiberView);
            if (fiberView) {
                cmdUI->SetCheck(g_VisualizPhotoStruct[std::clamp(i, 0, kVisualizViewCount - 1)].showHeatMaps ? 1 : 0);
                cmdUI->Enable(MainExperimentList().GetCurrentExperimentIndex() >= 0);
                cmdUI->SetDisabledReason("add or select an experiment in the Experiments pane first");
            }
            return true;
        }
        if (!execute || !fiberView || !p)
            return true;
        QVX_ProcessorLock lock(*p);
        QVX_VisualizPhotoStruct settings = p->GetPhotoVisualiz();
        settings.showHeatMaps = settings.showHeatMaps ? 0 : 1;
        p->SetPhotoVisualiz(settings);
        // Switched off: the heat maps go from the tile now; on: the next frame draws them.
        if (!settings.showHeatMaps)
            p->RedrawOverlay(true);
        return true;
    }
    case CVideoPane::kContour:
    case CVideoPane::kLed:
    case CVideoPane::kExtendedColors: {
        const bool behaviourView = wavelength && IsBehavioralSource(i);
        if (update) {
            cmdUI->Show(behaviourView);
            if (!behaviourView)
                return true;
            bool enabled = true;
            if (host) {
                ui::CCmdUI own(id);
                host->RouteMainFrameCommand(id, ui::CmdCode::Update, &own);
                enabled = own.enabled.value_or(true) && host->AreTrackingButtonsAllowed();
            }
            const int mode = GetTrackModeController() ? GetTrackModeController()->GetMode() : 0;
            const int mine = id == CVideoPane::kContour ? 1 : id == CVideoPane::kLed ? 2 : 4;
            cmdUI->SetCheck(mode == mine ? 1 : 0);
            cmdUI->Enable(enabled && GetSource(i) != nullptr);
            return true;
        }
        if (execute && behaviourView && host)
            host->RouteMainFrameCommand(id, ui::CmdCode::Execute, nullptr);
        return true;
    }
    default:
        return false;
    }
}
