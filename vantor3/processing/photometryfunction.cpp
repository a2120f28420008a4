/*
 * Measures the mean 16-bit intensity inside the circle of each fiber's zone, stores it as F in the
 * fiber's chain and colours the heat maps from the chains. A live frame enters through
 * ProcessFrame, which takes the camera plane or the one LoadFilePlane filled; a recorded frame
 * enters through ProcessStoredFrame, which measures nothing and reads the values the chains
 * already hold. Fiber i and zone i belong together by index alone, so both entries do no more than
 * clear the overlay when the two counts differ. The fibers share one raw and one computed display
 * range, so resetting one fiber changes the colours of the others.
 */
#include "vantor3/processing/photometryfunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vantor3/model/zone.h"
#include "vantor3/processing/vissettings.h"

namespace {

// The exact sum of n 16-bit samples. Eight at a time into four 32-bit lanes, emptied into the
// 64-bit total every 32768 samples (a lane then holds at most 8192 · 65535, far below 2^32).
std::uint64_t SumSamples(const std::uint16_t* p, int n)
{
    std::uint64_t total = 0;
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (n - x >= 8) {
        // Rounded down to whole groups of eight. With 20 samples left the vector loop takes 16 and
        // the scalar loop the last 4; with 40000 the first pass takes 32768 and the second 7232.
        const int end = x + std::min(n - x, 32768) / 8 * 8;
        __m128i acc = zero;
        for (; x < end; x += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
            // Interleaving with zero widens the samples to 32 bits without a sign. Each lane gains
            // two samples per step, which is where the 8192 samples per lane come from.
            acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_unpacklo_epi16(v, zero), _mm_unpackhi_epi16(v, zero)));
        }
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
        total += static_cast<std::uint64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; x < n; ++x)
        total += p[x];
    return total;
}

// The outline test of a fiber: the distance from the circle's centre, in float, at most the
// radius (the circle shape's own point test).
struct FiberCircle {
    float cx = 0.0f;
    float cy = 0.0f;
    float r = 0.0f;
    bool Contains(int x, int y) const
    {
        const float dx = cx - static_cast<float>(x), dy = cy - static_cast<float>(y);
        return std::sqrt(dx * dx + dy * dy) <= r;
    }
};

// Only the zone's first shape counts, with its half width as the radius. On false the circle is
// left as it was.
bool FiberOutline(const QVX_BasicZOI& zone, FiberCircle& c)
{
    if (zone.GetShapeCount() < 1 || !zone.HasValidBounds())
        return false;
    const QVX_Shape* s = zone.GetShape(0);
    if (!s)
        return false;
    c.cx = s->centerX;
    c.cy = s->centerY;
    c.r = s->halfWidth;
    return true;
}

// Calls span(y, x0, x1) for every row of the bounding box (right and bottom excluded, clamped
// to the plane) with the run of columns inside the circle. The run of a row is found from the
// circle's equation and then settled by the exact point test at its ends, so that it holds
// exactly the pixels the point test accepts.
template <class Span>
bool ForEachFiberSpan(const QVX_BasicZOI& zone, int width, int height, Span span)
{
    FiberCircle c;
    if (!FiberOutline(zone, c))
        return false;
    const int left = zone.left, right = std::min(zone.right, width);
    const int top = zone.top, bottom = std::min(zone.bottom, height);
    for (int y = top; y < bottom; ++y) {
        const double dy = static_cast<double>(c.cy) - y;
        const double h2 = static_cast<double>(c.r) * c.r - dy * dy;
        // The margin of 1 keeps rows that miss the circle only by rounding; they start from h = 0
        // and the point test decides about them.
        if (h2 < -1.0)
            continue;
        const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
        // For centre (10, 10), radius 3 and row 12, h2 is 9 - 4 = 5 and h about 2.24, so the run
        // starts as 8 .. 12. The point test accepts 8 (distance 2.83) and rejects 7 (3.61), and
        // the run stays five pixels long.
        int x0 = static_cast<int>(std::ceil(c.cx - h)), x1 = static_cast<int>(std::floor(c.cx + h));
        // Each end is first moved outwards while the next pixel still passes, then inwards while
        // its own pixel fails. The inward loops stop once the run is empty (x0 > x1).
        while (x0 - 1 >= left && c.Contains(x0 - 1, y))
            --x0;
        while (x0 <= x1 && !c.Contains(x0, y))
            ++x0;
        while (x1 + 1 < right && c.Contains(x1 + 1, y))
            ++x1;
        while (x1 >= x0 && !c.Contains(x1, y))
            --x1;
        // The equation knows nothing of the bounding box, so the cut comes last: a circle that
        // reaches past the box gives shortened runs, and a row wholly beside it gives none.
        x0 = std::max(x0, left);
        x1 = std::min(x1, right - 1);
        if (x0 <= x1)
            span(y, x0, x1);
    }
    return true;
}

} // namespace

