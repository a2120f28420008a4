#include "vantor3/processing/recorderadapter.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/formats/dynheader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <mutex>
#include <span>
#include <system_error>

namespace {

void AdapterLog(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AdapterLog(int line, const char* format, ...)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("recorderadapter", line, 0);
    va_list args;
    va_start(args, format);
    log.LogV(format, args);
    va_end(args);
}

} // namespace

QVX_RecorderAdapter::QVX_RecorderAdapter(QVX_SourceProcessor& processor, std::shared_ptr<CVideoRecorder> recorder,
                                         IRecordingSettingsBuilder& settings)
    : m_processor(processor), m_recorder(std::move(recorder)), m_settings(settings)
{
    m_recorder->SetDataSource(this);
}

QVX_RecorderAdapter::~QVX_RecorderAdapter()
{
    m_recorder->SetDataSource(nullptr);
}

// ---- per frame -----------------------------------------------------------------------------------

void QVX_RecorderAdapter::QueueFrame(int, const QVX_FrameData& frame)
{
    CVideoRecorder& rec = *m_recorder;
    // Every source of a recording begins with its first camera frame at or after the one start
    // stamp: a frame that reached the host before that moment belongs to the time before it.
    const LONGLONG start = m_startStamp.load();
    const bool wasRecording = rec.IsRecording();
    const bool stamped = frame.fromCamera && frame.hostStamp != 0;
    rec.UpdateRecordingState(!stamped || frame.hostStamp >= start,
                             stamped ? std::optional<bool>(InPauseAt(frame.hostStamp)) : std::nullopt);
    if (!wasRecording && rec.IsRecording()) {
        m_firstRecordedStamp.store(frame.hostStamp);
        m_stampBeforeFirstRecorded.store(m_lastHostStamp);
        m_firstRecordedCameraStamp.store(frame.fromCamera ? frame.timeStamp : 0);
    }
    m_lastHostStamp = stamped ? frame.hostStamp : 0;
    rec.StopRecording();

    ++m_frameNumber;
    double t;
    if (frame.fromCamera) {
        if (!m_haveFirstStamp) {
            m_haveFirstStamp = true;
            m_firstStamp = frame.timeStamp;
        }
        t = static_cast<double>(frame.timeStamp - m_firstStamp) * 1e-6;
    } else {
        t = m_frameRate > 0 ? static_cast<double>(frame.frameNumber) / m_frameRate : 0.0;
    }
    rec.UpdateFrameTime(t, m_frameNumber);
    if (!rec.GetWriteThisFrame())
        return;

    // A frame of another size cannot go into the ring; it is left out whole (no data record
    // either), so the data files stay in step with the video.
    if (frame.width != rec.GetWidth() || frame.height != rec.GetHeight() || frame.data == nullptr) {
        if (++m_sizeMismatched == 1)
            AdapterLog(__LINE__, "Source %d: a %dx%d frame is not recorded by the %dx%d recorder",
                       rec.GetSourceIndex(), frame.width, frame.height, rec.GetWidth(), rec.GetHeight());
        return;
    }

    AddFrameValues(frame);
    WriteDataRecords();
    FillSlot(frame);
    if (uint8_t* data = rec.GetCurrentFrameData()) {
        if (DynHeader* header = m_processor.GetFrameHeader()) {
            m_processor.FillFrameHeaderValues(rec.GetRecordingFrameTime(), static_cast<std::int32_t>(m_frameNumber));
            header->StoreValues(std::span<uint8_t>(data, static_cast<size_t>(rec.GetFrameDataSize())));
        }
    }
    rec.QueueFrame();
}

