#include "vantor3/recording/aviwriter.h"

#include "platform/win/files.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/recording/avibytes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

using namespace avi;

namespace {

constexpr int kMaxFrameSide = 16384;

// Logs one line through the application's logger.
void LogLine(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogLine(int line, const char* format, ...)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("aviwriter", line, 0);
    va_list args;
    va_start(args, format);
    log.LogV(format, args);
    va_end(args);
}

// An encoder set-up failure: the message goes to stderr, as it always did, and to the log.
void SetUpFailure(int line, const char* message)
{
    std::fputs(message, stderr);
    std::string text(message);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    LogLine(line, "AVI writer: %s", text.c_str());
}

AVPixelFormat InputFormatOf(int32_t inputPixelFormat)
{
    switch (inputPixelFormat) {
    case 0:
    case 1:
        return AV_PIX_FMT_BGR24;
    case 2:
        return AV_PIX_FMT_UYVY422;
    case 3:
        return AV_PIX_FMT_UYVY422;  // expanded to 4:2:2 first
    default:
        return AV_PIX_FMT_NONE;
    }
}

// Bytes of one input frame's row and of the whole frame.
int InputStride(int32_t inputPixelFormat, int width)
{
    switch (inputPixelFormat) {
    case 0:
    case 1:
        return width * 3;
    case 2:
        return width * 2;
    case 3:
        return width * 3 / 2;
    default:
        return 0;
    }
}

// 4:1:1 groups U Y0 Y1 V Y2 Y3 become U Y0 V Y1 U Y2 V Y3 (UYVY, each chroma pair used twice).
void ExpandYuv411ToUyvy(const uint8_t* src, size_t groups, uint8_t* dst)
{
    for (size_t g = 0; g < groups; ++g, src += 6, dst += 8) {
        const uint8_t u = src[0], y0 = src[1], y1 = src[2], v = src[3], y2 = src[4], y3 = src[5];
        dst[0] = u;
        dst[1] = y0;
        dst[2] = v;
        dst[3] = y1;
        dst[4] = u;
        dst[5] = y2;
        dst[6] = v;
        dst[7] = y3;
    }
}

}  // namespace

// The libavcodec objects of one open file.
struct CAviWriter::Encoder {
    AVCodecContext* context = nullptr;
    AVFrame* picture = nullptr;  // planar YUV 4:2:0
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int inputFormat = 2;
    int inputStride = 0;
    int64_t framesEncoded = 0;
    std::vector<uint8_t> expanded;  // 4:1:1 input widened to UYVY
    std::vector<uint8_t> chunk;  // the packet rounded up to an even size

    ~Encoder()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&context);
    }
};

CAviWriter::CAviWriter() = default;

CAviWriter::~CAviWriter() { Release(); }

int CAviWriter::Open(const std::string& path, const AviEncoderSettings& settings, int64_t settingsSize,
                     const uint8_t* settingsData, int64_t descriptionSize, const uint8_t* descriptionData,
                     int32_t frameDataSize)
{
    if (m_file)
        Close();
    m_hasState = false;

    if (settingsSize < 0 || settingsSize > int64_t(UINT32_MAX / 2) || (settingsSize > 0 && !settingsData) ||
        descriptionSize < 0 || descriptionSize > int64_t(UINT32_MAX / 2) ||
        (descriptionSize > 0 && !descriptionData) || frameDataSize < 0) {
        LogLine(__LINE__, "AVI writer: the settings, description or frame data size is not valid (%lld, %lld, %d)",
                (long long)settingsSize, (long long)descriptionSize, frameDataSize);
        return 1;
    }

    // Encoder first: a file is created only for a recording that can be encoded.
    if (SetUpEncoder(path, settings) != 0) {
        FreeEncoder();
        return 1;
    }

    // Session paths may carry "\\" folders; the file system takes the native form.
    std::FILE* file = std::fopen(win::ToNativePath(path.c_str()).c_str(), "wb");
    if (!file) {
        LogLine(__LINE__, "AVI writer: cannot create \"%s\": %s", path.c_str(), std::strerror(errno));
        FreeEncoder();
        return 1;
    }

    m_file = file;
    m_path = path;
    m_hasState = true;
    m_writeFailed = false;
    m_partCount = 0;
    m_offset = 0;
    m_videoChunks = 0;
    m_partOneFrames = 0;
    m_entryCount = 0;
    m_frameDataSize = uint32_t(frameDataSize);
    m_indexLimitLogged = false;

    WriteHeaders(settings, settingsData, uint32_t(settingsSize), descriptionData, uint32_t(descriptionSize));
    Flush();
    if (m_writeFailed) {
        std::fclose(m_file);
        m_file = nullptr;
        m_hasState = false;
        FreeEncoder();
        return 1;
    }
    return 0;
}

