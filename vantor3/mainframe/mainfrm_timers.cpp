// CMainFrame, timers block: the window timers (100 the status bar and the signal watchdogs, 102
// and 103 the date check around midnight, 105 and 106-113 the delayed starts), the countdowns
// of the delayed starts, and the Start/Stop Conditions and External Equipment commands.
#include "vantor3/mainframe/mainfrm_base.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QUrl>
#include <QComboBox>
#include <QToolBar>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "norvui/modaldlg.h"
#include "platform/ui/winapp.h"
#include "platform/win/shell.h"
#include "platform/win/wintime.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/mainframe/mainfrm_cmdbars.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/startstopdlg.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace recside;

namespace {

constexpr UINT_PTR kStatusTimer = 100, kHourTimer = 102, kMinuteTimer = 103, kStartTimer = 105;
constexpr UINT_PTR kSourceStartTimers[kMaxVideoSources] = {106, 107, 108, 109, 110, 111, 112, 113};
constexpr UINT kIdStartStopConditions = 33278, kIdExternalEquipment = 32830, kIdUserManual = 32891;

bool CameraOn(int i) { return TheVideoConfig().cameraOn[static_cast<std::size_t>(i)]; }

// The whole seconds a countdown shows (truncated toward zero).
int WholeSeconds(double seconds) { return static_cast<int>(seconds); }

void ShowCountdown(int i, bool shown, int seconds, std::optional<bool> elapsedCheck)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    if (elapsedCheck)
        p->SetElapsedCheckArmed(*elapsedCheck);
    p->SetCountdownShown(shown);
    p->SetCountdownValue(seconds);
}

} // namespace

void PublishRecordingTriggers(const RecordingConditions& c)
{
    QVX_SourceProcessor::RecordingTriggers t;
    t.stopAfterSeconds = c.stopKind == 1 ? c.stopDuration : 0.0;
    t.startInputEvent = c.startKind == 2 ? c.startEvent : -1;
    t.stopInputEvent = c.stopKind == 2 ? c.stopEvent : -1;
    QVX_SourceProcessor::SetRecordingTriggers(t);
}

namespace {

void ReadLocalTime(const MainFrameRecordingState& st, SYSTEMTIME* now)
{
    if (st.localClock)
        st.localClock(now);
    else
        GetLocalTime(now);
}

} // namespace

void CMainFrame::StartWindowTimers()
{
    MainFrameRecordingState& st = GetRecordingState();
    SYSTEMTIME now{};
    ReadLocalTime(st, &now);
    st.day = now.wDay;
    st.month = now.wMonth;
    st.year = now.wYear;
    st.hourArmed = now.wHour == 23 || now.wHour == 0;
    st.minuteArmed = now.wMinute == 59 || now.wMinute == 0;
    SetTimer(kStatusTimer, 1000);
    SetTimer(kHourTimer, 3600000);
    SetTimer(kMinuteTimer, 60000);
}

