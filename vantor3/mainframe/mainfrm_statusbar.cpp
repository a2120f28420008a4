// CMainFrame, status bar block: the panes 50145-50159 made at the first activation, their
// widths as the window's width changes, and the once-a-second refresh of timer 100 (recording
// state and progress, the recorders' queue and drops, frame rates, frame-drop measures, the
// remote panes) followed by the edition's signal watchdogs.
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/ui/statusbar.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/shell/qvxstatuspanes.h"

using namespace recside;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kHighlightYellow = RGB(255, 255, 0);
constexpr const char* kRecordingEnabled = "Recording enabled";
constexpr const char* kObjectsTooLarge =
    "Recording disabled \u2013 the detected objects are unreasonably large. Adjust threshold setting.";

bool WavelengthEdition()
{
    const CVantorEdition& ed = Edition();
    return ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry();
}

// The width of `text` in the status bar's font, plus `extra`.
int BestFit(const ui::CStatusBar& bar, const std::string& text, int extra)
{
    QLabel probe(QString::fromStdString(text));
    probe.setFont(bar.GetBar()->font());
    return probe.sizeHint().width() + extra;
}

void AddTextPane(ui::CStatusBar& bar, UINT id, const std::string& text, int width, std::optional<COLORREF> color,
                 bool shown)
{
    bar.AddPane(id);
    bar.SetPaneText(id, text);
    if (width >= 0)
        bar.SetPaneWidth(id, width);
    if (color)
        bar.SetPaneTextColor(id, *color);
    if (QLabel* label = bar.GetPaneLabel(id))
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bar.ShowPane(id, shown);
}

// A pane that draws itself (shell::QVXStatusTextPane and the progress pane), filled in as a
// text pane is: text, width, text colour, alignment and visibility.
void AddDrawnPane(ui::CStatusBar& bar, UINT id, shell::QVXStatusTextPane* pane, const std::string& text, int width,
                  std::optional<COLORREF> color, bool shown, bool leftAligned)
{
    pane->SetTextAlignment(leftAligned ? shell::DT_LEFT : shell::DT_CENTER);
    bar.AddPaneWidget(id, pane);
    bar.SetPaneText(id, text);
    if (width >= 0)
        bar.SetPaneWidth(id, width);
    if (color)
        bar.SetPaneTextColor(id, *color);
    bar.ShowPane(id, shown);
}

shell::QVXStatusTextPane* DrawnPane(const ui::CStatusBar& bar, UINT id)
{
    return dynamic_cast<shell::QVXStatusTextPane*>(bar.GetPaneWidget(id));
}

// The face of a drawn text pane: plain, or highlighted (filled yellow). A steady state of a pane
// is plain; a warning blinks, highlighted every other second.
void SetPaneFace(const ui::CStatusBar& bar, UINT id, bool plain)
{
    shell::QVXStatusTextPane* pane = DrawnPane(bar, id);
    if (!pane)
        return;
    if (!plain)
        pane->SetBackgroundColor(kHighlightYellow);
    if (pane->IsPlain() == plain)
        return;
    pane->SetHighlight(plain);
    pane->update();
}

// A blinking warning: highlighted in the seconds of the blink phase, plain in the others.
void BlinkPane(const ui::CStatusBar& bar, UINT id, bool blinkOn) { SetPaneFace(bar, id, !blinkOn); }

int PaneWidth(const ui::CStatusBar& bar, UINT id) { return bar.HasPane(id) ? std::max(0, bar.GetPaneWidth(id)) : 0; }

// A layout and the layouts in it forget their cached sizes (a nested layout keeps its own).
void ForgetLayoutSizes(QLayout* layout)
{
    if (!layout)
        return;
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        if (QLayoutItem* item = layout->itemAt(i))
            ForgetLayoutSizes(item->layout());
}

bool PaneShown(const ui::CStatusBar& bar, UINT id)
{
    const QWidget* w = bar.GetPaneWidget(id);
    return w && !w->isHidden();
}

// The widest pane `id` can be in a bar `barWidth` pixels wide without squeezing the other shown
// panes (but `yielding`, which is to give way): the bar lays its panes out with spacing and a
// size grip of its own, and a row of fixed widths wider than the bar makes the panes overlap and
// cuts their texts.
int RoomForPane(const ui::CStatusBar& bar, UINT id, int barWidth, UINT yielding = 0)
{
    QStatusBar* q = bar.GetBar();
    if (!q)
        return barWidth;
    int panes = 0;
    int others = 0;
    for (int k = 0; k < bar.GetCount(); ++k) {
        const UINT other = bar.GetItemID(k);
        if (!PaneShown(bar, other))
            continue;
        const int w = bar.GetPaneWidget(other)->minimumWidth();
        panes += w;
        if (other != id && other != yielding)
            others += w;
    }
    // What the bar needs beyond its shown panes' widths (spacing, margins, the size grip), from
    // sizes measured now: widths just set are not in the nested layouts' cached sizes yet.
    ForgetLayoutSizes(q->layout());
    const int overhead = std::max(0, q->minimumSizeHint().width() - panes);
    return std::max(0, barWidth - overhead - others);
}

