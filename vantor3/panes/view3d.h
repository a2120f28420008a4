// The 3D view and its pane. CGLView shows the multi-camera reconstruction (the process-wide
// CMetr3D): the markers as spheres, the user's marker connections as lines and, for recorded or
// loaded 3D data, the trajectory of every marker over all frames with the markers of the frame
// being played, on three labelled axes whose length follows the size of the data. The left
// mouse button rotates the scene with the arcball (Ctrl: about a camera axis, Shift: about a
// body axis); the wheel zooms.
//
// The view keeps no data of its own beyond display settings and display lists: it reads the
// reconstruction when it draws or rebuilds. Reconstruction positions are millimetres; the view
// draws in metres.
//
// The scene's numbers (axis length, zoom, ticks, labels) and the camera (projection and
// model-view, projecting scene points to pixels and back) are plain functions in View3DMath, so
// they are tested without a window.
//
// Threads: user-interface thread only. The latest live markers are written by the
// synchronisation thread: the view copies them under the reconstruction's lock before drawing.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "norvui/norvpane.h"
#include "vantor3/panes/arcball.h"
#include "vantor3/panes/glviewbase.h"

class CMetr3D;
struct GLUquadric;

namespace View3DMath {

// The sizes of the axis drawing, by the axis length: large scenes (L >= 0.2 m) and small ones.
struct AxisScale {
    float tickStep;   // s: distance between ticks
    float unit;       // u: where the long tick sits
    float longTick;   // half-length of the tick at +-u
    float shortTick;  // half-length of the other ticks
    float letter;     // v: size of the axis letters and arrow heads
    float labelGap;   // t: offset of the labels from the axes
    const char* labelFormat;
};
AxisScale ScaleFor(float axisLength);

struct AxisTick {
    float position;
    float halfLength;
};
// The ticks of one axis: +-k s for k = 1, 2, ... while k s < L, the ones at +-u long.
std::vector<AxisTick> AxisTicks(float axisLength);
// The label of an axis end: "%.1f" for large scenes, "%.2f" for small ones (C locale).
std::string AxisLabel(float value, float axisLength);
// Axis length of the Files configuration: 1.5 x the largest absolute bounding-box value (mm)
// in metres.
float AxisLengthFromBounds(const float bounds[6]);
// Zoom of an axis length: 30 (L / 0.03)^k with k = (ln 30 - ln 0.6) / (ln 0.03 - ln 2.5).
float ZoomForAxisLength(float axisLength);

// ---- the camera ----
// Column-major 4 x 4 products and transforms, as OpenGL applies them.
matrix4 Multiply(const matrix4& a, const matrix4& b);
matrix4 Perspective(double fovyDegrees, double aspect, double zNear, double zFar);
matrix4 Translation(float x, float y, float z);
matrix4 Scale(float x, float y, float z);
// The views' projection: 40 degree perspective, near 0.1, far 10, the camera 4 units back.
matrix4 ViewProjection(double aspect);
// The scene's model-view: the ball's rotation, then the zoom.
matrix4 SceneModelView(const unitquaternion& rotation, float zoom);

struct WindowPoint {
    float x = 0, y = 0; // pixels, y down from the top row
    float depth = 0;    // 0 near plane .. 1 far plane
};
// Projects a scene point (metres) into a width x height viewport; false behind the camera.
bool Project(const vector3& scene, const matrix4& modelView, const matrix4& projection, int width, int height,
             WindowPoint& out);
// The scene point under a pixel at a depth (0 .. 1); false when the matrices are singular.
bool Unproject(const WindowPoint& window, const matrix4& modelView, const matrix4& projection, int width, int height,
               vector3& out);

} // namespace View3DMath

class CGLView final : public CGLEnableView {
public:
    explicit CGLView(QWidget* parent);
    ~CGLView() override;

