/*
 * Turns 2D marker positions seen by several calibrated views into 3D points, live or from recorded
 * files. A calibration setter must first supply intrinsics and poses; after that BackProject makes
 * a ray per view, Triangulate meets the rays of a view pair, and ReconstructMarker averages the
 * accepted pairs. The live path enters through ReconstructSyncedFrame, which holds
 * reconstructionLock while it fills the observations and reconstructs. The offline path reads
 * whole tracks, writes a DV3 file and keeps the frames, which LoadDv3File can also restore. The
 * rays and pair tables are shared scratch members, so two reconstructions must not run at once on
 * one object.
 */
#include "vantor3/devices/metr3d.h"

#include "platform/win/window.h"
#include "vantor3/devices/tavima.h"

#include <opencv2/calib3d.hpp>

#include <cmath>

CMetr3D* g_pMetr3D = nullptr;

// The position in this table is the index k of the per-pair arrays, including the fundamental
// matrices copied from the calibration, so reordering it would attach matrices to the wrong views.
// The lower view comes first, which fixes the side of the matrix each view is multiplied on. Eight
// views give 8 * 7 / 2 = 28 pairs.
const int CMetr3D::viewPairs[CMetr3D::kPairs][2] = {
    {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {1, 2}, {1, 3}, {1, 4},
    {1, 5}, {1, 6}, {1, 7}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {3, 4}, {3, 5},
    {3, 6}, {3, 7}, {4, 5}, {4, 6}, {4, 7}, {5, 6}, {5, 7}, {6, 7}};

namespace {

const cv::Vec4d kResetRay(0, 0, 0, 1);

// Markers per frame of a tracking mode: 3 LEDs (mode 2), 12 colour markers (modes 3 and 4).
int MarkersOfMode(int mode)
{
    if (mode == 2)
        return 3;
    if (mode == 3 || mode == 4)
        return 12;
    return 0;
}

// Columns 0 to 2 hold a rotation vector and columns 3 to 5 the translation, as doubles. The caller
// checks that the row exists and has at least 6 columns.
cv::Matx44d PoseOfRow(const cv::Mat& rows, int r)
{
    cv::Vec3d rvec(rows.at<double>(r, 0), rows.at<double>(r, 1), rows.at<double>(r, 2));
    cv::Matx33d rot;
    cv::Rodrigues(rvec, rot);
    cv::Matx44d pose = cv::Matx44d::eye();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            pose(i, j) = rot(i, j);
        pose(i, 3) = rows.at<double>(r, 3 + i);
    }
    return pose;
}

// A rigid transform can be inverted when its rotation part is not singular.
bool IsInvertible(const cv::Matx44d& m)
{
    const cv::Matx33d r = m.get_minor<3, 3>(0, 0);
    // A proper rotation has determinant 1 and the all-zero reset pose has 0. A pose with
    // non-numbers fails as well, because the comparison is then false.
    return std::fabs(cv::determinant(r)) > 1e-6;
}

// Moves p past the number on success; on failure p is left at the text that did not parse.
bool ParseNumber(const char*& p, double& value)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    value = std::strtod(p, &end);
    if (end == p)
        return false;
    p = end;
    return true;
}

// Splits one DV3 line into its numbers: frame, time, then groups of x, y, z, valid.
bool ParseDv3Line(const char* line, std::vector<double>& values)
{
    values.clear();
    const char* p = line;
    for (;;) {
        double v;
        if (!ParseNumber(p, v))
            return false;
        values.push_back(v);
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == ',') {
            ++p;
            continue;
        }
        // A line must end right after a number. "7,0.5,1,2,3,1" gives 6 values, that is frame,
        // time and one group, while a trailing comma fails because another number has to follow
        // it.
        return *p == '\0' || *p == '\r' || *p == '\n';
    }
}

} // namespace

CMetr3D::CMetr3D()
{
    InitializeCriticalSectionAndSpinCount(&reconstructionLock, 0x900);
    ResetCameraPoses();
    ResetRays();
    InitMarkerTables();
    for (auto& m : cameraK_)
        m = cv::Matx33d::eye();
}

CMetr3D::~CMetr3D()
{
    if (dv3File)
        std::fclose(dv3File);
    markerConnections.RemoveAll();
    // The lock is destroyed last, and no thread may still be inside a reconstruction at this
    // point.
    DeleteCriticalSection(&reconstructionLock);
}

const VideoConfigState& CMetr3D::VideoConfig() const
{
    return videoConfig_ ? *videoConfig_ : TheVideoConfig();
}

int CMetr3D::GetSourceCount() const
{
    const int n = sourceCount_ >= 0 ? sourceCount_ : VideoConfig().GetActiveSourceCount();
    // The limit keeps loops over the sources inside the per-view arrays. A sourceCount_ of 0 or
    // more overrides the video configuration.
    return std::min(n, kViews);
}

// Drops the results and rays but keeps the calibration, and leaves an open DV3 file open; with
// recordingActive off, nothing more is written to it.
void CMetr3D::ResetToDefaults()
{
    reconstructLive = true;
    writeLiveData = true;
    recordingActive = false;
    ResetRays();
    ClearFrameData();
    dataReady = false;
    markerConnections.RemoveAll();
}