QVX_TrackingFunctionPhoto::QVX_TrackingFunctionPhoto() { ResetRanges(); }

// Only the function's own list goes: a list named by UseFiberList belongs to its processor.
QVX_TrackingFunctionPhoto::~QVX_TrackingFunctionPhoto()
{
    // RemoveAllFibers empties whichever list is in use, so the pointer has to go back to the own
    // list first.
    fiberList_ = &fibers;
    RemoveAllFibers();
}

// The drawing member's settings come first, then the global ones of the view. With neither, all
// functions without a valid view index share one static structure.
QVX_VisualizPhotoStruct& QVX_TrackingFunctionPhoto::Visualiz() const
{
    if (drawing)
        return drawing->VisualizPhoto();
    static QVX_VisualizPhotoStruct own;
    return viewIndex >= 0 && viewIndex < kVisualizViewCount ? g_VisualizPhotoStruct[viewIndex] : own;
}

// The start values double as marks for an empty range. UpdateRawRange replaces the raw pair with
// the first F it sees; the computed pair is inverted (10000 above -10000), so the first min and
// max take both ends and computedMin <= computedMax tells that a value has arrived.
void QVX_TrackingFunctionPhoto::ResetRanges()
{
    rawMin = kRawRangeMin;
    rawMax = kRawRangeMax;
    computedMin = kComputedRangeMin;
    computedMax = kComputedRangeMax;
}

// Builds one new chain per zone, which sets up the index pairing; a null arena leaves the list
// empty. It works on the list in use, which may be the processor's.
void QVX_TrackingFunctionPhoto::SetArena(const QVX_Arena* arena, int frameRate)
{
    RemoveAllFibers();
    ResetRanges();
    if (!arena)
        return;
    for (int i = 0; i < arena->GetZoneCount(); ++i)
        AddFiber(frameRate, i);
}

void QVX_TrackingFunctionPhoto::AddFiber(int frameRate, int i)
{
    // An index out of range is moved to the nearest end: with 3 fibers, 9 appends at 3 and -1
    // inserts at 0. The fibers from i on move up by one.
    i = std::clamp(i, 0, FiberCount());
    auto chain = std::make_unique<QVX_PhotoFiberChain>();
    // Taken before the move below, which leaves the unique_ptr empty.
    QVX_PhotoFiberChain* c = chain.get();
    Fibers().insert(Fibers().begin() + i, std::move(chain));
    c->SetRatioTimeConstant(QVX_PhotoFiberChain::kDefaultTau, frameRate);
    c->SetAveragingWindow(QVX_PhotoFiberChain::kDefaultAveragingWindow, frameRate);
    c->SetF0Window(QVX_PhotoFiberChain::kDefaultF0Window, frameRate);
    computedMin = kComputedRangeMin;
    computedMax = kComputedRangeMax;
}

// The later fibers move down by one, so the zone of the same index must go as well, or the frame
// entries find differing counts and measure nothing. The cached runs need no edit, because
// MeasureFiber checks them against the geometry.
void QVX_TrackingFunctionPhoto::RemoveFiber(int i)
{
    if (!HasFiber(i))
        return;
    Fibers().erase(Fibers().begin() + i);
    ResetRanges();
}

void QVX_TrackingFunctionPhoto::RemoveAllFibers()
{
    while (!Fibers().empty())
        Fibers().pop_back();
}