// The sources a list of per-source values shows, in its order: the wavelength editions list
// their photometry views, then the behaviour view; the others every active source.
std::vector<int> ListedSources(const MainFrameVideoState& v)
{
    const CVantorEdition& ed = Edition();
    if (ed.IsThreeWavelengthPhotometry())
        return {v.roles.view465, v.roles.view410, v.roles.view560, v.roles.behaviour};
    if (ed.IsTwoWavelengthPhotometry())
        return {v.roles.view465, v.roles.view410, v.roles.behaviour};
    std::vector<int> sources;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (IsActive(i))
            sources.push_back(i);
    return sources;
}

// The share of the recording done: the recorded seconds of recorded plus estimated remaining
// seconds. Nothing to estimate gives 0, and a pane that shows 0 keeps it rather than jump to 100.
int RecordingPercent(double recorded, double remaining, int shownPercent)
{
    if (recorded + remaining <= 0 || remaining <= 1e-5)
        return 0;
    const int percent = std::clamp(static_cast<int>(recorded * 100 / (recorded + remaining)), 0, 100);
    return percent == 100 && shownPercent == 0 ? 0 : percent;
}

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double MeasuredRate(int i)
{
    CVideoRecorder* r = RecorderOfSource(i);
    return r ? r->GetMeasuredFrameRate() : 0.0;
}

// The scale correction of a source's frame timing, its frame-drop measure: the frames due at
// the processor's working rate for each frame that came, over the recorder's last window of
// measured frames (1 no drops, 2 every other frame lost); 1 until a window is measured.
double ScaleCorrection(int i)
{
    const QVX_SourceProcessor* p = GetSourceProcessor(i);
    CVideoRecorder* r = RecorderOfSource(i);
    const int rate = p ? p->GetFrameRate() : 0;
    if (!r || rate < 1 || r->GetFrameNumber() < 2)
        return 1.0;
    const double measured = r->GetMeasuredFrameRate();
    return measured > 0.0 ? rate / measured : 1.0;
}

// Follows the main window's width: the progress and status text panes take what is left.
class StatusBarResizeFilter : public QObject {
public:
    StatusBarResizeFilter(CMainFrame& frame, QObject* parent) : QObject(parent), m_frame(frame) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            if (auto* window = qobject_cast<QWidget*>(watched))
                m_frame.OnStatusBarResized(window->width());
        return false;
    }

private:
    CMainFrame& m_frame;
};

} // namespace

