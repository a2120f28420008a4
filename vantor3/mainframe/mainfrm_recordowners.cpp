// The main frame's owners of the records whose values live outside the source processors:
// cameras, recording folder and conditions, trigger-box LEDs, external sender, play speed and
// source count, on the four sides of the settings library (see the header).
#include "vantor3/mainframe/mainfrm_recordowners.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_settingsstate.h"
#include "vantor3/settings/processorrecords.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/extsender.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/formats/recordcodec.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/storerecords.h"

#include <algorithm>
#include <cmath>

using namespace settings;

namespace {

// Start and stop modes run from 0 to 2. ApplyConditions keeps the current mode when a record
// brings anything else, so a stray value such as 7 changes nothing.
bool IsMode(int m) { return m >= 0 && m <= 2; }

// A whole number of seconds split into hours, minutes and seconds.
void Split(double total, int& h, int& m, int& s)
{
    // Zero, negative, NaN and infinite totals become 0 before the cast, which could not represent
    // the last two. Rounding is to the nearest second: 3725.4 gives t = 3725, hence 1 hour, 2
    // minutes and 5 seconds.
    const long long t = total > 0.0 && std::isfinite(total) ? static_cast<long long>(std::llround(total)) : 0;
    // The hours are not wrapped into days, so a long delay keeps them all. The cap keeps the value
    // within int.
    h = static_cast<int>(std::min<long long>(t / 3600, 1 << 30));
    m = static_cast<int>((t / 60) % 60);
    s = static_cast<int>(t % 60);
}

// ApplyLedCurrent uses this as its gate: in an edition with neither two nor three wavelengths an
// LED record changes nothing.
bool MultiWavelength(const CVantorEdition& e)
{
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

// Holds the box's critical section for the scope, so early returns and exceptions also leave it.
// It keeps a reference, so the box must outlive the lock; deleted copying prevents a second leave
// for one enter.
struct TrigBoxLock {
    QVX_TrigBox& box;
    explicit TrigBoxLock(QVX_TrigBox& b) : box(b) { EnterCriticalSection(&box.m_lock); }
    ~TrigBoxLock() { LeaveCriticalSection(&box.m_lock); }
    TrigBoxLock(const TrigBoxLock&) = delete;
    TrigBoxLock& operator=(const TrigBoxLock&) = delete;
};

// The same scope guard for the external sender. Callers close its scope before they log, so
// writing the log lines does not keep the sender locked.
struct SenderLock {
    CExtSender& sender;
    explicit SenderLock(CExtSender& s) : sender(s) { EnterCriticalSection(&sender.m_lock); }
    ~SenderLock() { LeaveCriticalSection(&sender.m_lock); }
    SenderLock(const SenderLock&) = delete;
    SenderLock& operator=(const SenderLock&) = delete;
};

// Stands for an empty receiver name in record 1060. ApplyExternalSender treats it like an empty
// name when it comes back, so a written and reread record does not rename the receiver to this
// text.
constexpr const char* kNoName = "NoName";

// Null when there is no main frame or when it is of another class, so callers test the result
// before using it.
CMainFrame* LiveFrame() { return dynamic_cast<CMainFrame*>(CNorvMainFrame::GetMainFrame()); }

}  // namespace

// Recomputes the totals from the split fields and must run after any of those change, since
// SetConditions hands the totals on. For example 1 hour, 2 minutes and 3 seconds give 3723.
void StartStopConditions::UpdateSeconds()
{
    startTotalSeconds = startHours * 3600.0 + startMinutes * 60.0 + startSeconds;
    stopTotalSeconds = stopHours * 3600.0 + stopMinutes * 60.0 + stopSeconds;
}

CMainFrameRecordOwners::CMainFrameRecordOwners(Links links) : m_links(std::move(links)) {}

// ---- links ------------------------------------------------------------------------------------

MainFrameRecordingState* CMainFrameRecordOwners::Recording() const
{
    // A link that is set decides alone: if it returns null, the live frame is not tried. Callers
    // therefore have to handle null with or without links.
    if (m_links.recording)
        return m_links.recording();
    CMainFrame* frame = LiveFrame();
    return frame ? &frame->GetRecordingState() : nullptr;
}

QVX_TrigBox* CMainFrameRecordOwners::TrigBox() const { return m_links.trigBox ? m_links.trigBox() : g_pTrigBox; }

QVX_Camera* CMainFrameRecordOwners::Camera(int source) const
{
    // The range is checked before either the link or the camera host sees the index, so neither is
    // asked for a source outside 0 to kMaxVideoSources - 1.
    if (source < 0 || source >= kMaxVideoSources)
        return nullptr;
    if (m_links.camera)
        return m_links.camera(source);
    QVX_CameraHost* host = QVX_GetCameraHost();
    return host ? host->GetCamera(source) : nullptr;
}

CVantorEdition CMainFrameRecordOwners::Edition() const { return m_links.edition ? m_links.edition() : SourceEdition(); }

// Chooses how an LED current may be changed. With cameras as the video source it becomes a request
// to an open box; while an experiment is viewed or analyzed it is written into the box's values;
// otherwise it is refused.
CMainFrameRecordOwners::LedPath CMainFrameRecordOwners::CurrentLedPath() const
{
    if (m_links.ledPath)
        return m_links.ledPath();
    const VideoConfigState& vc = TheVideoConfig();
    if (vc.IsCameras()) {
        QVX_TrigBox* box = TrigBox();
        return box && box->IsOpen() ? LedPath::Request : LedPath::None;
    }
    return MainExperimentList().IsViewingOrAnalyzing() ? LedPath::Store : LedPath::None;
}

// Null without a recording state as well as when that state has no sender; the sender methods
// treat both cases alike.
CExtSender* CMainFrameRecordOwners::Sender() const { return Recording() ? Recording()->extSender : nullptr; }

std::string CMainFrameRecordOwners::RecordingFolder() const
{
    const MainFrameRecordingState* r = Recording();
    return r ? r->folder : std::string();
}

int CMainFrameRecordOwners::SourceCount()
{
    const int n = m_links.sourceCount ? m_links.sourceCount() : GetActiveSourceCount();
    // Callers get at least 1, so a count of 0 with no active source still leaves one source to go
    // through.
    return std::max(1, n);
}

int CMainFrameRecordOwners::GetFilePlaySpeed(int source) const
{
    // An index outside the table reads as speed 0, which is also a value the setter accepts, so
    // the result alone does not tell the two apart.
    return source >= 0 && source < kMaxVideoSources ? m_playSpeed[static_cast<size_t>(source)] : 0;
}

void CMainFrameRecordOwners::SetFilePlaySpeed(int source, int speed)
{
    // Speeds 0 to 5 are kept here; a value outside that range leaves the earlier one standing.
    if (source >= 0 && source < kMaxVideoSources && speed >= 0 && speed <= 5)
        m_playSpeed[static_cast<size_t>(source)] = speed;
    // The call goes on to the next target with the original arguments, even when the check above
    // kept them out of this table.
    NextTarget().SetFilePlaySpeed(source, speed);
}

// ---- conditions and folder ---------------------------------------------------------------------

void CMainFrameRecordOwners::SetConditions(const StartStopConditions& conditions)
{
    m_conditions = conditions;
    // Has to come before the copy below, because startDelay and stopDuration are taken from the
    // totals and would otherwise carry whatever the caller left there.
    m_conditions.UpdateSeconds();
    if (MainFrameRecordingState* r = Recording()) {
        r->conditions.startKind = m_conditions.startMode;
        r->conditions.startEvent = m_conditions.startInput;
        r->conditions.stopKind = m_conditions.stopMode;
        r->conditions.stopEvent = m_conditions.stopInput;
        r->conditions.startDelay = m_conditions.startTotalSeconds;
        r->conditions.stopDuration = m_conditions.stopTotalSeconds;
        // Published last, when all six fields are in place, so the triggers are not built from a
        // mix of old and new conditions.
        PublishRecordingTriggers(r->conditions);
    }
}

// Merges a record's values over the current conditions and passes the result to SetConditions.
// Times are replaced as given; a mode outside 0 to 2 or an input of nullopt leaves the current
// one. Record 1082 carries no inputs and relies on the latter.
void CMainFrameRecordOwners::ApplyConditions(int startMode, int startHours, int startMinutes, int startSeconds,
                                             std::optional<int> startInput, int stopMode, int stopHours,
                                             int stopMinutes, int stopSeconds, std::optional<int> stopInput)
{
    StartStopConditions c = m_conditions;
    if (MainFrameRecordingState* r = Recording()) {
        // The recording side may have changed the kinds and inputs since they were last set.
        c.startMode = r->conditions.startKind;
        c.startInput = r->conditions.startEvent;
        c.stopMode = r->conditions.stopKind;
        c.stopInput = r->conditions.stopEvent;
    }
    // Tested after the recording side's kinds were copied in, so a rejected mode falls back to the
    // kind in force there and not to an older one in m_conditions.
    if (IsMode(startMode))
        c.startMode = startMode;
    c.startHours = startHours;
    c.startMinutes = startMinutes;
    c.startSeconds = startSeconds;
    if (startInput)
        c.startInput = *startInput;
    if (IsMode(stopMode))
        c.stopMode = stopMode;
    c.stopHours = stopHours;
    c.stopMinutes = stopMinutes;
    c.stopSeconds = stopSeconds;
    if (stopInput)
        c.stopInput = *stopInput;
    SetConditions(c);
}

void CMainFrameRecordOwners::ApplyRecordingFolder(const std::string& folder)
{
    // An empty path means no folder was given, and the current folder stays.
    if (folder.empty())
        return;
    // The order sets who takes the folder: the dedicated link first, then the linked recording
    // state, then the live frame. Once a recording link is set the live frame is left alone, even
    // if that link returns null.
    if (m_links.setRecordingFolder) {
        m_links.setRecordingFolder(folder);
    } else if (m_links.recording) {
        if (MainFrameRecordingState* r = m_links.recording())
            r->folder = folder;
    } else if (CMainFrame* frame = LiveFrame()) {
        frame->SetRecordingFolder(folder);
    }
}

// ---- cameras ------------------------------------------------------------------------------------

template <class R> CMainFrameRecordOwners::CameraValues CMainFrameRecordOwners::ValuesOf(const R& r)
{
    CameraValues v;
    if constexpr (requires { r.framerate; })
        v.frameRate = r.framerate;  // settings record
    else
        v.frameRate = r.frameRate;  // store record
    v.frameWidth = r.frameWidth;
    v.frameHeight = r.frameHeight;
    v.gain = r.gain;
    v.autoBrightness = r.autoBrightness;
    v.brightness = r.brightness;
    if constexpr (requires { r.whiteBalanceRedValue; }) {
        v.whiteBalanceRed = r.whiteBalanceRedValue;
        v.whiteBalanceBlue = r.whiteBalanceBlueValue;
    } else if constexpr (requires { r.whiteBalanceRed; }) {
        v.whiteBalanceRed = r.whiteBalanceRed;
        v.whiteBalanceBlue = r.whiteBalanceBlue;
    }
    v.shutter = r.shutter;
    return v;
}

template <class R> R CMainFrameRecordOwners::RecordOf(const CameraValues& v, int32_t source)
{
    // The reverse of ValuesOf. Store records name their source inside the record, while for the
    // settings records the source argument goes unused.
    R r;
    if constexpr (requires { r.framerate; }) {
        r.framerate = v.frameRate;
    } else {
        r.source = source;
        r.frameRate = v.frameRate;
    }
    r.frameWidth = v.frameWidth;
    r.frameHeight = v.frameHeight;
    r.gain = v.gain;
    // The cast follows the field's own type, so the same line fits records that declare the flag
    // with different integer types.
    r.autoBrightness = static_cast<decltype(r.autoBrightness)>(v.autoBrightness);
    r.brightness = v.brightness;
    if constexpr (requires { r.whiteBalanceRedValue; }) {
        r.whiteBalanceRedValue = v.whiteBalanceRed;
        r.whiteBalanceBlueValue = v.whiteBalanceBlue;
    } else if constexpr (requires { r.whiteBalanceRed; }) {
        r.whiteBalanceRed = v.whiteBalanceRed;
        r.whiteBalanceBlue = v.whiteBalanceBlue;
    }
    r.shutter = v.shutter;
    return r;
}

template <class R>
std::optional<std::vector<uint8_t>> CMainFrameRecordOwners::CameraPayload(int source, int32_t id) const
{
    // Only the record of the source's own camera kind is written.
    if (CameraIdOf(source) != id)
        return std::nullopt;
    const std::optional<CameraValues> v = ReadCamera(source);
    if (!v)
        return std::nullopt;
    return EncodeRecord(RecordOf<R>(*v, source));
}

// Maps the camera model to the id of its settings record. The store's types reuse these ids for
// the check in CameraPayload: type 10079 goes with 1079. The result 0 stands for no camera or a
// model without a record.
int32_t CMainFrameRecordOwners::CameraIdOf(int source) const
{
    const QVX_Camera* c = Camera(source);
    if (!c)
        return 0;
    if (c->IsFireflyMV03MTC())
        return 1079;
    if (c->IsFireflyMV03MTM())
        return 1081;
    if (c->IsGrasshopper3())
        return 1108;
    return 0;
}

std::optional<CMainFrameRecordOwners::CameraValues> CMainFrameRecordOwners::ReadCamera(int source) const
{
    QVX_Camera* c = Camera(source);
    if (!c || CameraIdOf(source) == 0)
        return std::nullopt;
    CameraValues v;
    v.frameRate = c->GetFrameRate();
    // The processor's frame rate wins over the camera's when it is positive. If the processor
    // reports 0 and the camera 30, the record says 30. The lock covers just these reads and is
    // released before the remaining camera calls.
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        QVX_ProcessorLock hold(*p);
        if (p->GetCameraFrameRate() > 0)
            v.frameRate = p->GetCameraFrameRate();
    }
    v.frameWidth = c->GetFrameWidth();
    v.frameHeight = c->GetFrameHeight();
    v.gain = static_cast<int>(c->GetGain());  // the records keep the gain truncated
    v.autoBrightness = c->GetBrightnessAuto() ? 1 : 0;
    v.brightness = c->GetBrightness();
    v.whiteBalanceRed = c->GetWhiteBalanceRed();
    v.whiteBalanceBlue = c->GetWhiteBalanceBlue();
    v.shutter = c->GetShutter();
    return v;
}