void QVX_TrackingFunctionPhoto::ResetFiber(int i)
{
    if (!HasFiber(i))
        return;
    Fibers()[static_cast<std::size_t>(i)]->ResetStages();
    ResetRanges();
}

// As in the other two window setters, the computed range is emptied only after the chain has
// accepted the value, since the extremes gathered with the old window do not describe the new
// signal. The raw range stays: F does not depend on the windows.
bool QVX_TrackingFunctionPhoto::SetRatioTimeConstant(double seconds, int i, int frameRate)
{
    if (!HasFiber(i) || !Fibers()[static_cast<std::size_t>(i)]->SetRatioTimeConstant(seconds, frameRate))
        return false;
    computedMin = kComputedRangeMin;
    computedMax = kComputedRangeMax;
    return true;
}

bool QVX_TrackingFunctionPhoto::SetAveragingWindow(double seconds, int i, int frameRate)
{
    if (!HasFiber(i) || !Fibers()[static_cast<std::size_t>(i)]->SetAveragingWindow(seconds, frameRate))
        return false;
    computedMin = kComputedRangeMin;
    computedMax = kComputedRangeMax;
    return true;
}

bool QVX_TrackingFunctionPhoto::SetF0Window(double seconds, int i, int frameRate)
{
    if (!HasFiber(i) || !Fibers()[static_cast<std::size_t>(i)]->SetF0Window(seconds, frameRate))
        return false;
    computedMin = kComputedRangeMin;
    computedMax = kComputedRangeMax;
    return true;
}

void QVX_TrackingFunctionPhoto::SetFrameRate(int frameRate)
{
    for (auto& c : Fibers())
        c->SetFrameRate(frameRate);
}

void QVX_TrackingFunctionPhoto::ResetWindowsToDefaults(int frameRate)
{
    for (auto& c : Fibers())
        c->ResetWindowsToDefaults(frameRate);
    computedMin = kComputedRangeMin;
    computedMax = kComputedRangeMax;
}

// Without requireReady it is enough that the fiber exists.
bool QVX_TrackingFunctionPhoto::IsFiberReady(int i, bool requireReady) const
{
    if (!HasFiber(i))
        return false;
    return !requireReady || Fibers()[static_cast<std::size_t>(i)]->IsReady();
}

bool QVX_TrackingFunctionPhoto::IsBaselineReady(int i) const
{
    return HasFiber(i) && Fibers()[static_cast<std::size_t>(i)]->IsBaselineReady();
}

// Zones without a shape are passed over, so they do not hold back the others; an arena in which no
// zone has a shape therefore counts as ready once the counts agree.
bool QVX_TrackingFunctionPhoto::AreFibersReady(const QVX_Arena* arena, bool requireReady) const
{
    if (!arena || arena->GetZoneCount() == 0 || arena->GetZoneCount() != FiberCount())
        return false;
    for (int i = 0; i < arena->GetZoneCount(); ++i)
        if (arena->GetZone(i)->GetShapeCount() > 0 && !IsFiberReady(i, requireReady))
            return false;
    return true;
}

bool QVX_TrackingFunctionPhoto::AreBaselinesReady(const QVX_Arena* arena) const
{
    if (!arena || arena->GetZoneCount() == 0 || arena->GetZoneCount() != FiberCount())
        return false;
    for (int i = 0; i < arena->GetZoneCount(); ++i)
        if (arena->GetZone(i)->GetShapeCount() > 0 && !IsBaselineReady(i))
            return false;
    return true;
}

// Unlike AreFibersReady, this does not pass over zones without a shape: a single fiber without a
// new averaged value makes it false.
bool QVX_TrackingFunctionPhoto::IsRawReady(const QVX_Arena* arena) const
{
    if (!arena || arena->GetZoneCount() == 0 || arena->GetZoneCount() != FiberCount())
        return false;
    for (int i = 0; i < FiberCount(); ++i)
        if (!GetFiber(i)->averaging.IsReady())
            return false;
    return true;
}