void CMainFrame::CreateStatusBarPanes()
{
    ui::CStatusBar* bar = GetStatusBar();
    if (!bar || m_statusBar.panesCreated)
        return;
    m_statusBar.panesCreated = true;
    const CVantorEdition& ed = Edition();
    const bool wavelength = WavelengthEdition();
    // The kit's logo pane gives way to the maker pane of this frame.
    bar->RemovePane(ID_STATUS_LOGO_PANE);
    bar->AddPane(StatusPaneId::Maker, 0);
    bar->SetPaneText(StatusPaneId::Maker, " Norvek Inc. ");
    bar->SetPaneBold(StatusPaneId::Maker, true);
    bar->SetPaneBackgroundColor(StatusPaneId::Maker, RGB(128, 128, 128));
    bar->SetPaneWidth(StatusPaneId::Maker, BestFit(*bar, " Norvek Inc. ", 8));

    auto* io = new shell::QVXStatusBitmapPane;
    io->SetBitmap(IsTriggerBoxOpen() ? 415 : 416);
    bar->AddPaneWidget(StatusPaneId::Io, io);
    bar->SetPaneWidth(StatusPaneId::Io, 26);
    auto* icon = new shell::QVXStatusBitmapPane;
    icon->SetBitmap(141);
    bar->AddPaneWidget(StatusPaneId::RecordIcon, icon);
    bar->SetPaneWidth(StatusPaneId::RecordIcon, 26);

    AddDrawnPane(*bar, StatusPaneId::DvrStatus, new shell::QVXStatusTextPane, " DVR Status ", 213, std::nullopt, false, true);
    AddDrawnPane(*bar, StatusPaneId::Progress, new shell::QVXRecordingProgressPane, " Progress Bar ", 100, std::nullopt, false,
                 false);
    AddDrawnPane(*bar, StatusPaneId::StatusText, new shell::QVXStatusTextPane, "", 100, kRed, true, true);
    // The warning that the detected objects are too large to record, in the editions that
    // hold Record back for it.
    if (RemoteLinked() || ed.HasEditionFlagFOrI())
        AddDrawnPane(*bar, StatusPaneId::Objects, new shell::QVXStatusTextPane, "", BestFit(*bar, kRecordingEnabled, 6),
                     std::nullopt, true, false);
    if (!wavelength) {
        std::string sizing = "FDM: ";
        for (int i = 0; i < m_video->sourceCount; ++i)
            sizing += "000.00/";
        AddTextPane(*bar, StatusPaneId::Fdm, "FDM: ", BestFit(*bar, sizing, 6), std::nullopt, true);
    }
    AddTextPane(*bar, StatusPaneId::Queue, "MQU:      /      ", BestFit(*bar, "MQU:      /      ", 6), std::nullopt, false);
    AddTextPane(*bar, StatusPaneId::Drops, "Drops:               ", BestFit(*bar, "Drops:               ", 6), kRed, true);
    AddTextPane(*bar, StatusPaneId::RemotePause, "   ", BestFit(*bar, "   ", 6), std::nullopt, true);
    AddTextPane(*bar, StatusPaneId::RemoteRecord, "   ", BestFit(*bar, "   ", 6), std::nullopt, true);

    char size[96] = "";
    if (wavelength) {
        QVX_SourceProcessor* pht = GetSourceProcessor(m_video->roles.view465);
        QVX_SourceProcessor* beh = GetSourceProcessor(m_video->roles.behaviour);
        std::snprintf(size, sizeof size, "Pht: %dx%d / Beh: %dx%d ", pht ? pht->GetFrameWidth() : 0,
                      pht ? pht->GetFrameHeight() : 0, beh ? beh->GetFrameWidth() : 0, beh ? beh->GetFrameHeight() : 0);
    } else if (QVX_SourceProcessor* p = GetSourceProcessor(0)) {
        std::snprintf(size, sizeof size, " %dx%d ", p->GetFrameWidth(), p->GetFrameHeight());
    }
    AddTextPane(*bar, StatusPaneId::FrameSize, size, BestFit(*bar, size, 6), kRed, true);
    const bool several = ed.HasEditionFlagIOnly() || (!wavelength && ed.IsTriggerBoxPhotometry()) || wavelength;
    const std::string fpsSizing = several ? " 30.0/30.0/30.0/30.0 fps " : "  30.0 fps ";
    AddDrawnPane(*bar, StatusPaneId::Fps, new shell::QVXStatusTextPane, " ", BestFit(*bar, fpsSizing, wavelength ? 18 : 6), kRed,
                 true, false);
    bar->ShowPane(StatusPaneId::Progress, false);
    if (QMainWindow* window = GetMainWindow()) {
        window->installEventFilter(new StatusBarResizeFilter(*this, window));
        OnStatusBarResized(window->width());
    }
    LayoutStatusBarPanes(false);
    // A window that was reduced when the program ended starts without the normal window's panes.
    if (IsShrunk())
        ShowShrinkPanes(false);
}

void CMainFrame::LayoutStatusBarPanes(bool recordingPaneShown)
{
    ui::CStatusBar* bar = GetStatusBar();
    if (!bar || !m_statusBar.panesCreated)
        return;
    QMainWindow* window = GetMainWindow();
    const int W = window ? window->width() : 0;
    auto w = [&](UINT id) { return PaneWidth(*bar, id); };
    int width = W - w(StatusPaneId::Io) - w(StatusPaneId::RecordIcon) - w(StatusPaneId::Drops) - w(StatusPaneId::RemotePause) - w(StatusPaneId::RemoteRecord) -
                w(StatusPaneId::Fps);
    if (IsShrunk()) {
        // The reduced window hides the maker, frame-size and FDM panes; while every source
        // records the text leaves room for the recording's progress.
        const CTrackModeController* tm = GetTrackModeController();
        if (recordingPaneShown)
            width -= w(StatusPaneId::DvrStatus) + 41;
        else
            width -= tm && tm->AreAllActiveSourcesRecording() ? 191 : 41;
    } else {
        width -= w(StatusPaneId::Maker) + w(StatusPaneId::FrameSize);
        if (recordingPaneShown)
            width -= w(StatusPaneId::DvrStatus) + 53;
        else
            width -= w(StatusPaneId::Fdm) + 63;
    }
    // The text pane comes last of the flexible panes: it takes what the panes before it leave
    // (the progress and queue panes of a recording are not in the sum above) and never pushes
    // them narrower than their widths.
    bar->SetPaneWidth(StatusPaneId::StatusText, std::max(0, std::min(width, RoomForPane(*bar, StatusPaneId::StatusText, W))));
}