// Has two destinations. If the source has a camera of the record's kind, the values go to the
// device. Otherwise, as with a recorded file or another camera model, they replace the settings
// stored in the source processor. Without a processor the second case does nothing.
void CMainFrameRecordOwners::ApplyCamera(int source, int32_t id, const CameraValues& v)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    QVX_Camera* c = Camera(source);
    if (c && CameraIdOf(source) == id) {
        if (p) {
            QVX_ProcessorLock hold(*p);
            // This is the processor's own rate, not the record's; v.frameRate is used just in the
            // stored branch below.
            const int f = p->GetCameraFrameRate();
            if (f > 0) {
                QVX_Source* s = GetSource(source);
                if (s && s->GetSourceType() == kSourceTypeCamera) {
                    s->ApplyStoredFrameRate(f);
                } else {
                    c->StopCapture();
                }
            }
        }
        // The record's frame rate and size are not the camera's to take.
        c->SetGain(static_cast<float>(v.gain));
        c->SetBrightness(v.brightness);
        c->SetBrightnessAuto(v.autoBrightness != 0);
        // White balance is taken from record 1079 alone; for the other kinds the camera keeps its
        // setting.
        if (id == 1079)
            c->SetWhiteBalance(v.whiteBalanceRed, v.whiteBalanceBlue);
        c->SetShutter(v.shutter);
        return;
    }
    if (!p)
        return;
    QVX_ProcessorLock hold(*p);
    QVX_StoredCameraSettings s;
    // The stored settings are read, changed and written back under one lock, so no other holder of
    // that lock can change them in between. Starting from the existing settings also keeps the
    // fields not set here, such as the white balance when the id is not 1079.
    if (!p->GetStoredCameraSettings(s))
        return;
    s.frameRate = v.frameRate;
    s.frameWidth = v.frameWidth;
    s.frameHeight = v.frameHeight;
    s.gain = v.gain;
    s.autoBrightness = v.autoBrightness != 0 ? 1 : 0;
    s.brightness = v.brightness;
    if (id == 1079) {
        s.whiteBalanceRed = v.whiteBalanceRed;
        s.whiteBalanceBlue = v.whiteBalanceBlue;
    }
    s.shutter = v.shutter;
    p->SetStoredCameraSettings(s);
}