int CAviWriter::SetUpEncoder(const std::string& path, const AviEncoderSettings& settings)
{
    (void)path;
    const int w = settings.width;
    const int h = settings.height;
    const AVPixelFormat inputFormat = InputFormatOf(settings.inputPixelFormat);
    if (settings.codecIndex != 0 || inputFormat == AV_PIX_FMT_NONE || w <= 0 || h <= 0 || w > kMaxFrameSide ||
        h > kMaxFrameSide || !(settings.frameRate > 0.0f) || !std::isfinite(settings.frameRate) ||
        settings.bitRate <= 0 || settings.gopSize < 0 || (settings.inputPixelFormat == 2 && w % 2 != 0) ||
        (settings.inputPixelFormat == 3 && w % 4 != 0)) {
        LogLine(__LINE__,
                "AVI writer: encoder settings not usable (codec %d, input format %d, %dx%d, %.3f fps, "
                "bit rate %d, GOP %d)",
                settings.codecIndex, settings.inputPixelFormat, w, h, double(settings.frameRate), settings.bitRate,
                settings.gopSize);
        return 1;
    }

    m_encoder = std::make_unique<Encoder>();
    Encoder& e = *m_encoder;
    e.inputFormat = settings.inputPixelFormat;
    e.inputStride = InputStride(settings.inputPixelFormat, w);
    if (settings.inputPixelFormat == 3)
        e.expanded.resize(size_t(w) * size_t(h) * 2);

    e.picture = av_frame_alloc();
    if (!e.picture) {
        SetUpFailure(__LINE__, "Could not allocate picture\n");
        return 1;
    }
    e.picture->format = AV_PIX_FMT_YUV420P;
    e.picture->width = w;
    e.picture->height = h;
    if (av_frame_get_buffer(e.picture, 32) < 0) {
        SetUpFailure(__LINE__, "Could not allocate picture\n");
        return 1;
    }
    e.packet = av_packet_alloc();
    if (!e.packet) {
        SetUpFailure(__LINE__, "Memory error\n");
        return 1;
    }

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) {
        SetUpFailure(__LINE__, "codec not found\n");
        return 1;
    }
    e.context = avcodec_alloc_context3(codec);
    if (!e.context) {
        SetUpFailure(__LINE__, "Could not alloc stream\n");
        return 1;
    }
    AVCodecContext* c = e.context;
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->codec_id = AV_CODEC_ID_MPEG4;
    c->codec_tag = kFMP4;
    c->bit_rate = settings.bitRate;
    c->width = w;
    c->height = h;
    // The time base is the closest fraction to one frame period. MPEG-4 part 2 allows time-base
    // denominators up to 65535, so a rate whose best fraction needs more (a float rate such as
    // 29.97 comes close to that) takes the best fraction within that bound instead.
    AVRational tb = av_d2q(1.0 / double(settings.frameRate), 1001000);
    if (tb.den > 65535 || tb.num <= 0)
        tb = av_d2q(1.0 / double(settings.frameRate), 65535);
    c->time_base = tb;
    c->framerate = AVRational{tb.den, tb.num};
    c->gop_size = settings.gopSize;
    c->max_b_frames = 0;  // one packet per frame, none delayed
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One writer thread encodes one source; the encoder adds no threads of its own.
    c->thread_count = 1;
    // The container is always RIFF AVI, whose stream format carries no codec extradata: the
    // stream headers stay in the stream (no global-header flag), whatever the file name.
    if (avcodec_open2(c, codec, nullptr) < 0) {
        SetUpFailure(__LINE__, "could not open codec\n");
        return 1;
    }
    if (c->max_b_frames != 0 || c->has_b_frames != 0) {
        SetUpFailure(__LINE__, "could not open codec\n");
        return 1;
    }

    e.scaler = sws_getContext(w, h, inputFormat, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!e.scaler) {
        SetUpFailure(__LINE__, "Could not allocate picture\n");
        return 1;
    }
    return 0;
}