void CMainFrame::OnStatusBarResized(int clientWidth)
{
    ui::CStatusBar* bar = GetStatusBar();
    if (!bar || bar->GetCount() <= 1 || !m_statusBar.panesCreated)
        return;
    auto w = [&](UINT id) { return PaneWidth(*bar, id); };
    const int width = clientWidth - w(StatusPaneId::Maker) - w(StatusPaneId::Io) - w(StatusPaneId::RecordIcon) - w(StatusPaneId::DvrStatus) -
                      w(StatusPaneId::Queue) - w(StatusPaneId::Drops) - w(StatusPaneId::RemotePause) - w(StatusPaneId::RemoteRecord) - w(StatusPaneId::FrameSize) -
                      w(StatusPaneId::Fps) - 58;
    // The bar's own spacing may take more than the 58 pixels kept for it: the progress pane then
    // gets what is really left beside the other panes (the status text pane gives way).
    bar->SetPaneWidth(StatusPaneId::Progress,
                      std::max(0, std::min(width, RoomForPane(*bar, StatusPaneId::Progress, clientWidth, StatusPaneId::StatusText))));
    LayoutStatusBarPanes(GetRecordingState().armed);
}

// ---- the once-a-second refresh -----------------------------------------------------------------------

void CMainFrame::UpdateStatusIndicators()
{
    MainFrameRecordingState& st = GetRecordingState();
    st.blinkOn = !st.blinkOn;
    ui::CStatusBar* bar = GetStatusBar();
    CTrackModeController* tm = m_video->trackMode.get();
    if (bar && m_statusBar.panesCreated && tm) {
        UpdateRecordStateIcon();
        const VideoConfigState& c = TheVideoConfig();
        int drops = 0;
        if (c.IsCameras())
            for (int i = 0; i < kMaxVideoSources; ++i)
                if (c.cameraOn[static_cast<std::size_t>(i)])
                    if (CVideoRecorder* r = RecorderOfSource(i))
                        drops += r->GetDroppedFrames();
        if (!IsShrunk())
            bar->SetPaneText(StatusPaneId::Drops, "Drops: " + std::to_string(drops));
        if (RemoteLinked())
            UpdateObjectSizeWarning();
        else if (Edition().HasEditionFlagFOrI())
            UpdateObjectSizeWarningPerSource();
        MeasureFileRecordingRates();
        UpdateRecordingStatus();
        UpdateFdmPane();
        UpdateRemotePanes();
        if (c.IsCameras() && (IsLedTestModeOn() || IsFiberWindowPositioningOn()))
            ShowTestModeInFrameRatePane();
        else if (Edition().HasEditionFlagIOnly() || WavelengthEdition())
            UpdateSourceFrameRates();
        else
            UpdateFrameRatePane();
        // The recording panes go when nothing records, waits armed or counts down any more.
        const bool busy = tm->IsAnyActiveSourceRecording() || st.armed || st.countdownRunning;
        if (busy != st.recordingPanesShown) {
            st.recordingPanesShown = busy;
            if (!busy) {
                bar->ShowPane(StatusPaneId::DvrStatus, false);
                bar->ShowPane(StatusPaneId::Progress, false);
                bar->ShowPane(StatusPaneId::Queue, false);
                // The next recording's bar starts empty.
                auto* progress = dynamic_cast<shell::QVXRecordingProgressPane*>(bar->GetPaneWidget(StatusPaneId::Progress));
                if (progress) {
                    progress->ShowProgress(false);
                    progress->SetPercent(0);
                }
            }
            LayoutStatusBarPanes(busy);
        }
        // A delayed start counts down in the recording-state pane.
        if (st.countdownRunning) {
            bar->ShowPane(StatusPaneId::DvrStatus, true);
            bar->SetPaneText(StatusPaneId::DvrStatus,
                             "Recording starts in " +
                                 FormatDuration(st.conditions.startDelay - st.countdownSeconds, 0));
        }
    }
    OnUpdateVideoSource();
    // The signal watchdogs of the edition (not in the Files configuration).
    const CVantorEdition& ed = Edition();
    if (ed.IsThreeWavelengthPhotometry())
        WatchThreeWavelengthCameras();
    else if (ed.IsTwoWavelengthPhotometry())
        WatchTwoWavelengthCameras();
    else
        WatchClockAndVideoSignals();
}

// ---- the objects warning --------------------------------------------------------------------------

namespace {

// The objects warning once a second: while the objects are of reasonable size "Recording
// enabled" for five seconds after the warning last showed, then nothing; while they are not,
// the warning in red on the highlight every other second, and nothing between.
void ShowObjectSizeWarning(ui::CStatusBar& bar, MainFrameRecordingState& st, bool reasonable,
                           const std::string& warning)
{
    std::string text;
    bool plain = true;
    COLORREF color = RGB(0, 0, 0);
    if (reasonable) {
        st.objectsWarningShown = false;
        if (st.objectsOkSeconds < 5) {
            ++st.objectsOkSeconds;
            text = kRecordingEnabled;
        }
    } else {
        st.objectsWarningShown = !st.objectsWarningShown;
        if (st.objectsWarningShown) {
            st.objectsOkSeconds = 0;
            text = warning;
            color = kRed;
            plain = false;
        }
    }
    // The pane is as wide as the warning while it blinks, so the text stays whole and the panes
    // beside it stay where they are between the blinks.
    const int width = BestFit(bar, reasonable ? std::string(kRecordingEnabled) : warning, 6);
    if (bar.GetPaneWidth(StatusPaneId::Objects) != width) {
        bar.SetPaneWidth(StatusPaneId::Objects, width);
        if (QStatusBar* q = bar.GetBar())
            if (QLayout* layout = q->layout())
                ForgetLayoutSizes(layout);
    }
    bar.SetPaneTextColor(StatusPaneId::Objects, color);
    SetPaneFace(bar, StatusPaneId::Objects, plain);
    bar.SetPaneText(StatusPaneId::Objects, text);
}

} // namespace

