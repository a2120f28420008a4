// QVX_SourceProcessor: the recorder and the per-frame header of recordings (processing_io).
#include "vantor3/processing/sourceprocessor.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/recorderadapter.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/formats/dynheader.h"
#include "platform/win/wintime.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

// The entry id of a single event of a behaviour view, by its target; 0 for one it records none.
int32_t BehaviourEventId(int target)
{
    // The layout and the per-frame fill both call this, so an event that gives 0 is skipped by
    // both and their slots stay aligned. Targets that share an id, such as zone and zone sequence,
    // also share one run of slots.
    switch (target) {
    case QVX_EventZone:
    case QVX_EventZoneSequence:
        return 2004;
    case QVX_EventSpeed:
        return 2005;
    case QVX_EventHeadDirObject:
    case QVX_EventConnectionAngle:
        return 2006;
    case QVX_EventHeadDirZone:
        return 2008;
    default:
        return 0;
    }
}

template <class Object>
void SetObjectPosition(DynHeader& h, int i, const Object& o)
{
    // The header lives on from frame to frame, so a lost object must be overwritten with -1, -1 or
    // its last position would be stored again.
    if (o.found)
        h.SetPosition(i, o.Full().x, o.Full().y);
    else
        h.SetPosition(i, -1.0f, -1.0f);
}

} // namespace

// Configures the given recorder, or a new one of the current frame size, before the members are
// set. The returned pointer is not owning: m_recorderAdapter holds the adapter, which
// DeleteRecorder or a later CreateRecorder releases.
QVX_RecorderAdapter* QVX_SourceProcessor::CreateRecorder(HWND notifyWnd, IRecordingSettingsBuilder* settings,
                                                         std::shared_ptr<CVideoRecorder> recorder)
{
    QVX_ProcessorLock lock(*this);
    if (settings == nullptr) {
        // A recording without its settings chunk could not be opened with its settings again:
        // the processor gets no recorder rather than one that records files without it.
        NorvLog& log = TheNorvLog();
        log.SetLocation("sourceprocessor_recording", __LINE__, 0);
        log.Log("Source %d: no recorder without a builder of the recording settings", m_view);
        return nullptr;
    }
    if (!recorder)
        recorder = std::make_shared<CVideoRecorder>(m_view, m_frame.width, m_frame.height, this);
    recorder->SetSystemType(m_systemType);
    recorder->SetViewType(GetViewType());
    if (m_systemType == 7 || m_systemType == 8)
        recorder->SetWriterBitRate(8000000);
    recorder->SetNotifyWindow(notifyWnd);
    recorder->SetRecordingFrameRate(m_recordingFrameRate);
    recorder->SetFramesToSkip(m_recordingSkip);
    recorder->SetWriterFrameRate(m_frameRate);
    auto adapter = std::make_shared<QVX_RecorderAdapter>(*this, recorder, *settings);
    adapter->ResetCounters(m_frameRate);
    // Must come before the move below, which leaves the local adapter pointer empty.
    m_recorder = adapter.get();
    m_recorderAdapter = std::move(adapter);
    m_videoRecorder = std::move(recorder);
    PushRecordingOptions();
    return m_recorderAdapter.get();
}

void QVX_SourceProcessor::DeleteRecorder()
{
    QVX_ProcessorLock lock(*this);
    // m_recorder is a plain pointer, so it is cleared before the adapter it may point to is
    // released. One that points elsewhere is left alone.
    if (m_recorder == m_recorderAdapter.get())
        m_recorder = nullptr;
    m_recorderAdapter.reset();
    m_videoRecorder.reset();
}

QVX_RecorderAdapter* QVX_SourceProcessor::GetRecorderAdapter() const
{
    // The lock covers only the read of the pointer. A caller that goes on using it must keep
    // DeleteRecorder from running meanwhile, for instance by holding the processor lock itself.
    EnterCriticalSection(&m_lock);
    QVX_RecorderAdapter* a = m_recorderAdapter.get();
    LeaveCriticalSection(&m_lock);
    return a;
}

// Clears the start, stop and pause bytes that ApplyRemoteCommand latched while there was no notify
// window, and returns how many were set. They are cleared and counted even if there is still no
// window to tell.
int QVX_SourceProcessor::DiscardEarlyRemoteCommands()
{
    // Command byte of each request, and the code the frame reads for it.
    static constexpr struct {
        int byte;
        WPARAM code;
    } kRequests[] = {{0, 0}, {2, 2}, {1, 1}};  // start, stop, pause
    std::vector<WPARAM> discarded;
    HWND wnd = nullptr;
    EnterCriticalSection(&m_lock);
    if (CVideoRecorder* r = m_videoRecorder.get())
        for (const auto& q : kRequests)
            if (r->GetCommandByte(q.byte)) {
                r->SetCommandByte(q.byte, false);
                discarded.push_back(q.code);
            }
    // Copied under the lock, because the posting below happens after it is left.
    wnd = m_notifyWnd;
    LeaveCriticalSection(&m_lock);
    // Posted outside the lock: the frame's handler may take it.
    if (wnd != nullptr)
        for (WPARAM code : discarded)
            PostMessageA(wnd, WM_USER + 4, code, 0);
    return static_cast<int>(discarded.size());
}

