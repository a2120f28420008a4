// The drawing member of a source processor (QVX_TrackDrawing): the two working-image sets of
// its trackers, the images in which tracking results are drawn (the whole track, the recent
// track with its per-pixel count map, the overlay), twelve contour stores in which the trackers
// leave this frame's contours, and the hand-off of the finished images to the display tiles.
//
// Drawing follows the view's visualisation settings (g_VisualizStruct[view index]; a drawing
// member without a view index uses settings of its own). Colours are blue, green, red; OpenCV
// drawing uses line type 8 (no anti-aliasing).
//
// Threads: every operation runs on the thread that holds the owning processor's lock (the frame
// thread during frame processing, or the UI thread inside a processor method that takes the
// lock). The Present* operations also take the display window's layer lock, after the processor
// lock. ReplaceTrackColor runs its bands on the OpenMP workers and returns when all are done.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "vantor3/processing/displaytiles.h"
#include "vantor3/processing/drawtools.h"
#include "vantor3/processing/frame.h"
#include "vantor3/processing/overlaytext.h"
#include "vantor3/processing/trackobject.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/processing/workimages.h"

class QVX_Arena;
class QVX_BasicZOI;

// Height in pixels of the drawing font's text (font 2, scale 1).
int DrawingTextHeight();
// Height of each heat-map legend box at the left edge of a fiber view, top and bottom: two text
// rows plus the 100-pixel bar. The video view keeps fibers out of these boxes.
int LegendCanvasExtent();

// The contours that one tracker found this frame: each is a list of integer points, drawn with
// `offset` added; the half-size flag and second offset serve the half-size images.
struct QVX_ContourStore {
    std::vector<std::vector<cv::Point>> contours;
    cv::Point offset;
    std::uint8_t halfSize = 0;
    cv::Point halfOffset;

    void Clear();
};

// Rows [top, bottom) of an image; empty when bottom <= top.
struct QVX_RowSpan {
    int top = 0;
    int bottom = 0;
};

// Up to four bands of rows of an image, apart and in order: objects drawn far apart (three LEDs,
// the heat map's legends at the top and bottom) keep the rows between them out. A fifth band
// merges with its nearest neighbour.
struct QVX_RowBands {
    static constexpr int kMaxBands = 4;

    bool Empty() const { return count == 0; }
    // Adds rows [first, end).
    void Add(int first, int end);
    void Reset() { count = 0; }
    const QVX_RowSpan* begin() const { return bands.data(); }
    const QVX_RowSpan* end() const { return bands.data() + count; }

    std::array<QVX_RowSpan, kMaxBands + 1> bands{};
    int count = 0;
};

// The head-direction arrow: a line from start to tip and two barbs at the tip.
struct QVX_DirectionArrow {
    cv::Point start;
    cv::Point tip;
    float angle = 0.0f;  // radians
    cv::Scalar color;
    int length = 20;
};

class QVX_TrackDrawing {
public:
    static constexpr int kContourStoreCount = 12;
    static constexpr int kMaxStoredContoursDrawn = 50;

    QVX_TrackDrawing();
    ~QVX_TrackDrawing();
    QVX_TrackDrawing(const QVX_TrackDrawing&) = delete;
    QVX_TrackDrawing& operator=(const QVX_TrackDrawing&) = delete;

    // Allocates the images for a frame of width × height with c channels: both working-image
    // sets, the track images and the overlay of a behaviour view, or only the full-size
    // photometry set and the overlay of a photometry view (its track images are made when
    // something first draws or presents one, the blank track image when it is first presented).
    // The track images and the overlay start as zero pages: only what is drawn becomes resident.
    void AllocateImages(int width, int height, int channels, bool photometryView = false);
    // Frees every image and buffer, both working-image sets with their image 0, and empties the
    // contour stores.
    void FreeImages();

    void ClearWholeTrackImage();
    // Zeroes the recent-track image and its count map.
    void ClearRecentTrackImage();
    // Zeroes the overlay. Only the rows drawn since the last clear are touched: the rest is
    // still zero, and a full clear of a frame-sized image costs more than the drawing.
    void ClearOverlayImage();
    // Code that draws into `overlay` by itself (not through the members below) names the rows
    // it drew into, so that the next clear takes them away; without rows, the whole image.
    void MarkOverlayRows(int firstRow, int lastRow);
    void MarkOverlayDrawn();
    // A line into the overlay (the connections between tracked objects).
    void DrawOverlayLine(cv::Point from, cv::Point to, const cv::Scalar& color, int thickness);