int32_t CMainFrameRecordOwners::CameraRecordId(int source)
{
    // Id 0 means this owner has no answer, so the next values in the chain are asked; they may
    // still know the source's record.
    if (const int32_t id = CameraIdOf(source))
        return id;
    return NextValues().CameraRecordId(source);
}

// ---- trigger-box LEDs -------------------------------------------------------------------------

int CMainFrameRecordOwners::LedCount() const
{
    // The lock ends with this call, so the count can be out of date by the time entries are read.
    // ReadLed checks its index again for that reason.
    QVX_TrigBox* box = TrigBox();
    if (!box)
        return 0;
    TrigBoxLock lock(*box);
    return box->m_boxInfo.GetCount();
}

bool CMainFrameRecordOwners::ReadLed(int i, int& number, std::string& name, double& current, double& maximum,
                                     bool& enabled) const
{
    QVX_TrigBox* box = TrigBox();
    if (!box)
        return false;
    TrigBoxLock lock(*box);
    if (i < 0 || i >= box->m_boxInfo.GetCount())
        return false;
    // The reference points into the box's array, so the values are copied out while the lock is
    // held and nothing refers to the array afterwards.
    const NamedValueArray::Element& e = box->m_boxInfo.At(i);
    // LED numbers start at 1 and indexes at 0: index 0 is LED 1. Apply for record 1106 subtracts
    // the 1 again.
    number = i + 1;
    name = e.name;
    current = e.first;
    maximum = e.second;
    enabled = e.flag != 0;
    return true;
}

