/*
 * Turns mouse positions into an accumulated rotation and applies it to OpenGL. MouseDown records a
 * start position; each MouseMove lifts the previous and the new position onto the ball, multiplies
 * the turn between them into currentRotation and makes the new position the previous one. MouseUp
 * then stores the result in rotationMatrix and bodyAxes, which body-axis constraints and guides
 * use until the next release. The window size must be set before mouse positions are converted,
 * since they are divided by it.
 */
#include "vantor3/panes/arcball.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

// ---- vector3 -----------------------------------------------------------------------------------

float vector3::Length() const { return std::sqrt(x * x + y * y + z * z); }

float vector3::Normalize()
{
    const float n = Length();
    if (n > 0.0f) {
        x /= n;
        y /= n;
        z /= n;
    }
    return n;
}

vector3 vector3::Normalized() const
{
    vector3 r = *this;
    r.Normalize();
    return r;
}

bool vector3::IsNull() const { return std::fabs(x) < 1e-7f && std::fabs(y) < 1e-7f && std::fabs(z) < 1e-7f; }

void vector3::ReplaceIfNull(const vector3& fallback)
{
    if (IsNull())
        *this = fallback;
}

// ---- quaternion --------------------------------------------------------------------------------

quaternion quaternion::operator*(const quaternion& b) const
{
    // In a product the right factor's rotation acts first and the left one's second. Order
    // matters: (0; 1,0,0) times (0; 0,1,0) gives (0; 0,0,1), and swapping the factors negates it.
    return {s * b.s - v.Dot(b.v), b.v * s + v * b.s + v.Cross(b.v)};
}

quaternion& quaternion::operator*=(const quaternion& b)
{
    // The whole product is formed before either part is stored, so q *= q also works.
    const quaternion r = *this * b;
    s = r.s;
    v = r.v;
    return *this;
}

float quaternion::Norm() const { return std::sqrt(s * s + v.x * v.x + v.y * v.y + v.z * v.z); }

float quaternion::Normalize()
{
    const float n = Norm();
    if (n > 0.0f) {
        s /= n;
        v = v / n;
    }
    return n;
}

namespace {

// The usual rotation matrix is written row by row, but glMultMatrixf reads its 16 values column by
// column. OpenGL thus applies the transpose, which is the inverse rotation; MouseMove builds its
// steps to match. A change of layout here must go together with a change there.
matrix4 RotationMatrix(float s, const vector3& v, float f)
{
    const float x = v.x, y = v.y, z = v.z;
    matrix4 r;
    r[0] = 1 - f * (y * y + z * z);
    r[1] = f * (x * y - s * z);
    r[2] = f * (x * z + s * y);
    r[3] = 0;
    r[4] = f * (x * y + s * z);
    r[5] = 1 - f * (x * x + z * z);
    r[6] = f * (y * z - s * x);
    r[7] = 0;
    r[8] = f * (x * z - s * y);
    r[9] = f * (y * z + s * x);
    r[10] = 1 - f * (x * x + y * y);
    r[11] = r[12] = r[13] = r[14] = 0;
    r[15] = 1;
    return r;
}

} // namespace

matrix4 quaternion::ToMatrix() const
{
    // The factor 2 / n cancels the quaternion's length: (0; 0,0,2) has n = 4 and factor 0.5, and
    // gives the same half turn as (0; 0,0,1). A zero quaternion gets factor 0 and yields the
    // identity.
    const float n = s * s + v.Dot(v);
    return RotationMatrix(s, v, n != 0.0f ? 2.0f / n : 0.0f);
}

// ---- unitquaternion ----------------------------------------------------------------------------

unitquaternion::unitquaternion(float angle, const vector3& axis)
{
    // The formula needs a unit axis and half the angle: a quarter turn about z gives s and v.z of
    // about 0.707 each.
    const vector3 n = axis.Normalized();
    s = std::cos(angle / 2);
    v = n * std::sin(angle / 2);
}

unitquaternion::unitquaternion(const quaternion& q)
{
    s = q.s;
    v = q.v;
    Normalize();
}