void CAviWriter::FreeEncoder() { m_encoder.reset(); }

void CAviWriter::WriteHeaders(const AviEncoderSettings& settings, const uint8_t* settingsData,
                              uint32_t settingsSize, const uint8_t* descriptionData, uint32_t descriptionSize)
{
    const AVCodecContext* c = m_encoder->context;
    const uint32_t w = uint32_t(settings.width);
    const uint32_t h = uint32_t(settings.height);
    const uint32_t num = uint32_t(c->time_base.num);
    const uint32_t den = uint32_t(c->time_base.den);

    // 1. RIFF "AVI ".
    m_riffStart = BeginList(kRIFF, kAVI);
    m_partCount = 1;

    // 2. LIST "hdrl".
    const uint64_t hdrl = BeginList(kLIST, kHdrl);

    // 3. avih.
    {
        ByteBlock b;
        b.Code(kAvih);
        b.U32(56);
        b.U32(uint32_t(uint64_t(1000000) * num / den));  // dwMicroSecPerFrame
        b.U32(uint32_t(settings.bitRate / 8));           // dwMaxBytesPerSec
        b.U32(0);                                        // dwPaddingGranularity
        b.U32(0x910);                                    // has index, interleaved, trust chunk type
        m_avihTotalFramesAt = m_offset + b.size();
        b.U32(0);  // dwTotalFrames (patched)
        b.U32(0);  // dwInitialFrames
        b.U32(1);  // dwStreams
        b.U32(w * h * 3);  // dwSuggestedBufferSize
        b.U32(w);
        b.U32(h);
        b.U32(4);  // dwReserved: the file format version the reader hands on
        b.U32(0);
        b.U32(0);
        b.U32(0);
        Put(b.data(), b.size());
    }

    // 4. LIST "strl": strh, strf, super-index placeholder.
    const uint64_t strl = BeginList(kLIST, kStrl);
    {
        ByteBlock b;
        b.Code(kStrh);
        b.U32(56);
        b.Code(kVids);
        b.Code(kFMP4);
        b.U32(0);  // dwFlags
        b.U16(0);  // wPriority
        b.U16(0);  // wLanguage
        b.U32(0);  // dwInitialFrames
        b.U32(num);  // dwScale
        b.U32(den);  // dwRate
        b.U32(0);    // dwStart
        m_strhLengthAt = m_offset + b.size();
        b.U32(0);  // dwLength (patched)
        b.U32(w * h * 3);   // dwSuggestedBufferSize
        b.U32(0xFFFFFFFFu);  // dwQuality
        b.U32(0);            // dwSampleSize
        b.U16(0);            // rcFrame left, top, right, bottom
        b.U16(0);
        b.I16(int16_t(w));
        b.I16(int16_t(h));

        b.Code(kStrf);
        b.U32(40);
        b.U32(40);  // biSize
        b.I32(int32_t(w));
        b.I32(int32_t(h));
        b.U16(1);   // biPlanes
        b.U16(24);  // biBitCount
        b.Code(kFMP4);
        b.U32(w * h);  // biSizeImage
        b.Zeros(16);   // pels per metre, colours used, colours important

        b.Code(kJUNK);
        b.U32(kSuperIndexPayload);
        m_superIndexStart = m_offset + b.size();
        b.U16(4);  // wLongsPerEntry
        b.U8(0);   // bIndexSubType
        b.U8(0);   // bIndexType: index of indexes
        b.U32(0);  // nEntriesInUse
        b.Code(k00dc);
        b.Zeros(kSuperIndexPayload - 12);
        Put(b.data(), b.size());
    }
    EndChunk(strl);

    // 5. LIST "NRVN" with the settings and the per-frame description. Each is stored as one or
    // more chunks of the same code, none larger than kPrivateChunkLimit (other readers give up
    // the header at a chunk over 1,000,000 bytes); an odd-sized chunk gets its pad byte.
    const uint64_t nrvn = BeginList(kLIST, kNRVN);
    auto putPieces = [this](uint32_t code, const uint8_t* data, uint32_t size) {
        uint32_t done = 0;
        do {
            const uint32_t piece = std::min(size - done, kPrivateChunkLimit);
            ByteBlock b;
            b.Code(code);
            b.U32(piece);
            Put(b.data(), b.size());
            Put(data ? data + done : nullptr, piece);
            if (piece & 1) {
                const uint8_t pad = 0;
                Put(&pad, 1);
            }
            done += piece;
        } while (done < size);
    };
    putPieces(kNVST, settingsData, settingsSize);
    putPieces(kNVDN, descriptionData, descriptionSize);
    EndChunk(nrvn);

    // 6. OpenDML placeholder (inside "hdrl").
    {
        ByteBlock b;
        b.Code(kJUNK);
        b.U32(kOdmlPayload);
        m_odmlStart = m_offset + b.size();
        b.Code(kOdml);
        b.Code(kDmlh);
        b.U32(248);
        b.Zeros(248);
        Put(b.data(), b.size());
    }

    // 7. End "hdrl", open the first "movi".
    EndChunk(hdrl);
    const uint64_t movi = BeginList(kLIST, kMovi);
    m_moviStart = movi;
    m_firstDataStart = m_offset;
    m_lastWriteEnd = m_offset;
}

