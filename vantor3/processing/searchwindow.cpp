/*
 * Decides where each tracked object is looked for in the next frame. UpdateObjectWindow works on
 * the block of the object's own scale (index 1 for half size, 0 for full size) and branches on
 * found and wasFound, which together with lostCount carry the object's state from frame to frame.
 * PlaceObjectAtPartner and WidenObjectWindow serve the lost objects. Windows are predicted from
 * the current and previous positions, so the previous one is advanced only after the window is
 * computed.
 */
#include "vantor3/processing/searchwindow.h"

#include <cmath>

#include "vantor3/processing/trackimage.h"

namespace {

bool Known(float vx, float vy) { return vx > kNoVelocity || vy > kNoVelocity; }

int MinWindow(bool half) { return half ? kMinWindowHalf : kMinWindowFull; }

void Repack(QVX_WindowBlock& b) { b.packed = PackRoundedPoint(b.x, b.y); }

// A lost frame still gets a track entry, marked as having no point. It runs before the position is
// carried on, so the window is drawn as the search of this frame left it.
void TrackGap(QVX_TrackObject& object, const QVX_WindowPass& pass)
{
    if (!pass.drawing)
        return;
    pass.drawing->AddTrackPoint(object, kNoPackedPoint, *pass.fullFrame, pass.arena);
    pass.drawing->DrawTrackingWindow(object);
}

void ResetObject(QVX_TrackObject& object, const QVX_WindowPass& pass)
{
    // Only the block in use is cleared; its window size and velocities stay as they were, and the
    // closing mirror step brings the other block into line.
    QVX_WindowBlock& b = object.blocks[object.halfSize ? 1 : 0];
    b.x = b.y = b.prevX = b.prevY = 0.0f;
    b.packed = b.prevPacked = 0;
    ComputeSearchWindow(b, 0, 0, b.windowSize, pass.arena, object.halfSize != 0);
}

} // namespace

void PlaceObjectAtPartner(QVX_TrackObject& object, const QVX_TrackObject& partner)
{
    const int k = object.halfSize ? 1 : 0;
    QVX_WindowBlock& b = object.blocks[k];
    b.x = partner.blocks[k].x;
    b.y = partner.blocks[k].y;
    Repack(b);
}

void WidenObjectWindow(QVX_TrackObject& object, int size, float largestDistance, const QVX_WindowPass& pass)
{
    const bool half = object.halfSize != 0;
    QVX_WindowBlock& b = object.blocks[half ? 1 : 0];
    QVX_WindowBlock& o = object.blocks[half ? 0 : 1];
    // Size 20 gives 200 without a usable distance; a largest distance of 50 gives 150. The negated
    // comparison also sends NaN to the first branch, away from the conversion to int.
    const int wanted = (pass.singleAnimal || !(largestDistance > 0.0f)) ? 10 * size
                                                                         : static_cast<int>(3.0f * largestDistance);
    bool change = true;
    if (pass.markerRules && b.windowSize > 0)
        change = std::fabs(static_cast<float>(b.windowSize - wanted)) / static_cast<float>(b.windowSize) > 0.2f;
    if (change) {
        b.windowSize = wanted;
        // Both sizes are set together because MirrorObjectBlocks does not scale the window size.
        // Halving rounds down: 25 becomes 12.
        o.windowSize = half ? 2 * wanted : wanted / 2;
    }
    ComputeSearchWindow(b, b.packed, b.prevPacked, b.windowSize, pass.arena, half);
    b.prevX = b.x;
    b.prevY = b.y;
    b.prevPacked = b.packed;
}

void MirrorObjectBlocks(QVX_TrackObject& object, const QVX_Arena* arena)
{
    const bool half = object.halfSize != 0;
    const QVX_WindowBlock& b = object.blocks[half ? 1 : 0];
    QVX_WindowBlock& o = object.blocks[half ? 0 : 1];
    const float s = half ? 2.0f : 0.5f;
    // The marker for an unknown velocity is passed on unscaled, since a scaled marker would no
    // longer compare equal to it.
    auto scaled = [s](float v) { return v > kNoVelocity ? v * s : kNoVelocity; };
    o.x = b.x * s;
    o.y = b.y * s;
    o.prevX = b.prevX * s;
    o.prevY = b.prevY * s;
    o.vx = scaled(b.vx);
    o.vy = scaled(b.vy);
    o.vx2 = scaled(b.vx2);
    o.vy2 = scaled(b.vy2);
    // Packed from the scaled floats, not by scaling the packed point, which would round twice.
    o.packed = PackRoundedPoint(o.x, o.y);
    o.prevPacked = PackRoundedPoint(o.prevX, o.prevY);
    ComputeSearchWindow(o, o.packed, o.prevPacked, o.windowSize, arena, !half);
}