void QVX_RecorderAdapter::AddFrameValues(const QVX_FrameData& frame)
{
    CVideoRecorder& rec = *m_recorder;
    if (!rec.WritesBinaryData())
        return;
    // The input-event file of the first active source: one state byte per input event.
    if (rec.IsFirstActiveSource()) {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::scoped_lock global(lists.GetLock());
        for (int i = 0; i < lists.GetInputEventCount(); ++i) {
            const QVX_InputEvent* e = lists.GetInputEvent(i);
            rec.AddInputEventState(e != nullptr && e->state ? 1 : 0);
        }
    }
    if (rec.IsPhotometryDataFile()) {
        // One F per fiber of the arena, in arena order, then the frame's LED value, then each
        // fiber's F0 and each fiber's (F - F0)/F0 (NaN while not ready; the header says the
        // records carry them); every value as the bits of a 32-bit float.
        constexpr int kMaxFibers = (CVideoRecorder::kMaxValues - 1) / 3;
        const int fibers = std::min(m_processor.GetZoneCount(), kMaxFibers);
        for (int i = 0; i < fibers; ++i)
            rec.AddRecordValue(std::bit_cast<std::int32_t>(m_processor.GetFiberSignal(i)));
        rec.AddRecordValue(std::bit_cast<std::int32_t>(FrameLedValue(frame)));
        std::array<float, kMaxFibers> f0{}, dff{};
        for (int i = 0; i < fibers; ++i)
            m_processor.GetFiberComputedValues(i, f0[static_cast<std::size_t>(i)], dff[static_cast<std::size_t>(i)]);
        for (int i = 0; i < fibers; ++i)
            rec.AddRecordValue(std::bit_cast<std::int32_t>(f0[static_cast<std::size_t>(i)]));
        for (int i = 0; i < fibers; ++i)
            rec.AddRecordValue(std::bit_cast<std::int32_t>(dff[static_cast<std::size_t>(i)]));
        return;
    }
    // A behaviour view: the position of each active tracked object, (-1, -1) when it was not
    // found, into the binary record (float bits) and the PVT line.
    float points[CVideoRecorder::kMaxValues];
    const int n = m_processor.GetRecordedPositions(points, CVideoRecorder::kMaxValues / 2);
    const bool pvt = rec.WritesCoordinateFile();
    for (int k = 0; k < 2 * n; ++k) {
        rec.AddRecordValue(std::bit_cast<std::int32_t>(points[k]));
        if (pvt)
            rec.AddPvtValue(points[k]);
    }
}

float QVX_RecorderAdapter::FrameLedValue(const QVX_FrameData& frame)
{
    // The excitation channel of a camera frame: bit 28 of its embedded GPIO pin state, the LED
    // phase line of the trigger box. A file frame has none.
    if (!frame.fromCamera)
        return 0.0f;
    return (frame.gpioPinState >> 28) & 1u ? 1.0f : 0.0f;
}

void QVX_RecorderAdapter::FillTrackingDescriptor()
{
    CVideoRecorder& rec = *m_recorder;
    if (!rec.WritesBinaryData() || rec.IsPhotometryDataFile())
        return;
    rec.SetTrackingDescriptor(m_processor.BuildTrackingDescriptor());
}

void QVX_RecorderAdapter::WriteDataRecords()
{
    CVideoRecorder& rec = *m_recorder;
    const int type = rec.GetSystemType();
    if (type == 0) {
        if (rec.GetOutputDvt())
            rec.WriteDataLineMasked();
    } else if (type >= 5 && type <= 8) {
        if (rec.IsDataFileOpen())
            rec.WriteRecord();
        if (rec.WritesCoordinateFile() && rec.GetCoordinateFileOn()) {
            if (rec.GetCoordinateFileKind() == 1)
                rec.WriteDataLine();
            else
                rec.WritePvtLine();
        }
        if (rec.IsFirstActiveSource())
            rec.WriteEventRecord();
    }
}