int CAviWriter::WriteFrame(const uint8_t* pixels, const uint8_t* frameData)
{
    if (!m_file || !m_encoder) {
        return -1;
    }
    Encoder& e = *m_encoder;
    AVCodecContext* c = e.context;

    // 1. Convert into the 4:2:0 picture.
    uint32_t flags = 0;
    const uint8_t* chunkData = nullptr;
    uint32_t chunkSize = 0;
    bool encoded = false;
    if (pixels && av_frame_make_writable(e.picture) >= 0) {
        const uint8_t* src[4] = {pixels, nullptr, nullptr, nullptr};
        int srcStride[4] = {e.inputStride, 0, 0, 0};
        if (e.inputFormat == 3) {
            ExpandYuv411ToUyvy(pixels, size_t(c->width) * size_t(c->height) / 4, e.expanded.data());
            src[0] = e.expanded.data();
            srcStride[0] = c->width * 2;
        }
        sws_scale(e.scaler, src, srcStride, 0, c->height, e.picture->data, e.picture->linesize);
        e.picture->pts = e.framesEncoded;

        // 2. Encode: exactly one packet per picture (no B-frames, no delay).
        if (avcodec_send_frame(c, e.picture) >= 0) {
            const int r = avcodec_receive_packet(c, e.packet);
            if (r >= 0 && e.packet->size > 0) {
                const size_t even = size_t(e.packet->size + 1) & ~size_t(1);
                e.chunk.assign(e.packet->data, e.packet->data + e.packet->size);
                e.chunk.resize(even, 0);
                chunkData = e.chunk.data();
                chunkSize = uint32_t(even);
                flags = (e.packet->flags & AV_PKT_FLAG_KEY) ? kKeyFrameFlag : 0;
                encoded = true;
                ++e.framesEncoded;
            }
            if (r >= 0)
                av_packet_unref(e.packet);
            // A second packet for one picture would break the "00dc"/"01qk" pairing.
            while (avcodec_receive_packet(c, e.packet) >= 0) {
                LogLine(__LINE__, "AVI writer: the encoder returned a delayed packet; it is dropped");
                av_packet_unref(e.packet);
            }
        }
    }
    if (!encoded)
        LogLine(__LINE__, "AVI writer: frame %u could not be encoded; an empty video chunk is written",
                m_videoChunks);

    // 3. The video chunk, then the per-frame data chunk.
    WriteChunk(chunkData, chunkSize, flags, 0);
    WriteChunk(frameData, frameData ? m_frameDataSize : 0, 0, 1);

    // 4. Offset after the last write.
    m_lastWriteEnd = m_offset;
    return m_writeFailed ? -1 : 0;
}

