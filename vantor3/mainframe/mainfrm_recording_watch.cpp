// CMainFrame, recording block: the once-a-second watchdogs that find a lost clock (trigger)
// signal or a lost video signal, stop a running recording and tell the user.
#include "vantor3/mainframe/mainfrm_base.h"

#include <cstdio>
#include <optional>

#include "vantor3/core/trackmode.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/recording/videorecorder.h"

using namespace recside;

namespace {
// Declared ahead because ClockNoticeBoxText stands before the definitions. Unnamed namespace
// blocks in one source file are the same namespace, so these match the functions defined further
// down.
std::string E4();
std::string DfijClockText();
} // namespace

// The DFI or J flag is tested first, so an edition that is also a photometry system gets the clock
// text and not the trigger box text. Other editions get an empty string.
std::string recside::ClockNoticeBoxText()
{
    if (Edition().HasEditionFlagDFIOrJ())
        return DfijClockText();
    if (Edition().IsPhotometrySystem())
        return E4();
    return {};
}

namespace {

// The limits count consecutive failing ticks, not a time difference. The counter is raised before
// it is compared, so the 61st failing tick in a row reports the loss, about 60 seconds after the
// first one.
constexpr int kGeneralClockLimit = 61;
constexpr int kVideoLimit = 11;
// Eleven failing ticks in a row, about ten seconds from the first to the last, which is the time
// the camera boxes P1 and P2 give.
constexpr int kPhotometryClockLimit = 11;
// A camera's measured rate above its nominal rate means a trigger cable of the other camera
// (crossed cables double the rate). A rate is measured from frame time stamps, so a correct
// camera measures a little above its nominal rate at times (a 33333 us period is 30.0003 fps;
// a first window counts its frames over one interval less): only a rate clearly above the
// nominal one counts.
constexpr double kCrossedRateMargin = 1.1;
// With a nominal rate of 30 the threshold is about 33: a measured 30.0003 or 32 passes, 60 does
// not. With a nominal rate of 15 it is about 16.5, so a camera running at 30 is caught.
bool AboveNominal(double rate, double nominal) { return rate > nominal * kCrossedRateMargin; }
// Has no line break of its own, so it has to be the last piece of a box text.
constexpr const char* kSupportLine = "If you continue to have difficulties, please contact Norvek at support@norvek.com";

std::string E1()
{
    // The first literal is made a std::string because + cannot join two plain literals; the chain
    // then runs from left to right.
    return std::string("C902 RECORDING STOPPED AND/OR DISABLED! CLOCK or TRIGGER SIGNAL NOT DETECTED!\n") +
           "If a recording was in progress, it has been stopped.\n\n" +
           "Please check cable connections from Taviscan to your HVX or VAQ equipment\n" +
           "and trigger cable(s) from Taviscan computer to camera(s).\n" +
           "Be sure that NorvControl (for Halvorin) or Pelmar (for VAQ) is running and Start button is pressed.\n" +
           "Taviscan requires an incoming 1 MHz clock signal to provide trigger pulses for video camera(s).\n" +
           "This clock signal is supplied by a Norvek Halvorin or VAQ system. The signal has now been absent for 5 seconds.\n" +
           "When the problem is corrected, Taviscan recording will be enabled.\n" +
           "For more information, please see the Taviscan Manual - Appendix E.\n" + kSupportLine;
}

// Differs from E1 in what the user is told to check: USB cables instead of trigger cables, and a 1
// kHz clock instead of 1 MHz.
std::string E2()
{
    return std::string("C902 RECORDING STOPPED AND/OR DISABLED! CLOCK or VIDEO SIGNAL NOT DETECTED!\n") +
           "If a recording was in progress, it has been stopped.\n\n" +
           "Please check cable connections from Taviscan to your VAQ equipment\n" +
           "and USB cables from Taviscan computer to camera(s).\n" + "Be sure that Pelmar is running and Start button is pressed.\n" +
           "Taviscan requires an incoming 1 kHz clock signal to provide trigger pulses for video camera(s).\n" +
           "This clock signal is supplied by a Norvek VAQ system. The signal has now been absent for 5 seconds.\n" +
           "When the problem is corrected, Taviscan recording will be enabled.\n" +
           "For more information, please see the Taviscan Manual - Appendix E.\n" + kSupportLine;
}

std::string E3()
{
    return std::string("C902 RECORDING STOPPED AND/OR DISABLED! CLOCK or TRIGGER SIGNAL NOT DETECTED!\n") +
           "If a recording was in progress, it has been stopped.\n\n" +
           "Please check cable connections from Drovane to your BNC control box\n" +
           "and trigger cable(s) from Drovane computer to camera(s).\n" +
           "Drovane requires an incoming 1 MHz clock signal to provide trigger pulses for video camera(s).\n" +
           "This clock signal is supplied by a Norvek BNC control box. The signal has now been absent for 5 seconds.\n" +
           "When the problem is corrected, Drovane recording will be enabled.\n" +
           "For more information, please see the Drovane Manual - Appendix E.\n" + kSupportLine;
}

std::string E4()
{
    // Put after the line breaks, so the lines following the first one start with the same run of
    // tabs.
    const std::string indent = " \t\t\t\t\t\t\t\t";
    return std::string("C902 RECORDING STOPPED AND/OR DISABLED! TRIGGER SIGNAL NOT DETECTED!\n") + indent +
           "If a recording was in progress, it has been stopped.\n" + indent + "\n" + indent +
           "Please check trigger connections from Norvek Trigger Box to cameras\tand USB cables from computer to camera(s).\n" +
           indent +
           "This trigger signal is supplied by Norvek Trigger Box. The signal has now been absent for 2 seconds. When the "
           "problem is corrected, recording will be enabled.\n" +
           indent + "For more information, please see the Manual - Appendix E.\n" + indent + kSupportLine;
}

std::string E5()
{
    return std::string("C993 RECORDING STOPPED AND/OR DISABLED! VIDEO SIGNAL NOT DETECTED!\n") +
           "If a recording was in progress, it has been stopped.\n\n" + "When the problem is corrected, please restart Taviscan.\n" +
           "For more information, please see the Taviscan Manual - Appendix E.\n" + kSupportLine;
}

std::string P1(int camera)
{
    // The buffer holds only the formatted part, which is well under 600 characters. The support
    // line is appended afterwards as a std::string and does not count towards the size.
    char text[600];
    std::snprintf(text, sizeof text,
                  "C822 VIDEO SIGNAL NOT DETECTED for Behavioral camera!\n\nPlease check gray cable connection from Norvek "
                  "Trigger Box to Behavioral camera %d and USB cable from computer to this camera.\n\nThe signal has now "
                  "been absent for 10 seconds. Recording has been disabled. If a recording was in progress, it has been "
                  "stopped. When the problem is corrected, recording will be enabled.\n",
                  camera);
    return std::string(text) + kSupportLine;
}

// The first number goes into the headline and the second into the cable instruction. Both
// watchdogs pass the same number twice.
std::string P2(int a, int b)
{
    char text[600];
    std::snprintf(text, sizeof text,
                  "C822 VIDEO SIGNAL NOT DETECTED for Photometry camera %d!\n\nPlease check gray cable connection from "
                  "Norvek Trigger Box to Photometry camera %d and USB cable from computer to this camera.\n\nThe signal "
                  "has now been absent for 10 seconds. Recording has been disabled. If a recording was in progress, it has "
                  "been stopped. When the problem is corrected, recording will be enabled.\n",
                  a, b);
    return std::string(text) + kSupportLine;
}

// Used for a rate that is too high, not for a missing one: the frames arrive, but at the pace of
// the other camera's trigger.
std::string P3()
{
    return std::string("C823 VIDEO SIGNAL NOT DETECTED for Photometry camera 2!\n\nPlease check gray cables connection from "
                       "Norvek Trigger Box to Photometry cameras 1 and 2:\nIt looks like the gray cable from Photometry "
                       "camera 1 is plugged to the connector \"Photometry camera 2\", and the gray cable from Photometry "
                       "camera 2 is plugged to the connector \"Photometry camera 1\".\n") +
           kSupportLine;
}

std::string DfijClockText()
{
    const std::string indent = " \t\t\t\t\t\t\t\t";
    return std::string("C902 RECORDING STOPPED AND/OR DISABLED! CLOCK or TRIGGER SIGNAL NOT DETECTED!\n") + indent +
           "If a recording was in progress, it has been stopped.\n" + indent + "\n" + indent +
           "Please check cable connections from Taviscan to your VAQ or HVX equipment\n" + indent +
           "and trigger cable(s) from Taviscan computer to camera(s).\n" + indent +
           "Be sure that Pelmar is running and Start button in Pelmar is pressed.\n" + indent +
           "Taviscan requires an incoming 1 MHz clock signal to provide trigger pulses for video camera(s).\n" + indent +
           "This clock signal is supplied by a Norvek VAQ system. The signal has now been absent for 2 seconds.\n" + indent +
           "When the problem is corrected, Taviscan recording will be enabled.\n" + indent +
           "For more information, please see the Taviscan Manual - Appendix E.\n" + indent + kSupportLine;
}

// A source without a recorder reads as 0.0, which the watchdogs treat like a camera that gets no
// signal.
double MeasuredRate(int i)
{
    CVideoRecorder* r = RecorderOfSource(i);
    return r ? r->GetMeasuredFrameRate() : 0.0;
}

// Decides whether a detected loss also stops the recording. Both conditions are needed, so the
// watchdogs make the stop call only when recording is running on all active sources. The loss is
// flagged and logged in either case.
bool AllActiveRecording(const CTrackModeController& tm)
{
    return tm.IsAnyActiveSourceRecording() && tm.AreAllActiveSourcesRecording();
}

} // namespace