bool QVX_TrackingFunctionPhoto::IsF0Ready(const QVX_Arena* arena) const
{
    if (!arena || arena->GetZoneCount() == 0 || arena->GetZoneCount() != FiberCount())
        return false;
    for (int i = 0; i < FiberCount(); ++i)
        if (!GetFiber(i)->f0.IsReady())
            return false;
    return true;
}

bool QVX_TrackingFunctionPhoto::AreAllFibersOutlined(const QVX_Arena* arena) const
{
    if (!arena || arena->GetZoneCount() == 0 || arena->GetZoneCount() != FiberCount())
        return false;
    for (int i = 0; i < arena->GetZoneCount(); ++i)
        if (arena->GetZone(i)->GetShapeCount() == 0)
            return false;
    return true;
}

// Counts with the same spans that MeasureFiber sums, so both agree on the pixels of a fiber.
// Without a frame the box is limited only by its own edges; without an outline the old count
// stays.
void QVX_TrackingFunctionPhoto::CountMaskPixels(QVX_Arena* arena, int i)
{
    if (!arena || arena->GetZoneCount() == 0 || i < 0 || i >= arena->GetZoneCount())
        return;
    QVX_BasicZOI& zone = *arena->GetZone(i);
    const int w = frame ? frame->width : zone.right, h = frame ? frame->height : zone.bottom;
    int count = 0;
    if (ForEachFiberSpan(zone, w, h, [&](int, int x0, int x1) { count += x1 - x0 + 1; }))
        zone.pixelCount = count;
}

// The plane must hold frame->width samples per row with no padding. On false f is untouched; an
// outline that covers no pixel still returns true, with f = 0.
bool QVX_TrackingFunctionPhoto::MeasureFiber(int i, const QVX_BasicZOI& zone, const std::uint16_t* plane, float& f)
{
    if (!frame || !plane || i < 0)
        return false;
    FiberCircle c;
    if (!FiberOutline(zone, c))
        return false;
    const int width = frame->width, height = frame->height;
    if (runs_.size() <= static_cast<std::size_t>(i))
        runs_.resize(static_cast<std::size_t>(i) + 1);
    FiberRuns& k = runs_[static_cast<std::size_t>(i)];
    // These fields are everything ForEachFiberSpan depends on. Whatever is added to its inputs
    // must be compared and stored here too, or old runs would be summed over a changed outline.
    if (!k.valid || k.cx != c.cx || k.cy != c.cy || k.r != c.r || k.left != zone.left || k.top != zone.top ||
        k.right != zone.right || k.bottom != zone.bottom || k.width != width || k.height != height) {
        k.runs.clear();
        k.count = 0;
        ForEachFiberSpan(zone, width, height, [&](int y, int x0, int x1) {
            // Each run takes three integers: row 12 with columns 8 to 12 is stored as 12, 8, 12
            // and adds 5 to the count.
            k.runs.insert(k.runs.end(), {y, x0, x1});
            k.count += static_cast<std::uint64_t>(x1 - x0 + 1);
        });
        k.valid = true;
        k.cx = c.cx;
        k.cy = c.cy;
        k.r = c.r;
        k.left = zone.left;
        k.top = zone.top;
        k.right = zone.right;
        k.bottom = zone.bottom;
        k.width = width;
        k.height = height;
    }
    std::uint64_t sum = 0;
    const std::size_t n = k.runs.size() / 3 * 3;
    // r is the index of a run's first integer, not the number of the run. In a plane 640 wide the
    // run 12, 8, 12 starts at sample 12 · 640 + 8 = 7688.
    auto runAt = [&](std::size_t r) {
        return plane + static_cast<std::size_t>(k.runs[r]) * static_cast<std::size_t>(width) + k.runs[r + 1];
    };
#if defined(__SSE2__)
    // The runs of the rows ahead are asked for early: a frame that just came lies in memory, and
    // short runs a row apart are not foreseen by the hardware.
    constexpr std::size_t kAhead = 8 * 3;
    auto prefetch = [&](std::size_t r) {
        const char* first = reinterpret_cast<const char*>(runAt(r));
        const char* last = reinterpret_cast<const char*>(runAt(r) + (k.runs[r + 2] - k.runs[r + 1]));
        for (const char* p = first; p < last; p += 64)
            _mm_prefetch(p, _MM_HINT_T0);
        // The steps of 64 bytes can miss the line of the last sample: 40 samples starting 60 bytes
        // into a line are asked for at offsets 0 and 64, while the last sits at 78, one line
        // further.
        _mm_prefetch(last, _MM_HINT_T0);
    };
    // The first eight runs have no earlier pass of the summing loop to ask for them.
    for (std::size_t r = 0; r < kAhead && r < n; r += 3)
        prefetch(r);
#endif
    for (std::size_t r = 0; r < n; r += 3) {
#if defined(__SSE2__)
        if (r + kAhead < n)
            prefetch(r + kAhead);
#endif
        sum += SumSamples(runAt(r), k.runs[r + 2] - k.runs[r + 1] + 1);
    }
    // The integer sum is exact; the mean is taken in double and stored as float.
    f = k.count >= 1 ? static_cast<float>(static_cast<double>(sum) / static_cast<double>(k.count)) : 0.0f;
    return true;
}