int CAviWriter::WriteChunk(const uint8_t* data, uint32_t size, uint32_t flags, int stream)
{
    if (stream == 0) {
        if (m_offset - m_riffStart > m_partSizeLimit)
            StartNewPart();
        const IndexEntry entry{flags, uint32_t(m_offset - m_moviStart), size};
        if (!AppendIndexEntry(entry)) {
            LogLine(__LINE__, "AVI writer: no memory for the index of frame %u; the frame is not stored",
                    m_videoChunks);
            return -1;
        }
        ++m_videoChunks;
        if (m_partCount == 1)
            m_partOneFrames = m_videoChunks;
    }
    ByteBlock header;
    header.Code(stream == 0 ? k00dc : k01qk);
    header.U32(size);
    Put(header.data(), header.size());
    Put(data, size);
    if (size & 1) {
        const uint8_t pad = 0;
        Put(&pad, 1);
    }
    Flush();
    return m_writeFailed ? -1 : 0;
}

void CAviWriter::StartNewPart()
{
    WriteStandardIndex();
    EndChunk(m_moviStart);
    if (m_partCount == 1)
        WriteLegacyIndex();
    EndChunk(m_riffStart);

    m_riffStart = BeginList(kRIFF, kAVIX);
    m_moviStart = BeginList(kLIST, kMovi);
    ++m_partCount;
    m_entryCount = 0;
}

void CAviWriter::WriteStandardIndex()
{
    if (m_partCount > kSuperIndexEntries) {
        if (!m_indexLimitLogged) {
            LogLine(__LINE__, "AVI writer: \"%s\" has more than %u parts; the later parts are not indexed",
                    m_path.c_str(), kSuperIndexEntries);
            m_indexLimitLogged = true;
        }
        return;
    }
    const uint32_t entries = uint32_t(EntryCount());
    const uint64_t ixStart = m_offset;
    ByteBlock b;
    b.Code(kIx00);
    b.U32(entries * 8 + 24);
    b.U16(2);  // wLongsPerEntry
    b.U8(0);   // bIndexSubType
    b.U8(1);   // bIndexType: index of chunks
    b.U32(entries);
    b.Code(k00dc);
    b.U64(m_moviStart);  // qwBaseOffset
    b.U32(0);            // dwReserved
    for (uint32_t i = 0; i < entries; ++i) {
        const IndexEntry& e = Entry(i);
        b.U32(e.offset + 8);
        b.U32(e.length | ((e.flags & kKeyFrameFlag) ? 0 : kDeltaFrameBit));
    }
    Put(b.data(), b.size());
    const uint64_t ixEnd = m_offset;

    // Turn the placeholder into the super index and add this part's entry.
    uint8_t code[4];
    PutU32At(code, kIndx);
    PatchBytes(m_superIndexStart - 8, code, 4);
    PatchU32(m_superIndexStart + 4, m_partCount);
    uint8_t entry[16];
    PutU64At(entry, ixStart);
    PutU32At(entry + 8, uint32_t(ixEnd - ixStart));
    PutU32At(entry + 12, entries);
    PatchBytes(m_superIndexStart + 24 + 16 * uint64_t(m_partCount - 1), entry, 16);
    Flush();
}

void CAviWriter::WriteLegacyIndex()
{
    const uint64_t start = BeginChunk(kIdx1);
    ByteBlock b;
    const size_t n = EntryCount();
    for (size_t i = 0; i < n; ++i) {
        const IndexEntry& e = Entry(i);
        b.Code(k00dc);
        b.U32((e.flags & kKeyFrameFlag) ? kKeyFrameFlag : 0);
        b.U32(e.offset);
        b.U32(e.length);
        if (b.size() >= 65536) {
            Put(b.data(), b.size());
            b.clear();
        }
    }
    Put(b.data(), b.size());
    EndChunk(start);
    UpdateFrameCounters();
}

