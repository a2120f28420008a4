/*
 * Draws a reconstructed marker scene in an OpenGL view and hosts that view in a docking pane. The
 * View3DMath functions turn the data's size into an axis length, and that length sets the zoom,
 * tick spacing and label precision. Static geometry (axes and marker trails) is recorded into
 * display lists when the data change, while spheres, connection lines and labels are issued afresh
 * on each draw. OnDrawGL picks the recorded or the live scene from two flags, and BuildTrails
 * raises the recorded one only after its lists exist. Scene data are read through g_pMetr3D, in
 * millimetres, and divided by 1000 on the way to OpenGL.
 */
#include "vantor3/panes/view3d.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/win/kernel.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/processing/vissettings.h"

namespace {

// Not owned. CGLPane::AttachView sets it, and the destructors of both the view and the pane clear
// it if it still points to their view.
CGLView* g_glView = nullptr;

constexpr float kXColour[3] = {1.0f, 0.5f, 0.5f};
constexpr float kYColour[3] = {0.5f, 1.0f, 0.5f};
constexpr float kZColour[3] = {0.5f, 0.5f, 1.0f};

bool Present(const CMetr3D::Point3& p) { return p.valid; }

// The latest live markers, copied under the reconstruction's lock (the synchronisation thread
// writes them).
std::array<CMetr3D::Point3, CMetr3D::kMarkers> LatestMarkers(CMetr3D& metr)
{
    // The whole array is copied before unlocking, so callers draw from one consistent snapshot and
    // the writing thread does not wait for the OpenGL calls.
    EnterCriticalSection(&metr.reconstructionLock);
    const std::array<CMetr3D::Point3, CMetr3D::kMarkers> copy = metr.markers3D;
    LeaveCriticalSection(&metr.reconstructionLock);
    return copy;
}

} // namespace

CGLView* GetGLView() { return g_glView; }

// ---- View3DMath --------------------------------------------------------------------------------

