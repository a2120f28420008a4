/*
 * Reads pictures and per-frame data by frame index through a CAviReader. After a successful Open,
 * ReadFrame goes straight to the frame in an own recording and otherwise lets ReadSequential read
 * forward; both paths fill m_bgr, which is then widened into m_bgra for the caller. m_dataSize
 * tells whether the last read brought a data block, and GetStoredPositions checks it before it
 * asks the header. ReadFrameTimes and ReadRecordedTrack walk the data blocks with a DynHeader of
 * their own, so the header set on the source keeps the values of the last frame shown.
 */
#include "vantor3/processing/avifilesource.h"

#include "vantor3/formats/dynheader.h"

#include <algorithm>
#include <span>
#include <string>

namespace {

// Far above any per-frame block a layout builds (DynHeader::kMaxBlockSize).
constexpr std::int32_t kFrameDataCapacity = static_cast<std::int32_t>(DynHeader::kMaxBlockSize);

} // namespace

// Each call makes a new reader, so a reference taken earlier from Reader() is no longer valid
// afterwards.
bool QVX_AviFileSource::Open(const std::string& path)
{
    m_path = path;
    m_reader = std::make_unique<CAviReader>();
    m_reader->Open(path);
    // The new reader has delivered nothing yet; ReadSequential counts from here.
    m_nextSequential = 0;
    m_dataSize = 0;
    if (!m_reader->IsOpenedOk()) {
        m_problem = m_reader->GetLastProblem().empty() ? "the file cannot be opened as a video file"
                                                       : m_reader->GetLastProblem();
        return false;
    }
    const int w = m_reader->GetWidth(), h = m_reader->GetHeight();
    if (w <= 0 || h <= 0) {
        m_problem = "the file has no picture size";
        return false;
    }
    // Rows lie one after the other without padding: 640 x 480 needs 921600 bytes here and 1228800
    // in m_bgra.
    m_bgr.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    m_bgra.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    m_problem.clear();
    return true;
}

int QVX_AviFileSource::GetFrameCount() const
{
    return m_reader ? m_reader->GetFrameCount() : 0;
}

// Leaves frame `index` in m_bgr. With m_nextSequential at 5, a call for 7 reads frames 5, 6 and 7
// and leaves the counter at 8. A second call for 7 then counts as a step back too, because the
// reader is already past it, and reads again from frame 0.
bool QVX_AviFileSource::ReadSequential(int index)
{
    if (index < m_nextSequential) {
        // A step back: other files are read from their start.
        const std::string path = m_path;
        if (!Open(path))
            return false;
    }
    while (m_nextSequential <= index) {
        if (m_reader->ReadNextFrame(m_bgr.data()) != CAviReader::kReadOk)
            return false;
        // Counts delivered frames only; a failed read leaves the counter at the frame that could
        // not be read.
        ++m_nextSequential;
    }
    return true;
}

// `frame` is filled only on success. Its data pointer refers to m_bgra, so the picture lasts until
// the next read or Open; a caller that needs it longer must copy it.
bool QVX_AviFileSource::ReadFrame(int index, QVX_FrameData& frame)
{
    if (!m_reader || index < 0 || index >= GetFrameCount())
        return false;
    if (m_reader->IsOwnRecording()) {
        if (m_data.empty())
            m_data.resize(static_cast<size_t>(kFrameDataCapacity));
        std::int32_t size = 0;
        // Cleared before the read, so that a failure leaves no data rather than the block of an
        // earlier frame.
        m_dataSize = 0;
        const int rc = m_reader->ReadFrame(m_bgr.data(), m_data.data(), kFrameDataCapacity, &size, index);
        if (rc != CAviReader::kReadOk)
            return false;
        m_dataSize = size > 0 ? static_cast<size_t>(size) : 0;
        // A block shorter than the header's layout loads nothing (the values stay those of the
        // last whole frame).
        if (m_header != nullptr && m_dataSize != 0)
            m_header->LoadValues(std::span<const std::uint8_t>(m_data.data(), m_dataSize));
    } else {
        m_dataSize = 0;
        if (!ReadSequential(index))
            return false;
    }
    const int w = m_reader->GetWidth(), h = m_reader->GetHeight();
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < pixels; ++i) {
        m_bgra[4 * i] = m_bgr[3 * i];
        m_bgra[4 * i + 1] = m_bgr[3 * i + 1];
        m_bgra[4 * i + 2] = m_bgr[3 * i + 2];
        m_bgra[4 * i + 3] = 0;
    }
    frame.data = m_bgra.data();
    frame.width = w;
    frame.height = h;
    frame.bytesPerPixel = 4;
    frame.stride = w * 4;
    const double rate = m_reader->GetFrameRate() > 0 ? m_reader->GetFrameRate() : 30.0;
    // Microseconds from the first frame, rounded by the added 0.5: frame 45 at 30 frames per
    // second gets 1500000. A file without a usable rate is timed at 30.
    frame.timeStamp = static_cast<LONGLONG>(static_cast<double>(index) * 1e6 / rate + 0.5);
    frame.frameCounter = static_cast<std::uint32_t>(index);
    frame.fromCamera = false;
    return true;
}