// Carries out a remote command at once when a notify window exists and otherwise latches it in the
// recorder's command bytes. The result tells the caller whether the command acted, changed
// nothing, or was dropped because the source is not armed.
QVX_SourceProcessor::RemoteResult QVX_SourceProcessor::ApplyRemoteCommand(int command)
{
    if (command < kRemoteStart || command > kRemoteResume)
        return RemoteResult::Ignored;
    // Read before the lock is entered, so a wait for the lock does not shift the stamp of the
    // command.
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    EnterCriticalSection(&m_lock);
    // Leaves the critical section on each of the many returns below.
    struct Leave {
        CRITICAL_SECTION* cs;
        ~Leave() { LeaveCriticalSection(cs); }
    } leave{&m_lock};
    CVideoRecorder* r = m_videoRecorder.get();
    if (r == nullptr || m_recorder == nullptr || m_equipmentMode.load() == 3)
        return RemoteResult::Ignored;
    if (m_notifyWnd == nullptr) {
        // Command bytes: 0 start, 1 pause, 2 stop (a resume ends a pause that was latched).
        if (command == kRemoteResume)
            r->SetCommandByte(kRemotePause, false);
        else
            r->SetCommandByte(command, true);
        return RemoteResult::Latched;
    }
    const bool armed = m_armed.load();
    switch (command) {
    case kRemoteStart: {
        // The old level is read before it is raised, which makes the start edge-triggered. A start
        // while not armed is discarded but still raises the level; a second start after arming
        // then finds it high and gives Unchanged, until a stop lowers it.
        const bool wasHigh = r->GetInputLevelB();
        r->SetInputLevelB(true);
        if (!armed)
            return RemoteResult::Discarded;
        if (wasHigh || r->IsStarted())
            return RemoteResult::Unchanged;
        // A remote recording follows the remote pause: no frame is written while it is paused.
        r->SetFollowPause(true);
        m_recorder->StartRecordingAt(now.QuadPart);
        // The start call reports nothing here, so the recorder is asked whether it really started.
        return r->IsStarted() ? RemoteResult::Started : RemoteResult::Unchanged;
    }
    case kRemoteStop: {
        r->SetInputLevelB(false);
        // Arming is not tested first: a running recording can be stopped remotely even after the
        // source was disarmed.
        if (r->IsStarted()) {
            m_recorder->StopRecordingAt(now.QuadPart);
            return RemoteResult::Stopped;
        }
        return armed ? RemoteResult::Unchanged : RemoteResult::Discarded;
    }
    case kRemotePause:
    case kRemoteResume: {
        const bool pause = command == kRemotePause;
        r->SetInputLevelA(pause);
        // A running recording obeys pause and resume without being armed. The input level above is
        // set in any case, also when the command is then discarded or changes nothing.
        if (!armed && !r->IsStarted())
            return RemoteResult::Discarded;
        if (!r->IsStarted() || r->IsPaused() == pause)
            return RemoteResult::Unchanged;
        if (pause)
            m_recorder->PauseRecordingAt(now.QuadPart);
        else
            m_recorder->ResumeRecordingAt(now.QuadPart);
        return pause ? RemoteResult::Paused : RemoteResult::Resumed;
    }
    default:
        return RemoteResult::Ignored;
    }
}

CVideoRecorder* QVX_SourceProcessor::GetVideoRecorder() const
{
    EnterCriticalSection(&m_lock);
    CVideoRecorder* r = m_videoRecorder.get();
    LeaveCriticalSection(&m_lock);
    return r;
}

DynHeader* QVX_SourceProcessor::GetFrameHeader() const
{
    EnterCriticalSection(&m_lock);
    DynHeader* h = m_frameHeader.get();
    LeaveCriticalSection(&m_lock);
    return h;
}

bool QVX_SourceProcessor::BuildFrameHeader()
{
    return IsPhotometryView() ? BuildPhotometryFrameHeader() : BuildBehaviourFrameHeader();
}