namespace View3DMath {

// The 0.2 m threshold is repeated in AxisLabel and CGLView::UpdateAxisLength. All three must
// change together, or ticks, label digits and marker sizes would belong to different scales.
AxisScale ScaleFor(float axisLength)
{
    if (axisLength >= 0.2f)
        return {0.2f, 1.0f, 0.1f, 0.05f, 0.1f, 0.1f, "%.1f"};
    return {0.02f, 0.1f, 0.01f, 0.005f, 0.01f, 0.01f, "%.2f"};
}

// Ticks come in pairs, + then -, strictly inside the axis ends. For L = 1 the step is 0.2 and k
// runs from 1 to 4, giving 8 short ticks, since the long one at 1.0 would fall on the end itself.
// For L = 0.15 the step is 0.02 and k runs to 7, with the long pair at +-0.1. L = 0.2 gives no
// ticks, because the first step already reaches the end.
std::vector<AxisTick> AxisTicks(float axisLength)
{
    const AxisScale sc = ScaleFor(axisLength);
    std::vector<AxisTick> ticks;
    // The long tick sits at +-u, the fifth step in both scales.
    for (int k = 1; static_cast<float>(k) * sc.tickStep < axisLength; ++k) {
        const float x = static_cast<float>(k) * sc.tickStep;
        const float h = k == 5 ? sc.longTick : sc.shortTick;
        ticks.push_back({x, h});
        ticks.push_back({-x, h});
    }
    return ticks;
}

std::string AxisLabel(float value, float axisLength)
{
    char text[64];
    const int precision = axisLength >= 0.2f ? 1 : 2;
    // to_chars ignores the locale and writes no terminating zero, so the string is built from the
    // end pointer. The longest finite float needs a sign, 39 digits, the point and 2 decimals, 43
    // characters, which fits the buffer.
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    return std::string(text, r.ptr);
}

// The sign of a bound does not matter: -800 as the value farthest from zero gives 1.5 * 800 / 1000
// = 1.2 m. Bounds that are all zero give length 0, which ResetZoom has to cope with.
float AxisLengthFromBounds(const float bounds[6])
{
    float largest = 0.0f;
    for (int i = 0; i < 6; ++i)
        largest = std::max(largest, std::fabs(bounds[i]));
    return 1.5f * largest / 1000.0f;
}

// A straight line in log-log space through two fixed points: length 0.03 gives zoom 30 and length
// 2.5 gives zoom 0.6. The slope k is about -0.88, so longer axes get a smaller zoom; length 1
// gives about 1.35. Length 0 has a logarithm of minus infinity and yields an infinite zoom.
float ZoomForAxisLength(float axisLength)
{
    const float k = (std::log(30.0f) - std::log(0.6f)) / (std::log(0.03f) - std::log(2.5f));
    return std::exp(std::log(axisLength) * k + (std::log(30.0f) - std::log(0.03f) * k));
}

// Element (row, col) is stored at col * 4 + row. The result is a * b, so applied to a column
// vector it performs b first and a second; swapping the arguments changes the transform.
matrix4 Multiply(const matrix4& a, const matrix4& b)
{
    matrix4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    return r;
}

matrix4 Perspective(double fovyDegrees, double aspect, double zNear, double zFar)
{
    // Half the field of view in radians is degrees * pi / 360. For 40 degrees f is 1 / tan 20,
    // about 2.75.
    const double f = 1.0 / std::tan(fovyDegrees * 3.14159265358979323846 / 360.0);
    matrix4 r;
    r.m.fill(0.0f);
    r[0] = static_cast<float>(f / aspect);
    r[5] = static_cast<float>(f);
    r[10] = static_cast<float>((zFar + zNear) / (zNear - zFar));
    // Makes clip w equal to -z in eye space, positive in front of the camera. Project relies on
    // this sign to reject points behind it.
    r[11] = -1.0f;
    r[14] = static_cast<float>(2.0 * zFar * zNear / (zNear - zFar));
    return r;
}

matrix4 Translation(float x, float y, float z)
{
    // Just the translation elements are written, so the result depends on a default-constructed
    // matrix4 being the identity. Scale depends on the same for its off-diagonal elements and its
    // last one.
    matrix4 r;
    r[12] = x;
    r[13] = y;
    r[14] = z;
    return r;
}

matrix4 Scale(float x, float y, float z)
{
    matrix4 r;
    r[0] = x;
    r[5] = y;
    r[10] = z;
    return r;
}

matrix4 ViewProjection(double aspect)
{
    // The camera distance is folded into the projection, so the model-view holds nothing but
    // rotation and zoom. After rotation and zoom, a point is inside the depth range when its z
    // lies between -6 and 3.9. The scene origin has w = 4 and lands at a window depth of about
    // 0.985.
    return Multiply(Perspective(40.0, aspect, 0.1, 10.0), Translation(0.0f, 0.0f, -4.0f));
}

matrix4 SceneModelView(const unitquaternion& rotation, float zoom)
{
    // A vertex is scaled first and rotated second, the same order in which OnDrawGL issues the two
    // matrices.
    return Multiply(rotation.ToMatrix(), Scale(zoom, zoom, zoom));
}

namespace {

// Inverse of a column-major 4 x 4 matrix by cofactors; false when it is singular.
bool Invert(const matrix4& a, std::array<double, 16>& inv)
{
    // Works on a double copy to limit rounding in the long products of cofactors. The same
    // formulas hold for row-major storage, because the inverse of a transpose is the transpose of
    // the inverse.
    std::array<double, 16> m;
    for (int i = 0; i < 16; ++i)
        m[static_cast<std::size_t>(i)] = a[i];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Reuses cofactors computed above, so it must come before the division that scales them. On a
    // false return inv holds undivided cofactors and must not be used.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0 || !std::isfinite(det))
        return false;
    for (double& v : inv)
        v /= det;
    return true;
}

} // namespace

// Gives the window position of a point as the scene is drawn. Points outside the viewport or the
// depth range still return true, with coordinates beyond 0 .. width, 0 .. height or 0 .. 1, so
// callers that need visible points must test the ranges. out is left untouched on false.
bool Project(const vector3& p, const matrix4& modelView, const matrix4& projection, int width, int height,
             WindowPoint& out)
{
    const matrix4 m = Multiply(projection, modelView);
    double clip[4];
    for (int row = 0; row < 4; ++row)
        clip[row] = static_cast<double>(m[row]) * p.x + static_cast<double>(m[4 + row]) * p.y +
                    static_cast<double>(m[8 + row]) * p.z + m[12 + row];
    // Dividing by a negative w would mirror a point behind the camera into the picture, and zero
    // would divide by zero.
    if (clip[3] <= 0.0)
        return false;
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    out.x = static_cast<float>((nx + 1.0) / 2.0 * width);
    // Normalised y grows upwards while window y grows downwards, hence the subtraction. In a 500 x
    // 420 viewport the normalised centre (0, 0) becomes pixel (250, 210).
    out.y = static_cast<float>(height - (ny + 1.0) / 2.0 * height);
    out.depth = static_cast<float>((nz + 1.0) / 2.0);
    return true;
}

// Reverses Project step by step: pixel to normalised coordinates, through the inverse of
// projection * model-view, then division by w. Pixel (250, 210) of a 500 x 420 viewport goes back
// to normalised (0, 0). out is written only on success.
bool Unproject(const WindowPoint& w, const matrix4& modelView, const matrix4& projection, int width, int height,
               vector3& out)
{
    if (width <= 0 || height <= 0)
        return false;
    std::array<double, 16> inv;
    if (!Invert(Multiply(projection, modelView), inv))
        return false;
    const double ndc[4] = {2.0 * w.x / width - 1.0, 2.0 * (height - w.y) / height - 1.0, 2.0 * w.depth - 1.0, 1.0};
    double r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = inv[static_cast<std::size_t>(row)] * ndc[0] + inv[static_cast<std::size_t>(4 + row)] * ndc[1] +
                 inv[static_cast<std::size_t>(8 + row)] * ndc[2] + inv[static_cast<std::size_t>(12 + row)] * ndc[3];
    // A zero w is a point at infinity, which has no scene coordinates.
    if (r[3] == 0.0)
        return false;
    out = {static_cast<float>(r[0] / r[3]), static_cast<float>(r[1] / r[3]), static_cast<float>(r[2] / r[3])};
    return true;
}

} // namespace View3DMath

