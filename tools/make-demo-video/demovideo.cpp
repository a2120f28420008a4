#include "tools/make-demo-video/demovideo.h"

#include "platform/rig/scene_arena.h"
#include "platform/rig/scene_fiber.h"
#include "vantor3/recording/aviwriter.h"
#include "vantor3/formats/bytes.h"
#include "vantor3/formats/dynheader.h"
#include "vantor3/formats/records.h"
#include "vantor3/formats/recordset.h"

#include <span>
#include <vector>

namespace demovideo {
namespace {

// The settings chunk of one view: the common records, then the view's own record.
std::vector<uint8_t> SettingsChunk(int view, int sources, int fps, int trackingMode, int viewRole)
{
    settings::MemoryStream stream(1024);
    settings::Rec1000 common;
    common.versionNumber = 4;
    common.numberOfSources = sources;
    common.cameraFramerate = fps;
    common.trackingMode = trackingMode;
    SettingsRecordSet::WriteRecord(stream, common);
    settings::Rec1001 compression;
    SettingsRecordSet::WriteRecord(stream, compression);
    settings::Rec1004 info;
    info.viewNum = view;
    info.srcType = 0;
    SettingsRecordSet::WriteRecord(stream, info);
    if (viewRole >= 0) {
        settings::Rec1099 role;
        role.viewNumber = view;
        role.viewRole = viewRole;
        SettingsRecordSet::WriteRecord(stream, role);
    }
    std::vector<uint8_t> bytes;
    settings::ReadStreamContents(stream, bytes);
    return bytes;
}

struct Video {
    CAviWriter writer;
    DynHeader header;
    std::vector<uint8_t> frameData;
};

bool OpenVideo(Video& v, const std::filesystem::path& path, int w, int h, int fps, const std::vector<uint8_t>& settings,
               std::string& problem)
{
    v.header.MakeBuffers4DynValues();
    const std::vector<uint8_t> description = v.header.BuildHeader();
    v.frameData.assign(v.header.BlockSize(), 0);
    AviEncoderSettings s;
    s.inputPixelFormat = 0;  // BGR
    s.frameRate = static_cast<float>(fps);
    s.width = w;
    s.height = h;
    if (v.writer.Open(path.string(), s, static_cast<int64_t>(settings.size()), settings.data(),
                      static_cast<int64_t>(description.size()), description.data(),
                      static_cast<int32_t>(v.header.BlockSize())) != 0) {
        problem = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool WriteVideoFrame(Video& v, const std::vector<uint8_t>& bgr, std::string& problem)
{
    v.header.StoreValues(std::span<uint8_t>(v.frameData));
    if (v.writer.WriteFrame(bgr.data(), v.frameData.data()) != 0) {
        problem = "a frame cannot be written";
        return false;
    }
    return true;
}

} // namespace

Result Write(const Options& o)
{
    Result r;
    r.behaviourFile = o.folder / kBehaviourFileName;
    r.fiberFile = o.folder / kFiberFileName;
    if (o.frames < 1 || o.framesPerSecond < 1) {
        r.problem = "the frame count and the frame rate must be at least 1";
        return r;
    }

    rig::ArenaSceneOptions ao;
    ao.width = kBehaviourWidth;
    ao.height = kBehaviourHeight;
    ao.seed = o.seed;
    ao.framesPerSecond = o.framesPerSecond;
    const rig::ArenaScene arena(ao);
    rig::FiberSceneOptions fo;
    fo.seed = o.seed + 1;
    fo.framesPerSecond = o.framesPerSecond;
    const rig::FiberScene fiber(fo);
    const int wavelengths[2] = {465, 410};

    Video beh, fib;
    beh.header.AddFrameTime();
    beh.header.AddFrameNumber();
    beh.header.AddPositions(kLedObjects);
    fib.header.AddFrameTime();
    fib.header.AddFrameNumber();
    if (!OpenVideo(beh, r.behaviourFile, kBehaviourWidth, kBehaviourHeight, o.framesPerSecond,
                   SettingsChunk(0, 2, o.framesPerSecond, 2, o.viewRoles ? 0 : -1), r.problem) ||
        !OpenVideo(fib, r.fiberFile, kFiberWidth, kFiberHeight, o.framesPerSecond,
                   SettingsChunk(1, 2, o.framesPerSecond, 2, o.viewRoles ? 1 : -1), r.problem))
        return r;

    std::vector<uint8_t> rgb, bgr(static_cast<size_t>(kBehaviourWidth) * kBehaviourHeight * 3);
    std::vector<uint16_t> levels;
    std::vector<uint8_t> grey(static_cast<size_t>(kFiberWidth) * kFiberHeight * 3);
    for (int i = 0; i < o.frames; ++i) {
        const double t = static_cast<double>(i) / o.framesPerSecond;
        arena.RenderRgb(static_cast<uint64_t>(i), rgb);
        for (size_t p = 0; p + 2 < rgb.size(); p += 3) {
            bgr[p] = rgb[p + 2];
            bgr[p + 1] = rgb[p + 1];
            bgr[p + 2] = rgb[p];
        }
        const rig::ArenaTruth truth = arena.Truth(static_cast<uint64_t>(i));
        beh.header.SetFrameTime(t);
        beh.header.SetFrameNumber(i + 1);
        for (int k = 0; k < kLedObjects; ++k) {
            if (k < static_cast<int>(truth.leds.size()))
                beh.header.SetPosition(k, static_cast<float>(truth.leds[static_cast<size_t>(k)].x),
                                       static_cast<float>(truth.leds[static_cast<size_t>(k)].y));
            else
                beh.header.SetPosition(k, -1.0f, -1.0f);
        }
        if (!WriteVideoFrame(beh, bgr, r.problem))
            return r;

        fiber.Render16(static_cast<uint64_t>(i), wavelengths[i % 2], kFiberWindowX, kFiberWindowY, kFiberWidth,
                       kFiberHeight, 1, levels);
        for (size_t p = 0; p < levels.size(); ++p)
            grey[3 * p] = grey[3 * p + 1] = grey[3 * p + 2] = static_cast<uint8_t>(levels[p] >> 8);
        fib.header.SetFrameTime(t);
        fib.header.SetFrameNumber(i + 1);
        if (!WriteVideoFrame(fib, grey, r.problem))
            return r;
    }
    if (beh.writer.Close() != 0 || fib.writer.Close() != 0) {
        r.problem = "the files cannot be finished";
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace demovideo
