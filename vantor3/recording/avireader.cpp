#include "vantor3/recording/avireader.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/core/plausible.h"
#include "vantor3/recording/avibytes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

using namespace avi;

namespace {

// A video chunk larger than this is taken as damage, not as a picture.
constexpr uint32_t kMaxVideoChunk = 64u << 20;
// Frames walked back from a requested frame in search of its key frame. The writer forces a
// key frame every 12 frames; an index that marks no key frame for longer is damaged, and
// decoding then starts here rather than walking the whole file.
constexpr int64_t kMaxKeyDistance = 1024;
// Demuxer packets read for one sequential picture before giving up on it.
constexpr int kMaxPacketsPerPicture = 4096;

void LogLine(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogLine(int line, const char* format, ...)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("avireader", line, 0);
    va_list args;
    va_start(args, format);
    log.LogV(format, args);
    va_end(args);
}

// The full-range ("JPEG") pixel formats as their plain formats, for the converter.
AVPixelFormat PlainFormat(AVPixelFormat f, bool& fullRange)
{
    fullRange = true;
    switch (f) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        fullRange = false;
        return f;
    }
}

int64_t PictureNumber(const AVFrame* f)
{
    return f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
}

// Whether the demuxer's index of the file lists every frame chunk once the file is open: the
// file holds an OpenDML super index or an "idx1" chunk right after its frame data. Without
// either the index holds only the packets read so far (one for a file of thousands).
bool HasWholeIndex(AviByteSource& source, const AviHeaderInfo& header)
{
    if (header.hasSuperIndex && !header.superIndexDamaged)
        return true;
    uint8_t size[4], code[4];
    if (header.moviOffset < 8 || !source.ReadAt(header.moviOffset - 4, size, 4))
        return false;
    const uint64_t listEnd = header.moviOffset + GetU32(size);
    return source.ReadAt(listEnd + (listEnd & 1), code, 4) && GetU32(code) == kIdx1;
}

}  // namespace

struct CAviReader::Decoder {
    AVFormatContext* format = nullptr;
    int stream = -1;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;    // the picture being received
    AVFrame* picture = nullptr;  // own recordings: the newest decoded picture
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int scalerWidth = 0, scalerHeight = 0;
    AVPixelFormat scalerFormat = AV_PIX_FMT_NONE;
    // Own recordings: the frame whose packet the decoder got last (-1: restart at a key frame)
    // and the frame of the held picture (-1: none).
    int64_t lastSent = -1;
    int64_t pictureFrame = -1;
    // Sequential reading: the end of the stream was reached and the decoder is being drained.
    bool draining = false;
    std::vector<uint8_t> bytes;

    ~Decoder()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&picture);
        av_frame_free(&frame);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }
};

CAviReader::CAviReader() = default;

CAviReader::~CAviReader() { Close(); }

void CAviReader::Close()
{
    m_decoder.reset();
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_source.Reset(nullptr);
    m_header = AviHeaderInfo{};
    m_index = AviStandardIndex{};
    m_recovered = false;
    m_scanned.clear();
}

bool CAviReader::IsAviFileName(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".AVI";
}