// Positions the header lacks are kept as (-1, -1) instead of being left out, so entry k still
// belongs to object k.
bool QVX_AviFileSource::GetStoredPositions(std::vector<std::pair<float, float>>& positions) const
{
    positions.clear();
    if (m_header == nullptr || m_dataSize == 0)
        return false;
    for (int k = 0; k < m_header->PositionCount(); ++k) {
        const auto p = m_header->GetPosition(k);
        positions.emplace_back(p ? p->x : -1.0f, p ? p->y : -1.0f);
    }
    return true;
}

// All or nothing: one unreadable frame empties the result, so entry i of a filled list is the time
// of frame i.
std::vector<double> QVX_AviFileSource::ReadFrameTimes()
{
    std::vector<double> times;
    if (!m_reader || !m_reader->IsOwnRecording() || m_reader->GetDescriptionData() == nullptr ||
        m_reader->GetDescriptionSize() <= 0)
        return times;
    DynHeader header;
    if (!header.DecodeDynHeader(std::span<const std::uint8_t>(m_reader->GetDescriptionData(),
                                                              static_cast<size_t>(m_reader->GetDescriptionSize()))))
        return times;
    header.MakeBuffers4DynValues();
    std::vector<std::uint8_t> data(static_cast<size_t>(kFrameDataCapacity));
    const int count = GetFrameCount();
    times.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        std::int32_t size = 0;
        if (m_reader->ReadFrameData(data.data(), kFrameDataCapacity, &size, i) != CAviReader::kReadOk || size <= 0 ||
            !header.LoadValues(std::span<const std::uint8_t>(data.data(), static_cast<size_t>(size))))
            return {};
        times.push_back(header.GetTime());
    }
    return times;
}

// Samples are appended and `frames` is not cleared first, so a caller that reuses a vector must
// empty it.
bool ReadRecordedTrack(const std::string& path, int objects, std::vector<QVX_RecordedTrackSample>& frames,
                       std::string* problem)
{
    // Always returns false, so that a caller can report and leave in one statement; a null
    // `problem` drops the text.
    auto fail = [problem](std::string text) {
        if (problem)
            *problem = std::move(text);
        return false;
    };
    CAviReader reader;
    reader.Open(path);
    if (!reader.IsOpenedOk())
        return fail(reader.GetLastProblem().empty() ? "the file cannot be opened as a video file"
                                                    : reader.GetLastProblem());
    if (!reader.IsOwnRecording() || reader.GetDescriptionData() == nullptr || reader.GetDescriptionSize() <= 0)
        return fail("the file carries no per-frame data");
    DynHeader header;
    if (!header.DecodeDynHeader(std::span<const std::uint8_t>(reader.GetDescriptionData(),
                                                              static_cast<size_t>(reader.GetDescriptionSize()))))
        return fail("the per-frame description of the file is damaged");
    header.MakeBuffers4DynValues();
    std::vector<std::uint8_t> data(static_cast<size_t>(kFrameDataCapacity));
    const int count = reader.GetFrameCount();
    for (int i = 0; i < count; ++i) {
        std::int32_t size = 0;
        // Messages count frames from 1, while the reader's index starts at 0.
        if (reader.ReadFrameData(data.data(), kFrameDataCapacity, &size, i) != CAviReader::kReadOk)
            return fail("frame " + std::to_string(i + 1) + ": " + reader.GetLastProblem());
        if (size <= 0 || !header.LoadValues(std::span<const std::uint8_t>(data.data(), static_cast<size_t>(size))))
            return fail("frame " + std::to_string(i + 1) + " holds no whole per-frame data");
        QVX_RecordedTrackSample sample;
        sample.frameNumber = header.GetFrameNumber();
        sample.time = header.GetTime();
        // The list has the asked length whatever the recording holds: with 3 objects asked and 2
        // recorded, the third stays (-1, -1). A negative count gives an empty list.
        sample.positions.assign(static_cast<size_t>(std::max(objects, 0)), {-1.0f, -1.0f});
        for (int k = 0; k < objects && k < header.PositionCount(); ++k)
            if (const auto p = header.GetPosition(k))
                sample.positions[static_cast<size_t>(k)] = {p->x, p->y};
        frames.push_back(std::move(sample));
    }
    return true;
}