// Both layouts end the same way: the buffers, the stored header into the recorder's "NVDN" and
// the block size as the recorder's "01qk" size.
static bool HandHeaderToRecorder(DynHeader& h, CVideoRecorder& rec)
{
    h.MakeBuffers4DynValues();
    const std::vector<uint8_t> bytes = h.BuildHeader();
    // If the buffers cannot be had, the recorder is given no new description, and the builders
    // return before they replace m_frameHeader.
    if (!rec.AllocFrameDataBuffers(static_cast<int32_t>(h.BlockSize())))
        return false;
    rec.SetFrameDescription(bytes.data(), static_cast<int64_t>(bytes.size()));
    return true;
}

bool QVX_SourceProcessor::BuildBehaviourFrameHeader()
{
    QVX_ProcessorLock lock(*this);
    // The layout fixes the block size of each stored frame, so it is not rebuilt once a recording
    // has started.
    if (!m_videoRecorder || m_videoRecorder->IsStarted() || m_videoRecorder->IsRecording())
        return false;
    auto h = std::make_shared<DynHeader>();
    h->AddFrameTime();
    h->AddFrameNumber();
    switch (m_trackingMode.load()) {
    case 1:
        h->AddPositions(1);
        break;
    case 2:
        // Each LED gets a slot, active or not, so slot i belongs to leds[i] when the values are
        // filled in. Markers are laid out the same way.
        h->AddPositions(static_cast<int>(m_animal.leds.size()));
        break;
    case 3:
    case 4:
        h->AddPositions(static_cast<int>(m_animal.markers.size()));
        break;
    default:
        break;
    }
    // FillFrameHeaderValues walks the events, sequences, combinations and input events again and
    // counts slots per id. A change to the order or the filter here has to be made there too.
    for (const auto& e : m_events)
        if (const int32_t id = BehaviourEventId(e->target); id != 0)
            h->AddEvent2header(id);
    for (size_t i = 0; i < m_sequences.size(); ++i)
        h->AddEvent2header(2010);
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        // Held over both loops, so the two counts belong to one state of the lists. The order is
        // processor lock first, then the lists' lock, as in FillFrameHeaderValues.
        std::scoped_lock global(lists.GetLock());
        for (int i = 0; i < lists.GetGlobalCombCount(); ++i)
            h->AddEvent2header(2007);
        for (int i = 0; i < lists.GetInputEventCount(); ++i)
            h->AddEvent2header(2011);
    }
    if (!HandHeaderToRecorder(*h, *m_videoRecorder))
        return false;
    // Replaced only after the recorder took the new layout; a failed build keeps the former
    // header.
    m_frameHeader = std::move(h);
    return true;
}

bool QVX_SourceProcessor::BuildPhotometryFrameHeader()
{
    QVX_ProcessorLock lock(*this);
    if (!m_videoRecorder || m_videoRecorder->IsStarted() || m_videoRecorder->IsRecording())
        return false;
    auto h = std::make_shared<DynHeader>();
    h->AddFrameTime();
    h->AddFrameNumber();
    // A photometry view stores no positions and no input events, and of its single events only
    // those with a photometry target.
    for (const auto& e : m_events)
        if (e->target == QVX_EventPhotometry)
            h->AddEvent2header(2009);
    for (size_t i = 0; i < m_sequences.size(); ++i)
        h->AddEvent2header(2010);
    {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::scoped_lock global(lists.GetLock());
        for (int i = 0; i < lists.GetGlobalCombCount(); ++i)
            h->AddEvent2header(2007);
    }
    if (!HandHeaderToRecorder(*h, *m_videoRecorder))
        return false;
    m_frameHeader = std::move(h);
    return true;
}