// ---- CGLView -----------------------------------------------------------------------------------

CGLView::CGLView(QWidget* parent) : CGLEnableView(parent)
{
    m_ball.InitViewDefaults();
    // OnDrawGL multiplies by m_zoomMatrix and not by m_zoom, so the matrix has to agree with the
    // zoom before the window is created.
    SetZoomMatrix();
    Create();
}

CGLView::~CGLView()
{
    // Deleting display lists needs their context to be current, so the trails and the ball's
    // circle list are released between MakeCurrent and ReleaseCurrent.
    if (IsGLReady()) {
        MakeCurrent();
        m_trails.clear();
        if (m_ball.GetCircleList() != 0)
            glDeleteLists(m_ball.GetCircleList(), 1);
        ReleaseCurrent();
    } else {
        // The window's destruction took the context and its lists with it.
        for (CGLDispList& list : m_trails)
            list.Forget();
        m_trails.clear();
    }
    // In either branch the circle list is gone by now, so the ball must not keep its number.
    m_ball.ForgetCircleList();
    if (m_quadric)
        gluDeleteQuadric(m_quadric); // client-side only: needs no context
    m_quadric = nullptr;
    if (g_glView == this)
        g_glView = nullptr;
}

void CGLView::VideoMode(int& colorBits, int& depthBits, int& doubleBuffer)
{
    colorBits = 1;
    depthBits = 0;
    doubleBuffer = 1;
}

