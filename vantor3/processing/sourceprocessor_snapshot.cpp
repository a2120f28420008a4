// QVX_SourceProcessor: the answer to the 3D calibration's snapshot requests. While a calibration
// runs, the main frame raises a request byte on the processors of the views whose snapshot the
// engine waits for; the next frame of such a view is turned into the engine's snapshot form
// (bottom-up rows, 4 bytes per pixel: B, G, R, A) and handed to the snapshot sink, which copies
// it and signals the view's event of the stage. The frame thread holds the processor lock
// throughout; the sink takes only a leaf lock of its own, so no lock order is broken.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include "vantor3/core/norvlog.h"

#include <cstring>

using win::Held;

namespace {

// One row of the frame into B, G, R, A bytes. Grey (and raw Bayer) frames give equal colour
// bytes; a 16-bit frame gives its high bytes (little-endian samples); a 3-byte frame is B, G, R.
void ConvertRow(const std::uint8_t* src, int width, int bytesPerPixel, std::uint8_t* dst)
{
    switch (bytesPerPixel) {
    case 4:
        std::memcpy(dst, src, static_cast<std::size_t>(width) * 4);
        break;
    case 3:
        for (int x = 0; x < width; ++x) {
            dst[4 * x] = src[3 * x];
            dst[4 * x + 1] = src[3 * x + 1];
            dst[4 * x + 2] = src[3 * x + 2];
            dst[4 * x + 3] = 255;
        }
        break;
    case 2:
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = src[2 * x + 1];
            dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = v;
            dst[4 * x + 3] = 255;
        }
        break;
    default:
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = src[x];
            dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = v;
            dst[4 * x + 3] = 255;
        }
        break;
    }
}

// A request that gets no snapshot leaves the calibration waiting for this view: say why.
void SnapshotLog(int line, bool taken, int view, int width, int height)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("sourceprocessor_snapshot", line, 0);
    if (taken)
        log.Log("Calibration snapshot of view %d refused (%d x %d frame)", view, width, height);
    else
        log.Log("Calibration snapshot of view %d not taken (%d x %d frame, no engine or unknown format)", view,
                width, height);
}

} // namespace

void QVX_SourceProcessor::SetCalibrationSnapshotSink(ICalibrationSnapshotSink* sink)
{
    Held h(m_lock);
    m_snapshotSink = sink;
}

bool QVX_SourceProcessor::RequestCalibrationSnapshot(int kind)
{
    if (kind < 0 || kind >= kSnapshotKindCount)
        return false;
    Held h(m_lock);
    m_snapshotRequest[kind] = 1;
    return true;
}

bool QVX_SourceProcessor::IsCalibrationSnapshotRequested(int kind) const
{
    if (kind < 0 || kind >= kSnapshotKindCount)
        return false;
    Held h(m_lock);
    return m_snapshotRequest[kind] != 0;
}

void QVX_SourceProcessor::ClearCalibrationSnapshotRequests()
{
    Held h(m_lock);
    for (std::uint8_t& r : m_snapshotRequest)
        r = 0;
}

void QVX_SourceProcessor::AnswerCalibrationSnapshots(const QVX_FrameData& frame)
{
    bool any = false;
    for (int kind = 0; kind < kSnapshotKindCount; ++kind)
        any = any || (kind != kSnapshotCompute && m_snapshotRequest[kind] != 0);
    // The compute request asks for no frame: the engine computes on its own thread.
    m_snapshotRequest[kSnapshotCompute] = 0;
    if (!any)
        return;

    const int width = frame.width, height = frame.height, bpp = frame.bytesPerPixel;
    const bool usable = frame.data != nullptr && width > 0 && height > 0 && bpp >= 1 && bpp <= 4 &&
                        frame.stride >= width * bpp && m_snapshotSink != nullptr;
    if (usable) {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        m_snapshotBgra.resize(rowBytes * static_cast<std::size_t>(height));
        // Bottom-up: the frame's last row first.
        for (int y = 0; y < height; ++y)
            ConvertRow(frame.data + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(frame.stride),
                       width, bpp, m_snapshotBgra.data() + rowBytes * static_cast<std::size_t>(y));
    }
    for (int kind = 0; kind < kSnapshotKindCount; ++kind) {
        if (kind == kSnapshotCompute || m_snapshotRequest[kind] == 0)
            continue;
        m_snapshotRequest[kind] = 0;
        if (!usable) {
            ++m_snapshotsRefused;
            SnapshotLog(__LINE__, false, m_view, width, height);
            continue;
        }
        if (m_snapshotSink->DeliverRequestedSnapshot(kind, m_view, m_snapshotBgra.data(), width, height,
                                                     width * 4)) {
            ++m_snapshotsDelivered;
        } else {
            ++m_snapshotsRefused;
            SnapshotLog(__LINE__, true, m_view, width, height);
        }
    }
}
