// What the drawing member needs of the display window: its readiness, the layer locks and the
// copies of drawn images into a view's tiles. The display window implements it; tests use a
// recording fake.
//
// Threads: called on a source's frame thread (or the UI thread inside a processor method),
// while the caller holds that source's processor lock; a layer lock is always taken after the
// processor lock. Copy*Tile and CopyDrawnRows read the image (width × height × 4 bytes, rows
// packed) during the call only.
#pragma once

#include <cstdint>

enum class DisplayLayer : int {
    Arena = 0,
    Video = 1,
    Track = 2,
    Contour = 3,
};

class IDisplayTiles {
public:
    virtual ~IDisplayTiles() = default;

    // True when the display device is ready to take tiles.
    virtual bool IsReady() const = 0;
    virtual void LockLayer(DisplayLayer layer) = 0;
    virtual void UnlockLayer(DisplayLayer layer) = 0;
    // Copies a drawn overlay image into the view's tile of the contour layer.
    virtual void CopyContourTile(int view, const std::uint8_t* image) = 0;
    // Copies a drawn track image into the view's tile of the track layer.
    virtual void CopyTrackTile(int view, const std::uint8_t* image) = 0;
    // Copies rows [firstRow, endRow) of a drawn image (Track or Contour layer) into the view's
    // tile: the caller names the rows that changed since it last copied this image. The other
    // rows keep what that copy left. When the tile does not hold a copy of this image (the first
    // copy, another image copied since, the tile cleared, a new tile or source size, a new
    // display scale) the whole image is copied, even for an empty range.
    virtual void CopyDrawnRows(DisplayLayer layer, int view, const std::uint8_t* image, int firstRow, int endRow) = 0;
};

// Holds a layer lock of the display window for a scope.
class DisplayLayerLock {
public:
    DisplayLayerLock(IDisplayTiles& display, DisplayLayer layer) : display_(display), layer_(layer)
    {
        display_.LockLayer(layer_);
    }
    ~DisplayLayerLock() { display_.UnlockLayer(layer_); }
    DisplayLayerLock(const DisplayLayerLock&) = delete;
    DisplayLayerLock& operator=(const DisplayLayerLock&) = delete;

private:
    IDisplayTiles& display_;
    DisplayLayer layer_;
};