// Judges the whole system by the first camera source, with two independent checks: the measured
// rate stands for the clock and the frame count for the video. Each has its own counter and lost
// flag in the track mode controller, so both can report in the same tick. File sources have no
// signal to lose and are left out.
void CMainFrame::WatchClockAndVideoSignals()
{
    CTrackModeController* tm = m_video->trackMode.get();
    const VideoConfigState& c = TheVideoConfig();
    if (!tm || c.IsFiles())
        return;
    MainFrameRecordingState& st = GetRecordingState();
    // Both start as true, so when there is no camera to judge the tick counts as healthy and any
    // running loss counter goes back to zero.
    bool clockOk = true, videoOk = true;
    const int f = FirstCameraSource();
    QVX_SourceProcessor* p = GetSourceProcessor(f);
    if (c.IsCameras() && p && p->IsCameraSource()) {
        const double r = MeasuredRate(f);
        CVideoRecorder* rec = p->GetVideoRecorder();
        const double m = rec ? rec->GetMaxFrameRate() : 0.0;
        const int n = p->GetFramesProcessed();
        // A rate of zero or of at least twice the recorder's maximum counts as a bad clock. With a
        // maximum of 30, a measured 30 or 45 passes, while 0 and 60 fail.
        clockOk = r > 0.0 && r < 2.0 * m;
        // Must be compared before the stored count is replaced on the next line. If the last tick
        // saw 1200 frames and this one still sees 1200, no frame was processed in between. This
        // also catches a camera whose measured rate merely keeps its last value.
        videoOk = n != st.watchedFrames[static_cast<std::size_t>(f)];
        st.watchedFrames[static_cast<std::size_t>(f)] = n;
    }
    const CVantorEdition& ed = Edition();
    if (!clockOk) {
        // Once the loss is reported the flag blocks further counting, so a long outage gives one
        // log entry and one box until the signal returns.
        if (!tm->IsClockLost()) {
            int seconds = tm->GetClockLossSeconds();
            if (seconds < kGeneralClockLimit)
                tm->SetClockLossSeconds(++seconds);
            if (seconds >= kGeneralClockLimit) {
                tm->SetClockLossSeconds(0);
                // Set before the recording is stopped and the box is shown, so a tick that ran
                // while either is in progress would find the loss already reported.
                tm->SetClockLost(true);
                LogRecording(__LINE__, "C900", "%s", "Clock signal not detected");
                if (AllActiveRecording(*tm))
                    StopRecordingOnSignalLoss("the clock signal was lost");
                // The first matching edition decides the text, so the order matters for an edition
                // that meets several tests. An edition that meets none gets the log entry without
                // a box.
                if (ed.HasEditionFlagDOrJ())
                    RecordingWarning(E1());
                else if (ed.IsOrbinLinked())
                    RecordingWarning(E2());
                else if (StandaloneLabelled())
                    RecordingWarning(E3());
                else if (ed.IsPhotometrySystem())
                    RecordingWarning(E4());
            }
        }
    } else if (tm->IsClockLost()) {
        // One good tick is enough to end the loss. The flag is cleared before the synchronisation
        // check, which thus sees the restored state.
        tm->SetClockLost(false);
        tm->SetClockLossSeconds(0);
        LogRecording(__LINE__, "C901", "%s", "Clock signal detected");
        CheckRemoteSynchronisation();
    } else if (tm->GetClockLossSeconds() > 0) {
        // A short interruption starts the count again: 60 failing ticks followed by one good tick
        // leave 0, not 60.
        tm->SetClockLossSeconds(0);
    }
    // Follows the same steps as the clock check, with a limit of 11 ticks and one text for all
    // editions.
    if (!videoOk) {
        if (!tm->IsVideoLost()) {
            int seconds = tm->GetVideoLossSeconds();
            if (seconds < kVideoLimit)
                tm->SetVideoLossSeconds(++seconds);
            if (seconds >= kVideoLimit) {
                tm->SetVideoLossSeconds(0);
                tm->SetVideoLost(true);
                LogRecording(__LINE__, "C993", "%s", "Video signal not detected");
                if (AllActiveRecording(*tm))
                    StopRecordingOnSignalLoss("the video signal was lost");
                RecordingWarning(E5());
            }
        }
    } else if (tm->IsVideoLost()) {
        tm->SetVideoLost(false);
        tm->SetVideoLossSeconds(0);
        LogRecording(__LINE__, "C992", "%s", "Video signal detected");
        CheckRemoteSynchronisation();
    } else if (tm->GetVideoLossSeconds() > 0) {
        tm->SetVideoLossSeconds(0);
    }
}

