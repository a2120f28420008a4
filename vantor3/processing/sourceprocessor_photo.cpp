// QVX_SourceProcessor: what the photometry graphs read of a fiber view. Readiness of (F - F0)/F0,
// the stored values of the session being shown (its photometry data file), the display ranges
// of the photometry function, and the graph notices the frame path posts to the main frame.
//
// The photometry data file (.ktpt, little-endian): uint8 version (4 or 5), uint8 flags (bit 0:
// the records carry the computed values), uint16 0, uint32 record count N at offset 4. Version 5 goes on with the zone block (uint32 zone count Z
// at offset 8, then Z zone records of 88 bytes and their shapes), version 4 with a 24-byte block.
// The N records end the file, each int32 frame number, double time stamp (seconds), one float F
// per fiber in arena order and the float LED value; with the flag then one float F0 per fiber
// and one float (F - F0)/F0 per fiber (NaN where the recording had none ready). The first
// record therefore lies at the file size less the N records, and the variable-length zone
// block is never walked.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/processing/photometryfunction.h"
#include "vantor3/recording/recorderfiles.h"

using win::Held;

namespace {

constexpr std::int64_t kZoneRecordBytes = 84 + 4;
constexpr std::int64_t kVersionFourHeaderBytes = 32;
constexpr std::uint32_t kMaxFileFibers = 64;

std::uint32_t U32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t U64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
}

float F32(const unsigned char* p) { return std::bit_cast<float>(U32(p)); }
double F64(const unsigned char* p) { return std::bit_cast<double>(U64(p)); }

std::int64_t RecordBytes(int fibers, bool computed)
{
    return 16 + (computed ? 12 : 4) * static_cast<std::int64_t>(fibers);
}

// The current experiment of the main list, null when none.
const QVX_Experiment* CurrentExperiment()
{
    const QVX_ExperimentList& list = MainExperimentList();
    return list.GetCurrentExperimentIndex() >= 0 ? list.GetCurrentExperiment() : nullptr;
}

// Reads record `index` of the open file; false when it cannot be read whole.
bool ReadStoredRecord(std::FILE* f, std::int64_t first, int fibers, bool computed, std::uint32_t index,
                      std::vector<unsigned char>& b)
{
    const std::int64_t bytes = RecordBytes(fibers, computed);
    b.resize(static_cast<std::size_t>(bytes));
    return fseeko(f, static_cast<off_t>(first + static_cast<std::int64_t>(index) * bytes), SEEK_SET) == 0 &&
           std::fread(b.data(), 1, b.size(), f) == b.size();
}

} // namespace

QVX_SourceProcessor::StoredPhotometryFile::~StoredPhotometryFile()
{
    if (file != nullptr)
        std::fclose(file);
}

// ---- readiness ---------------------------------------------------------------------------------

bool QVX_SourceProcessor::IsDffReady(int i) const
{
    const QVX_Experiment* e = CurrentExperiment();
    if (e == nullptr)
        return false;
    Held h(m_lock);
    const QVX_PhotoFiberChain* chain = m_hooks != nullptr && i >= 0 ? m_hooks->GetMeasuredFiber(i) : nullptr;
    if (chain == nullptr && i >= 0 && i < static_cast<int>(m_fibers.size()))
        chain = m_fibers[static_cast<std::size_t>(i)].get();
    if (chain == nullptr)
        return false;
    return e->IsPhotometryV2() || chain->IsReady();
}

bool QVX_SourceProcessor::IsDffReadyForAll() const
{
    if (CurrentExperiment() == nullptr)
        return false;
    Held h(m_lock);
    const int zones = m_arena ? m_arena->GetZoneCount() : 0;
    if (zones == 0 || zones != static_cast<int>(m_fibers.size()))
        return false;
    for (int i = 0; i < zones; ++i)
        if (m_arena->GetZone(i)->GetShapeCount() > 0 && !IsDffReady(i))
            return false;
    return true;
}

// ---- the stored photometry data ------------------------------------------------------------------