void CMainFrame::UpdateObjectSizeWarning()
{
    ui::CStatusBar* bar = GetStatusBar();
    CTrackModeController* tm = m_video->trackMode.get();
    if (!bar || !tm || !bar->HasPane(StatusPaneId::Objects) || tm->AreAllLiveSourceFilesOpen() ||
        tm->AreAllActiveSourcesRecording())
        return;
    // Without cameras only an open file's objects can be too large: with no file open nothing has
    // been detected, and a first start in Files must not greet the user with the warning.
    const bool reasonable =
        tm->HasReasonableObjects() || (!TheVideoConfig().IsCameras() && tm->AllActiveSourcesHaveReasonableObjects());
    ShowObjectSizeWarning(*bar, GetRecordingState(), reasonable, kObjectsTooLarge);
}

void CMainFrame::UpdateObjectSizeWarningPerSource()
{
    ui::CStatusBar* bar = GetStatusBar();
    CTrackModeController* tm = m_video->trackMode.get();
    if (!bar || !tm || !bar->HasPane(StatusPaneId::Objects) || tm->IsAnyLiveSourceFileOpen() || tm->IsAnyActiveSourceRecording())
        return;
    const VideoConfigState& c = TheVideoConfig();
    std::string numbers;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p || !IsActive(i) || (c.IsFiles() && !p->IsVideoFileOpen()))
            continue;
        if (!p->HasReasonableObjects())
            numbers += (numbers.empty() ? " " : ", ") + std::to_string(i + 1);
    }
    const std::string warning =
        "Recording disabled \u2013 the detected objects are unreasonably large for the source(s)" + numbers +
        ". Adjust threshold setting.";
    ShowObjectSizeWarning(*bar, GetRecordingState(), numbers.empty(), warning);
}

void CMainFrame::UpdateRecordStateIcon()
{
    CTrackModeController* tm = m_video->trackMode.get();
    const MainFrameRecordingState& st = GetRecordingState();
    if (!tm)
        return;
    const bool blink = st.blinkOn;
    UINT bitmap = m_statusBar.recordStateBitmap;
    // The progress pane's track follows the icon: light green with 139 (recording), yellow with
    // 141 (the highlight of a pause or of a system ready to record), silver with 142 (dim).
    // 141 alone, with nothing to show, leaves the track as it is.
    enum class Track { Unchanged, Recording, Highlight, Dim } track = Track::Unchanged;
    if (RemoteLinked() || DatedEditions()) {
        const bool all = RemoteLinked();
        const bool paused = all ? tm->AreAllSourcesPaused() : tm->IsAnySourcePaused();
        const bool records = all ? tm->AreAllActiveSourcesRecording() : tm->IsAnyActiveSourceRecording();
        const bool ready = all ? (tm->AreAllLiveSourceFilesOpen() && st.armed) : tm->IsAnyLiveSourceFileOpen();
        if (paused) {
            bitmap = blink ? 141 : 139;
            track = blink ? Track::Highlight : Track::Recording;
        } else if (records) {
            bitmap = 139;
            track = Track::Recording;
        } else if (ready) {
            bitmap = blink ? 141 : 142;
            track = blink ? Track::Highlight : Track::Dim;
        } else {
            bitmap = 141;
        }
    } else if (Workflow()) {
        if (tm->IsAnyActiveSourceRecording()) {
            bitmap = 139;
            track = Track::Recording;
        } else if (st.armed) {
            bitmap = blink ? 141 : 142;
            track = blink ? Track::Highlight : Track::Dim;
        } else {
            bitmap = 141;
        }
    } else {
        return;
    }
    ui::CStatusBar* bar = GetStatusBar();
    if (!bar)
        return;
    if (auto* progress = dynamic_cast<shell::QVXRecordingProgressPane*>(bar->GetPaneWidget(StatusPaneId::Progress));
        progress && track != Track::Unchanged) {
        const COLORREF before = progress->GetTrackColor();
        if (track == Track::Recording)
            progress->SetTrackLightGreen();
        else if (track == Track::Highlight)
            progress->SetTrackYellow();
        else
            progress->SetTrackSilver();
        if (progress->GetTrackColor() != before)
            progress->update();
    }
    if (bitmap == m_statusBar.recordStateBitmap)
        return;
    m_statusBar.recordStateBitmap = bitmap;
    if (auto* pane = dynamic_cast<shell::QVXStatusBitmapPane*>(bar->GetPaneWidget(StatusPaneId::RecordIcon))) {
        pane->SetBitmap(bitmap);
        pane->update();
    }
}

