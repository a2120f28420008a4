// What a source processor hands to and asks of the parts around it: the frame it processes,
// the trackers, the recorder, the display layers and the played video file.
//
// Every interface here is called by the processor while it holds its own lock, on the frame
// thread of its view (or on the UI thread inside a processor operation). An implementation may
// take locks that come after the processor lock (the trigger-box lock, the Direct3D window lock,
// the layer locks) but never the media-timer lock, and must not block for long. Pointers into a
// frame are valid only during the call.
#pragma once

#include "platform/win/windef.h"
#include "vantor3/processing/overlaytext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QVX_SourceProcessor;
class QVX_PhotoFiberChain;

// One frame as it passes through the processor.
struct QVX_FrameData {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;   // 4 for the working colour format, 2 for a 16-bit fiber frame
    int stride = 0;          // bytes per row
    LONGLONG timeStamp = 0;  // camera time stamp or file frame time
    std::uint32_t frameCounter = 0;  // embedded camera counter, or the file frame index
    std::uint32_t gpioPinState = 0;  // embedded GPIO pin state of a camera frame (bit 28: LED phase)
    int frameNumber = 0;     // frames processed by this source since its start, from 0
    // Performance-counter stamp of the frame's arrival from the camera (0 for a file frame):
    // a recording starts, pauses and resumes with the first frame at or after its stamp.
    LONGLONG hostStamp = 0;
    bool fromCamera = false;
    // One byte per pixel of a colour camera's sensor (Bayer mosaic, red at even rows and even
    // columns) rather than grey levels.
    bool rawBayer = false;
};