void CAviReader::Open(const std::string& path, void* callerValue)
{
    Close();
    m_path = path;
    m_callerValue = callerValue;
    m_aviName = IsAviFileName(path);
    m_fileStatus = m_parseStatus = m_decoderStatus = -1;
    m_totalFrames = 0;
    m_frameRate = 0;
    m_width = m_height = 0;
    m_nextFrame = 0;
    m_problem.clear();

    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        Problem(std::string("the file cannot be opened: ") + std::strerror(errno));
        return;
    }
    m_fileStatus = 0;
    m_source.Reset(m_file);

    std::string problem;
    m_parseStatus = ParseAviHeader(m_source, m_header, problem);
    const bool ownChunks = m_aviName && m_header.hasSettings && m_header.hasDescription && m_header.moviOffset != 0;
    // The writer turns its OpenDML placeholder into the OpenDML header only when it closes the
    // file: an own file without it is a recording that was interrupted. A closed recording
    // whose indexes do not fit the file (its end was lost: a full disk, a cut copy) is read the
    // same way, from its frame data.
    const bool interrupted = m_parseStatus == 0 && ownChunks && !m_header.hasDmlh;
    std::string indexProblem;
    if (m_parseStatus != 0 && ownChunks && m_header.superIndexDamaged) {
        indexProblem = problem;
    } else if (!interrupted && m_parseStatus == 0 && m_header.hasSuperIndex) {
        if (!LoadAviStandardIndex(m_source, m_header, 0, m_index, problem)) {
            if (ownChunks)
                indexProblem = problem;
            else
                m_parseStatus = -1;
        } else if (ownChunks) {
            // Every part's index must be there; a cut file loses the last one first.
            AviStandardIndex probe;
            for (size_t k = 1; k < m_header.parts.size() && indexProblem.empty(); ++k)
                if (!LoadAviStandardIndex(m_source, m_header, int(k), probe, problem))
                    indexProblem = problem;
        }
    }
    AviFrameScan scan;
    if (interrupted || !indexProblem.empty()) {
        ScanAviFrames(m_source, m_header.moviOffset, scan);
        m_scanned = std::move(scan.frames);
        m_recovered = true;
        m_parseStatus = 0;
        m_index = AviStandardIndex{};
        m_header.parts.clear();
        m_header.hasSuperIndex = false;
    }
    if (m_parseStatus != 0)
        m_problem = problem;

    m_decoderStatus = SetUpDecoder();

    if (!IsOpenedOk()) {
        if (m_problem.empty())
            m_problem = "no video stream can be decoded";
        LogLine(__LINE__, "Video file \"%s\" cannot be played: %s", m_path.c_str(), m_problem.c_str());
    } else if (m_parseStatus != 0 && m_aviName) {
        LogLine(__LINE__, "Video file \"%s\" is read as a foreign file: %s", m_path.c_str(), m_problem.c_str());
    } else if (m_recovered && indexProblem.empty()) {
        LogLine(__LINE__,
                "Video file \"%s\" was not closed (the recording was interrupted): recovered %d whole frames "
                "from its frame data%s%s",
                m_path.c_str(), m_totalFrames, scan.stoppedBy.empty() ? "" : "; the rest is cut: ",
                scan.stoppedBy.c_str());
    } else if (m_recovered) {
        LogLine(__LINE__,
                "Video file \"%s\": its index does not fit the file, as when its end was lost (%s): recovered %d "
                "whole frames from its frame data%s%s",
                m_path.c_str(), indexProblem.c_str(), m_totalFrames,
                scan.stoppedBy.empty() ? "" : "; the rest is cut: ", scan.stoppedBy.c_str());
    }
}