// Returns true when the current was accepted. False covers an unsuitable edition, no box, no
// usable path, an index outside the box and a current outside 0 to the LED's maximum.
bool CMainFrameRecordOwners::ApplyLedCurrent(int led, double current, bool enabled)
{
    if (!MultiWavelength(Edition()))
        return false;
    QVX_TrigBox* box = TrigBox();
    if (!box)
        return false;
    const LedPath path = CurrentLedPath();
    if (path == LedPath::None)
        return false;
    double maximum = 0.0;
    {
        // The maximum is copied in a short scope so that RequestLedPower below is called without
        // this lock held.
        TrigBoxLock lock(*box);
        if (led < 0 || led >= box->m_boxInfo.GetCount())
            return false;  // not an LED of the box: addresses nothing
        maximum = box->m_boxInfo.At(led).second;
    }
    const bool inRange = std::isfinite(current) && current >= 0.0 && current <= maximum;
    if (path == LedPath::Request) {
        // The box's worker drives the current; the two-wavelength edition has no request for
        // a third LED.
        if (!inRange || (led == 2 && !Edition().IsThreeWavelengthPhotometry()))
            return false;
        // On this path the current alone is handed over; the enabled flag plays no part in the
        // request.
        return box->RequestLedPower(led, current);
    }
    TrigBoxLock lock(*box);
    if (inRange)
        box->SetLedCurrentValue(led, current);
    // The flag is stored even if the current was refused. With a maximum of 500 and a record
    // saying 600 and off, the LED keeps its old current, is marked off, and the result is false.
    box->SetLedEnabledValue(led, enabled);
    return inRange;
}