void CMainFrame::UpdateRecordingStatus()
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm)
        return;
    const VideoConfigState& c = TheVideoConfig();
    auto active = [&](int i) {
        return c.IsCameras() ? c.cameraOn[static_cast<std::size_t>(i)] : c.IsFiles() && c.fileOn[static_cast<std::size_t>(i)];
    };
    auto request = [&](bool recordingOnly) {
        RecordingStatusRequest r;
        r.source = -1;
        for (int i = 0; i < kMaxVideoSources; ++i) {
            if (!active(i) || !(IsSourceAviOutputOn(i) || IsSourceDvtOutputOn(i)))
                continue;
            CVideoRecorder* rec = RecorderOfSource(i);
            if (!rec || (recordingOnly && !rec->IsRecording()))
                continue;
            r.source = i;
            r.aviName = rec->GetDisplayName();
            r.aviWritten = rec->GetOutputAvi() && rec->IsAviWriterOpen();
            r.aviNamed = !rec->GetAviPath().empty();
            r.dvtName = rec->GetTextDisplayName();
            r.dvtWritten = rec->GetOutputDvt() && rec->IsDataFileOpen();
            r.dvtNamed = !rec->GetTextPath().empty();
            break;
        }
        return r;
    };
    bool textSet = false;
    RecordingStatusRequest r;
    if (RemoteLinked()) {
        r = request(false);
        FormatRecordingStatusAll(r, textSet);
    } else if (DatedEditions()) {
        r = request(true);
        FormatRecordingStatusAny(r, textSet);
    } else if (Workflow()) {
        UpdateRecordingStateText();
        return;
    }
    if (textSet) {
        CVideoRecorder* rec = r.source >= 0 ? RecorderOfSource(r.source) : nullptr;
        UpdateRecordingProgress(rec && rec->GetOutputAvi(), rec && rec->IsAviWriterOpen(), rec && rec->GetOutputDvt(),
                                rec && rec->IsDataFileOpen());
    }
}

void CMainFrame::UpdateRecordingStateText()
{
    CTrackModeController* tm = m_video->trackMode.get();
    ui::CStatusBar* bar = GetStatusBar();
    if (!tm || !bar)
        return;
    const char* text = nullptr;
    if (tm->IsAnySourcePaused())
        text = "Recording paused...";
    else if (tm->IsAnyActiveSourceRecording())
        text = "Recording...";
    else if (GetRecordingState().armed)
        text = "Ready to record...";
    if (!text)
        return;
    bar->ShowPane(StatusPaneId::DvrStatus, true);
    bar->SetPaneText(StatusPaneId::DvrStatus, text);
    int first = -1;
    for (int i = 0; i < kMaxVideoSources && first < 0; ++i)
        if (IsActive(i))
            first = i;
    CVideoRecorder* rec = first >= 0 ? RecorderOfSource(first) : nullptr;
    UpdateRecordingProgress(rec && rec->GetOutputAvi(), rec && rec->IsAviWriterOpen(), rec && rec->GetOutputDvt(),
                            rec && rec->IsDataFileOpen());
}

