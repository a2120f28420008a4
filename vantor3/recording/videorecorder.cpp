/*
 * Records the frames of one source into a video file and optional data files, with the encoding
 * done on a writer thread. The frame side fills a ring slot, writes the frame's data records into
 * memory buffers and calls QueueFrame, which sends the slot number through a pipe; WriterLoop
 * encodes the slot and gives its token back to the free-slot semaphore. Stops and data flushes go
 * through the same pipe, so they are carried out after the frames queued before them. Start sets
 * m_started, the wish to record; UpdateRecordingState turns it into m_recording at a frame, and
 * StopRecording ends that once m_started is cleared.
 */
#include "vantor3/recording/videorecorder.h"

#include "platform/ipp/ippi.h"
#include "platform/win/files.h"
#include "platform/win/kernel.h"
#include "platform/win/window.h"
#include "platform/win/wintime.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/recording/recorderfiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <new>

namespace {

// The first word of a pipe command. Only kCommandWriteSlot has a second word, the slot index;
// sender and WriterLoop must agree on this, or later words would be read as the wrong thing.
enum : uint32_t { kCommandWriteSlot = 1, kCommandFinishFile = 2, kCommandFlushData = 3 };

// Callers pass their own __LINE__, so the log entry points to the place of the message and not to
// this helper. The format attribute lets the compiler check the arguments.
void RecLog(int line, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void RecLog(int line, int level, const char* format, ...)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("videorecorder", line, level);
    va_list args;
    va_start(args, format);
    log.LogV(format, args);
    va_end(args);
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// A null or empty name becomes "filename", the same text the constructor and a cancelled arming
// set; longer names are cut to kDisplayNameChars.
std::string DisplayText(const char* s)
{
    if (!s || !*s)
        return "filename";
    std::string t(s);
    if (t.size() > CVideoRecorder::kDisplayNameChars)
        t.resize(CVideoRecorder::kDisplayNameChars);
    return t;
}

bool IsFatFamily(const std::string& name)
{
    std::string n = name;
    // The cast matters for bytes above 127: toupper on a negative char value is undefined.
    for (char& c : n)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return n == "FAT" || n == "FAT12" || n == "FAT16" || n == "FAT32" || n == "VFAT" || n == "MSDOS";
}

// Archive before writing, read-only after: the attributes of every file the program writes.
void MarkArchive(const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE); }
void MarkReadOnly(const std::string& path)
{
    // The call replaces the whole attribute set, so the archive bit is named again beside
    // read-only. An empty path is left alone.
    if (!path.empty())
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
}

int64_t DefaultCounter()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

} // namespace

// ---- default services ------------------------------------------------------------------------

bool CWinRecordingVolume::GetFileSystemName(const std::string& folder, std::string& name)
{
    char fs[64] = {};
    if (!GetVolumeInformationA(folder.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fs, sizeof fs))
        return false;
    name = fs;
    return true;
}

bool CWinRecordingVolume::GetTotalFreeBytes(const std::string& folder, uint64_t& bytes)
{
    ULARGE_INTEGER totalFree;
    // The last argument receives the free bytes of the whole volume; the figure that respects a
    // user's quota is the second argument, which is not asked for.
    if (!GetDiskFreeSpaceExA(folder.c_str(), nullptr, nullptr, &totalFree))
        return false;
    bytes = totalFree.QuadPart;
    return true;
}

// EnsureRing gets the ring from the aligned operator new[], so it must go back through the
// matching operator with the same alignment of 16.
void CVideoRecorder::AlignedFree::operator()(uint8_t* p) const
{
    ::operator delete[](p, std::align_val_t(16));
}

// ---- construction ----------------------------------------------------------------------------

CVideoRecorder::CVideoRecorder(int sourceIndex, int width, int height, QVX_SourceProcessor* processor)
    : CVideoRecorder(sourceIndex, width, height, processor, Services{})
{
}

// Each service left empty is replaced by a default. The writer thread is started last, because it
// uses the pipe, the semaphore, the event and the writer from its first command on. When the pipe
// fails no thread is started, and m_thread stays null.
CVideoRecorder::CVideoRecorder(int sourceIndex, int width, int height, QVX_SourceProcessor* processor,
                               Services services)
    : m_processor(processor), m_sourceIndex(sourceIndex)
{
    m_displayName[0] = m_displayName[1] = "filename";
    m_displayNameCopy[0] = m_displayNameCopy[1] = "filename";
    m_writer = services.writer ? std::move(services.writer) : std::make_unique<CAviFrameWriter>();
    if (services.volume) {
        // A volume passed in stays the caller's and must outlive the recorder; the default one is
        // owned through m_ownVolume.
        m_volume = services.volume;
    } else {
        m_ownVolume = std::make_unique<CWinRecordingVolume>();
        m_volume = m_ownVolume.get();
    }
    m_counter = services.counter ? std::move(services.counter) : std::function<int64_t()>(DefaultCounter);
    if (services.counterFrequency > 0) {
        m_counterFrequency = services.counterFrequency;
    } else {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        // EstimateSecondsRemaining divides by this value, so it must not be 0.
        m_counterFrequency = f.QuadPart > 0 ? f.QuadPart : 1;
    }

    m_encoder = AviEncoderSettings{};
    AllocateRing(std::max(width, 0), std::max(height, 0));

    // One token stands for one slot the frame side may fill. The semaphore starts full, as no slot
    // is in use.
    m_freeSlots = CreateSemaphoreA(nullptr, kFreeSlotTokens, kFreeSlotTokens, nullptr);
    // Manual reset and set from the start: a wait for the previous stop passes at once when there
    // was none, and one finished stop satisfies any number of waits until StopRecording resets the
    // event.
    m_stopDone = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (!CreatePipe(&m_pipeRead, &m_pipeWrite, nullptr, kPipeBufferBytes)) {
        RecLog(__LINE__, 0, "Recorder of source %d: the command pipe cannot be created (error %lu)",
               sourceIndex, (unsigned long)GetLastError());
        m_pipeRead = m_pipeWrite = nullptr;
        return;
    }
    m_thread = CreateThread(nullptr, 0, &CVideoRecorder::WriterThreadMain, this, 0, &m_threadId);
    if (!m_thread)
        RecLog(__LINE__, 0, "Recorder of source %d: the writer thread cannot be started (error %lu)",
               sourceIndex, (unsigned long)GetLastError());
    else
        m_viewType = 1;  // the processor then stores its own view type
}

CVideoRecorder::~CVideoRecorder()
{
    // Closing the write end ends the writer thread once it has read every command before it.
    if (m_pipeWrite)
        CloseHandle(m_pipeWrite);
    // The join comes before all that follows, since the thread uses the pipe's read end, the data
    // files and the writer until it returns.
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    if (m_pipeRead)
        CloseHandle(m_pipeRead);
    // A recording still running keeps its record counts.
    if (m_dataFile.IsOpen())
        WriteRecordCount(m_dataFile, uint32_t(m_recordsWritten.load()));
    if (m_eventFile.IsOpen())
        WriteRecordCount(m_eventFile, uint32_t(m_recordsWritten.load()));
    CloseAllFiles();
    if (m_writer->IsOpen())
        m_writer->Close();
    m_writer->Release();
    if (m_freeSlots)
        CloseHandle(m_freeSlots);
    if (m_stopDone)
        CloseHandle(m_stopDone);
}

void CVideoRecorder::AllocateRing(int width, int height)
{
    m_width = width;
    m_height = height;
    m_encoder.width = width;
    m_encoder.height = height;
    // Two bytes per pixel, the size of packed 4:2:2.
    const size_t bytes = size_t(width) * size_t(height) * 2;
    // Rounded up to a multiple of 16 so that each slot starts aligned: 5x3 pixels take 30 bytes
    // and get a stride of 32. A size of zero still gives 16.
    m_slotStride = std::max<size_t>((bytes + 15) & ~size_t(15), 16);
    // The slots are made when a recording first opens its files: a source that never records
    // (one of the eight the configuration does not use, a view only shown) holds no ring.
    m_slots.reset();
    m_slotTimes.fill(0);
}