void CMetr3D::ResetFrameData()
{
    ClearFrameData();
    dataReady = false;
}

// Leaves dataReady as it is, so callers that discard results have to clear that flag themselves.
void CMetr3D::ClearFrameData()
{
    for (auto& t : recordedTracks)
        t.clear();
    frames.clear();
}

// Invalidates every view. BackProject tests poseValid_ before it touches a matrix, so the zero
// matrices are not inverted.
void CMetr3D::ResetCameraPoses()
{
    liveCalibration_ = false;
    for (int i = 0; i < kViews; ++i) {
        boardToCamera[i] = cv::Matx44d::zeros();
        nextBoardToCamera[i] = cv::Matx44d::zeros();
        boardToReference[i] = cv::Matx44d::eye();
        poseValid_[i] = false;
    }
}

void CMetr3D::ResetRays()
{
    rayOrigin.fill(kResetRay);
    rayDirection.fill(kResetRay);
}

void CMetr3D::InitMarkerTables()
{
    static const float colours[kMarkers][3] = {
        {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1},
        {0.502f, 0, 0.502f}, {0, 0.502f, 0.502f}, {0.502f, 1, 0.502f}, {1, 0.502f, 0.502f},
        {0.502f, 0.502f, 0}, {0.502f, 0.502f, 1}};
    for (int m = 0; m < kMarkers; ++m) {
        for (int c = 0; c < 3; ++c) {
            markerStyle[m].color[c] = colours[m][c];
            markerStyle[m].trackColor[c] = colours[m][c];
        }
        markerStyle[m].output = false;
    }
    for (auto& view : observations)
        view.fill(Observation{});
    markers3D.fill(Point3{});
}

// The flag is stored in the same present field that CopyPositions overwrites with live detections,
// and the offline path reads it as the choice of markers per view. The output flags are recomputed
// here because a marker may just have gained or lost its second view.
void CMetr3D::SetMarkerEnabled(int view, int marker, bool flag)
{
    if (view < 0 || view >= kViews || marker < 0 || marker >= kMarkers)
        return;
    observations[view][marker].present = flag;
    UpdateMarkerOutput();
}

void CMetr3D::UpdateMarkerOutput()
{
    const int n = GetSourceCount();
    for (int m = 0; m < kMarkers; ++m) {
        int views = 0;
        for (int v = 0; v < n; ++v)
            views += observations[v][m].present ? 1 : 0;
        // A 3D point takes two rays, so a marker enabled in a single view gets no output columns.
        markerStyle[m].output = views > 1;
    }
}

void CMetr3D::SetMarkerColor(int marker, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    if (marker < 0 || marker >= kMarkers)
        return;
    // Bytes map to 0 to 1: 255 gives 1.0 and 128 gives about 0.502, the half tone of the default
    // table.
    markerStyle[marker].color[0] = red / 255.0f;
    markerStyle[marker].color[1] = green / 255.0f;
    markerStyle[marker].color[2] = blue / 255.0f;
}

void CMetr3D::SetMarkerTrackColor(int marker, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    if (marker < 0 || marker >= kMarkers)
        return;
    markerStyle[marker].trackColor[0] = red / 255.0f;
    markerStyle[marker].trackColor[1] = green / 255.0f;
    markerStyle[marker].trackColor[2] = blue / 255.0f;
}

int CMetr3D::CountChainCameras() const
{
    // An attached calibration is read directly, so changes made to its chain after the setter call
    // show up here; the copy serves when none is attached.
    const std::array<std::int32_t, kViews>& chain = calib_ ? calib_->referenceToCamera : referenceToCamera_;
    int n = 0;
    for (std::int32_t c : chain)
        n += c != -1 ? 1 : 0;
    return n;
}

// ---- calibration input ----------------------------------------------------------------------