void QVX_TrackingFunctionPhoto::ClearOverlay()
{
    if (!drawing)
        return;
    // Clearing the whole overlay costs more than measuring the fibers (it is four bytes a pixel
    // of the frame): it is skipped while the overlay is still the one this function left clear
    // and drew nothing into since.
    const cv::Mat& overlay = drawing->overlay;
    // Comparing the address also catches an overlay that has been allocated anew, whose content
    // this function has not cleared.
    if (overlay.empty() || overlay.data != clearOverlay_) {
        drawing->ClearOverlayImage();
        // Read after the clearing, through a reference to the member's image, so that the address
        // noted is that of the image as it now is.
        clearOverlay_ = overlay.empty() ? nullptr : overlay.data;
    }
}

// The first F sets both ends: 1200 and then 1500 give 1200 .. 1500, not 0 .. 1500.
void QVX_TrackingFunctionPhoto::UpdateRawRange(float f)
{
    if (rawMin == kRawRangeMin && rawMax == kRawRangeMax) {
        rawMin = rawMax = f;
        return;
    }
    if (f < rawMin)
        rawMin = f;
    if (f > rawMax)
        rawMax = f;
}

bool QVX_TrackingFunctionPhoto::LoadFilePlane(const std::uint8_t* data, int width, int height, int bytesPerPixel,
                                              int stride)
{
    // The stride is in bytes and may exceed the row's pixels. A refused frame leaves the plane
    // loaded before as it is.
    if (!frame || !data || width != frame->width || height != frame->height || bytesPerPixel < 1 ||
        stride < width * bytesPerPixel)
        return false;
    // The rows are packed without padding, as MeasureFiber expects, and ProcessFrame takes the
    // plane only when its size equals that of the frame.
    filePlane16.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = data + static_cast<std::size_t>(y) * stride;
        std::uint16_t* dst = filePlane16.data() + static_cast<std::size_t>(y) * width;
        if (bytesPerPixel == 2) {
            std::memcpy(dst, src, static_cast<std::size_t>(width) * 2);
        } else {
            // Only the first byte of each pixel is used: 0x12 becomes 0x1200, which keeps the
            // scale of 16-bit samples with the low byte zero.
            for (int x = 0; x < width; ++x)
                dst[x] = static_cast<std::uint16_t>(src[static_cast<std::size_t>(x) * bytesPerPixel] << 8);
        }
    }
    return true;
}

