// The colour-marker tracker of a source processor (QVX_TrackingFunctionMarkers): follows up to
// twelve colour markers of the tracked animal. Every active marker classifies its own search
// window, either through its colour table (tracking mode 3: a similarity of each 24-bit colour
// to the target colour, with dark pixels taking the value for black) or by ranges of hue,
// saturation and value (mode 4, the hue range wrapping through 0). The largest blob of
// acceptable area is the marker. The window update, prediction and loss rules are those of the
// LED tracker; the averaged centre, dynamic zones and connections follow the markers.
//
// Files: markertracker.cpp (classification, blobs, per-frame procedure, drawing),
// markercolortable.cpp (the colour table).
//
// Threads: every operation runs under the source processor's lock on the thread that processes
// the source's frames (or the UI thread for a retrack or a colour change). The HSV conversion and
// classification fork OpenMP row bands and join before they return.
#pragma once

#include <array>
#include <cstdint>

#include "vantor3/processing/drawmember.h"
#include "vantor3/processing/frame.h"
#include "vantor3/processing/trackobject.h"

class CMrkConnect;
class QVX_Arena;

class QVX_TrackingFunctionMarkers {
public:
    static constexpr int kMarkerCount = 12;

    QVX_TrackingFunctionMarkers();
    virtual ~QVX_TrackingFunctionMarkers() = default;

    void SetDrawing(QVX_TrackDrawing* drawing, const CMrkConnect* connections);
    void SetFrames(const QVX_Frame* full, const QVX_Frame* half)
    {
        fullFrame = full;
        halfFrame = half;
    }
    void SetViewIndex(int index) { viewIndex = index; }
    void SetBandCount(int bands) { bandCount = bands; }
    void SetExtendedMarkers(std::uint8_t extended) { extendedMarkers = extended; }

    int CountActiveMarkers(const QVX_OneRat& rat);
    void Prepare(const QVX_OneRat& rat) { CountActiveMarkers(rat); }
    void Reset(const QVX_OneRat& rat);
    bool NeedsHalfSizeImages(const QVX_OneRat& rat) const;
    void TrackFrame(QVX_OneRat& rat);
    void RedisplayFrame(QVX_OneRat& rat);
    bool IsAnyMarkerTooLarge(const QVX_OneRat& rat) const;
    bool AreAllMarkersSmallEnough(const QVX_OneRat& rat) const { return !IsAnyMarkerTooLarge(rat); }
    // True when the hue, saturation and value ranges of markers a and b overlap.
    bool DoHsvRangesOverlap(int a, int b, const QVX_OneRat& rat) const;

    // ---- colour table (markercolortable.cpp) ----------------------------------------------------
    // For an active marker: its target length and unit colour, then its colour table (allocated
    // when it has none) filled for that colour.
    void UpdateColorVector(QVX_OneRat& rat, int marker);
    // Fills all 16,777,216 entries for the unit target colour t (red, green, blue).
    static void BuildColorTable(const float t[3], std::uint8_t* table);

    // ---- per marker (markertracker.cpp) -----------------------------------------------------------
    void SegmentByTable(QVX_OneRat& rat, int marker);
    void SegmentByHsv(QVX_OneRat& rat, int marker);
    void FindAndAccept(QVX_OneRat& rat, int marker);
    void UpdateMarkerWindow(QVX_OneRat& rat, int marker, const QVX_Arena* arena);
    void UpdateAveragedCG(QVX_OneRat& rat);
    void DrawConnections(const QVX_OneRat& rat);
    void MoveDynamicZones(QVX_OneRat& rat, int marker, QVX_Arena* arena);
    // The window pass's call for a found marker: its dynamic zones moved on the frame in progress.
    static void MoveZonesOf(void* tracker, int marker);

    int detailFilterLevel = 0;
    std::uint8_t useAutoColors = 0;
    std::uint8_t singleAnimal = 1;
    int darkThreshold = 80;
    const QVX_Frame* fullFrame = nullptr;
    const QVX_Frame* halfFrame = nullptr;
    int viewIndex = 0;
    int activeCount = 0;
    const CMrkConnect* connections = nullptr;
    std::uint8_t extendedMarkers = 0;
    int bandCount = 1;
    QVX_TrackDrawing* drawing = nullptr;

private:
    bool DrawingEnabled() const { return drawing && drawing->drawingEnabled; }
    // Chooses the marker's image set; false when there is nothing to classify.
    bool BeginSegment(QVX_Marker& marker, bool clearGray);
    void FinishSegment(QVX_Marker& marker);

    QVX_OneRat* currentRat_ = nullptr;
    QVX_Arena* currentArena_ = nullptr;
};