unitquaternion unitquaternion::operator*(const unitquaternion& b) const
{
    // The product of two unit quaternions is kept as it comes out (never renormalised).
    const quaternion p = quaternion::operator*(b);
    // The parts are copied one by one because the constructor from a quaternion would normalise
    // them.
    unitquaternion r;
    r.s = p.s;
    r.v = p.v;
    return r;
}

matrix4 unitquaternion::ToMatrix() const { return RotationMatrix(s, v, 2.0f); }

// ---- CBallController ---------------------------------------------------------------------------

CBallController::~CBallController() = default;

unitquaternion CBallController::ViewStartOrientation()
{
    // The three turns are 90 degrees about x, 45 about y and -30 about x. The cast selects the
    // plain quaternion product, so normalisation happens once, at the end.
    const unitquaternion a(1.5707964f, vector3{1, 0, 0});
    const unitquaternion b(0.7853982f, vector3{0, 1, 0});
    const unitquaternion c(-0.5235988f, vector3{1, 0, 0});
    const quaternion ab = static_cast<const quaternion&>(a) * b;
    return unitquaternion(ab * c);
}

void CBallController::InitViewDefaults()
{
    showConstraints = true;
    radius = 0.8f;
    currentRotation = ViewStartOrientation();
}

void CBallController::Normalize(float mx, float my, float& x, float& y) const
{
    // In a window 200 wide, pixel 0 maps to -1, 100 to 0 and 200 to 1. The y formula is reversed
    // because pixel rows count downwards. Neither window size may be zero.
    x = (2 * mx - windowWidth) / windowWidth;
    y = (windowHeight - 2 * my) / windowHeight;
}

vector3 CBallController::BallPoint(float x, float y) const
{
    // The sphere is used up to d2 = r2 / 2 and the hyperbola beyond, and the two heights agree
    // there: with radius 0.8 both give about 0.566 at d2 = 0.32. The square root of r2 - d2 thus
    // stays real for any position.
    const float d2 = x * x + y * y;
    const float r2 = radius * radius;
    const float z = d2 < r2 / 2 ? std::sqrt(r2 - d2) : r2 / (2 * std::sqrt(d2));
    return {x, y, z};
}

vector3 CBallController::ConstrainToAxis(const vector3& p, const vector3& axis)
{
    // Removing the part of p along the axis, which must have unit length, projects p onto the
    // plane of the great circle. The result is turned to the side facing the viewer (z not
    // negative) and scaled to length 1.
    vector3 w = p - axis * axis.Dot(p);
    const float n = w.Length();
    if (n > 0.0f) {
        if (w.z < 0.0f)
            w = -w;
        return w / n;
    }
    // A point on the axis itself projects to nothing, so some perpendicular direction is returned
    // instead. For the z axis (-y, x, 0) would be null, hence the separate case; the x axis gives
    // (0, 1, 0).
    if (axis.z == 1.0f)
        return {1, 0, 0};
    return vector3{-axis.y, axis.x, 0}.Normalized();
}

const vector3& CBallController::Axis(int set, int index) const
{
    const std::size_t i = static_cast<std::size_t>(std::clamp(index, 0, 2));
    return set == kBodyAxes ? bodyAxes[i] : cameraAxes[i];
}

void CBallController::MouseDown(int x, int y)
{
    Normalize(static_cast<float>(x), static_cast<float>(y), lastX, lastY);
    dragging = true;
}