bool CMainFrame::OnWindowTimer(UINT_PTR id)
{
    if (!m_video)
        return false;
    MainFrameRecordingState& st = GetRecordingState();
    switch (id) {
    case kStatusTimer: {
        UpdateStatusIndicators();
        if (st.minuteArmed) {
            SYSTEMTIME now{};
            ReadLocalTime(st, &now);
            if (now.wDay != st.day || now.wMonth != st.month || now.wYear != st.year) {
                st.day = now.wDay;
                st.month = now.wMonth;
                st.year = now.wYear;
                char date[64];
                std::snprintf(date, sizeof date, "%d%s%d%s%d", st.month, ".", st.day, ".", st.year);
                NorvLog& log = TheNorvLog();
                log.SetLocation("mainfrm_timers", __LINE__, 0);
                log.LogCode("C102", "Date changed. Current date: %s", date);
                m_video->captureLog.Printf("C102", "Date Changed. Current date: %s", date);
            }
        }
        return true;
    }
    case kHourTimer: {
        SYSTEMTIME now{};
        ReadLocalTime(st, &now);
        if (now.wHour == 23 || now.wHour == 0) {
            st.hourArmed = true;
        } else {
            st.hourArmed = false;
            st.minuteArmed = false;
        }
        return true;
    }
    case kMinuteTimer:
        if (st.hourArmed) {
            SYSTEMTIME now{};
            ReadLocalTime(st, &now);
            st.minuteArmed = now.wMinute == 59 || now.wMinute == 0;
        }
        return true;
    case kStartTimer: {
        const double delay = st.conditions.startDelay;
        if (delay <= st.countdownSeconds) {
            SetStartCountdown(false);
            if (!RecordingFolderReady())
                return true;
            const int sessionsBefore = CurrentSessionCount();
            AppendSessionsForRecording();
            if (!BeginRecordingAllSources()) {
                RemoveSessionsFrom(sessionsBefore);
                return true;
            }
            if (CTrackModeController* tm = m_video->trackMode.get()) {
                tm->UpdateFreeDiskSpaceAll();
                LogRecording(__LINE__, "C134", "%s of disk space remaining",
                             FormatByteCount(tm->GetSourceRemainingSpace(0)).c_str());
            }
            LogRecordingFileNames(-1, "C141", "Recording \"%s\" started");
            return true;
        }
        ++st.countdownSeconds;
        for (int i = 0; i < kMaxVideoSources; ++i) {
            if (!CameraOn(i))
                continue;
            const std::size_t k = static_cast<std::size_t>(i);
            const int counted = st.sourceCountdownRunning[k] ? st.sourceCountdownSeconds[k] : st.countdownSeconds;
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                QVX_ProcessorLock lock(*p);
                p->SetCountdownValue(WholeSeconds(delay - counted));
            }
        }
        return true;
    }
    default:
        break;
    }
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (id != kSourceStartTimers[i])
            continue;
        const std::size_t k = static_cast<std::size_t>(i);
        const double delay = st.conditions.startDelay;
        if (delay <= st.sourceCountdownSeconds[k]) {
            const auto endCountdown = [&](int source) {
                const std::size_t n = static_cast<std::size_t>(source);
                KillTimer(kSourceStartTimers[source]);
                st.sourceCountdownSeconds[n] = 0;
                st.sourceCountdownRunning[n] = false;
                if (CameraOn(source))
                    ShowCountdown(source, false, WholeSeconds(delay), false);
            };
            endCountdown(i);
            if (!RecordingFolderReady()) {
                // The other sources still counting would meet the same missing folder: their
                // countdowns end here too, so the user sees one box, not one per source.
                for (int j = 0; j < kMaxVideoSources; ++j)
                    if (st.sourceCountdownRunning[static_cast<std::size_t>(j)])
                        endCountdown(j);
                return true;
            }
            const int sessionsBefore = CurrentSessionCount();
            AppendSourceSession(i);
            if (Edition().IsPhotometrySystem() && IsBehavioralSource(i) && m_video->sources)
                if (QVX_Camera* camera = m_video->sources->GetCamera(i)) {
                    camera->StopCapture();
                    camera->EnableStrobe(1);
                    camera->StartCapture();
                }
            if (!BeginSourceRecording(i)) {
                RemoveSessionsFrom(sessionsBefore);
                return true;
            }
            if (CTrackModeController* tm = m_video->trackMode.get())
                LogRecording(__LINE__, "C134", "%s of disk space remaining",
                             FormatByteCount(tm->GetSourceRemainingSpace(i)).c_str());
            if (StandaloneLabelled() || Edition().IsPhotometrySystem())
                LogRecordingFileNames(i, "C141", "Recording \"%s\" started");
        } else {
            ++st.sourceCountdownSeconds[k];
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                QVX_ProcessorLock lock(*p);
                p->SetCountdownValue(WholeSeconds(delay - st.sourceCountdownSeconds[k]));
            }
        }
        return true;
    }
    return false;
}

// ---- delayed starts ------------------------------------------------------------------------------------

void CMainFrame::SetStartCountdown(bool on)
{
    MainFrameRecordingState& st = GetRecordingState();
    if (!on)
        KillTimer(kStartTimer);
    // The sources' own countdowns end with it: their timers would otherwise count again from 0.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (st.sourceCountdownRunning[static_cast<std::size_t>(i)])
            KillTimer(kSourceStartTimers[i]);
    st.sourceCountdownSeconds.fill(0);
    st.sourceCountdownRunning.fill(false);
    st.countdownSeconds = 0;
    st.countdownRunning = on;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CameraOn(i))
            ShowCountdown(i, on, WholeSeconds(st.conditions.startDelay), true);
    if (on)
        SetTimer(kStartTimer, 1000);
}

void CMainFrame::SetSourceStartCountdown(int source, bool on)
{
    if (source < 0 || source >= kMaxVideoSources)
        return;
    MainFrameRecordingState& st = GetRecordingState();
    const std::size_t k = static_cast<std::size_t>(source);
    if (!on)
        KillTimer(kSourceStartTimers[source]);
    st.sourceCountdownSeconds[k] = 0;
    st.sourceCountdownRunning[k] = on;
    if (CameraOn(source))
        ShowCountdown(source, on, WholeSeconds(st.conditions.startDelay), false);
    if (on)
        SetTimer(kSourceStartTimers[source], 1000);
}

bool CMainFrame::IsStartCountdownRunning() { return GetRecordingState().countdownRunning; }

