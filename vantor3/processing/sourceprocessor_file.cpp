// QVX_SourceProcessor: the video file of a file source (processing_io): opening through
// CAviReader, and the settings record set and per-frame header of own recordings.
#include "vantor3/processing/sourceprocessor.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/processing/avifilesource.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/formats/bytes.h"
#include "vantor3/formats/dynheader.h"
#include "vantor3/formats/recordset.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <span>

namespace {

// Opens a video file into m_aviFile and takes from it the geometry, frame rate and, for own
// recordings, the settings, frame header and frame times that the getters report. OpenVideoFile
// closes the previous file first, and the two loaders work on the m_aviFile it has just set. The
// processor's methods lock for themselves and also call each other while holding the lock, so it
// must allow nested use by one thread.
void FileLog(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FileLog(int line, const char* format, ...)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("sourceprocessor_file", line, 0);
    va_list args;
    va_start(args, format);
    log.LogV(format, args);
    va_end(args);
}

} // namespace

bool QVX_SourceProcessor::ApplyVideoFileGeometry()
{
    QVX_ProcessorLock lock(*this);
    if (!m_aviFile)
        return false;
    const CAviReader& reader = m_aviFile->Reader();
    SetFrameGeometry(reader.GetWidth(), reader.GetHeight());
    return true;
}

// A failed open leaves no file open, because the previous one is closed before the new path is
// tried.
bool QVX_SourceProcessor::OpenVideoFile(const std::string& path)
{
    QVX_ProcessorLock lock(*this);
    CloseVideoFile();
    auto file = std::make_shared<QVX_AviFileSource>();
    if (!file->Open(path)) {
        FileLog(__LINE__, "Source %d: the video file \"%s\" cannot be opened: %s", m_view, path.c_str(),
                file->GetProblem().c_str());
        return false;
    }
    // The reference stays good across the move below: only the shared pointer moves, not the
    // source that holds the reader.
    const CAviReader& reader = file->Reader();
    m_aviFile = std::move(file);
    m_videoFilePath = path;
    m_fileFrameRate = reader.GetFrameRate();
    SetFrameGeometry(reader.GetWidth(), reader.GetHeight());
    const int rate = static_cast<int>(std::lround(m_fileFrameRate));
    // The working rate is a whole number: 29.97 becomes 30, while 0.4 rounds to 0 and falls back
    // to 30. m_fileFrameRate keeps the exact value.
    SetWorkingFrameRate(rate > 0 ? rate : 30);
    if (reader.IsOwnRecording()) {
        LoadFileSettingsChunk();
        LoadFileDynHeader();
        m_fileFrameTimes = m_aviFile->ReadFrameTimes();
    }
    // The source is attached only once its header and frame times are loaded, and the hook runs
    // after that, so it finds the processor fully set up.
    SetVideoFile(m_aviFile.get());
    m_shownFrame = 0;
    if (m_hooks != nullptr)
        m_hooks->VideoFileOpened(*this, reader.GetWidth(), reader.GetHeight());
    if (m_display != nullptr)
        m_display->ClearVideoAndTrackLayers(m_view);
    return true;
}

void QVX_SourceProcessor::CloseVideoFile()
{
    QVX_ProcessorLock lock(*this);
    // Detaching must come before the reset below, which may destroy the source and would leave
    // m_file dangling. With both pointers null the test also holds, so this runs with nothing open
    // too.
    if (m_file == m_aviFile.get())
        SetVideoFile(nullptr);
    if (m_aviFile && m_hooks != nullptr)
        m_hooks->VideoFileClosed(*this);
    // The source goes before the header, since it was given a raw pointer to that header.
    m_aviFile.reset();
    m_fileHeader.reset();
    m_fileSettings.reset();
    m_videoFilePath.clear();
    m_fileFrameRate = 0.0;
    m_fileFrameTimes.clear();
    // The next file measures and tracks its pictures until the main frame says it has stored
    // values to show.
    m_showStoredData = false;
    m_trialIndex = -1;
    m_playState = 1;
    // The session's stored photometry values go with the video they belong to.
    ClosePhotometryDataFile();
}

// True means that a record set was built, not that it is complete: a damaged chunk still returns
// true with the records read before the damage.
bool QVX_SourceProcessor::LoadFileSettingsChunk()
{
    QVX_ProcessorLock lock(*this);
    m_fileSettings.reset();
    if (!m_aviFile)
        return false;
    const CAviReader& reader = m_aviFile->Reader();
    const std::int32_t size = reader.GetSettingsSize();
    if (size <= 0 || reader.GetSettingsData() == nullptr)
        return false;  // an empty chunk builds no set
    settings::MemoryStream stream(
        std::span<const std::uint8_t>(reader.GetSettingsData(), static_cast<size_t>(size)), 1024);
    stream.Seek(0);
    auto set = std::make_shared<SettingsRecordSet>();
    const SettingsRecordSet::ReadOutcome outcome = set->ReadAll(stream);
    if (outcome.damaged) {
        FileLog(__LINE__, "Source %d: the settings of \"%s\" are damaged at byte %zu (record %d); the records before it are used",
                m_view, m_videoFilePath.c_str(), outcome.offset, outcome.id);
    }
    m_fileSettings = std::move(set);
    return true;
}