bool QVX_SourceProcessor::OpenPhotometryDataFile(const std::string& path)
{
    Held h(m_lock);
    ClosePhotometryDataFile();
    std::FILE* f = std::fopen(NativePath(path).c_str(), "rb");
    if (f == nullptr)
        return false;
    unsigned char head[12] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    bool ok = got >= 8 && (head[0] == 4 || head[0] == 5);
    int fibers = m_arena ? m_arena->GetZoneCount() : 0;
    std::int64_t headerBytes = kVersionFourHeaderBytes;
    if (ok && head[0] == 5) {
        ok = got == sizeof head && U32(head + 8) <= kMaxFileFibers;
        fibers = ok ? static_cast<int>(U32(head + 8)) : 0;
        headerBytes = 12 + static_cast<std::int64_t>(fibers) * kZoneRecordBytes;
    }
    const bool computed = ok && head[0] == 5 && (head[1] & recfile::kPhotoDataComputedValues) != 0;
    ok = ok && fibers <= static_cast<int>(kMaxFileFibers) && fseeko(f, 0, SEEK_END) == 0;
    const std::int64_t size = ok ? static_cast<std::int64_t>(ftello(f)) : 0;
    const std::uint32_t records = ok ? U32(head + 4) : 0;
    const std::int64_t first = size - static_cast<std::int64_t>(records) * RecordBytes(fibers, computed);
    ok = ok && first >= headerBytes;
    // The time of the last stored frame, which the graphs' playback cursor stops at.
    double lastTime = 0.0;
    std::vector<unsigned char> b;
    if (ok && records > 0) {
        ok = ReadStoredRecord(f, first, fibers, computed, records - 1, b);
        lastTime = ok ? F64(b.data() + 4) : 0.0;
    }
    if (!ok) {
        std::fclose(f);
        return false;
    }
    m_storedPhoto.file = f;
    m_storedPhoto.firstRecord = first;
    m_storedPhoto.records = records;
    m_storedPhoto.fibers = fibers;
    m_storedPhoto.computed = computed;
    m_storedPhoto.lastTime = lastTime;
    return true;
}

void QVX_SourceProcessor::ClosePhotometryDataFile()
{
    Held h(m_lock);
    if (m_storedPhoto.file != nullptr)
        std::fclose(m_storedPhoto.file);
    m_storedPhoto.file = nullptr;
    m_storedPhoto.firstRecord = 0;
    m_storedPhoto.records = 0;
    m_storedPhoto.fibers = 0;
    m_storedPhoto.computed = false;
    m_storedPhoto.lastTime = 0.0;
}

bool QVX_SourceProcessor::IsPhotometryDataFileOpen() const
{
    Held h(m_lock);
    return m_storedPhoto.file != nullptr;
}

int QVX_SourceProcessor::GetStoredFrameCount() const
{
    Held h(m_lock);
    return static_cast<int>(std::min<std::uint32_t>(m_storedPhoto.records, 0x7FFFFFFFu));
}

double QVX_SourceProcessor::GetLastStoredFrameTime() const
{
    Held h(m_lock);
    return m_storedPhoto.lastTime;
}

double QVX_SourceProcessor::LoadStoredPhotometryFrame(int frame)
{
    if (CurrentExperiment() == nullptr)
        return 0.0;
    Held h(m_lock);
    if (!m_arena || m_storedPhoto.file == nullptr || frame < 0 ||
        static_cast<std::uint32_t>(frame) >= m_storedPhoto.records)
        return 0.0;
    std::vector<unsigned char> b;
    const int fibers = m_storedPhoto.fibers;
    if (!ReadStoredRecord(m_storedPhoto.file, m_storedPhoto.firstRecord, fibers, m_storedPhoto.computed,
                          static_cast<std::uint32_t>(frame), b))
        return 0.0;
    // F always; F0 and (F - F0)/F0 when the recording stored them ready for this frame, with
    // every stage marked ready (the averaged value is not stored: it takes F0's place). Without
    // them the stages hold no value and the graphs show only the raw signal of the frame.
    const auto load = [](QVX_PhotoFiberChain& chain, float f, float f0, float dff) {
        chain.F = f;
        const bool stored = std::isfinite(f0) && std::isfinite(dff);
        chain.averaging.value = stored ? f0 : 0.0;
        chain.f0.value = stored ? f0 : 0.0;
        chain.ratio.value = stored ? dff : 0.0;
        for (CPhotoCalcBasic* stage : {static_cast<CPhotoCalcBasic*>(&chain.averaging),
                                       static_cast<CPhotoCalcBasic*>(&chain.f0), static_cast<CPhotoCalcBasic*>(&chain.ratio)})
            stage->ready = stored ? 1 : 0;
    };
    const int n = std::min(fibers, static_cast<int>(m_fibers.size()));
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < n; ++i) {
        const float f = F32(b.data() + 12 + 4 * i);
        const float f0 = m_storedPhoto.computed ? F32(b.data() + 16 + 4 * (fibers + i)) : none;
        const float dff = m_storedPhoto.computed ? F32(b.data() + 16 + 4 * (2 * fibers + i)) : none;
        load(*m_fibers[static_cast<std::size_t>(i)], f, f0, dff);
        if (m_hooks != nullptr)
            if (QVX_PhotoFiberChain* measured = m_hooks->GetMeasuredFiberRecord(i))
                if (measured != m_fibers[static_cast<std::size_t>(i)].get())
                    load(*measured, f, f0, dff);
    }
    return F64(b.data() + 4);
}