// Writes the current state into the slots laid out by the last successful build; before one there
// is no header and the call does nothing.
void QVX_SourceProcessor::FillFrameHeaderValues(double frameTime, std::int32_t frameNumber)
{
    QVX_ProcessorLock lock(*this);
    if (!m_frameHeader)
        return;
    DynHeader& h = *m_frameHeader;
    h.SetFrameTime(frameTime);
    h.SetFrameNumber(frameNumber);
    const bool photometry = IsPhotometryView();
    if (!photometry) {
        // The loops stop at the smaller of slot count and object count, so objects added after the
        // layout was built are not written past its end.
        const int n = h.PositionCount();
        switch (m_trackingMode.load()) {
        case 1:
            if (n > 0)
                SetObjectPosition(h, 0, m_animal.body);
            break;
        case 2:
            for (int i = 0; i < n && i < static_cast<int>(m_animal.leds.size()); ++i)
                SetObjectPosition(h, i, m_animal.leds[static_cast<size_t>(i)]);
            break;
        case 3:
        case 4:
            for (int i = 0; i < n && i < static_cast<int>(m_animal.markers.size()); ++i)
                SetObjectPosition(h, i, m_animal.markers[static_cast<size_t>(i)]);
            break;
        default:
            break;
        }
    }

    // Events in the order the layout added them: the i-th value of each id.
    int perId[8] = {};
    // Hands out the next slot of an id: two zone events and a speed event get 2004 slot 0, 2004
    // slot 1 and 2005 slot 0. The ids in use, 2004 to 2011, fill the eight counters, so a further
    // id needs a larger array.
    auto next = [&](int32_t id) { return perId[id - DynHeader::kFirstEventId]++; };
    for (const auto& e : m_events) {
        const int32_t id = photometry ? (e->target == QVX_EventPhotometry ? 2009 : 0) : BehaviourEventId(e->target);
        if (id == 0)
            continue;
        DynEventValue v;
        v.state = e->active ? 1 : 0;
        // An inactive event stores 0 rather than the value it last had.
        const float current = e->active ? static_cast<float>(e->value) : 0.0f;
        switch (id) {
        case 2005:
            v.first = static_cast<float>(e->threshold);
            v.second = current;
            break;
        case 2006:
            // The threshold is kept in radians and stored in degrees: pi / 2 becomes 90.
            v.first = static_cast<float>(e->threshold * 180.0 / std::numbers::pi);
            v.second = current;
            break;
        case 2009:
            // Kind 1 stores the dF/F threshold, any other kind the raw one.
            v.first = static_cast<float>(e->thresholdKind == 1 ? e->dffThreshold : e->rawThreshold);
            break;
        default:
            v.first = current;
            break;
        }
        h.SetEventValue(id, next(id), v);
    }
    for (const auto& s : m_sequences) {
        DynEventValue v;
        v.state = s->started ? 1 : 0;
        h.SetEventValue(2010, next(2010), v);
    }
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // Held to the end of the function, so the pointers fetched in both loops stay guarded while
    // they are read.
    std::scoped_lock global(lists.GetLock());
    for (int i = 0; i < lists.GetGlobalCombCount(); ++i) {
        DynEventValue v;
        const QVX_EventComb* c = lists.GetGlobalComb(i);
        // A missing combination is stored as 0 and still uses up its slot, which keeps those after
        // it in place.
        v.state = c != nullptr && c->active ? 1 : 0;
        h.SetEventValue(2007, next(2007), v);
    }
    // The photometry layout has no 2011 slots, so there is nothing to fill for such a view.
    if (!photometry) {
        for (int i = 0; i < lists.GetInputEventCount(); ++i) {
            DynEventValue v;
            const QVX_InputEvent* e = lists.GetInputEvent(i);
            v.state = e != nullptr && e->state ? 1 : 0;
            h.SetEventValue(2011, next(2011), v);
        }
    }
}

// Flags are kept by object index, not packed: with markers 0 and 3 active, active[0] and active[3]
// are 1 and activeObjects is 2. An unlisted tracking mode returns the descriptor as constructed.
RecTrackingDescriptor QVX_SourceProcessor::BuildTrackingDescriptor() const
{
    EnterCriticalSection(&m_lock);
    RecTrackingDescriptor d;
    switch (m_trackingMode.load()) {
    case 1:
        d.objectKind = RecTrackingDescriptor::kKindBody;
        d.activeObjects = 1;
        d.active[0] = 1;
        break;
    case 2:
        d.objectKind = RecTrackingDescriptor::kKindLeds;
        for (std::size_t i = 0; i < m_animal.leds.size(); ++i)
            if (m_animal.leds[i].active) {
                d.active[i] = 1;
                ++d.activeObjects;
            }
        break;
    case 3:
    case 4:
        d.objectKind = RecTrackingDescriptor::kKindMarkers;
        // Markers beyond the descriptor's array are neither flagged nor counted.
        for (std::size_t i = 0; i < m_animal.markers.size() && i < d.active.size(); ++i)
            if (m_animal.markers[i].active) {
                d.active[i] = 1;
                ++d.activeObjects;
            }
        break;
    default:
        break;
    }
    LeaveCriticalSection(&m_lock);
    return d;
}

// Locks one processor at a time, so the answer is no joint state of all sources: a file may be
// opened on a source already checked. A source without a processor or recorder counts as closed.
bool AreBehaviourDataFilesClosed()
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = IsBehavioralSource(i) ? GetSourceProcessor(i) : nullptr;
        if (p == nullptr)
            continue;
        // Keeps DeleteRecorder from releasing the recorder between the two calls below.
        // GetVideoRecorder enters the same critical section again, which Windows allows the owning
        // thread to do.
        QVX_ProcessorLock lock(*p);
        if (const CVideoRecorder* r = p->GetVideoRecorder(); r != nullptr && r->IsDataFileOpen())
            return false;
    }
    return true;
}