// ---- external sender -------------------------------------------------------------------------

namespace {

// A line of the external sender's link, in both logs (the capture log only with a live frame).
void LogSenderLine(int line, const char* code, const std::string& text)
{
    NorvLog& log = TheNorvLog();
    // Logs the line passed in by the caller, so each message points to its own place in
    // ReportSender and not to this helper.
    log.SetLocation(__FILE__, line, 0);
    // The text goes in as an argument to a fixed format, so a percent sign in a receiver name is
    // printed and not read as a conversion.
    log.LogCode(code, "%s", text.c_str());
    if (CMainFrame* frame = LiveFrame())
        frame->GetVideoState().captureLog.Printf(code, "%s", text.c_str());
}

} // namespace

std::string CMainFrameRecordOwners::SenderDisconnectText(CTDTSender& tdt)
{
    // An empty text means there was no connection to close; ReportSender then writes no line for
    // it.
    if (!tdt.IsConnected())
        return {};
    tdt.Disconnect();
    return "Disconnected from " + tdt.GetNetBiosName() + " " + tdt.GetAddressText();
}

// Closes an open connection and connects again if the equipment is TDT; for other equipment it
// ends disconnected. The callers hold the sender's lock. Name and address are copied into the
// report so that it can be logged later without touching the sender.
CMainFrameRecordOwners::SenderReport CMainFrameRecordOwners::ReconnectSender(CExtSender& sender)
{
    CTDTSender& tdt = sender.GetTDTSender();
    SenderReport report;
    report.disconnected = SenderDisconnectText(tdt);
    if (sender.GetEquipment() == CExtSender::kEquipmentTDT) {
        report.result = tdt.Connect();
        report.name = tdt.GetNetBiosName();
        report.address = tdt.GetAddressText();
    }
    return report;
}

void CMainFrameRecordOwners::ReportSender(const SenderReport& report)
{
    if (!report.disconnected.empty())
        LogSenderLine(__LINE__, "C213", report.disconnected);
    // Each outcome listed has its own log code; any other result writes no line.
    switch (report.result) {
    case CTDTSender::kConnected:
        LogSenderLine(__LINE__, "C214", "Connected to " + report.name + " " + report.address);
        break;
    case CTDTSender::kSocketFailed:
        LogSenderLine(__LINE__, "C985", "Open socket failed");
        break;
    case CTDTSender::kNoNetwork:
        LogSenderLine(__LINE__, "C986", "No network connection found");
        break;
    case CTDTSender::kNodeNotReachable:
        LogSenderLine(__LINE__, "C987", "Cannot connect to selected node.");
        break;
    default:
        break;
    }
}