bool CVideoRecorder::EnsureRing()
{
    std::scoped_lock lock(m_lock);
    // The ring is kept from one recording to the next until AllocateRing drops it.
    if (m_slots)
        return true;
    const size_t total = m_slotStride * kRingSlots;
    // The nothrow form returns null, so a lack of memory refuses the start instead of throwing
    // through the caller.
    void* memory = ::operator new[](total, std::align_val_t(16), std::nothrow);
    if (!memory) {
        RecLog(__LINE__, 0, "Recorder of source %d: no memory for the %zu bytes of its frame ring", m_sourceIndex,
               total);
        return false;
    }
    std::memset(memory, 0, total);
    m_slots.reset(static_cast<uint8_t*>(memory));
    return true;
}

// ---- buffers ---------------------------------------------------------------------------------

bool CVideoRecorder::SetSettingsBufferSize(int64_t size)
{
    if (size < 0 || size > int64_t(INT32_MAX)) {
        RecLog(__LINE__, 0, "Recorder of source %d: settings buffer size %lld refused", m_sourceIndex,
               (long long)size);
        return false;
    }
    // The old contents are discarded and the buffer is zeroed, so the settings must be filled in
    // again after this call.
    m_settings.assign(size_t(size), 0);
    return true;
}

void CVideoRecorder::SetFrameDescription(const uint8_t* data, int64_t size)
{
    if (!data || size <= 0)
        m_description.clear();
    else
        m_description.assign(data, data + size);
}

// One block holds the per-frame data of all ring slots, so it can be replaced only while the
// writer thread reads none of it. Holding all kFreeSlotTokens tokens proves that; the caller gets
// false when they cannot all be had.
bool CVideoRecorder::AllocFrameDataBuffers(int32_t size)
{
    if (size < 0 || m_recording.load() || m_started.load()) {
        RecLog(__LINE__, 0, "Recorder of source %d: per-frame data buffers of %d bytes refused", m_sourceIndex,
               size);
        return false;
    }
    // The writer thread may still encode the last frames of a stopped recording.
    const int taken = TakeBackSlots();
    const bool idle = taken == kFreeSlotTokens;
    if (idle) {
        std::scoped_lock lock(m_lock);
        m_frameDataSize = size;
        m_frameData.assign(size_t(size) * kRingSlots, 0);
    }
    // The tokens taken go back on failure too; otherwise later frames would find fewer slots than
    // the ring has.
    if (taken > 0)
        ReleaseSemaphore(m_freeSlots, taken, nullptr);
    return idle;
}

int CVideoRecorder::TakeBackSlots()
{
    // The frame side's own reservation is a token as well; without giving it back first, the count
    // below could not reach kFreeSlotTokens.
    ReleaseReservedSlot();
    // Without the lock, which the writer thread may need meanwhile.
    int taken = 0;
    // The timeout applies to each token and not to the whole loop, so a slow encoder that keeps
    // finishing frames is waited for.
    while (taken < kFreeSlotTokens && WaitForSingleObject(m_freeSlots, kWriterWaitMs) == WAIT_OBJECT_0)
        ++taken;
    if (taken < kFreeSlotTokens)
        RecLog(__LINE__, 0, "Recorder of source %d: the writer does not give back its slots", m_sourceIndex);
    return taken;
}

// ---- names -----------------------------------------------------------------------------------

void CVideoRecorder::SetFileNames(const char* aviPath, const char* aviName, const char* textPath,
                                  const char* textName, const char* eventPath, const char* eventName,
                                  int firstActiveSource)
{
    {
        // The writer thread reads this path through VolumeFolder in its space check, hence the
        // lock.
        std::scoped_lock lock(m_lock);
        m_aviPath = Text(aviPath);
    }
    m_textPath = Text(textPath);
    m_displayName[0] = m_displayNameCopy[0] = DisplayText(aviName);
    m_displayName[1] = m_displayNameCopy[1] = DisplayText(textName);
    m_firstActiveSource = firstActiveSource;
    // New temporary names start a new recording: final names given for an earlier one do not
    // carry over to it.
    ClearFinalFileNames();
    // The input-event file is written by the first active source alone, so the other recorders
    // keep their event names as they are.
    if (m_sourceIndex == firstActiveSource) {
        m_eventPath = Text(eventPath);
        m_eventDisplayName = DisplayText(eventName);
    }
}

void CVideoRecorder::SetFileNamesWithData(const char* aviPath, const char* aviName, const char* dataPath,
                                          const char* dataName, const char* textPath, const char* textName,
                                          const char* eventPath, const char* eventName, int firstActiveSource)
{
    SetFileNames(aviPath, aviName, textPath, textName, eventPath, eventName, firstActiveSource);
    m_dataPath = Text(dataPath);
    (void)dataName;  // the data file's display text is not shown anywhere
}

void CVideoRecorder::SetExtraFileNames(const char* path1, const char* name1, const char* path2, const char* name2)
{
    m_extraPath[0] = Text(path1);
    m_extraPath[1] = Text(path2);
    m_extraName[0] = DisplayText(name1);
    m_extraName[1] = DisplayText(name2);
}

void CVideoRecorder::ClearFinalFileNames()
{
    for (int i = 0; i < 2; ++i) {
        m_extraPath[i].clear();
        m_extraName[i].clear();
    }
}

void CVideoRecorder::SetRecordingFolder(const char* text, size_t length)
{
    std::scoped_lock lock(m_lock);
    // strnlen stops at the first zero or at length, whichever comes first, so the text needs no
    // terminator within length bytes.
    m_recordingFolder = text ? std::string(text, strnlen(text, length)) : std::string();
}

void CVideoRecorder::FreeFileNames()
{
    {
        std::scoped_lock lock(m_lock);
        m_aviPath.clear();
    }
    m_textPath.clear();
    m_dataPath.clear();
    m_extraPath[0].clear();
    m_extraPath[1].clear();
    if (IsFirstActiveSource())
        m_eventPath.clear();
}

std::string CVideoRecorder::GetAviPath() const
{
    std::scoped_lock lock(m_lock);
    return m_aviPath;
}

std::string CVideoRecorder::GetRecordingFolder() const
{
    std::scoped_lock lock(m_lock);
    return m_recordingFolder;
}

void CVideoRecorder::SetDataRoot(const char* text, size_t length)
{
    std::scoped_lock lock(m_lock);
    m_dataRoot = text ? std::string(text, strnlen(text, length)) : std::string();
}

std::string CVideoRecorder::GetDataRoot() const
{
    std::scoped_lock lock(m_lock);
    return m_dataRoot;
}

bool CVideoRecorder::IsFirstActiveSource() const
{
    // A data source is asked afresh on each call and takes precedence over the index that
    // SetFileNames stored.
    const int first = m_dataSource ? m_dataSource->GetFirstActiveSource() : m_firstActiveSource;
    return first == m_sourceIndex;
}

// ---- notices and logs ------------------------------------------------------------------------

void CVideoRecorder::Notify(uint32_t code)
{
    // The window is read once, so a change between the test and the post does no harm. The notice
    // is posted, not sent: neither the frame thread nor the writer thread waits for the window to
    // handle it.
    const HWND wnd = m_notifyWnd.load();
    if (!wnd)
        return;
    PostMessageA(wnd, kNoticeMessage, WPARAM(code), NoticeParam(m_sourceIndex));
}

void CVideoRecorder::LogStopCounts(const StopCounts& c)
{
    // The two loss figures have different origins: c.dropped counts frames the ring had no slot
    // for, m_dropped the gaps that UpdateFrameTime found between frame times.
    RecLog(__LINE__, 0,
           "Recording of source %d stopped: %d frame(s) captured, %d written, %d dropped (recording queue full), "
           "%d missed by the camera timing, highest queue fill %d",
           m_sourceIndex, c.captured, c.written, c.dropped, m_dropped.load(), m_highestFill.load());
    std::scoped_lock lock(m_statsLock);
    m_lastStopCounts = c;
}

CVideoRecorder::StopCounts CVideoRecorder::GetLastStopCounts() const
{
    std::scoped_lock lock(m_statsLock);
    return m_lastStopCounts;
}

