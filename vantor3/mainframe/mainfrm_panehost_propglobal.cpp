// The main frame's services for the Global Config and Visualizations panes.
#include "vantor3/mainframe/mainfrm_panehost.h"

#include "vantor3/core/notyetconnected.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sessioninputevents.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/photovisual.h"
#include "vantor3/panes/propsource/propwndrec.h"

std::string CMainFramePaneHost::GetRecordingFolder() { return m_frame.GetRecordingFolder(); }

void CMainFramePaneHost::SetRecordingFolder(const std::string& folder) { m_frame.SetRecordingFolder(folder); }

void CMainFramePaneHost::CloseAllVideoFiles() { m_frame.OnCloseAllVideoFiles(); }

void CMainFramePaneHost::RestoreFactorySettings() { m_frame.OnRestoreFactorySettings(); }

void CMainFramePaneHost::OnMpegQualityChanged() { m_frame.OnMpegQualityChanged(); }

void CMainFramePaneHost::OnFrameResolutionChanged(int source, int width, int height)
{
    if (!m_frame.GetSafeHwnd())
        return;
    m_frame.OnFrameResolutionChanged(source, width, height, m_frame.GetDisplayWindow() != nullptr);
}

void CMainFramePaneHost::SetDisplayArenaCoeff(float value)
{
    if (CND3DWnd* wnd = m_frame.GetDisplayWindow())
        wnd->SetArenaCoeff(value);
}

void CMainFramePaneHost::SetDisplayTrackCoeff(float value)
{
    if (CND3DWnd* wnd = m_frame.GetDisplayWindow())
        wnd->SetTrackCoeff(value);
}

void CMainFramePaneHost::SetDisplayContourCoeff(float value)
{
    if (CND3DWnd* wnd = m_frame.GetDisplayWindow())
        wnd->SetContourCoeff(value);
}

void CMainFramePaneHost::RenderAndPresent()
{
    if (CND3DWnd* wnd = m_frame.GetDisplayWindow())
        wnd->RenderAndPresent(1);
}

CExtSender* CMainFramePaneHost::GetExtSender() { return m_frame.GetExtSender(); }

int CMainFramePaneHost::GetCameraCount()
{
    CVideoSourceSet* sources = m_frame.GetVideoSources();
    int n = 0;
    for (int i = 0; sources && i < kMaxVideoSources; ++i)
        n += sources->IsCameraConnected(i) ? 1 : 0;
    return n;
}

bool CMainFramePaneHost::IsFireflyMV03Source(int source)
{
    CVideoSourceSet* sources = m_frame.GetVideoSources();
    const QVX_Camera* camera = sources ? sources->GetCamera(source) : nullptr;
    return camera && (camera->IsFireflyMV03MTC() || camera->IsFireflyMV03MTM());
}

void CMainFramePaneHost::StopCamera(int source)
{
    if (CVideoSourceSet* sources = m_frame.GetVideoSources())
        sources->StopCamera(source);
}

void CMainFramePaneHost::StartCamera(int source)
{
    if (CVideoSourceSet* sources = m_frame.GetVideoSources())
        sources->StartCamera(source);
}

void CMainFramePaneHost::UpdateSourcePaneShutterRange(int source)
{
    if (CPropWndRec* wnd = PaneWndAt(PropWndRecTable, source); IsPaneWndOpen(wnd))
        wnd->UpdateShutterRange();
}