void QVX_TrackingFunctionPhoto::ProcessFrame(const QVX_Arena* arena, std::int64_t, bool drawHeatMaps,
                                             bool requireReady, bool fromCameraFrame)
{
    // Comes before the checks, so that the last frame's drawing disappears even when this frame is
    // not measured.
    ClearOverlay();
    if (!arena || arena->GetZoneCount() != FiberCount())
        return;
    // One answer for the whole arena: the computed map below waits until every outlined fiber is
    // ready, while F is measured and the raw map drawn regardless.
    const bool ready = AreFibersReady(arena, requireReady);
    if (arena->GetZoneCount() > 0 && !ready && drawing) {
        NoteOverlayDrawn();
        drawing->DrawComputingNotice();
    }
    // If it stays null, MeasureFiber refuses every fiber and the chains keep their last F.
    const std::uint16_t* plane = nullptr;
    if (fromCameraFrame)
        plane = drawing ? drawing->fullImages.frame16 : nullptr;
    else if (frame && filePlane16.size() == static_cast<std::size_t>(frame->width) * frame->height)
        plane = filePlane16.data();
    const QVX_VisualizPhotoStruct& vis = Visualiz();
    for (int i = 0; i < FiberCount(); ++i) {
        const QVX_BasicZOI& zone = *arena->GetZone(i);
        QVX_PhotoFiberChain& chain = *Fibers()[static_cast<std::size_t>(i)];
        float f = 0.0f;
        if (!MeasureFiber(i, zone, plane, f))
            continue;
        chain.F = f;
        // Done before the drawing, so that f lies within the range that colours it. The range
        // grows fiber by fiber, so a later extreme of the same frame does not recolour the fibers
        // already drawn.
        if (vis.rawAutoY)
            UpdateRawRange(f);
        // F and the raw range are up to date by now, so switching the heat maps off does not stop
        // the measurement.
        if (!drawHeatMaps || !drawing || !frame || !zone.outline)
            continue;
        if (vis.heatMapsSource == 0) {
            const float lo = vis.rawAutoY ? rawMin : vis.rawYMin, hi = vis.rawAutoY ? rawMax : vis.rawYMax;
            NoteOverlayDrawn();
            drawing->DrawFiberSignal(i, &zone, f, lo, hi, *frame);
        } else if (vis.heatMapsSource == 1 && ready) {
            // Live processing never widens the computed range: while it is empty the view's
            // fixed range gives the colours, so that the map does not pin every fiber to its
            // top colour.
            const bool useRunning = vis.computedAutoY && computedMin <= computedMax;
            const float lo = useRunning ? computedMin : vis.computedYMin;
            const float hi = useRunning ? computedMax : vis.computedYMax;
            NoteOverlayDrawn();
            drawing->DrawFiberSignal(i, &zone, static_cast<float>(chain.GetDff()), lo, hi, *frame);
        }
    }
}

// Takes F and the ratio from the chains. Readiness is judged fiber by fiber here, so one fiber
// that is not ready does not keep the others out of the computed map.
void QVX_TrackingFunctionPhoto::ProcessStoredFrame(const QVX_Arena* arena, std::int64_t, bool drawHeatMaps,
                                                   bool requireReady)
{
    ClearOverlay();
    if (!arena || arena->GetZoneCount() != FiberCount() || arena->GetZoneCount() == 0)
        return;
    const QVX_VisualizPhotoStruct& vis = Visualiz();
    for (int i = 0; i < FiberCount(); ++i) {
        const QVX_BasicZOI& zone = *arena->GetZone(i);
        if (!zone.outline || zone.GetShapeCount() < 1 || !zone.HasValidBounds())
            continue;
        QVX_PhotoFiberChain& chain = *Fibers()[static_cast<std::size_t>(i)];
        if (vis.rawAutoY)
            UpdateRawRange(chain.F);
        const bool ready = IsFiberReady(i, requireReady);
        const float v = static_cast<float>(chain.GetDff());
        // Only ready fibers widen the range. A first value of 0.05 turns 10000 .. -10000 into 0.05
        // .. 0.05, and a following 0.02 makes it 0.02 .. 0.05.
        if (ready && vis.computedAutoY) {
            computedMin = std::min(computedMin, v);
            computedMax = std::max(computedMax, v);
        }
        if (!drawHeatMaps || !drawing || !frame)
            continue;
        NoteOverlayDrawn();
        if (vis.heatMapsSource == 1 && ready)
            drawing->DrawFiberSignal(i, &zone, v, computedMin, computedMax, *frame);
        else if (vis.heatMapsSource == 0)
            drawing->DrawFiberSignal(i, &zone, chain.F, rawMin, rawMax, *frame);
    }
}