// ---- volume and space ------------------------------------------------------------------------

std::string CVideoRecorder::VolumeFolder() const
{
    // Paths here have no drive letters: the volume is the one holding the recording folder (or,
    // without one, the AVI file's folder).
    std::scoped_lock lock(m_lock);
    if (!m_recordingFolder.empty())
        return m_recordingFolder;
    std::filesystem::path parent = std::filesystem::path(win::ToNativePath(m_aviPath.c_str())).parent_path();
    // A bare file name has no parent, so the current folder is used.
    return parent.empty() ? std::string(".") : parent.string();
}

bool CVideoRecorder::CheckRecordingVolume()
{
    std::string fs;
    if (!m_volume->GetFileSystemName(VolumeFolder(), fs)) {
        RecLog(__LINE__, 0, "Recorder of source %d: the volume information of \"%s\" cannot be read", m_sourceIndex,
               VolumeFolder().c_str());
        Notify(kNoticeVolumeUnreadable);
        return false;
    }
    m_ntfs.store(fs == "NTFS");
    // ComputeSpaceAtStart and ComputeRemaining choose between the file limit and the free space by
    // this flag, so this check has to run before them.
    m_sizeLimited.store(IsFatFamily(fs));
    return true;
}

uint64_t CVideoRecorder::UsableBytes(uint64_t freeBytes) const
{
    // The test keeps the unsigned subtraction from wrapping; a volume with no more than the
    // reserve left counts as full.
    return freeBytes > kReserveBytes ? freeBytes - kReserveBytes : 0;
}

// A failed query leaves the space at 0 and so refuses the start just as a full volume does. On a
// size-limited volume the space is capped at kFatFileLimit, and CheckSpaceFromWriter recognises
// that case by the stored start value.
bool CVideoRecorder::ComputeSpaceAtStart()
{
    uint64_t freeBytes = 0;
    uint64_t space = 0;
    if (m_volume->GetTotalFreeBytes(VolumeFolder(), freeBytes)) {
        const uint64_t usable = UsableBytes(freeBytes);
        space = (m_sizeLimited.load() && usable > kFatFileLimit) ? kFatFileLimit : usable;
    } else {
        RecLog(__LINE__, 0, "Recorder of source %d: the free space of \"%s\" cannot be read", m_sourceIndex,
               VolumeFolder().c_str());
    }
    m_spaceAtStart.store(space);
    m_remaining.store(space);
    return space != 0;
}

uint64_t CVideoRecorder::ComputeRemaining(uint64_t freeBytes, uint64_t bytesWritten) const
{
    const uint64_t usable = UsableBytes(freeBytes);
    // When the volume has more room than one file may take, what remains is the growth left to
    // this file, and 0 once it has reached the limit. Otherwise the free space is the tighter
    // bound.
    if (m_sizeLimited.load() && usable > kFatFileLimit)
        return bytesWritten >= kFatFileLimit ? 0 : kFatFileLimit - bytesWritten;
    return usable;
}

uint64_t CVideoRecorder::RefreshRemainingSpace()
{
    uint64_t freeBytes = 0;
    // When the query fails, the last known value stands.
    if (m_volume->GetTotalFreeBytes(VolumeFolder(), freeBytes))
        m_remaining.store(ComputeRemaining(freeBytes, m_bytesWritten.load()));
    return m_remaining.load();
}

// Divides the remaining bytes by the average write rate over the time not paused: 200 MB written
// in 10 seconds with 1000 MB left gives 1000 * 10 / 200 = 50 seconds. The first query after a
// start with bytes written only sets the time origin and returns 0, so the figure needs repeated
// calls.
double CVideoRecorder::EstimateSecondsRemaining()
{
    const uint64_t bytes = m_bytesWritten.load();
    if (bytes == 0)
        return 0;
    const int64_t now = m_counter();
    if (m_firstQuery.exchange(false)) {
        m_startCount = now;
        return 0;
    }
    const double t = double(now - m_startCount) / double(m_counterFrequency);
    // The whole interval since the last query counts, or does not, by the pause state found now.
    if (!m_paused.load())
        m_elapsed += t - m_lastElapsed;
    m_lastElapsed = t;
    return double(m_remaining.load()) * m_elapsed / double(bytes);
}

// ---- files -----------------------------------------------------------------------------------

bool CVideoRecorder::OpenDataFile(DataFile& f, const std::string& path, const char* what, bool counted)
{
    std::scoped_lock lock(f.fileLock);
    f.path = path;
    f.failed.store(false);
    f.counted = counted;
    f.fileRecords = 0;
    f.writing.clear();
    {
        // pendingLock is taken inside fileLock here and in MovePendingLocked, and WriteDataBytes
        // takes it alone. Taking them the other way round anywhere could deadlock. Clearing the
        // buffer drops bytes left over from an earlier file.
        std::scoped_lock pending(f.pendingLock);
        f.pending.clear();
        f.pendingRecords = 0;
    }
    f.file = path.empty() ? nullptr : std::fopen(win::ToNativePath(path.c_str()).c_str(), "wb");
    if (!f.file) {
        RecLog(__LINE__, 0, "Recorder of source %d: the %s \"%s\" cannot be created: %s", m_sourceIndex, what,
               path.c_str(), path.empty() ? "no file name" : std::strerror(errno));
        return false;
    }
    MarkArchive(path);
    return true;
}