void CMainFrame::UpdateRecordingProgress(bool outputAvi, bool aviOpen, bool outputDvt, bool dataOpen)
{
    CTrackModeController* tm = m_video->trackMode.get();
    ui::CStatusBar* bar = GetStatusBar();
    if (!tm || !bar)
        return;
    const double r = tm->GetLongestRecordedTime();
    const double e = tm->EstimateRemainingTime();
    // The run-state object's rules: whether recording runs for this edition, and the bytes
    // written by all sources.
    if (!tm->IsRecordingRunning())
        return;
    const double bytes = tm->GetTotalBytesWritten();
    int queued = 0;
    int first = -1;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!IsActive(i))
            continue;
        if (CVideoRecorder* rec = RecorderOfSource(i)) {
            queued += CVideoRecorder::RingFill(rec->GetWriteIndex(), rec->GetReadIndex());
            if (first < 0 && rec->IsRecording())
                first = i;
        }
    }
    CVideoRecorder* firstRec = first >= 0 ? RecorderOfSource(first) : nullptr;
    const double space = firstRec ? static_cast<double>(firstRec->GetRemainingSpace()) : 0.0;
    char text[400];
    std::snprintf(text, sizeof text, "%s (%s) recorded - est. %s (%s) remaining", FormatDuration(r, 0).c_str(),
                  FormatByteCount(bytes).c_str(), FormatDuration(e, 2).c_str(), FormatByteCount(space).c_str());
    // Armed, the files of the next recording are open before it starts: nothing is recorded yet.
    const bool armedOnly = GetRecordingState().armed && !tm->IsAnyLiveSourceRecordStarted();
    std::string shown;
    if (armedOnly) {
        shown = "Armed - waiting for the recording to start (" + FormatByteCount(space) + " free)";
    } else if (Workflow()) {
        shown = outputAvi && aviOpen ? text : "Video recording disabled";
    } else if (outputAvi && aviOpen) {
        shown = text;
    } else if (outputAvi) {
        shown = dataOpen ? "No free space - Video recording disabled" : "No free space available - recording disabled";
    } else if (outputDvt) {
        shown = dataOpen ? FormatDuration(r, 0) + " recorded - Video recording disabled"
                         : "No free space available - recording disabled";
    } else {
        shown = "No files being recorded";
    }
    const bool wasShown = PaneShown(*bar, StatusPaneId::Progress) && PaneShown(*bar, StatusPaneId::Queue);
    bar->ShowPane(StatusPaneId::Progress, true);
    if (auto* progress = dynamic_cast<shell::QVXRecordingProgressPane*>(bar->GetPaneWidget(StatusPaneId::Progress))) {
        progress->SetPercent(armedOnly ? 0 : RecordingPercent(r, e, progress->GetPercent()));
        progress->ShowProgress(true);
    }
    bar->SetPaneText(StatusPaneId::Progress, shown);
    if (!IsShrunk()) {
        bar->ShowPane(StatusPaneId::Queue, true);
        bar->SetPaneText(StatusPaneId::Queue, "MQU: " + std::to_string(queued));
    }
    // Shown at the recording's start: the progress pane gets the width the window leaves it, and
    // the text pane makes room for both.
    if (!wasShown)
        if (QMainWindow* window = GetMainWindow())
            OnStatusBarResized(window->width());
}

// The measured rate of a recording from files: the frames each source recorded since the last
// refresh over the time that passed (the files' own rate says nothing of a recording that falls
// behind). 0 until two refreshes of a recording have been seen.
void CMainFrame::MeasureFileRecordingRates()
{
    MainFrameRecordingState& st = GetRecordingState();
    const double now = SteadySeconds();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const auto k = static_cast<std::size_t>(i);
        CVideoRecorder* rec = RecorderOfSource(i);
        const QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!rec || !p || !p->IsFileSource() || !rec->IsRecording()) {
            st.fileRateSeconds[k] = -1;
            st.fileRateMeasured[k] = 0;
            continue;
        }
        const std::uint32_t frames = rec->GetFrameNumber();
        if (st.fileRateSeconds[k] >= 0 && now > st.fileRateSeconds[k] && frames >= st.fileRateFrames[k])
            st.fileRateMeasured[k] = (frames - st.fileRateFrames[k]) / (now - st.fileRateSeconds[k]);
        st.fileRateFrames[k] = frames;
        st.fileRateSeconds[k] = now;
    }
}

namespace {

// A recording from files keeps its pace while its measured rate is within a tenth of the
// source's working rate.
bool FileRateInStep(double measured, int working)
{
    return working > 0 && measured >= 0.9 * working && measured <= 1.1 * working;
}

} // namespace

void CMainFrame::UpdateFrameRatePane()
{
    ui::CStatusBar* bar = GetStatusBar();
    CTrackModeController* tm = m_video->trackMode.get();
    if (!bar || !tm)
        return;
    const VideoConfigState& c = TheVideoConfig();
    const bool blink = GetRecordingState().blinkOn;
    char text[64] = "N/A";
    bool plain = true;
    if (c.IsCameras()) {
        const int f = FirstCameraSource();
        QVX_SourceProcessor* p = GetSourceProcessor(f);
        if (tm->IsClockLost() || tm->IsVideoLost() || !p) {
            std::snprintf(text, sizeof text, "N/A");
            plain = !blink;
        } else {
            double rate = MeasuredRate(f);
            if (rate < p->GetCameraFrameRate())
                rate = p->GetCameraFrameRate();
            std::snprintf(text, sizeof text, "%3.1f fps", rate);
        }
    } else if (c.IsFiles()) {
        const int f = FirstOpenFileSource();
        if (QVX_SourceProcessor* p = GetSourceProcessor(f); p && f >= 0) {
            if (GetFilePlayback().state.load() == kFilePlaybackRecording) {
                const double measured = GetRecordingState().fileRateMeasured[static_cast<std::size_t>(f)];
                const int working = p->GetFrameRate();
                if (measured > 0 && measured < 2.0 * working)
                    std::snprintf(text, sizeof text, "%3.1f fps", measured);
                plain = FileRateInStep(measured, working) || !blink;
            } else {
                std::snprintf(text, sizeof text, "%3.1f fps", p->GetFileFrameRate());
            }
        }
    }
    bar->SetPaneText(StatusPaneId::Fps, text);
    SetPaneFace(*bar, StatusPaneId::Fps, plain);
}

