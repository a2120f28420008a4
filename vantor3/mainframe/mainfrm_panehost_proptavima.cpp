// The main frame's services for the 3D Properties pane: the calibration run, the pane as the
// calibration steps see it, frame sizes, the file-source check and the capture log.
#include "vantor3/mainframe/mainfrm_panehost.h"

#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_calib3d.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/proptavima/propwndtavima.h"

namespace {

// The calibration steps' view of the 3D Properties window: a run keeps Start/Stop and the two
// Next Pair buttons enabled, and its step texts go to the calibration status line.
class TavimaCalibrationPane : public I3DCalibrationPane {
public:
    explicit TavimaCalibrationPane(CPropWndTavima& wnd) : m_wnd(wnd) {}
    void DisableItems() override { m_wnd.DisableItems(false); }
    void EnableItems() override { m_wnd.EnableItems(); }
    void RefreshAll() override { m_wnd.RefreshAll(); }
    std::string GetCalibrationStatus() const override { return m_wnd.GetCalibrationStatus(); }
    void SetCalibrationStatus(const std::string& text) override { m_wnd.SetCalibrationStatus(text); }

private:
    CPropWndTavima& m_wnd;
};

} // namespace

void CMainFramePaneHost::Start3DCalibration() { Frame().Start3DCalibration(); }

void CMainFramePaneHost::Stop3DCalibration() { Frame().Stop3DCalibration(); }

void CMainFramePaneHost::Set3DPropertiesWindow(CPropWndTavima* wnd)
{
    // The frame forgets the old adapter before it goes (a pane the frame was given otherwise
    // stays).
    if (m_tavimaPane && Frame().GetCalib3DState().pane == m_tavimaPane.get())
        Frame().Set3DCalibrationPane(nullptr);
    m_tavimaPane.reset();
    if (wnd) {
        m_tavimaPane = std::make_shared<TavimaCalibrationPane>(*wnd);
        Frame().Set3DCalibrationPane(m_tavimaPane.get());
    }
}

bool CMainFramePaneHost::GetSourceFrameSize(int source, int& width, int& height)
{
    if (source < 0 || source >= kMaxVideoSources)
        return false;
    const MainFrameVideoState& v = Frame().GetVideoState();
    const auto k = static_cast<std::size_t>(source);
    if (v.frameWidth[k] <= 0 || v.frameHeight[k] <= 0)
        return false;
    width = v.frameWidth[k];
    height = v.frameHeight[k];
    return true;
}

bool CMainFramePaneHost::AreAllFileSourcesOpen() { return recside::AreAllFileSourcesOpen(); }

void CMainFramePaneHost::PrintCaptureLog(const char* code, const char* text)
{
    Frame().GetVideoState().captureLog.Printf(code ? code : "", "%s", text ? text : "");
}

std::string CMainFramePaneHost::GetDataRootFolder() { return MainExperimentList().m_rootFolder; }

void CMainFramePaneHost::SeekFileSources() { Frame().SeekFileSources(Frame().GetFilePlayback().currentFrame.load()); }