void CGLView::OnCreateGL()
{
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    // Sets the axis length before ResetZoom below derives the zoom from it.
    UpdateAxisLength();
    // DrawLabels prints its text with this font.
    BuildBitmapFont("Arial", 25, false, false);
    // With cameras, UpdateAxisLength sets the length but not the zoom, so this call fits the zoom
    // to it: length 1 gives about 1.35.
    ResetZoom();
    m_quadric = gluNewQuadric();
    if (m_quadric)
        gluQuadricDrawStyle(m_quadric, GLU_FILL);
    BuildTrails();
}

void CGLView::OnSizeGL(int width, int height)
{
    // The ball gets mouse positions in pixels, so its window size has to follow each resize.
    m_ball.SetWindowSize(static_cast<float>(width), static_cast<float>(height));
    CGLEnableView::OnSizeGL(width, height);
}

matrix4 CGLView::GetModelView() const { return View3DMath::SceneModelView(m_ball.GetRotation(), m_zoom); }

matrix4 CGLView::GetProjection() const { return View3DMath::ViewProjection(GetAspect()); }

// Must follow each change of m_zoom; otherwise GetModelView would use the new zoom while the
// drawing kept the old one.
void CGLView::SetZoomMatrix() { m_zoomMatrix = View3DMath::Scale(m_zoom, m_zoom, m_zoom); }

void CGLView::ResetZoom()
{
    // Data that all sit at the origin give a zero axis length, whose zoom would be infinite:
    // the zoom is then left as it is.
    const float zoom = View3DMath::ZoomForAxisLength(m_axisLength);
    if (std::isfinite(zoom))
        m_zoom = zoom;
    SetZoomMatrix();
}

void CGLView::UpdateAxisLength()
{
    const VideoConfigState& config = TheVideoConfig();
    if (config.IsCameras()) {
        m_axisLength = 1.0f;
    } else if (config.IsFiles()) {
        CMetr3D* metr = g_pMetr3D;
        if (!metr || metr->frames.empty())
            return;
        m_axisLength = View3DMath::AxisLengthFromBounds(metr->bounds);
        ResetZoom();
        if (m_axisLength >= 0.2f) {
            m_pointRadius = 0.02f;
            m_connectionWidth = 5.0f;
        } else {
            m_pointRadius = 0.002f;
            m_connectionWidth = 0.5f;
        }
    } else {
        return;
    }
    BuildAxes();
}