int CAviReader::SetUpDecoder()
{
    auto d = std::make_unique<Decoder>();
    if (avformat_open_input(&d->format, m_path.c_str(), nullptr, nullptr) < 0) {
        d->format = nullptr;
        if (m_problem.empty())
            m_problem = "the file is not a video file that can be read";
        return -1;
    }
    if (avformat_find_stream_info(d->format, nullptr) < 0) {
        if (m_problem.empty())
            m_problem = "the streams of the file cannot be read";
        return -1;
    }
    for (unsigned i = 0; i < d->format->nb_streams; ++i) {
        if (d->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            d->stream = int(i);
            break;
        }
    }
    if (d->stream < 0) {
        if (m_problem.empty())
            m_problem = "the file holds no video stream";
        return -1;
    }
    AVStream* st = d->format->streams[d->stream];

    // Frame count: own recordings take the OpenDML count, bounded by the frames the indexes hold.
    int64_t total = 0;
    if (m_recovered) {
        total = int64_t(m_scanned.size());
    } else if (IsOwnRecording()) {
        uint64_t indexed = 0;
        for (const AviPartEntry& p : m_header.parts)
            indexed += p.frames;
        total = int64_t(m_header.hasDmlh ? std::min<uint64_t>(m_header.dmlhTotalFrames, indexed) : indexed);
    } else {
        total = st->nb_frames;
        if (total <= 0 && st->duration > 0 && st->time_base.den > 0 && st->r_frame_rate.den > 0) {
            const __int128 t = __int128(st->duration) * st->time_base.num * st->r_frame_rate.num /
                               st->r_frame_rate.den / st->time_base.den;
            total = int64_t(std::clamp<__int128>(t, 0, INT32_MAX));
        }
        // The stream header's count is only what the header says: a damaged one may claim 2^31
        // frames of a file of five. An AVI's index, when the file holds one, lists every frame
        // chunk the file holds, and any frame takes at least its chunk's 8-byte head (one byte
        // in other containers).
        const bool avi = d->format->iformat && std::strcmp(d->format->iformat->name, "avi") == 0;
        int64_t bound = total;
        const int indexed = avformat_index_get_entries_count(st);
        if (avi && indexed > 0 && HasWholeIndex(m_source, m_header))
            bound = std::min<int64_t>(bound, indexed);
        const int64_t bytes = d->format->pb ? avio_size(d->format->pb) : -1;
        if (bytes > 0)
            bound = std::min<int64_t>(bound, bytes / (avi ? 8 : 1));
        if (bound < total) {
            LogLine(__LINE__, "Video file \"%s\": its stream header gives %lld frames, the file holds at most %lld",
                    m_path.c_str(), static_cast<long long>(total), static_cast<long long>(bound));
            total = bound;
        }
    }
    m_totalFrames = int32_t(std::clamp<int64_t>(total, 0, INT32_MAX));

    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        if (m_problem.empty())
            m_problem = "there is no decoder for the video stream";
        return -1;
    }
    d->context = avcodec_alloc_context3(codec);
    if (!d->context || avcodec_parameters_to_context(d->context, st->codecpar) < 0) {
        if (m_problem.empty())
            m_problem = "the decoder cannot be set up";
        return -1;
    }
    // Decoded pictures come out in step with their packets.
    d->context->thread_count = 1;
    if (avcodec_open2(d->context, codec, nullptr) < 0) {
        if (m_problem.empty())
            m_problem = "the decoder cannot be opened";
        return -1;
    }

    AVRational rate = st->avg_frame_rate;
    if (rate.num == 0 || rate.den == 0)
        rate = st->r_frame_rate;
    double fps = (rate.num != 0 && rate.den != 0) ? av_q2d(rate) : 0.0;
    // A rate above 300 (a file with a bogus time base) or none at all plays at 30.
    if (!(fps > 0.0) || fps > 300.0)
        fps = 30.0;
    m_frameRate = fps;

    m_width = d->context->width;
    m_height = d->context->height;
    if (m_width <= 0 || m_height <= 0) {
        if (m_problem.empty())
            m_problem = "the video stream has no frame size";
        return -1;
    }
    // A size no camera or recording has (a damaged stream format) would make every caller's
    // picture buffer of width x height x 3 bytes huge or overflow.
    if (!plausible::FrameSize(m_width, m_height)) {
        if (m_problem.empty())
            m_problem = "the video stream has a frame size of " + std::to_string(m_width) + " x " +
                        std::to_string(m_height) + ", beyond what a camera or recording has";
        m_width = m_height = 0;
        return -1;
    }

    d->frame = av_frame_alloc();
    d->picture = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (!d->frame || !d->picture || !d->packet) {
        if (m_problem.empty())
            m_problem = "out of memory";
        return -1;
    }
    m_decoder = std::move(d);
    return 0;
}

bool CAviReader::IsOpenedOk() const
{
    if (m_fileStatus != 0 || m_decoderStatus != 0)
        return false;
    // A file carrying the private chunks of an own recording is played only when its structure
    // is sound; other files are played by the decoder alone.
    if (m_parseStatus != 0 && m_aviName && m_header.sawPrivateList)
        return false;
    return !IsOwnRecording() || m_parseStatus == 0;
}