// The per-frame work of the trackers and of the photometry function. The default does nothing,
// so a processor without trackers still passes frames on.
class QVX_TrackerHooks {
public:
    virtual ~QVX_TrackerHooks() = default;
    // Photometry fiber view: measures every fiber.
    virtual void ProcessPhotometryFrame(QVX_SourceProcessor&, const QVX_FrameData&) {}
    // Behaviour view, by tracking mode: 1 whole body, 2 LEDs, 3 and 4 colour markers.
    virtual void ProcessBodyFrame(QVX_SourceProcessor&, const QVX_FrameData&) {}
    virtual void ProcessLedFrame(QVX_SourceProcessor&, const QVX_FrameData&) {}
    virtual void ProcessMarkerFrame(QVX_SourceProcessor&, const QVX_FrameData&) {}
    // The signal chain of fiber i that the photometry step measured into (its F, and the
    // stored F0 and (F - F0)/F0 of a shown recording), for the photometry events; null when
    // the hooks keep none, and the processor's own chain is used.
    virtual const QVX_PhotoFiberChain* GetMeasuredFiber(int) const { return nullptr; }
    // ---- photometry function upkeep (sourceprocessor_photo.cpp calls these) ----
    // The same chain, for loading a recorded frame's stored values into it; null as above.
    virtual QVX_PhotoFiberChain* GetMeasuredFiberRecord(int) { return nullptr; }
    // The photometry function's display range of (F - F0)/F0 back to empty, and its raw range
    // (offset and span of the raw signal) back to 0 and 1.
    virtual void ResetPhotometryComputedRange() {}
    virtual void ResetPhotometryRawRange() {}
    // Both ranges reset and every fiber's stages emptied (sizes stay).
    virtual void ResetPhotometryFunction() {}
    // ---- end of photometry function upkeep ----
    // ---- retrack and redraw (sourceprocessor_retrack.cpp calls these) ----
    // The tracker of the mode (1 whole body, 2 LEDs, 3 and 4 colour markers) starts again
    // from the tracking region and, when the working images hold the last frame, tracks that
    // frame again. False when nothing was tracked.
    virtual bool RetrackCurrentFrame(QVX_SourceProcessor&, int /*trackingMode*/) { return false; }
    // The LEDs or the markers reinitialised for the tracking region and their tracker reset.
    virtual void ResetObjectTracking(QVX_SourceProcessor&, int /*trackingMode*/) {}
    // The track layer (whole track, or the recent part) presented again.
    virtual void RedrawTracks(QVX_SourceProcessor&, bool /*wholeTrack*/) {}
    // ---- end of retrack and redraw ----
    // ---- tracking results on the video (sourceprocessor_drawing.cpp calls these) ----
    // The arena masks rasterised again from the processor's arena (the half-size mask follows).
    virtual void RedrawZoneMasks(QVX_SourceProcessor&) {}
    // The recent track and the overlay cleared (copy: the cleared track tile presented).
    virtual void ClearOverlay(QVX_SourceProcessor&, bool /*copy*/) {}
    // The whole track cleared (copy: the track tile of the view's setting presented).
    virtual void ClearWholeTrack(QVX_SourceProcessor&, bool /*copy*/) {}
    // The overlay (contours, marks, heat maps) cleared (copy: the contour tile presented).
    virtual void RedrawOverlay(QVX_SourceProcessor&, bool /*copy*/) {}
    // The track drawn so far in the old colour takes the new one (0xRRGGBB each).
    virtual void ReplaceTrackColor(QVX_SourceProcessor&, std::uint32_t /*oldRgb*/, std::uint32_t /*newRgb*/) {}
    // Draws the frame's results (overlay and track) into `image` (4 bytes per pixel, the frame's
    // size and stride), which is the frame as it is recorded; false when nothing was drawn.
    virtual bool DrawResultsInto(QVX_SourceProcessor&, std::uint8_t* /*image*/, int /*width*/, int /*height*/,
                                 int /*stride*/)
    {
        return false;
    }
    // The colour (red, green, blue) of pixel (x, y) of the last frame in the working images;
    // false when there is none or the point lies outside it.
    virtual bool ReadFramePixel(QVX_SourceProcessor&, int /*x*/, int /*y*/, std::uint8_t& /*r*/,
                                std::uint8_t& /*g*/, std::uint8_t& /*b*/)
    {
        return false;
    }
    // The whole-body tracker's background image (taken from the next behaviour frame after the
    // processor's request), copied out with its rows bottom-up; false when it does not fit.
    virtual bool CopyBackgroundImage(QVX_SourceProcessor&, std::uint8_t* /*dst*/, std::size_t /*bytes*/)
    {
        return false;
    }
    // The source's video file was opened (its frame size) or closed: the image the results are
    // drawn into for the file's recorded frames ("Results in Image") follows the file.
    virtual void VideoFileOpened(QVX_SourceProcessor&, int /*width*/, int /*height*/) {}
    virtual void VideoFileClosed(QVX_SourceProcessor&) {}
    // The background image as width x height x 4 bytes with its rows top-down (the form of its
    // file and of record 1036); false when the tracker has none.
    virtual bool ReadBackgroundImage(QVX_SourceProcessor&, std::vector<std::uint8_t>& /*pixels*/, int& /*width*/,
                                     int& /*height*/)
    {
        return false;
    }
    // Takes an image of that form as the background image (both image sets, and the tracker's
    // kept copy, which survives a reallocation of the working images); false when its size is
    // not the processor's frame size.
    virtual bool WriteBackgroundImage(QVX_SourceProcessor&, const std::uint8_t* /*pixels*/, int /*width*/,
                                      int /*height*/)
    {
        return false;
    }
    // The tracker's kept copy refreshed from the working background image.
    virtual void KeepBackgroundImages(QVX_SourceProcessor&) {}
    // ---- end of tracking results on the video ----
    // ---- the recorder's texts over the video (sourceprocessor_dvroverlay.cpp calls these) ----
    // The texts laid over this frame's overlay when it is presented (before the frame's trackers).
    virtual void SetOverlayTexts(QVX_SourceProcessor&, std::vector<QVX_OverlayStamp>) {}
    // After the frame's trackers: the overlay presented with the texts when no tracker presented
    // it this frame (no tracking mode, a file frame not tracked), or when texts went away.
    virtual void PresentOverlayTexts(QVX_SourceProcessor&, const QVX_FrameData&) {}
    // ---- end of the recorder's texts ----
};

