// What the frame path of a view hands to the calibration engine: the view's current frame when
// the main frame has raised one of the processor's calibration snapshot requests. The source
// processors know only this interface; CTavima implements it.
#pragma once

#include <cstdint>

// The snapshot requests of a source processor, one byte each, raised by the main frame's
// calibration step under the processor lock.
enum CalibSnapshotKind : int {
    kSnapshotReference = 0,     // reference frame of a single-reference calibration
    kSnapshotMainReference = 1, // first snapshot of a multi-reference (chain) calibration
    kSnapshotPairReference = 2, // snapshot of the current chain pair
    kSnapshotCamera = 3,        // snapshot of the single-camera stage
    kSnapshotPairwise = 4,      // snapshot of the current pairwise pair
    kSnapshotCompute = 5,       // compute the calibration: no frame is taken for it
    kSnapshotKindCount = 6,
};

class ICalibrationSnapshotSink {
public:
    // Takes view `view`'s frame for request `kind`: bottom-up rows of 4 bytes per pixel (B, G,
    // R, A), `stride` bytes apart. Called on the view's frame thread with its processor lock
    // held: copies and returns without taking any lock but a leaf lock of its own. The pixels
    // are valid only during the call. False when the engine cannot use the frame (no such
    // request, wrong size); the request is answered either way.
    virtual bool DeliverRequestedSnapshot(int kind, int view, const std::uint8_t* bottomUpBgra, int width,
                                          int height, int stride) = 0;

protected:
    ~ICalibrationSnapshotSink() = default;
};