void CMetr3D::SetSingleReferenceCalibration(const CTavima& calib)
{
    ResetCameraPoses();
    calib_ = &calib;
    for (int i = 0; i < kViews; ++i) {
        if (calib.cameraMatrix[i].rows == 3 && calib.cameraMatrix[i].cols == 3)
            cameraK_[i] = cv::Matx33d(calib.cameraMatrix[i]);
        // Copying a cv::Mat shares its pixels; the clone keeps later changes in the calibration
        // from altering this copy.
        distortion_[i] = calib.distortion[i].empty() ? cv::Mat() : calib.distortion[i].clone();
    }
    for (int k = 0; k < kPairs; ++k) {
        fundamentalPresent_[k] = calib.pairs[k].present && calib.pairs[k].fundamentalMatrix.rows == 3;
        if (fundamentalPresent_[k])
            fundamental_[k] = cv::Matx33d(calib.pairs[k].fundamentalMatrix);
    }
    referenceToCamera_ = calib.referenceToCamera;
    gridVertical_ = calib.IsGridVertical();

    const VideoConfigState& config = VideoConfig();
    // The matrix s turns the board half round its y axis and shifts it by its extent w, for a
    // camera that sees the other side. With 6 corners per column and squares of 30, w is 150, and
    // the point (30, y, z) becomes (120, y, -z), so both sides share one board frame.
    const float w = static_cast<float>(calib.cornersPerColumn - 1) * calib.squareSize;
    cv::Matx44d s(-1, 0, 0, w, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    const int n = GetSourceCount();
    for (int i = 0; i < n; ++i) {
        bool takesPart = false;
        if (config.IsCameras())
            takesPart = calib.IsCalibrationRunning() ? calib.cameraActive[i] != 0 : config.cameraOn[i];
        else if (config.IsFiles())
            takesPart = host_ && host_->IsFileViewUsable(i);
        if (!takesPart || calib.poseRows[i].empty() || calib.poseRows[i].cols < 6)
            continue;
        const cv::Matx44d pose = PoseOfRow(calib.poseRows[i], 0);
        boardToCamera[i] = calib.cameraSide[i] ? pose * s : pose;
        nextBoardToCamera[i] = cv::Matx44d::zeros();
        boardToReference[i] = cv::Matx44d::eye();
        poseValid_[i] = IsInvertible(boardToCamera[i]);
    }
    // Set after all poses are in place, since ResetCameraPoses cleared it at the start.
    liveCalibration_ = true;
}

// Links cameras that do not all see one board. Row 0 of a view is its pose against the board
// shared with the previous camera in the chain, and row 1 its pose against the board shared with
// the next. Returns the number of chain entries, including those whose pose turned out unusable.
int CMetr3D::SetMultiReferenceCalibration(const CTavima& calib)
{
    SetSingleReferenceCalibration(calib);
    // The call above was needed for the intrinsics and pair matrices; its single-board poses must
    // go, or views outside the chain would stay valid in another reference frame.
    ResetCameraPoses();
    std::vector<int> chain;
    for (std::int32_t c : calib.referenceToCamera)
        if (c != -1)
            chain.push_back(c);
    const int n = static_cast<int>(chain.size());
    const int sources = GetSourceCount();
    for (int p = 0; p < n; ++p) {
        const int v = chain[p];
        if (v < 0 || v >= sources)
            continue;
        const cv::Mat& rows = calib.poseRows[v];
        if (rows.empty() || rows.cols < 6)
            continue;
        boardToCamera[v] = PoseOfRow(rows, 0);
        nextBoardToCamera[v] = cv::Matx44d::zeros();
        boardToReference[v] = cv::Matx44d::eye();
        // The first and last chain cameras have no second shared board to carry forward. If a
        // middle camera lacks row 1, its zero matrix makes the next view's boardToReference zero,
        // and BackProject then rejects that view because its ray has no length.
        if (p > 0 && p < n - 1 && rows.rows > 1)
            nextBoardToCamera[v] = PoseOfRow(rows, 1);
        poseValid_[v] = IsInvertible(boardToCamera[v]);
        // The first two cameras share the first board, which is the reference, so they keep the
        // identity. Camera 2 goes from its board into camera 1, back to the first board through
        // the inverse, and on through camera 1's own transform; later cameras repeat this.
        if (p >= 2) {
            const int u = chain[p - 1];
            if (u >= 0 && u < sources && poseValid_[u])
                boardToReference[v] = boardToReference[u] * boardToCamera[u].inv() * nextBoardToCamera[u];
            else
                poseValid_[v] = false;
        }
    }
    liveCalibration_ = true;
    return n;
}

// ---- geometry ----------------------------------------------------------------------------------

cv::Point2d CMetr3D::UndistortPixel(int view, float u, float v) const
{
    if (view < 0 || view >= kViews || distortion_[view].empty())
        return {u, v};
    const cv::Matx33d& k = cameraK_[view];
    std::vector<cv::Point2d> in{cv::Point2d(u, v)}, out;
    // Passing the camera matrix again as the projection returns the result in pixels; without it
    // the points would come back in normalized coordinates, which would suit neither k.inv() in
    // BackProject nor the pixel-based epipolar test.
    cv::undistortPoints(in, out, cv::Mat(k), distortion_[view], cv::noArray(), cv::Mat(k));
    return out[0];
}

// Casts the ray through a pixel in reference coordinates. The outputs are written on success
// alone, so a caller must check the result before using them.
bool CMetr3D::BackProject(int view, float u, float v, cv::Vec4d& origin, cv::Vec4d& direction) const
{
    if (view < 0 || view >= kViews || !poseValid_[view])
        return false;
    const cv::Matx33d& k = cameraK_[view];
    const cv::Point2d undistorted = UndistortPixel(view, u, v);
    const cv::Vec3d b = k.inv() * cv::Vec3d(undistorted.x, undistorted.y, 1.0);
    // Read from right to left, this goes from the camera to its own board and from there to the
    // reference board.
    const cv::Matx44d t = boardToReference[view] * boardToCamera[view].inv();
    const cv::Vec4d o = t * cv::Vec4d(0, 0, 0, 1);
    const cv::Vec4d p = t * cv::Vec4d(b[0], b[1], b[2], 1);
    cv::Vec3d d(p[0] - o[0], p[1] - o[1], p[2] - o[2]);
    const double len = cv::norm(d);
    // Written as a negated comparison so that a length that is not a number is rejected too.
    if (!(len > 0.0) || !std::isfinite(len))
        return false;
    d /= len;
    origin = o;
    direction = cv::Vec4d(d[0], d[1], d[2], p[3]);
    return true;
}

// Finds the closest points of two rays, returning their midpoint and their distance. Both
// directions must have unit length, since the formula uses their dot product as the cosine. With
// origins (0,0,0) and (2,3,1) and directions x and y, t is 2 and s is -3, so the closest points
// are (2,0,0) and (2,0,1), the midpoint (2,0,0.5) and the gap 1.
bool CMetr3D::Triangulate(const cv::Vec4d& o1, const cv::Vec4d& d1, const cv::Vec4d& o2,
                          const cv::Vec4d& d2, cv::Vec4d& point, float& gap)
{
    const cv::Vec3d a(d1[0], d1[1], d1[2]), b(d2[0], d2[1], d2[2]);
    const cv::Vec3d w(o2[0] - o1[0], o2[1] - o1[1], o2[2] - o1[2]);
    const double c = a.dot(b);
    const double denom = 1.0 - c * c;
    // Nearly parallel rays would divide by almost 0 and put the point anywhere along them. A
    // non-number fails this test as well.
    if (!(denom >= kParallelEpsilon))
        return false;
    const double e = a.dot(w);
    const double f = b.dot(w);
    const double s = (c * e - f) / denom;
    const double t = c * s + e;
    const cv::Vec3d p1 = cv::Vec3d(o1[0], o1[1], o1[2]) + t * a;
    const cv::Vec3d p2 = cv::Vec3d(o2[0], o2[1], o2[2]) + s * b;
    const cv::Vec3d mid = (p1 + p2) * 0.5;
    point = cv::Vec4d(mid[0], mid[1], mid[2], 1.0);
    const cv::Vec3f diff(static_cast<float>(p1[0] - p2[0]), static_cast<float>(p1[1] - p2[1]),
                         static_cast<float>(p1[2] - p2[2]));
    gap = std::sqrt(diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2]);
    return std::isfinite(mid[0]) && std::isfinite(mid[1]) && std::isfinite(mid[2]);
}