void CBallController::MouseMove(int mx, int my)
{
    float x = 0, y = 0;
    Normalize(static_cast<float>(mx), static_cast<float>(my), x, y);
    if (dragging) {
        vector3 from = BallPoint(lastX, lastY);
        vector3 to = BallPoint(x, y);
        if (axisSet != kNoAxes) {
            const vector3& a = Axis(axisSet, axisIndex);
            from = ConstrainToAxis(from, a);
            to = ConstrainToAxis(to, a);
        }
        // The axis runs from the new point to the old one, the reverse of the drag, because OpenGL
        // receives the inverse of the quaternion's rotation. On screen the ball therefore follows
        // the mouse.
        vector3 axis = to.Cross(from);
        // If both points coincide, the cross product is null; any axis will do then, as the angle
        // is 0.
        axis.ReplaceIfNull(vector3{1, 0, 0});
        // Half the chord over the radius is the sine of half the angle: with radius 0.8, a chord
        // of 0.8 gives q = 0.5 and a turn of 60 degrees. Points on the hyperbola can lie further
        // apart than the ball's diameter, so the value is clamped to the range of asin.
        const float q = std::clamp((from - to).Length() / (2 * radius), -1.0f, 1.0f);
        const float angle = 2 * std::asin(q);
        currentRotation = currentRotation * unitquaternion(angle, axis);
        lastX = x;
        lastY = y;
        return;
    }
    if (axisSet == kNoAxes)
        return;
    // Hovering: the axis whose great circle passes nearest to the mouse's ball point.
    const vector3 p = BallPoint(x, y);
    float best = -1.0f;
    for (int i = 0; i < 3; ++i) {
        // The nearest point of the circle has the largest dot product with p. On a tie the lower
        // axis index stays.
        const float score = ConstrainToAxis(p, Axis(axisSet, i)).Dot(p);
        if (score > best) {
            best = score;
            axisIndex = i;
        }
    }
}

void CBallController::MouseUp(int /*x*/, int /*y*/)
{
    dragging = false;
    lastX = lastY = 0.0f;
    rotationMatrix = currentRotation.ToMatrix();
    // Each row of the matrix is a column to OpenGL, so it is the direction in which the rotated
    // body's axis i now points.
    for (std::size_t i = 0; i < 3; ++i)
        bodyAxes[i] = {rotationMatrix.m[4 * i], rotationMatrix.m[4 * i + 1], rotationMatrix.m[4 * i + 2]};
}

void CBallController::IssueGLrotation() const
{
    // This reads the live quaternion, so the view turns during a drag, while rotationMatrix waits
    // for MouseUp.
    const matrix4 m = currentRotation.ToMatrix();
    glMultMatrixf(m.data());
}

void CBallController::DrawBall()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // The radius is built into the list, so a later SetRadius shows in the circle only once the
    // list has been forgotten and made again. If no list name is available, the next call tries
    // again.
    if (circleList == 0) {
        circleList = glGenLists(1);
        if (circleList != 0) {
            if (GLUquadric* quadric = gluNewQuadric()) {
                gluQuadricDrawStyle(quadric, GLU_SILHOUETTE);
                gluQuadricNormals(quadric, GLU_NONE);
                glNewList(circleList, GL_COMPILE);
                gluDisk(quadric, radius, radius, 24, 1);
                glEndList();
                gluDeleteQuadric(quadric);
            }
        }
    }

    glPushAttrib(0x2B71);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    if (showConstraints && axisSet != kNoAxes) {
        glColor3f(0.0f, 0.75f, 0.0f);
        if (axisSet == kCameraAxes) {
            // The circle and the two lines are the great circles around z, y and x as seen from
            // the front, two of them edge-on.
            glCallList(circleList);
            glBegin(GL_LINES);
            glVertex3f(-radius, 0, 0);
            glVertex3f(radius, 0, 0);
            glVertex3f(0, -radius, 0);
            glVertex3f(0, radius, 0);
            glEnd();
        } else {
            // The matrix of the last release is used, so the guides stay aligned with the bodyAxes
            // that constrain the current drag. The two 90 degree turns add up and place the circle
            // in the body's xy, xz and yz planes in turn.
            glMultMatrixf(rotationMatrix.data());
            glCallList(circleList);
            glRotatef(90, 1, 0, 0);
            glCallList(circleList);
            glRotatef(90, 0, 1, 0);
            glCallList(circleList);
        }
    }
    glPopAttrib();

    // Each matrix stack is popped in its own mode to match the pushes above, and the modelview
    // mode is left current.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