namespace {

// The photometry watchdogs: the first faulty camera source decides. `fault` gives the box text
// for source i with rate r, or nothing when it is not faulty ("" when faulty without a box).
template <typename Fault>
void WatchPhotometryCameras(CMainFrame& frame, CTrackModeController& tm, MainFrameRecordingState& st, Fault fault)
{
    // The fault function supplies the rules of one camera layout; the counting, the flag and the
    // recovery are common to both layouts. The clock loss counter and flag are used here for any
    // camera fault, including a missing video signal.
    const VideoConfigState& c = TheVideoConfig();
    if (!c.IsCameras())
        return;
    bool faulty = false;
    std::string box;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        // Virtual cameras and cameras that are switched off are passed over, since missing frames
        // from them are no fault. The null test has to stand first because the processor is used
        // right after it.
        if (!p || !p->IsCameraSource() || TheCameraList.IsVirtualGrasshopper3(i) || !c.cameraOn[static_cast<std::size_t>(i)])
            continue;
        // A camera that delivered no frame since the last tick has no rate: the measured rate is
        // only renewed by arriving frames and would otherwise keep its last value for ever.
        const int n = p->GetFramesProcessed();
        const bool moved = n != st.watchedFrames[static_cast<std::size_t>(i)];
        st.watchedFrames[static_cast<std::size_t>(i)] = n;
        const double r = moved ? MeasuredRate(i) : 0.0;
        // Tests whether the optional holds a value, not whether the text is empty: an empty string
        // still marks the camera as faulty.
        if (auto text = fault(i, r)) {
            faulty = true;
            box = *text;
            // The box can describe only one camera, so the lowest faulty source is named and the
            // ones after it are not examined in this tick.
            break;
        }
    }
    if (faulty) {
        if (tm.IsClockLost())
            return;
        // The counter belongs to the system and not to a camera. If source 0 fails for ten ticks
        // and only source 1 fails on the eleventh, the limit is reached and the box is the one for
        // source 1.
        int seconds = tm.GetClockLossSeconds();
        if (seconds < kPhotometryClockLimit)
            tm.SetClockLossSeconds(++seconds);
        if (seconds >= kPhotometryClockLimit) {
            tm.SetClockLossSeconds(0);
            tm.SetClockLost(true);
            frame.LogRecording(__LINE__, "C900", "%s", "Clock signal not detected");
            if (AllActiveRecording(tm))
                frame.StopRecordingOnSignalLoss("the clock signal was lost");
            // An empty text means that the fault has no box for this source; the loss has still
            // been flagged, logged and, where it applied, the recording stopped.
            if (!box.empty())
                frame.RecordingWarning(box);
        }
    } else if (tm.IsClockLost()) {
        // Reached only when no examined camera is faulty, so one camera that recovers does not end
        // the loss while another still fails.
        tm.SetClockLost(false);
        tm.SetClockLossSeconds(0);
        frame.LogRecording(__LINE__, "C901", "%s", "Clock signal detected");
        frame.CheckRemoteSynchronisation();
    } else if (tm.GetClockLossSeconds() > 0) {
        tm.SetClockLossSeconds(0);
    }
}

} // namespace