// Appends to memory only, so the frame thread does not wait for the disk here; the bytes reach the
// file at the next flush or at the close. The records argument is the number of whole records in
// the data and stays 0 for headers and text lines.
void CVideoRecorder::WriteDataBytes(DataFile& f, const void* data, size_t size, uint32_t records)
{
    // A failed file takes no more bytes, which keeps its buffer from growing for the rest of the
    // recording.
    if (!f.file || f.failed.load() || size == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::scoped_lock lock(f.pendingLock);
    f.pending.insert(f.pending.end(), bytes, bytes + size);
    f.pendingRecords += records;
}

// The caller holds fileLock and has checked that the file is open. Bytes and record number are
// taken together, so fileRecords matches what was written.
bool CVideoRecorder::MovePendingLocked(DataFile& f)
{
    uint32_t records = 0;
    {
        // Only the swap happens under pendingLock. The slow fwrite comes after it is released, so
        // WriteDataBytes can go on filling the other buffer.
        std::scoped_lock lock(f.pendingLock);
        f.writing.swap(f.pending);
        records = f.pendingRecords;
        f.pendingRecords = 0;
    }
    const size_t size = f.writing.size();
    // For a file that failed before, the bytes are discarded without a write and without a second
    // message; the return value at the end still reports the failure.
    const bool ok = f.failed.load() || size == 0 || std::fwrite(f.writing.data(), 1, size, f.file) == size;
    f.writing.clear();
    if (!ok) {
        if (!f.failed.exchange(true))
            RecLog(__LINE__, 0, "Recorder of source %d: writing \"%s\" failed: %s; its further records are lost",
                   m_sourceIndex, f.path.c_str(), std::strerror(errno));
        return false;
    }
    f.fileRecords += records;
    return !f.failed.load();
}

bool CVideoRecorder::PutRecordCountLocked(DataFile& f, uint32_t count)
{
    const uint8_t bytes[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    // The last seek is needed: after the four bytes the position is 8, and without going back to
    // the end the next records would overwrite the start of the file.
    if (std::fseek(f.file, recfile::kRecordCountOffset, SEEK_SET) != 0 || std::fwrite(bytes, 1, 4, f.file) != 4 ||
        std::fseek(f.file, 0, SEEK_END) != 0) {
        if (!f.failed.exchange(true))
            RecLog(__LINE__, 0, "Recorder of source %d: the record count of \"%s\" cannot be written", m_sourceIndex,
                   f.path.c_str());
        return false;
    }
    return true;
}

void CVideoRecorder::FlushDataFile(DataFile& f)
{
    std::scoped_lock lock(f.fileLock);
    if (!f.file || f.failed.load())
        return;
    // The records first, then the count that takes them in: a file cut between the two holds
    // whole records beyond its count, never a count beyond its records.
    if (!MovePendingLocked(f) || std::fflush(f.file) != 0 || (f.counted && !PutRecordCountLocked(f, f.fileRecords)) ||
        std::fflush(f.file) != 0) {
        // The two helpers set the failed flag and log their own errors, so the exchange leaves
        // this message to a failure of fflush.
        if (!f.failed.exchange(true))
            RecLog(__LINE__, 0, "Recorder of source %d: writing \"%s\" failed: %s; its further records are lost",
                   m_sourceIndex, f.path.c_str(), std::strerror(errno));
    }
}

void CVideoRecorder::FlushDataFiles()
{
    FlushDataFile(m_dataFile);
    FlushDataFile(m_eventFile);
    FlushDataFile(m_textFile);
    FlushDataFile(m_pvtFile);
}

void CVideoRecorder::RequestDataFlushWhenDue()
{
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // At most one flush command waits in the pipe; on a slow disk further requests would only pile
    // up behind it. The steady clock keeps the interval free of changes to the system time.
    if (now - m_lastFlushRequestMs < kDataFlushIntervalMs || m_flushQueued.load())
        return;
    if (!m_dataFile.IsOpen() && !m_eventFile.IsOpen() && !m_textFile.IsOpen() && !m_pvtFile.IsOpen())
        return;
    m_lastFlushRequestMs = now;
    if (!m_thread) {
        // No writer thread (it could not be started): the data files are not held back for it.
        FlushDataFiles();
        return;
    }
    // Set before the command is sent, because the writer thread may clear it as soon as the
    // command arrives; set afterwards, it could stay on and block further flushes.
    m_flushQueued.store(true);
    const uint32_t command = kCommandFlushData;
    WriteCommand(&command, 1);
}

// Pending records are written first, so the count is not put into the file ahead of the records it
// covers. A file that has failed keeps the count it had.
void CVideoRecorder::WriteRecordCount(DataFile& f, uint32_t count)
{
    std::scoped_lock lock(f.fileLock);
    if (!f.file)
        return;
    MovePendingLocked(f);
    if (!f.failed.load())
        PutRecordCountLocked(f, count);
}

// Writes out what is pending, then closes; a second call finds no file and does nothing. The
// read-only attribute is set after the close, when no more writes can follow.
void CVideoRecorder::CloseDataFile(DataFile& f, bool readOnly)
{
    std::scoped_lock lock(f.fileLock);
    if (!f.file)
        return;
    MovePendingLocked(f);
    const bool flushed = std::fflush(f.file) == 0;
    const bool closed = std::fclose(f.file) == 0;
    f.file = nullptr;
    if ((!flushed || !closed) && !f.failed.load())
        RecLog(__LINE__, 0, "Recorder of source %d: \"%s\" could not be completed: %s", m_sourceIndex,
               f.path.c_str(), std::strerror(errno));
    if (readOnly)
        MarkReadOnly(f.path);
}

void CVideoRecorder::CloseAllFiles()
{
    CloseDataFile(m_textFile, false);
    CloseDataFile(m_pvtFile, false);
    CloseDataFile(m_dataFile, false);
    CloseDataFile(m_eventFile, false);
}

bool CVideoRecorder::IsDataFileOpen() const
{
    // Says whether the main data file is open: the binary file when binary data is written,
    // otherwise the text file.
    return WritesBinaryData() ? m_dataFile.IsOpen() : m_textFile.IsOpen();
}

// Kind 1 puts the coordinates into the text file at the text path; other kinds write a PVT file
// beside that path, starting with a header line. With the coordinate file switched off this
// succeeds without opening a file.
int CVideoRecorder::OpenCoordinateFile()
{
    if (!m_coordinateFileOn)
        return kOpenOk;
    if (m_coordinateFileKind == 1) {
        if (!OpenDataFile(m_textFile, m_textPath, "coordinates file"))
            return kOpenDataFileFailed;
        return kOpenOk;
    }
    m_pvtPath = recfile::PvtPathOf(m_textPath);
    // The empty text path is tested by itself, since PvtPathOf would turn it into the valid name
    // "PVT".
    if (m_textPath.empty() || !OpenDataFile(m_pvtFile, m_pvtPath, "coordinates file"))
        return kOpenDataFileFailed;
    // Without a data source the mode is none, and the header line has just the frame and time
    // columns.
    const int mode = m_dataSource ? m_dataSource->GetTrackingMode() : kRecTrackingNone;
    const std::string header = recfile::FormatPvtHeader(mode, m_descriptor);
    WriteDataBytes(m_pvtFile, header.data(), header.size());
    return kOpenOk;
}

// True when the writer thread has finished the last video file or none was being finished; false
// when the timeout passes first.
bool CVideoRecorder::WaitForPendingStop(DWORD timeoutMs)
{
    return WaitForSingleObject(m_stopDone, timeoutMs) == WAIT_OBJECT_0;
}

bool CVideoRecorder::CloseUnusedFiles()
{
    if (m_recording.load())
        return false;
    // The writer thread is idle once the last stop is finished: nothing is queued while no
    // recording runs, so the writer may be closed here.
    if (!WaitForPendingStop())
        return false;
    m_noFrameSinceStart = false;
    CloseAllFiles();
    std::scoped_lock lock(m_lock);
    if (m_writer->IsOpen()) {
        m_writer->Close();  // nothing to do when the writer thread has finished the file
        m_writer->Release();
    }
    m_openAviPath.clear();
    return true;
}

// The order goes from refusals to actions: names and selection, volume and space, the previous
// recording, the ring, and only then the files. A refusal before m_unrecordedFiles is set
// therefore creates no new file. The volume check must precede the space check, which depends on
// the size limit it finds.
int CVideoRecorder::OpenRecordingFiles()
{
    const std::string aviPath = GetAviPath();
    if (aviPath.empty()) {
        Notify(kNoticeNoFileName);
        return kOpenNoAviName;
    }
    if (!m_outputAvi && !m_outputDvt && !m_coordinateFileOn)
        return kOpenNothingSelected;
    if (!CheckRecordingVolume())
        return kOpenVolumeUnreadable;
    if (!ComputeSpaceAtStart()) {
        Notify(kNoticeNoSpaceAtStart);
        return kOpenNoSpace;
    }
    m_checkCountdown.store(kSpaceCheckCountdown);
    // A recording whose stop the frame thread has not carried out yet (no frame since the stop
    // command) still feeds the writer thread: opening the writer now would reopen it under the
    // frames of the old file. The stop is carried out here (the caller holds the processor lock,
    // as the frame thread does for its per-frame calls); a recording that cannot stop yet (armed,
    // no stop request) keeps its file and the new one is refused.
    if (m_recording.load() && !m_started.load())
        StopRecording();
    if (m_recording.load()) {
        RecLog(__LINE__, 0, "Recorder of source %d: a recording still runs; the next one cannot open its files",
               m_sourceIndex);
        return kOpenWriterFailed;
    }
    // The writer thread must have finished the previous file before the writer opens the next.
    if (!WaitForPendingStop()) {
        RecLog(__LINE__, 0, "Recorder of source %d: the previous recording is still being finished; cannot start",
               m_sourceIndex);
        return kOpenWriterFailed;
    }
    if (!EnsureRing())
        return kOpenWriterFailed;
    m_bytesWritten.store(0);
    m_writeFailed.store(false);

    // For failures after the video file may have been opened: closes the data files and the writer
    // so that a refused start leaves none of them open, and passes the code through.
    auto fail = [this](int code) {
        CloseAllFiles();
        if (m_writer->IsOpen())
            m_writer->Close();
        return code;
    };

    // From here the files at the recording's names are this recording's, created anew: until a
    // frame is recorded into them they hold nothing worth keeping.
    m_unrecordedFiles.store(true);
    if (m_outputAvi) {
        if (m_writer->Open(aviPath, m_encoder, int64_t(m_settings.size()), m_settings.data(),
                           int64_t(m_description.size()), m_description.data(), m_frameDataSize) != 0) {
            RecLog(__LINE__, 0, "Recorder of source %d: the video file \"%s\" cannot be opened", m_sourceIndex,
                   aviPath.c_str());
            return kOpenWriterFailed;
        }
        MarkArchive(aviPath);
        std::scoped_lock lock(m_lock);
        m_openAviPath = aviPath;
    }

    if (!WritesBinaryData()) {
        if (m_outputDvt && !OpenDataFile(m_textFile, m_textPath, "tracking text file"))
            return fail(kOpenDataFileFailed);
        return kOpenOk;
    }

    if (!OpenDataFile(m_dataFile, m_dataPath, "data file", true))
        return fail(kOpenDataFileFailed);
    const std::vector<uint8_t> header =
        IsPhotometryDataFile()
            ? recfile::EncodeDataHeaderV5(m_sourceIndex,
                                          m_dataSource ? m_dataSource->GetArenaZones() : std::vector<RecordingZone>{},
                                          true)
            : recfile::EncodeDataHeaderV4(m_descriptor);
    // The header is added with a record number of 0, so the count in the file covers frame records
    // alone.
    WriteDataBytes(m_dataFile, header.data(), header.size());

    if (IsFirstActiveSource() && m_dataSource) {
        const std::vector<RecordingInputEvent> events = m_dataSource->GetInputEvents();
        // An event file that cannot be created is logged but does not refuse the recording;
        // WriteEventRecord then finds it closed and skips its records.
        if (!events.empty() && OpenDataFile(m_eventFile, m_eventPath, "input-event file", true)) {
            const std::vector<uint8_t> eventHeader = recfile::EncodeEventHeader(events);
            WriteDataBytes(m_eventFile, eventHeader.data(), eventHeader.size());
        }
    }
    m_eventRecords = 0;

    if (WritesCoordinateFile()) {
        const int rc = OpenCoordinateFile();
        if (rc > 0)
            return fail(rc);
    }
    // The headers are in the files before the first frame: a file cut from then on reads as
    // a file of no records.
    FlushDataFiles();
    m_lastFlushRequestMs = 0;
    return kOpenOk;
}

int CVideoRecorder::RequestOpenRecordingFiles()
{
    // Files opened in advance belong to the next start, not to a start of before.
    m_noFrameSinceStart = false;
    // Tells Start that the files are there, so that it does not open them a second time; a failed
    // open takes the flag back.
    m_filesOpen.store(true);
    const int rc = OpenRecordingFiles();
    if (rc != kOpenOk)
        m_filesOpen.store(false);
    return rc;
}

// While armed, this cancels: the flags and the shown names go back to their resting state and no
// file is opened. Otherwise it opens the files if m_filesOpen is set, and -1 tells the caller that
// there was nothing to do.
int CVideoRecorder::OpenOrCancelArmed()
{
    if (m_armed.load()) {
        m_armed.store(false);
        m_filesOpen.store(false);
        m_displayName[0] = m_displayName[1] = "filename";
        if (IsFirstActiveSource())
            m_eventDisplayName = "filename";
        return kOpenOk;
    }
    if (!m_filesOpen.load())
        return -1;
    return OpenRecordingFiles();
}

// ---- recording control -----------------------------------------------------------------------

bool CVideoRecorder::Start()
{
    // These three restart the time base of EstimateSecondsRemaining for the new recording.
    m_lastElapsed = 0;
    m_elapsed = 0;
    m_firstQuery.store(true);
    if (m_filesOpen.load() || OpenRecordingFiles() == kOpenOk) {
        m_filesOpen.store(true);
        m_recordedTime.store(0);
        // The frame times count from the stream's first frame, which may lie long before this
        // start (the camera runs from the program's start): the recorded time counts from the
        // frame the recording starts at.
        m_resumeTime.store(m_frameTime.load());
        // The recording starts paused when input level A is already high.
        m_paused.store(m_levelA.load());
        // This is only the wish to record; frames are taken once UpdateRecordingState sets
        // m_recording. Until then m_noFrameSinceStart lets StopBeforeFirstFrame complete a
        // recording that got no frame.
        m_started.store(true);
        m_noFrameSinceStart = true;
        return true;
    }
    return false;
}

// Withdraws the wish to record without ending anything: StopRecording, which refuses to act while
// m_started is set, carries out the stop.
void CVideoRecorder::ClearStartedAndPaused()
{
    m_started.store(false);
    m_paused.store(false);
}

void CVideoRecorder::Pause()
{
    if (m_paused.load())
        return;  // a second pause would count the paused time as recorded
    m_paused.store(true);
    const double t = m_frameTime.load();
    // Adds the stretch since the last resume. With 4 seconds recorded, a resume at 10 and a pause
    // at 13, the total becomes 4 + 13 - 10 = 7.
    m_recordedTime.store(m_recordedTime.load() + t - m_resumeTime.load());
    m_resumeTime.store(t);
}

void CVideoRecorder::Resume()
{
    if (!m_paused.load())
        return;  // resuming a running recording would drop the time since the last resume
    // The paused time drops out because the next stretch is measured from here: with 7 seconds
    // recorded and a resume at 20, the elapsed time at 22 is 22 - 20 + 7 = 9.
    m_resumeTime.store(m_frameTime.load());
    m_paused.store(false);
}

void CVideoRecorder::ClearRateStatistics()
{
    // The measuring windows start again at the current frame: a window from time 0 would divide
    // its frames by the whole time since the stream's first frame. The last estimates stand until
    // the new windows give theirs, so that the rate shown does not go blank for a window's length
    // at every recording start (three seconds and more for a fiber view).
    m_winStart = m_winEnd = m_frameTime.load();
    m_winStart2 = m_winEnd2 = m_prevTime2;
    m_winCount = m_winCount2 = 0;
    m_dropped.store(0);
    m_dropped2.store(0);
    m_expectedFrames.store(0);
}

bool CVideoRecorder::ReserveSlot()
{
    // Makes the call repeatable for one frame: UpdateRecordingState reserves the slot and
    // QueueFrame asks again, but just one token is taken.
    if (m_slotReserved)
        return true;
    // A timeout of 0 means the frame thread does not wait for the encoder; a full ring costs the
    // frame instead.
    if (WaitForSingleObject(m_freeSlots, 0) == WAIT_OBJECT_0) {
        m_slotReserved = true;
        return true;
    }
    // The count goes back to 0 when a recording begins, so the message and the notice come at the
    // first dropped frame of a recording and not at each one.
    const int dropped = ++m_ringDropped;
    if (dropped == 1) {
        RecLog(__LINE__, 0,
               "Recorder of source %d: the recording queue is full (%d frames wait for the encoder); frames are "
               "being dropped",
               m_sourceIndex, kFreeSlotTokens);
        Notify(kNoticeFramesDropped);
    }
    return false;
}

// Gives back the token of a frame that was reserved but not queued; without this the ring would
// lose a slot for good.
void CVideoRecorder::ReleaseReservedSlot()
{
    if (m_slotReserved) {
        ReleaseSemaphore(m_freeSlots, 1, nullptr);
        m_slotReserved = false;
    }
}

// Decides for the current frame whether it is recorded and whether the ring can take it, so it has
// to run before the frame is queued. It is also the place where a requested start becomes a
// running recording, with counters and rate windows set anew.
void CVideoRecorder::UpdateRecordingState(bool mayBegin, std::optional<bool> inPause)
{
    if (mayBegin && m_started.load() && !m_recording.load()) {
        m_recording.store(true);
        m_noFrameSinceStart = false;
        m_unrecordedFiles.store(false);
        m_writeThisFrame = true;
        ClearRateStatistics();
        m_framesOffered.store(0);
        m_ringDropped.store(0);
        m_framesWritten.store(0);
        // The next frame-time update will store its time as the origin of this recording.
        m_takeOrigin = true;
        Notify(kNoticeStarted);
    }
    // The caller's pause state, when given, takes precedence over m_paused for this frame.
    if (m_followPause)
        m_writeThisFrame = !inPause.value_or(m_paused.load());
    // A hold keeps frames out until a release is seen while not paused; then both flags are
    // cleared and writing goes on with this frame.
    if (m_hold) {
        if (!m_paused.load() && m_release) {
            m_hold = m_release = false;
            m_writeThisFrame = true;
        } else {
            m_writeThisFrame = false;
        }
    }
    // Placed after the rules above so that none of them can let a frame through without a running
    // recording.
    if (!m_recording.load() || !m_started.load())
        m_writeThisFrame = false;

    // Back-pressure: the frame is recorded only when the writer has a free slot for it.
    m_frameAccepted = true;
    if (m_writeThisFrame) {
        // Counted before the slot is asked for, so the captured figure includes the frames the
        // ring had to drop.
        ++m_framesOffered;
        if (m_outputAvi && m_writer->IsOpen())
            m_frameAccepted = ReserveSlot();
    }
}

// Acts only on a running recording whose m_started has been cleared. The data files are closed
// here on the calling thread, while the video file is left to the writer thread, which still has
// queued frames to encode.
void CVideoRecorder::StopRecording()
{
    if (m_started.load() || !m_recording.load())
        return;
    // An armed recorder needs an explicit stop request as well, which is used up here.
    if (m_armed.load()) {
        if (!m_stopRequest)
            return;
        m_stopRequest = false;
    }
    m_writeThisFrame = false;
    m_recording.store(false);
    m_unrecordedFiles.store(false);  // a stopped recording's files are finished files
    ReleaseReservedSlot();
    {
        std::scoped_lock lock(m_statsLock);
        // The number of written frames is not known yet, as frames may still be queued;
        // FinishFileFromWriter fills it in when the file is complete.
        m_stopCounts = StopCounts{m_framesOffered.load(), 0, m_ringDropped.load()};
    }

    if (!WritesBinaryData()) {
        CloseDataFile(m_textFile, true);
    } else {
        if (IsFirstActiveSource() && m_eventFile.IsOpen()) {
            WriteRecordCount(m_eventFile, uint32_t(m_recordsWritten));
            CloseDataFile(m_eventFile, true);
        }
        if (m_dataFile.IsOpen()) {
            // The count is taken before the finish command goes out, because FinishFileFromWriter
            // sets m_recordsWritten back to 0.
            WriteRecordCount(m_dataFile, uint32_t(m_recordsWritten));
            CloseDataFile(m_dataFile, true);
            CloseDataFile(m_textFile, true);
            CloseDataFile(m_pvtFile, true);
            if (m_viewType == 1)
                Notify(kNoticeDataFilesClosed);
        }
    }

    if (m_outputAvi && m_writer->IsOpen()) {
        // Reset before the command is sent. The other way round, the writer thread could finish
        // first and its signal would be wiped out, leaving the next start to wait until its
        // timeout.
        ResetEvent(m_stopDone);
        const uint32_t command = kCommandFinishFile;
        WriteCommand(&command, 1);
    } else {
        // Without an open video file there is nothing to wait for, so the stop is logged and
        // reported at once, with 0 frames written.
        StopCounts counts;
        {
            std::scoped_lock lock(m_statsLock);
            counts = m_stopCounts;
        }
        LogStopCounts(counts);
        Notify(kNoticeStopped);
    }
}

// Completes a recording that was started and stopped with no frame between, for which m_recording
// was never set and StopRecording would return at its first test.
void CVideoRecorder::StopBeforeFirstFrame()
{
    if (!m_noFrameSinceStart || m_started.load() || m_recording.load() || !m_filesOpen.load())
        return;
    m_noFrameSinceStart = false;
    // The recording holds no frame: its counts are those of an empty recording, and the stop
    // completes its files and reports it as the stop at a frame does.
    m_framesOffered.store(0);
    m_ringDropped.store(0);
    m_framesWritten.store(0);
    // Set just so that StopRecording accepts the call; it clears the flag again.
    m_recording.store(true);
    StopRecording();
}

// ---- timing ----------------------------------------------------------------------------------

void CVideoRecorder::TimingWindow(double t, uint32_t n, double& start, double& end, double& rate, int32_t& count)
{
    if (n == 1) {
        // Counting starts again with the first frame: frames counted before a restart of the
        // frame numbers (a new rate for the source) would be set against the time after it.
        start = t;
        rate = 0;
        count = 0;
    } else {
        end = t;
    }
    // A new rate comes once per m_rateWindow frames, as frames divided by the time they span: 30
    // frames over 1.5 seconds give 20. The end of one window is the start of the next, so no
    // interval is lost between them.
    if (++count >= m_rateWindow) {
        const double d = end - start;
        // Frames with the same time would divide by zero, so the rate is 0; a clock that ran
        // backwards gives the window size instead of a negative rate.
        if (std::fabs(d) <= 1e-7)
            rate = 0;
        else if (d <= 0)
            rate = m_rateWindow;
        else
            rate = count / d;
        start = end;
        count = 0;
    }
}

double CVideoRecorder::GapRate() const
{
    // Frames come at the camera's rate whatever rate is recorded: judged against a higher
    // recording rate every frame of a slower camera would count as one missed, against a lower
    // one a lost frame would not count.
    const int32_t source = m_sourceRate.load();
    return source > 0 ? double(source) : double(m_recordingRate);
}

void CVideoRecorder::UpdateFrameTime(double seconds, uint32_t frameNumber)
{
    m_frameNumber = frameNumber;
    if (frameNumber == 1)
        m_frameTime.store(0);
    double rate = m_rate.load();
    TimingWindow(seconds, frameNumber, m_winStart, m_winEnd, rate, m_winCount);
    m_rate.store(rate);
    if (m_recording.load() && frameNumber > 1) {
        // The gap in frame intervals, less the one that is normal: at 30 frames per second a gap
        // of 0.1 seconds gives 3 - 1 = 2 missed frames, and a regular one gives 0. This must come
        // before m_frameTime takes the new time.
        const long k = std::lround((seconds - m_frameTime.load()) * GapRate()) - 1;
        if (k > 0)
            m_dropped += int32_t(k);
    }
    m_frameTime.store(seconds);
    TakeRecordingOrigin(seconds);
    // The value lists belong to one frame. They are emptied here, so the values of a frame have to
    // be added after its time is set.
    m_textCount = m_recordCount = m_pvtCount = 0;
    m_firstLine = false;
    if (IsFirstActiveSource())
        m_eventStateCount = 0;
}

void CVideoRecorder::RestartTimeBase()
{
    m_frameTime.store(0);
    // The recorded time is left alone while a recording is started or running, and is cleared
    // together with its resume point otherwise.
    if (!m_started.load() && !m_recording.load()) {
        m_resumeTime.store(0);
        m_recordedTime.store(0);
    }
}

void CVideoRecorder::TakeRecordingOrigin(double seconds)
{
    // One update per recording passes this test; later frames leave the origin as it is.
    if (!m_takeOrigin)
        return;
    m_takeOrigin = false;
    m_recordingOrigin.store(seconds);
}

void CVideoRecorder::UpdateFrameTimeMs(int64_t milliseconds, uint32_t frameNumber)
{
    // UpdateFrameTime empties the list of input-event states for the first active source;
    // restoring the count keeps states already collected, whose bytes are still in the array.
    const int saved = m_eventStateCount;
    UpdateFrameTime(double(milliseconds) * 0.001, frameNumber);
    m_eventStateCount = saved;
}

// Keeps a second set of rate and gap figures beside those of UpdateFrameTime, measured against
// m_prevTime2. It leaves m_frameNumber and the input-event states untouched.
void CVideoRecorder::UpdateSyncFrameTime(double seconds, uint32_t frameNumber)
{
    double rate = m_rate2.load();
    TimingWindow(seconds, frameNumber, m_winStart2, m_winEnd2, rate, m_winCount2);
    m_rate2.store(rate);
    // Needs more than one frame queued, so that m_prevTime2 is not taken from before the
    // recording.
    if (m_recording.load() && m_framesQueued.load() > 1) {
        const long k = std::lround((seconds - m_prevTime2) * GapRate()) - 1;
        if (k > 0) {
            m_dropped2 += int32_t(k);
            // QueueFrame adds one per queued frame and this adds the missed ones, so the total is
            // what an unbroken stream would have delivered.
            m_expectedFrames += int32_t(k);
        }
    }
    m_prevTime2 = seconds;
    m_frameTime.store(seconds);
    TakeRecordingOrigin(seconds);
    m_textCount = m_recordCount = m_pvtCount = 0;
}

double CVideoRecorder::GetElapsedRecordingTime() const
{
    // While paused, the sum that Pause stored stands still; otherwise the running stretch is added
    // to it.
    if (m_paused.load())
        return m_recordedTime.load();
    return m_frameTime.load() - m_resumeTime.load() + m_recordedTime.load();
}

double CVideoRecorder::GetMeasuredFrameRate() const
{
    const double r = m_rate.load();
    // Before the second frame there is no interval to measure, so a rate from 0 up to 1 is
    // reported as the window size.
    if (r < 1 && r >= 0 && m_frameNumber.load() < 2)
        return m_rateWindow;
    return r;
}

double CVideoRecorder::GetMeasuredFrameRate2() const
{
    const double r = m_rate2.load();
    if (r < 1 && r >= 0 && m_frameNumber.load() < 2)
        return m_rateWindow;
    return r;
}

// ---- per-frame values and writers ------------------------------------------------------------

void CVideoRecorder::AddTextValue(uint16_t v)
{
    // Values beyond the array are ignored without a message; the other Add methods keep their
    // bounds in the same way.
    if (m_textCount < kMaxValues)
        m_textValues[size_t(m_textCount++)] = v;
}

void CVideoRecorder::AddRecordValue(int32_t v)
{
    if (m_recordCount < kMaxValues)
        m_recordValues[size_t(m_recordCount++)] = v;
}

void CVideoRecorder::AddPvtValue(float v)
{
    if (m_pvtCount < kMaxValues)
        m_pvtValues[size_t(m_pvtCount++)] = v;
}

void CVideoRecorder::AddInputEventState(uint8_t state)
{
    if (m_eventStateCount < kMaxInputEventStates)
        m_eventStates[size_t(m_eventStateCount++)] = state;
}

void CVideoRecorder::WriteDataLine()
{
    if (!m_textFile.IsOpen())
        return;
    // Text lines count from 1 and binary records from 0, but both take the number from
    // m_recordsWritten. QueueFrame raises it after the frame's files are written, so they must be
    // written before that call.
    const std::string line = recfile::FormatDataLine(
        long(m_recordsWritten) + 1, GetRecordingFrameTime(),
        std::span<const uint16_t>(m_textValues.data(), size_t(m_textCount)), false);
    WriteDataBytes(m_textFile, line.data(), line.size());
}

void CVideoRecorder::WriteDataLineMasked()
{
    if (!m_textFile.IsOpen())
        return;
    const std::string line = recfile::FormatDataLine(
        long(m_recordsWritten) + 1, GetRecordingFrameTime(),
        std::span<const uint16_t>(m_textValues.data(), size_t(m_textCount)), true);
    WriteDataBytes(m_textFile, line.data(), line.size());
}

void CVideoRecorder::WriteRecord()
{
    if (!m_dataFile.IsOpen())
        return;
    const std::vector<uint8_t> record = recfile::EncodeDataRecord(
        uint32_t(m_recordsWritten), GetRecordingFrameTime(),
        std::span<const int32_t>(m_recordValues.data(), size_t(m_recordCount)));
    // The 1 adds this record to the count that the next flush puts into the header.
    WriteDataBytes(m_dataFile, record.data(), record.size(), 1);
}

void CVideoRecorder::WritePvtLine()
{
    if (!m_pvtFile.IsOpen())
        return;
    const std::string line = recfile::FormatPvtLine(long(m_recordsWritten) + 1, GetRecordingFrameTime(),
                                                    std::span<const float>(m_pvtValues.data(), size_t(m_pvtCount)));
    WriteDataBytes(m_pvtFile, line.data(), line.size());
}

void CVideoRecorder::WriteEventRecord()
{
    if (!m_eventFile.IsOpen() || !IsFirstActiveSource())
        return;
    const std::vector<uint8_t> record = recfile::EncodeEventRecord(
        uint32_t(m_recordsWritten), GetRecordingFrameTime(),
        std::span<const uint8_t>(m_eventStates.data(), size_t(m_eventStateCount)));
    WriteDataBytes(m_eventFile, record.data(), record.size(), 1);
    // Cleared here as well, so states do not carry over into the next record when the frame-time
    // call leaves them alone.
    m_eventStateCount = 0;
}

// ---- ring ------------------------------------------------------------------------------------

int CVideoRecorder::RingFill(int writeIndex, int readIndex)
{
    // The difference is negative once the write index has wrapped: write index 1 and read index
    // kRingSlots - 2 give a fill of 3. Equal indexes read as empty.
    int fill = writeIndex - readIndex;
    if (fill < 0)
        fill += kRingSlots;
    return fill;
}

bool CVideoRecorder::FillCurrentSlotFromBGR(const uint8_t* bgr, int step)
{
    if (m_width <= 0 || m_height <= 0 || !m_slots)
        return false;
    // Cb Y Cr Y is the UYVY order of input format 2, the default the constructor leaves in
    // m_encoder. The row step of two bytes per pixel must match the slot size from AllocateRing.
    // The slots do not exist until a recording has first opened its files.
    return ippiBGRToCbYCr422_8u_C3C2R(bgr, step, GetCurrentSlotBuffer(), m_width * 2,
                                      IppiSize{m_width, m_height}) == ippStsNoErr;
}

bool CVideoRecorder::FillCurrentSlotFromBGRA(const uint8_t* bgra, int step)
{
    if (m_width <= 0 || m_height <= 0 || !m_slots)
        return false;
    return ippiBGRToCbYCr422_8u_AC4C2R(bgra, step, GetCurrentSlotBuffer(), m_width * 2,
                                       IppiSize{m_width, m_height}) == ippStsNoErr;
}

void CVideoRecorder::QueueFrame()
{
    // Ends the work on a frame: it counts the data record, asks for a flush when one is due and
    // passes the filled slot to the writer thread. Data records are counted even when the video
    // frame is dropped, so the data files can hold more frames than the video.
    std::scoped_lock lock(m_lock);
    const bool toWriter = m_outputAvi && m_writer->IsOpen();
    ++m_recordsWritten;  // the data records of this frame are already written
    RequestDataFlushWhenDue();
    // A frame the ring had no slot for is already counted as dropped; the slot stays current.
    if (toWriter && (!m_frameAccepted || !ReserveSlot()))
        return;
    const int w = m_writeIndex.load();
    m_slotTimes[size_t(w)] = GetRecordingFrameTime();
    ++m_framesQueued;
    ++m_expectedFrames;
    if (toWriter) {
        const uint32_t words[2] = {kCommandWriteSlot, uint32_t(w)};
        m_slotReserved = false;  // the token now travels with the command
        WriteCommand(words, 2);
    }
    const int next = (w + 1) % kRingSlots;
    m_writeIndex.store(next);
    // The read index is the slot the writer took last, which therefore still counts: with next at
    // 5 and the read index at 3 the fill is 2.
    const int fill = RingFill(next, m_readIndex.load());
    if (fill > m_highestFill.load())
        m_highestFill.store(fill);
}

// Resets positions and counters only. The semaphore is not touched, since tokens still travelling
// with commands come back from the writer thread.
void CVideoRecorder::ResetQueue()
{
    std::scoped_lock lock(m_lock);
    m_framesQueued.store(0);
    m_recordsWritten = 0;
    m_spareCounter = 0;
    m_writeIndex.store(0);
    m_readIndex.store(0);
    m_highestFill.store(0);
}

bool CVideoRecorder::Resize(int width, int height)
{
    if (width <= 0 || height <= 0 || m_started.load() || m_recording.load()) {
        RecLog(__LINE__, 0, "Recorder of source %d: resizing to %dx%d refused while recording or for that size",
               m_sourceIndex, width, height);
        return false;
    }
    // With every slot taken back the writer thread encodes none of them.
    const int taken = TakeBackSlots();
    const bool idle = taken == kFreeSlotTokens;
    if (idle) {
        std::scoped_lock lock(m_lock);
        // This drops the slots; EnsureRing makes them again in the new size when the next
        // recording opens its files.
        AllocateRing(width, height);
    }
    if (taken > 0)
        ReleaseSemaphore(m_freeSlots, taken, nullptr);
    if (!idle)
        return false;
    ResetQueue();
    ClearRateStatistics();
    return true;
}

// ---- inputs ----------------------------------------------------------------------------------

bool CVideoRecorder::SetInputLevelA(bool level)
{
    // Edges are found against the level of the previous call and hold until the next one, so a
    // caller that skips a change misses its edge. The return value reports a falling edge.
    const bool previous = m_levelA.load();
    m_risingA = level && !previous;
    m_fallingA = !level && previous;
    m_levelA.store(level);
    return m_fallingA;
}

void CVideoRecorder::SetInputLevelB(bool level)
{
    const bool previous = m_levelB.load();
    m_risingB = level && !previous;
    m_fallingB = !level && previous;
    m_levelB.store(level);
}

// ---- writer thread ---------------------------------------------------------------------------

void CVideoRecorder::WriteCommand(const uint32_t* words, DWORD count)
{
    // Room for two words, the longest command. They go out in one write, low byte first, as
    // ReadWord puts them together.
    uint8_t bytes[8];
    for (DWORD i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + DWORD(b)] = uint8_t(words[i] >> (8 * b));
    DWORD written = 0;
    if (!m_pipeWrite || !WriteFile(m_pipeWrite, bytes, count * 4, &written, nullptr)) {
        RecLog(__LINE__, 0, "Recorder of source %d: the writer thread cannot be reached (error %lu)", m_sourceIndex,
               (unsigned long)GetLastError());
        // The writer thread will not see this command, so its effect on the shared state is made
        // up for here: the slot token goes back, the flush flag is cleared, or the stop counts as
        // finished. Otherwise slots would run out, flushes would cease or the next start would
        // time out.
        if (words[0] == kCommandWriteSlot)
            ReleaseSemaphore(m_freeSlots, 1, nullptr);
        else if (words[0] == kCommandFlushData)
            m_flushQueued.store(false);
        else
            SetEvent(m_stopDone);
    }
}

bool CVideoRecorder::ReadWord(uint32_t& word)
{
    uint8_t bytes[4];
    DWORD have = 0;
    // A pipe read may return fewer bytes than asked for, so it is repeated until the word is
    // whole. A failed or empty read means the write end is closed, which ends WriterLoop.
    while (have < 4) {
        DWORD got = 0;
        if (!ReadFile(m_pipeRead, bytes + have, 4 - have, &got, nullptr) || got == 0)
            return false;
        have += got;
    }
    word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

DWORD CVideoRecorder::WriterThreadMain(LPVOID self)
{
    auto* recorder = static_cast<CVideoRecorder*>(self);
    char name[16];
    std::snprintf(name, sizeof name, "rec%d-writer", recorder->m_sourceIndex);
    win::SetCurrentThreadName(name);
    recorder->WriterLoop();
    return 0;
}

// Runs until the pipe's write end is closed, handling one command at a time. It owns the encoding,
// the writing of data files at a flush, and the completion of the video file.
void CVideoRecorder::WriterLoop()
{
    uint32_t command = 0;
    while (ReadWord(command)) {
        if (command == kCommandWriteSlot) {
            uint32_t slot = 0;
            if (!ReadWord(slot))
                break;
            if (slot >= uint32_t(kRingSlots))
                continue;
            m_readIndex.store(int(slot));
            // Encoding runs without m_lock, so the frame thread can queue further frames
            // meanwhile; the slot is protected by its token, which is still out.
            if (m_writer->IsOpen()) {
                if (m_writer->WriteFrame(SlotBuffer(int(slot)), m_frameData.empty() ? nullptr : FrameData(int(slot))) == 0) {
                    ++m_framesWritten;
                } else if (!m_writeFailed.exchange(true)) {
                    std::string path;
                    {
                        std::scoped_lock lock(m_lock);
                        path = m_openAviPath;
                    }
                    RecLog(__LINE__, 0, "Recorder of source %d: writing the video file \"%s\" failed; the recording stops",
                           m_sourceIndex, path.c_str());
                    StopFromWriter(kNoticeDiskFull);
                }
                m_bytesWritten.store(m_writer->GetDataBytesWritten());
            }
            // Given back only after the encoding, and also after a failed one. Earlier, the frame
            // side could overwrite the slot while it is read.
            ReleaseSemaphore(m_freeSlots, 1, nullptr);
            // The free space is asked for once in a while, not per frame. Counting down to below 0
            // makes the check fall on every (kSpaceCheckCountdown + 2)th frame: from 2, three
            // frames count down to -1 and the fourth checks.
            if (m_checkCountdown.load() < 0) {
                m_checkCountdown.store(kSpaceCheckCountdown);
                CheckSpaceFromWriter();
            } else {
                --m_checkCountdown;
            }
        } else if (command == kCommandFinishFile) {
            FinishFileFromWriter();
        } else if (command == kCommandFlushData) {
            // Cleared before the flush, so that records added while it runs can ask for the next
            // one.
            m_flushQueued.store(false);
            FlushDataFiles();
        }
    }
}

// A failed query skips this check and does not stop the recording.
void CVideoRecorder::CheckSpaceFromWriter()
{
    uint64_t freeBytes = 0;
    if (!m_volume->GetTotalFreeBytes(VolumeFolder(), freeBytes))
        return;
    const uint64_t written = m_bytesWritten.load();
    m_remaining.store(ComputeRemaining(freeBytes, written));
    // A start value at the file limit means that the file size, not the free space, bounds this
    // recording, so the bytes written are compared with it. In the other case the recording stops
    // when no usable space is left.
    if (m_sizeLimited.load() && m_spaceAtStart.load() >= kFatFileLimit) {
        if (written >= m_spaceAtStart.load())
            StopFromWriter(kNoticeFatLimit);
    } else if (m_remaining.load() == 0) {
        StopFromWriter(kNoticeDiskFull);
    }
}

// Only clears m_started; the files are completed when StopRecording runs and sends the finish
// command behind the frames still queued.
void CVideoRecorder::StopFromWriter(uint32_t notice)
{
    bool wasStarted;
    {
        std::scoped_lock lock(m_lock);
        m_filesOpen.store(false);
        // The exchange tells whether this call ended the recording, which decides who reports it.
        wasStarted = m_started.exchange(false);
    }
    // Once per recording: the frames still in the queue may find the same.
    if (wasStarted) {
        RecLog(__LINE__, 0, "Recorder of source %d: recording stopped (%s)", m_sourceIndex,
               notice == kNoticeFatLimit ? "the file reached 4,000,000,000 bytes on a FAT volume"
                                         : "no space left or the video file cannot be written");
        Notify(notice);
    }
}

// Runs when the finish command is read, which is after all frames queued before the stop have been
// encoded.
void CVideoRecorder::FinishFileFromWriter()
{
    StopCounts counts;
    {
        // Held over the close, so that code that tests the writer under m_lock, such as QueueFrame
        // and CloseUnusedFiles, does not meet it half closed.
        std::scoped_lock lock(m_lock);
        if (m_writer->Close() != 0)
            RecLog(__LINE__, 0, "Recorder of source %d: the video file \"%s\" could not be completed", m_sourceIndex,
                   m_openAviPath.c_str());
        m_bytesWritten.store(m_writer->GetDataBytesWritten());
        MarkReadOnly(m_openAviPath);
        // Queue positions and record numbers start from 0 for the next recording, which cannot
        // open its files until m_stopDone is set below.
        m_framesQueued.store(0);
        m_recordsWritten = 0;
        m_spareCounter = 0;
        m_writeIndex.store(0);
        m_readIndex.store(0);
        std::scoped_lock stats(m_statsLock);
        counts = m_stopCounts;
    }
    // Final only now that the last queued frame has been handled.
    counts.written = m_framesWritten.load();
    LogStopCounts(counts);
    // Set before the notice goes out, so an owner that starts the next recording on that notice
    // does not have to wait.
    SetEvent(m_stopDone);
    Notify(kNoticeStopped);
}
