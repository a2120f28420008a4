// QVX_SourceProcessor: the recorder's texts over the video (sourceprocessor.h, "the recorder's
// texts over the video"). Everything here runs under the processor lock: the frame step on the
// view's frame thread, RenderFilenameOverlay on the UI thread.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include "vantor3/recording/videorecorder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

using win::Held;

namespace {

constexpr int kLocations = 4;  // 1 upper left, 2 upper right, 3 lower right, 4 lower left

// The zero-based corner of a one-based location; anything else is the upper left corner.
int Corner(int location) { return location >= 1 && location <= kLocations ? location - 1 : 0; }

// The colour of the delayed start's countdown, which has no setting of its own.
constexpr QVX_Rgb kCountdownColor{255, 255, 0};

} // namespace

// Integer division makes the scale grow in whole steps: 639 pixels give 1, 640 give 2, 1000 give 3
// and 1920 give 6.
int QVX_SourceProcessor::OverlayTextScale(int frameWidth) { return frameWidth < 640 ? 1 : frameWidth / 320; }

// Format 2 gives hours, minutes, seconds and milliseconds: 3725.5 seconds become 01:02:05.500. Any
// other format gives plain seconds padded to 12 characters, so 12.5 becomes 00012.500000.
std::string QVX_SourceProcessor::FormatOverlayTimecode(double seconds, int format, int frameNumber,
                                                       bool withFrameNumber)
{
    // NaN, infinite and negative times are shown as zero, which also keeps them away from llround.
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    char text[64];
    if (format == 2) {
        // Rounding once to whole milliseconds lets the carry run through all fields: 59.9996
        // seconds show as 00:01:00.000, not as 60 seconds.
        const long long ms = std::llround(seconds * 1000.0);
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                      ms % 1000);
    } else {
        std::snprintf(text, sizeof text, "%012.6f", seconds);
    }
    std::string s = text;
    if (withFrameNumber)
        s += " #" + std::to_string(frameNumber);
    return s;
}

// Renders the name only when its text, colour or scale has changed, or when forced, and returns
// whether it did. The caller must hold the processor lock.
bool QVX_SourceProcessor::RefreshFilenameImage(int scale, bool force)
{
    // The recorder's display name ("filename" until a recording is named); its writers hold the
    // processor lock.
    const char* name = m_videoRecorder ? m_videoRecorder->GetDisplayName() : nullptr;
    const std::string shown = name && *name ? name : "filename";
    const QVX_Rgb color = m_dvr.filenameColor;
    if (!force && !m_filenameImage.Empty() && shown == m_filenameShown && color == m_filenameImageColor &&
        scale == m_filenameImageScale)
        return false;
    m_filenameShown = shown;
    m_filenameImageColor = color;
    m_filenameImageScale = scale;
    m_filenameImage.Render(shown, color.r, color.g, color.b, scale);
    return true;
}

void QVX_SourceProcessor::RenderFilenameOverlay()
{
    Held hold(m_lock);
    ++m_filenameOverlayRenders;
    // Before a frame has arrived, a width of 640 is assumed, which gives scale 2.
    const int width = m_frame.width > 0 ? m_frame.width : 640;
    RefreshFilenameImage(OverlayTextScale(width), true);
}
int QVX_SourceProcessor::GetFilenameOverlayRenders() const { Held hold(m_lock); return m_filenameOverlayRenders; }