void CAviReader::GetOpenStatus(int32_t status[3]) const
{
    status[0] = m_fileStatus;
    status[1] = m_parseStatus;
    status[2] = m_decoderStatus;
}

bool CAviReader::IsOwnRecording() const
{
    return m_aviName && (m_header.hasSuperIndex || m_recovered) && m_header.hasSettings && m_header.hasDescription;
}

void CAviReader::GetAvihReserved(uint32_t words[4]) const
{
    for (int i = 0; i < 4; ++i)
        words[i] = m_header.avihReserved[i];
}

const uint8_t* CAviReader::GetSettingsData() const
{
    return m_header.hasSettings ? m_header.settings.data() : nullptr;
}

int32_t CAviReader::GetSettingsSize() const
{
    return m_header.hasSettings ? int32_t(m_header.settings.size()) : -1;
}

const uint8_t* CAviReader::GetDescriptionData() const
{
    return m_header.hasDescription ? m_header.description.data() : nullptr;
}

int32_t CAviReader::GetDescriptionSize() const
{
    return m_header.hasDescription ? int32_t(m_header.description.size()) : -1;
}

void CAviReader::Problem(const std::string& text)
{
    m_problem = text;
    LogLine(__LINE__, "Video file \"%s\": %s", m_path.c_str(), text.c_str());
}

bool CAviReader::LocateFrame(int64_t i, FrameRef& ref)
{
    if (m_recovered) {
        if (i < 0 || uint64_t(i) >= m_scanned.size()) {
            Problem("frame " + std::to_string(i) + " is not in the recovered frame data");
            return false;
        }
        const AviScannedFrame& f = m_scanned[size_t(i)];
        ref.number = i;
        ref.dataOffset = f.dataOffset;
        ref.size = f.size;
        ref.key = f.key;
        return true;
    }
    size_t k = 0;
    while (k < m_header.parts.size() &&
           !(uint64_t(i) >= m_header.parts[k].startFrame &&
             uint64_t(i) < m_header.parts[k].startFrame + m_header.parts[k].frames))
        ++k;
    if (k == m_header.parts.size()) {
        Problem("frame " + std::to_string(i) + " is in no indexed part");
        return false;
    }
    if (m_index.number != int(k)) {
        std::string problem;
        if (!LoadAviStandardIndex(m_source, m_header, int(k), m_index, problem)) {
            m_index = AviStandardIndex{};
            Problem(problem);
            return false;
        }
    }
    const size_t j = size_t(uint64_t(i) - m_header.parts[k].startFrame);
    ref.number = i;
    ref.dataOffset = m_index.baseOffset + m_index.offsets[j];
    ref.size = m_index.sizes[j] & ~kDeltaFrameBit;
    ref.key = (m_index.sizes[j] & kDeltaFrameBit) == 0;
    return true;
}

int CAviReader::ReadFrame(uint8_t* bgr, uint8_t* data, int32_t dataCapacity, int32_t* dataSize, int32_t frame)
{
    if (dataSize)
        *dataSize = 0;
    if (!IsOpenedOk() || !IsOwnRecording() || frame < 0 || frame >= m_totalFrames)
        return kReadNoFrame;
    FrameRef ref;
    if (!LocateFrame(frame, ref))
        return kReadDamaged;
    if (bgr) {
        const int r = ReadOwnPicture(bgr, frame);
        if (r != kReadOk)
            return r;
    }
    m_nextFrame = int64_t(frame) + 1;
    return ReadOwnFrameData(data, dataCapacity, dataSize, ref);
}

int CAviReader::ReadFrameData(uint8_t* data, int32_t dataCapacity, int32_t* dataSize, int32_t frame)
{
    if (dataSize)
        *dataSize = 0;
    if (!IsOpenedOk() || !IsOwnRecording() || frame < 0 || frame >= m_totalFrames)
        return kReadNoFrame;
    FrameRef ref;
    if (!LocateFrame(frame, ref))
        return kReadDamaged;
    m_nextFrame = int64_t(frame) + 1;
    return ReadOwnFrameData(data, dataCapacity, dataSize, ref);
}