void CGLView::BuildAxes()
{
    if (!IsGLReady())
        return;
    // Drops the axes of the previous length, so that they are not drawn along with the new ones.
    ClearStockDispLists();
    BeginStockDispList();
    const float L = m_axisLength;
    const View3DMath::AxisScale sc = View3DMath::ScaleFor(L);
    const std::vector<View3DMath::AxisTick> ticks = View3DMath::AxisTicks(L);
    const float v = sc.letter;

    // Everything up to glEnd is one GL_LINES batch: vertices are taken in pairs, and an odd one
    // would shift every later segment. A colour holds until the next glColor call.
    glBegin(GL_LINES);
    // X axis
    glColor3fv(kXColour);
    glVertex3f(-L, 0, 0);
    glVertex3f(L, 0, 0);
    for (const auto& t : ticks) {
        glVertex3f(t.position, t.halfLength, 0);
        glVertex3f(t.position, -t.halfLength, 0);
    }
    // Y axis
    glColor3fv(kYColour);
    glVertex3f(0, -L, 0);
    glVertex3f(0, L, 0);
    for (const auto& t : ticks) {
        glVertex3f(t.halfLength, t.position, 0);
        glVertex3f(-t.halfLength, t.position, 0);
    }
    // Z axis
    glColor3fv(kZColour);
    glVertex3f(0, 0, -L);
    glVertex3f(0, 0, L);
    for (const auto& t : ticks) {
        glVertex3f(-t.halfLength, 0, t.position);
        glVertex3f(t.halfLength, 0, t.position);
    }

    // Letters and arrows beyond the positive ends.
    glColor3fv(kXColour);
    // Along X: two crossing strokes from 1.3 L to 1.5 L form the letter, two strokes meeting at
    // 1.2 L form the arrow head, and the last pair extends the axis from L to the head. Y and Z
    // follow the same layout, with the Z letter standing in the y-z plane.
    glVertex3f(1.3f * L, v, 0);
    glVertex3f(1.5f * L, -v, 0);
    glVertex3f(1.5f * L, v, 0);
    glVertex3f(1.3f * L, -v, 0);
    glVertex3f(1.2f * L, 0, 0);
    glVertex3f(1.1f * L, v, 0);
    glVertex3f(1.2f * L, 0, 0);
    glVertex3f(1.1f * L, -v, 0);
    glVertex3f(L, 0, 0);
    glVertex3f(1.2f * L, 0, 0);

    glColor3fv(kYColour);
    glVertex3f(-v, 1.5f * L, 0);
    glVertex3f(0, 1.4f * L, 0);
    glVertex3f(v, 1.5f * L, 0);
    glVertex3f(0, 1.4f * L, 0);
    glVertex3f(0, 1.4f * L, 0);
    glVertex3f(0, 1.3f * L, 0);
    glVertex3f(0, 1.2f * L, 0);
    glVertex3f(v, 1.1f * L, 0);
    glVertex3f(0, 1.2f * L, 0);
    glVertex3f(-v, 1.1f * L, 0);
    glVertex3f(0, L, 0);
    glVertex3f(0, 1.2f * L, 0);

    glColor3fv(kZColour);
    glVertex3f(0, -v, 1.5f * L);
    glVertex3f(0, v, 1.5f * L);
    glVertex3f(0, v, 1.5f * L);
    glVertex3f(0, -v, 1.3f * L);
    glVertex3f(0, -v, 1.3f * L);
    glVertex3f(0, v, 1.3f * L);
    glVertex3f(0, 0, 1.2f * L);
    glVertex3f(0, v, 1.1f * L);
    glVertex3f(0, 0, 1.2f * L);
    glVertex3f(0, -v, 1.1f * L);
    glVertex3f(0, 0, L);
    glVertex3f(0, 0, 1.2f * L);
    glEnd();

    EndStockDispList();
    m_axesBuilt = true;
}

// One pass over the frames that opens a run at the first present frame and closes it before the
// next gap. Presence 1, 1, 0, 1 gives [0, 1] and [3, 3]. An invalid marker number or an empty
// recording gives no runs.
std::vector<std::pair<int, int>> CGLView::TrailRuns(const CMetr3D& metr, int marker)
{
    std::vector<std::pair<int, int>> runs;
    if (marker < 0 || marker >= CMetr3D::kMarkers)
        return runs;
    int start = -1;
    const int n = static_cast<int>(metr.frames.size());
    for (int f = 0; f < n; ++f) {
        const bool present = Present(metr.frames[static_cast<std::size_t>(f)].points[static_cast<std::size_t>(marker)]);
        if (present && start < 0)
            start = f;
        if (!present && start >= 0) {
            runs.emplace_back(start, f - 1);
            start = -1;
        }
    }
    // A run still open after the last frame has met no gap to close it.
    if (start >= 0)
        runs.emplace_back(start, n - 1);
    return runs;
}