    // ---- called by other subsystems ----
    // Shows recorded frame `index` when the reconstruction has data and the index is below its
    // frame count and its number of frame records; draws at once. Otherwise nothing.
    void ShowFrame(unsigned index);
    void SetPointRadius(float radius) { m_pointRadius = radius; }
    void SetConnectionWidth(float width) { m_connectionWidth = width; }
    void SetSceneValid(bool flag) { m_recordedScene = m_liveScene = flag; }
    void SetLiveSceneValid(bool flag) { m_liveScene = flag; }
    void SetRecordedSceneValid(bool flag) { m_recordedScene = flag; }
    // The 3D pane's name for the recorded-scene flag: cleared before new 3D data are loaded or
    // computed; the scene rebuild sets it again.
    void SetDataReady(bool flag) { SetRecordedSceneValid(flag); }
    // Axis length, trails, then a redraw.
    void RebuildScene();

    // ---- scene ----
    void UpdateAxisLength();
    void ResetZoom();
    void BuildAxes();
    void BuildTrails();

    // ---- state ----
    int GetShownFrame() const { return m_shownFrame; }
    float GetPointRadius() const { return m_pointRadius; }
    float GetConnectionWidth() const { return m_connectionWidth; }
    float GetAxisLength() const { return m_axisLength; }
    float GetZoom() const { return m_zoom; }
    bool IsRecordedSceneValid() const { return m_recordedScene; }
    bool IsLiveSceneValid() const { return m_liveScene; }
    bool AreAxesBuilt() const { return m_axesBuilt; }
    int GetTrailCount() const { return static_cast<int>(m_trails.size()); }
    CBallController& Ball() { return m_ball; }
    const CBallController& Ball() const { return m_ball; }
    // The model-view and projection the scene is drawn with.
    matrix4 GetModelView() const;
    matrix4 GetProjection() const;

    // The runs of frames in which marker `marker` is present: one [first, last] pair per line
    // loop of its trail.
    static std::vector<std::pair<int, int>> TrailRuns(const CMetr3D& metr, int marker);

    // ---- overrides ----
    void VideoMode(int& colorBits, int& depthBits, int& doubleBuffer) override;
    void OnCreateGL() override;
    void OnSizeGL(int width, int height) override;
    void OnDrawGL() override;
    void OnLButtonDown(unsigned flags, QPoint point) override;
    void OnLButtonUp(unsigned flags, QPoint point) override;
    void OnMouseMove(unsigned flags, QPoint point) override;
    void OnMouseWheel(unsigned flags, int delta, QPoint point) override;

private:
    void DrawLabels();
    void DrawLiveMarkers();
    void DrawRecordedFrame();
    void DrawSphere(const float position[3], const float colour[3]);
    void SetZoomMatrix();

    CBallController m_ball;
    int m_shownFrame = 0;
    float m_pointRadius = 0.02f;
    float m_connectionWidth = 5.0f;
    matrix4 m_zoomMatrix{};
    std::vector<CGLDispList> m_trails;
    GLUquadric* m_quadric = nullptr;
    bool m_axesBuilt = false;
    bool m_recordedScene = false;
    bool m_liveScene = false;
    float m_axisLength = 1.0f;
    float m_zoom = 1.0f;
};

// The 3D view's docking pane.
class CGLPane : public CNorvPane {
public:
    static constexpr int kPaneId = 33244;

    CGLPane();
    // Clears the process-wide 3D view pointer.
    ~CGLPane() override;

    std::string GetTitle() const override { return "3D View"; }
    QSize GetDefaultSize() const override { return QSize(500, 420); }
    // Keeps the view and publishes it as the process-wide 3D view.
    void AttachView(ui::CWnd* view) override;
    CGLView* GetView() const { return m_view; }

protected:
    int OnCreate() override;

private:
    CGLView* m_view = nullptr;
};

// The process-wide 3D view: null while its pane is not open. Callers test it first.
CGLView* GetGLView();