void CMainFrame::ShowTestModeInFrameRatePane()
{
    ui::CStatusBar* bar = GetStatusBar();
    if (!bar)
        return;
    static const char* const kTexts[] = {"", "465 nm Test Mode", "410 nm Test Mode", "560 nm Test Mode"};
    const int mode = GetLedTestMode();
    bar->SetPaneText(StatusPaneId::Fps, mode >= 1 && mode <= 3 ? kTexts[mode] : "Fiber Window Positioning");
    BlinkPane(*bar, StatusPaneId::Fps, GetRecordingState().blinkOn);
}

void CMainFrame::UpdateSourceFrameRates()
{
    ui::CStatusBar* bar = GetStatusBar();
    CTrackModeController* tm = m_video->trackMode.get();
    if (!bar || !tm)
        return;
    const VideoConfigState& c = TheVideoConfig();
    const bool blink = GetRecordingState().blinkOn;
    if (c.IsCameras() && (tm->IsClockLost() || tm->IsVideoLost())) {
        bar->SetPaneText(StatusPaneId::Fps, "N/A");
        BlinkPane(*bar, StatusPaneId::Fps, blink);
        return;
    }
    const bool fromFiles = c.IsFiles() && GetFilePlayback().state.load() == kFilePlaybackRecording;
    std::string text = "FPS: ";
    bool firstValue = true;
    bool inStep = true;
    for (int i : ListedSources(*m_video)) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        double rate = 0;
        if (p && c.IsCameras()) {
            rate = MeasuredRate(i);
        } else if (p && c.IsFiles() && p->IsVideoFileOpen()) {
            if (fromFiles) {
                rate = GetRecordingState().fileRateMeasured[static_cast<std::size_t>(i)];
                inStep = inStep && FileRateInStep(rate, p->GetFrameRate());
            } else {
                rate = p->GetFileFrameRate();
            }
        }
        char value[32];
        if (rate > 0)
            std::snprintf(value, sizeof value, firstValue ? "%3.1f" : "/%3.1f", rate);
        else
            std::snprintf(value, sizeof value, firstValue ? "NA" : "/NA");
        text += value;
        firstValue = false;
    }
    bar->SetPaneText(StatusPaneId::Fps, text);
    SetPaneFace(*bar, StatusPaneId::Fps, inStep || !blink);
}

void CMainFrame::UpdateFdmPane()
{
    ui::CStatusBar* bar = GetStatusBar();
    CTrackModeController* tm = m_video->trackMode.get();
    if (!bar || !tm || !bar->HasPane(StatusPaneId::Fdm))
        return;
    // The measure stands still while a recording holds it, and while the system is armed.
    if (GetRecordingState().armed)
        return;
    const CVantorEdition& ed = Edition();
    if (RemoteLinked()) {
        if (tm->AreAllActiveSourcesRecording())
            return;
    } else if (ed.HasEditionFlagFOrI() || ed.IsPhotometrySystem()) {
        if (tm->IsAnyActiveSourceRecording())
            return;
    }
    std::string text = "FDM: ";
    bool firstValue = true;
    for (int i : ListedSources(*m_video)) {
        if (!GetSourceProcessor(i))
            continue;
        char value[32];
        std::snprintf(value, sizeof value, firstValue ? "%3.2f" : "/%3.2f", ScaleCorrection(i));
        text += value;
        firstValue = false;
    }
    bar->SetPaneText(StatusPaneId::Fdm, text);
}

void CMainFrame::UpdateRemotePanes()
{
    ui::CStatusBar* bar = GetStatusBar();
    if (!bar || !RemoteLinked())
        return;
    const VideoConfigState& c = TheVideoConfig();
    const int source = c.IsCameras() ? FirstCameraSource() : c.IsFiles() ? FirstOpenFileSource() : -1;
    CVideoRecorder* rec = source >= 0 ? RecorderOfSource(source) : nullptr;
    const bool pause = rec && rec->GetInputLevelA();
    const bool record = rec && rec->GetInputLevelB();
    bar->SetPaneText(StatusPaneId::RemotePause, pause ? " P " : "   ");
    bar->SetPaneText(StatusPaneId::RemoteRecord, record ? " R " : "   ");
    MainFrameRecordingState& st = GetRecordingState();
    CTrackModeController* tm = m_video->trackMode.get();
    if (pause != st.remotePauseShown && st.armed && tm && tm->AreAllActiveSourcesRecording())
        LogRecordingFileNames(-1, pause ? "C138" : "C139",
                              pause ? "Recording \"%s\" paused by Norvek Orbin system"
                                    : "Recording \"%s\" resumed by Norvek Orbin system");
    st.remotePauseShown = pause;
}