// Builds the full list of texts for this frame and hands it over in one call, replacing the texts
// piece by piece nowhere.
void QVX_SourceProcessor::ComposeOverlayTexts(const QVX_FrameData& frame)
{
    if (m_hooks == nullptr)
        return;
    const QVX_DvrOptions& o = m_dvr;
    const int interval = m_sourceOptions.syncPulseInterval;
    // Counted from one: with an interval of 30 the block appears on frames 29, 59 and 89. The test
    // for a positive interval comes first and prevents a division by zero.
    const bool nthFrame = o.nthFrameVisible != 0 && interval > 0 && (frame.frameNumber + 1) % interval == 0;
    const bool any = o.timecodeVisible != 0 || o.filenameVisible != 0 || nthFrame || m_countdownShown;
    // When the last text is switched off, m_overlayTextsShown is still set, so one empty list goes
    // out to remove the old texts. After that, frames without texts return here.
    if (!any && !m_overlayTextsShown)
        return;
    m_overlayTextsShown = any;
    std::vector<QVX_OverlayStamp> stamps;
    if (!any || frame.width <= 0 || frame.height <= 0) {
        m_hooks->SetOverlayTexts(*this, std::move(stamps));
        return;
    }
    const int scale = OverlayTextScale(frame.width);
    const int margin = 2 * scale;
    std::array<int, kLocations> stacked{};  // pixels taken from each corner so far
    // Texts that share a corner are stacked, from the top down or from the bottom up. At scale 4
    // the margin is 8, so a second text in an upper corner starts at 8 plus the first text's
    // height plus 4.
    auto place = [&](QVX_OverlayStamp stamp, int location) {
        const int corner = Corner(location);
        const bool right = corner == 1 || corner == 2, bottom = corner == 2 || corner == 3;
        stamp.x = right ? frame.width - margin - stamp.text.Width() : margin;
        const int offset = stacked[static_cast<std::size_t>(corner)];
        stamp.y = bottom ? frame.height - margin - offset - stamp.text.Height() : margin + offset;
        stacked[static_cast<std::size_t>(corner)] += stamp.text.Height() + scale;
        stamps.push_back(std::move(stamp));
    };

    if (o.timecodeVisible != 0) {
        // A recording's elapsed time and frames while one runs; a played file's position; else 0.
        double seconds = 0.0;
        int number = 0;
        const bool recording = m_recorder != nullptr && m_recorder->IsRecordStarted();
        if (recording) {
            // The first frame seen while recording becomes the start. If that is frame 100, frame
            // 104 is shown as number 5.
            if (!m_timecodeRecording)
                m_timecodeStartFrame = frame.frameNumber;
            seconds = m_recorder->GetRecordedTime();
            number = frame.frameNumber - m_timecodeStartFrame + 1;
        } else if (!frame.fromCamera) {
            number = static_cast<int>(frame.frameCounter);
            // At 25 frames per second, frame counter 75 gives 3 seconds. A frame rate of zero
            // gives 0 instead of a division by zero.
            seconds = m_frameRate > 0 ? static_cast<double>(frame.frameCounter) / m_frameRate : 0.0;
        }
        m_timecodeRecording = recording;
        QVX_OverlayStamp s;
        s.text.Render(FormatOverlayTimecode(seconds, o.timecodeFormat, number, o.frameNumberVisible != 0),
                      o.timecodeColor.r, o.timecodeColor.g, o.timecodeColor.b, scale);
        place(std::move(s), o.timecodeLocation);
    }
    if (o.filenameVisible != 0) {
        RefreshFilenameImage(scale, false);
        QVX_OverlayStamp s;
        // The stamp takes a copy, because m_filenameImage is kept for the next frames.
        s.text = m_filenameImage;
        place(std::move(s), o.filenameLocation);
    }
    if (nthFrame) {
        QVX_OverlayStamp s;
        s.text.Render(std::string(1, kOverlayBlockChar), o.nthFrameColor.r, o.nthFrameColor.g, o.nthFrameColor.b,
                      scale);
        place(std::move(s), o.nthFrameLocation);
    }
    if (m_countdownShown) {
        QVX_OverlayStamp s;
        // The countdown is drawn at three times the normal scale and does not go below 0. It is
        // centred, so it bypasses place and takes no room in a corner.
        s.text.Render(std::to_string(std::max(m_countdownValue, 0)), kCountdownColor.r, kCountdownColor.g,
                      kCountdownColor.b, 3 * scale);
        s.x = (frame.width - s.text.Width()) / 2;
        s.y = (frame.height - s.text.Height()) / 2;
        stamps.push_back(std::move(s));
    }
    m_hooks->SetOverlayTexts(*this, std::move(stamps));
}

void QVX_SourceProcessor::PresentOverlayTexts(const QVX_FrameData& frame)
{
    if (m_hooks != nullptr)
        m_hooks->PresentOverlayTexts(*this, frame);
}