// Takes equipment and receiver name from a record, reconnecting if the name changed. With an
// unchanged name, reconnectWhenSame decides whether a lost connection is tried again; an existing
// one is left running.
void CMainFrameRecordOwners::ApplyExternalSender(int32_t system, const std::string& name, bool reconnectWhenSame)
{
    CExtSender* sender = Sender();
    if (!sender)
        return;
    SenderReport report;
    {
        SenderLock lock(*sender);
        // The equipment is set before any reconnect, because ReconnectSender looks at it to decide
        // whether to connect. An unknown system value leaves it as it was.
        if (system == CExtSender::kEquipmentNone || system == CExtSender::kEquipmentTDT)
            sender->SetEquipment(system);
        if (name.empty() || name == kNoName)
            return;
        CTDTSender& tdt = sender->GetTDTSender();
        if (name != tdt.GetNetBiosName()) {
            tdt.SetNetBiosName(name);
            report = ReconnectSender(*sender);
        } else if (reconnectWhenSame && !tdt.IsConnected()) {
            report = ReconnectSender(*sender);
        }
    }
    // Every connect's result is told, after the sender's lock is released.
    ReportSender(report);
}

void CMainFrameRecordOwners::ResetExternalSender()
{
    CExtSender* sender = Sender();
    if (!sender)
        return;
    SenderReport report;
    {
        SenderLock lock(*sender);
        CTDTSender& tdt = sender->GetTDTSender();
        // Taken before the name is overwritten, so the log line names the receiver that was
        // actually connected.
        report.disconnected = SenderDisconnectText(tdt);
        tdt.SetNetBiosName("0.0.0.0");
        tdt.Disconnect();
        sender->SetEquipment(CExtSender::kEquipmentNone);
    }
    ReportSender(report);
}

std::optional<StoreLiveValues::ExternalSender> CMainFrameRecordOwners::ExternalDataSender()
{
    CExtSender* sender = Sender();
    // Without a sender of its own the frame passes the question to the next store values. Record
    // 1060 is built through this method too and so gets the same fallback.
    if (!sender)
        return NextStoreValues().ExternalDataSender();
    SenderLock lock(*sender);
    ExternalSender s;
    s.system = sender->GetEquipment();
    s.receiverName = sender->GetTDTSender().GetNetBiosName();
    return s;
}

// ---- RecordBuilderValues ------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> CMainFrameRecordOwners::Payload(int32_t id, int source)
{
    // The ids with a case are answered here or with nullopt, without asking the next values; for
    // example 1104 without a box gives no record. Ids without a case go down the chain.
    switch (id) {
    case 1080:
        if (!Recording())
            return std::nullopt;
        return EncodeRecord(Rec1080::ForPath(RecordingFolder()));
    case 1085: {
        // Works on a copy, so building the record does not alter m_conditions even where the
        // recording side's values replace the stored ones.
        StartStopConditions c = m_conditions;
        if (const MainFrameRecordingState* r = Recording()) {
            c.startMode = r->conditions.startKind;
            c.startInput = r->conditions.startEvent;
            c.stopMode = r->conditions.stopKind;
            c.stopInput = r->conditions.stopEvent;
            // A start delay set on the recording side since wins over the stored split.
            if (std::abs(r->conditions.startDelay - c.startTotalSeconds) > 0.5)
                Split(r->conditions.startDelay, c.startHours, c.startMinutes, c.startSeconds);
        }
        Rec1085 rec;
        rec.startMode = c.startMode;
        rec.startHours = c.startHours;
        rec.startMinutes = c.startMinutes;
        rec.startSeconds = c.startSeconds;
        rec.startInput = c.startInput;
        rec.stopMode = c.stopMode;
        rec.stopHours = c.stopHours;
        rec.stopMinutes = c.stopMinutes;
        rec.stopSeconds = c.stopSeconds;
        rec.stopInput = c.stopInput;
        return EncodeRecord(rec);
    }
    case 1079:
        return CameraPayload<Rec1079>(source, 1079);
    case 1081:
        return CameraPayload<Rec1081>(source, 1081);
    case 1108:
        return CameraPayload<Rec1108>(source, 1108);
    case 1060:
        if (std::optional<ExternalSender> s = ExternalDataSender()) {
            Rec1060 r;
            // The record distinguishes just two cases: -1 for no equipment and 0 for any other.
            r.externalSystem = s->system == CExtSender::kEquipmentNone ? -1 : 0;
            r.netBiosName = s->receiverName.empty() ? kNoName : s->receiverName;
            return EncodeRecord(r);
        }
        return std::nullopt;
    case 1104:
        // The trigger box's identity: its serial number and firmware version texts.
        if (QVX_TrigBox* box = TrigBox()) {
            TrigBoxLock lock(*box);
            Rec1104 r;
            r.firstText = box->m_serialNumber;
            r.secondText = box->m_firmware;
            return EncodeRecord(r);
        }
        return std::nullopt;
    case 1105:
        if (QVX_TrigBox* box = TrigBox()) {
            TrigBoxLock lock(*box);
            Rec1105 r;
            r.setupText = box->m_boxInfo.name;
            r.setupValue = box->m_boxInfo.value;
            r.numberOfPhotometryLeds = box->m_boxInfo.GetCount();
            return EncodeRecord(r);
        }
        return std::nullopt;
    default:
        break;
    }
    return NextValues().Payload(id, source);
}