void CGLView::BuildTrails()
{
    // Cleared first so that each early return below leaves the recorded scene off; it is set again
    // only once all the lists are complete.
    m_recordedScene = false;
    CMetr3D* metr = g_pMetr3D;
    if (!metr || !IsGLReady())
        return;
    // The context may already be current in the caller. It is then neither acquired nor released
    // here, so the caller can go on using it.
    const bool made = !IsCurrent();
    if (made)
        MakeCurrent();
    // Must come after the context is made current, as the old lists are deleted here.
    m_trails.clear();
    // Every frame record holds one record per marker slot.
    const int markers = metr->frames.empty() ? 0 : static_cast<int>(metr->frames.front().points.size());
    if (markers == 0) {
        if (made)
            ReleaseCurrent();
        return;
    }
    m_trails.resize(static_cast<std::size_t>(markers));
    for (int j = 0; j < markers; ++j) {
        CGLDispList& list = m_trails[static_cast<std::size_t>(j)];
        list.BeginList(false);
        glColor3fv(metr->markerStyle[static_cast<std::size_t>(j)].trackColor);
        // Each run gets its own primitive, so the trail does not bridge frames in which the marker
        // was missing.
        for (const auto& run : TrailRuns(*metr, j)) {
            glBegin(GL_LINE_LOOP);
            for (int f = run.first; f <= run.second; ++f) {
                const CMetr3D::Point3& p = metr->frames[static_cast<std::size_t>(f)].points[static_cast<std::size_t>(j)];
                glVertex3f(p.c[0] / 1000.0f, p.c[1] / 1000.0f, p.c[2] / 1000.0f);
            }
            glEnd();
        }
        list.EndList();
    }
    if (made)
        ReleaseCurrent();
    m_recordedScene = true;
}

void CGLView::RebuildScene()
{
    // In the Files configuration with frames loaded this also resets the zoom, so a rebuild
    // discards the user's wheel zoom.
    UpdateAxisLength();
    BuildTrails();
    Invalidate();
}

void CGLView::ShowFrame(unsigned index)
{
    CMetr3D* metr = g_pMetr3D;
    if (!metr || !metr->dataReady)
        return;
    // A negative count is raised to 0 before the cast; as unsigned, -1 would become the largest
    // value and admit any index. Both counts must exceed the index, as they are held separately.
    if (index >= static_cast<unsigned>(std::max(metr->recordedFrameCount, 0)) || index >= metr->frames.size())
        return;
    m_shownFrame = static_cast<int>(index);
    // Draws at once instead of queueing a repaint. The frame's markers appear only while the
    // recorded-scene flag is set.
    RedrawNow();
}

void CGLView::DrawLabels()
{
    const float L = m_axisLength;
    const View3DMath::AxisScale sc = View3DMath::ScaleFor(L);
    const float t = sc.labelGap;
    const std::string P = View3DMath::AxisLabel(L, L);
    const std::string N = View3DMath::AxisLabel(-L, L);

    // OpenGL latches the text colour when the raster position is set, so each glColor call has to
    // come before its glRasterPos call.
    glColor3f(1, 1, 1);
    glRasterPos3f(t, t, 0);
    PrintString("0");

    glColor3fv(kXColour);
    glRasterPos3f(0.9f * L, t, 0);
    PrintString(P);
    // Negative labels start 0.1 L beyond the axis end.
    glRasterPos3f(-1.1f * L, t, 0);
    PrintString(N);

    glColor3fv(kYColour);
    glRasterPos3f(t, 0.9f * L, 0);
    PrintString(P);
    glRasterPos3f(t, -1.1f * L, 0);
    PrintString(N);

    glColor3fv(kZColour);
    glRasterPos3f(t, 0, L);
    PrintString(P);
    glRasterPos3f(t, 0, -1.1f * L);
    PrintString(N);
}

void CGLView::DrawSphere(const float position[3], const float colour[3])
{
    if (!m_quadric)
        return;
    glPushMatrix();
    glColor3fv(colour);
    // The position is converted from millimetres, but m_pointRadius is already in metres. The
    // pushed matrix keeps this offset from adding to the next sphere's.
    glTranslatef(position[0] / 1000.0f, position[1] / 1000.0f, position[2] / 1000.0f);
    gluSphere(m_quadric, m_pointRadius, 10, 5);
    glPopMatrix();
}