void CMainFrame::WatchThreeWavelengthCameras()
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm || TheVideoConfig().IsFiles())
        return;
    WatchPhotometryCameras(*this, *tm, GetRecordingState(), [](int i, double r) -> std::optional<std::string> {
        // Sources 0 and 1 are judged against 30 frames per second and source 2 against 15. A
        // source 2 measured at 30 is therefore crossed, while the same rate on source 0 is normal.
        // Higher sources can fail only by a rate of zero.
        const bool crossed = (AboveNominal(r, 30.0) && (i == 0 || i == 1)) || (AboveNominal(r, 15.0) && i == 2);
        // The exact comparison with 0.0 works because the watchdog passes a literal zero for a
        // camera without new frames.
        if (!(r == 0.0) && !crossed)
            return std::nullopt;
        // Comes before the texts for single cameras, because crossed cables concern a pair of
        // cameras whichever of them shows the high rate.
        if (crossed)
            return P3();
        if (i == 0)
            return P1(1);
        // The source index equals the photometry camera number here, since source 0 is the
        // behaviour camera.
        if (i == 1 || i == 2)
            return P2(i, i);
        return std::string();
    });
}

// Only sources 0 and 1 have a rate limit and a box in this layout. A rate that is too high gets
// the same box as a missing signal, and a higher source without frames is faulty with an empty
// text.
void CMainFrame::WatchTwoWavelengthCameras()
{
    CTrackModeController* tm = m_video->trackMode.get();
    if (!tm || TheVideoConfig().IsFiles())
        return;
    WatchPhotometryCameras(*this, *tm, GetRecordingState(), [](int i, double r) -> std::optional<std::string> {
        const bool fault = r == 0.0 || (AboveNominal(r, 30.0) && (i == 0 || i == 1));
        if (!fault)
            return std::nullopt;
        if (i == 0)
            return P1(1);
        if (i == 1)
            return P2(1, 1);
        return std::string();
    });
}