// Reorders the board axes for output: x, y, z is stored as y, z, x for a vertical grid and as y,
// x, z otherwise. Averaging and distance tests therefore have to be done before this step.
void CMetr3D::StorePoint(Point3& p, const cv::Vec4d& xyz) const
{
    p.c[0] = static_cast<float>(xyz[1]);
    if (gridVertical_) {
        p.c[1] = static_cast<float>(xyz[2]);
        p.c[2] = static_cast<float>(xyz[0]);
    } else {
        p.c[1] = static_cast<float>(xyz[0]);
        p.c[2] = static_cast<float>(xyz[2]);
    }
    p.valid = true;
}

// Builds one ray per view, triangulates each usable pair and averages the accepted points. Offline
// it also records the distance of every accepted pair and may drop one outlier. Without an
// accepted pair, the coordinates carry a code that tells why.
CMetr3D::Point3 CMetr3D::ReconstructMarker(int m, const std::array<bool, kViews>& viewUsable, int lastView,
                                           const std::array<std::array<Observation, kMarkers>, kViews>& obs,
                                           bool offline)
{
    std::array<bool, kViews> usable{};
    for (int i = 0; i <= lastView && i < kViews; ++i) {
        const Observation& o = obs[i][m];
        // A missing position is stored as 0, 0 and must not become a ray. The usable flag also
        // guards against rays left over from an earlier marker or frame.
        if (viewUsable[i] && o.present && o.x > 1e-5f && o.y > 1e-5f)
            usable[i] = BackProject(i, o.x, o.y, rayOrigin[i], rayDirection[i]);
    }
    cv::Vec4d sum(0, 0, 0, 0);
    int accepted = 0, seen = 0;
    if (offline) {
        pairAccepted.fill(false);
        pairDistance.fill(-1.0);
    }
    for (int k = 0; k < kPairs; ++k) {
        const int a = viewPairs[k][0], b = viewPairs[k][1];
        if (a > lastView || b > lastView || !viewUsable[a] || !viewUsable[b])
            continue;
        const Observation& oa = obs[a][m];
        const Observation& ob = obs[b][m];
        const bool seenA = oa.present && oa.x > 1e-5f && oa.y > 1e-5f;
        const bool seenB = ob.present && ob.x > 1e-5f && ob.y > 1e-5f;
        if (!seenA || !seenB)
            continue;
        // Counted before the pose and distance tests, so that at the end a marker no pair saw can
        // be told from one whose pairs were all rejected. A marker seen by a single view counts as
        // never seen.
        seen += 2;
        if (!usable[a] || !usable[b])
            continue; // a view without an invertible pose gives no ray
        float gap = 0.0f;
        bool take = false;
        // Without the epipolar check, or without a matrix for this pair, the distance between the
        // two rays decides. With the check, the residual decides and the gap is not limited.
        if (!useEpipolarCheck || !fundamentalPresent_[k]) {
            take = Triangulate(rayOrigin[a], rayDirection[a], rayOrigin[b], rayDirection[b], pairPoint[k], gap) &&
                   gap < maxRayGap;
        } else {
            // The pair's matrix was fitted on undistorted corners: the residual is taken on the
            // same undistorted positions, or a lens's distortion alone rejects true points.
            const cv::Point2d ua = UndistortPixel(a, oa.x, oa.y), ub = UndistortPixel(b, ob.x, ob.y);
            const cv::Vec3d xa(ua.x, ua.y, 1.0), xb(ub.x, ub.y, 1.0);
            const double residual = xb.dot(fundamental_[k] * xa);
            take = std::fabs(residual) < maxEpipolarResidual &&
                   Triangulate(rayOrigin[a], rayDirection[a], rayOrigin[b], rayDirection[b], pairPoint[k], gap);
        }
        if (take) {
            ++accepted;
            sum += pairPoint[k];
            if (offline) {
                pairAccepted[k] = true;
                pairKeptPoint[k] = pairPoint[k];
            }
        }
    }
    // With two points each is equally far from the other, so neither can be called the outlier; it
    // takes at least three.
    if (offline && accepted > 2) {
        for (int k = 0; k < kPairs; ++k) {
            if (!pairAccepted[k])
                continue;
            // The distance is taken to the mean of the other points, so a stray point does not
            // pull its own reference. If pairs {0,1}, {0,2} and {1,2} give x = 0, 30 and 0, the
            // distances are 15, 30 and 15. With maxRayGap 10, pair {0,2} is dropped and the mean
            // falls from 10 to 0.
            const cv::Vec4d others = (sum - pairKeptPoint[k]) * (1.0 / (accepted - 1));
            const cv::Vec3f d(static_cast<float>(pairKeptPoint[k][0] - others[0]),
                              static_cast<float>(pairKeptPoint[k][1] - others[1]),
                              static_cast<float>(pairKeptPoint[k][2] - others[2]));
            pairDistance[k] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        }
        int candidate = -1;
        for (int k = 1; k < kPairs; ++k)
            if (pairDistance[k] >= 0.0 && (candidate < 0 || pairDistance[k] > pairDistance[candidate]))
                candidate = k;
        if (candidate > 0) {
            bool apart = false;
            for (int k = 1; k < kPairs; ++k)
                if (k != candidate && std::fabs(pairDistance[candidate] - pairDistance[k]) > maxRayGap)
                    apart = true;
            if (apart) {
                sum -= pairKeptPoint[candidate];
                pairAccepted[candidate] = false;
                --accepted;
            }
        }
    }
    Point3 p;
    if (accepted == 0) {
        const float code = seen < 2 ? kNeverSeen : kAllRejected;
        p.c[0] = p.c[1] = p.c[2] = code;
        p.valid = false;
        return p;
    }
    // The fourth component of each point is 1, so the sum's fourth component equals accepted and
    // the scaling brings it back to 1.
    StorePoint(p, sum * (1.0 / accepted));
    return p;
}