// The source's recorder (its CVideoRecorder): the recording state and commands the run-state
// object reads and gives, and the per-frame hand-off into the recorder ring.
class IRecorderControl {
public:
    virtual ~IRecorderControl() = default;

    // Queues the frame into the recorder ring. The recorder copies what it keeps; it never
    // drops a frame silently (it counts, logs and notifies).
    virtual void QueueFrame(int view, const QVX_FrameData& frame) = 0;

    virtual bool IsRecording() const = 0;
    virtual bool IsRecordStarted() const = 0;
    virtual bool IsPaused() const = 0;
    virtual bool AreRecordingFilesOpen() const = 0;
    virtual bool IsRemoteInputBHigh() const = 0;
    virtual double GetDataBytesWritten() const = 0;
    virtual double GetRecordedTime() const = 0;
    virtual double GetRemainingSpace() const = 0;
    virtual double EstimateSecondsRemaining() = 0;
    virtual std::string GetRecordingFolder() const = 0;

    virtual void StartRecordingAt(LONGLONG stamp) = 0;
    virtual void StopRecordingAt(LONGLONG stamp) = 0;
    virtual void PauseRecordingAt(LONGLONG stamp) = 0;
    virtual void ResumeRecordingAt(LONGLONG stamp) = 0;
    virtual void DiscardRecording() = 0;
    virtual void OpenRecordingFilesInAdvance() = 0;
    // Opens the files of the recording about to start (not armed); nothing when they are open.
    virtual void PrepareRecordingFiles() = 0;
    // After a remote stop: open the files of the next recording in advance, or cancel the arm.
    virtual void RearmRecorder() {}
    virtual void RefreshRemainingSpace() = 0;
    virtual void MarkRecordingStarted() = 0;

    // The processor's frame rate changed: the recorder's counters and time base restart.
    virtual void ResetCounters(int frameRate) = 0;
    // Recording frame rate, frames skipped between two recorded ones, and the writer's rate.
    virtual void SetRecordingFrameRate(int frameRate, int framesToSkip) = 0;
};

// The display side of a view: copies the processed video frame into the view's tile of the
// video layer (or hands it to the render thread, which makes the tile) and wakes the render
// thread.
class IFrameDisplay {
public:
    virtual ~IFrameDisplay() = default;
    // A frame the caller keeps: the display copies what it needs of it before it answers.
    virtual void HandVideoFrame(int view, const QVX_FrameData& frame) = 0;
    // A frame lying in the caller's own `buffer` (frame.data at its start): the display may take
    // the buffer instead of copying the frame, leaving in its place another buffer (of any size
    // and content) that the caller fills with its next frame.
    virtual void HandVideoBuffer(int view, const QVX_FrameData& frame, std::vector<std::uint8_t>& buffer) = 0;
    // The arena or its zones changed: the arena layer is drawn again.
    virtual void MarkArenaChanged(int view) = 0;
    // A new video file opens in the view: its video, track and contour tiles are cleared, so
    // that no picture of the previous file stays until the first frame of the new one.
    virtual void ClearVideoAndTrackLayers(int view) = 0;
};

// A played video file of a file source.
class IVideoFileSource {
public:
    virtual ~IVideoFileSource() = default;
    virtual int GetFrameCount() const = 0;
    // Fills `frame` with frame `index` (its data valid until the next call); false when the
    // frame cannot be read.
    virtual bool ReadFrame(int index, QVX_FrameData& frame) = 0;
    // The position of each tracked object (x, y in frame pixels; -1, -1 for one not found) that
    // the per-frame data of the frame read last carry; false when the file carries none.
    virtual bool GetStoredPositions(std::vector<std::pair<float, float>>& positions) const = 0;
};