// The photometry graph views' host: the live values from the source's processor, the recorder's
// clock, the file playback state, the trigger box's input lines and the Visualizations panes.
namespace {

class CVisualPaneGraphHost : public IPhotoGraphHost {
public:
    explicit CVisualPaneGraphHost(CMainFrame& frame) : m_frame(frame) {}
    // A played recording that shows its stored values is at the recorded time of the frame on
    // show; otherwise the recorder's clock counts.
    double GetElapsedSeconds(QVX_SourceProcessor& p) override
    {
        if (p.IsFileSource() && p.IsShowStoredData())
            return p.GetProcessedFileFrameTime();
        return p.GetRecorder() ? p.GetRecordedTime() : 0.0;
    }
    void ReadFiberRecords(QVX_SourceProcessor& p, std::vector<QVX_PhotoFiberRecord>& out) override
    {
        ReadProcessorFiberRecords(p, out);
    }
    bool IsDffReady(QVX_SourceProcessor& p, int i) override { return p.IsDffReady(i); }
    bool IsDffReadyForAll(QVX_SourceProcessor& p) override { return p.IsDffReadyForAll(); }
    int GetStoredFrameCount(QVX_SourceProcessor& p) override { return p.GetStoredFrameCount(); }
    double GetLastStoredFrameTime(QVX_SourceProcessor& p) override { return p.GetLastStoredFrameTime(); }
    double LoadStoredPhotometryFrame(QVX_SourceProcessor& p, int frame) override
    {
        return p.LoadStoredPhotometryFrame(frame);
    }
    // The played session's input-event data file (open while a session is viewed or analysed).
    void LoadStoredInputEventStates(int frame) override
    {
        if (frame >= 0)
            ReadInputEventFrame(static_cast<std::uint32_t>(frame));
    }
    void ResetPhotometryRange(QVX_SourceProcessor& p) override { p.ResetPhotometryRange(); }
    void ResetPhotometryOffsetGain(QVX_SourceProcessor& p) override { p.ResetPhotometryOffsetGain(); }
    // The graph holds the playback stopped while it rebuilds a page and gives the state back.
    int GetFilePlaybackState() override { return m_frame.GetFilePlayback().state.load(); }
    void SetFilePlaybackState(int state) override { m_frame.GetFilePlayback().state = state; }
    // The box keeps the last levels its worker read; the read is a plain value.
    bool GetDigitalInputState(int line) override { return g_pTrigBox && g_pTrigBox->GetDigitalInputState(line); }
    bool IsPhotoVisualPaneOpen(int source) override { return ::IsPhotoVisualPaneOpen(source); }
    void SetVisualAutoYCheck(int source, bool computedGraph, bool on) override
    {
        if (CPropWndPhotoVisual* wnd = GetPhotoVisualWnd(source)) {
            if (computedGraph)
                wnd->SetSecondAutoYScaleTick(on);
            else
                wnd->SetAutoYScaleTick(on);
        }
    }

private:
    CMainFrame& m_frame;
};

std::unique_ptr<CVisualPaneGraphHost> gGraphHost;

} // namespace

void InstallVisualPaneGraphHost(CMainFrame* frame)
{
    if (frame) {
        gGraphHost = std::make_unique<CVisualPaneGraphHost>(*frame);
        SetPhotoGraphHost(gGraphHost.get());
        return;
    }
    if (gGraphHost && &PhotoGraphHost() == gGraphHost.get())
        SetPhotoGraphHost(nullptr); // a host installed by someone else stays
    gGraphHost.reset();
}

// ---- run state, events, cameras -----------------------------------------------------------------

bool CMainFramePaneHost::IsLiveRecordingStarted()
{
    const CTrackModeController* run = GetTrackModeController();
    return run && TheVideoConfig().IsCameras() && run->AreAllLiveSourcesRecordStarted() &&
           m_frame.GetRecordingState().runStarted;
}

void CMainFramePaneHost::ResetAllEvents() { m_frame.ResetAllEvents(); }

bool CMainFramePaneHost::ApplyVideoViewArenaTransparency(int view, float value)
{
    CVideoView* v = m_frame.IsVideoViewShown(view) ? GetVideoView(view) : nullptr;
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!v || !p)
        return false;
    {
        QVX_ProcessorLock lock(*p);
        p->SetArenaTransparency(value);
    }
    v->ApplyLayerTransparencies();
    return true;
}

std::string CMainFramePaneHost::GetEquipmentName() { return m_frame.GetRecordingState().equipmentName; }

// The camera list's maximum once the cameras were enumerated; before that (and in the Files
// configuration) the recorders' bound, 200 until a camera sets it.
int CMainFramePaneHost::GetMaxCameraFrameRate()
{
    if (TheCameraList.maxFrameRate > 0)
        return TheCameraList.maxFrameRate;
    if (const QVX_SourceProcessor* p = GetSourceProcessor(0))
        if (const CVideoRecorder* rec = p->GetVideoRecorder())
            return rec->GetMaxFrameRate();
    return 200;
}

// A camera stopped for a frame-rate change is made again and captures at the new rate. The new
// camera starts at its view's start rate, so the rate chosen before the stop is applied to it
// again through the source set: the camera, the processor's counters and the writer take it
// together (setting only the camera left the processor counting at the start rate).
void CMainFramePaneHost::RecreateCamera(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    CVideoSourceSet* sources = m_frame.GetVideoSources();
    if (!p || !p->IsCameraSource() || !sources)
        return;
    const int fps = p->GetCameraFrameRate();
    m_frame.ReleaseCameraOf(source);
    m_frame.StartCameraSource(source);
    if (sources->GetCamera(source))
        sources->SetCameraFrameRate(source, fps);
}