int CMainFrameRecordOwners::ListCount(int32_t id, int source)
{
    if (id == 1106)
        return TrigBox() ? LedCount() : 0;
    return NextValues().ListCount(id, source);
}

std::optional<std::vector<uint8_t>> CMainFrameRecordOwners::ListPayload(int32_t id, int source, int i)
{
    if (id == 1106 && TrigBox()) {
        Rec1106 r;
        bool enabled = false;
        // An index that no longer exists, because the list shrank after ListCount, ends as nullopt
        // and not as an entry with default values.
        if (!ReadLed(i, r.ledNumber, r.ledName, r.ledCurrent, r.ledMaximumCurrent, enabled))
            return std::nullopt;
        r.ledEnabled = enabled ? 1 : 0;
        return EncodeRecord(r);
    }
    return NextValues().ListPayload(id, source, i);
}

// ---- RecordApplyTarget ----------------------------------------------------------------------------

void CMainFrameRecordOwners::Apply(int view, const SettingsRecord& record)
{
    // A listed id stops here even if its payload cannot be read as that record; it is then dropped
    // and not offered to the next target.
    switch (record.Id()) {
    case 1080:
        if (auto r = record.As<Rec1080>())
            ApplyRecordingFolder(r->Path());
        return;
    case 1082:
        // This record's modes are reduced to 0 or 1, so a stored 2 arrives as 1, while record 1085
        // passes its modes through unchanged.
        if (auto r = record.As<Rec1082>())
            ApplyConditions(r->startMode != 0 ? 1 : 0, r->startHours, r->startMinutes, r->startSeconds, std::nullopt,
                            r->stopMode != 0 ? 1 : 0, r->stopHours, r->stopMinutes, r->stopSeconds, std::nullopt);
        return;
    case 1085:
        if (auto r = record.As<Rec1085>())
            ApplyConditions(r->startMode, r->startHours, r->startMinutes, r->startSeconds, r->startInput, r->stopMode,
                            r->stopHours, r->stopMinutes, r->stopSeconds, r->stopInput);
        return;
    case 1060:
        // Only a text file hands this record on (a recorded file's sender is not taken): the
        // text rule reconnects a sender that is not connected also when the name is the same.
        if (auto r = record.As<Rec1060>())
            ApplyExternalSender(r->externalSystem, r->netBiosName, true);
        return;
    case 1106:
        if (auto r = record.As<Rec1106>())
            ApplyLedCurrent(r->ledNumber - 1, r->ledCurrent, r->ledEnabled != 0);
        return;
    case 1079:
        if (auto r = record.As<Rec1079>())
            ApplyCamera(view, 1079, ValuesOf(*r));
        return;
    case 1081:
        if (auto r = record.As<Rec1081>())
            ApplyCamera(view, 1081, ValuesOf(*r));
        return;
    case 1108:
        if (auto r = record.As<Rec1108>())
            ApplyCamera(view, 1108, ValuesOf(*r));
        return;
    case 1008:
        // The processors took the brightness and contrast; the file name is the recorded file's
        // own, which is the one being opened.
        return;
    default:
        NextTarget().Apply(view, record);
        return;
    }
}