// ---- the photometry function's ranges ------------------------------------------------------------

void QVX_SourceProcessor::ResetPhotometryRange()
{
    Held h(m_lock);
    if (m_hooks != nullptr)
        m_hooks->ResetPhotometryComputedRange();
}

void QVX_SourceProcessor::ResetPhotometryOffsetGain()
{
    Held h(m_lock);
    if (m_hooks != nullptr)
        m_hooks->ResetPhotometryRawRange();
}

void QVX_SourceProcessor::ResetPhotometryFunction()
{
    {
        Held h(m_lock);
        if (m_hooks != nullptr)
            m_hooks->ResetPhotometryFunction();
        // Fresh chains for the arena's zones: AddPhotometryFiber gives each the default windows.
        m_fibers.clear();
        const int zones = m_arena ? m_arena->GetZoneCount() : 0;
        for (int i = 0; i < zones; ++i)
            AddPhotometryFiber(i);
    }
    PostGraphNotice(kGraphRestart);
}

bool QVX_SourceProcessor::SetPhotometryArena(int fiber)
{
    Held h(m_lock);
    const int zones = m_arena ? m_arena->GetZoneCount() : 0;
    if (fiber < 0 || fiber >= zones)
        return false;
    while (static_cast<int>(m_fibers.size()) < zones)
        AddPhotometryFiber(static_cast<int>(m_fibers.size()));
    m_fibers[static_cast<std::size_t>(fiber)]->SetFrameRate(m_frameRate);
    if (m_hooks != nullptr)
        m_hooks->ResetPhotometryComputedRange();
    return true;
}

bool QVX_SourceProcessor::IsPhotometryRawReady() const
{
    Held h(m_lock);
    QVX_TrackingFunctionPhoto query;
    query.UseFiberList(const_cast<QVX_TrackingFunctionPhoto::FiberList*>(&m_fibers));
    const bool ready = query.IsRawReady(m_arena.get());
    query.UseFiberList(nullptr);
    return ready;
}

bool QVX_SourceProcessor::IsPhotometryF0Ready() const
{
    Held h(m_lock);
    QVX_TrackingFunctionPhoto query;
    query.UseFiberList(const_cast<QVX_TrackingFunctionPhoto::FiberList*>(&m_fibers));
    const bool ready = query.IsF0Ready(m_arena.get());
    query.UseFiberList(nullptr);
    return ready;
}

// ---- the graph notices ---------------------------------------------------------------------------

int QVX_SourceProcessor::GraphDrawInterval(int frameRate)
{
    if (frameRate <= 0)
        return 1;
    return std::max(1, static_cast<int>(std::lround(frameRate * 0.040)));
}

void QVX_SourceProcessor::PostGraphNotice(WPARAM kind)
{
    HWND wnd = nullptr;
    {
        Held h(m_lock);
        if (!IsMultiWavelengthFiberView() || !m_arena || !m_arena->HasAnyShape())
            return;
        wnd = m_notifyWnd;
    }
    // The notice carries the view number by value; the receiver reads the values under the
    // processor lock of the view's processor at that time.
    if (wnd != nullptr)
        PostMessageA(wnd, kNoticePhotometryGraph, kind, GraphNoticeParam(m_view));
}

WPARAM QVX_SourceProcessor::GraphNoticeKindFor(const QVX_FrameData& frame) const
{
    // A played file that shows its stored values: the graphs hold the session's stored page and
    // only follow the playback time.
    if (IsFileSource() && m_showStoredData.load())
        return kGraphFollowTime;
    // Live values are added every frame and drawn at the display rate, counted in frames so
    // that the sequence is the same whatever the machine's load.
    return frame.frameNumber % GraphDrawInterval(m_frameRate) == 0 ? kGraphDrawValues : kGraphNewValues;
}