void UpdateObjectWindow(QVX_TrackObject* const* objects, int count, int index, float* distances,
                        float& largestDistance, const QVX_WindowPass& pass)
{
    QVX_TrackObject& object = *objects[index];
    const bool half = object.halfSize != 0;
    QVX_WindowBlock& b = object.blocks[half ? 1 : 0];
    QVX_WindowBlock& o = object.blocks[half ? 0 : 1];
    const int m = MinWindow(half);
    const double dt = object.frameInterval;

    QVX_TrackObject::UpdateSpeedThunk(object);

    if (object.found) {
        if (pass.drawing)
            pass.drawing->AddTrackPoint(object, object.Full().packed, *pass.fullFrame, pass.arena);
        if (pass.moveDynamicZones)
            pass.moveDynamicZones(pass.tracker, index);
        if (pass.drawing)
            pass.drawing->DrawObject(object, *pass.fullFrame, pass.arena, false);
        // Distances to the other objects (full-size positions).
        if (distances && (pass.markerRules || pass.singleAnimal)) {
            // Only the marker rules skip the object itself and lost or inactive ones; skipped
            // entries keep their old distance. The largest distance only grows here, so starting
            // it afresh is up to the caller.
            for (int j = 0; j < count; ++j) {
                const QVX_TrackObject& other = *objects[j];
                if (pass.markerRules && (j == index || !other.active || !other.found))
                    continue;
                const double dx = other.Full().x - object.Full().x, dy = other.Full().y - object.Full().y;
                distances[j] = static_cast<float>(std::sqrt(dx * dx + dy * dy));
                if (distances[j] > largestDistance)
                    largestDistance = distances[j];
            }
        }
        // Window of three times the object, with 20 % hysteresis.
        int w = 3 * b.objectSize;
        // A full-size object of 5 pixels would get 15 and is raised to 20; one of 30 gets 90.
        if (b.objectSize < 1 || w < m)
            w = m;
        // The first test also keeps the division from a zero size. With a window of 90, an object
        // of 35 asks for 105 (17 % off) and changes nothing; one of 37 asks for 111 (23 %) and
        // does.
        const bool change = b.windowSize <= 0 ||
            std::fabs(static_cast<float>(b.windowSize - w)) / static_cast<float>(b.windowSize) > 0.2f;
        if (change) {
            b.windowSize = w;
            o.windowSize = half ? 2 * w : w / 2;
        }
        object.lostCount = 0;
        if (object.wasFound) {
            ComputeSearchWindow(b, b.packed, b.prevPacked, b.windowSize, pass.arena, half);
            // Needs the previous position before it is advanced below: 4 pixels in an interval of
            // 0.04 give 100. Without a positive interval the last velocity stays.
            if (dt > 0.0) {
                b.vx = static_cast<float>((b.x - b.prevX) / dt);
                b.vy = static_cast<float>((b.y - b.prevY) / dt);
            }
            if (pass.markerRules) {
                b.vx2 = b.vx;
                b.vy2 = b.vy;
            }
            b.prevX = b.x;
            b.prevY = b.y;
            b.prevPacked = b.packed;
        } else {
            // Found again after a gap: the old previous position would turn the jump into a false
            // velocity, so the current point serves as both and the velocity starts at zero.
            b.prevX = b.x;
            b.prevY = b.y;
            b.prevPacked = b.packed;
            ComputeSearchWindow(b, b.packed, b.packed, b.windowSize, pass.arena, half);
            b.vx = b.vy = 0.0f;
            object.wasFound = 1;
        }
    } else if (object.wasFound) {
        // First lost frame: carried on by its own velocity.
        TrackGap(object, pass);
        if (Known(b.vx, b.vy)) {
            b.x = static_cast<float>(b.x + b.vx * dt);
            b.y = static_cast<float>(b.y + b.vy * dt);
            Repack(b);
            ComputeSearchWindow(b, b.packed, b.prevPacked, b.windowSize, pass.arena, half);
            b.prevX = b.x;
            b.prevY = b.y;
            b.prevPacked = b.packed;
        }
        ++object.lostCount;
        object.wasFound = 0;
    } else {
        TrackGap(object, pass);
        // The count before this frame. After a loss it is 1 in the second lost frame, so the
        // partner's velocity serves the second to fourth lost frames, its position the fifth
        // onwards, and the reset comes at the sixtieth. Without a partner the reset comes at the
        // sixth.
        const int n = object.lostCount++;
        const QVX_TrackObject* partner = nullptr;
        if (pass.singleAnimal) {
            // Takes the first found object in index order, not the nearest.
            for (int j = 0; j < count && !partner; ++j)
                if (j != index && objects[j]->active && objects[j]->found)
                    partner = objects[j];
        }
        if (partner) {
            if (n >= kPartnerResetFrames) {
                ResetObject(object, pass);
            } else {
                // The partner's velocity of the block's own scale, as for its position: a
                // half-size block taking the full-size velocity would move twice as fast.
                const QVX_WindowBlock& pf = partner->Full();
                const QVX_WindowBlock& pb = partner->blocks[half ? 1 : 0];
                if (n < kPartnerVelocityFrames && pf.vx > kNoVelocity && pf.vy > kNoVelocity) {
                    b.vx = pb.vx;
                    b.vy = pb.vy;
                    b.x = static_cast<float>(b.x + b.vx * partner->frameInterval);
                    b.y = static_cast<float>(b.y + b.vy * partner->frameInterval);
                    Repack(b);
                } else {
                    PlaceObjectAtPartner(object, *partner);
                }
                const int ps = partner->blocks[partner->halfSize ? 1 : 0].windowSize;
                WidenObjectWindow(object, ps > m ? ps : m, largestDistance, pass);
            }
        } else if (n > kLonelyResetFrames) {
            ResetObject(object, pass);
        } else {
            if (Known(b.vx, b.vy)) {
                b.x = static_cast<float>(b.x + b.vx * dt);
                b.y = static_cast<float>(b.y + b.vy * dt);
                Repack(b);
            }
            WidenObjectWindow(object, m, largestDistance, pass);
        }
    }
    // Done on every path, because other objects read this one's full-size and same-scale blocks as
    // partner or for distances.
    MirrorObjectBlocks(object, pass.arena);
}