// ---- StoreLiveValues -------------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> CMainFrameRecordOwners::Payload(uint16_t type, int32_t source)
{
    switch (type) {
    case 10085: {
        // The same values as record 1085, in the store's layout (ten int32 in the same order).
        std::optional<std::vector<uint8_t>> bytes = Payload(int32_t{1085}, 0);
        if (auto r = bytes ? DecodeRecord<Rec1085>(*bytes) : std::nullopt) {
            Store10085 s;
            s.startMode = r->startMode;
            s.startHours = r->startHours;
            s.startMinutes = r->startMinutes;
            s.startSeconds = r->startSeconds;
            s.startInput = r->startInput;
            s.stopMode = r->stopMode;
            s.stopHours = r->stopHours;
            s.stopMinutes = r->stopMinutes;
            s.stopSeconds = r->stopSeconds;
            s.stopInput = r->stopInput;
            return EncodeRecord(s);
        }
        // Reached when no record 1085 could be built or decoded; the next store values are then
        // asked.
        break;
    }
    case 10079:
        return CameraPayload<Store10079>(source, 1079);
    case 10081:
        return CameraPayload<Store10081>(source, 1081);
    case 10108:
        return CameraPayload<Store10108>(source, 1108);
    default:
        break;
    }
    return NextStoreValues().Payload(type, source);
}

int CMainFrameRecordOwners::ListCount(uint16_t type, int32_t source)
{
    if (type == 10106)
        return TrigBox() ? LedCount() : 0;
    return NextStoreValues().ListCount(type, source);
}

std::optional<std::vector<uint8_t>> CMainFrameRecordOwners::ListPayload(uint16_t type, int32_t source, int i)
{
    if (type == 10106 && TrigBox()) {
        Store10106 s;
        int number = 0;
        bool enabled = false;
        if (!ReadLed(i, number, s.name, s.power, s.maximum, enabled))
            return std::nullopt;
        // The same LED therefore appears as number 1 in record 1106 and as index 0 here.
        s.ledIndex = i;  // the store keys the entry by its 0-based index
        s.switchedOn = enabled ? 1 : 0;
        return EncodeRecord(s);
    }
    return NextStoreValues().ListPayload(type, source, i);
}

// ---- StoreRecordTarget ------------------------------------------------------------------------------

void CMainFrameRecordOwners::Apply(uint16_t type, int32_t source, std::span<const uint8_t> payload)
{
    switch (type) {
    case 10085:
        if (auto r = DecodeRecord<Store10085>(payload))
            ApplyConditions(r->startMode, r->startHours, r->startMinutes, r->startSeconds, r->startInput, r->stopMode,
                            r->stopHours, r->stopMinutes, r->stopSeconds, r->stopInput);
        return;
    case 10060:
        if (auto r = DecodeRecord<Store10060>(payload))
            ApplyExternalSender(r->externalSystem, r->netBiosName, false);
        return;
    case 10106:
        if (auto r = DecodeRecord<Store10106>(payload))
            ApplyLedCurrent(r->ledIndex, r->power, r->switchedOn != 0);
        return;
    case 10079:
        if (auto r = DecodeRecord<Store10079>(payload))
            ApplyCamera(source, 1079, ValuesOf(*r));
        return;
    case 10081:
        if (auto r = DecodeRecord<Store10081>(payload))
            ApplyCamera(source, 1081, ValuesOf(*r));
        return;
    case 10108:
        if (auto r = DecodeRecord<Store10108>(payload))
            ApplyCamera(source, 1108, ValuesOf(*r));
        return;
    default:
        NextStoreTarget().Apply(type, source, payload);
        return;
    }
}

void CMainFrameRecordOwners::RequestTriggerBoxFrameRate(int fps)
{
    // The request goes to the box and also to the next target, so having a box does not end the
    // chain here.
    if (QVX_TrigBox* box = TrigBox())
        box->RequestFrameRate(fps);
    NextStoreTarget().RequestTriggerBoxFrameRate(fps);
}

// ---- the frame's owners ---------------------------------------------------------------------------

FrameRecordOwnerChains::FrameRecordOwnerChains(CMainFrameRecordOwners::Links links,
                                               std::function<CMetr3D*()> reconstructionLink)
    : frame(std::move(links)), reconstruction(std::move(reconstructionLink))
{
    // The store's records of the processors' values stand behind the frame's own, then the 3D
    // reconstruction's options and connections. The settings records end behind the frame's.
    frame.SetNext(nullptr, nullptr);
    // The chain holds pointers to members of this object, so the object has to stay where it was
    // built as long as the chain is in use.
    frame.SetNextStore(&processors, &processors);
    processors.SetNext(&reconstruction, &reconstruction);
}

RecordApplyTarget* FrameRecordOwnerChains::ApplyTarget()
{
    // Built anew at each call, so the target follows the edition in force at that time. The
    // earlier target is destroyed by this, so a pointer from a previous call must not be used
    // afterwards.
    m_applyTarget.emplace(SourceEdition(), &frame);
    return &*m_applyTarget;
}