bool QVX_RecorderAdapter::FillSlot(const QVX_FrameData& frame)
{
    CVideoRecorder& rec = *m_recorder;
    const int w = frame.width, h = frame.height;
    switch (frame.bytesPerPixel) {
    case 4:
        return rec.FillCurrentSlotFromBGRA(frame.data, frame.stride);
    case 3:
        return rec.FillCurrentSlotFromBGR(frame.data, frame.stride);
    case 1:
    case 2: {
        // A monochrome frame (raw sensor bytes, or 16-bit fiber samples whose high byte is the
        // 8-bit level) is recorded as grey.
        m_bgr.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = frame.data + static_cast<size_t>(y) * static_cast<size_t>(frame.stride);
            uint8_t* dst = m_bgr.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
            for (int x = 0; x < w; ++x) {
                const uint8_t v = frame.bytesPerPixel == 1 ? src[x] : src[2 * x + 1];
                dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = v;
            }
        }
        return rec.FillCurrentSlotFromBGR(m_bgr.data(), w * 3);
    }
    default:
        return false;
    }
}

// ---- state -------------------------------------------------------------------------------------------

bool QVX_RecorderAdapter::IsRecording() const { return m_recorder->AreFilesOpen(); }
bool QVX_RecorderAdapter::IsRecordStarted() const { return m_recorder->IsStarted(); }
bool QVX_RecorderAdapter::IsPaused() const { return m_recorder->IsPaused(); }
bool QVX_RecorderAdapter::AreRecordingFilesOpen() const { return m_recorder->AreFilesOpen(); }
bool QVX_RecorderAdapter::IsRemoteInputBHigh() const { return m_recorder->GetInputLevelB(); }
double QVX_RecorderAdapter::GetDataBytesWritten() const { return static_cast<double>(m_recorder->GetDataBytesWritten()); }
double QVX_RecorderAdapter::GetRecordedTime() const { return m_recorder->GetElapsedRecordingTime(); }
double QVX_RecorderAdapter::GetRemainingSpace() const { return static_cast<double>(m_recorder->GetRemainingSpace()); }
double QVX_RecorderAdapter::EstimateSecondsRemaining() { return m_recorder->EstimateSecondsRemaining(); }
std::string QVX_RecorderAdapter::GetRecordingFolder() const { return m_recorder->GetRecordingFolder(); }

// ---- commands -------------------------------------------------------------------------------------------

// ---- settings chunk of a recording ----------------------------------------------------------------------

// Fills the recorder's settings buffer (the "NVST" chunk) with the source's live settings, as
// the builder the main frame gave writes them, before the recording's files are opened; files
// that are open already keep the chunk they were opened with.
void QVX_RecorderAdapter::WriteSettingsIntoRecording()
{
    CVideoRecorder& recorder = *m_recorder;
    if (recorder.AreFilesOpen())
        return;
    const std::vector<uint8_t> bytes = m_settings.BuildRecordingSettingsChunk(m_processor.GetViewIndex());
    if (!recorder.SetSettingsBufferSize(static_cast<int64_t>(bytes.size())))
        return;
    if (!bytes.empty())
        std::copy(bytes.begin(), bytes.end(), recorder.GetSettingsBuffer());
}

void QVX_RecorderAdapter::StartRecordingAt(LONGLONG stamp)
{
    m_startStamp = stamp;
    // A new recording has had no pause yet.
    m_pausedLast = false;
    m_pauseStamp = 0;
    m_resumeStamp = 0;
    WriteSettingsIntoRecording();
    FillTrackingDescriptor();
    m_markedStarted = false;
    const bool ok = m_recorder->Start();
    m_lastStartOk = ok;
    if (!ok)
        AdapterLog(__LINE__, "Source %d: the recording cannot start", m_recorder->GetSourceIndex());
}

void QVX_RecorderAdapter::StopRecordingAt(LONGLONG stamp)
{
    m_stopStamp = stamp;
    // The next frame ends the recording (StopRecording), after every frame queued before; a
    // recording armed for an external start needs the stop request for that.
    if (m_recorder->IsArmed()) {
        m_recorder->SetStopRequest(true);
        m_armedRecordingStopped = m_recorder->IsStarted();
    }
    m_recorder->ClearStartedAndPaused();
    // A recording that has had no frame since its start ends now: no frame would end it.
    m_recorder->StopBeforeFirstFrame();
    m_markedStarted = false;
}