bool QVX_SourceProcessor::LoadFileDynHeader()
{
    QVX_ProcessorLock lock(*this);
    m_fileHeader.reset();
    if (m_aviFile)
        m_aviFile->SetFrameHeader(nullptr);
    if (!m_aviFile)
        return false;
    const CAviReader& reader = m_aviFile->Reader();
    const std::int32_t size = reader.GetDescriptionSize();
    if (size <= 0 || reader.GetDescriptionData() == nullptr)
        return false;
    auto header = std::make_shared<DynHeader>();
    header->Reset();
    const bool whole = header->DecodeDynHeader(
        std::span<const std::uint8_t>(reader.GetDescriptionData(), static_cast<size_t>(size)));
    // Problems are logged even when the description decodes as a whole, so a message here does not
    // imply failure.
    for (const SettingsProblem& p : header->TakeProblems())
        FileLog(__LINE__, "Source %d: %s", m_view, p.text.c_str());
    if (!whole) {
        // A damaged description: the frames' values cannot be laid out; none are read.
        return false;
    }
    header->MakeBuffers4DynValues();
    // The source gets a raw pointer while m_fileHeader keeps the object alive. The value buffers
    // are made first, so the source is never handed a header without them.
    m_aviFile->SetFrameHeader(header.get());
    m_fileHeader = std::move(header);
    return true;
}

// The set stays owned by the processor and the lock ends on return, so callers must not keep the
// pointer across a later open, close or reload.
const SettingsRecordSet* QVX_SourceProcessor::GetFileSettings() const
{
    QVX_ProcessorLock lock(const_cast<QVX_SourceProcessor&>(*this));
    return m_fileSettings.get();
}

DynHeader* QVX_SourceProcessor::GetFileDynHeader() const
{
    QVX_ProcessorLock lock(const_cast<QVX_SourceProcessor&>(*this));
    return m_fileHeader.get();
}

bool QVX_SourceProcessor::IsOwnRecordingOpen() const
{
    QVX_ProcessorLock lock(const_cast<QVX_SourceProcessor&>(*this));
    return m_aviFile && m_aviFile->Reader().IsOwnRecording();
}

// Stricter than IsOwnRecordingOpen: an own recording with a damaged description is open but has no
// header, so this gives false.
bool QVX_SourceProcessor::HasFileData() const
{
    QVX_ProcessorLock lock(const_cast<QVX_SourceProcessor&>(*this));
    return m_aviFile && m_fileHeader != nullptr;
}

int QVX_SourceProcessor::GetFileFrameCount() const
{
    QVX_ProcessorLock lock(const_cast<QVX_SourceProcessor&>(*this));
    return m_aviFile ? m_aviFile->GetFrameCount() : 0;
}

double QVX_SourceProcessor::GetFileFrameRate() const
{
    QVX_ProcessorLock lock(const_cast<QVX_SourceProcessor&>(*this));
    return m_fileFrameRate;
}

std::string QVX_SourceProcessor::GetVideoFilePath() const
{
    QVX_ProcessorLock lock(const_cast<QVX_SourceProcessor&>(*this));
    return m_videoFilePath;
}

// The caller provides room for four words. They are zeroed when no file is open or its name is not
// an AVI name.
void QVX_SourceProcessor::GetFileFormatVersion(std::uint32_t words[4]) const
{
    QVX_ProcessorLock lock(const_cast<QVX_SourceProcessor&>(*this));
    if (m_aviFile && CAviReader::IsAviFileName(m_videoFilePath)) {
        m_aviFile->Reader().GetAvihReserved(words);
        return;
    }
    std::memset(words, 0, 4 * sizeof(std::uint32_t));
}

int GetFirstOpenNamedFileSource()
{
    // This is a local copy, so the switches stay the same for the whole loop. The lowest matching
    // index wins: if sources 1 and 2 both qualify, the result is 1.
    const VideoConfigState config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (const QVX_SourceProcessor* p = GetSourceProcessor(i);
            config.fileOn[static_cast<std::size_t>(i)] && p != nullptr && p->IsVideoFileOpen() && !p->GetVideoFilePath().empty())
            return i;
    return -1;
}