// ---- live ----------------------------------------------------------------------------------------

void CMetr3D::SetFrameFromSource(int view)
{
    int frame = 0;
    double time = 0.0;
    // Without a host or a synchronized frame, the previous number and time stay in place.
    if (host_ && host_->GetSyncFrame(view, frame, time)) {
        frameNumber = frame;
        frameTime = time;
    }
}

// Positions are packed: only found objects have an x, y pair. Found flags 1, 0, 1 with positions
// 10, 20, 30, 40 give object 0 the pair 10, 20 and object 2 the pair 30, 40. The count must not
// exceed kMarkers, and found must hold that many flags.
void CMetr3D::CopyPositions(int count, const bool* found, const std::vector<float>& positions, int view)
{
    if (view < 0 || view >= kViews)
        return;
    // ReconstructSyncedFrame already owns this lock when it calls here; a Windows critical section
    // lets the same thread enter again.
    EnterCriticalSection(&reconstructionLock);
    std::size_t next = 0;
    for (int j = 0; j < count; ++j) {
        Observation& o = observations[view][j];
        o.present = found[j];
        o.x = o.y = 0.0f;
        if (found[j] && next + 2 <= positions.size()) {
            const float x = positions[next], y = positions[next + 1];
            next += 2;
            // A negative position is skipped but still consumes its pair, so the following objects
            // stay aligned; the zeros left behind are rejected by ReconstructMarker.
            if (x >= 0.0f && y >= 0.0f) {
                o.x = x;
                o.y = y;
            }
        }
    }
    LeaveCriticalSection(&reconstructionLock);
}

void CMetr3D::CopyLedPositions(const bool* found, const std::vector<float>& positions, int view)
{
    CopyPositions(3, found, positions, view);
}