    // Appends a packed point (kNoPackedPoint for "not found") to the object's track ring and
    // draws or erases the segments of the recent-track image; adapts the ring when "Number of
    // track points to show when part of trajectory" changed (and sets the track points in use).
    void AddTrackPoint(QVX_TrackObject& object, std::int32_t packed, const QVX_Frame& frame, const QVX_Arena* arena);
    // The newest step into the whole-track image, the centre-of-gravity marker and (unless
    // suppressWindow) the tracking window.
    void DrawObject(const QVX_TrackObject& object, const QVX_Frame& frame, const QVX_Arena* arena,
                    bool suppressWindow);
    // The centre-of-gravity marker when drawing is enabled and "Show cent. grav." is set.
    void DrawObjectCG(const QVX_TrackObject& object);
    // The marker without those tests (also for the averaged centre of gravity).
    void DrawCenterOfGravity(const QVX_TrackObject& object);
    void DrawCenterOfGravity(std::int32_t packed, const cv::Scalar& color);
    // The tracking window when drawing is enabled and "Show tracking wnd" is set.
    void DrawTrackingWindow(const QVX_TrackObject& object);
    // The object's contour or fitted ellipse into the overlay / the second overlay image.
    void DrawObjectContour(const QVX_TrackObject& object);
    void DrawObjectContourHalf(const QVX_TrackObject& object);
    // The other contours of the object's store, filled with the fill-all colour.
    void DrawStoredContours(const QVX_TrackObject& object);
    void DrawStoredContoursHalf(const QVX_TrackObject& object);
    // ANDs the overlay with the arena mask so that filled areas outside the arena disappear.
    void ClipOverlayToArena(const QVX_Arena* arena);
    // A fiber's heat map and its colour legend.
    void DrawFiberSignal(int fiberIndex, const QVX_BasicZOI* zone, double value, double minimum, double maximum,
                         const QVX_Frame& frame);
    // Colour scale from blue (minimum) over green and yellow to red (maximum).
    void MapValueToColor(double value, double minimum, double maximum, int& red, int& green, int& blue) const;
    // "Computing, please wait ..." at the top of the overlay while drawing is enabled.
    void DrawComputingNotice();
    void DrawDirectionArrow(const QVX_DirectionArrow& arrow);
    // Every pixel of the old colour in the whole-track and recent-track images gets the new one.
    void ReplaceTrackColor(std::uint8_t oldRed, std::uint8_t oldGreen, std::uint8_t oldBlue, std::uint8_t newRed,
                           std::uint8_t newGreen, std::uint8_t newBlue, const QVX_Frame& frame);

    // Copies into the view's tiles of the display window (nothing without a ready display).
    // Only the rows drawn or cleared since the image was last presented are copied; the display
    // copies the whole image when its tile does not hold the last copy.
    void PresentOverlayImage();
    void PresentTrackLayer(bool wholeTrack);
    void PresentBlankTrackImage();

    // The recorder's texts over the video (time code, file name, marks): laid over the overlay
    // only while it is copied into the tile, so that the overlay image itself never holds them
    // (the trackers' clears, the drawn-row bookkeeping and the results drawn into recorded frames
    // do not see them). Every presentation copies the rows they take now and took at the last
    // presentation, so a changed or removed text leaves nothing behind in the tile.
    void SetOverlayStamps(std::vector<QVX_OverlayStamp> stamps);
    const std::vector<QVX_OverlayStamp>& OverlayStamps() const { return stamps_; }
    // True when the overlay was presented since the last SetOverlayStamps.
    bool StampsPresented() const { return stampsPresented_; }
    // True when the tile holds stamps or stamps wait to be presented.
    bool HasStampWork() const { return !stamps_.empty() || !stampedRows_.Empty(); }
    // Makes the overlay a zeroed image of width x height when it has another size (a view whose
    // frames no tracker has drawn yet still shows the texts).
    void EnsureOverlay(int width, int height);

    void ClearContourStores();
    void ClearContourStore(int index);

    // Sets the view index; views 0 .. 7 draw with g_VisualizStruct / g_VisualizPhotoStruct.
    // A new index presents every image whole, to the other view's tiles.
    void SetViewIndex(int index);
    QVX_VisualizStruct& Visualiz();
    QVX_VisualizPhotoStruct& VisualizPhoto();