int CAviReader::ReadNextFrameData(uint8_t* data, int32_t dataCapacity, int32_t* dataSize)
{
    if (dataSize)
        *dataSize = 0;
    if (!IsOwnRecording() || m_nextFrame >= m_totalFrames)
        return kReadNoFrame;
    return ReadFrameData(data, dataCapacity, dataSize, int32_t(m_nextFrame));
}

int CAviReader::ReadOwnFrameData(uint8_t* data, int32_t dataCapacity, int32_t* dataSize, const FrameRef& ref)
{
    // The per-frame data chunk follows the video chunk's data (padded to an even size).
    const uint64_t at = ref.dataOffset + ref.size + (ref.size & 1);
    uint8_t h[8];
    if (!m_source.ReadAt(at, h, 8) || GetU32(h) != k01qk) {
        Problem("the per-frame data of frame " + std::to_string(ref.number) + " is missing");
        return kReadDamaged;
    }
    const uint32_t size = GetU32(h + 4);
    if (uint64_t(size) > m_source.Size() - (at + 8)) {
        Problem("the per-frame data of frame " + std::to_string(ref.number) + " runs past the end of the file");
        return kReadDamaged;
    }
    if (!data)
        return kReadOk;
    if (dataCapacity < 0 || size > uint32_t(dataCapacity)) {
        Problem("the per-frame data of frame " + std::to_string(ref.number) + " holds " + std::to_string(size) +
                " bytes, more than the " + std::to_string(dataCapacity) + " expected");
        return kReadDamaged;
    }
    if (!m_source.ReadAt(at + 8, data, size)) {
        Problem("the per-frame data of frame " + std::to_string(ref.number) + " cannot be read");
        return kReadDamaged;
    }
    if (dataSize)
        *dataSize = int32_t(size);
    return kReadOk;
}