void CMetr3D::CopyMarkerPositions(const bool* found, const std::vector<float>& positions, int view)
{
    CopyPositions(12, found, positions, view);
}

// Reconstructs the stored observations and, while recording, writes one DV3 line. It takes no lock
// itself; ReconstructSyncedFrame calls it with the lock held.
void CMetr3D::ReconstructFrame()
{
    const VideoConfigState& config = VideoConfig();
    int lastView = -1;
    std::array<bool, kViews> cameraView{};
    for (int i = 0; i < kViews; ++i) {
        cameraView[i] = config.cameraOn[i];
        if (cameraView[i])
            lastView = i;
    }
    // Decided once per frame, so that the line's start, groups and ending depend on the same
    // answer.
    const bool writing = writeLiveData && recordingActive && dv3File;
    if (writing)
        std::fprintf(dv3File, "%d,%f", frameNumber, frameTime);
    const int markers = MarkersOfMode(host_ ? host_->GetTrackingMode() : 0);
    for (int m = 0; m < markers; ++m) {
        markers3D[m] = ReconstructMarker(m, cameraView, lastView, observations, false);
        if (writing && markerStyle[m].output)
            std::fprintf(dv3File, ",%f,%f,%f,%d", markers3D[m].c[0], markers3D[m].c[1], markers3D[m].c[2],
                         markers3D[m].valid ? 1 : 0);
    }
    if (writing)
        std::fputs("\r\n", dv3File);
    if (host_ && host_->IsDisplayFrame() && notifyWindow)
        PostMessageA(notifyWindow, WM_USER + 21, 0, 0);
}

bool CMetr3D::ReconstructSyncedFrame(int frame, double time, const std::vector<SyncedView>& views)
{
    const int mode = host_ ? host_->GetTrackingMode() : 0;
    const int objects = mode == 2 ? 3 : (mode == 3 || mode == 4) ? kMarkers : 0;
    if (!reconstructLive || !HasLiveCalibration() || objects == 0)
        return false;
    // Held from the first copied view to the end of the reconstruction, so another thread's
    // CopyPositions cannot mix two frames.
    EnterCriticalSection(&reconstructionLock);
    SetFrame(frame, time);
    std::vector<float> xy;
    for (const SyncedView& v : views) {
        if (v.view < 0 || v.view >= kViews || !v.found || !v.positions)
            continue;
        // A slot of another mode (fewer flags) leaves the missing objects not found.
        bool found[kMarkers] = {};
        for (int j = 0; j < objects && j < static_cast<int>(v.found->size()); ++j)
            found[j] = (*v.found)[static_cast<std::size_t>(j)] != 0;
        xy.clear();
        for (const auto& [x, y] : *v.positions) {
            xy.push_back(x);
            xy.push_back(y);
        }
        CopyPositions(objects, found, xy, v.view);
    }
    ReconstructFrame();
    LeaveCriticalSection(&reconstructionLock);
    return true;
}

// ---- live data file ------------------------------------------------------------------------------

void CMetr3D::SetDv3FileName(const char* path) { dv3FileName = path ? path : ""; }

void CMetr3D::SetFinalDv3FileName(const char* path) { finalDv3FileName = path ? path : ""; }

// Opening does not start recording: recordingActive is cleared and has to be set afterwards. An
// empty name or a failed open leaves the handle null, and ReconstructFrame then writes nothing.
void CMetr3D::OpenDv3File()
{
    recordingActive = false;
    if (dv3File)
        std::fclose(dv3File);
    // Binary mode keeps the written "\r\n" as it is; text mode on Windows would expand it to
    // "\r\r\n".
    dv3File = dv3FileName.empty() ? nullptr : std::fopen(dv3FileName.c_str(), "wb");
}

void CMetr3D::CloseDv3File()
{
    recordingActive = false;
    if (dv3File) {
        std::fclose(dv3File);
        // Clearing the handle keeps the destructor or a second close from closing it again.
        dv3File = nullptr;
    }
}

void CMetr3D::DeleteDv3File()
{
    CloseDv3File();
    if (!dv3FileName.empty())
        std::remove(dv3FileName.c_str());
}

// ---- offline -------------------------------------------------------------------------------------

void CMetr3D::MakeDvtFileName(const std::string& videoFileName, std::string& output)
{
    if (videoFileName.empty())
        return;
    std::string base = videoFileName;
    // Only an extension of three characters is replaced: "run1.avi" becomes "run1.dvt", while
    // "run1.mpeg" becomes "run1.mpeg.dvt". An empty video name leaves the output untouched.
    if (base.size() >= 4 && base[base.size() - 4] == '.')
        base.resize(base.size() - 4);
    output = base + ".dvt";
}

// The shortest usable file sets the limit, since every usable view is needed for a frame: 900 and
// 870 frames give 870. Without a host or a usable view the count is 0.
int CMetr3D::UpdateRecordedFrameCount()
{
    int smallest = -1;
    if (host_) {
        for (int v = 0; v < GetSourceCount(); ++v) {
            if (!host_->IsFileViewUsable(v))
                continue;
            const int n = host_->GetFileFrameCount(v);
            if (smallest < 0 || n < smallest)
                smallest = n;
        }
    }
    recordedFrameCount = std::max(smallest, 0);
    return recordedFrameCount;
}