void QVX_RecorderAdapter::PauseRecordingAt(LONGLONG stamp)
{
    m_pauseStamp = stamp;
    m_pausedLast = true;
    m_recorder->Pause();
}

void QVX_RecorderAdapter::ResumeRecordingAt(LONGLONG stamp)
{
    m_resumeStamp = stamp;
    m_pausedLast = false;
    m_recorder->Resume();
}

bool QVX_RecorderAdapter::InPauseAt(LONGLONG stamp) const
{
    // Every source pauses and resumes on the one stamp its controller gave them all, as they
    // start: a frame that reached the host before the pause is still recorded, and one that
    // reached it during the pause is not, whenever its thread hands it over.
    const LONGLONG pause = m_pauseStamp.load();
    if (m_pausedLast.load())
        return stamp >= pause;
    return pause != 0 && stamp >= pause && stamp < m_resumeStamp.load();
}

void QVX_RecorderAdapter::DiscardRecording()
{
    CVideoRecorder& rec = *m_recorder;
    const std::string paths[] = {rec.GetAviPath(), rec.GetDataPath(), rec.GetTextPath(),
                                 rec.IsFirstActiveSource() ? rec.GetEventPath() : std::string()};
    // Only files that never received a frame go: a recording that has recorded (running now, or
    // finished and not yet followed by files of its own) is stopped and its files are kept.
    const bool unrecorded = rec.HoldsUnrecordedFiles() && !rec.IsRecording();
    rec.SetStopRequest(true);
    rec.ClearStartedAndPaused();
    rec.StopRecording();  // closes the data files now; the writer thread finishes the AVI file
    rec.SetArmed(false);
    rec.SetFilesOpen(false);
    m_markedStarted = false;
    // The files go only once the writer thread has let the AVI file go (deleting it while the
    // writer still completes it would leave its last writes and its read-only mark to a removed
    // name); files opened for a recording that never recorded a frame (armed, or started with no
    // frame yet) are closed here, the AVI writer too.
    if (!rec.CloseUnusedFiles()) {
        AdapterLog(__LINE__, "Source %d: the discarded recording is still being finished; its files are kept",
                   rec.GetSourceIndex());
        return;
    }
    if (!unrecorded || !rec.HoldsUnrecordedFiles()) {
        std::error_code ec;
        if (!paths[0].empty() && std::filesystem::exists(paths[0], ec))
            AdapterLog(__LINE__, "Source %d: the discarded recording holds recorded frames; its files are kept",
                       rec.GetSourceIndex());
        return;
    }
    for (const std::string& p : paths) {
        if (p.empty())
            continue;
        std::error_code ec;
        std::filesystem::permissions(p, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
        std::filesystem::remove(p, ec);
    }
    // The PVT coordinates file sits beside the text path with the "PVT" ending.
    if (rec.WritesCoordinateFile() && rec.GetTextPath().size() >= 3) {
        std::string pvt = rec.GetTextPath();
        pvt.replace(pvt.size() - 3, 3, "PVT");
        std::error_code ec;
        std::filesystem::permissions(pvt, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
        std::filesystem::remove(pvt, ec);
    }
}

void QVX_RecorderAdapter::OpenRecordingFilesInAdvance()
{
    WriteSettingsIntoRecording();
    FillTrackingDescriptor();
    m_recorder->SetArmed(true);
    const int rc = m_recorder->RequestOpenRecordingFiles();
    if (rc != CVideoRecorder::kOpenOk) {
        m_recorder->SetArmed(false);
        AdapterLog(__LINE__, "Source %d: the recording files cannot be opened in advance (%d)",
                   m_recorder->GetSourceIndex(), rc);
    }
}

void QVX_RecorderAdapter::PrepareRecordingFiles()
{
    if (m_recorder->AreFilesOpen())
        return;
    WriteSettingsIntoRecording();
    FillTrackingDescriptor();
    const int rc = m_recorder->RequestOpenRecordingFiles();
    if (rc != CVideoRecorder::kOpenOk)
        AdapterLog(__LINE__, "Source %d: the recording files cannot be opened before the start (%d)",
                   m_recorder->GetSourceIndex(), rc);
}

void QVX_RecorderAdapter::RearmRecorder()
{
    // After an armed recording has ended the source returns to the armed state with the next
    // recording's files open, so that the next external start records into new files; only an
    // arm whose files were never recorded into is cancelled.
    if (m_armedRecordingStopped.exchange(false) && m_recorder->IsArmed() && !m_recorder->IsStarted()) {
        OpenRecordingFilesInAdvance();
        return;
    }
    FillTrackingDescriptor();
    const bool wanted = m_recorder->AreFilesOpen() && !m_recorder->IsArmed();
    const int rc = m_recorder->OpenOrCancelArmed();
    if (wanted && rc != CVideoRecorder::kOpenOk) {
        // The files did not open: files open is cleared, so the next start opens them again
        // instead of recording into nothing.
        m_recorder->SetFilesOpen(false);
        AdapterLog(__LINE__, "Source %d: the files of the next recording cannot be opened (%d)",
                   m_recorder->GetSourceIndex(), rc);
    }
}

void QVX_RecorderAdapter::RefreshRemainingSpace() { m_recorder->RefreshRemainingSpace(); }

void QVX_RecorderAdapter::MarkRecordingStarted() { m_markedStarted = true; }

void QVX_RecorderAdapter::ResetCounters(int frameRate)
{
    m_frameNumber = 0;
    m_haveFirstStamp = false;
    // The clock restarts now: read before the next frame it would still give the old stream's
    // time, and a graph whose time axis restarts in between would take that time's page and
    // leave the new stream's points before its window.
    m_recorder->RestartTimeBase();
    m_frameRate = frameRate > 0 ? frameRate : 30;
    // The processor's rate is its camera's: the rate the frames reach the recorder at.
    m_recorder->SetSourceFrameRate(m_frameRate);
}

void QVX_RecorderAdapter::SetRecordingFrameRate(int frameRate, int framesToSkip)
{
    m_recorder->SetRecordingFrameRate(frameRate);
    m_recorder->SetFramesToSkip(framesToSkip);
    m_recorder->SetWriterFrameRate(frameRate);
}

// ---- what the recorder asks when it opens its files ----------------------------------------------------

int QVX_RecorderAdapter::GetTrackingMode() const { return m_processor.GetTrackingMode(); }

std::vector<RecordingZone> QVX_RecorderAdapter::GetArenaZones() const
{
    std::vector<RecordingZone> zones;
    const int n = m_processor.GetZoneCount();
    for (int i = 0; i < n; ++i) {
        const QVX_BasicZOI* z = m_processor.GetZone(i);
        if (z == nullptr)
            continue;
        RecordingZone r;
        r.index = i;
        r.name = z->name;
        zones.push_back(std::move(r));
    }
    return zones;
}

std::vector<RecordingInputEvent> QVX_RecorderAdapter::GetInputEvents() const
{
    std::vector<RecordingInputEvent> out;
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    const int n = lists.GetInputEventCount();
    for (int i = 0; i < n; ++i) {
        const QVX_InputEvent* e = lists.GetInputEvent(i);
        if (e == nullptr)
            continue;
        RecordingInputEvent r;
        r.eventNumber = static_cast<uint32_t>(e->number);
        r.name = e->name;
        r.inputLine = e->inputLine;
        r.colour = {static_cast<uint8_t>(e->color & 0xFF), static_cast<uint8_t>((e->color >> 8) & 0xFF),
                    static_cast<uint8_t>((e->color >> 16) & 0xFF)};
        r.enabled = e->animated != 0;
        out.push_back(std::move(r));
    }
    return out;
}

int QVX_RecorderAdapter::GetFirstActiveSource() const { return ::GetFirstActiveSource(); }