bool CMainFrame::IsAnySourceCountingDown()
{
    // Only a source whose camera is on counts down its delayed start.
    const VideoConfigState& c = TheVideoConfig();
    const MainFrameRecordingState& st = GetRecordingState();
    for (int i = 0; i < kMaxVideoSources && i < m_video->sourceCount; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (c.cameraOn[k] && st.sourceCountdownRunning[k])
            return true;
    }
    return false;
}

// ---- conditions and equipment commands -----------------------------------------------------------------

bool CMainFrame::OnConditionsCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    const bool run = code == ui::CmdCode::Execute;
    const bool update = code == ui::CmdCode::Update && cmdUI;
    switch (id) {
    case kIdStartStopConditions:
        if (run) OnStartStopConditions(); else if (update) OnUpdateStartStopConditions(cmdUI);
        return true;
    case kIdExternalEquipment:
        if (run) OnExternalEquipment(); else if (update) OnUpdateExternalEquipment(cmdUI);
        return true;
    case kIdUserManual:
        if (run) {
            OnUserManual();
        } else if (update) {
            CTrackModeController* tm = m_video->trackMode.get();
            cmdUI->Enable(!tm || !(tm->AreAllLiveSourcesRecordStarted() || tm->AreAllActiveSourcesRecording()));
        }
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnStartStopConditions()
{
    CMainFrameRecordOwners& owners = GetRecordOwners();
    CStartStopDialog dialog(GetMainWindow());
    dialog.m_title = AppDisplayName();
    dialog.m_conditions = owners.GetConditions();
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::lock_guard<std::recursive_mutex> g(lists.GetLock());
        for (int i = 0; i < lists.GetInputEventCount(); ++i)
            if (const QVX_InputEvent* e = lists.GetInputEvent(i))
                dialog.m_inputEvents.push_back(e->GetName());
    }
    if (dialog.DoModal() != IDOK)
        return;
    owners.SetConditions(dialog.m_conditions);
    UpdateOverlaySettingsRecord(10085, -1, -1, -1);
}

void CMainFrame::OnUpdateStartStopConditions(ui::CCmdUI* cmdUI)
{
    const VideoConfigState& c = TheVideoConfig();
    CTrackModeController* tm = m_video->trackMode.get();
    const bool shown = tm && c.IsCameras() && (Edition().IsPhotometrySystem() || Edition().HasEditionFlagIOnly());
    cmdUI->Show(shown);
    if (!shown)
        return;
    const MainFrameRecordingState& st = GetRecordingState();
    const QVX_ExperimentList& list = MainExperimentList();
    const bool busy = tm->IsAnyLiveSourceFileOpen() || st.armed || !tm->AllActiveSourcesHaveReasonableObjects() ||
                      tm->IsClockLost() || tm->IsVideoLost() || m_video->camerasInitialising ||
                      IsLedTestModeOn() || IsFiberWindowPositioningOn() ||
                      (g_pTavima && g_pTavima->IsCalibrationRunning()) || st.countdownRunning ||
                      IsAnySourceCountingDown() || list.IsExportJobRunning() || list.IsSessionUpdateJobRunning();
    cmdUI->Enable(!busy && list.GetCurrentExperimentIndex() >= 0);
}

namespace {

// CEquipmentDlg ("External Equipment"): the choice between the external acquisition system and
// this system driving the recordings. The stored name preselects its item by prefix; a name
// that begins no item selects none and comes back unchanged on OK. Nothing after Cancel.
std::optional<std::string> RunEquipmentDialog(QWidget* parent, const std::string& current)
{
    QDialog dialog(parent);
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("External Equipment"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Select System Type"), &dialog));
    auto* list = new QComboBox(&dialog);
    list->setObjectName(QStringLiteral("1423"));
    for (const char* name : kEquipmentChoices)
        list->addItem(QString::fromLatin1(name));
    list->setCurrentIndex(EquipmentPreselection(current));
    std::string name = current;
    // The name changes only through a selection.
    QObject::connect(list, QOverload<int>::of(&QComboBox::activated), &dialog,
                     [&name, list](int index) { name = list->itemText(index).toStdString(); });
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (RunModalDialog(dialog) != IDOK)
        return std::nullopt;
    return name;
}

} // namespace

int EquipmentPreselection(const std::string& name)
{
    auto startsWith = [&name](const char* text) {
        const std::size_t n = name.size();
        if (n > std::strlen(text))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(name[i])))
                return false;
        return true;
    };
    // The search starts after item 0 and wraps round to it.
    for (int index : {1, 0})
        if (startsWith(kEquipmentChoices[index]))
            return index;
    return -1;
}

void CMainFrame::OnExternalEquipment()
{
    const std::string current = GetRecordingState().equipmentName;
    const std::optional<std::string> chosen = RunEquipmentDialog(GetMainWindow(), current);
    if (!chosen)
        return;
    // OK without a new choice keeps the equipment and the processors' mode as they are.
    if (*chosen != current)
        ApplyEquipment(*chosen);
    const std::string& name = GetRecordingState().equipmentName;
    LogRecording(__LINE__, "C106", "External equipment now configured as \"%s\"", name.c_str());
}