// Every configured file view must be usable, and two are the minimum for a ray pair. When DVT
// files are used, each named video also needs one that can be opened.
bool CMetr3D::AreTrackingDataAvailable() const
{
    if (!host_)
        return false;
    const VideoConfigState& config = VideoConfig();
    int fileViews = 0;
    for (int v = 0; v < kViews; ++v) {
        if (!config.fileOn[v])
            continue;
        ++fileViews;
        if (!host_->IsFileViewUsable(v))
            return false;
        if (useDvtFiles) {
            const std::string video = host_->GetVideoFileName(v);
            std::string dvt;
            MakeDvtFileName(video, dvt);
            if (!video.empty()) {
                std::FILE* f = std::fopen(dvt.c_str(), "r");
                if (!f)
                    return false;
                std::fclose(f);
            }
        }
    }
    return fileViews >= 2;
}

// Needs markerCount, recordedFrameCount and the enabled markers set beforehand. The stream stays
// open for the caller to close. Reading ends at the first malformed line, and the frames before it
// are kept.
void CMetr3D::ReadTrackDataFromDvt(std::FILE* stream, int view)
{
    if (!stream || view < 0 || view >= kViews)
        return;
    char line[4096];
    while (std::fgets(line, sizeof line, stream)) {
        int n = 0;
        double time = 0.0;
        int used = 0;
        if (std::sscanf(line, "%d, %lf%n", &n, &time, &used) < 2)
            return;
        RecordedTrackFrame frame;
        // Numbers in the file start at 1 and are stored from 0.
        frame.frameNumber = n - 1;
        frame.time = time;
        const char* p = line + used;
        for (int m = 0; m < markerCount; ++m) {
            CalibPoint2f pt;
            // The file has columns for enabled markers only, so p moves just for those. The others
            // still get a point at 0, 0, which keeps the index in points equal to the marker
            // number.
            if (observations[view][m].present) {
                float x = 0, y = 0;
                int got = 0;
                if (std::sscanf(p, " ,%f ,%f%n", &x, &y, &got) < 2)
                    return; // a line that does not hold its markers ends the track
                p += got;
                pt.x = x * 0.625f;
                pt.y = y * 0.625f;
            }
            frame.points.push_back(pt);
        }
        recordedTracks[view].push_back(std::move(frame));
        if (n >= recordedFrameCount)
            return;
    }
}

// Loads a track per usable view, reconstructs the frames on which all of them agree, and writes
// each to the output as it goes. A true result means the output was opened and processed, not that
// it holds any frames.
bool CMetr3D::ProcessRecordedFiles(const std::string& outputPath)
{
    if (!host_)
        return false;
    ResetRays();
    ClearFrameData();
    UpdateRecordedFrameCount();
    const int sources = GetSourceCount();
    std::array<bool, kViews> usable{};
    const int mode = host_->GetTrackingMode();
    // Must be known before the tracks are read, because both readers use it as the number of
    // markers per frame.
    markerCount = mode == 2 ? 3 : (mode == 3 || mode == 4) ? 12 : mode == 1 ? 1 : 0;
    const int markersOfMode = std::min(markerCount, kMarkers);
    for (int v = 0; v < sources; ++v) {
        usable[v] = host_->IsFileViewUsable(v);
        if (!usable[v])
            continue;
        if (useDvtFiles) {
            std::string dvt;
            MakeDvtFileName(host_->GetVideoFileName(v), dvt);
            // A usable view whose track file cannot be opened keeps an empty track, and then no
            // frame passes the agreement test below.
            if (std::FILE* f = dvt.empty() ? nullptr : std::fopen(dvt.c_str(), "r")) {
                ReadTrackDataFromDvt(f, v);
                std::fclose(f);
            }
        } else {
            host_->ReadVideoTrack(v, markerCount, recordedTracks[v]);
        }
    }
    UpdateMarkerOutput();

    dataReady = false;
    std::FILE* out = std::fopen(outputPath.c_str(), "wb");
    if (!out)
        return false;
    const VideoConfigState& config = VideoConfig();
    int lastView = -1;
    for (int v = 0; v < kViews; ++v)
        if (config.fileOn[v])
            lastView = v;
    ResetBounds();
    const int first = host_->GetFirstOpenFileSource();
    for (int f = 0; f < recordedFrameCount; ++f) {
        bool agree = true;
        for (int v = 0; v < sources; ++v)
            if (usable[v] && static_cast<int>(recordedTracks[v].size()) <= f)
                agree = false;
        if (first >= 0 && first < kViews && agree && static_cast<int>(recordedTracks[first].size()) > f) {
            const int number = recordedTracks[first][f].frameNumber;
            for (int v = 0; v < sources; ++v)
                if (usable[v] && recordedTracks[v][f].frameNumber != number)
                    agree = false;
        }
        // Skipped frames leave a gap in the numbering, since the number comes from f: if f = 4
        // disagrees, the lines go from 4 to 6.
        if (!agree)
            continue;
        std::array<std::array<Observation, kMarkers>, kViews> obs{};
        for (int v = 0; v < sources; ++v) {
            if (!usable[v])
                continue;
            const RecordedTrackFrame& rf = recordedTracks[v][f];
            for (int m = 0; m < markersOfMode && m < static_cast<int>(rf.points.size()); ++m) {
                obs[v][m].x = rf.points[m].x;
                obs[v][m].y = rf.points[m].y;
                // DVT tracks follow the enabled markers. Tracks from the video count each marker
                // as present, and a position of 0, 0 is then rejected in ReconstructMarker.
                obs[v][m].present = observations[v][m].present || !useDvtFiles;
            }
        }
        Frame frame;
        frame.frameNumber = f + 1;
        // A time is always written (0 without an open file source), so every line reads back.
        frame.time = (first >= 0 && first < kViews && static_cast<int>(recordedTracks[first].size()) > f)
                         ? recordedTracks[first][f].time
                         : 0.0;
        std::fprintf(out, "%d,%f", frame.frameNumber, frame.time);
        for (int m = 0; m < kMarkers; ++m) {
            // Markers without output get no columns, so each line has one group per output marker;
            // LoadDv3File relies on that count to assign the groups again.
            if (!markerStyle[m].output || m >= markersOfMode) {
                frame.points[m].c[0] = frame.points[m].c[1] = frame.points[m].c[2] = kNeverSeen;
                continue;
            }
            frame.points[m] = ReconstructMarker(m, usable, lastView, obs, true);
            WidenBounds(frame.points[m]);
            std::fprintf(out, ",%f,%f,%f,%d", frame.points[m].c[0], frame.points[m].c[1], frame.points[m].c[2],
                         frame.points[m].valid ? 1 : 0);
        }
        std::fputs("\r\n", out);
        std::fflush(out);
        frames.push_back(frame);
    }
    std::fclose(out);
    dataReady = true;
    return true;
}