void CGLView::DrawLiveMarkers()
{
    CMetr3D* metr = g_pMetr3D;
    if (!metr)
        return;
    DrawLabels();
    // Spheres and connection lines both use this one snapshot, so a line cannot end at a newer
    // position than its sphere.
    const auto latest = LatestMarkers(*metr);
    for (std::size_t m = 0; m < latest.size(); ++m)
        if (Present(latest[m]))
            DrawSphere(latest[m].c, metr->markerStyle[m].color);

    if (!g_VisualizStruct3D.connect3DPoints)
        return;
    // The line width may not be changed between glBegin and glEnd, so one width serves all the
    // connections.
    glLineWidth(m_connectionWidth);
    glBegin(GL_LINES);
    const CMrkConnect& connections = metr->markerConnections;
    for (int i = 0; i < connections.GetCount(); ++i) {
        const int a = connections.GetConnectionMarker1(i);
        const int b = connections.GetConnectionMarker2(i);
        // Checked as signed numbers before the conversion to size_t, which would turn a negative
        // marker number into a huge index.
        if (a < 0 || b < 0 || a >= CMetr3D::kMarkers || b >= CMetr3D::kMarkers)
            continue;
        const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        // The output flag hides a marker's connections only; its sphere is drawn regardless.
        if (!metr->markerStyle[ia].output || !metr->markerStyle[ib].output)
            continue;
        if (!Present(latest[ia]) || !Present(latest[ib]))
            continue;
        glColor3f(connections.GetConnectionRed(i), connections.GetConnectionGreen(i), connections.GetConnectionBlue(i));
        glVertex3f(latest[ia].c[0] / 1000.0f, latest[ia].c[1] / 1000.0f, latest[ia].c[2] / 1000.0f);
        glVertex3f(latest[ib].c[0] / 1000.0f, latest[ib].c[1] / 1000.0f, latest[ib].c[2] / 1000.0f);
    }
    glEnd();
    // Line width is lasting OpenGL state; without this the ball and the axes drawn later would
    // inherit the connection width.
    glLineWidth(1.0f);
}

// Draws labels, then trails, then the chosen frame's spheres and connections. Each early return
// keeps what is already drawn: a frame number out of range, for instance, still shows the trails.
void CGLView::DrawRecordedFrame()
{
    DrawLabels();
    CMetr3D* metr = g_pMetr3D;
    if (!m_recordedScene || !metr || metr->frames.empty())
        return;
    if (g_VisualizStruct3D.show3DTrajectory)
        for (const CGLDispList& list : m_trails)
            list.Draw();

    // The frame records may have been replaced by shorter ones since the frame was chosen: a
    // frame beyond them shows no markers.
    if (m_shownFrame < 0 || static_cast<std::size_t>(m_shownFrame) >= metr->frames.size())
        return;
    const CMetr3D::Frame& frame = metr->frames[static_cast<std::size_t>(m_shownFrame)];
    // Bounded by the trails as well as by the frame, since the trails reflect the data as they
    // were at the last BuildTrails.
    const int count = std::min(static_cast<int>(m_trails.size()), static_cast<int>(frame.points.size()));
    for (int i = 0; i < count; ++i)
        if (Present(frame.points[static_cast<std::size_t>(i)]))
            DrawSphere(frame.points[static_cast<std::size_t>(i)].c, metr->markerStyle[static_cast<std::size_t>(i)].color);

    if (!g_VisualizStruct3D.connect3DPoints)
        return;
    // The limit comes from the first frame but is used to index the shown one, so it depends on
    // every frame record having the same number of points.
    const int markers = static_cast<int>(metr->frames.front().points.size());
    glLineWidth(m_connectionWidth);
    glBegin(GL_LINES);
    const CMrkConnect& connections = metr->markerConnections;
    for (int i = 0; i < connections.GetCount(); ++i) {
        const int a = connections.GetConnectionMarker1(i);
        const int b = connections.GetConnectionMarker2(i);
        if (a < 0 || b < 0 || a >= markers || b >= markers)
            continue;
        const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        if (!metr->markerStyle[ia].output || !metr->markerStyle[ib].output)
            continue;
        if (!Present(frame.points[ia]) || !Present(frame.points[ib]))
            continue;
        glColor3f(connections.GetConnectionRed(i), connections.GetConnectionGreen(i), connections.GetConnectionBlue(i));
        glVertex3f(frame.points[ia].c[0] / 1000.0f, frame.points[ia].c[1] / 1000.0f, frame.points[ia].c[2] / 1000.0f);
        glVertex3f(frame.points[ib].c[0] / 1000.0f, frame.points[ib].c[1] / 1000.0f, frame.points[ib].c[2] / 1000.0f);
    }
    glEnd();
    glLineWidth(1.0f);
}