void CAviWriter::UpdateFrameCounters()
{
    PatchU32(m_strhLengthAt, m_videoChunks);
    // avih counts the frames of the first part; dmlh those of the whole file.
    PatchU32(m_avihTotalFramesAt, m_partOneFrames);
}

int CAviWriter::Close()
{
    FreeEncoder();
    if (!m_file)
        return 0;

    WriteStandardIndex();
    EndChunk(m_moviStart);
    if (m_partCount == 1)
        WriteLegacyIndex();
    EndChunk(m_riffStart);

    uint8_t list[4];
    PutU32At(list, kLIST);
    PatchBytes(m_odmlStart - 8, list, 4);
    PatchU32(m_odmlStart + 12, m_videoChunks);
    UpdateFrameCounters();

    m_clusters.clear();
    m_entryCount = 0;
    Flush();
    if (std::fclose(m_file) != 0)
        Fail("closing");
    m_file = nullptr;
    return m_writeFailed ? -1 : 0;
}

uint64_t CAviWriter::GetDataBytesWritten() const
{
    if (!m_hasState)
        return 0;
    return m_lastWriteEnd - m_firstDataStart;
}

void CAviWriter::Release()
{
    if (m_file)
        Close();
    FreeEncoder();
    m_clusters.clear();
    m_entryCount = 0;
    m_hasState = false;
    m_offset = m_lastWriteEnd = m_firstDataStart = 0;
}

bool CAviWriter::AppendIndexEntry(const IndexEntry& entry)
{
    const size_t cluster = m_entryCount / kIndexClusterEntries;
    if (cluster >= m_clusters.size()) {
        try {
            m_clusters.push_back(std::make_unique<IndexEntry[]>(kIndexClusterEntries));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    m_clusters[cluster][m_entryCount % kIndexClusterEntries] = entry;
    ++m_entryCount;
    return true;
}

const CAviWriter::IndexEntry& CAviWriter::Entry(size_t i) const
{
    return m_clusters[i / kIndexClusterEntries][i % kIndexClusterEntries];
}

void CAviWriter::Put(const void* data, size_t size)
{
    if (size == 0)
        return;
    if (!m_writeFailed && (!data || std::fwrite(data, 1, size, m_file) != size))
        Fail("writing");
    m_offset += size;
}

uint64_t CAviWriter::BeginChunk(uint32_t fourcc)
{
    ByteBlock b;
    b.Code(fourcc);
    b.U32(0);
    Put(b.data(), b.size());
    return m_offset;
}

uint64_t CAviWriter::BeginList(uint32_t fourcc, uint32_t type)
{
    const uint64_t start = BeginChunk(fourcc);
    ByteBlock b;
    b.Code(type);
    Put(b.data(), b.size());
    return start;
}

void CAviWriter::EndChunk(uint64_t payloadStart)
{
    PatchU32(payloadStart - 4, uint32_t(m_offset - payloadStart));
}

void CAviWriter::PatchU32(uint64_t at, uint32_t value)
{
    uint8_t bytes[4];
    PutU32At(bytes, value);
    PatchBytes(at, bytes, 4);
}

void CAviWriter::PatchBytes(uint64_t at, const uint8_t* data, size_t size)
{
    if (m_writeFailed)
        return;
    if (::fseeko(m_file, off_t(at), SEEK_SET) != 0 || std::fwrite(data, 1, size, m_file) != size ||
        ::fseeko(m_file, off_t(m_offset), SEEK_SET) != 0)
        Fail("back-patching");
}

void CAviWriter::Flush()
{
    if (!m_writeFailed && std::fflush(m_file) != 0)
        Fail("writing");
}

void CAviWriter::Fail(const char* what)
{
    if (m_writeFailed)
        return;
    m_writeFailed = true;
    const int err = errno;
    LogLine(__LINE__, "AVI writer: error %s \"%s\": %s", what, m_path.c_str(), std::strerror(err));
}