    std::array<QVX_ContourStore, kContourStoreCount> contourStores;
    QVX_TrackImages fullImages;
    QVX_TrackImages halfImages;
    int sourceType = -1;                  // -1 none, 0 file, 1 camera
    IDisplayTiles* display = nullptr;     // not owned
    QVX_DrawTools drawTools;
    cv::Mat wholeTrack;                   // every step since the last reset
    cv::Mat recentTrack;                  // the segments of the points in the track rings
    cv::Mat spareImage;                   // never drawn: presenting it blanks the track tile
    std::vector<std::uint16_t> countMap;  // one counter per pixel of the recent-track image
    cv::Mat overlay;
    alignas(16) std::uint8_t allOnes[16];
    int planeBytesPerPixel = 1;
    int colorBytesPerPixel = 4;
    std::uint8_t hasZonePolygons = 0;
    int viewIndex = -1;
    float coordinateScale = 0.0f;         // 1023 / (width - 1), kept for the processor
    std::uint8_t drawingEnabled = 0;
    float displayScale = 1.0f;            // the view's display scale; thicknesses grow above 1
    std::uint8_t* frameBuffer = nullptr;  // the processor's buffer of the current file frame
    cv::Mat secondOverlay;                // marker contours of a file's recorded frames, while it is open
    std::uint8_t resultsInImage = 0;      // "Results in Image"
    int fontFace = 2;
    int textHeight = 0;
    // Corners of the colour scale, red-green-blue.
    std::array<std::array<int, 3>, 4> colorScale{{{0, 0, 255}, {128, 255, 0}, {255, 255, 0}, {255, 0, 0}}};

private:
    // The whole-track or recent-track image, made (zero, at the frame's size) when missing.
    cv::Mat& TrackImage(bool whole);
    int Scaled(int thickness) const;
    bool HasShapes(const QVX_Arena* arena) const;
    void DrawSegment(QVX_TrackObject& object, int i, int j, std::int32_t color, const QVX_Frame& frame,
                     const QVX_Arena* arena);
    void AppendToRing(QVX_TrackObject& object, std::int32_t packed, const QVX_Frame& frame, const QVX_Arena* arena);
    void TrackLine(int x1, int y1, int x2, int y2, cv::Mat& image, std::uint16_t* counts, int thickness,
                   std::int32_t color, const QVX_Frame& frame, const QVX_Arena* arena);
    void DrawMarker(cv::Mat& image, int x, int y, const cv::Scalar& color, int thickness);
    void DrawContourInto(cv::Mat& image, const QVX_TrackObject& object);
    void DrawStoredInto(cv::Mat& image, const QVX_TrackObject& object, bool fillAllWhenLost);
    // The rows of `image` around a drawn box: for the overlay the rows the next clear zeroes,
    // for every presented image the rows its next presentation copies.
    void MarkDrawn(const cv::Mat& image, int top, int bottom, int margin);
    void MarkDrawn(const cv::Mat& image, const cv::Rect& box, int margin);
    // The rows of a presented image changed since its last presentation (null for other images).
    QVX_RowBands* ChangedRows(const cv::Mat& image);
    void MarkAllChanged(const cv::Mat& image);
    void Present(DisplayLayer layer, const cv::Mat& image, QVX_RowBands* changed);
    void PresentOverlayWithStamps();
    // The part of the overlay a stamp covers.
    cv::Rect StampBox(const QVX_OverlayStamp& stamp) const;

    // The frame geometry of the track images made on demand (empty before AllocateImages).
    cv::Size trackSize_;
    int trackType_ = CV_8UC4;

    // Rows of the overlay that may hold drawn pixels.
    QVX_RowBands overlayDrawn_;
    // Rows changed since the image was last presented.
    QVX_RowBands overlayChanged_;
    QVX_RowBands wholeTrackChanged_;
    QVX_RowBands recentTrackChanged_;

    // The stamps of the current frame and the overlay rows the tile's stamps take.
    std::vector<QVX_OverlayStamp> stamps_;
    bool stampsPresented_ = false;
    QVX_RowBands stampedRows_;
    std::vector<std::uint8_t> stampSaved_;

    QVX_VisualizStruct ownVisualiz_;
    QVX_VisualizPhotoStruct ownVisualizPhoto_;
};