void CGLView::OnDrawGL()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // OpenGL multiplies on the right, so the zoom issued after the rotation acts on vertices
    // first. GetModelView must keep the same order for projected points to match the picture.
    m_ball.IssueGLrotation();
    glMultMatrixf(m_zoomMatrix.data());
    // Protects the rotation and zoom from matrix changes made by the scene and the ball, because
    // the axes below need them intact.
    glPushMatrix();

    // The recorded scene takes precedence when both flags are set. With neither, no markers or
    // labels appear, though the ball and any built axes still do.
    if (m_recordedScene)
        DrawRecordedFrame();
    else if (m_liveScene)
        DrawLiveMarkers();

    m_ball.DrawBall();
    glPopMatrix();

    // The axes over the scene, rotated and zoomed with it.
    glPushAttrib(GL_ENABLE_BIT);
    // Without the depth test, spheres and trails cannot hide the axes. The pushed enable bits
    // restore the test for the next draw.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    if (m_axesBuilt)
        DrawStockDispLists();
    glPopAttrib();

    glViewport(0, 0, GetClientWidth(), GetClientHeight());
    glPopMatrix();
}

// ---- mouse -------------------------------------------------------------------------------------

void CGLView::OnLButtonDown(unsigned flags, QPoint point)
{
    // Ctrl wins when both keys are held. The axis set is chosen before MouseDown, so the drag
    // starts with it.
    m_ball.SetAxisSet((flags & kGLMouseControl)  ? CBallController::kCameraAxes
                      : (flags & kGLMouseShift) ? CBallController::kBodyAxes
                                                 : CBallController::kNoAxes);
    m_ball.MouseDown(point.x(), point.y());
    // Keeps mouse moves coming while the drag leaves the window, and marks the drag for
    // OnMouseMove.
    SetCapture();
    Invalidate();
}

void CGLView::OnLButtonUp(unsigned, QPoint point)
{
    m_ball.MouseUp(point.x(), point.y());
    ReleaseCapture();
    Invalidate();
}

void CGLView::OnMouseMove(unsigned, QPoint point)
{
    // The ball follows every move, but a redraw is requested only during a drag.
    m_ball.MouseMove(point.x(), point.y());
    if (HasCapture())
        Invalidate();
}

void CGLView::OnMouseWheel(unsigned flags, int delta, QPoint point)
{
    // The step is 0.1 per event whatever the size of delta, so only its sign counts.
    m_zoom = delta > 0 ? m_zoom + 0.1f : m_zoom - 0.1f;
    SetZoomMatrix();
    Invalidate();
    CGLEnableView::OnMouseWheel(flags, delta, point);
}

// ---- CGLPane -----------------------------------------------------------------------------------

CGLPane::CGLPane() : CNorvPane(kPaneId)
{
    // Only a factory is handed over here; the view is created when the base class calls it, and
    // m_view stays null until AttachView.
    SetViewClass([](QWidget* parent) { return std::make_unique<CGLView>(parent); });
}

CGLPane::~CGLPane()
{
    // The comparison leaves the pointer alone if another pane's view has been published since.
    if (g_glView == m_view)
        g_glView = nullptr;
}

void CGLPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    // A view of another class gives null, and GetGLView then reports no 3D view.
    m_view = dynamic_cast<CGLView*>(view);
    g_glView = m_view;
}

int CGLPane::OnCreate()
{
    if (CNorvPane::OnCreate() == -1)
        return -1;
    return 0;
}