bool CAviReader::ReadPacketBytes(const FrameRef& ref, std::vector<uint8_t>& bytes)
{
    if (ref.size > kMaxVideoChunk) {
        Problem("the video chunk of frame " + std::to_string(ref.number) + " claims " + std::to_string(ref.size) +
                " bytes");
        return false;
    }
    bytes.resize(ref.size + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memset(bytes.data() + ref.size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    if (!m_source.ReadAt(ref.dataOffset, bytes.data(), ref.size)) {
        Problem("the video chunk of frame " + std::to_string(ref.number) + " cannot be read");
        return false;
    }
    return true;
}

int CAviReader::ReadOwnPicture(uint8_t* bgr, int64_t i)
{
    Decoder& d = *m_decoder;
    if (d.pictureFrame == i)
        return ConvertPicture(bgr);

    FrameRef target;
    if (!LocateFrame(i, target))
        return kReadDamaged;

    // The frames to decode: only this one when the decoder stands right before it, else from
    // the nearest key frame before it (which may lie in an earlier part).
    std::vector<FrameRef> run{target};
    if (d.lastSent < 0 || d.lastSent != i - 1) {
        FrameRef r = target;
        int64_t j = i;
        while (!r.key && j > 0 && i - j < kMaxKeyDistance) {
            --j;
            if (!LocateFrame(j, r))
                return kReadDamaged;
            run.push_back(r);
        }
        std::reverse(run.begin(), run.end());
        avcodec_flush_buffers(d.context);
        d.lastSent = -1;
    }

    bool gotPicture = false;
    auto receiveAll = [&] {
        while (avcodec_receive_frame(d.context, d.frame) == 0) {
            av_frame_unref(d.picture);
            av_frame_move_ref(d.picture, d.frame);
            const int64_t n = PictureNumber(d.picture);
            d.pictureFrame = n == AV_NOPTS_VALUE ? d.lastSent : n;
            gotPicture = true;
        }
    };

    for (const FrameRef& ref : run) {
        d.lastSent = ref.number;
        if (ref.size == 0)
            continue;  // a frame the encoder could not store: nothing to decode
        if (!ReadPacketBytes(ref, d.bytes)) {
            d.lastSent = -1;
            return kReadDamaged;
        }
        av_packet_unref(d.packet);
        d.packet->data = d.bytes.data();
        d.packet->size = int(ref.size);
        d.packet->pts = d.packet->dts = ref.number;
        d.packet->flags = ref.key ? AV_PKT_FLAG_KEY : 0;
        int r = avcodec_send_packet(d.context, d.packet);
        if (r == AVERROR(EAGAIN)) {
            receiveAll();
            r = avcodec_send_packet(d.context, d.packet);
        }
        d.packet->data = nullptr;
        d.packet->size = 0;
        receiveAll();
    }
    if (d.pictureFrame != i) {
        // The picture may still be inside the decoder: drain it (the next read restarts at a
        // key frame).
        avcodec_send_packet(d.context, nullptr);
        receiveAll();
        avcodec_flush_buffers(d.context);
        d.lastSent = -1;
    }
    if (!gotPicture) {
        d.pictureFrame = -1;
        Problem("frame " + std::to_string(i) + " gives no picture");
        return kReadDamaged;
    }
    // When frame i itself holds no picture (an empty chunk), the newest picture before it stands.
    d.pictureFrame = i;
    return ConvertPicture(bgr);
}

int CAviReader::ReadNextFrame(uint8_t* bgr)
{
    if (!IsOpenedOk())
        return kReadNoFrame;
    if (IsOwnRecording()) {
        if (m_nextFrame >= m_totalFrames)
            return kReadNoFrame;
        const int r = ReadOwnPicture(bgr, m_nextFrame);
        if (r == kReadOk)
            ++m_nextFrame;
        return r;
    }

    Decoder& d = *m_decoder;
    for (int packets = 0; packets < kMaxPacketsPerPicture;) {
        int r = avcodec_receive_frame(d.context, d.frame);
        if (r == 0) {
            av_frame_unref(d.picture);
            av_frame_move_ref(d.picture, d.frame);
            return ConvertPicture(bgr);
        }
        if (r == AVERROR_EOF || d.draining)
            return kReadNoFrame;
        r = av_read_frame(d.format, d.packet);
        if (r < 0) {
            d.draining = true;
            avcodec_send_packet(d.context, nullptr);
            continue;
        }
        if (d.packet->stream_index == d.stream) {
            ++packets;
            avcodec_send_packet(d.context, d.packet);  // a damaged packet is skipped
        }
        av_packet_unref(d.packet);
    }
    Problem("no picture after " + std::to_string(kMaxPacketsPerPicture) + " packets");
    return kReadDamaged;
}

int CAviReader::ConvertPicture(uint8_t* bgr)
{
    Decoder& d = *m_decoder;
    const AVFrame* f = d.picture;
    if (!bgr)
        return kReadOk;
    bool fullRange = false;
    const AVPixelFormat format = PlainFormat(AVPixelFormat(f->format), fullRange);
    if (!d.scaler || d.scalerWidth != f->width || d.scalerHeight != f->height || d.scalerFormat != format) {
        sws_freeContext(d.scaler);
        d.scaler = sws_getContext(f->width, f->height, format, m_width, m_height, AV_PIX_FMT_BGR24, SWS_POINT,
                                  nullptr, nullptr, nullptr);
        if (!d.scaler) {
            Problem("the picture converter cannot be created");
            return kReadNoScaler;
        }
        if (fullRange) {
            int* inv = nullptr;
            int* table = nullptr;
            int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
            if (sws_getColorspaceDetails(d.scaler, &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                                         &saturation) >= 0)
                sws_setColorspaceDetails(d.scaler, inv, 1, table, dstRange, brightness, contrast, saturation);
        }
        d.scalerWidth = f->width;
        d.scalerHeight = f->height;
        d.scalerFormat = format;
    }
    uint8_t* dst[4] = {bgr, nullptr, nullptr, nullptr};
    const int dstStride[4] = {m_width * 3, 0, 0, 0};
    sws_scale(d.scaler, f->data, f->linesize, 0, f->height, dst, dstStride);
    return kReadOk;
}