void CMetr3D::ResetBounds()
{
    for (int i = 0; i < 3; ++i) {
        // The limits start reversed so that the first valid point sets both: a first coordinate of
        // 12 makes minimum and maximum 12. Without a valid point they stay reversed.
        bounds[2 * i] = 100000;
        bounds[2 * i + 1] = -100000;
    }
}

void CMetr3D::WidenBounds(const Point3& p)
{
    // Invalid points hold a code in their coordinates, which would distort the extent.
    if (!p.valid)
        return;
    for (int i = 0; i < 3; ++i) {
        bounds[2 * i] = std::min(bounds[2 * i], p.c[i]);
        bounds[2 * i + 1] = std::max(bounds[2 * i + 1], p.c[i]);
    }
}

// Replaces the current frames, which are gone even if the file cannot be opened. The first data
// line fixes the number of groups, and a later line with another number ends the load with the
// earlier frames kept.
bool CMetr3D::LoadDv3File(const std::string& path)
{
    frames.clear();
    dataReady = false;
    UpdateRecordedFrameCount();
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    ResetBounds();
    char line[8192];
    std::vector<double> values;
    int groups = -1;
    bool byOutput = false;
    while (std::fgets(line, sizeof line, file)) {
        if (line[0] == '\r' || line[0] == '\n')
            continue;
        if (!ParseDv3Line(line, values) || values.size() < 2 || (values.size() - 2) % 4 != 0)
            break; // the first line that does not parse ends the load
        const int g = static_cast<int>(values.size() - 2) / 4;
        if (groups < 0) {
            if (g > kMarkers)
                break;
            groups = g;
            int enabled = 0;
            for (const MarkerStyle& s : markerStyle)
                enabled += s.output ? 1 : 0;
            // If the group count equals the number of output markers, groups go to those in order:
            // with markers 0, 2 and 5 enabled, three groups go to 0, 2 and 5. With two groups they
            // go to markers 0 and 1 instead.
            byOutput = groups == enabled;
        } else if (g != groups) {
            break;
        }
        Frame frame;
        frame.frameNumber = static_cast<int>(values[0]);
        frame.time = values[1];
        int next = 0;
        for (int m = 0; m < kMarkers; ++m) {
            Point3& p = frame.points[m];
            const bool take = byOutput ? markerStyle[m].output : m < groups;
            if (take && next < groups) {
                for (int c = 0; c < 3; ++c)
                    p.c[c] = static_cast<float>(values[2 + 4 * next + c]);
                p.valid = values[2 + 4 * next + 3] != 0.0;
                ++next;
                WidenBounds(p);
            } else {
                p.c[0] = p.c[1] = p.c[2] = kNeverSeen;
                p.valid = false;
            }
        }
        frames.push_back(frame);
    }
    std::fclose(file);
    if (groups < 0)
        return false;
    // The enabled markers did not match the file, so the ones that received data are switched to
    // output; flags already on stay on.
    if (!byOutput)
        for (int m = 0; m < groups; ++m)
            markerStyle[m].output = true;
    dataReady = true;
    return true;
}