void CMainFrame::OnUpdateExternalEquipment(ui::CCmdUI* cmdUI)
{
    const bool shown = Edition().IsOrbinLinked() && TheVideoConfig().IsCameras();
    cmdUI->Show(shown);
    CTrackModeController* tm = m_video->trackMode.get();
    if (shown)
        cmdUI->Enable(tm && !tm->AreAllLiveSourceFilesOpen() && !tm->AreAllActiveSourcesRecording());
}

void CMainFrame::ApplyEquipment(const std::string& name)
{
    // Mode 0: the external equipment drives the recordings; mode 3: this system does, and the
    // processors ignore the external recording input.
    static const struct {
        const char* name;
        int mode;
    } kEquipment[] = {
        {"Norvek VAQ", 0},
        {"Norvek Recorder 2.3 or later + K-NET", 0},
        {"Other equipment controlling Tessiv", 0},
        {"Norvek Recorder 2.3 or later + DRIX", 3},
        {"Norvek Recorder 2.2 or earlier", 3},
        {"Other equipment controlled by Tessiv", 3},
        {"External equipment controlled by Vantor", 3},
    };
    std::string chosen = "Norvek VAQ";
    int mode = 0;
    for (const auto& e : kEquipment)
        if (name == e.name) {
            chosen = e.name;
            mode = e.mode;
        }
    GetRecordingState().equipmentName = chosen;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetEquipmentMode(mode);
    RefreshGlobalPaneItems();
}

// ---- the Cameras/Files combo -------------------------------------------------------------------------

bool CMainFrame::IsVideoSourceChangeAllowed()
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return false;
    const CVantorEdition& ed = Edition();
    const bool calibrating = g_pTavima && g_pTavima->IsCalibrationRunning();
    const bool counting = IsStartCountdownRunning() || IsAnySourceCountingDown();
    if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked())
        return !(tm->AreAllLiveSourcesRecordStarted() || tm->AreAllActiveSourcesRecording() ||
                 m_video->camerasInitialising || calibrating);
    if (ed.IsPhotometrySystem() || ed.HasEditionFlagIOnly()) {
        const QVX_ExperimentList& list = MainExperimentList();
        return !(tm->IsArmed() || tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording() ||
                 m_video->camerasInitialising || calibrating || counting || list.IsExportJobRunning() ||
                 list.IsSessionUpdateJobRunning());
    }
    if (ed.HasEditionFlagF() || (ed.HasEditionFlagI() && ed.Has3DFeatures()))
        return !(tm->IsAnyLiveSourceRecordStarted() || tm->IsAnyActiveSourceRecording() || m_video->camerasInitialising ||
                 calibrating || counting);
    // The other editions keep the configuration they started in: a switch would stop the
    // sources, and with them a recording.
    return false;
}

void CMainFrame::OnUpdateVideoSource()
{
    QComboBox* combo = GetVideoSourceCombo();
    if (!combo || !m_video)
        return;
    // The reduced window has no room for the combo box.
    if (auto* bar = qobject_cast<QToolBar*>(combo->parentWidget()))
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == combo)
                a->setVisible(!IsShrunk());
    if (IsShrunk())
        return;
    // Left alone while the user chooses in its open list.
    if (!combo->view()->isVisible() && !NameFixedVideoConfig() && m_video->selectedIndex >= 0 &&
        m_video->selectedIndex < combo->count())
        combo->setCurrentIndex(m_video->selectedIndex);
    combo->setEnabled(IsVideoSourceChangeAllowed());
}

// ---- the user manual ------------------------------------------------------------------------------------

std::string CMainFrame::UserManualPath()
{
    std::string folder = win::GetProgramFolder();
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::size_t cut = folder.find_last_of("/\\");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    const CVantorEdition& ed = Edition();
    const std::string file = ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()
                                 ? std::string("PhotometryV1Manual.pdf")
                                 : AppDisplayName() + "V4Manual.pdf";
    return JoinPath(folder, "Manual", file);
}

void CMainFrame::OnUserManual()
{
    const std::string path = UserManualPath();
    char text[1200];
    if (!FileExists(path)) {
        std::snprintf(text, sizeof text, "C907 Cannot find the manual at: %s", path.c_str());
    } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) {
        std::snprintf(text, sizeof text,
                      "C906 Apparently Adobe Acrobat Reader is not installed on this system.This is required to display "
                      "the help file.\nPlease download and install the latest version of a PDF reader and try again.");
    } else {
        return;
    }
    ui::CurrentPrompts().MessageBoxWithTitle(AppDisplayName(), text, MB_OK | MB_ICONWARNING);
}
